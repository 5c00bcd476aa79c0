#pragma once

// Registration of managed classes. Beside each managed class's source, one macro defines its class
// record and opens a block that describes its members through a ClassBuilder:
//
//     SCRIPTING_CLASS(Player, "Game", "Player", "Game.dll")
//     {
//         SCRIPTING_FIELD(m_Score);                         // builder.Field<&Player::m_Score>("m_Score")
//         SCRIPTING_METHOD(Hit);
//         builder.Method<&Player::TotalScore>("get_Total"); // a managed name of its own
//         builder.Constructor<&Player::Construct>();
//     }
//
// The record's shell (names, parent, declaring type, sizes) is built during static initialisation;
// the block runs on the first query of the class's members, so records may refer to each other in
// any order. Each method gets one invoker generated from its function pointer. The macros are used at
// global namespace scope; value types and enums are also declared in their header with
// SCRIPTING_DECLARE_VALUE_TYPE.

#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <utility>

namespace scripting
{
namespace detail
{
template <class T>
inline constexpr bool kIsObjectPointer =
    std::is_pointer_v<T>&& std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;
template <class T>
inline constexpr bool kIsObjectPointerPointer =
    std::is_pointer_v<T>&& kIsObjectPointer<std::remove_cv_t<std::remove_pointer_t<T>>>;

// The class of a C++ value type as a parameter or field: managed pointers name their class, other
// pointers are IntPtr.
template <class T>
ClassRecord* ClassOfValue()
{
    using U = std::remove_cv_t<T>;
    if constexpr (kIsObjectPointer<U>)
        return ManagedClassOf<std::remove_cv_t<std::remove_pointer_t<U>>>::Get();
    else if constexpr (std::is_pointer_v<U>)
        return IntPtrClass();
    else
        return ManagedClassOf<U>::Get();
}

template <class T>
const TypeRecord* TypeOf()
{
    if constexpr (std::is_void_v<T>)
        return &VoidClass()->m_Type;
    else if constexpr (std::is_lvalue_reference_v<T>)
        return &ClassOfValue<std::remove_reference_t<T>>()->m_ByRefType;
    else if constexpr (kIsObjectPointerPointer<T>)
        return &ClassOfValue<std::remove_pointer_t<T>>()->m_ByRefType;
    else
        return &ClassOfValue<T>()->m_Type;
}

} // namespace detail

// The type of a one-dimensional array of E (a managed class's pointer, or a value type), for a field
// held as scripting::Array* (MEMBER_FIELD_TYPED).
template <class E>
const TypeRecord* ArrayFieldType()
{
    return ClassGetType(ArrayClassOf(detail::ClassOfValue<E>(), 1));
}

namespace detail
{
// Raise helpers kept out of line so the invokers stay small.
[[noreturn]] void RaiseMissingArgument(std::size_t index);
void CheckArgumentClass(Object* argument, ClassRecord* expected, std::size_t index);
void CheckTargetClass(Object* target, ClassRecord* expected);

inline void RequireArgument(const void* argument, std::size_t index)
{
    if (argument == nullptr)
        RaiseMissingArgument(index);
}

template <class P>
P ArgumentFrom(void* argument, std::size_t index)
{
    if constexpr (std::is_lvalue_reference_v<P>)
    {
        RequireArgument(argument, index);
        return *static_cast<std::remove_reference_t<P>*>(argument);
    }
    else if constexpr (kIsObjectPointerPointer<P>)
    {
        RequireArgument(argument, index);
        return static_cast<P>(argument);
    }
    else if constexpr (kIsObjectPointer<P>)
    {
        Object* object = static_cast<Object*>(argument);
        CheckArgumentClass(object, ClassOfValue<P>(), index);
        return static_cast<P>(object);
    }
    else if constexpr (std::is_same_v<std::remove_cv_t<P>, bool>)
    {
        // Any non-zero byte is true; reading it as bool directly would be undefined for bytes above 1.
        RequireArgument(argument, index);
        return *static_cast<const unsigned char*>(argument) != 0;
    }
    else
    {
        static_assert(std::is_trivially_copyable_v<P>, "parameters are managed references or plain values");
        RequireArgument(argument, index);
        std::remove_cv_t<P> value;
        std::memcpy(&value, argument, sizeof(value));
        return value;
    }
}

template <class R>
Object* BoxResult(R value)
{
    if constexpr (kIsObjectPointer<R>)
        return const_cast<Object*>(static_cast<const Object*>(value));
    else if constexpr (std::is_pointer_v<R>)
    {
        IntPtr boxed{const_cast<void*>(static_cast<const void*>(value))};
        return ValueBox(IntPtrClass(), &boxed);
    }
    else if constexpr (std::is_same_v<R, bool>)
    {
        const unsigned char byte = value ? 1 : 0;
        return ValueBox(BooleanClass(), &byte);
    }
    else
        return ValueBox(ClassOfValue<R>(), &value);
}

// The class record of C, cached for the invokers' inline target test (null until the first call).
template <class C>
inline std::atomic<ClassRecord*> g_TargetClass{nullptr};

template <class C>
[[gnu::noinline]] void CheckTargetClassOf(Object* target)
{
    ClassRecord* expected = C::ManagedClass();
    g_TargetClass<C>.store(expected, std::memory_order_relaxed);
    CheckTargetClass(target, expected);
}

template <class C>
C* TargetFrom(void* target)
{
    if (target == nullptr)
        RaiseNullReference();
    if constexpr (std::is_base_of_v<Object, C>)
    {
        // The exact class is by far the most common target and is tested inline; anything else (and
        // the first call, before the class is cached) takes the out-of-line check.
        Object* object = static_cast<Object*>(target);
        if (object->m_Class != g_TargetClass<C>.load(std::memory_order_relaxed)) [[unlikely]]
            CheckTargetClassOf<C>(object);
        return static_cast<C*>(object);
    }
    else
        return reinterpret_cast<C*>(reinterpret_cast<std::uintptr_t>(target) + kBoxedDataOffset);
}

template <class F>
struct FunctionTraits;
template <class R, class... A>
struct FunctionTraits<R (*)(A...)>
{
    using Result = R;
    using Self = void;
    using Args = std::tuple<A...>;
    static constexpr std::size_t kArity = sizeof...(A);
    static constexpr bool kIsStatic = true;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)>
{
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)>
{
    using Result = R;
    using Self = C;
    using Args = std::tuple<A...>;
    static constexpr std::size_t kArity = sizeof...(A);
    static constexpr bool kIsStatic = false;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...)>
{
};

template <auto F, std::size_t... I>
Object* InvokeWith([[maybe_unused]] void* target, [[maybe_unused]] void* const* arguments,
                   std::index_sequence<I...>)
{
    using Traits = FunctionTraits<decltype(F)>;
    using R = typename Traits::Result;
    using Args = typename Traits::Args;
    if constexpr (Traits::kIsStatic)
    {
        if constexpr (std::is_void_v<R>)
        {
            F(ArgumentFrom<std::tuple_element_t<I, Args>>(arguments[I], I)...);
            return nullptr;
        }
        else
            return BoxResult<R>(F(ArgumentFrom<std::tuple_element_t<I, Args>>(arguments[I], I)...));
    }
    else
    {
        auto* self = TargetFrom<typename Traits::Self>(target);
        if constexpr (std::is_void_v<R>)
        {
            (self->*F)(ArgumentFrom<std::tuple_element_t<I, Args>>(arguments[I], I)...);
            return nullptr;
        }
        else
            return BoxResult<R>((self->*F)(ArgumentFrom<std::tuple_element_t<I, Args>>(arguments[I], I)...));
    }
}

template <auto F>
Object* InvokeFunction(void* target, void* const* arguments)
{
    return InvokeWith<F>(target, arguments, std::make_index_sequence<FunctionTraits<decltype(F)>::kArity>{});
}

// The invoker of a member that takes any target derived from Root (ClassBuilder::SharedMethod): the
// target is checked against Root, not against the member's own C++ class.
template <class Root, auto F, std::size_t... I>
Object* InvokeShared(void* target, void* const* arguments, std::index_sequence<I...>)
{
    using Traits = FunctionTraits<decltype(F)>;
    using R = typename Traits::Result;
    using Args = typename Traits::Args;
    auto* object = static_cast<Object*>(target);
    if (object == nullptr)
        RaiseNullReference();
    if (!ClassHasParent(object->m_Class, Root::ManagedClass()))
        CheckTargetClass(object, Root::ManagedClass());
    auto* self = static_cast<typename Traits::Self*>(object);
    if constexpr (std::is_void_v<R>)
    {
        (self->*F)(ArgumentFrom<std::tuple_element_t<I, Args>>(arguments[I], I)...);
        return nullptr;
    }
    else
        return BoxResult<R>((self->*F)(ArgumentFrom<std::tuple_element_t<I, Args>>(arguments[I], I)...));
}

template <class Root, auto F>
Object* InvokeSharedFunction(void* target, void* const* arguments)
{
    return InvokeShared<Root, F>(target, arguments,
                                 std::make_index_sequence<FunctionTraits<decltype(F)>::kArity>{});
}

// The plain body of an instance method without parameters (ClassRecord.h, MethodBody).
template <auto F>
Object* InvokeBody(Object* self)
{
    using Traits = FunctionTraits<decltype(F)>;
    auto* object = static_cast<typename Traits::Self*>(self);
    if constexpr (std::is_void_v<typename Traits::Result>)
    {
        (object->*F)();
        return nullptr;
    }
    else
        return BoxResult<typename Traits::Result>((object->*F)());
}

// The same body answering its System.Int32 result unboxed (ClassRecord.h, Int32MethodBody).
template <auto F>
std::int32_t InvokeInt32Body(Object* self)
{
    using Traits = FunctionTraits<decltype(F)>;
    return (static_cast<typename Traits::Self*>(self)->*F)();
}

template <class Tuple, std::size_t... I>
std::vector<const TypeRecord*> ParameterTypes(std::index_sequence<I...>)
{
    return {TypeOf<std::tuple_element_t<I, Tuple>>()...};
}

template <class T, class U>
std::size_t MemberOffset(U T::*member)
{
    alignas(T) static unsigned char probe[sizeof(T)] = {};
    const T* object = reinterpret_cast<const T*>(probe);
    return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(object->*member)) - probe);
}

