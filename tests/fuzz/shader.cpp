// Shader scripts (.shader) as the shader manager reads them at start-up:
// ParseShaderFile through the file system into the manager. Stages keep
// texture names only; no GL object is made while parsing.
#include "core/vfs.h"
#include "fuzz/fuzzsupport.h"
#include "shader/shadermanager.h"
#include "shader/shaderparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (FuzzStart(), Shaders().Initialize(), true);
    (void)s_started;
    FuzzWriteFile("fuzz.shader", data, size);
    ParseShaderFile("fuzz.shader");
    // Each input starts from an empty manager, so names never carry over.
    Shaders().Clear();
    Shaders().Initialize();
    return 0;
}
