/*
 * Drives the frame. It sets up OpenGL and detects extensions, keeps an offscreen framebuffer with
 * two colour textures, queues meshes and draws them through their shaders, and composites 2D
 * overlays before presenting. Initialize needs a current context: it prepares state, textures and
 * shaders, builds the framebuffer, and installs the hooks the console, shaders and 2D users call
 * back through; Shutdown removes them. Each frame runs BeginFrame, PushMesh, RenderQueue, then
 * EndFrame, which draws the panel and console into the offscreen target, copies it to the window
 * and updates the statistics. The extension and program queries can be replaced.
 */
#include "renderer/renderer.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>

#include "core/assert.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/registry.h"
#include "math/mathlib.h"
#include "renderer/camera.h"
#include "renderer/consoleview.h"
#include "renderer/frustum.h"
#include "renderer/render2d.h"
#include "gl/glextensions.h"
#include "renderer/screenshot.h"
#include "gl/statemanager.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderparser.h"
#include "shader/shaderstage.h"
#include "shader/program.h"
#include "shader/shaderstageglsl.h"
#include "texture/texturemanager.h"

namespace {

// Null means extensions are looked up through GLExtensions_Has.
RendererExtensionQuery s_extensionQuery = nullptr;
// What the program of a GLSL stage offers a draw: the bound location of each
// attribute kind the linked program uses, and its object-matrix and
// eye-position uniforms.
bool QueryGLSLStage(const ShaderStage* stage, RendererProgramInfo& info)
{
    // A non-GLSL stage or one without a program reports false and leaves info untouched, so the
    // caller draws without attributes.
    if (!stage || !stage->m_isGLSL)
        return false;
    const ShaderStageGLSL* glsl = static_cast<const ShaderStageGLSL*>(stage);
    const Program* program = glsl->GetProgram();
    if (!program)
        return false;
    for (int kind = 0; kind < ATTRIBUTE_NUM_KINDS; ++kind) {
        const ProgramAttribute* attribute = program->GetAttributeByKind(kind);
        // -1 marks an attribute kind the program does not use.
        info.attributeLocations[kind] = attribute ? static_cast<GLint>(attribute->boundLocation) : -1;
    }
    const ShaderUniform* objectMatrix = glsl->GetObjectMatrixUniform();
    const ShaderUniform* eyePosition = glsl->GetEyePositionUniform();
    info.objectMatrixUniform = objectMatrix ? objectMatrix->location : -1;
    info.eyePositionUniform = eyePosition ? eyePosition->location : -1;
    return true;
}

// $screenSize of GLSL stages is the window the renderer draws into.
void ScreenSize(int& width, int& height)
{
    width = static_cast<int>(GetScreenInfo().width);
    height = static_cast<int>(GetScreenInfo().height);
}

RendererProgramQuery s_programQuery = QueryGLSLStage;

void RegisterRenderer()
{
    Renderer::GetInstance().RegisterCommands();
}

void ShutdownRenderer()
{
    Renderer::GetInstance().Shutdown();
}

// Creates the singleton and hands the engine the renderer's command registration and shutdown
// during static initialisation.
[[maybe_unused]] const bool s_created =
    (Renderer::GetInstance(), Engine_SetRegistration(ENGINE_REGISTER_RENDERER, RegisterRenderer),
     Engine_SetGraphics(ENGINE_GRAPHICS_RENDERER, {ShutdownRenderer, nullptr, true}), true);

void AddVariable(const char* name, void* storage, char type, int minimum, int maximum, bool locked)
{
    Registry().AddVariable(name, storage, type, minimum, maximum, false, locked);
}

// Booleans carry the registry's boolean bounds, which it ignores.
void AddSwitch(const char* name, bool* storage, bool locked)
{
    AddVariable(name, storage, 'b', -100000, 100000, locked);
}

void ScreenshotTGA()
{
    Screenshot_Take(SCREENSHOT_TGA);
}

void ScreenshotJPG()
{
    Screenshot_Take(SCREENSHOT_JPG);
}

void ScreenshotPNG()
{
    Screenshot_Take(SCREENSHOT_PNG);
}

void CopyFrameBufferHook()
{
    Renderer::GetInstance().CopyFrameBuffer();
}

bool HasExtension(const char* name)
{
    // Only the extensions that are found get listed in the console.
    const bool present = s_extensionQuery ? s_extensionQuery(name) : GLExtensions_Has(name);
    if (present)
        Console().Print(" ^5- ^15%s\n", name);
    return present;
}

const char* GLString(GLenum name)
{
    const GLubyte* text = GL().GetString(name);
    // A null string from the driver becomes an empty one, so the result can go straight to %s.
    return text ? reinterpret_cast<const char*>(text) : "";
}

// out = out x m (m applied first to vertices), the way glMultMatrix combines.
void MultiplyRight(float out[16], const float m[16])
{
    // The product is built in a temporary because out is both input and output. Columns are
    // contiguous, at index c * 4 + r.
    float result[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result[c * 4 + r] = out[0 * 4 + r] * m[c * 4 + 0] + out[1 * 4 + r] * m[c * 4 + 1] +
                                out[2 * 4 + r] * m[c * 4 + 2] + out[3 * 4 + r] * m[c * 4 + 3];
    std::memcpy(out, result, sizeof(result));
}

// Rotation by degrees about one axis (0 x, 1 y, 2 z).
void Rotation(float m[16], int axis, float degrees)
{
    const double radians = degrees * RENDERER_DEGREES_TO_RADIANS;
    Matrix_Rotation(m, axis, static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians)));
}

} // namespace

