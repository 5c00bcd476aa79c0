// Particle collision over 100,000 particles:
// - the plane pass and its response (six planes, every particle answered by the first one it meets)
//   against a plain scalar loop doing the same test and response on the arrays (PlainLoop);
// - the world-collision voxel cache: 10,000 hits remembered, then 100,000 lookups, against an
//   absl::flat_hash_map under the same key (AbslFlatHashMap);
// - animated collision settings: 1,000 values written through the particle system's property
//   binding (paths resolved once) against the same writes, range rules and flag rebuilds made on
//   the module's fields directly (DirectField).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "Benchmarks/BenchParticleWorld.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/ParticleSystem/ParticleCollisionVoxelCache.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/modules/CollisionModule.h"

namespace
{
// Size of the plane cases. Both report failure if the last pass answered a different number of
// particles, so the start data must keep every particle touching the floor.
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
    // The seed is fixed, so the Engine and PlainLoop cases start from identical particles.
    Particles p;
    XorshiftRandom random;
    RandomSeed(random, 5);
    for (int axis = 0; axis < 3; ++axis)
    {
        p.position[axis].resize(kCount);
        p.velocity[axis].resize(kCount);
    }
    for (size_t i = 0; i < kCount; ++i)
    {
        p.position[0][i] = RandomRangeFloat(random, -10.0f, 10.0f);
        // Heights stay below the 0.25 radius PlainLoop uses, so every particle already touches the
        // floor. The walls are at least 90 away, for example 100 - 10 for x = 10 against the
        // normal (-1, 0, 0).
        p.position[1][i] = RandomRangeFloat(random, 0.0f, 0.2f);
        p.position[2][i] = RandomRangeFloat(random, -10.0f, 10.0f);
        p.velocity[0][i] = RandomRangeFloat(random, -1.0f, 1.0f);
        // Strictly negative, so the speed along the floor's normal is never zero and PlainLoop's u
        // == 0 test never drops a particle.
        p.velocity[1][i] = RandomRangeFloat(random, -5.0f, -1.0f);
        p.velocity[2][i] = RandomRangeFloat(random, -1.0f, 1.0f);
    }
    return p;
}

std::vector<CollisionPlane> MakePlanes()
{
    std::vector<CollisionPlane> planes(kPlanes);
    // The order matters: the floor's normal (0, 1, 0) must stay last to pair with the d = 0 chosen
    // by index below. Being last, it also makes PlainLoop test and reject five planes for each
    // particle before the one that answers.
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

// Puts back the two things a response changes, so each pass starts from the same touching
// particles instead of ones that have already bounced away. The storage must already hold kCount
// particles, because std::copy does not grow it. PlainLoop makes the same copies inside its timed
// loop, so both timings carry this cost.
void Restore(ParticleStorage& s, const Particles& p)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        std::copy(p.position[axis].begin(), p.position[axis].end(), s.position[axis].begin());
        std::copy(p.velocity[axis].begin(), p.velocity[axis].end(), s.velocity[axis].begin());
    }
}

