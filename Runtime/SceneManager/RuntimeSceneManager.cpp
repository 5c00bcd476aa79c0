/*
 * Keeps the records of loading and loaded scenes and takes them from request to unload. A request
 * becomes a scene record and a queued load operation, which calls back through a table of service
 * functions to report its start, register level managers and complete. Records are reference
 * counted: the scenes array, the loading array and the operation hold a reference each, while the
 * stack of started loads holds none. A scene links its root transforms in an intrusive circular
 * list. One manager exists at a time; creating it installs the service tables and global
 * callbacks, and destroying it withdraws them before the object is deleted.
 */
#include "Runtime/SceneManager/RuntimeSceneManager.h"

#include <cstdio>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineSequences.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/UnloadUnusedAssetsOperation.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/UnusedAssetMarker.h"

// The integer parameter carries the build index. SendLevelWasLoaded must build its message data
// with the same parameter type.
MessageIdentifier kLevelWasLoadedMessage("OnLevelWasLoaded", kMessageSendToScripts,
                                         GetMessageParameterType(MessageParameterType::kInt));

namespace
{
// Set before the service tables are installed and cleared before the manager is deleted. The
// service functions that use it test it for null and then do nothing.
RuntimeSceneManager* g_SceneManager = nullptr;

// Takes what follows the last slash of either kind and cuts the last extension:
// "Levels/Boss.v2.unity" gives "Boss.v2". A name whose last dot is its first character, such as
// ".hidden", stays whole, and a path that ends in a slash gives an empty name.
core::string SceneNameFromPath(const char* path)
{
    const char* start = path;
    for (const char* c = path; *c != '\0'; ++c)
    {
        if (*c == '/' || *c == '\\')
            start = c + 1;
    }
    const char* end = start;
    const char* dot = nullptr;
    for (; *end != '\0'; ++end)
    {
        if (*end == '.')
            dot = end;
    }
    if (dot != nullptr && dot != start)
        end = dot;
    return core::string(start, size_t(end - start), kMemString);
}

// The transform services pass scenes as void pointers. The pointer must have been a DurezScene
// pointer when it was converted, since the cast checks nothing.
DurezScene* ToScene(void* scene)
{
    return static_cast<DurezScene*>(scene);
}

// ---- Managed notifications (skipped while the managed side has no such method) ----

// The core class table exists once the managed side is up; without it there is nobody to tell (and
// building it here would only log every missing row).
const CoreScriptingClasses* ManagedClasses()
{
    if (GetScriptingClassTableIfBuilt(GetCoreScriptingClassesModule()) == nullptr)
        return nullptr;
    return &GetCoreScriptingClasses();
}

void InvokeManaged(ScriptingMethodPtr method, const int32_t* values, size_t count)
{
    if (method == nullptr)
        return;
    // The values are added in array order, so callers must list them in the parameter order of the
    // managed method.
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    for (size_t i = 0; i < count; ++i)
        ScriptingArgumentsAddInt(invocation.arguments, values[i]);
    ScriptingInvocationInvoke(invocation, nullptr);
}

void ManagedActiveSceneChanged(DurezScene* previous, DurezScene* next)
{
    // Handle 0 stands for no scene, so the first activation reports 0 as the previous one.
    const int32_t values[2] = {previous != nullptr ? previous->GetHandle() : 0,
                               next != nullptr ? next->GetHandle() : 0};
    if (const CoreScriptingClasses* classes = ManagedClasses())
        InvokeManaged(classes->sceneManager_Internal_ActiveSceneChanged, values, 2);
}

void ManagedSceneUnloaded(int32_t handle)
{
    if (const CoreScriptingClasses* classes = ManagedClasses())
        InvokeManaged(classes->sceneManager_Internal_SceneUnloaded, &handle, 1);
}

// CompleteSceneLoad calls this directly, while the two functions above are run through global
// callbacks.
void ManagedSceneLoaded(int32_t handle, SceneLoadMode mode)
{
    const int32_t values[2] = {handle, int32_t(mode)};
    if (const CoreScriptingClasses* classes = ManagedClasses())
        InvokeManaged(classes->sceneManager_Internal_SceneLoaded, values, 2);
}

// Level managers are held by instance ID outside any serialized reference: keep them.
void MarkLevelManagers(UnusedAssetMarker* marker)
{
    if (g_SceneManager == nullptr || marker == nullptr)
        return;
    for (size_t i = 0; i < g_SceneManager->GetSceneCount(); ++i)
    {
        const DurezScene* scene = g_SceneManager->GetSceneAt(i);
        for (size_t slot = 0; slot < kSceneLevelManagerCount; ++slot)
            marker->MarkInstanceIDAsUsed(scene->GetLevelManager(slot));
    }
}

// Objects read from a scene file belong to their scene from activation on: they leave the
// persistent manager's mapping (the file keeps them, so the scene can be loaded again under new IDs)
// and lose the persistent bit, so that their roots join the scene's root list when they awake and a
// later single load unloads them.
void MakeSceneObjectsSceneOwned(int32_t sceneHandle, AwakeFromLoadQueue& queue, int32_t mode)
{
    (void)sceneHandle;
    (void)mode;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    size_t total = 0;
    for (size_t list = 0; list < kAwakeQueueListCount; ++list)
        total += queue.GetList(list).size();
    // The IDs are gathered first and handed over in one call. The reserved size counts every
    // queued item, an upper limit, because null and non-persistent objects are skipped.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    (void)ids.reserve(total);
    for (size_t list = 0; list < kAwakeQueueListCount; ++list)
    {
        for (const AwakeQueueItem& item : queue.GetList(list))
        {
            // An ID the batch has no room for is handed over alone rather than dropped.
            if (item.object == nullptr || !item.object->IsPersistent())
                continue;
            if (!ids.push_back(item.object->GetInstanceID()))
                manager->MakeObjectUnpersistent(item.object->GetInstanceID(), UnpersistMode::kKeepInFile);
        }
    }
    manager->MakeObjectsUnpersistent(ids.data(), ids.size(), UnpersistMode::kKeepInFile);
}

// ---- Transform seam ----

void SceneAddRootTransform(void* scene, Transform& transform)
{
    if (scene != nullptr)
        ToScene(scene)->AddRootTransform(transform);
}

// The mode makes no difference here: the root is unlinked and its scene pointer cleared in either
// case.
void SceneRemoveRootTransform(Transform& transform, TransformRootRemovalMode mode)
{
    (void)mode;
    DurezScene::RemoveRootTransform(transform);
}

void* ServiceSceneStackTop()
{
    return g_SceneManager != nullptr ? g_SceneManager->GetSceneStackTop() : nullptr;
}

void* ServiceActiveScene()
{
    return g_SceneManager != nullptr ? g_SceneManager->GetActiveScene() : nullptr;
}

// Filled by a lambda so that the table itself can be const. Its address is what gets installed, so
// it needs static lifetime.
const TransformSceneServices kTransformSceneServices = []
{
    TransformSceneServices services;
    services.addRootTransform = &SceneAddRootTransform;
    services.removeRootTransform = &SceneRemoveRootTransform;
    services.getSceneStackTop = &ServiceSceneStackTop;
    services.getActiveScene = &ServiceActiveScene;
    return services;
}();

// ---- Load-operation seam ----

void ServiceReleaseScene(DurezScene* scene)
{
    // Does not go through g_SceneManager, so an operation can still drop its reference once the
    // manager has been destroyed.
    if (scene != nullptr)
        scene->Release();
}

void ServiceSceneLoadStarted(DurezScene* scene)
{
    if (g_SceneManager != nullptr)
        g_SceneManager->SceneLoadStarted(scene);
}

void ServiceCompleteSceneLoad(DurezScene* scene, SceneLoadMode mode)
{
    if (g_SceneManager != nullptr)
        g_SceneManager->CompleteSceneLoad(scene, mode);
}

void ServiceRegisterLevelManagers(DurezScene* scene, AwakeFromLoadQueue& queue, bool install)
{
    if (g_SceneManager != nullptr)
        g_SceneManager->RegisterSceneLevelManagers(scene, queue, install);
}

void ServiceCollectDontDestroyOnLoad(dynamic_array<Object*>& output)
{
    if (g_SceneManager != nullptr)
        g_SceneManager->CollectDontDestroyOnLoadObjects(output);
}

void ServiceResetInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxis();
}

