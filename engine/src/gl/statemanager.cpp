/*
 * Keeps a shadow record of OpenGL state so that setters reach the driver only when a value really
 * changes. The StateManager holds an array of StateContext records, one of them current, plus one
 * capability block. Setters compare a request with the current record, call the GL() table on a
 * difference and then store the new value. ResetState and ResetBindings write GL and the record
 * together, which the skip-if-equal setters rely on. During static initialization the singleton is
 * created, and its console registration and reset callback are handed to the engine.
 */
#include "gl/statemanager.h"

#include "core/assert.h"
#include "core/engine.h"
#include "core/registry.h"

// The 'b' console variables point straight at bool fields of the capability block, so each bool
// must be exactly the one byte the registry stores.
static_assert(sizeof(bool) == 1, "boolean console variables are stored as one byte");

namespace {

// Handed to the engine under ENGINE_REGISTER_STATEMANAGER so the singleton's console variables are
// added to the registry.
void RegisterStateManager()
{
    StateManager::GetInstance().RegisterCommands();
}

// After a release the record describes a context with nothing bound.
void ResetStates()
{
    States().Reset();
}

// The comma expression runs during this file's static initialization. It constructs the singleton,
// then hands both callbacks to the engine, and yields true only so that the variable has a value.
[[maybe_unused]] const bool s_created =
    (StateManager::GetInstance(), Engine_SetRegistration(ENGINE_REGISTER_STATEMANAGER, RegisterStateManager),
     Engine_SetGraphics(ENGINE_GRAPHICS_STATES, {ResetStates, nullptr, true}), true);

// Booleans carry the registry's boolean bounds, which it ignores.
void AddSwitch(const char* name, bool* storage, bool readOnly)
{
    Registry().AddVariable(name, storage, 'b', -100000, 100000, readOnly);
}

} // namespace

// Copied member by member because activeUnit points into units; copied as is, it would keep
// pointing into the source's array.
StateContext& StateContext::operator=(const StateContext& other)
{
    if (this == &other)
        return *this;
    lighting = other.lighting;
    depthMask = other.depthMask;
    stencilMask = other.stencilMask;
    for (int i = 0; i < 4; ++i) {
        colorMask[i] = other.colorMask[i];
        fogColor[i] = other.fogColor[i];
    }
    stencilTest = other.stencilTest;
    stencilFunc = other.stencilFunc;
    stencilRef = other.stencilRef;
    stencilFuncMask = other.stencilFuncMask;
    stencilFail = other.stencilFail;
    stencilDepthFail = other.stencilDepthFail;
    stencilPass = other.stencilPass;
    fog = other.fog;
    depthTest = other.depthTest;
    depthFunc = other.depthFunc;
    alphaTest = other.alphaTest;
    alphaFunc = other.alphaFunc;
    alphaRef = other.alphaRef;
    blend = other.blend;
    blendSrc = other.blendSrc;
    blendDst = other.blendDst;
    cullFace = other.cullFace;
    cullMode = other.cullMode;
    textureQuality = other.textureQuality;
    activeUnitIndex = other.activeUnitIndex;
    for (int i = 0; i < STATEMANAGER_MAX_TEXTURE_UNITS; ++i)
        units[i] = other.units[i];
    // Rebuilt from the copied index after units is copied, so it points into this record's own
    // array.
    activeUnit = &units[activeUnitIndex];
    activeUnitEnum = other.activeUnitEnum;
    arrayBuffer = other.arrayBuffer;
    program = other.program;
    framebuffer = other.framebuffer;
    renderbuffer = other.renderbuffer;
    depthMaskLocked = other.depthMaskLocked;
    stencilMaskLocked = other.stencilMaskLocked;
    return *this;
}

// m_current must always point into m_contexts; it starts at record 0.
StateManager::StateManager() : m_current(&m_contexts[0]) {}

// --- Contexts -----------------------------------------------------------

uint32_t StateManager::CreateContext()
{
    // Indices are handed out in creation order and restart at 0 after Reset. A full table yields
    // STATEMANAGER_MAX_CONTEXT_COUNT, which SetContext's bound check rejects.
    ASSERT_RETURN(m_numContexts<STATEMANAGER_MAX_CONTEXT_COUNT, STATEMANAGER_MAX_CONTEXT_COUNT);
    return m_numContexts++;
}

void StateManager::SetContext(uint32_t context)
{
    ASSERT_RETURN(context<STATEMANAGER_MAX_CONTEXT_COUNT);
    // Nothing is sent to GL, so the chosen record must already describe the GL context that is
    // current; otherwise later setters skip calls they need.
    if (context == m_currentIndex)
        return;
    m_currentIndex = context;
    m_current = &m_contexts[context];
}

