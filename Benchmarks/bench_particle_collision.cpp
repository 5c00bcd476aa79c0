// Particle collision over 100,000 particles:
// - the plane pass and its response (six planes, every particle answered by the first one it meets)
//   against a plain scalar loop doing the same test and response on the arrays (PlainLoop);
// - the world-collision voxel cache: 10,000 hits remembered, then 100,000 lookups, against an
//   absl::flat_hash_map under the same key (AbslFlatHashMap).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/ParticleCollisionVoxelCache.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/modules/CollisionModule.h"

namespace
{
constexpr size_t kCount = 100000;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kPlanes = 6;

struct Particles
{
    std::vector<float> position[3];
    std::vector<float> velocity[3];
};

// Particles just above the floor y = 0 and falling: each meets the floor (the first plane); the
// other five planes stand far off and are tested first.
Particles MakeParticles()
{
    Particles p;
    RandomState random;
    RandomSeed(random, 5);
    for (int axis = 0; axis < 3; ++axis)
    {
        p.position[axis].resize(kCount);
        p.velocity[axis].resize(kCount);
    }
    for (size_t i = 0; i < kCount; ++i)
    {
        p.position[0][i] = RandomRangeFloat(random, -10.0f, 10.0f);
        p.position[1][i] = RandomRangeFloat(random, 0.0f, 0.2f);
        p.position[2][i] = RandomRangeFloat(random, -10.0f, 10.0f);
        p.velocity[0][i] = RandomRangeFloat(random, -1.0f, 1.0f);
        p.velocity[1][i] = RandomRangeFloat(random, -5.0f, -1.0f);
        p.velocity[2][i] = RandomRangeFloat(random, -1.0f, 1.0f);
    }
    return p;
}

std::vector<CollisionPlane> MakePlanes()
{
    std::vector<CollisionPlane> planes(kPlanes);
    const Vector3f normals[kPlanes] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0}};
    for (int k = 0; k < kPlanes; ++k)
    {
        planes[size_t(k)].normal = normals[k];
        // Five walls 100 away, the floor through the origin last.
        planes[size_t(k)].d = k == kPlanes - 1 ? 0.0f : 100.0f;
        planes[size_t(k)].instanceID = 10 + k;
    }
    return planes;
}

void Restore(ParticleStorage& s, const Particles& p)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        std::copy(p.position[axis].begin(), p.position[axis].end(), s.position[axis].begin());
        std::copy(p.velocity[axis].begin(), p.velocity[axis].end(), s.velocity[axis].begin());
    }
}

void BM_PlaneResponse100k_Engine(benchmark::State& state)
{
    const Particles pristine = MakeParticles();
    ParticleStorage* s = ParticleStorageCreate(kMemParticles);
    ParticleStorageResize(*s, kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
            s->animatedVelocity[axis][i] = 0.0f;
        s->startSize[0][i] = 0.5f;
        s->agePercent[i] = 10.0f;
        s->invStartLifetime[i] = 0.5f;
        s->randomSeed[i] = uint32_t(i);
    }
    ParticleSystemParameters parameters;
    parameters.moveWithTransform = kParticleSimulationSpaceWorld;
    ParticleSystemState systemState;
    CollisionModule module;
    module.enabled = true;
    MinMaxCurveInit(module.m_Bounce, kCurveModeConstant, 0.6f);
    MinMaxCurveInit(module.m_EnergyLossOnCollision, kCurveModeConstant, 0.0f);
    ParticleUpdateJob job;
    job.parameters = &parameters;
    job.state = &systemState;
    for (const CollisionPlane& plane : MakePlanes())
        job.collisionPlanes.push_back(plane);
    const float dts[4] = {kStep, kStep, kStep, kStep};
    ParticleCollisionRecords records(kMemTempAlloc);
    records.reserve(kCount);
    size_t answered = 0;
    for (auto _ : state)
    {
        Restore(*s, pristine);
        records.resize(0);
        const CollisionParameters c = CollisionModuleMakeParameters(module, job, *s, 0);
        CollisionModuleFindPlaneCollisions(records, job, *s, c, 0);
        CollisionModuleRespond(records, job, *s, c, module.random, dts);
        answered = records.size();
        benchmark::DoNotOptimize(s->velocity[1].data());
    }
    if (answered != kCount)
        state.SkipWithError("not every particle was answered");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    ParticleStorageRelease(s);
}

