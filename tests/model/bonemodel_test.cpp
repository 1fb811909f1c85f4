// Bone models without a GL context: the KBM reader on the generated minimal
// model (tools/gen/gen_models.py) and on broken copies of it, the KBA text,
// the skeleton evaluation and CPU skinning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/vfs.h"
#include "model/bonemodel.h"
#include "model/model.h"
#include "model/modelloader.h"
#include "model/modelmanager.h"
#include "renderer/frustum.h"
#include "support/testsupport.h"

namespace {

// Byte offsets into the generated fixture that the broken-file cases patch. Node records start at
// 216 and 388, the mesh at 496, its six 60-byte vertices at 800 and its triangle indices at 1160.
const int NODE0 = 216;                   // node records start here in minimal.kbm
const int NODE1 = NODE0 + 172;
const int MESH = NODE1 + 108;
const int VERTICES = MESH + 304;
const int TRIANGLES = VERTICES + 6 * 60;

// Reads the whole fixture into memory. A missing file gives an empty vector, which
// BrokenFilesFallBackToMissing catches by asserting the 1256-byte size before any patch.
std::vector<uint8_t> Minimal()
{
    std::ifstream in(std::string(VORLUME_FIXTURES) + "/models/minimal.kbm", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    // Copies the value's in-memory bytes, so fields are written in the host's byte order. Nothing
    // checks bounds, so at must leave room for sizeof(T) bytes.
    std::memcpy(&bytes[at], &value, sizeof(value));
}

void PutName(std::vector<uint8_t>& bytes, size_t at, const std::string& text)
{
    // Clears the whole 32-byte field first so a shorter name leaves none of the old bytes behind.
    // A name of 32 or more characters fills the field with no terminator.
    std::memset(&bytes[at], 0, 32);
    std::memcpy(&bytes[at], text.data(), std::min<size_t>(32, text.size()));
}

// Each test starts with the fixture folder mounted. It ends by emptying the model manager before
// the file system goes down, and it fails afterwards if anything reached FatalRecorder.
class BoneModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        Mount(VORLUME_FIXTURES);
    }
    void TearDown() override
    {
        Models().Clear();
        vfs_shutdown();
        EXPECT_TRUE(FatalRecorder::Texts().empty());
    }
    void Mount(const std::string& folder)
    {
        // Shutting down first means each call leaves only folder mounted. Stdout is captured only
        // to keep the startup output out of the test log.
        vfs_shutdown();
        testing::internal::CaptureStdout();
        ASSERT_EQ(vfs_startup(folder.c_str()), 1);
        testing::internal::GetCapturedStdout();
    }
    // Writes bytes as name into a fresh scratch folder and mounts it.
    void MountFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Each call gets a fresh TestTempDir folder, so a file written for an earlier case can't
        // be picked up.
        std::string folder = TestTempDir();
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Mount(folder);
    }
};

// File positions of minimal.kbm's vertex i (see the generator).
void FilePosition(int i, float out[3])
{
    // Vertex i sits at (i, i/2 + 1, -i), so vertex 3 is at (3, 2.5, -3). Over the six vertices x
    // spans 0..5, which the frustum steps below rely on.
    out[0] = static_cast<float>(i);
    out[1] = 0.5f * static_cast<float>(i) + 1.0f;
    out[2] = -static_cast<float>(i);
}

} // namespace

