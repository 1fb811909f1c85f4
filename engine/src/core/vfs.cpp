/*
 * Merges a list of directories, and the zip archives found at their top level, into one
 * read-mostly name space of relative paths. vfs_startup splits the search-path list, and for each
 * usable path loads every zip's central directory into a hash table of entries, where a duplicate
 * name keeps the copy with the later modification time. vfs_fopen looks on disk under each search
 * path in order and only then among archive entries, returning a 1-based handle into a fixed
 * table. Archived handles stream their bytes from the archive's shared FILE, either by plain copy
 * or by raw inflate. Enumeration walks the disk trees first and then the archive entries. One SDL
 * mutex guards the tables, while disk reads and writes run after it is released.
 */
#include "core/vfs.h"

#include <SDL/SDL.h>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Room for "search path/relative path" with both at their limits, so a disk
// path is never cut into the name of some other file.
#define VFS_DISK_PATH (VFS_MAX_PATH * 2 + 2)
// Bounds m_dirs and m_dirPaths in vfs_search_t. NextDiskMatch stops descending once this many
// listings are open.
#define VFS_MAX_SEARCH_DEPTH 32 // open directory listings of one enumeration

#define ZIP_END_SIGNATURE 0x06054b50u
#define ZIP_CENTRAL_SIGNATURE 0x02014b50u
#define ZIP_LOCAL_SIGNATURE 0x04034b50u
// Fixed sizes of the end record, the central directory header and the local header.
// Variable-length name, extra and comment fields follow the last two.
#define ZIP_END_SIZE 22
#define ZIP_CENTRAL_SIZE 46
#define ZIP_LOCAL_SIZE 30

// One per loaded zip, indexed by vfs_entry_t::m_archive. Slots fill in load order and are cleared
// only by ResetState.
struct vfs_archive_t {
    char m_name[VFS_MAX_PATH]; // file name as listed in its search path
    FILE* m_file;              // open read-only until shutdown; shared by its streams
    unsigned m_numEntries;     // entries it contributed, winners or not
};

// One record per distinct lower-case name across all archives. An archive that wins a name
// repoints the existing record at itself instead of adding a second one.
struct vfs_entry_t {
    char m_name[VFS_MAX_PATH + 1]; // lower case
    uint32_t m_hash;
    uint32_t m_size;           // uncompressed bytes
    uint32_t m_compressedSize; // bytes
    uint16_t m_method;         // 0 stored, 8 deflated
    uint32_t m_dateTime;       // DOS date in the high half, time in the low half
    int m_archive;             // index into s_archives
    uint32_t m_localOffset;    // of the local header in the archive
    vfs_entry_t* m_next;       // list in order of first appearance
    vfs_entry_t* m_nextInBucket;
};

// Read state of one archived handle. Its counters run down from the entry's sizes, and vfs_fseek
// rewinds them.
struct vfs_stream_t {
    const vfs_entry_t* m_entry;
    FILE* m_file;                // the archive's shared file: seek before every read
    uint32_t m_remainingOut;     // uncompressed bytes not yet delivered
    uint32_t m_remainingIn;      // compressed bytes not yet read from the archive
    // Data always follows a 30-byte local header, so it can never start at offset 0; that makes 0
    // usable as the mark for "header not read".
    int64_t m_dataStart;         // 0 until the local header has been read
    Bytef* m_input;              // VFS_INPUT_BUFFER bytes
    z_stream m_inflate;          // next_in/avail_in are the input cursor for both methods
};

enum EVfsHandleKind { eVfsHandle_Free, eVfsHandle_Disk, eVfsHandle_Archived };

// Element of s_handles. Callers receive index + 1, so that 0 can mean failure.
struct vfs_handle_t {
    EVfsHandleKind m_kind;
    FILE* m_file;           // disk
    vfs_stream_t* m_stream; // archived
};

// vfs_findfirst allocates this zeroed, so a search starts on search path 0, with no listings open
// and in the disk phase.
struct vfs_search_t {
    char m_pattern[VFS_MAX_PATH + 1];
    DIR* m_dirs[VFS_MAX_SEARCH_DEPTH];
    char m_dirPaths[VFS_MAX_SEARCH_DEPTH][VFS_MAX_PATH + 1]; // relative to the search path, "" at the top
    int m_depth;                    // open listings
    int m_searchPath;               // index of the search path being walked
    const vfs_entry_t* m_entry;     // next archive entry to test once the disk is done
    bool m_inArchives;
};

static char s_searchPaths[VFS_MAX_SEARCH_PATHS][VFS_MAX_PATH + 1];
static int s_numSearchPaths = 0;
static vfs_archive_t s_archives[VFS_MAX_ARCHIVES];
static int s_numArchives = 0;
// Non-null from the start of vfs_startup until ResetState; while it is null, FindEntry finds
// nothing.
static vfs_entry_t** s_hashTable = nullptr;
// Holds every entry in first-appearance order. ResetState frees the entries through this list, and
// archive enumeration walks it.
static vfs_entry_t* s_firstEntry = nullptr;
static vfs_entry_t* s_lastEntry = nullptr;
static vfs_handle_t s_handles[VFS_MAX_HANDLES];
// Created last in vfs_startup. While it is null, CVfsLock locks nothing.
static SDL_mutex* s_mutex = nullptr;

