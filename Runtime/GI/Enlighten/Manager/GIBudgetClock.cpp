/*
 * Serves budget readings from profiler ticks, or from a stepped running total while the step is
 * nonzero.
 */
#include "Runtime/GI/Enlighten/Manager/GIBudgetClock.h"

#include "Runtime/Profiler/ProfilerMarkerRegistry.h"

namespace
{
uint64_t g_Step = 0;
uint64_t g_SteppedNanoseconds = 0;
} // namespace

uint64_t GIBudgetClockNanoseconds()
{
    if (g_Step == 0)
        return TicksToNanoseconds(GetProfilerTicks());
    g_SteppedNanoseconds += g_Step;
    return g_SteppedNanoseconds;
}

void SetGIBudgetClockStep(uint64_t nanosecondsPerReading)
{
    // The total is not reset, so stepping resumes where it stopped.
    g_Step = nanosecondsPerReading;
}

uint64_t GetGIBudgetClockStep()
{
    return g_Step;
}
