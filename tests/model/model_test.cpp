// Models without a GL context: the name dispatch, the primitive shapes, tangent
// frames, the manager's records and listings, and the BSP header checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/registry.h"
#include "core/vfs.h"
#include "math/mathlib.h"
#include "model/model.h"
#include "model/modelloader.h"
#include "model/modelmanager.h"
#include "support/testsupport.h"

namespace {

// Every test starts with the console initialised, the model commands registered, the fatal
// recorder emptied and the fixture directory mounted. Teardown empties the manager, unmounts, and
// fails the test if anything fatal was recorded during it.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        // The static flag lives for the whole test process, so RegisterCommands runs only in the
        // first SetUp of this fixture and later tests reuse those registrations.
        static bool s_registered = false;
        if (!s_registered)
            Models().RegisterCommands();
        s_registered = true;
        FatalRecorder::Reset();
        // Stdout is captured around vfs_startup and the captured text is then thrown away. This
        // keeps the file system's start-up printing out of the test output, and GetCapturedStdout
        // is what ends the capture.
        testing::internal::CaptureStdout();
        ASSERT_EQ(vfs_startup(VORLUME_FIXTURES), 1);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        // The manager's models are released while the file system is still mounted, and only then
        // is it shut down. The fatal check runs last, so a fatal message raised during teardown
        // also fails the test.
        Models().Clear();
        vfs_shutdown();
        EXPECT_TRUE(FatalRecorder::Texts().empty());
    }
};

