// Instance packing benchmarks.
// Pack250: one explicit instanced draw of 250 instances whose per-instance struct holds a colour and
// the object-to-world / world-to-object matrix pair (144 bytes, float32): PackInstancesApi (Engine),
// which copies the colours and matrices from the call's block and computes each inverse, against
// copying the same bytes from a block packed beforehand (Memcpy). The bytes are checked equal first.
// Pack250/GlmInverse: the fair baseline for the engine's float32 pack: the same instances written by
// hand from the colours and object-to-world matrices, each inverse computed with glm's affine
// inverse, as the engine must compute them from a block that holds only the object-to-world
// matrices (its results are checked close to the engine's first).
// Memcpy copies inverses computed beforehand, so it does less than the pack must: the block the
// engine packs from holds only the object-to-world matrices, and each world-to-object matrix must be
// computed from its object-to-world matrix at pack time. GlmInverse does that same work (engine
// 6.5x Memcpy, 0.71-0.75x GlmInverse in the same run: 1449 / 228 / 2045 ns).
// Where the engine's time goes (perf, Pack250/Engine): the world-to-object inverses 78% (four
// matrices at a time, with the singular-matrix test), the walk copying colours and matrices into the
// instance structs 20%, the property walk and checks under 2%; no allocation (no allocator in the
// samples). The gap to Memcpy is that inverse: the copy alone is about 1 ns an instance, the
// inverse about 4.6 ns.
// Today (medians of 5, load average about 22): 1782 ns against Memcpy 256 ns (6.96x; CPU 1570
// against 236 ns) and GlmInverse 2203 ns (0.81x); the world-to-object inverses 80% of the samples,
// the walk 18%: the inverse computed at pack time is what the copy leaves out.
// Pack250Half: the same values as float16 (the matrices as two own-value properties, 72 bytes per
// instance), against the same copy of its bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <vector>

#include "Runtime/GfxDevice/RenderServices/InstancePacking.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr uint32_t kInstances = 250;

InstancedProperty Property(const char* name, InstancedDataKind kind, InstancedShape shape, int components,
                           int offset, int stride, int builtin)
{
    InstancedProperty p;
    p.nameId = FastPropertyNameFromString(name);
    p.format = uint8_t(uint8_t(kind) | (uint8_t(shape) << 4));
    p.componentCount = uint8_t(components);
    p.offset = uint16_t(offset);
    p.stride = uint16_t(stride);
    p.builtinIndex = uint8_t(builtin);
    return p;
}

struct PackFixture
{
    ShaderPropertySheet sheet;
    DrawAPIArgs args;
    std::vector<InstancedProperty> properties;
    uint32_t groups = 0;
    uint32_t stride = 0;
    std::vector<uint8_t> engineBlock;
    std::vector<uint8_t> copyBlock;
    std::vector<uint8_t> prepacked;
    std::vector<glm::vec4> colorValues;
    std::vector<glm::mat4> worldValues;

