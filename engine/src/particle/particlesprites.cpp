#include "particle/particlesprites.h"

#include "core/assert.h"
#include "core/console.h"
#include "gl/statemanager.h"
#include "math/quadindices.h"
#include "shader/program.h"
#include "shader/shader.h"
#include "shader/shaderstagefixed.h"

namespace {

// The records' buffer texture sits on the last unit the state manager
// records: fixed-function stages use the first units, and a buffer texture
// is no fixed-function target, so it changes nothing they draw.
const GLenum SPRITE_TEXTURE_UNIT = GL_TEXTURE0_ARB + STATEMANAGER_MAX_TEXTURE_UNITS - 1;

// GL objects of freed sprites, deleted by ParticleSprites_DeleteFreed.
std::vector<GLuint> s_freedBuffers;
std::vector<GLuint> s_freedTextures;

// Set once the built-in program failed to link: Suits sends every system
// to the vertex path from then on.
bool s_programFailed = false;

// The built-in program, linked; null when it cannot be built. The manager
// keeps it (its first reference is never dropped) until it clears, so no
// system holds a pointer that could outlive it: each use looks it up.
Program* SpriteProgram()
{
    ProgramManager& programs = Programs();
    Program* program = programs.FindProgram(PARTICLESPRITES_PROGRAM);
    if (!program)
        program = programs.GetProgram(PARTICLESPRITES_PROGRAM);
    if (program && program->IsLinked())
        return program;
    if (!s_programFailed)
        Console().PrintError("No compact particle sprites: %s did not link.\n", PARTICLESPRITES_PROGRAM);
    s_programFailed = true;
    return nullptr;
}

bool StageSuits(const ShaderStageFixed* stage, bool lightingOn)
{
    float color[4];
    if (stage->m_sphereMap || stage->EvaluateColor(0, color) == RGBGEN_LIGHTING)
        return false;
    // A stage only ever switches lighting off (shaderstagefixed.h); one that
    // leaves it on is lit by GL, which needs normals per vertex.
    return !(lightingOn && stage->m_lighting);
}

uint16_t ColorWord(float value)
{
    if (!(value > 0.0f)) // also NaN
        return 0;
    if (value >= 1.0f)
        return 65535;
    return static_cast<uint16_t>(value * 65535.0f + 0.5f);
}

} // namespace

ParticleSpriteColor ParticleSprite_Color(float r, float g, float b, float a)
{
    return ParticleSpriteColor{{ColorWord(r), ColorWord(g), ColorWord(b), ColorWord(a)}};
}

CParticleSprites::~CParticleSprites()
{
    Free();
}

bool CParticleSprites::Suits(const Shader* shader)
{
    StateManager& states = States();
    if (!shader || s_programFailed || !states.UsesShaderObjects() || !states.Caps().textureBuffer)
        return false;
    // With GLSL in use a shader with GLSL stages draws those (Shader::Begin).
    if (shader->GetNumGLSLStages() > 0)
        return false;
    const bool lightingOn = states.Current().lighting;
    for (unsigned i = 0; i < shader->GetNumFixedStages(); ++i)
        if (!StageSuits(shader->GetFixedStage(i), lightingOn))
            return false;
    return true;
}

void CParticleSprites::Allocate(int count, std::vector<ParticleSpriteColor> startColors)
{
    Free();
    m_count = count > 0 ? count : 0;
    m_startColors = std::move(startColors);
    m_startColors.resize(static_cast<size_t>(m_count), ParticleSprite_Color(1.0f, 1.0f, 1.0f, 1.0f));
}

bool CParticleSprites::CreateObjects()
{
    if (!SpriteProgram())
        return false;
    const GLFunctions& gl = GL();
    // A buffer texture of no texels is an error to sample; one record's room
    // keeps an empty pool drawable.
    std::vector<ParticleSprite> records(static_cast<size_t>(m_count > 0 ? m_count : 1), ParticleSprite());
    for (int i = 0; i < m_count; ++i)
        records[static_cast<size_t>(i)].color = m_startColors[static_cast<size_t>(i)];
    std::vector<ParticleSpriteColor>().swap(m_startColors);

    gl.GenBuffers(1, &m_buffer);
    gl.BindBuffer(GL_TEXTURE_BUFFER_ARB, m_buffer);
    gl.BufferData(GL_TEXTURE_BUFFER_ARB, static_cast<GLsizeiptrARB>(records.size() * sizeof(ParticleSprite)),
                  records.data(), GL_DYNAMIC_DRAW_ARB);
    gl.BindBuffer(GL_TEXTURE_BUFFER_ARB, 0);

    gl.GenTextures(1, &m_texture);
    StateManager& states = States();
    states.SetActiveTexture(SPRITE_TEXTURE_UNIT);
    states.BindTexture(GL_TEXTURE_BUFFER_ARB, m_texture);
    gl.TexBuffer(GL_TEXTURE_BUFFER_ARB, GL_RGBA32UI, m_buffer);
    states.SetActiveTexture(GL_TEXTURE0_ARB);

    // The index pattern of CParticleQuads, kept by GL only.
    std::vector<GLuint> indices(static_cast<size_t>(m_count) * 6);
    QuadIndices_Build(indices.data(), m_count, eQuadIndexOrder_EdgeFirst);
    gl.GenBuffers(1, &m_indexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, m_indexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(indices.size() * sizeof(GLuint)),
                  indices.data(), GL_STATIC_DRAW_ARB);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    return true;
}

