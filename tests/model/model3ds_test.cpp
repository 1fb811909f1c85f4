// 3DS files through lib3ds, on fixtures written by tools/gen/gen_models.py:
// the axis change, refusals that fall back to "$missing", and a file read
// from inside a ZIP archive (no seeking there).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/vfs.h"
#include "model/model.h"
#include "model/modelloader.h"
#include "support/testsupport.h"

namespace {

class Model3DSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        testing::internal::CaptureStdout();
        ASSERT_EQ(vfs_startup((std::string(VORLUME_FIXTURES) + "/models").c_str()), 1); // mounts archived.zip
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        vfs_shutdown();
        EXPECT_TRUE(FatalRecorder::Texts().empty());
    }
    // Writes bytes as name into a fresh scratch folder and mounts only that.
    void MountFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string folder = TestTempDir();
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        vfs_shutdown();
        testing::internal::CaptureStdout();
        ASSERT_EQ(vfs_startup(folder.c_str()), 1);
        testing::internal::GetCapturedStdout();
    }
};

std::vector<uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(VORLUME_FIXTURES) + "/models/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Offset of the first chunk with that id (its 6-byte head), found by a byte search.
size_t FindChunk(const std::vector<uint8_t>& bytes, uint16_t id)
{
    for (size_t i = 0; i + 6 <= bytes.size(); ++i)
        if (bytes[i] == (id & 0xff) && bytes[i + 1] == id >> 8)
            return i;
    ADD_FAILURE() << "no chunk " << id;
    return 0;
}


} // namespace

TEST_F(Model3DSTest, MeshesComeYUpWithTheirTexels)
{
    for (const char* path : {"prop.3ds", "zipped/prop.3ds"}) {
        SCOPED_TRACE(path);
        CModel model;
        ASSERT_TRUE(Load3DSModel(path, model));
        ASSERT_EQ(model.m_meshes.size(), 2u);
        int panelIndex = model.m_meshes[0]->name == "Panel" ? 0 : 1;
        const ModelMesh& panel = *model.m_meshes[panelIndex];
        EXPECT_EQ(panel.name, "Panel");
        ASSERT_EQ(panel.vertices.count, 5);
        ASSERT_EQ(panel.TriangleCount(), 2);
        // (1, 2, 3) in the file's z-up axes is (1, 3, -2).
        EXPECT_EQ(panel.vertices.data[4].position[0], 1.0f);
        EXPECT_EQ(panel.vertices.data[4].position[1], 3.0f);
        EXPECT_EQ(panel.vertices.data[4].position[2], -2.0f);
        EXPECT_EQ(panel.vertices.data[4].texCoord[0], 0.5f);
        EXPECT_EQ(panel.vertices.data[2].texCoord[1], 1.0f);
        EXPECT_EQ(panel.triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(panel.vertices.data[0].color[0], 1.0f);
        // The panel stands in the file's xz plane, facing -y: the y-up normal is +z.
        EXPECT_NEAR(panel.vertices.data[0].normal[2], 1.0f, 1e-5f);

        // No faces: nothing to bound, and no face to name a material.
        const ModelMesh& empty = *model.m_meshes[1 - panelIndex];
        EXPECT_EQ(empty.name, "Empty");
        EXPECT_EQ(empty.TriangleCount(), 0);
        EXPECT_EQ(empty.bounds.max[0], 0.0f);
        EXPECT_EQ(empty.bounds.radius, 0.0f);
        // The model's bounds come from the panel's triangles alone (the
        // empty mesh's points at x = 5 and 6 count for nothing).
        EXPECT_EQ(model.m_bounds.max[0], 1.0f);
        EXPECT_EQ(model.m_bounds.max[1], 1.0f);
        EXPECT_EQ(model.m_bounds.min[1], -1.0f);
    }
}

TEST_F(Model3DSTest, RefusedFilesBecomeMissing)
{
    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"mismatch.3ds", "^1Error: Vertex count doesn't match texel count for mesh Short\n"},
        {"notexels.3ds", "^1Error: Vertex count doesn't match texel count for mesh Bare\n"},
        {"badindex.3ds", "^1Error: Face 0 of mesh Bad uses vertex 9 of 4\n"},
        {"minimal.kba", nullptr}, // not a 3DS file at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CConsoleCapture capture;
        CModel direct;
        EXPECT_FALSE(Load3DSModel(c.path, direct));
        EXPECT_TRUE(direct.m_meshes.empty()); // meshes made before the refusal are dropped
        if (c.message) {
            EXPECT_TRUE(capture.Contains(c.message)) << capture.All();
        }
        std::string renamed = c.path;
        if (renamed.substr(renamed.size() - 3) != "3ds")
            continue;
        CModel model;
        ASSERT_TRUE(LoadModelFile(model, c.path));
        ASSERT_EQ(model.m_meshes.size(), 1u);
        EXPECT_EQ(model.m_meshes[0]->name, "$missing");
    }
}

// lib3ds follows every size, count and index in the file: a chunk of no
// length, or of a length that wraps back to an earlier chunk, kept it reading
// the same bytes for ever, a count beyond the file had it read past the end
// and a material group's face index had it write past its faces. Each now
// ends the load with a refusal before lib3ds reads anything.
TEST_F(Model3DSTest, ChunksThatDoNotFitTheFileEndTheRead)
{
    const std::vector<uint8_t> prop = ReadFixture("prop.3ds");
    ASSERT_GT(prop.size(), 100u);
    struct Case {
        const char* what;
        uint16_t chunk;  // the chunk to damage
        size_t at;       // bytes after its head's start
        uint32_t value;  // written there, little-endian
        size_t width;    // bytes of value written
    };
    const Case cases[] = {
        {"a chunk of no length", 0x3D3E, 2, 0, 4},
        // The material block follows the 10-byte version chunk: -10 leads back to it.
        {"a length that wraps back to the chunk before", 0xAFFF, 2, 0xfffffff6u, 4},
        {"more points than the file holds", 0x4110, 6, 0xffff, 2},
        // After the head, the name "props/panel" and the count: the first face index.
        {"a material group naming a face the mesh lacks", 0x4130, 6 + 12 + 2, 0xffff, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = prop;
        std::memcpy(&bytes[FindChunk(bytes, c.chunk) + c.at], &c.value, c.width);
        MountFile("damaged.3ds", bytes);
        CConsoleCapture capture;
        CModel model;
        EXPECT_FALSE(Load3DSModel("damaged.3ds", model));
        EXPECT_TRUE(model.m_meshes.empty());
        EXPECT_TRUE(capture.Contains("^1Error: 3DS file damaged.3ds is damaged: its chunks do not fit the file\n"))
            << capture.All();
    }
}
