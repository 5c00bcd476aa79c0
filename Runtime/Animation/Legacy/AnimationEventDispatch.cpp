/*
 * Delivers one animation event to the script behaviours of a game object. FireEvent walks the
 * object's components, and for each script behaviour the helpers look up the named method, turn
 * the event into its single argument, invoke it and pass a result on to the coroutine starter.
 * Legacy states call FireEvent directly, while the animator comes in through the sender function
 * that InstallAnimationEventDispatch registers. The sender, state and clip fields of the event
 * hold values just while one receiver is being served, so ConvertEventToManaged has to run inside
 * that window to see them.
 */
#include "Runtime/Animation/Legacy/AnimationEventDispatch.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/LazyScriptCache.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
constexpr const char* kUnsupportedEventMethod =
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the "
    "parameter can only be: string, float, int, enum, Object and AnimationEvent.";

// The managed AnimationEvent's words for the animator's state information and clip information.
constexpr size_t kStateInfoBytes = 9 * sizeof(int32_t);
constexpr size_t kClipInfoBytes = 2 * sizeof(int32_t);
// The two records are copied into the managed object as raw bytes, so a member added to the native
// struct alone would overwrite neighbouring managed fields. The asserts stop the build instead:
// nine words are 36 bytes, two words are 8.
static_assert(sizeof(AnimatorStateInfo) == kStateInfoBytes);
static_assert(sizeof(AnimatorClipInfo) == kClipInfoBytes);

// Written into m_Source as a raw four-byte integer, so both the underlying type and the numbers
// must agree with the managed field.
enum class AnimationEventSource : int32_t
{
    NoSource = 0,
    Legacy = 1,
    Animator = 2,
};

ScriptingObjectPtr WrapperOf(Object* object)
{
    return object != nullptr ? ManagedObjectForNative(object) : nullptr;
}

// Copies straight into the object's memory at the field's offset. A field the class doesn't have
// is skipped silently, and the size isn't compared with the field's own, so the caller must pass a
// value of exactly the managed field's width.
void WriteField(ScriptingObjectPtr managed, ScriptingClassPtr klass, const char* name, const void* value,
                size_t size)
{
    ScriptingFieldPtr field = FindManagedField(klass, name);
    if (field == nullptr)
        return;
    std::memcpy(reinterpret_cast<unsigned char*>(managed) + ManagedFieldOffset(field), value, size);
}

// The width written is that of T, which is deduced from the argument: a float writes four bytes,
// an object reference writes a pointer. Passing a wider or narrower type than the field holds
// would compile and corrupt the record.
template <class T>
void WriteField(ScriptingObjectPtr managed, ScriptingClassPtr klass, const char* name, T value)
{
    WriteField(managed, klass, name, &value, sizeof(value));
}

// The field gets the record's bytes, or zeros when there is none (the managed struct mirrors it).
template <class T>
void WriteBytesOrZeros(ScriptingObjectPtr managed, ScriptingClassPtr klass, const char* name, const T* record)
{
    unsigned char bytes[sizeof(T)] = {};
    if (record != nullptr)
        std::memcpy(bytes, static_cast<const void*>(record), sizeof(T));
    WriteField(managed, klass, name, bytes, sizeof(bytes));
}

ScriptingStringPtr NewStringOf(const core::string& text)
{
    return NewManagedStringWithLength(text.c_str(), text.size());
}

