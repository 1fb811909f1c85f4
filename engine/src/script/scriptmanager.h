// The script manager: the engine's single Lua interpreter state.
//
// Initialize opens the state with the base (and coroutine), string, math and
// table libraries; io, os and debug stay closed, so scripts reach files only
// through the engine. Scripts also see these globals:
//   Console_Print(...)       prints every string or number argument, in order,
//                            with nothing added between or after them
//   _ALERT(message)          reports a failed chunk (the engine calls it)
//   __error_handler(...)     reports its arguments with a short stack trace;
//                            also the interpreter's panic function
//   __script_execute(path)   runs a script file nested in the caller; 1 or 0
//   math.sqrt, math.rsqrt    the engine's single-precision routines
//
// Errors: every failed chunk is reported twice, first by _ALERT with the
// interpreter's message, then by the operation that ran it. With
// m_fatalErrors on, reports go through FatalError (only the first fatal error
// of a process shows); off, they are console error lines. Either way the
// caller gets false and the state lives on with whatever the chunk defined
// before it failed.
//
// Every path from the engine into the interpreter is a protected call, so a
// script error never unwinds through engine code. The panic function only
// runs when a caller of GetLuaState makes an unprotected call that fails; it
// reports the error, and the interpreter then ends the process.
//
// Numbers: chunks run in the C locale whatever the process locale, so "0.5"
// in a script and the text of a printed number never take a decimal comma.
// Callers that drive the state through GetLuaState hold a CCLocaleScope
// themselves.
//
// Main thread only; the state has no lock.
#pragma once

#include <cstddef>

#include "core/singleton.h"

struct lua_State;

#define SCRIPTMANAGER_READ_BLOCK 65536 // bytes read from a script file at a time

class ScriptManager : public CSingleton<ScriptManager> {
public:
    ScriptManager();
    // Closes the state as Shutdown does.
    virtual ~ScriptManager();

    // Registers Script_Execute, Script_PrintStack and Script_PrintGCInfo.
    void RegisterCommands();
    // Opens the interpreter. A second call without Shutdown is an assertion
    // failure and keeps the state it has.
    void Initialize();
    // Closes the state; afterwards every operation but Initialize is refused.
    void Shutdown();
    bool IsInitialized() const { return m_initialized; }

    // Runs NUL-terminated text as one chunk named "stringChunk". False on a
    // load or run error, and before Initialize (a fatal error).
    bool ExecuteBuffer(const char* text);
    // Reads the whole file through the virtual file system and runs it as one
    // chunk named after the path. False without a message when the file is
    // missing or empty; false with an error when it cannot be read to its
    // end (a damaged archive entry), fails to load or run, or before
    // Initialize (a fatal error).
    bool ExecuteFile(const char* path);
    // The open state for callers that use the interpreter directly; null, after
    // a fatal error, before Initialize.
    lua_State* GetLuaState();

    // Prints the value stack, top first (the Script_PrintStack command).
    void PrintStack();
    // Prints the memory figures (the Script_PrintGCInfo command).
    void PrintGCInfo();

    // Reads and runs a script file in the given thread of the state, as
    // ExecuteFile does but without its initialised check: the path of nested
    // runs (__script_execute), which stay in the calling script's thread.
    bool ExecuteFileIn(lua_State* state, const char* path);

    // Reports text as a fatal error when m_fatalErrors is on, else as a
    // console error line; lineText may differ from fatalText (null: the same).
    void Report(const char* fatalText, const char* lineText = nullptr);

    // On: script errors are fatal errors. Off: console error lines. Callers
    // switch it off around work whose script errors must not end the program,
    // and restore it afterwards.
    bool m_fatalErrors = true;

private:
    // Reports the fatal error of an operation used before Initialize (line: the check's).
    bool CheckInitialized(int line) const;
    void CloseState();

    lua_State* m_state = nullptr; // null when closed
    bool m_initialized = false;   // between Initialize and Shutdown
};
