#include "Runtime/PreloadManager/LoadSceneOperation.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
std::atomic<const LoadSceneServices*> g_LoadSceneServices{nullptr};

// Hide-flag value 4 (bit 15 of the object bits) marks the objects an unload must keep.
constexpr uint32_t kKeepDuringUnloadHideFlag = 4;

const LoadSceneServices& Services()
{
    static const LoadSceneServices kNone;
    const LoadSceneServices* services = g_LoadSceneServices.load(std::memory_order_acquire);
    return services != nullptr ? *services : kNone;
}

void InvokeLoadingState(bool loading)
{
    GlobalCallbacksGet()[kGlobalCallbackLoadingState].InvokeAllWith<bool>(loading);
}

// Classes whose objects are integrated with the assets rather than awoken with the scene.
struct AssetClasses
{
    const RuntimeTypeRecord* types[6] = {};

    AssetClasses()
    {
        static const char* const kNames[] = {"Material", "Sprite",    "AnimationClip",
                                             "Texture",  "AudioClip", "Mesh"};
        for (size_t i = 0; i < 6; ++i)
            types[i] = FindRuntimeTypeByName(kNames[i]);
    }
    bool Contains(const RuntimeTypeRecord* type) const
    {
        if (type == nullptr)
            return false;
        for (const RuntimeTypeRecord* asset : types)
        {
            if (type->IsDerivedFrom(asset))
                return true;
        }
        return false;
    }
};

} // namespace

void InstallLoadSceneServices(const LoadSceneServices* services)
{
    g_LoadSceneServices.store(services, std::memory_order_release);
}

const LoadSceneServices* GetLoadSceneServices()
{
    return g_LoadSceneServices.load(std::memory_order_acquire);
}

LoadSceneOperation::LoadSceneOperation(MemLabelId label)
    : LoadOperation(label), m_ScenePath(kMemString), m_SharedAssetsPath(kMemString), m_AwakeQueue(label)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    // Objects taken for activation that never got it are registered nowhere: they are ours to free.
    if (!m_Activated)
    {
        for (size_t list = 0; list < kAwakeQueueListCount; ++list)
        {
            for (const AwakeQueueItem& item : m_AwakeQueue.GetList(list))
                DeleteObjectNoNotify(item.object);
        }
    }
    m_AwakeQueue.Clear();
    if (m_Scene != nullptr && Services().releaseScene != nullptr)
        Services().releaseScene(m_Scene);
}

void LoadSceneOperation::ReportTimings(float loadingMs, float mainThreadIntegrationMs, float integrationMs,
                                       float totalMs)
{
    if (Services().reportSceneLoadTimings != nullptr)
        Services().reportSceneLoadTimings(m_BuildIndex, loadingMs, mainThreadIntegrationMs, integrationMs,
                                          totalMs, m_Name.c_str());
}

void LoadSceneOperation::LoadPreloadAssets(dynamic_array<int32_t>& preload)
{
    if (m_SharedAssetsPath.empty())
        return;
    PersistentManager& manager = GetPersistentManager();
    const int32_t id = manager.GetInstanceIDFromPathAndPathID(m_SharedAssetsPath.c_str(), 1);
    if (id == 0)
        return;
    // The loading thread looks objects up under the object-table lock only.
    Object* object = InstanceIDToObjectLocked(id, InstanceIDLockMode::kLocked);
    if (object == nullptr)
        object = LoadObject(manager, id, PersistentLockFlags::kLockNone);
    PreloadData* data = dynamic_cast<PreloadData*>(object);
    if (data == nullptr)
        return;
    data->CollectAssetInstanceIDs(preload);
    // A preload data without an explicit layout lists only the scene's own assets: the asset-bundle
    // module adds what they need from the bundles its m_Dependencies name.
    if (IAssetBundle* bundles = GetIAssetBundle(); bundles != nullptr && !data->m_ExplicitDataLayout)
        bundles->CollectDependencies(data, preload, static_cast<int32_t>(m_LoadMode));
}

