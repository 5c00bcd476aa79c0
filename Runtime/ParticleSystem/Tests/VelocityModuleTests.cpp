// The velocity over lifetime module: its stored form, its displacement bounds, the step update
// (same-mode rule, speed modifiers, linear velocity in the four space cases, orbital and radial
// motion) and the closed form of the procedural update, against references written out here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/VelocityModule.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace particle_reference;

// Added to a particle's randomSeed to start the reference generator for the linear draws. The
// expected values match only while the module offsets the seed by the same number.
constexpr uint32_t kLinearSequence = 0xE0FBD834u;
// The speed modifier has an offset of its own, so its draw does not repeat the first linear draw
// of the same particle.
constexpr uint32_t kSpeedSequence = 0xBA821F34u;

// Storage of count particles at rest, with ages, rates and seeds from a reference generator.
struct Particles
{
    // With the default seedBase, two instances get the same ages, rates and seeds at equal
    // indices, whatever their counts. OrbitRangesStartingInsideAGroup relies on this when it
    // compares separate storages bit by bit.
    explicit Particles(size_t count, uint32_t seedBase = 17u) : storage(ParticleStorageCreate(kMemParticles))
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and a
        // constructor does not allow that.
        EXPECT_TRUE(ParticleStorageResize(*storage, count));
        RefRandom r(seedBase);
        for (size_t i = 0; i < count; ++i)
        {
            // Written out so that the later checks for exact zeros do not depend on what the
            // resize leaves in the arrays.
            for (int axis = 0; axis < 3; ++axis)
            {
                storage->position[axis][i] = 0.0f;
                storage->velocity[axis][i] = 0.0f;
                storage->animatedVelocity[axis][i] = 0.0f;
            }
            // Three draws per particle in a fixed order: age in percent of life (0 to 100),
            // reciprocal lifetime, seed. The 0.2 keeps the reciprocal above zero, since ages in
            // seconds come from dividing by it. Changing the order changes the data of the tests
            // that keep these values.
            storage->agePercent[i] = float(r.Next01() * 100.0);
            storage->invStartLifetime[i] = float(0.2 + r.Next01());
            storage->randomSeed[i] = r.Next();
        }
    }
    ~Particles() { ParticleStorageRelease(storage); }
    // The destructor releases a raw pointer, so a copy would release the same storage twice.
    Particles(const Particles&) = delete;
    Particles& operator=(const Particles&) = delete;
    ParticleStorage& operator*() { return *storage; }
    ParticleStorage* operator->() { return storage; }
    ParticleStorage* storage;
};

// One time step for each lane of a group of four. They are equal here, so a test using them does
// not depend on which lane serves a particle.
constexpr float kSteps[4] = {0.1f, 0.1f, 0.1f, 0.1f};

// A rotation about z by 90 degrees, scaled by 2, translated by (7, 7, 7).
Matrix4x4f TurnedScaledMoved()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    // Get takes row, then column. Column 0 becomes (0, 2, 0), so x turns into twice y, and column
    // 1 becomes (-2, 0, 0), so y turns into minus twice x.
    m.Get(0, 0) = 0.0f;
    m.Get(1, 0) = 2.0f;
    m.Get(0, 1) = -2.0f;
    m.Get(1, 1) = 0.0f;
    m.Get(2, 2) = 2.0f;
    // The translation is there to be noticed: a velocity or displacement that wrongly took it in
    // would be off by 7 on each axis.
    m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 7.0f;
    return m;
}

// Sets a linear ramp from 0 at t = 0 to 1 at t = 1 on the max curve and rebuilds the flag.
void SetRamp(MinMaxCurve& curve, float scalar)
{
    // The order matters: the mode and scalar first, then the keys, and last the flag, which is
    // derived from the finished keys. The tests expect a curve built this way to count as
    // optimized.
    MinMaxCurveInit(curve, kCurveModeCurve, scalar);
    SetLinearKeys(MinMaxCurveEditMaxCurve(curve), LinearKeys{{0.0, 1.0}, {0.0, 1.0}});
    MinMaxCurveUpdateOptimized(curve);
}

// One step of dt for a single particle at position; returns what it added to the animated velocity.
Vector3f OrbitStepAdds(const VelocityModule& m, const Vector3f& position, float dt, bool worldSystem = false,
                       bool modifierFlag = false)
{
    // The animated velocity starts at zero, so what it holds after the update is exactly what the
    // step added.
    Particles p(1);
    // The flag has to be on the storage before the update runs, since the module does not create
    // the multiplier array itself.
    if (modifierFlag)
        EnableSpeedMultiplier(*p);
    // Indexing from the address of x relies on x, y and z lying next to each other as floats.
    for (int axis = 0; axis < 3; ++axis)
        p->position[axis][0] = (&position.x)[axis];
    ParticleSystemParameters parameters;
    parameters.moveWithTransform =
        worldSystem ? kParticleSimulationSpaceWorld : kParticleSimulationSpaceLocal;
    ParticleSystemState state;
    // The two matrices undo each other: world x = 6 is local x = 1. They are set for a local
    // system too, so a test can show that it ignores them.
    state.localToWorld.Get(0, 3) = 5.0f;
    state.worldToLocal.Get(0, 3) = -5.0f;
    // A single particle at index 0 is served by lane 0; the other lanes get the same dt so that
    // none is left unset.
    const float steps[4] = {dt, dt, dt, dt};
    m.Update(parameters, state, *p, 0, 1, steps);
    return Vector3f(p->animatedVelocity[0][0], p->animatedVelocity[1][0], p->animatedVelocity[2][0]);
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, double tolerance)
{
    // A NaN gets a failure of its own, which tells a division by zero length or zero time apart
    // from a merely wrong number.
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_FALSE(std::isnan((&actual.x)[axis])) << axis;
        EXPECT_NEAR((&actual.x)[axis], (&expected.x)[axis], tolerance) << axis;
    }
}
} // namespace

