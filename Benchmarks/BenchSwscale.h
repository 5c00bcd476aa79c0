#pragma once

// libswscale as a benchmark baseline: one square image converted (and scaled, when the sides
// differ) per iteration, the context made once outside the timed loop. Only for benchmarks built
// with BENCH_HAVE_SWSCALE.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

inline void RunSwscale(benchmark::State& state, const std::vector<uint8_t>& source, int fromSide, AVPixelFormat from,
                       int fromBytes, int toSide, AVPixelFormat to, int toBytes, int flags)
{
    std::vector<uint8_t> target(size_t(toSide) * size_t(toSide) * size_t(toBytes));
    SwsContext* context = sws_getContext(fromSide, fromSide, from, toSide, toSide, to, flags, nullptr, nullptr, nullptr);
    if (context == nullptr)
        return state.SkipWithError("libswscale refused the conversion");
    const uint8_t* srcPlanes[1] = {source.data()};
    uint8_t* dstPlanes[1] = {target.data()};
    const int srcStride[1] = {fromSide * fromBytes};
    const int dstStride[1] = {toSide * toBytes};
    for (auto _ : state)
    {
        if (sws_scale(context, srcPlanes, srcStride, 0, fromSide, dstPlanes, dstStride) != toSide)
            state.SkipWithError("libswscale wrote fewer rows");
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    sws_freeContext(context);
    state.SetItemsProcessed(int64_t(state.iterations()) * toSide * toSide);
}
