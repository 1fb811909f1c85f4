/*
 * Draws a shader pass through a GLSL program with up to STAGE_MAX_TEXTURES texture slots, each
 * with its own name, filters, wrap modes and texture-coordinate modifiers, plus named uniforms
 * that carry script values or a constant code. The loaders fill slots, uniforms and the program
 * name through the setters. Load then takes a texture reference for every used slot and the
 * program by name, and ResolveUniforms matches the program's active uniforms to the entries. Apply
 * sets the common state, binds each slot to the unit of its index, puts the program in use and
 * sends the uniform values. ReleaseTexture drops the references and locations but keeps names and
 * values, so Load must follow it before the next Apply.
 */
#include "shader/shaderstageglsl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/assert.h"
#include "core/clock.h"
#include "core/console.h"
#include "gl/glfunctions.h"
#include "gl/statemanager.h"
#include "shader/program.h"
#include "texture/texturemanager.h"

// Every slot selects the texture unit of its index through the state
// manager, so the manager must keep a record for each of them.
static_assert(STAGE_MAX_TEXTURES <= STATEMANAGER_MAX_TEXTURE_UNITS, "a texture slot without a unit record");

namespace {

// Default screen-size source: the width and height of the current GL viewport, which are its
// elements 2 and 3.
void ViewportSize(int& width, int& height)
{
    GLint viewport[4] = {0, 0, 0, 0};
    GL().GetIntegerv(GL_VIEWPORT, viewport);
    width = viewport[2];
    height = viewport[3];
}

// Called by UpdateConstants for $screenSize. ShaderStageGLSL_SetScreenSizeFunction replaces it.
ShaderScreenSizeFunction s_screenSize = ViewportSize;

struct ConstantName {
    const char* name;
    int code;
};

// The constant names a script may give a uniform. The $texSize codes run on from UNIFORM_TEXSIZE0
// by slot index, and UpdateConstants recovers the slot by subtracting that base.
const ConstantName s_constants[] = {
    {"$screenSize", UNIFORM_SCREENSIZE},     {"$frameTime", UNIFORM_FRAMETIME},
    {"$texSize0", UNIFORM_TEXSIZE0 + 0},     {"$texSize1", UNIFORM_TEXSIZE0 + 1},
    {"$texSize2", UNIFORM_TEXSIZE0 + 2},     {"$texSize3", UNIFORM_TEXSIZE0 + 3},
    {"$texSize4", UNIFORM_TEXSIZE0 + 4},     {"$texSize5", UNIFORM_TEXSIZE0 + 5},
    {"$texSize6", UNIFORM_TEXSIZE0 + 6},     {"$texSize7", UNIFORM_TEXSIZE0 + 7},
    {"$objectMatrix", UNIFORM_OBJECTMATRIX}, {"$eyePosition", UNIFORM_EYEPOSITION},
    {"$lightPosition", UNIFORM_LIGHTPOSITION},
};

// Components and value kind of a uniform type; 0 components for the types a
// script cannot give values to (matrices).
int Components(GLenum type, bool& isInteger)
{
    isInteger = false;
    switch (type) {
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2_ARB: return 2;
    case GL_FLOAT_VEC3_ARB: return 3;
    case GL_FLOAT_VEC4_ARB: return 4;
    // Boolean vectors take the integer path, like integer vectors, and are sent with the integer
    // calls.
    case GL_INT_VEC2_ARB:
    case GL_BOOL_VEC2_ARB: isInteger = true; return 2;
    case GL_INT_VEC3_ARB:
    case GL_BOOL_VEC3_ARB: isInteger = true; return 3;
    case GL_INT_VEC4_ARB:
    case GL_BOOL_VEC4_ARB: isInteger = true; return 4;
    case GL_FLOAT_MAT2_ARB:
    case GL_FLOAT_MAT3_ARB:
    case GL_FLOAT_MAT4_ARB: return 0;
    default:
        // GL_INT, GL_BOOL_ARB and every sampler.
        isInteger = true;
        return 1;
    }
}

// The engine clock in milliseconds, as seconds: 2500 ms gives 2.5.
float FrameSeconds()
{
    return static_cast<float>(Clock_Now()) * 0.001f;
}

} // namespace

