/*
 * Runs the completion side of an asynchronous operation: native callbacks first, then the managed
 * wrapper's event. The completion pointer doubles as the marker that callbacks are pending, so
 * finishing or cancelling clears it and the release callback is not repeated.
 */
#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Profiler/ProfilerMarkerRegistry.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

AsyncOperation::AsyncOperation(MemLabelId label) : ThreadSharedObject(label) {}

// Gives up only the wrapper; the release callback does not run here, so user data must be released
// earlier by completing or cancelling.
AsyncOperation::~AsyncOperation()
{
    ReleaseGCHandle(m_ManagedWrapper);
}

void AsyncOperation::SetCompletionCallback(AsyncOperationCompletionCallback completion,
                                           AsyncOperationReleaseCallback release, void* userData,
                                           int32_t callbackObjectInstanceID)
{
    m_CompletionCallback = completion;
    m_ReleaseCallback = release;
    m_UserData = userData;
    m_CallbackObjectInstanceID = callbackObjectInstanceID;
}

void AsyncOperation::SetManagedWrapper(ScriptingObjectPtr wrapper)
{
    ReleaseGCHandle(m_ManagedWrapper);
    if (wrapper != nullptr)
        AcquireStrongGCHandle(m_ManagedWrapper, wrapper);
}

void AsyncOperation::InvokeCompletionEvent()
{
    if (m_CompletionCallback != nullptr)
    {
        // Only an object already in memory counts; the event never loads one.
        if (Object* object = InstanceIDMapFind(m_CallbackObjectInstanceID))
            m_CompletionCallback(object, m_UserData);
        // Runs even when the callback object was not found, so the user data is still released.
        if (m_ReleaseCallback != nullptr)
            m_ReleaseCallback(m_UserData);
        m_CompletionCallback = nullptr;
    }
    ScriptingObjectPtr wrapper = GetGCHandleTarget(m_ManagedWrapper);
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, GetCoreScriptingClasses().asyncOperation_InvokeCompletionEvent);
    invocation.target = wrapper;
    if (invocation.method != nullptr)
        ScriptingInvocationInvoke(invocation, nullptr);
    // Reached even when the method is null; dropping the wrapper keeps a second call from firing
    // the event again.
    ReleaseGCHandle(m_ManagedWrapper);
}

void AsyncOperation::CancelCallbacks()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (m_ReleaseCallback != nullptr)
        m_ReleaseCallback(m_UserData);
    m_CompletionCallback = nullptr;
}

double TicksToMilliseconds(uint64_t ticks)
{
    // Dividing as double keeps fractions: 2,500,000 ns gives 2.5.
    return double(TicksToNanoseconds(ticks)) / 1000000.0;
}
