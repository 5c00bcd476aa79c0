// The buffer pool and its wrappers on the driver: the acquire and reuse rules, the frame lag with
// and without fences (fence answers scripted), collection, lazy storage; BufferGLES's usages and
// wrapper replacement; the constant-buffer set's change detection and stereo variants.
#include <memory>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Runs the pool, its wrappers, BufferGLES and the constant-buffer set on a real GL context and
// checks which wrapper comes back, how many wait and which GL calls go out. The fixture builds a
// device, then a pool on its API object; a typical test acquires a wrapper, marks it used,
// releases it and advances frames until it is free. The two globals here serve the fence test: a
// GL entry is a plain function pointer, so its scripted replacement can carry no state of its own.
GLenum g_WaitAnswer = GL_ALREADY_SIGNALED;
int g_WaitCalls = 0;
GLenum GL_APIENTRY ScriptedClientWaitSync(GLsync, GLbitfield, GLuint64)
{
    ++g_WaitCalls;
    return g_WaitAnswer;
}

class DataBufferPoolOnDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), 16, 16));
        // Forced to 64 because the sizes expected below are worked out from it, whatever the
        // driver's own value.
        device->Api().Caps().minBufferSize = 64;
        pool = std::make_unique<DataBufferPoolGLES>(device->Api());
    }
    void TearDown() override
    {
        // The pool was built on the device's API object, so it goes first, while that object still
        // exists.
        pool.reset();
        device.reset();
    }
    // Called before a frame is advanced, so that completion follows from the frame number alone
    // and not from the driver's speed.
    void WithoutFences() { device->Api().Caps().hasFenceSync = false; }

    std::unique_ptr<GfxDeviceGLES> device;
    std::unique_ptr<DataBufferPoolGLES> pool;
};
}  // namespace

TEST_F(DataBufferPoolOnDriver, ReusesWithinHalfAgainTheRequestAndRoundsUpToTheMinimum)
{
    WithoutFences();
    DataBufferGLES* first = pool->Acquire(100, 1, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSize(), 100u);
    // Never marked used, so the release makes it free at once; no frame has to pass.
    first->Release();
    EXPECT_EQ(pool->FreeCount(1), 1u);
    // 100 <= max(64, 120): reused.
    DataBufferGLES* again = pool->Acquire(80, 1, false);
    EXPECT_EQ(again, first);
    again->Release();
    // 100 > max(64, 90): a new 64-byte wrapper.
    DataBufferGLES* smaller = pool->Acquire(60, 1, false);
    EXPECT_NE(smaller, first);
    EXPECT_EQ(smaller->GetSize(), 64u);
    // The request of 10 is raised to 64. The free 100-byte wrapper exceeds max(64, 15) and the
    // 64-byte one is still held, so a new one is made.
    DataBufferGLES* tiny = pool->Acquire(10, 1, false);
    EXPECT_EQ(tiny->GetSize(), 64u);
    // Another usage never takes the pooled wrapper.
    DataBufferGLES* other = pool->Acquire(100, 2, false);
    EXPECT_NE(other, first);
    smaller->Release();
    tiny->Release();
    other->Release();
}

TEST_F(DataBufferPoolOnDriver, ComputeBuffersAreExactSizes)
{
    WithoutFences();
    DataBufferGLES* big = pool->Acquire(128, kDataBufferUsageCompute, false);
    big->Release();
    DataBufferGLES* small = pool->Acquire(64, kDataBufferUsageCompute, false);
    EXPECT_NE(small, big);
    EXPECT_EQ(small->GetSize(), 64u);
    DataBufferGLES* same = pool->Acquire(128, kDataBufferUsageCompute, false);
    EXPECT_EQ(same, big);
    small->Release();
    same->Release();
}

TEST_F(DataBufferPoolOnDriver, UsagesOutsideTheTableAreRefused)
{
    for (int usage : {11, 12, -1, 1000})
    {
        LogCapture capture;
        EXPECT_EQ(pool->Acquire(64, usage, false), nullptr) << usage;
        EXPECT_EQ(capture.Count("cannot be made"), 1u) << usage;
    }
    EXPECT_EQ(DataBufferTargetIndex(11, device->Api().Caps()), 0xDEADDEADu);
    EXPECT_EQ(DataBufferGLUsage(11), GLenum(0xDEADDEAD));
}

