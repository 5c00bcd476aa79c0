// The camera paths' two searches against the plain forms a caller would write without them:
//   BM_ClosestPoint20: the closest point of a 20-waypoint smooth path to 256 points near it, each
//   searched from the segment before its own with radius 2 and 5 steps per segment (/Engine), against
//   a dense scan of 2,000 evenly spaced path positions per point, evaluated through the same path
//   (/DenseScan). Both must agree within 0.01 path units on every point (checked before timing).
//   Expected: /Engine at least 5 times faster than /DenseScan.
//   BM_DistanceToUnit: a distance along the same path turned into a path position through the
//   distance cache (/Engine), against integrating the arc length from the start in 200 chord steps
//   per query and interpolating in the step that reaches the distance (/Integrate).
//   Expected: /Engine at least 20 times faster than /Integrate.
//
// The cases run on the engine set up as the player has it when scripts run (runtime statics, the
// engine class list, a scripting manager with the core module and the camera package).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzSmoothPath.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace camerapathsbench
{
namespace
{
using Vevazuraduz::PositionUnits;
using Vevazuraduz::SmoothWaypoint;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzSmoothPath;

constexpr int kWaypoints = 20;
constexpr int kQueries = 256;
constexpr int kScanSamples = 2000;
constexpr int kIntegrateSteps = 200;

float Distance(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

struct PathScene
{
    VevazuraduzSmoothPath* path = nullptr;
    std::vector<Vector3> points;
    std::vector<std::int32_t> starts;
    std::vector<float> distances;
    bool agreed = false;

    static MonoBehaviour* AddScript(GameObject& object, ScriptingClassPtr klass)
    {
        auto* script = static_cast<MonoBehaviour*>(ProduceObjectFromType(
            nullptr, MonoBehaviour::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (script == nullptr || !GameObjectAddComponentInternal(object, script))
            return nullptr;
        script->SetScriptClass(klass, nullptr);
        ResetAndAwakeFromScript(*script, true);
        return script->GetInstance() != nullptr ? script : nullptr;
    }
    bool Start()
    {
        if (!StartManagedBenchmarkScene({Vevazuraduz::kVevazuraduzFileName}))
            return false;
        GameObject* object = CreateGameObjectWithComponentsFlags("path", true, 0, "Transform", nullptr);
        MonoBehaviour* script =
            object != nullptr ? AddScript(*object, VevazuraduzSmoothPath::ManagedClass()) : nullptr;
        if (script == nullptr)
            return false;
        path = static_cast<VevazuraduzSmoothPath*>(script->GetInstance());
        path->m_Waypoints =
            scripting::ArrayNew(scripting::ManagedClassOf<SmoothWaypoint>::Get(), kWaypoints, nullptr);
        if (path->m_Waypoints == nullptr)
            return false;
        SmoothWaypoint* w = scripting::ArrayData<SmoothWaypoint>(path->m_Waypoints);
        for (int i = 0; i < kWaypoints; ++i)
        {
            const float f = static_cast<float>(i);
            w[i].position = Vector3{4.0f * f, 3.0f * std::sin(f * 0.9f), 2.0f * std::cos(f * 0.6f)};
            w[i].roll = 0.0f;
        }
        path->InvalidateDistanceCache();
        const float length = path->get_PathLength();
        for (int q = 0; q < kQueries; ++q)
        {
            const float u = (static_cast<float>(kWaypoints - 1) - 0.02f) * (static_cast<float>(q) + 0.5f) /
                            static_cast<float>(kQueries);
            const Vector3 on = path->PositionAt(u);
            points.push_back(on + Vector3{0.3f * std::sin(3.0f * u), 0.4f, -0.2f});
            starts.push_back(static_cast<std::int32_t>(std::floor(u)) - 1);
            distances.push_back(length * (static_cast<float>(q) + 0.5f) / static_cast<float>(kQueries));
        }
        // The same answers before any timing.
        agreed = true;
        for (int q = 0; q < kQueries; ++q)
            if (std::fabs(Engine(q) - Scan(q)) > 0.01f)
                agreed = false;
        return true;
    }
    float Engine(int q) { return path->FindClosestPoint(points[q], starts[q], 2, 5); }
    float Scan(int q)
    {
        const float maxPosition = path->MaxPosition();
        float best = 0.0f;
        float bestDistance = 3.4e38f;
        for (int i = 0; i <= kScanSamples; ++i)
        {
            const float u = maxPosition * static_cast<float>(i) / static_cast<float>(kScanSamples);
            const float d = Distance(path->PositionAt(u), points[q]);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = u;
            }
        }
        return best;
    }
    float Integrate(float distance)
    {
        const float maxPosition = path->MaxPosition();
        const float step = maxPosition / static_cast<float>(kIntegrateSteps);
        Vector3 previous = path->PositionAt(0.0f);
        float travelled = 0.0f;
        for (int i = 1; i <= kIntegrateSteps; ++i)
        {
            const Vector3 next = path->PositionAt(step * static_cast<float>(i));
            const float chord = Distance(previous, next);
            if (travelled + chord >= distance && chord > 0.0f)
                return step * (static_cast<float>(i - 1) + (distance - travelled) / chord);
            travelled += chord;
            previous = next;
        }
        return maxPosition;
    }
};

PathScene* Scene()
{
    static PathScene* scene = []
    {
        auto* made = new PathScene();
        if (!made->Start())
            made->path = nullptr;
        return made;
    }();
    return scene;
}

bool Ready(benchmark::State& state)
{
    PathScene* scene = Scene();
    if (scene->path == nullptr)
    {
        state.SkipWithError("the camera package did not start");
        return false;
    }
    if (!scene->agreed)
    {
        state.SkipWithError("the search and the scan disagree by more than 0.01 path units");
        return false;
    }
    return true;
}

void BM_ClosestPoint20_Engine(benchmark::State& state)
{
    if (!Ready(state))
        return;
    PathScene* scene = Scene();
    int q = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene->Engine(q));
        q = (q + 1) % kQueries;
    }
}
BENCHMARK(BM_ClosestPoint20_Engine)->Name("BM_ClosestPoint20/Engine");

void BM_ClosestPoint20_DenseScan(benchmark::State& state)
{
    if (!Ready(state))
        return;
    PathScene* scene = Scene();
    int q = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene->Scan(q));
        q = (q + 1) % kQueries;
    }
}
BENCHMARK(BM_ClosestPoint20_DenseScan)->Name("BM_ClosestPoint20/DenseScan");

void BM_DistanceToUnit_Engine(benchmark::State& state)
{
    if (!Ready(state))
        return;
    PathScene* scene = Scene();
    int q = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene->path->ToPathUnits(scene->distances[q], PositionUnits::Distance));
        q = (q + 1) % kQueries;
    }
}
BENCHMARK(BM_DistanceToUnit_Engine)->Name("BM_DistanceToUnit/Engine");

void BM_DistanceToUnit_Integrate(benchmark::State& state)
{
    if (!Ready(state))
        return;
    PathScene* scene = Scene();
    int q = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene->Integrate(scene->distances[q]));
        q = (q + 1) % kQueries;
    }
}
BENCHMARK(BM_DistanceToUnit_Integrate)->Name("BM_DistanceToUnit/Integrate");
} // namespace
} // namespace camerapathsbench

int main(int argc, char** argv)
{
    RegisterAllExportIcalls();
    if (camerapathsbench::Scene()->path == nullptr)
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
