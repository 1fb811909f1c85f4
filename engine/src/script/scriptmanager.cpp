#include "script/scriptmanager.h"

#include <lua.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/assert.h"
#include "core/clocale.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/file.h"
#include "math/mathlib.h"

// Lua's C functions leave by longjmp when they raise an error, which skips C++
// destructors. So the functions below raise errors (or call Lua in ways that
// may) only while no C++ object with a destructor is alive in their frame;
// text is built in helpers that return before the next Lua call.

namespace {

// The manager whose state is open; the functions scripts call report through
// it. Set by Initialize, cleared when the state closes, so a function running
// while the manager is destroyed never creates a fresh one.
ScriptManager* s_owner = nullptr;

void RegisterScripts()
{
    ScriptManager::GetInstance().RegisterCommands();
}

void StartScripts()
{
    ScriptManager::GetInstance().Initialize();
}

void StopScripts()
{
    if (ScriptManager::HasInstance())
        ScriptManager::GetInstance().Shutdown();
}

[[maybe_unused]] const bool s_created =
    (ScriptManager::GetInstance(), Engine_SetRegistration(ENGINE_REGISTER_SCRIPTS, RegisterScripts),
     Engine_SetStart(ENGINE_START_SCRIPTS, StartScripts), Engine_SetScriptShutdown(StopScripts), true);

// Formats text of any length in the C locale.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int length = CLocale_VFormat(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        CLocale_VFormat(text.data(), text.size(), format, again);
    va_end(again);
    return std::string(text.data(), text.size() - 1);
}

// The text of an error value; error() accepts any value, not only strings.
const char* ErrorText(lua_State* state, int index)
{
    const char* text = lua_tostring(state, index);
    return text ? text : "(error object is not a string)";
}

void ReportAlert(const char* message)
{
    if (!s_owner)
        return;
    s_owner->Report(Format("Scripting error occurred.\n\nDescription:\n%s\n", message).c_str(),
                    Format("\nScripting error occurred.\n\nDescription:\n%s\n", message).c_str());
}

// The name of an activation record's function or source; the interpreter
// has none for a main chunk.
const char* OrUnknown(const char* text)
{
    return text && text[0] ? text : "?";
}

// The stack-trace text of __error_handler: one entry per argument that
// converts to a string. The arguments must already be strings (no allocation
// happens here).
std::string StackTrace(lua_State* state)
{
    std::string text;
    const int count = lua_gettop(state);
    for (int i = 1; i <= count; ++i) {
        if (lua_type(state, i) != LUA_TSTRING)
            continue;
        text += "Script Error: ";
        text += lua_tostring(state, i);
        text += "\n";
        lua_Debug record;
        if (!lua_getstack(state, 1, &record))
            continue;
        lua_getinfo(state, "Sln", &record);
        if (std::strcmp(record.what, "C") == 0) {
            text += " - Error occurred in C function. Stack tracing...\n";
            text += " - C Function: ";
            text += OrUnknown(record.name);
            text += "\n";
            if (!lua_getstack(state, 2, &record))
                continue;
            lua_getinfo(state, "Sln", &record);
        }
        text += " - Source: ";
        text += OrUnknown(record.source);
        text += "\n - Function: ";
        text += OrUnknown(record.name);
        text += " (Line: " + std::to_string(record.currentline) + ")\n";
    }
    return text;
}

// Turns the number arguments into strings in place, as the conversion check
// of the stack trace expects; this may allocate, so it runs before any C++
// object exists.
void NumbersToStrings(lua_State* state)
{
    const int count = lua_gettop(state);
    for (int i = 1; i <= count; ++i)
        if (lua_type(state, i) == LUA_TNUMBER)
            lua_tostring(state, i);
}

// Returns whether the report could be seen.
bool ReportStackTrace(lua_State* state)
{
    if (!s_owner)
        return false;
    const std::string trace = StackTrace(state);
    const bool seen = s_owner->m_fatalErrors ? !FatalError_IsActive() : Console().IsInitialized();
    s_owner->Report(Format("Scripting error occurred, shutting down.\n\nDescription:\n%s\n", trace.c_str()).c_str(),
                    Format("\nLUA script error occurred.\n\nDescription:\n%s\n", trace.c_str()).c_str());
    return seen;
}

