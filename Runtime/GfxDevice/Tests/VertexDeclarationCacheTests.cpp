// The vertex-declaration cache in both modes, the lock-free double cache with its table retirement
// through the next-frame seam, and the most-recently-used layout caches.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Tests/LogCapture.h"

namespace
{
// Spreads n over two bytes, the low one in channel 0's offset and the next one in channel 13, so
// values below 65536 give distinct keys. For n = 300 the bytes are 44 and 1.
VertexChannelsInfo Layout(uint32_t n)
{
    VertexChannelsInfo info;
    info.channels[0][0] = 0;                       // stream
    info.channels[0][1] = static_cast<uint8_t>(n); // offset
    info.channels[0][3] = 3;                       // dimension
    info.channels[13][2] = static_cast<uint8_t>(n >> 8);
    return info;
}

// Owns what it creates: the declarations stay in made until the destructor, so a pointer obtained
// before Clear can still be read afterwards. The creation count shows whether a request was a hit
// or a miss.
class CountingDeclarationCache final : public VertexDeclarationCache
{
public:
    explicit CountingDeclarationCache(bool doubleCache) : VertexDeclarationCache(doubleCache) {}
    ~CountingDeclarationCache() override
    {
        for (VertexDeclaration* declaration : made)
            DestroyVertexDeclaration(declaration);
    }
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        // Relaxed order is enough for a plain counter; the threaded test reads it after joining
        // its threads, and the join makes their increments visible.
        creations.fetch_add(1, std::memory_order_relaxed);
        VertexDeclaration* declaration = NEW_WITH_LABEL(VertexDeclaration, kMemGfxDevice)(channels);
        made.push_back(declaration); // creation runs serialised in both modes
        return declaration;
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        DeleteWithLabel(declaration, kMemGfxDevice);
    }

    std::atomic<int> creations{0};
    std::vector<VertexDeclaration*> made;
};

// Two alternating end-of-frame queues: a task queued now runs when the frame after this one ends.
struct FrameQueues
{
    std::vector<GfxFrameDeferredTask*> queues[2];
    int current = 0;

    // The seam takes a plain function without an object argument, so Queue finds its instance
    // through this pointer. Only one FrameQueues can be active at a time.
    static FrameQueues* active;
    static bool Queue(GfxFrameDeferredTask* task)
    {
        active->queues[1 - active->current].push_back(task);
        return true;
    }
    // Ends a frame: runs this frame's queue, then the other becomes this frame's.
    size_t EndFrame()
    {
        std::vector<GfxFrameDeferredTask*> run;
        // The queue is emptied and current flipped before a task runs. A task queued from inside
        // Run therefore lands in the queue just emptied, not in the list being walked, and waits
        // for the second EndFrame from here.
        run.swap(queues[current]);
        current = 1 - current;
        for (GfxFrameDeferredTask* task : run)
            task->Run();
        return run.size();
    }
};
FrameQueues* FrameQueues::active = nullptr;

// Installs the queues for one test. The tests declare it before their cache, so the cache is
// destroyed first and whatever it has queued by then is still run by this destructor.
class FrameQueueSeam
{
public:
    FrameQueueSeam()
    {
        // Set before the function is installed, because Queue dereferences active without a check.
        FrameQueues::active = &queues;
        SetGfxNextFrameTaskQueue(&FrameQueues::Queue);
    }
    ~FrameQueueSeam()
    {
        // Two calls are needed to drain both queues: the first runs the current one, the second
        // the one that new tasks were going to.
        queues.EndFrame();
        queues.EndFrame();
        SetGfxNextFrameTaskQueue(nullptr);
        FrameQueues::active = nullptr;
    }
    FrameQueues queues;
};
} // namespace

TEST(VertexDeclaration, MarksTheStreamsOfPresentChannels)
{
    VertexChannelsInfo info;
    const uint8_t channels[4][4] = {
        {0, 0, 0, 3},
        {2, 0, 0, 4},
        {1, 0, 0, 8}, // dimension byte 8: low 3 bits clear, channel absent
        {3, 0, 0, 0},
    };
    // Fills the first 16 of the 56 bytes; the other ten channels keep their default values and
    // mark no stream.
    std::memcpy(info.channels, channels, sizeof(channels));
    const VertexDeclaration declaration(info);
    EXPECT_TRUE(declaration.streamUsed[0]);
    EXPECT_FALSE(declaration.streamUsed[1]);
    EXPECT_TRUE(declaration.streamUsed[2]);
    EXPECT_FALSE(declaration.streamUsed[3]);
}

TEST(VertexChannelsInfo, OrderComparesWordsFromTheLastDown)
{
    VertexChannelsInfo low;
    VertexChannelsInfo high;
    // Word 0 favours high and word 13 favours low. The comparison starts at word 13, finds 0
    // against a nonzero value and never reaches word 0.
    low.channels[0][0] = 0xFF; // first word larger...
    high.channels[13][0] = 1;  // ...but the last word decides
    const VertexChannelsInfoLess less;
    EXPECT_TRUE(less(low, high));
    EXPECT_FALSE(less(high, low));
    EXPECT_FALSE(less(low, low));
    // 14 channels of 4 bytes make 56, so there is no padding and the word comparison covers the
    // whole key.
    EXPECT_EQ(sizeof(VertexChannelsInfo), 56u);
}

