#pragma once
// What every benchmark program shares so that a set-up that failed never passes for a figure: a
// benchmark checks what it set up (a face opened, a page's character count, pictures made, bytes
// decoded, a server that answered) and ends with an error instead of a time, and the program then
// exits with status 1 naming each benchmark that failed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace velorin::bench {

// True when `holds` is false: the running benchmark then ends with `what` as its error, so that the
// caller returns at once, e.g.
//   if (setUpFails(state, font != nullptr, "the font does not open")) return;
[[nodiscard]] bool setUpFails(benchmark::State& state, bool holds, const std::string& what);

// The same for a count the benchmark is defined by: "pages laid out: 46, expected 238".
[[nodiscard]] bool countDiffers(benchmark::State& state, const std::string& what, int64_t counted,
                                int64_t expected);

// Runs the benchmarks the command line selects, as Google Benchmark's own main does, and returns the
// program's exit status: 1 when an argument is not understood, when no benchmark matches the filter
// or when one ended with an error (each named on standard error), 0 otherwise.
int runBenchmarks(int argc, char** argv);

// For a program that prints its own figures: writes "PROGRAM: WHAT" on standard error and exits
// with status 1.
[[noreturn]] void failSetUp(const char* program, const std::string& what);

}  // namespace velorin::bench
