#pragma once
// Samples.GuiPanel (a MonoBehaviour, in "Samples.dll"): an immediate-mode panel drawn from OnGUI in
// the built-in skin: a box, a label, a button and a toggle. A click of the button logs
// "GuiPanel button clicked"; the toggle turning on logs "GuiPanel toggle on".
//
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kGuiPanelClassName = "GuiPanel";
inline constexpr const char* kGuiPanelFullName = "Samples.GuiPanel";
inline constexpr const char* kGuiPanelClickedText = "GuiPanel button clicked";
inline constexpr const char* kGuiPanelToggleOnText = "GuiPanel toggle on";

struct GuiPanel : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(GuiPanel, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Gui/GuiPanel.members.inc"
};
} // namespace Samples
