#pragma once
// The clock the realtime GI manager's time budgets read (the load budget, the capture of material
// inputs and the send of albedo, 8 ms each a frame). By default it is the monotonic tick counter.
// Frame-exact runs (the player on its virtual clock, tools and tests) make it a stepping clock:
// every reading advances it by a fixed step, so how much work fits in a budget depends on the
// number of readings only, never on the machine's speed.
//
// Threads: the main thread reads it; set the step at start-up or in a test's set-up.

#include <cstdint>

// The step of a frame-exact run: one millisecond a reading.
inline constexpr uint64_t kGIBudgetClockFrameExactStep = 1000000;

// Nanoseconds of the budget clock.
uint64_t GIBudgetClockNanoseconds();
// A step above 0 makes the clock advance by that many nanoseconds at each reading; 0 returns it to
// the monotonic counter.
void SetGIBudgetClockStep(uint64_t nanosecondsPerReading);
uint64_t GetGIBudgetClockStep();