void Renderer_SetExtensionQuery(RendererExtensionQuery query)
{
    s_extensionQuery = query;
}

void Renderer_SetProgramQuery(RendererProgramQuery query)
{
    s_programQuery = query;
}

// kinds receives the usable kinds in ascending order, and the count is returned; it never exceeds
// ATTRIBUTE_NUM_KINDS.
int Renderer_AttributeArrays(const RendererProgramInfo& info, int kinds[ATTRIBUTE_NUM_KINDS])
{
    int count = 0;
    for (int kind = 0; kind < ATTRIBUTE_NUM_KINDS; ++kind) {
        // The weight kind has no field in vertex_t: the vertex buffer points
        // nothing at it, and an enabled array would be read from whatever
        // pointer the location held before.
        if (kind == ATTRIBUTE_WEIGHT || info.attributeLocations[kind] < 0)
            continue;
        kinds[count++] = kind;
    }
    return count;
}

void Renderer_BuildModelMatrix(const float position[3], const float rotation[3], const float scale[3],
                               float out[16])
{
    // out = T * Rx * Ry * Rz * S: a vertex is scaled first, then rotated about z, y and x in that
    // order, then moved to position.
    Matrix_Translation(out, position[0], position[1], position[2]);
    float step[16];
    for (int axis = 0; axis < 3; ++axis) {
        Rotation(step, axis, rotation[axis]);
        MultiplyRight(out, step);
    }
    // Diagonal scale matrix; a zero scale flattens the mesh on that axis.
    Matrix_Identity(step);
    step[0] = scale[0];
    step[5] = scale[1];
    step[10] = scale[2];
    MultiplyRight(out, step);
}

// --- Life --------------------------------------------------------------

Renderer::Renderer() = default;

Renderer::~Renderer()
{
    // Clears the 2D pointer only if it still names this renderer.
    if (Render2D() == this)
        Render2D_Set(nullptr);
    // The host normally shut the renderer down while its context was current;
    // a state manager already gone means the context went with it.
    if (m_initialized && StateManager::HasInstance())
        TeardownFrameBuffer();
    m_initialized = false;
    m_renderVectorEnd = 0;
    m_renderVectorTransparentEnd = 0;
}

void Renderer::Initialize()
{
    // A second Initialize is reported and ignored.
    if (!ASSERTMSG(!m_initialized, "Renderer already initialized!"))
        return;
    // The order matters. State is reset before GL setup, and the built-in textures must exist
    // before SetupFrameBuffer can attach them; the SetResolution inside InitializeOpenGL runs
    // before they exist.
    States().Reset();
    States().SetContext(0);
    InitializeOpenGL();
    Textures().CreateBuiltIns();
    Shaders().Initialize();
    ShaderParser_Prepare();
    SetupFrameBuffer();

    // The hooks go in only once everything they call is ready, and m_initialized is set last.
    Shader_SetCopyFrameBufferHook(CopyFrameBufferHook);
    ShaderStageGLSL_SetScreenSizeFunction(ScreenSize);
    Render2D_Set(this);
    Console().SetViewHooks(ConsoleView_SetupImmediate, ConsoleView_DrawAndSwap);
    m_initialized = true;
}

