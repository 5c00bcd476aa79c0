// The scroll group's sizing passes and GUILayout's laid-out controls, groups, areas and scroll views.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/StackQueue.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::EventType;
using RazezAraruz::GUI;
using RazezAraruz::GUIContent;
using RazezAraruz::GUILayout;
using RazezAraruz::GUILayoutEntry;
using RazezAraruz::GUILayoutGroup;
using RazezAraruz::GUILayoutOption;
using RazezAraruz::GUILayoutUtility;
using RazezAraruz::GUIScrollGroup;
using RazezAraruz::GUIStyle;
using RazezAraruz::GUIUtility;
using RazezAraruz::Rect;
using RazezAraruz::Vector2;

// Checks scroll group sizing directly on hand-built entry trees, and the GUILayout calls through a
// scripted panel that runs inside real GUI events. The direct tests call the passes in the order
// the layout needs: CalcWidth, SetHorizontal, CalcHeight, SetVertical. The panel tests put their
// drawing code in m_Body, send events, and compare what the body recorded in captured variables.
// Since the body runs for Layout as well as for the event sent, it records rects outside Layout
// where the placed values matter.
GUILayoutEntry* Fixed(float width, float height)
{
    GUILayoutEntry* entry = GUILayoutEntry::New(width, width, height, height, nullptr);
    entry->stretchWidth = entry->stretchHeight = 0;
    return entry;
}
// Both bars are 15 thick, the horizontal one through its fixed height and the vertical one through
// its fixed width. The expected 35, 85 and 185 in the tests below come from that 15.
GUIScrollGroup* ScrollGroupOf(std::initializer_list<GUILayoutEntry*> children)
{
    GUIScrollGroup* group = GUIScrollGroup::New();
    GUIStyle* horizontal = GUIStyle::New();
    ValuesOf(horizontal).m_FixedHeight = 15;
    GUIStyle* vertical = GUIStyle::New();
    ValuesOf(vertical).m_FixedWidth = 15;
    group->horizontalBarStyle = horizontal;
    group->verticalBarStyle = vertical;
    for (GUILayoutEntry* child : children)
        group->Add(child);
    return group;
}
GUIStyle* Plain()
{
    return GUIStyle::get_none();
}
scripting::Array* Options(std::initializer_list<GUILayoutOption*> options)
{
    return GUILayoutOption::NewArray(options);
}

// The panel reaches the test's code through a static pointer to m_Body, so a test may assign
// m_Body after SetUp and the next event runs the new function.
class IMGUILayoutFacadeTest : public IMGUIScreenTest
{
protected:
    void SetUp() override
    {
        IMGUIScreenTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here before objects are made.
        if (HasFatalFailure())
            return;
        ScriptedPanel::body = &m_Body;
        ASSERT_NE(AddScript(*NewGameObject("Panel"), ScriptedPanel::ManagedClass()), nullptr);
    }
    void TearDown() override
    {
        // The static pointer is cleared before the fixture and its m_Body go away, or a later
        // panel event would call a destroyed function.
        ScriptedPanel::body = nullptr;
        if (GUIState* state = GetCurrentGUIContextState())
            state->SetHotControl(0);
        IMGUIScreenTest::TearDown();
    }
    std::function<void()> m_Body;
};

// Content 500 wide in a group given 200: the group keeps 200 while the child and the client width
// stay 500. In height, 20 of content plus the bar's 15 makes the maximum 35, and of the 100
// finally given, 85 remain beside the bar.
TEST_F(IMGUILayoutFacadeTest, WideContentInANarrowScrollGroupGetsAHorizontalBar)
{
    GUILayoutEntry* child = Fixed(500, 20);
    GUIScrollGroup* group = ScrollGroupOf({child});
    group->CalcWidth();
    EXPECT_EQ(group->measuredMinWidth, 500.0f);
    EXPECT_EQ(group->minWidth, 32.0f) << "asks its parent for little";
    group->SetHorizontal(0, 200);
    EXPECT_TRUE(group->showsHorizontalBar);
    EXPECT_EQ(child->m_Rect.m_Width, 500.0f);
    EXPECT_EQ(group->m_Rect.m_Width, 200.0f);
    EXPECT_EQ(group->clientWidth, 500.0f);
    // The bar's room goes on the height it asks for (the minimum kept to 32); the content fits.
    group->CalcHeight();
    EXPECT_EQ(group->measuredMinHeight, 20.0f);
    EXPECT_EQ(group->maxHeight, 35.0f);
    EXPECT_EQ(group->minHeight, 32.0f);
    group->SetVertical(0, 100);
    EXPECT_EQ(group->clientHeight, 85.0f);
    EXPECT_EQ(group->m_Rect.m_Height, 100.0f);
}

