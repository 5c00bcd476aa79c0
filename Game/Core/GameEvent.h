#pragma once
// Game events: the way the game's objects talk to one another. An owner keeps an event in a field
// and raises it; listeners are delegates kept in a set (the kit's HashSet: a delegate equal to one
// already there, same target and same method, is not added twice; enumeration follows the set's
// slots, so a listener added after a removal takes the freed place).
//
// - GameEventBase: the listener set, AddListener / RemoveListener (each answers whether the set
//   changed), ClearListeners and the untyped Raise over an argument array, which calls the virtual
//   InvokeListener once per listener.
// - GameEvent ("GameEvent"): no payload; listeners are System.Action.
// - GameEventOf<T> ("GameEvent`1") and GameEventOf<T1, T2> ("GameEvent`2"): one or two payload values;
//   listeners are the engine's delegates of those arguments (RazezAraruz.Events.EngineDelegate`1, `2).
//
// A raise calls a snapshot of the set taken when it begins: a listener removed by an earlier
// listener is still called, one added during the raise is first called by the next raise. The
// snapshot is kept until the set changes, so raising an unchanged event allocates nothing; the typed
// raises (Raise(), Raise(value), Raise(a, b)) pass their values straight to the listeners without an
// argument array or boxes, and call the same checks InvokeListener makes.
//
// A listener whose target is an engine object destroyed earlier (even by an earlier listener of the
// same raise) is skipped. An exception raised by a listener stops the raise and travels to the
// caller: a listener of the wrong delegate class gives InvalidCastException, as does a payload of
// the wrong class in the untyped raise; an argument array shorter than the event's payload gives
// IndexOutOfRangeException.
//
// Listeners name their handler by member pointer, GameEvent::MakeListener<&Hud::OnUndo>(this),
// resolved when the listener is made as CoreModuleHandlers.h describes: a handler that does not
// exist, takes other parameters than the event's payload, returns a value or belongs to a class the
// target does not derive from is a compile error; one never registered raises MissingMethodException
// naming the member. The forms taking a method name are for names that come from data.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/HashSet.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualTables.h"

// Listener sets compare delegates as their Equals and GetHashCode do (same class, same targets and
// methods pair by pair), called directly rather than through the class records, which would box
// every answer.
template <>
struct scripting::collections::EqualityComparer<scripting::Delegate*>
{
    static bool Equals(scripting::Delegate* a, scripting::Delegate* b)
    {
        return a == b || (a != nullptr && b != nullptr && scripting::DelegateEquals(a, b));
    }
    static std::int32_t Hash(scripting::Delegate* value)
    {
        return value != nullptr ? scripting::DelegateHash(value) : 0;
    }
};

