// The OnGUI dispatch over stand-in behaviours: plain behaviours before layout ones and a used event
// stopping the rest, the layout pass sorted by depth with input front to back and repaint back to
// front, focus cleared by an unused mouse-down and cycled by Tab, queued events (mouse moves never
// sent, used ones removed), the locked cursor, the target mask per display, displays outside 0 to 7,
// behaviours gone between collection and call, exceptions, skipped passes, and module start and stop.
#include "Modules/IMGUI/GUIManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoBehaviourGUIState.h"
#include "Tests/LogCapture.h"

namespace
{
struct FakeBehaviour;
using FakeOnGUI = void (*)(FakeBehaviour& self, GUIState& state);

// Stands in for a scripted behaviour. The manager sees just the node and asks for the rest through
// kFakeAccess, which finds the fake again by the node's address.
struct FakeBehaviour
{
    MonoBehaviourListNode node;
    int32_t instanceID = 0;
    // The answer to the manager's question whether the instance still exists. Setting it to false
    // imitates a destroyed behaviour while the node stays linked and the memory stays valid.
    bool alive = true;
    bool layout = true;
    // One bit per display: 1 is display 0, 2 is display 1, 3 is both, and -1 sets all bits.
    int32_t mask = 1;
    MonoBehaviourGUIState object;
    FakeOnGUI onGUI = nullptr;
    bool throws = false;
    // What each call saw: the event type and the mouse position.
    std::vector<int32_t> types;
    std::vector<Vector2f> positions;
    // Free use of the behaviour's OnGUI.
    int32_t ids[4] = {0, 0, 0, 0};
    // Copied to the state's m_Depth by TwoFields. A smaller depth is nearer the front, so it gets
    // input earlier and is repainted later.
    int32_t depth = 1;
    FakeBehaviour* kills = nullptr;
};

// The accessors and FakeBody have no access to the fixture, so its lists are reached through these
// pointers. They are valid from SetUp until TearDown.
std::vector<FakeBehaviour*>* g_Fakes = nullptr;
std::vector<std::string>* g_Order = nullptr;
int g_LoggedExceptions = 0;
// Just its address matters: a throwing fake returns it as its exception, and the logging hook
// compares against it.
int g_Exception = 0;

// Finds the owner by comparing node addresses. The accessors dereference the result at once, so a
// registered node has to belong to a fake that is in g_Fakes.
FakeBehaviour* ByNode(MonoBehaviourListNode& node)
{
    for (FakeBehaviour* fake : *g_Fakes)
        if (&fake->node == &node)
            return fake;
    return nullptr;
}

// The body RunGUIPass calls in place of a script's OnGUI. The event is recorded before onGUI runs,
// because onGUI may use it and so change its type.
void* FakeBody(void* context)
{
    FakeBehaviour& fake = *static_cast<FakeBehaviour*>(context);
    GUIState& state = *GetCurrentGUIContextState();
    fake.types.push_back(state.GetEvent().type);
    fake.positions.push_back(state.GetEvent().mousePosition);
    // Instance ID and event type, so "101:8" is a layout call of the second fake added. In the
    // expected orders 8 is layout, 1 mouse-up and 7 repaint.
    g_Order->push_back(std::to_string(fake.instanceID) + ":" + std::to_string(state.GetEvent().type));
    if (fake.onGUI != nullptr)
        fake.onGUI(fake, state);
    // A null result means the call ended normally, anything else is the exception it threw.
    return fake.throws ? &g_Exception : nullptr;
}

// The entries are matched to the members of GUIBehaviourAccess by position, so their order has to
// follow that struct.
const GUIBehaviourAccess kFakeAccess{
    [](MonoBehaviourListNode& node) { return ByNode(node)->instanceID; },
    [](int32_t id)
    {
        // Looks up by ID and not by node, and an ID that no fake has counts as not alive.
        for (FakeBehaviour* fake : *g_Fakes)
            if (fake->instanceID == id)
                return fake->alive;
        return false;
    },
    [](MonoBehaviourListNode& node) { return ByNode(node)->layout; },
    [](MonoBehaviourListNode& node) { return ByNode(node)->mask; },
    [](MonoBehaviourListNode& node, bool useLayout, int32_t skinMode, int32_t display)
    {
        // Runs a real pass on the display's state with the fake's own GUI object, so control IDs
        // and depth go through the same code as for a script.
        FakeBehaviour& fake = *ByNode(node);
        return RunGUIPass(*GetGUIStateForDisplay(display), &fake.object, useLayout, skinMode, fake.instanceID,
                          &FakeBody, &fake);
    },
    [](MonoBehaviourListNode& node) { return &ByNode(node)->object; },
};

void UseEvent(FakeBehaviour&, GUIState& state)
{
    state.GetEvent().Use();
}

// Two keyboard-focusable controls; during layout the behaviour's depth is set.
void TwoFields(FakeBehaviour& self, GUIState& state)
{
    // Stored on each call, so a test can read the IDs after any dispatch and use them as focus
    // values.
    self.ids[0] = state.GetControlID(1, GUIFocusType::kKeyboard);
    self.ids[1] = state.GetControlID(2, GUIFocusType::kKeyboard);
    state.m_Depth = self.depth;
}

// Gives each test its own GUI states and a manager of fakes. Tests add behaviours with Add,
// dispatch events, then compare what the fakes recorded with the shared order list.
class GUIManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Fakes = &fakes;
        g_Order = &order;
        g_LoggedExceptions = 0;
        ASSERT_TRUE(CreateGUIStates());
        manager = new GUIManager(kFakeAccess);
        // The input queue is not owned by the fixture, so it is emptied before and after each test
        // to keep events from passing between tests.
        if (GUIEventManager* queue = GetInputEventQueue())
            queue->Clear();
    }
    void TearDown() override
    {
        // The manager goes first, while the nodes registered with it still exist. The global
        // pointers are nulled last, since the accessors read them.
        delete manager;
        for (FakeBehaviour* fake : fakes)
            delete fake;
        fakes.clear();
        SetGUIPassManagedCalls(GUIPassManagedCalls());
        DestroyGUIStates();
        if (GUIEventManager* queue = GetInputEventQueue())
            queue->Clear();
        g_Fakes = nullptr;
        g_Order = nullptr;
    }
    FakeBehaviour& Add(bool layout, FakeOnGUI onGUI = nullptr, int32_t mask = 1)
    {
        // Allocated singly because the node's address is its identity for both the manager and
        // ByNode. Held by value in the vector, the fakes would move as it grows.
        FakeBehaviour* fake = new FakeBehaviour();
        // IDs count up from 100 in the order of the Add calls, which is how the expected order
        // strings are to be read.
        fake->instanceID = int32_t(fakes.size()) + 100;
        fake->layout = layout;
        fake->onGUI = onGUI;
        fake->mask = mask;
        // Listed before it is registered, so an accessor called from the registration would
        // already find it.
        fakes.push_back(fake);
        manager->RegisterBehaviour(fake->node);
        return *fake;
    }
    static GUIEvent Event(int32_t type, int32_t display = 0, Vector2f mouse = Vector2f(5, 5))
    {
        GUIEvent event(display);
        event.type = type;
        event.mousePosition = mouse;
        return event;
    }
    static InputEvent Input(InputEventType type, float x, float y, int32_t display = 0)
    {
        InputEvent event;
        event.type = type;
        event.mousePositionX = x;
        event.mousePositionY = y;
        event.displayIndex = display;
        return event;
    }
    std::vector<FakeBehaviour*> fakes;
    std::vector<std::string> order;
    GUIManager* manager = nullptr;
};

