// The label, button and toggle: presses and releases inside and outside, space on focused and
// unfocused controls, drags of the hot control, the toggle's value, the label's tooltip inside and
// outside the visible clip area, the repaint drawing and the ring of temporary contents.
#include "Modules/IMGUI/GUIControls.h"

#include <gtest/gtest.h>

#include <vector>

#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Mono/MonoBehaviourGUIState.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Tests/LogCapture.h"

namespace
{
// What the drawForControl hook keeps of a call: the control ID and the on flag. The rect, style
// and content it was given are dropped.
struct DrawnControl
{
    int32_t controlID;
    bool on;
};
// The drawing hooks capture nothing, so they reach the running fixture's vector through this
// pointer. It is valid from SetUp until TearDown.
std::vector<DrawnControl>* g_Drawn = nullptr;
int g_PlainDraws = 0;

// Runs controls through real GUI states with the drawing replaced by recorders. A test either
// calls Button for a whole pass or puts its own control call between Begin and End.
class GUIControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here ends SetUp and gtest skips the test body, so no test goes on with the
        // null state pointer. TearDown still runs.
        ASSERT_TRUE(CreateGUIStates());
        state = GetGUIStateForDisplay(0);
        g_Drawn = &drawn;
        g_PlainDraws = 0;
        GUIControlDrawing drawing;
        drawing.draw = [](const GUIStyleValues&, const Rectf&, const GUIContent&, bool, bool, bool, bool)
        { ++g_PlainDraws; };
        drawing.drawForControl = [](const GUIStyleValues&, const Rectf&, const GUIContent&, int32_t id,
                                    bool on) {
            g_Drawn->push_back(DrawnControl{id, on});
        };
        SetGUIControlDrawing(drawing);
    }
    void TearDown() override
    {
        // The hooks go back to empty ones before g_Drawn is nulled, because the recorder writes
        // through that pointer unchecked.
        SetGUIControlDrawing(GUIControlDrawing());
        ClearTempContents();
        DestroyGUIStates();
        g_Drawn = nullptr;
    }
    // One pass of a behaviour over an event at the mouse position.
    void Begin(int32_t type, Vector2f mouse, uint16_t character = 0)
    {
        // The event is stored first, since the clip state then works on the state's event and not
        // on this local one. End closes the two scopes in reverse order.
        GUIEvent event(0);
        event.type = type;
        event.mousePosition = mouse;
        event.character = character;
        state->SetEvent(event);
        state->GetClipState().BeginOnGUI(state->GetEvent());
        state->BeginObject(&object);
    }
    void End()
    {
        state->EndObject();
        state->GetClipState().EndOnGUI(state->GetEvent());
    }
    // The button's result and whether it used the event.
    std::pair<bool, bool> Button(int32_t type, Vector2f mouse, uint16_t character = 0)
    {
        Begin(type, mouse, character);
        const bool clicked = GUIDoButton(*state, kRect, content, style);
        // Using an event replaces its type with kGUIEventUsed. It is read here, while the pass is
        // still open.
        const bool used = state->GetEvent().type == kGUIEventUsed;
        End();
        return {clicked, used};
    }
    // Covers x from 10 up to 60 and y from 10 up to 30. The tests pick their mouse positions from
    // these numbers.
    static constexpr Rectf kRect{10, 10, 50, 20};
    GUIState* state = nullptr;
    // Shared by all passes of a test, so the ID the button gets on the press is still its ID on
    // the drag and the release. The tests read that ID back from idList.
    MonoBehaviourGUIState object;
    GUIStyleValues style;
    GUIContent content;
    std::vector<DrawnControl> drawn;
};

// Follows the hot control through a press, a drag and a release. The press makes the button hot,
// so it goes on taking events with the mouse at (100, 100), and the release there frees the hot
// control without a click or a change.
TEST_F(GUIControlsTest, PressingAndReleasingOutsideUsesBothEventsButDoesNotClick)
{
    EXPECT_EQ(Button(kGUIEventMouseDown, Vector2f(20, 15)), std::make_pair(false, true));
    const int32_t id = object.idList[0].controlID;
    EXPECT_EQ(state->GetHotControl(), id);
    EXPECT_EQ(Button(kGUIEventMouseDrag, Vector2f(100, 100)), std::make_pair(false, true));
    EXPECT_EQ(Button(kGUIEventMouseUp, Vector2f(100, 100)), std::make_pair(false, true));
    EXPECT_EQ(state->GetHotControl(), 0);
    EXPECT_FALSE(state->m_Changed);
    // Pressed and released inside: a click.
    Button(kGUIEventMouseDown, Vector2f(10, 10));
    // Written out instead of calling Button so that m_Changed can be read before End. Press and
    // release sit at opposite corners of the rect: (10, 10) is inside because the left and top
    // edges count, and (59.5, 29.5) is just short of the right and bottom ones. The press at x 60
    // below is already outside.
    Begin(kGUIEventMouseUp, Vector2f(59.5f, 29.5f));
    EXPECT_TRUE(GUIDoButton(*state, kRect, content, style));
    EXPECT_TRUE(state->m_Changed);
    End();
    // A press outside is not taken; nor is a release without a press.
    EXPECT_EQ(Button(kGUIEventMouseDown, Vector2f(60, 15)), std::make_pair(false, false));
    // The press before this was refused, so nothing is hot and the release is left unused although
    // the mouse is over the button.
    EXPECT_EQ(Button(kGUIEventMouseUp, Vector2f(20, 15)), std::make_pair(false, false));
    EXPECT_EQ(Button(kGUIEventMouseDrag, Vector2f(20, 15)), std::make_pair(false, false));
}

