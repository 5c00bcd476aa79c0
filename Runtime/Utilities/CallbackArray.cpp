#include "Runtime/Utilities/CallbackArray.h"

#include <sched.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Calls in progress on this thread, innermost first.
constinit thread_local CallbackCallFrame* t_CallFrames = nullptr;

// Locks a thread-safe array's sync; does nothing for a plain array.
class SyncLock
{
public:
    explicit SyncLock(CallbackArraySync* sync) : m_Sync(sync)
    {
        if (m_Sync != nullptr)
            m_Sync->mutex.lock();
    }
    ~SyncLock()
    {
        if (m_Sync != nullptr)
            m_Sync->mutex.unlock();
    }
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;

private:
    CallbackArraySync* m_Sync;
};

// Lets the other threads progress while waiting on the sync's state; the lock is held on entry and
// on return.
void YieldLocked(CallbackArraySync* sync)
{
    sync->mutex.unlock();
    sched_yield();
    sync->mutex.lock();
}
} // namespace

bool CallbackArray::Register(CallbackFunction function, CallbackFunctionWithUserData functionWithUserData,
                             void* userData)
{
    if ((function == nullptr) == (functionWithUserData == nullptr))
    {
        ErrorString("Callback registration needs exactly one function.");
        return false;
    }
    if (function != nullptr)
        return RegisterErased(function, false, userData);
    return RegisterErased(reinterpret_cast<CallbackFunction>(functionWithUserData), true, userData);
}

bool CallbackArray::RegisterErased(CallbackFunction function, bool hasUserData, void* userData)
{
    if (function == nullptr)
    {
        ErrorString("Callback registration needs exactly one function.");
        return false;
    }
    {
        SyncLock lock(m_Sync);
        if (m_Count == kMaxCallback && m_RemovalPending && m_Sync != nullptr && !CallingThreadIsInsideCall())
            DrainAndCompactLocked();
        if (m_Count < kMaxCallback)
        {
            CallbackArrayEntry& entry = m_Entries[m_Count];
            entry.function = function;
            entry.hasUserData = hasUserData;
            entry.userData = userData;
            ++m_Count;
            return true;
        }
    }
    // Logged outside the lock: the log invokes a thread-safe array itself.
    ErrorString("Callback registration failed. Increase kMaxCallback.");
    return false;
}

void CallbackArray::Unregister(CallbackFunctionWithUserData function, void* userData)
{
    Unregister(reinterpret_cast<CallbackFunction>(function), userData);
}

void CallbackArray::Unregister(CallbackFunction function, void* userData)
{
    if (function == nullptr)
        return;
    SyncLock lock(m_Sync);
    size_t index = 0;
    while (index < m_Count &&
           !(m_Entries[index].function == function && m_Entries[index].userData == userData))
        ++index;
    if (index == m_Count)
        return;
    m_Entries[index] = CallbackArrayEntry();
    if (!IsInvokingLocked())
    {
        RemoveAtLocked(index);
        return;
    }
    m_RemovalPending = true;
    if (m_Sync == nullptr || CallingThreadIsInsideCall())
        return;
    // Indices are stable while invocations run, so the slot still counts the calls of this entry.
    while (m_Sync->activeCalls[index] != 0)
        YieldLocked(m_Sync);
}

size_t CallbackArray::Count() const
{
    SyncLock lock(m_Sync);
    return m_Count;
}

bool CallbackArray::IsInvoking() const
{
    SyncLock lock(m_Sync);
    return IsInvokingLocked();
}

CallbackArrayEntry CallbackArray::EntryAt(size_t index) const
{
    SyncLock lock(m_Sync);
    return index < m_Count ? m_Entries[index] : CallbackArrayEntry();
}

void CallbackArray::BeginInvoke()
{
    SyncLock lock(m_Sync);
    if (m_Sync == nullptr)
    {
        ++m_InvokeDepth;
        return;
    }
    // A thread already inside one of this array's calls must not wait for itself.
    if (m_Sync->compactionWaiters != 0 && !CallingThreadIsInsideCall())
    {
        while (m_Sync->compactionWaiters != 0)
            YieldLocked(m_Sync);
    }
    ++m_Sync->runningInvocations;
}

void CallbackArray::EndInvoke()
{
    SyncLock lock(m_Sync);
    if (m_Sync != nullptr)
        --m_Sync->runningInvocations;
    else
        --m_InvokeDepth;
    // Only the last invocation to finish compacts, so no running pass sees its indices move.
    if (m_RemovalPending && !IsInvokingLocked())
        CompactLocked();
}

bool CallbackArray::FetchForCall(size_t index, CallbackArrayEntry& out, CallbackCallFrame& frame)
{
    SyncLock lock(m_Sync);
    if (index >= m_Count)
        return false;
    out = m_Entries[index];
    if (out.function != nullptr)
    {
        if (m_Sync != nullptr)
            ++m_Sync->activeCalls[index];
        frame.array = this;
        frame.outer = t_CallFrames;
        t_CallFrames = &frame;
    }
    return true;
}

void CallbackArray::FinishCall(size_t index, CallbackCallFrame& frame)
{
    t_CallFrames = frame.outer;
    if (m_Sync == nullptr)
        return;
    SyncLock lock(m_Sync);
    --m_Sync->activeCalls[index];
}

bool CallbackArray::IsInvokingLocked() const
{
    return m_Sync != nullptr ? m_Sync->runningInvocations != 0 : m_InvokeDepth != 0;
}

bool CallbackArray::CallingThreadIsInsideCall() const
{
    for (const CallbackCallFrame* frame = t_CallFrames; frame != nullptr; frame = frame->outer)
    {
        if (frame->array == this)
            return true;
    }
    return false;
}

void CallbackArray::DrainAndCompactLocked()
{
    ++m_Sync->compactionWaiters;
    while (m_Sync->runningInvocations != 0)
        YieldLocked(m_Sync);
    --m_Sync->compactionWaiters;
    if (m_RemovalPending)
        CompactLocked();
}

void CallbackArray::RemoveAtLocked(size_t index)
{
    for (size_t i = index + 1; i < m_Count; ++i)
        m_Entries[i - 1] = m_Entries[i];
    --m_Count;
    m_Entries[m_Count] = CallbackArrayEntry();
}

void CallbackArray::CompactLocked()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].function != nullptr)
            m_Entries[kept++] = m_Entries[i];
    }
    for (size_t i = kept; i < m_Count; ++i)
        m_Entries[i] = CallbackArrayEntry();
    m_Count = kept;
    m_RemovalPending = false;
}
