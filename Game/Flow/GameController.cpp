// The game controller and the level's load and exit states (GameController.h).

#include "Game/Flow/GameController.h"

#include <string>

#include "Game/Board/LevelAssets.h"
#include "Game/Flow/AudioVolumes.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/GameScenes.h"
#include "Game/Flow/GameplayState.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Flow/MenuController.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Flow/ScreenLayout.h"
#include "Game/Screens/EnvironmentColors.h"
#include "Game/Screens/HintScreen.h"
#include "Game/Screens/SoundButton.h"
#include "Managed/RazezAraruz.Analytics/StandardEventSender.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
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

void LogError(const char* message)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(message));
}

// A session counts as running only while its level loader is live, so callers use
// get_LevelLoader() on the result without checking it again. No root, no session and a dead loader
// all give null.
LevelSession* RunningSession()
{
    GameRoot* root = GameRoot::FindInstance();
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    return session != nullptr && Live(session->get_LevelLoader()) ? session : nullptr;
}

HintScreen* RunningHints()
{
    GameplayLayout* layout = GameplayPanels::Layout();
    HintScreen* hints = layout != nullptr ? layout->get_hintScreen() : nullptr;
    return Live(hints) ? hints : nullptr;
}

// The clip is found through the level's own list. The caller must pass a live level, since it is
// dereferenced before any check. The whole chain down to the audio source is tested first, so
// without one of its links the current music is left as it is.
void PlayWorldMusic(LevelData* level)
{
    LevelList* world = level->m_LevelList;
    GameRoot* root = GameRoot::FindInstance();
    auto* volumes = root != nullptr ? As<AudioVolumes>(root->get_AudioVolumes()) : nullptr;
    if (!Live(world) || !Live(volumes) || !Live(volumes->m_Music) || !Live(volumes->m_Music->m_Source))
        return;
    volumes->m_Music->PlayClip(world->m_Music);
}

// The game's own line for the level it starts, then the standard event (which logs only a refusal).
void ReportLevelStart(LevelData* level)
{
    // A level with an empty name is reported neither to the log nor to analytics.
    const std::string name = Utf8Of(level->get_name());
    if (name.empty())
        return;
    RazezAraruz::Debug::Log(scripting::StringNew(("Level '" + name + "' started.").c_str()));
    RazezAraruz::Analytics::StandardEventSender::StandardEvent1(level->get_name(), nullptr);
}

} // namespace

// ---- LevelLoadState ----

LevelLoadState* LevelLoadState::New()
{
    // Construct gives the state its id and creates m_Done, which PlayLevel subscribes to before
    // the state is ever entered.
    LevelLoadState* state = NewObject<LevelLoadState>();
    state->Construct();
    return state;
}

void LevelLoadState::Construct()
{
    GameState::Construct(kId);
    m_Done = GameEvent::New();
}

// These values must be set before the machine changes to this state, because OnEnterBody takes no
// arguments and reads them from the fields.
void LevelLoadState::SetParams(LevelData* level, bool restart, bool sceneEntry)
{
    m_Level = level;
    m_IsRestart = restart;
    m_IsSceneEntry = sceneEntry;
}

// The load runs as one synchronous sequence inside the enter hook. Without a running session or a
// live level the whole block is skipped, but Done is still raised, so the controller's
// EnterGameplay runs in either case.
void LevelLoadState::OnEnterBody(State*)
{
    LevelSession* session = RunningSession();
    if (session != nullptr && Live(m_Level))
    {
        session->get_LevelLoader()->Load(m_Level, m_IsRestart);
        if (EnvironmentColors* colours = session->get_EnvironmentColors(); Live(colours))
            colours->ApplyLevel(m_Level, m_IsSceneEntry, m_IsRestart);
        if (HintScreen* hints = RunningHints())
            hints->SetPendingHint(As<HintPanel>(m_Level->m_Hint));
        PlayWorldMusic(m_Level);
        // The session was reached through the root, which is why FindInstance is used here without
        // a null check.
        if (SaveSystem* save = GameRoot::FindInstance()->get_SaveSystem())
            save->set_LastLevel(m_Level->get_SaveId());
        ReportLevelStart(m_Level);
    }
    // This comes last because EnterGameplay runs inside the call and moves the machine on to the
    // gameplay state. Work added after it would run when gameplay has already been entered.
    m_Done->Raise();
}

// ---- LevelExitState ----

LevelExitState* LevelExitState::New()
{
    LevelExitState* state = NewObject<LevelExitState>();
    state->Construct();
    return state;
}

void LevelExitState::Construct()
{
    GameState::Construct(kId);
    m_Done = GameEvent::New();
}

// The level is unloaded first and its hint removed afterwards. With no running session there is
// nothing to tear down and only Done is raised, so the controller still reaches OnLevelExited.
void LevelExitState::OnEnterBody(State*)
{
    if (LevelSession* session = RunningSession())
    {
        session->get_LevelLoader()->Unload(m_IsRestart, false);
        if (HintScreen* hints = RunningHints())
            hints->RemoveHint();
    }
    m_Done->Raise();
}