// The first fake uses the mouse-down, and that shows in three places: the return value, the
// caller's event, which is changed in place, and GetGUIUsedLastEvent.
TEST_F(GUIManagerTest, APlainBehaviourThatUsesTheEventStopsThePlainOnesAfterIt)
{
    FakeBehaviour& first = Add(false, &UseEvent);
    FakeBehaviour& second = Add(false);
    FakeBehaviour& layout = Add(true);
    GUIEvent event = Event(kGUIEventMouseDown);
    EXPECT_TRUE(manager->DoGUIEvent(event, true));
    EXPECT_EQ(event.type, kGUIEventUsed);
    EXPECT_EQ(first.types, std::vector<int32_t>{kGUIEventMouseDown});
    EXPECT_TRUE(second.types.empty());
    // The layout behaviour still lays out, but the used event reaches it no more.
    EXPECT_EQ(layout.types, std::vector<int32_t>{kGUIEventLayout});
    EXPECT_TRUE(manager->GetGUIUsedLastEvent());
}

// Both behaviours are laid out in call order, which is when they report their depth, and then
// sorted by it. Input goes to depth 1 (101) before depth 3 (100), and the repaint runs the other
// way so that the front one is drawn last, on top.
TEST_F(GUIManagerTest, LayoutBehavioursRunByDepthInputFrontToBackRepaintBackToFront)
{
    FakeBehaviour& deep = Add(true, &TwoFields);
    deep.depth = 3;
    FakeBehaviour& shallow = Add(true, &TwoFields);
    shallow.depth = 1;
    GUIEvent input = Event(kGUIEventMouseUp);
    EXPECT_FALSE(manager->DoGUIEvent(input, true));
    const std::vector<std::string> inputOrder{"100:8", "101:8", "101:1", "100:1"};
    EXPECT_EQ(order, inputOrder);
    order.clear();
    GUIEvent repaint = Event(kGUIEventRepaint);
    manager->DoGUIEvent(repaint, false);
    const std::vector<std::string> repaintOrder{"100:8", "101:8", "100:7", "101:7"};
    EXPECT_EQ(order, repaintOrder);
    EXPECT_FALSE(manager->GetGUIUsedLastEvent());
}

