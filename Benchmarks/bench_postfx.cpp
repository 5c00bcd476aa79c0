// The post-processing stack's foundations against plain containers:
//   BM_SheetLookup: EffectSheetCache::GetSheet of a shader the cache already holds (the liveness
//   test of the shader, then the managed dictionary's lookup by its instance ID) (/Engine), against
//   the same liveness test and a std::unordered_map lookup of the same instance ID
//   (/StdUnorderedMap), over the same 16 shaders in turn. Expected: /Engine within 1.5 times /StdUnorderedMap.
//   BM_ParamInterp1k: 1,000 interpolations per iteration through the untyped EffectParameter::Interp
//   (a third each of float, colour and Vector4 parameters, each from a lower to a higher parameter at
//   a weight that moves every iteration) (/Engine), against the same linear steps over plain float
//   arrays (1 float or 4 floats per parameter) (/PlainLerp). Expected: /Engine within 3 times
//   /PlainLerp.
//
// The cases run on the engine set up as the player has it when scripts run, with the stack's
// assembly loaded.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/MsvoOcclusion.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace postfxbench
{
namespace
{
constexpr std::size_t kShaders = 16;

// Shaders of their own names (no programs: the sheets' materials need only the object).
scripting::Array* NewShaders()
{
    scripting::Array* shaders = scripting::ArrayNew(RazezAraruz::Shader::ManagedClass(), kShaders, nullptr);
    for (std::size_t i = 0; i < kShaders; ++i)
    {
        auto* native = static_cast<::Shader*>(ProduceObjectFromType(nullptr, ::Shader::GetClassRuntimeType(),
                                                                    0, kMemBaseObject, kCreateObjectDefault));
        native->SetName(("Vantorel/Bench Sheet " + std::to_string(i)).c_str());
        scripting::ArraySetReference(shaders, i,
                                     static_cast<scripting::Object*>(ManagedObjectForNative(native)));
    }
    return shaders;
}

RazezAraruz::Shader* ShaderAt(scripting::Array* shaders, std::size_t i)
{
    return static_cast<RazezAraruz::Shader*>(scripting::ArrayGetReference(shaders, i));
}

void BM_SheetLookup_Engine(benchmark::State& state)
{
    // Managed objects stay on this frame's stack while the case runs.
    scripting::Array* shaders = NewShaders();
    Vantorel::Post::EffectSheetCache* cache = Vantorel::Post::EffectSheetCache::New();
    for (std::size_t i = 0; i < kShaders; ++i)
        cache->GetSheetOf(ShaderAt(shaders, i));
    std::size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cache->GetSheetOf(ShaderAt(shaders, next)));
        next = (next + 1) % kShaders;
    }
    state.SetItemsProcessed(state.iterations());
    cache->ReleaseAll();
}
BENCHMARK(BM_SheetLookup_Engine)->Name("BM_SheetLookup/Engine");