template <class T, class = void>
struct GenericDefinitionOf
{
    static ClassRecord* Get() { return nullptr; }
};
template <class T>
struct GenericDefinitionOf<T, std::void_t<typename T::ManagedGenericSelf>>
{
    // Only the class that declared SCRIPTING_GENERIC_INSTANCE, not classes derived from it.
    static ClassRecord* Get()
    {
        if constexpr (std::is_same_v<typename T::ManagedGenericSelf, T>)
            return T::ManagedGenericDefinition::ManagedClass();
        else
            return nullptr;
    }
};

template <class M>
struct MemberTraits;
template <class T, class U>
struct MemberTraits<U T::*>
{
    using Owner = T;
    using Type = U;
};

struct ClassShell
{
    const char* nameSpace = "";
    const char* name = "";
    const char* imageFileName = nullptr; // null: the declaring type's image
    ClassRecord* parent = nullptr;
    ClassRecord* declaringType = nullptr;
    ClassRecord* genericDefinition = nullptr;
    ClassKind kind = ClassKind::kClass;
    ElementType elementType = ElementType::kClass;
    std::uint32_t flags = kTypePublic;
    std::size_t instanceSize = 0;
    std::size_t elementSize = 0;
    const TypeRecord* enumBaseType = nullptr;
    ClassDescriber describe = nullptr;
};

