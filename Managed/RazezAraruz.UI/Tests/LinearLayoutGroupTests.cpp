// The horizontal and vertical layout groups: totals, sizes and positions along the group's axis
// between, above and below the min and preferred totals, alignment of a line that cannot grow,
// children whose size is not driven, the cross axis, and groups nested in groups.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.UI/Layout/LinearLayoutGroup.h"
#include "Managed/RazezAraruz.UI/Tests/LayoutTestSupport.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/AllocationCounter.h"

namespace uitests
{
namespace
{
using RazezAraruz::RectOffset;
using RazezAraruz::RectTransform;
using RazezAraruz::TextAnchor;
using RazezAraruz::Vector2;
using RazezAraruz::UI::HorizontalLayoutGroup;
using RazezAraruz::UI::LayoutRootRebuilder;
using RazezAraruz::UI::LinearLayoutGroup;
using RazezAraruz::UI::VerticalLayoutGroup;

// The order of the members matters, since the tests fill this by position: {20, 10, 0, 0} takes 30
// from the width and nothing from the height, while {0, 0, 3, 4} takes 7 from the height only.
struct Padding
{
    std::int32_t left, right, top, bottom;
};

class LinearLayoutGroupTest : public LayoutTest
{
protected:
    // Returns null when the rect or the component could not be made, so each test asserts the
    // result before using it. Without a parent the group is the root of its own layout; with one
    // it becomes a child that the parent group arranges.
    template <class Group>
    Group* NewGroup(const char* name, float width, float height, Padding padding = {},
                    RectTransform* parent = nullptr)
    {
        RectTransform* rect = NewRect(name, parent, width, height);
        Group* group = rect != nullptr ? Add<Group>(rect) : nullptr;
        if (group == nullptr)
            return nullptr;
        // Each group gets a padding object of its own, so that no two groups in a test share one
        // offset.
        auto* offset =
            static_cast<RectOffset*>(scripting::ObjectNewConstructed(RectOffset::ManagedClass(), nullptr));
        offset->set_left(padding.left);
        offset->set_right(padding.right);
        offset->set_top(padding.top);
        offset->set_bottom(padding.bottom);
        group->set_padding(offset);
        return group;
    }
    // Lays the group out at once, whether or not it is queued. Tests that want to prove the queue
    // itself works call Flush() instead.
    static void Rebuild(LinearLayoutGroup* group)
    {
        LayoutRootRebuilder::RebuildNow(group->get_rectTransform());
    }
};

// Both children ask for min 50, preferred 100 and flexible 0, with 10 of spacing between them. The
// totals are therefore 50 + 10 + 50 = 110 and 100 + 10 + 100 = 210, plus 30 each in the padded
// case.
TEST_F(LinearLayoutGroupTest, ARowSharesItsWidthByTheMinPreferredAndFlexibleTotals)
{
    struct Case
    {
        const char* name;
        float width;
        Padding padding;
        TextAnchor alignment;
        bool expand;
        float totalMin, totalPreferred, totalFlexible;
        float widths[2];
        float lefts[2];
    };
    // Centred: 300 - 210 leaves 90, so the row starts at 45 and the second child at 45 + 100 + 10
    // = 155. Padded right: 270 inside leaves 60, so it starts at 20 + 60 = 80. Expanded: each
    // child counts as flexible 1 and takes half of the 90, giving 145. At 160 the row is halfway
    // from 110 to 210, so each child gets 75. At 80 the children stay at their min and the row
    // runs 30 past the edge.
    const Case cases[] = {
        {"above preferred, left", 300, {}, TextAnchor::UpperLeft, false, 110, 210, 0, {100, 100}, {0, 110}},
        {"above preferred, centred",
         300,
         {},
         TextAnchor::UpperCenter,
         false,
         110,
         210,
         0,
         {100, 100},
         {45, 155}},
        {"above preferred, padded, right",
         300,
         {20, 10, 0, 0},
         TextAnchor::UpperRight,
         false,
         140,
         240,
         0,
         {100, 100},
         {80, 190}},
        {"expanded", 300, {}, TextAnchor::UpperLeft, true, 110, 210, 2, {145, 145}, {0, 155}},
        {"expanded ignores the alignment",
         300,
         {},
         TextAnchor::UpperRight,
         true,
         110,
         210,
         2,
         {145, 145},
         {0, 155}},
        {"between min and preferred", 160, {}, TextAnchor::UpperLeft, false, 110, 210, 0, {75, 75}, {0, 85}},
        {"below min overflows", 80, {}, TextAnchor::UpperLeft, false, 110, 210, 0, {50, 50}, {0, 60}},
    };
    for (const Case& c : cases)
    {
        auto* group = NewGroup<HorizontalLayoutGroup>(c.name, c.width, 100, c.padding);
        ASSERT_NE(group, nullptr);
        group->set_spacing(10);
        group->set_childAlignment(c.alignment);
        group->set_expandChildWidth(c.expand);
        RectTransform* children[2];
        // The loop variable is a reference to the pointer, so the assignment fills the array that
        // the checks below read.
        for (RectTransform*& child : children)
        {
            // The starting size of 30 matches none of the expected widths, so a child the group
            // failed to size cannot pass by accident.
            child = NewRect("Child", group->get_rectTransform(), 30, 30);
            AddSizes(child, 50, 100, 0);
        }
        Rebuild(group);
        // Totals are sums of small whole numbers and compare exactly. The placed rects come out of
        // anchor and pivot arithmetic, so those are compared with a float tolerance.
        EXPECT_EQ(group->get_minWidth(), c.totalMin) << c.name;
        EXPECT_EQ(group->get_preferredWidth(), c.totalPreferred) << c.name;
        EXPECT_EQ(group->get_flexibleWidth(), c.totalFlexible) << c.name;
        for (int i = 0; i < 2; ++i)
        {
            const PlacedRect placed = Placed(children[i]);
            EXPECT_FLOAT_EQ(placed.width, c.widths[i]) << c.name << " child " << i;
            EXPECT_FLOAT_EQ(placed.left, c.lefts[i]) << c.name << " child " << i;
        }
    }
}

// The preferred total is 112 in a height of 200. With expansion off the children stay at 40 and
// 60, and the other 88 is left empty below them. The second child starts at 3 + 40 + 5 = 48.
TEST_F(LinearLayoutGroupTest, AColumnStacksFromTheTopWithSpacingAndPadding)
{
    auto* group = NewGroup<VerticalLayoutGroup>("Column", 100, 200, {0, 0, 3, 4});
    ASSERT_NE(group, nullptr);
    group->set_spacing(5);
    group->set_expandChildHeight(false);
    RectTransform* first = NewRect("First", group->get_rectTransform());
    AddSizes(first, 10, 40, 0);
    RectTransform* second = NewRect("Second", group->get_rectTransform());
    AddSizes(second, 20, 60, 0);
    Rebuild(group);
    EXPECT_EQ(group->get_minHeight(), 3 + 10 + 5 + 20 + 4);
    EXPECT_EQ(group->get_preferredHeight(), 3 + 40 + 5 + 60 + 4);
    EXPECT_FLOAT_EQ(Placed(first).top, 3);
    EXPECT_FLOAT_EQ(Placed(first).height, 40);
    EXPECT_FLOAT_EQ(Placed(second).top, 48);
    EXPECT_FLOAT_EQ(Placed(second).height, 60);
}

// Expansion is left at its default of on, so each child has a slot with flexible 1. The slots are
// 50 + 75 = 125 and 100 + 75 = 175 high, and the children keep their 50 and 100 centred in them,
// at 37.5 and 125 + 37.5 = 162.5.
TEST_F(LinearLayoutGroupTest, ChildrenWhoseHeightIsNotDrivenKeepItAndAlignInTheirSlots)
{
    auto* group = NewGroup<VerticalLayoutGroup>("Column", 100, 300);
    ASSERT_NE(group, nullptr);
    group->set_driveChildHeight(false);
    group->set_childAlignment(TextAnchor::MiddleCenter);
    RectTransform* small = NewRect("Small", group->get_rectTransform(), 40, 50);
    AddSizes(small, 90, 90, 0); // ignored on the undriven axis
    RectTransform* large = NewRect("Large", group->get_rectTransform(), 40, 100);
    Rebuild(group);
    // Min and preferred are the heights (150 in all); the expanded slots share 150 more.
    EXPECT_EQ(group->get_preferredHeight(), 150.0f);
    EXPECT_EQ(group->get_flexibleHeight(), 2.0f);
    const PlacedRect first = Placed(small);
    const PlacedRect second = Placed(large);
    EXPECT_FLOAT_EQ(first.height, 50);
    EXPECT_FLOAT_EQ(first.top, (125 - 50) * 0.5f);
    EXPECT_FLOAT_EQ(second.height, 100);
    EXPECT_FLOAT_EQ(second.top, 125 + (175 - 100) * 0.5f);

    float min = 0, preferred = 0, flexible = 0;
    // The arguments after the child are the axis (0 across, 1 down), whether the group drives the
    // size, and whether it expands. Undriven, the rect's own 100 serves as both min and preferred,
    // and expanding turns a flexible of 0 into 1.
    LinearLayoutGroup::ChildSizes(large, 1, false, true, min, preferred, flexible);
    EXPECT_EQ(min, 100.0f);
    EXPECT_EQ(preferred, 100.0f);
    EXPECT_EQ(flexible, 1.0f);
    // The same child whose 90 was ignored down the column reports it here, because this axis is
    // driven. The outputs are overwritten on each call, so the flexible of 1 from the call above
    // must drop to 0.
    LinearLayoutGroup::ChildSizes(small, 0, true, false, min, preferred, flexible);
    EXPECT_EQ(min, 90.0f);
    EXPECT_EQ(flexible, 0.0f);
}

// Across its axis the group takes the largest child, not the sum: min is 260 + 20 = 280 and
// preferred 300 + 20 = 320. Of the inner 200, the flexible child takes all and the rigid one stops
// at its preferred 50, centred at 85. The wide child keeps 260 and sticks out by 20 on both sides,
// from -20 to 240.
TEST_F(LinearLayoutGroupTest, AcrossTheGroupAFlexibleChildFillsAndARigidOneAligns)
{
    auto* group = NewGroup<VerticalLayoutGroup>("Column", 220, 300, {10, 10, 0, 0});
    ASSERT_NE(group, nullptr);
    group->set_expandChildWidth(false);
    group->set_childAlignment(TextAnchor::UpperCenter);
    RectTransform* flexible = NewRect("Flexible", group->get_rectTransform());
    AddSizes(flexible, 20, 50, 1);
    RectTransform* rigid = NewRect("Rigid", group->get_rectTransform());
    AddSizes(rigid, 20, 50, 0);
    RectTransform* wide = NewRect("Wide", group->get_rectTransform());
    AddSizes(wide, 260, 300, 0); // its min beats the inner width
    Rebuild(group);
    EXPECT_EQ(group->get_minWidth(), 280.0f);
    EXPECT_EQ(group->get_preferredWidth(), 320.0f);
    EXPECT_EQ(group->get_flexibleWidth(), 1.0f);
    EXPECT_FLOAT_EQ(Placed(flexible).width, 200);
    EXPECT_FLOAT_EQ(Placed(flexible).left, 10);
    EXPECT_FLOAT_EQ(Placed(rigid).width, 50);
    EXPECT_FLOAT_EQ(Placed(rigid).left, 10 + (220 - (50 + 20)) * 0.5f);
    EXPECT_FLOAT_EQ(Placed(wide).width, 260);
    EXPECT_FLOAT_EQ(Placed(wide).left, 10 + (220 - (260 + 20)) * 0.5f);
}

// With no child to arrange, the totals are the bare padding, 1 + 2 across and 3 + 4 down. The
// spacing of 7 must neither be added nor taken away, as it belongs between children.
TEST_F(LinearLayoutGroupTest, AnEmptyGroupReportsItsPaddingAndAnExcludedChildKeepsItsRect)
{
    auto* group = NewGroup<HorizontalLayoutGroup>("Row", 100, 100, {1, 2, 3, 4});
    ASSERT_NE(group, nullptr);
    group->set_spacing(7);
    RectTransform* inactive = NewRect("Inactive", group->get_rectTransform(), 33, 33);
    inactive->get_gameObject()->SetActive(false);
    Rebuild(group);
    EXPECT_EQ(group->get_minWidth(), 3.0f);
    EXPECT_EQ(group->get_preferredWidth(), 3.0f);
    EXPECT_EQ(group->get_flexibleWidth(), 0.0f);
    EXPECT_EQ(group->get_minHeight(), 7.0f);
    EXPECT_EQ(group->get_preferredHeight(), 7.0f);
    // Size and anchors are both read, so a layout write to either one on the inactive child would
    // fail the test.
    EXPECT_EQ(inactive->get_sizeDelta().x, 33.0f);
    EXPECT_EQ(inactive->get_anchorMin().x, 0.5f);
}

// Row 0 has cells of 100 and wants 100 + 10 + 100 = 210 by 100; row 1 has cells of 120 and wants
// 250 by 120. The column reports the larger width and the summed heights with spacing, 240. The
// rows' sizes must be known before the column can total them, and the rows must be placed before
// their cells can be.
TEST_F(LinearLayoutGroupTest, RowsInAColumnReportTheirTotalsUpwardsAndAreArrangedInOneRebuild)
{
    auto* column = NewGroup<VerticalLayoutGroup>("Column", 400, 300);
    ASSERT_NE(column, nullptr);
    column->set_spacing(20);
    column->set_expandChildHeight(false);
    column->set_expandChildWidth(false);
    RectTransform* cells[2][2];
    HorizontalLayoutGroup* rows[2];
    for (int r = 0; r < 2; ++r)
    {
        rows[r] = NewGroup<HorizontalLayoutGroup>("Row", 10, 10, {}, column->get_rectTransform());
        ASSERT_NE(rows[r], nullptr);
        rows[r]->set_spacing(10);
        // An expanding row would report a flexible width, and the column would then stretch it to
        // the full 400 instead of leaving it at its preferred 250.
        rows[r]->set_expandChildWidth(false);
        rows[r]->set_expandChildHeight(false);
        for (int c = 0; c < 2; ++c)
        {
            cells[r][c] = NewRect("Cell", rows[r]->get_rectTransform());
            AddSizes(cells[r][c], 0, 100 + 20.0f * r, 0);
        }
    }
    Flush(); // the root is the column, queued when its parts were enabled
    EXPECT_EQ(column->get_preferredWidth(), 250.0f);
    EXPECT_EQ(column->get_preferredHeight(), 100 + 20 + 120);
    EXPECT_FLOAT_EQ(Placed(rows[1]->get_rectTransform()).width, 250);
    EXPECT_FLOAT_EQ(Placed(rows[1]->get_rectTransform()).top, 120);
    EXPECT_FLOAT_EQ(Placed(cells[1][1]).left, 130);
    EXPECT_FLOAT_EQ(Placed(cells[1][1]).width, 120);
    EXPECT_FLOAT_EQ(Placed(cells[1][1]).height, 120);
    EXPECT_FLOAT_EQ(Placed(cells[0][1]).left, 110);
}

// The cells differ in min, preferred and flexible size, so the repeated rebuilds go through real
// sharing of space and not a trivial case.
TEST_F(LinearLayoutGroupTest, RebuildingAnUnchangedLayoutAllocatesNothing)
{
    auto* column = NewGroup<VerticalLayoutGroup>("Column", 400, 300);
    ASSERT_NE(column, nullptr);
    column->set_spacing(4);
    RectTransform* last = nullptr;
    for (int r = 0; r < 3; ++r)
    {
        auto* row = NewGroup<HorizontalLayoutGroup>("Row", 10, 10, {1, 1, 1, 1}, column->get_rectTransform());
        ASSERT_NE(row, nullptr);
        for (int c = 0; c < 3; ++c)
        {
            last = NewRect("Cell", row->get_rectTransform());
            AddSizes(last, 10.0f + c, 30.0f + r, c == 0 ? 1.0f : 0.0f);
        }
    }
    Flush();
    Rebuild(column); // the pooled lists and scratch storage exist from here on
    const RazezAraruz::Rect placed = last->get_rect();
    // Two measures are needed: the counter sees native allocations, and the heap figure sees
    // managed ones. The figure is read before the counter starts and after it stops.
    const std::size_t heapBefore = scripting::HeapAllocatedBytes();
    enginetests::AllocationCounter counter;
    for (int round = 0; round < 3; ++round)
        Rebuild(column);
    EXPECT_EQ(counter.Stop(), 0);
    EXPECT_EQ(scripting::HeapAllocatedBytes(), heapBefore);
    EXPECT_EQ(last->get_rect().m_Width, placed.m_Width);
    EXPECT_EQ(last->get_rect().m_Height, placed.m_Height);
}

// The group has no layout parent, so it is its own root and is the rect to look for in the queue.
TEST_F(LinearLayoutGroupTest, EverySetterQueuesTheGroupOnlyOnAChange)
{
    auto* group = NewGroup<HorizontalLayoutGroup>("Row", 100, 100);
    ASSERT_NE(group, nullptr);
    // Building the group queues it. Without this flush the count below could not show that setting
    // the default values again queues nothing.
    Flush();
    group->set_spacing(0);
    group->set_expandChildWidth(true);
    group->set_driveChildHeight(true);
    EXPECT_EQ(QueuedRoots(), 0);
    struct Setter
    {
        const char* name;
        void (*set)(LinearLayoutGroup*);
    };
    // Each value differs from the default, otherwise the setter would see no change. The lambdas
    // capture nothing, which lets them convert to plain function pointers.
    const Setter setters[] = {
        {"spacing", [](LinearLayoutGroup* g) { g->set_spacing(3); }},
        {"expandChildWidth", [](LinearLayoutGroup* g) { g->set_expandChildWidth(false); }},
        {"expandChildHeight", [](LinearLayoutGroup* g) { g->set_expandChildHeight(false); }},
        {"driveChildWidth", [](LinearLayoutGroup* g) { g->set_driveChildWidth(false); }},
        {"driveChildHeight", [](LinearLayoutGroup* g) { g->set_driveChildHeight(false); }},
    };
    for (const Setter& setter : setters)
    {
        setter.set(group);
        EXPECT_TRUE(IsQueued(group->get_rectTransform())) << setter.name;
        // Empties the queue so that the next setter's check cannot pass on the entry this one
        // left.
        Flush();
    }
}
} // namespace
} // namespace uitests
