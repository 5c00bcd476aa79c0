// The grid layout group: the widths and heights it reports for each constraint, the cells the
// children get from each start corner and axis, alignment with spacing, and the counts that would
// otherwise divide by zero or overflow an integer.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.UI/Layout/GridLayoutGroup.h"
#include "Managed/RazezAraruz.UI/Tests/LayoutTestSupport.h"

namespace uitests
{
namespace
{
using RazezAraruz::RectTransform;
using RazezAraruz::TextAnchor;
using RazezAraruz::Vector2;
using RazezAraruz::UI::GridAxis;
using RazezAraruz::UI::GridConstraint;
using RazezAraruz::UI::GridCorner;
using RazezAraruz::UI::GridLayoutGroup;
using RazezAraruz::UI::LayoutRootRebuilder;

// A child's upper left corner measured from the grid's own, with top growing downwards: in a grid
// filled from the upper left, the second row has top 100.
struct Cell
{
    float left, top;
};

// NewGrid makes a grid with its children, Rebuild lays it out at once, and CellOf reads where a
// child ended up. The children of successive grids go into one list, so a test that makes a second
// grid and reads its cells has to call ForgetChildren in between.
class GridLayoutGroupTest : public LayoutTest
{
protected:
    // Returns null if the rect or the component could not be made, before any child is added. The
    // children start at 7 by 7, a size no test uses for its cells, so a child of the cell size
    // shows that the grid set it.
    GridLayoutGroup* NewGrid(float width, float height, GridConstraint constraint, std::int32_t count,
                             std::int32_t children)
    {
        RectTransform* rect = NewRect("Grid", nullptr, width, height);
        GridLayoutGroup* grid = rect != nullptr ? Add<GridLayoutGroup>(rect) : nullptr;
        if (grid == nullptr)
            return nullptr;
        grid->set_constraint(constraint);
        grid->set_constraintCount(count);
        for (std::int32_t i = 0; i < children; ++i)
            m_ChildIds.push_back(NewRect("Cell", rect, 7, 7)->get_gameObject()->GetInstanceID());
        return grid;
    }
    static void Rebuild(GridLayoutGroup* grid) { LayoutRootRebuilder::RebuildNow(grid->get_rectTransform()); }
    // The rect of the grid's child `i` (made by NewGrid since the last ForgetChildren).
    RectTransform* Child(std::size_t i)
    {
        // Looks the object up again on each call. The result is not checked for null, so the child
        // must still exist and `i` must be below the number of recorded IDs.
        auto* gameObject =
            static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(InstanceIDMapFind(m_ChildIds[i])));
        return static_cast<RectTransform*>(gameObject->get_transform());
    }
    Cell CellOf(std::size_t i)
    {
        const PlacedRect placed = Placed(Child(i));
        return Cell{placed.left, placed.top};
    }
    // Drops the IDs and leaves the objects in place, so index 0 means the first child of the next
    // grid.
    void ForgetChildren() { m_ChildIds.clear(); }