namespace Game
{
struct GameEventBase;

// GameEventBase's virtual members, in slot order.
struct GameEventBaseVirtuals
{
    void (*InvokeListener)(GameEventBase*, scripting::Delegate*, scripting::Array*);
};

// A handler of a Target chosen at run time among members named in the code (a table's row, an
// argument): the listener maker of the member, &GameEvent::MakeListener<&Options::NextLanguage>
// (or the payload event's MakeListener for a payload handler).
template <class Target>
using ListenerMaker = scripting::Delegate* (*)(Target* target);

namespace eventdetail
{
// Whether the listener may be called: false when its target is an engine object that is gone.
bool TargetIsLive(scripting::Delegate* listener);
// Calls a listener (single or combined) with arguments in the invocation convention; raises what the
// listener raises.
void CallListener(scripting::Delegate* listener, void* const* arguments, std::size_t count);
// InvalidCastException unless the listener is of the delegate class (or derived from it).
void RequireListenerClass(scripting::Delegate* listener, scripting::ClassRecord* delegateClass);
// IndexOutOfRangeException unless the array holds at least `count` elements (a null array holds none).
void RequireArguments(scripting::Array* arguments, std::size_t count);
// InvalidCastException unless the element converts to the class: null or an instance for a
// reference class; a box of exactly the class for a value class (null gives NullReferenceException).
void RequireElementClass(scripting::Object* element, scripting::ClassRecord* klass, bool isReference);
// A delegate of the class over the target's instance method of that name taking `parameters`
// arguments; ArgumentNullException for a null target, MissingMethodException for no such method.
scripting::Delegate* MakeDelegate(scripting::ClassRecord* delegateClass, scripting::Object* target,
                                  const char* methodName, std::size_t parameters);

// Handlers named by member pointer (CoreModuleHandlers.h).
using RazezAraruz::Events::HandlerClass;
using RazezAraruz::Events::HandlerOf;

template <auto Handler>
scripting::Delegate* MakeHandlerDelegate(scripting::ClassRecord* delegateClass, HandlerClass<Handler>* target)
{
    return scripting::DelegateNewOf<Handler>(delegateClass, target);
}

// A delegate of DelegateClass (System.Action or one of the engine's delegates) over the target's
// handler: MakeDelegate<EngineDelegate<>, &MenuButton::OnClickBody>(this).
template <class DelegateClass, auto Handler>
requires RazezAraruz::Events::DelegateHandler<Handler, DelegateClass> DelegateClass*
MakeDelegate(HandlerClass<Handler>* target)
{
    return RazezAraruz::Events::HandlerDelegate<DelegateClass, Handler>(target);
}

template <class T>
inline constexpr bool kIsReference = scripting::detail::kIsObjectPointer<T>;

template <class T>
T ElementAs(scripting::Object* element)
{
    RequireElementClass(element, scripting::collections::ElementClassOf<T>(), kIsReference<T>);
    return RazezAraruz::Events::detail::Unbox<T>(element);
}
} // namespace eventdetail

struct GameEventBase : scripting::Object
{
    SCRIPTING_OBJECT(GameEventBase, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/GameEventBase.members.inc"
    scripting::ClassRecord* m_PreparedFor;

    // Dispatcher and the base's body (which does nothing: the payload classes fill it).
    void InvokeListener(scripting::Delegate* listener, scripting::Array* arguments)
    {
        scripting::VirtualsOf<GameEventBaseVirtuals>(this).InvokeListener(this, listener, arguments);
    }

    // The snapshot of the current set (taken now when there is none); null when the set is empty.
    scripting::Array* Snapshot()
    {
        if (m_Snapshot == nullptr) [[unlikely]]
            TakeSnapshot();
        return m_Snapshot;
    }

    // Calls every listener of the snapshot with the arguments (in the invocation convention), each
    // checked against the listener class first; the typed raises' path. The snapshot's calls are
    // prepared once for the class and argument count, so an unchanged event calls straight through.
    void RaisePrepared(scripting::ClassRecord* listenerClass, void* const* arguments, std::size_t count);

    // Calls `call(listener)` for every live listener of the snapshot, in order.
    template <class Call>
    void ForEachListener(Call&& call)
    {
        scripting::Array* snapshot = Snapshot();
        if (snapshot == nullptr)
            return;
        // The local keeps the snapshot (and through it each listener) alive while listeners change the
        // set; a change drops the field, never the array.
        scripting::Delegate* const* listeners = scripting::ArrayData<scripting::Delegate*>(snapshot);
        const std::size_t count = scripting::ArrayLength(snapshot);
        for (std::size_t i = 0; i < count; ++i)
            if (eventdetail::TargetIsLive(listeners[i]))
                call(listeners[i]);
    }

private:
    void TakeSnapshot();
    void PrepareSnapshot(scripting::ClassRecord* listenerClass, std::size_t count);
    void EnsureSet();
    void Changed()
    {
        m_Snapshot = nullptr;
        m_Prepared = nullptr;
    }
};

inline void GameEventBase::InvokeListenerBody(scripting::Delegate*, scripting::Array*) {}

struct GameEvent : GameEventBase
{
    SCRIPTING_OBJECT(GameEvent, GameEventBase)

