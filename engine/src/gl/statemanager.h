// The render state manager: a cache of OpenGL state in front of the driver.
//
// Every capability switch, blend, depth, stencil and mask setting, texture
// binding, GLSL program, array buffer and framebuffer binding of the engine is
// asked of the manager, which compares the request with its cache and calls GL
// only when the value changes. Each GL context has its own cache record
// (StateContext); the host selects the record with SetContext right after
// making the matching GL context current. A record is undefined until
// ResetState and ResetBindings have run with it selected; from then on the
// record and the GL context agree, provided nobody changes cached state behind
// the manager's back.
//
// The manager also holds the capabilities found by extension detection (filled
// by the renderer) and the console switches that turn them on and off
// (r_has..., r_ext_..., r_textureQuality), registered in the engine's
// start-up order. A missing capability makes the matching setter a no-op.
//
// Texture units: a record tracks STATEMANAGER_MAX_TEXTURE_UNITS units, enough
// for every slot a GLSL stage can address; a unit beyond them is refused with
// an assertion and no GL call.
//
// Main thread only; the selected record must match the GL context current on
// that thread.
#pragma once

#include <cstdint>

#include "core/singleton.h"
#include "gl/glfunctions.h"

#define STATEMANAGER_MAX_CONTEXT_COUNT 8  // GL contexts with a record; a ninth gets none
#define STATEMANAGER_MAX_TEXTURE_UNITS 16 // units per record; SetActiveTexture refuses others

// One texture unit of a record.
struct TextureUnitState {
    GLuint texture = 0;            // bound texture name, 0 for none
    GLenum target = GL_TEXTURE_2D; // target of that binding
    bool texture2D = false;        // GL_TEXTURE_2D enabled
    bool cubeMap = false;          // GL_TEXTURE_CUBE_MAP enabled
};

// The cached state of one GL context.
struct StateContext {
    bool lighting = false;
    bool depthMask = true;
    bool stencilMask = false;    // on: mask all ones, off: mask 0
    bool colorMask[4] = {true, true, true, true};
    bool stencilTest = false;
    GLenum stencilFunc = GL_ALWAYS;
    GLint stencilRef = 0;
    GLuint stencilFuncMask = 0xFFFFFFFFu;
    GLenum stencilFail = GL_KEEP;
    GLenum stencilDepthFail = GL_KEEP;
    GLenum stencilPass = GL_KEEP;
    bool fog = false;            // nothing switches fog on; kept for stages that restore it
    float fogColor[4] = {0, 0, 0, 0};
    bool depthTest = true;
    GLenum depthFunc = GL_LEQUAL;
    bool alphaTest = false;
    GLenum alphaFunc = GL_ALWAYS;
    float alphaRef = 0.0f;       // 0..1
    bool blend = false;
    GLenum blendSrc = GL_ONE;
    GLenum blendDst = GL_ZERO;
    bool cullFace = true;
    GLenum cullMode = GL_BACK;
    int textureQuality = 3;      // 1 (lowest) .. 3 (as requested); r_textureQuality of record 0
    int activeUnitIndex = 0;     // 0 .. STATEMANAGER_MAX_TEXTURE_UNITS-1
    TextureUnitState units[STATEMANAGER_MAX_TEXTURE_UNITS];
    TextureUnitState* activeUnit = &units[0];  // always &units[activeUnitIndex]
    GLenum activeUnitEnum = GL_TEXTURE0_ARB;   // always GL_TEXTURE0_ARB + activeUnitIndex; also the
                                               // client unit while that is a fixed-function one
    GLuint arrayBuffer = 0;      // bound to GL_ARRAY_BUFFER_ARB
    GLuint program = 0;          // GLSL program object in use
    GLuint framebuffer = 0;      // bound to GL_FRAMEBUFFER_EXT
    GLuint renderbuffer = 0;     // bound to GL_RENDERBUFFER_EXT
    bool depthMaskLocked = false;   // while set, SetDepthMask is ignored; BeginFrame clears it
    bool stencilMaskLocked = false; // while set, SetStencilMask is ignored

    StateContext() = default;
    // activeUnit points into the record itself, so copies re-aim it.
    StateContext(const StateContext& other) { *this = other; }
    StateContext& operator=(const StateContext& other);
};

