/*
 * Shows one localised text with a number in it and keeps it current as the language changes. Start
 * loads the tables, picks a language from the system's, fills the text and then subscribes the
 * refresh handler, which OnDestroy removes.
 */
#include "Game/Services/LocalizationSample.h"

#include "Game/Services/Localization.h"
#include "Game/Services/LocalizedTMPText.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Game
{
namespace
{
constexpr std::int32_t kSystemLanguageGerman = 15;
constexpr std::int32_t kSystemLanguageRussian = 30;
} // namespace

// Knows fewer languages than SupportedLanguages: French, 14, gives English here but "fr" there.
const char* LocalizationSample::LanguageFor(std::int32_t systemLanguage)
{
    if (systemLanguage == kSystemLanguageRussian)
        return kRussian;
    if (systemLanguage == kSystemLanguageGerman)
        return kGerman;
    return kEnglish;
}

void LocalizationSample::Start()
{
    // Must come before the language is set, because a completed load resets it to English.
    Localization::Load(scripting::StringNew(Localization::kDefaultTablesPath));
    Localization::set_Language(
        scripting::StringNew(LanguageFor(RazezAraruz::Application::get_systemLanguage())));
    // The handler is not subscribed yet when the language is set above, so the first fill is made
    // by hand.
    Refresh();
    localizeddetail::Subscribe(this, m_RefreshHandler);
}

void LocalizationSample::OnDestroy()
{
    localizeddetail::Unsubscribe(m_RefreshHandler);
}

void LocalizationSample::SetLanguage(scripting::String* language)
{
    Localization::set_Language(language);
}

void LocalizationSample::OpenLink()
{
    RazezAraruz::Application::OpenURL(scripting::StringNew(kLink));
}

void LocalizationSample::Refresh()
{
    // A text that is unset or already destroyed ends the refresh before any lookup.
    if (!RazezAraruz::Object::IsAlive(m_Text))
        return;
    scripting::Array* arguments = scripting::ArrayNew(scripting::ObjectClass(), 1, nullptr);
    const double hours = kSpanHours;
    // The formatter takes an array of objects, so the double has to be boxed.
    scripting::ArrayData<scripting::Object*>(arguments)[0] =
        scripting::ValueBox(scripting::DoubleClass(), &hours);
    m_Text->set_text(Localization::Get(scripting::StringNew(kKey), arguments));
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE LocalizationSample
#include "Game/Services/LocalizationSample.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::LocalizationSample, Game::kGameNamespace, "LocalizationSample", Game::kGameImageName)
{
    using Game::LocalizationSample;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/LocalizationSample.members.inc"
}
