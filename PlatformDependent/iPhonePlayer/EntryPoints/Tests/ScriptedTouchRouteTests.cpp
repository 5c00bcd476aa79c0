// Scripted touches through the touch table while the route is installed: one finger's life over
// frames (began, stationary, moved with its movement, ended, gone), a finger a script leaves out is
// cancelled, each finger's movement is since the last frame and a new finger (also one whose number
// was used before) starts without any, a refused script changes nothing, and the host's own answers
// come back when the route is taken out.
#include "PlatformDependent/iPhonePlayer/EntryPoints/ScriptedTouchRoute.h"

#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/Linux/HostInput.h"
#include "PlatformDependent/Linux/HostPlatform.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"
#include "Tests/LogCapture.h"

namespace
{
// These are the two phases in which a finger is still listed in the frame's snapshot but no longer
// counts as active.
bool IsOverPhase(TouchPhase phase)
{
    return phase == TouchPhase::kEnded || phase == TouchPhase::kCanceled;
}

// Every test starts with the route installed over the headless host and an empty, enabled touch
// table. The table and the platform's input pointer are shared by the whole process, so TearDown
// has to put both back for the next test.
class ScriptedTouchRouteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetHostPlatform().input, nullptr) << "the headless host is installed";
        ASSERT_NE(GetHostPlatform().screens, nullptr);
        ASSERT_TRUE(GetHostPlatform().screens->Create(750, 1334));
        // The host's own input has to be kept before the route goes in, because installing it
        // replaces GetHostPlatform().input. The tests and TearDown reach the host directly through
        // this pointer.
        m_Host = GetHostPlatform().input;
        TouchTable& table = GetTouchTable();
        table.SetEnabled(true);
        table.ResetTouches();
        InstallScriptedTouchRoute();
    }
    void TearDown() override
    {
        // The route comes out first; the script is then cleared on the host itself, so no scripted
        // finger is left for the next test.
        UninstallScriptedTouchRoute();
        m_Host->ClearScriptedTouches();
        GetTouchTable().ResetTouches();
        GetTouchTable().SetEnabled(false);
        GetHostPlatform().screens->Destroy();
    }

    // Only these four fields are set. A script made here supplies no movement of its own, so the
    // deltas the tests read back must have been worked out from positions.
    static Touch Finger(int32_t id, float x, float y, TouchPhase phase)
    {
        Touch touch;
        touch.fingerId = id;
        touch.positionX = x;
        touch.positionY = y;
        touch.phase = phase;
        return touch;
    }
    // The snapshot after one frame's input update.
    static std::vector<TouchRecord> Frame()
    {
        // The test calls the table's update itself, which makes one call of Frame one frame.
        // Calling it twice in a row therefore moves the phases on twice.
        GetTouchTable().UpdateTouchPhases();
        std::vector<TouchRecord> touches;
        for (int i = 0; i < GetHostInput().TouchCount(); ++i)
        {
            TouchRecord record{};
            // EXPECT is used because gtest's ASSERT macros can't be used in a function that
            // returns a value.
            EXPECT_TRUE(GetHostInput().GetTouchRecord(i, record));
            touches.push_back(record);
        }
        return touches;
    }

    HostInput* m_Host = nullptr;
};