ClassRecord* RegisterClassShell(const ClassShell& shell);
FieldRecord& AddField(ClassRecord& klass, const char* name, const TypeRecord* type, std::uint16_t flags,
                      std::size_t offset);
MethodRecord& AddMethod(ClassRecord& klass, const char* name, std::vector<const TypeRecord*> parameters,
                        const TypeRecord* returnType, std::uint16_t flags, MethodInvoker invoker);
void AddInterface(ClassRecord& klass, ClassRecord* interfaceClass);
void SetGenericArguments(ClassRecord& klass, std::initializer_list<ClassRecord*> arguments);
// Links a closed method to the class's definition of its name, parameter count and type-parameter
// count (logged when there is none).
void InflateMethod(ClassRecord& klass, MethodRecord& method, std::initializer_list<ClassRecord*> arguments);
// Reports registrations that break the object layout (checked where the compiler cannot).
void ReportBadLayout(const char* name, const char* problem);
} // namespace detail

// Parameter declarations for MethodDeclareParameters: Param("name") for a required parameter,
// Param("name", &DefaultOf<2>) with a default value, Param("name", &DefaultText<kText>) with a text
// default, and NullDefault("name") for a default declared as null.
inline ParameterDeclaration Param(const char* name, Object* (*defaultValue)() = nullptr)
{
    return ParameterDeclaration{name, defaultValue, false};
}
inline ParameterDeclaration NullDefault(const char* name)
{
    return ParameterDeclaration{name, nullptr, true};
}
// A default value of the value's own type, boxed anew on each request.
template <auto Value>
Object* DefaultOf()
{
    return detail::BoxResult(Value);
}
template <const char* Text>
Object* DefaultText()
{
    return StringNew(Text);
}
// Declares the method's parameter names and defaults in declaration order. A list of another length
// than the method's parameters is a registration error: it is reported and nothing is declared.
void MethodDeclareParameters(MethodRecord& method, std::initializer_list<ParameterDeclaration> parameters);

