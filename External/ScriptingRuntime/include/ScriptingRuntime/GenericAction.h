#pragma once

// "System.Action`1" and "System.Action`2": delegates taking one or two arguments and giving no
// result. One closed class record per argument list, made on first use and found through the open
// definition of its arity ("Action`1", "Action`2"). Each argument is a managed reference (a pointer
// to a class derived from Object) or a plain value (bool, an integer, a float, an enumeration or a
// structure without references); Invoke hands them to every single delegate by the convention of
// Invoke.h: a reference as itself, a value by the address of the caller's copy. Delegates never
// change after creation (see Delegate.h).

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Registration.h"

#include <cstddef>
#include <type_traits>

namespace scripting
{
// The open definitions "Action`1" and "Action`2".
struct ActionDefinition1 : Object
{
    SCRIPTING_OBJECT(ActionDefinition1, Object)
};
struct ActionDefinition2 : Object
{
    SCRIPTING_OBJECT(ActionDefinition2, Object)
};

namespace detail
{
template <std::size_t Arity>
struct ActionDefinitionOf;
template <>
struct ActionDefinitionOf<1>
{
    using Type = ActionDefinition1;
    static constexpr const char* kName = "Action`1";
};
template <>
struct ActionDefinitionOf<2>
{
    using Type = ActionDefinition2;
    static constexpr const char* kName = "Action`2";
};

// What an action may be closed over: a managed reference, or a plain value that the invoker copies
// out of its argument slot. Native pointers (IntPtr) are left out: a pointer in an action's
// argument list is nearly always a reference whose class was forgotten.
template <class T>
inline constexpr bool kIsActionArgument =
    !std::is_reference_v<T> && !std::is_const_v<T> &&
    (kIsObjectPointer<T> || (!std::is_pointer_v<T> && std::is_trivially_copyable_v<T>));

template <class T>
void* ActionArgumentSlot(T& value)
{
    if constexpr (kIsObjectPointer<T>)
        return const_cast<void*>(static_cast<const void*>(value));
    else
        return &value;
}
} // namespace detail

template <class... T>
struct ActionOf : MulticastDelegate
{
    static_assert(sizeof...(T) == 1 || sizeof...(T) == 2, "Action`1 and Action`2 are defined");
    static_assert((detail::kIsActionArgument<T> && ...),
                  "arguments are managed references or plain values, never native pointers");
    SCRIPTING_GENERIC_INSTANCE(ActionOf, MulticastDelegate,
                               typename detail::ActionDefinitionOf<sizeof...(T)>::Type)

    // Calls every single delegate in order with the same arguments; the first exception stops the
    // walk and is raised. A value argument is copied once here: a handler that changes its
    // parameter changes that copy only, so later handlers see what the caller passed.
    void Invoke(T... values)
    {
        void* arguments[] = {detail::ActionArgumentSlot(values)...};
        DelegateInvoke(this, arguments, sizeof...(T), nullptr);
    }

    static void Describe(ClassBuilder<ActionOf>& builder)
    {
        builder.Flags(kTypePublic | kTypeSealed | kTypeSerializable);
        builder.GenericArguments({collections::ElementClassOf<T>()...});
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/ActionOf.members.inc"
    }
};

template <class... T>
ClassRecord* ActionOf<T...>::ManagedClass()
{
    static ClassRecord* const record = ClassBuilder<ActionOf>::RegisterObjectClass(
        "System", detail::ActionDefinitionOf<sizeof...(T)>::kName, kCorlibFileName, nullptr,
        ClassKind::kClass, &ClassBuilder<ActionOf>::template DescribeThunk<&ActionOf::Describe>);
    return record;
}
} // namespace scripting
