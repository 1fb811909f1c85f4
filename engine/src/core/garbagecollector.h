// The garbage collector: a list of named clean-up functions. In this engine
// collection runs at shutdown, silently; "Slot Callbacks" deletes released slots.
#pragma once

#include <string>
#include <vector>

#include "core/singleton.h"

// Frees what it can; returns the number of bytes freed.
typedef int (*CollectorFunction)();

class CGarbageCollector : public CSingleton<CGarbageCollector> {
public:
    CGarbageCollector();
    ~CGarbageCollector();

    void AddCollector(CollectorFunction function, const char* name);
    // Runs every collector in order; when verbose, reports each non-zero result.
    void Collect();
    // Silences the collector, collects once more and removes every collector.
    void Shutdown();

    void SetVerbose(bool verbose) { m_verbose = verbose; }
    size_t GetNumCollectors() const { return m_collectors.size(); }

private:
    struct Collector {
        CollectorFunction function;
        std::string name;
    };
    bool m_verbose = true;
    std::vector<Collector> m_collectors;
};

inline CGarbageCollector& GarbageCollector()
{
    return CGarbageCollector::GetInstance();
}
