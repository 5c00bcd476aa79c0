#pragma once
// The five move phases a played level runs inside the gameplay state (GameplayState.h), each
// reporting through its own events; the gameplay state owns every transition.
//
// - MoveChoiceState (121): the player picks a card of the hand and a direction by touch, swipe or
//   controller; Confirm raises MoveChosen (card, direction) or, lacking either, deals the hand as a
//   hint.
// - MoveRunState (122): the ball carries out the move (the record goes on the undo stack first); the
//   card leaves the hand when the move ends. An undo while the ball runs stops it and takes the move
//   back. Done either way.
// - MoveFailedState (123): the ball was lost or the hand ran out; the tip shows until an undo.
// - LevelCompleteState (124): the result (the undo stack's length) is saved, achievements and
//   analytics reported; at 1.0 s the results show (unless a next level follows), at 2.4 s the next
//   level is asked for, or a level marked to skip the screen ends at once through EndChosen, or the
//   level-complete screen is offered. The screen's buttons are inert after the first press.
// - LevelResetState (125): a pause of 1.2 s before a restart; Done once.
//
// The panels are the level scene's layout's (GameplayLayout, through GameRoot.LevelSession): one that
// is missing is logged once per state and the state goes on without it. Timers count from 0 at each
// entry and advance after the same frame's checks.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/StateMachine.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct Ball;
struct CardData;
struct GameplayLayout;
struct HandView;
struct HintScreen;
struct HudScreen;
struct LevelCompleteScreen;
struct LevelData;
struct LevelLoader;
struct MenuPanel;
struct SwipeScreen;
struct UndoData;

enum MoveStateId : std::int32_t
{
    kMoveChoiceStateId = 121,
    kMoveRunStateId = 122,
    kMoveFailedStateId = 123,
    kLevelCompleteStateId = 124,
    kLevelResetStateId = 125,
};

struct MoveChoiceState : GameState
{
    SCRIPTING_OBJECT(MoveChoiceState, GameState)

    using MoveChosenEvent = GameEventOf<CardData*, std::int32_t>;

    static constexpr std::int32_t kNoDirection = -1;
    static constexpr std::int32_t kConfirmImpact = 1;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/MoveChoiceState.members.inc"
    bool m_MissingLogged;

    static MoveChoiceState* New();
    CardData* get_SelectedCard()
    {
        return m_SelectedCard;
    }
    std::int32_t get_Direction()
    {
        return m_Direction;
    }

private:
    void UpdateSwipeEnabled();
    bool LoaderLive();
};

inline auto MoveChoiceState::get_MoveChosen() -> MoveChosenEvent*
{
    return m_MoveChosen;
}
inline GameEvent* MoveChoiceState::get_CardRestored()
{
    return m_CardRestored;
}
inline void MoveChoiceState::OnCardClicked(CardData* card)
{
    SelectCard(card, false);
}

struct MoveRunState : GameState
{
    SCRIPTING_OBJECT(MoveRunState, GameState)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/MoveRunState.members.inc"
    bool m_MissingLogged;

    static MoveRunState* New();

private:
    void StartMove();
};

inline GameEvent* MoveRunState::get_Done()
{
    return m_Done;
}

struct MoveFailedState : GameState
{
    SCRIPTING_OBJECT(MoveFailedState, GameState)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/MoveFailedState.members.inc"
    bool m_MissingLogged;

    static MoveFailedState* New();
};

inline GameEvent* MoveFailedState::get_Done()
{
    return m_Done;
}

struct LevelCompleteState : GameState
{
    SCRIPTING_OBJECT(LevelCompleteState, GameState)

    static constexpr float kResultsTime = 1.0f;
    // What follows the screen's hiding.
    enum class Onward
    {
        kLevelPicked,
        kEnd,
        kRetry,
        kNextWorld,
    };
    static constexpr float kFinishTime = 2.4f;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/LevelCompleteState.members.inc"
    bool m_MissingLogged;

    static LevelCompleteState* New();
    SubscriptionSet* get_ScreenSubscriptions()
    {
        return m_ScreenSubscriptions;
    }

private:
    // Drops the screen's subscriptions, hides it and runs the onward action once it has hidden.
    void HideScreenThen(Onward onward);
    void Report();
};

inline GameEvent* LevelCompleteState::get_NextLevelReady()
{
    return m_NextLevelReady;
}
inline GameEventOf<LevelData*>* LevelCompleteState::get_LevelPicked()
{
    return m_LevelPicked;
}
inline GameEvent* LevelCompleteState::get_EndChosen()
{
    return m_EndChosen;
}
inline GameEvent* LevelCompleteState::get_RetryChosen()
{
    return m_RetryChosen;
}
inline GameEvent* LevelCompleteState::get_NextWorldChosen()
{
    return m_NextWorldChosen;
}

struct LevelResetState : GameState
{
    SCRIPTING_OBJECT(LevelResetState, GameState)

    static constexpr float kPause = 1.2f;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/LevelResetState.members.inc"
    bool m_MissingLogged;

    static LevelResetState* New();
};

inline GameEvent* LevelResetState::get_Done()
{
    return m_Done;
}

// Starts the music's fade-out when the game root has audio volumes with a music player.
void FadeOutRootMusic();
} // namespace Game
