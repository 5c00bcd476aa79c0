// The board grid and the block base: directions, the cell parser, the grid's cells and neighbours,
// placement from cell data, the height rule, the ramp rule of OnEnter, the rest and edge points,
// palettes, views and decorations (all optional), and the reset of an undo.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Board/TimedStep.h"
#include "Game/Core/GameBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace gametests
{
// Calls of the probe block and view, in order (native, fixed size: nothing for the collector).
struct GridCall
{
    // The kind tells which fields carry meaning: the block kinds reset, init and refresh store the
    // cell in x and y and leave id at 0, while the view kinds setup and clear store the view's
    // m_Id and leave x and y at 0.
    enum Kind
    {
        kReset,
        kInit,
        kRefresh,
        kSetup,
        kClear
    } kind;
    std::int32_t x;
    std::int32_t y;
    std::int32_t id;
};
// A flat log in call order. Entries from index count onwards are unused, so readers must stop at
// count, as Count does. It holds no managed references, and assigning a fresh GridLog empties it.
struct GridLog
{
    std::array<GridCall, 64> calls{};
    int count = 0;
    void Record(GridCall::Kind kind, std::int32_t x, std::int32_t y, std::int32_t id = 0)
    {
        // A call past the 64th is dropped without a sign and count stays at 64. A test that
        // expects an exact number of calls must therefore stay below that; the largest board of
        // probe blocks here is 3 by 2, which logs 6 inits and 6 refreshes, 12 entries.
        if (count < static_cast<int>(calls.size()))
            calls[static_cast<std::size_t>(count++)] = {kind, x, y, id};
    }
    int Count(GridCall::Kind kind) const
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += calls[static_cast<std::size_t>(i)].kind == kind ? 1 : 0;
        return n;
    }
};
// One log shared by the probe blocks and views of the whole program. SetUp empties it before a
// test, and tests empty it again midway to drop the calls of their own preparation.
GridLog g_GridLog;

// A block that records its reset, init and refresh.
struct ProbeBlock : Game::BoardBlock
{
    // The members file is included three times with a different mode macro: here to declare,
    // further down to define and then to register. A new member belongs in that file, so that the
    // three passes stay in step.
    SCRIPTING_OBJECT(ProbeBlock, Game::BoardBlock)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Tests/ProbeBlock.members.inc"
};

// The three block hooks log the cell and do not call the base body. The cell comes from the
// block's data, not from its place in the grid, so a test that compares cells must give Init the
// same x and y as Set.
inline void ProbeBlock::ResetStateBody()
{
    g_GridLog.Record(GridCall::kReset, get_X(), get_Y());
}
inline void ProbeBlock::OnInitBody()
{
    g_GridLog.Record(GridCall::kInit, get_X(), get_Y());
}
inline void ProbeBlock::OnRefreshBody()
{
    g_GridLog.Record(GridCall::kRefresh, get_X(), get_Y());
}

// A view that records its calls (and keeps the base's Setup).
struct ProbeView : Game::BlockView
{
    SCRIPTING_OBJECT(ProbeView, Game::BlockView)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Tests/ProbeView.members.inc"
};

inline void ProbeView::SetupBody(Game::BoardBlock* block)
{
    // The base body runs first because it stores the block in m_Block, which the tests read after
    // a refresh. Without this call the log would look right but m_Block would not be set.
    BlockView::SetupBody(block);
    g_GridLog.Record(GridCall::kSetup, 0, 0, m_Id);
}
// Unlike SetupBody this does not call the base, so after a clear the log is the evidence to check,
// not the state of the view.
inline void ProbeView::ClearBody()
{
    g_GridLog.Record(GridCall::kClear, 0, 0, m_Id);
}
} // namespace gametests

namespace gametests
{
#define SCRIPTING_MEMBERS_DEFINE ProbeBlock
#include "Game/Board/Tests/ProbeBlock.members.inc"
} // namespace gametests

SCRIPTING_CLASS(gametests::ProbeBlock, "GameTests", "ProbeBlock", enginetests::kExportTestAssembly)
{
    using namespace gametests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Tests/ProbeBlock.members.inc"
}
namespace gametests
{
#define SCRIPTING_MEMBERS_DEFINE ProbeView
#include "Game/Board/Tests/ProbeView.members.inc"
} // namespace gametests

SCRIPTING_CLASS(gametests::ProbeView, "GameTests", "ProbeView", enginetests::kExportTestAssembly)
{
    using namespace gametests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Tests/ProbeView.members.inc"
}

namespace gametests
{
namespace
{
using Game::BlockData;
using Game::Board;
using Game::BoardBlock;
using Game::Directions;
using RazezAraruz::Vector3;

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Compares per component with a tolerance, since sums such as 1.1 - 0.25 are not exact in float.
// The checks are non-fatal, so one run reports each wrong component. A NaN component fails,
// because its difference is not within the tolerance.
void ExpectVector(const Vector3& actual, const Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

class BoardGridTest : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // Without this, calls logged by an earlier test in the same process would be counted in
        // the next one.
        g_GridLog = GridLog{};
    }

    // A loose block (no board) placed by Init on a board of the size given, with the data given.
    BoardBlock* PlacedBlock(Board* board, std::int32_t x, std::int32_t y, std::int32_t height,
                            std::int32_t facing, bool ramp = false, std::int32_t baseHeight = 0)
    {
        // The block is not stored in the grid: Init links it to the board, but Board::Get does not
        // return it until the test calls Set. Several blocks can thus share cell (0, 0) in one
        // test.
        BoardBlock* block = NewBlock<BoardBlock>();
        if (block == nullptr)
            return nullptr;
        // The ramp flag and base height must be set before Init, because Init works out the
        // position from the total height. With height 2 and base height 1 the block sits at y =
        // 1.5; a base height set afterwards would leave it at 1.
        block->m_IsRamp = ramp;
        block->m_BaseHeight = baseHeight;
        // The fields are X, Y, type, height, facing and colour index in that order. Type 1 and
        // colour 0 are fixed, since the tests that use this helper do not depend on them.
        BlockData data{x, y, 1, height, facing, 0};
        block->Init(data, board);
        return block;
    }

