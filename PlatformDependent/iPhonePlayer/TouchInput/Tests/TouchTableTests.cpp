/*
 * Tests TouchTable on its own instance, with addresses standing in for fingers and views and fixed
 * sizes from host functions. The helper Finger builds a touch, Event hands over one event with its
 * set of all touches, and At reads the snapshot. An update between events marks the frame
 * boundary, so the number and place of UpdateTouchPhases calls decide whether events merge, defer
 * or show in separate frames. SetUp builds a fresh table and is also called inside tests that need
 * several.
 */
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "PlatformDependent/iPhonePlayer/TouchInput/MotionInput.h"
#include "Tests/LogCapture.h"

namespace
{
// Views are addresses; these have sizes in points. The screen is 640 x 960 pixels.
const int kView = 0;     // 320 x 480
// The four constants share one value; only their distinct addresses matter.
const int kMainView = 0; // 160 x 240
// Without a width there is no scale to divide by, so the table has to treat this view as having no
// position.
const int kFlatView = 0; // 0 x 480
// 320 x 480, the size of kView, which differs from the main view's and so shows which of the two
// sizes was used.
const int kOtherView = 0;

// A null or unknown view has no size and returns false, with the outputs untouched.
bool ViewSize(const void* view, float& width, float& height)
{
    if (view == &kView)
        width = 320.0f, height = 480.0f;
    else if (view == &kMainView)
        width = 160.0f, height = 240.0f;
    else if (view == &kFlatView)
        width = 0.0f, height = 480.0f;
    else if (view == &kOtherView)
        width = 320.0f, height = 480.0f;
    else
        return false;
    return true;
}

bool ScreenSize(float& width, float& height)
{
    width = 640.0f;
    height = 960.0f;
    return true;
}

// The address of element n is the identity of finger n; the contents are never read.
const int kFingers[200] = {};

// The force of 0.5 and maximum of 6 differ from the 1.0 the table reports without force sensing,
// so a test can tell which source was used. The precise locations and the type keep their
// defaults.
PlatformTouch Finger(int finger, TouchPhase phase, float x, float y, float fromX, float fromY, double time,
                     const void* view = &kView)
{
    PlatformTouch touch;
    touch.identity = &kFingers[finger];
    touch.view = view;
    touch.phase = phase;
    touch.locationX = x;
    touch.locationY = y;
    touch.previousX = fromX;
    touch.previousY = fromY;
    touch.timestamp = time;
    touch.force = 0.5f;
    touch.maximumPossibleForce = 6.0f;
    touch.majorRadius = 10.0f;
    return touch;
}

class TouchTableTest : public testing::Test
{
protected:
    // Replacing the table also drops its slots, frame number and view settings, so a second call
    // in the middle of a test starts from nothing.
    void SetUp() override
    {
        m_Table = std::make_unique<TouchTable>();
        TouchTableHost host;
        host.viewSize = &ViewSize;
        host.screenSize = &ScreenSize;
        host.mainView = &kMainView;
        m_Table->SetHost(host);
    }

    // One event: the touches, and as its set of all touches those plus the extra fingers.
    void Event(std::vector<PlatformTouch> touches, std::vector<int> alsoDown = {})
    {
        // A finger that is down but in neither list counts as lost, and the table cancels it.
        std::vector<const void*> all;
        for (const PlatformTouch& t : touches)
            all.push_back(t.identity);
        for (int finger : alsoDown)
            all.push_back(&kFingers[finger]);
        m_Table->HandOverTouches(touches.data(), touches.size(), all.data(), all.size());
    }

    TouchRecord At(size_t index)
    {
        TouchRecord record{};
        EXPECT_TRUE(m_Table->GetTouch(index, record)) << index;
        return record;
    }

    std::unique_ptr<TouchTable> m_Table;
};
} // namespace

// The rows sit on both sides of each limit: 9.1 passes and 9.0 does not, while 10.0 passes
// although its minor number is below 1.
TEST(TouchTablePen, OnlyThePenTabletsFromOS91TakeAPen)
{
    struct Case
    {
        int32_t generation, major, minor;
        bool pen;
    };
    const Case cases[] = {
        {27, 9, 1, true},   {30, 9, 1, true},   {35, 9, 1, true},  // the three pen tablets at 9.1
        {27, 10, 0, true},  {35, 12, 4, true},                     // later systems
        {27, 9, 0, false},  {30, 8, 4, false},  {35, 0, 0, false}, // older systems
        {34, 11, 0, false}, {36, 11, 0, false}, {28, 11, 0, false}, // neighbouring tablets
        {10001, 11, 0, false}, {0, 11, 0, false},                   // an unknown phone, no device
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPenSupported(c.generation, c.major, c.minor), c.pen)
            << "generation " << c.generation << " at " << c.major << "." << c.minor;
}

