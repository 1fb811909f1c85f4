// TGA reading and writing.
//
// Reads uncompressed (types 2 and 3) and run-length encoded (10 and 11) true
// colour and grey images of 8, 24 and 32 bits, skipping the ID field and
// honouring the origin bit so rows always end up bottom first. Colour-mapped
// images and other depths are refused. Writes 24-bit type 2 files.
#include <algorithm>
#include <cstring>

#include "core/assert.h"
#include "core/console.h"
#include "core/file.h"
#include "texture/image.h"

namespace {

bool ReadAll(CFile& file, void* buffer, size_t length)
{
    return length == 0 || (length <= 0x7fffffff && file.Read(buffer, static_cast<int>(length)) == static_cast<int>(length));
}

bool DecodeRLE(CFile& file, uint8_t* out, size_t pixels, unsigned bytesPerPixel)
{
    size_t done = 0;
    uint8_t pixel[4];
    while (done < pixels) {
        int header = file.GetChar();
        if (header < 0)
            return false;
        size_t count = static_cast<size_t>(header & 0x7f) + 1;
        if (count > pixels - done)
            return false; // a packet running past the image
        if (header & 0x80) {
            if (!ReadAll(file, pixel, bytesPerPixel))
                return false;
            for (size_t i = 0; i < count; ++i)
                std::memcpy(out + (done + i) * bytesPerPixel, pixel, bytesPerPixel);
        } else if (!ReadAll(file, out + done * bytesPerPixel, count * bytesPerPixel)) {
            return false;
        }
        done += count;
    }
    return true;
}

} // namespace

bool Image::LoadTGA(const char* path)
{
    Clear();
    CFile file;
    if (!file.Open(path, "rb"))
        return false;

    uint8_t header[18];
    if (!ReadAll(file, header, sizeof(header))) {
        Refuse("TGA", path, "its header could not be read");
        return false;
    }
    const unsigned idLength = header[0];
    const unsigned colorMapType = header[1];
    const unsigned imageType = header[2];
    const int w = header[12] | (header[13] << 8);
    const int h = header[14] | (header[15] << 8);
    const unsigned bpp = header[16];
    const bool topFirst = (header[17] & 0x20) != 0;

    const bool rle = imageType == 10 || imageType == 11;
    const bool grey = imageType == 3 || imageType == 11;
    if (colorMapType != 0 || !(imageType == 2 || imageType == 3 || rle)) {
        Refuse("TGA", path, "only true colour and grey images are read");
        return false;
    }
    if (grey ? bpp != 8 : (bpp != 24 && bpp != 32)) {
        Refuse("TGA", path, "only 8-bit grey, 24-bit and 32-bit colour are read");
        return false;
    }

    // Refuse sizes the file cannot hold before allocating for them: an RLE
    // packet of at most 5 bytes carries up to 128 pixels.
    const uint64_t pixelCount = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    const uint64_t fileLength = static_cast<uint64_t>(std::max(0L, file.Length(path)));
    const uint64_t minimum = sizeof(header) + idLength + (rle ? pixelCount / 128 : pixelCount * (bpp / 8));
    if (!CheckSize("TGA", path, static_cast<uint64_t>(w), static_cast<uint64_t>(h), minimum, fileLength))
        return false;

    uint8_t skip[256];
    if (!ReadAll(file, skip, idLength)) {
        Refuse("TGA", path, "the file ends in its ID field");
        return false;
    }

    Create(w, h, bpp);
    const unsigned bytesPerPixel = bpp / 8;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    bool ok = rle ? DecodeRLE(file, data.data(), pixels, bytesPerPixel)
                  : ReadAll(file, data.data(), pixels * bytesPerPixel);
    if (!ok) {
        Clear();
        Refuse("TGA", path, "its pixel data is cut short or damaged");
        return false;
    }

    if (bytesPerPixel >= 3)
        for (size_t i = 0; i < pixels; ++i)
            std::swap(data[i * bytesPerPixel], data[i * bytesPerPixel + 2]);
    if (topFirst) {
        const size_t row = GetRowSize();
        std::vector<uint8_t> temp(row);
        for (int y = 0; y < h / 2; ++y) {
            uint8_t* a = data.data() + static_cast<size_t>(y) * row;
            uint8_t* b = data.data() + static_cast<size_t>(h - 1 - y) * row;
            std::memcpy(temp.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, temp.data(), row);
        }
    }
    return true;
}

bool Image::SaveTGA(const char* path, bool direct) const
{
    const unsigned bytesPerPixel = GetBytesPerPixel();
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        ASSERTMSG(false, "Unsupported TGA bpp!");
        return false;
    }
    CFile file(direct);
    if (!file.Open(path, "wb"))
        return false;

    uint8_t header[18] = {0, 0, 2};
    header[12] = static_cast<uint8_t>(width & 0xff);
    header[13] = static_cast<uint8_t>(width >> 8);
    header[14] = static_cast<uint8_t>(height & 0xff);
    header[15] = static_cast<uint8_t>(height >> 8);
    header[16] = 24;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> out(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = data.data() + i * bytesPerPixel;
        uint8_t* q = out.data() + i * 3;
        if (bytesPerPixel == 1) {
            q[0] = q[1] = q[2] = p[0];
        } else {
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    }
    bool ok = file.Write(header, sizeof(header)) == static_cast<int>(sizeof(header)) &&
              (out.empty() || file.Write(out.data(), static_cast<int>(out.size())) == static_cast<int>(out.size()));
    file.Close();
    if (!ok) {
        Console().PrintError("Unable to write image %s.\n", path);
        return false;
    }
    Console().Print("^15Saved image: ^13%s\n", path);
    return true;
}
