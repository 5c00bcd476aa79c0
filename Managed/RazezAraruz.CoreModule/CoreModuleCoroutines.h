#pragma once
// Yield instructions and the coroutine classes (CoreModuleCoroutines.cpp). The engine reads their
// first fields at the kit's first-field offset (never by name): WaitForSeconds' seconds, the record
// pointer of Coroutine and the native operation of AsyncOperation.

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace scripting
{
struct Delegate;
} // namespace scripting

namespace RazezAraruz
{
struct YieldInstruction : scripting::Object
{
    SCRIPTING_OBJECT(YieldInstruction, scripting::Object)
};
// The managed field is "m_WaitSeconds".
struct WaitForSeconds : YieldInstruction
{
    SCRIPTING_OBJECT(WaitForSeconds, YieldInstruction)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleWaitForSeconds.members.inc"
};
struct WaitForFixedUpdate : YieldInstruction
{
    SCRIPTING_OBJECT(WaitForFixedUpdate, YieldInstruction)
};
struct WaitForEndOfFrame : YieldInstruction
{
    SCRIPTING_OBJECT(WaitForEndOfFrame, YieldInstruction)
};
// The engine's record of a running coroutine; released through the internal call
// "RazezAraruz.Coroutine::ReleaseCoroutine" when the object is finalised.
struct Coroutine : YieldInstruction
{
    SCRIPTING_OBJECT(Coroutine, YieldInstruction)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutine.members.inc"
    // The native record (null once released, or for a handle the engine never filled).
    void* GetCoroutinePtr() const
    {
        return m_Ptr;
    }
};
// A native asynchronous operation (m_Ptr, a counted reference the engine holds for the wrapper).
// Its finaliser hands the reference back through "RazezAraruz.AsyncOperation::InternalDestroy".
//
// The completion event: callbacks taking the operation. One added to a finished operation runs at
// once; the others wait in m_CompletionCallback until the engine reports the completion through
// InvokeCompletionEvent (main thread, after the native completion callback), which runs them once.
struct AsyncOperation : YieldInstruction
{
    SCRIPTING_OBJECT(AsyncOperation, YieldInstruction)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncOperation.members.inc"
};
// An IEnumerator that keeps a coroutine waiting while its keepWaiting (a virtual property that
// derived classes override) answers true; its Current is always null.
struct CustomYieldInstruction : scripting::Object
{
    SCRIPTING_OBJECT(CustomYieldInstruction, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomYieldInstruction.members.inc"
};
// Waits until the time manager's real time (Time.realtimeSinceStartup, seconds since start-up)
// reaches m_ResumeTime, set at construction to the real time then plus the wait.
struct WaitForSecondsRealtime : CustomYieldInstruction
{
    SCRIPTING_OBJECT(WaitForSecondsRealtime, CustomYieldInstruction)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleWaitForSecondsRealtime.members.inc"
};
} // namespace RazezAraruz
