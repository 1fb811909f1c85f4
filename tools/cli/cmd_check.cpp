// vorlume-cli check: loads effect files as the editor opens them and lists
// their systems, so broken files can be found without the editor. The
// loader's own messages (with file and line) are the results, printed as they
// occur; the exit code is 1 when any file could not be read or reported an
// error. Files that cannot be read are named before the engine starts, and
// when no file can be read the engine does not start at all.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/clilog.h"
#include "core/console.h"
#include "particle/particleeffect.h"

int Cli_Check(const CliOptions& options, const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fprintf(stderr, "usage: vorlume-cli check FILE.fx...\n");
        return 2;
    }

    int failed = 0;
    std::vector<std::string> readable;
    for (const std::string& path : args) {
        std::string reason;
        if (Cli_CanRead(path, reason)) {
            readable.push_back(path);
        } else {
            std::fprintf(stderr, "vorlume-cli check: cannot read %s: %s\n", path.c_str(), reason.c_str());
            ++failed;
        }
    }
    if (readable.empty())
        return 1;

    CCliLog log;
    if (!log.Open(options))
        return 2;
    // Effect files are operating-system paths; the data folder is not needed,
    // so a file system that fails to start does not stop the check.
    Cli_StartEngine(options);
    for (const std::string& path : readable) {
        CParticleEffect effect;
        log.SetMessagesAreResults(true);
        if (!effect.Load(path.c_str()))
            ++failed;
        log.SetMessagesAreResults(false);
        for (int i = 0; i < effect.GetNumSystems(); ++i) {
            const ParticleEffectSystem* system = effect.GetSystem(i);
            log.Result(" ^5- ^15System ^13%i^15: type ^13%s^15, particles ^13%i^15, shader ^13\"%s\"\n", i + 1,
                       system->type->systemName, system->definition->GetNumParticles(),
                       system->definition->GetShader().c_str());
        }
    }
    if (failed)
        Console().PrintError("%i of %zu effect file(s) failed the check.\n", failed, args.size());
    Cli_StopEngine();
    return failed ? 1 : 0;
}