void Renderer::Shutdown()
{
    // Only the framebuffer teardown needs an initialised renderer; the hooks are cleared either
    // way.
    if (m_initialized)
        TeardownFrameBuffer();
    Console().SetViewHooks(nullptr, nullptr);
    Shader_SetCopyFrameBufferHook(nullptr);
    Render2D_Set(nullptr);
    m_initialized = false;
    m_renderVectorEnd = 0;
    m_renderVectorTransparentEnd = 0;
}

void Renderer::RegisterCommands()
{
    // The switches point at the renderer's own flags, which BeginFrame, DrawOverlays and EndFrame
    // read every frame.
    AddSwitch("r_wireFrame", &m_variables.wireFrame, false);
    AddSwitch("r_drawFPS", &m_variables.drawFPS, false);
    AddSwitch("r_drawTris", &m_variables.drawTris, false);
    AddSwitch("r_drawBoxes", &m_variables.drawBoxes, false);
    AddSwitch("r_drawNormals", &m_variables.drawNormals, false);
    AddSwitch("r_drawVerticies", &m_variables.drawVertices, false);
    ScreenInfo& screen = GetScreenInfo();
    // Screen variables are locked, and the sizes are bounded to 640..1600 by 480..1200.
    AddSwitch("r_screenFull", &screen.fullScreen, true);
    static_assert(sizeof(screen.height) == sizeof(int), "screen sizes are integer variables");
    AddVariable("r_screenHeight", &screen.height, 'i', 480, 1200, true);
    AddVariable("r_screenWidth", &screen.width, 'i', 640, 1600, true);

    Registry().AddCommand("Screenshot", ScreenshotTGA);
    Registry().AddCommand("ScreenshotTGA", ScreenshotTGA);
    Registry().AddCommand("ScreenshotJPG", ScreenshotJPG);
    Registry().AddCommand("ScreenshotPNG", ScreenshotPNG);
}

void Renderer::InitializeOpenGL()
{
    StateManager& states = States();
    const GLFunctions& gl = GL();
    Console().Print("\n^6==== Initializing OpenGL ====^15\n");
    ScreenInfo& screen = GetScreenInfo();
    SetResolution(screen.width, screen.height);

    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.EnableClientState(GL_NORMAL_ARRAY);
    gl.Enable(GL_COLOR_MATERIAL);
    states.ResetState();

    gl.ShadeModel(GL_SMOOTH);
    gl.Hint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    gl.LightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.ClearStencil(128);

    gl.Viewport(0, 0, static_cast<GLsizei>(screen.width), static_cast<GLsizei>(screen.height));
    screen.fieldOfView = RENDERER_FOV;
    // The aspect is the window's own ratio; 640 x 480 gives 1.333.
    screen.aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // The projection uses the frustum's stored parameters, as set by the last SetPerspective.
    Frustum::GetInstance().ApplyProjection();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();

    m_frameStats.Reset();

    Console().Print(" ^5- ^15Renderer: ^13%s\n", GLString(GL_RENDERER));
    Console().Print(" ^5- ^15Vendor: ^13%s\n", GLString(GL_VENDOR));
    Console().Print(" ^5- ^15Version: ^13%s\n", GLString(GL_VERSION));
    Console().Print(" ^5- ^15Supported Extensions: \n^13%s^15\n\n", GLString(GL_EXTENSIONS));
    Console().Print("\n^6==== Initializing Extensions ====\n");
    DetectExtensions();
}

