#pragma once

// "System.Collections.Stack": the class library's non-generic stack of object references (value
// types travel boxed). An array filled from the bottom, 16 slots from the parameterless constructor,
// doubling when full. Pop and Peek of an empty stack raise InvalidOperationException ("Stack
// empty."); changes bump the version. Single-threaded, like the generic collections.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>

namespace scripting
{
inline constexpr std::int32_t kObjectStackDefaultCapacity = 16;

struct ObjectStack : Object
{
    SCRIPTING_OBJECT(ObjectStack, Object)

    Array* m_Array; // object[], bottom first
    std::int32_t m_Size;
    std::int32_t m_Version;

    // A new stack through its constructor; raises OutOfMemoryException.
    static ObjectStack* New();
    // The parameterless constructor: empty, kObjectStackDefaultCapacity slots.
    void Construct();

    std::int32_t GetCount() { return m_Size; }
    std::int32_t GetCapacity();
    void Push(Object* value);
    Object* Pop();
    Object* Peek();
    void Clear();
    bool Contains(Object* value);
};
} // namespace scripting
