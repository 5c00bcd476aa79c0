#pragma once
// A game event: a set of parameterless listeners raised together. Raise calls a copy of the listener
// set, so a listener may subscribe or unsubscribe others (or itself) while it runs: the raise in
// progress still calls exactly the listeners that were subscribed when it began. A listener is a
// delegate with no arguments and no result (System.Action); C++ callers make one over an object's
// method with MakeListener. Listeners are compared as delegates are (same target, same method), so a
// fresh delegate over the same method unsubscribes the one subscribed earlier.
//
// An exception raised by a listener stops the raise and travels to the caller of Raise.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameAssembly.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"

namespace Game
{
struct GameEvent : scripting::Object
{
    SCRIPTING_OBJECT(GameEvent, scripting::Object)

    scripting::List<scripting::Delegate*>* m_Listeners;

    static GameEvent* New();
    void Construct();
    // Adds the listener once (a listener already in the set is not added again); null is ignored.
    void Subscribe(scripting::Delegate* listener);
    // Removes the listener when it is in the set; anything else is ignored.
    void Unsubscribe(scripting::Delegate* listener);
    bool IsSubscribed(scripting::Delegate* listener);
    std::int32_t GetListenerCount();
    // Calls a copy of the listener set in the order added.
    void Raise();

    // A System.Action over the target's parameterless instance method of that name (its class or a
    // base). Raises ArgumentNullException for a null target and MissingMethodException when the class
    // has no such method.
    static scripting::Delegate* MakeListener(scripting::Object* target, const char* methodName);
};
} // namespace Game
