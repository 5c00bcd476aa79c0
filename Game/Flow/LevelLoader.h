#pragma once
// The level loader: it parses a level's layout and hand texts completely (any error raises before a
// block exists, naming the level and the cell or entry), builds the board from the block list's
// prefabs under its own transform with a border all around, places the ball, deals the hand, keeps
// the selection, the undo stack and the move and restart counts with an event for every change,
// answers the analytics report and the navigation over the worlds, registers the level console
// commands, and runs the gameplay card play (PlayCard) and Stop when leaving gameplay.
//
// The board, selected card, hand, undo stack, start time and move count can also be set from
// outside (a restored session, the tests); a setter only stores the value and raises no event.
//
// Layout text: lines at '\n' (each trimmed of spaces, tabs and '\r'; empty lines dropped), cells at
// ';', parts at ','. The width is the first line's cell count. The border type is the index of
// m_BorderBlock in the block list: a border row before the first line and after the last, whose
// cells 1 to width + 1 carry the border type with height −6 and whose cell 0 is the bare border type;
// every text line gets a bare border cell at its start and its end. Cells past width + 2 are ignored;
// the cells a short line lacks get the default record (type 0) at their own cell. A board side is at
// most kMaxBoardSide cells.
//
// Hand text: entries at ';', each "jumps[,steps]" (one number: 0 steps); ids 0, 1, ... in text order.
//
// Names: the board model's (CardData, Ball.Play, Ball.SetBlock, Board.ResetBlocks).
//
// Bad input: a non-numeric part raises FormatException and an unknown direction name
// ArgumentException, both before anything is built, with a message naming the level and the cell. A
// missing block list or border block, a type outside the block list, a null prefab, a level with no
// start block or a missing ball prefab refuses the level with an error naming it; nothing half-built
// stays (Load answers false).
//
// The ball's console command is unregistered by Unload before the ball is destroyed: destruction is
// deferred to the end of the frame, and a rebuild in the same frame registers the new ball's command
// under the same name.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Board/Board.h"
#include "Game/Core/EventBehaviour.h"
#include "Game/Core/GameEvent.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct Ball;
struct BlockList;
struct LevelList;
struct LevelSelectData;
struct WorldData;
struct LoadLevelCommand;
struct ListLevelsCommand;
struct BoardBlock;
struct CardData;
struct GameEvent;
struct LevelData;

// One undo record: the block the ball stood on before the move and the card played. Its text form
// names the block's grid cell (its world x and z, rounded) and the card:
// "undo to (3, -1) of card 7 (2 jumps, 0 steps)"; a missing block or card reads "none".
struct UndoData : scripting::Object
{
    SCRIPTING_OBJECT(UndoData, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/UndoData.members.inc"

    static constexpr const char* kTextFormat = "undo to %s of card %s";

    static UndoData* New(BoardBlock* block, CardData* card);
};

inline BoardBlock* UndoData::get_PrevPosition()
{
    return m_PrevPosition;
}
inline CardData* UndoData::get_Card()
{
    return m_Card;
}

struct LevelLoader : EventBehaviour
{
    SCRIPTING_OBJECT(LevelLoader, EventBehaviour)

    using CardRemovedEvent = GameEventOf<CardData*, bool>;

    static constexpr std::int32_t kBorderHeight = -6;
    static constexpr std::int32_t kMaxBoardSide = 256;
    static constexpr std::int32_t kUndoEmptySound = 2;
    static constexpr std::int32_t kUndoSound = 225;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/LevelLoader.members.inc"

    // The next card id, incremented (the add-card command's).
    std::int32_t TakeNextCardId()
    {
        return m_NextCardId++;
    }
    GameEventOf<Board*>* get_LevelLoaded()
    {
        return m_LevelLoaded;
    }
    GameEvent* get_LevelUnloaded()
    {
        return m_LevelUnloaded;
    }
    GameEvent* get_HandChanged()
    {
        return m_HandChanged;
    }
    GameEvent* get_MoveFinished()
    {
        return m_MoveFinished;
    }
    GameEventOf<UndoData*>* get_Undone()
    {
        return m_Undone;
    }
    GameEventOf<CardData*>* get_CardAdded()
    {
        return m_CardAdded;
    }
    CardRemovedEvent* get_CardRemoved()
    {
        return m_CardRemoved;
    }
    GameEventOf<CardData*>* get_SelectedCardChanged()
    {
        return m_SelectedCardChanged;
    }
    GameEvent* get_HistoryChanged()
    {
        return m_HistoryChanged;
    }
    LevelSelectData* get_Worlds()
    {
        return m_Worlds;
    }
    WorldData* get_ConsoleLevels()
    {
        return m_ConsoleLevels;
    }

