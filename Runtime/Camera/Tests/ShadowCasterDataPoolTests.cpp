/*
 * Exercises the pool that recycles shadow caster records, from creating its header to running it
 * from several threads. A static block holds the names, label and header pointer, and while that
 * pointer is null there is no pool to push to. Records enter the pool by a direct push or by their
 * last release, and an acquire takes a pooled one before making another. Destroying the pool
 * deletes the records in it, and each record first waits for its own fence, because jobs may still
 * be filling its lists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/ShadowCasterDataPool.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
// Shared by the tests in this program, so a test that reads it sets it to 0 first.
int g_Destroyed = 0;

// Counts destructor runs, which shows that the pool deletes records through their base class and
// still reaches the derived destructor.
class CountedShadowCasterData : public ScriptableShadowCasterData
{
public:
    explicit CountedShadowCasterData(MemLabelId label) : ScriptableShadowCasterData(label) {}
    ~CountedShadowCasterData() override { ++g_Destroyed; }
};

TEST(RenderLoopShadowCasterDataPool, InitCopiesTheNamesAndCreatesUnlessDeferred)
{
    ShadowCasterDataPoolStatic pool;
    const std::string longName(40, 'a');
    InitShadowCasterDataPoolStatic(pool, "Area", longName.c_str(), true);
    EXPECT_STREQ(pool.areaName, "Area");
    // The 40-character name is cut to 31 characters and is still terminated.
    EXPECT_EQ(std::strlen(pool.objectName), 31u);
    // The last argument was true, so creation is deferred and the header stays null.
    EXPECT_EQ(pool.header.load(), nullptr);

    // Initialising the same block again loses nothing here, as the deferred call made no header.
    InitShadowCasterDataPoolStatic(pool, nullptr, nullptr, false);
    EXPECT_STREQ(pool.areaName, "");
    EXPECT_STREQ(pool.objectName, "");
    ShadowCasterDataPoolHeader* header = pool.header.load();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->label.identifier, kMemThreadId);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(header) % 16, 0u);
    CreateShadowCasterDataPool(pool); // exists: nothing
    EXPECT_EQ(pool.header.load(), header);

    // Destroying the empty pool frees the header; a second destruction does nothing.
    DestroyShadowCasterDataPool(pool);
    EXPECT_EQ(pool.header.load(), nullptr);
    DestroyShadowCasterDataPool(pool);
    EXPECT_EQ(pool.header.load(), nullptr);
}

TEST(RenderLoopShadowCasterDataPool, DestroyingThePoolDestroysItsObjects)
{
    ShadowCasterDataPoolStatic pool;
    EXPECT_FALSE(ShadowCasterDataPoolPush(pool, nullptr));
    CreateShadowCasterDataPool(pool);
    g_Destroyed = 0;
    for (int i = 0; i < 3; ++i)
    {
        CountedShadowCasterData* data = NEW_WITH_LABEL(CountedShadowCasterData, kMemThread)(kMemThread);
        // The node stores the pointer as the pool's base type. The cast matters because a base
        // subobject need not share the address of the whole object.
        EXPECT_EQ(data->GetPoolNode()->Data(0), static_cast<ShadowCasterDataPoolBase*>(data));
        EXPECT_EQ(data->m_CasterNodes.GetNodeCount(), 0u) << "the casters' node queue starts empty";
        // True means the pool now owns the record, so the test must not delete it.
        EXPECT_TRUE(ShadowCasterDataPoolPush(pool, data));
    }
    DestroyShadowCasterDataPool(pool);
    EXPECT_EQ(g_Destroyed, 3);
    EXPECT_EQ(pool.header.load(), nullptr);
}

TEST(RenderLoopShadowCasterDataPool, TheEngineStaticIsRegisteredDeferredWithEmptyNames)
{
    ShadowCasterDataPoolStatic& pool = GetShadowCasterDataPoolStatic();
    EXPECT_STREQ(pool.areaName, "");
    EXPECT_STREQ(pool.objectName, "");
    EXPECT_EQ(pool.label.identifier, kMemThreadId);
    EXPECT_EQ(pool.alignment, 16u);
    EXPECT_NE(pool.registration.create, nullptr);
    EXPECT_NE(pool.registration.destroy, nullptr);
    // The walks create and destroy it.
    pool.registration.create(pool.registration.userData);
    EXPECT_NE(pool.header.load(), nullptr);
    // Leaves the shared static without a header again, as a deferred pool starts out.
    pool.registration.destroy(pool.registration.userData);
    EXPECT_EQ(pool.header.load(), nullptr);
}
// The record's render-loop lists live under its label and go with it; going away it first completes
// the fence of the jobs still writing them.
TEST(RenderLoopShadowCasterDataPool, TheRecordsListsGoWithItAfterItsFence)
{
    // Declared before the pool work so that the workers outlive it: destroying the pool waits for
    // a job that they must run.
    JobSystemScope jobs(2);
    ShadowCasterDataPoolStatic pool;
    CreateShadowCasterDataPool(pool);
    g_Destroyed = 0;
    CountedShadowCasterData* data = NEW_WITH_LABEL(CountedShadowCasterData, kMemThread)(kMemThread);
    EXPECT_EQ(data->m_CasterIndices.get_memory_label().identifier, kMemThreadId);
    EXPECT_EQ(data->m_SortKeys.get_memory_label().identifier, kMemThreadId);
    EXPECT_EQ(data->m_SplitRanges.get_memory_label().identifier, kMemThreadId);
    EXPECT_TRUE(data->m_CasterIndices.empty() && data->m_SortKeys.empty() && data->m_SplitRanges.empty());
    for (uint32_t i = 0; i < 100; ++i)
        data->m_CasterIndices.push_back(i);
    // Static so that the lambda can reach it without a capture. It keeps its value if the test is
    // repeated, hence the reset below.
    static std::atomic<int> s_JobRan{0};
    s_JobRan = 0;
    ScheduleJobWithFence(
        data->m_Fence,
        [](void* user)
        {
            // The void pointer must be cast back to the exact type that was passed in.
            auto* record = static_cast<CountedShadowCasterData*>(user);
            for (uint32_t i = 0; i < 100; ++i)
                record->m_SortKeys.push_back(uint64_t(i) << 32);
            record->m_SplitRanges.push_back(ShadowCasterSplitRange{0, 100});
            // Set last, so a value of 1 means the list writes above are done.
            s_JobRan = 1;
        },
        data);
    // The job may still be running here, so this thread leaves the lists alone from now on.
    EXPECT_TRUE(ShadowCasterDataPoolPush(pool, data));
    DestroyShadowCasterDataPool(pool); // completes the fence before the lists go (ASan sees the rest)
    EXPECT_EQ(s_JobRan.load(), 1);
    EXPECT_EQ(g_Destroyed, 1);
}
} // namespace

namespace
{
// Handed out with one reference; the last release resets the record into the pool, and the next
// acquire takes that record again instead of making one.
TEST(RenderLoopShadowCasterDataPool, TheLastReleaseResetsTheRecordIntoThePool)
{
    ShadowCasterDataPoolStatic pool;
    CreateShadowCasterDataPool(pool);
    ScriptableShadowCasterData* data = AcquireScriptableShadowCasterData(pool);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetMemoryLabel().identifier, pool.label.identifier);
    data->m_CasterCount = 3;
    for (uint32_t i = 0; i < 10; ++i)
        data->m_CasterIndices.push_back(i);
    data->m_SortKeys.push_back(7);
    data->m_SplitRanges.push_back(ShadowCasterSplitRange{0, 3});

    // The count goes from 1 to 2 here, then to 1 and 0 with the two releases; only the step to 0
    // resets and pools the record.
    RetainScriptableShadowCasterData(data);
    ReleaseScriptableShadowCasterData(pool, data);
    EXPECT_EQ(CountPooledShadowCasterData(pool), 0u) << "one reference is still held";
    EXPECT_EQ(data->m_CasterCount, 3);
    ReleaseScriptableShadowCasterData(pool, data);
    EXPECT_EQ(CountPooledShadowCasterData(pool), 1u);
    EXPECT_EQ(data->m_CasterCount, 0);
    // Zero capacity, not just zero size: an idle record in the pool gives back its list memory.
    EXPECT_EQ(data->m_CasterIndices.capacity(), 0u);
    EXPECT_TRUE(data->m_SortKeys.empty() && data->m_SplitRanges.empty());

    EXPECT_EQ(AcquireScriptableShadowCasterData(pool), data);
    EXPECT_EQ(CountPooledShadowCasterData(pool), 0u);
    // Releasing null is allowed and does nothing.
    ReleaseScriptableShadowCasterData(pool, nullptr);
    ReleaseScriptableShadowCasterData(pool, data);
    DestroyShadowCasterDataPool(pool);

    // Without a pool the last release deletes the record (ASan sees a leak otherwise).
    ScriptableShadowCasterData* loose = AcquireScriptableShadowCasterData(pool);
    ReleaseScriptableShadowCasterData(pool, loose);
}

// Several threads acquire, fill and release at once: every record ends in the pool, none twice.
TEST(RenderLoopShadowCasterDataPool, RecordsCycleThroughThePoolFromManyThreads)
{
    ShadowCasterDataPoolStatic pool;
    CreateShadowCasterDataPool(pool);
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&pool]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    ScriptableShadowCasterData* data = AcquireScriptableShadowCasterData(pool);
                    data->m_CasterCount = round;
                    // No lock is needed, because the record belongs to this thread alone until its
                    // last release.
                    data->m_CasterIndices.push_back(uint32_t(round));
                    RetainScriptableShadowCasterData(data);
                    ReleaseScriptableShadowCasterData(pool, data);
                    // After this call another thread may already hold the record, so data must not
                    // be used again.
                    ReleaseScriptableShadowCasterData(pool, data);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    const size_t pooled = CountPooledShadowCasterData(pool);
    EXPECT_GE(pooled, 1u);
    // A thread holds one record at a time and a new one is made only when none is pooled, so 2000
    // acquires leave at most 4 records.
    EXPECT_LE(pooled, size_t(kThreads));
    DestroyShadowCasterDataPool(pool);
}
} // namespace
