// The game root's services and systems: initialisation once, the scene-system slots, the running
// behaviours, the flags and their events, reset and reload; the level session's children in order;
// the settings' defaults and rules; achievements; the level select data's navigation; the text
// helpers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Board/LevelAssets.h"
#include "Game/Board/LevelSelectData.h"
#include "Game/Core/SubscriptionSet.h"
#include "Game/Flow/AchievementReporter.h"
#include "Game/Flow/GameController.h"
#include "Game/Flow/GameSettings.h"
#include "Game/Flow/MenuController.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Flow/ScreenLayout.h"
#include "Game/Flow/Tests/FlowTestSupport.h"
#include "Game/Services/HapticFeedback.h"
#include "Game/Services/Haptics.h"
#include "Game/Services/Localization.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "PlatformDependent/Linux/UIKit/Feedback/FeedbackGenerator.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"

#include "MobileServices/MobileServices.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace flowtests
{
// The order in which probes began and ended ("+name", "-name"), for the children tests.
std::vector<std::string>& ProbeLog()
{
    // A function-local static is built on first use and shared by every probe in the program, so
    // entries would carry over from one test to the next unless the fixture empties it.
    static std::vector<std::string> log;
    return log;
}

// Each probe replaces the begin and end bodies of a real child class with ones that write to
// ProbeLog, so the order in which a session drives its children can be compared as a list of
// strings. The member list lives in the .members.inc file, which is included once to declare, once
// to define and once to register.
struct ProbeLayout : Game::GameplayLayout
{
    SCRIPTING_OBJECT(ProbeLayout, Game::GameplayLayout)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/ProbeLayout.members.inc"
};

inline void ProbeLayout::OnBeginBody()
{
    ProbeLog().push_back("+layout");
}
inline void ProbeLayout::OnEndBody()
{
    ProbeLog().push_back("-layout");
}

struct ProbeController : Game::GameController
{
    SCRIPTING_OBJECT(ProbeController, Game::GameController)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/ProbeController.members.inc"
};

inline void ProbeController::OnBeginBody()
{
    ProbeLog().push_back("+controller");
}
inline void ProbeController::OnEndBody()
{
    ProbeLog().push_back("-controller");
}

struct ProbeColors : Game::EnvironmentColors
{
    SCRIPTING_OBJECT(ProbeColors, Game::EnvironmentColors)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/ProbeColors.members.inc"
};

inline void ProbeColors::OnBeginBody()
{
    ProbeLog().push_back("+colors");
}
inline void ProbeColors::OnEndBody()
{
    ProbeLog().push_back("-colors");
}

// This probe keeps the loader's own work: its bodies call the LevelLoader ones as well as logging,
// whereas the other three child probes only log.
struct ProbeLoader : Game::LevelLoader
{
    SCRIPTING_OBJECT(ProbeLoader, Game::LevelLoader)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/ProbeLoader.members.inc"
};

inline void ProbeLoader::OnBeginBody()
{
    // The base begins before the entry is written, and in OnEndBody the entry is written before
    // the base ends, so both entries fall while the base loader is active.
    LevelLoader::OnBeginBody();
    ProbeLog().push_back("+loader");
}
inline void ProbeLoader::OnEndBody()
{
    ProbeLog().push_back("-loader");
    LevelLoader::OnEndBody();
}

// A main-menu system whose activations are counted.
struct ProbeMenu : Game::MainMenuSystem
{
    SCRIPTING_OBJECT(ProbeMenu, Game::MainMenuSystem)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/ProbeMenu.members.inc"
};

// Counted in fields of the menu and not in ProbeLog, so a test reads the numbers from the one menu
// it made.
inline void ProbeMenu::OnActivateBody()
{
    ++m_Activations;
}
inline void ProbeMenu::OnDeactivateBody()
{
    ++m_Deactivations;
}
} // namespace flowtests