// The minimum a scroll group asks for is its content's width but at most 32, so 500 asks for 32
// and 20 asks for 20. A minimum option replaces that figure, and a maximum option replaces the
// content's maximum and stops the stretch.
TEST_F(IMGUILayoutFacadeTest, AScrollGroupsWidthWishesFollowItsOptions)
{
    struct Case
    {
        const char* what;
        float contentWidth;
        // A 0 in these columns means that the option was not given.
        float optionMin, optionMax;
        float min, max;
        bool stretches;
    };
    const Case cases[] = {
        {"wide content, no option", 500, 0, 0, 32, 500, true},
        {"wide content, a minimum of 80", 500, 80, 0, 80, 500, true},
        {"narrow content, no option", 20, 0, 0, 20, 20, true},
        {"narrow content, a minimum of 80", 20, 80, 0, 80, 20, true},
        {"a maximum of 150", 500, 0, 150, 32, 150, false},
    };
    for (const Case& c : cases)
    {
        GUIScrollGroup* group = ScrollGroupOf({Fixed(c.contentWidth, 20)});
        group->stretchWidth = 1;
        // The option values are written straight into the fields before CalcWidth, which takes
        // them as given and overwrites what was left at 0.
        group->minWidth = c.optionMin;
        group->maxWidth = c.optionMax;
        group->CalcWidth();
        EXPECT_EQ(group->minWidth, c.min) << c.what;
        EXPECT_EQ(group->maxWidth, c.max) << c.what;
        EXPECT_EQ(group->stretchWidth != 0, c.stretches) << c.what;
        EXPECT_EQ(group->measuredMinWidth, c.contentWidth) << c.what;
    }
    // Without horizontal scrolling the content's width is the group's.
    GUIScrollGroup* fixedWidth = ScrollGroupOf({Fixed(500, 20)});
    fixedWidth->scrollsHorizontally = false;
    fixedWidth->CalcWidth();
    EXPECT_EQ(fixedWidth->minWidth, 500.0f);
}

// Content 100 by 50 in a space of 200 by 100 leaves the client size equal to the space. The taller
// content shows why height can reach back into width: the need for a vertical bar is known only in
// SetVertical, after the widths were set.
TEST_F(IMGUILayoutFacadeTest, ContentThatFitsNeedsNoBarAndTallContentRedoesTheWidthFirst)
{
    GUILayoutEntry* fits = Fixed(100, 50);
    GUIScrollGroup* roomy = ScrollGroupOf({fits});
    roomy->CalcWidth();
    roomy->SetHorizontal(0, 200);
    roomy->CalcHeight();
    roomy->SetVertical(0, 100);
    EXPECT_FALSE(roomy->showsHorizontalBar);
    EXPECT_EQ(roomy->clientWidth, 200.0f);
    EXPECT_EQ(roomy->clientHeight, 100.0f);

    // Stretching content 300 tall: the vertical bar's 15 come off the width before the height is placed.
    GUILayoutEntry* tall = GUILayoutEntry::New(100, 1000, 300, 300, nullptr);
    tall->stretchWidth = 1;
    tall->stretchHeight = 0;
    GUIScrollGroup* group = ScrollGroupOf({tall});
    group->CalcWidth();
    group->SetHorizontal(0, 200);
    // Before the height is known the content still gets the full 200; the bar later takes 15 and
    // leaves 185.
    EXPECT_EQ(tall->m_Rect.m_Width, 200.0f);
    group->CalcHeight();
    group->SetVertical(0, 100);
    EXPECT_EQ(tall->m_Rect.m_Width, 185.0f);
    EXPECT_EQ(group->clientWidth, 185.0f);
    EXPECT_EQ(group->m_Rect.m_Width, 200.0f) << "the group keeps its width";
    EXPECT_EQ(group->clientHeight, 300.0f);
    EXPECT_EQ(group->m_Rect.m_Height, 100.0f);
}

