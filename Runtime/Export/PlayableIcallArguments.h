#pragma once
// The argument steps the playable kinds' internal calls share: a graph, playable or output handle
// passed by pointer is checked (a null pointer raises NullReferenceException; the handle checks of
// BindingHelpers.h raise the handle messages), then resolved; a node or output of another kind than
// the call serves resolves to null, for which the call answers its neutral value. A made node's handle
// is written out only when it is valid.
//
// Threads: the managed caller's (main) thread.

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Export/BindingHelpers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

inline PlayableGraph& PlayableGraphArgumentOrThrow(const HPlayableGraph* graph)
{
    if (graph == nullptr) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    CheckPlayableGraphValid(*graph);
    return *graph->Resolve();
}

template <class T>
T* PlayableArgumentOfKind(const HPlayable* handle)
{
    if (handle == nullptr) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    CheckPlayableValid(*handle, false);
    return dynamic_cast<T*>(handle->Resolve());
}

template <class T>
T* PlayableOutputArgumentOfKind(const HPlayableOutput* handle)
{
    if (handle == nullptr) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    CheckPlayableOutputValid(*handle);
    return dynamic_cast<T*>(handle->Resolve());
}

// Writes the node's handle to `out` (when given); false for no node or an invalid handle.
inline bool HandOutPlayableHandle(Playable* node, HPlayable* out)
{
    if (node == nullptr)
        return false;
    const HPlayable handle = node->GetHandle();
    if (!PlayableHandleIsValid(handle))
        return false;
    if (out != nullptr)
        *out = handle;
    return true;
}

inline bool HandOutPlayableOutputHandle(PlayableOutput* output, HPlayableOutput* out)
{
    if (output == nullptr)
        return false;
    const HPlayableOutput handle = output->GetHandle();
    if (!PlayableHandleIsValid(handle))
        return false;
    if (out != nullptr)
        *out = handle;
    return true;
}
