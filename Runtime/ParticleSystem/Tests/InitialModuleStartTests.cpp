/*
 * Checks how the main particle module gives new particles their start values, on three paths:
 * straight into a storage, from a procedural emission record, and into emit records of which the
 * caller has set some properties. A test prepares a module and a storage, runs the start and
 * compares the arrays with values worked out by hand. The module's generator has four lanes and a
 * group of four particles takes one number from each, so the storages hold a multiple of four. The
 * order and number of draws count as results too, since one draw more or less shifts the values of
 * later particles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"

namespace
{
// A storage of count particles (a multiple of four), as ReserveNewParticles leaves it.
struct StorageHolder
{
    explicit StorageHolder(size_t count) : s(ParticleStorageCreate(kMemParticles))
    {
        // The reservation is three slots larger than the size, so a group of four that begins at
        // the last particle, count - 1, still ends inside it at count + 2.
        ParticleStorageReserve(*s, count + 3);
        ParticleStorageResize(*s, count);
    }
    ~StorageHolder() { ParticleStorageRelease(s); }
    ParticleStorage* s;
};

Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}

// The generator rule written out on its own: standard seeding from seed + 367 × lane, then
// xorshift128 steps.
struct ReferenceLane
{
    uint32_t x, y, z, w;
    explicit ReferenceLane(uint32_t seed)
    {
        // The products wrap modulo 2^32, which is part of the rule. Because 1 is added at each
        // step, a seed of 0 still gives y = 1; an all-zero state would make the generator return 0
        // for ever.
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // The low 23 bits are scaled by 1 / (2^23 - 1), so both ends can occur: 0 gives 0 and 0x7FFFFF
    // gives 1 up to rounding.
    float NextFloat() { return float(Next() & 0x7FFFFFu) * (1.0f / 8388607.0f); }
};
} // namespace

TEST(InitialModuleStart, DefaultModuleGivesTheDefaultStartValues)
{
    InitialModule m;
    InitialModuleResetSeed(m, 5);
    StorageHolder h(8);
    // The emitter turned a quarter around y and scaled by 2: its forward axis is +x.
    Matrix4x4f emitter;
    Matrix4x4fFromAxesAndPosition(emitter, Vector3f(1, 2, 3), Vector3f(0, 0, -2), Vector3f(0, 2, 0),
                                  Vector3f(2, 0, 0));
    InitialModuleStart(m, *h.s, emitter, 0, 0.0f);
    const Vector3f forward(1.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(h.s->invStartLifetime[i], 0.2f);
        EXPECT_EQ(h.s->agePercent[i], 0.0f);
        EXPECT_EQ(h.s->startSize[0][i], 1.0f);
        EXPECT_EQ(h.s->rotation[2][i], 0.0f);
        EXPECT_EQ(h.s->color[i].r, 255);
        EXPECT_EQ(h.s->color[i].a, 255);
        EXPECT_EQ(h.s->position[0][i], 1.0f);
        EXPECT_EQ(h.s->position[2][i], 3.0f);
        // The velocity written here is a unit direction: neither the axis length of 2 nor the
        // default start speed of 5 shows in it.
        EXPECT_NEAR(h.s->velocity[0][i], forward.x, 1e-6f);
        EXPECT_NEAR(h.s->velocity[1][i], forward.y, 1e-6f);
        EXPECT_NEAR(h.s->velocity[2][i], forward.z, 1e-6f);
    }
    // Seeds differ between lanes and groups.
    EXPECT_NE(h.s->randomSeed[0], h.s->randomSeed[1]);
    EXPECT_NE(h.s->randomSeed[0], h.s->randomSeed[4]);
}

TEST(InitialModuleStart, DegenerateForwardAxisGivesNoDirection)
{
    InitialModule m;
    StorageHolder h(4);
    Matrix4x4f emitter = Identity();
    // Element 10 is the z component of the forward axis, so the axis becomes (0, 0, 0). Dividing
    // it by its own length would give NaN; the expected velocity is zero instead.
    emitter.m_Data[10] = 0.0f;
    InitialModuleStart(m, *h.s, emitter, 0, 0.0f);
    EXPECT_EQ(h.s->velocity[2][0], 0.0f);
    EXPECT_EQ(h.s->velocity[0][0], 0.0f);
}

TEST(InitialModuleStart, RotationDirectionFollowsTheRandomizeSetting)
{
    struct Case
    {
        float randomize;
        float expected;
    } cases[] = {{1.0f, -0.5f}, {0.0f, 0.5f}};
    for (const Case& c : cases)
    {
        InitialModule m;
        MinMaxCurveInit(m.startRotation, kCurveModeConstant, 0.5f);
        m.randomizeRotationDirection = c.randomize;
        StorageHolder h(16);
        InitialModuleStart(m, *h.s, Identity(), 0, 0.0f);
        for (size_t i = 0; i < 16; ++i)
        {
            // The sign depends on a number drawn from the particle's own seed. A draw of exactly 0
            // lies on the boundary of that choice, so such a particle is left out.
            if (ParticleRandom01(h.s->randomSeed[i], kInitialModuleRotationDirectionStream) == 0.0f)
                continue;
            EXPECT_EQ(h.s->rotation[2][i], c.expected) << i;
        }
    }
}

TEST(InitialModuleStart, SizeFollowsTheStartSizeWhenThreeAxesAreKeptButOff)
{
    struct Case
    {
        float multiplier[3];
        // The expected size is the one start size times the multiplier of the axis: 1.5 × 2 = 3,
        // 1.5 × 3 = 4.5 and 1.5 × 4 = 6.
        float expected[3];
    } cases[] = {{{1, 1, 1}, {1.5f, 1.5f, 1.5f}}, {{2, 3, 4}, {3.0f, 4.5f, 6.0f}}};
    for (const Case& c : cases)
    {
        InitialModule m;
        MinMaxCurveInit(m.startSize, kCurveModeConstant, 1.5f);
        // The y curve holds a number of its own, so a wrong read would show: 7 must not reach the
        // result.
        MinMaxCurveInit(m.startSizeY, kCurveModeConstant, 7.0f);
        InheritedStartValues inherited;
        for (int a = 0; a < 3; ++a)
            inherited.sizeMultiplier[a] = c.multiplier[a];
        InitialModuleSetInheritedStartValues(m, inherited);
        StorageHolder h(4);
        Enable3DSize(*h.s);
        EnableSize(*h.s);
        InitialModuleStart(m, *h.s, Identity(), 0, 0.0f);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_EQ(h.s->startSize[a][2], c.expected[a]);
            EXPECT_EQ(h.s->size[a][2], c.expected[a]);
        }
    }
}

TEST(InitialModuleStart, ThreeAxisRotationOffLeavesXAndYAtZeroOnStoragePaths)
{
    InitialModule m;
    MinMaxCurveInit(m.startRotationX, kCurveModeConstant, 0.25f);
    MinMaxCurveInit(m.startRotationY, kCurveModeConstant, 0.75f);
    MinMaxCurveInit(m.startRotation, kCurveModeConstant, 1.0f);
    InheritedStartValues inherited;
    // An inherited x rotation of 3 is given too; on the storage path it has to stay out together
    // with the x curve's 0.25.
    inherited.rotation[0] = 3.0f;
    InitialModuleSetInheritedStartValues(m, inherited);
    StorageHolder h(4);
    Enable3DRotation(*h.s);
    InitialModuleStart(m, *h.s, Identity(), 0, 0.0f);
    EXPECT_EQ(h.s->rotation[0][0], 0.0f);
    EXPECT_EQ(h.s->rotation[1][0], 0.0f);
    EXPECT_EQ(h.s->rotation[2][0], 1.0f);

    // The parameter path fills x and y from their curves all the same.
    ParticleEmitParameters parameters;
    ParticleRecord records[4];
    InitialModuleStartRecords(m, *h.s, Identity(), parameters, 0.0f, records, 1);
    EXPECT_EQ(records[0].rotation.x, 0.25f);
    EXPECT_EQ(records[0].rotation.y, 0.75f);
    EXPECT_EQ(records[0].rotation.z, 1.0f);
}

TEST(InitialModuleStart, InheritedColourAndLifetimeAreApplied)
{
    InitialModule m;
    InheritedStartValues inherited;
    // The inherited colour is multiplied in: 255 × 128 / 255 = 128 for red, while a channel of 255
    // leaves the start colour alone.
    inherited.color = ColorRGBA32ToWord(ColorRGBA32(128, 255, 255, 255));
    inherited.lifetimeMultiplier = 0.5f;
    inherited.parentRandomSeed = 77;
    InitialModuleSetInheritedStartValues(m, inherited);
    StorageHolder h(4);
    EnableRibbonGroup(*h.s);
    InitialModuleStart(m, *h.s, Identity(), 0, 0.0f);
    EXPECT_EQ(h.s->color[0].r, 128);
    EXPECT_EQ(h.s->color[0].g, 255);
    EXPECT_FLOAT_EQ(h.s->invStartLifetime[0], 0.4f);
    EXPECT_EQ(h.s->ribbonGroup[3], 77u);
}

TEST(InitialModuleStart, TwoConstantSizesAreTheLerpOfAnIndependentGenerator)
{
    const uint32_t seed = 1234;
    InitialModule m;
    MinMaxCurveInit(m.startSize, kCurveModeRandomConstants, 3.0f);
    m.startSize.minScalar = 1.0f;
    InitialModuleResetSeed(m, seed);
    StorageHolder h(8);
    InitialModuleStart(m, *h.s, Identity(), 0, 0.0f);
    for (uint32_t lane = 0; lane < 4; ++lane)
    {
        // A lane fills particles lane and lane + 4, so one reference generator is followed through
        // both groups.
        ReferenceLane reference(seed + 367u * lane);
        // Per group: seed, lifetime, size, rotation, colour.
        for (int group = 0; group < 2; ++group)
        {
            const uint32_t particleSeed = reference.Next();
            // The lifetime, rotation and colour do not vary in this test, yet a draw is spent on
            // them too. Leaving one out here would compare the sizes with the wrong numbers.
            reference.NextFloat();
            const float r = reference.NextFloat();
            reference.NextFloat();
            reference.NextFloat();
            const size_t i = size_t(group) * 4 + lane;
            EXPECT_EQ(h.s->randomSeed[i], particleSeed);
            // The size runs from 1 at r = 0 to 3 at r = 1; r = 0.25 gives 1.5.
            EXPECT_NEAR(h.s->startSize[0][i], 1.0f + 2.0f * r, 1e-6f) << i;
        }
    }
}

TEST(InitialModuleStartProcedural, RecordAgesDecideWhatIsWritten)
{
    InitialModule m;
    MinMaxCurveInit(m.startLifetime, kCurveModeConstant, 0.12f);
    StorageHolder h(8);
    ProceduralEmission record;
    record.count = 3;
    record.continuousCount = 3;
    // The first particle is carry × spacing = 0.05 old and the others a spacing more each, 0.15
    // and 0.25, against a lifetime of 0.12.
    record.carry = 0.5f;
    record.spacing = 0.1f;
    size_t writeIndex = 0;
    InitialModuleStartProcedural(m, 5.0f, *h.s, Identity(), Vector3f(1, 2, 3), record, writeIndex);
    // Only the first particle is still alive, at 41.7 percent of its lifetime, but its group is
    // written whole: the two dead ones take slots as well, with ages above 100.
    EXPECT_EQ(writeIndex, 3u);
    EXPECT_NEAR(h.s->agePercent[0], 100.0f * 0.05f / 0.12f, 1e-3f);
    EXPECT_GT(h.s->agePercent[1], 100.0f);
    EXPECT_GT(h.s->agePercent[2], 100.0f);

    // A record whose particles are all older than their lifetime adds nothing.
    ProceduralEmission old = record;
    old.age = 1.0f;
    const XorshiftRandomX4 before = m.random;
    InitialModuleStartProcedural(m, 5.0f, *h.s, Identity(), Vector3f(), old, writeIndex);
    EXPECT_EQ(writeIndex, 3u);
    // Only the lifetime draw was made for the skipped group.
    XorshiftRandomX4 expected = before;
    uint32_t out[4];
    RandomX4Step(expected, out);
    EXPECT_EQ(m.random.w[0], expected.w[0]);
}

TEST(InitialModuleStartProcedural, InitialVelocityAndAxisTakeTheProceduralValues)
{
    InitialModule m;
    StorageHolder h(4);
    EnableInitialVelocity(*h.s);
    EnableAxisOfRotation(*h.s);
    ProceduralEmission record;
    record.count = 1;
    record.age = 0.5f;
    size_t writeIndex = 0;
    InitialModuleStartProcedural(m, 5.0f, *h.s, Identity(), Vector3f(4, 5, 6), record, writeIndex);
    ASSERT_EQ(writeIndex, 1u);
    EXPECT_EQ(h.s->initialVelocity[1][0], 5.0f);
    EXPECT_EQ(h.s->axisOfRotation[2][0], 1.0f);
    EXPECT_NEAR(h.s->agePercent[0], 10.0f, 1e-4f);
}

TEST(InitialModuleStartRecords, OnlyUnsetPropertiesAreFilled)
{
    InitialModule m;
    StorageHolder h(4);
    ParticleEmitParameters parameters;
    parameters.positionSet = true;
    parameters.startLifetimeSet = true;
    parameters.particle.position = Vector3f(9, 9, 9);
    parameters.particle.startLifetime = 2.0f;
    ParticleRecord records[8];
    // The caller copies the given values into the records first. The start leaves the properties
    // flagged as set alone and fills the others, so a flag without a copied value would leave the
    // record's old content.
    for (ParticleRecord& r : records)
        r = parameters.particle;
    Matrix4x4f emitter;
    Matrix4x4fSetScale(emitter, Vector3f(1, 1, 3));
    InitialModuleStartRecords(m, *h.s, emitter, parameters, 0.0f, records, 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(records[i].position.x, 9.0f);
        EXPECT_EQ(records[i].remainingLifetime, 2.0f);
        EXPECT_EQ(records[i].startLifetime, 2.0f);
        // The forward axis is not normalised on this path.
        EXPECT_EQ(records[i].velocity.z, 3.0f);
        EXPECT_EQ(records[i].startSize.y, 1.0f);
        EXPECT_EQ(records[i].color.g, 255);
    }
    EXPECT_NE(records[0].randomSeed, records[4].randomSeed);
}
