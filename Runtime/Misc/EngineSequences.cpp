#include "Runtime/Misc/EngineSequences.h"

#include <algorithm>
#include <chrono>

#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDeleteObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/SkyboxMeshes.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/RenderServices/InstancingLayout.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTargetClear.h"
#include "Runtime/Graphics/SpriteAtlasManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/DirectorPlayerLoop.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/InternalErrorShader.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
constexpr size_t kStepCount = static_cast<size_t>(EngineStep::Count);
// Hide-flag value 4 (object bit 15): kept out of the scene clean-ups; also the keep-on-unload mark.
constexpr uint32_t kHideFlagKeep = 4;
constexpr int32_t kMonoBehaviourClassID = 114;

bool gStepDone[kStepCount] = {};
bool gGraphicsInitialized = false;
EngineStep gFailStep = EngineStep::Count;
EngineStepObserver gObserver = nullptr;
void* gObserverData = nullptr;
EngineUnloadScenesFunction gUnloadScenes = nullptr;
const EngineScriptShutdownServices* gScriptShutdown = nullptr;
// The loop's callback table as it was before start-up filled it; put back when that is undone.
PlayerLoopCallbacks gSavedLoopCallbacks = {};

// The graphics caches' next-frame tasks ride on the end-of-frame queue that is drained after the
// current frame's.
class GfxNextFrameCallback final : public EndOfFrameCallback
{
public:
    explicit GfxNextFrameCallback(GfxFrameDeferredTask* deferred) : task(deferred) {}
    void OnEndOfFrame() override
    {
        GfxFrameDeferredTask* const deferred = task;
        DeleteWithLabel(this, kMemGfxDevice);
        deferred->Run();
    }

private:
    GfxFrameDeferredTask* task;
};

bool QueueGfxTaskOnNextEndOfFrame(GfxFrameDeferredTask* task)
{
    auto* callback = NEW_WITH_LABEL(GfxNextFrameCallback, kMemGfxDevice)(task);
    if (EnqueueEndOfFrameCallback(callback, EndOfFrameQueue::kNextFrame))
        return true;
    DeleteWithLabel(callback, kMemGfxDevice);
    return false;
}

bool& Done(EngineStep step)
{
    return gStepDone[static_cast<size_t>(step)];
}

void Notify(EngineStep step, bool up)
{
    if (gObserver != nullptr)
        gObserver(gObserverData, step, up);
}

// Runs one start-up step: false (logged) when it fails. `owned` is false for a service that was up
// before (it is used, not started, and the clean-up leaves it).
template <class Start>
bool RunStep(EngineStep step, Start start)
{
    if (Done(step))
        return true;
    if (gFailStep == step)
    {
        ErrorString((core::string("Engine start-up failed at step ") + EngineStepName(step) + ".").c_str());
        return false;
    }
    bool owned = true;
    if (!start(owned))
    {
        ErrorString((core::string("Engine start-up failed at step ") + EngineStepName(step) + ".").c_str());
        return false;
    }
    if (owned)
    {
        Done(step) = true;
        Notify(step, true);
    }
    return true;
}

template <class Stop>
void UndoStep(EngineStep step, Stop stop)
{
    if (!Done(step))
        return;
    stop();
    Done(step) = false;
    Notify(step, false);
}

ShaderTimeInputs ShaderTimeFromTimeManager()
{
    ShaderTimeInputs inputs;
    const TimeManager* time = GetTimeManagerPtr();
    if (time != nullptr)
    {
        inputs.time = time->GetCurTime();
        inputs.timeSinceLevelLoad = time->GetTimeSinceLevelLoad();
        inputs.deltaTime = time->GetDeltaTime();
        inputs.smoothDeltaTime = time->GetSmoothDeltaTime();
    }
    return inputs;
}

bool HasKeepFlag(const Object& object)
{
    return (object.GetHideFlags() & kHideFlagKeep) != 0;
}

