/*
 * Loads a binary skinned model and its text animation set, then poses and skins instances of it.
 * LoadBoneModel reads attachments, boxes, nodes and meshes from a bounds-checked byte buffer. It
 * links the nodes into a tree by parent name and moves each bound vertex into its node's space,
 * which is the bind pose. It also records each bone's vertex run and that run's box. At draw time
 * UpdateInstance runs EvaluateSkeleton, which builds node matrices from the root down. It then
 * skins each mesh run by run into the instance's private vertices, skipping meshes whose posed box
 * lies outside the view.
 */
#include "model/bonemodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/file.h"
#include "gl/buffermanager.h"
#include "math/mathlib.h"
#include "model/modelloader.h"
#include "model/modelmanager.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "shader/shader.h"

namespace {

// These convert between the file's radians and the degrees that Rotate takes, and PI bounds the
// angle wrap in BoneModel_BlendAngle.
const float RADIANS_TO_DEGREES = 57.29578f;
const float DEGREES_TO_RADIANS = 0.017453292f;
const float PI = 3.14159265358979f;

// --- Little-endian reads from a checked buffer --------------------------------

struct Reader {
    // None of the read methods tests bounds, so callers must first check each span with Has. size
    // is the length of the whole buffer.
    const unsigned char* data;
    int64_t size;

