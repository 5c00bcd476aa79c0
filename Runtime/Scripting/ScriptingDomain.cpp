#include "Runtime/Scripting/ScriptingDomain.h"

#include <mutex>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingProxy.h"
#include "Runtime/Utilities/CallbackArray.h"

namespace
{
// The two lists may be added to from any thread (a table's first use); the check for an entry that
// is already there and the addition happen together under g_RegistrationMutex.
constinit CallbackArraySync g_BuilderSync;
constinit CallbackArraySync g_ReleaseSync;
constinit CallbackArray g_Builders{&g_BuilderSync};
constinit CallbackArray g_Releases{&g_ReleaseSync};
constinit std::mutex g_RegistrationMutex;

CommonScriptingClasses g_CommonClasses;

bool Contains(const CallbackArray& array, CallbackFunction function)
{
    for (size_t i = 0; i < array.Count(); ++i)
    {
        if (array.EntryAt(i).function == function)
            return true;
    }
    return false;
}

bool AddOnce(CallbackArray& array, CallbackFunction function)
{
    if (Contains(array, function))
        return true;
    return array.Register(function, nullptr);
}

void FillCommonClasses()
{
    const char* core = "RazezAraruz.CoreModule.dll";
    g_CommonClasses.systemObject = TryFindManagedClass(kScriptingCorlibAssembly, "System", "Object");
    g_CommonClasses.systemString = TryFindManagedClass(kScriptingCorlibAssembly, "System", "String");
    g_CommonClasses.systemInt32 = TryFindManagedClass(kScriptingCorlibAssembly, "System", "Int32");
    g_CommonClasses.systemSingle = TryFindManagedClass(kScriptingCorlibAssembly, "System", "Single");
    g_CommonClasses.systemBoolean = TryFindManagedClass(kScriptingCorlibAssembly, "System", "Boolean");
    g_CommonClasses.durezObject = TryFindManagedClass(core, "RazezAraruz", "Object");
    g_CommonClasses.gameObject = TryFindManagedClass(core, "RazezAraruz", "GameObject");
    g_CommonClasses.component = TryFindManagedClass(core, "RazezAraruz", "Component");
    g_CommonClasses.behaviour = TryFindManagedClass(core, "RazezAraruz", "Behaviour");
    g_CommonClasses.monoBehaviour = TryFindManagedClass(core, "RazezAraruz", "MonoBehaviour");
    g_CommonClasses.scriptableObject = TryFindManagedClass(core, "RazezAraruz", "ScriptableObject");
    g_CommonClasses.transform = TryFindManagedClass(core, "RazezAraruz", "Transform");
}

void CallEveryRelease()
{
    for (size_t i = 0; i < g_Releases.Count(); ++i)
    {
        const CallbackArrayEntry entry = g_Releases.EntryAt(i);
        if (entry.function != nullptr)
            reinterpret_cast<ScriptingClassTableRelease>(entry.function)();
    }
}
} // namespace

bool RegisterScriptingClassTable(ScriptingClassTableBuilder builder, ScriptingClassTableRelease release)
{
    if (builder == nullptr || release == nullptr)
    {
        ErrorString("A scripting-class table registers both its builder and its release");
        return false;
    }
    std::lock_guard lock(g_RegistrationMutex);
    const bool builderAdded = AddOnce(g_Builders, builder);
    const bool releaseAdded = AddOnce(g_Releases, reinterpret_cast<CallbackFunction>(release));
    return builderAdded && releaseAdded;
}

bool IsScriptingClassTableRegistered(ScriptingClassTableBuilder builder)
{
    std::lock_guard lock(g_RegistrationMutex);
    return Contains(g_Builders, builder);
}

const CommonScriptingClasses& GetCommonScriptingClasses()
{
    return g_CommonClasses;
}

void ScriptingDomainLoaded()
{
    g_Builders.InvokeAll();
    FillCommonClasses();
    if (ScriptingProxyRegistry* registry = GetScriptingProxyRegistry())
        InitializeScriptingProxies(*registry);
}

void ScriptingDomainUnloading()
{
    if (ScriptingProxyRegistry* registry = GetScriptingProxyRegistryIfCreated())
        CleanupScriptingProxies(*registry);
    CallEveryRelease();
    g_CommonClasses = CommonScriptingClasses{};
}