void ServiceReportTimings(int32_t buildIndex, float loadingMs, float mainThreadMs, float integrationMs,
                          float totalMs, const char* sceneName)
{
    GlobalCallbacksGet()[kGlobalCallbackSceneLoadTimings]
        .InvokeAllWith<int32_t, float, float, float, float, const char*>(buildIndex, loadingMs, mainThreadMs,
                                                                         integrationMs, totalMs, sceneName);
}

void ServiceMarkSceneFile(DurezScene* scene, const char* path)
{
    // The tag is the scene's handle. UnloadSceneContents and UnloadAllScenes use it later to
    // unload the files that were loaded for this scene.
    PersistentManager* manager = GetPersistentManagerPtr();
    if (scene != nullptr && manager != nullptr && path != nullptr)
        (void)manager->TagLoadedFileWithScene(path, scene->GetHandle());
}

void EngineUnloadScenes()
{
    if (g_SceneManager != nullptr)
        g_SceneManager->UnloadAllScenes();
}

// Load operations reach the manager through this table. DestroyRuntimeSceneManager compares its
// address to find out whether it is still the installed one.
const LoadSceneServices kLoadSceneServices = []
{
    LoadSceneServices services;
    services.releaseScene = &ServiceReleaseScene;
    services.markSceneFile = &ServiceMarkSceneFile;
    services.sceneLoadStarted = &ServiceSceneLoadStarted;
    services.completeSceneLoad = &ServiceCompleteSceneLoad;
    services.registerSceneLevelManagers = &ServiceRegisterLevelManagers;
    services.collectDontDestroyOnLoadObjects = &ServiceCollectDontDestroyOnLoad;
    services.unloadSceneObjects = &UnloadSceneObjects;
    services.cleanupAfterSceneLoad = &CleanupAfterSceneLoad;
    services.resetInput = &ServiceResetInput;
    services.sendLevelWasLoaded = &SendLevelWasLoaded;
    services.reportSceneLoadTimings = &ServiceReportTimings;
    return services;
}();

// After the manager is gone, operations that still hold scene records must be able to drop them.
const LoadSceneServices kReleaseOnlyServices = []
{
    LoadSceneServices services;
    services.releaseScene = &ServiceReleaseScene;
    return services;
}();

// Appends the game object, its components and its children's hierarchies.
void CollectHierarchy(Transform& transform, dynamic_array<Object*>& output)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        output.push_back(gameObject);
        for (const ComponentPair& pair : gameObject->GetComponentList())
        {
            if (pair.component != nullptr)
                output.push_back(pair.component);
        }
    }
    else
    {
        // Without a game object there is no component list to walk, so the transform is added by
        // itself.
        output.push_back(&transform);
    }
    // Parents come before their children, and one child's whole subtree comes before the next
    // child. The recursion goes as deep as the hierarchy.
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChild(i))
            CollectHierarchy(*child, output);
    }
}

} // namespace

