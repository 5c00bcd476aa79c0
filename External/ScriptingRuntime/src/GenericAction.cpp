// The open definition of Action`1.

#include "ScriptingRuntime/GenericAction.h"

SCRIPTING_CLASS(scripting::ActionDefinition1, "System", "Action`1", scripting::kCorlibFileName)
{
    builder.GenericDefinition();
}
