#include "Runtime/Export/BindingHelpers.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/ComponentQuery.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringUtility.h"
#include "ScriptingRuntime/List.h"

namespace
{
core::string WithSlashes(const char* path)
{
    core::string result(path != nullptr ? path : "");
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] == '\\')
            result[i] = '/';
    return result;
}

// The object of a resource entry, loaded on demand with its dependencies, and its wrapper (null
// when it has none).
ScriptingObjectPtr ResolveResourceEntry(ResourceManager& manager, int32_t instanceID, Object*& object)
{
    object = ObjectFromInstanceID(instanceID);
    if (object == nullptr)
        return nullptr;
    manager.PreloadDependencies(instanceID);
    object = ObjectFromInstanceID(instanceID);
    return object != nullptr ? ManagedObjectForNative(object) : nullptr;
}

bool WrapperIsOfClass(ScriptingObjectPtr wrapper, ScriptingClassPtr klass)
{
    return klass != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass);
}

// The first component of the type on the game object (self only, inactive included).
ScriptingObjectPtr ComponentOfType(Object& object, ScriptingObjectPtr systemType,
                                   ScriptingExceptionPtr* exception)
{
    ComponentQuery query;
    query.gameObject = static_cast<GameObject*>(&object);
    query.systemType = systemType;
    query.singleResult = true;
    query.recursive = false;
    query.includeInactive = true;
    query.direction = ComponentQueryDirection::kDownward;
    query.useSearchTypeAsArrayElementType = true;
    return GetComponentsImplementation(query, exception);
}

DurezScene* SceneOfHandle(int32_t handle)
{
    RuntimeSceneManager* manager = handle != 0 ? GetSceneManagerPtr() : nullptr;
    return manager != nullptr ? manager->GetSceneByHandle(handle) : nullptr;
}

// The generic list as the scene helper sees it: item array, size, version.
struct ListFields
{
    scripting::Array* items;
    int32_t size;
    int32_t version;
};
} // namespace

