// The platform utilities: the language tables, the language kept once computed, fontconfig's font
// look-up (a bold family file found, an unknown family left empty), the fallback list and URL
// opening through the application layer's and the host's answers, the debug alert's steps.
#include "PlatformDependent/iPhonePlayer/PlatformUtilities/PlatformUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlatformDependent/Linux/HostDebugPrompt.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostPlatform.h"

namespace
{
// The language source takes no argument, so tests choose its answer through this global.
const char* g_Preferred = nullptr;
const char* Preferred()
{
    return g_Preferred;
}
std::vector<core::string> TwoFonts()
{
    return {core::string("Alpha Sans"), core::string("Beta Serif")};
}

// The sources and the kept language outlive a test, so both are put back after each one; otherwise
// the next test could read an old language.
class PlatformUtilities : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetPlatformUtilitySources(nullptr, nullptr);
        systeminfo::ResetSystemLanguage();
    }
};
} // namespace

TEST_F(PlatformUtilities, LanguageCodesFollowThePrefixThenTheTwoLetterTable)
{
    struct Case
    {
        const char* code;
        int32_t language;
    };
    // The telling rows: "zh-CN" has no prefix entry and gives 6, "zh-Hanx" differs from "zh-Hans"
    // in its last letter and also falls back to 6, and "EN" gives 42 because letter case matters.
    const Case cases[] = {
        {"zh-Hant-TW", 41}, {"zh-HK", 41}, {"zh-TW", 41}, {"zh-Hans-CN", 40}, {"zh", 6},      {"zh-CN", 6},
        {"en-GB", 10},      {"en", 10},    {"iw", 17},    {"he-IL", 17},      {"hr", 31},     {"sr-Latn", 31},
        {"nb-NO", 26},      {"no", 26},    {"in", 20},    {"id", 20},         {"vi", 39},     {"af", 0},
        {"xx", 42},         {"e", 42},     {"", 42},      {"EN", 42},         {"zh-Hanx", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageCodeToSystemLanguage(c.code), c.language) << c.code;
    EXPECT_EQ(LanguageCodeToSystemLanguage(nullptr), 42);
}

TEST_F(PlatformUtilities, TheSystemLanguageIsComputedOnceFromThePreferredLanguage)
{
    SetPlatformUtilitySources(&Preferred, nullptr);
    g_Preferred = "de-AT";
    EXPECT_EQ(systeminfo::GetSystemLanguage(), 15);
    g_Preferred = "fr-FR";
    EXPECT_EQ(systeminfo::GetSystemLanguage(), 15) << "kept until the process restarts";
    // Without this reset the next call would return the kept 15 and never ask the source.
    systeminfo::ResetSystemLanguage();
    g_Preferred = nullptr;
    EXPECT_EQ(systeminfo::GetSystemLanguage(), 42) << "no preferred language";

    // Without the application layer the host's LANG answers.
    SetPlatformUtilitySources(nullptr, nullptr);
    systeminfo::ResetSystemLanguage();
    const char* saved = std::getenv("LANG");
    // setenv may invalidate the pointer from getenv, so the text is copied first; afterwards saved
    // is only compared with null.
    const std::string previous = saved != nullptr ? saved : "";
    setenv("LANG", "pt_BR.UTF-8", 1);
    // The encoding is cut off and '_' becomes '-', giving "pt-BR", whose first two letters map to
    // 28.
    EXPECT_EQ(systeminfo::GetSystemLanguage(), 28);
    systeminfo::ResetSystemLanguage();
    setenv("LANG", "C", 1);
    EXPECT_EQ(systeminfo::GetSystemLanguage(), 42);
    // A LANG that was absent is removed again instead of being set to an empty text.
    if (saved != nullptr)
        setenv("LANG", previous.c_str(), 1);
    else
        unsetenv("LANG");
}

TEST_F(PlatformUtilities, ABoldFamilyFindsItsBoldFileAndAnUnknownFamilyNothing)
{
    SystemFontInfo info;
    // Needs the DejaVu Sans regular and bold files installed where the test runs.
    FindSystemFont(info, core::string("DejaVu Sans"), true, false);
    EXPECT_EQ(std::string(info.familyName.c_str()), "DejaVu Sans");
    EXPECT_NE(std::string(info.path.c_str()).find("DejaVuSans-Bold.ttf"), std::string::npos)
        << info.path.c_str();
    EXPECT_EQ(std::string(info.styleName.c_str()), "Bold");
    EXPECT_FALSE(info.name.empty());
    EXPECT_TRUE(info.bold);
    EXPECT_FALSE(info.italic);

    FindSystemFont(info, core::string("DejaVu Sans"), false, false);
    // "DejaVuSans.ttf" is not contained in "DejaVuSans-Bold.ttf", so this really tells the two
    // files apart. The reused info also shows that bold goes back to false on a match.
    EXPECT_NE(std::string(info.path.c_str()).find("DejaVuSans.ttf"), std::string::npos) << info.path.c_str();
    EXPECT_FALSE(info.bold);

    // Another family's font is no match: the strings are emptied, the flags stay.
    info.bold = true;
    info.italic = true;
    // Asks for neither bold nor italic while both flags are true, so any write to them would show.
    FindSystemFont(info, core::string("Vantorel No Such Family"), false, false);
    EXPECT_TRUE(info.name.empty());
    EXPECT_TRUE(info.familyName.empty());
    EXPECT_TRUE(info.styleName.empty());
    EXPECT_TRUE(info.path.empty());
    EXPECT_TRUE(info.bold);
    EXPECT_TRUE(info.italic);
}

TEST_F(PlatformUtilities, FallbackFontsAndURLsComeFromTheLayerAndTheHost)
{
    EXPECT_TRUE(GetSystemFallbackFonts().empty()) << "no application layer";
    SetPlatformUtilitySources(nullptr, &TwoFonts);
    const std::vector<core::string> fonts = GetSystemFallbackFonts();
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(std::string(fonts[1].c_str()), "Beta Serif");

    HostDevice& host = GetHostDevice();
    // The host's record may already hold URLs, so the new ones are found relative to this count.
    const size_t before = host.GetOpenedURLCount();
    PlatformOpenURL(core::string("https://example.invalid/level?3"));
    // The text reaches the host as given, even when it is no URL.
    PlatformOpenURL(core::string("not a url"));
    ASSERT_EQ(host.GetOpenedURLCount(), before + 2);
    EXPECT_EQ(std::string(host.GetOpenedURL(before).c_str()), "https://example.invalid/level?3");
    EXPECT_EQ(std::string(host.GetOpenedURL(before + 1).c_str()), "not a url");
    host.Reset();
}

namespace
{
// A prompt answered after its third step.
class ScriptedPrompt final : public HostDebugPrompt
{
public:
    // Calls the step three times before returning, handing back the same user pointer as a real
    // waiting prompt would.
    void Show(const char* message, DebugPromptStep step, void* userData) override
    {
        shown = message;
        for (int i = 0; i < 3; ++i)
            step(userData);
    }
    std::string shown;
};
// The step has no user argument, so it counts in a global, which the test sets to zero first.
int g_Steps = 0;
void CountStep()
{
    ++g_Steps;
}
} // namespace

TEST_F(PlatformUtilities, TheDebugAlertWaitsOnTheHostsPromptRunningTheStep)
{
    const HostPlatform saved = GetHostPlatform();
    ScriptedPrompt prompt;
    // Only the prompt is replaced in a copy of the installed platform, so the other host objects
    // stay in use. The prompt is a local, so the saved platform must be put back before the test
    // ends.
    HostPlatform host = saved;
    host.debugPrompt = &prompt;
    InstallHostPlatform(host);
    g_Steps = 0;
    ShowDebugWaitAlert("You can attach a native debugger now if you want", &CountStep);
    EXPECT_EQ(prompt.shown, "You can attach a native debugger now if you want");
    EXPECT_EQ(g_Steps, 3);
    // The prompt still calls back three times, but with a null step each call does nothing, so the
    // count stays at 3.
    ShowDebugWaitAlert("no step", nullptr);
    EXPECT_EQ(prompt.shown, "no step");
    EXPECT_EQ(g_Steps, 3);
    InstallHostPlatform(saved);
}