// Times the module's own two steps: finding plane contacts into a record list, then answering the
// records. Storage, job and module are set up once outside the loop; restoring the particles and
// making the collision parameters are part of the timing.
void BM_PlaneResponse100k_Engine(benchmark::State& state)
{
    const Particles pristine = MakeParticles();
    ParticleStorage* s = ParticleStorageCreate(kMemParticles);
    ParticleStorageResize(*s, kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
            s->animatedVelocity[axis][i] = 0.0f;
        // PlainLoop's radius of 0.25 is half this size; change the two together or the cases stop
        // testing the same contact.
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
    // PlainLoop folds this 0.6 into its bounceFactor of 1 - 0.6. m_Dampen is not set here and
    // keeps its default, while PlainLoop uses a dampen factor of 1.
    MinMaxCurveInit(module.m_Bounce, kCurveModeConstant, 0.6f);
    MinMaxCurveInit(module.m_EnergyLossOnCollision, kCurveModeConstant, 0.0f);
    ParticleUpdateJob job;
    // The job keeps pointers to these locals, so they must live as long as it is used.
    job.parameters = &parameters;
    job.state = &systemState;
    for (const CollisionPlane& plane : MakePlanes())
        job.collisionPlanes.push_back(plane);
    const float dts[4] = {kStep, kStep, kStep, kStep};
    ParticleCollisionRecords records(kMemTempAlloc);
    // Room for one record per particle is taken before timing starts.
    records.reserve(kCount);
    size_t answered = 0;
    for (auto _ : state)
    {
        Restore(*s, pristine);
        // Emptied on each pass, so the count read below covers that pass alone.
        records.resize(0);
        const CollisionParameters c = CollisionModuleMakeParameters(module, job, *s, 0);
        // The records must be filled before the response runs, since they are its list of what to
        // answer.
        CollisionModuleFindPlaneCollisions(records, job, *s, c, 0);
        CollisionModuleRespond(records, job, *s, c, module.random, dts);
        answered = records.size();
        benchmark::DoNotOptimize(s->velocity[1].data());
    }
    // Guards against timing a pass that did too little work: a miss or a double answer shows up as
    // a failed benchmark instead of a misleading speed.
    if (answered != kCount)
        state.SkipWithError("not every particle was answered");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    ParticleStorageRelease(s);
}

// The baseline: one particle at a time, planes in order, with the contact, reflection and bounce
// written out on plain arrays. It makes no records; positions and velocities are overwritten in
// place.
void BM_PlaneResponse100k_PlainLoop(benchmark::State& state)
{
    const Particles pristine = MakeParticles();
    Particles p = pristine;
    const std::vector<CollisionPlane> planes = MakePlanes();
    const float radius = 0.25f;
    // The share of the reflected normal part that is taken away: with a bounce of 0.6, 0.4 is
    // removed and 0.6 is left.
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
                // Skips planes farther away than the radius, and motion parallel to the plane,
                // which would divide by zero in the contact step.
                if (dist > radius || u == 0.0f)
                    continue;
                const Vector3f& n = plane.normal;
                // Slides the centre along its velocity to where it is exactly one radius from the
                // plane. For y = 0.1 and a y velocity of -2, dist is 0.1 and u is -2, so the time
                // is 0.15 / -2 = -0.075 and the contact height is 0.1 + 0.15 = 0.25.
                const Vector3f c = x + v * ((radius - dist) / u);
                const Vector3f o = x - c;
                // Mirrors the travel past the contact, then shortens its normal part. In the same
                // example o is -0.15 in y, the mirror gives 0.15, and removing 0.4 of it leaves
                // 0.09, so the particle ends at 0.25 + 0.09 = 0.34.
                const Vector3f od = (o - n * (2.0f * Dot(n, o))) * dampenFactor;
                const Vector3f of = od - n * (bounceFactor * Dot(n, od));
                // The velocity gets the same treatment: -2 becomes 2, then 2 - 0.8 = 1.2, while
                // the parts along the floor are unchanged.
                const Vector3f vd = (v - n * (2.0f * Dot(n, v))) * dampenFactor;
                const Vector3f vf = vd - n * (bounceFactor * Dot(n, vd));
                for (int axis = 0; axis < 3; ++axis)
                {
                    p.position[axis][i] = c[axis] + of[axis];
                    p.velocity[axis][i] = vf[axis];
                }
                ++answered;
                // The first plane met is the only one answered. x and v were read before the plane
                // loop, so going on would work from the values before the bounce.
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
// One cell size goes to Insert, Query and Key, so both caches key their hits on the same terms.
constexpr float kCell = 0.5f;

struct Probe
{
    Vector3f position;
    Vector3f displacement;
};

// Spreads probes over a box of 50 by 10 by 50, which is 100 by 20 by 100 cells of kCell, or
// 200,000 cells for 10,000 inserts. The callers use seed 1 for inserts and seed 2 for queries, so
// a lookup succeeds by sharing a key with an insert, not by repeating its probe.
std::vector<Probe> MakeProbes(size_t count, uint32_t seed)
{
    std::vector<Probe> probes(count);
    XorshiftRandom random;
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

// The map's value: the same normal, contact and two ids that the engine's cache is given on
// Insert.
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
        // A new cache for each pass, so every pass inserts into an empty one, and its construction
        // and destruction are timed too.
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
    // Reported so the hit counts of the two caches can be read side by side; neither case checks
    // them against each other.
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
        // Starts empty with no reserve, so the growth of the table during the inserts is part of
        // the timing.
        absl::flat_hash_map<uint64_t, CachedHit> cache;
        // Two inserts with one key leave a single entry holding the later hit.
        for (size_t i = 0; i < kInserts; ++i)
            cache[ParticleCollisionVoxelCache::Key(inserts[i].position, inserts[i].displacement, kCell)] =
                CachedHit{n, inserts[i].position, int32_t(i), 1};
        found = 0;
        for (const Probe& q : queries)
        {
            // find leaves the map unchanged on a miss, where operator[] would add an entry and
            // make later lookups succeed.
            const auto at = cache.find(ParticleCollisionVoxelCache::Key(q.position, q.displacement, kCell));
            found += at != cache.end() ? 1u : 0u;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kInserts + kQueries));
}

// ---- Property binding writes ---------------------------------------------------------------------

constexpr size_t kWrites = 1000;
// The animated settings, written in turn: two curve constants, a plain float and the switch.
constexpr const char* kAnimatedPaths[] = {"CollisionModule.m_Bounce.scalar",
                                          "CollisionModule.m_Dampen.scalar", "CollisionModule.radiusScale",
                                          "CollisionModule.enabled"};
// Write i goes to setting i % 4, so each setting gets 250 of the 1,000 writes. The switch in the
// DirectField case follows the order of the paths by index; a new or moved path needs its case
// changed as well, or it lands in the default branch.
constexpr size_t kAnimatedCount = std::size(kAnimatedPaths);

// A stopped collision system on an active game object, deleted with its object at the end.
struct BindingTarget : BenchParticleSystemOnObject
{
    BindingTarget() { system->GetModules().collision.enabled = true; }
};

// The written values: spread over and past each setting's range so the clamps take part.
std::vector<float> MakeWrittenValues()
{
    std::vector<float> values(kWrites);
    XorshiftRandom random;
    RandomSeed(random, 9);
    for (float& v : values)
        v = RandomRangeFloat(random, -0.5f, 2.5f);
    return values;
}

void BM_BindingWrite1000_Engine(benchmark::State& state)
{
    ParticleSystemPropertyBinding* binding = GetParticleSystemPropertyBinding();
    if (binding == nullptr)
    {
        state.SkipWithError("no particle property binding");
        return;
    }
    BindingTarget target;
    BoundCurve bound[kAnimatedCount];
    // Path lookup is done once per setting, before timing. ResolveAttribute must succeed first,
    // because BindAttribute works from the binding it fills in.
    for (size_t k = 0; k < kAnimatedCount; ++k)
    {
        GenericBinding generic;
        if (!binding->ResolveAttribute(kAnimatedPaths[k], false, generic) ||
            binding->BindAttribute(*target.system, generic, bound[k]) == nullptr)
        {
            state.SkipWithError("a collision path did not bind");
            return;
        }
    }
    const std::vector<float> values = MakeWrittenValues();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kWrites; ++i)
            binding->SetValue(bound[i % kAnimatedCount], values[i]);
        benchmark::DoNotOptimize(target.system->GetModules().collision.m_Bounce.scalar);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kWrites));
}