void BM_SheetLookup_StdUnorderedMap(benchmark::State& state)
{
    scripting::Array* shaders = NewShaders();
    // The same shader key as the cache's: the wrapper's liveness test, then its instance ID, with a
    // slot number as the value (no managed reference in malloc memory).
    std::unordered_map<std::int32_t, std::size_t> sheets;
    for (std::size_t i = 0; i < kShaders; ++i)
        sheets.emplace(ShaderAt(shaders, i)->GetInstanceID(), i);
    std::size_t next = 0;
    for (auto _ : state)
    {
        RazezAraruz::Shader* shader = ShaderAt(shaders, next);
        if (shader == nullptr || shader->m_CachedPtr == nullptr)
        {
            state.SkipWithError("a shader of the case was destroyed");
            break;
        }
        auto found = sheets.find(shader->GetInstanceID());
        benchmark::DoNotOptimize(found->second);
        next = (next + 1) % kShaders;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SheetLookup_StdUnorderedMap)->Name("BM_SheetLookup/StdUnorderedMap");
constexpr std::size_t kInterpolations = 1000;

// Parameter i of each kind in turn: 0 float, 1 colour, 2 Vector4.
Vantorel::Post::EffectParameter* NewParameter(std::size_t i, float base)
{
    using namespace Vantorel::Post;
    switch (i % 3)
    {
    case 0:
    {
        FloatParam* p = FloatParam::New();
        p->value = base;
        return p;
    }
    case 1:
    {
        ColorParam* p = ColorParam::New();
        p->value = RazezAraruz::Color{base, base * 0.5f, base * 0.25f, 1.0f};
        return p;
    }
    default:
    {
        Vector4Param* p = Vector4Param::New();
        p->value = RazezAraruz::Vector4{base, -base, base * 2.0f, 0.5f};
        return p;
    }
    }
}

float Weight(std::size_t iteration)
{
    return static_cast<float>(iteration % 64) / 63.0f;
}

void BM_ParamInterp1k_Engine(benchmark::State& state)
{
    using Vantorel::Post::EffectParameter;
    // Targets, lower and higher ends in one managed array that stays on this frame's stack.
    scripting::Array* parameters =
        scripting::ArrayNew(EffectParameter::ManagedClass(), 3 * kInterpolations, nullptr);
    for (std::size_t i = 0; i < kInterpolations; ++i)
    {
        scripting::ArraySetReference(parameters, 3 * i, NewParameter(i, 0.0f));
        scripting::ArraySetReference(parameters, 3 * i + 1, NewParameter(i, static_cast<float>(i)));
        scripting::ArraySetReference(parameters, 3 * i + 2, NewParameter(i, static_cast<float>(i) + 10.0f));
    }
    auto** slots = scripting::ArrayData<EffectParameter*>(parameters);
    std::size_t iteration = 0;
    for (auto _ : state)
    {
        const float t = Weight(iteration++);
        for (std::size_t i = 0; i < kInterpolations; ++i)
            slots[3 * i]->Interp(slots[3 * i + 1], slots[3 * i + 2], t);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kInterpolations));
}
BENCHMARK(BM_ParamInterp1k_Engine)->Name("BM_ParamInterp1k/Engine");

void BM_ParamInterp1k_PlainLerp(benchmark::State& state)
{
    // Per parameter: its width (1 or 4) and its offset into the three float arrays.
    std::vector<std::size_t> width(kInterpolations), offset(kInterpolations);
    std::size_t total = 0;
    for (std::size_t i = 0; i < kInterpolations; ++i)
    {
        width[i] = i % 3 == 0 ? 1 : 4;
        offset[i] = total;
        total += width[i];
    }
    std::vector<float> value(total, 0.0f), from(total), to(total);
    for (std::size_t i = 0; i < kInterpolations; ++i)
        for (std::size_t c = 0; c < width[i]; ++c)
        {
            from[offset[i] + c] = static_cast<float>(i) + static_cast<float>(c);
            to[offset[i] + c] = static_cast<float>(i) + 10.0f - static_cast<float>(c);
        }
    std::size_t iteration = 0;
    for (auto _ : state)
    {
        const float t = Weight(iteration++);
        for (std::size_t i = 0; i < kInterpolations; ++i)
            for (std::size_t c = 0, o = offset[i]; c < width[i]; ++c, ++o)
                value[o] = from[o] + (to[o] - from[o]) * t;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(value.data());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kInterpolations));
}
BENCHMARK(BM_ParamInterp1k_PlainLerp)->Name("BM_ParamInterp1k/PlainLerp");

