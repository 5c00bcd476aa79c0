// One GI kit update. Rooms16: 16 systems of 32 × 32 texels (four rooms of four walls facing
// each other, every wall emissive and reflective) and two probe sets of 64 probes, precomputed
// once. Engine: the kit's update manager on 4 persistent worker threads. PlainReference: the
// same solve on the calling thread in plain scalar loops over flat copies of the gather lists.
// The figure to read is the ratio; it needs at least 4 processors (the report's nproc).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "GIKit/GIPrecompute.h"
#include "GIKit/MultithreadCpuUpdateManager.h"
#include "GIKit/SolverMath.h"
#include "GIKit/ThreadGroup.h"

namespace
{
// Persistent workers: each Execute wakes them and waits until all have run their task loop.
class WorkerGroup final : public GIKit::IThreadGroup
{
public:
    // The threads start in the constructor's body, when the members declared after m_Threads
    // (mutex, conditions, counters) are already built, so Run can use them at once.
    explicit WorkerGroup(int32_t count) : m_Count(count)
    {
        for (int32_t i = 0; i < count; ++i)
            m_Threads.emplace_back([this, i] { Run(i); });
    }
    ~WorkerGroup() override
    {
        {
            // The flag and the generation change under the mutex; otherwise a worker between
            // testing its predicate and going to sleep could miss the wake-up and the join would
            // hang.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
            // The wait in Run tests the generation alone, so setting m_Quit without this step
            // would wake nobody for good.
            ++m_Generation;
        }
        m_Wake.notify_all();
        for (std::thread& t : m_Threads)
            t.join();
    }
    // The threads live from constructor to destructor, so starting and stopping are empty. Release
    // deletes nothing because the group is a local of the benchmark that uses it.
    void Release() override {}
    void StartThreads() override {}
    void StopThreads() override {}
    int32_t GetNumThreads() const override { return m_Count; }
    // Publishes the task array, the count and a new generation under one lock, then sleeps until
    // the workers have counted m_Left down to zero. The array needs m_Count elements, one per
    // worker index, and one call must finish before the next begins.
    void Execute(GIKit::ThreadTask* tasks) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Tasks = tasks;
        m_Left = m_Count;
        ++m_Generation;
        m_Wake.notify_all();
        // Waiting gives up the mutex, which lets the woken workers in to read their tasks.
        m_Done.wait(lock, [this] { return m_Left == 0; });
    }

private:
    void Run(int32_t index)
    {
        // Starts equal to m_Generation's initial 0, so a thread that first gets going after the
        // first Execute still finds generation 1 different from 0 and takes its task.
        uint64_t seen = 0;
        for (;;)
        {
            GIKit::ThreadTask task;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                // Comparing generations guards against spurious wake-ups and against running one
                // batch twice. No batch can be skipped, since Execute does not return before this
                // worker has counted itself out.
                m_Wake.wait(lock, [&] { return m_Generation != seen; });
                seen = m_Generation;
                // Tested before m_Tasks is touched: on shutdown the pointer is null or left from
                // an earlier batch.
                if (m_Quit)
                    return;
                // The task is copied under the lock and run without it, so the workers can run
                // side by side.
                task = m_Tasks[index];
            }
            GIKit::RunThreadTaskLoop(task);
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The last worker to finish wakes Execute; the decrement is under the mutex that
            // guards its predicate.
            if (--m_Left == 0)
                m_Done.notify_one();
        }
    }

    int32_t m_Count;
    std::vector<std::thread> m_Threads;
    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Done;
    GIKit::ThreadTask* m_Tasks = nullptr;
    int32_t m_Left = 0;
    uint64_t m_Generation = 0;
    bool m_Quit = false;
};

