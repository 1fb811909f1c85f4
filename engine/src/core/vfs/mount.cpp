// Mounting: the search paths given to vfs_startup, the ZIP archives at their
// top level, the mutex, and shutdown, which closes every handle and archive
// and forgets the search paths.
//
// Search paths are taken in the given order, at most VFS_MAX_SEARCH_PATHS of
// them; one that is too long, not a folder or not searchable is reported and
// skipped. The archives of each search path are loaded as its folder lists
// them, up to VFS_MAX_ARCHIVES in all, and stay open until shutdown.
#include "core/vfs/vfsinternal.h"

#include <SDL/SDL.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>

struct vfs_archive_t {
    char m_name[VFS_MAX_PATH]; // file name as listed in its search path
    FILE* m_file;              // open read-only until shutdown; shared by its streams
    unsigned m_numEntries;     // entries it contributed, winners or not
};

static char s_searchPaths[VFS_MAX_SEARCH_PATHS][VFS_MAX_PATH + 1];
static int s_numSearchPaths = 0;
static vfs_archive_t s_archives[VFS_MAX_ARCHIVES];
static int s_numArchives = 0;
static SDL_mutex* s_mutex = nullptr;

CVfsLock::CVfsLock() : m_mutex(s_mutex)
{
    if (m_mutex)
        SDL_mutexP(m_mutex);
}

CVfsLock::~CVfsLock()
{
    if (m_mutex)
        SDL_mutexV(m_mutex);
}

FILE* Vfs_ArchiveFile(int archive)
{
    return s_archives[archive].m_file;
}

namespace {

struct vfs_loading_t {
    int m_archive;         // index the archive being read will take
    unsigned m_numEntries; // entries with data read so far
};

} // namespace

static void IndexEntry(const char* name, const zip_location_t& location, void* context)
{
    vfs_loading_t* loading = static_cast<vfs_loading_t*>(context);
    ++loading->m_numEntries;
    Vfs_IndexArchivedFile(name, location, loading->m_archive);
}

static void LoadArchive(const char* searchPath, const char* fileName)
{
    if (s_numArchives >= VFS_MAX_ARCHIVES)
        return;
    char path[VFS_DISK_PATH];
    snprintf(path, sizeof(path), "%s/%s", searchPath, fileName);
    FILE* file = fopen(path, "rb");
    if (!file) {
        printf("Error opening archive: %s\n", fileName);
        return;
    }

    vfs_loading_t loading = {s_numArchives, 0};
    if (!Zip_ReadDirectory(file, fileName, IndexEntry, &loading)) {
        fclose(file);
        return;
    }

    vfs_archive_t& archive = s_archives[loading.m_archive];
    snprintf(archive.m_name, sizeof(archive.m_name), "%s", fileName);
    archive.m_file = file;
    archive.m_numEntries = loading.m_numEntries;
    ++s_numArchives;
    printf("Loaded archive %s (%u file(s))\n", fileName, loading.m_numEntries);
}

static void ScanSearchPath(const char* searchPath)
{
    DIR* dir = opendir(searchPath);
    if (!dir)
        return;
    while (const dirent* item = readdir(dir)) {
        if (!Vfs_HasZipExtension(item->d_name))
            continue;
        char path[VFS_DISK_PATH];
        snprintf(path, sizeof(path), "%s/%s", searchPath, item->d_name);
        struct stat info;
        if (stat(path, &info) == 0 && S_ISREG(info.st_mode))
            LoadArchive(searchPath, item->d_name);
    }
    closedir(dir);
}

static void ResetState()
{
    Vfs_CloseAllHandles();
    for (int i = 0; i < s_numArchives; ++i)
        fclose(s_archives[i].m_file);
    s_numArchives = 0;
    s_numSearchPaths = 0;
    Vfs_DestroyArchiveIndex();
}

int vfs_startup(const char* searchPaths)
{
    if (s_mutex || Vfs_HasArchiveIndex())
        vfs_shutdown();

    printf("**** VFS startup ************\n");
    Vfs_CreateArchiveIndex();

    // Search paths are checked and scanned by name: the working directory is
    // process-wide and other threads may be opening relative paths meanwhile.
    const char* part = searchPaths ? searchPaths : "";
    while (s_numSearchPaths < VFS_MAX_SEARCH_PATHS) {
        const char* end = strchr(part, ';');
        size_t length = end ? static_cast<size_t>(end - part) : strlen(part);
        char* path = static_cast<char*>(Vfs_Allocate(length + 1));
        memcpy(path, part, length);
        if (length > VFS_MAX_PATH) {
            printf("vfs: refused path longer than %d characters: %s\n", VFS_MAX_PATH, path);
        } else if (!Vfs_IsDirectory(path) || access(path, X_OK) != 0) {
            printf("Invalid search path: %s\n", path);
        } else {
            printf("Search path: %s\n", path);
            strcpy(s_searchPaths[s_numSearchPaths++], path);
            ScanSearchPath(path);
        }
        free(path);
        if (!end)
            break;
        part = end + 1;
    }

    s_mutex = SDL_CreateMutex();
    if (!s_mutex) {
        printf("vfs_startup:  Could not create mutex object!\n");
        return 0;
    }
    return 1;
}

void vfs_shutdown()
{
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
    if (index < 0 || index >= s_numSearchPaths)
        return nullptr;
    return s_searchPaths[index];
}
