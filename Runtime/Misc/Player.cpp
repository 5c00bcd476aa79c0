#include "Runtime/Misc/Player.h"

#include <cstdio>
#include <cstdlib>

#include "PlatformDependent/Linux/HostDebugPrompt.h"
#include "PlatformDependent/Linux/HostLoop.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineSequences.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/ManagedFinalizers.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/BootValues.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RuntimeStatic.h"

const char* g_PlayerDataArchiveName = "data.durez3d";
const char* g_GlobalGameManagersName = "globalgamemanagers";
const char* g_GlobalGameManagersAssetsName = "globalgamemanagers.assets";

MessageIdentifier kOnApplicationPause("OnApplicationPause", kMessageSendToScripts,
                                      GetMessageParameterType(MessageParameterType::kBool));
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", kMessageSendToScripts,
                                      GetMessageParameterType(MessageParameterType::kBool));
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", kMessageSendToScripts);

namespace
{
constexpr size_t kMainThreadStateSize = 1024 * 1024;

// The default resources are a file of the data folder the player reads (beside the executable or
// named by --data-dir).
const char kDefaultResourcesInData[] = "durez default resources";
const char kBuiltinExtraPath[] = "Resources/durez_builtin_extra";

// The managers the graphics phase loads: every global manager the first step did not load.
constexpr uint32_t kFirstStepManagerMask = (1u << kManagerPlayerSettings) | (1u << kManagerInputManager) |
                                           (1u << kManagerBuildSettings) | (1u << kManagerGraphicsSettings) |
                                           (1u << kManagerQualitySettings) |
                                           (1u << kManagerRuntimeInitializeOnLoadManager);
constexpr uint32_t kRemainingManagerMask = ((1u << kGlobalManagerCount) - 1u) & ~kFirstStepManagerMask;

struct PlayerState
{
    bool runtimeInitialized = false;
    bool attachedMainThread = false;
    bool createdFileSystem = false;
    bool createdPersistentManager = false;
    bool createdSceneManager = false;
    bool engineInitializeAttempted = false;
    bool nativePromptShown = false;
    bool managedPromptShown = false;
    bool focused = true;
    PlayerPauseState pause = PlayerPauseState::kRunning;
    // The host's pause protocol: an announced change leaves its message to the next frame.
    bool pauseAnnounced = false;
    bool pauseEventQueued = false;
    bool resumeEventQueued = false;
    // The platform's display list changed: the managed display list is rebuilt at the next frame.
    bool displayListChanged = false;
    int targetFrameRate = -1;
};

PlayerState g_Player;
core::string* g_DataFolder = nullptr;

void InvokeGlobalCallbacks(size_t index)
{
    GlobalCallbacksGet()[index].InvokeAll();
}

core::string& CachedDataFolder()
{
    if (g_DataFolder == nullptr)
    {
        g_DataFolder = NEW_WITH_LABEL(core::string, kMemString)(kMemString);
        core::string folder = AppendPathName(GetFileSystem().GetApplicationContentsPath(), "Data");
        g_DataFolder->assign(GetFileSystem().ToAbsolute(folder.c_str()).c_str());
    }
    return *g_DataFolder;
}

void FreeDataFolder()
{
    if (g_DataFolder != nullptr)
        DeleteWithLabel(g_DataFolder, kMemString);
    g_DataFolder = nullptr;
}

void NoDebuggerStep(void*) {}

bool BootFlag(const char* key)
{
    return BootConfigBoolOption(GetBootConfigData(), key, false).Get();
}

void SendBoolToActiveGameObjects(const MessageIdentifier& message, bool value)
{
    MessageData data(value ? 1 : 0, GetMessageParameterType(MessageParameterType::kBool));
    SendMessageToActiveGameObjects(message, data);
}

void DumpTransform(const Transform& transform, int depth, core::string& out)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    for (int i = 0; i < depth; ++i)
        out.append("  ");
    out.append(gameObject != nullptr ? gameObject->GetName() : "(no game object)");
    out.append(" [");
    if (gameObject != nullptr)
    {
        bool first = true;
        for (const ComponentPair& pair : gameObject->GetComponentList())
        {
            if (!first)
                out.append(", ");
            first = false;
            out.append(pair.component != nullptr ? pair.component->GetClassName() : "(null)");
        }
    }
    out.append("]\n");
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (const Transform* child = transform.GetChild(i))
            DumpTransform(*child, depth + 1, out);
    }
}
} // namespace