TEST_F(BoneModelTest, MinimalModelIsReorderedAndLinked)
{
    CConsoleCapture capture;
    CModel model;
    ASSERT_TRUE(LoadBoneModel("models/minimal.kbm", model)) << capture.All();
    ASSERT_EQ(model.m_nodes.size(), 2u);
    EXPECT_EQ(model.m_nodes[0].name, "root");
    EXPECT_EQ(model.m_nodes[1].name, "arm");
    EXPECT_EQ(model.m_nodes[1].parent, 0);
    EXPECT_EQ(model.m_nodes[0].children, std::vector<int>{1});
    // The expected value is 0.5 times 57.29578, so the loader holds node rotations in degrees:
    // about 28.648 here.
    EXPECT_NEAR(model.m_nodes[1].rotation[2], 0.5f * 57.29578f, 1e-3f);

    // Keys at {0, 10} and {10, 20}: three frames.
    const std::vector<ModelFrame>& frames = model.m_nodes[0].frames;
    // The frame list merges the node's two key lists by time, and flags mark which lists have a
    // key there. Time 0 is only in the first (1), 10 is in both (3) and 20 is only in the second
    // (2).
    ASSERT_EQ(frames.size(), 3u);
    const float times[3] = {0, 10, 20};
    const int flags[3] = {1, 3, 2};
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(frames[f].time, times[f]);
        EXPECT_EQ(frames[f].flags, flags[f]);
    }
    // This +3 in x is the shift that frame 1 applies to the root in the instance tests below.
    EXPECT_EQ(frames[1].position[0], 3.0f);

    ASSERT_EQ(model.m_meshes.size(), 1u);
    const ModelMesh& mesh = *model.m_meshes[0];
    EXPECT_EQ(mesh.name, "body");
    // File nodes {1, -1, 0, 1, 0, -1}: unbound (1, 5), node 0 (2, 4), node 1 (0, 3).
    EXPECT_EQ(mesh.vertexBones, (std::vector<int16_t>{-1, -1, 0, 0, 1, 1}));
    // Palette in order of first use: node 1 (vertex 0), then node 0.
    ASSERT_EQ(mesh.numBones, 2);
    // Each palette entry's vertices form a half-open range in the reordered array. Unbound
    // vertices come first at 0..2, then node 0's at 2..4, then node 1's at 4..6.
    EXPECT_EQ(mesh.bones[0], 1);
    EXPECT_EQ(mesh.bones[1], 0);
    EXPECT_EQ(mesh.boneVertexStart[0], 4);
    EXPECT_EQ(mesh.boneVertexEnd[0], 6);
    EXPECT_EQ(mesh.boneVertexStart[1], 2);
    EXPECT_EQ(mesh.boneVertexEnd[1], 4);
    // Unbound vertices get palette index 0 with weight 0, so slot 0 adds nothing to them. Bound
    // vertices weigh 1.
    const int paletteIndex[6] = {0, 0, 1, 1, 0, 0};
    const float weight[6] = {0, 0, 1, 1, 1, 1};
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(mesh.vertices.data[v].boneIndex, paletteIndex[v]) << v;
        EXPECT_EQ(mesh.vertices.data[v].boneWeight, weight[v]) << v;
        EXPECT_EQ(mesh.vertices.data[v].color[3], 1.0f);
    }
    // Triangle (0, 1, 2) of the file in the new order.
    EXPECT_EQ(mesh.triangles[0], 4u);
    // File vertex 0 is node 1's first vertex (new 4), file vertex 1 the first unbound one (new 0),
    // and file vertex 2 node 0's first (new 2).
    EXPECT_EQ(mesh.triangles[1], 0u);
    EXPECT_EQ(mesh.triangles[2], 2u);
    EXPECT_EQ(mesh.neighbours, (std::vector<int32_t>{7, 8, 9, 10, 11, 12, 13, 14, 15, -1, -1, -1}));
    EXPECT_EQ(mesh.flags.size(), 4u);
    EXPECT_EQ(mesh.planes.size(), 16u);

    ASSERT_EQ(model.m_attachments.size(), 1u);
    // Attachments and boxes keep the node they name as an index: the attachment's node name "arm"
    // becomes node 1.
    EXPECT_EQ(model.m_attachments[0].node, 1);
    ASSERT_EQ(model.m_boxes.size(), 1u);
    EXPECT_EQ(model.m_boxes[0].node, 0);

    // minimal.kba: two animations fit, the third warns; the combo finds both.
    const ModelAnimationSet& set = model.m_animations;
    // Only two of minimal.kba's animations are kept, as its count allows. Their node names resolve
    // to indices 0 and 1.
    ASSERT_EQ(set.animations.size(), 2u);
    EXPECT_EQ(set.animations[0].name, "walk cycle");
    EXPECT_EQ(set.animations[0].node, 0);
    EXPECT_EQ(set.animations[1].node, 1);
    // lastFrame is an index: 2 is the root's third and last frame.
    EXPECT_EQ(set.animations[0].lastFrame, 2);
    EXPECT_FLOAT_EQ(set.animations[0].c, 0.5f);
    ASSERT_EQ(set.combos.size(), 1u);
    // The combo holds animation indices in the order it names them.
    EXPECT_EQ(set.combos[0].animations, (std::vector<int>{0, 1}));
    EXPECT_TRUE(capture.Contains("^14Warning: Number of animations exceeds number defined in models/minimal.kba^15\n"));

    // noanims.kbm still loads, and its animation set stays empty.
    CModel noAnimations;
    ASSERT_TRUE(LoadBoneModel("models/noanims.kbm", noAnimations));
    EXPECT_TRUE(noAnimations.m_animations.animations.empty());
}

