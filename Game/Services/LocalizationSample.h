#pragma once
// The localisation service's sample component: at Start it loads the tables, picks one of its own
// three languages from the system language (Russian, German, otherwise English), and shows the
// formatted text of its key with the hours of a 10.5-hour span in its UI text, again on every
// language change. SetLanguage switches the language (for buttons); OpenLink opens the sample's web
// page. The language handler is removed when the component is destroyed, so a destroyed sample is
// never called back.
//
// Threads: main thread only.

#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct Action;
}

namespace RazezAraruz::UI
{
struct UIText;
}

namespace Game
{
struct LocalizationSample : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LocalizationSample, RazezAraruz::MonoBehaviour)

    static constexpr const char* kKey = "sample.hours";
    static constexpr const char* kEnglish = "English";
    static constexpr const char* kGerman = "German";
    static constexpr const char* kRussian = "Russian";
    static constexpr const char* kLink = "https://vantorel.invalid/localization";
    static constexpr double kSpanHours = 10.5;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/LocalizationSample.members.inc"

    // The sample's language for a system language: Russian (30), German (15), else English.
    static const char* LanguageFor(std::int32_t systemLanguage);
};
} // namespace Game
