// The menu scene's system, controller and menu states (MenuController.h).

#include "Game/Flow/MenuController.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Board/LevelAssets.h"
#include "Game/Flow/AchievementReporter.h"
#include "Game/Flow/AudioVolumes.h"
#include "Game/Flow/GameController.h"
#include "Game/Flow/GameInput.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/GameScenes.h"
#include "Game/Flow/MoveStates.h"
#include "Game/Flow/OptionsScreen.h"
#include "Game/Flow/SceneLoading.h"
#include "Game/Flow/ScreenLayout.h"
#include "Game/Screens/LevelEntryButton.h"
#include "Game/Screens/LevelSelectScreen.h"
#include "Game/Screens/ServicesScreen.h"
#include "Game/Screens/SmallScreens.h"
#include "Game/Screens/TransitionScreen.h"
#include "Game/Screens/WeakTarget.h"
#include "Game/Services/Localization.h"
#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::SceneManagement::LoadSceneMode;
using RazezAraruz::SceneManagement::Scene;
using RazezAraruz::SceneManagement::SceneManager;

// While this holds, the menu states and the controller's Update act on no buttons.
bool ButtonsIgnored()
{
    return GameInput::get_ActiveControllerCode() == GameInput::kIgnoreButtonsCode;
}

// Construct is a separate step after allocation: it gives the state its id and events, which the
// controller needs before it can add the state or subscribe to it.
template <class T>
T* NewState()
{
    T* state = NewObject<T>();
    state->Construct();
    return state;
}

void LogError(const char* message)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(message));
}
} // namespace

// ---- MainMenuSystem ----

void MainMenuSystem::Construct()
{
    GameSystem::Construct();
    m_QuitRequested = GameEvent::New();
    m_Subscriptions = SubscriptionSet::New();
}

GameEvent* MainMenuSystem::get_QuitRequested()
{
    // Created on demand, so a caller can subscribe even when the event has not been made yet. An
    // existing event is kept, or earlier listeners would be lost.
    if (m_QuitRequested == nullptr)
        m_QuitRequested = GameEvent::New();
    return m_QuitRequested;
}

void MainMenuSystem::Awake()
{
    if (m_AudioVolumes == nullptr)
        m_AudioVolumes = GetComponentInChildren<AudioVolumes>();
    if (GameRoot* root = GameRoot::get_Instance())
        root->SetMainMenuSystem(this);
}

void MainMenuSystem::OnDestroy()
{
    Deactivate();
    if (m_Subscriptions != nullptr)
        m_Subscriptions->UnsubscribeAll();
    // The root is cleared only if it still points here. When another menu system has registered in
    // the meantime, its registration must survive the destruction of this one.
    GameRoot* root = GameRoot::FindInstance();
    if (root != nullptr && root->m_MainMenuSystem == this)
        root->m_MainMenuSystem = nullptr;
}

void MainMenuSystem::OnActivateBody()
{
    if (GameRoot* root = GameRoot::FindInstance())
        root->SetAudioVolumes(m_AudioVolumes);
    AddChild(m_MenuScreens);
    AddChild(m_MenuController);
    if (m_Subscriptions == nullptr)
        m_Subscriptions = SubscriptionSet::New();
    if (Live(m_MenuController))
        m_Subscriptions->SubscribeMethod<&MainMenuSystem::RaiseQuit>(m_MenuController->get_QuitRequested(),
                                                                     this);
}

// The states look the layout up through the root each time they are entered instead of being
// handed it. A missing root, menu system or live layout all end in null, so callers need a single
// test.
MenuLayout* MainMenuSystem::RunningScreens()
{
    GameRoot* root = GameRoot::FindInstance();
    MainMenuSystem* menu = root != nullptr ? root->get_MainMenuSystem() : nullptr;
    MenuLayout* layout = menu != nullptr ? menu->m_MenuScreens : nullptr;
    return Live(layout) ? layout : nullptr;
}

