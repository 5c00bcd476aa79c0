/*
 * Checks how the inherit-velocity module adds a multiple of a velocity to animatedVelocity, taken
 * either from the emitter's current motion or from the velocity kept from birth. The update tests
 * start from zero animated velocity, run InheritVelocityModuleUpdate, and compare the sums with
 * worked values or a double-precision reference. The others pass out-of-range values through
 * storage and property writes to confirm the limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/InheritVelocityModule.h"

namespace
{
using namespace particle_reference;

// Uses world space because the module adds nothing in local or custom space. The emitter velocity
// differs on each axis, so mixed-up axes would show.
struct Frame
{
    ParticleSystemParameters parameters;
    ParticleSystemState state;
    Frame()
    {
        parameters.moveWithTransform = kParticleSimulationSpaceWorld;
        state.emitterVelocity = Vector3f(2.0f, 0.0f, -1.0f);
    }
};

// The caller frees the result with ParticleStorageRelease. With initialVelocity set, each particle
// gets the birth velocity (3, 4, 5), which can't be confused with the emitter's (2, 0, -1). The
// arrays are enabled before the resize, so they exist when the count is set.
ParticleStorage* MakeStorage(size_t count, bool initialVelocity)
{
    ParticleStorage* s = ParticleStorageCreate(kMemParticles);
    if (initialVelocity)
        EnableInitialVelocity(*s);
    EXPECT_TRUE(ParticleStorageResize(*s, count));
    RefRandom r(17);
    for (size_t i = 0; i < count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            s->animatedVelocity[axis][i] = 0.0f;
            if (initialVelocity)
                s->initialVelocity[axis][i] = float(axis + 3);
        }
        s->agePercent[i] = float(r.Next01() * 100.0);
        s->randomSeed[i] = r.Next();
    }
    return s;
}

// Runs two steps, since the module adds to animatedVelocity rather than setting it: expected is
// the share of one step, and (2, 0, -1) must become (4, 0, -2).
TEST(InheritVelocityModule, WhatOneStepAdds)
{
    const struct
    {
        const char* name;
        int32_t space;
        int32_t mode;
        int curveMode;
        float expected[3];
    } cases[] = {
        {"local space, current",
         kParticleSimulationSpaceLocal,
         kInheritVelocityCurrent,
         kCurveModeConstant,
         {0, 0, 0}},
        {"custom space, initial curve",
         kParticleSimulationSpaceCustom,
         kInheritVelocityInitial,
         kCurveModeCurve,
         {0, 0, 0}},
        {"world, current, constant 1",
         kParticleSimulationSpaceWorld,
         kInheritVelocityCurrent,
         kCurveModeConstant,
         {2, 0, -1}},
        {"world, initial, constant: at birth only",
         kParticleSimulationSpaceWorld,
         kInheritVelocityInitial,
         kCurveModeConstant,
         {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        InheritVelocityModule m;
        m.enabled = true;
        m.m_Mode = c.mode;
        MinMaxCurveInit(m.m_Curve, uint32_t(c.curveMode), 1.0f);
        Frame f;
        f.parameters.moveWithTransform = c.space;
        // Birth velocities are present in every row, so a zero result comes from the space or mode
        // and not from absent data.
        ParticleStorage* s = MakeStorage(5, true);
        for (int step = 0; step < 2; ++step)
            InheritVelocityModuleUpdate(m, f.parameters, f.state, *s, 0, 5);
        for (size_t i = 0; i < 5; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_FLOAT_EQ(s->animatedVelocity[axis][i], 2.0f * c.expected[axis]) << i;
        ParticleStorageRelease(s);
    }
}

// m_Mode stays at its default. The result of 3 at age 0 shows that the birth velocity is read and
// not the emitter's 2.
TEST(InheritVelocityModule, AnInitialCurveFadesTheBirthVelocity)
{
    InheritVelocityModule m;
    m.enabled = true;
    MinMaxCurveInit(m.m_Curve, kCurveModeCurve, 1.0f);
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
    keys[0].outSlope = keys[1].inSlope = -1.0f;
    ASSERT_TRUE(AnimationCurveSetKeys(MinMaxCurveEditMaxCurve(m.m_Curve), keys, 2));
    MinMaxCurveUpdateOptimized(m.m_Curve);
    Frame f;
    ParticleStorage* s = MakeStorage(3, true);
    const float ages[3] = {0.0f, 25.0f, 100.0f};
    for (size_t i = 0; i < 3; ++i)
        s->agePercent[i] = ages[i];
    InheritVelocityModuleUpdate(m, f.parameters, f.state, *s, 0, 3);
    // initialVelocity.x is 3: the full value, three quarters of it, nothing.
    EXPECT_NEAR(s->animatedVelocity[0][0], 3.0f, 1e-6f);
    EXPECT_NEAR(s->animatedVelocity[0][1], 2.25f, 1e-6f);
    EXPECT_NEAR(s->animatedVelocity[0][2], 0.0f, 1e-6f);
    ParticleStorageRelease(s);

    // Without the birth velocities kept, nothing is read.
    ParticleStorage* bare = MakeStorage(3, false);
    InheritVelocityModuleUpdate(m, f.parameters, f.state, *bare, 0, 3);
    EXPECT_EQ(bare->animatedVelocity[0][1], 0.0f);
    ParticleStorageRelease(bare);
}

TEST(InheritVelocityModule, CurrentModeMatchesTheDoublePrecisionReference)
{
    const LinearKeys high{{0.0, 0.5, 1.0}, {1.0, -0.5, 2.0}};
    const LinearKeys low{{0.0, 0.2, 0.4, 0.6, 1.0}, {0.0, 1.0, 0.5, -1.0, 0.25}};
    const struct
    {
        int mode;
        bool fiveKeys;
    } cases[] = {{kCurveModeConstant, false},     {kCurveModeRandomConstants, false},
                 {kCurveModeCurve, false},        {kCurveModeCurve, true},
                 {kCurveModeRandomCurves, false}, {kCurveModeRandomCurves, true}};
    constexpr size_t kCount = 10000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.fiveKeys ? " keyframes" : ""));
        InheritVelocityModule m;
        m.enabled = true;
        m.m_Mode = kInheritVelocityCurrent;
        MinMaxCurveInit(m.m_Curve, uint32_t(c.mode), 1.5f);
        m.m_Curve.minScalar = -0.5f;
        // The flag swaps the two key sets, so with two curves both rows pair a three-key curve
        // with a five-key one, at opposite ends.
        const LinearKeys& maxKeys = c.fiveKeys ? low : high;
        const LinearKeys& minKeys = c.fiveKeys ? high : low;
        if (c.mode == kCurveModeCurve || c.mode == kCurveModeRandomCurves)
            SetLinearKeys(MinMaxCurveEditMaxCurve(m.m_Curve), maxKeys);
        if (c.mode == kCurveModeRandomCurves)
            SetLinearKeys(MinMaxCurveEditMinCurve(m.m_Curve), minKeys);
        MinMaxCurveUpdateOptimized(m.m_Curve);
        Frame f;
        ParticleStorage* s = MakeStorage(kCount, false);
        InheritVelocityModuleUpdate(m, f.parameters, f.state, *s, 0, kCount);
        double worst = 0.0;
        for (size_t i = 0; i < kCount; ++i)
        {
            const double t = double(s->agePercent[i]) * 0.01;
            // One draw serves both compared axes, as the multiplier is a single number per
            // particle. The offset must equal the module's own.
            const double r = RefRandom(s->randomSeed[i] + 3401255u).Next01();
            // The constants run from -0.5 to 1.5, a span of 2, so r = 0.25 gives k = 0. For
            // curves, 1.5 multiplies the keys.
            double k = 1.5;
            if (c.mode == kCurveModeRandomConstants)
                k = -0.5 + r * 2.0;
            else if (c.mode == kCurveModeCurve)
                k = maxKeys.At(t) * 1.5;
            else if (c.mode == kCurveModeRandomCurves)
                k = (minKeys.At(t) + (maxKeys.At(t) - minKeys.At(t)) * r) * 1.5;
            // Relative to the multiplier's reach (3 at most) times the emitter speed.
            worst = std::max(worst, std::fabs(s->animatedVelocity[0][i] - 2.0 * k) / 6.0);
            // z expects -k, so adding k leaves the error. The emitter speed here is 1, hence 3 and
            // not 6.
            worst = std::max(worst, std::fabs(s->animatedVelocity[2][i] + k) / 3.0);
        }
        EXPECT_LT(worst, 1e-5);
        ParticleStorageRelease(s);
    }
}

// Writes data under the real module's type name but puts no limits on the values, so the module's
// own read has to handle them.
struct StoredInherit
{
    bool enabled = true;
    int32_t mode = 5;
    MinMaxCurve curve{kMemParticles};
    static const char* GetTypeString() { return "InheritVelocityModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(mode, "m_Mode");
        transfer.Transfer(curve, "m_Curve");
    }
};

// The mode is limited to 0 and 1, so 5 becomes 1 and -2 becomes 0, and the multiplier is limited
// to ±100000. A NaN multiplier must come back as -100000.
TEST(InheritVelocityModule, StoredModeAndMultiplierAreClamped)
{
    const struct
    {
        int32_t mode;
        float scalar, minScalar;
        int32_t readMode;
        float readScalar, readMin;
    } cases[] = {{5, 200000.0f, -3.0f, 1, 100000.0f, -3.0f},
                 {-2, -250000.0f, 1.0f, 0, -100000.0f, 1.0f},
                 {1, std::nanf(""), 2.0f, 1, -100000.0f, 2.0f}};
    for (const auto& c : cases)
    {
        StoredInherit stored;
        stored.mode = c.mode;
        MinMaxCurveInit(stored.curve, kCurveModeRandomConstants, 0.0f);
        stored.curve.scalar = c.scalar;
        stored.curve.minScalar = c.minScalar;
        InheritVelocityModule read;
        CheckedRead(stored, read);
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.m_Mode, c.readMode);
        EXPECT_EQ(read.m_Curve.scalar, c.readScalar);
        EXPECT_EQ(read.m_Curve.minScalar, c.readMin);
    }
}

// Property writes have the same ±100000 limit, here on minScalar as well: -3e5 reads back as -1e5.
// The flag goes by magnitude, so -1 is on and 0.0005 is off. Index 3 is past the end: its name is
// null and it reads 0 even after a write.
TEST(InheritVelocityModule, PropertyBindings)
{
    EXPECT_STREQ(InheritVelocityModulePropertyName(0), "InheritVelocityModule.enabled");
    EXPECT_STREQ(InheritVelocityModulePropertyName(1), "InheritVelocityModule.m_Curve.scalar");
    EXPECT_STREQ(InheritVelocityModulePropertyName(2), "InheritVelocityModule.m_Curve.minScalar");
    EXPECT_EQ(InheritVelocityModulePropertyName(3), nullptr);
    const struct
    {
        int index;
        float value, read;
    } cases[] = {{0, 0.0005f, 0.0f}, {0, -1.0f, 1.0f},  {1, 3e5f, 1e5f},
                 {1, -2.0f, -2.0f},  {2, -3e5f, -1e5f}, {3, 4.0f, 0.0f}};
    for (const auto& c : cases)
    {
        InheritVelocityModule m;
        InheritVelocityModulePropertySet(m, c.index, c.value);
        EXPECT_EQ(InheritVelocityModulePropertyGet(m, c.index), c.read) << c.index;
    }
}
} // namespace