// ---- DurezScene ----

DurezScene::DurezScene(MemLabelId label, int32_t handle, const char* path, const char* sharedAssetsPath,
                       const GUID& guid, int32_t buildIndex)
    : ThreadSharedObject(label), m_Handle(handle), m_Path(path != nullptr ? path : "", kMemString),
      m_Name(SceneNameFromPath(path != nullptr ? path : "")),
      m_SharedAssetsPath(sharedAssetsPath != nullptr ? sharedAssetsPath : "", kMemString), m_GUID(guid),
      m_BuildIndex(buildIndex)
{
    // An empty list is the head linked to itself, so adding and removing need no null checks. The
    // neighbours store the head's address, so a record must stay where it was built.
    m_Roots.previous = &m_Roots;
    m_Roots.next = &m_Roots;
}

// Each call unlinks the current first root, so the loop ends when the head points at itself again.
DurezScene::~DurezScene()
{
    // Roots that outlive the record no longer point at it.
    while (m_Roots.next != &m_Roots)
        RemoveRootTransform(*m_Roots.next->owner);
}

// Zero marks an empty slot. The manager objects are not destroyed here; DestroyLevelManagers does
// that before it calls this.
void DurezScene::ClearLevelManagers()
{
    for (int32_t& id : m_LevelManagers)
        id = 0;
}

// Appends at the end, so roots are listed in order of arrival. Unlinking first allows a transform
// that is already in this or another scene's list: it moves instead of being linked twice. The
// scene pointer is set last because the unlinking clears it.
void DurezScene::AddRootTransform(Transform& transform)
{
    RemoveRootTransform(transform);
    TransformSceneRootLink& link = transform.GetSceneRootLink();
    link.owner = &transform;
    link.previous = m_Roots.previous;
    link.next = &m_Roots;
    m_Roots.previous->next = &link;
    m_Roots.previous = &link;
    transform.SetSceneInternal(this);
}

// Needs no scene: the neighbours stored in the link are enough to close the gap, whichever list it
// is in. The scene pointer is cleared even when the transform was not linked.
void DurezScene::RemoveRootTransform(Transform& transform)
{
    TransformSceneRootLink& link = transform.GetSceneRootLink();
    if (link.IsLinked())
    {
        link.previous->next = link.next;
        link.next->previous = link.previous;
        link.previous = nullptr;
        link.next = nullptr;
    }
    transform.SetSceneInternal(nullptr);
}

// No count is stored, so the whole list is walked on each call.
size_t DurezScene::GetRootCount() const
{
    size_t count = 0;
    for (const TransformSceneRootLink* link = m_Roots.next; link != &m_Roots; link = link->next)
        ++count;
    return count;
}

// Appends without clearing the output. Code that unlinks or destroys roots takes this copy first,
// because the links change under a walk of the list itself.
void DurezScene::GetRoots(dynamic_array<Transform*>& output) const
{
    for (const TransformSceneRootLink* link = m_Roots.next; link != &m_Roots; link = link->next)
        output.push_back(link->owner);
}

// Moves all roots of the source to the end of this list by relinking the two ends of its chain.
// With A, B here and C, D in the source, the result is A, B, C, D and an empty source. The pass
// over the roots is needed only for their scene pointers.
void DurezScene::SpliceRootsFrom(DurezScene& source)
{
    // Joining a list to itself would end with the reset of the source below, which would lose its
    // roots.
    if (&source == this)
        return;
    for (TransformSceneRootLink* link = source.m_Roots.next; link != &source.m_Roots; link = link->next)
        link->owner->SetSceneInternal(this);
    // In an empty source the first link is the source's own head, which must not be tied into this
    // list.
    if (source.m_Roots.next == &source.m_Roots)
        return;
    TransformSceneRootLink* first = source.m_Roots.next;
    TransformSceneRootLink* last = source.m_Roots.previous;
    first->previous = m_Roots.previous;
    m_Roots.previous->next = first;
    last->next = &m_Roots;
    m_Roots.previous = last;
    // Without this reset the source would still reach the moved roots, and its destructor would
    // unlink them from their new scene.
    source.m_Roots.next = &source.m_Roots;
    source.m_Roots.previous = &source.m_Roots;
}

// ---- RuntimeSceneManager ----

RuntimeSceneManager::RuntimeSceneManager(MemLabelId label)
    : m_Label(label), m_Scenes(label), m_LoadingScenes(label), m_CompletedLoadStack(label)
{
    // Held apart from m_Scenes, so CanUnloadScene does not count it as another loaded scene and
    // UnloadAllScenes leaves it alone. It has no entry in the build settings, hence index -1.
    m_DontDestroyOnLoadScene = NEW_WITH_LABEL(DurezScene, label)(label, TakeNewRuntimeInstanceID(),
                                                                 kDontDestroyOnLoadSceneName, "", GUID(), -1);
    m_DontDestroyOnLoadScene->SetLoadingState(SceneLoadingState::kLoaded);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    for (DurezScene* scene : m_LoadingScenes)
        scene->Release();
    m_LoadingScenes.clear();
    // The level managers a scene was given (made for it when its data had none) are its own: they go
    // with it rather than outlive the manager. Already destroyed ones (the engine's clean-up) are gone
    // from the table and skipped.
    for (DurezScene* scene : m_Scenes)
        DestroyLevelManagers(*scene);
    for (DurezScene* scene : m_Scenes)
        scene->Release();
    m_Scenes.clear();
    // The stack holds no references, so there is nothing to release.
    m_CompletedLoadStack.clear();
    m_ActiveScene = nullptr;
    m_DontDestroyOnLoadScene->Release();
    m_DontDestroyOnLoadScene = nullptr;
}