namespace
{
LightmapSettings* FindSceneLightmapSettings(const AwakeFromLoadQueue& queue)
{
    for (const AwakeQueueItem& item : queue.GetList(kAwakeQueueGameManagers))
    {
        Object* object = item.object != nullptr ? item.object : InstanceIDMapFind(item.instanceID);
        if (object != nullptr && object->Is<LightmapSettings>())
            return static_cast<LightmapSettings*>(object);
    }
    return nullptr;
}
} // namespace

void LoadSceneOperation::Perform()
{
    // The realtime GI holds its updates until the scene's GI data is integrated.
    if (IEnlighten* gi = GetIEnlighten())
        gi->SuspendUpdates();
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
    {
        ErrorString("The scene cannot be loaded: there is no persistent manager.");
        SetProgress(kLoadingProgressUpperBound);
        return;
    }
    m_Queues.ResolveClasses();
    dynamic_array<int32_t> preload(kMemTempAlloc);
    LoadPreloadAssets(preload);

    // Logged here, once, with the cause the reader found (the open itself stays quiet).
    const core::string error = manager->GetLoadErrorMessage(m_ScenePath.c_str(), false);
    if (!error.empty())
        ErrorString(error.c_str());

    dynamic_array<int64_t> listed(kMemTempAlloc);
    dynamic_array<const RuntimeTypeRecord*> types(kMemTempAlloc);
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<size_t> remembered(kMemTempAlloc);
    manager->ListObjectsInFile(m_ScenePath.c_str(), listed, types);
    const RuntimeTypeRecord* globalManager = GlobalGameManager::GetClassRuntimeType();
    const AssetClasses assetClasses;
    for (size_t i = 0; i < listed.size(); ++i)
    {
        const RuntimeTypeRecord* type = i < types.size() ? types[i] : nullptr;
        if (type != nullptr && type->IsDerivedFrom(globalManager))
            continue;
        if (!assetClasses.Contains(type))
            remembered.push_back(pathIDs.size());
        pathIDs.push_back(listed[i]);
    }

    LoadProgressPublisher publisher;
    publisher.operation = this;
    LoadProgress progress;
    progress.output = &publisher.value;
    progress.maximum = kLoadingProgressUpperBound;
    progress.total = float(preload.size() + pathIDs.size());
    progress.callbacks.push_back(LoadProgressCallbackEntry{&QueueLoadedObjectForIntegration, &m_Queues});
    progress.callbacks.push_back(LoadProgressCallbackEntry{&LoadProgressPublisher::Publish, &publisher});

    LoadObjectsThreaded(*manager, preload.data(), preload.size(), progress, true);
    preload.clear();

    // The scene file (opened by the listing above) is tagged with the scene, so that unloading the
    // scene closes it; tagged again below in case it was closed meanwhile.
    if (Services().markSceneFile != nullptr)
        Services().markSceneFile(m_Scene, m_ScenePath.c_str());
    if (!m_SharedAssetsPath.empty())
    {
        // A missing shared-assets file is tolerated: the scene may not have one.
        LoadFileCompletelyThreaded(*manager, m_SharedAssetsPath.c_str(), nullptr, nullptr, -1,
                                   LoadFileFlags::kNone, progress, PersistentLockFlags::kLockNone);
        PrepareLoadedObjectsForIntegration(m_Queues);
    }

    {
        // The scene file is one load: the read mutex keeps integrating everything waiting until its
        // objects are in the awake queue. The main mutex is taken only around the table changes inside,
        // so main-thread look-ups go on while the file is parsed and its objects read.
        Mutex::AutoLock read(manager->GetReadMutex());
        if (Services().markSceneFile != nullptr)
        {
            Mutex::AutoLock main(manager->GetMainMutex());
            Services().markSceneFile(m_Scene, m_ScenePath.c_str());
        }
        // The scene's objects take one preallocated range of instance IDs: they are read as scene
        // objects (not persistent) and leave nothing in the remapper, so activation has no mapping to
        // remove. A file too sparse for a range falls back to IDs mapped one by one.
        dynamic_array<int32_t> loadedIDs(kMemTempAlloc);
        loadedIDs.resize(pathIDs.size(), 0);
        if (LoadFileCompletelyThreaded(*manager, m_ScenePath.c_str(), pathIDs.data(), loadedIDs.data(),
                                       int64_t(pathIDs.size()), LoadFileFlags::kPreallocateIDs, progress,
                                       PersistentLockFlags::kLockNone) != 0)
            ErrorStringMsg("The scene file '%s' could not be opened.", m_ScenePath.c_str());
        // The scene's own objects wait in the awake queue for activation; the rest is integrated
        // through the queues.
        dynamic_array<int32_t> sceneIDs(kMemTempAlloc);
        sceneIDs.reserve(remembered.size());
        for (size_t position : remembered)
        {
            if (loadedIDs[position] != 0)
                sceneIDs.push_back(loadedIDs[position]);
        }
        ExtractActivationObjects(*manager, sceneIDs.data(), sceneIDs.size(), m_AwakeQueue,
                                 PersistentLockFlags::kLockNone);
    }
    PrepareLoadedObjectsForIntegration(m_Queues);

    {
        Mutex::AutoLock main(manager->GetMainMutex());
        manager->InsertPathName(m_ScenePath.c_str(), PathInsertMode::kCreate);
        if (!m_SharedAssetsPath.empty())
            manager->InsertPathName(m_SharedAssetsPath.c_str(), PathInsertMode::kCreate);
    }
    SetProgress(kLoadingProgressUpperBound);
}