TEST_F(GUIControlsTest, SpaceClicksTheFocusedButtonOnly)
{
    // A layout pass comes first so that the button has an ID to give the focus to.
    Button(kGUIEventLayout, Vector2f(0, 0));
    const int32_t id = object.idList[0].controlID;
    // The second case focuses an ID that is not the button's, the third sends another key to the
    // focused button. In each case the event is used exactly when the button is clicked, hence the
    // same flag twice in the expected pair.
    const struct
    {
        int32_t focused;
        uint16_t character;
        bool clicked;
    } cases[] = {{id, kGUISpaceCharacter, true}, {id + 1, kGUISpaceCharacter, false}, {id, 'a', false}};
    for (const auto& c : cases)
    {
        state->SetKeyboardControl(c.focused);
        state->m_Changed = false;
        // The mouse is elsewhere: keys reach the focused control regardless.
        EXPECT_EQ(Button(kGUIEventKeyDown, Vector2f(-20000, 0), c.character),
                  std::make_pair(c.clicked, c.clicked))
            << c.focused << " " << c.character;
    }
}

// The toggle keeps no value of its own: it returns the value passed in, and the negated one on the
// release that completes a click. The caller has to pass the result back in, as the repaint here
// does with c.after.
TEST_F(GUIControlsTest, ATogglesClickNegatesItsValueAndRepaintDrawsIt)
{
    const struct
    {
        bool value;
        bool after;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases)
    {
        Begin(kGUIEventMouseDown, Vector2f(20, 15));
        EXPECT_EQ(GUIDoToggle(*state, kRect, 77, c.value, content, style), c.value);
        End();
        Begin(kGUIEventMouseUp, Vector2f(20, 15));
        EXPECT_EQ(GUIDoToggle(*state, kRect, 77, c.value, content, style), c.after);
        End();
        Begin(kGUIEventRepaint, Vector2f(20, 15));
        EXPECT_EQ(GUIDoToggle(*state, kRect, 77, c.after, content, style), c.after);
        End();
    }
    // Two cases with one repaint each give two entries, so the presses and releases drew nothing.
    // The first case ends on, the second off.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].controlID, 77);
    EXPECT_TRUE(drawn[0].on);
    EXPECT_FALSE(drawn[1].on);
    // A button draws with its own control ID, off.
    drawn.clear();
    Button(kGUIEventRepaint, Vector2f(0, 0));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].controlID, object.idList[0].controlID);
    EXPECT_FALSE(drawn[0].on);
}

// The second case expects no tooltip right after one was set, so the flag must not carry over from
// one pass to the next.
TEST_F(GUIControlsTest, ALabelsTooltipNeedsTheMouseOverItInsideTheVisibleArea)
{
    content.tooltip = u"Tip";
    const struct
    {
        const char* what;
        Vector2f mouse;
        bool clipped;
        bool tooltip;
    } cases[] = {
        {"over the label", {20, 15}, false, true},
        {"beside it", {5, 15}, false, false},
        {"over it but clipped away", {20, 15}, true, false},
    };
    for (const auto& c : cases)
    {
        Begin(kGUIEventRepaint, c.mouse);
        // The mouse at x 20 is within the label's 10 to 60 but past the clip's end at 15, so the
        // visible area alone decides this case.
        if (c.clipped)
            // A clip at the origin 15 wide: the label's rect is still in its coordinates, but the
            // visible area ends at 15.
            state->GetClipState().Push(state->GetEvent(), Rectf(0, 0, 15, 100), Vector2f(0, 0),
                                       Vector2f(0, 0), false);
        GUIDoLabel(*state, kRect, content, style);
        EXPECT_EQ(state->m_HasMouseTooltip, c.tooltip) << c.what;
        if (c.tooltip)
        {
            EXPECT_EQ(std::u16string(state->m_MouseTooltip.begin(), state->m_MouseTooltip.end()), u"Tip");
        }
        // The clip pushed above is popped before End closes the clip state for this event.
        if (c.clipped)
            state->GetClipState().Pop(state->GetEvent());
        End();
    }
    // One draw for each of the three repaints, the clipped one included: being clipped suppresses
    // the tooltip, not the draw call.
    EXPECT_EQ(g_PlainDraws, 3);
    // Not on other events.
    Begin(kGUIEventMouseDown, Vector2f(20, 15));
    GUIDoLabel(*state, kRect, content, style);
    EXPECT_FALSE(state->m_HasMouseTooltip);
    End();
    EXPECT_EQ(g_PlainDraws, 3);
}

// The returned references point into a ring of four contents, so a result keeps its text for three
// more conversions and is overwritten by the fourth. Here "e" lands where "a" was, while "b" is
// still intact.
TEST_F(GUIControlsTest, TheFifthConversionOverwritesTheFirst)
{
    GUIContent sources[5];
    for (int i = 0; i < 5; ++i)
        sources[i].text = std::u16string(1, char16_t(u'a' + i));
    GUIContent* results[5];
    for (int i = 0; i < 5; ++i)
        results[i] = &MakeTempContent(&sources[i]);
    EXPECT_EQ(results[0], results[4]);
    EXPECT_EQ(results[0]->text, u"e");
    EXPECT_EQ(results[1]->text, u"b");
    LogCapture capture;
    // A null source is reported once and still yields a usable reference, to a content with no
    // text and no image instead of what an earlier conversion left.
    GUIContent& none = MakeTempContent(nullptr);
    EXPECT_EQ(capture.Count("GUIContent is null. Use GUIContent.none."), 1u);
    EXPECT_TRUE(none.text.empty());
    EXPECT_EQ(none.image, 0);
}
} // namespace
