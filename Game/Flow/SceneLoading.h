#pragma once
// Loading the game's two main scenes.
//
// - StartupSceneChooser sits in the first scene. When it starts it makes sure the game root exists
//   and then sends a player with a save file to the menu scene and a new player straight into the
//   level scene, where the first level starts.
// - SceneLoader is the root system of a scene whose interface is a TransitionLayout (the end scene):
//   it owns the layout as its child and serves its two choices, loading the level scene (then
//   playing the chosen level) or the menu scene (then opening the menu).
//
// Both subscribe to the engine's scene-loaded notification just before a load and unsubscribe in
// the handler. The level handlers ignore every scene but the level scene (an additive scene loaded
// meanwhile does not start the level). A handler that finds the level session, its game
// controller, the menu system or its controller gone logs once and is skipped.
//
// Threads: main thread only.

#include "Game/Flow/GameSystem.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct LevelData;
struct TransitionLayout;

// Plays the level on the running level session's game controller as a scene entry; false (logged
// once per `logged` flag) when the session or its controller is gone.
bool PlayLevelInLevelScene(LevelData* level, bool& logged);

struct StartupSceneChooser : GameBehaviour
{
    SCRIPTING_OBJECT(StartupSceneChooser, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/StartupSceneChooser.members.inc"
    bool m_MissingLogged;
};

struct SceneLoader : GameSystem
{
    SCRIPTING_OBJECT(SceneLoader, GameSystem)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/SceneLoader.members.inc"
    bool m_MissingLogged;

    LevelData* get_PendingLevel()
    {
        return m_PendingLevel;
    }
};

inline GameEvent* SceneLoader::get_Finished()
{
    return m_Finished;
}
inline TransitionLayout* SceneLoader::get_Requester()
{
    return m_Requester;
}
} // namespace Game