TEST(VelocityModule, ResetDefaultsMoveNothing)
{
    VelocityModule m;
    // These fields are moved off their defaults first, so a Reset that left them alone would be
    // caught below.
    MinMaxCurveInit(m.orbitalY, kCurveModeRandomConstants, 4.0f);
    m.inWorldSpace = true;
    m.Reset();
    EXPECT_FALSE(m.enabled);
    EXPECT_FALSE(m.inWorldSpace);
    const std::array<MinMaxCurve*, VelocityModule::kCurveCount> curves = m.Curves();
    for (size_t i = 0; i < VelocityModule::kCurveCount; ++i)
    {
        EXPECT_EQ(curves[i]->minMaxState, kCurveModeConstant) << VelocityModule::kCurveNames[i];
        // The speed modifier is a factor and rests at 1; the other curves are velocities, turns
        // and offsets and rest at 0.
        const float value = curves[i] == &m.speedModifier ? 1.0f : 0.0f;
        EXPECT_EQ(curves[i]->scalar, value) << VelocityModule::kCurveNames[i];
    }
    // Switched on again after Reset, so the zeros checked below come from the default curves and
    // not from a module that is off.
    m.enabled = true;
    Particles p(9);
    ParticleSystemParameters parameters;
    ParticleSystemState state;
    m.Update(parameters, state, *p, 0, 9, kSteps);
    for (size_t i = 0; i < 9; ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(p->animatedVelocity[axis][i], 0.0f);
}

namespace
{
// A stored module lacking some fields: those keep their live values.
struct StoredPartialVelocity
{
    bool enabled = true;
    MinMaxCurve x{kMemParticles};
    // Carries the module's own type name, so the data reads as a stored velocity module that
    // happens to have fewer fields.
    static const char* GetTypeString() { return "VelocityModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        // Pads after the one-byte bool, so that the curve that follows starts at an aligned
        // position in the stream.
        transfer.Align();
        transfer.Transfer(x, "x");
    }
};
} // namespace

TEST(VelocityModule, MissingStoredFieldsKeepTheirValues)
{
    StoredPartialVelocity stored;
    MinMaxCurveInit(stored.x, kCurveModeConstant, 3.0f);
    VelocityModule target;
    // inWorldSpace and radial get values that differ from the defaults and are absent from the
    // stored data. Were they reset during the read, they would come back as false and a constant
    // 0.
    target.inWorldSpace = true;
    MinMaxCurveInit(target.radial, kCurveModeRandomConstants, 2.0f);
    CheckedRead(stored, target);
    EXPECT_TRUE(target.enabled);
    EXPECT_EQ(target.x.scalar, 3.0f);
    EXPECT_TRUE(target.inWorldSpace);
    EXPECT_EQ(target.radial.minMaxState, kCurveModeRandomConstants);
    EXPECT_EQ(target.radial.scalar, 2.0f);
}

TEST(VelocityModule, EveryTransferKindRebuildsTheOptimizedFlag)
{
    VelocityModule m;
    SetRamp(m.orbitalOffsetY, 1.0f);
    ASSERT_TRUE(m.orbitalOffsetY.IsOptimized());
    // A flag that went stale is restored by a pass that only writes.
    m.orbitalOffsetY.SetOptimized(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(m, bytes));
    EXPECT_TRUE(m.orbitalOffsetY.IsOptimized());
    // Made stale once more, because the write pass has just restored it and the type tree pass
    // would otherwise prove nothing.
    m.orbitalOffsetY.SetOptimized(false);
    TypeTree tree;
    BuildTypeTreeOf(m, "Base", tree, 0);
    EXPECT_TRUE(m.orbitalOffsetY.IsOptimized());
    const TypeTreeIterator root(&tree, 0);
    TypeTreeIterator child = root.FirstChild();
    // Fatal, because the lines after it read the name of this node.
    ASSERT_FALSE(child.IsNull());
    EXPECT_STREQ(child.Name(), "enabled");
    // The walk pins the stored layout: enabled, then the curves in the order of kCurveNames, then
    // inWorldSpace and nothing more. Renaming or reordering a field breaks this test along with
    // the stored form.
    for (const char* name : VelocityModule::kCurveNames)
    {
        child = child.Next();
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        EXPECT_STREQ(child.Type(), "MinMaxCurve");
    }
    child = child.Next();
    ASSERT_FALSE(child.IsNull());
    EXPECT_STREQ(child.Name(), "inWorldSpace");
    child = child.Next();
    EXPECT_TRUE(child.IsNull());
}

TEST(VelocityModule, DisplacementBounds)
{
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    // The lambdas capture nothing, so they convert to plain function pointers and each case can
    // set up a fresh module from a constant table.
    const struct
    {
        const char* name;
        void (*set)(VelocityModule&);
        bool world;
        float duration;
        Vector3f low, high;
    } cases[] = {
        {"constants",
         [](VelocityModule& m)
         {
             // In 5 s x travels 2 * 5 = 10 and y travels -1 * 5 = -5. For a constant the box also
             // holds the starting point, so x spans 0 to 10 and y spans -5 to 0.
             MinMaxCurveInit(m.x, kCurveModeConstant, 2.0f);
             MinMaxCurveInit(m.y, kCurveModeConstant, -1.0f);
         },
         false, 5.0f, Vector3f(0.0f, -5.0f, 0.0f), Vector3f(10.0f, 0.0f, 0.0f)},
        {"two constants leave zero out",
         [](VelocityModule& m)
         {
             // In 3 s the two ends are 2 * 3 = 6 and 5 * 3 = 15. Unlike the single constant, the
             // range is not widened to include 0.
             MinMaxCurveInit(m.x, kCurveModeRandomConstants, 5.0f);
             m.x.minScalar = 2.0f;
         },
         false, 3.0f, Vector3f(6.0f, 0.0f, 0.0f), Vector3f(15.0f, 0.0f, 0.0f)},
        {"world box turned, never moved",
         [](VelocityModule& m)
         {
             // The box of 0 to 10 on x is turned onto y and doubled to 0 to 20. Had the
             // translation counted, y would span 7 to 27.
             MinMaxCurveInit(m.x, kCurveModeConstant, 2.0f);
             m.inWorldSpace = true;
         },
         true, 5.0f, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 20.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelocityModule m;
        c.set(m);
        Vector3f low, high;
        m.GetDisplacementBounds(low, high, c.world ? TurnedScaledMoved() : identity, c.duration);
        // Exact comparison is fine here, as the results are small whole numbers that a float holds
        // without rounding.
        EXPECT_EQ(low.x, c.low.x);
        EXPECT_EQ(low.y, c.low.y);
        EXPECT_EQ(low.z, c.low.z);
        EXPECT_EQ(high.x, c.high.x);
        EXPECT_EQ(high.y, c.high.y);
        EXPECT_EQ(high.z, c.high.z);
    }
}

// When x, y and z do not share one mode, the update logs an error and leaves without touching the
// particles, and it does so again on each call.
TEST(VelocityModule, MixedLinearModesAreRefusedEveryCall)
{
    VelocityModule m;
    m.enabled = true;
    // The constant on x and the ramp on y are the mismatch. The constant 1 on x would show up in
    // the animated velocity if the linear step ran anyway.
    MinMaxCurveInit(m.x, kCurveModeConstant, 1.0f);
    SetRamp(m.y, 2.0f);
    MinMaxCurveInit(m.orbitalZ, kCurveModeConstant, 3.0f);
    // A modifier of 4 would overwrite the multipliers if the refusal came after the speed step;
    // the checks at the end show that it comes before.
    MinMaxCurveInit(m.speedModifier, kCurveModeConstant, 4.0f);
    Particles p(8);
    EnableSpeedMultiplier(*p);
    // A mark on one particle; its neighbours keep the 1 that enabling the array gave them.
    p->speedMultiplier[2] = 0.75f;
    ParticleSystemParameters parameters;
    ParticleSystemState state;
    // Must exist before the first update, as it counts the messages logged from here on.
    LogCapture capture;
    for (int call = 1; call <= 3; ++call)
    {
        m.Update(parameters, state, *p, 0, 8, kSteps);
        // The count is a running total, so it equals the call number only if each call logs the
        // error exactly once.
        EXPECT_EQ(capture.Count(kVelocityModuleMixedModesError), size_t(call));
    }
    for (size_t i = 0; i < 8; ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(p->animatedVelocity[axis][i], 0.0f);
    EXPECT_EQ(p->speedMultiplier[2], 0.75f) << "the last modifiers stay";
    EXPECT_EQ(p->speedMultiplier[3], 1.0f);
}

TEST(VelocityModule, LinearVelocityInTheFourSpaceCases)
{
    // localToWorld turns x into y and doubles; worldToLocal is its inverse; emitterScale (2, 1, 1).
    Matrix4x4f localToWorld = TurnedScaledMoved();
    // Only the turn and the scale are inverted, since a velocity takes no translation. Check: (0,
    // 2, 0) goes to (0.5 * 2, 0, 0) = (1, 0, 0).
    Matrix4x4f worldToLocal;
    Matrix4x4fSetIdentity(worldToLocal);
    worldToLocal.Get(0, 0) = 0.0f;
    worldToLocal.Get(0, 1) = 0.5f;
    worldToLocal.Get(1, 0) = -0.5f;
    worldToLocal.Get(1, 1) = 0.0f;
    worldToLocal.Get(2, 2) = 0.5f;
    // Expected values for a velocity of (1, 0, 0). Local curves in a world system take the matrix
    // column (0, 2, 0). World curves are first scaled to (2, 0, 0); outside a world system
    // worldToLocal then turns that into (0, -0.5 * 2, 0) = (0, -1, 0).
    const struct
    {
        const char* name;
        int32_t space;
        bool curvesInWorld;
        Vector3f added;
    } cases[] = {
        {"world system, local curves: localToWorld's first column", kParticleSimulationSpaceWorld, false,
         Vector3f(0.0f, 2.0f, 0.0f)},
        {"world system, world curves: scaled by emitterScale", kParticleSimulationSpaceWorld, true,
         Vector3f(2.0f, 0.0f, 0.0f)},
        {"local system, world curves: doubled, then worldToLocal", kParticleSimulationSpaceLocal, true,
         Vector3f(0.0f, -1.0f, 0.0f)},
        {"custom system, world curves, as local", kParticleSimulationSpaceCustom, true,
         Vector3f(0.0f, -1.0f, 0.0f)},
        {"local system, local curves: unchanged", kParticleSimulationSpaceLocal, false,
         Vector3f(1.0f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelocityModule m;
        m.enabled = true;
        m.inWorldSpace = c.curvesInWorld;
        MinMaxCurveInit(m.x, kCurveModeConstant, 1.0f);
        ParticleSystemParameters parameters;
        parameters.moveWithTransform = c.space;
        ParticleSystemState state;
        state.localToWorld = localToWorld;
        state.worldToLocal = worldToLocal;
        // The scale of 2 on x reaches the result only where the curves are in world space. With
        // local curves in a world system y is 2, from the matrix alone, and not 4.
        state.particleScale = Vector3f(2.0f, 1.0f, 1.0f);
        Particles p(5);
        // A velocity already present shows that the update adds to it: in the unchanged case this
        // particle ends at 10 + 1 = 11.
        p->animatedVelocity[0][1] = 10.0f;
        // The range is half open and starts at 1, so particles 1 to 4 are updated and particle 0
        // must stay at zero.
        m.Update(parameters, state, *p, 1, 5, kSteps);
        EXPECT_EQ(p->animatedVelocity[0][0], 0.0f) << "outside the range";
        for (size_t i = 1; i < 5; ++i)
        {
            EXPECT_EQ(p->animatedVelocity[0][i], c.added.x + (i == 1 ? 10.0f : 0.0f)) << i;
            EXPECT_EQ(p->animatedVelocity[1][i], c.added.y) << i;
            EXPECT_EQ(p->animatedVelocity[2][i], c.added.z) << i;
        }
    }
}

TEST(VelocityModule, LinearDrawsAndSkipRules)
{
    ParticleSystemParameters parameters;
    ParticleSystemState state;
    {
        // Two constants 1 to 3: outputs 1, 2 and 3 of the particle's linear sequence, every frame.
        VelocityModule m;
        MinMaxCurve* axes[3] = {&m.x, &m.y, &m.z};
        for (MinMaxCurve* axis : axes)
        {
            // All three axes get the same mode, as the update refuses mixed ones.
            MinMaxCurveInit(*axis, kCurveModeRandomConstants, 3.0f);
            axis->minScalar = 1.0f;
        }
        Particles p(7);
        m.Update(parameters, state, *p, 0, 7, kSteps);
        // Nothing is cleared between the two calls, so the velocity is the sum of two equal draws:
        // the draw depends on the particle's seed and not on how many updates have run.
        m.Update(parameters, state, *p, 0, 7, kSteps);
        for (size_t i = 0; i < 7; ++i)
        {
            // One generator per particle serves x, y and z in turn, so the axis loop must stay in
            // this order. An output of 0.25 gives 2 * (1 + 0.25 * 2) = 3.
            RefRandom r(p->randomSeed[i] + kLinearSequence);
            for (int axis = 0; axis < 3; ++axis)
            {
                const double expected = 2.0 * (1.0 + r.Next01() * 2.0);
                EXPECT_NEAR(p->animatedVelocity[axis][i], expected, 1e-5) << i << " axis " << axis;
            }
            // The axes have equal ranges, so equal values would mean that one draw was shared
            // between them.
            EXPECT_NE(p->animatedVelocity[0][i], p->animatedVelocity[1][i]);
        }
    }
    {
        // Scalars 0 and minScalars 1 still draw between 1 and 0: the step runs.
        VelocityModule m;
        MinMaxCurve* axes[3] = {&m.x, &m.y, &m.z};
        for (MinMaxCurve* axis : axes)
        {
            // The value is 1 + u * (0 - 1), so a draw of 0.25 gives 0.75. Deciding to skip the
            // step by the scalars alone would wrongly leave these particles at rest.
            MinMaxCurveInit(*axis, kCurveModeRandomConstants, 0.0f);
            axis->minScalar = 1.0f;
        }
        Particles p(4);
        m.Update(parameters, state, *p, 0, 4, kSteps);
        for (size_t i = 0; i < 4; ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                // Strictly above zero, because zero is what a skipped step would leave.
                EXPECT_GT(p->animatedVelocity[axis][i], 0.0f);
                EXPECT_LE(p->animatedVelocity[axis][i], 1.0f);
            }
    }
}

TEST(VelocityModule, SpeedModifierFlagRules)
{
    ParticleSystemParameters parameters;
    ParticleSystemState state;
    VelocityModule m;
    MinMaxCurveInit(m.speedModifier, kCurveModeConstant, 1.0f);
    Particles p(6);
    m.Update(parameters, state, *p, 0, 6, kSteps);
    EXPECT_FALSE(p->usesSpeedMultiplier) << "no array without the storage's flag";

    MinMaxCurveInit(m.speedModifier, kCurveModeRandomConstants, 2.0f);
    m.speedModifier.minScalar = 0.5f;
    // Enabled between the updates: the first ran without the flag and must not have switched it
    // on.
    EnableSpeedMultiplier(*p);
    m.Update(parameters, state, *p, 0, 6, kSteps);
    for (size_t i = 0; i < 6; ++i)
    {
        // The first output of the speed sequence scales the range: 0.5 gives 0.5 + 0.5 * 1.5 =
        // 1.25.
        RefRandom r(p->randomSeed[i] + kSpeedSequence);
        const double expected = 0.5 + r.Next01() * 1.5;
        EXPECT_NEAR(p->speedMultiplier[i], expected, 1e-6) << i;
        EXPECT_GE(p->speedMultiplier[i], 0.5f);
        EXPECT_LE(p->speedMultiplier[i], 2.0f);
    }
    EXPECT_NE(p->speedMultiplier[0], p->speedMultiplier[1]);

    // The array still holds the random modifiers from the update before. Skipping the write for a
    // neutral 1 would leave them in force.
    MinMaxCurveInit(m.speedModifier, kCurveModeConstant, 1.0f);
    m.Update(parameters, state, *p, 0, 6, kSteps);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(p->speedMultiplier[i], 1.0f) << "a set flag writes even the constant 1";
}

TEST(VelocityModule, OrbitalAndRadialMotion)
{
    // In radians per second, so a step of 1 s turns a particle by 90 degrees.
    constexpr float kQuarterTurn = float(std::numbers::pi / 2.0);
    // What is added is a velocity: the change of position divided by dt. A quarter turn takes (1,
    // 0, 0) to (0, 1, 0), which gives (-1, 1, 0). The radial case has length 5 and direction (0.6,
    // 0.8, 0); at speed 2 it adds (1.2, 1.6, 0), whatever the dt.
    const struct
    {
        const char* name;
        void (*set)(VelocityModule&);
        Vector3f position;
        float dt;
        Vector3f added;
    } cases[] = {
        {"quarter turn about z",
         [](VelocityModule& m) { MinMaxCurveInit(m.orbitalZ, kCurveModeConstant, kQuarterTurn); },
         Vector3f(1.0f, 0.0f, 0.0f), 1.0f, Vector3f(-1.0f, 1.0f, 0.0f)},
        {"quarter turn about an offset centre",
         [](VelocityModule& m)
         {
             // Relative to the centre at x = 1 the particle sits at (1, 0, 0), so it gets the same
             // velocity as in the case before.
             MinMaxCurveInit(m.orbitalZ, kCurveModeConstant, kQuarterTurn);
             MinMaxCurveInit(m.orbitalOffsetX, kCurveModeConstant, 1.0f);
         },
         Vector3f(2.0f, 0.0f, 0.0f), 1.0f, Vector3f(-1.0f, 1.0f, 0.0f)},
        {"radial at (3, 4, 0), dt 0.5",
         [](VelocityModule& m) { MinMaxCurveInit(m.radial, kCurveModeConstant, 2.0f); },
         Vector3f(3.0f, 4.0f, 0.0f), 0.5f, Vector3f(1.2f, 1.6f, 0.0f)},
        {"radial at the centre has no direction",
         [](VelocityModule& m) { MinMaxCurveInit(m.radial, kCurveModeConstant, 2.0f); },
         Vector3f(0.0f, 0.0f, 0.0f), 0.5f, Vector3f(0.0f, 0.0f, 0.0f)},
        {"offset alone moves nothing",
         [](VelocityModule& m) { MinMaxCurveInit(m.orbitalOffsetX, kCurveModeConstant, 5.0f); },
         Vector3f(3.0f, 4.0f, 0.0f), 0.5f, Vector3f(0.0f, 0.0f, 0.0f)},
        {"radial two constants under a constant 0 orbit is skipped",
         [](VelocityModule& m)
         {
             // Here the scalar of 0 alone decides and the minScalar of 2 does not count, in
             // contrast to the linear curves, which still draw when their scalars are 0.
             MinMaxCurveInit(m.radial, kCurveModeRandomConstants, 0.0f);
             m.radial.minScalar = 2.0f;
         },
         Vector3f(3.0f, 4.0f, 0.0f), 0.5f, Vector3f(0.0f, 0.0f, 0.0f)},
        {"a step of no time adds nothing",
         [](VelocityModule& m) { MinMaxCurveInit(m.orbitalZ, kCurveModeConstant, kQuarterTurn); },
         Vector3f(1.0f, 0.0f, 0.0f), 0.0f, Vector3f(0.0f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelocityModule m;
        c.set(m);
        // A tolerance is needed because the float nearest to pi / 2 has a cosine that is not
        // exactly 0.
        ExpectNear(OrbitStepAdds(m, c.position, c.dt), c.added, 1e-6);
    }
}

// The modifier stretches the angle covered in the step, and the result is divided by it again.
// With 2 the particle goes from x = 1 to x = -1, a change of -2, and -2 / 2 = -1.
TEST(VelocityModule, SpeedModifierScalesTheOrbitStepAndTheGuard)
{
    constexpr float kQuarterTurn = float(std::numbers::pi / 2.0);
    const struct
    {
        float modifier;
        Vector3f added;
    } cases[] = {
        // m = 2: a half turn in the step, divided back by m (the integration multiplies again).
        {2.0f, Vector3f(-1.0f, 0.0f, 0.0f)},
        // m = -2: the half turn the other way, divided by -2.
        {-2.0f, Vector3f(1.0f, 0.0f, 0.0f)},
        {0.0f, Vector3f(0.0f, 0.0f, 0.0f)},
        {1e-10f, Vector3f(0.0f, 0.0f, 0.0f)},
    };
    // The modifier 1e-10 must give exactly nothing: unguarded, the tiny turn divided by the tiny
    // modifier would still come to about 1.57 on y. As -2 has to work, the guard must go by
    // magnitude and not by sign.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.modifier);
        VelocityModule m;
        MinMaxCurveInit(m.orbitalZ, kCurveModeConstant, kQuarterTurn);
        MinMaxCurveInit(m.speedModifier, kCurveModeConstant, c.modifier);
        ExpectNear(OrbitStepAdds(m, Vector3f(1.0f, 0.0f, 0.0f), 1.0f, false, true), c.added, 1e-6);
    }
}

TEST(VelocityModule, ProceduralEdgeCases)
{
    ParticleSystemParameters parameters;
    ParticleSystemState state;
    {
        // 30 percent of a 5 s life at 2 units per second.
        VelocityModule m;
        // The age is 0.3 * 5 = 1.5 s, so the distance is 1.5 * 2 = 3. The closed form needs no
        // time step and takes the age from the particle.
        MinMaxCurveInit(m.x, kCurveModeConstant, 2.0f);
        Particles p(2);
        p->agePercent[0] = 30.0f;
        p->invStartLifetime[0] = 0.2f;
        p->agePercent[1] = 0.0f;
        m.UpdateProcedural(parameters, state, *p);
        EXPECT_NEAR(p->position[0][0], 3.0f, 1e-6);
        EXPECT_EQ(p->animatedVelocity[0][0], 2.0f);
        EXPECT_EQ(p->position[0][1], 0.0f) << "age 0 travelled nowhere";
        EXPECT_EQ(p->animatedVelocity[0][1], 2.0f) << "but has its velocity";
    }
    {
        // A ramp from 0 to 1: half of a 4 s life integrates to 0.125 of the life.
        VelocityModule m;
        // The integral of t from 0 to 0.5 is 0.125; times the 4 s life this is 0.5 units. The
        // velocity at that age is the ramp's value, 0.5.
        SetRamp(m.x, 1.0f);
        // Ramps with scalar 0 keep y and z still while giving all three axes the same mode.
        SetRamp(m.y, 0.0f);
        SetRamp(m.z, 0.0f);
        // Makes sure the case tests the optimized form of the curve and not the generic one.
        ASSERT_TRUE(m.x.IsOptimized());
        Particles p(1);
        p->agePercent[0] = 50.0f;
        p->invStartLifetime[0] = 0.25f;
        m.UpdateProcedural(parameters, state, *p);
        EXPECT_NEAR(p->position[0][0], 0.5f, 1e-6);
        EXPECT_NEAR(p->animatedVelocity[0][0], 0.5f, 1e-6);
    }
}

namespace
{
// Steps the module over a particle's whole life in n equal steps: each step sets the animated
// velocity from the update and moves by it, as the system's integration does.
void SteppedLife(const VelocityModule& m, const ParticleSystemParameters& parameters,
                 const ParticleSystemState& state, ParticleStorage& storage, float age, int n)
{
    // The storage must hold particles of one common age, since a single age in seconds sets dt for
    // all of them, and n must be above zero. The distance is added to whatever position they start
    // from.
    const size_t count = storage.GetParticleCount();
    dynamic_array<float> targets(kMemTempAlloc);
    targets.resize(count);
    // The final ages are kept aside because the loop below overwrites agePercent with the age at
    // each step.
    for (size_t i = 0; i < count; ++i)
    {
        targets[i] = storage.agePercent[i];
        storage.agePercent[i] = 0.0f;
    }
    for (int step = 0; step < n; ++step)
    {
        for (size_t i = 0; i < count; ++i)
        {
            // The velocity at the middle of the step: the midpoint rule.
            storage.agePercent[i] = targets[i] * (float(step) + 0.5f) / float(n);
            // The update adds to the animated velocity, so without this reset each step would pile
            // onto the ones before.
            for (int axis = 0; axis < 3; ++axis)
                storage.animatedVelocity[axis][i] = 0.0f;
        }
        // Here dt is in seconds while the loop sets ages in percent of life; the two agree only if
        // age is the particle's final percentage turned into seconds.
        const float dt = age / float(n);
        const float steps[4] = {dt, dt, dt, dt};
        m.Update(parameters, state, storage, 0, count, steps);
        for (size_t i = 0; i < count; ++i)
            for (int axis = 0; axis < 3; ++axis)
                storage.position[axis][i] += storage.animatedVelocity[axis][i] * dt;
    }
    // Hands the particles back at their final age, as the caller set them.
    for (size_t i = 0; i < count; ++i)
        storage.agePercent[i] = targets[i];
}
} // namespace

TEST(VelocityModule, ProceduralMatchesSixHundredSteps)
{
    const struct
    {
        const char* name;
        void (*set)(VelocityModule&);
    } cases[] = {
        {"constants",
         [](VelocityModule& m)
         {
             MinMaxCurveInit(m.x, kCurveModeConstant, 2.0f);
             MinMaxCurveInit(m.y, kCurveModeConstant, -1.0f);
             MinMaxCurveInit(m.z, kCurveModeConstant, 0.5f);
         }},
        {"two constants",
         [](VelocityModule& m)
         {
             // Each particle draws its velocity between -1 and 3 from its seed, so the closed and
             // the stepped run agree only if they hold the same seeds.
             MinMaxCurve* axes[3] = {&m.x, &m.y, &m.z};
             for (MinMaxCurve* axis : axes)
             {
                 MinMaxCurveInit(*axis, kCurveModeRandomConstants, 3.0f);
                 axis->minScalar = -1.0f;
             }
         }},
        {"optimized ramps",
         [](VelocityModule& m)
         {
             SetRamp(m.x, 2.0f);
             SetRamp(m.y, -1.0f);
             SetRamp(m.z, 0.5f);
         }},
        {"generic curves",
         [](VelocityModule& m)
         {
             MinMaxCurve* axes[3] = {&m.x, &m.y, &m.z};
             for (MinMaxCurve* axis : axes)
             {
                 // Six keys that rise and fall, going below zero, so the integral has to follow
                 // several segments and a change of sign.
                 MinMaxCurveInit(*axis, kCurveModeCurve, 1.5f);
                 SetLinearKeys(MinMaxCurveEditMaxCurve(*axis),
                               LinearKeys{{0.0, 0.2, 0.4, 0.6, 0.8, 1.0}, {0.0, 1.0, -1.0, 2.0, 0.5, 1.0}});
                 MinMaxCurveUpdateOptimized(*axis);
             }
             // Confirms that this case takes the generic path. A failure here leaves only the
             // lambda, and the test goes on with the case.
             ASSERT_FALSE(m.x.IsOptimized());
         }},
    };
    ParticleSystemParameters parameters;
    ParticleSystemState state;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelocityModule m;
        c.set(m);
        Particles closed(6), stepped(6);
        for (size_t i = 0; i < 6; ++i)
        {
            // Ages of 15, 29, 43, 57, 71 and 85 percent fall in different parts of the curves.
            // With a rate of 0.5 the life is 2 s, so they run from 0.3 to 1.7 s.
            closed->agePercent[i] = stepped->agePercent[i] = 15.0f + 14.0f * float(i);
            closed->invStartLifetime[i] = stepped->invStartLifetime[i] = 0.5f;
            closed->randomSeed[i] = stepped->randomSeed[i];
        }
        m.UpdateProcedural(parameters, state, *closed);
        for (size_t i = 0; i < 6; ++i)
        {
            // Percent of life into seconds: 15 * 0.01 / 0.5 = 0.3.
            const float age = stepped->agePercent[i] * 0.01f / stepped->invStartLifetime[i];
            // One storage per particle, because SteppedLife takes a single age and these six
            // differ.
            Particles one(1);
            one->agePercent[0] = stepped->agePercent[i];
            one->invStartLifetime[0] = stepped->invStartLifetime[i];
            one->randomSeed[0] = stepped->randomSeed[i];
            SteppedLife(m, parameters, state, *one, age, 600);
            for (int axis = 0; axis < 3; ++axis)
            {
                const double expected = one->position[axis][0];
                // The tolerance is absolute up to a distance of 1 and relative beyond it: an
                // expected 3 may be off by 0.003.
                EXPECT_NEAR(closed->position[axis][i], expected, 1e-3 * std::max(1.0, std::fabs(expected)))
                    << i << " axis " << axis;
            }
        }
    }
}

TEST(VelocityModule, ProceduralCapability)
{
    // A turn or a radial speed depends on where the particle is, so it rules out a closed form in
    // age alone. An offset only moves the centre and, with nothing turning about it, changes
    // nothing.
    const struct
    {
        const char* name;
        void (*set)(VelocityModule&);
        bool capable;
    } cases[] = {
        {"linear constants", [](VelocityModule& m) { MinMaxCurveInit(m.x, kCurveModeConstant, 2.0f); }, true},
        {"ramps",
         [](VelocityModule& m)
         {
             SetRamp(m.x, 1.0f);
             SetRamp(m.y, 1.0f);
             SetRamp(m.z, 1.0f);
         },
         true},
        {"an orbit", [](VelocityModule& m) { MinMaxCurveInit(m.orbitalY, kCurveModeConstant, 1.0f); }, false},
        {"a radial speed", [](VelocityModule& m) { MinMaxCurveInit(m.radial, kCurveModeConstant, -1.0f); },
         false},
        {"an offset alone",
         [](VelocityModule& m) { MinMaxCurveInit(m.orbitalOffsetZ, kCurveModeConstant, 4.0f); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The parameters and the other modules keep their defaults, so the velocity curves alone
        // decide the answer.
        ParticleSystemParameters parameters;
        ParticleModuleSet modules(kMemParticles);
        modules.velocity.enabled = true;
        c.set(modules.velocity);
        EXPECT_EQ(ComputeProceduralCapable(parameters, modules), c.capable);
    }
}

TEST(VelocityModule, OrbitFormsAndWorldSimulation)
{
    constexpr float kQuarterTurn = float(std::numbers::pi / 2.0);
    const struct
    {
        const char* name;
        void (*set)(VelocityModule&);
        bool worldSystem;
        Vector3f position;
        Vector3f added;
    } cases[] = {
        // orbitalX's constant form serves all three: orbitalY gives its scalar alone.
        {"the first curve's form for the group",
         [](VelocityModule& m)
         {
             // A quarter turn about y takes (0, 0, 1) to (1, 0, 0), which adds (1, 0, -1). A
             // random draw between 0 and the scalar would turn it by less.
             MinMaxCurveInit(m.orbitalY, kCurveModeRandomConstants, kQuarterTurn);
             m.orbitalY.minScalar = 0.0f;
         },
         false, Vector3f(0.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, -1.0f)},
        // A world system turns about its own origin: positions go into local space first.
        {"world simulation",
         [](VelocityModule& m) { MinMaxCurveInit(m.orbitalZ, kCurveModeConstant, kQuarterTurn); }, true,
         Vector3f(6.0f, 0.0f, 0.0f), Vector3f(-1.0f, 1.0f, 0.0f)},
        {"local simulation ignores the transform",
         [](VelocityModule& m) { MinMaxCurveInit(m.orbitalZ, kCurveModeConstant, kQuarterTurn); }, false,
         Vector3f(6.0f, 0.0f, 0.0f), Vector3f(-6.0f, 6.0f, 0.0f)},
    };
    // World x = 6 is local x = 1, as OrbitStepAdds moves the system by 5, so the added velocity
    // has length 1 per axis. The local system turns the full radius of 6 and adds (-6, 6, 0).
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelocityModule m;
        c.set(m);
        ExpectNear(OrbitStepAdds(m, c.position, 1.0f, c.worldSystem), c.added, 1e-5);
    }
}

// Ranges that start inside a group of four, with the count filling the capacity: the particles
// before first keep their velocity, every other one gets the same bits as from a whole run, and
// lane k of the steps serves first + k, first + k + 4, ...
TEST(VelocityModule, OrbitRangesStartingInsideAGroup)
{
    // Equal to the capacity, as asserted below, so there is no spare room behind the last particle
    // when a group of four runs past the end.
    constexpr size_t kCount = 32;
    VelocityModule m;
    // The turn depends on the seed, so a group that loaded the seeds of the wrong particles would
    // give different results.
    MinMaxCurveInit(m.orbitalZ, kCurveModeRandomConstants, 2.0f);
    m.orbitalZ.minScalar = -1.0f;
    MinMaxCurveInit(m.radial, kCurveModeConstant, 0.5f);
    // All different, so a shifted lane changes the result; the 0 also checks a resting lane beside
    // moving ones.
    const float steps[4] = {0.1f, 0.2f, 0.0f, 0.4f};
    ParticleSystemParameters parameters;
    ParticleSystemState state;
    // Each particle gets its own position, at least 1 away from the centre, so the radial
    // direction is defined. The -3 on x shows whether a particle was left alone or added to.
    const auto fill = [](Particles& p)
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            p->position[0][i] = 1.0f + float(i);
            p->position[1][i] = 0.5f * float(i);
            p->animatedVelocity[0][i] = -3.0f;
        }
    };
    // Starts at the edge of a group (0), inside the first one (1 and 3), inside the second (5) and
    // on the very last particle (31).
    for (size_t first : {size_t(0), size_t(1), size_t(3), size_t(5), size_t(31)})
    {
        SCOPED_TRACE(first);
        Particles p(kCount);
        ASSERT_EQ(p->GetCapacity(), kCount);
        fill(p);
        m.Update(parameters, state, *p, first, kCount, steps);
        for (size_t i = 0; i < kCount; ++i)
        {
            SCOPED_TRACE(i);
            if (i < first)
            {
                EXPECT_EQ(p->animatedVelocity[0][i], -3.0f);
                EXPECT_EQ(p->animatedVelocity[1][i], 0.0f);
                continue;
            }
            // The same particle alone, as the first of its own range, with its lane's step.
            Particles single(kCount);
            fill(single);
            // Lanes count from the start of the range and not from index 0: with first = 3,
            // particle 8 has (8 - 3) & 3 = 1 and so a step of 0.2.
            const float dt = steps[(i - first) & 3u];
            const float own[4] = {dt, dt, dt, dt};
            m.Update(parameters, state, *single, i, i + 1, own);
            // Compared for equality, not nearness: neither the lane nor the neighbours may alter a
            // particle's arithmetic.
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(p->animatedVelocity[axis][i], single->animatedVelocity[axis][i]) << axis;
            // In the lane with step 0 the -3 must survive unchanged; in the others y must have
            // left 0, which shows that the equal results above are not just two runs that did
            // nothing.
            if (dt == 0.0f)
                EXPECT_EQ(p->animatedVelocity[0][i], -3.0f);
            else
                EXPECT_NE(p->animatedVelocity[1][i], 0.0f);
        }
    }
}