void Renderer::DetectExtensions()
{
    const char* error = "";
    // A failed load is reported, but detection still goes on with whatever the query reports.
    if (GLExtensions_Load(&error))
        Console().Print(" ^5- ^15Using GLEW: ^13%s\n", GLExtensions_Version());
    else
        Console().PrintError("Problem initializing GLEW, %s\n", error);

    StateCapabilities& caps = States().Caps();
    // Each flag is written only when its extension is present, and only glsl is cleared first. Any
    // other flag whose extension is missing keeps the value it had.
    if (HasExtension("GL_ARB_multitexture")) {
        caps.multitexture = true;
        GL().GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &caps.maxTextureUnits);
        Console().Print(" ^5-- ^15Max Texture Units: ^13%i\n", caps.maxTextureUnits);
    }
    if (HasExtension("GL_ARB_texture_compression"))
        caps.textureCompression = true;
    if (HasExtension("GL_ARB_texture_cube_map"))
        caps.cubeMap = true;
    if (HasExtension("GL_EXT_texture_filter_anisotropic")) {
        caps.anisotropic = true;
        GL().GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &caps.maxAnisotropy);
        Console().Print(" ^5-- ^15Max anisotropic value: ^13%.1f\n", caps.maxAnisotropy);
    }
    if (HasExtension("GL_ARB_multisample"))
        caps.multisample = HasExtension(GLEXTENSIONS_WINDOW_MULTISAMPLE);
    if (HasExtension("GL_SGIS_generate_mipmap"))
        caps.generateMipmap = true;
    if (HasExtension("GL_ARB_vertex_buffer_object"))
        caps.vertexBufferObject = true;
    caps.glsl = false;
    // GLSL needs the language extension and all three object extensions.
    if (HasExtension("GL_ARB_shading_language_100")) {
        if (HasExtension("GL_ARB_vertex_shader") && HasExtension("GL_ARB_fragment_shader") &&
            HasExtension("GL_ARB_shader_objects")) {
            caps.glsl = true;
            Console().Print(" ^5-- ^15GLSL Version: ^13%s\n", GLString(GL_SHADING_LANGUAGE_VERSION_ARB));
        } else {
            Console().Print(" ^5-- ^13Missing one or more required extensions for GLSL.");
        }
    }
    if (HasExtension("GL_EXT_framebuffer_object"))
        caps.framebufferObject = true;
    // The compact particle sprites read their records through buffer textures.
    if (HasExtension("GL_ARB_texture_buffer_object"))
        caps.textureBuffer = true;
    States().ResetBindings();
}

// --- Screen and offscreen target ----------------------------------------

void Renderer::SetResolution(uint32_t width, uint32_t height)
{
    // The framebuffer follows the screen size, so it is deleted and rebuilt at the new size.
    GetScreenInfo().SetSize(width, height);
    TeardownFrameBuffer();
    SetupFrameBuffer();
}

void Renderer::SetupFrameBuffer()
{
    StateManager& states = States();
    TextureManager& textures = Textures();
    Texture* front = textures.GetFrameFront();
    Texture* back = textures.GetFrameBack();
    Texture* frame = textures.GetFrameBuffer();
    // Before the built-in textures exist (the first SetResolution of
    // initialisation) there is nothing to attach yet.
    if (!states.Caps().framebufferObject || !front || !back || !frame)
        return;
    const ScreenInfo& screen = GetScreenInfo();
    const int width = static_cast<int>(screen.width);
    const int height = static_cast<int>(screen.height);

    // The depth buffer is a 24-bit renderbuffer of the window size; the colour attachments are the
    // front and back textures.
    m_frameBuffer.Generate();
    m_frameBuffer.Bind();
    m_depthRenderBuffer.Generate();
    m_depthRenderBuffer.Storage(GL_DEPTH_COMPONENT24, width, height);

    states.UnbindAllTextures();
    front->Allocate(width, height, screen.bitsPerPixel);
    back->Allocate(width, height, screen.bitsPerPixel);

    frame->width = width;
    frame->height = height;
    frame->bitsPerPixel = screen.bitsPerPixel;
    frame->bytesPerPixel = screen.bitsPerPixel / 8;
    // The frame texture carries the front texture's GL name instead of storage of its own, so
    // binding it reads what attachment 0 receives. CopyFrameBuffer later repoints it.
    frame->glName = front->glName;
    frame->Bind();
    frame->SetFilter(GL_LINEAR, GL_LINEAR);
    frame->SetWrap(GL_CLAMP, GL_CLAMP);

    states.UnbindAllTextures();
    // Attachment 0 holds the front texture, through the frame texture's name, and attachment 1
    // holds the back one; m_frameTarget picks between them.
    m_frameBuffer.AttachTexture(GL_COLOR_ATTACHMENT0_EXT, frame->glName);
    m_frameBuffer.AttachTexture(GL_COLOR_ATTACHMENT1_EXT, back->glName);
    m_frameBuffer.AttachRenderBuffer(GL_DEPTH_ATTACHMENT_EXT, m_depthRenderBuffer);
    ASSERTMSG(m_frameBuffer.IsComplete(true), "After initialization, framebuffer object was not complete.");
    GL().DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
}