class VertexDeclarationCacheModes : public ::testing::TestWithParam<bool>
{
};

// Runs once with the map and once with the double cache, since both must give the same answers to
// a caller.
TEST_P(VertexDeclarationCacheModes, OneDeclarationPerLayoutAndClearForgetsOnly)
{
    FrameQueueSeam seam;
    CountingDeclarationCache cache(GetParam());
    EXPECT_EQ(cache.UsesDoubleCache(), GetParam());
    VertexChannelsInfo a = Layout(1);
    VertexChannelsInfo b = a;
    // Keys are compared by their raw bytes, so even a channel that marks no stream makes a
    // separate layout with its own declaration.
    b.channels[5][1] = 7; // differs only in a channel of dimension zero
    VertexDeclaration* const first = cache.GetVertexDeclaration(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.GetVertexDeclaration(a), first);
    VertexDeclaration* const other = cache.GetVertexDeclaration(b);
    EXPECT_NE(other, first);
    EXPECT_EQ(cache.creations.load(), 2);
    EXPECT_EQ(cache.CachedCount(), 2u);

    cache.Clear();
    EXPECT_EQ(cache.CachedCount(), 0u);
    VertexDeclaration* const again = cache.GetVertexDeclaration(a);
    // The addresses must differ because the first declaration is still allocated; Clear dropped
    // the cache's entry, not the object.
    EXPECT_NE(again, first);
    EXPECT_EQ(cache.creations.load(), 3);
    EXPECT_TRUE(first->streamUsed[0]); // the old declaration is still alive
}

INSTANTIATE_TEST_SUITE_P(Both, VertexDeclarationCacheModes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DoubleCache" : "Map"; });

// Sixteen layouts fill half of the 32 buckets without growth, and the seventeenth doubles the
// table to 64. Each insertion retires the table it replaces, whether or not the bucket count
// changes, which gives 17 tasks for 17 misses.
TEST(GfxDoubleCache, SeventeenthLayoutGrowsAndOldTablesWaitForTheFollowingFrame)
{
    FrameQueueSeam seam;
    CountingDeclarationCache cache(true);
    EXPECT_EQ(cache.DoubleCacheBucketCount(), 32u);
    for (uint32_t i = 0; i < 16; ++i)
        cache.GetVertexDeclaration(Layout(i));
    EXPECT_EQ(cache.DoubleCacheBucketCount(), 32u);
    cache.GetVertexDeclaration(Layout(16));
    EXPECT_EQ(cache.DoubleCacheBucketCount(), 64u);
    // Every miss retired one table; none is freed at the end of the current frame.
    EXPECT_EQ(seam.queues.queues[1 - seam.queues.current].size(), 17u);
    // The first call ends the frame in which the tables were retired and runs an empty queue; the
    // second ends the following frame and frees all 17. Readers that still hold an old table thus
    // have a full frame to finish.
    EXPECT_EQ(seam.queues.EndFrame(), 0u);
    EXPECT_EQ(seam.queues.EndFrame(), 17u);
    // Hits retire nothing.
    for (uint32_t i = 0; i < 17; ++i)
        cache.GetVertexDeclaration(Layout(i));
    EXPECT_EQ(seam.queues.EndFrame() + seam.queues.EndFrame(), 0u);
    EXPECT_EQ(cache.creations.load(), 17);
}

TEST(GfxDoubleCache, WithoutASeamRetiredTablesStayWithTheCache)
{
    // Clears the queue function explicitly, so that the result does not depend on a test that ran
    // earlier.
    SetGfxNextFrameTaskQueue(nullptr);
    GfxDoubleCache<VertexChannelsInfo, VertexDeclaration*> cache;
    // These live on the stack, so the test also relies on the cache holding plain pointers that it
    // does not delete.
    VertexDeclaration declarations[3];
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(cache.Get(Layout(i), [&](const VertexChannelsInfo&) { return &declarations[i]; }),
                  &declarations[i]);
    EXPECT_EQ(cache.Size(), 3u);
    // The leak listener checks that the kept tables go with the cache.
}

// A failed creation must not be remembered: the second Get with the same key calls its creator
// again, and only that answer counts towards Size.
TEST(GfxDoubleCache, NullFromTheCreatorIsNotStored)
{
    GfxDoubleCache<VertexChannelsInfo, VertexDeclaration*> cache;
    int calls = 0;
    VertexDeclaration declaration;
    EXPECT_EQ(cache.Get(Layout(1),
                        [&](const VertexChannelsInfo&)
                        {
                            ++calls;
                            return nullptr;
                        }),
              nullptr);
    EXPECT_EQ(cache.Get(Layout(1),
                        [&](const VertexChannelsInfo&)
                        {
                            ++calls;
                            return &declaration;
                        }),
              &declaration);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cache.Size(), 1u);
}