void StateManager::Reset()
{
    // r_textureQuality lives in record 0 and is not a capability: it survives.
    m_caps = StateCapabilities();
    m_numContexts = 0;
    m_currentIndex = 0;
    m_current = &m_contexts[0];
    // Only the binding names of record 0 are cleared. Its switches and masks, and every field of
    // the other records, keep their values until ResetState writes them.
    m_current->arrayBuffer = 0;
    m_current->program = 0;
    m_current->framebuffer = 0;
    m_current->renderbuffer = 0;
}

// --- Whole-state operations ---------------------------------------------

void StateManager::SelectUnit(int index)
{
    // Only the record moves; callers issue the GL call themselves. Index 2 gives activeUnit
    // &units[2] and activeUnitEnum GL_TEXTURE0_ARB + 2. Callers in this file pass 0 or an index
    // that SetActiveTexture has checked.
    StateContext& c = *m_current;
    c.activeUnitIndex = index;
    c.activeUnit = &c.units[index];
    c.activeUnitEnum = GL_TEXTURE0_ARB + index;
}

void StateManager::ResetState()
{
    const GLFunctions& gl = GL();
    StateContext& c = *m_current;

    // The client arrays are enabled in GL, but the record has no field for them.
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.EnableClientState(GL_NORMAL_ARRAY);

    gl.Enable(GL_CULL_FACE);
    c.cullFace = true;
    gl.CullFace(GL_BACK);
    c.cullMode = GL_BACK;
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    for (bool& channel : c.colorMask)
        channel = true;
    gl.Disable(GL_LIGHTING);
    c.lighting = false;
    gl.Disable(GL_FOG);
    c.fog = false;
    // The depth and stencil locks are cleared so that later SetDepthMask and SetStencilMask calls
    // are honoured again.
    c.depthMaskLocked = false;
    gl.DepthMask(GL_TRUE);
    c.depthMask = true;
    gl.Enable(GL_DEPTH_TEST);
    c.depthTest = true;
    gl.DepthFunc(GL_LEQUAL);
    c.depthFunc = GL_LEQUAL;
    gl.Disable(GL_ALPHA_TEST);
    c.alphaTest = false;
    gl.AlphaFunc(GL_ALWAYS, 0.0f);
    c.alphaFunc = GL_ALWAYS;
    c.alphaRef = 0.0f;
    gl.Disable(GL_BLEND);
    c.blend = false;
    gl.BlendFunc(GL_ONE, GL_ZERO);
    c.blendSrc = GL_ONE;
    c.blendDst = GL_ZERO;
    c.stencilMaskLocked = false;
    // The stencil mask is recorded as a bool: false stands for 0 and true for 0xFFFFFFFF, the only
    // two values SetStencilMask writes.
    gl.StencilMask(0);
    c.stencilMask = false;
    gl.StencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    c.stencilFunc = GL_ALWAYS;
    c.stencilRef = 0;
    c.stencilFuncMask = 0xFFFFFFFFu;
    gl.Disable(GL_STENCIL_TEST);
    c.stencilTest = false;
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    c.stencilFail = c.stencilDepthFail = c.stencilPass = GL_KEEP;

    // This binding lands on whichever unit GL has active, which is the one the
    // record names as long as the record was valid before.
    gl.BindTexture(GL_TEXTURE_2D, 0);
    c.activeUnit->texture = 0;
    c.activeUnit->target = GL_TEXTURE_2D;
    // Level 3 is the one at which FilterForQuality leaves requested filters unchanged.
    c.textureQuality = 3;

    // Unit 0 is made active in GL too, and its switches are written as they are
    // recorded, so that the record describes the context exactly.
    if (m_caps.multitexture) {
        gl.ClientActiveTexture(GL_TEXTURE0_ARB);
        gl.ActiveTexture(GL_TEXTURE0_ARB);
    }
    SelectUnit(0);
    TextureUnitState& unit = c.units[0];
    // Unit 0 gets 2D texturing on. Cube maps are disabled in GL only when supported but recorded
    // off either way, since without support they can never be on.
    gl.Enable(GL_TEXTURE_2D);
    unit.texture2D = true;
    if (m_caps.cubeMap)
        gl.Disable(GL_TEXTURE_CUBE_MAP);
    unit.cubeMap = false;
    gl.BindTexture(GL_TEXTURE_2D, 0);
    unit.texture = 0;
    unit.target = GL_TEXTURE_2D;
}

