/*
 * Pushes looked-up texts into a UI text or into a drop-down's options and caption. Enabling a
 * component refreshes it first and then subscribes its Refresh to language changes; disabling it
 * removes that same stored delegate. Each refresh finds the driven component and the texts afresh,
 * so between runs only the keys and the delegate are held.
 */
#include "Game/Services/LocalizedLabel.h"

#include "Game/Services/Localization.h"
#include "Game/Services/LocalizedTMPText.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
using RazezAraruz::UI::Dropdown;
using RazezAraruz::UI::UIText;

namespace
{
// Raises with the caller's message instead of returning null, so callers use the result unchecked.
template <class T>
T* Require(RazezAraruz::Component* owner, const char* what)
{
    T* component = owner->GetComponent<T>();
    if (component == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::NullReferenceException::ManagedClass(), what));
    return component;
}

[[noreturn]] void RaiseIndex(const char* message)
{
    scripting::Raise(
        scripting::ExceptionNew(scripting::ArgumentOutOfRangeException::ManagedClass(), message));
}
} // namespace

void LocalizedLabel::Construct()
{
    m_Key = scripting::StringNew("");
}

void LocalizedLabel::OnEnable()
{
    // Refreshing comes first: if it raises, the handler is not added by this enabling.
    Refresh();
    localizeddetail::Subscribe(this, m_RefreshHandler);
}

void LocalizedLabel::OnDisable()
{
    localizeddetail::Unsubscribe(m_RefreshHandler);
}

void LocalizedLabel::Refresh()
{
    Require<UIText>(this, "LocalizedLabel: there is no UI text on its object.")
        ->set_text(Localization::Get(m_Key));
}

void LocalizedDropdown::OnEnable()
{
    Refresh();
    localizeddetail::Subscribe(this, m_RefreshHandler);
}

void LocalizedDropdown::OnDisable()
{
    localizeddetail::Unsubscribe(m_RefreshHandler);
}

void LocalizedDropdown::Refresh()
{
    Dropdown* dropdown = Require<Dropdown>(this, "LocalizedDropdown: there is no drop-down on its object.");
    const std::int32_t keyCount =
        m_Keys != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(m_Keys)) : 0;
    Dropdown::OptionList* options = dropdown->get_options();
    // Checked before the loop, so a mismatch raises with no option changed: 3 keys over 2 options
    // stop here, while 3 keys over 4 options pass and option 3 keeps its own text.
    if (keyCount > options->GetCount())
        RaiseIndex("LocalizedDropdown: more keys than the drop-down has options.");
    scripting::String** keys = keyCount > 0 ? scripting::ArrayData<scripting::String*>(m_Keys) : nullptr;
    for (std::int32_t i = 0; i < keyCount; ++i)
    {
        // A null option is passed over without shifting the others: key i still belongs to option
        // i.
        if (RazezAraruz::UI::DropdownOption* option = options->GetItem(i))
            option->set_text(Localization::Get(keys[i]));
    }
    const std::int32_t selected = dropdown->get_value();
    // This check follows the loop, so the option texts stay changed when it raises. With 3 keys
    // the accepted indices are 0 to 2; with none, every index raises.
    if (selected < 0 || selected >= keyCount)
        RaiseIndex("LocalizedDropdown: the selected option has no key.");
    // The caption label is optional; without one the options are still updated.
    if (UIText* caption = dropdown->get_captionLabel())
        caption->set_text(Localization::Get(keys[selected]));
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE LocalizedLabel
#include "Game/Services/LocalizedLabel.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LocalizedDropdown
#include "Game/Services/LocalizedDropdown.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::LocalizedLabel, Game::kGameNamespace, "LocalizedLabel", Game::kGameImageName)
{
    using Game::LocalizedLabel;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/LocalizedLabel.members.inc"
}

SCRIPTING_CLASS(Game::LocalizedDropdown, Game::kGameNamespace, "LocalizedDropdown", Game::kGameImageName)
{
    using Game::LocalizedDropdown;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/LocalizedDropdown.members.inc"
}
