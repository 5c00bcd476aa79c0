#pragma once
// RazezAraruz.SceneManagement.Scene (a value holding only the scene's handle), RazezAraruz.SceneManagement
// .SceneManager and RazezAraruz.Resources: static members that call their internal calls
// (CoreModuleScenes.cpp). Handle 0 names no scene; a missing scene or resource answers null, -1, 0 or
// false, never an exception. Argument checks (null types and paths) are the native side's.
//
// Threads: the main thread, like the scene and resource managers behind them.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace SceneManagement
{
enum class LoadSceneMode : std::int32_t
{
    Single = 0,
    Additive = 1,
};

struct Scene
{
    std::int32_t m_Handle;

    std::int32_t get_handle() const { return m_Handle; }
    bool IsValid() const;
    // Null when no scene has the handle.
    scripting::String* get_name() const;
    bool get_isLoaded() const;
    // -1 when no scene has the handle.
    std::int32_t get_buildIndex() const;
    std::int32_t get_rootCount() const;
    // A new list of the scene's root game objects (empty for a missing scene).
    scripting::List<GameObject*>* GetRootGameObjects() const;
    // Fills `rootGameObjects` (cleared first); a null list raises ArgumentNullException "rootGameObjects".
    void GetRootGameObjects(scripting::List<GameObject*>* rootGameObjects) const;

    static bool IsValidInternal(std::int32_t sceneHandle);
    static scripting::String* GetNameInternal(std::int32_t sceneHandle);
    static bool GetIsLoadedInternal(std::int32_t sceneHandle);
    static std::int32_t GetBuildIndexInternal(std::int32_t sceneHandle);
    static std::int32_t GetRootCountInternal(std::int32_t sceneHandle);
    static void GetRootGameObjectsInternal(std::int32_t sceneHandle, scripting::Object* resultRootList);
};
static_assert(sizeof(Scene) == 4, "a scene value is its handle");

struct SceneManager : scripting::Object
{
    SCRIPTING_OBJECT(SceneManager, scripting::Object)
    // Handle 0 when there is no active scene.
    static Scene GetActiveScene();
    // Null when the scene manager started nothing. A null name is the empty name (load by index).
    static AsyncOperation* LoadSceneAsyncNameIndexInternal(scripting::String* sceneName,
                                                           std::int32_t sceneBuildIndex, bool isAdditive,
                                                           bool mustCompleteNextFrame);
    static AsyncOperation* LoadSceneAsync(scripting::String* sceneName, LoadSceneMode mode);
    static AsyncOperation* LoadSceneAsync(std::int32_t sceneBuildIndex, LoadSceneMode mode);
    // Loads on the next frame (the operation must complete then); the result is not handed out.
    static void LoadScene(scripting::String* sceneName, LoadSceneMode mode);
    static void LoadScene(std::int32_t sceneBuildIndex, LoadSceneMode mode);

    // Engine notifications (no subscribers yet).
    static void Internal_ActiveSceneChanged(std::int32_t previousActiveScene, std::int32_t newActiveScene);
    static void Internal_SceneLoaded(std::int32_t scene, std::int32_t mode);
    static void Internal_SceneUnloaded(std::int32_t scene);
};
} // namespace SceneManagement

struct Resources : scripting::Object
{
    SCRIPTING_OBJECT(Resources, scripting::Object)
    // Load(path) asks for RazezAraruz.Object. A null type raises ArgumentNullException
    // "systemTypeInstance" before the path is looked at.
    static RazezAraruz::Object* Load(scripting::String* path);
    static RazezAraruz::Object* Load(scripting::String* path, scripting::SystemType* systemTypeInstance);
    // A null path raises ArgumentNullException "path" first, then a null type "systemTypeInstance".
    static scripting::Array* LoadAll(scripting::String* path, scripting::SystemType* systemTypeInstance);
    static scripting::Array* LoadAll(scripting::String* path);
    // Every live object of the type, hidden and persistent ones included.
    static scripting::Array* FindObjectsOfTypeAll(scripting::SystemType* type);
    // A null type raises ArgumentNullException "type"; an empty path ArgumentException "Invalid path".
    static RazezAraruz::Object* GetBuiltinResource(scripting::SystemType* type, scripting::String* path);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SceneManagement::Scene)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SceneManagement::LoadSceneMode)
