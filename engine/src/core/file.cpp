/*
 * Implements CFile by sending each call either to a C standard stream or to a virtual file system
 * handle, as chosen at construction, so at most one of the two is set at a time. Open closes any
 * earlier file first. Read, Write, GetChar, Seek and Tell return -1 when nothing is open, and Eof
 * returns true. Length does not need an open file and looks the path up in the same place Open
 * would.
 */
#include "core/file.h"

#include <sys/stat.h>

#include <cstdarg>

#include "core/clocale.h"
#include "core/vfs.h"

CFile::CFile(bool direct) : m_direct(direct) {}

CFile::~CFile()
{
    Close();
}

long CFile::Length(const char* path)
{
    if (!m_direct)
        return vfs_filelength(path);
    // A directory opens for reading here but has no length of its own.
    struct stat info;
    // A null path or a failed stat also gives 0, as Length promises for a file that cannot be
    // found.
    if (!path || stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<long>(info.st_size);
}

bool CFile::Open(const char* path, const char* mode)
{
    Close();
    // fopen is never called with a null path or mode; either one gives a closed file and a false
    // result.
    if (m_direct)
        m_file = path && mode ? std::fopen(path, mode) : nullptr;
    else
        m_handle = vfs_fopen(path, mode);
    return IsOpen();
}

int CFile::Read(void* buffer, int length)
{
    if (!IsOpen() || length < 0)
        return -1;
    if (m_direct)
        return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), m_file));
    return vfs_fread(m_handle, buffer, length);
}

int CFile::Write(const void* data, int length)
{
    if (!IsOpen() || length < 0)
        return -1;
    if (m_direct)
        return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(length), m_file));
    return vfs_fwrite(m_handle, data, length);
}

int CFile::Printf(const char* format, ...)
{
    char buffer[FILE_PRINTF_MAX];
    va_list args;
    va_start(args, format);
    int length = CLocale_VFormat(buffer, sizeof(buffer), format, args);
    va_end(args);
    // Cut text would pass for complete text in the file: write all or nothing.
    if (length <= 0 || length >= FILE_PRINTF_MAX)
        return 0;
    // Write returns -1 when nothing is open, and Printf passes that on after formatting.
    return Write(buffer, length);
}

int CFile::GetChar()
{
    if (!IsOpen())
        return -1;
    if (m_direct)
        return std::fgetc(m_file);
    return vfs_fgetc(m_handle);
}

bool CFile::Eof()
{
    if (!IsOpen())
        return true;
    if (m_direct)
        return std::feof(m_file) != 0;
    return vfs_feof(m_handle) != 0;
}

int CFile::Error()
{
    return m_direct && m_file ? std::ferror(m_file) : 0;
}

int CFile::Seek(long offset, int origin)
{
    if (!IsOpen())
        return -1;
    // Any non-zero fseek result is reported as -1.
    if (m_direct)
        return std::fseek(m_file, offset, origin) == 0 ? 0 : -1;
    return vfs_fseek(m_handle, offset, origin);
}

long CFile::Tell()
{
    if (!IsOpen())
        return -1;
    if (m_direct)
        return std::ftell(m_file);
    return vfs_ftell(m_handle);
}

void CFile::Close()
{
    if (m_file)
        std::fclose(m_file);
    if (m_handle)
        vfs_fclose(m_handle);
    // Both members are reset whether or not they were set, so calling Close twice, or from the
    // destructor after an explicit Close, does nothing more.
    m_file = nullptr;
    m_handle = 0;
}

bool CFile::IsOpen() const
{
    return m_file != nullptr || m_handle != 0;
}
