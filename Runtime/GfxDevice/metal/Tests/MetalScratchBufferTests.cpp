// Scratch chunks and buffers: a new chunk per frame, chunk sizes, recycling and alignment, labels,
// and buffers that move to a fresh region while the GPU may read them.

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Tests/LogCapture.h"

namespace
{
// The tests step these by hand in place of a real frame counter, completed frame and time. They
// are globals because the clock takes plain function addresses, which cannot reach fixture
// members, so SetUp has to put them back before each test.
uint32_t g_Frame = 1;
uint32_t g_Completed = 0;
double g_Seconds = 0.0;
uint32_t Frame()
{
    return g_Frame;
}
uint32_t Completed()
{
    return g_Completed;
}
double Seconds()
{
    return g_Seconds;
}

// Holds the device and the deferred queue that each scratch buffer gets a pointer to. A test's
// scratch buffer dies with the test body, before TearDown, so chunks it hands over then still find
// a live queue.
class MetalScratch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::KitReset();
        mtl::KitSetEnabled(true);
        device = mtl::CreateSystemDefaultDevice();
        g_Frame = 1;
        g_Completed = 0;
        g_Seconds = 0.0;
        // These caps are global and one test turns on a heap feature, so they go back to their
        // defaults here.
        GetGraphicsCapsMetal() = GraphicsCapsMetal();
    }
    void TearDown() override
    {
        MetalDeferredChunkRelease(deferred, g_Frame, g_Completed, true);
        device = mtl::Device();
        mtl::KitReset();
    }
    MetalScratchBuffer* Make(MetalScratchKind kind, uint32_t minChunk, uint32_t maxRetired, uint32_t minKept)
    {
        // The caller owns the result. The clock gets the functions and not their current values,
        // so a test only has to change g_Frame or g_Completed for the next call to see it.
        return new MetalScratchBuffer(device, kind, minChunk, maxRetired, minKept,
                                      MetalFrameClock{&Frame, &Completed, &Seconds}, &deferred);
    }

    mtl::Device device;
    std::vector<MetalScratchChunk*> deferred;
};

TEST_F(MetalScratch, FirstAllocationOfAFrameStartsANewChunk)
{
    std::unique_ptr<MetalScratchBuffer> scratch(Make(MetalScratchKind::General, 4096, 16, 4));
    MetalScratchAllocation a, b;
    // Both requests would fit in one 4096-byte chunk, so only the new frame can explain the second
    // buffer. g_Completed stays at 0, so the first chunk cannot be reused and waits as the one
    // retired chunk.
    ASSERT_NE(scratch->Allocate(256, &a, 64), nullptr);
    ++g_Frame;
    ASSERT_NE(scratch->Allocate(256, &b, 64), nullptr);
    EXPECT_NE(a.buffer, b.buffer);
    EXPECT_EQ(b.offset, 0u);
    EXPECT_EQ(scratch->RetiredCount(), 1u);
}

TEST_F(MetalScratch, AlignmentRoundsUpToTheNextMultiple)
{
    std::unique_ptr<MetalScratchBuffer> scratch(Make(MetalScratchKind::General, 4096, 16, 4));
    MetalScratchAllocation a;
    uint8_t* first = scratch->Allocate(100, &a, 0);
    // The first 100 bytes end inside the second 64-byte block, so the next multiple of 64 is 128.
    // The returned pointer has to move by the same amount as the offset, since both name the same
    // place.
    uint8_t* second = scratch->Allocate(16, &a, 64);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(a.offset, 128u);
    EXPECT_EQ(second, first + 128);
}

TEST_F(MetalScratch, LargeRequestGetsAPowerOfTwoChunk)
{
    std::unique_ptr<MetalScratchBuffer> scratch(Make(MetalScratchKind::General, 4u << 20, 16, 4));
    MetalScratchAllocation a;
    ASSERT_NE(scratch->Allocate(5u << 20, &a, 0), nullptr);
    EXPECT_EQ(a.buffer.length(), size_t(8u << 20));
    // The last number in the label counts buffers from 0: the first one made here ends in 0, the
    // seventeenth in the recycling test in 16.
    EXPECT_EQ(a.buffer.label(), "ScratchBuffer0_0");
}