    // Has rejects negative offsets and lengths as well as spans that run past size. A zero-length
    // span ending exactly at size passes.
    bool Has(int64_t offset, int64_t bytes) const { return offset >= 0 && bytes >= 0 && offset + bytes <= size; }
    // The two bytes are read low byte first and made signed by the cast. Bytes 0xFF 0xFF give
    // 65535 before the cast and -1 after it, which is how a vertex reads as bound to no node.
    int16_t I16(int64_t at) const { return static_cast<int16_t>(data[at] | data[at + 1] << 8); }
    int32_t I32(int64_t at) const
    {
        // Each byte is widened to unsigned before shifting, so the fourth byte's top bit reaches
        // the sign only through the final cast.
        return static_cast<int32_t>(static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                                    static_cast<uint32_t>(data[at + 2]) << 16 |
                                    static_cast<uint32_t>(data[at + 3]) << 24);
    }
    float F32(int64_t at) const
    {
        // The bits are copied into the float rather than read through a cast pointer, which keeps
        // the read clear of aliasing and alignment rules.
        uint32_t bits = static_cast<uint32_t>(I32(at));
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    void Vec3(int64_t at, float out[3]) const
    {
        for (int a = 0; a < 3; ++a)
            out[a] = F32(at + 4 * a);
    }
    // A fixed-size text field: up to its first NUL, or all of it when it has none.
    std::string Name(int64_t at, int field) const
    {
        // strnlen may look at every byte of the field, so the caller's Has check must cover the
        // whole field width.
        const char* text = reinterpret_cast<const char*>(data + at);
        return std::string(text, strnlen(text, static_cast<size_t>(field)));
    }
};

std::string Lower(std::string text)
{
    // Only ASCII capitals change; every other byte, including those at or above 128, is kept as it
    // is.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// --- Matrices: column-major, each step multiplies on the right ---------------

void Multiply(float m[16], const float by[16])
{
    // The product is written back into m, so m becomes m × by and later steps act first on a
    // column vector.
    Math().MatrixMultiply(m, m, by);
}

void Translate(float m[16], float x, float y, float z)
{
    float t[16];
    Matrix_Translation(t, x, y, z);
    Multiply(m, t);
}

void Rotate(float m[16], float degrees, int axis)
{
    float r[16];
    // Matrix_Rotation is given the cosine and sine rather than the angle itself.
    Matrix_Rotation(r, axis, std::cos(degrees * DEGREES_TO_RADIANS), std::sin(degrees * DEGREES_TO_RADIANS));
    Multiply(m, r);
}

// Rotation about z, then y, then x (degrees), as the file's angles are meant.
void RotateZYX(float m[16], const float degrees[3])
{
    // Because Multiply appends on the right, the result is m × Rz × Ry × Rx. Base matrices, frame
    // keys and blended poses all use this same order, so they agree with one another.
    Rotate(m, degrees[2], 2);
    Rotate(m, degrees[1], 1);
    Rotate(m, degrees[0], 0);
}

// The inverse of a matrix made of translations and rotations only.
void InverseRigid(float out[16], const float m[16])
{
    // This inverse is valid only for matrices built from translations and rotations, and base
    // matrices are built that way, which is why EvaluateSkeleton can use it.
    Matrix_InverseRigid(out, m);
}

void QuaternionFromMatrix(const float m[16], float q[4])
{
    // The branch taken has the largest divisor s (a positive trace, or else the largest diagonal
    // term), so no branch divides by a value near zero. Example: the identity has trace 3, so s =
    // sqrt(4) × 2 = 4, giving w = 1 and x = y = z = 0. w is stored last, in q[3].
    float trace = m[0] + m[5] + m[10];
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q[3] = 0.25f * s;
        q[0] = (m[6] - m[9]) / s;
        q[1] = (m[8] - m[2]) / s;
        q[2] = (m[1] - m[4]) / s;
    } else if (m[0] > m[5] && m[0] > m[10]) {
        float s = std::sqrt(1.0f + m[0] - m[5] - m[10]) * 2;
        q[3] = (m[6] - m[9]) / s;
        q[0] = 0.25f * s;
        q[1] = (m[4] + m[1]) / s;
        q[2] = (m[8] + m[2]) / s;
    } else if (m[5] > m[10]) {
        float s = std::sqrt(1.0f + m[5] - m[0] - m[10]) * 2;
        q[3] = (m[8] - m[2]) / s;
        q[0] = (m[4] + m[1]) / s;
        q[1] = 0.25f * s;
        q[2] = (m[9] + m[6]) / s;
    } else {
        float s = std::sqrt(1.0f + m[10] - m[0] - m[5]) * 2;
        q[3] = (m[1] - m[4]) / s;
        q[0] = (m[8] + m[2]) / s;
        q[1] = (m[9] + m[6]) / s;
        q[2] = 0.25f * s;
    }
}

void MatrixFromQuaternion(const float q[4], float m[16])
{
    float x = q[0], y = q[1], z = q[2], w = q[3];
    Matrix_Identity(m);
    // These entries hold a column-major rotation built from (x, y, z, w), while the translation
    // column and bottom row keep the identity values. The quaternion (0, 0, 0, 1) gives the
    // identity.
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y + z * w);
    m[2] = 2 * (x * z - y * w);
    m[4] = 2 * (x * y - z * w);
    m[5] = 1 - 2 * (x * x + z * z);
    m[6] = 2 * (y * z + x * w);
    m[8] = 2 * (x * z + y * w);
    m[9] = 2 * (y * z - x * w);
    m[10] = 1 - 2 * (x * x + y * y);
}

void TransformPoint(const float m[16], const float in[3], float out[3])
{
    // w is set to 1 so the matrix's translation applies. The result's w is dropped without a
    // divide, which suits the affine matrices used here.
    float v[4] = {in[0], in[1], in[2], 1.0f}, r[4];
    Matrix_TransformVector4(r, m, v);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

// First vertex of the palette runs: the vertices before it are bound to no node.
int UnboundEnd(const ModelMesh& mesh)
{
    // Starting from the vertex count means a mesh with no palette entries counts every vertex as
    // unbound. Example: runs starting at 2 and 1 give 1, so only vertex 0 is unbound.
    int end = mesh.vertices.count;
    for (int b = 0; b < mesh.numBones; ++b)
        end = std::min(end, mesh.boneVertexStart[b]);
    return std::max(0, end);
}

VertexRunBounds RunBounds(const ModelMesh& mesh, int start, int end)
{
    VertexRunBounds run;
    // The range is clipped to [0, vertex count). While run.empty is set, a vertex seeds min and
    // max rather than being compared with them.
    for (int v = std::max(0, start); v < std::min(end, mesh.vertices.count); ++v) {
        const float* p = mesh.vertices.data[v].position;
        for (int k = 0; k < 3; ++k) {
            run.min[k] = run.empty ? p[k] : std::min(run.min[k], p[k]);
            run.max[k] = run.empty ? p[k] : std::max(run.max[k], p[k]);
        }
        run.empty = false;
    }
    return run;
}

// The unbound run, then one per palette entry, in the space skinning reads
// them from: call after the bind pose.
void ComputeRunBounds(ModelMesh& mesh)
{
    // An unskinned mesh keeps no run boxes, and UpdateInstance uses the boxes only when there are
    // exactly numBones + 1 of them.
    mesh.runBounds.clear();
    if (mesh.numBones == 0)
        return;
    mesh.runBounds.push_back(RunBounds(mesh, 0, UnboundEnd(mesh)));
    for (int b = 0; b < mesh.numBones; ++b)
        mesh.runBounds.push_back(RunBounds(mesh, mesh.boneVertexStart[b], mesh.boneVertexEnd[b]));
}

// Extends [lo, hi] by the eight corners of a run's box under matrix m.
void ExtendByRun(const VertexRunBounds& run, const float m[16], float lo[3], float hi[3], bool& any)
{
    // An empty run adds nothing, and any stays false until the first corner seeds lo and hi.
    if (run.empty)
        return;
    // All eight corners are transformed because a rotated box's extremes can come from any of
    // them.
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the corner number pick max or min on x, y and z in turn; for example,
        // corner 5 is (max x, min y, max z).
        const float p[3] = {(corner & 1) ? run.max[0] : run.min[0], (corner & 2) ? run.max[1] : run.min[1],
                            (corner & 4) ? run.max[2] : run.min[2]};
        float moved[3];
        TransformPoint(m, p, moved);
        for (int k = 0; k < 3; ++k) {
            lo[k] = any ? std::min(lo[k], moved[k]) : moved[k];
            hi[k] = any ? std::max(hi[k], moved[k]) : moved[k];
        }
        any = true;
    }
}

bool Fail(const char* path, const char* why)
{
    // Fail returns false so that loaders can report an error and fail in one statement.
    Console().PrintError("Bad bone model %s: %s\n", path, why);
    return false;
}

// --- Loading -------------------------------------------------------------------

bool ReadNodes(const Reader& r, const char* path, int count, int64_t offset, CModel& model)
{
    // Records are stepped by each record's own size field, so a record can be longer than the part
    // read here.
    for (int n = 0; n < count; ++n) {
        if (!r.Has(offset, BONEMODEL_NODE_BYTES))
            return Fail(path, "a node record lies outside the file");
        ModelNode node;
        node.index = n;
        // Names and parent names are lowered so that Link and the animation lookup match them
        // regardless of case.
        node.name = Lower(r.Name(offset, MODEL_NAME_LENGTH));
        node.parentName = Lower(r.Name(offset + 32, MODEL_NAME_LENGTH));
        r.Vec3(offset + 64, node.position);
        float radians[3];
        r.Vec3(offset + 76, radians);
        for (int a = 0; a < 3; ++a)
            node.rotation[a] = radians[a] * RADIANS_TO_DEGREES;
        // The base matrix is the translation by the negated rest position followed by the rest
        // rotation. EvaluateSkeleton undoes it with InverseRigid.
        Matrix_Identity(node.baseMatrix);
        Translate(node.baseMatrix, -node.position[0], -node.position[1], -node.position[2]);
        RotateZYX(node.baseMatrix, node.rotation);

        // Key counts are 16-bit, and the key offsets are relative to the start of this node
        // record.
        int positionKeys = r.I16(offset + 88), rotationKeys = r.I16(offset + 90);
        int64_t positionAt = offset + r.I32(offset + 96), rotationAt = offset + r.I32(offset + 100);
        int64_t recordSize = r.I32(offset + 104);
        if (positionKeys < 0 || rotationKeys < 0)
            return Fail(path, "a node has a negative key count");
        if (recordSize <= 0)
            return Fail(path, "a node record size is not positive");
        // The raw offsets are tested for sign here, while positionAt and rotationAt already
        // include the record start.
        if (r.I32(offset + 96) < 0 || r.I32(offset + 100) < 0 ||
            !r.Has(positionAt, static_cast<int64_t>(positionKeys) * BONEMODEL_KEY_BYTES) ||
            !r.Has(rotationAt, static_cast<int64_t>(rotationKeys) * BONEMODEL_KEY_BYTES))
            return Fail(path, "node keys lie outside the file");

        // Position and rotation keys have separate timelines, so merging, sorting and dropping
        // duplicate times gives one frame per distinct time. Example: position keys at 0 and 10
        // with rotation keys at 10 and 20 give frames at 0 (flags 1), 10 (flags 3) and 20 (flags
        // 2).
        std::vector<float> times;
        for (int k = 0; k < positionKeys; ++k)
            times.push_back(r.F32(positionAt + k * BONEMODEL_KEY_BYTES + 12));
        for (int k = 0; k < rotationKeys; ++k)
            times.push_back(r.F32(rotationAt + k * BONEMODEL_KEY_BYTES + 12));
        // A NaN time would break the ordering that std::sort needs, and it would never compare
        // equal in the matching below.
        for (float time : times)
            if (!std::isfinite(time))
                return Fail(path, "a key time is not a finite number");
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        for (float time : times) {
            ModelFrame frame;
            frame.time = time;
            Matrix_Identity(frame.matrix);
            // Only the first key at exactly this time is used. The frame matrix is its translation
            // followed on the right by its rotation, and flags gains 1 for a position key and 2
            // for a rotation key.
            for (int k = 0; k < positionKeys; ++k)
                if (r.F32(positionAt + k * BONEMODEL_KEY_BYTES + 12) == time) {
                    r.Vec3(positionAt + k * BONEMODEL_KEY_BYTES, frame.position);
                    Translate(frame.matrix, frame.position[0], frame.position[1], frame.position[2]);
                    frame.flags |= 1;
                    break;
                }
            for (int k = 0; k < rotationKeys; ++k)
                if (r.F32(rotationAt + k * BONEMODEL_KEY_BYTES + 12) == time) {
                    r.Vec3(rotationAt + k * BONEMODEL_KEY_BYTES, frame.rotation);
                    // The file stores rotation keys in radians. The frame keeps those radians for
                    // blending, plus a degree-built matrix and quaternion for direct use.
                    float degrees[3] = {frame.rotation[0] * RADIANS_TO_DEGREES, frame.rotation[1] * RADIANS_TO_DEGREES,
                                        frame.rotation[2] * RADIANS_TO_DEGREES};
                    float rotation[16];
                    Matrix_Identity(rotation);
                    RotateZYX(rotation, degrees);
                    QuaternionFromMatrix(rotation, frame.quaternion);
                    Multiply(frame.matrix, rotation);
                    frame.flags |= 2;
                    break;
                }
            node.frames.push_back(frame);
        }
        model.m_nodes.push_back(std::move(node));
        offset += recordSize;
    }
    return true;
}

bool ReadMeshes(const Reader& r, const char* path, int count, int64_t offset, int nodeCount, CModel& model)
{
    for (int m = 0; m < count; ++m) {
        if (!r.Has(offset, BONEMODEL_MESH_BYTES))
            return Fail(path, "a mesh record lies outside the file");
        // Counts are 16-bit, and the vertex and triangle offsets are relative to this mesh record.
        int triangleCount = r.I16(offset + 288), vertexCount = r.I16(offset + 290);
        int32_t vertexOffset = r.I32(offset + 292), triangleOffset = r.I32(offset + 296);
        int64_t recordSize = r.I32(offset + 300);
        if (triangleCount < 0 || vertexCount < 0)
            return Fail(path, "a mesh has a negative count");
        if (recordSize <= 0)
            return Fail(path, "a mesh record size is not positive");
        // The triangle area holds triangleCount × 3 vertex indices followed by as many neighbour
        // values, 4 bytes each, which makes 24 bytes per triangle.
        if (vertexOffset < 0 || triangleOffset < 0 ||
            !r.Has(offset + vertexOffset, static_cast<int64_t>(vertexCount) * BONEMODEL_VERTEX_BYTES) ||
            !r.Has(offset + triangleOffset, static_cast<int64_t>(triangleCount) * 24))
            return Fail(path, "mesh data lies outside the file");

        ModelMesh* mesh = model.AddMesh();
        mesh->name = Lower(r.Name(offset, MODEL_NAME_LENGTH));
        // The shader name field is 256 bytes wide and is passed on without lowering.
        mesh->SetShader(Model_GetShader(r.Name(offset + 32, 256).c_str()));

        // Vertices grouped by node: unbound first, then node 0 ... 31, each
        // group in file order, so each bone's vertices form one run.
        const int64_t vertexAt = offset + vertexOffset;
        std::vector<int> order;
        std::vector<int> newIndex(static_cast<size_t>(vertexCount));
        // Every node index is checked before grouping, because groupStart and groupEnd are indexed
        // by node + 1 and hold MODEL_MAX_BONES + 1 entries. A node of -1 means the vertex is
        // unbound.
        for (int v = 0; v < vertexCount; ++v) {
            int node = r.I16(vertexAt + v * BONEMODEL_VERTEX_BYTES + 56);
            if (node < -1 || node >= MODEL_MAX_BONES || node >= nodeCount)
                return Fail(path, "a vertex names a node outside the skeleton");
        }
        int groupStart[MODEL_MAX_BONES + 1], groupEnd[MODEL_MAX_BONES + 1];
        // Example: file vertices bound to nodes 2, -1, 2 and 0 give order 1, 3, 0, 2. The unbound
        // group spans [0, 1), node 0 spans [1, 2) and node 2 spans [2, 4), and newIndex maps file
        // vertices 1, 3, 0 and 2 to slots 0, 1, 2 and 3.
        for (int group = -1; group < MODEL_MAX_BONES; ++group) {
            groupStart[group + 1] = static_cast<int>(order.size());
            for (int v = 0; v < vertexCount; ++v)
                if (r.I16(vertexAt + v * BONEMODEL_VERTEX_BYTES + 56) == group) {
                    newIndex[static_cast<size_t>(v)] = static_cast<int>(order.size());
                    order.push_back(v);
                }
            groupEnd[group + 1] = static_cast<int>(order.size());
        }
        mesh->vertices.Allocate(vertexCount);
        mesh->vertexBones.resize(static_cast<size_t>(vertexCount));
        for (int n = 0; n < vertexCount; ++n) {
            // Slot n takes file vertex order[n], so from here on the vertex array is in group
            // order.
            int64_t at = vertexAt + order[static_cast<size_t>(n)] * BONEMODEL_VERTEX_BYTES;
            vertex_t& vertex = mesh->vertices.data[n];
            r.Vec3(at, vertex.position);
            vertex.positionW = 1.0f;
            // The file stores normal, binormal and tangent at 12, 24 and 36 bytes into a vertex
            // record. The W fields are set to 1 and the colour to opaque white.
            r.Vec3(at + 36, vertex.tangent);
            r.Vec3(at + 24, vertex.binormal);
            r.Vec3(at + 12, vertex.normal);
            vertex.tangentW = vertex.binormalW = vertex.normalW = 1.0f;
            vertex.texCoord[0] = r.F32(at + 48);
            vertex.texCoord[1] = r.F32(at + 52);
            for (float& channel : vertex.color)
                channel = 1.0f;
            // vertexBones keeps each vertex's node in the new order, with -1 for unbound vertices,
            // and the bind pose reads it.
            mesh->vertexBones[static_cast<size_t>(n)] = r.I16(at + 56);
        }

        const int64_t triangleAt = offset + triangleOffset;
        mesh->triangles.resize(static_cast<size_t>(triangleCount) * 3);
        mesh->neighbours.resize(static_cast<size_t>(triangleCount) * 3);
        mesh->flags.assign(static_cast<size_t>(triangleCount), 0);
        for (int i = 0; i < triangleCount * 3; ++i) {
            int32_t index = r.I32(triangleAt + i * 4);
            // Each index is checked against the file's vertex count before it is remapped through
            // newIndex.
            if (index < 0 || index >= vertexCount)
                return Fail(path, "a triangle names a vertex past the mesh's vertices");
            mesh->triangles[static_cast<size_t>(i)] = static_cast<uint32_t>(newIndex[static_cast<size_t>(index)]);
            // Neighbour values are copied as read and are not remapped through newIndex.
            mesh->neighbours[static_cast<size_t>(i)] = r.I32(triangleAt + (triangleCount * 3 + i) * 4);
        }

        // Palette: the nodes in order of first use; each entry's run is its group.
        std::vector<int> firstUse;
        // Palette entries follow the order in which nodes first appear in the file, not node
        // number. In the example above, node 2 becomes bone 0 with run [2, 4) and node 0 becomes
        // bone 1 with run [1, 2). numBones cannot exceed MODEL_MAX_BONES because every node was
        // checked against it.
        for (int v = 0; v < vertexCount; ++v) {
            int node = r.I16(vertexAt + v * BONEMODEL_VERTEX_BYTES + 56);
            if (node >= 0 && std::find(firstUse.begin(), firstUse.end(), node) == firstUse.end())
                firstUse.push_back(node);
        }
        mesh->numBones = static_cast<int>(firstUse.size());
        for (int b = 0; b < mesh->numBones; ++b) {
            int node = firstUse[static_cast<size_t>(b)];
            mesh->bones[b] = node;
            mesh->boneVertexStart[b] = groupStart[node + 1];
            mesh->boneVertexEnd[b] = groupEnd[node + 1];
            // Each vertex of the run gets its palette index and full weight, so exactly one bone
            // moves it.
            for (int v = groupStart[node + 1]; v < groupEnd[node + 1]; ++v) {
                mesh->vertices.data[v].boneIndex = b;
                mesh->vertices.data[v].boneWeight = 1.0f;
            }
        }
        offset += recordSize;
    }
    return true;
}

// Walks a node's subtree, applying visit(node, matrix) with the accumulated
// matrix; a node is visited once at most, so duplicate names that make a
// node its own ancestor cannot loop.
template <typename Visit>
void WalkNodes(CModel& model, int node, const float parent[16], std::vector<bool>& visited, Visit visit)
{
    // visited is shared across the whole walk, so a node reachable more than once is posed only on
    // the first visit.
    if (visited[static_cast<size_t>(node)])
        return;
    visited[static_cast<size_t>(node)] = true;
    float matrix[16];
    // visit writes this node's matrix from its parent's, and that matrix is the parent matrix its
    // children receive.
    visit(node, parent, matrix);
    for (int child : model.m_nodes[static_cast<size_t>(node)].children)
        WalkNodes(model, child, matrix, visited, visit);
}

template <typename Visit>
void WalkSkeleton(CModel& model, Visit visit)
{
    // Walks start only at nodes with a negative parent, and each starts from the identity.
    std::vector<bool> visited(model.m_nodes.size(), false);
    float identity[16];
    Matrix_Identity(identity);
    for (size_t n = 0; n < model.m_nodes.size(); ++n)
        if (model.m_nodes[n].parent < 0)
            WalkNodes(model, static_cast<int>(n), identity, visited, visit);
}

void Link(CModel& model)
{
    // The first node of a name is the one children attach to, so a repeated
    // name never gives a node two parents.
    for (ModelNode& child : model.m_nodes) {
        // A node without a parent name is not linked to any parent.
        if (child.parentName.empty())
            continue;
        for (ModelNode& parent : model.m_nodes)
            if (&parent != &child && parent.name == child.parentName) {
                child.parent = parent.index;
                parent.children.push_back(child.index);
                break;
            }
    }
    // Attachment and box node names are stored as read, so the wanted name is lowered here, and -1
    // means no node has that name.
    auto findNode = [&](const std::string& name) {
        for (const ModelNode& node : model.m_nodes)
            if (node.name == Lower(name))
                return node.index;
        return -1;
    };
    for (ModelAttachment& attachment : model.m_attachments)
        attachment.node = findNode(attachment.nodeName);
    for (ModelBox& box : model.m_boxes)
        box.node = findNode(box.nodeName);
}

void BuildBox(ModelBox& box)
{
    // The three vectors are the box's minimum corner, maximum corner and a
    // spare offset kept as read.
    const float* lo = box.vectors[0];
    const float* hi = box.vectors[1];
    for (int c = 0; c < 8; ++c) {
        box.corners[c][0] = (c & 1) ? hi[0] : lo[0];
        box.corners[c][1] = (c & 2) ? hi[1] : lo[1];
        box.corners[c][2] = (c & 4) ? hi[2] : lo[2];
    }
    for (int axis = 0; axis < 3; ++axis) {
        // For each axis, the minimum face has normal -axis with d = lo and the maximum face +axis
        // with d = -hi, so an inside point gives at most zero on all six faces. Example: lo.x = 2
        // and x = 3 give -3 + 2 = -1.
        float* minPlane = box.planes[axis * 2];
        float* maxPlane = box.planes[axis * 2 + 1];
        std::memset(minPlane, 0, 4 * sizeof(float));
        std::memset(maxPlane, 0, 4 * sizeof(float));
        minPlane[axis] = -1;
        minPlane[3] = lo[axis];
        maxPlane[axis] = 1;
        maxPlane[3] = -hi[axis];
    }
}

} // namespace