void RuntimeInitialize()
{
    if (g_Player.runtimeInitialized)
        return;
    SetMainThread();
    g_Player.runtimeInitialized = true;
    if (!GetMemoryManager().IsInitialized())
    {
        MemoryManagerAttachThread(kMainThreadStateSize);
        g_Player.attachedMainThread = true;
    }
    CreateFileSystem();
    g_Player.createdFileSystem = true;
    // The modules' registration steps and the runtime statics; InitializeEngine runs their start-up.
    if (ModuleCallbacks* modules = GetModuleCallbacks())
        InitializeModules(modules);
    else
        InitializeRuntimeStatics();
}

bool IsRuntimeInitialized()
{
    return g_Player.runtimeInitialized;
}

bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& applicationFolder)
{
    WaitForNativeDebugger();

    const core::string folder = GetFileSystem().ToAbsolute(dataFolder.c_str());
    CachedDataFolder().assign(folder.c_str());
    // Relative paths (the managers' and scenes' file names) resolve against the data folder.
    GetFileSystem().SetCurrentDirectory(folder.c_str());

    if (GetPersistentManagerPtr() == nullptr)
    {
        InitPersistentManager();
        g_Player.createdPersistentManager = true;
    }
    PersistentManager& persistent = *GetPersistentManagerPtr();
    (void)applicationFolder;
    persistent.SetPathRemap(kDefaultResourcesPath, AppendPathName(folder, kDefaultResourcesInData).c_str());
    persistent.SetPathRemap(kBuiltinExtraPath, kBuiltinExtraPath);

    if (GetSceneManagerPtr() == nullptr)
    {
        CreateRuntimeSceneManager();
        g_Player.createdSceneManager = true;
    }

    // Every internal call is registered and the managed runtime is up before any manager is read;
    // the managed side becomes callable in the scripting manager's awake step.
    static const char* const kScriptingArguments[] = {""};
    const core::string managedFolder = AppendPathName(folder, kScriptingManagedFolderName);
    if (!IsScriptingRuntimeStarted() &&
        !StartScriptingRuntime(managedFolder, managedFolder, 1, kScriptingArguments))
        return false;
    // Unloading unused assets keeps what managed objects still reference.
    SetManagedLivenessWalk(&GetScriptingLivenessWalk());

    g_Player.engineInitializeAttempted = true;
    if (!InitializeEngine())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    const core::string archivePath = AppendPathName(folder, g_PlayerDataArchiveName);
    InstallPlayerDataArchive(GetFileSystem(), folder.c_str(), archivePath.c_str());

    const core::string managersPath = AppendPathName(folder, g_GlobalGameManagersName);
    FileEntry managersEntry(managersPath.c_str());
    if (!managersEntry.Exists())
    {
        PrintConsole("No GlobalGameManagers file was found at %s, quitting player!\n", folder.c_str());
        return false;
    }

    core::string error;
    if (!LoadFirstGlobalManagers(error, g_GlobalGameManagersName) || !error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    InvokeGlobalCallbacks(kGlobalCallbackGlobalManagersLoaded);
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const core::string gpuError = GetGraphicsCaps().CheckGPUSupported();
    if (!gpuError.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", gpuError.c_str());
        return false;
    }
    // What loaded with the first global managers (the player settings' images, the textures they
    // name) found no device for its upload; the device exists now.
    UploadTexturesAwaitingDevice();
    WaitForManagedDebugger();

    core::string error;
    if (!LoadRemainingGlobalManagers(error, g_GlobalGameManagersName, g_GlobalGameManagersAssetsName,
                                     kRemainingManagerMask) ||
        !error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    SetShaderTimeValues(-1.0f);
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        SetBuiltinTimeValues(*device, -1.0f);
        const PlayerSettings* settings = GetPlayerSettings();
        device->SetUsesLinearColorSpace(settings != nullptr && settings->GetColorSpace() == 1);
    }
    InvokeGlobalCallbacks(kGlobalCallbackGraphicsInitialized);
    return true;
}

LoadSceneOperation* PlayerLoadFirstScene(FirstSceneLoadMode mode, bool* failed)
{
    if (failed != nullptr)
        *failed = true;
    RuntimeSceneManager& scenes = GetSceneManager();
    if (!scenes.CreateEmptySceneAndSetActive())
    {
        ErrorString("The first scene cannot be loaded: no empty scene could be made active");
        return nullptr;
    }
    InvokeGlobalCallbacks(kGlobalCallbackBeforeFirstSceneLoad);

    if (IVRDevice* device = GetVRDevice())
    {
        if (device->TakesOverFirstScene())
        {
            device->StartFirstScene();
            if (failed != nullptr)
                *failed = false;
            return nullptr;
        }
    }

    // Roots left in the DontDestroyOnLoad scene go back to the first scene's level.
    DurezScene& kept = scenes.GetDontDestroyOnLoadScene();
    dynamic_array<Transform*> keptRoots(kMemTempAlloc);
    kept.GetRoots(keptRoots);
    for (Transform* root : keptRoots)
        DurezScene::RemoveRootTransform(*root);

    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);

    // The scene list is the build's own data: an empty one has no first scene to load.
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || build->scenes.empty())
    {
        ErrorString("The first scene cannot be loaded: the build settings list no scenes");
        return nullptr;
    }
    // A missing scene file would open as an empty scene; refuse it here instead.
    const core::string scenePath = build->scenes[0];
    const core::string sceneFile = AppendPathName(CachedDataFolder(), kFirstSceneAssetPath);
    FileEntry sceneEntry(sceneFile.c_str());
    if (!sceneEntry.Exists())
    {
        ErrorStringMsg("The first scene '%s' cannot be loaded: its file '%s' was not found",
                       scenePath.c_str(), sceneFile.c_str());
        return nullptr;
    }
    // A file that is there but cannot be read (cut short, a newer format, damaged tables) would load
    // as an empty scene just the same: refused like a missing one, with the cause the reader found.
    const core::string unreadable = GetPersistentManager().GetLoadErrorMessage(kFirstSceneAssetPath, false);
    if (!unreadable.empty())
    {
        ErrorStringMsg("The first scene '%s' cannot be loaded: %s", scenePath.c_str(), unreadable.c_str());
        return nullptr;
    }

    const GUID noGUID{};
    if (failed != nullptr)
        *failed = false;
    if (mode == FirstSceneLoadMode::kAsynchronous)
        return scenes.LoadSceneAsync(scenePath.c_str(), kFirstSceneAssetPath, kFirstSceneSharedAssetsPath,
                                     noGUID, 0, SceneLoadMode::kFirstScene, false);
    scenes.LoadScene(scenePath.c_str(), kFirstSceneAssetPath, kFirstSceneSharedAssetsPath, noGUID, 0,
                     SceneLoadMode::kFirstScene, false);
    return nullptr;
}

