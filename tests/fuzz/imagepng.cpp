// PNG images as textures read them: Image::Load through the file system,
// which picks the reader by the name's extension.
#include "fuzz/fuzzsupport.h"
#include "texture/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStart();
    FuzzWriteFile("fuzz.png", data, size);
    Image image;
    image.Load("fuzz.png");
    return 0;
}
