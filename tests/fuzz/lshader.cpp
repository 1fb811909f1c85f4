// Script-table shaders (.lshader) as the shader manager reads them:
// ParseLShaderFile through the file system into the manager, each block run
// by the script manager's interpreter in an environment of its own. Stages
// keep names only; no GL object is made while parsing.
//
// Block code runs under the budgets of luabudget.h.
#include <cstdlib>

#include "fuzz/fuzzsupport.h"
#include "fuzz/luabudget.h"
#include "script/scriptmanager.h"
#include "shader/scriptloader.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderstageglsl.h"

namespace {

void Start()
{
    FuzzStart();
    ScriptManager::GetInstance().Initialize();
    Shader_SetGLSLStageFactory(ShaderStageGLSL_Create);
    Shaders().Initialize();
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
    FuzzWriteFile("fuzz.lshader", data, size);
    ParseLShaderFile("fuzz.lshader");
    FuzzLuaBudget_End(state);
    Shaders().Clear();
    Shaders().Initialize();
    return 0;
}
