// Mesh data: the engine's vertex channel conversion against the named baseline's routine for the
// same work.
//
// ToHalf64k: 65,536 positions as Float x 3 converted to Float16 x 4 (w = 1.0), the conversion a mesh
// takes when its positions go to half precision: ConvertVertexChannels (Engine) against a loop over
// meshopt_quantizeHalf writing the same bytes (Meshoptimizer).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>

#include "Runtime/Graphics/Mesh/VertexData.h"

#if BENCH_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace
{
// --- ToHalf64k ------------------------------------------------------------------------------------

constexpr uint32_t kToHalfVertices = 65536;
constexpr uint32_t kPositionBit = VertexChannelBit(VertexChannel::kPosition);

// Both benchmarks read and write this one pair of buffers, so they convert identical input into
// the same destination layout.
struct ToHalfData
{
    VertexData source;
    VertexData destination;

    ToHalfData()
    {
        VertexChannelFormats formats;
        std::copy(std::begin(kDefaultChannelFormats), std::end(kDefaultChannelFormats), std::begin(formats));
        // The formats array is used twice, so source must be sized before the position entry is
        // overwritten. Otherwise both buffers would hold half floats.
        source.Resize(kToHalfVertices, kPositionBit, 0, kStreamsSingle, formats);
        formats[size_t(VertexChannel::kPosition)] = {VertexFormat::kFloat16, 4};
        destination.Resize(kToHalfVertices, kPositionBit, 0, kStreamsSingle, formats);
        std::mt19937 random(5);
        // The fixed seed gives the same positions on every run, and values within 100 of zero stay
        // far below the largest half float (65504), so no component converts to infinity.
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        uint32_t stride = 0;
        uint8_t* at = source.GetChannelPointer(VertexChannel::kPosition, stride);
        for (uint32_t v = 0; v < kToHalfVertices; ++v)
            for (uint32_t c = 0; c < 3; ++c)
            {
                // Each component is copied as 4 raw bytes at the channel's own stride, which
                // matches only while the position format stays Float x 3.
                const float f = value(random);
                std::memcpy(at + size_t(v) * stride + c * 4, &f, 4);
            }
    }
};

ToHalfData& GetToHalfData()
{
    // Built on the first call. Both benchmarks make that call before their timed loop, so filling
    // the buffers is not measured.
    static ToHalfData data;
    return data;
}

void BM_ToHalf64k_Engine(benchmark::State& state)
{
    ToHalfData& data = GetToHalfData();
    for (auto _ : state)
    {
        ConvertVertexChannels(kToHalfVertices, kPositionBit, data.source.GetStreams(),
                              data.source.GetChannels(), data.source.GetData(), data.destination.GetStreams(),
                              data.destination.GetChannels(), data.destination.GetData());
        benchmark::DoNotOptimize(data.destination.GetData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kToHalfVertices);
}
BENCHMARK(BM_ToHalf64k_Engine)->Name("BM_ToHalf64k/Engine");

#if BENCH_HAVE_MESHOPTIMIZER
void BM_ToHalf64k_Meshoptimizer(benchmark::State& state)
{
    ToHalfData& data = GetToHalfData();
    // The loop below ignores stream and channel offsets: it takes positions as tightly packed from
    // the start of the data, 3 floats in and 4 halves out. Vertex 2 reads floats 6 to 8 and writes
    // halves 8 to 11. Adding another channel to the layout would break this.
    const float* source = reinterpret_cast<const float*>(data.source.GetData());
    uint16_t* destination = reinterpret_cast<uint16_t*>(data.destination.GetData());
    for (auto _ : state)
    {
        for (uint32_t v = 0; v < kToHalfVertices; ++v)
        {
            destination[v * 4 + 0] = meshopt_quantizeHalf(source[v * 3 + 0]);
            destination[v * 4 + 1] = meshopt_quantizeHalf(source[v * 3 + 1]);
            destination[v * 4 + 2] = meshopt_quantizeHalf(source[v * 3 + 2]);
            destination[v * 4 + 3] = 0x3C00; // 1.0
        }
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kToHalfVertices);
}
BENCHMARK(BM_ToHalf64k_Meshoptimizer)->Name("BM_ToHalf64k/Meshoptimizer");
#endif
} // namespace

BENCHMARK_MAIN();
