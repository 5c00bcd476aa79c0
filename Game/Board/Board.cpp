/*
 * Keeps a level's rectangular grid of blocks, does the direction arithmetic used to walk it, and
 * reads a cell's text parts into BlockData. Construct allocates the cells, and Set fills them one
 * at a time, noting the first start and goal blocks it meets. SetBall relies on that start block,
 * so it has to come after the start cell is set. Get raises for a cell outside the grid, while
 * Neighbour stays on the edge cell. The closing part describes these types to the scripting
 * runtime.
 */
#include "Game/Board/Board.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Core/SubscriptionSet.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// The position in this table is the direction's number: Parse returns the index and Name looks it
// up, so the order has to match the Direction enum and the names registered for it below.
constexpr const char* kDirectionNames[] = {"West", "North", "East", "South"};

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualsAscii(std::u16string_view text, const char* ascii)
{
    // The length test comes before text[i], so short text fails without a read past its end. The
    // final test refuses extra characters: "Westward" matches all of "West", but 4 is not 8. Case
    // counts.
    std::size_t i = 0;
    for (; ascii[i] != '\0'; ++i)
        if (i >= text.size() || text[i] != static_cast<char16_t>(ascii[i]))
            return false;
    return i == text.size();
}

[[noreturn]] void RaiseUnknownDirection(scripting::String* text)
{
    std::string utf8;
    scripting::StringToUtf8(text, utf8);
    const std::string message = "Requested value '" + utf8 + "' was not found in Direction.";
    scripting::Raise(scripting::ExceptionNewArgument(message.c_str(), "value"));
}

[[noreturn]] void RaiseIndexOutOfRange()
{
    scripting::Raise(scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), nullptr));
}

scripting::String* PartAt(scripting::Array* parts, std::size_t index)
{
    scripting::Object* element = scripting::ArrayGetReference(parts, index);
    if (element != nullptr && scripting::ObjectIsInstance(element, scripting::StringClass()) == nullptr)
        scripting::Raise(scripting::ExceptionNewArgument("A cell part is not a string.", "parts"));
    return static_cast<scripting::String*>(element);
}

// An inverted range shows in the result: with low 0 and high -1, a value of -1 gives 0 and a value
// of 0 gives -1. Neighbour meets this on an empty grid.
std::int32_t Clamp(std::int64_t value, std::int64_t low, std::int64_t high)
{
    // As the engine's integer clamp: the low bound first, then the high one.
    if (value < low)
        value = low;
    else if (value > high)
        value = high;
    return SaturateInt32(value);
}
} // namespace

// ---- Directions ----

std::int32_t Directions::FromSwipe(float x, float y)
{
    // Just the signs count, and zero falls on the negative side: (2, 1) gives 1, (2, 0) gives 2,
    // (0, 1) gives 0 and (0, 0) gives 3.
    if (x > 0.0f)
        return y > 0.0f ? 1 : 2;
    return y > 0.0f ? 0 : 3;
}

// Turning 3 by 2 gives 5 % 4 = 1. A sum of -1 stays -1, so the answer lies between -3 and 3.
std::int32_t Directions::Rotate(std::int32_t a, std::int32_t b)
{
    // The remainder of a 64-bit sum keeps the dividend's sign and always fits an int.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) + b) % 4);
}

std::int32_t Directions::Parse(scripting::String* text)
{
    if (text == nullptr)
        scripting::RaiseArgumentNull("value");
    const std::u16string_view value = Trimmed(std::u16string_view(
        scripting::StringChars(text), static_cast<std::size_t>(scripting::StringLength(text))));
    for (std::int32_t i = 0; i < 4; ++i)
        if (EqualsAscii(value, kDirectionNames[i]))
            return i;
    if (!value.empty() &&
        (value.front() == u'-' || value.front() == u'+' || (value.front() >= u'0' && value.front() <= u'9')))
    {
        // A number is accepted over the whole int range, not just 0 to 3: "7" gives 7, which
        // DirectionOffset treats as no movement. Text that starts like a number but does not parse
        // or fit ends in the same error as an unknown name.
        std::int64_t number = 0;
        if (scripting::ParseInteger(value, INT32_MIN, INT32_MAX, number) == scripting::NumberParseResult::kOk)
            return static_cast<std::int32_t>(number);
    }
    RaiseUnknownDirection(text);
}

scripting::String* Directions::Name(std::int32_t direction)
{
    if (direction >= 0 && direction < 4)
        return scripting::StringNew(kDirectionNames[direction]);
    return scripting::Int32ToString(direction);
}

// ---- BlockData ----

