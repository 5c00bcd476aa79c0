#pragma once

// "System.Collections.Stack": the class library's non-generic stack of object references (value
// types travel boxed). An array filled from the bottom, 16 slots from the parameterless constructor,
// doubling when full. Pop and Peek of an empty stack raise InvalidOperationException ("Stack
// empty."); changes bump the version. Single-threaded, like the generic collections.

#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>

namespace scripting
{
inline constexpr std::int32_t kObjectStackDefaultCapacity = 16;

struct ObjectStack : Object
{
    SCRIPTING_OBJECT(ObjectStack, Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/ObjectStack.members.inc"

    // A new stack through its constructor; raises OutOfMemoryException.
    static ObjectStack* New();

    std::int32_t GetCapacity();
};
} // namespace scripting