// ---------------------------------------------------------------------------
// Helpers

[[noreturn]] static void OutOfMemory()
{
    fputs("Out of memory\n", stderr);
    exit(-1);
}

// calloc zeroes the block, and several callers rely on that: a stream's m_dataStart and z_stream
// start at 0, entry links at null, and a new search at depth 0. Failure ends the process, so
// callers never see null.
static void* Allocate(size_t size)
{
    void* memory = calloc(1, size);
    if (!memory)
        OutOfMemory();
    return memory;
}

namespace {

// Holds the VFS mutex for a scope; a null mutex (VFS not started) is not locked.
class CVfsLock {
public:
    // The mutex pointer is read once, so the destructor unlocks the same mutex it locked.
    CVfsLock() : m_mutex(s_mutex)
    {
        if (m_mutex)
            SDL_mutexP(m_mutex);
    }
    ~CVfsLock()
    {
        if (m_mutex)
            SDL_mutexV(m_mutex);
    }
    CVfsLock(const CVfsLock&) = delete;
    CVfsLock& operator=(const CVfsLock&) = delete;

private:
    SDL_mutex* m_mutex;
};

} // namespace

// Little-endian, as zip stores its fields, whatever the host byte order: the bytes 34 12 give
// 0x1234.
static uint16_t ReadU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

static uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Insertion and lookup use this same hash. Each entry keeps the full value, so FindEntry can skip
// strcmp for most bucket neighbours.
static uint32_t HashName(const char* name)
{
    uint32_t hash = 5381;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        hash = (hash * 33 + *p) * 51;
    return hash;
}

// Exact, case-sensitive lookup. Archive names are stored lower-cased, so only a lower-case request
// finds an archived file.
static vfs_entry_t* FindEntry(const char* name)
{
    if (!s_hashTable)
        return nullptr;
    uint32_t hash = HashName(name);
    for (vfs_entry_t* entry = s_hashTable[hash % VFS_HASH_SIZE]; entry; entry = entry->m_nextInBucket) {
        if (entry->m_hash == hash && strcmp(entry->m_name, name) == 0)
            return entry;
    }
    return nullptr;
}

// Only the text after the last dot counts, in any letter case: "a.ZIP" matches, "a.zip.bak" does
// not.
static bool HasZipExtension(const char* name)
{
    const char* dot = strrchr(name, '.');
    return dot && strcasecmp(dot + 1, "zip") == 0;
}

// Resource names come from user files: a name must stay inside the search
// paths and must fit, since cutting it would silently name another file.
static bool CheckPath(const char* path)
{
    if (!path)
        return false;
    // A path of exactly VFS_MAX_PATH characters is still accepted, since name buffers hold
    // VFS_MAX_PATH + 1.
    if (strlen(path) > VFS_MAX_PATH) {
        printf("vfs: refused path longer than %d characters: %s\n", VFS_MAX_PATH, path);
        return false;
    }
    bool outside = path[0] == '/';
    // Splits at each "/" and refuses any component that is exactly "..": "a/../b" is refused,
    // while "a/..b" and "a/b.." pass.
    for (const char* component = path; !outside && *component;) {
        const char* end = strchr(component, '/');
        size_t length = end ? static_cast<size_t>(end - component) : strlen(component);
        outside = length == 2 && component[0] == '.' && component[1] == '.';
        component += end ? length + 1 : length;
    }
    if (outside) {
        printf("vfs: refused path outside the search paths: %s\n", path);
        return false;
    }
    return true;
}

// Every disk lookup builds its name here, once per search path index, which is how a name is tried
// under each search path in turn.
static void DiskPath(char* buffer, int searchPath, const char* path)
{
    // Both parts are checked against VFS_MAX_PATH before they get here.
    snprintf(buffer, VFS_DISK_PATH, "%.256s/%.256s", s_searchPaths[searchPath], path);
}

// stat follows links, so a link to a directory counts as a directory.
static bool IsDirectory(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// fopen on a directory succeeds here for reading; a directory is never a file of the VFS.
static FILE* OpenDiskFile(const char* path, const char* mode)
{
    FILE* file = fopen(path, mode);
    if (file) {
        struct stat info;
        if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
            fclose(file);
            file = nullptr;
        }
    }
    return file;
}

// ---------------------------------------------------------------------------
// Archives