TEST_F(MetalScratch, OldestChunkIsRecycledOnceSixteenWait)
{
    std::unique_ptr<MetalScratchBuffer> scratch(Make(MetalScratchKind::General, 4096, 16, 4));
    MetalScratchAllocation a;
    // Nothing completes: each of 16 frames needs a new chunk.
    for (int frame = 0; frame < 16; ++frame)
    {
        ASSERT_NE(scratch->Allocate(64, &a, 0), nullptr);
        ++g_Frame;
    }
    EXPECT_EQ(scratch->BuffersMade(), 16);
    EXPECT_EQ(scratch->RetiredCount(), 15u);
    const mtl::Buffer oldest = a.buffer;
    // The 17th frame retires the 16th chunk: the oldest is taken back with a new buffer although its
    // frame never completed, so the pool stops growing.
    ASSERT_NE(scratch->Allocate(64, &a, 0), nullptr);
    // Retiring the current chunk brings the list to its limit of 16, and taking the oldest out
    // leaves 15.
    EXPECT_EQ(scratch->RetiredCount(), 15u);
    EXPECT_EQ(scratch->BuffersMade(), 17);
    EXPECT_EQ(a.buffer.label(), "ScratchBuffer0_16");
    EXPECT_NE(a.buffer, oldest);
}

TEST_F(MetalScratch, CompletedChunksAreReusedAndTooSmallOnesGrow)
{
    std::unique_ptr<MetalScratchBuffer> scratch(Make(MetalScratchKind::General, 4096, 16, 4));
    MetalScratchAllocation first, again, large;
    ASSERT_NE(scratch->Allocate(64, &first, 0), nullptr);
    ++g_Frame;
    g_Completed = g_Frame; // frame 1 is done
    // The completed frame is now 2, past the chunk's frame 1, so the chunk comes back with its
    // buffer and no new one is made.
    ASSERT_NE(scratch->Allocate(64, &again, 0), nullptr);
    EXPECT_EQ(again.buffer, first.buffer);
    EXPECT_EQ(scratch->BuffersMade(), 1);
    ++g_Frame;
    g_Completed = g_Frame;
    // The waiting chunk is free but holds only 4096 bytes, so a new buffer is made with the next
    // power of two above 10000, which is 16384. The small chunk does not stay on the retired list,
    // hence the count of 0 below.
    ASSERT_NE(scratch->Allocate(10000, &large, 0), nullptr);
    EXPECT_EQ(large.buffer.length(), 16384u);
    EXPECT_EQ(scratch->BuffersMade(), 2);
    EXPECT_EQ(scratch->RetiredCount(), 0u);
}

TEST_F(MetalScratch, ComputeScratchWithoutHeapsUsesLabelledSharedBuffers)
{
    std::unique_ptr<MetalScratchBuffer> scratch(Make(MetalScratchKind::ComputeScratch, 4096, 1, 4));
    MetalScratchAllocation a;
    ASSERT_NE(scratch->Allocate(64, &a, 0), nullptr);
    EXPECT_FALSE(scratch->HasHeap());
    EXPECT_EQ(a.buffer.label(), "ScratchBuffer5_0");
    EXPECT_FALSE(scratch->QueueAliasable(a));
}

TEST_F(MetalScratch, ComputeScratchOnAHeapDeviceTakesPrivateHeapBuffers)
{
    GetGraphicsCapsMetal().hasFamily1v3Features = true;
    std::unique_ptr<MetalScratchBuffer> scratch(Make(MetalScratchKind::ComputeScratch, 4096, 1, 4));
    scratch->SetHeapSize(1u << 16);
    MetalScratchAllocation a;
    // A null return is the expected result here and not a failed allocation: the caller has to
    // look at a.buffer to tell.
    EXPECT_EQ(scratch->Allocate(64, &a, 0), nullptr); // no CPU address for private storage
    EXPECT_TRUE(scratch->HasHeap());
    EXPECT_TRUE(a.buffer.fromHeap());
    // Queuing is only the first step: the buffer is expected to be aliasable once the frame has
    // moved on and FrameUpdate has run.
    EXPECT_TRUE(scratch->QueueAliasable(a));
    ++g_Frame;
    scratch->FrameUpdate();
    EXPECT_TRUE(a.buffer.isAliasable());
}

