// Command files as a user runs them: the console line "execute fuzz.cfg",
// whose lines run through the registry with the registry's and console's
// own commands, nested executes of the same file included.
//
// SaveBuffer writes wherever its argument says, which is its job at a user's
// console but not on the fuzzing machine: here it always writes the buffer
// to saved.txt in the private data folder, whatever name the input gives.
#include "core/console.h"
#include "core/registry.h"
#include "fuzz/fuzzsupport.h"

namespace {

void SaveBufferInTheDataFolder()
{
    Console().SaveBuffer((FuzzDataDir() + "/saved.txt").c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool confined = [] {
        FuzzStart();
        Registry().RemoveCommand("SaveBuffer");
        return Registry().AddCommand("SaveBuffer", SaveBufferInTheDataFolder) != nullptr;
    }();
    if (!confined)
        __builtin_trap();
    FuzzWriteFile("fuzz.cfg", data, size);
    Registry().Execute("execute fuzz.cfg", false);
    return 0;
}