static void AddArchiveEntry(const unsigned char* header, const char* name, int archive)
{
    // Central directory fields used here: method at 10, time at 12, date at 14, sizes at 20 and
    // 24, local header offset at 42. Putting the date in the high half makes a plain compare order
    // by date, then time: on the same day, the later time gives the larger value.
    uint32_t dateTime = ReadU16(header + 12) | (static_cast<uint32_t>(ReadU16(header + 14)) << 16);
    uint32_t hash = HashName(name);
    // FindEntry works during scanning because vfs_startup allocates the hash table before any
    // archive is read.
    vfs_entry_t* entry = FindEntry(name);
    bool created = false;
    if (!entry) {
        entry = static_cast<vfs_entry_t*>(Allocate(sizeof(vfs_entry_t)));
        strcpy(entry->m_name, name);
        entry->m_hash = hash;
        // A new record goes to the front of its bucket and to the end of the first-appearance
        // list.
        entry->m_nextInBucket = s_hashTable[hash % VFS_HASH_SIZE];
        s_hashTable[hash % VFS_HASH_SIZE] = entry;
        if (s_lastEntry)
            s_lastEntry->m_next = entry;
        else
            s_firstEntry = entry;
        s_lastEntry = entry;
        created = true;
    }
    // The later modification time wins; at equal times the archive loaded first
    // keeps the entry. A new record takes this header whatever its time, even 0.
    if (created || entry->m_dateTime < dateTime) {
        entry->m_method = ReadU16(header + 10);
        entry->m_dateTime = dateTime;
        entry->m_compressedSize = ReadU32(header + 20);
        entry->m_size = ReadU32(header + 24);
        entry->m_localOffset = ReadU32(header + 42);
        entry->m_archive = archive;
    }
}

static void LoadArchive(const char* searchPath, const char* fileName)
{
    // Archives beyond VFS_MAX_ARCHIVES are skipped without a message.
    if (s_numArchives >= VFS_MAX_ARCHIVES)
        return;
    char path[VFS_DISK_PATH];
    snprintf(path, sizeof(path), "%s/%s", searchPath, fileName);
    FILE* file = fopen(path, "rb");
    if (!file) {
        printf("Error opening archive: %s\n", fileName);
        return;
    }

    // Only the last 22 bytes are looked at, so an archive ending in a comment
    // is not recognised.
    unsigned char end[ZIP_END_SIZE];
    if (fseeko(file, -ZIP_END_SIZE, SEEK_END) != 0 || fread(end, 1, sizeof(end), file) != sizeof(end) ||
        ReadU32(end) != ZIP_END_SIGNATURE) {
        fclose(file);
        return;
    }

    // The index is fixed before any entry is added and published only at the end, so every entry
    // this call adds names this slot.
    int archive = s_numArchives;
    unsigned numEntries = 0;
    unsigned char header[ZIP_CENTRAL_SIZE];
    // Offset 16 of the end record gives the start of the central directory. If this seek fails,
    // the archive is still registered, with no entries.
    bool ok = fseeko(file, ReadU32(end + 16), SEEK_SET) == 0;
    while (ok && fread(header, 1, sizeof(header), file) == sizeof(header) &&
           ReadU32(header) == ZIP_CENTRAL_SIGNATURE) {
        uint16_t method = ReadU16(header + 10);
        uint32_t compressedSize = ReadU32(header + 20);
        // Each 46-byte header is followed by the name, the extra field and the comment, whose
        // lengths sit at 28, 30 and 32. skip covers the last two, so the loop lands on the next
        // header.
        long nameLength = ReadU16(header + 28);
        long skip = static_cast<long>(ReadU16(header + 30)) + ReadU16(header + 32);
        // Directories and empty files have no data and are not listed.
        if ((method != 0 && method != 8) || compressedSize == 0) {
            ok = fseeko(file, nameLength + skip, SEEK_CUR) == 0;
            continue;
        }
        char name[VFS_MAX_PATH + 1];
        if (nameLength > VFS_MAX_PATH) {
            // Cutting the name could make it shadow another entry.
            printf("vfs: skipped an entry whose name is longer than %d characters in %s\n", VFS_MAX_PATH,
                   fileName);
            ok = fseeko(file, nameLength + skip, SEEK_CUR) == 0;
            continue;
        }
        // A short name read ends the listing. Entries read so far stay, and the archive is still
        // registered.
        if (fread(name, 1, nameLength, file) != static_cast<size_t>(nameLength))
            break;
        name[nameLength] = '\0';
        // Only ASCII capitals are changed, which is what lets a single lower-case spelling find
        // every archived name.
        for (char* c = name; *c; ++c) {
            if (*c >= 'A' && *c <= 'Z')
                *c = static_cast<char>(*c - 'A' + 'a');
        }
        ++numEntries;
        AddArchiveEntry(header, name, archive);
        ok = fseeko(file, skip, SEEK_CUR) == 0;
    }

    snprintf(s_archives[archive].m_name, sizeof(s_archives[archive].m_name), "%s", fileName);
    s_archives[archive].m_file = file;
    s_archives[archive].m_numEntries = numEntries;
    ++s_numArchives;
    printf("Loaded archive %s (%u file(s))\n", fileName, numEntries);
}

// Only the top level of a search path is scanned, in readdir order. That order decides which
// archive keeps a name when two archives give the same time.
static void ScanSearchPath(const char* searchPath)
{
    DIR* dir = opendir(searchPath);
    if (!dir)
        return;
    while (const dirent* item = readdir(dir)) {
        if (!HasZipExtension(item->d_name))
            continue;
        char path[VFS_DISK_PATH];
        snprintf(path, sizeof(path), "%s/%s", searchPath, item->d_name);
        struct stat info;
        // stat follows links, so a link to a zip file loads, while a directory named like "x.zip"
        // does not.
        if (stat(path, &info) == 0 && S_ISREG(info.st_mode))
            LoadArchive(searchPath, item->d_name);
    }
    closedir(dir);
}

