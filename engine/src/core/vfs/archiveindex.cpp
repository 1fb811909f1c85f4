// The index of archived files: one record per lower-case name, in a hash table
// of VFS_HASH_SIZE buckets for lookup and in a list in order of first
// appearance for enumeration. Filled while startup loads the archives, freed
// by shutdown; in between it is only read, so lookups need no lock.
#include "core/vfs/vfsinternal.h"

#include <cstring>

static vfs_entry_t** s_hashTable = nullptr; // VFS_HASH_SIZE buckets while started
static vfs_entry_t* s_firstEntry = nullptr;
static vfs_entry_t* s_lastEntry = nullptr;

static uint32_t HashName(const char* name)
{
    uint32_t hash = 5381;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        hash = (hash * 33 + *p) * 51;
    return hash;
}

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

void Vfs_CreateArchiveIndex()
{
    s_hashTable = static_cast<vfs_entry_t**>(Vfs_Allocate(sizeof(vfs_entry_t*) * VFS_HASH_SIZE));
}

void Vfs_DestroyArchiveIndex()
{
    for (vfs_entry_t* entry = s_firstEntry; entry;) {
        vfs_entry_t* next = entry->m_next;
        free(entry);
        entry = next;
    }
    s_firstEntry = s_lastEntry = nullptr;
    free(s_hashTable);
    s_hashTable = nullptr;
}

bool Vfs_HasArchiveIndex()
{
    return s_hashTable != nullptr;
}

void Vfs_IndexArchivedFile(const char* storedName, const zip_location_t& location, int archive)
{
    // Only ASCII letters are lowered: names are bytes, whatever their encoding.
    char name[VFS_MAX_PATH + 1];
    size_t length = 0;
    for (; storedName[length] && length < VFS_MAX_PATH; ++length) {
        char c = storedName[length];
        name[length] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    name[length] = '\0';

    vfs_entry_t* entry = FindEntry(name);
    bool created = false;
    if (!entry) {
        uint32_t hash = HashName(name);
        entry = static_cast<vfs_entry_t*>(Vfs_Allocate(sizeof(vfs_entry_t)));
        strcpy(entry->m_name, name);
        entry->m_hash = hash;
        entry->m_nextInBucket = s_hashTable[hash % VFS_HASH_SIZE];
        s_hashTable[hash % VFS_HASH_SIZE] = entry;
        if (s_lastEntry)
            s_lastEntry->m_next = entry;
        else
            s_firstEntry = entry;
        s_lastEntry = entry;
        created = true;
    }
    // A new record takes this entry whatever its time, even 0.
    if (created || entry->m_location.m_dateTime < location.m_dateTime) {
        entry->m_location = location;
        entry->m_archive = archive;
    }
}

const vfs_entry_t* Vfs_FindArchivedFile(const char* name)
{
    return FindEntry(name);
}

const vfs_entry_t* Vfs_FirstArchivedFile()
{
    return s_firstEntry;
}
