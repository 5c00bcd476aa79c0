#pragma once

// Threading for managed code: the managed thread identifier, monitors (Monitor.Enter and Exit on any
// managed object), the manual-reset event, the send-or-post callback and the synchronisation-context
// base ("System.Threading").
//
// Monitors live in the object's lock word (Object::m_Sync): the owner's managed thread identifier and
// a contended bit in its low 32 bits, the recursion depth above the first entry in its high 32 bits.
// An uncontended enter or exit is one atomic operation; a thread that finds the monitor held sleeps
// on the lock word (objects never move) until the owner leaves. Nothing is allocated and nothing
// outlives the object. Monitors are re-entrant.
//
// The manual-reset event keeps its state in the managed object too, so it owns no native handle and
// needs no finalizer; Dispose only marks it unusable.
//
// The current synchronisation context is per thread, kept through a strong GC handle (no managed
// reference lives in a thread-local), released when the thread ends or the context is replaced.
//
// Threads: every function may be called from any attached thread. A blocked enter or wait sleeps in
// the kernel, where the collector's stop-the-world signal still reaches the thread.

#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>

namespace scripting
{
struct SynchronizationLockException : SystemException
{
    SCRIPTING_OBJECT(SynchronizationLockException, SystemException)
};
struct ObjectDisposedException : InvalidOperationException
{
    SCRIPTING_OBJECT(ObjectDisposedException, InvalidOperationException)
};

// The calling thread's managed identifier: 1, 2, ... in the order threads first ask, never reused in
// the process (Thread.CurrentThread.ManagedThreadId). Needs no attachment.
std::int32_t ThreadGetManagedId();

// Monitor.Enter: waits until the calling thread owns the object's monitor (again, when it already
// does). A null object raises ArgumentNullException ("obj").
void MonitorEnter(Object* object);
// Monitor.Exit: leaves one entry. A null object raises ArgumentNullException ("obj"); a thread that
// does not own the monitor raises SynchronizationLockException and changes nothing.
void MonitorExit(Object* object);
// Monitor.IsEntered: the calling thread owns the monitor.
bool MonitorIsEntered(Object* object);

// Holds a monitor for a C++ scope (the lock statement): left also when a managed exception unwinds
// through the scope. The object stays reachable through this value on the stack.
class MonitorScope
{
public:
    explicit MonitorScope(Object* object) : m_Object(object) { MonitorEnter(object); }
    ~MonitorScope() { MonitorExit(m_Object); }
    MonitorScope(const MonitorScope&) = delete;
    MonitorScope& operator=(const MonitorScope&) = delete;

private:
    Object* m_Object;
};

// System.Threading.WaitHandle and EventWaitHandle: the bases of the event classes.
struct WaitHandle : Object
{
    SCRIPTING_OBJECT(WaitHandle, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/WaitHandle.members.inc"
};
struct EventWaitHandle : WaitHandle
{
    SCRIPTING_OBJECT(EventWaitHandle, WaitHandle)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/EventWaitHandle.members.inc"
};
// System.Threading.ManualResetEvent.
struct ManualResetEvent : EventWaitHandle
{
    SCRIPTING_OBJECT(ManualResetEvent, EventWaitHandle)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/ManualResetEvent.members.inc"
    // A new event; raises OutOfMemoryException when it cannot be allocated.
    static ManualResetEvent* New(bool initialState);
};

// System.Threading.SendOrPostCallback: one object argument, no result.
struct SendOrPostCallback : MulticastDelegate
{
    SCRIPTING_OBJECT(SendOrPostCallback, MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/SendOrPostCallback.members.inc"
};

// System.Threading.SynchronizationContext. Send, Post and CreateCopy are virtual: derived classes
// register their overrides under the same names, and SynchronizationContextSend/Post/CreateCopy call
// the override the object's class uses. The base class runs Send's and Post's callback at once on the
// calling thread (this runtime has no thread pool to post to).
struct SynchronizationContext : Object
{
    SCRIPTING_OBJECT(SynchronizationContext, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/SynchronizationContext.members.inc"
};

// Virtual calls of the context's members: the override of the object's class runs. A null context
// raises NullReferenceException; an exception from the member is raised in the caller.
void SynchronizationContextSend(SynchronizationContext* context, SendOrPostCallback* callback, Object* state);
void SynchronizationContextPost(SynchronizationContext* context, SendOrPostCallback* callback, Object* state);
SynchronizationContext* SynchronizationContextCreateCopy(SynchronizationContext* context);
} // namespace scripting
