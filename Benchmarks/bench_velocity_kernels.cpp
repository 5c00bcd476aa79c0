// The orbital velocity kernels over 100,000 particles, one step:
// - Orbital100k: orbital speeds in TwoConstants, offsets and radial speed in PolyCurve, speed
//   modifier on; the engine's four-lane instance against a plain one-particle loop of the same
//   steps with std::sin, std::cos, a square root and true divisions (Scalar);
// - KeyframeOrbital100k: the same with the orbital curves in the keyframe form, both making the same
//   keyframe evaluator calls;
// - Linear100k: linear velocity curves between two curves each (TwoPolyCurves), in world space for a
//   local system, through the module's update (Engine) against a plain loop that reads the same
//   curves through the keyframe evaluator and the same random factors (Scalar).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/ParticleSystem/modules/VelocityKernels.h"
#include "Runtime/ParticleSystem/modules/VelocityModule.h"

namespace
{
// Builds a seeded set of particles and velocity curves, then applies one time step per iteration,
// either through the engine or through a scalar loop that spells out the same arithmetic.
// OrbitalWorld and LinearWorld own the particle storage and curves, and template flags choose the
// curve form and the variant at compile time, so no such test runs inside the timed loops. The
// scalar steps add to animatedVelocity and leave positions, ages and seeds alone, so each
// iteration meets the same inputs while the velocities keep accumulating.
constexpr size_t kCount = 100000;
constexpr float kStep = 1.0f / 60.0f;

// Sets four keys at uneven times, with one slope on both sides of each key so the curve has no
// kinks. The scalar loop reads these curves through the keyframe evaluator, unlike the three-key
// ones, which it reads as polynomials.
void SetKeys(AnimationCurve& curve, const float (&values)[4])
{
    const float times[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    Keyframe keys[4];
    for (int k = 0; k < 4; ++k)
    {
        keys[k] = CurveKeyInit(times[k], values[k]);
        keys[k].inSlope = keys[k].outSlope = 0.5f;
    }
    AnimationCurveSetKeys(curve, keys, 4);
}

void SetThreeKeys(MinMaxCurve& curve, float scalar, float a, float b, float c)
{
    MinMaxCurveInit(curve, kCurveModeCurve, scalar);
    Keyframe keys[3] = {CurveKeyInit(0.0f, a), CurveKeyInit(0.5f, b), CurveKeyInit(1.0f, c)};
    AnimationCurveSetKeys(MinMaxCurveEditMaxCurve(curve), keys, 3);
    // Has to come after the keys are set, because the scalar loop reads polyCurve and nothing else
    // here prepares it. That loop uses the polynomial's result without multiplying by the curve's
    // scalar, whereas keyframe results are multiplied.
    MinMaxCurveUpdateOptimized(curve);
}

struct OrbitalWorld
{
    // The fixed seed and the fixed order of draws give the engine and scalar variants the same
    // particles. Adding a draw in the loop would change all the values after it.
    explicit OrbitalWorld(bool keyframeOrbital) : storage(ParticleStorageCreate(kMemParticles))
    {
        ParticleStorageResize(*storage, kCount);
        EnableSpeedMultiplier(*storage);
        XorshiftRandom random;
        RandomSeed(random, 5);
        // Fills up to the capacity and not just kCount, so slots past the last particle hold
        // defined values too.
        for (size_t i = 0; i < storage->GetCapacity(); ++i)
        {
            for (int c = 0; c < 3; ++c)
            {
                storage->position[c].data()[i] = RandomRangeFloat(random, -3.0f, 3.0f);
                storage->animatedVelocity[c].data()[i] = 0.0f;
            }
            storage->agePercent.data()[i] = RandomRangeFloat(random, 0.0f, 100.0f);
            storage->randomSeed.data()[i] = RandomStep(random);
            // Multipliers stay at 0.5 or above, so the division by the modifier in RunScalar never
            // falls into its near-zero branch.
            storage->speedMultiplier.data()[i] = RandomRangeFloat(random, 0.5f, 2.0f);
        }
        const float low[3] = {-1.0f, 0.5f, -2.0f}, high[3] = {1.0f, 2.5f, 0.0f};
        for (int a = 0; a < 3; ++a)
        {
            if (keyframeOrbital)
            {
                MinMaxCurveInit(orbital[a], kCurveModeCurve, 1.5f);
                // Axis 0 gets the keys -1, 1, -0.5, 1, which evaluation then multiplies by the
                // scalar 1.5.
                const float values[4] = {low[a], high[a], low[a] * 0.5f, high[a]};
                SetKeys(MinMaxCurveEditMaxCurve(orbital[a]), values);
                MinMaxCurveUpdateOptimized(orbital[a]);
            }
            else
            {
                // In this mode the upper bound sits in scalar and the lower one in minScalar. Axis
                // 1 runs from 0.5 to 2.5, so a random factor of 0.25 gives a speed of 1.
                MinMaxCurveInit(orbital[a], kCurveModeRandomConstants, high[a]);
                orbital[a].minScalar = low[a];
            }
            SetThreeKeys(offset[a], 1.0f, 0.1f * float(a), -0.5f, 0.25f);
        }
        SetThreeKeys(radial, 2.0f, 0.0f, 1.0f, -0.5f);
        Matrix4x4fSetIdentity(identity);
        for (float& step : timeStep)
            step = kStep;
    }
    ~OrbitalWorld() { ParticleStorageRelease(storage); }

    void RunEngine()
    {
        // The form is picked from the three orbital curves on every call, so that choice is part
        // of the measured time, though it is made once per 100,000 particles.
        const CurveForm form = ChooseCurveTripleForm(orbital[0], orbital[1], orbital[2]);
        DispatchOrbitalVelocity(form, orbital[0], orbital[1], orbital[2], offset[0], offset[1], offset[2],
                                radial, *storage, 0, uint32_t(kCount), identity, identity, timeStep);
    }

    ParticleStorage* storage;
    MinMaxCurve orbital[3] = {MinMaxCurve(kMemParticles), MinMaxCurve(kMemParticles),
                              MinMaxCurve(kMemParticles)};
    MinMaxCurve offset[3] = {MinMaxCurve(kMemParticles), MinMaxCurve(kMemParticles),
                             MinMaxCurve(kMemParticles)};
    MinMaxCurve radial{kMemParticles};
    Matrix4x4f identity;
    // Four copies of the step, aligned to 16 bytes so that they can be loaded as one vector.
    alignas(16) float timeStep[4];
};

// The first `count` factors of the particle's generator on one stream.
void Factors(uint32_t seed, uint32_t stream, int count, float* out)
{
    XorshiftRandom random;
    // Reseeding from the particle's own seed gives it the same factors on every step, whatever
    // order the particles are visited in. The stream offset separates the uses of one seed, and
    // the unsigned sum simply wraps on overflow.
    RandomSeed(random, seed + stream);
    for (int d = 0; d < count; ++d)
        out[d] = RandomFloat01(random);
}

// The kernel's steps one particle at a time, with library sine, cosine and square root.
template <bool kKeyframeOrbital>
void RunScalar(OrbitalWorld& world)
{
    ParticleStorage& s = *world.storage;
    const Matrix4x4f& m = world.identity;
    const float dt = kStep;
    for (size_t i = 0; i < kCount; ++i)
    {
        const float t = s.agePercent[i] * 0.01f;
        float omega[3];
        if constexpr (kKeyframeOrbital)
        {
            for (int a = 0; a < 3; ++a)
                omega[a] = AnimationCurveEvaluate(world.orbital[a].maxCurve->curve, t, nullptr) *
                           world.orbital[a].scalar;
        }
        else
        {
            float r[3];
            Factors(s.randomSeed[i], kRandomStreamOrbital, 3, r);
            for (int a = 0; a < 3; ++a)
                omega[a] = world.orbital[a].minScalar +
                           r[a] * (world.orbital[a].scalar - world.orbital[a].minScalar);
        }
        float centre[3];
        for (int a = 0; a < 3; ++a)
            centre[a] = TwoSegmentPolyCurveEvaluate(world.offset[a].maxCurve->polyCurve, t);
        float rho = TwoSegmentPolyCurveEvaluate(world.radial.maxCurve->polyCurve, t);
        const float modifier = s.speedMultiplier[i];
        // The modifier speeds up both the turn and the radial push. It is divided out again at the
        // end, so what remains in the velocity is its effect on the path, not a plain scaling.
        for (float& w : omega)
            w *= modifier;
        rho *= modifier;
        // Speed times step is an angle in radians: 3 per second over 1/60 s turns by 0.05.
        const float sx = std::sin(omega[0] * dt), cx = std::cos(omega[0] * dt);
        const float sy = std::sin(omega[1] * dt), cy = std::cos(omega[1] * dt);
        const float sz = std::sin(omega[2] * dt), cz = std::cos(omega[2] * dt);
        const float p[3] = {s.position[0][i], s.position[1][i], s.position[2][i]};
        float r[3];
        // r is the particle's position after the transform, taken relative to the orbit centre,
        // because the rotation below turns about the origin.
        for (int row = 0; row < 3; ++row)
            r[row] = m.Get(row, 0) * p[0] + m.Get(row, 1) * p[1] + m.Get(row, 2) * p[2] + m.Get(row, 3) -
                     centre[row];
        // The product of three axis rotations written out, turning about z first, then x, then y.
        // The order matters, as rotations about different axes do not commute.
        const float q[3] = {
            (cy * cz + sz * (sx * sy)) * r[0] + (sy * (cz * sx) - cy * sz) * r[1] + (cx * sy) * r[2],
            (cx * sz) * r[0] + (cx * cz) * r[1] - sx * r[2],
            (sz * (cy * sx) - cz * sy) * r[0] + (sx * (cy * cz) + sy * sz) * r[1] + (cx * cy) * r[2]};
        const float length = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
        // length is the squared distance, and push is the radial step as a fraction of the
        // distance. For q = (3, 0, 4) and rho * dt = 0.05 it is 0.05 / 5 = 0.01, which moves the
        // particle by (0.03, 0, 0.04). At the centre there is no outward direction, so the push is
        // zero.
        const float push = length > 1.0e-30f ? rho * dt / std::sqrt(length) : 0.0f;
        float d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = q[c] + q[c] * push - r[c];
        for (int row = 0; row < 3; ++row)
        {
            // d is a difference of two points, so the translation column is left out here, unlike
            // in the position transform above.
            float w = m.Get(row, 0) * d[0] + m.Get(row, 1) * d[1] + m.Get(row, 2) * d[2];
            w = std::fabs(modifier) > 1.0e-9f ? w / modifier : 0.0f;
            // Dividing the displacement by the step turns it into a velocity, which is added to
            // what the particle already has.
            s.animatedVelocity[row][i] += w / dt;
        }
    }
}

// One step per iteration, by the engine's dispatch or the scalar loop.
template <bool kKeyframeOrbital, bool kEngine>
void RunCase(benchmark::State& state)
{
    OrbitalWorld world(kKeyframeOrbital);
    for (auto _ : state)
    {
        if constexpr (kEngine)
            world.RunEngine();
        else
            RunScalar<kKeyframeOrbital>(world);
        benchmark::DoNotOptimize(world.storage->animatedVelocity[0][7]);
    }
    // Counts particles, so the reported rate is particles per second and not steps per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}
// The linear sequence of the module: the seed plus this offset seeds the x, y, z factors.
constexpr uint32_t kLinearStream = 0xE0FBD834u;

// Holds what both linear variants read, from its own fixed seed. The module is filled in directly,
// with a random-between-two-curves setting on each axis and velocities given in world space.
struct LinearWorld
{
    LinearWorld() : storage(ParticleStorageCreate(kMemParticles))
    {
        ParticleStorageResize(*storage, kCount);
        XorshiftRandom random;
        RandomSeed(random, 9);
        for (size_t i = 0; i < storage->GetCapacity(); ++i)
        {
            for (int c = 0; c < 3; ++c)
                storage->animatedVelocity[c].data()[i] = 0.0f;
            storage->agePercent.data()[i] = RandomRangeFloat(random, 0.0f, 100.0f);
            storage->randomSeed.data()[i] = RandomStep(random);
        }
        MinMaxCurve* axes[3] = {&module.x, &module.y, &module.z};
        for (int a = 0; a < 3; ++a)
        {
            MinMaxCurve& curve = *axes[a];
            // The scalar 2 multiplies both curves. At age 0 they give -2 and 2, so a random factor
            // of 0.25 yields -1.
            MinMaxCurveInit(curve, kCurveModeRandomCurves, 2.0f);
            Keyframe low[3] = {CurveKeyInit(0.0f, -1.0f), CurveKeyInit(0.5f, 0.2f * float(a)),
                               CurveKeyInit(1.0f, 0.5f)};
            Keyframe high[3] = {CurveKeyInit(0.0f, 1.0f), CurveKeyInit(0.5f, 1.5f),
                                CurveKeyInit(1.0f, -0.5f)};
            AnimationCurveSetKeys(MinMaxCurveEditMinCurve(curve), low, 3);
            AnimationCurveSetKeys(MinMaxCurveEditMaxCurve(curve), high, 3);
            MinMaxCurveUpdateOptimized(curve);
        }
        module.inWorldSpace = true;
        // A system turned a quarter about y: world vectors are turned back into its space.
        Matrix4x4fSetIdentity(state.localToWorld);
        state.localToWorld.Get(0, 0) = 0.0f;
        state.localToWorld.Get(2, 0) = -1.0f;
        state.localToWorld.Get(0, 2) = 1.0f;
        state.localToWorld.Get(2, 2) = 0.0f;
        // The inverse of a pure rotation is its transpose, so copying the matrix and swapping the
        // signs of its two off-diagonal entries is enough. World (1, 0, 0) becomes local (0, 0,
        // 1).
        state.worldToLocal = state.localToWorld;
        state.worldToLocal.Get(2, 0) = 1.0f;
        state.worldToLocal.Get(0, 2) = -1.0f;
        for (float& step : timeStep)
            step = kStep;
    }
    ~LinearWorld() { ParticleStorageRelease(storage); }
    // The destructor releases a raw storage pointer, so a copied world would release the same
    // storage twice.
    LinearWorld(const LinearWorld&) = delete;
    LinearWorld& operator=(const LinearWorld&) = delete;

    ParticleStorage* storage;
    VelocityModule module;
    ParticleSystemParameters parameters;
    ParticleSystemState state;
    alignas(16) float timeStep[4];
};

// The linear step one particle at a time, every curve through the keyframe evaluator.
void RunLinearScalar(LinearWorld& world)
{
    ParticleStorage& s = *world.storage;
    // The rotation is the same for all particles, so it is worked out once per step, outside the
    // particle loop.
    const Matrix3x3f M = ModuleSpaceScaledRotation(false, true, world.state.localToWorld,
                                                   world.state.worldToLocal, world.state.particleScale);
    const MinMaxCurve* const axes[3] = {&world.module.x, &world.module.y, &world.module.z};
    for (size_t i = 0; i < kCount; ++i)
    {
        const float t = s.agePercent[i] * 0.01f;
        float r[3];
        Factors(s.randomSeed[i], kLinearStream, 3, r);
        float v[3];
        for (int a = 0; a < 3; ++a)
        {
            float lo = 0.0f, hi = 0.0f;
            AnimationCurveEvaluateWithoutCache(axes[a]->minCurve->curve, t, lo);
            AnimationCurveEvaluateWithoutCache(axes[a]->maxCurve->curve, t, hi);
            lo *= axes[a]->scalar;
            hi *= axes[a]->scalar;
            // Scaling both ends first and then blending gives lo at a factor of 0 and approaches
            // hi as the factor nears 1. Each axis has its own factor.
            v[a] = lo + r[a] * (hi - lo);
        }
        // Turns the velocity by the matrix before adding it. The brackets fix the order of the
        // additions, which affects the rounding of float sums.
        for (int k = 0; k < 3; ++k)
            s.animatedVelocity[k][i] += (v[0] * M.Get(k, 0) + v[1] * M.Get(k, 1)) + v[2] * M.Get(k, 2);
    }
}

// The world is built outside the timed loop, and the if constexpr leaves a single variant in each
// instance.
template <bool kEngine>
void RunLinearCase(benchmark::State& state)
{
    LinearWorld world;
    for (auto _ : state)
    {
        if constexpr (kEngine)
            world.module.Update(world.parameters, world.state, *world.storage, 0, kCount, world.timeStep);
        else
            RunLinearScalar(world);
        benchmark::DoNotOptimize(world.storage->animatedVelocity[0][7]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}
} // namespace

// The first flag selects keyframe orbital curves and the second the engine, so false, true is the
// random-constants case run by the engine.
BENCHMARK(RunCase<false, true>)->Name("BM_Orbital100k/Engine");
BENCHMARK(RunCase<false, false>)->Name("BM_Orbital100k/Scalar");
BENCHMARK(RunCase<true, true>)->Name("BM_KeyframeOrbital100k/Engine");
BENCHMARK(RunCase<true, false>)->Name("BM_KeyframeOrbital100k/Scalar");
BENCHMARK(RunLinearCase<true>)->Name("BM_Linear100k/Engine");
BENCHMARK(RunLinearCase<false>)->Name("BM_Linear100k/Scalar");

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
