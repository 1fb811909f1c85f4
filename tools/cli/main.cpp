/*
 * Runs vorlume-cli: the global options that come before the command set the data folder and where
 * the engine's log goes. The first argument without a leading dash picks an entry of the command
 * table, and every argument after it is passed to that entry's function unparsed. Mistakes in the
 * global options or the command name return 2 after printing usage; otherwise the command's own
 * status is returned.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/platform.h"

namespace {

// Each entry holds the name, the usage text printed after the name, the handler, and whether it is
// a pipeline command (true only for check and render) that may take --log.
const CliCommand s_commands[] = {
    {"console", "[-e LINE]...  run console lines from the options or standard input", Cli_Console, false},
    {"check", "FILE.fx...  load effect files, report their errors and list their systems", Cli_Check, true},
    {"render", "FILE.fx --out DIR [--size WxH] [--fps N] [--duration S] [--seed N] [--camera P,Y[,D]]\n"
               "         [--background grey|checker|gradient|R,G,B]  render an effect offscreen into numbered PNGs",
     Cli_Render, true},
    {"play", "FILE.fx [--size WxH] [--fullscreen] [-e LINE]...  show an effect in the engine's window with its console",
     Cli_Play, false},
    {"sandbox", "[MODEL] [--size WxH] [--fullscreen] [-e LINE]...  view a model (or a primitive) with a free camera\n"
                "         in the engine's window: W, S, A, D move, the mouse turns, escape leaves",
     Cli_Sandbox, false},
};

void PrintUsage(FILE* out)
{
    std::fprintf(out, "usage: vorlume-cli [--data DIR] [-v | --log FILE] <command> [arguments]\n\ncommands:\n");
    for (const CliCommand& command : s_commands)
        std::fprintf(out, "  %s %s\n", command.name, command.usage);
    std::fprintf(out, "\ncheck and render show only their results, warnings and errors; -v (--verbose) shows\n"
                      "the engine's log as well, --log FILE writes it to FILE. console and play always show it.\n");
}

} // namespace

int main(int argc, char** argv)
{
    CliOptions options;
    options.dataDir = Platform_GetDataDir();

    int i = 1;
    // Global options end at the first argument with no leading dash. A --data or --log given last
    // has no value, so it falls through to the unknown-option error.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            options.dataDir = argv[++i];
        } else if (std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
            options.logPath = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "vorlume-cli: unknown option '%s'\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
    }
    if (i >= argc) {
        PrintUsage(stderr);
        return 2;
    }

    const std::string name = argv[i];
    std::vector<std::string> args(argv + i + 1, argv + argc);
    // This is checked after the loop, so -v with --log is refused in either order, before any
    // command runs.
    if (options.verbose && !options.logPath.empty()) {
        std::fprintf(stderr, "vorlume-cli: -v shows the log and --log writes it to a file; give one of them\n");
        return 2;
    }
    // The name must match exactly; an unmatched name falls out of the loop to the unknown-command
    // error.
    for (const CliCommand& command : s_commands) {
        if (name != command.name)
            continue;
        // The interactive commands are the engine's console: their log is what they show.
        if (!command.pipeline && !options.logPath.empty()) {
            std::fprintf(stderr, "vorlume-cli: --log is for check and render; %s shows the log\n", command.name);
            return 2;
        }
        return command.function(options, args);
    }

    std::fprintf(stderr, "vorlume-cli: unknown command '%s'\n", name.c_str());
    PrintUsage(stderr);
    return 2;
}