bool SetPlayerPause(PlayerPauseState state, bool notify)
{
    IVRDevice* device = GetVRDevice();
    if (device != nullptr && !device->AllowPauseChange(g_Player.pause, state))
        return false;
    if (state == g_Player.pause ||
        (state == PlayerPauseState::kPaused && g_Player.pause == PlayerPauseState::kPausedInBackground))
        return false;
    if (GetBuildSettingsPtr() == nullptr)
        return false;

    bool audioPaused = state != PlayerPauseState::kRunning;
    if (!audioPaused)
    {
        if (const IPauseInterface* pauseInterface = GetPauseInterface())
            audioPaused = pauseInterface->KeepAudioPaused();
    }
    if (IAudio* audio = GetAudioModule())
        audio->SetPause(audioPaused);
    DirectorManagerSetPaused(GetDirectorManager(), audioPaused);

    if (TimeManager* time = GetTimeManagerPtr())
        time->RestartDeltaTime();

    HostScreen* screen = GetHostScreenPtr();
    if (state == PlayerPauseState::kPausedInBackground)
    {
        if (screen != nullptr)
        {
            screen->SetShowCursor(false);
            screen->SetCursorLockSuspension(CursorLockSuspension::Paused);
        }
    }
    else if (state == PlayerPauseState::kRunning)
    {
        // The host's only platform input is the scripted touch list; nothing else to reset.
        if (screen != nullptr)
            screen->ClearCursorLockSuspension(CursorLockSuspension::Paused);
    }
    g_Player.pause = state;

    if (state != PlayerPauseState::kPaused)
    {
        const bool pausedInBackground = state == PlayerPauseState::kPausedInBackground;
        if (notify)
            GlobalCallbacksGet()[kGlobalCallbackPauseChanged].InvokeAllWith<bool>(pausedInBackground);
        if (device != nullptr)
            device->OnPauseChanged(pausedInBackground);
    }
    return true;
}

