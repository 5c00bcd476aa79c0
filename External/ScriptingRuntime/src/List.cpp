// The open definition of List`1.

#include "ScriptingRuntime/List.h"

SCRIPTING_CLASS(scripting::ListDefinition, "System.Collections.Generic", "List`1", scripting::kCorlibFileName)
{
    builder.GenericDefinition();
}
