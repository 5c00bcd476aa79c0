// Samples.GuiLayoutPanel: a panel of the immediate-mode GUI placed by the automatic layout, written as
// a script would: every control asks GUILayoutUtility for its rect (a placeholder in the Layout event,
// the placed rect in the others), the box is drawn on its group's rect, and the turned label draws
// under a GUI matrix rotated about its centre, then restored.
#include "Managed/Samples/Gui/SampleGuiLayoutPanel.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
using RazezAraruz::GUI;
using RazezAraruz::GUIContent;
using RazezAraruz::GUILayout;
using RazezAraruz::GUILayoutGroup;
using RazezAraruz::GUILayoutOption;
using RazezAraruz::GUILayoutUtility;
using RazezAraruz::GUISkin;
using RazezAraruz::GUIStyle;
using RazezAraruz::Rect;

scripting::Array* Options(std::initializer_list<GUILayoutOption*> options)
{
    return GUILayoutOption::NewArray(options);
}

GUILayoutGroup* BeginGroup(GUIStyle* style, bool vertical, scripting::Array* options)
{
    GUILayoutGroup* group = GUILayoutUtility::BeginGroup(
        style, options, scripting::ClassGetSystemType(GUILayoutGroup::ManagedClass()));
    group->isVertical = vertical;
    return group;
}

// An empty entry of a fixed size (the panel's offset from the screen's corner).
void Space(float width, float height)
{
    GUILayoutUtility::GetRect(width, height, GUIStyle::get_none(),
                              Options({GUILayout::Width(width), GUILayout::Height(height)}));
}

bool IsLayout()
{
    return RazezAraruz::Event::get_current()->get_type() == RazezAraruz::EventType::Layout;
}
} // namespace

void GuiLayoutPanel::OnGUI()
{
    GUISkin* skin = GUI::get_skin();
    GUIStyle* plain = GUIStyle::get_none();
    Space(kGuiLayoutPanelLeft, kGuiLayoutPanelTop);
    BeginGroup(plain, false, nullptr);
    Space(kGuiLayoutPanelLeft, 1.0f);
    BeginGroup(plain, true, nullptr);

    GUILayoutGroup* box =
        BeginGroup(skin->get_box(), true, Options({GUILayout::Width(kGuiLayoutPanelWidth)}));
    // Drawn in every event (a box takes a control ID in each), so the later controls' IDs are the
    // same in all of them; the rect is the placed one after the Layout event.
    GUI::Box(box->m_Rect, GUIContent::get_none());
    GUIContent* wrapped = GUIContent::Temp(
        scripting::StringNew("This panel is laid out by the layout utility: the label wraps to the box, "
                             "the buttons share a row."));
    GUI::Label(GUILayoutUtility::GetRect(wrapped, skin->get_label(), nullptr), wrapped);

    BeginGroup(plain, false, nullptr);
    scripting::Array* buttonSize = Options({GUILayout::Height(kGuiLayoutButtonHeight)});
    GUIContent* first = GUIContent::Temp(scripting::StringNew("One"));
    const Rect firstPlace = GUILayoutUtility::GetRect(first, skin->get_button(), buttonSize);
    if (GUI::Button(firstPlace, first))
        RazezAraruz::Debug::Log(scripting::StringNew(kGuiLayoutPanelFirstClickedText));
    GUIContent* second = GUIContent::Temp(scripting::StringNew("Two"));
    const Rect secondPlace = GUILayoutUtility::GetRect(second, skin->get_button(), buttonSize);
    if (GUI::Button(secondPlace, second))
        RazezAraruz::Debug::Log(scripting::StringNew(kGuiLayoutPanelSecondClickedText));
    GUILayoutUtility::EndGroup();

    GUIContent* toggle = GUIContent::Temp(scripting::StringNew("Switch"));
    m_On = GUI::Toggle(GUILayoutUtility::GetRect(toggle, skin->get_toggle(), nullptr), m_On, toggle);
    GUILayoutUtility::EndGroup();

    Space(1.0f, 60.0f);
    GUIContent* turned = GUIContent::Temp(scripting::StringNew("Turned thirty degrees"));
    // Drawn in the box's style so that the turn shows on its background too.
    const Rect place = GUILayoutUtility::GetRect(
        turned, skin->get_box(),
        Options({GUILayout::Width(kGuiLayoutTurnedWidth), GUILayout::Height(kGuiLayoutTurnedHeight)}));
    const RazezAraruz::Matrix4x4 saved = GUI::get_matrix();
    RazezAraruz::GUIUtility::RotateAboutPoint(
        kGuiLayoutRotation,
        RazezAraruz::Vector2{place.m_XMin + place.m_Width * 0.5f, place.m_YMin + place.m_Height * 0.5f});
    GUI::Label(place, turned, skin->get_box());
    GUI::set_matrix(saved);
    if (!IsLayout())
    {
        m_BoxRect = box->m_Rect;
        m_FirstRect = firstPlace;
        m_SecondRect = secondPlace;
        m_TurnedRect = place;
    }

    GUILayoutUtility::EndGroup();
    GUILayoutUtility::EndGroup();
}
#define SCRIPTING_MEMBERS_DEFINE GuiLayoutPanel
#include "Managed/Samples/Gui/GuiLayoutPanel.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::GuiLayoutPanel, Samples::kSamplesNamespace, Samples::kGuiLayoutPanelClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Gui/GuiLayoutPanel.members.inc"
}
