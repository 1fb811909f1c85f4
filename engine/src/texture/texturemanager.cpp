/*
 * Keeps every texture in a vector of name entries, newest first, searched linearly by lower-cased
 * name. GetTexture loads a file on a miss and adds the result even when it fell back to the
 * default pattern, so a bad file is read only once; FindTexture only searches. CreateBuiltIns and
 * Clear make and delete the "$" textures along with every other entry. The static registration
 * below hands Clear and CreateBuiltIns to the engine as the release and reload steps for textures.
 */
#include "texture/texturemanager.h"

#include <cctype>
#include <cstring>

#include "gl/statemanager.h"
#include "core/engine.h"

namespace {

void ReleaseTextures()
{
    Textures().Clear();
}

void ReloadTextures()
{
    // Only the built-ins come back; file textures are made again as GetTexture is asked for them.
    Textures().CreateBuiltIns();
}

} // namespace

// This runs at static initialisation: the comma expression creates the singleton, registers the
// pair, and yields true for the otherwise unused flag.
[[maybe_unused]] static const bool s_created =
    (TextureManager::GetInstance(),
     Engine_SetGraphics(ENGINE_GRAPHICS_TEXTURES, {ReleaseTextures, ReloadTextures, false}), true);

namespace {

std::string Lower(const char* name)
{
    // A null name counts as the empty name; the unsigned char cast keeps tolower defined for bytes
    // above 127.
    std::string lower(name ? name : "");
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

TextureManager::~TextureManager()
{
    // Textures hold GL names; deleting them needs a context, which is gone by
    // the time managers are destroyed. The host clears the manager while its
    // context lives; here only the memory is returned.
    for (Entry& entry : m_entries) {
        // Zeroing the name makes the Texture destructor's Free skip DeleteTextures.
        entry.texture->glName = 0;
        delete entry.texture;
    }
    m_entries.clear();
}

Texture* TextureManager::Add(const char* name, Texture* texture, bool requested)
{
    // There is no duplicate check here. Callers search first, and because lookups start at the
    // front, a later entry of the same name would shadow earlier ones.
    m_entries.insert(m_entries.begin(), Entry{Lower(name), texture, requested});
    return texture;
}

Texture* TextureManager::GetTexture(const char* name, bool requested, bool compressible, bool normalMap)
{
    const std::string lower = Lower(name);
    for (const Entry& entry : m_entries)
        if (entry.name == lower)
            return entry.texture;

    Texture* texture = new Texture;
    texture->normalMap = normalMap;
    texture->compressible = compressible;
    // "default" without the dollar sign gives the pattern without reading any file and is not
    // counted as a file load.
    if (lower == "default") {
        texture->MakeDefault();
    } else {
        // The count is taken before the read, so failed loads are counted too.
        ++m_fileLoads;
        texture->LoadFile(lower.c_str());
    }
    return Add(lower.c_str(), texture, requested);
}

ETextureReload TextureManager::ReloadFile(const char* name, std::string& refusal)
{
    refusal.clear();
    const std::string lower = Lower(name);
    for (const Entry& entry : m_entries) {
        if (entry.name != lower)
            continue;
        // Built-ins and the default pattern have no file.
        if (lower.empty() || lower[0] == '$' || lower == "default")
            return TEXTURE_NOT_IN_USE;
        ++m_fileLoads;
        return entry.texture->ReloadFile(lower.c_str(), refusal) ? TEXTURE_RELOADED : TEXTURE_RELOAD_FAILED;
    }
    return TEXTURE_NOT_IN_USE;
}

Texture* TextureManager::FindTexture(const char* name)
{
    const std::string lower = Lower(name);
    for (const Entry& entry : m_entries)
        if (entry.name == lower)
            return entry.texture;
    // This is null before CreateBuiltIns and after Clear.
    return m_default;
}

void TextureManager::CreateBuiltIns()
{
    // Clearing first keeps the built-in names unique.
    Clear();
    m_default = Add("$default", new Texture, false);
    m_default->MakeDefault();
    m_white = Add("$white", new Texture, false);
    m_white->MakeWhite();
    m_blue = Add("$blue", new Texture, false);
    m_blue->MakeFlatNormal();
    m_black = Add("$black", new Texture, false);
    m_black->MakeBlack();
    m_frameFront = Add("$framefrontbuffer", new Texture, false);
    // Frame textures get no contents here; with hasMipmaps off, SetFilter never applies a mipmap
    // filter to them.
    m_frameFront->hasMipmaps = false;
    m_frameBack = Add("$framebackbuffer", new Texture, false);
    m_frameBack->hasMipmaps = false;
    m_frameBuffer = Add("$framebuffer", new Texture, false);
    m_frameBuffer->hasMipmaps = false;
    // The name is shared, so Free and Allocate never delete its GL name.
    m_frameBuffer->sharedName = true;
    m_frameBuffer->compressible = false;
    m_normalization = Add("$normalization", new Texture, false);
    if (States().Caps().cubeMap)
        m_normalization->MakeNormalizationCube(TEXTURE_NORMALIZATION_SIZE);
    else
        m_normalization->MakeDefault();
}

void TextureManager::Clear()
{
    for (Entry& entry : m_entries) {
        // Free deletes the GL names while the context still lives; delete then finds glName at 0.
        entry.texture->Free();
        delete entry.texture;
    }
    m_entries.clear();
    // The getters return null until the next CreateBuiltIns.
    m_default = m_white = m_blue = m_black = nullptr;
    m_normalization = m_frameBuffer = m_frameFront = m_frameBack = nullptr;
}
