/*
 * Turns two kinds of Lua-scripted text into engine objects: shader files, where each '#shader
 * name' … '#endshader' block runs as a Lua chunk whose 'fixed' and optional 'glsl' lists become
 * the stages of a Shader, and program descriptions, whose source lists and attribute list go to a
 * Program. Each chunk runs in a fresh environment table whose missing names read through to a
 * constants table kept in the interpreter's registry: one table for stage blocks and one for
 * descriptions. Stage tables are walked key by key with lua_next, and each key has a small reader
 * that checks the value's type and range before writing it; a refused value is printed with file,
 * key and shader. Both loaders turn the scripting error mode off while they run and put the Lua
 * stack back to its starting height.
 */
#include "shader/scriptloader.h"

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/clocale.h"
#include "core/console.h"
#include "core/file.h"
#include "script/scriptmanager.h"
#include "shader/program.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderstagefixed.h"
#include "shader/shaderstageglsl.h"

namespace {

struct NamedValue {
    const char* name;
    int value;
};

// Names a stage block can read as globals, each with its number. Several names share a number:
// ONE, TRUE and true are all 1, and ZERO, NONE, FALSE, false and the first TCMOD, WAVE and RGBGEN
// kinds are all 0. Readers that check a value cannot tell such names apart.
const NamedValue s_lshaderConstants[] = {
    {"NEVER", 512}, {"LESS", 513}, {"GREATER", 516}, {"LEQUAL", 515}, {"EQUAL", 514}, {"GEQUAL", 518},
    {"NOTEQUAL", 517}, {"ALWAYS", 519},
    {"ONE", 1}, {"ZERO", 0}, {"SRC_ALPHA", 770}, {"DST_ALPHA", 772}, {"ONE_MINUS_SRC_ALPHA", 771},
    {"ONE_MINUS_DST_ALPHA", 773}, {"SRC_COLOR", 768}, {"DST_COLOR", 774}, {"ONE_MINUS_SRC_COLOR", 769},
    {"ONE_MINUS_DST_COLOR", 775}, {"SRC_ALPHA_SATURATE", 776},
    {"FRONT", 1028}, {"BACK", 1029}, {"FRONT_AND_BACK", 1032}, {"NONE", 0},
    {"CLAMP", 10496}, {"CLAMP_TO_EDGE", 33071}, {"REPEAT", 10497},
    {"LINEAR", 9729}, {"NEAREST", 9728}, {"LINEAR_MIPMAP_LINEAR", 9987}, {"LINEAR_MIPMAP_NEAREST", 9985},
    {"NEAREST_MIPMAP_LINEAR", 9986}, {"NEAREST_MIPMAP_NEAREST", 9984},
    {"TRUE", 1}, {"FALSE", 0}, {"true", 1}, {"false", 0},
    {"ADD", 260}, {"BLEND", 3042},
    {"KEEP", 7680}, {"INCR", 7682}, {"DECR", 7683}, {"REPLACE", 7681}, {"INVERT", 5386},
    {"TCMOD_SCROLL", 0}, {"TCMOD_ROTATE", 1}, {"TCMOD_TRANSLATE", 2}, {"TCMOD_SCALE", 3}, {"TCMOD_TURB", 4},
    {"TCMOD_STRETCH", 5}, {"TCMOD_TRANSFORM", 6},
    {"WAVE_SINE", 0}, {"WAVE_TRIANGLE", 1}, {"WAVE_SQUARE", 2}, {"WAVE_SAWTOOTH", 3}, {"WAVE_ISAWTOOTH", 4},
    {"RGBGEN_BASE", 0}, {"RGBGEN_TRANSLATE", 1}, {"RGBGEN_WAVE", 2}, {"RGBGEN_VERTEX", 3}, {"RGBGEN_LIGHTING", 4},
};

// Names a program description can read; their values 0 to 2 are the only attribute kinds
// LoadProgramDescription accepts.
const NamedValue s_glslConstants[] = {
    {"ATTRIBUTE_BINORMAL", 0}, {"ATTRIBUTE_TANGENT", 1}, {"ATTRIBUTE_WEIGHT", 2},
};

#define SCRIPTLOADER_MAX_LIST 16       // textures and uniforms of a stage, attributes of a program
#define SCRIPTLOADER_MAX_SOURCES 8     // vertex or fragment sources of a program

// A constants table lives in the interpreter's registry; the state it was
// made in is remembered, so a restarted interpreter gets fresh tables.
struct ConstantTable {
    // The interpreter the registry reference belongs to; if the state differs, the table is built
    // again in the new state.
    lua_State* state = nullptr;
    int ref = LUA_NOREF;
};
ConstantTable s_lshaderTable;
ConstantTable s_glslTable;

// Null until the script manager is initialized, so Prepare and both loaders check the result
// before touching Lua.
lua_State* LoaderState()
{
    ScriptManager& scripts = ScriptManager::GetInstance();
    return scripts.IsInitialized() ? scripts.GetLuaState() : nullptr;
}

void BuildTable(lua_State* L, ConstantTable& table, const NamedValue* values, size_t count)
{
    // Built once per interpreter: a second Prepare in the same state reuses the registry table.
    if (table.state == L && table.ref != LUA_NOREF)
        return;
    lua_newtable(L);
    for (size_t i = 0; i < count; ++i) {
        lua_pushnumber(L, values[i].value);
        lua_setfield(L, -2, values[i].name);
    }
    // luaL_ref pops the finished table and keeps it alive in the registry under the returned key.
    table.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    table.state = L;
}

// Loads code as a chunk of its own, gives it a fresh environment reading
// through to the constants, and runs it. On success the environment is left
// on the stack; on failure nothing is, and message holds the interpreter's text.
bool RunCode(lua_State* L, const std::string& code, const std::string& chunkName, const ConstantTable& constants,
             std::string& message)
{
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0) {
        // A load (syntax) failure pushes one message and no function.
        message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return false;
    }
    // The env table gets a metatable whose __index is the constants table. A chunk reading an
    // unset global such as LESS therefore finds 513, while its own assignments (fixed = {...})
    // land in env itself.
    lua_newtable(L);                           // fn env
    lua_newtable(L);                           // fn env meta
    lua_rawgeti(L, LUA_REGISTRYINDEX, constants.ref);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);                   // fn env
    lua_pushvalue(L, -1);
    // A copy of env becomes the function's environment (setfenv pops the copy). Then env is moved
    // below the function, so pcall consumes only the function and leaves env for the caller.
    lua_setfenv(L, -3);                        // fn env
    lua_insert(L, -2);                         // env fn
    // With no message handler, message is the bare error value; both it and env are popped, so a
    // failure leaves the stack as it was before the call.
    if (lua_pcall(L, 0, 0, 0) != 0) {          // env err
        message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
        lua_pop(L, 2);
        return false;
    }
    return true;
}

