// Particle simulation, one frame at a time:
// - one system of 100,000 particles stepped once (gravity, integration, ageing, removal) against a
//   plain structure-of-arrays loop doing the same arithmetic (PlainSoA);
// - ten systems of 10,000 particles updated as jobs on the job system's workers against the same
//   ten updates one after another on the calling thread (SingleThread).
// The single-system case also reports the bytes a particle of a default system takes.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "Benchmarks/BenchParticleWorld.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Every benchmark here steps by this same sixtieth of a second, so the times per item compare
// equal amounts of simulated time.
constexpr float kFrame = 1.0f / 60.0f;
// Long enough that no particle dies during a run: removal is scanned, never taken.
constexpr float kLifetime = 1.0e6f;

// A system under gravity holding count particles, playing without emission.
ParticleSystem* MakeSystem(int count)
{
    // The object has its Transform and is active before the system joins it; DestroySystem later
    // finds that Transform again through the object.
    GameObject* go = BenchParticleMake<GameObject>();
    go->Reset();
    GameObjectAddComponentInternal(*go, BenchParticleMake<Transform>());
    GameObjectSetActive(*go, true);
    ParticleSystem* system = BenchParticleMake<ParticleSystem>();
    GameObjectAddComponentInternal(*go, system);
    system->Reset();
    system->SetRandomSeed(7);
    // Stopped and cleared before the modules are changed, so the Emit below starts from an empty
    // system.
    system->Stop(kParticleStopEmittingAndClear);
    InitialModule& initial = system->GetModules().initial;
    // The cap is set before Emit asks for the same number of particles.
    initial.maxNumParticles = count;
    MinMaxCurveInit(initial.startLifetime, kCurveModeConstant, kLifetime);
    MinMaxCurveInit(initial.gravityModifier, kCurveModeConstant, 1.0f);
    // With emission off, the Emit call is the one source of particles and the count stays fixed
    // while the clock runs.
    system->GetModules().emission.enabled = false;
    system->Emit(count);
    return system;
}

ParticleFrameTime FrameTime()
{
    ParticleFrameTime time;
    time.deltaTime = kFrame;
    time.unscaledDeltaTime = kFrame;
    return time;
}

void DestroySystem(ParticleSystem* system)
{
    // Both pointers are fetched first, because they are reached through the system, which is the
    // first object deleted. The sync comes before any deletion, so that no update job is left
    // using the system.
    GameObject* go = system->GetGameObjectPtr();
    Object* transform = GameObjectGetTransform(*go);
    SyncAllSystems();
    DeleteObjectInternal(system);
    DeleteObjectInternal(transform);
    DeleteObjectInternal(go);
}

size_t BytesPerParticle(ParticleStorage& storage)
{
    size_t bytes = 0;
    // Adds the size of one element of each array visited, so a float array adds 4. The operand of
    // sizeof is not evaluated, so array[0] is not read even when the storage is empty.
    storage.ForEachArray([&](auto& array) { bytes += sizeof(array[0]); });
    return bytes;
}

