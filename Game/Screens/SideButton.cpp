// Labelled and side buttons (SideButton.h).

#include "Game/Screens/SideButton.h"

#include "Game/Services/LocalizedTMPText.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// Switches the whole game object that carries the part, not just the component, so anything
// parented under it goes with it. A missing or destroyed part is skipped.
void ShowPart(RazezAraruz::Component* part, bool visible)
{
    if (Live(part))
        part->get_gameObject()->SetActive(visible);
}
} // namespace

// Setting a sprite also switches the icon's object on, even when the sprite is null, so a caller
// that wants no icon has to call ShowIcon(false) afterwards.
void LabelledButton::SetIconBody(RazezAraruz::Sprite* sprite)
{
    if (!Live(m_Icon))
        return;
    m_Icon->get_gameObject()->SetActive(true);
    m_Icon->set_sprite(sprite);
}

// Setting a label undoes an earlier ShowLabel(false), because the label's object is switched on
// before the text goes in. When the text component is missing the method returns first and leaves
// the object as it was.
void LabelledButton::SetLabelBody(scripting::String* text, bool localize)
{
    if (!Live(m_Label))
        return;
    // A label without its text component would raise: it is left out (logged once).
    if (m_Label->get_Text() == nullptr)
    {
        LogMissingOnce(this, "text under its label", m_MissingTextLogged);
        return;
    }
    m_Label->get_gameObject()->SetActive(true);
    m_Label->SetText(text, localize);
}

void LabelledButton::ShowExtra(bool visible)
{
    if (Live(m_Extra))
        m_Extra->SetActive(visible);
}

void LabelledButton::ShowIcon(bool visible)
{
    ShowPart(m_Icon, visible);
}

void LabelledButton::ShowLabel(bool visible)
{
    ShowPart(m_Label, visible);
}

// Goes through the virtual SetIcon and SetLabel, so a derived button's own versions take effect
// here too.
void SideButton::Setup(RazezAraruz::Sprite* icon, RazezAraruz::Sprite* secondaryIcon,
                       scripting::String* label)
{
    SetIcon(icon);
    // Only the sprite changes: unlike SetIcon, this does not switch the second image's object on.
    if (Live(m_SecondaryImage))
        m_SecondaryImage->set_sprite(secondaryIcon);
    // The null test has to come first, as the length is read from the string object.
    if (label == nullptr || scripting::StringLength(label) == 0)
    {
        ShowLabel(false);
        return;
    }
    SetLabel(label, true);
    // SetLabelBody returns before switching the object on when the text component is missing; this
    // call switches it on in that case as well.
    ShowLabel(true);
}
} // namespace Game

using Game::LabelledButton;
using Game::SideButton;

namespace Game
{
// One member table serves three expansions: declaration in the header, definition here and
// registration below. A member is therefore added or changed in the .inc file, not in each place.
#define SCRIPTING_MEMBERS_DEFINE UIMainMenuSideButtonData
#include "Game/Screens/UIMainMenuSideButtonData.members.inc"
} // namespace Game

SCRIPTING_VALUE_TYPE(Game::UIMainMenuSideButtonData, Game::kGameNamespace, "UIMainMenuSideButtonData",
                     Game::kGameImageName)
{
    // Scene data: the menu's entry records are written with the screen.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/UIMainMenuSideButtonData.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE LabelledButton
#include "Game/Screens/LabelledButton.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SideButton
#include "Game/Screens/SideButton.members.inc"
} // namespace Game

SCRIPTING_CLASS(LabelledButton, Game::kGameNamespace, "LabelledButton", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/LabelledButton.members.inc"
}

SCRIPTING_CLASS(SideButton, Game::kGameNamespace, "SideButton", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/SideButton.members.inc"
}
