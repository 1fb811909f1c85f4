// vorlume-cli console: runs console lines from -e options, or from standard
// input until its end, exactly as lines typed into the engine console.
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/cli.h"
#include "core/console.h"
#include "core/engine.h"

namespace {

// Reads one line without its line end; false at the end of input or on an
// interrupting control event.
bool ReadLine(std::string& line)
{
    line.clear();
    for (;;) {
        errno = 0;
        int c = std::getchar();
        if (c == EOF) {
            if (errno == EINTR && !std::feof(stdin)) {
                std::clearerr(stdin);
                return false;
            }
            return !line.empty();
        }
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

} // namespace

int Cli_Console(const CliOptions& options, const std::vector<std::string>& args)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-e" && i + 1 < args.size()) {
            lines.push_back(args[++i]);
        } else {
            std::fprintf(stderr, "vorlume-cli console: unknown argument '%s'\n", args[i].c_str());
            return 2;
        }
    }

    Cli_StartEngine(options);
    if (!lines.empty()) {
        for (const std::string& line : lines) {
            Console().ExecuteLine(line.c_str(), true);
            if (Engine_PollControlEvents())
                break;
        }
    } else {
        std::string line;
        while (ReadLine(line)) {
            Console().ExecuteLine(line.c_str(), true);
            if (Engine_PollControlEvents())
                break;
        }
        Engine_PollControlEvents();
    }
    Cli_StopEngine();
    return 0;
}
