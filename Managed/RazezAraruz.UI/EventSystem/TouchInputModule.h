#pragma once
// TouchInputModule: the older module that handles touches only ("Event/Touch Input Module"), kept
// for existing scenes; the standalone module handles touches itself. On a device without touch it
// simulates one touch with the left mouse button. It shares the pointer machinery, press and
// release of PointerModuleBase.
//
// Unlike the standalone module it has no platform test for focus: without focus a drag in progress
// gets its drag end (once) and the record is forgotten, and processing goes on.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.UI/EventSystem/PointerModuleBase.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::EventSystems
{
inline constexpr const char* kTouchInputModuleMenuPath = "Event/Touch Input Module";
inline constexpr const char* kTouchInputModuleObsoleteMessage =
    "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.";
inline constexpr const char* kAllowActivationOnStandaloneObsoleteMessage =
    "allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (DurezUpgradable) -> "
    "forceModuleActive";
// The first line of the text form.
inline constexpr const char* kSimulatedTouchText = "Input: touch simulated with the mouse";
inline constexpr const char* kRealTouchText = "Input: touch";

struct TouchInputModule : PointerModuleBase
{
    SCRIPTING_OBJECT(TouchInputModule, PointerModuleBase)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/TouchInputModule.members.inc"

    // Whether input is simulated, then the left mouse record (simulated) or every record.
    std::string Describe();
};
} // namespace RazezAraruz::EventSystems