template <class T>
class ClassBuilder
{
public:
    using Class = T;

    explicit ClassBuilder(ClassRecord& record) : m_Record(record) {}

    ClassRecord& Record() { return m_Record; }

    ClassBuilder& Flags(std::uint32_t flags)
    {
        m_Record.m_Flags = flags;
        return *this;
    }

    template <class A>
    ClassBuilder& Attribute()
    {
        m_Record.m_Attributes.push_back(ManagedClassOf<A>::Get());
        return *this;
    }

    // An attribute built through the constructor that takes the arguments (AttributeArguments.h):
    // numbers, bools, enums, strings, class records (typeof) and nullptr.
    template <class A, class First, class... Rest>
    ClassBuilder& Attribute(First first, Rest... rest)
    {
        ClassAddAttribute(m_Record, ManagedClassOf<A>::Get(),
                          {detail::MakeAttributeArgument(first), detail::MakeAttributeArgument(rest)...});
        return *this;
    }

    template <class I>
    ClassBuilder& Implements()
    {
        detail::AddInterface(m_Record, ManagedClassOf<I>::Get());
        return *this;
    }

    // A field of this class, given as a data-member pointer.
    template <auto M>
    FieldRecord& Field(const char* name, std::uint16_t flags = kFieldPublic)
    {
        using Traits = detail::MemberTraits<decltype(M)>;
        std::size_t offset = detail::MemberOffset(M);
        if constexpr (!std::is_base_of_v<Object, T>)
            offset += kBoxedDataOffset;
        return detail::AddField(m_Record, name, detail::TypeOf<typename Traits::Type>(), flags, offset);
    }

    // A named constant of an enum.
    FieldRecord& Value(const char* name, std::int64_t value)
    {
        FieldRecord& field = detail::AddField(m_Record, name, &m_Record.m_Type,
                                              kFieldPublic | kFieldStatic | kFieldLiteral, 0);
        field.m_LiteralValue = value;
        return field;
    }

    // A method backed by a function (static) or a member function (instance).
    template <auto F>
    MethodRecord& Method(const char* name, std::uint16_t flags = kMethodPublic)
    {
        using Traits = detail::FunctionTraits<decltype(F)>;
        if constexpr (Traits::kIsStatic)
            flags |= kMethodStatic;
        else
            static_assert(std::is_base_of_v<typename Traits::Self, T>,
                          "instance methods belong to the class");
        MethodRecord& method = detail::AddMethod(
            m_Record, name,
            detail::ParameterTypes<typename Traits::Args>(std::make_index_sequence<Traits::kArity>{}),
            detail::TypeOf<typename Traits::Result>(), flags, &detail::InvokeFunction<F>);
        if constexpr (!Traits::kIsStatic && Traits::kArity == 0 && std::is_base_of_v<Object, T>)
        {
            method.m_Body = &detail::InvokeBody<F>;
            if constexpr (std::is_same_v<typename Traits::Result, std::int32_t>)
                method.m_Int32Body = &detail::InvokeInt32Body<F>;
        }
        return method;
    }

    // A member of a class template's closed form whose invoker takes any target derived from Root.
    // Closed forms over reference types share one C++ instantiation (every reference argument as
    // Object*), so a record's targets are of another C++ class than F's; the exact target check of
    // Method would refuse them.
    template <class Root, auto F>
    MethodRecord& SharedMethod(const char* name, std::uint16_t flags)
    {
        using Traits = detail::FunctionTraits<decltype(F)>;
        static_assert(!Traits::kIsStatic, "shared members are instance members");
        return detail::AddMethod(
            m_Record, name,
            detail::ParameterTypes<typename Traits::Args>(std::make_index_sequence<Traits::kArity>{}),
            detail::TypeOf<typename Traits::Result>(), flags, &detail::InvokeSharedFunction<Root, F>);
    }

