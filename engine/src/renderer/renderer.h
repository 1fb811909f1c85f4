// Renderer: the OpenGL set-up of the engine and the shape of every frame.
//
// Contents: meshes - the renderer - seams for tests and later stages.
//
// Initialize (once, with a current GL context) logs what the driver offers,
// detects the extensions the rendering code branches on (the state manager's
// capabilities), makes the built-in textures, starts the shader manager and
// builds the offscreen scene target. A frame is then
//
//     BeginFrame();                     // into the offscreen target when there is one
//     PushMesh(...) / DrawMesh(...) / Begin2D() ... End2D();
//     RenderQueue();                    // optional: the queued meshes, opaque first
//     EndFrame(swap);                   // overlays, copy to the window, statistics
//
// The offscreen target is a framebuffer object with two colour attachments
// ($framefrontbuffer, $framebackbuffer) and a depth renderbuffer, all of the
// screen size; $framebuffer samples whichever attachment holds the scene
// drawn so far (CopyFrameBuffer). Without framebuffer objects the frame is
// drawn straight into the window and nothing is copied.
//
// Misuse (a second Initialize, queueing or drawing before it, a full queue)
// is reported as a failed assertion and the caller carries on. Every shared
// GL state change goes through the state manager; only matrices, the
// polygon mode, point and line sizes and the immediate-mode drawing are GL
// calls of their own. A process-wide singleton; GL thread only.
#pragma once

#include <cstdint>

#include "core/singleton.h"
#include "renderer/boundingbox.h"
#include "gl/buffermanager.h"
#include "gl/framebuffer.h"
#include "renderer/framestats.h"
#include "gl/renderbuffer.h"
#include "renderer/render2d.h"
#include "renderer/screeninfo.h"

class Camera;
class Shader;
class ShaderStage;
class VertexBuffer;

#define RENDERER_MAX_MESHES 1024 // opaque and transparent together; a further push is refused and dropped
#define RENDERER_FOV 60.0f       // vertical field of view set by initialisation, degrees
#define RENDERER_DEGREES_TO_RADIANS 0.0174532925199432

// --- Meshes ----------------------------------------------------------------

// The draw state of one mesh of a model instance. The renderer reads these
// fields and owns none of the things they point at.
struct RenderMesh {
    const vertex_t* vertices = nullptr;   // the mesh's vertices, for the debug overlays
    int vertexCount = 0;
    int drawCount = 0;                    // indices given to the vertex buffer's Draw
    Shader* shader = nullptr;             // never null once queued
    const float* color = nullptr;         // RGBA given to every stage while useColor
    bool useColor = false;
    float position[3] = {0, 0, 0};        // world position
    float rotation[3] = {0, 0, 0};        // Euler angles about X, Y, Z, degrees
    float scale[3] = {1, 1, 1};
    float modelMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // column-major, rebuilt by DrawMesh
    BoundingBox bounds;                   // drawn by r_drawBoxes
    VertexBuffer* vertexBuffer = nullptr; // holds the vertices
};

// The model matrix of DrawMesh: translate by position, rotate about X, then
// Y, then Z, scale; each step multiplies on the right.
void Renderer_BuildModelMatrix(const float position[3], const float rotation[3], const float scale[3],
                               float out[16]);

// --- GLSL programs, as a mesh draw sees them --------------------------------

// What the program of a GLSL stage offers a mesh draw: the location each
// vertex attribute kind is bound to (-1 for none) and the locations of the
// object-matrix and eye-position uniforms (-1 for none).
struct RendererProgramInfo {
    GLint attributeLocations[ATTRIBUTE_NUM_KINDS] = {-1, -1, -1}; // by EVertexAttribute
    GLint objectMatrixUniform = -1;
    GLint eyePositionUniform = -1;
};

// Answers whether a GLSL stage has a program, and fills info. The renderer's
// own query reads ShaderStageGLSL and its program; tests may replace it.
typedef bool (*RendererProgramQuery)(const ShaderStage* stage, RendererProgramInfo& info);
void Renderer_SetProgramQuery(RendererProgramQuery query);

// The attribute arrays a draw with this program enables: the kinds whose
// location is bound and which have data in vertex_t (the weight kind has none,
// so its array would read from no memory). Fills kinds and returns how many.
int Renderer_AttributeArrays(const RendererProgramInfo& info, int kinds[ATTRIBUTE_NUM_KINDS]);

// --- The renderer ------------------------------------------------------------

// The renderer's console switches (registry storage, one byte each).
struct RendererVariables {
    bool wireFrame = false;     // r_wireFrame: polygon mode GL_LINE for the whole frame
    bool drawFPS = false;       // r_drawFPS: frame-rate panel
    bool drawTris = false;      // r_drawTris: white wireframe of every drawn mesh
    bool drawBoxes = false;     // r_drawBoxes: yellow bounding box of every drawn mesh
    bool drawNormals = false;   // r_drawNormals: normal, binormal and tangent lines
    bool drawVertices = false;  // r_drawVerticies: every vertex as an orange point
};

