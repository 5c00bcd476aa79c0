#pragma once
// The player started in a test program's own process over a data folder, the way the host starts it
// (Player/main.cpp): the runtime initialisation, the boot configuration of the folder, the engine's
// two start-up phases with the null graphics device, the first scene requested asynchronously with
// activation allowed, then frames of the real player loop, each after advancing an injected clock
// (no wall time is read); at the end PlayerCleanup and RuntimeCleanup. The managed runtime must be
// started before Start (the test program's environment does it once).
//
// FindRoot and FindScriptBehaviour reach what the loaded scene holds.
//
// Threads: main thread only; the player's own loading thread reads the scene.

#include <string>

#include "Runtime/Graphics/HostGraphics.h"
#include "Runtime/Utilities/EngineClock.h"

class GameObject;
class LoadSceneOperation;
class MonoBehaviour;

namespace playertests
{
class InProcessPlayer
{
public:
    InProcessPlayer() = default;
    ~InProcessPlayer();
    InProcessPlayer(const InProcessPlayer&) = delete;
    InProcessPlayer& operator=(const InProcessPlayer&) = delete;

    // The start-up and the first-scene request; "" when the player runs, else what failed.
    std::string Start(const std::string& dataFolder);
    // Advances the clock by seconds, then one iteration of the player loop.
    void Frame(double seconds);
    // Frames until the first scene's operation is done; false when it is not within maxFrames.
    bool RunUntilSceneActive(double seconds, int maxFrames);
    // PlayerCleanup and RuntimeCleanup (also at destruction when still running).
    void Stop();

    bool IsRunning() const { return m_Running; }
    int FramesRun() const { return m_Frames; }

private:
    VirtualClock m_Clock;
    LoadSceneOperation* m_FirstScene = nullptr;
    bool m_Running = false;
    HostGraphics m_Graphics;
    int m_Frames = 0;
};

// The active scene's root game object of that name, or null.
GameObject* FindRoot(const char* name);
// The game object's first script behaviour, or null.
MonoBehaviour* FindScriptBehaviour(GameObject& gameObject);
} // namespace playertests