// opened reports whether the file could be opened at all. An opened but empty file succeeds with
// empty text, which callers treat differently from a missing file.
bool ReadWholeFile(const char* path, std::string& text, bool& opened)
{
    CFile file;
    const long length = file.Length(path);
    opened = file.Open(path, "rb");
    if (!opened)
        return false;
    // The buffer is sized from the length asked for before opening, then cut to the bytes Read
    // really returned; a negative length or read gives empty text.
    text.assign(static_cast<size_t>(length > 0 ? length : 0), '\0');
    const int read = text.empty() ? 0 : file.Read(&text[0], static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(read > 0 ? read : 0));
    file.Close();
    return true;
}

// --- Stage tables ---------------------------------------------------------

struct StageContext {
    lua_State* L;
    const char* file;
    const char* shader;
    ShaderStage* stage;
    bool glsl;
};

// Every stage-reading error uses the order file, key, shader, so format must take its three %s in
// that order.
void Report(const StageContext& c, const char* format, const char* key)
{
    Console().PrintError(format, c.file, key, c.shader);
}

void WrongType(const StageContext& c, const char* key)
{
    Report(c, "Incorrect parameter type. ^13(%s, cmd: %s, shader: %s).\n", key);
}

bool IsNumber(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TNUMBER;
}

// Elements 1..count of the table at index as numbers; false when one is missing or not a number.
bool Numbers(lua_State* L, int index, int count, double* out)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return false;
    for (int i = 0; i < count; ++i) {
        // Stops at the first element that is absent or not a number; out is then filled only up to
        // that element.
        lua_rawgeti(L, index, i + 1);
        const bool ok = IsNumber(L, -1);
        if (ok)
            out[i] = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (!ok)
            return false;
    }
    return true;
}

int ToInt(double value)
{
    return static_cast<int>(static_cast<int32_t>(ScriptLoader_ToGLuint(value)));
}

// NEVER through ALWAYS in the constants table, 512 to 519.
bool IsCompare(int value)
{
    return value >= 512 && value <= 519;
}

// SRC_COLOR through SRC_ALPHA_SATURATE (768 to 776), plus ONE and ZERO.
bool IsFactor(int value)
{
    return (value >= 768 && value <= 776) || value == 1 || value == 0;
}

// CLAMP, REPEAT and CLAMP_TO_EDGE.
bool IsWrap(int value)
{
    return value == 10496 || value == 10497 || value == 33071;
}

// NEAREST, LINEAR, NEAREST_MIPMAP_NEAREST, LINEAR_MIPMAP_NEAREST and LINEAR_MIPMAP_LINEAR.
bool IsMinFilter(int value)
{
    return value == 9728 || value == 9729 || value == 9984 || value == 9985 || value == 9987;
}

// A 1-or-0 switch.
bool Switch(lua_State* L, int index, bool& out)
{
    if (!IsNumber(L, index))
        return false;
    const double value = lua_tonumber(L, index);
    // Only exactly 0 or 1 is accepted; 0.5 or a string is refused and out is left unchanged.
    if (value != 0.0 && value != 1.0)
        return false;
    out = value == 1.0;
    return true;
}

// Expects a table {s, t} of two wrap constants; both are checked before the stage is touched.
bool ReadWrap(const StageContext& c, int index, unsigned texIdx)
{
    double v[2];
    if (!Numbers(c.L, index, 2, v) || !IsWrap(ToInt(v[0])) || !IsWrap(ToInt(v[1])))
        return false;
    c.stage->SetWrap(texIdx, static_cast<GLenum>(ToInt(v[0])), static_cast<GLenum>(ToInt(v[1])));
    return true;
}

bool ReadFilter(const StageContext& c, int index, unsigned texIdx)
{
    double v[2];
    if (!Numbers(c.L, index, 2, v))
        return false;
    const int minFilter = ToInt(v[0]), magFilter = ToInt(v[1]);
    // The magnification filter may only be NEAREST (9728) or LINEAR (9729); the minification
    // filter may be any value IsMinFilter accepts.
    if (!IsMinFilter(minFilter) || (magFilter != 9728 && magFilter != 9729))
        return false;
    c.stage->SetFilter(texIdx, static_cast<GLenum>(minFilter), static_cast<GLenum>(magFilter));
    return true;
}

