// The open definitions of Action`1 and Action`2.

#include "ScriptingRuntime/GenericAction.h"

SCRIPTING_CLASS(scripting::ActionDefinition1, "System", "Action`1", scripting::kCorlibFileName)
{
    builder.GenericDefinition();
}

SCRIPTING_CLASS(scripting::ActionDefinition2, "System", "Action`2", scripting::kCorlibFileName)
{
    builder.GenericDefinition();
}
