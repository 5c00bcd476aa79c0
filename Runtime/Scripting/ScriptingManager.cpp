/*
 * Turns the stored list of assembly names into loaded images, starts the managed side and then
 * answers lookups between native types, managed classes, assemblies and script caches. The awake
 * step drives it: images and the name map come first, because every class search by assembly name
 * goes through them, then the managed start-up calls, then the type maps, which are built from
 * such searches. The free functions work on the manager passed in or on the one in the manager
 * context. A global stamp advances when the type maps change, so answers remembered elsewhere can
 * be told to be stale. The destructors undo the set-up, derived part first.
 */
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ManagedLogCallback.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"

IMPLEMENT_OBJECT_CLASS(MonoManager, kMonoManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(MonoManager)

namespace
{
constexpr int16_t kMonoManagerVersion = 3;

// The namespaces searched, in order, for the managed class of a native runtime type.
constexpr const char* kNativeTypeNamespaces[] = {
    "RazezAraruz",           "RazezAraruz.Audio",
    "RazezAraruz.Playables", "RazezAraruz.Playables.Audio",
    "RazezAraruz.U2D",       "RazezAraruz.AI",
    "RazezAraruz.Profiling", "RazezAraruz.XR",
    "RazezAraruz.Rendering", "RazezAraruz.Animations",
    "RazezAraruz.Tilemaps",  "RazezAraruz.Experimental.U2D",
    "RazezAraruz.Video",
};

// Bounds-checked, so callers get null both for an index past the end and for an assembly whose
// image did not load.
scripting::ImageRecord* ImageAt(const ScriptingManager& manager, size_t index)
{
    return index < manager.m_AssemblyImages.size() ? manager.m_AssemblyImages[index] : nullptr;
}

// The types list is stored separately from the names and may be shorter. A missing entry reads as
// 0, which has no engine bit, so the fallback search in ScriptingManagerFindClass passes that
// assembly over.
int32_t AssemblyTypeAt(const ScriptingManager& manager, size_t index)
{
    return index < manager.m_AssemblyTypes.size() ? manager.m_AssemblyTypes[index] : 0;
}

ScriptingClassPtr ClassInImage(scripting::ImageRecord* image, const char* nameSpace, const char* className)
{
    if (image == nullptr)
        return nullptr;
    // A null namespace is treated as the global one, which the runtime names with an empty string.
    return scripting::ClassFromName(image, nameSpace != nullptr ? nameSpace : "", className);
}

// "dir/RazezAraruz.CoreModule.dll" -> "RazezAraruz.CoreModule".
core::string AssemblyKeyWithoutDirectoryAndExtension(const core::string& name)
{
    return DeletePathNameExtension(GetLastPathNameComponent(name));
}

// The managed class for a runtime type: "RazezAraruz.<module>Module.dll", the namespaces in order,
// the first class found. With requiredBase set, it counts only when it derives from it.
ScriptingClassPtr FindClassForNativeName(const ScriptingManager& manager, const char* className,
                                         const char* moduleName, ScriptingClassPtr requiredBase)
{
    // The fixed text takes 22 characters, so a module name of up to 233 characters fits beside the
    // terminator. "Physics" gives "RazezAraruz.PhysicsModule.dll".
    char assembly[256];
    const int written = std::snprintf(assembly, sizeof(assembly), "RazezAraruz.%sModule.dll",
                                      moduleName != nullptr ? moduleName : "");
    // snprintf returns the length it wanted to write, so 256 or more means the name was cut. A cut
    // name could match the wrong assembly, hence no search at all.
    if (written <= 0 || static_cast<size_t>(written) >= sizeof(assembly))
        return nullptr;
    for (const char* nameSpace : kNativeTypeNamespaces)
    {
        ScriptingClassPtr klass = ScriptingManagerFindClass(manager, assembly, nameSpace, className);
        if (klass == nullptr)
            continue;
        // A class with the wrong base ends the search; later namespaces are not tried. The order
        // of kNativeTypeNamespaces therefore decides the result when two namespaces hold the same
        // class name.
        if (requiredBase != nullptr && !ScriptingClassDerivesFrom(klass, requiredBase))
            return nullptr;
        return klass;
    }
    return nullptr;
}

// Drops incomplete pairs, so callers can pass lookup results unchecked and m_ClassToTypePairs
// holds neither a null class nor a null type. Pairs are appended unsorted; BuildNativeTypeMaps
// sorts them at the end.
void AddPairForClass(ScriptingManager& manager, ScriptingClassPtr klass, const RuntimeTypeRecord* type)
{
    if (klass != nullptr && type != nullptr)
        manager.m_ClassToTypePairs.push_back(ScriptingClassTypePair{klass, type});
}

DomainSetUpObserver g_DomainSetUpObserver = nullptr;

// Invokes a static method without arguments (or with the one string given); exceptions are logged.
// `entryPoint` names it for the set-up observer.
void InvokeStatic(ScriptingMethodPtr method, const char* stringArgument, const char* entryPoint = nullptr)
{
    if (method == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    if (stringArgument != nullptr)
        ScriptingArgumentsAddString(invocation.arguments, stringArgument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
    // The exception stays local: it reaches the observer as a flag, and the caller carries on with
    // the next set-up step either way.
    if (entryPoint != nullptr && g_DomainSetUpObserver != nullptr)
        g_DomainSetUpObserver(entryPoint, exception != nullptr);
}
} // namespace

// ---- MonoScriptReferenceTarget ----

const RuntimeTypeRecord* MonoScriptReferenceTarget::GetClassRuntimeType()
{
    return FindRuntimeTypeByName(kClassName);
}

// ---- ScriptingManager ----

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Scripts(kMemManager), m_ClassByNativeType(kMemScriptManager),
      m_ClassToTypePairs(kMemScriptManager), m_AssemblyNames(kMemManager), m_AssemblyTypes(kMemDynamicArray),
      m_AssemblyImages(kMemScriptManager)
{
    // The base constructor fills the context slot, so the manager can be found there before its
    // assemblies are loaded. Until then its maps are empty and lookups give null or -1.
    SetManagerInContext(kManagerMonoManager, this);
}

namespace
{
ScriptCacheReleaseFunction g_ScriptCacheRelease = nullptr;
}

// Runs after ~MonoManager, so the converter tables, log hooks and class tables are already gone
// when the script caches are released.
ScriptingManager::~ScriptingManager()
{
    // Makes class and type answers remembered from this manager's maps stale before the maps are
    // destroyed.
    AdvanceNativeTypeMapsStamp();
    GameManagerRemoveFromContext(this);
    // Out of the slot first, so a release does not come back to this map.
    ScriptCacheMap caches;
    // With the member map empty, a release that calls RemoveScriptCache on this manager finds
    // nothing, and the loop below keeps valid iterators.
    caches.swap(m_ScriptCaches);
    if (g_ScriptCacheRelease != nullptr)
        for (auto& entry : caches)
            g_ScriptCacheRelease(entry.second);
}

void SetDomainSetUpObserver(DomainSetUpObserver observer)
{
    g_DomainSetUpObserver = observer;
}

void SetScriptCacheReleaseFunction(ScriptCacheReleaseFunction release)
{
    g_ScriptCacheRelease = release;
}

int32_t ScriptingManager::FindAssemblyIndex(const char*) const
{
    return -1;
}

// ---- MonoManager ----

MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode)
    : ScriptingManager(label, mode), m_AssemblyNameToIndex(kMemHashMap)
{
}

namespace
{
ScriptingConverterTableHooks g_ConverterTableHooks;
}

void SetScriptingConverterTableHooks(const ScriptingConverterTableHooks& hooks)
{
    g_ConverterTableHooks = hooks;
}

const ScriptingConverterTableHooks& GetScriptingConverterTableHooks()
{
    return g_ConverterTableHooks;
}

// The converter tables go first, while the class tables are still filled. Both undo steps are
// guarded by flags, so a manager that never reached its awake step leaves the global hooks and
// tables alone.
MonoManager::~MonoManager()
{
    if (m_ConverterTablesCreated && g_ConverterTableHooks.destroy != nullptr)
        g_ConverterTableHooks.destroy();
    m_ConverterTablesCreated = false;
    if (m_ManagedSideCallable)
    {
        RemoveManagedLogCallback();
        SetStackTraceProvider(nullptr);
        ClearScriptingClasses();
        m_ManagedSideCallable = false;
    }
    ClearAssemblyNameMap();
}

bool MonoManager::RegisterMonoManagerClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

// Order and alignment here are the stored layout, so a reordered or added field changes what
// existing data reads as. A pass that only remaps references needs m_Scripts alone, since the
// names and type flags contain no references.
template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kMonoManagerVersion);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Align();
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Align();
        transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
        transfer.Align();
    }
}