bool RuntimeSceneManager::IsInScenes(const DurezScene* scene) const
{
    if (scene == nullptr)
        return false;
    for (const DurezScene* entry : m_Scenes)
    {
        if (entry == scene)
            return true;
    }
    return false;
}

// Removes the first match and keeps the order of the rest. The release flag tells whether the
// array owned a reference: true for m_Scenes and m_LoadingScenes, false for the completed-load
// stack. The entry is erased before the release, which may destroy the record.
void RuntimeSceneManager::RemoveFrom(dynamic_array<DurezScene*>& array, DurezScene* scene, bool release)
{
    for (size_t i = 0; i < array.size(); ++i)
    {
        if (array[i] == scene)
        {
            array.erase(array.begin() + i);
            if (release)
                scene->Release();
            return;
        }
    }
}

// The scene for objects kept across loads is not in m_Scenes, so it is compared separately. An
// unknown handle gives null.
DurezScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    for (DurezScene* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    if (m_DontDestroyOnLoadScene->GetHandle() == handle)
        return m_DontDestroyOnLoadScene;
    return nullptr;
}

// While no scene has been made active, as during a first load, the scene whose load started last
// stands in for it. The result is null when there is none.
DurezScene* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetSceneStackTop();
}

DurezScene* RuntimeSceneManager::GetSceneStackTop() const
{
    return m_CompletedLoadStack.empty() ? nullptr : m_CompletedLoadStack.back();
}

int32_t RuntimeSceneManager::GetActiveSceneHandle() const
{
    const DurezScene* scene = GetActiveScene();
    return scene != nullptr ? scene->GetHandle() : 0;
}

// An index other than -1 decides alone, and the name is then ignored. With -1 the name is looked
// up in asset bundles first and in the build settings after that. Callers must test found before
// they use the paths.
SceneLoadInfo RuntimeSceneManager::ResolveSceneLoadInfo(const char* name, int32_t buildIndex) const
{
    SceneLoadInfo info;
    const core::string sceneName(name != nullptr ? name : "", kMemString);
    int32_t index = buildIndex;
    if (index == -1)
    {
        if (IAssetBundle* bundles = GetIAssetBundle(); bundles != nullptr && !sceneName.empty())
        {
            // Once a bundle knows the scene, its answer is final: if its files are not registered,
            // the build settings are not tried.
            if (bundles->GetScenePaths(sceneName.c_str(), info.scenePath, info.assetPath,
                                       info.sharedAssetsPath))
            {
                PersistentManager* manager = GetPersistentManagerPtr();
                if (manager != nullptr)
                {
                    // Held over both lookups. They only search for the paths without adding them,
                    // and both the scene file and its shared assets must be known already.
                    Mutex::AutoLock lock(manager->GetMainMutex());
                    info.found =
                        manager->InsertPathName(info.assetPath.c_str(), PathInsertMode::kFindOnly) >= 0 &&
                        manager->InsertPathName(info.sharedAssetsPath.c_str(), PathInsertMode::kFindOnly) >=
                            0;
                }
                return info;
            }
            // The failed search may have written to these, and they must not leak into the result
            // of the build-settings search.
            info.scenePath.clear();
            info.assetPath.clear();
            info.sharedAssetsPath.clear();
        }
        const BuildSettings* settings = GetBuildSettingsPtr();
        if (settings == nullptr || sceneName.empty())
            return info;
        index = settings->GetSceneBuildIndex(sceneName);
        if (index < 0)
            return info;
    }
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Also rejects negative indices other than -1: -2 skips the name search above and ends here.
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (settings == nullptr || index < 0 || size_t(index) >= settings->scenes.size())
        return info;
    info.scenePath = settings->scenes[size_t(index)];
    info.assetPath = settings->GetLevelFileName(index);
    // An entry without its level file cannot be loaded.
    if (info.assetPath.empty())
        return info;
    char shared[48];
    // Index 3 gives "sharedassets3.assets". The fixed text takes 19 characters and the index at
    // most 10 digits, so the buffer is large enough.
    std::snprintf(shared, sizeof(shared), "sharedassets%d.assets", index);
    info.sharedAssetsPath.assign(shared);
    info.buildIndex = index;
    info.found = true;
    return info;
}

// Resolves the request and passes it to LoadSceneAsync. A request that cannot be resolved is
// logged and gives null, without a scene record having been made.
LoadSceneOperation* RuntimeSceneManager::LoadSceneAsyncByNameOrIndex(const char* name, int32_t buildIndex,
                                                                     bool additive,
                                                                     bool mustCompleteNextFrame)
{
    const SceneLoadInfo info = ResolveSceneLoadInfo(name, buildIndex);
    if (info.found)
    {
        return LoadSceneAsync(info.scenePath.c_str(), info.assetPath.c_str(), info.sharedAssetsPath.c_str(),
                              GUID(), info.buildIndex,
                              additive ? SceneLoadMode::kAdditive : SceneLoadMode::kSingle,
                              mustCompleteNextFrame);
    }
    // Follows the priority of the lookup: a build index of zero or more is reported first, even if
    // a name was passed too.
    if (buildIndex >= 0)
    {
        ErrorStringMsg(
            "Scene with build index: %d couldn't be loaded because it has not been added to the build "
            "settings.\nTo add a scene to the build settings use the menu File->Build Settings...",
            buildIndex);
    }
    else if (name != nullptr && name[0] != '\0')
    {
        ErrorStringMsg(
            "Scene '%s' couldn't be loaded because it has not been added to the build settings or the "
            "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu "
            "File->Build Settings...",
            name);
    }
    else
    {
        ErrorStringMsg("Cannot load scene: Invalid scene name (empty string) and invalid build index %d",
                       buildIndex);
    }
    return nullptr;
}