    // Instance IDs: the fixture keeps no managed reference.
    std::vector<std::int32_t> m_ChildIds;
};

// Cells are 100 by 100 unless set. A width of 350 holds three of them, and seven children then
// need three rows, which gives a height of 300.
TEST_F(GridLayoutGroupTest, SevenFlexibleCellsIn350FillThreeColumns)
{
    GridLayoutGroup* grid = NewGrid(350, 400, GridConstraint::Flexible, 2, 7);
    ASSERT_NE(grid, nullptr);
    Rebuild(grid);
    // The minimum of a flexible grid is a single column, while the preferred width aims at a
    // square block of cells.
    EXPECT_EQ(grid->get_minWidth(), 100.0f);
    EXPECT_EQ(grid->get_preferredWidth(), 300.0f) << "ceil(sqrt(7)) columns";
    EXPECT_EQ(grid->get_flexibleWidth(), -1.0f);
    EXPECT_EQ(grid->get_minHeight(), 300.0f) << "ceil(7 / 3) rows at the applied width";
    EXPECT_EQ(grid->get_preferredHeight(), 300.0f);
    for (std::size_t i = 0; i < 7; ++i)
    {
        // Children fill row by row: child 5 has column 5 % 3 = 2 and row 5 / 3 = 1, so it stands
        // at left 200, top 100.
        EXPECT_FLOAT_EQ(CellOf(i).left, 100.0f * static_cast<float>(i % 3)) << i;
        EXPECT_FLOAT_EQ(CellOf(i).top, 100.0f * static_cast<float>(i / 3)) << i;
        EXPECT_EQ(Child(i)->get_sizeDelta().x, 100.0f);
        // The grid pins its children to its upper left corner, so x is anchored at 0 and y at 1.
        EXPECT_EQ(Child(i)->get_anchorMin().x, 0.0f);
        EXPECT_EQ(Child(i)->get_anchorMax().y, 1.0f);
    }
}

TEST_F(GridLayoutGroupTest, FixedCountsGiveTheOtherCountRoundedUp)
{
    struct Case
    {
        GridConstraint constraint;
        std::int32_t count, children;
        float minWidth, preferredWidth, height;
    };
    // Five children in two fixed rows need ceil(5 / 2) = 3 columns, so the width is 300 and the
    // height 200. Seven in three fixed columns need three rows. Subtracting 0.001 before rounding
    // up keeps an exact quotient such as 6 / 3 from becoming 3 through a float error.
    const Case cases[] = {
        {GridConstraint::FixedColumns, 3, 6, 300, 300, 200}, // ceil(2 - 0.001)
        {GridConstraint::FixedColumns, 3, 7, 300, 300, 300},
        {GridConstraint::FixedRows, 2, 5, 300, 300, 200},
        {GridConstraint::FixedRows, 4, 4, 100, 100, 400},
        {GridConstraint::Flexible, 9, 0, 100, 0,
         0}, // no children: preferred below min (raised by the queries)
    };
    for (const Case& c : cases)
    {
        GridLayoutGroup* grid = NewGrid(1000, 1000, c.constraint, c.count, c.children);
        ASSERT_NE(grid, nullptr);
        Rebuild(grid);
        EXPECT_EQ(grid->get_minWidth(), c.minWidth) << static_cast<int>(c.constraint) << " " << c.children;
        EXPECT_EQ(grid->get_preferredWidth(), c.preferredWidth)
            << static_cast<int>(c.constraint) << " " << c.children;
        EXPECT_EQ(grid->get_preferredHeight(), c.height)
            << static_cast<int>(c.constraint) << " " << c.children;
        ForgetChildren();
    }
}

TEST_F(GridLayoutGroupTest, EachStartCornerAndAxisOrdersTheCells)
{
    struct Case
    {
        const char* name;
        GridCorner corner;
        GridAxis axis;
        GridConstraint constraint;
        std::int32_t count;
        Cell cells[4];
    };
    // The start corner belongs to the block of used cells, not to the grid's rect of 300 by 300.
    // With four children in two fixed rows the block is two columns wide, so the upper right case
    // starts at left 100 and not at 200. From the corner the cells run along the start axis first:
    // the lower right case goes left through 200, 100 and 0, then one row up.
    const Case cases[] = {
        {"lower right, by rows",
         GridCorner::LowerRight,
         GridAxis::Horizontal,
         GridConstraint::FixedColumns,
         3,
         {{200, 100}, {100, 100}, {0, 100}, {200, 0}}},
        {"upper left, by rows",
         GridCorner::UpperLeft,
         GridAxis::Horizontal,
         GridConstraint::FixedColumns,
         3,
         {{0, 0}, {100, 0}, {200, 0}, {0, 100}}},
        {"upper right, by columns",
         GridCorner::UpperRight,
         GridAxis::Vertical,
         GridConstraint::FixedRows,
         2,
         {{100, 0}, {100, 100}, {0, 0}, {0, 100}}},
        {"lower left, by columns",
         GridCorner::LowerLeft,
         GridAxis::Vertical,
         GridConstraint::FixedRows,
         3,
         {{0, 200}, {0, 100}, {0, 0}, {100, 200}}},
    };
    for (const Case& c : cases)
    {
        GridLayoutGroup* grid = NewGrid(300, 300, c.constraint, c.count, 4);
        ASSERT_NE(grid, nullptr);
        grid->set_startCorner(c.corner);
        grid->set_startAxis(c.axis);
        Rebuild(grid);
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(CellOf(i).left, c.cells[i].left) << c.name << " child " << i;
            EXPECT_FLOAT_EQ(CellOf(i).top, c.cells[i].top) << c.name << " child " << i;
        }
        // Without this the next case would read the positions of the first grid's children again.
        ForgetChildren();
    }
}

TEST_F(GridLayoutGroupTest, TheBlockOfUsedCellsIsAlignedWithItsSpacing)
{
    GridLayoutGroup* grid = NewGrid(400, 400, GridConstraint::FixedColumns, 2, 3);
    ASSERT_NE(grid, nullptr);
    grid->set_spacing(Vector2{10, 20});
    grid->set_cellSize(Vector2{100, 50});
    grid->set_childAlignment(TextAnchor::MiddleCenter);
    Rebuild(grid);
    // Two columns of 210 and two rows of 120 in all.
    EXPECT_EQ(grid->get_preferredWidth(), 210.0f);
    EXPECT_EQ(grid->get_preferredHeight(), 120.0f);
    // The block is 2 * 100 + 10 = 210 wide and 2 * 50 + 20 = 120 high, so centring it in 400
    // leaves (400 - 210) / 2 = 95 on the left and (400 - 120) / 2 = 140 on top. The second column
    // follows at 95 + 110 = 205 and the second row at 140 + 70 = 210.
    const Cell expected[3] = {{95, 140}, {205, 140}, {95, 210}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(CellOf(i).left, expected[i].left) << i;
        EXPECT_FLOAT_EQ(CellOf(i).top, expected[i].top) << i;
        EXPECT_EQ(Child(i)->get_sizeDelta().y, 50.0f);
    }
}

