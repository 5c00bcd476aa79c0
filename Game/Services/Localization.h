#pragma once
// The interface language and the game's localisation tables.
//
// SupportedLanguages: the 16 languages the player can choose, in menu order, and the language for a
// system language (the engine's SystemLanguage numbers). Each identifier is also a column header of
// the tables, the value the settings store and what the font settings compare; identifiers are only
// compared for exact, case-sensitive equality.
//
// Localization: the tables (language -> key -> text), read once from the comma-separated text assets
// below a resources folder, the current language, lookups, and LanguageChanged, raised every time the
// language is set (also to the same value), which the localised texts refresh on.
//
// The tables' text: the first row names the languages (its first cell names the key column), every
// other row is a key and its texts in the header's column order. Blank lines are ignored, a row with
// an empty key is skipped, a short row leaves the missing languages without that key, cells beyond
// the header are ignored; a cell in double quotes may hold commas (the quotes are dropped). Line ends
// may be LF or CRLF. A key that comes twice logs one error per language column holding it and keeps
// its first text.
//
// Lazy loading: Get on empty tables loads the default folder once. A load under way, or one that
// found nothing, starts no other from Get (the language reset at the end of a load refreshes the
// texts, which call Get again); only an explicit Load tries again.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameAssembly.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct Action;
struct Delegate;
} // namespace scripting

namespace Game
{
struct SupportedLanguages : scripting::Object
{
    SCRIPTING_OBJECT(SupportedLanguages, scripting::Object)

    static constexpr std::int32_t kLanguageCount = 16;
    static constexpr const char* kEnglish = "en";
    static constexpr const char* kPolish = "pl";
    static constexpr const char* kFrench = "fr";
    static constexpr const char* kGerman = "de";
    static constexpr const char* kSpanish = "es";
    static constexpr const char* kPortuguese = "pt";
    static constexpr const char* kItalian = "it";
    // Reached only by choosing it; it has a font of its own.
    static constexpr const char* kExtraLanguage = "uk";
    static constexpr const char* kCzech = "cs";
    static constexpr const char* kDutch = "nl";
    static constexpr const char* kNorwegian = "no";
    static constexpr const char* kLatvian = "lv";
    static constexpr const char* kJapanese = "ja";
    static constexpr const char* kChineseSimplified = "zh-hans";
    static constexpr const char* kChineseTraditional = "zh-hant";
    static constexpr const char* kKorean = "ko";

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/SupportedLanguages.members.inc"

    // Native forms of the same answers.
    static const char* IdentifierFor(std::int32_t systemLanguage);
    static const char* IdentifierAt(std::int32_t index); // null outside 0..15
    static bool IsSupported(const std::string& identifier);
};

using LocalizationTable = scripting::Dictionary<scripting::String*, scripting::String*>;
using LocalizationTables = scripting::Dictionary<scripting::String*, LocalizationTable*>;

struct Localization : scripting::Object
{
    SCRIPTING_OBJECT(Localization, scripting::Object)

    // The resources folder of the game's tables.
    static constexpr const char* kDefaultTablesPath = "Localization";
    // Placeholders for what is not in the tables: {0} the language, {1} the key.
    static constexpr const char* kMissingLanguageFormat = "[{0}: {1}]";
    static constexpr const char* kMissingKeyFormat = "[{0}]";
    static constexpr const char* kDuplicateKeyFormat =
        "Localization: the key '{0}' is defined more than once.";

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/Localization.members.inc"

    // Tables of a text (what Load does for each asset); used by Load and the fuzz target.
    static void LoadText(scripting::String* text);
    // Empties the tables and forgets earlier loads (tests and the authoring mode).
    static void ClearTables();
    // How many loads have run (explicit or lazy), for tests of the guard.
    static std::int32_t LoadCount();

    // Native conveniences over the managed members.
    static std::string LanguageUtf8();
    static void SetLanguageUtf8(const char* language);
    static std::string GetUtf8(const char* key);
};

inline void Localization::NoChange() {}
} // namespace Game
