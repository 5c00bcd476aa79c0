// The device answers: the model and density tables, the fonts a language picks, the folders under a
// temporary XDG root, the vendor identifier kept in the library folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes/DeviceSettings.h"
#include "Classes/DurezMain.h"
#include "Modules/TextRendering/FontFaces.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "PlatformDependent/iPhonePlayer/PlatformUtilities/PlatformUtilities.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// One row of the table test: a model string, the generation it must map to and the density that
// generation must give.
struct ModelCase
{
    const char* model;
    int32_t generation;
    float dpi;
};

class DeviceModel : public ::testing::TestWithParam<ModelCase>
{
};

// The density is looked up from the generation just computed, not from the model, so a wrong
// generation can fail both checks. The model is printed with each failure to tell which row broke.
TEST_P(DeviceModel, GivesItsGenerationAndDensity)
{
    const int32_t generation = DeviceGenerationFromModel(GetParam().model);
    EXPECT_EQ(generation, GetParam().generation) << GetParam().model;
    EXPECT_EQ(ScreenDPIForGeneration(generation), GetParam().dpi) << GetParam().model;
}

// The rows sit at the edges of the mapping. The number after the comma can decide: iPhone5,2 gives
// 13 and iPhone5,3 gives 17. The whole string counts, not a prefix: iPhone2,1 gives 3, while
// iPhone2,10 gives 10001, the same answer as iPhone12,1. A string of no listed family, x86_64,
// gives generation 0 and density 0.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceModel,
    ::testing::Values(ModelCase{"iPhone5,3", 17, 326}, ModelCase{"iPhone5,2", 13, 326}, ModelCase{"iPad6,11", 34, 264},
                      ModelCase{"iPad4,7", 23, 326}, ModelCase{"iPad4,5", 20, 326}, ModelCase{"iPad4,1", 19, 264},
                      ModelCase{"iPhone12,1", 10001, 326}, ModelCase{"x86_64", 0, 0},
                      ModelCase{"iPhone10,1", 37, 326}, ModelCase{"iPhone10,3", 39, 458},
                      ModelCase{"iPad7,1", 35, 264}, ModelCase{"iPad9,1", 10002, 264}, ModelCase{"iPhone2,1", 3, 163},
                      ModelCase{"iPhone2,10", 10001, 326}, ModelCase{"iPod4,1", 9, 326}, ModelCase{"iPod9,1", 10003, 326}));