TEST_F(BoneModelTest, UnanimatedInstanceComesBackAtFilePositionsAndSkinningFollowsNodes)
{
    // The model must be in the manager before CreateModelInstance, which looks it up by the same
    // path.
    ASSERT_NE(Models().LoadModel("models/minimal.kbm"), nullptr);
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    CModelInstance* instance = Models().CreateModelInstance("models/minimal.kbm", zero, zero, one);
    ASSERT_NE(instance, nullptr);
    // UpdateInstance evaluates the skeleton and skins into the instance's own privateVertices,
    // which the loop reads back. With no frame chosen, the pose matches the positions the file
    // gave.
    UpdateInstance(*instance);
    // This is the inverse of the reordering checked in the first test: reordered vertex 4 is file
    // vertex 0.
    const int fileIndex[6] = {1, 5, 2, 4, 0, 3}; // new order -> file order
    const vertex_t* skinned = instance->m_meshes[0]->privateVertices.data;
    ASSERT_NE(skinned, nullptr);
    for (int v = 0; v < 6; ++v) {
        float expected[3];
        FilePosition(fileIndex[v], expected);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(skinned[v].position[a], expected[a], 1e-4f) << "vertex " << v;
    }
    // The hand attachment sits at its file position too.
    EXPECT_NEAR(instance->m_attachments[0].position[0], 2.5f, 1e-4f);
    EXPECT_NEAR(instance->m_attachments[0].position[1], 1.0f, 1e-4f);

    // Frame 1 moves the root by +3 in x: its vertices and its child's follow,
    // the unbound ones stay.
    instance->m_channels[0].frameA = 1;
    UpdateInstance(*instance);
    for (int v = 0; v < 6; ++v) {
        float expected[3];
        FilePosition(fileIndex[v], expected);
        // Reordered vertices 2..5 are bound to the root or to its child, while 0 and 1 are unbound
        // and keep their place.
        if (v >= 2)
            expected[0] += 3.0f;
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(skinned[v].position[a], expected[a], 1e-4f) << "vertex " << v;
    }
    // 2.5 + 3 = 5.5, because the attachment rides on the arm, a child of the root.
    EXPECT_NEAR(instance->m_attachments[0].position[0], 5.5f, 1e-4f);

    // Interpolating at h = 0 is frame A itself.
    std::vector<vertex_t> frameA(skinned, skinned + 6);
    instance->m_channels[0].frameB = 2;
    instance->m_channels[0].interpolate = true;
    // blend is the weight h between frameA and frameB, so 0 must reproduce frameA exactly.
    instance->m_channels[0].blend = 0;
    UpdateInstance(*instance);
    for (int v = 0; v < 6; ++v)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(skinned[v].position[a], frameA[v].position[a], 1e-4f) << "vertex " << v;
    // Halfway, the root sits halfway between +3 and frame 2's no key (0).
    instance->m_channels[0].blend = 0.5f;
    UpdateInstance(*instance);
    // Reordered vertex 0 is file vertex 1, which is unbound, so its x stays at 1 in every pose.
    EXPECT_NEAR(skinned[0].position[0], 1.0f, 1e-4f); // unbound
    // Node 0's first vertex has to move once the blend reaches halfway; only the movement is
    // checked, not where it lands.
    EXPECT_NE(skinned[2].position[0], frameA[2].position[0]);
}

