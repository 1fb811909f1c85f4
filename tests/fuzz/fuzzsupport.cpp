#include "fuzz/fuzzsupport.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/assert.h"
#include "core/console.h"
#include "core/registry.h"
#include "core/vfs.h"

namespace {

std::string s_dataDir;

// A fatal report from a reader means bad data took the path reserved for
// broken programs: make it a crash, which the fuzzer keeps with its input.
void AbortOnFatal(const char* text, const char* title)
{
    std::fprintf(stderr, "fuzz: fatal-error report from a reader: %s\n%s\n", title ? title : "", text ? text : "");
    std::abort();
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    std::remove(path);
    return 0;
}

void RemoveDataDir()
{
    vfs_shutdown();
    if (!s_dataDir.empty())
        nftw(s_dataDir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

int StartVfs()
{
    // The file system lists its search paths on standard output, once per
    // start; archive targets restart it for every input.
    std::fflush(stdout);
    return vfs_startup(s_dataDir.c_str());
}

} // namespace

void FuzzStart()
{
    if (!s_dataDir.empty())
        return;
    SetFatalMessageBoxHandler(AbortOnFatal);

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorlume-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        std::perror("fuzz: mkdtemp");
        std::abort();
    }
    s_dataDir = pattern;
    std::atexit(RemoveDataDir);

    // The sizes the command-line host gives the console.
    Console().Initialize(65535, 255, 24, 64, 32);
    Registry().RegisterCommands();
    Console().RegisterCommands();
    if (StartVfs() != 1) {
        std::fprintf(stderr, "fuzz: cannot start the file system on %s\n", s_dataDir.c_str());
        std::abort();
    }
}

const std::string& FuzzDataDir()
{
    return s_dataDir;
}

std::string FuzzWriteFile(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = s_dataDir + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

int FuzzMountArchive(const uint8_t* data, size_t size)
{
    vfs_shutdown();
    FuzzWriteFile("fuzz.zip", data, size);
    return StartVfs();
}

void FuzzListFiles(void (*visit)(const char* name, void* context), void* context)
{
    char name[VFS_MAX_PATH + 1];
    vfs_search_t* search = vfs_findfirst("*", name);
    if (!search)
        return;
    do {
        visit(name, context);
    } while (vfs_findnext(name, search));
    vfs_findclose(search);
}

std::string FuzzText(const uint8_t* data, size_t size)
{
    const void* nul = std::memchr(data, 0, size);
    return std::string(reinterpret_cast<const char*>(data),
                       nul ? static_cast<const uint8_t*>(nul) - data : size);
}
