// The console's print pipeline (format, signal, buffer trimming, colour
// stripping, display rebuild, echo) against a baseline that only formats,
// trims and appends, and a registry assignment against a plain map lookup and
// scan. The baseline of each pair runs first; the engine run reports
// x_baseline, its time per operation over the baseline's.
// Standard output goes to /dev/null so a terminal does not skew the echo.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "core/console.h"
#include "core/registry.h"

namespace {

double s_printBaseline = 0;    // ns per operation
double s_registryBaseline = 0; // ns per operation

template <typename Body>
double NanosecondsPerOperation(benchmark::State& state, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return ns / static_cast<double>(state.iterations());
}

void BM_PrintBaseline(benchmark::State& state)
{
    std::string buffer;
    char line[256];
    int i = 0;
    s_printBaseline = NanosecondsPerOperation(state, [&]() {
        std::snprintf(line, sizeof(line), "^5 - ^15Line ^13%i^15 of the benchmark\n", i++);
        if (buffer.size() > 65000)
            buffer.erase(0, buffer.find('\n', 100) + 1);
        buffer += line;
        benchmark::DoNotOptimize(buffer.data());
    });
}
BENCHMARK(BM_PrintBaseline);

void BM_ConsolePrint(benchmark::State& state)
{
    Console().Initialize(65535, 255, 24, 64, 32);
    std::FILE* out = std::freopen("/dev/null", "w", stdout);
    (void)out;
    int i = 0;
    const double ns = NanosecondsPerOperation(
        state, [&]() { Console().Print("^5 - ^15Line ^13%i^15 of the benchmark\n", i++); });
    if (s_printBaseline > 0)
        state.counters["x_baseline"] = ns / s_printBaseline;
    Console().Free();
}
BENCHMARK(BM_ConsolePrint);

void BM_RegistryBaseline(benchmark::State& state)
{
    std::unordered_map<std::string, int*> variables;
    int value = 0;
    variables["bench_value"] = &value;
    const char* line = "bench_value 12345";
    s_registryBaseline = NanosecondsPerOperation(state, [&]() {
        std::string word(line, 11);
        auto found = variables.find(word);
        if (found != variables.end())
            std::sscanf(line + 12, "%i", found->second);
        benchmark::DoNotOptimize(value);
    });
}
BENCHMARK(BM_RegistryBaseline);

void BM_RegistryExecuteVariable(benchmark::State& state)
{
    Console().Initialize(65535, 255, 24, 64, 32);
    int value = 0;
    Registry().AddVariable("bench_value", &value, 'i', 0, 1000000);
    const double ns = NanosecondsPerOperation(state, [&]() { Registry().Execute("bench_value 12345", false); });
    if (s_registryBaseline > 0)
        state.counters["x_baseline"] = ns / s_registryBaseline;
    Registry().RemoveVariable("bench_value");
    Console().Free();
}
BENCHMARK(BM_RegistryExecuteVariable);

} // namespace

BENCHMARK_MAIN();