ServicesScreen* MainMenuSystem::RunningMainMenu()
{
    MenuLayout* layout = RunningScreens();
    if (layout == nullptr)
        return nullptr;
    // No null test is needed: RunningScreens has just returned a layout, and it can reach one only
    // through the root.
    GameRoot* root = GameRoot::FindInstance();
    ServicesScreen* screen =
        root->get_IsLandscape() ? layout->m_LandscapeServices : layout->m_PortraitServices;
    return Live(screen) ? screen : nullptr;
}

// ---- LevelSelectState ----

LevelSelectState* LevelSelectState::New()
{
    return NewState<LevelSelectState>();
}

void LevelSelectState::Construct()
{
    GameState::Construct(kLevelSelectStateId);
    m_LevelChosen = GameEventOf<LevelData*>::New();
    m_ToggleRequested = GameEvent::New();
    // True is the normal case: leaving the state hides its screen. MenuController::PlayTransition
    // clears the flag so that the screen stays visible under the wipe.
    m_HideOnExit = true;
}

void LevelSelectState::OnEnterBody(State*)
{
    if (MenuLayout* layout = MainMenuSystem::RunningScreens())
    {
        m_Screen = layout->m_LevelSelectScreen;
        if (Live(m_Screen))
        {
            get_Subscriptions()->SubscribeMethod<&LevelSelectState::OnScreenLevelChosen>(
                m_Screen->get_LevelChosen(), this);
            m_Screen->Show(false, true);
        }
        // Level select and options take turns, so each state hides the other's screen when it is
        // entered. This also covers an exit that left the other screen up for a wipe.
        if (Live(layout->m_OptionsScreen))
            layout->m_OptionsScreen->Hide(false, true);
        if (ServicesScreen* menu = MainMenuSystem::RunningMainMenu())
        {
            // The screen hides itself when it starts, after the layout chose it: the state shows it.
            menu->Show(false, true);
            menu->ShowSecondEntry();
        }
    }
    inputkit::Kit& kit = inputkit::GetKit();
    if (!kit.IsReady())
        return;
    // A non-zero handle means a listener is already registered, so entering again does not add a
    // second one.
    if (m_ControllerHandle == 0)
    {
        // The listener captures a weak handle instead of this. It does not keep the state alive,
        // and once the state has been collected the lookup yields null and the call does nothing.
        if (m_WeakSelf == scripting::kInvalidGCHandle)
            m_WeakSelf = scripting::GCHandleNewWeak(this, false);
        const scripting::GCHandle self = m_WeakSelf;
        m_ControllerHandle = kit.AddControllerListener(
            [self](const inputkit::ControllerState& state)
            {
                if (auto* listener = static_cast<LevelSelectState*>(scripting::GCHandleGetTarget(self)))
                    listener->ApplyController(static_cast<std::int32_t>(state.type));
            });
    }
    // Applies the controller in use now, so the focus is right from the start and does not wait
    // for the listener's first call.
    ApplyController(static_cast<std::int32_t>(kit.LastActiveController().type));
}

void LevelSelectState::ApplyController(std::int32_t controllerType)
{
    if (!Live(m_Screen))
        return;
    // Keyboard and gamepad need a focused entry to navigate from; with any other controller type
    // the focus is cleared.
    if (controllerType == static_cast<std::int32_t>(inputkit::ControllerType::kKeyboard) ||
        controllerType == static_cast<std::int32_t>(inputkit::ControllerType::kGamepad))
        m_Screen->FocusSelectedEntry();
    else
        m_Screen->ClearFocus();
}

