#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"

namespace
{
// A device whose records finish when the test says so. Begin stores a fresh handle; the hooks are
// recorded as text under a lock, since the two-thread test calls them from both threads.
class SyncDevice : public GfxDeviceNull
{
public:
    void BeginGpuSyncRecordUse(GpuSyncRecord& record) override
    {
        const uintptr_t handle = nextHandle.fetch_add(1, std::memory_order_relaxed);
        record.handle.store(reinterpret_cast<void*>(handle), std::memory_order_release);
        Record("begin " + std::to_string(handle));
    }
    void EndGpuSyncRecordUse(GpuSyncRecord& record) override { Record("end " + Handle(record)); }
    bool IsGpuSyncRecordComplete(const GpuSyncRecord& record) override
    {
        const uintptr_t handle = uintptr_t(record.handle.load(std::memory_order_acquire));
        // A handle at or below the line has finished; an unused record counts as finished.
        return handle == 0 || handle <= finishedUpTo.load(std::memory_order_acquire);
    }
    void ReleaseGpuSyncRecordHandle(GpuSyncRecord& record) override { Record("release " + Handle(record)); }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    std::atomic<uintptr_t> nextHandle{1};
    std::atomic<uintptr_t> finishedUpTo{0};

private:
    static std::string Handle(const GpuSyncRecord& record)
    {
        return std::to_string(uintptr_t(record.handle.load(std::memory_order_acquire)));
    }
    void Record(std::string call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

// The pool over a SyncDevice installed as the real device, for one test.
class GpuSyncPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedDevice = RealGfxDevicePtr();
        SetRealGfxDevice(&device);
        CreateGpuSyncPool();
    }
    void TearDown() override
    {
        DestroyGpuSyncPool();
        SetRealGfxDevice(m_SavedDevice);
    }

    SyncDevice device;

private:
    GfxDevice* m_SavedDevice = nullptr;
};

TEST_F(GpuSyncPoolTest, AnEmptyPollOnlySwitchesStacks)
{
    ASSERT_TRUE(HasGpuSyncPool());
    EXPECT_EQ(GetGpuSyncRecordCount(), kGpuSyncPoolInitialRecords);
    EXPECT_EQ(GetCurrentGpuSyncPendingStack(), 0);
    PollGpuSyncRecords();
    EXPECT_EQ(GetCurrentGpuSyncPendingStack(), 1);
    PollGpuSyncRecords();
    EXPECT_EQ(GetCurrentGpuSyncPendingStack(), 0);
    EXPECT_TRUE(device.Calls().empty());
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), kGpuSyncPoolInitialRecords);
    // A record pushed after the switch lands on the other stack, which the next poll takes.
    GpuSyncRecord* record = AcquireGpuSyncRecord();
    ASSERT_NE(record, nullptr);
    device.BeginGpuSyncRecordUse(*record);
    device.finishedUpTo = 1;
    PollGpuSyncRecords();
    EXPECT_TRUE(record->IsComplete());
    ReleaseGpuSyncRecord(record);
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), kGpuSyncPoolInitialRecords);
}

TEST_F(GpuSyncPoolTest, ARecordFinishingLateCompletesOnTheSecondPoll)
{
    GpuSyncRecord* record = AcquireGpuSyncRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), kGpuSyncPoolInitialRecords - 1);
    device.BeginGpuSyncRecordUse(*record);
    device.EndGpuSyncRecordUse(*record);
    PollGpuSyncRecords(); // not finished: moved to the other stack
    EXPECT_FALSE(record->IsComplete());
    device.finishedUpTo = 1;
    PollGpuSyncRecords();
    EXPECT_TRUE(record->IsComplete());
    EXPECT_EQ(record->completionCount.load(), 2u);
    // The caller still holds it: the handle is kept until the release.
    EXPECT_EQ(device.Calls(), (std::vector<std::string>{"begin 1", "end 1"}));
    ReleaseGpuSyncRecord(record);
    EXPECT_EQ(device.Calls(), (std::vector<std::string>{"begin 1", "end 1", "release 1"}));
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), kGpuSyncPoolInitialRecords);
}

