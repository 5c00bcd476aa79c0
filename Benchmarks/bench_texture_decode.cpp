// Block decoding of a 1024 x 1024 level into RGBA32. BM_DecodeEtc1/Engine beside /LibEtc1 (libETC1's
// etc1_decode_image into RGB888, its widest output); BM_DecodeAstc6x6/Engine beside /Astcenc (the
// ASTC codec library's one whole-image decompression call on a context made once), on blocks the
// library encoded from a gradient image at set-up; BM_DecodeEtc2Rgba, BM_DecodeEacRg,
// BM_DecodePvrtc4 and BM_DecodePvrtc2 beside /Memcpy of the same RGBA32 output (the floor any decoder
// pays for writing its result). The ETC, EAC and PVRTC blocks are random, so every mode of each
// format is exercised. A row whose library this build lacks is left out.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchRandomBytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureImageSizes.h"

#if defined(BENCH_HAVE_LIBETC1)
#include <etc1.h>
#endif
#if defined(BENCH_HAVE_ASTCENC)
#include <astcenc.h>
#endif

namespace
{
// The 4 x 4 ETC blocks divide this side evenly, the 6 x 6 ASTC blocks do not: 1024 / 6 rounds up
// to 171 blocks a side, and the last row and column reach past the image.
constexpr int kSide = 1024;

// The seed is a constant, so a rerun decodes the same blocks. With kTexFormatRGBA32 the result is
// plain pixel data, which CopyOutput takes as its source.
std::vector<uint8_t> RandomBlocks(TextureFormat format)
{
    std::vector<uint8_t> bytes(ComputeImageSize(kSide, kSide, format));
    FillXorShiftBytes(bytes, 2463534242u, 11);
    return bytes;
}

void DecodeLevel(benchmark::State& state, TextureFormat format, const std::vector<uint8_t>& blocks)
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        // SkipWithError does not leave the loop body: the rest of this pass still runs, then the
        // range-for loop ends.
        if (!DecompressTextureBlocks(format, kTexFormatRGBA32, kSide, kSide, blocks.data(), kSide, kSide,
                                     pixels.data()))
            state.SkipWithError("the decoder refused the level");
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    // Counts the RGBA32 output, 1024 x 1024 x 4 = 4,194,304 bytes a pass, not the compressed
    // input, so formats with different block sizes and the plain copy compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

void Decode(benchmark::State& state, TextureFormat format)
{
    DecodeLevel(state, format, RandomBlocks(format));
}

void CopyOutput(benchmark::State& state)
{
    const std::vector<uint8_t> source = RandomBlocks(kTexFormatRGBA32);
    std::vector<uint8_t> pixels(source.size());
    for (auto _ : state)
    {
        std::memcpy(pixels.data(), source.data(), pixels.size());
        // Nothing reads the pixels, so without these two calls the compiler could drop the copy:
        // the first lets the pointer escape, the second makes the writes count as observed.
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

#if defined(BENCH_HAVE_LIBETC1)
void DecodeEtc1LibEtc1(benchmark::State& state)
{
    const std::vector<uint8_t> blocks = RandomBlocks(kTexFormatETC_RGB);
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3);
    for (auto _ : state)
    {
        if (etc1_decode_image(blocks.data(), pixels.data(), kSide, kSide, 3, kSide * 3) != 0)
            state.SkipWithError("libETC1 refused the level");
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    // Counts 4 bytes a pixel although the library writes 3, so equal rates here and in the Engine
    // row mean equal pixels per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSide) * kSide * 4);
}
#endif

#if defined(BENCH_HAVE_ASTCENC)
constexpr unsigned kAstcBlock = 6;

// The library takes an array with one pointer per z slice, and image.data holds the address of
// that array. The caller supplies the single entry as its own variable, which has to outlive the
// returned image.
astcenc_image ImageOver(uint8_t* pixels, void** slice)
{
    *slice = pixels;
    astcenc_image image{};
    image.dim_x = kSide;
    image.dim_y = kSide;
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slice;
    return image;
}

// 6 x 6 blocks of a gradient image with some noise, encoded once by the library.
const std::vector<uint8_t>& AstcBlocks()
{
    // Encoding runs once, on the first call. A failure leaves the vector empty, which both ASTC
    // rows test for.
    static const std::vector<uint8_t> blocks = [] {
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        FillXorShiftBytes(pixels, 88172645u, 9);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            const size_t x = (i / 4) % kSide, y = (i / 4) / kSide;
            // The low four bits of the random byte stay as noise on a ramp that rises one step
            // every four pixels: x = 400 gives 100 to 115. Sums over 255 wrap in the cast.
            pixels[i + 0] = uint8_t(x / 4 + (pixels[i + 0] & 15));
            pixels[i + 1] = uint8_t(y / 4 + (pixels[i + 1] & 15));
            // A checkerboard of 37 x 23 cells adds hard edges: pixel (40, 10) gives 1 ^ 0 = 1 and
            // so 220, pixel (40, 30) gives 1 ^ 1 = 0 and so 30.
            pixels[i + 2] = uint8_t(((x / 37) ^ (y / 23)) & 1 ? 220 : 30);
            // Alpha falls from 255 at the first pixel to 255 - 2046 / 8 = 0 at the last, so it
            // does not go below zero.
            pixels[i + 3] = uint8_t(255 - (x + y) / 8);
        }
        std::vector<uint8_t> out(ComputeImageSize(kSide, kSide, kTexFormatASTC6X6_RGBA));
        astcenc_config config;
        astcenc_context* context = nullptr;
        void* slice = nullptr;
        astcenc_image image = ImageOver(pixels.data(), &slice);
        const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        // The calls stop at the first failure, so none runs on an unready config or context. The
        // context is made for one thread, hence thread index 0 in the compress call.
        if (astcenc_config_init(ASTCENC_PRF_LDR, kAstcBlock, kAstcBlock, 1, ASTCENC_PRE_FASTEST, 0, &config) !=
                ASTCENC_SUCCESS ||
            astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS ||
            astcenc_compress_image(context, &image, &swizzle, out.data(), out.size(), 0) != ASTCENC_SUCCESS)
            out.clear();
        // The context is still null if the config or the allocation failed, but a failed
        // compression leaves one to free.
        if (context != nullptr)
            astcenc_context_free(context);
        return out;
    }();
    return blocks;
}

void DecodeAstcEngine(benchmark::State& state)
{
    if (AstcBlocks().empty())
        return state.SkipWithError("the library did not encode the level");
    DecodeLevel(state, kTexFormatASTC6X6_RGBA, AstcBlocks());
}

void DecodeAstcLibrary(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = AstcBlocks();
    astcenc_config config;
    astcenc_context* context = nullptr;
    if (blocks.empty() ||
        astcenc_config_init(ASTCENC_PRF_LDR, kAstcBlock, kAstcBlock, 1, ASTCENC_PRE_FASTEST,
                            ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        return state.SkipWithError("the library refused the context");
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    void* slice = nullptr;
    astcenc_image image = ImageOver(pixels.data(), &slice);
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    for (auto _ : state)
    {
        if (astcenc_decompress_image(context, blocks.data(), blocks.size(), &image, &swizzle, 0) != ASTCENC_SUCCESS)
            state.SkipWithError("the library refused the level");
        // The context keeps the progress of the image being decoded; the reset readies it for the
        // next pass.
        astcenc_decompress_reset(context);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    astcenc_context_free(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
#endif
}  // namespace

BENCHMARK_CAPTURE(Decode, Etc1, kTexFormatETC_RGB)->Name("BM_DecodeEtc1/Engine");
#if defined(BENCH_HAVE_LIBETC1)
BENCHMARK(DecodeEtc1LibEtc1)->Name("BM_DecodeEtc1/LibEtc1");
#endif
#if defined(BENCH_HAVE_ASTCENC)
// The Engine row sits inside the guard too, because its blocks come from the library's encoder.
BENCHMARK(DecodeAstcEngine)->Name("BM_DecodeAstc6x6/Engine");
BENCHMARK(DecodeAstcLibrary)->Name("BM_DecodeAstc6x6/Astcenc");
#endif
BENCHMARK_CAPTURE(Decode, Etc2Rgba, kTexFormatETC2_RGBA)->Name("BM_DecodeEtc2Rgba/Engine");
// The same copy is registered once per format, so a name filter for one format also brings its
// floor.
BENCHMARK(CopyOutput)->Name("BM_DecodeEtc2Rgba/Memcpy");
BENCHMARK_CAPTURE(Decode, EacRg, kTexFormatEAC_RG)->Name("BM_DecodeEacRg/Engine");
BENCHMARK(CopyOutput)->Name("BM_DecodeEacRg/Memcpy");
BENCHMARK_CAPTURE(Decode, Pvrtc4, kTexFormatPVRTC4BPP_RGBA)->Name("BM_DecodePvrtc4/Engine");
BENCHMARK(CopyOutput)->Name("BM_DecodePvrtc4/Memcpy");
BENCHMARK_CAPTURE(Decode, Pvrtc2, kTexFormatPVRTC2BPP_RGBA)->Name("BM_DecodePvrtc2/Engine");
BENCHMARK(CopyOutput)->Name("BM_DecodePvrtc2/Memcpy");

BENCHMARK_MAIN();