    // Navigation over the worlds from the loaded level (null without worlds or a level).
    LevelData* PreviousLevel();
    LevelData* NextLevel();
    LevelData* NextInMainList();
    LevelList* NextWorld(LevelList* world);

    // The index of the border block in the block list; -1 when either is missing or it is not listed.
    std::int32_t BorderType();
    // The layout text as cell records (BlockData[,] indexed [column, row]) with the border added;
    // raises FormatException / ArgumentException naming the level and the cell for bad text, and
    // InvalidOperationException when the loader has no border type.
    scripting::Array* ParseLayout(scripting::String* layout, scripting::String* levelName);
    // The record of cell (x, y) of a parsed layout; IndexOutOfRangeException outside it.
    static BlockData LayoutCell(scripting::Array* cells, std::int32_t x, std::int32_t y);
    // The hand text as cards with ids 0, 1, ...: "jumps,steps" entries separated by ';' (one number:
    // 0 steps). Raises FormatException for a non-number, naming the level and the entry.
    scripting::List<CardData*>* ParseHand(scripting::String* hand, scripting::String* levelName);
    bool Load(LevelData* level)
    {
        return Load(level, false);
    }
    bool RemoveCard(CardData* card)
    {
        return RemoveCard(card, false);
    }
    void Unload()
    {
        Unload(false, false);
    }

private:
    // RemoveCard's work; the hand-changed event only when `announceHand`.
    bool Take(CardData* card, bool flag, bool announceHand);
    // Every card taken with the flag, announced one by one (no hand-changed event); true when the
    // hand held any.
    bool TakeAll(bool flag);
    void EnsureState();
    bool Refuse(LevelData* level, const char* reason);
    bool CheckCells(LevelData* level, scripting::Array* cells);
    bool Build(LevelData* level, scripting::Array* cells);
    void Deal(scripting::List<CardData*>* cards);
    void DestroyBuilt(Board* board, Ball* ball, scripting::List<RazezAraruz::GameObject*>* made,
                      bool immediate);
    // Unload's tear-down of the built level: every live block cleans up and its game object is
    // destroyed (at once when `immediate`, else at the end of the frame), then the ball; the board
    // and the ball are dropped first, so nothing reaches them while they go.
    void DestroyBoard(bool immediate);
};

inline Board* LevelLoader::get_Board()
{
    return m_Board;
}
inline void LevelLoader::set_Board(Board* board)
{
    m_Board = board;
}
inline Ball* LevelLoader::get_Ball()
{
    return m_Ball;
}
inline LevelData* LevelLoader::get_Level()
{
    return m_Level;
}
inline scripting::List<CardData*>* LevelLoader::get_Hand()
{
    return m_Hand;
}
inline void LevelLoader::set_Hand(scripting::List<CardData*>* hand)
{
    m_Hand = hand;
}
inline scripting::List<UndoData*>* LevelLoader::get_UndoStack()
{
    return m_UndoStack;
}
inline void LevelLoader::set_UndoStack(scripting::List<UndoData*>* stack)
{
    m_UndoStack = stack;
}
inline std::int32_t LevelLoader::get_MoveCount()
{
    return m_MoveCount;
}
inline void LevelLoader::set_MoveCount(std::int32_t count)
{
    m_MoveCount = count;
}
inline std::int32_t LevelLoader::get_RestartCount()
{
    return m_RestartCount;
}
inline std::int32_t LevelLoader::get_NextCardId()
{
    return m_NextCardId;
}
inline void LevelLoader::set_NextCardId(std::int32_t id)
{
    m_NextCardId = id;
}
inline scripting::Array* LevelLoader::ParseLayout(scripting::String* layout)
{
    return ParseLayout(layout, nullptr);
}
inline scripting::List<CardData*>* LevelLoader::ParseHand(scripting::String* hand)
{
    return ParseHand(hand, nullptr);
}
inline CardData* LevelLoader::get_SelectedCard()
{
    return m_SelectedCard;
}
inline void LevelLoader::set_SelectedCard(CardData* card)
{
    m_SelectedCard = card;
}
inline float LevelLoader::get_LevelStartTime()
{
    return m_LevelStartTime;
}
inline void LevelLoader::set_LevelStartTime(float time)
{
    m_LevelStartTime = time;
}
} // namespace Game
