#pragma once

// The end of a benchmark program whose main sets up what its cases stand on first (the managed
// runtime, registered cases): runs the cases the command line selects. 1 for an argument the
// benchmark library does not know, else 0.

#include <benchmark/benchmark.h>

inline int RunSelectedBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
