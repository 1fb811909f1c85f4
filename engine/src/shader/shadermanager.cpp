/*
 * Keeps every Shader by its lower-case name: m_all owns the live ones, m_byName finds them,
 * m_sources records which script file defined each, and m_retired holds shaders still referenced
 * after Clear. File loaders are registered by extension. LoadAll prepares each loader, then reads
 * every file of each format in registration order, with m_loadingFile naming the current file so
 * CreateShader can record its source. ReloadFile reads one file in staging mode into m_staged and
 * only swaps the new definitions into the live objects when the console printed no error.
 * Initialize must come before CreateShader or GetShader, and Clear undoes it.
 */
#include "shader/shadermanager.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/assert.h"
#include "core/console.h"
#include "core/registry.h"
#include "core/sigslot.h"
#include "core/vfs.h"
#include "shader/shader.h"
#include "shader/shaderparser.h"
#include "shader/scriptloader.h"
#include "shader/shaderstageglsl.h"
#include "shader/shaderstagefixed.h"
#include "texture/texturemanager.h"
#include "core/engine.h"

namespace {

void ReleaseShaders()
{
    Shaders().Clear();
}

// The defaults first, then every shader script again.
void ReloadShaders()
{
    Shaders().Initialize();
    Shaders().LoadAll();
}

} // namespace

// Runs at static initialization. It calls GetInstance, then gives the engine's shader graphics
// entry Clear as its release and Initialize plus LoadAll as its reload. The comma expression
// yields true.
[[maybe_unused]] static const bool s_created =
    (ShaderManager::GetInstance(), Engine_SetGraphics(ENGINE_GRAPHICS_SHADERS, {ReleaseShaders, ReloadShaders, false}),
     true);

namespace {

std::string Lower(const char* text)
{
    std::string lower(text ? text : "");
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The map key of a name: lower case and cut where Shader::SetName cuts, so
// that an over-long name finds the shader it made.
std::string MakeKey(const char* name)
{
    std::string key = Lower(name);
    // Example: a 600-character name gives a key of its first 510 characters in lower case,
    // matching what SetName keeps.
    if (key.size() > SHADER_MAX_NAME_LENGTH - 2)
        key.resize(SHADER_MAX_NAME_LENGTH - 2);
    return key;
}

std::string Extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // Example: "a.b/file" gives an empty string because the dot comes before the last slash, and
    // "x.LShader" gives "lshader".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return Lower(path.c_str() + dot + 1);
}

void CompleteShaderNames(const char* prefix, std::vector<std::string>& matches)
{
    ShaderManager::GetInstance().CompleteName(prefix, matches);
}

} // namespace

ShaderManager::ShaderManager()
{
    m_byName.rehash(SHADERMANAGER_HASH_BUCKETS);
    // Registration order is reading order: LoadAll reads every .shader file before any .lshader
    // file.
    RegisterLoader("shader", ParseShaderFile, ShaderParser_Prepare);
    RegisterLoader("lshader", ParseLShaderFile, LShaderLoader_Prepare);
    Shader_SetGLSLStageFactory(ShaderStageGLSL_Create);
}

ShaderManager::~ShaderManager()
{
    for (Shader* shader : m_all)
        delete shader;
    for (Shader* shader : m_retired)
        delete shader;
    delete m_defaultNormalShader;
}

bool ShaderManager::CheckInitialized(const char* file, int line) const
{
    if (m_initialized)
        return true;
    // FatalError is called with code 1 and the caller's file and line.
    FatalError(1, "ShaderManager not initialized. (%s:%i)\n", Assert_SourceName(file), line);
    return false;
}

void ShaderManager::Initialize()
{
    if (!m_defaultNormalShader)
        m_defaultNormalShader = new Shader;
    // The same default object is reused on each Initialize. Reset comes first so that repeated
    // calls still leave it with a single stage.
    m_defaultNormalShader->Reset();
    ShaderStageFixed* stage = m_defaultNormalShader->AddFixedStage();
    stage->m_textureName = "$blue";
    stage->m_normalMap = true;
    stage->m_wrapS = stage->m_wrapT = GL_REPEAT;

    Registry().SetCompletionProvider(COMPLETION_SHADERS, CompleteShaderNames);
    m_initialized = true;
}

Shader* ShaderManager::FindShader(const char* name)
{
    const std::string key = MakeKey(name);
    // Example: while a.lshader is read again and has not yet redefined "foo", FindShader("foo")
    // answers null instead of the old foo. A name defined by another file falls through to
    // m_byName.
    if (m_staging) {
        // The file being read again sees its own new definitions, and the
        // ones of other files, never its own old ones.
        auto staged = m_staged.find(key);
        if (staged != m_staged.end())
            return staged->second;
        auto source = m_sources.find(key);
        if (source != m_sources.end() && source->second == m_loadingFile)
            return nullptr;
    }
    auto found = m_byName.find(key);
    return found == m_byName.end() ? nullptr : found->second;
}

