// The GUI states: control IDs replayed between passes, names, focus and the tab bookkeeping, event
// types as controls see them (disabled GUI, the hot control, the mouse outside the clip), the hot
// control's managed capture, owned and borrowed events, and the context stack with its limit.
#include "Modules/IMGUI/GUIState.h"

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoBehaviourGUIState.h"
#include "Tests/LogCapture.h"

namespace
{
// Drives the GUI state of display 0 through passes and checks what controls get back: IDs, names,
// focus, filtered event types and the display on top of the context stack. Begin copies an event
// into the state, sets up clipping from that copy and opens the behaviour's object; controls then
// ask for IDs in order, and EndObject closes the pass. The ID list and tab bookkeeping live in
// `object`, which lasts from one Begin to the next within a test, and that is how a Repaint
// replays a Layout. The states are global and share one ID counter, so they are created and
// destroyed around each test.
class GUIStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateGUIStates());
        state = GetGUIStateForDisplay(0);
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override
    {
        // Puts empty callbacks in place of a test's own, which count into variables local to that
        // test and must not be called after it.
        SetGUIStateManagedCalls(GUIStateManagedCalls());
        DestroyGUIStates();
    }
    // Starts a behaviour's pass over an event of the type with the mouse at the point.
    void Begin(int32_t type, Vector2f mouse = Vector2f(10, 10))
    {
        GUIEvent event(0);
        event.type = type;
        event.mousePosition = mouse;
        state->SetEvent(event);
        // Takes the state's stored event, not the local one, which is gone when Begin returns.
        // SetEvent must come first, or clipping would start from the previous pass's event.
        state->GetClipState().BeginOnGUI(state->GetEvent());
        // The pass stays open; the caller ends it with EndObject.
        state->BeginObject(&object);
    }
    GUIState* state = nullptr;
    MonoBehaviourGUIState object;
};

TEST_F(GUIStateTest, TheSameControlsGetTheSameIDsInLayoutAndRepaint)
{
    Begin(kGUIEventLayout);
    const int32_t a = state->GetControlID(7, GUIFocusType::kPassive);
    const int32_t b = state->GetControlID(9, GUIFocusType::kKeyboard);
    // Hint 7 comes twice, so a replay cannot go by the hint alone: in Repaint the second 7 must
    // get c again, not a.
    const int32_t c = state->GetControlID(7, GUIFocusType::kPassive);
    state->EndObject();
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    Begin(kGUIEventRepaint);
    EXPECT_EQ(state->GetControlID(7, GUIFocusType::kPassive), a);
    EXPECT_EQ(state->GetControlID(9, GUIFocusType::kKeyboard), b);
    EXPECT_EQ(state->GetControlID(7, GUIFocusType::kPassive), c);
    state->EndObject();
    EXPECT_EQ(object.idList.size(), 3u);
    // Only the keyboard control counts as focusable, so it is both the first and the last.
    EXPECT_EQ(object.idListFirstFocusable, b);
    EXPECT_EQ(object.idListLastFocusable, b);
}

TEST_F(GUIStateTest, IDsOutsideAPassComeFromTheSharedCounterUnrecorded)
{
    const int32_t first = GetGUIStateShared()->nextControlID;
    EXPECT_EQ(state->GetControlID(3, GUIFocusType::kKeyboard), first);
    // Another display takes the next number from the same counter, which therefore ends at first +
    // 2.
    EXPECT_EQ(GetGUIStateForDisplay(4)->GetControlID(3, GUIFocusType::kKeyboard), first + 1);
    EXPECT_EQ(GetGUIStateShared()->nextControlID, first + 2);
    EXPECT_TRUE(object.idList.empty());
}

TEST_F(GUIStateTest, AUsedEventAllocatesNoID)
{
    Begin(kGUIEventUsed);
    // Read after Begin, so the comparison below covers GetControlID alone.
    const int32_t next = GetGUIStateShared()->nextControlID;
    EXPECT_EQ(state->GetControlID(1, GUIFocusType::kKeyboard), -1);
    EXPECT_EQ(GetGUIStateShared()->nextControlID, next);
    EXPECT_TRUE(object.idList.empty());
}

