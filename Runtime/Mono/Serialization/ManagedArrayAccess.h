#pragma once
// Access to array and generic-list fields, shared by the executors of every transfer kind. An array
// or list field becomes a ManagedArrayAccessor (when its command is built, to learn the element
// class, and when it runs); the element executor works on a ManagedArraySlot (the array and its
// length), which is written back into the object afterwards. For a generic list the accessor works
// on the list's item array and count (`m_Items`, `m_Size`, found by layout: the first reference field
// and the 32-bit field right after it), and a missing list object is created.
//
// Arrays of serializable classes are walked with a ManagedArrayCursor: a value-type element lies at
// array + kArrayHeaderSize + index x element size, so its fields are addressed with isObject false
// and valueOffset = kArrayHeaderSize + index x size.
//
// Threads: the calling thread must be attached to the managed runtime; locations hold managed
// pointers and live on the stack only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct ManagedArrayAccessor
{
    ScriptingFieldPtr itemsField = nullptr; // the array field, or the list's item-array field
    ManagedValueLocation arrayLocation;     // the object holding itemsField
    ScriptingClassPtr elementClass = nullptr;
    bool isList = false;
    ScriptingFieldPtr listField = nullptr; // lists: the field holding the list object
    ManagedValueLocation listLocation;     // lists: the object holding listField
    // Lists: the offset of the 32-bit count in the list object (header included).
    int32_t listSizeOffset = -1;
};

// length -1: not read (also what a null array gives).
struct ManagedArraySlot
{
    ScriptingArrayPtr array = nullptr;
    int32_t length = -1;
    ScriptingClassPtr elementClass = nullptr;
};

struct ManagedArrayCursor
{
    ManagedArraySlot* slot = nullptr;
    bool elementIsValueType = false;
    size_t elementSize = 0;
    size_t index = 0;
    ScriptingClassPtr elementClass = nullptr;
    ManagedValueLocation element;
    CommandIterator children;
};

// The item-array and count fields of a generic-list class, found by layout: the reference field at
// the first-field offset (or the last field listed when none lies there) and the 32-bit field that
// follows it. False (logged) when the class has no such pair.
bool FindGenericListLayout(ScriptingClassPtr listClass, ScriptingFieldPtr* itemsField, int32_t* sizeOffset);

// Fills the accessor for field of the containing location. False (logged) when the field is neither
// an array nor a list with a usable layout; the accessor is then left empty.
bool InitManagedArrayAccessor(ManagedArrayAccessor& accessor, const ManagedValueLocation& container,
                              ScriptingFieldPtr field);
// The location of the object held by a class-typed field of the container, a new instance (its
// parameterless constructor run, an exception logged) being created when the field holds none, and
// stored into the field when store is true. A container without a base gives an empty location.
ManagedValueLocation GetOrCreateListObject(ScriptingFieldPtr field, const ManagedValueLocation& container,
                                           bool store);
// (null, -1) for a null array; otherwise the array and its length (the list's count for a list,
// clamped to the item array's length).
void ReadManagedArraySlot(ManagedArraySlot& slot, const ManagedArrayAccessor& accessor);
// Stores the array (and, for a list, the count and the list object) back. Callers skip this when the
// slot's length is -1.
void WriteManagedArraySlot(const ManagedArrayAccessor& accessor, const ManagedArraySlot& slot);
ScriptingClassPtr ManagedArrayAccessorElementClass(const ManagedArrayAccessor& accessor);

// The slot of an array field (not a list) whose reference lies at address, as ReadManagedArraySlot
// gives it for that field's accessor: (null, -1) for a null address or array. The executors' path
// for plain arrays, which needs no accessor; the array is stored back with StoreManagedReference.
void ReadArraySlotAt(ManagedArraySlot& slot, const void* address, ScriptingClassPtr elementClass);

// When count differs from the slot's length, replaces the slot's array by a new zeroed array of the
// slot's element class with count elements. False (logged, slot unchanged) for a negative count or
// one the runtime cannot allocate.
bool ResizeManagedElementArray(ManagedArraySlot& slot, int32_t count);

void InitManagedArrayCursor(ManagedArrayCursor& cursor, ManagedArraySlot& slot,
                            ScriptingClassPtr elementClass, const CommandIterator& children);
// Rewinds the children and sets the element location of cursor.index (a null reference element is
// replaced by a new constructed instance).
void AdvanceElementLocation(ManagedArrayCursor& cursor);

// Element addresses at 64-bit offsets.
inline void* ManagedArrayElementPointer(ScriptingArrayPtr array, size_t index, size_t elementSize)
{
    return reinterpret_cast<uint8_t*>(array) + kScriptingArrayHeaderSize + index * elementSize;
}
