// The start-up scene's chooser and the scene loader (SceneLoading.h).

#include "Game/Flow/SceneLoading.h"

#include "Game/Board/LevelAssets.h"
#include "Game/Flow/AudioVolumes.h"
#include "Game/Flow/GameController.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/GameScenes.h"
#include "Game/Flow/MenuController.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Flow/ScreenLayout.h"
#include "Game/Screens/SoundButton.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::SceneManagement::LoadSceneMode;
using RazezAraruz::SceneManagement::Scene;
using RazezAraruz::SceneManagement::SceneManager;

// The flag belongs to the calling component, so a component reports at most one missing
// controller: both handlers pass the same m_MissingLogged, and after the first error later ones
// stay quiet.
void LogOnce(const char* message, bool& logged)
{
    if (!logged)
        RazezAraruz::Debug::LogError(scripting::StringNew(message));
    logged = true;
}

// Runs from a scene-loaded handler, because the menu system it reaches through the game root
// belongs to the menu scene. The flag picks the entry: true for SceneLoader's handler, false for
// StartupSceneChooser's.
void OpenMenu(bool fromSceneLoader, bool& logged)
{
    GameRoot* root = GameRoot::FindInstance();
    MainMenuSystem* menu = root != nullptr ? root->get_MainMenuSystem() : nullptr;
    MenuController* controller = menu != nullptr ? menu->get_MenuController() : nullptr;
    if (!Live(controller))
    {
        LogOnce("The menu scene has no menu controller; the menu is not opened.", logged);
        return;
    }
    // ReturnFromLevel gets null on this path, since the player comes from the start-up scene and
    // there is no level to return from.
    if (fromSceneLoader)
        controller->EnterFromSceneLoad();
    else
        controller->ReturnFromLevel(nullptr);
}
} // namespace

// Walks root, level session, controller and stops at the first null link, so a scene without any
// of them ends in the same logged refusal. Call it only after the level scene has loaded.
bool PlayLevelInLevelScene(LevelData* level, bool& logged)
{
    GameRoot* root = GameRoot::FindInstance();
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    GameController* controller = session != nullptr ? session->get_GameController() : nullptr;
    if (!Live(controller))
    {
        LogOnce("The level scene has no game controller; the level is not played.", logged);
        return false;
    }
    controller->PlayLevel(level, false, true);
    return true;
}

// ---- StartupSceneChooser ----

void StartupSceneChooser::Start()
{
    GameRoot* root = GameRoot::get_Instance();
    // The root has to be initialized before its save system is asked anything. When either is
    // unavailable no scene is loaded and the start-up scene stays.
    if (root == nullptr || !root->EnsureInitialized() || root->get_SaveSystem() == nullptr)
        return;
    if (root->get_SaveSystem()->get_IsLoaded())
    {
        // The listener is added before the load is requested, so the notification for that load
        // cannot be missed.
        SceneManager::AddSceneLoaded(
            GameScenes::LoadedListener<&StartupSceneChooser::OnMenuSceneLoaded>(this));
        GameScenes::Load(GameScenes::kMenu);
    }
    else
    {
        SceneManager::AddSceneLoaded(
            GameScenes::LoadedListener<&StartupSceneChooser::OnLevelSceneLoaded>(this));
        GameScenes::Load(GameScenes::kLevel);
    }
}

void StartupSceneChooser::OnLevelSceneLoaded(Scene scene, LoadSceneMode)
{
    // Returning before the removal keeps the listener waiting: if another scene is reported first,
    // the level still starts when the level scene arrives.
    if (!GameScenes::Is(scene, GameScenes::kLevel))
        return;
    // The handler serves one load. The listener built here must name the same method and object as
    // the one added in Start, or the removal would not match it and a later load would start the
    // first level again.
    SceneManager::RemoveSceneLoaded(
        GameScenes::LoadedListener<&StartupSceneChooser::OnLevelSceneLoaded>(this));
    PlayLevelInLevelScene(m_FirstLevel, m_MissingLogged);
}

void StartupSceneChooser::OnMenuSceneLoaded(Scene, LoadSceneMode)
{
    SceneManager::RemoveSceneLoaded(
        GameScenes::LoadedListener<&StartupSceneChooser::OnMenuSceneLoaded>(this));
    OpenMenu(false, m_MissingLogged);
}

