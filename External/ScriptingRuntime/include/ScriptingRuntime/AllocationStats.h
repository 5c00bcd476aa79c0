#pragma once

// What the collector has handed out: a process-wide, ever-growing count of managed bytes, for tests
// and benchmarks that show a path allocates nothing. The collector counts in blocks (a thread's free
// list is refilled many objects at a time), so a caller that wants to see small allocations repeats
// the measured work enough times for a refill to happen; a path that allocates nothing leaves the
// count unchanged however often it runs. Collections do not lower it.
//
// Threads: any attached thread; allocations of other threads are counted too.

#include <cstddef>

namespace scripting
{
std::size_t CollectorAllocatedBytes();
} // namespace scripting
