// vorlume-cli: the engine without the editor.
//
//   vorlume-cli [--data DIR] [-v | --log FILE] <command> [arguments]
//
// Each command is a function taking the arguments after its name and
// returning the process exit code.
#pragma once

#include <string>
#include <vector>

struct CliOptions {
    std::string dataDir; // search path of the virtual file system
    bool verbose = false; // -v: the pipeline commands show the engine's log
    std::string logPath;  // --log: the pipeline commands write the engine's log here
};

typedef int (*CliCommandFunction)(const CliOptions& options, const std::vector<std::string>& args);

struct CliCommand {
    const char* name;
    const char* usage;   // one line: arguments and what it does
    CliCommandFunction function;
    bool pipeline;       // shows only its results, warnings and errors (see clilog.h)
};

// Starts the engine as the editor does (console, registrations, file system on
// the data folder); returns false when the file system could not start.
bool Cli_StartEngine(const CliOptions& options);
// Stops everything Cli_StartEngine started, in the engine's shutdown order.
void Cli_StopEngine();
// Whether an input file (an operating-system path) can be opened for reading
// as a regular file; otherwise false and the reason ("No such file or
// directory", "is a directory", ...). Inputs are checked before the engine starts.
bool Cli_CanRead(const std::string& path, std::string& reason);

int Cli_Console(const CliOptions& options, const std::vector<std::string>& args);
int Cli_Check(const CliOptions& options, const std::vector<std::string>& args);
int Cli_Render(const CliOptions& options, const std::vector<std::string>& args);
int Cli_Play(const CliOptions& options, const std::vector<std::string>& args);
int Cli_Sandbox(const CliOptions& options, const std::vector<std::string>& args);

// The engine window that `play` and `sandbox` open (cmd_play.cpp).
struct EngineWindowOptions {
    int width = 640; // pixels, 1..PREVIEWSCENE_MAX_SIZE
    int height = 480;
    std::string effect;             // played in the preview scene; empty for none
    std::string title;              // the window's caption
    bool fullscreen = false;
    std::vector<std::string> lines; // console lines run after the first frame, in order
};

// Reads the window options (--size WxH, --fullscreen, -e LINE) and collects
// the other arguments in files; false with the reason for anything else.
bool Cli_ParseWindowOptions(const std::vector<std::string>& args, EngineWindowOptions& options,
                            std::vector<std::string>& files, std::string& error);
// Starts the engine, opens the window and runs its frames until quit, the
// close button or an interrupt; returns the exit code. command names the
// caller in its messages.
int Cli_RunEngineWindow(const CliOptions& cliOptions, const EngineWindowOptions& options, const char* command);
