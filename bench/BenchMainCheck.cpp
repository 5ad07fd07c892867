// Two cases for the test of the benchmarks' main (BenchMain.cpp): one that runs and one that
// reports an error, as a case whose work failed does.

#include <benchmark/benchmark.h>

namespace {

void BM_Passes(benchmark::State& AState)
{
    for (auto _ : AState) benchmark::DoNotOptimize(AState.iterations());
}
BENCHMARK(BM_Passes);

void BM_ReportsAnError(benchmark::State& AState)
{
    for (auto _ : AState) benchmark::DoNotOptimize(AState.iterations());
    AState.SkipWithError("the work of the case failed");
}
BENCHMARK(BM_ReportsAnError);

} // namespace
