// 3DS models as a scene loads them: the model manager's LoadModel, which
// dispatches on the extension to the 3DS reader (lib3ds served from the
// file's bytes in memory), then an instance updated as in modelsupport.h.
#include "fuzz/fuzzsupport.h"
#include "fuzz/modelsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStart();
    FuzzWriteFile("fuzz.3ds", data, size);
    FuzzUseModel("fuzz.3ds");
    return 0;
}