void StateManager::ResetBindings()
{
    const GLFunctions& gl = GL();
    StateContext& c = *m_current;

    // Each reset call is issued only when its extension exists, because otherwise the entry point
    // may be absent.
    if (m_caps.glsl) {
        gl.UseProgramObject(0);
        c.program = 0;
    }
    if (m_caps.multitexture) {
        // Every unit the record holds is visited, including those at or past maxTextureUnits. With
        // maxTextureUnits 4, any unit from index 4 up gets ActiveTexture and a 0 bind, but no
        // ClientActiveTexture, Enable or cube-map Disable, and is recorded with texture2D false.
        for (int i = 0; i < STATEMANAGER_MAX_TEXTURE_UNITS; ++i) {
            TextureUnitState& unit = c.units[i];
            if (i < m_caps.maxTextureUnits)
                gl.ClientActiveTexture(GL_TEXTURE0_ARB + i);
            gl.ActiveTexture(GL_TEXTURE0_ARB + i);
            gl.BindTexture(GL_TEXTURE_2D, 0);
            // Units past the fixed-function ones only sample for GLSL; enabling
            // 2D texturing there is an error, and GL keeps them off.
            unit.texture2D = i < m_caps.maxTextureUnits;
            if (unit.texture2D)
                gl.Enable(GL_TEXTURE_2D);
            if (m_caps.cubeMap && i < m_caps.maxTextureUnits)
                gl.Disable(GL_TEXTURE_CUBE_MAP);
            unit.cubeMap = false;
            unit.texture = 0;
            unit.target = GL_TEXTURE_2D;
        }
        // Unit 0 is left active in GL to match the SelectUnit(0) that follows.
        gl.ClientActiveTexture(GL_TEXTURE0_ARB);
        gl.ActiveTexture(GL_TEXTURE0_ARB);
    }
    SelectUnit(0);
    if (m_caps.vertexBufferObject)
        gl.BindBuffer(GL_ARRAY_BUFFER_ARB, 0);
    c.arrayBuffer = 0;
    // Recording 0 without telling GL would let a later Bind...(0) be skipped
    // while GL still holds the old object.
    if (m_caps.framebufferObject) {
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        gl.BindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
    }
    c.framebuffer = 0;
    c.renderbuffer = 0;
}

void StateManager::UnbindAllTextures()
{
    // Saved as an enum so that the final SetActiveTexture puts both GL and the record back on the
    // caller's unit.
    const GLenum remembered = m_current->activeUnitEnum;
    // Without multitexture, SetActiveTexture never moves off unit 0, so a longer loop would only
    // revisit it.
    const int count = m_caps.multitexture ? STATEMANAGER_MAX_TEXTURE_UNITS : 1;
    for (int i = 0; i < count; ++i) {
        SetActiveTexture(GL_TEXTURE0_ARB + i);
        TextureUnitState& unit = *m_current->activeUnit;
        if (unit.texture != 0) {
            // Only units holding a texture get a GL call; empty units cost nothing.
            GL().BindTexture(GL_TEXTURE_2D, 0);
            unit.texture = 0;
            unit.target = GL_TEXTURE_2D;
        }
        if (m_caps.cubeMap && unit.cubeMap) {
            GL().Disable(GL_TEXTURE_CUBE_MAP);
            unit.cubeMap = false;
        }
    }
    SetActiveTexture(remembered);
}

// --- Single-state setters -----------------------------------------------

void StateManager::SetCapability(bool& cached, GLenum cap, bool on)
{
    // Shared by all on/off setters. cached is a field of the current record or of its active unit,
    // so the GL call and the stored value change together. Calling SetDepthTest(true) twice issues
    // one Enable(GL_DEPTH_TEST).
    if (cached == on)
        return;
    if (on)
        GL().Enable(cap);
    else
        GL().Disable(cap);
    cached = on;
}

void StateManager::SetBlendFunc(GLenum src, GLenum dst)
{
    StateContext& c = *m_current;
    // The factors decide blending. (GL_ONE, GL_ZERO) passes the source colour through unchanged,
    // the same as no blending, so that pair disables GL_BLEND and any other pair enables it.
    // SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) turns blending on, and a later
    // SetBlendFunc(GL_ONE, GL_ZERO) turns it off.
    if (c.blendSrc != src || c.blendDst != dst) {
        GL().BlendFunc(src, dst);
        c.blendSrc = src;
        c.blendDst = dst;
    }
    SetBlend(!(src == GL_ONE && dst == GL_ZERO));
}

void StateManager::SetLighting(bool on)
{
    SetCapability(m_current->lighting, GL_LIGHTING, on);
}