// ---------------------------------------------------------------------------
// Start and stop

static void FreeStream(vfs_stream_t* stream)
{
    // Only deflated entries had inflateInit2 run on them, so only they get inflateEnd.
    if (stream->m_entry->m_method == 8)
        inflateEnd(&stream->m_inflate);
    free(stream->m_input);
    free(stream);
}

// Free slots are left untouched. ResetState uses this to close whatever handles callers left open.
static void CloseSlot(vfs_handle_t& slot)
{
    if (slot.m_kind == eVfsHandle_Disk)
        fclose(slot.m_file);
    else if (slot.m_kind == eVfsHandle_Archived)
        FreeStream(slot.m_stream);
    slot = vfs_handle_t{eVfsHandle_Free, nullptr, nullptr};
}

// Returns every static to its pre-start state: handles, archive files, entries (each freed once
// through m_next) and the hash table. vfs_shutdown runs it with or without the mutex.
static void ResetState()
{
    for (vfs_handle_t& slot : s_handles)
        CloseSlot(slot);
    for (int i = 0; i < s_numArchives; ++i)
        fclose(s_archives[i].m_file);
    s_numArchives = 0;
    s_numSearchPaths = 0;
    for (vfs_entry_t* entry = s_firstEntry; entry;) {
        vfs_entry_t* next = entry->m_next;
        free(entry);
        entry = next;
    }
    s_firstEntry = s_lastEntry = nullptr;
    free(s_hashTable);
    s_hashTable = nullptr;
}

// Calling it again shuts the earlier state down first. Returns 1, or 0 when the mutex cannot be
// created; search paths and archives are loaded either way.
int vfs_startup(const char* searchPaths)
{
    if (s_mutex || s_hashTable)
        vfs_shutdown();

    printf("**** VFS startup ************\n");
    s_hashTable = static_cast<vfs_entry_t**>(Allocate(sizeof(vfs_entry_t*) * VFS_HASH_SIZE));

    // Search paths are checked and scanned by name: the working directory is
    // process-wide and other threads may be opening relative paths meanwhile.
    const char* part = searchPaths ? searchPaths : "";
    // Splits at ";" until the list ends or VFS_MAX_SEARCH_PATHS paths are kept; further parts are
    // ignored. Refused parts do not count toward the limit.
    while (s_numSearchPaths < VFS_MAX_SEARCH_PATHS) {
        const char* end = strchr(part, ';');
        size_t length = end ? static_cast<size_t>(end - part) : strlen(part);
        // Allocate zeroes the copy, so memcpy without a terminator still leaves a terminated
        // string.
        char* path = static_cast<char*>(Allocate(length + 1));
        memcpy(path, part, length);
        if (length > VFS_MAX_PATH) {
            printf("vfs: refused path longer than %d characters: %s\n", VFS_MAX_PATH, path);
        } else if (!IsDirectory(path) || access(path, X_OK) != 0) {
            printf("Invalid search path: %s\n", path);
        } else {
            printf("Search path: %s\n", path);
            // Order sets precedence: disk lookups try index 0 first, and archives in earlier paths
            // load first, so they keep names at equal times.
            strcpy(s_searchPaths[s_numSearchPaths++], path);
            ScanSearchPath(path);
        }
        free(path);
        if (!end)
            break;
        part = end + 1;
    }

    // All handle slots start free. Handles from an earlier start were already closed by the
    // ResetState in vfs_shutdown.
    for (vfs_handle_t& slot : s_handles)
        slot = vfs_handle_t{eVfsHandle_Free, nullptr, nullptr};
    s_mutex = SDL_CreateMutex();
    if (!s_mutex) {
        printf("vfs_startup:  Could not create mutex object!\n");
        return 0;
    }
    return 1;
}

void vfs_shutdown()
{
    // Taking the mutex first lets a call that holds it finish before the state is torn down.
    // Without a mutex, because the VFS never started or creation failed, the reset runs unguarded.
    if (s_mutex) {
        SDL_mutexP(s_mutex);
        ResetState();
        SDL_mutexV(s_mutex);
        SDL_DestroyMutex(s_mutex);
        s_mutex = nullptr;
    } else {
        ResetState();
    }
}

int vfs_getnumsearchpaths()
{
    return s_numSearchPaths;
}

const char* vfs_getsearchpath(int index)
{
    // Null outside the range 0 to vfs_getnumsearchpaths() - 1.
    if (index < 0 || index >= s_numSearchPaths)
        return nullptr;
    return s_searchPaths[index];
}

// ---------------------------------------------------------------------------
// Handles

