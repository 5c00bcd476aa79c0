#pragma once
// Samples.ClickLogger (a MonoBehaviour, in "Samples.dll"): listens to the click event of the button
// on its game object while enabled and logs "ui: clicked NAME" (the game object's name) for each
// click, however it came (a touch, the mouse or a submit). Without a button it logs nothing.
//
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct Button;
}

namespace Samples
{
inline constexpr const char* kClickLoggerClassName = "ClickLogger";
inline constexpr const char* kClickLoggerFullName = "Samples.ClickLogger";
inline constexpr const char* kClickLoggerPrefix = "ui: clicked ";

struct ClickLogger : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ClickLogger, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/UI/ClickLogger.members.inc"
};
} // namespace Samples
