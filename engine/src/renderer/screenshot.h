// Screenshots: the window contents written as the next free numbered image.
//
// Every format goes the same way: the window is read (Image::ReadFrameBuffer),
// the folder SCREENSHOT_FOLDER is made through the virtual file system (under
// its first search path), the numbers 0 to
// SCREENSHOT_MAX_INDEX are tried in order for "screenshots/ss%05i.<ext>" and
// the first name that no search path holds is taken, and the image is written
// through the file system under that same name. Each format numbers its own files: a JPEG screenshot
// does not look at TGA names. Every failure (no free name, nothing to read, a
// file that cannot be written) is reported on the console.
// GL thread only.
#pragma once

#include <cstddef>
#include <string>

class Image;

#define SCREENSHOT_FOLDER "screenshots"
#define SCREENSHOT_MAX_INDEX 99998 // highest number tried: at most 99999 names per format

enum EScreenshotFormat {
    SCREENSHOT_TGA,
    SCREENSHOT_JPG,
    SCREENSHOT_PNG,
    SCREENSHOT_NUM_FORMATS
};

// "tga", "jpg" or "png".
const char* Screenshot_Extension(EScreenshotFormat format);

// Whether a file of that name exists; the default asks the virtual file system.
typedef bool (*ScreenshotExistsFunction)(const char* path);

// The first free "screenshots/ss%05i.<ext>" name, or an empty string when
// every number up to SCREENSHOT_MAX_INDEX is taken.
std::string Screenshot_FindFreeName(EScreenshotFormat format, ScreenshotExistsFunction exists = nullptr);

// Writes image in format under a path of the virtual file system.
bool Screenshot_Save(const Image& image, EScreenshotFormat format, const char* path);

// The whole screenshot command. Returns the path written, or an empty string
// after reporting why nothing was written.
std::string Screenshot_Take(EScreenshotFormat format);
