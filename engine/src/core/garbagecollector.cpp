/*
 * Keeps named clean-up functions in the order they were added and runs them in that order. The
 * instance is created during static initialization. Shutdown, which the destructor also runs,
 * turns off reporting before one last run and then empties the list.
 */
#include "core/garbagecollector.h"

#include "core/console.h"

[[maybe_unused]] static const bool s_created = (CGarbageCollector::GetInstance(), true);

CGarbageCollector::CGarbageCollector() = default;

CGarbageCollector::~CGarbageCollector()
{
    Shutdown();
}

void CGarbageCollector::AddCollector(CollectorFunction function, const char* name)
{
    m_collectors.push_back({function, name ? name : ""});
}

void CGarbageCollector::Collect()
{
    for (const Collector& collector : m_collectors) {
        int freed = collector.function();
        if (m_verbose && freed != 0)
            Console().Print("Garbage Collector: Removed %i bytes from %s\n", freed, collector.name.c_str());
    }
}

void CGarbageCollector::Shutdown()
{
    m_verbose = false;
    Collect();
    m_collectors.clear();
}
