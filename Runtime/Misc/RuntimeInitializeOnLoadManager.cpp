/*
 * Runs stored lists of static managed methods before and after certain scene loads. The before
 * lists are started by a will-awake callback registered once at start-up, the after lists by a
 * direct call to InitializeOnLoadAfterSceneLoad. Both entry points filter on the load mode and
 * fetch the manager anew, then ExecuteInitializeOnLoad picks two lists and ExecuteEntry follows
 * each index from method record to class record to names. An entry that fails at some link of this
 * chain is dropped on its own, and the rest of the list still runs.
 */
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(RuntimeInitializeOnLoadManager, kRuntimeInitializeOnLoadManagerClassID, "",
                       kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(RuntimeInitializeOnLoadManager)

namespace
{
constexpr int16_t kRuntimeInitializeOnLoadManagerVersion = 1;

// The sign is tested before the cast, since -1 as a size_t would be a huge number. An empty array
// has no valid index, so 0 fails there too.
template <class T>
bool InRange(int32_t index, const dynamic_array<T>& array)
{
    return index >= 0 && static_cast<size_t>(index) < array.size();
}

// Both entry points share this test, so a load that runs the before lists is also one that runs
// the after lists.
bool RunsInitializeOnLoad(SceneLoadMode mode)
{
    return mode == SceneLoadMode::kFirstScene || mode == SceneLoadMode::kWithoutActivation;
}
} // namespace

template <class TransferFunction>
void RuntimeInitializeClassInfo::Transfer(TransferFunction& transfer)
{
    // The order of the calls, the names and the alignments make up the stored layout. Moving one
    // of them would make existing data read into the wrong fields.
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    // Follows the two indices with an alignment before the string, whose length is variable. The
    // alignments after the string and the bool bring the next field back to a boundary.
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsDurezClass, "m_IsDurezClass");
    transfer.Align();
}

template <class TransferFunction>
void RuntimeInitializeMethodInfo::Transfer(TransferFunction& transfer)
{
    // Same rule as for the class record: the sequence is the stored format, with an alignment
    // after the string because its length can leave the position uneven.
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AssemblyNames(kMemManager), m_NamespaceNames(kMemManager),
      m_ClassInfos(kMemManager), m_ClassMethodInfos(kMemManager),
      m_BeforeDurezMethodExecutionOrders(kMemManager), m_AfterDurezMethodExecutionOrders(kMemManager),
      m_BeforeMethodExecutionOrders(kMemManager), m_AfterMethodExecutionOrders(kMemManager)
{
}

bool RuntimeInitializeOnLoadManager::RegisterRuntimeInitializeOnLoadManagerClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version is given before the first field of this class, so that it applies to the fields
    // that follow.
    transfer.SetVersion(kRuntimeInitializeOnLoadManagerVersion);
    // No references: the remap pass has nothing to visit.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Align();
        transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
        transfer.Align();
        transfer.Transfer(m_ClassInfos, "m_ClassInfos");
        transfer.Align();
        transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
        transfer.Align();
        transfer.Transfer(m_BeforeDurezMethodExecutionOrders, "m_BeforeDurezMethodExecutionOrders");
        transfer.Align();
        transfer.Transfer(m_AfterDurezMethodExecutionOrders, "m_AfterDurezMethodExecutionOrders");
        transfer.Align();
        transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
        transfer.Align();
        transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
        transfer.Align();
    }
}

