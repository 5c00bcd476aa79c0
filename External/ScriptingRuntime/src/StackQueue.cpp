// The open definitions of Stack`1 and Queue`1.

#include "ScriptingRuntime/StackQueue.h"

// Stack`1 and Queue`1 are each described here as a bare generic definition, with no fields or
// methods added to the builder.
SCRIPTING_CLASS(scripting::StackDefinition, "System.Collections.Generic", "Stack`1",
                scripting::kCorlibFileName)
{
    builder.GenericDefinition();
}

SCRIPTING_CLASS(scripting::QueueDefinition, "System.Collections.Generic", "Queue`1",
                scripting::kCorlibFileName)
{
    builder.GenericDefinition();
}