    // Runs the parser on cell (4, 5), two different numbers, so that swapped coordinates would
    // show. An empty list gives an array of length 0, while nullArray passes a null reference; the
    // two are separate inputs with the same expected result.
    static BlockData Parse(std::initializer_list<const char*> parts, bool nullArray = false)
    {
        scripting::Array* array = nullptr;
        if (!nullArray)
        {
            array = scripting::ArrayNew(scripting::StringClass(), static_cast<std::intptr_t>(parts.size()),
                                        nullptr);
            std::size_t i = 0;
            for (const char* part : parts)
                scripting::ArraySetReference(array, i++, scripting::StringNew(part));
        }
        // The data starts zeroed, so a type of -1 in a result must have been written by Construct
        // and is not a leftover.
        BlockData data{};
        data.Construct(4, 5, array);
        return data;
    }
};

// ---- Directions ----

TEST_F(BoardGridTest, OppositeGivesTheTableAndTwoForAnythingElse)
{
    // Directions run 0 West, 1 North, 2 East, 3 South, so the opposite lies two steps on: 3 gives
    // 1. An input outside 0 to 3 gives 2, the same answer as for 0, and does not raise.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 2}, {1, 3}, {2, 0}, {3, 1}, {-1, 2}, {4, 2}, {100, 2}, {kIntMin, 2}, {kIntMax, 2}};
    for (const auto& [direction, opposite] : cases)
        EXPECT_EQ(Directions::Opposite(direction), opposite) << direction;
}

TEST_F(BoardGridTest, RotateKeepsTheSignOfTheSumAndCannotOverflow)
{
    struct Case
    {
        std::int32_t a, b, expected;
    };
    // The result is the remainder of the sum by 4 with the sign of the sum: 2 + -7 = -5 gives -1,
    // not 3. The case kIntMax + kIntMax shows that the sum is wider than 32 bits: 4294967294
    // leaves 2, while a wrapped sum of -2 would leave -2. Callers can thus receive negative
    // directions.
    const Case cases[] = {{3, 2, 1},      {-1, 0, -1},           {1, 1, 2},
                          {0, 4, 0},      {-5, 0, -1},           {-2, 3, 1},
                          {2, -7, -1},    {kIntMax, kIntMax, 2}, {kIntMin, kIntMin, 0},
                          {kIntMax, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Directions::Rotate(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST_F(BoardGridTest, FromSwipeMapsTheQuadrants)
{
    struct Case
    {
        float x, y;
        std::int32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two strict comparisons with zero pick the quadrant: x > 0 gives 1 or 2, otherwise 0 or 3,
    // and y > 0 selects the first of each pair. Zero counts as not positive, so (1, 0) gives 2 and
    // (0, 0) gives 3. A comparison with NaN is false, so NaN behaves like zero.
    const Case cases[] = {{1, 1, 1}, {1, 0, 2},   {1, -1, 2}, {0, 1, 0},   {-1, 1, 0},
                          {0, 0, 3}, {-1, -1, 3}, {0, -1, 3}, {nan, 1, 0}, {nan, nan, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(Directions::FromSwipe(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST_F(BoardGridTest, OffsetsAndVectorsFollowTheDirectionTable)
{
    struct Case
    {
        std::int32_t direction, dx, dy;
        Vector3 world;
    };
    // Grid rows and world z run in opposite senses: North is dy = -1 in the grid but z = +1 in the
    // world. A change to one table needs the matching change in the other. Directions 4 and -1
    // give zero offsets, which other code uses to mean staying in place.
    const Case cases[] = {{0, -1, 0, {-1, 0, 0}}, {1, 0, -1, {0, 0, 1}}, {2, 1, 0, {1, 0, 0}},
                          {3, 0, 1, {0, 0, -1}},  {4, 0, 0, {0, 0, 0}},  {-1, 0, 0, {0, 0, 0}}};
    for (const Case& c : cases)
    {
        const Game::GridOffset offset = Board::DirectionOffset(c.direction);
        EXPECT_EQ(offset.dx, c.dx) << c.direction;
        EXPECT_EQ(offset.dy, c.dy) << c.direction;
        ExpectVector(Directions::WorldVector(c.direction), c.world, "world vector");
    }
}

// ---- The cell parser ----

TEST_F(BoardGridTest, CellPartsParseIntoBlockData)
{
    struct Case
    {
        // The list does not own its elements. The array behind it lives as long as the cases
        // table, so a Case must not be kept beyond the test body.
        std::initializer_list<const char*> parts;
        BlockData expected;
    };
    // Absent parts keep defaults: type -1, and 0 for height, facing and colour. Facing accepts a
    // name or a number, and the number is not checked against the range, so "7" and "-1" come
    // through unchanged. Spaces around a part are dropped and a fifth part is ignored.
    const Case cases[] = {
        {{}, {4, 5, -1, 0, 0, 0}},
        {{"3"}, {4, 5, 3, 0, 0, 0}},
        {{"3", "2"}, {4, 5, 3, 2, 0, 0}},
        {{"3", "2", "East", "4"}, {4, 5, 3, 2, 2, 4}},
        {{"1", "-2", "1"}, {4, 5, 1, -2, 1, 0}},
        {{"1", "0", "South"}, {4, 5, 1, 0, 3, 0}},
        {{"1", "0", "West"}, {4, 5, 1, 0, 0, 0}},
        {{"1", "0", "North"}, {4, 5, 1, 0, 1, 0}},
        {{" 2 ", " 1 ", " East "}, {4, 5, 2, 1, 2, 0}},
        {{"1", "0", "7"}, {4, 5, 1, 0, 7, 0}},
        {{"1", "0", "-1"}, {4, 5, 1, 0, -1, 0}},
        {{"1", "2", "3", "4", "ignored"}, {4, 5, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        BlockData data{};
        ScriptingExceptionPtr error = enginetests::CatchManaged([&] { data = Parse(c.parts); });
        // Fatal on purpose: after an exception data still holds zeros, and the comparisons below
        // would only add misleading failures.
        ASSERT_EQ(error, nullptr) << enginetests::ExceptionMessage(error);
        EXPECT_EQ(data.X, c.expected.X);
        EXPECT_EQ(data.Y, c.expected.Y);
        EXPECT_EQ(data.Type, c.expected.Type);
        EXPECT_EQ(data.Height, c.expected.Height);
        EXPECT_EQ(data.Facing, c.expected.Facing);
        EXPECT_EQ(data.ColorIndex, c.expected.ColorIndex);
    }
    BlockData none = Parse({}, true);
    EXPECT_EQ(none.Type, -1) << "a null parts array has no parts";
}

TEST_F(BoardGridTest, BadCellPartsRaiseTheParsersException)
{
    struct Case
    {
        std::initializer_list<const char*> parts;
        const char* exception;
    };
    // The position of the bad part decides the exception. Type, height and colour are read as
    // integers, giving FormatException for bad text and OverflowException for 99999999999. Facing
    // is read as a direction name, and the same oversized number gives ArgumentException there.
    // Names are case sensitive, so "east" fails although "East" parses.
    const Case cases[] = {
        {{"x"}, "System.FormatException"},
        {{""}, "System.FormatException"},
        {{"1.5"}, "System.FormatException"},
        {{"1", "high"}, "System.FormatException"},
        {{"1", "0", "0", "red"}, "System.FormatException"},
        {{"1", "0", "Up"}, "System.ArgumentException"},
        {{"1", "0", ""}, "System.ArgumentException"},
        {{"1", "0", "east"}, "System.ArgumentException"},
        {{"1", "0", "99999999999"}, "System.ArgumentException"},
        {{"99999999999"}, "System.OverflowException"},
    };
    for (const Case& c : cases)
    {
        ScriptingExceptionPtr error = enginetests::CatchManaged([&] { Parse(c.parts); });
        // The bad part is the last one in each case, so it serves as the label. A case with an
        // empty list would make end() - 1 point before the list.
        EXPECT_EQ(enginetests::ExceptionClassName(error), c.exception) << *(c.parts.end() - 1);
    }
}

TEST_F(BoardGridTest, DirectionNamesRoundTrip)
{
    // The range goes one past the named directions at both ends. For -1 and 4 the text from Name
    // must still be something Parse reads back to the same number.
    for (std::int32_t direction = -1; direction <= 4; ++direction)
    {
        scripting::String* name = Directions::Name(direction);
        EXPECT_EQ(Directions::Parse(name), direction);
    }
    // The round trip alone would also pass if Name and Parse agreed on a wrong spelling, so one
    // name is checked against fixed text.
    std::string text;
    scripting::StringToUtf8(Directions::Name(2), text);
    EXPECT_EQ(text, "East");
}

// ---- The grid ----

TEST_F(BoardGridTest, CellsOutsideTheGridRaiseIndexOutOfRange)
{
    Board* board = Board::New(3, 2);
    EXPECT_EQ(board->get_SizeX(), 3);
    EXPECT_EQ(board->get_SizeY(), 2);
    BoardBlock* block = NewBlock<BoardBlock>();
    ASSERT_NE(block, nullptr);
    // Both axes need their own check. With cells counted row by row on a board 3 wide, (3, 0)
    // would be number 0 * 3 + 3 = 3, which is the valid cell (0, 1), so a check of the combined
    // index alone would let it through. The int limits cover arithmetic that could wrap.
    const std::pair<std::int32_t, std::int32_t> outside[] = {
        {-1, 0}, {0, -1}, {3, 0}, {0, 2}, {kIntMax, kIntMax}, {kIntMin, 0}};
    for (const auto& cell : outside)
    {
        // Plain locals: the lambdas below capture them (clang 14 cannot capture structured bindings).
        const std::int32_t x = cell.first;
        const std::int32_t y = cell.second;
        EXPECT_FALSE(board->InBounds(x, y));
        EXPECT_EQ(
            enginetests::ExceptionClassName(enginetests::CatchManaged([&] { board->Set(block, x, y); })),
            "System.IndexOutOfRangeException")
            << x << ", " << y;
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { board->Get(x, y); })),
                  "System.IndexOutOfRangeException");
    }
    EXPECT_TRUE(board->InBounds(2, 1));
    board->Set(block, 2, 1);
    EXPECT_EQ(board->Get(2, 1), block);
    EXPECT_EQ(board->Get(1, 1), nullptr);
    // The negative size is rejected when the board is made, with the exception that a managed
    // array of negative length raises.
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([] { Board::New(-1, 2); })),
              "System.OverflowException");
}

TEST_F(BoardGridTest, FirstStartAndGoalBlocksAreRemembered)
{
    // Each string is a row, from y = 0, with cells split by semicolons, and the map turns a type
    // number into a block class. The layout fixes the order of placement: going column by column
    // would meet the start block at (0, 1) and the goal at (1, 1) first.
    Board* board = BuildBoard({"1;0;2", "0;2;1"}, {{0, Game::StartBlock::ManagedClass()},
                                                   {1, Game::FloorBlock::ManagedClass()},
                                                   {2, Game::GoalBlock::ManagedClass()}});
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->get_StartBlock(), BlockAt(board, 1, 0)) << "the first start block placed, not (0, 1)";
    EXPECT_EQ(board->get_GoalBlock(), BlockAt(board, 2, 0));
    EXPECT_EQ(ClassNameOf(BlockAt(board, 0, 0)), "FloorBlock");
    EXPECT_FALSE(board->get_Solved());
}

TEST_F(BoardGridTest, SetBallNeedsAStartBlock)
{
    Game::Ball* ball = NewBall();
    ASSERT_NE(ball, nullptr);
    // The same ball is offered to both boards. The first one has no start block and does not take
    // it, so the second part begins with a ball that has not been placed.
    Board* without = BuildBoard({"1;1"}, {{1, Game::FloorBlock::ManagedClass()}}, ball);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->get_Ball(), nullptr) << "without a start block nothing happens";

    Board* with = BuildBoard(
        {"1;0"}, {{0, Game::StartBlock::ManagedClass()}, {1, Game::FloorBlock::ManagedClass()}}, ball);
    ASSERT_NE(with, nullptr);
    EXPECT_EQ(with->get_Ball(), ball);
    EXPECT_EQ(ball->get_CurrentBlock(), BlockAt(with, 1, 0)) << "the ball is placed on the start block";
}

TEST_F(BoardGridTest, NeighbourClampsAtTheBorder)
{
    // Three by three is the smallest board whose centre has four distinct neighbours, while the
    // corners show the clamp on both axes.
    Board* board = BuildBoard({"1;1;1", "1;1;1", "1;1;1"}, {{1, Game::FloorBlock::ManagedClass()}});
    ASSERT_NE(board, nullptr);
    BoardBlock* centre = BlockAt(board, 1, 1);
    EXPECT_EQ(centre->Neighbour(0), BlockAt(board, 0, 1));
    EXPECT_EQ(centre->Neighbour(1), BlockAt(board, 1, 0)) << "North is row y - 1";
    EXPECT_EQ(centre->Neighbour(2), BlockAt(board, 2, 1));
    EXPECT_EQ(centre->Neighbour(3), BlockAt(board, 1, 2));
    EXPECT_EQ(centre->Neighbour(9), centre) << "no offset for a bad direction";

    BoardBlock* corner = BlockAt(board, 0, 0);
    EXPECT_EQ(corner->Neighbour(0), corner) << "West of x = 0 is the block itself";
    EXPECT_EQ(corner->Neighbour(1), corner);
    EXPECT_EQ(BlockAt(board, 2, 2)->Neighbour(2), BlockAt(board, 2, 2));
    EXPECT_EQ(BlockAt(board, 2, 2)->Neighbour(3), BlockAt(board, 2, 2));
    EXPECT_TRUE(corner->CanEnter(corner->Neighbour(0), 0)) << "a block may be entered from itself";
}

TEST_F(BoardGridTest, NeighbourOfABlockWithCraftedCellStaysOnTheGrid)
{
    Board* board = Board::New(2, 2);
    BoardBlock* block = NewBlock<BoardBlock>();
    ASSERT_NE(block, nullptr);
    board->Set(block, 1, 1);
    // The data is overwritten after Set, so the block sits in cell (1, 1) while its data claims
    // another cell. Neighbour works from the data: kIntMax + 1 must clamp to column 1 and row 1,
    // the block's own cell. A 32-bit sum would wrap to a negative number, clamp to column 0 and
    // return the empty cell (0, 1).
    BlockData data{kIntMax, kIntMax, 1, 0, 0, 0};
    block->set_Data(data);
    EXPECT_EQ(board->Neighbour(block, 2), block) << "x + 1 past the int range clamps to the last column";
    BoardBlock* other = NewBlock<BoardBlock>();
    board->Set(other, 0, 0);
    // The mirror case: kIntMin - 1 has to clamp to 0. If it wrapped to kIntMax it would clamp to
    // column 1 and give the empty cell (1, 0) instead of this block.
    other->set_Data(BlockData{kIntMin, kIntMin, 1, 0, 0, 0});
    EXPECT_EQ(board->Neighbour(other, 0), other);
    EXPECT_EQ(
        enginetests::ExceptionClassName(enginetests::CatchManaged([&] { board->Neighbour(nullptr, 0); })),
        "System.NullReferenceException");
}

// ---- Placement ----

TEST_F(BoardGridTest, InitPlacesTheBlockOnTheCentredGrid)
{
    Board* board = Board::New(5, 3);
    // On a board of 5 by 3 the middle cell is (2, 1). Cell (0, 0) gives x = 0 - 2 = -2 and z = 1 -
    // 0 = 1, since z falls as the row grows. Height 2 gives y = 2 * 0.5 = 1.
    BoardBlock* corner = PlacedBlock(board, 0, 0, 2, 0);
    ASSERT_NE(corner, nullptr);
    ExpectVector(corner->get_CachedTransform()->get_localPosition(), {-2, 1, 1}, "cell (0, 0) of height 2");
    EXPECT_EQ(corner->get_Board(), board);

    BoardBlock* raised = PlacedBlock(board, 4, 2, 2, 1, false, 1);
    ASSERT_NE(raised, nullptr);
    ExpectVector(raised->get_CachedTransform()->get_localPosition(), {2, 1.5f, -1},
                 "base height 1 adds half a unit");
    // Facing turns the block about the vertical axis by 90 degrees a step, so facing 1 is 90 and
    // facing 2, below, is 180.
    EXPECT_TRUE(raised->get_CachedTransform()->get_localRotation() ==
                RazezAraruz::Quaternion::Euler(0, 90, 0));

    BoardBlock* east = PlacedBlock(board, 2, 1, 0, 2);
    ASSERT_NE(east, nullptr);
    ExpectVector(east->get_CachedTransform()->get_localPosition(), {0, 0, 0}, "the middle cell");
    EXPECT_TRUE(east->get_CachedTransform()->get_localRotation() ==
                RazezAraruz::Quaternion::Euler(0, 180, 0));
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged(
                  [&] {
                      NewBlock<BoardBlock>()->Init(BlockData{0, 0, 1, 0, 0, 0}, nullptr);
                  })),
              "System.NullReferenceException");
}

TEST_F(BoardGridTest, TotalHeightSaturates)
{
    Board* board = Board::New(1, 1);
    struct Case
    {
        std::int32_t base, height, total;
    };
    // The sum of base and data height stops at the int limits instead of wrapping: kIntMax + 5
    // stays kIntMax. A wrapped sum would turn the highest block into one far below the grid.
    // Negative heights are valid, as 2 + -1 = 1 shows.
    const Case cases[] = {
        {0, 3, 3}, {2, -1, 1}, {kIntMax, 5, kIntMax}, {kIntMin, -5, kIntMin}, {kIntMax, kIntMax, kIntMax}};
    for (const Case& c : cases)
    {
        BoardBlock* block = PlacedBlock(board, 0, 0, c.height, 0, false, c.base);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->TotalHeight(), c.total) << c.base << " + " << c.height;
        // One height step is half a world unit. Converting to float before halving keeps the
        // fraction of odd heights: 3 gives 1.5, where integer division would give 1.
        EXPECT_FLOAT_EQ(block->SurfaceY(), static_cast<float>(c.total) * 0.5f);
    }
}

// ---- The height rule ----

TEST_F(BoardGridTest, CanEnterFollowsDataHeightsAndTheRampRule)
{
    Board* board = Board::New(1, 1);
    struct Case
    {
        const char* label;
        std::int32_t height;
        bool ramp;
        std::int32_t facing;
        std::int32_t fromHeight;
        std::int32_t direction;
        bool expected;
    };
    // Level or downward moves pass whatever the direction. A move up passes only for a ramp
    // exactly one higher, entered along its facing: height 3 from 2 with direction 2 and facing 2.
    // From height 1, or with direction 0, the same ramp refuses.
    const Case cases[] = {
        {"ramp climbed from its low end", 3, true, 2, 2, 2, true},
        {"ramp against its facing", 3, true, 2, 2, 0, false},
        {"ramp from two below", 3, true, 2, 1, 2, false},
        {"ramp from level", 3, true, 2, 3, 0, true},
        {"height 1 from 1", 1, false, 0, 1, 1, true},
        {"height 1 from 2", 1, false, 0, 2, 3, true},
        {"height 1 from 9", 1, false, 0, 9, 0, true},
        {"height 1 from 0", 1, false, 0, 0, 2, false},
        {"step up without a ramp", 3, false, 2, 2, 2, false},
        {"ramp at the int limit", kIntMax, true, 1, kIntMax - 1, 1, true},
    };
    for (const Case& c : cases)
    {
        BoardBlock* to = PlacedBlock(board, 0, 0, c.height, c.facing, c.ramp);
        // The base height of 7 is a trap. If base heights counted, the source at data height 2
        // would stand at 9, above the target of 3, and the cases expected to refuse would be
        // allowed.
        BoardBlock* from = PlacedBlock(board, 0, 0, c.fromHeight, 0, false, 7);
        ASSERT_NE(to, nullptr);
        ASSERT_NE(from, nullptr);
        EXPECT_EQ(to->CanEnter(from, c.direction), c.expected) << c.label;
    }
    // The opposite trap, on the target: totals would compare 6 with 1 and refuse, but the data
    // heights are 1 and 1.
    BoardBlock* raised = PlacedBlock(board, 0, 0, 1, 0, false, 5);
    BoardBlock* level = PlacedBlock(board, 0, 0, 1, 0);
    EXPECT_TRUE(raised->CanEnter(level, 0)) << "only data heights count, not base heights";
    EXPECT_EQ(
        enginetests::ExceptionClassName(enginetests::CatchManaged([&] { raised->CanEnter(nullptr, 0); })),
        "System.NullReferenceException");
}

// ---- Rest and edge points ----

TEST_F(BoardGridTest, TopAndEdgePointsOfFlatBlocksAndRamps)
{
    Board* board = Board::New(3, 3);
    // Height 2 puts both blocks at y = 1. The flat top lies 0.1 above that, at 1.1, and the ramp's
    // top another 0.25 lower, at 0.85.
    BoardBlock* flat = PlacedBlock(board, 1, 1, 2, 0);
    BoardBlock* ramp = PlacedBlock(board, 1, 1, 2, 2, true);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(ramp, nullptr);
    // Both at (0, 1, 0) in the world (the blocks are roots).
    ExpectVector(flat->TopPoint(), {0, 1.1f, 0}, "flat top");
    ExpectVector(ramp->TopPoint(), {0, 0.85f, 0}, "ramp top");
    // An edge point is the top point moved half a unit along the world vector of the direction, so
    // West gives x = -0.5 and North gives z = +0.5.
    ExpectVector(flat->EdgePoint(0), {-0.5f, 1.1f, 0}, "flat West edge");
    ExpectVector(flat->EdgePoint(1), {0, 1.1f, 0.5f}, "flat North edge");
    ExpectVector(flat->EdgePoint(7), {0, 1.1f, 0}, "no offset for a bad direction");
    // The slope runs from 1.1 at the facing end to 0.6 at the other, and the sides keep the middle
    // value, (1.1 + 0.6) / 2 = 0.85. The direction is a world direction: the ramp is turned by 180
    // degrees, yet direction 2 still means x = +0.5.
    ExpectVector(ramp->EdgePoint(2), {0.5f, 1.1f, 0}, "ramp high end (its facing)");
    ExpectVector(ramp->EdgePoint(0), {-0.5f, 0.6f, 0}, "ramp low end");
    ExpectVector(ramp->EdgePoint(1), {0, 0.85f, 0.5f}, "ramp side");
    ExpectVector(ramp->EdgePoint(3), {0, 0.85f, -0.5f}, "ramp other side");
}

// ---- The ball ----

class BoardRampTest : public BoardGridTest
{
protected:
    // The ball's state before OnEnter and the direction and steps expected after it. Jumps have no
    // expected value because OnEnter must leave them as they were.
    struct RampCase
    {
        const char* label;
        bool ramp;
        std::int32_t jumps, steps;
        bool airborne;
        std::int32_t direction;
        std::int32_t expectedDirection, expectedSteps;
    };
};

TEST_F(BoardRampTest, OnEnterQueuesTheArrivalAndRollsBackOffARampItCannotClimb)
{
    // A ramp facing East at (1, 0), entered from a flat block at (0, 0).
    const RampCase cases[] = {
        {"climbing with a step", true, 0, 1, false, 2, 2, 1},
        {"arriving against the facing", true, 0, 1, false, 0, 0, 1},
        {"no step left to climb", true, 0, 0, false, 2, 0, 1},
        {"a jump carries on", true, 1, 0, true, 1, 1, 0},
        {"landing airborne without jumps", true, 0, 2, true, 2, 0, 2},
        {"negative steps grow by one", true, 0, -1, false, 2, 0, 0},
        {"flat blocks leave the ball alone", false, 0, 0, false, 1, 1, 0},
    };
    // On a ramp without jumps left, the ball turns back when it faces uphill with no steps, or
    // lands airborne: direction 2 becomes 0. Steps of zero or less then grow by one, 0 to 1 and -1
    // to 0, while the airborne ball keeps its 2. A jump left over, or a ball already heading down,
    // changes nothing.
    for (const RampCase& c : cases)
    {
        Board* board = Board::New(2, 1);
        BoardBlock* from = PlacedBlock(board, 0, 0, 0, 0);
        BoardBlock* ramp = PlacedBlock(board, 1, 0, 1, 2, c.ramp);
        Game::Ball* ball = NewBall();
        ASSERT_NE(ball, nullptr);
        board->Set(from, 0, 0);
        board->Set(ramp, 1, 0);
        // The arrival is queued on the ball's sequence, so one must exist before OnEnter. The
        // fields are written directly to give the exact state of the case without running any
        // other move.
        ball->m_Sequence = Game::StepSequence::New();
        ball->m_PreviousBlock = from;
        ball->m_CurrentBlock = ramp;
        ball->m_Jumps = c.jumps;
        ball->m_Steps = c.steps;
        ball->m_IsAirborne = c.airborne;
        ball->m_Direction = c.direction;
        // OnEnter is called directly, not through Enter, which takes a step first. The steps
        // column is therefore the count after that step has been taken.
        ScriptingExceptionPtr error = enginetests::CatchManaged([&] { ramp->OnEnter(ball); });
        ASSERT_EQ(error, nullptr) << c.label << ": " << enginetests::ExceptionMessage(error);
        EXPECT_EQ(ball->m_Direction, c.expectedDirection) << c.label;
        EXPECT_EQ(ball->m_Steps, c.expectedSteps) << c.label;
        EXPECT_EQ(ball->m_Jumps, c.jumps) << c.label;
        // One arrival is queued in each case, including the turned ones: rolling back changes the
        // ball's state here and adds no move of its own to the queue.
        EXPECT_EQ(StepKinds(ball), std::vector<std::string>{"EnterMove"}) << c.label;
    }
}

TEST_F(BoardRampTest, EnterMakesTheBlockCurrentAndLeaveQueuesTheExit)
{
    Board* board = Board::New(2, 1);
    BoardBlock* first = PlacedBlock(board, 0, 0, 0, 0);
    BoardBlock* second = PlacedBlock(board, 1, 0, 0, 0);
    board->Set(first, 0, 0);
    board->Set(second, 1, 0);
    Game::Ball* ball = NewBall();
    ASSERT_NE(ball, nullptr);
    ball->m_Sequence = Game::StepSequence::New();
    ball->m_CurrentBlock = first;
    ball->m_PreviousBlock = first;
    ball->m_Direction = 2;
    ball->m_Steps = 2;
    // Leave comes before Enter, and the sequence keeps that order, so the exit is played before
    // the arrival. The two blocks are flat, so the step count changes from 2 to 1 through Enter
    // alone.
    first->Leave(ball);
    second->Enter(ball);
    EXPECT_EQ(ball->get_PreviousBlock(), first);
    EXPECT_EQ(ball->get_CurrentBlock(), second);
    EXPECT_EQ(ball->get_Steps(), 1) << "entering consumes a step";
    EXPECT_EQ(StepKinds(ball), (std::vector<std::string>{"ExitMove", "EnterMove"}));
    for (BoardBlock* block : {first, second})
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { block->Enter(nullptr); })),
                  "System.NullReferenceException");
}

