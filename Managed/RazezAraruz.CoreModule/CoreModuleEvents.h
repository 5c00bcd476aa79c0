#pragma once
// The engine's serializable events ("RazezAraruz.Events"): the callback delegates, the call objects
// that wrap every listener, the ordered call list an event invokes, the events themselves and the
// persistent listeners stored with them in data.
//
// Generic managed forms are C++ templates over their type arguments; arity 0 is the non-generic
// class (EngineDelegate<> is "EngineParameterlessDelegate", EventCall<> is "EventCall", DurezEvent<>
// is "DurezEvent"). A closed class record exists once per list of argument classes and is found
// through its definition. Every reference type argument shares one C++ layout, so a call over a type
// known only at run time (a persistent listener's object argument) is the `scripting::Object*` form
// under the closed record of that type: its checks and its delegate use the record's argument class.
//
// Virtual members (EventCallBase's Invoke and Matches, the one-argument typed Invoke, the event's
// FindEventMethod and CreateCall) are registered as managed virtuals; the C++ side dispatches on the
// object's class, as the managed runtime would.
//
// Threads: events and calls are used on the main thread and take no locks; the callback slot of
// EventCall<> and EventCall<T0> is updated with a compare-and-exchange loop. Class records are made
// on first use on any attached thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/PreparedCall.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Events
{
inline constexpr const char* kEventsNamespace = "RazezAraruz.Events";
inline constexpr std::size_t kMaxEventArguments = 4;

// The class families whose closed records the registry makes.
enum class EventFamily : std::uint8_t
{
    kDelegate,
    kEventCall,
    kFixedArgumentCall,
    kDurezEvent,
};

namespace detail
{
// The closed record of a family over the argument classes (none: the non-generic class, registered
// by name in the core module). `describe` and `instanceSize` are used when the record is first made.
scripting::ClassRecord* ClosedClass(EventFamily family,
                                    std::initializer_list<scripting::ClassRecord*> arguments,
                                    scripting::ClassRecord* parent, std::size_t instanceSize,
                                    scripting::ClassDescriber describe);

template <class T>
inline constexpr bool kIsReference = scripting::detail::kIsObjectPointer<T>;

// The C++ type argument whose instantiation a closed class's members use: every reference type shares
// the `scripting::Object*` form.
template <class T>
using Shared = std::conditional_t<kIsReference<T>, scripting::Object*, T>;

template <class T>
scripting::ClassRecord* ArgumentClass()
{
    return scripting::detail::ClassOfValue<T>();
}

// The invocation convention's pointer for one argument (Invoke.h).
template <class T>
void* ArgumentPointer(T& value)
{
    if constexpr (kIsReference<T>)
        return const_cast<void*>(static_cast<const void*>(value));
    else
        return static_cast<void*>(&value);
}

template <class T>
scripting::Object* Box(T value)
{
    if constexpr (kIsReference<T>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
    {
        const unsigned char byte = value ? 1 : 0;
        return scripting::ValueBox(scripting::BooleanClass(), &byte);
    }
    else
        return scripting::ValueBox(ArgumentClass<T>(), &value);
}

// The element as T; for a value type the box (exactly of T's class, checked before) must not be null.
template <class T>
T Unbox(scripting::Object* element)
{
    if constexpr (kIsReference<T>)
        return static_cast<T>(element);
    else
    {
        if (element == nullptr)
            scripting::RaiseNullReference();
        if constexpr (std::is_same_v<T, bool>)
            return *static_cast<const unsigned char*>(scripting::ObjectUnbox(element)) != 0;
        else
        {
            T value;
            std::memcpy(&value, scripting::ObjectUnbox(element), sizeof(T));
            return value;
        }
    }
}

// Delegate binding of one parameter: a value-type argument exactly, a reference by assignability, and
// a primitive argument only to a primitive parameter (and back). By-reference parameters never bind.
bool ParameterBinds(scripting::ClassRecord* argumentClass, const scripting::TypeRecord* parameter);
bool IsPrimitiveClass(scripting::ClassRecord* klass);
// The method's parameters bind to the delegate class's arguments in order (its result is discarded).
bool MethodFitsDelegate(scripting::MethodRecord* method, scripting::ClassRecord* delegateClass);
// Calls a single or combined delegate without the boxed result; raises what a listener raises.
void InvokeCombinedDelegate(scripting::Delegate* callback, void* const* arguments, std::size_t count);
inline void InvokeDelegate(scripting::Delegate* callback, void* const* arguments, std::size_t count)
{
    if (static_cast<scripting::MulticastDelegate*>(callback)->m_InvocationList == nullptr) [[likely]]
        scripting::RuntimeInvoke(callback->m_Method, callback->m_Target, arguments, count, nullptr);
    else
        InvokeCombinedDelegate(callback, arguments, count);
}
// ArgumentException for an argument array whose length is not `expected`.
[[noreturn]] void RaiseWrongArgumentCount(std::size_t expected);
// Exact-class test of one array element against the parameter class (the checked form of
// EventCallBase.CheckArgumentType).
void CheckArgumentClass(scripting::Object* argument, scripting::ClassRecord* parameterClass);
} // namespace detail

// ---- Callback delegates ----

// "EngineParameterlessDelegate" (no type arguments) and "EngineDelegate`1" ... "`4".
template <class... T>
struct EngineDelegate : scripting::MulticastDelegate
{
    static_assert(sizeof...(T) <= kMaxEventArguments);
    SCRIPTING_OBJECT(EngineDelegate, scripting::MulticastDelegate)

    void Invoke(T... values)
    {
        void* arguments[sizeof...(T) + 1] = {detail::ArgumentPointer(values)...};
        detail::InvokeDelegate(this, arguments, sizeof...(T));
    }

    static void Describe(scripting::ClassBuilder<EngineDelegate>& builder)
    {
        builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleEngineDelegate.members.inc"
    }
};

template <class... T>
scripting::ClassRecord* EngineDelegate<T...>::ManagedClass()
{
    using Form = EngineDelegate<detail::Shared<T>...>;
    static scripting::ClassRecord* const record = detail::ClosedClass(
        EventFamily::kDelegate, {detail::ArgumentClass<T>()...}, scripting::MulticastDelegate::ManagedClass(),
        sizeof(Form), &scripting::ClassBuilder<Form>::template DescribeThunk<&Form::Describe>);
    return record;
}

using EngineParameterlessDelegate = EngineDelegate<>;

// "DelegateHelpers": delegates from method descriptions and back.
struct DelegateHelpers : scripting::Object
{
    SCRIPTING_OBJECT(DelegateHelpers, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDelegateHelpers.members.inc"

    // The native forms used by the calls (they raise as the managed ones do).
    static scripting::Delegate* CreateDelegateOf(scripting::ClassRecord* delegateClass,
                                                 scripting::Object* target, scripting::MethodInfo* method);
    static scripting::MethodInfo* NewMethodInfo(scripting::MethodRecord* method);
};

// ---- Calls ----

// "EventCallBase": abstract Invoke(object[]) and Matches(object, MethodInfo).
struct EventCallBase : scripting::Object
{
    SCRIPTING_OBJECT(EventCallBase, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleEventCallBase.members.inc"

    // An instance of the engine's Object class or a class derived from it (a walk up the parents).
    static bool IsEngineObject(scripting::Object* target)
    {
        scripting::ClassRecord* const engineObject = EngineObjectClass();
        for (scripting::ClassRecord* klass = target->m_Class; klass != nullptr; klass = klass->m_Parent)
            if (klass == engineObject)
                return true;
        return false;
    }
    static scripting::ClassRecord* EngineObjectClass()
    {
        static scripting::ClassRecord* const engineObject = RazezAraruz::Object::ManagedClass();
        return engineObject;
    }

    // The virtual members, dispatched on the object's class.
    void Invoke(scripting::Array* arguments);
    bool Matches(scripting::Object* target, scripting::MethodInfo* method);

    // The slot's target is this very object and its method equals the method (NullReferenceException
    // for an empty slot).
    static bool SlotMatches(scripting::Delegate* slot, scripting::Object* target,
                            scripting::MethodInfo* method);
    // Combines into or removes from a slot with a compare-and-exchange loop.
    static void UpdateSlot(scripting::Delegate** slot, scripting::Delegate* callback, bool add);
};

scripting::ClassRecord* DelegateClassFor(scripting::ClassRecord* argumentClass);

// The kind of call an object is, read from its class record (one compare for the exact classes).
enum class EventCallKind : std::uint8_t
{
    kOther,
    kParameterless, // EventCall or a class derived from it
    kTyped,         // EventCall`N or a class derived from it
};

// "EventCall" and "EventCall`1" ... "`4".
template <class... T>
struct EventCall : EventCallBase
{
    static constexpr std::size_t kArity = sizeof...(T);
    using Callback = EngineDelegate<T...>;
    SCRIPTING_OBJECT(EventCall, EventCallBase)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleEventCall.members.inc"
    scripting::PreparedCall m_Prepared;

    // From a target and a method through DelegateHelpers (the base's checks first).
    void ConstructFromMethod(scripting::Object* target, scripting::MethodInfo* method)
    {
        ConstructChecked(target, method);
        auto* callback =
            static_cast<Callback*>(DelegateHelpers::CreateDelegateOf(CallbackClass(), target, method));
        if constexpr (kArity <= 1)
            AddCallback(callback);
        else
            SetSlot(callback);
    }
    // From a callback, unchecked: a null callback leaves the slot empty.
    void ConstructFromCallback(Callback* callback)
    {
        if constexpr (kArity <= 1)
            AddCallback(callback);
        else
            SetSlot(callback);
    }

    static EventCall* New(scripting::Object* target, scripting::MethodInfo* method)
    {
        auto* call = Allocate(ManagedClass());
        call->ConstructFromMethod(target, method);
        return call;
    }
    static EventCall* New(Callback* callback)
    {
        auto* call = Allocate(ManagedClass());
        call->ConstructFromCallback(callback);
        return call;
    }
    static EventCall* Allocate(scripting::ClassRecord* klass)
    {
        auto* call = static_cast<EventCall*>(scripting::ObjectNew(klass));
        if (call == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        return call;
    }

    void AddCallback(Callback* callback)
    {
        UpdateSlot(reinterpret_cast<scripting::Delegate**>(&m_Callback), callback, true);
        NoteTarget();
    }
    void RemoveCallback(Callback* callback)
    {
        UpdateSlot(reinterpret_cast<scripting::Delegate**>(&m_Callback), callback, false);
        NoteTarget();
    }
    void SetSlot(Callback* callback)
    {
        m_Callback = callback;
        NoteTarget();
    }
    void NoteTarget()
    {
        Callback* callback = m_Callback;
        m_TargetIsEngineObject =
            callback != nullptr && callback->m_Target != nullptr && IsEngineObject(callback->m_Target);
        m_PreparedCallback = nullptr;
        if (callback != nullptr &&
            static_cast<scripting::MulticastDelegate*>(callback)->m_InvocationList == nullptr &&
            scripting::PrepareCall(m_Prepared, callback->m_Method, callback->m_Target, kArity))
            m_PreparedCallback = callback;
    }
    // CanInvoke of the slot, with the target's kind known.
    bool CanInvokeSlot()
    {
        if (m_Callback == nullptr)
            scripting::RaiseNullReference();
        return !m_TargetIsEngineObject ||
               static_cast<RazezAraruz::Object*>(m_Callback->m_Target)->m_CachedPtr != nullptr;
    }

    // The typed invoke; for one argument the managed virtual (a fixed-argument call passes its own).
    void InvokeTyped(T... values);
    // The plain typed call: the CanInvoke test, then the callback (its prepared call while the slot
    // holds the delegate it was prepared from).
    void InvokeCallback(T... values)
    {
        scripting::PreparedCallRun run;
        InvokeCallbackIn(run, values...);
    }
    // The same as one call of a run of calls made at one frame depth.
    void InvokeCallbackIn(scripting::PreparedCallRun& run, T... values)
    {
        Callback* callback = m_Callback;
        void* arguments[kArity + 1] = {detail::ArgumentPointer(values)...};
        if (callback == m_PreparedCallback && callback != nullptr) [[likely]]
        {
            if (m_TargetIsEngineObject &&
                static_cast<RazezAraruz::Object*>(m_Prepared.target)->m_CachedPtr == nullptr)
                return;
            run.Invoke(m_Prepared, arguments);
            return;
        }
        // Also a slot written other than through the members above: the full test of its target.
        if (!CanInvoke(callback))
            return;
        detail::InvokeDelegate(callback, arguments, kArity);
    }

    // The array form: the parameterless call ignores the array; the others validate it.
    void InvokeArray(scripting::Array* arguments)
    {
        if constexpr (kArity == 0)
            InvokeTyped();
        else
        {
            if (arguments == nullptr)
                scripting::RaiseNullReference();
            if (scripting::ArrayLength(arguments) != kArity)
                detail::RaiseWrongArgumentCount(kArity);
            InvokeValidated(arguments, std::index_sequence_for<T...>{});
        }
    }

    bool MatchesTarget(scripting::Object* target, scripting::MethodInfo* method)
    {
        return SlotMatches(m_Callback, target, method);
    }

    // The argument classes of this object: those of the C++ form, or for a shared reference form made
    // at run time those of its closed record.
    bool IsOwnForm()
    {
        return scripting::ClassHasParent(m_Class, ManagedClass());
    }
    scripting::ClassRecord* ParameterClass(std::size_t index)
    {
        if (IsOwnForm())
        {
            scripting::ClassRecord* const classes[kArity + 1] = {detail::ArgumentClass<T>()...};
            return classes[index];
        }
        return scripting::ClassGetGenericArgument(m_Class, index);
    }
    scripting::ClassRecord* CallbackClass()
    {
        if constexpr (kArity == 1)
            if (!IsOwnForm())
                return DelegateClassFor(ParameterClass(0));
        return Callback::ManagedClass();
    }

    static void Describe(scripting::ClassBuilder<EventCall>& builder)
    {
        builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleEventCall.members.inc"
    }

private:
    template <std::size_t... I>
    void InvokeValidated(scripting::Array* arguments, std::index_sequence<I...>)
    {
        (detail::CheckArgumentClass(scripting::ArrayGetReference(arguments, I), ParameterClass(I)), ...);
        if (!CanInvokeSlot())
            return;
        InvokeCallback(detail::Unbox<T>(scripting::ArrayGetReference(arguments, I))...);
    }
};

template <class... T>
scripting::ClassRecord* EventCall<T...>::ManagedClass()
{
    using Form = EventCall<detail::Shared<T>...>;
    static scripting::ClassRecord* const record = detail::ClosedClass(
        EventFamily::kEventCall, {detail::ArgumentClass<T>()...}, EventCallBase::ManagedClass(), sizeof(Form),
        &scripting::ClassBuilder<Form>::template DescribeThunk<&Form::Describe>);
    return record;
}

// "FixedArgumentCall`1": always passes the argument stored at construction.
template <class T0>
struct FixedArgumentCall : EventCall<T0>
{
    SCRIPTING_OBJECT(FixedArgumentCall, EventCall<T0>)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleFixedArgumentCall.members.inc"

    void Construct(RazezAraruz::Object* target, scripting::MethodInfo* method, T0 argument)
    {
        this->ConstructFromMethod(target, method);
        m_Argument = argument;
    }
    static FixedArgumentCall* New(RazezAraruz::Object* target, scripting::MethodInfo* method, T0 argument)
    {
        auto* call = static_cast<FixedArgumentCall*>(EventCall<T0>::Allocate(ManagedClass()));
        call->Construct(target, method, argument);
        return call;
    }

    void InvokeStored(T0)
    {
        this->InvokeCallback(m_Argument);
    }
    void InvokeArrayStored(scripting::Array*)
    {
        this->InvokeCallback(m_Argument);
    }

    static void Describe(scripting::ClassBuilder<FixedArgumentCall>& builder)
    {
        builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleFixedArgumentCall.members.inc"
    }
};

template <class T0>
scripting::ClassRecord* FixedArgumentCall<T0>::ManagedClass()
{
    using Form = FixedArgumentCall<detail::Shared<T0>>;
    static scripting::ClassRecord* const record = detail::ClosedClass(
        EventFamily::kFixedArgumentCall, {detail::ArgumentClass<T0>()}, EventCall<T0>::ManagedClass(),
        sizeof(Form), &scripting::ClassBuilder<Form>::template DescribeThunk<&Form::Describe>);
    return record;
}

// The shared reference form over a class known only at run time (a reference class): the closed
// records of EventCall`1 and FixedArgumentCall`1 over it, made on first use.
scripting::ClassRecord* EventCallClassFor(scripting::ClassRecord* argumentClass);
scripting::ClassRecord* FixedArgumentCallClassFor(scripting::ClassRecord* argumentClass);
// The closed EngineDelegate`1 over a reference class.
scripting::ClassRecord* DelegateClassFor(scripting::ClassRecord* argumentClass);

namespace detail
{
bool IsFixedArgumentCallClass(scripting::ClassRecord* klass);
} // namespace detail

template <class... T>
void EventCall<T...>::InvokeTyped(T... values)
{
    if constexpr (kArity == 1)
    {
        // The exact class of this form is never a fixed-argument call.
        if (m_Class != ManagedClass() && detail::IsFixedArgumentCallClass(m_Class))
        {
            // The same layout for every reference argument; the stored value follows the slot.
            auto* fixed = reinterpret_cast<FixedArgumentCall<T...>*>(this);
            InvokeCallback(fixed->m_Argument);
            return;
        }
    }
    InvokeCallback(values...);
}

// "EventCallList": persistent calls, runtime calls and the list handed to an invocation.
struct EventCallList : scripting::Object
{
    SCRIPTING_OBJECT(EventCallList, scripting::Object)
    using CallList = scripting::List<EventCallBase*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleEventCallList.members.inc"
    // one object for the list's lifetime, refilled in place

    static EventCallList* New();
    // The same over a managed list of the matches (lists too long for the stack's record of them).
    void RemoveRuntimeCallsByList(scripting::Object* target, scripting::MethodInfo* method);
    // What a call of the event's own typed class answers without its virtual Matches: 1 or 0, or -1
    // for a call of another class (asked through Matches).
    using OwnCallMatch = int (*)(EventCallBase* call, scripting::Object* target,
                                 scripting::MethodRecord* method);
    // RemoveRuntimeCalls of one listener's target and method record: calls the matcher knows are
    // answered by it, the others through Matches with a method description made on first need, so
    // removing a listener from an event of its own calls allocates nothing.
    void RemoveRuntimeCallsOf(scripting::Object* target, scripting::MethodRecord* method,
                              OwnCallMatch ownMatch);

private:
    CallList* Rebuild();
};

// ---- Persistent listeners ----

enum class ListenerArgumentMode : std::int32_t
{
    FromEvent = 0,
    None = 1,
    EngineObject = 2,
    Int = 3,
    Float = 4,
    String = 5,
    Bool = 6,
};

enum class ListenerCallState : std::int32_t
{
    Off = 0,
    On = 1,
    OnDefault = 2,
};

struct DurezEventBase;

// "ListenerArguments": the stored argument values of one listener.
struct ListenerArguments : scripting::Object
{
    SCRIPTING_OBJECT(ListenerArguments, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleListenerArguments.members.inc"

    static ListenerArguments* New();

    // The class the object argument type name names among the registered classes, else the engine
    // Object class. Names of arrays or generic instances are refused, so data never makes a class.
    scripting::ClassRecord* ResolveArgumentClass();
};

// The text TidyTypeName leaves for a stored name (exposed for tests and tools).
scripting::String* TidyAssemblyTypeName(scripting::String* name);

// "PersistentListener": one listener stored with an event.
struct PersistentListener : scripting::Object
{
    SCRIPTING_OBJECT(PersistentListener, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePersistentListener.members.inc"

    static PersistentListener* New();
};

// "PersistentListenerGroup": the listeners of one event, in order.
struct PersistentListenerGroup : scripting::Object
{
    SCRIPTING_OBJECT(PersistentListenerGroup, scripting::Object)
    using ListenerList = scripting::List<PersistentListener*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePersistentListenerGroup.members.inc"

    static PersistentListenerGroup* New();
};

// ---- Events ----

// "DurezEventBase": the call list, the stored listeners and the event's type name.
struct DurezEventBase : scripting::Object
{
    SCRIPTING_OBJECT(DurezEventBase, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezEventBase.members.inc"

    // The virtual members, dispatched to the concrete form.
    scripting::MethodInfo* FindEventMethod(scripting::String* name, scripting::Object* target);
    EventCallBase* CreateCall(scripting::Object* target, scripting::MethodInfo* method);

    static scripting::MethodRecord* FindValidMethodRecord(scripting::Object* target, const char* name,
                                                          scripting::ClassRecord* const* types,
                                                          std::size_t count);
};

namespace detail
{
// FindValidMethod over the closed event class's argument classes.
scripting::MethodInfo* FindEventMethodFor(scripting::ClassRecord* eventClass, scripting::String* name,
                                          scripting::Object* target);
EventCallKind CallKindOf(scripting::ClassRecord* callClass, scripting::ClassRecord* typedClass);
// The assembly-qualified name of a class as the runtime writes it.
scripting::String* AssemblyQualifiedName(scripting::ClassRecord* klass);
void ConstructEvent(DurezEventBase* event);
} // namespace detail

// "DurezEvent" and "DurezEvent`1" ... "`4".
template <class... T>
struct DurezEvent : DurezEventBase
{
    static constexpr std::size_t kArity = sizeof...(T);
    using Call = EventCall<T...>;
    using Callback = EngineDelegate<T...>;
    SCRIPTING_OBJECT(DurezEvent, DurezEventBase)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezEvent.members.inc"

    static DurezEvent* New()
    {
        auto* event = static_cast<DurezEvent*>(scripting::ObjectNew(ManagedClass()));
        if (event == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        event->Construct();
        return event;
    }
    void Construct()
    {
        m_ArgumentArray = nullptr;
        detail::ConstructEvent(this);
    }

    // ArgumentNullException for a null callback: an empty call would stop every later Invoke.
    void AddListener(Callback* callback)
    {
        if (callback == nullptr)
            scripting::RaiseArgumentNull("call");
        AddRuntimeCall(Call::New(callback));
    }
    // NullReferenceException for a null callback.
    void RemoveListener(Callback* callback)
    {
        if (callback == nullptr)
            scripting::RaiseNullReference();
        m_Calls->RemoveRuntimeCallsOf(callback->m_Target, callback->m_Method, &MatchesOwnCall);
    }

    scripting::MethodInfo* FindEventMethod(scripting::String* name, scripting::Object* target)
    {
        return detail::FindEventMethodFor(ManagedClass(), name, target);
    }
    EventCallBase* CreateCall(scripting::Object* target, scripting::MethodInfo* method)
    {
        return Call::New(target, method);
    }

    // Walks the shared list by index, reading its count before every step, so a nested invoke's
    // refill is seen; a listener's exception ends the walk.
    void Invoke(T... values)
    {
        EventCallList::CallList* calls = CollectCalls();
        scripting::ClassRecord* const typed = Call::ManagedClass();
        scripting::PreparedCallRun run;
        for (std::int32_t i = 0; i < calls->m_Size; ++i)
        {
            EventCallBase* call = calls->Data()[i];
            // The exact typed class, by far the most common call, is never a fixed-argument call: its
            // callback is called here, without the dispatch the other kinds take.
            if (call->m_Class == typed) [[likely]]
            {
                static_cast<Call*>(call)->InvokeCallbackIn(run, values...);
                continue;
            }
            switch (detail::CallKindOf(call->m_Class, typed))
            {
                case EventCallKind::kTyped:
                    static_cast<Call*>(call)->InvokeTyped(values...);
                    break;
                case EventCallKind::kParameterless:
                    static_cast<EventCall<>*>(call)->InvokeTyped();
                    break;
                case EventCallKind::kOther:
                    call->Invoke(ArgumentArray(values...));
                    break;
            }
        }
    }

    static void Describe(scripting::ClassBuilder<DurezEvent>& builder)
    {
        builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezEvent.members.inc"
    }

private:
    // The override of Matches for the exact typed class, without its managed dispatch.
    static int MatchesOwnCall(EventCallBase* call, scripting::Object* target, scripting::MethodRecord* method)
    {
        if (call->m_Class != Call::ManagedClass())
            return -1;
        Callback* slot = static_cast<Call*>(call)->m_Callback;
        if (slot == nullptr)
            scripting::RaiseNullReference();
        return slot->m_Target == target && slot->m_Method == method ? 1 : 0;
    }

    scripting::Array* ArgumentArray(T... values)
    {
        if (m_ArgumentArray == nullptr)
        {
            m_ArgumentArray = scripting::ArrayNew(scripting::ObjectClass(), kArity, nullptr);
            if (m_ArgumentArray == nullptr)
                scripting::Raise(
                    scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        }
        std::size_t index = 0;
        (scripting::ArraySetReference(m_ArgumentArray, index++, detail::Box<T>(values)), ...);
        return m_ArgumentArray;
    }
};

template <class... T>
scripting::ClassRecord* DurezEvent<T...>::ManagedClass()
{
    using Form = DurezEvent<detail::Shared<T>...>;
    static scripting::ClassRecord* const record = detail::ClosedClass(
        EventFamily::kDurezEvent, {detail::ArgumentClass<T>()...}, DurezEventBase::ManagedClass(),
        sizeof(Form), &scripting::ClassBuilder<Form>::template DescribeThunk<&Form::Describe>);
    return record;
}

namespace detail
{
// Inline for the common case: the exact typed or parameterless class.
inline EventCallKind CallKindOf(scripting::ClassRecord* callClass, scripting::ClassRecord* typedClass)
{
    if (callClass == typedClass)
        return EventCallKind::kTyped;
    if (callClass == EventCall<>::ManagedClass())
        return EventCallKind::kParameterless;
    if (scripting::ClassHasParent(callClass, typedClass))
        return EventCallKind::kTyped;
    if (scripting::ClassHasParent(callClass, EventCall<>::ManagedClass()))
        return EventCallKind::kParameterless;
    return EventCallKind::kOther;
}
} // namespace detail
} // namespace RazezAraruz::Events

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Events::ListenerArgumentMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Events::ListenerCallState)