    static GameEvent* New();
    // The untyped raise with an empty argument array.
    void RaiseEmpty();
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/GameEvent.members.inc"
    void RaiseListeners();

    // A System.Action over the target's parameterless instance method of that name (its class or a
    // base). Raises ArgumentNullException for a null target and MissingMethodException when the class
    // has no such method.
    static scripting::Delegate* MakeListener(scripting::Object* target, const char* methodName);
    // A System.Action over the target's handler, a member function without parameters.
    template <auto Handler>
    requires eventdetail::HandlerOf<Handler>
    static scripting::Delegate* MakeListener(eventdetail::HandlerClass<Handler>* target)
    {
        return eventdetail::MakeHandlerDelegate<Handler>(scripting::Action::ManagedClass(), target);
    }

    template <class Target>
    using ListenerMaker = Game::ListenerMaker<Target>;
};

inline void GameEvent::Raise()
{
    if (m_Listeners != nullptr && m_Listeners->m_Count != 0)
        RaiseListeners();
}

// The open definitions "GameEvent`1" and "GameEvent`2".
struct GameEventDefinition1 : scripting::Object
{
    SCRIPTING_OBJECT(GameEventDefinition1, scripting::Object)
};
struct GameEventDefinition2 : scripting::Object
{
    SCRIPTING_OBJECT(GameEventDefinition2, scripting::Object)
};

template <class... T>
struct GameEventOf;

// "GameEvent`1" closed over T: one class record per payload type.
template <class T>
struct GameEventOf<T> : GameEventBase
{
    SCRIPTING_GENERIC_INSTANCE(GameEventOf, GameEventBase, GameEventDefinition1)
    using Listener = RazezAraruz::Events::EngineDelegate<T>;

    static GameEventOf* New()
    {
        GameEventOf* event = NewObject<GameEventOf>();
        event->Construct();
        return event;
    }

    // The untyped raise with a one-element array holding the value (boxed for a value type).
    void RaiseBoxed(T value)
    {
        scripting::Array* arguments = scripting::ArrayNew(scripting::ObjectClass(), 1, nullptr);
        scripting::ArrayData<scripting::Object*>(arguments)[0] = RazezAraruz::Events::detail::Box<T>(value);
        GameEventBase::Raise(arguments);
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/GameEventOf1.members.inc"

    // A listener over the target's one-argument instance method of that name.
    static scripting::Delegate* MakeListener(scripting::Object* target, const char* methodName)
    {
        return eventdetail::MakeDelegate(Listener::ManagedClass(), target, methodName, 1);
    }
    // A listener over the target's handler, a member function taking the payload.
    template <auto Handler>
    requires eventdetail::HandlerOf<Handler, T>
    static scripting::Delegate* MakeListener(eventdetail::HandlerClass<Handler>* target)
    {
        return eventdetail::MakeHandlerDelegate<Handler>(Listener::ManagedClass(), target);
    }

    static void Describe(scripting::ClassBuilder<GameEventOf>& builder);
};

// "GameEvent`2" closed over T1 and T2.
template <class T1, class T2>
struct GameEventOf<T1, T2> : GameEventBase
{
    SCRIPTING_GENERIC_INSTANCE(GameEventOf, GameEventBase, GameEventDefinition2)
    using Listener = RazezAraruz::Events::EngineDelegate<T1, T2>;

    static GameEventOf* New()
    {
        GameEventOf* event = NewObject<GameEventOf>();
        event->Construct();
        return event;
    }

