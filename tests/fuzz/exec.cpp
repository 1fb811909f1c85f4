// Command files as a user runs them: the console line "execute fuzz.cfg",
// whose lines run through the registry with the registry's and console's
// own commands, nested executes of the same file included.
#include "core/registry.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStart();
    FuzzWriteFile("fuzz.cfg", data, size);
    Registry().Execute("execute fuzz.cfg", false);
    return 0;
}
