// The reader/writer-locked state caches: growth at the 17th key, one creation per key across
// threads, null creations kept, and a stress run (also under ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDoubleCache.h"

namespace
{
struct Key
{
    uint32_t a;
    uint32_t b;
    bool operator==(const Key& other) const { return a == other.a && b == other.b; }
};

using SharedCache = GfxDoubleCache<Key, uintptr_t, GfxGenericHash<Key>, std::equal_to<Key>,
                                   GfxDoubleCacheConcurrencyPolicy::ReaderWriterLock>;

std::atomic<int> g_Queued{0};
// Runs the task on the spot and reports it as taken, so deferred work would still be done while
// g_Queued shows that it was deferred.
bool CountQueued(GfxFrameDeferredTask* task)
{
    g_Queued.fetch_add(1);
    task->Run();
    return true;
}

// The expected value can be worked out from the key alone on any thread: {16, 0} gives 16000049.
// The added 1 gives {0, 0} the value 1, so that 0 stays free for the creators that return nothing.
uintptr_t ValueOf(const Key& key)
{
    return uintptr_t(key.a) * 1000003u + key.b + 1;
}

TEST(MetalStateCache, SeventeenthKeyGrowsTheTableAndFreesTheOldOneAtOnce)
{
    SetGfxNextFrameTaskQueue(&CountQueued);
    g_Queued = 0;
    {
        SharedCache cache;
        EXPECT_EQ(cache.BucketCount(), 32u);
        // The table grows when more than half its buckets would be in use: 16 keys in 32 buckets
        // stay, the 17th doubles it to 64.
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(cache.Get({i, 0}, ValueOf), ValueOf({i, 0}));
        EXPECT_EQ(cache.BucketCount(), 32u);
        EXPECT_EQ(cache.Size(), 16u);
        EXPECT_EQ(cache.Get({16, 0}, ValueOf), ValueOf({16, 0}));
        EXPECT_EQ(cache.BucketCount(), 64u);
        EXPECT_EQ(cache.Size(), 17u);
        // The creator returns 0 here, so a key lost in the move to the larger table would show up
        // as a wrong value.
        for (uint32_t i = 0; i < 17; ++i)
            EXPECT_EQ(cache.Get({i, 0}, [](const Key&) { return uintptr_t(0); }), ValueOf({i, 0}));
    }
    EXPECT_EQ(g_Queued.load(), 0); // nothing waits for a frame: the old table went at once
    SetGfxNextFrameTaskQueue(nullptr);
}

TEST(MetalStateCache, NullCreationIsKeptAndNotRepeated)
{
    SharedCache cache;
    int calls = 0;
    auto nothing = [&](const Key&)
    {
        ++calls;
        return uintptr_t(0);
    };
    EXPECT_EQ(cache.Get({1, 1}, nothing), 0u);
    // Zero is stored like any other value. If it counted as absent, each lookup would run the
    // creation again.
    EXPECT_EQ(cache.Get({1, 1}, nothing), 0u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cache.Size(), 1u);
}

TEST(MetalStateCache, TwoThreadsCreateOneValue)
{
    for (int round = 0; round < 50; ++round)
    {
        SharedCache cache;
        std::atomic<int> created{0};
        std::atomic<int> ready{0};
        uintptr_t seen[2] = {};
        auto work = [&](int index)
        {
            // Each thread waits until both are here, so the two lookups start close together and
            // are likely to race for the same new key.
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            seen[index] = cache.Get({7, uint32_t(round)},
                                    [&](const Key& k)
                                    {
                                        created.fetch_add(1);
                                        return ValueOf(k);
                                    });
        };
        std::thread first(work, 0), second(work, 1);
        first.join();
        second.join();
        EXPECT_EQ(created.load(), 1);
        EXPECT_EQ(seen[0], seen[1]);
    }
}

TEST(MetalStateCacheStress, ReadersAndWritersAgreeOnEveryValue)
{
    SharedCache cache;
    constexpr uint32_t kKeys = 300;
    std::atomic<int> created{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Each thread gets its own non-zero start. Xorshift never leaves zero, so a zero
                // start would repeat one key.
                uint32_t state = 0x9E3779B9u * uint32_t(t + 1);
                for (int i = 0; i < 20000; ++i)
                {
                    state ^= state << 13;
                    state ^= state >> 17;
                    state ^= state << 5;
                    const Key key{state % kKeys, 3};
                    const uintptr_t value = cache.Get(key,
                                                      [&](const Key& k)
                                                      {
                                                          created.fetch_add(1);
                                                          return ValueOf(k);
                                                      });
                    if (value != ValueOf(key))
                        wrong.fetch_add(1);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // One creation per stored key over 80000 lookups: a key created twice would raise created
    // above the size.
    EXPECT_EQ(size_t(created.load()), cache.Size());
    EXPECT_LE(cache.Size(), size_t(kKeys));
    // The half-full limit again: 300 keys need at least 600 buckets.
    EXPECT_GE(cache.BucketCount(), 2 * cache.Size());
}
} // namespace