PlayerPauseState GetPlayerPause()
{
    return g_Player.pause;
}

void SetPlayerFocus(bool focused)
{
    if (HostScreen* screen = GetHostScreenPtr())
    {
        if (focused)
            screen->ClearCursorLockSuspension(CursorLockSuspension::Unfocused);
        else
            screen->SetCursorLockSuspension(CursorLockSuspension::Unfocused);
    }
    if (GetBuildSettingsPtr() == nullptr || focused == g_Player.focused)
        return;
    g_Player.focused = focused;
    // Touches held when the focus went are not followed any further (the next frame releases them).
    if (!focused)
        ResetTouchInput();
    SendBoolToActiveGameObjects(kOnApplicationFocus, focused);
}

bool GetPlayerFocus()
{
    return g_Player.focused;
}

namespace
{
// Pause calls made off the main thread, kept in call order for the main thread's next
// "EarlyUpdate/DeliverIosPlatformEvents". The ring is bounded: a call past it is refused (logged).
enum class QueuedPauseCallKind : uint8_t
{
    kPause,
    kAnnouncePause,
    kAnnounceResume,
};
struct QueuedPauseCall
{
    QueuedPauseCallKind kind;
    int32_t value;
};
constexpr size_t kMaxQueuedPauseCalls = 64;
Mutex g_PauseQueueMutex;
QueuedPauseCall g_PauseQueue[kMaxQueuedPauseCalls];
size_t g_PauseQueueCount = 0;

// Off the main thread: the warning, then the call is queued (true: the caller returns).
bool QueueWhenOffMainThread(QueuedPauseCallKind kind, int32_t value)
{
    if (IsMainThread())
        return false;
    std::printf("%s", kPauseOffMainThreadWarning);
    std::fflush(stdout);
    Mutex::AutoLock lock(g_PauseQueueMutex);
    if (g_PauseQueueCount == kMaxQueuedPauseCalls)
    {
        ErrorStringMsg("DurezPause: more than %zu pause calls from other threads are waiting for the main "
                       "thread; this one is dropped",
                       kMaxQueuedPauseCalls);
        return true;
    }
    g_PauseQueue[g_PauseQueueCount++] = QueuedPauseCall{kind, value};
    return true;
}

void ApplyPause(int32_t pause)
{
    if (!g_Player.pauseAnnounced)
        SendBoolToActiveGameObjects(kOnApplicationPause, pause == 1);
    g_Player.pauseAnnounced = false;
    if (SetPlayerPause(pause != 0 ? PlayerPauseState::kPausedInBackground : PlayerPauseState::kRunning, true))
        GlobalCallbacksGet()[kGlobalCallbackApplicationLifecycle].InvokeAllWith<int32_t>(
            pause != 0 ? kApplicationLifecycleSuspended : kApplicationLifecycleResumed);
    // Preferences reach their file on every pause and resume.
    PlayerPrefsSynchronize();
}

void QueuePauseEvent()
{
    if (g_Player.pause == PlayerPauseState::kPausedInBackground || g_Player.resumeEventQueued)
        return;
    g_Player.pauseAnnounced = true;
    g_Player.pauseEventQueued = true;
}

void QueueResumeEvent()
{
    if (g_Player.pause != PlayerPauseState::kPausedInBackground || g_Player.pauseEventQueued)
        return;
    g_Player.pauseAnnounced = true;
    g_Player.resumeEventQueued = true;
}

// The queued calls, oldest first; taken out of the ring before they run (a call may queue more).
void ApplyQueuedPauseCalls()
{
    QueuedPauseCall calls[kMaxQueuedPauseCalls];
    size_t count = 0;
    {
        Mutex::AutoLock lock(g_PauseQueueMutex);
        count = g_PauseQueueCount;
        for (size_t i = 0; i < count; ++i)
            calls[i] = g_PauseQueue[i];
        g_PauseQueueCount = 0;
    }
    for (size_t i = 0; i < count; ++i)
        switch (calls[i].kind)
        {
            case QueuedPauseCallKind::kPause:
                ApplyPause(calls[i].value);
                break;
            case QueuedPauseCallKind::kAnnouncePause:
                QueuePauseEvent();
                break;
            case QueuedPauseCallKind::kAnnounceResume:
                QueueResumeEvent();
                break;
        }
}
} // namespace