// Creates the scene record at once, so the caller can have the scene while its loading is still to
// come. A missing file or handle gives null before anything is created. The caller owns a
// reference to the returned operation and must release it, as LoadScene does.
LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const char* scenePath, const char* assetPath,
                                                        const char* sharedAssetsPath, const GUID& guid,
                                                        int32_t buildIndex, SceneLoadMode mode,
                                                        bool mustCompleteNextFrame, DurezScene** outScene)
{
    if (outScene != nullptr)
        *outScene = nullptr;
    if (assetPath == nullptr || assetPath[0] == '\0')
    {
        ErrorString("Cannot load scene: the scene has no file to load.");
        return nullptr;
    }
    const int32_t handle = TakeNewRuntimeInstanceID();
    if (handle == kInstanceIDNone)
        return nullptr;
    DurezScene* scene =
        NEW_WITH_LABEL(DurezScene, m_Label)(m_Label, handle, scenePath, sharedAssetsPath, guid, buildIndex);
    // The reference from creation passes to this array. The two Retain calls below give the
    // operation and the loading array one each, so any of the three can let go first.
    m_Scenes.push_back(scene);
    if (outScene != nullptr)
        *outScene = scene;

    LoadSceneOperation* operation = NEW_WITH_LABEL(LoadSceneOperation, kMemFile)(kMemFile);
    scene->Retain();
    operation->SetScene(scene);
    operation->SetSceneHandle(handle);
    operation->SetScenePath(assetPath);
    operation->SetSharedAssetsPath(sharedAssetsPath != nullptr ? sharedAssetsPath : "");
    operation->SetBuildIndex(buildIndex);
    operation->SetLoadMode(mode);
    operation->SetMustCompleteNextFrame(mustCompleteNextFrame);
    operation->SetName(scene->GetName().c_str());
    scene->SetLoadingState(SceneLoadingState::kLoading);
    scene->Retain();
    m_LoadingScenes.push_back(scene);
    // Queued once the operation is filled in and the scene is in the loading array, because the
    // preload manager may run it from here on.
    GetPreloadManager().AddToQueue(operation);

    // A single load replaces what was there and can leave assets without users, so a clean-up is
    // requested after the load has been queued. Its result is not needed here, so its reference is
    // dropped at once.
    if (mode == SceneLoadMode::kSingle || mode == SceneLoadMode::kSingleWithoutActivation)
    {
        if (UnloadUnusedAssetsOperation* unload = CreateUnloadUnusedAssetsOperation(true, false))
            unload->Release();
    }
    return operation;
}

void RuntimeSceneManager::LoadScene(const char* scenePath, const char* assetPath,
                                    const char* sharedAssetsPath, const GUID& guid, int32_t buildIndex,
                                    SceneLoadMode mode, bool mustCompleteNextFrame, DurezScene** outScene)
{
    LoadSceneOperation* operation = LoadSceneAsync(scenePath, assetPath, sharedAssetsPath, guid, buildIndex,
                                                   mode, mustCompleteNextFrame, outScene);
    if (operation == nullptr)
        return;
    // Waits for every queued operation, not just this one, so loads requested earlier are
    // completed by this call as well.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
}

bool RuntimeSceneManager::CreateEmptySceneAndSetActive()
{
    const int32_t handle = TakeNewRuntimeInstanceID();
    if (handle == kInstanceIDNone)
        return false;
    DurezScene* scene = NEW_WITH_LABEL(DurezScene, m_Label)(m_Label, handle, "", "", GUID(), -1);
    m_Scenes.push_back(scene);
    // An empty queue offers no level managers, so a default one is made for each registered class.
    // They are not installed by this call because SetActiveScene does it below.
    AwakeFromLoadQueue empty(kMemTempAlloc);
    RegisterSceneLevelManagers(scene, empty, false);
    // Must come before SetActiveScene, which refuses a scene that is not loaded.
    scene->SetLoadingState(SceneLoadingState::kLoaded);
    return SetActiveScene(scene);
}

// Puts the scene's managers into consecutive slots of the manager context. An ID that finds no
// object leaves the manager already in that slot in place.
void RuntimeSceneManager::InstallLevelManagers(DurezScene& scene)
{
    for (size_t i = 0; i < kSceneLevelManagerCount; ++i)
    {
        if (Object* manager = InstanceIDMapFind(scene.GetLevelManager(i)))
            SetManagerInContext(kSceneLevelManagerFirstSlot + int32_t(i), manager);
    }
}

// Also returns false when the scene is already active, so false does not have to mean failure. In
// each refused case nothing changes and no callback runs.
bool RuntimeSceneManager::SetActiveScene(DurezScene* scene)
{
    if (scene == nullptr || !scene->IsLoaded() || scene == m_ActiveScene)
        return false;
    if (scene != m_DontDestroyOnLoadScene && !IsInScenes(scene))
        return false;
    DurezScene* previous = m_ActiveScene;
    // The scene and its level managers are switched before the callbacks run, so a listener that
    // asks for the active scene gets the new one.
    m_ActiveScene = scene;
    InstallLevelManagers(*scene);
    GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged].InvokeAllWith<DurezScene*, DurezScene*>(previous,
                                                                                                    scene);
    return true;
}

