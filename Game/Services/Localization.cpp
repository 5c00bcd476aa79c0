#include "Game/Services/Localization.h"

#include <string>
#include <string_view>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace Game
{
// Where the tables are in their loading (the lazy-load guard).
enum class TableLoad : std::int32_t
{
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
constexpr std::int32_t kNone = -1000;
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

// The cell literals: a quoted cell loses its quotes (the removed literal), and its commas (the
// protected literal) are held as a placeholder no text uses until the row is split.
constexpr char16_t kRemoved = u'"';
constexpr char16_t kProtected = u',';
constexpr char16_t kPlaceholder = u'\uFDD0'; // a noncharacter: never part of a text
constexpr char16_t kSeparator = u',';

void StaticInit()
{
    auto* statics = scripting::StaticsOf<Localization, LocalizationStatics>();
    static scripting::MethodRecord* const noChange =
        scripting::ClassFindMethod(Localization::ManagedClass(), "NoChange", 0, scripting::kFindStaticOnly);
    statics->s_LanguageChanged = static_cast<scripting::Action*>(
        scripting::DelegateNew(scripting::Action::ManagedClass(), nullptr, noChange, nullptr));
    statics->s_Tables = LocalizationTables::New();
    statics->s_Language = scripting::StringNew(SupportedLanguages::kEnglish);
}

LocalizationStatics& Statics()
{
    return *scripting::StaticsOf<Localization, LocalizationStatics>();
}

void RaiseLanguageChanged()
{
    scripting::Action* handlers = scripting::InterlockedRead(&Statics().s_LanguageChanged);
    if (handlers != nullptr)
        handlers->Invoke();
}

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

// The normalising substitution: CRLF line ends become the newline the rows are split at.
std::u16string Normalised(const scripting::String* text)
{
    std::u16string out;
    const char16_t* chars = scripting::StringChars(text);
    const std::size_t length = static_cast<std::size_t>(scripting::StringLength(text));
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        if (!(chars[i] == u'\r' && i + 1 < length && chars[i + 1] == u'\n'))
            out.push_back(chars[i]);
    return out;
}

// Every double-quoted run (a quote, no quote, a quote) loses its quotes and holds its commas as the
// placeholder. One pass over the text: a quoted run's text is rewritten where it stands, which is
// what replacing each run's occurrences would give, without the cost of a search per run.
std::u16string ProtectQuotedCells(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const std::size_t close = text[i] == kRemoved ? text.find(kRemoved, i + 1) : std::u16string::npos;
        if (close == std::u16string::npos)
        {
            if (text[i] == kRemoved)
            {
                out.append(text, i, std::u16string::npos); // an unclosed quote: the rest as it is
                break;
            }
            out.push_back(text[i++]);
            continue;
        }
        for (std::size_t j = i + 1; j < close; ++j)
            out.push_back(text[j] == kProtected ? kPlaceholder : text[j]);
        i = close + 1;
    }
    return out;
}

void Restore(std::u16string& cell)
{
    for (char16_t& c : cell)
        if (c == kPlaceholder)
            c = kProtected;
}

std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator, bool dropEmpty)
{
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = text.find(separator, start);
        const std::u16string_view part =
            text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
        if (!dropEmpty || !part.empty())
            parts.push_back(part);
        if (end == std::u16string_view::npos)
            return parts;
        start = end + 1;
    }
}

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0' || c == u'\u2028' || c == u'\u2029' ||
           c == u'\u3000' || c == u'\uFEFF' || c == u'\u0085' || (c >= u'\u2000' && c <= u'\u200A');
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

void LogDuplicate(scripting::String* key)
{
    scripting::Array* arguments = scripting::ArrayNew(scripting::ObjectClass(), 1, nullptr);
    scripting::ArrayData<scripting::Object*>(arguments)[0] = key;
    RazezAraruz::Debug::LogErrorFormat(scripting::StringNew(Localization::kDuplicateKeyFormat), arguments);
}

void AddRows(LocalizationTables* tables, const std::vector<std::u16string_view>& rows)
{
    const std::vector<std::u16string_view> header = Split(Trimmed(rows[0]), kSeparator, false);
    std::vector<LocalizationTable*> columns(header.size(), nullptr);
    for (std::size_t j = 1; j < header.size(); ++j)
    {
        scripting::String* language = NewString(header[j]);
        LocalizationTable* table = nullptr;
        if (!tables->TryGetValue(language, table) || table == nullptr)
        {
            table = LocalizationTable::New();
            tables->Set(language, table);
        }
        columns[j] = table;
    }
    std::u16string cell;
    for (std::size_t i = 1; i < rows.size(); ++i)
    {
        const std::vector<std::u16string_view> cells = Split(rows[i], kSeparator, false);
        if (cells[0].empty())
            continue;
        cell.assign(cells[0]);
        Restore(cell);
        scripting::String* key = NewString(cell);
        for (std::size_t j = 1; j < header.size() && j < cells.size(); ++j)
        {
            if (columns[j]->ContainsKey(key))
            {
                LogDuplicate(key);
                continue;
            }
            cell.assign(cells[j]);
            Restore(cell);
            columns[j]->Add(key, NewString(cell));
        }
    }
}