// Linear search over the table. A null or unknown name gives UNIFORM_NONE.
int ShaderStageGLSL_ConstantCode(const char* name)
{
    for (const ConstantName& entry : s_constants)
        if (name && std::strcmp(entry.name, name) == 0)
            return entry.code;
    return UNIFORM_NONE;
}

// Returned as the base type; it is deleted through the virtual destructor.
ShaderStage* ShaderStageGLSL_Create()
{
    return new ShaderStageGLSL();
}

void ShaderStageGLSL_SetScreenSizeFunction(ShaderScreenSizeFunction function)
{
    // Null puts the viewport source back.
    s_screenSize = function ? function : ViewportSize;
}

ShaderStageGLSL::ShaderStageGLSL()
{
    Reset();
}

ShaderStageGLSL::~ShaderStageGLSL()
{
    ReleaseTexture();
}

// Besides the common defaults, releases every slot's texture and the program, and empties every
// uniform entry. m_isGLSL is set after ResetCommon so that the common reset cannot leave it false.
bool ShaderStageGLSL::Reset()
{
    ResetCommon();
    m_isGLSL = true;
    for (ShaderTextureSlot& slot : m_textures) {
        if (slot.tex)
            slot.tex->Release();
        slot = ShaderTextureSlot();
    }
    m_textureCount = 0;
    for (ShaderUniform& uniform : m_uniforms)
        uniform = ShaderUniform();
    m_numUniforms = 0;
    if (m_program)
        Programs().ReleaseProgram(m_program);
    m_program = nullptr;
    m_hasColor = false;
    m_frameBufferTexture = -1;
    // -1 means that no uniform entry holds that constant.
    m_frameTimeUniform = m_objectMatrixUniform = m_eyePositionUniform = m_lightPositionUniform = -1;
    return true;
}

// The base records the override that Apply reads. m_hasColor and m_color keep a copy of the same
// colour.
void ShaderStageGLSL::SetColor(const float* rgba)
{
    ShaderStage::SetColor(rgba);
    m_hasColor = rgba != nullptr;
    if (rgba)
        std::memcpy(m_color, rgba, sizeof(m_color));
}

// Asserts and gives false for an index past the slots. Every texture-indexed setter then returns
// and changes nothing.
bool ShaderStageGLSL::CheckSlot(unsigned texIdx) const
{
    return ASSERT(texIdx<STAGE_MAX_TEXTURES);
}

void ShaderStageGLSL::AddTcMod(unsigned texIdx, int kind, const float params[STAGE_NUM_TCMOD_PARAMS])
{
    if (!CheckSlot(texIdx))
        return;
    ShaderTextureSlot& slot = m_textures[texIdx];
    // Modifiers past STAGE_MAX_TCMODS are dropped without a message.
    if (slot.numTCMod >= STAGE_MAX_TCMODS)
        return;
    ShaderTcMod_Set(slot.tcMods[slot.numTCMod++], kind, params);
    // The pivot is recomputed over the whole list, because any scale modifier moves the centre of
    // every rotate and stretch.
    ShaderTcMod_Pivot(slot.tcMods, slot.numTCMod, slot.pivot);
}

void ShaderStageGLSL::SetTcMod(unsigned texIdx, unsigned modIdx, int kind, const float params[STAGE_NUM_TCMOD_PARAMS])
{
    if (!CheckSlot(texIdx))
        return;
    ShaderTextureSlot& slot = m_textures[texIdx];
    // A modifier index at or past the slot's count asserts and changes nothing.
    ASSERT_RETURN(modIdx<m_textures[texIdx].numTCMod);
    ShaderTcMod_Set(slot.tcMods[modIdx], kind, params);
    ShaderTcMod_Pivot(slot.tcMods, slot.numTCMod, slot.pivot);
}

