#pragma once
// Each scene's layout object: it prepares the scene's interface for the device class and starts and
// stops the panels it owns as one group.
//
// - ScreenLayout: the canvas scaler's reference resolution for a portrait device (portrait), a
//   device the device test recognises as a landscape one (landscapeDevice) or another landscape
//   screen (wide); the owned panels, started as they are added and hidden, last added first, when
//   the behaviour ends. In the frame after panels were added, a panel whose engine Start undid what
//   the flow showed or hid since the layout started it takes the flow's target again.
// - GameplayLayout: the level scene's (LevelSession's Screens): the six gameplay panels, handed to
//   the gameplay states through their getters. Required panels that are missing are the states'
//   business: GameplayPanels::Require logs once per state and answers null.
// - TransitionLayout: a full-screen transition panel over a main panel; leaving the scene (back, or
//   a level chosen in the main panel) plays the closing transition first, then raises BackChosen or
//   LevelChosen, which the scene loader serves. Back is ignored while a wipe runs.
// - MenuLayout: the menu scene's: the portrait or landscape variant of the services screen, with a
//   shared panel moved into the visible one.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/EventBehaviour.h"
#include "Game/Core/GameEvent.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct CanvasGroup;
struct Transform;
namespace UI
{
struct CanvasScaler;
}
} // namespace RazezAraruz

namespace Game
{
struct HandView;
struct HintScreen;
struct HudScreen;
struct LevelCompleteScreen;
struct LevelData;
struct LevelSelectScreen;
struct MenuButton;
struct MenuPanel;
struct ServicesScreen;
struct SwipeScreen;
struct TransitionScreen;

struct ScreenLayout : EventBehaviour
{
    SCRIPTING_OBJECT(ScreenLayout, EventBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/ScreenLayout.members.inc"

    // The resolution ApplyLayout(landscape) sets.
    RazezAraruz::Vector2 ResolutionFor(bool landscape);
};

struct GameplayLayout : ScreenLayout
{
    SCRIPTING_OBJECT(GameplayLayout, ScreenLayout)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/GameplayLayout.members.inc"
};

inline SwipeScreen* GameplayLayout::get_swipeScreen()
{
    return m_SwipeScreen;
}
inline HudScreen* GameplayLayout::get_hud()
{
    return m_Hud;
}
inline HandView* GameplayLayout::get_handView()
{
    return m_HandView;
}
inline LevelCompleteScreen* GameplayLayout::get_completeScreen()
{
    return m_CompleteScreen;
}
inline HintScreen* GameplayLayout::get_hintScreen()
{
    return m_HintScreen;
}
inline MenuPanel* GameplayLayout::get_extraPanel()
{
    return m_ExtraPanel;
}

// The level scene's layout and its panels as the gameplay states take them: through the game root's
// level session. Each answer is null when any link is missing.
struct GameplayPanels
{
    static GameplayLayout* Layout();
    // The panel when it is live; otherwise null, with one error per state (`logged` is the state's
    // flag) naming the panel.
    template <class T>
    static T* Require(T* panel, const char* name, bool& logged)
    {
        return static_cast<T*>(RequireObject(panel, name, logged));
    }
    static scripting::Object* RequireObject(scripting::Object* panel, const char* name, bool& logged);
};

struct TransitionLayout : ScreenLayout
{
    SCRIPTING_OBJECT(TransitionLayout, ScreenLayout)

    // The covering colour of every transition that has no palette: 211/255, 248/255, 1, 1.
    static RazezAraruz::Color DefaultTransitionColour()
    {
        return RazezAraruz::Color{0.827451f, 0.972549f, 1.0f, 1.0f};
    }
    static constexpr std::int32_t kBackSound = 1;
    static constexpr std::int32_t kHighlightSound = 0;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/TransitionLayout.members.inc"

    LevelData* get_ChosenLevel()
    {
        return m_ChosenLevel;
    }

private:
    // Drops every subscription, then plays the closing wipe in the colour and runs onDone (the
    // handler raising BackChosen or LevelChosen) when it finishes.
    using OnDone = GameEvent::ListenerMaker<TransitionLayout>;
    void PlayTransition(OnDone onDone, RazezAraruz::Color colour);
    void HookBackButton(MenuButton* button);
};

inline GameEvent* TransitionLayout::get_BackChosen()
{
    return m_BackChosen;
}
inline GameEventOf<LevelData*>* TransitionLayout::get_LevelChosen()
{
    return m_LevelChosen;
}
inline void TransitionLayout::RaiseBackChosen()
{
    m_BackChosen->Raise();
}
inline void TransitionLayout::RaiseLevelChosen()
{
    m_LevelChosen->Raise(m_ChosenLevel);
}

struct MenuLayout : ScreenLayout
{
    SCRIPTING_OBJECT(MenuLayout, ScreenLayout)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/MenuLayout.members.inc"

    // The services screen the device shows.
    ServicesScreen* VisibleServices();
};

inline ServicesScreen* MenuLayout::get_landscapeServices()
{
    return m_LandscapeServices;
}
inline ServicesScreen* MenuLayout::get_portraitServices()
{
    return m_PortraitServices;
}
inline MenuPanel* MenuLayout::get_sharedPanel()
{
    return m_SharedPanel;
}
inline LevelSelectScreen* MenuLayout::get_levelSelectScreen()
{
    return m_LevelSelectScreen;
}
inline MenuPanel* MenuLayout::get_optionsScreen()
{
    return m_OptionsScreen;
}
inline MenuPanel* MenuLayout::get_dialogScreen()
{
    return m_DialogScreen;
}
inline TransitionScreen* MenuLayout::get_transitionScreen()
{
    return m_TransitionScreen;
}
} // namespace Game
