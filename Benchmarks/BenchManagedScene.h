#pragma once

// What a benchmark of managed objects stands on, started as the player starts it: the scripting
// runtime over the "Managed" folder, the runtime statics and the engine's class list, the object links,
// a mono manager with the engine and core-module assemblies loaded and callable, and an empty scene
// made active. False at the first step that fails (the steps before it stay started). A benchmark of a
// managed module names its assembly among `moreAssemblies`, loaded after those two.

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <initializer_list>

inline bool StartManagedBenchmarkScene(std::initializer_list<const char*> moreAssemblies = {})
{
    static const char* const kArguments[] = {""};
    if (!StartScriptingRuntime(core::string("Managed"), core::string("Managed"), 1, kArguments))
        return false;
    InitializeRuntimeStatics();
    if (!InitializeEngineClassList())
        return false;
    InstallScriptingObjectLinks();
    auto* manager = static_cast<MonoManager*>(ProduceObjectFromType(
        nullptr, MonoManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (manager == nullptr)
        return false;
    for (const char* name : {kEngineAssemblyName, RazezAraruz::kCoreModuleFileName})
    {
        manager->m_AssemblyNames.push_back(core::string(name));
        manager->m_AssemblyTypes.push_back(name == RazezAraruz::kCoreModuleFileName ? kAssemblyTypeEngine
                                                                                    : 0);
    }
    for (const char* name : moreAssemblies)
    {
        manager->m_AssemblyNames.push_back(core::string(name));
        manager->m_AssemblyTypes.push_back(0);
    }
    manager->LoadAssemblies();
    manager->MakeManagedSideCallable();
    CreateRuntimeSceneManager();
    return GetSceneManager().CreateEmptySceneAndSetActive();
}
