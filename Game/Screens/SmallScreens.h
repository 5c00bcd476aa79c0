#pragma once
// Small interface classes the game states and layouts use:
//
// - DialogScreen: two buttons; button A raises OptionAChosen, button B OptionBChosen. Showing it
//   clears the event system's selection.
// - BarsScreen: a top and a bottom bar scaled vertically by an opening in 0..1 that moves toward its
//   target at 2 per second while the panel is visible (a full open or close takes 0.5 s; an
//   overshoot lands on the target).
// - ControllerHint: the pointer hint or the gamepad hint, by the input kit's last active controller
//   (type 2 is the gamepad); it listens while enabled, through a weak handle.
// - IconPanel: an image given its sprite when the panel starts.
// - PlainScreen: a screen of no behaviour of its own; ResetRectPosition places a panel's rect at its
//   parent's origin with a zero size (its scale untouched).
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Screens/MenuPanel.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Sprite;
struct Transform;
namespace UI
{
struct Image;
}
} // namespace RazezAraruz

namespace Game
{
struct DialogScreen : MenuScreen
{
    SCRIPTING_OBJECT(DialogScreen, MenuScreen)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/DialogScreen.members.inc"
};

inline bool DialogScreen::ShowOnStartBody()
{
    return false;
}

inline GameEvent* DialogScreen::get_OptionAChosen()
{
    return m_OptionAChosen;
}
inline GameEvent* DialogScreen::get_OptionBChosen()
{
    return m_OptionBChosen;
}
inline void DialogScreen::OnButtonAClicked()
{
    m_OptionAChosen->Raise();
}
inline void DialogScreen::OnButtonBClicked()
{
    m_OptionBChosen->Raise();
}

struct BarsScreen : MenuScreen
{
    SCRIPTING_OBJECT(BarsScreen, MenuScreen)

    static constexpr float kSpeed = 2.0f; // openings per second

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/BarsScreen.members.inc"

    float get_Current()
    {
        return m_Current;
    }
};

inline bool BarsScreen::ShowOnStartBody()
{
    return false;
}

inline void BarsScreen::Open()
{
    m_Target = 1.0f;
}
inline void BarsScreen::Close()
{
    m_Target = 0.0f;
}

struct ControllerHint : MenuPanel
{
    SCRIPTING_OBJECT(ControllerHint, MenuPanel)

    static constexpr std::int32_t kGamepadType = 2;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/ControllerHint.members.inc"
    std::int32_t m_ListenerHandle;  // run-time: the kit's controller listener, 0 when none
    scripting::GCHandle m_WeakSelf; // run-time: the weak handle the listener holds
};

struct IconPanel : MenuPanel
{
    SCRIPTING_OBJECT(IconPanel, MenuPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/IconPanel.members.inc"
};

struct PlainScreen : MenuScreen
{
    SCRIPTING_OBJECT(PlainScreen, MenuScreen)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/PlainScreen.members.inc"
};
} // namespace Game
