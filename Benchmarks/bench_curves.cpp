// Curve evaluation: the engine's cached evaluation against a plain upper_bound search plus Hermite
// evaluation of the segment on every call (the Reference), for playback that advances in small
// steps and for random times.

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchKeyframeReference.h"

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"

namespace
{
// Keys sit at the whole times 0 to 63, so both time generators scale by kKeyCount - 1 to stay
// inside the curve.
constexpr int kKeyCount = 64;
constexpr int kTimeCount = 4096;

// The fixed seed gives each case the same keys. They are appended straight to m_Curve in ascending
// time, the order an upper_bound search relies on.
AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int i = 0; i < kKeyCount; ++i)
    {
        Keyframe k = CurveKeyInit(static_cast<float>(i), value(random));
        k.inSlope = value(random);
        k.outSlope = k.inSlope;
        curve.m_Curve.push_back(k);
    }
    return curve;
}

// Steps of 63/4096, about 0.0154, put some 65 samples in a row into one segment. The last time is
// about 62.985, short of the final key.
std::vector<float> SequentialTimes()
{
    std::vector<float> times(kTimeCount);
    for (int i = 0; i < kTimeCount; ++i)
        times[i] = (kKeyCount - 1) * static_cast<float>(i) / kTimeCount;
    return times;
}

// Neighbouring times mostly fall in different segments, so a segment remembered from the previous
// call seldom helps.
std::vector<float> RandomTimes()
{
    std::vector<float> times(kTimeCount);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> time(0.0f, kKeyCount - 1.0f);
    for (float& t : times)
        t = time(random);
    return times;
}

float ReferenceEvaluate(const AnimationCurve& curve, float t)
{
    return KeyframeReferenceEvaluate(curve, t);
}

// Engine is a compile-time constant, so picking the evaluator costs no run-time test per sample.
template <bool Engine>
void Run(benchmark::State& state, const std::vector<float>& times)
{
    AnimationCurve curve = MakeCurve();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += Engine ? AnimationCurveEvaluate(curve, t) : ReferenceEvaluate(curve, t);
        // Consuming the sum keeps the compiler from dropping the evaluations.
        benchmark::DoNotOptimize(sum);
    }
    // An item is one evaluation, 4096 per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(times.size()));
}

void BM_CurveEvaluateSequential_Engine(benchmark::State& state)
{
    Run<true>(state, SequentialTimes());
}
void BM_CurveEvaluateSequential_Reference(benchmark::State& state)
{
    Run<false>(state, SequentialTimes());
}
void BM_CurveEvaluateRandom_Engine(benchmark::State& state)
{
    Run<true>(state, RandomTimes());
}
void BM_CurveEvaluateRandom_Reference(benchmark::State& state)
{
    Run<false>(state, RandomTimes());
}
} // namespace

BENCHMARK(BM_CurveEvaluateSequential_Engine)->Name("BM_CurveEvaluateSequential/Engine");
BENCHMARK(BM_CurveEvaluateSequential_Reference)->Name("BM_CurveEvaluateSequential/Reference");
BENCHMARK(BM_CurveEvaluateRandom_Engine)->Name("BM_CurveEvaluateRandom/Engine");
BENCHMARK(BM_CurveEvaluateRandom_Reference)->Name("BM_CurveEvaluateRandom/Reference");
BENCHMARK_MAIN();
