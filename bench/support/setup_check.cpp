/*
 * Carries a benchmark's set-up failure through to the exit status. setUpFails marks the running
 * benchmark with SkipWithError. The reporter wrapped around the default display passes all output
 * through and collects every run that ended with an error. runBenchmarks turns those errors, or a
 * filter that matched nothing, into status 1.
 */
#include "setup_check.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace velorin::bench {

bool setUpFails(benchmark::State& state, bool holds, const std::string& what) {
    if (!holds) state.SkipWithError(what.c_str());
    return !holds;
}

bool countDiffers(benchmark::State& state, const std::string& what, int64_t counted, int64_t expected) {
    return setUpFails(state, counted == expected,
                      what + ": " + std::to_string(counted) + ", expected " + std::to_string(expected));
}

namespace {

// Reports as the reporter the command line asks for does, and keeps the benchmarks that ended with
// an error: Google Benchmark prints them among the figures but still exits with 0.
class CErrorKeepingReporter : public benchmark::BenchmarkReporter {
public:
    explicit CErrorKeepingReporter(benchmark::BenchmarkReporter* display) : display_(display) {}

    bool ReportContext(const Context& context) override {
        // Hands the display the output and error streams the framework gave this wrapper, before
        // any run is reported.
        display_->SetOutputStream(&GetOutputStream());
        display_->SetErrorStream(&GetErrorStream());
        return display_->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) errors.push_back(run.benchmark_name() + ": " + run.error_message);
        }
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }

    std::vector<std::string> errors;

private:
    // Owns the reporter that CreateDefaultDisplayReporter returns.
    std::unique_ptr<benchmark::BenchmarkReporter> display_;
};

}  // namespace

int runBenchmarks(int argc, char** argv) {
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CErrorKeepingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    const size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter);
    // Read before Shutdown, for the message printed when nothing matched.
    const std::string filter = benchmark::GetBenchmarkFilter();
    benchmark::Shutdown();
    // Zero matched benchmarks fail even with no error recorded, so a misspelt filter does not pass
    // silently.
    if (matched == 0) {
        std::fprintf(stderr, "%s: no benchmark matches the filter \"%s\"\n", program.c_str(), filter.c_str());
        return 1;
    }
    for (const std::string& error : reporter.errors) {
        std::fprintf(stderr, "%s: failed: %s\n", program.c_str(), error.c_str());
    }
    return reporter.errors.empty() ? 0 : 1;
}

// std::exit skips the rest of the caller's main, though static destructors still run.
void failSetUp(const char* program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    std::exit(1);
}

}  // namespace velorin::bench