// Scripts' numbers are doubles; values beyond the float range become infinite
// instead of an undefined conversion.
float ToSingle(lua_Number value)
{
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

// --- Functions scripts see -------------------------------------------------

int Lua_ConsolePrint(lua_State* state)
{
    const int count = lua_gettop(state);
    for (int i = 1; i <= count; ++i)
        if (lua_isstring(state, i))
            Console().Print("%s", lua_tostring(state, i));
    return 0;
}

int Lua_Alert(lua_State* state)
{
    ReportAlert(ErrorText(state, 1));
    return 0;
}

int Lua_ErrorHandler(lua_State* state)
{
    NumbersToStrings(state);
    ReportStackTrace(state);
    return 0;
}

// The interpreter ends the process when this returns, so the reason must show
// even where the usual report shows nothing (a fatal error was already shown,
// or there is no console to print on).
int Lua_Panic(lua_State* state)
{
    NumbersToStrings(state);
    if (!ReportStackTrace(state)) {
        const std::string trace = StackTrace(state);
        std::fprintf(stderr, "Scripting error occurred, shutting down.\n\nDescription:\n%s\n", trace.c_str());
        std::fflush(stderr);
    }
    return 0;
}

int Lua_ScriptExecute(lua_State* state)
{
    if (lua_type(state, -1) != LUA_TSTRING)
        return luaL_error(state, "Invalid function argument.");
    // The path stays on the stack while its file runs, so the collector keeps it.
    const bool executed = s_owner && s_owner->ExecuteFileIn(state, lua_tostring(state, -1));
    lua_pushnumber(state, executed ? 1 : 0);
    return 1;
}

int Lua_Sqrt(lua_State* state)
{
    lua_pushnumber(state, Math().Sqrt(ToSingle(luaL_checknumber(state, 1))));
    return 1;
}

int Lua_RSqrt(lua_State* state)
{
    lua_pushnumber(state, Math().RSqrt(ToSingle(luaL_checknumber(state, 1))));
    return 1;
}

// --- Opening the state, in protected calls -----------------------------------

void OpenLibrary(lua_State* state, lua_CFunction open, const char* name)
{
    lua_pushcfunction(state, open);
    lua_pushstring(state, name);
    lua_call(state, 1, 0);
}

int OpenStandardLibraries(lua_State* state)
{
    OpenLibrary(state, luaopen_base, ""); // with the coroutine table
    OpenLibrary(state, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(state, luaopen_math, LUA_MATHLIBNAME);
    return 0;
}

bool SetGlobalFunction(lua_State* state, const ScriptManager& manager, const char* name, lua_CFunction function)
{
    if (!manager.IsInitialized()) {
        FatalError(1, "ScriptManager not initialized. (%s:%i)\n", Assert_SourceName(__FILE__), __LINE__);
        return false;
    }
    lua_pushcfunction(state, function);
    lua_setfield(state, LUA_GLOBALSINDEX, name);
    return true;
}

int AddEngineFunctions(lua_State* state)
{
    const ScriptManager& manager = *static_cast<const ScriptManager*>(lua_touserdata(state, 1));
    lua_pop(state, 1);

    lua_getfield(state, LUA_GLOBALSINDEX, LUA_MATHLIBNAME);
    lua_pushcfunction(state, Lua_Sqrt);
    lua_setfield(state, -2, "sqrt");
    lua_pushcfunction(state, Lua_RSqrt);
    lua_setfield(state, -2, "rsqrt");
    lua_pop(state, 1);

    OpenLibrary(state, luaopen_table, LUA_TABLIBNAME);

    SetGlobalFunction(state, manager, "Console_Print", Lua_ConsolePrint);
    SetGlobalFunction(state, manager, "__error_handler", Lua_ErrorHandler);
    SetGlobalFunction(state, manager, "_ALERT", Lua_Alert);
    SetGlobalFunction(state, manager, "__script_execute", Lua_ScriptExecute);

    lua_getfield(state, LUA_GLOBALSINDEX, "_VERSION");
    const char* version = lua_tostring(state, -1);
    Console().Print(" ^5- ^15LUA Version: ^13%s\n", version ? version : "");
    lua_pop(state, 1);
    return 0;
}

// --- Running chunks -------------------------------------------------------------

// Reports a failed chunk's message (on the top of the stack) through the
// script-visible _ALERT, which a script may have replaced, and pops it.
void CallAlert(lua_State* state)
{
    lua_getfield(state, LUA_GLOBALSINDEX, "_ALERT");
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        ReportAlert(ErrorText(state, -1));
        lua_pop(state, 1);
        return;
    }
    lua_insert(state, -2);
    if (lua_pcall(state, 1, 0, 0) != 0) {
        // A replaced _ALERT failed in turn: its own error is what is left to show.
        ReportAlert(ErrorText(state, -1));
        lua_pop(state, 1);
    }
}

struct ChunkRun {
    const char* data;
    size_t size;
    const char* name;
    bool ok;
};

int RunChunkProtected(lua_State* state)
{
    ChunkRun& run = *static_cast<ChunkRun*>(lua_touserdata(state, 1));
    lua_pop(state, 1);
    int status = luaL_loadbuffer(state, run.data, run.size, run.name);
    if (status == 0)
        status = lua_pcall(state, 0, 0, 0);
    if (status != 0)
        CallAlert(state);
    run.ok = status == 0;
    return 0;
}

// Runs size bytes as one chunk; true on success. The stack is left as found.
bool RunChunk(lua_State* state, const char* data, size_t size, const char* name)
{
    CCLocaleScope locale;
    ChunkRun run = {data, size, name, false};
    const int top = lua_gettop(state);
    if (lua_cpcall(state, RunChunkProtected, &run) != 0) {
        // Only the engine's own steps around the chunk get here (no memory left
        // for the alert): the message is all there is.
        ReportAlert(ErrorText(state, -1));
        run.ok = false;
    }
    lua_settop(state, top);
    return run.ok;
}

enum EReadResult { READ_OK, READ_ABSENT, READ_FAILED };

// Reads the whole file through the virtual file system into data. A missing or
// empty file is READ_ABSENT; a file that ends before its length or fails to
// read (a damaged archive entry) is READ_FAILED. The data grows with what was
// actually read, so a length that lies costs no memory.
EReadResult ReadScriptFile(const char* path, std::string& data, std::string& error)
{
    CFile file;
    const long length = file.Length(path);
    if (length <= 0 || !file.Open(path, "rb"))
        return READ_ABSENT;
    std::vector<char> block(static_cast<size_t>(std::min<long>(length, SCRIPTMANAGER_READ_BLOCK)));
    data.clear();
    while (static_cast<long>(data.size()) < length) {
        const long wanted = std::min<long>(length - static_cast<long>(data.size()), static_cast<long>(block.size()));
        const int got = file.Read(block.data(), static_cast<int>(wanted));
        if (got <= 0)
            break;
        data.append(block.data(), static_cast<size_t>(got));
    }
    if (static_cast<long>(data.size()) == length)
        return READ_OK;
    error = Format("Unable to read script file %s (%lu of %ld bytes read)\n", path,
                   static_cast<unsigned long>(data.size()), length);
    return READ_FAILED;
}

} // namespace