float BoneModel_BlendAngle(float a, float b, float h)
{
    // b is moved by a full turn when it lies more than half a turn from a, so the blend takes the
    // short way round. Example: a = 3.0, b = -3.0 and h = 0.5 give a - b = 6 > PI, so b becomes
    // 3.283 and the result is about 3.142 rather than 0.
    if (std::fabs(a - b) > 0.00001f) {
        if (a - b > PI)
            b += 2 * PI;
        else if (a - b < -PI)
            b -= 2 * PI;
    }
    return b * h + a * (1 - h);
}

bool LoadBoneModel(const char* path, CModel& model)
{
    CFile file;
    // A file shorter than the header, or one that cannot be opened, fails without a console
    // message, and so do a short read and a wrong tag below.
    long length = file.Length(path);
    if (length < BONEMODEL_HEADER_BYTES || !file.Open(path, "rb"))
        return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    int got = file.Read(bytes.data(), static_cast<int>(length));
    file.Close();
    if (got != length || std::memcmp(bytes.data(), "KBM1", 4) != 0)
        return false;
    // Every later read goes through r, which checks spans against the whole file length.
    const Reader r = {bytes.data(), length};

    // The header holds four 16-bit counts at bytes 4 to 10, then 32-bit absolute offsets for
    // attachments (12), boxes (16), meshes (20) and nodes (24).
    int attachments = r.I16(4), boxes = r.I16(6), meshes = r.I16(8), nodes = r.I16(10);
    if (attachments < 0 || boxes < 0 || meshes < 0 || nodes < 0)
        return Fail(path, "a negative count");
    int64_t attachmentAt = r.I32(12), boxAt = r.I32(16);
    if (!r.Has(attachmentAt, static_cast<int64_t>(attachments) * BONEMODEL_ATTACHMENT_BYTES) ||
        !r.Has(boxAt, static_cast<int64_t>(boxes) * BONEMODEL_BOX_BYTES))
        return Fail(path, "attachments or boxes lie outside the file");

    for (int a = 0; a < attachments; ++a) {
        int64_t at = attachmentAt + a * BONEMODEL_ATTACHMENT_BYTES;
        ModelAttachment attachment;
        attachment.name = r.Name(at, MODEL_NAME_LENGTH);
        attachment.nodeName = r.Name(at + 32, MODEL_NAME_LENGTH);
        r.Vec3(at + 64, attachment.position);
        r.Vec3(at + 76, attachment.rotation);
        Matrix_Identity(attachment.baseMatrix);
        Translate(attachment.baseMatrix, -attachment.position[0], -attachment.position[1], -attachment.position[2]);
        RotateZYX(attachment.baseMatrix, attachment.rotation);
        // bindPosition starts as the file position, and the bind pose below replaces it for
        // attachments bound to a node.
        std::memcpy(attachment.bindPosition, attachment.position, sizeof(attachment.position));
        // When an attachment name repeats, the map points to the last attachment read with that
        // name.
        model.m_attachmentByName[attachment.name] = static_cast<int>(model.m_attachments.size());
        model.m_attachments.push_back(attachment);
    }
    for (int b = 0; b < boxes; ++b) {
        int64_t at = boxAt + b * BONEMODEL_BOX_BYTES;
        ModelBox box;
        box.name = r.Name(at, MODEL_NAME_LENGTH);
        box.nodeName = r.Name(at + 32, MODEL_NAME_LENGTH);
        for (int v = 0; v < 3; ++v)
            r.Vec3(at + 64 + 12 * v, box.vectors[v]);
        BuildBox(box);
        model.m_boxes.push_back(box);
    }
    if (!ReadNodes(r, path, nodes, r.I32(24), model))
        return false;
    if (!ReadMeshes(r, path, meshes, r.I32(20), nodes, model))
        return false;
    // Link runs once nodes, attachments and boxes are all read, because it resolves names across
    // them. The bind pose and animation lookup below depend on the indices it sets.
    Link(model);

    for (ModelMesh* mesh : model.m_meshes) {
        int triangleCount = mesh->TriangleCount();
        // Each triangle gets a plane of four floats: the unit normal of e1 × e2 and d = -n · p2. A
        // degenerate triangle whose squared normal length is below 0.000001 keeps its short
        // unnormalized normal.
        mesh->planes.assign(static_cast<size_t>(triangleCount) * 4, 0.0f);
        for (int t = 0; t < triangleCount; ++t) {
            const float* p0 = mesh->vertices.data[mesh->triangles[t * 3]].position;
            const float* p1 = mesh->vertices.data[mesh->triangles[t * 3 + 1]].position;
            const float* p2 = mesh->vertices.data[mesh->triangles[t * 3 + 2]].position;
            float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            float* plane = &mesh->planes[static_cast<size_t>(t) * 4];
            plane[0] = e1[1] * e2[2] - e1[2] * e2[1];
            plane[1] = e1[2] * e2[0] - e1[0] * e2[2];
            plane[2] = e1[0] * e2[1] - e1[1] * e2[0];
            if (Vec3_Dot(plane, plane) >= 0.000001f)
                Vec3_Normalize(plane);
            plane[3] = -Vec3_Dot(plane, p2);
        }
        // The file's vectors are only a starting point: derived again from the
        // triangles so they match the positions.
        ComputeTangentSpace(mesh->vertices.data, mesh->vertices.count, mesh->triangles.data(), triangleCount);
        // Mesh and model bounds are taken from the positions as read, before the bind pose below
        // moves the bound vertices.
        mesh->ComputeBounds();
    }
    model.ComputeBounds();

    // Bind pose: model space into each node's own space, the base matrices
    // accumulated from the root down (the child's applied after the parent's).
    WalkSkeleton(model, [&](int node, const float parent[16], float matrix[16]) {
        // A vertex is moved only by its own node's matrix. Unbound vertices, with node -1, match
        // no node and stay as read.
        Math().MatrixMultiply(matrix, model.m_nodes[static_cast<size_t>(node)].baseMatrix, parent);
        for (ModelMesh* mesh : model.m_meshes)
            for (int v = 0; v < mesh->vertices.count; ++v)
                if (mesh->vertexBones[static_cast<size_t>(v)] == node) {
                    float moved[3];
                    TransformPoint(matrix, mesh->vertices.data[v].position, moved);
                    std::memcpy(mesh->vertices.data[v].position, moved, sizeof(moved));
                }
        // attachment.position keeps the file value, and only bindPosition receives the point in
        // node space.
        for (ModelAttachment& attachment : model.m_attachments)
            if (attachment.node == node)
                TransformPoint(matrix, attachment.position, attachment.bindPosition);
    });
    for (ModelMesh* mesh : model.m_meshes)
        ComputeRunBounds(*mesh);

    // The animation file path is the model path with its last three characters replaced by "kba".
    // A shorter path loads no animations, and the result of LoadAnimationSet is not checked, so a
    // model without an animation file still loads.
    std::string animations(path);
    if (animations.size() >= 3) {
        animations.replace(animations.size() - 3, 3, "kba");
        LoadAnimationSet(animations.c_str(), model.m_animations);
    }
    // Animation lines are lowered, as node names are, and the first node with that name wins. An
    // animation that names no node keeps its node value unchanged.
    for (ModelAnimation& animation : model.m_animations.animations)
        for (const ModelNode& node : model.m_nodes)
            if (node.name == animation.nodeName) {
                animation.node = node.index;
                break;
            }
    return true;
}