TEST_F(TouchTableTest, OneFingersLifeAsTheSnapshotsShowIt)
{
    // The view is scaled by 2 both ways: x = 160 * 2 = 320, y = 960 - 120 * 2 = 720.
    Event({Finger(0, TouchPhase::kBegan, 160, 120, 160, 120, 1.0)});
    m_Table->UpdateTouchPhases();
    ASSERT_EQ(m_Table->GetTouchCount(), 1u);
    TouchRecord t = At(0);
    EXPECT_EQ(t.phase, int32_t(TouchPhase::kBegan));
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_FLOAT_EQ(t.positionX, 320.0f) << "points to pixels";
    EXPECT_FLOAT_EQ(t.positionY, 720.0f) << "origin at the bottom";
    EXPECT_FLOAT_EQ(t.rawPositionX, 160.0f);
    EXPECT_FLOAT_EQ(t.pressure, 1.0f) << "no force sensing";
    EXPECT_FLOAT_EQ(t.radius, 10.0f);

    // Two moves in one frame: the deltas and times add up.
    Event({Finger(0, TouchPhase::kMoved, 170, 120, 160, 120, 1.25)});
    // X adds 10 * 2 twice to make 40, y adds 0 and then (120 - 110) * 2 = 20, and the times 0.25 +
    // 0.25 make 0.5 since the begin at 1.0.
    Event({Finger(0, TouchPhase::kMoved, 180, 110, 170, 120, 1.5)});
    m_Table->UpdateTouchPhases();
    t = At(0);
    EXPECT_EQ(t.phase, int32_t(TouchPhase::kMoved));
    EXPECT_FLOAT_EQ(t.positionDeltaX, 40.0f);
    EXPECT_FLOAT_EQ(t.positionDeltaY, 20.0f);
    EXPECT_FLOAT_EQ(t.timeDelta, 0.5f);

    // An update with no event since the last one turns the finger stationary and clears its
    // movement.
    m_Table->UpdateTouchPhases();
    t = At(0);
    EXPECT_EQ(t.phase, int32_t(TouchPhase::kStationary));
    EXPECT_FLOAT_EQ(t.positionDeltaX, 0.0f);
    EXPECT_EQ(m_Table->GetActiveTouchCount(), 1);

    // The ended finger is still in one snapshot, so the touch count holds it while the active
    // count does not.
    Event({Finger(0, TouchPhase::kEnded, 180, 110, 180, 110, 2.0)});
    m_Table->UpdateTouchPhases();
    EXPECT_EQ(At(0).phase, int32_t(TouchPhase::kEnded));
    EXPECT_EQ(m_Table->GetActiveTouchCount(), 0);
    m_Table->UpdateTouchPhases();
    EXPECT_EQ(m_Table->GetTouchCount(), 0u) << "the slot is free";
    TouchRecord none{};
    EXPECT_FALSE(m_Table->GetTouch(0, none));
}

TEST_F(TouchTableTest, ATapBetweenTwoFramesIsSeenAsBeganThenEnded)
{
    // All three events fall in one frame. The move leaves the phase at began, and the end is put
    // off because the begin has not been in a snapshot yet.
    Event({Finger(3, TouchPhase::kBegan, 10, 10, 10, 10, 1.0)});
    Event({Finger(3, TouchPhase::kMoved, 20, 10, 10, 10, 1.01)});
    Event({Finger(3, TouchPhase::kEnded, 20, 10, 20, 10, 1.02)});
    m_Table->UpdateTouchPhases();
    ASSERT_EQ(m_Table->GetTouchCount(), 1u);
    EXPECT_EQ(At(0).phase, int32_t(TouchPhase::kBegan));
    m_Table->UpdateTouchPhases();
    ASSERT_EQ(m_Table->GetTouchCount(), 1u);
    EXPECT_EQ(At(0).phase, int32_t(TouchPhase::kEnded));
    EXPECT_FLOAT_EQ(At(0).positionDeltaX, 0.0f) << "the deferred end moves nothing";
    m_Table->UpdateTouchPhases();
    EXPECT_EQ(m_Table->GetTouchCount(), 0u);
}

