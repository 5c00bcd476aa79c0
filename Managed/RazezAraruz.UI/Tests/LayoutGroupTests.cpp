// The layout group base and the layout element: which children take part, the alignment
// fractions and start offsets, placing a child, when a change queues a rebuild (and when it waits
// for the next frame), and the element's sizes over the other sources of its object.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutGroup.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Tests/LayoutTestSupport.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace uitests
{
namespace
{
using RazezAraruz::RectOffset;
using RazezAraruz::RectTransform;
using RazezAraruz::TextAnchor;
using RazezAraruz::Vector2;
using RazezAraruz::UI::LayoutElement;
using RazezAraruz::UI::LayoutGroup;
using RazezAraruz::UI::LayoutQuery;
using RazezAraruz::UI::LayoutRootRebuilder;

// The least concrete group: collects its children and drives nothing.
struct ProbeGroup : LayoutGroup
{
    // The member list is included three times in this file under different macros: here to
    // declare, later to define, and inside SCRIPTING_CLASS to register. AlignmentTurner below is
    // built the same way.
    SCRIPTING_OBJECT(ProbeGroup, LayoutGroup)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/ProbeGroup.members.inc"
};

// Runs in the computing step of a rebuild. Without this call the children list that ChildCount and
// HasChild read would not be refreshed.
inline void ProbeGroup::Compute()
{
    CollectLayoutChildren();
}
// Left empty so that a rebuild moves no child. Rects in these tests change through explicit calls
// such as PlaceChild.
inline void ProbeGroup::Drive() {}

// A size source that turns the group's alignment while the layout is being rebuilt.
struct AlignmentTurner : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(AlignmentTurner, RazezAraruz::EventSystems::UIComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/AlignmentTurner.members.inc"
};

// Called in the middle of a rebuild, which is the moment when the group's setter must not queue
// its root straight away. A null group makes it do nothing, so a test can switch it off.
inline void AlignmentTurner::Compute()
{
    if (m_Group != nullptr)
        m_Group->set_childAlignment(TextAnchor::LowerRight);
}

// The arguments go left, right, top, bottom, so the two values of one axis stand side by side.
RectOffset* NewOffset(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom)
{
    auto* offset =
        static_cast<RectOffset*>(scripting::ObjectNewConstructed(RectOffset::ManagedClass(), nullptr));
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
    return offset;
}

class LayoutGroupTest : public LayoutTest
{
protected:
    // A root group of the size with its rebuild queued at enable already run.
    ProbeGroup* NewGroup(const char* name, float width, float height, RectTransform* parent = nullptr)
    {
        // A failed rect gives a null group and no crash here, and the tests assert on the result.
        // The Flush below uses up the rebuild queued by enabling, so a queue check made right
        // afterwards starts from zero.
        RectTransform* rect = NewRect(name, parent, width, height);
        ProbeGroup* group = rect != nullptr ? Add<ProbeGroup>(rect) : nullptr;
        Flush();
        return group;
    }
    static std::int32_t ChildCount(LayoutGroup* group) { return group->get_layoutChildren()->m_Size; }
    static bool HasChild(LayoutGroup* group, RectTransform* child)
    {
        for (std::int32_t i = 0; i < ChildCount(group); ++i)
            if (group->get_layoutChildren()->Data()[i] == child)
                return true;
        return false;
    }
};

TEST_F(LayoutGroupTest, DefaultsAreAnEmptyPaddingUpperLeftAndPriorityZero)
{
    ProbeGroup* group = NewGroup("Group", 100, 100);
    ASSERT_NE(group, nullptr);
    RectOffset* padding = group->get_padding();
    ASSERT_NE(padding, nullptr);
    EXPECT_EQ(padding->get_left() + padding->get_right() + padding->get_top() + padding->get_bottom(), 0);
    EXPECT_EQ(group->get_childAlignment(), TextAnchor::UpperLeft);
    EXPECT_EQ(RazezAraruz::UI::LayoutPriorityOf(group), 0);
    // The last argument is the axis: 1 stores the totals as heights, and the width totals read at
    // axis 0 stay at 0.
    group->StoreTotals(10, 20, 3, 1);
    EXPECT_EQ(group->get_minHeight(), 10.0f);
    EXPECT_EQ(group->get_preferredHeight(), 20.0f);
    EXPECT_EQ(group->get_flexibleHeight(), 3.0f);
    EXPECT_EQ(group->GetTotalMin(0), 0.0f);
    EXPECT_EQ(group->GetTotalPreferred(1), 20.0f);
    EXPECT_EQ(group->GetTotalFlexible(1), 3.0f);
}

// A child takes part if it is active, has a RectTransform, and carries no layout element or at
// least one that does not exclude it.
TEST_F(LayoutGroupTest, OnlyActiveRectChildrenNotExcludedByEveryElementTakePart)
{
    ProbeGroup* group = NewGroup("Group", 300, 100);
    ASSERT_NE(group, nullptr);
    RectTransform* rect = group->get_rectTransform();
    RectTransform* plainRect = NewRect("Plain", rect);
    RectTransform* inactive = NewRect("Inactive", rect);
    inactive->get_gameObject()->SetActive(false);
    // A child with a plain transform. It must be skipped without upsetting the count below.
    NewObject("Transform", rect->get_gameObject());
    struct Case
    {
        const char* name;
        bool first, second; // excludeFromLayout of two elements
        bool secondEnabled;
        bool kept;
    };
    // Exclusion needs the agreement of all elements on the child, and the enabled state does not
    // matter: in the third row the disabled element still counts as excluding.
    const Case cases[] = {
        {"one excluding, one not", true, false, true, true},
        {"both excluding", true, true, true, false},
        {"a disabled element still excludes", true, true, false, false},
        {"neither excluding", false, false, true, true},
    };
    RectTransform* children[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        const Case& c = cases[i];
        children[i] = NewRect(c.name, rect);
        LayoutElement* first = Add<LayoutElement>(children[i]);
        LayoutElement* second = Add<LayoutElement>(children[i]);
        ASSERT_NE(second, nullptr);
        first->set_excludeFromLayout(c.first);
        second->set_excludeFromLayout(c.second);
        second->set_enabled(c.secondEnabled);
    }
    // Rebuilds at once rather than through the queue, so the children list is up to date for the
    // checks below.
    LayoutRootRebuilder::RebuildNow(rect);
    EXPECT_TRUE(HasChild(group, plainRect));
    EXPECT_FALSE(HasChild(group, inactive));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(HasChild(group, children[i]), cases[i].kept) << cases[i].name;
    // Plain, the first case and the last case remain, 1 + 2 = 3. The count would catch the plain
    // transform, which HasChild cannot look for.
    EXPECT_EQ(ChildCount(group), 3);
    // The list follows the child order.
    EXPECT_EQ(group->get_layoutChildren()->Data()[0], plainRect);
}

// The enum runs row by row, three values to a row. The fraction across is value % 3 / 2 and the
// fraction down is value / 3 / 2, with whole division by 3: for 5 that is 2 / 2 = 1 across and 1 /
// 2 = 0.5 down.
TEST_F(LayoutGroupTest, AlignmentReadsAsFractionsAlongEachAxis)
{
    ProbeGroup* group = NewGroup("Group", 100, 100);
    ASSERT_NE(group, nullptr);
    const float fractions[9][2] = {{0, 0},    {0.5f, 0}, {1, 0},    {0, 0.5f}, {0.5f, 0.5f},
                                   {1, 0.5f}, {0, 1},    {0.5f, 1}, {1, 1}};
    for (std::int32_t value = 0; value < 9; ++value)
    {
        group->set_childAlignment(static_cast<TextAnchor>(value));
        EXPECT_EQ(group->AlignmentFraction(0), fractions[value][0]) << value;
        EXPECT_EQ(group->AlignmentFraction(1), fractions[value][1]) << value;
    }
}

// The offset is the leading padding plus the free space times the alignment fraction, where the
// free space is the group's size less the block and both paddings of the axis.
TEST_F(LayoutGroupTest, StartOffsetAlignsTheBlockInsideThePadding)
{
    ProbeGroup* group = NewGroup("Group", 100, 60);
    ASSERT_NE(group, nullptr);
    struct Case
    {
        TextAnchor alignment;
        std::int32_t axis;
        float required;
        float offset;
    };
    // The free space is not clamped: a block of 120 leaves 100 - 130 = -30, and 10 - 30 = -20. The
    // last row is 5 + (60 - 27) * 0.5 = 21.5.
    const Case cases[] = {
        {TextAnchor::UpperCenter, 0, 80, 15},  // 10 + (100 - (80 + 10)) * 0.5
        {TextAnchor::UpperLeft, 0, 80, 10},    // the left padding
        {TextAnchor::UpperRight, 0, 80, 20},   // 10 + 10
        {TextAnchor::UpperRight, 0, 120, -20}, // larger than the group: before the padding
        {TextAnchor::UpperLeft, 1, 20, 5},     // the top padding
        {TextAnchor::LowerLeft, 1, 20, 38},    // 5 + (60 - (20 + 7))
        {TextAnchor::MiddleLeft, 1, 20, 21.5f},
    };
    // The two sides of each axis differ, so swapping left with right or top with bottom would
    // change the results.
    group->set_padding(NewOffset(10, 0, 5, 2));
    for (const Case& c : cases)
    {
        group->set_childAlignment(c.alignment);
        EXPECT_EQ(group->StartOffset(c.axis, c.required), c.offset)
            << static_cast<int>(c.alignment) << " axis " << c.axis << " block " << c.required;
    }
    // A null padding reads as none.
    group->set_padding(nullptr);
    group->set_childAlignment(TextAnchor::UpperCenter);
    // (100 - 80) * 0.5 = 10 with no padding on either side.
    EXPECT_EQ(group->StartOffset(0, 80), 10.0f);
}

// PlaceChild works on one axis per call and pins the anchors of that axis to the leading edge, so
// offsets are measured from the left or from the top.
TEST_F(LayoutGroupTest, PlaceChildAnchorsToTheLeftOrTopEdge)
{
    ProbeGroup* group = NewGroup("Group", 300, 200);
    ASSERT_NE(group, nullptr);
    RectTransform* child = NewRect("Child", group->get_rectTransform(), 40, 100);
    // This form sets both the offset and the size, replacing the width of 40 with 50. The next
    // call gives no size, so the height of 100 must survive the change of anchors.
    group->PlaceChild(child, 0, 20, 50);
    group->PlaceChild(child, 1, 30); // keeps the height
    const PlacedRect placed = Placed(child);
    EXPECT_FLOAT_EQ(placed.left, 20);
    EXPECT_FLOAT_EQ(placed.width, 50);
    EXPECT_FLOAT_EQ(placed.top, 30);
    EXPECT_FLOAT_EQ(placed.height, 100);
    EXPECT_EQ(child->get_anchorMin().x, 0.0f);
    EXPECT_EQ(child->get_anchorMax().x, 0.0f);
    // The vertical axis points upwards, so the top edge is anchor 1, while the left edge is anchor
    // 0.
    EXPECT_EQ(child->get_anchorMin().y, 1.0f);
    EXPECT_EQ(child->get_anchorMax().y, 1.0f);
    // Both forms must accept a null child without touching it.
    group->PlaceChild(nullptr, 0, 5, 5); // nothing
    group->PlaceChild(nullptr, 1, 5);
}

// The setters compare the new value with the old one before they queue a rebuild. For the padding
// that means the same object, not equal numbers.
TEST_F(LayoutGroupTest, SettersMarkOnlyARealChangeAndThePaddingComparesByIdentity)
{
    ProbeGroup* group = NewGroup("Group", 100, 100);
    ASSERT_NE(group, nullptr);
    RectTransform* rect = group->get_rectTransform();
    ASSERT_EQ(QueuedRoots(), 0);

    // Passing back the object the group already holds is no change. A new offset with the same
    // four zeros, further down, is one.
    group->set_padding(group->get_padding());
    group->set_childAlignment(TextAnchor::UpperLeft);
    EXPECT_EQ(QueuedRoots(), 0) << "unchanged values";

    group->set_padding(NewOffset(0, 0, 0, 0));
    EXPECT_TRUE(IsQueued(rect)) << "an equal offset that is another object";
    Flush();
    group->set_childAlignment(TextAnchor::MiddleCenter);
    EXPECT_TRUE(IsQueued(rect));
    Flush();
    group->set_padding(nullptr);
    EXPECT_TRUE(IsQueued(rect));
    Flush();
    group->set_padding(nullptr);
    EXPECT_EQ(QueuedRoots(), 0) << "null over null";

    // A disabled group does not queue itself.
    group->set_enabled(false);
    // Runs whatever the disabling has queued, so that the next check sees the effect of the setter
    // alone.
    Flush();
    group->set_childAlignment(TextAnchor::LowerLeft);
    EXPECT_EQ(QueuedRoots(), 0);
    // The value is stored even though nothing is queued.
    EXPECT_EQ(group->get_childAlignment(), TextAnchor::LowerLeft);
}

// A setter called while the layout is being rebuilt cannot add to the queue that is being worked
// through, so the group holds its request back until the next frame.
TEST_F(LayoutGroupTest, AChangeDuringTheLayoutRebuildIsQueuedInTheNextFrame)
{
    ProbeGroup* group = NewGroup("Group", 100, 100);
    ASSERT_NE(group, nullptr);
    RectTransform* rect = group->get_rectTransform();
    auto* turner = Add<AlignmentTurner>(rect);
    ASSERT_NE(turner, nullptr);
    // A direct field write queues nothing, so the rebuild is requested explicitly below.
    turner->m_Group = group;
    LayoutRootRebuilder::MarkForRebuild(rect);
    Flush();
    // UpperLeft to LowerRight is a real change, which outside a rebuild would have queued the
    // group at once.
    EXPECT_EQ(group->get_childAlignment(), TextAnchor::LowerRight);
    EXPECT_EQ(QueuedRoots(), 0) << "nothing queued from inside the rebuild";
    RunFrame();
    EXPECT_TRUE(IsQueued(rect)) << "queued one frame later";
    // Switched off before the delayed rebuild runs, so that pass leaves the group alone.
    turner->m_Group = nullptr;
    Flush();
}

// A nested group leaves resizing to the group above it. If it queued itself too, a size written by
// the outer group would ask for another rebuild.
TEST_F(LayoutGroupTest, OnlyTheOutermostGroupMarksItselfWhenResized)
{
    ProbeGroup* outer = NewGroup("Outer", 300, 300);
    ASSERT_NE(outer, nullptr);
    ProbeGroup* inner = NewGroup("Inner", 100, 100, outer->get_rectTransform());
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->get_isLayoutRoot());
    EXPECT_TRUE(outer->get_isLayoutRoot());
    Flush();

    inner->get_rectTransform()->set_sizeDelta(Vector2{120, 100});
    EXPECT_EQ(QueuedRoots(), 0);
    outer->get_rectTransform()->set_sizeDelta(Vector2{320, 300});
    EXPECT_TRUE(IsQueued(outer->get_rectTransform()));
    Flush();

    // A disabled group above still makes the inner group a nested one.
    outer->set_enabled(false);
    EXPECT_FALSE(inner->get_isLayoutRoot());
    // A parent without any group.
    RectTransform* plain = NewRect("Plain");
    ProbeGroup* loose = NewGroup("Loose", 50, 50, plain);
    // Plain is a parent but has no group, so the search for an outer group comes back empty and
    // Loose counts as a root.
    EXPECT_TRUE(loose->get_isLayoutRoot());
}

// The change happens in Inner, but the request climbs to Outer, as the size of Inner can affect
// how Outer arranges its children.
TEST_F(LayoutGroupTest, ChildrenChangingAndANestedGroupDisabledQueueTheRoot)
{
    ProbeGroup* outer = NewGroup("Outer", 300, 300);
    ASSERT_NE(outer, nullptr);
    ProbeGroup* inner = NewGroup("Inner", 100, 100, outer->get_rectTransform());
    ASSERT_NE(inner, nullptr);
    Flush();
    NewRect("Added", inner->get_rectTransform());
    EXPECT_TRUE(IsQueued(outer->get_rectTransform()));
    Flush();
    // The disabled group no longer lays out its children, but Outer has to be arranged again
    // without the sizes Inner reported.
    inner->set_enabled(false);
    EXPECT_TRUE(IsQueued(outer->get_rectTransform()));
    Flush();
}

// The queries combine the sources on one object by priority. A source that leaves a size unset is
// passed over for that size, so an element can override one size and let the others through.
TEST_F(LayoutGroupTest, AnElementOverridesOnlyTheSizesItSets)
{
    RectTransform* rect = NewRect("Sized");
    AddSizes(rect, 10, 50, 2);
    // Taken before the element exists, so the checks below show that adding one with its default
    // values changes nothing.
    const float before[3] = {LayoutQuery::MinWidth(rect), LayoutQuery::PreferredWidth(rect),
                             LayoutQuery::FlexibleHeight(rect)};
    LayoutElement* element = Add<LayoutElement>(rect);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->get_priority(), 1);
    EXPECT_FALSE(element->get_excludeFromLayout());
    EXPECT_EQ(LayoutQuery::MinWidth(rect), before[0]);
    EXPECT_EQ(LayoutQuery::PreferredWidth(rect), before[1]);
    EXPECT_EQ(LayoutQuery::FlexibleHeight(rect), before[2]);

    element->set_preferredWidth(30);
    // Zero is a real value and replaces the 2 of the other source. Treating it as unset would
    // bring that 2 back.
    element->set_flexibleHeight(0);
    EXPECT_EQ(LayoutQuery::PreferredWidth(rect), 30.0f) << "priority 1 wins though smaller";
    EXPECT_EQ(LayoutQuery::FlexibleHeight(rect), 0.0f);
    EXPECT_EQ(LayoutQuery::MinWidth(rect), 10.0f);
    // With the lower priority the element loses to the fixed source, and its 30 gives way to 50.
    element->set_priority(-1);
    EXPECT_EQ(LayoutQuery::PreferredWidth(rect), 50.0f);

    // The three sizes at once match the single queries.
    element->set_priority(1);
    // A preferred size is not reported below the min size, so the preferred height reads 70 as
    // well. The loop then holds SizesOf to the same rule as the single queries.
    element->set_minHeight(70); // above the preferred height
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        const RazezAraruz::UI::LayoutSizes sizes = LayoutQuery::SizesOf(rect, axis);
        EXPECT_EQ(sizes.min, LayoutQuery::MinSize(rect, axis)) << axis;
        EXPECT_EQ(sizes.preferred, LayoutQuery::PreferredSize(rect, axis)) << axis;
        EXPECT_EQ(sizes.flexible, LayoutQuery::FlexibleSize(rect, axis)) << axis;
    }
    EXPECT_EQ(LayoutQuery::SizesOf(rect, 1).preferred, 70.0f);
    // A null rect is valid input and reads as zero for all three sizes.
    const RazezAraruz::UI::LayoutSizes none = LayoutQuery::SizesOf(nullptr, 0);
    EXPECT_EQ(none.min + none.preferred + none.flexible, 0.0f);
}

