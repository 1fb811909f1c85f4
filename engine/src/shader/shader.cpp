/*
 * Implements the shader as two owned stage arrays plus the pass loop that draws them.
 * AddFixedStage and AddGLSLStage append stages and mark their list as needing a load. LoadStages
 * loads pending stages and derives m_blended and m_usesFrameBuffer from them. Begin picks the list
 * that serves as passes and saves the fog colour and lighting, and NextPass puts those back
 * through RestoreState when the passes run out. Two process-wide hooks supply GLSL stages and the
 * frame-buffer copy, and Release hands a retired shader back to ShaderManager for deletion.
 */
#include "shader/shader.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "core/assert.h"
#include "gl/statemanager.h"
#include "shader/shadermanager.h"
#include "shader/shaderstagefixed.h"

namespace {

// Shared by every shader. Both stay null until installed, and each use checks for null first.
ShaderCopyFrameBufferFunction s_copyFrameBuffer = nullptr;
ShaderGLSLStageFactory s_glslStageFactory = nullptr;

} // namespace

void Shader_SetCopyFrameBufferHook(ShaderCopyFrameBufferFunction hook)
{
    s_copyFrameBuffer = hook;
}

void Shader_SetGLSLStageFactory(ShaderGLSLStageFactory factory)
{
    s_glslStageFactory = factory;
}

Shader::Shader() = default;

Shader::~Shader()
{
    // Reset deletes both stage lists, so the shader's stages die with it.
    Reset();
}

void Shader::Release()
{
    CRefCounter::Release();
    // This is checked after the base release has lowered the count. A shader that is not retired
    // stays with the manager even at zero holders. Once DeleteRetired returns, this object is
    // gone, so no member may be touched after it.
    if (m_retired && m_refCount == 0 && ShaderManager::HasInstance())
        ShaderManager::GetInstance().DeleteRetired(this); // deletes this
}

void Shader::Reset()
{
    for (unsigned i = 0; i < m_numFixedStages; ++i) {
        delete m_fixedStages[i];
        m_fixedStages[i] = nullptr;
    }
    for (unsigned i = 0; i < m_numGLSLStages; ++i) {
        delete m_glslStages[i];
        m_glslStages[i] = nullptr;
    }
    m_numFixedStages = m_numGLSLStages = 0;
    // m_passes points into one of the stage arrays just emptied, so it is dropped with them.
    // CurrentPass is valid again only after Begin.
    m_passes = nullptr;
    m_numPasses = m_passIndex = 0;
    m_nonSolid = m_noDraw = m_transparent = false;
    m_usesFrameBuffer = m_blended = false;
    m_occlude = true;
    // The name, m_retired and the saved fog colour are left as they were.
    m_fixedNeedLoad = m_glslNeedLoad = true;
}

void Shader::SwapDefinition(Shader& other)
{
    std::swap(m_fixedStages, other.m_fixedStages);
    std::swap(m_numFixedStages, other.m_numFixedStages);
    std::swap(m_glslStages, other.m_glslStages);
    std::swap(m_numGLSLStages, other.m_numGLSLStages);
    std::swap(m_nonSolid, other.m_nonSolid);
    std::swap(m_noDraw, other.m_noDraw);
    std::swap(m_occlude, other.m_occlude);
    std::swap(m_transparent, other.m_transparent);
    std::swap(m_usesFrameBuffer, other.m_usesFrameBuffer);
    std::swap(m_blended, other.m_blended);
    std::swap(m_fixedNeedLoad, other.m_fixedNeedLoad);
    std::swap(m_glslNeedLoad, other.m_glslNeedLoad);
    // The stages each array holds now belong to the other definition, so both pass selections are
    // void until the next Begin.
    for (Shader* shader : {this, &other}) {
        shader->m_passes = nullptr;
        shader->m_numPasses = shader->m_passIndex = 0;
    }
}

ShaderStageFixed* Shader::AddFixedStage()
{
    // With SHADER_MAX_STAGES at 16, the seventeenth call answers null and the list is unchanged.
    if (m_numFixedStages >= SHADER_MAX_STAGES)
        return nullptr;
    ShaderStageFixed* stage = new ShaderStageFixed; // constructed in its reset state
    m_fixedStages[m_numFixedStages++] = stage;
    // The new stage is loaded by the next LoadStages or Begin.
    m_fixedNeedLoad = true;
    return stage;
}

ShaderStage* Shader::AddGLSLStage()
{
    if (m_numGLSLStages >= SHADER_MAX_STAGES || !s_glslStageFactory)
        return nullptr;
    ShaderStage* stage = s_glslStageFactory();
    if (!stage)
        return nullptr;
    // The factory's stage starts from the same defaults that a fixed stage gets on construction.
    stage->Reset();
    m_glslStages[m_numGLSLStages++] = stage;
    m_glslNeedLoad = true;
    return stage;
}

ShaderStageFixed* Shader::GetFixedStage(unsigned index) const
{
    ASSERT_RETURN(index<m_numFixedStages, nullptr);
    // The cast holds because only AddFixedStage fills this array.
    return static_cast<ShaderStageFixed*>(m_fixedStages[index]);
}

