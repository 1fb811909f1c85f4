// ShaderStageGLSL: a shader pass drawn by a GLSL program.
//
// On top of the common stage state it has up to STAGE_MAX_TEXTURES texture
// slots (slot i on texture unit i), each with its own wrap, filter and
// texture-coordinate modifiers, a program (shared through the program
// manager by its .glsl path) and up to STAGE_MAX_UNIFORMS uniforms. A
// uniform's values come from the script or from an engine constant
// ($screenSize, $frameTime, $texSize0..7, $objectMatrix, $eyePosition,
// $lightPosition). Load takes the textures and the program and resolves the
// uniforms against the program's active ones: a uniform that has fewer values
// than its type needs is reported and never sent, and one that has more
// sends only the elements the program has.
//
// Stages are created by the table loader (scriptloader) through the factory
// the shader manager installs, loaded by Shader::LoadStages only while GLSL
// is in use, and applied once per pass.
// GL thread only.
#pragma once

#include <string>
#include <vector>

#include "shader/shaderstage.h"

class Program;
class Texture;

#define STAGE_MAX_TEXTURES 16 // texture slots, one texture unit each
#define STAGE_MAX_UNIFORMS 16 // uniforms per stage; a 17th is an assertion and is dropped

// Engine constants a uniform can stand for.
enum EUniformConstant {
    UNIFORM_NONE = 0,
    UNIFORM_SCREENSIZE = 1,
    UNIFORM_FRAMETIME = 2,
    UNIFORM_TEXSIZE0 = 3, // .. UNIFORM_TEXSIZE0 + 7
    UNIFORM_OBJECTMATRIX = 11,
    UNIFORM_EYEPOSITION = 12,
    UNIFORM_LIGHTPOSITION = 13,
    UNIFORM_NUM_CONSTANTS
};

// The constant code of a script name ("$frameTime"), or UNIFORM_NONE.
int ShaderStageGLSL_ConstantCode(const char* name);

// A new GLSL stage (the shader manager installs it as Shader's factory).
ShaderStage* ShaderStageGLSL_Create();

// The window size $screenSize takes. The renderer installs its screen
// record; until then the GL viewport's size is used.
typedef void (*ShaderScreenSizeFunction)(int& width, int& height);
void ShaderStageGLSL_SetScreenSizeFunction(ShaderScreenSizeFunction function);

struct ShaderTextureSlot {
    bool used = false;
    std::string textureName;
    Texture* tex = nullptr;            // one reference held after Load
    GLenum minFilter = GL_LINEAR_MIPMAP_LINEAR;
    GLenum magFilter = GL_LINEAR;
    GLenum wrapS = GL_REPEAT;
    GLenum wrapT = GL_REPEAT;
    ShaderTcMod tcMods[STAGE_MAX_TCMODS];
    unsigned numTCMod = 0;             // 0..STAGE_MAX_TCMODS
    float pivot[2] = {1, 1};
};

struct ShaderUniform {
    std::string name;
    GLint location = -1;               // -1 until resolved
    std::vector<float> values;         // as given (or from the constant)
    std::vector<GLint> intValues;      // the values truncated, for integer types
    int constant = UNIFORM_NONE;       // EUniformConstant
    bool isInteger = false;
    int components = 1;                // 1..4
    int arrayCount = 0;                // elements sent
};

class ShaderStageGLSL : public ShaderStage {
public:
    ShaderStageGLSL();
    ~ShaderStageGLSL() override;

    bool Reset() override;
    void SetColor(const float* rgba) override;
    void Apply() override;
    void Load(const char* shaderName, unsigned stageIndex) override;
    // Releases the program and the textures; uniform locations back to -1.
    void ReleaseTexture() override;
    bool UsesFrameBuffer() const override { return m_frameBufferTexture != -1; }
    void AddTcMod(unsigned texIdx, int kind, const float params[STAGE_NUM_TCMOD_PARAMS]) override;
    void SetTcMod(unsigned texIdx, unsigned modIdx, int kind, const float params[STAGE_NUM_TCMOD_PARAMS]) override;
    void SetTextureName(unsigned texIdx, const char* name) override;
    void SetFilter(unsigned texIdx, GLenum minFilter, GLenum magFilter) override;
    void SetWrap(unsigned texIdx, GLenum wrapS, GLenum wrapT) override;

    // Null gives an empty name (no program).
    void SetProgramName(const char* name);
    // A uniform of that name is returned unchanged; else a new one with
    // valueCount values (zeros when values is null). Null when the stage is full.
    ShaderUniform* AddUniform(const char* name, unsigned valueCount, const float* values, int constant);
    // Resolves every uniform against the program's active uniforms.
    void ResolveUniforms();

    const std::string& GetProgramName() const { return m_programName; }
    Program* GetProgram() const { return m_program; }
    unsigned GetNumTextures() const { return m_textureCount; }
    const ShaderTextureSlot& GetTextureSlot(unsigned index) const { return m_textures[index]; }
    unsigned GetNumUniforms() const { return m_numUniforms; }
    const ShaderUniform& GetUniform(unsigned index) const { return m_uniforms[index]; }
    const ShaderUniform* GetObjectMatrixUniform() const { return Constant(m_objectMatrixUniform); }
    const ShaderUniform* GetEyePositionUniform() const { return Constant(m_eyePositionUniform); }
    const ShaderUniform* GetFrameTimeUniform() const { return Constant(m_frameTimeUniform); }
    int GetFrameBufferTexture() const { return m_frameBufferTexture; }
    bool HasColor() const { return m_hasColor; }

private:
    void UpdateConstants();
    void ApplyTexture(unsigned index, long long timeMs);
    bool CheckSlot(unsigned texIdx) const;
    const ShaderUniform* Constant(int index) const { return index >= 0 ? &m_uniforms[index] : nullptr; }

    bool m_hasColor = false;
    float m_color[4] = {1, 1, 1, 1};
    int m_frameBufferTexture = -1;     // slot holding $framebuffer, or -1
    ShaderTextureSlot m_textures[STAGE_MAX_TEXTURES];
    unsigned m_textureCount = 0;       // highest used slot + 1
    std::string m_programName;         // the .glsl path
    Program* m_program = nullptr;      // one reference held after Load
    ShaderUniform m_uniforms[STAGE_MAX_UNIFORMS];
    unsigned m_numUniforms = 0;
    int m_frameTimeUniform = -1;       // indices into m_uniforms, -1 for none
    int m_objectMatrixUniform = -1;
    int m_eyePositionUniform = -1;
    int m_lightPositionUniform = -1;
};
