/*
 * Builds, shares and frees the record that tells what kind of script a class is and which of its
 * methods fill the fixed slots and the message entries. AcquireAndRetainScriptCache looks in the
 * manager's map under a lock, builds outside it on a miss and then enters the result; the map
 * holds one counted reference itself. A build classifies the class and, only for a valid kind,
 * collects its methods by name and checks their signatures. Once just the map's reference is left,
 * a release removes the entry and frees the cache.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstring>
#include <map>

#include <cstdarg>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Logging/DispatchLogMessage.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Mono/Serialization/ScriptClassCommandCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/StringUtility.h"
#include "ScriptingRuntime/ClassRecord.h"

namespace
{
core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string Format(const char* format, ...)
{
    core::string out;
    va_list args;
    va_start(args, format);
    VFormatToString(out, format, args);
    va_end(args);
    return out;
}

constexpr const char* kScriptCacheSourceFile = "Runtime/Mono/MonoScriptCache";
// Error with the script-error console form (bits 2 and 11).
constexpr uint32_t kScriptErrorLogMode = 2052;
constexpr uint32_t kDeprecationLogMode = 512;

struct FixedSlot
{
    // Kept as a bare pointer, so the text must outlive the table. Null marks a slot that builds
    // skip.
    const char* name;
    // Takes over the whole check of a method. Null selects the standard rule in CheckFixedMethod:
    // no parameters, and no coroutine except for Start and Main.
    ScriptMethodChecker checker;
};

// Entries 20 to 26 are named by the animation module at start-up.
FixedSlot g_FixedSlots[kScriptMethodFixedCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckOnRenderImageSignature},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckOnAudioFilterReadSignature},
    {"OnDidApplyAnimationProperties", nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

int32_t ManagerInstanceID()
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

void LogScriptError(const core::string& message, const Object* owner, uint32_t mode = kScriptErrorLogMode)
{
    DispatchLogMessage(message, ManagerInstanceID(), kScriptCacheSourceFile, 0, mode, InstanceIDOf(owner), 0,
                       0);
}

const char* ClassNameOf(ScriptingClassPtr klass)
{
    const char* name = ScriptingClassGetName(klass);
    return name != nullptr ? name : "";
}

// A method is usable only when it can be called: an abstract or unregistered one has no invoker.
bool IsCallable(ScriptingMethodPtr method)
{
    return method != nullptr && method->m_Invoker != nullptr;
}

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using MethodsByName =
    std::map<const char*, ScriptingMethodPtr, NameLess,
             stl_allocator<std::pair<const char* const, ScriptingMethodPtr>, kMemTempAllocId>>;

// The instance methods of the class and its bases up to and including RazezAraruz.Object, a more
// derived class's method replacing a base's of the same name.
void CollectInstanceMethods(ScriptingClassPtr klass, MethodsByName& out)
{
    ScriptingClassPtr objectClass = GetCoreScriptingClasses().object;
    dynamic_array<ScriptingMethodPtr> collected(kMemTempAlloc);
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        ScriptingClassGetMethods(current, collected);
        if (current == objectClass)
            break;
    }
    // The list runs from the most derived class to the base, so it is walked backwards and later
    // writes win. With Enemy.Update, Base.Update and Base.Awake collected, Base.Update is entered
    // first and then replaced by Enemy.Update.
    for (size_t i = collected.size(); i-- > 0;)
    {
        ScriptingMethodPtr method = collected[i];
        if (!ScriptingMethodIsInstance(method))
            continue;
        const char* name = ScriptingMethodGetName(method);
        if (name != nullptr)
            out[name] = method;
    }
}

ScriptingMethodPtr FindCollected(const MethodsByName& methods, const char* name)
{
    auto it = methods.find(name);
    return it != methods.end() ? it->second : nullptr;
}

// The order of the tests decides which kind is reported when several fit: an abstract generic
// class counts as abstract. While a core base class is null its test is skipped, so a class
// deriving from it ends as kNotDerived.
ScriptKind ClassifyScriptClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return ScriptKind::kMissing;
    // An interface is abstract too; its own kind names the actual mistake.
    if (ScriptingClassIsInterface(klass))
        return ScriptKind::kInterface;
    if (ScriptingClassIsAbstract(klass))
        return ScriptKind::kAbstract;
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
        return ScriptKind::kGeneric;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.monoBehaviour != nullptr && ScriptingClassHasParent(klass, core.monoBehaviour))
        return ScriptKind::kBehaviour;
    if (core.scriptableObject != nullptr && ScriptingClassHasParent(klass, core.scriptableObject))
        return ScriptKind::kScriptableObject;
    return ScriptKind::kNotDerived;
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int32_t index)
{
    return ScriptingClassFromType(ScriptingMethodGetParamType(method, index));
}

// Gives the method to put in the slot, or null to leave the slot empty. The method must not be
// null. Where the slot has its own checker, that alone decides and the rules below don't apply.
ScriptingMethodPtr CheckFixedMethod(int32_t index, ScriptingMethodPtr method, ScriptingClassPtr klass,
                                    const Object* owner)
{
    const FixedSlot& slot = g_FixedSlots[index];
    if (slot.checker != nullptr)
        return slot.checker(method, klass, owner);
    if (ScriptingMethodGetParamCount(method) != 0)
    {
        LogScriptError(core::string("Script error (") + ClassNameOf(klass) + "): " + slot.name +
                           "() can not take parameters.",
                       owner);
        return nullptr;
    }
    if (MethodReturnsClass(method, GetCommonScriptingClasses()))
    {
        // "Start" is in the table at 5 and 11 and "Main" at 6 and 12, a plain and a coroutine slot
        // for each. One that returns IEnumerator is kept in the coroutine slot only, and the plain
        // slot drops it without an error; a void one passes for both.
        const auto s = static_cast<ScriptMethodSlot>(index);
        if (s == ScriptMethodSlot::kStart || s == ScriptMethodSlot::kMain)
            return nullptr;
        if (s == ScriptMethodSlot::kCoroutineStart || s == ScriptMethodSlot::kCoroutineMain)
            return method;
        LogScriptError(core::string("Script error (") + ClassNameOf(klass) + "): " + slot.name +
                           "() can not be a coroutine.",
                       owner);
        return nullptr;
    }
    return method;
}

// Whether a one-parameter message method of parameter class P accepts message m's argument.
bool MessageParameterAccepted(const MessageIdentifier& message, ScriptingClassPtr parameter)
{
    const RuntimeTypeRecord* argumentType = message.parameterType;
    // The last test guards against a failed lookup: a null result would equal the null class of a
    // parameter whose class is unknown.
    if (message.parameterDescriptor != nullptr &&
        ScriptingFindClass(kEngineAssemblyName, "RazezAraruz", message.parameterDescriptor) == parameter &&
        parameter != nullptr)
        return true;
    if (parameter != nullptr && parameter == GetCommonScriptingClasses().systemObject)
        return true;
    const ScriptingManager* manager = GetScriptingManager();
    // For an argument type of size 0, the parameter's native type must be the very same one.
    // Otherwise the argument type may derive from the parameter's type, so a base class parameter
    // accepts a derived argument but not the reverse.
    if (argumentType->size == 0 && manager != nullptr &&
        ScriptingClassToNativeType(*manager, parameter) == argumentType)
        return true;
    if (argumentType->size != 0)
    {
        const RuntimeTypeRecord* parameterType = ScriptingClassToRuntimeType(parameter);
        if (parameterType != nullptr && argumentType->IsDerivedFrom(parameterType))
            return true;
    }
    return argumentType == GetMessageParameterType(MessageParameterType::kMonoObject);
}

ScriptingMethodPtr CheckMessageMethod(const MessageIdentifier& message, ScriptingMethodPtr method,
                                      ScriptingClassPtr klass, const Object* owner)
{
    const char* name = message.messageName;
    if (std::strcmp(name, "OnLevelWasLoaded") == 0)
    {
        core::string text =
            Format("%s was found on %s\n%s", name, ClassNameOf(klass),
                   "This message has been deprecated and will be removed in a later version of "
                   "Durez.\nAdd a delegate to SceneManager.sceneLoaded instead to get "
                   "notifications after scene loading has completed");
        LogScriptError(text, owner, kDeprecationLogMode);
    }
    const int32_t count = ScriptingMethodGetParamCount(method);
    if (count == 0)
        return method;
    if (count >= 2)
    {
        LogScriptError(core::string("Script error: ") + name +
                           "\nThe message must have 0 or 1 parameters.\n" + "The message will be ignored.",
                       owner);
        return nullptr;
    }
    // This has to come before the type test, as both MessageParameterAccepted and the last error
    // text read through parameterType.
    if (message.parameterType == nullptr)
    {
        LogScriptError(core::string("Script error: ") + name +
                           "\nThe message may not have any parameters.\n" + "The message will be ignored.",
                       owner);
        return nullptr;
    }
    if (MessageParameterAccepted(message, ParameterClass(method, 0)))
        return method;
    LogScriptError(core::string("Script error: ") + name + "\nThis message parameter has to be of type: " +
                       message.parameterType->GetName() + "\nThe message will be ignored.",
                   owner);
    return nullptr;
}

// The entries are null from the resize in BuildScriptCache. They stay so for unnamed slots, for
// absent methods and for those that can't be called or fail their check.
void FillFixedEntries(MonoScriptCache& cache, const MethodsByName& methods, const Object* owner)
{
    for (int32_t i = 0; i < kScriptMethodFixedCount; ++i)
    {
        const char* name = g_FixedSlots[i].name;
        if (name == nullptr)
            continue;
        ScriptingMethodPtr method = FindCollected(methods, name);
        if (IsCallable(method))
            cache.m_Methods[static_cast<size_t>(i)] = CheckFixedMethod(i, method, cache.m_Class, owner);
    }
}

void FillMessageEntries(MonoScriptCache& cache, const MethodsByName& methods, const Object* owner)
{
    const MessageHandler& handler = GetMessageHandler();
    // Derived from the array instead of asking the handler again, so no write can pass its end.
    // m_Methods must be resized before this runs, or the subtraction would wrap round.
    const size_t count = cache.m_Methods.size() - kScriptMethodFixedCount;
    for (size_t k = 0; k < count; ++k)
    {
        const MessageIdentifier* message = handler.GetIdentifierByID(static_cast<int32_t>(k));
        // Skipped IDs leave a null entry and don't shift the later ones: with the table's 27 fixed
        // slots, message 3 belongs to entry 30.
        if (message == nullptr || message->messageName == nullptr ||
            (message->options & kMessageSendToScripts) == 0)
            continue;
        ScriptingMethodPtr method = FindCollected(methods, message->messageName);
        if (IsCallable(method))
            cache.m_Methods[kScriptMethodFixedCount + k] =
                CheckMessageMethod(*message, method, cache.m_Class, owner);
    }
}

void DestroyScriptCache(MonoScriptCache* cache)
{
    DestroyScriptClassCommandCache(cache->m_CommandCache.exchange(nullptr));
    // The label must be the one BuildScriptCache allocates with, so that the memory goes back to
    // where it came from.
    DeleteWithLabel(cache, kMemScriptManager);
}

// Handed to RemoveScriptCacheIfUnused under the map lock; a count of 1 is the map's own reference.
// The acquire load pairs with the acq_rel decrement in ReleaseScriptCache, so what former holders
// wrote is visible before the cache is freed.
bool OnlyTheMapHolds(const MonoScriptCache* cache)
{
    return cache->m_RefCount.load(std::memory_order_acquire) == 1;
}

// The manager's map is shared by the main thread and the loading thread (script behaviours
// produced while a scene is read): every look-up and change of it in this unit holds this lock,
// never across a build. Held only for a map operation and a count change.
Mutex& ScriptCacheMapMutex()
{
    static Mutex mutex;
    return mutex;
}

// An order of 0 means the caller asks for none. A cache at 100 stays at 100 when asked for 0 and
// goes to -50 when asked for -50, for everyone who shares it. Callers hold the map lock while this
// writes.
void AdoptExecutionOrder(MonoScriptCache& cache, int32_t executionOrder)
{
    if (executionOrder != 0 && cache.m_ExecutionOrder != executionOrder)
        cache.m_ExecutionOrder = executionOrder;
}

// The mapped cache of the key with one more reference taken under the lock, or null.
MonoScriptCache* RetainMappedScriptCache(ScriptingManager& manager, ScriptCacheKey key,
                                         int32_t executionOrder)
{
    // Finding and counting must be one step under the lock: between the two, another thread's
    // release could otherwise see the map as the last holder and free the cache.
    Mutex::AutoLock lock(ScriptCacheMapMutex());
    MonoScriptCache* existing = FindScriptCache(manager, key);
    if (existing == nullptr)
        return nullptr;
    AdoptExecutionOrder(*existing, executionOrder);
    existing->m_RefCount.fetch_add(1, std::memory_order_relaxed);
    return existing;
}

// Installs the map's release for a manager's destructor once any cache exists.
void EnsureReleaseInstalled()
{
    // A build may run on the loading thread: the static's initialisation is the once-only guard.
    [[maybe_unused]] static const bool installed = []
    {
        SetScriptCacheReleaseFunction(&ReleaseScriptCache);
        return true;
    }();
}
} // namespace

MonoScriptCache::MonoScriptCache() : m_Methods(kMemDynamicArray) {}

bool IsValidScriptKind(ScriptKind kind)
{
    return IsValidScriptKind(static_cast<int32_t>(kind));
}

core::string GetScriptKindErrorMessage(ScriptKind kind, const char* className)
{
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    const char* format = nullptr;
    switch (kind)
    {
        case ScriptKind::kMissing:
            format = "The referenced script (%s) on this Behaviour is missing!";
            break;
        case ScriptKind::kGeneric:
            format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
            break;
        case ScriptKind::kInterface:
            format = "The class named '%s' is an interface. The script can't be an interface!";
            break;
        case ScriptKind::kAbstract:
            format = "The class named '%s' is abstract. The script class can't be abstract!";
            break;
        case ScriptKind::kNotFound:
            format = "The class named '%s' does not exist!";
            break;
        case ScriptKind::kNotDerived:
            format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
            break;
        case ScriptKind::kNotInitialized:
            format = "The class named '%s' is not yet initialized!";
            break;
        default:
            return core::string();
    }
    return Format(format, name);
}

// The new cache isn't in the map and carries one reference, which becomes the map's when it is
// entered. Call this without the map lock, since the build runs managed code and callbacks. The
// owner is passed to the method checks for their log messages.
MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, const Object* owner, int32_t executionOrder)
{
    EnsureReleaseInstalled();
    void* memory = MALLOC_ALIGNED(kMemScriptManager, sizeof(MonoScriptCache), alignof(MonoScriptCache));
    if (memory == nullptr)
    {
        ErrorString("The script cache could not be allocated");
        return nullptr;
    }
    MonoScriptCache* cache = new (memory) MonoScriptCache();
    cache->m_Class = klass;
    cache->m_Key = ScriptCacheKeyForClass(klass);
    cache->m_ExecutionOrder = executionOrder;
    cache->m_ScriptKind = ClassifyScriptClass(klass);
    // A cache of an invalid kind has no method entries, and the built callbacks don't hear of it.
    // Check the kind or the size before indexing m_Methods.
    if (!IsValidScriptKind(cache->m_ScriptKind))
        return cache;

    cache->m_Methods.resize(kScriptMethodFixedCount + GetMessageHandler().GetMessageCount(), nullptr);
    MethodsByName methods;
    CollectInstanceMethods(klass, methods);
    FillFixedEntries(*cache, methods, owner);
    FillMessageEntries(*cache, methods, owner);
    // The class's default order counts only when the caller gave none, so an order set on the
    // script wins over it.
    if (cache->m_ExecutionOrder == 0)
        cache->m_ExecutionOrder = GetDefaultExecutionOrderFor(GetAttributeHelperObject(), klass);
    // Comes last, so that callbacks see the methods and the order filled in. The cache isn't in
    // the map yet at this point.
    CallScriptCacheBuiltCallbacks(cache);
    return cache;
}

// Takes no reference for the caller. The result is either a cache from the map or a new one not
// entered yet; RetainScriptCache counts the caller's reference and puts a new one in the map.
MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, const Object* owner, int32_t executionOrder)
{
    ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr)
    {
        ErrorString("A script cache was requested without a scripting manager");
        return nullptr;
    }
    {
        Mutex::AutoLock lock(ScriptCacheMapMutex());
        if (MonoScriptCache* existing = FindScriptCache(*manager, ScriptCacheKeyForClass(klass)))
        {
            AdoptExecutionOrder(*existing, executionOrder);
            return existing;
        }
    }
    return BuildScriptCache(klass, owner, executionOrder);
}

MonoScriptCache* AcquireAndRetainScriptCache(ScriptingClassPtr klass, const Object* owner,
                                             int32_t executionOrder)
{
    ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr)
    {
        ErrorString("A script cache was requested without a scripting manager");
        return nullptr;
    }
    const ScriptCacheKey key = ScriptCacheKeyForClass(klass);
    if (MonoScriptCache* existing = RetainMappedScriptCache(*manager, key, executionOrder))
        return existing;
    // Built without the lock (the build calls managed code and callbacks); another thread may have
    // entered one for the class meanwhile, and then that one is shared and this one goes.
    MonoScriptCache* built = BuildScriptCache(klass, owner, executionOrder);
    if (built == nullptr)
        return nullptr;
    MonoScriptCache* shared = nullptr;
    {
        Mutex::AutoLock lock(ScriptCacheMapMutex());
        // The result is the cache that now stands for the key. If that is the one just built, its
        // count goes from 1, the map's, to 2. If another thread was first, its cache gains one
        // instead, and the one built here falls from 1 to 0 below and is destroyed.
        shared = AddScriptCache(*manager, key, built);
        if (shared != nullptr)
        {
            AdoptExecutionOrder(*shared, executionOrder);
            shared->m_RefCount.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Also true when shared is null, so a cache that couldn't be entered is released too. It runs
    // after the lock is gone, because ReleaseScriptCache may take the same lock.
    if (shared != built)
        ReleaseScriptCache(built);
    return shared;
}

// For a new cache the count goes from 1 to 2 before it enters the map: one for the map, one for
// the caller. Without a manager only the count changes.
void RetainScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    cache->m_RefCount.fetch_add(1, std::memory_order_relaxed);
    if (ScriptingManager* manager = GetScriptingManager())
    {
        Mutex::AutoLock lock(ScriptCacheMapMutex());
        AddScriptCache(*manager, cache->m_Key, cache);
    }
}

// From 3 the count drops to 2 and the map entry stays. From 2 it drops to 1, the entry is taken
// out of the map, and the nested call below brings 1 to 0 and frees the cache.
void ReleaseScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    // Read before the count drops: from then on another thread's release may free the cache.
    const ScriptCacheKey key = cache->m_Key;
    const int32_t remaining = cache->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining > 0)
    {
        ScriptingManager* manager = GetScriptingManager();
        if (manager == nullptr)
            return;
        MonoScriptCache* unused = nullptr;
        {
            // The count test and the erase under the lock, so a retain by another thread (also
            // under it) either comes first and keeps the entry or finds no entry and builds anew.
            Mutex::AutoLock lock(ScriptCacheMapMutex());
            unused = RemoveScriptCacheIfUnused(*manager, key, &OnlyTheMapHolds);
        }
        // Gives up the reference that was the map's, once the lock is gone, so that the cache
        // isn't destroyed under it.
        if (unused != nullptr)
            ReleaseScriptCache(unused);
        return;
    }
    Assert(remaining == 0);
    DestroyScriptCache(cache);
}

// Replaces name and checker together. Caches already built keep their entries, so call this at
// start-up, before a build reads the table.
bool RegisterScriptMethodSlot(int32_t index, ScriptMethodChecker checker, const char* name)
{
    if (index < 0 || index >= kScriptMethodFixedCount || name == nullptr)
    {
        ErrorStringMsg("Script method slot %d cannot be registered (the slots are 0 to %d and need a name)",
                       index, kScriptMethodFixedCount - 1);
        return false;
    }
    g_FixedSlots[index] = FixedSlot{name, checker};
    return true;
}

const char* GetScriptMethodSlotName(int32_t index)
{
    return index >= 0 && index < kScriptMethodFixedCount ? g_FixedSlots[index].name : nullptr;
}

// The expected array must hold count classes. One error is logged, for the first parameter that
// doesn't fit, and its text lists all the expected classes.
bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass,
                           const ScriptingClassPtr* expected, int32_t count, const Object* owner)
{
    const char* methodName = ScriptingMethodGetName(method);
    const core::string head = Format("Script error (%s): %s.\n", ClassNameOf(klass), methodName);
    if (ScriptingMethodGetParamCount(method) != count)
    {
        LogScriptError(Format("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count,
                              "The function will be ignored."),
                       owner);
        return false;
    }
    ScriptingClassPtr systemObject = GetCommonScriptingClasses().systemObject;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = ParameterClass(method, i);
        if (parameter != nullptr && parameter == systemObject)
            continue;
        // The expected class is on the subclass side: a parameter may be declared as a base of
        // what is passed, since the value still fits it, but not as something narrower. An
        // expected class that is null is met only by a parameter of the system object class.
        if (parameter != nullptr && expected[i] != nullptr &&
            ScriptingClassIsSubclassOf(expected[i], parameter))
            continue;
        core::string text = Format("Script error(%s): %s.\n", ClassNameOf(klass), methodName);
        text += "The function parameters have to be of type: ";
        for (int32_t j = 0; j < count; ++j)
        {
            if (j != 0)
                text += " and ";
            text += expected[j] != nullptr ? ClassNameOf(expected[j]) : "?";
        }
        text += ".\nThe function will be ignored.";
        LogScriptError(text, owner);
        return false;
    }
    return true;
}

// The count must match the array, whose length is lost when it is passed as a pointer. The
// variants for three and four classes work the same way.
bool CheckMethodParameters2(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr a,
                            ScriptingClassPtr b, const Object* owner)
{
    const ScriptingClassPtr expected[] = {a, b};
    return CheckMethodParameters(method, klass, expected, 2, owner);
}

bool CheckMethodParameters3(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr a,
                            ScriptingClassPtr b, ScriptingClassPtr c, const Object* owner)
{
    const ScriptingClassPtr expected[] = {a, b, c};
    return CheckMethodParameters(method, klass, expected, 3, owner);
}

bool CheckMethodParameters4(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr a,
                            ScriptingClassPtr b, ScriptingClassPtr c, ScriptingClassPtr d,
                            const Object* owner)
{
    const ScriptingClassPtr expected[] = {a, b, c, d};
    return CheckMethodParameters(method, klass, expected, 4, owner);
}

// Turns the yes or no into what a slot checker returns: the method to store, or null. Only the
// parameters are tested, not the return type.
ScriptingMethodPtr CheckOnRenderImageSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                               const Object* owner)
{
    ScriptingClassPtr renderTexture = GetCoreScriptingClasses().renderTexture;
    return CheckMethodParameters2(method, klass, renderTexture, renderTexture, owner) ? method : nullptr;
}

// Expects a float array and an int in that order; with the two swapped, the method is refused.
ScriptingMethodPtr CheckOnAudioFilterReadSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                   const Object* owner)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    return CheckMethodParameters2(method, klass, common.floatSingleArray, common.systemInt32, owner)
               ? method
               : nullptr;
}

// The class tested for is IEnumerator, compared exactly, so a method whose return type merely
// implements it isn't taken for a coroutine. While that class is null, no method counts as one.
bool MethodReturnsClass(ScriptingMethodPtr method, const CommonScriptingClasses& common)
{
    ScriptingClassPtr enumerator = common.iEnumerator;
    ScriptingTypePtr returnType = ScriptingMethodGetReturnType(method);
    return enumerator != nullptr && returnType != nullptr && ScriptingClassFromType(returnType) == enumerator;
}

void CallScriptCacheBuiltCallbacks(MonoScriptCache* cache)
{
    GlobalCallbacksGet()[kGlobalCallbackScriptCacheBuilt].InvokeAllWith<MonoScriptCache*>(cache);
}