void MonoManager::ClearAssemblyNameMap()
{
    m_AssemblyNameToIndex.ClearAndFree();
}

int32_t MonoManager::FindAssemblyIndex(const char* assemblyName) const
{
    if (assemblyName == nullptr)
        return -1;
    auto it = m_AssemblyNameToIndex.Find(core::string::borrow(assemblyName));
    return it != m_AssemblyNameToIndex.end() ? it->second : -1;
}

// Rebuilds images and name map together from m_AssemblyNames, keeping image slot i in step with
// name i. Failed or empty names keep a null slot instead of being removed; otherwise later indices
// would no longer match m_AssemblyNames and m_AssemblyTypes.
void MonoManager::LoadAssemblies()
{
    ClearAssemblyNameMap();
    m_AssemblyImages.clear();
    // If the resize fails, the name map stays empty, so searches by assembly name find nothing
    // except in the core library.
    if (!m_AssemblyImages.resize(m_AssemblyNames.size()))
        return;
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        m_AssemblyImages[i] = nullptr;
        const core::string& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        scripting::ImageRecord* image = scripting::ImageFind(name.c_str());
        m_AssemblyImages[i] = image;
        if (image == nullptr)
            continue;
        const int32_t index = static_cast<int32_t>(i);
        // Each loaded assembly gets two keys for one index. With "RazezAraruz.CoreModule.dll" at
        // index 1, both that name and "RazezAraruz.CoreModule" map to 1. When two entries share a
        // key, the later index replaces the earlier one.
        m_AssemblyNameToIndex[core::string(name.c_str(), kMemHashMap)] = index;
        const core::string key = AssemblyKeyWithoutDirectoryAndExtension(name);
        if (!key.empty())
            m_AssemblyNameToIndex[core::string(key.c_str(), kMemHashMap)] = index;
    }
}