namespace flowtests
{
// The same list is read again for its definitions, with the macro's value naming the class. The
// macro is defined anew with another value for the next probe, which is valid only because the
// include undefines it.
#define SCRIPTING_MEMBERS_DEFINE ProbeLayout
#include "Game/Flow/Tests/ProbeLayout.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ProbeController
#include "Game/Flow/Tests/ProbeController.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ProbeColors
#include "Game/Flow/Tests/ProbeColors.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ProbeLoader
#include "Game/Flow/Tests/ProbeLoader.members.inc"
} // namespace flowtests

// Registration stands at global scope, so the using directive lets the rows of the included list
// name types of flowtests without a qualifier. The class goes into the test assembly.
SCRIPTING_CLASS(flowtests::ProbeLayout, "FlowFixture", "ProbeLayout", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/ProbeLayout.members.inc"
}
SCRIPTING_CLASS(flowtests::ProbeController, "FlowFixture", "ProbeController",
                enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/ProbeController.members.inc"
}
SCRIPTING_CLASS(flowtests::ProbeColors, "FlowFixture", "ProbeColors", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/ProbeColors.members.inc"
}
SCRIPTING_CLASS(flowtests::ProbeLoader, "FlowFixture", "ProbeLoader", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/ProbeLoader.members.inc"
}
namespace flowtests
{
#define SCRIPTING_MEMBERS_DEFINE ProbeMenu
#include "Game/Flow/Tests/ProbeMenu.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::ProbeMenu, "FlowFixture", "ProbeMenu", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/ProbeMenu.members.inc"
}

namespace flowtests
{
namespace
{
// Adds to the flow fixture an empty probe log for each case and two builders: a level session with
// logging children, and a world whose levels point back to it.
class GameServicesTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // Cleared after the base set-up, so a case starts from an empty log whatever ran before
        // it.
        ProbeLog().clear();
    }
    void TearDown() override
    {
        // Removes the script objects that belong to the probe classes, so they do not outlive the
        // case. A case that never used a probe has no script for it, and the null result skips
        // that class. This runs before the base tear-down.
        for (scripting::ClassRecord* klass :
             {ProbeLayout::ManagedClass(), ProbeController::ManagedClass(), ProbeColors::ManagedClass(),
              ProbeLoader::ManagedClass(), ProbeMenu::ManagedClass()})
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        // Swapping with an empty temporary also frees the buffer, which clear() would keep, so the
        // static log holds no memory between tests.
        std::vector<std::string>().swap(ProbeLog());
        FlowTest::TearDown();
    }

    // A level scene object with probe children; the session is added last, so it wakes with them set.
    Game::LevelSession* NewProbeSession(const char* name)
    {
        RazezAraruz::GameObject* holder = NewObject(name);
        auto* loader = AddScriptTo<ProbeLoader>(holder);
        auto* layout = AddScriptTo<ProbeLayout>(holder);
        auto* controller = AddScriptTo<ProbeController>(holder);
        auto* colors = AddScriptTo<ProbeColors>(holder);
        // The holder is switched off before the session is added. An inactive object does not wake
        // its components, so the session's waking waits until SetActive(true), when its four child
        // fields are set. Added to an active holder, it would wake with those fields still empty.
        holder->SetActive(false);
        auto* session = AddScriptTo<Game::LevelSession>(holder);
        // On failure the holder stays inactive and the caller gets null, which the tests check
        // before they use the session.
        if (session == nullptr)
            return nullptr;
        session->m_LevelLoader = loader;
        session->m_Screens = layout;
        session->m_GameController = controller;
        session->m_EnvironmentColors = colors;
        holder->SetActive(true); // wakes: registers with the root
        return session;
    }

    // Builds a world with links in both directions: each level is in one of the world's lists and
    // has the world as its m_LevelList. The world is not tracked here; the tests that call this
    // destroy it themselves.
    static Game::LevelList* NewWorld(std::int32_t number, std::vector<Game::LevelData*> main,
                                     std::vector<Game::LevelData*> extra = {})
    {
        auto* world = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelList>();
        world->m_WorldNumber = number;
        for (Game::LevelData* level : main)
        {
            world->m_Levels->Add(level);
            level->m_LevelList = world;
        }
        // The extra levels get the same back link as the main ones, so a level finds its world
        // from either list.
        for (Game::LevelData* level : extra)
        {
            world->m_ExtraLevels->Add(level);
            level->m_LevelList = world;
        }
        return world;
    }
};

