/*
 * Pins the reported platform values and the mapping between language numbers, codes and locale
 * names, first through tables of cases and then through the LANG environment variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/Misc/PlatformIdentity.h"

namespace
{
TEST(PlatformIdentity, ReportsThePhonePlayer)
{
    EXPECT_EQ(static_cast<int32_t>(GetRuntimePlatform()), 8);
    EXPECT_EQ(GetPlatformName(), core::string("iPhonePlayer"));
    EXPECT_EQ(static_cast<int32_t>(GetOperatingSystemFamily()), 0);
    EXPECT_TRUE(SupportsAccelerometer());
    EXPECT_TRUE(SupportsGyroscope());
}

TEST(PlatformIdentity, LanguageCodes)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "af"},       {6, "zh"},       {10, "en"}, {26, "no"}, {31, "hr"},        {39, "vi"},
        {40, "zh-hant"}, {41, "zh-hans"}, {42, ""},   {43, ""},   {0xFFFFFFFFu, ""}, // -1 as unsigned
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemLanguageToCode(c.first), core::string(c.second)) << c.first;
}

TEST(PlatformIdentity, LanguageFromLocaleNames)
{
    // Case and encoding suffix do not matter: "PT_br.utf8" gives 28. For "zh" the territory
    // decides: TW and HK give 40, CN and SG give 41, none gives 6. "english" gives 42, as a longer
    // word starting with a known code is no match.
    const std::pair<const char*, uint32_t> cases[] = {
        {"en_US.UTF-8", 10},  {"de_DE", 15}, {"PT_br.utf8", 28},  {"fr", 14},
        {"nb_NO.UTF-8", 26},  {"zh", 6},     {"zh_TW.UTF-8", 40}, {"zh_HK", 40},
        {"zh_CN.GB2312", 41}, {"zh_SG", 41}, {"sr_RS@latin", 42}, {"C", 42},
        {"POSIX", 42},        {"", 42},      {"C.UTF-8", 42},     {"_US", 42},
        {"english", 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemLanguageFromLocale(c.first), c.second) << c.first;
    EXPECT_EQ(SystemLanguageFromLocale(nullptr), kSystemLanguageUnknown);
}

TEST(PlatformIdentity, SystemLanguageComesFromLang)
{
    const char* saved = std::getenv("LANG");
    // Copied because setenv may invalidate the pointer from getenv; afterwards saved is only
    // tested for null.
    const std::string previous = saved != nullptr ? saved : "";
    ASSERT_EQ(setenv("LANG", "ja_JP.UTF-8", 1), 0);
    EXPECT_EQ(GetSystemLanguage(), 22u);
    ASSERT_EQ(unsetenv("LANG"), 0);
    EXPECT_EQ(GetSystemLanguage(), kSystemLanguageUnknown);
    // If LANG was not set before, it stays unset.
    if (saved != nullptr)
        setenv("LANG", previous.c_str(), 1);
}
} // namespace
