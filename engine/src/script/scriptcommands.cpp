// The script manager's console commands and the listings they print.
#include <lua.hpp>

#include <string>

#include "core/assert.h"
#include "core/console.h"
#include "core/registry.h"
#include "script/scriptmanager.h"

namespace {

void Cmd_ScriptExecute()
{
    ASSERT_RETURN(Registry().GetNumParams() == 2);
    // A copy: the registry's words may change while the script prints.
    const std::string file = Registry().GetParam(1);
    ScriptManager& scripts = ScriptManager::GetInstance();
    const bool fatalErrors = scripts.m_fatalErrors;
    scripts.m_fatalErrors = false;
    if (!scripts.ExecuteFile(file.c_str()))
        Console().PrintError("Unable to execute script %s\n", file.c_str());
    scripts.m_fatalErrors = fatalErrors;
}

void Cmd_PrintStack()
{
    ScriptManager::GetInstance().PrintStack();
}

void Cmd_PrintGCInfo()
{
    ScriptManager::GetInstance().PrintGCInfo();
}

} // namespace

void ScriptManager::RegisterCommands()
{
    RegistryCommandDesc execute;
    execute.name = "Script_Execute";
    execute.callback = NewSlot(&Cmd_ScriptExecute);
    execute.numParams = 1;
    execute.params[0] = {"script_file", COMPLETION_FILES, false};
    if (!Registry().AddCommand(execute))
        delete execute.callback;

    Registry().AddCommand("Script_PrintStack", Cmd_PrintStack);
    Registry().AddCommand("Script_PrintGCInfo", Cmd_PrintGCInfo);
}

void ScriptManager::PrintStack()
{
    lua_State* state = GetLuaState();
    if (!state)
        return;
    CEngineConsole& console = Console();
    const int count = lua_gettop(state);
    console.Print("\n^6==== LUA Stack - %i item(s) ====\n", count);
    console.Print("^15Pos Type     Value\n");
    console.Print("^5--- -------- ------------------------^15\n");
    // Top of the stack first. Nothing here converts a value in place, so the
    // listing leaves the stack as it found it.
    for (int position = 0; position < count; ++position) {
        const int index = -(position + 1);
        const char* type = luaL_typename(state, index);
        switch (lua_type(state, index)) {
        case LUA_TBOOLEAN:
            console.Print("%-4i %-8s %s\n", position, type, lua_toboolean(state, index) ? "true" : "false");
            break;
        case LUA_TNUMBER:
            console.Print("%-4i %-8s %g\n", position, type, lua_tonumber(state, index));
            break;
        case LUA_TSTRING:
            console.Print("%-4i %-8s `%s'\n", position, type, lua_tostring(state, index));
            break;
        default:
            console.Print("%-4i %-8s %s\n", position, type, "<cannot display>");
            break;
        }
    }
    console.Print("\n");
}

void ScriptManager::PrintGCInfo()
{
    lua_State* state = GetLuaState();
    if (!state)
        return;
    // This interpreter's incremental collector keeps no threshold to read: it
    // starts a cycle when the memory in use reaches its pause (a percentage)
    // of what the last cycle left. The figure shown is that point for a cycle
    // ending now, which at the default pause of 200 is twice the memory in
    // use, the rule older collectors set their threshold by. Reading the pause
    // means setting it, so it is put straight back.
    const int count = lua_gc(state, LUA_GCCOUNT, 0);
    const int pause = lua_gc(state, LUA_GCSETPAUSE, 0);
    lua_gc(state, LUA_GCSETPAUSE, pause);
    const long long threshold = static_cast<long long>(count) * pause / 100;
    Console().Print("\n^6==== LUA Garbage Collector Info ====\n");
    Console().Print(" ^5- ^15GC Threshold: ^13%i KBytes\n", static_cast<int>(threshold));
    Console().Print(" ^5- ^15GC Count: ^13%i KBytes\n", count);
}