Transform* TransformOf(const GameObject& gameObject)
{
    Component* component = GameObjectQueryComponent(gameObject, Transform::GetClassRuntimeType());
    return static_cast<Transform*>(component);
}

GameObject* GameObjectFromID(int32_t instanceID)
{
    Object* object = InstanceIDMapFind(instanceID);
    if (object == nullptr || !object->Is<GameObject>())
        return nullptr;
    return static_cast<GameObject*>(object);
}

// Destroys every root game object the predicate accepts (children go with their root).
template <class Accept>
void DestroyRootGameObjects(Accept accept)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindAllObjectIDsOfType(GameObject::GetClassRuntimeType(), ids, ObjectSortMode::kByInstanceID);
    for (int32_t id : ids)
    {
        GameObject* gameObject = GameObjectFromID(id);
        if (gameObject == nullptr || gameObject->IsPersistent())
            continue;
        Transform* transform = TransformOf(*gameObject);
        if (accept(*gameObject, transform))
            DestroyObjectImmediately(gameObject, false);
    }
}

// The disable callbacks of the script objects the behaviour managers do not hold, by execution order.
void ShutDownScripts()
{
    const RuntimeTypeRecord* scriptType = FindRuntimeTypeByID(kMonoBehaviourClassID);
    const EngineScriptShutdownServices* services = gScriptShutdown;
    if (scriptType == nullptr || services == nullptr || services->runDisableCallbacks == nullptr)
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindAllObjectIDsOfType(scriptType, ids, ObjectSortMode::kByInstanceID);
    dynamic_array<int32_t> orders(kMemTempAlloc);
    dynamic_array<size_t> order(kMemTempAlloc);
    if (!orders.resize(ids.size()) || !order.resize(ids.size()))
        return;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Object* object = InstanceIDMapFind(ids[i]);
        orders[i] = object != nullptr && services->getExecutionOrder != nullptr
                        ? services->getExecutionOrder(object)
                        : 0;
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return orders[a] < orders[b]; });
    for (size_t i : order)
    {
        Object* object = InstanceIDMapFind(ids[i]);
        if (object == nullptr)
            continue;
        if (object->Is<Behaviour>() && static_cast<Behaviour*>(object)->IsAddedToManager())
            continue;
        services->runDisableCallbacks(object);
    }
}

// Deletes in memory every live object the predicate accepts, re-resolving each ID (a deletion may
// take others with it). The object table is locked only for each look-up: a deletion first tells the
// persistent manager, whose locks come before the object table's (see BaseObject.h).
template <class Accept>
void DeleteObjectsInMemory(Accept accept)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindAllObjectIDsOfType(Object::GetClassRuntimeType(), ids, ObjectSortMode::kByInstanceID);
    for (int32_t id : ids)
    {
        LockObjectTable();
        Object* object = InstanceIDMapFind(id);
        UnlockObjectTable();
        if (object != nullptr && accept(*object))
            DeleteObjectInternal(object);
    }
}

void InvokeGlobal(size_t index)
{
    CallbackArrayInvokeAll(GlobalCallbacksGet()[index]);
}
} // namespace

const char* EngineStepName(EngineStep step)
{
    switch (step)
    {
        case EngineStep::MainThread:
            return "MainThread";
        case EngineStep::Modules:
            return "Modules";
        case EngineStep::JobSystem:
            return "JobSystem";
        case EngineStep::FileSystem:
            return "FileSystem";
        case EngineStep::BatchDeleteThread:
            return "BatchDeleteThread";
        case EngineStep::EngineClasses:
            return "EngineClasses";
        case EngineStep::ReadManager:
            return "ReadManager";
        case EngineStep::RenderBuffers:
            return "RenderBuffers";
        case EngineStep::ScreenManager:
            return "ScreenManager";
        case EngineStep::ShaderTimeSource:
            return "ShaderTimeSource";
        case EngineStep::RuntimeInitializeOnLoadHook:
            return "RuntimeInitializeOnLoadHook";
        case EngineStep::PreloadManagerCallback:
            return "PreloadManagerCallback";
        case EngineStep::PlayerLoopCallbacks:
            return "PlayerLoopCallbacks";
        case EngineStep::BuiltinResources:
            return "BuiltinResources";
        case EngineStep::InternalErrorShader:
            return "InternalErrorShader";
        case EngineStep::GraphicsCallbacks:
            return "GraphicsCallbacks";
        case EngineStep::Count:
            break;
    }
    return "unknown";
}