static int TakeSlot()
{
    // Returns the first free slot found by linear scan, as an index; callers hold the mutex and
    // hand out index + 1.
    for (int i = 0; i < VFS_MAX_HANDLES; ++i) {
        if (s_handles[i].m_kind == eVfsHandle_Free)
            return i;
    }
    printf("vfs_open_file: out of file handles\n");
    return -1;
}

// Caller holds the mutex. Null when the handle names no open file.
static vfs_handle_t* GetSlot(int handle, const char* function)
{
    // Valid handles run from 1 to VFS_MAX_HANDLES. Zero, negatives, out-of-range values and closed
    // handles all print a message and give null.
    if (handle < 1 || handle > VFS_MAX_HANDLES || s_handles[handle - 1].m_kind == eVfsHandle_Free) {
        printf("%s: bad file handle\n", function);
        return nullptr;
    }
    return &s_handles[handle - 1];
}

// Returns a handle, or 0 when no slot is free, zlib cannot start or the seek fails. Runs under the
// mutex taken by vfs_fopen, so the slot chosen stays free until it is filled.
static int OpenArchived(const vfs_entry_t* entry)
{
    int slot = TakeSlot();
    if (slot < 0)
        return 0;
    vfs_stream_t* stream = static_cast<vfs_stream_t*>(Allocate(sizeof(vfs_stream_t)));
    stream->m_entry = entry;
    // All streams of an archive share its FILE, so the file position means nothing between calls;
    // ReadArchived seeks before every read.
    stream->m_file = s_archives[entry->m_archive].m_file;
    stream->m_remainingOut = entry->m_size;
    stream->m_remainingIn = entry->m_compressedSize;
    stream->m_input = static_cast<Bytef*>(Allocate(VFS_INPUT_BUFFER));
    // Negative window bits select raw deflate, since zip data carries no zlib header. Stored
    // entries keep the zeroed z_stream and use it only as an input cursor.
    if (entry->m_method == 8 && inflateInit2(&stream->m_inflate, -MAX_WBITS) != Z_OK) {
        free(stream->m_input);
        free(stream);
        return 0;
    }
    // A failed seek refuses the open before the chosen slot is filled.
    if (fseeko(stream->m_file, entry->m_localOffset, SEEK_SET) != 0) {
        FreeStream(stream);
        return 0;
    }
    s_handles[slot] = vfs_handle_t{eVfsHandle_Archived, nullptr, stream};
    return slot + 1;
}

// Looks on disk first, in search-path order, then in archives, so a disk file shadows an archived
// file of the same name. Returns a handle from 1 up, or 0.
int vfs_fopen(const char* path, const char* mode)
{
    if (!mode || !CheckPath(path))
        return 0;
    bool read = false;
    bool write = false;
    char last = 0; // the last of "r", "w" and "a": what a "+" adds to
    // "r+" sets read, then write; "a+" sets write, then read; "rb" only reads. A "+" before any of
    // r, w or a is ignored.
    for (const char* c = mode; *c; ++c) {
        if (*c == 'r' || *c == 'w' || *c == 'a') {
            (*c == 'r' ? read : write) = true;
            last = *c;
        } else if (*c == '+' && last) {
            (last == 'r' ? write : read) = true;
        }
    }
    if (!read && !write)
        return 0;

    CVfsLock lock;
    for (int i = 0; i < s_numSearchPaths; ++i) {
        char diskPath[VFS_DISK_PATH];
        DiskPath(diskPath, i, path);
        // The mode reaches fopen unchanged, so a writing mode creates or truncates the file in the
        // first search path where fopen succeeds.
        FILE* file = OpenDiskFile(diskPath, mode);
        if (!file)
            continue;
        int slot = TakeSlot();
        if (slot < 0) {
            fclose(file);
            return 0;
        }
        s_handles[slot] = vfs_handle_t{eVfsHandle_Disk, file, nullptr};
        return slot + 1;
    }
    // Archives are read-only: any mode with write access ends here when no disk file opened, even
    // "r+" for an archived name.
    if (write)
        return 0;
    const vfs_entry_t* entry = FindEntry(path);
    return entry ? OpenArchived(entry) : 0;
}

// Returns 0, or -1 for a bad handle or a failed fclose. The slot is freed after any valid close,
// even a failed one.
int vfs_fclose(int handle)
{
    CVfsLock lock;
    vfs_handle_t* slot = GetSlot(handle, "vfs_fclose");
    if (!slot)
        return -1;
    int result = 0;
    if (slot->m_kind == eVfsHandle_Disk)
        result = fclose(slot->m_file) == 0 ? 0 : -1;
    else
        FreeStream(slot->m_stream);
    *slot = vfs_handle_t{eVfsHandle_Free, nullptr, nullptr};
    return result;
}

