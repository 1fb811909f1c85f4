// The script-table loaders: .lshader materials and .glsl program descriptions.
//
// Both formats are Lua code run through the script manager's interpreter. A
// .lshader file holds blocks between "#shader name" and "#endshader" lines;
// each block assigns a table `fixed` (fixed-function stages) and optionally
// `glsl` (GLSL stages). A .glsl file assigns `vertexShaders`,
// `fragmentShaders` and `attributes` of one program. Each block (or file) is
// loaded as a chunk of its own, and runs with a fresh private environment
// whose missing names come from a table of constants (GL enums and the
// engine's codes), so a block cannot reach or change the interpreter's
// globals, another block's tables, or run code outside its environment.
//
// Code lines keep every byte as written (Lua's "~=", text in any encoding);
// only the "#shader"/"#endshader" marker lines are read as tokens. "//" starts
// a comment on every line. A block whose code fails to load or raises an
// error at run time is reported with the file, line and shader name and
// leaves its shader without stages; script errors never end the process.
// Every other problem is one console error with the file, key and shader,
// and the rest is still read.
// GL thread (the loaders create shaders and programs).
#pragma once

#include <cstdint>

class Program;

// Builds the constant tables when the interpreter has none (LoadAll runs it).
void LShaderLoader_Prepare();
// Reads one .lshader file through the virtual file system into the shader manager.
void ParseLShaderFile(const char* path);
// Reads a .glsl description, attaching its sources to program and adding its
// attributes. An empty path or an empty file does nothing.
void LoadProgramDescription(const char* path, Program* program);
// A Lua number as a GL enum or mask: truncated toward zero and wrapped to 32
// bits; NaN and numbers beyond 64-bit range give 0.
uint32_t ScriptLoader_ToGLuint(double value);
