// Internal calls of RazezAraruz.Playables.PlayableHandle and PlayableOutputHandle. The validity tests
// never raise: a handle is valid when its node is not null and the node's version equals the
// handle's with bit 0 cleared (PlayableHandles.h). Every other member checks its handle first
// (CheckPlayableValid, CheckPlayableOutputValid; a handle argument the same way), so null, stale and
// destroyed handles raise their managed exceptions and never reach a node; out handles are written
// only after the checks.
//
// Threads: the managed caller's (main) thread.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Director/PlayableHandles.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/BindingHelpers.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
template <class Target>
bool HandleIsValid(const PlayableHandleRecord<Target>* handle)
{
    return handle != nullptr && PlayableHandleIsValid(*handle);
}

// The node of a checked handle (a null pointer to the handle raises NullReferenceException).
Playable& NodeOrThrow(const HPlayable* handle)
{
    if (handle == nullptr) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    CheckPlayableValid(*handle, false);
    return *handle->Resolve();
}

PlayableOutput& OutputOrThrow(const HPlayableOutput* handle)
{
    if (handle == nullptr) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    CheckPlayableOutputValid(*handle);
    return *handle->Resolve();
}

bool PlayableHandle_IsValid_Injected(const HPlayable* handle)
{
    return HandleIsValid(handle);
}
ScriptingObjectPtr PlayableHandle_GetPlayableType_Injected(const HPlayable* handle)
{
    return ScriptingClassGetSystemType(NodeOrThrow(handle).GetScriptClass());
}
void PlayableHandle_SetScriptInstance_Injected(const HPlayable* handle, ScriptingObjectPtr instance)
{
    NodeOrThrow(handle).SetScriptInstance(instance);
}
ScriptingObjectPtr PlayableHandle_GetScriptInstance_Injected(const HPlayable* handle)
{
    return NodeOrThrow(handle).GetScriptInstance();
}
int32_t PlayableHandle_GetPlayState_Injected(const HPlayable* handle)
{
    return static_cast<int32_t>(NodeOrThrow(handle).GetPlayState());
}
void PlayableHandle_Play_Injected(const HPlayable* handle)
{
    NodeOrThrow(handle).Play();
}
void PlayableHandle_Pause_Injected(const HPlayable* handle)
{
    NodeOrThrow(handle).Pause();
}
void PlayableHandle_SetSpeed_Injected(const HPlayable* handle, double speed)
{
    NodeOrThrow(handle).SetSpeed(speed);
}
double PlayableHandle_GetTime_Injected(const HPlayable* handle)
{
    return NodeOrThrow(handle).GetTime();
}
void PlayableHandle_SetTime_Injected(const HPlayable* handle, double time)
{
    NodeOrThrow(handle).SetTime(time);
}
double PlayableHandle_GetDuration_Injected(const HPlayable* handle)
{
    return NodeOrThrow(handle).GetDuration();
}
void PlayableHandle_SetDuration_Injected(const HPlayable* handle, double duration)
{
    NodeOrThrow(handle).SetDuration(duration);
}
void PlayableHandle_SetPropagateSetTime_Injected(const HPlayable* handle, bool value)
{
    NodeOrThrow(handle).SetPropagateSetTime(value);
}
void PlayableHandle_GetGraph_Injected(const HPlayable* handle, HPlayableGraph* out)
{
    Playable& node = NodeOrThrow(handle);
    if (out == nullptr)
        return;
    PlayableGraph* graph = node.GetGraph();
    *out = graph != nullptr ? graph->GetHandle() : NullPlayableHandle<PlayableGraph>();
}
int32_t PlayableHandle_GetInputCount_Injected(const HPlayable* handle)
{
    return NodeOrThrow(handle).GetInputCount();
}
// A negative or too large count raises ArgumentException and changes nothing.
void PlayableHandle_SetInputCount_Injected(const HPlayable* handle, int32_t count)
{
    Playable& node = NodeOrThrow(handle);
    if (count < 0)
        ThrowArgumentException("Playable Input Count cannot be a negative number.");
    if (count > kMaxPlayablePortCount)
        ThrowArgumentException("Playable Input Count cannot exceed %d.", kMaxPlayablePortCount);
    node.SetInputCount(count);
}
// The weight of the first input that holds the given playable; nothing when none does (an input of
// another graph never does). The weights lock is not consulted here.
void PlayableHandle_SetInputWeight_Injected(const HPlayable* handle, const HPlayable* input, float weight)
{
    Playable& node = NodeOrThrow(handle);
    Playable& inputNode = NodeOrThrow(input);
    const int32_t index = node.FindInputIndex(&inputNode);
    if (index >= 0)
        node.SetInputWeight(index, weight);
}
double PlayableHandle_GetPreviousTime_Injected(const HPlayable* handle)
{
    return NodeOrThrow(handle).GetPreviousTime();
}
void PlayableHandle_SetTraversalMode_Injected(const HPlayable* handle, int32_t mode)
{
    NodeOrThrow(handle).SetTraversalMode(mode);
}
void PlayableHandle_GetInputHandle_Injected(const HPlayable* handle, int32_t index, HPlayable* out)
{
    Playable& node = NodeOrThrow(handle);
    if (out != nullptr)
        *out = node.GetInputHandle(index);
}
void PlayableHandle_SetInputWeightFromIndex_Injected(const HPlayable* handle, int32_t index, float weight)
{
    NodeOrThrow(handle);
    PlayableSetInputWeightFromIndexChecked(*handle, index, weight);
}
float PlayableHandle_GetInputWeightFromIndex_Injected(const HPlayable* handle, int32_t index)
{
    return NodeOrThrow(handle).GetInputWeight(index);
}
// The start delay: a playing node waits that long (in its parent's time) before it plays.
void PlayableHandle_SetDelay_Injected(const HPlayable* handle, double delay)
{
    NodeOrThrow(handle).SetDelay(delay);
}
double PlayableHandle_GetDelay_Injected(const HPlayable* handle)
{
    return NodeOrThrow(handle).GetDelay();
}

