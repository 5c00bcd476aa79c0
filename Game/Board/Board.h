#pragma once
// The board grid: directions, a cell's block data, and the Board that owns a level's grid of blocks.
//
// Directions are ints 0 to 3 (West −x, North +z, East +x, South −z); grid y grows toward world −z.
// One cell is one world unit, one height level 0.5 units, and the grid is centred on the board's
// parent. Board is a plain managed object made by the level loader; every cell holds a block once
// the level is built, so Neighbour never answers null for a built level.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Game
{
struct Ball;
struct BoardBlock;
struct LevelData;

enum class Direction : std::int32_t
{
    West = 0,
    North = 1,
    East = 2,
    South = 3,
};

struct GridOffset
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/GridOffset.members.inc"
};

// The static class "Directions".
struct Directions : scripting::Object
{
    SCRIPTING_OBJECT(Directions, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Directions.members.inc"
};

inline std::int32_t Directions::Opposite(std::int32_t direction)
{
    switch (direction)
    {
        case 1:
            return 3;
        case 2:
            return 0;
        case 3:
            return 1;
        default:
            return 2;
    }
}
inline RazezAraruz::Vector3 Directions::WorldVector(std::int32_t direction)
{
    switch (direction)
    {
        case 0:
            return {-1.0f, 0.0f, 0.0f};
        case 1:
            return {0.0f, 0.0f, 1.0f};
        case 2:
            return {1.0f, 0.0f, 0.0f};
        case 3:
            return {0.0f, 0.0f, -1.0f};
        default:
            return {0.0f, 0.0f, 0.0f};
    }
}

// One cell's data: six ints in stored order.
struct BlockData
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BlockData.members.inc"
};

struct Board : scripting::Object
{
    SCRIPTING_OBJECT(Board, scripting::Object)

    scripting::Array* m_Cells; // BoardBlock[,], indexed [x, y]
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Board.members.inc"
    // Not managed fields: the grid's lengths as Neighbour last read them, for the cell array
    // m_SizedCells (an array's lengths never change; the word keeps that array alive, as the board is
    // scanned whole, so no other array can take its address while it is kept here).
    scripting::Array* m_SizedCells;
    std::int32_t m_SizedX;
    std::int32_t m_SizedY;

    // A board of sizeX × sizeY empty cells; a negative size raises OverflowException.
    static Board* New(std::int32_t sizeX, std::int32_t sizeY);
};

inline LevelData* Board::get_Level()
{
    return m_Level;
}
inline void Board::set_Level(LevelData* level)
{
    m_Level = level;
}
inline bool Board::get_Solved()
{
    return m_Solved;
}
inline Ball* Board::get_Ball()
{
    return m_Ball;
}
inline BoardBlock* Board::get_StartBlock()
{
    return m_StartBlock;
}
inline BoardBlock* Board::get_GoalBlock()
{
    return m_GoalBlock;
}
inline void Board::MarkSolved()
{
    m_Solved = true;
}
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::BlockData)
SCRIPTING_DECLARE_VALUE_TYPE(Game::Direction)
SCRIPTING_DECLARE_VALUE_TYPE(Game::GridOffset)
