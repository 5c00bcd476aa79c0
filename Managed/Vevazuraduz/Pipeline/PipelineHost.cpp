// PipelineHost (see PipelineHost.h).

#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"

#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/Registration.h"

// Registers the marker class with the scripting runtime; the body is empty because the class
// declares no members.
SCRIPTING_CLASS(Vevazuraduz::PipelineHost, Vevazuraduz::kVevazuraduzNamespace, "PipelineHost",
                Vevazuraduz::kVevazuraduzFileName)
{
}