TEST_F(DataBufferPoolOnDriver, WithoutFencesAWrapperIsFreeFourFramesAfterItsUse)
{
    WithoutFences();
    while (pool->CurrentFrame() < 10)
        pool->AdvanceFrame();
    DataBufferGLES* buffer = pool->Acquire(256, 8, false);
    // Stamps the wrapper with frame 10. The completed frame trails the current one by four: at
    // frame 13 it is 9 and the wrapper still waits, at 14 it is 10 and the wrapper is free.
    buffer->MarkUsed();
    buffer->Release();
    EXPECT_EQ(pool->PendingCount(), 1u);
    while (pool->CurrentFrame() < 13)
    {
        pool->AdvanceFrame();
        EXPECT_EQ(pool->PendingCount(), 1u) << pool->CurrentFrame();
    }
    pool->AdvanceFrame();
    EXPECT_EQ(pool->CurrentFrame(), 14u);
    EXPECT_EQ(pool->CompletedFrame(), 10u);
    EXPECT_EQ(pool->PendingCount(), 0u);
    EXPECT_EQ(pool->Acquire(256, 8, false), buffer);
    buffer->Release();
}

TEST_F(DataBufferPoolOnDriver, AFenceNotYetSignalledHoldsItsFrameAndEveryNewerOne)
{
    if (!device->Api().Caps().hasFenceSync)
        GTEST_SKIP() << "the context has no fence syncs";
    GLEntryPoints& gl = device->Api().Entry().gl;
    auto* realWait = gl.glClientWaitSync;
    gl.glClientWaitSync = &ScriptedClientWaitSync;
    g_WaitAnswer = GL_CONDITION_SATISFIED;
    DataBufferGLES* buffer = pool->Acquire(64, 1, false);
    buffer->MarkUsed();  // frame 4
    buffer->Release();
    pool->AdvanceFrame();
    pool->AdvanceFrame();
    pool->AdvanceFrame();
    // One fence per advance, for frames 4, 5 and 6. With GL_CONDITION_SATISFIED scripted none has
    // been retired, so the completed frame is still 0.
    EXPECT_EQ(pool->FenceCount(), 3u);
    EXPECT_EQ(pool->CompletedFrame(), 0u);
    EXPECT_EQ(pool->PendingCount(), 1u);
    for (GLenum answer : {GLenum(GL_TIMEOUT_EXPIRED), GLenum(GL_WAIT_FAILED)})
    {
        g_WaitAnswer = answer;
        g_WaitCalls = 0;
        pool->AdvanceFrame();
        // A single wait shows that the check stops at the oldest fence that is not signalled. A
        // failed wait holds the frame just as a timeout does.
        EXPECT_EQ(g_WaitCalls, 1) << answer;
        EXPECT_EQ(pool->CompletedFrame(), 0u);
    }
    g_WaitAnswer = GL_ALREADY_SIGNALED;
    pool->AdvanceFrame();
    // The sixth advance: fences for frames 4 to 9 have been made. It retires 4 to 8 together and
    // keeps the one for frame 9, so the wrapper used in frame 4 is free.
    EXPECT_EQ(pool->FenceCount(), 1u);
    EXPECT_EQ(pool->CompletedFrame(), 8u);
    EXPECT_EQ(pool->PendingCount(), 0u);
    // The real entry goes back before TearDown destroys the pool and the device.
    gl.glClientWaitSync = realWait;
}

TEST_F(DataBufferPoolOnDriver, IdleBuffersAreCollectedBySizeAndAge)
{
    WithoutFences();
    DataBufferGLES* big = pool->Acquire(300000, 1, false);
    DataBufferGLES* small = pool->Acquire(1000, 1, false);
    // Starts on a frame ending in 1, so that used + 9, + 49 and + 59 are multiples of ten. From
    // frame 4 this gives used = 11 and checks at 20, 60 and 70.
    while (pool->CurrentFrame() % 10 != 1)
        pool->AdvanceFrame();
    // Both get the same last-used frame, so size alone separates them: the large wrapper starts at
    // 50 and the small one at 0, each idle frame adds one, and 59 means collection.
    big->MarkUsed();
    small->MarkUsed();
    const uint32_t used = pool->CurrentFrame();
    big->Release();
    small->Release();
    while (pool->CurrentFrame() < used + 9)
        pool->AdvanceFrame();
    EXPECT_EQ(pool->FreeCount(1), 1u);  // 50 + 9 >= 59 at the collection of frame used + 9
    while (pool->CurrentFrame() < used + 49)
        pool->AdvanceFrame();
    EXPECT_EQ(pool->FreeCount(1), 1u);  // 0 + 49 < 59
    while (pool->CurrentFrame() < used + 59)
        pool->AdvanceFrame();
    EXPECT_EQ(pool->FreeCount(1), 0u);
}

