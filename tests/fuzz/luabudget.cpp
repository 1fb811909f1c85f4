#include "fuzz/luabudget.h"

#include <lua.hpp>

namespace {

struct CountingAllocator {
    lua_Alloc allocate = nullptr;
    void* userData = nullptr;
    long live = 0; // bytes allocated through the wrapper and not yet freed; blocks from before it make this go below 0
    long grown = 0; // bytes of growth since the budget began: work done in C functions costs no instructions
};

CountingAllocator s_allocator;
int s_checks = 0;

void* CountingAlloc(void* ud, void* ptr, size_t oldSize, size_t newSize)
{
    CountingAllocator& a = *static_cast<CountingAllocator*>(ud);
    const long oldBytes = ptr ? static_cast<long>(oldSize) : 0;
    if (newSize > oldSize && (a.live - oldBytes + static_cast<long>(newSize) > FUZZ_LUA_MAX_BYTES ||
                              a.grown + static_cast<long>(newSize - oldSize) > FUZZ_LUA_MAX_GROWTH))
        return nullptr; // Lua raises its memory error
    void* result = a.allocate(a.userData, ptr, oldSize, newSize);
    if (result || newSize == 0) {
        a.live += static_cast<long>(newSize) - oldBytes;
        if (newSize > oldSize)
            a.grown += static_cast<long>(newSize - oldSize);
    }
    return result;
}

// Past the budget every instruction raises an error, so even a loop that
// catches errors with pcall ends: its own next instruction fails outside it.
void BudgetHook(lua_State* state, lua_Debug*)
{
    if (++s_checks < FUZZ_LUA_MAX_CHECKS)
        return;
    lua_sethook(state, BudgetHook, LUA_MASKCOUNT, 1);
    luaL_error(state, "instruction budget spent");
}

// Lua's own libraries can write, rename and delete files, run commands and
// read standard input; a generated script must do none of that to the
// machine the fuzzer runs on. What is left is what the engine's code adds.
void ConfineToTheProcess(lua_State* state)
{
    static const char* const globals[] = {"io", "dofile", "loadfile", "require", "package"};
    for (const char* name : globals) {
        lua_pushnil(state);
        lua_setglobal(state, name);
    }
    lua_getglobal(state, "os");
    if (lua_istable(state, -1)) {
        static const char* const osFunctions[] = {"execute", "exit", "remove", "rename", "tmpname", "setlocale"};
        for (const char* name : osFunctions) {
            lua_pushnil(state);
            lua_setfield(state, -2, name);
        }
    }
    lua_pop(state, 1);
}

} // namespace

void FuzzLuaBudget_Begin(lua_State* state)
{
    ConfineToTheProcess(state);
    void* userData = nullptr;
    if (lua_getallocf(state, &userData) != CountingAlloc) {
        s_allocator = CountingAllocator();
        s_allocator.allocate = lua_getallocf(state, &s_allocator.userData);
        lua_setallocf(state, CountingAlloc, &s_allocator);
    }
    s_allocator.grown = 0;
    s_checks = 0;
    lua_sethook(state, BudgetHook, LUA_MASKCOUNT, FUZZ_LUA_HOOK_STEP);
}

void FuzzLuaBudget_End(lua_State* state)
{
    lua_sethook(state, nullptr, 0, 0);
}
