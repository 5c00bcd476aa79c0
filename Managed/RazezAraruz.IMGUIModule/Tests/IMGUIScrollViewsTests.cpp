// GUI's containers through real passes: groups placing their contents, scroll views (which bars
// they need, the IDs they take in every event, plain styles, the wheel) and the window callback.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StackQueue.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// The window callback of the tests: records the ID it ran for and the skin in use while it ran.
struct WindowRecorder : scripting::Object
{
    // The test makes no instance of this class, so what the callback records goes into static
    // fields. They outlast each call, and a test that reads them has to reset them first.
    SCRIPTING_OBJECT(WindowRecorder, scripting::Object)
    static std::int32_t calledWith;
    // Holds the raw pointer seen during the last call. It is meant only for comparison with a skin
    // the test still holds, as nothing here keeps that skin alive.
    static RazezAraruz::GUISkin* skinDuringCall;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/WindowRecorder.members.inc"
};

// Reads the skin from inside the callback because the caller puts the earlier skin back
// afterwards. A check made after the call could not see which skin the window ran with.
inline void WindowRecorder::Window(std::int32_t id)
{
    calledWith = id;
    skinDuringCall = RazezAraruz::GUI::get_skin();
}
std::int32_t WindowRecorder::calledWith = 0;
RazezAraruz::GUISkin* WindowRecorder::skinDuringCall = nullptr;
} // namespace enginetests

namespace enginetests
{
// The same members file is included three times, with a different macro each time: inside the
// class to declare, here to define, and below to register. A member added to that file reaches all
// three places. The body of Window is written by hand above.
#define SCRIPTING_MEMBERS_DEFINE WindowRecorder
#include "Managed/RazezAraruz.IMGUIModule/Tests/WindowRecorder.members.inc"
} // namespace enginetests

// The registration stands at global scope, hence the using directive inside it, which lets the
// shared members file name the test's types without a prefix.
SCRIPTING_CLASS(enginetests::WindowRecorder, "ExportFixture", "WindowRecorder",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/WindowRecorder.members.inc"
}

