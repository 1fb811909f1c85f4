#include "platform/platform.h"

#include <csignal>
#include <ctime>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

volatile std::sig_atomic_t s_controlEvent = 0;   // an event the main thread has not taken yet
volatile std::sig_atomic_t s_stopRequested = 0;  // an event arrived since the handlers were installed

// The first event only asks: a flag for the main thread, which stops at its
// next chance. A process busy in a long computation may never get there, so
// a second event ends it at once, by the signal's own default action (the
// parent sees which signal ended it). Only async-signal-safe calls here.
void OnControlSignal(int signal)
{
    if (s_stopRequested) {
        static const char message[] = "Interrupted again: ending at once.\n";
        ssize_t ignored = write(STDERR_FILENO, message, sizeof(message) - 1);
        (void)ignored;
        struct sigaction defaultAction = {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        sigaction(signal, &defaultAction, nullptr);
        raise(signal);       // not blocked in here: the handler runs with SA_NODEFER
        _exit(128 + signal); // only if the default action did not end the process
    }
    s_stopRequested = 1;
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
    s_controlEvent = 0;
    s_stopRequested = 0;
    struct sigaction action = {};
    action.sa_handler = OnControlSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read returns, so the main thread sees the event.
    // SA_NODEFER: the signal is not blocked while its handler runs, so the
    // handler can end the process with it.
    action.sa_flags = SA_NODEFER;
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

long long Platform_GetProcessAgeMs()
{
    std::FILE* file = std::fopen("/proc/self/stat", "r");
    if (!file)
        return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof(line), file) != nullptr;
    std::fclose(file);
    // The command name, in parentheses, may hold blanks and parentheses: the
    // fields are counted from the last ')'. The start time is field 22, the
    // 20th after it, in clock ticks since boot.
    const char* field = read ? std::strrchr(line, ')') : nullptr;
    for (int i = 0; field && i < 20; ++i)
        field = std::strchr(field + 1, ' ');
    unsigned long long startTicks = 0;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!field || std::sscanf(field, " %llu", &startTicks) != 1 || ticksPerSecond <= 0)
        return -1;
    // Boot time, as the kernel counts the start time (suspended time included).
    timespec now;
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const long long startMs = static_cast<long long>(startTicks * 1000ull / static_cast<unsigned long long>(ticksPerSecond));
    return nowMs >= startMs ? nowMs - startMs : 0;
}
