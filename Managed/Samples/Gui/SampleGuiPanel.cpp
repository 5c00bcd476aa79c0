// Samples.GuiPanel: a panel of the immediate-mode GUI, written as a script would (GUI.Box, GUI.Label,
// GUI.Button, GUI.Toggle, Debug.Log). Its controls sit in the upper left of the screen, in GUI points.
#include "Managed/Samples/Gui/SampleGuiPanel.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
void GuiPanel::OnGUI()
{
    using RazezAraruz::GUI;
    using RazezAraruz::Rect;
    GUI::Box(Rect{40, 80, 360, 300}, scripting::StringNew("GuiPanel"));
    GUI::Label(Rect{60, 110, 320, 40}, scripting::StringNew("Immediate-mode GUI"));
    if (GUI::Button(Rect{60, 170, 320, 70}, scripting::StringNew("Press")))
        RazezAraruz::Debug::Log(scripting::StringNew(kGuiPanelClickedText));
    const bool was = m_On;
    m_On = GUI::Toggle(Rect{60, 270, 320, 60}, m_On, scripting::StringNew("Switch"));
    if (m_On && !was)
        RazezAraruz::Debug::Log(scripting::StringNew(kGuiPanelToggleOnText));
}
#define SCRIPTING_MEMBERS_DEFINE GuiPanel
#include "Managed/Samples/Gui/GuiPanel.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::GuiPanel, Samples::kSamplesNamespace, Samples::kGuiPanelClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Gui/GuiPanel.members.inc"
}
