#pragma once

// Method records found from the native function behind them. A method registered with
// builder.Method<F>(name) (or an Override of F) is called through the invoker InvokeFunction<F>, a
// function of its own for every F, so the invoker names the registration: a member pointer leads to
// its record without the managed name, and a handler that names a member which does not exist is a
// compile error instead of a failed look-up by text.
//
// DelegateNewOf<F> makes a delegate over a target's member that way: handlers bound by member
// pointer instead of by a method name.
//
// The look-up walks the class and then its bases, comparing one pointer per method; callers that
// bind the same member often (listeners made at every subscription) pay that walk per binding,
// never per call.
//
// Threads: any attached thread (the walk describes classes as the name look-ups do).

#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Registration.h"

#include <string>

#include <type_traits>

namespace scripting
{
// The method of the class, or of its nearest base, called through `invoker`; the first such method
// in registration order when a class registers the function twice. Null for a null class or
// invoker, or when no method of the chain is backed by it. Open generic definitions and closed
// forms of generic methods are never answered.
MethodRecord* ClassFindMethodByInvoker(ClassRecord* klass, MethodInvoker invoker);

// The method registered with the function F (a member function or a static one) on the class or a
// base; null when F was never registered there.
template <auto F>
MethodRecord* ClassFindMethodOf(ClassRecord* klass)
{
    static_assert(
        std::is_member_function_pointer_v<decltype(F)> ||
            (std::is_pointer_v<decltype(F)> && std::is_function_v<std::remove_pointer_t<decltype(F)>>),
        "a method is found from a function or a member function");
    return ClassFindMethodByInvoker(klass, &detail::InvokeFunction<F>);
}

// The member as the compiler prints the template argument F of `signature` (a __PRETTY_FUNCTION__
// text): "&Game::Hud::OnUndo". The whole text when it names no such argument.
std::string MemberSpelling(const char* signature);
template <auto F>
const char* SignatureNaming()
{
    return __PRETTY_FUNCTION__;
}

// A delegate of `delegateClass` over the target's method called through `invoker` (registered by
// the target's class or a base), or the target's override of it when that method is a managed
// virtual: the method a look-up of its managed name from the target's class finds. Raises
// ArgumentNullException for a null target and MissingMethodException, "The class <name> has no
// registered method for the handler <member>." (the member from `naming`, asked only then), when
// the chain registers none; raises what DelegateNew reports.
Delegate* DelegateNewForInvoker(ClassRecord* delegateClass, Object* target, MethodInvoker invoker,
                                const char* (*naming)());

template <auto F>
Delegate* DelegateNewOf(ClassRecord* delegateClass, Object* target)
{
    static_assert(std::is_member_function_pointer_v<decltype(F)>,
                  "a delegate's member is an instance member");
    return DelegateNewForInvoker(delegateClass, target, &detail::InvokeFunction<F>, &SignatureNaming<F>);
}
} // namespace scripting