// Capabilities found by extension detection and the switches that use them.
// Booleans are registry storage (one byte, 0 or 1).
struct StateCapabilities {
    bool perPixelLighting = false;   // r_hasPerPixelLighting; never set by detection
    int maxTextureUnits = 0;         // GL_MAX_TEXTURE_UNITS_ARB: fixed-function units
    bool cubeMap = false;            // GL_ARB_texture_cube_map
    bool anisotropic = false;        // r_hasTextureAnisotropic
    float maxAnisotropy = 0.0f;      // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
    bool multisample = false;        // GL_ARB_multisample with WGL_ARB_multisample
    bool generateMipmap = false;     // GL_SGIS_generate_mipmap
    bool textureCompression = false; // r_hasTextureCompression
    bool vertexProgram = false;      // r_hasVertexProgram; never set by detection
    bool registerCombiners = false;  // r_hasRegisterCombiners; never set by detection
    bool vertexBufferObject = false; // r_hasVertexBufferObject
    bool glsl = false;               // r_hasGLSL
    bool multitexture = false;       // GL_ARB_multitexture
    bool framebufferObject = false;  // GL_EXT_framebuffer_object
    bool textureBuffer = false;      // GL_ARB_texture_buffer_object
    bool useVertexProgram = false;       // r_ext_vertexProgram
    bool useAnisotropic = false;         // r_ext_anisotropicFiltering
    bool useTextureCompression = false;  // r_ext_textureCompression
    bool useVertexBufferObject = false;  // r_ext_vertexBufferObject
    bool useShaderObjects = false;       // r_ext_shaderObjects
};

class StateManager : public CSingleton<StateManager> {
public:
    StateManager();

    // --- Contexts -------------------------------------------------------
    // Hands out the next record index. When all eight are taken it reports an
    // assertion and returns STATEMANAGER_MAX_CONTEXT_COUNT, which SetContext refuses.
    uint32_t CreateContext();
    // Selects a record (no GL call); an index of 8 or more is refused with an assertion.
    void SetContext(uint32_t context);
    // Clears every capability and switch, hands out no records, selects record 0
    // and clears its buffer, program, framebuffer and renderbuffer (cache only).
    void Reset();
    uint32_t GetNumContexts() const { return m_numContexts; }
    uint32_t GetContextIndex() const { return m_currentIndex; }
    // The selected record; callers set and clear its two mask locks directly.
    StateContext& Current() { return *m_current; }
    StateContext& GetContext(uint32_t index) { return m_contexts[index < STATEMANAGER_MAX_CONTEXT_COUNT ? index : 0]; }

    StateCapabilities& Caps() { return m_caps; }
    const StateCapabilities& Caps() const { return m_caps; }
    // GLSL programs are used only when both r_hasGLSL and r_ext_shaderObjects are on.
    bool UsesShaderObjects() const { return m_caps.glsl && m_caps.useShaderObjects; }

    // --- Whole-state operations (GL calls made unconditionally) ---------
    // Puts the selected context into the engine's default state and records it.
    void ResetState();
    // Program 0, every texture unit unbound with 2D texturing on (units the
    // fixed-function pipeline lacks: off), unit 0 active, array buffer,
    // framebuffer and renderbuffer 0.
    void ResetBindings();
    // Unbinds the texture of every unit and switches cube maps off; the active unit is kept.
    void UnbindAllTextures();

    // --- Single-state setters (GL call only on a change) -----------------
    // Blending follows: off for (GL_ONE, GL_ZERO), on otherwise.
    void SetBlendFunc(GLenum src, GLenum dst);
    void SetLighting(bool on);
    void SetDepthTest(bool on);
    void SetAlphaTest(bool on);
    void SetBlend(bool on);
    void SetCullFace(bool on);
    void SetStencilTest(bool on);
    void SetDepthFunc(GLenum func);
    void SetAlphaFunc(GLenum func, float ref);
    void SetCullMode(GLenum mode);
    void SetDepthMask(bool on);   // ignored while depthMaskLocked
    void SetStencilMask(bool on); // ignored while stencilMaskLocked
    void SetColorMask(bool r, bool g, bool b, bool a);
    void SetStencilFunc(GLenum func, GLint ref, GLuint mask);
    void SetStencilOp(GLenum fail, GLenum depthFail, GLenum pass);
    void SetTexture2D(bool on);   // the active unit
    void SetCubeMap(bool on);     // the active unit; needs the cube-map capability
    // unit is GL_TEXTURE0_ARB + index; needs multitexture for any unit but 0.
    // Selects the client unit too, for the fixed-function units that have one.
    void SetActiveTexture(GLenum unit);
    // Compares the name only; binding 0 to GL_TEXTURE_CUBE_MAP also switches
    // cube-map texturing off on the unit.
    void BindTexture(GLenum target, GLuint texture);
    void UseProgram(GLuint program);
    void BindArrayBuffer(GLuint buffer);             // needs vertex buffer objects
    void BindFramebuffer(GLuint framebuffer);        // needs framebuffer objects
    void BindRenderbuffer(GLuint renderbuffer);      // needs framebuffer objects

    // The filters to use for requested ones at the selected record's texture quality.
    void FilterForQuality(GLenum& minFilter, GLenum& magFilter) const;

    // Registers r_textureQuality, the r_ext_ switches and the read-only r_has variables.
    void RegisterCommands();

private:
    void SetCapability(bool& cached, GLenum cap, bool on);
    void SelectUnit(int index); // cache only

    StateContext m_contexts[STATEMANAGER_MAX_CONTEXT_COUNT];
    StateContext* m_current;
    uint32_t m_currentIndex = 0;
    uint32_t m_numContexts = 0; // records handed out, 0..8
    StateCapabilities m_caps;
};

inline StateManager& States()
{
    return StateManager::GetInstance();
}
