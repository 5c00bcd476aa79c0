/*
 * Keeps the lists of table builders and releases and runs them when a domain is loaded or torn
 * down. Tables add themselves on first use; a rebuild then calls the builders, fills the common
 * class table from corlib and sets up the proxies, while a clear undoes this starting with the
 * proxies. Registration is guarded by one mutex, which is not held while builders or releases run,
 * since a running builder may itself cause a registration. The common table has no lock and
 * depends on the sequences not overlapping its readers.
 */
#include "Runtime/Scripting/ScriptingDomain.h"

#include <mutex>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingProxy.h"
#include "Runtime/Utilities/CallbackArray.h"
#include "ScriptingRuntime/Classes.h"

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

// Compares the function pointer alone, so one function counts as one entry. Callers hold
// g_RegistrationMutex, which keeps the check and a following addition together.
bool Contains(const CallbackArray& array, CallbackFunction function)
{
    for (size_t i = 0; i < array.Count(); ++i)
    {
        if (array.EntryAt(i).function == function)
            return true;
    }
    return false;
}

// An entry already present counts as success. A table that is released and then built again by its
// accessor registers a second time and comes through here.
bool AddOnce(CallbackArray& array, CallbackFunction function)
{
    if (Contains(array, function))
        return true;
    return array.Register(function, nullptr);
}

struct CommonClassSlot
{
    // A pointer to member ties each name to its field, so the order of the rows does not decide
    // which slot is written.
    ScriptingClassPtr CommonScriptingClasses::*slot;
    const char* nameSpace;
    const char* className;
};

// Slot order of the table; slot 0 (the core image), the Single array and the methods come apart.
const CommonClassSlot kCommonClassSlots[] = {
    {&CommonScriptingClasses::systemEnum, "System", "Enum"},
    {&CommonScriptingClasses::iEnumerator, "System.Collections", "IEnumerator"},
    {&CommonScriptingClasses::systemObject, "System", "Object"},
    {&CommonScriptingClasses::systemType, "System", "Type"},
    {&CommonScriptingClasses::valueType, "System", "ValueType"},
    {&CommonScriptingClasses::attribute, "System", "Attribute"},
    {&CommonScriptingClasses::fixedBufferAttribute, "System.Runtime.CompilerServices",
     "FixedBufferAttribute"},
    {&CommonScriptingClasses::intPtr, "System", "IntPtr"},
    {&CommonScriptingClasses::systemUInt16, "System", "UInt16"},
    {&CommonScriptingClasses::systemUInt32, "System", "UInt32"},
    {&CommonScriptingClasses::systemUInt64, "System", "UInt64"},
    {&CommonScriptingClasses::systemInt16, "System", "Int16"},
    {&CommonScriptingClasses::systemInt32, "System", "Int32"},
    {&CommonScriptingClasses::systemInt64, "System", "Int64"},
    {&CommonScriptingClasses::systemBoolean, "System", "Boolean"},
    {&CommonScriptingClasses::multicastDelegate, "System", "MulticastDelegate"},
    {&CommonScriptingClasses::attributeUsageAttribute, "System", "AttributeUsageAttribute"},
    {&CommonScriptingClasses::hashtable, "System.Collections", "Hashtable"},
    {&CommonScriptingClasses::arrayList, "System.Collections", "ArrayList"},
    {&CommonScriptingClasses::dateTime, "System", "DateTime"},
    {&CommonScriptingClasses::iDictionary, "System.Collections", "IDictionary"},
    {&CommonScriptingClasses::iList, "System.Collections", "IList"},
    {&CommonScriptingClasses::systemSByte, "System", "SByte"},
    {&CommonScriptingClasses::systemByte, "System", "Byte"},
    {&CommonScriptingClasses::systemChar, "System", "Char"},
    {&CommonScriptingClasses::systemString, "System", "String"},
    {&CommonScriptingClasses::systemSingle, "System", "Single"},
    {&CommonScriptingClasses::systemDouble, "System", "Double"},
};

// A missing class is logged and returned as null; the caller stores that null and goes on with the
// remaining slots.
ScriptingClassPtr FindCorlibClass(const char* nameSpace, const char* className)
{
    ScriptingClassPtr klass = ScriptingFindClass(kScriptingCorlibAssembly, nameSpace, className);
    if (klass == nullptr)
        ErrorStringMsg("Unable to find corlib type %s.%s", nameSpace, className);
    return klass;
}

ScriptingMethodPtr FindCorlibMethod(ScriptingClassPtr klass, const char* nameSpace, const char* className,
                                    const char* methodName)
{
    // Looks up by name with any parameter count, so it suits only methods whose name alone picks
    // them out.
    ScriptingMethodPtr method = ScriptingFindMethodByName(klass, methodName, kScriptingAnyParameterCount);
    if (method == nullptr)
        ErrorStringMsg("Unable to find method %s in corlib %s.%s", methodName, nameSpace, className);
    return method;
}

// The image is reached through a class known to live in it. The lookup is the silent one, so
// without that class slot 0 is simply null.
scripting::ImageRecord* CoreModuleImage()
{
    ScriptingClassPtr object = TryFindManagedClass(kCoreModuleAssembly, "RazezAraruz", "Object");
    return object != nullptr ? scripting::ClassGetImage(object) : nullptr;
}

