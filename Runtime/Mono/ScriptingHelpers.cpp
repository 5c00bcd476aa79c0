/*
 * Carries out what scripts ask of engine objects by turning names, managed types and instance IDs
 * into native calls. Message sends end in the call-site overload, which resolves a method per
 * receiver class and calls it; the by-name overload adds a memory of the last name sent. The
 * Invoke functions share one callback and one name matcher, by which their pending calls are found
 * again. Script code can run in the middle of sending, disabling and awaking, so these paths ask
 * by wrapper or instance ID whether an object still exists before going on.
 */
#include "Runtime/Mono/ScriptingHelpers.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/LazyScriptCache.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptCalls.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"

namespace
{
constexpr DelayedCallMode kInvokeMode = DelayedCallMode::kFixedStep | DelayedCallMode::kFrameRate;
// Objects with this hide flag are left out of the object search unless hidden objects are asked for.
constexpr uint32_t kHideFlagExcludedFromSearch = 4;

MonoBehaviour* AsMonoBehaviour(Object* object)
{
    // The type is checked before the cast, so null and objects of other types both come out as
    // null and callers need a single test.
    return object != nullptr && IsObjectMonoBehaviour(object) ? static_cast<MonoBehaviour*>(object) : nullptr;
}

// ---- Invoke ----

// User data: a copy of the name, or null for a null name.
char* CopyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The terminator is copied too, so "Fire" takes 5 bytes. The copy is needed because the
    // pending call outlives the caller's string.
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}

void FreeNameCopy(void* userData)
{
    // Must stay delete[] to match the new[] in CopyName. Null is allowed, so a null name needs no
    // case of its own.
    delete[] static_cast<char*>(userData);
}

// A null name calls nothing; a behaviour whose script instance is gone does nothing.
bool InvokeDelayedCallback(Object* object, void* userData)
{
    // Everything is checked when the call falls due, not when it was scheduled. The method is also
    // looked up by name each time, and a name that finds no parameterless method is passed over
    // without a message from here.
    MonoBehaviour* behaviour = AsMonoBehaviour(object);
    const char* name = static_cast<const char*>(userData);
    if (behaviour != nullptr && name != nullptr && behaviour->IsInstanceAlive())
        MonoBehaviourCallMethodByName(*behaviour, name);
    return true;
}

// Null matches only null.
bool InvokeNameMatches(void* recordUserData, void* userData)
{
    const char* stored = static_cast<const char*>(recordUserData);
    const char* name = static_cast<const char*>(userData);
    // With at least one side null, comparing the pointers is true only when both are null, and
    // strcmp is never handed a null.
    if (stored == nullptr || name == nullptr)
        return stored == name;
    return std::strcmp(stored, name) == 0;
}

// ---- Destruction ----

void DisableBehaviours(GameObject& gameObject)
{
    const GameObjectComponentList& components = gameObject.GetComponentList();
    for (size_t i = 0; i < components.size(); ++i)
        if (Component* component = components[i].component)
            if (component->Is<Behaviour>())
                static_cast<Behaviour*>(component)->SetEnabled(false);
}

// ---- Scriptable objects ----

MonoBehaviour* ProduceBehaviour()
{
    Object* object = ProduceObjectFromType(nullptr, MonoBehaviour::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    return AsMonoBehaviour(object);
}

// CreateAttributeHelperObject keeps at most one here. Null before the first creation and again
// once that object is freed.
AttributeHelperObject* g_AttributeHelper = nullptr;

// Shared path of the three attribute queries. The class travels as its System.Type, the only
// argument, and null stands for each way to fail: no method, no class, no type object or a thrown
// exception. The invocation logs the exception itself, so callers only have to test the result.
ScriptingObjectPtr InvokeAttributeHelper(ScriptingMethodPtr method, ScriptingClassPtr klass)
{
    if (method == nullptr || klass == nullptr)
        return nullptr;
    ScriptingObjectPtr type = ScriptingClassGetSystemType(klass);
    if (type == nullptr)
        return nullptr;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingArgumentsAddManagedObject(invocation.arguments, type);
    invocation.logException = true;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingInvocationInvoke(invocation, &exception);
    return exception != nullptr ? nullptr : result;
}
} // namespace

// The queries below leave their helper parameter unnamed and so do not depend on it; only creation
// and release work with the pointer.
struct AttributeHelperObject
{
};

