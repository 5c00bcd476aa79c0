#pragma once
// The calling thread's identity: the main thread is recorded by a static initialiser before main
// runs, on the thread that loads the program. ThreadSleep(0) is a zero-length sleep used as a yield.
// Every function here may be called from any thread.

#include <ctime>
#include <pthread.h>

void SetMainThread();
bool IsMainThread();
pthread_t CurrentThreadID();
// Sleeps for the whole seconds plus the fraction rounded down to microseconds; a negative value
// is rounded towards minus infinity first (and then sleeps zero). A sleep interrupted by a signal
// goes on for the time that remains.
void ThreadSleep(double seconds);
// The interval ThreadSleep waits for: zero for negative and not-a-number values, and at most
// kMaxThreadSleepSeconds.
timespec ThreadSleepDuration(double seconds);

inline constexpr double kMaxThreadSleepSeconds = 2147483647.0;
