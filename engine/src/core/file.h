// CFile: the engine's file object.
//
// It reads and writes either through the virtual file system (paths relative to
// the search paths, archives included) or directly on the operating system's
// files with the path taken as it is. The mode is chosen at construction:
// resource loaders use the VFS, the console's buffer file and user-chosen
// effect files go direct. Destroying an open CFile closes it.
#pragma once

#include <cstdio>

#define FILE_PRINTF_MAX 1024 // Printf output longer than 1023 characters is not written

class CFile {
public:
    explicit CFile(bool direct = false);
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Size of the file at path in bytes; 0 when it cannot be found.
    long Length(const char* path);
    // fopen-style mode ("rb", "wt", ...); returns whether the file opened.
    bool Open(const char* path, const char* mode);
    int Read(void* buffer, int length);        // bytes read, -1 on error
    int Write(const void* data, int length);   // bytes written, -1 on error
    // Formats in the C locale; returns the length written (-1 when writing
    // fails), 0 when too long, in which case nothing is written.
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int GetChar();                             // 0..255, or -1 at the end
    bool Eof();
    int Error();                               // direct: the error indicator; VFS: 0
    int Seek(long offset, int origin);
    long Tell();
    void Close();
    bool IsOpen() const;
    bool IsDirect() const { return m_direct; }

private:
    bool m_direct;
    FILE* m_file = nullptr; // direct mode
    int m_handle = 0;       // VFS mode
};
