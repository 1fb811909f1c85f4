// Texture: an OpenGL texture object together with the image it was made from.
//
// Textures are counted references (CRefCounter): holders take and release
// references; only the TextureManager deletes textures. Every binding goes
// through the state manager; parameters are set on the texture's own target.
// Uploads set the unpack alignment to 1, so rows of any width upload as stored.
// GL thread only; a context must be current for everything but the fields.
#pragma once

#include <GL/glew.h>

#include <string>

#include "core/refcounter.h"
#include "texture/image.h"

#define TEXTURE_NUM_IMAGES 6

class Texture : public CRefCounter {
public:
    Texture() = default;
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Reads the image and uploads it; on failure logs, shows the default
    // pattern and returns false.
    bool LoadFile(const char* path);
    // Reads the image again and uploads it into the same GL name. A file that
    // cannot be read changes nothing: the old image stays, refusal says why.
    bool ReloadFile(const char* path, std::string& refusal);
    // Uploads image 0 with mipmaps; filters nearest, wrap repeat.
    void Upload();
    // Storage without contents (the renderer's frame textures); filters linear, wrap clamp.
    void Allocate(int width, int height, unsigned bitsPerPixel);
    // Frees the images and, unless the name is shared, the GL object.
    void Free();
    // Sets the filters the quality allows; no GL call when they are unchanged.
    // The texture must be bound on the active unit.
    void SetFilter(GLenum minFilter, GLenum magFilter);
    // Sets the wrap modes; no GL call when they are unchanged. Must be bound.
    void SetWrap(GLenum wrapS, GLenum wrapT);
    // Binds the texture on the active unit through the state manager.
    void Bind();

    void MakeDefault();
    void MakeWhite();
    void MakeBlack();
    void MakeFlatNormal();
    // A cube map of size x size texels whose colours encode the unit direction
    // through each texel; the default pattern when cube maps are missing.
    void MakeNormalizationCube(int size);

    bool sharedName = false;   // the GL name belongs to another texture, never deleted
    bool compressible = true;  // may be uploaded compressed
    bool normalMap = false;    // mipmaps renormalised; driver generation off
    bool hasMipmaps = true;    // off for frame textures: no mipmap filters then
    unsigned bytesPerPixel = 0;
    unsigned bitsPerPixel = 0; // 8, 24 or 32
    int width = 0;             // pixels
    int height = 0;            // pixels
    GLuint glName = 0;         // 0 for none
    Image images[TEXTURE_NUM_IMAGES]; // image 0 for 2D textures
    GLenum target = GL_TEXTURE_2D;
    GLenum minFilter = 0, magFilter = 0; // as last set on the GL object
    GLenum wrapS = 0, wrapT = 0;         // as last set on the GL object

private:
    void FreeImages();
    void MakeSolid(uint8_t value); // 8 x 8, 24 bits, every byte value
    void CreateName();
    void SetParameters(GLenum min, GLenum mag, GLenum ws, GLenum wt);
};