// The element queues the root above its child. Enabling, disabling and real changes do so, while
// writing a value it already has does not.
TEST_F(LayoutGroupTest, AnElementQueuesItsGroupOnlyOnAChange)
{
    ProbeGroup* group = NewGroup("Group", 100, 100);
    ASSERT_NE(group, nullptr);
    RectTransform* child = NewRect("Child", group->get_rectTransform());
    LayoutElement* element = Add<LayoutElement>(child);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(IsQueued(group->get_rectTransform())) << "enabling";
    Flush();
    // These three are the values a new element starts with, -1 standing for a size that is not
    // set.
    element->set_minWidth(-1);
    element->set_excludeFromLayout(false);
    element->set_priority(1);
    EXPECT_EQ(QueuedRoots(), 0);
    struct Setter
    {
        const char* name;
        void (*set)(LayoutElement*);
    };
    // The values all differ from the defaults, otherwise a setter would rightly do nothing. The
    // first entry leaves the element excluding its child, so the later ones also show that an
    // excluded element still queues.
    const Setter setters[] = {
        {"excludeFromLayout", [](LayoutElement* e) { e->set_excludeFromLayout(true); }},
        {"minWidth", [](LayoutElement* e) { e->set_minWidth(4); }},
        {"minHeight", [](LayoutElement* e) { e->set_minHeight(4); }},
        {"preferredWidth", [](LayoutElement* e) { e->set_preferredWidth(4); }},
        {"preferredHeight", [](LayoutElement* e) { e->set_preferredHeight(4); }},
        {"flexibleWidth", [](LayoutElement* e) { e->set_flexibleWidth(4); }},
        {"flexibleHeight", [](LayoutElement* e) { e->set_flexibleHeight(4); }},
        {"priority", [](LayoutElement* e) { e->set_priority(4); }},
    };
    for (const Setter& setter : setters)
    {
        setter.set(element);
        EXPECT_TRUE(IsQueued(group->get_rectTransform())) << setter.name;
        // Empties the queue between setters, so the next check cannot pass on the request of the
        // one before.
        Flush();
    }
    // A disabled element no longer reports its sizes: the layout is rebuilt without them.
    element->set_enabled(false);
    EXPECT_TRUE(IsQueued(group->get_rectTransform())) << "disabling";
    Flush();
}
} // namespace
} // namespace uitests

