// Multi-producer, multi-consumer hand-off of small work items: the engine's lock-free queue
// against a std::mutex guarding a std::deque. 8 producers and 8 consumers move a fixed number of
// items per iteration; the time runs from the moment all threads are released until the last one
// has finished. The engine's nodes are supplied by the caller: each producer owns a slice of them
// for the iteration and each consumer keeps what it dequeued; the slices are dealt out again
// between iterations, outside the timed part (the deque allocates its own blocks as it goes).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicQueue.h"

namespace
{
constexpr int kProducers = 8;
constexpr int kConsumers = 8;
constexpr uint64_t kItemsPerProducer = 50000;
constexpr uint64_t kTotalItems = kProducers * kItemsPerProducer;
// Item values are 1..kTotalItems; consumers sum what they take so a lost or doubled item shows.
constexpr uint64_t kExpectedSum = kTotalItems * (kTotalItems + 1) / 2;

uint64_t ItemValue(int producer, uint64_t index)
{
    return producer * kItemsPerProducer + index + 1;
}

// Runs one timed round: produce(p) on each producer, consume(c, stop) on each consumer, where
// consume takes one item into value when it can and returns false when it found none.
template <class Produce, class Consume>
double RunRound(Produce produce, Consume consume, uint64_t& sum)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> producersDone{0};
    std::atomic<uint64_t> total{0};
    std::vector<std::thread> threads;
    auto waitForStart = [&]
    {
        ready.fetch_add(1);
        while (!go.load(std::memory_order_acquire))
            std::this_thread::yield();
    };
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back(
            [&, p]
            {
                waitForStart();
                produce(p);
                producersDone.fetch_add(1, std::memory_order_release);
            });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back(
            [&, c]
            {
                waitForStart();
                // Consumers count locally (a shared per-item counter would be the bottleneck of
                // both queues). Once every producer has finished, an empty queue stays empty.
                uint64_t local = 0;
                uint64_t value = 0;
                for (;;)
                {
                    if (consume(c, value))
                    {
                        local += value;
                        continue;
                    }
                    if (producersDone.load(std::memory_order_acquire) == kProducers)
                    {
                        while (consume(c, value))
                            local += value;
                        break;
                    }
                    std::this_thread::yield();
                }
                total.fetch_add(local);
            });
    while (ready.load() != kProducers + kConsumers)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads)
        thread.join();
    const auto end = std::chrono::steady_clock::now();
    sum = total.load();
    return std::chrono::duration<double>(end - start).count();
}

void BM_QueueMPMC_Engine(benchmark::State& state)
{
    AtomicQueue* queue = AtomicQueueCreate(kMemThread);
    std::vector<AtomicNode*> slices[kProducers];
    std::vector<AtomicNode*> taken[kConsumers];
    for (auto& slice : slices)
        for (uint64_t i = 0; i < kItemsPerProducer; ++i)
            slice.push_back(static_cast<AtomicNode*>(MALLOC_WITH_LABEL(kMemThread, sizeof(AtomicNode))));
    for (auto& list : taken)
        list.reserve(kTotalItems);

    for (auto _ : state)
    {
        uint64_t sum = 0;
        const double seconds = RunRound(
            [&](int p)
            {
                for (uint64_t i = 0; i < kItemsPerProducer; ++i)
                {
                    AtomicNode* node = slices[p][i];
                    node->SetData(0, reinterpret_cast<void*>(ItemValue(p, i)));
                    AtomicQueueEnqueue(queue, node);
                }
            },
            [&](int c, uint64_t& value)
            {
                AtomicNode* node = AtomicQueueDequeue(queue);
                if (node == nullptr)
                    return false;
                value = reinterpret_cast<uint64_t>(node->Data(0));
                taken[c].push_back(node);
                return true;
            },
            sum);
        state.SetIterationTime(seconds);
        // Deal the dequeued nodes out to the producers again.
        size_t next = 0;
        for (auto& list : taken)
        {
            for (AtomicNode* node : list)
            {
                slices[next / kItemsPerProducer][next % kItemsPerProducer] = node;
                ++next;
            }
            list.clear();
        }
        if (sum != kExpectedSum || next != kTotalItems)
        {
            state.SkipWithError("items were lost or delivered twice");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTotalItems));
    for (auto& slice : slices)
        for (AtomicNode* node : slice)
            FREE_WITH_LABEL(kMemThread, node);
    AtomicQueueDestroy(queue, kMemThread);
}

void BM_QueueMPMC_MutexDeque(benchmark::State& state)
{
    std::mutex mutex;
    std::deque<uint64_t> items;
    for (auto _ : state)
    {
        uint64_t sum = 0;
        const double seconds = RunRound(
            [&](int p)
            {
                for (uint64_t i = 0; i < kItemsPerProducer; ++i)
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    items.push_back(ItemValue(p, i));
                }
            },
            [&](int, uint64_t& value)
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (items.empty())
                    return false;
                value = items.front();
                items.pop_front();
                return true;
            },
            sum);
        state.SetIterationTime(seconds);
        if (sum != kExpectedSum)
        {
            state.SkipWithError("items were lost or delivered twice");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTotalItems));
}
} // namespace

BENCHMARK(BM_QueueMPMC_Engine)
    ->Name("BM_QueueMPMC/Engine")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QueueMPMC_MutexDeque)
    ->Name("BM_QueueMPMC/MutexDeque")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
