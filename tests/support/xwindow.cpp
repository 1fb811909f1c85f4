/*
 * Test helpers that run a real program under the test's X display, by four routes. Child processes
 * come from fork and execv, with both output streams in one log file. Shell commands run through
 * popen, for xdotool and ImageMagick's import. A close request goes out as a WM_PROTOCOLS client
 * message on a display connection opened for that call. Screenshots are parsed from binary PPM.
 * XTest_FindWindow returns the window id as text, which Take passes straight to import, while
 * XTest_SendClose needs it as a number.
 */
#include "support/xwindow.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/testsupport.h"

void XTest_Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Only standard output is collected, in 256-byte chunks until end of file; when popen fails the
// result is simply empty. pclose waits for the command to finish.
std::string XTest_Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

pid_t XTest_Start(const std::string& log, const std::vector<std::string>& argv)
{
    // A mutable copy, because execv takes char* and the pointers built from &arg[0] must stay
    // valid up to the exec.
    std::vector<std::string> args = argv;
    const pid_t pid = fork();
    // Child branch. Exit status 126 means the log could not be opened and 127 means execv failed,
    // and XTest_WaitForExit reports both. execv does not search PATH, so argv[0] must be a path.
    if (pid == 0) {
        // One open file for both streams, so neither writes over the other.
        if (!freopen(log.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
            _exit(126);
        std::vector<char*> pointers;
        for (std::string& arg : args)
            pointers.push_back(&arg[0]);
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    // In the parent: the child's id, or -1 when fork failed.
    return pid;
}

std::string XTest_FindWindow(pid_t pid, const std::string& namePattern)
{
    // --all: without it xdotool takes a window that meets any one condition,
    // so every window of the process would do, whatever its name.
    std::string window = XTest_Shell("timeout 120 xdotool search --sync --all --onlyvisible --pid " +
                                     std::to_string(pid) + " --name '" + namePattern + "' 2>/dev/null | head -1");
    // head keeps the first id with its newline, which is cut here; no match leaves an empty
    // string.
    return window.substr(0, window.find('\n'));
}

int XTest_WaitForExit(pid_t pid)
{
    int status = 0;
    // 1200 polls 100 ms apart make the two-minute limit. A child ended by a signal reports -1.
    for (int i = 0; i < 1200; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        XTest_Sleep(100);
    }
    // After the limit the child is killed, and the blocking waitpid reaps it.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

bool XTest_SendClose(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The WM_PROTOCOLS message carries the WM_DELETE_WINDOW atom in its first slot and a timestamp
    // in its second.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    // True only means the event was sent, not that the program reacted to it.
    return sent != 0;
}

bool XTestShot::Take(const std::string& window, const std::string& path)
{
    XTest_Shell("import -window " + window + " -depth 8 ppm:" + path + " 2>/dev/null");
    const std::string ppm = ReadFileText(path);
    int maximum = 0, offset = 0;
    // %n records the offset just past the maximum value, and the +1 below skips the single
    // whitespace byte after it. For "P6 3 2 255\n", offset is 10, pixels start at 11 and take
    // 3*2*3 = 18 bytes.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &offset) != 3 || maximum != 255)
        return false;
    const size_t start = static_cast<size_t>(offset) + 1;
    const size_t size = static_cast<size_t>(width) * height * 3;
    if (ppm.size() < start + size)
        return false;
    pixels = ppm.substr(start, size);
    return true;
}

int XTestShot::Differences(const XTestShot& other, int tolerance) const
{
    // Shots of different sizes count every pixel of this shot as different.
    if (other.width != width || other.height != height)
        return width * height;
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = At(x, y);
            const unsigned char* q = other.At(x, y);
            // The bool adds 1 per pixel in which any channel differs by more than tolerance.
            count += std::abs(p[0] - q[0]) > tolerance || std::abs(p[1] - q[1]) > tolerance ||
                     std::abs(p[2] - q[2]) > tolerance;
        }
    return count;
}
