// Shared helpers of the tests: a recorder for fatal-error message boxes, a
// capture of console messages, and per-test scratch folders.
#pragma once

#include <string>
#include <vector>

#include "core/sigslot.h"

// Message boxes shown since the last Reset (the test main installs the recorder).
struct FatalRecorder {
    static std::vector<std::string>& Texts();
    // Clears the record and the in-fatal-error flag, so the next assertion reports.
    static void Reset();
};

// Initialises the console (65535, 255, 24 lines of 63 characters, 32 history
// entries) when it is not, and registers the registry's and console's commands once.
void TestInitConsole();

// Collects every message printed while it lives, colour codes included.
class CConsoleCapture {
public:
    CConsoleCapture();
    ~CConsoleCapture();
    const std::vector<std::string>& Messages() const { return m_messages; }
    std::string All() const;          // every message joined
    bool Contains(const std::string& text) const;
    void Clear() { m_messages.clear(); }

private:
    void OnPrint(const char* text);
    std::vector<std::string> m_messages;
    CMemberSlot<CConsoleCapture, const char*>* m_slot;
};

// An empty scratch folder for the running test (created anew on each call).
std::string TestTempDir();
// Reads a whole file; empty when it cannot be read.
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
