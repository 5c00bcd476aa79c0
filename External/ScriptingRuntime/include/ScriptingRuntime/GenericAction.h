#pragma once

// "System.Action`1": a delegate taking one argument and giving no result, closed over a reference
// type. One closed class record per argument class, made on first use and found through the
// "Action`1" definition. Delegates never change after creation (see Delegate.h).

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Registration.h"

namespace scripting
{
// The open definition "Action`1".
struct ActionDefinition1 : Object
{
    SCRIPTING_OBJECT(ActionDefinition1, Object)
};

template <class T>
struct ActionOf : MulticastDelegate
{
    static_assert(detail::kIsObjectPointer<T>, "closed over a reference type");
    SCRIPTING_GENERIC_INSTANCE(ActionOf, MulticastDelegate, ActionDefinition1)

    // Calls every single delegate in order; the first exception stops the walk and is raised.
    void Invoke(T value)
    {
        void* arguments[] = {value};
        DelegateInvoke(this, arguments, 1, nullptr);
    }

    static void Describe(ClassBuilder<ActionOf>& builder)
    {
        builder.Flags(kTypePublic | kTypeSealed | kTypeSerializable);
        builder.GenericArguments({collections::ElementClassOf<T>()});
        builder.template Method<&ActionOf::Invoke>("Invoke", kMethodPublic | kMethodVirtual);
    }
};

template <class T>
ClassRecord* ActionOf<T>::ManagedClass()
{
    static ClassRecord* const record = ClassBuilder<ActionOf>::RegisterObjectClass(
        "System", "Action`1", kCorlibFileName, nullptr, ClassKind::kClass,
        &ClassBuilder<ActionOf>::template DescribeThunk<&ActionOf::Describe>);
    return record;
}
} // namespace scripting
