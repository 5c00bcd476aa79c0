/*
 * Wraps the POSIX semaphore calls behind a created flag. SemaphoreCreate sets the flag only once
 * sem_init has succeeded, and waiting, trying and signalling go through CheckCreated, which logs
 * and turns the call away while it is unset. The flag has no lock of its own, so creating,
 * destroying or resetting a record must not overlap with other calls on it.
 */
#include "PlatformDependent/iPhonePlayer/PlatformSemaphore.h"

#include "Runtime/Logging/LogAssert.h"

#include <cerrno>
#include <cstring>

namespace
{
bool CheckCreated(const PlatformSemaphore* semaphore, const char* operation)
{
    if (semaphore != nullptr && semaphore->m_Created)
        return true;
    ErrorStringMsg("%s called on a semaphore that was not created", operation);
    return false;
}
} // namespace

void SemaphoreCreate(PlatformSemaphore* semaphore)
{
    if (semaphore == nullptr)
    {
        ErrorString("SemaphoreCreate called without a semaphore record");
        return;
    }
    if (semaphore->m_Created)
    {
        ErrorString("SemaphoreCreate called on a semaphore that is already created");
        return;
    }
    // The first 0 shares the semaphore between threads of this process only; the second is the
    // starting count.
    if (sem_init(&semaphore->m_Semaphore, 0, 0) != 0)
    {
        ErrorStringMsg("Failed to create a semaphore: %s", strerror(errno));
        return;
    }
    semaphore->m_Created = true;
}

void SemaphoreDestroy(PlatformSemaphore* semaphore)
{
    // Returns without logging, so SemaphoreReset can pass in a record that was never created.
    if (semaphore == nullptr || !semaphore->m_Created)
        return;
    sem_destroy(&semaphore->m_Semaphore);
    semaphore->m_Created = false;
}

void SemaphoreWaitForever(PlatformSemaphore* semaphore)
{
    if (!CheckCreated(semaphore, "SemaphoreWaitForever"))
        return;
    // A signal delivered to this thread interrupts the wait; it is not a semaphore signal.
    while (sem_wait(&semaphore->m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool SemaphoreTryWait(PlatformSemaphore* semaphore)
{
    if (!CheckCreated(semaphore, "SemaphoreTryWait"))
        return false;
    int result;
    // Only an interrupted call is retried. A count of 0 fails with EAGAIN, which ends the loop and
    // gives false.
    while ((result = sem_trywait(&semaphore->m_Semaphore)) != 0 && errno == EINTR)
    {
    }
    return result == 0;
}

void SemaphoreSignal(PlatformSemaphore* semaphore)
{
    if (!CheckCreated(semaphore, "SemaphoreSignal"))
        return;
    if (sem_post(&semaphore->m_Semaphore) != 0)
        ErrorStringMsg("Failed to signal a semaphore: %s", strerror(errno));
}

void SemaphoreReset(PlatformSemaphore* semaphore)
{
    if (semaphore == nullptr)
    {
        ErrorString("SemaphoreReset called without a semaphore record");
        return;
    }
    // Destroying first clears the flag; otherwise SemaphoreCreate would refuse the record and the
    // old count would stay.
    SemaphoreDestroy(semaphore);
    SemaphoreCreate(semaphore);
}
