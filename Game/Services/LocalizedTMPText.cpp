/*
 * Keeps a text-mesh text and its font in step with the current language. The flag m_Localize
 * decides what Refresh does: font and looked-up text when true, font alone when false. SetKey and
 * SetRawText switch that flag before they touch the text. The text component is cached once found
 * and shared by the later calls. The subscription helpers near the top also serve the plain label
 * and drop-down components.
 */
#include "Game/Services/LocalizedTMPText.h"

#include "Game/Core/GameEvent.h"
#include "Game/Services/Localization.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
using RazezAraruz::Object;
using TextMesh::TMP_FontAsset;
using TextMesh::TMP_TextBase;

namespace
{
bool Is(scripting::String* language, const char* identifier)
{
    return scripting::StringEqualsUtf8(language, identifier);
}
} // namespace

namespace localizeddetail
{
void Subscribe(scripting::Action* handler)
{
    Localization::add_LanguageChanged(handler);
}

// The handler stays null until a component first subscribes, so disabling one that never got that
// far does nothing here.
void Unsubscribe(scripting::Action* handler)
{
    if (handler != nullptr)
        Localization::remove_LanguageChanged(handler);
}
} // namespace localizeddetail

// ---- LocalizedFontSettings ----

TMP_FontAsset* LocalizedFontSettings::GetFont(scripting::String* language)
{
    // A null language is answered before any comparison and gets the default font.
    if (language == nullptr)
        return m_DefaultFont;
    // From here a matching slot is returned even when it is empty, with no fall back to the
    // default. Going from Korean to Japanese with an empty Japanese slot gives null, and
    // UpdateFont then leaves the Korean font in place.
    if (Is(language, SupportedLanguages::kExtraLanguage))
        return m_ExtraLanguageFont;
    if (Is(language, SupportedLanguages::kJapanese))
        return m_JapaneseFont;
    if (Is(language, SupportedLanguages::kChineseSimplified) ||
        Is(language, SupportedLanguages::kChineseTraditional))
        return m_ChineseFont;
    if (Is(language, SupportedLanguages::kKorean))
        return m_KoreanFont;
    return m_DefaultFont;
}

// ---- LocalizedTMPText ----

void LocalizedTMPText::Construct()
{
    // A serialized text is never null: a new component's key is empty, as a stored one would be.
    m_Key = scripting::StringNew("");
    // A new component starts out localised, so its Refresh looks the key up until a raw text is
    // set.
    m_Localize = true;
}

void LocalizedTMPText::CacheText()
{
    // A failed search leaves the field null, so the next call searches again; a found text ends
    // the searching.
    if (m_Text == nullptr)
        m_Text = GetComponent<TMP_TextBase>();
}

TMP_TextBase* LocalizedTMPText::RequireText()
{
    // An object that has not woken yet (a clone of an inactive template, set up before it is
    // activated) has not looked for its text: it looks now.
    CacheText();
    if (m_Text == nullptr)
        scripting::Raise(
            scripting::ExceptionNew(scripting::NullReferenceException::ManagedClass(),
                                    "LocalizedTMPText: there is no text-mesh text on its object."));
    return m_Text;
}

void LocalizedTMPText::Awake()
{
    CacheText();
}

void LocalizedTMPText::OnValidate()
{
    CacheText();
}

void LocalizedTMPText::OnEnable()
{
    Refresh();
    localizeddetail::Subscribe(this, m_RefreshHandler);
}

void LocalizedTMPText::OnDisable()
{
    localizeddetail::Unsubscribe(m_RefreshHandler);
}

void LocalizedTMPText::SetKey(scripting::String* key)
{
    // Set before Refresh, which looks the key up only while this is true; after a raw text the new
    // key would otherwise not be shown.
    m_Localize = true;
    m_Key = key;
    Refresh();
}

void LocalizedTMPText::SetText(scripting::String* value, bool localize)
{
    if (!localize)
        SetRawText(value);
    else
        SetKey(value);
}

void LocalizedTMPText::SetRawText(scripting::String* text)
{
    // Cleared so that a later language change does not overwrite the raw text. The old key stays
    // in m_Key.
    m_Localize = false;
    RequireText()->set_text(text);
    UpdateFont();
}

void LocalizedTMPText::Refresh()
{
    // Runs in both modes, since a raw text may also need another font after a language change.
    UpdateFont();
    if (m_Localize)
        RequireText()->set_text(Localization::Get(m_Key));
}

void LocalizedTMPText::UpdateFont()
{
    // Without font settings the font is left alone, and this step then needs no text component.
    if (!Object::op_Implicit(m_FontSettings))
        return;
    TMP_FontAsset* font = m_FontSettings->GetFont(Localization::get_Language());
    if (font != nullptr)
        RequireText()->set_font(font);
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE LocalizedFontSettings
#include "Game/Services/LocalizedFontSettings.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::LocalizedFontSettings, Game::kGameNamespace, "LocalizedFontSettings",
                Game::kGameImageName)
{
    using Game::LocalizedFontSettings;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/LocalizedFontSettings.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE LocalizedTMPText
#include "Game/Services/LocalizedTMPText.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::LocalizedTMPText, Game::kGameNamespace, "LocalizedTMPText", Game::kGameImageName)
{
    using Game::LocalizedTMPText;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/LocalizedTMPText.members.inc"
}
