// The driver's GL table against a real driver (Mesa llvmpipe through an
// offscreen EGL context). The table is filled by position, and many entries
// share a signature (LineWidth and PointSize, DrawBuffer and ReadBuffer,
// LoadMatrixf and MultMatrixf, ...), so an entry wired to its neighbour
// compiles: each check calls one entry and asks GL what changed.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gl/glfunctions.h"
#include "support/glcontext.h"

namespace {

// Used both as the width and height of the offscreen surface and as the viewport, projection and
// readback extent in ClearDrawAndReadPixels.
const int SIZE = 16; // pixels of the test surface

// value starts at 0, so a query that writes nothing, as glGetIntegerv does on an invalid name,
// reads as 0.
GLint GetInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Same as GetInt for float state: 0 when the query writes nothing.
float GetFloat(GLenum name)
{
    GLfloat value = 0.0f;
    glGetFloatv(name, &value);
    return value;
}

// Slots start at -1 so any value glGetFloatv leaves unwritten fails the comparison. count must be
// at least what GL writes for name, or glGetFloatv writes past the vector.
std::vector<float> GetFloats(GLenum name, int count)
{
    std::vector<float> values(static_cast<size_t>(count), -1.0f);
    glGetFloatv(name, values.data());
    return values;
}

// Each test gets a fresh SIZE by SIZE context made current in SetUp and released in TearDown, so
// no state carries from one test to the next.
class GLFunctionsGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs, so no check runs without a
        // current context.
        ASSERT_TRUE(m_context.Create(SIZE, SIZE)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        // Confirms that GL() currently answers with the driver table itself, so gl and the plain
        // gl* queries speak to the same driver.
        ASSERT_EQ(&GL(), &GL_DriverFunctions()) << "no other table installed";
    }
    void TearDown() override
    {
        // Catches an error left pending by the last call of a test, which no check inside the test
        // read.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        CGLTestContext::ReleaseCurrent();
    }

    // Each test calls one entry through this table and reads the result with the driver's own
    // functions, so an entry wired to the wrong function shows up as an unchanged or wrong value.
    const GLFunctions& gl = GL_DriverFunctions();
    CGLTestContext m_context;
};

