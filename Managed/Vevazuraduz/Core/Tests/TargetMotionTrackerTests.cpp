// The target motion tracker over real transforms: a still target stays Late, fixed-only motion turns
// Fixed at once in the first window and stays so at window ends, fixed moves in the creation frame
// are not counted, mixed motion needs few late moves before Fixed, one update per distinct time,
// destroyed targets leave the map, and nothing is recorded outside play mode.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Core/TargetMotionTracker.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Transform;
using RazezAraruz::Vector3;
using Vevazuraduz::kFixedClock;
using Vevazuraduz::kLateClock;
using Vevazuraduz::TargetMotionTracker;

[[maybe_unused]] const bool g_Metadata = AddMetadataWarmUp(Vevazuraduz::kVevazuraduzFileName);

class TargetMotionTrackerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        TargetMotionTracker::ClearRecords();
    }
    void TearDown() override
    {
        TargetMotionTracker::ClearRecords();
        EngineTest::TearDown();
    }
    Transform* NewTarget(const char* name)
    {
        ::GameObject* native = NewGameObject(name);
        auto* wrapper = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
        return wrapper != nullptr ? wrapper->get_transform() : nullptr;
    }
    // One clock step at a new time; the target moved first when asked.
    void Step(Transform* target, std::int32_t clock, std::int32_t frame, bool move)
    {
        if (move)
        {
            m_X += 1.0f;
            target->set_position(Vector3{m_X, 0, 0});
        }
        m_Time += 0.01f;
        TargetMotionTracker::OnClockStepAt(clock, m_Time, frame);
    }
    float m_Time = 100.0f;
    float m_X = 0.0f;
};

// One tracked, moved and destroyed target before the first test: the engine's and the runtime's
// first-use state (the record map's closed classes among it) is then in every test's baseline.
class TrackerWarmUp : public WarmUpRun<TargetMotionTrackerTest>
{
protected:
    void Exercise() override
    {
        Transform* target = NewTarget("WarmUp");
        if (target == nullptr)
            return;
        TargetMotionTracker::GetPreferredClockAt(target, true, 1);
        Step(target, kFixedClock, 2, true);
        Step(target, kLateClock, 2, true);
        RazezAraruz::Object::DestroyImmediate(target->get_gameObject(), false);
        Step(target, kLateClock, 3, false);
    }
};
[[maybe_unused]] const bool g_TrackerWarmUp = AddTestWarmUp(
    []
    {
        TrackerWarmUp warm;
        warm.Run();
    });

TEST_F(TargetMotionTrackerTest, AStillTargetStaysLate)
{
    Transform* target = NewTarget("Still");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(TargetMotionTracker::GetPreferredClockAt(target, true, 1), kLateClock);
    for (int frame = 2; frame < 100; ++frame)
    {
        Step(target, kFixedClock, frame, false);
        Step(target, kLateClock, frame, false);
    }
    EXPECT_EQ(TargetMotionTracker::GetPreferredClockAt(target, true, 100), kLateClock);
}

TEST_F(TargetMotionTrackerTest, FixedOnlyMotionTurnsFixedAtOnceAndStays)
{
    Transform* target = NewTarget("Physics");
    TargetMotionTracker::GetPreferredClockAt(target, true, 10);
    // A move in the creation frame is not counted.
    Step(target, kFixedClock, 10, true);
    std::vector<std::int32_t> clocks;
    for (int frame = 11; frame < 80; ++frame)
    {
        Step(target, kFixedClock, frame, true);
        Step(target, kLateClock, frame, false);
        clocks.push_back(TargetMotionTracker::GetPreferredClockAt(target, true, frame));
    }
    // Three counted moves are not enough; the fourth decides.
    EXPECT_EQ(clocks[0], kLateClock);
    EXPECT_EQ(clocks[2], kLateClock);
    EXPECT_EQ(clocks[3], kFixedClock);
    for (std::size_t i = 3; i < clocks.size(); ++i)
        EXPECT_EQ(clocks[i], kFixedClock) << i;
    EXPECT_GE(TargetMotionTracker::RecordOf(target)->m_Windows, 2);
}