TEST_F(BoardRampTest, HopHeightFactorComparesWithTheBallsTarget)
{
    Board* board = Board::New(2, 1);
    BoardBlock* low = PlacedBlock(board, 0, 0, 1, 0);
    BoardBlock* high = PlacedBlock(board, 1, 0, 3, 0, false, 1);
    Game::Ball* ball = NewBall();
    ASSERT_NE(ball, nullptr);
    // With false the result is 0 and no ball is needed: the board has none yet, and the same call
    // with true raises.
    EXPECT_EQ(low->HopHeightFactor(false), 0.0f);
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { low->HopHeightFactor(true); })),
              "System.NullReferenceException")
        << "no ball on the board";
    // The ball is set through the field because the board has no start block, and SetBall does
    // nothing without one.
    board->m_Ball = ball;
    ball->m_TargetBlock = high;
    // Total heights count here, unlike in CanEnter: the target is 3 + 1 = 4 and the block is 1, a
    // difference of 3, so the factor is 0.5 + 0.5 * 3 = 2. From the target to itself the
    // difference is 0 and 0.5 remains.
    EXPECT_FLOAT_EQ(low->HopHeightFactor(true), 0.5f + 0.5f * 3.0f);
    EXPECT_FLOAT_EQ(high->HopHeightFactor(true), 0.5f);
    BoardBlock* extreme = PlacedBlock(board, 0, 0, kIntMin, 0);
    ball->m_TargetBlock = PlacedBlock(board, 0, 0, kIntMax, 0);
    // kIntMax - kIntMin is 4294967295, and half of that is about 2.1e9. In 32 bits the difference
    // would wrap to -1 and the factor would be tiny.
    EXPECT_GT(extreme->HopHeightFactor(true), 1e9f) << "the difference is taken in 64 bits";
}

