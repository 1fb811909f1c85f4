#include "shader/shaderstagefixed.h"

#include "core/assert.h"
#include "core/clock.h"
#include "math/wave.h"
#include "gl/statemanager.h"
#include "texture/texturemanager.h"

// Units above 0 that a pass clears, so that textures of an earlier multi-unit
// pass never blend into a single-texture one.
#define STAGEFIXED_CLEARED_UNITS 8

ShaderStageFixed::ShaderStageFixed()
{
    Reset();
}

ShaderStageFixed::~ShaderStageFixed()
{
    // At process exit the texture list may already be gone with its textures.
    if (TextureManager::HasInstance())
        ReleaseTexture();
}

bool ShaderStageFixed::Reset()
{
    ResetCommon();
    m_textureName = "$default";
    ReleaseTexture();
    // Without built-in textures (no renderer yet) the stage holds none until Load.
    m_texture = Textures().GetDefault();
    if (m_texture)
        m_texture->AddRef();
    m_textureWidth = m_textureHeight = 0;
    m_wrapS = m_wrapT = GL_REPEAT;
    m_minFilter = GL_LINEAR_MIPMAP_LINEAR;
    m_magFilter = GL_LINEAR;
    m_numTCMod = 0;
    m_sphereMap = false;
    m_pivot[0] = m_pivot[1] = 0.5f;
    m_normalMap = false;
    m_luminanceMap = false;
    m_specular = 1.0f;
    m_rgbGen = RGBGEN_VERTEX;
    m_rgbWave = 0;
    for (int i = 0; i < 4; ++i) {
        m_rgbParams[i] = 1.0f;
        m_baseColor[i] = 1.0f;
        m_currentColor[i] = 1.0f;
    }
    return true;
}

void ShaderStageFixed::SetColor(const float* rgba)
{
    ShaderStage::SetColor(rgba);
    if (rgba)
        for (int i = 0; i < 4; ++i)
            m_baseColor[i] = rgba[i];
}

void ShaderStageFixed::RefreshTextureSize()
{
    if (!m_texture)
        return;
    m_textureWidth = m_texture->width;
    m_textureHeight = m_texture->height;
}

void ShaderStageFixed::Load(const char* /*shaderName*/, unsigned /*stageIndex*/)
{
    ReleaseTexture();
    m_texture = Textures().GetTexture(m_textureName.c_str(), true, !m_normalMap, m_normalMap);
    m_texture->AddRef();
}

void ShaderStageFixed::ReleaseTexture()
{
    if (m_texture) {
        m_texture->Release();
        m_texture = nullptr;
    }
}

bool ShaderStageFixed::UsesFrameBuffer() const
{
    return m_texture && m_texture == Textures().GetFrameBuffer();
}

void ShaderStageFixed::AddTcMod(unsigned /*texIdx*/, int kind, const float params[STAGE_NUM_TCMOD_PARAMS])
{
    if (m_numTCMod >= STAGE_MAX_TCMODS)
        return;
    ShaderTcMod_Set(m_tcMods[m_numTCMod++], kind, params);
    ShaderTcMod_Pivot(m_tcMods, m_numTCMod, m_pivot);
}

void ShaderStageFixed::SetTcMod(unsigned /*texIdx*/, unsigned modIdx, int kind,
                                const float params[STAGE_NUM_TCMOD_PARAMS])
{
    ASSERT_RETURN(modIdx<m_numTCMod);
    ShaderTcMod_Set(m_tcMods[modIdx], kind, params);
    ShaderTcMod_Pivot(m_tcMods, m_numTCMod, m_pivot);
}

void ShaderStageFixed::SetTextureName(unsigned /*texIdx*/, const char* name)
{
    m_textureName = name ? name : "";
}

void ShaderStageFixed::SetFilter(unsigned /*texIdx*/, GLenum minFilter, GLenum magFilter)
{
    m_minFilter = minFilter;
    m_magFilter = magFilter;
}

void ShaderStageFixed::SetWrap(unsigned /*texIdx*/, GLenum wrapS, GLenum wrapT)
{
    m_wrapS = wrapS;
    m_wrapT = wrapT;
}

// --- Apply --------------------------------------------------------------

void ShaderStageFixed::ClearTextureUnits()
{
    StateManager& states = States();
    if (!states.Caps().multitexture)
        return; // a single-unit driver has no other units to clear
    for (int i = 1; i < STAGEFIXED_CLEARED_UNITS; ++i) {
        const TextureUnitState& unit = states.Current().units[i];
        if (unit.texture == 0 && !unit.cubeMap)
            continue; // nothing to clear: spare the unit switch
        states.SetActiveTexture(GL_TEXTURE0_ARB + i);
        // Unbound on the target it was bound to: binding 0 to 2D would leave
        // a cube map bound there.
        if (unit.texture != 0)
            states.BindTexture(unit.target, 0);
        if (unit.cubeMap)
            states.SetCubeMap(false);
    }
    states.SetActiveTexture(GL_TEXTURE0_ARB);
}