void StateManager::SetDepthTest(bool on)
{
    SetCapability(m_current->depthTest, GL_DEPTH_TEST, on);
}

void StateManager::SetAlphaTest(bool on)
{
    SetCapability(m_current->alphaTest, GL_ALPHA_TEST, on);
}

void StateManager::SetBlend(bool on)
{
    SetCapability(m_current->blend, GL_BLEND, on);
}

void StateManager::SetCullFace(bool on)
{
    SetCapability(m_current->cullFace, GL_CULL_FACE, on);
}

void StateManager::SetStencilTest(bool on)
{
    SetCapability(m_current->stencilTest, GL_STENCIL_TEST, on);
}

void StateManager::SetDepthFunc(GLenum func)
{
    if (m_current->depthFunc == func)
        return;
    GL().DepthFunc(func);
    m_current->depthFunc = func;
}

void StateManager::SetAlphaFunc(GLenum func, float ref)
{
    StateContext& c = *m_current;
    // The reference is compared exactly, so only a bit-identical float skips the call.
    if (c.alphaFunc == func && c.alphaRef == ref)
        return;
    GL().AlphaFunc(func, ref);
    c.alphaFunc = func;
    c.alphaRef = ref;
}

void StateManager::SetCullMode(GLenum mode)
{
    if (m_current->cullMode == mode)
        return;
    GL().CullFace(mode);
    m_current->cullMode = mode;
}

void StateManager::SetDepthMask(bool on)
{
    StateContext& c = *m_current;
    // While locked, every request is dropped; GL and the record keep the value they had when the
    // lock was set.
    if (c.depthMaskLocked || c.depthMask == on)
        return;
    GL().DepthMask(on ? GL_TRUE : GL_FALSE);
    c.depthMask = on;
}

void StateManager::SetStencilMask(bool on)
{
    StateContext& c = *m_current;
    if (c.stencilMaskLocked || c.stencilMask == on)
        return;
    // true writes all stencil bits, false writes none.
    GL().StencilMask(on ? 0xFFFFFFFFu : 0u);
    c.stencilMask = on;
}

void StateManager::SetColorMask(bool r, bool g, bool b, bool a)
{
    StateContext& c = *m_current;
    if (c.colorMask[0] == r && c.colorMask[1] == g && c.colorMask[2] == b && c.colorMask[3] == a)
        return;
    GL().ColorMask(r, g, b, a);
    c.colorMask[0] = r;
    c.colorMask[1] = g;
    c.colorMask[2] = b;
    c.colorMask[3] = a;
}

void StateManager::SetStencilFunc(GLenum func, GLint ref, GLuint mask)
{
    StateContext& c = *m_current;
    if (c.stencilFunc == func && c.stencilRef == ref && c.stencilFuncMask == mask)
        return;
    GL().StencilFunc(func, ref, mask);
    c.stencilFunc = func;
    c.stencilRef = ref;
    c.stencilFuncMask = mask;
}

void StateManager::SetStencilOp(GLenum fail, GLenum depthFail, GLenum pass)
{
    StateContext& c = *m_current;
    if (c.stencilFail == fail && c.stencilDepthFail == depthFail && c.stencilPass == pass)
        return;
    GL().StencilOp(fail, depthFail, pass);
    c.stencilFail = fail;
    c.stencilDepthFail = depthFail;
    c.stencilPass = pass;
}

void StateManager::SetTexture2D(bool on)
{
    // Acts on the active unit, so SetActiveTexture must select the unit first.
    SetCapability(m_current->activeUnit->texture2D, GL_TEXTURE_2D, on);
}

void StateManager::SetCubeMap(bool on)
{
    // Without cube-map support the record stays false and nothing is sent.
    if (!m_caps.cubeMap)
        return;
    SetCapability(m_current->activeUnit->cubeMap, GL_TEXTURE_CUBE_MAP, on);
}

void StateManager::SetActiveTexture(GLenum unit)
{
    // Checked as unsigned so that enums below GL_TEXTURE0_ARB wrap to huge indices.
    const GLenum index = unit - GL_TEXTURE0_ARB;
    ASSERT_RETURN(index<STATEMANAGER_MAX_TEXTURE_UNITS);
    StateContext& c = *m_current;
    // The comparison uses the enum, so reselecting the active unit costs nothing.
    if (c.activeUnitEnum == unit)
        return;
    // On a single-unit driver the record stays on unit 0 whatever is asked, so per-unit setters
    // keep acting on unit 0.
    if (!m_caps.multitexture)
        return; // a single-unit driver has nothing to select
    // Units past the fixed-function ones have no texture-coordinate array to
    // select; asking for one is an error.
    if (static_cast<int>(index) < m_caps.maxTextureUnits)
        GL().ClientActiveTexture(unit);
    GL().ActiveTexture(unit);
    SelectUnit(static_cast<int>(index));
}