void Renderer::TeardownFrameBuffer()
{
    StateManager& states = States();
    // There is nothing to delete when no framebuffer was generated.
    if (!m_frameBuffer.GetId() || !states.Caps().framebufferObject)
        return;
    // Rendering goes back to the window's back buffer before the objects are deleted.
    states.BindFramebuffer(0);
    states.BindRenderbuffer(0);
    GL().DrawBuffer(GL_BACK);
    GL().ReadBuffer(GL_BACK);
    m_frameBuffer.Delete();
    m_depthRenderBuffer.Delete();
}

bool Renderer::UsesMultisample() const
{
    return m_multisample && States().Caps().multisample;
}

bool Renderer::SwapWindow()
{
    // Without a swap callback nothing is presented and the result is false.
    return m_swap ? m_swap() : false;
}

// --- The frame -------------------------------------------------------------

void Renderer::BeginFrame()
{
    StateManager& states = States();
    const GLFunctions& gl = GL();
    if (states.Caps().framebufferObject && m_frameBuffer.GetId()) {
        states.BindFramebuffer(m_frameBuffer.GetId());
        // Draws into the attachment of the current target, 0 or 1.
        gl.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT + m_frameTarget);
    }
    // glClear honours the depth and colour write masks, so both are opened before the clear.
    states.Current().depthMaskLocked = false;
    states.SetDepthMask(true);
    states.SetColorMask(true, true, true, true);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.PolygonMode(GL_FRONT_AND_BACK, m_variables.wireFrame ? GL_LINE : GL_FILL);

    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    Frustum::GetInstance().ApplyProjection();
    // The projection is read back from GL so the view record holds exactly the matrix the driver
    // applies.
    float projection[16];
    gl.GetFloatv(GL_PROJECTION_MATRIX, projection);
    View_SetProjection(projection);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();

    if (UsesMultisample())
        gl.Enable(GL_MULTISAMPLE_ARB);
    states.SetDepthTest(true);
}

void Renderer::PushMesh(RenderMesh* mesh, bool transparent)
{
    ASSERTMSG(m_initialized, "Renderer not initialized!");
    // A mesh beyond the limit has no slot: it is dropped after the report.
    if (!ASSERT(((m_renderVectorTransparentEnd+m_renderVectorEnd)< RENDERER_MAX_MESHES)))
        return;
    // The limit checked above is the sum of both lists, which is the length the opaque list
    // reaches once RenderQueue appends the transparent ones.
    if (transparent)
        m_renderVectorTransparent[m_renderVectorTransparentEnd++] = mesh;
    else
        m_renderVector[m_renderVectorEnd++] = mesh;
}

void Renderer::RenderQueue()
{
    ASSERTMSG(m_initialized, "Renderer not initialized!");
    StateManager& states = States();
    // Depth testing with GL_LESS and a white colour are set again before every queue.
    states.SetDepthTest(true);
    states.SetDepthFunc(GL_LESS);
    GL().Color4f(1.0f, 1.0f, 1.0f, 1.0f);

    // No sorting: opaque meshes first, then the transparent ones, each in push order.
    for (uint32_t i = 0; i < m_renderVectorTransparentEnd; ++i)
        m_renderVector[m_renderVectorEnd++] = m_renderVectorTransparent[i];
    m_renderVectorTransparentEnd = 0;
    for (uint32_t i = 0; i < m_renderVectorEnd; ++i)
        DrawMesh(m_renderVector[i]);
    // Both lists are empty after the queue, ready for the next frame's pushes.
    m_renderVectorEnd = 0;
}

void Renderer::DrawMesh(RenderMesh* mesh)
{
    ASSERTMSG(m_initialized, "Renderer not initialized!");
    // A missing mesh, shader or buffer is reported and the draw is skipped.
    if (!ASSERT(mesh != nullptr) || !ASSERT(mesh->shader != nullptr) || !ASSERT(mesh->vertexBuffer != nullptr))
        return;
    StateManager& states = States();
    const GLFunctions& gl = GL();
    // The model matrix is rebuilt from position, rotation and scale on every draw and stored in
    // the mesh, where DrawWithProgram reads it.
    Renderer_BuildModelMatrix(mesh->position, mesh->rotation, mesh->scale, mesh->modelMatrix);
    gl.PushMatrix();
    gl.MultMatrixf(mesh->modelMatrix);

    // Lighting is saved because the overlays switch it off; it is restored at the end together
    // with texturing.
    const bool lighting = states.Current().lighting;
    VertexBuffer* buffer = mesh->vertexBuffer;
    Shader* shader = mesh->shader;
    buffer->Bind();
    if (mesh->useColor)
        shader->SetColor(mesh->color);
    shader->Begin();
    // Once a pass is a GLSL stage, its program serves the attribute and
    // uniform work of that pass and of every later one.
    const ShaderStage* programStage = nullptr;
    while (shader->NextPass()) {
        ShaderStage* stage = shader->CurrentPass();
        stage->Apply();
        if (stage->m_isGLSL)
            programStage = stage;
        // Passes before the first GLSL stage draw plainly; from that stage on, the program path is
        // used.
        if (programStage)
            DrawWithProgram(mesh, programStage);
        else
            buffer->Draw(mesh->drawCount);
        shader->AdvancePass();
    }

    // Overlays draw after all passes, with the model matrix still applied.
    DrawOverlays(mesh);
    states.SetTexture2D(true);
    states.SetLighting(lighting);
    gl.PopMatrix();
}