bool LoadAnimationSet(const char* path, ModelAnimationSet& set)
{
    // The set is reset first, so a failed open still leaves it empty.
    set = ModelAnimationSet();
    CFile file;
    if (!file.Open(path, "rt"))
        return false;
    // Only the first valid num_animations line and the first valid num_combos line set the room;
    // later ones are ignored.
    bool animationRoomSet = false, comboRoomSet = false;
    std::string line;
    bool comment = false;
    auto handleLine = [&](const std::string& text) {
        // Split at blanks; a double-quoted run is one token without its quotes.
        std::vector<std::string> tokens;
        std::string token;
        bool quoted = false, inToken = false;
        for (char c : text) {
            // A quote toggles quoting and also starts a token, so "" gives one empty token and "a
            // b" gives the single token a b.
            if (c == '"') {
                quoted = !quoted;
                inToken = true;
            } else if ((c == ' ' || c == '\t') && !quoted) {
                if (inToken)
                    tokens.push_back(token);
                token.clear();
                inToken = false;
            } else {
                token += c;
                inToken = true;
            }
        }
        if (inToken)
            tokens.push_back(token);
        if (tokens.empty())
            return;
        auto count = [](const std::string& t) {
            // Negative or absurd room counts are ignored: no allocation for them.
            char* end = nullptr;
            long value = std::strtol(t.c_str(), &end, 10);
            // Example: "12" gives 12, while "-3", "x" or a value above BONEMODEL_MAX_ANIMATIONS
            // gives -1, and the line is then ignored. The same cap applies to combos.
            return (end != t.c_str() && value >= 0 && value <= BONEMODEL_MAX_ANIMATIONS) ? static_cast<int>(value)
                                                                                         : -1;
        };
        if (tokens[0] == "num_animations" && tokens.size() >= 2) {
            int n = count(tokens[1]);
            if (!animationRoomSet && n >= 0) {
                set.animationRoom = n;
                set.animations.reserve(static_cast<size_t>(n));
                animationRoomSet = true;
            }
        } else if (tokens[0] == "num_combos" && tokens.size() >= 2) {
            int n = count(tokens[1]);
            if (!comboRoomSet && n >= 0) {
                set.comboRoom = n;
                set.combos.reserve(static_cast<size_t>(n));
                comboRoomSet = true;
            }
        } else if (tokens[0] == "animation" && tokens.size() >= 8) {
            // Animations beyond the declared room are warned about and dropped.
            if (static_cast<int>(set.animations.size()) >= set.animationRoom) {
                Console().PrintWarning("Number of animations exceeds number defined in %s^15\n", path);
                return;
            }
            ModelAnimation animation;
            // The line was lowered before it was split, so names and node names are lower case.
            animation.name = tokens[1];
            animation.nodeName = tokens[2];
            // atoi and strtod give 0 for text that is not a number and report no error.
            animation.firstFrame = std::atoi(tokens[3].c_str());
            animation.lastFrame = std::atoi(tokens[4].c_str());
            animation.a = std::atoi(tokens[5].c_str());
            animation.b = std::atoi(tokens[6].c_str());
            animation.c = static_cast<float>(std::strtod(tokens[7].c_str(), nullptr));
            set.animations.push_back(animation);
        } else if (tokens[0] == "combo" && tokens.size() >= 3) {
            // tokens[2] counts the animation names that follow from tokens[3], and a count longer
            // than the line drops the line. Example: "combo both 2 walk run" has five tokens, and
            // 2 + 3 = 5 passes.
            int n = std::atoi(tokens[2].c_str());
            if (n < 0 || static_cast<size_t>(n) + 3 > tokens.size())
                return;
            if (static_cast<int>(set.combos.size()) >= set.comboRoom) {
                Console().PrintWarning("Number of combos exceeds number defined in %s^15\n", path);
                return;
            }
            ModelCombo combo;
            combo.name = tokens[1];
            for (int k = 0; k < n; ++k) {
                // Names are looked up only among animations already read, so a combo must come
                // after the animations it names. An unknown name is stored as -1 so that it keeps
                // its place.
                int found = -1;
                for (size_t a = 0; a < set.animations.size(); ++a)
                    if (set.animations[a].name == tokens[static_cast<size_t>(k) + 3]) {
                        found = static_cast<int>(a);
                        break;
                    }
                combo.animations.push_back(found);
            }
            set.combos.push_back(combo);
        }
    };
    for (;;) {
        // A negative GetChar result marks the end of the file, and a last line without a newline
        // is still handled.
        int c = file.GetChar();
        if (c < 0 || c == '\n' || c == '\r') {
            if (!line.empty())
                handleLine(Lower(line));
            line.clear();
            comment = false;
            if (c < 0)
                break;
            continue;
        }
        // A # starts a comment that lasts to the end of the line.
        if (c == '#')
            comment = true;
        // NUL bytes and bytes of 128 or more are dropped and leading blanks are skipped, so a line
        // starts at its first visible character.
        if (comment || c == 0 || c >= 128)
            continue;
        if ((c == ' ' || c == '\t') && line.empty())
            continue;
        line += static_cast<char>(c);
    }
    return true;
}

