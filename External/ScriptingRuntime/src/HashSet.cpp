// The open definitions of HashSet`1 and its nested slot type.

#include "ScriptingRuntime/HashSet.h"

SCRIPTING_CLASS(scripting::HashSetDefinition, "System.Collections.Generic", "HashSet`1",
                scripting::kCorlibFileName)
{
    builder.GenericDefinition();
}

SCRIPTING_NESTED_CLASS(scripting::HashSetSlotDefinition, scripting::HashSetDefinition, "Slot")
{
    builder.Flags(scripting::kTypeNestedPrivate | scripting::kTypeSequentialLayout);
    builder.GenericDefinition();
}