bool ResourcePathInFolder(std::string_view path, std::string_view folder)
{
    if (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    if (path.size() < folder.size())
        return false;
    if (folder.empty())
        return true;
    for (size_t i = 0; i < folder.size(); ++i)
        if (ToLowerAscii(path[i]) != ToLowerAscii(folder[i]) && path[i] != '/')
            return false;
    if (path.size() == folder.size())
        return true;
    return path[folder.size()] == '/' || folder.back() == '/';
}

bool CheckPlayableGraphValid(const HPlayableGraph& graph)
{
    if (PlayableHandleIsValid(graph))
        return true;
    if (PlayableHandleIsNull(graph))
        ThrowNullReferenceWithMessage("The PlayableGraph is null.");
    ThrowArgumentException("The PlayableGraph is invalid. It has either been Disposed or was never created.");
}

bool CheckPlayableOutputValid(const HPlayableOutput& output)
{
    if (PlayableHandleIsValid(output))
        return true;
    if (PlayableHandleIsNull(output))
        ThrowNullReferenceWithMessage("The PlayableOutput is null.");
    ThrowArgumentException(
        "The PlayableOutput is invalid. It has either been Disposed or was never created.");
}

bool CheckPlayableValid(const HPlayable& playable, bool nullAllowed)
{
    if (PlayableHandleIsValid(playable))
        return true;
    if (!PlayableHandleIsNull(playable))
        ThrowArgumentException("The Playable is invalid. It has either been Disposed or was never created.");
    if (nullAllowed)
        return true;
    ThrowArgumentNullException("The Playable is null.");
}

bool PlayableBelongsToGraph(const HPlayableGraph& graph, const HPlayable& playable)
{
    CheckPlayableGraphValid(graph);
    CheckPlayableValid(playable, false);
    return playable.Resolve()->GetGraph() == graph.Resolve();
}

bool PlayableCanChangeInputs(const HPlayable& playable)
{
    const Playable* node = playable.Resolve();
    return node != nullptr && (node->GetLocks() & kPlayableInputsLocked) == 0;
}

bool PlayableCanSetWeights(const HPlayable& playable)
{
    const Playable* node = playable.Resolve();
    return node != nullptr && (node->GetLocks() & kPlayableWeightsLocked) == 0;
}

bool PlayableGraphConnectChecked(const HPlayableGraph& graph, const HPlayable& source, int32_t sourcePort,
                                 const HPlayable& destination, int32_t destinationPort)
{
    CheckPlayableGraphValid(graph);
    CheckPlayableValid(source, true);
    CheckPlayableValid(destination, false);
    PlayableGraph* record = graph.Resolve();
    Playable* from = source.Resolve();
    Playable* to = destination.Resolve();
    // A playable of another graph never reaches this graph's nodes.
    if ((from != nullptr && from->GetGraph() != record) || to->GetGraph() != record)
    {
        ErrorString("Cannot connect playables of another PlayableGraph.");
        return false;
    }
    if (!PlayableCanChangeInputs(destination))
    {
        ErrorString("Cannot change inputs on playables where canChangeInputs is false.");
        return false;
    }
    return record->Connect(from, sourcePort, to, destinationPort);
}

void PlayableSetInputWeightFromIndexChecked(const HPlayable& playable, int32_t index, float weight)
{
    CheckPlayableValid(playable, false);
    if (!PlayableCanSetWeights(playable))
    {
        ErrorString("Cannot change weights on playables where canSetWeights is false.");
        return;
    }
    playable.Resolve()->SetInputWeight(index, weight);
}

ScriptingObjectPtr ResourcesLoadHelper(const char* path, ScriptingObjectPtr systemType,
                                       ScriptingExceptionPtr* exception)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    core::string lowered = WithSlashes(path);
    for (size_t i = 0; i < lowered.size(); ++i)
        lowered[i] = ToLowerAscii(lowered[i]);
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr)
        return nullptr;
    const ResourceManager::Range range = manager->GetPathRange(lowered);
    for (auto it = range.first; it != range.second; ++it)
    {
        Object* object = nullptr;
        ScriptingObjectPtr wrapper = ResolveResourceEntry(*manager, it->second.GetInstanceID(), object);
        if (wrapper == nullptr)
            continue;
        if (WrapperIsOfClass(wrapper, klass))
            return wrapper;
        if (object->Is<GameObject>())
        {
            ScriptingExceptionPtr failure = nullptr;
            ScriptingObjectPtr component = ComponentOfType(*object, systemType, &failure);
            if (failure != nullptr)
            {
                if (exception != nullptr)
                    *exception = failure;
                return nullptr;
            }
            if (component != nullptr)
                return component;
        }
    }
    return nullptr;
}

void ResourcesLoadAllHelper(dynamic_array<int32_t>& result, const char* folder, ScriptingObjectPtr systemType,
                            ScriptingExceptionPtr* exception)
{
    result.clear();
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    const core::string slashed = WithSlashes(folder);
    const std::string_view folderView(slashed.c_str(), slashed.size());
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr)
        return;
    const ResourceManager::Range all = manager->GetAll();
    for (auto it = all.first; it != all.second; ++it)
    {
        if (!ResourcePathInFolder(std::string_view(it->first.c_str(), it->first.size()), folderView))
            continue;
        const int32_t instanceID = it->second.GetInstanceID();
        Object* object = nullptr;
        ScriptingObjectPtr wrapper = ResolveResourceEntry(*manager, instanceID, object);
        if (wrapper == nullptr)
            continue;
        if (WrapperIsOfClass(wrapper, klass))
        {
            result.push_back(instanceID);
            continue;
        }
        if (object->Is<GameObject>())
        {
            ScriptingExceptionPtr failure = nullptr;
            ScriptingObjectPtr component = ComponentOfType(*object, systemType, &failure);
            if (failure != nullptr)
            {
                if (exception != nullptr)
                    *exception = failure;
                return;
            }
            if (component != nullptr)
                result.push_back(ScriptingObjectGetInstanceID(component));
        }
    }
}

ScriptingArrayPtr FindObjectsOfTypeAllHelper(ScriptingObjectPtr systemType)
{
    return FindObjectsOfTypeFromScript(systemType, FindObjectsMode::kIncludeHidden);
}

bool SceneHandleIsValid(int32_t handle)
{
    return SceneOfHandle(handle) != nullptr;
}

