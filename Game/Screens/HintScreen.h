#pragma once
// The hint screen: it teaches a level's first move. A game state hands it a hint template
// (SetPendingHint); 1.3 s later (counted while the screen is visible) the screen makes the hint panel
// under its own transform, hidden when the player is dragging at that moment, and from then on shows
// the hint after 1.5 s without the awaited input and hides it when the player acts. No hint shows once
// the level's first move is made (the running loader's undo stack is not empty).
//
// - HintPanel: a panel of a kind (1 waits for a swipe, 2 for a card selection, 3 only for the first
//   move; other kinds are made but never shown or hidden by the screen) with parts shown and hidden
//   with it. Its Start runs once: the screen starts a new hint at once and sets its visibility, which
//   the engine's own Start message in a later frame would otherwise undo.
// - HintScreen: also owns a separate tip panel the gameplay states show and hide (ShowTip).
//
// The swipe screen and the hand view are the level scene's; the gameplay layout hands them over
// before it starts the screen (SetPanels). The undo stack is read through the screens' hooks.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Screens/MenuPanel.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct Board;
struct HandView;
struct SwipeScreen;

struct HintPanel : MenuPanel
{
    SCRIPTING_OBJECT(HintPanel, MenuPanel)

    static constexpr std::int32_t kSwipeHint = 1;
    static constexpr std::int32_t kCardHint = 2;
    static constexpr std::int32_t kFirstMoveHint = 3;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/HintPanel.members.inc"

private:
    void SetPartsVisible(bool visible);
};

inline std::int32_t HintPanel::get_Kind()
{
    return m_Kind;
}

struct HintScreen : MenuScreen
{
    SCRIPTING_OBJECT(HintScreen, MenuScreen)

    static constexpr float kCreateDelay = 1.3f;   // seconds from SetPendingHint to the hint's creation
    static constexpr float kShowCountdown = 1.5f; // idle seconds before a hint shows

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/HintScreen.members.inc"

    HintPanel* get_Hint()
    {
        return m_Hint;
    }
    HintPanel* get_Pending()
    {
        return m_Pending;
    }
    bool get_Created()
    {
        return m_Created;
    }
    MenuPanel* get_TipPanel()
    {
        return m_TipPanel;
    }

private:
    bool IsDragging();
    bool HasSelectedCard();
    // The running level's undo stack is empty (true without a level: nothing was played).
    bool NoMoveMade();
    // Counts the hint down while hidden and the awaited input is absent; shows it when due and no
    // move was made; restarts the countdown and hides the hint while `acting`.
    void StepIdleHint(bool acting);
};

inline GameEvent* HintScreen::get_Dismissed()
{
    return m_Dismissed;
}
} // namespace Game
