#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDeleteObjects.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Tests/LogCapture.h"

namespace
{
std::atomic<int> gDestroyed{0};
std::atomic<int> gDestroyedOnMain{0};
std::atomic<int> gCleanedUpOnMain{0};

// Counts where its destructor and its main-thread clean-up ran.
class DeletionProbe : public EditorExtension
{
    DECLARE_OBJECT_CLASS(DeletionProbe, EditorExtension)
public:
    DeletionProbe(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~DeletionProbe() override
    {
        ++gDestroyed;
        if (IsMainThread())
            ++gDestroyedOnMain;
    }
    void MainThreadCleanup() override
    {
        if (IsMainThread())
            ++gCleanedUpOnMain;
    }
};
IMPLEMENT_OBJECT_CLASS(DeletionProbe, 9301, "", kObjectClassNone)

// Batches as the deleting thread saw them; read after the thread stopped (the join orders them).
struct BatchLog
{
    std::mutex mutex;
    std::vector<std::pair<int32_t, int32_t>> batches; // slot count, objects deleted

    static void Record(void* userData, int32_t slotCount, int32_t deleted)
    {
        BatchLog* log = static_cast<BatchLog*>(userData);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->batches.emplace_back(slotCount, deleted);
    }
    std::vector<std::pair<int32_t, int32_t>> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::move(batches);
    }
};

class BatchDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(DeletionProbe::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        gDestroyed = 0;
        gDestroyedOnMain = 0;
        gCleanedUpOnMain = 0;
        SetBatchDeleteObserver(&BatchLog::Record, &log);
    }
    void TearDown() override
    {
        StopBatchDeleteThread();
        SetBatchDeleteObserver(nullptr, nullptr);
        for (int32_t id : ids)
            DeleteObjectInternal(InstanceIDMapFind(id));
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
    }

    std::vector<int32_t> MakeProbes(size_t count)
    {
        std::vector<int32_t> made;
        for (size_t i = 0; i < count; ++i)
        {
            Object* o = ProduceObjectFromType(nullptr, DeletionProbe::GetClassRuntimeType(), 0,
                                              kMemBaseObject, kCreateObjectDefault);
            EXPECT_NE(o, nullptr);
            if (o == nullptr)
                break;
            made.push_back(o->GetInstanceID());
            ids.push_back(o->GetInstanceID());
        }
        return made;
    }
    size_t LiveCount(const std::vector<int32_t>& list) const
    {
        size_t live = 0;
        for (int32_t id : list)
            live += InstanceIDMapFind(id) != nullptr ? 1 : 0;
        return live;
    }

    BatchLog log;
    std::vector<int32_t> ids; // every probe made; TearDown deletes those still live
};

TEST_F(BatchDeleteTest, SixHundredObjectsGoInThreeBatchesAndAllDieOnTheDeletionThread)
{
    ASSERT_TRUE(StartBatchDeleteThread());
    EXPECT_TRUE(IsBatchDeleteThreadRunning());
    const std::vector<int32_t> probes = MakeProbes(600);
    ASSERT_EQ(probes.size(), 600u);

    EXPECT_EQ(BatchDeleteObjects(probes.data(), probes.size()), 600u);
    // Detached at once on this thread: gone from the map, clean-up run here.
    EXPECT_EQ(LiveCount(probes), 0u);
    EXPECT_EQ(GetLiveObjectCount(), 0u);
    EXPECT_EQ(gCleanedUpOnMain.load(), 600);

    StopBatchDeleteThread();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(gDestroyed.load(), 600);
    EXPECT_EQ(gDestroyedOnMain.load(), 0);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{256, 256}, {256, 256}, {88, 88}};
    EXPECT_EQ(log.Take(), expected);
}

TEST_F(BatchDeleteTest, UnknownRepeatedAndNoneIDsBecomeNullSlots)
{
    ASSERT_TRUE(StartBatchDeleteThread());
    const std::vector<int32_t> probes = MakeProbes(3);
    ASSERT_EQ(probes.size(), 3u);
    const std::vector<int32_t> list = {probes[0], 123456, probes[1], kInstanceIDNone, probes[0], probes[2]};

    EXPECT_EQ(BatchDeleteObjects(list.data(), list.size()), 3u);
    EXPECT_EQ(BatchDeleteObjects(list.data(), 0), 0u);
    StopBatchDeleteThread();
    EXPECT_EQ(gDestroyed.load(), 3);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{6, 3}};
    EXPECT_EQ(log.Take(), expected);
}

