/*
 * Each lock or unlock computes a new state word from the old one and retries until its exchange
 * succeeds; the old or new word then decides whether to sleep or whom to wake. The unlocking
 * thread hands the lock over in the word before it signals, so a woken thread returns without
 * touching the state again.
 */
#include "Runtime/Threads/ReadWriteLock.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
using Lock = ReadWriteLock;

uint32_t ActiveReaders(uint32_t state)
{
    return state & Lock::kReaderMask;
}

uint32_t WaitingReaders(uint32_t state)
{
    return (state >> Lock::kWaitingReaderShift) & Lock::kReaderMask;
}

uint32_t Writers(uint32_t state)
{
    return state / Lock::kWriterUnit;
}
} // namespace

ReadWriteLock::~ReadWriteLock()
{
    if (m_LockState.load(std::memory_order_acquire) != 0)
        ErrorStringMsg("ReadWriteLock destroyed while in use (state 0x%x)", m_LockState.load());
}

void ReadWriteLockReadLock(ReadWriteLock& lock)
{
    uint32_t old = lock.m_LockState.load(std::memory_order_relaxed);
    for (;;)
    {
        // One counted writer, holding or just waiting, is enough to send a new reader to the
        // waiting field.
        const bool writer = Writers(old) != 0;
        const uint32_t field = writer ? WaitingReaders(old) : ActiveReaders(old);
        if (field >= Lock::kMaxReaders)
        {
            // The field is full: wait for room rather than carry into the next field.
            ThreadSleep(0);
            old = lock.m_LockState.load(std::memory_order_relaxed);
            continue;
        }
        const uint32_t desired = old + (writer ? Lock::kWaitingReaderUnit : 1);
        if (lock.m_LockState.compare_exchange_weak(old, desired, std::memory_order_seq_cst))
            break;
    }
    // After a successful exchange, old is still the word that was replaced, so this tests the
    // state the reader joined. A writer that leaves before the wait begins has already signalled,
    // and the semaphore keeps that signal.
    if (Writers(old) != 0)
        lock.m_ReadersWait.WaitForSignal();
}

void ReadWriteLockReadUnlock(ReadWriteLock& lock)
{
    uint32_t old = lock.m_LockState.load(std::memory_order_relaxed);
    do
    {
        if (ActiveReaders(old) == 0)
        {
            ErrorString("ReadWriteLock read unlock without a reader holding the lock");
            return;
        }
    } while (!lock.m_LockState.compare_exchange_weak(old, old - 1, std::memory_order_seq_cst));
    // An old count of 1 means this was the last active reader.
    if (ActiveReaders(old) == 1 && Writers(old) != 0)
        lock.m_WritersWait.Signal();
}

void ReadWriteLockWriteLock(ReadWriteLock& lock)
{
    uint32_t old = lock.m_LockState.load(std::memory_order_relaxed);
    for (;;)
    {
        // One more writer at 1,023 would carry out of the top of the 32-bit word.
        if (Writers(old) >= Lock::kMaxWriters)
        {
            ThreadSleep(0);
            old = lock.m_LockState.load(std::memory_order_relaxed);
            continue;
        }
        if (lock.m_LockState.compare_exchange_weak(old, old + Lock::kWriterUnit, std::memory_order_seq_cst))
            break;
    }
    if (ActiveReaders(old) != 0 || Writers(old) != 0)
        lock.m_WritersWait.WaitForSignal();
}

void ReadWriteLockWriteUnlock(ReadWriteLock& lock)
{
    uint32_t old = lock.m_LockState.load(std::memory_order_relaxed);
    uint32_t desired;
    do
    {
        if (Writers(old) == 0)
        {
            ErrorString("ReadWriteLock write unlock without a writer holding the lock");
            return;
        }
        // With two writers and three waiting readers the word is 0x801800; it becomes 0x400003,
        // three active readers and one writer still waiting. Readers go first here, and the last
        // of them wakes that writer.
        const uint32_t waiting = WaitingReaders(old);
        // Waiting readers become the active readers (a writer held the lock, so none were active).
        desired = waiting != 0 ? (old & ~(Lock::kReaderMask << Lock::kWaitingReaderShift)) -
                                     Lock::kWriterUnit + waiting
                               : old - Lock::kWriterUnit;
    } while (!lock.m_LockState.compare_exchange_weak(old, desired, std::memory_order_seq_cst));

    const uint32_t readers = ActiveReaders(desired);
    if (readers != 0)
        lock.m_ReadersWait.Signal(static_cast<int>(readers));
    else if (Writers(desired) != 0)
        lock.m_WritersWait.Signal();
}
