// The kit's contract: references and nil, completion order, CPU clears and resolves, views,
// drawables, heaps, libraries and the test switches.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Metal/Metal.h"

namespace
{
// Exercises the Metal kit through its public handles: a test builds textures, buffers and
// encoders, commits work to the kit's GPU thread, waits, then checks texels, reference counts or
// recorded calls on the CPU. Googletest makes a new fixture for each test, but the kit's switches
// and counters are process-wide, so the fixture resets them on both sides of a test. The helpers
// build textures, run a clear pass to completion and read back one texel, so most image checks
// reduce to comparing a 32-bit number. Bad calls are expected to be refused and counted, which is
// why many tests compare the refusal count. Handlers run on another thread, so what they write is
// locked or atomic, and tests wait for the kit to go idle before reading it.
class MetalKit : public ::testing::Test
{
protected:
    // The order matters: the reset leaves the kit absent, so it has to be enabled before a device
    // can be made, and the queue needs that device.
    void SetUp() override
    {
        mtl::KitReset();
        mtl::KitSetEnabled(true);
        device = mtl::CreateSystemDefaultDevice();
        queue = device.newCommandQueue();
        liveAtStart = mtl::KitLiveObjectCount() - 2; // the device and queue go with the fixture
    }
    // The kit goes idle while the device and queue are still held, and both handles are dropped
    // before the reset, so no work is running and the fixture holds no object when the state is
    // cleared.
    void TearDown() override
    {
        EXPECT_TRUE(mtl::KitWaitIdle());
        queue = mtl::CommandQueue();
        device = mtl::Device();
        mtl::KitReset();
    }

    // The descriptor starts with a single mip level and the level count then replaces it, so a
    // caller can ask for a partial or full chain. More than one sample also needs the multisample
    // texture type, which is why the two are set together.
    mtl::Texture MakeTexture(mtl::PixelFormat format, uint32_t w, uint32_t h, uint32_t samples = 1,
                             uint32_t levels = 1)
    {
        mtl::TextureDescriptor d = mtl::TextureDescriptor::texture2DDescriptor(format, w, h, false);
        d.setMipmapLevelCount(levels);
        d.setUsage(mtl::TextureUsageRenderTarget | mtl::TextureUsageShaderRead);
        if (samples > 1)
        {
            d.setTextureType(mtl::TextureType2DMultisample);
            d.setSampleCount(samples);
        }
        return device.newTexture(d);
    }

    // Copies a 1x1 region with a 4-byte row into a zeroed integer. The first byte in memory lands
    // in the low bits, so opaque red in an RGBA8 texture reads as 0xFF0000FF, while a BGRA8
    // texture has blue in the low byte. It waits for nothing: the work that writes the texel must
    // be complete before the call.
    uint32_t ReadTexel(const mtl::Texture& t, uint32_t x, uint32_t y, uint32_t level = 0)
    {
        uint32_t texel = 0;
        t.getBytes(&texel, 4, 4, mtl::Region::Make2D(x, y, 1, 1), level, 0);
        return texel;
    }

    // One colour attachment over the target, cleared at the start and stored at the end.
    static mtl::RenderPassDescriptor ClearedStoredPass(const mtl::Texture& target)
    {
        mtl::RenderPassDescriptor pass = mtl::RenderPassDescriptor::Make();
        mtl::RenderPassAttachmentDescriptor a = mtl::RenderPassAttachmentDescriptor::Make();
        a.setTexture(target);
        a.setLoadAction(mtl::LoadActionClear);
        a.setStoreAction(mtl::StoreActionStore);
        pass.setColorAttachment(0, a);
        return pass;
    }

    // The pass holds no draw: the load action alone clears the target and the store action keeps
    // or resolves the result. An empty resolve handle means no resolve. The call blocks until the
    // buffer completes, so the caller may read texels at once. The fatal assertion needs a void
    // function and leaves only this helper, not the calling test.
    void RunClearPass(const mtl::Texture& target, const mtl::ClearColor& color, const mtl::Texture& resolve,
                      mtl::StoreAction store)
    {
        mtl::RenderPassDescriptor pass = mtl::RenderPassDescriptor::Make();
        mtl::RenderPassAttachmentDescriptor a = mtl::RenderPassAttachmentDescriptor::Make();
        a.setTexture(target);
        a.setResolveTexture(resolve);
        a.setLoadAction(mtl::LoadActionClear);
        a.setClearColor(color);
        a.setStoreAction(store);
        pass.setColorAttachment(0, a);
        mtl::CommandBuffer cb = queue.commandBuffer();
        mtl::RenderCommandEncoder e = cb.renderCommandEncoder(pass);
        ASSERT_TRUE(e);
        e.endEncoding();
        cb.commit();
        cb.waitUntilCompleted();
    }

