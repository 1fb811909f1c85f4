// JPEG reading and writing through libjpeg.
//
// libjpeg reports errors by calling an exit routine; ours jumps back into the
// reader or writer, which cleans up and fails, so a corrupt file never ends
// the process.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

#include "core/console.h"
#include "core/file.h"
#include "texture/image.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void ErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OutputMessage(j_common_ptr) {}

} // namespace

bool Image::LoadJPG(const char* path)
{
    Clear();
    CFile file;
    long length = file.Length(path);
    if (length <= 0 || !file.Open(path, "rb"))
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (length > 0x7fffffff || file.Read(bytes.data(), static_cast<int>(length)) != static_cast<int>(length))
        return false;
    file.Close();

    jpeg_decompress_struct info;
    ErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = ErrorExit;
    error.base.output_message = OutputMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        Clear();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const unsigned components = static_cast<unsigned>(info.output_components);
    if (info.output_width == 0 || info.output_height == 0 || info.output_width > IMAGE_MAX_DIMENSION ||
        info.output_height > IMAGE_MAX_DIMENSION || (components != 1 && components != 3)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    Create(static_cast<int>(info.output_width), static_cast<int>(info.output_height), 8 * components);
    while (info.output_scanline < info.output_height) {
        // The first scanline becomes the last stored row.
        JSAMPROW row = data.data() + static_cast<size_t>(height - 1 - static_cast<int>(info.output_scanline)) * GetRowSize();
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // libjpeg only warns about corrupt or truncated data and fills in grey;
    // such an image is not what the file meant, so the load fails.
    const bool corrupt = error.base.num_warnings > 0;
    jpeg_destroy_decompress(&info);
    if (corrupt) {
        Clear();
        return false;
    }
    return true;
}

bool Image::SaveJPG(const char* path) const
{
    if (bitsPerPixel != 24 || IsEmpty()) {
        Console().PrintError("Unable to save image %s to jpeg because source image is not 24bpp.\n", path);
        return false;
    }
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        Console().PrintError("Unable to save %s to jpeg because output file could not be opened.\n", path);
        return false;
    }

    jpeg_compress_struct info;
    ErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = ErrorExit;
    error.base.output_message = OutputMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::fclose(out);
        Console().PrintError("Unable to write image %s.\n", path);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(data.data()) +
                       static_cast<size_t>(height - 1 - static_cast<int>(info.next_scanline)) * GetRowSize();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    bool ok = std::fclose(out) == 0;
    if (!ok) {
        Console().PrintError("Unable to write image %s.\n", path);
        return false;
    }
    Console().Print("^15Saved image: ^13%s\n", path);
    return true;
}
