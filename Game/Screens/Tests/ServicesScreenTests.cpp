// The services screen and the main menu over the headless mobile services: the entries built from
// their records (an empty label shown as none, a label following a language change), the entry
// events and sounds, the rate button's cases (level not completed, rules not met, signed in, signed
// in later, one press), the fourth button disabled until sign-in and no fifth button on a landscape
// device.

#include <gtest/gtest.h>

#include <filesystem>

#include "Game/Screens/ServicesScreen.h"
#include "Game/Screens/Tests/ScreenTestSupport.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizedTMPText.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "MobileServices/MobileServices.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/FreshProcess.h"

namespace screentests
{
namespace
{
using Game::MainMenuScreen;
using Game::ServicesScreen;
using Game::SideButton;

struct MenuProbe : scripting::Object
{
    SCRIPTING_OBJECT(MenuProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/MenuProbe.members.inc"
};

inline void MenuProbe::Count()
{
    ++m_Calls;
}

class ServicesScreenTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        Game::Localization::ClearTables();
        Game::Localization::LoadText(
            scripting::StringNew("key,en,de\nplay,Play,Spielen\nrate,Rate,Bewerten\n"));
        Game::Localization::SetLanguageUtf8("en");
        folder = std::filesystem::temp_directory_path() / ("screens-services-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        mobileservices::GetServices().Shutdown();
        mobileservices::GetServices().Update();
        Game::Localization::ClearTables();
        Game::Localization::ResetLanguage();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        ScreenTest::TearDown();
    }
    // The headless services (signed in or not), with the rating rules met when asked.
    void StartServices(bool signInSucceeds, bool rulesMet)
    {
        mobileservices::Config config;
        config.savedGamesFolder = folder.string();
        config.signInSucceeds = signInSucceeds;
        mobileservices::Services& services = mobileservices::GetServices();
        services.Initialize(config, [](const std::string&) {});
        services.Update();
        if (rulesMet)
        {
            for (int i = 0; i < 3; ++i)
                services.RecordLaunch();
            services.RecordSignificantEvent();
        }
    }
    static void SignIn()
    {
        mobileservices::GetServices().SignIn([](const std::string&) {});
        mobileservices::GetServices().Update();
    }
    // A side button template with an icon, a second image and a localised label.
    SideButton* NewSideTemplate(GameObject* parent)
    {
        auto* button = ButtonOf<SideButton>("Side", parent);
        GameObject* holder = button->get_gameObject();
        button->m_Icon = GraphicOf<RazezAraruz::UI::Image>("Icon", holder);
        button->m_SecondaryImage = GraphicOf<RazezAraruz::UI::Image>("Second", holder);
        GameObject* label = Rect("Label", holder);
        auto* text = AddScriptTo<TextMesh::TMP_UIText>(label);
        button->m_Label = AddScriptTo<Game::LocalizedTMPText>(label);
        button->m_Label->m_Text = text; // as the stored scene has it (the template may not have woken)
        return button;
    }
    template <class Screen>
    Screen* NewScreen(Game::LevelData* rateAfter, const char* label3 = "")
    {
        GameObject* holder = Rect("Services");
        holder->SetActive(false);
        AddGroupTo(holder);
        auto* screen = AddScriptTo<Screen>(holder);
        screen->m_EntryTemplate = NewSideTemplate(holder);
        screen->m_EntryParent = Rect("Entries", holder)->get_transform();
        screen->m_RateButton = ButtonOf<Game::MenuButton>("Rate", holder);
        screen->m_RateAfterLevel = rateAfter;
        screen->m_Entry1Data.Label = scripting::StringNew("play");
        screen->m_Entry2Data.Label = scripting::StringNew("rate");
        screen->m_Entry3Data.Label = scripting::StringNew(label3);
        holder->SetActive(true);
        RunFrame(uitests::kFrameStep);
        return screen;
    }
    static std::string LabelOf(SideButton* button)
    {
        return Game::Utf8Of(button->m_Label->get_Text()->get_text());
    }
    static bool RateShown(ServicesScreen* screen)
    {
        return screen->m_RateButton->get_gameObject()->get_activeSelf();
    }

    std::filesystem::path folder;
};

// The entry records are scene data: a record that is not serializable is left out of the screen's
// serialized fields, so the scene could give its entries no labels or icons.
TEST_F(ServicesScreenTest, TheEntryRecordsAreSerializedWithTheScreen)
{
    scripting::ClassRecord* record = scripting::ManagedClassOf<Game::UIMainMenuSideButtonData>::Get();
    ASSERT_NE(record, nullptr);
    EXPECT_NE(scripting::ClassGetFlags(record) & scripting::kTypeSerializable, 0u);
}

TEST_F(ServicesScreenTest, EntriesShowTheirRecordsRaiseTheirEventsAndFollowTheLanguage)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    auto* screen = NewScreen<ServicesScreen>(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->get_IsVisible()) << "hidden at start";
    EXPECT_FALSE(screen->m_EntryTemplate->get_gameObject()->get_activeSelf());
    ASSERT_EQ(screen->m_EntryParent->get_childCount(), 3);
    EXPECT_EQ(LabelOf(screen->m_Entry1), "Play");
    EXPECT_TRUE(screen->m_Entry1->m_Label->get_Localize());
    EXPECT_FALSE(screen->m_Entry3->m_Label->get_gameObject()->get_activeSelf())
        << "an empty label shows none";
    EXPECT_TRUE(screen->m_Entry1->m_Icon->get_gameObject()->get_activeSelf());

    Game::Localization::SetLanguageUtf8("de");
    EXPECT_EQ(LabelOf(screen->m_Entry1), "Spielen") << "the label follows the language";