// Needs LoadAssemblies to have run, since the catcher class and the type maps are found through
// the name map. Steps run in a fixed order, and a missing or throwing managed method does not stop
// the ones after it.
void MonoManager::MakeManagedSideCallable()
{
    // Set before the first managed call, so the destructor takes down the log hooks and class
    // tables once this sequence has begun.
    m_ManagedSideCallable = true;
    // The core table is re-read after each step: the rebuild below replaces it. The class library
    // first (the console writer), then the main-thread context, then the unhandled-exception catcher.
    InvokeStatic(GetCoreScriptingClasses().classLibraryInitializer_Init, nullptr,
                 "ClassLibraryInitializer.Init");
    InvokeStatic(GetCoreScriptingClasses().durezSynchronizationContext_InitializeSynchronizationContext,
                 nullptr, "DurezSynchronizationContext.InitializeSynchronizationContext");

    ScriptingClassPtr catcherClass =
        ScriptingManagerFindClass(*this, kEngineAssemblyName, "RazezAraruz", "UnhandledExceptionHandler");
    InvokeStatic(ScriptingFindMethodByName(catcherClass, "RegisterUECatcher", kScriptingAnyParameterCount),
                 nullptr, "UnhandledExceptionHandler.RegisterUECatcher");

    // The module tables, the common classes table and the proxies.
    RebuildScriptingClasses();

    // Read after the rebuild, so the method comes from the new core table and not from the one it
    // replaced.
    if (ScriptingMethodPtr setProjectFolder = GetCoreScriptingClasses().stackTraceUtility_SetProjectFolder)
    {
        core::string folder = FileSystemExists() ? GetFileSystem().GetCurrentDirectory() : core::string();
        if (!folder.empty())
            folder.append("/");
        // The argument is passed even when the folder is empty, because InvokeStatic leaves it out
        // only for a null pointer.
        InvokeStatic(setProjectFolder, folder.c_str(), "StackTraceUtility.SetProjectFolder");
    }

    // Comes after the rebuild because the maps also take the bool, int and float classes from the
    // common classes table.
    BuildNativeTypeMaps(*this);
    SetStackTraceProvider(&LogStackTraceHook);
    // From here on the game's log handlers hear the log (Application.logMessageReceived).
    InstallManagedLogCallback();
    if (g_ConverterTableHooks.create != nullptr)
    {
        g_ConverterTableHooks.create();
        // Records that the create hook ran, which is the destructor's condition for calling the
        // destroy hook.
        m_ConverterTablesCreated = true;
    }
    // Last, so that domain-loaded callbacks already find the type maps, log hooks and converter
    // tables in place.
    CallbackArrayInvokeAll(GlobalCallbacksGet()[kGlobalCallbackDomainLoaded]);
}