// In a row 300 wide, the label takes 100 and the button 50, so the space between them takes the
// remaining 150 and the button starts at 100 + 150 = 250.
TEST_F(IMGUILayoutFacadeTest, AFlexibleSpaceTakesTheRoomLeftSoTheButtonLandsAt250)
{
    GUIStyle* fixedLabel = GUIStyle::New();
    Rect button{};
    std::int32_t spaceStretch = 0;
    m_Body = [&]
    {
        GUILayout::BeginHorizontal(Options({GUILayout::Width(300)}));
        GUILayout::Label(scripting::StringNew("label"), fixedLabel, Options({GUILayout::Width(100)}));
        GUILayout::FlexibleSpace();
        GUIContent* text = GUIContent::Temp(scripting::StringNew("go"));
        const Rect rect = GUILayoutUtility::GetRect(text, Plain(), Options({GUILayout::Width(50)}));
        GUI::Button(rect, text, Plain());
        if (RazezAraruz::Event::get_current()->get_type() == EventType::Layout)
            spaceStretch = GUILayoutUtility::get_currentState()->rootGroup->GetEntry(1)->stretchWidth;
        else
            button = rect;
        GUILayout::EndHorizontal();
    };
    LogCapture capture;
    Send(EventType::Repaint, 0, 0);
    EXPECT_EQ(spaceStretch, 10000);
    EXPECT_EQ(button.m_XMin, 250.0f);
    EXPECT_EQ(button.m_Width, 50.0f);
    EXPECT_EQ(capture.Count("Exception"), 0u);
}

// The clicks run in sequence on one value: 45 hits the toggle and turns it on, 15 hits the label
// and changes nothing, 45 turns it off, and 75 lies below both.
TEST_F(IMGUILayoutFacadeTest, LaidOutLabelsAndTogglesStackInAColumnAndTheToggleFlips)
{
    GUIStyle* fixed = GUIStyle::New();
    bool value = false;
    Rect toggleRect{};
    m_Body = [&]
    {
        GUILayout::BeginVertical(nullptr);
        scripting::Array* size = Options({GUILayout::Width(120), GUILayout::Height(30)});
        GUILayout::Label(scripting::StringNew("first"), fixed, size);
        value = GUILayout::Toggle(value, GUIContent::Temp(scripting::StringNew("on")), fixed, size);
        // Layout hands out placeholder rects, so the toggle's rect is taken from the other events.
        if (RazezAraruz::Event::get_current()->get_type() != EventType::Layout)
            toggleRect = GUILayoutUtility::GetLastRect();
        GUILayout::EndVertical();
    };
    struct Step
    {
        float y;
        bool value;
    };
    // The label takes 0 to 30, the toggle 30 to 60.
    const Step steps[] = {{45, true}, {15, true}, {45, false}, {75, false}};
    for (const Step& step : steps)
    {
        Click(60, step.y);
        EXPECT_EQ(value, step.value) << step.y;
    }
    EXPECT_EQ(toggleRect.m_YMin, 30.0f);
    EXPECT_EQ(toggleRect.m_Height, 30.0f);
    EXPECT_EQ(toggleRect.m_Width, 120.0f);
}

// The body gives a different rect outside Layout on purpose. If that one were used, the area would
// report 0, 0, 10, 10 instead of the expected 50, 40, 200, 100.
TEST_F(IMGUILayoutFacadeTest, AreasKeepTheirLaidOutRectAndStayOpenThroughAUsedEvent)
{
    Rect areaRect{};
    std::int32_t openGroups = 0;
    std::size_t openClips = 0;
    std::int32_t clicks = 0;
    m_Body = [&]
    {
        // Only Layout's rect counts: the one given in later events is not used.
        const bool layout = RazezAraruz::Event::get_current()->get_type() == EventType::Layout;
        GUILayout::BeginArea(layout ? Rect{50, 40, 200, 100} : Rect{0, 0, 10, 10});
        areaRect = GUILayoutUtility::get_currentState()->rootGroup->m_Rect;
        if (GUI::Button(Rect{0, 0, 50, 20}, scripting::StringNew("in")))
            ++clicks;
        GUILayout::EndArea();
        // The counts are taken after EndArea but before the clean-up below, so they show what
        // EndArea itself left open.
        openGroups = GUILayoutUtility::get_currentState()->groupStack->GetCount();
        openClips = GetCurrentGUIContextState()->GetClipState().GetClipCount();
        // What the area left open is closed here so that the pass ends balanced.
        if (RazezAraruz::Event::get_current()->get_type() == EventType::Used)
        {
            // Popping the group is not enough: the root has to be pointed at the new top of the
            // stack, and the clip is closed separately through EndGroup.
            GUILayoutUtility::get_currentState()->groupStack->Pop();
            GUILayoutUtility::get_currentState()->rootGroup =
                GUILayoutUtility::get_currentState()->groupStack->Peek();
            GUI::EndGroup();
        }
    };
    Send(EventType::Repaint, 0, 0);
    // The balanced counts of a repaint are the base for comparison, so the test does not depend on
    // how many groups and clips a pass has open anyway.
    const std::int32_t closedGroups = openGroups;
    const std::size_t closedClips = openClips;
    EXPECT_EQ(areaRect.m_XMin, 50.0f);
    EXPECT_EQ(areaRect.m_YMin, 40.0f);
    // A press on the area's button uses the event: the area's group and clip stay open after EndArea.
    Send(EventType::MouseDown, 60, 50);
    EXPECT_EQ(openGroups, closedGroups + 1);
    EXPECT_EQ(openClips, closedClips + 1);
    Send(EventType::MouseUp, 60, 50);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(areaRect.m_XMin, 50.0f);
    EXPECT_EQ(areaRect.m_Width, 200.0f);
    EXPECT_EQ(areaRect.m_Height, 100.0f);
}