scripting::String* FormatOne(const char* format, scripting::Object* a)
{
    return scripting::StringFormat(scripting::StringNew(format), {a});
}
} // namespace

// ---- SupportedLanguages ----

const char* SupportedLanguages::IdentifierFor(std::int32_t systemLanguage)
{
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
        statics.s_LoadState = static_cast<std::int32_t>(TableLoad::FoundNothing);
        throw;
    }
    statics.s_LoadState = static_cast<std::int32_t>(
        statics.s_Tables->GetCount() > 0 ? TableLoad::Loaded : TableLoad::FoundNothing);
    ResetLanguage();
}

void Localization::LoadText(scripting::String* text)
{
    if (text == nullptr)
        return;
    const std::u16string fixed = ProtectQuotedCells(Normalised(text));
    const std::vector<std::u16string_view> rows = Split(fixed, u'\n', true);
    if (!rows.empty())
        AddRows(Statics().s_Tables, rows);
}

scripting::String* Localization::Get(scripting::String* key)
{
    LocalizationStatics& statics = Statics();
    if (statics.s_Tables->GetCount() == 0 &&
        statics.s_LoadState == static_cast<std::int32_t>(TableLoad::NotTried))
        Load(scripting::StringNew(kDefaultTablesPath));
    if (key == nullptr)
        scripting::RaiseArgumentNull("key");
    LocalizationTable* table = nullptr;
    if (statics.s_Language == nullptr || !statics.s_Tables->TryGetValue(statics.s_Language, table) ||
        table == nullptr)
        return scripting::StringFormat(scripting::StringNew(kMissingLanguageFormat),
                                       {statics.s_Language, key});
    scripting::String* text = nullptr;
    if (!table->TryGetValue(key, text))
        return FormatOne(kMissingKeyFormat, key);
    return text;
}

scripting::String* Localization::Get(scripting::String* key, scripting::Array* arguments)
{
    return scripting::StringFormat(Get(key), arguments);
}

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

SCRIPTING_CLASS(Game::SupportedLanguages, Game::kGameNamespace, "SupportedLanguages", Game::kGameImageName)
{
    using Game::SupportedLanguages;
    scripting::StaticField<&Game::SupportedLanguagesStatics::s_Languages>(builder, "languages",
                                                                          scripting::kFieldPrivate);
    SCRIPTING_METHOD(FromSystemLanguage);
    SCRIPTING_METHOD(get_Languages);
}

SCRIPTING_CLASS(Game::Localization, Game::kGameNamespace, "Localization", Game::kGameImageName)
{
    using Game::Localization;
    scripting::StaticField<&Game::LocalizationStatics::s_LanguageChanged>(builder, "LanguageChanged",
                                                                          scripting::kFieldPrivate);
    scripting::StaticField<&Game::LocalizationStatics::s_Tables>(builder, "tables", scripting::kFieldPrivate);
    scripting::StaticField<&Game::LocalizationStatics::s_Language>(builder, "language",
                                                                   scripting::kFieldPrivate);
    scripting::StaticField<&Game::LocalizationStatics::s_LoadState>(builder, "loadState",
                                                                    scripting::kFieldPrivate);
    scripting::StaticField<&Game::LocalizationStatics::s_LoadCount>(builder, "loadCount",
                                                                    scripting::kFieldPrivate);
    builder.Method<&Game::StaticInit>(".cctor", scripting::kMethodPrivate);
    SCRIPTING_METHOD(NoChange, scripting::kMethodPrivate);
    SCRIPTING_METHOD(get_Language);
    SCRIPTING_METHOD(set_Language);
    SCRIPTING_METHOD(add_LanguageChanged);
    SCRIPTING_METHOD(remove_LanguageChanged);
    SCRIPTING_METHOD(Load);
    SCRIPTING_OVERLOAD(Get, scripting::String * (scripting::String*));
    SCRIPTING_OVERLOAD(Get, scripting::String * (scripting::String*, scripting::Array*));
    SCRIPTING_METHOD(GetTable);
    SCRIPTING_METHOD(ResetLanguage);
}
