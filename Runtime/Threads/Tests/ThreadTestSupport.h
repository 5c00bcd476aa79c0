#pragma once
// Helpers shared by the threading tests: a bounded wait for a condition that another thread makes
// true (a guard against hanging, not a timing check) and a small worker-thread group.

#include <functional>
#include <thread>
#include <vector>

#include "Runtime/Threads/CurrentThread.h"

namespace ThreadTest
{
// Polls until condition holds; false when it still does not after a generous bound.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    constexpr int kPolls = 300000; // at least 100 us apart: half a minute or more before giving up
    for (int i = 0; i < kPolls; ++i)
    {
        if (condition())
            return true;
        ThreadSleep(0.0001);
    }
    return condition();
}

// Runs body(index) on count threads and joins them all.
inline void RunOnThreads(int count, const std::function<void(int)>& body)
{
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (int i = 0; i < count; ++i)
        threads.emplace_back(body, i);
    for (std::thread& thread : threads)
        thread.join();
}
} // namespace ThreadTest
