/*
 * Plays scripted fingers through the touch update and checks what comes out on two sides: the key
 * and mouse state of the input manager, and the events in the GUI queue. The fixture builds the
 * type registry, one manager in its context slot and a host screen, and starts with no touches and
 * an empty queue. A test runs Frame to script touches, update and drain the queue, looks at the
 * state, and then calls EndFrame before the next step. The last test works on the queue directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/Linux/HostInput.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"

namespace
{
constexpr int32_t kMouse0 = kKeyCodeMouse0;
constexpr int32_t kMouse1 = kKeyCodeMouse0 + 1;
constexpr float kScreenHeight = 720.0f;
// Passed to the touch update and expected back in the events, so the checks also cover that the
// index travels through.
constexpr int32_t kDisplay = 2;

// What one queued event should hold.
struct ExpectedEvent
{
    InputEventType type;
    int32_t button;
    float x, y; // GUI position (y flipped)
    int32_t clickCount;
};

class TouchMouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry has to exist before classes are registered in it, and the types are
        // initialized before an object is produced from one. TearDown takes things down in the
        // opposite direction.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(InputManager::RegisterInputManagerClass());
        InitializeAllRuntimeTypes();
        input = static_cast<InputManager*>(ProduceObjectFromType(nullptr, InputManager::GetClassRuntimeType(),
                                                                 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(input, nullptr);
        // The touch update is given just a display index, so the manager under test has to be in
        // the context slot before the first frame.
        SetManagerInContext(kManagerInputManager, input);
        ASSERT_TRUE(CreateHostScreen(1280, int(kScreenHeight)));
        // The touch state, the scripted touches and the queue do not belong to the fixture. They
        // are cleared here and again in TearDown so that a finger left down by one test cannot
        // press a button in the next.
        ResetTouchMouseState();
        GetHostInput().ClearScriptedTouches();
        queue = GetInputEventQueue();
        ASSERT_NE(queue, nullptr);
        queue->Clear();
    }
    void TearDown() override
    {
        GetHostInput().ClearScriptedTouches();
        ResetTouchMouseState();
        // TearDown also runs when an ASSERT ended SetUp early, so the queue and the manager may
        // still be null here.
        if (queue != nullptr)
            queue->Clear();
        DestroyHostScreen();
        if (input != nullptr)
            DeleteObjectInternal(input);
        ClearManagerContext();
        DestroyObjectTablesAndTypeRegistry();
    }

    // One frame: these touches, the touch update, the queue drained into the answer, frame end.
    std::vector<InputEvent> Frame(const std::vector<Touch>& touches)
    {
        EXPECT_TRUE(GetHostInput().SetScriptedTouches(touches.data(), touches.size()));
        UpdateMouseFromTouches(kDisplay);
        std::vector<InputEvent> events;
        InputEvent event;
        // Draining the queue completely means that the next call returns the events of its own
        // update alone.
        while (queue->PopEvent(event))
            events.push_back(event);
        return events;
    }
    // Frame does not end the frame itself. Tests call this after their checks, because ending the
    // frame clears the pressed and released marks that GetKeyDown and GetKeyUp read.
    void EndFrame() { input->InputEndFrame(); }

    static Touch At(float x, float y, TouchPhase phase, int32_t taps = 1)
    {
        Touch touch;
        touch.positionX = x;
        touch.positionY = y;
        touch.phase = phase;
        touch.tapCount = taps;
        return touch;
    }

    static void ExpectEvents(const std::vector<InputEvent>& events,
                             const std::vector<ExpectedEvent>& expected)
    {
        // A size mismatch leaves this helper before the loop can index past the shorter list; the
        // calling test itself goes on.
        ASSERT_EQ(events.size(), expected.size());
        for (size_t i = 0; i < events.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(events[i].type, expected[i].type);
            EXPECT_EQ(events[i].button, expected[i].button);
            // Exact comparison works because the tests use whole-number positions, which floats
            // hold exactly, as they do 720 - 190 = 530.
            EXPECT_EQ(events[i].mousePositionX, expected[i].x);
            EXPECT_EQ(events[i].mousePositionY, expected[i].y);
            EXPECT_EQ(events[i].clickCount, expected[i].clickCount);
            EXPECT_EQ(events[i].displayIndex, kDisplay);
        }
    }

    InputManager* input = nullptr;
    GUIEventManager* queue = nullptr;
};

constexpr float kFar = kInputEventFarAway;

TEST_F(TouchMouseTest, OneFingerPressesDragsAndReleasesButtonZero)
{
    // Down: "mouse 0" held, a mouse-down at the finger (the move that brought the mouse there is
    // not queued).
    ExpectEvents(Frame({At(100, 200, TouchPhase::kBegan, 2)}),
                 {{InputEventType::kMouseDown, 0, 100, kScreenHeight - 200, 2}});
    EXPECT_TRUE(input->GetKeyDown(kMouse0));
    EXPECT_EQ(input->GetMousePositionX(), 100.0f);
    EXPECT_EQ(input->GetMousePositionY(), 200.0f);
    EndFrame();

    // Moving: a drag for button 0 with the movement as its delta.
    const std::vector<InputEvent> drag = Frame({At(110, 190, TouchPhase::kMoved)});
    ExpectEvents(drag, {{InputEventType::kMouseDrag, 0, 110, kScreenHeight - 190, 1}});
    EXPECT_EQ(drag[0].deltaX, 10.0f);
    // The delta keeps the touch direction while the position is flipped: the finger goes from y
    // 200 to 190, so the event's y rises from 520 to 530 but its delta is -10.
    EXPECT_EQ(drag[0].deltaY, -10.0f);
    EXPECT_EQ(drag[0].pressure, 1.0f);
    EXPECT_TRUE(input->GetKey(kMouse0));
    EndFrame();

    // Lifting: a mouse-up at the finger, then one far away; "mouse 0" released.
    ExpectEvents(Frame({At(110, 190, TouchPhase::kEnded)}),
                 {{InputEventType::kMouseUp, 0, 110, kScreenHeight - 190, 1},
                  {InputEventType::kMouseUp, 0, kFar, kFar, 0}});
    EXPECT_TRUE(input->GetKeyUp(kMouse0));
    EXPECT_FALSE(input->GetKey(kMouse0));
    EndFrame();

    // No touches: nothing more, and the mouse stays where it was.
    EXPECT_TRUE(Frame({}).empty());
    EXPECT_EQ(input->GetMousePositionX(), 110.0f);
}

// Focus loss drops the held touches: the next update (with nothing scripted since) releases the
// buttons they held and queues the mouse-up, and a finger still down comes back as a new touch.
TEST_F(TouchMouseTest, ResettingTouchInputReleasesTheHeldButtonsOnTheNextUpdate)
{
    // The second finger is already moving when first seen, and still counts as a press of button
    // 1.
    Frame({At(100, 100, TouchPhase::kBegan), At(300, 500, TouchPhase::kMoved)});
    ASSERT_TRUE(input->GetKey(kMouse0));
    ASSERT_TRUE(input->GetKey(kMouse1));
    EndFrame();

    ResetTouchInput();
    EXPECT_EQ(GetHostInput().TouchCount(), 0);
    EXPECT_EQ(GetHostInput().ActiveTouchCount(), 0);
    // The update is called directly because Frame would script a new list of touches first.
    UpdateMouseFromTouches(kDisplay);
    EXPECT_TRUE(input->GetKeyUp(kMouse0));
    EXPECT_TRUE(input->GetKeyUp(kMouse1));
    EXPECT_FALSE(input->GetKey(kMouse0));
    EXPECT_FALSE(input->GetKey(kMouse1));
    // Any mouse-up will do here; the number and order of the events are left open.
    bool mouseUp = false;
    InputEvent event;
    while (queue->PopEvent(event))
        mouseUp = mouseUp || event.type == InputEventType::kMouseUp;
    EXPECT_TRUE(mouseUp);
    EndFrame();

    // The finger that was still down reaches the game as a new press.
    ExpectEvents(Frame({At(120, 100, TouchPhase::kMoved)}),
                 {{InputEventType::kMouseDown, 0, 120, kScreenHeight - 100, 1}});
    EXPECT_TRUE(input->GetKeyDown(kMouse0));
}

// With two fingers the mouse sits at their midpoint and a drag is reported once, for button 1. On
// release, the far-away mouse-up that follows button 1 carries button 0, as the one after button 0
// does.
TEST_F(TouchMouseTest, TwoFingersPressBothButtonsAtTheirMidpointAndDragReportsButtonOne)
{
    // The midpoint is ((100 + 300) / 2, (100 + 500) / 2) = (200, 300), so the event's y is 720 -
    // 300 = 420.
    ExpectEvents(Frame({At(100, 100, TouchPhase::kBegan), At(300, 500, TouchPhase::kBegan)}),
                 {{InputEventType::kMouseDown, 0, 200, kScreenHeight - 300, 1},
                  {InputEventType::kMouseDown, 1, 200, kScreenHeight - 300, 1}});
    EXPECT_TRUE(input->GetKey(kMouse0));
    EXPECT_TRUE(input->GetKey(kMouse1));
    EndFrame();

    ExpectEvents(Frame({At(110, 100, TouchPhase::kMoved), At(310, 500, TouchPhase::kMoved)}),
                 {{InputEventType::kMouseDrag, 1, 210, kScreenHeight - 300, 1}});
    EndFrame();

    // Both lift: button 0 and button 1 each release with their far-away follower.
    ExpectEvents(Frame({At(110, 100, TouchPhase::kEnded), At(310, 500, TouchPhase::kEnded)}),
                 {{InputEventType::kMouseUp, 0, 210, kScreenHeight - 300, 1},
                  {InputEventType::kMouseUp, 0, kFar, kFar, 0},
                  {InputEventType::kMouseUp, 1, 210, kScreenHeight - 300, 1},
                  {InputEventType::kMouseUp, 0, kFar, kFar, 0}});
    EXPECT_FALSE(input->GetKey(kMouse0));
    EXPECT_FALSE(input->GetKey(kMouse1));
}

TEST_F(TouchMouseTest, MouseMovementWithoutFingersQueuesNothing)
{
    // Movement that comes from the mouse rather than a finger must not be turned into touch
    // events.
    input->SetMouseDelta(5.0f, 5.0f);
    EXPECT_TRUE(Frame({}).empty());
    // An indirect touch is no finger on the screen.
    Touch indirect = At(50, 50, TouchPhase::kBegan);
    indirect.type = kTouchTypeIndirect;
    EXPECT_TRUE(Frame({indirect}).empty());
    EXPECT_FALSE(input->GetKey(kMouse0));
}

TEST_F(TouchMouseTest, WithSimulationOffKeysStayButMouseAndEventsFollow)
{
    // Turning the simulation off cuts just the link to the "mouse 0" key: the mouse position still
    // follows the finger and the same events are queued.
    input->SetSimulateMouseWithTouches(false);
    ExpectEvents(Frame({At(40, 60, TouchPhase::kBegan)}),
                 {{InputEventType::kMouseDown, 0, 40, kScreenHeight - 60, 1}});
    EXPECT_FALSE(input->GetKey(kMouse0));
    EXPECT_FALSE(input->GetKeyDown(kMouse0));
    EXPECT_EQ(input->GetMousePositionX(), 40.0f);
    EndFrame();
    ExpectEvents(Frame({At(40, 60, TouchPhase::kEnded)}),
                 {{InputEventType::kMouseUp, 0, 40, kScreenHeight - 60, 1},
                  {InputEventType::kMouseUp, 0, kFar, kFar, 0}});
    EXPECT_FALSE(input->GetKeyUp(kMouse0));
}

TEST_F(TouchMouseTest, QueueKeepsOrderAndAnEmptyPopLeavesTheRecord)
{
    // The record is filled beforehand so that a failed pop which reset or overwrote it would show.
    InputEvent kept;
    kept.button = 7;
    kept.commandName = "Copy";
    EXPECT_FALSE(queue->PopEvent(kept));
    EXPECT_EQ(kept.button, 7);
    EXPECT_STREQ(kept.commandName.c_str(), "Copy");

    for (int32_t i = 0; i < 4; ++i)
    {
        InputEvent event;
        // The second argument is the display, so buttons 0 to 3 go to displays 0, 1, 0, 1. The
        // last event for display 0 is thus button 2, and display 5 has none.
        InputEventInit(event, i % 2);
        event.button = i;
        event.commandName = "Paste";
        queue->QueueEvent(event);
    }
    EXPECT_EQ(queue->GetEventCount(), 4u);
    ASSERT_NE(queue->FindLastEventForDisplay(0), nullptr);
    EXPECT_EQ(queue->FindLastEventForDisplay(0)->button, 2);
    EXPECT_EQ(queue->FindLastEventForDisplay(5), nullptr);
    // Removing index 1 leaves buttons 0, 2, 3 in order, which puts button 2 at index 1 and makes
    // index 3 the first one past the end.
    queue->RemoveEvent(1);
    queue->RemoveEvent(10); // past the end: nothing
    ASSERT_EQ(queue->GetEventCount(), 3u);
    EXPECT_EQ(queue->GetEvent(1)->button, 2);
    EXPECT_EQ(queue->GetEvent(3), nullptr);
    InputEvent front;
    ASSERT_TRUE(queue->PopEvent(front));
    EXPECT_EQ(front.button, 0);
    EXPECT_STREQ(front.commandName.c_str(), "Paste");
    queue->Clear();
    EXPECT_EQ(queue->GetEventCount(), 0u);

    // Scripting is refused for a null list with a non-zero count, and for one touch more than the
    // limit.
    EXPECT_FALSE(GetHostInput().SetScriptedTouches(nullptr, 1));
    std::vector<Touch> tooMany(kMaxScriptedTouches + 1);
    EXPECT_FALSE(GetHostInput().SetScriptedTouches(tooMany.data(), tooMany.size()));
}
} // namespace
