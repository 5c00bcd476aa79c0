#pragma once
// Handlers named by member pointer: the engine's delegates (System.Action and the EngineDelegate
// forms) over a target's member function, HandlerDelegate<EngineDelegate<>, &Button::Press>(this),
// instead of over a method found by its name. The member is resolved when the delegate is made to
// the method record registered with it (ClassFindMethodOf), or to the target's override of it when
// that record is a managed virtual: the method the member's managed name finds from the target's
// class, so a delegate made either way is the same delegate.
//
// What the compiler can tell it does: a misspelt member does not compile, nor does a member that
// returns a value, takes other parameters than the delegate passes (a managed reference parameter
// may take a base class of the argument's class; any other value only its own type) or belongs to a
// class the target does not derive from. A member that exists but was never registered raises
// MissingMethodException naming the member when the delegate is made.
//
// Threads: any attached thread.

#include <tuple>
#include <type_traits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Events
{
template <auto Handler>
using HandlerTraits = scripting::detail::FunctionTraits<decltype(Handler)>;
// The class whose member function the handler is.
template <auto Handler>
using HandlerClass = typename HandlerTraits<Handler>::Self;

namespace detail
{
// Whether a handler's parameter takes an argument: a managed reference the same class or a class
// derived from it; any other value only the same type (arguments travel as raw values).
template <class Argument, class Parameter>
inline constexpr bool kTakesArgument = std::is_same_v<Argument, Parameter> ||
                                       (scripting::detail::kIsObjectPointer<Argument> &&
                                        scripting::detail::kIsObjectPointer<Parameter> &&
                                        std::is_convertible_v<Argument, Parameter>);

template <class Parameters, class... Arguments>
struct TakesArguments : std::false_type
{
};
template <class... Parameters, class... Arguments>
requires(sizeof...(Parameters) ==
         sizeof...(Arguments)) struct TakesArguments<std::tuple<Parameters...>, Arguments...>
    : std::bool_constant<(kTakesArgument<Arguments, Parameters> && ...)>
{
};
} // namespace detail

// A handler of calls passing `Arguments...`: a member function of a managed class, returning
// nothing, whose parameters take the arguments in order.
template <auto Handler, class... Arguments>
concept HandlerOf = std::is_member_function_pointer_v<decltype(Handler)> &&
    std::is_base_of_v<scripting::Object, HandlerClass<Handler>> &&
    std::is_void_v<typename HandlerTraits<Handler>::Result> &&
    detail::TakesArguments<typename HandlerTraits<Handler>::Args, Arguments...>::value;

// The arguments a delegate class's invocation passes.
template <class DelegateClass>
struct DelegateArguments;
template <>
struct DelegateArguments<scripting::Action>
{
    using Types = std::tuple<>;
};
template <class... T>
struct DelegateArguments<EngineDelegate<T...>>
{
    using Types = std::tuple<T...>;
};

namespace detail
{
template <auto Handler, class Arguments>
struct HandlesTuple : std::false_type
{
};
template <auto Handler, class... T>
requires HandlerOf<Handler, T...>
struct HandlesTuple<Handler, std::tuple<T...>> : std::true_type
{
};
} // namespace detail

// A handler of the delegate class's invocation.
template <auto Handler, class DelegateClass>
concept DelegateHandler = requires
{
    typename DelegateArguments<DelegateClass>::Types;
}
&&detail::HandlesTuple<Handler, typename DelegateArguments<DelegateClass>::Types>::value;

// A delegate of the class over the target's handler. ArgumentNullException for a null target.
template <class DelegateClass, auto Handler>
requires DelegateHandler<Handler, DelegateClass> DelegateClass* HandlerDelegate(HandlerClass<Handler>* target)
{
    return static_cast<DelegateClass*>(
        scripting::DelegateNewOf<Handler>(DelegateClass::ManagedClass(), target));
}
} // namespace RazezAraruz::Events
