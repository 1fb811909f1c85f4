// Locale-independent numbers.
//
// The process locale may use a decimal comma (GTK sets it from the
// environment), but every number the engine writes or reads, in files and on
// the console, uses the C conventions. CCLocaleScope switches the calling thread
// to the C locale for its lifetime; the helpers below use it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <locale.h>

class CCLocaleScope {
public:
    CCLocaleScope();
    ~CCLocaleScope();
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// vsnprintf / snprintf in the C locale.
int CLocale_VFormat(char* buffer, size_t size, const char* format, va_list args);
int CLocale_Format(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// sscanf in the C locale.
int CLocale_Scan(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));
// strtod in the C locale; end as for strtod.
double CLocale_ToDouble(const char* text, char** end = nullptr);
