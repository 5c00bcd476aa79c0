#pragma once
// The menu scene: its root system MainMenuSystem and the menu controller's machine.
//
// - MainMenuSystem registers with the game root when it wakes (which activates it); its activation
//   begins the menu layout and then the controller, and forwards the controller's quit request.
// - MenuController: LevelSelectState (0) shows the level select, OptionsState (1) the options (with
//   ConfirmState (2) nested for the erase question), MenuTransitionState (3) plays the circular wipe
//   before the menu is left or after it is entered. Choosing a level covers the screen, loads the
//   level scene and plays the level there; the main menu's third entry loads the end scene, its
//   fourth button shows the achievements, its fifth (and the back action) quits after a covering
//   wipe. The dialog's option A confirms the erase, option B cancels it. Both the level select and
//   the options states show the device's main menu screen (which hides itself when it starts, a
//   frame after the layout chose it) with the one of its first two entries that leads to the other.
// - EntryFormatter: a list of (label, localisation key) as text, the key's English text after each
//   label.
//
// A scene-loaded handler that finds the level session or its game controller gone logs once and
// is skipped. The level select state holds at most one controller-change listener of the input kit,
// and none while another state is current.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/StateMachine.h"
#include "Game/Flow/GameSystem.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct DialogScreen;
struct LevelData;
struct LevelSelectScreen;
struct MenuController;
struct MenuLayout;
struct OptionsScreen;
struct ServicesScreen;
struct TransitionScreen;

enum MenuStateId : std::int32_t
{
    kLevelSelectStateId = 0,
    kOptionsStateId = 1,
    kConfirmStateId = 2,
    kMenuTransitionStateId = 3,
};

struct LevelSelectState : GameState
{
    SCRIPTING_OBJECT(LevelSelectState, GameState)

    static constexpr float kWheelThreshold = 0.5f;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/LevelSelectState.members.inc"
    std::int32_t m_ControllerHandle; // run-time: the kit's controller listener, 0 when none
    scripting::GCHandle m_WeakSelf;  // run-time: the weak handle the listener holds

    static LevelSelectState* New();
    bool get_IsListening()
    {
        return m_ControllerHandle != 0;
    }

private:
    void StopListening();
};

inline GameEventOf<LevelData*>* LevelSelectState::get_LevelChosen()
{
    return m_LevelChosen;
}
inline GameEvent* LevelSelectState::get_ToggleRequested()
{
    return m_ToggleRequested;
}
inline void LevelSelectState::OnScreenLevelChosen(LevelData* level)
{
    m_LevelChosen->Raise(level);
}

struct ConfirmState : GameState
{
    SCRIPTING_OBJECT(ConfirmState, GameState)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/ConfirmState.members.inc"

    static ConfirmState* New();
};

inline GameEvent* ConfirmState::get_Confirmed()
{
    return m_Confirmed;
}
inline GameEvent* ConfirmState::get_Cancelled()
{
    return m_Cancelled;
}

struct OptionsState : GameState
{
    SCRIPTING_OBJECT(OptionsState, GameState)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/OptionsState.members.inc"

    static OptionsState* New();
    ConfirmState* get_ConfirmState()
    {
        return m_ConfirmState;
    }
};

inline GameEvent* OptionsState::get_ToggleRequested()
{
    return m_ToggleRequested;
}

struct MenuTransitionState : GameState
{
    SCRIPTING_OBJECT(MenuTransitionState, GameState)

    // 219/255, 250/255, 237/255, 1.
    static RazezAraruz::Color DefaultColour()
    {
        return RazezAraruz::Color{0.858824f, 0.980392f, 0.929412f, 1.0f};
    }

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/MenuTransitionState.members.inc"

    static MenuTransitionState* New(MenuController* controller);
    void set_Covering(bool covering)
    {
        m_Covering = covering;
    }
};

inline GameEvent* MenuTransitionState::get_Done()
{
    return m_Done;
}
inline void MenuTransitionState::OnFinished()
{
    m_Done->Raise();
}

struct MenuController : StatefulBehaviour
{
    SCRIPTING_OBJECT(MenuController, StatefulBehaviour)

    static constexpr std::int32_t kMenuSound = 1;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/MenuController.members.inc"
    bool m_MissingLogged;

    LevelSelectState* get_LevelSelectState()
    {
        return m_LevelSelectState;
    }
    OptionsState* get_OptionsState()
    {
        return m_OptionsState;
    }
    MenuTransitionState* get_TransitionState()
    {
        return m_TransitionState;
    }
    std::int32_t get_CurrentId()
    {
        return m_Machine != nullptr ? m_Machine->get_CurrentId() : StateMachine::kStopped;
    }

    // Covers (or reveals) with the transition state, then runs the handler of this controller
    // (&GameEvent::MakeListener<&MenuController::ReenterLevelSelect>, say); the colour variant sets
    // the layout's default transition colour over the one chosen on entry.
    using Then = GameEvent::ListenerMaker<MenuController>;
    void PlayTransition(bool covering, Then then);
    void PlayTransitionInDefaultColour(bool covering, Then then);

private:
    void EnsureState();
    void StopMachine();
};

inline LevelData* MenuController::get_PendingLevel()
{
    return m_PendingLevel;
}
inline void MenuController::set_PendingLevel(LevelData* level)
{
    m_PendingLevel = level;
}
inline void MenuController::RaiseQuitRequested()
{
    m_QuitRequested->Raise();
}
inline void MenuController::ReenterLevelSelectFromLevel()
{
    ReenterLevelSelect();
}

struct MainMenuSystem : GameSystem
{
    SCRIPTING_OBJECT(MainMenuSystem, GameSystem)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/MainMenuSystem.members.inc"

    // The running menu scene's layout (null when any link is missing).
    static MenuLayout* RunningScreens();
    // The main menu screen of the device class.
    static ServicesScreen* RunningMainMenu();
};

inline MenuLayout* MainMenuSystem::get_MenuScreens()
{
    return m_MenuScreens;
}
inline MenuController* MainMenuSystem::get_MenuController()
{
    return m_MenuController;
}
inline scripting::Object* MainMenuSystem::get_AudioVolumes()
{
    return m_AudioVolumes;
}
inline void MainMenuSystem::RaiseQuit()
{
    get_QuitRequested()->Raise();
}

struct FormatterEntry : scripting::Object
{
    SCRIPTING_OBJECT(FormatterEntry, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/FormatterEntry.members.inc"

    static FormatterEntry* New(scripting::String* label, scripting::String* key);
};

struct EntryFormatter : scripting::Object
{
    SCRIPTING_OBJECT(EntryFormatter, scripting::Object)

    static constexpr const char* kLanguage = "en";
    static constexpr const char* kBefore = " (";
    static constexpr const char* kAfter = ")\n";

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/EntryFormatter.members.inc"

    static EntryFormatter* New();
};
} // namespace Game
