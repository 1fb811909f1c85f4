/*
 * Holds an image's pixel block and the steps shared by its readers. Load dispatches on the file
 * extension and keeps the reason for any refusal. CheckSize runs before a reader allocates. ToRGB
 * converts grey and RGBA pixels to plain RGB. Refusal text travels from Refuse to Load through a
 * thread-local string, because Refuse is also reached from library callbacks that have no image at
 * hand.
 */
#include "texture/image.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/assert.h"
#include "core/console.h"

void Image::Create(int w, int h, unsigned bpp)
{
    ASSERT(bpp % 8 == 0);
    // Cleared first, so a zero or negative size leaves an empty image.
    Clear();
    if (w <= 0 || h <= 0)
        return;
    width = w;
    height = h;
    bitsPerPixel = bpp;
    // Sized in size_t; for example, 64 x 64 at 24 bits gives 12288 bytes, all zero.
    data.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * (bpp / 8), 0);
}

void Image::Clear()
{
    // Swapping with an empty vector also releases the capacity, which clear() would keep.
    std::vector<uint8_t>().swap(data);
    width = height = 0;
    bitsPerPixel = 0;
}

// The reason of the latest refusal on this thread: Refuse is reached from
// libpng and libjpeg callbacks that know the file but not the image.
static thread_local std::string s_lastRefusal;

bool Image::Load(const char* path)
{
    // Cleared first, so a reader that fails without calling Refuse (for example, when the file
    // cannot be opened) leaves refusal empty.
    s_lastRefusal.clear();
    const bool loaded = LoadByExtension(path);
    refusal = loaded ? std::string() : s_lastRefusal;
    return loaded;
}

bool Image::LoadByExtension(const char* path)
{
    Clear();
    size_t length = path ? std::strlen(path) : 0;
    if (length < 3)
        return false;
    char ext[4];
    for (int i = 0; i < 3; ++i)
        ext[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[length - 3 + i])));
    ext[3] = '\0';
    if (std::strcmp(ext, "tga") == 0)
        return LoadTGA(path);
    if (std::strcmp(ext, "png") == 0)
        return LoadPNG(path);
    if (std::strcmp(ext, "jpg") == 0)
        return LoadJPG(path);
    return false;
}

void Image::MakeDefaultPattern()
{
    Create(64, 64, 24);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = GetPixel(x, y);
            // Rows are stored bottom first, so this colours the top-left and bottom-right squares,
            // with 128 in the blue channel.
            bool blue = (y >= 32 && x < 32) || (y < 32 && x >= 32);
            p[0] = p[1] = 0;
            p[2] = blue ? 128 : 0;
        }
    }
}

bool Image::ToRGB(std::vector<uint8_t>& rgb) const
{
    const unsigned bpp = GetBytesPerPixel();
    // Bytes per pixel, not bits: an empty image (0) or a 16-bit one (2) is refused.
    if (bpp != 1 && bpp != 3 && bpp != 4)
        return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    rgb.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data.data() + i * bpp;
        uint8_t* q = rgb.data() + i * 3;
        if (bpp == 1) {
            q[0] = q[1] = q[2] = p[0];
        } else {
            // For 4-byte pixels, the alpha at p[3] is skipped.
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
    }
    return true;
}

void Image::Refuse(const char* format, const char* path, const char* reason)
{
    Console().PrintWarning("%s image ^13%s^15 refused: %s\n", format, path, reason);
    // Kept so that Load can copy the reason into the image's refusal.
    s_lastRefusal = reason;
}

bool Image::CheckSize(const char* format, const char* path, uint64_t w, uint64_t h, uint64_t minimumLength,
                      uint64_t fileLength)
{
    char reason[160];
    if (w == 0 || h == 0) {
        Refuse(format, path, "it has no pixels");
        return false;
    }
    // Both sides are at most 16384 after this check, so the 64-bit product below cannot overflow.
    // A 16384 x 16384 image passes here but fails the pixel limit, since 2^28 exceeds 2^24.
    if (w > IMAGE_MAX_DIMENSION || h > IMAGE_MAX_DIMENSION) {
        std::snprintf(reason, sizeof(reason), "%llu x %llu pixels, more than %i on a side",
                      static_cast<unsigned long long>(w), static_cast<unsigned long long>(h), IMAGE_MAX_DIMENSION);
        Refuse(format, path, reason);
        return false;
    }
    if (w * h > IMAGE_MAX_PIXELS) {
        std::snprintf(reason, sizeof(reason), "%llu x %llu pixels, more than %i in all",
                      static_cast<unsigned long long>(w), static_cast<unsigned long long>(h), IMAGE_MAX_PIXELS);
        Refuse(format, path, reason);
        return false;
    }
    // minimumLength comes from the calling reader, for example, the coded bytes that a JPEG header
    // implies.
    if (fileLength < minimumLength) {
        std::snprintf(reason, sizeof(reason), "%llu x %llu pixels need at least %llu bytes, the file has %llu",
                      static_cast<unsigned long long>(w), static_cast<unsigned long long>(h),
                      static_cast<unsigned long long>(minimumLength), static_cast<unsigned long long>(fileLength));
        Refuse(format, path, reason);
        return false;
    }
    return true;
}