using namespace RazezAraruz::UI;
using uitests::AlignmentTurner;
using uitests::FixedLayoutSizes;
using uitests::ProbeGroup;

namespace uitests
{
// Defined outside the unnamed namespace, unlike the two types below, as the fitter tests use this
// type too.
#define SCRIPTING_MEMBERS_DEFINE FixedLayoutSizes
#include "Managed/RazezAraruz.UI/Tests/FixedLayoutSizes.members.inc"
} // namespace uitests

// The registration stands at global scope and finds the type through the using declarations above.
SCRIPTING_CLASS(FixedLayoutSizes, "LayoutFixture", "FixedLayoutSizes", enginetests::kExportTestAssembly)
{
    // Declares the type as a size source for the layout, which is how its numbers come to be read
    // by the queries in these tests.
    builder.Implements<ILayoutSizeSource>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/FixedLayoutSizes.members.inc"
}

namespace uitests
{
namespace
{
// The unnamed namespace is reopened because ProbeGroup is declared in it, and its member
// definitions have to name that type.
#define SCRIPTING_MEMBERS_DEFINE ProbeGroup
#include "Managed/RazezAraruz.UI/Tests/ProbeGroup.members.inc"
} // namespace
} // namespace uitests

// No interface is added here, unlike for the other two types. What the group offers to the layout
// comes from its LayoutGroup base.
SCRIPTING_CLASS(ProbeGroup, "LayoutFixture", "ProbeGroup", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/ProbeGroup.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE AlignmentTurner
#include "Managed/RazezAraruz.UI/Tests/AlignmentTurner.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(AlignmentTurner, "LayoutFixture", "AlignmentTurner", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/AlignmentTurner.members.inc"
    // The base class is a plain UI component, so the interface has to be added here for a rebuild
    // to call Compute. Without it the alignment would not be turned and the test of a change
    // during the rebuild would fail.
    builder.Implements<ILayoutSizeSource>();
}