// ---- Reset ----

TEST_F(BoardGridTest, ResetBlocksGoesRowByRowAndClearsSolved)
{
    Board* board = BuildBoard({"1;1;1", "1;1;1"}, {{1, ProbeBlock::ManagedClass()}});
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(g_GridLog.Count(GridCall::kInit), 6);
    EXPECT_EQ(g_GridLog.Count(GridCall::kRefresh), 6);
    // Drops the 6 init and 6 refresh entries, so that indexes 0 to 5 below are the resets alone.
    g_GridLog = GridLog{};
    // Solved is set first, so that the false after ResetBlocks shows a change and not the starting
    // value.
    board->MarkSolved();
    EXPECT_TRUE(board->get_Solved());
    board->ResetBlocks();
    EXPECT_FALSE(board->get_Solved()) << "an undo returns the board to an unsolved state";
    ASSERT_EQ(g_GridLog.count, 6);
    // x runs fastest: the whole of row 0 comes before row 1. Blocks whose reset depends on another
    // block's state would rely on this order.
    const std::pair<std::int32_t, std::int32_t> order[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(g_GridLog.calls[static_cast<std::size_t>(i)].kind, GridCall::kReset);
        EXPECT_EQ(g_GridLog.calls[static_cast<std::size_t>(i)].x, order[i].first) << i;
        EXPECT_EQ(g_GridLog.calls[static_cast<std::size_t>(i)].y, order[i].second) << i;
    }
}

