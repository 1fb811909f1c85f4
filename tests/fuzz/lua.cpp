// Lua scripts as the console's Script_Execute and the engine run text:
// ScriptManager::ExecuteBuffer, with script errors as console lines (the
// setting callers use for user scripts). Every input gets a fresh
// interpreter, so no global carries over from one input to the next; it runs
// under the budgets of luabudget.h.
#include <cstdlib>

#include "fuzz/fuzzsupport.h"
#include "fuzz/luabudget.h"
#include "script/scriptmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStart();
    ScriptManager& scripts = ScriptManager::GetInstance();
    scripts.Initialize();
    scripts.m_fatalErrors = false;
    lua_State* state = scripts.GetLuaState();
    if (!state)
        std::abort();
    FuzzLuaBudget_Begin(state);
    const std::string text = FuzzText(data, size);
    scripts.ExecuteBuffer(text.c_str());
    FuzzLuaBudget_End(state);
    scripts.Shutdown();
    return 0;
}