// Caller holds the mutex. A damaged entry (bad local header, sizes that lie,
// data cut short) ends the read with -1 instead of spinning or passing off a
// short read as the whole file.
static int ReadArchived(vfs_stream_t* stream, unsigned char* buffer, int length)
{
    const vfs_entry_t* entry = stream->m_entry;
    // The local header is read only on first use. Its name and extra lengths, at 26 and 28, can
    // differ from the central directory's, so the data start is taken from here.
    if (stream->m_dataStart == 0) {
        unsigned char header[ZIP_LOCAL_SIZE];
        if (fseeko(stream->m_file, entry->m_localOffset, SEEK_SET) != 0 ||
            fread(header, 1, sizeof(header), stream->m_file) != sizeof(header) ||
            ReadU32(header) != ZIP_LOCAL_SIGNATURE)
            return -1;
        stream->m_dataStart = static_cast<int64_t>(entry->m_localOffset) + ZIP_LOCAL_SIZE +
                              ReadU16(header + 26) + ReadU16(header + 28);
    }

    // Reads the smaller of length and what remains: asking 100 bytes with 40 left reads 40, and at
    // the end 0, which skips the loop and returns 0.
    uint32_t request = static_cast<uint32_t>(length) < stream->m_remainingOut ? static_cast<uint32_t>(length)
                                                                               : stream->m_remainingOut;
    uint32_t delivered = 0;
    z_stream& z = stream->m_inflate;
    while (delivered < request) {
        // Refills only when the buffered input is used up. The offset counts from the data start:
        // with 10000 compressed bytes of which 7000 remain, reading resumes 3000 bytes in.
        if (z.avail_in == 0 && stream->m_remainingIn != 0) {
            int64_t offset = stream->m_dataStart + entry->m_compressedSize - stream->m_remainingIn;
            uint32_t n = stream->m_remainingIn < VFS_INPUT_BUFFER ? stream->m_remainingIn : VFS_INPUT_BUFFER;
            if (fseeko(stream->m_file, offset, SEEK_SET) != 0 || fread(stream->m_input, 1, n, stream->m_file) != n)
                return -1;
            stream->m_remainingIn -= n;
            z.next_in = stream->m_input;
            z.avail_in = n;
        }
        if (entry->m_method == 8) {
            uInt wanted = request - delivered;
            // Kept to tell afterwards whether inflate consumed any input.
            uInt availIn = z.avail_in;
            z.next_out = buffer + delivered;
            z.avail_out = wanted;
            int result = inflate(&z, Z_SYNC_FLUSH);
            uint32_t produced = wanted - z.avail_out;
            stream->m_remainingOut -= produced;
            delivered += produced;
            // Reaching the stream end while bytes are still owed means the stored size is larger
            // than the data actually holds.
            if (result == Z_STREAM_END)
                return stream->m_remainingOut == 0 ? static_cast<int>(delivered) : -1;
            // Z_BUF_ERROR: no progress was possible, the input is used up.
            if (result != Z_OK || (produced == 0 && z.avail_in == availIn))
                return -1;
        } else {
            if (z.avail_in == 0)
                return -1; // stored data shorter than its size says
            // Stored data is copied straight from the input buffer, taking whichever is less: what
            // is still requested or what is buffered.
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

// The checks and archived reads run under the mutex, because archived streams share archive files
// and seek on each read. A disk read runs after the lock is dropped.
int vfs_fread(int handle, void* buffer, int length)
{
    FILE* file;
    {
        CVfsLock lock;
        vfs_handle_t* slot = GetSlot(handle, "vfs_fread");
        if (!slot)
            return -1;
        // A null buffer is accepted only for a zero-length read.
        if (length < 0 || (!buffer && length > 0))
            return -1;
        if (slot->m_kind == eVfsHandle_Archived)
            return ReadArchived(slot->m_stream, static_cast<unsigned char*>(buffer), length);
        file = slot->m_file;
    }
    // Returns the bytes read, which falls short at end of file or on error.
    return static_cast<int>(fread(buffer, 1, static_cast<size_t>(length), file));
}

int vfs_fwrite(int handle, const void* data, int length)
{
    FILE* file;
    {
        CVfsLock lock;
        vfs_handle_t* slot = GetSlot(handle, "vfs_fwrite");
        if (!slot)
            return -1;
        // Archived handles cannot be written.
        if (slot->m_kind == eVfsHandle_Archived || length < 0 || (!data && length > 0))
            return -1;
        file = slot->m_file;
    }
    return static_cast<int>(fwrite(data, 1, static_cast<size_t>(length), file));
}

// Bytes come back as 0 to 255, so 255 stays distinct from the -1 of end of file or error.
int vfs_fgetc(int handle)
{
    unsigned char byte;
    return vfs_fread(handle, &byte, 1) == 1 ? byte : -1;
}

// An archived handle reports end as soon as every byte is delivered; a disk handle reports it only
// after a read has hit the end, as feof does. Returns -1 for a bad handle.
int vfs_feof(int handle)
{
    CVfsLock lock;
    vfs_handle_t* slot = GetSlot(handle, "vfs_feof");
    if (!slot)
        return -1;
    if (slot->m_kind == eVfsHandle_Archived)
        return slot->m_stream->m_remainingOut == 0;
    return feof(slot->m_file);
}

int vfs_fseek(int handle, long offset, int origin)
{
    FILE* file;
    {
        CVfsLock lock;
        vfs_handle_t* slot = GetSlot(handle, "vfs_fseek");
        if (!slot)
            return -1;
        // Archived handles support only a rewind to 0.
        if (slot->m_kind == eVfsHandle_Archived) {
            if (offset != 0 || origin != SEEK_SET) {
                printf("vfs_fseek: cannot seek in archived files\n");
                return -1;
            }
            vfs_stream_t* stream = slot->m_stream;
            stream->m_remainingOut = stream->m_entry->m_size;
            stream->m_remainingIn = stream->m_entry->m_compressedSize;
            // Dropping the buffered input makes the next read refill from the data start.
            // m_dataStart is kept, so the local header is not read again.
            stream->m_inflate.avail_in = 0;
            if (stream->m_entry->m_method == 8)
                inflateReset(&stream->m_inflate);
            return 0;
        }
        file = slot->m_file;
    }
    return fseek(file, offset, origin) == 0 ? 0 : -1;
}

long vfs_ftell(int handle)
{
    FILE* file;
    {
        CVfsLock lock;
        vfs_handle_t* slot = GetSlot(handle, "vfs_ftell");
        if (!slot)
            return -1;
        // For an archived handle, the position is the number of bytes delivered so far: the size
        // minus what remains.
        if (slot->m_kind == eVfsHandle_Archived)
            return static_cast<long>(slot->m_stream->m_entry->m_size) - slot->m_stream->m_remainingOut;
        file = slot->m_file;
    }
    return ftell(file);
}

// ---------------------------------------------------------------------------
// Queries by name

int vfs_filelength(const char* path)
{
    // Uses the same order as vfs_fopen: the first disk file found wins, then the archived size.
    // Gives 0 for a refused path, a missing or empty file, or a failed seek.
    if (!CheckPath(path))
        return 0;
    for (int i = 0; i < s_numSearchPaths; ++i) {
        char diskPath[VFS_DISK_PATH];
        DiskPath(diskPath, i, path);
        FILE* file = OpenDiskFile(diskPath, "rb");
        if (!file)
            continue;
        long length = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : 0;
        fclose(file);
        return length > 0 ? static_cast<int>(length) : 0;
    }
    const vfs_entry_t* entry = FindEntry(path);
    return entry ? static_cast<int>(entry->m_size) : 0;
}

bool vfs_exists(const char* path)
{
    // Looks in the same places, in the same order, as vfs_fopen in read mode, without taking a
    // handle.
    if (!CheckPath(path))
        return false;
    for (int i = 0; i < s_numSearchPaths; ++i) {
        char diskPath[VFS_DISK_PATH];
        DiskPath(diskPath, i, path);
        if (FILE* file = OpenDiskFile(diskPath, "rb")) {
            fclose(file);
            return true;
        }
    }
    return FindEntry(path) != nullptr;
}

// Makes each missing directory of the chain by its full name instead of
// stepping through the working directory: the working directory belongs to
// the whole process, and other threads may be opening relative paths.
int vfs_mkdir(const char* path)
{
    if (path && strlen(path) > VFS_MAX_PATH) {
        printf("vfs_mkdir: path length exceeds VFS_MAX_PATH\n");
        return -1;
    }
    if (!CheckPath(path))
        return -1;

    // Directories are made only under the first search path. Returns -1 when there is none, when
    // the target already is a directory, or when the first search path is not one.
    CVfsLock lock;
    if (s_numSearchPaths == 0)
        return -1;
    char diskPath[VFS_DISK_PATH];
    DiskPath(diskPath, 0, path);
    if (IsDirectory(diskPath) || !IsDirectory(s_searchPaths[0]))
        return -1;

    // base skips "search path/". With search path "data" and path "a/b", base is 5: the "/" at 6
    // makes "data/a", and the end at 8 makes "data/a/b" and returns 0.
    size_t base = strlen(s_searchPaths[0]) + 1;
    for (size_t i = base;; ++i) {
        char c = diskPath[i];
        if (c != '/' && c != '\0')
            continue;
        // Empty components, as in "a//b", make nothing. An existing directory counts as made.
        if (i > base && diskPath[i - 1] != '/') {
            diskPath[i] = '\0';
            // The process umask narrows the 0777 mode.
            bool made = IsDirectory(diskPath) || mkdir(diskPath, 0777) == 0;
            diskPath[i] = c;
            if (!made)
                return -1;
        }
        if (c == '\0')
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Enumeration

// "?" is one character, "*" any run including "/" and none; the character after
// a "*" is looked for at each later position, so "**" is not supported.
static bool MatchPattern(const char* pattern, const char* name)
{
    // For example, "*.txt" against "a/b.txt": the "*" tries each position for "."; at the "." the
    // rest, "txt", matches "txt". A "?" right after a "*" accepts any next character.
    for (;;) {
        if (*pattern == '*') {
            ++pattern;
            // A trailing "*" matches the whole rest of the name, "/" included.
            if (!*pattern)
                return true;
            for (; *name; ++name) {
                if ((*pattern == '?' || *pattern == *name) && MatchPattern(pattern + 1, name + 1))
                    return true;
            }
            return false;
        }
        // Once the pattern is used up, it matches only if the name is used up too.
        if (!*pattern)
            return !*name;
        if (!*name || (*pattern != '?' && *pattern != *name))
            return false;
        ++pattern;
        ++name;
    }
}

// Pushes a listing of relative under the current search path. Callers keep m_depth below
// VFS_MAX_SEARCH_DEPTH before calling.
static bool OpenListing(vfs_search_t* search, const char* relative)
{
    char diskPath[VFS_DISK_PATH];
    DiskPath(diskPath, search->m_searchPath, relative);
    DIR* dir = opendir(diskPath);
    if (!dir)
        return false;
    search->m_dirs[search->m_depth] = dir;
    strcpy(search->m_dirPaths[search->m_depth], relative);
    ++search->m_depth;
    return true;
}

// Closes listings still open when a search is closed before its disk phase ends.
static void CloseListings(vfs_search_t* search)
{
    while (search->m_depth > 0)
        closedir(search->m_dirs[--search->m_depth]);
}

// Next match on disk, depth first per search path; false once every search path is done.
static bool NextDiskMatch(vfs_search_t* search, char* nameBuffer)
{
    // A search resumes where it left off. With listings open it keeps reading the top one; with
    // none it opens the root of the current search path.
    while (search->m_searchPath < s_numSearchPaths) {
        if (search->m_depth == 0 && !OpenListing(search, "")) {
            ++search->m_searchPath;
            continue;
        }
        while (search->m_depth > 0) {
            int top = search->m_depth - 1;
            const dirent* item = readdir(search->m_dirs[top]);
            // An exhausted listing is popped. Once the root is popped, the inner loop ends and the
            // next search path begins.
            if (!item) {
                closedir(search->m_dirs[top]);
                --search->m_depth;
                continue;
            }
            if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
                continue;
            char relative[VFS_DISK_PATH];
            const char* parent = search->m_dirPaths[top];
            // For example, "a" and "b.txt" give "a/b.txt"; at the root, the name stands alone.
            snprintf(relative, sizeof(relative), "%s%s%s", parent, *parent ? "/" : "", item->d_name);
            if (strlen(relative) > VFS_MAX_PATH)
                continue; // no caller could open it
            char diskPath[VFS_DISK_PATH];
            DiskPath(diskPath, search->m_searchPath, relative);
            // Linked directories are not walked: two links back up the tree
            // would multiply the walk at every level.
            struct stat info;
            if (lstat(diskPath, &info) != 0)
                continue;
            // A link to a file is judged by what it points at and can be reported. A link to a
            // directory, or a broken link, is skipped.
            if (S_ISLNK(info.st_mode) && (stat(diskPath, &info) != 0 || S_ISDIR(info.st_mode)))
                continue;
            if (S_ISDIR(info.st_mode)) {
                // The top listing counts as level 0: at most 31 levels below it.
                if (search->m_depth < VFS_MAX_SEARCH_DEPTH)
                    OpenListing(search, relative);
                continue;
            }
            // Zip files are skipped because their contents are listed from the archive entries.
            // The pattern is matched against the whole relative path.
            if (HasZipExtension(item->d_name) || !MatchPattern(search->m_pattern, relative))
                continue;
            strcpy(nameBuffer, relative);
            return true;
        }
        ++search->m_searchPath;
    }
    return false;
}

// Disk matches come first, then archive entries in first-appearance order. A name found on disk
// under two search paths and also in an archive is reported three times. nameBuffer needs room for
// VFS_MAX_PATH characters plus a terminator.
int vfs_findnext(char* nameBuffer, vfs_search_t* search)
{
    if (!search || !nameBuffer)
        return 0;
    if (!search->m_inArchives) {
        if (NextDiskMatch(search, nameBuffer))
            return 1;
        search->m_inArchives = true;
        search->m_entry = s_firstEntry;
    }
    while (search->m_entry) {
        const vfs_entry_t* entry = search->m_entry;
        // Advanced before the test, so the next call resumes after this entry.
        search->m_entry = entry->m_next;
        if (MatchPattern(search->m_pattern, entry->m_name)) {
            strcpy(nameBuffer, entry->m_name);
            return 1;
        }
    }
    return 0;
}

// Returns a search only when a first match was found; that match is already in nameBuffer.
// Otherwise the search is freed and null returned, so vfs_findclose is needed only for a non-null
// result.
vfs_search_t* vfs_findfirst(const char* pattern, char* nameBuffer)
{
    if (!pattern || !nameBuffer)
        return nullptr;
    if (strlen(pattern) > VFS_MAX_PATH) {
        printf("vfs: refused path longer than %d characters: %s\n", VFS_MAX_PATH, pattern);
        return nullptr;
    }
    vfs_search_t* search = static_cast<vfs_search_t*>(Allocate(sizeof(vfs_search_t)));
    strcpy(search->m_pattern, pattern);
    if (vfs_findnext(nameBuffer, search))
        return search;
    vfs_findclose(search);
    return nullptr;
}

void vfs_findclose(vfs_search_t* search)
{
    // A null search is ignored.
    if (!search)
        return;
    CloseListings(search);
    free(search);
}