bool ReadTexMap(const StageContext& c, int index, unsigned texIdx)
{
    if (lua_type(c.L, index) != LUA_TSTRING)
        return false;
    c.stage->SetTextureName(texIdx, lua_tostring(c.L, index));
    return true;
}

// Every modifier table of the list; a bad one is reported and skipped.
bool ReadTcMods(const StageContext& c, int index, unsigned texIdx)
{
    lua_State* L = c.L;
    if (lua_type(L, index) != LUA_TTABLE)
        return false;
    // Each element is one modifier {kind, params...}. False is returned only when the list itself
    // is not a table.
    const int n = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        const int mod = lua_gettop(L);
        double kindValue = 0;
        bool ok = Numbers(L, mod, 1, &kindValue);
        const int kind = ok ? ToInt(kindValue) : -1;
        // Parameter count per kind number 0 to 6, in the order of the table's TCMOD_ constants:
        // SCROLL 2, ROTATE 1, TRANSLATE 2, SCALE 2, TURB 4, STRETCH 5, TRANSFORM 6. Trace
        // {TCMOD_SCALE, 2, 0.5}: kind 3, three numbers read, params 2 and 0.5. Elements past the
        // count are ignored, and unused params stay 0.
        static const int s_counts[TCMOD_NUM_KINDS] = {2, 1, 2, 2, 4, 5, 6};
        ok = ok && kind >= 0 && kind < TCMOD_NUM_KINDS;
        double values[1 + STAGE_NUM_TCMOD_PARAMS] = {};
        ok = ok && Numbers(L, mod, 1 + s_counts[kind < 0 || kind >= TCMOD_NUM_KINDS ? 0 : kind], values);
        // A stretch's first parameter must be a wave number from 0 to 4, the range of the WAVE_
        // constants.
        if (ok && kind == TCMOD_STRETCH && (values[1] < 0 || ToInt(values[1]) >= 5))
            ok = false;
        if (ok) {
            float params[STAGE_NUM_TCMOD_PARAMS] = {};
            for (int p = 0; p < s_counts[kind]; ++p)
                params[p] = static_cast<float>(values[1 + p]);
            c.stage->AddTcMod(texIdx, kind, params);
        } else {
            WrongType(c, "tcMod");
        }
        lua_pop(L, 1);
    }
    return true;
}

bool ReadRgbGen(const StageContext& c, int index)
{
    double v[6];
    if (!Numbers(c.L, index, 1, v))
        return false;
    // The first element picks the generator. The translate and wave forms need more numbers; every
    // other kind in range takes none.
    const int kind = ToInt(v[0]);
    ShaderStageFixed* stage = static_cast<ShaderStageFixed*>(c.stage);
    if (kind == RGBGEN_TRANSLATE) {
        if (!Numbers(c.L, index, 5, v))
            return false;
        // Trace {RGBGEN_TRANSLATE, 1, 0.5, 0, 1}: the four colour values go both to the parameters
        // and to the base colour.
        stage->m_rgbGen = RGBGEN_TRANSLATE;
        for (int i = 0; i < 4; ++i)
            stage->m_rgbParams[i] = stage->m_baseColor[i] = static_cast<float>(v[1 + i]);
    } else if (kind == RGBGEN_WAVE) {
        // The wave form is {kind, wave 0..4, p1, p2, p3, p4}. The last two are scaled by 0.001, so
        // 1000 is stored as 1.
        if (!Numbers(c.L, index, 6, v) || v[1] < 0 || ToInt(v[1]) > 4)
            return false;
        stage->m_rgbGen = RGBGEN_WAVE;
        stage->m_rgbWave = ToInt(v[1]);
        stage->m_rgbParams[0] = static_cast<float>(v[2]);
        stage->m_rgbParams[1] = static_cast<float>(v[3]);
        stage->m_rgbParams[2] = 0.001f * static_cast<float>(v[4]);
        stage->m_rgbParams[3] = 0.001f * static_cast<float>(v[5]);
    } else if (kind >= 0 && kind < RGBGEN_NUM_KINDS) {
        stage->m_rgbGen = kind;
    } else {
        return false;
    }
    return true;
}

