#pragma once
// The grid group ("RazezAraruz.UI.GridLayoutGroup", menu "Layout/Grid Layout Group"): its children
// in cells of one size, line by line from a start corner, with the number of columns or rows fixed
// or as many as fit.
//
// The horizontal step reports the width of the min and preferred column counts (flexible -1, not
// set); the vertical step, run after the width was applied, reports the height the rows need at
// that width. Placing sets every child's size on the horizontal pass and both positions on the
// vertical one. A fixed count below 1 counts as 1 (the setter stores at least 1; stored data may
// hold less), and a cell of no width or height fits as many cells as an integer holds.
//
// Threads: main thread only, inside the layout rebuild.

#include <cstdint>

#include "Managed/RazezAraruz.UI/Layout/LayoutGroup.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
enum class GridCorner : std::int32_t
{
    UpperLeft = 0,
    UpperRight = 1,
    LowerLeft = 2,
    LowerRight = 3,
};

enum class GridAxis : std::int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

enum class GridConstraint : std::int32_t
{
    Flexible = 0,
    FixedColumns = 1,
    FixedRows = 2,
};

struct GridLayoutGroup : LayoutGroup
{
    SCRIPTING_OBJECT(GridLayoutGroup, LayoutGroup)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/GridLayoutGroup.members.inc"

    void PlaceCells(std::int32_t axis);

    // The cells of the axis that fit into `length` (padding included): at least 1, and the largest
    // 32-bit integer when a cell and its spacing take no room.
    std::int32_t CellsThatFit(std::int32_t axis, float length);

private:
    std::int32_t ConstraintCount();
    void SizeCells();
    void PositionCells();

public:
};
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::GridCorner)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::GridAxis)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::GridConstraint)
