// Block decoding of a 1024 x 1024 level into RGBA32 against a memcpy of the same RGBA32 output
// (the floor any decoder pays for writing its result): BM_DecodeEtc1, BM_DecodeEtc2Rgba,
// BM_DecodeEacRg, BM_DecodePvrtc4 and BM_DecodePvrtc2, each /Engine beside /Memcpy. The blocks are random, so every mode of each format
// is exercised.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchRandomBytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureImageSizes.h"

namespace
{
constexpr int kSide = 1024;

std::vector<uint8_t> RandomBlocks(TextureFormat format)
{
    std::vector<uint8_t> bytes(ComputeImageSize(kSide, kSide, format));
    FillXorShiftBytes(bytes, 2463534242u, 11);
    return bytes;
}

void Decode(benchmark::State& state, TextureFormat format)
{
    const std::vector<uint8_t> blocks = RandomBlocks(format);
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        if (!DecompressTextureBlocks(format, kTexFormatRGBA32, kSide, kSide, blocks.data(), kSide, kSide,
                                     pixels.data()))
            state.SkipWithError("the decoder refused the level");
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

void CopyOutput(benchmark::State& state)
{
    const std::vector<uint8_t> source = RandomBlocks(kTexFormatRGBA32);
    std::vector<uint8_t> pixels(source.size());
    for (auto _ : state)
    {
        std::memcpy(pixels.data(), source.data(), pixels.size());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
}  // namespace

BENCHMARK_CAPTURE(Decode, Etc1, kTexFormatETC_RGB)->Name("BM_DecodeEtc1/Engine");
BENCHMARK(CopyOutput)->Name("BM_DecodeEtc1/Memcpy");
BENCHMARK_CAPTURE(Decode, Etc2Rgba, kTexFormatETC2_RGBA)->Name("BM_DecodeEtc2Rgba/Engine");
BENCHMARK(CopyOutput)->Name("BM_DecodeEtc2Rgba/Memcpy");
BENCHMARK_CAPTURE(Decode, EacRg, kTexFormatEAC_RG)->Name("BM_DecodeEacRg/Engine");
BENCHMARK(CopyOutput)->Name("BM_DecodeEacRg/Memcpy");
BENCHMARK_CAPTURE(Decode, Pvrtc4, kTexFormatPVRTC4BPP_RGBA)->Name("BM_DecodePvrtc4/Engine");
BENCHMARK(CopyOutput)->Name("BM_DecodePvrtc4/Memcpy");
BENCHMARK_CAPTURE(Decode, Pvrtc2, kTexFormatPVRTC2BPP_RGBA)->Name("BM_DecodePvrtc2/Engine");
BENCHMARK(CopyOutput)->Name("BM_DecodePvrtc2/Memcpy");

BENCHMARK_MAIN();
