#pragma once

// Internal calls: native functions that managed members reach by signature text
// ("Namespace.Class::Member(ParamType,ParamType)"). Native code registers a function under its text,
// usually the part before the parameter list; lookup tries the exact text first, then the text cut
// before its first "(". A managed member resolves its function on its first call through an
// InternalCall object and raises MissingMethodException (message: the signature text) when none is
// registered. Registration and lookup are thread-safe.
//
// Function types: a registration made from a typed function pointer (InternalCallRegisterFunction)
// records the text of its C++ type (InternalCallTypeText). An InternalCall<Sig> compares it with its
// own at the first resolve, so a binding and its managed caller that disagree raise
// MissingMethodException naming both types instead of calling through the wrong type. The text
// describes what crosses the call, not the C++ spelling: every managed reference is "object" (strings
// "string", arrays "array", ArrayOf<E> too), an out slot of one "object&", IntPtr and untyped pointers
// "native int", enums their underlying integer, and a plain structure "struct(size,alignment)" (by value, or
// with
// "*" through a pointer or reference, const or not). Untyped registrations (InternalCallRegister) are
// not checked.
//
// Declared slots: a managed member may declare its slot at namespace scope
// (SCRIPTING_INTERNAL_CALL), which records its signature text and type text in a process-wide list, so
// tests can check that every managed member resolves with a matching type before anything calls it.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ScriptingRuntime/InternalCallSlot.h"
#include "ScriptingRuntime/ManagedTypeName.h"

namespace scripting
{
struct Object;
struct String;
struct Array;
struct IntPtr;

// ---- Type texts ----

namespace detail
{
// A type text built at compile time, so resolving allocates nothing.
struct InternalCallTypeBuffer
{
    static constexpr std::size_t kCapacity = 384;
    char text[kCapacity] = {};
    std::size_t size = 0;

    constexpr void Append(const char* part)
    {
        for (; *part != '\0'; ++part)
            if (size + 1 < kCapacity)
                text[size++] = *part;
            else
                overflow = true;
    }
    constexpr void AppendNumber(std::size_t value)
    {
        char digits[24] = {};
        std::size_t count = 0;
        do
        {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        char reversed[24] = {};
        for (std::size_t i = 0; i < count; ++i)
            reversed[i] = digits[count - 1 - i];
        Append(reversed);
    }
    bool overflow = false;
};

template <class T>
constexpr void AppendParamText(InternalCallTypeBuffer& out)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<U>)
        out.Append("void");
    else if constexpr (std::is_same_v<U, bool>)
        out.Append("bool");
    else if constexpr (std::is_same_v<U, char16_t>)
        out.Append("char");
    else if constexpr (std::is_same_v<U, IntPtr>)
        out.Append("native int");
    else if constexpr (std::is_enum_v<U>)
        AppendParamText<std::underlying_type_t<U>>(out);
    else if constexpr (std::is_integral_v<U>)
    {
        out.Append(std::is_signed_v<U> ? "int" : "uint");
        out.AppendNumber(sizeof(U) * 8);
    }
    else if constexpr (std::is_floating_point_v<U>)
        out.Append(sizeof(U) == 4 ? "float32" : "float64");
    else if constexpr (std::is_lvalue_reference_v<U>)
        AppendParamText<std::remove_reference_t<U>*>(out);
    else if constexpr (std::is_pointer_v<U>)
    {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (IsArrayOf<P>::value)
            out.Append("array");
        else if constexpr (std::is_base_of_v<String, P>)
            out.Append("string");
        else if constexpr (std::is_base_of_v<Array, P>)
            out.Append("array");
        else if constexpr (std::is_base_of_v<Object, P>)
            out.Append("object");
        else if constexpr (std::is_pointer_v<P> &&
                           std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<P>>>)
            out.Append("object&");
        else if constexpr (std::is_void_v<P> || std::is_pointer_v<P> || std::is_function_v<P>)
            out.Append("native int");
        else
        {
            AppendParamText<P>(out);
            out.Append("*");
        }
    }
    else
    {
        static_assert(std::is_trivially_copyable_v<U>, "internal calls pass plain values");
        out.Append("struct(");
        out.AppendNumber(sizeof(U));
        out.Append(",");
        out.AppendNumber(alignof(U));
        out.Append(")");
    }
}

template <class Signature>
struct InternalCallTypeTextOf;
template <class R, class... Args>
struct InternalCallTypeTextOf<R(Args...)>
{
    static constexpr InternalCallTypeBuffer Build()
    {
        InternalCallTypeBuffer text;
        AppendParamText<R>(text);
        text.Append(" (");
        [[maybe_unused]] bool first = true;
        ((text.Append(first ? "" : ", "), first = false, AppendParamText<Args>(text)), ...);
        text.Append(")");
        return text;
    }
    static constexpr InternalCallTypeBuffer kText = Build();
    static_assert(!kText.overflow, "the type text of an internal call fits its buffer");
};
} // namespace detail

