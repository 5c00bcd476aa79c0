#pragma once
// The groups that line their children up along one axis: HorizontalLayoutGroup (menu "Layout/
// Horizontal Layout Group") from left to right, VerticalLayoutGroup ("Layout/Vertical Layout
// Group") from top to bottom, and their shared base LinearLayoutGroup.
//
// Along the group's own axis the children's totals add up (with the spacing between them); the
// space between the total min and the total preferred size goes to every child in the same
// proportion of its own range, the space beyond the preferred size in proportion to the flexible
// sizes, and below the min size the children keep their min sizes and overflow. Across, each
// child takes the inner size when it is flexible, else its preferred size, aligned in the padding.
// A child whose size is not driven keeps its size delta and is only positioned.
//
// Threads: main thread only, inside the layout rebuild.

#include <cstdint>

#include "Managed/RazezAraruz.UI/Layout/LayoutGroup.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct LinearLayoutGroup : LayoutGroup
{
    SCRIPTING_OBJECT(LinearLayoutGroup, LayoutGroup)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/LinearLayoutGroup.members.inc"

    // The sizes a child contributes on the axis: its layout sizes when driven, else its size delta
    // as min and preferred with no flexible size; `expand` raises the flexible size to 1.
    static void ChildSizes(RectTransform* child, std::int32_t axis, bool driveSize, bool expand, float& min,
                           float& preferred, float& flexible);

private:
    void PlaceAcross(std::int32_t axis, bool driveSize, bool expand);
    void PlaceAlong(std::int32_t axis, bool driveSize, bool expand);

public:
};

struct HorizontalLayoutGroup : LinearLayoutGroup
{
    SCRIPTING_OBJECT(HorizontalLayoutGroup, LinearLayoutGroup)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/HorizontalLayoutGroup.members.inc"
};

inline void HorizontalLayoutGroup::ComputeHorizontalInput()
{
    CollectLayoutChildren();
    ComputeAxis(0, false);
}
inline void HorizontalLayoutGroup::ComputeVerticalInput()
{
    ComputeAxis(1, false);
}
inline void HorizontalLayoutGroup::DriveHorizontal()
{
    PlaceChildrenOnAxis(0, false);
}
inline void HorizontalLayoutGroup::DriveVertical()
{
    PlaceChildrenOnAxis(1, false);
}

struct VerticalLayoutGroup : LinearLayoutGroup
{
    SCRIPTING_OBJECT(VerticalLayoutGroup, LinearLayoutGroup)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/VerticalLayoutGroup.members.inc"
};

inline void VerticalLayoutGroup::ComputeHorizontalInput()
{
    CollectLayoutChildren();
    ComputeAxis(0, true);
}
inline void VerticalLayoutGroup::ComputeVerticalInput()
{
    ComputeAxis(1, true);
}
inline void VerticalLayoutGroup::DriveHorizontal()
{
    PlaceChildrenOnAxis(0, true);
}
inline void VerticalLayoutGroup::DriveVertical()
{
    PlaceChildrenOnAxis(1, true);
}
} // namespace RazezAraruz::UI
