// TGA reading and writing.
//
// Reads uncompressed (types 1, 2 and 3) and run-length encoded (9, 10 and 11)
// images: colour-mapped (8-bit indices into a 15, 16, 24 or 32-bit map that
// may start at any entry), true colour of 15, 16, 24 and 32 bits and 8-bit
// grey, skipping the ID field and honouring the origin bit so rows always end
// up bottom first. 15 and 16-bit colour is 5-5-5 read to 24 bits, or to 32
// when the descriptor counts an alpha bit (the top bit of each pixel). Other
// depths are refused. Writes 24-bit type 2 files.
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

// 5 bits to 8 by scaling 0..31 onto 0..255 and dropping the fraction, so the
// levels agree with ImageMagick's decoding of the same files.
uint8_t Expand5(unsigned value)
{
    return static_cast<uint8_t>(value * 255 / 31);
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
    const unsigned mapFirst = header[3] | (header[4] << 8);
    const unsigned mapLength = header[5] | (header[6] << 8);
    const unsigned mapEntryBits = header[7];
    const int w = header[12] | (header[13] << 8);
    const int h = header[14] | (header[15] << 8);
    const unsigned bpp = header[16];
    const unsigned alphaBits = header[17] & 0x0f;
    const bool topFirst = (header[17] & 0x20) != 0;

    const bool rle = imageType >= 9;
    const unsigned kind = rle ? imageType - 8 : imageType; // 1 mapped, 2 true colour, 3 grey
    if (kind < 1 || kind > 3 || (rle && imageType > 11)) {
        Refuse("TGA", path, "only colour-mapped, true colour and grey images are read");
        return false;
    }
    // A colour map may come with any type; only colour-mapped images use it.
    const unsigned mapEntryBytes = colorMapType == 1 ? (mapEntryBits + 7) / 8 : 0;
    if (colorMapType > 1 || (kind == 1 && colorMapType != 1)) {
        Refuse("TGA", path, "its colour map type is not 0 or 1");
        return false;
    }
    if (colorMapType == 1 && (mapLength == 0 || mapEntryBytes == 0)) {
        Refuse("TGA", path, "it announces a colour map but gives it no entries");
        return false;
    }
    if (kind == 1 && (bpp != 8 || mapLength == 0 ||
                      (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32))) {
        Refuse("TGA", path, "only 8-bit indices into a 15, 16, 24 or 32-bit colour map are read");
        return false;
    }
    if (kind == 2 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) {
        Refuse("TGA", path, "only 15, 16, 24 and 32-bit colour is read");
        return false;
    }
    if (kind == 3 && bpp != 8) {
        Refuse("TGA", path, "only 8-bit grey is read");
        return false;
    }

    // 5-5-5 colour keeps its top bit as alpha only when the descriptor counts an alpha bit.
    const unsigned sourceBits = kind == 1 ? mapEntryBits : bpp;
    unsigned outBits = 8;
    if (kind != 3)
        outBits = sourceBits == 32 || (sourceBits == 16 && alphaBits > 0) ? 32 : 24;
    const unsigned rawBytes = (bpp + 7) / 8;

    // Refuse sizes the file cannot hold before allocating for them: an RLE
    // packet of at most 5 bytes carries up to 128 pixels.
    const uint64_t pixelCount = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    const uint64_t fileLength = static_cast<uint64_t>(std::max(0L, file.Length(path)));
    const uint64_t minimum = sizeof(header) + idLength + static_cast<uint64_t>(mapLength) * mapEntryBytes +
                             (rle ? pixelCount / 128 : pixelCount * rawBytes);
    if (!CheckSize("TGA", path, static_cast<uint64_t>(w), static_cast<uint64_t>(h), minimum, fileLength))
        return false;

    uint8_t skip[256];
    if (!ReadAll(file, skip, idLength)) {
        Refuse("TGA", path, "the file ends in its ID field");
        return false;
    }
    std::vector<uint8_t> map(static_cast<size_t>(mapLength) * mapEntryBytes);
    if (!ReadAll(file, map.data(), map.size())) {
        Refuse("TGA", path, "the file ends in its colour map");
        return false;
    }

    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint8_t> raw(pixels * rawBytes);
    bool ok = rle ? DecodeRLE(file, raw.data(), pixels, rawBytes) : ReadAll(file, raw.data(), raw.size());
    if (!ok) {
        Refuse("TGA", path, "its pixel data is cut short or damaged");
        return false;
    }

    Create(w, h, outBits);
    const unsigned outBytes = outBits / 8;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* source = raw.data() + i * rawBytes;
        if (kind == 1) {
            const unsigned index = source[0];
            if (index < mapFirst || index - mapFirst >= mapLength) {
                Clear();
                Refuse("TGA", path, "a colour index lies outside its colour map");
                return false;
            }
            source = map.data() + static_cast<size_t>(index - mapFirst) * mapEntryBytes;
        }
        uint8_t* out = data.data() + i * outBytes;
        if (outBytes == 1) {
            out[0] = source[0];
        } else if (sourceBits <= 16) {
            const unsigned word = source[0] | (source[1] << 8);
            out[0] = Expand5((word >> 10) & 0x1f);
            out[1] = Expand5((word >> 5) & 0x1f);
            out[2] = Expand5(word & 0x1f);
            if (outBytes == 4)
                out[3] = (word & 0x8000) ? 255 : 0;
        } else {
            out[0] = source[2];
            out[1] = source[1];
            out[2] = source[0];
            if (outBytes == 4)
                out[3] = source[3];
        }
    }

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
