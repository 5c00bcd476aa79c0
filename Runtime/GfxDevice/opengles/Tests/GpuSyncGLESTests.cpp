// GPU sync records on the OpenGL ES device and the driver: only contexts with fence syncs report
// them; a record whose use ends after GPU work is finished by the pool's polls and its fence is
// deleted with its release; a release on another thread waits for the device's thread; a lost
// context leaves its records finished; through the device client the render thread asks and
// deletes the fences.
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/EAGL/GLContextServices.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Math/Color.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
struct DeviceDeleter
{
    void operator()(GfxDeviceGLES* d) const { delete d; }
};

// The device installed as the real device (the pool asks it), with the pool made when the context
// reports sync records.
class GpuSyncOnDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), 64, 64));
        m_SavedDevice = RealGfxDevicePtr();
        SetRealGfxDevice(device.get());
        if (GetGraphicsCaps().hasGpuSyncRecords)
            CreateGpuSyncPool();
        device->BeginFrame();
    }
    void TearDown() override
    {
        if (!device)
            return;
        device->EndFrame();
        DestroyGpuSyncPool();
        SetRealGfxDevice(m_SavedDevice);
        device.reset();
    }

    // A record used around some frames' worth of clears.
    GpuSyncRecord* RecordAroundWork()
    {
        GpuSyncRecord* record = AcquireGpuSyncRecord();
        if (record == nullptr)
            return nullptr;
        device->BeginGpuSyncRecordUse(*record);
        for (int i = 0; i < 20; ++i)
            device->Clear(kGLClearAll, ColorRGBAf(float(i % 2), 0.5f, 0.25f, 1.0f), 1.0f, 0);
        device->EndGpuSyncRecordUse(*record);
        return record;
    }

    // Polls as the frames would, with a generous bound.
    static bool PollUntilFinished(const GpuSyncRecord& record)
    {
        for (int i = 0; i < 2000; ++i)
        {
            PollGpuSyncRecords();
            if (record.IsComplete())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::unique_ptr<GfxDeviceGLES, DeviceDeleter> device;

private:
    GfxDevice* m_SavedDevice = nullptr;
};
} // namespace

TEST_F(GpuSyncOnDriver, OnlyContextsWithFenceSyncsReportRecords)
{
    EXPECT_EQ(GetGraphicsCaps().hasGpuSyncRecords, !DriverHeldToES2());
    EXPECT_EQ(HasGpuSyncPool(), !DriverHeldToES2());
    if (DriverHeldToES2())
    {
        EXPECT_EQ(AcquireGpuSyncRecord(), nullptr);
    }
}

TEST_F(GpuSyncOnDriver, ARecordAfterGpuWorkFinishesAndItsReleaseDeletesTheFence)
{
    if (!GetGraphicsCaps().hasGpuSyncRecords)
        GTEST_SKIP() << "the context has no fence syncs";
    GpuSyncRecord* record = AcquireGpuSyncRecord();
    ASSERT_NE(record, nullptr);
    device->BeginGpuSyncRecordUse(*record);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    // Before its use ends the device has no fence for it: never finished.
    EXPECT_FALSE(device->IsGpuSyncRecordComplete(*record));
    PollGpuSyncRecords();
    EXPECT_FALSE(record->IsComplete());
    device->EndGpuSyncRecordUse(*record);
    EXPECT_EQ(device->GpuSyncFenceCount(), 1u);

    ASSERT_TRUE(PollUntilFinished(*record));
    EXPECT_TRUE(device->IsGpuSyncRecordComplete(*record));
    ReleaseGpuSyncRecord(record);
    EXPECT_EQ(device->GpuSyncFenceCount(), 0u);
    EXPECT_EQ(GetFreeGpuSyncRecordCount(), GetGpuSyncRecordCount());
}

