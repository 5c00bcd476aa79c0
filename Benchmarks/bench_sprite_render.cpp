// Sprite rendering benchmarks.
//
// TransformVertices64k: 65,536 sprite vertices (position and UV, 20 bytes each) baked into world
// space with a colour, in the 24-byte batching layout (position, colour, UV): TransformVertices on
// its sprite path (Engine) against a loop over glm's mat4 writing the same layout (Glm). Goal: level
// or ahead. Items per second count vertices.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <glm/glm.hpp>

#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Both cases bake the same generated vertices through the same matrix into a buffer of the same
// size, one with a single library call and the other vertex by vertex. Source, output and matrix
// are prepared before timing, so the loops measure only the transform and the writes.
constexpr uint32_t kVertices = 65536;
constexpr uint32_t kSourceStride = 20;
constexpr uint32_t kDestinationStride = 24;
constexpr uint32_t kColor = 0xFF80C0FFu;

// Stored column by column: a rotation about z with cosine 0.8 and sine 0.6, then the translation
// (12, -3, 5). The vertex (1, 0, 0.5) becomes (12.8, -2.4, 5.5).
const float kMatrix[16] = {0.8f, 0.6f, 0.0f, 0.0f, -0.6f, 0.8f,  0.0f, 0.0f,
                           0.0f, 0.0f, 1.0f, 0.0f, 12.0f, -3.0f, 5.0f, 1.0f};

// Positions walk a 256 x 256 grid at depth 0.5, and the UVs cycle through the four corners of the
// unit square. Vertex 258 is at (2, 1) with UV (0, 1).
std::vector<uint8_t> SpriteVertices()
{
    std::vector<uint8_t> bytes(size_t(kVertices) * kSourceStride);
    for (uint32_t i = 0; i < kVertices; ++i)
    {
        const float v[5] = {float(i % 256), float(i / 256), 0.5f, float(i & 1), float((i >> 1) & 1)};
        std::memcpy(&bytes[size_t(i) * kSourceStride], v, sizeof(v));
    }
    return bytes;
}

void BM_TransformVertices64k_Engine(benchmark::State& state)
{
    const std::vector<uint8_t> source = SpriteVertices();
    std::vector<float> out(size_t(kVertices) * kDestinationStride / 4);
    Matrix4x4f matrix;
    std::memcpy(matrix.m_Data, kMatrix, sizeof(kMatrix));
    for (auto _ : state)
    {
        // The UVs are passed as a second stream that shares the stride and starts 12 bytes in,
        // after the three position floats; 8 is their size in bytes.
        TransformVertices(out.data(), matrix, kVertices, source.data(), kSourceStride, source.data() + 12,
                          kSourceStride, 8, kTransformNegate | kTransformColor, kColor);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the output as read, so the stores of each pass have to be
        // carried out.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

void BM_TransformVertices64k_Glm(benchmark::State& state)
{
    const std::vector<uint8_t> source = SpriteVertices();
    std::vector<float> out(size_t(kVertices) * kDestinationStride / 4);
    glm::mat4 matrix;
    std::memcpy(&matrix[0][0], kMatrix, sizeof(kMatrix));
    for (auto _ : state)
    {
        const uint8_t* in = source.data();
        uint8_t* at = reinterpret_cast<uint8_t*>(out.data());
        for (uint32_t i = 0; i < kVertices; ++i, in += kSourceStride, at += kDestinationStride)
        {
            float p[3];
            std::memcpy(p, in, 12);
            const glm::vec4 world = matrix * glm::vec4(p[0], p[1], p[2], 1.0f);
            // Only x, y and z are copied; w is dropped. The colour follows at byte 12 and the UV
            // at byte 16, filling the 24-byte stride.
            std::memcpy(at, &world[0], 12);
            std::memcpy(at + 12, &kColor, 4);
            std::memcpy(at + 16, in + 12, 8);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
} // namespace

BENCHMARK(BM_TransformVertices64k_Engine)->Name("BM_TransformVertices64k/Engine");
BENCHMARK(BM_TransformVertices64k_Glm)->Name("BM_TransformVertices64k/Glm");

BENCHMARK_MAIN();
