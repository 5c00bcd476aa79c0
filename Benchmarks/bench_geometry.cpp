// Geometry benchmarks: vertex welding of a 65,536-vertex mesh of which a quarter are duplicates of
// earlier vertices (Engine: the chained table of WeldVertexPositions) against the same merge through a
// std::unordered_map keyed by the position bits (StdUnorderedMap, reserved to the vertex count). Both
// start each iteration from a fresh copy of the mesh, since welding rewrites it in place; items per
// second count vertices.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Geometry/VertexWelding.h"

namespace
{
// 16,384 of the 65,536 vertices are duplicates, which leaves 49,152 distinct positions, the count
// both benchmarks check at the end. The index list has 98,304 entries.
constexpr size_t kVertexCount = 65536;
constexpr size_t kDuplicateCount = kVertexCount / 4;
constexpr size_t kIndexCount = kVertexCount * 3 / 2;

struct WeldInput
{
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
};

// The mesh is built on the first call, which both benchmarks make before their timed loop. The
// fixed seed gives them the same data, and the const reference keeps a weld from altering it.
const WeldInput& Input()
{
    static const WeldInput input = []
    {
        WeldInput made;
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        made.positions.reserve(kVertexCount);
        for (size_t i = 0; i < kVertexCount - kDuplicateCount; ++i)
            made.positions.emplace_back(coordinate(random), coordinate(random), coordinate(random));
        // Each duplicate copies an earlier vertex and lands at a random later place.
        for (size_t i = 0; i < kDuplicateCount; ++i)
        {
            const Vector3f copy = made.positions[random() % made.positions.size()];
            // The range includes size() itself, so a copy can also be appended at the end. Later
            // picks may choose an earlier copy, so one position can occur more than twice.
            const size_t at = random() % (made.positions.size() + 1);
            made.positions.insert(made.positions.begin() + std::ptrdiff_t(at), copy);
        }
        made.indices.resize(kIndexCount);
        for (uint32_t& index : made.indices)
            index = uint32_t(random() % kVertexCount);
        return made;
    }();
    return input;
}

// Equality of bits is stricter than float equality for zeros: 0.0f and -0.0f give different keys.
// memcpy reads the representation without breaking the aliasing rules.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

struct PositionKey
{
    uint32_t x, y, z;
    bool operator==(const PositionKey& other) const { return x == other.x && y == other.y && z == other.z; }
};
struct PositionKeyHash
{
    size_t operator()(const PositionKey& key) const
    {
        // The 64-bit constant widens the product, which wraps modulo 2^64. In the next two lines
        // the sum is formed first and then XORed into h, and the last line folds the high half
        // into the low bits.
        uint64_t h = key.x * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + key.y * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + key.z * 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 32));
    }
};

void BM_WeldVertices_Engine(benchmark::State& state)
{
    const WeldInput& input = Input();
    dynamic_array<Vector3f> positions;
    dynamic_array<uint32_t> indices;
    dynamic_array<int32_t> remap;
    for (auto _ : state)
    {
        // The weld shrinks and rewrites these arrays, so both must be refilled inside the loop,
        // and the copying is part of the measured time.
        positions.assign(input.positions.data(), input.positions.data() + input.positions.size());
        indices.assign(input.indices.data(), input.indices.data() + input.indices.size());
        const bool merged = WeldVertexPositions(positions, indices, remap);
        benchmark::DoNotOptimize(merged);
        benchmark::DoNotOptimize(indices.data());
    }
    if (positions.size() != kVertexCount - kDuplicateCount)
        state.SkipWithError("unexpected vertex count after welding");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertexCount));
}

void BM_WeldVertices_StdUnorderedMap(benchmark::State& state)
{
    const WeldInput& input = Input();
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    std::vector<int32_t> remap;
    for (auto _ : state)
    {
        positions = input.positions;
        indices = input.indices;
        remap.resize(positions.size());
        // A new map for each iteration keeps earlier positions from being found again, and puts
        // its allocation and destruction into the measured time.
        std::unordered_map<PositionKey, int32_t, PositionKeyHash> seen;
        seen.reserve(positions.size());
        int32_t output = 0;
        for (size_t j = 0; j < positions.size(); ++j)
        {
            const Vector3f p = positions[j];
            // A new position takes the current output as its number, while a repeated one keeps
            // the number stored first. Positions A, B, A, C give remap 0, 1, 0, 2 and are
            // compacted to A, B, C. As output never exceeds j, the write cannot overwrite a vertex
            // still to be read.
            const auto [it, inserted] =
                seen.try_emplace(PositionKey{Bits(p.x), Bits(p.y), Bits(p.z)}, output);
            if (inserted)
                positions[size_t(output++)] = p;
            remap[j] = it->second;
        }
        positions.resize(size_t(output));
        // The indices still hold old vertex numbers, all below kVertexCount, so each one has an
        // entry in remap.
        for (uint32_t& index : indices)
            index = uint32_t(remap[index]);
        benchmark::DoNotOptimize(indices.data());
    }
    if (positions.size() != kVertexCount - kDuplicateCount)
        state.SkipWithError("unexpected vertex count after welding");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertexCount));
}
} // namespace

BENCHMARK(BM_WeldVertices_Engine)->Name("BM_WeldVertices/Engine");
BENCHMARK(BM_WeldVertices_StdUnorderedMap)->Name("BM_WeldVertices/StdUnorderedMap");
BENCHMARK_MAIN();
