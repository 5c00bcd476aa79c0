// The grid layout group (GridLayoutGroup.h).

#include "Managed/RazezAraruz.UI/Layout/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutMath.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
// Lines of `perLine` cells that `count` items need, with the small allowance for float error.
std::int32_t LinesFor(std::int32_t count, std::int32_t perLine)
{
    // The allowance keeps a quotient just above a whole number from adding a line: 6 items by 3
    // give 1.999 and so 2 lines, while 7 give 2.332 and so 3. It also turns a quotient below 0.001
    // into 0 lines, which PositionCells has to allow for. `perLine` must not be 0.
    return layoutmath::CeilToInt(static_cast<float>(count) / static_cast<float>(perLine) - 0.001f);
}
} // namespace

void GridLayoutGroup::Construct()
{
    m_StartCorner = GridCorner::UpperLeft;
    m_StartAxis = GridAxis::Horizontal;
    m_CellSize = Vector2{100.0f, 100.0f};
    m_Spacing = Vector2{0.0f, 0.0f};
    m_Constraint = GridConstraint::Flexible;
    m_ConstraintCount = 2;
}

void GridLayoutGroup::set_constraintCount(std::int32_t value)
{
    SetField(m_ConstraintCount, std::max(1, value));
}

std::int32_t GridLayoutGroup::ConstraintCount()
{
    // Clamped again on reading, so that a stored count that did not come through the setter cannot
    // become a zero divisor in LinesFor.
    return std::max(1, m_ConstraintCount);
}

std::int32_t GridLayoutGroup::CellsThatFit(std::int32_t axis, float length)
{
    const float spacing = m_Spacing.get_Item(axis);
    const float step = m_CellSize.get_Item(axis) + spacing;
    // Cells that take up no room fit without limit, and this also avoids dividing by zero. Callers
    // must therefore expect the largest integer and limit it before multiplying by a cell size.
    if (step <= 0.0f)
        return std::numeric_limits<std::int32_t>::max();
    // A row of n cells has only n - 1 gaps, so one spacing is added to the length before dividing
    // by the step. With no padding, a length of 320, cells of 100 and spacing of 10, 330.001 / 110
    // gives 3 cells; without the added spacing it would give 2. A length too short for one cell
    // still yields 1.
    return std::max(1, layoutmath::FloorToInt((length - PaddingAlong(axis) + spacing + 0.001f) / step));
}

void GridLayoutGroup::ComputeHorizontalInput()
{
    // Has to run before the other passes: the vertical totals, the sizing and the positioning all
    // read this child list without collecting it again.
    CollectLayoutChildren();
    const std::int32_t count = get_layoutChildren()->m_Size;
    std::int32_t minColumns = 1;
    std::int32_t preferredColumns = 1;
    switch (m_Constraint)
    {
        case GridConstraint::FixedColumns:
            minColumns = preferredColumns = ConstraintCount();
            break;
        case GridConstraint::FixedRows:
            minColumns = preferredColumns = LinesFor(count, ConstraintCount());
            break;
        default:
            // Prefers a roughly square grid, while the minimum stays at one column: 10 children
            // prefer 4 columns, since the root is about 3.16.
            preferredColumns = layoutmath::CeilToInt(std::sqrt(static_cast<float>(count)));
            break;
    }
    const float padding = PaddingAlong(0);
    const float step = m_CellSize.x + m_Spacing.x;
    // The step counts a gap after every column, so one spacing is taken off again. With no
    // padding, cells of 100 and spacing of 10, 4 columns need 4 * 110 - 10 = 430.
    StoreTotals(padding + step * static_cast<float>(minColumns) - m_Spacing.x,
                padding + step * static_cast<float>(preferredColumns) - m_Spacing.x, -1.0f, 0);
}

void GridLayoutGroup::ComputeVerticalInput()
{
    const std::int32_t count = get_layoutChildren()->m_Size;
    std::int32_t minRows = 0;
    switch (m_Constraint)
    {
        case GridConstraint::FixedColumns:
            minRows = LinesFor(count, ConstraintCount());
            break;
        case GridConstraint::FixedRows:
            minRows = ConstraintCount();
            break;
        default:
            // A flexible grid's height depends on the width it really has, so the width must be
            // settled before this pass. With a width of 320, cells of 100 and spacing of 10, 3
            // columns fit, and 7 children need 3 rows.
            minRows = layoutmath::CeilToInt(static_cast<float>(count) /
                                            static_cast<float>(CellsThatFit(0, SizeAlong(0))));
            break;
    }
    const float height =
        PaddingAlong(1) + (m_CellSize.y + m_Spacing.y) * static_cast<float>(minRows) - m_Spacing.y;
    // The same height serves as minimum and preferred, because the row count is already fixed by
    // this point.
    StoreTotals(height, height, -1.0f, 1);
}

void GridLayoutGroup::PlaceCells(std::int32_t axis)
{
    // The horizontal pass only sizes the cells. Positions wait for the vertical pass, since a
    // cell's column and row are worked out together and may need both the final width and the
    // final height.
    if (axis == 0)
        SizeCells();
    else
        PositionCells();
}

void GridLayoutGroup::SizeCells()
{
    ChildList* children = get_layoutChildren();
    for (std::int32_t i = 0; i < children->m_Size; ++i)
    {
        RectTransform* child = children->Data()[i];
        // With both anchors on the parent's upper left corner, the anchors span no area, so the
        // size delta set below is the cell's actual size. Stretched anchors would add the parent's
        // size to it.
        child->set_anchorMin(Vector2{0.0f, 1.0f});
        child->set_anchorMax(Vector2{0.0f, 1.0f});
        child->set_sizeDelta(m_CellSize);
    }
}