TEST_F(DataBufferPoolOnDriver, StorageIsMadeLazilyAndAWholeUploadIsOneBufferData)
{
    DataBufferGLES* buffer = pool->Acquire(64, 0, false);
    EXPECT_FALSE(buffer->IsAllocated());
    EXPECT_EQ(buffer->GetName(), 0u);
    const uint8_t data[64] = {1, 2, 3};
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        // The range covers the whole buffer, so the data goes in with the allocation itself.
        EXPECT_TRUE(buffer->Upload(0, 64, data));
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBufferData), 1u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBufferSubData), 0u);
    }
    EXPECT_TRUE(buffer->IsAllocated());
    EXPECT_NE(buffer->GetName(), 0u);
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        // Bytes 16 to 31 of existing storage; making new storage here would lose the other 48
        // bytes.
        EXPECT_TRUE(buffer->Upload(16, 16, data));
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBufferData), 0u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBufferSubData), 1u);
    }
    buffer->Release();
}

TEST_F(DataBufferPoolOnDriver, RangesOutsideTheBufferAreRefused)
{
    DataBufferGLES* buffer = pool->Acquire(64, 1, false);
    const uint8_t data[128] = {};
    // In turn: one byte too long; 60 + 8 = 68; empty but starting past the end; and two whose
    // 32-bit sum wraps to 16, which a plain offset + size <= 64 test would let through.
    struct Case
    {
        uint32_t offset, size;
    } cases[] = {{0, 65}, {60, 8}, {65, 0}, {0xFFFFFFF0u, 32}, {32, 0xFFFFFFF0u}};
    for (const Case& c : cases)
    {
        LogCapture capture;
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        EXPECT_FALSE(buffer->Upload(c.offset, c.size, data)) << c.offset << " " << c.size;
        EXPECT_EQ(buffer->Map(c.offset, c.size, GL_MAP_WRITE_BIT), nullptr);
        // The refusal comes before the first GL call, so the lazy storage is not made either.
        EXPECT_EQ(recorder.Count(), 0u);
        EXPECT_EQ(capture.Count("leaves the 64-byte buffer"), 2u);
    }
    buffer->Release();
}

// Needs no device, since the choice depends on the description and the caps bits alone. With index
// and vertex bits together the result is 5, as for an index buffer; a target with no usage gives
// -1.
TEST(BufferGLESUsage, FollowsTargetAndMode)
{
    struct Case
    {
        uint32_t target, mode, caps;
        int usage;
    } cases[] = {
        {kGfxBufferTargetIndex, 0, 0, 4},      {kGfxBufferTargetIndex, 2, 0, 6},
        {kGfxBufferTargetIndex, 3, 0, 5},      {kGfxBufferTargetIndex, 7, 0, 5},
        {kGfxBufferTargetVertex, 3, 0, 3},     {kGfxBufferTargetVertex, 7, 0, 1},
        {kGfxBufferTargetVertex, 0, 0, 0},     {0, 2, 0, 0},
        {kGfxBufferTargetCounter, 0, 0x4000, 9}, {1u << 2, 1, 0, -1},
        {kGfxBufferTargetIndex | kGfxBufferTargetVertex, 1, 0, 5},
    };
    for (const Case& c : cases)
    {
        GfxBufferDesc desc;
        desc.target = c.target;
        desc.usage = c.mode;
        EXPECT_EQ(ChooseDataBufferUsage(desc, c.caps), c.usage) << c.target << " " << c.mode;
    }
}

