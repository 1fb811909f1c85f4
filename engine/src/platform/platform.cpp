#include "platform/platform.h"

#include <csignal>
#include <ctime>
#include <unistd.h>

#include <vector>

namespace {

volatile std::sig_atomic_t s_controlEvent = 0;

void OnControlSignal(int)
{
    s_controlEvent = 1;
}

} // namespace

std::string Platform_GetExecutableDir()
{
    std::vector<char> path(4096);
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return ".";
    std::string exe(path.data(), static_cast<size_t>(length));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string Platform_GetDataDir()
{
    return Platform_GetExecutableDir() + "/data";
}

void Platform_InstallControlHandler()
{
    struct sigaction action = {};
    action.sa_handler = OnControlSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read returns, so the main thread sees the event.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

bool Platform_TakeControlEvent()
{
    if (!s_controlEvent)
        return false;
    s_controlEvent = 0;
    return true;
}

uint64_t Platform_GetCounter()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t Platform_GetCounterFrequency()
{
    return 1000000000ull;
}
