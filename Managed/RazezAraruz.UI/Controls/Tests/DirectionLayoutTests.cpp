// The rect utility's layout flips (axes swapped, one axis mirrored; positioning kept or not, children
// flipped first without keeping theirs) and the slider's and scrollbar's SetDirection, whose own rect
// follows a new axis or reversal only when asked to.

#include <gtest/gtest.h>

#include <cmath>

#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
#include "Managed/RazezAraruz.UI/Controls/UISlider.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace uitests
{
namespace
{
using RazezAraruz::RectTransform;
using RazezAraruz::RectTransformUtility;
using RazezAraruz::Vector2;

// The tables below fill this by position, so the member order is part of their meaning: pivot,
// size delta, anchored position, anchor min, anchor max. Reordering the members would still
// compile, since they share one type, and would silently change the expected values.
struct Layout
{
    Vector2 pivot;
    Vector2 sizeDelta;
    Vector2 anchoredPosition;
    Vector2 anchorMin;
    Vector2 anchorMax;
};

// The cast is unchecked: pass only objects whose transform is a RectTransform, as the tests do
// with the ones from NewPlaced and NewControl.
RectTransform* RectOf(RazezAraruz::GameObject* gameObject)
{
    return static_cast<RectTransform*>(gameObject->get_transform());
}

// Writes the full set of five values, so nothing remains of the placement the object was created
// with. The tests call it right before the flip they examine.
void Apply(RectTransform* rect, const Layout& layout)
{
    rect->set_anchorMin(layout.anchorMin);
    rect->set_anchorMax(layout.anchorMax);
    rect->set_pivot(layout.pivot);
    rect->set_sizeDelta(layout.sizeDelta);
    rect->set_anchoredPosition(layout.anchoredPosition);
}

// Compares within 1e-4 because mirrored values come from float subtraction: 1 - 0.7f need not
// equal 0.3f exactly. The checks are EXPECTs, so one run reports each part that is wrong, with the
// rect named by what.
void ExpectLayout(RectTransform* rect, const Layout& want, const char* what)
{
    auto near = [](Vector2 got, Vector2 expected)
    { return std::abs(got.x - expected.x) < 1e-4f && std::abs(got.y - expected.y) < 1e-4f; };
    EXPECT_TRUE(near(rect->get_pivot(), want.pivot)) << what << ": pivot";
    EXPECT_TRUE(near(rect->get_sizeDelta(), want.sizeDelta)) << what << ": size delta";
    EXPECT_TRUE(near(rect->get_anchoredPosition(), want.anchoredPosition)) << what << ": anchored position";
    EXPECT_TRUE(near(rect->get_anchorMin(), want.anchorMin)) << what << ": anchor min";
    EXPECT_TRUE(near(rect->get_anchorMax(), want.anchorMax)) << what << ": anchor max";
}

// The parent's and the child's starting layouts: every pair of components differs.
const Layout kParent{{0.2f, 0.7f}, {30.0f, 10.0f}, {5.0f, -8.0f}, {0.1f, 0.3f}, {0.4f, 0.9f}};
// Unequal components make a flip visible. Mirrored on y, the anchors 0.5 to 1.0 become 0.0 to 0.5,
// and the position 3 becomes -3.
const Layout kChild{{0.25f, 0.6f}, {12.0f, 4.0f}, {2.0f, 3.0f}, {0.0f, 0.5f}, {0.2f, 1.0f}};

// Axes swapped; positioned unless kept.
Layout Swapped(const Layout& l, bool keepPositioning)
{
    auto swap = [](Vector2 v) { return Vector2{v.y, v.x}; };
    // Starting from a copy leaves the anchors and the anchored position as they were when
    // positioning is kept. For kParent that gives pivot (0.7, 0.2) and size (10, 30), with the
    // position still (5, -8).
    Layout out = l;
    out.pivot = swap(l.pivot);
    out.sizeDelta = swap(l.sizeDelta);
    if (!keepPositioning)
    {
        out.anchoredPosition = swap(l.anchoredPosition);
        out.anchorMin = swap(l.anchorMin);
        out.anchorMax = swap(l.anchorMax);
    }
    return out;
}

using FlipLayoutTest = ControlsTest;

// The parent obeys the keep flag, but a child reached by recursion is expected to swap its
// position and anchors too, whatever the flag says. Without recursion the child must stay exactly
// as it was applied.
TEST_F(FlipLayoutTest, AxesSwapWithChildrenFlippedWithoutKeepingTheirPositions)
{
    struct Case
    {
        bool keepPositioning;
        bool recursive;
    };
    // The last pair is the telling one: the parent keeps its positioning while the child does not,
    // so passing the flag on to the children would fail there.
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "keep " << c.keepPositioning << " recursive " << c.recursive);
        RazezAraruz::GameObject* parent = NewPlaced("Parent", Vector2{0, 0}, Vector2{100, 20});
        RectTransform* child = RectOf(NewPlaced("Child", Vector2{0, 0}, Vector2{10, 10}, parent));
        Apply(RectOf(parent), kParent);
        Apply(child, kChild);
        RectTransformUtility::SwapLayoutAxes(RectOf(parent), c.keepPositioning, c.recursive);
        ExpectLayout(RectOf(parent), Swapped(kParent, c.keepPositioning), "parent");
        ExpectLayout(child, c.recursive ? Swapped(kChild, false) : kChild, "child");
    }
}