void ShaderStageGLSL::SetTextureName(unsigned texIdx, const char* name)
{
    if (!CheckSlot(texIdx))
        return;
    // The count covers the highest named slot. Naming only slot 2 gives a count of 3, and Apply
    // then unbinds the unused slots 0 and 1.
    m_textures[texIdx].used = true;
    m_textures[texIdx].textureName = name ? name : "";
    m_textureCount = std::max(m_textureCount, texIdx + 1);
}

void ShaderStageGLSL::SetFilter(unsigned texIdx, GLenum minFilter, GLenum magFilter)
{
    if (!CheckSlot(texIdx))
        return;
    m_textures[texIdx].minFilter = minFilter;
    m_textures[texIdx].magFilter = magFilter;
}

void ShaderStageGLSL::SetWrap(unsigned texIdx, GLenum wrapS, GLenum wrapT)
{
    if (!CheckSlot(texIdx))
        return;
    m_textures[texIdx].wrapS = wrapS;
    m_textures[texIdx].wrapT = wrapT;
}

void ShaderStageGLSL::SetProgramName(const char* name)
{
    m_programName = name ? name : "";
}

// A name already present returns its existing entry with its values unchanged. When the table is
// full, the call asserts and returns null. Null values give valueCount zeros.
ShaderUniform* ShaderStageGLSL::AddUniform(const char* name, unsigned valueCount, const float* values, int constant)
{
    const std::string key = name ? name : "";
    for (unsigned i = 0; i < m_numUniforms; ++i)
        if (m_uniforms[i].name == key)
            return &m_uniforms[i];
    ASSERT_RETURN((m_numUniforms<STAGE_MAX_UNIFORMS), nullptr);
    ShaderUniform& uniform = m_uniforms[m_numUniforms++];
    uniform = ShaderUniform();
    uniform.name = key;
    uniform.values.assign(valueCount, 0.0f);
    if (values)
        std::copy(values, values + valueCount, uniform.values.begin());
    uniform.constant = constant;
    return &uniform;
}

// Each used slot must hold no texture yet, so a reload needs ReleaseTexture first. When several
// slots name $framebuffer, the last of them is recorded. An empty program name leaves no program,
// and ResolveUniforms then resolves nothing.
void ShaderStageGLSL::Load(const char* /*shaderName*/, unsigned /*stageIndex*/)
{
    for (unsigned i = 0; i < m_textureCount; ++i) {
        ShaderTextureSlot& slot = m_textures[i];
        if (!slot.used)
            continue;
        ASSERT(!m_textures[i].tex);
        slot.tex = Textures().GetTexture(slot.textureName.c_str(), true, true, false);
        slot.tex->AddRef();
        if (slot.textureName == "$framebuffer")
            m_frameBufferTexture = static_cast<int>(i);
    }
    if (m_program) {
        Programs().ReleaseProgram(m_program);
        m_program = nullptr;
    }
    if (!m_programName.empty())
        m_program = Programs().GetProgram(m_programName.c_str());
    ResolveUniforms();
    StateManager& states = States();
    if (states.UsesShaderObjects() && states.Current().program != 0)
        states.UseProgram(0);
}

// Also gives back the program and forgets every uniform location and special-constant index.
// Names, values and slot settings stay for the next Load.
void ShaderStageGLSL::ReleaseTexture()
{
    if (m_program)
        Programs().ReleaseProgram(m_program);
    m_program = nullptr;
    for (ShaderTextureSlot& slot : m_textures) {
        if (slot.tex)
            slot.tex->Release();
        slot.tex = nullptr;
    }
    m_frameBufferTexture = -1;
    for (unsigned i = 0; i < m_numUniforms; ++i)
        m_uniforms[i].location = -1;
    m_frameTimeUniform = m_objectMatrixUniform = m_eyePositionUniform = m_lightPositionUniform = -1;
}

