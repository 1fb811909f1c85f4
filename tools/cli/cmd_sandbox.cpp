// vorlume-cli sandbox: sandbox mode (sandbox/sandbox.h) in the engine window
// of `play`, on a model or a primitive.
//
//   vorlume-cli sandbox [MODEL] [--size WxH] [--fullscreen] [-e LINE]...
//
// MODEL is a model of the virtual file system ("models/walker.kbm") or a
// primitive ("$teapot"); without one the sphere is shown. A primitive in
// another shader: Sandbox_SetPrimitive and Sandbox_LoadShader at the console. The mode starts through its console commands after the first
// frame, before the -e lines, so everything it does is in the log. W, S, A
// and D move, the mouse turns, backquote opens the console, escape leaves
// the mode (the window stays, empty, until it is closed or `quit` runs).
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace {

const char* const SANDBOX_USAGE = "usage: vorlume-cli sandbox [MODEL] [--size WxH] [--fullscreen] [-e LINE]...\n";
const char* const SANDBOX_DEFAULT_MODEL = "$sphere";

} // namespace

int Cli_Sandbox(const CliOptions& cliOptions, const std::vector<std::string>& args)
{
    EngineWindowOptions options;
    std::vector<std::string> models;
    std::string error;
    if (Cli_ParseWindowOptions(args, options, models, error) && models.size() > 1)
        error = "only one model can be shown";
    if (!error.empty()) {
        std::fprintf(stderr, "vorlume-cli sandbox: %s\n%s", error.c_str(), SANDBOX_USAGE);
        return 2;
    }
    // Quoted: a path may hold blanks.
    const std::string model = models.empty() ? SANDBOX_DEFAULT_MODEL : models[0];
    options.lines.insert(options.lines.begin(), "Sandbox_LoadModel \"" + model + "\"");
    options.title = "Vorlume - sandbox";
    return Cli_RunEngineWindow(cliOptions, options, "sandbox");
}
