// Textures inside archives: the bytes are mounted as a ZIP archive and every
// entry whose name ends in an image extension is loaded as a texture loads
// it, with Image::Load through the file system. The lengths archived entries
// claim then meet the image readers' size checks.
#include <cstring>
#include <strings.h>

#include "core/vfs.h"
#include "fuzz/fuzzsupport.h"
#include "texture/image.h"

namespace {

void LoadIfImage(const char* name, void*)
{
    const size_t length = std::strlen(name);
    if (length < 4)
        return;
    const char* extension = name + length - 4;
    if (strcasecmp(extension, ".tga") && strcasecmp(extension, ".png") && strcasecmp(extension, ".jpg"))
        return;
    Image image;
    image.Load(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStart();
    FuzzMountArchive(data, size);
    FuzzListFiles(LoadIfImage, nullptr);
    return 0;
}
