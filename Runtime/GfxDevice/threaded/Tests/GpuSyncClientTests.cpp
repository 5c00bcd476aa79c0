// GPU sync records through the device client over the recording device, with and without a render
// thread: a record's use travels with the command it surrounds, the device is asked and releases
// only on the thread that owns it, the record finishes through the frames' polls, and a display list
// holding a record's use is not replayable.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/Tests/RecordingGfxDevice.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The recording device installed as the real device and a client over it as the current one, with
// the pool; everything put back at the end.
struct SyncClientRun
{
    RecordingGfxDevice device;
    std::unique_ptr<GfxDeviceClient> client;
    GfxDevice* savedReal = RealGfxDevicePtr();
    GfxDevice* savedCurrent = GetGfxDevicePtr();

    explicit SyncClientRun(bool threaded)
    {
        SetRealGfxDevice(&device);
        client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, threaded, 64 << 10);
        EXPECT_TRUE(client->Connect(&device));
        SetGfxDevice(client.get());
        CreateGpuSyncPool();
    }
    ~SyncClientRun()
    {
        DestroyGpuSyncPool();
        client.reset();
        SetGfxDevice(savedCurrent);
        SetRealGfxDevice(savedReal);
        SetRealGfxDeviceThreadOwnership(pthread_self());
    }

    // The log's lines about sync records and draws.
    std::vector<std::string> SyncLog() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : device.Log())
            if (line.find("GpuSync") != std::string::npos ||
                line.find("DrawNullGeometry") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
};

// Frames as the player runs them (the main thread's poll, the frame's end and present) until the
// record is finished, with a generous bound.
bool RunFramesUntilFinished(GfxDevice& client, const GpuSyncRecord& record)
{
    for (int i = 0; i < 2000; ++i)
    {
        client.BeginFrame();
        PollGpuSyncRecords();
        client.EndFrame();
        client.PresentFrame();
        if (record.IsComplete())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
} // namespace

TEST(GpuSyncThroughTheClient, ARecordFinishesThroughTheFramesAndIsReleasedOnTheDevicesThread)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "render thread" : "no thread");
        SyncClientRun run(threaded);
        GpuSyncRecord* record = AcquireGpuSyncRecord();
        ASSERT_NE(record, nullptr);
        run.client->BeginGpuSyncRecordUse(*record);
        run.client->DrawNullGeometry(0, 3, 1);
        run.client->EndGpuSyncRecordUse(*record);
        PollGpuSyncRecords(); // the GPU has not finished
        EXPECT_FALSE(record->IsComplete());

        run.device.gpuSyncFinished = true;
        ASSERT_TRUE(RunFramesUntilFinished(*run.client, *record));
        ReleaseGpuSyncRecord(record);
        run.client->FinishCommands(); // whatever the release handed to the render thread has run

        EXPECT_EQ(run.SyncLog(), (std::vector<std::string>{
                                     "BeginGpuSyncRecordUse(fence1)", "DrawNullGeometry(0, 3, 1)",
                                     "EndGpuSyncRecordUse(fence1)", "ReleaseGpuSyncRecordHandle(fence1)"}));
        EXPECT_EQ(run.device.offThreadSyncCalls.load(), 0);
        EXPECT_EQ(GetFreeGpuSyncRecordCount(), GetGpuSyncRecordCount());
    }
}

TEST(GpuSyncThroughTheClient, ADisplayListHoldingARecordsUseRunsOnceAndIsNotKept)
{
    SyncClientRun run(false);
    GpuSyncRecord record;
    ASSERT_TRUE(run.client->BeginRecording());
    run.client->BeginGpuSyncRecordUse(record);
    run.client->DrawNullGeometry(0, 3, 1);
    run.client->EndGpuSyncRecordUse(record);
    EXPECT_EQ(run.client->EndRecording(), nullptr);
    EXPECT_EQ(run.SyncLog(),
              (std::vector<std::string>{"BeginGpuSyncRecordUse(fence1)", "DrawNullGeometry(0, 3, 1)",
                                        "EndGpuSyncRecordUse(fence1)"}));
}