void BlockData::Construct(std::int32_t x, std::int32_t y, scripting::Array* parts)
{
    X = x;
    Y = y;
    // Parts are positional and may stop early: {"5", "2"} gives Type 5, Height 2, Facing 0 and
    // ColorIndex 0, and an empty array gives Type -1. A default covers a missing part, not one
    // that fails to parse.
    const std::size_t count = scripting::ArrayLength(parts);
    Type = count > 0 ? scripting::Int32Parse(PartAt(parts, 0)) : -1;
    Height = count > 1 ? scripting::Int32Parse(PartAt(parts, 1)) : 0;
    Facing = count > 2 ? Directions::Parse(PartAt(parts, 2)) : 0;
    ColorIndex = count > 3 ? scripting::Int32Parse(PartAt(parts, 3)) : 0;
}

// ---- Board ----

Board* Board::New(std::int32_t sizeX, std::int32_t sizeY)
{
    Board* board = NewObject<Board>();
    board->Construct(sizeX, sizeY);
    return board;
}

void Board::Construct(std::int32_t sizeX, std::int32_t sizeY)
{
    const std::intptr_t lengths[2] = {sizeX, sizeY};
    // Negative sizes raise OverflowException, as array creation does.
    m_Cells =
        scripting::ArrayNewMulti(scripting::ArrayClassOf(BoardBlock::ManagedClass(), 2), lengths, nullptr);
}

std::int32_t Board::get_SizeX()
{
    if (m_Cells == nullptr)
        scripting::RaiseNullReference();
    return static_cast<std::int32_t>(scripting::ArrayGetLength(m_Cells, 0));
}

std::int32_t Board::get_SizeY()
{
    if (m_Cells == nullptr)
        scripting::RaiseNullReference();
    return static_cast<std::int32_t>(scripting::ArrayGetLength(m_Cells, 1));
}

bool Board::InBounds(std::int32_t x, std::int32_t y)
{
    return x >= 0 && y >= 0 && x < get_SizeX() && y < get_SizeY();
}

BoardBlock* Board::Get(std::int32_t x, std::int32_t y)
{
    // The flat index alone would not catch a bad y: on a 3 by 4 grid (0, 5) gives index 5, which
    // is the cell (1, 1). The result is null for a cell not yet filled.
    if (!InBounds(x, y))
        RaiseIndexOutOfRange();
    // Row-major [x, y]: the last index varies fastest.
    const std::size_t index =
        static_cast<std::size_t>(x) * static_cast<std::size_t>(get_SizeY()) + static_cast<std::size_t>(y);
    return static_cast<BoardBlock*>(scripting::ArrayGetReference(m_Cells, index));
}

void Board::Set(BoardBlock* block, std::int32_t x, std::int32_t y)
{
    if (!InBounds(x, y))
        RaiseIndexOutOfRange();
    const std::size_t index =
        static_cast<std::size_t>(x) * static_cast<std::size_t>(get_SizeY()) + static_cast<std::size_t>(y);
    scripting::ArraySetReference(m_Cells, index, block);
    // The first start block and the first goal block win: a later one is stored in its cell but
    // does not replace the held one while that still tests true.
    if (!RazezAraruz::Object::op_Implicit(m_StartBlock) && IsA<StartBlock>(block))
        m_StartBlock = block;
    if (!RazezAraruz::Object::op_Implicit(m_GoalBlock) && IsA<GoalBlock>(block))
        m_GoalBlock = block;
}

void Board::SetBall(Ball* ball)
{
    // Without a start block the call does nothing, and even a null ball raises no error. m_Ball is
    // set before PlaceAt, so whatever that runs already finds the ball on the board.
    if (!RazezAraruz::Object::op_Implicit(m_StartBlock))
        return;
    if (ball == nullptr)
        scripting::RaiseNullReference();
    m_Ball = ball;
    ball->PlaceAt(m_StartBlock);
}