// ---- Messages ----

MessageCallSite::MessageCallSite(const char* methodName)
{
    // Keeps the three parts of the lazy cache's own name form, so that MessageCallSiteResolve can
    // rebuild it without hashing again. The text is not copied, and the stamp stays 0 until the
    // first resolve.
    const LazyScriptCache::Name name = LazyScriptCache::MakeName(methodName);
    text = name.text;
    length = name.length;
    hash = name.hash;
}

ScriptingMethodPtr MessageCallSiteResolve(MessageCallSite& site, ScriptingClassPtr klass)
{
    // The stamp catches changed class tables, the class a different receiver. A stored null method
    // is a hit as well, so a class without the method is not searched again. The name is not
    // compared: a site must not be given another text while its stamp still holds.
    if (site.stamp == scripting::ClassTablesStamp() && site.klass == klass) [[likely]]
        return site.method;
    const LazyScriptCache::Name name{site.text, site.length, site.hash};
    ScriptingMethodPtr method = LazyScriptCacheFindMethod(klass, name);
    // Read after the look-up: describing a class on the way moves the stamp on, and the answer is the
    // described class's.
    site.stamp = scripting::ClassTablesStamp();
    site.klass = klass;
    site.method = method;
    return method;
}

namespace
{
// The name the by-name form sent last and what its site resolved, so a name sent by name again and
// again (a managed SendMessage every frame) is compared with it instead of hashed and looked up anew.
// A send made during the send (a receiver sending another name) may keep its own name meanwhile: the
// generation tells the outer send not to overwrite it. Main thread only.
struct LastNamedSend
{
    // Only the first `length` bytes count, and no terminator is written: "Jump" stored over
    // "Update" leaves "Jumpte". Never read this as a C string.
    char text[32] = {};
    size_t length = 0;
    uint32_t hash = 0;
    ScriptingClassPtr klass = nullptr;
    ScriptingMethodPtr method = nullptr;
    uint32_t stamp = 0;
    uint64_t generation = 0; // 0: nothing kept
};
LastNamedSend s_LastNamedSend;
} // namespace

bool ScriptingSendMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    LastNamedSend& last = s_LastNamedSend;
    // The scan stops at 32 bytes, so a long name is not measured in full, and the value 32 covers
    // both null and too long. The longest name kept has 31 characters.
    const size_t length = methodName != nullptr ? strnlen(methodName, sizeof(last.text)) : sizeof(last.text);
    if (length == sizeof(last.text)) // null, or too long to keep
    {
        // A site for this one send. The record of the last name is neither read nor changed, so a
        // long name is hashed anew each time.
        MessageCallSite site(methodName);
        return ScriptingSendMessage(gameObject, site, argument);
    }
    MessageCallSite site;
    // The generation test matters for a zero-length name: it would match the blank record (length
    // 0, nothing to compare) and take over a hash that was never computed.
    if (last.generation != 0 && last.length == length && std::memcmp(last.text, methodName, length) == 0)
    {
        // Points at the caller's text, not at last.text, which a nested send may overwrite during
        // this send and which has no reliable terminator.
        site.text = methodName;
        site.length = length;
        site.hash = last.hash;
        site.klass = last.klass;
        site.method = last.method;
        site.stamp = last.stamp;
    }
    else
    {
        site = MessageCallSite(methodName);
        std::memcpy(last.text, methodName, length);
        last.length = length;
        last.hash = site.hash;
        // The class and method still belong to the previous name at this point. Stamp 0 marks them
        // as unusable, so a nested send of this same new name resolves for itself instead of
        // calling the old name's method.
        last.stamp = 0;
        // Moves only when the name changes. A nested send of the same name leaves it alone, and
        // the outer send may then still store its result.
        ++last.generation;
    }
    const uint64_t generation = last.generation;
    const bool received = ScriptingSendMessage(gameObject, site, argument);
    // Say "Hit" is sent at generation 5 and a receiver sends "Die", which makes it 6. Back in the
    // outer send 6 differs from 5, so nothing is written; otherwise the record would pair the name
    // "Die" with the method of "Hit".
    if (last.generation == generation)
    {
        last.klass = site.klass;
        last.method = site.method;
        last.stamp = site.stamp;
    }
    return received;
}

