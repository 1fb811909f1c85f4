// ShaderStage: one drawing pass of a shader, the common half.
//
// A stage holds a complete description of the GL state of one pass and sets
// it when the pass is applied. This base keeps the state both stage kinds
// share (blending, culling, depth, alpha test, colour and stencil masks,
// lighting, the 2D border sizes and the flare values); the fixed-function
// stage (shaderstagefixed) and the GLSL stage add their textures and the way
// they colour the pass. Stages are created and owned by their Shader, filled
// by a script loader, loaded by Shader::LoadStages and applied once per pass.
//
// Per-draw colour: SetColor gives a colour that overrides the scripted colour
// source for the current draw only. The shader clears it when its pass
// iteration ends (Shader::NextPass), so one client colouring a shared shader
// never changes what the next client of that shader draws.
//
// Time: stages animate with the engine's clock (core/clock.h), so the host
// that installs a clock decides the time of a wave or of $frameTime.
// GL thread only.
#pragma once

#include <GL/glew.h>

#define STAGE_MAX_TCMODS 4 // texture-coordinate modifiers per texture; further ones are dropped
#define STAGE_NUM_TCMOD_PARAMS 6 // numbers a modifier is given

// Texture-coordinate modifier kinds, in the codes the script formats use.
enum ETcModKind {
    TCMOD_SCROLL = 0,
    TCMOD_ROTATE = 1,
    TCMOD_TRANSLATE = 2,
    TCMOD_SCALE = 3,
    TCMOD_TURB = 4,
    TCMOD_STRETCH = 5,
    TCMOD_TRANSFORM = 6,
    TCMOD_NUM_KINDS
};

// Which colour the fog takes during a pass (chosen from the blend factors).
enum EFogColorKind {
    FOGCOLOR_STATE = 0, // the state manager's fog colour
    FOGCOLOR_BLACK = 1, // (0, 0, 0, 0): additive passes
    FOGCOLOR_GREY = 2,  // (0.5, 0.5, 0.5, 0): modulate-by-two passes
    FOGCOLOR_WHITE = 3, // (1, 1, 1, 0): filter passes
    FOGCOLOR_NUM_KINDS
};

// One texture-coordinate modifier: the numbers as given and the values the
// texture matrix is built from.
struct ShaderTcMod {
    int kind = TCMOD_SCROLL;                  // ETcModKind
    int wave = 0;                             // EWaveFunction, stretch only
    float m[4] = {0, 0, 0, 0};                // derived values (see ShaderTcMod_Set)
    float params[STAGE_NUM_TCMOD_PARAMS] = {}; // as given
};

// Fills kind, wave, params and the derived values m0..m3 from the given numbers.
// A transform with a zero image width or height derives the identity block
// (0, 0, 1, 1) instead of dividing by zero; the script parser refuses such lines.
void ShaderTcMod_Set(ShaderTcMod& mod, int kind, const float params[STAGE_NUM_TCMOD_PARAMS]);
// Pivot of rotate and stretch: (0.5, 0.5) divided by every scale modifier in
// list order, so that they turn about the texture's centre. A zero scale
// component leaves that pivot component as it is.
void ShaderTcMod_Pivot(const ShaderTcMod* mods, unsigned count, float pivot[2]);
// Multiplies the current GL matrix on the right by each modifier at timeMs.
void ShaderTcMod_Apply(const ShaderTcMod* mods, unsigned count, const float pivot[2], long long timeMs);

class ShaderStage {
public:
    ShaderStage() = default;
    ShaderStage(const ShaderStage&) = delete;
    ShaderStage& operator=(const ShaderStage&) = delete;

