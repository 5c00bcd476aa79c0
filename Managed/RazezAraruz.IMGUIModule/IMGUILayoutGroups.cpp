// RazezAraruz.GUILayoutOption, GUILayoutEntry, GUILayoutGroup and WrappedTextEntry: the layout's
// records and their size passes (IMGUILayout.h).

#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIManagedNames.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIObjects.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz
{
namespace
{
struct GUILayoutEntryStatics
{
    // Spaces to put before a printed entry. One value serves all entries, so a nested group's
    // ToStringBody can pass its depth to its children without a parameter.
    std::int32_t s_Indent;
};
GUILayoutEntryStatics* EntryStaticsOf()
{
    return scripting::StaticsOf<GUILayoutEntry, GUILayoutEntryStatics>();
}

// The style that stands for none.

// Spaces carry the spacing style. Read without making it: before it exists nothing can carry it.
bool IsSpace(const GUILayoutEntry* entry)
{
    const GUIStyle* spacing = GUILayoutUtility::SpacingStyleIfMade();
    // Compared by identity: another style with equal values does not make an entry a space.
    return spacing != nullptr && entry->m_Style == spacing;
}

// The four sides of an offset, read from its record.
struct Sides
{
    std::int32_t left, right, top, bottom;
    std::int32_t Horizontal() const { return left + right; }
    std::int32_t Vertical() const { return top + bottom; }
};
// The result is a snapshot by value, so later writes to the offset, as in Lend, do not change
// sides already read. A null offset raises a null reference.
Sides SidesOf(RectOffset* offset)
{
    if (offset == nullptr)
        scripting::RaiseNullReference();
    if (offset->m_Ptr != nullptr)
        return Sides{offset->m_Ptr->m_Left, offset->m_Ptr->m_Right, offset->m_Ptr->m_Top,
                     offset->m_Ptr->m_Bottom};
    // A destroyed record: the accessors report it.
    return Sides{offset->get_left(), offset->get_right(), offset->get_top(), offset->get_bottom()};
}

float ClampFloat(float value, float min, float max)
{
    // The lower bound is tested first, so it wins if the bounds are crossed: 5 within 10 and 3
    // gives 10. A NaN fails both tests and comes back unchanged.
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

// The parameter clamped to [0, 1].
float LerpClamped(float a, float b, float t)
{
    // Between 20 and 60, a t of 0.25 gives 30; a t of 1.5 counts as 1 and gives 60.
    return a + (b - a) * ClampFloat(t, 0.0f, 1.0f);
}

// To the nearest integer, exact halves to the even neighbour.
float RoundHalfEven(float value)
{
    // Relies on the default floating-point rounding mode: 2.5 becomes 2 and 3.5 becomes 4.
    return std::nearbyint(value);
}

std::string Utf8Of(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

std::string Number(float value)
{
    char buffer[32];
    // Six significant digits at most and no trailing zeros: 12.50 prints as 12.5 and 100 as 100.
    // Even with a sign and an exponent the text fits the buffer.
    std::snprintf(buffer, sizeof(buffer), "%g", double(value));
    return buffer;
}

// One axis's size options: a fixed size stops stretching, a minimum raises the maximum to it, a
// maximum lowers the minimum to it and stops stretching.
void SetFixed(float& min, float& max, std::int32_t& stretch, float value)
{
    min = max = value;
    stretch = 0;
}
// A maximum still at 0 is raised too: a minimum of 50 on fields of 0 and 0 leaves 50 and 50, which
// a group's size pass then reads as a maximum of 50.
void SetMinimum(float& min, float& max, float value)
{
    min = value;
    if (min > max)
        max = min;
}
void SetMaximum(float& min, float& max, std::int32_t& stretch, float value)
{
    // The newest option wins a conflict: a maximum of 40 over a minimum of 60 leaves both at 40.
    max = value;
    if (max < min)
        min = max;
    stretch = 0;
}

[[noreturn]] void RaiseInvalidCast()
{
    scripting::Raise(scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(),
                                             "Specified cast is not valid."));
}

// One axis of a group that shares its length among its children (a row's x, a column's y).
struct ShareAxis
{
    float childMin, childMax;
    std::int32_t stretchCount;
    float spacing;
};

// A group's view of one axis, so that the passes of each kind are written once.
struct AxisOf
{
    bool horizontal;
    float& Min(GUILayoutEntry* e) const { return horizontal ? e->minWidth : e->minHeight; }
    float& Max(GUILayoutEntry* e) const { return horizontal ? e->maxWidth : e->maxHeight; }
    std::int32_t& Stretch(GUILayoutEntry* e) const { return horizontal ? e->stretchWidth : e->stretchHeight; }
    // The lead is the side where placement starts, left or top; the trail is the opposite one.
    std::int32_t Lead(const Sides& s) const { return horizontal ? s.left : s.top; }
    std::int32_t Trail(const Sides& s) const { return horizontal ? s.right : s.bottom; }
    float FixedSize(GUIStyle* style) const
    {
        return horizontal ? style->get_fixedWidth() : style->get_fixedHeight();
    }
    bool StyleStretches(GUIStyle* style) const
    {
        return horizontal ? style->get_stretchWidth() : style->get_stretchHeight();
    }
    // Writes the two sides of one axis and leaves the other two alone, since the width and height
    // passes run separately.
    void Lend(RectOffset* margin, std::int32_t lead, std::int32_t trail) const
    {
        if (horizontal)
        {
            margin->set_left(lead);
            margin->set_right(trail);
        }
        else
        {
            margin->set_top(lead);
            margin->set_bottom(trail);
        }
    }
    // Goes through the virtual setters, so a nested group placed here goes on to place its own
    // children.
    void Place(GUILayoutEntry* e, float at, float length) const
    {
        if (horizontal)
            e->SetHorizontal(at, length);
        else
            e->SetVertical(at, length);
    }
};

// The end of a size pass, from the children's sums: a group with a style (or a size option on the
// other axis) keeps the children's margins inside its padded edges; a plain one lends them to its
// parent. Then the group's own minimum, maximum (0 is none), stretch and the style's fixed size.
void FinishSizePass(GUILayoutGroup* group, const AxisOf& axis, bool otherAxisOption, float childMin,
                    float childMax, std::int32_t stretchCount, std::int32_t lead, std::int32_t trail)
{
    // Relies on m_Style not being null, which set_style ensures by putting the plain style in
    // place of null.
    GUIStyle* style = group->m_Style;
    float edges = 0.0f;
    if (style != PlainStyle() || otherAxisOption)
    {
        const Sides padding = SidesOf(style->get_padding());
        // Margins and padding overlap and are not added up. Padding of 4 and 5 with child margins
        // of 6 and 3 gives edges of 6 + 5 = 11.
        edges = float(std::max(axis.Lead(padding), lead) + std::max(axis.Trail(padding), trail));
    }
    else
        axis.Lend(group->m_Margin, lead, trail);
    float& min = axis.Min(group);
    float& max = axis.Max(group);
    std::int32_t& stretch = axis.Stretch(group);
    // min may already hold an option. Children of 100 with edges of 11 need 111; an option of 150
    // keeps 150, one of 80 gives way to 111.
    min = std::max(min, childMin + edges);
    if (max == 0.0f)
    {
        // Without a maximum the group takes over its children's stretch, with one more if its
        // style stretches, so a flexible child makes the parent give this group spare room as
        // well.
        stretch += stretchCount + (axis.StyleStretches(style) ? 1 : 0);
        max = childMax + edges;
    }
    else
        stretch = 0;
    // The minimum wins over a smaller maximum, so the range stays ordered.
    max = std::max(max, min);
    // Comes last because a fixed size in the style overrides children, options and stretch alike.
    const float fixed = axis.FixedSize(style);
    if (fixed != 0.0f)
    {
        min = max = fixed;
        stretch = 0;
    }
}

// Children stacked along the axis: each gets its share of the group's length.
void PlaceShared(GUILayoutGroup* group, const AxisOf& axis, const ShareAxis& share, float at, float length)
{
    scripting::List<GUILayoutEntry*>* entries = group->m_Entries;
    const std::int32_t count = entries->GetCount();
    // Lead and trail are found as in FinishSizePass, the larger of padding and outer child margin,
    // so the space set aside there is what is taken off here. A plain group skips this, since its
    // outer margins were lent to its parent.
    if (group->m_Style != PlainStyle())
    {
        const Sides padding = SidesOf(group->m_Style->get_padding());
        std::int32_t lead = axis.Lead(padding);
        std::int32_t trail = axis.Trail(padding);
        if (count > 0)
        {
            lead = std::max(lead, axis.Lead(SidesOf(entries->GetItem(0)->get_margin())));
            trail = std::max(trail, axis.Trail(SidesOf(entries->GetItem(count - 1)->get_margin())));
        }
        at += float(lead);
        length -= float(lead + trail);
    }
    const float available = length - share.spacing * float(count - 1);
    float t = 0.0f;
    // Equal totals would divide by zero; t then stays 0, and each child takes its minimum. With
    // totals of 100 and 300, an available length of 200 gives t = 0.5, and each child ends halfway
    // between its own limits.
    if (share.childMin != share.childMax)
        t = ClampFloat((available - share.childMin) / (share.childMax - share.childMin), 0.0f, 1.0f);
    float extra = 0.0f;
    // Room beyond all the maximums is shared out by weight: 400 available over a maximum of 300
    // with a stretchCount of 2 adds 50 per unit of stretch. With no stretching child the rest
    // stays empty.
    if (available > share.childMax && share.stretchCount >= 1)
        extra = (available - share.childMax) / float(share.stretchCount);
    std::int32_t last = 0;
    bool first = true;
    for (std::int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntry* child = entries->GetItem(i);
        const float size =
            LerpClamped(axis.Min(child), axis.Max(child), t) + extra * float(axis.Stretch(child));
        if (!IsSpace(child))
        {
            const Sides margin = SidesOf(child->get_margin());
            // Neighbouring margins overlap: a trail of 4 before a lead of 6 moves on by 6. The
            // first child adds nothing, because its lead is already in the edge or lent to the
            // parent. A space leaves last alone, so the margins on its two sides still meet.
            at += float(std::max(last, first ? 0 : axis.Lead(margin)));
            last = axis.Trail(margin);
            first = false;
        }
        // The values handed to the child are rounded, but at keeps its fraction, so errors do not
        // add up. Three children of 33.33 start at 0, 33 and 67.
        axis.Place(child, RoundHalfEven(at), RoundHalfEven(size));
        at += size + share.spacing;
    }
}

// Children side by side across the axis: each gets the group's whole length less its margins.
void PlaceAcross(GUILayoutGroup* group, const AxisOf& axis, float at, float length)
{
    scripting::List<GUILayoutEntry*>* entries = group->m_Entries;
    const std::int32_t count = entries->GetCount();
    const bool plain = group->m_Style == PlainStyle();
    Sides padding{};
    if (!plain)
        padding = SidesOf(group->m_Style->get_padding());
    else
    {
        // The margins lent to the parent in the size pass are taken back.
        const Sides lent = SidesOf(group->get_margin());
        // Worked through: a group placed at 10 with length 80 that lent 5 and 5 goes back to 5 and
        // 90. A child with margins of 5 then sits at 10 with length 80, one with margins of 8 at
        // 13 with length 74.
        at -= float(axis.Lead(lent));
        length += float(axis.Lead(lent) + axis.Trail(lent));
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntry* child = entries->GetItem(i);
        const Sides margin = SidesOf(child->get_margin());
        float childAt, childLength;
        if (!plain)
        {
            // Padding and margin overlap here too: in a length of 100 from 0, padding of 10 and 6
            // with child margins of 4 gives a child at 10 with length 84.
            const std::int32_t lead = std::max(axis.Lead(margin), axis.Lead(padding));
            childAt = at + float(lead);
            childLength = length - float(std::max(axis.Trail(margin), axis.Trail(padding))) - float(lead);
        }
        else
        {
            childAt = at + float(axis.Lead(margin));
            childLength = length - float(axis.Lead(margin) + axis.Trail(margin));
        }
        // A child that does not stretch is held to its own limits and may end short of the group's
        // far edge. A stretching child takes the whole length, even past its maximum.
        if (axis.Stretch(child) == 0)
            childLength = ClampFloat(childLength, axis.Min(child), axis.Max(child));
        axis.Place(child, childAt, childLength);
    }
}

// The sums of children stacked along the axis (gaps are the larger of neighbouring margins; spaces
// add their sizes as they are); answers the leading margin of child 0 and the last trailing one.
void SumStacked(GUILayoutGroup* group, const AxisOf& axis, float& childMin, float& childMax,
                std::int32_t& stretch, std::int32_t& lead, std::int32_t& trail)
{
    // The totals are added to what the references hold, so the callers set them to 0 first.
    scripting::List<GUILayoutEntry*>* entries = group->m_Entries;
    const std::int32_t count = entries->GetCount();
    std::int32_t last = 0;
    bool first = true;
    for (std::int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntry* child = entries->GetItem(i);
        // The child is measured before its margin is read, because a nested plain group gets its
        // margin on this axis from its own children during this very call.
        if (axis.horizontal)
            child->CalcWidth();
        else
            child->CalcHeight();
        const Sides margin = SidesOf(child->get_margin());
        // Taken from child 0 even when that is a space, whereas trail comes from the last child
        // that is not one.
        if (i == 0)
            lead = axis.Lead(margin);
        if (IsSpace(child))
        {
            childMin += axis.Min(child);
            childMax += axis.Max(child);
        }
        else
        {
            // Two children of 20 and 30 with margins of 4 all round and no spacing add up to 20 +
            // 4 + 30 = 54, with 4 left over at each end for lead and trail.
            const float gap = first ? 0.0f : float(std::max(last, axis.Lead(margin)));
            childMin += gap + axis.Min(child) + group->spacing;
            childMax += gap + axis.Max(child) + group->spacing;
            last = axis.Trail(margin);
            first = false;
        }
        stretch += axis.Stretch(child);
    }
    // The loop added one spacing for each child that is not a space, one more than there are gaps:
    // three children with a spacing of 5 added 15, and 10 remain.
    childMin -= group->spacing;
    childMax -= group->spacing;
    trail = last;
}

// The largest child across the axis; the margins shared by every child (their minimum) come back in
// lead and trail. withMargins adds each child's margins to its size.
void SumAcross(GUILayoutGroup* group, const AxisOf& axis, bool withMargins, float& childMin, float& childMax,
               std::int32_t& stretch, std::int32_t& lead, std::int32_t& trail)
{
    scripting::List<GUILayoutEntry*>* entries = group->m_Entries;
    const std::int32_t count = entries->GetCount();
    bool first = true;
    for (std::int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntry* child = entries->GetItem(i);
        if (axis.horizontal)
            child->CalcWidth();
        else
            child->CalcHeight();
        // Read after the child is measured, for the same reason as in SumStacked.
        const Sides margin = SidesOf(child->get_margin());
        if (!IsSpace(child))
        {
            // The first child sets the shared margin and later ones can lower it. Starting from 0
            // instead would keep the minimum at 0 for positive margins.
            lead = first ? axis.Lead(margin) : std::min(lead, axis.Lead(margin));
            trail = first ? axis.Trail(margin) : std::min(trail, axis.Trail(margin));
            first = false;
            const float extent = withMargins ? float(axis.Lead(margin) + axis.Trail(margin)) : 0.0f;
            // For children of 100 with margins 4 and 4 and of 90 with margins 10 and 10, the
            // extents are 108 and 110, and the second decides although it is itself narrower.
            childMin = std::max(childMin, axis.Min(child) + extent);
            childMax = std::max(childMax, axis.Max(child) + extent);
        }
        // A space has no part in the sizes or the margins, yet its stretch weight still counts.
        stretch += axis.Stretch(child);
    }
}
} // namespace

// ---- GUILayoutOption ----

#define SCRIPTING_MEMBERS_DEFINE GUILayoutOption
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutOption.members.inc"
// The value stays a boxed object, because its type depends on the option: a float for sizes, a
// 32-bit integer for stretch and spacing.
void GUILayoutOption::Construct(std::int32_t optionType, scripting::Object* optionValue)
{
    type = optionType;
    value = optionValue;
}
GUILayoutOption* GUILayoutOption::New(GUILayoutOptionType optionType, scripting::Object* optionValue)
{
    auto* option = NewIMGUIObject<GUILayoutOption>();
    option->Construct(std::int32_t(optionType), optionValue);
    return option;
}
float GUILayoutOption::FloatValue()
{
    // The class has to match exactly, with no conversion: a boxed integer in a size option raises
    // the cast error, and so does null.
    if (value == nullptr || value->m_Class != scripting::ManagedClassOf<float>::Get())
        RaiseInvalidCast();
    return *static_cast<const float*>(scripting::ObjectUnbox(value));
}
std::int32_t GUILayoutOption::IntValue()
{
    if (value == nullptr || value->m_Class != scripting::ManagedClassOf<std::int32_t>::Get())
        RaiseInvalidCast();
    return *static_cast<const std::int32_t*>(scripting::ObjectUnbox(value));
}

// A null array counts as empty, so callers can loop without testing for it.
std::int32_t GUILayoutOption::CountOf(scripting::Array* options)
{
    return options != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(options)) : 0;
}
GUILayoutOption* GUILayoutOption::At(scripting::Array* options, std::int32_t index)
{
    // The index has to be below CountOf, a bound the loops in both ApplyOptionsBody methods keep
    // to.
    return scripting::ArrayData<GUILayoutOption*>(options)[index];
}
scripting::Array* GUILayoutOption::NewArray(std::initializer_list<GUILayoutOption*> options)
{
    scripting::Array* array =
        scripting::ArrayNew(GUILayoutOption::ManagedClass(), std::intptr_t(options.size()), nullptr);
    std::size_t at = 0;
    for (GUILayoutOption* option : options)
        scripting::ArrayData<GUILayoutOption*>(array)[at++] = option;
    return array;
}

// ---- GUILayoutEntry ----

void GUILayoutEntry::Construct(float minW, float maxW, float minH, float maxH, GUIStyle* style)
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    m_Rect = Rect{0, 0, 0, 0};
    // This dispatches to the entry's own ApplyStyleSizes during construction, so a derived class
    // must have ready whatever its override touches before it calls this Construct.
    set_style(style);
}
void GUILayoutEntry::ConstructWithOptions(float minW, float maxW, float minH, float maxH, GUIStyle* style,
                                          scripting::Array* options)
{
    Construct(minW, maxW, minH, maxH, style);
    // Applied after the style, so an option can override the stretch the style asked for.
    ApplyOptions(options);
}
GUILayoutEntry* GUILayoutEntry::New(float minW, float maxW, float minH, float maxH, GUIStyle* style,
                                    scripting::Array* options)
{
    auto* entry = NewIMGUIObject<GUILayoutEntry>();
    entry->ConstructWithOptions(minW, maxW, minH, maxH, style, options);
    return entry;
}
#define SCRIPTING_MEMBERS_DEFINE GUILayoutEntry
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutEntry.members.inc"
GUIStyle* GUILayoutEntry::get_style()
{
    return m_Style;
}
void GUILayoutEntry::set_style(GUIStyle* value)
{
    // Null is replaced by the plain style, so the passes can read m_Style without a test and
    // recognise a plain entry by comparing pointers.
    m_Style = value != nullptr ? value : PlainStyle();
    ApplyStyleSizes(m_Style);
}
RectOffset* GUILayoutEntry::get_margin()
{
    // This and the forwarding methods below go through the object's virtual table; the methods
    // ending in Body hold the implementations. An override that needs its base calls that Body by
    // name, since the forwarding method would lead back to the override.
    return scripting::VirtualsOf<GUILayoutEntryVirtuals>(this).Margin(this);
}
void GUILayoutEntry::CalcWidth()
{
    scripting::VirtualsOf<GUILayoutEntryVirtuals>(this).CalcWidth(this);
}
void GUILayoutEntry::CalcHeight()
{
    scripting::VirtualsOf<GUILayoutEntryVirtuals>(this).CalcHeight(this);
}
void GUILayoutEntry::SetHorizontal(float x, float width)
{
    scripting::VirtualsOf<GUILayoutEntryVirtuals>(this).SetHorizontal(this, x, width);
}
void GUILayoutEntry::SetVertical(float y, float height)
{
    scripting::VirtualsOf<GUILayoutEntryVirtuals>(this).SetVertical(this, y, height);
}
void GUILayoutEntry::ApplyStyleSizes(GUIStyle* style)
{
    scripting::VirtualsOf<GUILayoutEntryVirtuals>(this).ApplyStyleSizes(this, style);
}
void GUILayoutEntry::ApplyOptions(scripting::Array* options)
{
    scripting::VirtualsOf<GUILayoutEntryVirtuals>(this).ApplyOptions(this, options);
}
scripting::String* GUILayoutEntry::ToString()
{
    return scripting::VirtualsOf<GUILayoutEntryVirtuals>(this).ToString(this);
}
RectOffset* GUILayoutEntry::MarginBody()
{
    return m_Style->get_margin();
}
void GUILayoutEntry::SetHorizontalBody(float x, float width)
{
    // Just the horizontal half of the rect. The vertical half is filled later by SetVerticalBody,
    // once heights are known.
    m_Rect.m_XMin = x;
    m_Rect.m_Width = width;
}
void GUILayoutEntry::SetVerticalBody(float y, float height)
{
    m_Rect.m_YMin = y;
    m_Rect.m_Height = height;
}
void GUILayoutEntry::ApplyStyleSizesBody(GUIStyle* style)
{
    // A fixed size rules out stretching: a style with a fixed width of 80 and stretchWidth set
    // still gives 0.
    stretchWidth = style->get_fixedWidth() == 0.0f && style->get_stretchWidth() ? 1 : 0;
    stretchHeight = style->get_fixedHeight() == 0.0f && style->get_stretchHeight() ? 1 : 0;
    m_Style = style;
}
void GUILayoutEntry::ApplyOptionsBody(scripting::Array* options)
{
    const std::int32_t count = GUILayoutOption::CountOf(options);
    // Options act in array order, each on the result of the one before. A minimum of 60 and then a
    // maximum of 40 ends at 40 and 40; the other way round it ends at 60 and 60.
    for (std::int32_t i = 0; i < count; ++i)
    {
        GUILayoutOption* option = GUILayoutOption::At(options, i);
        // Empty slots in the array are skipped, so a caller may leave an option out by passing
        // null.
        if (option == nullptr)
            continue;
        switch (GUILayoutOptionType(option->type))
        {
            case GUILayoutOptionType::fixedWidth:
                SetFixed(minWidth, maxWidth, stretchWidth, option->FloatValue());
                break;
            case GUILayoutOptionType::fixedHeight:
                SetFixed(minHeight, maxHeight, stretchHeight, option->FloatValue());
                break;
            case GUILayoutOptionType::minWidth:
                SetMinimum(minWidth, maxWidth, option->FloatValue());
                break;
            case GUILayoutOptionType::maxWidth:
                SetMaximum(minWidth, maxWidth, stretchWidth, option->FloatValue());
                break;
            case GUILayoutOptionType::minHeight:
                SetMinimum(minHeight, maxHeight, option->FloatValue());
                break;
            case GUILayoutOptionType::maxHeight:
                SetMaximum(minHeight, maxHeight, stretchHeight, option->FloatValue());
                break;
            case GUILayoutOptionType::stretchWidth:
                // The number is a weight and not a flag; the 10000 of a flexible space arrives
                // through this case or the next.
                stretchWidth = option->IntValue();
                break;
            case GUILayoutOptionType::stretchHeight:
                stretchHeight = option->IntValue();
                break;
            // Spacing falls through to here because it means nothing to a single entry;
            // GUILayoutGroup reads it in its own override.
            default:
                break;
        }
    }
    // A maximum of 0 means none.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}
scripting::String* GUILayoutEntry::ToStringBody()
{
    // A negative indent is cut to 0, since converting it to an unsigned length would ask for an
    // enormous string.
    std::string line(std::size_t(std::max(0, get_indent())), ' ');
    line += m_Style != nullptr ? Utf8Of(m_Style->get_name()) : std::string("NULL");
    line += ':';
    line += scripting::ClassGetName(m_Class);
    // The result reads like "button:GUILayoutEntry (10-110, 0-20) - W: 100-100, H: 20-20": edges
    // from start to end, then minimum to maximum, with a plus after an axis that stretches.
    line += " (" + Number(m_Rect.m_XMin) + '-' + Number(m_Rect.m_XMin + m_Rect.m_Width) + ", " +
            Number(m_Rect.m_YMin) + '-' + Number(m_Rect.m_YMin + m_Rect.m_Height) +
            ") - W: " + Number(minWidth) + '-' + Number(maxWidth) + (stretchWidth != 0 ? "+" : "") +
            ", H: " + Number(minHeight) + '-' + Number(maxHeight) + (stretchHeight != 0 ? "+" : "");
    return scripting::StringNew(line.c_str());
}
std::int32_t GUILayoutEntry::get_indent()
{
    return EntryStaticsOf()->s_Indent;
}
void GUILayoutEntry::set_indent(std::int32_t value)
{
    EntryStaticsOf()->s_Indent = value;
}

// ---- GUILayoutGroup ----

void GUILayoutGroup::Construct()
{
    m_Entries = scripting::List<GUILayoutEntry*>::New();
    isVertical = true;
    resetCoords = false;
    spacing = 0.0f;
    sameSize = true;
    isWindow = false;
    windowID = -1;
    // The number of entries handed out so far, and so the index of the next one.
    m_Cursor = 0;
    // These counts and the child sizes below hold until a size pass runs on a group with entries
    // and replaces them.
    m_StretchCountX = m_StretchCountY = 100;
    m_HeightOptionGiven = m_WidthOptionGiven = false;
    m_ChildMinWidth = m_ChildMaxWidth = m_ChildMinHeight = m_ChildMaxHeight = 100.0f;
    // The margin has to exist before the base Construct runs, because that sets the style, and the
    // group's ApplyStyleSizesBody then writes the style's margins into this record.
    m_Margin = NewIMGUIObject<RectOffset>();
    m_Margin->Construct();
    // Zeros stand for no minimum and no maximum, which lets FinishSizePass take the sizes from the
    // children.
    GUILayoutEntry::Construct(0.0f, 0.0f, 0.0f, 0.0f, PlainStyle());
}
GUILayoutGroup* GUILayoutGroup::New()
{
    auto* group = NewIMGUIObject<GUILayoutGroup>();
    group->Construct();
    return group;
}
#define SCRIPTING_MEMBERS_DEFINE GUILayoutGroup
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutGroup.members.inc"
// Hands out the entries in the order they were added, which is why the controls have to be asked
// for in the same order on later events as during Layout.
GUILayoutEntry* GUILayoutGroup::GetNext()
{
    const std::int32_t count = m_Entries->GetCount();
    if (m_Cursor < count)
        return m_Entries->GetItem(m_Cursor++);
    Event* current = Event::get_current();
    const std::string type =
        current != nullptr ? EventTypeName(current->get_rawType()) : std::string("no event");
    const std::string message = "GUILayout: control " + std::to_string(m_Cursor) +
                                " was asked for in a group of " + std::to_string(count) + " during " + type +
                                "; the calls differ from those of the Layout event.";
    // The cursor has not moved when this is raised, so the message names the index that was asked
    // for.
    scripting::Raise(scripting::ExceptionNewArgument(message.c_str(), nullptr));
}
Rect GUILayoutGroup::GetLast()
{
    // Reads the entry before the cursor and does not move it, so repeated calls give the same
    // rect. Failures are logged and answered with the fallback rect, where GetNext raises.
    const std::int32_t count = m_Entries->GetCount();
    if (m_Cursor == 0)
    {
        Debug::LogError(
            scripting::StringNew("GUILayout: no control has been laid out since the group began."));
        return kFallbackRect;
    }
    // A cursor equal to count is valid: it means that the last entry has been handed out.
    if (m_Cursor <= count)
        return m_Entries->GetItem(m_Cursor - 1)->m_Rect;
    Event* current = Event::get_current();
    const std::string type =
        current != nullptr ? EventTypeName(current->get_type()) : std::string("no event");
    const std::string message = "GUILayout: the last control " + std::to_string(m_Cursor) +
                                " lies past a group of " + std::to_string(count) + " during " + type + ".";
    Debug::LogError(scripting::StringNew(message.c_str()));
    return kFallbackRect;
}
void GUILayoutGroup::Add(GUILayoutEntry* entry)
{
    // The cursor stays where it is; adding an entry does not count as handing it out.
    m_Entries->Add(entry);
}
std::int32_t GUILayoutGroup::GetEntryCount()
{
    return m_Entries->GetCount();
}
GUILayoutEntry* GUILayoutGroup::GetEntry(std::int32_t index)
{
    return m_Entries->GetItem(index);
}
RectOffset* GUILayoutGroup::MarginBody()
{
    // The group's own record and not the style's, so the size pass can lend child margins through
    // it without changing a style that other entries may share.
    return m_Margin;
}
void GUILayoutGroup::ApplyOptionsBody(scripting::Array* options)
{
    // The base handles sizes and stretch first; the loop below then notes what a group alone needs
    // to know.
    GUILayoutEntry::ApplyOptionsBody(options);
    const std::int32_t count = GUILayoutOption::CountOf(options);
    for (std::int32_t i = 0; i < count; ++i)
    {
        GUILayoutOption* option = GUILayoutOption::At(options, i);
        if (option == nullptr)
            continue;
        switch (GUILayoutOptionType(option->type))
        {
            case GUILayoutOptionType::fixedWidth:
            case GUILayoutOptionType::minWidth:
            case GUILayoutOptionType::maxWidth:
                // Read by the height pass, as m_HeightOptionGiven is by the width pass: a size
                // option on one axis makes a plain group keep its children's margins inside on the
                // other. Stretch options do not set either flag.
                m_WidthOptionGiven = true;
                break;
            case GUILayoutOptionType::fixedHeight:
            case GUILayoutOptionType::minHeight:
            case GUILayoutOptionType::maxHeight:
                m_HeightOptionGiven = true;
                break;
            case GUILayoutOptionType::spacing:
                // Spacing arrives as a boxed integer; a boxed float raises the cast error in
                // IntValue.
                spacing = float(option->IntValue());
                break;
            default:
                break;
        }
    }
}
void GUILayoutGroup::ApplyStyleSizesBody(GUIStyle* style)
{
    GUILayoutEntry::ApplyStyleSizesBody(style);
    // The margins are copied side by side into the group's record, since a later size pass may
    // overwrite them there.
    const Sides margin = SidesOf(style->get_margin());
    m_Margin->set_left(margin.left);
    m_Margin->set_right(margin.right);
    m_Margin->set_top(margin.top);
    m_Margin->set_bottom(margin.bottom);
}
void GUILayoutGroup::CalcWidthBody()
{
    const AxisOf axis{true};
    if (m_Entries->GetCount() == 0)
    {
        // An empty group is as wide as its padding, 10 for a padding of 4 and 6. It returns before
        // FinishSizePass, so neither a size option nor the style's fixed width takes part.
        minWidth = maxWidth = float(SidesOf(m_Style->get_padding()).Horizontal());
        return;
    }
    // The sums start from 0 on each pass, since the helpers add to or compare with what they find.
    m_ChildMinWidth = m_ChildMaxWidth = 0.0f;
    m_StretchCountX = 0;
    std::int32_t lead = 0, trail = 0;
    if (isVertical)
    {
        // Widths in a column include each child's margins, because children with different margins
        // have to fit the same width.
        SumAcross(this, axis, true, m_ChildMinWidth, m_ChildMaxWidth, m_StretchCountX, lead, trail);
        // The part of the margins every child shares is left to the group's edge.
        m_ChildMinWidth -= float(lead + trail);
        m_ChildMaxWidth -= float(lead + trail);
    }
    else
        SumStacked(this, axis, m_ChildMinWidth, m_ChildMaxWidth, m_StretchCountX, lead, trail);
    // A height option keeps the margins inside the edges as a style does.
    FinishSizePass(this, axis, m_HeightOptionGiven, m_ChildMinWidth, m_ChildMaxWidth, m_StretchCountX, lead,
                   trail);
}
// Runs after SetHorizontal has placed the widths, since the height of wrapped text depends on the
// width it was given.
void GUILayoutGroup::CalcHeightBody()
{
    const AxisOf axis{false};
    if (m_Entries->GetCount() == 0)
    {
        minHeight = maxHeight = float(SidesOf(m_Style->get_padding()).Vertical());
        return;
    }
    m_ChildMinHeight = m_ChildMaxHeight = 0.0f;
    m_StretchCountY = 0;
    std::int32_t lead = 0, trail = 0;
    if (isVertical)
        SumStacked(this, axis, m_ChildMinHeight, m_ChildMaxHeight, m_StretchCountY, lead, trail);
    else
        SumAcross(this, axis, false, m_ChildMinHeight, m_ChildMaxHeight, m_StretchCountY, lead, trail);
    FinishSizePass(this, axis, m_WidthOptionGiven, m_ChildMinHeight, m_ChildMaxHeight, m_StretchCountY, lead,
                   trail);
}
void GUILayoutGroup::SetHorizontalBody(float x, float width)
{
    // The rect is stored with the x the parent gave, before x may be reset. Areas and scroll views
    // thus keep their place in the parent while their children count from 0.
    GUILayoutEntry::SetHorizontalBody(x, width);
    if (resetCoords)
        x = 0.0f;
    const AxisOf axis{true};
    if (isVertical)
        PlaceAcross(this, axis, x, width);
    else
        PlaceShared(this, axis, ShareAxis{m_ChildMinWidth, m_ChildMaxWidth, m_StretchCountX, spacing}, x,
                    width);
}
void GUILayoutGroup::SetVerticalBody(float y, float height)
{
    GUILayoutEntry::SetVerticalBody(y, height);
    // The rect is already stored; with no children there is nothing to place.
    if (m_Entries->GetCount() == 0)
        return;
    if (resetCoords)
        y = 0.0f;
    const AxisOf axis{false};
    // The roles are swapped against SetHorizontalBody: a column shares its height out and a row
    // gives each child all of it.
    if (isVertical)
        PlaceShared(this, axis, ShareAxis{m_ChildMinHeight, m_ChildMaxHeight, m_StretchCountY, spacing}, y,
                    height);
    else
        PlaceAcross(this, axis, y, height);
}
scripting::String* GUILayoutGroup::ToStringBody()
{
    std::string text = Utf8Of(GUILayoutEntry::ToStringBody()) + " " + Number(m_ChildMinHeight) + " {\n";
    const std::int32_t indent = get_indent();
    // Children print four spaces deeper. Nested groups add their own four and put the old value
    // back, so the shared indent is the same after the loop as before it.
    set_indent(indent + 4);
    const std::int32_t count = m_Entries->GetCount();
    for (std::int32_t i = 0; i < count; ++i)
        text += Utf8Of(m_Entries->GetItem(i)->ToString()) + "\n";
    set_indent(indent);
    // The opening line already got its indent from the base; the closing brace needs its own to
    // line up with it.
    text += std::string(std::size_t(std::max(0, indent)), ' ') + "}";
    return scripting::StringNew(text.c_str());
}

// ---- WrappedTextEntry ----

void WrappedTextEntry::Construct(GUIStyle* style, GUIContent* source, scripting::Array* options)
{
    GUILayoutEntry::Construct(0.0f, 0.0f, 0.0f, 0.0f, style);
    content = NewIMGUIObject<GUIContent>();
    // The entry measures the text later, in the size passes, so it keeps its own copy and does not
    // depend on the source staying the same until then. Null source becomes the empty content.
    content->ConstructCopy(source != nullptr ? source : GUIContent::get_none());
    ApplyOptions(options);
    // Recorded before a height pass can write to minHeight and maxHeight, so 0 here means that no
    // option was given. A minimum of 50 alone also raises the maximum to 50, and the height is
    // then fixed at 50 without measuring.
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}
WrappedTextEntry* WrappedTextEntry::New(GUIStyle* style, GUIContent* source, scripting::Array* options)
{
    auto* entry = NewIMGUIObject<WrappedTextEntry>();
    entry->Construct(style, source, options);
    return entry;
}
void WrappedTextEntry::CalcWidthBody()
{
    // Limits that are both set leave nothing to measure. The results stay in the same fields, so a
    // repeated pass usually ends here too.
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float narrowest = 0.0f, widest = 0.0f;
    m_Style->CalcMinMaxWidth(content, &narrowest, &widest);
    if (minWidth == 0.0f)
        minWidth = std::ceil(narrowest);
    if (maxWidth == 0.0f)
        maxWidth = std::ceil(widest);
}
void WrappedTextEntry::CalcHeightBody()
{
    if (forcedMinHeight != 0.0f && forcedMaxHeight != 0.0f)
        return;
    // Uses the placed width, so SetHorizontal must have run first. The text is measured afresh on
    // each pass, which lets a scroll view narrow its content and call CalcHeight again.
    const float height = m_Style->CalcHeight(content, m_Rect.m_Width);
    // The test is on the recorded options and not on minHeight, which still holds the result of an
    // earlier pass. With a maximum option of 80, the minimum follows the text and the maximum
    // stays 80.
    minHeight = forcedMinHeight != 0.0f ? forcedMinHeight : height;
    maxHeight = forcedMaxHeight != 0.0f ? forcedMaxHeight : height;
}

#define SCRIPTING_MEMBERS_DEFINE WrappedTextEntry
#include "Managed/RazezAraruz.IMGUIModule/WrappedTextEntry.members.inc"
} // namespace RazezAraruz

using namespace RazezAraruz;

SCRIPTING_CLASS(RazezAraruz::GUILayoutOption, "RazezAraruz", "GUILayoutOption",
                RazezAraruz::kIMGUIModuleFileName)
{
    // Public and sealed, where WrappedTextEntry below is marked sealed alone; the entry and group
    // classes set no flags in their bodies, and both are derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutOption.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUILayoutEntry, "RazezAraruz", "GUILayoutEntry",
                RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutEntry.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUILayoutGroup, "RazezAraruz", "GUILayoutGroup",
                RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutGroup.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::WrappedTextEntry, "RazezAraruz", "WrappedTextEntry",
                RazezAraruz::kIMGUIModuleFileName)
{
    builder.Flags(scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/WrappedTextEntry.members.inc"
}
