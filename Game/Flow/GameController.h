#pragma once
// The level scene's game controller: the top machine of a level's life. LevelLoadState (100) builds
// the chosen level, GameplayState (120) runs it, LevelExitState (190) tears it down. Every way into
// a level goes through PlayLevel; both transient states raise Done inside their own enter hook, so a
// whole PlayLevel (exit, load, enter gameplay) completes within the call.
//
// PlayLevel with no level replays the current one; with no level ever chosen it logs and does
// nothing. Leaving for the menu loads the menu scene and, once it is loaded, hands the current level
// to the new menu controller; leaving for the end ends this behaviour and loads the end scene. A
// scene-loaded handler that finds the menu system or its controller gone logs once and is skipped.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/StateMachine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct GameplayState;
struct LevelData;

struct LevelLoadState : GameState
{
    SCRIPTING_OBJECT(LevelLoadState, GameState)

    static constexpr std::int32_t kId = 100;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/LevelLoadState.members.inc"

    static LevelLoadState* New();
};

inline GameEvent* LevelLoadState::get_Done()
{
    return m_Done;
}

struct LevelExitState : GameState
{
    SCRIPTING_OBJECT(LevelExitState, GameState)

    static constexpr std::int32_t kId = 190;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/LevelExitState.members.inc"

    static LevelExitState* New();
};

inline GameEvent* LevelExitState::get_Done()
{
    return m_Done;
}
inline void LevelExitState::SetRestart(bool restart)
{
    m_IsRestart = restart;
}

struct GameController : StatefulBehaviour
{
    SCRIPTING_OBJECT(GameController, StatefulBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/GameController.members.inc"

    GameplayState* get_GameplayState()
    {
        return m_GameplayState;
    }

private:
    void EnsureEvents();
    void SubscribeGameplay(bool subscribe);
};

inline LevelData* GameController::get_CurrentLevel()
{
    return m_CurrentLevel;
}
inline void GameController::set_CurrentLevel(LevelData* level)
{
    m_CurrentLevel = level;
}
} // namespace Game
