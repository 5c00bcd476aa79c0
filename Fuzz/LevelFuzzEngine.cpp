/*
 * Brings up the managed runtime, the engine classes, the assemblies and an active scene in one
 * fixed sequence, then makes game objects and script behaviours on top of them. StartGameEngine
 * has to finish before the other helpers are used, and a step it finds failed ends the process
 * through Fail. The object helpers report failure by returning null instead, so their callers must
 * check.
 */
#include "Fuzz/LevelFuzzEngine.h"

#include <cstdio>
#include <cstdlib>

#include "Game/Board/BoardBlock.h"
#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace levelfuzz
{
void Fail(const char* program, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", program, what);
    // Flushed by hand because abort need not flush open streams.
    std::fflush(stderr);
    std::abort();
}

void StartGameEngine(const char* program, std::initializer_list<const char*> moreAssemblies)
{
    // Static, so the array outlives this call; the count of 1 passed below matches its single
    // entry.
    static const char* const kArguments[] = {""};
    if (!StartScriptingRuntime(core::string("Managed"), core::string("Managed"), 1, kArguments))
        Fail(program, "the managed runtime did not start");
    InitializeRuntimeStatics();
    if (!InitializeEngineClassList())
        Fail(program, "no engine class list");
    InstallScriptingObjectLinks();
    auto* manager = static_cast<MonoManager*>(ProduceObjectFromType(
        nullptr, MonoManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (manager == nullptr)
        Fail(program, "no scripting manager");
    // Names and types are parallel lists: every name pushed needs its type pushed at the same
    // position. One extra assembly gives four new entries in each, with types 0,
    // kAssemblyTypeEngine, 0, 0.
    manager->m_AssemblyNames.push_back(core::string(kEngineAssemblyName));
    manager->m_AssemblyTypes.push_back(0);
    manager->m_AssemblyNames.push_back(core::string(RazezAraruz::kCoreModuleFileName));
    manager->m_AssemblyTypes.push_back(kAssemblyTypeEngine);
    manager->m_AssemblyNames.push_back(core::string(Game::kGameImageName));
    manager->m_AssemblyTypes.push_back(0);
    for (const char* name : moreAssemblies)
    {
        manager->m_AssemblyNames.push_back(core::string(name));
        manager->m_AssemblyTypes.push_back(0);
    }
    // The lists must be complete by now, since this call works from them.
    // MakeManagedSideCallable's outcome is read back through IsManagedSideCallable.
    manager->LoadAssemblies();
    manager->MakeManagedSideCallable();
    if (!manager->IsManagedSideCallable())
        Fail(program, "the managed side is not callable");
    CreateRuntimeSceneManager();
    if (!GetSceneManager().CreateEmptySceneAndSetActive())
        Fail(program, "no active scene");
}

MonoBehaviour* AddScript(GameObject& gameObject, scripting::ClassRecord* klass)
{
    return AddScriptBehaviourOfClass(gameObject, klass);
}

GameObject* NewGameObject(const char* name, bool active)
{
    // The component names are a variable argument list that the nullptr ends.
    GameObject* gameObject = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
    // The object is created first and then switched off through its managed counterpart, so the
    // managed side must already be running.
    if (gameObject != nullptr && !active)
        static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(gameObject))->SetActive(false);
    return gameObject;
}

Game::BoardBlock* NewBlockPrefab(scripting::ClassRecord* klass, const char* name)
{
    // The holder is already inactive when the script is added to it.
    GameObject* holder = NewGameObject(name, false);
    MonoBehaviour* behaviour = holder != nullptr ? AddScript(*holder, klass) : nullptr;
    // The cast is unchecked: `klass` must be BoardBlock or a class derived from it.
    return behaviour != nullptr ? static_cast<Game::BoardBlock*>(behaviour->GetInstance()) : nullptr;
}
} // namespace levelfuzz
