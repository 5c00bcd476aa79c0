// Image conversion on 1024 x 1024 images. The conversions go through BlitImage without scaling,
// beside /Swscale, libswscale converting the same pair at the same size (RGBA32ToBGRA32,
// RGB565ToRGBA32, RGB24ToRGBA32; a build without libswscale has /PlainLoop, a direct per-pixel loop,
// instead); BilinearHalf scales RGBA32 to 512 x 512 with BlitImage's bilinear mode beside /Swscale
// (SWS_BILINEAR); FloatToHalfRow converts RGBAFloat to RGBAHalf beside a loop calling FloatToHalf;
// MipChain1024 builds the RGBA32 chain with CreateMipMaps beside /BoxLoop, a plain 2 x 2 average.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchRandomBytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/MipMapGeneration.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Math/Half.h"

#if defined(BENCH_HAVE_SWSCALE)
#include "Benchmarks/BenchSwscale.h"
#endif

namespace
{
// Side of each source image. Targets have the same side except in the bilinear case, which halves
// it.
constexpr int kSide = 1024;

// Passes the same constants on each call, so variants that ask for the same number of bytes get
// the same input.
std::vector<uint8_t> RandomBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    FillXorShiftBytes(bytes, 88172645u, 9);
    return bytes;
}

// Both images are tightly packed: a row is the side times the bytes per pixel, for example 1024 *
// 3 = 3072 for RGB24. The image references point into the two vectors, so these must neither be
// resized nor go away while the loop runs.
void BlitSized(benchmark::State& state, TextureFormat from, TextureFormat to, int toSide, ImageBlitMode mode)
{
    std::vector<uint8_t> source = RandomBytes(size_t(kSide) * kSide * size_t(GetTextureFormatBytesPerPixel(from)));
    std::vector<uint8_t> target(size_t(toSide) * size_t(toSide) * size_t(GetTextureFormatBytesPerPixel(to)));
    const ImageReference src =
        ImageReferenceInit(kSide, kSide, kSide * GetTextureFormatBytesPerPixel(from), from, source.data());
    const ImageReference dst =
        ImageReferenceInit(toSide, toSide, toSide * GetTextureFormatBytesPerPixel(to), to, target.data());
    for (auto _ : state)
    {
        BlitImage(src, dst, mode);
        // Exposes the target's address, and the clobber then makes the compiler treat its memory
        // as read. Without the pair, the stores could be removed as unused.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    // Items are target pixels. The half-size case counts 512 * 512 = 262144 per iteration, not the
    // 1048576 source pixels.
    state.SetItemsProcessed(int64_t(state.iterations()) * toSide * toSide);
}

void Blit(benchmark::State& state, TextureFormat from, TextureFormat to)
{
    BlitSized(state, from, to, kSide, kImageBlitNoScale);
}

void BilinearHalfEngine(benchmark::State& state)
{
    BlitSized(state, kTexFormatRGBA32, kTexFormatRGBA32, kSide / 2, kImageBlitBilinear);
}

#if defined(BENCH_HAVE_SWSCALE)
// fromBytes and toBytes must agree with the pixel formats, since the source buffer is sized from
// fromBytes alone.
void Swscale(benchmark::State& state, AVPixelFormat from, int fromBytes, AVPixelFormat to, int toBytes, int toSide,
             int flags)
{
    RunSwscale(state, RandomBytes(size_t(kSide) * kSide * size_t(fromBytes)), kSide, from, fromBytes, toSide, to,
               toBytes, flags);
}
#endif

#if !defined(BENCH_HAVE_SWSCALE)
// The pixel function is a template parameter, so the compiler can inline the lambda into the loop
// instead of calling it through a pointer. It receives the first byte of the source pixel and of
// the target pixel, and the loop does the stepping.
template <typename PixelFunction>
void Loop(benchmark::State& state, int fromBytes, int toBytes, PixelFunction pixel)
{
    std::vector<uint8_t> source = RandomBytes(size_t(kSide) * kSide * size_t(fromBytes));
    std::vector<uint8_t> target(size_t(kSide) * kSide * size_t(toBytes));
    for (auto _ : state)
    {
        const uint8_t* s = source.data();
        uint8_t* d = target.data();
        for (int i = 0; i < kSide * kSide; ++i, s += fromBytes, d += toBytes)
            pixel(s, d);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void RGBA32ToBGRA32Loop(benchmark::State& state)
{
    Loop(state, 4, 4, [](const uint8_t* s, uint8_t* d) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = s[3];
    });
}

void RGB565ToRGBA32Loop(benchmark::State& state)
{
    Loop(state, 2, 4, [](const uint8_t* s, uint8_t* d) {
        // The low byte comes first. Bytes 0x00 0xF8 give v = 0xF800, so r is 31 while g and b are
        // 0.
        const unsigned v = unsigned(s[0]) | (unsigned(s[1]) << 8);
        const unsigned r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        // The top bits are repeated in the low ones so that the full range is reached: 31 becomes
        // 248 | 7 = 255, where a shift alone would stop at 248. Green has six bits, so 63 becomes
        // 252 | 3 = 255.
        d[0] = uint8_t((r << 3) | (r >> 2));
        d[1] = uint8_t((g << 2) | (g >> 4));
        d[2] = uint8_t((b << 3) | (b >> 2));
        d[3] = 255;
    });
}

void RGB24ToRGBA32Loop(benchmark::State& state)
{
    Loop(state, 3, 4, [](const uint8_t* s, uint8_t* d) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
    });
}
#endif

std::vector<float> RandomFloats()
{
    std::vector<float> values(size_t(kSide) * kSide * 4);
    const std::vector<uint8_t> bytes = RandomBytes(values.size());
    // Maps a byte to about -14.3 for 0, to 0 for 100 and to about 22.1 for 255. The values have
    // both signs and stay far inside the half range, so neither overflow nor NaN takes part in the
    // timing.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (float(bytes[i]) - 100.0f) / 7.0f;
    return values;
}

void FloatToHalfEngine(benchmark::State& state)
{
    std::vector<float> source = RandomFloats();
    std::vector<uint16_t> target(source.size());
    // A pixel has four channels, so a row is 16 bytes a pixel as floats and 8 as halves.
    const ImageReference src = ImageReferenceInit(kSide, kSide, kSide * 16, kTexFormatRGBAFloat, source.data());
    const ImageReference dst = ImageReferenceInit(kSide, kSide, kSide * 8, kTexFormatRGBAHalf, target.data());
    for (auto _ : state)
    {
        BlitImage(src, dst, kImageBlitNoScale);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    // Items are single channel values, 4194304 per iteration, as in FloatToHalfLoop, so the two
    // rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

void FloatToHalfLoop(benchmark::State& state)
{
    std::vector<float> source = RandomFloats();
    std::vector<uint16_t> target(source.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < source.size(); ++i)
            target[i] = FloatToHalf(source[i]);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

void MipChainEngine(benchmark::State& state)
{
    const std::vector<uint8_t> top = RandomBytes(size_t(kSide) * kSide * 4);
    std::vector<uint8_t> chain(ComputeFullMipChainSize(kSide, kSide, kTexFormatRGBA32));
    for (auto _ : state)
    {
        // The top level is copied anew in each iteration. MipChainBoxLoop does the same, so the
        // copy weighs on both times.
        std::memcpy(chain.data(), top.data(), top.size());
        if (!CreateMipMaps(chain.data(), kSide, kSide, 1, kTexFormatRGBA32))
            state.SkipWithError("the mip chain was refused");
        benchmark::DoNotOptimize(chain.data());
        benchmark::ClobberMemory();
    }
}

void MipChainBoxLoop(benchmark::State& state)
{
    const std::vector<uint8_t> top = RandomBytes(size_t(kSide) * kSide * 4);
    std::vector<uint8_t> chain(ComputeFullMipChainSize(kSide, kSide, kTexFormatRGBA32));
    for (auto _ : state)
    {
        std::memcpy(chain.data(), top.data(), top.size());
        uint8_t* level = chain.data();
        // Each pass makes one smaller level, ten in all from 512 down to 1. Halving without a
        // remainder relies on kSide being a power of two.
        for (int side = kSide; side > 1; side /= 2)
        {
            // Levels lie one after another without gaps: 512 starts at byte 4194304 and 256 at
            // 5242880. The whole chain takes 5592404 bytes.
            uint8_t* next = level + size_t(side) * size_t(side) * 4;
            const int half = side / 2;
            for (int y = 0; y < half; ++y)
                for (int x = 0; x < half; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        // a is one channel of the block's top left pixel and b the same channel
                        // one row below. Adding 4 to either reaches the right neighbour.
                        const uint8_t* a = level + (size_t(2 * y) * size_t(side) + size_t(2 * x)) * 4 + size_t(c);
                        const uint8_t* b = a + size_t(side) * 4;
                        // Adding 2 rounds to nearest: 1, 2, 2 and 2 sum to 7, and (7 + 2) >> 2 is
                        // 2, where plain truncation would give 1. The sum is computed as int, so
                        // four times 255 does not overflow.
                        next[(size_t(y) * size_t(half) + size_t(x)) * 4 + size_t(c)] =
                            uint8_t((a[0] + a[4] + b[0] + b[4] + 2) >> 2);
                    }
            level = next;
        }
        benchmark::DoNotOptimize(chain.data());
        benchmark::ClobberMemory();
    }
}
}  // namespace

// The arguments after the case name are passed to the function behind the state, which lets one
// function serve several format pairs.
BENCHMARK_CAPTURE(Blit, RGBA32ToBGRA32, kTexFormatRGBA32, kTexFormatBGRA32)->Name("BM_RGBA32ToBGRA32/Engine");
BENCHMARK_CAPTURE(Blit, RGB565ToRGBA32, kTexFormatRGB565, kTexFormatRGBA32)->Name("BM_RGB565ToRGBA32/Engine");
BENCHMARK_CAPTURE(Blit, RGB24ToRGBA32, kTexFormatRGB24, kTexFormatRGBA32)->Name("BM_RGB24ToRGBA32/Engine");
BENCHMARK(BilinearHalfEngine)->Name("BM_BilinearHalf/Engine");
#if defined(BENCH_HAVE_SWSCALE)
// The number after each format is its bytes per pixel and has to change with it. Source and target
// sides are equal here, so point sampling has nothing to interpolate.
BENCHMARK_CAPTURE(Swscale, RGBA32ToBGRA32, AV_PIX_FMT_RGBA, 4, AV_PIX_FMT_BGRA, 4, kSide, SWS_POINT)
    ->Name("BM_RGBA32ToBGRA32/Swscale");
// The LE format stores the low byte first, the same order in which RGB565ToRGBA32Loop reads its
// pixels.
BENCHMARK_CAPTURE(Swscale, RGB565ToRGBA32, AV_PIX_FMT_RGB565LE, 2, AV_PIX_FMT_RGBA, 4, kSide, SWS_POINT)
    ->Name("BM_RGB565ToRGBA32/Swscale");
BENCHMARK_CAPTURE(Swscale, RGB24ToRGBA32, AV_PIX_FMT_RGB24, 3, AV_PIX_FMT_RGBA, 4, kSide, SWS_POINT)
    ->Name("BM_RGB24ToRGBA32/Swscale");
BENCHMARK_CAPTURE(Swscale, BilinearHalf, AV_PIX_FMT_RGBA, 4, AV_PIX_FMT_RGBA, 4, kSide / 2, SWS_BILINEAR)
    ->Name("BM_BilinearHalf/Swscale");
#else
// These take the place of the Swscale cases under the same prefixes. The bilinear case has no
// plain loop, so in such a build it runs for the engine alone.
BENCHMARK(RGBA32ToBGRA32Loop)->Name("BM_RGBA32ToBGRA32/PlainLoop");
BENCHMARK(RGB565ToRGBA32Loop)->Name("BM_RGB565ToRGBA32/PlainLoop");
BENCHMARK(RGB24ToRGBA32Loop)->Name("BM_RGB24ToRGBA32/PlainLoop");
#endif
BENCHMARK(FloatToHalfEngine)->Name("BM_FloatToHalfRow/Engine");
BENCHMARK(FloatToHalfLoop)->Name("BM_FloatToHalfRow/PlainLoop");
BENCHMARK(MipChainEngine)->Name("BM_MipChain1024/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(MipChainBoxLoop)->Name("BM_MipChain1024/BoxLoop")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