void BM_PlaneResponse100k_PlainLoop(benchmark::State& state)
{
    const Particles pristine = MakeParticles();
    Particles p = pristine;
    const std::vector<CollisionPlane> planes = MakePlanes();
    const float radius = 0.25f;
    const float bounceFactor = 1.0f - 0.6f;
    const float dampenFactor = 1.0f;
    size_t answered = 0;
    for (auto _ : state)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            std::copy(pristine.position[axis].begin(), pristine.position[axis].end(),
                      p.position[axis].begin());
            std::copy(pristine.velocity[axis].begin(), pristine.velocity[axis].end(),
                      p.velocity[axis].begin());
        }
        answered = 0;
        for (size_t i = 0; i < kCount; ++i)
        {
            const Vector3f x(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f v(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
            for (const CollisionPlane& plane : planes)
            {
                const float dist = Dot(plane.normal, x) + plane.d;
                const float u = Dot(plane.normal, v);
                if (dist > radius || u == 0.0f)
                    continue;
                const Vector3f& n = plane.normal;
                const Vector3f c = x + v * ((radius - dist) / u);
                const Vector3f o = x - c;
                const Vector3f od = (o - n * (2.0f * Dot(n, o))) * dampenFactor;
                const Vector3f of = od - n * (bounceFactor * Dot(n, od));
                const Vector3f vd = (v - n * (2.0f * Dot(n, v))) * dampenFactor;
                const Vector3f vf = vd - n * (bounceFactor * Dot(n, vd));
                for (int axis = 0; axis < 3; ++axis)
                {
                    p.position[axis][i] = c[axis] + of[axis];
                    p.velocity[axis][i] = vf[axis];
                }
                ++answered;
                break;
            }
        }
        benchmark::DoNotOptimize(p.velocity[1].data());
    }
    if (answered != kCount)
        state.SkipWithError("not every particle was answered");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

// ---- Voxel cache -----------------------------------------------------------------------------------

constexpr size_t kInserts = 10000;
constexpr size_t kQueries = 100000;
constexpr float kCell = 0.5f;

struct Probe
{
    Vector3f position;
    Vector3f displacement;
};

std::vector<Probe> MakeProbes(size_t count, uint32_t seed)
{
    std::vector<Probe> probes(count);
    RandomState random;
    RandomSeed(random, seed);
    for (Probe& probe : probes)
    {
        probe.position =
            Vector3f(RandomRangeFloat(random, -25.0f, 25.0f), RandomRangeFloat(random, -5.0f, 5.0f),
                     RandomRangeFloat(random, -25.0f, 25.0f));
        probe.displacement =
            Vector3f(RandomRangeFloat(random, -1.0f, 1.0f), RandomRangeFloat(random, -1.0f, 1.0f),
                     RandomRangeFloat(random, -1.0f, 1.0f));
    }
    return probes;
}

struct CachedHit
{
    Vector3f normal;
    Vector3f contact;
    int32_t colliderInstanceID;
    int32_t otherInstanceID;
};

void BM_VoxelCache100k_Engine(benchmark::State& state)
{
    const std::vector<Probe> inserts = MakeProbes(kInserts, 1);
    const std::vector<Probe> queries = MakeProbes(kQueries, 2);
    const Vector3f n(0, 1, 0);
    size_t found = 0;
    for (auto _ : state)
    {
        ParticleCollisionVoxelCache cache;
        for (size_t i = 0; i < kInserts; ++i)
            cache.Insert(inserts[i].position, inserts[i].displacement, n, inserts[i].position, int32_t(i), 1,
                         kCell);
        found = 0;
        Vector3f normal, contact;
        int32_t a = 0, b = 0;
        for (const Probe& q : queries)
            found += cache.Query(q.position, q.displacement, normal, contact, a, b, kCell) ? 1u : 0u;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kInserts + kQueries));
}

void BM_VoxelCache100k_AbslFlatHashMap(benchmark::State& state)
{
    const std::vector<Probe> inserts = MakeProbes(kInserts, 1);
    const std::vector<Probe> queries = MakeProbes(kQueries, 2);
    const Vector3f n(0, 1, 0);
    size_t found = 0;
    for (auto _ : state)
    {
        absl::flat_hash_map<uint64_t, CachedHit> cache;
        for (size_t i = 0; i < kInserts; ++i)
            cache[ParticleCollisionVoxelCache::Key(inserts[i].position, inserts[i].displacement, kCell)] =
                CachedHit{n, inserts[i].position, int32_t(i), 1};
        found = 0;
        for (const Probe& q : queries)
        {
            const auto at = cache.find(ParticleCollisionVoxelCache::Key(q.position, q.displacement, kCell));
            found += at != cache.end() ? 1u : 0u;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kInserts + kQueries));
}
} // namespace

BENCHMARK(BM_PlaneResponse100k_Engine)->Name("BM_PlaneResponse100k/Engine");
BENCHMARK(BM_PlaneResponse100k_PlainLoop)->Name("BM_PlaneResponse100k/PlainLoop");
BENCHMARK(BM_VoxelCache100k_Engine)->Name("BM_VoxelCache100k/Engine");
BENCHMARK(BM_VoxelCache100k_AbslFlatHashMap)->Name("BM_VoxelCache100k/AbslFlatHashMap");

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
