// The scrolling list on the virtual clock at 1/60 s: the snap table of slow releases and flicks, a
// release in a frame of no time, clamped targets, the settle step, damped overscroll stopping one
// item past an end, a width change re-laying the items, added items' scale, removal, an unmeasured
// width leaving the position alone, and a drag through the input kit.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Game/Screens/ScrollList.h"
#include "Game/Screens/Tests/ScreenTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace screentests
{
namespace
{
using Game::MenuPanel;
using Game::ScrollList;

// Records the positions and drag ends a list reports.
struct ScrollProbe : scripting::Object
{
    SCRIPTING_OBJECT(ScrollProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/ScrollProbe.members.inc"
};

inline void ScrollProbe::OnPosition(float position)
{
    m_LastPosition = position;
    ++m_Positions;
}
inline void ScrollProbe::OnDragEnded()
{
    ++m_DragEnds;
}

class ScrollListTest : public ScreenTest
{
protected:
    // A list "List" (200 x 100) with a content rect "Content" 100 wide and `count` stretched items.
    ScrollList* NewList(std::int32_t count, float width = 100.0f)
    {
        auto* list = Panel<ScrollList>("List", nullptr, {200.0f, 100.0f});
        if (list == nullptr)
            return nullptr;
        GameObject* content = Rect("Content", list->get_gameObject(), {width, 100.0f});
        list->set_Content(content->get_transform());
        for (std::int32_t i = 0; i < count; ++i)
        {
            auto* item = Panel<MenuPanel>("Item", nullptr, {0.0f, 0.0f}, true);
            EXPECT_TRUE(list->AddItem(item));
        }
        RunFrame(uitests::kFrameStep); // Start: the layout and page 0
        return list;
    }
    static ScrollProbe* Watch(ScrollList* list)
    {
        auto* probe = static_cast<ScrollProbe*>(scripting::ObjectNew(ScrollProbe::ManagedClass()));
        list->get_PositionChanged()->AddListener(
            Game::PositionEvent::MakeListener<&ScrollProbe::OnPosition>(probe));
        list->get_DragEnded()->AddListener(Game::GameEvent::MakeListener<&ScrollProbe::OnDragEnded>(probe));
        return probe;
    }
    static float ContentX(ScrollList* list) { return list->get_Content()->get_localPosition().x; }
};

TEST_F(ScrollListTest, AReleaseSnapsByTheFlicksSpeedAndDirection)
{
    ScrollList* list = NewList(5);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->get_ItemWidth(), 100.0f);
    ScrollProbe* probe = Watch(list);
    struct Case
    {
        const char* what;
        float position;
        float lastMovement; // screen units in the last frame of the drag
        float target;
    };
    const Case cases[] = {
        {"slow at 2.4", 2.4f, 0.0f, 2.0f},
        {"slow at 2.5 (halves to even)", 2.5f, 0.0f, 2.0f},
        {"slow at 3.5 (halves to even)", 3.5f, 0.0f, 4.0f},
        {"slow but moving at 2.6", 2.6f, 0.1f, 3.0f},
        {"flick toward negative x at 2.1", 2.1f, -50.0f, 3.0f},
        {"flick toward positive x at 2.9", 2.9f, 50.0f, 2.0f},
        {"flick past the last item", 3.9f, -50.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        list->SetPosition(c.position);
        list->BeginDrag();
        EXPECT_TRUE(list->get_IsDragging());
        const std::int32_t ends = probe->m_DragEnds;
        list->EndDrag(c.lastMovement);
        EXPECT_EQ(list->get_Target(), c.target) << c.what;
        EXPECT_EQ(probe->m_LastPosition, c.target) << c.what << ": PositionChanged carries the page";
        EXPECT_EQ(probe->m_DragEnds, ends + 1) << c.what;
        EXPECT_FALSE(list->get_IsDragging()) << c.what;
    }

    // A release in a frame of no time has an infinite speed, which counts as slow.
    RunFrame(0.0);
    list->SetPosition(2.4f);
    list->BeginDrag();
    list->EndDrag(50.0f);
    EXPECT_EQ(list->get_Target(), 2.0f);
}

TEST_F(ScrollListTest, TargetsAreClampedAndTheListSettlesFortyPercentAFrame)
{
    ScrollList* list = NewList(5);
    ASSERT_NE(list, nullptr);
    list->SetTarget(-3.0f);
    EXPECT_EQ(list->get_Target(), 0.0f);
    list->SetTarget(10.0f);
    EXPECT_EQ(list->get_Target(), 4.0f);

    list->SetTarget(3.0f);
    RunFrame(uitests::kFrameStep);
    EXPECT_NEAR(list->get_Position(), 1.2f, 1e-5f);
    EXPECT_NEAR(ContentX(list), -120.0f, 1e-3f);
    RunFrame(uitests::kFrameStep);
    EXPECT_NEAR(list->get_Position(), 1.2f + 0.4f * 1.8f, 1e-5f);
    RunFrames(60, uitests::kFrameStep);
    EXPECT_NEAR(list->get_Position(), 3.0f, 1e-4f);

    // SetPage jumps without animation; the items sit one width apart.
    list->SetPage(1.0f);
    EXPECT_EQ(list->get_Position(), 1.0f);
    EXPECT_EQ(ContentX(list), -100.0f);
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(list->m_Items->GetItem(i)->get_transform()->get_localPosition().x, 100.0f * i);
}

TEST_F(ScrollListTest, DraggingPastAnEndIsDampedAndStopsOneItemBeyondIt)
{
    ScrollList* list = NewList(5);
    ASSERT_NE(list, nullptr);
    ScrollProbe* probe = Watch(list);
    list->SetPage(4.0f);
    list->BeginDrag();
    list->Drag(-100.0f); // one full item past the last at once: the curve gives 0
    EXPECT_EQ(list->get_Position(), 4.0f);
    EXPECT_EQ(probe->m_Positions, 1);
    for (int i = 0; i < 300; ++i)
        list->Drag(-10.0f);
    EXPECT_LE(list->get_Position(), 4.5f);
    EXPECT_GT(list->get_Position(), 4.4f);
    EXPECT_GE(ContentX(list), -500.0f) << "the content never passes one item beyond the last";
    EXPECT_LT(probe->m_LastPosition, 5.0f);
    list->EndDrag(0.0f);
    EXPECT_EQ(list->get_Target(), 4.0f);

    // The same at the start; a drag within the range is not damped.
    list->SetPage(0.0f);
    list->BeginDrag();
    list->Drag(-50.0f);
    EXPECT_FLOAT_EQ(list->get_Position(), 0.5f);
    for (int i = 0; i < 300; ++i)
        list->Drag(10.0f);
    EXPECT_GE(list->get_Position(), -0.5f);
    EXPECT_LE(ContentX(list), 100.0f);
}

TEST_F(ScrollListTest, AWidthChangeRelaysTheItemsAndJumpsToTheStart)
{
    ScrollList* list = NewList(3);
    ASSERT_NE(list, nullptr);
    list->SetPage(2.0f);
    EXPECT_EQ(list->m_Items->GetItem(0)->get_transform()->get_localScale().z, 0.0f)
        << "an added item gets a flat z scale";
    RectOf(list->get_Content()->get_gameObject())->set_sizeDelta(Vector2{200.0f, 100.0f});
    RunFrame(uitests::kFrameStep);
    EXPECT_EQ(list->get_ItemWidth(), 200.0f);
    // Jumped to 0, then the frame's settle step went 40 % of the way back toward the target 2.
    EXPECT_NEAR(list->get_Position(), 0.8f, 1e-5f);
    EXPECT_NEAR(ContentX(list), -160.0f, 1e-3f);
    EXPECT_EQ(list->m_Items->GetItem(2)->get_transform()->get_localPosition().x, 400.0f);

    // Removal detaches the item; a second removal or a null item changes nothing.
    MenuPanel* last = list->m_Items->GetItem(2);
    EXPECT_TRUE(list->RemoveItem(last));
    EXPECT_EQ(last->get_transform()->get_parent(), nullptr);
    EXPECT_FALSE(list->RemoveItem(last));
    EXPECT_FALSE(list->AddItem(nullptr));
    EXPECT_EQ(list->get_Count(), 2);
    list->SetTarget(10.0f);
    EXPECT_EQ(list->get_Target(), 1.0f);
}

TEST_F(ScrollListTest, AnUnmeasuredOrEmptyWidthLeavesThePositionAsItIs)
{
    // No items: the width stays unmeasured (-1).
    ScrollList* empty = NewList(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->get_ItemWidth(), -1.0f);
    empty->BeginDrag();
    empty->Drag(-30.0f);
    empty->EndDrag(-30.0f);
    EXPECT_EQ(empty->get_Position(), 0.0f);
    EXPECT_TRUE(std::isfinite(ContentX(empty)));

    // Items of an empty rectangle: width 0.
    ScrollList* flat = NewList(3, 0.0f);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->get_ItemWidth(), 0.0f);
    flat->SetPosition(1.0f);
    flat->SetTarget(2.0f);
    RunFrames(3, uitests::kFrameStep);
    EXPECT_EQ(flat->get_Position(), 1.0f) << "no settle step";
    flat->BeginDrag();
    flat->Drag(-30.0f);
    flat->EndDrag(-30.0f);
    EXPECT_EQ(flat->get_Position(), 1.0f);
    EXPECT_EQ(flat->get_Target(), 2.0f);
    EXPECT_TRUE(std::isfinite(ContentX(flat)));
}

TEST_F(ScrollListTest, ADragThroughTheKitPagesTheList)
{
    GameObject* canvas = Rect("Canvas");
    RazezAraruz::EventSystems::EventSystem* system = NewEventSystem();
    ScrollList* list = NewList(4);
    ASSERT_TRUE(list != nullptr && system != nullptr);
    list->get_transform()->SetParent(canvas->get_transform(), false);
    AimAt(list->get_gameObject());
    ScrollProbe* probe = Watch(list);

    InputFrame(true, 150.0f, 50.0f);
    InputFrame(true, 120.0f, 50.0f);
    EXPECT_TRUE(list->get_IsDragging());
    InputFrame(true, 90.0f, 50.0f);
    EXPECT_NEAR(list->get_Position(), 0.6f, 1e-5f);
    InputFrame(false, 60.0f, 50.0f); // released after a flick of 30 units toward negative x
    EXPECT_FALSE(list->get_IsDragging());
    EXPECT_EQ(probe->m_DragEnds, 1);
    EXPECT_EQ(list->get_Target(), 1.0f);
    FramesUntil([&] { return std::fabs(list->get_Position() - 1.0f) < 1e-3f; }, 120);
    EXPECT_NEAR(list->get_Position(), 1.0f, 1e-3f);
}
} // namespace
} // namespace screentests

namespace screentests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE ScrollProbe
#include "Game/Screens/Tests/ScrollProbe.members.inc"
} // namespace
} // namespace screentests

SCRIPTING_CLASS(screentests::ScrollProbe, "ScreensFixture", "ScrollProbe", enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/ScrollProbe.members.inc"
}
