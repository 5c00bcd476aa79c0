// Internal calls of the playable handles that need no playable graph: the validity tests of
// RazezAraruz.Playables.PlayableHandle and PlayableOutputHandle. A handle is valid when its node is
// not null and the node's version equals the handle's with bit 0 cleared (PlayableHandles.h); the
// test never raises.

#include "Runtime/Definitions/PlayableCalls.h"
#include "Runtime/Director/PlayableHandles.h"
#include "Runtime/Export/IcallRegistry.h"

namespace
{
template <class Target>
bool HandleIsValid(const PlayableHandleRecord<Target>* handle)
{
    return handle != nullptr && PlayableHandleIsValid(*handle);
}
bool PlayableHandle_IsValid_Injected(const HPlayable* handle)
{
    return HandleIsValid(handle);
}
bool PlayableOutputHandle_IsValid_Injected(const HPlayableOutput* handle)
{
    return HandleIsValid(handle);
}
} // namespace

ICALL_LIST(PlayableHandleIcalls,
           ICALL_ENTRY_FOR(icall::Playables::PlayableHandle::IsValid_Injected,
                           PlayableHandle_IsValid_Injected),
           ICALL_ENTRY_FOR(icall::Playables::PlayableOutputHandle::IsValid_Injected,
                           PlayableOutputHandle_IsValid_Injected));