TEST_F(GpuSyncOnDriver, AReleaseOnAnotherThreadWaitsForTheDevicesThread)
{
    if (!GetGraphicsCaps().hasGpuSyncRecords)
        GTEST_SKIP() << "the context has no fence syncs";
    GpuSyncRecord* record = RecordAroundWork();
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(PollUntilFinished(*record));
    std::thread other([record] { ReleaseGpuSyncRecord(record); });
    other.join();
    // The fence left the table but was not deleted without its context.
    EXPECT_EQ(device->GpuSyncFenceCount(), 0u);
    EXPECT_EQ(device->GpuSyncDeferredFenceCount(), 1u);

    // The next record's end on the device's thread deletes it.
    GpuSyncRecord* next = RecordAroundWork();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(device->GpuSyncDeferredFenceCount(), 0u);
    ASSERT_TRUE(PollUntilFinished(*next));
    ReleaseGpuSyncRecord(next);
    EXPECT_EQ(device->GpuSyncFenceCount(), 0u);
}

TEST_F(GpuSyncOnDriver, ALostContextLeavesItsRecordsFinished)
{
    if (!GetGraphicsCaps().hasGpuSyncRecords)
        GTEST_SKIP() << "the context has no fence syncs";
    GpuSyncRecord* record = RecordAroundWork();
    ASSERT_NE(record, nullptr);
    SimulateGLContextLoss();
    {
        LogCapture capture;
        ASSERT_TRUE(device->HandleInvalidState());
    }
    EXPECT_EQ(device->GpuSyncFenceCount(), 0u);
    // The old fence is unknown to the new context: finished, and its release touches nothing.
    EXPECT_TRUE(device->IsGpuSyncRecordComplete(*record));
    PollGpuSyncRecords();
    EXPECT_TRUE(record->IsComplete());
    ReleaseGpuSyncRecord(record);
    EXPECT_EQ(device->GpuSyncDeferredFenceCount(), 0u);

    // Records made on the new context work as before.
    GpuSyncRecord* next = RecordAroundWork();
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(PollUntilFinished(*next));
    ReleaseGpuSyncRecord(next);
    EXPECT_EQ(device->GpuSyncFenceCount(), 0u);
}

TEST_F(GpuSyncOnDriver, ThroughTheRenderThreadTheFencesAreAskedAndDeletedThere)
{
    if (!GetGraphicsCaps().hasGpuSyncRecords)
        GTEST_SKIP() << "the context has no fence syncs";
    device->EndFrame();
    FrameSink sink(4);
    device->SetFrameSink(&sink);
    GfxDevice* savedCurrent = GetGfxDevicePtr();
    auto client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, true, size_t(256) << 10);
    ASSERT_TRUE(client->Connect(device.get()));
    SetGfxDevice(client.get());

    client->BeginFrame();
    GpuSyncRecord* record = AcquireGpuSyncRecord();
    ASSERT_NE(record, nullptr);
    client->BeginGpuSyncRecordUse(*record);
    for (int i = 0; i < 20; ++i)
        client->Clear(kGLClearAll, ColorRGBAf(float(i % 2), 0.5f, 0.25f, 1.0f), 1.0f, 0);
    client->EndGpuSyncRecordUse(*record);
    // Frames as the player runs them: the main thread's poll, then the frame's end and present.
    bool finished = false;
    for (int i = 0; i < 2000 && !finished; ++i)
    {
        PollGpuSyncRecords();
        client->EndFrame();
        client->PresentFrame();
        finished = record->IsComplete();
        client->BeginFrame();
        if (!finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(finished);
    ReleaseGpuSyncRecord(record);
    client->EndFrame();
    client->FinishCommands();
    // Deleted on the render thread, where the context is current: nothing left for later.
    EXPECT_EQ(device->GpuSyncFenceCount(), 0u);
    EXPECT_EQ(device->GpuSyncDeferredFenceCount(), 0u);

    client->AcquireThreadOwnership();
    client.reset();
    device->AcquireThreadOwnership();
    SetGfxDevice(savedCurrent);
    SetRealGfxDeviceThreadOwnership(pthread_self());
    device->SetFrameSink(nullptr);
    device->BeginFrame(); // for the fixture's tear-down
}
