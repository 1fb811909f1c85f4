// The reader of .shader scripts: fixed-function materials as keyword lines.
//
// A script is a list of shaders, each a name line followed by a braced block
// of shader-level commands and braced stage blocks, one command per line.
// Letters are lower-cased as they are read; "#" and "//" start comments; the
// line number of messages counts non-empty lines only. Every problem is one
// console error with the file name and that line number, and reading goes on
// with the next line. Numbers are read in the C locale whatever the process
// locale is.
//
// A closing brace ends its shader: a later block without a name line is read
// and ignored instead of adding stages to the shader before it.
// GL thread (it creates shaders through the shader manager).
#pragma once

// Builds the character table; LoadAll runs it before the first file, and
// ParseShaderFile runs it itself when nobody did.
void ShaderParser_Prepare();
// Reads one file through the virtual file system into the shader manager.
void ParseShaderFile(const char* path);