void LevelSelectState::OnUpdateBody()
{
    // Returns before the wheel is read, so scrolling is held off together with the buttons.
    if (ButtonsIgnored())
        return;
    const bool screen = Live(m_Screen);
    // Previous wins when both are pressed in one frame, so a frame makes at most one step from the
    // buttons. The wheel below is tested separately and can add its own.
    if (GameInput::IsPressed(GameInput::kPrevious))
    {
        if (screen)
            m_Screen->PreviousWorld(true);
    }
    else if (GameInput::IsPressed(GameInput::kNext))
    {
        if (screen)
            m_Screen->NextWorld(true);
    }
    const float wheel = RazezAraruz::Input::get_mouseScrollDelta().y;
    // Movement within the threshold on either side of zero is ignored. Beyond it, a negative y
    // goes to the next world and a positive y to the previous one, one world per frame however far
    // the wheel turned.
    if (screen && (wheel > kWheelThreshold || wheel < -kWheelThreshold))
        wheel < 0.0f ? m_Screen->NextWorld(false) : m_Screen->PreviousWorld(false);
    if (GameInput::IsPressed(GameInput::kToggleOptions))
    {
        GameRoot::PlaySoundIndex(MenuController::kMenuSound);
        // Keep this last. The controller answers the event with GoToOptions, which changes the
        // machine's state, so this state may already have been left when Raise returns.
        m_ToggleRequested->Raise();
    }
}

void LevelSelectState::StopListening()
{
    if (m_ControllerHandle != 0 && inputkit::GetKit().IsReady())
        inputkit::GetKit().RemoveControllerListener(m_ControllerHandle);
    // Cleared even when the kit is not ready, because OnEnterBody registers a listener only while
    // the handle is 0.
    m_ControllerHandle = 0;
    // Released after the listener is removed, since the listener finds the state through this
    // handle.
    ReleaseHandle(m_WeakSelf);
}

void LevelSelectState::OnExitBody(State* next)
{
    StopListening();
    if (m_HideOnExit && Live(m_Screen))
        m_Screen->Hide(false, true);
    // The flag is cleared for one exit only; setting it again here makes the next ordinary exit
    // hide the screen.
    m_HideOnExit = true;
    GameState::OnExitBody(next);
}

// ---- OptionsState ----

OptionsState* OptionsState::New()
{
    return NewState<OptionsState>();
}

void OptionsState::Construct()
{
    GameState::Construct(kOptionsStateId);
    m_ToggleRequested = GameEvent::New();
    m_ConfirmState = ConfirmState::New();
    // The confirmation belongs to this state's own child machine, not to the controller's. The
    // options state therefore stays current while the question is open.
    get_Children()->AddState(m_ConfirmState);
    m_HideOnExit = true;
}

void OptionsState::OnEnterBody(State*)
{
    MenuLayout* layout = MainMenuSystem::RunningScreens();
    if (layout == nullptr)
        return;
    m_Screen = As<OptionsScreen>(layout->m_OptionsScreen);
    if (Live(m_Screen))
    {
        // This event opens the question about erasing progress; it does not leave the options.
        // Leaving goes through the toggle or the main menu's entries.
        get_Subscriptions()->SubscribeMethod<&OptionsState::OpenConfirm>(m_Screen->get_BackPressed(), this);
        m_Screen->Show(false, true);
    }
    if (Live(layout->m_LevelSelectScreen))
        layout->m_LevelSelectScreen->Hide(false, true);
    if (ServicesScreen* menu = MainMenuSystem::RunningMainMenu())
    {
        menu->Show(false, true);
        menu->ShowFirstEntry();
    }
}

void OptionsState::OnUpdateBody()
{
    if (!ButtonsIgnored() && GameInput::IsPressed(GameInput::kToggleOptions))
    {
        GameRoot::PlaySoundIndex(MenuController::kMenuSound);
        // Leads to MenuController::GoToLevelSelect, the counterpart of the toggle in
        // LevelSelectState, so one button switches back and forth between the two screens.
        m_ToggleRequested->Raise();
    }
}

void OptionsState::OnExitBody(State* next)
{
    if (m_HideOnExit && Live(m_Screen))
        m_Screen->Hide(false, true);
    m_HideOnExit = true;
    GameState::OnExitBody(next);
}

