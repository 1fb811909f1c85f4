// The ZIP reader of the virtual file system (private to engine/src/core/vfs/;
// callers use core/vfs.h): the central directory of an archive, and streams
// that deliver one stored (method 0) or deflated (method 8) entry.
//
// What is read and what is not:
// - The end record is searched for from the end through a trailing archive
//   comment of any legal length (at most ZIP_MAX_COMMENT bytes). Where a
//   ZIP64 end record and ZIP64 extra fields are present they give the
//   directory's place and the entries' sizes and offsets. The CRC of an
//   entry is not looked at.
// - An archive is never dropped silently: a file without an end record is
//   reported as "not a ZIP archive", a directory that ends before the count
//   its end record gives as "damaged central directory" (the entries read
//   before the damage stay).
// - Directories and empty files have no data the VFS could give and are
//   passed over quietly. Entries that are encrypted, compressed with another
//   method or larger than 4 GB are skipped, each named once with its reason
//   while the directory is read (at most ZIP_MAX_SKIP_MESSAGES lines per
//   archive, then a count). Names longer than VFS_MAX_PATH are skipped with
//   a message, since a cut name could shadow another entry.
// - A stream reads its local header on the first read, because only there
//   are the lengths of the name and extra field that precede the data.
// - The uncompressed size in the directory is a claim, not a fact: a stored
//   entry holds exactly its compressed bytes, and deflate cannot expand data
//   more than ZIP_MAX_DEFLATE_RATIO times. An entry whose claim cannot be
//   true is damaged: it is reported once, the VFS gives its length as no
//   more than its bound (so nobody allocates for the claim) and every read
//   of it fails.
//
// Streams share the archive's FILE and seek before every read: the caller
// serialises all use of one archive (the VFS holds its mutex).
#pragma once

#include <cstdint>
#include <cstdio>

#define ZIP_METHOD_STORED 0
#define ZIP_METHOD_DEFLATED 8
// Deflate's densest code is a 258-byte match in two bits: 1032 bytes out per byte in.
#define ZIP_MAX_DEFLATE_RATIO 1032
// The end record's comment length is 16 bits: the record lies within the last 22 + 65535 bytes.
#define ZIP_MAX_COMMENT 65535
// Skipped entries named per archive; the rest are only counted, so a huge
// archive of another method cannot flood the log.
#define ZIP_MAX_SKIP_MESSAGES 10

// Where an entry's data lies and how it is stored, from its central directory record.
struct zip_location_t {
    uint16_t m_method;         // ZIP_METHOD_STORED or ZIP_METHOD_DEFLATED
    uint32_t m_dateTime;       // DOS date in the high half, time in the low half
    uint32_t m_size;           // uncompressed bytes
    uint32_t m_compressedSize; // bytes, > 0
    uint64_t m_localOffset;    // of the local header in the archive (ZIP64 offsets pass 4 GB)
};

// Largest uncompressed size an entry's compressed data can give: its
// compressed size when stored, ZIP_MAX_DEFLATE_RATIO times that when deflated.
uint64_t Zip_MaximumSize(const zip_location_t& location);
// Whether the claimed uncompressed size can be true (stored: equal to the
// compressed size; deflated: within Zip_MaximumSize).
bool Zip_SizeIsPossible(const zip_location_t& location);

// Called for each entry with data, in directory order; name as stored, at most VFS_MAX_PATH characters.
typedef void (*zip_entry_callback_t)(const char* name, const zip_location_t& location, void* context);

// Walks the central directory of an open archive; archiveName only names it in
// messages. False, with "vfs: NAME is not mounted: not a ZIP archive", when no
// end record is found. A directory cut short ends the walk after the entries
// read, with "vfs: NAME: damaged central directory ..."; the result is true.
bool Zip_ReadDirectory(FILE* file, const char* archiveName, zip_entry_callback_t found, void* context);

struct zip_stream_t;

// Null when the entry cannot be prepared for reading.
zip_stream_t* Zip_OpenStream(FILE* archive, const zip_location_t& location);
void Zip_CloseStream(zip_stream_t* stream);
// Bytes delivered (fewer only at the end of the entry), or -1 when the entry
// is damaged: a bad local header, sizes that lie or cannot be true, data cut short.
int Zip_ReadStream(zip_stream_t* stream, unsigned char* buffer, int length);
void Zip_RewindStream(zip_stream_t* stream); // back to the first byte
bool Zip_StreamAtEnd(const zip_stream_t* stream);
long Zip_StreamTell(const zip_stream_t* stream); // uncompressed bytes delivered