// The text of a function type as internal calls compare it, for example "void (struct(12,4)*,
// float32)". A constant of the program: the pointer stays valid for the process.
template <class Signature>
constexpr const char* InternalCallTypeText()
{
    return detail::InternalCallTypeTextOf<Signature>::kText.text;
}

// ---- Registration and lookup ----

// Registers (or replaces) the function for a name, without a type. False for a null name or function.
bool InternalCallRegister(const char* name, InternalCallFunction function);
// Registers (or replaces) the function with the text of its type (null: unchecked). The text must stay
// valid for the process (InternalCallTypeText's are).
bool InternalCallRegisterTyped(const char* name, InternalCallFunction function, const char* typeText);
InternalCallFunction InternalCallLookup(const char* signature);
// The type text recorded for the function the signature resolves to; null when unregistered or
// registered without a type.
const char* InternalCallLookupTypeText(const char* signature);
// InternalCallLookup, raising MissingMethodException with the signature text when absent.
InternalCallFunction InternalCallResolve(const char* signature);
// InternalCallResolveTyped (a slot's first resolve) is declared in InternalCallSlot.h.

enum class InternalCallCheck
{
    kResolved,     // registered, and the types agree (or the registration has no type)
    kMissing,      // nothing registered under the text or its part before "("
    kTypeMismatch, // registered with another type
};
// What InternalCallResolveTyped would do, without raising.
InternalCallCheck InternalCallCheckTyped(const char* signature, const char* typeText);

// The one-argument slot constructor (InternalCallSlot.h): the type text is R(Args...)'s.
template <class R, class... Args>
constexpr InternalCall<R(Args...)>::InternalCall(const char* signature)
    : InternalCall(signature, InternalCallTypeText<R(Args...)>())
{
}

template <class F>
bool InternalCallRegisterFunction(const char* name, F* function)
{
    static_assert(std::is_function_v<F>, "internal calls are plain functions");
    return InternalCallRegisterTyped(name, reinterpret_cast<InternalCallFunction>(function),
                                     InternalCallTypeText<F>());
}

// ---- Declared slots ----

struct InternalCallDeclaration
{
    const char* signature;
    const char* (*typeText)();
};

// Adds a managed member's slot to the list (static initialisers may call it), or with `later` to the
// list of slots whose natives arrive with a later part of the engine (the bindings check only the
// first list against their registrations). False for a null signature or type.
bool InternalCallDeclare(const char* signature, const char* (*typeText)(), bool later = false);
std::size_t InternalCallDeclarationCount();
// Declaration i in the order they were added; {null, null} past the end.
InternalCallDeclaration InternalCallDeclarationAt(std::size_t index);
std::size_t InternalCallLaterDeclarationCount();
InternalCallDeclaration InternalCallLaterDeclarationAt(std::size_t index);

struct InternalCallDeclarer
{
    InternalCallDeclarer(const char* signature, const char* (*typeText)(), bool later = false)
    {
        InternalCallDeclare(signature, typeText, later);
    }
};
} // namespace scripting

#define SCRIPTING_ICALL_CAT_(a, b) a##b
#define SCRIPTING_ICALL_CAT(a, b) SCRIPTING_ICALL_CAT_(a, b)

// At namespace scope: `SCRIPTING_INTERNAL_CALL(s_Abs, "Ns.Class::Abs(System.Single)", float(float));`
// defines the slot `s_Abs` and declares it (the signature comes last, as it may hold commas).
// A slot whose native arrives with a later part of the engine: resolved by name at its first call
// like any other (MissingMethodException until registered), and declared in the later list, which
// the bindings do not check against their registrations.
#define SCRIPTING_LATER_INTERNAL_CALL(Variable, Text, ...)                                                   \
    constinit ::scripting::InternalCall<__VA_ARGS__> Variable{Text};                                         \
    [[maybe_unused]] static const ::scripting::InternalCallDeclarer SCRIPTING_ICALL_CAT(Variable, _Declarer) \
    {                                                                                                        \
        Text, &::scripting::InternalCallTypeText<__VA_ARGS__>, true                                          \
    }

#define SCRIPTING_INTERNAL_CALL(Variable, Text, ...)                                                         \
    constinit ::scripting::InternalCall<__VA_ARGS__> Variable{Text};                                         \
    [[maybe_unused]] static const ::scripting::InternalCallDeclarer SCRIPTING_ICALL_CAT(Variable, _Declarer) \
    {                                                                                                        \
        Text, &::scripting::InternalCallTypeText<__VA_ARGS__>                                                \
    }