TEST_F(MetalScratch, AverageSetsTheReuseThresholdAndDestroyDefersBusyChunks)
{
    MetalScratchBuffer* scratch = Make(MetalScratchKind::General, 4096, 16, 4);
    MetalScratchAllocation a;
    for (int i = 0; i < 2; ++i)
    {
        scratch->Allocate(3000, &a, 0);
        // 3000 and 3000 bytes do not fit together in 4096, so each pass uses two chunks. That
        // makes the average behind the threshold two chunks a frame.
        scratch->Allocate(3000, &a, 0); // a second chunk in the same frame
        ++g_Frame;
        scratch->FrameUpdate();
    }
    EXPECT_EQ(scratch->ReuseThreshold(), 6u);
    scratch->Allocate(16, &a, 0);
    delete scratch; // the current chunk's frame has not completed: it waits in the queue
    EXPECT_EQ(deferred.size(), 1u);
    MetalDeferredChunkRelease(deferred, 11, g_Frame, false); // not a tenth frame
    EXPECT_EQ(deferred.size(), 1u);
    // The current chunk belongs to frame 3, so a completed frame of 4 is past it. With frame 20, a
    // tenth frame, both conditions hold and the queue empties.
    g_Completed = g_Frame + 1;
    MetalDeferredChunkRelease(deferred, 20, g_Completed, false);
    EXPECT_TRUE(deferred.empty());
}

// ---- Buffers on a device ----

class MetalBuffers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::KitReset();
        mtl::KitSetEnabled(true);
        device = MakeMetalDevice();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        DeleteWithLabel(device, kMemGfxDevice);
        ShutdownMetalRendering();
        mtl::KitReset();
    }
    GfxDeviceMetal* device = nullptr;
};

TEST_F(MetalBuffers, SecondWriteAfterAUseTakesAFreshRegion)
{
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = 1;
    desc.usage = 1; // rewritten every frame
    BufferMetal* buffer = static_cast<BufferMetal*>(device->CreateBuffer(desc));
    std::vector<uint8_t> ones(64, 1), twos(64, 2);
    device->InitializeBuffer(buffer, ones.data(), 0);
    void* used = device->GetNativeBufferPointer(buffer); // a draw binds it this frame
    // Keeps a handle to the storage the draw saw, because the buffer moves away from it during the
    // write and the old bytes are read again at the end.
    const mtl::Buffer bound = buffer->buffer;
    const size_t usedOffset = buffer->offset;
    uint8_t* write = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 0, 64));
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write[0], 1); // the old contents came along
    std::memcpy(write, twos.data(), 64);
    device->EndBufferWrite(buffer, 64);
    // A fresh region may be another Metal buffer or another offset in the same one, so a change in
    // either is enough.
    EXPECT_TRUE(used != buffer->buffer.Get() || usedOffset != buffer->offset);
    // What the draw bound still holds the first contents.
    EXPECT_EQ(used, bound.Get());
    EXPECT_EQ(static_cast<uint8_t*>(bound.contents())[usedOffset], 1);
    device->DeleteBuffer(buffer);
}

TEST_F(MetalBuffers, BufferWrittenInACompletedFrameIsWrittenInPlace)
{
    GfxBufferDesc desc;
    desc.size = 32;
    desc.target = 1;
    desc.usage = 1;
    BufferMetal* buffer = static_cast<BufferMetal*>(device->CreateBuffer(desc));
    device->InitializeBuffer(buffer, nullptr, 0);
    device->BeginBufferWrite(buffer, 0, 32);
    device->EndBufferWrite(buffer, 32);
    const size_t offset = buffer->offset;
    const void* storage = buffer->buffer.Get();
    for (int i = 0; i < 2; ++i)
        device->PresentFrame();
    ASSERT_TRUE(mtl::KitWaitIdle());
    // The signed difference keeps the order right when the frame counter wraps: 0xFFFFFFFF minus 1
    // becomes -2, so the earlier frame still counts as earlier.
    ASSERT_LT(int32_t(buffer->frame - MetalLastCompletedFrame()), 0);
    device->BeginBufferWrite(buffer, 0, 32);
    EXPECT_EQ(buffer->offset, offset);
    EXPECT_EQ(buffer->buffer.Get(), storage);
    device->DeleteBuffer(buffer);
}