Shader* ShaderManager::Enter(const std::string& key)
{
    Shader* shader = nullptr;
    // A retired shader with this name is revived, so its holders' pointers receive the new
    // definition. Callers check m_byName first and set the name of a new object.
    for (auto it = m_retired.begin(); it != m_retired.end(); ++it) {
        if (key == (*it)->GetName()) {
            shader = *it;
            m_retired.erase(it);
            shader->m_retired = false;
            break;
        }
    }
    if (!shader)
        shader = new Shader;
    m_all.push_back(shader);
    m_byName[key] = shader;
    return shader;
}

Shader* ShaderManager::CreateShader(const char* name)
{
    CheckInitialized(__FILE__, __LINE__);
    const std::string key = MakeKey(name);
    if (m_staging) {
        // While staging, definitions go into fresh objects that are named but not entered, and
        // live shaders are untouched.
        Shader*& staged = m_staged[key];
        if (!staged) {
            staged = new Shader;
            staged->SetName(Lower(name).c_str());
        }
        return staged;
    }
    if (!m_loadingFile.empty())
        m_sources[key] = m_loadingFile;
    auto found = m_byName.find(key);
    if (found != m_byName.end())
        return found->second;
    Shader* shader = Enter(key);
    // The full name goes through SetName so that an over-long one is reported.
    shader->SetName(Lower(name).c_str());
    return shader;
}

void ShaderManager::MakeImplicit(Shader* shader, const char* name)
{
    shader->Reset();
    ShaderStageFixed* stage = shader->AddFixedStage();
    stage->SetTextureName(0, name);
    // Loading takes the texture (the texture list reads the file on first use).
    shader->LoadStages();
}

Shader* ShaderManager::GetShader(const char* name)
{
    CheckInitialized(__FILE__, __LINE__);
    const std::string key = MakeKey(name);
    auto found = m_byName.find(key);
    if (found != m_byName.end()) {
        // Pending stages load on each request, so a shader defined since the last request is ready
        // to draw.
        found->second->LoadStages();
        return found->second;
    }
    Shader* shader = Enter(key);
    shader->SetName(Lower(name).c_str());
    // An unknown name becomes a one-stage shader drawing the texture of that name. It is entered
    // in m_byName but gets no m_sources entry.
    MakeImplicit(shader, key.c_str());
    return shader;
}

void ShaderManager::Clear()
{
    for (Shader* shader : m_all) {
        // Emptied either way: the textures its stages hold are about to go.
        shader->Reset();
        // Unheld shaders are deleted now. Held ones wait in m_retired until Enter revives them or
        // their last Release deletes them.
        if (shader->GetRefCount() == 0) {
            delete shader;
        } else {
            shader->m_retired = true;
            m_retired.push_back(shader);
        }
    }
    m_all.clear();
    m_byName.clear();
    m_sources.clear();
    if (m_defaultNormalShader) {
        m_defaultNormalShader->Reset();
        // A held default normal shader is kept and reused by the next Initialize.
        if (m_defaultNormalShader->GetRefCount() == 0) {
            delete m_defaultNormalShader;
            m_defaultNormalShader = nullptr;
        }
    }
    // CreateShader and GetShader are fatal until Initialize runs again.
    m_initialized = false;
}

void ShaderManager::DeleteRetired(Shader* shader)
{
    auto found = std::find(m_retired.begin(), m_retired.end(), shader);
    // A shader that Enter has already revived is no longer in m_retired, so nothing is deleted.
    if (found == m_retired.end())
        return;
    m_retired.erase(found);
    delete shader;
}

bool ShaderManager::RegisterLoader(const char* extension, ShaderFileLoader loader, ShaderLoaderPrepare prepare)
{
    const std::string key = Lower(extension);
    // The call answers false for an empty extension, a null loader or a full table. It also
    // answers false for a duplicate, compared in lower case, so "SHADER" clashes with "shader".
    if (key.empty() || !loader || m_loaders.size() >= SHADERMANAGER_MAX_LOADERS)
        return false;
    for (const Loader& known : m_loaders)
        if (known.extension == key)
            return false;
    Loader entry;
    entry.extension = key;
    entry.load = loader;
    entry.prepare = prepare;
    m_loaders.push_back(entry);
    return true;
}

