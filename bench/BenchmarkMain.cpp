// The main of the Google Benchmark programs. Google Benchmark answers --help itself (it prints
// its flags and exits 0); an argument it does not know ends the program as a usage error does
// in every program of the project, with 2 rather than BENCHMARK_MAIN's 1.
#include <benchmark/benchmark.h>

#include "commandline/ParseArguments.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return frogjump::commandline::USAGE_ERROR;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
