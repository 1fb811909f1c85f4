/*
 * Turns a model name into a loaded CModel that is ready to draw. LoadModelFile picks a format
 * reader or the primitive builder, and puts the missing-model primitive in place of a failed load.
 * It then gives each mesh without bones a static vertex buffer carrying its triangle indices.
 * ComputeTangentSpace builds the per-vertex frames of mesh vertices, and Model_GetShader looks up
 * the shaders meshes use.
 */
#include "model/modelloader.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "core/console.h"
#include "gl/buffermanager.h"
#include "math/mathlib.h"
#include "model/model.h"
#include "shader/shadermanager.h"

namespace {

// Below this squared length a vector is left as it is: normalising it would
// only amplify rounding noise.
const float TANGENT_MIN_LENGTH_SQUARED = 0.000001f;
// Triangles whose uv area is below this have no finite tangent frame.
const float TANGENT_MIN_UV_AREA = 1e-12f;

// Scales v in place by RSqrt of its squared length; a vector below the threshold, the zero vector
// included, comes back unchanged.
void Normalize(float v[3])
{
    float lengthSquared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (lengthSquared < TANGENT_MIN_LENGTH_SQUARED)
        return;
    float scale = Math().RSqrt(lengthSquared);
    v[0] *= scale;
    v[1] *= scale;
    v[2] *= scale;
}

std::string Lower(const char* text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

Shader* Model_GetShader(const char* name, bool find)
{
    ShaderManager& shaders = ShaderManager::GetInstance();
    if (!shaders.IsInitialized())
        return nullptr;
    if (find) {
        Shader* shader = shaders.FindShader(name);
        return shader ? shader : shaders.GetShader("$default");
    }
    // A null or empty name asks for "$default", so GetShader is never handed an empty name.
    return shaders.GetShader(name && name[0] ? name : "$default");
}

void ComputeTangentSpace(vertex_t* vertices, int vertexCount, const uint32_t* triangles, int triangleCount)
{
    if (!vertices || vertexCount <= 0)
        return;
    // Every vertex starts from zero sums, so a vertex used by no usable triangle ends with zero
    // vectors, which the final Normalize leaves as they are.
    for (int v = 0; v < vertexCount; ++v) {
        std::memset(vertices[v].tangent, 0, sizeof(vertices[v].tangent));
        std::memset(vertices[v].binormal, 0, sizeof(vertices[v].binormal));
        std::memset(vertices[v].normal, 0, sizeof(vertices[v].normal));
        vertices[v].tangentW = vertices[v].binormalW = vertices[v].normalW = 1.0f;
    }
    for (int t = 0; t < triangleCount; ++t) {
        const uint32_t* index = triangles + t * 3;
        // Triangles naming a vertex at or past vertexCount are skipped.
        if (index[0] >= static_cast<uint32_t>(vertexCount) || index[1] >= static_cast<uint32_t>(vertexCount) ||
            index[2] >= static_cast<uint32_t>(vertexCount))
            continue;
        const vertex_t& v0 = vertices[index[0]];
        const vertex_t& v1 = vertices[index[1]];
        const vertex_t& v2 = vertices[index[2]];
        float e1[3], e2[3];
        for (int a = 0; a < 3; ++a) {
            e1[a] = v1.position[a] - v0.position[a];
            e2[a] = v2.position[a] - v0.position[a];
        }
        float du1 = v1.texCoord[0] - v0.texCoord[0], dv1 = v1.texCoord[1] - v0.texCoord[1];
        float du2 = v2.texCoord[0] - v0.texCoord[0], dv2 = v2.texCoord[1] - v0.texCoord[1];
        // |d| keeps the sign of a mirrored mapping out of the frame.
        float d = std::fabs(du1 * dv2 - du2 * dv1);
        // The negated test also skips a NaN area. Example: uvs (0,0), (1,0), (0,1) give du1 = 1,
        // dv1 = 0, du2 = 0, dv2 = 1 and d = 1, so the tangent equals e1 and the binormal e2.
        if (!(d > TANGENT_MIN_UV_AREA))
            continue;
        float tangent[3], binormal[3], normal[3];
        for (int a = 0; a < 3; ++a) {
            tangent[a] = (dv2 * e1[a] - dv1 * e2[a]) / d;
            binormal[a] = (du1 * e2[a] - du2 * e1[a]) / d;
        }
        // Normalising each triangle's tangent and binormal keeps large or finely mapped triangles
        // from outweighing small ones in the vertex sums.
        Normalize(tangent);
        Normalize(binormal);
        normal[0] = tangent[1] * binormal[2] - tangent[2] * binormal[1];
        normal[1] = tangent[2] * binormal[0] - tangent[0] * binormal[2];
        normal[2] = tangent[0] * binormal[1] - tangent[1] * binormal[0];
        for (int corner = 0; corner < 3; ++corner) {
            vertex_t& v = vertices[index[corner]];
            for (int a = 0; a < 3; ++a) {
                v.tangent[a] += tangent[a];
                v.binormal[a] += binormal[a];
                v.normal[a] += normal[a];
            }
        }
    }
    for (int v = 0; v < vertexCount; ++v) {
        Normalize(vertices[v].tangent);
        Normalize(vertices[v].binormal);
        Normalize(vertices[v].normal);
    }
}

bool LoadModelFile(CModel& model, const char* name)
{
    if (!name || !name[0])
        return false;
    model.m_name = name;
    // Example: "Box.3DS" gives extension "3ds", while "$quad" has no dot, so the whole lowered
    // name is compared and only the '$' test matches. A '$' name ending in ".bsp" still goes to
    // the BSP reader, since the extensions are tested first.
    const char* dot = std::strrchr(name, '.');
    std::string extension = Lower(dot ? dot + 1 : name);

    bool loaded;
    if (extension == "kbm")
        loaded = LoadBoneModel(name, model);
    else if (extension == "bsp")
        loaded = LoadBSPModel(name, model);
    else if (extension == "3ds")
        loaded = Load3DSModel(name, model);
    else if (name[0] == '$')
        loaded = BuildPrimitive(name, model);
    else {
        Console().PrintError("Unknown model type %s.\n", name);
        return false;
    }
    // A failed reader still yields true: the model is reset and rebuilt as the missing-model
    // primitive.
    if (!loaded) {
        model.Reset();
        BuildPrimitive(GetPrimitiveName(PRIMITIVE_MISSING), model);
    }

    BufferManager& buffers = BufferManager::GetInstance();
    for (ModelMesh* mesh : model.m_meshes) {
        // Meshes with bones get a dynamic buffer per instance instead; meshes with no vertices get
        // none.
        if (mesh->numBones > 0 || mesh->vertices.count <= 0)
            continue;
        mesh->vertexBuffer = buffers.CreateVertexBuffer(mesh->vertices.data, mesh->vertices.count, true,
                                                        GL_STATIC_DRAW_ARB, "src/model/bonemodel:79");
        if (mesh->vertexBuffer)
            mesh->vertexBuffer->SetIndices(mesh->triangles.data(), mesh->TriangleCount());
    }
    return true;
}
