/*
 * Checks the main particle module apart from the start of particles: its defaults, the reading and
 * writing of stored data, the velocity step with gravity, and access to properties by index. An
 * update works on a range of particles, clears their animated velocities and adds gravity ×
 * modifier × time step to their velocities. Gravity comes from the registered physics module if
 * that has one, otherwise it is (0, -9.81, 0). The registration is global, so a test that sets a
 * module takes it back before its local object dies. Storages made by the helper have to be
 * released by the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/modules/InitialModule.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace
{
// The main module as older data stored it: version 2 keeps the gravity modifier as a number.
struct StoredInitialModuleVersion2
{
    // The stored value is false, yet the module has to read as enabled.
    bool enabled = false;
    MinMaxCurve startLifetime{kMemParticles};
    float randomizeRotationDirection = 0.0f;
    int32_t maxNumParticles = 0;
    bool storesGravity = true;
    float gravityModifier = 0.0f;
    int16_t version = 2;
    static const char* GetTypeString() { return "InitialModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        if (storesGravity)
            transfer.Transfer(gravityModifier, "gravityModifier");
    }
};

// Particles start with velocity (0, 1, 2), a different number per axis so that a mixed-up axis
// shows, and with an animated velocity of 7 that a step has to clear. The seeds differ, so draws
// made from them can differ too. The caller owns the storage and must release it.
ParticleStorage* MakeStorage(size_t count, uint32_t firstSeed = 1)
{
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    EXPECT_TRUE(ParticleStorageResize(*storage, count));
    for (size_t i = 0; i < count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            storage->velocity[axis][i] = float(axis);
            storage->animatedVelocity[axis][i] = 7.0f;
        }
        storage->randomSeed[i] = firstSeed + uint32_t(i) * 7919u;
    }
    return storage;
}

TEST(InitialModule, DefaultsAreTheResetValues)
{
    InitialModule m;
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.startLifetime.scalar, 5.0f);
    EXPECT_EQ(m.startSpeed.scalar, 5.0f);
    EXPECT_EQ(m.startSize.scalar, 1.0f);
    EXPECT_EQ(m.startSizeY.scalar, 1.0f);
    EXPECT_EQ(m.startRotation.scalar, 0.0f);
    EXPECT_EQ(m.gravityModifier.scalar, 0.0f);
    EXPECT_EQ(m.gravityModifier.minMaxState, kCurveModeConstant);
    EXPECT_EQ(m.maxNumParticles, 1000);
    EXPECT_EQ(m.inherited.color, 0xFFFFFFFFu);
    EXPECT_EQ(m.inherited.axisOfRotation[2], 1.0f);
    EXPECT_EQ(m.inherited.lifetimeMultiplier, 1.0f);
    // The four lanes start from seed 0 + 367·i.
    XorshiftRandom lane1;
    RandomSeed(lane1, 367);
    EXPECT_EQ(m.random.x[1], lane1.x);
    EXPECT_EQ(m.random.w[1], lane1.w);
}

TEST(InitialModule, OldDataIsClampedAndConverted)
{
    struct Case
    {
        const char* name;
        int16_t version;
        bool storesGravity;
        float gravity;
        float expectedGravity;
    };
    // The second case leaves the number out of the data, so the target's 0.25 must survive. A
    // negative modifier is valid, so -3 passes unchanged, while 1e9 stops at the signed limit.
    const Case cases[] = {
        {"version 2 number", 2, true, 0.5f, 0.5f},
        {"version 2 without the field keeps the modifier", 2, false, 0.0f, 0.25f},
        {"version 1 number", 1, true, -3.0f, -3.0f},
        {"huge number is clamped", 2, true, 1e9f, kParticleCurveSignedLimit},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredInitialModuleVersion2 stored;
        stored.version = c.version;
        stored.storesGravity = c.storesGravity;
        stored.gravityModifier = c.gravity;
        MinMaxCurveInit(stored.startLifetime, kCurveModeConstant, 0.0f);
        stored.randomizeRotationDirection = 1.7f;
        stored.maxNumParticles = -5;
        InitialModule target;
        // The target begins in curve mode, which makes the conversion visible: a stored number
        // turns the modifier into a constant, while a missing one leaves the mode as it was.
        MinMaxCurveInit(target.gravityModifier, kCurveModeCurve, 0.25f);
        CheckedRead(stored, target);
        EXPECT_TRUE(target.enabled) << "the main module always runs";
        EXPECT_EQ(target.startLifetime.scalar, kInitialModuleMinLifetime);
        EXPECT_EQ(target.startLifetime.minScalar, kInitialModuleMinLifetime);
        EXPECT_EQ(target.randomizeRotationDirection, 1.0f);
        EXPECT_EQ(target.maxNumParticles, 0);
        EXPECT_EQ(target.gravityModifier.scalar, c.expectedGravity);
        EXPECT_EQ(target.gravityModifier.minMaxState, c.storesGravity ? kCurveModeConstant : kCurveModeCurve);
    }
}

TEST(InitialModule, CurrentDataRoundTripsAndClampsOnWrite)
{
    InitialModule written;
    MinMaxCurveInit(written.gravityModifier, kCurveModeRandomConstants, 2.0f);
    written.gravityModifier.minScalar = -1.0f;
    MinMaxCurveInit(written.startRotation, kCurveModeConstant, 5000.0f);
    written.maxNumParticles = 77;
    written.size3D = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    // Writing clamps the object itself and not just the bytes, so the 5000 is already gone from
    // the source when it is compared with the copies read back.
    EXPECT_EQ(written.startRotation.scalar, kParticleCurveRotationLimit) << "the write clamps in memory";
    InitialModule read;
    ASSERT_TRUE(ReadValueFromMemory(read, bytes));
    EXPECT_TRUE(MinMaxCurveEquals(read.gravityModifier, written.gravityModifier));
    EXPECT_EQ(read.startRotation.scalar, kParticleCurveRotationLimit);
    EXPECT_EQ(read.maxNumParticles, 77);
    EXPECT_TRUE(read.size3D);
    InitialModule checked;
    CheckedRead(written, checked);
    EXPECT_TRUE(MinMaxCurveEquals(checked.gravityModifier, written.gravityModifier));
}

// The stripped-physics warning is given once a process: this runs in a fresh run of the program.
TEST(InitialModule, GravityAppliesTheModifierAndWarnsOnce)
{
    // A step of 0.1 adds -0.981 times the modifier to y. Particles 0 to 2 get modifier 1 twice and
    // particles 3 to 5 get modifier 2 once, so both ranges end at 1 - 1.962 = -0.962, while x and
    // z keep 0 and 2. Three updates need gravity, yet one warning is expected. The zero modifier
    // runs first, under a log capture of its own, because after the warning has been given its
    // silence would prove nothing.
    EXPECT_IN_FRESH_PROCESS({
        InitialModule none;
        InitialModuleSystemView view;
        view.worldSpace = true;
        ParticleStorage* storage = MakeStorage(6);
        {
            LogCapture capture;
            InitialModuleUpdate(none, view, *storage, 0, 6, 0.1f, false);
            EXPECT_EQ(capture.entries().size(), 0u) << "a zero modifier needs no gravity";
            EXPECT_EQ(storage->velocity[1][0], 1.0f);
            EXPECT_EQ(storage->animatedVelocity[0][3], 0.0f) << "animated velocities cleared every step";
        }
        InitialModule one;
        MinMaxCurveInit(one.gravityModifier, kCurveModeConstant, 1.0f);
        InitialModule two;
        MinMaxCurveInit(two.gravityModifier, kCurveModeConstant, 2.0f);
        LogCapture capture;
        InitialModuleUpdate(one, view, *storage, 0, 3, 0.1f, false);
        InitialModuleUpdate(two, view, *storage, 3, 6, 0.1f, false);
        InitialModuleUpdate(one, view, *storage, 0, 3, 0.1f, false);
        EXPECT_EQ(capture.Count("Physics Module is stripped"), 1u);
        EXPECT_NEAR(storage->velocity[1][0], 1.0f - 2.0f * 0.981f, 1e-5f);
        EXPECT_NEAR(storage->velocity[1][4], 1.0f - 2.0f * 0.981f, 1e-5f);
        EXPECT_EQ(storage->velocity[0][0], 0.0f);
        EXPECT_EQ(storage->velocity[2][5], 2.0f);
        ParticleStorageRelease(storage);
    });
}

TEST(InitialModule, GravityTurnsIntoLocalSpace)
{
    InitialModule m;
    MinMaxCurveInit(m.gravityModifier, kCurveModeConstant, 1.0f);
    InitialModuleSystemView view;
    view.worldSpace = false;
    // World to local: a quarter turn about z, world -y becomes local +x.
    const float turn[9] = {0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // The numbers are read row by row: the first row (0, -1, 0) times gravity (0, -9.81, 0) gives
    // +9.81 on x, and the second row gives 0, so y keeps its start value of 1.
    std::copy(turn, turn + 9, view.worldToLocal);
    ParticleStorage* storage = MakeStorage(1);
    InitialModuleUpdate(m, view, *storage, 0, 1, 1.0f, false);
    EXPECT_NEAR(storage->velocity[0][0], 9.81f, 1e-5f);
    EXPECT_NEAR(storage->velocity[1][0], 1.0f, 1e-5f);
    ParticleStorageRelease(storage);
}

namespace
{
// A physics module whose manager keeps a gravity of its own.
class GravityPhysics : public IPhysics
{
public:
    explicit GravityPhysics(Vector3f gravity) : m_Gravity(gravity) {}
    void SetCapsuleColliderHeight(Component&, float) override {}
    bool GetGravity(Vector3f& gravity) const override
    {
        gravity = m_Gravity;
        return true;
    }

private:
    Vector3f m_Gravity;
};
} // namespace

TEST(InitialModule, GravityComesFromThePhysicsModuleWhenThereIsOne)
{
    InitialModule m;
    MinMaxCurveInit(m.gravityModifier, kCurveModeConstant, 0.5f);
    InitialModuleSystemView view;
    view.worldSpace = true;
    GravityPhysics physics(Vector3f(4.0f, 0.0f, -2.0f));
    SetIPhysics(&physics);
    ParticleStorage* storage = MakeStorage(4);
    LogCapture capture;
    InitialModuleUpdate(m, view, *storage, 0, 4, 0.5f, false);
    // The registered pointer refers to a local object, so it is cleared before that object goes
    // out of scope; later tests in the process would otherwise find it.
    SetIPhysics(nullptr);
    EXPECT_EQ(capture.Count("Physics Module is stripped"), 0u);
    for (size_t i = 0; i < 4; ++i)
    {
        // The change is gravity × modifier × step = (4, 0, -2) × 0.5 × 0.5 = (1, 0, -0.5), added
        // to the start velocity (0, 1, 2).
        EXPECT_NEAR(storage->velocity[0][i], 1.0f, 1e-6f) << i;
        EXPECT_NEAR(storage->velocity[1][i], 1.0f, 1e-6f) << i;
        EXPECT_NEAR(storage->velocity[2][i], 2.0f - 0.5f, 1e-6f) << i;
    }
    ParticleStorageRelease(storage);
}

namespace
{
// A physics module without a gravity of its own.
class NoGravityPhysics : public IPhysics
{
public:
    void SetCapsuleColliderHeight(Component&, float) override {}
};
} // namespace

TEST(InitialModule, APhysicsModuleWithoutGravityGivesTheStandardOneWithoutWarning)
{
    InitialModule m;
    MinMaxCurveInit(m.gravityModifier, kCurveModeConstant, 1.0f);
    NoGravityPhysics physics;
    Vector3f untouched(1.0f, 2.0f, 3.0f);
    // The class does not override GetGravity, so this reaches the interface's own version, which
    // returns false to say that the vector was not filled.
    EXPECT_FALSE(static_cast<const IPhysics&>(physics).GetGravity(untouched));
    EXPECT_EQ(untouched.y, 2.0f) << "the default leaves the caller's vector alone";
    SetIPhysics(&physics);
    LogCapture capture;
    const Vector3f gravity = GetGravity(m);
    SetIPhysics(nullptr);
    EXPECT_EQ(gravity.x, 0.0f);
    EXPECT_EQ(gravity.y, -9.81f);
    EXPECT_EQ(gravity.z, 0.0f);
    // The warning is for a missing physics module; one that is present without a gravity of its
    // own leads to the standard value silently.
    EXPECT_EQ(capture.Count("Physics Module is stripped"), 0u);
}

TEST(InitialModule, RandomModifiersKeepEachParticlesFactor)
{
    InitialModule m;
    MinMaxCurveInit(m.gravityModifier, kCurveModeRandomConstants, 2.0f);
    m.gravityModifier.minScalar = 0.0f;
    InitialModuleSystemView view;
    view.worldSpace = true;
    ParticleStorage* storage = MakeStorage(8);
    std::vector<float> first(8), second(8);
    InitialModuleUpdate(m, view, *storage, 0, 8, 0.5f, false);
    // The velocity on y starts at 1, so 1 - y is what a particle has lost so far: the first step
    // alone here, and both steps in the next loop, where the first is taken off again.
    for (size_t i = 0; i < 8; ++i)
        first[i] = 1.0f - storage->velocity[1][i];
    InitialModuleUpdate(m, view, *storage, 0, 8, 0.5f, false);
    bool differ = false;
    for (size_t i = 0; i < 8; ++i)
    {
        second[i] = (1.0f - storage->velocity[1][i]) - first[i];
        EXPECT_NEAR(second[i], first[i], 1e-5f) << i;
        // The factor comes from the particle's seed and a stream number, not from a generator that
        // moves on, so both steps use the same one. With r = 0.5 the factor is 1 and the loss 9.81
        // × 0.5 = 4.905.
        const float r = ParticleRandom01(storage->randomSeed[i], kInitialModuleGravityStream);
        EXPECT_NEAR(first[i], 9.81f * 0.5f * MinMaxCurveEvaluate(m.gravityModifier, 0.0f, r), 1e-5f) << i;
        differ |= std::fabs(first[i] - first[0]) > 1e-3f;
    }
    EXPECT_TRUE(differ) << "particles draw their own factors";
    ParticleStorageRelease(storage);
}

TEST(InitialModule, RotationalSpeedsClearOnlyWithARotationModule)
{
    InitialModule m;
    InitialModuleSystemView view;
    ParticleStorage* storage = MakeStorage(4);
    EnableRotationalSpeed(*storage);
    for (size_t i = 0; i < 4; ++i)
        storage->rotationalSpeed[2][i] = 3.0f;
    // The last argument decides: with false the speeds of 3 stay as they are, with true they are
    // set to 0.
    InitialModuleUpdate(m, view, *storage, 0, 4, 0.1f, false);
    EXPECT_EQ(storage->rotationalSpeed[2][1], 3.0f);
    InitialModuleUpdate(m, view, *storage, 0, 4, 0.1f, true);
    EXPECT_EQ(storage->rotationalSpeed[2][1], 0.0f);
    ParticleStorageRelease(storage);
}

TEST(InitialModule, PropertyBindings)
{
    InitialModule m;
    ParticleSystemParameters p;
    EXPECT_STREQ(InitialModulePropertyName(0), "looping");
    EXPECT_STREQ(InitialModulePropertyName(17), "InitialModule.startRotation.scalar");
    EXPECT_STREQ(InitialModulePropertyName(29), "InitialModule.gravityModifier.minScalar");
    // 30 is the first index past the end: it has no name, and a get gives 0 even after a set.
    EXPECT_EQ(InitialModulePropertyName(30), nullptr);

    struct Case
    {
        int index;
        float value;
        float expected;
    };
    // Index 0 is a switch: a value very near 0 such as 0.0005 reads as off, and -0.5 reads as on.
    // Indices 3 and 4 cannot fall below 0.0001, index 28 is signed and stops at -100000, and the
    // alpha at index 26 is not held to 1.
    const Case cases[] = {
        {0, 0.0005f, 0.0f},        {0, -0.5f, 1.0f},
        {1, 500.0f, 100.0f},       {2, 1.5f, 1.5f},
        {3, 0.0f, 0.0001f},        {4, -2.0f, 0.0001f},
        {8, 200000.0f, 100000.0f}, {17, 5000.0f, kParticleCurveRotationLimit},
        {22, 0.25f, 0.25f},        {26, 2.0f, 2.0f},
        {27, 1.7f, 1.0f},          {28, -1e6f, -100000.0f},
        {29, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        InitialModulePropertySet(m, p, c.index, c.value);
        EXPECT_EQ(InitialModulePropertyGet(m, p, c.index), c.expected) << c.index << " = " << c.value;
    }
    EXPECT_EQ(m.startColor.maxColor.a, 2.0f);
    EXPECT_EQ(m.startColor.minColor.a, 0.25f);
    EXPECT_EQ(m.gravityModifier.minScalar, 0.5f);
    InitialModulePropertySet(m, p, 30, 9.0f);
    EXPECT_EQ(InitialModulePropertyGet(m, p, 30), 0.0f);
}
} // namespace
