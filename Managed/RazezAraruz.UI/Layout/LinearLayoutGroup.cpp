// The horizontal and vertical layout groups (LinearLayoutGroup.h).

#include "Managed/RazezAraruz.UI/Layout/LinearLayoutGroup.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutMath.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
// Whether the axis runs across the group rather than along it.
bool IsCrossAxis(std::int32_t axis, bool vertical)
{
    // Axis 1 is the vertical one. For a vertical group, axis 0 gives true != false, so the width
    // runs across; axis 1 gives true != true, so the height runs along. A horizontal group has it
    // the other way round.
    return vertical != (axis == 1);
}
} // namespace

// The defaults of a new group: it sizes its children and lets them expand on both axes. The fields
// are written directly here, while the setters go through SetField.
void LinearLayoutGroup::Construct()
{
    m_ExpandChildWidth = true;
    m_ExpandChildHeight = true;
    m_DriveChildWidth = true;
    m_DriveChildHeight = true;
}

// Gives the min, preferred and flexible size of one child. ComputeAxis and both placing steps use
// it with the same flags, so the totals and the final placement rest on the same numbers.
void LinearLayoutGroup::ChildSizes(RectTransform* child, std::int32_t axis, bool driveSize, bool expand,
                                   float& min, float& preferred, float& flexible)
{
    if (driveSize)
    {
        const LayoutSizes sizes = LayoutQuery::SizesOf(child, axis);
        min = sizes.min;
        preferred = sizes.preferred;
        flexible = sizes.flexible;
    }
    else
    {
        // A child the group does not size keeps its current size: min equals preferred, which
        // leaves no room for shrinking.
        min = preferred = child->get_sizeDelta().get_Item(axis);
        flexible = 0.0f;
    }
    // Expanding sets a floor of 1 and not a fixed share: a child with flexible 0 gets 1, and one
    // with 3 keeps 3.
    if (expand)
        flexible = std::max(flexible, 1.0f);
}

