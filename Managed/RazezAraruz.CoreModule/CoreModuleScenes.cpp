// RazezAraruz.SceneManagement.Scene and SceneManager and RazezAraruz.Resources: thin callers of their internal calls. Checks and answers for missing
// scenes and resources are the native side's; the managed side only picks the defaults of the
// shorter overloads.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
using SceneManagement::Scene;

SCRIPTING_INTERNAL_CALL(g_SceneIsValid, "RazezAraruz.SceneManagement.Scene::IsValidInternal(System.Int32)",
                        bool(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SceneGetName, "RazezAraruz.SceneManagement.Scene::GetNameInternal(System.Int32)",
                        scripting::String*(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SceneGetIsLoaded,
                        "RazezAraruz.SceneManagement.Scene::GetIsLoadedInternal(System.Int32)",
                        bool(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SceneGetBuildIndex,
                        "RazezAraruz.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)",
                        std::int32_t(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SceneGetRootCount,
                        "RazezAraruz.SceneManagement.Scene::GetRootCountInternal(System.Int32)",
                        std::int32_t(std::int32_t));
SCRIPTING_INTERNAL_CALL(
    g_SceneGetRootGameObjects,
    "RazezAraruz.SceneManagement.Scene::GetRootGameObjectsInternal(System.Int32,System.Object)",
    void(std::int32_t, scripting::Object*));
SCRIPTING_INTERNAL_CALL(
    g_GetActiveScene,
    "RazezAraruz.SceneManagement.SceneManager::GetActiveScene_Injected(RazezAraruz.SceneManagement.Scene&)",
    void(Scene*));
SCRIPTING_INTERNAL_CALL(
    g_LoadSceneAsyncNameIndex,
    "RazezAraruz.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,"
    "System.Int32,System.Boolean,System.Boolean)",
    AsyncOperation*(scripting::String*, std::int32_t, bool, bool));

SCRIPTING_INTERNAL_CALL(g_FindObjectsOfTypeAll, "RazezAraruz.Resources::FindObjectsOfTypeAll(System.Type)",
                        scripting::Array*(scripting::SystemType*));
SCRIPTING_INTERNAL_CALL(g_Load, "RazezAraruz.Resources::Load(System.String,System.Type)",
                        Object*(scripting::String*, scripting::SystemType*));
SCRIPTING_INTERNAL_CALL(g_LoadAll, "RazezAraruz.Resources::LoadAll(System.String,System.Type)",
                        scripting::Array*(scripting::String*, scripting::SystemType*));
SCRIPTING_INTERNAL_CALL(g_GetBuiltinResource,
                        "RazezAraruz.Resources::GetBuiltinResource(System.Type,System.String)",
                        Object*(scripting::SystemType*, scripting::String*));

scripting::SystemType* ObjectType()
{
    return scripting::ClassGetSystemType(Object::ManagedClass());
}

// -1: the scene manager loads by name.
constexpr std::int32_t kNoBuildIndex = -1;
} // namespace

namespace SceneManagement
{
bool Scene::IsValidInternal(std::int32_t sceneHandle)
{
    return g_SceneIsValid(sceneHandle);
}
scripting::String* Scene::GetNameInternal(std::int32_t sceneHandle)
{
    return g_SceneGetName(sceneHandle);
}
bool Scene::GetIsLoadedInternal(std::int32_t sceneHandle)
{
    return g_SceneGetIsLoaded(sceneHandle);
}
std::int32_t Scene::GetBuildIndexInternal(std::int32_t sceneHandle)
{
    return g_SceneGetBuildIndex(sceneHandle);
}
std::int32_t Scene::GetRootCountInternal(std::int32_t sceneHandle)
{
    return g_SceneGetRootCount(sceneHandle);
}
void Scene::GetRootGameObjectsInternal(std::int32_t sceneHandle, scripting::Object* resultRootList)
{
    g_SceneGetRootGameObjects(sceneHandle, resultRootList);
}

bool Scene::IsValid() const
{
    return IsValidInternal(m_Handle);
}
scripting::String* Scene::get_name() const
{
    return GetNameInternal(m_Handle);
}
bool Scene::get_isLoaded() const
{
    return GetIsLoadedInternal(m_Handle);
}
std::int32_t Scene::get_buildIndex() const
{
    return GetBuildIndexInternal(m_Handle);
}
std::int32_t Scene::get_rootCount() const
{
    return GetRootCountInternal(m_Handle);
}
scripting::List<GameObject*>* Scene::GetRootGameObjects() const
{
    auto* list = scripting::List<GameObject*>::New(get_rootCount());
    GetRootGameObjectsInternal(m_Handle, list);
    return list;
}
void Scene::GetRootGameObjects(scripting::List<GameObject*>* rootGameObjects) const
{
    if (rootGameObjects == nullptr)
        scripting::RaiseArgumentNull("rootGameObjects");
    rootGameObjects->Clear();
    GetRootGameObjectsInternal(m_Handle, rootGameObjects);
}

Scene SceneManager::GetActiveScene()
{
    Scene scene{0};
    g_GetActiveScene(&scene);
    return scene;
}
AsyncOperation* SceneManager::LoadSceneAsyncNameIndexInternal(scripting::String* sceneName,
                                                              std::int32_t sceneBuildIndex, bool isAdditive,
                                                              bool mustCompleteNextFrame)
{
    return g_LoadSceneAsyncNameIndex(sceneName, sceneBuildIndex, isAdditive, mustCompleteNextFrame);
}
AsyncOperation* SceneManager::LoadSceneAsync(scripting::String* sceneName, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(sceneName, kNoBuildIndex, mode == LoadSceneMode::Additive, false);
}
AsyncOperation* SceneManager::LoadSceneAsync(std::int32_t sceneBuildIndex, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, mode == LoadSceneMode::Additive, false);
}
void SceneManager::LoadScene(scripting::String* sceneName, LoadSceneMode mode)
{
    LoadSceneAsyncNameIndexInternal(sceneName, kNoBuildIndex, mode == LoadSceneMode::Additive, true);
}
void SceneManager::LoadScene(std::int32_t sceneBuildIndex, LoadSceneMode mode)
{
    LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, mode == LoadSceneMode::Additive, true);
}
void SceneManager::Internal_ActiveSceneChanged(std::int32_t, std::int32_t) {}
void SceneManager::Internal_SceneLoaded(std::int32_t, std::int32_t) {}
void SceneManager::Internal_SceneUnloaded(std::int32_t) {}
} // namespace SceneManagement

Object* Resources::Load(scripting::String* path)
{
    return Load(path, ObjectType());
}
Object* Resources::Load(scripting::String* path, scripting::SystemType* systemTypeInstance)
{
    return g_Load(path, systemTypeInstance);
}
scripting::Array* Resources::LoadAll(scripting::String* path, scripting::SystemType* systemTypeInstance)
{
    return g_LoadAll(path, systemTypeInstance);
}
scripting::Array* Resources::LoadAll(scripting::String* path)
{
    return LoadAll(path, ObjectType());
}
scripting::Array* Resources::FindObjectsOfTypeAll(scripting::SystemType* type)
{
    return g_FindObjectsOfTypeAll(type);
}
Object* Resources::GetBuiltinResource(scripting::SystemType* type, scripting::String* path)
{
    return g_GetBuiltinResource(type, path);
}
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;
using RazezAraruz::Resources;
using RazezAraruz::SceneManagement::LoadSceneMode;
using RazezAraruz::SceneManagement::Scene;
using RazezAraruz::SceneManagement::SceneManager;

SCRIPTING_VALUE_TYPE(RazezAraruz::SceneManagement::Scene, "RazezAraruz.SceneManagement", "Scene",
                     kCoreModuleFileName)
{
    builder.Field<&Scene::m_Handle>("m_Handle", scripting::kFieldPrivate);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::SceneManagement::LoadSceneMode, "RazezAraruz.SceneManagement",
                     "LoadSceneMode", kCoreModuleFileName)
{
    builder.Value("Single", 0);
    builder.Value("Additive", 1);
}
SCRIPTING_CLASS(RazezAraruz::SceneManagement::SceneManager, "RazezAraruz.SceneManagement", "SceneManager",
                kCoreModuleFileName)
{
    builder.Method<&SceneManager::GetActiveScene>("GetActiveScene");
    builder.Method<&SceneManager::Internal_ActiveSceneChanged>("Internal_ActiveSceneChanged");
    builder.Method<&SceneManager::Internal_SceneLoaded>("Internal_SceneLoaded");
    builder.Method<&SceneManager::Internal_SceneUnloaded>("Internal_SceneUnloaded");
}
SCRIPTING_CLASS(RazezAraruz::Resources, "RazezAraruz", "Resources", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Method<static_cast<RazezAraruz::Object* (*)(scripting::String*, scripting::SystemType*)>(
        &Resources::Load)>("Load");
    builder.Method<static_cast<scripting::Array* (*)(scripting::String*, scripting::SystemType*)>(
        &Resources::LoadAll)>("LoadAll");
    builder.Method<&Resources::FindObjectsOfTypeAll>("FindObjectsOfTypeAll");
    builder.Method<&Resources::GetBuiltinResource>("GetBuiltinResource");
}
