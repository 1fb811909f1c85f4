// The PNG files that `vorlume-cli render` and exports write, read back in
// tests through the engine's own image reader.
#pragma once

#include <string>

class Image;

// "frame00007.png" for k = 7: the name render gives frame k.
std::string PngFolder_FrameName(int k);

// Loads name from folder through the file system, mounted on folder for the
// load only (its start-up listing is kept off the test's output); false when
// it does not load.
bool PngFolder_Load(const std::string& folder, const std::string& name, Image& image);
