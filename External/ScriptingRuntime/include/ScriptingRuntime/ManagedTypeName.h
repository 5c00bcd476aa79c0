#pragma once

// The managed name of a C++ type as internal-call signature texts spell it ("System.Single",
// "RazezAraruz.Color&", "RazezAraruz.Camera[]"), and the signature text of a slot built from its C++
// function type at compile time, so a member's text is never written by hand.
//
// ManagedTypeName<T>::kName names a type: the class library's numbers, bool, char16_t, strings and
// objects are named here; a managed class, value type or enum is named once, beside its declaration,
// with SCRIPTING_MANAGED_NAME. A type without a name is a compile error at the row that uses it.
//
// How a parameter of a slot's C++ type reads in a signature text (MemberParameterText):
//   a number, bool, an enum or a value type by value      its name
//   a managed object pointer (Camera*, String*)           the class's name
//   ArrayOf<E>* (an array whose elements are E)           "E's name[]"
//   a pointer to a value (Color*, float*) or Object**     "name&" (passed by reference)
// Integers the managed side types as an enum cross as their integer; SCRIPTING_MANAGED_ENUM declares
// a C++ enum of that integer under the managed enum's name, so the slot's type says which it is while
// its type text (InternalCalls.h) stays the integer's.
//
// Constants only: nothing here allocates or registers.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace scripting
{
struct Object;
struct String;
struct Array;
struct IntPtr;

// A string literal as a template argument: FixedName<"get_rect">.
template <std::size_t N>
struct FixedName
{
    char text[N] = {};
    constexpr FixedName(const char (&literal)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = literal[i];
    }
};

template <class T>
struct ManagedTypeName; // no name: a type the managed side cannot see

// The array of E as a slot parameter (the managed member itself takes scripting::Array*).
template <class E>
struct ArrayOf;

#define SCRIPTING_CORLIB_NAME(CppType, Name)                                                                 \
    template <>                                                                                              \
    struct ManagedTypeName<CppType>                                                                          \
    {                                                                                                        \
        static constexpr const char* kName = Name;                                                           \
    };
SCRIPTING_CORLIB_NAME(bool, "System.Boolean")
SCRIPTING_CORLIB_NAME(char16_t, "System.Char")
SCRIPTING_CORLIB_NAME(std::int8_t, "System.SByte")
SCRIPTING_CORLIB_NAME(std::uint8_t, "System.Byte")
SCRIPTING_CORLIB_NAME(std::int16_t, "System.Int16")
SCRIPTING_CORLIB_NAME(std::uint16_t, "System.UInt16")
SCRIPTING_CORLIB_NAME(std::int32_t, "System.Int32")
SCRIPTING_CORLIB_NAME(std::uint32_t, "System.UInt32")
SCRIPTING_CORLIB_NAME(std::int64_t, "System.Int64")
SCRIPTING_CORLIB_NAME(std::uint64_t, "System.UInt64")
SCRIPTING_CORLIB_NAME(float, "System.Single")
SCRIPTING_CORLIB_NAME(double, "System.Double")
SCRIPTING_CORLIB_NAME(IntPtr, "System.IntPtr")
SCRIPTING_CORLIB_NAME(Object, "System.Object")
SCRIPTING_CORLIB_NAME(String, "System.String")
#undef SCRIPTING_CORLIB_NAME

namespace detail
{
// A text of exactly its length plus the terminator, copied from a build buffer.
template <std::size_t N>
struct FixedText
{
    char text[N] = {};
};

// A signature text built at compile time.
struct SignatureTextBuffer
{
    static constexpr std::size_t kCapacity = 512;
    char text[kCapacity] = {};
    std::size_t size = 0;
    bool overflow = false;

    constexpr void Append(const char* part)
    {
        for (; *part != '\0'; ++part)
            if (size + 1 < kCapacity)
                text[size++] = *part;
            else
                overflow = true;
    }
};

template <class T>
struct IsArrayOf : std::false_type
{
};
template <class E>
struct IsArrayOf<ArrayOf<E>> : std::true_type
{
    using Element = E;
};

template <class T>
constexpr bool kIsManagedObject = std::is_base_of_v<Object, T> || std::is_same_v<T, Array>;

template <class T>
constexpr void AppendParameterText(SignatureTextBuffer& out)
{
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_pointer_v<U>)
    {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (IsArrayOf<P>::value)
        {
            out.Append(ManagedTypeName<typename IsArrayOf<P>::Element>::kName);
            out.Append("[]");
        }
        else if constexpr (std::is_pointer_v<P>)
        {
            // An out slot of a managed reference.
            out.Append(ManagedTypeName<std::remove_cv_t<std::remove_pointer_t<P>>>::kName);
            out.Append("&");
        }
        else if constexpr (kIsManagedObject<P>)
            out.Append(ManagedTypeName<P>::kName);
        else
        {
            out.Append(ManagedTypeName<P>::kName);
            out.Append("&");
        }
    }
    else
        out.Append(ManagedTypeName<U>::kName);
}

// The parameters after the first Skipped (the receiver of an instance member), comma-separated.
template <std::size_t Skipped, class First, class... Rest>
constexpr void AppendParameters(SignatureTextBuffer& out, bool first)
{
    if constexpr (Skipped > 0)
    {
        if constexpr (sizeof...(Rest) > 0)
            AppendParameters<Skipped - 1, Rest...>(out, first);
    }
    else
    {
        if (!first)
            out.Append(",");
        AppendParameterText<First>(out);
        if constexpr (sizeof...(Rest) > 0)
            AppendParameters<0, Rest...>(out, false);
    }
}

// "Class::Member(Param,Param)" over the parameters of Signature, the first Skipped left out.
template <const char* Class, FixedName Member, class Signature, std::size_t Skipped>
struct SignatureTextOf;
template <const char* Class, FixedName Member, class R, class... Args, std::size_t Skipped>
struct SignatureTextOf<Class, Member, R(Args...), Skipped>
{
    static_assert(sizeof...(Args) >= Skipped, "the receiver is a parameter of the slot");
    static constexpr SignatureTextBuffer Build()
    {
        SignatureTextBuffer out;
        out.Append(Class);
        out.Append("::");
        out.Append(Member.text);
        out.Append("(");
        if constexpr (sizeof...(Args) > 0)
            AppendParameters<Skipped, Args...>(out, true);
        out.Append(")");
        return out;
    }
    static constexpr SignatureTextBuffer kBuffer = Build();
    static_assert(!kBuffer.overflow, "a signature text fits its buffer");
    static constexpr FixedText<kBuffer.size + 1> Copy()
    {
        FixedText<kBuffer.size + 1> text;
        for (std::size_t i = 0; i < kBuffer.size; ++i)
            text.text[i] = kBuffer.text[i];
        return text;
    }
    static constexpr FixedText<kBuffer.size + 1> kText = Copy();
};

// "Class::Member", the name a binding registers a slot's function under.
template <const char* Class, FixedName Member>
struct MemberNameOf
{
    static constexpr SignatureTextBuffer Build()
    {
        SignatureTextBuffer out;
        out.Append(Class);
        out.Append("::");
        out.Append(Member.text);
        return out;
    }
    static constexpr SignatureTextBuffer kBuffer = Build();
    static_assert(!kBuffer.overflow, "a member name fits its buffer");
    static constexpr FixedText<kBuffer.size + 1> Copy()
    {
        FixedText<kBuffer.size + 1> text;
        for (std::size_t i = 0; i < kBuffer.size; ++i)
            text.text[i] = kBuffer.text[i];
        return text;
    }
    static constexpr FixedText<kBuffer.size + 1> kText = Copy();
};
} // namespace detail
} // namespace scripting

// At global scope, beside a managed type's declaration: its managed name, "Namespace.Name" (nested
// types joined with "/").
#define SCRIPTING_MANAGED_NAME(CppType, Name)                                                                \
    template <>                                                                                              \
    struct scripting::ManagedTypeName<CppType>                                                               \
    {                                                                                                        \
        static constexpr const char* kName = Name;                                                           \
    };

// In a namespace: `SCRIPTING_MANAGED_ENUM(CameraType, std::int32_t)` declares the enum CameraType over
// the integer (no enumerators: its values are the managed enum's); name it at global scope with
// `SCRIPTING_MANAGED_NAME(RazezAraruz::CameraType, "RazezAraruz.CameraType")`.
#define SCRIPTING_MANAGED_ENUM(Enum, Integer)                                                                \
    enum class Enum : Integer                                                                                \
    {                                                                                                        \
    };
