/*
 * Wraps the pthread mutex calls, using the attribute object just long enough to make the mutex
 * recursive.
 */
#include "Runtime/Threads/Mutex.h"

Mutex::Mutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Handle, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Handle);
}

void Mutex::Lock()
{
    pthread_mutex_lock(&m_Handle);
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_Handle);
}

bool Mutex::TryLock()
{
    return pthread_mutex_trylock(&m_Handle) == 0;
}

void Mutex::BlockUntilUnlocked()
{
    // If the caller already owns the mutex, this returns at once and the ownership depth is
    // unchanged.
    Lock();
    Unlock();
}
