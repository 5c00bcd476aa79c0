#pragma once
// The scripting manager: the global game manager of the bridge (manager-context slot 5). It is read
// from the player's global managers file like every manager, lists the managed assemblies and the
// script objects, and holds what the bridge derives from them once the runtime is up: the images of
// the assemblies, the two-way map between native runtime types and managed classes, and the script
// caches.
//
// ScriptingManager is the C++ base (it is not a registered type of its own: the registered class is
// MonoManager, whose base in the type tree is GlobalGameManager); MonoManager (MonoManager.h) adds
// the assembly name map, the stored form and the awake step that makes the managed side callable:
//   1. load the assemblies of m_AssemblyNames (an assembly the runtime does not know, or an empty
//      name, leaves a null image and no map entry; nothing is logged);
//   2. build the core class table;
//   3. invoke "Init" of "ClassLibraryInitializer", then "InitializeSynchronizationContext" of
//      "DurezSynchronizationContext", then
//   4. "RegisterUECatcher" of "RazezAraruz.UnhandledExceptionHandler" when present;
//   5. rebuild the class tables, the common classes table and the proxies (RebuildScriptingClasses);
//   6. invoke "SetProjectFolder" of "StackTraceUtility" with the current directory and "/";
//   7. build the native-type maps;
//   8. install the log's stack-trace provider;
//   9. create the managed serialization's converter tables (the installed converter-table hooks);
//  10. run the global callbacks of a loaded scripting domain (kGlobalCallbackDomainLoaded).
// Managed exceptions of steps 3, 4 and 6 are logged and the step goes on. The destructor undoes it
// (converter tables removed, stack-trace provider removed, class tables cleared, name map freed).
//
// Stored form (after the Object fields): "m_Scripts" ("set" of "PPtr<MonoScript>"), "m_AssemblyNames"
// ("vector" of "string", each padded to 4), "m_AssemblyTypes" ("vector" of "int"), each field aligned
// to 4. Counts are outside input: the readers refuse a count beyond the bytes left before allocating.
//
// The common classes table the manager's awake step fills is the domain sequences' own
// (GetCommonScriptingClasses, ScriptingDomain.h).
//
// Threads: main thread, except ScriptingClassToNativeType and ClassForNativeType, which are read-only
// after the awake step and may be read from any thread.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace scripting
{
struct ImageRecord;
}
struct RuntimeTypeRecord;
struct MonoScriptCache;

inline constexpr int32_t kMonoManagerClassID = 116;

// m_AssemblyTypes bits: a class named with "RazezAraruz.dll" that assembly 0 does not hold is looked
// for in every assembly with either bit (the engine's module assemblies).
inline constexpr int32_t kAssemblyTypeEngine = 2;
inline constexpr int32_t kAssemblyTypeEngineModule = 4;
inline constexpr const char* kEngineAssemblyName = "RazezAraruz.dll";

// The script class as references name it ("PPtr<MonoScript>"); its runtime type is looked up by name,
// so a reference resolves once a class of that name is registered and reads as null before.
struct MonoScriptReferenceTarget
{
    static constexpr char kClassName[] = "MonoScript";
    static const RuntimeTypeRecord* GetClassRuntimeType();
};
using MonoScriptReference = PPtr<MonoScriptReferenceTarget>;

// m_Scripts: stored as a "set" of references.
class MonoScriptReferenceSet : public dynamic_array<MonoScriptReference>
{
public:
    explicit MonoScriptReferenceSet(MemLabelId label) : dynamic_array<MonoScriptReference>(label) {}
};

// One managed class and the native runtime type it stands for.
struct ScriptingClassTypePair
{
    ScriptingClassPtr klass;
    const RuntimeTypeRecord* type;
};

