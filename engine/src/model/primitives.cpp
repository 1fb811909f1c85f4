// The built-in shapes. The quad, cube, sphere and missing-model pyramid are
// laid out vertex by vertex; the teapot and torus are built from profiles
// and paths here, each mixing smooth grids (shared vertices) with faceted
// parts (vertices of their own per face), which is what gives them their
// fixed vertex and triangle counts.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "model/model.h"
#include "model/modelloader.h"

namespace {

const char* const s_primitiveNames[PRIMITIVE_NUM] = {"$quad", "$cube", "$sphere", "$teapot", "$torus", "$missing"};

const float PI = 3.14159265358979f;
const float SPHERE_RADIUS = 7.0710678f; // 5 * sqrt(2): the sphere reaches the cube's corners' plane distance

struct Corner {
    float p[3];
    float uv[2];
};

// Collects vertices and triangles before they move into the mesh.
struct MeshBuilder {
    std::vector<vertex_t> vertices;
    std::vector<uint32_t> triangles;

    uint32_t Add(const float p[3], float u, float v)
    {
        vertex_t vertex;
        std::memset(&vertex, 0, sizeof(vertex));
        std::memcpy(vertex.position, p, sizeof(vertex.position));
        vertex.texCoord[0] = u;
        vertex.texCoord[1] = v;
        vertices.push_back(vertex);
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c)
    {
        triangles.push_back(a);
        triangles.push_back(b);
        triangles.push_back(c);
    }
};

// A surface over a (rows + 1) x (columns + 1) lattice of points: position(i, j)
// with i along the rows, j along the columns. The triangles (i, j), (i + 1, j),
// (i, j + 1) face the side that (d/di x d/dj) points to.
typedef void (*LatticePoint)(int i, int j, float out[3], const void* context);

enum ELatticeStyle {
    LATTICE_SMOOTH,       // vertices shared by neighbouring quads
    LATTICE_FACET_QUADS,  // four vertices of its own per quad
    LATTICE_FACET_TRIS,   // three vertices of its own per triangle
};

void AddLattice(MeshBuilder& b, int rows, int columns, LatticePoint point, const void* context, ELatticeStyle style)
{
    auto uv = [&](int i, int j, float& u, float& v) {
        u = static_cast<float>(j) / columns;
        v = static_cast<float>(i) / rows;
    };
    if (style == LATTICE_SMOOTH) {
        uint32_t base = static_cast<uint32_t>(b.vertices.size());
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= columns; ++j) {
                float p[3], u, v;
                point(i, j, p, context);
                uv(i, j, u, v);
                b.Add(p, u, v);
            }
        uint32_t stride = static_cast<uint32_t>(columns + 1);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) {
                uint32_t a = base + static_cast<uint32_t>(i) * stride + static_cast<uint32_t>(j);
                b.Triangle(a, a + stride, a + 1);
                b.Triangle(a + stride, a + stride + 1, a + 1);
            }
        return;
    }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            float p[4][3], u[4], v[4];
            for (int k = 0; k < 4; ++k) {
                point(corners[k][0], corners[k][1], p[k], context);
                uv(corners[k][0], corners[k][1], u[k], v[k]);
            }
            if (style == LATTICE_FACET_QUADS) {
                uint32_t q[4];
                for (int k = 0; k < 4; ++k)
                    q[k] = b.Add(p[k], u[k], v[k]);
                b.Triangle(q[0], q[1], q[3]);
                b.Triangle(q[1], q[2], q[3]);
            } else {
                const int order[2][3] = {{0, 1, 3}, {1, 2, 3}};
                for (const auto& tri : order) {
                    uint32_t t[3];
                    for (int k = 0; k < 3; ++k)
                        t[k] = b.Add(p[tri[k]], u[tri[k]], v[tri[k]]);
                    b.Triangle(t[0], t[1], t[2]);
                }
            }
        }
}

// --- Teapot: a lathed body and lid, a tube spout and a tube handle -----------

struct Profile {
    const float (*points)[2]; // (radius, height) from one end to the other
    int segments;             // around the y axis
};

void LathePoint(int i, int j, float out[3], const void* context)
{
    const Profile& profile = *static_cast<const Profile*>(context);
    float angle = 2.0f * PI * static_cast<float>(j) / profile.segments;
    float radius = profile.points[i][0];
    out[0] = radius * std::cos(angle);
    out[1] = profile.points[i][1];
    out[2] = radius * std::sin(angle);
}

struct Tube {
    float start[3];    // the path is a quadratic Bezier curve in the xy plane
    float control[3];
    float end[3];
    float radiusStart;
    float radiusEnd;
    int lengthSegments;
    int aroundSegments;
};