TEST(DeviceSettings, TheDefaultPhoneIsTheProfilesModelWithoutAStylus)
{
    // The answers are cached, so values left by an earlier test have to be dropped before asking.
    ResetDeviceSettingsCache();
    EXPECT_STREQ(GetDeviceModelString(), "iPhone10,1");
    EXPECT_EQ(DurezDeviceGeneration(), 37);
    EXPECT_FALSE(DeviceSupportsStylus());
    EXPECT_EQ(GetScreenDPI(), 326);
    EXPECT_EQ(DeviceAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(IsAdvertisingTrackingEnabled());
    EXPECT_FALSE(IsWideColorDisplay());
}

TEST(DeviceSettings, TheLanguagePicksTheFallbackFonts)
{
    EXPECT_STREQ(FallbackFontNamesForLanguage("zh-Hans")[0], "Heiti TC");
    EXPECT_STREQ(FallbackFontNamesForLanguage("zh-Hans")[3], "Apple SD Gothic Neo");
    EXPECT_STREQ(FallbackFontNamesForLanguage("ko-KR")[0], "Apple SD Gothic Neo");
    EXPECT_STREQ(FallbackFontNamesForLanguage("en")[0], "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(FallbackFontNamesForLanguage(nullptr)[1], "Heiti TC");
    // The encoding after the dot and the modifier after the at sign are cut off, and the
    // underscore becomes a hyphen. The plain C locale and a null locale both give an empty tag.
    EXPECT_EQ(LanguageTagFromLocale("zh_CN.UTF-8"), "zh-CN");
    EXPECT_EQ(LanguageTagFromLocale("de_DE@euro"), "de-DE");
    EXPECT_EQ(LanguageTagFromLocale("C"), "");
    EXPECT_EQ(LanguageTagFromLocale(nullptr), "");
    ResetDeviceSettingsCache();
    const char* previous = std::getenv("LANG");
    // The text is copied because setenv may invalidate the pointer getenv returned; later the
    // pointer is only compared with null, to tell an unset variable from an empty one.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("LANG", "zh_Hans.UTF-8", 1);
    // The checks from here on are EXPECT, not ASSERT, so a failure still reaches the lines that
    // restore LANG.
    EXPECT_STREQ(GetPreferredLanguage(), "zh-Hans");
    EXPECT_STREQ(GetFallbackFontNames()[0], "Heiti TC");
    if (previous != nullptr)
        setenv("LANG", saved.c_str(), 1);
    else
        unsetenv("LANG");
    // Without this second reset the cached zh-Hans answers would outlive the restored variable and
    // reach later tests.
    ResetDeviceSettingsCache();
}

// The system's other families, after the language's four.
const std::vector<std::string> kPlatformTail = {".Sukhumvit Set UI",   "AppleGothic",     "Noto Sans Yi",
                                                "Helvetica",           "Helvetica Neue",  "Arial Hebrew",
                                                "Kohinoor Devanagari", "Kohinoor Bangla", "Kohinoor Telugu",
                                                "Lao Sangam MN",       "Geeza Pro",       "Kailasa",
                                                ".PhoneFallback",      ".LastResort"};

// Turns a null-terminated C array into strings, so that EXPECT_EQ compares the text rather than
// the pointers and prints both lists on a mismatch. A full list here is 18 names: the language's
// four and the 14 of the tail.
std::vector<std::string> ListUntilNull(const char* const* names)
{
    std::vector<std::string> out;
    for (size_t i = 0; names[i] != nullptr && i < 64; ++i)
        out.emplace_back(names[i]);
    return out;
}

TEST(DeviceSettings, ThePlatformFallbackListIsTheLanguagesFourThenTheSystemFamilies)
{
    struct Case
    {
        const char* language;
        std::vector<std::string> first;
    };
    // The single letter k checks that a tag shorter than a language code is not taken for Korean:
    // it gets the same order as ja and as no language at all.
    const Case cases[] = {
        {"ko-KR", {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"}},
        {"zh-Hant", {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"}},
        {"ja", {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo"}},
        {"k", {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo"}},
        {nullptr, {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo"}},
    };
    for (const Case& c : cases)
    {
        // Names the language in a failure message, with a placeholder text for the null case.
        SCOPED_TRACE(c.language != nullptr ? c.language : "(none)");
        std::vector<std::string> expected = c.first;
        expected.insert(expected.end(), kPlatformTail.begin(), kPlatformTail.end());
        EXPECT_EQ(ListUntilNull(PlatformFallbackFontNamesForLanguage(c.language)), expected);
        // The short list is the whole list's head.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_STREQ(FallbackFontNamesForLanguage(c.language)[i], c.first[i].c_str());
    }
}

// The layer hands the engine the whole platform list, so the font system's search reaches the
// system families after its own names.
TEST(DeviceSettings, TheLayerGivesTheEngineTheWholePlatformFallbackList)
{
    const char* previous = std::getenv("LANG");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("LANG", "ko_KR.UTF-8", 1);
    ResetDeviceSettingsCache();
    // Saved because the layer's start can replace the process-wide terminate handler, which the
    // test puts back below.
    const std::terminate_handler before = std::get_terminate();
    InitAppLayer();
    // The list is held by value, so it stays usable after the font sources are withdrawn a few
    // lines down.
    const std::vector<core::string> fonts = GetSystemFallbackFonts();
    std::set_terminate(before);
    DurezSetConsoleLogHandler(nullptr);
    // This call and its neighbours clear the hooks that would otherwise stay registered for the
    // rest of the process. They run before the comparison, so a mismatch cannot leave them in
    // place.
    SetApplicationLayerDeviceAnswers({});
    SetSystemFontSources(nullptr, nullptr);
    SetPlatformUtilitySources(nullptr, nullptr);
    if (previous != nullptr)
        setenv("LANG", saved.c_str(), 1);
    else
        unsetenv("LANG");
    ResetDeviceSettingsCache();

    std::vector<std::string> got;
    // Converted to std::string so that the result has the same type as the expected list.
    for (const core::string& name : fonts)
        got.emplace_back(name.c_str());
    std::vector<std::string> expected = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC",
                                         "Heiti SC"};
    expected.insert(expected.end(), kPlatformTail.begin(), kPlatformTail.end());
    EXPECT_EQ(got, expected);
}

// Gives each test its own temporary user folders. The directory is a member, so it still exists
// while TearDown runs and goes only with the fixture.
class DeviceFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(root.Path().empty());
        root.UseAsUserFolders();
        // The reset follows the change of folders, so that paths cached from the old ones are
        // asked for again. TearDown resets once more, because the cached paths then point into a
        // directory about to go.
        ResetDeviceSettingsCache();
    }
    void TearDown() override { ResetDeviceSettingsCache(); }
    TemporaryDirectory root{"device-folders"};
};

TEST_F(DeviceFolders, LieUnderTheUsersDataAndCacheFolders)
{
    // Both variables must be set by now, since a std::string cannot be built from null; SetUp's
    // redirection provides them.
    const std::string data = std::getenv("XDG_DATA_HOME");
    const std::string cache = std::getenv("XDG_CACHE_HOME");
    EXPECT_EQ(std::string(GetDocumentsPath()), data + "/vantorel");
    // The library folder lies inside the documents folder: with a data home of /tmp/x they are
    // /tmp/x/vantorel/Library and /tmp/x/vantorel.
    EXPECT_EQ(std::string(GetLibraryPath()), data + "/vantorel/Library");
    EXPECT_EQ(std::string(GetCachesPath()), cache + "/vantorel");
    // Kept once: the same text however often asked.
    EXPECT_EQ(GetDocumentsPath(), GetDocumentsPath());
}

TEST_F(DeviceFolders, TheVendorIdentifierIsAUuidKeptAcrossRuns)
{
    const std::string first = GetVendorIdentifier();
    // 36 is the length of a UUID's text: 32 hexadecimal digits and four hyphens.
    ASSERT_EQ(first.size(), 36u);
    // Emptying the cache plays the part of a new run, so the matching answer has to come from the
    // library folder and not from memory.
    ResetDeviceSettingsCache();
    EXPECT_EQ(std::string(GetVendorIdentifier()), first);
    // A damaged file is replaced (with a warning) by a new identifier.
    ResetDeviceSettingsCache();
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the identifier is asked for again.
    std::ofstream(std::string(GetLibraryPath()) + "/vendor-id", std::ios::trunc) << "not an identifier";
    LogCapture capture;
    const std::string replaced = GetVendorIdentifier();
    EXPECT_EQ(replaced.size(), 36u);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(capture.Count("does not hold a vendor identifier"), 1u);
}

// Two threads asking first get the one identifier (the caches are filled under one lock).
TEST_F(DeviceFolders, TwoThreadsAskingFirstGetTheSameAnswer)
{
    std::string a;
    std::string b;
    // SetUp has emptied the cache, so neither thread finds a ready answer left by another test.
    // Each writes only its own string, and both are joined before the strings are read.
    std::thread first([&] { a = GetVendorIdentifier(); });
    std::thread second([&] { b = GetVendorIdentifier(); });
    first.join();
    second.join();
    EXPECT_EQ(a, b);
    // Guards against a hollow pass: two empty strings would be equal too.
    EXPECT_EQ(a.size(), 36u);
}
} // namespace
