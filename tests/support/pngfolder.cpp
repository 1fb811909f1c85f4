/*
 * Builds frame file names and loads one image with the virtual file system mounted on folder for
 * that load only; it is shut down whether or not the load succeeds.
 */
#include "support/pngfolder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/vfs.h"
#include "texture/image.h"

std::string PngFolder_FrameName(int k)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame%05i.png", k);
    return name;
}

bool PngFolder_Load(const std::string& folder, const std::string& name, Image& image)
{
    testing::internal::CaptureStdout();
    vfs_startup(folder.c_str());
    testing::internal::GetCapturedStdout();
    const bool loaded = image.Load(name.c_str());
    vfs_shutdown();
    return loaded;
}
