#pragma once
// The developer's level navigator: hidden until developer mode is on, then two buttons that step to
// the previous or the next level of the loader's worlds. A step leaves the running level through the
// game controller's exit state and plays the new level once the old one has gone (LevelExited). The
// buttons are interactable exactly when there is a level to step to.
//
// It stands on the game root, the loader and the game controller, so it lives on the flow's floor.
//
// Threads: main thread only.

#include "Game/Screens/MenuPanel.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct Board;
struct LevelData;
struct LevelLoader;

struct LevelNavigatorScreen : MenuScreen
{
    SCRIPTING_OBJECT(LevelNavigatorScreen, MenuScreen)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/LevelNavigatorScreen.members.inc"
};

inline bool LevelNavigatorScreen::ShowOnStartBody()
{
    return false;
}

inline void LevelNavigatorScreen::OnDeveloperMode()
{
    Show(false, true);
}
inline void LevelNavigatorScreen::OnLevelLoaded(Board*)
{
    UpdateButtons();
}
} // namespace Game