void OptionsState::OpenConfirm()
{
    get_Subscriptions()->SubscribeMethod<&OptionsState::EraseProgress>(m_ConfirmState->get_Confirmed(), this);
    get_Subscriptions()->SubscribeMethod<&OptionsState::CloseConfirm>(m_ConfirmState->get_Cancelled(), this);
    // Changing the child machine leaves the options screen showing. A change on the controller's
    // machine would run OnExitBody here and hide it.
    get_Children()->ChangeState(kConfirmStateId);
}

void OptionsState::EraseProgress()
{
    if (GameRoot* root = GameRoot::FindInstance())
        root->EraseProgressAndReload();
}

void OptionsState::CloseConfirm()
{
    // Stopping the child machine leaves the confirm state, whose exit hides the dialog. Only then
    // does the options screen take the focus back.
    get_Children()->Stop();
    if (Live(m_Screen))
        m_Screen->FocusBack();
}

// ---- ConfirmState ----

ConfirmState* ConfirmState::New()
{
    return NewState<ConfirmState>();
}

void ConfirmState::Construct()
{
    GameState::Construct(kConfirmStateId);
    m_Confirmed = GameEvent::New();
    m_Cancelled = GameEvent::New();
}

void ConfirmState::OnEnterBody(State*)
{
    // The state object is reused for each opening, so the flag left true by the last one has to be
    // reset.
    m_Ready = false;
    MenuLayout* layout = MainMenuSystem::RunningScreens();
    m_Dialog = layout != nullptr ? As<DialogScreen>(layout->m_DialogScreen) : nullptr;
    if (!Live(m_Dialog))
        return;
    // The dialog's own options and the confirm and cancel buttons in OnUpdateBody end in the same
    // two methods, so both ways play the sound and raise the same event.
    get_Subscriptions()->SubscribeMethod<&ConfirmState::OnConfirm>(m_Dialog->get_OptionAChosen(), this);
    get_Subscriptions()->SubscribeMethod<&ConfirmState::OnCancel>(m_Dialog->get_OptionBChosen(), this);
    m_Dialog->Show(false, true);
}

void ConfirmState::OnUpdateBody()
{
    // The frame the dialog opens in takes no input.
    if (m_Ready && !ButtonsIgnored())
    {
        if (GameInput::IsPressed(GameInput::kConfirm))
            OnConfirm();
        else if (GameInput::IsPressed(GameInput::kCancel))
            OnCancel();
    }
    // Set after the test, so the first update only arms the flag and the second is the earliest
    // that reads a button. Set before it, the press that opened the dialog could also answer it.
    m_Ready = true;
}

void ConfirmState::OnConfirm()
{
    GameRoot::PlaySoundIndex(MenuController::kMenuSound);
    m_Confirmed->Raise();
}

void ConfirmState::OnCancel()
{
    GameRoot::PlaySoundIndex(MenuController::kMenuSound);
    m_Cancelled->Raise();
}

void ConfirmState::OnExitBody(State* next)
{
    if (Live(m_Dialog))
        m_Dialog->Hide(false, true);
    GameState::OnExitBody(next);
}

// ---- MenuTransitionState ----

MenuTransitionState* MenuTransitionState::New(MenuController* controller)
{
    MenuTransitionState* state = NewState<MenuTransitionState>();
    // The controller is where OnEnterBody finds the pending level; without one the wipe uses the
    // default position and colour.
    state->m_Controller = controller;
    return state;
}

void MenuTransitionState::Construct()
{
    GameState::Construct(kMenuTransitionStateId);
    m_Done = GameEvent::New();
    m_Covering = true;
}

