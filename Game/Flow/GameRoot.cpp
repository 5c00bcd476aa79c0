/*
 * Keeps one live object that owns the game-wide services, and connects the board and screen code
 * to it through function-pointer hooks. A scene system registers in a slot, which first runs
 * EnsureInitialized and so builds the save system, settings and achievement reporter; Shutdown
 * ends them, and the next EnsureInitialized builds new ones. The level session hands the root its
 * audio volumes and is the route by which hooks reach the running loader, board and console. Hooks
 * that need the root look it up with FindInstance, so a query never creates one and answers null,
 * false or a fallback when none is live.
 */
#include "Game/Flow/GameRoot.h"

#include "Game/Flow/GameController.h"
#include "Game/Flow/MenuController.h"
#include "Game/Flow/SceneLoading.h"
#include "Game/Flow/ScreenLayout.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardHooks.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Console/DevConsole.h"
#include "Game/Core/SubscriptionSet.h"
#include "Game/Flow/AchievementReporter.h"
#include "Game/Flow/AddCardCommand.h"
#include "Game/Flow/AudioVolumes.h"
#include "Game/Flow/GameRunObserver.h"
#include "Game/Flow/GameSettings.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Screens/ScreenHooks.h"
#include "Game/Services/DevTools.h"
#include "Game/Services/HapticFeedback.h"
#include "Game/Services/Localization.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

