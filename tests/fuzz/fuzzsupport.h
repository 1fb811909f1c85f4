// The engine set-up shared by the fuzz targets of tests/fuzz/.
//
// Each target is one LLVMFuzzerTestOneInput that hands its bytes to a reader
// of outside data through the entry point the program uses when a user opens
// such a file. FuzzStart brings up the least of the engine those readers
// need, once per process: the console (its messages go to standard output
// and error as in the command-line host), the registry and console commands,
// and the virtual file system on a private, empty temporary data folder,
// which is removed at exit. There is no GL context: readers that build GL
// objects are entered where the data is parsed.
//
// Bad data must never reach the fatal-error path: the message-box handler
// installed here prints the fatal text and aborts, so the fuzzer and the
// replay driver both report it as a finding with its input.
//
// The same target files build two ways: linked with libFuzzer by
// scripts/fuzz.sh (clang, into build-fuzz/), and linked with replaymain.cpp by
// the normal test build, whose ctest tests replay the committed corpora.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Starts console, registry and file system once; later calls do nothing.
void FuzzStart();

// The private data folder (an operating-system path), the file system's only search path.
const std::string& FuzzDataDir();

// Writes the bytes to name inside the data folder and returns its
// operating-system path. The file system sees it at once as name.
std::string FuzzWriteFile(const char* name, const uint8_t* data, size_t size);

// Writes the bytes as the archive fuzz.zip in the data folder and restarts
// the file system on it, so the archive is mounted as a user's would be.
// Returns vfs_startup's answer.
int FuzzMountArchive(const uint8_t* data, size_t size);

// Every name the file system lists, files on disk and archived ones alike.
void FuzzListFiles(void (*visit)(const char* name, void* context), void* context);

// The bytes as text, cut at the first NUL as a reader of C strings sees them.
std::string FuzzText(const uint8_t* data, size_t size);
