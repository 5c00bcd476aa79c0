/*
 * Tests how a time manager turns real seconds into game time, fixed steps and unscaled time, and
 * how it mends bad stored settings. The fixture installs a virtual clock and builds the object
 * tables and type registry anew for each test, then makes one manager. Clock tests mostly follow
 * one path: Load() reads settings, ResetTime() restarts the clocks, Frame() moves the virtual
 * clock and updates, and FixedSteps() drains the fixed steps that are due. A second fixture adds
 * conversions and class remapping, so that settings can also be read from serialized files in
 * either byte order and in another layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/WrittenFileReaders.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// A NaN compares unequal even to itself, so the tables use it as stored input and not as an
// expected value, which EXPECT_EQ could not match.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The four stored settings in their stored order.
struct Settings
{
    // The tables fill this struct by position, so the order of the fields fixes the meaning of
    // each brace list as well as the byte order in StoredBytes(). A default-constructed Settings
    // holds the manager's own defaults.
    float fixedStep = kDefaultFixedTimeStep;
    float maximumStep = kDefaultMaximumAllowedTimeStep;
    float timeScale = kDefaultTimeScale;
    float particleStep = kDefaultMaximumParticleTimeStep;
};

// The stored form: four little-endian floats.
std::vector<uint8_t> StoredBytes(const Settings& s)
{
    // Four floats of 4 bytes fill the 16 exactly. The copy takes the host's byte order, so the
    // little-endian form relies on a little-endian host; it also keeps NaN and infinity bit for
    // bit.
    std::vector<uint8_t> bytes(16);
    const float values[4] = {s.fixedStep, s.maximumStep, s.timeScale, s.particleStep};
    std::memcpy(bytes.data(), values, sizeof(values));
    return bytes;
}

// Copies the bytes into the container that ReadObjectFromMemory() is given.
dynamic_array<uint8_t> ToArray(const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> array;
    array.assign(bytes.data(), bytes.data() + bytes.size());
    return array;
}

// Reverses each group of 4 bytes in its own copy: 1.0f stored as 00 00 80 3F becomes 3F 80 00 00.
// It fits data made of 4-byte fields only; a double would need its 8 bytes reversed as one, which
// is why the cases with the older layout are all little-endian.
std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes)
{
    // Adding 4 to i, rather than taking 4 from the size, keeps the unsigned arithmetic from
    // wrapping when there are fewer than 4 bytes. A tail shorter than 4 bytes stays as it is.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

// A manager of another class, for slot 7 holding the wrong object.
class NotTheTimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NotTheTimeManager, GlobalGameManager)
public:
    NotTheTimeManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(NotTheTimeManager, 9501, "", kObjectClassNone)

int g_TimeResetCalls = 0;
// A plain function with a counter at namespace scope, since the callback array is given a bare
// function pointer and has no place for test state. The test sets the counter to 0 before it
// counts.
void CountTimeReset()
{
    ++g_TimeResetCalls;
}

// Owns the managers that the tests make through Produce() and the global tables they live in. Both
// are set up for each test and taken down after it, so no settings, clock readings or context
// slots carry over.
class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock goes in before the manager exists, because constructing a manager resets its
        // clocks and so takes its starting point from the time in force.
        clock.Install();
        clock.Advance(100000.0); // any start: the manager counts from its reset
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(TimeManager::RegisterTimeManagerClass());
        ASSERT_TRUE(NotTheTimeManager::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        manager = Produce();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // The managers are deleted while the object tables and type registry still stand. The
        // virtual clock is removed last, the reverse of SetUp().
        for (TimeManager* m : produced)
            DeleteObjectInternal(m);
        ClearManagerContext();
        DestroyObjectTablesAndTypeRegistry();
        clock.Uninstall();
    }

    // Makes a manager through its runtime type and records it for deletion in TearDown(), so
    // callers must not delete it without also taking it off the list. A failed creation returns
    // null and is not recorded. Each call also runs the time-reset callbacks, since construction
    // resets the clocks.
    TimeManager* Produce()
    {
        Object* object = ProduceObjectFromType(nullptr, TimeManager::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        if (object != nullptr)
            produced.push_back(static_cast<TimeManager*>(object));
        return static_cast<TimeManager*>(object);
    }

    // Streamed read of the stored settings, then the awake a load ends with.
    void Load(const Settings& settings)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
        // as failed but runs on.
        ASSERT_TRUE(ReadObjectFromMemory(*manager, ToArray(StoredBytes(settings)), 0));
        manager->AwakeFromLoad(kAwakeAfterLoading);
    }

    // Time moves first, so the Update that follows sees the whole interval as the length of its
    // frame. Fixed steps that fall due are left waiting until FixedSteps() or StepFixedTime() runs
    // them.
    void Frame(double seconds)
    {
        clock.Advance(seconds);
        manager->Update();
    }

    // Runs the fixed-update loop condition until it answers false, checking the active record on
    // every answer. Returns the number of steps.
    int FixedSteps()
    {
        int steps = 0;
        for (;;)
        {
            // Asked before the step, because StepFixedTime() changes the state that the answer
            // rests on. The two must agree on each round, including the last one, where both are
            // false.
            const bool due = manager->IsFixedStepDue();
            const bool stepped = manager->StepFixedTime();
            EXPECT_EQ(due, stepped);
            if (!stepped)
                break;
            ++steps;
            // While a step is running, the general getters must answer from the fixed record. The
            // call that returns false switches them back to the dynamic record, which the checks
            // after the loop confirm.
            EXPECT_TRUE(manager->IsUsingFixedTimeStep());
            EXPECT_EQ(manager->GetDeltaTime(), manager->GetFixedDeltaTime());
            EXPECT_EQ(manager->GetCurTime(), manager->GetFixedTime());
            // Turns an endless loop into a failure. The function returns a value, so a fatal
            // ASSERT cannot be used here, and the loop is left by hand.
            if (steps > 100000)
            {
                ADD_FAILURE() << "fixed steps never stop";
                break;
            }
        }
        EXPECT_FALSE(manager->IsUsingFixedTimeStep());
        EXPECT_EQ(manager->GetCurTime(), manager->GetDynamicTime());
        return steps;
    }

    VirtualClock clock;
    TimeManager* manager = nullptr;
    std::vector<TimeManager*> produced;
};

// ---- Frames: one table of the edge cases ------------------------------------------------------------

// What a frame sequence ends with.
struct FrameOutcome
{
    float delta;       // deltaTime after the last Update
    double time;       // game time after the last Update
    float inverse;     // inverse delta time after the last Update
    int fixedSteps;    // fixed steps due after the last Update
    float fixedStep;   // the fixed step in force
    float maximumStep; // the maximum allowed step in force
};

struct FrameCase
{
    const char* what;
    Settings stored;
    std::vector<double> intervals; // real seconds before each Update after the reset
    FrameOutcome expected;
};

TEST_F(TimeManagerTest, FramesAdvanceGameTimeByTheClampedScaledInterval)
{
    // Game time is a double that grows by float steps, so expected sums use the widened float.
    // 0.02f is about 0.01999999955; three steps counted as a plain 0.02 would already be off by
    // more than the 1e-9 allowed below.
    const double d02 = double(0.02f);
    const double stall = double(kDefaultMaximumAllowedTimeStep);
    const float third = kDefaultMaximumAllowedTimeStep;
    const Settings defaults;
    const Settings scale2{0.02f, third, 2.0f, 0.03f};
    const Settings scale0{0.02f, third, 0.0f, 0.03f};
    // Half speed, traced: the nominal frame gives 0.02 x 0.5 = 0.01 and the 0.25 s frame adds
    // 0.125, which makes 0.135. The step at 0 was drained earlier, so those at 0.02 to 0.12
    // remain: 6.
    const Settings half{0.02f, third, 0.5f, 0.03f};
    const Settings longFrames{0.02f, 5.0f, 1.0f, 0.03f};
    const Settings zeroFixed{0.0f, third, 1.0f, 0.03f};
    const Settings shortMaximum{0.02f, 0.01f, 1.0f, 0.03f};
    // Traced: game time is 0 after the first frame, 0.02 after the second and 0.035625 after the
    // third, and the 2 s frame adds 0.33333334 for about 0.368958. The fixed steps at 0 and 0.02
    // are drained on the way, which leaves those at 0.04 to 0.36: 17.
    const std::vector<double> stalled = {1.0, 1.0, 1.0 / 64, 2.0};
    // One more frame of 0.03125 brings game time to about 0.400208, so just the fixed steps at
    // 0.38 and 0.40 fall due.
    const std::vector<double> afterStall = {1.0, 1.0, 1.0 / 64, 2.0, 1.0 / 32};
    // Most measured intervals are binary fractions such as 1/64 and 1/32. The clock can hold these
    // without rounding even far from zero, so the delta and its inverse can be compared exactly.
    const FrameCase cases[] = {
        {"first update after a reset leaves game time; the first fixed step is at time 0",
         defaults,
         {1.0},
         {0.02f, 0.0, 50.0f, 1, 0.02f, third}},
        {"the second advances by the nominal 0.02 whatever real time passed",
         defaults,
         {1.0, 1.0},
         {0.02f, d02, 1.0f / 0.02f, 1, 0.02f, third}},
        {"the nominal step is scaled",
         scale2,
         {1.0, 1.0},
         {0.04f, double(0.04f), 1.0f / 0.04f, 2, 0.02f, third}},
        {"then each frame takes its real interval",
         defaults,
         {1.0, 1.0, 1.0 / 64},
         {1.0f / 64, d02 + 1.0 / 64, 64.0f, 0, 0.02f, third}},
        {"a 2 s stall advances by 0.33333334 only",
         defaults,
         stalled,
         {0.33333334f, d02 + 1.0 / 64 + stall, 1.0f / 0.33333334f, 17, 0.02f, third}},
        {"after the stall the next frame takes its own interval, not the remainder",
         defaults,
         afterStall,
         {1.0f / 32, d02 + 1.0 / 64 + stall + 1.0 / 32, 32.0f, 2, 0.02f, third}},
        {"time scale 0 stands still with inverse 1 and no fixed step due",
         scale0,
         {1.0, 1.0, 1.0 / 64},
         {0.0f, 0.0, 1.0f, 0, 0.02f, third}},
        {"other scales take elapsed x scale",
         half,
         {1.0, 1.0, 0.25},
         {0.125f, double(0.01f) + 0.125, 8.0f, 6, 0.02f, third}},
        {"a frame shorter than 1e-5 advances by 1e-5 with inverse 1",
         defaults,
         {1.0, 1.0, 1e-6},
         {kMinimumFrameDelta, d02 + double(kMinimumFrameDelta), 1.0f, 0, 0.02f, third}},
        {"a larger maximum lets a 2 s frame through",
         longFrames,
         {1.0, 1.0, 2.0},
         {2.0f, d02 + 2.0, 0.5f, 100, 0.02f, 5.0f}},
        {"a stored fixed step of 0 becomes 0.0001", zeroFixed, {1.0}, {0.02f, 0.0, 50.0f, 1, 0.0001f, third}},
        {"a maximum below the fixed step becomes the fixed step",
         shortMaximum,
         {1.0, 1.0, 1.0},
         {0.02f, 2 * d02, 50.0f, 1, 0.02f, 0.02f}},
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(c.stored);
        // One manager runs all the cases, so the clocks must restart each time; Load() replaces
        // the settings. Passing true stands for playing and sets the nominal delta 0.02 with
        // inverse 50, which the first case still sees because its only frame is skipped.
        manager->ResetTime(true);
        for (size_t i = 0; i < c.intervals.size(); ++i)
        {
            Frame(c.intervals[i]);
            // Steps are drained after every frame but the last, so the count checked below holds
            // only what the last frame made due.
            if (i + 1 < c.intervals.size())
                FixedSteps();
        }
        const FrameOutcome& e = c.expected;
        EXPECT_EQ(manager->GetFixedDeltaTime(), e.fixedStep);
        EXPECT_EQ(manager->GetMaximumDeltaTime(), e.maximumStep);
        EXPECT_EQ(manager->GetDeltaTime(), e.delta);
        EXPECT_NEAR(manager->GetCurTime(), e.time, 1e-9);
        EXPECT_EQ(manager->GetInverseDeltaTime(), e.inverse);
        // This must come after the checks on the delta and the current time, and before the one on
        // unscaled time. Draining ends with the dynamic record active; after a single skipped
        // frame the active record would otherwise still show unscaled time 0.
        EXPECT_EQ(FixedSteps(), e.fixedSteps);
        EXPECT_EQ(manager->GetFrameCount(), int32_t(c.intervals.size()));
        // Unscaled time counts real seconds whatever the scale and the clamps did.
        double real = 0.0;
        for (double interval : c.intervals)
            real += interval;
        EXPECT_NEAR(manager->GetUnscaledTime(), real, 1e-9);
    }
}

TEST_F(TimeManagerTest, GameTimeFollowsRealTimeWithoutDrift)
{
    manager->ResetTime(true);
    // The first frame is skipped and the second is nominal, so both are spent before the starting
    // points are taken. From then on each frame counts its real length.
    Frame(0.5);
    Frame(0.5);
    const double startGame = manager->GetCurTime();
    const double startReal = GetSecondsSinceFirstCall();
    // 1/60 is not a binary fraction: summing per-frame deltas would drift by far more than 1e-9.
    const int frames = 100000;
    float summed = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        const double before = manager->GetCurTime();
        const double realBefore = GetSecondsSinceFirstCall();
        Frame(1.0 / 60);
        const double realInterval = GetSecondsSinceFirstCall() - realBefore;
        // Compared with the interval the clock really shows, not with 1/60, as adding 1/60 to a
        // large clock value rounds. ASSERT stops at the first bad frame instead of reporting up to
        // 100000 of them.
        ASSERT_NEAR(manager->GetCurTime() - before, realInterval, 1e-9) << "frame " << i;
        summed += manager->GetDeltaTime();
    }
    const double real = GetSecondsSinceFirstCall() - startReal;
    // The frames span about 1667 s. Floats of that size lie about 0.00012 apart, so a float sum
    // cannot stay this close, while a time kept in double can.
    EXPECT_NEAR(manager->GetCurTime() - startGame, real, 1e-9);
    // The check above is not trivial: float accumulation of the same deltas does drift.
    EXPECT_GT(std::fabs(double(summed) - real), 1e-6);
}

TEST_F(TimeManagerTest, FixedStepAtTimeZeroThenOnlyOnceDynamicTimeReachesTheStep)
{
    Load(Settings{0.02f, kDefaultMaximumAllowedTimeStep, 0.5f, 0.03f});
    manager->ResetTime(true);
    Frame(0.1);
    EXPECT_EQ(manager->GetDynamicTime(), 0.0);
    ASSERT_TRUE(manager->StepFixedTime());
    EXPECT_EQ(manager->GetFixedTime(), 0.0);
    EXPECT_EQ(manager->GetCurTime(), 0.0);
    // The time scale of 0.5 does not shrink the fixed step. It only makes dynamic time take longer
    // to reach the next one.
    EXPECT_EQ(manager->GetDeltaTime(), 0.02f);
    EXPECT_FALSE(manager->StepFixedTime());
    // Dynamic time climbs by 0.01 (nominal x 0.5), then by half of each 1/64 s frame.
    int frames = 0;
    // Dynamic time goes 0.01, 0.0178125, 0.025625, so the loop ends after three frames. The limit
    // of 100 ends it if time ever stood still.
    while (manager->GetDynamicTime() < double(0.02f) && frames < 100)
    {
        EXPECT_FALSE(manager->IsFixedStepDue()) << manager->GetDynamicTime();
        EXPECT_FALSE(manager->StepFixedTime());
        Frame(1.0 / 64);
        ++frames;
    }
    EXPECT_GE(frames, 2);
    EXPECT_TRUE(manager->StepFixedTime());
    // An exact comparison holds here because the fixed time is 0 plus one widened float step. The
    // next step is due at 0.04, which 0.025625 has not reached.
    EXPECT_EQ(manager->GetFixedTime(), double(0.02f));
    EXPECT_EQ(manager->GetFixedTimeRecord().lastTime, 0.0);
    EXPECT_FALSE(manager->StepFixedTime());
}

TEST_F(TimeManagerTest, FixedStepsTrackUnscaledTimeByTheScale)
{
    Load(Settings{0.02f, kDefaultMaximumAllowedTimeStep, 0.5f, 0.03f});
    manager->ResetTime(true);
    Frame(1.0);
    EXPECT_EQ(FixedSteps(), 1);
    Frame(1.0);
    Frame(0.25); // dynamic time 0.135 at unscaled 2.25
    ASSERT_TRUE(manager->StepFixedTime());
    // The fixed step at game time 0.02 happened 0.115 game seconds = 0.23 real seconds before.
    EXPECT_NEAR(manager->GetUnscaledTime(), 2.25 - (0.135 - 0.02) / 0.5, 1e-6);
    ASSERT_TRUE(manager->StepFixedTime());
    // A fixed step of 0.02 game seconds at scale 0.5 spans 0.02 / 0.5 = 0.04 real seconds.
    EXPECT_NEAR(manager->GetUnscaledDeltaTime(), 0.04f, 1e-6f);
}

TEST_F(TimeManagerTest, SkippedFramesCountAndMoveUnscaledTimeOnly)
{
    manager->ResetTime(true);
    Frame(0.25);
    EXPECT_EQ(manager->GetFrameCount(), 1);
    EXPECT_EQ(manager->GetRenderedFrameCount(), 1);
    EXPECT_EQ(manager->GetDynamicTime(), 0.0);
    EXPECT_NEAR(manager->GetDynamicTimeRecord().unscaledTime, 0.25, 1e-9);
    EXPECT_NEAR(manager->GetDynamicTimeRecord().unscaledDeltaTime, 0.25f, 1e-6f);
    EXPECT_EQ(manager->GetUnscaledTime(), 0.0) << "a skipped frame leaves the active record as it was";
    // This frame is nominal in game time, yet its unscaled delta is the real 0.5 s, and unscaled
    // time includes the skipped 0.25 s as well.
    Frame(0.5);
    EXPECT_NEAR(manager->GetUnscaledTime(), 0.75, 1e-9);
    EXPECT_NEAR(manager->GetUnscaledDeltaTime(), 0.5f, 1e-6f);
    EXPECT_NEAR(manager->GetRealtimeSinceStartup(), 0.75, 1e-9);
    EXPECT_EQ(manager->GetFrameCount(), 2);
}

TEST_F(TimeManagerTest, SceneLoadRestartsTimeSinceLevelLoadAndSkipsOneFrame)
{
    manager->ResetTime(true);
    Frame(0.1);
    Frame(0.1);
    Frame(0.125);
    // Here game time is 0.02 + 0.125 = 0.145. The frame after the load must leave it there, and
    // the one after that is nominal again, just as after a reset.
    const double loadedAt = manager->GetDynamicTime();
    ASSERT_GT(loadedAt, 0.1);
    manager->DidLoadScene();
    Frame(0.25);
    EXPECT_EQ(manager->GetDynamicTime(), loadedAt);
    EXPECT_EQ(manager->GetTimeSinceLevelLoad(), 0.0);
    Frame(0.25);
    EXPECT_EQ(manager->GetDeltaTime(), 0.02f);
    EXPECT_NEAR(manager->GetTimeSinceLevelLoad(), 0.02, 1e-7);
    Frame(0.125);
    EXPECT_NEAR(manager->GetTimeSinceLevelLoad(), 0.02 + 0.125, 1e-7);
}

TEST_F(TimeManagerTest, RestartDeltaTimeMakesTheNextFrameNominalWithoutSkippingIt)
{
    Load(Settings{0.02f, kDefaultMaximumAllowedTimeStep, 2.0f, 0.03f});
    manager->ResetTime(true);
    Frame(0.1);
    Frame(0.1);
    Frame(0.125);
    const double before = manager->GetDynamicTime();
    manager->RestartDeltaTime();
    Frame(30.0); // a long pause
    // The nominal 0.02 is scaled by 2, and the 30 s pause leaves no trace in game time. Unlike a
    // scene load, no frame is skipped: this very Update advances the time.
    EXPECT_EQ(manager->GetDeltaTime(), 0.04f);
    EXPECT_NEAR(manager->GetDynamicTime() - before, 0.04, 1e-7);
    // The nominal frame restarts the smoothing: the next smooth delta is that frame's delta.
    Frame(0.125);
    EXPECT_EQ(manager->GetDeltaTime(), 0.25f);
    EXPECT_EQ(manager->GetSmoothDeltaTime(), 0.25f);
    // Then it smooths: weight 0.36, the new delta counts 0.2 / 0.36.
    Frame(0.0625);
    const float share = 0.2f / 0.36f;
    // In numbers: 0.125 x 0.5556 + 0.25 x 0.4444 is about 0.1806.
    EXPECT_NEAR(manager->GetSmoothDeltaTime(), 0.125f * share + 0.25f * (1 - share), 1e-6f);
}

TEST_F(TimeManagerTest, ResetTimeRestartsEveryClockAndRunsTheResetCallbacks)
{
    CallbackArray& callbacks = GlobalCallbacksGet()[kGlobalCallbackTimeReset];
    // Registered before the second manager is made, so that the reset done by its constructor is
    // counted. The fixture's own manager was built earlier and does not count.
    ASSERT_TRUE(callbacks.RegisterWith(&CountTimeReset));
    g_TimeResetCalls = 0;
    TimeManager* other = Produce();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(g_TimeResetCalls, 1) << "construction resets the clocks";

    Frame(0.5);
    Frame(0.5);
    Frame(0.25);
    FixedSteps();
    manager->DidLoadScene();
    ASSERT_GT(manager->GetCurTime(), 0.0);
    manager->ResetTime(false);
    EXPECT_EQ(g_TimeResetCalls, 2);
    // The callback array is global and outlives this test, so the function is taken out as soon as
    // the counting is done.
    callbacks.UnregisterWith(&CountTimeReset);

    EXPECT_EQ(manager->GetFrameCount(), 0);
    EXPECT_EQ(manager->GetRenderedFrameCount(), 0);
    EXPECT_EQ(manager->GetCurTime(), 0.0);
    EXPECT_EQ(manager->GetFixedTime(), 0.0);
    EXPECT_EQ(manager->GetUnscaledTime(), 0.0);
    EXPECT_EQ(manager->GetTimeSinceLevelLoad(), 0.0);
    EXPECT_EQ(manager->GetRealtimeSinceStartup(), 0.0);
    EXPECT_EQ(manager->GetDeltaTime(), 0.0f) << "not playing: no nominal delta";
    EXPECT_EQ(manager->GetInverseDeltaTime(), 0.0f);
    EXPECT_FALSE(manager->IsUsingFixedTimeStep());
    // The fixed step at time 0 is due straight after a reset, before any Update has run. The fixed
    // record keeps its step and inverse even when not playing, while the active delta is 0.
    EXPECT_TRUE(manager->IsFixedStepDue());
    EXPECT_EQ(manager->GetFixedTimeRecord().unscaledDeltaTime, 0.02f);
    EXPECT_EQ(manager->GetFixedTimeRecord().inverseDeltaTime, 50.0f);
}

// ---- Stored form ------------------------------------------------------------------------------------

TEST_F(TimeManagerTest, StoredFormIsFourFloatsInOrderUnderBase)
{
    const Settings stored{0.01f, 0.1f, 1.5f, 0.05f};
    Load(stored);
    EXPECT_EQ(manager->GetFixedDeltaTime(), 0.01f);
    EXPECT_EQ(manager->GetMaximumDeltaTime(), 0.1f);
    EXPECT_EQ(manager->GetTimeScale(), 1.5f);
    EXPECT_EQ(manager->GetMaximumParticleDeltaTime(), 0.05f);
    EXPECT_EQ(manager->GetFixedTimeRecord().smoothDeltaTime, 0.01f);
    EXPECT_EQ(manager->GetFixedTimeRecord().inverseDeltaTime, 1.0f / 0.01f);

    dynamic_array<uint8_t> written;
    ASSERT_TRUE(WriteObjectToMemory(*manager, written, 0));
    // Writing gives back the very bytes that were read: 16 bytes with nothing before, between or
    // after the four floats.
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), StoredBytes(stored));

    TypeTree tree;
    BuildObjectTypeTree(*manager, tree, 0);
    TypeTreeIterator root = TypeTreeRoot(tree);
    ASSERT_FALSE(root.IsNull());
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "TimeManager");
    EXPECT_EQ(root.GetNode().m_Version, 1);
    EXPECT_EQ(root.GetNode().m_ByteSize, 16);
    const char* names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale",
                           "Maximum Particle Timestep"};
    TypeTreeIterator child = root.FirstChild();
    for (const char* name : names)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        EXPECT_STREQ(child.Type(), "float");
        child = child.Next();
    }
    // No sibling after the fourth name proves that the tree holds exactly these four fields.
    EXPECT_TRUE(child.IsNull());

    manager->Reset();
    EXPECT_EQ(manager->GetFixedDeltaTime(), kDefaultFixedTimeStep);
    EXPECT_EQ(manager->GetMaximumDeltaTime(), kDefaultMaximumAllowedTimeStep);
    EXPECT_EQ(manager->GetTimeScale(), kDefaultTimeScale);
    EXPECT_EQ(manager->GetMaximumParticleDeltaTime(), kDefaultMaximumParticleTimeStep);
}

struct StoredCase
{
    const char* what;
    Settings stored;
    Settings kept;
    const char* warning; // expected in the log, null for none
};

// The fixed step is settled first, into 0.0001 to 10, and the maximum and particle steps are then
// raised to at least that value: a stored 1e30 gives 10 for all three. Values that are not finite
// take their default instead. Only those and a time scale out of range are logged; limits on the
// steps are applied silently.
const StoredCase kStoredCases[] = {
    {"sound values are kept", {0.01f, 0.1f, 1.5f, 0.05f}, {0.01f, 0.1f, 1.5f, 0.05f}, nullptr},
    {"fixed step 0 becomes 0.0001", {0.0f, 0.1f, 1.0f, 0.05f}, {0.0001f, 0.1f, 1.0f, 0.05f}, nullptr},
    {"a negative fixed step becomes 0.0001",
     {-3.0f, 0.1f, 1.0f, 0.05f},
     {0.0001f, 0.1f, 1.0f, 0.05f},
     nullptr},
    {"a huge fixed step becomes 10", {1e30f, 0.1f, 1.0f, 0.05f}, {10.0f, 10.0f, 1.0f, 10.0f}, nullptr},
    {"maximum and particle steps below the fixed step become it",
     {0.02f, 0.01f, 1.0f, -1.0f},
     {0.02f, 0.02f, 1.0f, 0.02f},
     nullptr},
    {"a NaN fixed step takes its default",
     {kNaN, 0.1f, 1.0f, 0.05f},
     {0.02f, 0.1f, 1.0f, 0.05f},
     "stored Fixed Timestep is not a finite number"},
    {"an infinite maximum takes its default",
     {0.02f, kInf, 1.0f, 0.05f},
     {0.02f, kDefaultMaximumAllowedTimeStep, 1.0f, 0.05f},
     "stored Maximum Allowed Timestep is not a finite"},
    {"a NaN time scale takes 1",
     {0.02f, 0.1f, kNaN, 0.05f},
     {0.02f, 0.1f, 1.0f, 0.05f},
     "stored m_TimeScale is not a finite number"},
    {"a negative time scale is clamped to 0",
     {0.02f, 0.1f, -2.0f, 0.05f},
     {0.02f, 0.1f, 0.0f, 0.05f},
     "stored m_TimeScale -2 is outside [0, 100]; clamped to 0"},
    {"a huge time scale is clamped to 100",
     {0.02f, 0.1f, 1e20f, 0.05f},
     {0.02f, 0.1f, 100.0f, 0.05f},
     "stored m_TimeScale 1e+20 is outside [0, 100]; clamped to 100"},
    {"a negative infinite particle step takes its default",
     {0.02f, 0.1f, 1.0f, -kInf},
     {0.02f, 0.1f, 1.0f, 0.03f},
     "stored Maximum Particle Timestep is not a finite number"},
};

void ExpectSettings(const TimeManager& manager, const Settings& kept)
{
    EXPECT_EQ(manager.GetFixedDeltaTime(), kept.fixedStep);
    EXPECT_EQ(manager.GetMaximumDeltaTime(), kept.maximumStep);
    EXPECT_EQ(manager.GetTimeScale(), kept.timeScale);
    EXPECT_EQ(manager.GetMaximumParticleDeltaTime(), kept.particleStep);
}

void ExpectWarning(const LogCapture& capture, const char* warning)
{
    const std::vector<CapturedLogEntry> entries = capture.entries();
    if (warning == nullptr)
    {
        // The streamed message is evaluated only when the check fails, so entries[0] is not
        // touched while the list is empty.
        EXPECT_TRUE(entries.empty()) << entries[0].message;
        return;
    }
    // Has to be fatal, because the checks after it read entries[0].
    ASSERT_EQ(entries.size(), 1u);
    // The tables may hold just a part of the message, so it is searched for rather than compared
    // whole.
    EXPECT_NE(entries[0].message.find(warning), std::string::npos) << entries[0].message;
    EXPECT_EQ(entries[0].mode, uint32_t(kLogModeWarning));
}

TEST_F(TimeManagerTest, BadStoredSettingsTakeDefaultsOrAreClamped)
{
    for (const StoredCase& c : kStoredCases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        Load(c.stored);
        ExpectSettings(*manager, c.kept);
        ExpectWarning(capture, c.warning);
        // A kept fixed step of at least 0.0001 bounds the inverse at about 10000; a step of 0
        // would make it infinite.
        EXPECT_TRUE(std::isfinite(manager->GetFixedTimeRecord().inverseDeltaTime));
        // CheckConsistency on what was read finds nothing more to mend.
        LogCapture again;
        manager->CheckConsistency();
        ExpectSettings(*manager, c.kept);
        EXPECT_TRUE(again.entries().empty());
        // The clocks run on what was kept: no NaN reaches game time and fixed steps end.
        manager->ResetTime(true);
        Frame(0.5);
        Frame(0.5);
        Frame(0.25);
        EXPECT_TRUE(std::isfinite(manager->GetCurTime()));
        // The slowest case is a fixed step of 0.0001. Game time reaches 0.02 plus a frame limited
        // to 0.1, so about 1200 steps are due, far below the limit in FixedSteps().
        EXPECT_LE(FixedSteps(), 100000);
    }
}

// ---- Reading from a serialized file -------------------------------------------------------------------

// Another layout of the same class: the time scale stored as a double and the particle step gone.
struct OlderTimeManagerLayout
{
    float fixedStep = 0.0f;
    float maximumStep = 0.0f;
    double timeScale = 0.0;

    // Gives the same type name as the real class, so the root of the tree built from this layout
    // still reads as a TimeManager.
    static const char* GetTypeString() { return "TimeManager"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fixedStep, "Fixed Timestep");
        transfer.Transfer(maximumStep, "Maximum Allowed Timestep");
        transfer.Transfer(timeScale, "m_TimeScale");
    }
};

// Packs the values in the order of Transfer() above, with the double at offset 8. The result is 16
// bytes, the same size as the current layout, so only the type tree tells the two apart.
std::vector<uint8_t> OlderBytes(float fixedStep, float maximumStep, double timeScale)
{
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), &fixedStep, 4);
    std::memcpy(bytes.data() + 4, &maximumStep, 4);
    std::memcpy(bytes.data() + 8, &timeScale, 8);
    return bytes;
}

struct FileCase
{
    const char* what;
    bool bigEndian;
    bool olderLayout;
    std::vector<uint8_t> data; // little-endian stored bytes (swapped for big-endian files)
    Settings kept;
    const char* warning;
};

class TimeManagerFileTest : public TimeManagerTest
{
protected:
    void SetUp() override
    {
        TimeManagerTest::SetUp();
        // The double time scale of the older layout needs a registered conversion to become the
        // float that the manager keeps.
        RegisterBasicConversions();
        BuildClassIDRemapTable();
    }
    void TearDown() override
    {
        // The readers go first, then the remap table, and only then the registry and tables that
        // the base fixture takes down.
        files.ReleaseAll();
        ClearClassIDRemapTable();
        TimeManagerTest::TearDown();
    }

    SerializedFileReader* Open(const std::vector<uint8_t>& bytes) { return files.Open(bytes); }

    WrittenFileReaders files{"timemanager"};
};

TEST_F(TimeManagerFileTest, WrittenFilesReadBackThroughEitherPathWithBadValuesMended)
{
    const std::vector<FileCase> cases = {
        {"little-endian, own layout",
         false,
         false,
         StoredBytes({0.01f, 0.1f, 1.5f, 0.05f}),
         {0.01f, 0.1f, 1.5f, 0.05f},
         nullptr},
        {"big-endian, own layout (checked read, byte-swapped)",
         true,
         false,
         StoredBytes({0.01f, 0.1f, 1.5f, 0.05f}),
         {0.01f, 0.1f, 1.5f, 0.05f},
         nullptr},
        {"little-endian, NaN fixed step",
         false,
         false,
         StoredBytes({kNaN, 0.1f, 1.5f, 0.05f}),
         {0.02f, 0.1f, 1.5f, 0.05f},
         "stored Fixed Timestep is not a finite number"},
        {"big-endian, negative time scale",
         true,
         false,
         StoredBytes({0.01f, 0.1f, -4.0f, 0.05f}),
         {0.01f, 0.1f, 0.0f, 0.05f},
         "stored m_TimeScale -4 is outside [0, 100]"},
        {"older layout: double scale converted, missing field keeps its default",
         false,
         true,
         OlderBytes(0.01f, 0.1f, 0.25),
         {0.01f, 0.1f, 0.25f, 0.03f},
         nullptr},
        {"older layout: NaN double scale takes 1",
         false,
         true,
         OlderBytes(0.01f, 0.1f, std::numeric_limits<double>::quiet_NaN()),
         {0.01f, 0.1f, 1.0f, 0.03f},
         "stored m_TimeScale is not a finite number"},
    };
    for (const FileCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SerializedFileWriterSettings settings;
        settings.bigEndian = c.bigEndian;
        SerializedFileWriter writer(settings);
        SerializedFileWriterType type;
        // Both layouts are written under the same class ID, so the reader resolves either to the
        // TimeManager type; the type tree alone describes how the bytes are laid out.
        type.classID = kTimeManagerClassID;
        if (c.olderLayout)
        {
            OlderTimeManagerLayout layout;
            BuildTypeTreeOf(layout, "Base", type.tree, 0);
        }
        else
            BuildObjectTypeTree(*manager, type.tree, 0);
        const size_t typeIndex = writer.AddType(type);
        SerializedFileWriterObject object;
        object.pathID = 1;
        object.typeIndex = typeIndex;
        // The object's bytes are handed over already in the file's byte order, so big-endian cases
        // swap them here.
        object.data = c.bigEndian ? SwapWords(c.data) : c.data;
        writer.AddObject(object);

        SerializedFileReader* reader = Open(writer.Build());
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(SerializedFileGetObjectType(*reader, 1), TimeManager::GetClassRuntimeType());
        // Each case reads into a new manager. The older layout has no particle step and must show
        // the default 0.03; a reused manager would still hold 0.05 from an earlier case.
        TimeManager* target = Produce();
        ASSERT_NE(target, nullptr);
        LogCapture capture;
        bool checked = false;
        SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, true, nullptr, &checked,
                                 *target);
        // Bytes in the host's order and the class's own layout are read directly. A swapped byte
        // order or a different layout has to take the checked path, and bad values must be mended
        // on both.
        EXPECT_EQ(checked, c.bigEndian || c.olderLayout);
        ExpectSettings(*target, c.kept);
        ExpectWarning(capture, c.warning);
    }
}

// ---- Context slot 7 -----------------------------------------------------------------------------------

TEST_F(TimeManagerTest, SlotSevenGivesTheManagerOrNull)
{
    // Making a manager does not put it in the slot, so the lookup gives null until
    // SetManagerInContext() is called.
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
    SetManagerInContext(kManagerTimeManager, manager);
    EXPECT_EQ(GetTimeManagerPtr(), manager);
    EXPECT_EQ(&GetTimeManager(), manager);

    // Another class in the slot is not taken for the time manager.
    Object* other = ProduceObjectFromType(nullptr, NotTheTimeManager::GetClassRuntimeType(), 0,
                                          kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(other, nullptr);
    SetManagerInContext(kManagerTimeManager, other);
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
    // This object was not made through Produce(), so TearDown() does not know of it and the test
    // deletes it itself.
    DeleteObjectInternal(other);

    // A destroyed manager leaves the slot empty.
    SetManagerInContext(kManagerTimeManager, manager);
    DeleteObjectInternal(manager);
    // The fixture's manager is the only entry in this test and is already gone. Without the clear,
    // TearDown() would delete it a second time.
    produced.clear();
    manager = nullptr;
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
}
} // namespace
