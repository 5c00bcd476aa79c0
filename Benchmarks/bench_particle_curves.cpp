// Particle curves, colours and storage, 100,000 particles a pass:
// - a three-key curve through its cached two-segment form against evaluating the keyframe curve
//   per particle with its cache (KeyframeEvaluate);
// - colour over lifetime through the blend-key batch kernel against evaluating the gradient in
//   float four at a time and multiplying per channel (FloatGradientLoop);
// - reserving and committing 100,000 particles, then killing every other one, against one
//   std::vector per attribute (StdVectorSoA).
// The storage case also reports the bytes a particle takes in the always-present arrays.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"

namespace
{
// Divisible by four, so loops that step four particles and have no tail still reach the last one:
// 25,000 steps of four.
constexpr int kParticles = 100000;

// The seed is fixed, so both curve benchmarks evaluate the same ages in the same order. The ages
// lie in [0, 1), the time range of the keys.
std::vector<float> Ages()
{
    std::vector<float> ages(kParticles);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> age(0.0f, 1.0f);
    for (float& a : ages)
        a = age(random);
    return ages;
}

// Two segments, 0 to 0.4 and 0.4 to 1, the most the two-segment form can hold. A fourth key would
// give a third segment, and the engine benchmark would then stop at its IsOptimized check.
void SetThreeKeys(AnimationCurve& curve)
{
    Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.4f, 1.0f), Keyframe(1.0f, 0.25f)};
    keys[0].outSlope = 2.0f;
    keys[2].inSlope = -1.0f;
    AnimationCurveSetKeys(curve, keys, 3);
}