TEST_F(ScriptedTouchRouteTest, AFingersLifeOverFrames)
{
    EXPECT_TRUE(IsScriptedTouchRouteInstalled());
    EXPECT_NE(GetHostPlatform().input, m_Host) << "readers go through the route";
    Touch began = Finger(7, 100.0f, 200.0f, TouchPhase::kBegan);
    // This script is set before the loop, so the first row below needs none of its own to see the
    // finger begin.
    ASSERT_TRUE(GetHostInput().SetScriptedTouches(&began, 1));
    EXPECT_EQ(GetHostInput().TouchCount(), 0) << "the snapshot changes at the frame's input update";
    EXPECT_EQ(m_Host->TouchCount(), 1) << "the host keeps the script as before";

    struct Step
    {
        std::vector<Touch> script; // empty: nothing scripted this frame
        TouchPhase phase;
        float x, y, deltaX, deltaY;
    };
    // The rows build on each other. Row two scripts nothing, so the held finger turns stationary;
    // row three moves it from (100, 200) to (110, 190), which gives the delta (10, -10); row four
    // ends it in the same place, so the delta is zero.
    const Step steps[] = {
        {{}, TouchPhase::kBegan, 100.0f, 200.0f, 0.0f, 0.0f},
        {{}, TouchPhase::kStationary, 100.0f, 200.0f, 0.0f, 0.0f},
        {{Finger(7, 110.0f, 190.0f, TouchPhase::kMoved)}, TouchPhase::kMoved, 110.0f, 190.0f, 10.0f, -10.0f},
        {{Finger(7, 110.0f, 190.0f, TouchPhase::kEnded)}, TouchPhase::kEnded, 110.0f, 190.0f, 0.0f, 0.0f},
    };
    int frame = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(frame++);
        if (!step.script.empty())
        {
            ASSERT_TRUE(GetHostInput().SetScriptedTouches(step.script.data(), step.script.size()));
        }
        const std::vector<TouchRecord> touches = Frame();
        ASSERT_EQ(touches.size(), 1u);
        // The script called this finger 7, yet readers get 0, the first slot of the table.
        EXPECT_EQ(touches[0].fingerId, 0) << "the table's slot";
        EXPECT_EQ(touches[0].phase, static_cast<int32_t>(step.phase));
        EXPECT_FLOAT_EQ(touches[0].positionX, step.x);
        EXPECT_FLOAT_EQ(touches[0].positionY, step.y);
        EXPECT_FLOAT_EQ(touches[0].positionDeltaX, step.deltaX);
        EXPECT_FLOAT_EQ(touches[0].positionDeltaY, step.deltaY);
        Touch plain;
        // The same touch is read through the second accessor as well, so that both views have to
        // agree on the phase.
        ASSERT_TRUE(GetHostInput().GetTouch(0, plain));
        EXPECT_EQ(plain.phase, step.phase);
        // In the last row the finger is still listed, as the size check above shows, while the
        // active count has already dropped to 0.
        EXPECT_EQ(GetHostInput().ActiveTouchCount(), IsOverPhase(step.phase) ? 0 : 1);
    }
    EXPECT_TRUE(Frame().empty()) << "an ended finger is gone the frame after";
}

TEST_F(ScriptedTouchRouteTest, AFingerLeftOutOfAScriptIsCancelledAndARefusalChangesNothing)
{
    const Touch two[] = {Finger(1, 10.0f, 10.0f, TouchPhase::kBegan), Finger(2, 20.0f, 20.0f, TouchPhase::kBegan)};
    ASSERT_TRUE(GetHostInput().SetScriptedTouches(two, 2));
    ASSERT_EQ(Frame().size(), 2u);
    // Finger 2 goes from x = 20 to x = 25, hence the delta of 5 expected below. Finger 1 is
    // missing from this script on purpose.
    const Touch one = Finger(2, 25.0f, 20.0f, TouchPhase::kMoved);
    ASSERT_TRUE(GetHostInput().SetScriptedTouches(&one, 1));
    std::vector<TouchRecord> touches = Frame();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, static_cast<int32_t>(TouchPhase::kCanceled)) << "finger 1 was left out";
    EXPECT_EQ(touches[1].phase, static_cast<int32_t>(TouchPhase::kMoved));
    EXPECT_FLOAT_EQ(touches[1].positionDeltaX, 5.0f);

    LogCapture capture;
    // One touch above the limit is enough to have the whole script refused, with a single logged
    // message.
    std::vector<Touch> tooMany(kMaxScriptedTouches + 1, Finger(3, 1.0f, 1.0f, TouchPhase::kBegan));
    EXPECT_FALSE(GetHostInput().SetScriptedTouches(tooMany.data(), tooMany.size()));
    EXPECT_EQ(capture.Count("SetScriptedTouches"), 1u);
    touches = Frame();
    ASSERT_EQ(touches.size(), 1u) << "only finger 2 is left";
    // Had the refused script been taken, finger 2 would count as left out and be cancelled.
    // Stationary shows that the earlier script still holds.
    EXPECT_EQ(touches[0].phase, static_cast<int32_t>(TouchPhase::kStationary));

    GetHostInput().ClearScriptedTouches();
    // Clearing empties the snapshot at once, whereas a new script waits for the next frame's
    // update.
    EXPECT_EQ(GetHostInput().TouchCount(), 0);
    EXPECT_TRUE(Frame().empty());
}