struct Scene
{
    GIKit::PrecomputeResult result;
    Scene()
    {
        std::vector<GIKit::PrecomputeSystemDesc> systems;
        std::vector<GIKit::PrecomputeProbeSetDesc> probeSets(2);
        // Rooms are one unit wide and start three units apart, at x = 0, 3, 6 and 9.
        for (uint32_t room = 0; room < 4; ++room)
        {
            const float x0 = float(room) * 3.0f;
            // Each wall is a corner and two edges. The first edge crossed with the second points
            // into the room: for the floor, z × x gives +y. Swapping the edges would turn the wall
            // round. The sides at z = 0 and z = 1 have no wall.
            const GIKit::PrecomputeRectangle walls[4] = {
                {{x0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 32, 32, 0, 0},     // floor
                {{x0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 32, 32, 0, 0},     // ceiling
                {{x0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 32, 32, 0, 0},     // x0 wall
                {{x0 + 1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 32, 32, 0, 0}, // x1 wall
            };
            for (uint32_t w = 0; w < 4; ++w)
            {
                GIKit::PrecomputeSystemDesc s;
                // The first word runs from 1 to 16 and is unique per wall; the reference solve
                // later finds systems by comparing these ids.
                s.id = GIKit::GeoGuid{room * 4 + w + 1, 0xB0, 0, 0};
                s.width = s.height = 32;
                s.rectangles.push_back(walls[w]);
                systems.push_back(s);
            }
        }
        for (uint32_t p = 0; p < 2; ++p)
        {
            probeSets[p].id = GIKit::GeoGuid{100 + p, 0xB1, 0, 0};
            // A 4 × 4 × 4 grid from 0.2 to 0.8 on each axis, in the rooms at x = 0 and x = 6.
            // Probe 27 of the second set has grid steps 3, 2 and 1, so it sits at (6.8, 0.6, 0.4).
            for (uint32_t i = 0; i < 64; ++i)
                probeSets[p].positions.push_back(GIKit::GeoVec3{
                    float(p * 6) + 0.2f + 0.6f * float(i % 4) / 3.0f, 0.2f + 0.6f * float((i / 4) % 4) / 3.0f,
                    0.2f + 0.6f * float(i / 16) / 3.0f});
        }
        GIKit::PrecomputeOptions options;
        options.probeDirections = 256;
        options.skyRays = 16;
        GIKit::RunGIPrecompute(systems, probeSets, options, result);
    }
};

const Scene& TheScene()
{
    // Built on the first call and shared by both cases, which ask for it before their timed loops,
    // so the precompute is not measured.
    static const Scene scene;
    return scene;
}

void BM_Rooms16_Engine(benchmark::State& state)
{
    const Scene& scene = TheScene();
    // Declared before the manager that holds its address, so it is destroyed after it.
    WorkerGroup group(4);
    GIKit::MultithreadCpuUpdateManager manager(&group);
    std::vector<GIKit::InputWorkspace*> inputs;
    std::vector<GIKit::RadSystemCore*> cores;
    std::vector<GIKit::RadProbeSetCore*> probeCores;
    // The outer vectors may grow while outputs are being registered: moving an inner vector keeps
    // its heap block, so the addresses given to SetOutput stay valid.
    std::vector<std::vector<uint32_t>> texels;
    std::vector<std::vector<float>> probes;
    for (const GIKit::PrecomputedSystem& s : scene.result.systems)
    {
        inputs.push_back(GIKit::MakeInputWorkspaceRecord(s));
        cores.push_back(GIKit::MakeRadSystemCoreRecord(s));
        GIKit::CpuSystem* system = manager.AddSystem(inputs.back(), cores.back(), nullptr);
        if (system == nullptr)
        {
            state.SkipWithError("the system was refused");
            return;
        }
        // Four floats per cluster, all 0.5, serve as both albedo and emission. The reference solve
        // has the same two values written into its formula, so they must change together.
        std::vector<float> values(size_t(system->GetClusterCount()) * 4, 0.5f);
        system->SetAlbedo(values.data(), system->GetClusterCount());
        system->SetEmission(values.data(), system->GetClusterCount());
        texels.emplace_back(32 * 32);
        // The pitch is in bytes: 32 texels of one 4-byte packed colour make 128.
        system->SetOutput(texels.back().data(), 32 * 4, GIKit::kSolverOutputRGB9E5);
    }
    for (const GIKit::PrecomputedProbeSet& p : scene.result.probeSets)
    {
        probeCores.push_back(GIKit::MakeRadProbeSetCoreRecord(p));
        GIKit::BaseProbeSet* set =
            manager.AddProbeSet(probeCores.back(), p.systems.data(), uint32_t(p.systems.size()));
        probes.emplace_back(size_t(p.probeCount) * 27);
        // A null set just gets no output, whereas a null system ends the case with an error.
        if (set != nullptr)
            set->SetOutput(probes.back().data());
    }
    for (auto _ : state)
    {
        manager.Update();
        benchmark::DoNotOptimize(texels[0].data());
    }
    // The records were handed to the manager, so they are freed after the last Update.
    for (auto* r : inputs)
        GIKit::FreeInputWorkspace(r);
    for (auto* r : cores)
        GIKit::FreeRadSystemCore(r);
    for (auto* r : probeCores)
        GIKit::FreeRadProbeSetCore(r);
    state.counters["nproc"] = double(std::thread::hardware_concurrency());
}
// Wall-clock time is needed because the solve runs on the workers, whose CPU time the calling
// thread's clock does not include.
BENCHMARK(BM_Rooms16_Engine)->Name("BM_Rooms16/Engine")->UseRealTime()->Unit(benchmark::kMicrosecond);

// Flat copies of the precomputed lists, read back from the stored payloads.
struct PlainList
{
    // Parallel arrays: entry e gathers from cluster[e] of system[e] with weight[e].
    std::vector<uint32_t> system, cluster;
    std::vector<float> weight;
    // Row i owns entries begin[i] up to begin[i + 1], so there is one more offset than rows.
    std::vector<uint32_t> begin;
};

// Reads through memcpy, which needs no alignment, and moves the caller's pointer on.
uint32_t U32(const uint8_t*& p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}

float F32(const uint8_t*& p)
{
    float v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}

void BM_Rooms16_PlainReference(benchmark::State& state)
{
    const Scene& scene = TheScene();
    const size_t systemCount = scene.result.systems.size();
    std::vector<PlainList> clusterLists(systemCount), texelLists(systemCount);
    std::vector<std::vector<uint32_t>> globalIndex(systemCount); // slot → system index
    // Running sum of cluster counts: counts of 10, 12 and 9 would give 0, 10, 22, 31. The last
    // element is the total.
    std::vector<size_t> firstCluster(systemCount + 1, 0);
    for (size_t s = 0; s < systemCount; ++s)
    {
        const GIKit::PrecomputedSystem& sys = scene.result.systems[s];
        firstCluster[s + 1] = firstCluster[s] + sys.clusters.size();
        // Stored entries name a source by slot: slot 0 is the system itself, then come the
        // gatherSystems in their order. Each listed id has to be found, or later slots would
        // shift.
        globalIndex[s].push_back(uint32_t(s));
        for (const GIKit::GeoGuid& id : sys.gatherSystems)
            for (size_t o = 0; o < systemCount; ++o)
                if (scene.result.systems[o].id == id)
                    globalIndex[s].push_back(uint32_t(o));
        const uint8_t* p = sys.radiosityPrecomp.data() + GIKit::kRadiosityHeaderSize;
        // Reads rows from the shared pointer p. A row is an entry count, then 24 bytes per entry,
        // then 4 more bytes if sky is set: a texel row of 3 entries takes 4 + 72 + 4 = 80 bytes.
        auto read = [&](PlainList& list, size_t count, bool sky)
        {
            for (size_t i = 0; i < count; ++i)
            {
                list.begin.push_back(uint32_t(list.weight.size()));
                const uint32_t n = U32(p);
                for (uint32_t e = 0; e < n; ++e)
                {
                    list.system.push_back(globalIndex[s][U32(p)]);
                    list.cluster.push_back(U32(p));
                    list.weight.push_back(F32(p));
                    // Slot, cluster and weight fill 12 of the entry's 24 bytes; the other 12 are
                    // not used by this solve.
                    p += 12;
                }
                if (sky)
                    p += 4;
            }
            list.begin.push_back(uint32_t(list.weight.size()));
        };
        // Cluster rows are stored ahead of texel rows, and both calls advance the same pointer, so
        // their order is fixed.
        read(clusterLists[s], sys.clusters.size(), false);
        read(texelLists[s], 32 * 32, true);
    }
    // Three floats per cluster. The cluster pass reads current and writes next, so the order of
    // systems does not affect the result. Light carries over from one iteration to the next.
    std::vector<float> current(firstCluster.back() * 3, 0.0f), next(current.size());
    std::vector<uint32_t> texels(systemCount * 32 * 32);
    for (auto _ : state)
    {
        for (size_t s = 0; s < systemCount; ++s)
        {
            const PlainList& list = clusterLists[s];
            for (size_t c = 0; c + 1 < list.begin.size(); ++c)
                for (int ch = 0; ch < 3; ++ch)
                {
                    float sum = 0.0f;
                    for (uint32_t e = list.begin[c]; e < list.begin[c + 1]; ++e)
                        sum += list.weight[e] *
                               current[(firstCluster[list.system[e]] + list.cluster[e]) * 3 + size_t(ch)];
                    // Albedo 0.5 times the gathered light plus emission 0.5. From zero the first
                    // pass gives 0.5; where the weights sum to 1 the next gives 0.75, closing in
                    // on 1.
                    next[(firstCluster[s] + c) * 3 + size_t(ch)] = 0.5f * sum + 0.5f;
                }
        }
        // Swapped before the texel pass so that texels gather this iteration's light. The old
        // values left in next are fully overwritten in the next one.
        current.swap(next);
        for (size_t s = 0; s < systemCount; ++s)
        {
            const PlainList& list = texelLists[s];
            for (size_t t = 0; t + 1 < list.begin.size(); ++t)
            {
                float rgb[3];
                for (int ch = 0; ch < 3; ++ch)
                {
                    float sum = 0.0f;
                    for (uint32_t e = list.begin[t]; e < list.begin[t + 1]; ++e)
                        sum += list.weight[e] *
                               current[(firstCluster[list.system[e]] + list.cluster[e]) * 3 + size_t(ch)];
                    // Texels keep the gathered light as it is, with no albedo or emission applied.
                    rgb[ch] = sum;
                }
                // 1024 is 32 × 32 texels per system, so texel 5 of system 3 lands at 3077.
                texels[s * 1024 + t] = GIKit::EncodeRGB9E5(rgb[0], rgb[1], rgb[2]);
            }
        }
        benchmark::DoNotOptimize(texels.data());
    }
    state.counters["nproc"] = double(std::thread::hardware_concurrency());
}
// Uses the same clock as the engine case, so that the ratio compares like with like.
BENCHMARK(BM_Rooms16_PlainReference)
    ->Name("BM_Rooms16/PlainReference")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