void ReadTextures(const StageContext& c, int index)
{
    lua_State* L = c.L;
    if (lua_type(L, index) != LUA_TTABLE) {
        WrongType(c, "textures");
        return;
    }
    const int n = static_cast<int>(lua_objlen(L, index));
    // A list longer than the stage's texture slots is refused whole, not truncated.
    if (n > STAGE_MAX_TEXTURES) {
        Report(c, "Too many textures defined. ^13(%s, cmd: %s, shader: %s).\n", "textures");
        return;
    }
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        const int entry = lua_gettop(L);
        if (lua_type(L, entry) != LUA_TTABLE) {
            Report(c, "Table expected. ^13(%s, cmd: %s, shader: %s).\n", "textures");
            lua_pop(L, 1);
            continue;
        }
        // Entry i fills slot i-1 even when an earlier entry was skipped, so a bad second entry
        // leaves slot 1 unset and the third still goes to slot 2.
        const unsigned slot = static_cast<unsigned>(i - 1);
        lua_pushnil(L);
        while (lua_next(L, entry) != 0) {
            const int value = lua_gettop(L);
            // The key is checked before lua_tostring, because converting a number key in place
            // would break the lua_next walk.
            if (lua_type(L, value - 1) != LUA_TSTRING) {
                Console().PrintError("Skipped a key/value pair. Key was not a string. ^13(%s, %s, shader: %s).\n",
                                     c.file, "GLSL Path", c.shader);
            } else {
                const std::string key = lua_tostring(L, value - 1);
                bool ok = true;
                if (key == "wrap")
                    ok = ReadWrap(c, value, slot);
                else if (key == "filter")
                    ok = ReadFilter(c, value, slot);
                else if (key == "texMap")
                    ok = ReadTexMap(c, value, slot);
                else if (key == "tcMod")
                    ok = ReadTcMods(c, value, slot);
                else
                    Report(c, "Unrecognized command. ^13(%s, cmd: %s, shader: %s).\n", key.c_str());
                // An unrecognized key has already been reported and keeps ok true, so it is not
                // reported again as a wrong type.
                if (!ok)
                    WrongType(c, key.c_str());
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
}

// One uniform table: false (reported by the caller as a wrong type) when it breaks its form.
bool ReadUniform(const StageContext& c, int entry, bool& stringError)
{
    lua_State* L = c.L;
    const int n = static_cast<int>(lua_objlen(L, entry));
    // An entry needs at least a name and one value: {name, value...}.
    if (n < 2)
        return false;
    lua_rawgeti(L, entry, 1);
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        stringError = true;
        return false;
    }
    const std::string name = lua_tostring(L, -1);
    lua_pop(L, 1);

    std::vector<float> values;
    int constant = UNIFORM_NONE;
    lua_rawgeti(L, entry, 2);
    // The form of element 2 decides the rest. A string names a constant and no values are read,
    // with later elements ignored. A number means every further element is a number. A table means
    // every further element is a table of element 2's length, flattened in order.
    const int form = lua_type(L, -1);
    if (form == LUA_TSTRING)
        constant = ShaderStageGLSL_ConstantCode(lua_tostring(L, -1));
    const int width = form == LUA_TTABLE ? static_cast<int>(lua_objlen(L, -1)) : 0;
    lua_pop(L, 1);
    if (form == LUA_TSTRING) {
        if (constant == UNIFORM_NONE)
            return false;
    } else if (form == LUA_TNUMBER || form == LUA_TTABLE) {
        // Trace {"offsets", {1, 2}, {3, 4}}: width is 2, values are 1, 2, 3, 4, and AddUniform
        // gets a count of 4. {"scale", 0.5} gives one value.
        for (int i = 2; i <= n; ++i) {
            lua_rawgeti(L, entry, i);
            const int element = lua_gettop(L);
            bool ok = lua_type(L, element) == form;
            if (ok && form == LUA_TNUMBER) {
                values.push_back(static_cast<float>(lua_tonumber(L, element)));
            } else if (ok) {
                // The length is compared before the numbers are read, so {1, 2, 3} after {1, 2}
                // fails instead of contributing two of its three values.
                ok = static_cast<int>(lua_objlen(L, element)) == width;
                std::vector<double> numbers(static_cast<size_t>(width));
                ok = ok && Numbers(L, element, width, numbers.data());
                for (int k = 0; ok && k < width; ++k)
                    values.push_back(static_cast<float>(numbers[static_cast<size_t>(k)]));
            }
            lua_pop(L, 1);
            if (!ok)
                return false;
        }
    } else {
        return false;
    }
    // Only an entry that passed every check reaches the stage; a constant, or a table form of
    // width 0, passes a null value pointer with count 0.
    static_cast<ShaderStageGLSL*>(c.stage)->AddUniform(name.c_str(), static_cast<unsigned>(values.size()),
                                                        values.empty() ? nullptr : values.data(), constant);
    return true;
}

void ReadUniforms(const StageContext& c, int index)
{
    lua_State* L = c.L;
    if (lua_type(L, index) != LUA_TTABLE) {
        WrongType(c, "uniforms");
        return;
    }
    const int n = static_cast<int>(lua_objlen(L, index));
    // Too many uniforms refuses the whole list.
    if (n > STAGE_MAX_UNIFORMS) {
        Report(c, "Too many uniforms defined. ^13(%s, cmd: %s, shader: %s).\n", "uniforms");
        return;
    }
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        const int entry = lua_gettop(L);
        if (lua_type(L, entry) != LUA_TTABLE) {
            Report(c, "Table expected. ^13(%s, cmd: %s, shader: %s).\n", "uniforms");
        } else {
            bool stringError = false;
            // A non-string name gets its own message; every other failure is reported as a wrong
            // type.
            if (!ReadUniform(c, entry, stringError)) {
                if (stringError)
                    Report(c, "String expected. ^13(%s, cmd: %s, shader: %s).\n", "uniforms");
                else
                    WrongType(c, "uniforms");
            }
        }
        lua_pop(L, 1);
    }
}

