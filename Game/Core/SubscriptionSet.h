#pragma once
// Subscription sets: a listener records every (event, handler) pair it attaches through its set, so
// that it can drop all of them at once when it stops, leaves a state or hides. A binding is in the
// set exactly while its handler is attached to its event through this set.
//
// - ABinding: the value record (Event, Handler), compared field by field as the managed value type
//   is: the same event object, and handlers equal as delegates (same target, same method).
// - SubscriptionSetBase: the bindings (a HashSet of ABinding) with the untyped operations over any
//   event and any delegate.
// - SubscriptionSet: the typed overloads for GameEvent and GameEventOf<...>; every user creates this
//   one. In managed code the payload forms are the generic methods Subscribe<T> and Unsubscribe<T>
//   (one payload) and Subscribe<T1, T2> and Unsubscribe<T1, T2> (two), closed once per payload type
//   or pair the game uses: each unit names the payload types of its events with
//   GAME_TYPED_SUBSCRIPTIONS(T) or GAME_TYPED_SUBSCRIPTIONS(T1, T2) (at static initialisation, before
//   the class is first described), and the closed forms run the C++ forms below.
//
// A handler is named by member pointer, SubscribeMethod<&Hud::OnUndo>(event, this) (GameEvent.h);
// one chosen at run time travels as a ListenerMaker. The forms taking a method name are for names
// that come from data.
//
// Subscribe with a null event (or a null handler) changes nothing. Unsubscribe answers whether the
// binding was there. UnsubscribeAll detaches every handler and empties the set; a handler attached
// to the event directly, not through this set, stays.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameEvent.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/HashSet.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct ABinding
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/ABinding.members.inc"
};
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::ABinding)

// Field-by-field equality of the value record: the event by reference, the handler as a delegate.
template <>
struct scripting::collections::EqualityComparer<Game::ABinding>
{
    static bool Equals(const Game::ABinding& a, const Game::ABinding& b)
    {
        return a.Event == b.Event && EqualityComparer<scripting::Delegate*>::Equals(a.Handler, b.Handler);
    }
    static std::int32_t Hash(const Game::ABinding& value)
    {
        const auto event =
            static_cast<std::uint32_t>(HashBits64(reinterpret_cast<std::uintptr_t>(value.Event) >> 4));
        const auto handler =
            static_cast<std::uint32_t>(EqualityComparer<scripting::Delegate*>::Hash(value.Handler));
        return static_cast<std::int32_t>(event * 31u ^ handler);
    }
};

namespace Game
{
struct SubscriptionSetBase : scripting::Object
{
    SCRIPTING_OBJECT(SubscriptionSetBase, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/SubscriptionSetBase.members.inc"

private:
    void EnsureSet();
};

struct SubscriptionSet : SubscriptionSetBase
{
    SCRIPTING_OBJECT(SubscriptionSet, SubscriptionSetBase)

    static SubscriptionSet* New();

    // The typed overloads: the handler's delegate class is the event's listener class (MakeListener of
    // the event class makes one).
    void Subscribe(GameEvent* event, scripting::Delegate* handler)
    {
        SubscriptionSetBase::Subscribe(event, handler);
    }
    // The payload forms build the binding of the pair and pass its two halves to the untyped form.
    template <class... T>
    void Subscribe(GameEventOf<T...>* event, scripting::Delegate* handler)
    {
        const ABinding binding{event, handler};
        SubscriptionSetBase::Subscribe(binding.Event, binding.Handler);
    }
    bool Unsubscribe(GameEvent* event, scripting::Delegate* handler)
    {
        return SubscriptionSetBase::Unsubscribe(event, handler);
    }
    template <class... T>
    bool Unsubscribe(GameEventOf<T...>* event, scripting::Delegate* handler)
    {
        const ABinding binding{event, handler};
        return SubscriptionSetBase::Unsubscribe(binding.Event, binding.Handler);
    }

    // Subscribes the target's method of that name (a listener made by the event's class).
    void SubscribeMethod(GameEvent* event, scripting::Object* target, const char* methodName)
    {
        if (event != nullptr)
            Subscribe(event, GameEvent::MakeListener(target, methodName));
    }
    template <class... T>
    void SubscribeMethod(GameEventOf<T...>* event, scripting::Object* target, const char* methodName)
    {
        if (event != nullptr)
            Subscribe(event, GameEventOf<T...>::MakeListener(target, methodName));
    }

    // Subscribes the target's handler (a member pointer: SubscribeMethod<&Hud::OnUndo>(event, this)),
    // with a listener made by the event's class; a null event changes nothing and makes no listener.
    template <auto Handler>
    requires eventdetail::HandlerOf<Handler>
    void SubscribeMethod(GameEvent* event, eventdetail::HandlerClass<Handler>* target)
    {
        if (event != nullptr)
            Subscribe(event, GameEvent::MakeListener<Handler>(target));
    }
    template <auto Handler, class... T>
    requires eventdetail::HandlerOf<Handler, T...>
    void SubscribeMethod(GameEventOf<T...>* event, eventdetail::HandlerClass<Handler>* target)
    {
        if (event != nullptr)
            Subscribe(event, GameEventOf<T...>::template MakeListener<Handler>(target));
    }

    // Subscribes the listener `make` makes for the target (a handler chosen at run time); nothing,
    // and no listener made, for a null event.
    template <class Event, class Target>
    requires std::is_base_of_v<GameEventBase, Event>
    void SubscribeMethod(Event* event, Target* target, ListenerMaker<Target> make)
    {
        if (event != nullptr)
            Subscribe(event, make(target));
    }

    // The managed class's closed typed forms, one describer per payload type (AddTypedSubscriptions).
    using TypedForms = void (*)(scripting::ClassBuilder<SubscriptionSet>& builder);
    // Adds the describer; false (logged) once the class has been described, when it would come too
    // late.
    static bool AddTypedSubscriptions(TypedForms forms);
    // One payload type closes Subscribe<T> and Unsubscribe<T>; two close Subscribe<T1, T2> and
    // Unsubscribe<T1, T2>, the forms of the two-payload events.
    template <class... T>
    static void DescribeTypedSubscriptions(scripting::ClassBuilder<SubscriptionSet>& builder)
    {
        static_assert(sizeof...(T) == 1 || sizeof...(T) == 2, "events carry one or two payload values");
#define SCRIPTING_MEMBERS_INFLATE T
#include "Game/Core/SubscriptionSet.members.inc"
    }

private:
    using ClassRecordPtr = scripting::ClassRecord*;

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/SubscriptionSet.members.inc"
};
} // namespace Game

// Names T (or T1, T2) as the payload types whose managed Subscribe and Unsubscribe forms exist (one
// line per type or pair of types, in any one unit of the game).
#define GAME_TYPED_SUBSCRIPTIONS_NAME2(a, b) a##b
#define GAME_TYPED_SUBSCRIPTIONS_NAME(a, b) GAME_TYPED_SUBSCRIPTIONS_NAME2(a, b)
#define GAME_TYPED_SUBSCRIPTIONS(...)                                                                        \
    [[maybe_unused]] static const bool GAME_TYPED_SUBSCRIPTIONS_NAME(g_TypedSubscriptions, __LINE__) =       \
        ::Game::SubscriptionSet::AddTypedSubscriptions(                                                      \
            &::Game::SubscriptionSet::DescribeTypedSubscriptions<__VA_ARGS__>)