TEST_F(MetalBuffers, ComputeBufferHasAHiddenCounterAndAMapEntry)
{
    GfxBufferDesc desc;
    desc.size = 16;
    desc.target = 0x30; // append with counter
    BufferMetal* buffer = static_cast<BufferMetal*>(device->CreateBuffer(desc));
    // Set before the buffer is initialised, since the label and the map entry are made from it.
    buffer->computeId = 7;
    std::vector<uint8_t> data(16, 9);
    device->InitializeBuffer(buffer, data.data(), 0);
    EXPECT_EQ(buffer->size, 20u);
    EXPECT_EQ(buffer->counterOffset, 4u);
    EXPECT_TRUE(buffer->hasCounter);
    EXPECT_EQ(buffer->buffer.label(), "Compute_7");
    EXPECT_EQ(device->ComputeBuffers().count(7), 1u);
    buffer->ReleaseStorage(device);
    EXPECT_EQ(device->ComputeBuffers().count(7), 0u);
    EXPECT_FALSE(buffer->buffer);
    // Re-initialising registers the buffer once, with fresh zeroed storage.
    device->InitializeBuffer(buffer, nullptr, 0);
    // The size has to be checked before the lookup below, because operator[] on a map adds a
    // missing key.
    EXPECT_EQ(device->ComputeBuffers().size(), 1u);
    EXPECT_EQ(device->ComputeBuffers()[7], buffer);
    // The first data was all nines, so a zero shows that the old contents did not come back.
    EXPECT_EQ(buffer->contents[buffer->offset + 4], 0);
    device->DeleteBuffer(buffer);
    EXPECT_TRUE(device->ComputeBuffers().empty());
}

TEST_F(MetalBuffers, ReadWaitsForTheWriterInTheCurrentCommandBuffer)
{
    GfxBufferDesc desc;
    desc.size = 16;
    desc.target = 0x04;
    BufferMetal* buffer = static_cast<BufferMetal*>(device->CreateBuffer(desc));
    device->InitializeBuffer(buffer, nullptr, 0);
    buffer->lastGpuWrite = device->CommandState().commandBuffer; // a dispatch wrote it this frame
    const mtl::CommandBuffer writer = buffer->lastGpuWrite;
    // The writer is the command buffer still being recorded. It can only complete once it has been
    // committed, so the wait has to submit it, wait for it and leave a new one in its place.
    buffer->WaitForGpuWrite(*device);
    EXPECT_EQ(writer.status(), mtl::CommandBufferStatusCompleted);
    EXPECT_FALSE(buffer->lastGpuWrite);
    EXPECT_TRUE(device->CommandState().commandBuffer); // a new one is ready
    EXPECT_NE(device->CommandState().commandBuffer, writer);
    // A finished writer with work still pending in the current buffer flushes that too.
    buffer->lastGpuUse = writer;
    buffer->pendingInCurrentCommands = true;
    const mtl::CommandBuffer current = device->CommandState().commandBuffer;
    buffer->WaitForGpuUse(*device);
    EXPECT_EQ(current.status(), mtl::CommandBufferStatusCompleted);
    EXPECT_FALSE(buffer->pendingInCurrentCommands);
    device->DeleteBuffer(buffer);
}

TEST_F(MetalBuffers, ZeroSizeBufferBecomesOneByte)
{
    LogCapture capture;
    BufferMetal* buffer = static_cast<BufferMetal*>(device->CreateBuffer(GfxBufferDesc()));
    device->InitializeBuffer(buffer, nullptr, 0);
    EXPECT_EQ(capture.Count("Metal: buffer with 0 size was requested"), 1u);
    EXPECT_EQ(buffer->size, 1u);
    device->SetBufferName(buffer, "");
    EXPECT_EQ(buffer->buffer.label(), "ScratchBuffer1_0");
    device->SetBufferName(buffer, "Positions");
    EXPECT_EQ(buffer->buffer.label(), "Positions");
    device->DeleteBuffer(buffer);
}
} // namespace
