// The text package's foundations on their hot paths, each beside a plain standard-library form:
// - TagStackNest16: a tag stack reset, 15 values added and 15 removed (/Engine), against a reserved
//   std::vector pushed and popped alike (/StdVector).
// - MeshInfoGrow: one flat mesh buffer grown from 8 to 16,383 characters in the array-sizing
//   steps (the next power of two, then 256 more at a time), new blocks given their normals, tangents
//   and indices (/Engine), against seven std::vectors grown and filled alike (/StdVector), each resized
//   to its exact new length with a copy at every step, as the mesh buffer's arrays are (their lengths
//   are the character capacity; a vector's own resize, spare capacity and all, copied about 10 times
//   rather than 70 and measured 58x behind).
// Both report the collector's bytes allocated per iteration ("alloc_bytes"; 0 for the tag stack).
//   Where MeshInfoGrow's time goes: each of the 70 steps makes seven new arrays of the exact new
//   length on the collected heap and copies the old ones over (141 MB allocated per run), and the
//   collections that garbage brings run beside it (the wall time is about twice the CPU time of
//   the main thread). The rule that costs it: a resize gives every array exactly the character
//   capacity's length (the layout pass and callers read the lengths), so no spare capacity can be
//   kept; against the exact-copy reference the gap is 5.7x real time, 2.5x CPU time (10x real
//   time against a vector's own geometric resize in the same session, at a lighter load). The
//   collector's heap now starts at the player's start size (it started at the collector's own, far
//   smaller): medians of 5 at load 22-26, 74.9 ms (21.7 ms CPU) against 8.70 ms (8.6x) before,
//   18.5 ms (10.8 ms CPU) against 7.76 ms (2.4x; 1.4x CPU) after. What remains is the rule above:
//   the exact-length arrays (141 MB of garbage per run) and the collections they bring.
//   Later round, medians of 5 at load 8-15: 6.34 ms (6.15 ms CPU) against 7.64 ms (0.83x), and
//   5.53 ms against 8.80 ms (0.63x) in a second run: the goal of 1.2x holds against the same
//   exact-copy work.
// - StencilMaterialShared: 1,000 gets and releases of one shared stencil material (a text under a
//   mask taking it and giving it back, the material held throughout by one more user, so it is
//   never copied or destroyed) (/Engine), against the same count kept in a std::unordered_map keyed
//   by the base's ID and the stencil ID, then by the stencil material's ID (/StdUnorderedMap).
//   Goal: within 1.5x. These two start the engine (its materials need it) and run last.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UI/Tests/TestShaders.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Assets/MeshInfo.h"
#include "Managed/TextMesh/Materials/MaterialManager.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilities.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using RazezAraruz::Color32;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

constexpr int kNesting = 15;

void ReportAllocations(benchmark::State& state, std::size_t before)
{
    const std::size_t after = scripting::HeapAllocatedBytes();
    state.counters["alloc_bytes"] =
        benchmark::Counter(static_cast<double>(after - before) / static_cast<double>(state.iterations()));
}

void BM_TagStackNest16_Engine(benchmark::State& state)
{
    auto stack = TextMesh::TMP_TagStack<std::int32_t>::WithLength(16);
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (auto _ : state)
    {
        stack.ResetTo(0);
        for (std::int32_t i = 1; i <= kNesting; ++i)
            stack.Add(i);
        std::int32_t last = 0;
        for (int i = 0; i < kNesting; ++i)
            last = stack.Remove();
        benchmark::DoNotOptimize(last);
    }
    ReportAllocations(state, before);
    benchmark::DoNotOptimize(stack.items);
}

void BM_TagStackNest16_StdVector(benchmark::State& state)
{
    std::vector<std::int32_t> stack;
    stack.reserve(16);
    for (auto _ : state)
    {
        stack.clear();
        stack.push_back(0);
        for (std::int32_t i = 1; i <= kNesting; ++i)
            stack.push_back(i);
        std::int32_t last = 0;
        for (int i = 0; i < kNesting; ++i)
        {
            stack.pop_back();
            last = stack.back();
        }
        benchmark::DoNotOptimize(last);
    }
}

// The sizes the array-sizing pass steps through on the way to the cap.
std::vector<std::int32_t> GrowthSteps()
{
    std::vector<std::int32_t> steps;
    for (std::int32_t size = 8; size < TextMesh::kMaxFlatCharacters;)
    {
        steps.push_back(size);
        size = TextMesh::TMP_ArrayGrowth::GrownLength(size + 1);
    }
    steps.push_back(TextMesh::kMaxFlatCharacters);
    return steps;
}

void BM_MeshInfoGrow_Engine(benchmark::State& state)
{
    const std::vector<std::int32_t> steps = GrowthSteps();
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (auto _ : state)
    {
        TextMesh::TMP_MeshInfo info{};
        for (std::int32_t size : steps)
            info.Resize(size);
        benchmark::DoNotOptimize(info.triangles);
    }
    ReportAllocations(state, before);
}

// An array resized as the engine's arrays are: a new block of exactly `length` zeroed elements, what
// fits of the old one copied over, the old one freed (a std::vector's own resize keeps spare capacity
// and copies far less often, which the mesh buffer's exact lengths do not allow).
template <class T>
void ResizeExactly(std::vector<T>& items, std::size_t length)
{
    std::vector<T> resized(length);
    std::copy_n(items.begin(), std::min(items.size(), length), resized.begin());
    items.swap(resized);
}