bool IsEngineStepDone(EngineStep step)
{
    return step < EngineStep::Count && Done(step);
}

void SetEngineStepObserver(EngineStepObserver observer, void* userData)
{
    gObserver = observer;
    gObserverData = userData;
}

void SetEngineStepFailure(EngineStep step)
{
    gFailStep = step;
}

void SetEngineUnloadScenesFunction(EngineUnloadScenesFunction function)
{
    gUnloadScenes = function;
}

void InstallEngineScriptShutdownServices(const EngineScriptShutdownServices* services)
{
    gScriptShutdown = services;
}

namespace
{
// What an applied quality level reaches: the graphics owners, the play state and the preferences.
QualitySettingsTargets gQualityTargets;

void InstallQualitySettingsTargets()
{
    gQualityTargets = QualitySettingsTargets();
    FillGraphicsQualitySettingsTargets(gQualityTargets);
    gQualityTargets.isPlaying = &IsPlaying;
    gQualityTargets.getIntPreference = [](const char* key, int32_t defaultValue)
    { return PlayerPrefsGetInt(core::string(key), defaultValue); };
    SetQualitySettingsTargets(&gQualityTargets);
}

void RemoveQualitySettingsTargets()
{
    if (GetQualitySettingsTargets() == &gQualityTargets)
        SetQualitySettingsTargets(nullptr);
}

} // namespace

bool InitializeEngine()
{
    if (!RunStep(EngineStep::MainThread,
                 [](bool&)
                 {
                     SetMainThread();
                     return true;
                 }))
        return false;
    // Before the services: a module's start-up may register callbacks the services invoke.
    if (!RunStep(EngineStep::Modules,
                 [](bool&)
                 {
                     ModuleCallbacks* modules = GetModuleCallbacks();
                     if (modules == nullptr)
                         return false;
                     modules->startup.InvokeAll();
                     return true;
                 }))
        return false;
    // Workers ("Worker Thread" in "Durez Job System", default count) read their idle option from
    // boot.config, which the host has read by now.
    if (!RunStep(EngineStep::JobSystem,
                 [](bool& owned)
                 {
                     owned = GetJobQueue() == nullptr;
                     if (owned)
                         JobSystemCreate();
                     return GetJobQueue() != nullptr;
                 }))
        return false;
    if (!RunStep(EngineStep::FileSystem,
                 [](bool& owned)
                 {
                     owned = !FileSystemExists();
                     if (owned)
                         CreateFileSystem();
                     return true;
                 }))
        return false;
    if (!RunStep(EngineStep::BatchDeleteThread,
                 [](bool& owned)
                 {
                     owned = !IsBatchDeleteThreadRunning();
                     return !owned || StartBatchDeleteThread();
                 }))
        return false;
    if (!RunStep(EngineStep::EngineClasses,
                 [](bool& owned)
                 {
                     owned = !IsEngineClassListInitialized();
                     if (!owned)
                         return true;
                     if (!InitializeEngineClassList())
                     {
                         // What did register stays usable; the clean-up undoes it.
                         Done(EngineStep::EngineClasses) = true;
                         Notify(EngineStep::EngineClasses, true);
                         return false;
                     }
                     return true;
                 }))
        return false;
    if (!RunStep(EngineStep::ReadManager,
                 [](bool& owned)
                 {
                     owned = !AsyncReadManagerExists();
                     if (owned)
                         AsyncReadManagerCreate();
                     return AsyncReadManagerExists();
                 }))
        return false;
    if (!RunStep(EngineStep::RenderBuffers,
                 [](bool& owned)
                 {
                     owned = GetRenderBufferManagerPtr() == nullptr;
                     return !owned || InitRenderBufferManager();
                 }))
        return false;
    if (!RunStep(EngineStep::ScreenManager,
                 [](bool& owned)
                 {
                     owned = GetHostScreenPtr() == nullptr;
                     return !owned || CreateHostScreen();
                 }))
        return false;
    if (!RunStep(EngineStep::ShaderTimeSource,
                 [](bool&)
                 {
                     SetShaderTimeSource(&ShaderTimeFromTimeManager);
                     return true;
                 }))
        return false;
    if (!RunStep(EngineStep::RuntimeInitializeOnLoadHook,
                 [](bool& owned)
                 {
                     owned = !IsInitializeOnLoadSceneCallbackRegistered();
                     return !owned || RegisterInitializeOnLoadSceneCallback();
                 }))
        return false;
    if (!RunStep(EngineStep::PreloadManagerCallback,
                 [](bool&)
                 {
                     gSavedLoopCallbacks = GetPlayerLoopCallbacks();
                     RegisterPreloadManagerPlayerLoopCallback();
                     return true;
                 }))
        return false;
    return RunStep(EngineStep::PlayerLoopCallbacks,
                   [](bool&)
                   {
                       RegisterPlayerLoopCallbacks();
                       RegisterDirectorPlayerLoopCallbacks();
                       SetGfxNextFrameTaskQueue(&QueueGfxTaskOnNextEndOfFrame);
                       // Before the global managers load: the quality level applied on their
                       // awakening reaches its owners.
                       InstallQualitySettingsTargets();
                       return true;
                   });
}