TEST_F(GUIStateTest, TheRectIsKeptForFocusableControlsOutsideLayout)
{
    const Rectf r(1, 2, 3, 4);
    Begin(kGUIEventLayout);
    state->GetControlID(1, GUIFocusType::kKeyboard, r);
    state->EndObject();
    // A rect of -1s means none was recorded: Layout ignores the one passed in.
    EXPECT_EQ(object.idList[0].rect, Rectf(-1, -1, -1, -1));
    Begin(kGUIEventRepaint);
    state->GetControlID(1, GUIFocusType::kKeyboard, r);
    // Layout never saw this control, so its entry is added during Repaint. Being passive, it gets
    // no rect even there.
    state->GetControlID(2, GUIFocusType::kPassive, r);
    state->EndObject();
    EXPECT_EQ(object.idList[0].rect, r);
    EXPECT_EQ(object.idList[1].rect, Rectf(-1, -1, -1, -1));
}

TEST_F(GUIStateTest, NamingAnIDAgainDropsItsOldName)
{
    Begin(kGUIEventLayout);
    // The name waits in the state until the next GetControlID uses it up.
    state->SetNextControlName("first");
    const int32_t id = state->GetControlID(1, GUIFocusType::kKeyboard);
    EXPECT_FALSE(state->HasPendingControlName());
    state->EndObject();
    Begin(kGUIEventRepaint);
    state->SetNextControlName("second");
    // The same hint in the same place gives the same ID, so the new name meets an ID that already
    // has one.
    EXPECT_EQ(state->GetControlID(1, GUIFocusType::kKeyboard), id);
    state->EndObject();
    EXPECT_EQ(state->GetNamedControls().size(), 1u);
    EXPECT_EQ(state->GetNamedControlID("second"), id);
    EXPECT_EQ(state->GetNamedControlID("first"), 0);

    state->FocusControl("second");
    EXPECT_EQ(state->GetKeyboardControl(), id);
    // An unknown name does not leave the focus where it was; it clears it.
    state->FocusControl("nobody");
    EXPECT_EQ(state->GetKeyboardControl(), 0);
    // -1 is what GetControlID returns during a used event. It is stored as 0, no focus.
    state->SetKeyboardControl(-1);
    EXPECT_EQ(state->GetKeyboardControl(), 0);
    state->SetKeyboardControl(12);
    EXPECT_EQ(state->GetKeyboardControl(), 12);
}

TEST_F(GUIStateTest, AKeyDownFindsTheFocusedControlsNeighbours)
{
    Begin(kGUIEventLayout);
    int32_t ids[4];
    for (int i = 0; i < 4; ++i)
        ids[i] = state->GetControlID(100 + i, i == 2 ? GUIFocusType::kPassive : GUIFocusType::kKeyboard);
    state->EndObject();
    // Controls 0, 1 and 3 are focusable. With the focus on 1, the previous one is 0 and the next
    // is 3.
    state->SetKeyboardControl(ids[1]);
    // The neighbours are found while the IDs are handed out again, so all four controls have to
    // ask before the results are read.
    Begin(kGUIEventKeyDown);
    for (int i = 0; i < 4; ++i)
        state->GetControlID(100 + i, i == 2 ? GUIFocusType::kPassive : GUIFocusType::kKeyboard);
    EXPECT_TRUE(object.hasKeyboardControl);
    EXPECT_EQ(object.firstFocusable, ids[0]);
    EXPECT_EQ(object.previousFocusable, ids[0]);
    EXPECT_EQ(object.nextFocusable, ids[3]); // the passive control is skipped
    EXPECT_EQ(object.lastFocusable, ids[3]);
    EXPECT_EQ(object.tabState, GUITabState::kFoundNextControl);
    state->EndObject();

    // Without the enabled flag nothing is looked for.
    Begin(kGUIEventKeyDown);
    state->m_Enabled = false;
    for (int i = 0; i < 4; ++i)
        state->GetControlID(100 + i, GUIFocusType::kKeyboard);
    EXPECT_FALSE(object.hasKeyboardControl);
    // The pass before left ids[0] here, so -1 also shows that a new pass starts the search afresh.
    EXPECT_EQ(object.firstFocusable, -1);
    state->EndObject();
}