void TubePoint(int i, int j, float out[3], const void* context)
{
    const Tube& tube = *static_cast<const Tube*>(context);
    float t = static_cast<float>(i) / tube.lengthSegments;
    float s = 1.0f - t;
    float centre[3], tangent[3];
    for (int a = 0; a < 3; ++a) {
        centre[a] = s * s * tube.start[a] + 2 * s * t * tube.control[a] + t * t * tube.end[a];
        tangent[a] = 2 * s * (tube.control[a] - tube.start[a]) + 2 * t * (tube.end[a] - tube.control[a]);
    }
    float length = std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1]);
    // In the xy plane: n is the tangent turned a quarter, b the z axis. The
    // angle runs backwards so that the lattice's triangles face outwards.
    float n[3] = {-tangent[1] / length, tangent[0] / length, 0};
    float angle = -2.0f * PI * static_cast<float>(j) / tube.aroundSegments;
    float radius = tube.radiusStart + (tube.radiusEnd - tube.radiusStart) * t;
    out[0] = centre[0] + radius * std::cos(angle) * n[0];
    out[1] = centre[1] + radius * std::cos(angle) * n[1];
    out[2] = centre[2] + radius * std::sin(angle);
}

void BuildTeapot(MeshBuilder& b)
{
    // Heights run from -5 to 6, so the pot sits about the origin like the other shapes.
    static const float bottom[2][2] = {{0.3f, -5.0f}, {6.0f, -5.0f}};
    static const float body[7][2] = {{6.0f, -5.0f}, {7.6f, -3.8f}, {8.4f, -2.2f}, {8.2f, -0.5f},
                                     {7.2f, 1.0f},  {6.2f, 2.0f},  {5.6f, 2.5f}};
    static const float lid[4][2] = {{5.6f, 2.5f}, {4.0f, 3.6f}, {1.4f, 4.6f}, {0.6f, 6.0f}};
    const Profile bottomProfile = {bottom, 78};
    const Profile bodyProfile = {body, 78};
    const Profile lidProfile = {lid, 78};
    const Tube spout = {{7.0f, -2.5f, 0}, {11.5f, -1.5f, 0}, {12.5f, 2.5f, 0}, 1.6f, 0.7f, 14, 12};
    const Tube handle = {{-7.2f, 1.5f, 0}, {-13.5f, 0.5f, 0}, {-7.6f, -3.5f, 0}, 0.6f, 0.6f, 17, 12};

    AddLattice(b, 6, 78, LathePoint, &bodyProfile, LATTICE_SMOOTH);        // 553 vertices, 936 triangles
    AddLattice(b, 1, 78, LathePoint, &bottomProfile, LATTICE_FACET_QUADS); // 312, 156
    AddLattice(b, 3, 78, LathePoint, &lidProfile, LATTICE_FACET_QUADS);    // 936, 468
    AddLattice(b, 14, 12, TubePoint, &spout, LATTICE_FACET_QUADS);         // 672, 336
    AddLattice(b, 17, 12, TubePoint, &handle, LATTICE_FACET_QUADS);        // 816, 408
}

// --- Torus: major radius 5, tube radius 2, about the y axis ------------------

struct TorusBand {
    float firstAngle; // tube angle of row 0; 0 is the outer equator
    int rows;         // 60-degree steps around the tube
};

void TorusPoint(int i, int j, float out[3], const void* context)
{
    const TorusBand& band = *static_cast<const TorusBand*>(context);
    const float major = 5.0f, minor = 2.0f;
    float alpha = band.firstAngle + static_cast<float>(i) * (PI / 3.0f);
    float theta = 2.0f * PI * static_cast<float>(j) / 48.0f;
    float ring = major + minor * std::cos(alpha);
    out[0] = ring * std::cos(theta);
    out[1] = minor * std::sin(alpha);
    out[2] = ring * std::sin(theta);
}

void BuildTorus(MeshBuilder& b)
{
    // The outer two thirds of the tube are smooth, the inner third faceted.
    const TorusBand outer = {-2.0f * PI / 3.0f, 4};
    const TorusBand inner = {2.0f * PI / 3.0f, 2};
    AddLattice(b, outer.rows, 48, TorusPoint, &outer, LATTICE_SMOOTH);    // 245 vertices, 384 triangles
    AddLattice(b, inner.rows, 48, TorusPoint, &inner, LATTICE_FACET_TRIS); // 576, 192
}

// --- The laid-out shapes -----------------------------------------------------

void BuildQuad(MeshBuilder& b)
{
    static const Corner corners[4] = {
        {{-5, 5, 0}, {0, 1}}, {{-5, -5, 0}, {0, 0}}, {{5, -5, 0}, {1, 0}}, {{5, 5, 0}, {1, 1}}};
    for (const Corner& c : corners)
        b.Add(c.p, c.uv[0], c.uv[1]);
    b.Triangle(0, 1, 3);
    b.Triangle(1, 2, 3);
}

