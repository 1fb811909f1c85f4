// Assertions and the fatal-error report.
//
// A failed assertion or a call of FatalError logs "==== Fatal Error ====" and
// the message on the console (or standard error before the console exists),
// then shows the fatal text through the message-box handler, and returns:
// the caller always carries on. Only the first fatal error of the process is
// reported; every later one returns at once.
//
// The message box is a replaceable handler: standard error in the command-line
// host, a real message box in the editor, a recorder in tests.
#pragma once

#include <cstdarg>

#define FATALERROR_MAX_MESSAGE 1024 // longer messages are cut

// Shows text in a box titled title and waits for the user.
typedef void (*FatalMessageBoxHandler)(const char* text, const char* title);

// Installs the message-box handler; null restores the default (standard error).
// Returns the previous handler.
FatalMessageBoxHandler SetFatalMessageBoxHandler(FatalMessageBoxHandler handler);

// Shows a message box through the current handler.
void ShowFatalMessageBox(const char* text, const char* title);

// Reports an unrecoverable error once per process; always returns 0.
int FatalError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

bool FatalError_IsActive();          // true once a fatal error was reported
const char* FatalError_GetText();    // "Fatal Engine Error:\n" and the last message
// Clears the in-fatal-error flag. The engine never calls it; test harnesses
// do, so that every assertion under test is reported.
void FatalError_Reset();

// Source file relative to its tree without extension ("src/core/console").
const char* Assert_SourceName(const char* file);

// Reports a failed check; returns false so the macros can be used in conditions.
bool Assert_Failed(const char* condition, const char* message, const char* file, int line);

// ASSERT(cond): reports when cond is false; evaluates to cond.
#define ASSERT(cond) ((cond) ? true : Assert_Failed(#cond, nullptr, __FILE__, __LINE__))
// ASSERTMSG(cond, msg): the same with an explanatory message.
#define ASSERTMSG(cond, msg) ((cond) ? true : Assert_Failed(#cond, (msg), __FILE__, __LINE__))
// ASSERT_RETURN(cond, ...): reports and returns (the optional value) from the
// current function; for checks that guard an index or a lookup.
#define ASSERT_RETURN(cond, ...)                                   \
    do {                                                           \
        if (!(cond)) {                                             \
            Assert_Failed(#cond, nullptr, __FILE__, __LINE__);     \
            return __VA_ARGS__;                                    \
        }                                                          \
    } while (0)
