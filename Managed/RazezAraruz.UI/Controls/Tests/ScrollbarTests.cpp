// Scrollbar: steps (the readable values, a set within a step still notifying, the step size), the
// size clamped, the handle's anchors in every direction, paging at the press and at each frame's
// end until a drag or the release, a reversed bar paging by local side, and a drag keeping the
// handle's offset.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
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
using RazezAraruz::UI::ScrollbarDirection;

// The values heard, in order, so a test can check both how many notifications came and what each
// one carried.
std::vector<float> g_BarValues;

struct ScrollbarListener : scripting::Object
{
    // Heard is declared by the .inc, which the end of the file includes twice more to define and
    // to register the same members.
    SCRIPTING_OBJECT(ScrollbarListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Tests/ScrollbarListener.members.inc"
};

inline void ScrollbarListener::Heard(float value)
{
    g_BarValues.push_back(value);
}

class ScrollbarTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        g_BarValues.clear();
    }
    void TearDown() override
    {
        // Swapping with an empty temporary gives the buffer back, where clear would keep its
        // capacity allocated beyond the test. It is done before the base class tears down.
        std::vector<float>().swap(g_BarValues);
        ControlsTest::TearDown();
    }
    // A listened 100 x 20 bar at the origin whose handle (sized by its anchors alone) sits in an area
    // filling the bar; nothing heard yet.
    Scrollbar* NewBar(ScrollbarDirection direction = ScrollbarDirection::LeftToRight)
    {
        // The bar spans x -50 to 50. At the size of 0.2 it starts with, the handle is 20 wide and
        // has 80 left to slide over, which the positions in the tests build on. Returns null when
        // the script cannot be added.
        RazezAraruz::GameObject* gameObject = NewPlaced("Bar", Vector2{0, 0}, Vector2{100, 20});
        AddScriptTo<RazezAraruz::UI::Image>(gameObject);
        Scrollbar* bar = AddScriptTo<Scrollbar>(gameObject);
        if (bar == nullptr)
            return nullptr;
        RazezAraruz::GameObject* area = NewPlaced("Area", Vector2{0, 0}, Vector2{100, 20}, gameObject);
        bar->set_direction(direction);
        bar->set_handleRect(static_cast<RectTransform*>(
            NewPlaced("Handle", Vector2{0, 0}, Vector2{0, 0}, area)->get_transform()));
        auto* listener =
            static_cast<ScrollbarListener*>(scripting::ObjectNew(ScrollbarListener::ManagedClass()));
        // Attached after the direction and the handle are set, so what these setters do is not
        // recorded.
        ListenTo(bar->get_onValueChanged(), listener, "Heard");
        return bar;
    }
    // The y stays at 0, the middle of the bar, so x alone decides which side of the handle a press
    // falls on.
    static PointerEventRecord* PointerAt(float x)
    {
        auto* record = Pointer(nullptr, PointerButton::Left);
        record->set_position(Vector2{x, 0.0f});
        return record;
    }
};

// One run through a listened bar paged, dragged and moved, so the listener's class and the paging
// coroutine's first-use state exist before the first test.
class ScrollbarWarmUp : public WarmUpRun<ScrollbarTest>
{
protected:
    void Exercise() override
    {
        Scrollbar* bar = NewBar();
        if (bar == nullptr)
            return;
        bar->set_numberOfSteps(3);
        bar->set_value(0.3f);
        // The button is held over two frames so that the paging coroutine really runs. The drag
        // then ends it, and the last frames run with nothing held.
        bar->HandlePointerDown(PointerAt(40.0f));
        RunFrames(2, kFrameStep);
        bar->HandleDragStart(PointerAt(-38.0f));
        bar->HandleDrag(PointerAt(-18.0f));
        bar->HandlePointerUp(PointerAt(-18.0f));
        RunFrames(2, kFrameStep);
    }
};

void RunScrollbarWarmUp()
{
    ScrollbarWarmUp warm;
    warm.Run();
}
// Its initializer adds the warm-up during static initialization, ahead of the tests. The value
// itself is not read.
[[maybe_unused]] const bool g_ScrollbarWarmUpAdded = enginetests::AddTestWarmUp(&RunScrollbarWarmUp);