TEST_F(BatchDeleteTest, SlotsPastTheLengthAreNulledAndTheirObjectsKept)
{
    ASSERT_TRUE(StartBatchDeleteThread());
    const std::vector<int32_t> probes = MakeProbes(6);
    ASSERT_EQ(probes.size(), 6u);

    BatchDelete batch;
    ASSERT_TRUE(BeginBatchDelete(batch, 10));
    EXPECT_EQ(batch.capacity, 10);
    EXPECT_EQ(batch.length, 0);
    for (int32_t i = 0; i < 6; ++i)
        batch.slots[i] = InstanceIDMapFind(probes[size_t(i)]);
    batch.slots[1] = nullptr; // a null inside the length is skipped
    batch.length = 4;         // slots 4 and 5 hold objects the producer did not hand over
    CommitBatchDelete(batch);
    EXPECT_EQ(batch.slots, nullptr);
    CommitBatchDelete(batch); // a committed handle does nothing

    StopBatchDeleteThread();
    EXPECT_EQ(gDestroyed.load(), 3);
    EXPECT_EQ(LiveCount(probes), 3u);
    EXPECT_NE(InstanceIDMapFind(probes[1]), nullptr);
    EXPECT_NE(InstanceIDMapFind(probes[4]), nullptr);
    EXPECT_NE(InstanceIDMapFind(probes[5]), nullptr);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{10, 3}};
    EXPECT_EQ(log.Take(), expected);
}

TEST_F(BatchDeleteTest, CapacityIsTheRequestCappedAt256AndZeroOpensNothing)
{
    ASSERT_TRUE(StartBatchDeleteThread());
    const struct
    {
        size_t requested;
        int32_t capacity;
    } cases[] = {{1, 1}, {255, 255}, {256, 256}, {257, 256}, {100000, 256}};
    for (const auto& c : cases)
    {
        BatchDelete batch;
        ASSERT_TRUE(BeginBatchDelete(batch, c.requested)) << c.requested;
        EXPECT_EQ(batch.capacity, c.capacity) << c.requested;
        CommitBatchDelete(batch);
    }
    BatchDelete none;
    EXPECT_FALSE(BeginBatchDelete(none, 0));
    EXPECT_EQ(none.capacity, 0);
    CommitBatchDelete(none);
    StopBatchDeleteThread();
    EXPECT_EQ(log.Take().size(), std::size(cases));
}

TEST_F(BatchDeleteTest, OnlyTheMainThreadProducesAndOneBatchIsOpenAtATime)
{
    ASSERT_TRUE(StartBatchDeleteThread());
    const std::vector<int32_t> probes = MakeProbes(4);
    ASSERT_EQ(probes.size(), 4u);
    LogCapture capture;

    size_t handedOver = 99;
    size_t cleaned = 99;
    bool reserved = true;
    std::thread other(
        [&]
        {
            handedOver = BatchDeleteObjects(probes.data(), probes.size());
            cleaned = CleanObjectTables();
            reserved = ReserveObjectTablesForIntegration(10);
        });
    other.join();
    EXPECT_EQ(handedOver, 0u);
    EXPECT_EQ(cleaned, 0u);
    EXPECT_FALSE(reserved);
    EXPECT_EQ(capture.Count("from the main thread only"), 1u);
    EXPECT_EQ(capture.Count("on the main thread only"), 2u);
    EXPECT_EQ(LiveCount(probes), 4u);

    BatchDelete open;
    EXPECT_FALSE(IsBatchDeleteOpen());
    ASSERT_TRUE(BeginBatchDelete(open, 2));
    EXPECT_TRUE(IsBatchDeleteOpen());
    BatchDelete second;
    EXPECT_FALSE(BeginBatchDelete(second, 2));
    EXPECT_EQ(capture.Count("already open"), 1u);
    open.slots[0] = InstanceIDMapFind(probes[0]);
    open.length = 1;
    CommitBatchDelete(open);
    EXPECT_FALSE(IsBatchDeleteOpen());

    StopBatchDeleteThread();
    EXPECT_EQ(gDestroyed.load(), 1);
    EXPECT_EQ(LiveCount(probes), 3u);
}

TEST_F(BatchDeleteTest, StoppingWithAnOpenBatchDropsItAndDeletesWhatCameBefore)
{
    ASSERT_TRUE(StartBatchDeleteThread());
    const std::vector<int32_t> probes = MakeProbes(3);
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(BatchDeleteObjects(probes.data(), 1), 1u);

    BatchDelete open;
    ASSERT_TRUE(BeginBatchDelete(open, 2));
    open.slots[0] = InstanceIDMapFind(probes[1]);
    open.slots[1] = InstanceIDMapFind(probes[2]);
    open.length = 2;
    LogCapture capture;
    StopBatchDeleteThread();
    EXPECT_EQ(capture.Count("batch still open"), 1u);
    EXPECT_EQ(open.slots, nullptr);
    CommitBatchDelete(open);

    EXPECT_EQ(gDestroyed.load(), 1);
    EXPECT_EQ(LiveCount(probes), 2u);
}

