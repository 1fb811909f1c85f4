// BSP files through the model dispatch, LoadModelFile, which the model
// manager calls for every new name. The BSP reader opens its path from the
// operating system rather than the file system, so the dispatch gets the
// file's full path; the manager itself would lower-case it first and miss
// the private data folder, whose name is mixed case.
#include "fuzz/fuzzsupport.h"
#include "model/model.h"
#include "model/modelloader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStart();
    const std::string path = FuzzWriteFile("fuzz.bsp", data, size);
    CModel model;
    LoadModelFile(model, path.c_str());
    return 0;
}
