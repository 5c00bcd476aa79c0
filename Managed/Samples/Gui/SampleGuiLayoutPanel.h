#pragma once
// Samples.GuiLayoutPanel (a MonoBehaviour, in "Samples.dll"): an immediate-mode panel placed by the
// automatic layout in the built-in skin: a boxed column holding a word-wrapped label, a row of two
// buttons and a toggle, and below it a label in the box's style turned 30 degrees about its centre. A click
// of the second button logs "GuiLayoutPanel button 2 clicked" (the first logs "GuiLayoutPanel button 1
// clicked").
//
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kGuiLayoutPanelClassName = "GuiLayoutPanel";
inline constexpr const char* kGuiLayoutPanelFullName = "Samples.GuiLayoutPanel";
inline constexpr const char* kGuiLayoutPanelFirstClickedText = "GuiLayoutPanel button 1 clicked";
inline constexpr const char* kGuiLayoutPanelSecondClickedText = "GuiLayoutPanel button 2 clicked";
// The panel's place on the screen and the box's width, in GUI points.
inline constexpr float kGuiLayoutPanelLeft = 40.0f;
inline constexpr float kGuiLayoutPanelTop = 80.0f;
inline constexpr float kGuiLayoutPanelWidth = 420.0f;
inline constexpr float kGuiLayoutButtonHeight = 70.0f;
inline constexpr float kGuiLayoutRotation = 30.0f;
inline constexpr float kGuiLayoutTurnedWidth = 300.0f;
inline constexpr float kGuiLayoutTurnedHeight = 60.0f;

struct GuiLayoutPanel : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(GuiLayoutPanel, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Gui/GuiLayoutPanel.members.inc"
    RazezAraruz::Rect m_BoxRect;
    RazezAraruz::Rect m_FirstRect;
    RazezAraruz::Rect m_SecondRect;
    RazezAraruz::Rect m_TurnedRect;
};
} // namespace Samples