// Accepts a game object or one of its components. Other objects, and components without a game
// object, give false without a message.
bool RuntimeSceneManager::MoveToDontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = dynamic_cast<GameObject*>(object);
    if (gameObject == nullptr)
    {
        if (Component* component = dynamic_cast<Component*>(object))
            gameObject = component->GetGameObjectPtr();
    }
    if (gameObject == nullptr)
        return false;
    Transform* transform = dynamic_cast<Transform*>(GameObjectGetTransform(*gameObject));
    if (transform == nullptr)
        return false;
    // Scenes list root transforms only, and a child belongs to the hierarchy of its root, so it
    // cannot be moved alone.
    if (transform->GetParent() != nullptr)
    {
        WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    DurezScene::RemoveRootTransform(*transform);
    m_DontDestroyOnLoadScene->AddRootTransform(*transform);
    // Sent after the move, so listeners find the object in its new scene.
    GlobalCallbacksGet()[kGlobalCallbackSceneRootAdded].InvokeAllWith<GameObject*>(gameObject);
    return true;
}

bool RuntimeSceneManager::CanUnloadScene(DurezScene* scene) const
{
    if (!IsInScenes(scene))
        return false;
    switch (scene->GetLoadingState())
    {
        case SceneLoadingState::kNotLoaded:
            return true;
        case SceneLoadingState::kLoading:
        case SceneLoadingState::kUnloading:
            return false;
        case SceneLoadingState::kLoaded:
            break;
    }
    // A scene that is still loading does not count: with one loaded and one loading scene,
    // unloading the loaded one is refused.
    for (const DurezScene* other : m_Scenes)
    {
        if (other != scene && other->IsLoaded())
            return true;
    }
    ErrorStringMsg("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                   "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                   scene->GetPath().c_str(), scene->GetBuildIndex());
    return false;
}

bool RuntimeSceneManager::UnloadSceneInternal(DurezScene* scene)
{
    if (!CanUnloadScene(scene))
        return false;
    // Set before the contents go, so code that runs during the destruction sees the scene as not
    // loaded, and a nested request to unload it is refused.
    scene->SetLoadingState(SceneLoadingState::kUnloading);
    UnloadSceneContents(scene);
    // Releases the array's reference, which may be the last one. Callers must not use the pointer
    // after a successful unload.
    RemoveFrom(m_Scenes, scene, true);
    return true;
}

void RuntimeSceneManager::DestroyRoots(DurezScene& scene)
{
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene.GetRoots(roots);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(roots.size());
    for (Transform* root : roots)
    {
        GameObject* gameObject = root->GetGameObjectPtr();
        // The ID of the game object is preferred, since destroying it takes the transform and the
        // other components along.
        ids.push_back(gameObject != nullptr ? gameObject->GetInstanceID() : root->GetInstanceID());
    }
    // A destruction may take other roots with it (their messages), so each is looked up again.
    for (int32_t id : ids)
        DestroyObjectImmediately(InstanceIDMapFind(id));
}

void RuntimeSceneManager::DestroyLevelManagers(DurezScene& scene)
{
    for (size_t i = 0; i < kSceneLevelManagerCount; ++i)
    {
        if (Object* manager = InstanceIDMapFind(scene.GetLevelManager(i)))
        {
            // Taken out of the manager context before it is destroyed, so the context does not
            // keep a pointer to a dead object.
            GameManagerRemoveFromContext(manager);
            DestroyObjectImmediately(manager);
        }
    }
    // With the slots at zero, a later call for the same scene has nothing left to destroy.
    scene.ClearLevelManagers();
}

// Empties the scene but leaves its record in m_Scenes for the caller to remove. The order matters:
// another scene becomes active first, then the roots are destroyed, then listeners are told. The
// level managers go after that, so they still exist while the objects and listeners before them
// run.
void RuntimeSceneManager::UnloadSceneContents(DurezScene* scene)
{
    if (scene == nullptr)
        return;
    if (scene == m_ActiveScene)
    {
        DurezScene* next = nullptr;
        // The first other loaded scene in the order of the array becomes active. One that is still
        // loading is passed over.
        for (DurezScene* other : m_Scenes)
        {
            if (other != scene && other->IsLoaded())
            {
                next = other;
                break;
            }
        }
        // No other loaded scene: nothing is active rather than a scene on its way out.
        if (next == nullptr || !SetActiveScene(next))
            m_ActiveScene = nullptr;
    }
    DestroyRoots(*scene);
    GlobalCallbacksGet()[kGlobalCallbackSceneUnloaded].InvokeAllWith<int32_t>(scene->GetHandle());
    DestroyLevelManagers(*scene);
    // The scene's objects are its own (not persistent): the files loaded for it are not needed now.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadFilesTaggedWithScene(scene->GetHandle());
    scene->SetLoadingState(SceneLoadingState::kNotLoaded);
}

bool RuntimeSceneManager::MergeScenes(DurezScene* source, DurezScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination || !IsInScenes(source) ||
        (!IsInScenes(destination) && destination != m_DontDestroyOnLoadScene))
    {
        ErrorString("Cannot merge scenes: both scenes must be loaded and different.");
        return false;
    }
    // The roots move before the unload, so DestroyRoots finds none left in the source and the
    // objects live on in the destination.
    destination->SpliceRootsFrom(*source);
    GlobalCallbacksGet()[kGlobalCallbackScenesMerged].InvokeAllWith<DurezScene*, DurezScene*>(source,
                                                                                              destination);
    return UnloadSceneInternal(source);
}