// Adds the one argument the parameter takes; false when the parameter cannot be served.
bool AddEventArgument(ScriptingInvocation& invocation, ScriptingMethodPtr method, const AnimationEvent& event)
{
    // Reads parameter 0 without checking the count, so the caller must already know that the
    // method takes exactly one.
    ScriptingClassPtr parameter = ScriptingClassFromType(ScriptingMethodGetParamType(method, 0));
    if (parameter == nullptr)
        return false;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (parameter == common.systemSingle)
    {
        ScriptingArgumentsAddFloat(invocation.arguments, event.floatParameter);
        return true;
    }
    if (parameter == common.systemInt32)
    {
        ScriptingArgumentsAddInt(invocation.arguments, event.intParameter);
        return true;
    }
    if (parameter == common.systemString)
    {
        ScriptingArgumentsAddManagedString(invocation.arguments, NewStringOf(event.data));
        return true;
    }
    ScriptingClassPtr managedEvent = GetAnimationScriptingClasses().animationEvent;
    if (managedEvent != nullptr && parameter == managedEvent)
    {
        // The new record is filled from the event's dispatch fields as well as its stored ones, so
        // FireAtBehaviour must have set those before the argument is prepared.
        ScriptingObjectPtr record = ObjectNewApiStub(managedEvent);
        if (record == nullptr)
            return false;
        ConvertEventToManaged(event, record);
        ScriptingArgumentsAddManagedObject(invocation.arguments, record);
        return true;
    }
    ScriptingClassPtr engineObject = GetCoreScriptingClasses().object;
    if (engineObject != nullptr && ScriptingClassHasParent(parameter, engineObject))
    {
        ScriptingObjectPtr wrapper = WrapperOf(event.objectReferenceParameter);
        // A null wrapper skips the class check, because null fits a reference parameter of
        // whatever class. A real object must match: a method taking a Transform is refused when
        // the event refers to a Material.
        if (wrapper != nullptr && !ScriptingClassHasParent(ScriptingObjectGetClass(wrapper), parameter))
            return false;
        ScriptingArgumentsAddManagedObject(invocation.arguments, wrapper);
        return true;
    }
    // Reached after the exact comparison with int has failed, since an enumeration is a class of
    // its own. It shares the int parameter, so an event storing 2 passes the enumerator whose
    // value is 2.
    if (ScriptingClassIsEnum(parameter))
    {
        ScriptingArgumentsAddEnum(invocation.arguments, event.intParameter);
        return true;
    }
    return false;
}

// One receiver: the method found, the argument prepared, the call made. Nothing for a behaviour
// without the method or without a live instance.
void FireAtBehaviour(const AnimationEvent& event, MonoBehaviour& behaviour, AnimationState* stateSender,
                     const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    const MonoScriptCache* cache = behaviour.GetScriptCache();
    ScriptingClassPtr klass = cache != nullptr ? cache->m_Class : nullptr;
    if (klass == nullptr)
        return;
    ScriptingMethodPtr method = LazyScriptCacheFindMethod(klass, event.functionName.c_str());
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (method == nullptr || NativePtrFromManagedObject(instance) == nullptr)
        return;

    // Set before AddEventArgument, which may convert the event to its managed record and reads
    // these three fields. Both early returns lie above, so no exit leaves them set.
    event.stateSender = stateSender;
    event.animatorStateInfo = stateInfo;
    event.animatorClipInfo = clipInfo;

    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    invocation.target = instance;
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.logException = true;
    const int32_t parameters = ScriptingMethodGetParamCount(method);
    // With no parameters the left side decides and no argument is built; with two or more,
    // AddEventArgument isn't reached, as it looks at the first parameter alone.
    const bool supported =
        parameters == 0 || (parameters == 1 && AddEventArgument(invocation, method, event));
    if (!supported)
    {
        const core::string className = MonoBehaviourGetScriptClassName(behaviour);
        ErrorStringObject(behaviour.GetInstanceID(), kUnsupportedEventMethod, ScriptingMethodGetName(method),
                          className.c_str());
    }
    else
    {
        // Destroying objects immediately from an event handler would pull the animated hierarchy out
        // from under the update that fires it.
        const GlobalStateFlags previous = SetGlobalStateFlags(GlobalStateFlags::kForbidImmediateDestroy);
        // The exception is collected here rather than passed up, so the flags are restored and the
        // remaining behaviours still get the event.
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = ScriptingInvocationInvoke(invocation, &exception);
        // Puts back the flags found before the call, so an event fired from inside another handler
        // leaves the outer handler's ban in force. The coroutine is started after this, outside
        // the ban set here.
        SetGlobalStateFlags(previous);
        if (exception == nullptr && result != nullptr)
            TryStartCoroutineFromResult(behaviour, method, result);
    }

    // Cleared on the refused path as well as after a call: the pointers belong to the caller, and
    // a later conversion of the same event must not find them.
    event.stateSender = nullptr;
    event.animatorStateInfo = nullptr;
    event.animatorClipInfo = nullptr;
}
} // namespace