void GridLayoutGroup::PositionCells()
{
    ChildList* children = get_layoutChildren();
    const std::int32_t count = children->m_Size;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    switch (m_Constraint)
    {
        case GridConstraint::FixedColumns:
            columns = ConstraintCount();
            rows = LinesFor(count, columns);
            break;
        case GridConstraint::FixedRows:
            rows = ConstraintCount();
            columns = LinesFor(count, rows);
            break;
        default:
            columns = CellsThatFit(0, SizeAlong(0));
            rows = CellsThatFit(1, SizeAlong(1));
            break;
    }
    // The corner's number carries two flags: the remainder by 2 mirrors the columns and the
    // quotient mirrors the rows, so 3 mirrors both. Renumbering GridCorner would break this.
    const auto corner = static_cast<std::int32_t>(m_StartCorner);
    const std::int32_t cornerX = corner % 2;
    const std::int32_t cornerY = corner / 2;
    const bool horizontal = m_StartAxis == GridAxis::Horizontal;
    // A fixed count far above the children can round the other count down to 0: a line still
    // holds at least one cell.
    const std::int32_t perLine = std::max(1, horizontal ? columns : rows);
    const std::int32_t lines = layoutmath::CeilToInt(static_cast<float>(count) / static_cast<float>(perLine));
    // Counts only the cells in use, so that the alignment applies to the visible block and not to
    // the whole capacity. With room for 5 columns and 3 children filling by rows, 3 columns are
    // used. This also brings an unlimited count from CellsThatFit down to the number of children
    // before it is multiplied.
    const std::int32_t usedColumns =
        horizontal ? layoutmath::Clamp(columns, 1, count) : layoutmath::Clamp(columns, 1, lines);
    const std::int32_t usedRows =
        horizontal ? layoutmath::Clamp(rows, 1, lines) : layoutmath::Clamp(rows, 1, count);
    const float requiredX =
        static_cast<float>(usedColumns) * m_CellSize.x + static_cast<float>(usedColumns - 1) * m_Spacing.x;
    const float requiredY =
        static_cast<float>(usedRows) * m_CellSize.y + static_cast<float>(usedRows - 1) * m_Spacing.y;
    const float startX = StartOffset(0, requiredX);
    const float startY = StartOffset(1, requiredY);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Filling by rows with 3 cells per line, child 5 lands in column 5 % 3 = 2 and row 5 / 3 =
        // 1. Filling by columns swaps the two formulas, and `perLine` then counts rows.
        std::int32_t column = horizontal ? i % perLine : i / perLine;
        std::int32_t row = horizontal ? i / perLine : i % perLine;
        // Mirrors inside the used block: with 3 used columns, column 2 becomes 0. The order of the
        // children stays as it is.
        if (cornerX == 1)
            column = usedColumns - 1 - column;
        if (cornerY == 1)
            row = usedRows - 1 - row;
        RectTransform* child = children->Data()[i];
        // Both axes are placed in this one pass, and the cell size is passed along with each
        // position.
        PlaceChild(child, 0, startX + (m_CellSize.x + m_Spacing.x) * static_cast<float>(column),
                   m_CellSize.x);
        PlaceChild(child, 1, startY + (m_CellSize.y + m_Spacing.y) * static_cast<float>(row), m_CellSize.y);
    }
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

SCRIPTING_VALUE_TYPE(GridCorner, kUINamespace, "GridCorner", kUIFileName) {}
SCRIPTING_VALUE_TYPE(GridAxis, kUINamespace, "GridAxis", kUIFileName) {}
SCRIPTING_VALUE_TYPE(GridConstraint, kUINamespace, "GridConstraint", kUIFileName) {}

namespace RazezAraruz::UI
{
GridCorner GridLayoutGroup::get_startCorner()
{
    return m_StartCorner;
}

void GridLayoutGroup::set_startCorner(GridCorner value)
{
    SetField(m_StartCorner, value);
}

GridAxis GridLayoutGroup::get_startAxis()
{
    return m_StartAxis;
}

void GridLayoutGroup::set_startAxis(GridAxis value)
{
    SetField(m_StartAxis, value);
}

Vector2 GridLayoutGroup::get_cellSize()
{
    return m_CellSize;
}

void GridLayoutGroup::set_cellSize(Vector2 value)
{
    SetField(m_CellSize, value);
}

Vector2 GridLayoutGroup::get_spacing()
{
    return m_Spacing;
}

void GridLayoutGroup::set_spacing(Vector2 value)
{
    SetField(m_Spacing, value);
}

GridConstraint GridLayoutGroup::get_constraint()
{
    return m_Constraint;
}

void GridLayoutGroup::set_constraint(GridConstraint value)
{
    SetField(m_Constraint, value);
}

std::int32_t GridLayoutGroup::get_constraintCount()
{
    return m_ConstraintCount;
}

void GridLayoutGroup::DriveHorizontal()
{
    PlaceCells(0);
}

void GridLayoutGroup::DriveVertical()
{
    // Sets the horizontal positions too, so running DriveHorizontal alone leaves the children
    // sized but not moved.
    PlaceCells(1);
}

// The member list is expanded here to define the members and again below to register them, so a
// change to the list affects both.
#define SCRIPTING_MEMBERS_DEFINE GridLayoutGroup
#include "Managed/RazezAraruz.UI/Layout/GridLayoutGroup.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(GridLayoutGroup, kUINamespace, "GridLayoutGroup", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kGridLayoutGroupMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/GridLayoutGroup.members.inc"
}
