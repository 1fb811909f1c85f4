// JPEG reading and writing through libjpeg.
//
// libjpeg reports errors by calling an exit routine; ours jumps back into the
// reader or writer, which cleans up and fails, so a corrupt file never ends
// the process.
//
// libjpeg allocates its whole-image buffers (progressive and multi-scan
// files) inside jpeg_start_decompress, so the size from the header is checked
// right after jpeg_read_header, before anything is allocated for it, and
// libjpeg's own memory is bounded by IMAGE_JPEG_MAX_MEMORY.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/console.h"
#include "core/file.h"
#include "texture/image.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX]; // libjpeg's text of the error that ended the read
};

void ErrorExit(j_common_ptr info)
{
    ErrorManager* error = reinterpret_cast<ErrorManager*>(info->err);
    error->base.format_message(info, error->message);
    longjmp(error->jump, 1);
}

// The fewest bytes of coded data a file of this header can have. The first
// scan codes every 8 x 8 block of at least one component, and Huffman coding
// spends at least one bit on a block; a component has at least the blocks of
// its subsampled share of the picture. Arithmetic coding can spend almost
// nothing on a block, so it gives no bound.
uint64_t MinimumCodedLength(const jpeg_decompress_struct& info)
{
    if (info.arith_code)
        return 0;
    uint64_t fewestBlocks = UINT64_MAX;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const uint64_t blocks = static_cast<uint64_t>(component.width_in_blocks) * component.height_in_blocks;
        fewestBlocks = std::min(fewestBlocks, blocks);
    }
    return info.num_components > 0 ? fewestBlocks / 8 : 0;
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
// exit jumps back into. checkSize and refuse are the image's own checks and
// warnings, handed in by the reader.
bool DecodeJPG(const uint8_t* bytes, size_t size, Image& image, const char* path,
               bool (*checkSize)(const char* path, uint64_t width, uint64_t height, uint64_t minimum, uint64_t length),
               void (*refuse)(const char* path, const char* reason))
{
    jpeg_decompress_struct info;
    ErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = ErrorExit;
    error.base.output_message = OutputMessage;
    error.message[0] = '\0';
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        image.Clear();
        refuse(path, error.message);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = IMAGE_JPEG_MAX_MEMORY;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!checkSize(path, info.image_width, info.image_height, MinimumCodedLength(info), size)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // CMYK and YCCK files (print workflows, separations) come out as CMYK,
    // which becomes RGB row by row below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        info.out_color_space = JCS_CMYK;
    // Adobe's writers store CMYK inverted (0 is full ink) and mark the file;
    // most others copy them, so the marker decides.
    const bool inverted = info.saw_Adobe_marker;
    jpeg_start_decompress(&info);
    const unsigned components = static_cast<unsigned>(info.output_components);
    if (info.output_width == 0 || info.output_height == 0 || info.output_width > IMAGE_MAX_DIMENSION ||
        info.output_height > IMAGE_MAX_DIMENSION || (cmyk ? components != 4 : components != 1 && components != 3)) {
        jpeg_destroy_decompress(&info);
        refuse(path, "only grey, RGB, CMYK and YCCK images are read");
        return false;
    }
    image.Create(static_cast<int>(info.output_width), static_cast<int>(info.output_height), cmyk ? 24 : 8 * components);
    // Freed with the decompressor, so nothing here needs a destructor.
    JSAMPARRAY inks = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                       info.output_width * 4, 1)
                           : nullptr;
    while (info.output_scanline < info.output_height) {
        // The first scanline becomes the last stored row.
        JSAMPROW row = image.data.data() +
                       static_cast<size_t>(image.height - 1 - static_cast<int>(info.output_scanline)) * image.GetRowSize();
        if (!cmyk) {
            jpeg_read_scanlines(&info, &row, 1);
            continue;
        }
        jpeg_read_scanlines(&info, inks, 1);
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            const JSAMPLE* ink = inks[0] + x * 4;
            // What is left of white after an ink and the black: (1 - c)(1 - k).
            const unsigned k = inverted ? ink[3] : 255u - ink[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned paper = inverted ? ink[c] : 255u - ink[c];
                row[x * 3 + c] = static_cast<JSAMPLE>((paper * k + 127) / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    // libjpeg only warns about corrupt or truncated data and fills in grey;
    // such an image is not what the file meant, so the load fails.
    const bool corrupt = error.base.num_warnings > 0;
    jpeg_destroy_decompress(&info);
    if (corrupt) {
        image.Clear();
        refuse(path, "its data is corrupt or cut short");
        return false;
    }
    return true;
}

// Reads what the file really holds, in growing steps: the length reported for
// an archived file is a bound, not a promise.
bool ReadWhole(CFile& file, uint64_t length, std::vector<uint8_t>& bytes)
{
    const size_t step = 1 << 16;
    bytes.clear();
    for (;;) {
        const size_t used = bytes.size();
        const size_t room = static_cast<size_t>(std::min<uint64_t>(step, length - used + 1));
        bytes.resize(used + room);
        const int n = file.Read(bytes.data() + used, static_cast<int>(room));
        if (n < 0)
            return false;
        bytes.resize(used + static_cast<size_t>(n));
        if (n == 0 || bytes.size() > length)
            return bytes.size() <= length;
    }
}

} // namespace

bool Image::LoadJPG(const char* path)
{
    Clear();
    CFile file;
    const long length = file.Length(path);
    if (length <= 0 || !file.Open(path, "rb"))
        return false;
    if (length > IMAGE_MAX_FILE_LENGTH) {
        Refuse("JPEG", path, "the file is longer than any image the engine reads");
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWhole(file, static_cast<uint64_t>(length), bytes) || bytes.size() != static_cast<size_t>(length)) {
        Refuse("JPEG", path, "the file could not be read whole");
        return false;
    }
    file.Close();

    auto checkSize = [](const char* name, uint64_t w, uint64_t h, uint64_t minimum, uint64_t fileLength) {
        return CheckSize("JPEG", name, w, h, minimum, fileLength);
    };
    auto refuse = [](const char* name, const char* reason) { Refuse("JPEG", name, reason); };
    return DecodeJPG(bytes.data(), bytes.size(), *this, path, checkSize, refuse);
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
