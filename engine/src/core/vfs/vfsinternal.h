// What the parts of the virtual file system share (private to
// engine/src/core/vfs/; callers use core/vfs.h). Each part keeps its own state
// in its file and offers here only what the others call:
//
//   mount.cpp         search paths, archives, the mutex; startup and shutdown
//   archiveindex.cpp  the names found in archives and which entry wins a name
//   paths.cpp         the path rules and disk paths; exists, length, mkdir
//   handles.cpp       the handle table and reading and writing through it
//   listing.cpp       enumeration of names matching a pattern
//   zipreader.cpp     the ZIP format (zipreader.h)
//
// Lookup order everywhere: the search paths on disk in their order, then the
// archives. The archive index and the archive files are filled by startup and
// only read until shutdown; the handle table and every read of an archive
// happen under the mutex (CVfsLock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/vfs.h"
#include "core/vfs/zipreader.h"

struct SDL_mutex;

// Room for "search path/relative path" with both at their limits, so a disk
// path is never cut into the name of some other file.
#define VFS_DISK_PATH (VFS_MAX_PATH * 2 + 2)

// The allocation of the VFS: zeroed memory, and the process ends with a
// message on standard error when there is none.
inline void* Vfs_Allocate(size_t size)
{
    void* memory = calloc(1, size);
    if (!memory) {
        fputs("Out of memory\n", stderr);
        exit(-1);
    }
    return memory;
}

// Holds the VFS mutex for a scope; a null mutex (VFS not started) is not locked.
class CVfsLock {
public:
    CVfsLock();
    ~CVfsLock();
    CVfsLock(const CVfsLock&) = delete;
    CVfsLock& operator=(const CVfsLock&) = delete;

private:
    SDL_mutex* m_mutex;
};

// ---------------------------------------------------------------------------
// Mounting (mount.cpp)

FILE* Vfs_ArchiveFile(int archive); // the open file of a loaded archive, shared by its streams

// ---------------------------------------------------------------------------
// Archive index (archiveindex.cpp)

// The file a name finds in the archives: of all entries with that name, the
// one with the latest modification time.
struct vfs_entry_t {
    char m_name[VFS_MAX_PATH + 1]; // lower case
    uint32_t m_hash;
    zip_location_t m_location;     // of the winning entry
    int m_archive;                 // archive of the winning entry, in loading order
    vfs_entry_t* m_next;           // list in order of first appearance
    vfs_entry_t* m_nextInBucket;
};

void Vfs_CreateArchiveIndex();
void Vfs_DestroyArchiveIndex(); // frees every entry
bool Vfs_HasArchiveIndex();
// Adds an entry of archive (names are lowered). The later modification time
// wins a name; at equal times the archive loaded first keeps it.
void Vfs_IndexArchivedFile(const char* name, const zip_location_t& location, int archive);
const vfs_entry_t* Vfs_FindArchivedFile(const char* name); // exact, lower-case name; null if none
const vfs_entry_t* Vfs_FirstArchivedFile();                 // then follow m_next

// ---------------------------------------------------------------------------
// Paths (paths.cpp)

// False, with a message, for a null path, one longer than VFS_MAX_PATH, an
// absolute path or one with a ".." component.
bool Vfs_CheckPath(const char* path);
// buffer holds VFS_DISK_PATH bytes; searchPath is a valid index, path a checked one.
void Vfs_DiskPath(char* buffer, int searchPath, const char* path);
bool Vfs_IsDirectory(const char* path);
FILE* Vfs_OpenDiskFile(const char* path, const char* mode); // null for a folder
bool Vfs_HasZipExtension(const char* name); // ".zip" in any case: loaded as archives, never listed

// ---------------------------------------------------------------------------
// Handles (handles.cpp)

void Vfs_CloseAllHandles(); // caller holds the mutex, or the VFS is not started
