#include "Tests/Player/InProcessPlayer.h"

#include <cstring>

#include "PlatformDependent/Linux/HostPlatform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/LoadSceneOperation.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/RuntimeSceneManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/BootConfig.h"

namespace playertests
{
InProcessPlayer::~InProcessPlayer()
{
    Stop();
}

std::string InProcessPlayer::Start(const std::string& dataFolder)
{
    if (dataFolder.empty())
        return "there is no data folder";
    m_Clock.Install();
    m_Running = true;
    RuntimeInitialize();
    if (!InstallHostBackend(kHeadlessHostBackend))
        return "the headless host is not linked";
    const char* argv[] = {"player"};
    BootConfigInitForPlayer(1, argv, dataFolder.c_str());
    const core::string folder(dataFolder.c_str());
    if (!PlayerInitEngineNoGraphics(folder, folder))
        return "the no-graphics start-up failed";
    if (!CreateHostGraphics(m_Graphics) || !PlayerInitEngineGraphics())
        return "the graphics start-up failed";
    bool failed = false;
    m_FirstScene = PlayerLoadFirstScene(FirstSceneLoadMode::kAsynchronous, &failed);
    if (failed || m_FirstScene == nullptr)
        return "the first scene was not requested";
    m_FirstScene->SetAllowSceneActivation(true);
    return "";
}

void InProcessPlayer::Frame(double seconds)
{
    m_Clock.Advance(seconds);
    SetFrameRenderingEnabled(false);
    PlayerLoop();
    ++m_Frames;
}

bool InProcessPlayer::RunFramesUntil(double seconds, const std::function<bool()>& done,
                                     const std::function<void()>& afterFrame)
{
    // A pause of this length between the waiting frames (a collection in afterFrame stops the
    // loading thread too).
    constexpr double kPauseSeconds = 0.001;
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
    const bool active =
        RunFramesUntil(seconds, [this] { return m_FirstScene == nullptr || m_FirstScene->IsDone(); });
    if (active && m_FirstScene != nullptr)
    {
        m_FirstScene->Release();
        m_FirstScene = nullptr;
    }
    return active;
}

void InProcessPlayer::Stop()
{
    if (!m_Running)
        return;
    if (m_FirstScene != nullptr)
        m_FirstScene->Release();
    m_FirstScene = nullptr;
    PlayerCleanup(PlayerQuitMode::kForce);
    DestroyHostGraphics(m_Graphics);
    RuntimeCleanup();
    m_Clock.Uninstall();
    m_Running = false;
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
        if (gameObject != nullptr && std::strcmp(gameObject->GetName(), name) == 0)
            return gameObject;
    }
    return nullptr;
}

MonoBehaviour* FindScriptBehaviour(GameObject& gameObject)
{
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (pair.component != nullptr && pair.component->IsScriptedBehaviour())
            return static_cast<MonoBehaviour*>(pair.component);
    return nullptr;
}
} // namespace playertests
