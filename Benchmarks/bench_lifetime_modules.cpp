// The size over lifetime pass over 100,000 particles with three-dimensional sizes and separate axes,
// every axis in TwoPolyCurves (three keys a curve):
// - SizeOverLifetime100k/Engine: SizeModule::Update, one four-lane kernel per axis;
// - SizeOverLifetime100k/Scalar: a plain one-particle loop of the same two polynomials per axis,
//   the same random factor (ParticleRandom01) and the same clamp.
// The texture sheet's frame pass over 100,000 particles, one row of a 4 x 8 sheet picked at random,
// frameOverTime the default curve (its polynomial form), startFrame two constants, two cycles:
// - SheetFrames100k/Engine: UVModule::Update, the one-row four-lane kernel;
// - SheetFrames100k/Scalar: a plain one-particle loop of the same polynomial, the same three draws
//   (ParticleRandom01) and floors.
// Trail recording over 100,000 moving particles in rings of 8 (16 bytes a point, 12 a particle):
// - TrailRecord100k/Engine: TrailModule::UpdateTrails over the storage's rings;
// - TrailRecord100k/StdDeque: a std::deque of points per particle under the same rules.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"
#include "Runtime/ParticleSystem/modules/SizeModule.h"
#include "Runtime/ParticleSystem/modules/TrailModule.h"
#include "Runtime/ParticleSystem/modules/UVFrameKernels.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"

namespace
{
// Both sides of each pair run over this same count, so their items-per-second figures compare
// directly.
constexpr size_t kCount = 100000;

// Gives one axis a high and a low curve. The low keys are half the high ones with the last two
// swapped, so the two curves differ in shape and may cross: a=0.5, b=0.25, c=1 gives high 0.5,
// 0.25, 1 and low 0.25, 0.5, 0.125, so at the middle key the low curve lies above the high one.
void SetTwoCurves(MinMaxCurve& curve, float scalar, float a, float b, float c)
{
    MinMaxCurveInit(curve, kCurveModeRandomCurves, scalar);
    Keyframe high[3] = {CurveKeyInit(0.0f, a), CurveKeyInit(0.5f, b), CurveKeyInit(1.0f, c)};
    Keyframe low[3] = {CurveKeyInit(0.0f, 0.5f * a), CurveKeyInit(0.5f, 0.5f * c),
                       CurveKeyInit(1.0f, 0.5f * b)};
    AnimationCurveSetKeys(MinMaxCurveEditMaxCurve(curve), high, 3);
    AnimationCurveSetKeys(MinMaxCurveEditMinCurve(curve), low, 3);
    // This has to follow the key edits, because RunScalar reads the polyCurve of both curves
    // directly and does not look at the keys.
    MinMaxCurveUpdateOptimized(curve);
}

// One set of particles with its size module. The random seed is fixed, so the engine and the
// scalar case work on the same ages, start sizes and curves.
struct SizeWorld
{
    SizeWorld() : storage(ParticleStorageCreate(kMemParticles))
    {
        // The three size axes are enabled before the resize; the fill loop below and RunScalar
        // then index each axis up to kCount.
        EnableSize(*storage);
        Enable3DSize(*storage);
        ParticleStorageResize(*storage, kCount);
        XorshiftRandom random;
        RandomSeed(random, 3);
        for (size_t i = 0; i < kCount; ++i)
        {
            for (int a = 0; a < 3; ++a)
                storage->startSize[a][i] = RandomRangeFloat(random, 0.5f, 2.0f);
            // Ages are percentages, which RunScalar multiplies by 0.01 to get curve time in 0 to
            // 1.
            storage->agePercent[i] = RandomRangeFloat(random, 0.0f, 100.0f);
            storage->randomSeed[i] = RandomStep(random);
        }
        module.enabled = true;
        module.separateAxes = true;
        SetTwoCurves(module.curve, 1.0f, 0.0f, 1.0f, 0.5f);
        SetTwoCurves(module.y, 2.0f, 0.5f, 0.25f, 1.0f);
        SetTwoCurves(module.z, 0.5f, 1.0f, 0.0f, 2.0f);
    }
    ~SizeWorld() { ParticleStorageRelease(storage); }
    // The destructor releases the raw storage pointer, so a copy would release the same storage
    // twice.
    SizeWorld(const SizeWorld&) = delete;
    SizeWorld& operator=(const SizeWorld&) = delete;