TEST_F(BatchDeleteTest, WithoutTheThreadBatchesAreDeletedOnTheCaller)
{
    ASSERT_FALSE(IsBatchDeleteThreadRunning());
    const std::vector<int32_t> probes = MakeProbes(300);
    ASSERT_EQ(probes.size(), 300u);
    EXPECT_EQ(BatchDeleteObjects(probes.data(), probes.size()), 300u);
    EXPECT_EQ(gDestroyed.load(), 300);
    EXPECT_EQ(gDestroyedOnMain.load(), 300);
    EXPECT_EQ(LiveCount(probes), 0u);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{256, 256}, {44, 44}};
    EXPECT_EQ(log.Take(), expected);
    ASSERT_TRUE(StartBatchDeleteThread());
    LogCapture capture;
    EXPECT_FALSE(StartBatchDeleteThread());
    EXPECT_EQ(capture.Count("already running"), 1u);
}

// Run-time IDs are never reused, so every unload leaves one deleted marker per object. Unloading through
// batch deletion cleans the tables at the end; deleting one by one shows what piles up otherwise.
TEST_F(BatchDeleteTest, DeletedMarkersStayUnderTheLimitAcrossLoadAndUnloadCycles)
{
    ASSERT_TRUE(StartBatchDeleteThread());
    constexpr size_t kObjectsPerLoad = 20000;
    const size_t slots = GetObjectTableStatistics().idMapSlots;
    ASSERT_GT(kObjectsPerLoad, ObjectTableDeletedMarkerLimit(slots)) << "the fixture must show the markers";

    for (int cycle = 0; cycle < 5; ++cycle)
    {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(ReserveObjectTablesForIntegration(kObjectsPerLoad));
        const size_t freeBefore = GetObjectTableStatistics().idMapFreeSlots;
        ASSERT_GE(freeBefore, kObjectsPerLoad);
        const std::vector<int32_t> loaded = MakeProbes(kObjectsPerLoad);
        ASSERT_EQ(loaded.size(), kObjectsPerLoad);
        // Integration found room: no rebuild while entering the objects.
        EXPECT_EQ(GetObjectTableStatistics().idMapFreeSlots, freeBefore - kObjectsPerLoad);
        EXPECT_EQ(GetObjectTableStatistics().idMapSlots, slots);

        EXPECT_EQ(BatchDeleteObjects(loaded.data(), loaded.size()), kObjectsPerLoad);
        const ObjectTableStatistics after = GetObjectTableStatistics();
        EXPECT_EQ(after.liveObjects, 0u);
        EXPECT_LE(after.idMapDeletedMarkers, ObjectTableDeletedMarkerLimit(after.idMapSlots));
        EXPECT_EQ(after.idMapSlots, slots);
        EXPECT_EQ(after.typeSetDeletedMarkers, 0u);
    }

    const std::vector<int32_t> loaded = MakeProbes(kObjectsPerLoad);
    for (int32_t id : loaded)
        DeleteObjectInternal(InstanceIDMapFind(id));
    EXPECT_EQ(GetObjectTableStatistics().idMapDeletedMarkers, kObjectsPerLoad);
    EXPECT_EQ(CleanObjectTables(), 2u); // the map and the probe class's set
    EXPECT_EQ(GetObjectTableStatistics().idMapDeletedMarkers, 0u);
    EXPECT_EQ(GetObjectTableStatistics().typeSetDeletedMarkers, 0u);
    EXPECT_EQ(CleanObjectTables(), 0u);
    StopBatchDeleteThread();
    EXPECT_EQ(gDestroyed.load(), 6 * int(kObjectsPerLoad));
}

TEST_F(BatchDeleteTest, ReservingForIntegrationGrowsOnlyWhenMarkersAreNotEnough)
{
    const size_t slots = GetObjectTableStatistics().idMapSlots;
    const size_t pool = 2 * slots / 3;
    EXPECT_TRUE(ReserveObjectTablesForIntegration(pool));
    EXPECT_EQ(GetObjectTableStatistics().idMapSlots, slots);
    EXPECT_TRUE(ReserveObjectTablesForIntegration(pool + 1));
    EXPECT_EQ(GetObjectTableStatistics().idMapSlots, 2 * slots);
    EXPECT_GE(GetObjectTableStatistics().idMapFreeSlots, pool + 1);
    LogCapture capture;
    EXPECT_FALSE(ReserveObjectTablesForIntegration(SIZE_MAX));
    EXPECT_GE(capture.entries().size(), 1u);
}
} // namespace