bool PlayableOutputHandle_IsValid_Injected(const HPlayableOutput* handle)
{
    return HandleIsValid(handle);
}
ScriptingObjectPtr PlayableOutputHandle_GetPlayableOutputType_Injected(const HPlayableOutput* handle)
{
    return ScriptingClassGetSystemType(OutputOrThrow(handle).GetScriptClass());
}
// The object's instance ID, 0 for null (or a wrapper without an engine object).
void PlayableOutputHandle_SetReferenceObject_Injected(const HPlayableOutput* handle,
                                                      ScriptingObjectPtr object)
{
    PlayableOutput& output = OutputOrThrow(handle);
    Object* native = NativePtrFromManagedObject(object);
    output.SetReferenceObject(native != nullptr ? native->GetInstanceID() : 0);
}
void PlayableOutputHandle_GetSourcePlayable_Injected(const HPlayableOutput* handle, HPlayable* out)
{
    PlayableOutput& output = OutputOrThrow(handle);
    if (out == nullptr)
        return;
    Playable* source = output.GetSourcePlayable();
    *out = source != nullptr ? source->GetHandle() : NullPlayableHandle<Playable>();
}
// The null playable clears the source; any other must be valid and of the output's own graph.
void PlayableOutputHandle_SetSourcePlayable_Injected(const HPlayableOutput* handle, const HPlayable* playable)
{
    PlayableOutput& output = OutputOrThrow(handle);
    if (playable == nullptr) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    CheckPlayableValid(*playable, true);
    Playable* source = playable->Resolve();
    if (source != nullptr && source->GetGraph() != output.GetGraph())
    {
        ErrorString("Cannot set the source of a PlayableOutput to a playable of another PlayableGraph.");
        return;
    }
    output.SetSourcePlayable(source);
}
int32_t PlayableOutputHandle_GetSourceOutputPort_Injected(const HPlayableOutput* handle)
{
    return OutputOrThrow(handle).GetSourceOutputPort();
}
void PlayableOutputHandle_SetSourceOutputPort_Injected(const HPlayableOutput* handle, int32_t port)
{
    OutputOrThrow(handle).SetSourceOutputPort(port);
}
void PlayableOutputHandle_SetWeight_Injected(const HPlayableOutput* handle, float weight)
{
    OutputOrThrow(handle).SetWeight(weight);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModulePlayableHandle
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableHandle.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModulePlayableOutputHandle
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableOutputHandle.members.inc"
