#pragma once
// The test environment of the scripted scene (ScriptedScene_tests). The managed runtime starts once
// on the main thread before the first test (a gtest Environment), through the bridge's own start-up,
// and the data folders every test reads are made once, by the data builder run as a process on the
// sample description: one folder with type trees, one without, and one whose script class has changed
// since the data was written (see ScriptedSceneData.h). One whole player run over the first folder
// before the first test puts what the engine and the runtime build on first use into every test's
// memory baseline.
//
// ScriptedPlayer drives the player in this process the way the host does (Player/main.cpp): the
// runtime initialisation, the engine's two start-up phases with the null graphics device, the first
// scene requested asynchronously with activation allowed, then frames of the real player loop, each
// after advancing an injected clock; at the end PlayerCleanup and RuntimeCleanup.
//
// Threads: main thread only; the player's own loading thread reads the scene.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Utilities/EngineClock.h"

class LoadSceneOperation;
class MonoBehaviour;
class GameObject;

namespace scriptedscene
{
// The data folders the environment made ("" until it made them).
enum class SceneData
{
    kTypeTrees,
    kNoTypeTrees,
    kChangedClass, // written with type trees; the script class differs at run time
};
const std::string& SceneDataFolder(SceneData data);
// What went wrong making the folders ("" when they were made).
const std::string& SceneDataError();
const char* SceneDataName(SceneData data);

class ScriptedPlayer
{
public:
    ScriptedPlayer() = default;
    ~ScriptedPlayer();
    ScriptedPlayer(const ScriptedPlayer&) = delete;
    ScriptedPlayer& operator=(const ScriptedPlayer&) = delete;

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
    bool m_MadeDevice = false;
    bool m_MadeScreen = false;
    bool m_MadeRenderBuffers = false;
    int m_Frames = 0;
};

// The active scene's root game object of that name, or null.
GameObject* FindRoot(const char* name);
// The game object's first script behaviour, or null.
MonoBehaviour* FindScriptBehaviour(GameObject& gameObject);
} // namespace scriptedscene