    // --- Virtual operations, in the slot order both stage kinds share -----
    // Back to the defaults of the kind; returns true.
    virtual bool Reset() = 0;
    // Colours the current draw with rgba (copied), overriding the scripted
    // colour source until the shader's pass iteration ends; null drops the override.
    virtual void SetColor(const float* rgba);
    // Sets the GL state of the pass.
    virtual void Apply() = 0;
    // Copies the size of the stage's texture, where the kind has one.
    virtual void RefreshTextureSize() {}
    // Takes the stage's textures (and program) by name; shaderName and
    // stageIndex are for the messages of kinds that report problems.
    virtual void Load(const char* shaderName, unsigned stageIndex) = 0;
    // Drops the texture references the stage holds.
    virtual void ReleaseTexture() = 0;
    // Whether the stage samples the built-in $framebuffer.
    virtual bool UsesFrameBuffer() const = 0;
    // The texture-indexed operations; a kind with one texture ignores texIdx.
    virtual void AddTcMod(unsigned texIdx, int kind, const float params[STAGE_NUM_TCMOD_PARAMS]) = 0;
    virtual void SetTcMod(unsigned texIdx, unsigned modIdx, int kind, const float params[STAGE_NUM_TCMOD_PARAMS]) = 0;
    virtual void SetTextureName(unsigned texIdx, const char* name) = 0;
    virtual void SetFilter(unsigned texIdx, GLenum minFilter, GLenum magFilter) = 0;
    virtual void SetWrap(unsigned texIdx, GLenum wrapS, GLenum wrapT) = 0;
    virtual ~ShaderStage() = default;

    // --- Non-virtual ----------------------------------------------------
    // Derives m_fogColorKind from the blend factors; run after every blend change.
    void UpdateFogColorKind();
    // The fog colour of m_fogColorKind (kind 0 copies stateColor).
    void GetFogColor(const float stateColor[4], float out[4]) const;
    // Ends the per-draw colour of SetColor.
    void ClearColorOverride() { m_hasColorOverride = false; }
    bool HasColorOverride() const { return m_hasColorOverride; }
    const float* GetColorOverride() const { return m_colorOverride; }
    // The common fixed switches every kind of stage applies the same way:
    // face culling, then depth test, function and writing; the alpha test.
    void ApplyCullAndDepth() const;
    void ApplyAlphaTest() const;

    // --- Common state, written by the loaders ---------------------------
    bool m_isGLSL = false;
    GLenum m_blendSrc = GL_ONE;
    GLenum m_blendDst = GL_ZERO;
    bool m_depthTest = true;
    GLenum m_depthFunc = GL_LEQUAL;
    bool m_depthMask = true;     // depth writing
    bool m_alphaTest = false;
    GLenum m_alphaFunc = GL_GEQUAL;
    float m_alphaRef = 0.75f;    // 0..1
    GLenum m_cullMode = GL_BACK;
    bool m_cullFace = true;
    bool m_colorMask[4] = {true, true, true, true}; // r, g, b, a
    bool m_stencilTest = false;  // the stencil fields are applied by GLSL stages only
    bool m_stencilMask = false;
    GLenum m_stencilFunc = GL_ALWAYS;
    GLint m_stencilRef = 0;
    GLuint m_stencilFuncMask = 0xFFFFFFFFu;
    GLenum m_stencilFail = GL_KEEP;
    GLenum m_stencilDepthFail = GL_KEEP;
    GLenum m_stencilPass = GL_KEEP;
    int m_fogColorKind = FOGCOLOR_STATE; // EFogColorKind
    bool m_lighting = true;      // off: the pass switches GL lighting off
    float m_guiImageSize[2] = {0, 0};       // nine-slice image size, pixels
    float m_guiBorderSize[2] = {0, 0};      // nine-slice screen border, virtual-screen units
    float m_guiImageBorderSize[2] = {0, 0}; // nine-slice image border, pixels
    float m_flare[3] = {0, 0, 0}; // offset along the flare axis (0 point .. 1 screen centre), half-width, half-height

protected:
    // Sets the common fields to their defaults (the kinds' Reset calls it).
    void ResetCommon();

    bool m_hasColorOverride = false;
    float m_colorOverride[4] = {1, 1, 1, 1}; // 0..1, valid while m_hasColorOverride
};