// The assemblies-loaded callbacks run between loading and start-up: images can be looked up by
// then, but no start-up method has been invoked and the type maps are not built.
void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    LoadAssemblies();
    CallbackArrayInvokeAll(GlobalCallbacksGet()[kGlobalCallbackAssembliesLoaded]);
    MakeManagedSideCallable();
}

// ---- Accessors ----

ScriptingManager* GetScriptingManager()
{
    return GetMonoManager();
}

MonoManager* GetMonoManager()
{
    Object* manager = GetManagerFromContext(kManagerMonoManager);
    // The type test guards the downcast, so a different object in the slot gives null instead of a
    // wrongly typed pointer.
    return manager != nullptr && manager->Is<MonoManager>() ? static_cast<MonoManager*>(manager) : nullptr;
}

// ---- Type maps ----

const RuntimeTypeRecord* ScriptingClassToNativeType(const ScriptingManager& manager, ScriptingClassPtr klass)
{
    const auto& pairs = manager.m_ClassToTypePairs;
    auto it = std::lower_bound(pairs.begin(), pairs.end(), klass,
                               [](const ScriptingClassTypePair& pair, ScriptingClassPtr key)
                               { return std::less<ScriptingClassPtr>()(pair.klass, key); });
    return it != pairs.end() && it->klass == klass ? it->type : nullptr;
}

// For a type without a managed class of its own, this gives the class of its nearest base that has
// one, since the table was filled that way. Null before the maps are built.
ScriptingClassPtr ClassForNativeType(const RuntimeTypeRecord* type)
{
    const ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr || type == nullptr || !type->HasAssignedIndex())
        return nullptr;
    const size_t index = type->runtimeTypeIndex;
    return index < manager->m_ClassByNativeType.size() ? manager->m_ClassByNativeType[index] : nullptr;
}

// Climbs from the class towards its parents until a name matches a registered native type on the
// same side of the script divide. It works by name and does not use the type maps. Classes outside
// the engine object hierarchy give null.
const RuntimeTypeRecord* ScriptingClassToRuntimeType(ScriptingClassPtr klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClassPtr objectClass = core.object;
    if (objectClass == nullptr || !ScriptingClassDerivesFrom(klass, objectClass))
        return nullptr;
    const RuntimeTypeRecord* monoBehaviourType = FindRuntimeTypeByName("MonoBehaviour");
    while (klass != nullptr && ScriptingClassDerivesFrom(klass, objectClass))
    {
        const char* name = ScriptingClassGetName(klass);
        // ScriptableObject has no native type looked up under its own name here; it is answered
        // with MonoBehaviour's. The comparison by name covers a class handle that differs from the
        // one in the core table.
        if (klass == core.scriptableObject ||
            (std::strcmp(name, "ScriptableObject") == 0 &&
             std::strcmp(ScriptingClassNamespace(klass), "RazezAraruz") == 0))
            name = "MonoBehaviour";
        const RuntimeTypeRecord* type = FindRuntimeTypeByName(name);
        const bool scriptDerived = ScriptingClassDerivesFrom(klass, core.monoBehaviour) ||
                                   ScriptingClassDerivesFrom(klass, core.scriptableObject);
        const bool inScriptRange = type != nullptr && type->IsDerivedFrom(monoBehaviourType);
        // Guards against chance name matches. A script class called "Camera" that derives from
        // MonoBehaviour may find a native Camera type, but it is script-derived and that type is
        // not, so the walk goes on to the parent.
        if (type != nullptr && scriptDerived == inScriptRange)
            return type;
        klass = scripting::ClassGetParent(klass);
    }
    return nullptr;
}

void BuildNativeTypeMaps(ScriptingManager& manager)
{
    BuildNativeTypeMaps(manager, GetCommonScriptingClasses());
}

// Skips 0 when the counter wraps: 4294967295 + 1 becomes 0, and 1 is stored instead. The load and
// the store are separate operations, so advancing belongs on one thread.
void AdvanceNativeTypeMapsStamp()
{
    uint32_t next = g_NativeTypeMapsStamp.load(std::memory_order_relaxed) + 1;
    g_NativeTypeMapsStamp.store(next != 0 ? next : 1, std::memory_order_relaxed);
}

