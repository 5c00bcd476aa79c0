// Slider: whole numbers rounding ties to even, the range's clamping (the minimum above the maximum
// too) and the events of range changes, the fill and handle anchors in every direction, a filled
// fill image, the slider's own rect dropped as fill, a press on the handle keeping the value and
// its offset through drags, a press elsewhere jumping, and move keys along and across the axis.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UISlider.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace uitests
{
namespace
{
using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;
using RazezAraruz::EventSystems::MoveEventRecord;
using RazezAraruz::EventSystems::NavigationDirection;
using RazezAraruz::EventSystems::PointerButton;
using RazezAraruz::UI::Slider;
using RazezAraruz::UI::SliderDirection;

// Holds what every listener heard, in call order. A listener is a scripting object made through
// the runtime, so a plain variable shared by the whole translation unit is the simplest place for
// the tests to read from. SetUp empties it, and a test clears it again after its own preparation
// when only later events matter.
std::vector<float> g_Values;

// The receiving end of a slider's value event. ListenTo finds the method by the string "Heard", so
// that string and the name in the member table must stay the same. The same .inc is included three
// times, to declare, define and register the members.
struct SliderListener : scripting::Object
{
    SCRIPTING_OBJECT(SliderListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Tests/SliderListener.members.inc"
};

inline void SliderListener::Heard(float value)
{
    g_Values.push_back(value);
}

// A slider of quarter steps: its store snaps every input before the slider's own store, and its
// value reads back as stored plus 10, so the callers of both are seen going through the overrides.
struct QuarterSlider : Slider
{
    SCRIPTING_OBJECT(QuarterSlider, Slider)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Tests/QuarterSlider.members.inc"
};

inline void QuarterSlider::SetValueOfQuarter(float input, bool notify)
{
    SetValueBody(std::round(input * 4.0f) / 4.0f, notify);
}
// The offset of 10 lies far outside the slider's 0 to 1 range, so a read that went past this
// override is easy to tell apart: a stored 0.5 reads as 10.5. Tests that want the stored number
// look at m_Value instead.
inline float QuarterSlider::GetValueOfQuarter()
{
    return m_Value + 10.0f;
}

// The cast is unchecked, so it may only be given objects whose transform is a RectTransform, as
// those placed by NewPlaced are here.
RectTransform* RectOf(RazezAraruz::GameObject* gameObject)
{
    return static_cast<RectTransform*>(gameObject->get_transform());
}

// Places a slider 100 wide around x 0, so it spans -50 to 50 on screen. With the starting range of
// 0 to 1 and no grab offset, a pointer at x stands for the value (x + 50) / 100, which is how the
// expected numbers of the pointer tests are worked out.
class SliderTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        g_Values.clear();
    }
    void TearDown() override
    {
        // Swapping with an empty vector gives the storage back, whereas clear would keep the
        // capacity alive past the end of the test. It happens before the base class tears down.
        std::vector<float>().swap(g_Values);
        ControlsTest::TearDown();
    }
    // A listened 100 x 20 slider at the origin (no fill, no handle), nothing heard yet.
    Slider* NewSlider()
    {
        RazezAraruz::GameObject* gameObject = NewPlaced("Slider", Vector2{0, 0}, Vector2{100, 20});
        AddScriptTo<RazezAraruz::UI::Image>(gameObject);
        Slider* slider = AddScriptTo<Slider>(gameObject);
        // A failed add comes back as null because the ASSERT macros work only in functions
        // returning void. Each test therefore asserts on the result itself before using it.
        if (slider == nullptr)
            return nullptr;
        auto* listener = static_cast<SliderListener*>(scripting::ObjectNew(SliderListener::ManagedClass()));
        // The listener is attached last, so nothing done while building the slider reaches
        // g_Values.
        ListenTo(slider->get_onValueChanged(), listener, "Heard");
        return slider;
    }
    // A child area filling the slider with a child rect of the size: the handle or the fill.
    RectTransform* NewPart(Slider* slider, const char* name, Vector2 size)
    {
        // Each call makes its own area, so a fill and a handle never share a parent. The area has
        // the slider's size, so an anchor of 0.25 on the part is a quarter of the slider's width
        // or height.
        RazezAraruz::GameObject* area =
            NewPlaced("Area", Vector2{0, 0}, Vector2{100, 20}, slider->get_gameObject());
        return RectOf(NewPlaced(name, Vector2{0, 0}, size, area));
    }
    static MoveEventRecord* Move(NavigationDirection direction)
    {
        // The record is made without an event system. That is enough for moves that change the
        // value; a move that should change the selection needs one assigned by the caller.
        MoveEventRecord* record = MoveEventRecord::New(nullptr);
        record->set_direction(direction);
        return record;
    }
    static RazezAraruz::EventSystems::PointerEventRecord* PointerAt(float x)
    {
        auto* record = Pointer(nullptr, PointerButton::Left);
        // Height 0 is the middle of the slider, so only x decides what the press or drag means.
        record->set_position(Vector2{x, 0.0f});
        return record;
    }
};

// One run through a listened slider with a handle, dragged and moved, so the listener's class and
// the typed event's first-use state exist before the first test.
class SliderWarmUp : public WarmUpRun<SliderTest>
{
protected:
    void Exercise() override
    {
        Slider* slider = NewSlider();
        if (slider == nullptr)
            return;
        // At value 2 of 10 the handle's centre is at x -30, so the press at 25 below misses it and
        // takes the jumping path, and the drag then continues from there. Only the code paths
        // matter here, so no result is checked.
        slider->set_handleRect(NewPart(slider, "Handle", Vector2{10, 20}));
        slider->set_wholeNumbers(true);
        slider->set_maxValue(10.0f);
        slider->set_value(2.5f);
        slider->HandlePointerDown(PointerAt(25.0f));
        slider->HandleDrag(PointerAt(-25.0f));
        slider->HandleMove(Move(NavigationDirection::Left));
    }
};

void RunSliderWarmUp()
{
    SliderWarmUp warm;
    warm.Run();
}
// The initialiser exists for its side effect: it hands the function over while static variables
// are being set up, ahead of any test. Nothing reads the flag afterwards, hence the attribute.
[[maybe_unused]] const bool g_SliderWarmUpAdded = enginetests::AddTestWarmUp(&RunSliderWarmUp);

// The ties separate the two ways of rounding: 2.5 must give 2 and 3.5 must give 4, while rounding
// halves away from zero would turn 2.5 into 3. The inputs -1 and 11 lie outside 0 to 10 and end on
// the nearer bound.
TEST_F(SliderTest, WholeNumbersRoundTiesToEvenAndTheRangeClamps)
{
    Slider* slider = NewSlider();
    ASSERT_NE(slider, nullptr);
    slider->set_maxValue(10.0f);
    slider->set_wholeNumbers(true);
    struct Case
    {
        float input, stored;
    };
    const Case cases[] = {{2.5f, 2.0f},  {3.5f, 4.0f},   {2.4f, 2.0f},
                          {-1.0f, 0.0f}, {11.0f, 10.0f}, {7.6f, 8.0f}};
    for (const Case& c : cases)
    {
        slider->set_value(c.input);
        EXPECT_EQ(slider->get_value(), c.stored) << "input " << c.input;
    }
    EXPECT_EQ(slider->get_stepSize(), 1.0f);
}

TEST_F(SliderTest, RaisingTheMinimumRaisesTheValueAndReportsIt)
{
    Slider* slider = NewSlider();
    ASSERT_NE(slider, nullptr);
    slider->set_value(0.2f);
    // Setting 0.2 was itself reported, so it is dropped here to leave only what the change of
    // range causes.
    g_Values.clear();
    slider->set_minValue(0.5f);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.5f);
    EXPECT_EQ(g_Values, std::vector<float>{0.5f});
    // Three calls that must stay silent: the same minimum again, the same value again, and a real
    // change to 0.7 made without notification. The last still has to be stored, and it puts the
    // value above the maximum of 0.6 that follows.
    slider->set_minValue(0.5f);
    slider->set_value(0.5f);
    slider->SetValueWithoutNotify(0.7f);
    EXPECT_EQ(g_Values.size(), 1u) << "no event for the same value or without notification";
    EXPECT_FLOAT_EQ(slider->get_value(), 0.7f);
    slider->set_maxValue(0.6f);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.6f) << "lowering the maximum lowers the value";
    EXPECT_EQ(g_Values, (std::vector<float>{0.5f, 0.6f}));
}