void ShaderStageFixed::BindTexture()
{
    const GLFunctions& gl = GL();
    StateManager& states = States();
    if (!m_texture) {
        states.BindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    m_texture->Bind();
    if (m_texture->target == GL_TEXTURE_CUBE_MAP)
        states.SetCubeMap(true);
    else if (states.Current().activeUnit->cubeMap)
        states.SetCubeMap(false);

    // Parameters belong to the texture object, so they go to the texture's own
    // target; the frame texture has no object until the renderer gives it one.
    if (m_texture->glName == 0)
        return;
    m_texture->SetWrap(m_wrapS, m_wrapT);
    m_texture->SetFilter(m_minFilter, m_magFilter);
    const StateCapabilities& caps = states.Caps();
    if (caps.anisotropic) {
        float anisotropy = 1.0f;
        if (caps.useAnisotropic && caps.maxAnisotropy > 1.0f)
            anisotropy = caps.maxAnisotropy;
        gl.TexParameterf(m_texture->target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
}

int ShaderStageFixed::EvaluateColor(long long t, float out[4]) const
{
    int source = m_rgbGen;
    const float* constant = m_rgbParams;
    if (m_hasColorOverride) {
        source = RGBGEN_TRANSLATE;
        constant = m_colorOverride;
    }
    switch (source) {
    case RGBGEN_TRANSLATE:
        for (int i = 0; i < 4; ++i)
            out[i] = constant[i];
        return RGBGEN_TRANSLATE;
    case RGBGEN_WAVE:
        out[0] = out[1] = out[2] =
            Wave_Evaluate(m_rgbWave, m_rgbParams[0], m_rgbParams[1], m_rgbParams[2], m_rgbParams[3], t);
        out[3] = 1.0f;
        return RGBGEN_WAVE;
    case RGBGEN_LIGHTING:
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return RGBGEN_LIGHTING;
    default: // base, vertex and unknown codes draw like vertex
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return source == RGBGEN_BASE ? RGBGEN_BASE : RGBGEN_VERTEX;
    }
}

void ShaderStageFixed::ApplyColor(long long t)
{
    const GLFunctions& gl = GL();
    switch (EvaluateColor(t, m_currentColor)) {
    case RGBGEN_TRANSLATE:
        gl.Color4f(m_currentColor[0], m_currentColor[1], m_currentColor[2], m_currentColor[3]);
        gl.DisableClientState(GL_COLOR_ARRAY);
        break;
    case RGBGEN_WAVE:
        gl.Color3f(m_currentColor[0], m_currentColor[1], m_currentColor[2]);
        gl.DisableClientState(GL_COLOR_ARRAY);
        break;
    case RGBGEN_LIGHTING:
        break; // GL lighting decides; the colour array stays as it is
    default:
        gl.Color3f(1.0f, 1.0f, 1.0f);
        gl.EnableClientState(GL_COLOR_ARRAY);
        break;
    }
}

void ShaderStageFixed::Apply()
{
    const GLFunctions& gl = GL();
    StateManager& states = States();
    const long long t = Clock_Now();

    if (states.UsesShaderObjects() && states.Current().program != 0)
        states.UseProgram(0);

    states.SetBlendFunc(m_blendSrc, m_blendDst);

    ApplyCullAndDepth();

    // A stage only ever switches lighting off; the shader's pass iteration
    // switches it back on when it ends.
    if (states.Current().lighting && !m_lighting)
        states.SetLighting(false);

    ApplyAlphaTest();

    ClearTextureUnits();
    BindTexture();

    if (m_sphereMap) {
        gl.Enable(GL_TEXTURE_GEN_S);
        gl.Enable(GL_TEXTURE_GEN_T);
    } else {
        gl.Disable(GL_TEXTURE_GEN_S);
        gl.Disable(GL_TEXTURE_GEN_T);
    }

    gl.MatrixMode(GL_TEXTURE);
    gl.LoadIdentity();
    ShaderTcMod_Apply(m_tcMods, m_numTCMod, m_pivot, t);
    gl.MatrixMode(GL_MODELVIEW);

    ApplyColor(t);

    states.SetColorMask(m_colorMask[0], m_colorMask[1], m_colorMask[2], m_colorMask[3]);

    if (states.Current().fog) {
        float color[4];
        GetFogColor(states.Current().fogColor, color);
        gl.Fogfv(GL_FOG_COLOR, color);
    }
}