    MenuProbe* probe = static_cast<MenuProbe*>(scripting::ObjectNew(MenuProbe::ManagedClass()));
    screen->get_EntryChosen2()->AddListener(Game::GameEvent::MakeListener<&MenuProbe::Count>(probe));
    screen->m_Entry2->OnClick();
    EXPECT_EQ(probe->m_Calls, 1);
    EXPECT_EQ(LastSound(), 1);
    screen->m_Entry1->get_ButtonEventA()->Raise(screen->m_Entry1);
    EXPECT_EQ(LastSound(), 0);

    screen->ShowSecondEntry();
    EXPECT_TRUE(screen->m_Entry2->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(screen->m_Entry1->get_gameObject()->get_activeSelf());
    screen->ShowFirstEntry();
    EXPECT_TRUE(screen->m_Entry1->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(screen->m_Entry2->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(RateShown(screen)) << "no level to rate after";
}

// The kit's launch counts and never-again answer are kept for the process, so the cases' order
// holds in a fresh run of the program, where this runs.
TEST_F(ServicesScreenTest, TheRateButtonIsOfferedOnlyWhenEveryConditionHoldsAndOnlyOnce)
{
    EXPECT_IN_FRESH_PROCESS({
        struct Case
        {
            const char* what;
            bool completed, rulesMet, signedIn, signInLater;
            bool shownAtStart, shownAfterSignIn;
        };
        // The kit keeps its launch counts and its never-again answer across restarts: the case without
        // counts runs first, and only the last case presses the button.
        const Case cases[] = {
            {"rules not met", true, false, true, false, false, false},
            {"level not completed", false, true, true, false, false, false},
            {"signed in later", true, true, false, true, false, true},
            {"signed in", true, true, true, false, true, true},
        };
        for (const Case& c : cases)
        {
            StartServices(true, c.rulesMet);
            if (c.signedIn)
                SignIn();
            ASSERT_NE(NewGameRoot(), nullptr);
            Game::LevelData* level = NewWorld(1, 1)->GetAllLevels()->GetItem(0);
            if (c.completed)
                Complete(level);
            auto* screen = NewScreen<ServicesScreen>(level);
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(RateShown(screen), c.shownAtStart)
                << c.what << ": rules " << mobileservices::GetServices().RatingRulesMet() << ", completed "
                << level->IsCompleted() << ", signed in " << mobileservices::GetServices().IsSignedIn();
            if (c.signInLater)
                SignIn();
            EXPECT_EQ(RateShown(screen), c.shownAfterSignIn) << c.what;
            if (&c == &cases[3])
            {
                const std::int32_t prompts = mobileservices::GetServices().RatingPromptsShown();
                screen->m_RateButton->OnClick();
                EXPECT_EQ(mobileservices::GetServices().RatingPromptsShown(), prompts + 1) << c.what;
                EXPECT_FALSE(screen->m_RateButton->get_IsVisible()) << c.what;
                screen->m_RateButton->OnClick();
                EXPECT_EQ(mobileservices::GetServices().RatingPromptsShown(), prompts + 1)
                    << "pressed once only";
                EXPECT_FALSE(mobileservices::GetServices().RatingRulesMet()) << "never again";
            }
            RazezAraruz::Object::DestroyImmediate(screen->get_gameObject());
            if (Game::GameRoot* root = Game::GameRoot::FindInstance())
                RazezAraruz::Object::DestroyImmediate(root->get_gameObject());
            mobileservices::GetServices().Shutdown();
            mobileservices::GetServices().Update();
            ResetGameState(); // no save file: the next case's level starts not completed
        }
    });
}

TEST_F(ServicesScreenTest, TheMainMenuDisablesItsFourthButtonUntilSignInAndHasNoFifthOnLandscape)
{
    StartServices(true, false);
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    auto* menu = NewScreen<MainMenuScreen>(nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_EntryParent->get_childCount(), 5) << "three entries, the fourth and the fifth";
    ASSERT_NE(menu->get_FourthButton(), nullptr);
    EXPECT_FALSE(menu->get_FourthButton()->get_Button()->get_interactable());
    MenuProbe* probe = static_cast<MenuProbe*>(scripting::ObjectNew(MenuProbe::ManagedClass()));
    menu->get_FourthButtonClicked()->AddListener(Game::GameEvent::MakeListener<&MenuProbe::Count>(probe));
    menu->get_FifthButtonClicked()->AddListener(Game::GameEvent::MakeListener<&MenuProbe::Count>(probe));
    const std::int32_t sounds = Sounds();
    menu->get_FourthButton()->OnClick();
    EXPECT_EQ(probe->m_Calls, 1);
    EXPECT_EQ(Sounds(), sounds) << "the extra buttons play no game-root sound";
    SignIn();
    EXPECT_TRUE(menu->get_FourthButton()->get_Button()->get_interactable());
    RazezAraruz::Object::DestroyImmediate(menu->get_gameObject());

    // Signed in already: enabled at once. On a landscape device: no fifth button.
    root->m_IsLandscapeDevice = true;
    auto* landscape = NewScreen<MainMenuScreen>(nullptr);
    ASSERT_NE(landscape, nullptr);
    EXPECT_EQ(landscape->m_EntryParent->get_childCount(), 4);
    EXPECT_TRUE(landscape->get_FourthButton()->get_Button()->get_interactable());
    root->m_IsLandscapeDevice = false;
}
} // namespace
} // namespace screentests

namespace screentests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE MenuProbe
#include "Game/Screens/Tests/MenuProbe.members.inc"
} // namespace
} // namespace screentests

SCRIPTING_CLASS(screentests::MenuProbe, "ScreensFixture", "MenuProbe", enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/MenuProbe.members.inc"
}
