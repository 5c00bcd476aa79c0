// Curve evaluation from managed code against the engine's curve, in one run (linked into
// bench_managed_math, whose main starts the runtime and registers the bindings on the main thread):
//   BM_CurveEvaluate: RazezAraruz.AnimationCurve.Evaluate through its internal call (the binding's
//     receiver check, then the engine's evaluation with the curve's own cache) (/Managed), against
//     the engine's curve of the same keys evaluated directly at the same times (/Native).
// Both sweep the same times across a four-key curve, so both mostly hit the segment cache and cross
// a segment every few hundred calls.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveBindings.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"

namespace curvebench
{
constexpr int kKeyCount = 4;
const RazezAraruz::Keyframe kKeys[kKeyCount] = {
    {0.0f, 0.0f, 0.0f, 1.0f, 0, 1.0f / 3.0f, 1.0f / 3.0f},
    {1.0f, 2.0f, 1.0f, -1.0f, 0, 1.0f / 3.0f, 1.0f / 3.0f},
    {2.0f, -1.0f, 0.5f, 0.5f, 0, 1.0f / 3.0f, 1.0f / 3.0f},
    {3.0f, 1.0f, 0.0f, 0.0f, 0, 1.0f / 3.0f, 1.0f / 3.0f},
};
constexpr float kStep = 0.0037f;
constexpr float kEnd = 3.0f;

static_assert(sizeof(RazezAraruz::Keyframe) == sizeof(::Keyframe),
              "managed and native keys share one layout");

// A managed curve of kKeys through the real bindings; the caller keeps it on its stack.
RazezAraruz::AnimationCurve* NewManagedCurve()
{
    scripting::Array* keys =
        scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Keyframe>::Get(), kKeyCount, nullptr);
    for (int i = 0; i < kKeyCount; ++i)
        *static_cast<RazezAraruz::Keyframe*>(scripting::ArrayElementAddress(keys, i)) = kKeys[i];
    auto* curve = static_cast<RazezAraruz::AnimationCurve*>(
        scripting::ObjectNew(RazezAraruz::AnimationCurve::ManagedClass()));
    curve->ConstructWithKeys(keys);
    return curve;
}

void BM_CurveEvaluate_Managed(benchmark::State& state)
{
    RazezAraruz::AnimationCurve* curve = NewManagedCurve();
    float time = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve->Evaluate(time));
        time += kStep;
        if (time > kEnd)
            time = 0.0f;
    }
    curve->Finalize();
    benchmark::DoNotOptimize(curve);
}
BENCHMARK(BM_CurveEvaluate_Managed)->Name("BM_CurveEvaluate/Managed");

void BM_CurveEvaluate_Native(benchmark::State& state)
{
    ::AnimationCurve* curve = AnimationCurveCreate(reinterpret_cast<const ::Keyframe*>(kKeys), kKeyCount);
    float time = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(AnimationCurveEvaluate(*curve, time));
        time += kStep;
        if (time > kEnd)
            time = 0.0f;
    }
    AnimationCurveDestroy(curve);
}
BENCHMARK(BM_CurveEvaluate_Native)->Name("BM_CurveEvaluate/Native");
} // namespace curvebench
