#pragma once

// Counters of the collector's heap for tests and benchmarks that show a path allocates nothing.
//
// The count grows by what the collector hands out; it is kept per free-list refill, so one small
// allocation may not move it, while any steady allocation over a loop of calls does. Compare two
// reads around many repetitions of the path, on one thread, with nothing else allocating.
//
// Any thread; the reads take the collector's allocation lock.

#include <cstddef>

namespace scripting
{
// Bytes the collector has allocated since the runtime started (collections do not lower it).
std::size_t HeapAllocatedBytes();
} // namespace scripting