// With a minimum of 5 and a maximum of 1 the result depends on the order of the comparisons. The
// minimum is tested first: 3 is below 5 and gives 5. Only an input that passes is held against the
// maximum: 7 is not below 5 but is above 1 and gives 1. The input 5 shows that the first test is
// strict, since it also ends at 1.
TEST_F(SliderTest, AMinimumAboveTheMaximumClampsAsTheEngineClamp)
{
    Slider* slider = NewSlider();
    ASSERT_NE(slider, nullptr);
    slider->set_maxValue(1.0f);
    slider->set_minValue(5.0f);
    struct Case
    {
        float input, stored;
    };
    const Case cases[] = {{3.0f, 5.0f}, {7.0f, 1.0f}, {0.0f, 5.0f}, {5.0f, 1.0f}};
    for (const Case& c : cases)
    {
        slider->set_value(c.input);
        EXPECT_EQ(slider->get_value(), c.stored) << "input " << c.input;
    }
    // Minimum and maximum are now both 1, so the normalized value would be a division by a range
    // of zero; it must read 0 and not a NaN.
    slider->set_minValue(1.0f);
    EXPECT_EQ(slider->get_normalizedValue(), 0.0f) << "an empty range reads 0";
}

TEST_F(SliderTest, TheFillAndHandleAnchorsShowTheValueInEveryDirection)
{
    struct Case
    {
        SliderDirection direction;
        Vector2 fillMin, fillMax, handle;
    };
    // All rows show the value 0.25. In the forward directions the fill runs from 0 to 0.25; in the
    // reversed ones it runs from 0.75 to 1, and the handle sits at 1 - 0.25 = 0.75. In the handle
    // column only the component along the axis is compared.
    const Case cases[] = {
        {SliderDirection::LeftToRight, {0, 0}, {0.25f, 1}, {0.25f, 0}},
        {SliderDirection::RightToLeft, {0.75f, 0}, {1, 1}, {0.75f, 0}},
        {SliderDirection::BottomToTop, {0, 0}, {1, 0.25f}, {0, 0.25f}},
        {SliderDirection::TopToBottom, {0, 0.75f}, {1, 1}, {0, 0.75f}},
    };
    for (const Case& c : cases)
    {
        Slider* slider = NewSlider();
        ASSERT_NE(slider, nullptr);
        RectTransform* fill = NewPart(slider, "Fill", Vector2{0, 0});
        RectTransform* handle = NewPart(slider, "Handle", Vector2{10, 20});
        slider->set_fillRect(fill);
        slider->set_handleRect(handle);
        slider->set_direction(c.direction);
        slider->set_value(0.25f);
        const int row = static_cast<int>(c.direction);
        EXPECT_EQ(fill->get_anchorMin(), c.fillMin) << "direction " << row;
        EXPECT_EQ(fill->get_anchorMax(), c.fillMax) << "direction " << row;
        const Vector2 handleMin = handle->get_anchorMin();
        const Vector2 handleMax = handle->get_anchorMax();
        // Relies on the enum listing the two horizontal directions before the two vertical ones.
        // Reordering it would make these checks look at the wrong component.
        const int axis = row < 2 ? 0 : 1;
        // Both handle anchors must coincide along the axis, which makes the handle a point there
        // that keeps its own width, while across the axis they stretch from 0 to 1.
        EXPECT_FLOAT_EQ(axis == 0 ? handleMin.x : handleMin.y, axis == 0 ? c.handle.x : c.handle.y) << row;
        EXPECT_FLOAT_EQ(axis == 0 ? handleMax.x : handleMax.y, axis == 0 ? c.handle.x : c.handle.y) << row;
        EXPECT_EQ(axis == 0 ? handleMin.y : handleMin.x, 0.0f) << "full across the axis";
        EXPECT_EQ(axis == 0 ? handleMax.y : handleMax.x, 1.0f) << "full across the axis";
    }
}