// Equal depths keep the order the behaviours laid out in, before and after the deeper ones.
TEST_F(GUIManagerTest, LayoutBehavioursOfEqualDepthKeepTheirCallOrder)
{
    const int32_t depths[] = {2, 1, 2, 1};
    for (const int32_t depth : depths)
        Add(true, &TwoFields).depth = depth;
    GUIEvent input = Event(kGUIEventMouseUp);
    manager->DoGUIEvent(input, true);
    // Depths 2, 1, 2, 1 belong to 100 to 103. Input takes the depth 1 pair 101, 103 first, then
    // the depth 2 pair 100, 102, each pair in layout order.
    const std::vector<std::string> inputOrder{"100:8", "101:8", "102:8", "103:8",
                                              "101:1", "103:1", "100:1", "102:1"};
    EXPECT_EQ(order, inputOrder);
    order.clear();
    GUIEvent repaint = Event(kGUIEventRepaint);
    manager->DoGUIEvent(repaint, false);
    // The repaint is the exact reverse of the input order, within equal depths too: 102 comes
    // before 100, and 103 before 101.
    const std::vector<std::string> repaintOrder{"100:8", "101:8", "102:8", "103:8",
                                                "102:7", "100:7", "103:7", "101:7"};
    EXPECT_EQ(order, repaintOrder);
}

// The layout list's nodes are blocks of one fixed-size pool, given back at the next layout pass.
TEST_F(GUIManagerTest, TheLayoutListsNodesComeFromAFixedSizePool)
{
    Add(true);
    Add(false);
    Add(true);
    Add(true);
    const MemoryPool& pool = manager->GetLayoutNodePool();
    EXPECT_EQ(std::string(manager->GetLayoutNodePoolName()),
              "FixedSize " + std::to_string(pool.GetBlockSize()));
    // Nothing is taken from the pool until the first event is dispatched.
    EXPECT_EQ(pool.GetLiveBlockCount(), 0u);
    for (int round = 0; round < 3; ++round)
    {
        GUIEvent input = Event(kGUIEventMouseUp);
        manager->DoGUIEvent(input, true);
        // Three of the four behaviours use layout, so three nodes are live. They stay live after
        // the event, and the count holds at 3 instead of growing to 6 and 9 because each round
        // first gives back the nodes of the one before.
        EXPECT_EQ(pool.GetLiveBlockCount(), 3u) << round;
        // As the blocks are reused, a single bubble is enough for all rounds.
        EXPECT_EQ(pool.GetBubbleCount(), 1u) << round;
    }
}

TEST_F(GUIManagerTest, AnUnusedMouseDownClearsKeyboardFocusAUsedOneKeepsIt)
{
    const struct
    {
        FakeOnGUI onGUI;
        int32_t focusAfter;
    } cases[] = {{nullptr, 0}, {&UseEvent, 42}};
    for (const auto& c : cases)
    {
        Add(true, c.onGUI);
        // The behaviours here request no control IDs, so 42 is simply a value that is either kept
        // or reset to 0.
        manager->SetPersistentKeyboardControl(0, 42);
        GUIEvent event = Event(kGUIEventMouseDown);
        manager->DoGUIEvent(event, true);
        EXPECT_EQ(manager->GetPersistentKeyboardControl(0), c.focusAfter);
        // Takes this round's behaviour out of the manager's list so the next round runs with its
        // own alone. The fake stays in fakes, and TearDown deletes it.
        fakes.back()->node.Unlink();
    }
}