// ---- the root ----

TEST_F(GameServicesTest, EnsureInitializedMakesTheServicesOnce)
{
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->get_ServicesInitialized());
    EXPECT_TRUE(root->EnsureInitialized());
    Game::SaveSystem* save = root->get_SaveSystem();
    ASSERT_NE(save, nullptr);
    EXPECT_NE(root->get_Settings(), nullptr);
    EXPECT_NE(root->get_Achievements(), nullptr);
    // The pointer taken before this call is compared after it: had the second call built new
    // services, the address would differ and progress held by the first save system would be cut
    // off.
    EXPECT_TRUE(root->EnsureInitialized());
    EXPECT_EQ(root->get_SaveSystem(), save) << "a second call makes nothing";
    EXPECT_TRUE(mobileservices::GetServices().IsInitialized()) << "the root started the kit";
}

TEST_F(GameServicesTest, ResetAndReloadDisposesTheSaveSystemAndTheNextSetterMakesANewOne)
{
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    root->EnsureInitialized();
    // The old pointer is kept across the reset on purpose, since the root no longer leads to the
    // disposed save system afterwards.
    Game::SaveSystem* old = root->get_SaveSystem();
    root->ResetAndReload();
    EXPECT_TRUE(old->get_IsDisposed());
    EXPECT_FALSE(root->get_ServicesInitialized());
    // The slot is empty already, but the setter still makes sure that the services exist, and this
    // is what creates the new save system checked below.
    root->SetLevelSession(nullptr);
    EXPECT_NE(root->get_SaveSystem(), old);
    EXPECT_FALSE(root->get_SaveSystem()->get_IsDisposed());
}

TEST_F(GameServicesTest, EraseProgressDeletesTheSaveAndStartsAgainWithNothing)
{
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    root->EnsureInitialized();
    // The key is built with the level marker in front, so the entry is stored the way level
    // progress is and not as some other value.
    root->get_SaveSystem()->SetResult(std::string(Game::SaveSystem::kLevelKeyMarker) + "a", 1);
    root->EraseProgressAndReload();
    // Makes sure there is a save system to read after the erase; its value count of 0 shows that
    // the entry above did not come back from storage.
    root->EnsureInitialized();
    EXPECT_EQ(root->get_SaveSystem()->get_ValueCount(), 0);
}

TEST_F(GameServicesTest, ASecondSessionDeactivatesTheFirstBeforeItsChildrenBegin)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    Game::LevelSession* first = NewProbeSession("First");
    ASSERT_NE(first, nullptr);
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    EXPECT_EQ(root->get_LevelSession(), first);
    EXPECT_TRUE(first->get_IsActive());
    // The children begin in the order loader, layout, controller, colors, which differs from the
    // order in which the session's fields were set. Ending runs this order backwards.
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"+loader", "+layout", "+controller", "+colors"}));

    // Emptied here so the next comparison holds only what the second session causes.
    ProbeLog().clear();
    Game::LevelSession* second = NewProbeSession("Second");
    ASSERT_NE(second, nullptr);
    // Four ends of the first session in reverse order come before the four begins of the second,
    // eight entries in all. At no point are children of both sessions running together.
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"-colors", "-controller", "-layout", "-loader", "+loader",
                                                    "+layout", "+controller", "+colors"}));
    EXPECT_FALSE(first->get_IsActive());
    EXPECT_EQ(root->get_LevelSession(), second);

    ProbeLog().clear();
    // Destroying the active session's object ends its children and empties the slot. The first
    // session still exists but does not take over again.
    RazezAraruz::Object::DestroyImmediate(second->get_gameObject());
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"-colors", "-controller", "-layout", "-loader"}));
    EXPECT_EQ(root->get_LevelSession(), nullptr);
}

