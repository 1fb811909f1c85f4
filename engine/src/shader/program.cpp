/*
 * Loads GLSL shaders and programs through the ARB shader-object calls, shares them by lower-cased
 * path, and lists them on the console. ProgramManager keeps two caches: reference-counted programs
 * handed out by GetProgram and returned through ReleaseProgram, and shader objects kept for the
 * manager's life. A Program is built in a fixed order: create the GL object, run
 * LoadProgramDescription on it, bind each attribute's location, link, make it current, then read
 * back the linked locations. Clear deletes everything and runs as the graphics release step, while
 * a GL context exists.
 */
#include "shader/program.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/assert.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/file.h"
#include "core/registry.h"
#include "gl/glfunctions.h"
#include "gl/statemanager.h"
#include "shader/scriptloader.h"

namespace {

void RegisterPrograms()
{
    Programs().RegisterCommands();
}

// Runs as the graphics release step, so programs and shaders are deleted while their GL objects
// can still be freed.
void ReleasePrograms()
{
    Programs().Clear();
}

// Cache keys and stored names go through here, so lookups ignore case: "Shaders/Foo.GLSL" becomes
// "shaders/foo.glsl". Null gives an empty string, and characters pass through unsigned char
// because tolower is undefined for negative values.
std::string Lower(const char* text)
{
    std::string lower(text ? text : "");
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Both Get calls of ProgramManager return null when the GL state reports no GLSL support.
bool HasGLSL()
{
    return States().Caps().glsl;
}

// One row per uniform or attribute type the listing can name; isFloat tells float-based types
// apart.
struct GLSLType {
    GLenum type;
    const char* name;
    bool isFloat;
};

const GLSLType s_types[] = {
    {GL_FLOAT, "float", true},
    {GL_FLOAT_VEC2_ARB, "float[2]", true},
    {GL_FLOAT_VEC3_ARB, "float[3]", true},
    {GL_FLOAT_VEC4_ARB, "float[4]", true},
    {GL_INT, "int", false},
    {GL_INT_VEC2_ARB, "int[2]", false},
    {GL_INT_VEC3_ARB, "int[3]", false},
    {GL_INT_VEC4_ARB, "int[4]", false},
    {GL_BOOL_ARB, "bool", false},
    {GL_BOOL_VEC2_ARB, "bool[2]", false},
    {GL_BOOL_VEC3_ARB, "bool[3]", false},
    {GL_BOOL_VEC4_ARB, "bool[4]", false},
    {GL_FLOAT_MAT2_ARB, "matrix 2x2", true},
    {GL_FLOAT_MAT3_ARB, "matrix 3x3", true},
    {GL_FLOAT_MAT4_ARB, "matrix 4x4", true},
    {GL_SAMPLER_1D_ARB, "Tex 1D", false},
    {GL_SAMPLER_2D_ARB, "Tex 2D", false},
    {GL_SAMPLER_3D_ARB, "Tex 3D", false},
    {GL_SAMPLER_CUBE_ARB, "Tex Cube", false},
    {GL_SAMPLER_1D_SHADOW_ARB, "Tex 1DSh", false},
    {GL_SAMPLER_2D_SHADOW_ARB, "Tex 2DSh", false},
    {GL_SAMPLER_2D_RECT_ARB, "Rect 2D", false},
    {GL_SAMPLER_2D_RECT_SHADOW_ARB, "Rect 2DSh", false},
};

// The driver's info log of a shader or program object.
std::string InfoLog(GLhandleARB object, GLint* lengthOut)
{
    GLint length = 0;
    GL().GetObjectParameteriv(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    std::string text;
    if (length > 0) {
        // One element longer than the length asked for and zero-filled, so the buffer ends in a
        // NUL whatever the driver writes.
        std::vector<GLcharARB> buffer(static_cast<size_t>(length) + 1, 0);
        GLsizei written = 0;
        GL().GetInfoLog(object, length, &written, buffer.data());
        // Only the count the driver reports as written is kept; a negative count gives an empty
        // log.
        text.assign(buffer.data(), static_cast<size_t>(std::max<GLsizei>(written, 0)));
    }
    *lengthOut = length;
    return text;
}

void PrintLog(const std::string& log, GLint length)
{
    CEngineConsole& console = Console();
    console.Print("-------------------------------------------------\n");
    // Carets are doubled so driver text is not read as the console's ^-prefixed colour codes.
    console.Print("%s", Program_EscapeLog(log.c_str()).c_str());
    console.Print("\n(%i character(s) printed)\n\n", static_cast<int>(length));
}

void GLSLProgramList()
{
    Programs().PrintList();
}

void GLSLProgramAttributes()
{
    // Parameter 1 is the program name typed after the command; any case finds it.
    Programs().PrintActive(Registry().GetParam(1), false);
}

void GLSLProgramUniforms()
{
    Programs().PrintActive(Registry().GetParam(1), true);
}

} // namespace

[[maybe_unused]] static const bool s_created =
    (ProgramManager::GetInstance(), Engine_SetRegistration(ENGINE_REGISTER_PROGRAMS, RegisterPrograms),
     Engine_SetGraphics(ENGINE_GRAPHICS_PROGRAMS, {ReleasePrograms, nullptr, false}), true);

// Generic attribute indices bound before linking: binormal 6, tangent 7, every other kind 1.
// DisableAttributes disables by the same index.
GLuint Program_BoundLocation(int kind)
{
    switch (kind) {
    case ATTRIBUTE_BINORMAL:
        return 6;
    case ATTRIBUTE_TANGENT:
        return 7;
    default:
        return 1;
    }
}

const char* Program_TypeName(GLenum type, bool* isFloat)
{
    // Linear search; an unknown type returns null and leaves *isFloat untouched.
    for (const GLSLType& entry : s_types)
        if (entry.type == type) {
            if (isFloat)
                *isFloat = entry.isFloat;
            return entry.name;
        }
    return nullptr;
}

std::string Program_EscapeLog(const char* log)
{
    std::string out;
    for (const char* c = log ? log : ""; *c; ++c) {
        // Every '^' is doubled: "a^b" becomes "a^^b".
        out += *c;
        if (*c == '^')
            out += '^';
    }
    return out;
}

// --- ProgramShader ------------------------------------------------------

ProgramShader::ProgramShader(const char* path, GLenum type) : m_path(Lower(path)), m_type(type)
{
    CFile file;
    // A length of zero or less gives an empty source, and nothing is read.
    const long length = file.Length(m_path.c_str());
    if (!file.Open(m_path.c_str(), "rb")) {
        Console().PrintError("Unable to open GLSL shader file %s.\n", m_path.c_str());
        // Leaves before any GL object is made, so the shader has no handle and AttachShader
        // refuses it.
        return;
    }
    std::string source(static_cast<size_t>(std::max(length, 0L)), '\0');
    const int read = source.empty() ? 0 : file.Read(&source[0], static_cast<int>(source.size()));
    file.Close();
    // Trimmed to what was actually read, so a short read does not compile trailing zero bytes; a
    // failed (negative) read gives an empty source.
    source.resize(static_cast<size_t>(std::max(read, 0)));

    const GLFunctions& gl = GL();
    m_handle = gl.CreateShaderObject(type);
    const GLcharARB* text = source.c_str();
    gl.ShaderSource(m_handle, 1, &text, nullptr);
    gl.CompileShader(m_handle);
    GLint status = 0;
    gl.GetObjectParameteriv(m_handle, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    // Status 1 is GL_TRUE; on failure the handle is kept, and the program link reports the problem
    // again.
    m_compiled = status == 1;
    if (!m_compiled) {
        GLint logLength = 0;
        const std::string log = InfoLog(m_handle, &logLength);
        CEngineConsole& console = Console();
        console.Print("\n^1Error: A problem occured while compiling a program shader.\n");
        console.Print("Program Shader: ^13%s^15\n", m_path.c_str());
        PrintLog(log, logLength);
    }
}

ProgramShader::~ProgramShader()
{
    if (m_handle)
        GL().DeleteObject(m_handle);
}

// --- Program ------------------------------------------------------------

Program::Program(const char* path) : m_name(Lower(path))
{
    const GLFunctions& gl = GL();
    m_handle = gl.CreateProgramObject();
    LoadProgramDescription(m_name.c_str(), this);
    // Locations must be bound before the link for GL to use them.
    for (unsigned i = 0; i < m_numAttributes; ++i)
        gl.BindAttribLocation(m_handle, m_attributes[i].boundLocation, m_attributes[i].name.c_str());
    // Links only if AttachShader added a shader; a program without one is never linked and
    // resolves no attributes.
    Link();
    // Made current before ResolveAttributes; the StateManager's record of the current program is
    // what the destructor checks.
    States().UseProgram(m_handle);
    ResolveAttributes();
}

Program::~Program()
{
    // Gives back the references taken in AttachShader.
    for (unsigned i = 0; i < m_numProgramShaders; ++i)
        m_shaders[i]->Release();
    StateManager& states = States();
    // A current program is unbound first, so the StateManager does not keep a deleted handle.
    if (states.Current().program == m_handle)
        states.UseProgram(0);
    if (m_handle)
        GL().DeleteObject(m_handle);
}

int Program::AttachShader(ProgramShader* shader)
{
    if (!shader)
        return -1;
    // Attaching the same shader again returns its existing slot and takes no second reference.
    for (unsigned i = 0; i < m_numProgramShaders; ++i)
        if (m_shaders[i] == shader)
            return static_cast<int>(i);
    ASSERT_RETURN(m_numProgramShaders<PROGRAM_MAX_SHADERS, -1);
    // A source that could not be read has no GL object to attach; the
    // program then lacks that stage and its link reports why.
    if (!shader->GetHandle())
        return -1;
    GL().AttachObject(m_handle, shader->GetHandle());
    shader->AddRef();
    m_shaders[m_numProgramShaders] = shader;
    m_needsLink = true;
    // The returned value is the slot index; -1 means null, a full table or a shader without a GL
    // object.
    return static_cast<int>(m_numProgramShaders++);
}

bool Program::AddAttribute(const char* name, int kind)
{
    ASSERT_RETURN(m_numAttributes<PROGRAM_MAX_ATTRIBUTES, false);
    // A kind outside 0..ATTRIBUTE_NUM_KINDS-1 is refused, because it indexes m_attributeByKind.
    if (kind < 0 || kind >= ATTRIBUTE_NUM_KINDS)
        return false;
    ProgramAttribute& attribute = m_attributes[m_numAttributes++];
    attribute.name = name ? name : "";
    attribute.kind = kind;
    attribute.location = -1;
    attribute.boundLocation = Program_BoundLocation(kind);
    return true;
}

void Program::Link()
{
    if (!m_needsLink)
        return;
    const GLFunctions& gl = GL();
    gl.LinkProgram(m_handle);
    GLint status = 0;
    gl.GetObjectParameteriv(m_handle, GL_OBJECT_LINK_STATUS_ARB, &status);
    m_linked = status == 1;
    if (m_linked) {
        Console().Print(" ^5- ^15GLSL: ^13%s\n", m_name.c_str());
    } else {
        GLint logLength = 0;
        const std::string log = InfoLog(m_handle, &logLength);
        Console().Print("\n^1Error:  A problem occured while linking program: %s\n", m_name.c_str());
        PrintLog(log, logLength);
    }
    m_needsLink = false;
}

void Program::ResolveAttributes()
{
    for (unsigned i = 0; i < m_numAttributes; ++i) {
        ProgramAttribute& attribute = m_attributes[i];
        // -1 means the linked program has no such active attribute, and the entry keeps location
        // -1.
        const GLint location = m_linked ? GL().GetAttribLocation(m_handle, attribute.name.c_str()) : -1;
        if (location == -1)
            continue;
        attribute.location = location;
        // When two attributes share a kind, the first keeps the slot; a later one still gets its
        // location but is reported as an error.
        if (m_attributeByKind[attribute.kind])
            Console().PrintError("GLSL vertex attribute type already bound.\n");
        else
            m_attributeByKind[attribute.kind] = &attribute;
    }
}

const ProgramAttribute* Program::GetAttributeByKind(int kind) const
{
    if (kind < 0 || kind >= ATTRIBUTE_NUM_KINDS)
        return nullptr;
    return m_attributeByKind[kind];
}

void Program::DisableAttributes()
{
    // Only kinds resolved to a live location are disabled, at the index bound before linking.
    for (const ProgramAttribute* attribute : m_attributeByKind)
        if (attribute && attribute->location != -1)
            GL().DisableVertexAttribArray(attribute->boundLocation);
}

// --- ProgramManager -----------------------------------------------------

ProgramManager::ProgramManager()
{
    // Reserves buckets up front so loading programs does not rehash the name map.
    m_byName.rehash(PROGRAMMANAGER_HASH_BUCKETS);
}

ProgramManager::~ProgramManager()
{
    // Nothing is deleted here: at process exit the GL context is gone, and
    // hosts release programs through Engine_ReleaseGraphics while it lives.
}

Program* ProgramManager::GetProgram(const char* path)
{
    if (!HasGLSL() || !path)
        return nullptr;
    const std::string key = Lower(path);
    auto found = m_byName.find(key);
    if (found != m_byName.end()) {
        // Every successful call adds a reference, the first one included; each needs a matching
        // ReleaseProgram.
        found->second->AddRef();
        return found->second;
    }
    Program* program = new Program(key.c_str());
    program->AddRef();
    m_byName[key] = program;
    m_programs.push_back(program);
    return program;
}

ProgramShader* ProgramManager::GetProgramShader(const char* path, GLenum type)
{
    if (!HasGLSL() || !path)
        return nullptr;
    const std::string key = Lower(path);
    auto found = m_shadersByName.find(key);
    // A cached shader is returned whatever type is passed; type only matters when the shader is
    // first created.
    if (found != m_shadersByName.end())
        return found->second;
    ProgramShader* shader = new ProgramShader(key.c_str(), type);
    m_shadersByName[key] = shader;
    m_shaders.push_back(shader);
    return shader;
}

void ProgramManager::ReleaseProgram(Program* program)
{
    if (!program)
        return;
    program->Release();
    // Deleted only when the last reference is gone, after removal from both the map and the list.
    if (program->GetRefCount() > 0)
        return;
    m_byName.erase(program->GetName());
    m_programs.erase(std::remove(m_programs.begin(), m_programs.end(), program), m_programs.end());
    delete program;
}

void ProgramManager::Clear()
{
    // Programs go before shaders because a program's destructor calls Release on its shaders, so
    // they must still exist.
    for (Program* program : m_programs)
        delete program;
    m_programs.clear();
    m_byName.clear();
    for (ProgramShader* shader : m_shaders)
        delete shader;
    m_shaders.clear();
    m_shadersByName.clear();
}

Program* ProgramManager::FindProgram(const char* name) const
{
    // Stored names are lower case; a name typed in any case finds its program.
    auto found = m_byName.find(Lower(name));
    return found == m_byName.end() ? nullptr : found->second;
}

void ProgramManager::RegisterCommands()
{
    Registry().AddCommand("Render_GLSLProgramList", GLSLProgramList);
    Registry().AddCommand("Render_GLSLProgramAttributes", GLSLProgramAttributes);
    Registry().AddCommand("Render_GLSLProgramUniforms", GLSLProgramUniforms);
}

void ProgramManager::PrintList() const
{
    Console().Print("\n^6==== Loaded GLSL Programs ====^13\n");
    for (const Program* program : m_programs)
        Console().Print("%s\n", program->GetName().c_str());
}

void ProgramManager::PrintActive(const char* name, bool uniforms) const
{
    CEngineConsole& console = Console();
    const Program* program = FindProgram(name);
    if (!program) {
        console.PrintError("No loaded GLSL program found named %s.\n", name ? name : "");
        return;
    }
    const GLFunctions& gl = GL();
    console.Print(uniforms ? "\n^6==== GLSL Active Uniforms - %s ====\n^15"
                           : "\n^6==== GLSL Active Attributes - %s ====\n^15",
                  program->GetName().c_str());
    console.Print("%-32s %-10s %-4s^5\n", "Name", "Type", "Size");
    console.Print("-------------------------------- ---------- ----^13\n");
    GLint count = 0;
    // The count comes from the driver; each name is written into a zero-filled buffer of
    // PROGRAM_MAX_NAME_LISTING characters, so a longer name is cut short.
    gl.GetObjectParameteriv(program->GetHandle(),
                            uniforms ? GL_OBJECT_ACTIVE_UNIFORMS_ARB : GL_OBJECT_ACTIVE_ATTRIBUTES_ARB, &count);
    for (GLint i = 0; i < count; ++i) {
        GLcharARB activeName[PROGRAM_MAX_NAME_LISTING] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        if (uniforms)
            gl.GetActiveUniform(program->GetHandle(), static_cast<GLuint>(i), PROGRAM_MAX_NAME_LISTING, &length,
                                &size, &type, activeName);
        else
            gl.GetActiveAttrib(program->GetHandle(), static_cast<GLuint>(i), PROGRAM_MAX_NAME_LISTING, &length,
                               &size, &type, activeName);
        const char* typeName = Program_TypeName(type);
        ASSERTMSG(typeName != nullptr, "Undefined GLSL type.");
        // A type missing from s_types fails the assertion and prints an empty type column.
        console.Print("%-32s %-10s %-4i\n", activeName, typeName ? typeName : "", static_cast<int>(size));
    }
}