bool FireEvent(const AnimationEvent& event, Component* source, AnimationState* stateSender,
               const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    GameObject* gameObject = source != nullptr ? source->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
        return false;
    // Kept apart from the pointer so that the loop can ask after each receiver whether the object
    // still exists.
    const int32_t gameObjectID = gameObject->GetInstanceID();
    const RuntimeTypeRecord* monoBehaviourType = MonoBehaviour::GetClassRuntimeType();
    // By index: a receiver may add or remove components.
    for (size_t i = 0; i < gameObject->GetComponentList().size(); ++i)
    {
        Component* component = gameObject->GetComponentList()[i].component;
        // Comparing the exact native type is what justifies the static_cast below. The script's
        // own class plays no part here; it is read later from the behaviour's script cache.
        if (component == nullptr || component->GetRuntimeType() != monoBehaviourType)
            continue;
        FireAtBehaviour(event, *static_cast<MonoBehaviour*>(component), stateSender, stateInfo, clipInfo);
        // A receiver may have destroyed the game object. The pointer is just compared, not
        // followed, and the loop must end before its condition reads the component list again. The
        // result stays true, as the event was delivered.
        if (InstanceIDMapFind(gameObjectID) != gameObject)
            break;
    }
    return true;
}

void ConvertEventToManaged(const AnimationEvent& event, ScriptingObjectPtr managed)
{
    if (managed == nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(managed);
    WriteField(managed, klass, "m_Time", event.time);
    WriteField(managed, klass, "m_FunctionName", NewStringOf(event.functionName));
    WriteField(managed, klass, "m_StringParameter", NewStringOf(event.data));
    WriteField(managed, klass, "m_ObjectReferenceParameter", WrapperOf(event.objectReferenceParameter));
    WriteField(managed, klass, "m_FloatParameter", event.floatParameter);
    WriteField(managed, klass, "m_IntParameter", event.intParameter);
    WriteField(managed, klass, "m_MessageOptions", event.messageOptions);
    const AnimationEventSource source = event.stateSender != nullptr        ? AnimationEventSource::Legacy
                                        : event.animatorClipInfo != nullptr ? AnimationEventSource::Animator
                                                                            : AnimationEventSource::NoSource;
    WriteField(managed, klass, "m_Source", source);
    // GetManagedState makes the wrapper on first request and returns that one afterwards, so
    // receivers comparing state objects see the same reference for the same state.
    WriteField(managed, klass, "m_StateSender",
               event.stateSender != nullptr ? event.stateSender->GetManagedState() : nullptr);
    WriteBytesOrZeros(managed, klass, "m_AnimatorStateInfo", event.animatorStateInfo);
    WriteBytesOrZeros(managed, klass, "m_AnimatorClipInfo", event.animatorClipInfo);
}

void SendAnimationEventToScripts(const AnimationEvent& event, Object* target, Object* extra,
                                 const AnimationEventContext& context)
{
    (void)extra;
    // A target that isn't a component becomes a null source, for which FireEvent returns false
    // without calling anything. The context's records are untyped, so the casts below hold just
    // for a sender that supplies these two types.
    Component* source =
        target != nullptr && target->Is<Component>() ? static_cast<Component*>(target) : nullptr;
    FireEvent(event, source, nullptr, static_cast<const AnimatorStateInfo*>(context.stateInfo),
              static_cast<const AnimatorClipInfo*>(context.clipInfo));
}

void InstallAnimationEventDispatch()
{
    SetAnimationEventSender(&SendAnimationEventToScripts);
}

void RemoveAnimationEventDispatch()
{
    // Clears the sender if it is still this one. A sender installed later by other code is left in
    // place, and a second removal does nothing.
    if (GetAnimationEventSender() == &SendAnimationEventToScripts)
        SetAnimationEventSender(nullptr);
}