TEST_F(GameServicesTest, ClearingTheSessionSlotDeactivatesItAndLeavesTheSlotEmpty)
{
    Game::GameRoot* root = NewGameRoot();
    Game::LevelSession* session = NewProbeSession("Level");
    ASSERT_NE(session, nullptr);
    // Drops the four begin entries from waking, so the size of 4 below counts the four ends alone.
    ProbeLog().clear();
    root->SetLevelSession(nullptr);
    EXPECT_FALSE(session->get_IsActive());
    EXPECT_EQ(root->get_LevelSession(), nullptr);
    EXPECT_EQ(ProbeLog().size(), 4u);
    root->SetLevelSession(nullptr); // an empty slot again: nothing to do
    EXPECT_EQ(ProbeLog().size(), 4u);
}

// The first call activates the menu; the second deactivates it and activates it again, which gives
// 2 activations and 1 deactivation. The quit event still has a single listener, so one quit
// request is not handled twice.
TEST_F(GameServicesTest, RegisteringTheSameMenuTwiceSubscribesQuitOnce)
{
    Game::GameRoot* root = NewGameRoot();
    RazezAraruz::GameObject* holder = NewObject("Menu", false);
    auto* menu = AddScriptTo<ProbeMenu>(holder);
    ASSERT_NE(menu, nullptr);
    root->SetMainMenuSystem(menu);
    root->SetMainMenuSystem(menu);
    EXPECT_EQ(menu->get_QuitRequested()->get_ListenerCount(), 1);
    EXPECT_EQ(menu->m_Activations, 2) << "re-registering deactivates and activates again";
    EXPECT_EQ(menu->m_Deactivations, 1);
    EXPECT_EQ(root->get_MainMenuSystem(), menu);
}

// Follows two behaviours through adding, ending, adding again and removing, with the log as the
// record of when each really began and ended.
TEST_F(GameServicesTest, BehavioursBeginOnceAndEndLastFirst)
{
    Game::GameRoot* root = NewGameRoot();
    RazezAraruz::GameObject* holder = NewObject("Behaviours", false);
    auto* a = AddScriptTo<ProbeLayout>(holder);
    auto* b = AddScriptTo<ProbeColors>(holder);
    root->AddBehaviour(a);
    root->AddBehaviour(b);
    // Null is ignored: the count below stays at 2 and nothing is logged.
    root->AddBehaviour(nullptr);
    EXPECT_EQ(root->get_Behaviours()->GetCount(), 2);
    // Passing true ends the behaviour but keeps its place in the list, so the count does not
    // change although the log gains "-layout".
    root->RemoveBehaviour(a, true);
    EXPECT_EQ(root->get_Behaviours()->GetCount(), 2) << "kept in the list";
    root->AddBehaviour(a); // begins again: it was ended
    // Ending goes backwards by the latest begin. Because a was begun again after b, it now ends
    // first, which gives "-layout" and then "-colors".
    root->RemoveAllBehaviours();
    EXPECT_EQ(root->get_Behaviours()->GetCount(), 0);
    EXPECT_EQ(ProbeLog(),
              (std::vector<std::string>{"+layout", "+colors", "-layout", "+layout", "-layout", "-colors"}));
}

TEST_F(GameServicesTest, TheFlagsRaiseTheirEventsAndAreNotStored)
{
    Game::GameRoot* root = NewGameRoot();
    CallCounter* developer = NewCounter();
    CallCounter* unlocked = NewCounter();
    // The listeners have to be attached before the flags are switched on, since the events are
    // raised during those calls.
    root->get_DeveloperModeEnabled()->AddListener(ListenerOf(developer));
    root->get_AllLevelsUnlocked()->AddListener(ListenerOf(unlocked));
    root->EnableDeveloperMode();
    root->UnlockAllLevels();
    EXPECT_TRUE(root->get_DeveloperMode());
    EXPECT_TRUE(root->get_UnlockAll());
    EXPECT_EQ(developer->m_Calls, 1);
    EXPECT_EQ(unlocked->m_Calls, 1);
    // The save system is needed for the check; with both flags on it still holds 0 values, so a
    // new start would begin with them off.
    root->EnsureInitialized();
    EXPECT_EQ(root->get_SaveSystem()->get_ValueCount(), 0);
}

