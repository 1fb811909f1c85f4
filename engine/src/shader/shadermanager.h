// ShaderManager: owner of every shader, found by lower-case name.
//
// Shaders come from the script files (LoadAll hands each file to the loader
// registered for its extension) and from GetShader, which makes a plain
// one-texture shader for any name no script defines. The manager keeps them
// in a hash map by name and in a list in creation order (the editor's shader
// list and the console's name completion walk it), plus an unnamed default
// shader for surfaces with normal maps.
//
// Holders take references (Shader::AddRef / Release). Clear deletes every
// shader nobody holds; a held shader is emptied and kept aside, and comes
// back as the same object when a script defines its name again or GetShader
// asks for it, so pointers held across a reload stay valid. Reload revives
// every such shader (scripted again, or implicit from its texture), so after
// it no holder draws with a stale definition. The last Release of a shader
// that was never revived deletes it.
//
// ReloadFile reads one script file again without touching the others: its
// shaders take the new definitions in place, so holders keep their pointers.
//
// CreateShader and GetShader before Initialize report a fatal error and go on.
// GL thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/singleton.h"

class Shader;

#define SHADERMANAGER_HASH_BUCKETS 100 // initial buckets of the name map
#define SHADERMANAGER_MAX_LOADERS 4    // script formats; RegisterLoader refuses more

// Reads one script file (path relative to the virtual file system).
typedef void (*ShaderFileLoader)(const char* path);
// Run once per LoadAll before the first file of any format.
typedef void (*ShaderLoaderPrepare)();

class ShaderManager : public CSingleton<ShaderManager> {
public:
    ShaderManager();
    ~ShaderManager();

    // Creates the default normal shader, installs the name completion and
    // marks the manager usable. Needs the built-in textures (renderer start-up).
    void Initialize();
    bool IsInitialized() const { return m_initialized; }

    // The shader of that name (any case), or null. Never creates or loads.
    Shader* FindShader(const char* name);
    // The shader of that name, made empty when new. For the script loaders,
    // which Reset and fill it.
    Shader* CreateShader(const char* name);
    // The shader of that name with its stages loaded; a name no script
    // defines gets a one-stage shader drawing the texture of that name.
    // Never null.
    Shader* GetShader(const char* name);
    // Deletes every unheld shader and the default normal shader; held ones
    // are emptied and kept aside. The manager must be initialised again.
    void Clear();
    // Logs the section header, prepares the loaders and hands every file of
    // each registered extension, in registration order, to its loader.
    void LoadAll();
    // Clear, rebuild the built-in textures, Initialize, LoadAll, then revive
    // every held shader no script defined as an implicit texture shader.
    void Reload();

    // Reads one script file (path as LoadAll found it, relative to the
    // virtual file system) again. Every shader it defines takes its new
    // definition in place; a shader it defined before and defines no more
    // draws its texture, as GetShader would make it. A file that reports any
    // error while it is read (half written, damaged, gone) changes nothing:
    // every shader keeps the definition it had. False then, and for a path no
    // registered format reads.
    bool ReloadFile(const char* path);
    // The script file (as LoadAll or ReloadFile read it) that defined the
    // shader of that name; empty for implicit shaders and unknown names.
    std::string GetSourceFile(const char* name) const;

    // Adds a script format by extension (without the dot, compared without
    // case). The .shader format is registered by the manager itself, first.
    // Returns false when the extension is known or the table is full.
    bool RegisterLoader(const char* extension, ShaderFileLoader loader, ShaderLoaderPrepare prepare);

    Shader* GetDefaultNormalShader() const { return m_defaultNormalShader; }
    const std::vector<Shader*>& GetShaders() const { return m_all; }
    size_t GetNumRetired() const { return m_retired.size(); }

    // Every shader name that begins with prefix (case-sensitive), in creation order.
    void CompleteName(const char* prefix, std::vector<std::string>& matches) const;

private:
    friend class Shader;
    struct Loader {
        std::string extension; // lower case
        ShaderFileLoader load = nullptr;
        ShaderLoaderPrepare prepare = nullptr;
    };

    bool CheckInitialized(const char* file, int line) const;
    // Takes a retired shader of that key back into the lists, or makes a new one.
    Shader* Enter(const std::string& key);
    void MakeImplicit(Shader* shader, const char* name);
    void DeleteRetired(Shader* shader); // from Shader::Release at the last reference
    const Loader* FindLoader(const std::string& path) const;

    std::unordered_map<std::string, Shader*> m_byName; // lower-case name (cut to 510) -> shader
    std::vector<Shader*> m_all;                       // creation order
    std::vector<Shader*> m_retired;                   // cleared away while still held
    Shader* m_defaultNormalShader = nullptr;
    std::vector<Loader> m_loaders;
    std::unordered_map<std::string, std::string> m_sources; // shader key -> script file that defined it
    std::string m_loadingFile; // the script file being read; empty outside the loaders
    // While ReloadFile reads a file, the definitions go to shaders of their
    // own here (by key), and the live ones are untouched until it succeeded.
    bool m_staging = false;
    std::unordered_map<std::string, Shader*> m_staged;
    bool m_initialized = false;
};

inline ShaderManager& Shaders()
{
    return ShaderManager::GetInstance();
}
