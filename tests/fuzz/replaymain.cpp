// The replay driver: a main that feeds files to a fuzz target's
// LLVMFuzzerTestOneInput, so the normal (g++) test build runs every committed
// corpus file and every kept crash under the sanitizers, with no fuzzing.
//
// Usage: fuzz_<target> PATH... [--optional PATH...]  Each PATH is a file or
// a folder; a folder's regular files are replayed in name order (not
// recursively, as libFuzzer reads corpus folders). Paths after --optional
// may be missing (the folder of kept crashes exists only while it holds one). Answers 0 when every input ran, 1 when a path could
// not be read or no input was found at all; a reader fault ends the process
// through its sanitizer report, naming the input last announced.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.clear();
    uint8_t block[65536];
    size_t count;
    while ((count = std::fread(block, 1, sizeof(block), file)) > 0)
        bytes.insert(bytes.end(), block, block + count);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Files named on the command line, folders expanded; false when a path is unreadable.
bool CollectInputs(const std::string& path, std::vector<std::string>& inputs)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "replay: cannot find %s\n", path.c_str());
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        inputs.push_back(path);
        return true;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        std::fprintf(stderr, "replay: cannot list %s\n", path.c_str());
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string full = path + "/" + entry->d_name;
        if (stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(full);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    inputs.insert(inputs.end(), names.begin(), names.end());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> inputs;
    bool ok = true;
    bool optional = false;
    for (int i = 1; i < argc; ++i) {
        struct stat info;
        if (std::string(argv[i]) == "--optional")
            optional = true;
        else if (!optional || stat(argv[i], &info) == 0)
            ok = CollectInputs(argv[i], inputs) && ok;
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no input files (usage: %s FILE|FOLDER...)\n", argv[0]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    for (const std::string& input : inputs) {
        if (!ReadWhole(input, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
            ok = false;
            continue;
        }
        // Announced on standard error before the run, so a crash report follows
        // its input's name; the previous input's buffered output goes first.
        std::fflush(stdout);
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", input.c_str(), bytes.size());
        // A copy of exactly the input's size, so reading past its end is caught.
        // An empty input still gets a valid pointer, as libFuzzer gives it.
        std::vector<uint8_t> copy(bytes);
        const uint8_t none = 0;
        LLVMFuzzerTestOneInput(copy.empty() ? &none : copy.data(), copy.size());
    }
    std::fprintf(stderr, "replay: %zu input(s) run\n", inputs.size());
    return ok ? 0 : 1;
}