// ---- SceneLoader ----

void SceneLoader::Construct()
{
    GameSystem::Construct();
    m_Finished = GameEvent::New();
    m_Subscriptions = SubscriptionSet::New();
}

void SceneLoader::Awake()
{
    // A volumes component assigned beforehand wins; the children are searched only when none is
    // set.
    if (m_AudioVolumes == nullptr)
        m_AudioVolumes = GetComponentInChildren<AudioVolumes>();
    if (GameRoot* root = GameRoot::get_Instance())
        root->SetSceneLoader(this);
}

void SceneLoader::OnDestroy()
{
    Deactivate();
    if (m_Subscriptions != nullptr)
        m_Subscriptions->UnsubscribeAll();
    // The root's pointer is cleared only while it still names this loader, so a loader that has
    // registered since then keeps its place.
    GameRoot* root = GameRoot::FindInstance();
    if (root != nullptr && root->m_SceneLoader == this)
        root->m_SceneLoader = nullptr;
}

void SceneLoader::OnActivateBody()
{
    // The volumes are handed over before the requester check, so a scene without a layout still
    // supplies them.
    if (GameRoot* root = GameRoot::FindInstance())
        root->SetAudioVolumes(m_AudioVolumes);
    if (!Live(m_Requester))
        return;
    if (m_Subscriptions == nullptr)
        m_Subscriptions = SubscriptionSet::New();
    // Both choices are hooked up before the layout becomes a child, so nothing it raises from then
    // on goes unheard.
    m_Subscriptions->SubscribeMethod<&SceneLoader::LoadLevel>(m_Requester->get_LevelChosen(), this);
    m_Subscriptions->SubscribeMethod<&SceneLoader::LoadMenu>(m_Requester->get_BackChosen(), this);
    AddChild(m_Requester);
}

void SceneLoader::LoadLevel(LevelData* level)
{
    if (!Live(level))
        return;
    // The scene notification carries no level, so the choice is kept here until OnLevelSceneLoaded
    // hands it to the controller.
    m_PendingLevel = level;
    SceneManager::AddSceneLoaded(GameScenes::LoadedListener<&SceneLoader::OnLevelSceneLoaded>(this));
    GameScenes::Load(GameScenes::kLevel);
}

void SceneLoader::LoadMenu()
{
    SceneManager::AddSceneLoaded(GameScenes::LoadedListener<&SceneLoader::OnMenuSceneLoaded>(this));
    GameScenes::Load(GameScenes::kMenu);
}

void SceneLoader::OnLevelSceneLoaded(Scene scene, LoadSceneMode)
{
    if (!GameScenes::Is(scene, GameScenes::kLevel))
        return;
    SceneManager::RemoveSceneLoaded(GameScenes::LoadedListener<&SceneLoader::OnLevelSceneLoaded>(this));
    PlayLevelInLevelScene(m_PendingLevel, m_MissingLogged);
}

void SceneLoader::OnMenuSceneLoaded(Scene, LoadSceneMode)
{
    SceneManager::RemoveSceneLoaded(GameScenes::LoadedListener<&SceneLoader::OnMenuSceneLoaded>(this));
    OpenMenu(true, m_MissingLogged);
}
} // namespace Game

using Game::SceneLoader;
using Game::StartupSceneChooser;

namespace Game
{
// The same member list is expanded three times: declared inside the struct in the header, defined
// here, and registered in the class block below. A member is changed in the .inc file;
// m_MissingLogged stands outside the list and is declared directly in the header.
#define SCRIPTING_MEMBERS_DEFINE StartupSceneChooser
#include "Game/Flow/StartupSceneChooser.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SceneLoader
#include "Game/Flow/SceneLoader.members.inc"
} // namespace Game

// The class block stands outside the namespace and names the class without a qualifier, which is
// why the using declarations above are needed.
SCRIPTING_CLASS(StartupSceneChooser, Game::kGameNamespace, "StartupSceneChooser", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/StartupSceneChooser.members.inc"
}

SCRIPTING_CLASS(SceneLoader, Game::kGameNamespace, "SceneLoader", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/SceneLoader.members.inc"
}