// Each frame's scripted set as the player hands it over (every finger held down, the ones that did
// not move as stationary at their place) and what each finger then reports, found by its place.
TEST_F(ScriptedTouchRouteTest, AFingerReportsItsMovementSinceTheLastFrameAndANewFingerNone)
{
    struct Expected
    {
        float x, y, deltaX, deltaY;
    };
    struct Step
    {
        const char* what;
        std::vector<Touch> script; // empty: nothing scripted this frame
        std::vector<Expected> touches;
    };
    // The order of the rows matters, as each delta is taken from the row before. In the third row
    // finger 1 goes from (130, 80) to (135, 90), so it reports (5, 10) and not the (35, -10) since
    // it went down. When finger 2's number returns at (500, 520) after its cancel at (410, 390),
    // it reports zero and not (90, 130).
    const Step steps[] = {
        {"finger 1 goes down", {Finger(1, 100.0f, 100.0f, TouchPhase::kBegan)}, {{100.0f, 100.0f, 0.0f, 0.0f}}},
        {"finger 1 moves", {Finger(1, 130.0f, 80.0f, TouchPhase::kMoved)}, {{130.0f, 80.0f, 30.0f, -20.0f}}},
        {"finger 1 moves again (since the last frame, not since it went down); finger 2 goes down",
         {Finger(1, 135.0f, 90.0f, TouchPhase::kMoved), Finger(2, 400.0f, 400.0f, TouchPhase::kBegan)},
         {{135.0f, 90.0f, 5.0f, 10.0f}, {400.0f, 400.0f, 0.0f, 0.0f}}},
        {"finger 1 handed over stationary, finger 2 moves",
         {Finger(1, 135.0f, 90.0f, TouchPhase::kStationary), Finger(2, 410.0f, 390.0f, TouchPhase::kMoved)},
         {{135.0f, 90.0f, 0.0f, 0.0f}, {410.0f, 390.0f, 10.0f, -10.0f}}},
        {"nothing scripted: both still", {}, {{135.0f, 90.0f, 0.0f, 0.0f}, {410.0f, 390.0f, 0.0f, 0.0f}}},
        {"finger 2 left out (cancelled where it was), finger 1 moves",
         {Finger(1, 140.0f, 90.0f, TouchPhase::kMoved)},
         {{140.0f, 90.0f, 5.0f, 0.0f}, {410.0f, 390.0f, 0.0f, 0.0f}}},
        {"finger 2's number touches again without going down first: a new finger",
         {Finger(1, 140.0f, 90.0f, TouchPhase::kStationary), Finger(2, 500.0f, 520.0f, TouchPhase::kMoved)},
         {{140.0f, 90.0f, 0.0f, 0.0f}, {500.0f, 520.0f, 0.0f, 0.0f}}},
        {"finger 1 lifted after a move",
         {Finger(1, 150.0f, 95.0f, TouchPhase::kEnded), Finger(2, 500.0f, 520.0f, TouchPhase::kStationary)},
         {{150.0f, 95.0f, 10.0f, 5.0f}, {500.0f, 520.0f, 0.0f, 0.0f}}},
        {"finger 1's number moves again after it was lifted: a new finger",
         {Finger(1, 170.0f, 95.0f, TouchPhase::kMoved), Finger(2, 500.0f, 520.0f, TouchPhase::kStationary)},
         {{170.0f, 95.0f, 0.0f, 0.0f}, {500.0f, 520.0f, 0.0f, 0.0f}}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (!step.script.empty())
        {
            ASSERT_TRUE(GetHostInput().SetScriptedTouches(step.script.data(), step.script.size()));
        }
        const std::vector<TouchRecord> touches = Frame();
        // The sizes must match, since the search below would not notice an extra touch.
        ASSERT_EQ(touches.size(), step.touches.size());
        for (const Expected& expected : step.touches)
        {
            SCOPED_TRACE(::testing::Message() << "the finger at (" << expected.x << ", " << expected.y << ")");
            const TouchRecord* found = nullptr;
            for (const TouchRecord& record : touches)
                if (record.positionX == expected.x && record.positionY == expected.y)
                    found = &record;
            ASSERT_NE(found, nullptr);
            EXPECT_FLOAT_EQ(found->positionDeltaX, expected.deltaX);
            EXPECT_FLOAT_EQ(found->positionDeltaY, expected.deltaY);
        }
    }
}

TEST_F(ScriptedTouchRouteTest, TakenOutTheHostAnswersAlone)
{
    // The route is taken out in the middle of the test, so TearDown's own call also meets a route
    // that is already gone.
    UninstallScriptedTouchRoute();
    EXPECT_FALSE(IsScriptedTouchRouteInstalled());
    EXPECT_EQ(GetHostPlatform().input, m_Host);
    Touch began = Finger(9, 5.0f, 6.0f, TouchPhase::kBegan);
    ASSERT_TRUE(GetHostInput().SetScriptedTouches(&began, 1));
    ASSERT_EQ(GetHostInput().TouchCount(), 1) << "at once, without a frame";
    Touch out;
    ASSERT_TRUE(GetHostInput().GetTouch(0, out));
    EXPECT_EQ(out.fingerId, 9) << "the script's own finger id";
    // The table is still enabled and gets its update, so a count of 0 means that the host's script
    // was not passed on to it.
    GetTouchTable().UpdateTouchPhases();
    EXPECT_EQ(GetTouchTable().GetTouchCount(), 0u) << "nothing reached the table";
    UninstallScriptedTouchRoute(); // twice: nothing
}
} // namespace
