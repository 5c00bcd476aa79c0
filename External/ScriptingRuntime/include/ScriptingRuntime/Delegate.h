#pragma once

// Delegates: a managed object naming a method and, for an instance method, its target. Closures are
// ordinary managed objects holding the captured values, with the delegate's method a member of the
// closure's class, so the collector keeps what a delegate captures alive through its target.
//
// A combined delegate keeps its single delegates in an invocation list (a managed Delegate[]); its
// own target and method are those of the last one. Two delegates are equal when they are of the same
// class and their invocation lists match pair by pair: same target (by reference) and same method.
// Removing takes out the last run of the removed delegate's invocation list; an empty result is null,
// a one-element result is that single delegate. Invoking calls each single delegate in order through
// the method's invoker with the same arguments and returns the last result; an exception stops the
// walk. Delegates never change after creation, so they may be shared between attached threads.

#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <cstdint>

namespace scripting
{
struct Exception;

struct Delegate : Object
{
    SCRIPTING_OBJECT(Delegate, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/Delegate.members.inc"
};

struct MulticastDelegate : Delegate
{
    SCRIPTING_OBJECT(MulticastDelegate, Delegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/MulticastDelegate.members.inc"
};

// "System.Action": no parameters, no result.
struct Action : MulticastDelegate
{
    SCRIPTING_OBJECT(Action, MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/Action.members.inc"
};

// A delegate of `delegateClass` (a class derived from MulticastDelegate) for the method. An instance
// method needs a target that is an instance of the method's class; a static method ignores it. Bad
// arguments give ArgumentException (or ArgumentNullException) through `exception` (raised when it is
// null) and a null result.
Delegate* DelegateNew(ClassRecord* delegateClass, Object* target, MethodRecord* method,
                      Exception** exception);

// Null operands give the other operand; delegates of different classes give ArgumentException.
Delegate* DelegateCombine(Delegate* a, Delegate* b, Exception** exception);
// The source without the last run of value's invocation list; the source itself when absent.
Delegate* DelegateRemove(Delegate* source, Delegate* value);

bool DelegateEquals(Delegate* a, Delegate* b);
std::int32_t DelegateHash(Delegate* delegate);

// Single delegates in invocation order (1 for a single delegate, 0 for null).
std::size_t DelegateInvocationCount(Delegate* delegate);
Delegate* DelegateInvocationAt(Delegate* delegate, std::size_t index);

// Calls every single delegate with the arguments (the convention of Invoke.h). A null delegate gives
// NullReferenceException. The first exception stops the walk and comes back through `exception`
// (raised when it is null).
Object* DelegateInvoke(Delegate* delegate, void* const* arguments, std::size_t argumentCount,
                       Exception** exception);
} // namespace scripting