// Fills both directions in one pass: a table from type index to class, with bases as fallback, and
// a class-to-type list with exact matches only. The assemblies must be loaded first. Whatever the
// maps held before is discarded.
void BuildNativeTypeMaps(ScriptingManager& manager, const CommonScriptingClasses& common)
{
    AdvanceNativeTypeMapsStamp();
    dynamic_array<const RuntimeTypeRecord*> types(kMemTempAlloc);
    FindAllDerivedTypes(Object::GetClassRuntimeType(), types, kFindDerivedTypesIncludeAbstract);

    manager.m_ClassToTypePairs.clear();
    manager.m_ClassByNativeType.clear();
    // The table has a slot for every registered type, so runtimeTypeIndex can address it directly.
    // On failure both maps are left without their old content.
    if (!manager.m_ClassByNativeType.resize(GetRuntimeTypeArray().count))
        return;
    std::fill(manager.m_ClassByNativeType.begin(), manager.m_ClassByNativeType.end(), nullptr);

    ScriptingClassPtr objectClass =
        ScriptingManagerFindClass(manager, kEngineAssemblyName, "RazezAraruz", "Object");
    for (const RuntimeTypeRecord* type : types)
    {
        // Types skipped here keep the null written by the fill above.
        if (!type->HasAssignedIndex() || type->runtimeTypeIndex >= manager.m_ClassByNativeType.size())
            continue;
        ScriptingClassPtr found = nullptr;
        // Climbs to the first base with a managed class. If type B has none but its base A does,
        // slot B receives A's class.
        for (const RuntimeTypeRecord* walk = type; walk != nullptr && found == nullptr; walk = walk->base)
        {
            // Without the managed Object class the base check cannot be made, so each engine type
            // is left with a null class.
            found = objectClass != nullptr
                        ? FindClassForNativeName(manager, walk->className, walk->moduleName, objectClass)
                        : nullptr;
            // Only a type's own class makes a pair. If B's borrowed class were paired too, A's
            // class would have two native types and the reverse lookup would be ambiguous.
            if (found != nullptr && walk == type)
                AddPairForClass(manager, found, type);
        }
        manager.m_ClassByNativeType[type->runtimeTypeIndex] = found;
    }

    // Classes that are not engine objects, paired with the message argument type registered for them.
    AddPairForClass(manager, FindClassForNativeName(manager, "Collision", "Physics", nullptr),
                    FindRuntimeTypeByName("Collision"));
    AddPairForClass(manager, FindClassForNativeName(manager, "Collision2D", "Physics2D", nullptr),
                    FindRuntimeTypeByName("Collision2D"));
    AddPairForClass(manager, common.systemBoolean, FindRuntimeTypeByName("bool"));
    AddPairForClass(manager, common.systemInt32, FindRuntimeTypeByName("int"));
    AddPairForClass(manager, common.systemSingle, FindRuntimeTypeByName("float"));

    auto& pairs = manager.m_ClassToTypePairs;
    // Stability matters for the duplicate removal below, which keeps the first of equal classes.
    // Pairs (A, t1), (B, t2), (A, t3) sort to A t1, A t3, B t2 when A is below B, and end as A t1,
    // B t2, so the pair added first wins.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const ScriptingClassTypePair& a, const ScriptingClassTypePair& b)
                     { return std::less<ScriptingClassPtr>()(a.klass, b.klass); });
    auto last = std::unique(pairs.begin(), pairs.end(),
                            [](const ScriptingClassTypePair& a, const ScriptingClassTypePair& b)
                            { return a.klass == b.klass; });
    pairs.resize(static_cast<size_t>(last - pairs.begin()));
    AdvanceNativeTypeMapsStamp(); // again: what was remembered while the pairs were rebuilt is stale
}

// ---- Assemblies ----

bool ScriptingManagerHasAssembly(const ScriptingManager& manager, const char* assemblyFileName)
{
    return assemblyFileName != nullptr && manager.FindAssemblyIndex(assemblyFileName) >= 0;
}

