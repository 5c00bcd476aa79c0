// The post-processing stack's foundations against plain containers:
//   BM_SheetLookup: EffectSheetCache::GetSheet of a shader the cache already holds (the liveness
//   test of the shader, then the managed dictionary's lookup) (/Engine), against a
//   std::unordered_map lookup of the same shader's address (/StdUnorderedMap), over the same 16
//   shaders in turn. Expected: /Engine within 1.5 times /StdUnorderedMap.
// The typed-parameter interpolation case (BM_ParamInterp1k) arrives with the parameter family.
//
// The cases run on the engine set up as the player has it when scripts run, with the stack's
// assembly loaded.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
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
    // The shader's address as the key and a slot number as the value: no managed reference in
    // malloc memory.
    std::unordered_map<std::uintptr_t, std::size_t> sheets;
    for (std::size_t i = 0; i < kShaders; ++i)
        sheets.emplace(reinterpret_cast<std::uintptr_t>(ShaderAt(shaders, i)), i);
    std::size_t next = 0;
    for (auto _ : state)
    {
        auto found = sheets.find(reinterpret_cast<std::uintptr_t>(ShaderAt(shaders, next)));
        benchmark::DoNotOptimize(found->second);
        next = (next + 1) % kShaders;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SheetLookup_StdUnorderedMap)->Name("BM_SheetLookup/StdUnorderedMap");
} // namespace
} // namespace postfxbench

int main(int argc, char** argv)
{
    RegisterAllExportIcalls();
    if (!StartManagedBenchmarkScene({Vantorel::Post::kPostProcessingFileName}))
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