    ParticleStorage* storage;
    SizeModule module;
};

// Baseline for SizeModule::Update. It writes the same size arrays from startSize, not from the
// previous size, so repeated passes give the same result and do not accumulate.
void RunScalar(SizeWorld& world)
{
    ParticleStorage& s = *world.storage;
    const MinMaxCurve* curves[3] = {&world.module.curve, &world.module.y, &world.module.z};
    for (size_t i = 0; i < kCount; ++i)
    {
        const float t = s.agePercent[i] * 0.01f;
        // One draw per particle serves the three axes, so a particle sits at the same fraction
        // between low and high on each of them.
        const float r = ParticleRandom01(s.randomSeed[i], kSizeModuleSeedOffset);
        for (int a = 0; a < 3; ++a)
        {
            const float hi = TwoSegmentPolyCurveEvaluate(curves[a]->maxCurve->polyCurve, t);
            const float lo = TwoSegmentPolyCurveEvaluate(curves[a]->minCurve->polyCurve, t);
            // With lo 0.25, hi 0.75 and r 0.5 the factor is 0.5, so a start size of 2 becomes 1. A
            // negative blend is clamped to 0 and the size becomes 0.
            s.size[a][i] = s.startSize[a][i] * std::max(0.0f, lo + (hi - lo) * r);
        }
    }
}

// The side is picked at compile time, so the timed loop carries no branch for it. The world is
// built before the loop and stays out of the timing.
template <bool kEngine>
void RunCase(benchmark::State& state)
{
    SizeWorld world;
    for (auto _ : state)
    {
        if constexpr (kEngine)
            world.module.Update(*world.storage, 0, kCount);
        else
            RunScalar(world);
        // Using one element of the result keeps the optimizer from treating the pass as unused
        // work.
        benchmark::DoNotOptimize(world.storage->size[0][7]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

struct SheetWorld
{
    // The frame buffer length is rounded up to a multiple of four, the kernel's lane count:
    // 100,000 stays as it is, while 100,001 would become 100,004.
    SheetWorld() : storage(ParticleStorageCreate(kMemParticles)), frames((kCount + 3) & ~size_t(3), 0.0f)
    {
        ParticleStorageResize(*storage, kCount);
        XorshiftRandom random;
        RandomSeed(random, 5);
        for (size_t i = 0; i < kCount; ++i)
        {
            storage->agePercent[i] = RandomRangeFloat(random, 0.0f, 100.0f);
            storage->randomSeed[i] = RandomStep(random);
        }
        module.enabled = true;
        module.animationType = kAnimationTypeOneRow;
        module.randomRow = true;
        module.tilesX = 4;
        module.tilesY = 8;
        module.cycles = 2.0f;
        MinMaxCurveInit(module.startFrame, kCurveModeRandomConstants, 0.5f);
        // The scalar 0.5 is the upper constant and this is the lower one, so start frames fall
        // between 0.125 and 0.5 of a cycle. Both are set before the clamp call below.
        module.startFrame.minScalar = 0.125f;
        UVModuleClampFrameCurve(module.startFrame);
    }
    ~SheetWorld() { ParticleStorageRelease(storage); }
    SheetWorld(const SheetWorld&) = delete;
    SheetWorld& operator=(const SheetWorld&) = delete;

    ParticleStorage* storage;
    UVModule module;
    std::vector<float> frames;
};

// Baseline for UVModule::Update. The result is one number per particle, a position within the
// whole sheet, made of the start of a random row plus the progress along that row.
void RunSheetScalar(SheetWorld& world)
{
    const ParticleStorage& s = *world.storage;
    const UVModule& m = world.module;
    const TwoSegmentPolyCurve& frameCurve = m.frameOverTime.maxCurve->polyCurve;
    // The part of the sheet one row covers: 4 tiles of 32 is 0.125.
    const float share = float(m.tilesX) * (1.0f / float(m.tilesX * m.tilesY));
    for (size_t i = 0; i < kCount; ++i)
    {
        const uint32_t seed = s.randomSeed[i];
        const float f = TwoSegmentPolyCurveEvaluate(frameCurve, s.agePercent[i] * 0.01f);
        // The start frame and the row use the same particle seed with different streams, so both
        // stay fixed for a particle from pass to pass.
        const float start = m.startFrame.minScalar + (m.startFrame.scalar - m.startFrame.minScalar) *
                                                         ParticleRandom01(seed, kUVStartFrameStream);
        const float v = start + f * m.cycles;
        // Keeps the fraction of the cycle position, so the animation wraps: start 0.25 with f 0.5
        // and two cycles gives 1.25, which becomes 0.25.
        const float p = v - std::floor(v);
        // A row draw of 0.6 gives floor(8 * 0.6) = 4, and 4 * 0.125 puts the row start at 0.5.
        // With a progress of 0.25 the frame is 0.5 + 0.25 * 0.125 = 0.53125.
        const float rowStart = std::floor(float(m.tilesY) * ParticleRandom01(seed, kUVRowStream)) * share;
        world.frames[i] = rowStart + p * share;
    }
}

template <bool kEngine>
void RunSheetCase(benchmark::State& state)
{
    SheetWorld world;
    for (auto _ : state)
    {
        if constexpr (kEngine)
            world.module.Update(*world.storage, world.frames.data());
        else
            RunSheetScalar(world);
        benchmark::DoNotOptimize(world.frames[7]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

// Trails: 100,000 moving particles whose points last half a second at ten passes a second, so that
// about six points live per particle in rings of 8. The baseline keeps a std::deque of points per
// particle with the same lifetime, choice, distance and expiry rules.
constexpr float kTrailStep = 0.1f;

// Holds both forms of the trails: the rings inside the storage for the engine case and the deques
// for the baseline. Particle data, movement and module settings are common to both.
struct TrailWorld
{
    TrailWorld() : storage(ParticleStorageCreate(kMemParticles)), deques(kCount)
    {
        EnableTrails(*storage);
        ParticleStorageResize(*storage, kCount);
        TrailStoreResize(storage->trails, kCount, 8);
        XorshiftRandom random;
        RandomSeed(random, 5);
        for (size_t i = 0; i < kCount; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                storage->position[a][i] = RandomRangeFloat(random, -10.0f, 10.0f);
                storage->velocity[a][i] = RandomRangeFloat(random, -1.0f, 1.0f);
            }
            // Ages are not advanced during the run, so the particles stay below the 100 percent at
            // which recording stops.
            storage->agePercent[i] = RandomRangeFloat(random, 0.0f, 50.0f);
            storage->invStartLifetime[i] = 0.2f;
            storage->randomSeed[i] = RandomStep(random);
        }
        module.enabled = true;
        module.minVertexDistance = 0.01f;
        // 0.1 of a 5 s start lifetime.
        MinMaxCurveInit(module.lifetime, kCurveModeConstant, 0.1f);
        Matrix4x4fSetIdentity(identity);
    }
    ~TrailWorld() { ParticleStorageRelease(storage); }
    TrailWorld(const TrailWorld&) = delete;
    TrailWorld& operator=(const TrailWorld&) = delete;

    // Advances positions by one step. Both cases call it inside the timed loop, so its cost is
    // part of both results.
    void Move()
    {
        for (int a = 0; a < 3; ++a)
        {
            float* p = storage->position[a].data();
            const float* v = storage->velocity[a].data();
            for (size_t i = 0; i < kCount; ++i)
                p[i] += v[i] * kTrailStep;
        }
    }

    // One recording pass over the deques, oldest point at the front. Expiry comes first and runs
    // even for particles that then record nothing, so their trails still shrink.
    void RecordDeques()
    {
        clock += kTrailStep;
        const float minDistanceSquared = module.minVertexDistance * module.minVertexDistance;
        const ParticleStorage& s = *storage;
        for (size_t i = 0; i < kCount; ++i)
        {
            std::deque<ParticleTrailPoint>& points = deques[i];
            if (!points.empty())
            {
                const float life = module.ComputeTrailLifetime(s, i);
                // The front point goes only when the point after it has expired, because the front
                // still anchors the segment between them. With a life of 0.5 at clock 1.0, points
                // at 0.42 and 0.55 both stay, although the first is 0.58 old.
                while (points.size() >= 2 && clock > points[1].time + life)
                    points.pop_front();
                // A last remaining point has no segment to anchor and goes by its own age.
                if (points.size() == 1 && clock > points.front().time + life)
                    points.pop_front();
            }
            if (ParticleRandom01(s.randomSeed[i], kTrailModuleRatioSeedOffset) > module.ratio ||
                s.agePercent[i] >= 100.0f)
                continue;
            const Vector3f p(s.position[0][i], s.position[1][i], s.position[2][i]);
            if (!points.empty())
            {
                // Distance is measured from the last recorded point, not the last position, so a
                // slow particle adds up several steps until it has moved more than 0.01 and then
                // records.
                const Vector3f d = p - points.back().position;
                if (!(d.x * d.x + d.y * d.y + d.z * d.z > minDistanceSquared))
                    continue;
            }
            // Makes room for the new point by dropping the oldest, so a deque cannot grow past the
            // limit.
            if (points.size() == size_t(kTrailMaxRingPoints))
                points.pop_front();
            ParticleTrailPoint point;
            point.position = p;
            point.time = clock;
            points.push_back(point);
        }
    }

    ParticleStorage* storage;
    TrailModule module;
    Matrix4x4f identity;
    std::vector<std::deque<ParticleTrailPoint>> deques;
    float clock = 0.0f;
};

template <bool kEngine>
void RunTrails(benchmark::State& state)
{
    TrailWorld world;
    // Into the steady state: every ring holds its live points before timing starts.
    for (int pass = 0; pass < 10; ++pass)
    {
        world.Move();
        if constexpr (kEngine)
            world.module.UpdateTrails(*world.storage, 0, kTrailStep, world.identity, false);
        else
            world.RecordDeques();
    }
    for (auto _ : state)
    {
        world.Move();
        if constexpr (kEngine)
            world.module.UpdateTrails(*world.storage, 0, kTrailStep, world.identity, false);
        else
            world.RecordDeques();
        // The results lie in heap memory, so this makes the compiler treat the pass's writes as
        // observed.
        benchmark::ClobberMemory();
    }
    if constexpr (kEngine)
    {
        const TrailStore& t = world.storage->trails;
        state.counters["ringSize"] = double(t.slots);
        state.counters["bytesPerPoint"] = double(sizeof(ParticleTrailPoint));
        // The bookkeeping per ring without its points: the newest and oldest indices and the point
        // count.
        state.counters["bytesPerParticle"] =
            double(sizeof(t.newest[0]) + sizeof(t.oldest[0]) + sizeof(t.pointCount[0]));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}
} // namespace

BENCHMARK(RunCase<true>)->Name("BM_SizeOverLifetime100k/Engine");
BENCHMARK(RunCase<false>)->Name("BM_SizeOverLifetime100k/Scalar");
BENCHMARK(RunSheetCase<true>)->Name("BM_SheetFrames100k/Engine");
BENCHMARK(RunSheetCase<false>)->Name("BM_SheetFrames100k/Scalar");
BENCHMARK(RunTrails<true>)->Name("BM_TrailRecord100k/Engine");
BENCHMARK(RunTrails<false>)->Name("BM_TrailRecord100k/StdDeque");

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
