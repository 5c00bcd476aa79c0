#pragma once
// The gameplay head-up display and its buttons.
//
// - PaletteButton: a menu button with a colour group tinted by ApplyPalette.
// - HudButton: a panel around a palette button; SetEnabled makes the button interactable or not and
//   dims its fader (alpha 1 enabled, 0.5 disabled); ApplyPalette tints the button's group and the
//   listed graphics in the palette's button colour.
// - HudScreen: three buttons raising FirstButtonPressed, UndoPressed and ThirdButtonPressed (focus
//   sound 0 unless the input kit suppresses it), the level's identifier in a name frame (hidden for
//   an empty identifier) and a completed mark. Undo is enabled exactly while the running loader's
//   undo stack holds a record: refreshed at Start, on every history change, and off when a board
//   loads. Eleven taps on the title while the completed mark shows turn developer mode on (and every
//   tap after). A missing palette leaves the colours as they were.
//
// Threads: main thread only.

#include "Game/Board/Board.h"
#include "Game/Screens/SoundButton.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace TextMesh
{
struct TMP_TextBase;
}

namespace Game
{
struct Board;

struct PaletteButton : MenuButton
{
    SCRIPTING_OBJECT(PaletteButton, MenuButton)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/PaletteButton.members.inc"
};

struct HudButton : MenuPanel
{
    SCRIPTING_OBJECT(HudButton, MenuPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/HudButton.members.inc"

    static constexpr float kEnabledAlpha = 1.0f;
    static constexpr float kDisabledAlpha = 0.5f;
};

inline PaletteButton* HudButton::get_Button()
{
    return m_Button;
}

struct HudScreen : MenuScreen
{
    SCRIPTING_OBJECT(HudScreen, MenuScreen)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/HudScreen.members.inc"

    static constexpr std::int32_t kDeveloperTaps = 10; // counted taps beyond this enable developer mode
    static constexpr float kInsetShift = 70.0f;

    std::int32_t get_TapCount()
    {
        return m_TapCount;
    }

    void SubscribeButton(MenuButton* button, ListenerMaker<HudScreen> onClick);
};

inline GameEvent* HudScreen::get_FirstButtonPressed()
{
    return m_FirstButtonPressed;
}
inline GameEvent* HudScreen::get_UndoPressed()
{
    return m_UndoPressed;
}
inline GameEvent* HudScreen::get_ThirdButtonPressed()
{
    return m_ThirdButtonPressed;
}
inline void HudScreen::OnFirstClicked()
{
    m_FirstButtonPressed->Raise();
}
inline void HudScreen::OnUndoClicked()
{
    m_UndoPressed->Raise();
}
inline void HudScreen::OnThirdClicked()
{
    m_ThirdButtonPressed->Raise();
}

// Plays the focus sound 0 unless the input kit suppresses it.
void PlayFocusSound();
// Records in `subscriptions` the target's focus handler OnFocus(MenuButton*) (its managed
// "OnButtonFocus") as a listener of the button's enter and selection events and, with a handler,
// the listener `onClick` makes for the target as a listener of its clicks. Nothing for a missing
// button.
template <auto OnFocus, class Target>
void SubscribeButtonEvents(SubscriptionSet* subscriptions, Target* target, MenuButton* button,
                           ListenerMaker<Target> onClick)
{
    if (!Live(button))
        return;
    subscriptions->SubscribeMethod<OnFocus>(button->get_ButtonEventA(), target);
    subscriptions->SubscribeMethod<OnFocus>(button->get_ButtonEventC(), target);
    if (onClick != nullptr)
        subscriptions->SubscribeMethod(button->get_Clicked(), target, onClick);
}
} // namespace Game
