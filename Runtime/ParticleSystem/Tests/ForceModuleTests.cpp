/*
 * Checks the force module against worked values and a double-precision reference. A test sets the
 * module's three curves, fills a storage with MakeStorage, runs ForceModuleUpdate or
 * ForceModuleApplySinceBirth, and compares the velocities and positions with the expected ones.
 * The storage starts at rest at the origin, so what is read after one call is what the module
 * added. One table of curve modes feeds both the stepwise and the closed-form comparison. Further
 * tests cover bounds, the stored form and property access by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/ForceModule.h"

namespace
{
using namespace particle_reference;

// The caller must free the result with ParticleStorageRelease. Draws are made per particle in the
// fixed order age, inverse lifetime, seed, so two calls with equal arguments give identical
// particles.
ParticleStorage* MakeStorage(size_t count, uint32_t seedBase)
{
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    EXPECT_TRUE(ParticleStorageResize(*storage, count));
    RefRandom r(seedBase);
    for (size_t i = 0; i < count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            storage->velocity[axis][i] = 0.0f;
            storage->position[axis][i] = 0.0f;
        }
        storage->agePercent[i] = float(r.Next01() * 100.0);
        // Lies between 0.2 and 1.2, so lifetimes run from about 0.83 to 5 seconds and 1 /
        // invStartLifetime never divides by zero.
        storage->invStartLifetime[i] = float(0.2 + r.Next01());
        storage->randomSeed[i] = r.Next();
    }
    return storage;
}

struct Frame
{
    ParticleSystemParameters parameters;
    ParticleSystemState state;
};

// The module's curves as references, per axis.
struct AxisRef
{
    MinMaxCurveMode mode;
    // minScalar counts in the two-constants mode alone. For curves, scalar is the multiplier of
    // the keys.
    double minScalar, scalar;
    LinearKeys minKeys, maxKeys;
};

// Gives the module's curve the same data as the reference. The refresh comes last because the
// optimized form is derived from the keys edited before it.
void ApplyAxis(MinMaxCurve& curve, const AxisRef& ref)
{
    MinMaxCurveInit(curve, ref.mode, float(ref.scalar));
    curve.minScalar = float(ref.minScalar);
    if (ref.mode == kCurveModeCurve || ref.mode == kCurveModeRandomCurves)
        SetLinearKeys(MinMaxCurveEditMaxCurve(curve), ref.maxKeys);
    if (ref.mode == kCurveModeRandomCurves)
        SetLinearKeys(MinMaxCurveEditMinCurve(curve), ref.minKeys);
    MinMaxCurveUpdateOptimized(curve);
}

// Force at normalized age t for a random number r, both 0 to 1. With constants -3 and 4 and r =
// 0.25 the result is -3 + 0.25 · 7 = -1.25.
double RefForce(const AxisRef& ref, double t, double r)
{
    switch (ref.mode)
    {
        case kCurveModeConstant:
            return ref.scalar;
        case kCurveModeRandomConstants:
            return ref.minScalar + r * (ref.scalar - ref.minScalar);
        case kCurveModeCurve:
            return ref.maxKeys.At(t) * ref.scalar;
        default:
        {
            const double low = ref.minKeys.At(t) * ref.scalar, high = ref.maxKeys.At(t) * ref.scalar;
            return low + (high - low) * r;
        }
    }
}

// Gives the first and second integrals of the force over normalized age from 0 to t. The caller
// multiplies them by the lifetime and by its square to get velocity and displacement. A constant
// 2.5 at t = 0.4 gives first = 1 and second = 2.5 · 0.16 / 2 = 0.2.
void RefIntegrals(const AxisRef& ref, double t, double r, double& first, double& second)
{
    switch (ref.mode)
    {
        case kCurveModeConstant:
            first = ref.scalar * t;
            second = ref.scalar * t * t / 2.0;
            return;
        case kCurveModeRandomConstants:
        {
            const double f = ref.minScalar + r * (ref.scalar - ref.minScalar);
            first = f * t;
            second = f * t * t / 2.0;
            return;
        }
        // r stays fixed for a particle's whole life, so interpolating between the integrals of two
        // curves equals integrating the interpolated force.
        default:
        {
            double hf, hs, lf = 0.0, ls = 0.0;
            ref.maxKeys.Integrals(t, hf, hs);
            if (ref.mode == kCurveModeRandomCurves)
                ref.minKeys.Integrals(t, lf, ls);
            else
            {
                // With both ends equal, the interpolation below returns hf and hs whatever r is.
                lf = hf;
                ls = hs;
            }
            first = (lf + (hf - lf) * r) * ref.scalar;
            second = (ls + (hs - ls) * r) * ref.scalar;
        }
    }
}

const LinearKeys kThreeKeys{{0.0, 0.4, 1.0}, {1.0, -2.0, 3.0}};
const LinearKeys kThreeKeysLow{{0.0, 0.6, 1.0}, {-1.0, 0.5, 0.25}};
const LinearKeys kFiveKeys{{0.0, 0.2, 0.5, 0.7, 1.0}, {0.5, 2.0, -1.0, 1.5, 0.0}};
const LinearKeys kFiveKeysLow{{0.0, 0.1, 0.3, 0.8, 1.0}, {-2.0, 0.0, 1.0, -0.5, 1.0}};

struct ModeCase
{
    const char* name;
    AxisRef axes[3];
    // True demands the optimized form on all three axes. False demands its absence on x when x is
    // in a curve mode, and asks nothing of the constant and mixed rows.
    bool optimized;
};

// An axis lists mode, minScalar, scalar, minKeys, maxKeys in that order. The pair 5 and -5 has its
// ends reversed, so interpolation has to work downward too. The optimized and full rows share
// their multipliers and differ in their keys.
std::vector<ModeCase> ModeCases()
{
    return {
        {"constant",
         {{kCurveModeConstant, 0, 2.5, {}, {}},
          {kCurveModeConstant, 0, -9.81, {}, {}},
          {kCurveModeConstant, 0, 0.75, {}, {}}},
         false},
        {"two constants",
         {{kCurveModeRandomConstants, -3, 4, {}, {}},
          {kCurveModeRandomConstants, 1, 2, {}, {}},
          {kCurveModeRandomConstants, 5, -5, {}, {}}},
         false},
        {"curve, optimized",
         {{kCurveModeCurve, 0, 2, {}, kThreeKeys},
          {kCurveModeCurve, 0, -1.5, {}, kThreeKeysLow},
          {kCurveModeCurve, 0, 3, {}, kThreeKeys}},
         true},
        {"two curves, optimized",
         {{kCurveModeRandomCurves, 0, 2, kThreeKeysLow, kThreeKeys},
          {kCurveModeRandomCurves, 0, -1, kThreeKeys, kThreeKeysLow},
          {kCurveModeRandomCurves, 0, 4, kThreeKeysLow, kThreeKeys}},
         true},
        {"curve, full",
         {{kCurveModeCurve, 0, 2, {}, kFiveKeys},
          {kCurveModeCurve, 0, -1.5, {}, kFiveKeysLow},
          {kCurveModeCurve, 0, 3, {}, kFiveKeys}},
         false},
        {"two curves, full",
         {{kCurveModeRandomCurves, 0, 2, kFiveKeysLow, kFiveKeys},
          {kCurveModeRandomCurves, 0, -1, kFiveKeys, kFiveKeysLow},
          {kCurveModeRandomCurves, 0, 4, kFiveKeysLow, kFiveKeys}},
         false},
        // Each axis in a mode of its own.
        {"mixed modes",
         {{kCurveModeConstant, 0, 2, {}, {}},
          {kCurveModeRandomConstants, -1, 3, {}, {}},
          {kCurveModeRandomCurves, 0, 2, kThreeKeysLow, kFiveKeys}},
         false},
    };
}

// The largest absolute force an axis can take.
double AxisMagnitude(const AxisRef& ref)
{
    double m = std::max(std::fabs(ref.scalar),
                        ref.mode == kCurveModeRandomConstants ? std::fabs(ref.minScalar) : 0.0);
    if (ref.mode == kCurveModeCurve || ref.mode == kCurveModeRandomCurves)
    {
        // For curves the multiplier is no bound by itself, so the keys times the multiplier are
        // searched instead: kThreeKeys with 2 gives 3 · 2 = 6. An empty minKeys adds nothing.
        m = 0.0;
        for (double v : ref.maxKeys.values)
            m = std::max(m, std::fabs(v * ref.scalar));
        for (double v : ref.minKeys.values)
            m = std::max(m, std::fabs(v * ref.scalar));
    }
    return m;
}

// The error relative to the larger of the expected value and the scale of its terms (a lerp or a
// curve crossing 0 cancels, and no float evaluation is relatively exact there).
double Relative(double actual, double expected, double scale)
{
    // An expected 0 with an actual 1e-7 and a scale of 0.1 counts as an error of 1e-6, not a
    // division by zero. The scale must be above zero for this, as it is for every axis in the mode
    // table.
    return std::fabs(actual - expected) / std::max(std::fabs(expected), scale);
}

TEST(ForceModule, DefaultsAndResetGiveNoForce)
{
    ForceModule m;
    EXPECT_FALSE(m.enabled);
    const MinMaxCurve* axes[3] = {&m.x, &m.y, &m.z};
    for (const MinMaxCurve* curve : axes)
    {
        EXPECT_EQ(curve->minMaxState, kCurveModeConstant);
        EXPECT_EQ(curve->scalar, 0.0f);
    }
    EXPECT_FALSE(m.inWorldSpace);
    EXPECT_FALSE(m.randomizePerFrame);
}

TEST(ForceModule, AConstantForceOverHalfASecondInEachSpace)
{
    struct Case
    {
        const char* name;
        int32_t simulationSpace;
        bool moduleWorld;
        float expected[3];
    };
    // localToWorld turns +y into −x (90° about z) and scales x by 2; worldToLocal is its inverse;
    // particleScale is (1, 3, 1).
    const Case cases[] = {
        {"local in local", kParticleSimulationSpaceLocal, false, {0.0f, -4.905f, 0.0f}},
        {"local in world", kParticleSimulationSpaceWorld, false, {4.905f, 0.0f, 0.0f}},
        // worldToLocal's second column (0.5, 0, 0) times particleScale.y = 3.
        {"world in local", kParticleSimulationSpaceLocal, true, {-7.3575f, 0.0f, 0.0f}},
        {"world in world", kParticleSimulationSpaceWorld, true, {0.0f, -14.715f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForceModule m;
        MinMaxCurveInit(m.y, kCurveModeConstant, -9.81f);
        m.inWorldSpace = c.moduleWorld;
        Frame f;
        f.parameters.moveWithTransform = c.simulationSpace;
        Matrix4x4fSetIdentity(f.state.localToWorld);
        f.state.localToWorld.Get(0, 0) = 0.0f;
        f.state.localToWorld.Get(1, 1) = 0.0f;
        f.state.localToWorld.Get(0, 1) = -1.0f;
        f.state.localToWorld.Get(1, 0) = 2.0f;
        Matrix4x4fSetIdentity(f.state.worldToLocal);
        // localToWorld maps x' = -y and y' = 2x, so the inverse is x = y' / 2 and y = -x'. The
        // unequal entries would expose swapped rows and columns.
        f.state.worldToLocal.Get(0, 0) = 0.0f;
        f.state.worldToLocal.Get(1, 1) = 0.0f;
        f.state.worldToLocal.Get(0, 1) = 0.5f;
        f.state.worldToLocal.Get(1, 0) = -1.0f;
        f.state.particleScale = Vector3f(1.0f, 3.0f, 1.0f);
        ParticleStorage* storage = MakeStorage(6, 3);
        ForceModuleUpdate(m, f.parameters, f.state, *storage, 0, 6, 0.5f);
        for (size_t i = 0; i < 6; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(storage->velocity[axis][i], c.expected[axis], 1e-5f) << i << " " << axis;
        ParticleStorageRelease(storage);
    }
}

// Rebuilds the module's random numbers outside it and compares the velocity after one step.
// Changing a seed offset or the order of the draws in the module breaks this test even if the
// force formula stays the same.
TEST(ForceModule, EveryModeMatchesTheDoublePrecisionReference)
{
    constexpr size_t kCount = 10000;
    const float dt = 1.0f / 30.0f;
    for (const ModeCase& c : ModeCases())
    {
        for (bool perFrame : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (perFrame ? ", per frame" : ", per particle"));
            ForceModule m;
            MinMaxCurve* axes[3] = {&m.x, &m.y, &m.z};
            for (int axis = 0; axis < 3; ++axis)
                ApplyAxis(*axes[axis], c.axes[axis]);
            // The form is confirmed first, because a row that took the other evaluation path could
            // still match the reference.
            if (c.optimized)
                ASSERT_TRUE(m.x.IsOptimized() && m.y.IsOptimized() && m.z.IsOptimized());
            else if (c.axes[0].mode == kCurveModeCurve || c.axes[0].mode == kCurveModeRandomCurves)
            {
                ASSERT_FALSE(m.x.IsOptimized());
            }
            m.randomizePerFrame = perFrame;
            const uint32_t systemSeed = 4242;
            ForceModuleSeedRandom(m, systemSeed);
            Frame f;
            ParticleStorage* storage = MakeStorage(kCount, 77);
            ForceModuleUpdate(m, f.parameters, f.state, *storage, 0, kCount, dt);

            // Lane generators of the module's random: seed + 367·lane, three draws per group.
            RefRandom lanes[4] = {RefRandom(systemSeed), RefRandom(systemSeed + 367u),
                                  RefRandom(systemSeed + 734u), RefRandom(systemSeed + 1101u)};
            double worst = 0.0;
            for (size_t group = 0; group < kCount; group += 4)
            {
                // Drawn axis by axis, one number from each lane generator. Particle 6 is lane 2 of
                // the second group, so its x, y and z are draws 4, 5 and 6 of the generator seeded
                // with 4242 + 734.
                double frameRandom[3][4];
                for (int axis = 0; axis < 3; ++axis)
                    for (int lane = 0; lane < 4; ++lane)
                        frameRandom[axis][lane] = lanes[lane].Next01();
                for (size_t lane = 0; lane < 4 && group + lane < kCount; ++lane)
                {
                    const size_t i = group + lane;
                    double r[3];
                    // A new generator from the particle's own seed gives x, y and z in this order.
                    // The since-birth test uses the same offset and order, so both paths must
                    // agree on a particle's random numbers. The unsigned sum wraps around on
                    // overflow.
                    RefRandom own(storage->randomSeed[i] + 306581307u);
                    for (int axis = 0; axis < 3; ++axis)
                        r[axis] = perFrame ? frameRandom[axis][lane] : own.Next01();
                    const double t = double(storage->agePercent[i]) * 0.01;
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const double expected = double(dt) * RefForce(c.axes[axis], t, r[axis]);
                        worst = std::max(worst, Relative(storage->velocity[axis][i], expected,
                                                         double(dt) * AxisMagnitude(c.axes[axis])));
                    }
                }
            }
            EXPECT_LT(worst, 1e-5);
            ParticleStorageRelease(storage);
        }
    }
}

// Steps twice with dt = 1 and compares the two gains. A per-particle force f leaves f and then 2f,
// so the gains are equal on all eight particles; per-frame randomness has to change the gain on
// all of them.
TEST(ForceModule, PerParticleRandomStaysAndPerFrameRandomChanges)
{
    for (bool perFrame : {false, true})
    {
        SCOPED_TRACE(perFrame ? "per frame" : "per particle");
        ForceModule m;
        MinMaxCurveInit(m.x, kCurveModeRandomConstants, 10.0f);
        m.x.minScalar = -10.0f;
        m.randomizePerFrame = perFrame;
        ForceModuleSeedRandom(m, 9);
        Frame f;
        ParticleStorage* storage = MakeStorage(8, 5);
        ForceModuleUpdate(m, f.parameters, f.state, *storage, 0, 8, 1.0f);
        std::vector<float> first(storage->velocity[0].begin(), storage->velocity[0].end());
        ForceModuleUpdate(m, f.parameters, f.state, *storage, 0, 8, 1.0f);
        size_t same = 0;
        // Exact comparison works here: doubling a float and subtracting it again loses nothing.
        for (size_t i = 0; i < 8; ++i)
            same += storage->velocity[0][i] - first[i] == first[i] ? 1u : 0u;
        EXPECT_EQ(same, perFrame ? 0u : 8u);
        ParticleStorageRelease(storage);
    }
}

// The generator must advance by the particle count alone, whatever the curve modes: three steps
// per group of four, with a partial group counting as a whole one. Five particles make two groups
// and so six steps.
TEST(ForceModule, PerFrameRandomAdvancesThreeDrawsAGroupEvenForAConstant)
{
    const struct
    {
        size_t count;
        int groups;
    } cases[] = {{1, 1}, {4, 1}, {5, 2}, {12, 3}};
    for (const auto& c : cases)
    {
        ForceModule m;
        MinMaxCurveInit(m.x, kCurveModeConstant, 1.0f);
        m.randomizePerFrame = true;
        ForceModuleSeedRandom(m, 31);
        XorshiftRandomX4 expected;
        const uint32_t seed = 31;
        RandomX4Seed(expected, &seed);
        uint32_t out[4];
        for (int draw = 0; draw < 3 * c.groups; ++draw)
            RandomX4Step(expected, out);
        Frame f;
        ParticleStorage* storage = MakeStorage(c.count, 2);
        ForceModuleUpdate(m, f.parameters, f.state, *storage, 0, c.count, 0.1f);
        // The generator state is compared byte for byte, so one step too many or too few shows
        // even though a constant force doesn't depend on the numbers.
        EXPECT_EQ(std::memcmp(&expected, &m.random, sizeof expected), 0) << c.count;
        ParticleStorageRelease(storage);
    }
}

// The module seeds differ, but per-particle randomness comes from the particle seeds, which are
// equal in the two storages, so the results must match exactly.
TEST(ForceModule, TheSameParticleSeedGivesTheSameForceInTwoSystems)
{
    ForceModule a, b;
    for (ForceModule* m : {&a, &b})
    {
        MinMaxCurveInit(m->z, kCurveModeRandomConstants, 6.0f);
        m->z.minScalar = -2.0f;
    }
    ForceModuleSeedRandom(a, 1);
    ForceModuleSeedRandom(b, 99);
    Frame f;
    ParticleStorage* first = MakeStorage(16, 8);
    ParticleStorage* second = MakeStorage(16, 8);
    ForceModuleUpdate(a, f.parameters, f.state, *first, 0, 16, 0.2f);
    ForceModuleUpdate(b, f.parameters, f.state, *second, 0, 16, 0.2f);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(first->velocity[2][i], second->velocity[2][i]);
    // Rules out a force that is the same for all particles, which would pass the loop above
    // without any randomness.
    EXPECT_NE(first->velocity[2][0], first->velocity[2][1]);
    ParticleStorageRelease(first);
    ParticleStorageRelease(second);
}

// The range is half-open: 3 to 7 writes particles 3, 4, 5 and 6. Neither end is a multiple of
// four, so writing whole groups would spill outside it.
TEST(ForceModule, TheUpdateTouchesOnlyItsRange)
{
    ForceModule m;
    MinMaxCurveInit(m.x, kCurveModeConstant, 1.0f);
    Frame f;
    ParticleStorage* storage = MakeStorage(10, 2);
    ForceModuleUpdate(m, f.parameters, f.state, *storage, 3, 7, 1.0f);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(storage->velocity[0][i], i >= 3 && i < 7 ? 1.0f : 0.0f) << i;
    // A range past the particles is cut to them.
    ForceModuleUpdate(m, f.parameters, f.state, *storage, 8, 1000, 1.0f);
    // Particle 9 lay outside the first range, so 1 means the second call reached the last particle
    // exactly once.
    EXPECT_EQ(storage->velocity[0][9], 1.0f);
    ParticleStorageRelease(storage);
}

TEST(ForceModule, SinceBirthAtHalfAgeOfATwoSecondLife)
{
    ForceModule m;
    MinMaxCurveInit(m.x, kCurveModeConstant, 3.0f);
    MinMaxCurveInit(m.y, kCurveModeConstant, -1.0f);
    Frame f;
    ParticleStorage* storage = MakeStorage(1, 1);
    storage->agePercent[0] = 50.0f;
    storage->invStartLifetime[0] = 0.5f;
    ForceModuleApplySinceBirth(m, f.parameters, f.state, *storage);
    // One second of age: the position gains L² t² / 2 = 2² · 0.5² / 2 = 0.5 times f (half f times the
    // square of the age), the velocity L t = 1 times f.
    EXPECT_FLOAT_EQ(storage->position[0][0], 1.5f);
    EXPECT_FLOAT_EQ(storage->position[1][0], -0.5f);
    EXPECT_FLOAT_EQ(storage->velocity[0][0], 3.0f);
    EXPECT_FLOAT_EQ(storage->velocity[1][0], -1.0f);
    EXPECT_EQ(storage->position[2][0], 0.0f);
    ParticleStorageRelease(storage);
}

// Checks the closed form over random ages and lifetimes. It needs per-particle randomness, the
// default here, because it takes one fixed r per axis for the whole life.
TEST(ForceModule, SinceBirthMatchesTheDoublePrecisionIntegrals)
{
    constexpr size_t kCount = 10000;
    for (const ModeCase& c : ModeCases())
    {
        SCOPED_TRACE(c.name);
        ForceModule m;
        MinMaxCurve* axes[3] = {&m.x, &m.y, &m.z};
        for (int axis = 0; axis < 3; ++axis)
            ApplyAxis(*axes[axis], c.axes[axis]);
        ASSERT_TRUE(ForceModuleIsIntegrable(m));
        Frame f;
        ParticleStorage* storage = MakeStorage(kCount, 13);
        ForceModuleApplySinceBirth(m, f.parameters, f.state, *storage);
        double worst = 0.0;
        for (size_t i = 0; i < kCount; ++i)
        {
            RefRandom own(storage->randomSeed[i] + 306581307u);
            double r[3];
            for (int axis = 0; axis < 3; ++axis)
                r[axis] = own.Next01();
            const double t = double(storage->agePercent[i]) * 0.01;
            const double lifetime = 1.0 / double(storage->invStartLifetime[i]);
            for (int axis = 0; axis < 3; ++axis)
            {
                double first, second;
                // The integrals run over normalized age, hence one factor of lifetime for velocity
                // and two for position. A constant 2.5 at t = 0.4 with a lifetime of 2 s gives 2 ·
                // 1 = 2 and 4 · 0.2 = 0.8.
                RefIntegrals(c.axes[axis], t, r[axis], first, second);
                const double magnitude = AxisMagnitude(c.axes[axis]);
                // Near birth the expected values approach 0, and a scale that vanished with them
                // would magnify float rounding. With the floor, t = 0.01 is measured against
                // lifetime · 0.05 · magnitude.
                const double u = std::max(t, 0.05);
                worst = std::max(
                    worst, Relative(storage->velocity[axis][i], lifetime * first, lifetime * u * magnitude));
                worst = std::max(worst, Relative(storage->position[axis][i], lifetime * lifetime * second,
                                                 lifetime * lifetime * u * u * 0.5 * magnitude));
            }
        }
        EXPECT_LT(worst, 1e-5);
        ParticleStorageRelease(storage);
    }
}

TEST(ForceModule, IntegrableOnlyWithFixedRandomnessAndExactCurves)
{
    ForceModule m;
    EXPECT_TRUE(ForceModuleIsIntegrable(m));
    m.randomizePerFrame = true;
    // Per-frame randomness draws a new force on each step, so there is no single force to
    // integrate over the life.
    EXPECT_FALSE(ForceModuleIsIntegrable(m));
    m.randomizePerFrame = false;
    MinMaxCurveInit(m.y, kCurveModeCurve, 1.0f);
    Keyframe late[2] = {Keyframe(0.5f, 1.0f), Keyframe(1.0f, 2.0f)};
    AnimationCurve& keys = MinMaxCurveEditMaxCurve(m.y);
    ASSERT_TRUE(AnimationCurveSetKeys(keys, late, 2));
    MinMaxCurveUpdateOptimized(m.y);
    EXPECT_TRUE(ForceModuleIsIntegrable(m));
    // keys refers to the module's own curve, so this change has to count without another refresh.
    // Before it, the same late first key was still integrable.
    keys.m_PreInfinity = kCurveInfinityRepeat;
    // A first key after 0 that loops before it: no closed form.
    EXPECT_FALSE(ForceModuleIsIntegrable(m));
}

// With T = 3 s the factor ½ T² is 4.5, so the forces 2, -4 and ±1 give 9, -18 and ±4.5. The bounds
// include 0 because a particle starts with no displacement, so low.x is 0 though x is pushed one
// way. In local space the matrix has no effect.
TEST(ForceModule, DisplacementBoundsInLocalAndWorldSpace)
{
    ForceModule m;
    MinMaxCurveInit(m.x, kCurveModeConstant, 2.0f);
    MinMaxCurveInit(m.y, kCurveModeConstant, -4.0f);
    MinMaxCurveInit(m.z, kCurveModeRandomConstants, 1.0f);
    m.z.minScalar = -1.0f;
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    // 90° about z, and a translation that a displacement must not take.
    matrix.Get(0, 0) = 0.0f;
    matrix.Get(1, 1) = 0.0f;
    matrix.Get(0, 1) = -1.0f;
    matrix.Get(1, 0) = 1.0f;
    matrix.Get(0, 3) = 100.0f;
    Vector3f low, high;
    ForceModuleDisplacementBounds(m, low, high, matrix, 3.0f);
    // ½ f T² per axis, with 0 inside.
    EXPECT_FLOAT_EQ(low.x, 0.0f);
    EXPECT_FLOAT_EQ(high.x, 9.0f);
    EXPECT_FLOAT_EQ(low.y, -18.0f);
    EXPECT_FLOAT_EQ(high.y, 0.0f);
    EXPECT_FLOAT_EQ(low.z, -4.5f);
    EXPECT_FLOAT_EQ(high.z, 4.5f);
    // The matrix now turns the force (2, -4) into (4, 2), which gives 18 and 9.
    m.inWorldSpace = true;
    ForceModuleDisplacementBounds(m, low, high, matrix, 3.0f);
    // x' = −y, y' = x.
    EXPECT_FLOAT_EQ(low.x, 0.0f);
    EXPECT_FLOAT_EQ(high.x, 18.0f);
    EXPECT_FLOAT_EQ(low.y, 0.0f);
    EXPECT_FLOAT_EQ(high.y, 9.0f);
    EXPECT_FLOAT_EQ(low.z, -4.5f);
    EXPECT_FLOAT_EQ(high.z, 4.5f);
}

// The force of -5.0e6 must survive storage as it is, unlike the multiplier of the inherit-velocity
// module, which is limited to ±100000 on read.
TEST(ForceModule, StoredFormKeepsEveryFieldUnclamped)
{
    ForceModule stored;
    stored.enabled = true;
    MinMaxCurveInit(stored.x, kCurveModeConstant, -5.0e6f);
    MinMaxCurveInit(stored.y, kCurveModeRandomConstants, 3.0f);
    stored.y.minScalar = -7.0f;
    MinMaxCurveInit(stored.z, kCurveModeCurve, 2.0f);
    SetLinearKeys(MinMaxCurveEditMaxCurve(stored.z), kThreeKeys);
    MinMaxCurveUpdateOptimized(stored.z);
    stored.inWorldSpace = true;
    stored.randomizePerFrame = true;
    ForceModule read;
    CheckedRead(stored, read);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.x.scalar, -5.0e6f);
    EXPECT_EQ(read.y.minMaxState, kCurveModeRandomConstants);
    EXPECT_EQ(read.y.minScalar, -7.0f);
    EXPECT_EQ(read.z.minMaxState, kCurveModeCurve);
    // The read curve has to be optimized without the test asking for a refresh.
    EXPECT_TRUE(read.z.IsOptimized());
    EXPECT_TRUE(MinMaxCurveEquals(read.z, stored.z));
    EXPECT_TRUE(read.inWorldSpace);
    EXPECT_TRUE(read.randomizePerFrame);
}

TEST(ForceModule, PropertyBindings)
{
    const char* const names[kForceModulePropertyCount] = {
        "ForceModule.enabled",     "ForceModule.x.scalar",         "ForceModule.x.minScalar",
        "ForceModule.y.scalar",    "ForceModule.y.minScalar",      "ForceModule.z.scalar",
        "ForceModule.z.minScalar", "ForceModule.randomizePerFrame"};
    for (int i = 0; i < kForceModulePropertyCount; ++i)
        EXPECT_STREQ(ForceModulePropertyName(i), names[i]);
    EXPECT_EQ(ForceModulePropertyName(8), nullptr);
    EXPECT_EQ(ForceModulePropertyName(-1), nullptr);

    // Flags are set by magnitude: 0.0005 and 0.001 read as off, -0.002 and 0.5 as on. Scalars pass
    // through unchanged, even 1.0e7.
    const struct
    {
        int index;
        float value;
        float read;
    } cases[] = {
        {0, 0.0005f, 0.0f}, {0, -0.002f, 1.0f},  {1, -5.0f, -5.0f}, {2, 1.0e7f, 1.0e7f}, {3, 0.25f, 0.25f},
        {4, -3.0f, -3.0f},  {5, 123.0f, 123.0f}, {6, -0.5f, -0.5f}, {7, 0.5f, 1.0f},     {7, 0.001f, 0.0f},
    };
    for (const auto& c : cases)
    {
        ForceModule m;
        ForceModulePropertySet(m, c.index, c.value);
        EXPECT_EQ(ForceModulePropertyGet(m, c.index), c.read) << c.index << " " << c.value;
    }
    ForceModule m;
    MinMaxCurveInit(m.x, kCurveModeCurve, 1.0f);
    ASSERT_TRUE(m.x.IsOptimized());
    // The test doesn't refresh the curve after this write, so the setter has to do it.
    ForceModulePropertySet(m, 1, 4.0f);
    // The cached form follows the new multiplier: the unit ramp at 0.5 times 4.
    EXPECT_FLOAT_EQ(MinMaxCurveEvaluate(m.x, 0.5f, 0.0f), 2.0f);
    // Writing past the last index must be harmless to call, and reading it gives 0.
    ForceModulePropertySet(m, 8, 1.0f);
    EXPECT_EQ(ForceModulePropertyGet(m, 8), 0.0f);
}
} // namespace