TEST_F(GUIStateTest, EventTypesAsTheGUISeesThem)
{
    // Disabling turns mouse and key presses into Ignore but leaves Repaint, Layout and Used alone.
    // When enabled with the mouse outside, MouseDown, MouseUp, DragPerform and DragExited are
    // ignored, while MouseDrag and KeyDown still come through.
    const struct
    {
        int32_t type;
        bool enabled;
        bool inside;
        int32_t seen;
    } cases[] = {
        {kGUIEventMouseDown, false, true, kGUIEventIgnore},
        {kGUIEventRepaint, false, true, kGUIEventRepaint},
        {kGUIEventLayout, false, false, kGUIEventLayout},
        {kGUIEventUsed, false, true, kGUIEventUsed},
        {kGUIEventKeyDown, false, true, kGUIEventIgnore},
        {kGUIEventMouseDown, true, true, kGUIEventMouseDown},
        {kGUIEventMouseDown, true, false, kGUIEventIgnore},
        {kGUIEventMouseUp, true, false, kGUIEventIgnore},
        {kGUIEventDragPerform, true, false, kGUIEventIgnore},
        {kGUIEventDragExited, true, false, kGUIEventIgnore},
        {kGUIEventMouseDrag, true, false, kGUIEventMouseDrag},
        {kGUIEventKeyDown, true, false, kGUIEventKeyDown},
        {30, true, false, 30},
    };
    for (const auto& c : cases)
    {
        // (5, 5) lies inside the clip that BeginOnGUI sets up, and x = -20000 far outside it.
        Begin(c.type, c.inside ? Vector2f(5, 5) : Vector2f(-20000, 5));
        // Set for each row, so a disabled row does not carry over into the next.
        state->m_Enabled = c.enabled;
        EXPECT_EQ(state->GetClipState().IsMouseInside(), c.inside);
        EXPECT_EQ(state->GetEventType(state->GetEvent()), c.seen)
            << c.type << " " << c.enabled << " " << c.inside;
        // Without a hot control every control sees the same.
        EXPECT_EQ(state->GetEventTypeForControl(state->GetEvent(), 3), c.seen) << c.type;
        state->EndObject();
    }
}

TEST_F(GUIStateTest, WithAHotControlMouseEventsReachItOrWhatIsUnderTheMouse)
{
    int takes = 0, removes = 0;
    static int* s_takes;
    static int* s_removes;
    // The lambdas capture nothing, so they reach the counters through static pointers. These are
    // aimed anew on each run, because the locals live only as long as the test body.
    s_takes = &takes;
    s_removes = &removes;
    GUIStateManagedCalls calls;
    calls.takeCapture = [] { ++*s_takes; };
    calls.removeCapture = [] { ++*s_removes; };
    SetGUIStateManagedCalls(calls);
    state->SetHotControl(5);
    EXPECT_EQ(takes, 1);
    state->SetKeyboardControl(8);
    // Control 5 is hot, 8 has the keyboard and 6 has neither. A drag outside the clip reaches 5
    // but not 6; inside, 6 sees it too. KeyDown goes by the keyboard control, not the hot one.
    // DragPerform outside the clip, ignored without a hot control, does reach 6 here.
    const struct
    {
        int32_t type;
        bool inside;
        int32_t control;
        int32_t seen;
    } cases[] = {
        {kGUIEventMouseDrag, false, 5, kGUIEventMouseDrag},
        {kGUIEventMouseDrag, false, 6, kGUIEventIgnore},
        {kGUIEventMouseDrag, true, 6, kGUIEventMouseDrag},
        {kGUIEventMouseUp, false, 5, kGUIEventMouseUp},
        {kGUIEventContextClick, false, 6, kGUIEventIgnore},
        {kGUIEventKeyDown, false, 8, kGUIEventKeyDown},
        {kGUIEventKeyDown, false, 6, kGUIEventIgnore},
        {kGUIEventScrollWheel, false, 5, kGUIEventScrollWheel},
        {kGUIEventRepaint, false, 6, kGUIEventRepaint},
        {kGUIEventDragPerform, false, 6, kGUIEventDragPerform},
        {22, false, 6, 22},
    };
    for (const auto& c : cases)
    {
        Begin(c.type, c.inside ? Vector2f(5, 5) : Vector2f(-20000, 5));
        EXPECT_EQ(state->GetEventTypeForControl(state->GetEvent(), c.control), c.seen)
            << c.type << " " << c.control;
        state->EndObject();
    }
    // A disabled GUI lets no mouse or key event through, even to the hot control.
    Begin(kGUIEventMouseDrag);
    state->m_Enabled = false;
    EXPECT_EQ(state->GetEventTypeForControl(state->GetEvent(), 5), kGUIEventIgnore);
    state->EndObject();
    state->SetHotControl(0);
    // Setting the hot control to 0 is what releases the capture, once.
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(GetGUIStateForDisplay(3)->GetHotControl(), 0);
}