// One key of a stage table; value at index. False: the wrong-type error.
bool ReadStageKey(const StageContext& c, const std::string& key, int index)
{
    lua_State* L = c.L;
    ShaderStage* s = c.stage;
    double v[6];
    // blendFunc takes either one mode number or a table {src, dst} of factors.
    if (key == "blendFunc") {
        if (IsNumber(L, index)) {
            const int mode = ToInt(lua_tonumber(L, index));
            // ADD (260) gives ONE, ONE and BLEND (3042) gives SRC_ALPHA, ONE_MINUS_SRC_ALPHA; any
            // other single number is refused.
            if (mode == 260) {
                s->m_blendSrc = GL_ONE;
                s->m_blendDst = GL_ONE;
            } else if (mode == 3042) {
                s->m_blendSrc = GL_SRC_ALPHA;
                s->m_blendDst = GL_ONE_MINUS_SRC_ALPHA;
            } else {
                return false;
            }
        } else {
            if (!Numbers(L, index, 2, v) || !IsFactor(ToInt(v[0])) || !IsFactor(ToInt(v[1])))
                return false;
            s->m_blendSrc = static_cast<GLenum>(ToInt(v[0]));
            s->m_blendDst = static_cast<GLenum>(ToInt(v[1]));
        }
        // UpdateFogColorKind runs after every accepted blend change and never when the value is
        // refused.
        s->UpdateFogColorKind();
    } else if (key == "alphaFunc") {
        if (!Numbers(L, index, 2, v))
            return false;
        const int func = ToInt(v[0]);
        // A function of 0 (ZERO, NONE or FALSE) turns the alpha test off and leaves the stored
        // function and reference as they were.
        if (func == 0) {
            s->m_alphaTest = false;
        } else if (IsCompare(func)) {
            s->m_alphaFunc = static_cast<GLenum>(func);
            s->m_alphaRef = static_cast<float>(v[1]);
            s->m_alphaTest = true;
        } else {
            return false;
        }
    } else if (key == "alphaTest") {
        return Switch(L, index, s->m_alphaTest);
    } else if (key == "depthMask") {
        return Switch(L, index, s->m_depthMask);
    } else if (key == "depthTest") {
        return Switch(L, index, s->m_depthTest);
    } else if (key == "stencilTest") {
        return Switch(L, index, s->m_stencilTest);
    } else if (key == "stencilMask") {
        return Switch(L, index, s->m_stencilMask);
    } else if (key == "depthFunc") {
        if (!IsNumber(L, index))
            return false;
        const int func = ToInt(lua_tonumber(L, index));
        // As with alphaFunc, 0 turns the test off. A compare constant only replaces the function;
        // it does not turn the test back on.
        if (func == 0)
            s->m_depthTest = false;
        else if (IsCompare(func))
            s->m_depthFunc = static_cast<GLenum>(func);
        else
            return false;
    } else if (key == "stencilFunc") {
        // The table is {func, ref, mask}. The mask is kept as 32 unsigned bits, so -1 gives all
        // bits set.
        if (!Numbers(L, index, 3, v))
            return false;
        const int func = ToInt(v[0]);
        if (func == 0) {
            s->m_stencilTest = false;
        } else if (IsCompare(func)) {
            s->m_stencilFunc = static_cast<GLenum>(func);
            s->m_stencilRef = ToInt(v[1]);
            s->m_stencilFuncMask = ScriptLoader_ToGLuint(v[2]);
            s->m_stencilTest = true;
        } else {
            return false;
        }
    } else if (key == "stencilOp") {
        if (!Numbers(L, index, 3, v))
            return false;
        int ops[3];
        for (int i = 0; i < 3; ++i) {
            ops[i] = ToInt(v[i]);
            // Each op must be ZERO (0), INVERT, or one of KEEP, REPLACE, INCR, DECR (7680 to
            // 7683); all three are checked before any is stored.
            if (!(ops[i] == 0 || ops[i] == 5386 || (ops[i] >= 7680 && ops[i] <= 7683)))
                return false;
        }
        s->m_stencilFail = static_cast<GLenum>(ops[0]);
        s->m_stencilDepthFail = static_cast<GLenum>(ops[1]);
        s->m_stencilPass = static_cast<GLenum>(ops[2]);
    } else if (key == "cullFace") {
        if (!IsNumber(L, index))
            return false;
        const int mode = ToInt(lua_tonumber(L, index));
        if (mode == 0) {
            s->m_cullFace = false;
        } else if (mode == 1028 || mode == 1029 || mode == 1032) {
            s->m_cullFace = true;
            s->m_cullMode = static_cast<GLenum>(mode);
        } else {
            return false;
        }
    } else if (key == "colorMask") {
        if (!Numbers(L, index, 4, v))
            return false;
        // All four flags are checked first, so a refused mask leaves every channel as it was.
        for (double value : {v[0], v[1], v[2], v[3]})
            if (value != 0.0 && value != 1.0)
                return false;
        for (int i = 0; i < 4; ++i)
            s->m_colorMask[i] = v[i] == 1.0;
    } else if (key == "border2D") {
        // Six numbers in pairs: image size, image border size, border size.
        if (!Numbers(L, index, 6, v))
            return false;
        const float f[6] = {float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5])};
        s->m_guiImageSize[0] = f[0];
        s->m_guiImageSize[1] = f[1];
        s->m_guiImageBorderSize[0] = f[2];
        s->m_guiImageBorderSize[1] = f[3];
        s->m_guiBorderSize[0] = f[4];
        s->m_guiBorderSize[1] = f[5];
    } else if (key == "flareParams") {
        if (!Numbers(L, index, 3, v))
            return false;
        for (int i = 0; i < 3; ++i)
            s->m_flare[i] = static_cast<float>(v[i]);
    } else if (!c.glsl && key == "wrap") {
        return ReadWrap(c, index, 0);
    } else if (!c.glsl && key == "filter") {
        return ReadFilter(c, index, 0);
    } else if (!c.glsl && key == "texMap") {
        return ReadTexMap(c, index, 0);
    } else if (!c.glsl && key == "tcMod") {
        return ReadTcMods(c, index, 0);
    } else if (!c.glsl && key == "rgbGen") {
        return ReadRgbGen(c, index);
    } else if (c.glsl && key == "textures") {
        ReadTextures(c, index);
    } else if (c.glsl && key == "glslProgram") {
        if (lua_type(L, index) != LUA_TSTRING)
            return false;
        static_cast<ShaderStageGLSL*>(s)->SetProgramName(lua_tostring(L, index));
    } else if (c.glsl && key == "uniforms") {
        ReadUniforms(c, index);
    } else {
        // Unknown keys are reported here and return true, so they are not reported again as a
        // wrong type.
        Report(c, "Unrecognized command. ^13(%s, cmd: %s, shader: %s).\n", key.c_str());
    }
    return true;
}