void BM_OptimizedCurve_Engine(benchmark::State& state)
{
    MinMaxCurve curve;
    // The 3.0f is the curve's scalar. The keyframe benchmark multiplies by the same 3.0f by hand,
    // so change both together.
    MinMaxCurveInit(curve, kCurveModeCurve, 3.0f);
    SetThreeKeys(MinMaxCurveEditMaxCurve(curve));
    // The cached form is derived from the keys, so it has to be refreshed after they are set and
    // before it is checked or copied out.
    MinMaxCurveUpdateOptimized(curve);
    // SkipWithError does not return: the rest of the setup still runs, but the timed loop is then
    // left without a pass.
    if (!curve.IsOptimized())
        state.SkipWithError("the three-key curve has no two-segment form");
    // As a module evaluates it: the cached form taken once per update, four particles at a time.
    MinMaxTwoSegmentPolyCurves pair;
    MinMaxTwoSegmentPolyCurvesFromCurve(pair, curve);
    const std::vector<float> ages = Ages();
    std::vector<float> values(ages.size());
    for (auto _ : state)
    {
        // The i + 4 bound keeps the four-wide read and write inside both vectors.
        for (size_t i = 0; i + 4 <= ages.size(); i += 4)
            TwoSegmentPolyCurveEvaluate4(pair.max, &ages[i], &values[i]);
        // Nothing reads the results, so the pointer is marked as used and memory as touched.
        // Without that the compiler could drop the stores and the work behind them.
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void BM_OptimizedCurve_KeyframeEvaluate(benchmark::State& state)
{
    AnimationCurve curve;
    SetThreeKeys(curve);
    AnimationCurveCache cache;
    const std::vector<float> ages = Ages();
    std::vector<float> values(ages.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < ages.size(); ++i)
            values[i] = AnimationCurveEvaluate(curve, ages[i], &cache) * 3.0f;
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

// Both colour benchmarks build their own copy from the same seed, so they start from identical
// ages, keys and colours.
struct ColorFixture
{
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    MinMaxGradient gradient;
    OptimizedGradient forms[2];
    std::vector<ColorRGBA32> colors;

    ColorFixture()
    {
        int32_t granted = kParticles;
        // Reserving only makes room. GetParticleCount, which bounds the age loop below, covers the
        // new particles once they are committed.
        const size_t start = ReserveNewParticles(*storage, kParticles, granted);
        CommitNewParticles(*storage, start, 0, size_t(granted));
        std::mt19937 random(9);
        // Ages are stored as percentages, while gradient keys use 0 to 1, hence the factor 0.01 in
        // the float loop.
        std::uniform_real_distribution<float> age(0.0f, 100.0f);
        for (size_t i = 0; i < storage->GetParticleCount(); ++i)
            storage->agePercent[i] = age(random);
        MinMaxGradientInit(gradient, kGradientModeGradient);
        // Red, green, blue at 0, 0.5 and 1, with alpha falling from 1 to 0.2. At 25% age the blend
        // is (0.5, 0.5, 0, 0.8), which turns the start colour 200, 180, 160, 255 into 100, 90, 0,
        // 204.
        GradientColorKey keys[3];
        keys[0].color = ColorRGBAf(1, 0, 0, 1);
        keys[0].time = 0.0f;
        keys[1].color = ColorRGBAf(0, 1, 0, 1);
        keys[1].time = 0.5f;
        keys[2].color = ColorRGBAf(0, 0, 1, 1);
        keys[2].time = 1.0f;
        GradientAlphaKey alphas[2];
        alphas[0].alpha = 1.0f;
        alphas[0].time = 0.0f;
        alphas[1].alpha = 0.2f;
        alphas[1].time = 1.0f;
        GradientSetKeys(*gradient.maxGradient, keys, 3, alphas, 2);
        // The prepared forms are built from the keys, so any change to the gradient has to come
        // before this call.
        MinMaxGradientPrepareKeys(gradient, forms);
        colors.assign(storage->GetCapacity(), ColorRGBA32(200, 180, 160, 255));
    }
    ~ColorFixture() { ParticleStorageRelease(storage); }
};

void BM_ColorOverLifetime_Engine(benchmark::State& state)
{
    ColorFixture f;
    for (auto _ : state)
    {
        ColorOverLifetimeApplyGradientBlend(*f.storage, f.colors.data(), f.forms);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void BM_ColorOverLifetime_FloatGradientLoop(benchmark::State& state)
{
    ColorFixture f;
    const Gradient& gradient = *f.gradient.maxGradient;
    const size_t count = f.storage->GetParticleCount();
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; i += 4)
        {
            float t[4], soa[16];
            // The four ages go in together and come back grouped by channel: soa[0..3] red, [4..7]
            // green, [8..11] blue, [12..15] alpha.
            for (int lane = 0; lane < 4; ++lane)
                t[lane] = f.storage->agePercent[i + lane] * 0.01f;
            GradientEvaluateBlend4(soa, gradient, t);
            for (int lane = 0; lane < 4; ++lane)
            {
                // A reference, so the product is stored back and the next pass multiplies that
                // result again. Adding 0.5 before the cast rounds to nearest instead of cutting
                // off.
                ColorRGBA32& c = f.colors[i + lane];
                c.r = uint8_t(float(c.r) * soa[lane] + 0.5f);
                c.g = uint8_t(float(c.g) * soa[4 + lane] + 0.5f);
                c.b = uint8_t(float(c.b) * soa[8 + lane] + 0.5f);
                c.a = uint8_t(float(c.a) * soa[12 + lane] + 0.5f);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void BM_EmitKill_Engine(benchmark::State& state)
{
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    for (auto _ : state)
    {
        // Each pass begins empty, so emitting, killing and clearing are all inside the measured
        // time.
        ParticleStorageClear(*storage);
        int32_t granted = kParticles;
        const size_t start = ReserveNewParticles(*storage, kParticles, granted);
        // The ages are written between reserve and commit, into the slots from start up to the
        // granted count.
        for (size_t i = start; i < start + size_t(granted); ++i)
            storage->agePercent[i] = float(i);
        CommitNewParticles(*storage, start, 0, size_t(granted));
        size_t count = storage->GetParticleCount();
        // The count shrinks while i advances, so the loop ends where they meet, near 50,000 of
        // 100,000.
        for (size_t i = 0; i < count; ++i)
            KillParticle(nullptr, *storage, i, count);
        ParticleStorageResize(*storage, count);
        benchmark::DoNotOptimize(storage->agePercent.data());
    }
    // Bytes per particle of the arrays every system has, at their capacity.
    size_t bytes = 0;
    // sizeof does not evaluate array[0], so an empty array is no problem here.
    storage->ForEachArray([&](auto& array) { bytes += array.capacity() * sizeof(array[0]); });
    state.counters["bytesPerParticle"] = double(bytes) / double(storage->GetCapacity());
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
    ParticleStorageRelease(storage);
}

// The same fifteen attributes, one std::vector each.
struct VectorSoA
{
    // Thirteen floats and two 32-bit integers make 60 bytes a particle.
    std::vector<float> floats[13];
    std::vector<uint32_t> color, seed;
    template <class F>
    void ForEach(F&& f)
    {
        for (auto& v : floats)
            f(v);
        f(color);
        f(seed);
    }
};

void BM_EmitKill_StdVectorSoA(benchmark::State& state)
{
    VectorSoA soa;
    for (auto _ : state)
    {
        soa.ForEach([](auto& v) { v.clear(); });
        // After clear, resize zeroes all 100,000 elements of each vector again. Capacity is kept,
        // so later passes do not allocate.
        soa.ForEach([](auto& v) { v.resize(kParticles); });
        for (size_t i = 0; i < size_t(kParticles); ++i)
            soa.floats[0][i] = float(i);
        size_t count = kParticles;
        for (size_t i = 0; i < count; ++i)
        {
            // Lowering the count first makes it the index of the last live element, which then
            // fills slot i. That element is not visited itself, as i moves on: after k kills i is
            // k and count is 100,000 - k, so the loop stops at 50,000.
            --count;
            soa.ForEach([&](auto& v) { v[i] = v[count]; });
        }
        soa.ForEach([&](auto& v) { v.resize(count); });
        benchmark::DoNotOptimize(soa.floats[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
} // namespace

BENCHMARK(BM_OptimizedCurve_Engine)->Name("BM_OptimizedCurve100k/Engine");
BENCHMARK(BM_OptimizedCurve_KeyframeEvaluate)->Name("BM_OptimizedCurve100k/KeyframeEvaluate");
BENCHMARK(BM_ColorOverLifetime_Engine)->Name("BM_ColorOverLifetime100k/Engine");
BENCHMARK(BM_ColorOverLifetime_FloatGradientLoop)->Name("BM_ColorOverLifetime100k/FloatGradientLoop");
BENCHMARK(BM_EmitKill_Engine)->Name("BM_EmitKill100k/Engine");
BENCHMARK(BM_EmitKill_StdVectorSoA)->Name("BM_EmitKill100k/StdVectorSoA");
BENCHMARK_MAIN();
