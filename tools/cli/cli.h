// vorlume-cli: the engine without the editor.
//
//   vorlume-cli [--data DIR] <command> [arguments]
//
// Each command is a function taking the arguments after its name and
// returning the process exit code.
#pragma once

#include <string>
#include <vector>

struct CliOptions {
    std::string dataDir; // search path of the virtual file system
};

typedef int (*CliCommandFunction)(const CliOptions& options, const std::vector<std::string>& args);

struct CliCommand {
    const char* name;
    const char* usage;   // one line: arguments and what it does
    CliCommandFunction function;
};

// Starts the engine as the editor does (console, registrations, file system on
// the data folder); returns false when the file system could not start.
bool Cli_StartEngine(const CliOptions& options);
// Stops everything Cli_StartEngine started, in the engine's shutdown order.
void Cli_StopEngine();

int Cli_Console(const CliOptions& options, const std::vector<std::string>& args);
int Cli_Check(const CliOptions& options, const std::vector<std::string>& args);
int Cli_Render(const CliOptions& options, const std::vector<std::string>& args);
int Cli_Play(const CliOptions& options, const std::vector<std::string>& args);
