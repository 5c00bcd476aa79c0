#pragma once

// Attribute uses with constructor arguments. A class, field or method may carry an attribute built
// through one of its constructors, as metadata states `[RequiresComponents(typeof(Rigidbody))]` or
// `[FormerlySerializedAs("m_Old")]`:
//
//     builder.Attribute<RequiresComponents>(Rigidbody::ManagedClass());       // a class record: typeof
//     scripting::AddAttribute<FormerlySerializedAsAttribute>(builder.Field<&T::m_New>("m_New"), "m_Old");
//
// The arguments are kept as native data in the record (AttributeUse in ClassRecord.h); each reflection
// query makes a new instance: ObjectNew, then the attribute class's own constructor whose parameters
// take the arguments (exact kinds first; an int may widen to long, float or double, a float to double;
// a null to any reference parameter; a string or type to an object parameter). An attribute listed
// without arguments still runs its parameterless constructor, as before.
//
// A use whose arguments no constructor takes raises MissingMethodException naming the attribute
// class when an instance is asked for (reflection cannot check the constructors at registration,
// when the attribute class may not be described yet); more than kMaxAttributeArguments arguments the
// same.
//
// Threads: registration runs in describe blocks; instances may be made on any attached thread.

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/CoreClasses.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace scripting
{
struct Exception;

inline constexpr std::size_t kMaxAttributeArguments = 16;

// ---- Arguments ----

AttributeArgument AttributeNullArgument();
AttributeArgument AttributeBooleanArgument(bool value);
AttributeArgument AttributeInt32Argument(std::int32_t value);
AttributeArgument AttributeInt64Argument(std::int64_t value);
AttributeArgument AttributeSingleArgument(float value);
AttributeArgument AttributeDoubleArgument(double value);
// A null text is a null string argument.
AttributeArgument AttributeStringArgument(const char* utf8);
// typeof(klass); a null class is a null type.
AttributeArgument AttributeTypeArgument(ClassRecord* klass);
AttributeArgument AttributeEnumArgument(ClassRecord* enumClass, std::int64_t value);

namespace detail
{
template <class T>
AttributeArgument MakeAttributeArgument(T value)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, AttributeArgument>)
        return value;
    else if constexpr (std::is_same_v<U, std::nullptr_t>)
        return AttributeNullArgument();
    else if constexpr (std::is_same_v<U, bool>)
        return AttributeBooleanArgument(value);
    else if constexpr (std::is_enum_v<U>)
        return AttributeEnumArgument(ManagedClassOf<U>::Get(), static_cast<std::int64_t>(value));
    else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4 && std::is_signed_v<U>)
        return AttributeInt32Argument(value);
    else if constexpr (std::is_integral_v<U>)
        return AttributeInt64Argument(static_cast<std::int64_t>(value));
    else if constexpr (std::is_same_v<U, float>)
        return AttributeSingleArgument(value);
    else if constexpr (std::is_same_v<U, double>)
        return AttributeDoubleArgument(value);
    else if constexpr (std::is_convertible_v<U, const char*>)
        return AttributeStringArgument(value);
    else
    {
        static_assert(std::is_convertible_v<U, ClassRecord*>,
                      "attribute arguments are null, bool, numbers, enums, strings or class records");
        return AttributeTypeArgument(value);
    }
}
} // namespace detail

// ---- Attaching ----

// Appends the attribute to the record's m_Attributes, with its arguments (none: the parameterless
// constructor).
void ClassAddAttribute(ClassRecord& klass, ClassRecord* attribute, std::vector<AttributeArgument> arguments);
void FieldAddAttribute(FieldRecord& field, ClassRecord* attribute, std::vector<AttributeArgument> arguments);
void MethodAddAttribute(MethodRecord& method, ClassRecord* attribute,
                        std::vector<AttributeArgument> arguments);

template <class A, class... Args>
FieldRecord& AddAttribute(FieldRecord& field, Args... arguments)
{
    FieldAddAttribute(field, ManagedClassOf<A>::Get(), {detail::MakeAttributeArgument(arguments)...});
    return field;
}
template <class A, class... Args>
MethodRecord& AddAttribute(MethodRecord& method, Args... arguments)
{
    MethodAddAttribute(method, ManagedClassOf<A>::Get(), {detail::MakeAttributeArgument(arguments)...});
    return method;
}

// ---- Instances ----

// The use of the attribute at `index` of a record's list, or null when it has no arguments.
const AttributeUse* AttributeUseAt(const std::vector<AttributeUse>& uses, std::size_t index);
// A new instance of the attribute class built from the use (null use: the parameterless
// constructor). A failure (no constructor takes the arguments, the constructor raised) comes back
// through `exception` with a null result; with a null `exception` it is raised.
Object* AttributeNewInstance(ClassRecord* attribute, const AttributeUse* use, Exception** exception);
// The instance of the attribute at `index` of the class's own, the field's or the method's list.
Object* ClassNewAttributeInstance(ClassRecord* klass, std::size_t index, Exception** exception);
Object* FieldNewAttributeInstance(FieldRecord* field, std::size_t index, Exception** exception);
Object* MethodNewAttributeInstance(MethodRecord* method, std::size_t index, Exception** exception);
} // namespace scripting
