// Model instances drawn by a real driver (Mesa llvmpipe through an offscreen
// EGL context) through the renderer's mesh queue: a primitive and the shipped
// bone model read back where they were placed, skinning moves the picture,
// and the renderer's debug overlays change it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/vfs.h"
#include "gl/buffermanager.h"
#include "gl/statemanager.h"
#include "model/bonemodel.h"
#include "model/modelmanager.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "renderer/screeninfo.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "support/glcontext.h"
#include "support/testsupport.h"
#include "texture/image.h"
#include "texture/texturemanager.h"

namespace {

const int WIDTH = 128;
const int HEIGHT = 96;
const float FOV_TAN = 0.57735027f; // tan(30 degrees): half the vertical field of view

struct Rgb {
    int r, g, b;
};

Rgb Pixel(const Image& image, int x, int y)
{
    const uint8_t* p = image.GetPixel(x, image.height - 1 - y);
    return Rgb{p[0], p[1], p[2]};
}

// The window pixel (from the top left) of an eye-space point.
void Project(float x, float y, float z, int& px, int& py)
{
    float depth = -z * FOV_TAN;
    px = static_cast<int>(std::lround(WIDTH / 2.0f + x / (depth * WIDTH / HEIGHT) * WIDTH / 2.0f));
    py = static_cast<int>(std::lround(HEIGHT / 2.0f - y / depth * HEIGHT / 2.0f));
}

bool IsRed(Rgb c)
{
    return c.r > 200 && c.g < 40 && c.b < 40;
}

bool IsBlack(Rgb c)
{
    return c.r < 10 && c.g < 10 && c.b < 10;
}

int Differences(const Image& a, const Image& b)
{
    int count = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            Rgb p = Pixel(a, x, y), q = Pixel(b, x, y);
            count += (p.r != q.r || p.g != q.g || p.b != q.b) ? 1 : 0;
        }
    return count;
}

const float RED[4] = {1, 0, 0, 1};

class ModelGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        testing::internal::CaptureStdout();
        vfs_startup((std::string(VORLUME_SOURCE_DIR) + "/data;" + VORLUME_FIXTURES + "/models").c_str());
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(m_context.Create(WIDTH, HEIGHT)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        GetScreenInfo().SetSize(WIDTH, HEIGHT);
        Frustum::GetInstance().SetPerspective(WIDTH, HEIGHT, 1.0f, 10000.0f, 60.0f);
        testing::internal::CaptureStdout();
        Renderer::GetInstance().Initialize();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(Renderer::GetInstance().GetInitialized());
    }
    void TearDown() override
    {
        // Instances hold buffers and meshes hold shaders: they go first.
        Models().Clear();
        Renderer::GetInstance().Variables() = RendererVariables();
        Renderer::GetInstance().Shutdown();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        Shaders().Clear();
        Textures().Clear();
        BufferManager::GetInstance().ReleaseAll();
        CGLTestContext::ReleaseCurrent();
        m_context.Destroy();
        vfs_shutdown();
        EXPECT_TRUE(FatalRecorder::Texts().empty());
    }

    // An instance of name at position, every mesh drawn plain red.
    CModelInstance* Place(const char* name, const float position[3])
    {
        if (!Models().LoadModel(name))
            return nullptr;
        const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        CModelInstance* instance = Models().CreateModelInstance(name, position, zero, one);
        if (!instance)
            return nullptr;
        for (InstanceMesh* mesh : instance->m_meshes) {
            mesh->render.shader = Shaders().GetShader("$white");
            mesh->render.color = RED;
            mesh->render.useColor = true;
        }
        return instance;
    }

    static Image Frame(CModelInstance& instance)
    {
        Renderer& renderer = Renderer::GetInstance();
        renderer.BeginFrame();
        DrawInstance(instance);
        EXPECT_EQ(renderer.GetNumOpaque(), static_cast<uint32_t>(instance.m_meshes.size()));
        renderer.RenderQueue();
        renderer.EndFrame(false);
        Image image;
        image.ReadFrameBuffer();
        return image;
    }

    CGLTestContext m_context;
};

} // namespace

TEST_F(ModelGLTest, APrimitiveReadsBackWhereItWasPlaced)
{
    const float position[3] = {4, 0, -30};
    CModelInstance* instance = Place("$quad", position);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->m_meshes[0]->render.vertexBuffer->IsVBO() == States().Caps().vertexBufferObject);
    const Image image = Frame(*instance);
    // The quad spans x -1..9 and y -5..5 at depth 30.
    int px, py;
    Project(4, 0, -30, px, py);
    EXPECT_TRUE(IsRed(Pixel(image, px, py)));
    Project(8.5f, 4.5f, -30, px, py);
    EXPECT_TRUE(IsRed(Pixel(image, px, py)));
    Project(-2, 0, -30, px, py);
    EXPECT_TRUE(IsBlack(Pixel(image, px, py)));
    Project(4, 6, -30, px, py);
    EXPECT_TRUE(IsBlack(Pixel(image, px, py)));
}