TEST_F(BoneModelTest, APoseOutsideTheFrustumIsNotSkinned)
{
    ASSERT_NE(Models().LoadModel("models/minimal.kbm"), nullptr);
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    CModelInstance* instance = Models().CreateModelInstance("models/minimal.kbm", zero, zero, one);
    ASSERT_NE(instance, nullptr);
    const ModelMesh& mesh = *instance->m_model->m_meshes[0];
    const vertex_t* skinned = instance->m_meshes[0]->privateVertices.data;
    const int fileIndex[6] = {1, 5, 2, 4, 0, 3}; // new order -> file order
    // Bound vertices are kept in their node's space, away from where the
    // file put them: a skipped skinning leaves them there.
    float filePosition[3];
    // Reordered vertex 4 is file vertex 0, at (0, 1, 0). The model keeps it relative to the arm
    // node, more than 0.1 away, so an unskinned buffer can be told apart from a skinned one.
    FilePosition(fileIndex[4], filePosition); // vertex 4 is the arm's
    ASSERT_GT(std::fabs(mesh.vertices.data[4].position[0] - filePosition[0]) +
                  std::fabs(mesh.vertices.data[4].position[1] - filePosition[1]),
              0.1f);

    // The frustum is a single shared instance, so its planes are saved here and copied back at the
    // end of the test.
    Frustum& frustum = Frustum::GetInstance();
    FrustumPlane saved[FRUSTUM_NUM_PLANES];
    std::memcpy(saved, frustum.planes, sizeof(saved));
    struct Step {
        const char* what;
        float insideFromX; // the left plane: only x >= this is inside
        int frame;         // frame A of the root
        int skinnedFrame;  // the pose the vertices show afterwards, -1 for the unskinned copy
    };
    const Step steps[] = {
        {"rest pose entirely left of the view (x 0..5)", 6.0f, 0, -1},
        {"frame 1 moves the bound vertices to x 3..7, into the view", 6.0f, 1, 1},
        {"back to rest, left of the view again: the last pose stays", 6.0f, 0, 1},
        {"the same pose inside a wide view", -100.0f, 0, 0},
    };
    // The steps run in order and each one depends on the pose the previous one left. Step 3
    // expects frame 1 because its skinning is skipped.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A +x normal with distance insideFromX: with 6, every rest-pose vertex (x 0..5) lies
        // outside, and -100 takes them all in.
        frustum.planes[FRUSTUM_PLANE_LEFT] = FrustumPlane{{1, 0, 0}, step.insideFromX};
        instance->m_channels[0].frameA = step.frame;
        UpdateInstance(*instance);
        for (int v = 0; v < 6; ++v) {
            float expected[3];
            // A -1 step expects the model's node-space positions, which the instance's buffer
            // holds until a skinning pass writes it.
            if (step.skinnedFrame < 0) {
                std::memcpy(expected, mesh.vertices.data[v].position, sizeof(expected));
            } else {
                FilePosition(fileIndex[v], expected);
                // In frame 1 the bound vertices, at file x 2, 4, 0 and 3, move to 5, 7, 3 and 6.
                // Some reach 6 or more, so the instance counts as visible.
                if (step.skinnedFrame == 1 && v >= 2)
                    expected[0] += 3.0f;
            }
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(skinned[v].position[a], expected[a], 1e-4f) << "vertex " << v;
        }
    }
    std::memcpy(frustum.planes, saved, sizeof(saved));
}