namespace
{
void ReleaseAllAsyncReadbacks()
{
    if (AsyncReadbackManager* manager = GetAsyncReadbackManager())
        manager->ReleaseAll();
}

void UpdateCustomRenderTextures()
{
    CustomRenderTextureManager* manager = GetCustomRenderTextureManager();
    const TimeManager* time = GetTimeManagerPtr();
    if (manager != nullptr && time != nullptr)
        manager->Update(time->GetFrameCount(), time->GetDeltaTime(), false);
}

// The read-back and custom render texture managers with their player-loop systems (and the sprite
// atlas manager's, a runtime static), and the read-backs' release before the managed domain goes.
void StartFrameServiceManagers()
{
    CreateCustomRenderTextureManager();
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateCustomRenderTextures) = &UpdateCustomRenderTextures;
    CreateAsyncReadbackManager();
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdateAsyncReadbackManager) = &UpdateAsyncReadbackManager;
    GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].RegisterWith(&ReleaseAllAsyncReadbacks);
    CreateTextureStreamingManager();
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdateTextureStreamingManager) =
        &UpdateTextureStreamingManager;
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_SpriteAtlasManagerUpdate) = &SpriteAtlasManagerUpdate;
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_RendererNotifyInvisible) = &RendererRegistryNotifyInvisible;
}

void StopFrameServiceManagers()
{
    if (PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_RendererNotifyInvisible) ==
        &RendererRegistryNotifyInvisible)
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_RendererNotifyInvisible) = nullptr;
    if (PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdateTextureStreamingManager) ==
        &UpdateTextureStreamingManager)
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdateTextureStreamingManager) = nullptr;
    DestroyTextureStreamingManager();
    if (PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_SpriteAtlasManagerUpdate) == &SpriteAtlasManagerUpdate)
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_SpriteAtlasManagerUpdate) = nullptr;
    GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].UnregisterWith(&ReleaseAllAsyncReadbacks);
    if (PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdateAsyncReadbackManager) ==
        &UpdateAsyncReadbackManager)
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdateAsyncReadbackManager) = nullptr;
    DestroyAsyncReadbackManager();
    if (PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateCustomRenderTextures) ==
        &UpdateCustomRenderTextures)
        PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateCustomRenderTextures) = nullptr;
    DestroyCustomRenderTextureManager();
}

