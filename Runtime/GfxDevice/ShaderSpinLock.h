#pragma once
// The reader-writer spin word of the shader registries (property names, tags) and of each program's
// variant lists: readers add one unless it holds kShaderSpinExclusive, a writer swaps 0 for
// kShaderSpinExclusive; readers yield while it is held exclusively, writers while it is not 0; a
// writer releases by storing 0. Held only around table look-ups and changes, never across an
// allocation or a call into other code.

#include <atomic>
#include <cstdint>
#include <thread>

inline constexpr int32_t kShaderSpinExclusive = -15;

class ShaderSpinLock
{
public:
    void LockShared()
    {
        int32_t expected = m_Word.load(std::memory_order_relaxed);
        for (;;)
        {
            if (expected == kShaderSpinExclusive)
            {
                std::this_thread::yield();
                expected = 0;
                continue;
            }
            if (m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return;
        }
    }
    void UnlockShared() { m_Word.fetch_sub(1, std::memory_order_release); }
    void LockExclusive()
    {
        int32_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, kShaderSpinExclusive, std::memory_order_acquire,
                                             std::memory_order_relaxed))
        {
            std::this_thread::yield();
            expected = 0;
        }
    }
    void UnlockExclusive() { m_Word.store(0, std::memory_order_release); }

private:
    std::atomic<int32_t> m_Word{0};
};

// Scoped holders.
class ShaderSharedLock
{
public:
    explicit ShaderSharedLock(ShaderSpinLock& lock) : m_Lock(lock) { m_Lock.LockShared(); }
    ~ShaderSharedLock() { m_Lock.UnlockShared(); }
    ShaderSharedLock(const ShaderSharedLock&) = delete;
    ShaderSharedLock& operator=(const ShaderSharedLock&) = delete;

private:
    ShaderSpinLock& m_Lock;
};

class ShaderExclusiveLock
{
public:
    explicit ShaderExclusiveLock(ShaderSpinLock& lock) : m_Lock(lock) { m_Lock.LockExclusive(); }
    ~ShaderExclusiveLock() { m_Lock.UnlockExclusive(); }
    ShaderExclusiveLock(const ShaderExclusiveLock&) = delete;
    ShaderExclusiveLock& operator=(const ShaderExclusiveLock&) = delete;

private:
    ShaderSpinLock& m_Lock;
};