void Renderer::DrawWithProgram(RenderMesh* mesh, const ShaderStage* stage)
{
    VertexBuffer* buffer = mesh->vertexBuffer;
    RendererProgramInfo info;
    // With no query, or a stage the query rejects, the mesh is drawn plainly.
    if (!s_programQuery || !s_programQuery(stage, info)) {
        buffer->Draw(mesh->drawCount);
        return;
    }
    const GLFunctions& gl = GL();
    int kinds[ATTRIBUTE_NUM_KINDS];
    const int count = Renderer_AttributeArrays(info, kinds);
    for (int i = 0; i < count; ++i) {
        const GLuint location = static_cast<GLuint>(info.attributeLocations[kinds[i]]);
        // Only locations the program uses are enabled. They are disabled again after the draw so
        // later fixed-function draws do not read them.
        gl.EnableVertexAttribArray(location);
        buffer->SetAttributePointer(location, kinds[i]);
    }
    if (info.objectMatrixUniform >= 0)
        gl.UniformMatrix4fv(info.objectMatrixUniform, 1, GL_FALSE, mesh->modelMatrix);
    // The eye position needs a camera; without one the uniform keeps its previous value.
    if (info.eyePositionUniform >= 0 && m_camera)
        gl.Uniform3fv(info.eyePositionUniform, 1, m_camera->GetPosition());
    buffer->Draw(mesh->drawCount);
    for (int i = 0; i < count; ++i)
        gl.DisableVertexAttribArray(static_cast<GLuint>(info.attributeLocations[kinds[i]]));
}

