// Input-manager benchmarks.
//
// GetAxisByName: one frame of axis queries as managed code makes them, a C string per call: the
// names of the 18 default axes, each asked once (Engine: InputManager::GetAxis, the hash scan over
// the axes with the largest-magnitude rule), against a std::unordered_map<std::string, int> from
// name to axis index with the value read from an array (StdUnorderedMap).

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"

namespace
{
// Object tables, classes and one manager, once per process; nothing is torn down.
struct World
{
    InputManager* input = nullptr;
    std::vector<std::string> names; // one per axis, in axis order (shared names repeat)

    World()
    {
        CreateObjectTablesAndTypeRegistry();
        RegisterGameManagerClasses();
        InputManager::RegisterInputManagerClass();
        InitializeAllRuntimeTypes();
        input = static_cast<InputManager*>(ProduceObjectFromType(nullptr, InputManager::GetClassRuntimeType(),
                                                                 0, kMemBaseObject, kCreateObjectDefault));
        for (const InputAxis& axis : input->GetAxes())
            names.emplace_back(axis.GetName().c_str());
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_GetAxisByName_Engine(benchmark::State& state)
{
    World& world = GetWorld();
    std::vector<const char*> queries;
    for (const std::string& name : world.names)
        queries.push_back(name.c_str());
    const InputManager& input = *world.input;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const char* name : queries)
            sum += input.GetAxis(name);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
}

void BM_GetAxisByName_StdUnorderedMap(benchmark::State& state)
{
    World& world = GetWorld();
    std::unordered_map<std::string, int> byName;
    std::vector<float> values;
    for (const InputAxis& axis : world.input->GetAxes())
    {
        byName.emplace(axis.GetName().c_str(), int(values.size()));
        values.push_back(axis.GetValue());
    }
    std::vector<const char*> queries;
    for (const std::string& name : world.names)
        queries.push_back(name.c_str());
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const char* name : queries)
        {
            auto found = byName.find(name);
            sum += found != byName.end() ? values[size_t(found->second)] : 0.0f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
}
} // namespace

BENCHMARK(BM_GetAxisByName_Engine)->Name("GetAxisByName/Engine");
BENCHMARK(BM_GetAxisByName_StdUnorderedMap)->Name("GetAxisByName/StdUnorderedMap");

BENCHMARK_MAIN();
