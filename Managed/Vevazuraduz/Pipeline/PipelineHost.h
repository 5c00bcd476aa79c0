#pragma once
// Vevazuraduz.PipelineHost: an empty behaviour that marks the hidden child object on which a
// standard virtual camera keeps its pipeline components; the camera finds its pipeline object by
// this marker among its children.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
struct PipelineHost : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PipelineHost, RazezAraruz::MonoBehaviour)
};
} // namespace Vevazuraduz