// A filled image draws only part of itself, so the value goes to its fill amount and the anchors
// must stay at the full area. Moving both would shorten the fill twice, to 0.4 of 0.4.
TEST_F(SliderTest, AFilledFillImageShowsTheValueThroughItsAmount)
{
    Slider* slider = NewSlider();
    ASSERT_NE(slider, nullptr);
    RectTransform* fill = NewPart(slider, "Fill", Vector2{0, 0});
    auto* image = AddScriptTo<RazezAraruz::UI::Image>(fill->get_gameObject());
    ASSERT_NE(image, nullptr);
    image->set_type(RazezAraruz::UI::ImageType::Filled);
    slider->set_fillRect(fill);
    slider->set_value(0.4f);
    EXPECT_FLOAT_EQ(image->get_fillAmount(), 0.4f);
    EXPECT_EQ(fill->get_anchorMin(), (Vector2{0, 0}));
    EXPECT_EQ(fill->get_anchorMax(), (Vector2{1, 1}));
}

TEST_F(SliderTest, AnimatedVisualsAreRestoredAndReportedOnlyWhenTheyDiffer)
{
    Slider* slider = NewSlider();
    ASSERT_NE(slider, nullptr);
    RectTransform* fill = NewPart(slider, "Fill", Vector2{0, 0});
    slider->set_fillRect(fill);
    slider->set_value(0.3f);
    g_Values.clear();
    // An animation moved the fill's end and pushed the stored value past the maximum.
    fill->set_anchorMax(Vector2{0.8f, 1.0f});
    // Writing the field directly goes around the setter, so neither the anchors nor the listeners
    // learn of it, just as when an animation writes it. Here the number stays 0.3 and only the
    // fill's anchor, at 0.8, disagrees; that alone is enough for a report.
    slider->m_Value = 0.3f;
    slider->OnDidApplyAnimationProperties();
    EXPECT_FLOAT_EQ(fill->get_anchorMax().x, 0.3f) << "the visuals show the value again";
    EXPECT_EQ(g_Values, std::vector<float>{0.3f});
    // Now the stored value is the one that is off. It is clamped from 4 to 1, the fill still shows
    // 0.3, and the mismatch brings the second report.
    slider->m_Value = 4.0f;
    slider->OnDidApplyAnimationProperties();
    EXPECT_EQ(slider->get_value(), 1.0f) << "clamped to the range";
    EXPECT_EQ(g_Values, (std::vector<float>{0.3f, 1.0f}));
    slider->OnDidApplyAnimationProperties();
    EXPECT_EQ(g_Values.size(), 2u) << "nothing when the visuals agree";
}

