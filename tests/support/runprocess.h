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
