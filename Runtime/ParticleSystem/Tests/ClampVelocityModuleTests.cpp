/*
 * Drives ClampVelocityModuleUpdate over small particle storages and checks the velocities it
 * leaves behind. Hand-worked cases cover the magnitude limit, the limit per axis, limits in the
 * other space and drag; a double-precision model then covers the curve modes over many random
 * particles, and a bitwise comparison sets one call over a whole range against a call per
 * particle. The update tests share one path: build a module and a storage, run one update, compare
 * velocity plus animatedVelocity or velocity alone, and release the storage. The last tests read
 * back stored modules and set properties by index to pin the accepted ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/ClampVelocityModule.h"

namespace
{
using namespace particle_reference;

struct Vec
{
    float x, y, z;
};

// One particle with the given velocity and animated velocity, start size 1.
ParticleStorage* OneParticle(Vec velocity, Vec animated = {0.0f, 0.0f, 0.0f})
{
    // The caller owns the returned storage and gives it back with ParticleStorageRelease.
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    EXPECT_TRUE(ParticleStorageResize(*storage, 1));
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    const float a[3] = {animated.x, animated.y, animated.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        storage->velocity[axis][0] = v[axis];
        storage->animatedVelocity[axis][0] = a[axis];
    }
    storage->startSize[0][0] = 1.0f;
    // Age is in percent, so curves are read at 0.3 of the particle's life. The fixed seed below
    // makes the random modes draw the same values on each run.
    storage->agePercent[0] = 30.0f;
    storage->randomSeed[0] = 12345u;
    return storage;
}

// The module limits the sum of both velocities but writes only velocity, so the expected results
// are stated for the sum. Reading velocity alone would be off by the animated part.
Vec Total(const ParticleStorage& s, size_t i = 0)
{
    return {s.velocity[0][i] + s.animatedVelocity[0][i], s.velocity[1][i] + s.animatedVelocity[1][i],
            s.velocity[2][i] + s.animatedVelocity[2][i]};
}

float Length(Vec v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The surroundings an update reads. Most tests leave them as constructed; the test of limits in
// the other space sets the simulation space and both matrices.
struct Frame
{
    ParticleSystemParameters parameters;
    ParticleSystemState state;
};

// A module on which only the magnitude limit acts: drag keeps its default scalar of 0, which turns
// it off, and separateAxis keeps its default of false.
ClampVelocityModule MagnitudeLimit(float limit, float dampen)
{
    ClampVelocityModule m;
    m.enabled = true;
    MinMaxCurveInit(m.magnitude, kCurveModeConstant, limit);
    m.dampen = dampen;
    return m;
}

// Reset puts back enabled and dampen but keeps the limit curves. The limit of 7 differs from the
// default of 1, so a reset that also touched the curves would show.
TEST(ClampVelocityModule, ResetDefaultsAndLeavesTheLimits)
{
    ClampVelocityModule m;
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.x.scalar, 1.0f);
    EXPECT_EQ(m.magnitude.scalar, 1.0f);
    EXPECT_EQ(m.drag.scalar, 0.0f);
    EXPECT_TRUE(m.multiplyDragByParticleSize);
    EXPECT_TRUE(m.multiplyDragByParticleVelocity);
    EXPECT_FALSE(m.separateAxis);
    EXPECT_FALSE(m.inWorldSpace);
    EXPECT_EQ(m.dampen, 0.0f);
    MinMaxCurveInit(m.x, kCurveModeConstant, 7.0f);
    m.dampen = 0.5f;
    m.enabled = true;
    ClampVelocityModuleReset(m);
    EXPECT_EQ(m.x.scalar, 7.0f);
    EXPECT_EQ(m.dampen, 0.0f);
    EXPECT_FALSE(m.enabled);
}

// A limited particle keeps its direction and loses a share of its excess speed. (3, 4, 0) has
// speed 5; with limit 2 and dampen 1 it is scaled by 2/5 to (1.2, 1.6, 0). With dampen 0.5 over
// 1/30 s half the excess of 3 goes, leaving 3.5, so (2.1, 2.8, 0). Two steps of 1/60 s remove as
// much as one of 1/30 s, which is why the 1/60 s case uses √0.5.
TEST(ClampVelocityModule, MagnitudeLimitCases)
{
    const struct
    {
        const char* name;
        float limit, dampen, dt;
        Vec velocity, animated;
        Vec expectedTotal;
    } cases[] = {
        {"dampen 0 leaves a fast particle", 2.0f, 0.0f, 0.1f, {30, 40, 0}, {0, 0, 0}, {30, 40, 0}},
        {"dampen 1 removes the excess", 2.0f, 1.0f, 0.1f, {3, 4, 0}, {0, 0, 0}, {1.2f, 1.6f, 0}},
        {"the total, not velocity alone", 2.0f, 1.0f, 0.1f, {2, 4, 0}, {1, 0, 0}, {1.2f, 1.6f, 0}},
        {"a step of 0 changes nothing", 2.0f, 1.0f, 0.0f, {3, 4, 0}, {0, 0, 0}, {3, 4, 0}},
        {"below the limit", 10.0f, 1.0f, 0.1f, {3, 4, 0}, {0, 0, 0}, {3, 4, 0}},
        // Half the excess of 3 at 1/30 s; 1 − √0.5 of it at 1/60 s.
        {"dampen 0.5 at 1/30 s", 2.0f, 0.5f, 1.0f / 30.0f, {3, 4, 0}, {0, 0, 0}, {2.1f, 2.8f, 0}},
        {"dampen 0.5 at 1/60 s",
         2.0f,
         0.5f,
         1.0f / 60.0f,
         {3, 4, 0},
         {0, 0, 0},
         {0.6f * (5.0f - 3.0f * (1.0f - std::sqrt(0.5f))), 0.8f * (5.0f - 3.0f * (1.0f - std::sqrt(0.5f))),
          0}},
        {"a zero total stays zero", 2.0f, 1.0f, 0.1f, {-1, 2, 3}, {1, -2, -3}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClampVelocityModule m = MagnitudeLimit(c.limit, c.dampen);
        Frame f;
        ParticleStorage* s = OneParticle(c.velocity, c.animated);
        // The two numbers after the storage are the first index and the index past the last one,
        // here the single particle 0.
        ClampVelocityModuleUpdate(m, f.parameters, f.state, *s, 0, 1, c.dt);
        const Vec total = Total(*s);
        EXPECT_NEAR(total.x, c.expectedTotal.x, 1e-5f);
        EXPECT_NEAR(total.y, c.expectedTotal.y, 1e-5f);
        EXPECT_NEAR(total.z, c.expectedTotal.z, 1e-5f);
        EXPECT_EQ(s->animatedVelocity[0][0], c.animated.x) << "only velocity is written";
        ParticleStorageRelease(s);
    }
}

// Each axis is limited by its absolute value and gets its sign back: with the default limit of 1
// and dampen 1, x goes from −5 to −1. y at 0.5 lies under its limit and z at 0 must stay exactly
// 0.
TEST(ClampVelocityModule, PerAxisLimitKeepsSignsAndAxesBelowTheLimit)
{
    ClampVelocityModule m;
    m.separateAxis = true;
    m.dampen = 1.0f;
    Frame f;
    ParticleStorage* s = OneParticle({-5.0f, 0.5f, 0.0f});
    ClampVelocityModuleUpdate(m, f.parameters, f.state, *s, 0, 1, 0.02f);
    const Vec total = Total(*s);
    EXPECT_FLOAT_EQ(total.x, -1.0f);
    EXPECT_FLOAT_EQ(total.y, 0.5f);
    EXPECT_EQ(total.z, 0.0f);
    ParticleStorageRelease(s);
}

TEST(ClampVelocityModule, LimitsInTheOtherSpaceAreAppliedThere)
{
    // localToWorld turns local +y into world +x (90° about z); worldToLocal is its inverse.
    Matrix4x4f toWorld, toLocal;
    Matrix4x4fSetIdentity(toWorld);
    toWorld.Get(0, 0) = 0.0f;
    toWorld.Get(1, 1) = 0.0f;
    toWorld.Get(0, 1) = 1.0f;
    toWorld.Get(1, 0) = -1.0f;
    Matrix4x4fSetIdentity(toLocal);
    toLocal.Get(0, 0) = 0.0f;
    toLocal.Get(1, 1) = 0.0f;
    toLocal.Get(0, 1) = -1.0f;
    toLocal.Get(1, 0) = 1.0f;
    // First case traced: local (0, −5, 0) is world (−5, 0, 0), the x limit of 1 makes it (−1, 0,
    // 0), and back in local space that is (0, −1, 0). Fourth case: world (0, 5, 0) is local (−5,
    // 0, 0), limited to (−1, 0, 0), which is world (0, 1, 0).
    const struct
    {
        const char* name;
        int32_t space;
        bool worldLimits;
        Vec velocity;
        Vec expectedTotal;
    } cases[] = {
        // x limited to 1, y to 10 in the limits' axes.
        {"local system, world limits", kParticleSimulationSpaceLocal, true, {0, -5, 0}, {0, -1, 0}},
        {"local system, local limits", kParticleSimulationSpaceLocal, false, {0, -5, 0}, {0, -5, 0}},
        // World +x is local +y (limit 10); world +y is local −x (limit 1).
        {"world system, local limits", kParticleSimulationSpaceWorld, false, {5, 0, 0}, {5, 0, 0}},
        {"world system, local limits along y", kParticleSimulationSpaceWorld, false, {0, 5, 0}, {0, 1, 0}},
        {"world system, world limits", kParticleSimulationSpaceWorld, true, {5, 0, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClampVelocityModule m;
        m.separateAxis = true;
        m.inWorldSpace = c.worldLimits;
        m.dampen = 1.0f;
        // x keeps its default limit of 1 while y and z get 10, so a speed of 5 is cut only if it
        // falls on the limits' x axis. Equal limits would hide a missing or reversed rotation.
        MinMaxCurveInit(m.y, kCurveModeConstant, 10.0f);
        MinMaxCurveInit(m.z, kCurveModeConstant, 10.0f);
        Frame f;
        f.parameters.moveWithTransform = c.space;
        f.state.localToWorld = toWorld;
        f.state.worldToLocal = toLocal;
        ParticleStorage* s = OneParticle(c.velocity, {0.5f, 0.25f, 0.0f});
        // Takes the animated part back out of velocity, so that the sum equals the velocity of the
        // case while neither part is zero. The rotation into the limits' space must therefore work
        // on the sum.
        for (int axis = 0; axis < 3; ++axis)
            s->velocity[axis][0] -= axis == 0 ? 0.5f : (axis == 1 ? 0.25f : 0.0f);
        ClampVelocityModuleUpdate(m, f.parameters, f.state, *s, 0, 1, 0.1f);
        const Vec total = Total(*s);
        EXPECT_NEAR(total.x, c.expectedTotal.x, 1e-5f);
        EXPECT_NEAR(total.y, c.expectedTotal.y, 1e-5f);
        EXPECT_NEAR(total.z, c.expectedTotal.z, 1e-5f);
        ParticleStorageRelease(s);
    }
}

TEST(ClampVelocityModule, DragCases)
{
    const struct
    {
        const char* name;
        int mode;
        float scalar, minScalar;
        bool bySize, byVelocity;
        Vec velocity;
        float dt;
        float expectedSpeed;
    } cases[] = {
        {"plain drag", kCurveModeConstant, 1.0f, 0.0f, false, false, {0, 2, 0}, 0.5f, 1.5f},
        {"never reversed", kCurveModeConstant, 1.0f, 0.0f, false, false, {0.3f, 0, 0}, 0.5f, 0.0f},
        {"scalar 0 skips two constants",
         kCurveModeRandomConstants,
         0.0f,
         0.5f,
         false,
         false,
         {0, 2, 0},
         0.5f,
         2.0f},
        // π · 0.5² · 2² · 0.1 · 0.25 = π / 40 off the speed of 2.
        {"by size and speed",
         kCurveModeConstant,
         0.1f,
         0.0f,
         true,
         true,
         {2, 0, 0},
         0.25f,
         2.0f - 3.14159265f / 40.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClampVelocityModule m;
        // dampen stays at its default of 0, so the speed limit takes nothing off and the change in
        // speed is the drag's alone.
        MinMaxCurveInit(m.drag, uint32_t(c.mode), c.scalar);
        m.drag.minScalar = c.minScalar;
        m.multiplyDragByParticleSize = c.bySize;
        m.multiplyDragByParticleVelocity = c.byVelocity;
        Frame f;
        ParticleStorage* s = OneParticle(c.velocity);
        const Vec before = c.velocity;
        ClampVelocityModuleUpdate(m, f.parameters, f.state, *s, 0, 1, c.dt);
        const Vec total = Total(*s);
        EXPECT_NEAR(Length(total), c.expectedSpeed, 1e-5f);
        // The direction stays.
        EXPECT_GE(total.x * before.x + total.y * before.y + total.z * before.z, 0.0f);
        ParticleStorageRelease(s);
    }
}

// ---- Double-precision references over many particles in every curve mode ------------------------

struct CurveRef
{
    // A double-precision model of a MinMaxCurve. At gives the expected value, Apply writes the
    // same settings into the real curve, so both sides of a comparison come from one description.
    MinMaxCurveMode mode;
    double minScalar, scalar;
    LinearKeys minKeys, maxKeys;
    // t is the time in life from 0 to 1 and r the random blend between the lower and upper value.
    // minScalar counts only between two constants: 0.5 and 4 at r = 0.5 give 2.25. Between two
    // curves, scalar multiplies both: kThreeLow and kThree with scalar 1.5 at t = 0 give 0.75 and
    // 3.
    double At(double t, double r) const
    {
        switch (mode)
        {
            case kCurveModeConstant:
                return scalar;
            case kCurveModeRandomConstants:
                return minScalar + (scalar - minScalar) * r;
            case kCurveModeCurve:
                return maxKeys.At(t) * scalar;
            default:
            {
                const double low = minKeys.At(t) * scalar, high = maxKeys.At(t) * scalar;
                return low + (high - low) * r;
            }
        }
    }
    // The order matters: the init sets mode and scalar, then the keys are replaced, and the
    // optimized form is updated last so that it is derived from the final keys and scalar.
    void Apply(MinMaxCurve& curve) const
    {
        MinMaxCurveInit(curve, mode, float(scalar));
        curve.minScalar = float(minScalar);
        if (mode == kCurveModeCurve || mode == kCurveModeRandomCurves)
            SetLinearKeys(MinMaxCurveEditMaxCurve(curve), maxKeys);
        if (mode == kCurveModeRandomCurves)
            SetLinearKeys(MinMaxCurveEditMinCurve(curve), minKeys);
        MinMaxCurveUpdateOptimized(curve);
    }
};

// Three keys from 0 to 1 are within what the two-segment polynomial form takes; the five keys of
// kFive and kFiveLow are too many for it. The two sizes thus lead to different ways of evaluating
// a curve.
const LinearKeys kThree{{0.0, 0.5, 1.0}, {2.0, 1.0, 3.0}};
const LinearKeys kThreeLow{{0.0, 0.3, 1.0}, {0.5, 1.5, 1.0}};
const LinearKeys kFive{{0.0, 0.2, 0.5, 0.7, 1.0}, {1.0, 3.0, 0.5, 2.0, 1.5}};
const LinearKeys kFiveLow{{0.0, 0.1, 0.4, 0.8, 1.0}, {0.2, 1.0, 0.4, 1.2, 0.6}};

// Both constant modes, then one curve and two random curves, each with three and with five keys.
// The limits these give stay positive over the whole life.
std::vector<CurveRef> CurveCases()
{
    return {{kCurveModeConstant, 0, 2.5, {}, {}}, {kCurveModeRandomConstants, 0.5, 4, {}, {}},
            {kCurveModeCurve, 0, 2, {}, kThree},  {kCurveModeRandomCurves, 0, 1.5, kThreeLow, kThree},
            {kCurveModeCurve, 0, 2, {}, kFive},   {kCurveModeRandomCurves, 0, 1.5, kFiveLow, kFive}};
}

// Fills the first count particles, which the storage must already have room for. The draws come in
// a fixed order, so equal seed and count give equal particles; one test relies on this to recover
// the velocities from before an update. Velocities lie within ±10 per axis, animated ones within
// ±2, and only the first size axis is written.
void FillRandom(ParticleStorage& s, size_t count, uint32_t seed)
{
    RefRandom r(seed);
    for (size_t i = 0; i < count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            s.velocity[axis][i] = float((r.Next01() - 0.5) * 20.0);
            s.animatedVelocity[axis][i] = float((r.Next01() - 0.5) * 4.0);
        }
        s.startSize[0][i] = float(0.1 + r.Next01() * 2.0);
        s.agePercent[i] = float(r.Next01() * 100.0);
        s.randomSeed[i] = r.Next();
    }
}

// The random value the module is expected to use for a particle: a generator started from seed +
// stream, wrapping in 32 bits, and advanced output + 1 times. Output 2 is thus the third draw.
double StreamValue(uint32_t seed, uint32_t stream, int output)
{
    RefRandom r(seed + stream);
    double value = 0.0;
    for (int k = 0; k <= output; ++k)
        value = r.Next01();
    return value;
}

// Checks the magnitude limit (family 0), the limit per axis (family 1) and the drag (family 2)
// against formulas written out in double precision, for each curve case.
TEST(ClampVelocityModule, EveryFamilyMatchesTheDoublePrecisionReference)
{
    constexpr size_t kCount = 10000;
    const double dt = 1.0 / 45.0;
    const double dampen = 0.4;
    // The share of the excess removed in one step, scaled so that dampen holds for 1/30 s. Here it
    // is 1 − 0.6^(2/3), about 0.289: a speed of 10 over a limit of 4 falls to about 8.27.
    const double damping = 1.0 - std::pow(1.0 - dampen, 30.0 * dt);
    for (const CurveRef& c : CurveCases())
    {
        for (int family = 0; family < 3; ++family)
        {
            SCOPED_TRACE(std::string("mode ") + std::to_string(int(c.mode)) + ", family " +
                         std::to_string(family) +
                         (c.mode == kCurveModeCurve && c.maxKeys.times.size() == 5 ? ", keyframes" : ""));
            ClampVelocityModule m;
            // Dampen 0 disables the limit in the drag family, so the drag formula can be checked
            // by itself.
            m.dampen = family == 2 ? 0.0f : float(dampen);
            m.separateAxis = family == 1;
            m.multiplyDragByParticleSize = true;
            m.multiplyDragByParticleVelocity = true;
            // y and z get other scalars than x, so that a limit applied to the wrong axis gives a
            // visible error.
            CurveRef axisY = c, axisZ = c;
            axisY.scalar *= 0.5;
            axisZ.scalar *= 1.5;
            if (family == 0)
                c.Apply(m.magnitude);
            if (family == 1)
            {
                c.Apply(m.x);
                axisY.Apply(m.y);
                axisZ.Apply(m.z);
            }
            // At a hundredth of the curve values, drag takes at most about a tenth of a particle's
            // speed in this step. Unscaled, it would stop many particles, and a result of 0 says
            // little about precision.
            CurveRef dragRef = c;
            dragRef.scalar *= 0.01;
            dragRef.minScalar *= 0.01;
            if (family == 2)
                dragRef.Apply(m.drag);
            Frame f;
            ParticleStorage* s = ParticleStorageCreate(kMemParticles);
            ASSERT_TRUE(ParticleStorageResize(*s, kCount));
            FillRandom(*s, kCount, 99);
            // The update overwrites velocity in place, so the starting values are copied for the
            // reference to work from.
            std::vector<double> v0[3], a0[3];
            for (int axis = 0; axis < 3; ++axis)
                for (size_t i = 0; i < kCount; ++i)
                {
                    v0[axis].push_back(s->velocity[axis][i]);
                    a0[axis].push_back(s->animatedVelocity[axis][i]);
                }
            ClampVelocityModuleUpdate(m, f.parameters, f.state, *s, 0, kCount, float(dt));
            double worst = 0.0;
            for (size_t i = 0; i < kCount; ++i)
            {
                const double t = double(s->agePercent[i]) * 0.01;
                double v[3] = {v0[0][i] + a0[0][i], v0[1][i] + a0[1][i], v0[2][i] + a0[2][i]};
                const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (family == 0)
                {
                    const double limit = c.At(t, StreamValue(s->randomSeed[i], 0x13371337u, 0));
                    const double limited = length > limit ? length + damping * (limit - length) : length;
                    for (double& component : v)
                        component *= limited / length;
                }
                else if (family == 1)
                {
                    // The three axes share one stream but take successive draws: x the first, y
                    // the second, z the third.
                    const CurveRef* refs[3] = {&c, &axisY, &axisZ};
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const double limit =
                            refs[axis]->At(t, StreamValue(s->randomSeed[i], 0x13371337u, axis));
                        const double a = std::fabs(v[axis]);
                        const double limited = a > limit ? a + damping * (limit - a) : a;
                        v[axis] = v[axis] < 0.0 ? -limited : limited;
                    }
                }
                else
                {
                    // Drag draws from a stream of its own, apart from the one for the limits.
                    const double coefficient = dragRef.At(t, StreamValue(s->randomSeed[i], 0xA6790296u, 0));
                    const double size = s->startSize[0][i];
                    // The area of a circle whose diameter is the start size. Since drag by
                    // velocity is on as well, the loss also grows with the square of the speed.
                    const double area = 3.14159265358979323846 * size * size / 4.0;
                    const double slowed = std::max(0.0, length - coefficient * area * length * length * dt);
                    for (double& component : v)
                        component *= slowed / length;
                }
                for (int axis = 0; axis < 3; ++axis)
                {
                    // The reference works on the sum; taking off the unchanged animated part gives
                    // the value that velocity should hold.
                    const double expected = v[axis] - a0[axis][i];
                    // Relative to the particle's speed: a component near 0 is no measure.
                    const double error =
                        std::fabs(double(s->velocity[axis][i]) - expected) / std::max(length, 1e-3);
                    worst = std::max(worst, error);
                }
            }
            EXPECT_LT(worst, 1e-5);
            ParticleStorageRelease(s);
        }
    }
}

// The magnitude limit and the drag take particles four at a time where a range allows and one at a
// time for the rest: each particle gets the same bits either way, in every evaluation path and drag
// option, including speeds at and below the thresholds where a velocity has no direction, speeds
// whose square overflows, and sizes of 3D particles.
TEST(ClampVelocityModule, FourParticlesAtOnceGiveTheBitsOfOneAtATime)
{
    // 103 is 25 groups of four and three more, so a call over the whole range cannot do everything
    // in groups of four.
    constexpr size_t kCount = 103;
    // The square of 3e19 is 9e38, beyond the largest float of about 3.4e38. The last two entries
    // sit at and just below the constant limit of 3, where the choice between limiting and leaving
    // alone flips.
    const Vec edges[] = {{0.0f, 0.0f, 0.0f},       {1e-16f, 0.0f, 0.0f}, {0.0f, -1e-15f, 0.0f},
                         {1e-15f, 1e-15f, 1e-15f}, {0.0f, 0.0f, 2e-15f}, {3e19f, -3e19f, 3e19f},
                         {-0.0f, -0.0f, -0.0f},    {0.0f, 3.0f, 0.0f},   {2.9999998f, 0.0f, 0.0f}};
    struct Case
    {
        bool drag;
        int mode;
        bool bySize, byVelocity, sizes3D;
    };
    const Case cases[] = {
        {false, kCurveModeConstant, false, false, false},
        {false, kCurveModeRandomConstants, false, false, false},
        {false, kCurveModeCurve, false, false, false},
        {true, kCurveModeConstant, true, true, false},
        {true, kCurveModeConstant, false, true, false},
        {true, kCurveModeConstant, true, false, true},
        {true, kCurveModeRandomConstants, true, true, true},
        {true, kCurveModeCurve, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.drag ? "drag" : "limit") + " mode " + std::to_string(c.mode) +
                     (c.bySize ? " by size" : "") + (c.byVelocity ? " by velocity" : "") +
                     (c.sizes3D ? " 3D sizes" : ""));
        ClampVelocityModule m;
        m.enabled = true;
        m.dampen = c.drag ? 0.0f : 0.4f;
        m.multiplyDragByParticleSize = c.bySize;
        m.multiplyDragByParticleVelocity = c.byVelocity;
        MinMaxCurve& curve = c.drag ? m.drag : m.magnitude;
        MinMaxCurveInit(curve, c.mode, c.drag ? 0.05f : 3.0f);
        curve.minScalar = c.drag ? 0.01f : 1.0f;
        if (c.mode == kCurveModeCurve)
        {
            // The keys are replaced directly in the vector, so the curve's caches are invalidated
            // by hand before the optimized form is updated from them.
            AnimationCurve& keys = MinMaxCurveEditMaxCurve(curve);
            keys.m_Curve.clear();
            keys.m_Curve.push_back(Keyframe(0.0f, 0.5f));
            keys.m_Curve.push_back(Keyframe(1.0f, 2.0f));
            keys.InvalidateCaches();
        }
        MinMaxCurveUpdateOptimized(curve);
        // Two storages with identical contents: the first is updated in one call, the second one
        // particle at a time.
        ParticleStorage* storages[2];
        for (ParticleStorage*& storage : storages)
        {
            storage = ParticleStorageCreate(kMemParticles);
            if (c.sizes3D)
                Enable3DSize(*storage);
            ASSERT_TRUE(ParticleStorageResize(*storage, kCount));
            FillRandom(*storage, kCount, 7);
            for (size_t i = 0; i < kCount; ++i)
            {
                if (c.sizes3D)
                {
                    // The y and z sizes are taken from the x sizes of the particles 5 and 11
                    // places on, wrapping at the end. FillRandom has already written all x sizes,
                    // and both storages get the same values.
                    storage->startSize[1][i] = storage->startSize[0][(i + 5) % kCount];
                    storage->startSize[2][i] = storage->startSize[0][(i + 11) % kCount];
                }
                // Each fifth particle gets an edge velocity. As 5 and 4 share no factor, particles
                // 0, 5, 10 and 15 take positions 0, 1, 2 and 3 of a group of four, so edge cases
                // land beside ordinary particles in each position.
                if (i % 5 == 0)
                {
                    const Vec& e = edges[(i / 5) % (sizeof edges / sizeof edges[0])];
                    const float v[3] = {e.x, e.y, e.z};
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        storage->velocity[axis][i] = v[axis];
                        storage->animatedVelocity[axis][i] = 0.0f;
                    }
                }
            }
        }
        Frame f;
        const float dt = 1.0f / 60.0f;
        ClampVelocityModuleUpdate(m, f.parameters, f.state, *storages[0], 0, kCount, dt);
        for (size_t i = 0; i < kCount; ++i)
            ClampVelocityModuleUpdate(m, f.parameters, f.state, *storages[1], i, i + 1, dt);
        size_t changed = 0;
        for (int axis = 0; axis < 3; ++axis)
            for (size_t i = 0; i < kCount; ++i)
            {
                const float together = storages[0]->velocity[axis][i], alone = storages[1]->velocity[axis][i];
                // Compares bytes instead of values, so 0 and −0 count as different and a NaN with
                // the same bits counts as equal.
                EXPECT_EQ(std::memcmp(&together, &alone, sizeof(float)), 0)
                    << "particle " << i << " axis " << axis << ": " << together << " against " << alone;
            }
        // Filling a third storage with the same seed brings back the velocities from before the
        // update. Without this count, an update that did nothing would pass the comparison above,
        // as two untouched storages also agree.
        ParticleStorage* fresh = ParticleStorageCreate(kMemParticles);
        ASSERT_TRUE(ParticleStorageResize(*fresh, kCount));
        FillRandom(*fresh, kCount, 7);
        // Multiples of 5 are left out because their random velocities were replaced by edge
        // values. Of the other 82 particles, more than 51 must have a new x velocity.
        for (size_t i = 1; i < kCount; ++i)
            changed += i % 5 != 0 && fresh->velocity[0][i] != storages[0]->velocity[0][i] ? 1 : 0;
        EXPECT_GT(changed, kCount / 2) << "the update changes most velocities";
        ParticleStorageRelease(fresh);
        for (ParticleStorage* storage : storages)
            ParticleStorageRelease(storage);
    }
}

TEST(ClampVelocityModule, AxesInDifferentModesAreEachEvaluatedByTheirOwn)
{
    ClampVelocityModule m;
    m.separateAxis = true;
    m.dampen = 1.0f;
    MinMaxCurveInit(m.x, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(m.y, kCurveModeRandomConstants, 3.0f);
    // Both constants are 3, so the limit on y is 3 whatever the random draw, while the axis still
    // goes through the random mode.
    m.y.minScalar = 3.0f;
    MinMaxCurveInit(m.z, kCurveModeCurve, 2.0f);
    Frame f;
    ParticleStorage* s = OneParticle({5.0f, 5.0f, 5.0f});
    // Age 30 %: the unit ramp gives 0.3 · 2 on z.
    ClampVelocityModuleUpdate(m, f.parameters, f.state, *s, 0, 1, 0.1f);
    const Vec total = Total(*s);
    EXPECT_FLOAT_EQ(total.x, 1.0f);
    EXPECT_FLOAT_EQ(total.y, 3.0f);
    EXPECT_NEAR(total.z, 0.6f, 1e-6f);
    ParticleStorageRelease(s);
}

// The module as stored with out-of-range values.
struct StoredClampVelocity
{
    ClampVelocityModule module;
    // Written in place of the module's own dampen, under the same name, so the reading module
    // meets this raw value.
    float dampen = 0.0f;
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    // Writes the fields under the names the module reads, with the alignment after the run of
    // bools, before the next float.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ClampVelocityModule& m = module;
        m.TransferEnabled(transfer);
        transfer.Transfer(m.x, "x");
        transfer.Transfer(m.y, "y");
        transfer.Transfer(m.z, "z");
        transfer.Transfer(m.magnitude, "magnitude");
        transfer.Transfer(m.separateAxis, "separateAxis");
        transfer.Transfer(m.inWorldSpace, "inWorldSpace");
        transfer.Transfer(m.multiplyDragByParticleSize, "multiplyDragByParticleSize");
        transfer.Transfer(m.multiplyDragByParticleVelocity, "multiplyDragByParticleVelocity");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(m.drag, "drag");
    }
};

// Reading clamps what was stored: dampen to 0 to 1, the drag scalar to 0 to 100000, and limits to
// 0 or more without an upper bound in these cases (5 stays 5). NaN becomes 0.
TEST(ClampVelocityModule, StoredValuesAreClamped)
{
    const struct
    {
        const char* name;
        float dampen, dragScalar, xScalar, xMin;
        float readDampen, readDrag, readX, readXMin;
    } cases[] = {
        {"in range", 0.25f, 3.0f, 2.0f, 1.0f, 0.25f, 3.0f, 2.0f, 1.0f},
        {"above", 1.5f, 2.0e6f, 5.0f, 1.0f, 1.0f, 100000.0f, 5.0f, 1.0f},
        {"below", -1.0f, -4.0f, -3.0f, -2.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"not a number", std::nanf(""), std::nanf(""), std::nanf(""), std::nanf(""), 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredClampVelocity stored;
        // Both flags are set opposite to their defaults, so finding them in the read module shows
        // that they came through the transfer.
        stored.module.separateAxis = true;
        stored.module.multiplyDragByParticleSize = false;
        stored.dampen = c.dampen;
        stored.module.drag.scalar = c.dragScalar;
        stored.module.x.scalar = c.xScalar;
        stored.module.x.minScalar = c.xMin;
        ClampVelocityModule read;
        CheckedRead(stored, read);
        EXPECT_EQ(read.dampen, c.readDampen);
        EXPECT_EQ(read.drag.scalar, c.readDrag);
        EXPECT_EQ(read.x.scalar, c.readX);
        EXPECT_EQ(read.x.minScalar, c.readXMin);
        EXPECT_TRUE(read.separateAxis);
        EXPECT_FALSE(read.multiplyDragByParticleSize);
    }
}

// Indices 0 to 11 name a property. Index 12 is past the end: its name is null, and a value set
// there reads back as 0.
TEST(ClampVelocityModule, PropertyBindings)
{
    EXPECT_STREQ(ClampVelocityModulePropertyName(0), "ClampVelocityModule.enabled");
    EXPECT_STREQ(ClampVelocityModulePropertyName(8), "ClampVelocityModule.magnitude.minScalar");
    EXPECT_STREQ(ClampVelocityModulePropertyName(9), "ClampVelocityModule.dampen");
    EXPECT_STREQ(ClampVelocityModulePropertyName(11), "ClampVelocityModule.drag.minScalar");
    EXPECT_EQ(ClampVelocityModulePropertyName(12), nullptr);
    // Setting a property applies the same ranges as reading a stored module: dampen 1.5 reads back
    // as 1, drag 2e6 as 1e5, negative limits as 0. Index 0 is a bool carried as a float, for which
    // 0.0005 still counts as off.
    const struct
    {
        int index;
        float value, read;
    } cases[] = {
        {0, 0.0005f, 0.0f}, {0, 1.0f, 1.0f},  {1, -3.0f, 0.0f},  {2, 4.0f, 4.0f},
        {7, 2.5f, 2.5f},    {8, -1.0f, 0.0f}, {9, -2.0f, 0.0f},  {9, 1.5f, 1.0f},
        {9, 0.3f, 0.3f},    {10, 2e6f, 1e5f}, {11, -1.0f, 0.0f}, {12, 5.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        ClampVelocityModule m;
        // Starts enabled, so that the 0.0005 case passes only if the setter really turns the
        // module off.
        m.enabled = true;
        ClampVelocityModulePropertySet(m, c.index, c.value);
        EXPECT_FLOAT_EQ(ClampVelocityModulePropertyGet(m, c.index), c.read) << c.index << " " << c.value;
    }
}
} // namespace