    mtl::Device device;
    mtl::CommandQueue queue;
    // The kit's live-object count without the fixture's own device and queue. A test that frees
    // everything it made must come back to this number plus two.
    int liveAtStart = 0;
};

// A plain test rather than a fixture one, because the fixture would enable the kit. The reset
// makes the result independent of the tests that ran before.
TEST(MetalKitAbsent, AbsentByDefaultAndNilDoesNothing)
{
    mtl::KitReset();
    EXPECT_FALSE(mtl::CreateSystemDefaultDevice());
    EXPECT_FALSE(mtl::LoadFrameworkBundle());
    mtl::Device nilDevice;
    EXPECT_FALSE(nilDevice.newCommandQueue());
    EXPECT_EQ(nilDevice.name(), "");
    mtl::Texture nilTexture;
    EXPECT_EQ(nilTexture.width(), 0u);
    // The literal holds only two bytes against a row of 4, so this relies on a nil handle
    // returning before it reads the source.
    nilTexture.replaceRegion(mtl::Region::Make2D(0, 0, 1, 1), 0, "x", 4);
    mtl::CommandBuffer nilBuffer;
    nilBuffer.commit();
    nilBuffer.waitUntilCompleted();
    EXPECT_EQ(nilBuffer.status(), mtl::CommandBufferStatusNotEnqueued);
    mtl::RenderCommandEncoder nilEncoder;
    nilEncoder.setViewport({});
    nilEncoder.endEncoding();
    EXPECT_TRUE(nilEncoder.recordedCommands().empty());
    // Calls on nil handles are ignored, not refused, so they must leave the counter alone.
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

// Copying a handle adds a reference, moving one hands it over and leaves the source nil, and a
// view holds one on its parent. The count on the texture therefore goes 1, 2, 2, 3.
TEST_F(MetalKit, HandlesCountReferencesAndFreeEverything)
{
    {
        mtl::Texture a = MakeTexture(mtl::PixelFormatRGBA8Unorm, 4, 4);
        ASSERT_TRUE(a);
        EXPECT_EQ(a.retainCount(), 1);
        mtl::Texture b = a;
        EXPECT_EQ(a.retainCount(), 2);
        mtl::Texture c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(c.retainCount(), 2);
        mtl::Texture view = a.newTextureView(mtl::PixelFormatRGBA8Unorm_sRGB);
        EXPECT_EQ(view.parentTexture(), a);
        EXPECT_EQ(a.retainCount(), 3);
    }
    // The inner scope has ended, so the handles and the view are gone. The two extra objects are
    // the fixture's device and queue.
    EXPECT_EQ(mtl::KitLiveObjectCount(), liveAtStart + 2);
}

TEST_F(MetalKit, CommittedBuffersCompleteInOrderOnTheGpuThread)
{
    std::mutex mutex;
    std::vector<int> order;
    std::thread::id gpuThread;
    std::vector<mtl::CommandBuffer> buffers;
    for (int i = 0; i < 5; ++i)
        buffers.push_back(queue.commandBuffer());
    // Enqueue in order, commit in reverse: they still run in the enqueued order.
    for (auto& b : buffers)
        b.enqueue();
    // The index is captured by value, since each handler must report its own number; the rest are
    // references to locals, so the handlers have to finish before the test returns.
    for (int i = 0; i < 5; ++i)
        buffers[i].addCompletedHandler(
            [&, i](mtl::CommandBuffer done)
            {
                std::lock_guard<std::mutex> lock(mutex);
                EXPECT_EQ(done.status(), mtl::CommandBufferStatusCompleted);
                order.push_back(i);
                gpuThread = std::this_thread::get_id();
            });
    // Buffer 4 is committed first but was enqueued last, so it cannot run until buffers 0 to 3
    // have been committed too.
    for (int i = 4; i >= 0; --i)
        buffers[i].commit();
    // The last buffer in the queue's order is the one to wait for: when it completes, the four
    // before it have run. The idle wait that follows also covers the handlers.
    buffers.back().waitUntilCompleted();
    ASSERT_TRUE(mtl::KitWaitIdle());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // A thread id that was never set would pass this check as well; the order check above is what
    // proves that the handlers ran.
    EXPECT_NE(gpuThread, std::this_thread::get_id());
}

TEST_F(MetalKit, HeldGpuRunsNothingUntilReleased)
{
    // The hold comes before the commit. Otherwise the GPU thread could finish the buffer before
    // the two checks below, and the result would depend on timing.
    mtl::KitHoldGPU(true);
    mtl::CommandBuffer cb = queue.commandBuffer();
    std::atomic<bool> done{false};
    cb.addCompletedHandler([&](mtl::CommandBuffer) { done = true; });
    cb.commit();
    EXPECT_EQ(cb.status(), mtl::CommandBufferStatusCommitted);
    EXPECT_FALSE(done.load());
    mtl::KitHoldGPU(false);
    cb.waitUntilCompleted();
    // The handler writes to a local by reference, so the kit must be idle before the flag is read
    // and before the test returns.
    EXPECT_TRUE(mtl::KitWaitIdle());
    EXPECT_TRUE(done.load());
}

TEST_F(MetalKit, ClearsEncodeEachFormat)
{
    struct Case
    {
        mtl::PixelFormat format;
        uint32_t expected;
    };
    const mtl::ClearColor color{0.1, 0.2, 0.4, 1.0};
    // Channels are scaled by 255 and rounded: 0.1 gives 25.5 and so 26 (0x1A), 0.2 gives 51
    // (0x33), 0.4 gives 102 (0x66). RGBA puts red in the low byte, BGRA swaps red and blue, and R8
    // keeps red alone.
    const Case cases[] = {{mtl::PixelFormatRGBA8Unorm, 0xFF66331Au},
                          {mtl::PixelFormatBGRA8Unorm, 0xFF1A3366u},
                          {mtl::PixelFormatR8Unorm, 0x1Au}};
    for (const Case& c : cases)
    {
        mtl::Texture t = MakeTexture(c.format, 8, 8);
        RunClearPass(t, color, mtl::Texture(), mtl::StoreActionStore);
        // Reading the far corner shows that the clear reached the last row and column. The mask
        // limits the R8 comparison to the one byte that format has.
        EXPECT_EQ(ReadTexel(t, 7, 7) & (c.format == mtl::PixelFormatR8Unorm ? 0xFFu : 0xFFFFFFFFu),
                  c.expected)
            << "format " << c.format;
    }
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}

TEST_F(MetalKit, MultisampleResolveAveragesSamples)
{
    mtl::Texture ms = MakeTexture(mtl::PixelFormatRGBA8Unorm, 4, 4, 4);
    mtl::Texture single = MakeTexture(mtl::PixelFormatRGBA8Unorm, 4, 4);
    ASSERT_TRUE(ms);
    EXPECT_EQ(ms.sampleCount(), 4u);
    RunClearPass(ms, {1.0, 0.0, 0.5, 1.0}, single, mtl::StoreActionMultisampleResolve);
    // All four samples hold the clear colour, so their average is that colour: red 0xFF, green 0,
    // blue 0.5 * 255 = 127.5 rounded to 0x80, alpha 0xFF.
    EXPECT_EQ(ReadTexel(single, 2, 1), 0xFF8000FFu);
    // The CPU cannot read a multisampled texture.
    uint32_t texel = 0;
    ms.getBytes(&texel, 4, 4, mtl::Region::Make2D(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(mtl::KitRefusalCount(), 1);
}

TEST_F(MetalKit, RegionsAndCopiesOutsideResourcesAreRefused)
{
    // Three levels of a 4x4 texture measure 4x4, 2x2 and 1x1; the cases below are chosen around
    // these sizes.
    mtl::Texture t = MakeTexture(mtl::PixelFormatRGBA8Unorm, 4, 4, 1, 3);
    // Sized for the largest case: four rows of 16 bytes.
    uint8_t bytes[64] = {};
    const struct
    {
        mtl::Region region;
        uint32_t level;
        // In order: the whole of level 0; a region whose right edge is 1 + 4 = 5, past width 4;
        // the whole of level 1; 2x2 on the 1x1 level; and a level that does not exist, since the
        // last is 2.
        bool ok;
    } cases[] = {{mtl::Region::Make2D(0, 0, 4, 4), 0, true},
                 {mtl::Region::Make2D(1, 0, 4, 4), 0, false},
                 {mtl::Region::Make2D(0, 0, 2, 2), 1, true},
                 {mtl::Region::Make2D(0, 0, 2, 2), 2, false},
                 {mtl::Region::Make2D(0, 0, 1, 1), 3, false}};
    for (const auto& c : cases)
    {
        // Clearing the counter for each case ties the expected 0 or 1 to that case alone.
        mtl::KitResetRefusals();
        t.replaceRegion(c.region, c.level, bytes, 16);
        EXPECT_EQ(mtl::KitRefusalCount(), c.ok ? 0 : 1);
    }
    mtl::KitResetRefusals();
    mtl::Texture other = MakeTexture(mtl::PixelFormatRGBA8Unorm, 2, 2);
    mtl::CommandBuffer cb = queue.commandBuffer();
    mtl::BlitCommandEncoder blit = cb.blitCommandEncoder();
    // The 4x4 source is valid but the target is 2x2. The refusal is counted when the copy is
    // encoded, before the commit.
    blit.copyFromTexture(t, 0, 0, {0, 0, 0}, {4, 4, 1}, other, 0, 0, {0, 0, 0});
    EXPECT_EQ(mtl::KitRefusalCount(), 1);
    // Touches the limit without passing it: 2 + 2 = 4 on both axes of the source, and the target
    // is filled exactly.
    blit.copyFromTexture(t, 0, 0, {2, 2, 0}, {2, 2, 1}, other, 0, 0, {0, 0, 0});
    EXPECT_EQ(mtl::KitRefusalCount(), 1);
    // A second encoder while one is open is refused.
    EXPECT_FALSE(cb.blitCommandEncoder());
    EXPECT_EQ(mtl::KitRefusalCount(), 2);
    // The refused second encoder leaves this one usable, and it has to be ended before the commit.
    blit.endEncoding();
    cb.commit();
    cb.waitUntilCompleted();
}

TEST_F(MetalKit, BlitsAndMipmapsRunOnCpuStorage)
{
    mtl::Texture t = MakeTexture(mtl::PixelFormatRGBA8Unorm, 4, 4, 1, 3);
    std::vector<uint32_t> pixels(16);
    // The row width is even, so the index parity is the column parity: columns 0 and 2 are opaque
    // black, 1 and 3 opaque white.
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = (i % 2) ? 0xFFFFFFFFu : 0xFF000000u;
    t.replaceRegion(mtl::Region::Make2D(0, 0, 4, 4), 0, pixels.data(), 16);
    mtl::Texture copy = MakeTexture(mtl::PixelFormatRGBA8Unorm, 2, 2);
    mtl::CommandBuffer cb = queue.commandBuffer();
    mtl::BlitCommandEncoder blit = cb.blitCommandEncoder();
    blit.generateMipmapsForTexture(t);
    // The copy starts at (1, 1), which is pixel 1 * 4 + 1 = 5 and white; its right neighbour,
    // pixel 6, is black. Starting off the origin shows that the source offset is applied.
    blit.copyFromTexture(t, 0, 0, {1, 1, 0}, {2, 2, 1}, copy, 0, 0, {0, 0, 0});
    blit.endEncoding();
    cb.commit();
    cb.waitUntilCompleted();
    // Each 2x2 block holds two black and two white pixels, so a channel averages 127.5 and rounds
    // to 0x80 while alpha stays 0xFF. Level 2 averages four equal texels and keeps the value.
    EXPECT_EQ(ReadTexel(t, 0, 0, 1), 0xFF808080u);
    EXPECT_EQ(ReadTexel(t, 0, 0, 2), 0xFF808080u);
    EXPECT_EQ(ReadTexel(copy, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ReadTexel(copy, 1, 0), 0xFF000000u);
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}

TEST_F(MetalKit, ViewsShareStorage)
{
    // Asking for mipmaps on a 2x2 texture gives two levels, 2x2 and 1x1, so the view below has a
    // level 1 to start from.
    mtl::TextureDescriptor d =
        mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormatRGBA8Unorm, 2, 2, true);
    d.setTextureType(mtl::TextureType2DArray);
    d.setArrayLength(3);
    mtl::Texture array = device.newTexture(d);
    ASSERT_TRUE(array);
    EXPECT_EQ(array.sliceCount(), 3u);
    // The ranges are start and length: one level from level 1 and one slice from slice 2. Inside
    // the view both are numbered from 0 again, and its width is that of level 1.
    mtl::Texture view =
        array.newTextureView(mtl::PixelFormatRGBA8Unorm, mtl::TextureType2D, {1, 1}, {2, 1});
    ASSERT_TRUE(view);
    EXPECT_EQ(view.width(), 1u);
    const uint32_t texel = 0x11223344u;
    view.replaceRegion(mtl::Region::Make2D(0, 0, 1, 1), 0, 0, &texel, 4, 4);
    uint32_t back = 0;
    // Level 0, slice 0 of the view is level 1, slice 2 of the array, so the texel written through
    // one handle is read through the other.
    array.getBytes(&back, 4, 4, mtl::Region::Make2D(0, 0, 1, 1), 1, 2);
    EXPECT_EQ(back, texel);
    // A one-byte format cannot reinterpret four-byte texels, unlike the sRGB variant of the same
    // layout used in the reference-count test.
    EXPECT_FALSE(array.newTextureView(mtl::PixelFormatR8Unorm));
    // Starts at slice 2 with length 2 and so reaches slice 3, but the last slice is 2.
    EXPECT_FALSE(array.newTextureView(mtl::PixelFormatRGBA8Unorm, mtl::TextureType2D, {0, 1}, {2, 2}));
}

TEST_F(MetalKit, LayerHandsOutThreeDrawablesAndPresentsTheirTextures)
{
    mtl::CAMetalLayer layer = mtl::CAMetalLayer::Make();
    layer.setDevice(device);
    layer.setDrawableSize(8, 4);
    std::mutex mutex;
    std::vector<uint32_t> presented;
    // The handler reads the texel when the drawable is presented, so it sees the finished clear.
    // The lock is needed because it may run on the GPU thread while the test owns the vector.
    layer.setPresentHandler(
        [&](const mtl::Texture& t)
        {
            uint32_t texel = 0;
            t.getBytes(&texel, 4, 4, mtl::Region::Make2D(0, 0, 1, 1), 0, 0);
            std::lock_guard<std::mutex> lock(mutex);
            presented.push_back(texel);
        });
    mtl::Drawable d[3];
    for (auto& drawable : d)
        drawable = layer.nextDrawable();
    EXPECT_TRUE(d[0] && d[1] && d[2]);
    EXPECT_NE(d[0].texture(), d[1].texture());
    EXPECT_EQ(d[0].texture().width(), 8u);
    // With all three handed out, the layer answers with nil at once instead of waiting for one to
    // come back.
    EXPECT_FALSE(layer.nextDrawable());
    EXPECT_EQ(layer.drawablesInUse(), 3);

    RunClearPass(d[0].texture(), {0.0, 0.0, 1.0, 1.0}, mtl::Texture(), mtl::StoreActionStore);
    mtl::CommandBuffer cb = queue.commandBuffer();
    cb.presentDrawable(d[0]);
    // The test gives up its own handle, and the command buffer's handle further down, so that
    // neither keeps the presented drawable in use when the count is read.
    d[0] = mtl::Drawable();
    cb.commit();
    cb.waitUntilCompleted();
    ASSERT_TRUE(mtl::KitWaitIdle());
    cb = mtl::CommandBuffer();
    EXPECT_EQ(layer.drawablesInUse(), 2);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(presented.size(), 1u);
        EXPECT_EQ(presented[0], 0xFF0000FFu); // BGRA bytes of blue
    }
    EXPECT_TRUE(layer.nextDrawable());

    // The layer has a drawable to give here, since the first one came back and another is released
    // next. A nil answer therefore comes from the switch and not from running out.
    mtl::KitSetNoDrawable(true);
    d[1] = mtl::Drawable();
    EXPECT_FALSE(layer.nextDrawable());
}

TEST_F(MetalKit, HeapsHandOutBuffersUntilFull)
{
    mtl::HeapDescriptor hd = mtl::LoadFrameworkBundle().classNamed("MTLHeapDescriptor").makeHeapDescriptor();
    ASSERT_TRUE(hd);
    hd.setSize(1024);
    mtl::Heap heap = device.newHeap(hd);
    ASSERT_TRUE(heap);
    // 600 bytes take 768 of the heap, which is 600 rounded up to a multiple of 256. A second such
    // buffer would need 1536 of 1024 bytes and is answered with nil, leaving the used size as it
    // was. Private storage has no CPU pointer.
    mtl::Buffer a = heap.newBuffer(600, mtl::ResourceStorageModePrivate);
    EXPECT_TRUE(a);
    EXPECT_TRUE(a.fromHeap());
    EXPECT_EQ(a.contents(), nullptr);
    EXPECT_FALSE(heap.newBuffer(600, mtl::ResourceStorageModePrivate));
    EXPECT_EQ(heap.usedSize(), 768u);
    // Dropping the last handle gives the space back to the heap, so the same request succeeds
    // again.
    a = mtl::Buffer();
    EXPECT_EQ(heap.usedSize(), 0u);
    EXPECT_TRUE(heap.newBuffer(600, mtl::ResourceStorageModePrivate));

    mtl::DeviceProfile profile;
    profile.hasHeaps = false;
    mtl::KitSetDeviceProfile(profile);
    // The device is created after the profile is set, so that it is made with the heap feature
    // missing; it then answers with nil for a descriptor that worked before.
    EXPECT_FALSE(mtl::CreateSystemDefaultDevice().newHeap(hd));
}

TEST_F(MetalKit, BundleClassesAndMissingClassSwitch)
{
    mtl::Bundle bundle = mtl::LoadFrameworkBundle();
    EXPECT_TRUE(bundle.classNamed("MTLTextureDescriptor").makeTextureDescriptor());
    // A class handle makes only its own kind of descriptor; asking it for another kind gives nil.
    EXPECT_FALSE(bundle.classNamed("MTLTextureDescriptor").makeRenderPassDescriptor());
    EXPECT_FALSE(bundle.classNamed("NSNotAMetalClass"));
    // The bundle was loaded before this switch, so the lookup itself has to consult the list. The
    // nil class then makes nothing.
    mtl::KitSetMissingClasses({"MTLRenderPassDescriptor"});
    mtl::Class missing = bundle.classNamed("MTLRenderPassDescriptor");
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.makeRenderPassDescriptor());
}

TEST_F(MetalKit, LibrariesCompileByScanningDeclarations)
{
    const std::string source = "#include <metal_stdlib>\n"
                               "struct V { float4 p [[position]]; };\n"
                               "vertex V vmain(uint id [[vertex_id]]) { return V(); }\n"
                               "fragment half4 fmain(V in [[stage_in]]) { return half4(1); }\n"
                               "kernel void cmain(uint2 gid [[thread_position_in_grid]]) {}\n"
                               "float helper(float x) { return x; }\n";
    std::string error;
    mtl::Library library = device.newLibraryWithSource(source, &error);
    ASSERT_TRUE(library) << error;
    // Names are listed in source order, and only functions marked vertex, fragment or kernel
    // count. The helper has no such mark, so it is neither listed nor found.
    EXPECT_EQ(library.functionNames(), (std::vector<std::string>{"vmain", "fmain", "cmain"}));
    EXPECT_EQ(library.newFunction("fmain").functionType(), mtl::FunctionType::Fragment);
    EXPECT_FALSE(library.newFunction("helper"));
    // The marker turns source that just compiled into a failure, so the nil library and the error
    // text are due to the marker alone.
    EXPECT_FALSE(device.newLibraryWithSource(source + mtl::kCompileErrorMarker, &error));
    EXPECT_NE(error.find("compilation failed"), std::string::npos);
    EXPECT_FALSE(device.newLibraryWithSource("vertex float4 f( {", &error));
}

TEST_F(MetalKit, DeferredStoreActionsMustBeChosenBeforeTheEnd)
{
    mtl::Texture ms = MakeTexture(mtl::PixelFormatRGBA8Unorm, 2, 2, 4);
    mtl::Texture single = MakeTexture(mtl::PixelFormatRGBA8Unorm, 2, 2);
    mtl::RenderPassDescriptor pass = mtl::RenderPassDescriptor::Make();
    mtl::RenderPassAttachmentDescriptor a = mtl::RenderPassAttachmentDescriptor::Make();
    a.setTexture(ms);
    a.setResolveTexture(single);
    a.setLoadAction(mtl::LoadActionClear);
    a.setClearColor({0, 1, 0, 1});
    // Unknown postpones the choice: the encoder has to be given a real store action before it
    // ends, which happens below.
    a.setStoreAction(mtl::StoreActionUnknown);
    pass.setColorAttachment(0, a);
    mtl::CommandBuffer cb = queue.commandBuffer();
    mtl::RenderCommandEncoder e = cb.renderCommandEncoder(pass);
    // The encoder took a copy: changing the descriptor now changes nothing.
    a.setStoreAction(mtl::StoreActionDontCare);
    e.setColorStoreAction(mtl::StoreActionMultisampleResolve, 0);
    e.drawPrimitives(3, 0, 3);
    e.endEncoding();
    cb.commit();
    cb.waitUntilCompleted();
    // Green at full value with opaque alpha. The result shows that the action set on the encoder
    // was used, as the edited descriptor would have discarded the contents.
    EXPECT_EQ(ReadTexel(single, 1, 1), 0xFF00FF00u);
    // The store-action call and the draw are recorded, in that order; ending the encoder adds no
    // entry.
    ASSERT_EQ(e.recordedCommands().size(), 2u);
    EXPECT_EQ(e.recordedCommands()[1].selector, "drawPrimitives");
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}

TEST_F(MetalKit, PatchDrawsNeedAFactorBufferInsideItsLength)
{
    mtl::Texture target = MakeTexture(mtl::PixelFormatRGBA8Unorm, 2, 2);
    mtl::RenderPassDescriptor pass = ClearedStoredPass(target);
    mtl::Buffer factors = device.newBuffer(64, mtl::ResourceStorageModeShared);
    mtl::CommandBuffer cb = queue.commandBuffer();
    mtl::RenderCommandEncoder e = cb.renderCommandEncoder(pass);
    e.drawPatches(3, 0, 1, mtl::Buffer(), 0, 1, 0); // no factors yet
    EXPECT_EQ(mtl::KitRefusalCount(), 1);
    // The buffer is 64 bytes long, so the last valid offset is below 64. The refused call binds
    // nothing, and the next draw is refused for the same reason as the first.
    e.setTessellationFactorBuffer(factors, 64, 0); // offset at the end
    EXPECT_EQ(mtl::KitRefusalCount(), 2);
    e.drawPatches(3, 0, 1, mtl::Buffer(), 0, 1, 0); // still none accepted
    EXPECT_EQ(mtl::KitRefusalCount(), 3);
    e.setTessellationFactorBuffer(factors, 0, 8);
    e.setTessellationFactorScale(1.0f);
    e.drawPatches(3, 0, 2, mtl::Buffer(), 0, 4, 1);
    e.endEncoding();
    cb.commit();
    cb.waitUntilCompleted();
    EXPECT_EQ(mtl::KitRefusalCount(), 3);
    const std::vector<mtl::RecordedCommand> c = e.recordedCommands();
    // Refused calls are counted but not recorded, so only the last three calls before the end
    // appear.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].arguments, (std::vector<int64_t>{0, 8}));
    // Arguments are stored as integers, and the scale is kept in thousandths: 1.0 becomes 1000.
    EXPECT_EQ(c[1].arguments, (std::vector<int64_t>{1000}));
    // The draw's arguments in call order, with the index buffer left out because it is not a
    // number.
    EXPECT_EQ(c[2].arguments, (std::vector<int64_t>{3, 0, 2, 0, 4, 1}));
}
// While the kit records draws, each draw lists the vertex stage's buffers as it found them (slot,
// buffer, offset) with a copy of what it reads, taken at the draw, so later writes do not reach it.
// Unbinding, moved offsets, set bytes and indirect instance counts are followed; a draw made with
// the switch off is not listed; the encoder lets go of its buffers when it ends.
TEST_F(MetalKit, DrawsRecordTheirInstancesAndTheVertexStagesBuffers)
{
    mtl::Texture target = MakeTexture(mtl::PixelFormatRGBA8Unorm, 2, 2);
    mtl::RenderPassDescriptor pass = ClearedStoredPass(target);
    mtl::Buffer records = device.newBuffer(16, mtl::ResourceStorageModeShared);
    mtl::Buffer other = device.newBuffer(8, mtl::ResourceStorageModeShared);
    mtl::Buffer indices = device.newBuffer(12, mtl::ResourceStorageModeShared);
    mtl::Buffer indirect = device.newBuffer(40, mtl::ResourceStorageModeShared);
    auto* bytes = static_cast<uint8_t*>(records.contents());
    // Byte i holds 10 + i, so a recorded copy shows by its first value which offset it was read
    // from.
    for (uint8_t i = 0; i < 16; ++i)
        bytes[i] = uint8_t(10 + i);
    // An indexed indirect record: index count, instance count, first index, base vertex, base
    // instance. It is placed at byte 20, the second record in the buffer, so a draw that ignored
    // its offset would not find 7 instances and base 2.
    const uint32_t indexedArguments[5] = {6, 7, 0, 0, 2};
    std::memcpy(static_cast<uint8_t*>(indirect.contents()) + 20, indexedArguments, 20);

    mtl::KitSetRecordDraws(true);
    mtl::CommandBuffer cb = queue.commandBuffer();
    mtl::RenderCommandEncoder e = cb.renderCommandEncoder(pass);
    e.setVertexBuffer(records, 4, 1);
    e.setVertexBuffers(&other, nullptr, mtl::Range{3, 1});
    const uint8_t constants[3] = {1, 2, 3};
    e.setVertexBytes(constants, sizeof(constants), 0);
    e.drawIndexedPrimitives(3, 6, 0, indices, 0, 40, 0, 5);
    bytes[4] = 99; // after the draw: the first draw keeps what it read
    e.setVertexBufferOffset(12, 1);
    e.setVertexBuffers(nullptr, nullptr, mtl::Range{3, 1}); // slot 3 unbound
    e.drawPrimitives(3, 0, 3, 2, 1);
    e.setVertexBufferOffset(0, 7); // nothing at 7: refused
    EXPECT_EQ(mtl::KitRefusalCount(), 1);
    e.drawIndexedPrimitivesIndirect(3, 0, indices, 0, indirect, 20);
    mtl::KitSetRecordDraws(false);
    e.drawPrimitives(3, 0, 3, 9, 0); // not listed
    EXPECT_EQ(records.retainCount(), 2) << "held by the encoder while it records";
    e.endEncoding();
    // The recorded draws still exist at this point, so the buffer pointers they list are plain
    // addresses that keep nothing alive.
    EXPECT_EQ(records.retainCount(), 1) << "an ended encoder holds no buffer";
    cb.commit();
    cb.waitUntilCompleted();

    const std::vector<mtl::RecordedDraw> draws = e.recordedDraws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].selector, "drawIndexedPrimitives");
    EXPECT_EQ(draws[0].instanceCount, 40u);
    EXPECT_EQ(draws[0].baseInstance, 5u);
    // Entries run in slot order and empty slots are left out: 0, 1 and 3 here.
    ASSERT_EQ(draws[0].vertexBuffers.size(), 3u);
    EXPECT_EQ(draws[0].vertexBuffers[0].index, 0u);
    // Bytes set inline have no buffer behind them, so the entry has a null object and only the
    // copied data.
    EXPECT_EQ(draws[0].vertexBuffers[0].object, nullptr);
    EXPECT_EQ(draws[0].vertexBuffers[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(draws[0].vertexBuffers[1].index, 1u);
    EXPECT_EQ(draws[0].vertexBuffers[1].object, records.Get());
    EXPECT_EQ(draws[0].vertexBuffers[1].offset, 4u);
    std::vector<uint8_t> fromFour;
    // From offset 4 to the end of the 16-byte buffer: twelve values, 14 to 25. The first is still
    // 14 although that byte was changed to 99 after the draw.
    for (uint8_t i = 4; i < 16; ++i)
        fromFour.push_back(uint8_t(10 + i));
    EXPECT_EQ(draws[0].vertexBuffers[1].bytes, fromFour);
    EXPECT_EQ(draws[0].vertexBuffers[2].index, 3u);
    EXPECT_EQ(draws[0].vertexBuffers[2].object, other.Get());
    EXPECT_EQ(draws[0].vertexBuffers[2].bytes.size(), 8u);

    EXPECT_EQ(draws[1].selector, "drawPrimitives");
    EXPECT_EQ(draws[1].instanceCount, 2u);
    EXPECT_EQ(draws[1].baseInstance, 1u);
    ASSERT_EQ(draws[1].vertexBuffers.size(), 2u);
    EXPECT_EQ(draws[1].vertexBuffers[1].offset, 12u);
    // Offset 12 leaves 16 - 12 = 4 bytes, starting at 10 + 12 = 22. Slot 3 was unbound before this
    // draw, so two entries remain.
    EXPECT_EQ(draws[1].vertexBuffers[1].bytes, (std::vector<uint8_t>{22, 23, 24, 25}));

    // The indirect draw's instances come from its arguments.
    EXPECT_EQ(draws[2].selector, "drawIndexedPrimitivesIndirect");
    EXPECT_EQ(draws[2].instanceCount, 7u);
    EXPECT_EQ(draws[2].baseInstance, 2u);
    ASSERT_EQ(draws[2].vertexBuffers.size(), 2u);
    EXPECT_EQ(draws[2].vertexBuffers[1].object, records.Get());
    EXPECT_EQ(draws[2].vertexBuffers[1].bytes.size(), 4u);
    EXPECT_EQ(draws[2].vertexBuffers[0].bytes, (std::vector<uint8_t>{1, 2, 3}));

    // The reset turns the recording off again.
    mtl::KitSetRecordDraws(true);
    mtl::KitReset();
    EXPECT_FALSE(mtl::KitRecordsDraws());
    // The reset also made the kit absent; this restores the enabled state that SetUp left, before
    // TearDown runs.
    mtl::KitSetEnabled(true);
}
} // namespace