ShaderStage* Shader::GetGLSLStage(unsigned index) const
{
    ASSERT_RETURN(index<m_numGLSLStages, nullptr);
    return m_glslStages[index];
}

void Shader::SetColor(const float* rgba)
{
    // Both lists get the colour, so it applies whichever list Begin picks. NextPass clears it at
    // the end of the draw.
    for (unsigned i = 0; i < m_numFixedStages; ++i)
        m_fixedStages[i]->SetColor(rgba);
    for (unsigned i = 0; i < m_numGLSLStages; ++i)
        m_glslStages[i]->SetColor(rgba);
}

void Shader::SetName(const char* name)
{
    if (!name)
        name = "";
    ASSERTMSG(strlen(name)<(SHADER_MAX_NAME_LENGTH-1), "Shader name exceeds maximum length");
    // Example: a 600-character name fails the assertion and keeps its first 510 characters, with
    // the terminator at index 510.
    const size_t length = std::min(std::strlen(name), static_cast<size_t>(SHADER_MAX_NAME_LENGTH - 2));
    std::memcpy(m_name, name, length);
    m_name[length] = '\0';
}

void Shader::LoadStages()
{
    if (m_fixedNeedLoad) {
        // The frame-buffer flag is recomputed only when both lists reload together. Otherwise the
        // flag found by already loaded GLSL stages stands. m_blended only turns on here, and only
        // Reset clears it.
        if (m_glslNeedLoad)
            m_usesFrameBuffer = false;
        for (unsigned i = 0; i < m_numFixedStages; ++i) {
            ShaderStage* stage = m_fixedStages[i];
            stage->Load(m_name, i);
            if (stage->m_blendDst != GL_ZERO)
                m_blended = true;
            if (stage->UsesFrameBuffer())
                m_usesFrameBuffer = true;
        }
        m_fixedNeedLoad = false;
    }
    // Without shader objects, m_glslNeedLoad stays true, so the GLSL stages load on the first
    // Begin after shader objects are in use.
    if (m_glslNeedLoad && States().UsesShaderObjects()) {
        for (unsigned i = 0; i < m_numGLSLStages; ++i) {
            ShaderStage* stage = m_glslStages[i];
            stage->Load(m_name, i);
            if (stage->m_blendDst != GL_ZERO)
                m_blended = true;
            if (stage->UsesFrameBuffer())
                m_usesFrameBuffer = true;
        }
        m_glslNeedLoad = false;
    }
}

void Shader::Begin()
{
    StateManager& states = States();
    m_passIndex = 0;

    const bool glsl = states.UsesShaderObjects();
    // Fixed-function stages load here too when nobody asked GetShader for this
    // shader since it was (re)defined: a holder kept across a reload, or a
    // shader found with FindShader.
    if (m_fixedNeedLoad || (glsl && m_glslNeedLoad))
        LoadStages();
    // Example: with 2 fixed and 0 GLSL stages, this shader draws its 2 fixed stages even when GLSL
    // is on.
    if (glsl && m_numGLSLStages > 0) {
        m_passes = m_glslStages;
        m_numPasses = m_numGLSLStages;
    } else {
        // Program 0 unbinds any GLSL program, so fixed-function stages draw without one.
        if (glsl)
            states.UseProgram(0);
        m_passes = m_fixedStages;
        m_numPasses = m_numFixedStages;
    }

    for (int i = 0; i < 4; ++i)
        m_fogColor[i] = states.Current().fogColor[i];
    m_lightingAtBegin = states.Current().lighting;
    // Blending is set once for the whole draw, from the flag gathered over the loaded stages.
    states.SetBlend(m_blended);
    // The copy is made before the first pass, so every pass samples the frame as it was at Begin.
    if (m_usesFrameBuffer && s_copyFrameBuffer)
        s_copyFrameBuffer();
}

bool Shader::NextPass()
{
    // With m_noDraw set, the first call already answers false and runs the restore, so no pass is
    // drawn.
    if (m_passIndex < m_numPasses && !m_noDraw)
        return true;
    RestoreState();
    for (unsigned i = 0; i < m_numFixedStages; ++i)
        m_fixedStages[i]->ClearColorOverride();
    for (unsigned i = 0; i < m_numGLSLStages; ++i)
        m_glslStages[i]->ClearColorOverride();
    return false;
}

void Shader::RestoreState()
{
    const GLFunctions& gl = GL();
    StateManager& states = States();
    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    states.SetColorMask(true, true, true, true);
    gl.MatrixMode(GL_TEXTURE);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    states.SetCullFace(true);
    states.SetCullMode(GL_BACK);
    gl.Disable(GL_TEXTURE_GEN_S);
    gl.Disable(GL_TEXTURE_GEN_T);
    states.SetDepthMask(true); // ignored while the depth-mask lock is set
    states.SetAlphaTest(false);
    // The fog colour is written back only while fog is on. It is the value saved by Begin.
    if (states.Current().fog)
        gl.Fogfv(GL_FOG_COLOR, m_fogColor);
    // A pass may have switched lighting off through the state manager.
    if (m_lightingAtBegin)
        states.SetLighting(true);
}
