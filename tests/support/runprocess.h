// Runs a program to completion with the given standard input and collects its
// standard output, standard error and exit code (for tests of the executables).
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int exitCode = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = std::string());

// A program started without waiting for it: standard input empty, standard
// output and standard error both written to logPath. Returns its process id,
// or -1 when it could not be started.
int StartProcess(const std::vector<std::string>& argv, const std::string& logPath);
// Waits up to timeoutMs for the process to end; false if it is still running.
// On true, status holds what waitpid reported.
bool WaitProcess(int pid, int timeoutMs, int& status);