TEST_F(DataBufferPoolOnDriver, EnsureDataBufferReplacesSmallOrInFlightWrappers)
{
    WithoutFences();
    GfxBufferDesc desc;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferModeDynamic;
    desc.size = 100;
    BufferGLES buffer(*pool, desc, 0);
    buffer.Initialize(nullptr, nullptr);
    DataBufferGLES* first = buffer.dataBuffer;
    ASSERT_NE(first, nullptr);
    buffer.EnsureDataBuffer(buffer.dataBuffer, 100, buffer.usage);
    EXPECT_EQ(buffer.dataBuffer, first);
    buffer.EnsureDataBuffer(buffer.dataBuffer, 400, buffer.usage);
    EXPECT_NE(buffer.dataBuffer, first);
    EXPECT_GE(buffer.dataBuffer->GetSize(), 400u);
    EXPECT_EQ(pool->FreeCount(1), 1u);
    DataBufferGLES* second = buffer.dataBuffer;
    // The size still fits, but the wrapper now belongs to a frame that has not completed. It is
    // swapped for another and waits as pending, so new data cannot overwrite what the GPU may be
    // reading.
    second->MarkUsed();
    buffer.EnsureDataBuffer(buffer.dataBuffer, 400, buffer.usage);
    EXPECT_NE(buffer.dataBuffer, second);
    EXPECT_EQ(pool->PendingCount(), 1u);
}

TEST_F(DataBufferPoolOnDriver, ConstantsMarkTheirBufferDirtyOnlyWhenTheyChange)
{
    ConstantBufferSetGLES set(pool.get());
    const int index = set.AddOrUpdate(7, 32, nullptr, 0);
    ASSERT_EQ(index, 0);
    // An entry is found by id and size together: 7 with 32 bytes is the same entry, 7 with 48 a
    // second one.
    EXPECT_EQ(set.AddOrUpdate(7, 32, nullptr, 0), 0);
    EXPECT_EQ(set.AddOrUpdate(7, 48, nullptr, 0), 1);
    set.UploadAndBind(device->Api(), 2, false);
    EXPECT_FALSE(set.At(0).record->dirty);
    const float one = 1.0f;
    // Returns 1 when the bytes differ from those held and 0 when they match; a match leaves the
    // dirty flag unset.
    EXPECT_EQ(set.SetConstant(0, 4, &one, 4), 1);
    EXPECT_TRUE(set.At(0).record->dirty);
    set.UploadAndBind(device->Api(), 2, false);
    EXPECT_EQ(set.SetConstant(0, 4, &one, 4), 0);
    EXPECT_FALSE(set.At(0).record->dirty);
    const float vec[4] = {1, 2, 3, 4};
    // Bytes 16 to 31 end exactly at the end of the 32-byte entry; the later 20 + 16 = 36 does not
    // fit.
    EXPECT_EQ(set.SetConstant(0, 16, vec, 16), 1);
    set.UploadAndBind(device->Api(), 2, false);
    EXPECT_EQ(set.SetConstant(0, 16, vec, 16), 0);
    // Outside the entry or the set: refused.
    EXPECT_EQ(set.SetConstant(0, 20, vec, 16), 0);
    EXPECT_EQ(set.SetConstant(-1, 0, vec, 4), 0);
    EXPECT_EQ(set.SetConstant(5, 0, vec, 4), 0);
    EXPECT_EQ(set.SetConstant(0, -4, vec, 4), 0);
}

TEST_F(DataBufferPoolOnDriver, StereoEntriesSharingOneEyeRecordAreSkipped)
{
    if (!device->Api().Caps().hasUniformBuffers)
        GTEST_SKIP() << "no uniform buffers";
    ConstantBufferSetGLES set(pool.get());
    const int target = set.AddOrUpdate(1, 64, nullptr, 0);
    const int eye = set.AddOrUpdate(2, 64, nullptr, 0);
    // Both eyes are linked to the same record, so the entry holds nothing that differs between
    // them.
    set.LinkStereo(1, 2, 2, 64);
    set.SetBinding(target, 3);
    set.UploadAndBind(device->Api(), 0, true);
    // Skipped means neither uploaded nor bound: the dirty flag stays set and binding 3 does not
    // get the eye's buffer.
    EXPECT_TRUE(set.At(target).record->dirty);
    EXPECT_NE(device->Api().BoundUniformBuffer(3), set.At(eye).record->buffer->GetName());
    // Without skipping, the left eye's record is uploaded and bound at the entry's binding.
    set.UploadAndBind(device->Api(), 0, false);
    EXPECT_FALSE(set.At(eye).record->dirty);
    EXPECT_EQ(device->Api().BoundUniformBuffer(3), set.At(eye).record->buffer->GetName());
}
