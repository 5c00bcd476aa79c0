#pragma once
// Semaphore: the engine's owning wrapper of a platform semaphore. It is created with count 0 and
// destroyed with the wrapper; WaitForSignal blocks until a signal is available, Signal adds
// signals. Any thread may wait or signal; the owner must make sure nobody waits when it is
// destroyed. Unlike a condition variable a signal given before the wait is not lost.

#include "PlatformDependent/iPhonePlayer/PlatformSemaphore.h"

class Semaphore
{
public:
    Semaphore() { SemaphoreCreate(&m_Semaphore); }
    ~Semaphore() { SemaphoreDestroy(&m_Semaphore); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void WaitForSignal() { SemaphoreWaitForever(&m_Semaphore); }
    // Consumes a pending signal without blocking; true when there was one.
    bool TryWaitForSignal() { return SemaphoreTryWait(&m_Semaphore); }
    void Signal(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            SemaphoreSignal(&m_Semaphore);
    }

    PlatformSemaphore& GetPlatformSemaphore() { return m_Semaphore; }

private:
    PlatformSemaphore m_Semaphore;
};
