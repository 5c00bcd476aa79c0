// The GUI's value controls through real passes: the slider handler's geometry, thumb drags, trough
// jumps and page steps, the repeat button, and the scroll bars' step buttons on a test clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUISliderHandler.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "ScriptingRuntime/DateTimeText.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"

// Drives the value controls through a scripted panel whose GUI callback runs whatever function
// this pointer refers to. The fixture points it at its m_Body, each test fills that with one
// control, and the events sent then pass through the control while its value is stored and fed
// back in. Repeats depend on time, so the fixture replaces the clock behind DateTime.Now with a
// tick counter that moves only when a test advances it. The pointer, the clock, the hot control
// and the scroll control ID are shared state, which TearDown resets before the next test.
std::function<void()>* enginetests::ScriptedPanel::body = nullptr;

namespace enginetests
{
// Defines the members listed in the shared file. The class and its static pointer are declared
// elsewhere, so this and the registration below must be compiled once only.
#define SCRIPTING_MEMBERS_DEFINE ScriptedPanel
#include "Managed/RazezAraruz.IMGUIModule/Tests/ScriptedPanel.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::ScriptedPanel, "ExportFixture", "ScriptedPanel",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/ScriptedPanel.members.inc"
}

namespace enginetests
{
namespace
{
using RazezAraruz::Event;
using RazezAraruz::EventType;
using RazezAraruz::GUI;
using RazezAraruz::GUIContent;
using RazezAraruz::GUIStyle;
using RazezAraruz::GUIUtility;
using RazezAraruz::Rect;
using RazezAraruz::SliderHandler;

// DateTime.Now for the GUI's repeats: a fixed local time moved on by the test.
std::int64_t g_ClockTicks = 0;
// A plain function, since it is installed as a function pointer, and so the time it reports comes
// from the global counter. The kind is Local to match what DateTime.Now returns.
scripting::DateTime ClockNow()
{
    scripting::DateTime now{};
    scripting::DateTimeFromTicks(g_ClockTicks, scripting::DateTimeKind::Local, now);
    return now;
}

// A fixed size of 0 leaves that direction free, so a thumb made with (10, 0) is 10 wide and takes
// its height from the trough.
GUIStyle* StyleOfSize(float fixedWidth, float fixedHeight)
{
    GUIStyle* style = GUIStyle::New();
    ValuesOf(style).m_FixedWidth = fixedWidth;
    ValuesOf(style).m_FixedHeight = fixedHeight;
    return style;
}

// Runs the body as the OnGUI of one behaviour and keeps the test clock for the repeats.
class IMGUIValueControlsTest : public IMGUIManagedTest
{
protected:
    void SetUp() override
    {
        IMGUIManagedTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each test starts at the same instant, so the advances in its table count from the same
        // point whatever ran before. The ticks are set before the clock is installed.
        g_ClockTicks = scripting::kUnixEpochTicks + 1000 * scripting::kTicksPerDay;
        scripting::SetDateTimeNowClock(&ClockNow);
        ScriptedPanel::body = &m_Body;
        ASSERT_NE(AddScript(*NewGameObject("Panel"), ScriptedPanel::ManagedClass()), nullptr);
    }
    void TearDown() override
    {
        ScriptedPanel::body = nullptr;
        scripting::SetDateTimeNowClock(nullptr);
        if (GUIState* state = GetCurrentGUIContextState())
            state->SetHotControl(0);
        // A test that stops in the middle of a held step button would otherwise leave its ID here,
        // and the next test's bar would start as if a button were down.
        GUI::set_scrollControlId(0);
        IMGUIManagedTest::TearDown();
    }
    static void AdvanceClock(std::int64_t milliseconds)
    {
        // The division gives 10,000 ticks per millisecond, so 250 ms moves the counter by
        // 2,500,000. It comes out even, so steps of 249 and 1 add up exactly to 250.
        g_ClockTicks += milliseconds * (scripting::kTicksPerSecond / 1000);
    }
    // Uses the context state without a null check, unlike TearDown, so it is to be called after an
    // event has been sent.
    static std::int32_t HotControl() { return GetCurrentGUIContextState()->GetHotControl(); }
    std::function<void()> m_Body;
};

TEST_F(IMGUIValueControlsTest, TheThumbFollowsTheRangeTheSizeAndThePadding)
{
    GUIStyle* thumb = StyleOfSize(10, 0);
    GUIStyle* padded = GUIStyle::New();
    padded->get_padding()->set_left(5);
    padded->get_padding()->set_right(5);
    padded->get_padding()->set_top(2);
    padded->get_padding()->set_bottom(3);
    struct Case
    {
        const char* what;
        bool padding;
        float width, value, size, start, end;
        float pixelsPerValue, thumbX, thumbWidth;
    };
    // The scale is the trough's length less its padding and the thumb, divided by the range: (110
    // - 10) / 100 = 1. A size widens the thumb by its pixels, 10 + 10 = 20. In a reversed bar the
    // thumb starts at value plus size: 100 - (30 + 10) = 60. With 5 of padding on each side, 120 -
    // 10 - 10 again gives 100 pixels, and the thumb moves from 30 to 35.
    const Case cases[] = {
        {"plain", false, 110, 30, 0, 0, 100, 1, 30, 10},
        {"reversed", false, 110, 30, 0, 100, 0, -1, 70, 10},
        {"scroll bar", false, 110, 30, 10, 0, 100, 1, 30, 20},
        {"reversed scroll bar", false, 110, 30, 10, 100, 0, -1, 60, 20},
        {"padded", true, 120, 30, 0, 0, 100, 1, 35, 10},
        {"above the range", false, 110, 150, 0, 0, 100, 1, 100, 10},
        {"below the range", false, 110, -20, 0, 0, 100, 1, 0, 10},
    };
    for (const Case& c : cases)
    {
        GUIStyle* trough = c.padding ? padded : GUIStyle::New();
        const SliderHandler handler(Rect{0, 0, c.width, 20}, c.value, c.size, c.start, c.end, trough, thumb,
                                    true, 1);
        EXPECT_EQ(handler.PixelsPerValue(), c.pixelsPerValue) << c.what;
        const Rect rect = handler.ThumbRect();
        EXPECT_EQ(rect.m_XMin, c.thumbX) << c.what;
        EXPECT_EQ(rect.m_Width, c.thumbWidth) << c.what;
        EXPECT_EQ(rect.m_YMin, c.padding ? 2.0f : 0.0f) << c.what;
        // The trough's padding takes 2 above and 3 below from the height of 20, which leaves 15
        // for the thumb, starting at y 2.
        EXPECT_EQ(rect.m_Height, c.padding ? 15.0f : 20.0f) << c.what;
    }
    // Vertical: the same along y, the thumb's fixed height or else its vertical padding.
    GUIStyle* paddedThumb = GUIStyle::New();
    paddedThumb->get_padding()->set_top(4);
    paddedThumb->get_padding()->set_bottom(6);
    // The thumb has no fixed height, so its padding of 4 + 6 makes it 10 high. That leaves 110 -
    // 10 = 100 pixels for a range of 100, and the value 30 lands at y 30.
    const SliderHandler vertical(Rect{5, 0, 20, 110}, 30, 0, 0, 100, GUIStyle::New(), paddedThumb, false, 1);
    const Rect rect = vertical.ThumbRect();
    EXPECT_EQ(rect.m_XMin, 5.0f);
    EXPECT_EQ(rect.m_Width, 20.0f);
    EXPECT_EQ(rect.m_YMin, 30.0f);
    EXPECT_EQ(rect.m_Height, 10.0f);
}

TEST_F(IMGUIValueControlsTest, AThinThumbIsHitTestedTwelveWideAboutItsMiddle)
{
    // Here (104 - 4) / 100 is one pixel per value, so the thumb covers 50 to 54. Widened to 12
    // about its middle at 52, it is hit from 46 to 58.
    const SliderHandler narrow(Rect{0, 0, 104, 20}, 50, 0, 0, 100, GUIStyle::New(), StyleOfSize(4, 0), true,
                               1);
    const Rect hit = narrow.ThumbHitRect();
    EXPECT_EQ(hit.m_XMin, 46.0f);
    EXPECT_EQ(hit.m_Width, 12.0f);
    EXPECT_EQ(hit.m_YMin, 0.0f);
    EXPECT_EQ(hit.m_Height, 20.0f);
    // A width of 20 is already above the minimum and stays. The height of 6 is raised to 12 about
    // its middle at 3, so the area reaches from -3 to 9, past the slider's own edges.
    const SliderHandler flat(Rect{0, 0, 120, 6}, 50, 0, 0, 100, GUIStyle::New(), StyleOfSize(20, 0), true, 1);
    const Rect flatHit = flat.ThumbHitRect();
    EXPECT_EQ(flatHit.m_XMin, 50.0f);
    EXPECT_EQ(flatHit.m_Width, 20.0f);
    EXPECT_EQ(flatHit.m_YMin, -3.0f);
    EXPECT_EQ(flatHit.m_Height, 12.0f);
}

// One slider at (0, 0, 110, 20), 10-wide thumb; the test sets its range and size.
struct SliderSetup
{
    // The defaults make one pixel equal one value: 110 less the 10 wide thumb leaves 100 pixels
    // for the range 0 to 100. Positions in the tests can therefore be read as values.
    float value = 30;
    float size = 0;
    float start = 0;
    float end = 100;
    // The styles are managed objects created along with the setup, so a setup belongs inside a
    // test, after the fixture has started, and not in a static variable.
    GUIStyle* trough = GUIStyle::New();
    GUIStyle* thumb = StyleOfSize(10, 0);
};

TEST_F(IMGUIValueControlsTest, DraggingTheThumbMovesOneValuePerPixel)
{
    SliderSetup s;
    m_Body = [&] {
        // The result goes back into the setup, so each event starts from the value the last one
        // returned. A drag could not build up otherwise.
        s.value =
            GUI::Slider(Rect{0, 0, 110, 20}, s.value, s.size, s.start, s.end, s.trough, s.thumb, true, 0);
    };
    Send(EventType::MouseDown, 35, 10);
    EXPECT_EQ(s.value, 30.0f) << "a press on the thumb keeps the value";
    EXPECT_NE(HotControl(), 0);
    // The drag is measured from the press: 55 - 35 = 20 pixels on top of the starting value 30
    // gives 50. The next one would give 30 + 465 and is held at 100.
    Send(EventType::MouseDrag, 55, 10);
    EXPECT_EQ(s.value, 50.0f);
    Send(EventType::MouseDrag, 500, 10);
    EXPECT_EQ(s.value, 100.0f) << "clamped to the range";
    Send(EventType::MouseUp, 500, 10);
    EXPECT_EQ(HotControl(), 0);
    // The release cleared the hot control, so this movement belongs to no control. If it were
    // still taken as a drag, the value would fall to 15.
    Send(EventType::MouseDrag, 20, 10);
    EXPECT_EQ(s.value, 100.0f) << "no drag after the release";
}

TEST_F(IMGUIValueControlsTest, PressesOnTheThumbTheTroughAndAnEmptySlider)
{
    struct Case
    {
        const char* what;
        float value, size, start, end;
        float pressX;
        float afterPress;
        bool hot;
    };
    // Without a size, a press in the trough centres the thumb on the mouse: 80 - 5 = 75, or in
    // reverse 100 - (95 - 5) = 10. With size 10 the thumb at value 30 covers 30 to 50, so a press
    // at 100 pages up by 9 to 39 and one at 10 pages down to 21. In the reversed bar it covers 60
    // to 80, and a press at 20 goes toward the larger values. A range of 50 to 50 takes no press.
    const Case cases[] = {
        // The thumb of a value above the range sits at its end; the value is not clamped by the press.
        {"thumb of an unclamped value", 150, 0, 0, 100, 105, 150, true},
        {"trough jump without a size", 30, 0, 0, 100, 80, 75, true},
        {"reversed trough jump", 30, 0, 100, 0, 95, 10, true},
        {"empty slider", 50, 0, 50, 50, 50, 50, false},
        {"outside", 30, 0, 0, 100, 200, 30, false},
        // With a size the trough pages: 0.9 of the size toward the mouse.
        {"page step after the thumb", 30, 10, 0, 100, 100, 39, true},
        {"page step before the thumb", 30, 10, 0, 100, 10, 21, true},
        {"reversed page step toward larger values", 30, 10, 100, 0, 20, 39, true},
    };
    for (const Case& c : cases)
    {
        SliderSetup s;
        s.value = c.value;
        s.size = c.size;
        s.start = c.start;
        s.end = c.end;
        m_Body = [&] {
            s.value =
                GUI::Slider(Rect{0, 0, 110, 20}, s.value, s.size, s.start, s.end, s.trough, s.thumb, true, 0);
        };
        Send(EventType::MouseDown, c.pressX, 10);
        EXPECT_EQ(s.value, c.afterPress) << c.what;
        EXPECT_EQ(HotControl() != 0, c.hot) << c.what;
        // Sent for the rows that were never hot as well: a release without a matching press must
        // leave the hot control at 0.
        Send(EventType::MouseUp, c.pressX, 10);
        EXPECT_EQ(HotControl(), 0) << c.what;
    }
}

TEST_F(IMGUIValueControlsTest, ATroughJumpStartsADrag)
{
    SliderSetup s;
    m_Body = [&] {
        s.value =
            GUI::Slider(Rect{0, 0, 110, 20}, s.value, s.size, s.start, s.end, s.trough, s.thumb, true, 0);
    };
    Send(EventType::MouseDown, 80, 10);
    EXPECT_EQ(s.value, 75.0f);
    // The jump has put the thumb's middle under the mouse, so the drag goes on from the new value:
    // 75 + (90 - 80) = 85, not from the 30 before the press.
    Send(EventType::MouseDrag, 90, 10);
    EXPECT_EQ(s.value, 85.0f);
}

TEST_F(IMGUIValueControlsTest, APageStepRepeatsOnRepaintsAfterTheDelayUntilTheThumbReachesTheMouse)
{
    SliderSetup s;
    s.value = 0;
    s.size = 10;
    m_Body = [&] {
        s.value =
            GUI::Slider(Rect{0, 0, 110, 20}, s.value, s.size, s.start, s.end, s.trough, s.thumb, true, 0);
    };
    // With size 10 the thumb covers 0 to 20, so 60 lies behind it and the press pages at once by
    // 0.9 x 10 = 9.
    Send(EventType::MouseDown, 60, 10);
    EXPECT_EQ(s.value, 9.0f);
    struct Step
    {
        std::int64_t advance;
        float value;
    };
    // 250 ms to the first repeat, then 30 ms apart; the thumb (20 wide) covers the mouse from 45 on.
    const Step steps[] = {{0, 9}, {249, 9}, {1, 18}, {29, 18}, {1, 27}, {30, 36}, {30, 45}, {30, 45}};
    // The advances are relative and add up: 0 + 249 is still short of the delay, and 1 more makes
    // 250. At value 36 the thumb ends at 56 and the repeat goes on; at 45 it covers 45 to 65,
    // which includes the mouse at 60, so the last row changes nothing.
    for (const Step& step : steps)
    {
        AdvanceClock(step.advance);
        Send(EventType::Repaint, 60, 10);
        EXPECT_EQ(s.value, step.value) << "after " << step.advance;
    }
    EXPECT_EQ(HotControl(), 0) << "released where the thumb reached the mouse";
}

TEST_F(IMGUIValueControlsTest, ARepeatButtonIsTrueWhileHeldOverItButNeverOnThePress)
{
    GUIStyle* style = GUIStyle::New();
    // Starts as true, so the first row, which expects false, fails if the body does not run. The
    // body also runs in the Layout pass; the value left is that of the event itself, which comes
    // after it.
    bool result = true;
    m_Body = [&]
    {
        result = GUI::DoRepeatButton(Rect{10, 10, 50, 20}, GUIContent::get_none(), style,
                                     RazezAraruz::FocusType::Passive);
    };
    struct Step
    {
        EventType type;
        float x;
        bool result;
        bool hot;
    };
    // The button covers x 10 to 60. Moving to 100 makes the result false but keeps the button hot,
    // so coming back would resume it. A release over the button still gives true, one outside
    // gives false, and both end the hold. A press that starts outside does not make it hot.
    const Step steps[] = {
        {EventType::MouseDown, 20, false, true}, {EventType::Repaint, 20, true, true},
        {EventType::Repaint, 100, false, true},  {EventType::MouseUp, 20, true, false},
        {EventType::Repaint, 20, false, false},  {EventType::MouseDown, 100, false, false},
        {EventType::MouseDown, 20, false, true}, {EventType::MouseUp, 100, false, false},
    };
    for (const Step& step : steps)
    {
        Send(step.type, step.x, 20);
        EXPECT_EQ(result, step.result) << int(step.type) << " at " << step.x;
        EXPECT_EQ(HotControl() != 0, step.hot) << int(step.type) << " at " << step.x;
    }
}

// A horizontal bar at (0, 0, 200, 15) with 15-wide buttons, range and size set by the test.
struct ScrollbarSetup
{
    // The 15 wide buttons take x 0 to 15 and 185 to 200, so a press at 5 hits the first and one at
    // 190 the second. With size 10 the value can reach 100 - 10 = 90 at most.
    float value = 0;
    float size = 10;
    float left = 0;
    float right = 100;
    GUIStyle* slider = GUIStyle::New();
    GUIStyle* thumb = StyleOfSize(10, 0);
    GUIStyle* first = StyleOfSize(15, 0);
    GUIStyle* second = StyleOfSize(15, 0);
    // Stores the returned value for the next pass, so that the steps of a held button add up.
    void Run()
    {
        value = GUI::ScrollBarCore(Rect{0, 0, 200, 15}, value, size, left, right, slider, thumb, first,
                                   second, true);
    }
};

TEST_F(IMGUIValueControlsTest, AHeldStepButtonStepsOnTheFirstRepaintThenAfter250AndEvery30Milliseconds)
{
    ScrollbarSetup s;
    m_Body = [&] { s.Run(); };
    Send(EventType::MouseDown, 190, 7);
    EXPECT_EQ(s.value, 0.0f) << "the press itself steps nothing";
    struct Step
    {
        std::int64_t advance;
        float value;
    };
    // The first repaint steps without waiting, 0 to 10. The next step comes 100 + 150 = 250 ms
    // later, and from there one follows every 30 ms, so the row with 29 changes nothing and the
    // one with 1 does. The last row stays at 90, the range less the size.
    const Step steps[] = {{0, 10},  {100, 10}, {150, 20}, {29, 20}, {1, 30},  {30, 40},
                          {30, 50}, {30, 60},  {30, 70},  {30, 80}, {30, 90}, {30, 90}};
    for (const Step& step : steps)
    {
        AdvanceClock(step.advance);
        Send(EventType::Repaint, 190, 7);
        EXPECT_EQ(s.value, step.value) << "after " << step.advance;
    }
    // The ID of the held button is kept between events, which is how a repaint knows that a button
    // is down. The release sets it back to 0.
    EXPECT_NE(GUI::get_scrollControlId(), 0);
    Send(EventType::MouseUp, 190, 7);
    EXPECT_EQ(GUI::get_scrollControlId(), 0);
    EXPECT_EQ(s.value, 90.0f) << "a release before the next due time steps no more";
}

TEST_F(IMGUIValueControlsTest, AReversedBarStepsTheOtherWayAndAReleaseOutsideEndsTheRepeat)
{
    struct Case
    {
        const char* what;
        float left, right, start;
        float pressX;
        float afterRepaint;
    };
    // Each row takes one step of 10 on the first repaint. On a bar from 100 to 0 the first button
    // moves toward the left end and so adds: 50 becomes 60. From 85 the step would give 95 and is
    // held at 90.
    const Case cases[] = {
        {"first button of a reversed bar adds", 100, 0, 50, 5, 60},
        {"second button of a reversed bar subtracts", 100, 0, 50, 190, 40},
        {"reversed bar clamped to the range less the size", 100, 0, 85, 5, 90},
        {"first button of a plain bar subtracts", 0, 100, 50, 5, 40},
    };
    for (const Case& c : cases)
    {
        ScrollbarSetup s;
        s.left = c.left;
        s.right = c.right;
        s.value = c.start;
        m_Body = [&] { s.Run(); };
        Send(EventType::MouseDown, c.pressX, 7);
        Send(EventType::Repaint, c.pressX, 7);
        EXPECT_EQ(s.value, c.afterRepaint) << c.what;
        // Makes the next repeat overdue, so the value stays the same because the mouse is outside
        // and not because the time has not come. The release at y 40 lies below the 15 high bar.
        AdvanceClock(1000);
        Send(EventType::MouseUp, 100, 40);
        EXPECT_EQ(s.value, c.afterRepaint) << c.what << ": a release outside steps no more";
        EXPECT_EQ(GUI::get_scrollControlId(), 0) << c.what;
        EXPECT_EQ(HotControl(), 0) << c.what;
    }
}

TEST_F(IMGUIValueControlsTest, NamedBarsFindTheirCompanionStylesInTheSkin)
{
    auto* skin = RazezAraruz::ScriptableObject::CreateInstance<RazezAraruz::GUISkin>();
    DestroyAtTearDown(skin->GetInstanceID());
    m_Body = [&]
    {
        // Set inside the body, so the style lookups of both passes go to this skin.
        GUI::set_skin(skin);
        for (const char* name : {"horizontalscrollbar", "verticalscrollbar"})
        {
            // The two names differ in their first letter, which is enough to choose the rectangle
            // and the function for each.
            const bool horizontal = name[0] == 'h';
            GUIStyle* bar = skin->GetStyle(scripting::StringNew(name));
            const Rect rect = horizontal ? Rect{0, 100, 200, 15} : Rect{300, 0, 15, 200};
            const float value = horizontal ? GUI::HorizontalScrollbar(rect, 500, 10, 0, 100, bar)
                                           : GUI::VerticalScrollbar(rect, 500, 10, 0, 100, bar);
            // A value of 500 comes back as 90, the end of the range less the size. The call with
            // -5 further down is held at the other end, and it passes no style, so it uses the
            // default one.
            EXPECT_EQ(value, 90.0f) << name;
        }
        EXPECT_EQ(GUI::VerticalScrollbar(Rect{300, 0, 15, 200}, -5, 10, 0, 100), 0.0f);
        // A style whose companions the skin lacks gets the error style for each, with a warning.
        GUIStyle* odd = GUIStyle::New();
        // The companions are looked up by name, formed from the bar's own name and a suffix, as in
        // oddthumb. Without a name there would be nothing to build on.
        odd->set_name(scripting::StringNew("odd"));
        GUI::HorizontalScrollbar(Rect{0, 200, 200, 15}, 0, 10, 0, 100, odd);
    };
    // Created before the event, because the warnings are written while the body runs.
    LogCapture capture;
    Send(EventType::Repaint, 0, 0);
    // The body runs twice: in the Layout pass and in the repaint.
    EXPECT_EQ(capture.Count("Unable to find style"), 6u);
    // Three missing companions in two passes make up the six warnings counted above. As these
    // three counts add up to that total, the skin's own two bars contributed none.
    EXPECT_EQ(capture.Count("Unable to find style 'oddthumb'"), 2u);
    EXPECT_EQ(capture.Count("Unable to find style 'oddleftbutton'"), 2u);
    EXPECT_EQ(capture.Count("Unable to find style 'oddrightbutton'"), 2u);
    EXPECT_EQ(capture.Count("Exception"), 0u);
}

// The slider handler and the style records hold references, so neither direction of a by-value
// marshal has a plain form: each raises MarshalDirectiveException naming the first such field.
TEST_F(IMGUIValueControlsTest, HandlersAndStylesRefuseToBeMarshalledByValue)
{
    GUIStyle* style = GUIStyle::New();
    // Passed as the source in one case and as the target in another. The conversions get null for
    // the native side, which is enough because the refusal has to come before any field is copied.
    SliderHandler handler(Rect{0, 0, 100, 20}, 10, 0, 0, 100, style, GUIStyle::New(), true, 1);
    RazezAraruz::GUIStyleState* state = style->get_normal();
    ASSERT_NE(state, nullptr);
    struct Case
    {
        const char* name;
        std::function<void()> convert;
        const char* message;
    };
    const Case cases[] = {
        {"handler to native", [&] { SliderHandler::ConvertToNative(handler, nullptr); },
         "Cannot marshal field 'slider' of type 'SliderHandler': Reference type field marshaling is not "
         "supported."},
        {"handler from native", [&] { SliderHandler::ConvertFromNative(nullptr, handler); },
         "Cannot marshal field 'slider' of type 'SliderHandler': Reference type field marshaling is not "
         "supported."},
        {"style to native", [&] { GUIStyle::ConvertToNative(style, nullptr); },
         "Cannot marshal field 'm_Normal' of type 'GUIStyle': Reference type field marshaling is not "
         "supported."},
        {"style from native", [&] { GUIStyle::ConvertFromNative(nullptr, style); },
         "Cannot marshal field 'm_Normal' of type 'GUIStyle': Reference type field marshaling is not "
         "supported."},
        {"state to native", [&] { RazezAraruz::GUIStyleState::ConvertToNative(state, nullptr); },
         "Cannot marshal field 'm_SourceStyle' of type 'GUIStyleState': Reference type field "
         "marshaling is not supported."},
        {"state from native", [&] { RazezAraruz::GUIStyleState::ConvertFromNative(nullptr, state); },
         "Cannot marshal field 'm_SourceStyle' of type 'GUIStyleState': Reference type field "
         "marshaling is not supported."},
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to both checks below, as neither prints it.
        SCOPED_TRACE(c.name);
        ScriptingExceptionPtr raised = CatchManaged(c.convert);
        EXPECT_EQ(ExceptionClassName(raised), "System.Runtime.InteropServices.MarshalDirectiveException");
        EXPECT_EQ(ExceptionMessage(raised), c.message);
    }
    // The check runs after all cases, including the one that had this handler as its target, so a
    // partly done copy would show up as a changed slider style.
    EXPECT_EQ(handler.slider, style) << "the refused conversion leaves the handler as it was";
}
} // namespace
} // namespace enginetests