void StateManager::BindTexture(GLenum target, GLuint texture)
{
    TextureUnitState& unit = *m_current->activeUnit;
    // The comparison ignores target: only the name decides whether the bind is skipped.
    if (unit.texture == texture)
        return;
    GL().BindTexture(target, texture);
    unit.texture = texture;
    unit.target = target;
    // Binding cube-map name 0 also switches cube-map texturing off for the unit, in GL and in the
    // record.
    if (target == GL_TEXTURE_CUBE_MAP && texture == 0 && unit.cubeMap) {
        GL().Disable(GL_TEXTURE_CUBE_MAP);
        unit.cubeMap = false;
    }
}

void StateManager::UseProgram(GLuint program)
{
    // Skipped when shader objects are not in use or the program is already current.
    if (!UsesShaderObjects() || m_current->program == program)
        return;
    GL().UseProgramObject(program);
    m_current->program = program;
}

void StateManager::BindArrayBuffer(GLuint buffer)
{
    if (!m_caps.vertexBufferObject || m_current->arrayBuffer == buffer)
        return;
    GL().BindBuffer(GL_ARRAY_BUFFER_ARB, buffer);
    m_current->arrayBuffer = buffer;
}

void StateManager::BindFramebuffer(GLuint framebuffer)
{
    // Without the capability the entry point may be absent, so neither GL nor the record is
    // touched.
    if (!m_caps.framebufferObject || m_current->framebuffer == framebuffer)
        return;
    GL().BindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer);
    m_current->framebuffer = framebuffer;
}

void StateManager::BindRenderbuffer(GLuint renderbuffer)
{
    if (!m_caps.framebufferObject || m_current->renderbuffer == renderbuffer)
        return;
    GL().BindRenderbuffer(GL_RENDERBUFFER_EXT, renderbuffer);
    m_current->renderbuffer = renderbuffer;
}

void StateManager::FilterForQuality(GLenum& minFilter, GLenum& magFilter) const
{
    // Levels run 1 to 3: 3 keeps the requested filters, 2 keeps linear sampling but drops blending
    // between mipmaps, and 1 forces nearest sampling. (GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR) becomes
    // (GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR) at 2 and (GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST) at 1.
    const int quality = m_current->textureQuality;
    if (quality == 3)
        return;
    magFilter = (quality > 1 && magFilter == GL_LINEAR) ? GL_LINEAR : GL_NEAREST;
    switch (minFilter) {
    case GL_LINEAR:
        minFilter = quality == 1 ? GL_NEAREST : GL_LINEAR;
        break;
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_LINEAR:
        minFilter = quality == 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
        break;
    // Any other min filter, GL_NEAREST_MIPMAP_LINEAR included, becomes GL_NEAREST and loses
    // mipmapping.
    default:
        minFilter = GL_NEAREST;
        break;
    }
}

void StateManager::RegisterCommands()
{
    // Bound to record 0 only, with the range 1 to 3; other records keep their own copies.
    Registry().AddVariable("r_textureQuality", &m_contexts[0].textureQuality, 'i', 1, 3, false);
    AddSwitch("r_ext_anisotropicFiltering", &m_caps.useAnisotropic, false);
    AddSwitch("r_ext_textureCompression", &m_caps.useTextureCompression, false);
    AddSwitch("r_ext_vertexProgram", &m_caps.useVertexProgram, false);
    AddSwitch("r_ext_vertexBufferObject", &m_caps.useVertexBufferObject, false);
    AddSwitch("r_ext_shaderObjects", &m_caps.useShaderObjects, false);
    // The r_has switches are registered read-only, so the console can show them but not change
    // them; the r_ext switches above are writable.
    AddSwitch("r_hasPerPixelLighting", &m_caps.perPixelLighting, true);
    AddSwitch("r_hasRegisterCombiners", &m_caps.registerCombiners, true);
    AddSwitch("r_hasTextureAnisotropic", &m_caps.anisotropic, true);
    AddSwitch("r_hasTextureCompression", &m_caps.textureCompression, true);
    AddSwitch("r_hasVertexBufferObject", &m_caps.vertexBufferObject, true);
    AddSwitch("r_hasVertexProgram", &m_caps.vertexProgram, true);
    AddSwitch("r_hasGLSL", &m_caps.glsl, true);
}