class ScriptingManager : public GlobalGameManager
{
public:
    using ScriptCacheMap =
        std::map<ScriptCacheKey, MonoScriptCache*, std::less<ScriptCacheKey>,
                 stl_allocator<std::pair<const ScriptCacheKey, MonoScriptCache*>, kMemScriptManagerId>>;

    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // The index the assembly name (as listed, or without directory and ".dll") maps to; -1 when it
    // is not in the map. The base has no map.
    virtual int32_t FindAssemblyIndex(const char* assemblyName) const;

    MonoScriptReferenceSet m_Scripts;
    // Indexed by runtime type index; null where no managed class was found for the type or a base.
    dynamic_array<ScriptingClassPtr> m_ClassByNativeType;
    // Points at caches it does not own: their reference counts decide when they go.
    ScriptCacheMap m_ScriptCaches;
    // Sorted by class handle, one pair per class (binary search).
    dynamic_array<ScriptingClassTypePair> m_ClassToTypePairs;
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes;
    // One per m_AssemblyNames entry once the assemblies are loaded; null where one could not be.
    dynamic_array<scripting::ImageRecord*> m_AssemblyImages;
};

// The converter-table step of the awake sequence and its undo, supplied by the managed serialization
// (which this area cannot include) at start-up. Either may be null; the destroy hook runs in the
// manager's destructor only after the create hook ran for it. Main thread.
struct ScriptingConverterTableHooks
{
    void (*create)() = nullptr;
    void (*destroy)() = nullptr;
};
void SetScriptingConverterTableHooks(const ScriptingConverterTableHooks& hooks);
const ScriptingConverterTableHooks& GetScriptingConverterTableHooks();

// GetScriptingManager, the native-type maps and ScriptingManagerFindClass: ScriptingTypeMaps.h.

// ---- Assemblies ----

// The name at the index when its image loaded; "" otherwise.
core::string GetAssemblyName(const ScriptingManager& manager, int32_t index);
// -1 when the image is not one of the manager's.
int32_t GetAssemblyIndexForImage(const ScriptingManager& manager, const scripting::ImageRecord* image);

// ---- Objects and script caches ----

// A new managed object of the class, no constructor run; null for a null class.
ScriptingObjectPtr ScriptingManagerNewObject(ScriptingManager& manager, ScriptingClassPtr klass);
MonoScriptCache* FindScriptCache(const ScriptingManager& manager, ScriptCacheKey key);
// Stores the cache under the key unless one is there already; returns the stored one.
MonoScriptCache* AddScriptCache(ScriptingManager& manager, ScriptCacheKey key, MonoScriptCache* cache);
// Takes the entry out of the map and returns it (null when the key is absent); the caller releases it.
MonoScriptCache* RemoveScriptCache(ScriptingManager& manager, ScriptCacheKey key);
// Takes the entry out of the map when the map's reference is the cache's last one (the caller's
// test, as the count lives with the cache); returns it for the caller to release, else null.
using ScriptCacheOnlyInMapCheck = bool (*)(const MonoScriptCache* cache);
MonoScriptCache* RemoveScriptCacheIfUnused(ScriptingManager& manager, ScriptCacheKey key,
                                           ScriptCacheOnlyInMapCheck onlyInMap);
// How the map's references are dropped when a manager goes away (installed by the script caches;
// without it the entries are only forgotten).
// Told, after each managed entry point of the domain set-up returned (steps 3, 4 and 6), which one ran
// ("ClassLibraryInitializer.Init", "DurezSynchronizationContext.InitializeSynchronizationContext",
// "UnhandledExceptionHandler.RegisterUECatcher", "StackTraceUtility.SetProjectFolder") and whether it
// raised; null removes the observer. For tests and diagnostics; main thread.
using DomainSetUpObserver = void (*)(const char* entryPoint, bool raised);
void SetDomainSetUpObserver(DomainSetUpObserver observer);

using ScriptCacheReleaseFunction = void (*)(MonoScriptCache* cache);
void SetScriptCacheReleaseFunction(ScriptCacheReleaseFunction release);