TEST_F(GUIStateTest, ABorrowedEventReplacesTheOwnedOne)
{
    EXPECT_TRUE(state->OwnsEvent());
    EXPECT_EQ(state->GetEvent().displayIndex, 0);
    EXPECT_EQ(GetGUIStateForDisplay(6)->GetEvent().displayIndex, 6);
    EXPECT_EQ(GetGUIStateForDisplay(6)->GetEvent().type, kGUIEventIgnore);
    GUIEvent borrowed(0);
    borrowed.type = kGUIEventKeyUp;
    state->SetNativeEvent(&borrowed);
    EXPECT_FALSE(state->OwnsEvent());
    // The addresses are equal: the state works on the caller's record, not on a copy.
    EXPECT_EQ(&state->GetEvent(), &borrowed);
    GUIEvent source(0);
    source.type = kGUIEventMouseUp;
    source.SetCommandName("Copy");
    // With a borrowed event in place, SetEvent writes into that record instead of going back to an
    // owned one.
    state->SetEvent(source);
    EXPECT_EQ(borrowed.type, kGUIEventMouseUp);
    EXPECT_STREQ(borrowed.GetCommandName(), "Copy");
    // Same text but different pointers: the command name is duplicated, so neither record depends
    // on the other's string.
    EXPECT_NE(borrowed.GetCommandName(), source.GetCommandName());
    // Null is ignored and the current event stays.
    state->SetNativeEvent(nullptr);
    EXPECT_EQ(&state->GetEvent(), &borrowed);
    // The state must not keep a pointer to the local record past the test.
    GUIEvent* owned = NEW_WITH_LABEL(GUIEvent, kMemEditorGui)(0);
    // The state takes over this heap event, so the test must not delete it.
    state->SetOwnedEvent(owned);
}

TEST_F(GUIStateTest, TheContextStackNamesTheCurrentDisplay)
{
    EXPECT_EQ(GetCurrentDisplayIndex(), 0);
    EXPECT_EQ(GetCurrentGUIContextState(), state);
    EXPECT_TRUE(PushContext(3));
    EXPECT_TRUE(PushContext(5));
    EXPECT_EQ(GetCurrentGUIContextState(), GetGUIStateForDisplay(5));
    // A pop returns the display being left, not the one uncovered. After pushing 3 and 5 the pops
    // give 5, then 3, then -1, since the base entry for display 0 is never popped.
    EXPECT_EQ(PopContext(), 5);
    EXPECT_EQ(GetCurrentDisplayIndex(), 3);
    EXPECT_EQ(PopContext(), 3);
    EXPECT_EQ(PopContext(), -1);
    EXPECT_EQ(GetGUIStateForDisplay(8), nullptr);
    EXPECT_EQ(GetGUIStateForDisplay(-1), nullptr);
}

TEST_F(GUIStateTest, APushPastTheStackIsRefusedAndItsPopIgnored)
{
    LogCapture capture;
    for (int i = 0; i < kGUIContextStackSize; ++i)
        ASSERT_TRUE(PushContext(i % kGUIDisplayCount));
    // Refused pushes are still counted, so callers can pair each push with a pop. The first two
    // pops below use up these two refusals, returning -1 and leaving the top in place; the third
    // takes off a real entry.
    EXPECT_FALSE(PushContext(2));
    EXPECT_FALSE(PushContext(4));
    EXPECT_EQ(capture.Count("GUI context stack overflow"), 2u);
    const int32_t top = (kGUIContextStackSize - 1) % kGUIDisplayCount;
    EXPECT_EQ(GetCurrentDisplayIndex(), top);
    EXPECT_EQ(PopContext(), -1);
    EXPECT_EQ(PopContext(), -1);
    EXPECT_EQ(PopContext(), top);
    // A display outside 0 to 7 is refused the same way.
    EXPECT_FALSE(PushContext(9));
    EXPECT_EQ(PopContext(), -1);
    // One entry has already been popped above, so kGUIContextStackSize - 1 remain, and counting
    // from 1 removes exactly those.
    for (int i = 1; i < kGUIContextStackSize; ++i)
        PopContext();
    EXPECT_EQ(PopContext(), -1);
}
} // namespace
