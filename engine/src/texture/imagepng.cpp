// PNG reading and writing through libpng.
//
// Reading expands palettes, low-depth grey and transparency chunks, reduces
// 16-bit channels to 8 and turns grey + alpha into RGBA, so every result has an
// upload format (8, 24 or 32 bits). SavePNG writes 8-bit RGB: grey images are
// repeated into three channels and alpha is dropped; SavePNGWithAlpha writes
// a 32-bit image as 8-bit RGBA.
//
// libpng is given limits (size per side, bytes of one chunk, chunks kept),
// and every ancillary chunk but transparency is passed over unread: the
// engine uses only the header, palette, transparency and pixel data, and
// text, profile or colour space chunks are where a small file can ask for
// much memory. The size in the header is checked against the file's length
// before the pixels are allocated.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "core/console.h"
#include "core/file.h"
#include "texture/image.h"

// Deflate's densest code is a 258-byte match in two bits: one byte of
// compressed data never gives more than 1032 bytes of pixel rows.
#define PNG_MAX_DEFLATE_RATIO 1032

namespace {

// The chunks libpng knows but the engine never uses; read as unknown chunks
// and dropped, so their data is skipped without being kept in memory.
const png_byte s_ignoredChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                   "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
const int s_numIgnoredChunks = static_cast<int>(sizeof(s_ignoredChunks) / 5);

// What a read keeps across libpng's long jump: it lives outside the frame
// that the jump resets.
struct PngReadState {
    std::vector<png_bytep> rows;
    char error[128] = "";  // libpng's message of the failure
    bool reported = false; // the refusal was already logged
};

void ReadCallback(png_structp png, png_bytep out, png_size_t length)
{
    CFile* file = static_cast<CFile*>(png_get_io_ptr(png));
    if (length > 0x7fffffff || file->Read(out, static_cast<int>(length)) != static_cast<int>(length))
        png_error(png, "read past the end of the file");
}

void WriteCallback(png_structp png, png_bytep in, png_size_t length)
{
    CFile* file = static_cast<CFile*>(png_get_io_ptr(png));
    if (length > 0x7fffffff || file->Write(in, static_cast<int>(length)) != static_cast<int>(length))
        png_error(png, "write failed");
}

void FlushCallback(png_structp) {}

// libpng reports errors by a long jump back into the function that set it up;
// a read keeps the message for its warning. Warnings do not print.
void ErrorCallback(png_structp png, png_const_charp message)
{
    if (PngReadState* state = static_cast<PngReadState*>(png_get_error_ptr(png)))
        std::snprintf(state->error, sizeof(state->error), "%s", message ? message : "");
    png_longjmp(png, 1);
}

void WarningCallback(png_structp, png_const_charp) {}

} // namespace

bool Image::LoadPNG(const char* path)
{
    Clear();
    CFile file;
    if (!file.Open(path, "rb"))
        return false;

    const uint64_t fileLength = static_cast<uint64_t>(std::max(0L, file.Length(path)));
    // Everything that must survive the long jump lives outside the frame it resets.
    PngReadState* state = new PngReadState;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, ErrorCallback, WarningCallback);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        delete state;
        Refuse("PNG", path, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (!state->reported)
            Refuse("PNG", path, state->error);
        delete state;
        Clear();
        return false;
    }
    png_set_user_limits(png, IMAGE_MAX_DIMENSION, IMAGE_MAX_DIMENSION);
    png_set_chunk_malloc_max(png, IMAGE_PNG_MAX_CHUNK);
    png_set_chunk_cache_max(png, IMAGE_PNG_MAX_CACHED_CHUNKS);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, s_ignoredChunks, s_numIgnoredChunks);
    png_set_read_fn(png, &file, ReadCallback);
    png_read_info(png, info);

    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // The rows as the file stores them (filter bytes left out) come from the
    // compressed data, which cannot be shorter than they allow.
    const uint64_t rowBytes = (static_cast<uint64_t>(w) * png_get_channels(png, info) * bitDepth + 7) / 8;
    const uint64_t minimum = static_cast<uint64_t>(h) * rowBytes / PNG_MAX_DEFLATE_RATIO;
    if (!CheckSize("PNG", path, w, h, minimum, fileLength)) {
        state->reported = true;
        png_error(png, "refused size");
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    // Grey with alpha has no upload format of its own.
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA ||
        (colorType == PNG_COLOR_TYPE_GRAY && png_get_valid(png, info, PNG_INFO_tRNS)))
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const unsigned channels = png_get_channels(png, info);
    const unsigned depth = png_get_bit_depth(png, info) * channels;
    if (png_get_bit_depth(png, info) != 8 || (channels != 1 && channels != 3 && channels != 4) ||
        png_get_rowbytes(png, info) != static_cast<size_t>(w) * channels)
        png_error(png, "unsupported pixel format");

    Create(static_cast<int>(w), static_cast<int>(h), depth);
    state->rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        state->rows[y] = data.data() + static_cast<size_t>(h - 1 - y) * GetRowSize(); // first file row stored last
    png_read_image(png, state->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    delete state;
    return true;
}

bool Image::SavePNG(const char* path, bool direct) const
{
    std::vector<uint8_t> rgb;
    if (IsEmpty() || !ToRGB(rgb)) {
        Console().PrintError("Unable to save image %s to PNG because its depth of %u bits is not supported.\n", path,
                             bitsPerPixel);
        return false;
    }
    return WritePNG(path, direct, rgb.data(), false);
}

bool Image::SavePNGWithAlpha(const char* path, bool direct) const
{
    if (IsEmpty() || bitsPerPixel != 32) {
        Console().PrintError("Unable to save image %s to PNG with alpha because it is not 32bpp.\n", path);
        return false;
    }
    return WritePNG(path, direct, data.data(), true);
}

bool Image::WritePNG(const char* path, bool direct, const uint8_t* pixels, bool alpha) const
{
    CFile file(direct);
    if (!file.Open(path, "wb")) {
        Console().PrintError("Unable to save image %s to PNG because output file could not be opened.\n", path);
        return false;
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep>* rows = new std::vector<png_bytep>(height);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        delete rows;
        Console().PrintError("Unable to write image %s.\n", path);
        return false;
    }
    png_set_write_fn(png, &file, WriteCallback, FlushCallback);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const size_t rowSize = static_cast<size_t>(width) * (alpha ? 4 : 3);
    // libpng only reads the rows it is given.
    png_bytep first = const_cast<png_bytep>(pixels);
    for (int y = 0; y < height; ++y)
        (*rows)[y] = first + static_cast<size_t>(height - 1 - y) * rowSize;
    png_set_rows(png, info, rows->data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    delete rows;
    file.Close();
    Console().Print("^15Saved image: ^13%s\n", path);
    return true;
}