TEST_F(GameServicesTest, ThePhoneProfileIsAPortraitDeviceWithoutInset)
{
    // The default device profile is the phone without a screen inset.
    EXPECT_FALSE(Game::GameRoot::IsLandscapeDevice());
    EXPECT_FALSE(Game::GameRoot::HasScreenInset());
    Game::GameRoot* root = NewGameRoot();
    root->EnsureInitialized();
    EXPECT_FALSE(root->get_IsLandscape());
}

// A landscape device is told by its generation's name, whatever its model string says.
TEST_F(GameServicesTest, ALandscapeDeviceIsToldByItsGeneration)
{
    // Pairs a generation number with the expected answer. Of the rows below only 35 is landscape;
    // 0, -1 and 9999 show that numbers outside the usual ones give false and do not fail.
    struct Case
    {
        std::int32_t generation;
        bool landscape;
    };
    const Case cases[] = {{35, true}, {37, false}, {39, false}, {0, false}, {-1, false}, {9999, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Game::GameRoot::IsLandscapeGeneration(c.generation), c.landscape) << c.generation;
    // Runs the whole path from host profile to answer. Only the tablet profile may read as
    // landscape; a phone with a screen inset does not.
    for (DeviceProfileKind kind :
         {DeviceProfileKind::kPhone, DeviceProfileKind::kTablet, DeviceProfileKind::kInsetPhone})
    {
        SetHostDeviceProfile(kind);
        EXPECT_EQ(Game::GameRoot::IsLandscapeDevice(), kind == DeviceProfileKind::kTablet)
            << GetDeviceProfile(kind).settingName;
        // Ties the two functions together: the answer for the device must be the one its reported
        // generation gives.
        EXPECT_EQ(Game::GameRoot::IsLandscapeDevice(),
                  Game::GameRoot::IsLandscapeGeneration(RazezAraruz::ios::Device::get_generation()));
    }
    // The host profile outlives the test, and the loop leaves it at the inset phone. Without this
    // reset, the case that expects the default phone without an inset would fail when run later.
    ResetHostDeviceProfile();
}

// ---- settings ----

TEST_F(GameServicesTest, SettingsHaveTheirDefaultsAndKeepWhatIsSet)
{
    // The save system is made directly and not through a root, so the settings are tested with
    // storage alone.
    Game::SaveSystem* save = Game::SaveSystem::New();
    Game::GameSettings* settings = Game::GameSettings::New(save);
    EXPECT_TRUE(settings->get_HapticsEnabled());
    EXPECT_FALSE(settings->get_InvertDrag());
    EXPECT_FALSE(settings->get_LowFrameRate());
    EXPECT_EQ(settings->get_MusicVolume(), 70);
    EXPECT_EQ(settings->get_SoundVolume(), 70);
    EXPECT_EQ(settings->get_OptionLevel(), 1);
    // The default language is not fixed but follows the system language, so the expected value is
    // computed the same way and the test holds on any host.
    EXPECT_EQ(Utf8(settings->get_Language()),
              Game::SupportedLanguages::IdentifierFor(RazezAraruz::Application::get_systemLanguage()));
    EXPECT_EQ(GetTargetFrameRate(), 60);

    // The rate is read from the player and not from the settings, which shows that the setter
    // applies the option at once: 30 when it is on, 60 when it is off again.
    settings->set_LowFrameRate(true);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    settings->set_LowFrameRate(false);
    EXPECT_EQ(GetTargetFrameRate(), 60);

    struct VolumeCase
    {
        std::int32_t set, read;
    };
    // Values outside 0 to 100 are clamped: -5 reads 0 and 250 reads 100. The order matters too,
    // because the last row leaves 40 in storage and the reread below expects that value.
    for (const VolumeCase& row : {VolumeCase{0, 0}, VolumeCase{100, 100}, VolumeCase{-5, 0},
                                  VolumeCase{250, 100}, VolumeCase{40, 40}})
    {
        settings->set_MusicVolume(row.set);
        settings->set_SoundVolume(row.set);
        EXPECT_EQ(settings->get_MusicVolume(), row.read) << row.set;
        EXPECT_EQ(settings->get_SoundVolume(), row.read) << row.set;
    }
    // From the default 1 the option goes 2, 0, 1, 2, so it wraps to 0 after 2. Four steps leave it
    // at 2, which is what the new settings must read back.
    std::vector<std::int32_t> cycle;
    for (int i = 0; i < 4; ++i)
    {
        settings->CycleOptionLevel();
        cycle.push_back(settings->get_OptionLevel());
    }
    EXPECT_EQ(cycle, (std::vector<std::int32_t>{2, 0, 1, 2}));
    settings->set_InvertDrag(true);
    settings->set_Language(scripting::StringNew("de"));
    EXPECT_EQ(Game::Localization::LanguageUtf8(), "de");
    // The first save system is disposed before another is made, so the values read below come from
    // storage and not from the old objects.
    save->Dispose();

    // A new start reads them back.
    Game::SaveSystem* again = Game::SaveSystem::New();
    Game::GameSettings* reread = Game::GameSettings::New(again);
    EXPECT_TRUE(reread->get_InvertDrag());
    EXPECT_EQ(reread->get_MusicVolume(), 40);
    EXPECT_EQ(reread->get_OptionLevel(), 2);
    EXPECT_EQ(Utf8(reread->get_Language()), "de");
    again->Dispose();
}

TEST_F(GameServicesTest, StoredOptionsOutOfRangeReadAsTheirBounds)
{
    Game::SaveSystem* save = Game::SaveSystem::New();
    // Writes the raw keys through the save system, because the settings' own setters would correct
    // such values before they were stored.
    save->SetInt(Game::GameSettings::kMusicVolumeKey, 900);
    save->SetInt(Game::GameSettings::kOptionLevelKey, 7);
    save->SetText(Game::GameSettings::kLanguageKey, "xx");
    // Made after the bad values are stored, since the language is applied on creation: no setter
    // is called before it is checked. A volume of 900 is cut to 100, while option level 7 falls
    // back to the default 1 and not to the highest level 2.
    Game::GameSettings* settings = Game::GameSettings::New(save);
    EXPECT_EQ(settings->get_MusicVolume(), 100);
    EXPECT_EQ(settings->get_OptionLevel(), 1);
    EXPECT_EQ(Game::Localization::LanguageUtf8(),
              Game::SupportedLanguages::IdentifierFor(RazezAraruz::Application::get_systemLanguage()))
        << "a stored language the game does not offer reads as the device's";
    save->Dispose();
}

TEST_F(GameServicesTest, TheHapticsOptionDrivesTheSwitchOnlyWithSupport)
{
    Game::SaveSystem* save = Game::SaveSystem::New();
    Game::GameSettings* settings = Game::GameSettings::New(save);
    EXPECT_FALSE(Game::HapticFeedback::get_Enabled())
        << "no generator classes: no support, the gate is untouched";
    settings->set_HapticsEnabled(true);
    EXPECT_FALSE(Game::HapticFeedback::get_Enabled()) << "stored, the gate still untouched";
    // Support appears while the settings already exist. The switch does not follow by itself;
    // ApplyHaptics has to be called to carry the stored option over to it.
    uikit::SetFeedbackGeneratorClassesAvailable(true);
    settings->ApplyHaptics();
    EXPECT_TRUE(Game::HapticFeedback::get_Enabled()) << "the option is on";
    // Emptied so that the counts below come only from the two Impact calls: 0 with the switch off,
    // then 1 with it on.
    uikit::ClearRecordedFeedback();
    settings->set_HapticsEnabled(false);
    EXPECT_FALSE(Game::HapticFeedback::get_Enabled());
    Game::HapticFeedback::Impact(1);
    EXPECT_EQ(uikit::RecordedFeedbackCount(uikit::FeedbackKind::Impact), 0u);
    settings->set_HapticsEnabled(true);
    Game::HapticFeedback::Impact(1);
    EXPECT_EQ(uikit::RecordedFeedbackCount(uikit::FeedbackKind::Impact), 1u);
    save->Dispose();
}

// ---- achievements ----

TEST_F(GameServicesTest, WorldsReportTheirAchievementsWhenTheirListIsComplete)
{
    Game::GameRoot* root = NewGameRoot();
    root->EnsureInitialized();
    mobileservices::Services& kit = mobileservices::GetServices();
    kit.SignIn(nullptr); // achievements need a signed-in player
    // The sign-in is handled when the kit updates, so this call has to come before the first
    // report. The percentages further down are read after an Update for the same reason.
    kit.Update();
    Game::SaveSystem* save = root->get_SaveSystem();
    Game::AchievementReporter* reporter = root->get_Achievements();
    Game::LevelData* a = NewLevel("a", "1", "1");
    Game::LevelData* b = NewLevel("b", "1", "1");
    Game::LevelList* main = NewWorld(1, {a}, {b});
    // Level c is never completed in this test. The bonus world reports all the same, because its
    // main list is not the one that counts.
    Game::LevelList* bonus = NewWorld(2, {NewLevel("c", "1", "1")});
    bonus->m_Bonus = true; // its extra list is empty: complete from the start

    EXPECT_TRUE(reporter->ReportWorld(bonus));
    EXPECT_FALSE(reporter->ReportWorld(main));
    // Completing a fills the main list of world 1. Level b in the extra list is still open and
    // does not hold this world's achievement back.
    save->SetLevelResult(a, 3);
    EXPECT_TRUE(reporter->ReportWorld(main)) << "the main list decides a world without the bonus flag";
    kit.Update();
    EXPECT_EQ(kit.AchievementPercent(Game::AchievementReporter::WorldAchievement(2)), 100.0);
    EXPECT_EQ(kit.AchievementPercent(Game::AchievementReporter::WorldAchievement(1)), 100.0);

    auto* worlds = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelSelectData>();
    worlds->get_Worlds()->Add(main);
    worlds->get_Worlds()->Add(bonus);
    // World 1 has reported on its own already, yet the check over all worlds also wants its extra
    // level b. Once b is recorded the answer turns true, although c is still open.
    EXPECT_FALSE(reporter->ReportAllWorlds(worlds)) << "b is not completed";
    save->SetLevelResult(b, 1);
    EXPECT_TRUE(reporter->ReportAllWorlds(worlds));
    auto* none = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelSelectData>();
    EXPECT_TRUE(reporter->ReportAllWorlds(none)) << "no worlds: the all-worlds achievement";
    kit.Update();
    EXPECT_EQ(kit.AchievementPercent(Game::AchievementReporter::kAllWorldsAchievement), 100.0);
    // Assets made with CreateInstance belong to no scene object, so the test destroys them itself,
    // the two selections before the worlds they list.
    RazezAraruz::Object::DestroyImmediate(worlds);
    RazezAraruz::Object::DestroyImmediate(none);
    RazezAraruz::Object::DestroyImmediate(main);
    RazezAraruz::Object::DestroyImmediate(bonus);
}

TEST_F(GameServicesTest, ReplaceFirstReplacesOnlyTheFirstOccurrence)
{
    struct Case
    {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
    };
    // In "abcabc" the first "bc" starts at index 1, so "a", "X" and the rest "abc" give "aXabc".
    // An empty search matches at the start and puts the replacement in front, while an empty text
    // has no match for "a" and stays empty. "aaa" without its first "aa" leaves "a", and the
    // result is not searched again.
    for (const Case& row : {Case{"abcabc", "bc", "X", "aXabc"}, Case{"abc", "z", "X", "abc"},
                            Case{"abc", "", "X", "Xabc"}, Case{"", "a", "X", ""}, Case{"aaa", "aa", "", "a"}})
    {
        // The same rows run through both functions by pointer, so the two must agree on all of
        // them.
        for (auto* replace : {&Game::FlowText::ReplaceFirst, &Game::FlowText::ReplaceFirstOrdinal})
            EXPECT_EQ(Utf8(replace(scripting::StringNew(row.text), scripting::StringNew(row.search),
                                   scripting::StringNew(row.replacement))),
                      row.result)
                << row.text << " / " << row.search;
    }
    // A null text comes back as null and not as an empty string, so callers can still tell the two
    // apart.
    EXPECT_EQ(Game::FlowText::ReplaceFirst(nullptr, scripting::StringNew("a"), scripting::StringNew("b")),
              nullptr);
}

// ---- the level select data ----

TEST_F(GameServicesTest, NavigationWalksTheWorldsInOrder)
{
    // World A has a1 and a2 in its main list and ax as an extra level; world B has b1. The level
    // loose is in no world, and the world outside is never added to the data.
    Game::LevelData* a1 = NewLevel("a1", "1", "1");
    Game::LevelData* a2 = NewLevel("a2", "1", "1");
    Game::LevelData* ax = NewLevel("ax", "1", "1");
    Game::LevelData* b1 = NewLevel("b1", "1", "1");
    Game::LevelData* loose = NewLevel("loose", "1", "1");
    Game::LevelList* worldA = NewWorld(1, {a1, a2}, {ax});
    Game::LevelList* worldB = NewWorld(2, {b1});
    Game::LevelList* outside = NewWorld(3, {});
    auto* data = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelSelectData>();
    data->get_Worlds()->Add(worldA);
    data->get_Worlds()->Add(worldB);

    struct Case
    {
        const char* what;
        Game::LevelData* got;
        Game::LevelData* expected;
    };
    // NextLevel goes from the main list into the extra list of the same world (a2 to ax) but never
    // into the next world: after ax it gives null, not b1. Save ids count positions across both
    // lists, so "w1-3" is world 1's third level, ax, after a1 and a2. Levels without a world,
    // null, and unknown or empty ids all give null.
    for (const Case& row : {
             Case{"previous of the first", data->PreviousLevel(a1), nullptr},
             Case{"previous", data->PreviousLevel(a2), a1},
             Case{"next", data->NextLevel(a1), a2},
             Case{"next into the extra list", data->NextLevel(a2), ax},
             Case{"next of the last", data->NextLevel(ax), nullptr},
             Case{"next in the main list ends at its last", data->NextInMainList(a2), nullptr},
             Case{"next in the main list", data->NextInMainList(a1), a2},
             Case{"a level in no world", data->NextLevel(loose), nullptr},
             Case{"null", data->PreviousLevel(nullptr), nullptr},
             Case{"by save id", data->FindLevel(scripting::StringNew("w1-3")), ax},
             Case{"by save id, second world", data->FindLevel(scripting::StringNew("w2-1")), b1},
             Case{"an unknown save id", data->FindLevel(scripting::StringNew("w9-9")), nullptr},
             Case{"an empty save id", data->FindLevel(scripting::StringNew("")), nullptr},
         })
        EXPECT_EQ(row.got, row.expected) << row.what;
    // An extra level belongs to its world just as a main one does.
    EXPECT_EQ(data->WorldOf(ax), worldA);
    EXPECT_EQ(data->WorldOf(loose), nullptr);
    EXPECT_EQ(data->NextWorld(worldA), worldB);
    EXPECT_EQ(data->NextWorld(worldB), nullptr) << "the last world";
    EXPECT_EQ(data->NextWorld(outside), nullptr) << "a world not in the list";
    // The list type is spelled out because the pointers have different classes, and a bare braced
    // list could not settle on one element type.
    for (auto* object : std::initializer_list<RazezAraruz::Object*>{data, worldA, worldB, outside})
        RazezAraruz::Object::DestroyImmediate(object);
}
} // namespace
} // namespace flowtests
