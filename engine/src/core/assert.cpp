/*
 * Formats, logs and shows fatal errors and failed assertions, reporting only the first until
 * FatalError_Reset clears the flag. FatalError formats its message into file-level buffers and
 * logs it to the console, or to standard error when the console is not initialised. It then hands
 * the prefixed text to whichever message-box handler is installed. FatalError_GetText keeps
 * returning that text afterwards. Assert_Failed shortens the source path with Assert_SourceName
 * before reporting.
 */
#include "core/assert.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/seam.h"

namespace {

bool s_inFatalError = false;
char s_fatalMessage[FATALERROR_MAX_MESSAGE];
// Holds the 20-character prefix "Fatal Engine Error:\n" plus a whole message of up to
// FATALERROR_MAX_MESSAGE - 1 characters.
char s_fatalText[FATALERROR_MAX_MESSAGE + 32];

void DefaultMessageBox(const char* text, const char* title)
{
    std::fprintf(stderr, "[%s]\n%s\n", title, text);
    std::fflush(stderr);
}

FatalMessageBoxHandler s_messageBox = DefaultMessageBox;

} // namespace

FatalMessageBoxHandler SetFatalMessageBoxHandler(FatalMessageBoxHandler handler)
{
    // Returns the handler Seam_Install hands back for the slot s_messageBox, with
    // DefaultMessageBox as its fallback.
    return Seam_Install(s_messageBox, handler, DefaultMessageBox);
}

void ShowFatalMessageBox(const char* text, const char* title)
{
    s_messageBox(text, title);
}

int FatalError(int code, const char* format, ...)
{
    (void)code; // the return point that would receive it is never armed
    // The flag is raised before any output, so a fatal error raised again while printing or inside
    // the handler returns 0 at once instead of recursing.
    if (s_inFatalError)
        return 0;
    s_inFatalError = true;

    va_list args;
    va_start(args, format);
    // A message of 1024 characters or more is cut to 1023.
    std::vsnprintf(s_fatalMessage, sizeof(s_fatalMessage), format, args);
    va_end(args);

    CEngineConsole& console = Console();
    if (console.IsInitialized()) {
        console.SetImmediateDraw(false);
        console.Print("^1==== Fatal Error ====\n");
        console.Print("^1%s", s_fatalMessage);
    } else {
        std::fprintf(stderr, "==== Fatal Error ====\n%s", s_fatalMessage);
        std::fflush(stderr);
    }

    std::snprintf(s_fatalText, sizeof(s_fatalText), "Fatal Engine Error:\n%s", s_fatalMessage);
    s_messageBox(s_fatalText, "Fatal Engine Error");
    return 0;
}

bool FatalError_IsActive()
{
    return s_inFatalError;
}

const char* FatalError_GetText()
{
    return s_fatalText;
}

void FatalError_Reset()
{
    s_inFatalError = false;
}

const char* Assert_SourceName(const char* file)
{
    // Thread-local: the returned name stays valid until this thread calls again.
    static thread_local char name[256];
    const char* start = file;
    // Cut everything up to the tree's folder: ".../engine/src/x/y.cpp" -> "src/x/y.cpp".
    for (const char* tree : {"/engine/src/", "/editor/src/"}) {
        const char* found = nullptr;
        // Keeps the last occurrence, so a path holding the folder twice is cut at the deeper one.
        for (const char* p = std::strstr(file, tree); p; p = std::strstr(p + 1, tree))
            found = p;
        if (found) {
            // The tree string is 12 characters long, so found + 8 points at its "src/".
            start = found + std::strlen(tree) - 4; // keep "src/"
            break;
        }
    }
    std::snprintf(name, sizeof(name), "%s", start);
    char* dot = std::strrchr(name, '.');
    char* slash = std::strrchr(name, '/');
    // Only a dot after the last slash is an extension: "src/v1.2/a" keeps its whole name.
    if (dot && (!slash || dot > slash))
        *dot = '\0';
    return name;
}

bool Assert_Failed(const char* condition, const char* message, const char* file, int line)
{
    const char* source = Assert_SourceName(file);
    if (message)
        FatalError(1, "Assert Failed:\n%s\n\n%s (%s:%i)\n", message, condition, source, line);
    else
        FatalError(1, "Assert Failed:\n%s (%s:%i)\n", condition, source, line);
    // The false lets ASSERT and ASSERTMSG evaluate to false on failure.
    return false;
}