// Chooses where the wipe starts and its colour, then plays it. A live pending level supplies its
// world's base colour, and when covering also the position of its entry on the level select
// screen. Whatever cannot be found keeps its default: position (0, 0, 0) and DefaultColour.
void MenuTransitionState::OnEnterBody(State*)
{
    RazezAraruz::Vector3 position{0.0f, 0.0f, 0.0f};
    RazezAraruz::Color colour = DefaultColour();
    MenuLayout* layout = MainMenuSystem::RunningScreens();
    LevelData* pending = m_Controller != nullptr ? m_Controller->get_PendingLevel() : nullptr;
    if (Live(pending))
    {
        LevelSelectScreen* select = layout != nullptr ? layout->m_LevelSelectScreen : nullptr;
        LevelEntryButton* entry = Live(select) ? select->EntryForLevel(pending) : nullptr;
        if (Live(entry) && m_Covering)
            position = entry->get_transform()->get_position();
        if (WorldPalette* palette = pending->GetWorldPalette(); Live(palette))
            colour = palette->m_BaseColor;
    }
    // Music fades only when the menu is being covered, not when the wipe uncovers it.
    if (m_Covering)
        FadeOutRootMusic();
    m_Screen = layout != nullptr ? layout->m_TransitionScreen : nullptr;
    if (!Live(m_Screen))
    {
        // Nothing to wipe: the transition is over at once.
        LogError(
            "MenuTransitionState: the menu scene's layout has no transition screen; the wipe is skipped.");
        // Done must be raised here too: the listener loads the level or asks to quit, and without
        // the event the menu would stay in this state for good.
        m_Done->Raise();
        return;
    }
    // Subscribed before Play, so a finish reported during that call is not missed.
    get_Subscriptions()->SubscribeMethod<&MenuTransitionState::OnFinished>(m_Screen->get_Finished(), this);
    m_Screen->Show(false, true);
    m_Screen->Play(position, colour, m_Covering);
}

void MenuTransitionState::SetColour(RazezAraruz::Color colour)
{
    // The screen is picked when the state is entered, so a colour set before the first entry has
    // no effect.
    if (Live(m_Screen))
        m_Screen->SetColour(colour);
}

// ---- MenuController ----

void MenuController::Construct()
{
    EventBehaviour::Construct();
    EnsureState();
}

// Safe to repeat: it creates only what is missing. The getter and the begin and end bodies call it
// too, so they do not depend on Construct having run, and listeners on an existing event stay
// attached.
void MenuController::EnsureState()
{
    if (m_QuitRequested == nullptr)
        m_QuitRequested = GameEvent::New();
    if (m_MenuSubscriptions == nullptr)
        m_MenuSubscriptions = SubscriptionSet::New();
}

GameEvent* MenuController::get_QuitRequested()
{
    EnsureState();
    return m_QuitRequested;
}

void MenuController::OnBeginBody()
{
    StatefulBehaviour::OnBeginBody();
    EnsureState();
    m_LevelSelectState = LevelSelectState::New();
    AddState(m_LevelSelectState);
    m_OptionsState = OptionsState::New();
    AddState(m_OptionsState);
    m_TransitionState = MenuTransitionState::New(this);
    AddState(m_TransitionState);
    if (ServicesScreen* menu = MainMenuSystem::RunningMainMenu())
    {
        // The menu's entries are subscribed in the behaviour's own set, which lasts across screen
        // changes. m_MenuSubscriptions holds only what the current state needs and is emptied at
        // each change.
        SubscriptionSet* subscriptions = get_Subscriptions();
        subscriptions->SubscribeMethod<&MenuController::GoToLevelSelect>(menu->get_EntryChosen1(), this);
        subscriptions->SubscribeMethod<&MenuController::GoToOptions>(menu->get_EntryChosen2(), this);
        subscriptions->SubscribeMethod<&MenuController::LoadEndScene>(menu->get_EntryChosen3(), this);
        // The last two entries exist only on a MainMenuScreen; on any other services screen the
        // first three still work.
        if (auto* extended = As<MainMenuScreen>(menu))
        {
            subscriptions->SubscribeMethod<&MenuController::ShowAchievements>(
                extended->get_FourthButtonClicked(), this);
            subscriptions->SubscribeMethod<&MenuController::RequestQuit>(extended->get_FifthButtonClicked(),
                                                                         this);
        }
    }
    // Comes last because it subscribes to the states created above and enters one of them.
    GoToLevelSelect();
}