// The stage list `listName` of the environment at env.
void ReadStageList(lua_State* L, int env, const char* listName, Shader* shader, const char* file, bool glsl)
{
    lua_getfield(L, env, listName);
    const int list = lua_gettop(L);
    // lua_objlen of a missing list is 0, so nothing is read; the list value is popped at the end
    // either way.
    const int n = static_cast<int>(lua_objlen(L, list));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, list, i);
        const int table = lua_gettop(L);
        if (lua_type(L, table) != LUA_TTABLE) {
            Console().PrintError("Table expected. ^13(%s, cmd: %s, shader: %s).\n", file, listName,
                                 shader->GetName());
            lua_pop(L, 1);
            continue;
        }
        // Each table of the list becomes a new stage, in list order; when no stage comes back, the
        // table is skipped.
        ShaderStage* stage = glsl ? shader->AddGLSLStage() : static_cast<ShaderStage*>(shader->AddFixedStage());
        if (!stage) {
            lua_pop(L, 1);
            continue;
        }
        const StageContext c = {L, file, shader->GetName(), stage, glsl};
        lua_pushnil(L);
        // Keys are visited in lua_next order, which the table decides, so keys that write the same
        // field, such as alphaTest and alphaFunc, are applied in no fixed order.
        while (lua_next(L, table) != 0) {
            const int value = lua_gettop(L);
            if (lua_type(L, value - 1) != LUA_TSTRING) {
                Console().PrintError("Skipped a key/value pair. Key was not a string. ^13(%s, %s, shader: %s).\n",
                                     file, glsl ? "GLSL Path" : "Fixed Path", shader->GetName());
            } else {
                const std::string key = lua_tostring(L, value - 1);
                if (!ReadStageKey(c, key, value))
                    WrongType(c, key.c_str());
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void RunBlock(lua_State* L, const std::string& code, Shader* shader, const char* file, int line)
{
    std::string message;
    const int top = lua_gettop(L);
    // The '=' prefix makes Lua use the rest as written in its messages, so errors begin with
    // file:shader instead of the chunk text.
    const std::string chunkName = std::string("=") + file + ":" + shader->GetName();
    if (!RunCode(L, code, chunkName, s_lshaderTable, message)) {
        Console().PrintError("Scripting error occured during shader parsing ^13(%s, line: %i).\n", file, line);
        Console().PrintError("%s\n", Program_EscapeLog(message.c_str()).c_str());
        // Whatever the block managed to add before it failed is dropped.
        shader->Reset();
        lua_settop(L, top);
        return;
    }
    const int env = lua_gettop(L);
    // rawget bypasses __index, so only what the block itself assigned counts and a constant name
    // cannot stand in for a missing list.
    lua_pushstring(L, "fixed");
    lua_rawget(L, env);
    const bool hasFixed = lua_type(L, -1) == LUA_TTABLE;
    lua_pop(L, 1);
    // A block without a fixed list adds no stages at all, even when it has a glsl list; the glsl
    // list is optional.
    if (!hasFixed) {
        Console().PrintError("No fixed path defined for shader ^13(%s, line: %i).\n", file, line);
        lua_settop(L, top);
        return;
    }
    ReadStageList(L, env, "fixed", shader, file, false);
    lua_pushstring(L, "glsl");
    lua_rawget(L, env);
    const bool hasGLSL = lua_type(L, -1) == LUA_TTABLE;
    lua_pop(L, 1);
    if (hasGLSL)
        ReadStageList(L, env, "glsl", shader, file, true);
    // Drops env and anything above the starting height.
    lua_settop(L, top);
}

// Scripts see errors as console lines while files are parsed.
class CScriptErrorsScope {
public:
    // The flag is saved on entry and restored by the destructor, so every return path out of a
    // loader restores it.
    CScriptErrorsScope() : m_saved(ScriptManager::GetInstance().m_fatalErrors)
    {
        ScriptManager::GetInstance().m_fatalErrors = false;
    }
    ~CScriptErrorsScope() { ScriptManager::GetInstance().m_fatalErrors = m_saved; }

private:
    bool m_saved;
};

std::string LowerToken(const std::string& text)
{
    std::string lower = text;
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return lower;
}

// Tokens of a marker line: characters outside space..'}' (but tabs and line
// ends) dropped, split at white space, lower-cased.
std::vector<std::string> MarkerTokens(const std::string& line)
{
    // Trace "#Shader\tWater " gives {"#shader", "water"}; '~' and any byte above 127 are dropped
    // without splitting the token.
    std::vector<std::string> tokens;
    std::string token;
    for (char ch : line) {
        const unsigned char u = static_cast<unsigned char>(ch);
        const bool space = u == ' ' || u == '\t' || u == '\r' || u == '\n';
        if (!space && (u < ' ' || u > '}'))
            continue;
        if (space) {
            if (!token.empty())
                tokens.push_back(LowerToken(token));
            token.clear();
        } else {
            token += ch;
        }
    }
    if (!token.empty())
        tokens.push_back(LowerToken(token));
    return tokens;
}

bool IsBlank(const std::string& line)
{
    for (char ch : line)
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n')
            return false;
    return true;
}

// Two lists of SCRIPTLOADER_MAX_SOURCES may name more sources than a program
// holds, and asking a full program for another is its assertion: the loader
// refuses the source as bad data instead. A source already attached is never
// one too many.
bool ProgramIsFullFor(const Program* program, const ProgramShader* shader)
{
    // Trace: a program holding 8 sources is offered a ninth distinct one, giving true; offered one
    // of its 8 again, it gives false. A null shader is never too many.
    if (!shader || program->GetNumShaders() < PROGRAM_MAX_SHADERS)
        return false;
    for (unsigned i = 0; i < program->GetNumShaders(); ++i)
        if (program->GetShader(i) == shader)
            return false;
    return true;
}

} // namespace

uint32_t ScriptLoader_ToGLuint(double value)
{
    // NaN fails value == value and gives 0.
    if (!(value == value))
        return 0;
    const double whole = std::trunc(value);
    // Beyond about ±9.2e18 the int64 cast would overflow, so such values give 0.
    if (whole >= 9.2e18 || whole <= -9.2e18)
        return 0;
    // Keeping the low 32 bits wraps: -1 gives 4294967295 and 4294967297 gives 1.
    return static_cast<uint32_t>(static_cast<int64_t>(whole));
}

void LShaderLoader_Prepare()
{
    // Without an interpreter nothing is built; the loaders report that case themselves.
    lua_State* L = LoaderState();
    if (!L)
        return;
    BuildTable(L, s_lshaderTable, s_lshaderConstants, sizeof(s_lshaderConstants) / sizeof(s_lshaderConstants[0]));
    BuildTable(L, s_glslTable, s_glslConstants, sizeof(s_glslConstants) / sizeof(s_glslConstants[0]));
}

void ParseLShaderFile(const char* path)
{
    std::string text;
    bool opened = false;
    // The whole file is read first; a missing file ends the parse with no shader touched.
    ReadWholeFile(path, text, opened);
    if (!opened) {
        Console().PrintError("Unable to open shader file %s.\n", path);
        return;
    }
    lua_State* L = LoaderState();
    if (!L) {
        Console().PrintError("Scripting error occured during shader parsing ^13(%s, line: %i).\n", path, 0);
        return;
    }
    CCLocaleScope locale;
    CScriptErrorsScope errors;
    // The tables are built here, so the constants exist even when Prepare was never called before.
    LShaderLoader_Prepare();

    int line = 0;
    int count = 0;
    bool collecting = false;
    bool skipping = false;
    int blockLine = 0;
    Shader* current = nullptr;
    std::string code;
    size_t start = 0;
    // One pass over the lines, in one of three states. Outside a block, only a '#shader name' line
    // matters; the other two states are collecting a block's code and skipping a block whose name
    // is taken. Both inner states end only at a line that is exactly '#endshader'.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string raw = text.substr(start, end - start);
        start = end + 1;
        // Everything after // is cut from every line, code lines included, so the Lua code never
        // sees it, even inside a string.
        const size_t comment = raw.find("//");
        if (comment != std::string::npos)
            raw.resize(comment);
        // A blank or comment-only line is skipped before line is advanced.
        if (IsBlank(raw))
            continue;
        const std::vector<std::string> tokens = MarkerTokens(raw);
        // Marker lines are compared by token, ignoring case: '  #EndShader  ' ends a block, while
        // '#endshader x' does not and is kept as code.
        const bool isEnd = tokens.size() == 1 && tokens[0] == "#endshader";
        if (skipping) {
            if (isEnd)
                skipping = false;
        } else if (collecting) {
            if (isEnd) {
                collecting = false;
                RunBlock(L, code, current, path, blockLine);
            } else {
                // Code lines are kept as written, minus the comment, not in their tokenized form.
                code += raw;
                code += '\n';
            }
        } else if (tokens.size() == 2 && tokens[0] == "#shader") {
            Shader* existing = Shaders().FindShader(tokens[1].c_str());
            // A name counts as taken only when the existing shader already has a stage; one with
            // no stages goes through CreateShader and Reset like a new one.
            if (existing && (existing->GetNumFixedStages() > 0 || existing->GetNumGLSLStages() > 0)) {
                Console().PrintError("A shader with this name already exists ^13(%s, line: %i).\n", path, line);
                skipping = true;
            } else {
                // count counts blocks started, including ones whose script later fails.
                ++count;
                current = Shaders().CreateShader(tokens[1].c_str());
                current->Reset();
                code.clear();
                collecting = true;
                blockLine = line;
            }
        }
        ++line;
    }
    // An unclosed last block is reported and never run.
    if (collecting)
        Console().PrintError("Unexpected end of file, shader not closed ^13(%s, line: %i).\n", path, line);
    if (count > 0)
        Console().Print(" ^5- ^15Shader: ^13%s^15, %i shader(s) parsed.^15\n", path, count);
}