TEST_F(GUIManagerTest, TabAndShiftTabCycleFocusAcrossBehaviours)
{
    FakeBehaviour& a = Add(true, &TwoFields);
    FakeBehaviour& b = Add(true, &TwoFields);
    // A repaint in spite of the variable's name. Its dispatch starts with a layout pass, and after
    // it both fakes hold their control IDs.
    GUIEvent layout = Event(kGUIEventRepaint);
    manager->DoGUIEvent(layout, false);
    // An ID of 0 would be mistaken for no focus in the cases below.
    ASSERT_NE(a.ids[1], 0);
    ASSERT_NE(b.ids[0], 0);
    // The cycle is a.ids[0], a.ids[1], b.ids[0], b.ids[1], following the behaviours' call order.
    // Character 9 goes forward and, with Shift, back; character 25 with Shift goes back as well.
    // The table copies the IDs now, so it relies on later passes giving the controls the same
    // ones.
    const struct
    {
        int32_t from;
        uint16_t character;
        int32_t modifiers;
        int32_t to;
    } cases[] = {
        {b.ids[0], 25, kGUIEventModifierShift, a.ids[1]}, // back across the behaviours
        {b.ids[1], 9, kGUIEventModifierShift, b.ids[0]},  // back within one
        {a.ids[1], 9, 0, b.ids[0]},                       // forward across
        {b.ids[1], 9, 0, a.ids[0]},                       // forward, wrapping
        {a.ids[0], 25, kGUIEventModifierShift, b.ids[1]}, // back, wrapping
        {0, 9, 0, a.ids[0]},                              // nothing focused: the first
        {0, 9, kGUIEventModifierShift, b.ids[1]},         // nothing focused: the last
        {a.ids[0], 'x', 0, a.ids[0]},                     // not a tab
    };
    for (const auto& c : cases)
    {
        // Focus is set anew for each case, so no case depends on where the one before it ended.
        manager->SetPersistentKeyboardControl(0, c.from);
        GUIEvent key = Event(kGUIEventKeyDown);
        key.character = c.character;
        key.modifiers = c.modifiers;
        manager->DoGUIEvent(key, true);
        EXPECT_EQ(manager->GetPersistentKeyboardControl(0), c.to) << c.from << " " << c.character;
    }
}

TEST_F(GUIManagerTest, QueuedEventsAreSentInOrderAndTheUsedOnesRemoved)
{
    GUIEventManager* queue = GetInputEventQueue();
    ASSERT_NE(queue, nullptr);
    // The behaviour uses mouse-downs only.
    FakeBehaviour& behaviour = Add(false,
                                   [](FakeBehaviour&, GUIState& state)
                                   {
                                       if (state.GetEvent().type == kGUIEventMouseDown)
                                           state.GetEvent().Use();
                                   });
    // The move is neither sent nor removed: it is missing from the types seen and still first in
    // the queue afterwards.
    queue->QueueEvent(Input(InputEventType::kMouseMove, 1, 1));
    queue->QueueEvent(Input(InputEventType::kMouseDown, 30, 40));
    queue->QueueEvent(Input(InputEventType::kMouseDrag, 31, 41));
    queue->QueueEvent(Input(InputEventType::kMouseUp, 32, 42));
    manager->SendQueuedEvents();
    const std::vector<int32_t> seen{kGUIEventMouseDown, kGUIEventMouseDrag, kGUIEventMouseUp};
    EXPECT_EQ(behaviour.types, seen);
    // Four events were queued and just the mouse-down was used, so three remain, in their original
    // order.
    ASSERT_EQ(queue->GetEventCount(), 3u);
    EXPECT_EQ(queue->GetEvent(0)->type, InputEventType::kMouseMove);
    EXPECT_EQ(queue->GetEvent(1)->type, InputEventType::kMouseDrag);
    EXPECT_EQ(queue->GetEvent(2)->type, InputEventType::kMouseUp);
    // The repaint starts from the display's latest event.
    behaviour.positions.clear();
    // No position is passed in, so the repaint takes (32, 42) from the mouse-up, the last event
    // sent for display 0.
    manager->RepaintDisplay(0);
    ASSERT_EQ(behaviour.positions.size(), 1u);
    EXPECT_EQ(behaviour.types.back(), kGUIEventRepaint);
    EXPECT_EQ(behaviour.positions[0].x, 32.0f);
    EXPECT_EQ(behaviour.positions[0].y, 42.0f);
}

// A minimal screen manager with a fixed size, needed for its lock value.
class LockedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 100; }
    int32_t GetHeight() const override { return 100; }
};

