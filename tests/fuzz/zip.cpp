// ZIP archives as a user mounts them: the bytes become an archive at the top
// of the data folder and the file system starts on it; every listed entry is
// then measured, opened, read to its end in pieces, rewound and read again
// byte by byte, as readers of archived files do.
#include "core/vfs.h"
#include "fuzz/fuzzsupport.h"

namespace {

void ReadEntry(const char* name, void*)
{
    vfs_exists(name);
    vfs_filelength(name);
    const int handle = vfs_fopen(name, "rb");
    if (!handle)
        return;
    char buffer[4096];
    while (vfs_fread(handle, buffer, sizeof(buffer)) > 0) {
    }
    vfs_feof(handle);
    vfs_ftell(handle);
    if (vfs_fseek(handle, 0, SEEK_SET) == 0) {
        for (int i = 0; i < 64 && vfs_fgetc(handle) >= 0; ++i) {
        }
    }
    vfs_fclose(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStart();
    FuzzMountArchive(data, size);
    FuzzListFiles(ReadEntry, nullptr);
    return 0;
}