// Settings each entry makes, read back with the driver's own queries.
TEST_F(GLFunctionsGLTest, SettingEntriesReachTheirOwnFunction)
{
    // entry names the case in the failure trace, call runs one table entry, and took reports
    // whether the driver's state now shows what that entry sets.
    struct Case {
        const char* entry;
        std::function<void()> call;
        std::function<bool()> took;
    };
    // All cases run in order on one context, so each value must differ both from the driver's
    // default and from what earlier cases left. Color3fv therefore uses other components than
    // Color3f, or its first check would already pass.
    const Case cases[] = {
        {"LineWidth", [&] { gl.LineWidth(3.0f); }, [] { return GetFloat(GL_LINE_WIDTH) == 3.0f; }},
        {"PointSize", [&] { gl.PointSize(5.0f); }, [] { return GetFloat(GL_POINT_SIZE) == 5.0f; }},
        {"MatrixMode", [&] { gl.MatrixMode(GL_TEXTURE); }, [] { return GetInt(GL_MATRIX_MODE) == GL_TEXTURE; }},
        {"ShadeModel", [&] { gl.ShadeModel(GL_FLAT); }, [] { return GetInt(GL_SHADE_MODEL) == GL_FLAT; }},
        {"Hint", [&] { gl.Hint(GL_POLYGON_SMOOTH_HINT, GL_NICEST); },
         [] { return GetInt(GL_POLYGON_SMOOTH_HINT) == GL_NICEST; }},
        {"ClearColor", [&] { gl.ClearColor(0.25f, 0.5f, 0.75f, 1.0f); },
         [] { return GetFloats(GL_COLOR_CLEAR_VALUE, 4) == std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}; }},
        {"ClearStencil", [&] { gl.ClearStencil(7); }, [] { return GetInt(GL_STENCIL_CLEAR_VALUE) == 7; }},
        {"PixelStorei", [&] { gl.PixelStorei(GL_PACK_ALIGNMENT, 1); }, [] { return GetInt(GL_PACK_ALIGNMENT) == 1; }},
        {"LightModelf", [&] { gl.LightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f); },
         [] { return GetInt(GL_LIGHT_MODEL_LOCAL_VIEWER) == GL_TRUE; }},
        {"TexGeni", [&] { gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); },
         [] {
             GLint mode = 0;
             // The texgen mode of coordinate T is not a glGet name, so it is read with
             // glGetTexGeniv.
             glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &mode);
             return mode == GL_SPHERE_MAP;
         }},
        {"Fogfv",
         [&] {
             const GLfloat colour[4] = {0.5f, 0.25f, 1.0f, 0.75f};
             gl.Fogfv(GL_FOG_COLOR, colour);
         },
         [] { return GetFloats(GL_FOG_COLOR, 4) == std::vector<float>{0.5f, 0.25f, 1.0f, 0.75f}; }},
        {"Lightfv",
         [&] {
             const GLfloat ambient[4] = {0.25f, 0.5f, 0.75f, 1.0f};
             gl.Lightfv(GL_LIGHT0, GL_AMBIENT, ambient);
         },
         [] {
             std::vector<float> ambient(4);
             // glGetLightfv writes four components for GL_AMBIENT, so the vector is sized to four.
             glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient.data());
             return ambient == std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f};
         }},
        {"Materialfv",
         [&] {
             const GLfloat specular[4] = {0.5f, 0.25f, 0.125f, 1.0f};
             gl.Materialfv(GL_FRONT, GL_SPECULAR, specular);
         },
         [] {
             std::vector<float> specular(4);
             glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular.data());
             return specular == std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f};
         }},
        {"Materialf", [&] { gl.Materialf(GL_FRONT, GL_SHININESS, 50.0f); },
         [] {
             GLfloat shininess = 0;
             // Shininess is a single value, so one float is enough room.
             glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
             return shininess == 50.0f;
         }},
        {"Viewport", [&] { gl.Viewport(1, 2, 3, 4); },
         [] {
             GLint viewport[4];
             glGetIntegerv(GL_VIEWPORT, viewport);
             return viewport[0] == 1 && viewport[1] == 2 && viewport[2] == 3 && viewport[3] == 4;
         }},
        {"Color3f", [&] { gl.Color3f(0.5f, 0.25f, 0.125f); },
         [] { return GetFloats(GL_CURRENT_COLOR, 4) == std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}; }},
        {"Color3fv",
         [&] {
             const GLfloat rgb[3] = {0.125f, 0.75f, 0.5f};
             gl.Color3fv(rgb);
         },
         [] { return GetFloats(GL_CURRENT_COLOR, 4) == std::vector<float>{0.125f, 0.75f, 0.5f, 1.0f}; }},
        {"TexCoord2f", [&] { gl.TexCoord2f(0.25f, 0.75f); },
         [] { return GetFloats(GL_CURRENT_TEXTURE_COORDS, 4) == std::vector<float>{0.25f, 0.75f, 0.0f, 1.0f}; }},
    };
    // Order per case: took must be false, then the entry is called, then took must be true, then
    // no error may be pending. The first check makes sure a true result comes from the call.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.entry);
        EXPECT_FALSE(test.took()) << "already so before the call: the check proves nothing";
        test.call();
        EXPECT_TRUE(test.took());
        // Checking the error here, not only in TearDown, ties any GL error to the entry that
        // raised it.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GLFunctionsGLTest, MatrixEntriesBuildTheCurrentMatrix)
{
    // A translation by (1, 2, 3), column-major.
    const GLfloat translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    // A uniform scale by 2, with the homogeneous w left at 1.
    const GLfloat twice[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(translation);
    EXPECT_EQ(GetFloats(GL_MODELVIEW_MATRIX, 16), std::vector<float>(translation, translation + 16));
    // MultMatrixf gives translation times scale: the upper 3x3 becomes 2 and the last column keeps
    // (1, 2, 3), where LoadMatrixf would have replaced the translation.
    gl.MultMatrixf(twice); // scales first, then translates
    EXPECT_EQ(GetFloats(GL_MODELVIEW_MATRIX, 16),
              (std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
    gl.LoadIdentity();
    // A rotation of 90 degrees about z puts sin 90 = 1 at element 1 (row 1, column 0) and -1 at
    // element 4. EXPECT_NEAR is used because cos 90 is not exactly 0 in float.
    gl.Rotatef(90.0f, 0.0f, 0.0f, 1.0f); // x goes to y
    const std::vector<float> rotated = GetFloats(GL_MODELVIEW_MATRIX, 16);
    EXPECT_NEAR(rotated[1], 1.0f, 1e-6f);
    EXPECT_NEAR(rotated[4], -1.0f, 1e-6f);

    gl.MatrixMode(GL_PROJECTION);
    // Ortho multiplies into the current matrix, so the projection is reset first.
    gl.LoadIdentity();
    // With left 0, right 8, bottom 4 and top 0: element 0 is 2/8 = 0.25, element 5 is 2/(0-4) =
    // -0.5, element 12 is -(8+0)/8 = -1 and element 13 is -(0+4)/(0-4) = 1.
    gl.Ortho(0.0, 8.0, 4.0, 0.0, -1.0, 1.0); // y downwards
    const std::vector<float> ortho = GetFloats(GL_PROJECTION_MATRIX, 16);
    EXPECT_FLOAT_EQ(ortho[0], 0.25f);
    EXPECT_FLOAT_EQ(ortho[5], -0.5f);
    EXPECT_FLOAT_EQ(ortho[12], -1.0f);
    EXPECT_FLOAT_EQ(ortho[13], 1.0f);
}

TEST_F(GLFunctionsGLTest, DrawAndReadBuffersAreTheirOwn)
{
    GLuint framebuffer = 0;
    // Draw and read buffers belong to the bound framebuffer, and a new framebuffer object starts
    // with both at GL_COLOR_ATTACHMENT0, which the "untouched" checks rely on.
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    gl.DrawBuffer(GL_COLOR_ATTACHMENT1_EXT);
    EXPECT_EQ(GetInt(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT1_EXT);
    EXPECT_EQ(GetInt(GL_READ_BUFFER), GL_COLOR_ATTACHMENT0_EXT) << "untouched";
    gl.ReadBuffer(GL_COLOR_ATTACHMENT2_EXT);
    EXPECT_EQ(GetInt(GL_READ_BUFFER), GL_COLOR_ATTACHMENT2_EXT);
    EXPECT_EQ(GetInt(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT1_EXT) << "untouched";
    // Binding 0 again returns to the window-system framebuffer before the object is deleted.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &framebuffer);
}

// Clear, immediate mode with integer vertices, and reading back: the cleared
// colour everywhere but at the one pixel a point was drawn on.
TEST_F(GLFunctionsGLTest, ClearDrawAndReadPixels)
{
    // The viewport and ortho projection map one unit to one pixel, with the origin at the bottom
    // left of the surface.
    gl.Viewport(0, 0, SIZE, SIZE);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(0.0, SIZE, 0.0, SIZE, -1.0, 1.0);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Color3f(1.0f, 0.0f, 0.0f);
    // Moves integer vertex (3, 5) to window position (3.5, 5.5), the centre of pixel (3, 5), so
    // the point covers that pixel only.
    gl.Translatef(0.5f, 0.5f, 0.0f); // pixel centres
    gl.Begin(GL_POINTS);
    gl.Vertex2i(3, 5);
    gl.End();

    // Filled with 7, which matches neither expected value, so bytes ReadPixels does not write fail
    // the checks.
    std::vector<unsigned char> pixels(SIZE * SIZE * 3, 7);
    // The index below assumes rows of exactly SIZE * 3 bytes, and alignment 1 guarantees that
    // whatever SIZE is.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, SIZE, SIZE, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            // ReadPixels returns rows bottom first, so y here is the same window y the vertex
            // used.
            const unsigned char* p = &pixels[(static_cast<size_t>(y) * SIZE + x) * 3];
            const bool point = x == 3 && y == 5;
            // Only red and blue are compared: red 255 and blue 0 at the point, red 0 and blue 255
            // where only the clear colour is.
            EXPECT_EQ(p[0], point ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p[2], point ? 0 : 255) << x << "," << y;
        }
}

TEST_F(GLFunctionsGLTest, TextureEntriesMakeSetAndDeleteTheObject)
{
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    ASSERT_NE(texture, 0u);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // Zero-filled 2x4 RGB texels, 24 bytes; the test checks dimensions, not contents.
    const unsigned char texels[2 * 4 * 3] = {};
    // Each row is 2 * 3 = 6 bytes. With the default alignment of 4, rows would be padded to 8 and
    // GL would read 3 * 8 + 6 = 30 bytes from this 24-byte array.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 2, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 4);

    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // 2.5 is not a whole number, so the value survives only through the float entry and the float
    // query.
    gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, 2.5f);
    GLint filter = 0;
    GLfloat minLod = 0.0f;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, &minLod);
    EXPECT_EQ(filter, GL_NEAREST);
    EXPECT_FLOAT_EQ(minLod, 2.5f);

    gl.DeleteTextures(1, &texture);
    // After deletion the name is no longer a texture.
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(GLFunctionsGLTest, QueriesAnswerAsTheDriverDoes)
{
    // State is set with the plain functions and read through the table, which checks the query
    // entries in the opposite direction from the other tests.
    glLineWidth(2.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    GLfloat width = 0.0f;
    GLint alignment = 0;
    gl.GetFloatv(GL_LINE_WIDTH, &width);
    gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(width, 2.0f);
    EXPECT_EQ(alignment, 2);
    const GLubyte* version = gl.GetString(GL_VERSION);
    ASSERT_NE(version, nullptr);
    // The table's string must equal the driver's own for the same name.
    EXPECT_STREQ(reinterpret_cast<const char*>(version), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

// The GLSL entries: attribute arrays switched on and off by index, and
// uniforms written to the program in use.
TEST_F(GLFunctionsGLTest, ProgramEntriesReachTheProgramInUse)
{
    gl.EnableVertexAttribArray(3);
    GLint enabled = 0;
    glGetVertexAttribivARB(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    // Index 2 is checked to catch an entry that enables more than the index it was given.
    glGetVertexAttribivARB(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
    EXPECT_EQ(enabled, GL_FALSE) << "only the index given";
    gl.DisableVertexAttribArray(3);
    glGetVertexAttribivARB(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);

    // Both uniforms feed gl_Position, so the linker keeps them active and glGetUniformLocationARB
    // returns real locations for them.
    const char* source = "uniform vec3 eye;\n"
                         "uniform mat4 object;\n"
                         "void main() { gl_Position = object * gl_Vertex + vec4(eye, 0.0); }\n";
    const GLhandleARB shader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    glShaderSourceARB(shader, 1, &source, nullptr);
    glCompileShaderARB(shader);
    const GLhandleARB program = glCreateProgramObjectARB();
    glAttachObjectARB(program, shader);
    glLinkProgramARB(program);
    GLint linked = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    // Without a linked program the uniform checks mean nothing, so the test stops here.
    ASSERT_EQ(linked, GL_TRUE);
    gl.UseProgramObject(program);
    const GLint eye = glGetUniformLocationARB(program, "eye");
    const GLint object = glGetUniformLocationARB(program, "object");
    ASSERT_GE(eye, 0);
    ASSERT_GE(object, 0);

    const GLfloat position[3] = {1.0f, 2.0f, 3.0f};
    GLfloat matrix[16];
    // Values 1 to 16 are all different, so a transposed or shifted write shows up. transpose is
    // GL_FALSE, so the read-back order matches matrix.
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    gl.Uniform3fv(eye, 1, position);
    gl.UniformMatrix4fv(object, 1, GL_FALSE, matrix);
    GLfloat readEye[3] = {};
    GLfloat readObject[16] = {};
    glGetUniformfvARB(program, eye, readEye);
    glGetUniformfvARB(program, object, readObject);
    EXPECT_EQ(std::vector<float>(readEye, readEye + 3), std::vector<float>(position, position + 3));
    EXPECT_EQ(std::vector<float>(readObject, readObject + 16), std::vector<float>(matrix, matrix + 16));

    // The program is no longer in use when it and its shader are deleted.
    gl.UseProgramObject(0);
    glDeleteObjectARB(program);
    glDeleteObjectARB(shader);
}

// TexBuffer attaches the named buffer object, in the given format, to the
// buffer texture bound now.
TEST_F(GLFunctionsGLTest, TexBufferAttachesTheBufferToTheBoundTexture)
{
    // The entry can only be checked where the driver supports buffer textures.
    if (!GLEW_ARB_texture_buffer_object)
        GTEST_SKIP() << "no buffer textures on this driver";
    GLuint buffers[2] = {};
    // Two buffers are made and buffers[1] is attached, so an entry that used the wrong name could
    // not pass by chance. Each holds 96 bytes, six GL_RGBA32UI texels of 16 bytes.
    glGenBuffersARB(2, buffers);
    for (GLuint buffer : buffers) {
        glBindBufferARB(GL_TEXTURE_BUFFER_ARB, buffer);
        glBufferDataARB(GL_TEXTURE_BUFFER_ARB, 96, nullptr, GL_DYNAMIC_DRAW_ARB);
    }
    // With the buffer binding back at 0, the attachment can come only from the name passed to
    // TexBuffer.
    glBindBufferARB(GL_TEXTURE_BUFFER_ARB, 0);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_BUFFER_ARB, texture);

    gl.TexBuffer(GL_TEXTURE_BUFFER_ARB, GL_RGBA32UI, buffers[1]);
    GLint attached = 0;
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_BUFFER_ARB, 0, GL_TEXTURE_BUFFER_DATA_STORE_BINDING_ARB, &attached);
    glGetTexLevelParameteriv(GL_TEXTURE_BUFFER_ARB, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(attached, static_cast<GLint>(buffers[1]));
    EXPECT_EQ(format, GL_RGBA32UI);

    glBindTexture(GL_TEXTURE_BUFFER_ARB, 0);
    glDeleteTextures(1, &texture);
    glDeleteBuffersARB(2, buffers);
}

} // namespace
