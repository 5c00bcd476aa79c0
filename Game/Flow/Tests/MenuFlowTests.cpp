// The menu scene made in code, driven through the input kit: toggling between level select and
// options, the confirm dialog (its first frame ignored, A erases, B cancels), both roads to quit,
// the reveal after a level (centred on the origin, in the level's colour), one controller listener
// at most; the options screen's rows; the start-up chooser's road by the save file, and the scene
// loader's ignored requests.

#include <gtest/gtest.h>

#include "Game/Board/LevelSelectData.h"
#include "Game/Flow/GameScenes.h"
#include "Game/Flow/GameSettings.h"
#include "Game/Flow/MenuController.h"
#include "Game/Flow/OptionsScreen.h"
#include "Game/Flow/SceneLoading.h"
#include "Game/Flow/Tests/LevelSceneSupport.h"
#include "Game/Screens/LevelSelectScreen.h"
#include "Game/Screens/ServicesScreen.h"
#include "Game/Screens/SmallScreens.h"
#include "Game/Screens/TransitionScreen.h"
#include "Game/Services/LocalizedTMPText.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"

namespace flowtests
{
struct MenuProbe : scripting::Object
{
    SCRIPTING_OBJECT(MenuProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/MenuProbe.members.inc"
};

inline void MenuProbe::Count()
{
    ++m_Calls;
}
} // namespace flowtests

namespace flowtests
{
#define SCRIPTING_MEMBERS_DEFINE MenuProbe
#include "Game/Flow/Tests/MenuProbe.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::MenuProbe, "FlowFixture", "MenuProbe", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/MenuProbe.members.inc"
}

namespace flowtests
{
namespace
{
using Game::GameInput;

MenuProbe* ListenTo(Game::GameEvent* event)
{
    auto* probe = static_cast<MenuProbe*>(scripting::ObjectNew(MenuProbe::ManagedClass()));
    event->AddListener(Game::GameEvent::MakeListener<&MenuProbe::Count>(probe));
    return probe;
}

struct MenuScene
{
    Game::MainMenuSystem* system = nullptr;
    Game::MenuController* controller = nullptr;
    Game::MenuLayout* layout = nullptr;
    Game::OptionsScreen* options = nullptr;
    Game::DialogScreen* dialog = nullptr;
    Game::TransitionScreen* transition = nullptr;
    Game::MainMenuScreen* mainMenu = nullptr;
};

class MenuFlowTest : public LevelSceneTest
{
protected:
    void TearDown() override
    {
        ResetHostDeviceProfile();
        LevelSceneTest::TearDown();
    }
    // A labelled template (a localised label over a text) of the button class T.
    template <class T>
    T* NewLabelled(const char* name, GameObject* parent)
    {
        auto* button = ButtonOf<T>(name, parent);
        GameObject* label = Rect("Label", button->get_gameObject());
        auto* text = AddScriptTo<TextMesh::TMP_UIText>(label);
        button->m_Label = AddScriptTo<Game::LocalizedTMPText>(label);
        button->m_Label->m_Text = text;
        return button;
    }
    Game::LocalizedTMPText* NewLocalizedText(const char* name, GameObject* parent)
    {
        GameObject* holder = Rect(name, parent);
        auto* text = AddScriptTo<TextMesh::TMP_UIText>(holder);
        auto* localized = AddScriptTo<Game::LocalizedTMPText>(holder);
        localized->m_Text = text;
        return localized;
    }
    Game::OptionsScreen* NewOptions(GameObject* parent)
    {
        GameObject* holder = Rect("Options", parent);
        holder->SetActive(false);
        AddGroupTo(holder);
        auto* options = AddScriptTo<Game::OptionsScreen>(holder);
        options->m_Container = Rect("Rows", holder)->get_transform();
        options->m_HeadingTemplate = NewLocalizedText("Heading", holder);
        options->m_ButtonTemplate = NewLabelled<Game::LabelledButton>("Button", holder);
        auto* row = NewLabelled<Game::OptionRow>("Row", holder);
        row->m_Name = NewLocalizedText("Name", row->get_gameObject());
        options->m_RowTemplate = row;
        holder->SetActive(true);
        return options;
    }
    MenuScene NewMenuScene()
    {
        MenuScene scene;
        if (NewGameRoot() == nullptr)
            return scene;
        NewEventSystem();
        GameObject* ui = Rect("Interface");
        GameObject* holder = NewObject("Menu");
        holder->SetActive(false);
        scene.layout = AddScriptTo<Game::MenuLayout>(holder);
        scene.mainMenu = Panel<Game::MainMenuScreen>("MainMenu", ui);
        scene.mainMenu->m_EntryTemplate =
            NewLabelled<Game::SideButton>("Side", scene.mainMenu->get_gameObject());
        scene.mainMenu->m_EntryParent = Rect("Entries", scene.mainMenu->get_gameObject())->get_transform();
        scene.layout->m_PortraitServices = scene.mainMenu;
        scene.layout->m_LevelSelectScreen = Panel<Game::LevelSelectScreen>("LevelSelect", ui);
        scene.options = NewOptions(ui);
        scene.layout->m_OptionsScreen = scene.options;
        scene.dialog = Panel<Game::DialogScreen>("Dialog", ui);
        scene.dialog->m_ButtonA = ButtonOf<Game::MenuButton>("A", scene.dialog->get_gameObject());
        scene.dialog->m_ButtonB = ButtonOf<Game::MenuButton>("B", scene.dialog->get_gameObject());
        scene.layout->m_DialogScreen = scene.dialog;
        scene.transition = Panel<Game::TransitionScreen>("Transition", ui);
        scene.transition->m_Circle =
            GraphicOf<RazezAraruz::UI::Image>("Circle", scene.transition->get_gameObject());
        scene.layout->m_TransitionScreen = scene.transition;
        scene.controller = AddScriptTo<Game::MenuController>(holder);
        scene.system = AddScriptTo<Game::MainMenuSystem>(holder);
        scene.system->m_MenuScreens = scene.layout;
        scene.system->m_MenuController = scene.controller;
        holder->SetActive(true); // wakes: registers with the root, which activates it
        RunFrame(uitests::kFrameStep);
        return scene;
    }
    bool WaitForMenuState(const MenuScene& scene, std::int32_t id)
    {
        return scene.controller->get_CurrentId() == id ||
               FramesUntil([&] { return scene.controller->get_CurrentId() == id; }, 300) >= 0;
    }
};

TEST_F(MenuFlowTest, TheToggleAndTheMainMenuEntriesSwitchBetweenLevelSelectAndOptions)
{
    MenuScene scene = NewMenuScene();
    ASSERT_NE(scene.controller, nullptr);
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    EXPECT_EQ(root->get_MainMenuSystem(), scene.system);
    EXPECT_EQ(scene.controller->get_CurrentId(), Game::kLevelSelectStateId);
    Game::LevelSelectState* select = scene.controller->get_LevelSelectState();
    EXPECT_TRUE(select->get_IsListening());

    // Entered and left repeatedly, the level select listens only while it is current.
    for (int round = 0; round < 3; ++round)
    {
        Press({GameInput::kToggleOptions});
        EXPECT_EQ(scene.controller->get_CurrentId(), Game::kOptionsStateId) << round;
        EXPECT_FALSE(select->get_IsListening()) << round;
        EXPECT_GT(scene.options->get_TargetAlpha(), 0.0f);
        Press({GameInput::kToggleOptions});
        EXPECT_EQ(scene.controller->get_CurrentId(), Game::kLevelSelectStateId) << round;
        EXPECT_TRUE(select->get_IsListening()) << round;
        EXPECT_EQ(scene.options->get_TargetAlpha(), 0.0f);
    }
    scene.mainMenu->OnEntry2Clicked();
    EXPECT_EQ(scene.controller->get_CurrentId(), Game::kOptionsStateId);
    scene.mainMenu->OnEntry1Clicked();
    EXPECT_EQ(scene.controller->get_CurrentId(), Game::kLevelSelectStateId);
}

// The layout starts the main menu screen when the scene wakes and shows its variant; the engine
// starts it again before its first update (which would hide it, as it starts hidden), and the layout
// shows it again in its first frame. The scene loader's entry then plays the reveal and enters the
// level select once more: from there on the menu states show the main menu, each with the entry
// that leads to the other state, and its entries are built once.
TEST_F(MenuFlowTest, TheMenuStatesShowTheMainMenuAfterItsOwnStartWithItsEntriesBuiltOnce)
{
    MenuScene scene = NewMenuScene();
    ASSERT_NE(scene.controller, nullptr);
    Game::MainMenuScreen* menu = scene.mainMenu;
    RunFrames(3, uitests::kFrameStep);
    EXPECT_EQ(menu->m_EntryParent->get_childCount(), 5) << "three entries, the fourth and the fifth, once";
    EXPECT_TRUE(menu->get_IsVisible()) << "the variant the layout showed stays up over its own start";
    scene.controller->EnterFromSceneLoad();
    ASSERT_TRUE(WaitForMenuState(scene, Game::kLevelSelectStateId));
    struct Case
    {
        std::int32_t state;
        bool firstEntryShown;
    };
    for (const Case c : {Case{Game::kLevelSelectStateId, false}, Case{Game::kOptionsStateId, true},
                         Case{Game::kLevelSelectStateId, false}})
    {
        if (scene.controller->get_CurrentId() != c.state)
            Press({GameInput::kToggleOptions});
        ASSERT_EQ(scene.controller->get_CurrentId(), c.state);
        EXPECT_TRUE(menu->get_IsVisible()) << c.state;
        EXPECT_TRUE(menu->m_CanvasGroup->get_interactable()) << c.state;
        EXPECT_EQ(menu->m_Entry1->get_gameObject()->get_activeSelf(), c.firstEntryShown) << c.state;
        EXPECT_EQ(menu->m_Entry2->get_gameObject()->get_activeSelf(), !c.firstEntryShown) << c.state;
    }
    EXPECT_EQ(menu->m_EntryParent->get_childCount(), 5);
}

// The mouse wheel moves through the worlds past its threshold: down to the next world, up to the
// previous one (on the first of two worlds there is none: the end sound); a smaller turn does nothing.
TEST_F(MenuFlowTest, TheWheelMovesThroughTheWorldsPastItsThreshold)
{
    // This test's input manager: the wheel's delta is read from it.
    auto* input = static_cast<InputManager*>(ProduceObjectFromType(
        nullptr, InputManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(input, nullptr);
    SetManagerInContext(kManagerInputManager, input);
    MenuScene scene = NewMenuScene();
    ASSERT_NE(scene.controller, nullptr);
    ASSERT_EQ(scene.controller->get_CurrentId(), Game::kLevelSelectStateId);
    auto* data = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelSelectData>();
    for (int i = 0; i < 2; ++i)
        data->get_Worlds()->Add(RazezAraruz::ScriptableObject::CreateInstance<Game::LevelList>());
    scene.layout->m_LevelSelectScreen->m_Data = data;
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    const struct
    {
        float wheel;
        bool endSound; // the previous world asked for on the first world
    } cases[] = {{-1.0f, false}, {1.0f, true}, {0.5f, false}, {-0.5f, false}, {0.0f, false}};
    for (const auto& c : cases)
    {
        const std::int32_t sounds = root->get_SoundRequests();
        input->SetMouseScrollDelta(0.0f, c.wheel);
        RunFrame(uitests::kFrameStep);
        const bool endSound = root->get_SoundRequests() > sounds && root->get_LastSound() == 2;
        EXPECT_EQ(endSound, c.endSound) << c.wheel;
        if (c.wheel == 0.5f || c.wheel == -0.5f || c.wheel == 0.0f)
        {
            EXPECT_EQ(root->get_SoundRequests(), sounds) << c.wheel << ": within the threshold nothing moves";
        }
    }
    SetManagerInContext(kManagerInputManager, nullptr);
    DeleteObjectInternal(input);
    for (std::int32_t i = 0; i < data->get_Worlds()->GetCount(); ++i)
        RazezAraruz::Object::DestroyImmediate(data->get_Worlds()->GetItem(i));
    RazezAraruz::Object::DestroyImmediate(data);
}

TEST_F(MenuFlowTest, TheConfirmDialogIgnoresItsFirstFrameThenAErasesAndBCancels)
{
    MenuScene scene = NewMenuScene();
    ASSERT_NE(scene.controller, nullptr);
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    scene.controller->GoToOptions();
    Game::OptionsState* options = scene.controller->get_OptionsState();
    Game::ConfirmState* confirm = options->get_ConfirmState();
    MenuProbe* confirmed = ListenTo(confirm->get_Confirmed());
    MenuProbe* cancelled = ListenTo(confirm->get_Cancelled());

    scene.options->RaiseBackPressed();
    EXPECT_EQ(options->get_Children()->get_CurrentId(), Game::kConfirmStateId);
    EXPECT_GT(scene.dialog->get_TargetAlpha(), 0.0f);
    Press({GameInput::kConfirm}); // the frame the dialog opened in
    EXPECT_EQ(confirmed->m_Calls, 0);
    Press({GameInput::kCancel});
    EXPECT_EQ(cancelled->m_Calls, 1);
    EXPECT_FALSE(options->get_Children()->get_IsRunning()) << "the question is closed";
    EXPECT_EQ(scene.dialog->get_TargetAlpha(), 0.0f);

    // Option B cancels, option A erases.
    scene.options->RaiseBackPressed();
    scene.dialog->OnButtonBClicked();
    EXPECT_EQ(cancelled->m_Calls, 2);
    scene.options->RaiseBackPressed();
    const std::int32_t reloads = root->m_Reloads;
    scene.dialog->OnButtonAClicked();
    EXPECT_EQ(confirmed->m_Calls, 1);
    EXPECT_EQ(root->m_Reloads, reloads + 1) << "progress erased and the scene reloaded";
}

TEST_F(MenuFlowTest, BothRoadsToQuitCoverTheScreenThenQuit)
{
    struct Case
    {
        bool backAction;
    };
    for (const Case c : {Case{true}, Case{false}})
    {
        MenuScene scene = NewMenuScene();
        ASSERT_NE(scene.controller, nullptr);
        MenuProbe* quits = ListenTo(scene.system->get_QuitRequested());
        const std::int32_t sounds = Sounds();
        if (c.backAction)
            Press({GameInput::kBack});
        else
            scene.mainMenu->get_FifthButtonClicked()->Raise();
        EXPECT_EQ(scene.controller->get_CurrentId(), Game::kMenuTransitionStateId);
        EXPECT_TRUE(scene.transition->get_IsRunning());
        EXPECT_EQ(Sounds() > sounds, c.backAction) << "only the back action plays sound 1";
        EXPECT_EQ(quits->m_Calls, 0) << "not before the wipe ends";
        ASSERT_GE(FramesUntil([&] { return quits->m_Calls > 0; }, 200), 0);
        RunFrames(20, uitests::kFrameStep);
        EXPECT_EQ(quits->m_Calls, 1);
        EXPECT_EQ(scene.controller->get_CurrentId(), Game::kMenuTransitionStateId) << "quitting stays in 3";
        EXPECT_EQ(scene.controller->get_PendingLevel(), nullptr);
        RazezAraruz::Object::DestroyImmediate(scene.system->get_gameObject());
    }
}

TEST_F(MenuFlowTest, TheRevealAfterALevelIsCentredAndTakesTheLevelsColour)
{
    MenuScene scene = NewMenuScene();
    ASSERT_NE(scene.controller, nullptr);
    Game::LevelData* level = NewLevel("Played");
    level->m_WorldPalette = RazezAraruz::ScriptableObject::CreateInstance<Game::WorldPalette>();
    Track(level->m_WorldPalette);
    level->m_WorldPalette->m_BaseColor = RazezAraruz::Color{0.1f, 0.2f, 0.3f, 1.0f};
    scene.controller->ReturnFromLevel(level);
    EXPECT_EQ(scene.controller->get_CurrentId(), Game::kMenuTransitionStateId);
    const RazezAraruz::Vector3 centre = scene.transition->m_Circle->get_rectTransform()->get_position();
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);
    EXPECT_EQ(scene.transition->m_Circle->get_color().b, 0.3f) << "the returned level's colour";
    ASSERT_TRUE(WaitForMenuState(scene, Game::kLevelSelectStateId));
    EXPECT_TRUE(scene.controller->get_LevelSelectState()->m_HideOnExit);

    // From another scene the reveal takes the layout's default colour.
    scene.controller->EnterFromSceneLoad();
    EXPECT_EQ(scene.transition->m_Circle->get_color().g, Game::TransitionLayout::DefaultTransitionColour().g);
    ASSERT_TRUE(WaitForMenuState(scene, Game::kLevelSelectStateId));
}

TEST_F(MenuFlowTest, TheOptionRowsFollowTheDeviceTheModeAndTheirValues)
{
    struct Case
    {
        DeviceProfileKind device;
        bool developer;
        std::vector<std::string> first; // the first rows' label or name keys
        const char* last;
    };
    const Case cases[] = {
        {DeviceProfileKind::kPhone, false, {"options_achievements", "options_language"}, "options_back"},
        {DeviceProfileKind::kTablet, true, {"options_language", "options_audio"}, "options_unlock_all"},
    };
    NewEventSystem();
    for (const Case& c : cases)
    {
        SetHostDeviceProfile(c.device);
        NewGameRoot();
        Game::GameRoot* root = Game::GameRoot::FindInstance();
        root->m_IsLandscapeDevice = Game::GameRoot::IsLandscapeDevice();
        if (c.developer)
            root->EnableDeveloperMode();
        GameObject* ui = Rect("Interface");
        Game::OptionsScreen* options = NewOptions(ui);
        RunFrame(uitests::kFrameStep);
        RazezAraruz::Transform* rows = options->m_Container;
        auto keyOf = [&](std::int32_t index)
        {
            RazezAraruz::Transform* child = rows->GetChild(index);
            if (auto* row = child->GetComponent<Game::OptionRow>())
                return Game::Utf8Of(row->m_Name->get_Key());
            if (auto* button = child->GetComponent<Game::LabelledButton>())
                return Game::Utf8Of(button->m_Label->get_Key());
            return Game::Utf8Of(child->GetComponent<Game::LocalizedTMPText>()->get_Key());
        };
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(keyOf(static_cast<std::int32_t>(i)), c.first[i]) << static_cast<int>(c.device);
        EXPECT_EQ(keyOf(rows->get_childCount() - 1), c.last);
        EXPECT_EQ(options->m_HapticsRow, nullptr) << "no haptics on this host: no row";
        const std::int32_t frameRateRow = c.device == DeviceProfileKind::kTablet ? 4 : 5;
        EXPECT_EQ(keyOf(frameRateRow), "options_low_frame_rate") << "the rows below follow directly";
        options->FocusFirst();
        auto* selected =
            RazezAraruz::EventSystems::EventSystem::get_current()->get_currentSelectedGameObject();
        Game::MenuButton* first = c.device == DeviceProfileKind::kTablet
                                      ? options->m_LanguageRow
                                      : static_cast<Game::MenuButton*>(options->m_AchievementsButton);
        EXPECT_EQ(selected, first->get_gameObject());
        RazezAraruz::Object::DestroyImmediate(ui);
    }
}

TEST_F(MenuFlowTest, AVolumeRowStepsDownAndWrapsFromOffTo100)
{
    Game::GameRoot* root = NewGameRoot();
    root->get_Settings()->set_MusicVolume(10);
    Game::OptionsScreen* options = NewOptions(Rect("Interface"));
    RunFrame(uitests::kFrameStep);
    auto label = [&] { return options->m_MusicRow->m_Label; };
    // A localised value shows its key's text; a raw one its own text.
    auto shown = [&]
    { return Game::Utf8Of(label()->get_Localize() ? label()->get_Key() : label()->get_Text()->get_text()); };
    EXPECT_EQ(shown(), "10%");
    EXPECT_FALSE(label()->get_Localize());
    struct Case
    {
        const char* text;
        bool localised;
        std::int32_t volume;
    };
    const Case cases[] = {{"options_off", true, 0}, {"100%", false, 100}, {"90%", false, 90}};
    for (const Case& c : cases)
    {
        options->m_MusicRow->get_Clicked()->Raise();
        EXPECT_EQ(root->get_Settings()->get_MusicVolume(), c.volume);
        EXPECT_EQ(shown(), c.text);
        EXPECT_EQ(label()->get_Localize(), c.localised) << c.text;
        EXPECT_EQ(LastSound(), 1) << "a row click plays sound 1";
    }
    // Toggles rewrite their rows.
    const bool inverted = root->get_Settings()->get_InvertDrag();
    options->ToggleInvertSwipe();
    EXPECT_NE(root->get_Settings()->get_InvertDrag(), inverted);
    EXPECT_EQ(Game::Utf8Of(options->m_InvertRow->m_Label->get_Key()),
              inverted ? Game::OptionsScreen::kInvertOffKey : Game::OptionsScreen::kInvertOnKey);
}

TEST(NextLanguageTest, StepsThroughTheLanguagesAndKeepsTheLanguageWithoutAny)
{
    const std::vector<std::string> languages = {"en", "de", "fr"};
    struct Case
    {
        const char* current;
        std::vector<std::string> languages;
        const char* next;
    };
    const Case cases[] = {
        {"en", languages, "de"},
        {"fr", languages, "en"},
        {"ja", languages, "en"},
        {"de", {}, "de"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::NextLanguageOf(c.current, c.languages), c.next) << c.current;
}

TEST_F(MenuFlowTest, TheStartupChooserLoadsTheMenuOnlyForAPlayerWithASave)
{
    struct Case
    {
        bool saved;
        const char* scene;
    };
    for (const Case c : {Case{false, Game::GameScenes::kLevel}, Case{true, Game::GameScenes::kMenu}})
    {
        Game::GameRoot* root = NewGameRoot();
        if (c.saved)
            root->get_SaveSystem()->set_IsLoaded(true);
        LogCapture capture;
        auto* chooser = AddScriptTo<Game::StartupSceneChooser>(NewObject("Chooser"));
        ASSERT_NE(chooser, nullptr);
        RunFrame(uitests::kFrameStep); // Start: the scene requested is not in this build
        const std::string expected = std::string("The scene '") + c.scene + "' could not be loaded.";
        EXPECT_EQ(capture.Count(expected.c_str()), 1u) << c.scene;
        EXPECT_NE(RazezAraruz::SceneManagement::SceneManager::Statics()->s_SceneLoaded, nullptr);
        RazezAraruz::SceneManagement::SceneManager::Statics()->s_SceneLoaded = nullptr;
        RazezAraruz::Object::DestroyImmediate(chooser->get_gameObject());
        root->Shutdown();
        RazezAraruz::Object::DestroyImmediate(root->get_gameObject());
        flowtests::RemoveSaveFiles();
    }
}

TEST_F(MenuFlowTest, TheSceneLoaderIgnoresNoLevelAndScenesThatAreNotTheLevelScene)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    GameObject* holder = NewObject("Loader");
    holder->SetActive(false);
    auto* loader = AddScriptTo<Game::SceneLoader>(holder);
    loader->m_Requester = AddScriptTo<Game::TransitionLayout>(holder);
    holder->SetActive(true);
    EXPECT_EQ(Game::GameRoot::FindInstance()->get_SceneLoader(), loader);
    EXPECT_TRUE(loader->m_Requester->get_IsStarted()) << "the layout is the loader's child";
    auto*& slot = RazezAraruz::SceneManagement::SceneManager::Statics()->s_SceneLoaded;

    loader->LoadLevel(nullptr);
    EXPECT_EQ(slot, nullptr) << "no level: nothing at all";
    EXPECT_EQ(loader->get_PendingLevel(), nullptr);

    Game::LevelData* level = NewLevel("Chosen");
    loader->m_Requester->m_ChosenLevel = level;
    loader->m_Requester->RaiseLevelChosen();
    EXPECT_EQ(loader->get_PendingLevel(), level);
    ASSERT_NE(slot, nullptr);
    loader->OnLevelSceneLoaded(RazezAraruz::SceneManagement::Scene{0},
                               RazezAraruz::SceneManagement::LoadSceneMode::Additive);
    EXPECT_NE(slot, nullptr) << "another scene: still waiting for the level scene";
    slot = nullptr;
}
} // namespace
} // namespace flowtests