void DurezPause(int32_t pause)
{
    if (!QueueWhenOffMainThread(QueuedPauseCallKind::kPause, pause))
        ApplyPause(pause);
}

void DurezAnnouncePause()
{
    if (!QueueWhenOffMainThread(QueuedPauseCallKind::kAnnouncePause, 0))
        QueuePauseEvent();
}

void DurezAnnounceResume()
{
    if (!QueueWhenOffMainThread(QueuedPauseCallKind::kAnnounceResume, 0))
        QueueResumeEvent();
}

bool DurezQueryPaused()
{
    return g_Player.pause == PlayerPauseState::kPausedInBackground;
}

void DurezSetFocus(bool focused)
{
    SetPlayerFocus(focused);
}

// Filled by the platform runtime, which owns the display table and the managed display list.
DisplayListPublisher g_DisplayListPublisher = nullptr;

void SetDisplayListPublisher(DisplayListPublisher publisher)
{
    g_DisplayListPublisher = publisher;
}

void QueueDisplayListChanged()
{
    g_Player.displayListChanged = true;
}

void DeliverPlatformEvents()
{
    ApplyQueuedPauseCalls();
    if (g_Player.displayListChanged)
    {
        if (g_DisplayListPublisher != nullptr)
            g_DisplayListPublisher();
        g_Player.displayListChanged = false;
    }
    if (g_Player.pauseEventQueued)
    {
        g_Player.pauseEventQueued = false;
        SendBoolToActiveGameObjects(kOnApplicationPause, true);
    }
    if (g_Player.resumeEventQueued)
    {
        g_Player.resumeEventQueued = false;
        SendBoolToActiveGameObjects(kOnApplicationPause, false);
    }
}

void PlayerLowMemory()
{
    InvokeGlobalCallbacks(kGlobalCallbackLowMemory);
    // Then the game's handlers, through Application.CallLowMemory (an exception there is logged).
    if (!IsPlayerLoopScriptingAvailable())
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, GetCoreScriptingClasses().application_CallLowMemory);
    if (invocation.method != nullptr)
        ScriptingInvocationInvoke(invocation, nullptr);
}

bool PlayerTryQuit(PlayerQuitMode mode)
{
    if (GetPlayerSettings() == nullptr)
        return true;
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->SetQuitRequested(true);
    MessageData none;
    SendMessageToActiveGameObjects(kOnApplicationQuit, none);
    // Without a scripting domain nothing can veto the quit.
    const bool wantsToQuit =
        !IsPlayerLoopScriptingAvailable() || Application_Internal_ApplicationWantsToQuit();
    if (!wantsToQuit && mode == PlayerQuitMode::kAskFirst && input != nullptr)
        input->SetQuitRequested(false);
    const bool quitRequested = input == nullptr || input->IsQuitRequested() || input->IsQuitConfirmed();
    if (mode == PlayerQuitMode::kAskFirst && (!quitRequested || !wantsToQuit))
        return false;

    if (IsPlayerLoopScriptingAvailable())
        Application_Internal_ApplicationQuit();
    if (IAudio* audio = GetAudioModule())
        audio->StopAll();
    if (HostScreen* screen = GetHostScreenPtr())
    {
        screen->SetShowCursor(false);
        screen->SetRequestedCursorLockMode(CursorLockMode::None);
        screen->SetCursorLockSuspension(CursorLockSuspension::Paused);
    }
    StopPreloadManager();
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->AbandonLoadingScenes();
    return true;
}