// ---- GameController ----

void GameController::Construct()
{
    EventBehaviour::Construct();
    EnsureEvents();
}

// Only missing events are created. Construct, both getters and OnBeginBody call this, and
// replacing an existing event would lose the listeners already attached to it.
void GameController::EnsureEvents()
{
    if (m_GameplayStarted == nullptr)
        m_GameplayStarted = GameEvent::New();
    if (m_LevelExited == nullptr)
        m_LevelExited = GameEvent::New();
}

GameEvent* GameController::get_GameplayStarted()
{
    EnsureEvents();
    return m_GameplayStarted;
}

GameEvent* GameController::get_LevelExited()
{
    EnsureEvents();
    return m_LevelExited;
}

// The three states are created here, not in Construct, so until this has run PlayLevel logs and
// returns, and ExitLevel does nothing.
void GameController::OnBeginBody()
{
    StatefulBehaviour::OnBeginBody();
    EnsureEvents();
    m_LoadState = LevelLoadState::New();
    AddState(m_LoadState);
    m_GameplayState = GameplayState::New();
    AddState(m_GameplayState);
    m_ExitState = LevelExitState::New();
    AddState(m_ExitState);
}

void GameController::PlayLevel(LevelData* level, bool restart, bool sceneEntry)
{
    if (m_Machine == nullptr || m_LoadState == nullptr)
    {
        LogError("GameController: PlayLevel before the level scene began the controller; nothing is played.");
        return;
    }
    // The running level is left before m_CurrentLevel changes, so a LevelExited listener that
    // reads the current level still sees the one being left. The exit finishes within this call:
    // when it returns, OnLevelExited has stopped the machine.
    if (m_Machine->get_CurrentState() == m_GameplayState)
        ExitLevel(restart);
    // A reference that is not live is treated like null and falls back to the level chosen last. A
    // live one is remembered, which is what ReplayLevel and the return to the menu use later.
    if (Live(level))
        m_CurrentLevel = level;
    else
        level = m_CurrentLevel;
    if (!Live(level))
    {
        LogError("GameController: PlayLevel with no level, and none was chosen before; nothing is played.");
        return;
    }
    // Parameters and subscription must both come before ChangeState. Done is raised while the
    // state is being entered, so a later subscription would miss it and gameplay would never
    // start.
    m_LoadState->SetParams(level, restart, sceneEntry);
    get_Subscriptions()->SubscribeMethod<&GameController::EnterGameplay>(m_LoadState->get_Done(), this);
    m_Machine->ChangeState(LevelLoadState::kId);
}

// One table serves both directions, so each request that is subscribed on entry is also removed on
// exit. Removal passes a listener requested anew, so it depends on the set treating two listeners
// with the same target and method as equal.
void GameController::SubscribeGameplay(bool subscribe)
{
    struct Binding
    {
        GameEventBase* event;
        scripting::Delegate* handler;
    };
    GameplayState* gameplay = m_GameplayState;
    const Binding bindings[] = {
        {gameplay->get_MenuRequested(), GameEvent::MakeListener<&GameController::ReturnToLevelSelect>(this)},
        {gameplay->get_NextLevelRequested(), GameEvent::MakeListener<&GameController::PlayNextLevel>(this)},
        {gameplay->get_LevelRequested(),
         GameEventOf<LevelData*>::MakeListener<&GameController::PlayChosenLevel>(this)},
        {gameplay->get_EndRequested(), GameEvent::MakeListener<&GameController::LeaveToEndScene>(this)},
        {gameplay->get_RestartRequested(), GameEvent::MakeListener<&GameController::ReplayLevel>(this)},
        {gameplay->get_NextWorldRequested(), GameEvent::MakeListener<&GameController::PlayNextWorld>(this)},
    };
    SubscriptionSet* subscriptions = get_Subscriptions();
    // The handlers differ in signature (LevelRequested carries a LevelData*, the others nothing),
    // so the calls name the base class, whose functions take an untyped event and delegate.
    for (const Binding& binding : bindings)
        if (subscribe)
            subscriptions->SubscriptionSetBase::Subscribe(binding.event, binding.handler);
        else
            subscriptions->SubscriptionSetBase::Unsubscribe(binding.event, binding.handler);
}

// Gameplay requests are disconnected before the state changes, so one raised during teardown
// cannot start another PlayLevel halfway through. m_ExitState is created last in OnBeginBody, so
// when it is set the gameplay state that SubscribeGameplay dereferences has been set as well.
void GameController::ExitLevel(bool restart)
{
    if (m_Machine == nullptr || m_ExitState == nullptr)
        return;
    m_ExitState->SetRestart(restart);
    SubscribeGameplay(false);
    get_Subscriptions()->SubscribeMethod<&GameController::OnLevelExited>(m_ExitState->get_Done(), this);
    m_Machine->ChangeState(LevelExitState::kId);
}

