#include "support/hostile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "support/testsupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_UNDER_ASAN 1
#endif
#endif

#ifdef TEST_UNDER_ASAN
#define TEST_STRINGIFY2(x) #x
#define TEST_STRINGIFY(x) TEST_STRINGIFY2(x)
// Read by the ASan runtime at start-up; ASAN_OPTIONS from the environment
// still adds to it. allocator_may_return_null stays off: an allocation above
// the cap is reported and ends the test, it is never quietly refused.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options()
{
    return "max_allocation_size_mb=" TEST_STRINGIFY(TEST_MAX_ALLOCATION_MB);
}
#endif

#ifndef TEST_UNDER_ASAN
namespace {

// Bytes of address space the process uses now, from /proc/self/statm.
unsigned long long AddressSpaceInUse()
{
    unsigned long long pages = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages;
    return pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

} // namespace
#endif

CMemoryCap::CMemoryCap()
{
#ifndef TEST_UNDER_ASAN
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    m_previous = limit.rlim_cur;
    rlim_t cap = AddressSpaceInUse() + static_cast<rlim_t>(TEST_MAX_ALLOCATION_MB) * 1024 * 1024;
    if (limit.rlim_max != RLIM_INFINITY && cap > limit.rlim_max)
        cap = limit.rlim_max;
    limit.rlim_cur = cap;
    m_set = setrlimit(RLIMIT_AS, &limit) == 0;
    EXPECT_TRUE(m_set) << "the memory cap could not be set";
#endif
}

CMemoryCap::~CMemoryCap()
{
    if (!m_set)
        return;
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0) {
        limit.rlim_cur = static_cast<rlim_t>(m_previous);
        setrlimit(RLIMIT_AS, &limit);
    }
}

CWatchdog::CWatchdog(unsigned seconds)
{
    alarm(seconds);
}

CWatchdog::~CWatchdog()
{
    alarm(0);
}

std::string HostileFixture(const std::string& name)
{
    return std::string(VORLUME_FIXTURES) + "/hostile/" + name;
}

void CopyHostileFixtures(const std::string& folder, const std::initializer_list<const char*>& names)
{
    for (const char* name : names) {
        const std::string data = ReadFileText(HostileFixture(name));
        ASSERT_FALSE(data.empty()) << "missing fixture " << name;
        WriteFileText(folder + "/" + name, data);
    }
}