    template <auto F>
    MethodRecord& Constructor(std::uint16_t flags = kMethodPublic)
    {
        return Method<F>(".ctor", flags);
    }

    // A method without a body (interfaces, abstract classes), described by its signature.
    template <class Signature>
    MethodRecord& AbstractMethod(const char* name, std::uint16_t flags = kMethodPublic)
    {
        using Traits = detail::FunctionTraits<Signature*>;
        return detail::AddMethod(
            m_Record, name,
            detail::ParameterTypes<typename Traits::Args>(std::make_index_sequence<Traits::kArity>{}),
            detail::TypeOf<typename Traits::Result>(), flags | kMethodVirtual | kMethodAbstract, nullptr);
    }

    // The open definition of a generic method with `typeParameters` type parameters, its parameters
    // given by a signature over the open types (the generic classes' definitions). It has no body
    // and name look-ups skip it: its closed forms (InflatedMethod) are reached through it.
    template <class Signature>
    MethodRecord& GenericMethodDefinition(const char* name, std::size_t typeParameters,
                                          std::uint16_t flags = kMethodPublic)
    {
        using Traits = detail::FunctionTraits<Signature*>;
        MethodRecord& method = detail::AddMethod(
            m_Record, name,
            detail::ParameterTypes<typename Traits::Args>(std::make_index_sequence<Traits::kArity>{}),
            detail::TypeOf<typename Traits::Result>(), flags, nullptr);
        method.m_IsGenericDefinition = true;
        method.m_GenericParameterCount = typeParameters;
        return method;
    }

    // The closed form of the generic method `name` over `arguments`, backed by F (the function
    // written for those arguments); registered after its definition. One per argument list: a
    // runtime of registered code can only close a generic method over the lists registered.
    template <auto F>
    MethodRecord& InflatedMethod(const char* name, std::initializer_list<ClassRecord*> arguments,
                                 std::uint16_t flags = kMethodPublic)
    {
        MethodRecord& method = Method<F>(name, flags);
        detail::InflateMethod(m_Record, method, arguments);
        return method;
    }

    // The type arguments of a closed instantiation (declared with SCRIPTING_GENERIC_INSTANCE).
    ClassBuilder& GenericArguments(std::initializer_list<ClassRecord*> arguments)
    {
        detail::SetGenericArguments(m_Record, arguments);
        return *this;
    }

    // Marks an open generic definition: it cannot be instantiated.
    ClassBuilder& GenericDefinition()
    {
        m_Record.m_IsGenericDefinition = true;
        return *this;
    }

    template <void (*Describe)(ClassBuilder<T>&)>
    static void DescribeThunk(ClassRecord& record)
    {
        ClassBuilder<T> builder(record);
        Describe(builder);
    }

