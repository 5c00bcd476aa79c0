#pragma once
// The managed strings of the stack's constant names: keywords, property and sample names that a
// frame hands to managed calls, kept by the scripting runtime's constant-string table
// (ScriptingRuntime/ConstantString.h), so a steady frame allocates no string for them.

#include "ScriptingRuntime/ConstantString.h"

namespace Vantorel::Post
{
inline scripting::String* ConstantName(const char* name)
{
    return scripting::ConstantString(name);
}
} // namespace Vantorel::Post