// Moves the machine to its stopped state so that the current state is left and can hide its screen
// and drop its listeners. Does nothing before there is a machine.
void MenuController::StopMachine()
{
    if (m_Machine != nullptr)
        m_Machine->ChangeState(StateMachine::kStopped);
}

void MenuController::OnEndBody()
{
    EnsureState();
    m_MenuSubscriptions->UnsubscribeAll();
    StopMachine();
}

void MenuController::Update()
{
    // The current state updates first and may change the machine. The two buttons below are read
    // afterwards, whichever state is then current.
    if (m_Machine != nullptr)
        m_Machine->UpdateCurrent();
    if (ButtonsIgnored() || GameInput::Player() == nullptr)
        return;
    if (GameInput::IsPressed(GameInput::kBack))
    {
        GameRoot::PlaySoundIndex(kMenuSound);
        RequestQuit();
    }
    if (GameInput::IsPressed(GameInput::kAchievements))
    {
        GameRoot::PlaySoundIndex(kMenuSound);
        ShowAchievements();
    }
}

void MenuController::GoToLevelSelect()
{
    if (m_Machine == nullptr)
        return;
    // Listeners of the state being left go first. Otherwise its toggle would stay wired, and each
    // visit would add another set of listeners.
    m_MenuSubscriptions->UnsubscribeAll();
    m_MenuSubscriptions->SubscribeMethod<&MenuController::StartLevel>(m_LevelSelectState->get_LevelChosen(),
                                                                      this);
    m_MenuSubscriptions->SubscribeMethod<&MenuController::GoToOptions>(
        m_LevelSelectState->get_ToggleRequested(), this);
    m_Machine->ChangeState(kLevelSelectStateId);
}

void MenuController::GoToOptions()
{
    if (m_Machine == nullptr)
        return;
    m_MenuSubscriptions->UnsubscribeAll();
    m_MenuSubscriptions->SubscribeMethod<&MenuController::GoToLevelSelect>(
        m_OptionsState->get_ToggleRequested(), this);
    m_Machine->ChangeState(kOptionsStateId);
}

void MenuController::ShowAchievements()
{
    GameRoot* root = GameRoot::FindInstance();
    if (root != nullptr && root->get_Achievements() != nullptr)
        root->get_Achievements()->ShowAchievements();
}

// Plays the wipe and calls then when it is done. Covering hides the menu before something else
// follows; not covering reveals it.
void MenuController::PlayTransition(bool covering, Then then)
{
    if (m_Machine == nullptr)
        return;
    // With the states' events disconnected, a level choice or a toggle can no longer start a
    // second change while the wipe runs.
    m_MenuSubscriptions->UnsubscribeAll();
    // Has to precede ChangeState: without a transition screen the state raises Done while it is
    // being entered, and a listener added later would miss it.
    m_MenuSubscriptions->SubscribeMethod(m_TransitionState->get_Done(), this, then);
    // Both flags are cleared because either state may be the current one. The screen being left
    // then stays visible for the wipe to cover or reveal.
    m_LevelSelectState->m_HideOnExit = false;
    m_OptionsState->m_HideOnExit = false;
    // Set before the change, because OnEnterBody reads it to choose the position, the music fade
    // and the direction.
    m_TransitionState->set_Covering(covering);
    m_Machine->ChangeState(kMenuTransitionStateId);
}

