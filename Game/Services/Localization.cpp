/*
 * Reads localisation texts into one dictionary per language and answers lookups from the
 * dictionary of the current language. Load turns each text asset into rows through LoadText and
 * AddRows, then sets the language back to English, which raises LanguageChanged. Get starts that
 * load itself when nothing has been tried yet, and otherwise goes through a small cache of the
 * last table used. The state sits in one statics block, where s_LoadState keeps a handler that
 * calls Get from starting a second load. A language choice has to follow the load, since a load
 * that runs to its end overwrites it.
 */
#include "Game/Services/Localization.h"

#include <string>
#include <string_view>
#include <vector>

#include "Game/Services/LocalizationTable.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace Game
{
// Where the tables are in their loading (the lazy-load guard).
enum class TableLoad : std::int32_t
{
    // StaticInit does not assign s_LoadState, so the starting state has to be the zero value.
    NotTried = 0,
    Running = 1,
    FoundNothing = 2,
    Loaded = 3,
};

struct LocalizationStatics
{
    scripting::Action* s_LanguageChanged;
    LocalizationTables* s_Tables;
    scripting::String* s_Language;
    std::int32_t s_LoadState; // TableLoad
    std::int32_t s_LoadCount;
    // The table of s_CachedLanguage as s_Tables held it at s_CachedVersion: a Get of an unchanged
    // language over unchanged tables skips the language lookup.
    scripting::String* s_CachedLanguage;
    // Null when the language had no table. Get never takes a null as a hit, so a missing language
    // is looked up again each time.
    LocalizationTable* s_CachedTable;
    std::int32_t s_CachedVersion;
};

struct SupportedLanguagesStatics
{
    scripting::Array* s_Languages; // String[16]
};

namespace
{
// Menu order; the system-language values each one answers (besides English's fallback).
struct LanguageRow
{
    const char* identifier;
    std::int32_t systemLanguages[2];
};
// Fills the unused slots. Asking for -1000 itself matches the filler in the first row and gives
// English, the same answer as the fallback.
constexpr std::int32_t kNone = -1000;
// The position of a row is the index IdentifierAt takes and its place in get_Languages. The row
// count must equal kLanguageCount: a row left out would be zero-filled, with a null identifier
// that IsSupported would then compare.
constexpr LanguageRow kLanguageRows[SupportedLanguages::kLanguageCount] = {
    {SupportedLanguages::kEnglish, {10, kNone}},
    {SupportedLanguages::kPolish, {27, kNone}},
    {SupportedLanguages::kFrench, {14, kNone}},
    {SupportedLanguages::kGerman, {15, kNone}},
    {SupportedLanguages::kSpanish, {34, kNone}},
    {SupportedLanguages::kPortuguese, {28, kNone}},
    {SupportedLanguages::kItalian, {21, kNone}},
    {SupportedLanguages::kExtraLanguage, {kNone, kNone}},
    {SupportedLanguages::kCzech, {7, kNone}},
    {SupportedLanguages::kDutch, {9, kNone}},
    {SupportedLanguages::kNorwegian, {26, kNone}},
    {SupportedLanguages::kLatvian, {24, kNone}},
    {SupportedLanguages::kJapanese, {22, kNone}},
    {SupportedLanguages::kChineseSimplified, {6, 40}},
    {SupportedLanguages::kChineseTraditional, {41, kNone}},
    {SupportedLanguages::kKorean, {23, kNone}},
};

LocalizationStatics& Statics()
{
    return *scripting::StaticsOf<Localization, LocalizationStatics>();
}

void RaiseLanguageChanged()
{
    // Read once into a local, so the null test and the call use the same delegate even if a
    // handler changes the subscriptions meanwhile.
    scripting::Action* handlers = scripting::InterlockedRead(&Statics().s_LanguageChanged);
    if (handlers != nullptr)
        handlers->Invoke();
}

// Applies update to the current delegate and stores the result only if the slot still holds the
// delegate it started from; otherwise it computes again from the one found there, so no other
// subscription is lost. An error from update is raised before anything is stored.
template <class Update>
void UpdateLanguageChanged(Update update)
{
    scripting::Action** slot = &Statics().s_LanguageChanged;
    scripting::Action* current = scripting::InterlockedRead(slot);
    for (;;)
    {
        scripting::Exception* error = nullptr;
        scripting::Delegate* changed = update(current, &error);
        if (error != nullptr)
            scripting::Raise(error);
        auto* next = static_cast<scripting::Action*>(changed);
        scripting::Action* seen = scripting::InterlockedCompareExchange(slot, next, current);
        if (seen == current)
            return;
        current = seen;
    }
}

scripting::String* NewString(const std::u16string_view text)
{
    return scripting::StringNewUtf16(text.data(), text.size());
}

void LogDuplicate(scripting::String* key)
{
    scripting::Array* arguments = scripting::ArrayNew(scripting::ObjectClass(), 1, nullptr);
    scripting::ArrayData<scripting::Object*>(arguments)[0] = key;
    RazezAraruz::Debug::LogErrorFormat(scripting::StringNew(Localization::kDuplicateKeyFormat), arguments);
}

void AddRows(LocalizationTables* tables, const LocalizationTableText& text)
{
    std::vector<LocalizationTable*> columns;
    columns.reserve(text.languages.size());
    for (const std::u16string& identifier : text.languages)
    {
        scripting::String* language = NewString(identifier);
        LocalizationTable* table = nullptr;
        // A language already present is extended, so several assets can add keys to it. If one
        // header names a language twice, both columns share a table and the second text of a row
        // is logged as a duplicate.
        if (!tables->TryGetValue(language, table) || table == nullptr)
        {
            table = LocalizationTable::New();
            tables->Set(language, table);
        }
        columns.push_back(table);
    }
    for (const LocalizationTableText::Row& row : text.rows)
    {
        scripting::String* key = NewString(row.key);
        // The index into columns is not checked, so a row must carry no more texts than the header
        // has languages.
        for (std::size_t j = 0; j < row.texts.size(); ++j)
        {
            if (columns[j]->ContainsKey(key))
            {
                LogDuplicate(key);
                // Skips this column only; a language that lacks the key still gets its text from
                // the same row.
                continue;
            }
            columns[j]->Add(key, NewString(row.texts[j]));
        }
    }
}

scripting::String* FormatOne(const char* format, scripting::Object* a)
{
    return scripting::StringFormat(scripting::StringNew(format), {a});
}
} // namespace

void Localization::StaticInit()
{
    auto* statics = scripting::StaticsOf<Localization, LocalizationStatics>();
    static scripting::MethodRecord* const noChange =
        scripting::ClassFindMethod(Localization::ManagedClass(), "NoChange", 0, scripting::kFindStaticOnly);
    // Starts the event with a static no-op handler, which needs no target object. Removing
    // handlers can still leave the slot null, hence the test in RaiseLanguageChanged.
    statics->s_LanguageChanged = static_cast<scripting::Action*>(
        scripting::DelegateNew(scripting::Action::ManagedClass(), nullptr, noChange, nullptr));
    statics->s_Tables = LocalizationTables::New();
    // Assigned directly, not through set_Language, so initialisation raises no event.
    statics->s_Language = scripting::StringNew(SupportedLanguages::kEnglish);
}

// ---- SupportedLanguages ----

const char* SupportedLanguages::IdentifierFor(std::int32_t systemLanguage)
{
    // The first match wins: 40 is the second value of the simplified Chinese row and gives
    // "zh-hans", while 30 is in no row and falls through to "en".
    for (const LanguageRow& row : kLanguageRows)
        for (std::int32_t value : row.systemLanguages)
            if (value == systemLanguage)
                return row.identifier;
    return kEnglish;
}

const char* SupportedLanguages::IdentifierAt(std::int32_t index)
{
    return index >= 0 && index < kLanguageCount ? kLanguageRows[index].identifier : nullptr;
}

bool SupportedLanguages::IsSupported(const std::string& identifier)
{
    for (const LanguageRow& row : kLanguageRows)
        if (identifier == row.identifier)
            return true;
    return false;
}

scripting::String* SupportedLanguages::FromSystemLanguage(std::int32_t systemLanguage)
{
    return scripting::StringNew(IdentifierFor(systemLanguage));
}

scripting::Array* SupportedLanguages::get_Languages()
{
    auto* statics = scripting::StaticsOf<SupportedLanguages, SupportedLanguagesStatics>();
    if (statics->s_Languages == nullptr)
    {
        scripting::Array* languages = scripting::ArrayNew(scripting::StringClass(), kLanguageCount, nullptr);
        for (std::int32_t i = 0; i < kLanguageCount; ++i)
            scripting::ArrayData<scripting::String*>(languages)[i] =
                scripting::StringNew(kLanguageRows[i].identifier);
        // Published only once filled, so a failure halfway leaves null and the next call builds it
        // anew. Later callers all receive this same array and see any change made to it.
        statics->s_Languages = languages;
    }
    return statics->s_Languages;
}

// ---- Localization ----

scripting::String* Localization::get_Language()
{
    return Statics().s_Language;
}

void Localization::set_Language(scripting::String* language)
{
    // Stored before the event so that handlers calling Get already read the new language. Null is
    // accepted, and lookups then answer the missing-language placeholder.
    Statics().s_Language = language;
    RaiseLanguageChanged();
}

void Localization::add_LanguageChanged(scripting::Action* handler)
{
    UpdateLanguageChanged([handler](scripting::Action* current, scripting::Exception** error)
                          { return scripting::DelegateCombine(current, handler, error); });
}

void Localization::remove_LanguageChanged(scripting::Action* handler)
{
    UpdateLanguageChanged([handler](scripting::Action* current, scripting::Exception**)
                          { return scripting::DelegateRemove(current, handler); });
}

void Localization::Load(scripting::String* path)
{
    LocalizationStatics& statics = Statics();
    // Outside play mode the tables are emptied first, so each call reads the assets afresh. In
    // play mode, filled tables make the call return below without touching the language.
    if (!RazezAraruz::Application::get_isPlaying())
        ClearTables();
    if (statics.s_Tables->GetCount() > 0 ||
        statics.s_LoadState == static_cast<std::int32_t>(TableLoad::Running))
        return;
    statics.s_LoadState = static_cast<std::int32_t>(TableLoad::Running);
    ++statics.s_LoadCount;
    scripting::Array* assets = nullptr;
    try
    {
        assets = RazezAraruz::Resources::LoadAll<RazezAraruz::TextAsset>(
            path != nullptr ? path : scripting::StringNew(""));
        for (std::size_t i = 0; i < scripting::ArrayLength(assets); ++i)
            if (auto* asset = scripting::ArrayData<RazezAraruz::TextAsset*>(assets)[i])
                LoadText(asset->get_text());
    }
    catch (...)
    {
        // A failed load must not stay Running, which would block every later Load. Rows added
        // before the failure remain, and the language is not reset.
        statics.s_LoadState = static_cast<std::int32_t>(TableLoad::FoundNothing);
        throw;
    }
    // Counts languages, not keys: a header that names a language is enough for Loaded.
    statics.s_LoadState = static_cast<std::int32_t>(
        statics.s_Tables->GetCount() > 0 ? TableLoad::Loaded : TableLoad::FoundNothing);
    // Comes after the final state is set, because the handlers this raises may call Get, which
    // starts a load only from NotTried.
    ResetLanguage();
}

void Localization::LoadText(scripting::String* text)
{
    if (text == nullptr)
        return;
    LocalizationTableText table;
    if (ReadLocalizationTable(std::u16string_view(scripting::StringChars(text),
                                                  static_cast<std::size_t>(scripting::StringLength(text))),
                              table))
        AddRows(Statics().s_Tables, table);
}

scripting::String* Localization::Get(scripting::String* key)
{
    LocalizationStatics& statics = Statics();
    // Runs before the key is checked, so even a null key can trigger the load, and with it the
    // language reset and its handlers.
    if (statics.s_Tables->GetCount() == 0 &&
        statics.s_LoadState == static_cast<std::int32_t>(TableLoad::NotTried))
        Load(scripting::StringNew(kDefaultTablesPath));
    if (key == nullptr)
        scripting::RaiseArgumentNull("key");
    LocalizationTable* table = statics.s_CachedTable;
    // Languages are compared by reference. An equal string in another object costs one more lookup
    // but finds the same table.
    if (table == nullptr || statics.s_CachedLanguage != statics.s_Language ||
        statics.s_CachedVersion != statics.s_Tables->m_Version)
    {
        table = nullptr;
        if (statics.s_Language == nullptr || !statics.s_Tables->TryGetValue(statics.s_Language, table))
            table = nullptr;
        statics.s_CachedLanguage = statics.s_Language;
        statics.s_CachedTable = table;
        statics.s_CachedVersion = statics.s_Tables->m_Version;
    }
    // With language "xx" absent from the tables and key "ok", the answer is "[xx: ok]"; a known
    // language without the key gives "[ok]" below.
    if (table == nullptr)
        return scripting::StringFormat(scripting::StringNew(kMissingLanguageFormat),
                                       {statics.s_Language, key});
    scripting::String* text = nullptr;
    if (!table->TryGetValue(key, text))
        return FormatOne(kMissingKeyFormat, key);
    return text;
}

scripting::String* Localization::Get(scripting::String* key, scripting::Array* arguments)
{
    // Whatever Get answers serves as the format, placeholders included: "[ok]" has no format item
    // and comes out unchanged.
    return scripting::StringFormat(Get(key), arguments);
}

// Unlike Get, this starts no lazy load, so before the first load it answers null for every
// language.
LocalizationTable* Localization::GetTable(scripting::String* language)
{
    LocalizationTable* table = nullptr;
    if (language == nullptr || !Statics().s_Tables->TryGetValue(language, table))
        return nullptr;
    return table;
}

void Localization::ResetLanguage()
{
    set_Language(scripting::StringNew(SupportedLanguages::kEnglish));
}

void Localization::ClearTables()
{
    LocalizationStatics& statics = Statics();
    statics.s_Tables->Clear();
    // Running is kept when the tables are cleared during a load, otherwise a Get from inside that
    // load could start another.
    if (statics.s_LoadState != static_cast<std::int32_t>(TableLoad::Running))
        statics.s_LoadState = static_cast<std::int32_t>(TableLoad::NotTried);
}

std::int32_t Localization::LoadCount()
{
    return Statics().s_LoadCount;
}

std::string Localization::LanguageUtf8()
{
    return Utf8Of(get_Language());
}

void Localization::SetLanguageUtf8(const char* language)
{
    set_Language(language != nullptr ? scripting::StringNew(language) : nullptr);
}

std::string Localization::GetUtf8(const char* key)
{
    return Utf8Of(Get(scripting::StringNew(key)));
}
} // namespace Game

namespace Game
{
// The member list expanded in the class is included again here for the definitions and once more
// in each registration below, so the three follow one list.
#define SCRIPTING_MEMBERS_DEFINE SupportedLanguages
#include "Game/Services/SupportedLanguages.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Localization
#include "Game/Services/Localization.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::SupportedLanguages, Game::kGameNamespace, "SupportedLanguages", Game::kGameImageName)
{
    using Game::SupportedLanguages;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/SupportedLanguages.members.inc"
}

SCRIPTING_CLASS(Game::Localization, Game::kGameNamespace, "Localization", Game::kGameImageName)
{
    using Game::Localization;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/Localization.members.inc"
}