// The core library is matched by its exact file name and needs no map entry. Other names go
// through the name map, and an unknown name gives null without a wider search.
ScriptingClassPtr ScriptingManagerFindClass(const ScriptingManager& manager, const char* assemblyFileName,
                                            const char* nameSpace, const char* className)
{
    if (assemblyFileName == nullptr || className == nullptr)
        return nullptr;
    if (std::strcmp(assemblyFileName, kScriptingCorlibAssembly) == 0)
        return ClassInImage(scripting::CorlibImage(), nameSpace, className);
    const int32_t index = manager.FindAssemblyIndex(assemblyFileName);
    if (index < 0)
        return nullptr;
    ScriptingClassPtr klass =
        ClassInImage(ImageAt(manager, static_cast<size_t>(index)), nameSpace, className);
    // Only a miss in assembly 0 goes on to the other assemblies; a miss anywhere else is final.
    if (klass != nullptr || index != 0)
        return klass;
    for (size_t i = 1; i < manager.m_AssemblyImages.size(); ++i)
    {
        // The mask is 2 | 4 = 6. An assembly with type 4 gives 4 & 6 = 4 and is searched; one with
        // type 1 gives 0 and is passed over. Among those searched, the lowest index wins.
        if ((AssemblyTypeAt(manager, i) & (kAssemblyTypeEngine | kAssemblyTypeEngineModule)) == 0)
            continue;
        klass = ClassInImage(manager.m_AssemblyImages[i], nameSpace, className);
        if (klass != nullptr)
            return klass;
    }
    return nullptr;
}

core::string GetAssemblyName(const ScriptingManager& manager, int32_t index)
{
    // The negative test precedes the cast, as -1 would turn into a huge unsigned index.
    if (index < 0 || ImageAt(manager, static_cast<size_t>(index)) == nullptr ||
        static_cast<size_t>(index) >= manager.m_AssemblyNames.size())
        return core::string();
    return manager.m_AssemblyNames[static_cast<size_t>(index)];
}

int32_t GetAssemblyIndexForImage(const ScriptingManager& manager, const scripting::ImageRecord* image)
{
    // Null has to be refused up front, because assemblies that failed to load have null slots and
    // the scan would report the first of them as a match.
    if (image == nullptr)
        return -1;
    for (size_t i = 0; i < manager.m_AssemblyImages.size(); ++i)
    {
        if (manager.m_AssemblyImages[i] == image)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// ---- Objects and script caches ----

ScriptingObjectPtr ScriptingManagerNewObject(ScriptingManager&, ScriptingClassPtr klass)
{
    return klass != nullptr ? scripting::ObjectNew(klass) : nullptr;
}

MonoScriptCache* FindScriptCache(const ScriptingManager& manager, ScriptCacheKey key)
{
    auto it = manager.m_ScriptCaches.find(key);
    return it != manager.m_ScriptCaches.end() ? it->second : nullptr;
}

MonoScriptCache* AddScriptCache(ScriptingManager& manager, ScriptCacheKey key, MonoScriptCache* cache)
{
    // A null cache is never stored, so the call becomes a plain lookup and the map's entries are
    // non-null.
    if (cache == nullptr)
        return FindScriptCache(manager, key);
    // emplace leaves an existing entry alone, so the result can differ from the cache passed in.
    // The caller must compare the two, as an unstored cache remains the caller's to deal with.
    return manager.m_ScriptCaches.emplace(key, cache).first->second;
}

// Erases the entry without calling the release function; the map's reference passes to the caller
// with the returned pointer.
MonoScriptCache* RemoveScriptCache(ScriptingManager& manager, ScriptCacheKey key)
{
    auto it = manager.m_ScriptCaches.find(key);
    if (it == manager.m_ScriptCaches.end())
        return nullptr;
    MonoScriptCache* cache = it->second;
    manager.m_ScriptCaches.erase(it);
    return cache;
}

MonoScriptCache* RemoveScriptCacheIfUnused(ScriptingManager& manager, ScriptCacheKey key,
                                           ScriptCacheOnlyInMapCheck onlyInMap)
{
    auto it = manager.m_ScriptCaches.find(key);
    // Without a check function nothing is removed, since the map cannot tell by itself whether the
    // cache is in use. A null result thus covers an absent key, a missing check and a cache still
    // used elsewhere.
    if (it == manager.m_ScriptCaches.end() || onlyInMap == nullptr || !onlyInMap(it->second))
        return nullptr;
    MonoScriptCache* cache = it->second;
    manager.m_ScriptCaches.erase(it);
    return cache;
}
