// Enumeration: the names matching a pattern, first on disk (each search path
// walked depth first, in its order) and then in the archives (in order of
// first appearance). A name on disk and in an archive is given twice, once
// from each. ZIP files on disk and names longer than VFS_MAX_PATH are never
// given.
// Main thread only: the listings are walked without the mutex.
#include "core/vfs/vfsinternal.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>

#define VFS_MAX_SEARCH_DEPTH 32 // open directory listings of one enumeration

struct vfs_search_t {
    char m_pattern[VFS_MAX_PATH + 1];
    DIR* m_dirs[VFS_MAX_SEARCH_DEPTH];
    char m_dirPaths[VFS_MAX_SEARCH_DEPTH][VFS_MAX_PATH + 1]; // relative to the search path, "" at the top
    int m_depth;                    // open listings
    int m_searchPath;               // index of the search path being walked
    const vfs_entry_t* m_entry;     // next archive entry to test once the disk is done
    bool m_inArchives;
};

// A pattern as a list of steps: a "*" (any run, "/" included, or none) or one
// character, which is "?" (any) or a byte that must be equal. The step after a
// "*" is always a single character, even another "*": "**" is a run followed
// by a literal "*".
struct vfs_pattern_step_t {
    bool m_star;
    bool m_any;
    char m_byte;
};

// Greedy matching with one remembered "*": on a mismatch the last "*" takes
// one more character and the steps after it are tried again. Steps between
// two stars never need to be revisited once matched, so a name costs at most
// pattern length times name length, where trying every split of every "*"
// would cost exponential time on patterns like "*a*a*a*a*b".
static bool MatchPattern(const char* pattern, const char* name)
{
    vfs_pattern_step_t steps[VFS_MAX_PATH + 1];
    size_t count = 0;
    for (const char* p = pattern; *p && count < sizeof(steps) / sizeof(steps[0]); ++p) {
        if (*p == '*') {
            steps[count++] = vfs_pattern_step_t{true, false, 0};
            if (!p[1] || count == sizeof(steps) / sizeof(steps[0]))
                break;
            ++p;
            steps[count++] = vfs_pattern_step_t{false, *p == '?', *p};
        } else {
            steps[count++] = vfs_pattern_step_t{false, *p == '?', *p};
        }
    }

    size_t step = 0;
    const char* at = name;
    size_t starStep = count; // the last "*" passed, count when none
    const char* starAt = name;
    while (*at) {
        if (step < count && steps[step].m_star) {
            starStep = step++;
            starAt = at;
        } else if (step < count && (steps[step].m_any || steps[step].m_byte == *at)) {
            ++step;
            ++at;
        } else if (starStep < count) {
            step = starStep + 1;
            at = ++starAt;
        } else {
            return false;
        }
    }
    while (step < count && steps[step].m_star)
        ++step;
    return step == count;
}

static bool OpenListing(vfs_search_t* search, const char* relative)
{
    char diskPath[VFS_DISK_PATH];
    Vfs_DiskPath(diskPath, search->m_searchPath, relative);
    DIR* dir = opendir(diskPath);
    if (!dir)
        return false;
    search->m_dirs[search->m_depth] = dir;
    strcpy(search->m_dirPaths[search->m_depth], relative);
    ++search->m_depth;
    return true;
}

static void CloseListings(vfs_search_t* search)
{
    while (search->m_depth > 0)
        closedir(search->m_dirs[--search->m_depth]);
}

// Next match on disk, depth first per search path; false once every search path is done.
static bool NextDiskMatch(vfs_search_t* search, char* nameBuffer)
{
    while (search->m_searchPath < vfs_getnumsearchpaths()) {
        if (search->m_depth == 0 && !OpenListing(search, "")) {
            ++search->m_searchPath;
            continue;
        }
        while (search->m_depth > 0) {
            int top = search->m_depth - 1;
            const dirent* item = readdir(search->m_dirs[top]);
            if (!item) {
                closedir(search->m_dirs[top]);
                --search->m_depth;
                continue;
            }
            if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
                continue;
            char relative[VFS_DISK_PATH];
            const char* parent = search->m_dirPaths[top];
            snprintf(relative, sizeof(relative), "%s%s%s", parent, *parent ? "/" : "", item->d_name);
            if (strlen(relative) > VFS_MAX_PATH)
                continue; // no caller could open it
            char diskPath[VFS_DISK_PATH];
            Vfs_DiskPath(diskPath, search->m_searchPath, relative);
            // Linked directories are not walked: two links back up the tree
            // would multiply the walk at every level.
            struct stat info;
            if (lstat(diskPath, &info) != 0)
                continue;
            if (S_ISLNK(info.st_mode) && (stat(diskPath, &info) != 0 || S_ISDIR(info.st_mode)))
                continue;
            if (S_ISDIR(info.st_mode)) {
                // The top listing counts as level 0: at most 31 levels below it.
                if (search->m_depth < VFS_MAX_SEARCH_DEPTH)
                    OpenListing(search, relative);
                continue;
            }
            if (Vfs_HasZipExtension(item->d_name) || !MatchPattern(search->m_pattern, relative))
                continue;
            strcpy(nameBuffer, relative);
            return true;
        }
        ++search->m_searchPath;
    }
    return false;
}

int vfs_findnext(char* nameBuffer, vfs_search_t* search)
{
    if (!search || !nameBuffer)
        return 0;
    if (!search->m_inArchives) {
        if (NextDiskMatch(search, nameBuffer))
            return 1;
        search->m_inArchives = true;
        search->m_entry = Vfs_FirstArchivedFile();
    }
    while (search->m_entry) {
        const vfs_entry_t* entry = search->m_entry;
        search->m_entry = entry->m_next;
        if (MatchPattern(search->m_pattern, entry->m_name)) {
            strcpy(nameBuffer, entry->m_name);
            return 1;
        }
    }
    return 0;
}

vfs_search_t* vfs_findfirst(const char* pattern, char* nameBuffer)
{
    if (!pattern || !nameBuffer)
        return nullptr;
    if (strlen(pattern) > VFS_MAX_PATH) {
        printf("vfs: refused path longer than %d characters: %s\n", VFS_MAX_PATH, pattern);
        return nullptr;
    }
    vfs_search_t* search = static_cast<vfs_search_t*>(Vfs_Allocate(sizeof(vfs_search_t)));
    strcpy(search->m_pattern, pattern);
    if (vfs_findnext(nameBuffer, search))
        return search;
    vfs_findclose(search);
    return nullptr;
}

void vfs_findclose(vfs_search_t* search)
{
    if (!search)
        return;
    CloseListings(search);
    free(search);
}