TEST_F(BoneModelTest, BlendGoesTheShortWayRound)
{
    const float pi = 3.14159265f;
    struct Case {
        float a, b, h, expected;
    };
    // The angles are in radians. From 3 to -3 the short way crosses pi, a gap of 2*pi - 6 ≈ 0.283,
    // so halfway is 3 + 0.1416 ≈ pi rather than 0.
    const Case cases[] = {
        {3.0f, -3.0f, 0.5f, pi},   // through pi, not through 0
        {-3.0f, 3.0f, 0.5f, -pi},
        {1.0f, 2.0f, 0.5f, 1.5f},
        {1.0f, 2.0f, 0.0f, 1.0f},
        {1.0f, 2.0f, 1.0f, 2.0f},
        {0.5f, 0.5f, 0.3f, 0.5f},
    };
    // At h 0 and 1 the ends come back within 1e-5, and equal angles stay put for any h.
    for (const Case& c : cases)
        EXPECT_NEAR(BoneModel_BlendAngle(c.a, c.b, c.h), c.expected, 1e-5f) << c.a << " " << c.b << " " << c.h;
}

TEST_F(BoneModelTest, BrokenFilesFallBackToMissing)
{
    struct Case {
        const char* what;
        void (*mutate)(std::vector<uint8_t>&);
        const char* message; // null: refused without a message (not a bone model at all)
    };
    // Each case patches one field of a fresh copy. The 16-bit counts sit at 4 and 8, the 32-bit
    // offsets at 16 and 24, and the node, mesh, vertex and triangle fields are relative to the
    // offsets above.
    const Case cases[] = {
        {"27 bytes", [](std::vector<uint8_t>& b) { b.resize(27); }, nullptr},
        {"bad magic", [](std::vector<uint8_t>& b) { b[3] = '2'; }, nullptr},
        {"negative attachments", [](std::vector<uint8_t>& b) { Put<int16_t>(b, 4, -1); }, "negative count"},
        {"negative meshes", [](std::vector<uint8_t>& b) { Put<int16_t>(b, 8, -3); }, "negative count"},
        {"many attachments", [](std::vector<uint8_t>& b) { Put<int16_t>(b, 4, 32000); }, "outside the file"},
        {"box offset past the end", [](std::vector<uint8_t>& b) { Put<int32_t>(b, 16, 1 << 30); }, "outside the file"},
        {"node offset negative", [](std::vector<uint8_t>& b) { Put<int32_t>(b, 24, -100); }, "outside the file"},
        {"node size zero", [](std::vector<uint8_t>& b) { Put<int32_t>(b, NODE0 + 104, 0); }, "not positive"},
        {"node size negative", [](std::vector<uint8_t>& b) { Put<int32_t>(b, NODE0 + 104, -108); }, "not positive"},
        {"node size past the end", [](std::vector<uint8_t>& b) { Put<int32_t>(b, NODE0 + 104, 1 << 30); },
         "outside the file"},
        {"negative key count", [](std::vector<uint8_t>& b) { Put<int16_t>(b, NODE0 + 88, -2); }, "negative key count"},
        {"key offset past the end", [](std::vector<uint8_t>& b) { Put<int32_t>(b, NODE0 + 96, 100000); },
         "outside the file"},
        {"many keys", [](std::vector<uint8_t>& b) { Put<int16_t>(b, NODE0 + 90, 30000); }, "outside the file"},
        {"key time not finite",
         [](std::vector<uint8_t>& b) { Put<float>(b, NODE0 + 108 + 12, std::numeric_limits<float>::quiet_NaN()); },
         "not a finite number"},
        {"key time infinite",
         [](std::vector<uint8_t>& b) { Put<float>(b, NODE0 + 108 + 16 + 12, std::numeric_limits<float>::infinity()); },
         "not a finite number"},
        {"negative triangles", [](std::vector<uint8_t>& b) { Put<int16_t>(b, MESH + 288, -1); }, "negative count"},
        {"negative vertices", [](std::vector<uint8_t>& b) { Put<int16_t>(b, MESH + 290, -6); }, "negative count"},
        {"many vertices", [](std::vector<uint8_t>& b) { Put<int16_t>(b, MESH + 290, 20000); }, "outside the file"},
        {"triangle offset negative", [](std::vector<uint8_t>& b) { Put<int32_t>(b, MESH + 296, -4); },
         "outside the file"},
        {"mesh size zero", [](std::vector<uint8_t>& b) { Put<int32_t>(b, MESH + 300, 0); }, "not positive"},
        {"index past the vertices", [](std::vector<uint8_t>& b) { Put<int32_t>(b, TRIANGLES, 6); }, "past the mesh"},
        {"negative index", [](std::vector<uint8_t>& b) { Put<int32_t>(b, TRIANGLES + 4, -1); }, "past the mesh"},
        {"node index 32", [](std::vector<uint8_t>& b) { Put<int16_t>(b, VERTICES + 56, 32); }, "outside the skeleton"},
        {"node index -2", [](std::vector<uint8_t>& b) { Put<int16_t>(b, VERTICES + 60 + 56, -2); },
         "outside the skeleton"},
        {"node index past the nodes", [](std::vector<uint8_t>& b) { Put<int16_t>(b, VERTICES + 56, 2); },
         "outside the skeleton"},
        {"cut in the mesh", [](std::vector<uint8_t>& b) { b.resize(MESH + 400); }, "outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = Minimal();
        // The size check keeps every patch and resize inside the buffer the fixture was read into.
        ASSERT_EQ(bytes.size(), 1256u);
        c.mutate(bytes);
        MountFile("broken.kbm", bytes);
        CConsoleCapture capture;
        CModel direct;
        EXPECT_FALSE(LoadBoneModel("broken.kbm", direct));
        if (c.message) {
            EXPECT_TRUE(capture.Contains(c.message)) << capture.All();
            EXPECT_TRUE(capture.Contains("^1Error: Bad bone model broken.kbm: ")) << capture.All();
        }
        CModel model;
        // LoadModelFile still succeeds on a refused bone model, putting in a single "$missing"
        // mesh and no skeleton.
        ASSERT_TRUE(LoadModelFile(model, "broken.kbm"));
        ASSERT_EQ(model.m_meshes.size(), 1u);
        EXPECT_EQ(model.m_meshes[0]->name, "$missing");
        EXPECT_TRUE(model.m_nodes.empty());
    }
}

TEST_F(BoneModelTest, NamesWithoutTerminatorAreCut)
{
    std::vector<uint8_t> bytes = Minimal();
    std::memset(&bytes[NODE0], 'R', 32);      // name runs into the parent field
    std::memset(&bytes[MESH], 'M', 32);       // mesh name runs into the shader field
    std::memset(&bytes[28], 'H', 32);         // attachment name runs into its node name
    MountFile("names.kbm", bytes);
    CModel model;
    ASSERT_TRUE(LoadBoneModel("names.kbm", model));
    // Node and mesh names come back lowercased and cut at 32 characters, while the attachment name
    // keeps its case. The attachment's node name starts its own field and still reads "arm".
    EXPECT_EQ(model.m_nodes[0].name, std::string(32, 'r'));
    EXPECT_EQ(model.m_meshes[0]->name, std::string(32, 'm'));
    EXPECT_EQ(model.m_attachments[0].name, std::string(32, 'H'));
    EXPECT_EQ(model.m_attachments[0].nodeName, "arm");
}

TEST_F(BoneModelTest, DuplicateNamesNeverLoopTheSkeletonWalk)
{
    struct Case {
        const char* what;
        const char* names[2];
        const char* parents[2];
    };
    // Each case rewrites both nodes' name and parent fields, so following parents by name would go
    // round in a circle.
    const Case cases[] = {
        {"each the other's parent", {"root", "arm"}, {"arm", "root"}},
        {"one name, its own parent", {"a", "a"}, {"a", "a"}},
        {"a node its own parent", {"root", "arm"}, {"root", "root"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = Minimal();
        PutName(bytes, NODE0, c.names[0]);
        PutName(bytes, NODE0 + 32, c.parents[0]);
        PutName(bytes, NODE1, c.names[1]);
        PutName(bytes, NODE1 + 32, c.parents[1]);
        MountFile("chain.kbm", bytes);
        // Clears the manager so LoadModel reads the rewritten chain.kbm instead of returning the
        // model kept under that name from the previous case.
        Models().Clear();
        CModel* model = Models().LoadModel("chain.kbm");
        ASSERT_NE(model, nullptr);
        // Both nodes are kept whatever their names.
        EXPECT_EQ(model->m_nodes.size(), 2u);
        const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        CModelInstance* instance = Models().CreateModelInstance("chain.kbm", zero, zero, one);
        ASSERT_NE(instance, nullptr);
        UpdateInstance(*instance); // returns: no node is walked twice
        for (int v = 0; v < 6; ++v)
            EXPECT_TRUE(std::isfinite(instance->m_meshes[0]->privateVertices.data[v].position[0]));
    }
}

TEST_F(BoneModelTest, AnimationTextTable)
{
    struct Case {
        const char* what;
        const char* text;
        size_t animations;
        size_t combos;
        const char* warning; // null: none
    };
    // Negative and huge counts leave no room, and an animation before num_animations is refused.
    // Only the first num_animations counts. An animation line needs eight tokens and a shorter one
    // is dropped without a warning, as is a combo naming fewer animations than its count. A #
    // starts a comment anywhere on a line.
    const Case cases[] = {
        {"negative counts", "num_animations -5\nnum_combos -1\nanimation a root 0 1 0 0 1\n", 0, 0,
         "Number of animations exceeds"},
        {"huge counts", "num_animations 2000000000\nnum_combos 99999999999\nanimation a root 0 1 0 0 1\n", 0, 0,
         "Number of animations exceeds"},
        {"before the count", "animation a root 0 1 0 0 1\nnum_animations 1\nanimation b root 0 1 0 0 1\n", 1, 0,
         "Number of animations exceeds"},
        {"only the first count", "num_animations 1\nnum_animations 5\nanimation a r 0 1 0 0 1\nanimation b r 0 1 0 0 1\n",
         1, 0, "Number of animations exceeds"},
        {"seven tokens", "num_animations 1\nanimation a root 0 1 0 0\n", 0, 0, nullptr},
        {"comment mid-line", "num_animations 1 # room for one\n\tanimation a root 0 1 0 0 1 # trailing\n", 1, 0,
         nullptr},
        {"combo short of names", "num_animations 1\nnum_combos 1\nanimation a r 0 1 0 0 1\ncombo c 3 a a\n", 1, 0,
         nullptr},
        {"combo over its room", "num_combos 1\ncombo c 0\ncombo d 0\n", 0, 1, "Number of combos exceeds"},
        {"carriage returns and high bytes", "num_animations 1\r\nanim\xe9" "ation a r 0 1 0 0 1\r\n", 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MountFile("set.kba", std::vector<uint8_t>(c.text, c.text + std::strlen(c.text)));
        CConsoleCapture capture;
        ModelAnimationSet set;
        // LoadAnimationSet returns true even when it keeps nothing from the text.
        EXPECT_TRUE(LoadAnimationSet("set.kba", set));
        EXPECT_EQ(set.animations.size(), c.animations);
        EXPECT_EQ(set.combos.size(), c.combos);
        if (c.warning) {
            EXPECT_TRUE(capture.Contains(std::string("^14Warning: ") + c.warning + " number defined in set.kba^15\n"))
                << capture.All();
        } else {
            EXPECT_EQ(capture.All().find("Warning"), std::string::npos) << capture.All();
        }
        EXPECT_LE(set.animations.capacity(), 16u); // no room made for absurd counts
    }
    ModelAnimationSet none;
    // A file that doesn't exist is the only case here that returns false.
    EXPECT_FALSE(LoadAnimationSet("absent.kba", none));
}