TEST_F(TouchTableTest, AFingerMissingFromAllTouchesIsCancelled)
{
    // Both begins must be in one event: two separate events would each have to list the other
    // finger as also down, or it would be cancelled.
    Event({Finger(0, TouchPhase::kBegan, 1, 1, 1, 1, 1.0), Finger(1, TouchPhase::kBegan, 2, 2, 2, 2, 1.0)});
    m_Table->UpdateTouchPhases();
    Event({Finger(0, TouchPhase::kMoved, 5, 1, 1, 1, 1.1)}); // finger 1 is not among all touches
    m_Table->UpdateTouchPhases();
    ASSERT_EQ(m_Table->GetTouchCount(), 2u);
    EXPECT_EQ(At(0).phase, int32_t(TouchPhase::kMoved));
    EXPECT_EQ(At(1).phase, int32_t(TouchPhase::kCanceled));
    // The earlier update showed the cancel and freed slot 1, so only finger 0 is left for this
    // snapshot.
    Event({Finger(0, TouchPhase::kMoved, 6, 1, 5, 1, 1.2)}, {});
    m_Table->UpdateTouchPhases();
    EXPECT_EQ(m_Table->GetTouchCount(), 1u) << "the cancelled finger's slot went";
}

TEST_F(TouchTableTest, The129thFingerIsDroppedAndFreedSlotsAreReused)
{
    std::vector<PlatformTouch> touches;
    // The table has 128 slots, so fingers 0 to 127 fill it and finger 128 finds none; the message
    // is logged once.
    for (int finger = 0; finger < 129; ++finger)
        touches.push_back(Finger(finger, TouchPhase::kBegan, 1, 1, 1, 1, 1.0));
    LogCapture capture;
    Event(touches);
    EXPECT_EQ(capture.Count("Out of free touches!"), 1u);
    m_Table->UpdateTouchPhases();
    ASSERT_EQ(m_Table->GetTouchCount(), kTouchTableSlots);
    EXPECT_EQ(At(127).fingerId, 127);

    std::vector<PlatformTouch> down;
    std::vector<int> others;
    // The other 127 fingers must be listed as still down, or this event would cancel them all.
    // Finger 5 is listed by its own touch.
    for (int finger = 0; finger < 128; ++finger)
        if (finger != 5)
            others.push_back(finger);
    Event({Finger(5, TouchPhase::kEnded, 1, 1, 1, 1, 1.1)}, others);
    // The first update shows the end and frees the slot; the second takes a snapshot without it.
    m_Table->UpdateTouchPhases();
    m_Table->UpdateTouchPhases();
    EXPECT_EQ(m_Table->GetTouchCount(), kTouchTableSlots - 1);
    Event({Finger(150, TouchPhase::kBegan, 1, 1, 1, 1, 1.2)}, others);
    m_Table->UpdateTouchPhases();
    ASSERT_EQ(m_Table->GetTouchCount(), kTouchTableSlots);
    // With every slot in use the snapshot index equals the slot number, which is also the finger
    // id.
    EXPECT_EQ(At(5).fingerId, 5) << "the new finger takes the freed slot and its id";
    EXPECT_EQ(At(5).phase, int32_t(TouchPhase::kBegan));
}

TEST_F(TouchTableTest, ANewTouchAfterAnEndInTheSameFrameTakesANewSlot)
{
    Event({Finger(0, TouchPhase::kBegan, 1, 1, 1, 1, 1.0)});
    m_Table->UpdateTouchPhases();
    // The ended finger keeps slot 0 until the next update, so the same identity beginning again in
    // this frame is not matched to it and takes slot 1.
    Event({Finger(0, TouchPhase::kEnded, 1, 1, 1, 1, 1.1)});
    Event({Finger(0, TouchPhase::kBegan, 9, 9, 9, 9, 1.2)});
    m_Table->UpdateTouchPhases();
    ASSERT_EQ(m_Table->GetTouchCount(), 2u);
    EXPECT_EQ(At(0).phase, int32_t(TouchPhase::kEnded));
    EXPECT_EQ(At(1).phase, int32_t(TouchPhase::kBegan));
    EXPECT_EQ(At(1).fingerId, 1);
}

