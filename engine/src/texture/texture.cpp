/*
 * Manages one OpenGL texture object and the images it is made from. LoadFile and ReloadFile read
 * image 0, UploadFirstImage copies its size and depth into the texture, and Upload binds a name
 * through CreateName, picks formats and sends level 0 plus any hand-built mip levels. Allocate
 * makes storage without data for render targets. The Make functions fill image 0 with built-in
 * contents, except the normalization cube, which uploads six faces directly. minFilter, magFilter,
 * wrapS and wrapT mirror what was last set on the GL object, which lets SetFilter and SetWrap skip
 * repeated calls; Free zeroes them together with the name.
 */
#include "texture/texture.h"

#include <algorithm>
#include <cmath>

#include "core/assert.h"
#include "core/console.h"
#include "gl/statemanager.h"
#include "texture/mipchain.h"

namespace {

// Internal and data formats by depth; 8-bit images stay luminance.
void ChooseFormats(unsigned bitsPerPixel, bool compressed, GLint& internal, GLenum& format)
{
    if (bitsPerPixel == 8) {
        internal = GL_LUMINANCE;
        format = GL_LUMINANCE;
    } else if (bitsPerPixel == 24) {
        internal = compressed ? GL_COMPRESSED_RGB_ARB : GL_RGB8;
        format = GL_RGB;
    } else {
        internal = compressed ? GL_COMPRESSED_RGBA_ARB : GL_RGBA8;
        format = GL_RGBA;
    }
}

} // namespace

Texture::~Texture()
{
    // Free reaches GL only to delete a name that is still set and not shared.
    Free();
}

void Texture::FreeImages()
{
    for (Image& image : images)
        image.Clear();
}

void Texture::Free()
{
    const GLFunctions& gl = GL();
    FreeImages();
    width = height = 0;
    bytesPerPixel = bitsPerPixel = 0;
    // A shared name belongs to another texture, so only the field is dropped.
    if (glName && !sharedName)
        gl.DeleteTextures(1, &glName);
    glName = 0;
    // Zero matches none of the filter or wrap enums, so the next SetFilter or SetWrap always
    // reaches GL.
    minFilter = magFilter = wrapS = wrapT = 0;
}

void Texture::CreateName()
{
    const GLFunctions& gl = GL();
    // An existing name is kept. This is how ReloadFile and MakeSolid re-upload into the same GL
    // object that other holders already use.
    if (!glName)
        gl.GenTextures(1, &glName);
    // Binding through the state manager keeps its record of the bound texture in step; the uploads
    // and parameter calls that follow act on whatever is bound.
    States().BindTexture(target, glName);
}

void Texture::Bind()
{
    States().BindTexture(target, glName);
}

void Texture::SetParameters(GLenum min, GLenum mag, GLenum ws, GLenum wt)
{
    const GLFunctions& gl = GL();
    gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag));
    gl.TexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(ws));
    gl.TexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(wt));
    minFilter = min;
    magFilter = mag;
    wrapS = ws;
    wrapT = wt;
}

namespace {

// The texture takes the size and depth of its first image, just loaded, and
// uploads it.
void UploadFirstImage(Texture& texture)
{
    const Image& image = texture.images[0];
    texture.width = image.width;
    texture.height = image.height;
    texture.bitsPerPixel = image.bitsPerPixel;
    // Bytes are derived from bits: 24 bits give 3.
    texture.bytesPerPixel = texture.bitsPerPixel / 8;
    texture.Upload();
}

} // namespace

bool Texture::LoadFile(const char* path)
{
    if (images[0].Load(path)) {
        UploadFirstImage(*this);
        return true;
    }
    if (images[0].refusal.empty())
        Console().Print("^1Error: Could not load texture ^13%s\n", path);
    else
        Console().Print("^1Error: Could not load texture ^13%s^1: %s\n", path, images[0].refusal.c_str());
    // The default pattern keeps the texture drawable, so the caller still holds a usable object.
    MakeDefault();
    return false;
}

