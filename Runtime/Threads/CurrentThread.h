#pragma once
// The calling thread's identity: the main thread is recorded by a static initialiser before main
// runs, on the thread that loads the program. ThreadSleep(0) is a zero-length sleep used as a yield.

#include <pthread.h>

void SetMainThread();
bool IsMainThread();
pthread_t CurrentThreadID();
// Sleeps for the whole seconds plus the fraction rounded down to microseconds; a negative value
// is rounded towards minus infinity first (and then sleeps zero).
void ThreadSleep(double seconds);
