// Finishing a captured GI albedo image against a plain baseline in the same run:
// - Finish512: a 512 × 512 RGBA32 image with scattered coverage, one dilation and one downsample,
//   through DilateAndDownsampleRGBA32 (Engine: flat buffers, one precomputed interior offset
//   list), against per-texel neighbour loops with bounds tests that allocate each texel's offset
//   list (Naive).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/GI/Enlighten/Inputs/GIImageFinishing.h"

namespace
{
// Even, so the 2 by 2 downsample covers the image without a leftover row or column.
constexpr int32_t kSize = 512;

// Built once from a fixed start, so both rows get the same texels. Alpha 0 means not covered; such
// texels keep their zero fill.
const std::vector<uint8_t>& GetImage()
{
    static const std::vector<uint8_t> image = []
    {
        std::vector<uint8_t> texels(size_t(kSize) * kSize * 4, 0);
        uint32_t state = 12345;
        for (size_t i = 0; i < size_t(kSize) * kSize; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // The top four bits range from 0 to 15, so about half the texels are covered.
            if ((state >> 28) < 8)
            {
                texels[i * 4 + 0] = uint8_t(state >> 8);
                texels[i * 4 + 1] = uint8_t(state >> 14);
                texels[i * 4 + 2] = uint8_t(state >> 20);
                // The remainder is 0 to 254 and 1 is added, so a covered texel never gets alpha 0.
                texels[i * 4 + 3] = uint8_t(1 + ((state >> 2) % 255));
            }
        }
        return texels;
    }();
    return image;
}

void BM_Finish512_Engine(benchmark::State& state)
{
    const std::vector<uint8_t>& image = GetImage();
    std::vector<uint8_t> out(size_t(kSize / 2) * (kSize / 2) * 4);
    for (auto _ : state)
    {
        DilateAndDownsampleRGBA32(image.data(), kSize, kSize, 1, 1, out.data(), nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}

// Dilates from a into b, then halves b into out. Reading and writing separate images limits the
// dilation to one texel; in place, a texel just filled would feed its neighbours.
void NaiveFinish(const std::vector<uint8_t>& image, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> a = image;
    std::vector<uint8_t> b(image.size(), 0);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const size_t at = size_t(y) * kSize + x;
            if (a[at * 4 + 3] != 0)
            {
                std::memcpy(&b[at * 4], &a[at * 4], 4);
                continue;
            }
            std::vector<int32_t> offsets;
            // A corner keeps 4 offsets, an edge 6 and the interior 9. The centre is among them,
            // but its alpha is 0 here, so the sum skips it.
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && x + dx < kSize && y + dy >= 0 && y + dy < kSize)
                        offsets.push_back(dy * kSize + dx);
            float sum[4] = {0, 0, 0, 0};
            float used = 0;
            for (int32_t offset : offsets)
            {
                // The offset can be negative, -513 for the upper left neighbour, so the index is
                // computed in signed 64 bits.
                const uint8_t* n = &a[(int64_t(at) + offset) * 4];
                const float alpha = float(n[3]) / 255.0f;
                if (alpha == 0.0f)
                    continue;
                for (int32_t c = 0; c < 3; ++c)
                    sum[c] += alpha * (float(n[c]) / 255.0f);
                sum[3] += alpha;
                used += 1;
            }
            // used counts whole neighbours, so this means at least one. With none, the division
            // would be 0 by 0, and the texel stays zero.
            if (used > 0.5f)
            {
                // Colour is weighted by alpha, and alpha is averaged over the covered neighbours
                // alone. Red 200 at alpha 255 and red 100 at alpha 52 give red 183 and alpha 153,
                // both truncated.
                for (int32_t c = 0; c < 3; ++c)
                    b[at * 4 + c] = uint8_t(std::trunc(255.0 * double(sum[c] / sum[3])));
                b[at * 4 + 3] = uint8_t(std::trunc(255.0 * double(sum[3] / used)));
            }
        }
    const int32_t half = kSize / 2;
    for (int32_t y = 0; y < half; ++y)
        for (int32_t x = 0; x < half; ++x)
            for (int32_t c = 0; c < 4; ++c)
            {
                uint32_t sum = 0;
                for (int32_t dy = 0; dy < 2; ++dy)
                    for (int32_t dx = 0; dx < 2; ++dx)
                        sum += b[(size_t(2 * y + dy) * kSize + 2 * x + dx) * 4 + c];
                // Each channel is averaged by itself, empty texels included, and rounded down:
                // 255, 255, 255 and 254 sum to 1019 and give 254.
                out[(size_t(y) * half + x) * 4 + c] = uint8_t(sum >> 2);
            }
}

void BM_Finish512_Naive(benchmark::State& state)
{
    const std::vector<uint8_t>& image = GetImage();
    std::vector<uint8_t> out(size_t(kSize / 2) * (kSize / 2) * 4);
    for (auto _ : state)
    {
        NaiveFinish(image, out);
        benchmark::DoNotOptimize(out.data());
    }
}
} // namespace

BENCHMARK(BM_Finish512_Engine)->Name("BM_Finish512/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Finish512_Naive)->Name("BM_Finish512/Naive")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