BoardBlock* Board::Neighbour(BoardBlock* block, std::int32_t direction)
{
    // At the border the clamp leads back to the block's own cell: on a board 5 wide, X 4 going
    // East gives 5, clamped to 4. A walk therefore has to notice that it got the same cell again,
    // since null does not mark the edge. An unknown direction stays put in the same way.
    if (block == nullptr)
        scripting::RaiseNullReference();
    // Called once per pass of every walk: the grid's lengths are read once per cell array (Get would
    // read them three times more each call); the checks and the answer are Get's.
    if (m_Cells != m_SizedCells || m_Cells == nullptr)
    {
        // A null m_Cells comes here as well, so that get_SizeX raises for it. m_SizedCells is
        // written last, once both lengths are known.
        m_SizedX = get_SizeX();
        m_SizedY = get_SizeY();
        m_SizedCells = m_Cells;
    }
    const std::int64_t sizeX = m_SizedX;
    const std::int64_t sizeY = m_SizedY;
    const GridOffset offset = DirectionOffset(direction);
    // The sum is taken in 64 bits, so a block whose X is the largest int does not wrap round to a
    // negative cell.
    const std::int32_t x = Clamp(static_cast<std::int64_t>(block->get_X()) + offset.dx, 0, sizeX - 1);
    const std::int32_t y = Clamp(static_cast<std::int64_t>(block->get_Y()) + offset.dy, 0, sizeY - 1);
    // Only an empty grid leaves a cell outside (clamped to −1).
    if (x < 0 || y < 0 || x >= sizeX || y >= sizeY)
        RaiseIndexOutOfRange();
    const std::size_t index =
        static_cast<std::size_t>(x) * static_cast<std::size_t>(sizeY) + static_cast<std::size_t>(y);
    return scripting::ArrayData<BoardBlock*>(m_Cells)[index];
}

void Board::ResetBlocks()
{
    // The board goes back to a state before the goal was reached (an undo may come while the
    // winning move still plays), so it is no longer solved.
    m_Solved = false;
    const std::int32_t sizeX = get_SizeX();
    const std::int32_t sizeY = get_SizeY();
    for (std::int32_t y = 0; y < sizeY; ++y)
        for (std::int32_t x = 0; x < sizeX; ++x)
            if (BoardBlock* block = Get(x, y); RazezAraruz::Object::op_Implicit(block))
                block->ResetBlock();
}

GridOffset Board::DirectionOffset(std::int32_t direction)
{
    // North is -1 in grid y although WorldVector gives it +z, because grid y grows against world
    // z.
    switch (direction)
    {
        case 0:
            return {-1, 0};
        case 1:
            return {0, -1};
        case 2:
            return {1, 0};
        case 3:
            return {0, 1};
        default:
            return {0, 0};
    }
}
} // namespace Game

using Game::BlockData;
using Game::Board;
using Game::Direction;
using Game::Directions;

SCRIPTING_VALUE_TYPE(Game::Direction, Game::kGameNamespace, "Direction", Game::kGameImageName)
{
    builder.Value("West", static_cast<std::int64_t>(Direction::West));
    builder.Value("North", static_cast<std::int64_t>(Direction::North));
    builder.Value("East", static_cast<std::int64_t>(Direction::East));
    builder.Value("South", static_cast<std::int64_t>(Direction::South));
}

namespace Game
{
// The member list is read here with this macro set and again in the registration body with
// SCRIPTING_MEMBERS_REGISTER, so a member added to the .inc reaches both places.
#define SCRIPTING_MEMBERS_DEFINE GridOffset
#include "Game/Board/GridOffset.members.inc"
} // namespace Game

SCRIPTING_VALUE_TYPE(Game::GridOffset, Game::kGameNamespace, "GridOffset", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/GridOffset.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE BlockData
#include "Game/Board/BlockData.members.inc"
} // namespace Game

SCRIPTING_VALUE_TYPE(Game::BlockData, Game::kGameNamespace, "BlockData", Game::kGameImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BlockData.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE Directions
#include "Game/Board/Directions.members.inc"
} // namespace Game

SCRIPTING_CLASS(Directions, Game::kGameNamespace, "Directions", Game::kGameImageName)
{
    // Abstract and sealed together are how .NET metadata marks a static class.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Directions.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE Board
#include "Game/Board/Board.members.inc"
} // namespace Game

SCRIPTING_CLASS(Board, Game::kGameNamespace, "Board", Game::kGameImageName)
{
    // m_Cells is a BoardBlock[,]: its field carries that array class, so the class exists once the
    // game's classes are described (and the collector scans the field as a reference either way).
    scripting::detail::AddField(builder.Record(), "m_Cells",
                                &scripting::ArrayClassOf(Game::BoardBlock::ManagedClass(), 2)->m_Type,
                                scripting::kFieldPrivate, scripting::detail::MemberOffset(&Board::m_Cells));
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Board.members.inc"
}

// The payload types of the board's events (the loader's, the screens' and the level select's).
GAME_TYPED_SUBSCRIPTIONS(Game::CardData*);
GAME_TYPED_SUBSCRIPTIONS(Game::LevelData*);
GAME_TYPED_SUBSCRIPTIONS(Game::LevelList*);
GAME_TYPED_SUBSCRIPTIONS(Game::Board*);
