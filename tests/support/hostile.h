// Limits for tests that feed readers hostile input (a file of a few dozen
// bytes that asks for gigabytes or hours), so that a reader which obeys such
// a file fails the test instead of taking the machine with it.
//
// Memory: under AddressSanitizer, whose shadow memory reserves terabytes of
// address space, an address-space limit cannot work. There the executable
// that links this file sets ASan's own cap instead: any single allocation
// above TEST_MAX_ALLOCATION_MB ends the process with a report naming the
// allocation. Every fault these tests guard against is one such allocation.
// Without ASan, CMemoryCap limits the address space while it lives.
//
// Time: CWatchdog ends the process if a test is still running after the
// given seconds; it guards against hangs (exponential backtracking, runaway
// recursion), it does not measure speed.
#pragma once

#include <string>

#define TEST_MAX_ALLOCATION_MB 128

// Limits the process's address space to what it uses now plus
// TEST_MAX_ALLOCATION_MB while it lives (without AddressSanitizer; under it
// the allocation cap above holds for the whole process instead).
class CMemoryCap {
public:
    CMemoryCap();
    ~CMemoryCap();
    CMemoryCap(const CMemoryCap&) = delete;
    CMemoryCap& operator=(const CMemoryCap&) = delete;

private:
    bool m_set = false;
    unsigned long long m_previous = 0; // soft limit before, restored after
};

// Ends the process with SIGALRM after seconds unless destroyed first.
class CWatchdog {
public:
    explicit CWatchdog(unsigned seconds);
    ~CWatchdog();
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;
};

// Path of a file of tests/fixtures/hostile (made by its make-fixtures.py).
std::string HostileFixture(const std::string& name);
// Copies the named hostile fixtures into folder.
void CopyHostileFixtures(const std::string& folder, const std::initializer_list<const char*>& names);