TEST_F(ScrollbarTest, StepsRoundTheReadableValue)
{
    Scrollbar* bar = NewBar();
    ASSERT_NE(bar, nullptr);
    bar->set_numberOfSteps(3);
    struct Case
    {
        float input, read;
    };
    // Three steps leave 0, 0.5 and 1, found as round(value * 2) / 2. So 0.3 gives 0.6, then 1,
    // then 0.5. Halves go to the even number: 0.25 gives 0.5 and rounds to 0, while 0.75 gives 1.5
    // and rounds to 2, which reads as 1. Inputs outside 0 to 1 end at the nearer limit.
    const Case cases[] = {{0.3f, 0.5f},  {0.2f, 0.0f},  {0.75f, 1.0f},
                          {0.25f, 0.0f}, {-2.0f, 0.0f}, {4.0f, 1.0f}};
    for (const Case& c : cases)
    {
        bar->set_value(c.input);
        EXPECT_EQ(bar->get_value(), c.read) << "input " << c.input;
    }
    bar->set_value(0.3f);
    // Reads the field directly because the getter would return 0.5: the rounding is applied on
    // reading and the raw value is kept.
    EXPECT_FLOAT_EQ(bar->m_Value, 0.3f) << "stored unstepped";
    struct StepCase
    {
        int steps;
        float stepSize;
    };
    // The step is 1 / (steps - 1): 0.25 for 5 and 0.5 for 3. With 0 or 1 steps that formula would
    // give -1 or divide by zero, so a fixed 0.1 stands in.
    for (const StepCase& c : {StepCase{0, 0.1f}, StepCase{1, 0.1f}, StepCase{5, 0.25f}, StepCase{3, 0.5f}})
    {
        bar->set_numberOfSteps(c.steps);
        EXPECT_FLOAT_EQ(bar->get_stepSize(), c.stepSize) << c.steps << " steps";
    }
}

TEST_F(ScrollbarTest, ASetWithinTheSameStepStillNotifies)
{
    Scrollbar* bar = NewBar();
    ASSERT_NE(bar, nullptr);
    bar->set_numberOfSteps(3);
    bar->SetValueWithoutNotify(0.4f);
    EXPECT_EQ(bar->get_value(), 0.5f);
    g_BarValues.clear();
    bar->set_value(0.45f);
    // The change is judged on the stored values, 0.4 against 0.45, while the listener gets the
    // rounded one. It therefore hears 0.5 although the readable value was 0.5 before.
    EXPECT_EQ(g_BarValues, std::vector<float>{0.5f});
    bar->set_value(0.5f);
    bar->set_value(0.5f);
    EXPECT_EQ(g_BarValues.size(), 2u) << "0.45 to 0.5 notifies once, 0.5 again does not";
}

TEST_F(ScrollbarTest, TheHandleCoversTheSizeInEveryDirection)
{
    struct Case
    {
        ScrollbarDirection direction;
        float from, to;
    };
    // The handle takes 0.2 of the track, and the value 0.25 shares out the other 0.8: it starts at
    // 0.25 * 0.8 = 0.2 and ends at 0.4. The reversed directions mirror this to 1 - 0.4 = 0.6 and 1
    // - 0.2 = 0.8.
    const Case cases[] = {
        {ScrollbarDirection::LeftToRight, 0.2f, 0.4f},
        {ScrollbarDirection::RightToLeft, 0.6f, 0.8f},
        {ScrollbarDirection::BottomToTop, 0.2f, 0.4f},
        {ScrollbarDirection::TopToBottom, 0.6f, 0.8f},
    };
    for (const Case& c : cases)
    {
        Scrollbar* bar = NewBar(c.direction);
        ASSERT_NE(bar, nullptr);
        bar->set_value(0.25f);
        // Relies on the enum's order, with the two horizontal directions first. Reordering the
        // enumerators would make the test read the wrong axis.
        const int axis = static_cast<int>(c.direction) < 2 ? 0 : 1;
        const Vector2 min = bar->get_handleRect()->get_anchorMin();
        const Vector2 max = bar->get_handleRect()->get_anchorMax();
        EXPECT_FLOAT_EQ(axis == 0 ? min.x : min.y, c.from) << static_cast<int>(c.direction);
        EXPECT_FLOAT_EQ(axis == 0 ? max.x : max.y, c.to) << static_cast<int>(c.direction);
        // Across the bar the handle is stretched from 0 to 1, so its thickness follows the area.
        EXPECT_EQ(axis == 0 ? min.y : min.x, 0.0f);
        EXPECT_EQ(axis == 0 ? max.y : max.x, 1.0f);
    }
    Scrollbar* bar = NewBar();
    ASSERT_NE(bar, nullptr);
    bar->set_size(1.5f);
    EXPECT_EQ(bar->get_size(), 1.0f);
    EXPECT_EQ(bar->get_handleRect()->get_anchorMin(), (Vector2{0, 0}));
    EXPECT_EQ(bar->get_handleRect()->get_anchorMax(), (Vector2{1, 1}));
    // A full-size handle leaves 1 - 1 = 0 of the track, so turning the drag into a value would
    // divide by zero. The value must stay as it was.
    bar->HandleDragStart(PointerAt(0.0f));
    bar->HandleDrag(PointerAt(30.0f));
    EXPECT_EQ(bar->get_value(), 0.0f) << "no room to drag";
}