bool LoadSceneOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    if (!LoadOperation::IntegrateTimeSliced(budgetMs))
        return false;
    // Until the loading thread has performed the load it is still filling the awake queue that
    // the GI step below reads (the loaded state, stored after the load, publishes the queue).
    const AsyncOperationState state = GetState();
    if (state != AsyncOperationState::kLoaded)
        return false;
    // Completion is reported one update after the integration finished.
    if (!m_ActivationDelayed && state == AsyncOperationState::kLoaded)
    {
        m_ActivationDelayed = true;
        return false;
    }
    // The scene's realtime GI data loads in slices of the same budget.
    IEnlighten* gi = GetIEnlighten();
    if (gi == nullptr)
        return true;
    LightmapSettings* settings = FindSceneLightmapSettings(m_AwakeQueue);
    return settings == nullptr ||
           gi->IntegrateSceneGI(budgetMs, m_SceneHandle, *settings, int32_t(m_LoadMode));
}

void LoadSceneOperation::AwakeSceneObjects()
{
    const bool additive =
        m_LoadMode == SceneLoadMode::kAdditive || m_LoadMode == SceneLoadMode::kAdditiveAwake;
    if (Services().registerSceneLevelManagers != nullptr)
        Services().registerSceneLevelManagers(m_Scene, m_AwakeQueue, !additive);
    const int32_t mode = int32_t(m_LoadMode);
    GlobalCallbacksGet()[kGlobalCallbackWillAwakeScene].InvokeAllWith<int32_t, AwakeFromLoadQueue&, int32_t>(
        m_SceneHandle, m_AwakeQueue, mode);
    m_AwakeQueue.SortAndAwakeAll();
    GlobalCallbacksGet()[kGlobalCallbackDidAwakeScene].InvokeAllWith<int32_t, AwakeFromLoadQueue&, int32_t>(
        m_SceneHandle, m_AwakeQueue, mode);
}

