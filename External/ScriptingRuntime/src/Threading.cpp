// Managed thread identifiers, monitors in the object's lock word, the manual-reset event and the
// synchronisation-context base.

#include "ScriptingRuntime/Threading.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace scripting
{
namespace
{
static_assert(std::endian::native == std::endian::little, "the monitor's futex word is the low half");
static_assert(sizeof(std::uintptr_t) == 8, "the lock word holds the owner and the recursion depth");

constexpr std::uint64_t kOwnerMask = 0x7fffffffu;
constexpr std::uint64_t kContendedBit = 0x80000000u;
constexpr std::uint64_t kLowHalf = 0xffffffffu;
constexpr std::uint64_t kRecursionUnit = std::uint64_t{1} << 32;

constexpr const char* kUnsynchronizedMessage =
    "Object synchronization method was called from an unsynchronized block of code.";
constexpr const char* kDisposedMessage = "Cannot access a disposed object.";

std::atomic<std::int32_t> g_NextManagedThreadId{1};
thread_local std::int32_t t_ManagedThreadId = 0;

// The current synchronisation context of the thread, freed with the thread.
struct CurrentContextSlot
{
    GCHandle handle = kInvalidGCHandle;
    ~CurrentContextSlot()
    {
        if (handle != kInvalidGCHandle)
            GCHandleFree(handle);
    }
};
thread_local CurrentContextSlot t_CurrentContext;

void FutexWait(void* word, std::uint32_t expected)
{
    // EINTR (the collector's signals) and EAGAIN (the word changed) both send the caller round its loop.
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWake(void* word, int count)
{
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

std::atomic_ref<std::uintptr_t> LockWord(Object* object)
{
    return std::atomic_ref<std::uintptr_t>(object->m_Sync);
}

std::uint64_t CurrentOwner()
{
    return static_cast<std::uint64_t>(ThreadGetManagedId()) & kOwnerMask;
}

[[noreturn]] void RaiseUnsynchronized()
{
    Raise(ExceptionNew(SynchronizationLockException::ManagedClass(), kUnsynchronizedMessage));
}

[[noreturn]] void RaiseDisposed()
{
    Raise(ExceptionNew(ObjectDisposedException::ManagedClass(), kDisposedMessage));
}

void EnterContended(Object* object, std::uint64_t owner)
{
    auto word = LockWord(object);
    for (;;)
    {
        std::uint64_t value = word.load(std::memory_order_relaxed);
        if ((value & kOwnerMask) == 0)
        {
            // Taken as contended: other threads may still be asleep on the word.
            if (word.compare_exchange_weak(value, owner | kContendedBit, std::memory_order_acquire,
                                           std::memory_order_relaxed))
                return;
            continue;
        }
        if ((value & kContendedBit) == 0 &&
            !word.compare_exchange_weak(value, value | kContendedBit, std::memory_order_relaxed,
                                        std::memory_order_relaxed))
            continue;
        FutexWait(&object->m_Sync, static_cast<std::uint32_t>((value | kContendedBit) & kLowHalf));
    }
}

MethodRecord* ContextMethod(const char* name, int parameterCount)
{
    return ClassGetMethodFromName(SynchronizationContext::ManagedClass(), name, parameterCount);
}

// The override of the context's class for a base member, or null when the base member itself runs.
MethodRecord* ContextOverride(SynchronizationContext* context, MethodRecord* baseMethod)
{
    if (context == nullptr)
        RaiseNullReference();
    if (ObjectGetClass(context) == SynchronizationContext::ManagedClass())
        return nullptr;
    MethodRecord* method = ObjectGetVirtualMethod(context, baseMethod);
    return method == baseMethod ? nullptr : method;
}
} // namespace

std::int32_t ThreadGetManagedId()
{
    if (t_ManagedThreadId == 0)
        t_ManagedThreadId = g_NextManagedThreadId.fetch_add(1, std::memory_order_relaxed);
    return t_ManagedThreadId;
}

void MonitorEnter(Object* object)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    const std::uint64_t owner = CurrentOwner();
    auto word = LockWord(object);
    std::uintptr_t expected = 0;
    if (word.compare_exchange_strong(expected, owner, std::memory_order_acquire, std::memory_order_relaxed))
        return;
    if ((expected & kOwnerMask) == owner)
    {
        word.fetch_add(kRecursionUnit, std::memory_order_relaxed);
        return;
    }
    EnterContended(object, owner);
}

void MonitorExit(Object* object)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    auto word = LockWord(object);
    const std::uint64_t value = word.load(std::memory_order_relaxed);
    if ((value & kOwnerMask) != CurrentOwner())
        RaiseUnsynchronized();
    if (value >= kRecursionUnit)
    {
        word.fetch_sub(kRecursionUnit, std::memory_order_relaxed);
        return;
    }
    if ((word.exchange(0, std::memory_order_release) & kContendedBit) != 0)
        FutexWake(&object->m_Sync, 1);
}

bool MonitorIsEntered(Object* object)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    return (LockWord(object).load(std::memory_order_relaxed) & kOwnerMask) == CurrentOwner();
}

bool WaitHandle::WaitOne()
{
    std::atomic_ref<std::int32_t> signalled(m_Signalled);
    std::atomic_ref<bool> disposed(m_Disposed);
    for (;;)
    {
        if (disposed.load(std::memory_order_acquire))
            RaiseDisposed();
        if (signalled.load(std::memory_order_acquire) != 0)
            return true;
        FutexWait(&m_Signalled, 0);
    }
}

