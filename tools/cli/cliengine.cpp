#include "cli/cli.h"

#include "core/engine.h"
#include "core/vfs.h"

bool Cli_StartEngine(const CliOptions& options)
{
    Engine_Initialize();
    return vfs_startup(options.dataDir.c_str()) != 0;
}

void Cli_StopEngine()
{
    Engine_BeginShutdown();
    vfs_shutdown();
    Engine_Shutdown();
}