void LoadSceneOperation::ActivateLoadedScene()
{
    const LoadSceneServices& services = Services();
    if (services.sceneActivating != nullptr)
        services.sceneActivating();

    dynamic_array<Object*> kept(kMemTempAlloc);
    if (services.collectDontDestroyOnLoadObjects != nullptr)
    {
        dynamic_array<Object*> candidates(kMemTempAlloc);
        services.collectDontDestroyOnLoadObjects(candidates);
        for (Object* object : candidates)
        {
            if (object == nullptr || (object->GetHideFlags() & kKeepDuringUnloadHideFlag) != 0)
                continue;
            object->SetHideFlags(object->GetHideFlags() | kKeepDuringUnloadHideFlag);
            kept.push_back(object);
        }
    }

    InvokeLoadingState(true);
    if (IAudio* audio = GetAudioModule())
        audio->RefreshAfterLoad();
    // The scene being activated is not registered yet, so the unload leaves it alone.
    if (services.unloadSceneObjects != nullptr)
        services.unloadSceneObjects();

    for (Object* object : kept)
        object->SetHideFlags(object->GetHideFlags() & ~kKeepDuringUnloadHideFlag);

    if (services.resetInput != nullptr)
        services.resetInput();
    ReserveObjectTablesForIntegration(m_AwakeQueue.GetItemCount());
    m_AwakeQueue.RegisterAll();
    m_Activated = true;
    AwakeSceneObjects();
    if (services.cleanupAfterSceneLoad != nullptr)
        services.cleanupAfterSceneLoad();

    InvokeLoadingState(true);
    if (m_LoadMode != SceneLoadMode::kFirstScene && services.sendLevelWasLoaded != nullptr)
        services.sendLevelWasLoaded(m_BuildIndex);
    GlobalCallbacksGet()[kGlobalCallbackSceneLoaded].InvokeAll();
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidLoadScene();
}

void LoadSceneOperation::IntegrateMainThread()
{
    const LoadSceneServices& services = Services();
    if (services.sceneLoadStarted != nullptr)
        services.sceneLoadStarted(m_Scene);
    m_Queues.Free();
    InvokeLoadingState(true);
    switch (m_LoadMode)
    {
        case SceneLoadMode::kSingle:
        case SceneLoadMode::kFirstScene:
            ActivateLoadedScene();
            if (m_LoadMode == SceneLoadMode::kFirstScene)
            {
                InvokeLoadingState(true);
                if (Object* physics = GetManagerFromContext(kManagerPhysicsManager))
                    physics->AwakeFromLoad(kAwakeFromCode);
            }
            break;
        case SceneLoadMode::kAdditive:
        case SceneLoadMode::kAdditiveAwake:
            ReserveObjectTablesForIntegration(m_AwakeQueue.GetItemCount());
            m_AwakeQueue.RegisterAll();
            m_Activated = true;
            AwakeSceneObjects();
            InvokeLoadingState(true);
            break;
        default:
            // Not activated: the objects are entered into the object tables (so they are owned and
            // can be unloaded) but not awoken.
            ReserveObjectTablesForIntegration(m_AwakeQueue.GetItemCount());
            m_AwakeQueue.RegisterAll();
            m_Activated = true;
            break;
    }
    InvokeLoadingState(true);
    if (services.completeSceneLoad != nullptr)
        services.completeSceneLoad(m_Scene, m_LoadMode);
    InitializeOnLoadAfterSceneLoad(m_LoadMode);
    m_AwakeQueue.Clear();
    m_Queues.Free();
    SetProgress(1.0f);
}

LoadSceneOperation* CreateLoadSceneOperation(const char* scenePath, const char* sharedAssetsPath,
                                             int32_t buildIndex, SceneLoadMode mode)
{
    LoadSceneOperation* operation = NEW_WITH_LABEL(LoadSceneOperation, kMemFile)(kMemFile);
    operation->SetScenePath(scenePath != nullptr ? scenePath : "");
    operation->SetSharedAssetsPath(sharedAssetsPath != nullptr ? sharedAssetsPath : "");
    operation->SetBuildIndex(buildIndex);
    operation->SetLoadMode(mode);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