void CallEveryRelease()
{
    // The releases return int while the array stores CallbackFunction, so each pointer is cast
    // back to its real type before the call; calling it through the stored type would be undefined
    // behaviour.
    for (size_t i = 0; i < g_Releases.Count(); ++i)
    {
        // The entry is copied, so the test and the call use the same function pointer.
        const CallbackArrayEntry entry = g_Releases.EntryAt(i);
        if (entry.function != nullptr)
            reinterpret_cast<ScriptingClassTableRelease>(entry.function)();
    }
}
} // namespace

// First use calls this with the module's lock held, so the lock order is module first,
// registration second. Code under g_RegistrationMutex must not take a module's lock, or two
// threads could block each other.
bool RegisterScriptingClassTableCallbacks(ScriptingClassTableBuilder builder,
                                          ScriptingClassTableRelease release)
{
    if (builder == nullptr || release == nullptr)
    {
        ErrorString("A scripting-class table registers both its builder and its release");
        return false;
    }
    // A table ends up in both lists or in neither (one failure message for a refused table). The
    // builder added in vain is taken out after the lock is left (see UnregisterScriptingClassTable).
    bool undoBuilder = false;
    {
        std::lock_guard lock(g_RegistrationMutex);
        const bool builderWasThere = Contains(g_Builders, builder);
        // Nothing has been added at this point, so there is nothing to undo.
        if (!AddOnce(g_Builders, builder))
            return false;
        if (AddOnce(g_Releases, reinterpret_cast<CallbackFunction>(release)))
            return true;
        // Only a builder added by this very call is taken out again. If the builder was already
        // listed and the release list is full, the earlier entry stays.
        undoBuilder = !builderWasThere;
    }
    if (undoBuilder)
        g_Builders.Unregister(builder);
    return false;
}

bool IsScriptingClassTableRegistered(ScriptingClassTableBuilder builder)
{
    std::lock_guard lock(g_RegistrationMutex);
    return Contains(g_Builders, builder);
}

void UnregisterScriptingClassTable(ScriptingClassTableBuilder builder, ScriptingClassTableRelease release)
{
    // Not under the registration lock: the array may wait for a running call of the entry, and that
    // call may be registering a table.
    g_Builders.Unregister(builder);
    // The same cast as at registration gives the same pointer value, which is what lets the array
    // find the entry.
    g_Releases.Unregister(reinterpret_cast<CallbackFunction>(release));
}

// The reference stays valid for the whole run, but the handles behind it change with each rebuild
// and go null on a clear. Keep the reference, not copies of its fields, across a domain change.
const CommonScriptingClasses& GetCommonScriptingClasses()
{
    return g_CommonClasses;
}

void FillCommonScriptingClasses(CommonScriptingClasses& table)
{
    // The list has 28 rows; with slot 0, the Single array and three methods that makes the 33
    // slots. A class field added to the struct without a row here is not filled.
    for (const CommonClassSlot& slot : kCommonClassSlots)
        table.*slot.slot = FindCorlibClass(slot.nameSpace, slot.className);
    // Must follow the loop, which has just written the IEnumerator class used here.
    table.iEnumeratorMoveNext =
        FindCorlibMethod(table.iEnumerator, "System.Collections", "IEnumerator", "MoveNext");
    table.iEnumeratorCurrent =
        FindCorlibMethod(table.iEnumerator, "System.Collections", "IEnumerator", "get_Current");
    // IDisposable has no slot of its own; its class is needed only to find Dispose.
    ScriptingClassPtr disposable = FindCorlibClass("System", "IDisposable");
    table.iDisposableDispose = FindCorlibMethod(disposable, "System", "IDisposable", "Dispose");
    // Also depends on the loop: the array class is derived from the Single slot, and a missing
    // Single gives a null array class.
    table.floatSingleArray =
        table.systemSingle != nullptr ? scripting::ArrayClassOf(table.systemSingle, 1) : nullptr;
}

void RebuildScriptingClasses()
{
    // Whatever was resolved by name in the previous domain is looked up again.
    scripting::ClassTablesChanged();
    // Only tables that were used at least once are in this list; the others wait for their first
    // access.
    g_Builders.InvokeAll();
    g_CommonClasses.coreModuleImage = CoreModuleImage();
    FillCommonScriptingClasses(g_CommonClasses);
    // Last, so that setups run with the module tables and common classes of the new domain in
    // place.
    if (ScriptingProxyRegistry* registry = GetScriptingProxyRegistry())
        RunScriptingProxySetups(*registry);
}

// Runs in the opposite direction to the rebuild: proxies are cleaned up while the tables and
// common classes still hold their handles, and only then are those released.
void ClearScriptingClasses()
{
    scripting::ClassTablesChanged();
    // Asks only for a registry that exists; a teardown has no reason to create one.
    if (ScriptingProxyRegistry* registry = GetScriptingProxyRegistryIfCreated())
        RunScriptingProxyClears(*registry);
    CallEveryRelease();
    // Assigning a fresh struct sets each slot to null through its default initialisers, slot 0
    // included.
    g_CommonClasses = CommonScriptingClasses{};
}
