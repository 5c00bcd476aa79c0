#pragma once

// System.Nullable`1: a value of a structure type T, or none (a parameter that may be left out, say,
// declared with a null default). As in the class library everywhere, the holder comes first and the
// value after it; a default-made one holds none, with T's zero value. Each closed form is the generic
// definition "Nullable`1" closed over T (GenericValueTypes.h), registered on first use.
//
// Threads: a plain value; the class record is made once (thread-safe static initialisation).

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/GenericValueTypes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"

#include <type_traits>

namespace scripting
{
// The open definition "Nullable`1".
struct NullableDefinition : Object
{
    SCRIPTING_OBJECT(NullableDefinition, Object)
};

inline constexpr const char* kNullableNoValueMessage = "Nullable object must have a value.";

template <class T>
struct Nullable
{
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>,
                  "a nullable holds a structure or a primitive value, never a reference");

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/Nullable.members.inc"

    static Nullable Of(T held)
    {
        Nullable made{};
        made.Construct(held);
        return made;
    }
    static Nullable None()
    {
        return Nullable{};
    }
    // The closed form's class record.
    static ClassRecord* ManagedClass();

    static void Describe(ClassBuilder<Nullable>& builder)
    {
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/Nullable.members.inc"
    }
};

template <class T>
void Nullable<T>::Construct(MemberParam<T> held)
{
    hasValue = true;
    value = held;
}
template <class T>
bool Nullable<T>::get_HasValue() const
{
    return hasValue;
}
template <class T>
T Nullable<T>::get_Value() const
{
    if (!hasValue)
        Raise(ExceptionNew(InvalidOperationException::ManagedClass(), kNullableNoValueMessage));
    return value;
}
template <class T>
T Nullable<T>::GetValueOrDefault() const
{
    return hasValue ? value : T{};
}
template <class T>
T Nullable<T>::GetValueOr(MemberParam<T> fallback) const
{
    return hasValue ? value : fallback;
}

template <class T>
struct ManagedClassOf<Nullable<T>>
{
    using Self = Nullable<T>;

    static void Describe(ClassBuilder<Self>& builder)
    {
        builder.GenericArguments({ManagedClassOf<T>::Get()});
        Self::Describe(builder);
    }
    static ClassRecord* Get()
    {
        static ClassRecord* const record = RegisterGenericValueType<Self>(
            NullableDefinition::ManagedClass(), &ClassBuilder<Self>::template DescribeThunk<&Describe>);
        return record;
    }
};

template <class T>
ClassRecord* Nullable<T>::ManagedClass()
{
    return ManagedClassOf<Nullable<T>>::Get();
}
} // namespace scripting
