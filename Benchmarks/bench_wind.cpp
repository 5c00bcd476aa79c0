// Wind-zone sampling. WindForBox1000: the wind of 1,000 boxes (a spread of centres and sizes) in
// both modes against 16 listed zones (8 directional, 8 spherical, each on its own transform), through
// the wind manager's many-boxes form (Engine), against the same formulas over a plain vector of zone
// records made once, without transforms or the list (PlainLoop). Goal: at most 1.1x.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/BenchParticleWorld.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/ParticleSystem/modules/ExternalForcesModule.h"

namespace
{
// Both wind modes are sampled for each of these boxes, and every output vector is sized to this
// count.
constexpr size_t kBoxes = 1000;
constexpr int kZones = 16;

// Box values depend only on the index, so both benchmarks get the same input. Centres spread over
// -20 to 20 in x and z and 0 to 10 in y; box 10 sits near (13, 1, -3) with extents (1.5, 1, 0.5).
struct Boxes
{
    std::vector<Vector3f> centres, extents;
    Boxes()
    {
        for (size_t i = 0; i < kBoxes; ++i)
        {
            const float f = float(i);
            centres.emplace_back(std::fmod(f * 7.3f, 40.0f) - 20.0f, std::fmod(f * 3.1f, 10.0f),
                                 std::fmod(f * 5.7f, 40.0f) - 20.0f);
            extents.emplace_back(0.5f + std::fmod(f, 3.0f), 1.0f + std::fmod(f, 2.0f), 0.5f);
        }
    }
};

// The axis and the squared radius are worked out once, so the plain loop reads no transform and
// needs no square root for its range test.
struct PlainZone
{
    int32_t kind;
    Vector3f position;
    Vector3f axis;
    float radiusSquared;
    float strength;
};

// The zones: on game objects with transforms (listed), and the same as plain records.
struct Zones
{
    std::vector<GameObject*> objects;
    std::vector<Transform*> transforms;
    // Sized once and never resized, so each source keeps its address from AddWindSource to
    // RemoveWindSource.
    std::vector<ParticleWindSource> sources = std::vector<ParticleWindSource>(kZones);
    std::vector<PlainZone> plain;
    Zones()
    {
        for (int i = 0; i < kZones; ++i)
        {
            GameObject* go = BenchParticleMake<GameObject>();
            go->Reset();
            Transform* transform = BenchParticleMake<Transform>();
            GameObjectAddComponentInternal(*go, transform);
            GameObjectSetActive(*go, true);
            const Vector3f position(float(i * 5 - 40), float(i % 4), float(20 - i * 3));
            const float angle = float(i) * 0.4f;
            // A turn about Y built from the half angle. It carries +Z to (sin angle, 0, cos
            // angle), which is the axis stored in the plain record below; the two must change
            // together or the listed and plain zones stop describing the same wind.
            const Quaternionf turn(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
            transform->SetPosition(position);
            transform->SetRotation(turn);
            ParticleWindSource& source = sources[size_t(i)];
            source.transform = transform;
            source.kind = i % 2 == 0 ? kWindSourceDirectional : kWindSourceSpherical;
            source.radius = 6.0f + float(i);
            source.mainStrength = 0.5f + 0.1f * float(i);
            AddWindSource(source);
            objects.push_back(go);
            transforms.push_back(transform);
            PlainZone zone;
            zone.kind = source.kind;
            zone.position = position;
            zone.axis = Vector3f(std::sin(angle), 0.0f, std::cos(angle));
            zone.radiusSquared = source.radius * source.radius;
            zone.strength = source.mainStrength;
            plain.push_back(zone);
        }
    }
    ~Zones()
    {
        // Every source leaves the list before any transform is deleted, because each source points
        // at its transform. This also keeps one benchmark's zones out of the next one's list.
        for (ParticleWindSource& source : sources)
            RemoveWindSource(source);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            DeleteObjectInternal(transforms[i]);
            DeleteObjectInternal(objects[i]);
        }
    }
};

// `out` must already hold kBoxes elements; each is overwritten, not added to.
void PlainWind(const std::vector<PlainZone>& zones, const Boxes& boxes, int32_t mode,
               std::vector<Vector3f>& out)
{
    for (size_t i = 0; i < kBoxes; ++i)
    {
        const Vector3f& c = boxes.centres[i];
        const Vector3f& e = boxes.extents[i];
        Vector3f wind(0.0f, 0.0f, 0.0f);
        for (const PlainZone& zone : zones)
        {
            if (zone.kind != mode)
                continue;
            // A directional zone ignores the box altogether, so it adds the same vector for every
            // box.
            if (mode == kWindSourceDirectional)
            {
                wind += zone.axis * zone.strength;
                continue;
            }
            // This comes to half the y extent: with e.y = 2 it is 4 * 0.25 = 1. The wind is
            // therefore aimed at a point above the box centre.
            const float lift = ((c.y + e.y) - (c.y - e.y)) * 0.25f;
            float d2 = 0.0f;
            // Squared distance from the zone to the nearest point of the box, summed per axis; an
            // axis on which the zone lies within the box adds nothing. For a box from -1 to 1 and
            // a zone at 3, the axis adds 2 * 2 = 4.
            for (int a = 0; a < 3; ++a)
            {
                const float low = c[a] - std::fabs(e[a]), high = c[a] + std::fabs(e[a]), p = zone.position[a];
                const float outside = p < low ? low - p : p > high ? p - high : 0.0f;
                d2 += outside * outside;
            }
            // Passes only when d2 is below the squared radius. Written as a negated test, it also
            // skips a NaN, which 0 / 0 would give for a zero radius.
            if (!(1.0f - d2 / zone.radiusSquared > 0.0f))
                continue;
            const Vector3f d(c.x - zone.position.x, c.y + lift - zone.position.y, c.z - zone.position.z);
            const float length = Magnitude(d);
            // Strength does not fall off with distance inside the radius. A zone exactly at the
            // raised point has no direction, so it adds nothing instead of dividing by zero.
            if (length > 0.0f)
                wind += d / length * zone.strength;
        }
        out[i] = wind;
    }
}

void BM_WindForBox1000_Engine(benchmark::State& state)
{
    Zones zones;
    Boxes boxes;
    std::vector<Vector3f> directional(kBoxes), spherical(kBoxes);
    for (auto _ : state)
    {
        GetWindManager().ComputeWindForces(boxes.centres.data(), boxes.extents.data(), kBoxes,
                                           kWindSourceDirectional, directional.data());
        GetWindManager().ComputeWindForces(boxes.centres.data(), boxes.extents.data(), kBoxes,
                                           kWindSourceSpherical, spherical.data());
        benchmark::DoNotOptimize(directional.data());
        benchmark::DoNotOptimize(spherical.data());
    }
    // Each box counts once per iteration although it is sampled in both modes, so the time per
    // item covers two samples.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBoxes));
}

void BM_WindForBox1000_PlainLoop(benchmark::State& state)
{
    Zones zones;
    Boxes boxes;
    std::vector<Vector3f> directional(kBoxes), spherical(kBoxes);
    for (auto _ : state)
    {
        PlainWind(zones.plain, boxes, kWindSourceDirectional, directional);
        PlainWind(zones.plain, boxes, kWindSourceSpherical, spherical);
        benchmark::DoNotOptimize(directional.data());
        benchmark::DoNotOptimize(spherical.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBoxes));
}
} // namespace

BENCHMARK(BM_WindForBox1000_Engine)->Name("WindForBox1000/Engine");
BENCHMARK(BM_WindForBox1000_PlainLoop)->Name("WindForBox1000/PlainLoop");

int main(int argc, char** argv)
{
    // The world must exist before any benchmark runs, since Zones creates its game objects and
    // transforms inside the benchmark bodies.
    if (!BenchParticleWorldCreate())
        return 1;
    const int status = RunSelectedBenchmarks(argc, argv);
    BenchParticleWorldDestroy();
    return status;
}