TEST(GfxDoubleCache, EightThreadsAskingForTheSameNewLayoutsCreateEachOnce)
{
    FrameQueueSeam seam;
    CountingDeclarationCache cache(true);
    constexpr int kThreads = 8;
    constexpr uint32_t kLayouts = 64;
    // Every row has its full size before the threads start, and each thread writes only its own
    // row, so the results need no lock.
    std::vector<std::vector<VertexDeclaration*>> answers(kThreads, std::vector<VertexDeclaration*>(kLayouts));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // A start barrier: each thread reports in and then yields until all eight have, so
                // that the lookups overlap instead of running one thread after another.
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                // Each thread walks the layouts from a different start so misses collide.
                for (uint32_t k = 0; k < kLayouts; ++k)
                {
                    // Thread 3 starts at layout 24, reaches 63 and wraps to 0, so it still asks
                    // for all 64 layouts.
                    const uint32_t i = (k + static_cast<uint32_t>(t) * 8) % kLayouts;
                    answers[t][i] = cache.GetVertexDeclaration(Layout(i));
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Threads that miss the same layout together must still end up with one creation, and the loop
    // below checks that they all received that one pointer.
    EXPECT_EQ(cache.creations.load(), static_cast<int>(kLayouts));
    for (uint32_t i = 0; i < kLayouts; ++i)
    {
        ASSERT_NE(answers[0][i], nullptr);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(answers[t][i], answers[0][i]) << "layout " << i << " thread " << t;
    }
    // The table doubles whenever a new layout would fill more than half of it: to 64 at the 17th
    // and to 128 at the 33rd. The 64th layout fills exactly half of 128.
    EXPECT_EQ(cache.DoubleCacheBucketCount(), 128u);
}

namespace
{
// Counts the requests that get past the most-recently-used cache. Its own declaration cache sits
// behind the counter, so a repeated request raises requests but does not create a second
// declaration.
class DeclaringNullDevice final : public GfxDeviceNull
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        ++requests;
        return cache.GetVertexDeclaration(channels);
    }
    CountingDeclarationCache cache{false};
    int requests = 0;
};
} // namespace

TEST(VertexDeclarationMRUCache, EvictsTheLeastRecentlyUsedLayout)
{
    DeclaringNullDevice device;
    VertexDeclarationMRUCache mru;
    const VertexChannelsInfo a = Layout(1), b = Layout(2), c = Layout(3), d = Layout(4), e = Layout(5);
    for (const VertexChannelsInfo* layout : {&a, &b, &c, &d, &e})
        mru.Lookup(device, *layout);
    EXPECT_EQ(device.requests, 5);
    // E took A's slot 0; the order is E, D, C, B.
    EXPECT_TRUE(mru.keys[0] == e);
    // The values are slot numbers, most recent first: E in slot 0, D in 3, C in 2 and B in 1.
    const uint8_t expected[4] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mru.order[i], expected[i]) << "position " << i;
    // B is remembered and moves to the front; A was evicted and is asked for again.
    EXPECT_EQ(mru.Lookup(device, b), device.cache.GetVertexDeclaration(b));
    EXPECT_EQ(device.requests, 5);
    const uint8_t afterB[4] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mru.order[i], afterB[i]) << "position " << i;
    // The last position of the order above holds slot 2, so A replaces C there and not in slot 0,
    // where it was before.
    mru.Lookup(device, a);
    EXPECT_EQ(device.requests, 6);
    EXPECT_TRUE(mru.keys[2] == a); // C's slot, the least recent
}

TEST(VertexDeclarationMRUCache, StartsEmptyAndFillsSlotsInOrder)
{
    DeclaringNullDevice device;
    VertexDeclarationMRUCache mru;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mru.order[i], VertexDeclarationMRUCache::kFree);
        EXPECT_EQ(mru.entries[i], nullptr);
    }
    mru.Lookup(device, Layout(9));
    // The second lookup is a hit, so it neither asks the device nor takes a second slot.
    mru.Lookup(device, Layout(9));
    EXPECT_EQ(device.requests, 1);
    EXPECT_EQ(mru.order[0], 0);
    EXPECT_EQ(mru.order[1], VertexDeclarationMRUCache::kFree);
}

TEST(GfxDeviceCachedVertexDeclaration, UsesTheCacheOfTheIndex)
{
    LogCapture capture;
    DeclaringNullDevice device;
    VertexDeclaration* const first = device.GetCachedVertexDeclaration(Layout(1), 0);
    EXPECT_EQ(device.GetCachedVertexDeclaration(Layout(1), 0), first);
    EXPECT_EQ(device.requests, 1);
    // Index 2 has not seen this layout and asks the device once more, yet the pointer is the same
    // because the device's own cache answers.
    EXPECT_EQ(device.GetCachedVertexDeclaration(Layout(1), 2), first);
    EXPECT_EQ(device.requests, 2);
    // The indices just outside each end of the range give null and log one message each, which
    // makes the two counted below.
    EXPECT_EQ(device.GetCachedVertexDeclaration(Layout(1), 4), nullptr);
    EXPECT_EQ(device.GetCachedVertexDeclaration(Layout(1), -1), nullptr);
    EXPECT_EQ(capture.Count("outside 0 to 3"), 2u);
}