// MsvoTables: one multi-scale occlusion generation's numbers for a 1920 x 1080 camera (the seven level
// sizes, the four scales' inverse thickness and weight tables, the four upsamples' values) through
// MsvoMath (/Engine), against the same arithmetic written out in one plain loop (/PlainLoop).
// Expected: /Engine within 1.5 times /PlainLoop.
void BM_MsvoTables_Engine(benchmark::State& state)
{
    using Vantorel::Post::MsvoMath;
    std::int32_t w[7] = {}, h[7] = {};
    float inverse[12] = {}, weights[12] = {};
    float sink = 0.0f;
    std::int32_t width = 1920;
    float tan = 0.577f, noise = 0.0f, blur = -4.6f, up = -12.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(width);
        benchmark::DoNotOptimize(tan);
        benchmark::DoNotOptimize(noise);
        benchmark::DoNotOptimize(blur);
        benchmark::DoNotOptimize(up);
        MsvoMath::LevelSizes(width, 1080, w, h);
        benchmark::DoNotOptimize(h);
        for (int level = 3; level <= 6; ++level)
        {
            MsvoMath::ScaleTables(Vantorel::Post::kMsvoThickness, tan, float(w[level]), false, inverse,
                                  weights);
            sink += inverse[11] + weights[11];
            benchmark::DoNotOptimize(inverse);
            benchmark::DoNotOptimize(weights);
        }
        const MsvoMath::Tolerances tolerances = MsvoMath::UpsampleTolerances(noise, blur, up);
        for (int level = 4; level >= 1; --level)
        {
            const RazezAraruz::Vector4 u = MsvoMath::UpsampleParams(tolerances, float(w[level]));
            sink += u.x + u.y + u.z + u.w;
        }
        sink += float(h[6]);
        benchmark::DoNotOptimize(sink);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_MsvoTables_Engine)->Name("MsvoTables/Engine");

void BM_MsvoTables_PlainLoop(benchmark::State& state)
{
    static const float counts[12] = {4, 4, 4, 4, 4, 8, 8, 8, 4, 8, 8, 4};
    std::int32_t w[7] = {}, h[7] = {};
    float inverse[12] = {}, weights[12] = {};
    float sink = 0.0f;
    std::int32_t width = 1920;
    float tan = 0.577f, noise = 0.0f, blur = -4.6f, up = -12.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(width);
        benchmark::DoNotOptimize(tan);
        benchmark::DoNotOptimize(noise);
        benchmark::DoNotOptimize(blur);
        benchmark::DoNotOptimize(up);
        for (int i = 0; i < 7; ++i)
        {
            const std::int32_t d = 1 << i;
            w[i] = (width + d - 1) / d;
            h[i] = (1080 + d - 1) / d;
        }
        benchmark::DoNotOptimize(h);
        for (int level = 3; level <= 6; ++level)
        {
            const float m = 2.0f * tan * 10.0f / float(w[level]);
            float sum = 0.0f;
            for (int i = 0; i < 12; ++i)
            {
                const float t = Vantorel::Post::kMsvoThickness[i];
                inverse[i] = (1.0f / m) / t;
                const bool skipped = i == 0 || i == 2 || i == 5 || i == 7 || i == 9;
                weights[i] = skipped ? 0.0f : t * counts[i];
                sum += weights[i];
            }
            for (float& v : weights)
                v /= sum;
            sink += inverse[11] + weights[11];
            benchmark::DoNotOptimize(inverse);
            benchmark::DoNotOptimize(weights);
        }
        for (int level = 4; level >= 1; --level)
        {
            const float step = 1920.0f / float(w[level]);
            const float b = 1.0f - std::pow(10.0f, blur) * step;
            const float u = std::pow(10.0f, up);
            const float n = 1.0f / (u + std::pow(10.0f, noise));
            sink += n + step + b * b + u;
        }
        sink += float(h[6]);
        benchmark::DoNotOptimize(sink);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_MsvoTables_PlainLoop)->Name("MsvoTables/PlainLoop");
} // namespace
} // namespace postfxbench

int main(int argc, char** argv)
{
    RegisterAllExportIcalls();
    if (!StartManagedBenchmarkScene({Vantorel::Post::kPostProcessingFileName}))
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
