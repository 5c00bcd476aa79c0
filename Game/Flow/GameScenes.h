#pragma once
// The game's scenes by name and the two steps every scene change of the flow takes: a listener on
// the engine's scene-loaded event, then an asynchronous load of the named scene in single mode (the
// new scene replaces the current one).
//
// Threads: main thread only.

#include "Game/Core/GameEvent.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"

namespace Game
{
struct GameScenes
{
    // The first scene of the build: its chooser sends the player on.
    static constexpr const char* kStart = "Start";
    static constexpr const char* kMenu = "Menu";
    static constexpr const char* kLevel = "Level";
    static constexpr const char* kEnd = "End";

    // A listener of the scene-loaded event over the target's (Scene, LoadSceneMode) handler.
    template <auto Handler>
    static scripting::Delegate* LoadedListener(eventdetail::HandlerClass<Handler>* target)
    {
        return eventdetail::MakeDelegate<
            RazezAraruz::Events::EngineDelegate<RazezAraruz::SceneManagement::Scene,
                                                RazezAraruz::SceneManagement::LoadSceneMode>,
            Handler>(target);
    }
    // Starts loading the scene; false (logged) when the scene manager started nothing.
    static bool Load(const char* name);
    // The scene is the named one.
    static bool Is(RazezAraruz::SceneManagement::Scene scene, const char* name);
};
} // namespace Game
