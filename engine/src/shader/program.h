// GLSL programs: one GL program object per .glsl description, one compiled
// program shader per source file, shared by path.
//
// A Program is built from its description file (the .glsl loader of
// scriptloader attaches its sources and adds its attributes), binds each
// attribute kind to its fixed location, links once and resolves which
// attributes the linked program really uses. The ProgramManager finds
// programs and program shaders by lower-case path, so two stages naming the
// same description in any letter case share one program, and two programs
// listing the same source share one compiled shader.
//
// Ownership: the manager alone creates and deletes both kinds. A program's
// reference count records the stages that use it (GetProgram adds one,
// ReleaseProgram drops one and deletes at zero); a program shader's count
// records the programs that attached it, and program shaders live until
// Clear. Without r_hasGLSL every request answers null and nothing touches GL.
//
// Driver logs (compile and link) are printed as they are: GLSL's '^' and '%'
// are operators, not colour codes or formats.
// GL thread only.
#pragma once

#include <GL/glew.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/refcounter.h"
#include "core/singleton.h"
#include "gl/buffermanager.h"

#define PROGRAM_MAX_SHADERS 8      // sources per program; a ninth is an assertion and is not attached
#define PROGRAM_MAX_ATTRIBUTES 4   // attributes per program; a fifth is an assertion and is dropped
#define PROGRAMMANAGER_HASH_BUCKETS 100
#define PROGRAM_MAX_NAME_LISTING 32 // bytes of an active name in the listings (31 characters)

// The location each attribute kind (EVertexAttribute) is bound to before linking.
GLuint Program_BoundLocation(int kind);
// The listing name of a GLSL type ("float[3]", "Tex 2D"), or null when unknown;
// isFloat tells whether its values are floats.
const char* Program_TypeName(GLenum type, bool* isFloat = nullptr);
// The driver's log text made safe for the console: every '^' doubled, so the
// console shows it as written.
std::string Program_EscapeLog(const char* log);

class ProgramShader : public CRefCounter {
public:
    // Reads and compiles the source; an unreadable file leaves handle 0.
    ProgramShader(const char* path, GLenum type);
    ~ProgramShader() override;
    ProgramShader(const ProgramShader&) = delete;
    ProgramShader& operator=(const ProgramShader&) = delete;

    const std::string& GetPath() const { return m_path; }
    GLhandleARB GetHandle() const { return m_handle; }
    GLenum GetType() const { return m_type; }
    bool IsCompiled() const { return m_compiled; }

private:
    std::string m_path;       // lower case
    GLhandleARB m_handle = 0; // 0 when the source could not be read
    GLenum m_type;            // GL_VERTEX_SHADER_ARB or GL_FRAGMENT_SHADER_ARB
    bool m_compiled = false;
};

struct ProgramAttribute {
    std::string name;
    int kind = 0;          // EVertexAttribute
    GLint location = -1;   // as the linked program reports it, -1 when unused
    GLuint boundLocation = 0;
};

class Program : public CRefCounter {
public:
    // Builds the program from its description file and links it; the program
    // is left current (through the state manager).
    explicit Program(const char* path);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Index of the shader in this program; -1 when the program is full or
    // the shader has no GL object (its source could not be read).
    int AttachShader(ProgramShader* shader);
    // False when the program already holds PROGRAM_MAX_ATTRIBUTES.
    bool AddAttribute(const char* name, int kind);
    // Links when an attach happened since the last link; logs the outcome.
    void Link();
    // Disables the arrays of the attribute kinds the program uses.
    void DisableAttributes();

    const std::string& GetName() const { return m_name; }
    GLhandleARB GetHandle() const { return m_handle; }
    bool IsLinked() const { return m_linked; }
    unsigned GetNumShaders() const { return m_numProgramShaders; }
    ProgramShader* GetShader(unsigned index) const { return index < m_numProgramShaders ? m_shaders[index] : nullptr; }
    unsigned GetNumAttributes() const { return m_numAttributes; }
    const ProgramAttribute& GetAttribute(unsigned index) const { return m_attributes[index]; }
    // The attribute of that kind the program uses, or null.
    const ProgramAttribute* GetAttributeByKind(int kind) const;

private:
    void ResolveAttributes();

    std::string m_name;         // the .glsl path, lower case
    GLhandleARB m_handle = 0;
    bool m_needsLink = true;
    bool m_linked = false;
    ProgramShader* m_shaders[PROGRAM_MAX_SHADERS] = {}; // one reference each
    unsigned m_numProgramShaders = 0;
    ProgramAttribute m_attributes[PROGRAM_MAX_ATTRIBUTES];
    unsigned m_numAttributes = 0;
    ProgramAttribute* m_attributeByKind[ATTRIBUTE_NUM_KINDS] = {};
};

class ProgramManager : public CSingleton<ProgramManager> {
public:
    ProgramManager();
    ~ProgramManager();

    // The program of that path (any case) with one more reference; built on
    // first request. Null without GLSL support.
    Program* GetProgram(const char* path);
    // The compiled source of that path (any case); no reference is taken.
    // Null without GLSL support.
    ProgramShader* GetProgramShader(const char* path, GLenum type);
    // Drops one reference; the last deletes the program.
    void ReleaseProgram(Program* program);
    // Deletes every program and program shader (held stages must have
    // released theirs first: the engine releases shaders before programs).
    void Clear();
    // Registers Render_GLSLProgramList, Render_GLSLProgramAttributes and
    // Render_GLSLProgramUniforms.
    void RegisterCommands();

    // The program whose stored name equals name exactly, or null.
    Program* FindProgram(const char* name) const;
    const std::vector<Program*>& GetPrograms() const { return m_programs; }
    const std::vector<ProgramShader*>& GetProgramShaders() const { return m_shaders; }
    void PrintList() const;
    // Lists the active uniforms (or attributes) of the named program.
    void PrintActive(const char* name, bool uniforms) const;

private:
    std::unordered_map<std::string, Program*> m_byName;
    std::vector<Program*> m_programs;  // creation order
    std::unordered_map<std::string, ProgramShader*> m_shadersByName;
    std::vector<ProgramShader*> m_shaders; // creation order
};

inline ProgramManager& Programs()
{
    return ProgramManager::GetInstance();
}