// Warms the graphics settings' preloaded shaders up; a collection already warm is left as it is.
void WarmUpGraphicsSettingsShaders()
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmUpPreloadedShaders();
}

// Releases every renderer of the global intermediate-renderer list.
void ReleaseGlobalIntermediateRenderers()
{
    GetIntermediateRenderers().Clear();
}

// Registers the function, without user data, in a global array unless such an entry is there: a
// graphics start-up that runs again adds nothing.
void RegisterGlobalOnce(size_t index, CallbackFunction function)
{
    CallbackArray& array = GlobalCallbacksGet()[index];
    for (size_t i = 0; i < array.Count(); ++i)
    {
        const CallbackArrayEntry entry = array.EntryAt(i);
        if (entry.function == function && !entry.hasUserData)
            return;
    }
    array.Register(function, nullptr);
}

// The built-in clear shader for clears that must be drawn.
Shader* BuiltinClearShader()
{
    Object* shader = GetClearShader();
    return shader != nullptr && shader->Is<Shader>() ? static_cast<Shader*>(shader) : nullptr;
}

// The built-in 2D texture of the render settings' defaults (the spot cookie). Data whose resource
// file leaves it out has no default cookie; every scene's reset and every apply asks again, so the
// absence is not logged each time.
Texture2D* BuiltinRenderSettingsTexture(const char* name)
{
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    const int32_t id = resources.GetBuiltinResourceInstanceID(Texture2D::GetClassRuntimeType(), name);
    if (id == 0 || !IsObjectAvailable(id))
        return nullptr;
    return resources.GetBuiltinResource<Texture2D>(core::string(name));
}

// The render pipeline's answer through the managed SupportedRenderingFeatures; an answer that cannot
// be had (no managed class, a managed exception) leaves the bake type supported.
bool ManagedLightmapBakeTypeSupported(int32_t bakeType)
{
    uint8_t supported = 1;
    SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef(bakeType, &supported);
    return supported != 0;
}
} // namespace

bool IsEngineGraphicsInitialized()
{
    return gGraphicsInitialized;
}

bool InitializeEngineGraphics()
{
    if (gGraphicsInitialized)
        return true;
    if (!Done(EngineStep::PlayerLoopCallbacks))
    {
        ErrorString("InitializeEngineGraphics needs a completed InitializeEngine.");
        return false;
    }
    PrintConsole("Initialize engine version: %s\n", GetEngineBuildVersion());
    // A start-up retried after a failure keeps the manager it made the first time.
    if (GetFrameTimingManager() == nullptr)
        CreateFrameTimingManager();
    CreateIntermediateRendererPools(kIntermediateRendererBlockSize);
    CreateMeshIntermediateRendererPool();
    // The global shader values and the colour space the property sheets convert colours for.
    GlobalShaderStateCreate();
    SetShaderColorSpaceQuery(&PlayerSettingsGetColorSpace);
    if (!RunStep(EngineStep::BuiltinResources,
                 [](bool&)
                 {
                     GetBuiltinResourceManager().RegisterBuiltinResources();
                     return true;
                 }))
        return false;
    // A missing error shader is logged by the built-in resources; drawing falls back to nothing.
    if (!RunStep(EngineStep::InternalErrorShader,
                 [](bool&)
                 {
                     LoadInternalErrorShader();
                     return true;
                 }))
        return false;
    SetClearShaderQuery(&BuiltinClearShader);
    SetRenderSettingsBuiltinTextureLookup(&BuiltinRenderSettingsTexture);
    SetLightmapBakeTypeSupportQuery(&ManagedLightmapBakeTypeSupported);
    if (!RunStep(EngineStep::GraphicsCallbacks,
                 [](bool&)
                 {
                     InitializeBuiltinTextures();
                     StartFrameServiceManagers();
                     // The static vertex layouts' declarations are the device's: made only with one.
                     if (IsGfxDeviceCreated())
                         CreateStaticVertexDeclarations();
                     if (GetGraphicsSettingsPtr() != nullptr)
                     {
                         RegisterGlobalOnce(kGlobalCallbackGraphicsWarmupShaders,
                                            &WarmUpGraphicsSettingsShaders);
                         WarmUpGraphicsSettingsShaders();
                     }
                     RegisterGlobalOnce(kGlobalCallbackGraphicsReleaseIntermediate,
                                        &ReleaseGlobalIntermediateRenderers);
                     return true;
                 }))
        return false;
    gGraphicsInitialized = true;
    InvokeGlobal(kGlobalCallbackEngineGraphicsInitialized);
    return true;
}