bool Texture::ReloadFile(const char* path, std::string& refusal)
{
    Image fresh;
    // Reading into a local image first means a failure leaves image 0 and the GL contents
    // untouched.
    if (!fresh.Load(path)) {
        refusal = fresh.refusal.empty() ? std::string("the file cannot be read") : fresh.refusal;
        return false;
    }
    // All six images are cleared before image 0 takes the new data.
    FreeImages();
    images[0] = std::move(fresh);
    UploadFirstImage(*this);
    return true;
}

void Texture::Upload()
{
    const GLFunctions& gl = GL();
    const Image& image = images[0];
    // An empty image leaves the GL object and its name as they were.
    if (image.IsEmpty())
        return;
    // Upload always makes a 2D texture, replacing a cube-map target left from before.
    target = GL_TEXTURE_2D;
    CreateName();

    const StateCapabilities& caps = States().Caps();
    // Compression needs the capability, the user setting and the texture's own permission.
    const bool compressed = caps.textureCompression && caps.useTextureCompression && compressible;
    GLint internal;
    GLenum format;
    ChooseFormats(image.bitsPerPixel, compressed, internal, format);

    // This is set before the level 0 upload so that the driver builds mipmaps from it. Normal maps
    // turn it off because their levels come from BuildMipChain with renormalised vectors.
    if (caps.generateMipmap)
        gl.TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, normalMap ? GL_FALSE : GL_TRUE);
    // Rows are tightly packed whatever their width.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internal, image.width, image.height, 0, format, GL_UNSIGNED_BYTE,
                  image.data.data());

    // Levels are built by hand for normal maps and when the driver cannot generate them; entry i
    // of the chain goes to GL level i + 1.
    if (normalMap || !caps.generateMipmap) {
        std::vector<MipLevel> levels =
            BuildMipChain(image.data.data(), image.width, image.height, image.GetBytesPerPixel(), normalMap);
        // Levels use the data format as internal format too; grey stays luminance.
        const GLint levelInternal = static_cast<GLint>(format);
        for (size_t i = 0; i < levels.size(); ++i)
            gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), levelInternal, levels[i].width,
                          levels[i].height, 0, format, GL_UNSIGNED_BYTE, levels[i].data.data());
    }
    // Each upload resets the filters to nearest and the wrap to repeat, in the cached fields as
    // well as on the GL object.
    SetParameters(GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT);
}

void Texture::Allocate(int w, int h, unsigned bpp)
{
    const GLFunctions& gl = GL();
    // An owned name is deleted; a shared one is only forgotten. Either way CreateName then
    // generates a fresh name.
    if (glName && !sharedName)
        gl.DeleteTextures(1, &glName);
    glName = 0;
    target = GL_TEXTURE_2D;
    CreateName();
    width = w;
    height = h;
    bitsPerPixel = bpp;
    // 12 bits give bytesPerPixel 1 by integer division.
    bytesPerPixel = bpp / 8;

    GLint internal = 0;
    switch (bpp) {
    case 8: internal = GL_LUMINANCE; break;
    case 12: internal = GL_RGB4; break;
    case 24: internal = GL_RGB8; break;
    case 32: internal = GL_RGBA8; break;
    default: ASSERTMSG(false, "Unrecognized bitdepth for texture"); break;
    }
    // A refused depth gets no storage rather than storage of the wrong size.
    if (internal != 0)
        gl.TexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Driver mipmap generation is turned off, since only level 0 exists.
    if (States().Caps().generateMipmap)
        gl.TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    SetParameters(GL_LINEAR, GL_LINEAR, GL_CLAMP, GL_CLAMP);
}

void Texture::SetFilter(GLenum min, GLenum mag)
{
    const GLFunctions& gl = GL();
    // Without mipmaps a mipmap filter would leave the texture incomplete. NEAREST and
    // NEAREST_MIPMAP_NEAREST collapse to NEAREST, and every other minifier collapses to LINEAR.
    if (!hasMipmaps)
        min = (min == GL_NEAREST || min == GL_NEAREST_MIPMAP_NEAREST) ? GL_NEAREST : GL_LINEAR;
    States().FilterForQuality(min, mag);
    // The comparison comes after FilterForQuality, so the cache is checked against the values that
    // would reach GL.
    if (min == minFilter && mag == magFilter)
        return;
    gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag));
    minFilter = min;
    magFilter = mag;
}

