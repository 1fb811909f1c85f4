// GLSL program descriptions (.glsl) as materials ask for them: the program
// manager's GetProgram, which runs the description through the script-table
// loader, reads and compiles each named source and links the program. GL is
// the recording function table of the unit tests (tests/gl/glrecorder.h),
// which answers like a driver that compiles nothing, so everything the
// description drives runs without a display. Ten sources (a.vert .. e.vert,
// a.frag .. e.frag), more than a program holds, exist for the description to
// name. The description's code runs under the budgets of luabudget.h.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "fuzz/luabudget.h"
#include "gl/glrecorder.h"
#include "gl/statemanager.h"
#include "script/scriptmanager.h"
#include "shader/program.h"

namespace {

CGLRecorder* s_gl = nullptr; // lives to the end of the process

void Start()
{
    FuzzStart();
    s_gl = new CGLRecorder;
    States().Caps().glsl = true;
    ScriptManager::GetInstance().Initialize();
    // More sources than a program holds, so a description can ask for too many.
    for (const char* stage : {"vert", "frag"}) {
        for (char letter = 'a'; letter <= 'e'; ++letter) {
            const std::string name = std::string(1, letter) + "." + stage;
            const char text[] = "void main() {}\n";
            FuzzWriteFile(name.c_str(), reinterpret_cast<const uint8_t*>(text), std::strlen(text));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (Start(), true);
    (void)s_started;
    lua_State* state = ScriptManager::GetInstance().GetLuaState();
    if (!state)
        std::abort();
    FuzzLuaBudget_Begin(state);
    FuzzWriteFile("fuzz.glsl", data, size);
    Program* program = Programs().GetProgram("fuzz.glsl");
    FuzzLuaBudget_End(state);
    if (program)
        Programs().ReleaseProgram(program);
    Programs().Clear();
    s_gl->Clear();
    return 0;
}
