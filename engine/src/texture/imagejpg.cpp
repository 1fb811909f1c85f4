// JPEG reading and writing through libjpeg.
//
// libjpeg reports errors by calling an exit routine; ours jumps back into the
// reader or writer, which cleans up and fails, so a corrupt file never ends
// the process.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <memory>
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

// A libjpeg destination that collects the compressed bytes in a growing block.
struct MemoryDestination {
    jpeg_destination_mgr base;
    std::vector<uint8_t> bytes;   // compressed data so far
    uint8_t block[4096];          // libjpeg's output window

    // Found again through the compressor's client data.
    void Attach(jpeg_compress_struct* info)
    {
        base.init_destination = Init;
        base.empty_output_buffer = Empty;
        base.term_destination = Term;
        info->dest = &base;
        info->client_data = this;
    }
    static void Init(j_compress_ptr info)
    {
        MemoryDestination* self = static_cast<MemoryDestination*>(info->client_data);
        self->base.next_output_byte = self->block;
        self->base.free_in_buffer = sizeof(self->block);
    }
    // Called with the whole window full.
    static boolean Empty(j_compress_ptr info)
    {
        MemoryDestination* self = static_cast<MemoryDestination*>(info->client_data);
        self->bytes.insert(self->bytes.end(), self->block, self->block + sizeof(self->block));
        Init(info);
        return TRUE;
    }
    static void Term(j_compress_ptr info)
    {
        MemoryDestination* self = static_cast<MemoryDestination*>(info->client_data);
        const size_t used = sizeof(self->block) - self->base.free_in_buffer;
        self->bytes.insert(self->bytes.end(), self->block, self->block + used);
    }
};

// Decodes a JPEG held in memory into image. Kept apart from the file reading
// so that no object with a destructor lives in the frame that libjpeg's error
// exit jumps back into.
bool DecodeJPG(const uint8_t* bytes, size_t size, Image& image)
{
    jpeg_decompress_struct info;
    ErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = ErrorExit;
    error.base.output_message = OutputMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        image.Clear();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const unsigned components = static_cast<unsigned>(info.output_components);
    if (info.output_width == 0 || info.output_height == 0 || info.output_width > IMAGE_MAX_DIMENSION ||
        info.output_height > IMAGE_MAX_DIMENSION || (components != 1 && components != 3)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    image.Create(static_cast<int>(info.output_width), static_cast<int>(info.output_height), 8 * components);
    while (info.output_scanline < info.output_height) {
        // The first scanline becomes the last stored row.
        JSAMPROW row = image.data.data() +
                       static_cast<size_t>(image.height - 1 - static_cast<int>(info.output_scanline)) * image.GetRowSize();
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // libjpeg only warns about corrupt or truncated data and fills in grey;
    // such an image is not what the file meant, so the load fails.
    const bool corrupt = error.base.num_warnings > 0;
    jpeg_destroy_decompress(&info);
    if (corrupt) {
        image.Clear();
        return false;
    }
    return true;
}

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

    return DecodeJPG(bytes.data(), bytes.size(), *this);
}

bool Image::SaveJPG(const char* path, bool direct) const
{
    if (bitsPerPixel != 24 || IsEmpty()) {
        Console().PrintError("Unable to save image %s to jpeg because source image is not 24bpp.\n", path);
        return false;
    }
    // Through the engine's file object like the TGA and PNG writers, so that
    // one path names the same file whatever the format.
    CFile file(direct);
    if (!file.Open(path, "wb")) {
        Console().PrintError("Unable to save %s to jpeg because output file could not be opened.\n", path);
        return false;
    }

    // Compressed into memory first: libjpeg's own destinations write to C
    // streams, which the virtual file system does not hand out. The holder is
    // not changed after setjmp, so it is still valid after a long jump.
    std::unique_ptr<MemoryDestination> destination(new MemoryDestination);
    jpeg_compress_struct info;
    ErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = ErrorExit;
    error.base.output_message = OutputMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        Console().PrintError("Unable to write image %s.\n", path);
        return false;
    }
    jpeg_create_compress(&info);
    destination->Attach(&info);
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

    const std::vector<uint8_t>& bytes = destination->bytes;
    bool ok = bytes.size() <= 0x7fffffff &&
              file.Write(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    file.Close();
    if (!ok) {
        Console().PrintError("Unable to write image %s.\n", path);
        return false;
    }
    Console().Print("^15Saved image: ^13%s\n", path);
    return true;
}