#include "MobileServices/MobileServices.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace Game
{
namespace
{
// Uses the engine's own truth test rather than a null check, because a destroyed engine object can
// still have a non-null pointer. The slots below rely on this to read a destroyed system as
// missing.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

void LogText(const std::string& text)
{
    RazezAraruz::Debug::Log(scripting::StringNew(text.c_str()));
}

// The mobile services in their headless form over the persistent data folder, unless they run;
// true when this call started them.
bool StartMobileServices()
{
    mobileservices::Services& services = mobileservices::GetServices();
    if (services.IsInitialized())
        return false;
    std::string persistent;
    scripting::StringToUtf8(RazezAraruz::Application::get_persistentDataPath(), persistent);
    mobileservices::Config config;
    config.savedGamesFolder = persistent + "/" + GameRoot::kSavedGamesFolder;
    // A folder left by an earlier run makes mkdir fail with EEXIST, which counts as success. With
    // no data path the test stops before mkdir, since the folder would otherwise be made at the
    // root of the file system.
    if (persistent.empty() || (::mkdir(config.savedGamesFolder.c_str(), 0755) != 0 && errno != EEXIST))
    {
        RazezAraruz::Debug::LogError(scripting::StringNew(
            ("GameRoot: the saved-games folder " + config.savedGamesFolder + " cannot be made (" +
             std::strerror(errno) + "); the cloud copy is not available.")
                .c_str()));
        return false;
    }
    services.Initialize(config,
                        [](const std::string& error)
                        {
                            // The callback also runs with an empty error, which is the success
                            // case and logs nothing.
                            if (!error.empty())
                                RazezAraruz::Debug::LogError(scripting::StringNew(
                                    ("GameRoot: the mobile services did not start: " + error).c_str()));
                        });
    return true;
}

// Stops the services this root started; the answers still queued are delivered at once (as not
// available), so none reaches a later save system.
void StopMobileServices()
{
    mobileservices::Services& services = mobileservices::GetServices();
    services.Shutdown();
    // The rounds are bounded because an answer may queue another one while it is delivered; after
    // 8 updates the loop ends even if some are still pending.
    for (int round = 0; round < 8 && services.PendingAnswers() > 0; ++round)
        services.Update();
}

// A landscape device turns freely between the two landscape sides, while any other device is
// pinned to portrait.
void SetUpOrientation(bool landscape)
{
    if (!landscape)
    {
        RazezAraruz::Screen::set_orientation(GameRoot::kPortraitOrientation);
        return;
    }
    // The permitted sides are set before auto-rotation is switched on, so portrait is already
    // ruled out when the engine first picks a side.
    RazezAraruz::Screen::set_autorotateToLandscapeLeft(true);
    RazezAraruz::Screen::set_autorotateToLandscapeRight(true);
    RazezAraruz::Screen::set_autorotateToPortrait(false);
    RazezAraruz::Screen::set_autorotateToPortraitUpsideDown(false);
    RazezAraruz::Screen::set_orientation(GameRoot::kAutoRotation);
}

// Shared by the level session and scene loader slots. The slot is taken by reference and filled
// before Activate, so code that runs during activation and asks the root already finds the new
// system. Passing null just deactivates the old system and empties the slot; passing the system
// already held deactivates it and activates it again.
template <class System>
void Register(GameRoot* root, System*& slot, System* system)
{
    root->EnsureInitialized();
    if (Alive(slot))
        slot->Deactivate();
    slot = system;
    if (Alive(system))
        system->Activate();
}
} // namespace

// ---- the singleton ----

void GameRoot::Construct()
{
    m_DeveloperModeEnabled = GameEvent::New();
    m_AllLevelsUnlocked = GameEvent::New();
    m_Behaviours = scripting::List<EventBehaviour*>::New();
    m_Subscriptions = SubscriptionSet::New();
    // -1 stands for no sound yet, since 0 is a usable index.
    m_LastSound = -1;
    m_LastStoppedSound = -1;
}

void GameRoot::OnDestroy()
{
    // A second root that destroys itself also gets this message; without the test it would shut
    // down the services of the live one.
    if (!IsTheInstance())
        return;
    Shutdown();
    ForgetInstance();
}

void GameRoot::OnApplicationQuit()
{
    // The instance is not forgotten here, so OnDestroy may follow and call Shutdown again, which
    // then returns at once because m_IsInitialized is already false.
    Shutdown();
}

// ---- services ----

bool GameRoot::EnsureInitialized()
{
    // Makes repeated calls cheap, so every registration can call this without knowing whether it
    // is the first.
    if (m_IsInitialized)
        return true;
    m_IsLandscapeDevice = IsLandscapeDevice();
    SetUpOrientation(m_IsLandscapeDevice);
    m_StartedMobileServices = StartMobileServices();
    // The tables first: their load resets the language, which the settings then set.
    Localization::Load(scripting::StringNew(Localization::kDefaultTablesPath));
    // The order follows the dependencies: the settings read their stored values from the save
    // system as soon as they are constructed, so it has to exist first.
    m_SaveSystem = SaveSystem::New();
    m_Settings = GameSettings::New(m_SaveSystem);
    m_Achievements = AchievementReporter::New();
    m_IsInitialized = true;
    return true;
}

void GameRoot::Shutdown()
{
    if (!m_IsInitialized)
        return;
    // Behaviours end while the save system still works, so whatever they do on ending can reach
    // it. The save system is disposed before the mobile services stop, because StopMobileServices
    // delivers the queued answers and a disposed save system drops them.
    RemoveAllBehaviours();
    if (m_SaveSystem != nullptr)
        m_SaveSystem->Dispose();
    if (m_StartedMobileServices)
        StopMobileServices();
    m_StartedMobileServices = false;
    // Only the flag is cleared; the service pointers keep their old objects until
    // EnsureInitialized replaces them.
    m_IsInitialized = false;
}

void GameRoot::Quit()
{
    // Shuts down before asking the engine to quit, so the services end even if the quit message
    // arrives late; the Shutdown that message causes then finds nothing to do.
    Shutdown();
    RazezAraruz::Application::Quit();
}

void GameRoot::ResetAndReload()
{
    // The replaced save system is disposed before anything else, so its late answers are dropped.
    Shutdown();
    ++m_Reloads;
    const RazezAraruz::SceneManagement::Scene active =
        RazezAraruz::SceneManagement::SceneManager::GetActiveScene();
    const std::int32_t index = RazezAraruz::SceneManagement::Scene::GetBuildIndexInternal(active.m_Handle);
    // A scene outside the build list has a negative index and cannot be loaded by number. The
    // services are already shut down and m_Reloads already counted by then, so the current scene
    // stays and the next EnsureInitialized starts the services again.
    if (index < 0)
    {
        LogText("GameRoot: the active scene is not in the build; nothing is reloaded.");
        return;
    }
    RazezAraruz::SceneManagement::SceneManager::LoadScene(index);
}

void GameRoot::EraseProgressAndReload()
{
    // After a Shutdown the save system held here is a disposed one, so a working one is built
    // before its entries are deleted.
    EnsureInitialized();
    m_SaveSystem->DeleteAll();
    ResetAndReload();
}

// ---- systems ----

MainMenuSystem* GameRoot::get_MainMenuSystem()
{
    // A slot is not cleared when its system is destroyed by a scene change, so the getter turns
    // such a leftover into null. The two getters below do the same.
    return Alive(m_MainMenuSystem) ? m_MainMenuSystem : nullptr;
}

LevelSession* GameRoot::get_LevelSession()
{
    return Alive(m_LevelSession) ? m_LevelSession : nullptr;
}

SceneLoader* GameRoot::get_SceneLoader()
{
    return Alive(m_SceneLoader) ? m_SceneLoader : nullptr;
}

// Takes the same steps as Register, with the quit subscription added between filling the slot and
// activating.
void GameRoot::SetMainMenuSystem(MainMenuSystem* system)
{
    EnsureInitialized();
    if (Alive(m_MainMenuSystem))
        m_MainMenuSystem->Deactivate();
    m_MainMenuSystem = system;
    // Subscribed before Activate, so a quit request raised during activation already reaches Quit.
    if (Alive(system))
        m_Subscriptions->SubscribeMethod<&GameRoot::Quit>(system->get_QuitRequested(), this);
    if (Alive(system))
        system->Activate();
}

void GameRoot::SetLevelSession(LevelSession* system)
{
    Register(this, m_LevelSession, system);
}

void GameRoot::SetSceneLoader(SceneLoader* system)
{
    Register(this, m_SceneLoader, system);
}

namespace
{
// The slot is typed as a plain managed object, so its class is checked before the cast; an object
// of another class gives null and is treated as having no sounds.
AudioVolumes* AsAudioVolumes(scripting::Object* object)
{
    return static_cast<AudioVolumes*>(scripting::ObjectIsInstance(object, AudioVolumes::ManagedClass()));
}
} // namespace

void GameRoot::SetAudioVolumes(scripting::Object* volumes)
{
    // The previous object is detached and the new one attached (both when they are audio volumes).
    if (AudioVolumes* previous = AsAudioVolumes(m_AudioVolumes);
        previous != nullptr && volumes != m_AudioVolumes)
        previous->Detach();
    // Worked out before the assignment below, which would make both sides equal. Setting the same
    // object again therefore neither detaches nor attaches it.
    const bool changed = volumes != m_AudioVolumes;
    m_AudioVolumes = volumes;
    if (AudioVolumes* next = AsAudioVolumes(volumes); next != nullptr && changed)
        next->Attach();
}

// ---- behaviours ----

scripting::List<EventBehaviour*>* GameRoot::get_Behaviours()
{
    // The list is made on demand, so a behaviour can be added or removed even before Construct has
    // run.
    if (m_Behaviours == nullptr)
        m_Behaviours = scripting::List<EventBehaviour*>::New();
    return m_Behaviours;
}

void GameRoot::AddBehaviour(EventBehaviour* behaviour)
{
    BehaviourList::Add(get_Behaviours(), behaviour);
}

void GameRoot::RemoveBehaviour(EventBehaviour* behaviour, bool keep)
{
    BehaviourList::Remove(get_Behaviours(), behaviour, keep);
}

void GameRoot::RemoveAllBehaviours()
{
    BehaviourList::RemoveAll(get_Behaviours());
}

// ---- flags ----

void GameRoot::EnableDeveloperMode()
{
    // The flag is set before the event is raised, so a listener that reads it back sees the new
    // state. UnlockAllLevels keeps the same order, whereas set_UnlockAll changes its flag without
    // raising the event.
    m_DeveloperMode = true;
    m_DeveloperModeEnabled->RaiseEmpty();
}

void GameRoot::UnlockAllLevels()
{
    m_UnlockAll = true;
    m_AllLevelsUnlocked->RaiseEmpty();
}

bool GameRoot::get_HapticsEnabled()
{
    // Goes straight to the haptic service and does not pass through GameSettings, whose own setter
    // also writes the choice to the save system.
    return HapticFeedback::get_Enabled();
}

void GameRoot::set_HapticsEnabled(bool value)
{
    HapticFeedback::set_Enabled(value);
}

// ---- sounds ----

void GameRoot::PlaySound(std::int32_t index)
{
    // Counting and reporting come before the check for audio volumes, so a request is recorded
    // even when nothing can play it.
    ++m_SoundRequests;
    m_LastSound = index;
    if (GameRunObserver* observer = GetGameRunObserver())
        observer->OnSound(index);
    // The managed object can outlive its engine object, for example after its scene is unloaded,
    // so being non-null is not enough to play through it.
    if (AudioVolumes* volumes = AsAudioVolumes(m_AudioVolumes);
        volumes != nullptr && RazezAraruz::Object::IsAlive(volumes))
        volumes->PlaySound(index);
}

void GameRoot::StopSound(std::int32_t index)
{
    // Mirrors PlaySound, except that the observer is not told of stops.
    ++m_StopRequests;
    m_LastStoppedSound = index;
    if (AudioVolumes* volumes = AsAudioVolumes(m_AudioVolumes);
        volumes != nullptr && RazezAraruz::Object::IsAlive(volumes))
        volumes->StopSound(index);
}

// Static form whose address fits a board hook. Without a live root the request is dropped and not
// counted.
void GameRoot::PlaySoundIndex(std::int32_t index)
{
    if (GameRoot* root = FindInstance())
        root->PlaySound(index);
}

void GameRoot::StopSoundIndex(std::int32_t index)
{
    if (GameRoot* root = FindInstance())
        root->StopSound(index);
}

// ---- the device ----

bool GameRoot::IsLandscapeDevice()
{
    return IsLandscapeGeneration(RazezAraruz::ios::Device::get_generation());
}

bool GameRoot::IsLandscapeGeneration(std::int32_t generation)
{
    // The marker may stand anywhere in the name but must match in case; a name holding "iPad"
    // gives a non-null result and one holding only "iPhone" gives null.
    return std::strstr(DeviceGenerationName(generation), kLandscapeGenerationMarker) != nullptr;
}

bool GameRoot::HasScreenInset()
{
    const std::int32_t generation = RazezAraruz::ios::Device::get_generation();
    // Both ends belong to the range: 39 and 42 answer true at once, while 43 goes on to the model
    // comparison.
    if (generation >= 39 && generation <= 42)
        return true;
    static constexpr const char* kInsetModels[] = {"iPhone10,3", "iPhone10,6", "iPhone11,2",
                                                   "iPhone11,4", "iPhone11,6", "iPhone11,8"};
    std::string model;
    scripting::StringToUtf8(RazezAraruz::SystemInfo::get_deviceModel(), model);
    // The whole model string must match, so "iPhone10,3" passes and "iPhone10,30" would not.
    for (const char* inset : kInsetModels)
        if (model == inset)
            return true;
    return false;
}

// ---- LevelSession ----

namespace
{
// Laid over the managed static storage of LevelSession, where the collector can see the console,
// so it is not kept in a plain C++ global.
struct LevelSessionStatics
{
    DevConsole* s_HostConsole;
};

LevelSessionStatics& SessionStatics()
{
    return *scripting::StaticsOf<LevelSession, LevelSessionStatics>();
}
} // namespace

DevConsole* LevelSession::get_Console()
{
    // A console set on this session wins over the shared host console, which is only the fallback
    // and outlives any one session.
    DevConsole* own = m_DevTools != nullptr ? m_DevTools->get_Console() : nullptr;
    return own != nullptr ? own : get_HostConsole();
}

DevConsole* LevelSession::get_HostConsole()
{
    return SessionStatics().s_HostConsole;
}

void LevelSession::set_HostConsole(DevConsole* console)
{
    SessionStatics().s_HostConsole = console;
}

void LevelSession::set_Console(DevConsole* console)
{
    // The tools object is made when a console is first set, so sessions without one carry none.
    // The host console is left as it is.
    if (m_DevTools == nullptr)
        m_DevTools = DevTools::New(console);
    else
        m_DevTools->set_Console(console);
}

void LevelSession::Awake()
{
    // References already assigned are kept and only gaps are filled from the children. This must
    // come before SetLevelSession, which activates the session and so uses both fields in
    // OnActivateBody.
    if (!Alive(m_LevelLoader))
        m_LevelLoader = GetComponentInChildren<LevelLoader>();
    if (m_AudioVolumes == nullptr)
        m_AudioVolumes = GetComponentInChildren<AudioVolumes>();
    // get_Instance creates the root when none exists, so a level scene opened directly still gets
    // its services.
    if (GameRoot* root = GameRoot::get_Instance())
        root->SetLevelSession(this);
}

void LevelSession::OnDestroy()
{
    Deactivate();
    // FindInstance is used so that tearing down a scene cannot create a new root. The slot is
    // cleared only if it still holds this session; one that was already replaced must not wipe out
    // its successor.
    GameRoot* root = GameRoot::FindInstance();
    if (root != nullptr && root->m_LevelSession == this)
        root->m_LevelSession = nullptr;
}

void LevelSession::OnActivateBody()
{
    // The sounds are handed over before the children are added, so a child that asks for a sound
    // as it begins finds this level's volumes.
    if (GameRoot* root = GameRoot::FindInstance())
        root->SetAudioVolumes(m_AudioVolumes);
    AddChild(m_LevelLoader);
    AddChild(m_Screens);
    AddChild(m_GameController);
    AddChild(m_EnvironmentColors);
}

// The single path from the hooks to the loader: root, then session, then loader, with null as soon
// as one is missing or destroyed.
LevelLoader* LevelSession::RunningLoader()
{
    GameRoot* root = GameRoot::FindInstance();
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    LevelLoader* loader = session != nullptr ? session->m_LevelLoader : nullptr;
    return Alive(loader) ? loader : nullptr;
}

DevConsole* LevelSession::RunningConsole()
{
    GameRoot* root = GameRoot::FindInstance();
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    return session != nullptr ? session->get_Console() : nullptr;
}

// ---- What the floors below ask of the flow ----

namespace
{
Board* RunningLoaderBoard()
{
    LevelLoader* loader = LevelSession::RunningLoader();
    return loader != nullptr ? loader->get_Board() : nullptr;
}

void MarkRunningLevelSolved()
{
    if (LevelLoader* loader = LevelSession::RunningLoader())
        loader->MarkSolved();
}

bool SavedLevelCompleted(LevelData* level)
{
    GameRoot* root = GameRoot::FindInstance();
    // With no root or save system a level counts as not completed.
    if (!Alive(root) || root->get_SaveSystem() == nullptr)
        return false;
    return root->get_SaveSystem()->IsLevelCompleted(level);
}

bool UnlockAllSwitchOn()
{
    GameRoot* root = GameRoot::FindInstance();
    return Alive(root) && root->m_UnlockAll;
}

RunningLevelView RunningLevelOfRoot()
{
    RunningLevelView view;
    GameRoot* root = GameRoot::FindInstance();
    // Set before the level is looked up, so a caller can tell a missing root from a root with no
    // level running.
    view.hasGameRoot = root != nullptr;
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    LevelLoader* loader = session != nullptr ? session->get_LevelLoader() : nullptr;
    view.hasLevel = RazezAraruz::Object::op_Implicit(loader);
    if (!view.hasLevel)
        return view;
    Board* board = loader->get_Board();
    Ball* ball = loader->get_Ball();
    view.board = board;
    // A destroyed ball becomes null here, so the caller can rely on a plain null check.
    view.ball = RazezAraruz::Object::op_Implicit(ball) ? ball : nullptr;
    return view;
}

SaveSystem* RootSaveSystem()
{
    GameRoot* root = GameRoot::FindInstance();
    return Alive(root) ? root->get_SaveSystem() : nullptr;
}

GameEvent* RootAllLevelsUnlocked()
{
    GameRoot* root = GameRoot::FindInstance();
    return Alive(root) ? root->get_AllLevelsUnlocked() : nullptr;
}

GameEvent* RootSaveLoaded()
{
    SaveSystem* save = RootSaveSystem();
    return save != nullptr ? save->get_Loaded() : nullptr;
}

scripting::String* RootLastLevel()
{
    SaveSystem* save = RootSaveSystem();
    return save != nullptr ? save->get_LastLevel() : nullptr;
}

bool RootHasSaveSystem()
{
    return RootSaveSystem() != nullptr;
}

bool RootIsLandscape()
{
    GameRoot* root = GameRoot::FindInstance();
    // The root's stored flag is preferred; without a root the device is asked directly, so screens
    // get an answer at any time.
    return Alive(root) ? root->get_IsLandscape() : GameRoot::IsLandscapeDevice();
}

RunningLoaderView RunningLoaderOfRoot()
{
    RunningLoaderView view;
    LevelLoader* loader = LevelSession::RunningLoader();
    if (!Alive(loader))
        return view;
    view.loader = loader;
    view.cardAdded = loader->get_CardAdded();
    view.cardRemoved = loader->get_CardRemoved();
    view.selectedCardChanged = loader->get_SelectedCardChanged();
    view.levelLoaded = loader->get_LevelLoaded();
    view.historyChanged = loader->get_HistoryChanged();
    view.hand = loader->get_Hand();
    // -1 means there is no undo stack, as distinct from 0 for an empty one.
    view.undoCount = loader->get_UndoStack() != nullptr ? loader->get_UndoStack()->GetCount() : -1;
    return view;
}

LevelList* RunningNextWorld(LevelList* world)
{
    LevelLoader* loader = LevelSession::RunningLoader();
    return Alive(loader) ? loader->NextWorld(world) : nullptr;
}

ConsoleCommand* NewAddCard(DevConsole* console)
{
    return AddCardCommand::New(console);
}

bool SettingsInvertDrag()
{
    GameRoot* root = GameRoot::FindInstance();
    // Without a root or settings the answer is false, the same default that GameSettings uses.
    return Alive(root) && root->get_Settings() != nullptr && root->get_Settings()->get_InvertDrag();
}

void RootEnableDeveloperMode()
{
    if (GameRoot* root = GameRoot::FindInstance(); Alive(root))
        root->EnableDeveloperMode();
}

// The board's hooks, filled once when the flow's code starts: every program that links the flow has
// them before its engine runs.
[[maybe_unused]] const bool s_FloorHooksInstalled = []
{
    BoardHooks hooks;
    hooks.playSound = &GameRoot::PlaySoundIndex;
    hooks.stopSound = &GameRoot::StopSoundIndex;
    hooks.runningBoard = &RunningLoaderBoard;
    hooks.runningLevel = &RunningLevelOfRoot;
    hooks.levelSolved = &MarkRunningLevelSolved;
    hooks.console = &LevelSession::RunningConsole;
    hooks.isLevelCompleted = &SavedLevelCompleted;
    hooks.unlockAll = &UnlockAllSwitchOn;
    SetBoardHooks(hooks);
    ScreenHooks screens;
    screens.allLevelsUnlocked = &RootAllLevelsUnlocked;
    screens.saveLoaded = &RootSaveLoaded;
    screens.lastLevel = &RootLastLevel;
    screens.hasSaveSystem = &RootHasSaveSystem;
    screens.isLandscape = &RootIsLandscape;
    screens.hasScreenInset = &GameRoot::HasScreenInset;
    screens.runningLoader = &RunningLoaderOfRoot;
    screens.nextWorld = &RunningNextWorld;
    screens.newAddCardCommand = &NewAddCard;
    screens.invertDrag = &SettingsInvertDrag;
    screens.enableDeveloperMode = &RootEnableDeveloperMode;
    SetScreenHooks(screens);
    return true;
}();
} // namespace
} // namespace Game

namespace Game
{
// The member list is one include file expanded several times: the header expands it for the
// declarations, this block for the definitions and the class blocks below for the registration. A
// member is therefore added in the .inc file, not here.
#define SCRIPTING_MEMBERS_DEFINE GameRoot
#include "Game/Flow/GameRoot.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LevelSession
#include "Game/Flow/LevelSession.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::GameRoot, Game::kGameNamespace, "GameRoot", Game::kGameImageName)
{
    using Game::GameRoot;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/GameRoot.members.inc"
}

SCRIPTING_CLASS(Game::LevelSession, Game::kGameNamespace, "LevelSession", Game::kGameImageName)
{
    using Game::LevelSession;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/LevelSession.members.inc"
}