void RuntimeSceneManager::UnloadAllScenes()
{
    // Listeners are told in a pass of their own, while the scenes are still in the array and their
    // level managers exist.
    for (DurezScene* scene : m_Scenes)
    {
        const SceneLoadingState state = scene->GetLoadingState();
        if (state == SceneLoadingState::kLoaded || state == SceneLoadingState::kUnloading)
            GlobalCallbacksGet()[kGlobalCallbackSceneUnloaded].InvokeAllWith<int32_t>(scene->GetHandle());
    }
    dynamic_array<DurezScene*> kept(m_Label);
    dynamic_array<DurezScene*> dropped(kMemTempAlloc);
    for (DurezScene* scene : m_Scenes)
    {
        // A loading scene stays, because its operation is still under way and will complete it
        // later.
        if (scene->GetLoadingState() == SceneLoadingState::kLoading)
        {
            kept.push_back(scene);
            continue;
        }
        dropped.push_back(scene);
    }
    // The array is replaced and the active scene cleared before anything is destroyed, so code
    // that runs meanwhile finds no scene that is on its way out.
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
    for (DurezScene* scene : dropped)
    {
        const SceneLoadingState state = scene->GetLoadingState();
        if (state == SceneLoadingState::kLoaded || state == SceneLoadingState::kUnloading)
        {
            DestroyLevelManagers(*scene);
            dynamic_array<Transform*> roots(kMemTempAlloc);
            scene->GetRoots(roots);
            // Roots are only unlinked here, unlike in UnloadSceneContents, which destroys them.
            // The objects remain, without a scene.
            for (Transform* root : roots)
                DurezScene::RemoveRootTransform(*root);
            if (PersistentManager* manager = GetPersistentManagerPtr())
                manager->UnloadFilesTaggedWithScene(scene->GetHandle());
        }
        scene->Release();
    }
}

void RuntimeSceneManager::AbandonLoadingScenes()
{
    dynamic_array<DurezScene*> loading(kMemTempAlloc);
    // Empties the member first, so code that runs while the contents are unloaded finds no scene
    // listed as loading.
    loading.swap(m_LoadingScenes);
    for (DurezScene* scene : loading)
    {
        // The scenes array's reference keeps the record alive while its contents go.
        scene->Release();
        if (IsInScenes(scene))
        {
            // The stack holds no reference, and GetActiveScene falls back on its top, so the entry
            // must go before the scene's contents and record do.
            RemoveFromStack(scene);
            UnloadSceneContents(scene);
            RemoveFrom(m_Scenes, scene, true);
        }
    }
    // The swap may have left the member with the temporary memory label, so it gets a new array
    // with the manager's own.
    m_LoadingScenes = dynamic_array<DurezScene*>(m_Label);
}

void RuntimeSceneManager::RemoveFromStack(DurezScene* scene)
{
    RemoveFrom(m_CompletedLoadStack, scene, false);
}

// Takes no reference, so the entry must be removed before the record can go. CompleteSceneLoad and
// AbandonLoadingScenes do this.
void RuntimeSceneManager::SceneLoadStarted(DurezScene* scene)
{
    if (scene != nullptr)
        m_CompletedLoadStack.push_back(scene);
}

void RuntimeSceneManager::CompleteSceneLoad(DurezScene* scene, SceneLoadMode mode)
{
    if (scene == nullptr)
        return;
    // Held for the duration: the loading array's reference may be the last one.
    scene->Retain();
    // Set before SetActiveScene is called below, which accepts loaded scenes only.
    scene->SetLoadingState(SceneLoadingState::kLoaded);
    RemoveFrom(m_LoadingScenes, scene, true);
    // The top is the scene whose load started last. If loads finish in another order, the entry is
    // searched for instead.
    if (!m_CompletedLoadStack.empty() && m_CompletedLoadStack.back() == scene)
        m_CompletedLoadStack.pop_back();
    else
        RemoveFromStack(scene);
    // An additive load leaves the current active scene alone. The new scene takes over only when
    // none is active.
    if (m_ActiveScene == nullptr && IsInScenes(scene))
        SetActiveScene(scene);
    ManagedSceneLoaded(scene->GetHandle(), mode);
    scene->Release();
}