TEST_F(BoardGridTest, ResetBlocksSkipsEmptyAndDestroyedCells)
{
    Board* board = Board::New(3, 1);
    auto* kept = static_cast<ProbeBlock*>(NewBlock(ProbeBlock::ManagedClass()));
    auto* gone = static_cast<ProbeBlock*>(NewBlock(ProbeBlock::ManagedClass()));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(gone, nullptr);
    // Init does not fill the grid, so Set has to follow. Cell (1, 0) is left null to give the
    // empty case between the two blocks.
    kept->Init(BlockData{0, 0, 1, 0, 0, 0}, board);
    gone->Init(BlockData{2, 0, 1, 0, 0, 0}, board);
    board->Set(kept, 0, 0);
    board->Set(gone, 2, 0);
    // The grid still holds a non-null reference to the block after this. ResetBlocks must
    // therefore ask the engine whether the object is alive; a plain pointer comparison would let
    // the destroyed block through and log a second reset.
    RazezAraruz::Object::DestroyImmediate(gone->get_gameObject());
    g_GridLog = GridLog{};
    board->ResetBlocks();
    ASSERT_EQ(g_GridLog.count, 1);
    EXPECT_EQ(g_GridLog.calls[0].x, 0);
}

// ---- Visuals: optional ----

TEST_F(BoardGridTest, PalettesComeFromTheWorldPaletteOrTheDefault)
{
    auto* world = RazezAraruz::ScriptableObject::CreateInstance<Game::WorldPalette>();
    auto* stone = RazezAraruz::ScriptableObject::CreateInstance<Game::ColorPalette>();
    auto* fallback = RazezAraruz::ScriptableObject::CreateInstance<Game::ColorPalette>();
    auto* level = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelData>();
    ASSERT_NE(world, nullptr);
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(fallback, nullptr);
    ASSERT_NE(level, nullptr);
    Track(world);
    Track(stone);
    Track(fallback);
    Track(level);
    // A palette is chosen by surface number: this one serves blocks whose m_Surface is 3, and the
    // block with surface 9 further down finds no match.
    stone->m_Surface = 3;
    RazezAraruz::Color red{};
    red.Construct(1, 0, 0, 1);
    stone->m_Colors->Add(red);
    world->m_BlockPalettes->Add(stone);
    level->m_WorldPalette = world;

    Board* board = Board::New(1, 1);
    // The level has to be on the board before Init, because Init looks up the palette through it
    // and stores the result in m_Palette.
    board->set_Level(level);
    BoardBlock* block = NewBlock<BoardBlock>();
    ASSERT_NE(block, nullptr);
    block->m_Surface = 3;
    block->m_DefaultPalette = fallback;
    block->Init(BlockData{0, 0, 1, 0, 0, 1}, board);
    EXPECT_EQ(block->m_Palette, stone);
    EXPECT_EQ(block->GetPalette(), stone);
    EXPECT_TRUE(RazezAraruz::Color::op_Equality(block->GetColor(), red))
        << "colour index 1 of the surface's palette";

    BoardBlock* other = NewBlock<BoardBlock>();
    other->m_Surface = 9;
    other->m_DefaultPalette = fallback;
    other->Init(BlockData{0, 0, 1, 0, 0, 0}, board);
    EXPECT_EQ(other->m_Palette, nullptr) << "no palette for surface 9";
    // The default stands in at the time of reading: m_Palette stays null and GetPalette returns
    // the fallback.
    EXPECT_EQ(other->GetPalette(), fallback);

    BoardBlock* bare = NewBlock<BoardBlock>();
    // This board has no level at all, so the lookup must also cope with a null level, not just
    // with a level that lacks the surface.
    bare->Init(BlockData{0, 0, 1, 0, 0, 0}, Board::New(1, 1));
    EXPECT_EQ(bare->GetPalette(), nullptr);
    EXPECT_TRUE(RazezAraruz::Color::op_Equality(bare->GetColor(), RazezAraruz::Color::get_white()))
        << "a block without palettes draws white";
}

