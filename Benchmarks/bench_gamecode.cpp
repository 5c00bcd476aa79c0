// Behaviour and delayed-call benchmarks.
//
// BehaviourPass: one behaviour-manager pass over 10k and 100k behaviours spread over 10 sort keys
// (Engine), against a std::vector of the same behaviours' pointers, sorted by key, with one
// virtual Update call each (VirtualVector).
//
// DelayedPass: a frame of the delayed-call manager with 100k pending repeating calls of which about
// 100 are due and re-armed each frame (Engine), against the same pass over std::multimap with its
// default allocator (StdMultimap): the same checks, the same object lookup, a re-armed record
// inserted as a copy at its new time and the old one erased.

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
class BenchBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(BenchBehaviour, Behaviour)
public:
    BenchBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), node(this) {}
    void Update() override { ++updates; }

    BehaviourListNode node;
    uint64_t updates = 0;

protected:
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
};
IMPLEMENT_OBJECT_CLASS(BenchBehaviour, 9701, "", kObjectClassNone)

// Object tables, classes and the managers, once per process; nothing is torn down.
struct World
{
    VirtualClock clock;
    TimeManager* time = nullptr;
    GameObject* target = nullptr;

    World()
    {
        clock.Install();
        CreateObjectTablesAndTypeRegistry();
        EditorExtension::RegisterClass("Core");
        Component::RegisterClass("Core");
        GameObject::RegisterGameObjectClass("Core");
        RegisterGameManagerClasses();
        TimeManager::RegisterTimeManagerClass();
        DelayedCallManager::RegisterDelayedCallManagerClass();
        Behaviour::RegisterBehaviourClass("Core");
        BenchBehaviour::RegisterClass("Core");
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        time = static_cast<TimeManager*>(Produce(TimeManager::GetClassRuntimeType()));
        SetManagerInContext(kManagerTimeManager, time);
        target = static_cast<GameObject*>(Produce(GameObject::GetClassRuntimeType()));
        time->Update();
        clock.Advance(kNominalFrameDelta);
        time->Update();
    }

    static Object* Produce(const RuntimeTypeRecord* type)
    {
        return ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
    }

