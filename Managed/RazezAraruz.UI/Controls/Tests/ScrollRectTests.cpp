// ScrollRect: the elastic overshoot of a pull (and the clamped and free answers), the spring back
// snapping its velocity to 0, inertia over one second, a zero frame time, a horizontal wheel on a
// vertical view, a tiny normalized change ignored, right-button presses keeping inertia, a content
// smaller than the view and an auto-hidden scrollbar, the scrollbar following the content, and no
// value event in still frames.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollRect.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace uitests
{
namespace
{
using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;
using RazezAraruz::EventSystems::PointerButton;
using RazezAraruz::EventSystems::PointerEventRecord;
using RazezAraruz::UI::Scrollbar;
using RazezAraruz::UI::ScrollbarMode;
using RazezAraruz::UI::ScrollMovement;
using RazezAraruz::UI::ScrollRect;

// Count of value events heard by the listener of the running test. It is a global because the
// listener object is made inside NewScroll and no test keeps a pointer to it.
int g_PositionEvents = 0;

struct ScrollListener : scripting::Object
{
    // Heard is declared through the .inc, which is included three times under different macros:
    // declared here, defined and registered at the end of the file. A new member goes into the
    // .inc, and its body goes beside Heard's below.
    SCRIPTING_OBJECT(ScrollListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Tests/ScrollListener.members.inc"
};

inline void ScrollListener::Heard(Vector2)
{
    // The position passed in is dropped: the tests ask how often the event came and read the
    // position from the content itself.
    ++g_PositionEvents;
}

class ScrollRectTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // Runs before each test, so events from the warm-up or an earlier test are not counted.
        g_PositionEvents = 0;
    }
    // A 100 x 100 view at the origin scrolling a content of the size, its top at the view's top.
    ScrollRect* NewScroll(Vector2 contentSize, ScrollMovement movement)
    {
        // No viewport is set here, so the scroll object's own 100 x 100 rect acts as the view. The
        // content is its child at y = 50 - height / 2: -50 for a height of 200, -150 for 400 and
        // 30 for 40. Returns null when the script cannot be added, which is why callers assert on
        // the result first.
        RazezAraruz::GameObject* gameObject = NewPlaced("Scroll", Vector2{0, 0}, Vector2{100, 100});
        ScrollRect* scroll = AddScriptTo<ScrollRect>(gameObject);
        if (scroll == nullptr)
            return nullptr;
        auto* content = static_cast<RectTransform*>(
            NewPlaced("Content", Vector2{0, 50.0f - contentSize.y * 0.5f}, contentSize, gameObject)
                ->get_transform());
        scroll->set_content(content);
        scroll->set_movementType(movement);
        auto* listener = static_cast<ScrollListener*>(scripting::ObjectNew(ScrollListener::ManagedClass()));
        // Attached last, so setting the content and the movement type above cannot reach this
        // listener. The method is found by its name, so the string must match the member in the
        // .inc.
        ListenTo(scroll->get_onValueChanged(), listener, "Heard");
        return scroll;
    }
    static PointerEventRecord* PointerAt(Vector2 position, PointerButton button = PointerButton::Left)
    {
        auto* record = Pointer(nullptr, button);
        record->set_position(position);
        return record;
    }
    // The y grows as the content moves up, that is as the view nears the bottom. For a height of
    // 200 it runs from -50 (top shown) through 0 (middle) to 50 (bottom shown).
    static float ContentY(ScrollRect* scroll) { return scroll->get_content()->get_anchoredPosition().y; }
};

// One run through a scroll rect dragged, released, scrolled and framed, so the listener's class and
// the first-use state exist before the first test.
class ScrollRectWarmUp : public WarmUpRun<ScrollRectTest>
{
protected:
    void Exercise() override
    {
        ScrollRect* scroll = NewScroll(Vector2{100, 200}, ScrollMovement::Elastic);
        if (scroll == nullptr)
            return;
        // The frame at the end of this pull runs while the finger is still down, and the three
        // after the release run the spring back, so the dragging and the free motion are both
        // exercised.
        scroll->HandleDragStart(PointerAt(Vector2{0, 0}));
        scroll->HandleDrag(PointerAt(Vector2{0, -50}));
        RunFrame(kFrameStep);
        scroll->HandleDragEnd(PointerAt(Vector2{0, -50}));
        RunFrames(3, kFrameStep);
        auto* wheel = PointerAt(Vector2{0, 0});
        wheel->set_scrollDelta(Vector2{0, 3});
        scroll->HandleScroll(wheel);
        scroll->set_verticalNormalizedPosition(0.5f);
        RunFrames(2, kFrameStep);
        RazezAraruz::GameObject* barObject = NewPlaced("Bar", Vector2{60, 0}, Vector2{10, 100});
        Scrollbar* bar = AddScriptTo<Scrollbar>(barObject);
        if (bar == nullptr)
            return;
        scroll->set_verticalScrollbar(bar);
        scroll->set_verticalScrollbarMode(ScrollbarMode::AutoHide);
        // The height of 40 is less than the view's 100, so the auto-hide bar goes away. The 400
        // below brings it back, which covers both switches before the bar is detached.
        scroll->get_content()->set_sizeDelta(Vector2{100, 40});
        RunFrames(2, kFrameStep);
        scroll->get_content()->set_sizeDelta(Vector2{100, 400});
        RunFrames(2, kFrameStep);
        scroll->set_verticalScrollbar(nullptr);
    }
};

void RunScrollRectWarmUp()
{
    ScrollRectWarmUp warm;
    warm.Run();
}
// The initializer does the work: it runs with the file's static initialization and so adds the
// warm-up before the test run starts. The bool exists to hold the call and is not read, hence
// maybe_unused.
[[maybe_unused]] const bool g_ScrollRectWarmUpAdded = enginetests::AddTestWarmUp(&RunScrollRectWarmUp);

TEST_F(ScrollRectTest, APullPastTheTopShowsTheMovementsOvershoot)
{
    // The same 50 unit pull gives three answers: Elastic shows about 21.57 of it (y -71.57),
    // Clamped none (y -50) and Free the whole of it (y -100).
    struct Case
    {
        ScrollMovement movement;
        float shownY;
    };
    // The content's top starts at the view's (y -50); the finger pulls it 50 further down.
    const Case cases[] = {
        {ScrollMovement::Elastic, -50.0f - 21.568628f},
        {ScrollMovement::Clamped, -50.0f},
        {ScrollMovement::Free, -100.0f},
    };
    // No frame runs inside the loop, so the y compared is what HandleDrag itself set, before a
    // spring could pull an overshoot back. Each case gets a scroll rect of its own and starts from
    // y -50 again.
    for (const Case& c : cases)
    {
        ScrollRect* scroll = NewScroll(Vector2{100, 200}, c.movement);
        ASSERT_NE(scroll, nullptr);
        scroll->HandleDragStart(PointerAt(Vector2{0, 0}));
        scroll->HandleDrag(PointerAt(Vector2{0, -50}));
        EXPECT_NEAR(ContentY(scroll), c.shownY, 1e-3f) << "movement " << static_cast<int>(c.movement);
    }
    // The helper alone gives the number used in the Elastic case, from the overshoot and the
    // view's length. The result keeps the overshoot's sign, so both ends of the content stretch
    // alike.
    EXPECT_NEAR(ScrollRect::RubberBandOffset(50.0f, 100.0f), 21.568628f, 1e-4f);
    EXPECT_NEAR(ScrollRect::RubberBandOffset(-50.0f, 100.0f), -21.568628f, 1e-4f);
}

TEST_F(ScrollRectTest, AReleasedOvershootSpringsBackAndItsSpeedSnapsToZero)
{
    ScrollRect* scroll = NewScroll(Vector2{100, 200}, ScrollMovement::Elastic);
    ASSERT_NE(scroll, nullptr);
    scroll->HandleDragStart(PointerAt(Vector2{0, 0}));
    scroll->HandleDrag(PointerAt(Vector2{0, -50}));
    scroll->HandleDragEnd(PointerAt(Vector2{0, -50}));
    // Cleared after the release, so no speed left from the drag takes part and the motion that
    // follows comes from the spring.
    scroll->set_velocity(Vector2{0, 0});
    RunFrame(kFrameStep);
    const float first = ContentY(scroll);
    EXPECT_GT(first, -50.0f - 21.6f) << "moving back";
    // One frame must not finish the return: the content is still short of its limit of -50, so the
    // way back is spread over several frames.
    EXPECT_LT(first, -50.0f);
    // The comparison with 0 is exact on purpose. A speed that merely fades gets small without
    // having to reach 0, so this passes when the velocity is really set to 0 near the limit. The
    // position is tested too, so a stop farther than half a unit below the top does not count.
    const int frames =
        FramesUntil([&] { return scroll->get_velocity().y == 0.0f && ContentY(scroll) > -50.5f; }, 300);
    EXPECT_GT(frames, 0) << "back at the top with no speed left";
    EXPECT_NEAR(ContentY(scroll), -50.0f, 0.5f);
}

TEST_F(ScrollRectTest, InertiaKeepsTheDecelerationRateAfterOneSecond)
{
    // 99900 units are hidden, so from the middle (y 0) there are 49950 to travel either way. At
    // 1000 units a second or less, one second of motion stays far from both limits and the spring
    // never mixes with the inertia.
    ScrollRect* scroll = NewScroll(Vector2{100, 100000}, ScrollMovement::Elastic);
    ASSERT_NE(scroll, nullptr);
    scroll->get_content()->set_anchoredPosition(Vector2{0, 0});
    // Lets the scroll rect run once at the new position before the speed is set, so the jump from
    // y -49950 to 0 is not part of the measured second.
    RunFrame(kFrameStep);
    scroll->set_velocity(Vector2{0, 1000});
    RunFrames(60, kFrameStep);
    // 135 of the 1000 remain, a kept share of 0.135 per second. The loss is spread over the frames
    // as a power: 60 factors of about 0.967 multiply to 0.135, so the result hangs on the elapsed
    // time and not on the frame count.
    EXPECT_NEAR(scroll->get_velocity().y, 135.0f, 0.5f);
    // A right-button press keeps the motion; a left one stops it.
    scroll->HandleDragCandidate(PointerAt(Vector2{0, 0}, PointerButton::Right));
    // No frame has run since the check above, so the speed would still be about 135. The right
    // press has to come first, because the left one wipes the speed.
    EXPECT_GT(scroll->get_velocity().y, 100.0f);
    scroll->HandleDragCandidate(PointerAt(Vector2{0, 0}));
    EXPECT_EQ(scroll->get_velocity().y, 0.0f);
}

TEST_F(ScrollRectTest, AZeroFrameTimeLeavesTheVelocityAndTheContent)
{
    ScrollRect* scroll = NewScroll(Vector2{100, 100000}, ScrollMovement::Elastic);
    ASSERT_NE(scroll, nullptr);
    scroll->get_content()->set_anchoredPosition(Vector2{0, 0});
    RunFrame(kFrameStep);
    // Dragging: the measured speed would divide by the frame time.
    scroll->HandleDragStart(PointerAt(Vector2{0, 0}));
    // Far from the limits the content follows the finger in full. It has moved 30 since the last
    // frame, and 30 over a frame time of 0 would be infinite.
    scroll->HandleDrag(PointerAt(Vector2{0, 30}));
    RunFrame(0.0);
    EXPECT_TRUE(std::isfinite(scroll->get_velocity().y));
    scroll->HandleDragEnd(PointerAt(Vector2{0, 30}));
    // Set after the drag has ended, so the next frames take the inertia path and start from a
    // known speed.
    scroll->set_velocity(Vector2{0, 500});
    const float before = ContentY(scroll);
    RunFrame(0.0);
    // Exact equality holds because no time means no decay as well as no movement.
    EXPECT_EQ(scroll->get_velocity().y, 500.0f);
    EXPECT_EQ(ContentY(scroll), before);
    RunFrame(kFrameStep);
    // An ordinary frame afterwards shows that the zero one left nothing infinite or NaN behind:
    // the content moves on upward from where it stood.
    EXPECT_TRUE(std::isfinite(ContentY(scroll)));
    EXPECT_GT(ContentY(scroll), before);
}

TEST_F(ScrollRectTest, AVerticalViewTurnsAHorizontalWheelIntoVerticalScrolling)
{
    ScrollRect* scroll = NewScroll(Vector2{100, 200}, ScrollMovement::Elastic);
    ASSERT_NE(scroll, nullptr);
    // This is what makes the view vertical. The content is exactly as wide as the view, so there
    // is nothing to scroll sideways either way.
    scroll->set_horizontal(false);
    const float before = ContentY(scroll);
    auto* wheel = PointerAt(Vector2{0, 0});
    wheel->set_scrollDelta(Vector2{3, 1});
    scroll->HandleScroll(wheel);
    // The larger of the two wheel components is taken: 3 from x, not 1 from y and not their sum of
    // 4, so y goes from -50 to -47.
    EXPECT_FLOAT_EQ(ContentY(scroll), before + 3.0f);
    EXPECT_EQ(scroll->get_content()->get_anchoredPosition().x, 0.0f);
}

TEST_F(ScrollRectTest, TheWheelCannotPassAClampedLimit)
{
    ScrollRect* scroll = NewScroll(Vector2{100, 200}, ScrollMovement::Clamped);
    ASSERT_NE(scroll, nullptr);
    auto* wheel = PointerAt(Vector2{0, 0});
    // A positive wheel y pushes the content down, here past its top limit. Had it pushed the other
    // way there would be 100 hidden units to move into, and y would end at -20 instead of -50.
    wheel->set_scrollDelta(Vector2{0, 30});
    scroll->HandleScroll(wheel);
    EXPECT_FLOAT_EQ(ContentY(scroll), -50.0f) << "the top stays at the view's top";
}

// A clamped content that shrinks while scrolled down is brought back inside the view by the next
// frame, not by the bounds refresh: a position set through the normalized setter may lie past the
// limits until then.
TEST_F(ScrollRectTest, AShrunkClampedContentReturnsToTheViewAtTheNextFrame)
{
    ScrollRect* scroll = NewScroll(Vector2{100, 400}, ScrollMovement::Clamped);
    ASSERT_NE(scroll, nullptr);
    scroll->set_horizontal(false);
    // With 300 of the 400 units hidden, the anchored y runs from -150 at the top (1) to 150 at the
    // bottom (0).
    scroll->set_verticalNormalizedPosition(0.0f);
    EXPECT_NEAR(ContentY(scroll), 150.0f, 1e-3f) << "the bottom shown";
    const struct
    {
        float height; // the content's new height
        float end;    // where its anchored y must end
    } cases[] = {
        {150.0f, 25.0f}, // still taller than the view: its bottom at the view's bottom, the nearer limit
        {60.0f, 0.0f},   // smaller than the view: grown to it about its centre pivot, so centred
    };
    for (const auto& c : cases)
    {
        // The first pass starts from a height of 400 and lands at y 150. The second starts from
        // the 150 left by the first, with 50 hidden, and lands at y 25.
        scroll->set_verticalNormalizedPosition(0.0f);
        // The resize keeps the anchored y, because the pivot is the centre. In the first pass the
        // content then spans 75 to 225, wholly above the view's -50 to 50, until a frame brings it
        // to y 25, where it spans -50 to 100.
        scroll->get_content()->set_sizeDelta(Vector2{100, c.height});
        const float before = ContentY(scroll);
        // Called for its side effect: the getter refreshes the bounds, and that refresh must not
        // move the content.
        scroll->get_verticalNormalizedPosition();
        EXPECT_EQ(ContentY(scroll), before) << "reading the position moves nothing";
        RunFrames(2, kFrameStep);
        EXPECT_NEAR(ContentY(scroll), c.end, 1e-3f) << c.height;
    }
    // The height comes before the position, since the setter turns the fraction into units by the
    // hidden length, and the 60 tall content had none.
    scroll->get_content()->set_sizeDelta(Vector2{100, 400});
    scroll->set_verticalNormalizedPosition(1.5f);
    const float past = ContentY(scroll);
    // The setter does not clamp its input: the top is at y -150, and a further 0.5 * 300 below it
    // gives -300.
    EXPECT_NEAR(past, -300.0f, 1e-3f) << "past the top by half the hidden 300, as the setter was told";
    scroll->get_verticalNormalizedPosition();
    EXPECT_EQ(ContentY(scroll), past) << "until the next frame";
}

TEST_F(ScrollRectTest, NormalizedPositionsAndATinyChangeIgnored)
{
    ScrollRect* scroll = NewScroll(Vector2{100, 200}, ScrollMovement::Elastic);
    ASSERT_NE(scroll, nullptr);
    EXPECT_NEAR(scroll->get_verticalNormalizedPosition(), 1.0f, 1e-5f) << "the top is shown";
    // Half of the 100 hidden units: y = -50 + 0.5 * 100 = 0.
    scroll->set_verticalNormalizedPosition(0.5f);
    EXPECT_NEAR(ContentY(scroll), 0.0f, 1e-3f);
    // 0.00005 of the 100 hidden units is 0.005 units.
    scroll->set_verticalNormalizedPosition(0.50005f);
    // The tolerance of 0.0001 is far below the 0.005 the setter was asked to move, so a move that
    // was carried out would fail here.
    EXPECT_NEAR(ContentY(scroll), 0.0f, 1e-4f);
    scroll->set_verticalNormalizedPosition(0.0f);
    EXPECT_NEAR(ContentY(scroll), 50.0f, 1e-3f);
}

TEST_F(ScrollRectTest, ASmallContentIsGrownToTheViewAndItsAutoHideBarHidden)
{
    ScrollRect* scroll = NewScroll(Vector2{100, 40}, ScrollMovement::Elastic);
    ASSERT_NE(scroll, nullptr);
    RazezAraruz::GameObject* barObject = NewPlaced("Bar", Vector2{60, 0}, Vector2{10, 100});
    Scrollbar* bar = AddScriptTo<Scrollbar>(barObject);
    ASSERT_NE(bar, nullptr);
    scroll->set_verticalScrollbar(bar);
    scroll->set_verticalScrollbarMode(ScrollbarMode::AutoHide);
    RunFrame(kFrameStep);
    EXPECT_FALSE(barObject->get_activeSelf());
    // With nothing hidden there is no fraction to compute, and a plain division would be by zero.
    // Either end is accepted, since which one comes out hangs on the comparison of nearly equal
    // edges.
    const float normalized = scroll->get_verticalNormalizedPosition();
    EXPECT_TRUE(normalized == 0.0f || normalized == 1.0f) << normalized;
    scroll->get_content()->set_sizeDelta(Vector2{100, 400});
    // The bar's object is inactive by now, so it is the scroll rect's own frame that has to switch
    // it on again. The size is then 100 / 400.
    RunFrame(kFrameStep);
    EXPECT_TRUE(barObject->get_activeSelf()) << "shown once scrolling is needed";
    EXPECT_NEAR(bar->get_size(), 0.25f, 1e-4f) << "the view shows a quarter of the content";
}

TEST_F(ScrollRectTest, AutoHideExpandViewGivesTheHiddenBarsRoomToTheView)
{
    // Built by hand rather than by NewScroll, because the viewport must be a separate child whose
    // rect can change. The bar is a child of the scroll object, beside the viewport, so the
    // content is not its parent.
    RazezAraruz::GameObject* root = NewPlaced("Scroll", Vector2{0, 0}, Vector2{100, 100});
    ScrollRect* scroll = AddScriptTo<ScrollRect>(root);
    ASSERT_NE(scroll, nullptr);
    auto* viewport = static_cast<RectTransform*>(
        NewPlaced("Viewport", Vector2{0, 0}, Vector2{80, 80}, root)->get_transform());
    auto* content = static_cast<RectTransform*>(
        NewPlaced("Content", Vector2{0, 30}, Vector2{100, 40}, viewport->get_gameObject())->get_transform());
    RazezAraruz::GameObject* barObject = NewPlaced("Bar", Vector2{45, 0}, Vector2{10, 100}, root);
    Scrollbar* bar = AddScriptTo<Scrollbar>(barObject);
    ASSERT_NE(bar, nullptr);
    scroll->set_viewport(viewport);
    scroll->set_content(content);
    // Leaves the vertical bar alone to decide the viewport's size. The content is 100 wide against
    // a viewport of 80, which would otherwise call for sideways scrolling.
    scroll->set_horizontal(false);
    scroll->set_verticalScrollbar(bar);
    scroll->set_verticalScrollbarSpacing(2.0f);
    scroll->set_verticalScrollbarMode(ScrollbarMode::AutoHideExpandView);
    scroll->MarkDirty();
    // The viewport's rect is checked after MarkDirty and two frames with a canvas update, not
    // straight after the setters. The same sequence is repeated below once the content has grown.
    FrameWithCanvasUpdate();
    FrameWithCanvasUpdate();
    // Anchors from 0 to 1 with a size delta of 0 mean the parent's full rect, so the 80 x 80 given
    // at creation has been replaced.
    EXPECT_EQ(viewport->get_anchorMin(), (Vector2{0, 0}));
    EXPECT_EQ(viewport->get_anchorMax(), (Vector2{1, 1}));
    EXPECT_EQ(viewport->get_sizeDelta(), (Vector2{0, 0}))
        << "the content fits: the view fills the scroll rect";
    EXPECT_FALSE(barObject->get_activeSelf());
    content->set_sizeDelta(Vector2{100, 400});
    scroll->MarkDirty();
    FrameWithCanvasUpdate();
    FrameWithCanvasUpdate();
    // With stretched anchors the size delta is the difference from the parent: -(10 + 2) = -12
    // leaves a width of 88. The height keeps its full 100, as no horizontal bar takes room.
    EXPECT_EQ(viewport->get_sizeDelta(), (Vector2{-12, 0})) << "narrowed by the bar's width and the spacing";
    EXPECT_TRUE(barObject->get_activeSelf());
}

TEST_F(ScrollRectTest, TheScrollbarFollowsTheContentAndMovesItBack)
{
    ScrollRect* scroll = NewScroll(Vector2{100, 200}, ScrollMovement::Elastic);
    ASSERT_NE(scroll, nullptr);
    RazezAraruz::GameObject* barObject = NewPlaced("Bar", Vector2{60, 0}, Vector2{10, 100});
    Scrollbar* bar = AddScriptTo<Scrollbar>(barObject);
    ASSERT_NE(bar, nullptr);
    // Makes the bar's value run upward like the normalized position, so 1 puts the handle at the
    // top when the content's top is shown.
    bar->set_direction(RazezAraruz::UI::ScrollbarDirection::BottomToTop);
    scroll->set_verticalScrollbar(bar);
    RunFrame(kFrameStep);
    EXPECT_NEAR(bar->get_value(), 1.0f, 1e-5f) << "the top is shown";
    EXPECT_NEAR(bar->get_size(), 0.5f, 1e-5f);
    // No frame runs before the check: the bar's value event moves the content within this call.
    bar->set_value(0.0f);
    EXPECT_NEAR(ContentY(scroll), 50.0f, 1e-3f) << "the bar's event moved the content to the bottom";
    scroll->set_enabled(false);
    // The bar takes the value 1 while the content stays at the bottom, so the two disagree from
    // here on.
    bar->set_value(1.0f);
    EXPECT_NEAR(ContentY(scroll), 50.0f, 1e-3f) << "a disabled scroll rect no longer listens";
    scroll->set_enabled(true);
    // 0.5 differs from both 0 and 1, so the bar has a change to report whichever of them it holds
    // after the enabling. Setting an equal value would raise no event and prove nothing.
    bar->set_value(0.5f);
    EXPECT_NEAR(ContentY(scroll), 0.0f, 1e-3f) << "listening again once enabled";
}

TEST_F(ScrollRectTest, TheValueEventIsQuietInStillFrames)
{
    ScrollRect* scroll = NewScroll(Vector2{100, 200}, ScrollMovement::Elastic);
    ASSERT_NE(scroll, nullptr);
    RunFrames(2, kFrameStep);
    // Cleared after two frames, so events from the setup and the first frames do not count as
    // noise in the still ones.
    g_PositionEvents = 0;
    RunFrames(5, kFrameStep);
    EXPECT_EQ(g_PositionEvents, 0);
    scroll->set_verticalNormalizedPosition(0.5f);
    RunFrames(3, kFrameStep);
    // The setter and the three frames after it raise one event between them, not one per frame.
    EXPECT_EQ(g_PositionEvents, 1);
}
} // namespace
} // namespace uitests

using namespace uitests;

namespace uitests
{
namespace
{
// Must come after the struct, since the .inc now supplies the definitions for the members declared
// there.
#define SCRIPTING_MEMBERS_DEFINE ScrollListener
#include "Managed/RazezAraruz.UI/Controls/Tests/ScrollListener.members.inc"
} // namespace
} // namespace uitests

// Stands outside the namespaces, so the using directive above is what lets it name ScrollListener
// unqualified. The registration is what ManagedClass and the lookup of "Heard" by name rely on.
SCRIPTING_CLASS(ScrollListener, "ControlsFixture", "ScrollListener", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Tests/ScrollListener.members.inc"
}
