// Paths: which names the VFS accepts, where a name lies on disk in a search
// path, and the questions asked by name (exists, length, make a folder).
//
// Disk files are looked for in the search paths in order, and only then the
// archives. Disk paths are always built from a search path and a relative
// name, never by changing the working directory: that belongs to the whole
// process, and other threads may be opening relative paths meanwhile.
#include "core/vfs/vfsinternal.h"

#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <cstring>

bool Vfs_HasZipExtension(const char* name)
{
    const char* dot = strrchr(name, '.');
    return dot && strcasecmp(dot + 1, "zip") == 0;
}

// Resource names come from user files: a name must stay inside the search
// paths and must fit, since cutting it would silently name another file.
bool Vfs_CheckPath(const char* path)
{
    if (!path)
        return false;
    if (strlen(path) > VFS_MAX_PATH) {
        printf("vfs: refused path longer than %d characters: %s\n", VFS_MAX_PATH, path);
        return false;
    }
    bool outside = path[0] == '/';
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

void Vfs_DiskPath(char* buffer, int searchPath, const char* path)
{
    // Both parts are checked against VFS_MAX_PATH before they get here.
    snprintf(buffer, VFS_DISK_PATH, "%.256s/%.256s", vfs_getsearchpath(searchPath), path);
}

bool Vfs_IsDirectory(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// fopen on a directory succeeds here for reading; a directory is never a file of the VFS.
FILE* Vfs_OpenDiskFile(const char* path, const char* mode)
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

int vfs_filelength(const char* path)
{
    if (!Vfs_CheckPath(path))
        return 0;
    for (int i = 0; i < vfs_getnumsearchpaths(); ++i) {
        char diskPath[VFS_DISK_PATH];
        Vfs_DiskPath(diskPath, i, path);
        FILE* file = Vfs_OpenDiskFile(diskPath, "rb");
        if (!file)
            continue;
        long length = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : 0;
        fclose(file);
        return length > 0 ? static_cast<int>(length) : 0;
    }
    // What the entry's data can hold, not what its directory record claims:
    // callers allocate for this length before reading.
    const vfs_entry_t* entry = Vfs_FindArchivedFile(path);
    if (!entry)
        return 0;
    uint64_t length = entry->m_location.m_size;
    if (length > Zip_MaximumSize(entry->m_location))
        length = Zip_MaximumSize(entry->m_location);
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

bool vfs_exists(const char* path)
{
    if (!Vfs_CheckPath(path))
        return false;
    for (int i = 0; i < vfs_getnumsearchpaths(); ++i) {
        char diskPath[VFS_DISK_PATH];
        Vfs_DiskPath(diskPath, i, path);
        if (FILE* file = Vfs_OpenDiskFile(diskPath, "rb")) {
            fclose(file);
            return true;
        }
    }
    return Vfs_FindArchivedFile(path) != nullptr;
}

// Makes each missing directory of the chain by its full name instead of
// stepping through the working directory.
int vfs_mkdir(const char* path)
{
    if (path && strlen(path) > VFS_MAX_PATH) {
        printf("vfs_mkdir: path length exceeds VFS_MAX_PATH\n");
        return -1;
    }
    if (!Vfs_CheckPath(path))
        return -1;

    CVfsLock lock;
    if (vfs_getnumsearchpaths() == 0)
        return -1;
    const char* searchPath = vfs_getsearchpath(0);
    char diskPath[VFS_DISK_PATH];
    Vfs_DiskPath(diskPath, 0, path);
    if (Vfs_IsDirectory(diskPath) || !Vfs_IsDirectory(searchPath))
        return -1;

    size_t base = strlen(searchPath) + 1;
    for (size_t i = base;; ++i) {
        char c = diskPath[i];
        if (c != '/' && c != '\0')
            continue;
        if (i > base && diskPath[i - 1] != '/') {
            diskPath[i] = '\0';
            bool made = Vfs_IsDirectory(diskPath) || mkdir(diskPath, 0777) == 0;
            diskPath[i] = c;
            if (!made)
                return -1;
        }
        if (c == '\0')
            return 0;
    }
}
