#include "Game/Services/Localization.h"


#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/ManagedString.h"

namespace Game
{
namespace
{
// The engine's SystemLanguage numbers of the languages the game ships.
struct LanguageRow
{
    std::int32_t systemLanguage;
    const char* code;
};
constexpr LanguageRow kLanguageRows[] = {
    {10, "en"}, {14, "fr"}, {15, "de"}, {34, "es"}, {21, "it"}, {28, "pt"},
    {22, "ja"}, {23, "ko"}, {41, "zh-hans"}, {6, "zh-hans"}, {40, "zh-hant"},
};

std::string& Current()
{
    static std::string current = Localization::kDefaultLanguage;
    return current;
}

std::uint32_t g_Changes = 0;
} // namespace

const std::array<const char*, Localization::kLanguageCount>& Localization::Languages()
{
    static constexpr std::array<const char*, kLanguageCount> codes = {"en", "fr", "de", "es", "it",
                                                                      "pt", "ja", "ko", "zh-hans", "zh-hant"};
    return codes;
}

bool Localization::IsSupported(const std::string& code)
{
    for (const char* supported : Languages())
        if (code == supported)
            return true;
    return false;
}

const std::string& Localization::CurrentLanguage()
{
    return Current();
}

void Localization::SetLanguage(const std::string& code)
{
    if (!IsSupported(code))
    {
        const std::string text = "Localization: the language '" + code + "' is not supported; '" +
                                 kDefaultLanguage + "' is used.";
        RazezAraruz::Debug::LogWarning(scripting::StringNew(text.c_str()));
        Current() = kDefaultLanguage;
    }
    else
        Current() = code;
    ++g_Changes;
}

std::uint32_t Localization::LanguageChanges()
{
    return g_Changes;
}

std::string Localization::CodeForSystemLanguage(std::int32_t systemLanguage)
{
    for (const LanguageRow& row : kLanguageRows)
        if (row.systemLanguage == systemLanguage)
            return row.code;
    return kDefaultLanguage;
}
} // namespace Game
