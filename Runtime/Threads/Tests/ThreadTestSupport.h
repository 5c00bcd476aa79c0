#pragma once
// Helpers shared by the threading tests: a bounded wait for a condition that another thread makes
// true (a guard against hanging, not a timing check), a small worker-thread group and a ledger that
// checks every payload of a multi-producer run is delivered exactly once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Threads/AtomicStack.h"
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

// Takes a node from a free stack, yielding while consumers still hold them all.
inline AtomicNode* TakeFreeNode(AtomicStack* free)
{
    AtomicNode* node;
    while ((node = AtomicStackPop(free)) == nullptr)
        ThreadSleep(0);
    return node;
}

// Counts deliveries of the payloads 0..count-1 from any number of consumer threads.
class DeliveryLedger
{
public:
    explicit DeliveryLedger(int count) : m_Count(count), m_Seen(new std::atomic<uint8_t>[count])
    {
        for (int i = 0; i < count; ++i)
            m_Seen[i] = 0;
    }

    // Out-of-range payloads count as deliveries but never as correct ones.
    void Record(intptr_t payload)
    {
        if (payload >= 0 && payload < m_Count)
            m_Seen[payload].fetch_add(1);
        m_Consumed.fetch_add(1);
    }
    int Consumed() const { return m_Consumed.load(); }
    bool AllConsumed() const { return Consumed() >= m_Count; }
    // Payloads not delivered exactly once.
    int Wrong() const
    {
        int wrong = 0;
        for (int i = 0; i < m_Count; ++i)
            wrong += m_Seen[i] != 1;
        return wrong;
    }

private:
    int m_Count;
    std::unique_ptr<std::atomic<uint8_t>[]> m_Seen;
    std::atomic<int> m_Consumed{0};
};
} // namespace ThreadTest
