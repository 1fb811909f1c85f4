// The clipboard as the console sees it: plain 8-bit text. The editor supplies
// one over the toolkit's clipboard; the command-line host has none.
#pragma once

#include <string>

class CClipboard {
public:
    virtual ~CClipboard() = default;
    // Fills text and returns true when the clipboard holds text.
    virtual bool GetText(std::string& text) = 0;
};