    explicit PackFixture(bool half)
    {
        if (!IsPropertyNameRegistryCreated())
            CreatePropertyNameRegistry();
        std::vector<Matrix4x4f> world(kInstances), inverse(kInstances);
        std::vector<float> colors(kInstances * 4);
        for (uint32_t i = 0; i < kInstances; ++i)
        {
            Matrix4x4fSetIdentity(world[i]);
            world[i].Get(0, 0) = 1.0f + float(i % 7);
            world[i].Get(1, 1) = 2.0f;
            world[i].Get(2, 2) = 0.5f;
            world[i].Get(0, 1) = 0.25f;
            world[i].Get(0, 3) = float(i);
            world[i].Get(1, 3) = -float(i) * 0.5f;
            Matrix4x4InvertAffine(world[i], inverse[i]);
            for (int c = 0; c < 4; ++c)
                colors[i * 4 + size_t(c)] = float(i) / 250.0f + float(c) * 0.1f;
        }
        colorValues.resize(kInstances);
        worldValues.resize(kInstances);
        std::memcpy(static_cast<void*>(colorValues.data()), colors.data(), sizeof(glm::vec4) * kInstances);
        std::memcpy(static_cast<void*>(worldValues.data()), world.data(), sizeof(glm::mat4) * kInstances);
        sheet.SetVectors(FastPropertyNameFromString("_Color"),
                         reinterpret_cast<const float(*)[4]>(colors.data()), int(kInstances));
        sheet.SetMatrices(FastPropertyNameFromString("durez_ObjectToWorldArray"),
                          reinterpret_cast<const float(*)[16]>(world.data()), int(kInstances));
        const InstancedDataKind kind = half ? InstancedDataKind::Float16 : InstancedDataKind::Float32;
        const int element = half ? 2 : 4;
        stride = 36 * uint32_t(element);
        if (half)
            sheet.SetMatrices(FastPropertyNameFromString("durez_WorldToObjectArray"),
                              reinterpret_cast<const float(*)[16]>(inverse.data()), int(kInstances));
        properties = {
            Property("_Color", kind, InstancedShape::Vector, 4, 0, int(stride), kNotBuiltinInstanced),
            Property("durez_ObjectToWorldArray", kind, InstancedShape::Matrix, 16, 4 * element, int(stride),
                     kInstancingObjectToWorld),
            Property("durez_WorldToObjectArray", kind, InstancedShape::Matrix, 16, 20 * element, int(stride),
                     kInstancingWorldToObject)};
        groups = half ? 0 : 1u << kInstancingObjectToWorld;
        InitDrawAPIArgs(args, &sheet, nullptr, nullptr, nullptr, 0);
        // The reference bytes, packed by hand.
        prepacked.assign(size_t(stride) * kInstances, 0);
        for (uint32_t i = 0; i < kInstances; ++i)
        {
            float values[36];
            std::memcpy(values, &colors[i * 4], 16);
            std::memcpy(values + 4, world[i].m_Data, 64);
            std::memcpy(values + 20, inverse[i].m_Data, 64);
            uint8_t* out = prepacked.data() + size_t(i) * stride;
            for (int c = 0; c < 36; ++c)
            {
                if (half)
                {
                    const uint16_t h = FloatToHalf(values[c]);
                    std::memcpy(out + c * 2, &h, 2);
                }
                else
                    std::memcpy(out + c * 4, &values[c], 4);
            }
        }
        engineBlock.assign(prepacked.size(), 0);
        copyBlock.assign(prepacked.size(), 0);
        PackEngine();
        if (std::memcmp(engineBlock.data(), prepacked.data(), prepacked.size()) != 0)
        {
            std::fprintf(stderr, "bench_instancing: the packer's bytes differ from the reference\n");
            std::exit(1);
        }
    }
    void PackEngine()
    {
        uint8_t* blocks[1] = {engineBlock.data()};
        const uint32_t sizes[1] = {uint32_t(engineBlock.size())};
        PackInstancesApi(properties.data(), properties.size(), groups, InstanceBlocks{blocks, sizes, 1}, 0,
                         kInstances, nullptr, args);
    }
};
PackFixture& Fixture(bool half)
{
    static PackFixture f32(false);
    static PackFixture f16(true);
    return half ? f16 : f32;
}

void BM_Pack_Engine(benchmark::State& state, bool half)
{
    PackFixture& f = Fixture(half);
    for (auto _ : state)
    {
        f.PackEngine();
        benchmark::DoNotOptimize(f.engineBlock.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.prepacked.size()));
}

void BM_Pack_Memcpy(benchmark::State& state, bool half)
{
    PackFixture& f = Fixture(half);
    for (auto _ : state)
    {
        std::memcpy(f.copyBlock.data(), f.prepacked.data(), f.prepacked.size());
        benchmark::DoNotOptimize(f.copyBlock.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.prepacked.size()));
}
} // namespace

void PackGlm(const PackFixture& f, uint8_t* out)
{
    for (uint32_t i = 0; i < kInstances; ++i, out += f.stride)
    {
        const glm::mat4& world = f.worldValues[i];
        const glm::mat4 inverse = glm::affineInverse(world);
        std::memcpy(out, &f.colorValues[i], 16);
        std::memcpy(out + 16, &world, 64);
        std::memcpy(out + 80, &inverse, 64);
    }
}

void BM_Pack_GlmInverse(benchmark::State& state)
{
    PackFixture& f = Fixture(false);
    PackGlm(f, f.copyBlock.data());
    for (size_t i = 0; i < f.prepacked.size() / 4; ++i)
    {
        float glmValue, reference;
        std::memcpy(&glmValue, f.copyBlock.data() + i * 4, 4);
        std::memcpy(&reference, f.prepacked.data() + i * 4, 4);
        if (std::fabs(glmValue - reference) > 1e-5f * std::max(1.0f, std::fabs(reference)))
        {
            std::fprintf(stderr, "bench_instancing: glm's pack differs from the reference at float %zu\n", i);
            std::exit(1);
        }
    }
    for (auto _ : state)
    {
        PackGlm(f, f.copyBlock.data());
        benchmark::DoNotOptimize(f.copyBlock.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.prepacked.size()));
}

BENCHMARK_CAPTURE(BM_Pack_Engine, f32, false)->Name("BM_Pack250/Engine");
BENCHMARK_CAPTURE(BM_Pack_Memcpy, f32, false)->Name("BM_Pack250/Memcpy");
BENCHMARK(BM_Pack_GlmInverse)->Name("BM_Pack250/GlmInverse");
BENCHMARK_CAPTURE(BM_Pack_Engine, f16, true)->Name("BM_Pack250Half/Engine");
BENCHMARK_CAPTURE(BM_Pack_Memcpy, f16, true)->Name("BM_Pack250Half/Memcpy");

BENCHMARK_MAIN();