TEST_F(FlipLayoutTest, OneAxisMirrorsPivotPositionAndAnchors)
{
    struct Case
    {
        int axis;
        bool keepPositioning;
        bool recursive;
        Layout parent;
        Layout child;
    };
    // The expected layouts are written out as numbers instead of being computed, so they don't
    // repeat the arithmetic under test. In the fourth row the parent keeps its y position of -8
    // while the child's goes from 3 to -3.
    const Case cases[] = {
        {0, false, false, {{0.8f, 0.7f}, {30, 10}, {-5, -8}, {0.6f, 0.3f}, {0.9f, 0.9f}}, kChild},
        {1, false, false, {{0.2f, 0.3f}, {30, 10}, {5, 8}, {0.1f, 0.1f}, {0.4f, 0.7f}}, kChild},
        {0, true, false, {{0.8f, 0.7f}, {30, 10}, {5, -8}, {0.1f, 0.3f}, {0.4f, 0.9f}}, kChild},
        {1,
         true,
         true,
         {{0.2f, 0.3f}, {30, 10}, {5, -8}, {0.1f, 0.3f}, {0.4f, 0.9f}},
         {{0.25f, 0.4f}, {12, 4}, {2, -3}, {0.0f, 0.0f}, {0.2f, 0.5f}}},
        {0,
         false,
         true,
         {{0.8f, 0.7f}, {30, 10}, {-5, -8}, {0.6f, 0.3f}, {0.9f, 0.9f}},
         {{0.75f, 0.6f}, {12, 4}, {-2, 3}, {0.8f, 0.5f}, {1.0f, 1.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "axis " << c.axis << " keep " << c.keepPositioning << " recursive " << c.recursive);
        RazezAraruz::GameObject* parent = NewPlaced("Parent", Vector2{0, 0}, Vector2{100, 20});
        RectTransform* child = RectOf(NewPlaced("Child", Vector2{0, 0}, Vector2{10, 10}, parent));
        Apply(RectOf(parent), kParent);
        Apply(child, kChild);
        RectTransformUtility::MirrorLayoutOnAxis(RectOf(parent), c.axis, c.keepPositioning, c.recursive);
        ExpectLayout(RectOf(parent), c.parent, "parent");
        ExpectLayout(child, c.child, "child");
    }
}

TEST_F(FlipLayoutTest, NullRectsChangeNothingAndOtherAxesRaiseBeforeAnyWrite)
{
    RectTransformUtility::SwapLayoutAxes(nullptr, false, true);
    RectTransformUtility::MirrorLayoutOnAxis(nullptr, 0, false, true);
    // The null check has to come before the axis check: axis 5 with a null rect must return
    // quietly, and an exception here would fail the test.
    RectTransformUtility::MirrorLayoutOnAxis(nullptr, 5, false, true);
    RazezAraruz::GameObject* parent = NewPlaced("Rect", Vector2{0, 0}, Vector2{100, 20});
    RectTransform* child = RectOf(NewPlaced("Child", Vector2{0, 0}, Vector2{10, 10}, parent));
    Apply(RectOf(parent), kParent);
    Apply(child, kChild);
    // These are the nearest values on either side of the two valid axes, 0 and 1.
    for (std::int32_t axis : {2, -1})
    {
        SCOPED_TRACE(axis);
        // Declared inside the loop, so an exception from the first axis can't stand in for a
        // missing one on the second.
        scripting::Exception* raised = nullptr;
        try
        {
            // Recursion is on so that a child flipped before the axis is checked would show up in
            // the child's layout below.
            RectTransformUtility::MirrorLayoutOnAxis(RectOf(parent), axis, false, true);
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            raised = carrier.Get();
        }
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::IndexOutOfRangeException::ManagedClass());
        ExpectLayout(RectOf(parent), kParent, "rect");
        ExpectLayout(child, kChild, "child");
    }
}

// A direction change on a control whose own rect holds kParent: what its rect becomes.
struct DirectionCase
{
    // Plain ints let one table serve both the slider's and the scrollbar's enum. Values below 2
    // are horizontal, the others vertical, and an odd value is the reversed direction of its axis.
    int from;
    int to;
    bool includeRectLayouts;
    Layout want;
};
// Must stay above kDirectionCases, whose initializer reads it: globals of one source file are
// initialized in order of declaration. Its pivot is (0.7, 0.2), so the change from 0 to 3 expects
// (0.7, 1 - 0.2 = 0.8).
const Layout kSwappedKept = Swapped(kParent, true);
const DirectionCase kDirectionCases[] = {
    // Same axis, same reversal: nothing moves.
    {0, 0, true, kParent},
    // Reversed on the horizontal axis: the pivot mirrored on x, positioning kept.
    {0, 1, true, {{0.8f, 0.7f}, {30, 10}, {5, -8}, {0.1f, 0.3f}, {0.4f, 0.9f}}},
    // Reversed on the vertical axis.
    {2, 3, true, {{0.2f, 0.3f}, {30, 10}, {5, -8}, {0.1f, 0.3f}, {0.4f, 0.9f}}},
    // The axis changed alone: pivot and size swapped.
    {0, 2, true, kSwappedKept},
    // Axis and reversal: swapped, then mirrored on the new (vertical) axis.
    {0,
     3,
     true,
     {{kSwappedKept.pivot.x, 1.0f - kSwappedKept.pivot.y},
      kSwappedKept.sizeDelta,
      kParent.anchoredPosition,
      kParent.anchorMin,
      kParent.anchorMax}},
    // Not asked to: the direction alone changes.
    {0, 3, false, kParent},
};

using DirectionLayoutTest = ControlsTest;

TEST_F(DirectionLayoutTest, ASliderFlipsItsOwnRectForANewAxisOrReversal)
{
    for (const DirectionCase& c : kDirectionCases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " flip " << c.includeRectLayouts);
        auto* slider = NewControl<RazezAraruz::UI::Slider>("Slider", Vector2{0, 0});
        ASSERT_NE(slider, nullptr);
        slider->set_direction(static_cast<RazezAraruz::UI::SliderDirection>(c.from));
        // Applied after the starting direction is set, so SetDirection begins from exactly
        // kParent.
        Apply(RectOf(slider->get_gameObject()), kParent);
        slider->SetDirection(static_cast<RazezAraruz::UI::SliderDirection>(c.to), c.includeRectLayouts);
        EXPECT_EQ(static_cast<int>(slider->get_direction()), c.to);
        ExpectLayout(RectOf(slider->get_gameObject()), c.want, "slider");
    }
}

