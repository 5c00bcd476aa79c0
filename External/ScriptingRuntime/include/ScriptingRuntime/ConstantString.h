#pragma once

// The managed string of a constant text, as managed code holds a literal: made on first use and
// kept by a strong handle, so a path that hands the same name to managed calls every frame or every
// event (a profiler marker, a shader keyword, a property name) allocates no string after the first.
// The text must outlive the program's use of it (a literal or a named constant); texts are told
// apart by their characters. Past the table's room a text gets a new string each call (still
// correct, only not kept). Null text gives null.
//
// Any thread: the table is guarded by a lock.

#include "ScriptingRuntime/ManagedString.h"

namespace scripting
{
inline constexpr int kConstantStringCapacity = 128;

String* ConstantString(const char* text);
} // namespace scripting
