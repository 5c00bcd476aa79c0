/*
 * Drives the particle update at several levels and compares it with numbers or small models worked
 * out in the tests. ParticleStepLoop and UpdateImmediate run one system on the calling thread,
 * while ScheduleAll followed by FinishSystems runs every listed system as a frame does, with jobs
 * once a job system has been created. The fixture builds the type registry and the manager, and
 * MakePlaying and AddParticles put systems into a known state without going through a normal
 * start. Step tests record each step through an observer callback. The module tests recompute
 * curves and random draws in double precision, so they depend on the order of operations inside a
 * step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/ParticleModelCurve.h"
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"

namespace
{
// One entry per simulated step. Comparing `before` with `length` shows which step size was chosen
// for how much remaining time.
struct RecordedStep
{
    float before = 0.0f; // time to simulate at the start of the step
    float length = 0.0f;
    float systemTime = 0.0f;
    uint32_t emitted = 0;
};

struct StepLog
{
    std::vector<RecordedStep> steps;
    // Has to point at the state of the system being updated before the first step runs, since
    // RecordStep reads through it without a check.
    ParticleSystemState* state = nullptr;
};

// Matches the update's step observer signature, with a StepLog passed as the user data. The state
// still holds the time from before the step when this is called, and that is what makes `before`
// meaningful.
void RecordStep(void* userData, float length, float systemTime, uint32_t emitted)
{
    StepLog& log = *static_cast<StepLog*>(userData);
    log.steps.push_back({log.state->timeToSimulate, length, systemTime, emitted});
}

// Gives scaled and unscaled time the same delta; a test that needs them to differ overwrites one
// afterwards. With the default maximum of 0.03 a frame of 0.1 is split into four steps, so tests
// that want one step per frame pass a larger maximum.
ParticleFrameTime FrameTime(float dt, float maximumStep = 0.03f)
{
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = maximumStep;
    return time;
}

// Builds the object system from nothing for each test and takes it down again. Classes are
// registered base first, then the types are initialised, and only then do the class initialisers
// run, which need the finished types and create the particle manager.
class ParticleUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(Transform::RegisterClass("Core"));
        ASSERT_TRUE(RegisterParticleSystemClass());
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        // The class initializer made the manager; its generator starts from 0 here.
        ASSERT_NE(GetParticleSystemManagerPtr(), nullptr);
        // Replaces the manager made by the class initialiser, so each test starts with an empty
        // list and a generator whose first value is known.
        ParticleSystemManagerCreate([]() -> uint32_t { return 0; });
    }
    void TearDown() override
    {
        // Jobs work on the systems' data, so they have to be finished before the manager and the
        // objects go away.
        SyncAllSystems();
        ParticleSystemManagerDestroy();
        // Deletes in reverse order of creation. Looking each object up by its instance ID skips
        // those that are already gone, where a stored pointer would dangle. The loop tests the
        // index before lowering it, so the unsigned counter stops correctly at zero and handles an
        // empty list.
        for (size_t i = created.size(); i-- > 0;)
            if (Object* object = ObjectFromInstanceID(created[i]))
                DeleteObjectInternal(object);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }

    template <class T>
    T* Make()
    {
        // Creates the object through the runtime type and records its ID for TearDown. The
        // downcast is valid because the type asked for is T's own.
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        created.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

    // A playing system on an active game object, no start delay, emission enabled at `rate`.
    ParticleSystem* MakePlaying(float rate = 10.0f)
    {
        GameObject* go = Make<GameObject>();
        go->Reset();
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, Make<Transform>()));
        ParticleSystem* system = Make<ParticleSystem>();
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, system));
        GameObjectSetActive(*go, true);
        // Sets the playing state directly instead of calling Play, and clears needsRestart so that
        // no restart changes what the test prepares next. The system is not in the manager's list
        // yet; tests that use ScheduleAll add it themselves.
        ParticleSystemState& s = system->GetState();
        s.playState = kParticlePlayStatePlaying;
        s.needsRestart = false;
        // Only the constant value of the curve is changed. A rate of 0 gives a system that
        // simulates just the particles a test adds by hand.
        system->GetModules().emission.rateOverTime.scalar = rate;
        return system;
    }

    // Instance IDs in order of creation, including the game object and transform behind each
    // system.
    std::vector<int32_t> created;
};

// Particles at the origin moving along x at `speed`, each living `lifetime` seconds.
void AddParticles(ParticleSystem& system, size_t count, float speed, float lifetime)
{
    ParticleStorage& storage = system.GetParticles();
    const size_t first = storage.GetParticleCount();
    // A failed assertion leaves only this helper and not the calling test, so callers that depend
    // on the number of particles check it again.
    ASSERT_TRUE(ParticleStorageResize(storage, first + count));
    for (size_t i = first; i < first + count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            storage.position[axis][i] = 0.0f;
            storage.velocity[axis][i] = 0.0f;
            storage.animatedVelocity[axis][i] = 0.0f;
        }
        // The speed grows with the index in the storage: at `speed` 2 the first particle moves at
        // 2 and the second at 4. Distinct speeds let a test notice particles that were mixed up.
        storage.velocity[0][i] = speed * float(i + 1);
        storage.agePercent[i] = 0.0f;
        // Storage keeps the inverse of the lifetime, so `lifetime` must not be zero. Seeds, sizes
        // and rotations are not written here; tests that depend on them set them afterwards.
        storage.invStartLifetime[i] = 1.0f / lifetime;
    }
}

TEST(ParticleStepSize, FollowsTheMaximumAndTheFixedStep)
{
    struct Case
    {
        bool fixed;
        bool unscaled;
        bool running;
        float dt;
        float maximum;
        float expected;
    };
    const Case cases[] = {
        {false, false, true, 0.1f, 0.03f, 0.1f / 4.0f}, // four steps of 0.025
        {false, false, true, 0.02f, 0.03f, 0.02f},      // below the maximum: whole
        {false, false, true, 0.03f, 0.03f, 0.03f},      // at the maximum: whole
        {false, false, true, 0.1f, 0.04f, 0.1f / 3.0f}, // 2.5 rounds up to three steps
        {true, false, true, 0.1f, 0.03f, 0.05f},        // the fixed delta
        {true, true, true, 0.1f, 0.03f, 0.04f},         // its unscaled variant
        {true, false, false, 0.1f, 0.03f, 0.02f},       // not running: 0.02
    };
    for (const Case& c : cases)
    {
        ParticleFrameTime time = FrameTime(c.dt, c.maximum);
        // The two fixed deltas differ from each other and from the frame's delta, so picking the
        // wrong one changes the result. 0.1 / 0.03 ≈ 3.3 rounds up to four steps, which keeps each
        // step at or below the maximum.
        time.fixedDeltaTime = 0.05f;
        time.unscaledFixedDeltaTime = 0.04f;
        time.playerRunning = c.running;
        EXPECT_FLOAT_EQ(ComputeStepSize(c.fixed, c.unscaled, c.dt, time), c.expected)
            << c.dt << " fixed " << c.fixed << " unscaled " << c.unscaled << " running " << c.running;
    }
}

TEST_F(ParticleUpdateTest, AFrameOverTheMaximumRunsInEvenSteps)
{
    ParticleSystem* system = MakePlaying();
    StepLog log{{}, &system->GetState()};
    UpdateImmediate(*system, 0.1f, 0, 0, FrameTime(0.1f), &RecordStep, &log);
    ASSERT_EQ(log.steps.size(), 4u);
    for (const RecordedStep& step : log.steps)
        EXPECT_FLOAT_EQ(step.length, 0.025f);
    EXPECT_NEAR(system->GetState().time, 0.1f, 1e-6f);
    // Subtracting four steps from a float may leave a tiny rest. Anything below the epsilon counts
    // as done and does not cause a fifth step.
    EXPECT_LT(system->GetState().timeToSimulate, kParticleStepEpsilon);
}

TEST_F(ParticleUpdateTest, ALongCatchUpTakesLargerStepsFirst)
{
    ParticleSystem* system = MakePlaying();
    system->GetParameters().lengthInSec = 5.0f;
    ParticleSystemState& s = system->GetState();
    // The loop is called directly, so the 12 s set below are exactly what it gets; UpdateImmediate
    // would work out the time to simulate from a frame.
    s.firstUpdatePending = false;
    s.timeToSimulate = 12.0f;
    StepLog log{{}, &s};
    ParticleUpdateJob job;
    job.system = system;
    job.parameters = &system->GetParameters();
    job.state = &s;
    job.stepObserver = &RecordStep;
    job.stepObserverData = &log;
    ParticleStepLoop(job, system->GetParticles(), 0.02f, 0);

    ASSERT_GT(log.steps.size(), 2u);
    size_t ones = 0, fifths = 0, small = 0;
    float smallFrom = 0.0f;
    double total = 0.0;
    for (const RecordedStep& step : log.steps)
    {
        total += step.length;
        // The step size follows from the time left before the step: 1 s above 10, 0.2 s above 5,
        // and the given 0.02 s from there on. The limits are strict, so at exactly 10 the loop
        // already takes the 0.2 s steps.
        if (step.before > 10.0f)
        {
            EXPECT_FLOAT_EQ(step.length, 1.0f) << step.before;
            ++ones;
        }
        else if (step.before > 5.0f)
        {
            EXPECT_FLOAT_EQ(step.length, 0.2f) << step.before;
            ++fifths;
        }
        else
        {
            EXPECT_LE(step.length, 0.02f) << step.before;
            if (small++ == 0)
                smallFrom = step.before;
        }
    }
    // The steps at 12 and 11 are the long ones. From 10 to 5 there are 25 steps of 0.2, and
    // rounding of the float remainder may shift that count by one.
    EXPECT_EQ(ones, 2u);
    EXPECT_GE(fifths, 24u);
    EXPECT_LE(fifths, 26u);
    EXPECT_LE(smallFrom, 5.0f);
    // The last 0.2 s step starts just above 5, so the small steps cannot begin lower than about
    // 4.8.
    EXPECT_GT(smallFrom, 4.79f);
    // From 5 s this gives ceil(250 - 0.001) = 250. The small deduction keeps a rounding error in
    // the quotient from being counted as one more step.
    const double expectedSmall = std::ceil(double(smallFrom) / 0.02 - 1e-3);
    EXPECT_LE(std::fabs(double(small) - expectedSmall), 1.0) << smallFrom;
    EXPECT_NEAR(total, 12.0, 1e-3);
    EXPECT_LT(s.timeToSimulate, kParticleStepEpsilon);
    // 12 s of a 5 s loop: two whole cycles and 2 s.
    EXPECT_EQ(s.cycleCount, 2);
    EXPECT_NEAR(s.time, 2.0f, 2e-3f);
}

TEST_F(ParticleUpdateTest, AStartDelayHoldsTimeAndEmission)
{
    ParticleSystem* system = MakePlaying(100.0f);
    MinMaxCurveInit(system->GetParameters().startDelay, kCurveModeConstant, 0.5f);
    std::vector<float> times;
    std::vector<uint32_t> emitted;
    for (int frame = 0; frame < 3; ++frame)
    {
        StepLog log{{}, &system->GetState()};
        // The maximum of 0.3 lies above the frame of 0.2, so each frame is a single step and its
        // emission can be read from one log entry.
        UpdateImmediate(*system, 0.2f, 0, 0, FrameTime(0.2f, 0.3f), &RecordStep, &log);
        ASSERT_EQ(log.steps.size(), 1u) << frame;
        times.push_back(system->GetState().time);
        emitted.push_back(log.steps[0].emitted);
    }
    // Two frames use up 0.4 of the 0.5 s delay. The third spends 0.1 on the rest and only the
    // remaining 0.1 moves the system's time, so time and emission have to start in the middle of a
    // step. The zeros are exact because nothing is added during the delay.
    EXPECT_EQ(times[0], 0.0f);
    EXPECT_EQ(times[1], 0.0f);
    EXPECT_NEAR(times[2], 0.1f, 1e-6f);
    EXPECT_EQ(emitted[0], 0u);
    EXPECT_EQ(emitted[1], 0u);
    // 100 a second over the 0.1 s after the delay.
    EXPECT_GE(emitted[2], 9u);
    EXPECT_LE(emitted[2], 10u);
    EXPECT_EQ(system->GetState().startDelayRemaining, 0.0f);
}

TEST_F(ParticleUpdateTest, ANonLoopingSystemStopsEmittingAtItsDurationAndItsParticlesLiveOn)
{
    ParticleSystem* system = MakePlaying(40.0f);
    ParticleSystemParameters& p = system->GetParameters();
    p.looping = false;
    p.lengthInSec = 1.0f;
    AddParticles(*system, 1, 1.0f, 1.6f);
    // Emission is still asked for, but the cap leaves no room: only the given particle lives.
    system->GetModules().initial.maxNumParticles = 1;
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.Add(*system);

    std::vector<uint32_t> emitted;
    for (int frame = 0; frame < 4; ++frame)
    {
        StepLog log{{}, &system->GetState()};
        UpdateImmediate(*system, 0.25f, 0, 0, FrameTime(0.25f, 0.3f), &RecordStep, &log);
        ASSERT_EQ(log.steps.size(), 1u);
        emitted.push_back(log.steps[0].emitted);
    }
    // The observer reports how many particles the step asked for, before the cap applies. That is
    // why these counts are positive although the storage never grows beyond the given particle.
    EXPECT_GT(emitted[0], 0u);
    EXPECT_GT(emitted[2], 0u);
    EXPECT_EQ(emitted[3], 0u) << "the step that reaches the duration emits nothing";
    const ParticleSystemState& s = system->GetState();
    // Reaching the duration ends emission but not the system. It stays in the playing state while
    // a particle lives, and FinishSystems stops it later. The time is compared exactly because
    // 0.25 adds up to 1.0 without rounding.
    EXPECT_TRUE(s.stopEmitting);
    EXPECT_TRUE(s.needsRestart);
    EXPECT_EQ(s.playState, kParticlePlayStatePlaying);
    EXPECT_EQ(s.time, 1.0f);
    EXPECT_EQ(system->GetParticles().GetParticleCount(), 1u);

    FinishSystems(manager, FrameTime(0.25f));
    EXPECT_EQ(system->activeIndex, 0) << "particles still alive keep it listed";
    // 1.6 s of life: it dies in the third frame after the stop.
    for (int frame = 0; frame < 2; ++frame)
    {
        UpdateImmediate(*system, 0.25f, 0, 0, FrameTime(0.25f, 0.3f));
        EXPECT_EQ(system->GetParticles().GetParticleCount(), 1u) << frame;
    }
    // The particle is 1.0 s old when emission stops and 1.5 s after two more frames. This frame
    // takes it to 1.75 s, past its 1.6 s of life.
    UpdateImmediate(*system, 0.25f, 0, 0, FrameTime(0.25f, 0.3f));
    EXPECT_EQ(system->GetParticles().GetParticleCount(), 0u);
    // The update only empties the storage. FinishSystems is the step that notices it, sets the
    // state to stopped and takes the system off the list, which resets its index to -1.
    FinishSystems(manager, FrameTime(0.25f));
    EXPECT_EQ(system->activeIndex, -1);
    EXPECT_EQ(s.playState, kParticlePlayStateStopped);
    EXPECT_EQ(manager.GetCount(), 0u);
}

TEST_F(ParticleUpdateTest, SpeedZeroLeavesTheSystemUnchanged)
{
    ParticleSystem* system = MakePlaying();
    system->GetParameters().simulationSpeed = 0.0f;
    AddParticles(*system, 3, 2.0f, 5.0f);
    UpdateImmediate(*system, 0.1f, 0, 0, FrameTime(0.1f));
    // The comparisons are exact because a speed of 0 has to leave the values untouched. Emission
    // was on at 10 a second, so the unchanged count of 3 also shows that nothing was emitted.
    const ParticleSystemState& s = system->GetState();
    EXPECT_EQ(s.time, 0.0f);
    EXPECT_EQ(s.timeToSimulate, 0.0f);
    ASSERT_EQ(system->GetParticles().GetParticleCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(system->GetParticles().position[0][i], 0.0f);
        EXPECT_EQ(system->GetParticles().agePercent[i], 0.0f);
    }
}

TEST_F(ParticleUpdateTest, ParticlesMoveAndAgeOverAStep)
{
    ParticleSystem* system = MakePlaying(0.0f);
    AddParticles(*system, 2, 2.0f, 0.5f);
    UpdateImmediate(*system, 0.1f, 0, 0, FrameTime(0.1f, 0.1f));
    const ParticleStorage& storage = system->GetParticles();
    ASSERT_EQ(storage.GetParticleCount(), 2u);
    EXPECT_NEAR(storage.position[0][0], 0.2f, 1e-6f);
    EXPECT_NEAR(storage.position[0][1], 0.4f, 1e-6f);
    // Age is kept in percent of the lifetime: 0.1 s of 0.5 s is 20.
    EXPECT_NEAR(storage.agePercent[0], 20.0f, 1e-4f);
    // Five more steps of 0.1: the particles pass 100 % and are removed.
    for (int frame = 0; frame < 5; ++frame)
        UpdateImmediate(*system, 0.1f, 0, 0, FrameTime(0.1f, 0.1f));
    EXPECT_EQ(storage.GetParticleCount(), 0u);
}

// The rotation modules add their angular speeds in every step (over lifetime, then by speed) and the
// step turns by them; the size pass scales the start size by the size over lifetime factor.
TEST_F(ParticleUpdateTest, RotationAndSizeModulesActInTheStep)
{
    struct Case
    {
        bool lifetime, bySpeed, size;
        float wantRotation, wantSize;
    };
    // Each frame is one step of 0.1 s. Rotation over lifetime adds 3 × 0.1 = 0.3, rotation by
    // speed adds 1 × 0.1, and together they add 0.4. The start size of 2 stays as it is without
    // the size module and is halved with it.
    const Case cases[] = {
        {true, false, false, 0.3f, 2.0f},
        {false, true, false, 0.1f, 2.0f},
        {true, true, true, 0.4f, 1.0f},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakePlaying(0.0f);
        ParticleModuleSet& modules = system->GetModules();
        modules.rotation.enabled = c.lifetime;
        MinMaxCurveInit(modules.rotation.curve, kCurveModeConstant, 3.0f);
        modules.rotationBySpeed.enabled = c.bySpeed;
        MinMaxCurveInit(modules.rotationBySpeed.curve, kCurveModeConstant, 1.0f);
        modules.size.enabled = c.size;
        MinMaxCurveInit(modules.size.curve, kCurveModeConstant, 0.5f);
        AddParticles(*system, 1, 1.0f, 10.0f);
        ParticleStorage& storage = system->GetParticles();
        // The rotational speed and size arrays are optional parts of the storage. They have to be
        // switched on before the lines below write to them.
        EnableRotationalSpeed(storage);
        EnableSize(storage);
        storage.rotation[2][0] = 0.0f;
        storage.rotationalSpeed[2][0] = 0.0f;
        storage.startSize[0][0] = 2.0f;
        // A seed whose direction draw is above the default threshold 0.
        storage.randomSeed[0] = 1u;
        // Guards the choice of seed: a draw above the threshold turns the particle in the positive
        // direction, which the expected angles rely on.
        ASSERT_GT(ParticleRandom01(1u, kInitialModuleRotationDirectionStream), 0.0f);
        UpdateImmediate(*system, 0.1f, 0, 0, FrameTime(0.1f, 0.1f));
        ASSERT_EQ(storage.GetParticleCount(), 1u);
        EXPECT_NEAR(storage.rotation[2][0], c.wantRotation, 1e-5f)
            << c.lifetime << c.bySpeed << c.size << " angular speed " << storage.rotationalSpeed[2][0];
        EXPECT_FLOAT_EQ(storage.size[0][0], c.wantSize) << c.lifetime << c.bySpeed << c.size;
    }
}

// Rotation over lifetime alone, in each curve form, on six particles of their own seeds: every
// step adds sign · ω(t) · dt to a particle's angle, ω read at the age the particle has when the step
// starts, r drawn from the seed on the module's stream and the sign from the direction stream
// against the main module's threshold. The model is worked in double precision here and compared
// after the first, second and tenth step.
TEST_F(ParticleUpdateTest, RotationOverLifetimeTurnsEachParticleByItsOwnRateStepByStep)
{
    using namespace particle_reference;
    const float dt = 0.05f;
    const float lifetime = 1.0f;
    const size_t count = 6;
    // One generator serves all curve forms, so each form gets other curves but every run of the
    // test gets the same ones. Adding a form or a draw changes the curves of the forms after it.
    RefRandom random(2027u);
    for (CurveForm form : kAllCurveForms)
    {
        SCOPED_TRACE(int(form));
        ParticleSystem* system = MakePlaying(0.0f);
        ParticleModuleSet& modules = system->GetModules();
        // At 0.5 a particle turns one way or the other depending on its own draw. The assertion
        // further down makes sure that these six seeds contain both directions.
        modules.initial.randomizeRotationDirection = 0.5f;
        modules.rotation.enabled = true;
        const ModelCurve model = RandomModelCurve(random, form, 2, -3.0, 3.0);
        ApplyModelCurve(modules.rotation.curve, model);
        AddParticles(*system, count, 1.0f, lifetime);
        ParticleStorage& storage = system->GetParticles();
        EnableRotationalSpeed(storage);
        std::vector<double> angle(count, 0.0), r(count), sign(count);
        for (size_t i = 0; i < count; ++i)
        {
            storage.randomSeed[i] = 0x9E3779B9u * uint32_t(i + 1);
            storage.rotation[2][i] = 0.0f;
            storage.rotationalSpeed[2][i] = 0.0f;
            // Repeats the module's draw: the seed plus the module's stream offset starts a
            // generator, and the low 23 bits of its first value are scaled to a fraction. The
            // product is made in float, as in the simulation, and widened afterwards. The offsets
            // are written out here, so changing a stream in the modules means changing it here as
            // well.
            r[i] = double(float(RefRandom(storage.randomSeed[i] + 0x6AED452Eu).Next() & 0x7FFFFFu) *
                          std::bit_cast<float>(kParticleRandomFactorBits));
            const float d = float(RefRandom(storage.randomSeed[i] + 0xFF2BB1A4u).Next() & 0x7FFFFFu) *
                            std::bit_cast<float>(kParticleRandomFactorBits);
            sign[i] = d > 0.5f ? 1.0 : -1.0;
        }
        ASSERT_NE(*std::min_element(sign.begin(), sign.end()), *std::max_element(sign.begin(), sign.end()))
            << "the seeds give both directions";
        for (int step = 1; step <= 10; ++step)
        {
            // The rate is read at the age before the step, so step 1 uses 0 and step 10 uses 0.45.
            // Reading it after the step would shift every angle by one step.
            const double t = double(step - 1) * dt / lifetime;
            for (size_t i = 0; i < count; ++i)
                angle[i] += sign[i] * ModelValue(model, t, r[i]) * dt;
            // A delta of 0.05 under a maximum of 0.1 makes each call exactly one step, which keeps
            // the model and the simulation in lockstep. After ten steps the particles have reached
            // half their life, so none is removed.
            UpdateImmediate(*system, dt, 0, 0, FrameTime(dt, 0.1f));
            ASSERT_EQ(storage.GetParticleCount(), count);
            // The model has to be advanced in every step, but comparing the first, second and
            // tenth is enough to show a wrong start, a wrong step and a growing drift.
            if (step != 1 && step != 2 && step != 10)
                continue;
            for (size_t i = 0; i < count; ++i)
                EXPECT_NEAR(storage.rotation[2][i], angle[i], 1e-5) << "step " << step << " particle " << i;
        }
    }
}

// Size over lifetime alone, in each curve form: after every frame a particle's size is its start
// size times max(0, v(t)), v read at the age the particle has at the end of the frame and r drawn
// from its seed on the module's stream. The curves reach below zero, so some sizes are clamped.
TEST_F(ParticleUpdateTest, SizeOverLifetimeScalesEachStartSizeByTheCurveAtTheParticlesAge)
{
    using namespace particle_reference;
    const float dt = 0.05f;
    const float lifetime = 1.0f;
    const size_t count = 6;
    RefRandom random(61u);
    bool clamped = false;
    for (CurveForm form : kAllCurveForms)
    {
        SCOPED_TRACE(int(form));
        ParticleSystem* system = MakePlaying(0.0f);
        ParticleModuleSet& modules = system->GetModules();
        modules.size.enabled = true;
        const ModelCurve model = RandomModelCurve(random, form, 2, -1.0, 3.0);
        ApplyModelCurve(modules.size.curve, model);
        AddParticles(*system, count, 1.0f, lifetime);
        ParticleStorage& storage = system->GetParticles();
        EnableSize(storage);
        std::vector<double> r(count);
        for (size_t i = 0; i < count; ++i)
        {
            storage.randomSeed[i] = 0x2545F491u * uint32_t(i + 3);
            // The start sizes run from 0.5 to 1.75, so a size taken from the wrong particle does
            // not match.
            storage.startSize[0][i] = 0.5f + 0.25f * float(i);
            r[i] = double(float(RefRandom(storage.randomSeed[i] + 0x8D2C8431u).Next() & 0x7FFFFFu) *
                          std::bit_cast<float>(kParticleRandomFactorBits));
        }
        for (int step = 1; step <= 10; ++step)
        {
            UpdateImmediate(*system, dt, 0, 0, FrameTime(dt, 0.1f));
            ASSERT_EQ(storage.GetParticleCount(), count);
            // Unlike rotation, size is read at the age after the step: step 1 uses 0.05 and step
            // 10 uses 0.5. A size does not build up over steps, so each check stands on its own.
            const double t = double(step) * dt / lifetime;
            for (size_t i = 0; i < count; ++i)
            {
                if (step != 1 && step != 2 && step != 10)
                    continue;
                const double v = ModelValue(model, t, r[i]);
                // Remembers whether a negative curve value was ever compared. Without one, the
                // clamp at zero would go untested and the final expectation would fail.
                clamped |= v < 0.0;
                EXPECT_NEAR(storage.size[0][i], double(storage.startSize[0][i]) * std::max(0.0, v), 1e-5)
                    << "step " << step << " particle " << i;
            }
        }
    }
    EXPECT_TRUE(clamped) << "some particle's curve value lies below zero";
}

// Rotation by speed and size by speed alone, in each curve form: a particle's speed |v + w| maps to
// t = clamp((speed − 1.5) / 3, 0, 1) through the range (1.5, 4.5), so of the speeds 1 to 6 the
// first and the last two sit at the clamps. Rotation by speed adds sign · ω(t) · dt each step, size
// by speed makes the size the start size times max(0, v(t)); r is drawn on each module's stream.
TEST_F(ParticleUpdateTest, TheBySpeedModulesMapEachParticlesSpeedThroughTheRange)
{
    using namespace particle_reference;
    // A form is run once for each of the two modules, and only the module under test is enabled.
    // The generator runs on across both, so the curves for size differ from those for rotation.
    const float dt = 0.05f;
    const size_t count = 6;
    RefRandom random(8u);
    for (bool rotation : {true, false})
    {
        for (CurveForm form : kAllCurveForms)
        {
            SCOPED_TRACE(std::string(rotation ? "rotation" : "size") + " form " + std::to_string(int(form)));
            ParticleSystem* system = MakePlaying(0.0f);
            ParticleModuleSet& modules = system->GetModules();
            modules.initial.randomizeRotationDirection = 0.5f;
            const ModelCurve model = RandomModelCurve(random, form, 2, -1.0, 3.0);
            if (rotation)
            {
                modules.rotationBySpeed.enabled = true;
                modules.rotationBySpeed.range = Vector2f(1.5f, 4.5f);
                ApplyModelCurve(modules.rotationBySpeed.curve, model);
            }
            else
            {
                modules.sizeBySpeed.enabled = true;
                modules.sizeBySpeed.range = Vector2f(1.5f, 4.5f);
                ApplyModelCurve(modules.sizeBySpeed.curve, model);
            }
            // Particle i moves along x at i + 1.
            AddParticles(*system, count, 1.0f, 10.0f);
            ParticleStorage& storage = system->GetParticles();
            EnableRotationalSpeed(storage);
            EnableSize(storage);
            std::vector<double> angle(count, 0.0), v(count), sign(count);
            // Each module draws on its own stream, so the same seed gives a different factor for
            // rotation than for size.
            const uint32_t stream = rotation ? 0xDEC4AEA1u : 0xF3857F6Fu;
            for (size_t i = 0; i < count; ++i)
            {
                storage.randomSeed[i] = 0x85EBCA6Bu * uint32_t(i + 1);
                storage.rotation[2][i] = 0.0f;
                storage.rotationalSpeed[2][i] = 0.0f;
                storage.startSize[0][i] = 1.0f + 0.5f * float(i);
                const double r = double(float(RefRandom(storage.randomSeed[i] + stream).Next() & 0x7FFFFFu) *
                                        std::bit_cast<float>(kParticleRandomFactorBits));
                const float d = float(RefRandom(storage.randomSeed[i] + 0xFF2BB1A4u).Next() & 0x7FFFFFu) *
                                std::bit_cast<float>(kParticleRandomFactorBits);
                sign[i] = d > 0.5f ? 1.0 : -1.0;
                // Speed 1 gives -0.17 and is clamped to 0, speeds 2, 3 and 4 give about 0.17, 0.5
                // and 0.83, and speeds 5 and 6 are clamped to 1.
                const double t = std::clamp((double(i + 1) - 1.5) / 3.0, 0.0, 1.0);
                // Nothing changes the particles' speeds here, so the curve value is worked out
                // once and used in all ten steps.
                v[i] = ModelValue(model, t, r);
            }
            for (int step = 1; step <= 10; ++step)
            {
                for (size_t i = 0; i < count; ++i)
                    angle[i] += sign[i] * v[i] * dt;
                UpdateImmediate(*system, dt, 0, 0, FrameTime(dt, 0.1f));
                ASSERT_EQ(storage.GetParticleCount(), count);
                if (step != 1 && step != 2 && step != 10)
                    continue;
                for (size_t i = 0; i < count; ++i)
                {
                    if (rotation)
                        EXPECT_NEAR(storage.rotation[2][i], angle[i], 1e-5)
                            << "step " << step << " particle " << i;
                    else
                        EXPECT_NEAR(storage.size[0][i], double(storage.startSize[0][i]) * std::max(0.0, v[i]),
                                    1e-5)
                            << "step " << step << " particle " << i;
                }
            }
        }
    }
}

// Linear velocity over lifetime alone, in each curve form: every step a particle moves by
// (v + w(t)) · dt, w the x, y and z curves at the age it has when the step starts, their random
// factors the first, second and third draws of its seed's sequence on the linear stream.
TEST_F(ParticleUpdateTest, VelocityOverLifetimeMovesEachParticleByItsOwnCurvesStepByStep)
{
    using namespace particle_reference;
    const float dt = 0.05f;
    const float lifetime = 1.0f;
    const size_t count = 6;
    RefRandom random(404u);
    for (CurveForm form : kAllCurveForms)
    {
        SCOPED_TRACE(int(form));
        ParticleSystem* system = MakePlaying(0.0f);
        VelocityModule& velocity = system->GetModules().velocity;
        velocity.enabled = true;
        ModelCurve model[3];
        // Listing the curves in the order x, y, z lets one index serve the curve, the model and
        // the random factor of an axis.
        MinMaxCurve* curves[3] = {&velocity.x, &velocity.y, &velocity.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            // One state for the three axes: the keyframe form of every axis then has two curves.
            model[axis] = RandomModelCurve(random, form, 2, -3.0, 3.0);
            ApplyModelCurve(*curves[axis], model[axis]);
        }
        AddParticles(*system, count, 1.0f, lifetime);
        ParticleStorage& storage = system->GetParticles();
        std::vector<std::array<double, 3>> position(count), r(count);
        for (size_t i = 0; i < count; ++i)
        {
            storage.randomSeed[i] = 0xC2B2AE35u * uint32_t(i + 1);
            // One generator per particle supplies all three factors, so the draws have to be taken
            // in the order x, y, z. Starting a new generator for each axis would give all axes the
            // same factor.
            RefRandom sequence(storage.randomSeed[i] + 0xE0FBD834u);
            for (int axis = 0; axis < 3; ++axis)
            {
                position[i][axis] = 0.0;
                r[i][axis] = double(float(sequence.Next() & 0x7FFFFFu) *
                                    std::bit_cast<float>(kParticleRandomFactorBits));
            }
        }
        for (int step = 1; step <= 10; ++step)
        {
            const double t = double(step - 1) * dt / lifetime;
            for (size_t i = 0; i < count; ++i)
                for (int axis = 0; axis < 3; ++axis)
                {
                    // AddParticles gives speed along x only. In y and z a particle moves by the
                    // module's curves alone.
                    const double v = axis == 0 ? double(i + 1) : 0.0;
                    // The curve value is added for the move of this step and does not flow into v.
                    // The module's velocity is therefore not summed up from step to step.
                    position[i][axis] += (v + ModelValue(model[axis], t, r[i][axis])) * dt;
                }
            UpdateImmediate(*system, dt, 0, 0, FrameTime(dt, 0.1f));
            ASSERT_EQ(storage.GetParticleCount(), count);
            if (step != 1 && step != 2 && step != 10)
                continue;
            for (size_t i = 0; i < count; ++i)
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(storage.position[axis][i], position[i][axis], 1e-5)
                        << "step " << step << " particle " << i << " axis " << axis;
        }
    }
}

// Size over lifetime on three-dimensional sizes: with separate axes each axis takes its own curve
// (x the module's curve, then y and z), without them all three take the curve; one random factor of
// the particle serves every axis.
TEST_F(ParticleUpdateTest, SizeOverLifetimeOnThreeAxesTakesACurvePerAxisOnlyWithSeparateAxes)
{
    using namespace particle_reference;
    const float dt = 0.05f;
    const size_t count = 5;
    RefRandom random(913u);
    for (bool separate : {false, true})
    {
        for (CurveForm form : kAllCurveForms)
        {
            SCOPED_TRACE(std::string(separate ? "separate" : "one curve") + " form " +
                         std::to_string(int(form)));
            ParticleSystem* system = MakePlaying(0.0f);
            // Start sizes per axis keep the three size arrays on for both settings of the module.
            system->GetModules().initial.size3D = true;
            SizeModule& size = system->GetModules().size;
            size.enabled = true;
            // The y and z curves are set in both runs. When the axes are not separate they have to
            // be ignored, and since they differ from the x curve, using one by mistake shows in
            // the sizes.
            size.separateAxes = separate;
            ModelCurve model[3];
            MinMaxCurve* curves[3] = {&size.curve, &size.y, &size.z};
            for (int axis = 0; axis < 3; ++axis)
            {
                model[axis] = RandomModelCurve(random, form, 2, 0.0, 3.0);
                ApplyModelCurve(*curves[axis], model[axis]);
            }
            AddParticles(*system, count, 1.0f, 1.0f);
            ParticleStorage& storage = system->GetParticles();
            // The second call extends the sizes to y and z, which the loop below writes for every
            // particle.
            EnableSize(storage);
            Enable3DSize(storage);
            std::vector<double> r(count);
            for (size_t i = 0; i < count; ++i)
            {
                storage.randomSeed[i] = 0x27D4EB2Fu * uint32_t(i + 5);
                // Particle 0 starts at 1, 1.5 and 2, so exchanged axes do not go unnoticed.
                for (int axis = 0; axis < 3; ++axis)
                    storage.startSize[axis][i] = 1.0f + 0.5f * float(axis) + 0.25f * float(i);
                r[i] = double(float(RefRandom(storage.randomSeed[i] + 0x8D2C8431u).Next() & 0x7FFFFFu) *
                              std::bit_cast<float>(kParticleRandomFactorBits));
            }
            for (int step = 1; step <= 10; ++step)
            {
                UpdateImmediate(*system, dt, 0, 0, FrameTime(dt, 0.1f));
                ASSERT_EQ(storage.GetParticleCount(), count);
                if (step != 1 && step != 2 && step != 10)
                    continue;
                const double t = double(step) * dt;
                for (size_t i = 0; i < count; ++i)
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        // Without separate axes every axis is compared with the first model. The
                        // factor r[i] is the same for all axes in both settings.
                        const ModelCurve& c = model[separate ? axis : 0];
                        EXPECT_NEAR(
                            storage.size[axis][i],
                            double(storage.startSize[axis][i]) * std::max(0.0, ModelValue(c, t, r[i])), 1e-5)
                            << "step " << step << " particle " << i << " axis " << axis;
                    }
            }
        }
    }
}

TEST_F(ParticleUpdateTest, GravityAcceleratesParticlesEachStep)
{
    ParticleSystem* system = MakePlaying(0.0f);
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    MinMaxCurveInit(system->GetModules().initial.gravityModifier, kCurveModeConstant, 0.5f);
    AddParticles(*system, 1, 1.0f, 10.0f);
    system->GetParticles().velocity[1][0] = 3.0f;
    // The model: each step adds g·m·dt to the velocity, then moves by the new velocity.
    double vy = 3.0, py = 0.0;
    const double g = -9.81 * 0.5;
    // With the default maximum of 0.03, each frame of 0.1 runs as four steps of 0.025. The model
    // takes the same four, because the position depends on the step size.
    const float dt = 0.1f / 4.0f;
    for (int frame = 0; frame < 20; ++frame)
    {
        UpdateImmediate(*system, 0.1f, 0, 0, FrameTime(0.1f));
        for (int step = 0; step < 4; ++step)
        {
            // The order counts. After the 2 s simulated here, moving by the updated velocity gives
            // y ≈ -3.93, while the exact parabola gives -3.81. That gap is far wider than the
            // tolerance, so a change of the integration order fails the test.
            vy += g * dt;
            py += vy * dt;
        }
    }
    const ParticleStorage& storage = system->GetParticles();
    ASSERT_EQ(storage.GetParticleCount(), 1u);
    EXPECT_NEAR(storage.velocity[1][0], vy, 1e-4 * std::fabs(vy));
    EXPECT_NEAR(storage.position[1][0], py, 1e-4 * std::fabs(py));
    EXPECT_NEAR(storage.position[0][0], 2.0, 1e-4) << "x moves at its constant 1 m/s";
}

TEST_F(ParticleUpdateTest, UnscaledTimeKeepsMovingWhileTheScaleIsZero)
{
    ParticleSystem* scaled = MakePlaying();
    ParticleSystem* unscaled = MakePlaying();
    unscaled->GetParameters().useUnscaledTime = true;
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.Add(*scaled);
    manager.Add(*unscaled);
    ParticleFrameTime time = FrameTime(0.0f);
    // Only the unscaled delta moves on, as when the game's time scale is zero. Both systems get
    // the same frame time, and each picks its delta by its own parameter.
    time.unscaledDeltaTime = 0.02f;
    ScheduleAll(manager, time, 1.0f);
    FinishSystems(manager, time);
    EXPECT_EQ(scaled->GetState().time, 0.0f);
    EXPECT_NEAR(unscaled->GetState().time, 0.02f, 1e-7f);
}

TEST_F(ParticleUpdateTest, ANonFiniteTimeSimulatesNothing)
{
    const float bad[] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                         -std::numeric_limits<float>::infinity()};
    for (float dt : bad)
    {
        ParticleSystem* system = MakePlaying();
        AddParticles(*system, 1, 1.0f, 2.0f);
        LogCapture capture;
        // A value that is not finite must not reach the state: once the time or a position is
        // infinite or NaN, later frames cannot bring it back. The frame is dropped whole, with one
        // message.
        UpdateImmediate(*system, dt, 0, 0, FrameTime(dt));
        EXPECT_EQ(capture.Count("non-finite"), 1u) << dt;
        EXPECT_EQ(system->GetState().time, 0.0f) << dt;
        EXPECT_EQ(system->GetState().timeToSimulate, 0.0f) << dt;
        EXPECT_EQ(system->GetParticles().position[0][0], 0.0f) << dt;
    }
}

TEST_F(ParticleUpdateTest, AHugeTimeEndsTheLoopWithThePrecisionError)
{
    ParticleSystem* system = MakePlaying();
    ParticleSystemState& s = system->GetState();
    s.firstUpdatePending = false;
    // Neighbouring floats near 1e30 are about 7.6e22 apart, so subtracting a step of 1 s leaves
    // the value unchanged and the loop would never end.
    s.timeToSimulate = 1e30f;
    StepLog log{{}, &s};
    ParticleUpdateJob job;
    job.system = system;
    job.parameters = &system->GetParameters();
    job.state = &s;
    job.stepObserver = &RecordStep;
    job.stepObserverData = &log;
    LogCapture capture;
    ParticleStepLoop(job, system->GetParticles(), 0.02f, 0);
    EXPECT_EQ(capture.Count("Precision issue"), 1u);
    // One step runs before the loop can see that the remaining time did not shrink. It then
    // reports the error and clears the time, so the next frame starts fresh.
    EXPECT_EQ(log.steps.size(), 1u);
    EXPECT_EQ(s.timeToSimulate, 0.0f);
}

TEST(ParticleCollisionBudget, SharesTheRaycastBudget)
{
    struct Case
    {
        std::vector<int32_t> quality;
        std::vector<int32_t> counts;
        int32_t budget;
        std::vector<int32_t> expected;
    };
    // In the first case 100 / 3 gives everyone 33. The first system needs only 10, so 24 are left
    // over; in list order the second takes 17 to reach its 50 and the third gets the last 7. A
    // system of quality 0 is served in full without touching the budget, even where its count of
    // 500 exceeds the whole 20.
    const Case cases[] = {
        {{1, 1, 1}, {10, 50, 200}, 100, {10, 50, 40}}, // 10, 33, 33 then 0, 17, 7
        {{2, 1}, {10, 10}, 100, {10, 10}},             // more than enough
        {{1, 1}, {100, 100}, 0, {0, 0}},               // nothing to share
        {{0, 1, 1}, {500, 30, 30}, 20, {500, 10, 10}}, // high quality takes its count
        {{1, 1, 1}, {5, 5, 5}, 2, {2, 0, 0}},          // share 0, the rest in list order
    };
    for (const Case& c : cases)
    {
        std::vector<ParticleCollisionShare> shares;
        // The -1 is no valid share, so an entry that was left out of the sharing shows up in the
        // comparison.
        for (size_t i = 0; i < c.quality.size(); ++i)
            shares.push_back({c.quality[i], c.counts[i], -1});
        ShareCollisionBudget(shares.data(), shares.size(), c.budget);
        for (size_t i = 0; i < shares.size(); ++i)
            EXPECT_EQ(shares[i].budget, c.expected[i]) << "budget " << c.budget << " system " << i;
    }
}

TEST_F(ParticleUpdateTest, WorldCollisionBudgetsFollowQualityAndFrames)
{
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    const int32_t counts[] = {10, 50, 200};
    ParticleSystem* systems[3];
    for (int i = 0; i < 3; ++i)
    {
        systems[i] = MakePlaying();
        // The particles stand still and live long. Only their number matters, since it is the
        // number of queries a system asks for.
        AddParticles(*systems[i], size_t(counts[i]), 0.0f, 100.0f);
        CollisionModule& collision = systems[i]->GetModules().collision;
        collision.enabled = true;
        collision.type = kParticleCollisionWorld;
        collision.quality = 1;
        manager.Add(*systems[i]);
    }
    ParticleCollisionBudgetUpdate(manager, 100);
    EXPECT_EQ(systems[0]->collisionBudget, 10);
    EXPECT_EQ(systems[1]->collisionBudget, 50);
    EXPECT_EQ(systems[2]->collisionBudget, 40);

    // Low quality: one frame in five has queries.
    systems[0]->GetModules().collision.quality = 2;
    systems[1]->GetModules().collision.enabled = false;
    systems[2]->GetModules().collision.enabled = false;
    std::vector<int32_t> budgets;
    for (int frame = 0; frame < 10; ++frame)
    {
        ParticleCollisionBudgetUpdate(manager, 100);
        budgets.push_back(systems[0]->collisionBudget);
    }
    const std::vector<int32_t> expected = {0, 0, 0, 0, 10, 0, 0, 0, 0, 10};
    EXPECT_EQ(budgets, expected);
}

TEST_F(ParticleUpdateTest, AddAndRemoveKeepActiveIndices)
{
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    ParticleSystem* a = MakePlaying();
    ParticleSystem* b = MakePlaying();
    ParticleSystem* c = MakePlaying();
    manager.Add(*a);
    manager.Add(*b);
    manager.Add(*c);
    // Adding a system that is already listed changes nothing, so the count stays at 3.
    manager.Add(*b);
    EXPECT_EQ(manager.GetCount(), 3u);
    // Removal moves the last system into the gap: c goes from index 2 to 0 and b keeps 1. The
    // order of the list is not kept, and the moved system's stored index has to be updated with
    // it.
    manager.Remove(*a);
    EXPECT_EQ(a->activeIndex, -1);
    EXPECT_EQ(c->activeIndex, 0);
    EXPECT_EQ(manager.GetSystem(0), c);
    EXPECT_EQ(b->activeIndex, 1);
    // A system with index -1 is not listed, and removing it again must not disturb the others.
    manager.Remove(*a);
    EXPECT_EQ(manager.GetCount(), 2u);
}

// Every system's time, counters and particle arrays, for comparing runs.
std::vector<float> Snapshot(const std::vector<ParticleSystem*>& systems)
{
    // The values are flattened into floats so that two runs can be compared as raw memory. The
    // layout depends on the particle counts, so runs whose counts differ usually differ in length
    // as well. The first value is the first system's time, which the caller relies on.
    std::vector<float> out;
    for (ParticleSystem* system : systems)
    {
        const ParticleSystemState& s = system->GetState();
        out.push_back(s.time);
        out.push_back(s.timeToSimulate);
        out.push_back(float(s.cycleCount));
        out.push_back(float(s.playState));
        const ParticleStorage& storage = system->GetParticles();
        out.push_back(float(storage.GetParticleCount()));
        for (size_t i = 0; i < storage.GetParticleCount(); ++i)
        {
            out.push_back(storage.position[0][i]);
            out.push_back(storage.agePercent[i]);
        }
    }
    return out;
}

std::vector<float> RunFrames(std::vector<ParticleSystem*>& systems, int workers)
{
    // The job system lives for this run only. The systems stay in the manager's list afterwards,
    // and the caller has to remove them.
    JobSystemCreateWithWorkers(workers);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    for (ParticleSystem* system : systems)
        manager.Add(*system);
    for (int frame = 0; frame < 30; ++frame)
    {
        const ParticleFrameTime time = FrameTime(1.0f / 60.0f);
        ScheduleAll(manager, time, 1.0f);
        FinishSystems(manager, time);
    }
    std::vector<float> result = Snapshot(systems);
    // Waits for any outstanding job before the workers are destroyed.
    SyncAllSystems();
    JobSystemDestroy();
    return result;
}

TEST_F(ParticleUpdateTest, JobsAtOneAndFourWorkersGiveEqualState)
{
    std::vector<float> results[2];
    const int workers[2] = {1, 4};
    for (int run = 0; run < 2; ++run)
    {
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 12; ++i)
        {
            ParticleSystem* system = MakePlaying();
            // Varied durations, speeds and particle counts make the jobs unequal in length, so
            // with four workers they finish in changing order. Systems 0, 3, 6 and 9 do not loop,
            // and some of them finish during the run.
            system->GetParameters().lengthInSec = 0.2f + 0.05f * float(i);
            system->GetParameters().looping = (i % 3) != 0;
            system->GetParameters().simulationSpeed = 0.5f + 0.25f * float(i % 4);
            AddParticles(*system, size_t(4 + i), 0.5f, 0.3f + 0.02f * float(i));
            // The same shape draws in both runs (the play seed is picked anew for each system).
            system->GetModules().shape.ResetSeed(uint32_t(100 + i));
            systems.push_back(system);
        }
        results[run] = RunFrames(systems, workers[run]);
        // Without this the second run would go on updating the first run's systems. Removing a
        // system that has already left the list does no harm.
        for (ParticleSystem* system : systems)
            GetParticleSystemManagerPtr()->Remove(*system);
    }
    ASSERT_FALSE(results[0].empty());
    // The systems moved: the first one's time is past its start.
    EXPECT_GT(results[0][0], 0.0f);
    ASSERT_EQ(results[0].size(), results[1].size());
    // Compared bit by bit and without a tolerance: each system's result must not depend on which
    // thread ran it or in what order.
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)), 0);
}
} // namespace

namespace
{
TEST_F(ParticleUpdateTest, SubEmittersRunAfterTheirParentWithoutEmitting)
{
    ParticleSystem* parent = MakePlaying();
    ParticleSystem* child = MakePlaying();
    ParticleSystem* other = MakePlaying();
    SubModule& sub = parent->GetModules().sub;
    sub.enabled = true;
    sub.subEmitters.resize(1);
    sub.subEmitters[0].emitter = child;
    // The child is stopped and not added to the manager here. ScheduleAll finds it through its
    // parent and lists it.
    child->GetState().playState = kParticlePlayStateStopped;
    AddParticles(*child, 1, 1.0f, 10.0f);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.Add(*parent);
    manager.Add(*other);

    JobSystemCreateWithWorkers(2);
    for (int frame = 0; frame < 3; ++frame)
    {
        const ParticleFrameTime time = FrameTime(0.02f);
        ScheduleAll(manager, time, 1.0f);
        // Checked between scheduling and finishing: the flags are set on the main thread while the
        // frame is being scheduled. stopEmitting keeps the child from emitting at its own rate, so
        // it only simulates the particles it has.
        EXPECT_TRUE(child->GetState().isSubEmitterChild);
        EXPECT_TRUE(child->GetState().stopEmitting);
        EXPECT_GE(child->activeIndex, 0) << "a sub-emitter joins the list while its parent runs";
        FinishSystems(manager, time);
    }
    JobSystemDestroy();
    EXPECT_NEAR(parent->GetState().time, 0.06f, 1e-6f);
    // The first frame's record was built while the sub-emitter was still stopped: no time for it.
    EXPECT_NEAR(child->GetParticles().position[0][0], 0.04f, 1e-6f) << "the sub-emitter's particles move";
}

// Through the update: each parent particle emits into its birth sub-emitter at the child's rate
// over the time it has lived (the window's fraction carried from step to step), and a child on an
// inactive object gets nothing.
TEST_F(ParticleUpdateTest, BirthSubEmittersEmitOverEachParentsLife)
{
    for (const bool active : {true, false})
    {
        SCOPED_TRACE(active ? "active child" : "inactive child");
        ParticleSystem* parent = MakePlaying(40.0f);
        ParticleSystem* child = MakePlaying(100.0f);
        child->GetState().playState = kParticlePlayStateStopped;
        MinMaxCurveInit(child->GetParameters().startDelay, kCurveModeConstant, 0.0f);
        // Lifts the cap far above the expected number of births, so that the count reflects the
        // emission alone.
        child->GetModules().initial.maxNumParticles = 100000;
        SubModule& sub = parent->GetModules().sub;
        sub.enabled = true;
        SubEmitterData data;
        data.emitter = child;
        data.type = kSubEmitterBirth;
        sub.subEmitters.push_back(data);
        // Deactivates the child's object after the link is made, so the parent still refers to it
        // and the update has to skip it.
        if (!active)
            GameObjectSetActive(*child->GetGameObjectPtr(), false);

        for (int frame = 0; frame < 10; ++frame)
            UpdateImmediate(*parent, 0.05f, 0, 0, FrameTime(0.05f));

        const ParticleStorage& parents = parent->GetParticles();
        ASSERT_GT(parents.GetParticleCount(), 10u);
        // The storage keeps one carried fraction per particle for the birth sub-emitter. An
        // inactive child needs none, so none is set up.
        EXPECT_EQ(parents.emitAccumulatorCount, active ? 1 : 0);
        double model = 0.0;
        for (size_t i = 0; i < parents.GetParticleCount(); ++i)
            model += 100.0 * double(parents.agePercent[i]) * 0.01 / double(parents.invStartLifetime[i]);
        const double births = double(child->GetParticles().GetParticleCount());
        // Each parent carries a fraction of a particle that is not emitted yet, so the total may
        // be off by up to one for each parent.
        if (active)
            EXPECT_NEAR(births, model, double(parents.GetParticleCount()));
        else
            EXPECT_EQ(births, 0.0);
    }
}

TEST_F(ParticleUpdateTest, ASubEmitterOfTwoParentsIsReported)
{
    ParticleSystem* first = MakePlaying();
    ParticleSystem* second = MakePlaying();
    ParticleSystem* shared = MakePlaying();
    for (ParticleSystem* parent : {first, second})
    {
        SubModule& sub = parent->GetModules().sub;
        sub.enabled = true;
        sub.subEmitters.resize(1);
        sub.subEmitters[0].emitter = shared;
    }
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.Add(*first);
    manager.Add(*second);
    JobSystemCreateWithWorkers(2);
    // Starts before the frame is scheduled, so that messages from scheduling are counted too. The
    // second parent to reach the shared system causes the single report.
    LogCapture capture;
    const ParticleFrameTime time = FrameTime(0.02f);
    ScheduleAll(manager, time, 1.0f);
    FinishSystems(manager, time);
    JobSystemDestroy();
    EXPECT_EQ(capture.Count("Sub-emitters must be children of the system that spawns them"), 1u);
}

// A list that leads back into itself is walked once round: every system of the chain runs once a
// frame and the system met again is reported once a frame.
TEST_F(ParticleUpdateTest, ASubEmitterCycleRunsOnceRoundWithOneMessageAFrame)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> links; // parent, sub-emitter among systems 0, 1, 2
    };
    // In the first case the walk goes 0, 1, 2 and meets 1 again; in the second it comes back to 0.
    // In the third, system 0 lists itself, which is reported, and the walk still goes on to system
    // 1. System 2 has no link there.
    const Case cases[] = {
        {"into the middle", {{0, 1}, {1, 2}, {2, 1}}},
        {"back to the root", {{0, 1}, {1, 2}, {2, 0}}},
        {"itself", {{0, 0}, {0, 1}}},
    };
    JobSystemCreateWithWorkers(2);
    for (const Case& c : cases)
    {
        ParticleSystem* systems[3] = {MakePlaying(), MakePlaying(), MakePlaying()};
        for (const auto& link : c.links)
        {
            SubModule& sub = systems[link.first]->GetModules().sub;
            sub.enabled = true;
            SubEmitterData data;
            data.emitter = systems[link.second];
            data.type = kSubEmitterDeath;
            sub.subEmitters.push_back(data);
        }
        // Particles that die in the first frame, so the death path runs along the chain.
        for (ParticleSystem* system : systems)
            AddParticles(*system, 2, 1.0f, 0.01f);
        ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
        // Only the root is added. The others have to be reached through the links.
        manager.Add(*systems[0]);
        for (int frame = 0; frame < 3; ++frame)
        {
            // A new capture for every frame, so the expected count of 1 holds per frame and not
            // for the whole run.
            LogCapture capture;
            const ParticleFrameTime time = FrameTime(0.02f);
            ScheduleAll(manager, time, 1.0f);
            FinishSystems(manager, time);
            EXPECT_EQ(capture.Count("Sub-emitters must be children of the system that spawns them"), 1u)
                << c.name << " frame " << frame;
        }
        EXPECT_NEAR(systems[0]->GetState().time, 0.06f, 1e-6f) << c.name;
        // The root runs as an ordinary system even where a link leads back to it. Marking it as a
        // child would stop its own emission.
        EXPECT_FALSE(systems[0]->GetState().isSubEmitterChild) << c.name;
        // The chain's sub-emitters ran from the second frame on.
        for (ParticleSystem* system : systems)
            if (system != systems[0] && system->GetState().isSubEmitterChild)
            {
                EXPECT_GT(system->GetState().time, 0.0f) << c.name;
            }
        for (ParticleSystem* system : systems)
        {
            // Clears and unlists all three, so the next case starts with an empty list and no
            // pending job.
            system->Stop(kParticleStopEmittingAndClear);
            manager.Remove(*system);
        }
    }
    JobSystemDestroy();
}
} // namespace

namespace
{
TEST_F(ParticleUpdateTest, MainThreadOperationsCompleteThePendingJobFirst)
{
    ParticleSystem* system = MakePlaying();
    AddParticles(*system, 64, 1.0f, 10.0f);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.Add(*system);
    JobSystemCreateWithWorkers(2);
    const ParticleFrameTime time = FrameTime(0.02f);
    ScheduleAll(manager, time, 1.0f);
    // From here until the sync, a worker may be writing to the system's state and particles. The
    // test must not read them before the job is complete.
    EXPECT_TRUE(system->jobPending);
    ParticleSystemSyncJobs(*system, true, time);
    EXPECT_FALSE(system->jobPending);
    EXPECT_NEAR(system->GetState().time, 0.02f, 1e-7f) << "the job's work is visible";
    // Particle 63 moves at 64 units per second, so one step of 0.02 s takes it to 1.28.
    EXPECT_NEAR(system->GetParticles().position[0][63], 64.0f * 0.02f, 1e-5f);

    ScheduleAll(manager, time, 1.0f);
    // Stopping with a job in flight has to wait for it first, because clearing the storage while a
    // worker writes to it would be a data race. The system is also unlisted at once, without a
    // call to FinishSystems.
    system->Stop(kParticleStopEmittingAndClear);
    EXPECT_FALSE(system->jobPending);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_EQ(system->activeIndex, -1);
    JobSystemDestroy();
}
} // namespace

namespace
{
TEST_F(ParticleUpdateTest, SettingAMainPropertyCompletesThePendingJob)
{
    ParticleSystem* system = MakePlaying();
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.Add(*system);
    JobSystemCreateWithWorkers(2);
    const ParticleFrameTime time = FrameTime(0.02f);
    ScheduleAll(manager, time, 1.0f);
    // As the checks below show, property 0 is the looping flag and property 28 the gravity
    // modifier's constant. One lives in the parameters and the other in a module, and a write to
    // either has to complete the running job first.
    system->SetMainProperty(0, 0.0f);
    EXPECT_FALSE(system->jobPending) << "the job reads looping too";
    EXPECT_FALSE(system->GetParameters().looping);
    ScheduleAll(manager, time, 1.0f);
    system->SetMainProperty(28, 2.0f);
    EXPECT_FALSE(system->jobPending);
    EXPECT_EQ(system->GetMainProperty(28), 2.0f);
    EXPECT_EQ(system->GetModules().initial.gravityModifier.scalar, 2.0f);
    // Leaves no job behind before the workers are destroyed.
    SyncAllSystems();
    JobSystemDestroy();
}
} // namespace

namespace
{
TEST_F(ParticleUpdateTest, AFixedStepKeepsTheRemainderForTheNextUpdate)
{
    ParticleSystem* system = MakePlaying();
    ParticleSystemState& s = system->GetState();
    s.firstUpdatePending = false;
    StepLog log{{}, &s};
    ParticleUpdateJob job;
    job.system = system;
    job.parameters = &system->GetParameters();
    job.state = &s;
    job.stepObserver = &RecordStep;
    job.stepObserverData = &log;
    struct Case
    {
        float timeToSimulate;
        size_t steps;
        float left;
    };
    // 0.05 holds two whole steps of 0.02 and keeps 0.01. 0.015 is less than one step, so nothing
    // runs and all of it waits for the next update. Exactly 0.02 still counts as a full step.
    const Case cases[] = {{0.05f, 2, 0.01f}, {0.015f, 0, 0.015f}, {0.02f, 1, 0.0f}};
    for (const Case& c : cases)
    {
        log.steps.clear();
        // Replaces what the previous case left over, so the cases do not influence each other.
        s.timeToSimulate = c.timeToSimulate;
        // The flag is what keeps the steps whole. In the long catch-up test the same loop runs
        // without it and uses up the remaining time completely, with a last step that may be
        // shorter.
        ParticleStepLoop(job, system->GetParticles(), 0.02f, kParticleUpdateFixedStep);
        EXPECT_EQ(log.steps.size(), c.steps) << c.timeToSimulate;
        for (const RecordedStep& step : log.steps)
            EXPECT_FLOAT_EQ(step.length, 0.02f);
        EXPECT_NEAR(s.timeToSimulate, c.left, 1e-6f) << c.timeToSimulate;
    }
}
} // namespace
