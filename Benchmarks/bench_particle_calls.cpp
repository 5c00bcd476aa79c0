// The particle system's internal calls against writing the same field directly:
//   BM_SetMultiplier: the main module's start-size multiplier set through its registered call (the
//     entry check, the wait for the system's update, the store, the optimized-flag rebuild, the clamp
//     and the change flag) (/Engine), against the store and the rebuild written out (/DirectField).
// The receiver is a stand-in wrapper (its first field holds the native system), so no managed
// runtime is needed.

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchParticleWorld.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Definitions/ParticleSystemCalls.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Scripting/ScriptingTypes.h"

namespace
{
// A stopped system and a stand-in wrapper whose first field holds it.
struct CallTarget : BenchParticleSystemOnObject
{
    CallTarget() { *reinterpret_cast<ParticleSystem**>(wrapper + kScriptingFirstFieldOffset) = system; }
    ScriptingObjectPtr Self() { return reinterpret_cast<ScriptingObjectPtr>(wrapper); }

    alignas(16) unsigned char wrapper[kScriptingFirstFieldOffset + sizeof(void*)] = {};
};

void BM_SetMultiplier_Engine(benchmark::State& state)
{
    CallTarget target;
    auto* set = reinterpret_cast<void (*)(ScriptingObjectPtr, float)>(const_cast<void*>(FindIcallFunction(
        IcallNameOf<icall::ParticleSystem::MainModule::SetStartSizeXMultiplier>::kName.data())));
    if (set == nullptr)
    {
        state.SkipWithError("the call is not registered");
        return;
    }
    float value = 0.5f;
    for (auto _ : state)
    {
        set(target.Self(), value);
        value = value < 2.0f ? value + 0.25f : 0.5f;
    }
    benchmark::DoNotOptimize(target.system->GetModules().initial.startSize.scalar);
}
BENCHMARK(BM_SetMultiplier_Engine)->Name("BM_SetMultiplier/Engine");

void BM_SetMultiplier_DirectField(benchmark::State& state)
{
    CallTarget target;
    float value = 0.5f;
    for (auto _ : state)
    {
        MinMaxCurve& curve = target.system->GetModules().initial.startSize;
        curve.scalar = value;
        MinMaxCurveUpdateOptimized(curve);
        benchmark::DoNotOptimize(curve.flags);
        value = value < 2.0f ? value + 0.25f : 0.5f;
    }
}
BENCHMARK(BM_SetMultiplier_DirectField)->Name("BM_SetMultiplier/DirectField");
} // namespace

int main(int argc, char** argv)
{
    if (!BenchParticleWorldCreate())
        return 1;
    const int status = RunSelectedBenchmarks(argc, argv);
    BenchParticleWorldDestroy();
    return status;
}