namespace
{
// The name is [text, text + length) up to its first NUL; the text need not be NUL-terminated at its
// length (borrowed text). The look-ups behind a send read a NUL-terminated name, so text without a
// NUL of its own is sent from a terminated copy: on the stack for names the scripts' marshalling
// keeps inline, in an engine string beyond that.
bool SendMessageByText(GameObject& gameObject, const char* text, size_t length, ScriptingObjectPtr argument)
{
    // Null is tested first because memchr must not be given a null pointer. It is passed on as a
    // null name.
    if (text == nullptr || std::memchr(text, '\0', length) != nullptr)
        return ScriptingSendMessage(gameObject, text, argument);
    char local[256];
    // Strictly less, to leave room for the terminator: 255 bytes still fit on the stack, 256 go to
    // the string below.
    if (length < sizeof(local))
    {
        std::memcpy(local, text, length);
        local[length] = '\0';
        return ScriptingSendMessage(gameObject, local, argument);
    }
    // Has to live until the send returns, since the call site made from it holds only a pointer to
    // the text.
    const core::string copy(text, length);
    return ScriptingSendMessage(gameObject, copy.c_str(), argument);
}
} // namespace

bool ScriptingSendMessageString(GameObject& gameObject, const core::string& methodName,
                                ScriptingObjectPtr argument)
{
    // Owned and inline text is NUL-terminated in place; c_str() of borrowed text would copy it.
    if (!methodName.IsBorrowed())
        return ScriptingSendMessage(gameObject, methodName.c_str(), argument);
    return SendMessageByText(gameObject, methodName.data(), methodName.size(), argument);
}