const char* SceneGetNameByHandle(int32_t handle)
{
    DurezScene* scene = SceneOfHandle(handle);
    return scene != nullptr ? scene->GetName().c_str() : nullptr;
}

bool SceneGetIsLoadedByHandle(int32_t handle)
{
    DurezScene* scene = SceneOfHandle(handle);
    return scene != nullptr && scene->GetLoadingState() == SceneLoadingState::kLoaded;
}

int32_t SceneGetBuildIndexByHandle(int32_t handle)
{
    DurezScene* scene = SceneOfHandle(handle);
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

int32_t SceneGetRootCountByHandle(int32_t handle)
{
    DurezScene* scene = SceneOfHandle(handle);
    return scene != nullptr ? static_cast<int32_t>(scene->GetRootCount()) : 0;
}

void SceneGetRootGameObjectsByHandle(int32_t handle, ScriptingObjectPtr list)
{
    DurezScene* scene = SceneOfHandle(handle);
    if (scene == nullptr || list == nullptr)
        return;
    if (!IsGenericListClass(ScriptingObjectGetClass(list)))
    {
        ErrorString("SceneGetRootGameObjectsByHandle: the list is not a generic list");
        return;
    }
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene->GetRoots(roots);
    auto* fields =
        reinterpret_cast<ListFields*>(reinterpret_cast<unsigned char*>(list) + kScriptingFirstFieldOffset);
    if (GetArrayLengthSafe(fields->items) < roots.size())
    {
        ScriptingClassPtr gameObjectClass = GetCoreScriptingClasses().gameObject;
        ScriptingArrayPtr grown = NewManagedArray(gameObjectClass, sizeof(void*), roots.size());
        if (grown == nullptr)
            return;
        fields->items = grown;
    }
    size_t stored = 0;
    for (Transform* root : roots)
    {
        GameObject* gameObject = root != nullptr ? root->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        ManagedArraySetReference(fields->items, stored++, ManagedObjectForNative(gameObject));
    }
    fields->size = static_cast<int32_t>(stored);
    fields->version += 1;
}

ScriptingObjectPtr SceneManagerStartSceneLoad(const core::string& name, int32_t buildIndex, bool additive,
                                              bool mustCompleteNextFrame, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    LoadSceneOperation* operation = GetSceneManager().LoadSceneAsyncByNameOrIndex(
        name.c_str(), buildIndex, additive, mustCompleteNextFrame);
    if (operation == nullptr)
        return nullptr;
    ScriptingObjectPtr managed = ObjectNewApiStub(GetCoreScriptingClasses().asyncOperation);
    if (managed == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // The managed object owns the caller's reference (released by its InternalDestroy); the operation
    // holds the managed object until its completion event has fired.
    SetOwnedPtrOfManagedObject(managed, static_cast<AsyncOperation*>(operation));
    operation->SetManagedWrapper(managed);
    return managed;
}

bool SceneManagerUnloadScene(const core::string& name, int32_t buildIndex)
{
    RuntimeSceneManager& manager = GetSceneManager();
    DurezScene* found = nullptr;
    for (size_t i = 0; i < manager.GetSceneCount() && found == nullptr; ++i)
    {
        DurezScene* scene = manager.GetSceneAt(i);
        if (scene == nullptr)
            continue;
        const bool matches = name.empty() ? buildIndex >= 0 && scene->GetBuildIndex() == buildIndex
                                          : scene->GetName() == name || scene->GetPath() == name;
        if (matches)
            found = scene;
    }
    if (found == nullptr)
    {
        if (name.empty())
            ErrorStringMsg("Cannot unload the scene of build index %d: no such scene is loaded.", buildIndex);
        else
            ErrorStringMsg("Cannot unload the scene '%s': no such scene is loaded.", name.c_str());
        return false;
    }
    const SceneLoadingState state = found->GetLoadingState();
    if (state == SceneLoadingState::kLoading || state == SceneLoadingState::kUnloading)
    {
        ErrorStringMsg("Cannot unload the scene %s while it is %s.", found->GetPath().c_str(),
                       state == SceneLoadingState::kLoading ? "loading" : "unloading");
        return false;
    }
    // The manager logs its own refusal (the last loaded scene).
    return manager.UnloadSceneInternal(found);
}
