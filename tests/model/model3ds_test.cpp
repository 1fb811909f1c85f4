// 3DS files through lib3ds, on fixtures written by tools/gen/gen_models.py:
// the axis change, refusals that fall back to "$missing", and a file read
// from inside a ZIP archive (no seeking there).
#include <gtest/gtest.h>

#include <string>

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
};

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
