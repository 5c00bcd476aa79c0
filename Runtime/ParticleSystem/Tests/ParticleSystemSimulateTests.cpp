/*
 * Tests the particle simulation at two levels. Some tests run a whole system through Simulate,
 * Play or Uncull and then read its clock, play state and particles. Others hand-build the input,
 * either emission records for ProceduralUpdate or a sized and filled storage for SimulateStep, and
 * pass it on with a job that points back into the system. Expected values come from closed-form
 * motion or from a small reference loop in double precision. Many tests first assert which path
 * the system qualifies for, because the closed form and the step loop give different positions for
 * the same forces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"
#include "Runtime/ParticleSystem/ParticleSystemSimulate.h"
#include "Runtime/ParticleSystem/ParticleSystemSpawn.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Tests/LogCapture.h"

namespace
{
class ParticleSimulateTest : public ParticleSystemTestWorld
{
protected:
    // A fresh job record over the system, as the step loop hands it on.
    static ParticleUpdateJob JobOf(ParticleSystem& system)
    {
        // The job holds addresses into the system, not copies. It is valid only while the system
        // lives, and a module switched after the job was built is seen by the next step that uses
        // it.
        ParticleUpdateJob job;
        job.system = &system;
        job.parameters = &system.GetParameters();
        job.state = &system.GetState();
        return job;
    }
};

// With a restart the given time counts from zero; without it the time is added to what the system
// has already simulated.
constexpr ParticleSimulateFlags kRestartFixed =
    ParticleSimulateFlags::kRestart | ParticleSimulateFlags::kFixedTimeStep;
} // namespace

TEST_F(ParticleSimulateTest, FarPastTheEndOfANonLoopingCycleNothingIsLeft)
{
    ParticleSystem* system = MakeSystem();
    // Looping has to be off, since a looping system would still be emitting at 100 s and the count
    // would not fall to zero.
    system->GetParameters().looping = false;
    system->Simulate(100.0f, kRestartFixed);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
    // An index of -1 means the system is not among the active ones. Stopped and paused systems
    // both show it here, while a playing one has an index of 0 or more.
    EXPECT_EQ(system->activeIndex, -1);
}

TEST_F(ParticleSimulateTest, ARestartSimulatesTheWholeTimeOfALoopingSystem)
{
    ParticleSystem* system = MakeSystem();
    MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant, 1.0f);
    system->Simulate(3.0f, kRestartFixed);
    const ParticleSystemState& s = system->GetState();
    EXPECT_NEAR(s.time, 3.0f, 1e-3f);
    // Simulate leaves the system paused at the time it reached, so it does not run on by itself
    // afterwards.
    EXPECT_EQ(s.playState, kParticlePlayStatePaused);
    EXPECT_EQ(system->activeIndex, -1);
    // 10 a second living 1 s.
    EXPECT_GE(system->GetParticleCount(), 9u);
    // One particle either way is allowed, because one that is born or dies right at the edge can
    // fall on either side.
    EXPECT_LE(system->GetParticleCount(), 11u);
    // Age runs from 0 to 100 percent of the lifetime, so a higher value would be a dead particle
    // that was not removed.
    for (size_t i = 0; i < system->GetParticleCount(); ++i)
        EXPECT_LE(system->GetParticles().agePercent[i], 100.0f);
}

TEST_F(ParticleSimulateTest, TwoSimulatesEqualOneOfTheirSum)
{
    ParticleSystem* a = MakeSystem();
    ParticleSystem* b = MakeSystem();
    for (ParticleSystem* system : {a, b})
    {
        system->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
        MinMaxCurveInit(system->GetModules().initial.gravityModifier, kCurveModeConstant, 0.3f);
        // Both systems are started first because the calls below carry no restart flag and
        // continue from the current state.
        system->Play(true);
    }
    // The two calls add up, 1.0 + 1.5 = 2.5 s, and must leave the same state as the single call on
    // the other system.
    a->Simulate(1.0f, ParticleSimulateFlags::kFixedTimeStep);
    a->Simulate(1.5f, ParticleSimulateFlags::kFixedTimeStep);
    b->Simulate(2.5f, ParticleSimulateFlags::kFixedTimeStep);
    EXPECT_EQ(a->GetState().playState, kParticlePlayStatePaused);
    EXPECT_NEAR(a->GetState().time, b->GetState().time, 1e-4f);
    const ParticleStorage& sa = a->GetParticles();
    const ParticleStorage& sb = b->GetParticles();
    // The counts must match before the loop indexes both storages with the same i. Comparing by
    // index also demands that both runs keep their particles in the same order.
    ASSERT_EQ(sa.GetParticleCount(), sb.GetParticleCount());
    // 2.5 s at 10 a second gives about 25 particles. The lower bound keeps the loop below from
    // passing on an almost empty storage.
    ASSERT_GT(sa.GetParticleCount(), 20u);
    for (size_t i = 0; i < sa.GetParticleCount(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(sa.position[axis][i], sb.position[axis][i], 1e-4f) << i << " " << axis;
}

TEST_F(ParticleSimulateTest, APrewarmedSystemShowsParticlesAtOnceAndStartsItsCycleAtZero)
{
    ParticleSystem* system = MakeSystem();
    ParticleSystemParameters& p = system->GetParameters();
    p.prewarm = true;
    MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant, 2.0f);
    system->Play(true);
    const ParticleSystemState& s = system->GetState();
    // The warm-up simulates a stretch of time before the start, yet the cycle clock must read
    // exactly zero afterwards.
    EXPECT_EQ(s.time, 0.0f);
    EXPECT_EQ(s.playState, kParticlePlayStatePlaying);
    EXPECT_GE(system->activeIndex, 0);
    // A steady 10 a second over 2 s of life.
    EXPECT_GE(system->GetParticleCount(), 18u);
    EXPECT_LE(system->GetParticleCount(), 21u);
}

TEST_F(ParticleSimulateTest, ANonFiniteOrHugeTimeEndsWithoutSpinning)
{
    ParticleSystem* system = MakeSystem();
    system->Play(true);
    {
        // The inner scope ends this capture before the next one begins, so each count covers only
        // its own calls.
        LogCapture capture;
        // NaN makes every ordered comparison false, so a loop that waits for the remaining time to
        // run out can't be relied on to handle it. One call goes without the fixed step and one
        // with it.
        system->Simulate(std::numeric_limits<float>::quiet_NaN(), ParticleSimulateFlags::kNone);
        system->Simulate(INFINITY, ParticleSimulateFlags::kFixedTimeStep);
        EXPECT_EQ(capture.Count("non-finite time"), 2u);
        EXPECT_EQ(system->GetParticleCount(), 0u);
    }
    LogCapture capture;
    // 1e30 is finite and so gets past the non-finite check, but neighbouring floats there lie
    // about 7.6e22 apart. Taking a small step off it changes nothing, and the loop must notice
    // that it makes no progress.
    system->Simulate(1e30f, ParticleSimulateFlags::kFixedTimeStep);
    EXPECT_EQ(capture.Count("Precision issue while prewarming particle system"), 1u);
    // The time left over is dropped, otherwise a later update would take up the same endless
    // remainder.
    EXPECT_EQ(system->GetState().timeToSimulate, 0.0f);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStatePaused);
}

TEST_F(ParticleSimulateTest, TheSimulationWindowCoversTheLastLifetime)
{
    ParticleSystem* system = MakeSystem();
    ParticleSystemParameters& p = system->GetParameters();
    p.looping = false;
    p.lengthInSec = 5.0f;
    MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant, 2.0f);
    float window = 0.0f;
    // The function returns whether anything can still be alive at the given time. It writes the
    // length to simulate into window and the starting time into the system's state.
    ASSERT_TRUE(ComputeSimulationWindow(*system, window, 6.01f));
    // The fixed step's remainder of 6.01 is 0.01: the window is the lifetime and that remainder, and
    // the cycle time is where it begins.
    EXPECT_NEAR(window, 2.01f, 1e-4f);
    EXPECT_NEAR(system->GetState().time, 4.0f, 1e-4f);
    // The last particle is born at 5 s and dies at 5 + 2 = 7 s, so at 7.5 s there is nothing left
    // to simulate.
    EXPECT_FALSE(ComputeSimulationWindow(*system, window, 7.5f));

    // Short of a lifetime, only the time itself is simulated.
    ASSERT_TRUE(ComputeSimulationWindow(*system, window, 1.0f));
    EXPECT_NEAR(window, 1.0f, 1e-6f);
    EXPECT_EQ(system->GetState().time, 0.0f);
}

TEST_F(ParticleSimulateTest, AHugeLifetimeStopsThePrewarmWithThePrecisionError)
{
    ParticleSystem* system = MakeSystem();
    system->GetParameters().prewarm = true;
    // Warming up has to cover the lifetime. Near 1e9 neighbouring floats are 64 apart, so
    // subtracting a small step leaves the remaining time unchanged.
    MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant, 1.0e9f);
    LogCapture capture;
    system->Play(true);
    EXPECT_EQ(capture.Count("Precision issue while prewarming particle system"), 1u);
    // Giving up leaves a usable state: no particles, and the clock at zero.
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_EQ(system->GetState().time, 0.0f);
}

TEST_F(ParticleSimulateTest, SubEmitterLifetimesAddUpAlongTheirChain)
{
    ParticleSystem* root = MakeSystem();
    ParticleSystem* child = MakeSystem();
    ParticleSystem* grandchild = MakeSystem();
    MinMaxCurveInit(child->GetModules().initial.startLifetime, kCurveModeConstant, 2.0f);
    MinMaxCurveInit(grandchild->GetModules().initial.startLifetime, kCurveModeConstant, 3.0f);
    // One record is filled anew for each link, giving the chain root, child, grandchild.
    SubEmitterData data;
    data.emitter = child;
    root->GetModules().sub.subEmitters.push_back(data);
    data.emitter = grandchild;
    child->GetModules().sub.subEmitters.push_back(data);
    // Only the emitters below the root count: 2 + 3 = 5. The root's own lifetime is left out.
    EXPECT_FLOAT_EQ(MaxSubEmitterLifetime(*root, 0.0f), 5.0f);
    // The second argument is a starting amount that the chain's sum is added to: 1 + 5 = 6.
    EXPECT_FLOAT_EQ(MaxSubEmitterLifetime(*root, 1.0f), 6.0f);
    // A chain that leads back to its start is followed once round, not again.
    data.emitter = root;
    grandchild->GetModules().sub.subEmitters.push_back(data);
    EXPECT_FLOAT_EQ(MaxSubEmitterLifetime(*root, 0.0f), 5.0f);
    // Nor one that leads back into its middle.
    grandchild->GetModules().sub.subEmitters[0].emitter = child;
    // The path is now root, child, grandchild, child. The second visit to the child must end the
    // walk without adding its 2 s again.
    EXPECT_FLOAT_EQ(MaxSubEmitterLifetime(*root, 0.0f), 5.0f);
}

TEST_F(ParticleSimulateTest, AProceduralRecordGivesItsParticlesTheirAges)
{
    ParticleSystem* system = MakeSystem();
    MinMaxCurveInit(system->GetModules().initial.startSpeed, kCurveModeConstant, 0.0f);
    ParticleSystemState& s = system->GetState();
    // A record stands for a whole batch. The continuous particles come first, with age + (carry +
    // i) x spacing: 1 + 0.25 x 0.1 = 1.025, then 1.125. The rest of the count are burst particles
    // with the plain age.
    ProceduralEmission record;
    record.age = 1.0f;
    record.carry = 0.25f;
    record.spacing = 0.1f;
    record.count = 3;
    record.continuousCount = 2;
    ASSERT_TRUE(s.proceduralEmissions.push_back(record));
    ParticleUpdateJob job = JobOf(*system);
    // The update sizes the storage from the records itself, so nothing is resized beforehand.
    ProceduralUpdate(job, system->GetParticles());
    const ParticleStorage& storage = system->GetParticles();
    ASSERT_EQ(storage.GetParticleCount(), 3u);
    // Ages 1.025, 1.125 and 1 (the burst particle) of 5 s.
    const float ages[3] = {1.025f, 1.125f, 1.0f};
    // With a 5 s lifetime one second is 100 / 5 = 20 percent.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(storage.agePercent[i], ages[i] * 20.0f, 1e-3f) << i;
}

TEST_F(ParticleSimulateTest, AProceduralParticleOfAgeTwoIsRebuiltInClosedForm)
{
    ParticleSystem* system = MakeSystem();
    InitialModule& initial = system->GetModules().initial;
    MinMaxCurveInit(initial.startSpeed, kCurveModeConstant, 3.0f);
    // g = (0, -10, 0).
    MinMaxCurveInit(initial.gravityModifier, kCurveModeConstant, 10.0f / 9.81f);
    ProceduralEmission record;
    record.age = 2.0f;
    record.count = 1;
    ParticleSystemState& s = system->GetState();
    ASSERT_TRUE(s.proceduralEmissions.push_back(record));
    ParticleUpdateJob job = JobOf(*system);
    ProceduralUpdate(job, system->GetParticles());
    const ParticleStorage& storage = system->GetParticles();
    ASSERT_EQ(storage.GetParticleCount(), 1u);
    // The particle starts along z with speed 3, so z = 3 x 2 = 6. Gravity gives y = ½ x -10 x 2² =
    // -20 and a y velocity of -10 x 2 = -20; the two agree only because the age is 2.
    EXPECT_NEAR(storage.position[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(storage.position[1][0], -20.0f, 1e-4f);
    EXPECT_NEAR(storage.position[2][0], 6.0f, 1e-5f);
    EXPECT_NEAR(storage.velocity[1][0], -20.0f, 1e-4f);
    EXPECT_NEAR(storage.velocity[2][0], 3.0f, 1e-5f);
}

TEST_F(ParticleSimulateTest, AProceduralParticleTravelsWithTheVelocityModule)
{
    ParticleSystem* system = MakeSystem();
    ParticleModuleSet& m = system->GetModules();
    MinMaxCurveInit(m.initial.startSpeed, kCurveModeConstant, 0.0f);
    MinMaxCurveInit(m.initial.gravityModifier, kCurveModeConstant, 0.0f);
    m.velocity.enabled = true;
    MinMaxCurveInit(m.velocity.x, kCurveModeConstant, 2.0f);
    MinMaxCurveInit(m.velocity.z, kCurveModeConstant, -0.5f);
    ProceduralEmission record;
    record.age = 2.0f;
    record.count = 1;
    ASSERT_TRUE(system->GetState().proceduralEmissions.push_back(record));
    ParticleUpdateJob job = JobOf(*system);
    ProceduralUpdate(job, system->GetParticles());
    const ParticleStorage& storage = system->GetParticles();
    ASSERT_EQ(storage.GetParticleCount(), 1u);
    // The module's velocity is multiplied by the age: 2 x 2 = 4 on x and -0.5 x 2 = -1 on z.
    EXPECT_NEAR(storage.position[0][0], 4.0f, 1e-5f);
    EXPECT_NEAR(storage.position[2][0], -1.0f, 1e-5f);
    // The module's share is kept in the animated velocity, apart from the particle's own velocity.
    EXPECT_EQ(storage.animatedVelocity[0][0], 2.0f);
    EXPECT_EQ(storage.animatedVelocity[2][0], -0.5f);
}

TEST_F(ParticleSimulateTest, ARecordWhoseParticlesHaveAllDiedLeavesTheList)
{
    ParticleSystem* system = MakeSystem();
    // With a lifetime of 1 s the record of age 0.5 still has living particles and the one of age 3
    // has none.
    MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant, 1.0f);
    ParticleSystemState& s = system->GetState();
    ProceduralEmission alive, dead;
    alive.count = 2;
    alive.age = 0.5f;
    dead.count = 5;
    dead.age = 3.0f;
    // The dead record goes in first, so its removal has to bring the live one to the front without
    // losing or altering it.
    ASSERT_TRUE(s.proceduralEmissions.push_back(dead));
    ASSERT_TRUE(s.proceduralEmissions.push_back(alive));
    ParticleUpdateJob job = JobOf(*system);
    ProceduralUpdate(job, system->GetParticles());
    EXPECT_EQ(system->GetParticleCount(), 2u);
    ASSERT_EQ(s.proceduralEmissions.size(), 1u);
    EXPECT_EQ(s.proceduralEmissions[0].count, 2u);
}

TEST_F(ParticleSimulateTest, RecordedBatchesStayWithinTheParticleCap)
{
    ParticleSystem* system = MakeSystem();
    system->GetModules().initial.maxNumParticles = 10;
    // The cap of 10 is shared by all records. The first batch takes 6, the second is cut to the
    // remaining 4, and the third finds no room and adds no record.
    RecordProceduralBatch(*system, 0.1f, 0.1f, 6, 6);
    RecordProceduralBatch(*system, 0.2f, 0.1f, 6, 6);
    RecordProceduralBatch(*system, 0.3f, 0.1f, 6, 6);
    const ParticleSystemState& s = system->GetState();
    ASSERT_EQ(s.proceduralEmissions.size(), 2u);
    EXPECT_EQ(s.proceduralEmissions[1].count, 4u);
    // The continuous part is cut along with the count, as it may not exceed the batch it belongs
    // to.
    EXPECT_EQ(s.proceduralEmissions[1].continuousCount, 4u);
    system->Clear();
    EXPECT_TRUE(s.proceduralEmissions.empty()) << "clearing the particles empties the records";
}

// Particles of a procedural simulation under gravity stand where the closed form puts them:
// p0 + v0·t + ½·g·t², from each particle's own age.
TEST_F(ParticleSimulateTest, ProceduralParticlesFallAlongTheirParabola)
{
    ParticleSystem* system = MakeSystem();
    InitialModule& initial = system->GetModules().initial;
    MinMaxCurveInit(initial.gravityModifier, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(initial.startLifetime, kCurveModeConstant, 2.0f);
    ParticleSystemParameters& p = system->GetParameters();
    p.looping = false;
    // This makes sure the closed form is what gets tested. The step loop changes the velocity
    // before the position, so its falls come out slightly longer than the parabola.
    ASSERT_TRUE(ComputeProceduralCapable(p, system->GetModules()));
    system->Simulate(1.5f, kRestartFixed);
    const ParticleStorage& s = system->GetParticles();
    ASSERT_GE(s.GetParticleCount(), 10u);
    const double g = -9.81;
    size_t checked = 0;
    for (size_t i = 0; i < s.GetParticleCount(); ++i)
    {
        // The age is recovered from the percentage: 50 percent of the 2 s lifetime is 1 s.
        const double age = double(s.agePercent[i]) * 0.01 * 2.0;
        // Very young particles have hardly moved, so comparing them says little.
        if (age < 0.1)
            continue;
        const double y = 0.5 * g * age * age;
        const double z = 5.0 * age;
        // The tolerance grows with the distance, and the small fixed part keeps it from vanishing
        // near zero.
        EXPECT_NEAR(s.position[1][i], y, 1e-4 * std::fabs(y) + 1e-5) << i;
        EXPECT_NEAR(s.position[2][i], z, 1e-4 * z + 1e-5) << i;
        EXPECT_NEAR(s.velocity[1][i], g * age, 1e-4 * std::fabs(g * age) + 1e-5) << i;
        ++checked;
    }
    // Guards against the skip above leaving nothing compared.
    EXPECT_GT(checked, 5u);
}

TEST_F(ParticleSimulateTest, UncullBringsASystemForwardByItsCulledTime)
{
    ParticleSystem* system = MakeSystem();
    system->Play(true);
    ParticleSystemState& s = system->GetState();
    // The culled state is set by hand instead of through TryCull. With the clock at 0 and the cull
    // time at -1, the system has missed 0 - (-1) = 1 s.
    s.culled = true;
    s.cullTime = -1.0;
    system->Uncull();
    EXPECT_FALSE(s.culled);
    EXPECT_EQ(s.playState, kParticlePlayStatePlaying);
    EXPECT_GE(system->activeIndex, 0);
    // One second seen from the clock at 0: about ten particles.
    EXPECT_GE(system->GetParticleCount(), 9u);
    EXPECT_LE(system->GetParticleCount(), 11u);
}

TEST_F(ParticleSimulateTest, ASystemWithCollisionIsNeverProceduralNorCulled)
{
    ParticleSystem* system = MakeSystem();
    system->GetModules().collision.enabled = true;
    // The answer comes from the settings alone, before the system has played. The flag in the
    // state, checked below, is a stored result that Play refreshes.
    EXPECT_FALSE(ComputeProceduralCapable(system->GetParameters(), system->GetModules()));
    system->Play(true);
    EXPECT_FALSE(system->GetState().proceduralCapable) << "recomputed on the fresh start";
    EXPECT_FALSE(system->TryCull(ParticleTestFrameTime(0.02f)));
    EXPECT_FALSE(system->GetState().culled);
}

namespace
{
// No gravity, a two-second life, one cycle, and a constant force along x.
ParticleSystem* MakeForcedSystem(ParticleSystem* system, float force)
{
    InitialModule& initial = system->GetModules().initial;
    MinMaxCurveInit(initial.gravityModifier, kCurveModeConstant, 0.0f);
    MinMaxCurveInit(initial.startLifetime, kCurveModeConstant, 2.0f);
    system->GetParameters().looping = false;
    ForceModule& f = system->GetModules().force;
    f.enabled = true;
    MinMaxCurveInit(f.x, kCurveModeConstant, force);
    // Handing back the pointer it was given lets a caller wrap MakeSystem() in one expression.
    return system;
}
} // namespace

TEST_F(ParticleSimulateTest, ProceduralParticlesGainTheForceSinceTheirBirth)
{
    ParticleSystem* system = MakeForcedSystem(MakeSystem(), 2.0f);
    ASSERT_TRUE(ComputeProceduralCapable(system->GetParameters(), system->GetModules()));
    // 1.5 s is less than the 2 s lifetime, so no particle has died yet and about 15 are there to
    // compare.
    system->Simulate(1.5f, kRestartFixed);
    const ParticleStorage& s = system->GetParticles();
    ASSERT_GE(s.GetParticleCount(), 10u);
    for (size_t i = 0; i < s.GetParticleCount(); ++i)
    {
        const double age = double(s.agePercent[i]) * 0.01 * 2.0;
        // x = ½ · 2 · age², vx = 2 · age.
        EXPECT_NEAR(s.position[0][i], age * age, 1e-4 * age * age + 1e-5) << i;
        // With a force of 2 a particle of age 1 stands at x = 1 and moves at 2.
        EXPECT_NEAR(s.velocity[0][i], 2.0 * age, 1e-4 * age + 1e-5) << i;
    }
    // The procedural bounds hold the force's whole reach: ½ · 2 · 2² on x.
    EXPECT_GE(system->GetState().boundsMax.x, 4.0f);
}

TEST_F(ParticleSimulateTest, PerFrameForceRandomnessIsNotProceduralAndRepeatsAfterARestart)
{
    ParticleSystem* system = MakeForcedSystem(MakeSystem(), 2.0f);
    ForceModule& f = system->GetModules().force;
    MinMaxCurveInit(f.x, kCurveModeRandomConstants, 2.0f);
    // The lower end is set separately because MinMaxCurveInit is given only the upper one. Each
    // draw then lies between -2 and 2.
    f.x.minScalar = -2.0f;
    f.randomizePerFrame = true;
    // A force drawn anew each frame depends on the whole run of draws, so a particle's place can't
    // be worked out from its age alone.
    EXPECT_FALSE(ComputeProceduralCapable(system->GetParameters(), system->GetModules()));
    system->Simulate(1.0f, kRestartFixed);
    const ParticleStorage& s = system->GetParticles();
    ASSERT_GE(s.GetParticleCount(), 5u);
    // The values are copied out because s refers to the live storage, which the second run
    // overwrites.
    std::vector<float> first(s.velocity[0].begin(), s.velocity[0].begin() + s.GetParticleCount());
    // If every velocity were zero, the comparison of the two runs would hold without proving
    // anything.
    bool moved = false;
    for (float v : first)
        moved |= v != 0.0f;
    EXPECT_TRUE(moved);
    system->Simulate(1.0f, kRestartFixed);
    ASSERT_EQ(s.GetParticleCount(), first.size());
    // Exact equality is meant: after a restart the same draws and the same steps must give the
    // same floats.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(s.velocity[0][i], first[i]) << i;
}

TEST_F(ParticleSimulateTest, TheStepLoopAddsTheForceBeforeItMovesTheParticles)
{
    ParticleSystem* system = MakeForcedSystem(MakeSystem(), 2.0f);
    ParticleStorage& storage = system->GetParticles();
    // The storage is filled directly, so it must have its size before any element is written.
    ASSERT_TRUE(ParticleStorageResize(storage, 1));
    for (int axis = 0; axis < 3; ++axis)
    {
        storage.position[axis][0] = 0.0f;
        storage.velocity[axis][0] = 0.0f;
        storage.animatedVelocity[axis][0] = 0.0f;
    }
    storage.agePercent[0] = 0.0f;
    // An inverse lifetime of 0.5 means 2 s. The two half-second steps bring the particle to half
    // its life, so it is not removed.
    storage.invStartLifetime[0] = 0.5f;
    ParticleUpdateJob job = JobOf(*system);
    // The force comes first: velocity 2 x 0.5 = 1, then position 1 x 0.5 = 0.5. Moving before
    // adding it would leave the position at 0.
    SimulateStep(job, storage, 0, 0.5f);
    ASSERT_EQ(storage.GetParticleCount(), 1u);
    EXPECT_FLOAT_EQ(storage.velocity[0][0], 1.0f);
    EXPECT_FLOAT_EQ(storage.position[0][0], 0.5f);
    // The same job is used again. With the force off the velocity stays at 1 and the position goes
    // on to 0.5 + 0.5 = 1.
    system->GetModules().force.enabled = false;
    SimulateStep(job, storage, 0, 0.5f);
    EXPECT_FLOAT_EQ(storage.velocity[0][0], 1.0f);
    EXPECT_FLOAT_EQ(storage.position[0][0], 1.0f);
}

// The velocity module's linear velocity and speed modifier reach the step's integration: the
// particle moves by (velocity + animated velocity) x modifier x dt, its own velocity unchanged.
TEST_F(ParticleSimulateTest, TheStepLoopMovesParticlesWithTheVelocityModule)
{
    ParticleSystem* system = MakeSystem();
    ParticleModuleSet& m = system->GetModules();
    MinMaxCurveInit(m.initial.gravityModifier, kCurveModeConstant, 0.0f);
    m.velocity.enabled = true;
    MinMaxCurveInit(m.velocity.x, kCurveModeConstant, 2.0f);
    MinMaxCurveInit(m.velocity.speedModifier, kCurveModeConstant, 3.0f);
    ParticleStorage& storage = system->GetParticles();
    ASSERT_TRUE(ParticleStorageResize(storage, 1));
    // The per-particle multiplier is an optional array. It is turned on by hand here because no
    // regular start has prepared this storage.
    EnableSpeedMultiplier(storage);
    for (int axis = 0; axis < 3; ++axis)
    {
        storage.position[axis][0] = 0.0f;
        storage.velocity[axis][0] = 0.0f;
        storage.animatedVelocity[axis][0] = 0.0f;
    }
    storage.velocity[1][0] = 1.0f;
    storage.agePercent[0] = 0.0f;
    storage.invStartLifetime[0] = 0.5f;
    ParticleUpdateJob job = JobOf(*system);
    SimulateStep(job, storage, 0, 0.5f);
    ASSERT_EQ(storage.GetParticleCount(), 1u);
    // On x it is (0 + 2) x 3 x 0.5 = 3 and on y (1 + 0) x 3 x 0.5 = 1.5, so the modifier scales
    // the particle's own motion too.
    EXPECT_FLOAT_EQ(storage.position[0][0], 3.0f);
    EXPECT_FLOAT_EQ(storage.position[1][0], 1.5f);
    EXPECT_EQ(storage.velocity[0][0], 0.0f);
    EXPECT_EQ(storage.speedMultiplier[0], 3.0f);
}

// The noise adds to the animated velocity of each step, which moves the particle without changing
// its own velocity; only a main step moves the field.
TEST_F(ParticleSimulateTest, TheStepLoopStirsParticlesWithTheNoise)
{
    ParticleSystem* system = MakeSystem();
    ParticleModuleSet& m = system->GetModules();
    MinMaxCurveInit(m.initial.gravityModifier, kCurveModeConstant, 0.0f);
    m.noise.enabled = true;
    MinMaxCurveInit(m.noise.scrollSpeed, kCurveModeConstant, 2.0f);
    ParticleStorage& storage = system->GetParticles();
    ASSERT_TRUE(ParticleStorageResize(storage, 1));
    const float start[3] = {0.3f, 1.1f, -0.7f};
    for (int axis = 0; axis < 3; ++axis)
    {
        storage.position[axis][0] = start[axis];
        storage.velocity[axis][0] = 0.0f;
        storage.animatedVelocity[axis][0] = 0.0f;
    }
    storage.agePercent[0] = 0.0f;
    storage.invStartLifetime[0] = 0.25f;
    ParticleUpdateJob job = JobOf(*system);
    SimulateStep(job, storage, 0, 0.5f);
    ASSERT_EQ(storage.GetParticleCount(), 1u);
    // The field scrolls by speed times step, 2 x 0.5 = 1.
    EXPECT_FLOAT_EQ(m.noise.scrollOffset, 1.0f);
    // The direction of the noise is not predicted. The distances on all axes are summed, so a move
    // along any of them counts.
    double moved = 0.0;
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(storage.velocity[axis][0], 0.0f) << axis;
        moved += std::fabs(double(storage.position[axis][0]) - start[axis]);
    }
    EXPECT_GT(moved, 1e-4);
    // The final 0 marks a step that is not the main one. The particle is stepped again, but the
    // scroll must not advance twice for one frame.
    SimulateStep(job, storage, 0, 0.5f, 0);
    EXPECT_FLOAT_EQ(m.noise.scrollOffset, 1.0f) << "a catch-up step leaves the field where it is";
    NoiseModuleResetScroll(m.noise);
    EXPECT_EQ(m.noise.scrollOffset, 0.0f);
}

TEST_F(ParticleSimulateTest, AFallingParticleFollowsGravityTheLimitAndDragOverSixtyFrames)
{
    ParticleSystem* system = MakeSystem();
    ParticleModuleSet& m = system->GetModules();
    MinMaxCurveInit(m.initial.gravityModifier, kCurveModeConstant, 1.0f);
    ClampVelocityModule& limit = m.clampVelocity;
    limit.enabled = true;
    MinMaxCurveInit(limit.magnitude, kCurveModeConstant, 3.0f);
    limit.dampen = 0.5f;
    MinMaxCurveInit(limit.drag, kCurveModeConstant, 0.1f);
    ParticleStorage& storage = system->GetParticles();
    ASSERT_TRUE(ParticleStorageResize(storage, 1));
    const double start[3] = {1.0, 4.0, 2.0};
    for (int axis = 0; axis < 3; ++axis)
    {
        storage.position[axis][0] = 0.0f;
        storage.velocity[axis][0] = float(start[axis]);
        storage.animatedVelocity[axis][0] = 0.0f;
    }
    storage.startSize[0][0] = 0.5f;
    storage.agePercent[0] = 0.0f;
    storage.invStartLifetime[0] = 0.1f;
    ParticleUpdateJob job = JobOf(*system);
    const double dt = 1.0 / 60.0;
    double v[3] = {start[0], start[1], start[2]};
    // Dampening is made independent of the frame rate by a power of the step. At 1/60 s it is 1 -
    // 0.5^0.5, about 0.29, so the excess over the limit halves every 1/30 s.
    const double damping = 1.0 - std::pow(0.5, 30.0 * dt);
    // Drag works on the particle's round cross-section, whose radius is half the start size of
    // 0.5.
    const double area = 3.14159265358979323846 * 0.25 * 0.25;
    for (int frame = 0; frame < 60; ++frame)
    {
        SimulateStep(job, storage, 0, float(dt));
        v[1] += -9.81 * dt;
        double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length > 3.0)
        {
            // In the first frame a speed of about 4.44 becomes 4.44 - 0.29 x 1.44, about 4.02: the
            // limit is approached, not imposed at once.
            const double limited = length + damping * (3.0 - length);
            for (double& c : v)
                c *= limited / length;
            // Drag must work from the limited speed, so the length is updated before it is used
            // again.
            length = limited;
        }
        // Drag grows with the square of the speed. The floor of zero keeps it from turning the
        // particle around.
        const double slowed = std::max(0.0, length - 0.1 * area * length * length * dt);
        for (double& c : v)
            c *= slowed / length;
    }
    ASSERT_EQ(storage.GetParticleCount(), 1u);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(storage.velocity[axis][0], v[axis], 1e-4 * std::max(std::fabs(v[axis]), 1.0)) << axis;
}

TEST_F(ParticleSimulateTest, BirthInInitialModeAddsTheScaledEmitterVelocityOrKeepsIt)
{
    // Each case states where the emitter velocity should end up on x: velocityX in the particle's
    // own velocity, initialX in the stored initial velocity.
    const struct
    {
        const char* name;
        int curveMode;
        bool world;
        float velocityX, initialX;
    } cases[] = {
        // A constant 0.5 of (4, 0, 0) joins the velocity at once.
        {"constant, world", kCurveModeConstant, true, 2.0f, 0.0f},
        {"constant, local", kCurveModeConstant, false, 0.0f, 0.0f},
        // A curve keeps the emitter velocity for the per-step update.
        {"curve, world", kCurveModeCurve, true, 0.0f, 4.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = MakeSystem();
        InheritVelocityModule& inherit = system->GetModules().inheritVelocity;
        inherit.enabled = true;
        inherit.m_Mode = kInheritVelocityInitial;
        MinMaxCurveInit(inherit.m_Curve, uint32_t(c.curveMode), 0.5f);
        ParticleStorage& storage = system->GetParticles();
        // The optional array is turned on before the resize, so that it gets its size along with
        // the others.
        EnableInitialVelocity(storage);
        ASSERT_TRUE(ParticleStorageResize(storage, 2));
        for (size_t i = 0; i < 2; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                storage.velocity[axis][i] = 0.0f;
                // Starting from zero shows that any value found later was written by the birth
                // step.
                storage.initialVelocity[axis][i] = 0.0f;
            }
            storage.agePercent[i] = 0.0f;
        }
        // The emitter moves at (4, 0, 0) and both new particles are covered. In local space
        // neither array takes up that velocity.
        ApplyBirthVelocity(*system, storage, 0, 2, Vector3f(4.0f, 0.0f, 0.0f), 0.0f, false, c.world);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ(storage.velocity[0][i], c.velocityX);
            // A curve's stored velocity is the unscaled 4, because its factor is applied later,
            // step by step.
            EXPECT_FLOAT_EQ(storage.initialVelocity[0][i], c.initialX);
        }
    }
}

// The step loop records trail points after it moved the particles, at the system's own time: a
// catch-up step (not the main step) records without advancing the clock. With the module off the
// rings it left are emptied.
TEST_F(ParticleSimulateTest, TheStepLoopRecordsTrailsAfterMovingAndClearsThemWhenOff)
{
    ParticleSystem* system = MakeSystem();
    TrailModule& trail = system->GetModules().trail;
    trail.enabled = true;
    ParticleStorage& storage = system->GetParticles();
    EnableTrails(storage);
    ASSERT_TRUE(ParticleStorageResize(storage, 2));
    for (size_t i = 0; i < 2; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            storage.position[axis][i] = 0.0f;
            storage.velocity[axis][i] = 0.0f;
            storage.animatedVelocity[axis][i] = 0.0f;
        }
        // Speeds of 1 and 2 give the particles different paths, so points written into the wrong
        // ring would show.
        storage.velocity[0][i] = float(i + 1);
        storage.agePercent[i] = 0.0f;
        storage.invStartLifetime[i] = 0.1f;
        storage.randomSeed[i] = 77u + uint32_t(i);
    }
    ParticleUpdateJob job = JobOf(*system);
    for (int step = 0; step < 3; ++step)
        SimulateStep(job, storage, 0, 0.5f);
    // Three main steps bring the clock to 3 x 0.5 = 1.5. This fourth one moves the particles and
    // records a point but leaves the clock there.
    SimulateStep(job, storage, 0, 0.5f, 0);
    EXPECT_FLOAT_EQ(trail.GetClock(), 1.5f);
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const TrailStore& t = storage.trails;
        ASSERT_EQ(t.pointCount[i], 4);
        // All rings share one array. Particle i's points begin at i x slots, and its newest and
        // oldest indices count from there.
        const size_t ring = size_t(t.slots);
        const ParticleTrailPoint& newest = t.points[i * ring + size_t(t.newest[i])];
        // After four steps the distance is speed x 4 x 0.5, so 2 and 4. A point recorded before
        // the move would lag one step behind.
        EXPECT_FLOAT_EQ(newest.position.x, 2.0f * float(i + 1)) << "recorded after the move";
        EXPECT_FLOAT_EQ(newest.time, 1.5f);
        // The first point carries 0.5, not 0, so the clock advances before the step records.
        EXPECT_FLOAT_EQ(t.points[i * ring + size_t(t.oldest[i])].time, 0.5f);
    }
    trail.enabled = false;
    // A step with the module off empties the rings of both particles, and the clock stays where it
    // was.
    SimulateStep(job, storage, 0, 0.5f);
    EXPECT_EQ(storage.trails.pointCount[0], 0);
    EXPECT_EQ(storage.trails.pointCount[1], 0);
    EXPECT_FLOAT_EQ(trail.GetClock(), 1.5f);
}