// Fills the values of constant uniforms once, at resolve time. The screen size and texture sizes
// are those of that moment. The eye position is always zeros. Object-matrix and light-position
// entries keep whatever values they were given.
void ShaderStageGLSL::UpdateConstants()
{
    for (unsigned i = 0; i < m_numUniforms; ++i) {
        ShaderUniform& uniform = m_uniforms[i];
        if (uniform.constant == UNIFORM_SCREENSIZE) {
            int width = 0, height = 0;
            s_screenSize(width, height);
            uniform.values = {static_cast<float>(width), static_cast<float>(height)};
        } else if (uniform.constant == UNIFORM_FRAMETIME) {
            uniform.values = {FrameSeconds()};
        } else if (uniform.constant >= UNIFORM_TEXSIZE0 && uniform.constant < UNIFORM_TEXSIZE0 + 8) {
            const int slot = uniform.constant - UNIFORM_TEXSIZE0;
            uniform.values.resize(2);
            // A size constant for a slot with no loaded texture keeps two values, zeros or the
            // earlier ones, and reports the problem.
            if (!m_textures[slot].used || !m_textures[slot].tex) {
                Console().PrintError("Constant uniform $texsize%i cannot be set, no texture bound to %i.\n", slot, slot);
                continue;
            }
            uniform.values[0] = static_cast<float>(m_textures[slot].tex->width);
            uniform.values[1] = static_cast<float>(m_textures[slot].tex->height);
        } else if (uniform.constant == UNIFORM_EYEPOSITION) {
            uniform.values = {0.0f, 0.0f, 0.0f};
        }
    }
}

// Every location is cleared first, so entries the program does not use stay at -1 and Apply skips
// them.
void ShaderStageGLSL::ResolveUniforms()
{
    for (unsigned i = 0; i < m_numUniforms; ++i)
        m_uniforms[i].location = -1;
    m_frameTimeUniform = m_objectMatrixUniform = m_eyePositionUniform = m_lightPositionUniform = -1;
    if (!m_program)
        return;
    UpdateConstants();

    const GLFunctions& gl = GL();
    const GLhandleARB handle = m_program->GetHandle();
    GLint activeCount = 0;
    gl.GetObjectParameteriv(handle, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &activeCount);
    for (GLint a = 0; a < activeCount; ++a) {
        // Active names longer than 63 characters are cut short and explicitly terminated.
        GLcharARB activeName[64] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(handle, static_cast<GLuint>(a), sizeof(activeName), &length, &size, &type, activeName);
        activeName[sizeof(activeName) - 1] = 0;
        std::string baseName = activeName;
        // An array reports its name with a suffix. "weights[0]" gives the base name "weights" with
        // index 0, and entries are matched against the base name.
        int arrayIndex = -1;
        const size_t bracket = baseName.find('[');
        if (bracket != std::string::npos) {
            arrayIndex = std::atoi(baseName.c_str() + bracket + 1);
            baseName.resize(bracket);
        }
        for (unsigned u = 0; u < m_numUniforms; ++u) {
            ShaderUniform& uniform = m_uniforms[u];
            // An entry that already has a location keeps its first match.
            if (uniform.name != baseName || uniform.location != -1)
                continue;
            // The object matrix takes only a location. Its values are not checked here and Apply
            // does not send it with the rest.
            if (uniform.constant == UNIFORM_OBJECTMATRIX) {
                uniform.location = gl.GetUniformLocation(handle, baseName.c_str());
            } else {
                bool isInteger = false;
                const int components = Components(type, isInteger);
                if (components == 0) {
                    Console().PrintError("Cannot set uniform %s, matrix uniforms take no script values.\n",
                                         activeName);
                    continue;
                }
                // For "weights[0]" declared vec3 weights[4], size is 4, so elements is (0 + 1) * 4
                // = 4 and needed is 3 * 4 = 12. With 14 values, arrayCount is min(14 / 3, 4) = 4.
                const int elements = arrayIndex == -1 ? size : (arrayIndex + 1) * size;
                const int needed = components * elements;
                if (static_cast<int>(uniform.values.size()) < needed) {
                    Console().PrintError("Cannot set uniform %s, not enough values defined (need %i).\n",
                                         activeName, needed);
                    continue;
                }
                uniform.isInteger = isInteger;
                uniform.intValues.clear();
                // The integer copy is made here, so values changed after resolving are not seen by
                // integer uniforms until the next resolve.
                if (isInteger)
                    for (float value : uniform.values)
                        uniform.intValues.push_back(static_cast<GLint>(value));
                uniform.location = gl.GetUniformLocation(handle, baseName.c_str());
                uniform.components = components;
                // Extra values are not sent: GL refuses a whole call whose
                // count passes the end of the uniform.
                uniform.arrayCount = std::min(static_cast<int>(uniform.values.size()) / components, elements);
            }
            // The first entry with each special constant is recorded. A second one is reported and
            // left unrecorded.
            int* recorded = nullptr;
            switch (uniform.constant) {
            case UNIFORM_FRAMETIME: recorded = &m_frameTimeUniform; break;
            case UNIFORM_OBJECTMATRIX: recorded = &m_objectMatrixUniform; break;
            case UNIFORM_EYEPOSITION: recorded = &m_eyePositionUniform; break;
            case UNIFORM_LIGHTPOSITION: recorded = &m_lightPositionUniform; break;
            default: break;
            }
            if (recorded) {
                if (*recorded != -1)
                    Console().PrintError("Unable to set uniform %s because a uniform of that type already exists.\n",
                                         uniform.name.c_str());
                else
                    *recorded = static_cast<int>(u);
            }
        }
    }
}