bool PlayerCleanup(PlayerQuitMode mode)
{
    g_Player.pause = PlayerPauseState::kPausedInBackground;
    if (!PlayerTryQuit(mode))
    {
        g_Player.pause = PlayerPauseState::kRunning;
        return false;
    }
    InvokeGlobalCallbacks(kGlobalCallbackPlayerCleanup);
    // Cached text meshes go while every object is still alive.
    if (TextRendering::ITextRendering* text = GetTextRenderingModule())
        text->ClearTextMeshCache();
    // The preferences reach their file before anything is torn down (an unchanged store writes nothing).
    PlayerPrefsSynchronize();
    DestroyPreloadManager();
    // The splash's material goes before the objects do; a later start-up begins a new sequence.
    ResetSplashScreen();
    // Each step below is undone only when it was done, so a start-up that failed half-way cleans up
    // as fully as a complete run.
    if (g_Player.engineInitializeAttempted)
        CleanupEngine();
    g_Player.engineInitializeAttempted = false;
    // After the scripting manager went with the other objects.
    SetManagedLivenessWalk(nullptr);
    // The last finalizers, on the main thread, while the runtime and the graphics device are still
    // up. A player that set the main thread up owns the process, which ends after this clean-up: the
    // finalizers of every managed object left run too (a test process that starts the player again
    // keeps its managed objects as they are).
    RunManagedFinalizersAtShutdown();
    if (g_Player.attachedMainThread)
        RunAllManagedFinalizersAtExit();
    ShutdownScriptingRuntime();
    if (g_Player.createdSceneManager)
        DestroyRuntimeSceneManager();
    g_Player.createdSceneManager = false;
    if (g_Player.createdPersistentManager)
        CleanupPersistentManager();
    g_Player.createdPersistentManager = false;
    if (AsyncReadManagerExists())
        AsyncReadManagerDestroy();
    // The job system is the engine start-up's (InitializeEngine); CleanupEngine took it down last.
    // The player's own cached text goes with the rest (GetDataFolder would build it anew).
    FreeDataFolder();
    g_Player.pause = PlayerPauseState::kRunning;
    g_Player.focused = true;
    g_Player.pauseAnnounced = g_Player.pauseEventQueued = g_Player.resumeEventQueued = false;
    g_Player.displayListChanged = false;
    {
        Mutex::AutoLock lock(g_PauseQueueMutex);
        g_PauseQueueCount = 0;
    }
    return true;
}

void RuntimeCleanup()
{
    if (!g_Player.runtimeInitialized)
        return;
    g_Player.runtimeInitialized = false;
    ReleaseRuntimeStatics();
    FreeDataFolder();
    if (g_Player.createdFileSystem)
        DestroyFileSystem();
    g_Player.createdFileSystem = false;
    FreePlayerLoopTables();
    MemoryManagerFrameMaintenance(true);
    // The log and the memory manager belong to whoever set the main thread up: a host that did it
    // itself (a test process) keeps them.
    if (g_Player.attachedMainThread)
    {
        LogShutdown();
        MemoryManagerDetachThread();
    }
    g_Player.attachedMainThread = false;
    g_Player.nativePromptShown = false;
    g_Player.managedPromptShown = false;
    g_Player.targetFrameRate = -1;
}

core::string GetDataFolder()
{
    return core::string(CachedDataFolder().c_str());
}

void SetTargetFrameRate(int rate)
{
    g_Player.targetFrameRate = rate;
    GetHostLoop().SetTargetFrameRate(rate);
}

int GetTargetFrameRate()
{
    return g_Player.targetFrameRate;
}

void WaitForNativeDebugger()
{
    if (g_Player.nativePromptShown || !BootFlag(kWaitForNativeDebuggerOption))
        return;
    g_Player.nativePromptShown = true;
    GetHostDebugPrompt().Show("You can attach a native debugger now if you want", &NoDebuggerStep, nullptr);
}

void WaitForManagedDebugger()
{
    if (g_Player.managedPromptShown)
        return;
    if (std::getenv(kAttachDebuggerEnvironmentVariable) == nullptr &&
        !BootFlag(kWaitForManagedDebuggerOption))
        return;
    g_Player.managedPromptShown = true;
    GetHostDebugPrompt().Show("You can attach a managed debugger now if you want", &NoDebuggerStep, nullptr);
}

bool PlayerSettingsGetRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->runInBackground;
}

bool DumpActiveScene(core::string& out)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    DurezScene* scene = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    if (scene == nullptr)
        return false;
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene->GetRoots(roots);
    char header[64];
    snprintf(header, sizeof(header), "' (build index %d, ", scene->GetBuildIndex());
    out.append("scene '");
    out.append(scene->GetName().c_str());
    out.append(header);
    char count[48];
    snprintf(count, sizeof(count), "%zu roots)\n", roots.size());
    out.append(count);
    for (const Transform* root : roots)
        DumpTransform(*root, 1, out);
    return true;
}