// The box is detected by the control ID it takes. IDs are handed out in sequence, so with 4 before
// and 6 after, 6 - 4 - 1 = 1 ID was taken in between.
TEST_F(IMGUILayoutFacadeTest, AHorizontalGroupDrawsABoxUnlessPlainAndEmpty)
{
    GUIStyle* boxed = GUIStyle::New();
    struct Case
    {
        const char* what;
        bool content;
        bool styled;
        std::int32_t boxIDs;
    };
    const Case cases[] = {
        {"plain and empty", false, false, 0},
        {"plain with content", true, false, 1},
        {"styled without content", false, true, 1},
    };
    for (const Case& c : cases)
    {
        PassScope pass(EventType::Layout);
        GUILayoutUtility::Begin(31);
        GUIContent* content =
            c.content ? GUIContent::New(scripting::StringNew("box")) : GUIContent::get_none();
        const std::int32_t before = GUIUtility::GetControlID(RazezAraruz::FocusType::Passive);
        GUILayout::BeginHorizontal(content, c.styled ? boxed : Plain(), nullptr);
        const std::int32_t after = GUIUtility::GetControlID(RazezAraruz::FocusType::Passive);
        GUILayout::EndHorizontal();
        EXPECT_EQ(after - before - 1, c.boxIDs) << c.what;
        GUILayoutGroup* row =
            GUILayoutUtility::get_currentState()->rootGroup->GetEntryCount() > 0
                ? static_cast<GUILayoutGroup*>(GUILayoutUtility::get_currentState()->rootGroup->GetEntry(0))
                : nullptr;
        // The check also proves that the row was recorded as the root's first entry; the next line
        // reads through the pointer.
        ASSERT_NE(row, nullptr) << c.what;
        EXPECT_FALSE(row->isVertical) << c.what;
    }
}

// The area is 200 wide and the content 500, so a view of 500 shows that the size comes from the
// content. The final count of 0 shows that each scroll view begun was also ended.
TEST_F(IMGUILayoutFacadeTest, ALaidOutScrollViewGetsItsContentsSizeAsTheView)
{
    Rect view{};
    Vector2 scroll{0, 0};
    m_Body = [&]
    {
        GUILayout::BeginArea(Rect{0, 0, 200, 100});
        scroll = GUILayout::BeginScrollView(scroll, false, false, Plain(), Plain(), Plain(), nullptr);
        // The state on top of the stack is the view just begun; EndScrollView takes it off again,
        // so it is read here.
        view = GUI::ScrollViewStates()->Peek()->viewRect;
        GUILayoutUtility::GetRect(500, 20, Plain(), Options({GUILayout::Width(500), GUILayout::Height(20)}));
        GUILayout::EndScrollView();
        GUILayout::EndArea();
    };
    LogCapture capture;
    Send(EventType::Repaint, 0, 0);
    EXPECT_EQ(view.m_Width, 500.0f);
    EXPECT_EQ(capture.Count("Exception"), 0u);
    EXPECT_EQ(GUI::ScrollViewStates()->GetCount(), 0);
}

// No pass is open in this test, so each call must refuse before it touches layout or clip state.
// The closing calls are included because they can be reached without their opening ones.
TEST_F(IMGUILayoutFacadeTest, LayoutCallsOutsideAPassRaiseTheArgumentError)
{
    const std::function<void()> calls[] = {
        [] { GUILayout::FlexibleSpace(); },
        [] {
            GUILayout::BeginArea(Rect{0, 0, 1, 1});
        },
        [] { GUILayout::EndArea(); },
        [] {
            GUILayout::BeginScrollView(Vector2{0, 0}, nullptr);
        },
        [] {
            GUI::BeginGroup(Rect{0, 0, 1, 1}, Plain());
        },
        [] { GUI::EndScrollView(true); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(ExceptionClassName(CatchManaged(call)), "System.ArgumentException");
}
} // namespace
} // namespace enginetests
