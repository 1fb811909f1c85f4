/*
 * Holds two parts of stage drawing. The ShaderTcMod functions work in three steps: Set turns a
 * modifier's script numbers into the factors kept in m, once at load; Pivot derives the centre for
 * rotate and stretch from a list's scale modifiers; and Apply multiplies each modifier of the
 * list, in order, onto the current GL matrix for time t. The ShaderStage methods manage a stage's
 * common render state: ResetCommon sets the defaults, UpdateFogColorKind derives the fog colour
 * from the blend pair, and the Apply methods pass cull, depth and alpha test to the state manager.
 */
#include "shader/shaderstage.h"

#include <cmath>

#include "gl/glfunctions.h"
#include "gl/statemanager.h"
#include "math/wave.h"

// --- Texture-coordinate modifiers ---------------------------------------

void ShaderTcMod_Set(ShaderTcMod& mod, int kind, const float p[STAGE_NUM_TCMOD_PARAMS])
{
    mod.kind = kind;
    mod.wave = 0;
    for (int i = 0; i < STAGE_NUM_TCMOD_PARAMS; ++i)
        mod.params[i] = p[i];
    for (float& m : mod.m)
        m = 0.0f;

    // Example: scroll 1 0 gives m[0] = -0.001, so Apply translates by -1 at t = 1000; rotate 90
    // likewise gives m[0] = -0.09, a turn of -90 degrees at t = 1000.
    switch (kind) {
    case TCMOD_SCROLL:
        mod.m[0] = -0.001f * p[0];
        mod.m[1] = -0.001f * p[1];
        break;
    case TCMOD_ROTATE:
        mod.m[0] = -0.001f * p[0];
        break;
    case TCMOD_TRANSLATE:
        mod.m[0] = -p[0];
        mod.m[1] = -p[1];
        break;
    case TCMOD_SCALE:
        mod.m[0] = p[0];
        mod.m[1] = p[1];
        break;
    case TCMOD_TURB:
        mod.m[0] = p[0];
        mod.m[1] = p[1];
        mod.m[2] = 0.001f * p[2];
        mod.m[3] = 0.001f * p[3];
        break;
    case TCMOD_STRETCH:
        mod.wave = static_cast<int>(p[0]);
        mod.m[0] = p[1];
        mod.m[1] = p[2];
        mod.m[2] = 0.001f * p[3];
        mod.m[3] = 0.001f * p[4];
        break;
    case TCMOD_TRANSFORM: {
        const float w = p[0], h = p[1];
        // A zero size leaves an identity scale and no offset.
        if (w == 0.0f || h == 0.0f) {
            mod.m[2] = mod.m[3] = 1.0f;
            break;
        }
        // Example: a 256 by 256 image with the region x 64, y 0, 128 wide and 64 high gives m =
        // 0.25, 0.75, 0.5, 0.25. Then s runs over 0.25 to 0.75 and t over 0.75 to 1.0, which are
        // the image's top rows.
        mod.m[0] = p[2] / w;
        mod.m[1] = (h - p[3] - p[5]) / h; // the image's y runs down, t runs up
        mod.m[2] = p[4] / w;
        mod.m[3] = p[5] / h;
        break;
    }
    default:
        break;
    }
}

void ShaderTcMod_Pivot(const ShaderTcMod* mods, unsigned count, float pivot[2])
{
    // Each scale divides the centre by its factors, skipping zeros; for example, scale 2 4 gives
    // (0.25, 0.125). Rotate and stretch translate to this point, then back by 0.5.
    pivot[0] = 0.5f;
    pivot[1] = 0.5f;
    for (unsigned i = 0; i < count; ++i) {
        if (mods[i].kind != TCMOD_SCALE)
            continue;
        if (mods[i].m[0] != 0.0f)
            pivot[0] /= mods[i].m[0];
        if (mods[i].m[1] != 0.0f)
            pivot[1] /= mods[i].m[1];
    }
}

void ShaderTcMod_Apply(const ShaderTcMod* mods, unsigned count, const float pivot[2], long long t)
{
    const GLFunctions& gl = GL();
    const double time = static_cast<double>(t);
    for (unsigned i = 0; i < count; ++i) {
        const ShaderTcMod& mod = mods[i];
        switch (mod.kind) {
        case TCMOD_SCROLL:
            gl.Translatef(static_cast<float>(mod.m[0] * time), static_cast<float>(mod.m[1] * time), 0.0f);
            break;
        case TCMOD_ROTATE: {
            // Whole turns are dropped in double so that the angle keeps its
            // precision after hours of running.
            const float degrees = static_cast<float>(std::fmod(mod.m[0] * time, 360.0));
            gl.Translatef(pivot[0], pivot[1], 0.0f);
            gl.Rotatef(degrees, 0.0f, 0.0f, 1.0f);
            gl.Translatef(-0.5f, -0.5f, 0.0f);
            break;
        }
        case TCMOD_TRANSLATE:
            gl.Translatef(mod.m[0], mod.m[1], 0.0f);
            break;
        case TCMOD_SCALE:
            gl.Scalef(mod.m[0], mod.m[1], 0.0f);
            break;
        case TCMOD_TURB: {
            // The phase is added after the frequency here, unlike in the waves.
            const double a = time * mod.m[3] + mod.m[2];
            const double twoPi = 2.0 * M_PI;
            gl.Scalef(static_cast<float>(1.0 + 0.2 * (mod.m[0] + mod.m[1] * std::sin(twoPi * a))),
                      static_cast<float>(1.0 + 0.2 * (mod.m[0] + mod.m[1] * std::sin(twoPi * (a + 0.25)))), 1.0f);
            break;
        }
        case TCMOD_STRETCH: {
            float w = Wave_Evaluate(mod.wave, mod.m[0], mod.m[1], mod.m[2], mod.m[3], t);
            // A zero wave value would make 1 / w a division by zero.
            if (w == 0.0f)
                w = 0.00001f;
            gl.Translatef(pivot[0], pivot[1], 0.0f);
            gl.Scalef(1.0f / w, 1.0f / w, 1.0f);
            gl.Translatef(-0.5f, -0.5f, 0.0f);
            break;
        }
        case TCMOD_TRANSFORM:
            gl.Translatef(mod.m[0], mod.m[1], 0.0f);
            gl.Scalef(mod.m[2], mod.m[3], 0.0f);
            break;
        default:
            break;
        }
    }
}

