// Internal calls of RazezAraruz.Playables.PlayableGraph. Every member but IsValid checks the graph
// first (CheckPlayableGraphValid: the null graph raises NullReferenceException, any other invalid one
// ArgumentException), so a stale or null graph never reaches a record. Out handles are written only
// after the checks; a failed creation leaves them as they came.
//
// Threads: the managed caller's (main) thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/PlayableHandles.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/BindingHelpers.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The graph of a checked handle: raises for a null pointer to the handle or an invalid graph.
PlayableGraph& GraphOrThrow(const HPlayableGraph* graph)
{
    if (graph == nullptr) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    CheckPlayableGraphValid(*graph);
    // Resolve is dereferenced without a null test because the check above has already raised for
    // an invalid handle, so the two lines must stay in this order.
    return *graph->Resolve();
}

// Tests the pointer alone. Whether the handle behind it is valid is left to the function that
// receives it, and the returned reference is to the caller's own handle, not a copy.
const HPlayable& HandleArgument(const HPlayable* handle)
{
    if (handle == nullptr) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    return *handle;
}

void PlayableGraph_Create_Injected(ScriptingStringPtr name, HPlayableGraph* out)
{
    // This test comes before the creation, so a call with nowhere to put the handle makes no graph
    // that its caller could not reach.
    if (out == nullptr)
        return;
    MarshalledString text(name);
    *out = PlayableGraph::Create(text.CStr());
}

bool PlayableGraph_IsValid_Injected(const HPlayableGraph* graph)
{
    // Answers false for a null pointer where the other members raise, so a script can ask about
    // any handle. The pointer test must come first because the right side dereferences it.
    return graph != nullptr && PlayableHandleIsValid(*graph);
}

bool PlayableGraph_IsPlaying_Injected(const HPlayableGraph* graph)
{
    return GraphOrThrow(graph).IsPlaying();
}

ScriptingObjectPtr PlayableGraph_GetResolver_Injected(const HPlayableGraph* graph)
{
    return GraphOrThrow(graph).GetResolver();
}

int32_t PlayableGraph_GetPlayableCount_Injected(const HPlayableGraph* graph)
{
    return GraphOrThrow(graph).GetPlayableCount();
}

int32_t PlayableGraph_GetRootPlayableCount_Injected(const HPlayableGraph* graph)
{
    return GraphOrThrow(graph).GetRootPlayableCount();
}

bool PlayableGraph_CreatePlayableHandle_Injected(const HPlayableGraph* graph, HPlayable* out)
{
    PlayableGraph& record = GraphOrThrow(graph);
    const HPlayable handle = record.CreatePlayableHandle();
    if (!PlayableHandleIsValid(handle))
        return false;
    // A null `out` does not stop the creation: the playable is already made in the graph and the
    // call still answers true.
    if (out != nullptr)
        *out = handle;
    return true;
}

bool PlayableGraph_CreateScriptOutputInternal_Injected(const HPlayableGraph* graph, ScriptingStringPtr name,
                                                       HPlayableOutput* out)
{
    // The graph is checked before the name is converted, so a bad graph raises before any other
    // work is done.
    PlayableGraph& record = GraphOrThrow(graph);
    // A null name is named as the empty one.
    MarshalledString text(name);
    ScriptPlayableOutput* output = record.CreateScriptOutput(text.CStr());
    // Must precede GetHandle, which is called through this pointer.
    if (output == nullptr)
        return false;
    const HPlayableOutput handle = output->GetHandle();
    if (!PlayableHandleIsValid(handle))
        return false;
    if (out != nullptr)
        *out = handle;
    return true;
}

void PlayableGraph_GetRootPlayableInternal_Injected(const HPlayableGraph* graph, int32_t index,
                                                    HPlayable* out)
{
    // Runs even when `out` is null, so a bad graph raises either way. The index is passed on to
    // GetRootPlayable with no range test here.
    PlayableGraph& record = GraphOrThrow(graph);
    if (out != nullptr)
        *out = record.GetRootPlayable(index);
}

bool PlayableGraph_ConnectInternal_Injected(const HPlayableGraph* graph, const HPlayable* source,
                                            int32_t sourcePort, const HPlayable* destination,
                                            int32_t destinationPort)
{
    if (graph == nullptr) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    // The connect takes the graph as a handle, so only its pointer is tested above. C++ leaves the
    // order of the two HandleArgument calls open, but both raise the same exception and both
    // finish before the connect starts.
    return PlayableGraphConnectChecked(*graph, HandleArgument(source), sourcePort,
                                       HandleArgument(destination), destinationPort);
}

void PlayableGraph_Play_Injected(const HPlayableGraph* graph)
{
    GraphOrThrow(graph).Play();
}

void PlayableGraph_Stop_Injected(const HPlayableGraph* graph)
{
    GraphOrThrow(graph).Stop();
}

void PlayableGraph_Destroy_Injected(const HPlayableGraph* graph)
{
    // Called only for its exceptions; the returned record is dropped because Destroy takes the
    // handle.
    GraphOrThrow(graph);
    PlayableGraph::Destroy(*graph);
}

void PlayableGraph_SetTimeUpdateMode_Injected(const HPlayableGraph* graph, int32_t mode)
{
    PlayableGraph& record = GraphOrThrow(graph);
    // The range is tested on the raw integer, before the cast to the enum. It relies on kDSPClock
    // and kManual being the lowest and highest modes, so a mode added outside them is refused
    // until these bounds change.
    if (mode < static_cast<int32_t>(DirectorUpdateMode::kDSPClock) ||
        mode > static_cast<int32_t>(DirectorUpdateMode::kManual))
    {
        // A mode out of range is logged, not raised, and the graph keeps the mode it had.
        ErrorStringMsg("PlayableGraph.SetTimeUpdateMode: %d is not an update mode", mode);
        return;
    }
    record.SetTimeUpdateMode(static_cast<DirectorUpdateMode>(mode));
}
} // namespace

// The functions above have internal linkage, so the table that refers to them has to be included
// in this file, after their definitions.
#define SCRIPTING_MEMBERS_ENTRIES CoreModulePlayableGraph
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableGraph.members.inc"
