#pragma once
// ReadWriteLock: many readers at once or one writer, with no kernel call when nobody has to wait.
// The whole state is one 32-bit word changed by compare-and-swap: bits 0-10 count the active
// readers, bits 11-21 the readers waiting for a writer to leave, bits 22-31 the writers (the one
// holding the lock and those waiting). Threads that must wait sleep on one of two semaphores.
// A writer blocks readers that arrive after it; a leaving writer lets in every reader that queued
// meanwhile, and the last leaving reader lets in one waiting writer. Not recursive.
// At most 1,023 threads may read (or wait to read) at one time and 1,023 may write or wait to
// write; a thread that would pass either limit yields until there is room instead of corrupting
// the word. Any thread may lock and unlock; the lock must be idle when it is destroyed.

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Semaphore.h"

class ReadWriteLock
{
public:
    static constexpr uint32_t kReaderMask = 0x7FF;      // bits 0-10: active readers
    static constexpr uint32_t kWaitingReaderShift = 11; // bits 11-21: readers waiting
    static constexpr uint32_t kWaitingReaderUnit = 0x800;
    static constexpr uint32_t kWriterUnit = 0x400000; // bits 22-31: writers
    static constexpr uint32_t kMaxReaders = 0x3FF;    // largest count an 11-bit field holds as positive
    static constexpr uint32_t kMaxWriters = 0x3FF;

    ReadWriteLock() = default;
    ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    // The current state word (for diagnostics and tests; it may change at any time).
    uint32_t GetLockState() const { return m_LockState.load(std::memory_order_acquire); }

    class AutoReadLock;
    class AutoWriteLock;

private:
    friend void ReadWriteLockReadLock(ReadWriteLock& lock);
    friend void ReadWriteLockReadUnlock(ReadWriteLock& lock);
    friend void ReadWriteLockWriteLock(ReadWriteLock& lock);
    friend void ReadWriteLockWriteUnlock(ReadWriteLock& lock);

    std::atomic<uint32_t> m_LockState{0};
    Semaphore m_ReadersWait;
    Semaphore m_WritersWait;
};

void ReadWriteLockReadLock(ReadWriteLock& lock);
// Logs an error and changes nothing when no reader holds the lock.
void ReadWriteLockReadUnlock(ReadWriteLock& lock);
void ReadWriteLockWriteLock(ReadWriteLock& lock);
// Releases the writer's hold. Logs an error and changes nothing when no writer is counted.
void ReadWriteLockWriteUnlock(ReadWriteLock& lock);
// The write-side release under the name the render-state caches use.
inline void AtomicLockStateRelease(ReadWriteLock& lock)
{
    ReadWriteLockWriteUnlock(lock);
}

class ReadWriteLock::AutoReadLock
{
public:
    explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { ReadWriteLockReadLock(m_Lock); }
    ~AutoReadLock() { ReadWriteLockReadUnlock(m_Lock); }
    AutoReadLock(const AutoReadLock&) = delete;
    AutoReadLock& operator=(const AutoReadLock&) = delete;

private:
    ReadWriteLock& m_Lock;
};

class ReadWriteLock::AutoWriteLock
{
public:
    explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { ReadWriteLockWriteLock(m_Lock); }
    ~AutoWriteLock() { ReadWriteLockWriteUnlock(m_Lock); }
    AutoWriteLock(const AutoWriteLock&) = delete;
    AutoWriteLock& operator=(const AutoWriteLock&) = delete;

private:
    ReadWriteLock& m_Lock;
};