TEST_F(ScrollbarTest, AHeldPressPagesAtOnceAndAtEachFramesEndUntilADrag)
{
    Scrollbar* bar = NewBar();
    ASSERT_NE(bar, nullptr);
    // The handle spans x -50 to -30; the press is right of it.
    bar->HandlePointerDown(PointerAt(40.0f));
    // A page is as long as the handle's size: 0 + 0.2, and 0.4 after the frame below.
    EXPECT_FLOAT_EQ(bar->get_value(), 0.2f) << "paged at the press";
    RunFrame(kFrameStep);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.4f) << "and at the end of the frame";
    bar->HandleDragStart(PointerAt(40.0f));
    RunFrames(3, kFrameStep);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.4f) << "a drag ends the paging";
    // The list also shows that each page notified once and that neither the drag's start nor the
    // three frames after it raised anything.
    EXPECT_EQ(g_BarValues, (std::vector<float>{0.2f, 0.4f}));
}

TEST_F(ScrollbarTest, AReversedBarPagesByTheLocalSideAndStopsAtTheRelease)
{
    Scrollbar* bar = NewBar(ScrollbarDirection::RightToLeft);
    ASSERT_NE(bar, nullptr);
    // Start of the handle: 0.6 * 0.8 = 0.48, so it covers 0.48 to 0.68 of the track. Mirrored,
    // that is 0.32 to 0.52, or x -18 to 2.
    bar->set_value(0.6f);
    // The handle spans x -18 to 2; the press is left of it.
    bar->HandlePointerDown(PointerAt(-40.0f));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.4f) << "left of the handle lowers the value";
    // Released before a frame has ended, so the page made at the press stays the single one.
    bar->HandlePointerUp(PointerAt(-40.0f));
    RunFrames(3, kFrameStep);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.4f) << "the release ends the paging";
}

TEST_F(ScrollbarTest, ADragKeepsWhereInTheHandleItBegan)
{
    Scrollbar* bar = NewBar();
    ASSERT_NE(bar, nullptr);
    // The handle spans x -50 to -30 (centre -40); the drag begins 2 right of the centre.
    bar->HandleDragStart(PointerAt(-38.0f));
    // Grabbing the handle off its centre must not shift it: the start records the offset and
    // leaves the value alone.
    EXPECT_EQ(bar->get_value(), 0.0f);
    bar->HandleDrag(PointerAt(-18.0f));
    // The pointer went from -38 to -18. Without the kept offset the centre would jump to the
    // pointer, 22 from its start, and the value would be 22 / 80 = 0.275.
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f) << "20 of the 80 left to slide over";
    auto* right = Pointer(nullptr, PointerButton::Right);
    // Far right of the handle, where a left-button drag or press would change the value, so an
    // unchanged 0.25 shows that the button was checked.
    right->set_position(Vector2{40.0f, 0.0f});
    bar->HandleDrag(right);
    bar->HandlePointerDown(right);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f) << "other buttons neither drag nor page";
    auto* candidate = PointerAt(0.0f);
    // Set to true first, so the false read below must come from HandleDragCandidate.
    candidate->set_dragThresholdApplies(true);
    bar->HandleDragCandidate(candidate);
    EXPECT_FALSE(candidate->get_dragThresholdApplies()) << "drags start at once";
}
} // namespace
} // namespace uitests

using namespace uitests;

namespace uitests
{
namespace
{
// Repeats the .inc to define the members, which needs the struct above to be complete.
#define SCRIPTING_MEMBERS_DEFINE ScrollbarListener
#include "Managed/RazezAraruz.UI/Controls/Tests/ScrollbarListener.members.inc"
} // namespace
} // namespace uitests

// At file scope, with the using directive above making the listener's name visible. NewBar creates
// the listener through this class and binds "Heard" by name.
SCRIPTING_CLASS(ScrollbarListener, "ControlsFixture", "ScrollbarListener", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Tests/ScrollbarListener.members.inc"
}
