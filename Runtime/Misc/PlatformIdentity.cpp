/*
 * Answers platform queries with constants and converts between language numbers and codes through
 * one table. Locale parsing cuts off the language part, settles Chinese by region or script, then
 * searches the table and last a short alias list.
 */
#include "Runtime/Misc/PlatformIdentity.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Utilities/StringUtility.h"

namespace
{
constexpr uint32_t kLanguageCodeCount = 42;
// The index is the language number, so the order is fixed: 6 is "zh", 10 is "en", 40 and 41 are
// the Chinese variants.
const char* const kLanguageCodes[kLanguageCodeCount] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo",      "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no",      "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hant", "zh-hans"};

// Locale language codes that name a table language under another code.
struct LanguageAlias
{
    const char* code;
    uint32_t language;
};
// The numbers index the table above: 26 is "no", 17 "he", 20 "id" and 31 "hr".
const LanguageAlias kLanguageAliases[] = {{"nb", 26}, {"nn", 26}, {"iw", 17}, {"in", 20}, {"sh", 31}};

bool ContainsNoCase(const char* text, size_t length, const char* word)
{
    const size_t wordLength = std::strlen(word);
    // Written as a sum because length - wordLength would wrap around for a text shorter than the
    // word.
    for (size_t i = 0; i + wordLength <= length; ++i)
    {
        if (StrNICmp(text + i, word, wordLength) == 0)
            return true;
    }
    return false;
}

// Traditional for the regions and script that use it, simplified otherwise.
uint32_t ChineseVariant(const char* rest, size_t length)
{
    // Only a bare "zh" is generic Chinese. "zh_TW.UTF-8" arrives as "_TW.UTF-8" and matches "_tw",
    // giving 40; "zh_CN" matches nothing and gives 41.
    if (length == 0)
        return kSystemLanguageChinese;
    if (ContainsNoCase(rest, length, "hant") || ContainsNoCase(rest, length, "_tw") ||
        ContainsNoCase(rest, length, "_hk") || ContainsNoCase(rest, length, "_mo"))
        return kSystemLanguageChineseTraditional;
    return kSystemLanguageChineseSimplified;
}
} // namespace

RuntimePlatform GetRuntimePlatform()
{
    return RuntimePlatform::kIPhonePlayer;
}

core::string GetPlatformName()
{
    return core::string("iPhonePlayer");
}

OperatingSystemFamily GetOperatingSystemFamily()
{
    return OperatingSystemFamily::kOther;
}

bool SupportsAccelerometer()
{
    return true;
}

bool SupportsGyroscope()
{
    return true;
}

core::string SystemLanguageToCode(uint32_t language)
{
    return core::string(language < kLanguageCodeCount ? kLanguageCodes[language] : "");
}

uint32_t SystemLanguageFromLocale(const char* locale)
{
    if (locale == nullptr)
        return kSystemLanguageUnknown;
    const size_t languageLength = std::strcspn(locale, "_.@");
    // "POSIX" stops here with length 5, while "C" passes with length 1 and then matches no code.
    if (languageLength == 0 || languageLength > 3)
        return kSystemLanguageUnknown;
    // The part after the language, without the encoding and modifier (the script may be a modifier).
    const char* rest = locale + languageLength;
    const size_t restLength = std::strlen(rest);
    if (languageLength == 2 && StrNICmp(locale, "zh", 2) == 0)
        return ChineseVariant(rest, restLength);
    for (uint32_t language = 0; language < kSystemLanguageChineseTraditional; ++language)
    {
        // Lengths must agree too, otherwise "e" would match "eu". "de_DE.UTF-8" compares two
        // characters and returns 15.
        if (std::strlen(kLanguageCodes[language]) == languageLength &&
            StrNICmp(locale, kLanguageCodes[language], languageLength) == 0)
            return language;
    }
    for (const LanguageAlias& alias : kLanguageAliases)
    {
        if (languageLength == 2 && StrNICmp(locale, alias.code, 2) == 0)
            return alias.language;
    }
    return kSystemLanguageUnknown;
}

uint32_t GetSystemLanguage()
{
    // getenv gives null when LANG is unset, which yields kSystemLanguageUnknown.
    return SystemLanguageFromLocale(std::getenv("LANG"));
}
