// The particle system's internal calls against writing the same field directly:
//   BM_SetMultiplier: the main module's start-size multiplier set through its registered call (the
//     entry check, the wait for the system's update, the store, the optimized-flag rebuild, the clamp
//     and the change flag) (/Engine), against the store and the rebuild written out (/DirectField).
//   BM_GetStartColor: the main module's start colour, in gradient mode, read through its registered
//     call (the entry check, the wait and the managed copy of the gradient) (/Engine), against the
//     copy written out: a native gradient copied and a managed Gradient made to hold it
//     (/GradientCopy).
//   BM_SaveParticleSystem (bench_particle_calls_save.cpp): the JSON save of a system with every
//     module against RapidJSON writing the same keys and values.
// The call receivers are stand-in wrappers (their first field holds the native system); the managed
// runtime is started as the player starts it, with the particle module's assembly, for the managed
// gradients and the saved system.

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchParticleWorld.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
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
        "RazezAraruz.ParticleSystem/MainModule::SetStartSizeXMultiplier")));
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

// A system whose start colour is a two-key gradient.
struct GradientTarget : CallTarget
{
    GradientTarget()
    {
        MinMaxGradient& color = system->GetModules().initial.startColor;
        MinMaxGradientSetMode(color, kGradientModeGradient);
        const GradientColorKey keys[] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
        GradientSetColorKeys(MinMaxGradientEditMaxGradient(color), keys, 2);
    }
};

void BM_GetStartColor_Engine(benchmark::State& state)
{
    GradientTarget target;
    auto* get = reinterpret_cast<void (*)(ScriptingObjectPtr, ScriptingMinMaxGradient*)>(const_cast<void*>(
        FindIcallFunction("RazezAraruz.ParticleSystem/MainModule::GetStartColor")));
    if (get == nullptr)
    {
        state.SkipWithError("the call is not registered");
        return;
    }
    for (auto _ : state)
    {
        ScriptingMinMaxGradient out{};
        get(target.Self(), &out);
        benchmark::DoNotOptimize(out.maxGradient);
    }
}
BENCHMARK(BM_GetStartColor_Engine)->Name("BM_GetStartColor/Engine");

void BM_GetStartColor_GradientCopy(benchmark::State& state)
{
    GradientTarget target;
    const ScriptingClassPtr klass = GetCoreScriptingClasses().gradient;
    for (auto _ : state)
    {
        const Gradient* source = target.system->GetModules().initial.startColor.maxGradient;
        Gradient* copy = NEW_WITH_LABEL(Gradient, kMemDefault)();
        *copy = *source;
        ScriptingObjectPtr holder = ObjectNewApiStub(klass);
        *reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(holder) + kScriptingFirstFieldOffset) =
            copy;
        benchmark::DoNotOptimize(holder);
    }
}
BENCHMARK(BM_GetStartColor_GradientCopy)->Name("BM_GetStartColor/GradientCopy");
} // namespace

int main(int argc, char** argv)
{
    if (!StartManagedBenchmarkScene({RazezAraruz::kParticleSystemModuleFileName}))
        return 1;
    return RunSelectedBenchmarks(argc, argv);
}