// --- ShaderStage --------------------------------------------------------

void ShaderStage::SetColor(const float* rgba)
{
    // A null pointer switches the override off and leaves the stored colour as it was.
    m_hasColorOverride = rgba != nullptr;
    if (rgba)
        for (int i = 0; i < 4; ++i)
            m_colorOverride[i] = rgba[i];
}

void ShaderStage::UpdateFogColorKind()
{
    // Each chosen fog colour is one the blend leaves without effect. Black adds nothing under dst
    // GL_ONE. White multiplies by one under GL_ZERO, GL_SRC_COLOR. Grey 0.5 is used for other
    // sources with GL_SRC_COLOR, and undoes the doubling of GL_DST_COLOR, GL_SRC_COLOR. Any other
    // pair uses the state's fog colour.
    if (m_blendDst == GL_ONE)
        m_fogColorKind = FOGCOLOR_BLACK;
    else if (m_blendDst == GL_SRC_COLOR)
        m_fogColorKind = m_blendSrc == GL_ZERO ? FOGCOLOR_WHITE : FOGCOLOR_GREY;
    else
        m_fogColorKind = FOGCOLOR_STATE;
}

void ShaderStage::GetFogColor(const float stateColor[4], float out[4]) const
{
    switch (m_fogColorKind) {
    case FOGCOLOR_BLACK:
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        break;
    case FOGCOLOR_GREY:
        out[0] = out[1] = out[2] = 0.5f;
        out[3] = 0.0f;
        break;
    case FOGCOLOR_WHITE:
        out[0] = out[1] = out[2] = 1.0f;
        out[3] = 0.0f;
        break;
    default:
        for (int i = 0; i < 4; ++i)
            out[i] = stateColor[i];
        break;
    }
}

void ShaderStage::ResetCommon()
{
    // GL_ONE, GL_ZERO is the opaque pair, for which UpdateFogColorKind gives FOGCOLOR_STATE, so
    // these defaults agree with it.
    m_blendSrc = GL_ONE;
    m_blendDst = GL_ZERO;
    m_depthTest = true;
    m_depthFunc = GL_LEQUAL;
    m_depthMask = true;
    m_alphaTest = false;
    // The reference 0.75 and GL_GEQUAL have no effect until m_alphaTest is set.
    m_alphaFunc = GL_GEQUAL;
    m_alphaRef = 0.75f;
    m_cullMode = GL_BACK;
    m_cullFace = true;
    for (bool& channel : m_colorMask)
        channel = true;
    m_stencilTest = false;
    m_stencilMask = false;
    m_stencilFunc = GL_ALWAYS;
    m_stencilRef = 0;
    m_stencilFuncMask = 0xFFFFFFFFu;
    m_stencilFail = m_stencilDepthFail = m_stencilPass = GL_KEEP;
    m_fogColorKind = FOGCOLOR_STATE;
    m_lighting = true;
    for (int i = 0; i < 2; ++i)
        m_guiImageSize[i] = m_guiBorderSize[i] = m_guiImageBorderSize[i] = 0.0f;
    for (float& value : m_flare)
        value = 0.0f;
    m_hasColorOverride = false;
}

void ShaderStage::ApplyCullAndDepth() const
{
    StateManager& states = States();
    if (m_cullFace) {
        states.SetCullFace(true);
        states.SetCullMode(m_cullMode);
    } else {
        states.SetCullFace(false);
    }
    if (m_depthTest) {
        states.SetDepthTest(true);
        states.SetDepthFunc(m_depthFunc);
    } else {
        states.SetDepthTest(false);
    }
    // The depth mask is passed in both cases; the cull mode and the depth function are passed only
    // when their test is on.
    states.SetDepthMask(m_depthMask);
}

void ShaderStage::ApplyAlphaTest() const
{
    StateManager& states = States();
    if (m_alphaTest) {
        states.SetAlphaTest(true);
        states.SetAlphaFunc(m_alphaFunc, m_alphaRef);
    } else {
        states.SetAlphaTest(false);
    }
}
