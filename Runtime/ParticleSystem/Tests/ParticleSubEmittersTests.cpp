/*
 * These tests check how the death of a parent particle emits particles in child systems, and what
 * the children inherit. Most build a parent and its children with the fixture, add parent
 * particles by hand and kill the first one through a hand-made update job, so the path from
 * KillParticle to the child's burst runs on the test's own thread. Others call the helpers for the
 * event seed, the inherited values and the job's sub-emitter table directly. The last test sends
 * the same death through the scheduled jobs of a whole frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"
#include "Runtime/ParticleSystem/ParticleSubEmitters.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/ParticleSystem/modules/InitialModule.h"
#include "Tests/LogCapture.h"

namespace
{
class ParticleSubEmitterTest : public ParticleSystemTestWorld
{
protected:
    // A system whose sub-emitters module lists each child for the event kind with the inherit bits.
    ParticleSystem* MakeParent(std::initializer_list<ParticleSystem*> children, int32_t type,
                               int32_t properties, Transform** transform = nullptr)
    {
        // transform may be null; a test passes a pointer only when it has to move the parent.
        ParticleSystem* parent = MakeSystem(transform);
        SubModule& sub = parent->GetModules().sub;
        sub.enabled = true;
        for (ParticleSystem* child : children)
        {
            // Declared inside the loop so that each entry starts from the defaults. The list keeps
            // the order of children.
            SubEmitterData data;
            data.emitter = child;
            data.type = type;
            data.properties = properties;
            sub.subEmitters.push_back(data);
        }
        return parent;
    }

    // A point-emitter child with one burst of `count` particles (none with count < 0), emitting nothing
    // over time.
    ParticleSystem* MakeChild(float count)
    {
        ParticleSystem* child = MakeSystem();
        // Without a shape and with a start speed of 0, new particles appear exactly at the
        // emission point and stay there, so tests can compare positions with the parent
        // particle's.
        child->GetModules().shape.enabled = false;
        EmissionModule& emission = child->GetModules().emission;
        emission.rateOverTime.scalar = 0.0f;
        // A negative count means no burst entry at all, while 0 means a burst that emits nothing.
        // The two take different paths and should both give an empty child.
        emission.m_BurstCount = count < 0.0f ? 0 : 1;
        MinMaxCurveInit(emission.m_Bursts[0].countCurve, kCurveModeConstant, count < 0.0f ? 0.0f : count);
        MinMaxCurveInit(child->GetModules().initial.startSpeed, kCurveModeConstant, 0.0f);
        return child;
    }

    // One parent particle at position with velocity, seed and start size.
    static void AddParticle(ParticleSystem& system, const Vector3f& position, const Vector3f& velocity,
                            uint32_t seed, float size = 1.0f)
    {
        ParticleStorage& storage = system.GetParticles();
        const size_t i = storage.GetParticleCount();
        // A failed ASSERT in this static helper ends only the helper and not the calling test. The
        // same holds for KillFirst.
        ASSERT_TRUE(ParticleStorageResize(storage, i + 1));
        const float p[3] = {position.x, position.y, position.z};
        const float v[3] = {velocity.x, velocity.y, velocity.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            storage.position[axis][i] = p[axis];
            storage.velocity[axis][i] = v[axis];
            storage.animatedVelocity[axis][i] = 0.0f;
        }
        storage.rotation[2][i] = 0.0f;
        storage.startSize[0][i] = size;
        storage.color[i] = ColorRGBA32(255, 128, 0, 255);
        storage.randomSeed[i] = seed;
        // Just past 100, so the particle already counts as dead. A test that runs a real update
        // must set a lower age first. The inverse of 0.5 stands for a start lifetime of 2 seconds.
        storage.agePercent[i] = 100.5f;
        storage.invStartLifetime[i] = 0.5f;
    }

    // Kills the parent's particle 0 through its job's death path.
    static void KillFirst(ParticleSystem& parent)
    {
        // The job is filled by hand instead of by the scheduler. The table has to be built before
        // the kill, because it is where the job holds the children for each kind of event.
        ParticleUpdateJob job;
        job.system = &parent;
        job.parameters = &parent.GetParameters();
        job.state = &parent.GetState();
        job.BuildSubEmitterTable(parent);
        ParticleStorage& storage = parent.GetParticles();
        // KillParticle only lowers this local count and moves the last particle in; the resize
        // afterwards makes the storage match.
        size_t count = storage.GetParticleCount();
        KillParticle(&job, storage, 0, count);
        ASSERT_TRUE(ParticleStorageResize(storage, count));
    }
};
} // namespace

TEST_F(ParticleSubEmitterTest, ADeathSubEmitterBurstsAtTheLastPositionOrNotAtAll)
{
    struct Case
    {
        float burst; // < 0: no burst
        size_t expected;
    };
    const Case cases[] = {{-1.0f, 0}, {0.0f, 0}, {5.0f, 5}};
    for (const Case& c : cases)
    {
        // Both systems are made anew for each case, so the child's count is the result of a single
        // death.
        ParticleSystem* child = MakeChild(c.burst);
        ParticleSystem* parent = MakeParent({child}, kSubEmitterDeath, 0);
        // The velocity is not zero on purpose: the burst has to appear at the particle's position
        // itself, without a step along its motion.
        AddParticle(*parent, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 1.0f, 0.0f), 7);
        KillFirst(*parent);
        EXPECT_EQ(parent->GetParticleCount(), 0u);
        const ParticleStorage& s = child->GetParticles();
        ASSERT_EQ(s.GetParticleCount(), c.expected) << c.burst;
        for (size_t i = 0; i < s.GetParticleCount(); ++i)
        {
            EXPECT_NEAR(s.position[0][i], 1.0f, 1e-4f);
            EXPECT_NEAR(s.position[1][i], 2.0f, 1e-4f);
            EXPECT_NEAR(s.position[2][i], 3.0f, 1e-4f);
        }
    }
}

// Each child draws its own burst count between 0 and 40. Equal totals after three deaths show that
// one child's draw does not advance the generator of the next.
TEST_F(ParticleSubEmitterTest, TwoDeathSubEmittersDrawFromIdenticallySeededGenerators)
{
    ParticleSystem* first = MakeChild(0.0f);
    ParticleSystem* second = MakeChild(0.0f);
    for (ParticleSystem* child : {first, second})
    {
        MinMaxCurve& count = child->GetModules().emission.m_Bursts[0].countCurve;
        MinMaxCurveInit(count, kCurveModeRandomConstants, 40.0f);
        // The lower limit is written directly into the curve, so the update call comes after it,
        // once both limits are in place.
        count.minScalar = 0.0f;
        MinMaxCurveUpdateOptimized(count);
    }
    ParticleSystem* parent = MakeParent({first, second}, kSubEmitterDeath, 0);
    // A nonzero state in the parent, so that the event seed is not made from the particle's seed
    // alone.
    parent->GetState().emissionState.random.x = 12345u;
    for (uint32_t seed : {3u, 99u, 100000u})
    {
        AddParticle(*parent, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), seed);
        KillFirst(*parent);
    }
    // Without this check, two children that emitted nothing would also pass as equal.
    EXPECT_GT(first->GetParticleCount(), 0u);
    EXPECT_EQ(first->GetParticleCount(), second->GetParticleCount());

    EmissionState state;
    // Leftovers from earlier emission. An event starts from a clean state, so both must be reset
    // or a fraction carried over could add a particle.
    state.interval = 3.0f;
    state.carry = 0.5f;
    SubEmitterEventEmissionState(state, 0xFFFFFFF0u, 0x20u);
    EXPECT_EQ(state.interval, 0.0f);
    EXPECT_EQ(state.carry, 0.0f);
    // The seed wraps: 0xFFFFFFF0 + 0x20 = 0x10.
    EXPECT_EQ(state.random.x, 0x10u);
    // The other three words follow from x by the same multiply-and-add chain that the random test
    // of the storage writes out.
    EXPECT_EQ(state.random.y, 0x10u * 1812433253u + 1u);
    EXPECT_EQ(state.random.z, state.random.y * 1812433253u + 1u);
    EXPECT_EQ(state.random.w, state.random.z * 1812433253u + 1u);
}

TEST_F(ParticleSubEmitterTest, ALocalSpaceParentSpawnsAtItsParticlesWorldPosition)
{
    ParticleSystem* child = MakeChild(1.0f);
    Transform* transform = nullptr;
    ParticleSystem* parent = MakeParent({child}, kSubEmitterDeath, 0, &transform);
    ASSERT_NE(transform, nullptr);
    transform->SetPosition(Vector3f(10.0f, 0.0f, -4.0f));
    // In local space the stored position is relative to the transform. The refresh must come after
    // both the move and this change, so that the kill uses the new matrices: (1, 2, 3) + (10, 0,
    // -4) = (11, 2, -1).
    parent->GetParameters().moveWithTransform = kParticleSimulationSpaceLocal;
    ParticleSystemRefreshTransforms(*parent);
    AddParticle(*parent, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f), 1);
    KillFirst(*parent);
    const ParticleStorage& s = child->GetParticles();
    ASSERT_EQ(s.GetParticleCount(), 1u);
    EXPECT_NEAR(s.position[0][0], 11.0f, 1e-4f);
    EXPECT_NEAR(s.position[1][0], 2.0f, 1e-4f);
    EXPECT_NEAR(s.position[2][0], -1.0f, 1e-4f);
}

TEST_F(ParticleSubEmitterTest, InheritedValuesFollowTheBits)
{
    ParticleSystem* parent = MakeSystem();
    ParticleRecord record;
    record.color = ColorRGBA32(10, 20, 30, 40);
    record.startSize = Vector3f(2.0f, 3.0f, 4.0f);
    record.rotation = Vector3f(0.1f, 0.2f, 0.3f);
    record.axisOfRotation = Vector3f(1.0f, 0.0f, 0.0f);
    record.startLifetime = 2.0f;
    record.remainingLifetime = 1.0f;
    // Each case sets at most one bit and lists the expected result for all values, so a bit that
    // also changes something it shouldn't is caught.
    struct Case
    {
        uint32_t flags;
        bool uses3DSize;
        uint32_t color;
        float size[3];
        float rotationZ;
        float lifetime;
    };
    const InheritedStartValues defaults;
    const uint32_t parentColor = ColorRGBA32ToWord(record.color);
    const Case cases[] = {
        {0, false, defaults.color, {1.0f, 1.0f, 1.0f}, 0.0f, 1.0f},
        {kSubEmitterInheritColor, false, parentColor, {1.0f, 1.0f, 1.0f}, 0.0f, 1.0f},
        // Without 3D size the multipliers are all the x size.
        {kSubEmitterInheritSize, false, defaults.color, {2.0f, 2.0f, 2.0f}, 0.0f, 1.0f},
        {kSubEmitterInheritSize, true, defaults.color, {2.0f, 3.0f, 4.0f}, 0.0f, 1.0f},
        {kSubEmitterInheritRotation, false, defaults.color, {1.0f, 1.0f, 1.0f}, 0.3f, 1.0f},
        {kSubEmitterInheritLifetime, false, defaults.color, {1.0f, 1.0f, 1.0f}, 0.0f, 0.75f},
    };
    for (const Case& c : cases)
    {
        InheritedStartValues values;
        // The lifetime factor is the 0.75 passed in and not the record's own 1 / 2 = 0.5. It may
        // show only when the lifetime bit is set.
        SubEmitterInheritValues(values, c.flags, record, *parent, 0.75f, c.uses3DSize);
        EXPECT_EQ(values.color, c.color) << c.flags;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(values.sizeMultiplier[axis], c.size[axis]) << c.flags << " axis " << axis;
        EXPECT_FLOAT_EQ(values.rotation[2], c.rotationZ) << c.flags;
        // The rotation bit carries the axis along with the angles. The record's axis is x, while
        // the default has 0 there, so one component is enough to tell them apart.
        EXPECT_EQ(values.axisOfRotation[0], c.flags == kSubEmitterInheritRotation ? 1.0f : 0.0f) << c.flags;
        EXPECT_EQ(values.lifetimeMultiplier, c.lifetime) << c.flags;
    }
}

TEST_F(ParticleSubEmitterTest, TheChildGetsTheSizeAndTheSeedOfItsParent)
{
    struct Case
    {
        int32_t properties;
        // The inherited size multiplies the child's own start size and doesn't replace it: 1.5 * 2
        // = 3.
        float expectedSize;
    };
    // The child's start size is 1.5; without flags the multiplier stays 1 and only the seed passes.
    const Case cases[] = {{0, 1.5f}, {kSubEmitterInheritSize, 3.0f}};
    for (const Case& c : cases)
    {
        ParticleSystem* child = MakeChild(1.0f);
        MinMaxCurveInit(child->GetModules().initial.startSize, kCurveModeConstant, 1.5f);
        // The ribbon group array is optional, so it must exist before the burst for the parent's
        // seed to have somewhere to go.
        EnableRibbonGroup(child->GetParticles());
        ParticleSystem* parent = MakeParent({child}, kSubEmitterDeath, c.properties);
        AddParticle(*parent, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), 4242u, 2.0f);
        KillFirst(*parent);
        const ParticleStorage& s = child->GetParticles();
        ASSERT_EQ(s.GetParticleCount(), 1u);
        EXPECT_FLOAT_EQ(s.startSize[0][0], c.expectedSize) << c.properties;
        EXPECT_EQ(s.ribbonGroup[0], 4242u) << c.properties;
    }
}

// The module lists five entries, of which the table takes one for death and one for collision. The
// entry without an emitter and the parent itself are dropped, since a system that bursts into
// itself would change the storage it is removing from.
TEST_F(ParticleSubEmitterTest, TheListsSkipDeadEmittersOtherKindsAndTheSystemItself)
{
    ParticleSystem* child = MakeChild(1.0f);
    ParticleSystem* parent = MakeParent({child}, kSubEmitterDeath, 0);
    SubModule& sub = parent->GetModules().sub;
    SubEmitterData data;
    data.type = kSubEmitterDeath;
    sub.subEmitters.push_back(data); // names nothing
    data.emitter = parent;
    sub.subEmitters.push_back(data); // itself
    data.emitter = child;
    // A manual entry must not show up in the lists of the automatic events; the checks below look
    // at death, collision and birth.
    data.type = kSubEmitterManual;
    sub.subEmitters.push_back(data);
    data.type = kSubEmitterCollision;
    sub.subEmitters.push_back(data);
    ParticleUpdateJob job;
    job.BuildSubEmitterTable(*parent);
    EXPECT_EQ(job.deathSubEmitterCount, 1u);
    ASSERT_EQ(job.subEmitters[kSubEmitterDeath].size(), 1u);
    EXPECT_EQ(job.subEmitters[kSubEmitterDeath][0].child, child);
    EXPECT_EQ(job.subEmitters[kSubEmitterCollision].size(), 1u);
    EXPECT_EQ(job.subEmitters[kSubEmitterBirth].size(), 0u);
    // The same job is used again, so building the table for a disabled module has to clear the
    // lists and the death count from the first build.
    sub.enabled = false;
    job.BuildSubEmitterTable(*parent);
    EXPECT_EQ(job.deathSubEmitterCount, 0u);
    EXPECT_EQ(job.subEmitters[kSubEmitterCollision].size(), 0u);
}

// Through the frame's job chain: the child's job waits on its parent's, whose deaths burst into it.
TEST_F(ParticleSubEmitterTest, ScheduledDeathsBurstIntoTheChildOfTheSameFrame)
{
    ParticleSystem* child = MakeChild(5.0f);
    // Long enough that the burst particles can't die of age within this frame of 0.02 s.
    MinMaxCurveInit(child->GetModules().initial.startLifetime, kCurveModeConstant, 10.0f);
    ParticleSystem* parent = MakeParent({child}, kSubEmitterDeath, kSubEmitterInheritColor);
    // With no emission over time, the parent's count can only show the effect of the deaths.
    parent->GetModules().emission.rateOverTime.scalar = 0.0f;
    ParticleSystemState& s = parent->GetState();
    s.playState = kParticlePlayStatePlaying;
    s.needsRestart = false;
    for (uint32_t i = 0; i < 3; ++i)
        AddParticle(*parent, Vector3f(float(i), 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), i + 1);
    ParticleStorage& storage = parent->GetParticles();
    for (size_t i = 0; i < 3; ++i)
    {
        // Replaces the 100.5 from AddParticle, so all three begin the frame alive. In 0.02 s the
        // first ages by 0.02 * 100 * 100 = 200 percent and dies, while the others reach 2 percent.
        storage.agePercent[i] = 0.0f;
        // One dies in the first frame of 0.02 s, the others later.
        storage.invStartLifetime[i] = i == 0 ? 100.0f : 1.0f;
    }
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.Add(*parent);
    // Real worker threads are used, so the child's result depends on its job waiting for the
    // parent's and not on the order of calls.
    JobSystemCreateWithWorkers(2);
    const ParticleFrameTime time = ParticleTestFrameTime(0.02f);
    ScheduleAll(manager, time, 1.0f);
    FinishSystems(manager, time);
    // The workers are stopped before the checks, so a failed ASSERT can't return from the test
    // with them still running. FinishSystems has to come first, as it completes the frame's work.
    JobSystemDestroy();
    EXPECT_EQ(parent->GetParticleCount(), 2u);
    const ParticleStorage& c = child->GetParticles();
    ASSERT_EQ(c.GetParticleCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        // x = 0 identifies particle 0 as the source; the two survivors stand at 1 and 2. The
        // colour is the one AddParticle gave the parent, passed on through the inherit bit.
        EXPECT_NEAR(c.position[0][i], 0.0f, 1e-4f);
        EXPECT_EQ(c.color[i], ColorRGBA32(255, 128, 0, 255));
    }
}