TEST_F(BoardGridTest, RefreshAndTeardownSkipMissingVisuals)
{
    BoardBlock* block = NewBlock<BoardBlock>();
    ASSERT_NE(block, nullptr);
    block->Init(BlockData{0, 0, 1, 0, 0, 0}, Board::New(1, 1));
    EXPECT_EQ(block->m_Decoration, nullptr);
    EXPECT_EQ(enginetests::CatchManaged(
                  [&]
                  {
                      block->Refresh();
                      block->Teardown();
                  }),
              nullptr);

    // Views: null entries are skipped; without a decoration, Teardown leaves the views alone.
    GameObject* holder = NewGameObject("Views");
    ASSERT_NE(holder, nullptr);
    auto* view = static_cast<ProbeView*>(AddScript(*holder, ProbeView::ManagedClass())->GetInstance());
    view->m_Id = 1;
    // The null entry comes before the real view, so a refresh that stopped at the null, and not
    // just one that raised, would fail the count of 1.
    block->m_Views = scripting::List<Game::BlockView*>::New();
    block->m_Views->Add(nullptr);
    block->m_Views->Add(view);
    block->Refresh();
    EXPECT_EQ(g_GridLog.Count(GridCall::kSetup), 1);
    EXPECT_EQ(view->m_Block, block) << "the base Setup stores the block";
    block->Teardown();
    EXPECT_EQ(g_GridLog.Count(GridCall::kClear), 0);
}