    void RaiseBoxed(T1 first, T2 second)
    {
        scripting::Array* arguments = scripting::ArrayNew(scripting::ObjectClass(), 2, nullptr);
        scripting::ArrayData<scripting::Object*>(arguments)[0] = RazezAraruz::Events::detail::Box<T1>(first);
        scripting::ArrayData<scripting::Object*>(arguments)[1] = RazezAraruz::Events::detail::Box<T2>(second);
        GameEventBase::Raise(arguments);
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/GameEventOf2.members.inc"

    static scripting::Delegate* MakeListener(scripting::Object* target, const char* methodName)
    {
        return eventdetail::MakeDelegate(Listener::ManagedClass(), target, methodName, 2);
    }
    template <auto Handler>
    requires eventdetail::HandlerOf<Handler, T1, T2>
    static scripting::Delegate* MakeListener(eventdetail::HandlerClass<Handler>* target)
    {
        return eventdetail::MakeHandlerDelegate<Handler>(Listener::ManagedClass(), target);
    }

    static void Describe(scripting::ClassBuilder<GameEventOf>& builder);
};

template <class T>
void GameEventOf<T>::Raise(scripting::MemberParam<T> value)
{
    void* arguments[1] = {RazezAraruz::Events::detail::ArgumentPointer(value)};
    RaisePrepared(Listener::ManagedClass(), arguments, 1);
}

template <class T>
void GameEventOf<T>::InvokeListenerBody(scripting::Delegate* listener, scripting::Array* arguments)
{
    eventdetail::RequireArguments(arguments, 1);
    eventdetail::RequireListenerClass(listener, Listener::ManagedClass());
    T value = eventdetail::ElementAs<T>(scripting::ArrayData<scripting::Object*>(arguments)[0]);
    void* pointers[1] = {RazezAraruz::Events::detail::ArgumentPointer(value)};
    eventdetail::CallListener(listener, pointers, 1);
}

template <class T1, class T2>
void GameEventOf<T1, T2>::Raise(scripting::MemberParam<T1> first, scripting::MemberParam<T2> second)
{
    void* arguments[2] = {RazezAraruz::Events::detail::ArgumentPointer(first),
                          RazezAraruz::Events::detail::ArgumentPointer(second)};
    RaisePrepared(Listener::ManagedClass(), arguments, 2);
}

template <class T1, class T2>
void GameEventOf<T1, T2>::InvokeListenerBody(scripting::Delegate* listener, scripting::Array* arguments)
{
    eventdetail::RequireArguments(arguments, 2);
    eventdetail::RequireListenerClass(listener, Listener::ManagedClass());
    scripting::Object** elements = scripting::ArrayData<scripting::Object*>(arguments);
    T1 first = eventdetail::ElementAs<T1>(elements[0]);
    T2 second = eventdetail::ElementAs<T2>(elements[1]);
    void* pointers[2] = {RazezAraruz::Events::detail::ArgumentPointer(first),
                         RazezAraruz::Events::detail::ArgumentPointer(second)};
    eventdetail::CallListener(listener, pointers, 2);
}

template <class T>
void GameEventOf<T>::Describe(scripting::ClassBuilder<GameEventOf>& builder)
{
    builder.GenericArguments({scripting::collections::ElementClassOf<T>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/GameEventOf1.members.inc"
}

template <class T1, class T2>
void GameEventOf<T1, T2>::Describe(scripting::ClassBuilder<GameEventOf>& builder)
{
    builder.GenericArguments(
        {scripting::collections::ElementClassOf<T1>(), scripting::collections::ElementClassOf<T2>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/GameEventOf2.members.inc"
}

template <class T>
scripting::ClassRecord* GameEventOf<T>::ManagedClass()
{
    static scripting::ClassRecord* const record = scripting::ClassBuilder<GameEventOf>::RegisterObjectClass(
        kGameNamespace, "GameEvent`1", kGameImageName, nullptr, scripting::ClassKind::kClass,
        &scripting::ClassBuilder<GameEventOf>::template DescribeThunk<&GameEventOf::Describe>);
    return record;
}

template <class T1, class T2>
scripting::ClassRecord* GameEventOf<T1, T2>::ManagedClass()
{
    static scripting::ClassRecord* const record = scripting::ClassBuilder<GameEventOf>::RegisterObjectClass(
        kGameNamespace, "GameEvent`2", kGameImageName, nullptr, scripting::ClassKind::kClass,
        &scripting::ClassBuilder<GameEventOf>::template DescribeThunk<&GameEventOf::Describe>);
    return record;
}
} // namespace Game
