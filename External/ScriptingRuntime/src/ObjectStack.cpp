// System.Collections.Stack (see ObjectStack.h).

#include "ScriptingRuntime/ObjectStack.h"

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

#include <cstring>

namespace scripting
{
// Keeps a last-in, first-out stack of object references in one managed array, the top at index
// m_Size - 1. Push replaces the array with a larger one when it is full, while Pop and Clear null
// the slots they give up so that the array no longer keeps those objects alive. Pop relies on Peek
// for the empty check. Push, Pop and Clear each move m_Version as well.
ObjectStack* ObjectStack::New()
{
    Exception* exception = nullptr;
    auto* stack = static_cast<ObjectStack*>(ObjectNewConstructed(ManagedClass(), &exception));
    if (exception != nullptr)
        Raise(exception);
    if (stack == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    return stack;
}

void ObjectStack::Construct()
{
    m_Array = collections::NewStorage(ObjectClass(), kObjectStackDefaultCapacity);
    m_Size = 0;
    m_Version = 0;
}

std::int32_t ObjectStack::GetCapacity()
{
    // A null array counts as capacity 0, which Push treats as full and so allocates the first one.
    return m_Array != nullptr ? static_cast<std::int32_t>(ArrayLength(m_Array)) : 0;
}

void ObjectStack::Push(Object* value)
{
    const std::int32_t capacity = GetCapacity();
    if (m_Size == capacity)
    {
        if (capacity >= collections::kMaxCollectionCount)
            Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
        // Doubles, so 10 slots become 20; past half the limit it goes straight to the limit, which
        // keeps the doubling from overshooting it.
        const std::int32_t grownCapacity = capacity == 0 ? kObjectStackDefaultCapacity
                                                         : (capacity > collections::kMaxCollectionCount / 2
                                                                ? collections::kMaxCollectionCount
                                                                : capacity * 2);
        Array* grown = collections::NewStorage(ObjectClass(), static_cast<std::size_t>(grownCapacity));
        for (std::int32_t i = 0; i < m_Size; ++i)
            ArraySetReference(grown, static_cast<std::size_t>(i),
                              ArrayGetReference(m_Array, static_cast<std::size_t>(i)));
        // Swapped in only after the loop, which still reads the old array through m_Array.
        m_Array = grown;
    }
    // The index is the size before the increment: with 3 held, the value goes to slot 3 and m_Size
    // becomes 4.
    ArraySetReference(m_Array, static_cast<std::size_t>(m_Size++), value);
    ++m_Version;
}

Object* ObjectStack::Peek()
{
    if (m_Size == 0)
        collections::RaiseInvalidOperation(collections::kStackEmptyMessage);
    return ArrayGetReference(m_Array, static_cast<std::size_t>(m_Size - 1));
}

Object* ObjectStack::Pop()
{
    // Raises on an empty stack, so the decrement below cannot take m_Size under zero.
    Object* value = Peek();
    ArraySetReference(m_Array, static_cast<std::size_t>(--m_Size), nullptr);
    ++m_Version;
    return value;
}

void ObjectStack::Clear()
{
    for (std::int32_t i = 0; i < m_Size; ++i)
        ArraySetReference(m_Array, static_cast<std::size_t>(i), nullptr);
    // The array itself is kept, so the capacity survives a clear.
    m_Size = 0;
    ++m_Version;
}

bool ObjectStack::Contains(Object* value)
{
    for (std::int32_t i = 0; i < m_Size; ++i)
    {
        Object* held = ArrayGetReference(m_Array, static_cast<std::size_t>(i));
        // Null equals only null, and settling that here keeps null away from the class lookups and
        // comparisons below.
        if (held == nullptr || value == nullptr)
        {
            if (held == value)
                return true;
            continue;
        }
        // Object.Equals: strings by value, other objects as their class defines it.
        const bool strings = ObjectGetClass(value) == StringClass() && ObjectGetClass(held) == StringClass();
        if (strings ? collections::StringsEqual(static_cast<String*>(value), static_cast<String*>(held))
                    : collections::ObjectsEqual(value, held))
            return true;
    }
    return false;
}

std::int32_t ObjectStack::GetCount()
{
    return m_Size;
}

#define SCRIPTING_MEMBERS_DEFINE ObjectStack
#include "ScriptingRuntime/ObjectStack.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::ObjectStack, "System.Collections", "Stack", scripting::kCorlibFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/ObjectStack.members.inc"
}