void Renderer::DrawOverlays(RenderMesh* mesh)
{
    StateManager& states = States();
    const GLFunctions& gl = GL();
    const vertex_t* vertices = mesh->vertices;
    // A mesh without CPU-side vertices skips the point and normal loops but still gets its
    // triangles and box drawn.
    const int vertexCount = vertices ? mesh->vertexCount : 0;

    if (m_variables.drawVertices) {
        states.SetLighting(false);
        states.SetTexture2D(false);
        states.SetBlend(false);
        gl.PointSize(3.0f);
        gl.Color4f(1.0f, 0.5f, 0.0f, 1.0f);
        gl.Begin(GL_POINTS);
        for (int i = 0; i < vertexCount; ++i)
            gl.Vertex3f(vertices[i].position[0], vertices[i].position[1], vertices[i].position[2]);
        gl.End();
        gl.PointSize(1.0f);
    }
    if (m_variables.drawNormals) {
        states.UseProgram(0);
        states.SetLighting(false);
        states.SetTexture2D(false);
        states.SetCubeMap(false);
        states.SetBlend(false);
        gl.LineWidth(3.0f);
        gl.Begin(GL_LINES);
        for (int i = 0; i < vertexCount; ++i) {
            const float* p = vertices[i].position;
            const float* directions[3] = {vertices[i].normal, vertices[i].binormal, vertices[i].tangent};
            for (int d = 0; d < 3; ++d) {
                gl.Color4f(d == 0 ? 1.0f : 0.0f, d == 1 ? 1.0f : 0.0f, d == 2 ? 1.0f : 0.0f, 1.0f);
                gl.Vertex3f(p[0], p[1], p[2]);
                // Each vertex gets three lines two units long: red for the normal, green for the
                // binormal and blue for the tangent.
                gl.Vertex3f(p[0] + 2.0f * directions[d][0], p[1] + 2.0f * directions[d][1],
                            p[2] + 2.0f * directions[d][2]);
            }
        }
        gl.End();
        gl.LineWidth(1.0f);
    }
    if (m_variables.drawTris) {
        states.SetLighting(false);
        states.SetBlend(false);
        // Depth testing is off so the wireframe shows through; it is turned back on afterwards.
        states.SetDepthTest(false);
        states.SetTexture2D(false);
        gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl.LineWidth(1.0f);
        mesh->vertexBuffer->Draw(mesh->drawCount);
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        states.SetDepthTest(true);
    }
    if (m_variables.drawBoxes) {
        states.SetTexture2D(false);
        gl.Color4f(1.0f, 1.0f, 0.0f, 1.0f);
        states.SetLighting(false);
        states.SetBlend(false);
        states.SetDepthTest(false);
        mesh->bounds.Draw();
        gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

bool Renderer::EndFrame(bool swap)
{
    StateManager& states = States();
    const ScreenInfo& screen = GetScreenInfo();
    const bool console = Console().IsVisible();
    // The panel and console draw before the framebuffer is unbound, so they land in the offscreen
    // target and are copied along with the scene.
    if (m_variables.drawFPS || console) {
        Begin2D();
        if (m_variables.drawFPS)
            m_frameStats.Draw(screen.scaleX, screen.scaleY);
        if (console)
            ConsoleView_Draw();
        End2D();
    }
    // The offscreen target reaches the window as its texture drawn over the whole screen.
    if (states.Caps().framebufferObject && m_frameBuffer.GetId()) {
        states.BindFramebuffer(0);
        Begin2D();
        Reset2DState();
        DrawFrameTexture(m_frameTarget);
        End2D();
    }
    // The statistics update after drawing, so the panel shows the figures from the previous
    // update.
    m_frameStats.Update();
    return swap ? SwapWindow() : false;
}

void Renderer::Reset2DState()
{
    StateManager& states = States();
    states.UnbindAllTextures();
    states.UseProgram(0);
    GL().Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    states.SetStencilTest(false);
    states.SetColorMask(true, true, true, true);
    // Depth writes, blending and depth testing go off so the full-screen copy replaces every
    // pixel.
    states.SetDepthMask(false);
    states.SetBlend(false);
    states.SetDepthTest(false);
    states.SetTexture2D(true);
    states.SetLighting(false);
}

void Renderer::DrawFrameTexture(int target)
{
    // Target 1 reads the back texture; any other value reads the front one.
    Texture* texture = target == 1 ? Textures().GetFrameBack() : Textures().GetFrameFront();
    if (!texture)
        return;
    texture->Bind();
    // Nearest filtering gives a one-to-one pixel copy.
    texture->SetFilter(GL_NEAREST, GL_NEAREST);
    const ScreenInfo& screen = GetScreenInfo();
    const int position[2] = {0, 0};
    const int size[2] = {static_cast<int>(screen.width), static_cast<int>(screen.height)};
    // The copy must fill every pixel even while r_wireFrame draws the scene
    // as lines; the scene's own polygon mode comes back afterwards.
    const GLFunctions& gl = GL();
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    DrawQuad(position, size);
    gl.PolygonMode(GL_FRONT_AND_BACK, m_variables.wireFrame ? GL_LINE : GL_FILL);
}

void Renderer::CopyFrameBuffer()
{
    StateManager& states = States();
    // Works only while the offscreen framebuffer is bound; otherwise the call does nothing.
    if (!states.Caps().framebufferObject || states.Current().framebuffer == 0 || !m_frameBuffer.GetId())
        return;
    Texture* frame = Textures().GetFrameBuffer();
    Texture* source = m_frameTarget == 1 ? Textures().GetFrameBack() : Textures().GetFrameFront();
    if (!frame || !source)
        return;
    Begin2D();
    Reset2DState();
    // The current target's image is drawn into the other attachment, the target flips to it, and
    // the frame texture names the old one. Later drawing continues on the copy, while shaders read
    // the frame from a texture nothing draws into.
    frame->glName = source->glName;
    GL().DrawBuffer(GL_COLOR_ATTACHMENT0_EXT + (1 - m_frameTarget));
    DrawFrameTexture(m_frameTarget);
    m_frameTarget = static_cast<uint8_t>(1 - m_frameTarget);
    End2D();
}

// --- 2D ---------------------------------------------------------------------

void Renderer::Begin2D()
{
    const ScreenInfo& screen = GetScreenInfo();
    const GLFunctions& gl = GL();
    gl.MatrixMode(GL_PROJECTION);
    gl.PushMatrix();
    gl.LoadIdentity();
    // Top and bottom are swapped so pixel (0, 0) is the top left and y grows downwards.
    gl.Ortho(0.0, screen.width, screen.height, 0.0, -1.0, 0.0);
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    gl.LoadIdentity();
    States().SetDepthTest(false);
    // Multisampling stays off through 2D drawing until BeginFrame enables it again.
    if (UsesMultisample())
        gl.Disable(GL_MULTISAMPLE_ARB);
}

void Renderer::End2D()
{
    const GLFunctions& gl = GL();
    gl.MatrixMode(GL_PROJECTION);
    gl.PopMatrix();
    gl.MatrixMode(GL_MODELVIEW);
    gl.PopMatrix();
}

void Renderer::DrawQuad(const float position[2], const float size[2])
{
    const float x = position[0], y = position[1], w = size[0], h = size[1];
    const GLFunctions& gl = GL();
    gl.Begin(GL_QUADS);
    // The top edge takes v = 1 because textures run bottom to top while 2D y runs downwards.
    gl.TexCoord2f(0.0f, 1.0f);
    gl.Vertex2f(x, y);
    gl.TexCoord2f(0.0f, 0.0f);
    gl.Vertex2f(x, y + h);
    gl.TexCoord2f(1.0f, 0.0f);
    gl.Vertex2f(x + w, y + h);
    gl.TexCoord2f(1.0f, 1.0f);
    gl.Vertex2f(x + w, y);
    gl.End();
}

void Renderer::DrawQuad(const int position[2], const int size[2])
{
    // The same quad in integer pixels, as DrawFrameTexture uses it.
    const int x = position[0], y = position[1], w = size[0], h = size[1];
    const GLFunctions& gl = GL();
    gl.Begin(GL_QUADS);
    gl.TexCoord2f(0.0f, 1.0f);
    gl.Vertex2i(x, y);
    gl.TexCoord2f(0.0f, 0.0f);
    gl.Vertex2i(x, y + h);
    gl.TexCoord2f(1.0f, 0.0f);
    gl.Vertex2i(x + w, y + h);
    gl.TexCoord2f(1.0f, 1.0f);
    gl.Vertex2i(x + w, y);
    gl.End();
}

void Renderer::DrawShaderRect(Shader* shader, const float position[2], const float size[2])
{
    if (!shader)
        return;
    const float x = position[0], y = position[1], w = size[0], h = size[1];
    const GLFunctions& gl = GL();
    shader->Begin();
    while (shader->NextPass()) {
        const ShaderStage* stage = shader->CurrentPass();
        shader->CurrentPass()->Apply();
        const float iw = stage->m_guiImageSize[0], ih = stage->m_guiImageSize[1];
        const float bx = stage->m_guiImageBorderSize[0], by = stage->m_guiImageBorderSize[1];
        const float sx = stage->m_guiBorderSize[0], sy = stage->m_guiBorderSize[1];
        // A stage with no image or border size, or with no screen border on either axis, draws a
        // plain quad.
        if (bx == 0.0f || by == 0.0f || iw == 0.0f || ih == 0.0f || (sx == 0.0f && sy == 0.0f)) {
            DrawQuad(position, size);
        } else {
            // Nine-slice: the corners keep their size, the edges and the middle stretch.
            const float xs[4] = {x, x + sx, x + w - sx, x + w};
            // The border is taken as a fraction of the image: a 64-pixel image with a 16-pixel
            // border gives u 0, 0.25, 0.75, 1. An 8-pixel screen border on a 100-wide rect puts x
            // at 0, 8, 92, 100.
            const float us[4] = {0.0f, bx / iw, 1.0f - bx / iw, 1.0f};
            const float ys[4] = {y, y + sy, y + h - sy, y + h};
            // v runs from 1 down to 0, matching the flip in DrawQuad.
            const float vs[4] = {1.0f, 1.0f - by / ih, by / ih, 0.0f};
            for (int row = 0; row < 3; ++row) {
                // Each row is one strip of eight vertices, two per column line.
                gl.Begin(GL_TRIANGLE_STRIP);
                for (int column = 0; column < 4; ++column) {
                    gl.TexCoord2f(us[column], vs[row]);
                    gl.Vertex2f(xs[column], ys[row]);
                    gl.TexCoord2f(us[column], vs[row + 1]);
                    gl.Vertex2f(xs[column], ys[row + 1]);
                }
                gl.End();
            }
        }
        shader->AdvancePass();
    }
}