// Expects GL_TEXTURE as the matrix mode, which Apply sets, so that the modifiers build this unit's
// texture matrix. A slot without a loaded texture asserts and is skipped.
void ShaderStageGLSL::ApplyTexture(unsigned index, long long timeMs)
{
    ShaderTextureSlot& slot = m_textures[index];
    if (!ASSERTMSG(m_textures[index].tex, "Texture resources not loaded."))
        return;
    StateManager& states = States();
    const GLFunctions& gl = GL();
    states.SetActiveTexture(GL_TEXTURE0_ARB + index);
    Texture* texture = slot.tex;
    // Cube-map enabling is switched only where the driver supports cube maps.
    if (states.Caps().cubeMap)
        states.SetCubeMap(texture->target == GL_TEXTURE_CUBE_MAP);
    texture->Bind();
    if (texture->glName != 0) {
        texture->SetWrap(slot.wrapS, slot.wrapT);
        texture->SetFilter(slot.minFilter, slot.magFilter);
        const StateCapabilities& caps = states.Caps();
        if (caps.anisotropic) {
            float anisotropy = 1.0f;
            if (caps.useAnisotropic && caps.maxAnisotropy > 1.0f)
                anisotropy = caps.maxAnisotropy;
            gl.TexParameterf(texture->target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
        }
    }
    // Texture matrices exist for the units that have texture coordinates only.
    if (static_cast<int>(index) < std::max(states.Caps().maxTextureUnits, 1)) {
        gl.LoadIdentity();
        ShaderTcMod_Apply(slot.tcMods, slot.numTCMod, slot.pivot, timeMs);
    }
}

// Sets the state in a fixed order: blending, colour source, colour mask, stencil, culling and
// depth, alpha test, textures, then the program and its uniforms.
void ShaderStageGLSL::Apply()
{
    const GLFunctions& gl = GL();
    StateManager& states = States();
    const long long t = Clock_Now();

    states.SetBlendFunc(m_blendSrc, m_blendDst);
    // The per-draw colour becomes the constant GL colour with the vertex colour array off.
    // Otherwise vertex colours are used.
    if (HasColorOverride()) {
        gl.DisableClientState(GL_COLOR_ARRAY);
        gl.Color4f(m_colorOverride[0], m_colorOverride[1], m_colorOverride[2], m_colorOverride[3]);
    } else {
        gl.EnableClientState(GL_COLOR_ARRAY);
    }
    states.SetColorMask(m_colorMask[0], m_colorMask[1], m_colorMask[2], m_colorMask[3]);
    if (m_stencilTest) {
        states.SetStencilFunc(m_stencilFunc, m_stencilRef, m_stencilFuncMask);
        states.SetStencilOp(m_stencilFail, m_stencilDepthFail, m_stencilPass);
        states.SetStencilMask(m_stencilMask);
        states.SetStencilTest(true);
    } else {
        states.SetStencilTest(false);
    }
    ApplyCullAndDepth();
    ApplyAlphaTest();

    // A stage with no slots binds the default texture on the current unit, or unbinds 2D when the
    // built-in textures do not exist yet.
    if (m_textureCount == 0)
        Textures().GetDefault() ? Textures().GetDefault()->Bind() : states.BindTexture(GL_TEXTURE_2D, 0);

    gl.MatrixMode(GL_TEXTURE);
    for (unsigned i = 0; i < m_textureCount; ++i) {
        if (m_textures[i].used) {
            ApplyTexture(i, t);
        } else {
            states.SetActiveTexture(GL_TEXTURE0_ARB + i);
            states.BindTexture(GL_TEXTURE_2D, 0);
        }
    }
    gl.MatrixMode(GL_MODELVIEW);
    // Unit 0 is made active again, so later texture calls do not land on the last slot's unit.
    states.SetActiveTexture(GL_TEXTURE0_ARB);

    if (!m_program) {
        states.UseProgram(0);
        return;
    }
    states.UseProgram(m_program->GetHandle());
    // Without shader objects, the program is put in use but no uniforms are sent.
    if (!states.UsesShaderObjects())
        return;
    // Frame time is sent fresh on every Apply, so it does not keep the value UpdateConstants
    // stored at resolve time.
    if (m_frameTimeUniform != -1 && m_uniforms[m_frameTimeUniform].location != -1)
        gl.Uniform1f(m_uniforms[m_frameTimeUniform].location, FrameSeconds());
    for (unsigned i = 0; i < m_numUniforms; ++i) {
        const ShaderUniform& uniform = m_uniforms[i];
        const int index = static_cast<int>(i);
        // Entries with no location or no whole element to send are skipped, as are the recorded
        // special constants.
        if (uniform.location == -1 || uniform.arrayCount <= 0 || index == m_frameTimeUniform ||
            index == m_objectMatrixUniform || index == m_eyePositionUniform || index == m_lightPositionUniform)
            continue;
        if (uniform.isInteger) {
            const GLint* v = uniform.intValues.data();
            switch (uniform.components) {
            case 1: gl.Uniform1iv(uniform.location, uniform.arrayCount, v); break;
            case 2: gl.Uniform2iv(uniform.location, uniform.arrayCount, v); break;
            case 3: gl.Uniform3iv(uniform.location, uniform.arrayCount, v); break;
            // Four components, the only other count Components gives for a located uniform.
            default: gl.Uniform4iv(uniform.location, uniform.arrayCount, v); break;
            }
        } else {
            const GLfloat* v = uniform.values.data();
            switch (uniform.components) {
            case 1: gl.Uniform1fv(uniform.location, uniform.arrayCount, v); break;
            case 2: gl.Uniform2fv(uniform.location, uniform.arrayCount, v); break;
            case 3: gl.Uniform3fv(uniform.location, uniform.arrayCount, v); break;
            default: gl.Uniform4fv(uniform.location, uniform.arrayCount, v); break;
            }
        }
    }
}
