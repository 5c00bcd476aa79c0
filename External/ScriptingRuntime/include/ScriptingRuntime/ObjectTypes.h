#pragma once

// The managed object model: the `Object` base every managed reference type derives from, and the
// built-in string and array shapes. Managed objects live on the collector's heap and are never
// destroyed explicitly, so managed classes are trivially destructible, have no virtual functions and
// use single inheritance (the registration macros check this). Native memory refers to managed
// objects only through GC handles; see GCHandle.h.

#include "ScriptingRuntime/RuntimeLayout.h"

#include <cstddef>
#include <cstdint>

namespace scripting
{
struct ClassRecord;
struct FieldRecord;
struct MethodRecord;
struct TypeRecord;
struct ImageRecord;
struct DomainRecord;
struct ThreadRecord;

// Declares, inside a managed class body, its managed base and the accessor of its class record.
// The record itself is defined by SCRIPTING_CLASS beside the class's source.
#define SCRIPTING_OBJECT(Type, Base)                                                                         \
    using ManagedSelf = Type;                                                                                \
    using ManagedBase = Base;                                                                                \
    static ::scripting::ClassRecord* ManagedClass();

// As SCRIPTING_OBJECT, for a closed instantiation of a generic class (for example a "List`1" of
// Int32): it shares the definition's name and is found through it, not by name in the image.
#define SCRIPTING_GENERIC_INSTANCE(Type, Base, Definition)                                                   \
    SCRIPTING_OBJECT(Type, Base)                                                                             \
    using ManagedGenericSelf = Type;                                                                         \
    using ManagedGenericDefinition = Definition;

struct Object
{
    using ManagedSelf = Object;
    using ManagedBase = void;
    static ClassRecord* ManagedClass();

    ClassRecord* m_Class;  // class word, set at allocation and never changed
    std::uintptr_t m_Sync; // lock word and flags, owned by the runtime
};
static_assert(sizeof(Object) == kObjectHeaderSize);

// UTF-16 units follow the length; use StringChars() to reach them.
struct String : Object
{
    SCRIPTING_OBJECT(String, Object)
    std::int32_t m_Length;
};

// Elements follow the header at kArrayHeaderSize. Arrays of rank 2 and 3 keep their per-dimension
// lengths after the elements; use the functions of ManagedArray.h.
struct Array : Object
{
    SCRIPTING_OBJECT(Array, Object)
    std::size_t m_Length; // total element count over all dimensions
};
static_assert(sizeof(Array) == kArrayHeaderSize);

// The reflection object of a type (`System.Type`), created lazily, one per class.
struct SystemType : Object
{
    SCRIPTING_OBJECT(SystemType, Object)
    const TypeRecord* m_Handle;
};
} // namespace scripting
