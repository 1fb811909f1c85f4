#include "renderer/screenshot.h"

#include <GL/glew.h>

#include <cstdio>

#include "core/assert.h"
#include "core/console.h"
#include "core/vfs.h"
#include "gl/glfunctions.h"
#include "renderer/renderer.h"
#include "renderer/screeninfo.h"
#include "texture/image.h"

namespace {

bool VfsExists(const char* path)
{
    return vfs_exists(path);
}

} // namespace

void Image::ReadFrameBuffer()
{
    Clear();
    if (!Renderer::GetInstance().GetInitialized()) {
        Assert_Failed("Renderer->GetInitialized()", "Renderer is not initialized!", __FILE__, __LINE__);
        return;
    }
    const ScreenInfo& screen = GetScreenInfo();
    Create(static_cast<int>(screen.width), static_cast<int>(screen.height), 24);
    // Rows of 3-byte pixels are packed without padding here; GL's default
    // alignment of 4 would write past the end of the image at widths that are
    // not a multiple of 4. The previous alignment is put back for whoever
    // reads pixels next.
    const GLFunctions& gl = GL();
    GLint alignment = 4;
    gl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, data.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
}

const char* Screenshot_Extension(EScreenshotFormat format)
{
    switch (format) {
    case SCREENSHOT_JPG:
        return "jpg";
    case SCREENSHOT_PNG:
        return "png";
    default:
        return "tga";
    }
}

std::string Screenshot_FindFreeName(EScreenshotFormat format, ScreenshotExistsFunction exists)
{
    if (!exists)
        exists = VfsExists;
    char path[64];
    for (int i = 0; i <= SCREENSHOT_MAX_INDEX; ++i) {
        std::snprintf(path, sizeof(path), SCREENSHOT_FOLDER "/ss%05i.%s", i, Screenshot_Extension(format));
        if (!exists(path))
            return path;
    }
    return std::string();
}

bool Screenshot_Save(const Image& image, EScreenshotFormat format, const char* path)
{
    switch (format) {
    case SCREENSHOT_JPG:
        return image.SaveJPG(path);
    case SCREENSHOT_PNG:
        return image.SavePNG(path);
    default:
        return image.SaveTGA(path);
    }
}

std::string Screenshot_Take(EScreenshotFormat format)
{
    // The window is read first: without a renderer nothing is made, not even
    // the folder.
    Image image;
    image.ReadFrameBuffer();
    if (image.IsEmpty()) {
        Console().PrintError("Unable to take a screenshot: the window could not be read.\n");
        return std::string();
    }
    // The folder may exist already; a folder that cannot be made shows up as
    // a file that cannot be written below.
    vfs_mkdir(SCREENSHOT_FOLDER);
    const std::string path = Screenshot_FindFreeName(format);
    if (path.empty()) {
        Console().PrintError("No free screenshot name is left in %s.\n", SCREENSHOT_FOLDER);
        return path;
    }
    if (!Screenshot_Save(image, format, path.c_str())) {
        Console().PrintError("Unable to write screenshot %s.\n", path.c_str());
        return std::string();
    }
    return path;
}
