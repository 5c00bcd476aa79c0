// The localised title (Tools/Levels/localized.json with Tools/Levels/Localization.csv as the
// "Localization/Strings" text asset) written by the data builder, run as a process, and the player
// started over it in this process under a locale: the game root loads the tables and takes the
// device's language, and the title's label shows the text of that language. A locale whose language
// the game does not support, and the C locale, give English. A language chosen in the game's
// settings refreshes the label shown.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Game/Flow/GameRoot.h"
#include "Game/Flow/GameSettings.h"
#include "Game/Services/Localization.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/BuiltDataEnvironment.h"
#include "Tests/ChildProcess.h"
#include "Tests/Player/InProcessPlayer.h"
#include "Tests/TemporaryDirectory.h"

namespace localizedpack
{
namespace
{
constexpr int kBuilderDeadlineSeconds = 300;
constexpr double kFrameSeconds = 1.0 / 30.0;

std::string Utf8(const scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

// The text shown by the UI text on the scene root of that name ("" when there is none).
std::string ShownText(const char* objectName)
{
    GameObject* holder = playertests::FindRoot(objectName);
    if (holder == nullptr)
        return "";
    for (const ComponentPair& pair : holder->GetComponentList())
    {
        auto* behaviour = dynamic_cast<MonoBehaviour*>(pair.component);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        scripting::Object* instance = behaviour->GetInstance();
        if (scripting::ObjectIsInstance(instance, RazezAraruz::UI::UIText::ManagedClass()) != nullptr)
            return Utf8(static_cast<RazezAraruz::UI::UIText*>(instance)->get_text());
    }
    return "";
}

// Builds the title's data once per process and plays it once under the C locale, so the engine's and
// the runtime's first-use state exists before the tests (each test's memory labels balance).
class LocalizedPackEnvironment : public playertests::BuiltDataEnvironment<LocalizedPackEnvironment>
{
public:
    void SetUp() override
    {
        MakeFolders("localized-pack");
        if (!Build({"--archive", "none", "--text-asset", std::string("Localization/Strings=") + LOCALIZATION_TABLE,
                    LOCALIZED_DESCRIPTION},
                   kBuilderDeadlineSeconds))
            return;
        setenv("LANG", "C", 1);
        playertests::InProcessPlayer player;
        if (player.Start(DataFolder()).empty() && player.RunUntilSceneActive(kFrameSeconds))
        {
            player.Frame(kFrameSeconds);
            // A stored option too (the save's first write), then forgotten: a stored language
            // would outweigh the locale.
            if (Game::GameRoot* root = Game::GameRoot::FindInstance(); root != nullptr && root->get_Settings())
                root->get_Settings()->set_Language(scripting::StringNew("en"));
            player.Frame(kFrameSeconds);
        }
        player.Stop();
        ForgetSave();
    }
    // The game's save in the user folders (its stored options).
    static void ForgetSave() { std::filesystem::remove_all(s_UserFolders->Path() + "/data/vantorel"); }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new LocalizedPackEnvironment);

class LocalizedPackTest : public ::testing::TestWithParam<std::pair<const char*, const char*>>
{
protected:
    void SetUp() override { ASSERT_EQ(LocalizedPackEnvironment::Error(), ""); }
    void TearDown() override { m_Player.Stop(); }

    playertests::InProcessPlayer m_Player;
};

TEST_P(LocalizedPackTest, TheTitleShowsTheTextOfTheLocalesLanguage)
{
    const auto [locale, expected] = GetParam();
    ASSERT_EQ(setenv("LANG", locale, 1), 0);
    ASSERT_EQ(m_Player.Start(LocalizedPackEnvironment::DataFolder()), "");
    ASSERT_TRUE(m_Player.RunUntilSceneActive(kFrameSeconds)) << "the title scene did not load";
    m_Player.Frame(kFrameSeconds);
    const std::string language = Game::Localization::LanguageUtf8();
    EXPECT_EQ(language, expected == std::string("Spielen") ? "de" : "en") << locale;
    EXPECT_EQ(ShownText("Title"), expected) << locale;
}

INSTANTIATE_TEST_SUITE_P(Locales, LocalizedPackTest,
                         ::testing::Values(std::make_pair("de_DE.UTF-8", "Spielen"),
                                           std::make_pair("ru_RU.UTF-8", "Play"),
                                           std::make_pair("C", "Play")),
                         [](const auto& info)
                         {
                             const std::string locale = info.param.first;
                             return locale == "C" ? std::string("C") : locale.substr(0, 2);
                         });
} // namespace
} // namespace localizedpack

namespace localizedpack
{
namespace
{
// The game's settings change the language: the label already shown refreshes in the next frame, and
// back again.
TEST(LocalizedPackSettings, ChangingTheLanguageInTheSettingsRefreshesTheLabel)
{
    ASSERT_EQ(LocalizedPackEnvironment::Error(), "");
    ASSERT_EQ(setenv("LANG", "C", 1), 0);
    playertests::InProcessPlayer player;
    ASSERT_EQ(player.Start(LocalizedPackEnvironment::DataFolder()), "");
    ASSERT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << "the title scene did not load";
    player.Frame(kFrameSeconds);
    ASSERT_EQ(ShownText("Title"), "Play");
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    ASSERT_NE(root, nullptr);
    Game::GameSettings* settings = root->get_Settings();
    ASSERT_NE(settings, nullptr);
    const struct
    {
        const char* language;
        const char* shown;
    } kChanges[] = {{"de", "Spielen"}, {"fr", "Jouer"}, {"en", "Play"}};
    for (const auto& change : kChanges)
    {
        settings->set_Language(scripting::StringNew(change.language));
        player.Frame(kFrameSeconds);
        EXPECT_EQ(Game::Localization::LanguageUtf8(), change.language);
        EXPECT_EQ(ShownText("Title"), change.shown) << change.language;
        EXPECT_EQ(Utf8(settings->get_Language()), change.language) << "the option is stored";
    }
    player.Stop();
    LocalizedPackEnvironment::ForgetSave();
}
} // namespace
} // namespace localizedpack
