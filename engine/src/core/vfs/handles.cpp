// Open files: the table of VFS_MAX_HANDLES slots behind the integer handles
// (handle n is slot n - 1), and reading, writing and seeking through them.
//
// A handle is a disk file (a FILE of its own, read and written as stdio does)
// or an archived file (a ZIP stream on the archive's shared FILE, read-only,
// rewind as its only seek). The table and every archive read are under the
// mutex; disk transfers run after it is released, so a slow disk read does
// not hold up the other threads.
#include "core/vfs/vfsinternal.h"

enum EVfsHandleKind { eVfsHandle_Free, eVfsHandle_Disk, eVfsHandle_Archived };

struct vfs_handle_t {
    EVfsHandleKind m_kind;
    FILE* m_file;           // disk
    zip_stream_t* m_stream; // archived
};

static vfs_handle_t s_handles[VFS_MAX_HANDLES];

static void CloseSlot(vfs_handle_t& slot)
{
    if (slot.m_kind == eVfsHandle_Disk)
        fclose(slot.m_file);
    else if (slot.m_kind == eVfsHandle_Archived)
        Zip_CloseStream(slot.m_stream);
    slot = vfs_handle_t{eVfsHandle_Free, nullptr, nullptr};
}

void Vfs_CloseAllHandles()
{
    for (vfs_handle_t& slot : s_handles)
        CloseSlot(slot);
}

static int TakeSlot()
{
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
    if (handle < 1 || handle > VFS_MAX_HANDLES || s_handles[handle - 1].m_kind == eVfsHandle_Free) {
        printf("%s: bad file handle\n", function);
        return nullptr;
    }
    return &s_handles[handle - 1];
}

static int OpenArchived(const vfs_entry_t* entry)
{
    int slot = TakeSlot();
    if (slot < 0)
        return 0;
    zip_stream_t* stream = Zip_OpenStream(Vfs_ArchiveFile(entry->m_archive), entry->m_location);
    if (!stream)
        return 0;
    s_handles[slot] = vfs_handle_t{eVfsHandle_Archived, nullptr, stream};
    return slot + 1;
}

int vfs_fopen(const char* path, const char* mode)
{
    if (!mode || !Vfs_CheckPath(path))
        return 0;
    bool read = false;
    bool write = false;
    char last = 0; // the last of "r", "w" and "a": what a "+" adds to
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
    for (int i = 0; i < vfs_getnumsearchpaths(); ++i) {
        char diskPath[VFS_DISK_PATH];
        Vfs_DiskPath(diskPath, i, path);
        FILE* file = Vfs_OpenDiskFile(diskPath, mode);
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
    // Archives are read-only: a write that found no disk file fails here.
    if (write)
        return 0;
    const vfs_entry_t* entry = Vfs_FindArchivedFile(path);
    return entry ? OpenArchived(entry) : 0;
}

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
        Zip_CloseStream(slot->m_stream);
    *slot = vfs_handle_t{eVfsHandle_Free, nullptr, nullptr};
    return result;
}

int vfs_fread(int handle, void* buffer, int length)
{
    FILE* file;
    {
        CVfsLock lock;
        vfs_handle_t* slot = GetSlot(handle, "vfs_fread");
        if (!slot)
            return -1;
        if (length < 0 || (!buffer && length > 0))
            return -1;
        if (slot->m_kind == eVfsHandle_Archived)
            return Zip_ReadStream(slot->m_stream, static_cast<unsigned char*>(buffer), length);
        file = slot->m_file;
    }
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
        if (slot->m_kind == eVfsHandle_Archived || length < 0 || (!data && length > 0))
            return -1;
        file = slot->m_file;
    }
    return static_cast<int>(fwrite(data, 1, static_cast<size_t>(length), file));
}

int vfs_fgetc(int handle)
{
    unsigned char byte;
    return vfs_fread(handle, &byte, 1) == 1 ? byte : -1;
}

int vfs_feof(int handle)
{
    CVfsLock lock;
    vfs_handle_t* slot = GetSlot(handle, "vfs_feof");
    if (!slot)
        return -1;
    if (slot->m_kind == eVfsHandle_Archived)
        return Zip_StreamAtEnd(slot->m_stream);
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
        if (slot->m_kind == eVfsHandle_Archived) {
            if (offset != 0 || origin != SEEK_SET) {
                printf("vfs_fseek: cannot seek in archived files\n");
                return -1;
            }
            Zip_RewindStream(slot->m_stream);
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
        if (slot->m_kind == eVfsHandle_Archived)
            return Zip_StreamTell(slot->m_stream);
        file = slot->m_file;
    }
    return ftell(file);
}