bool ScriptingSendMessage(GameObject& gameObject, MessageCallSite& site, ScriptingObjectPtr argument)
{
    // Comes before the warning below, so a send to an inactive object is dropped without a log
    // entry.
    if (!GameObjectIsActiveInHierarchy(gameObject))
        return false;
    // This only warns; the send goes on afterwards.
    if ((GetGlobalStateFlags() & GlobalStateFlags::kAwakingLoadedObjects) != GlobalStateFlags::kNone)
        LogStringWithMode(kLogModeWarning, __LINE__, gameObject.GetInstanceID(), "%s",
                          "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    if (site.text == nullptr)
        return false;
    // Read while the object is sure to exist. Once a receiver has run, the ID is the means of
    // asking whether the object is still there, without touching the reference.
    const int32_t gameObjectID = gameObject.GetInstanceID();
    const RuntimeTypeRecord* monoBehaviourType = MonoBehaviour::GetClassRuntimeType();
    bool received = false;
    // By index: a receiver may add or remove components.
    for (size_t i = 0; i < gameObject.GetComponentList().size(); ++i)
    {
        Component* component = gameObject.GetComponentList()[i].component;
        // An exact match of the native type, not a test for derived types. Entries with a null
        // component are passed over too.
        if (component == nullptr || component->GetRuntimeType() != monoBehaviourType)
            continue;
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(component);
        // Held on the stack across the call: its m_CachedPtr tells whether the receiver survived.
        ScriptingObjectPtr wrapper = behaviour.GetInstance();
        if (NativePtrFromManagedObject(wrapper) == nullptr) // the instance is not alive
            continue;
        // Resolved once per receiver class at the site; the lazy cache behind it once per class.
        const MonoScriptCache* cache = behaviour.GetScriptCache();
        // The site remembers one class only: receivers of classes A, B, A in that order miss three
        // times here and are answered by the lazy cache. A behaviour without a script cache asks
        // with a null class, gets no method and does not count as a receiver.
        ScriptingMethodPtr method = MessageCallSiteResolve(site, cache != nullptr ? cache->m_Class : nullptr);
        if (method == nullptr)
            continue;
        // An exception is logged inside this call, so a throwing receiver still counts as having
        // received the message and the components after it get their turn. The returned coroutine
        // is not needed here.
        MonoBehaviourCallMethodOrCoroutine(behaviour, method, argument);
        // A live receiver means a live game object; only a destroyed one needs the map lookup.
        if (NativePtrFromManagedObject(wrapper) == nullptr && InstanceIDMapFind(gameObjectID) == nullptr)
            return true;
        received = true;
    }
    return received;
}

// ---- Destruction ----

void DestroyObjectFromScript(int32_t instanceID, float delaySeconds)
{
    if (!IsPlaying())
    {
        ErrorString(
            "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if "
            "you "
            "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = ObjectFromInstanceID(&instanceID);
    if (object == nullptr)
        return;
    if (std::isnan(delaySeconds))
    {
        // Never due would keep the object for good: it goes at the next pass instead.
        ErrorStringObject(instanceID,
                          "Destroy: the delay is not a number; the object is destroyed without delay.");
        delaySeconds = 0.0f;
    }
    // An object due now is still destroyed by the delayed route, so disabling is what stops its
    // behaviours in the meantime. With a positive delay nothing is disabled and they keep running
    // until the time comes.
    if (!(delaySeconds > 0.0f))
    {
        if (object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is<GameObject>())
        {
            GameObject& gameObject = *static_cast<GameObject*>(object);
            DisableBehaviours(gameObject);
            // One level down, not deeper.
            if (Transform* transform = static_cast<Transform*>(GameObjectGetTransform(gameObject)))
                for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                    if (Transform* child = transform->GetChild(i))
                        if (GameObject* childObject = child->GetGameObjectPtr())
                            DisableBehaviours(*childObject);
        }
        // Disabling may have run scripts that destroyed it.
        object = InstanceIDMapFind(instanceID);
        if (object == nullptr)
            return;
    }
    if (!CheckDestroyAllowed(object))
        return;
    // Negative delays are passed on as 0: -2 becomes 0, while 1.5 stays as it is.
    DestroyObjectDelayed(object, delaySeconds > 0.0f ? delaySeconds : 0.0f);
}

void DestroyObjectImmediateFromScript(Object* object, bool allowDestroyingAssets)
{
    // Comes before the asset test, so a persistent object needs both: permission to be destroyed
    // now and the caller's explicit flag.
    if (object == nullptr || !CheckDestroyAllowed(object))
        return;
    if (object->IsPersistent() && !allowDestroyingAssets)
    {
        ErrorStringObject(
            object->GetInstanceID(),
            "Destroying assets is not permitted to avoid data loss.\nIf you really want to remove an "
            "asset use DestroyImmediate (theObject, true);");
        return;
    }
    // Unlike DestroyObjectFromScript, this path has no play-mode test and does not disable
    // behaviours first.
    DestroyObjectImmediately(object, false);
}

// ---- Invoke ----

void InvokeDelayed(MonoBehaviour& behaviour, const char* methodName, float delaySeconds, float repeatRate)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    // Tested before the name is copied, so this early return leaves no copy behind.
    if (manager == nullptr)
    {
        ErrorStringObject(behaviour.GetInstanceID(), "Invoke: no delayed-call manager");
        return;
    }
    // The name copy is handed over together with FreeNameCopy, the function that releases it. The
    // callback's address and the name are what CancelInvoke and IsInvoking later search by, so all
    // of them must keep using the same callback.
    manager->CallDelayed(&InvokeDelayedCallback, &behaviour, delaySeconds, CopyName(methodName), repeatRate,
                         &FreeNameCopy, kInvokeMode);
}

void CancelInvoke(MonoBehaviour& behaviour, const char* methodName)
{
    // Passing the callback keeps delayed calls made for this behaviour by other code out of the
    // match. The const_cast only satisfies the parameter type; InvokeNameMatches reads the name
    // and does not change it.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelDelayedCalls(behaviour.GetInstanceID(), &InvokeDelayedCallback, &InvokeNameMatches,
                                    const_cast<char*>(methodName));
}

void CancelInvokeAll(MonoBehaviour& behaviour)
{
    // Without a matcher the callback alone selects the calls, so null-named ones go as well.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelDelayedCalls(behaviour.GetInstanceID(), &InvokeDelayedCallback);
}

bool IsInvoking(MonoBehaviour& behaviour, const char* methodName)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    // Without a manager nothing can be pending, and the answer is false.
    return manager != nullptr && manager->HasPendingCall(behaviour.GetInstanceID(), &InvokeDelayedCallback,
                                                         &InvokeNameMatches, const_cast<char*>(methodName));
}

bool IsInvokingAll(MonoBehaviour& behaviour)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager != nullptr && manager->HasPendingCall(behaviour.GetInstanceID(), &InvokeDelayedCallback);
}