bool CleanupEngineGraphics()
{
    UndoStep(EngineStep::GraphicsCallbacks,
             []
             {
                 ReleaseSkyboxMeshes();
                 ReleaseStaticVertexDeclarations();
                 StopFrameServiceManagers();
                 DestroyBuiltinTextures();
             });
    SetLightmapBakeTypeSupportQuery(nullptr);
    SetRenderSettingsBuiltinTextureLookup(nullptr);
    SetClearShaderQuery(nullptr);
    UndoStep(EngineStep::InternalErrorShader, [] { ReleaseInternalErrorShader(); });
    UndoStep(EngineStep::BuiltinResources, [] { GetBuiltinResourceManager().UnloadAllBuiltinResources(); });
    DestroyFrameTimingManager();
    DestroyIntermediateRendererPools();
    DestroyMeshIntermediateRendererPool();
    SetShaderColorSpaceQuery(nullptr);
    GlobalShaderStateDestroy();
    gGraphicsInitialized = false;
    return true;
}

void CleanupEngine()
{
    // The loading thread may still hold objects: it goes before them.
    UndoStep(EngineStep::PreloadManagerCallback,
             []
             {
                 DestroyPreloadManager();
                 PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdatePreloading) =
                     gSavedLoopCallbacks
                         .systems[static_cast<size_t>(PlayerLoopSystem::EarlyUpdate_UpdatePreloading)];
             });
    if (AreObjectTablesCreated())
        CleanupAllObjects();
    // The built-in table is emptied while the object tables and classes still exist.
    CleanupEngineGraphics();
    UndoStep(EngineStep::PlayerLoopCallbacks,
             []
             {
                 RemoveQualitySettingsTargets();
                 SetGfxNextFrameTaskQueue(nullptr);
                 CleanupEndOfFrameCallbacks();
                 GetPlayerLoopCallbacks() = gSavedLoopCallbacks;
                 ShutdownDirectorPlayerLoop();
             });
    UndoStep(EngineStep::RuntimeInitializeOnLoadHook, [] { UnregisterInitializeOnLoadSceneCallback(); });
    UndoStep(EngineStep::ShaderTimeSource, [] { SetShaderTimeSource(nullptr); });
    UndoStep(EngineStep::EngineClasses, [] { CleanupEngineClassList(); });
    UndoStep(EngineStep::RenderBuffers, [] { CleanupRenderBufferManager(); });
    UndoStep(EngineStep::ReadManager, [] { AsyncReadManagerDestroy(); });
    UndoStep(EngineStep::ScreenManager, [] { DestroyHostScreen(); });
    UndoStep(EngineStep::BatchDeleteThread, [] { StopBatchDeleteThread(); });
    UndoStep(EngineStep::JobSystem,
             []
             {
                 JobSystemStop();
                 // Completions the background workers queued for the main thread run before the queue goes.
                 RunMainThreadCallbacks(GetBackgroundJobQueue());
                 JobSystemDestroy();
             });
    UndoStep(EngineStep::FileSystem, [] { DestroyFileSystem(); });
    UndoStep(EngineStep::Modules,
             []
             {
                 if (ModuleCallbacks* modules = GetModuleCallbacks())
                     modules->shutdown.InvokeAll();
                 ReleaseModuleCallbacks();
             });
    UndoStep(EngineStep::MainThread, [] {});
}

