// Reading ZIP archives: the end record, the central directory, local headers
// and the data of stored and deflated entries. All fields are little-endian
// and read byte by byte, so nothing depends on the host's order or alignment.
#include "core/vfs/zipreader.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/vfs/vfsinternal.h"

#define ZIP_END_SIGNATURE 0x06054b50u
#define ZIP_CENTRAL_SIGNATURE 0x02014b50u
#define ZIP_LOCAL_SIGNATURE 0x04034b50u
#define ZIP_END_SIZE 22
#define ZIP_CENTRAL_SIZE 46
#define ZIP_LOCAL_SIZE 30
#define ZIP64_LOCATOR_SIGNATURE 0x07064b50u
#define ZIP64_END_SIGNATURE 0x06064b50u
#define ZIP64_LOCATOR_SIZE 20
#define ZIP64_END_SIZE 56

struct zip_stream_t {
    zip_location_t m_location;
    FILE* m_file;                // the archive's shared file: seek before every read
    uint32_t m_remainingOut;     // uncompressed bytes not yet delivered
    uint32_t m_remainingIn;      // compressed bytes not yet read from the archive
    int64_t m_dataStart;         // 0 until the local header has been read
    Bytef* m_input;              // VFS_INPUT_BUFFER bytes
    z_stream m_inflate;          // next_in/avail_in are the input cursor for both methods
};

static uint16_t ReadU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

static uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Zip_MaximumSize(const zip_location_t& location)
{
    const uint64_t compressed = location.m_compressedSize;
    return location.m_method == ZIP_METHOD_STORED ? compressed : compressed * ZIP_MAX_DEFLATE_RATIO;
}

bool Zip_SizeIsPossible(const zip_location_t& location)
{
    if (location.m_method == ZIP_METHOD_STORED)
        return location.m_size == location.m_compressedSize;
    return location.m_size <= Zip_MaximumSize(location);
}

static uint64_t ReadU64(const unsigned char* p)
{
    return static_cast<uint64_t>(ReadU32(p)) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}

namespace {

// Where the central directory lies, from the end record (and its ZIP64 twin).
struct zip_directory_t {
    uint64_t m_offset;     // of the first central header
    uint64_t m_numEntries; // central headers the end record announces
};

} // namespace

// Finds the end record, searching back from the end of the file so that a
// trailing comment of any legal length is passed over. A record whose comment
// reaches exactly to the end of the file is the real one; a signature inside
// a comment or compressed data rarely agrees with that. When none agrees
// (bytes appended after the archive) the last record whose comment fits is taken.
static bool FindEndRecord(FILE* file, zip_directory_t& directory)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return false;
    const off_t fileSize = ftello(file);
    if (fileSize < ZIP_END_SIZE)
        return false;
    const off_t tailSize = fileSize < ZIP_END_SIZE + ZIP_MAX_COMMENT ? fileSize : ZIP_END_SIZE + ZIP_MAX_COMMENT;
    unsigned char* tail = static_cast<unsigned char*>(Vfs_Allocate(tailSize));
    bool found = false;
    off_t at = -1;
    if (fseeko(file, fileSize - tailSize, SEEK_SET) == 0 && fread(tail, 1, tailSize, file) == static_cast<size_t>(tailSize)) {
        off_t fitting = -1;
        for (off_t i = tailSize - ZIP_END_SIZE; i >= 0; --i) {
            if (ReadU32(tail + i) != ZIP_END_SIGNATURE)
                continue;
            const off_t recordEnd = i + ZIP_END_SIZE + ReadU16(tail + i + 20);
            if (recordEnd == tailSize) {
                at = i;
                break;
            }
            if (recordEnd < tailSize && fitting < 0)
                fitting = i;
        }
        if (at < 0)
            at = fitting;
    }
    if (at >= 0) {
        found = true;
        directory.m_offset = ReadU32(tail + at + 16);
        directory.m_numEntries = ReadU16(tail + at + 10);
        // A ZIP64 locator sits right before the end record and points at the
        // ZIP64 end record, whose fields replace those that overflowed.
        const off_t recordOffset = fileSize - tailSize + at;
        unsigned char locator[ZIP64_LOCATOR_SIZE];
        unsigned char end64[ZIP64_END_SIZE];
        if (recordOffset >= ZIP64_LOCATOR_SIZE && fseeko(file, recordOffset - ZIP64_LOCATOR_SIZE, SEEK_SET) == 0 &&
            fread(locator, 1, sizeof(locator), file) == sizeof(locator) &&
            ReadU32(locator) == ZIP64_LOCATOR_SIGNATURE && ReadU64(locator + 8) <= INT64_MAX &&
            fseeko(file, static_cast<off_t>(ReadU64(locator + 8)), SEEK_SET) == 0 &&
            fread(end64, 1, sizeof(end64), file) == sizeof(end64) && ReadU32(end64) == ZIP64_END_SIGNATURE) {
            directory.m_numEntries = ReadU64(end64 + 32);
            directory.m_offset = ReadU64(end64 + 48);
        }
    }
    free(tail);
    return found;
}