void Cross(const float a[3], const float b[3], float out[3])
{
    // Right-handed cross product. For a = (1,0,0) and b = (0,1,0) the three lines give (0·0−0·1,
    // 0·0−1·0, 1·1−0·0) = (0,0,1).
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The geometric normal of a triangle, unnormalised.
void FaceNormal(const ModelMesh& mesh, int t, float out[3])
{
    // Triangle t's indices sit at t*3, t*3+1 and t*3+2. The normal e1 × e2 points to the side from
    // which p0, p1, p2 run counter-clockwise, and its length is twice the triangle's area.
    const float* p0 = mesh.vertices.data[mesh.triangles[t * 3]].position;
    const float* p1 = mesh.vertices.data[mesh.triangles[t * 3 + 1]].position;
    const float* p2 = mesh.vertices.data[mesh.triangles[t * 3 + 2]].position;
    float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    Cross(e1, e2, out);
}

std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = TestTempDir() + "/" + name;
    // The ofstream is a temporary, so it is closed and flushed at the end of this statement,
    // before the path is returned. Reusing a name overwrites the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace

// One case per outcome of LoadModelFile's name dispatch. An empty name fails silently, and a
// missing or unknown extension fails with an error. An unknown "$" name still loads the fallback
// "$missing" mesh but prints an error, while "$QUAD" shows that primitive names match without
// regard to case and yield a lower-case mesh name. Absent files with a known extension quietly
// load "$missing".
TEST_F(ModelTest, DispatchOutcomes)
{
    struct Case {
        const char* name;
        bool loads;
        const char* meshName; // the mesh built, when it loads
        const char* message;  // printed, or null
    };
    const Case cases[] = {
        {"", false, nullptr, nullptr},
        {"noextension", false, nullptr, "^1Error: Unknown model type noextension.\n"},
        {"$foo", true, "$missing", "^1Error: Unrecognized primitive model type: $foo\n"},
        {"$QUAD", true, "$quad", nullptr},
        {"models/thing.xyz", false, nullptr, "^1Error: Unknown model type models/thing.xyz.\n"},
        {"models/absent.kbm", true, "$missing", nullptr},
        {"models/absent.3ds", true, "$missing", nullptr},
        {"models/absent.bsp", true, "$missing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture and model per case keep one case's messages and meshes from leaking into
        // the next.
        CConsoleCapture capture;
        CModel model;
        EXPECT_EQ(LoadModelFile(model, c.name), c.loads);
        if (c.loads) {
            ASSERT_EQ(model.m_meshes.size(), 1u);
            EXPECT_EQ(model.m_meshes[0]->name, c.meshName);
            // Meshes without bones share one static buffer.
            ASSERT_NE(model.m_meshes[0]->vertexBuffer, nullptr);
            // The vertex buffer must hold as many triangles as the mesh's index list does (indices
            // / 3).
            EXPECT_EQ(model.m_meshes[0]->vertexBuffer->GetTriangleCount(), model.m_meshes[0]->TriangleCount());
        } else {
            EXPECT_TRUE(model.m_meshes.empty());
        }
        if (c.message) {
            EXPECT_TRUE(capture.Contains(c.message)) << capture.All();
        } else {
            // With no expected message, any "Error" text at all fails the case. This is what makes
            // the absent-file fallbacks above required to be silent.
            EXPECT_EQ(capture.All().find("Error"), std::string::npos) << capture.All();
        }
    }
}

TEST_F(ModelTest, PrimitiveCountsAndShape)
{
    struct Case {
        const char* name;
        int vertices;
        int triangles;
        float extent; // largest |coordinate| expected
    };
    const Case cases[] = {
        {"$quad", 4, 2, 5.0f},     {"$cube", 24, 12, 5.0f},   {"$sphere", 420, 720, 7.0710678f},
        {"$teapot", 3289, 2304, 0}, {"$torus", 821, 576, 7.0f}, {"$missing", 24, 8, 5.0f},
    };
    // The rows of cases must be in primitive index order and number PRIMITIVE_NUM, because row i
    // is paired with GetPrimitiveName(i). Adding a primitive therefore needs a row here. An extent
    // of 0, used for the teapot, skips the extent check.
    for (int i = 0; i < PRIMITIVE_NUM; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(GetPrimitiveName(i), c.name);
        CModel model;
        ASSERT_TRUE(BuildPrimitive(c.name, model));
        ASSERT_EQ(model.m_meshes.size(), 1u);
        const ModelMesh& mesh = *model.m_meshes[0];
        EXPECT_EQ(mesh.vertices.count, c.vertices);
        EXPECT_EQ(mesh.TriangleCount(), c.triangles);
        // The vertex array is expected to start on a 16-byte boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(mesh.vertices.data) % 16, 0u);
        float largest = 0;
        for (int v = 0; v < mesh.vertices.count; ++v) {
            const vertex_t& vertex = mesh.vertices.data[v];
            for (float channel : vertex.color)
                EXPECT_EQ(channel, 1.0f);
            // Every primitive vertex is a white point with w = 1.
            EXPECT_EQ(vertex.positionW, 1.0f);
            for (float p : vertex.position)
                largest = std::max(largest, std::fabs(p));
        }
        if (c.extent > 0) {
            EXPECT_NEAR(largest, c.extent, 1e-4f);
        }
        // Every index must address an existing vertex.
        for (uint32_t index : mesh.triangles)
            EXPECT_LT(index, static_cast<uint32_t>(mesh.vertices.count));
        // The model bounds are the mesh bounds.
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(model.m_bounds.min[a], mesh.bounds.min[a]);
            EXPECT_EQ(model.m_bounds.max[a], mesh.bounds.max[a]);
        }
    }
    EXPECT_EQ(GetPrimitiveName(-1), nullptr);
    EXPECT_EQ(GetPrimitiveName(PRIMITIVE_NUM), nullptr);
}

TEST_F(ModelTest, QuadAndCubeCornersAndUVs)
{
    CModel quad;
    ASSERT_TRUE(BuildPrimitive("$quad", quad));
    // Each row is x, y, z, u, v. Tracing the rows, u grows with x and v grows with y: corner 1 at
    // (−5,−5) has uv (0,0) and corner 3 at (5,5) has uv (1,1). The triangles 0,1,3 and 1,2,3 split
    // the quad along the diagonal from corner 1 to corner 3.
    const float quadCorners[4][5] = {{-5, 5, 0, 0, 1}, {-5, -5, 0, 0, 0}, {5, -5, 0, 1, 0}, {5, 5, 0, 1, 1}};
    for (int v = 0; v < 4; ++v) {
        const vertex_t& vertex = quad.m_meshes[0]->vertices.data[v];
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(vertex.position[a], quadCorners[v][a]) << v;
        EXPECT_EQ(vertex.texCoord[0], quadCorners[v][3]) << v;
        EXPECT_EQ(vertex.texCoord[1], quadCorners[v][4]) << v;
    }
    EXPECT_EQ(quad.m_meshes[0]->triangles, (std::vector<uint32_t>{0, 1, 3, 1, 2, 3}));

    CModel cube;
    ASSERT_TRUE(BuildPrimitive("$cube", cube));
    const ModelMesh& mesh = *cube.m_meshes[0];
    // Face order z+, z-, x-, x+, y+, y-: the outward axis of each face.
    const float outward[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const float uvs[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    // Face k owns vertices 4k..4k+3, with the quad's corner uv order and the quad's index pattern
    // shifted by 4k; for k = 1 that is 4,5,7,5,6,7. A dot product of 5 with the outward axis puts
    // every corner on that face's plane.
    for (int k = 0; k < 6; ++k) {
        for (int c = 0; c < 4; ++c) {
            const vertex_t& vertex = mesh.vertices.data[4 * k + c];
            EXPECT_NEAR(Dot(vertex.position, outward[k]), 5.0f, 1e-6f) << k;
            EXPECT_EQ(vertex.texCoord[0], uvs[c][0]);
            EXPECT_EQ(vertex.texCoord[1], uvs[c][1]);
        }
        uint32_t f = static_cast<uint32_t>(4 * k);
        EXPECT_EQ(mesh.triangles[k * 6 + 0], f);
        EXPECT_EQ(mesh.triangles[k * 6 + 1], f + 1);
        EXPECT_EQ(mesh.triangles[k * 6 + 2], f + 3);
        EXPECT_EQ(mesh.triangles[k * 6 + 3], f + 1);
        EXPECT_EQ(mesh.triangles[k * 6 + 4], f + 2);
        EXPECT_EQ(mesh.triangles[k * 6 + 5], f + 3);
    }
}

// Every closed primitive winds its triangles counter-clockwise seen from
// outside, and its normals agree with that winding.
TEST_F(ModelTest, WindingAndTangentFrames)
{
    struct Case {
        const char* name;
        // With centre at the origin for all cases, out is simply the vector from the origin to the
        // triangle's centroid.
        float centre[3]; // a point inside the shape that every face looks away from
        bool aboutAxis;  // torus: outward from the tube's ring instead
    };
    const Case cases[] = {
        {"$cube", {0, 0, 0}, false},
        {"$sphere", {0, 0, 0}, false},
        {"$missing", {0, 0, 0}, false},
        {"$torus", {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModel model;
        ASSERT_TRUE(BuildPrimitive(c.name, model));
        const ModelMesh& mesh = *model.m_meshes[0];
        int faced = 0;
        for (int t = 0; t < mesh.TriangleCount(); ++t) {
            float normal[3];
            FaceNormal(mesh, t, normal);
            // A squared length below 1e-8 means a zero-area triangle. It has no direction to test
            // and is skipped.
            if (Dot(normal, normal) < 1e-8f)
                continue;
            // The centroid of the triangle, the mean of its three corners.
            float middle[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    middle[a] += mesh.vertices.data[mesh.triangles[t * 3 + k]].position[a] / 3.0f;
            float out[3] = {middle[0] - c.centre[0], middle[1] - c.centre[1], middle[2] - c.centre[2]};
            if (c.aboutAxis) {
                // The torus case subtracts the nearest point on a circle of radius 5 around the y
                // axis in the xz plane, so out runs from the tube's centre line to the triangle.
                // For a centroid (6,0,0): ring = 6 and out.x = 6 − 5·6/6 = 1.
                float ring = std::sqrt(middle[0] * middle[0] + middle[2] * middle[2]);
                out[0] = middle[0] - 5.0f * middle[0] / ring;
                out[2] = middle[2] - 5.0f * middle[2] / ring;
            }
            EXPECT_GT(Dot(normal, out), 0.0f) << "triangle " << t;
            ++faced;
        }
        // Guards against every triangle being skipped, which would otherwise pass vacuously.
        EXPECT_GT(faced, 0);
        for (int v = 0; v < mesh.vertices.count; ++v) {
            const vertex_t& vertex = mesh.vertices.data[v];
            // These are the first 21 and the last 21 of the sphere's 420 vertices (0..20 and
            // 399..419).
            if (c.name == std::string("$sphere") && (v < 21 || v >= 399))
                continue; // the poles: many directions summed
            EXPECT_NEAR(Vec3_Length(vertex.normal), 1.0f, 1e-3f) << v;
        }
    }

    // The quad's frame is exact: u along x, v along y, the normal towards +z.
    CModel quad;
    ASSERT_TRUE(BuildPrimitive("$quad", quad));
    for (int v = 0; v < 4; ++v) {
        const vertex_t& vertex = quad.m_meshes[0]->vertices.data[v];
        EXPECT_NEAR(vertex.tangent[0], 1.0f, 1e-5f);
        EXPECT_NEAR(vertex.binormal[1], 1.0f, 1e-5f);
        EXPECT_NEAR(vertex.normal[2], 1.0f, 1e-5f);
        EXPECT_EQ(vertex.tangentW, 1.0f);
    }
}

TEST_F(ModelTest, TangentSpaceKeepsMirroredMappingsAndSkipsFlatUVs)
{
    // Vertices 3..5 repeat the first triangle's positions and keep the zeroed uvs from the memset.
    vertex_t v[6];
    std::memset(v, 0, sizeof(v));
    const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 3; ++k) {
        std::memcpy(v[k].position, positions[k], sizeof(positions[k]));
        std::memcpy(v[k + 3].position, positions[k], sizeof(positions[k]));
    }
    // Mirrored in u: |d| keeps the tangent along +x (a signed d would turn it),
    // so the binormal and the normal take the mirror.
    v[1].texCoord[0] = -1;
    v[2].texCoord[1] = 1;
    // The second triangle's uvs are all equal: no frame of its own.
    uint32_t tris[6] = {0, 1, 2, 3, 4, 5};
    // The arguments are a vertex count of 6 and a triangle count of 2.
    ComputeTangentSpace(v, 6, tris, 2);
    EXPECT_NEAR(v[0].tangent[0], 1.0f, 1e-5f);
    EXPECT_NEAR(v[0].binormal[1], -1.0f, 1e-5f);
    EXPECT_NEAR(v[0].normal[2], -1.0f, 1e-5f);
    for (int k = 3; k < 6; ++k) {
        EXPECT_TRUE(std::isfinite(v[k].normal[0]) && std::isfinite(v[k].tangent[0]));
        // The flat-uv triangle must not produce NaN or infinity. Its vertices' normal z stays at
        // the memset zero, showing that the triangle contributed nothing to them.
        EXPECT_EQ(v[k].normal[2], 0.0f);
    }
}

TEST_F(ModelTest, ManagerSharesModelsAndCountsInstances)
{
    CConsoleCapture capture;
    // LoadModel matches names without regard to case and hands back the one shared model. Only the
    // first load prints a "Model:" line, using the name as first spelled. The model's reference
    // count tracks instances, not loads.
    CModel* cube = Models().LoadModel("$Cube");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(Models().LoadModel("$CUBE"), cube);
    EXPECT_EQ(Models().LoadModel("$cube"), cube);
    std::string all = capture.All();
    size_t first = all.find(" ^5- ^15Model: ^13$Cube\n");
    EXPECT_NE(first, std::string::npos) << all;
    // The search restarts past the first match; a second "Model:" line would mean the model was
    // loaded again.
    EXPECT_EQ(all.find("^15Model:", first + 10), std::string::npos) << all;

    EXPECT_EQ(Models().LoadModel(""), nullptr);
    EXPECT_TRUE(capture.Contains("^1Error: Unable to load model ^13\n"));
    EXPECT_EQ(Models().LoadModel("thing.unknown"), nullptr);
    EXPECT_TRUE(capture.Contains("^1Error: Unable to load model ^13thing.unknown\n"));

    const float position[3] = {1, 2, 3}, rotation[3] = {0, 0, 0}, scale[3] = {2, 2, 2};
    // Instance creation is stricter than LoadModel here: "$CUBE" fails with a warning, even though
    // LoadModel accepted that spelling, while "$cube" below succeeds.
    EXPECT_EQ(Models().CreateModelInstance("$CUBE", position, rotation, scale), nullptr);
    EXPECT_TRUE(capture.Contains("^14Warning: Unable to create an instance of model $CUBE\n"));

    CModelInstance* a = Models().CreateModelInstance("$cube", position, rotation, scale);
    // b is given the zero rotation array as its position, so it sits at the origin.
    CModelInstance* b = Models().CreateModelInstance("$cube", rotation, rotation, scale);
    ASSERT_TRUE(a && b);
    // Two after three loads and two instances: only the instances are counted.
    EXPECT_EQ(cube->GetRefCount(), 2);
    // Scaled, then translated.
    EXPECT_EQ(a->m_worldMatrix[0], 2.0f);
    // Elements 12 and 14 hold the x and z translation (column-major, as in GL), and element 0
    // holds the x scale.
    EXPECT_EQ(a->m_worldMatrix[12], 1.0f);
    EXPECT_EQ(a->m_worldMatrix[14], 3.0f);
    ASSERT_EQ(a->m_meshes.size(), 1u);
    EXPECT_EQ(a->m_meshes[0]->render.vertexBuffer, cube->m_meshes[0]->vertexBuffer);
    // 36 indices, which is the cube's 12 triangles times 3.
    EXPECT_EQ(a->m_meshes[0]->render.drawCount, 36);

    capture.Clear();
    // The listing prints models, then instances. Here b, at the origin, is printed before a, at
    // (1,2,3).
    Registry().Execute("Model_PrintInfo", false);
    EXPECT_EQ(capture.All(),
              "\n^6==== Loaded Models ====\n^15Name                     Ref #\n^5------------------------ -----\n"
              "$cube                        2\n^13(1 item(s) printed)\n\n"
              "\n^6==== Loaded Instances ====\n^15Model Name               Position                \n"
              "^5------------------------ ------------------------\n"
              "$cube                    (0.00 0.00 0.00)\n$cube                    (1.00 2.00 3.00)\n"
              "^13(2 item(s) printed)\n\n");

    Models().DestroyModelInstance(a);
    CModelInstance stranger(cube); // not the manager's: ignored
    // A pointer the manager does not hold leaves its list and counts untouched. The stranger is
    // destroyed at scope end by its own destructor.
    Models().DestroyModelInstance(&stranger);
    EXPECT_EQ(Models().GetInstances().size(), 1u);
    EXPECT_EQ(cube->GetRefCount(), 2); // b and the stranger
}

TEST_F(ModelTest, EmptyListingsCountNothing)
{
    CConsoleCapture capture;
    // With nothing loaded, both listings still print their headers and a zero item count.
    Registry().Execute("Model_PrintModelList", false);
    EXPECT_EQ(capture.All(), "\n^6==== Loaded Models ====\n^15Name                     Ref #\n"
                             "^5------------------------ -----\n^13(0 item(s) printed)\n\n");
    capture.Clear();
    Registry().Execute("Model_PrintInstanceList", false);
    EXPECT_TRUE(capture.Contains("^13(0 item(s) printed)\n"));
}

namespace {

// A BSP header and lump directory with the given lumps, followed by body bytes.
std::vector<uint8_t> Bsp(const char* magic, std::vector<std::pair<int, std::pair<int32_t, int32_t>>> lumps,
                         size_t bodyBytes)
{
    // The layout is an 8-byte header (4 magic bytes, then bytes 4..7 with 46 in the lowest byte),
    // then 17 directory entries of 8 bytes each (int32 offset, int32 length), then the body. The
    // body therefore starts at 8 + 136 = 144. Lumps not given stay at offset 0 and length 0.
    std::vector<uint8_t> bytes(8 + 17 * 8 + bodyBytes, 0);
    std::memcpy(bytes.data(), magic, 4);
    bytes[4] = 46;
    for (auto& lump : lumps) {
        // Entry n sits at byte 8 + 8n, so lump 10 occupies bytes 88..95. Values are copied in host
        // byte order.
        std::memcpy(&bytes[8 + lump.first * 8], &lump.second.first, 4);
        std::memcpy(&bytes[8 + lump.first * 8 + 4], &lump.second.second, 4);
    }
    return bytes;
}

} // namespace

TEST_F(ModelTest, BspHeaders)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
        const char* message;
    };
    // With body = 144 the file is 288 bytes long. For "valid", the body is 192 bytes, the file
    // ends at 336 = 232 + 104, and lump 1 overlaps lump 10.
    const int body = 144;
    const Case cases[] = {
        {"valid", Bsp("IBSP", {{10, {144, 88}}, {13, {232, 104}}, {1, {144, 72}}}, 88 + 104), true, nullptr},
        {"empty lumps", Bsp("IBSP", {}, 0), true, nullptr},
        {"bad magic", Bsp("RBSP", {}, 0), false, "^1Error: Not a IBSP file!\n"},
        {"short", std::vector<uint8_t>{'I', 'B', 'S', 'P'}, false, "^1Error: Not a IBSP file!\n"},
        {"past the end", Bsp("IBSP", {{10, {144, 44 * 1000000}}}, body), false, "lies outside the file"},
        {"negative offset", Bsp("IBSP", {{7, {-8, 40}}}, body), false, "lies outside the file"},
        {"negative length", Bsp("IBSP", {{11, {144, -4}}}, body), false, "lies outside the file"},
        {"partial record", Bsp("IBSP", {{13, {144, 100}}}, body), false, "does not hold whole records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = WriteTemp("level.bsp", c.bytes);
        CConsoleCapture capture;
        CModel model;
        EXPECT_EQ(LoadBSPModel(path.c_str(), model), c.accepted);
        if (c.message) {
            EXPECT_TRUE(capture.Contains(c.message)) << capture.All();
        }
        CModel dispatched;
        // Through the dispatcher a .bsp always loads. A rejected file falls back to the "$missing"
        // mesh, and an accepted one yields no meshes and zero bounds.
        ASSERT_TRUE(LoadModelFile(dispatched, path.c_str()));
        if (c.accepted) {
            EXPECT_TRUE(dispatched.m_meshes.empty());
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ(dispatched.m_bounds.max[a], 0.0f);
            EXPECT_EQ(dispatched.m_bounds.radius, 0.0f);
        } else {
            ASSERT_EQ(dispatched.m_meshes.size(), 1u);
            EXPECT_EQ(dispatched.m_meshes[0]->name, "$missing");
        }
    }
}