// Uses the slider's cases for the bar's own rect and adds a child, whose expected layout is
// derived from the same pair of directions.
TEST_F(DirectionLayoutTest, AScrollbarFlipsItsOwnRectAndItsChildren)
{
    for (const DirectionCase& c : kDirectionCases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " flip " << c.includeRectLayouts);
        auto* bar = NewControl<RazezAraruz::UI::Scrollbar>("Bar", Vector2{0, 0});
        ASSERT_NE(bar, nullptr);
        RectTransform* child =
            RectOf(NewPlaced("Area", Vector2{0, 0}, Vector2{10, 10}, bar->get_gameObject()));
        bar->set_direction(static_cast<RazezAraruz::UI::ScrollbarDirection>(c.from));
        Apply(RectOf(bar->get_gameObject()), kParent);
        Apply(child, kChild);
        bar->SetDirection(static_cast<RazezAraruz::UI::ScrollbarDirection>(c.to), c.includeRectLayouts);
        EXPECT_EQ(static_cast<int>(bar->get_direction()), c.to);
        ExpectLayout(RectOf(bar->get_gameObject()), c.want, "bar");
        // The child follows without keeping its positioning: on a swap its position swaps too.
        const bool swapped = c.includeRectLayouts && (c.from < 2) != (c.to < 2);
        // Reversal is compared by parity, apart from the axis: 0 to 2 only swaps, 0 to 1 only
        // mirrors, and 0 to 3 does both.
        const bool mirrored = c.includeRectLayouts && (c.from % 2) != (c.to % 2);
        // The swap comes first because the mirror works on the new axis. From 0 to 3, the child's
        // pivot becomes (0.6, 0.25) and then (0.6, 0.75), and its y anchors become 0 to 0.2 and
        // then 0.8 to 1.
        Layout want = swapped ? Swapped(kChild, false) : kChild;
        if (mirrored)
        {
            const bool onX = c.to < 2;
            float& pivot = onX ? want.pivot.x : want.pivot.y;
            float& position = onX ? want.anchoredPosition.x : want.anchoredPosition.y;
            float& anchorMin = onX ? want.anchorMin.x : want.anchorMin.y;
            float& anchorMax = onX ? want.anchorMax.x : want.anchorMax.y;
            // Saved because anchorMin is overwritten before anchorMax is worked out from it.
            const float oldMin = anchorMin;
            pivot = 1.0f - pivot;
            position = -position;
            anchorMin = 1.0f - anchorMax;
            anchorMax = 1.0f - oldMin;
        }
        ExpectLayout(child, want, "child");
    }
}
} // namespace
} // namespace uitests