void MenuController::PlayTransitionInDefaultColour(bool covering, Then then)
{
    PlayTransition(covering, then);
    // Follows PlayTransition because entering the state selects the screen and gives it the
    // pending level's colour, which this call replaces.
    if (m_TransitionState != nullptr)
        m_TransitionState->SetColour(TransitionLayout::DefaultTransitionColour());
}

void MenuController::StartLevel(LevelData* level)
{
    // Stored before the wipe, which takes its position and colour from it. It is read again in
    // OnGameplaySceneLoaded, once the level scene is there to play it.
    m_PendingLevel = level;
    PlayTransition(true, &GameEvent::MakeListener<&MenuController::LoadGameplayScene>);
}

void MenuController::LoadGameplayScene()
{
    // Both sets are emptied, so neither the menu's entries nor the states can start anything while
    // the scene changes.
    get_Subscriptions()->UnsubscribeAll();
    m_MenuSubscriptions->UnsubscribeAll();
    StopMachine();
    // Added before the load is requested, so the scene's arrival cannot be missed.
    SceneManager::AddSceneLoaded(GameScenes::LoadedListener<&MenuController::OnGameplaySceneLoaded>(this));
    GameScenes::Load(GameScenes::kLevel);
}

void MenuController::OnGameplaySceneLoaded(Scene scene, LoadSceneMode)
{
    // Other scenes may load first; the listener stays registered until the level scene arrives.
    if (!GameScenes::Is(scene, GameScenes::kLevel))
        return;
    // Removed at the first match, or each later load of the level scene would play this pending
    // level again.
    SceneManager::RemoveSceneLoaded(GameScenes::LoadedListener<&MenuController::OnGameplaySceneLoaded>(this));
    PlayLevelInLevelScene(m_PendingLevel, m_MissingLogged);
}

void MenuController::RequestQuit()
{
    // Without this, a level chosen earlier would make the wipe start from that level's entry
    // instead of (0, 0, 0).
    m_PendingLevel = nullptr;
    PlayTransitionInDefaultColour(true, &GameEvent::MakeListener<&MenuController::RaiseQuitRequested>);
}

void MenuController::LoadEndScene()
{
    get_Subscriptions()->UnsubscribeAll();
    m_MenuSubscriptions->UnsubscribeAll();
    StopMachine();
    GameScenes::Load(GameScenes::kEnd);
}

void MenuController::EnterFromSceneLoad()
{
    // Level select is entered first so that its screen is showing when the uncovering wipe starts.
    // The transition leaves that state without hiding it, and ReenterLevelSelect makes it current
    // again.
    GoToLevelSelect();
    PlayTransitionInDefaultColour(false, &GameEvent::MakeListener<&MenuController::ReenterLevelSelect>);
}

void MenuController::ReturnFromLevel(LevelData* level)
{
    // Here the level only lends the wipe its world's colour: with covering false, its entry's
    // position is not used.
    m_PendingLevel = level;
    GoToLevelSelect();
    PlayTransition(false, &GameEvent::MakeListener<&MenuController::ReenterLevelSelectFromLevel>);
}

void MenuController::ReenterLevelSelect()
{
    GoToLevelSelect();
    // Leaving a state restores only that state's flag. PlayTransition cleared both, so the one
    // that was not current would still be false, and its next exit would leave its screen up.
    m_LevelSelectState->m_HideOnExit = true;
    m_OptionsState->m_HideOnExit = true;
}

// ---- EntryFormatter ----

FormatterEntry* FormatterEntry::New(scripting::String* label, scripting::String* key)
{
    FormatterEntry* entry = NewObject<FormatterEntry>();
    entry->m_Label = label;
    entry->m_Key = key;
    return entry;
}

EntryFormatter* EntryFormatter::New()
{
    EntryFormatter* formatter = NewObject<EntryFormatter>();
    formatter->Construct();
    return formatter;
}

void EntryFormatter::Construct()
{
    m_Entries = scripting::List<FormatterEntry*>::New();
}