TEST_F(GUIManagerTest, WithTheCursorLockedTheMouseIsFarAway)
{
    LockedScreen screen;
    ScreenManagerSetLockValue(screen, 1);
    // Checked before the dispatch, so that a lock that did not take effect is not mistaken for a
    // wrong mouse position.
    ASSERT_EQ(screen.GetLockValue(), 1);
    SetScreenManager(&screen);
    FakeBehaviour& behaviour = Add(true);
    GUIEvent event = Event(kGUIEventMouseDown, 0, Vector2f(20, 30));
    manager->DoGUIEvent(event, true);
    // The screen is a local, so the global pointer is cleared before the ASSERT below, which can
    // leave the test early.
    SetScreenManager(nullptr);
    // One position from the layout call and one from the mouse-down. Both are the far away point
    // instead of (20, 30), so layout code does not see the real mouse either.
    ASSERT_EQ(behaviour.positions.size(), 2u);
    for (const Vector2f& p : behaviour.positions)
    {
        EXPECT_EQ(p.x, -10000.0f);
        EXPECT_EQ(p.y, -10000.0f);
    }
}

// A display's bit is 1 shifted left by its index. Display 0 matches masks 1 and 3, display 1
// matches masks 2 and 3, so the third fake is called twice and the others once.
TEST_F(GUIManagerTest, TheTargetMaskChoosesTheDisplays)
{
    FakeBehaviour& mainOnly = Add(false, nullptr, 1);
    FakeBehaviour& second = Add(false, nullptr, 2);
    FakeBehaviour& both = Add(false, nullptr, 3);
    GUIEvent onMain = Event(kGUIEventMouseDown, 0);
    manager->DoGUIEvent(onMain, true);
    GUIEvent onSecond = Event(kGUIEventMouseDown, 1);
    manager->DoGUIEvent(onSecond, true);
    EXPECT_EQ(mainOnly.types.size(), 1u);
    EXPECT_EQ(second.types.size(), 1u);
    EXPECT_EQ(both.types.size(), 2u);
}

TEST_F(GUIManagerTest, EventsOfDisplaysOutsideTheEightAreNotDispatched)
{
    LogCapture capture;
    // With all bits set the mask excludes no display, so a missing call can only come from the
    // check of the display index.
    FakeBehaviour& behaviour = Add(false, nullptr, -1);
    // 8 and -1 come back after other displays, so remembering just the last display reported would
    // not be enough to keep the log at one message each.
    for (int32_t display : {8, -1, 8, 1000000, -1})
    {
        GUIEvent event = Event(kGUIEventMouseDown, display);
        EXPECT_FALSE(manager->DoGUIEvent(event, true));
    }
    manager->RepaintDisplay(8);
    GUIEventManager* queue = GetInputEventQueue();
    queue->QueueEvent(Input(InputEventType::kMouseDown, 1, 1, 77));
    manager->SendQueuedEvents();
    EXPECT_TRUE(behaviour.types.empty());
    // One message per display, however often it is asked for: 8, -1, 1000000 and the queued
    // event's 77 make four. The repeats and the repaint of display 8 add none.
    EXPECT_EQ(capture.Count("not dispatched"), 4u);
    EXPECT_EQ(capture.Count("GUI event for display 8 not dispatched"), 1u);
    // The queries accept an index outside the range too, and answer 0 and null.
    EXPECT_EQ(manager->GetLastInputTime(77), 0.0f);
    EXPECT_EQ(manager->GetLastEvent(77), nullptr);
    // An event that was not dispatched was not used either, so it stays in the queue.
    EXPECT_EQ(queue->GetEventCount(), 1u);
}

TEST_F(GUIManagerTest, ABehaviourGoneBeforeItsCallIsSkipped)
{
    // The killer is laid out first and marks the victim dead from inside that call, after the
    // victim was collected. The manager therefore has to ask whether a behaviour is alive right
    // before calling it, not just when collecting.
    FakeBehaviour& killer = Add(true,
                                [](FakeBehaviour& self, GUIState& state)
                                {
                                    state.m_Depth = 0;
                                    if (self.kills != nullptr)
                                        self.kills->alive = false;
                                });
    FakeBehaviour& victim = Add(true);
    killer.kills = &victim;
    GUIEvent event = Event(kGUIEventMouseDown);
    manager->DoGUIEvent(event, true);
    // The killer itself still gets both its calls, so a dead neighbour does not cut the dispatch
    // short.
    EXPECT_EQ(killer.types, (std::vector<int32_t>{kGUIEventLayout, kGUIEventMouseDown}));
    EXPECT_TRUE(victim.types.empty());
}

