#pragma once

// The closed classes of generic definitions. A closed class exists once native code has named its
// instantiation (its class record is registered on first use); this finds one among those registered
// so far. Any thread.

#include "ScriptingRuntime/ObjectTypes.h"

#include <vector>

namespace scripting
{
// The closed class of `definition` over `arguments` (in order), or null when none is registered.
ClassRecord* ClassFindClosed(ClassRecord* definition, const std::vector<ClassRecord*>& arguments);
} // namespace scripting
