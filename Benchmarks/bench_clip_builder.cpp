// Building a clip constant against its dominant cost alone:
// - BuildClip200: 200 generic float curves of 60 keys collected, prepared and built into a key stream
//   (Engine) against stable-sorting the same count of streamed keys, already made, by time and curve
//   (SortOnly).
// Each iteration builds into a fresh chained allocator, as a clip's compilation does.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"

namespace
{
using namespace vovoraz;

constexpr int kCurveCount = 200;
constexpr int kKeyCount = 60;
constexpr float kClipLength = 10.0f;

std::vector<AnimationCurve> MakeCurves()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<AnimationCurve> curves(kCurveCount);
    for (AnimationCurve& curve : curves)
        for (int k = 0; k < kKeyCount; ++k)
        {
            Keyframe key(kClipLength * float(k) / float(kKeyCount - 1), value(random));
            key.inSlope = key.outSlope = value(random);
            curve.m_Curve.push_back(key);
        }
    return curves;
}

void BM_BuildClip200_Engine(benchmark::State& state)
{
    const std::vector<AnimationCurve> curves = MakeCurves();
    for (auto _ : state)
    {
        ClipBuilder builder; // no clip range: every curve goes to the key stream
        for (int i = 0; i < kCurveCount; ++i)
        {
            GenericBinding binding;
            binding.typeID = 114;
            binding.attribute = static_cast<uint32_t>(i);
            AddFloatCurve(curves[size_t(i)], binding, builder, false);
        }
        PrepareClipBuilder(builder);
        memory::ChainedAllocator allocator(kMemAnimation);
        dynamic_array<GenericBinding> bindings(kMemAnimation);
        dynamic_array<PPtr<Object>> objects(kMemAnimation);
        benchmark::DoNotOptimize(BuildClip(builder, allocator, bindings, objects));
    }
    state.SetItemsProcessed(state.iterations() * kCurveCount * kKeyCount);
}

struct Key
{
    float time;
    uint32_t curve;
    float coefficients[4];
};

void BM_BuildClip200_SortOnly(benchmark::State& state)
{
    // The keys the stream holds, in the order the curves add them: a held first value, a segment per
    // key pair and a held last value.
    std::vector<Key> added;
    for (uint32_t c = 0; c < uint32_t(kCurveCount); ++c)
    {
        added.push_back(Key{-3.4e38f, c, {0, 0, 0, 1}});
        for (int k = 0; k < kKeyCount; ++k)
            added.push_back(Key{kClipLength * float(k) / float(kKeyCount - 1), c, {1, 2, 3, 4}});
    }
    std::vector<Key> keys;
    for (auto _ : state)
    {
        keys = added;
        std::stable_sort(keys.begin(), keys.end(),
                         [](const Key& a, const Key& b)
                         { return a.time < b.time || (a.time == b.time && a.curve < b.curve); });
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kCurveCount * kKeyCount);
}
} // namespace

BENCHMARK(BM_BuildClip200_Engine)->Name("BuildClip200/Engine");
BENCHMARK(BM_BuildClip200_SortOnly)->Name("BuildClip200/SortOnly");
BENCHMARK_MAIN();
