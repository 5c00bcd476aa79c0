#pragma once
// RazezAraruz.DurezSynchronizationContext: the main thread's work queue. Any attached thread may Post
// a callback (run by the main thread during the next frame's ExecuteTasks) or Send one (run at once
// on the main thread itself; from another thread queued, and the sender waits until it has run).
// Installed as the main thread's synchronisation context when the managed domain starts.
//
// The queue is a managed Queue<WorkRequest>, which is also the monitor guarding it. Exec holds the
// monitor only to read the count once and to take each request, and runs every request outside it,
// so a callback may itself wait for a thread that is posting. Requests run in posting order; those
// posted while Exec runs wait for the next frame; when a posted callback raises, Exec stops there
// and the exception reaches ExecuteTasks's caller, the rest staying queued. A sent callback that
// raises still releases its sender, who receives the exception (Exec goes on with the next request).
//
// Also the player-loop records (PlayerLoopTypes.cpp): PlayerLoopSystem and PlayerLoopSystemInternal,
// data only; neither has a plain native form.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/StackQueue.h"
#include "ScriptingRuntime/Threading.h"

namespace RazezAraruz
{
// What a sent request hands back to its sender: the exception its callback raised, if any. Shared by
// the copies of the request (the queue holds values).
struct SendOutcome : scripting::Object
{
    SCRIPTING_OBJECT(SendOutcome, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSendOutcome.members.inc"
};

struct WorkRequest
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleWorkRequest.members.inc"
    // null for posted work
    // null for posted work

    // No plain native form: MarshalDirectiveException naming m_WaitHandle.
    static void ConvertToNative(const WorkRequest& request, void* native);
    static void ReleaseNative(void*) {}
};

struct DurezSynchronizationContext : scripting::SynchronizationContext
{
    SCRIPTING_OBJECT(DurezSynchronizationContext, scripting::SynchronizationContext)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezSynchronizationContext.members.inc"

    static constexpr std::int32_t kInitialQueueCapacity = 20;

    static DurezSynchronizationContext* New();
    // Requests waiting in the queue (under the monitor).
    std::int32_t PendingCount();
};

// RazezAraruz.Experimental.LowLevel.PlayerLoopSystem and its internal flat form.
struct PlayerLoopSystem
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerLoopSystem.members.inc"
    // PlayerLoopSystem[]

    // No plain native form: MarshalDirectiveException naming type.
    static void ConvertToNative(const PlayerLoopSystem& system, void* native);
    static void ReleaseNative(void*) {}
};
struct PlayerLoopSystemInternal
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerLoopSystemInternal.members.inc"

    static void ConvertToNative(const PlayerLoopSystemInternal& system, void* native);
    static void ReleaseNative(void*) {}
};
// PlayerLoopSystem.UpdateCallback: no arguments, no result.
struct PlayerLoopSystemUpdateCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(PlayerLoopSystemUpdateCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerLoopSystemUpdateCallback.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::WorkRequest)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::PlayerLoopSystem)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::PlayerLoopSystemInternal)
