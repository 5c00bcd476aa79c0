#pragma once
// The player started in a test program's own process over a data folder, the way the host starts it
// (Player/main.cpp, through Runtime/Misc/PlayerStartUp.h): the runtime initialisation, the headless
// host, the boot configuration of the folder, the engine's two start-up phases with the null
// graphics device, the first scene requested asynchronously with activation allowed, then frames of
// the real player loop, each after advancing an injected clock (no wall time is read); at the end
// PlayerCleanup and RuntimeCleanup. The managed runtime must be started before Start (the test
// program's environment does it once).
//
// FindRoot and FindScriptBehaviour reach what the loaded scene holds.
//
// The scene is read on the loading thread at the machine's pace, which a busy machine slows down
// without bound: a wait for it is a wait for the event (the scene active), bounded by a generous
// wall-clock limit rather than by a count of frames, which the main thread can run through quickly.
//
// Threads: main thread only; the player's own loading thread reads the scene.

#include <functional>
#include <string>

#include "Runtime/Misc/PlayerStartUp.h"
#include "Runtime/Utilities/EngineClock.h"

class GameObject;
class LoadSceneOperation;
class MonoBehaviour;

namespace playertests
{
// How long RunFramesUntil waits for its event: far longer than any load of the tests' data takes,
// however busy the machine.
inline constexpr double kLoadWaitSeconds = 120.0;

class InProcessPlayer
{
public:
    InProcessPlayer() = default;
    ~InProcessPlayer();
    InProcessPlayer(const InProcessPlayer&) = delete;
    InProcessPlayer& operator=(const InProcessPlayer&) = delete;

    // The start-up and the first-scene request; "" when the player runs, else what failed. Above 0,
    // jobWorkers is the job system's worker count (tests that compare results across counts); else
    // the engine's own start-up picks the count for this machine.
    std::string Start(const std::string& dataFolder, int jobWorkers = 0);
    // Advances the clock by seconds, then one iteration of the player loop.
    void Frame(double seconds);
    // Frames of seconds each until done() answers true (asked before every frame), afterFrame (when
    // given) after each; false when done() still answers false after kLoadWaitSeconds of wall time.
    // Between those frames the main thread pauses briefly, leaving the processor to the loading
    // thread.
    bool RunFramesUntil(double seconds, const std::function<bool()>& done,
                        const std::function<void()>& afterFrame = {});
    // RunFramesUntil the first scene's operation is done (the reference is then given up).
    bool RunUntilSceneActive(double seconds);
    // PlayerCleanup and RuntimeCleanup (also at destruction when still running).
    void Stop();

    bool IsRunning() const { return m_StartUp.IsRunning(); }
    int FramesRun() const { return static_cast<int>(m_StartUp.FramesRun()); }

private:
    VirtualClock m_Clock;
    PlayerStartUp m_StartUp;
    LoadSceneOperation* m_FirstScene = nullptr;
};

// The active scene's root game object of that name, or null.
GameObject* FindRoot(const char* name);
// The game object's first script behaviour, or null.
MonoBehaviour* FindScriptBehaviour(GameObject& gameObject);
} // namespace playertests