scripting::String* EntryFormatter::ToText()
{
    // Sorting works on this copy, which leaves out null entries, so m_Entries keeps the order in
    // which it was filled.
    std::vector<FormatterEntry*> entries;
    for (std::int32_t i = 0; m_Entries != nullptr && i < m_Entries->GetCount(); ++i)
        if (FormatterEntry* entry = m_Entries->GetItem(i))
            entries.push_back(entry);
    if (m_Sorted)
        std::stable_sort(entries.begin(), entries.end(),
                         [](FormatterEntry* a, FormatterEntry* b)
                         { return Utf8Of(a->m_Label) < Utf8Of(b->m_Label); });
    LocalizationTable* table = Localization::GetTable(scripting::StringNew(kLanguage));
    std::string out;
    for (FormatterEntry* entry : entries)
    {
        out += Utf8Of(entry->m_Label);
        const std::string key = Utf8Of(entry->m_Key);
        // An entry without a key is a line of its own: label "A" gives "A" and a line break, with
        // no lookup and neither kBefore nor kAfter.
        if (key.empty())
        {
            out += "\n";
            continue;
        }
        scripting::String* text = nullptr;
        // A missing table or an unknown key drops only the text; the label, kBefore and kAfter are
        // still written.
        if (table == nullptr || !table->TryGetValue(entry->m_Key, text))
            text = nullptr;
        out += kBefore + Utf8Of(text) + kAfter;
    }
    return scripting::StringNew(out.c_str());
}
} // namespace Game

using Game::ConfirmState;
using Game::EntryFormatter;
using Game::FormatterEntry;
using Game::LevelSelectState;
using Game::MainMenuSystem;
using Game::MenuController;
using Game::MenuTransitionState;
using Game::OptionsState;

namespace Game
{
// Each class's member list is included twice in this part, once to define the members and once
// inside SCRIPTING_CLASS to register them. A member is therefore added in the .inc alone, and the
// two uses cannot drift apart.
#define SCRIPTING_MEMBERS_DEFINE LevelSelectState
#include "Game/Flow/LevelSelectState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MenuController
#include "Game/Flow/MenuController.members.inc"
} // namespace Game

// Stands at global scope, where the using declarations above make the bare class name visible. The
// body opens the Game namespace again for the names in the member list.
SCRIPTING_CLASS(LevelSelectState, Game::kGameNamespace, "LevelSelectState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/LevelSelectState.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE OptionsState
#include "Game/Flow/OptionsState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ConfirmState
#include "Game/Flow/ConfirmState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MenuTransitionState
#include "Game/Flow/MenuTransitionState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MainMenuSystem
#include "Game/Flow/MainMenuSystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE EntryFormatter
#include "Game/Flow/EntryFormatter.members.inc"
} // namespace Game

SCRIPTING_CLASS(OptionsState, Game::kGameNamespace, "OptionsState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/OptionsState.members.inc"
}

SCRIPTING_CLASS(ConfirmState, Game::kGameNamespace, "ConfirmState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/ConfirmState.members.inc"
}

SCRIPTING_CLASS(MenuTransitionState, Game::kGameNamespace, "MenuTransitionState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/MenuTransitionState.members.inc"
}

SCRIPTING_CLASS(MenuController, Game::kGameNamespace, "MenuController", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/MenuController.members.inc"
}

SCRIPTING_CLASS(MainMenuSystem, Game::kGameNamespace, "MainMenuSystem", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/MainMenuSystem.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE FormatterEntry
#include "Game/Flow/FormatterEntry.members.inc"
} // namespace Game

// The quoted name is the one the class is registered under, separate from the C++ name beside it;
// renaming the type means changing both.
SCRIPTING_CLASS(FormatterEntry, Game::kGameNamespace, "FormatterEntry", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/FormatterEntry.members.inc"
}

SCRIPTING_CLASS(EntryFormatter, Game::kGameNamespace, "EntryFormatter", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/EntryFormatter.members.inc"
}