void ShaderManager::LoadAll()
{
    Console().Print("\n^6==== Loading Shaders ====\n");
    for (const Loader& loader : m_loaders)
        if (loader.prepare)
            loader.prepare();

    // Every file of the first format, then every file of the next.
    for (const Loader& format : m_loaders) {
        const std::string pattern = "*." + format.extension;
        std::vector<std::string> paths;
        char name[VFS_MAX_PATH + 1];
        vfs_search_t* search = vfs_findfirst(pattern.c_str(), name);
        if (search) {
            // All matching names are collected and the search is closed before any file is read.
            do
                paths.push_back(name);
            while (vfs_findnext(name, search));
            vfs_findclose(search);
        }
        for (const std::string& path : paths) {
            if (const Loader* loader = FindLoader(path)) {
                // CreateShader records this file as the source of each name it defines, and the
                // file is cleared after each load.
                m_loadingFile = path;
                loader->load(path.c_str());
                m_loadingFile.clear();
            }
        }
    }
}

const ShaderManager::Loader* ShaderManager::FindLoader(const std::string& path) const
{
    const std::string extension = Extension(path);
    for (const Loader& loader : m_loaders)
        if (loader.extension == extension)
            return &loader;
    return nullptr;
}

namespace {

// Counts the console's errors while it lives: any error while a script is
// read again means the file is not whole.
class CErrorCounter {
public:
    CErrorCounter() : m_slot(NewSlot(this, &CErrorCounter::OnPrint)) { Console().GetPrintSignal().Connect(m_slot); }
    ~CErrorCounter()
    {
        // The target is cleared before the slot is disconnected, so no print reaches this object
        // while it is being destroyed.
        m_slot->ClearTarget();
        Console().GetPrintSignal().Disconnect(m_slot);
        m_slot->Release();
    }
    CErrorCounter(const CErrorCounter&) = delete;
    CErrorCounter& operator=(const CErrorCounter&) = delete;
    int GetCount() const { return m_count; }

private:
    void OnPrint(const char* text)
    {
        static const char ERROR_PREFIX[] = "^1Error";
        // Only console lines that begin with "^1Error" count.
        if (std::strncmp(text, ERROR_PREFIX, sizeof(ERROR_PREFIX) - 1) == 0)
            ++m_count;
    }
    int m_count = 0;
    CMemberSlot<CErrorCounter, const char*>* m_slot;
};

} // namespace

bool ShaderManager::ReloadFile(const char* path)
{
    const std::string file = path ? path : "";
    const Loader* loader = FindLoader(file);
    // An unknown extension answers false without reading anything.
    if (!loader || !CheckInitialized(__FILE__, __LINE__))
        return false;
    if (loader->prepare)
        loader->prepare();

    int errors = 0;
    m_staging = true;
    m_loadingFile = file;
    {
        CErrorCounter counter;
        loader->load(file.c_str());
        errors = counter.GetCount();
    }
    m_staging = false;
    m_loadingFile.clear();
    std::unordered_map<std::string, Shader*> staged;
    // m_staged is left empty for the next reload.
    staged.swap(m_staged);
    // Any console error discards every staged definition and leaves the live shaders as they were.
    if (errors > 0) {
        for (auto& entry : staged)
            delete entry.second;
        return false;
    }

    // Example: the file used to define a and b and now defines a and c. Here a is swapped, c is
    // entered, and b falls back to its texture.
    std::vector<std::string> dropped;
    for (const auto& source : m_sources)
        if (source.second == file && staged.find(source.first) == staged.end())
            dropped.push_back(source.first);
    for (auto& entry : staged) {
        auto found = m_byName.find(entry.first);
        // A name new to the manager gets a live object through Enter, which can revive a retired
        // shader of that name.
        Shader* live = found != m_byName.end() ? found->second : Enter(entry.first);
        if (found == m_byName.end())
            live->SetName(entry.second->GetName());
        live->SwapDefinition(*entry.second);
        delete entry.second; // with the old stages and the textures they held
        m_sources[entry.first] = file;
        // Loaded at once, because holders may draw without calling GetShader again.
        live->LoadStages();
    }
    for (const std::string& key : dropped) {
        m_sources.erase(key);
        auto found = m_byName.find(key);
        if (found != m_byName.end())
            MakeImplicit(found->second, key.c_str());
    }
    return true;
}

std::string ShaderManager::GetSourceFile(const char* name) const
{
    auto found = m_sources.find(MakeKey(name));
    return found == m_sources.end() ? std::string() : found->second;
}

void ShaderManager::Reload()
{
    Clear();
    Textures().CreateBuiltIns();
    Initialize();
    LoadAll();
    // Held shaders that no script defined again draw their texture, as a
    // fresh GetShader of that name would.
    while (!m_retired.empty()) {
        const std::string key = m_retired.front()->GetName();
        MakeImplicit(Enter(key), key.c_str());
    }
}

void ShaderManager::CompleteName(const char* prefix, std::vector<std::string>& matches) const
{
    const size_t length = std::strlen(prefix ? prefix : "");
    for (const Shader* shader : m_all)
        if (std::strncmp(shader->GetName(), prefix ? prefix : "", length) == 0)
            matches.push_back(shader->GetName());
}
