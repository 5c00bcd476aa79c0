#pragma once
// RazezAraruz.Rendering.AsyncGPUReadback (CoreModuleAsyncGPUReadback.cpp): asynchronous read-back of a
// compute buffer range or a texture region into CPU memory. A request is a small value (the engine's
// handle); its callback runs once, during the frame's read-back update in which the copy is seen to
// have ended (at once when the request could not be made, with a null request), and its data stays
// readable until the next update. A request kept past that update is stale: done, with an error.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct ComputeBuffer;

namespace Rendering
{
struct AsyncGPUReadbackCallback;

struct AsyncGPUReadbackRequest
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadbackRequest.members.inc"

    // byte[]
};
static_assert(sizeof(AsyncGPUReadbackRequest) == 16, "a node pointer and a 32-bit version");

// The callback: Invoke(AsyncGPUReadbackRequest).
struct AsyncGPUReadbackCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(AsyncGPUReadbackCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadbackCallback.members.inc"
};

struct AsyncGPUReadback : scripting::Object
{
    SCRIPTING_OBJECT(AsyncGPUReadback, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadback.members.inc"
};
} // namespace Rendering
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::AsyncGPUReadbackRequest)
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rendering__AsyncGPUReadbackCallback)
#define SCRIPTING_NAMED_RazezAraruz__Rendering__AsyncGPUReadbackCallback
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::AsyncGPUReadbackCallback,
                       "RazezAraruz.Rendering.AsyncGPUReadbackCallback")
#endif