void BuildCube(MeshBuilder& b)
{
    // Per face: top-left, bottom-left, bottom-right, top-right seen from outside.
    static const float faces[6][4][3] = {
        {{-5, 5, 5}, {-5, -5, 5}, {5, -5, 5}, {5, 5, 5}},
        {{5, 5, -5}, {5, -5, -5}, {-5, -5, -5}, {-5, 5, -5}},
        {{-5, 5, -5}, {-5, -5, -5}, {-5, -5, 5}, {-5, 5, 5}},
        {{5, 5, 5}, {5, -5, 5}, {5, -5, -5}, {5, 5, -5}},
        {{-5, 5, -5}, {-5, 5, 5}, {5, 5, 5}, {5, 5, -5}},
        {{-5, -5, 5}, {-5, -5, -5}, {5, -5, -5}, {5, -5, 5}},
    };
    static const float uvs[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int k = 0; k < 6; ++k) {
        for (int c = 0; c < 4; ++c)
            b.Add(faces[k][c], uvs[c][0], uvs[c][1]);
        uint32_t f = static_cast<uint32_t>(4 * k);
        b.Triangle(f, f + 1, f + 3);
        b.Triangle(f + 1, f + 2, f + 3);
    }
}

void BuildSphere(MeshBuilder& b)
{
    for (int i = 0; i < 20; ++i) {
        float phi = -PI / 2 + static_cast<float>(i) * PI / 19.0f;
        for (int j = 0; j <= 20; ++j) {
            float theta = static_cast<float>(j) * PI / 10.0f;
            float p[3] = {SPHERE_RADIUS * std::cos(phi) * std::cos(theta), SPHERE_RADIUS * std::sin(phi),
                          SPHERE_RADIUS * std::cos(phi) * std::sin(theta)};
            b.Add(p, 1.0f - theta / (2.0f * PI), static_cast<float>(i) / 19.0f);
        }
    }
    // The first and last rings are single points: only one triangle per
    // segment there has area.
    for (uint32_t i = 0; i < 19; ++i)
        for (uint32_t j = 0; j < 20; ++j) {
            uint32_t a = 21 * i + j;
            if (i != 0)
                b.Triangle(a, a + 21, a + 1);
            if (i != 18)
                b.Triangle(a + 21, a + 22, a + 1);
        }
}

void BuildMissing(MeshBuilder& b)
{
    static const float base[4][3] = {{-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5}};
    static const float top[3] = {0, 5, 0};
    static const float bottom[3] = {0, -5, 0};
    for (int k = 0; k < 4; ++k) {
        uint32_t a = b.Add(base[k], 0, 0);
        uint32_t c = b.Add(base[(k + 1) % 4], 1, 0);
        uint32_t d = b.Add(top, 0.5f, 1);
        b.Triangle(a, c, d);
    }
    for (int k = 0; k < 4; ++k) {
        uint32_t a = b.Add(base[(k + 1) % 4], 0, 1);
        uint32_t c = b.Add(base[k], 1, 1);
        uint32_t d = b.Add(bottom, 0.5f, 0);
        b.Triangle(a, c, d);
    }
}

} // namespace

const char* GetPrimitiveName(int index)
{
    return index >= 0 && index < PRIMITIVE_NUM ? s_primitiveNames[index] : nullptr;
}

bool BuildPrimitive(const char* name, CModel& model)
{
    std::string lower(name ? name : "");
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    int primitive = PRIMITIVE_NUM;
    for (int i = 0; i < PRIMITIVE_NUM; ++i)
        if (lower == s_primitiveNames[i])
            primitive = i;
    if (primitive == PRIMITIVE_NUM) {
        Console().PrintError("Unrecognized primitive model type: %s\n", name ? name : "");
        return false;
    }

    MeshBuilder b;
    switch (primitive) {
    case PRIMITIVE_QUAD: BuildQuad(b); break;
    case PRIMITIVE_CUBE: BuildCube(b); break;
    case PRIMITIVE_SPHERE: BuildSphere(b); break;
    case PRIMITIVE_TEAPOT: BuildTeapot(b); break;
    case PRIMITIVE_TORUS: BuildTorus(b); break;
    default: BuildMissing(b); break;
    }

    ModelMesh* mesh = model.AddMesh();
    mesh->name = lower;
    mesh->vertices.Allocate(static_cast<int>(b.vertices.size()));
    if (mesh->vertices.count > 0)
        std::memcpy(mesh->vertices.data, b.vertices.data(), b.vertices.size() * sizeof(vertex_t));
    mesh->triangles = std::move(b.triangles);
    for (int v = 0; v < mesh->vertices.count; ++v) {
        vertex_t& vertex = mesh->vertices.data[v];
        vertex.positionW = 1.0f;
        for (float& channel : vertex.color)
            channel = 1.0f;
    }
    ComputeTangentSpace(mesh->vertices.data, mesh->vertices.count, mesh->triangles.data(), mesh->TriangleCount());
    mesh->SetShader(Model_GetShader("$default"));
    mesh->ComputeBounds();
    model.ComputeBounds();
    return true;
}