// If the slider drove its own rect as its fill, each change of value would resize the slider
// itself. At 0.5 the upper anchor would become (0.5, 1), so it is the y of 0.5 that proves the
// rect was not touched.
TEST_F(SliderTest, TheSlidersOwnRectIsDroppedAsFill)
{
    Slider* slider = NewSlider();
    ASSERT_NE(slider, nullptr);
    slider->set_fillRect(RectOf(slider->get_gameObject()));
    EXPECT_EQ(slider->get_fillRect(), nullptr);
    slider->set_value(0.5f);
    EXPECT_EQ(RectOf(slider->get_gameObject())->get_anchorMax(), (Vector2{0.5f, 0.5f})) << "left as it was";
}

TEST_F(SliderTest, APressOnTheHandleKeepsTheValueAndItsOffsetThroughDrags)
{
    Slider* slider = NewSlider();
    ASSERT_NE(slider, nullptr);
    slider->set_handleRect(NewPart(slider, "Handle", Vector2{10, 20}));
    // The handle sits at value 0, x from -55 to -45 on screen; the press is 2 right of its centre.
    slider->HandlePointerDown(PointerAt(-48.0f));
    EXPECT_EQ(slider->get_value(), 0.0f);
    EXPECT_TRUE(g_Values.empty());
    // The grab offset of 2 is taken off first: -28 - 2 = -30, and (-30 + 50) / 100 = 0.2. Without
    // the offset the value would be 0.22.
    slider->HandleDrag(PointerAt(-28.0f));
    EXPECT_NEAR(slider->get_value(), 0.2f, 1e-5f) << "the pointer moved 20 of 100";
    // A press away from the handle jumps there.
    slider->HandlePointerDown(PointerAt(25.0f));
    EXPECT_NEAR(slider->get_value(), 0.75f, 1e-5f);
    auto* right = Pointer(nullptr, PointerButton::Right);
    // This position stands for the value 0, so a right press or drag that was acted on would show
    // up as a change from 0.75.
    right->set_position(Vector2{-50.0f, 0.0f});
    slider->HandlePointerDown(right);
    slider->HandleDrag(right);
    EXPECT_NEAR(slider->get_value(), 0.75f, 1e-5f) << "other buttons do nothing";
    auto* candidate = PointerAt(0.0f);
    candidate->set_dragThresholdApplies(true);
    slider->HandleDragCandidate(candidate);
    EXPECT_FALSE(candidate->get_dragThresholdApplies()) << "drags start at once";
}

