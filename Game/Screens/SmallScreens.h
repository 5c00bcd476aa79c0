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

    GameEvent* m_OptionAChosen;
    GameEvent* m_OptionBChosen;
    MenuButton* m_ButtonA;
    MenuButton* m_ButtonB;

    void Construct();
    GameEvent* get_OptionAChosen() { return m_OptionAChosen; }
    GameEvent* get_OptionBChosen() { return m_OptionBChosen; }
    bool ShowOnStartBody() { return false; }
    void StartBody();
    void OnShowBody();
    void OnButtonAClicked() { m_OptionAChosen->Raise(); }
    void OnButtonBClicked() { m_OptionBChosen->Raise(); }
};

struct BarsScreen : MenuScreen
{
    SCRIPTING_OBJECT(BarsScreen, MenuScreen)

    static constexpr float kSpeed = 2.0f; // openings per second

    RazezAraruz::Transform* m_TopBar;
    RazezAraruz::Transform* m_BottomBar;
    float m_Current;
    float m_Target;

    bool ShowOnStartBody() { return false; }
    void AwakeBody();
    void UpdateBody();
    void SetOpenNow(bool open);
    void Open() { m_Target = 1.0f; }
    void Close() { m_Target = 0.0f; }
    float get_Current() { return m_Current; }
    void ApplyBars();
};

struct ControllerHint : MenuPanel
{
    SCRIPTING_OBJECT(ControllerHint, MenuPanel)

    static constexpr std::int32_t kGamepadType = 2;

    RazezAraruz::GameObject* m_PointerHint;
    RazezAraruz::GameObject* m_GamepadHint;
    std::int32_t m_ListenerHandle; // run-time: the kit's controller listener, 0 when none
    scripting::GCHandle m_WeakSelf; // run-time: the weak handle the listener holds

    void OnEnable();
    void OnDisable();
    // The hint for a controller of the type.
    void Apply(std::int32_t controllerType);
};

struct IconPanel : MenuPanel
{
    SCRIPTING_OBJECT(IconPanel, MenuPanel)

    RazezAraruz::UI::Image* m_Image;
    RazezAraruz::Sprite* m_Sprite;

    void InitBody();
    void StartBody();
};

struct PlainScreen : MenuScreen
{
    SCRIPTING_OBJECT(PlainScreen, MenuScreen)

    static void ResetRectPosition(MenuPanel* panel);
};
} // namespace Game
