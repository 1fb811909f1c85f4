// vorlume-cli check: loads effect files as the editor opens them and lists
// their systems, so broken files can be found without the editor. The
// loader's own messages (with file and line) are printed as they occur; the
// exit code is 1 when any file could not be opened or reported an error.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/console.h"
#include "particle/particleeffect.h"

int Cli_Check(const CliOptions& options, const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fprintf(stderr, "usage: vorlume-cli check FILE.fx...\n");
        return 2;
    }

    // Effect files are operating-system paths; the data folder is not needed,
    // so a file system that fails to start does not stop the check.
    Cli_StartEngine(options);
    int failed = 0;
    for (const std::string& path : args) {
        CParticleEffect effect;
        if (!effect.Load(path.c_str()))
            ++failed;
        for (int i = 0; i < effect.GetNumSystems(); ++i) {
            const ParticleEffectSystem* system = effect.GetSystem(i);
            Console().Print(" ^5- ^15System ^13%i^15: type ^13%s^15, particles ^13%i^15, shader ^13\"%s\"\n", i + 1,
                            system->type->systemName, system->definition->GetNumParticles(),
                            system->definition->GetShader().c_str());
        }
    }
    if (failed)
        Console().PrintError("%i of %zu effect file(s) failed the check.\n", failed, args.size());
    Cli_StopEngine();
    return failed ? 1 : 0;
}