TEST_F(GpuSyncPoolTest, TheLastOfReleaseAndCompletionFreesTheRecord)
{
    // Released before it finished: the pending reference keeps it until the poll completes it.
    GpuSyncRecord* early = AcquireGpuSyncRecord();
    device.BeginGpuSyncRecordUse(*early);
    ReleaseGpuSyncRecord(early);
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), kGpuSyncPoolInitialRecords - 1);
    EXPECT_EQ(device.Calls(), (std::vector<std::string>{"begin 1"}));
    device.finishedUpTo = 1;
    PollGpuSyncRecords();
    EXPECT_EQ(device.Calls(), (std::vector<std::string>{"begin 1", "release 1"}));
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), kGpuSyncPoolInitialRecords);
    // A recycled record starts over: not complete, no handle.
    GpuSyncRecord* again = AcquireGpuSyncRecord();
    EXPECT_EQ(again, early);
    EXPECT_FALSE(again->IsComplete());
    EXPECT_EQ(again->handle.load(), nullptr);
    ReleaseGpuSyncRecord(again);
    PollGpuSyncRecords();
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), kGpuSyncPoolInitialRecords);
}

TEST_F(GpuSyncPoolTest, AnEmptyFreeStackMakesNewRecords)
{
    std::vector<GpuSyncRecord*> held;
    for (int i = 0; i < kGpuSyncPoolInitialRecords + 3; ++i)
        held.push_back(AcquireGpuSyncRecord());
    EXPECT_EQ(GetGpuSyncRecordCount(), kGpuSyncPoolInitialRecords + 3);
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), 0);
    PollGpuSyncRecords();
    for (GpuSyncRecord* record : held)
        ReleaseGpuSyncRecord(record);
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), kGpuSyncPoolInitialRecords + 3);
}

TEST_F(GpuSyncPoolTest, ARecordHeldPastThePoolIsFreedByItsRelease)
{
    GpuSyncRecord* record = AcquireGpuSyncRecord();
    device.BeginGpuSyncRecordUse(*record);
    DestroyGpuSyncPool();
    EXPECT_FALSE(HasGpuSyncPool());
    EXPECT_EQ(AcquireGpuSyncRecord(), nullptr);
    PollGpuSyncRecords();         // nothing without a pool
    ReleaseGpuSyncRecord(record); // freed here (the address checker sees a leak otherwise)
    EXPECT_EQ(device.Calls(), (std::vector<std::string>{"begin 1", "release 1"}));
    CreateGpuSyncPool(); // for the fixture's tear-down
}

// One thread acquires, uses and releases records while this one polls. Every record must end on the
// free stack with its handle released once: nothing lost, nothing freed twice. The poller waits for
// the worker's end itself, not for any time.
TEST_F(GpuSyncPoolTest, AcquiringAndPollingOnTwoThreads)
{
    constexpr int kRecords = 2000;
    device.finishedUpTo = ~uintptr_t(0);
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            for (int i = 0; i < kRecords; ++i)
            {
                GpuSyncRecord* record = AcquireGpuSyncRecord();
                if (record == nullptr)
                {
                    ADD_FAILURE() << "no record";
                    break;
                }
                device.BeginGpuSyncRecordUse(*record);
                device.EndGpuSyncRecordUse(*record);
                ReleaseGpuSyncRecord(record);
            }
            done.store(true, std::memory_order_release);
        });
    while (!done.load(std::memory_order_acquire))
        PollGpuSyncRecords();
    worker.join();
    // Records pushed during the last polls sit on either stack: two polls take both.
    PollGpuSyncRecords();
    PollGpuSyncRecords();
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), GetGpuSyncRecordCount());
    int released = 0;
    for (const std::string& call : device.Calls())
        released += call.rfind("release ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(released, kRecords);
}
} // namespace
