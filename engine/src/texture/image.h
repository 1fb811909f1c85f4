// Image: a block of 8-bit-per-channel pixels in memory.
//
// Rows are kept bottom row first (the order OpenGL uses), channels R, G, B (, A).
// Images are read from TGA, PNG and JPEG files through the file system and
// written as TGA, JPEG or PNG. Readers return false and leave the image empty
// on any failure (truncated, malformed or unsupported files); the texture code
// then shows the default pattern. Depths: 8 (grey), 24 (RGB), 32 (RGBA).
//
// Files are outside data: a reader refuses, before allocating for it, an
// image larger than the limits below or than its file could possibly hold,
// and logs a warning with the reason for every file it opened and refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Image {
public:
    // Allocates width x height x (bitsPerPixel / 8) bytes (contents zero).
    void Create(int width, int height, unsigned bitsPerPixel);
    void Clear();
    // Reads by the path's last three letters, any case: "tga", "png", "jpg".
    bool Load(const char* path);
    // 64 x 64, 24 bits: a 2 x 2 checker of dark blue and black 32-pixel squares.
    void MakeDefaultPattern();

    bool LoadTGA(const char* path);
    bool LoadPNG(const char* path);
    bool LoadJPG(const char* path);
    // Writers log "Saved image" on success and their errors otherwise; they
    // return whether the file was written. All three write through the
    // engine's file object: a path relative to the virtual file system's
    // search paths, or with direct an operating-system path.
    bool SaveTGA(const char* path, bool direct = false) const;
    bool SaveJPG(const char* path, bool direct = false) const;
    bool SavePNG(const char* path, bool direct = false) const;
    // A 32-bit image as an RGBA PNG, its alpha kept; other depths log an error.
    bool SavePNGWithAlpha(const char* path, bool direct = false) const;

    // Replaces the image with the window contents at the screen size, 24
    // bits, bottom row first, read from the current read buffer. Before the
    // renderer is initialised it reports an assertion and leaves the image
    // empty. Implemented by the renderer, which owns the window description.
    void ReadFrameBuffer();

    unsigned bitsPerPixel = 0; // 8, 24 or 32
    int width = 0;             // pixels
    int height = 0;            // pixels
    std::vector<uint8_t> data; // rows bottom first
    // Why the last Load refused the file it opened, as its warning gave it;
    // empty after a success and when there was no file to open.
    std::string refusal;

    unsigned GetBytesPerPixel() const { return bitsPerPixel / 8; }
    size_t GetRowSize() const { return static_cast<size_t>(width) * GetBytesPerPixel(); }
    uint8_t* GetPixel(int x, int y) { return data.data() + static_cast<size_t>(y) * GetRowSize() + static_cast<size_t>(x) * GetBytesPerPixel(); }
    const uint8_t* GetPixel(int x, int y) const { return const_cast<Image*>(this)->GetPixel(x, y); }
    bool IsEmpty() const { return data.empty(); }

    // The same pixels as 24-bit RGB (grey repeated, alpha dropped); false for other depths.
    bool ToRGB(std::vector<uint8_t>& rgb) const;

private:
    // The PNG writer: pixels are RGB (3 bytes) or with alpha RGBA (4 bytes), rows bottom first.
    bool WritePNG(const char* path, bool direct, const uint8_t* pixels, bool alpha) const;
    bool LoadByExtension(const char* path); // Load without keeping the refusal
    // The readers' check before they allocate: false, with a warning naming
    // the file and the reason, when width x height is outside the limits or
    // when the format needs at least minimumLength bytes for that many pixels
    // and the file has only fileLength.
    static bool CheckSize(const char* format, const char* path, uint64_t width, uint64_t height,
                          uint64_t minimumLength, uint64_t fileLength);
    // Logs the warning for a refused file: "<format> image <path> refused: <reason>".
    static void Refuse(const char* format, const char* path, const char* reason);
};

// What the readers accept; a file beyond any of these is refused with a warning.
#define IMAGE_MAX_DIMENSION 16384                 // pixels per side
#define IMAGE_MAX_PIXELS (4096 * 4096)            // width x height: 64 MB at 32 bits
#define IMAGE_MAX_FILE_LENGTH (64 * 1024 * 1024)  // bytes of a file read into memory whole (JPEG)
#define IMAGE_PNG_MAX_CHUNK (8 * 1024 * 1024)     // bytes of one PNG chunk libpng may hold
#define IMAGE_PNG_MAX_CACHED_CHUNKS 128           // PNG chunks libpng may keep
#define IMAGE_JPEG_MAX_MEMORY (160 * 1024 * 1024) // libjpeg's working memory (whole-image buffers of progressive files)
