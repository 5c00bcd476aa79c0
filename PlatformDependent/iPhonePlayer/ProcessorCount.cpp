/*
 * Answers the processor count from a relaxed atomic cache, filling it from the affinity mask on
 * first use.
 */
#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"

#include <atomic>
#include <sched.h>
#include <unistd.h>

namespace
{
std::atomic<int> s_ProcessorCount{0};

int QueryProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    // Fallback for when the mask cannot be read, for example because the machine has more
    // processors than cpu_set_t holds; 0 means unknown and is not cached.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 0;
}
} // namespace

int GetProcessorCount()
{
    int count = s_ProcessorCount.load(std::memory_order_relaxed);
    if (count > 0)
        return count;
    count = QueryProcessorCount();
    if (count > 0)
        s_ProcessorCount.store(count, std::memory_order_relaxed);
    return count;
}

int DurezAppLayerStub()
{
    return GetProcessorCount();
}
