// Tab completion of a typed line: the console's Tab key hands its input line
// to CRegistry::Complete, which completes command and variable names and file
// names of the file system. The input is the typed line, cut where the
// console's input buffer ends; a few files give the file completion
// something to match.
#include <cstring>

#include "core/registry.h"
#include "fuzz/fuzzsupport.h"

namespace {

const unsigned COMPLETION_ROOM = 256; // the console's input maximum plus its terminator

void MakeFiles()
{
    static const char* const s_names[] = {"autoexec.cfg", "aaaa.cfg", "abab.cfg", "b.txt", "effects.fx"};
    for (const char* name : s_names)
        FuzzWriteFile(name, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (FuzzStart(), MakeFiles(), true);
    (void)s_started;
    std::string line = FuzzText(data, size);
    if (line.size() >= COMPLETION_ROOM)
        line.resize(COMPLETION_ROOM - 1);
    Registry().Complete(line, COMPLETION_ROOM);
    // Tab twice: the second completes what the first left.
    Registry().Complete(line, COMPLETION_ROOM);
    return 0;
}