void EvaluateSkeleton(CModelInstance& instance)
{
    CModel& model = *instance.m_model;
    WalkSkeleton(model, [&](int node, const float parent[16], float matrix[16]) {
        const ModelNode& n = model.m_nodes[static_cast<size_t>(node)];
        float inverseBase[16];
        // matrix = parent × inverse(base) × key, where the inverse base undoes the bind pose and
        // the key animates the node. m_channels and m_nodeMatrices must hold an entry for every
        // node.
        InverseRigid(inverseBase, n.baseMatrix);
        Math().MatrixMultiply(matrix, parent, inverseBase);
        const AnimationChannel& channel = instance.m_channels[static_cast<size_t>(node)];
        int frames = static_cast<int>(n.frames.size());
        // A node with zero or one frame gets no key and is placed by parent × inverse(base) alone.
        // Frame indices are clamped, so an out-of-range channel picks the first or last frame.
        if (frames > 1) {
            const ModelFrame& a = n.frames[static_cast<size_t>(std::clamp(channel.frameA, 0, frames - 1))];
            const ModelFrame& b = n.frames[static_cast<size_t>(std::clamp(channel.frameB, 0, frames - 1))];
            float key[16];
            if (channel.interpolate) {
                float h = channel.blend;
                float degrees[3];
                // Each axis is blended in radians the short way round, then converted to degrees
                // for RotateZYX. The matrix is then rebuilt through a quaternion before use.
                for (int axis = 0; axis < 3; ++axis)
                    degrees[axis] = BoneModel_BlendAngle(a.rotation[axis], b.rotation[axis], h) * RADIANS_TO_DEGREES;
                float rotation[16], q[4];
                Matrix_Identity(rotation);
                RotateZYX(rotation, degrees);
                QuaternionFromMatrix(rotation, q);
                MatrixFromQuaternion(q, rotation);
                // Translation with the sign of the frame matrix, so h = 0 is frame A.
                Matrix_Identity(key);
                Translate(key, a.position[0] * (1 - h) + b.position[0] * h, a.position[1] * (1 - h) + b.position[1] * h,
                          a.position[2] * (1 - h) + b.position[2] * h);
                Multiply(key, rotation);
            } else {
                // Without interpolation frame A's matrix is used whole, and frameB and blend are
                // not read.
                Matrix_Copy(key, a.matrix);
            }
            Multiply(matrix, key);
        }
        // m_nodeMatrices holds 16 floats per node, starting at node × 16.
        std::memcpy(&instance.m_nodeMatrices[static_cast<size_t>(node) * 16], matrix, 16 * sizeof(float));
    });
    // Each mesh's palette receives copies of its bones' node matrices in palette order, and the
    // instance's m_meshes must line up with the model's meshes.
    for (size_t m = 0; m < model.m_meshes.size(); ++m) {
        const ModelMesh& mesh = *model.m_meshes[m];
        for (int b = 0; b < mesh.numBones; ++b)
            std::memcpy(instance.m_meshes[m]->boneMatrices[b],
                        &instance.m_nodeMatrices[static_cast<size_t>(mesh.bones[b]) * 16], 16 * sizeof(float));
    }
}

