/*
 * Checks what newborn particles look like in storage: position, velocity, age, lifetime, size,
 * rotation and colour. Births are triggered at three levels: the bare spawn path through the
 * fixture's Spawn, the script calls and sub-emitter requests, and whole updates run after Play.
 * Results are then read from per-field arrays, indexed by axis first and particle second where a
 * field has axes. Many expected values rest on one quantity, the fraction of the step a particle
 * has already lived, which is its index times the emission interval for continuous particles and
 * 0.000001 for the first of them and for bursts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleSystemSpawn.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"

namespace
{
// GoogleTest builds a new fixture object for each test, so nothing made in one test carries over
// to the next. Systems come from the base class's MakeSystem, and Spawn lets a test fix the
// interval, carry and step length directly instead of reaching them through a full update.
class ParticleSpawnTest : public ParticleSystemTestWorld
{
protected:
    // Runs the common spawn path for count new particles of a system at rest.
    void Spawn(ParticleSystem& system, const ParticleSpawnArguments& a, int32_t& count)
    {
        ParticleUpdateJob job;
        job.system = &system;
        job.parameters = &system.GetParameters();
        job.state = &system.GetState();
        ParticleStorage& storage = system.GetParticles();
        // Has to be read before the reservation: the commit is given both the count from before
        // the spawn and the index at which the new particles begin.
        const size_t old = storage.GetParticleCount();
        const size_t first = ReserveNewParticles(storage, 1000, count);
        SpawnParticles(job, a, storage, first, count);
        // count is a reference and is read again here, after the spawn, so the commit gets the
        // number the earlier calls left in it. A caller sees that number too: in the test with a
        // 0.3 s lifetime it comes back as 2 after going in as 4.
        CommitNewParticles(storage, first, old, size_t(count));
    }
};
} // namespace

// The step and the lifetime are both 1, so the lived fraction is also the age in seconds and,
// times 100, the age in percent. Particle 1 has lived 1/3: its age is 33.3 percent and it stands
// at 5 * 1/3 = 1.667 on z.
TEST_F(ParticleSpawnTest, ContinuousParticlesHaveLivedTheirShareOfTheStep)
{
    ParticleSystem* system = MakeSystem();
    // A point emitter: every particle starts where the system is.
    system->GetModules().shape.enabled = false;
    MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant, 1.0f);
    EmissionState emission;
    // The interval is a fraction of the step, not seconds; here the two agree because the step is
    // 1. With no carry, particle i has lived i * interval.
    emission.interval = 1.0f / 3.0f;
    emission.carry = 0.0f;
    ParticleSpawnArguments a;
    a.emissionState = &emission;
    a.stepLength = 1.0f;
    a.numContinuous = 3;
    // Covers both kinds of birth: the first numContinuous particles are spread over the step, and
    // the fourth, beyond them, counts as a burst particle.
    int32_t count = 4;
    Spawn(*system, a, count);
    ASSERT_EQ(count, 4);
    const ParticleStorage& s = system->GetParticles();
    // Three continuous particles, then one burst particle.
    const float lived[4] = {0.000001f, 1.0f / 3.0f, 2.0f / 3.0f, 0.000001f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(s.agePercent[i], lived[i] * 100.0f, 1e-4f) << i;
        // Start speed 5 along the forward axis.
        EXPECT_NEAR(s.position[2][i], 5.0f * lived[i], 1e-5f) << i;
        EXPECT_NEAR(s.velocity[2][i], 5.0f, 1e-6f) << i;
    }
}

// Newborn particles take the noise for their own share of the step before they move; the field does
// not scroll for them.
TEST_F(ParticleSpawnTest, NewbornParticlesAreStirredForTheirOwnTime)
{
    ParticleSystem* system = MakeSystem();
    // A point emitter: every particle starts where the system is.
    system->GetModules().shape.enabled = false;
    MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant, 1.0f);
    NoiseModule& noise = system->GetModules().noise;
    noise.enabled = true;
    // A scroll speed other than zero is what gives the later check on scrollOffset its meaning:
    // had the spawn advanced the field, the offset would no longer be 0.
    MinMaxCurveInit(noise.scrollSpeed, kCurveModeConstant, 3.0f);
    EmissionState emission;
    emission.interval = 1.0f / 3.0f;
    emission.carry = 0.0f;
    ParticleSpawnArguments a;
    a.emissionState = &emission;
    a.stepLength = 1.0f;
    a.numContinuous = 3;
    int32_t count = 3;
    Spawn(*system, a, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(noise.scrollOffset, 0.0f);
    const ParticleStorage& s = system->GetParticles();
    const float lived[3] = {0.000001f, 1.0f / 3.0f, 2.0f / 3.0f};
    double stirred = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            // The particle's own velocity and the part added by modules are stored apart, and
            // movement uses their sum. The position matches total * lived only if the noise was
            // already in animatedVelocity when the particle moved.
            const float total = s.velocity[axis][i] + s.animatedVelocity[axis][i];
            EXPECT_NEAR(s.position[axis][i], total * lived[i], 1e-5f) << i << " " << axis;
            stirred += std::fabs(s.animatedVelocity[axis][i]);
        }
    // Without this the loop would also pass with noise that did nothing, since zero animated
    // velocity fits the position formula just as well.
    EXPECT_GT(stirred, 1e-4);
}

// A newborn's first partial step runs every module that acts before integration, each for the time
// the particle has lived: three continuous particles of a step of 1 have lived 0, 1/3 and 2/3.
TEST_F(ParticleSpawnTest, NewbornParticlesTakeEveryModuleBeforeIntegrationForTheirOwnTime)
{
    const float lived[3] = {0.000001f, 1.0f / 3.0f, 2.0f / 3.0f};
    using Check = std::function<void(const ParticleStorage&, size_t, float)>;
    // Each case pairs a setup, which switches on one module, with a check that runs for each of
    // the three particles and receives the fraction it has lived. A new module is covered by
    // adding a row.
    const struct
    {
        const char* name;
        std::function<void(ParticleModuleSet&, ParticleStorage&)> setup;
        Check check;
    } cases[] = {
        {"velocity over lifetime",
         [](ParticleModuleSet& m, ParticleStorage&)
         {
             m.velocity.enabled = true;
             MinMaxCurveInit(m.velocity.x, kCurveModeConstant, 2.0f);
         },
         [](const ParticleStorage& s, size_t i, float t)
         {
             // The module's velocity goes into animatedVelocity and does not depend on the time
             // lived; only the distance does. For t = 1/3 the x position is 0.667.
             EXPECT_NEAR(s.animatedVelocity[0][i], 2.0f, 1e-6f);
             EXPECT_NEAR(s.position[0][i], 2.0f * t, 1e-5f);
         }},
        {"force over lifetime",
         [](ParticleModuleSet& m, ParticleStorage&)
         {
             m.force.enabled = true;
             MinMaxCurveInit(m.force.x, kCurveModeConstant, 1.0f);
         },
         [](const ParticleStorage& s, size_t i, float t)
         {
             EXPECT_NEAR(s.velocity[0][i], t, 1e-6f);
             // The force changes the velocity first and the particle then moves the whole time at
             // the new velocity, giving t * t and not half of it. For t = 1/3 that is 0.111
             // instead of 0.056.
             EXPECT_NEAR(s.position[0][i], t * t, 1e-5f);
         }},
        {"limit velocity",
         [](ParticleModuleSet& m, ParticleStorage&)
         {
             m.clampVelocity.enabled = true;
             MinMaxCurveInit(m.clampVelocity.magnitude, kCurveModeConstant, 0.5f);
             // The check also covers the first particle, which has lived only 0.000001 of the
             // step, so full damping has to cut its speed of 5 even over that sliver of time.
             m.clampVelocity.dampen = 1.0f;
         },
         [](const ParticleStorage& s, size_t i, float) {
             EXPECT_LT(s.velocity[2][i] + s.animatedVelocity[2][i], 5.0f - 1e-3f)
                 << "the start speed is limited";
         }},
        {"custom data",
         [](ParticleModuleSet& m, ParticleStorage& s)
         {
             m.customData.enabled = true;
             m.customData.mode[0] = kCustomDataModeVector;
             MinMaxCurveInit(m.customData.vectors[0][0], kCurveModeConstant, 3.0f);
             // The reason setup is handed the storage as well as the modules: custom data slot 0
             // is switched on in the storage here, before the check reads customData[0][0].
             EnableCustomData(s, 0);
         },
         [](const ParticleStorage& s, size_t i, float) { EXPECT_NEAR(s.customData[0][0][i], 3.0f, 1e-6f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new system for each case keeps a module enabled by one row from acting in the next.
        ParticleSystem* system = MakeSystem();
        system->GetModules().shape.enabled = false;
        // Ten seconds is far longer than the step of 1, so no particle dies at birth and the
        // indices keep matching the entries of lived.
        MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant, 10.0f);
        c.setup(system->GetModules(), system->GetParticles());
        EmissionState emission;
        emission.interval = 1.0f / 3.0f;
        emission.carry = 0.0f;
        ParticleSpawnArguments a;
        a.emissionState = &emission;
        a.stepLength = 1.0f;
        a.numContinuous = 3;
        int32_t count = 3;
        Spawn(*system, a, count);
        ASSERT_EQ(count, 3);
        for (size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            c.check(system->GetParticles(), i, lived[i]);
        }
    }
}

TEST_F(ParticleSpawnTest, AMovingEmitterSpreadsParticlesAlongItsPathOnlyInWorldSpace)
{
    for (bool world : {false, true})
    {
        ParticleSystem* system = MakeSystem();
        // A point emitter: every particle starts where the system is.
        system->GetModules().shape.enabled = false;
        EmissionState emission;
        emission.interval = 0.25f;
        ParticleSpawnArguments a;
        a.emissionState = &emission;
        a.worldSpace = world;
        // The local run is given no emitter velocity, so x stays 0 there; the start speed runs
        // along z and does not touch x in either run.
        a.emitterVelocity = world ? Vector3f(2.0f, 0.0f, 0.0f) : Vector3f(0.0f, 0.0f, 0.0f);
        a.stepLength = 0.5f;
        a.numContinuous = 4;
        // One whole step is still to be made up on top of the particle's own share, which is the
        // 1.0 added to part in the expected position.
        a.pendingSteps = 1.0f;
        int32_t count = 4;
        Spawn(*system, a, count);
        const ParticleStorage& s = system->GetParticles();
        for (int i = 0; i < 4; ++i)
        {
            const float part = std::max(float(i) * 0.25f, 0.000001f);
            // Birth places lie behind the emitter by velocity * (pending steps + own share) * step
            // length. For i = 2 that is -2 * (1 + 0.5) * 0.5 = -1.5. The interval of 0.25 is again
            // a fraction of the step, although the step here lasts 0.5.
            const float expected = world ? -2.0f * (1.0f + part) * 0.5f : 0.0f;
            EXPECT_NEAR(s.position[0][i], expected, 1e-5f) << world << " " << i;
        }
    }
}

// Emission over distance: an emitter moving 0.5 a frame of 0.25 s at 2 particles a unit gives one
// particle a frame, born at the frame's end of the path (a burst's share of the step) and then aged
// by the whole step; with no speed each stays where it was born, 0.5 behind the next.
TEST_F(ParticleSpawnTest, ParticlesEmittedByDistanceAreBornAlongThePathAFrameApart)
{
    Transform* transform = nullptr;
    // The transform is handed back so that the test can move the emitter between updates.
    ParticleSystem* system = MakeSystem(&transform);
    ASSERT_NE(transform, nullptr);
    ParticleModuleSet& m = system->GetModules();
    m.shape.enabled = false;
    // Zero start speed and zero gravity leave a particle at its birth place, so the final
    // positions can be read as places on the emitter's path.
    MinMaxCurveInit(m.initial.startSpeed, kCurveModeConstant, 0.0f);
    MinMaxCurveInit(m.initial.startLifetime, kCurveModeConstant, 10.0f);
    m.initial.gravityModifier.scalar = 0.0f;
    // With the rate over time at 0, distance is what drives the emission: 0.5 units a frame times
    // 2 a unit gives exactly one particle.
    MinMaxCurveInit(m.emission.rateOverTime, kCurveModeConstant, 0.0f);
    MinMaxCurveInit(m.emission.rateOverDistance, kCurveModeConstant, 2.0f);
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    system->Play();
    // The first update takes the emitter's place as its starting point: it has not moved yet.
    UpdateImmediate(*system, 0.25f, 0, 0, ParticleTestFrameTime(0.25f));
    EXPECT_EQ(system->GetParticles().GetParticleCount(), 0u);
    constexpr int kFrames = 4;
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        // The move must come before the update, since that update measures the distance covered
        // since the previous one.
        transform->SetPosition(Vector3f(0.5f * float(frame), 0.0f, 0.0f));
        UpdateImmediate(*system, 0.25f, 0, 0, ParticleTestFrameTime(0.25f));
    }
    const ParticleStorage& s = system->GetParticles();
    ASSERT_EQ(s.GetParticleCount(), size_t(kFrames));
    for (size_t i = 0; i < size_t(kFrames); ++i)
    {
        SCOPED_TRACE(i);
        // Born in frame i + 1, then aged by the steps of frames i + 1 .. kFrames.
        EXPECT_NEAR(s.position[0][i], 0.5f * float(i + 1), 1e-4f);
        // One step of 0.25 s is 2.5 percent of the 10 s lifetime. The oldest particle has aged
        // through 4 steps and stands at 10 percent, the newest through 1 and stands at 2.5.
        // Storage order is birth order here.
        EXPECT_NEAR(s.agePercent[i], 2.5f * float(kFrames - i), 1e-3f);
    }
}

TEST_F(ParticleSpawnTest, ParticlesDeadWithinTheirFirstStepAreRemoved)
{
    ParticleSystem* system = MakeSystem();
    MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant, 0.3f);
    EmissionState emission;
    emission.interval = 0.25f;
    ParticleSpawnArguments a;
    a.emissionState = &emission;
    a.stepLength = 1.0f;
    a.numContinuous = 4;
    int32_t count = 4;
    // Lived 0, 0.25, 0.5, 0.75 of a 1 s step against 0.3 s of life: two survive.
    Spawn(*system, a, count);
    // The ages at the end of the step are about 0, 83, 167 and 250 percent of the 0.3 s lifetime.
    // The last two are past 100, so they are dropped, and both the caller's count and the stored
    // count shrink to 2.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(system->GetParticles().GetParticleCount(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LE(system->GetParticles().agePercent[i], 100.0f);
}

// A zero or negative count must return before it touches the play state. A positive count starts
// the system playing but with stopEmitting set, so its own emission does not begin. Unlike
// EmitParticle and EmitWithParameters, this call leaves ParticleStateChangedByScript false.
TEST_F(ParticleSpawnTest, EmitOfNothingLeavesAStoppedSystemStopped)
{
    ParticleSystem* system = MakeSystem();
    system->Emit(0);
    system->Emit(-3);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
    EXPECT_EQ(system->GetParticleCount(), 0u);

    system->Emit(5);
    EXPECT_EQ(system->GetParticleCount(), 5u);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStatePlaying);
    EXPECT_TRUE(system->GetState().stopEmitting) << "script emission plays without emitting";
    EXPECT_FALSE(system->GetState().ParticleStateChangedByScript);
}

TEST_F(ParticleSpawnTest, AGivenParticleKeepsNoMoreLifeThanItStartedWith)
{
    ParticleSystem* system = MakeSystem();
    ParticleRecord r;
    r.startSize = Vector3f(1, 1, 1);
    // More life remaining than the particle started with would mean a negative age, (3 - 5) / 3 or
    // about -67 percent. The remaining time is limited to the start lifetime, so the age is 0
    // while the stored lifetime stays 3 and does not grow to 5.
    r.remainingLifetime = 5.0f;
    r.startLifetime = 3.0f;
    r.color = ColorRGBA32(1, 2, 3, 4);
    system->EmitParticle(r);
    const ParticleStorage& s = system->GetParticles();
    ASSERT_EQ(s.GetParticleCount(), 1u);
    EXPECT_NEAR(s.agePercent[0], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s.invStartLifetime[0], 1.0f / 3.0f);
    EXPECT_EQ(s.color[0].b, 3);
    EXPECT_TRUE(system->GetState().ParticleStateChangedByScript);

    ParticleRecord dead = r;
    dead.remainingLifetime = 0.0f;
    system->EmitParticle(dead);
    // A record with no life remaining adds nothing. s refers to the live storage, so it shows the
    // count after the second call too.
    EXPECT_EQ(s.GetParticleCount(), 1u);
}

TEST_F(ParticleSpawnTest, AGivenParticleAfterAnUnevenCountLeavesNoGap)
{
    ParticleSystem* system = MakeSystem();
    system->Emit(5);
    ParticleRecord r;
    r.startSize = Vector3f(1, 1, 1);
    r.remainingLifetime = 2.0f;
    r.startLifetime = 2.0f;
    r.position = Vector3f(7, 8, 9);
    system->EmitParticle(r);
    const ParticleStorage& s = system->GetParticles();
    ASSERT_EQ(s.GetParticleCount(), 6u);
    // The given particle must sit right behind indices 0 to 4, whatever index its reservation
    // began at.
    EXPECT_EQ(s.position[0][5], 7.0f);
    // The first five carry the default lifetime of 5 s, stored as 0.2, while the given particle's
    // 2 s would read 0.5, so an overwritten entry would show.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(s.invStartLifetime[i], 0.2f) << "the emitted particles are untouched";
}

TEST_F(ParticleSpawnTest, AGivenRotationSwitchesToThreeAxesAndKeepsThem)
{
    ParticleSystem* system = MakeSystem();
    ParticleRecord r;
    r.startSize = Vector3f(1, 1, 1);
    r.rotation = Vector3f(0.1f, 0.0f, 0.0f);
    r.remainingLifetime = 1.0f;
    r.startLifetime = 1.0f;
    system->EmitParticle(r);
    EXPECT_TRUE(system->GetParticles().uses3DRotation);
    // The wish for three axes is kept in the state as well as in the storage. It has to outlast
    // the update below, where no module asks for 3D rotation and the x value would otherwise be
    // lost.
    EXPECT_TRUE(system->GetState().forced3DRotation);
    UpdateImmediate(*system, 0.02f, 0, 0, ParticleTestFrameTime(0.02f));
    EXPECT_TRUE(system->GetParticles().uses3DRotation) << "no module asks for it, the emission did";
    EXPECT_NEAR(system->GetParticles().rotation[0][0], 0.1f, 1e-6f);
}

// The main module's separate start values per axis reach the particles, and switching them on is
// what keeps the 3D arrays; with them off only z (rotation) or x (size) is drawn.
TEST_F(ParticleSpawnTest, TheMainModulesStartValuesPerAxisReachEveryAxis)
{
    for (bool separate : {false, true})
    {
        SCOPED_TRACE(separate);
        ParticleSystem* system = MakeSystem();
        system->GetModules().shape.enabled = false;
        InitialModule& im = system->GetModules().initial;
        im.rotation3D = im.size3D = separate;
        MinMaxCurveInit(im.startRotationX, kCurveModeConstant, 1.0f);
        MinMaxCurveInit(im.startRotationY, kCurveModeConstant, 0.5f);
        // startRotation is the z curve and startSize the x curve; these two are in use whether or
        // not the axes are separate. The sizes 1, 2 and 3 differ so that swapped axes would fail
        // the checks.
        MinMaxCurveInit(im.startRotation, kCurveModeConstant, 0.0f);
        MinMaxCurveInit(im.startSize, kCurveModeConstant, 1.0f);
        MinMaxCurveInit(im.startSizeY, kCurveModeConstant, 2.0f);
        MinMaxCurveInit(im.startSizeZ, kCurveModeConstant, 3.0f);
        // No random direction sign, so the rotations are the curves' values.
        im.randomizeRotationDirection = 0.0f;
        system->Emit(2);
        const ParticleStorage& s = system->GetParticles();
        ASSERT_EQ(s.GetParticleCount(), 2u);
        EXPECT_EQ(s.uses3DRotation, separate);
        EXPECT_EQ(s.uses3DSize, separate);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(s.rotation[2][i], 0.0f, 1e-6f) << i;
            EXPECT_NEAR(s.startSize[0][i], 1.0f, 1e-6f) << i;
            // With separate axes off the storage reports neither 3D rotation nor 3D size, so the
            // remaining axes are not read.
            if (!separate)
                continue;
            EXPECT_NEAR(s.rotation[0][i], 1.0f, 1e-6f) << i;
            EXPECT_NEAR(s.rotation[1][i], 0.5f, 1e-6f) << i;
            EXPECT_NEAR(s.startSize[1][i], 2.0f, 1e-6f) << i;
            EXPECT_NEAR(s.startSize[2][i], 3.0f, 1e-6f) << i;
        }
        // An update decides anew whether the 3D rotation arrays are needed. Here the reason to
        // keep them is the main module's own setting, not a rotation given by script.
        UpdateImmediate(*system, 0.02f, 0, 0, ParticleTestFrameTime(0.02f));
        EXPECT_EQ(system->GetParticles().uses3DRotation, separate) << "the main module keeps asking";
    }
}

TEST_F(ParticleSpawnTest, EmissionWithParametersCutsAHugeCountToTheCapFirst)
{
    ParticleSystem* system = MakeSystem();
    system->GetModules().initial.maxNumParticles = 10;
    ParticleEmitParameters parameters;
    system->EmitWithParameters(parameters, INT_MAX);
    EXPECT_EQ(system->GetParticleCount(), 10u);
    // With 10 particles alive, adding INT_MAX to the live count would overflow a 32-bit int, so
    // the request has to be cut to the room left, here 0, before any such sum.
    system->EmitWithParameters(parameters, INT_MAX);
    EXPECT_EQ(system->GetParticleCount(), 10u) << "no room left";
}

// Each value in the parameters has its own flag. Lifetime, position and velocity are flagged and
// override the modules, while size is not and still comes from the main module as 1.
TEST_F(ParticleSpawnTest, EmissionWithParametersKeepsWhatIsSet)
{
    ParticleSystem* system = MakeSystem();
    ParticleEmitParameters parameters;
    parameters.startLifetimeSet = true;
    parameters.particle.startLifetime = 2.0f;
    parameters.positionSet = true;
    parameters.particle.position = Vector3f(1, 2, 3);
    parameters.velocitySet = true;
    parameters.particle.velocity = Vector3f(0, 4, 0);
    system->EmitWithParameters(parameters, 3);
    const ParticleStorage& s = system->GetParticles();
    ASSERT_EQ(s.GetParticleCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(s.invStartLifetime[i], 0.5f);
        EXPECT_NEAR(s.agePercent[i], 0.0f, 1e-5f);
        // Compared exactly although the particle has a velocity of 4 along y: emission by script
        // leaves it at the given place.
        EXPECT_EQ(s.position[1][i], 2.0f);
        EXPECT_EQ(s.velocity[1][i], 4.0f) << "a set velocity takes no start speed";
        EXPECT_EQ(s.startSize[0][i], 1.0f);
    }
    EXPECT_TRUE(system->GetState().ParticleStateChangedByScript);
}

TEST_F(ParticleSpawnTest, ASubEmitterRequestOlderThanTheChildsLifetimeSpawnsNothing)
{
    ParticleSystem* child = MakeSystem();
    // A point emitter: every particle starts where the system is.
    child->GetModules().shape.enabled = false;
    child->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    MinMaxCurveInit(child->GetModules().initial.startLifetime, kCurveModeConstant, 1.0f);
    EmissionState emission;
    SubEmitterSpawnRequest request;
    request.emissionState = &emission;
    request.position = Vector3f(3, 4, 5);
    request.count = 2;
    // The event lies 1.5 s back and the child's particles live 1 s, so they would be dead already
    // and none may appear. The same request with age 0 then spawns both, which shows that the age
    // alone made the difference.
    request.age = 1.5f;
    SpawnSubEmitterParticles(*child, nullptr, request);
    EXPECT_EQ(child->GetParticleCount(), 0u);

    request.age = 0.0f;
    // Full red and full alpha. The bytes FF 00 00 FF read the same from either end, so the check
    // does not depend on byte order. The colour passes through the child's own initial module,
    // which is why that module is checked for its neutral value at the end.
    request.inherited.color = 0xFF0000FFu;
    SpawnSubEmitterParticles(*child, nullptr, request);
    const ParticleStorage& s = child->GetParticles();
    ASSERT_EQ(s.GetParticleCount(), 2u);
    EXPECT_NEAR(s.position[0][0], 3.0f, 1e-5f);
    EXPECT_NEAR(s.position[1][1], 4.0f, 1e-5f);
    EXPECT_EQ(s.color[0].r, 255);
    EXPECT_EQ(s.color[0].g, 0);
    // The inherited values are neutral again afterwards.
    EXPECT_EQ(child->GetModules().initial.inherited.color, 0xFFFFFFFFu);
}

TEST_F(ParticleSpawnTest, ASubEmitterRequestWithAnAgeCatchesUp)
{
    ParticleSystem* child = MakeSystem();
    child->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    EmissionState emission;
    SubEmitterSpawnRequest request;
    request.emissionState = &emission;
    // The parent's velocity supplies the direction only. Were its speed of 2 added to the start
    // speed of 5, the particle would be at 0.7 after 0.1 s, above the upper bound of about 0.5.
    request.velocity = Vector3f(0, 0, 2);
    request.count = 1;
    request.age = 0.1f;
    SpawnSubEmitterParticles(*child, nullptr, request);
    const ParticleStorage& s = child->GetParticles();
    ASSERT_EQ(s.GetParticleCount(), 1u);
    // Start speed 5 along the parent's direction for the 0.1 s since the event (steps of at most
    // the default 0.03).
    EXPECT_GT(s.position[2][0], 5.0f * 0.09f);
    EXPECT_LT(s.position[2][0], 5.0f * 0.1f + 1e-4f);
}

// Per-frame particle counts of a system emitting 40 a second with a burst of 30 at 0 and bursts of
// 10 at 1 s, 1.25 s and 1.5 s, against a model of the carry and window rules in double precision.
TEST_F(ParticleSpawnTest, TimedEmissionCountsFollowTheCarryAndWindowModel)
{
    ParticleSystem* system = MakeSystem();
    EmissionModule& emission = system->GetModules().emission;
    emission.rateOverTime.scalar = 40.0f;
    emission.m_BurstCount = 2;
    emission.m_Bursts[0].time = 0.0f;
    MinMaxCurveInit(emission.m_Bursts[0].countCurve, kCurveModeConstant, 30.0f);
    emission.m_Bursts[0].cycleCount = 1;
    emission.m_Bursts[1].time = 1.0f;
    MinMaxCurveInit(emission.m_Bursts[1].countCurve, kCurveModeConstant, 10.0f);
    emission.m_Bursts[1].cycleCount = 3;
    emission.m_Bursts[1].repeatInterval = 0.25f;
    system->GetParameters().playOnAwake = false;
    system->Play(true);
    ASSERT_EQ(system->GetState().playState, kParticlePlayStatePlaying);

    // A frame length that keeps every model total away from a whole number and every burst time
    // away from a frame boundary, so float and double agree on each frame.
    const double frame = 0.0173;
    double carry = 0.0, total = 0.0, closest = 1.0;
    for (int n = 0; n < 120; ++n)
    {
        const double from = n * frame, to = (n + 1) * frame;
        // The fraction left over moves on to the next frame: the first frame has 0.692 and emits
        // 0, the second has 1.384, emits 1 and carries 0.384.
        const double amount = carry + 40.0 * (to - from);
        const double whole = std::floor(amount);
        closest = std::min({closest, amount - whole, whole + 1.0 - amount});
        carry = amount - whole;
        total += whole;
        if (from <= 0.0 && 0.0 < to)
            total += 30.0;
        for (int k = 0; k < 3; ++k)
        {
            const double at = 1.0 + 0.25 * k;
            // The window includes its start and excludes its end, so a burst on a boundary belongs
            // to exactly one frame. The burst at 1 s falls in frame 57, which runs from 0.9861 to
            // 1.0034.
            if (from <= at && at < to)
                total += 10.0;
        }
        UpdateImmediate(*system, float(frame), 0, 0, ParticleTestFrameTime(float(frame)));
        // The totals are cumulative, so one wrong frame would spoil all later ones; the assertion
        // stops at the first.
        ASSERT_EQ(double(system->GetParticleCount()), total) << "frame " << n;
    }
    EXPECT_GT(closest, 1e-3) << "the model must stay clear of ties";
    // Checks the model itself against a closed form: 30 from the first burst, 3 * 10 from the
    // repeated one and floor(83.04) = 83 from the rate, 143 in all.
    EXPECT_EQ(total, 30.0 + 30.0 + std::floor(40.0 * 120 * frame + 1e-9));
}

TEST_F(ParticleSpawnTest, ADefaultSystemKeepsAtMost64BytesAParticle)
{
    ParticleSystem* system = MakeSystem();
    system->Emit(10);
    ParticleStorage& storage = system->GetParticles();
    size_t bytes = 0;
    // Adds the size of one element per visited array, which gives bytes per particle whatever the
    // particle count. The lambda is generic because the arrays hold different element types, and
    // sizeof does not read the element.
    storage.ForEachArray([&](auto& array) { bytes += sizeof(array[0]); });
    EXPECT_FALSE(storage.HasOptionalData()) << "a default system needs no optional array";
    EXPECT_LE(bytes, 64u);
    // A visit that reached no array would satisfy the upper limit with 0 bytes.
    EXPECT_GT(bytes, 0u);
}

TEST_F(ParticleSpawnTest, ASubEmitterInLocalSpaceSpreadsAlongItsParentsPathInItsOwnSpace)
{
    Transform* own = nullptr;
    ParticleSystem* child = MakeSystem(&own);
    // Turned half around y: the world's +x is the child's -x.
    own->SetLocalRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    // The rotation was set on the transform directly and no update runs in this test, so the
    // system's own transforms are refreshed by hand before the spawn uses them.
    ParticleSystemRefreshTransforms(*child);
    MinMaxCurveInit(child->GetModules().initial.startSpeed, kCurveModeConstant, 0.0f);
    EmissionState emission;
    // The second particle has lived 0.5 of a 1 s step, and the parent moves at 2 units a second,
    // which puts its birth place 2 * 0.5 = 1 unit back. The first has lived almost nothing and
    // stays at 0.
    emission.interval = 0.5f;
    SubEmitterSpawnRequest request;
    request.emissionState = &emission;
    request.velocity = Vector3f(2.0f, 0.0f, 0.0f);
    request.count = 2;
    request.continuousCount = 2;
    request.deltaTime = 1.0f;
    SpawnSubEmitterParticles(*child, nullptr, request);
    const ParticleStorage& s = child->GetParticles();
    ASSERT_EQ(s.GetParticleCount(), 2u);
    // The second particle was born half a step ago, when the parent was 1 m back along world -x:
    // local +x.
    EXPECT_NEAR(s.position[0][1], 1.0f, 1e-5f);
    EXPECT_NEAR(s.position[0][0], 0.0f, 1e-5f);
}

TEST_F(ParticleSpawnTest, NewParticlesStartOnTheShapeAndLeaveItOutwards)
{
    for (bool shaped : {true, false})
    {
        SCOPED_TRACE(shaped);
        ParticleSystem* system = MakeSystem();
        ShapeModule& shape = system->GetModules().shape;
        // The sphere is configured in both runs, so the run with the shape off also shows that its
        // radius and type then have no effect.
        shape.enabled = shaped;
        shape.type = kShapeSphere;
        shape.radius.value = 2.0f;
        // Zero thickness limits births to the surface; with a thicker shell the distance from the
        // centre could be less than 2.
        shape.radiusThickness = 0.0f;
        MinMaxCurveInit(system->GetModules().initial.startSpeed, kCurveModeConstant, 1.0f);
        system->Emit(20);
        const ParticleStorage& s = system->GetParticles();
        ASSERT_EQ(s.GetParticleCount(), 20u);
        for (size_t i = 0; i < 20; ++i)
        {
            const Vector3f p(s.position[0][i], s.position[1][i], s.position[2][i]);
            const Vector3f v(s.velocity[0][i], s.velocity[1][i], s.velocity[2][i]);
            if (shaped)
            {
                // On the sphere (moved on only by the sliver of the step it has lived), heading out.
                EXPECT_NEAR(Magnitude(p), 2.0f, 1e-2f) << i;
                // The start speed is 1, so a projection of 1 on the outward direction confirms
                // both the speed and the heading.
                EXPECT_NEAR(Dot(v, p / Magnitude(p)), 1.0f, 1e-4f) << i;
            }
            else
            {
                EXPECT_LT(Magnitude(p), 1e-2f) << i;
                // Without a shape the particles leave the origin along the forward axis, z.
                EXPECT_NEAR(v.z, 1.0f, 1e-6f) << i;
            }
        }
    }
}
