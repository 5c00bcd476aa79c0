#pragma once
// The state of the game controller's machine in which a level is played (120). It owns a nested
// machine of the five move phases (MoveStates.h) and sequences them: choose a move, run it, then by
// the result choose again, fail, or complete the level; a restart passes through the reset state.
// It listens to the head-up display (its first button asks for the menu, its third restarts) and to
// the loader's undo, polls back and restart, and reports upwards through its own events, to which
// the game controller answers.
//
// A card an undo returns to the hand while the ball runs or after a failed move is kept as the
// pending card and selected, silently, the next time the move choice starts; an undo during the
// move choice lets the move choice select it itself (its CardRestored clears the pending card).
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/StateMachine.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct CardData;
struct HudScreen;
struct LevelCompleteState;
struct LevelData;
struct LevelLoader;
struct LevelResetState;
struct MoveChoiceState;
struct MoveFailedState;
struct MoveRunState;
struct UndoData;

struct GameplayState : GameState
{
    SCRIPTING_OBJECT(GameplayState, GameState)

    static constexpr std::int32_t kId = 120;
    static constexpr std::int32_t kResetSound = 1;
    static constexpr std::int32_t kOnwardSound = 4;
    static constexpr std::int32_t kMenuSound = 226;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/GameplayState.members.inc"

    static GameplayState* New();
    MoveChoiceState* get_MoveChoice()
    {
        return m_MoveChoice;
    }
    MoveRunState* get_MoveRun()
    {
        return m_MoveRun;
    }
    LevelCompleteState* get_LevelComplete()
    {
        return m_LevelComplete;
    }
    MoveFailedState* get_MoveFailed()
    {
        return m_MoveFailed;
    }
    LevelResetState* get_LevelReset()
    {
        return m_LevelReset;
    }
    CardData* get_PendingCard()
    {
        return m_PendingCard;
    }
    CardData* get_RunningCard()
    {
        return m_RunningCard;
    }
};

inline GameEvent* GameplayState::get_MenuRequested()
{
    return m_MenuRequested;
}
inline GameEvent* GameplayState::get_NextLevelRequested()
{
    return m_NextLevelRequested;
}
inline GameEventOf<LevelData*>* GameplayState::get_LevelRequested()
{
    return m_LevelRequested;
}
inline GameEvent* GameplayState::get_RestartRequested()
{
    return m_RestartRequested;
}
inline GameEvent* GameplayState::get_NextWorldRequested()
{
    return m_NextWorldRequested;
}
inline GameEvent* GameplayState::get_EndRequested()
{
    return m_EndRequested;
}
inline void GameplayState::ClearPendingCard()
{
    m_PendingCard = nullptr;
}
} // namespace Game