static const char* MethodName(unsigned method)
{
    switch (method) {
    case 1: return "shrink";
    case 6: return "implode";
    case 9: return "Deflate64";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 93: return "Zstandard";
    case 95: return "xz";
    case 98: return "PPMd";
    case 99: return "AES encryption";
    default: return "an unknown method";
    }
}

// Applies a ZIP64 extra field (tag 1) to the fields that overflowed in the
// central header: their 8-byte values follow in a fixed order, present only
// for the fields that hold 0xFFFFFFFF. False when a needed value is missing.
static bool ApplyZip64Extra(const unsigned char* extra, long length, uint64_t& size, uint64_t& compressedSize,
                            uint64_t& localOffset)
{
    long at = 0;
    while (at + 4 <= length) {
        const unsigned tag = ReadU16(extra + at);
        const long dataLength = ReadU16(extra + at + 2);
        const unsigned char* data = extra + at + 4;
        at += 4 + dataLength;
        if (tag != 1)
            continue;
        if (at > length)
            return false;
        long used = 0;
        for (uint64_t* field : {&size, &compressedSize, &localOffset}) {
            if (*field != 0xFFFFFFFFu)
                continue;
            if (used + 8 > dataLength)
                return false;
            *field = ReadU64(data + used);
            used += 8;
        }
        return true;
    }
    return false;
}

// Names a skipped entry, or only counts it once the archive has had its share of lines.
static void ReportSkip(const char* archiveName, const char* name, unsigned& numSkipped, const char* reason)
{
    if (++numSkipped <= ZIP_MAX_SKIP_MESSAGES)
        printf("vfs: skipped %s in %s: %s\n", name, archiveName, reason);
}

