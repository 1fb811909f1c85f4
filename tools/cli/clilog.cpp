#include "cli/clilog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "cli/cli.h"
#include "core/clocale.h"
#include "core/console.h"

CCliLog::CCliLog() : m_slot(NewSlot(this, &CCliLog::OnPrint))
{
    // Our own reference: the console's Free drops the connection's, and the
    // slot must outlive it until Close.
    m_slot->AddRef();
    Console().GetPrintSignal().Connect(m_slot);
}

CCliLog::~CCliLog()
{
    Close();
    // A slot without a target is dropped at the console's next broadcast or Free.
    m_slot->ClearTarget();
    m_slot->Release();
}

bool CCliLog::Open(const CliOptions& options)
{
    int target = -1;
    if (!options.logPath.empty()) {
        target = open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (target < 0) {
            std::fprintf(stderr, "vorlume-cli: cannot write the log %s: %s\n", options.logPath.c_str(),
                         std::strerror(errno));
            return false;
        }
    } else if (options.verbose) {
        return true;
    } else {
        target = open("/dev/null", O_WRONLY | O_CLOEXEC);
    }

    std::fflush(stdout);
    const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    m_results = saved >= 0 ? fdopen(saved, "w") : nullptr;
    if (!m_results || target < 0 || dup2(target, STDOUT_FILENO) < 0) {
        // Without a place for the log it stays on standard output.
        std::fprintf(stderr, "vorlume-cli: cannot set the log aside: %s\n", std::strerror(errno));
        if (m_results)
            std::fclose(m_results);
        else if (saved >= 0)
            close(saved);
        m_results = nullptr;
        if (target >= 0)
            close(target);
        return options.logPath.empty();
    }
    close(target);
    m_redirected = true;
    return true;
}

void CCliLog::Close()
{
    if (!m_redirected)
        return;
    std::fflush(stdout);
    std::fflush(m_results);
    dup2(fileno(m_results), STDOUT_FILENO);
    std::fclose(m_results);
    m_results = nullptr;
    m_redirected = false;
}

void CCliLog::Result(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    CLocale_VFormat(text, sizeof(text), format, args);
    va_end(args);
    // Through the console for the log; OnPrint must not show it a second time.
    const bool messages = m_messagesAreResults;
    m_messagesAreResults = false;
    Console().Print("%s", text);
    m_messagesAreResults = messages;
    WriteResult(text);
}

void CCliLog::WriteResult(const char* message)
{
    if (!m_redirected)
        return; // the console's echo already showed it
    std::fputs(Console_StripColors(message).c_str(), m_results);
    std::fflush(m_results);
}

void CCliLog::OnPrint(const char* message)
{
    if (!m_redirected)
        return;
    if (Console_IsProblem(message)) {
        // The console echoes it to standard error; the log file keeps it too.
        std::fputs(Console_StripColors(message).c_str(), stdout);
        std::fflush(stdout);
    } else if (m_messagesAreResults) {
        WriteResult(message);
    }
}
