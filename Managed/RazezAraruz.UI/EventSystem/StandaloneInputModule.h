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
#include "ScriptingRuntime/MemberTable.h"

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

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.members.inc"

private:
    // Input is ignored now for lack of focus.
    bool LacksFocus();

public:
};

inline void StandaloneInputModule::ProcessMouse()
{
    ProcessMouse(0);
}
} // namespace RazezAraruz::EventSystems

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::EventSystems::StandaloneInputModule::InputMode)