bool Zip_ReadDirectory(FILE* file, const char* archiveName, zip_entry_callback_t found, void* context)
{
    zip_directory_t directory;
    if (!FindEndRecord(file, directory)) {
        printf("vfs: %s is not mounted: not a ZIP archive\n", archiveName);
        return false;
    }

    unsigned char header[ZIP_CENTRAL_SIZE];
    unsigned char* extra = static_cast<unsigned char*>(Vfs_Allocate(0x10000));
    uint64_t numRead = 0;
    unsigned numSkipped = 0;
    bool ok = directory.m_offset <= INT64_MAX && fseeko(file, static_cast<off_t>(directory.m_offset), SEEK_SET) == 0;
    // The walk runs to the first record that is not a central header rather
    // than to the announced count, whose 16 bits wrap in large archives
    // written without ZIP64.
    while (ok) {
        if (fread(header, 1, sizeof(header), file) != sizeof(header) || ReadU32(header) != ZIP_CENTRAL_SIGNATURE)
            break;
        const unsigned flags = ReadU16(header + 8);
        const unsigned method = ReadU16(header + 10);
        uint64_t compressedSize = ReadU32(header + 20);
        uint64_t size = ReadU32(header + 24);
        uint64_t localOffset = ReadU32(header + 42);
        const long nameLength = ReadU16(header + 28);
        const long extraLength = ReadU16(header + 30);
        const long commentLength = ReadU16(header + 32);

        char name[VFS_MAX_PATH + 1];
        const bool nameFits = nameLength <= VFS_MAX_PATH;
        if (nameFits) {
            if (fread(name, 1, nameLength, file) != static_cast<size_t>(nameLength))
                break;
            name[nameLength] = '\0';
        } else if (fseeko(file, nameLength, SEEK_CUR) != 0) {
            break;
        }
        if (fread(extra, 1, extraLength, file) != static_cast<size_t>(extraLength) ||
            fseeko(file, commentLength, SEEK_CUR) != 0)
            break;
        ++numRead;

        const bool wide = compressedSize == 0xFFFFFFFFu || size == 0xFFFFFFFFu || localOffset == 0xFFFFFFFFu;
        if (wide && !ApplyZip64Extra(extra, extraLength, size, compressedSize, localOffset)) {
            ReportSkip(archiveName, nameFits ? name : "an entry", numSkipped, "its ZIP64 sizes are missing");
            continue;
        }
        if (compressedSize == 0)
            continue; // a directory or an empty file: nothing to give
        if (!nameFits) {
            printf("vfs: skipped an entry whose name is longer than %d characters in %s\n", VFS_MAX_PATH,
                   archiveName);
            continue;
        }
        if (flags & 1) {
            ReportSkip(archiveName, name, numSkipped, "encrypted");
            continue;
        }
        if (method != ZIP_METHOD_STORED && method != ZIP_METHOD_DEFLATED) {
            char reason[64];
            snprintf(reason, sizeof(reason), "compressed with %s (method %u)", MethodName(method), method);
            ReportSkip(archiveName, name, numSkipped, reason);
            continue;
        }
        if (size > 0xFFFFFFFFu || compressedSize > 0xFFFFFFFFu) {
            ReportSkip(archiveName, name, numSkipped, "larger than 4 GB");
            continue;
        }

        zip_location_t location;
        location.m_method = static_cast<uint16_t>(method);
        location.m_dateTime = ReadU16(header + 12) | (static_cast<uint32_t>(ReadU16(header + 14)) << 16);
        location.m_compressedSize = static_cast<uint32_t>(compressedSize);
        location.m_size = static_cast<uint32_t>(size);
        location.m_localOffset = localOffset;
        if (!Zip_SizeIsPossible(location))
            printf("vfs: %s in %s claims %u bytes from %u compressed bytes; it cannot be read\n", name, archiveName,
                   location.m_size, location.m_compressedSize);
        found(name, location, context);
    }
    free(extra);
    if (numSkipped > ZIP_MAX_SKIP_MESSAGES)
        printf("vfs: skipped %u more entries in %s\n", numSkipped - ZIP_MAX_SKIP_MESSAGES, archiveName);
    if (numRead < directory.m_numEntries)
        printf("vfs: %s: damaged central directory, read %llu of %llu entries\n", archiveName,
               static_cast<unsigned long long>(numRead), static_cast<unsigned long long>(directory.m_numEntries));
    return true;
}

zip_stream_t* Zip_OpenStream(FILE* archive, const zip_location_t& location)
{
    zip_stream_t* stream = static_cast<zip_stream_t*>(Vfs_Allocate(sizeof(zip_stream_t)));
    stream->m_location = location;
    stream->m_file = archive;
    stream->m_remainingOut = location.m_size;
    stream->m_remainingIn = location.m_compressedSize;
    stream->m_input = static_cast<Bytef*>(Vfs_Allocate(VFS_INPUT_BUFFER));
    // Raw deflate: the ZIP entry has no zlib header.
    if (location.m_method == ZIP_METHOD_DEFLATED && inflateInit2(&stream->m_inflate, -MAX_WBITS) != Z_OK) {
        free(stream->m_input);
        free(stream);
        return nullptr;
    }
    if (fseeko(archive, location.m_localOffset, SEEK_SET) != 0) {
        Zip_CloseStream(stream);
        return nullptr;
    }
    return stream;
}