    static ClassRecord* RegisterObjectClass(const char* nameSpace, const char* name,
                                            const char* imageFileName, ClassRecord* declaringType,
                                            ClassKind kind, ClassDescriber describe)
    {
        static_assert(std::is_base_of_v<Object, T>, "managed classes derive from scripting::Object");
        static_assert(std::is_trivially_destructible_v<T>, "the collector never runs destructors");
        static_assert(!std::is_polymorphic_v<T>, "a vtable would displace the object header");
        static_assert(alignof(T) <= 16, "the collector aligns objects to 16 bytes");
        static_assert(std::is_same_v<typename T::ManagedSelf, T>, "the class body declares SCRIPTING_OBJECT");
        using Base = typename T::ManagedBase;
        detail::ClassShell shell;
        if constexpr (!std::is_void_v<Base>)
        {
            static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>);
            if (kind != ClassKind::kInterface)
                shell.parent = Base::ManagedClass();
            alignas(T) static unsigned char probe[sizeof(T)] = {};
            T* object = reinterpret_cast<T*>(probe);
            if (static_cast<void*>(static_cast<Base*>(object)) != static_cast<void*>(object))
                detail::ReportBadLayout(name,
                                        "the managed base is not at offset 0 (single inheritance only)");
        }
        shell.nameSpace = nameSpace;
        shell.name = name;
        shell.imageFileName = imageFileName;
        shell.declaringType = declaringType;
        shell.genericDefinition = detail::GenericDefinitionOf<T>::Get();
        shell.kind = kind;
        shell.elementType =
            shell.genericDefinition != nullptr ? ElementType::kGenericInst : ElementType::kClass;
        shell.flags = kind == ClassKind::kInterface ? (kTypePublic | kTypeInterface | kTypeAbstract)
                                                    : (declaringType ? kTypeNestedPublic : kTypePublic);
        shell.instanceSize = sizeof(T);
        shell.elementSize = kReferenceSize;
        shell.describe = describe;
        return detail::RegisterClassShell(shell);
    }

    static ClassRecord* RegisterValueType(const char* nameSpace, const char* name, const char* imageFileName,
                                          ClassDescriber describe)
    {
        static_assert(!std::is_base_of_v<Object, T>, "value types are plain structures");
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        detail::ClassShell shell;
        shell.nameSpace = nameSpace;
        shell.name = name;
        shell.imageFileName = imageFileName;
        shell.kind = std::is_enum_v<T> ? ClassKind::kEnum : ClassKind::kValueType;
        shell.parent = std::is_enum_v<T> ? EnumClass() : ValueTypeClass();
        shell.elementType = ElementType::kValueType;
        shell.flags = kTypePublic | kTypeSealed | kTypeSequentialLayout;
        shell.instanceSize = kBoxedDataOffset + sizeof(T);
        shell.elementSize = sizeof(T);
        if constexpr (std::is_enum_v<T>)
            shell.enumBaseType = detail::TypeOf<std::underlying_type_t<T>>();
        shell.describe = describe;
        return detail::RegisterClassShell(shell);
    }

private:
    ClassRecord& m_Record;
};

// The class a builder describes (for the member macros below).
template <class Builder>
using BuilderClass = typename std::remove_reference_t<Builder>::Class;

namespace detail
{
struct NotAFunction
{
};
// Signature* for a plain function type; a type nothing converts to for a qualified one ("int()
// const"), which only member functions have.
template <class Signature>
using FreeFunctionPointer = std::conditional_t<std::is_same_v<std::add_pointer_t<Signature>, Signature>,
                                               NotAFunction, std::add_pointer_t<Signature>>;

// Picks one function of an overload set by its signature: a member function of C, or a static one.
template <class C, class Signature>
struct OverloadOf
{
    static constexpr auto Pick(Signature C::*function) { return function; }
    static constexpr auto Pick(FreeFunctionPointer<Signature> function) { return function; }
};
} // namespace detail
} // namespace scripting

// ---- Members named after themselves ----
//
// Inside a class block (where `builder` is the ClassBuilder), a field or method whose stored or
// managed name is its C++ name is given once, by the member:
//
//     SCRIPTING_FIELD(m_Score);                          // builder.Field<&Player::m_Score>("m_Score")
//     SCRIPTING_FIELD(m_Name, scripting::kFieldPrivate); // flags follow the member
//     SCRIPTING_METHOD(Hit);                             // builder.Method<&Player::Hit>("Hit")
//     SCRIPTING_OVERLOAD(Move, void(float, float));      // one of several functions named Move
//
// The member is looked up in the class being described. Where the managed name differs from the C++
// name (a "...Body" function, "get_Count" over Count, ".ctor"), the builder is called with the name.

// &Class::Member for the class being described.
#define SCRIPTING_MEMBER_POINTER(Member) &::scripting::BuilderClass<decltype(builder)>::Member