TEST_F(BoardGridTest, DecorationIsInstantiatedUnderTheBlockAndTornDown)
{
    GameObject* prefabObject = NewGameObject("Decoration");
    ASSERT_NE(prefabObject, nullptr);
    auto* prefab = static_cast<Game::BlockDecoration*>(
        AddScript(*prefabObject, Game::BlockDecoration::ManagedClass())->GetInstance());
    ASSERT_NE(prefab, nullptr);
    // A position far from any cell, so that an instance which kept the prefab's position would be
    // noticed. The block is at x = 2 - 1 = 1 and y = 4 * 0.5 = 2, that is (1, 2, 0).
    prefab->get_transform()->set_position({7, 7, 7});

    Board* board = Board::New(3, 1);
    BoardBlock* block = NewBlock<BoardBlock>();
    ASSERT_NE(block, nullptr);
    block->m_DecorationPrefab = prefab;
    block->Init(BlockData{2, 0, 1, 4, 1, 0}, board);
    Game::BlockDecoration* decoration = block->m_Decoration;
    // Tests that the engine object is alive, which a non-null pointer alone does not show. The
    // same test at the end tells the destroyed decoration from a live one.
    ASSERT_TRUE(RazezAraruz::Object::op_Implicit(decoration));
    Track(decoration->get_gameObject());
    EXPECT_NE(decoration, prefab);
    EXPECT_EQ(decoration->get_transform()->get_parent(), block->get_transform());
    ExpectVector(decoration->get_transform()->get_position(), block->get_transform()->get_position(),
                 "the decoration sits on the block");

    GameObject* holder = NewGameObject("Views");
    auto* own = static_cast<ProbeView*>(AddScript(*holder, ProbeView::ManagedClass())->GetInstance());
    auto* decorative = static_cast<ProbeView*>(AddScript(*holder, ProbeView::ManagedClass())->GetInstance());
    // Both views sit on one holder object, so the ids are what tells their log entries apart.
    own->m_Id = 1;
    decorative->m_Id = 2;
    block->m_Views = scripting::List<Game::BlockView*>::New();
    block->m_Views->Add(own);
    decoration->m_Views = scripting::List<Game::BlockView*>::New();
    decoration->m_Views->Add(decorative);
    block->Refresh();
    ASSERT_EQ(g_GridLog.Count(GridCall::kSetup), 2);
    EXPECT_EQ(g_GridLog.calls[0].id, 1) << "the block's views first";
    EXPECT_EQ(g_GridLog.calls[1].id, 2);
    EXPECT_EQ(decorative->m_Block, block);

    g_GridLog = GridLog{};
    // Teardown runs in the reverse order of Refresh, decoration first and then the block's own
    // views. The log is emptied before it so that the indexes start at the first clear.
    block->Teardown();
    ASSERT_EQ(g_GridLog.Count(GridCall::kClear), 2);
    EXPECT_EQ(g_GridLog.calls[0].id, 2) << "the decoration's views are cleared first";
    EXPECT_EQ(g_GridLog.calls[1].id, 1);
    // Destroy takes effect at the end of a frame, so the decoration still counts as alive until
    // one has run.
    RunFrame(kFrameStep);
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(decoration)) << "the decoration is destroyed";
}

TEST_F(BoardGridTest, CachedTransformIsFetchedOnce)
{
    // A block on which Init has not run, so nothing has asked for the transform yet and the field
    // is still null. The first call fills it, and later calls return the stored pointer.
    BoardBlock* block = NewBlock<BoardBlock>();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->m_CachedTransform, nullptr);
    RazezAraruz::Transform* transform = block->get_CachedTransform();
    EXPECT_EQ(transform, block->get_transform());
    EXPECT_EQ(block->m_CachedTransform, transform);
    EXPECT_EQ(block->get_CachedTransform(), transform);
}
} // namespace
} // namespace gametests