    void Frame(double seconds)
    {
        clock.Advance(seconds);
        time->Update();
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

constexpr int32_t kSortKeys[10] = {-100, -1, 0, 1, 2, 5, 10, 50, 100, 1000};

std::vector<BenchBehaviour*> MakeBehaviours(size_t count)
{
    GetWorld();
    std::vector<BenchBehaviour*> behaviours(count);
    for (BenchBehaviour*& behaviour : behaviours)
        behaviour = static_cast<BenchBehaviour*>(World::Produce(BenchBehaviour::GetClassRuntimeType()));
    return behaviours;
}

void DeleteBehaviours(std::vector<BenchBehaviour*>& behaviours)
{
    for (BenchBehaviour* behaviour : behaviours)
    {
        BaseBehaviourManagerRemoveBehaviour(behaviour->node);
        DeleteObjectInternal(behaviour);
    }
    behaviours.clear();
}

void BM_BehaviourPass_Engine(benchmark::State& state)
{
    std::vector<BenchBehaviour*> behaviours = MakeBehaviours(size_t(state.range(0)));
    {
        BehaviourManager manager;
        // Interleaved keys, so that each key's list is spread over the allocation order.
        for (size_t i = 0; i < behaviours.size(); ++i)
            manager.AddBehaviour(behaviours[i]->node, kSortKeys[i % 10]);
        manager.Update();
        for (auto _ : state)
            manager.Update();
        state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
        DeleteBehaviours(behaviours);
    }
}

void BM_BehaviourPass_VirtualVector(benchmark::State& state)
{
    std::vector<BenchBehaviour*> behaviours = MakeBehaviours(size_t(state.range(0)));
    // The same call order as the manager's: by key, then by insertion.
    std::vector<Behaviour*> sorted;
    sorted.reserve(behaviours.size());
    for (size_t key = 0; key < 10; ++key)
        for (size_t i = key; i < behaviours.size(); i += 10)
            sorted.push_back(behaviours[i]);
    for (auto _ : state)
    {
        for (Behaviour* behaviour : sorted)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    DeleteBehaviours(behaviours);
}

BENCHMARK(BM_BehaviourPass_Engine)->Name("BehaviourPass/Engine")->Arg(10000)->Arg(100000);
BENCHMARK(BM_BehaviourPass_VirtualVector)->Name("BehaviourPass/VirtualVector")->Arg(10000)->Arg(100000);

// ---- Delayed calls ----

constexpr size_t kPendingCalls = 100000;
constexpr double kFrameSeconds = 0.01;
uint64_t g_DelayedCallsMade = 0;

bool CountCall(Object*, void*)
{
    ++g_DelayedCallsMade;
    return false;
}

// Rates in [5, 15) s and first due times in [0, 10) s: about 100 calls come due per 0.01 s frame.
struct PendingCall
{
    float delay;
    float rate;
};

std::vector<PendingCall> MakePendingCalls()
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> delay(0.0f, 10.0f);
    std::uniform_real_distribution<float> rate(5.0f, 15.0f);
    std::vector<PendingCall> calls(kPendingCalls);
    for (PendingCall& call : calls)
        call = PendingCall{delay(random), rate(random)};
    return calls;
}

void BM_DelayedPass_Engine(benchmark::State& state)
{
    World& world = GetWorld();
    DelayedCallManager* manager =
        static_cast<DelayedCallManager*>(World::Produce(DelayedCallManager::GetClassRuntimeType()));
    for (const PendingCall& call : MakePendingCalls())
        manager->CallDelayed(&CountCall, world.target, call.delay, nullptr, call.rate, nullptr,
                             DelayedCallMode::kFrameRate);
    const uint64_t before = g_DelayedCallsMade;
    for (auto _ : state)
    {
        world.Frame(kFrameSeconds);
        manager->Update(DelayedCallMode::kFrameRate);
    }
    state.counters["calls/frame"] = double(g_DelayedCallsMade - before) / double(state.iterations());
    state.counters["pending"] = double(manager->GetPendingCallCount());
    DeleteObjectInternal(manager);
}

// The baseline's record: the manager's fields, in a std::multimap keyed by time.
struct MapRecord
{
    int32_t frame;
    float repeatRate;
    bool repeat;
    void* userData;
    DelayedCallFunction call;
    DelayedCallCleanupFunction cleanup;
    int32_t objectInstanceID;
    DelayedCallMode mode;
    int32_t stamp;
};

void BM_DelayedPass_StdMultimap(benchmark::State& state)
{
    World& world = GetWorld();
    std::multimap<double, MapRecord> calls;
    int32_t passStamp = 0;
    for (const PendingCall& call : MakePendingCalls())
        calls.emplace(double(call.delay) + world.time->GetDynamicTime(),
                      MapRecord{-1, call.rate, true, nullptr, &CountCall, nullptr,
                                world.target->GetInstanceID(), DelayedCallMode::kFrameRate, passStamp});
    const uint64_t before = g_DelayedCallsMade;
    const DelayedCallMode mask = DelayedCallMode::kFrameRate;
    for (auto _ : state)
    {
        world.Frame(kFrameSeconds);
        const double now = world.time->GetCurTime();
        const int32_t frame = world.time->GetFrameCount();
        const int32_t stamp = ++passStamp;
        auto it = calls.begin();
        while (it != calls.end() && it->first <= now)
        {
            auto next = std::next(it);
            MapRecord& record = it->second;
            if (!HasAnyFlag(record.mode, mask) || record.stamp == stamp || frame < record.frame)
            {
                it = next;
                continue;
            }
            Object* object = InstanceIDToObjectLocked(record.objectInstanceID, InstanceIDLockMode::kLocked);
            if (object == nullptr)
            {
                calls.erase(it);
                it = next;
                continue;
            }
            const MapRecord copy = record;
            calls.emplace(it->first + double(record.repeatRate), copy);
            calls.erase(it);
            copy.call(object, copy.userData);
            it = next;
        }
    }
    state.counters["calls/frame"] = double(g_DelayedCallsMade - before) / double(state.iterations());
    state.counters["pending"] = double(calls.size());
}

BENCHMARK(BM_DelayedPass_Engine)->Name("DelayedPass/Engine");
BENCHMARK(BM_DelayedPass_StdMultimap)->Name("DelayedPass/StdMultimap");
} // namespace

BENCHMARK_MAIN();