void UpdateInstance(CModelInstance& instance)
{
    CModel& model = *instance.m_model;
    // A model with no nodes leaves the instance's node and bone matrices as they already are.
    if (!model.m_nodes.empty())
        EvaluateSkeleton(instance);

    // The instance transform without its translation, composed as the
    // renderer composes a mesh's own placement.
    float transform[16];
    const float origin[3] = {0, 0, 0};
    Renderer_BuildModelMatrix(origin, instance.m_rotation, instance.m_scale, transform);

    // A bound attachment goes from bind space through its node's posed matrix, while an unbound
    // one uses the file position. Both then take the rotation and scale, and finally the instance
    // position.
    for (size_t a = 0; a < model.m_attachments.size(); ++a) {
        const ModelAttachment& attachment = model.m_attachments[a];
        float local[3];
        if (attachment.node >= 0)
            TransformPoint(&instance.m_nodeMatrices[static_cast<size_t>(attachment.node) * 16], attachment.bindPosition,
                           local);
        else
            std::memcpy(local, attachment.position, sizeof(local));
        float world[3];
        TransformPoint(transform, local, world);
        for (int k = 0; k < 3; ++k)
            instance.m_attachments[a].position[k] = world[k] + instance.m_position[k];
    }

    for (size_t m = 0; m < model.m_meshes.size(); ++m) {
        const ModelMesh& mesh = *model.m_meshes[m];
        InstanceMesh& state = *instance.m_meshes[m];
        RenderMesh& render = state.render;
        // An unskinned mesh is drawn with the instance placement as is, and none of its vertices
        // are rewritten.
        if (mesh.numBones == 0) {
            std::memcpy(render.position, instance.m_position, sizeof(render.position));
            std::memcpy(render.rotation, instance.m_rotation, sizeof(render.rotation));
            std::memcpy(render.scale, instance.m_scale, sizeof(render.scale));
            continue;
        }
        // Skinned vertices carry the whole placement but the translation,
        // which the mesh's draw position adds.
        std::memcpy(render.position, instance.m_position, sizeof(render.position));
        for (int k = 0; k < 3; ++k) {
            render.rotation[k] = 0;
            render.scale[k] = 1;
        }
        // Without private vertices the mesh keeps the placement just set, but nothing is skinned.
        vertex_t* out = state.privateVertices.data;
        if (!out)
            continue;
        // bones[b] = transform × boneMatrices[b], so one multiply per vertex applies both the pose
        // and the instance rotation and scale.
        float bones[MODEL_MAX_BONES][16];
        for (int b = 0; b < mesh.numBones; ++b)
            Math().MatrixMultiply(bones[b], transform, state.boneMatrices[b]);

        // The box of this pose in the world, from each run's box under the
        // matrix that skins it: a mesh entirely outside the view keeps its
        // last vertices and costs no skinning.
        if (mesh.runBounds.size() == static_cast<size_t>(mesh.numBones) + 1) {
            float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
            bool any = false;
            ExtendByRun(mesh.runBounds[0], transform, lo, hi, any);
            for (int b = 0; b < mesh.numBones; ++b)
                ExtendByRun(mesh.runBounds[static_cast<size_t>(b) + 1], bones[b], lo, hi, any);
            // When every run is empty no box is built, and the mesh is skinned as usual.
            if (any) {
                // The box is offset by the instance position, just as the draw position is added
                // to the skinned vertices.
                BoundingBox world;
                for (int k = 0; k < 3; ++k) {
                    world.min[k] = lo[k] + instance.m_position[k];
                    world.max[k] = hi[k] + instance.m_position[k];
                }
                world.Recompute();
                if (Frustum::GetInstance().ClassifyBox(world) == FRUSTUM_OUTSIDE)
                    continue;
            }
        }

        // Unbound vertices only take the instance transform.
        const int unbound = UnboundEnd(mesh);
        // Unbound vertices fill [0, unbound) and each bone writes its own [start, end) slice.
        // Because the slices are the groups built at load, together they cover every vertex once.
        Math().TransformVertices(out, mesh.vertices.data, unbound, transform);
        for (int b = 0; b < mesh.numBones; ++b) {
            int start = mesh.boneVertexStart[b];
            Math().TransformVertices(out + start, mesh.vertices.data + start, mesh.boneVertexEnd[b] - start, bones[b]);
        }
        // The render bounds are rebuilt from the skinned positions and the triangle list.
        render.bounds.Build(out, mesh.triangles.data(), mesh.TriangleCount(), true);
        // The upload covers privateVertices.count vertices of 96 bytes each.
        if (state.privateBuffer)
            state.privateBuffer->Update(out, static_cast<size_t>(state.privateVertices.count) * sizeof(vertex_t));
    }
}

void DrawInstance(CModelInstance& instance)
{
    // Meshes skipped by the frustum test in UpdateInstance are still pushed, with their previous
    // vertices. Only a missing shader or vertex buffer keeps a mesh out.
    UpdateInstance(instance);
    Renderer& renderer = Renderer::GetInstance();
    for (InstanceMesh* state : instance.m_meshes) {
        if (!state->render.shader || !state->render.vertexBuffer)
            continue;
        // The second argument tells the renderer whether the mesh's shader blends.
        renderer.PushMesh(&state->render, state->render.shader->IsBlended());
    }
}
