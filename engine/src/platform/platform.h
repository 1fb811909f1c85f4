// Services of the operating system that the engine needs, behind one small
// interface: the executable's own folder, the process control events, the
// high-resolution counter and the process's age.
#pragma once

#include <cstdint>
#include <string>

// Folder of the running executable, without a trailing "/" (from /proc/self/exe).
std::string Platform_GetExecutableDir();
// The data folder beside the executable: its folder plus "/data".
std::string Platform_GetDataDir();

// Installs handlers for interrupt, terminate and hang-up. The first event only
// sets a flag, asking the main thread to stop at its next chance; any later
// one (until the handlers are installed again) ends the process at once with
// that signal, for a program stuck in a long computation.
void Platform_InstallControlHandler();
// Returns whether a control event arrived since the last call, and clears it.
bool Platform_TakeControlEvent();

// Monotonic high-resolution counter and its frequency (ticks per second).
uint64_t Platform_GetCounter();
uint64_t Platform_GetCounterFrequency();

// Milliseconds since the process started (from /proc/self/stat, in steps of
// the kernel's clock tick, usually 10 ms); -1 when that cannot be read.
long long Platform_GetProcessAgeMs();