void BM_Simulate100k_Engine(benchmark::State& state)
{
    ParticleSystem* system = MakeSystem(100000);
    // The job is filled in by hand and passed straight to SimulateStep on this thread, which keeps
    // scheduling and the manager out of the measured time.
    ParticleUpdateJob job;
    job.system = system;
    job.parameters = &system->GetParameters();
    job.state = &system->GetState();
    job.time = FrameTime();
    ParticleStorage& storage = system->GetParticles();
    for (auto _ : state)
    {
        // The same storage is stepped on and on, so each iteration continues from the positions
        // and ages the last one left.
        SimulateStep(job, storage, 0, kFrame);
        benchmark::DoNotOptimize(storage.position[1].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(storage.GetParticleCount()));
    state.counters["bytes_per_particle"] = double(BytesPerParticle(storage));
    DestroySystem(system);
}

// One array per component, as in the engine's storage; index i is the same particle in all of
// them.
struct PlainSoA
{
    std::vector<float> position[3], velocity[3], age, invLifetime;
};

void BM_Simulate100k_PlainSoA(benchmark::State& state)
{
    const size_t n = 100000;
    PlainSoA p;
    for (int axis = 0; axis < 3; ++axis)
    {
        p.position[axis].assign(n, 0.0f);
        p.velocity[axis].assign(n, axis == 2 ? 5.0f : 0.0f);
    }
    p.age.assign(n, 0.0f);
    p.invLifetime.assign(n, 1.0f / kLifetime);
    const float g = -9.81f;
    for (auto _ : state)
    {
        // Velocity changes before position, so the move below uses the new velocity. From rest,
        // the first step gives vy = -9.81 / 60 = -0.1635 and moves y by about -0.0027.
        float* vy = p.velocity[1].data();
        for (size_t i = 0; i < n; ++i)
            vy[i] += g * kFrame;
        // Age is a percentage of the lifetime, with 100 as the end of life. A step adds 1e-6 / 60
        // * 100, about 1.7e-6, so the removal test below runs for every particle and does not
        // succeed.
        float* age = p.age.data();
        const float* inv = p.invLifetime.data();
        for (size_t i = 0; i < n; ++i)
            age[i] += inv[i] * kFrame * 100.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            float* x = p.position[axis].data();
            const float* v = p.velocity[axis].data();
            for (size_t i = 0; i < n; ++i)
                x[i] += v[i] * kFrame;
        }
        size_t count = n;
        for (size_t i = 0; i < count;)
        {
            // Removal copies the last live particle into slot i and shortens the range. The index
            // stays put afterwards, because the particle just moved in has not been tested yet.
            if (age[i] > 100.0f)
            {
                --count;
                for (int axis = 0; axis < 3; ++axis)
                {
                    p.position[axis][i] = p.position[axis][count];
                    p.velocity[axis][i] = p.velocity[axis][count];
                }
                age[i] = age[count];
                continue;
            }
            ++i;
        }
        // Makes the compiler treat the positions as used, so it cannot drop the loops that compute
        // them.
        benchmark::DoNotOptimize(p.position[1].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

std::vector<ParticleSystem*> MakeTen()
{
    std::vector<ParticleSystem*> systems;
    // Ten times 10,000 gives the 100,000 items that both job benchmarks report per iteration.
    for (int i = 0; i < 10; ++i)
        systems.push_back(MakeSystem(10000));
    return systems;
}

void BM_Simulate100kJobs_Engine(benchmark::State& state)
{
    std::vector<ParticleSystem*> systems = MakeTen();
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    const ParticleFrameTime time = FrameTime();
    for (auto _ : state)
    {
        // Scheduling and finishing are both inside the timed loop, so an iteration covers the
        // whole update and the next one starts from finished systems.
        ScheduleAll(manager, time, 1.0f);
        FinishSystems(manager, time);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
    state.counters["workers"] = double(JobQueueGetThreadCount());
    for (ParticleSystem* system : systems)
        DestroySystem(system);
}

void BM_Simulate100kJobs_SingleThread(benchmark::State& state)
{
    std::vector<ParticleSystem*> systems = MakeTen();
    const ParticleFrameTime time = FrameTime();
    // Same systems and same frame time as the job version, but each update ends before the next
    // begins.
    for (auto _ : state)
        for (ParticleSystem* system : systems)
            UpdateImmediate(*system, kFrame, 0, 0, time);
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
    for (ParticleSystem* system : systems)
        DestroySystem(system);
}
} // namespace

BENCHMARK(BM_Simulate100k_Engine)->Name("BM_Simulate100k/Engine");
BENCHMARK(BM_Simulate100k_PlainSoA)->Name("BM_Simulate100k/PlainSoA");
// The library judges by the main thread's CPU time by default, which would miss work done on the
// workers. Wall time counts it, and the single-thread case uses it too so that the two compare.
BENCHMARK(BM_Simulate100kJobs_Engine)->Name("BM_Simulate100kJobs/Engine")->UseRealTime();
BENCHMARK(BM_Simulate100kJobs_SingleThread)->Name("BM_Simulate100kJobs/SingleThread")->UseRealTime();

int main(int argc, char** argv)
{
    if (!BenchParticleWorldCreate())
        return 1;
    JobSystemCreate();
    // The status is kept rather than returned at once, so that the job system and then the world
    // are taken down in the reverse order of their creation.
    const int status = RunSelectedBenchmarks(argc, argv);
    JobSystemDestroy();
    BenchParticleWorldDestroy();
    return status;
}
