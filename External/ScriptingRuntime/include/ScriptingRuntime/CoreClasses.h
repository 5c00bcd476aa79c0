#pragma once

// The class library's built-in classes (image "mscorlib.dll"): System.Object, the primitive value
// types, String, Array, Type, ValueType, Enum and Void, and the C++ types that stand for them in
// method and field signatures; System.Attribute with the two attributes the runtime's users read
// (AttributeUsageAttribute, FixedBufferAttribute), System.DateTime, the interfaces IDisposable,
// IList and IDictionary, and the non-generic collection classes Hashtable and ArrayList (class
// records only: they have no members yet).

#include "ScriptingRuntime/MemberTable.h"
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

// System.Attribute: the base of every attribute class.
struct Attribute : Object
{
    SCRIPTING_OBJECT(Attribute, Object)
};

// System.AttributeUsageAttribute(AttributeTargets validOn): AllowMultiple false, Inherited true.
struct AttributeUsageAttribute : Attribute
{
    SCRIPTING_OBJECT(AttributeUsageAttribute, Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/AttributeUsageAttribute.members.inc"
};

// System.Runtime.CompilerServices.FixedBufferAttribute(Type elementType, int length).
struct FixedBufferAttribute : Attribute
{
    SCRIPTING_OBJECT(FixedBufferAttribute, Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/FixedBufferAttribute.members.inc"
};

// "System.IDisposable": Dispose().
struct IDisposable : Object
{
    SCRIPTING_OBJECT(IDisposable, Object)
};
// "System.Collections.IList": get_Item, set_Item, Add, Contains, Clear, IndexOf, Insert, Remove,
// RemoveAt.
struct IList : Object
{
    SCRIPTING_OBJECT(IList, Object)
};
// "System.Collections.IDictionary": get_Item, set_Item, Add, Contains, Clear, Remove.
struct IDictionary : Object
{
    SCRIPTING_OBJECT(IDictionary, Object)
};

// "System.Collections.Hashtable" and "System.Collections.ArrayList": class records with a
// parameterless constructor; their storage and members are not here yet.
struct Hashtable : Object
{
    SCRIPTING_OBJECT(Hashtable, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/Hashtable.members.inc"
};
struct ArrayList : Object
{
    SCRIPTING_OBJECT(ArrayList, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/ArrayList.members.inc"
};

// System.DateTime as a value: ticks (100 ns since 0001-01-01) in the low 62 bits, the kind in the
// top two.
struct DateTime
{
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/DateTime.members.inc"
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

// Defined by the value type's registration (as SCRIPTING_DECLARE_VALUE_TYPE declares it).
template <>
struct ManagedClassOf<DateTime>
{
    static ClassRecord* Get();
};
} // namespace scripting

// In the header of a value type or enum, at global scope: declares its class record, which its
// SCRIPTING_VALUE_TYPE registration (Registration.h) defines.
#define SCRIPTING_DECLARE_VALUE_TYPE(Type)                                                                   \
    template <>                                                                                              \
    struct scripting::ManagedClassOf<Type>                                                                   \
    {                                                                                                        \
        static ::scripting::ClassRecord* Get();                                                              \
    };
