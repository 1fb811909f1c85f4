/*
 * Formats, scans and reads numbers in the C locale whatever locale the process uses. CCLocaleScope
 * switches this thread to one shared C locale for its lifetime and restores the previous one. The
 * formatting and scanning helpers run inside such a scope.
 */
#include "core/clocale.h"

#include <cstdio>
#include <cstdlib>

namespace {

locale_t CLocale()
{
    // Created once, on the first call, and shared by every thread.
    static locale_t s_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return s_locale;
}

} // namespace

// uselocale returns this thread's previous locale, and the destructor reinstates it.
CCLocaleScope::CCLocaleScope() : m_previous(uselocale(CLocale())) {}

CCLocaleScope::~CCLocaleScope()
{
    uselocale(m_previous);
}

int CLocale_VFormat(char* buffer, size_t size, const char* format, va_list args)
{
    CCLocaleScope scope;
    return std::vsnprintf(buffer, size, format, args);
}

int CLocale_Format(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = CLocale_VFormat(buffer, size, format, args);
    va_end(args);
    return result;
}

int CLocale_Scan(const char* text, const char* format, ...)
{
    CCLocaleScope scope;
    va_list args;
    va_start(args, format);
    int result = std::vsscanf(text, format, args);
    va_end(args);
    return result;
}

double CLocale_ToDouble(const char* text, char** end)
{
    // strtod_l takes the locale directly, so no scope is needed here.
    return strtod_l(text, end, CLocale());
}