// The Durez list of a pair runs to its end before the other list starts, so the methods of the
// second list can count on what the first ones set up.
void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(InitializeOnLoadTime time)
{
    if (time == InitializeOnLoadTime::kBeforeSceneLoad)
    {
        ExecuteInitializeOnLoadList(m_BeforeDurezMethodExecutionOrders);
        ExecuteInitializeOnLoadList(m_BeforeMethodExecutionOrders);
    }
    else
    {
        ExecuteInitializeOnLoadList(m_AfterDurezMethodExecutionOrders);
        ExecuteInitializeOnLoadList(m_AfterMethodExecutionOrders);
    }
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoadList(const IndexList& list)
{
    IndexList copy(kMemTempAlloc);
    // A failed copy runs nothing from the list, rather than a part of it.
    if (!copy.assign(list.begin(), list.end()))
    {
        ErrorString("The initialize-on-load list could not be copied");
        return;
    }
    for (int32_t methodIndex : copy)
        ExecuteEntry(methodIndex);
}

// Checks each index before it is used to reach the next record: method, then class, then the two
// names. For example, method index 5 with 5 records is out of range, is logged and ends this entry
// only.
void RuntimeInitializeOnLoadManager::ExecuteEntry(int32_t methodIndex)
{
    if (!InRange(methodIndex, m_ClassMethodInfos))
    {
        ErrorStringMsg("Initialize-on-load method index %d is outside the %zu method records; skipped",
                       methodIndex, m_ClassMethodInfos.size());
        return;
    }
    const RuntimeInitializeMethodInfo& method = m_ClassMethodInfos[static_cast<size_t>(methodIndex)];
    if (!InRange(method.m_ClassIndex, m_ClassInfos))
    {
        ErrorStringMsg("Initialize-on-load method %s has the class index %d outside the %zu class records; "
                       "skipped",
                       method.m_MethodName.c_str(), method.m_ClassIndex, m_ClassInfos.size());
        return;
    }
    const RuntimeInitializeClassInfo& info = m_ClassInfos[static_cast<size_t>(method.m_ClassIndex)];
    // Both name indices are tested together, before either array is read, and the message gives
    // both values, so one log line shows which of them is wrong.
    if (!InRange(info.m_AssemblyNameIndex, m_AssemblyNames) ||
        !InRange(info.m_NamespaceIndex, m_NamespaceNames))
    {
        ErrorStringMsg("Initialize-on-load class %s has the assembly index %d and namespace index %d outside "
                       "the %zu assembly and %zu namespace names; skipped",
                       info.m_ClassName.c_str(), info.m_AssemblyNameIndex, info.m_NamespaceIndex,
                       m_AssemblyNames.size(), m_NamespaceNames.size());
        return;
    }
    ScriptingClassPtr klass = TryFindManagedClass(
        m_AssemblyNames[static_cast<size_t>(info.m_AssemblyNameIndex)].c_str(),
        m_NamespaceNames[static_cast<size_t>(info.m_NamespaceIndex)].c_str(), info.m_ClassName.c_str());
    // A class that is not found ends the entry without a log line, unlike a bad index: the tables
    // may name code that the build no longer contains.
    if (klass == nullptr)
        return;
    ScriptingMethodPtr managedMethod =
        ScriptingFindMethodByName(klass, method.m_MethodName.c_str(), kScriptingAnyParameterCount);
    if (managedMethod == nullptr)
        return;
    // The invocation is made anew for each entry, so no state passes from one method to the next.
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, managedMethod);
    ScriptingInvocationInvoke(invocation, nullptr); // logs a managed exception
}

// The class is checked before the cast, so a slot holding another type of manager gives null
// instead of a wrongly typed pointer.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    Object* manager = GetManagerFromContext(kManagerRuntimeInitializeOnLoadManager);
    return manager != nullptr && manager->Is<RuntimeInitializeOnLoadManager>()
               ? static_cast<RuntimeInitializeOnLoadManager*>(manager)
               : nullptr;
}

// Without a manager the load goes on and nothing is run; that is no error.
void InitializeOnLoadSceneCallback(SceneLoadMode mode)
{
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager();
    if (manager != nullptr && RunsInitializeOnLoad(mode))
        manager->ExecuteInitializeOnLoad(InitializeOnLoadTime::kBeforeSceneLoad);
}

void InitializeOnLoadAfterSceneLoad(SceneLoadMode mode)
{
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager();
    if (manager != nullptr && RunsInitializeOnLoad(mode))
        manager->ExecuteInitializeOnLoad(InitializeOnLoadTime::kAfterSceneLoad);
}

namespace
{
bool gSceneCallbackRegistered = false;

// Adapts the callback's signature to InitializeOnLoadSceneCallback. The mode arrives as a plain
// integer and is cast without a range check; a value outside the enum matches neither accepted
// mode and so does nothing.
void WillAwakeSceneCallback(int32_t sceneHandle, AwakeFromLoadQueue& queue, int32_t mode)
{
    (void)sceneHandle;
    (void)queue;
    InitializeOnLoadSceneCallback(static_cast<SceneLoadMode>(mode));
}
} // namespace

bool RegisterInitializeOnLoadSceneCallback()
{
    // A second registration would put the callback in the array twice and run the before lists
    // twice for each load, so a repeated call only reports success.
    if (gSceneCallbackRegistered)
        return true;
    if (!GlobalCallbacksGet()[kGlobalCallbackWillAwakeScene].RegisterWith(&WillAwakeSceneCallback))
    {
        ErrorString("The runtime-initialize-on-load scene callback could not be registered.");
        return false;
    }
    // Set after the registration has succeeded, so a failed attempt can be repeated and the
    // unregistration never removes a callback that was not added.
    gSceneCallbackRegistered = true;
    return true;
}

void UnregisterInitializeOnLoadSceneCallback()
{
    if (!gSceneCallbackRegistered)
        return;
    GlobalCallbacksGet()[kGlobalCallbackWillAwakeScene].UnregisterWith(&WillAwakeSceneCallback);
    // Cleared so that a later start-up in the same process can register again.
    gSceneCallbackRegistered = false;
}

bool IsInitializeOnLoadSceneCallbackRegistered()
{
    return gSceneCallbackRegistered;
}