// Nothing in the hosts calls into this file: it plugs itself into the engine
// from its static initialiser. The script library's link option asks the
// linker for this symbol, so every program that links the library keeps it.
extern "C" const int vorlume_script_module;
extern "C" const int vorlume_script_module = 1;

// --- ScriptManager --------------------------------------------------------------

ScriptManager::ScriptManager() = default;

ScriptManager::~ScriptManager()
{
    CloseState();
    m_initialized = false;
}

void ScriptManager::Initialize()
{
    ASSERT_RETURN(!m_initialized);
    CloseState();
    Console().Print("\n^6==== Initializing ScriptManager ====\n");

    m_state = luaL_newstate();
    if (!m_state) {
        FatalError(1, "Unable to create the script interpreter: out of memory\n");
        return;
    }
    s_owner = this;
    lua_atpanic(m_state, Lua_Panic);
    if (lua_cpcall(m_state, OpenStandardLibraries, nullptr) == 0) {
        m_initialized = true;
        if (lua_cpcall(m_state, AddEngineFunctions, this) == 0)
            return;
    }
    FatalError(1, "Unable to open the script libraries: %s\n", ErrorText(m_state, -1));
    m_initialized = false;
    CloseState();
}

void ScriptManager::Shutdown()
{
    CloseState();
    m_initialized = false;
}

void ScriptManager::CloseState()
{
    if (!m_state)
        return;
    lua_settop(m_state, 0);
    lua_close(m_state);
    m_state = nullptr;
    if (s_owner == this)
        s_owner = nullptr;
}

bool ScriptManager::CheckInitialized(int line) const
{
    if (m_initialized)
        return true;
    FatalError(1, "ScriptManager not initialized. (%s:%i)\n", Assert_SourceName(__FILE__), line);
    return false;
}

lua_State* ScriptManager::GetLuaState()
{
    if (!CheckInitialized(__LINE__))
        return nullptr;
    return m_state;
}

bool ScriptManager::ExecuteBuffer(const char* text)
{
    if (!CheckInitialized(__LINE__))
        return false;
    ASSERT_RETURN(text != nullptr, false);
    if (RunChunk(m_state, text, std::strlen(text), "stringChunk"))
        return true;
    Report("Unable to execute script buffer\n");
    return false;
}

bool ScriptManager::ExecuteFile(const char* path)
{
    if (!CheckInitialized(__LINE__))
        return false;
    return ExecuteFileIn(m_state, path);
}

bool ScriptManager::ExecuteFileIn(lua_State* state, const char* path)
{
    ASSERT_RETURN(state != nullptr && path != nullptr, false);
    std::string data, error;
    switch (ReadScriptFile(path, data, error)) {
    case READ_ABSENT:
        return false;
    case READ_FAILED:
        Report(error.c_str());
        return false;
    case READ_OK:
        break;
    }
    if (RunChunk(state, data.data(), data.size(), path))
        return true;
    Report(Format("Unable to execute script file %s\n", path).c_str());
    return false;
}

void ScriptManager::Report(const char* fatalText, const char* lineText)
{
    if (m_fatalErrors)
        FatalError(1, "%s", fatalText);
    else
        Console().PrintError("%s", lineText ? lineText : fatalText);
}
