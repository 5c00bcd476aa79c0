// Sound buttons and colour groups (SoundButton.h).

#include "Game/Screens/SoundButton.h"

#include <string>

#include "Game/Services/HapticFeedback.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// The main role is -1 and has its own field, so it must be handled before the cast. Other roles
// are used directly as the UI colour index, for example kButton becomes GetUiColor(6), so the
// enum's numbers must keep the palette's order.
RazezAraruz::Color ColorOf(WorldPalette* palette, PaletteColor role)
{
    if (!Live(palette))
        return RazezAraruz::Color{1.0f, 1.0f, 1.0f, 1.0f};
    if (role == PaletteColor::kMain)
        return palette->m_BaseColor;
    return palette->GetUiColor(static_cast<std::int32_t>(role));
}

// The flag is set before the message is built, and one flag shared by several parts reports only
// the first one missing. A SideButton named Play without its text gives "SideButton 'Play' has no
// text under its label: that part is left out."
void LogMissingOnce(RazezAraruz::Component* owner, const char* what, bool& logged)
{
    if (logged)
        return;
    logged = true;
    std::string name;
    // A destroyed owner still gives its class name but an empty object name; a null owner is
    // reported as "screen".
    if (Live(owner))
        scripting::StringToUtf8(owner->get_gameObject()->get_name(), name);
    const std::string text =
        std::string(owner != nullptr ? scripting::ClassGetName(owner->m_Class) : "screen") + " '" + name +
        "' has no " + what + ": that part is left out.";
    RazezAraruz::Debug::LogErrorWithContext(scripting::StringNew(text.c_str()), owner);
}

void TintGraphic(RazezAraruz::UI::Graphic* graphic, RazezAraruz::Color color)
{
    if (Live(graphic))
        graphic->set_color(color);
}

// The haptic and the sound come before the base click, so they have started whatever the click
// goes on to do.
void SoundButton::OnClickBody()
{
    HapticFeedback::Selection();
    PlayClick();
    MenuButton::OnClickBody();
}

void SoundButton::PlayClick()
{
    if (!Live(m_AudioSource) || !Live(m_AudioSource->get_clip()))
        return;
    // Quick repeated clicks cut the previous sound off and start it again rather than overlapping.
    if (m_AudioSource->get_isPlaying())
        m_AudioSource->Stop();
    m_AudioSource->Play();
}

void SoundButton::Rebind()
{
    if (Live(m_Animator))
        m_Animator->Rebind();
}

// The lists start empty, so a group nobody fills is simply not tinted.
void ColorGroup::Construct()
{
    MenuPanel::Construct();
    m_GroupOne = scripting::List<RazezAraruz::UI::Graphic*>::New();
    m_GroupTwo = scripting::List<RazezAraruz::UI::Graphic*>::New();
    m_GroupThree = scripting::List<RazezAraruz::UI::Graphic*>::New();
}

void ColorGroup::ApplyPalette(WorldPalette* palette)
{
    // Returning here keeps the graphics' present colours; going on would turn them all white,
    // which is what ColorOf gives without a palette.
    if (!Live(palette))
        return;
    const std::pair<scripting::List<RazezAraruz::UI::Graphic*>*, PaletteColor> groups[] = {
        {m_GroupOne, PaletteColor::kGroupOne},
        {m_GroupTwo, PaletteColor::kGroupTwo},
        {m_GroupThree, PaletteColor::kGroupThree},
    };
    for (const auto& [list, role] : groups)
    {
        // A list may still be null, for instance if it was set so after construction; the other
        // groups are tinted all the same.
        if (list == nullptr)
            continue;
        const RazezAraruz::Color color = ColorOf(palette, role);
        for (std::int32_t i = 0; i < list->GetCount(); ++i)
            TintGraphic(list->GetItem(i), color);
    }
}
} // namespace Game

using Game::ColorGroup;
using Game::SoundButton;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE SoundButton
#include "Game/Screens/SoundButton.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ColorGroup
#include "Game/Screens/ColorGroup.members.inc"
} // namespace Game

SCRIPTING_CLASS(SoundButton, Game::kGameNamespace, "SoundButton", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/SoundButton.members.inc"
}

SCRIPTING_CLASS(ColorGroup, Game::kGameNamespace, "ColorGroup", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/ColorGroup.members.inc"
}