// Computes the group's own sizes on one axis, padding included. Along the line the children add
// up, across it the largest counts. With padding 20, spacing 10 and min sizes 50 and 70, the total
// min is 20 + 60 + 80 - 10 = 150 along and 70 + 20 = 90 across.
void LinearLayoutGroup::ComputeAxis(std::int32_t axis, bool vertical)
{
    const float padding = PaddingAlong(axis);
    const bool driveSize = axis == 0 ? m_DriveChildWidth : m_DriveChildHeight;
    const bool expand = axis == 0 ? m_ExpandChildWidth : m_ExpandChildHeight;
    const bool cross = IsCrossAxis(axis, vertical);
    float totalMin = padding;
    float totalPreferred = padding;
    float totalFlexible = 0.0f;
    ChildList* children = get_layoutChildren();
    for (std::int32_t i = 0; i < children->m_Size; ++i)
    {
        float min = 0.0f, preferred = 0.0f, flexible = 0.0f;
        ChildSizes(children->Data()[i], axis, driveSize, expand, min, preferred, flexible);
        if (cross)
        {
            totalMin = std::max(min + padding, totalMin);
            totalPreferred = std::max(preferred + padding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + m_Spacing;
            totalPreferred += preferred + m_Spacing;
            totalFlexible += flexible;
        }
    }
    // The loop added a spacing after every child, one more than there are gaps. With no children
    // nothing was added, and the total stays at the padding.
    if (!cross && children->m_Size > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    StoreTotals(totalMin, totalPreferred, totalFlexible, axis);
}

// Picks the size and expand flags of this axis, then places the children either across or along
// the group.
void LinearLayoutGroup::PlaceChildrenOnAxis(std::int32_t axis, bool vertical)
{
    const bool driveSize = axis == 0 ? m_DriveChildWidth : m_DriveChildHeight;
    const bool expand = axis == 0 ? m_ExpandChildWidth : m_ExpandChildHeight;
    if (IsCrossAxis(axis, vertical))
        PlaceAcross(axis, driveSize, expand);
    else
        PlaceAlong(axis, driveSize, expand);
}

void LinearLayoutGroup::PlaceAcross(std::int32_t axis, bool driveSize, bool expand)
{
    const float size = SizeAlong(axis);
    const float alignment = AlignmentFraction(axis);
    const float inner = size - PaddingAlong(axis);
    ChildList* children = get_layoutChildren();
    for (std::int32_t i = 0; i < children->m_Size; ++i)
    {
        RectTransform* child = children->Data()[i];
        float min = 0.0f, preferred = 0.0f, flexible = 0.0f;
        ChildSizes(child, axis, driveSize, expand, min, preferred, flexible);
        // The child fills the inner space within its limits. With size 200, inner 180, min 50 and
        // preferred 100, a child with no flexible size gets 100 and a flexible one 180. If inner
        // drops to 30, min wins and the child gets 50, more than the space there is.
        const float required = layoutmath::Clamp(inner, min, flexible > 0.0f ? size : preferred);
        const float start = StartOffsetWithin(axis, size, required);
        if (driveSize)
            PlaceChild(child, axis, start, required);
        else
            PlaceChild(child, axis, start + (required - child->get_sizeDelta().get_Item(axis)) * alignment);
    }
}

// Distributes the group's size along the line. It reads the totals stored for this axis, so
// ComputeAxis must have run for the axis beforehand.
void LinearLayoutGroup::PlaceAlong(std::int32_t axis, bool driveSize, bool expand)
{
    const float size = SizeAlong(axis);
    const float alignment = AlignmentFraction(axis);
    const float totalMin = GetTotalMin(axis);
    const float totalPreferred = GetTotalPreferred(axis);
    const float totalFlexible = GetTotalFlexible(axis);
    float pos = PaddingStart(axis);
    // Nothing can grow: the whole line is aligned.
    if (totalFlexible == 0.0f && totalPreferred < size)
        pos = StartOffsetWithin(axis, size, totalPreferred - PaddingAlong(axis));
    float t = 0.0f;
    // How far the children get from min to preferred: totals of 100 and 200 with a size of 150
    // give 0.5. The test avoids a division by zero when both totals are equal, and t then stays 0.
    if (totalMin != totalPreferred)
        t = layoutmath::Clamp01((size - totalMin) / (totalPreferred - totalMin));
    float perFlexible = 0.0f;
    // Space beyond the preferred total, per unit of flexible size. A size of 300, a preferred
    // total of 200 and a flexible total of 4 give 25, so a child with flexible 3 grows by 75.
    if (size > totalPreferred && totalFlexible > 0.0f)
        perFlexible = (size - totalPreferred) / totalFlexible;
    ChildList* children = get_layoutChildren();
    for (std::int32_t i = 0; i < children->m_Size; ++i)
    {
        RectTransform* child = children->Data()[i];
        float min = 0.0f, preferred = 0.0f, flexible = 0.0f;
        ChildSizes(child, axis, driveSize, expand, min, preferred, flexible);
        // Growth comes on top of the preferred size: when perFlexible is above zero the size
        // exceeds the preferred total, so t is 1 wherever the totals differ.
        const float childSize = layoutmath::Lerp(min, preferred, t) + flexible * perFlexible;
        if (driveSize)
            PlaceChild(child, axis, pos, childSize);
        else
            PlaceChild(child, axis, pos + (childSize - child->get_sizeDelta().get_Item(axis)) * alignment);
        // Advances by the slot and not by the child's own size, so a child that is not driven
        // still takes up its full share. The spacing added after the last child is read by
        // nothing.
        pos += childSize + m_Spacing;
    }
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
float LinearLayoutGroup::get_spacing()
{
    return m_Spacing;
}

// All setters of this class hand the field to SetField instead of assigning it themselves; a new
// property should do the same.
void LinearLayoutGroup::set_spacing(float value)
{
    SetField(m_Spacing, value);
}

bool LinearLayoutGroup::get_expandChildWidth()
{
    return m_ExpandChildWidth;
}

void LinearLayoutGroup::set_expandChildWidth(bool value)
{
    SetField(m_ExpandChildWidth, value);
}

bool LinearLayoutGroup::get_expandChildHeight()
{
    return m_ExpandChildHeight;
}

void LinearLayoutGroup::set_expandChildHeight(bool value)
{
    SetField(m_ExpandChildHeight, value);
}

bool LinearLayoutGroup::get_driveChildWidth()
{
    return m_DriveChildWidth;
}

void LinearLayoutGroup::set_driveChildWidth(bool value)
{
    SetField(m_DriveChildWidth, value);
}

bool LinearLayoutGroup::get_driveChildHeight()
{
    return m_DriveChildHeight;
}

void LinearLayoutGroup::set_driveChildHeight(bool value)
{
    SetField(m_DriveChildHeight, value);
}

// Three member lists follow, one per class: the shared base and the two groups, each included
// again in its own registration block below.
#define SCRIPTING_MEMBERS_DEFINE LinearLayoutGroup
#include "Managed/RazezAraruz.UI/Layout/LinearLayoutGroup.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HorizontalLayoutGroup
#include "Managed/RazezAraruz.UI/Layout/HorizontalLayoutGroup.members.inc"
#define SCRIPTING_MEMBERS_DEFINE VerticalLayoutGroup
#include "Managed/RazezAraruz.UI/Layout/VerticalLayoutGroup.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(LinearLayoutGroup, kUINamespace, "LinearLayoutGroup", kUIFileName)
{
    // The flag is added to those the record already has, so none of them is lost. The class is
    // registered as abstract; the horizontal and vertical groups are the concrete ones.
    builder.Flags(builder.Record().m_Flags | scripting::kTypeAbstract);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/LinearLayoutGroup.members.inc"
}

SCRIPTING_CLASS(HorizontalLayoutGroup, kUINamespace, "HorizontalLayoutGroup", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kHorizontalLayoutGroupMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/HorizontalLayoutGroup.members.inc"
}

SCRIPTING_CLASS(VerticalLayoutGroup, kUINamespace, "VerticalLayoutGroup", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kVerticalLayoutGroupMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/VerticalLayoutGroup.members.inc"
}
