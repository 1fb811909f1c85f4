// TextureManager: the engine's textures by lower-case name.
//
// Shader stages ask for the texture a script names; the manager loads the
// image on first use, uploads it with mipmaps and keeps it for later requests
// (a file that cannot be read gives the default pattern once, and the entry
// stays). Names beginning with "$" are built in: $default, $white, $blue (a
// flat normal map), $black, the renderer's frame textures and $normalization.
// The manager owns every texture; holders only take references.
// GL thread only.
#pragma once

#include <string>
#include <vector>

#include "core/singleton.h"
#include "texture/texture.h"

#define TEXTURE_NORMALIZATION_SIZE 256 // texels per cube face

enum ETextureReload {
    TEXTURE_NOT_IN_USE,    // no texture of that name was made: nothing to do
    TEXTURE_RELOADED,      // the texture shows the file as it is now
    TEXTURE_RELOAD_FAILED, // the file cannot be read: the texture stays as it was
};

class TextureManager : public CSingleton<TextureManager> {
public:
    ~TextureManager();

    // The texture of that name (any case), loaded on first request. Never null.
    // The caller takes its own reference.
    Texture* GetTexture(const char* name, bool requested = true, bool compressible = true, bool normalMap = false);
    // The texture of that name if it was made, else the default texture. Loads nothing.
    Texture* FindTexture(const char* name);
    // Reads the image file of a texture made before (name as GetTexture took
    // it, any case) again into the same texture and GL name, so every holder
    // draws the new image. A file that cannot be read (half written, damaged,
    // gone) leaves the texture as it was; refusal says why, and the caller
    // decides whether that is news (the image readers log their own warning).
    ETextureReload ReloadFile(const char* name, std::string& refusal);
    // Clears and makes the built-in textures.
    void CreateBuiltIns();
    // Deletes every texture and forgets the built-ins.
    void Clear();

    Texture* GetDefault() { return m_default; }
    Texture* GetWhite() { return m_white; }
    Texture* GetBlack() { return m_black; }
    Texture* GetFlatNormal() { return m_blue; }
    Texture* GetNormalization() { return m_normalization; }
    Texture* GetFrameBuffer() { return m_frameBuffer; }
    Texture* GetFrameFront() { return m_frameFront; }
    Texture* GetFrameBack() { return m_frameBack; }
    size_t GetNumTextures() const { return m_entries.size(); }
    // Times an image file was read, for checking that textures load once.
    int GetNumFileLoads() const { return m_fileLoads; }

private:
    struct Entry {
        std::string name; // lower case
        Texture* texture;
        bool requested;
    };
    Texture* Add(const char* name, Texture* texture, bool requested);

    std::vector<Entry> m_entries; // newest first
    Texture* m_default = nullptr;
    Texture* m_white = nullptr;
    Texture* m_blue = nullptr;
    Texture* m_black = nullptr;
    Texture* m_normalization = nullptr;
    Texture* m_frameBuffer = nullptr;
    Texture* m_frameFront = nullptr;
    Texture* m_frameBack = nullptr;
    int m_fileLoads = 0;
};

inline TextureManager& Textures()
{
    return TextureManager::GetInstance();
}