void LoadProgramDescription(const char* path, Program* program)
{
    // A null or empty path, or a null program, does nothing.
    if (!path || !*path || !program)
        return;
    std::string text;
    bool opened = false;
    ReadWholeFile(path, text, opened);
    if (!opened) {
        Console().PrintError("Unable to open glsl file %s.\n", path);
        return;
    }
    // An empty file attaches nothing and is not an error.
    if (text.empty())
        return;
    lua_State* L = LoaderState();
    if (!L) {
        Console().PrintError("Scripting error occured during shader parsing ^13(%s).\n", path);
        return;
    }
    CCLocaleScope locale;
    CScriptErrorsScope errors;
    LShaderLoader_Prepare();
    const int top = lua_gettop(L);
    std::string message;
    // The chunk runs with the attribute-kind constants, so ATTRIBUTE_TANGENT reads as 1.
    if (!RunCode(L, text, std::string("=") + path, s_glslTable, message)) {
        Console().PrintError("Scripting error occured during shader parsing ^13(%s).\n", path);
        Console().PrintError("%s\n", Program_EscapeLog(message.c_str()).c_str());
        lua_settop(L, top);
        return;
    }
    const int env = lua_gettop(L);
    lua_pushnil(L);
    // Every global the description assigned is visited; keys other than vertexShaders,
    // fragmentShaders and attributes are ignored without a message.
    while (lua_next(L, env) != 0) {
        const int value = lua_gettop(L);
        if (lua_type(L, value - 1) != LUA_TSTRING) {
            Console().PrintError("Skipped a key/value pair. Key was not a string. ^13(%s, %s).\n", path,
                                 "Globals Parser");
            lua_pop(L, 1);
            continue;
        }
        const std::string key = lua_tostring(L, value - 1);
        // Each string names a source, fetched through the manager by path and compiled as the
        // list's type; non-string elements are reported and skipped.
        if (key == "vertexShaders" || key == "fragmentShaders") {
            const GLenum type = key == "vertexShaders" ? GL_VERTEX_SHADER_ARB : GL_FRAGMENT_SHADER_ARB;
            if (lua_type(L, value) != LUA_TTABLE) {
                Console().PrintError("Incorrect parameter type. ^13(%s, cmd: %s).\n", path, key.c_str());
            } else if (lua_objlen(L, value) > SCRIPTLOADER_MAX_SOURCES) {
                Console().PrintError("Too many shaders defined. ^13(%s, cmd: %s).\n", path, key.c_str());
            } else {
                const int n = static_cast<int>(lua_objlen(L, value));
                for (int i = 1; i <= n; ++i) {
                    lua_rawgeti(L, value, i);
                    if (lua_type(L, -1) == LUA_TSTRING) {
                        ProgramShader* shader = Programs().GetProgramShader(lua_tostring(L, -1), type);
                        // Both lists feed the same program, so the limit is checked for each
                        // source against what is already attached.
                        if (ProgramIsFullFor(program, shader))
                            Console().PrintError("Too many shaders defined. ^13(%s, cmd: %s).\n", path, key.c_str());
                        else
                            program->AttachShader(shader);
                    } else
                        Console().PrintError("String expected. ^13(%s, cmd: %s).\n", path, key.c_str());
                    lua_pop(L, 1);
                }
            }
        } else if (key == "attributes") {
            if (lua_type(L, value) != LUA_TTABLE) {
                Console().PrintError("Incorrect parameter type. ^13(%s, cmd: %s).\n", path, key.c_str());
            } else if (lua_objlen(L, value) > SCRIPTLOADER_MAX_LIST) {
                Console().PrintError("Too many attributes defined. ^13(%s, cmd: %s).\n", path, key.c_str());
            } else {
                const int n = static_cast<int>(lua_objlen(L, value));
                for (int i = 1; i <= n; ++i) {
                    lua_rawgeti(L, value, i);
                    const int entry = lua_gettop(L);
                    if (lua_type(L, entry) != LUA_TTABLE) {
                        Console().PrintError("Table expected. ^13(%s, cmd: %s).\n", path, key.c_str());
                    } else {
                        lua_rawgeti(L, entry, 1);
                        lua_rawgeti(L, entry, 2);
                        // Element 1 and element 2 are both pushed, so the name sits at -2 and the
                        // kind at -1. An entry must be exactly {name, kind} with a whole kind from
                        // 0 to 2: {"tangent", ATTRIBUTE_TANGENT} passes, while {"w", 1.5} or {"w",
                        // 2, 0} is refused.
                        const bool shape = lua_objlen(L, entry) == 2 && lua_type(L, -2) == LUA_TSTRING &&
                                           lua_type(L, -1) == LUA_TNUMBER;
                        const double kind = shape ? lua_tonumber(L, -1) : -1.0;
                        // The list may hold SCRIPTLOADER_MAX_LIST entries, the
                        // program fewer: one more would be its assertion.
                        if (!(shape && kind >= 0 && kind <= 2 && kind == std::trunc(kind)))
                            Console().PrintError("Incorrect parameter type. ^13(%s, cmd: %s).\n", path, "attributes");
                        else if (program->GetNumAttributes() >= PROGRAM_MAX_ATTRIBUTES)
                            Console().PrintError("Too many attributes defined. ^13(%s, cmd: %s).\n", path, key.c_str());
                        else
                            program->AddAttribute(lua_tostring(L, -2), static_cast<int>(kind));
                        // Pops the two elements; the pop after it drops the entry itself on both
                        // paths.
                        lua_pop(L, 2);
                    }
                    lua_pop(L, 1);
                }
            }
        }
        lua_pop(L, 1);
    }
    // Drops env.
    lua_settop(L, top);
}
