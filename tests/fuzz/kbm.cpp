// Bone models (.kbm) as a scene loads them: the model manager's LoadModel,
// which dispatches on the extension to the bone-model reader, then an
// instance updated through its skeleton and skinning (modelsupport.h).
#include "fuzz/fuzzsupport.h"
#include "fuzz/modelsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStart();
    FuzzWriteFile("fuzz.kbm", data, size);
    FuzzUseModel("fuzz.kbm");
    return 0;
}
