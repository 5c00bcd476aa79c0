#pragma once
// Localised text-mesh texts.
//
// LocalizedTMPText shows the localised text of its key on the text-mesh text of its object, and
// picks the text's font for the current language from its LocalizedFontSettings. It refreshes when
// it is enabled and on every Localization.LanguageChanged while it is enabled. A raw text (SetRawText,
// or SetText with localize false) stays as it is on language changes, which then change only the
// font; setting a key again makes it localised again.
//
// LocalizedFontSettings: the fonts by language (the extra language, Japanese, Chinese in both scripts
// and Korean have their own; every other language uses the default). An empty slot leaves the
// text's font as it is.
//
// The text component is found on the same object when the component wakes, or at its first use
// before that (a clone of an inactive template is given its key before it is activated); it must be
// there: used without one, the members raise NullReferenceException.
//
// Threads: main thread only.

#include "Game/Core/GameBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct Action;
}

namespace TextMesh
{
struct TMP_FontAsset;
struct TMP_TextBase;
} // namespace TextMesh

namespace Game
{
struct LocalizedFontSettings : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(LocalizedFontSettings, RazezAraruz::ScriptableObject)

    static constexpr const char* kMenuEntry = "Vantorel/New Localized Font Settings";

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/LocalizedFontSettings.members.inc"
};

struct LocalizedTMPText : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LocalizedTMPText, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/LocalizedTMPText.members.inc"

private:
    void CacheText();
    TextMesh::TMP_TextBase* RequireText();
};

inline scripting::String* LocalizedTMPText::get_Key()
{
    return m_Key;
}
inline bool LocalizedTMPText::get_Localize()
{
    return m_Localize;
}
inline TextMesh::TMP_TextBase* LocalizedTMPText::get_Text()
{
    return m_Text;
}

namespace localizeddetail
{
// Adds the delegate to, or removes it from, Localization.LanguageChanged.
void Subscribe(scripting::Action* handler);
void Unsubscribe(scripting::Action* handler);
// The Refresh delegate of a behaviour (an Action over its member Refresh), made once and kept in
// `handler`, subscribed.
template <class Target>
void Subscribe(Target* target, scripting::Action*& handler)
{
    if (handler == nullptr)
        handler = RazezAraruz::Events::HandlerDelegate<scripting::Action, &Target::Refresh>(target);
    Subscribe(handler);
}
} // namespace localizeddetail
} // namespace Game
