// Reading ZIP archives: the end record, the central directory, local headers
// and the data of stored and deflated entries. All fields are little-endian
// and read byte by byte, so nothing depends on the host's order or alignment.
#include "core/vfs/zipreader.h"

#include <zlib.h>

#include <cstring>

#include "core/vfs/vfsinternal.h"

#define ZIP_END_SIGNATURE 0x06054b50u
#define ZIP_CENTRAL_SIGNATURE 0x02014b50u
#define ZIP_LOCAL_SIGNATURE 0x04034b50u
#define ZIP_END_SIZE 22
#define ZIP_CENTRAL_SIZE 46
#define ZIP_LOCAL_SIZE 30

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

bool Zip_ReadDirectory(FILE* file, const char* archiveName, zip_entry_callback_t found, void* context)
{
    unsigned char end[ZIP_END_SIZE];
    if (fseeko(file, -ZIP_END_SIZE, SEEK_END) != 0 || fread(end, 1, sizeof(end), file) != sizeof(end) ||
        ReadU32(end) != ZIP_END_SIGNATURE)
        return false;

    unsigned char header[ZIP_CENTRAL_SIZE];
    bool ok = fseeko(file, ReadU32(end + 16), SEEK_SET) == 0;
    while (ok && fread(header, 1, sizeof(header), file) == sizeof(header) &&
           ReadU32(header) == ZIP_CENTRAL_SIGNATURE) {
        zip_location_t location;
        location.m_method = ReadU16(header + 10);
        location.m_dateTime = ReadU16(header + 12) | (static_cast<uint32_t>(ReadU16(header + 14)) << 16);
        location.m_compressedSize = ReadU32(header + 20);
        location.m_size = ReadU32(header + 24);
        location.m_localOffset = ReadU32(header + 42);
        long nameLength = ReadU16(header + 28);
        long skip = static_cast<long>(ReadU16(header + 30)) + ReadU16(header + 32);
        if ((location.m_method != ZIP_METHOD_STORED && location.m_method != ZIP_METHOD_DEFLATED) ||
            location.m_compressedSize == 0) {
            ok = fseeko(file, nameLength + skip, SEEK_CUR) == 0;
            continue;
        }
        char name[VFS_MAX_PATH + 1];
        if (nameLength > VFS_MAX_PATH) {
            printf("vfs: skipped an entry whose name is longer than %d characters in %s\n", VFS_MAX_PATH,
                   archiveName);
            ok = fseeko(file, nameLength + skip, SEEK_CUR) == 0;
            continue;
        }
        if (fread(name, 1, nameLength, file) != static_cast<size_t>(nameLength))
            break;
        name[nameLength] = '\0';
        if (!Zip_SizeIsPossible(location))
            printf("vfs: %s in %s claims %u bytes from %u compressed bytes; it cannot be read\n", name, archiveName,
                   location.m_size, location.m_compressedSize);
        found(name, location, context);
        ok = fseeko(file, skip, SEEK_CUR) == 0;
    }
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
