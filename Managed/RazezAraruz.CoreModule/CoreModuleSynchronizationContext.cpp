// RazezAraruz.DurezSynchronizationContext and its work requests.

#include "Managed/RazezAraruz.CoreModule/CoreModuleSynchronizationContext.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace
{
// Allocates a managed object of T's class and raises OutOfMemoryException instead of returning
// null, so callers use the result unchecked. It runs no Construct: New calls that itself, and
// CreateCopy fills the fields by hand.
template <class T>
T* NewObject()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (object == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return object;
}

// Send and Post call this first, so a null delegate is refused on the caller's own thread and
// never reaches the queue, where it would only fail later inside Exec.
void RequireCallback(scripting::SendOrPostCallback* callback)
{
    if (callback == nullptr)
        scripting::RaiseArgumentNull("d");
}
} // namespace

void WorkRequest::Invoke()
{
    // A null wait handle marks posted work. Nobody waits for it, so an exception from the callback
    // passes straight out through Exec.
    if (m_WaitHandle == nullptr)
    {
        m_Callback->Invoke(m_State);
        return;
    }
    try
    {
        m_Callback->Invoke(m_State);
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        if (m_Outcome != nullptr)
            m_Outcome->m_Exception = carrier.Get();
    }
    catch (...)
    {
        // Not a managed exception: the sender is still released before it travels on.
        m_WaitHandle->Set();
        throw;
    }
    // Must stay after the exception is stored: the sender may read m_Exception as soon as the
    // handle is set.
    m_WaitHandle->Set();
}

void WorkRequest::ConvertToNative(const WorkRequest&, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_WaitHandle", "WorkRequest");
}

void DurezSynchronizationContext::Construct()
{
    m_WorkQueue = scripting::Queue<WorkRequest>::New(kInitialQueueCapacity);
    // The constructing thread becomes the one Send treats as the main thread, so Construct has to
    // run on the thread that will call Exec.
    m_MainThreadId = scripting::ThreadGetManagedId();
    SynchronizationContext::Construct();
}

DurezSynchronizationContext* DurezSynchronizationContext::New()
{
    auto* context = NewObject<DurezSynchronizationContext>();
    context->Construct();
    return context;
}

void DurezSynchronizationContext::Send(scripting::SendOrPostCallback* callback, scripting::Object* state)
{
    RequireCallback(callback);
    // On the main thread the callback runs directly. Queueing it would deadlock, since the thread
    // would wait for an Exec that only it can run.
    if (scripting::ThreadGetManagedId() == m_MainThreadId)
    {
        callback->Invoke(state);
        return;
    }
    // Starts unsignalled and stays set once set, so a request that finishes before WaitOne is
    // reached still lets the sender through.
    scripting::ManualResetEvent* waitHandle = scripting::ManualResetEvent::New(false);
    SendOutcome* outcome = NewObject<SendOutcome>();
    {
        // The scope ends before the wait. If the monitor were held across WaitOne, Exec could not
        // take the request out and neither thread would move.
        scripting::MonitorScope lock(m_WorkQueue);
        m_WorkQueue->Enqueue(WorkRequest{callback, state, waitHandle, outcome});
    }
    try
    {
        waitHandle->WaitOne();
    }
    catch (...)
    {
        waitHandle->Dispose();
        throw;
    }
    waitHandle->Dispose();
    // The callback's exception is raised again here, on the sender's thread, after the handle has
    // been disposed.
    if (outcome->m_Exception != nullptr)
        scripting::Raise(outcome->m_Exception);
}

void DurezSynchronizationContext::Post(scripting::SendOrPostCallback* callback, scripting::Object* state)
{
    RequireCallback(callback);
    scripting::MonitorScope lock(m_WorkQueue);
    // The null handle and null outcome are what make Invoke take its posted path.
    m_WorkQueue->Enqueue(WorkRequest{callback, state, nullptr, nullptr});
}

// The copy shares the queue object and the thread id, so work posted through either context is run
// by Exec on either. Construct is not called, because it would make a separate queue and record
// the current thread.
scripting::SynchronizationContext* DurezSynchronizationContext::CreateCopy()
{
    auto* copy = NewObject<DurezSynchronizationContext>();
    copy->m_WorkQueue = m_WorkQueue;
    copy->m_MainThreadId = m_MainThreadId;
    return copy;
}

void DurezSynchronizationContext::Exec()
{
    std::int32_t count;
    {
        scripting::MonitorScope lock(m_WorkQueue);
        // Fixes how many requests this call may run. With 3 queued and the first callback posting
        // a fourth, the loop runs 3 and leaves the fourth queued.
        count = m_WorkQueue->GetCount();
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        WorkRequest request;
        {
            scripting::MonitorScope lock(m_WorkQueue);
            // A callback that ran Exec itself may already have taken the rest.
            if (m_WorkQueue->GetCount() == 0)
                return;
            request = m_WorkQueue->Dequeue();
        }
        request.Invoke();
    }
}

std::int32_t DurezSynchronizationContext::PendingCount()
{
    // The count is exact only while the monitor is held; another thread may post before the caller
    // uses it.
    scripting::MonitorScope lock(m_WorkQueue);
    return m_WorkQueue->GetCount();
}

void DurezSynchronizationContext::InitializeSynchronizationContext()
{
    // Keeps a context that is already installed. Otherwise New records the calling thread's id, so
    // this must be called on the main thread.
    if (scripting::SynchronizationContext::GetCurrent() == nullptr)
        scripting::SynchronizationContext::SetSynchronizationContext(New());
}

void DurezSynchronizationContext::ExecuteTasks()
{
    scripting::SynchronizationContext* current = scripting::SynchronizationContext::GetCurrent();
    // Does nothing when no context is installed or when it is of another class. The exact class
    // match makes the static_cast valid, and since the class is registered as sealed no subclass
    // is missed.
    if (current != nullptr && scripting::ObjectGetClass(current) == ManagedClass())
        static_cast<DurezSynchronizationContext*>(current)->Exec();
}
} // namespace RazezAraruz

using RazezAraruz::DurezSynchronizationContext;
using RazezAraruz::kCoreModuleFileName;
using RazezAraruz::SendOutcome;
using RazezAraruz::WorkRequest;

using namespace RazezAraruz;

namespace RazezAraruz
{
// The member list is included several times with a different macro set: DECLARE inside the struct,
// DEFINE here, and REGISTER inside the builder block below.
#define SCRIPTING_MEMBERS_DEFINE SendOutcome
#include "Managed/RazezAraruz.CoreModule/CoreModuleSendOutcome.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::SendOutcome, "RazezAraruz", "SendOutcome", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSendOutcome.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE WorkRequest
#include "Managed/RazezAraruz.CoreModule/CoreModuleWorkRequest.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::WorkRequest, "RazezAraruz", "WorkRequest", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleWorkRequest.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE DurezSynchronizationContext
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezSynchronizationContext.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::DurezSynchronizationContext, "RazezAraruz", "DurezSynchronizationContext",
                kCoreModuleFileName)
{
    using namespace RazezAraruz;
    builder.Flags(scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezSynchronizationContext.members.inc"
}