// ---- Scriptable objects ----

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool awake)
{
    ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = ProduceBehaviour();
    if (behaviour == nullptr)
        return nullptr;
    // Kept beside the pointer because binding the class and awaking may run script code that
    // destroys the object. After either step the ID is looked up before the pointer is used again.
    const int32_t instanceID = behaviour->GetInstanceID();
    // No existing instance is passed, in contrast to EnsureScriptableObjectNative, which supplies
    // its own.
    behaviour->SetScriptClass(klass, nullptr);
    if (InstanceIDMapFind(instanceID) == nullptr)
        return nullptr;
    // With `awake` false the caller receives an object whose reset and awake steps have not run.
    if (awake)
        ResetAndAwakeFromScript(*behaviour, true);
    if (InstanceIDMapFind(instanceID) == nullptr)
        return nullptr;
    return behaviour->GetInstance();
}

void EnsureScriptableObjectNative(ScriptingObjectPtr managed)
{
    // An object that already has its native half is left alone, so a second call neither warns nor
    // creates anything.
    if (managed == nullptr || NativePtrFromManagedObject(managed) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(managed);
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    const char* className = ScriptingClassGetName(klass);
    // An empty namespace also drops the dot from the message: "Game" and "Settings" print as
    // Game.Settings, a class without a namespace as just Settings.
    if (nameSpace == nullptr)
        nameSpace = "";
    LogStringWithMode(
        kLogModeWarning, __LINE__, 0,
        "%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
        nameSpace, nameSpace[0] != '\0' ? "." : "", className, className);
    MonoBehaviour* behaviour = ProduceBehaviour();
    if (behaviour == nullptr)
        return;
    const int32_t instanceID = behaviour->GetInstanceID();
    // The object the script already holds becomes the wrapper, so its existing references stay
    // valid. Binding has to come before awaking, which needs the script instance.
    behaviour->SetScriptClass(klass, managed);
    if (InstanceIDMapFind(instanceID) != nullptr)
        ResetAndAwakeFromScript(*behaviour, true);
}

// ---- Object search ----

ScriptingArrayPtr FindObjectsOfTypeFromScript(ScriptingObjectPtr systemType, FindObjectsMode mode)
{
    ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // The native type can be wider than the class asked for, as script classes share the native
    // MonoBehaviour. The search below may therefore bring in too much, and the class test on each
    // wrapper narrows it down.
    const RuntimeTypeRecord* native = ScriptingClassToRuntimeType(klass);
    if (native == nullptr)
    {
        ErrorStringMsg(
            "FindAllObjectsOfType: The type has to be derived from RazezAraruz.Object. Type is %s.",
            ScriptingClassGetName(klass));
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindAllObjectsOfType(native, objects, ObjectSortMode::kByInstanceID);

    // Gathered first because an array's length is fixed when it is made, and the count is known
    // only after filtering. The reserve is the upper bound, reached when no object is dropped.
    dynamic_array<ScriptingObjectPtr> wrappers(kMemTempAlloc);
    wrappers.reserve(objects.size());
    for (Object* object : objects)
    {
        // Tests one bit, not the whole value: flags 5 (4 + 1) leave the object out, flags 3 (2 +
        // 1) do not.
        if (mode != FindObjectsMode::kIncludeHidden &&
            (object->GetHideFlags() & kHideFlagExcludedFromSearch) != 0)
            continue;
        if (mode == FindObjectsMode::kActiveSceneObjects)
        {
            if (object->IsPersistent())
                continue;
            // Objects that are neither game objects nor components have no active state, so not
            // being persistent is enough for them.
            if (object->Is<GameObject>())
            {
                if (!GameObjectIsActiveInHierarchy(*static_cast<GameObject*>(object)))
                    continue;
            }
            else if (object->Is<Component>())
            {
                Component* component = static_cast<Component*>(object);
                GameObject* gameObject = component->GetGameObjectPtr();
                // A scriptable object is natively a component too but belongs to no game object.
                // Without this exemption the activity test below would drop every one of them.
                const bool scriptableObject =
                    IsObjectMonoBehaviour(object) &&
                    MonoBehaviourIsScriptableObjectKind(*static_cast<MonoBehaviour*>(object));
                if (!scriptableObject &&
                    (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject)))
                    continue;
            }
        }
        ScriptingObjectPtr wrapper = ManagedObjectForNative(object);
        if (wrapper == nullptr || !ScriptingClassHasParent(ScriptingObjectGetClass(wrapper), klass))
            continue;
        wrappers.push_back(wrapper);
    }
    // When nothing matched this asks for an array of length 0; null is kept for errors.
    ScriptingArrayPtr array = NewManagedArray(klass, kScriptingReferenceSize, wrappers.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < wrappers.size(); ++i)
        ManagedArraySetReference(array, i, wrappers[i]);
    return array;
}

// ---- Attribute helper object ----

AttributeHelperObject* CreateAttributeHelperObject()
{
    // Repeated calls return the same object. When the allocation fails the global stays null, and
    // the next call tries again.
    if (g_AttributeHelper == nullptr)
    {
        void* memory = AllocateWithLabel(sizeof(AttributeHelperObject), 16, kMemManagedAttributeManager,
                                         kAllocateOptionNone, __FILE__, __LINE__);
        g_AttributeHelper = memory != nullptr ? new (memory) AttributeHelperObject() : nullptr;
    }
    return g_AttributeHelper;
}

void FreeAttributeHelperObject(AttributeHelperObject* helper)
{
    if (helper == nullptr)
        return;
    // Without this, GetAttributeHelperObject would go on handing out a freed object, and the next
    // creation would return it instead of making a new one.
    if (helper == g_AttributeHelper)
        g_AttributeHelper = nullptr;
    DeleteWithLabel(helper, kMemManagedAttributeManager);
}

AttributeHelperObject* GetAttributeHelperObject()
{
    return g_AttributeHelper;
}

ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(AttributeHelperObject*, ScriptingClassPtr klass)
{
    ScriptingObjectPtr type = InvokeAttributeHelper(
        GetCoreScriptingClasses().attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass);
    return type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
}

ScriptingArrayPtr GetRequiredComponents(AttributeHelperObject*, ScriptingClassPtr klass)
{
    ScriptingObjectPtr result =
        InvokeAttributeHelper(GetCoreScriptingClasses().attributeHelperEngine_GetRequiredComponents, klass);
    // The kind is checked before the cast, so a result that is not an array becomes null. The
    // element type is not checked.
    if (result == nullptr || ScriptingObjectGetClass(result)->m_Kind != scripting::ClassKind::kArray)
        return nullptr;
    return static_cast<ScriptingArrayPtr>(result);
}

int32_t GetDefaultExecutionOrderFor(AttributeHelperObject*, ScriptingClassPtr klass)
{
    ScriptingObjectPtr result = InvokeAttributeHelper(
        GetCoreScriptingClasses().attributeHelperEngine_GetDefaultExecutionOrderFor, klass);
    // Only a boxed Int32 is accepted, so the copy below reads exactly the four bytes such a box
    // holds; a boxed long would give 0. Callers cannot tell an order of 0 from a failed query.
    if (result == nullptr || ScriptingObjectGetClass(result) != scripting::Int32Class())
        return 0;
    int32_t value = 0;
    std::memcpy(&value, ScriptingObjectUnbox(result), sizeof value);
    return value;
}

// ---- Serialization helpers ----

void FormatUnsupportedEnumMessage(core::string& out, ScriptingFieldPtr field)
{
    // Cleared before the null test, so a null field leaves an empty message rather than the
    // caller's old text.
    out.clear();
    if (field == nullptr)
        return;
    core::string typeName;
    ScriptingClassPtr enumClass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(field));
    // The type named in the message is the integer type beneath the enum, not the enum itself,
    // since that is what is unsupported.
    ScriptingTypePtr underlying = enumClass != nullptr ? ScriptingClassEnumBaseType(enumClass) : nullptr;
    ScriptingTypeGetName(underlying, typeName);
    ScriptingClassPtr declaring = ScriptingFieldGetParent(field);
    FormatCoreString(out, "Unsupported enum type '%s' used for field '%s' in class '%s'", typeName.c_str(),
                     ScriptingFieldGetName(field),
                     declaring != nullptr ? ScriptingClassGetName(declaring) : "");
}

ScriptingFieldPtr FindListItemsField(ScriptingClassPtr klass)
{
    if (!IsGenericListClass(klass))
        return nullptr;
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(klass, fields);
    // The item array is recognised by its place, the first field offset of the object, and not by
    // its name. Static fields are skipped because their offsets do not refer to the list instance.
    for (ScriptingFieldPtr field : fields)
        if ((ScriptingFieldGetFlags(field) & scripting::kFieldStatic) == 0 &&
            ManagedFieldOffset(field) == static_cast<int32_t>(kScriptingFirstFieldOffset))
            return field;
    return nullptr;
}
