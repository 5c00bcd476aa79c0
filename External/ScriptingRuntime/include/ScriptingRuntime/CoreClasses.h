#pragma once

// The class library's built-in classes (image "mscorlib.dll"): System.Object, the primitive value
// types, String, Array, Type, ValueType, Enum and Void, and the C++ types that stand for them in
// method and field signatures.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>
#include <type_traits>

namespace scripting
{
inline constexpr const char* kCorlibFileName = "mscorlib.dll";

// System.IntPtr as a value (a method may also take or return any non-managed pointer type, which the
// runtime describes as IntPtr).
struct IntPtr
{
    void* m_Value;
};

ClassRecord* ObjectClass();
ClassRecord* ValueTypeClass();
ClassRecord* EnumClass();
ClassRecord* VoidClass();
ClassRecord* BooleanClass();
ClassRecord* CharClass();
ClassRecord* SByteClass();
ClassRecord* ByteClass();
ClassRecord* Int16Class();
ClassRecord* UInt16Class();
ClassRecord* Int32Class();
ClassRecord* UInt32Class();
ClassRecord* Int64Class();
ClassRecord* UInt64Class();
ClassRecord* SingleClass();
ClassRecord* DoubleClass();
ClassRecord* IntPtrClass();
ClassRecord* StringClass();
ClassRecord* ArrayClass();
ClassRecord* TypeClass();

// Maps a C++ type to its class record; managed classes answer through their ManagedClass(), value
// types and enums through a specialisation made by SCRIPTING_DECLARE_VALUE_TYPE.
template <class T>
struct ManagedClassOf
{
    static ClassRecord* Get()
    {
        static_assert(std::is_same_v<typename T::ManagedSelf, T>,
                      "a managed class declares SCRIPTING_OBJECT; value types SCRIPTING_DECLARE_VALUE_TYPE");
        return T::ManagedClass();
    }
};

#define SCRIPTING_CORLIB_CLASS_OF(CppType, Accessor)                                                         \
    template <>                                                                                              \
    struct ManagedClassOf<CppType>                                                                           \
    {                                                                                                        \
        static ClassRecord* Get() { return Accessor(); }                                                     \
    };
SCRIPTING_CORLIB_CLASS_OF(void, VoidClass)
SCRIPTING_CORLIB_CLASS_OF(bool, BooleanClass)
SCRIPTING_CORLIB_CLASS_OF(char16_t, CharClass)
SCRIPTING_CORLIB_CLASS_OF(std::int8_t, SByteClass)
SCRIPTING_CORLIB_CLASS_OF(std::uint8_t, ByteClass)
SCRIPTING_CORLIB_CLASS_OF(std::int16_t, Int16Class)
SCRIPTING_CORLIB_CLASS_OF(std::uint16_t, UInt16Class)
SCRIPTING_CORLIB_CLASS_OF(std::int32_t, Int32Class)
SCRIPTING_CORLIB_CLASS_OF(std::uint32_t, UInt32Class)
SCRIPTING_CORLIB_CLASS_OF(std::int64_t, Int64Class)
SCRIPTING_CORLIB_CLASS_OF(std::uint64_t, UInt64Class)
SCRIPTING_CORLIB_CLASS_OF(float, SingleClass)
SCRIPTING_CORLIB_CLASS_OF(double, DoubleClass)
SCRIPTING_CORLIB_CLASS_OF(IntPtr, IntPtrClass)
#undef SCRIPTING_CORLIB_CLASS_OF
} // namespace scripting
