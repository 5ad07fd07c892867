// The main of every benchmark program: Google Benchmark's own, but a program in which a case
// reported an error (SkipWithError) ends with 1 and names the case on the error stream, so that
// make bench, which runs every program, names the program whose case failed.

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Shows every run as the reporter the flags chose, and notes the cases that reported an error.
class TErrorNotingReporter final : public benchmark::BenchmarkReporter {
public:
    explicit TErrorNotingReporter(benchmark::BenchmarkReporter& AShown) : FShown(AShown) {}

    bool ReportContext(const Context& AContext) override { return FShown.ReportContext(AContext); }
    void ReportRuns(const std::vector<Run>& AReports) override
    {
        for (const Run& run : AReports)
            if (run.error_occurred) FFailed.push_back(run.benchmark_name() + ": " + run.error_message);
        FShown.ReportRuns(AReports);
    }
    void Finalize() override { FShown.Finalize(); }

    const std::vector<std::string>& Failed() const { return FFailed; }

private:
    benchmark::BenchmarkReporter& FShown;
    std::vector<std::string> FFailed;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The library keeps its default reporter for the whole process.
    TErrorNotingReporter reporter(*benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.Failed().empty()) return 0;
    for (const std::string& failed : reporter.Failed()) std::cerr << argv[0] << ": failed: " << failed << '\n';
    return 1;
}