// Fills the scene's level-manager slots in two passes: the first takes managers that came with the
// scene's data, the second makes a default one for each class still without. If the data holds
// several of a class, the first in the queue is used and the others are reported.
void RuntimeSceneManager::RegisterSceneLevelManagers(DurezScene* scene, AwakeFromLoadQueue& queue,
                                                     bool installAsManagers)
{
    if (scene == nullptr)
        return;
    scene->ClearLevelManagers();
    const RuntimeTypeRecord* types[kSceneLevelManagerCount] = {};
    bool assigned[kSceneLevelManagerCount] = {};
    for (size_t i = 0; i < kSceneLevelManagerCount; ++i)
    {
        // Level-manager classes that are not registered have no manager at all.
        types[i] = FindRuntimeTypeByName(kSceneLevelManagerClassNames[i]);
        if (types[i] == nullptr)
            continue;
        for (const AwakeQueueItem& item : queue.GetList(0))
        {
            // The type noted in the queue item is preferred, with the object's own type as
            // fallback. An item with neither is skipped below.
            const RuntimeTypeRecord* type =
                item.type != nullptr ? item.type
                                     : (item.object != nullptr ? item.object->GetRuntimeType() : nullptr);
            if (type == nullptr || !type->IsDerivedFrom(types[i]))
                continue;
            if (assigned[i])
            {
                ErrorStringMsg("Multiple managers are loaded of type: %s", types[i]->className);
                continue;
            }
            assigned[i] = true;
            scene->SetLevelManager(i, item.object != nullptr ? item.object->GetInstanceID() : 0);
        }
    }
    for (size_t i = 0; i < kSceneLevelManagerCount; ++i)
    {
        if (types[i] == nullptr || assigned[i])
            continue;
        Object* manager = ProduceObjectFromType(nullptr, types[i], 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
        {
            ErrorStringMsg("The level manager %s could not be created.", types[i]->className);
            continue;
        }
        // A manager made here has no serialized data, so it gets its default values before it is
        // awakened.
        manager->Reset();
        manager->AwakeFromLoad(kAwakeFromCode);
        manager->SetName(types[i]->className);
        scene->SetLevelManager(i, manager->GetInstanceID());
    }
    if (installAsManagers)
        InstallLevelManagers(*scene);
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(dynamic_array<Object*>& output) const
{
    dynamic_array<Transform*> roots(kMemTempAlloc);
    m_DontDestroyOnLoadScene->GetRoots(roots);
    for (Transform* root : roots)
        CollectHierarchy(*root, output);
}

// ---- The instance ----

RuntimeSceneManager* CreateRuntimeSceneManager()
{
    // A second call returns the existing manager, so the callbacks below are not registered twice.
    if (g_SceneManager != nullptr)
        return g_SceneManager;
    g_SceneManager = NEW_WITH_LABEL(RuntimeSceneManager, kMemSceneManager)(kMemSceneManager);
    InstallTransformSceneServices(&kTransformSceneServices);
    InstallLoadSceneServices(&kLoadSceneServices);
    SetEngineUnloadScenesFunction(&EngineUnloadScenes);
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    // The type lists given here match those at the InvokeAllWith calls and at the unregistration.
    // A change to one has to be made in all of them.
    callbacks[kGlobalCallbackActiveSceneChanged].RegisterWith<DurezScene*, DurezScene*>(
        &ManagedActiveSceneChanged);
    callbacks[kGlobalCallbackSceneUnloaded].RegisterWith<int32_t>(&ManagedSceneUnloaded);
    callbacks[kGlobalCallbackGarbageCollection].RegisterWith<UnusedAssetMarker*>(&MarkLevelManagers);
    callbacks[kGlobalCallbackWillAwakeScene].RegisterWith<int32_t, AwakeFromLoadQueue&, int32_t>(
        &MakeSceneObjectsSceneOwned);
    return g_SceneManager;
}

void DestroyRuntimeSceneManager()
{
    if (g_SceneManager == nullptr)
        return;
    // The callbacks are removed before the manager is deleted, so destroying its scenes is no
    // longer reported to managed code.
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    callbacks[kGlobalCallbackActiveSceneChanged].UnregisterWith<DurezScene*, DurezScene*>(
        &ManagedActiveSceneChanged);
    callbacks[kGlobalCallbackSceneUnloaded].UnregisterWith<int32_t>(&ManagedSceneUnloaded);
    callbacks[kGlobalCallbackGarbageCollection].UnregisterWith<UnusedAssetMarker*>(&MarkLevelManagers);
    callbacks[kGlobalCallbackWillAwakeScene].UnregisterWith<int32_t, AwakeFromLoadQueue&, int32_t>(
        &MakeSceneObjectsSceneOwned);
    SetEngineUnloadScenesFunction(nullptr);
    // If another table has been installed meanwhile, it is left in place.
    if (GetLoadSceneServices() == &kLoadSceneServices)
        InstallLoadSceneServices(&kReleaseOnlyServices);
    InstallTransformSceneServices(nullptr);
    RuntimeSceneManager* manager = g_SceneManager;
    // Cleared before the deletion, because the destructor destroys level managers. A service
    // called from there finds no manager instead of a half-destroyed one.
    g_SceneManager = nullptr;
    DeleteWithLabel(manager, kMemSceneManager);
}

RuntimeSceneManager* GetSceneManagerPtr()
{
    return g_SceneManager;
}

// Creates the manager on demand, with its services and callbacks. Code that only wants to know
// whether one exists must use GetSceneManagerPtr.
RuntimeSceneManager& GetSceneManager()
{
    return *CreateRuntimeSceneManager();
}

void SendLevelWasLoaded(int32_t buildIndex)
{
    // The IDs are collected before the first message is sent, because a script that receives it
    // may create or destroy game objects. Each ID is looked up again at its turn, destroyed
    // objects are skipped, and objects created meanwhile are not told.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindAllObjectIDsOfType(GameObject::GetClassRuntimeType(), ids, ObjectSortMode::kByInstanceID);
    for (int32_t id : ids)
    {
        GameObject* gameObject = dynamic_cast<GameObject*>(InstanceIDMapFind(id));
        // Tested just before sending, so an object that an earlier receiver deactivated gets no
        // message.
        if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
            continue;
        MessageData data(buildIndex, GetMessageParameterType(MessageParameterType::kInt));
        GameObjectSendMessage(*gameObject, kLevelWasLoadedMessage, data);
    }
}

int32_t SceneManagerGetActiveSceneHandle()
{
    const RuntimeSceneManager* manager = GetSceneManagerPtr();
    return manager != nullptr ? manager->GetActiveSceneHandle() : 0;
}