// The views: none or without size gives (0, 0) and no movement; an ignored view's touches are
// skipped; a view placed in the main view's coordinates uses the main view's size.
TEST_F(TouchTableTest, ViewsDecideWhereATouchIs)
{
    struct Case
    {
        const char* name;
        const void* view;
        int32_t mode; // -1: default
        size_t count;
        float x, y, dx;
    };
    // In main-view coordinates the scale is 640 / 160 = 4: x = 160 * 4 = 640, y = 960 - 120 * 4 =
    // 480 and dx = (160 - 120) * 4 = 160. The view's own size gives a scale of 2, hence 320, 720
    // and 80 in the last row.
    const Case cases[] = {
        {"no view", nullptr, -1, 1, 0, 0, 0},
        {"a view without width", &kFlatView, -1, 1, 0, 0, 0},
        {"an ignored view", &kOtherView, 0, 0, 0, 0, 0},
        {"main-view coordinates", &kOtherView, 1, 1, 640, 480, 160},
        {"default again", &kOtherView, 7, 1, 320, 720, 80},
    };
    for (const Case& c : cases)
    {
        // Each row needs a fresh table, as view settings and touches would otherwise carry over
        // from the row before.
        SetUp();
        if (c.mode >= 0)
            m_Table->SetViewTouchProcessing(c.view, c.mode);
        // The view is first ignored, then given a mode the table does not know, which must take it
        // out of the ignored set again.
        if (c.mode == 7)
        {
            m_Table->SetViewTouchProcessing(c.view, 0);
            m_Table->SetViewTouchProcessing(c.view, 7);
        }
        Event({Finger(0, TouchPhase::kBegan, 160, 120, 120, 120, 1.0, c.view)});
        m_Table->UpdateTouchPhases();
        ASSERT_EQ(m_Table->GetTouchCount(), c.count) << c.name;
        if (c.count == 0)
            continue;
        EXPECT_FLOAT_EQ(At(0).positionX, c.x) << c.name;
        EXPECT_FLOAT_EQ(At(0).positionY, c.y) << c.name;
        EXPECT_FLOAT_EQ(At(0).positionDeltaX, c.dx) << c.name;
    }
}

TEST_F(TouchTableTest, PressureComesWithForceTouchOrAStylus)
{
    TouchTableHost host;
    host.viewSize = &ViewSize;
    host.screenSize = &ScreenSize;
    host.forceTouchAvailable = true;
    m_Table->SetHost(host);
    EXPECT_TRUE(m_Table->IsPressureSupported());
    Event({Finger(0, TouchPhase::kBegan, 1, 1, 1, 1, 1.0)});
    m_Table->UpdateTouchPhases();
    EXPECT_FLOAT_EQ(At(0).pressure, 0.5f);
    EXPECT_FLOAT_EQ(At(0).maximumPossiblePressure, 6.0f);

    // Back to a host without force touch, so only the type of the touch can bring in its force.
    SetUp();
    EXPECT_FALSE(m_Table->IsPressureSupported());
    PlatformTouch stylus = Finger(0, TouchPhase::kBegan, 1, 1, 1, 1, 1.0);
    stylus.type = kTouchTypeStylus;
    PlatformTouch indirect = Finger(1, TouchPhase::kBegan, 1, 1, 1, 1, 1.0);
    indirect.type = kTouchTypeIndirect;
    Event({stylus, indirect});
    m_Table->UpdateTouchPhases();
    EXPECT_FLOAT_EQ(At(0).pressure, 0.5f) << "a stylus measures force";
    EXPECT_FLOAT_EQ(At(1).pressure, 1.0f);
    EXPECT_EQ(m_Table->GetActiveTouchCount(), 1) << "the indirect touch is not active";
}

TEST_F(TouchTableTest, ResetClearsTheTableAndTheFrame)
{
    Event({Finger(0, TouchPhase::kBegan, 1, 1, 1, 1, 1.0)});
    m_Table->UpdateTouchPhases();
    m_Table->UpdateTouchPhases();
    // The count starts at 1 and each of the two updates adds 1.
    EXPECT_EQ(m_Table->GetInputFrame(), 3u);
    MotionInput motion;
    motion.AddAccelerationEvent(0.0f, 0.0f, -1.0f, 1.0, m_Table->GetInputFrame());
    m_Table->SetMotionInput(&motion);
    m_Table->ResetTouches();
    EXPECT_EQ(motion.GetAccelerationEventCount(), 0u) << "the motion samples go with the touches";
    EXPECT_EQ(m_Table->GetInputFrame(), 1u);
    EXPECT_EQ(m_Table->GetTouchCount(), 0u);
    // A finger still held in a slot would come back here as stationary.
    m_Table->UpdateTouchPhases();
    EXPECT_EQ(m_Table->GetTouchCount(), 0u) << "the finger is forgotten";

    // With the table disabled both the event and the update return early, so the snapshot stays
    // empty.
    m_Table->SetEnabled(false);
    Event({Finger(0, TouchPhase::kBegan, 1, 1, 1, 1, 1.0)});
    m_Table->UpdateTouchPhases();
    EXPECT_EQ(m_Table->GetTouchCount(), 0u) << "a disabled table takes nothing";
}