void Zip_CloseStream(zip_stream_t* stream)
{
    if (stream->m_location.m_method == ZIP_METHOD_DEFLATED)
        inflateEnd(&stream->m_inflate);
    free(stream->m_input);
    free(stream);
}

// A damaged entry ends the read with -1 instead of spinning or passing off a
// short read as the whole file.
int Zip_ReadStream(zip_stream_t* stream, unsigned char* buffer, int length)
{
    const zip_location_t& location = stream->m_location;
    // A size that cannot be true would have the caller wait for bytes that
    // never come, or trust a length it must not allocate for.
    if (!Zip_SizeIsPossible(location))
        return -1;
    if (stream->m_dataStart == 0) {
        unsigned char header[ZIP_LOCAL_SIZE];
        if (fseeko(stream->m_file, location.m_localOffset, SEEK_SET) != 0 ||
            fread(header, 1, sizeof(header), stream->m_file) != sizeof(header) ||
            ReadU32(header) != ZIP_LOCAL_SIGNATURE)
            return -1;
        stream->m_dataStart = static_cast<int64_t>(location.m_localOffset) + ZIP_LOCAL_SIZE +
                              ReadU16(header + 26) + ReadU16(header + 28);
    }

    uint32_t request = static_cast<uint32_t>(length) < stream->m_remainingOut ? static_cast<uint32_t>(length)
                                                                               : stream->m_remainingOut;
    uint32_t delivered = 0;
    z_stream& z = stream->m_inflate;
    while (delivered < request) {
        if (z.avail_in == 0 && stream->m_remainingIn != 0) {
            int64_t offset = stream->m_dataStart + location.m_compressedSize - stream->m_remainingIn;
            uint32_t n = stream->m_remainingIn < VFS_INPUT_BUFFER ? stream->m_remainingIn : VFS_INPUT_BUFFER;
            if (fseeko(stream->m_file, offset, SEEK_SET) != 0 || fread(stream->m_input, 1, n, stream->m_file) != n)
                return -1;
            stream->m_remainingIn -= n;
            z.next_in = stream->m_input;
            z.avail_in = n;
        }
        if (location.m_method == ZIP_METHOD_DEFLATED) {
            uInt wanted = request - delivered;
            uInt availIn = z.avail_in;
            z.next_out = buffer + delivered;
            z.avail_out = wanted;
            int result = inflate(&z, Z_SYNC_FLUSH);
            uint32_t produced = wanted - z.avail_out;
            stream->m_remainingOut -= produced;
            delivered += produced;
            if (result == Z_STREAM_END)
                return stream->m_remainingOut == 0 ? static_cast<int>(delivered) : -1;
            // Z_BUF_ERROR: no progress was possible, the input is used up.
            if (result != Z_OK || (produced == 0 && z.avail_in == availIn))
                return -1;
        } else {
            if (z.avail_in == 0)
                return -1; // stored data shorter than its size says
            uint32_t n = request - delivered < z.avail_in ? request - delivered : z.avail_in;
            memcpy(buffer + delivered, z.next_in, n);
            z.next_in += n;
            z.avail_in -= n;
            stream->m_remainingOut -= n;
            delivered += n;
        }
    }
    return static_cast<int>(delivered);
}

// The local header is not read again: the data start it gave stays valid.
void Zip_RewindStream(zip_stream_t* stream)
{
    stream->m_remainingOut = stream->m_location.m_size;
    stream->m_remainingIn = stream->m_location.m_compressedSize;
    stream->m_inflate.avail_in = 0;
    if (stream->m_location.m_method == ZIP_METHOD_DEFLATED)
        inflateReset(&stream->m_inflate);
}

bool Zip_StreamAtEnd(const zip_stream_t* stream)
{
    return stream->m_remainingOut == 0;
}

long Zip_StreamTell(const zip_stream_t* stream)
{
    return static_cast<long>(stream->m_location.m_size) - stream->m_remainingOut;
}