ParticleSprite* CParticleSprites::Map(int inUse)
{
    ASSERT_RETURN(!m_mapped, nullptr);
    const int count = inUse < 0 ? 0 : (inUse > m_count ? m_count : inUse);
    if (!m_buffer && !CreateObjects())
        return nullptr;
    m_written = 0;
    if (count == 0)
        return nullptr;
    const GLFunctions& gl = GL();
    gl.BindBuffer(GL_TEXTURE_BUFFER_ARB, m_buffer);
    void* records = gl.MapBuffer(GL_TEXTURE_BUFFER_ARB, GL_WRITE_ONLY_ARB);
    if (!records) {
        gl.BindBuffer(GL_TEXTURE_BUFFER_ARB, 0);
        return nullptr;
    }
    m_mapped = true;
    m_written = count;
    return static_cast<ParticleSprite*>(records);
}

void CParticleSprites::Unmap()
{
    if (!m_mapped)
        return;
    const GLFunctions& gl = GL();
    // Several systems are mapped at once while the manager builds them: the
    // binding is whichever was mapped last.
    gl.BindBuffer(GL_TEXTURE_BUFFER_ARB, m_buffer);
    // False means the contents were lost (a mode change, say): nothing of
    // them is drawn until the next Map writes them again.
    if (!gl.UnmapBuffer(GL_TEXTURE_BUFFER_ARB))
        m_written = 0;
    gl.BindBuffer(GL_TEXTURE_BUFFER_ARB, 0);
    m_mapped = false;
}

void CParticleSprites::Draw(Shader* shader, int inUse, const float axisX[3], const float axisY[3])
{
    if (!m_buffer || !shader || m_mapped)
        return;
    Program* program = SpriteProgram();
    if (!program)
        return;
    const int count = inUse < 0 ? 0 : (inUse > m_written ? m_written : inUse);
    const GLFunctions& gl = GL();
    StateManager& states = States();
    const GLhandleARB handle = program->GetHandle();

    shader->Begin();
    while (shader->NextPass()) {
        ShaderStage* stage = shader->CurrentPass();
        stage->Apply();
        // Suits let only fixed stages through; a shader redefined since is
        // drawn by the next rebuild's choice.
        ShaderStageFixed* fixed = stage->m_isGLSL ? nullptr : static_cast<ShaderStageFixed*>(stage);
        if (fixed && count > 0) {
            float color[4];
            const int source = fixed->EvaluateColor(0, color);
            const bool vertexColor = source == RGBGEN_VERTEX || source == RGBGEN_BASE;
            states.UseProgram(handle);
            states.SetActiveTexture(SPRITE_TEXTURE_UNIT);
            states.BindTexture(GL_TEXTURE_BUFFER_ARB, m_texture);
            states.SetActiveTexture(GL_TEXTURE0_ARB);
            const GLint unit = static_cast<GLint>(SPRITE_TEXTURE_UNIT - GL_TEXTURE0_ARB);
            const GLint useVertexColor = vertexColor ? 1 : 0;
            gl.Uniform1iv(gl.GetUniformLocation(handle, "records"), 1, &unit);
            gl.Uniform1iv(gl.GetUniformLocation(handle, "vertexColor"), 1, &useVertexColor);
            gl.Uniform3fv(gl.GetUniformLocation(handle, "axisX"), 1, axisX);
            gl.Uniform3fv(gl.GetUniformLocation(handle, "axisY"), 1, axisY);
            // The program reads gl_Color for the stage's constant colour; a
            // colour array switched on for vertex colours would be read from
            // whatever buffer was bound last, past its end.
            if (vertexColor)
                gl.DisableClientState(GL_COLOR_ARRAY);
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, m_indexBuffer);
            gl.DrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, nullptr);
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
            if (vertexColor)
                gl.EnableClientState(GL_COLOR_ARRAY);
            states.UseProgram(0);
        }
        shader->AdvancePass();
    }
}

void CParticleSprites::Free()
{
    if (m_buffer) {
        Unmap();
        s_freedBuffers.push_back(m_buffer);
        s_freedBuffers.push_back(m_indexBuffer);
        s_freedTextures.push_back(m_texture);
    }
    m_buffer = m_texture = m_indexBuffer = 0;
    m_written = 0;
    m_mapped = false;
    std::vector<ParticleSpriteColor>().swap(m_startColors);
    m_count = 0;
}

void ParticleSprites_DeleteFreed()
{
    if (s_freedBuffers.empty() && s_freedTextures.empty())
        return;
    // GL unbinds a deleted texture; the state manager's record must follow,
    // or a later texture given the same name would be taken as already bound.
    StateManager& states = States();
    states.SetActiveTexture(SPRITE_TEXTURE_UNIT);
    states.BindTexture(GL_TEXTURE_BUFFER_ARB, 0);
    states.SetActiveTexture(GL_TEXTURE0_ARB);
    const GLFunctions& gl = GL();
    gl.DeleteTextures(static_cast<GLsizei>(s_freedTextures.size()), s_freedTextures.data());
    gl.DeleteBuffers(static_cast<GLsizei>(s_freedBuffers.size()), s_freedBuffers.data());
    s_freedTextures.clear();
    s_freedBuffers.clear();
}