void WaitHandle::Dispose()
{
    std::atomic_ref<bool> disposed(m_Disposed);
    if (disposed.exchange(true, std::memory_order_acq_rel))
        return;
    FutexWake(&m_Signalled, INT_MAX);
}

bool EventWaitHandle::Set()
{
    if (std::atomic_ref<bool>(m_Disposed).load(std::memory_order_acquire))
        RaiseDisposed();
    std::atomic_ref<std::int32_t>(m_Signalled).store(1, std::memory_order_release);
    FutexWake(&m_Signalled, INT_MAX);
    return true;
}

bool EventWaitHandle::Reset()
{
    if (std::atomic_ref<bool>(m_Disposed).load(std::memory_order_acquire))
        RaiseDisposed();
    std::atomic_ref<std::int32_t>(m_Signalled).store(0, std::memory_order_release);
    return true;
}

ManualResetEvent* ManualResetEvent::New(bool initialState)
{
    auto* event = static_cast<ManualResetEvent*>(ObjectNew(ManagedClass()));
    if (event == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    event->Construct(initialState);
    return event;
}

void SendOrPostCallback::Invoke(Object* state)
{
    void* arguments[] = {state};
    DelegateInvoke(this, arguments, 1, nullptr);
}

void SynchronizationContext::Send(SendOrPostCallback* callback, Object* state)
{
    if (callback == nullptr)
        RaiseNullReference();
    callback->Invoke(state);
}

void SynchronizationContext::Post(SendOrPostCallback* callback, Object* state)
{
    if (callback == nullptr)
        RaiseNullReference();
    callback->Invoke(state);
}

SynchronizationContext* SynchronizationContext::CreateCopy()
{
    auto* copy = static_cast<SynchronizationContext*>(ObjectNew(ManagedClass()));
    if (copy == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    return copy;
}

SynchronizationContext* SynchronizationContext::GetCurrent()
{
    if (t_CurrentContext.handle == kInvalidGCHandle)
        return nullptr;
    return static_cast<SynchronizationContext*>(GCHandleGetTarget(t_CurrentContext.handle));
}

void SynchronizationContext::SetSynchronizationContext(SynchronizationContext* context)
{
    const GCHandle previous = t_CurrentContext.handle;
    t_CurrentContext.handle = context != nullptr ? GCHandleNew(context, false) : kInvalidGCHandle;
    if (previous != kInvalidGCHandle)
        GCHandleFree(previous);
}

void SynchronizationContextSend(SynchronizationContext* context, SendOrPostCallback* callback, Object* state)
{
    static MethodRecord* const baseMethod = ContextMethod("Send", 2);
    MethodRecord* method = ContextOverride(context, baseMethod);
    if (method == nullptr)
        return context->Send(callback, state);
    void* arguments[] = {callback, state};
    RuntimeInvoke(method, context, arguments, 2, nullptr);
}

void SynchronizationContextPost(SynchronizationContext* context, SendOrPostCallback* callback, Object* state)
{
    static MethodRecord* const baseMethod = ContextMethod("Post", 2);
    MethodRecord* method = ContextOverride(context, baseMethod);
    if (method == nullptr)
        return context->Post(callback, state);
    void* arguments[] = {callback, state};
    RuntimeInvoke(method, context, arguments, 2, nullptr);
}

SynchronizationContext* SynchronizationContextCreateCopy(SynchronizationContext* context)
{
    static MethodRecord* const baseMethod = ContextMethod("CreateCopy", 0);
    MethodRecord* method = ContextOverride(context, baseMethod);
    if (method == nullptr)
        return context->CreateCopy();
    return static_cast<SynchronizationContext*>(RuntimeInvoke(method, context, nullptr, 0, nullptr));
}
} // namespace scripting

using scripting::kCorlibFileName;

SCRIPTING_CLASS(scripting::SynchronizationLockException, "System.Threading", "SynchronizationLockException",
                kCorlibFileName)
{
}
SCRIPTING_CLASS(scripting::ObjectDisposedException, "System", "ObjectDisposedException", kCorlibFileName) {}

namespace scripting
{
void WaitHandle::Close()
{
    Dispose();
}

#define SCRIPTING_MEMBERS_DEFINE WaitHandle
#include "ScriptingRuntime/WaitHandle.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::WaitHandle, "System.Threading", "WaitHandle", kCorlibFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/WaitHandle.members.inc"
}

namespace scripting
{
#define SCRIPTING_MEMBERS_DEFINE EventWaitHandle
#include "ScriptingRuntime/EventWaitHandle.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::EventWaitHandle, "System.Threading", "EventWaitHandle", kCorlibFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/EventWaitHandle.members.inc"
}

namespace scripting
{
void ManualResetEvent::Construct(bool initialState)
{
    m_Signalled = initialState ? 1 : 0;
}

#define SCRIPTING_MEMBERS_DEFINE ManualResetEvent
#include "ScriptingRuntime/ManualResetEvent.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::ManualResetEvent, "System.Threading", "ManualResetEvent", kCorlibFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/ManualResetEvent.members.inc"
}

namespace scripting
{
#define SCRIPTING_MEMBERS_DEFINE SendOrPostCallback
#include "ScriptingRuntime/SendOrPostCallback.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::SendOrPostCallback, "System.Threading", "SendOrPostCallback", kCorlibFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/SendOrPostCallback.members.inc"
}

namespace scripting
{
void SynchronizationContext::Construct() {}

#define SCRIPTING_MEMBERS_DEFINE SynchronizationContext
#include "ScriptingRuntime/SynchronizationContext.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::SynchronizationContext, "System.Threading", "SynchronizationContext",
                kCorlibFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/SynchronizationContext.members.inc"
}