#define SCRIPTING_FIELD(Member, ...)                                                                         \
    builder.template Field<SCRIPTING_MEMBER_POINTER(Member)>(#Member __VA_OPT__(, ) __VA_ARGS__)

#define SCRIPTING_METHOD(Member, ...)                                                                        \
    builder.template Method<SCRIPTING_MEMBER_POINTER(Member)>(#Member __VA_OPT__(, ) __VA_ARGS__)

// Signature is the function type without the class ("void(Transform*, bool)", "int() const").
#define SCRIPTING_OVERLOAD(Member, Signature, ...)                                                           \
    builder.template Method<::scripting::detail::OverloadOf<                                                 \
        ::scripting::BuilderClass<decltype(builder)>, Signature>::Pick(SCRIPTING_MEMBER_POINTER(Member))>(   \
        #Member __VA_OPT__(, ) __VA_ARGS__)

#define SCRIPTING_CAT_(a, b) a##b
#define SCRIPTING_CAT(a, b) SCRIPTING_CAT_(a, b)
#define SCRIPTING_UID(prefix) SCRIPTING_CAT(prefix, __COUNTER__)

#define SCRIPTING_OBJECT_CLASS_IMPL(Type, NameSpace, Name, ImageFile, DeclaringType, Kind, Uid)              \
    static void Uid(::scripting::ClassBuilder<Type>& builder);                                               \
    ::scripting::ClassRecord* Type::ManagedClass()                                                           \
    {                                                                                                        \
        static ::scripting::ClassRecord* const record =                                                      \
            ::scripting::ClassBuilder<Type>::RegisterObjectClass(                                            \
                NameSpace, Name, ImageFile, DeclaringType, Kind,                                             \
                &::scripting::ClassBuilder<Type>::DescribeThunk<&Uid>);                                      \
        return record;                                                                                       \
    }                                                                                                        \
    [[maybe_unused]] static ::scripting::ClassRecord* const SCRIPTING_CAT(Uid, Registrar) =                  \
        Type::ManagedClass();                                                                                \
    static void Uid([[maybe_unused]] ::scripting::ClassBuilder<Type>& builder)

// A managed reference type (its body declares SCRIPTING_OBJECT).
#define SCRIPTING_CLASS(Type, NameSpace, Name, ImageFile)                                                    \
    SCRIPTING_OBJECT_CLASS_IMPL(Type, NameSpace, Name, ImageFile, nullptr, ::scripting::ClassKind::kClass,   \
                                SCRIPTING_UID(ScriptingDescribe))

// A class nested in Outer: empty namespace, the outer class's image.
#define SCRIPTING_NESTED_CLASS(Type, Outer, Name)                                                            \
    SCRIPTING_OBJECT_CLASS_IMPL(Type, "", Name, nullptr, ::scripting::ManagedClassOf<Outer>::Get(),          \
                                ::scripting::ClassKind::kClass, SCRIPTING_UID(ScriptingDescribe))

// An interface: a tag type declaring SCRIPTING_OBJECT(Type, ::scripting::Object); its methods are
// AbstractMethod entries.
#define SCRIPTING_INTERFACE(Type, NameSpace, Name, ImageFile)                                                \
    SCRIPTING_OBJECT_CLASS_IMPL(Type, NameSpace, Name, ImageFile, nullptr,                                   \
                                ::scripting::ClassKind::kInterface, SCRIPTING_UID(ScriptingDescribe))

// SCRIPTING_DECLARE_VALUE_TYPE, for the header of a value type or enum, is in CoreClasses.h.

#define SCRIPTING_VALUE_TYPE_IMPL(Type, NameSpace, Name, ImageFile, Uid)                                     \
    static void Uid(::scripting::ClassBuilder<Type>& builder);                                               \
    ::scripting::ClassRecord* ::scripting::ManagedClassOf<Type>::Get()                                       \
    {                                                                                                        \
        static ::scripting::ClassRecord* const record = ::scripting::ClassBuilder<Type>::RegisterValueType(  \
            NameSpace, Name, ImageFile, &::scripting::ClassBuilder<Type>::DescribeThunk<&Uid>);              \
        return record;                                                                                       \
    }                                                                                                        \
    [[maybe_unused]] static ::scripting::ClassRecord* const SCRIPTING_CAT(Uid, Registrar) =                  \
        ::scripting::ManagedClassOf<Type>::Get();                                                            \
    static void Uid([[maybe_unused]] ::scripting::ClassBuilder<Type>& builder)

// A value type (plain structure) or enum declared with SCRIPTING_DECLARE_VALUE_TYPE.
#define SCRIPTING_VALUE_TYPE(Type, NameSpace, Name, ImageFile)                                               \
    SCRIPTING_VALUE_TYPE_IMPL(Type, NameSpace, Name, ImageFile, SCRIPTING_UID(ScriptingDescribe))

// An image declared during static initialisation, with or without classes (at global scope).
#define SCRIPTING_IMAGE(FileName)                                                                            \
    [[maybe_unused]] static ::scripting::ImageRecord* const SCRIPTING_UID(ScriptingImageRegistrar) =         \
        ::scripting::ImageDeclare(FileName);