// Asks whether the driver offers an extension (GL or window-system name).
typedef bool (*RendererExtensionQuery)(const char* name);
// Installs the query of extension detection (null: GLEW's answer). Tests use
// it to hide an extension from detection.
void Renderer_SetExtensionQuery(RendererExtensionQuery query);

// Swaps the window's buffers; the host installs it. Returns the swap's result.
typedef bool (*RendererSwapFunction)();

class Renderer final : public CSingleton<Renderer>, public CRender2D {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GL context of the screen size. A second call reports an
    // assertion and does nothing.
    void Initialize();
    // Tears the offscreen target down and marks the renderer uninitialised
    // (the host's exit; the GL context must still be current). The queues empty.
    void Shutdown();
    bool GetInitialized() const { return m_initialized; }
    // The r_ variables and the screenshot commands.
    void RegisterCommands();

    // Fills the screen description (a zero dimension counts as one pixel) and
    // rebuilds the offscreen target at that size. The caller sets the viewport
    // and the perspective.
    void SetResolution(uint32_t width, uint32_t height);
    void SetCamera(Camera* camera) { m_camera = camera; }
    Camera* GetCamera() const { return m_camera; }

    void BeginFrame();
    // Queues a mesh for RenderQueue; refused (assertion, dropped) when the two
    // queues already hold RENDERER_MAX_MESHES meshes together.
    void PushMesh(RenderMesh* mesh, bool transparent);
    // Draws the opaque meshes, then the transparent ones, each in push order,
    // and empties both queues.
    void RenderQueue();
    // Draws one mesh at once with its shader and the debug overlays.
    void DrawMesh(RenderMesh* mesh);
    // Overlays, copy to the window, statistics; with swap the host's swap
    // function runs. Returns the swap's result, or false.
    bool EndFrame(bool swap);

    // 2D mode: both matrices pushed, pixel coordinates with the origin at the
    // top left and y downwards, depth test off. End2D pops both.
    void Begin2D() override;
    void End2D() override;
    // One textured quad: (0,1) at the position, (0,0) below it, (1,0) at the
    // far corner, (1,1) to the right of the position.
    void DrawQuad(const float position[2], const float size[2]) override;
    void DrawQuad(const int position[2], const int size[2]);
    // A 2D rectangle drawn once per pass of the shader, as a nine-slice when the
    // stage gives its border sizes; nothing for a null shader.
    void DrawShaderRect(Shader* shader, const float position[2], const float size[2]);
    // Makes $framebuffer show the scene drawn so far and goes on drawing into
    // the other attachment, which holds a copy of it. Only while the offscreen
    // target is bound.
    void CopyFrameBuffer();

    // Host settings.
    void SetSwapFunction(RendererSwapFunction swap) { m_swap = swap; }
    // The host's swap; false when none is installed.
    bool SwapWindow();
    // Multisampling while the driver offers it; off by default.
    void SetMultisample(bool on) { m_multisample = on; }
    bool UsesMultisample() const;

    RendererVariables& Variables() { return m_variables; }
    FrameStats& GetFrameStats() { return m_frameStats; }
    const FrameStats& GetFrameStats() const { return m_frameStats; }
    uint32_t GetNumOpaque() const { return m_renderVectorEnd; }
    uint32_t GetNumTransparent() const { return m_renderVectorTransparentEnd; }
    int GetFrameTarget() const { return m_frameTarget; }
    const FrameBuffer& GetFrameBufferObject() const { return m_frameBuffer; }
    const RenderBuffer& GetDepthRenderBuffer() const { return m_depthRenderBuffer; }

private:
    void InitializeOpenGL();
    void DetectExtensions();
    void SetupFrameBuffer();
    void TeardownFrameBuffer();
    void Reset2DState();
    void DrawFrameTexture(int target); // full-window quad of attachment target's texture
    void DrawOverlays(RenderMesh* mesh);
    void DrawWithProgram(RenderMesh* mesh, const ShaderStage* stage);

    bool m_initialized = false;
    Camera* m_camera = nullptr;                            // may be null
    RenderMesh* m_renderVector[RENDERER_MAX_MESHES] = {};  // opaque, push order
    RenderMesh* m_renderVectorTransparent[RENDERER_MAX_MESHES] = {};
    uint32_t m_renderVectorEnd = 0;                        // opaque entries
    uint32_t m_renderVectorTransparentEnd = 0;             // transparent entries
    uint8_t m_frameTarget = 0;                             // attachment being drawn into, 0 or 1
    FrameBuffer m_frameBuffer;
    RenderBuffer m_depthRenderBuffer;
    FrameStats m_frameStats;
    RendererVariables m_variables;
    RendererSwapFunction m_swap = nullptr;
    bool m_multisample = false;
};
