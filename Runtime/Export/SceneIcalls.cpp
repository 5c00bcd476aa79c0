// Internal calls of RazezAraruz.SceneManagement.Scene and SceneManager: static members over the scene
// helpers (BindingHelpers.h). Handle 0 names no scene; a missing scene answers null, -1, 0 or false
// and raises nothing. Only a result list that cannot hold game objects raises. An unload that cannot
// be done logs why and answers false.

#include <cstdint>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/BindingHelpers.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// The managed Scene value: its handle only.
struct ManagedScene
{
    int32_t m_Handle;
};
static_assert(sizeof(ManagedScene) == 4);

bool Scene_IsValidInternal(int32_t sceneHandle)
{
    return SceneHandleIsValid(sceneHandle);
}
ScriptingStringPtr Scene_GetNameInternal(int32_t sceneHandle)
{
    const char* name = SceneGetNameByHandle(sceneHandle);
    return name != nullptr ? NewManagedString(name) : nullptr;
}
bool Scene_GetIsLoadedInternal(int32_t sceneHandle)
{
    return SceneGetIsLoadedByHandle(sceneHandle);
}
int32_t Scene_GetBuildIndexInternal(int32_t sceneHandle)
{
    return SceneGetBuildIndexByHandle(sceneHandle);
}
int32_t Scene_GetRootCountInternal(int32_t sceneHandle)
{
    return SceneGetRootCountByHandle(sceneHandle);
}

// The helper stores game-object references into the list's item array (or one of its own); a list of
// any other element type would then hold references it cannot read, so it is refused first.
bool IsGameObjectList(ScriptingObjectPtr list)
{
    ScriptingClassPtr klass = ScriptingObjectGetClass(list);
    if (!IsGenericListClass(klass) || scripting::ClassGetGenericArgumentCount(klass) != 1)
        return false;
    ScriptingClassPtr gameObjectClass = GetCoreScriptingClasses().gameObject;
    return gameObjectClass != nullptr && scripting::ClassGetGenericArgument(klass, 0) == gameObjectClass;
}

void Scene_GetRootGameObjectsInternal(int32_t sceneHandle, ScriptingObjectPtr resultRootList)
{
    if (resultRootList != nullptr && !IsGameObjectList(resultRootList))
        ThrowArgumentException("The result list of GetRootGameObjects must be a List<GameObject>.");
    SceneGetRootGameObjectsByHandle(sceneHandle, resultRootList);
}

void SceneManager_GetActiveScene_Injected(ManagedScene* result)
{
    result->m_Handle = SceneManagerGetActiveSceneHandle();
}

ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr sceneName,
                                                                int32_t sceneBuildIndex, bool isAdditive,
                                                                bool mustCompleteNextFrame)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr operation = nullptr;
    {
        MarshalledString name(sceneName);
        const core::string copied(MarshalledStringGet(name));
        operation = SceneManagerStartSceneLoad(copied, sceneBuildIndex, isAdditive, mustCompleteNextFrame,
                                               &exception);
    }
    RaiseIfPending(exception);
    return operation;
}

bool SceneManager_UnloadSceneNameIndexInternal(ScriptingStringPtr sceneName, int32_t sceneBuildIndex)
{
    MarshalledString name(sceneName);
    const core::string copied(MarshalledStringGet(name));
    return SceneManagerUnloadScene(copied, sceneBuildIndex);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleSceneManager
#include "Managed/RazezAraruz.CoreModule/CoreModuleSceneManager.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleScene
#include "Managed/RazezAraruz.CoreModule/CoreModuleScene.members.inc"