TEST_F(ModelGLTest, DebugOverlaysChangeThePicture)
{
    const float position[3] = {0, 0, -30};
    CModelInstance* instance = Place("$cube", position);
    ASSERT_NE(instance, nullptr);
    const Image plain = Frame(*instance);
    struct Case {
        const char* name;
        bool RendererVariables::*variable;
    };
    const Case cases[] = {{"r_drawTris", &RendererVariables::drawTris},
                          {"r_drawBoxes", &RendererVariables::drawBoxes},
                          {"r_drawNormals", &RendererVariables::drawNormals}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer::GetInstance().Variables() = RendererVariables();
        Renderer::GetInstance().Variables().*c.variable = true;
        const Image overlaid = Frame(*instance);
        EXPECT_GT(Differences(plain, overlaid), 10);
    }
    Renderer::GetInstance().Variables() = RendererVariables();
    EXPECT_EQ(Differences(plain, Frame(*instance)), 0);
}

TEST_F(ModelGLTest, TheSampleBoneModelDrawsAndItsArmMoves)
{
    const float position[3] = {0, 0, -20};
    CModelInstance* instance = Place("models/walker.kbm", position);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->m_model->m_nodes.size(), 2u);
    ASSERT_NE(instance->m_meshes[0]->privateBuffer, nullptr);
    const Image rest = Frame(*instance);
    int px, py;
    // Torso: x -2..2, y -5..5, front at z 1.5; arm: x 3.5..5.5, y -1..5, front at z 1.
    Project(0, 0, -18.5f, px, py);
    EXPECT_TRUE(IsRed(Pixel(rest, px, py)));
    Project(4.5f, 2, -19, px, py);
    EXPECT_TRUE(IsRed(Pixel(rest, px, py)));
    Project(2.75f, 0, -19, px, py);
    EXPECT_TRUE(IsBlack(Pixel(rest, px, py)));

    // Frame 1 turns the arm about its shoulder: the picture changes, the torso stays.
    instance->m_channels[1].frameA = 1;
    const Image raised = Frame(*instance);
    EXPECT_GT(Differences(rest, raised), 20);
    Project(0, 0, -18.5f, px, py);
    EXPECT_TRUE(IsRed(Pixel(raised, px, py)));
    Project(5.2f, 1.0f, -19, px, py);
    EXPECT_TRUE(IsRed(Pixel(rest, px, py)));
    EXPECT_TRUE(IsBlack(Pixel(raised, px, py)));

    // Back at frame 0 the picture is the rest pose again.
    instance->m_channels[1].frameA = 0;
    EXPECT_EQ(Differences(rest, Frame(*instance)), 0);
}

TEST_F(ModelGLTest, AShaderReloadKeepsTheShadersMeshesHold)
{
    CModel* model = Models().LoadModel("$sphere");
    ASSERT_NE(model, nullptr);
    Shader* held = model->m_meshes[0]->shader;
    ASSERT_EQ(held, Shaders().GetShader("$default"));
    testing::internal::CaptureStdout();
    Shaders().Reload();
    testing::internal::GetCapturedStdout();
    // The same object, back in the manager's lists with its stages loaded.
    EXPECT_EQ(Shaders().FindShader("$default"), held);
    EXPECT_EQ(Shaders().GetNumRetired(), 0u);
    EXPECT_EQ(Models().LoadModel("$sphere"), model);
}

TEST_F(ModelGLTest, ThreeDSMeshesTakeTheirMaterialsShaderOrTheDefault)
{
    Shader* panelShader = Shaders().CreateShader("props/panel");
    CModel* model = Models().LoadModel("prop.3ds");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->m_meshes.size(), 2u);
    for (ModelMesh* mesh : model->m_meshes) {
        SCOPED_TRACE(mesh->name);
        // The panel's first face names its material; the mesh without faces has none.
        EXPECT_EQ(mesh->shader, mesh->name == "Panel" ? panelShader : Shaders().GetShader("$default"));
    }
    // The shipped crate has a material no script defines.
    CModel* crate = Models().LoadModel("models/crate.3ds");
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(crate->m_meshes.size(), 1u);
    EXPECT_EQ(crate->m_meshes[0]->name, "Crate");
    EXPECT_EQ(crate->m_meshes[0]->shader, Shaders().GetShader("$default"));
    EXPECT_NEAR(crate->m_bounds.max[1], 4.0f, 1e-5f); // 4 high, standing on y = 0 after the axis change
    EXPECT_NEAR(crate->m_bounds.min[1], 0.0f, 1e-5f);
}