void BM_BindingWrite1000_DirectField(benchmark::State& state)
{
    BindingTarget target;
    CollisionModule& collision = target.system->GetModules().collision;
    const std::vector<float> values = MakeWrittenValues();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kWrites; ++i)
        {
            const float v = values[i];
            // Repeats by hand what a bound write does for each path, in the order of
            // kAnimatedPaths.
            switch (i % kAnimatedCount)
            {
                case 0:
                    // The raw value goes in first, since the two calls after it work on the curve
                    // that holds it.
                    collision.m_Bounce.scalar = v;
                    MinMaxCurveUpdateOptimized(collision.m_Bounce);
                    MinMaxCurveSetScalarClampedBounce(collision.m_Bounce);
                    break;
                case 1:
                    collision.m_Dampen.scalar = v;
                    MinMaxCurveUpdateOptimized(collision.m_Dampen);
                    MinMaxCurveSetScalarClampedUnit(collision.m_Dampen);
                    break;
                case 2:
                    // Only a lower bound: -0.5 becomes 0.0001, while 2.5 is kept.
                    collision.radiusScale = ClampParticleFloatMin(v, 0.0001f);
                    break;
                default:
                    // A float drives the switch: anything within 0.001 of zero is off and the rest
                    // is on, negatives included, so -0.5 enables the module and 0.0005 disables
                    // it.
                    collision.enabled = v > 0.001f || v < -0.001f;
                    break;
            }
        }
        benchmark::DoNotOptimize(collision.m_Bounce.scalar);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kWrites));
}
} // namespace

// Both cases of a pair share the name before the slash, so one filter can select them together.
BENCHMARK(BM_PlaneResponse100k_Engine)->Name("BM_PlaneResponse100k/Engine");
BENCHMARK(BM_PlaneResponse100k_PlainLoop)->Name("BM_PlaneResponse100k/PlainLoop");
BENCHMARK(BM_VoxelCache100k_Engine)->Name("BM_VoxelCache100k/Engine");
BENCHMARK(BM_VoxelCache100k_AbslFlatHashMap)->Name("BM_VoxelCache100k/AbslFlatHashMap");
BENCHMARK(BM_BindingWrite1000_Engine)->Name("BM_BindingWrite1000/Engine");
BENCHMARK(BM_BindingWrite1000_DirectField)->Name("BM_BindingWrite1000/DirectField");

// The binding cases stand on particle systems: the object tables, the classes a system needs, and
// the particle class's start-up, which makes the property binding.
int main(int argc, char** argv)
{
    // This must come before any benchmark runs; if it fails, nothing is timed and the program
    // exits with 1.
    if (!BenchParticleWorldCreate())
        return 1;
    // The status is held so the world can be taken down after the last benchmark and before
    // returning.
    const int status = RunSelectedBenchmarks(argc, argv);
    BenchParticleWorldDestroy();
    return status;
}
