/*
 * Starts and stops the engine with its file system on the data folder, and checks each input path
 * before anything starts by opening it without blocking.
 */
#include "cli/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool Cli_CanRead(const std::string& path, std::string& reason)
{
    // Non-blocking: a named pipe must not hold the check up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info;
    const bool known = fstat(fd, &info) == 0;
    close(fd);
    // A failed fstat counts as not a regular file; pipes and devices that opened are refused here
    // too.
    if (!known || !S_ISREG(info.st_mode)) {
        reason = known && S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file";
        return false;
    }
    return true;
}