// Runs once per load: it removes itself first, since each PlayLevel subscribes it again. The
// gameplay requests are connected before the state is entered, so one raised during entry is
// already handled. GameplayStarted follows the state change.
void GameController::EnterGameplay()
{
    get_Subscriptions()->Unsubscribe(m_LoadState->get_Done(),
                                     GameEvent::MakeListener<&GameController::EnterGameplay>(this));
    SubscribeGameplay(true);
    m_Machine->ChangeState(GameplayState::kId);
    m_GameplayStarted->Raise();
}

// The one-shot counterpart of EnterGameplay. The machine is stopped before LevelExited is raised,
// so listeners find no gameplay state current, and a PlayLevel that follows does not try to exit
// again.
void GameController::OnLevelExited()
{
    get_Subscriptions()->Unsubscribe(m_ExitState->get_Done(),
                                     GameEvent::MakeListener<&GameController::OnLevelExited>(this));
    m_Machine->ChangeState(StateMachine::kStopped);
    m_LevelExited->Raise();
}

// The restart flag reaches both the exit state, if gameplay is running, and the load state.
void GameController::ReplayLevel()
{
    PlayLevel(m_CurrentLevel, true, false);
}

void GameController::PlayChosenLevel(LevelData* level)
{
    PlayLevel(level, false, false);
}

// A missing loader and the end of the levels both arrive here as null and share one message.
void GameController::PlayNextLevel()
{
    LevelLoader* loader = LevelSession::RunningLoader();
    LevelData* next = loader != nullptr ? loader->NextLevel() : nullptr;
    if (next == nullptr)
    {
        LogError("GameController: there is no next level to play.");
        return;
    }
    PlayLevel(next, false, false);
}

// Each step yields null when the one before it fails, so a live world also proves that loader is
// set. With no next world, or one without levels, nothing happens and nothing is logged; otherwise
// its first level is played.
void GameController::PlayNextWorld()
{
    LevelLoader* loader = LevelSession::RunningLoader();
    LevelData* level = loader != nullptr ? loader->get_Level() : nullptr;
    LevelList* world = Live(level) ? level->m_LevelList : nullptr;
    LevelList* next = Live(world) ? loader->NextWorld(world) : nullptr;
    scripting::List<LevelData*>* levels = Live(next) ? next->GetAllLevels() : nullptr;
    if (levels != nullptr && levels->GetCount() > 0)
        PlayLevel(levels->GetItem(0), false, false);
}

// The listener is added before the load is requested so that the menu scene's loaded event cannot
// be missed.
void GameController::ReturnToLevelSelect()
{
    SceneManager::AddSceneLoaded(GameScenes::LoadedListener<&GameController::OnMenuSceneLoaded>(this));
    GameScenes::Load(GameScenes::kMenu);
}

// The listener removes itself before anything can return early; otherwise each later scene load
// would call it again. It does not look at which scene was loaded.
void GameController::OnMenuSceneLoaded(Scene, LoadSceneMode)
{
    SceneManager::RemoveSceneLoaded(GameScenes::LoadedListener<&GameController::OnMenuSceneLoaded>(this));
    GameRoot* root = GameRoot::FindInstance();
    MainMenuSystem* menu = root != nullptr ? root->get_MainMenuSystem() : nullptr;
    MenuController* controller = menu != nullptr ? menu->get_MenuController() : nullptr;
    if (!Live(controller))
    {
        LogError("GameController: the menu scene has no menu controller; the level select is not opened.");
        return;
    }
    controller->ReturnFromLevel(m_CurrentLevel);
}

// The controller is ended before the end scene is requested, so its own shutdown comes first.
void GameController::LeaveToEndScene()
{
    End();
    GameScenes::Load(GameScenes::kEnd);
}
} // namespace Game

using Game::GameController;
using Game::LevelExitState;
using Game::LevelLoadState;

namespace Game
{
// Each member list is included here to define the members and again below to register them, as the
// header does to declare them. A member is therefore added or changed in the .inc file, and its
// body here must match.
#define SCRIPTING_MEMBERS_DEFINE LevelLoadState
#include "Game/Flow/LevelLoadState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LevelExitState
#include "Game/Flow/LevelExitState.members.inc"
} // namespace Game

SCRIPTING_CLASS(LevelLoadState, Game::kGameNamespace, "LevelLoadState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/LevelLoadState.members.inc"
}

SCRIPTING_CLASS(LevelExitState, Game::kGameNamespace, "LevelExitState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/LevelExitState.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE GameController
#include "Game/Flow/GameController.members.inc"
} // namespace Game

SCRIPTING_CLASS(GameController, Game::kGameNamespace, "GameController", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/GameController.members.inc"
}
