#pragma once
// The platform semaphore: a counting semaphore record that starts at count 0, is signalled once per
// SemaphoreSignal and blocks in SemaphoreWaitForever until a signal is available. On this platform
// it is a POSIX unnamed semaphore held inside the record. The record's owner creates and destroys
// it; every other operation may be called from any thread while the record is created.
// Operations on a record that is not created log an error and return at once (a wait never blocks
// on a record that nobody could signal).

#include <semaphore.h>

struct PlatformSemaphore
{
    sem_t m_Semaphore;
    bool m_Created = false;
};

// Creates the semaphore with count 0 into the record. A record that is already created is left as it is.
void SemaphoreCreate(PlatformSemaphore* semaphore);
// Releases the semaphore held in the record and clears it. No thread may be waiting on it.
void SemaphoreDestroy(PlatformSemaphore* semaphore);
// Blocks until the semaphore is signalled (no time-out); consumes one signal.
void SemaphoreWaitForever(PlatformSemaphore* semaphore);
// Consumes one signal when one is available; never blocks. True when a signal was consumed.
bool SemaphoreTryWait(PlatformSemaphore* semaphore);
// Signals the semaphore once.
void SemaphoreSignal(PlatformSemaphore* semaphore);
// Drops every pending signal: the semaphore is released and made again with count 0 (a record that
// is not created is created). No thread may be waiting on it.
void SemaphoreReset(PlatformSemaphore* semaphore);