TEST_F(GridLayoutGroupTest, AConstraintCountBelowOneCountsAsOne)
{
    GridLayoutGroup* grid = NewGrid(300, 300, GridConstraint::FixedColumns, 3, 3);
    ASSERT_NE(grid, nullptr);
    for (std::int32_t value : {0, -5})
    {
        // Puts the count back to 3, so that each refused value has to bring it down to 1 by
        // itself.
        grid->set_constraintCount(3);
        grid->set_constraintCount(value);
        EXPECT_EQ(grid->get_constraintCount(), 1) << value;
    }
    // Stored data may hold what the setter refuses.
    grid->m_ConstraintCount = 0;
    // The field was written past the setter, so the layout must raise the count itself. One column
    // of three children is 100 wide and 300 high, with the last child at 200.
    Rebuild(grid);
    EXPECT_EQ(grid->get_preferredWidth(), 100.0f);
    EXPECT_EQ(grid->get_preferredHeight(), 300.0f);
    EXPECT_FLOAT_EQ(CellOf(2).top, 200.0f);
    grid->set_constraint(GridConstraint::FixedRows);
    grid->m_ConstraintCount = -2;
    Rebuild(grid);
    EXPECT_EQ(grid->get_preferredHeight(), 100.0f);
    EXPECT_FLOAT_EQ(CellOf(2).left, 200.0f);
}

TEST_F(GridLayoutGroupTest, CellsOfNoWidthAndCountsFarAboveTheChildrenStayInRange)
{
    // Flexible cells of no width: as many fit in a row as an integer holds, so one row.
    GridLayoutGroup* flat = NewGrid(300, 300, GridConstraint::Flexible, 2, 5);
    ASSERT_NE(flat, nullptr);
    flat->set_cellSize(Vector2{0, 40});
    Rebuild(flat);
    EXPECT_EQ(flat->get_preferredHeight(), 40.0f);
    EXPECT_FLOAT_EQ(CellOf(4).top, 0.0f);
    // Cells that take negative room, and a tiny step whose quotient is beyond the integer range.
    flat->set_cellSize(Vector2{-10, 1e-30f});
    Rebuild(flat);
    // 300 / 1e-30 is far beyond what a 32-bit integer holds, so the quotient can't simply be
    // converted to a count. The five cells still make one row, whose height is that of one cell.
    EXPECT_EQ(flat->get_preferredHeight(), 1e-30f);
    ForgetChildren();

    // A fixed count of 1000 rows for one child rounds the column count down to 0.
    GridLayoutGroup* tall = NewGrid(300, 300, GridConstraint::FixedRows, 1000, 1);
    ASSERT_NE(tall, nullptr);
    Rebuild(tall);
    EXPECT_FLOAT_EQ(CellOf(0).left, 0.0f);
    EXPECT_FLOAT_EQ(CellOf(0).top, 0.0f);
    ForgetChildren();
    GridLayoutGroup* wide = NewGrid(300, 300, GridConstraint::FixedColumns, 1000, 1);
    ASSERT_NE(wide, nullptr);
    // With the vertical axis the placing depends on the row count, which is the derived one here
    // and comes out as 0 for one child in 1000 columns.
    wide->set_startAxis(GridAxis::Vertical);
    Rebuild(wide);
    EXPECT_FLOAT_EQ(CellOf(0).left, 0.0f);
}

TEST_F(GridLayoutGroupTest, EverySetterQueuesTheGridOnlyOnAChange)
{
    GridLayoutGroup* grid = NewGrid(300, 300, GridConstraint::Flexible, 2, 0);
    ASSERT_NE(grid, nullptr);
    // Creating the grid has queued it; the queue must be empty before the repeated values are
    // tried.
    Flush();
    // These three repeat what the grid already holds, so none of them may queue a layout.
    grid->set_cellSize(Vector2{100, 100});
    grid->set_constraintCount(2);
    grid->set_startCorner(GridCorner::UpperLeft);
    EXPECT_EQ(QueuedRoots(), 0);
    struct Setter
    {
        const char* name;
        void (*set)(GridLayoutGroup*);
    };
    const Setter setters[] = {
        {"startCorner", [](GridLayoutGroup* g) { g->set_startCorner(GridCorner::LowerLeft); }},
        {"startAxis", [](GridLayoutGroup* g) { g->set_startAxis(GridAxis::Vertical); }},
        {"cellSize",
         [](GridLayoutGroup* g) {
             // Just y differs from the present size, and the spacing below differs just in x: a
             // change in one component is enough.
             g->set_cellSize(Vector2{100, 101});
         }},
        {"spacing",
         [](GridLayoutGroup* g) {
             g->set_spacing(Vector2{1, 0});
         }},
        {"constraint", [](GridLayoutGroup* g) { g->set_constraint(GridConstraint::FixedRows); }},
        {"constraintCount", [](GridLayoutGroup* g) { g->set_constraintCount(5); }},
    };
    // The setters act on the same grid one after another. The flush at the end of each turn makes
    // sure that a queued grid is the work of the setter being tried.
    for (const Setter& setter : setters)
    {
        setter.set(grid);
        EXPECT_TRUE(IsQueued(grid->get_rectTransform())) << setter.name;
        Flush();
    }
}
} // namespace
} // namespace uitests