TEST_F(TargetMotionTrackerTest, MixedMotionNeedsFewLateMovesForFixed)
{
    struct Case
    {
        int lateMoves;
        std::int32_t expected;
    };
    // 12 fixed moves in one window: Fixed only with fewer than 4 late ones.
    for (const Case& c :
         {Case{0, kFixedClock}, Case{3, kFixedClock}, Case{4, kLateClock}, Case{12, kLateClock}})
    {
        TargetMotionTracker::ClearRecords();
        Transform* target = NewTarget("Mixed");
        TargetMotionTracker::GetPreferredClockAt(target, true, 1);
        for (int i = 0; i < 12; ++i)
        {
            Step(target, kFixedClock, 2 + i, true);
            if (i < c.lateMoves)
                Step(target, kLateClock, 2 + i, true);
        }
        EXPECT_EQ(TargetMotionTracker::GetPreferredClockAt(target, true, 14), c.expected) << c.lateMoves;
    }
}

TEST_F(TargetMotionTrackerTest, OneUpdatePerDistinctTime)
{
    Transform* target = NewTarget("Once");
    TargetMotionTracker::GetPreferredClockAt(target, true, 1);
    target->set_position(Vector3{1, 0, 0});
    TargetMotionTracker::OnClockStepAt(kLateClock, 5.0f, 2);
    target->set_position(Vector3{2, 0, 0});
    TargetMotionTracker::OnClockStepAt(kLateClock, 5.0f, 2);
    EXPECT_EQ(TargetMotionTracker::RecordOf(target)->m_LateMoves, 1);
    TargetMotionTracker::OnClockStepAt(kLateClock, 5.5f, 3);
    EXPECT_EQ(TargetMotionTracker::RecordOf(target)->m_LateMoves, 2);
}

TEST_F(TargetMotionTrackerTest, DestroyedTargetsLeaveAndNothingIsRecordedOutsidePlay)
{
    Transform* kept = NewTarget("Kept");
    Transform* gone = NewTarget("Gone");
    TargetMotionTracker::GetPreferredClockAt(kept, true, 1);
    TargetMotionTracker::GetPreferredClockAt(gone, true, 1);
    EXPECT_EQ(TargetMotionTracker::RecordCount(), 2);
    RazezAraruz::Object::DestroyImmediate(gone->get_gameObject(), false);
    EXPECT_EQ(TargetMotionTracker::GetPreferredClockAt(gone, true, 2), kLateClock);
    Step(kept, kLateClock, 2, true);
    EXPECT_EQ(TargetMotionTracker::RecordCount(), 1);
    EXPECT_EQ(TargetMotionTracker::RecordOf(gone), nullptr);
    Transform* outside = NewTarget("Outside");
    EXPECT_EQ(TargetMotionTracker::GetPreferredClockAt(outside, false, 3), kLateClock);
    EXPECT_EQ(TargetMotionTracker::GetPreferredClockAt(nullptr, true, 3), kLateClock);
    EXPECT_EQ(TargetMotionTracker::RecordCount(), 1);
    // The engine form: the test player is playing, so a query records the target.
    EXPECT_EQ(TargetMotionTracker::GetPreferredClock(outside), kLateClock);
    EXPECT_EQ(TargetMotionTracker::RecordCount(), RazezAraruz::Application::get_isPlaying() ? 2 : 1);
}

// Clearing forgets the last step's time with the records: a step at that same time afterwards still
// updates (each test's fixture clears, and its clock starts where another test's may have stopped).
TEST_F(TargetMotionTrackerTest, ClearingForgetsTheLastStepsTime)
{
    TargetMotionTracker::OnClockStepAt(kLateClock, 7.0f, 2);
    TargetMotionTracker::ClearRecords();
    Transform* gone = NewTarget("Gone");
    TargetMotionTracker::GetPreferredClockAt(gone, true, 2);
    RazezAraruz::Object::DestroyImmediate(gone->get_gameObject(), false);
    TargetMotionTracker::OnClockStepAt(kLateClock, 7.0f, 3);
    EXPECT_EQ(TargetMotionTracker::RecordCount(), 0) << "the step at the cleared time dropped the destroyed target";
}
} // namespace
} // namespace enginetests
