#pragma once
// The managed strings of the stack's constant names: keywords, property and sample names that a
// frame hands to managed calls. Each is made on first use and kept for the process by a strong
// handle, so a steady frame allocates no string for them; the text must outlive the program's use
// (a literal or a named constant). Past the table's room a name gets a new string each call (still
// correct, only not kept).
//
// Threads: main thread only.

#include "ScriptingRuntime/ManagedString.h"

namespace Vantorel::Post
{
inline constexpr int kConstantNameCapacity = 64;

scripting::String* ConstantName(const char* name);
} // namespace Vantorel::Post
