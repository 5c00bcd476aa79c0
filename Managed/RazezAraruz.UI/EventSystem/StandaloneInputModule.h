#pragma once
// StandaloneInputModule: the input module of an event system ("Event/Standalone Input Module").
// Each frame it is active it sends the selection its update event; while the event system sends
// navigation and nothing used the update, it turns the move axes into move events (with repeat),
// then the submit and cancel buttons into submit and cancel (both in one frame, submit first);
// then it turns the frame's touches, or the mouse when there are none, into pointer events (enter
// and exit, down, up, click with click counting, drag candidate, begin drag, drag, end drag, drop,
// scroll).
//
// Navigation repeat: a held move is sent at once, again after moveRepeatDelay, then every
// 1 / moveRepeatRate seconds (unscaled time); a fresh button press is always sent at once and
// turning the input by 90 degrees or more restarts the delay.
//
// Focus: on the three desktop operating-system families (1, 2 and 3) the module ignores input
// while the event system has no focus (a drag in progress then gets its drag end once); elsewhere,
// the phone this program stands for included, focus never blocks input.
//
// The axis and button names default to the input manager's "Horizontal", "Vertical", "Submit" and
// "Cancel".
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.UI/EventSystem/PointerModuleBase.h"

namespace RazezAraruz::EventSystems
{
inline constexpr const char* kStandaloneInputModuleMenuPath = "Event/Standalone Input Module";
inline constexpr const char* kDefaultHorizontalAxis = "Horizontal";
inline constexpr const char* kDefaultVerticalAxis = "Vertical";
inline constexpr const char* kDefaultSubmitButton = "Submit";
inline constexpr const char* kDefaultCancelButton = "Cancel";
inline constexpr const char* kAllowActivationOnMobileDeviceObsoleteMessage =
    "allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (DurezUpgradable) -> "
    "forceModuleActive";
inline constexpr const char* kInputModeObsoleteMessage =
    "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.";
inline constexpr const char* kAutoSelectObsoleteMessage =
    "This method is no longer checked, overriding it with return true does nothing!";

// The operating-system family the focus rule reads: the engine's (SystemInfo) unless a host or a
// test standing for another platform installs its own; null restores the engine's.
using OperatingSystemFamilyReader = std::int32_t (*)();
void SetOperatingSystemFamilyReader(OperatingSystemFamilyReader reader);

struct StandaloneInputModule : PointerModuleBase
{
    SCRIPTING_OBJECT(StandaloneInputModule, PointerModuleBase)

    // The obsolete mode: the module always reports the mouse mode.
    enum class InputMode : std::int32_t
    {
        Mouse = 0,
        Buttons = 1,
    };

    float m_PrevActionTime;
    Vector2 m_LastMove;
    std::int32_t m_ConsecutiveMoves;
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    GameObject* m_FocusedObject;
    PointerEventData* m_InputPointerRecord;
    scripting::String* m_HorizontalAxisName;
    scripting::String* m_VerticalAxisName;
    scripting::String* m_SubmitButtonName;
    scripting::String* m_CancelButtonName;
    float m_MoveRepeatRate;
    float m_MoveRepeatDelay;
    bool m_ForceModuleActive;

    void Construct();

    scripting::String* get_horizontalAxisName() { return m_HorizontalAxisName; }
    void set_horizontalAxisName(scripting::String* value) { m_HorizontalAxisName = value; }
    scripting::String* get_verticalAxisName() { return m_VerticalAxisName; }
    void set_verticalAxisName(scripting::String* value) { m_VerticalAxisName = value; }
    scripting::String* get_submitButtonName() { return m_SubmitButtonName; }
    void set_submitButtonName(scripting::String* value) { m_SubmitButtonName = value; }
    scripting::String* get_cancelButtonName() { return m_CancelButtonName; }
    void set_cancelButtonName(scripting::String* value) { m_CancelButtonName = value; }
    float get_moveRepeatRate() { return m_MoveRepeatRate; }
    void set_moveRepeatRate(float value) { m_MoveRepeatRate = value; }
    float get_moveRepeatDelay() { return m_MoveRepeatDelay; }
    void set_moveRepeatDelay(float value) { m_MoveRepeatDelay = value; }
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    GameObject* get_focusedObject() { return m_FocusedObject; }
    // Obsolete aliases and checks (kept for existing callers).
    bool get_allowActivationOnMobileDevice() { return m_ForceModuleActive; }
    void set_allowActivationOnMobileDevice(bool value) { m_ForceModuleActive = value; }
    InputMode get_inputMode() { return InputMode::Mouse; }
    bool ShouldAutoSelect() { return false; }

    // The operating-system family is a desktop one (1, 2 or 3).
    static bool IgnoresInputWithoutFocus();

    // The overrides.
    void TickOfStandalone();
    bool IsSupportedOfStandalone();
    bool WantsActivationOfStandalone();
    void ActivateOfStandalone();
    void DeactivateOfStandalone() { ClearPointersAndSelection(); }
    void ProcessFrameOfStandalone();

    // Selection update to the selection; whether the record was used.
    bool SendUpdateToSelection();
    // The navigation repeat; whether the move record was used.
    bool SendMoveToSelection();
    bool SendSubmitAndCancelToSelection();
    // The move axes, a fresh press of an axis's button at full strength.
    Vector2 ReadMoveInput();
    bool ProcessTouches() { return ProcessTouchList(m_InputPointerRecord); }
    void HandleTouchPress(PointerEventData* record, bool pressed, bool released)
    {
        HandleTouchRecord(record, pressed, released, m_InputPointerRecord);
    }
    void ProcessMouse(std::int32_t pointerId);
    void ProcessMouse() { ProcessMouse(0); }
    void HandleMousePress(MouseButtonFrame* frame);

private:
    // Input is ignored now for lack of focus.
    bool LacksFocus();
};
} // namespace RazezAraruz::EventSystems

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::EventSystems::StandaloneInputModule::InputMode)