void Texture::SetWrap(GLenum s, GLenum t)
{
    const GLFunctions& gl = GL();
    // This uses the same cache test as SetFilter, and the texture must likewise already be bound.
    if (s == wrapS && t == wrapT)
        return;
    gl.TexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(s));
    gl.TexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(t));
    wrapS = s;
    wrapT = t;
}

void Texture::MakeDefault()
{
    // Free deletes an owned name, so Upload generates a fresh one.
    Free();
    images[0].MakeDefaultPattern();
    // Upload leaves the size and depth fields alone, so they are set here.
    width = height = 64;
    bitsPerPixel = 24;
    bytesPerPixel = 3;
    Upload();
}

void Texture::MakeSolid(uint8_t value)
{
    // There is no Free here, so the existing GL name is kept and re-uploaded.
    images[0].Create(8, 8, 24);
    std::fill(images[0].data.begin(), images[0].data.end(), value);
    width = height = 8;
    bitsPerPixel = 24;
    bytesPerPixel = 3;
    Upload();
}

void Texture::MakeWhite()
{
    MakeSolid(255);
}

void Texture::MakeBlack()
{
    MakeSolid(0);
}

void Texture::MakeFlatNormal()
{
    Free();
    // Each texel (128, 128, 255) encodes the unit normal (0, 0, 1) with the same 127 * v + 128
    // mapping as the normalization cube: 0 gives 128 and 1 gives 255.
    images[0].Create(256, 256, 24);
    for (size_t i = 0; i < images[0].data.size(); i += 3) {
        images[0].data[i] = 128;
        images[0].data[i + 1] = 128;
        images[0].data[i + 2] = 255;
    }
    width = height = 256;
    bitsPerPixel = 24;
    bytesPerPixel = 3;
    Upload();
}

void Texture::MakeNormalizationCube(int size)
{
    const GLFunctions& gl = GL();
    // Missing cube-map support or a non-positive size falls back to the 2D default pattern.
    if (!States().Caps().cubeMap || size <= 0) {
        MakeDefault();
        return;
    }
    Free();
    target = GL_TEXTURE_CUBE_MAP;
    // Cube-map state is switched on around the setup and switched off again once the faces are
    // uploaded.
    States().SetCubeMap(true);
    CreateName();
    // Parameters are set on the cube target before the faces upload; clamping to edge keeps
    // filtering at each face's border inside that face.
    SetParameters(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);

    std::vector<uint8_t> face(static_cast<size_t>(size) * static_cast<size_t>(size) * 3);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < size; ++j) {
            for (int k = 0; k < size; ++k) {
                // Texel centres map into (-1, 1): with size 256, k = 0 gives 0.5 / 256 * 2 - 1 =
                // -0.99609.
                const float s = (k + 0.5f) / size * 2 - 1;
                const float t = (j + 0.5f) / size * 2 - 1;
                float v[3];
                // Face i follows GL's order starting from GL_TEXTURE_CUBE_MAP_POSITIVE_X: +X, -X,
                // +Y, -Y, +Z, -Z. Each face fixes its axis at ±1 and spreads s and t over the
                // other two.
                switch (i) {
                case 0: v[0] = 1; v[1] = -t; v[2] = -s; break;
                case 1: v[0] = -1; v[1] = -t; v[2] = s; break;
                case 2: v[0] = s; v[1] = 1; v[2] = t; break;
                case 3: v[0] = s; v[1] = -1; v[2] = -t; break;
                case 4: v[0] = s; v[1] = -t; v[2] = 1; break;
                default: v[0] = -s; v[1] = -t; v[2] = -1; break;
                }
                const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                uint8_t* out = face.data() + (static_cast<size_t>(j) * size + k) * 3;
                // Components in [-1, 1] map to 1..255; the centre of the +X face, (1, 0, 0),
                // becomes (255, 128, 128).
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<uint8_t>(std::lround(127.0f * v[c] / length) + 128);
            }
        }
        gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, GL_RGB8, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE,
                      face.data());
    }
    States().SetCubeMap(false);
    // One level only: a mipmap filter would leave the cube map incomplete.
    hasMipmaps = false;
    // No image is kept for the cube, so the size and depth are set here.
    width = height = size;
    bitsPerPixel = 24;
    bytesPerPixel = 3;
}