TEST_F(GUIManagerTest, AnExceptionIsLoggedAndTheEventLeavesInScreenCoordinates)
{
    GUIPassManagedCalls calls;
    calls.logException = [](void* exception, int32_t)
    {
        // Counts the fake's own exception alone, so a different pointer reaching the hook would
        // leave the count at 0.
        if (exception == &g_Exception)
            ++g_LoggedExceptions;
    };
    SetGUIPassManagedCalls(calls);
    FakeBehaviour& thrower =
        Add(false,
            [](FakeBehaviour&, GUIState& state)
            {
                GUIEvent& e = state.GetEvent();
                // Pushed and never popped, as happens when an OnGUI throws between the two. The
                // pass has to unwind it, or the next behaviour would get its event inside this
                // clip.
                state.GetClipState().Push(e, Rectf(10, 10, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
            });
    thrower.throws = true;
    FakeBehaviour& after = Add(false);
    GUIEvent event = Event(kGUIEventMouseDown, 0, Vector2f(20, 30));
    // An exception neither counts as using the event nor stops the dispatch: the behaviour added
    // after the thrower is still called, with the mouse back at (20, 30).
    EXPECT_FALSE(manager->DoGUIEvent(event, true));
    EXPECT_EQ(g_LoggedExceptions, 1);
    EXPECT_EQ(GetGUIStateForDisplay(0)->GetClipState().GetClipCount(), 0u);
    ASSERT_EQ(after.positions.size(), 1u);
    EXPECT_EQ(after.positions[0].x, 20.0f);
    EXPECT_EQ(after.positions[0].y, 30.0f);
}

TEST_F(GUIManagerTest, NoPassRunsWhileOnGUIIsSkipped)
{
    // It would use the event if it ran, so a pass that slipped through would show in the return
    // value as well as in the recorded types.
    FakeBehaviour& behaviour = Add(false, &UseEvent);
    GetGUIStateShared()->skipOnGUI = true;
    GUIEvent event = Event(kGUIEventMouseDown);
    EXPECT_FALSE(manager->DoGUIEvent(event, true));
    EXPECT_TRUE(behaviour.types.empty());
    // The flag sits in shared state, not in the manager. The checks above are EXPECTs, which do
    // not leave the test, so this line is reached even when they fail.
    GetGUIStateShared()->skipOnGUI = false;
}

TEST_F(GUIManagerTest, WithoutBehavioursNothingIsUsed)
{
    GUIEvent event = Event(kGUIEventMouseDown);
    // With nobody to call, the event's type is left as it came and the current display index reads
    // 0 afterwards.
    EXPECT_FALSE(manager->DoGUIEvent(event, true));
    EXPECT_EQ(event.type, kGUIEventMouseDown);
    EXPECT_FALSE(manager->GetGUIUsedLastEvent());
    EXPECT_EQ(GetCurrentDisplayIndex(), 0);
}

// Uses no fixture, because the module creates the GUI states and the manager itself and the
// fixture's would be in the way.
TEST(IMGUIModule, StartAndStopInstallAndRemoveTheModule)
{
    ASSERT_TRUE(StartIMGUIModule());
    // A second start is refused and leaves the running module in place, as the checks after it
    // show.
    EXPECT_FALSE(StartIMGUIModule());
    EXPECT_NE(GetIMGUIModule(), nullptr);
    EXPECT_NE(GetGUIManager(), nullptr);
    EXPECT_TRUE(GUIStatesCreated());
    // Starting also hooks the module into the player loop, through one slot and one callback.
    // Stopping has to clear both, or the loop would go on calling into a stopped module.
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PreUpdate_IMGUISendQueuedEvents), &IMGUISendQueuedEvents);
    EXPECT_EQ(GetPlayerLoopCallbacks().E15, &IMGUIRepaintDisplay);
    StopIMGUIModule();
    EXPECT_EQ(GetIMGUIModule(), nullptr);
    EXPECT_EQ(GetGUIManager(), nullptr);
    EXPECT_FALSE(GUIStatesCreated());
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PreUpdate_IMGUISendQueuedEvents), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().E15, nullptr);
    // The steps do nothing while the module is stopped.
    IMGUISendQueuedEvents();
    // Neither call returns anything to compare; the check is that both come back with no manager
    // and no GUI states present.
    IMGUIRepaintDisplay(0);
}
} // namespace
