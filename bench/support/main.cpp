// The main of a benchmark program that needs nothing after its runs: it exits with an error when a
// benchmark's set-up failed.
#include "setup_check.h"

int main(int argc, char** argv) { return velorin::bench::runBenchmarks(argc, argv); }
