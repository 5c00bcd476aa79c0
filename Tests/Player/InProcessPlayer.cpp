/*
 * Runs a player inside the test's process, one frame at a time. Start brings it up and keeps the
 * operation that loads the first scene, frames are run until that operation is done, and Stop
 * gives it up before stopping the player. A non-null m_FirstScene means an operation still to be
 * released. The lookups at the end serve tests that inspect the scene once it is active.
 */
#include "Tests/Player/InProcessPlayer.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"

namespace playertests
{
InProcessPlayer::~InProcessPlayer()
{
    Stop();
}

std::string InProcessPlayer::Start(const std::string& dataFolder, int jobWorkers)
{
    if (dataFolder.empty())
        return "there is no data folder";
    static const char* const argv[] = {"player"};
    PlayerStartOptions options = PlayerStartOptionsForFolder(dataFolder.c_str(), argv, &m_Clock);
    options.firstScene = PlayerFirstScene::kAsynchronous;
    options.jobWorkers = jobWorkers;
    const PlayerStartStep failed = m_StartUp.Start(options);
    // A stop at the first-scene step is not returned here; the null check below reports it with
    // its own text.
    if (failed != PlayerStartStep::kStarted && failed != PlayerStartStep::kFirstScene)
        return PlayerStartFailureText(failed);
    // Refused, or taken over by an XR device: either way no operation to wait for.
    m_FirstScene = m_StartUp.TakeFirstScene();
    if (m_FirstScene == nullptr)
        return "the first scene was not requested";
    return "";
}

void InProcessPlayer::Frame(double seconds)
{
    m_StartUp.RunFrame(seconds);
}

bool InProcessPlayer::RunFramesUntil(double seconds, const std::function<bool()>& done,
                                     const std::function<void()>& afterFrame)
{
    // A pause of this length between the waiting frames (a collection in afterFrame stops the
    // loading thread too).
    constexpr double kPauseSeconds = 0.001;
    // The deadline is in real time, whereas seconds is the step handed to each frame. Since done
    // is asked first, a condition that already holds runs no frame, and one met by the last frame
    // counts even past the deadline.
    const double deadline = ReadMonotonicSeconds() + kLoadWaitSeconds;
    while (!done())
    {
        if (ReadMonotonicSeconds() > deadline)
            return false;
        Frame(seconds);
        if (afterFrame)
            afterFrame();
        ThreadSleep(kPauseSeconds);
    }
    return true;
}

bool InProcessPlayer::RunUntilSceneActive(double seconds)
{
    // With no operation held, this succeeds without running a frame.
    const bool active =
        RunFramesUntil(seconds, [this] { return m_FirstScene == nullptr || m_FirstScene->IsDone(); });
    if (active && m_FirstScene != nullptr)
    {
        // After a timeout the operation is kept, so a later call can go on waiting or Stop can
        // release it.
        m_FirstScene->Release();
        m_FirstScene = nullptr;
    }
    return active;
}

void InProcessPlayer::Stop()
{
    if (m_FirstScene != nullptr)
        m_FirstScene->Release();
    // Cleared so that a second Stop, such as the destructor's, does not release it again.
    m_FirstScene = nullptr;
    m_StartUp.Stop();
}

GameObject* FindRoot(const char* name)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    DurezScene* scene = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    if (scene == nullptr)
        return nullptr;
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene->GetRoots(roots);
    for (Transform* root : roots)
    {
        GameObject* gameObject = root->GetGameObjectPtr();
        // Only roots are compared, by exact name, and the first match wins.
        if (gameObject != nullptr && std::strcmp(gameObject->GetName(), name) == 0)
            return gameObject;
    }
    return nullptr;
}

MonoBehaviour* FindScriptBehaviour(GameObject& gameObject)
{
    // IsScriptedBehaviour is what makes the static_cast valid; the first such component in list
    // order is returned.
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (pair.component != nullptr && pair.component->IsScriptedBehaviour())
            return static_cast<MonoBehaviour*>(pair.component);
    return nullptr;
}
} // namespace playertests
