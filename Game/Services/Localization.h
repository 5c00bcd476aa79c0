#pragma once
// The interface language, in its least form: the supported language codes, the current one, the
// code for a system language (the engine's SystemLanguage numbers) and a change count that texts
// can compare to refresh. The string table itself is not loaded here yet.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <array>

namespace Game
{
struct Localization
{
    static constexpr const char* kDefaultLanguage = "en";
    static constexpr std::size_t kLanguageCount = 10;

    // The supported codes, in the order the options offer them.
    static const std::array<const char*, kLanguageCount>& Languages();
    static bool IsSupported(const std::string& code);
    static const std::string& CurrentLanguage();
    // Stores a supported code and counts a change; an unsupported one is logged and the default
    // language is used instead.
    static void SetLanguage(const std::string& code);
    static std::uint32_t LanguageChanges();
    // The game's code for an engine system-language number; the default code for any other.
    static std::string CodeForSystemLanguage(std::int32_t systemLanguage);
};
} // namespace Game
