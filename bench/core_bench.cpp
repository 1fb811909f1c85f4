// The console's print pipeline (format, signal, buffer trimming, colour
// stripping, display rebuild) against a baseline that only formats and appends.
// Standard output goes to /dev/null during the run so terminals do not skew it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/console.h"
#include "core/registry.h"

namespace {

void BM_ConsolePrint(benchmark::State& state)
{
    Console().Initialize(65535, 255, 24, 64, 32);
    FILE* saved = std::freopen("/dev/null", "w", stdout);
    (void)saved;
    int i = 0;
    for (auto _ : state)
        Console().Print("^5 - ^15Line ^13%i^15 of the benchmark\n", i++);
    Console().Free();
}
BENCHMARK(BM_ConsolePrint);

void BM_BaselineFormatAppend(benchmark::State& state)
{
    std::string buffer;
    char line[256];
    int i = 0;
    for (auto _ : state) {
        std::snprintf(line, sizeof(line), "^5 - ^15Line ^13%i^15 of the benchmark\n", i++);
        if (buffer.size() > 65000)
            buffer.erase(0, buffer.find('\n', 100) + 1);
        buffer += line;
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_BaselineFormatAppend);

void BM_RegistryExecuteVariable(benchmark::State& state)
{
    Console().Initialize(65535, 255, 24, 64, 32);
    int value = 0;
    RegistryVariableDesc desc;
    desc.name = "bench_value";
    desc.storage = &value;
    desc.type = 'i';
    desc.maximum = 1000000;
    Registry().AddVariable(desc);
    for (auto _ : state)
        Registry().Execute("bench_value 12345", false);
    Registry().RemoveVariable("bench_value");
    Console().Free();
}
BENCHMARK(BM_RegistryExecuteVariable);

} // namespace

BENCHMARK_MAIN();
