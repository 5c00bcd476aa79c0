#pragma once
// Shader property IDs from managed names: the one conversion behind the managed shader and compute
// shader name lookups. A managed string becomes an engine string and is registered with the
// property-name registry (a known name keeps its ID, a new one is given the next).
//
// Threads: any thread the registry accepts (see FastPropertyName.h); the managed string must stay
// reachable for the call.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The property ID of the managed name; -1 for a null string (the registry is not touched) and for
// text that cannot be converted (logged by the conversion).
int32_t PropertyIDFromManagedName(const scripting::String* name);
