// GPU sync records on the Metal device over the kit: a record follows the command buffer that
// carries its command (the later one when the command committed its buffer and opened another),
// is never finished before that buffer is committed, finishes once the kit's GPU thread completed
// it, and its release lets go of the buffer.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"

namespace
{
class MetalGpuSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = StartMetalDevice();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override { StopMetalDevice(device); }

    bool WaitUntilFinished(const GpuSyncRecord& record)
    {
        for (int i = 0; i < 2000; ++i)
        {
            if (device->IsGpuSyncRecordComplete(record))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void Commit() { MetalCommit(device->CommandState(), MetalCommitWait::None); }

    GfxDeviceMetal* device = nullptr;
};
} // namespace

TEST_F(MetalGpuSync, TheDeviceReportsRecords)
{
    EXPECT_TRUE(GetGraphicsCaps().hasGpuSyncRecords);
}

TEST_F(MetalGpuSync, ARecordFinishesWithTheBufferThatCarriesItsCommand)
{
    // How the command treats its buffer: keeps it open, commits it, or commits it and opens another.
    enum class During
    {
        Nothing,
        Commit,
        CommitAndReopen,
    };
    for (During during : {During::Nothing, During::Commit, During::CommitAndReopen})
    {
        SCOPED_TRACE(int(during));
        GpuSyncRecord record;
        EXPECT_FALSE(device->IsGpuSyncRecordComplete(record)); // not begun on the device yet
        device->BeginGpuSyncRecordUse(record);
        ASSERT_NE(record.handle.load(), nullptr);
        if (during != During::Nothing)
            Commit();
        if (during == During::CommitAndReopen)
            MetalEnsureCommandBuffer(device->CommandState());
        device->EndGpuSyncRecordUse(record);
        EXPECT_EQ(device->GpuSyncBufferCount(), 1u);
        if (during != During::Commit)
        {
            EXPECT_FALSE(device->IsGpuSyncRecordComplete(record)); // its buffer is not committed
        }
        Commit();
        EXPECT_TRUE(WaitUntilFinished(record));
        device->ReleaseGpuSyncRecordHandle(record);
        EXPECT_EQ(device->GpuSyncBufferCount(), 0u);
    }
}

TEST_F(MetalGpuSync, AnEndWithoutABeginOrAnOpenBufferHasNothingToWaitFor)
{
    Commit(); // whatever the device opened at start
    ASSERT_FALSE(device->CommandState().commandBuffer);
    GpuSyncRecord record;
    device->EndGpuSyncRecordUse(record);
    EXPECT_TRUE(device->IsGpuSyncRecordComplete(record));
    device->ReleaseGpuSyncRecordHandle(record);
    EXPECT_EQ(device->GpuSyncBufferCount(), 0u);
}
