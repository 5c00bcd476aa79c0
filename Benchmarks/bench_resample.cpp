// The image resampler on RGBA8 against libswscale's bicubic RGBA scaling (/Swscale, the context made
// once outside the timed loop) and the direct double-precision reference the tests check it with
// (/Reference): BM_Shrink2048To1024 (Mitchell, linear), BM_Grow512To1024 (Catmull-Rom), and
// BM_Shrink2048To1024Srgb/Engine, the same shrink with sRGB colour. /Swscale is left out of a build
// without libswscale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/GfxDevice/Formats/ImageResampler.h"
#include "Runtime/GfxDevice/Formats/Tests/ImageResamplerReference.h"

#if defined(BENCH_HAVE_SWSCALE)
#include "Benchmarks/BenchSwscale.h"
#endif

namespace
{
// A linear congruential generator with a fixed seed fills the image, so calls with the same side
// give the same bytes and the compared scalers read identical input.
std::vector<uint8_t> RandomImage(int side)
{
    std::vector<uint8_t> bytes(size_t(side) * size_t(side) * 4);
    uint32_t x = 1234567u;
    for (uint8_t& b : bytes)
    {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of a generator modulo 2^32 repeat quickly;
        // the lowest one merely alternates.
        b = uint8_t(x >> 16);
    }
    return bytes;
}

// Lambdas without captures convert to plain function pointers; both ignore the user pointer, which
// is null here.
const ResampleAllocator kMalloc = {[](size_t size, void*) { return std::malloc(size); },
                                   [](void* pointer, void*) { std::free(pointer); }, nullptr};

void Engine(benchmark::State& state, int from, int to, ResampleFilter filter, ResampleColorSpace colorSpace)
{
    const std::vector<uint8_t> input = RandomImage(from);
    std::vector<uint8_t> output(size_t(to) * size_t(to) * 4);
    for (auto _ : state)
    {
        if (!ResampleImage(input.data(), from, from, 0, output.data(), to, to, 0, kResampleUInt8, 4, 3, 0,
                           kResampleEdgeClamp, kResampleEdgeClamp, filter, filter, colorSpace, &kMalloc))
            state.SkipWithError("the resampler refused the call");
        // The pointer escapes and memory is declared clobbered, so the compiler must treat the
        // written pixels as observed and cannot drop the work.
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    // Items are output pixels, so shrinking and growing to 1024 both count 1024 * 1024 = 1,048,576
    // per iteration. The cast comes first to keep the product in 64 bits.
    state.SetItemsProcessed(int64_t(state.iterations()) * to * to);
}

void Reference(benchmark::State& state, int from, int to, ResampleFilter filter)
{
    const std::vector<uint8_t> bytes = RandomImage(from);
    // The bytes become doubles from 0 to 255 here, before the loop, so the conversion is not
    // timed.
    const std::vector<double> input(bytes.begin(), bytes.end());
    const resample_reference::Params params{from, from, to, to, int(filter), 1, 0, 4, 3, 0, 0};
    for (auto _ : state)
    {
        // The result is a new vector per iteration, so its allocation and release are timed,
        // whereas Engine writes into one buffer made beforehand.
        std::vector<double> output = resample_reference::Reference(params, input);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * to * to);
}

#if defined(BENCH_HAVE_SWSCALE)
void Swscale(benchmark::State& state, int from, int to)
{
    // The image is an argument, so it is complete before RunSwscale starts.
    RunSwscale(state, RandomImage(from), from, AV_PIX_FMT_RGBA, 4, to, AV_PIX_FMT_RGBA, 4, SWS_BICUBIC);
}
#endif
}  // namespace

BENCHMARK_CAPTURE(Engine, Shrink, 2048, 1024, kResampleFilterMitchell, kResampleLinear)
    ->Name("BM_Shrink2048To1024/Engine")
    ->Unit(benchmark::kMillisecond);
#if defined(BENCH_HAVE_SWSCALE)
BENCHMARK_CAPTURE(Swscale, Shrink, 2048, 1024)->Name("BM_Shrink2048To1024/Swscale")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Swscale, Grow, 512, 1024)->Name("BM_Grow512To1024/Swscale")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_CAPTURE(Reference, Shrink, 2048, 1024, kResampleFilterMitchell)
    ->Name("BM_Shrink2048To1024/Reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Engine, Grow, 512, 1024, kResampleFilterCatmullRom, kResampleLinear)
    ->Name("BM_Grow512To1024/Engine")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reference, Grow, 512, 1024, kResampleFilterCatmullRom)
    ->Name("BM_Grow512To1024/Reference")
    ->Unit(benchmark::kMillisecond);
// Differs from the first Shrink capture in the colour space alone, so the gap between the two is
// the cost of sRGB handling.
BENCHMARK_CAPTURE(Engine, ShrinkSrgb, 2048, 1024, kResampleFilterMitchell, kResampleSRGB)
    ->Name("BM_Shrink2048To1024Srgb/Engine")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
