// PNG reading and writing through libpng.
//
// Reading expands palettes, low-depth grey and transparency chunks, reduces
// 16-bit channels to 8 and turns grey + alpha into RGBA, so every result has an
// upload format (8, 24 or 32 bits). Writing produces 8-bit RGB: grey images are
// repeated into three channels and alpha is dropped.
#include <png.h>

#include <csetjmp>
#include <vector>

#include "core/console.h"
#include "core/file.h"
#include "texture/image.h"

namespace {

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
// the failed load is the report, so neither errors nor warnings print.
void ErrorCallback(png_structp png, png_const_charp)
{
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

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Everything that must survive the long jump lives outside the frame it resets.
    std::vector<png_bytep>* rows = new std::vector<png_bytep>;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete rows;
        Clear();
        return false;
    }
    png_set_read_fn(png, &file, ReadCallback);
    png_read_info(png, info);

    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (w == 0 || h == 0 || w > IMAGE_MAX_DIMENSION || h > IMAGE_MAX_DIMENSION)
        png_error(png, "unsupported size");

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
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        (*rows)[y] = data.data() + static_cast<size_t>(h - 1 - y) * GetRowSize(); // first file row stored last
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    delete rows;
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
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    for (int y = 0; y < height; ++y)
        (*rows)[y] = rgb.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 3;
    png_set_rows(png, info, rows->data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    delete rows;
    file.Close();
    Console().Print("^15Saved image: ^13%s\n", path);
    return true;
}