void CleanupAllObjects()
{
    InvokeGlobal(kGlobalCallbackBeforeCleanupAllObjects);
    if (!AreObjectTablesCreated())
    {
        InvokeGlobal(kGlobalCallbackAfterNonManagersDestroyed);
        InvokeGlobal(kGlobalCallbackAfterAllObjectsDestroyed);
        return;
    }
    // Roots outside the persistent data and without the keep flag, then the remaining roots.
    DestroyRootGameObjects(
        [](GameObject& gameObject, Transform* transform)
        { return !HasKeepFlag(gameObject) && (transform == nullptr || transform->GetParent() == nullptr); });
    DestroyRootGameObjects([](GameObject&, Transform* transform)
                           { return transform != nullptr && transform->GetParent() == nullptr; });
    ShutDownScripts();

    // Main thread, with the loading thread gone: each deletion locks the object table itself, so the
    // table is not held across the persistent manager's locks or the callbacks below.
    const RuntimeTypeRecord* managerType = GameManager::GetClassRuntimeType();
    DeleteObjectsInMemory([managerType](Object& object)
                          { return !object.IsDerivedFrom(managerType) && !HasKeepFlag(object); });
    InvokeGlobal(kGlobalCallbackAfterNonManagersDestroyed);
    DeleteObjectsInMemory([managerType](Object& object) { return !object.IsDerivedFrom(managerType); });
    for (int32_t slot = static_cast<int32_t>(kManagerCount) - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        DeleteObjectInternal(manager);
        SetManagerInContext(slot, nullptr);
    }
    DeleteObjectsInMemory([](Object&) { return true; });
    SetManagerInContext(0, nullptr);
    CleanObjectTables();
    InvokeGlobal(kGlobalCallbackAfterAllObjectsDestroyed);
}

void CollectRootGameObjects(dynamic_array<int32_t>& output)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindAllObjectIDsOfType(GameObject::GetClassRuntimeType(), ids, ObjectSortMode::kByInstanceID);
    for (int32_t id : ids)
    {
        GameObject* gameObject = GameObjectFromID(id);
        if (gameObject != nullptr && !gameObject->IsPersistent() && !HasKeepFlag(*gameObject))
            output.push_back(id);
    }
}

void UnloadSceneObjects()
{
    const auto start = std::chrono::steady_clock::now();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectRootGameObjects(ids);
    for (int32_t id : ids)
    {
        GameObject* gameObject = GameObjectFromID(id);
        if (gameObject == nullptr)
            continue;
        Transform* transform = TransformOf(*gameObject);
        if (transform != nullptr && transform->GetParent() == nullptr)
            DestroyObjectImmediately(gameObject, false);
    }
    for (int32_t id : ids)
        DestroyObjectImmediately(InstanceIDMapFind(id), false);
    if (gUnloadScenes != nullptr)
        gUnloadScenes();
    InvokeGlobal(kGlobalCallbackAfterSceneUnload);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    PrintConsole("UnloadTime: %f ms\n", static_cast<double>(elapsed.count()) * 1e-9 * 1e3);
}

void CleanupAfterSceneLoad()
{
    InvokeGlobal(kGlobalCallbackAfterSceneLoadCleanup);
    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
        buffers->Cleanup();
    // The device starts the new scene without trusting the state it has cached.
    if (IsGfxDeviceCreated())
        GetGfxDevice().InvalidateState();
    // The replaced scenes' managed objects go now rather than at some later frame's allocation. A
    // thread the runtime does not know (no managed code has run on it) has nothing to collect.
    if (ScriptingThreadIsAttached())
        ManagedGarbageCollect();
    if (Object* physics = GetManagerPtrFromContext(kManagerPhysicsManager))
        physics->AwakeFromLoad(kAwakeFromCode);
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(DelayedCallMode::kAfterSceneLoad);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplyCurrentLevel(-1, false);
}
