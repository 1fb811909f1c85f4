#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/platform.h"

namespace {

const CliCommand s_commands[] = {
    {"console", "[-e LINE]...  run console lines from the options or standard input", Cli_Console},
    {"check", "FILE.fx...  load effect files, report their errors and list their systems", Cli_Check},
    {"render", "FILE.fx --out DIR [--size WxH] [--fps N] [--duration S] [--seed N] [--camera P,Y[,D]]\n"
               "         [--background grey|checker|gradient|R,G,B]  render an effect offscreen into numbered PNGs",
     Cli_Render},
    {"play", "FILE.fx [--size WxH] [--fullscreen] [-e LINE]...  show an effect in the engine's window with its console",
     Cli_Play},
};

void PrintUsage(FILE* out)
{
    std::fprintf(out, "usage: vorlume-cli [--data DIR] <command> [arguments]\n\ncommands:\n");
    for (const CliCommand& command : s_commands)
        std::fprintf(out, "  %s %s\n", command.name, command.usage);
}

} // namespace

int main(int argc, char** argv)
{
    CliOptions options;
    options.dataDir = Platform_GetDataDir();

    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            options.dataDir = argv[++i];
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
    for (const CliCommand& command : s_commands)
        if (name == command.name)
            return command.function(options, args);

    std::fprintf(stderr, "vorlume-cli: unknown command '%s'\n", name.c_str());
    PrintUsage(stderr);
    return 2;
}