TEST_F(SliderTest, MovesAlongTheAxisStepAndAcrossItNavigate)
{
    RazezAraruz::EventSystems::EventSystem* system = NewEventSystem();
    Slider* slider = NewSlider();
    RazezAraruz::UI::Selectable* above = NewControl<RazezAraruz::UI::Selectable>("Above", Vector2{0, 100});
    ASSERT_TRUE(system != nullptr && slider != nullptr && above != nullptr);
    // The slider starts out selected, so that the later switch to the control above it can only
    // come from the upward move.
    system->SetSelectedGameObject(slider->get_gameObject());
    slider->set_value(0.5f);
    g_Values.clear();
    // A move along the axis changes the value by a tenth of the range when whole numbers are off,
    // here from 0.5 to 0.4.
    slider->HandleMove(Move(NavigationDirection::Left));
    EXPECT_NEAR(slider->get_value(), 0.4f, 1e-5f);
    slider->set_direction(SliderDirection::RightToLeft);
    slider->HandleMove(Move(NavigationDirection::Left));
    EXPECT_NEAR(slider->get_value(), 0.5f, 1e-5f) << "reversed: left raises";
    slider->set_direction(SliderDirection::LeftToRight);
    slider->set_value(1.0f);
    g_Values.clear();
    slider->HandleMove(Move(NavigationDirection::Right));
    EXPECT_EQ(slider->get_value(), 1.0f);
    EXPECT_TRUE(g_Values.empty()) << "at the maximum nothing changes";
    EXPECT_EQ(slider->FindRightNeighbour(), nullptr);
    MoveEventRecord* up = Move(NavigationDirection::Up);
    // Navigating changes the selection of an event system, so this record is given the one the
    // test inspects.
    up->m_EventSystem = system;
    slider->HandleMove(up);
    EXPECT_EQ(system->get_currentSelectedGameObject(), above->get_gameObject()) << "up navigates";
    EXPECT_EQ(slider->get_value(), 1.0f);
}
TEST_F(SliderTest, DerivedSlidersOverrideTheValueAndItsStore)
{
    RazezAraruz::GameObject* gameObject = NewPlaced("Quarter", Vector2{0, 0}, Vector2{100, 20});
    AddScriptTo<RazezAraruz::UI::Image>(gameObject);
    auto* slider = AddScriptTo<QuarterSlider>(gameObject);
    ASSERT_NE(slider, nullptr);
    auto* listener = static_cast<SliderListener*>(scripting::ObjectNew(SliderListener::ManagedClass()));
    ListenTo(slider->get_onValueChanged(), listener, "Heard");
    // All calls go through a pointer to the base type, so they reach the quarter versions only if
    // the slider dispatches both the store and the read virtually.
    Slider* base = slider;
    base->set_value(0.3f);
    EXPECT_EQ(slider->m_Value, 0.25f);
    EXPECT_EQ(g_Values, (std::vector<float>{0.25f}));
    // 0.6 snaps to 0.5 and is heard; 0.9 snaps to 1.0 and is stored silently. The heard list
    // therefore ends at 0.5 although the stored value is 1.0.
    base->Set(0.6f);
    base->SetValueWithoutNotify(0.9f);
    EXPECT_EQ(slider->m_Value, 1.0f);
    EXPECT_EQ(g_Values, (std::vector<float>{0.25f, 0.5f})) << "without notify nothing is heard";
    base->set_normalizedValue(0.4f);
    EXPECT_EQ(slider->m_Value, 0.5f);
    EXPECT_EQ(base->get_value(), 10.5f) << "the value read through the override";
    // The managed members are the overrides too.
    scripting::MethodRecord* setValue =
        scripting::ClassGetMethodFromName(QuarterSlider::ManagedClass(), "SetValue", 2);
    ASSERT_NE(setValue, nullptr);
    float input = 0.1f;
    bool notify = true;
    void* arguments[] = {&input, &notify};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(setValue, slider, arguments, 2, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(slider->m_Value, 0.0f);
}
} // namespace
} // namespace uitests

using namespace uitests;

namespace uitests
{
namespace
{
// The macro gets another value for the listener further down, so the included file has to undefine
// it after use; otherwise the second definition would clash with this one.
#define SCRIPTING_MEMBERS_DEFINE QuarterSlider
#include "Managed/RazezAraruz.UI/Controls/Tests/QuarterSlider.members.inc"
} // namespace
} // namespace uitests

// Registration stands at global scope, and the unqualified class name is found through the using
// directive above, which also reaches into the unnamed namespace.
SCRIPTING_CLASS(QuarterSlider, "ControlsFixture", "QuarterSlider", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Tests/QuarterSlider.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE SliderListener
#include "Managed/RazezAraruz.UI/Controls/Tests/SliderListener.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(SliderListener, "ControlsFixture", "SliderListener", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Tests/SliderListener.members.inc"
}
