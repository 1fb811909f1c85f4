// Budgets for the fuzz targets that run Lua code (Lua scripts, .lshader
// blocks, .glsl descriptions).
//
// Script code is a program, and a program may loop or grow for ever by
// design. Under a budget the interpreter raises an error instead, so the
// fuzzer looks for faults of the engine's functions and loaders rather than
// timing out on "while true do end" or stopping on string.rep's gigabytes.
//
// A script also gets no way out of the process: Lua's file, command and
// standard-input functions are taken away (io, os.execute, os.remove, dofile
// and the like), so a mutated script cannot write or delete the machine's
// files or wait on standard input.
#pragma once

struct lua_State;

#define FUZZ_LUA_HOOK_STEP 1000          // instructions between budget checks
#define FUZZ_LUA_MAX_CHECKS 1000         // checks before every instruction fails
#define FUZZ_LUA_MAX_BYTES (64L << 20)   // live bytes the interpreter may hold
#define FUZZ_LUA_MAX_GROWTH (256L << 20) // bytes one input may allocate in all (string.rep in a loop)

// Takes away the functions that reach outside the process, starts a fresh
// instruction budget on state and, the first time it sees the
// state, wraps its allocator with one that refuses growth past the memory budget.
void FuzzLuaBudget_Begin(lua_State* state);
// Removes the instruction budget.
void FuzzLuaBudget_End(lua_State* state);
