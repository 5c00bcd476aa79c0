// The checked compare-and-exchange forms over field records (see Interlocked.h).

#include "ScriptingRuntime/Interlocked.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

#include <cstdint>
#include <string>

namespace scripting
{
namespace
{
[[noreturn]] void RaiseBadField(FieldRecord* field, const char* why)
{
    const std::string message = "Field '" + field->m_Name + "' " + why;
    Raise(ExceptionNewArgument(message.c_str(), "field"));
}

// The reference slot of the field, after every check of Interlocked.h.
Object** ReferenceSlot(FieldRecord* field, Object* target, Object* value)
{
    if (field == nullptr)
        RaiseArgumentNull("field");
    if ((field->m_Flags & kFieldLiteral) != 0)
        RaiseBadField(field, "is a constant.");
    const TypeRecord* type = field->m_Type;
    // Only a slot that holds an object pointer qualifies; by-reference and value-type fields are
    // refused.
    if (type == nullptr || type->m_ByRef || type->m_Class == nullptr || ClassIsValueType(type->m_Class))
        RaiseBadField(field, "does not hold a reference.");
    // The exchange stores a bare pointer without looking at its type, so a value of the wrong
    // class must be stopped here. Null fits any reference field.
    if (value != nullptr)
        ObjectCastChecked(value, type->m_Class, nullptr);
    unsigned char* base = nullptr;
    // For a static field the target is ignored and the offset counts from the class's static data;
    // otherwise it counts from the start of the object.
    if (FieldIsStatic(field))
        base = static_cast<unsigned char*>(ClassGetStaticDataChecked(field->m_Parent));
    else
    {
        if (target == nullptr)
            RaiseNullReference();
        if (ObjectIsInstance(target, field->m_Parent) == nullptr)
            RaiseBadField(field, "is not a field of the target's class.");
        base = reinterpret_cast<unsigned char*>(target);
    }
    if (base == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    unsigned char* slot = base + field->m_Offset;
    // An atomic exchange needs a naturally aligned pointer; with 8-byte pointers, an address
    // ending in 4 would be refused.
    if (reinterpret_cast<std::uintptr_t>(slot) % alignof(Object*) != 0)
        RaiseBadField(field, "is not aligned for an atomic reference.");
    return reinterpret_cast<Object**>(slot);
}
} // namespace

// Returns the earlier content, so the swap took place if that equals `comparand`. The type of
// `value` is checked even when the comparison then fails.
Object* FieldCompareExchange(FieldRecord* field, Object* target, Object* value, Object* comparand)
{
    return InterlockedCompareExchange(ReferenceSlot(field, target, value), value, comparand);
}

Object* FieldExchange(FieldRecord* field, Object* target, Object* value)
{
    return InterlockedExchange(ReferenceSlot(field, target, value), value);
}
} // namespace scripting