void BM_MeshInfoGrow_StdVector(benchmark::State& state)
{
    const std::vector<std::int32_t> steps = GrowthSteps();
    constexpr std::int32_t kPattern[6] = {0, 1, 2, 2, 3, 0};
    for (auto _ : state)
    {
        std::vector<Vector3> vertices, normals;
        std::vector<Vector4> tangents;
        std::vector<Vector2> uv0, uv1;
        std::vector<Color32> colors;
        std::vector<std::int32_t> triangles;
        std::int32_t previous = 0;
        for (std::int32_t size : steps)
        {
            const auto vertexCount = static_cast<std::size_t>(size) * 4;
            ResizeExactly(vertices, vertexCount);
            ResizeExactly(normals, vertexCount);
            ResizeExactly(tangents, vertexCount);
            ResizeExactly(uv0, vertexCount);
            ResizeExactly(uv1, vertexCount);
            ResizeExactly(colors, vertexCount);
            ResizeExactly(triangles, static_cast<std::size_t>(size) * 6);
            for (std::int32_t c = previous; c < size; ++c)
            {
                for (std::int32_t k = 0; k < 4; ++k)
                {
                    normals[static_cast<std::size_t>(c * 4 + k)] = TextMesh::TMP_MeshInfo::s_InitialNormal;
                    tangents[static_cast<std::size_t>(c * 4 + k)] = TextMesh::TMP_MeshInfo::s_InitialTangent;
                }
                for (std::int32_t k = 0; k < 6; ++k)
                    triangles[static_cast<std::size_t>(c * 6 + k)] = c * 4 + kPattern[k];
            }
            previous = size;
        }
        benchmark::DoNotOptimize(triangles.data());
    }
}
constexpr int kStencilRounds = 1000;
constexpr std::int32_t kStencilId = 3;

// The engine, started by the first stencil case (they run last, so the other cases measure the
// plain runtime's heap); false when it did not start.
bool EngineStarted()
{
    static const bool started =
        StartManagedBenchmarkScene({RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName});
    if (!started)
        std::fprintf(stderr, "bench_text_foundations: the engine did not start\n");
    return started;
}

// A material of a shader with the text's stencil properties, made once.
RazezAraruz::Material* StencilBase()
{
    static RazezAraruz::Material* const base = RazezAraruz::Material::New(uitests::NewTestShader(
        "Bench/Masked Text", {{TextMesh::kStencilIdPropertyName}, {TextMesh::kStencilCompPropertyName}}));
    return base;
}

void BM_StencilMaterialShared_Engine(benchmark::State& state)
{
    if (!EngineStarted())
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    using TextMesh::TMP_MaterialManager;
    RazezAraruz::Material* base = StencilBase();
    // The user that keeps the material alive between the rounds.
    RazezAraruz::Material* held = TMP_MaterialManager::GetStencilMaterial(base, kStencilId);
    for (auto _ : state)
        for (int round = 0; round < kStencilRounds; ++round)
        {
            RazezAraruz::Material* stencil = TMP_MaterialManager::GetStencilMaterial(base, kStencilId);
            benchmark::DoNotOptimize(stencil);
            TMP_MaterialManager::ReleaseStencilMaterial(stencil);
        }
    if (TMP_MaterialManager::StencilReferenceCount(held) != 1)
        state.SkipWithError("the shared material's count drifted");
    TMP_MaterialManager::ReleaseStencilMaterial(held);
    state.SetItemsProcessed(state.iterations() * kStencilRounds);
}

void BM_StencilMaterialShared_StdUnorderedMap(benchmark::State& state)
{
    if (!EngineStarted())
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    struct Entry
    {
        RazezAraruz::Material* stencil;
        std::int32_t count;
    };
    RazezAraruz::Material* base = StencilBase();
    std::unordered_map<std::int64_t, Entry> byBase;
    std::unordered_map<std::int32_t, std::int64_t> byStencil;
    const std::int64_t key = (std::int64_t(base->GetInstanceID()) << 8) | kStencilId;
    byBase[key] = Entry{base, 1};
    byStencil[base->GetInstanceID()] = key;
    for (auto _ : state)
        for (int round = 0; round < kStencilRounds; ++round)
        {
            Entry& taken = byBase.find((std::int64_t(base->GetInstanceID()) << 8) | kStencilId)->second;
            taken.count += 1;
            RazezAraruz::Material* stencil = taken.stencil;
            benchmark::DoNotOptimize(stencil);
            byBase.find(byStencil.find(stencil->GetInstanceID())->second)->second.count -= 1;
        }
    benchmark::DoNotOptimize(byBase);
    state.SetItemsProcessed(state.iterations() * kStencilRounds);
}
} // namespace

BENCHMARK(BM_TagStackNest16_Engine)->Name("BM_TagStackNest16/Engine");
BENCHMARK(BM_TagStackNest16_StdVector)->Name("BM_TagStackNest16/StdVector");
BENCHMARK(BM_MeshInfoGrow_Engine)->Name("BM_MeshInfoGrow/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshInfoGrow_StdVector)->Name("BM_MeshInfoGrow/StdVector")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StencilMaterialShared_Engine)->Name("BM_StencilMaterialShared/Engine");
BENCHMARK(BM_StencilMaterialShared_StdUnorderedMap)->Name("BM_StencilMaterialShared/StdUnorderedMap");

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark. Its heap starts at the
    // size the player gives it (the engine's start, later, keeps the runtime started here).
    scripting::RuntimeOptions options;
    options.initialHeapSize = static_cast<std::size_t>(kScriptingDefaultInitialHeapMegabytes) << 20;
    scripting::RuntimeInitialize(options);
    return RunSelectedBenchmarks(argc, argv);
}
