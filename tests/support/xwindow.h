// Helpers of the tests that run a program's real window under the test's X
// display: starting it with its output in a log, finding its window, real
// input through xdotool, the window manager's close message, screenshots of
// one window, and waiting for the program to end.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

void XTest_Sleep(int ms);
// Runs a shell command and returns its standard output.
std::string XTest_Shell(const std::string& command);
// Starts argv with both output streams in one log file; its process id.
pid_t XTest_Start(const std::string& log, const std::vector<std::string>& argv);
// The id of the visible window of process pid whose name matches the
// pattern, waiting up to two minutes; empty when none showed.
std::string XTest_FindWindow(pid_t pid, const std::string& namePattern);
// Waits up to two minutes for the program to end; its exit status, or -1
// when it had to be killed.
int XTest_WaitForExit(pid_t pid);
// What a window manager's close button does: WM_DELETE_WINDOW to the window.
bool XTest_SendClose(unsigned long window);

// A screenshot of one window as 8-bit RGB rows, top row first.
struct XTestShot {
    int width = 0, height = 0;
    std::string pixels;

    // Takes it through a file at path; false when it could not be read.
    bool Take(const std::string& window, const std::string& path);
    const unsigned char* At(int x, int y) const
    {
        return reinterpret_cast<const unsigned char*>(pixels.data()) + (static_cast<size_t>(y) * width + x) * 3;
    }
    // Pixels that differ from the other shot's (of the same size) by more than tolerance in a channel.
    int Differences(const XTestShot& other, int tolerance) const;
};
