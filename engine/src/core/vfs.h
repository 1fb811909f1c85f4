// The virtual file system: one read view over up to four search paths and the
// ZIP archives at their top level, plus writing into the search paths.
//
// C-style functions with integer handles 1..VFS_MAX_HANDLES (0 means failure).
// Paths are relative to the search paths with "/" as separator; absolute paths
// and paths with a ".." component are refused, so resource names taken from
// user files cannot leave the search paths. Archive lookups use the path
// exactly as given: only lower-case paths find archived files. A folder is
// never opened as a file. A damaged archive entry makes vfs_fread return -1.
//
// One mutex guards the handle table and all reading of archives, so handles may
// be used from several threads; vfs_filelength, vfs_exists and enumeration are
// for the main thread. Messages go to standard output, not the console.
//
// Implemented in core/vfs/, one file per part: mount.cpp (startup, search
// paths, archives), archiveindex.cpp (archived names), paths.cpp (path rules,
// exists, length, mkdir), handles.cpp (open files), listing.cpp (enumeration)
// and zipreader.cpp (the ZIP format). Its headers are private to that folder.
#pragma once

#include <cstddef>

#define VFS_MAX_SEARCH_PATHS 4
#define VFS_MAX_ARCHIVES 64     // further archives are ignored
#define VFS_MAX_HANDLES 32      // simultaneous open files
#define VFS_MAX_PATH 256        // longer paths are refused
#define VFS_HASH_SIZE 4099
#define VFS_INPUT_BUFFER 32768  // compressed bytes read per block

// Starts the VFS on a ";"-separated list of directories; 1 on success, 0 on failure.
int vfs_startup(const char* searchPaths);
void vfs_shutdown();

int vfs_fopen(const char* path, const char* mode);   // handle or 0
int vfs_fclose(int handle);                          // 0 or -1
int vfs_fread(int handle, void* buffer, int length); // bytes read, or -1
int vfs_fwrite(int handle, const void* data, int length);
int vfs_fgetc(int handle);                           // 0..255, or -1 at the end or on error
int vfs_feof(int handle);                            // non-zero at the end
int vfs_fseek(int handle, long offset, int origin);  // archived files: rewind only
long vfs_ftell(int handle);
// Bytes in the file, 0 when not found. An archived entry gives at most what
// its compressed data can expand to, so the length is safe to allocate for.
int vfs_filelength(const char* path);
bool vfs_exists(const char* path);
int vfs_mkdir(const char* path);                     // creates under the first search path

struct vfs_search_t;
// Enumerates files matching pattern ("?" one character, "*" any run, "/"
// included; a "*" right after a "*" stands for a literal "*"), on disk first
// and then in archives. Matching a name takes time in proportion to pattern
// length times name length, whatever the pattern. nameBuffer must hold
// VFS_MAX_PATH + 1 bytes.
vfs_search_t* vfs_findfirst(const char* pattern, char* nameBuffer);
int vfs_findnext(char* nameBuffer, vfs_search_t* search); // 1 or 0
void vfs_findclose(vfs_search_t* search);

int vfs_getnumsearchpaths();
const char* vfs_getsearchpath(int index);