namespace enginetests
{
namespace
{
using RazezAraruz::Event;
using RazezAraruz::EventType;
using RazezAraruz::GUI;
using RazezAraruz::GUIContent;
using RazezAraruz::GUISkin;
using RazezAraruz::GUIStyle;
using RazezAraruz::GUIUtility;
using RazezAraruz::Rect;
using RazezAraruz::ScrollViewState;
using RazezAraruz::Vector2;

class IMGUIScrollViewTest : public IMGUIManagedTest
{
protected:
    // The base fixture comes first, and a fatal failure there ends the set-up, since the steps
    // below need a working object and script environment. The panel gets a pointer to m_Body, not
    // a copy, so a test can assign a new body at any time and the next event runs it.
    void SetUp() override
    {
        IMGUIManagedTest::SetUp();
        if (HasFatalFailure())
            return;
        ScriptedPanel::body = &m_Body;
        ASSERT_NE(AddScript(*NewGameObject("Panel"), ScriptedPanel::ManagedClass()), nullptr);
        m_Skin = RazezAraruz::ScriptableObject::CreateInstance<GUISkin>();
        DestroyAtTearDown(m_Skin->GetInstanceID());
        m_Horizontal = m_Skin->GetStyle(scripting::StringNew("horizontalscrollbar"));
        m_Vertical = m_Skin->GetStyle(scripting::StringNew("verticalscrollbar"));
        // With bars 15 thick, a 200 x 100 view keeps 200 - 15 = 185 of its width beside a vertical
        // bar and 100 - 15 = 85 of its height above a horizontal one. The expected sizes in the
        // tests rest on these two numbers.
        ValuesOf(m_Horizontal).m_FixedHeight = 15;
        ValuesOf(m_Vertical).m_FixedWidth = 15;
    }
    // The static body pointer refers to a member of this fixture, so it is cleared before the
    // fixture goes away. The hot control is released too, because a test may end on a press
    // without a release, and a control left hot would affect the next test's events.
    void TearDown() override
    {
        ScriptedPanel::body = nullptr;
        if (GUIState* state = GetCurrentGUIContextState())
            state->SetHotControl(0);
        IMGUIManagedTest::TearDown();
    }
    // A 200 x 100 scroll view at (0, 0) of the view size with the skin's bars; the state it pushed
    // and the ID the next control takes, per pass.
    void ScrollViewBody(float viewWidth, float viewHeight, GUIStyle* horizontal, GUIStyle* vertical)
    {
        // The sizes and styles are captured by value because the body runs long after this
        // function has returned. The members are reached through this, so a position the test sets
        // after this call is still picked up.
        m_Body = [=, this]
        {
            GUI::set_skin(m_Skin);
            // The returned position is stored and passed in again in the next pass, as a caller's
            // OnGUI would do. One Send therefore runs this more than once, each time from the
            // result of the pass before.
            m_Scroll = GUI::BeginScrollView(Rect{0, 0, 200, 100}, m_Scroll, Rect{0, 0, viewWidth, viewHeight},
                                            false, false, horizontal, vertical, GUIStyle::get_none());
            // The state has to be read between the begin and the end call, because ending the view
            // takes it off the stack.
            m_Visible = GUI::ScrollViewStates()->Peek()->visibleRect;
            GUI::EndScrollView(true);
            // This ID depends on how many IDs the scroll view took before it. If the view took
            // some only when a bar shows, or only in some events, the recorded values would differ
            // between passes.
            m_NextIDs.push_back(GUIUtility::GetControlID(RazezAraruz::FocusType::Passive));
        };
    }
    std::function<void()> m_Body;
    GUISkin* m_Skin = nullptr;
    GUIStyle* m_Horizontal = nullptr;
    GUIStyle* m_Vertical = nullptr;
    Vector2 m_Scroll{0, 0};
    Rect m_Visible{};
    std::vector<std::int32_t> m_NextIDs;
};

TEST_F(IMGUIScrollViewTest, AGroupPlacesItsContentsFromItsCornerAndClipsThem)
{
    std::int32_t clicks = 0;
    m_Body = [&]
    {
        // The group covers x 100 to 140 and y 50 to 90. The button inside it starts at (110, 60)
        // on the screen and would reach x 160 without the clip.
        GUI::BeginGroup(Rect{100, 50, 40, 40}, GUIStyle::get_none());
        if (GUI::Button(Rect{10, 10, 50, 20}, scripting::StringNew("in")))
            ++clicks;
        GUI::EndGroup();
    };
    struct Case
    {
        float x, y;
        std::int32_t clicks;
    };
    // The button reaches past the group's right edge at 140: that part is clipped away.
    const Case cases[] = {{115, 65, 1}, {15, 15, 1}, {135, 65, 2}, {145, 65, 2}};
    // The expected clicks are a running total, because the counter is not reset between cases. The
    // click at (15, 15) would hit the button only if the group failed to shift it, so the total
    // stays at 1 there; the one at 135 raises it to 2, and the one at 145 falls in the clipped
    // part.
    for (const Case& c : cases)
    {
        Click(c.x, c.y);
        EXPECT_EQ(clicks, c.clicks) << c.x << ", " << c.y;
    }
}

TEST_F(IMGUIScrollViewTest, AGroupWithAStyleOrContentMarksTheMouseOverItUsed)
{
    struct Case
    {
        const char* what;
        bool styled, content;
        float x;
        bool used;
    };
    const Case cases[] = {
        {"plain and empty", false, false, 120, false},
        {"styled, over it", true, false, 120, true},
        {"with content, over it", false, true, 120, true},
        {"styled, beside it", true, false, 20, false},
    };
    GUIStyle* box = GUIStyle::New();
    // The height 60 used below lies inside the group's 50 to 90, so x alone decides whether the
    // mouse is over it: 120 is inside 100 to 140, and 20 is not.
    for (const Case& c : cases)
    {
        m_Body = [&]
        {
            GUI::BeginGroup(Rect{100, 50, 40, 40},
                            c.content ? GUIContent::New(scripting::StringNew("g")) : GUIContent::get_none(),
                            c.styled ? box : GUIStyle::get_none());
            GUI::EndGroup();
        };
        // A repaint starts the mouse unused; input events carry the last one's over.
        Send(EventType::Repaint, c.x, 60);
        Send(EventType::MouseDown, c.x, 60);
        EXPECT_EQ(GetGUIManager()->GetGUIUsedLastEvent(), c.used) << c.what;
    }
}

TEST_F(IMGUIScrollViewTest, BarsAppearWhereTheViewOverhangsAndTheVerticalOneMayBringTheOther)
{
    struct Case
    {
        const char* what;
        float viewWidth, viewHeight;
        float visibleWidth, visibleHeight;
    };
    const Case cases[] = {
        {"fits", 100, 50, 200, 100},    {"wider", 300, 50, 200, 85},
        {"taller", 100, 300, 185, 100}, {"taller, and then wider than the narrowed clip", 195, 300, 185, 85},
        {"both", 300, 300, 185, 85},
    };
    // In the fourth case the content is 195 wide and would fit into 200. Its height of 300 calls
    // for the vertical bar, which leaves a width of 185; now 195 overhangs, so the horizontal bar
    // appears as well and the height falls to 85.
    for (const Case& c : cases)
    {
        ScrollViewBody(c.viewWidth, c.viewHeight, m_Horizontal, m_Vertical);
        // Both parts are smaller than the smallest overhang in their direction, such as 195 - 185
        // = 10 for x. A bar therefore leaves them as they are, and only a missing bar turns them
        // to 0.
        m_Scroll = Vector2{5, 40};
        // The IDs pile up over the cases, so they are cleared to leave just the two passes of this
        // Send for the comparison below.
        m_NextIDs.clear();
        Send(EventType::Repaint, 0, 0);
        EXPECT_EQ(m_Visible.m_Width, c.visibleWidth) << c.what;
        EXPECT_EQ(m_Visible.m_Height, c.visibleHeight) << c.what;
        // Without a bar the position is forced to 0; with one it stays within the overhang.
        EXPECT_EQ(m_Scroll.x, c.visibleHeight == 100 ? 0.0f : 5.0f) << c.what;
        // The visible size tells which bar is shown: a full width of 200 means no vertical bar,
        // and so no vertical scrolling.
        EXPECT_EQ(m_Scroll.y, c.visibleWidth == 200 ? 0.0f : 40.0f) << c.what;
        // The Layout pass and the repaint hand the next control the same ID.
        ASSERT_EQ(m_NextIDs.size(), 2u) << c.what;
        EXPECT_EQ(m_NextIDs[0], m_NextIDs[1]) << c.what;
    }
}

TEST_F(IMGUIScrollViewTest, PlainBarStylesClampTheScrollPositionToTheOverhang)
{
    GUIStyle* plain = GUIStyle::get_none();
    struct Case
    {
        float viewWidth, viewHeight;
        Vector2 scroll;
        Vector2 expected;
    };
    const Case cases[] = {
        {300, 400, {150, 500}, {100, 300}},
        {300, 400, {-5, -5}, {0, 0}},
        {300, 400, {40, 60}, {40, 60}},
        {100, 50, {40, 60}, {0, 0}},
    };
    // Plain styles take no room from the view, so the overhang is the whole difference: 300 - 200
    // = 100 across and 400 - 100 = 300 down. That brings {150, 500} to {100, 300}, while content
    // of 100 x 50 has no overhang and gives 0 on both axes.
    for (const Case& c : cases)
    {
        ScrollViewBody(c.viewWidth, c.viewHeight, plain, plain);
        m_Scroll = c.scroll;
        LogCapture capture;
        Send(EventType::MouseDown, 10, 10);
        EXPECT_EQ(m_Scroll.x, c.expected.x) << c.viewWidth;
        EXPECT_EQ(m_Scroll.y, c.expected.y) << c.viewHeight;
        EXPECT_EQ(capture.Count("Exception"), 0u);
    }
}

TEST_F(IMGUIScrollViewTest, TheWheelOverAViewScrollsTwentyUnitsPerStepOnTheNextPass)
{
    struct Case
    {
        const char* what;
        float viewHeight;
        float x;
        float afterWheel;
    };
    const Case cases[] = {
        {"a tall view", 300, 50, 20},
        {"a view no taller than its visible part", 80, 50, 0},
        {"the wheel outside the view", 300, 250, 0},
    };
    // The content is 100 wide and needs no horizontal bar, so only y can move. Content 300 high
    // has room for the 20 units; content 80 high fits into 100 and is clamped back to 0; x 250
    // lies beside the 200 wide view.
    for (const Case& c : cases)
    {
        ScrollViewBody(100, c.viewHeight, m_Horizontal, m_Vertical);
        m_Scroll = Vector2{0, 0};
        // The last argument is a wheel step of 1 in y. The scroll view has to keep the movement
        // until a later pass, since the position returned during this event is still the old one.
        Send(EventType::ScrollWheel, c.x, 50, 0, 1);
        EXPECT_EQ(m_Scroll.y, 0.0f) << c.what << ": the caller's position stays in the wheel's event";
        Send(EventType::Repaint, c.x, 50);
        EXPECT_EQ(m_Scroll.y, c.afterWheel) << c.what;
        // A second repaint without another wheel event shows that the kept movement is cleared
        // once applied; otherwise y would reach 40.
        Send(EventType::Repaint, c.x, 50);
        EXPECT_EQ(m_Scroll.y, c.afterWheel) << c.what << ": taken over once";
    }
}

TEST_F(IMGUIScrollViewTest, EndingAScrollViewThatIsNotOpenRaisesTheStacksError)
{
    // The pass is opened directly and no view is begun in it, so the stack of scroll views is
    // empty when the end call looks for one.
    PassScope pass(EventType::Repaint);
    EXPECT_EQ(ExceptionClassName(CatchManaged([] { GUI::EndScrollView(true); })),
              "System.InvalidOperationException");
}

TEST_F(IMGUIScrollViewTest, AScrollViewLeftOpenByAnExitIsGoneAtTheNextPass)
{
    bool exitInside = true;
    std::int32_t openAtStart = -1;
    m_Body = [&]
    {
        // Written anew in each pass, so the value checked at the end comes from the last pass run.
        // The starting value of -1 makes a body that never ran fail the check for 0.
        openAtStart = GUI::ScrollViewStates()->GetCount();
        GUI::BeginScrollView(Rect{0, 0, 200, 100}, Vector2{0, 0}, Rect{0, 0, 100, 50}, false, false,
                             GUIStyle::get_none(), GUIStyle::get_none(), GUIStyle::get_none());
        // The exit happens in the repaint alone, so the Layout pass before it closes its view
        // normally. ExitGUI does not return, which is why the end call below is skipped and one
        // state stays on the stack.
        if (exitInside && RazezAraruz::Event::get_current()->get_type() == EventType::Repaint)
            GUIUtility::ExitGUI();
        GUI::EndScrollView(true);
    };
    LogCapture capture;
    Send(EventType::Repaint, 0, 0);
    EXPECT_EQ(GUI::ScrollViewStates()->GetCount(), 1) << "the exit left the view open";
    // The body captured this flag by reference, so the next event runs the same body through to
    // its end call.
    exitInside = false;
    Send(EventType::Repaint, 0, 0);
    EXPECT_EQ(openAtStart, 0);
    EXPECT_EQ(GUI::ScrollViewStates()->GetCount(), 0);
    // Leaving a body through ExitGUI is a normal way out and must not show up in the log as an
    // exception.
    EXPECT_EQ(capture.Count("Exception"), 0u);
}

TEST_F(IMGUIScrollViewTest, AWindowRunsWithItsOwnSkinAndLayoutSizedOnlyWhenForced)
{
    // The lookup asks for a method with one parameter, the window's ID, which is what the delegate
    // passes on.
    scripting::MethodRecord* method =
        scripting::ClassFindMethod(WindowRecorder::ManagedClass(), "Window", 1, 0);
    ASSERT_NE(method, nullptr);
    auto* function = static_cast<RazezAraruz::WindowFunction*>(
        scripting::DelegateNew(RazezAraruz::WindowFunction::ManagedClass(), nullptr, method, nullptr));
    ASSERT_NE(function, nullptr);
    struct Case
    {
        std::int32_t forceRect;
        float width, height;
    };
    const Case cases[] = {{0, 0, 0}, {1, 300, 200}};
    for (const Case& c : cases)
    {
        PassScope pass(EventType::Layout);
        GUI::set_skin(nullptr);
        // Taken after the skin was set to null, so this is whatever the getter gives in that
        // state. The call has to bring back this same pointer.
        GUISkin* before = GUI::get_skin();
        // Without the reset, the 7 left by the first case would let the second one pass even if
        // the callback did not run.
        WindowRecorder::calledWith = 0;
        GUI::CallWindowDelegate(function, 7, 0, m_Skin, c.forceRect, 300, 200, GUIStyle::New());
        EXPECT_EQ(WindowRecorder::calledWith, 7);
        EXPECT_EQ(WindowRecorder::skinDuringCall, m_Skin);
        EXPECT_EQ(GUI::get_skin(), before) << "the skin comes back";
        // The layout state is looked up by the window's ID, 7, so the window's tree stays apart
        // from the layout of the surrounding GUI.
        RazezAraruz::GUILayoutGroup* root =
            RazezAraruz::GUILayoutUtility::SelectLayoutState(7, true)->rootGroup;
        EXPECT_EQ(root->windowID, 7);
        // The 300 x 200 passed to the call reaches the root group only with forceRect 1. With 0
        // the group's size stays 0 x 0 after the callback.
        EXPECT_EQ(root->m_Rect.m_Width, c.width) << c.forceRect;
        EXPECT_EQ(root->m_Rect.m_Height, c.height) << c.forceRect;
        // Another event takes the laid-out tree back.
        pass.SetType(EventType::Repaint);
        GUI::CallWindowDelegate(function, 7, 0, m_Skin, c.forceRect, 300, 200, GUIStyle::New());
        // Compares pointers, because a newly built tree could carry the same ID and size and still
        // have lost the laid-out entries.
        EXPECT_EQ(RazezAraruz::GUILayoutUtility::SelectLayoutState(7, true)->rootGroup, root);
    }
}
} // namespace
} // namespace enginetests
