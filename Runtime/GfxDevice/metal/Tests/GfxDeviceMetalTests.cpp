// The Metal device over the kit: creation and its absence, the frame and its semaphore, passes and
// their load and store actions, render surfaces and the presented frames.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/ActiveColorGamut.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/metal/MetalSurfaces.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Tests/LogCapture.h"

namespace
{
// The kit keeps process-wide state (its switches, the GPU thread, the class slots) from its first
// use on: make it once before the tests, so each test's memory check sees only its own.
class MetalKitWarmUp : public ::testing::Environment
{
public:
    // Runs one whole device life, from creation through a clear and a present to shutdown, so that
    // the paths the tests use have made their lasting state beforehand.
    void SetUp() override
    {
        mtl::KitReset();
        mtl::KitSetEnabled(true);
        if (GfxDeviceMetal* device = MakeMetalDevice())
        {
            // The clear opens a pass on the back buffer, so the present that follows takes a
            // drawable; an empty frame would leave that path cold.
            device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
            device->PresentFrame();
            DeleteWithLabel(device, kMemGfxDevice);
        }
        // Runs even if no device was made, and after the device is deleted, the same order as the
        // fixture's TearDown.
        ShutdownMetalRendering();
        mtl::KitReset();
    }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so the pointer is just a way to get the call made.
const ::testing::Environment* const g_WarmUp = ::testing::AddGlobalTestEnvironment(new MetalKitWarmUp());

// Enables the kit but makes no device: tests call Make themselves, so they can first change the
// profile, hide classes or turn the kit off again.
class MetalDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::KitReset();
        mtl::KitSetEnabled(true);
    }
    void TearDown() override
    {
        // Null when the test made no device or has already deleted its own.
        if (device != nullptr)
            DeleteWithLabel(device, kMemGfxDevice);
        device = nullptr;
        // A test's FrameSink is a local of its body and is gone by now, so the registered address
        // is dropped here.
        SetMetalFrameSink(nullptr);
        ShutdownMetalRendering();
        mtl::KitReset();
    }
    void Make(const mtl::DeviceProfile& profile = mtl::DeviceProfile())
    {
        // Capabilities and formats are settled while the device is created, so the profile must be
        // set first.
        mtl::KitSetDeviceProfile(profile);
        device = MakeMetalDevice();
        ASSERT_NE(device, nullptr);
    }
    // Makes a colour or a depth surface with the same arguments. `dimension` is 2 for a 2D
    // texture, 3 for a volume and 4 for a cube. `format` is a render texture format, translated to
    // a graphics format for colour and passed on unchanged for depth. The caller destroys the
    // surface.
    RenderSurfaceMetal* Surface(bool color, int width, int height, int samples, int dimension, uint32_t flags,
                                int format)
    {
        RenderSurfaceBase* s =
            color ? device->CreateRenderColorSurface(1, width, height, samples, 1, dimension,
                                                     GetGraphicsFormatForRenderTextureFormat(format, false),
                                                     flags)
                  : device->CreateRenderDepthSurface(1, width, height, samples, dimension, format, flags);
        return MetalSurface(s);
    }
    // One colour target with an optional depth target. Load and store actions keep their defaults,
    // and tests that need others change the returned setup before binding it.
    RenderTargetSetup Targets(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        return setup;
    }
    // Reads the descriptor of the current pass, so a Clear or MetalEnsurePass must come first;
    // setting the targets alone opens no pass.
    mtl::RenderPassAttachmentDescriptor Attachment0()
    {
        return device->CommandState().passDescriptor.colorAttachment(0);
    }

    // Owned by the fixture. A test that deletes it must set it back to null, or TearDown would
    // delete it twice.
    GfxDeviceMetal* device = nullptr;
};

TEST_F(MetalDevice, AbsentKitGivesNoDeviceAndLeavesNoState)
{
    // Undoes the enabling done by SetUp, which leaves the kit absent.
    mtl::KitReset();
    LogCapture capture;
    EXPECT_EQ(MakeMetalDevice(), nullptr);
    EXPECT_EQ(GetGfxDeviceMetal(), nullptr);
    EXPECT_FALSE(IsMetalRenderingInitialized());
    EXPECT_FALSE(GetAppMetalDevice());
    // Creation gives up before the capabilities are looked at, so their log line must not appear.
    EXPECT_EQ(capture.Count("Initializing Metal device caps"), 0u);
}

TEST_F(MetalDevice, CreationFillsTheCapabilitiesAndStartsTheFirstFrame)
{
    // The capture starts before Make because the line it looks for is logged during creation.
    LogCapture capture;
    Make();
    EXPECT_EQ(capture.Count("Initializing Metal device caps: Apple A11 GPU"), 1u);
    EXPECT_EQ(GetGfxDeviceMetal(), device);
    EXPECT_EQ(device->GetRenderer(), GfxDeviceRenderer::Metal);
    EXPECT_EQ(GetGraphicsCaps().renderer, GfxDeviceRenderer::Metal);
    // The first command buffer is there before anything is drawn.
    EXPECT_TRUE(device->CommandState().commandBuffer);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), &device->BackBufferColor());
    // Starting the first frame takes no slot from the semaphore; slots are taken when frames end.
    EXPECT_EQ(device->FrameSemaphore().GetCount(), kMetalMaxFramesInFlight);
}

// The device asks the active colour gamut for its default formats: wide colour (gamut 3 first in the
// list, the system able to show it, the layer's extended-range formats) or plain 8-bit.
TEST_F(MetalDevice, TheDefaultFormatsFollowTheActiveColorGamut)
{
    // Static because the check below is a lambda without captures, passed as a function pointer:
    // it can read a static local but not an automatic one.
    static bool systemWide = false;
    SetColorGamutSettingsSources(
        [](const int32_t*& gamuts, size_t& count)
        {
            // Static storage, since the caller receives a pointer to the array and reads it after
            // the lambda has returned.
            static const int32_t list[] = {3, 0};
            gamuts = list;
            count = 2;
            return true;
        },
        nullptr);
    // The gamut list is the same in both rounds; this answer is what changes between them.
    SetColorGamutOperatingSystemCheck([] { return systemWide; });
    for (const bool wide : {false, true})
    {
        SCOPED_TRACE(wide ? "wide-colour system" : "plain system");
        systemWide = wide;
        Make();
        // True in both rounds: what the device can do does not by itself turn wide colour on. The
        // active gamut, checked next, also needs the system's consent.
        EXPECT_TRUE(GetGraphicsCaps().hasWideColorGamut) << "the default profile's system version is 11.0";
        EXPECT_EQ(IsActiveColorGamutWide(), wide);
        // Entry 0 goes from 4 to 83 and entry 1 from 8 to 84 when the wide gamut is active.
        EXPECT_EQ(GetGraphicsCaps().defaultFormats[0], wide ? 83 : 4);
        EXPECT_EQ(GetGraphicsCaps().defaultFormats[1], wide ? 84 : 8);
        // The same steps as TearDown, followed by those of SetUp, so that the next Make chooses
        // its formats from scratch. After the last round the device is null, which TearDown
        // accepts.
        DeleteWithLabel(device, kMemGfxDevice);
        device = nullptr;
        ShutdownMetalRendering();
        mtl::KitReset();
        mtl::KitSetEnabled(true);
    }
    // Both hooks are process-wide and would otherwise reach the devices of later tests.
    SetColorGamutSettingsSources(nullptr, nullptr);
    SetColorGamutOperatingSystemCheck(nullptr);
}

TEST_F(MetalDevice, PresentedClearReachesTheFrameSink)
{
    Make();
    FrameSink sink(4);
    SetMetalFrameSink(&sink);
    device->Clear(7, ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 1.0f, 0);
    // Clear opens the pass at once and becomes its load action; no draw is needed.
    ASSERT_TRUE(device->CommandState().passOpen);
    EXPECT_EQ(Attachment0().loadAction(), mtl::LoadActionClear);
    EXPECT_TRUE(device->CommandState().passTargetsBackBuffer);
    device->PresentFrame();
    // Frames reach the sink from the kit's GPU thread, so the count means something only once that
    // thread is idle.
    ASSERT_TRUE(mtl::KitWaitIdle());
    ASSERT_EQ(sink.FrameCount(), 1u);
    const FrameImage* frame = sink.Recent();
    ASSERT_NE(frame, nullptr);
    // Each channel is scaled by 255 and rounded, red in the top byte: 0.1 gives 25.5, so 26 or
    // 0x1A; 0.2 gives 51 or 0x33; 0.4 gives 102 or 0x66; alpha 1 gives 0xFF.
    EXPECT_EQ(frame->PixelAt(5, 5), 0x1A3366FFu); // (26, 51, 102, 255)
    // The kit counts the calls it refuses and keeps the last reason, which is printed on failure.
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}

TEST_F(MetalDevice, FrameThatNeverDrawsTheBackBufferTakesNoDrawable)
{
    Make();
    // Two frames with no pass at all: presenting by itself does not ask for a drawable.
    device->PresentFrame();
    device->PresentFrame();
    ASSERT_TRUE(mtl::KitWaitIdle());
    EXPECT_EQ(MetalDrawablesTaken(), 0u);
    device->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // A second clear in the same frame must go on with the drawable the first one took.
    device->Clear(1, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    device->PresentFrame();
    ASSERT_TRUE(mtl::KitWaitIdle());
    EXPECT_EQ(MetalDrawablesTaken(), 1u); // once per frame, however many passes
}

TEST_F(MetalDevice, FrameWithoutCommandBufferStillSignals)
{
    Make();
    // Sends off the current command buffer without starting another, so the frame end below finds
    // none.
    device->FlushCommands();
    ASSERT_FALSE(device->CommandState().commandBuffer);
    device->MetalFrameEnd();
    // With no command buffer there is no GPU completion to give the slot back, so the frame end
    // has to do it itself. A slot lost here would lower the count for good and in time block the
    // device.
    EXPECT_EQ(device->FrameSemaphore().GetCount(), kMetalMaxFramesInFlight);
}

TEST_F(MetalDevice, FifthFrameWaitsForTheHeldGpu)
{
    Make();
    // While held, the GPU completes nothing, so no slot comes back. Four frames take the count
    // down to 0 and the fifth to -1, where it waits.
    mtl::KitHoldGPU(true);
    std::atomic<int> presented{0};
    // Presented from another thread because the fifth call blocks, and this thread has to stay
    // free to let the GPU go.
    std::thread frames(
        [&]
        {
            for (int i = 0; i < 5; ++i)
            {
                device->PresentFrame();
                presented.fetch_add(1);
            }
        });
    // The fifth frame end blocks in the semaphore: one waiter.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls until the count drops below zero. The deadline turns a semaphore that does not block
    // into a failed check instead of an endless loop.
    while (device->FrameSemaphore().GetCount() >= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A negative count is the number of waiters. These are EXPECT checks on purpose: an early
    // return here would skip the join, and destroying a joinable std::thread ends the process.
    EXPECT_EQ(device->FrameSemaphore().GetCount(), -1);
    // The counter is raised after PresentFrame returns, so the blocked fifth frame is not in it
    // yet.
    EXPECT_EQ(presented.load(), 4);
    // Must come before the join, since the fifth frame cannot finish until the GPU completes an
    // earlier one.
    mtl::KitHoldGPU(false);
    frames.join();
    EXPECT_EQ(presented.load(), 5);
    ASSERT_TRUE(mtl::KitWaitIdle());
    // The counter already stands at the frame that is open now, so the last completed one is the
    // frame before it.
    EXPECT_EQ(MetalLastCompletedFrame(), MetalFrameCounter() - 1);
}

TEST_F(MetalDevice, IdenticalTargetsOpenOnePass)
{
    Make();
    RenderSurfaceMetal* color = Surface(true, 16, 16, 1, 2, 0, 7);
    ASSERT_NE(color, nullptr);
    ASSERT_TRUE(color->texture);
    // Read before the first switch, so that the check below sees one switch for two calls.
    const uint32_t switches = device->GetFrameStats().renderTargetSwitches;
    device->SetRenderTargets(Targets(color));
    device->MetalEnsurePass();
    // Read once the pass is open, so that a buffer made for the first pass is not counted against
    // the second call.
    const uint64_t buffersBefore = device->CommandState().commandBuffersMade;
    const mtl::RenderCommandEncoder encoder = device->CommandState().renderEncoder;
    // The same setup again: the open encoder has to carry on. Ending it would cost a store and a
    // load of the target for nothing.
    device->SetRenderTargets(Targets(color));
    device->MetalEnsurePass();
    EXPECT_EQ(device->CommandState().renderEncoder, encoder);
    EXPECT_EQ(device->GetFrameStats().renderTargetSwitches, switches + 1);
    EXPECT_EQ(device->CommandState().commandBuffersMade, buffersBefore);
    EXPECT_EQ(Attachment0().texture(), color->texture);
    // No clear was asked for, so the existing contents are loaded.
    EXPECT_EQ(Attachment0().loadAction(), mtl::LoadActionLoad);
    RenderSurfaceBase* base = color;
    // Binds the back buffer first, so that the surface is no longer an active target when it is
    // destroyed.
    device->SetRenderTargets(Targets(&device->BackBufferColor(), &device->BackBufferDepth()));
    device->DestroyRenderSurface(base);
}

// Discarding a surface makes its next load don't care; only where it is bound does its store action
// in the active targets become don't care too (colour and depth alike).
TEST_F(MetalDevice, DiscardingMarksTheBoundSurfacesStoreDontCare)
{
    Make();
    RenderSurfaceMetal* bound = Surface(true, 16, 16, 1, 2, 0, 7);
    RenderSurfaceMetal* unbound = Surface(true, 16, 16, 1, 2, 0, 7);
    RenderSurfaceMetal* depth = Surface(false, 16, 16, 1, 2, 0, 2);
    ASSERT_NE(bound, nullptr);
    ASSERT_NE(unbound, nullptr);
    ASSERT_NE(depth, nullptr);
    RenderTargetSetup setup = Targets(bound, depth);
    // Both start as Store, so that a change to DontCare shows up.
    setup.colorStoreAction[0] = kStoreActionStore;
    setup.depthStoreAction = kStoreActionStore;
    device->SetRenderTargets(setup);

    // The steps build on one another and must stay in this order. The unbound surface changes
    // neither store action, the bound colour changes the colour one, and the depth step then
    // expects colour still at DontCare from the step before.
    const struct
    {
        RenderSurfaceBase* surface;
        int colorStore, depthStore;
    } steps[] = {
        {unbound, kStoreActionStore, kStoreActionStore},
        {bound, kStoreActionDontCare, kStoreActionStore},
        {depth, kStoreActionDontCare, kStoreActionDontCare},
    };
    for (const auto& step : steps)
    {
        RenderSurfaceBase* surface = step.surface;
        device->DiscardContents(surface);
        // Holds for the unbound surface too: the load action belongs to the surface, the store
        // actions to the active targets.
        EXPECT_EQ(step.surface->loadAction, kLoadActionDontCare);
        EXPECT_EQ(device->ActiveTargets().colorStoreAction[0], step.colorStore);
        EXPECT_EQ(device->ActiveTargets().depthStoreAction, step.depthStore);
    }
    RenderSurfaceBase* none = nullptr;
    device->DiscardContents(none); // nothing to mark

    device->SetRenderTargets(Targets(&device->BackBufferColor(), &device->BackBufferDepth()));
    for (RenderSurfaceBase* s : {static_cast<RenderSurfaceBase*>(bound), static_cast<RenderSurfaceBase*>(unbound),
                                 static_cast<RenderSurfaceBase*>(depth)})
        device->DestroyRenderSurface(s);
}

TEST_F(MetalDevice, ResolveOnlyWithoutStoreAndResolveRendersSingleSampled)
{
    mtl::DeviceProfile profile;
    profile.name = "Apple A8 GPU";
    // These feature sets leave out the family 3 v2 features, which the assertion after Make
    // confirms.
    profile.featureSets = {0, 1, 5};
    Make(profile);
    ASSERT_FALSE(GetGraphicsCapsMetal().hasFamily3v2Features);
    RenderSurfaceMetal* color = Surface(true, 8, 8, 4, 2, 0, 7);
    ASSERT_TRUE(color->texture && color->resolveTexture);
    EXPECT_EQ(color->texture.sampleCount(), 4u);
    // Set after creation, so the surface has both its multisampled and its resolve texture and the
    // pass has to choose between them.
    color->metalFlags = kMetalSurfaceResolveOnly;
    device->SetRenderTargets(Targets(color));
    device->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // The pass draws straight into the single-sampled texture and stores it, so there is nothing
    // left to resolve and the attachment has no resolve texture.
    EXPECT_EQ(Attachment0().texture(), color->resolveTexture);
    EXPECT_FALSE(Attachment0().resolveTexture());
    EXPECT_EQ(Attachment0().storeAction(), mtl::StoreActionStore);
    RenderSurfaceBase* base = color;
    device->SetRenderTargets(Targets(&device->BackBufferColor(), &device->BackBufferDepth()));
    device->DestroyRenderSurface(base);
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}

TEST_F(MetalDevice, MultisampledTargetResolvesAtTheEndOfThePass)
{
    Make();
    RenderSurfaceMetal* color = Surface(true, 4, 4, 4, 2, 0, 7);
    RenderTargetSetup setup = Targets(color);
    setup.colorStoreAction[0] = kStoreActionResolve;
    device->SetRenderTargets(setup);
    device->Clear(1, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
    // Metal allows an unknown store action while the pass is open but wants the real one before
    // encoding ends.
    EXPECT_EQ(Attachment0().storeAction(), mtl::StoreActionUnknown); // deferred on this family
    // Ends the pass, which is when the resolve is carried out.
    device->FlushCommands();
    ASSERT_TRUE(mtl::KitWaitIdle());
    uint32_t texel = 0;
    // Reads the one texel at (3, 3), the far corner of the 4 by 4 target, through the CPU; the GPU
    // has to be idle first.
    color->resolveTexture.getBytes(&texel, 4, 4, mtl::Region::Make2D(3, 3, 1, 1), 0, 0);
    // Magenta is stored as the bytes FF 00 FF FF, which a little-endian read turns into
    // 0xFFFF00FF. Red and blue are equal, so their order in the format does not matter.
    EXPECT_EQ(texel, 0xFFFF00FFu);
    RenderSurfaceBase* base = color;
    device->SetRenderTargets(Targets(&device->BackBufferColor(), &device->BackBufferDepth()));
    device->DestroyRenderSurface(base);
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}

TEST_F(MetalDevice, CubeFacesClampAndVolumesUseTheDepthPlane)
{
    Make();
    RenderSurfaceMetal* cube = Surface(true, 8, 8, 1, 4, 0, 7);
    ASSERT_TRUE(cube->texture);
    // Faces are clamped to 0 to 5: -3 becomes slice 0, 2 stays, 9 becomes slice 5.
    const struct
    {
        int face;
        uint32_t slice;
    } cases[] = {{-3, 0}, {2, 2}, {9, 5}};
    for (const auto& c : cases)
    {
        RenderTargetSetup setup = Targets(cube);
        setup.cubemapFace = c.face;
        // The cube stays the same and the face changes, which must count as different targets and
        // open a pass on the new slice.
        device->SetRenderTargets(setup);
        device->MetalEnsurePass();
        EXPECT_EQ(Attachment0().slice(), c.slice) << "face " << c.face;
    }
    RenderSurfaceBase* base = cube;
    device->SetRenderTargets(Targets(&device->BackBufferColor(), &device->BackBufferDepth()));
    device->DestroyRenderSurface(base);
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}

TEST_F(MetalDevice, AutomaticMipsAreMadeWhenThePassEnds)
{
    Make();
    RenderSurfaceMetal* color = Surface(true, 8, 8, 1, 2, kMetalSurfaceMipmapped | kMetalSurfaceAutoMips, 7);
    // 8 by 8 halves to 4, 2 and 1, which makes four levels.
    ASSERT_EQ(color->texture.mipmapLevelCount(), 4u);
    device->SetRenderTargets(Targets(color));
    device->Clear(1, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    // Nothing asks for the mips by name; ending the pass is what makes them.
    device->FlushCommands();
    ASSERT_TRUE(mtl::KitWaitIdle());
    uint32_t texel = 0;
    // Level 3 is the single-texel end of the chain. The clear wrote level 0 alone, so green here
    // shows that the levels between were filled.
    color->texture.getBytes(&texel, 4, 4, mtl::Region::Make2D(0, 0, 1, 1), 3, 0);
    EXPECT_EQ(texel, 0xFF00FF00u);
    RenderSurfaceBase* base = color;
    device->SetRenderTargets(Targets(&device->BackBufferColor(), &device->BackBufferDepth()));
    device->DestroyRenderSurface(base);
}

TEST_F(MetalDevice, PassFormatIndexGrowsWithNewShapesOnly)
{
    Make();
    RenderSurfaceMetal* a = Surface(true, 8, 8, 1, 2, 0, 7);
    RenderSurfaceMetal* b = Surface(true, 8, 8, 1, 2, 0, 7);
    // The same as the other two but for the format, which is enough to make a new shape.
    RenderSurfaceMetal* hdr = Surface(true, 8, 8, 1, 2, 0, 2);
    device->SetRenderTargets(Targets(a));
    device->MetalEnsurePass();
    // Valid once a pass has been opened for the targets, hence the MetalEnsurePass before it.
    const uint16_t first = device->CurrentPassFormatIndex();
    const size_t count = device->PassFormatCount();
    device->SetRenderTargets(Targets(b));
    device->MetalEnsurePass();
    // Another surface of the same format and sample count shares the entry: the index follows the
    // shape, not the texture.
    EXPECT_EQ(device->CurrentPassFormatIndex(), first);
    EXPECT_EQ(device->PassFormatCount(), count);
    device->SetRenderTargets(Targets(hdr));
    device->MetalEnsurePass();
    // New shapes are appended, so the new index equals the old count: with two entries known, the
    // new one gets index 2 and the count becomes 3.
    EXPECT_EQ(device->CurrentPassFormatIndex(), count);
    EXPECT_EQ(device->PassFormatCount(), count + 1);
    device->SetRenderTargets(Targets(&device->BackBufferColor(), &device->BackBufferDepth()));
    for (RenderSurfaceMetal* s : {a, b, hdr})
    {
        RenderSurfaceBase* base = s;
        device->DestroyRenderSurface(base);
    }
}

// Depth and stencil descriptions key on their fields: reserved bytes left over from a fill do not
// make another state object, a field that differs does.
TEST_F(MetalDevice, DepthAndStencilStatesIgnoreTheirReservedBytes)
{
    Make();
    GfxDepthState depth;
    depth.depthFunc = 2;
    GfxDepthState filledDepth = depth;
    // Fills the reserved bytes alone, so the two descriptions differ in memory but not in meaning.
    // Comparing or hashing the raw bytes would make a second state.
    std::memset(filledDepth.reserved, 0xA5, sizeof(filledDepth.reserved));
    DeviceDepthState* d = device->CreateDepthState(depth);
    EXPECT_EQ(device->CreateDepthState(filledDepth), d);
    // A real field now differs from the first description, so sharing the state would be wrong.
    filledDepth.depthWrite = false;
    EXPECT_NE(device->CreateDepthState(filledDepth), d);

    GfxStencilState stencil;
    stencil.enabled = true;
    stencil.backFailOp = 3;
    GfxStencilState filledStencil = stencil;
    filledStencil.reserved = 0x5A;
    DeviceStencilState* st = device->CreateStencilState(stencil);
    EXPECT_EQ(device->CreateStencilState(filledStencil), st);
    // One field on the back side is enough; the key has to cover both faces.
    filledStencil.backZFailOp = 1;
    EXPECT_NE(device->CreateStencilState(filledStencil), st);
}

TEST_F(MetalDevice, NullStatesKeepTheCurrentOnesAndUnchangedModesMarkNothing)
{
    Make();
    GfxRasterState raster;
    DeviceRasterState* r = device->CreateRasterState(raster);
    // Equal descriptions give the same pointer, so callers can compare states by address.
    EXPECT_EQ(device->CreateRasterState(raster), r);
    device->SetRasterState(r);
    device->SetRasterState(nullptr);
    EXPECT_EQ(device->CurrentRasterState(), r);
    GfxDepthState depth;
    DeviceDepthState* d = device->CreateDepthState(depth);
    device->SetDepthState(d);
    device->SetDepthState(nullptr);
    EXPECT_EQ(device->CurrentDepthState(), d);
    GfxStencilState stencil;
    DeviceStencilState* st = device->CreateStencilState(stencil);
    device->SetStencilState(st, 3);
    // A null state cancels the whole call: the reference 7 is dropped with it and the 3 set before
    // stays.
    device->SetStencilState(nullptr, 7);
    EXPECT_EQ(device->CurrentStencilState(), st);
    EXPECT_EQ(device->CurrentStencilRef(), 3);
    // The calls above may have left dirty marks, which would hide what the next call does.
    device->ClearDirtyForTests();
    // False is the mode already in force, so nothing needs to be sent again.
    device->SetUserBackfaceMode(false);
    EXPECT_FALSE(device->IsRasterDirty());
    EXPECT_FALSE(device->IsDepthStencilDirty());
    // A real change marks both the raster and the depth-stencil state, so the next draw sets both
    // anew.
    device->SetUserBackfaceMode(true);
    EXPECT_TRUE(device->IsRasterDirty());
    EXPECT_TRUE(device->IsDepthStencilDirty());
}

TEST_F(MetalDevice, MissingDescriptorClassesMakeNoPass)
{
    // Before Make, because the class slots are filled during creation.
    mtl::KitSetMissingClasses({"MTLRenderPassDescriptor"});
    Make();
    // The one hidden class leaves its own slot empty and does not disturb the others.
    EXPECT_FALSE(MetalClass(MetalClassSlot::RenderPassDescriptor));
    EXPECT_TRUE(MetalClass(MetalClassSlot::TextureDescriptor));
    device->Clear(1, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    // Without a descriptor no encoder can be opened, so the clear has to be dropped quietly and
    // leave the state empty.
    EXPECT_FALSE(device->CommandState().renderEncoder);
    EXPECT_FALSE(device->CommandState().passDescriptor);
    // The frame still goes out (its drawable was asked for), and nothing touched memory it should not.
    device->PresentFrame();
    ASSERT_TRUE(mtl::KitWaitIdle());
    EXPECT_EQ(MetalPresentedFrameCount(), 1u);
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
    // The slots outlive the device: fill them again as the other tests expect them.
    mtl::KitSetMissingClasses({});
    MetalLookUpClasses();
}

TEST_F(MetalDevice, GraphicsJobsDeviceRefusesBuffers)
{
    Make();
    LogCapture capture;
    // The qualified calls below bypass virtual dispatch, so the base class's own versions run
    // instead of the full device's overrides.
    GfxDeviceMetalBase& base = *device;
    EXPECT_EQ(base.GfxDeviceMetalBase::CreateBuffer(GfxBufferDesc()), nullptr);
    // Null arguments are enough, since the base refuses with an error before it uses them.
    base.GfxDeviceMetalBase::InitializeBuffer(nullptr, nullptr, 0);
    base.GfxDeviceMetalBase::DeleteBuffer(nullptr);
    EXPECT_EQ(capture.Count("Can't allocate buffers from graphics jobs"), 1u);
    EXPECT_EQ(capture.Count("Can't initialize buffers from graphics jobs"), 1u);
    EXPECT_EQ(capture.Count("Can't delete buffers from graphics jobs"), 1u);
}

// ---- Surfaces ----

TEST_F(MetalDevice, MultisampledColourSurfaceGetsALabelledResolveTexture)
{
    Make();
    RenderSurfaceMetal* color = Surface(true, 8, 8, 4, 2, 0, 7);
    // The 4 samples go into a multisampled texture that is drawn to, with a plain 2D texture of
    // one sample beside it for the result.
    EXPECT_EQ(color->texture.textureType(), mtl::TextureType2DMultisample);
    EXPECT_EQ(color->resolveTexture.textureType(), mtl::TextureType2D);
    EXPECT_EQ(color->resolveTexture.sampleCount(), 1u);
    // The resolve texture takes its name from the surface's texture when it is made, so the label
    // is set first.
    color->texture.setLabel("Shadow");
    // Multisampled like the surface's own texture; MetalCreateResolveTexture is handed this
    // description and not a single-sampled one.
    mtl::TextureDescriptor d = mtl::TextureDescriptor::texture2DDescriptor(70, 8, 8, false);
    d.setTextureType(mtl::TextureType2DMultisample);
    d.setSampleCount(4);
    d.setUsage(mtl::TextureUsageRenderTarget);
    EXPECT_EQ(MetalCreateResolveTexture(*color, d).label(), "Shadow resolved");
    RenderSurfaceBase* base = color;
    device->DestroyRenderSurface(base);
}

// Back-buffer records keep the description's flag; a back buffer's texture enters the table under
// the surface's ID or a new one; multisampled surfaces new in their slot lose their Metal flags.
TEST_F(MetalDevice, BackBufferRecordsTexturesAndMultisampleFlags)
{
    Make();
    MetalSurfaceDescription description;
    description.width = 8;
    description.height = 4;
    description.flag = 3;
    // Null for the surface asks for a new record; passing none keeps the test apart from the
    // device's own back buffer.
    RenderSurfaceMetal* back =
        MetalSetupBackBufferSurface(*device, nullptr, kNoTextureID, description, 0, 2, true);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->descFlag, 3);
    EXPECT_EQ(back->width, 8);
    EXPECT_EQ(MetalRegisterBackBufferTexture(*device, back, mtl::Texture()), kNoTextureID) << "no texture";
    mtl::Texture texture =
        GetAppMetalDevice().newTexture(mtl::TextureDescriptor::texture2DDescriptor(80, 8, 4, false));
    // Counted after the call with an empty texture, so the one entry added next is the real
    // registration.
    const size_t entries = MetalTextureEntryCount();
    const TextureID id = MetalRegisterBackBufferTexture(*device, back, texture);
    EXPECT_NE(id, kNoTextureID);
    EXPECT_EQ(back->textureID, id);
    EXPECT_EQ(MetalTextureEntryCount(), entries + 1) << "entered in the table";
    // Registering again, as happens when a new texture arrives for the same surface, updates the
    // entry under the known ID and does not add one.
    EXPECT_EQ(MetalRegisterBackBufferTexture(*device, back, texture), id) << "the surface keeps its ID";
    EXPECT_EQ(MetalTextureEntryCount(), entries + 1);
    RenderSurfaceBase* backBase = back;

    RenderSurfaceMetal* msaa = Surface(true, 8, 8, 4, 2, 0, 7);
    RenderSurfaceMetal* single = Surface(true, 8, 8, 1, 2, 0, 7);
    RenderTargetSetup previous;
    previous.colorCount = 1;
    previous.color[0] = msaa;
    // Slot 0 holds the same multisampled surface before and after; slot 1 is new and
    // single-sampled. The reset must touch neither unless it is forced.
    RenderTargetSetup next = previous;
    next.colorCount = 2;
    next.color[1] = single;
    MetalSetSurfaceMetalFlags(*msaa, 4);
    MetalSetSurfaceMetalFlags(*single, 4);
    MetalResetMultisampleFlags(next, previous, false);
    EXPECT_EQ(msaa->metalFlags, 4u) << "in the same slot as before";
    EXPECT_EQ(single->metalFlags, 4u) << "single-sampled surfaces keep theirs";
    MetalResetMultisampleFlags(next, previous, true);
    EXPECT_EQ(msaa->metalFlags, 0u) << "forced";
    // Set again because the forced reset has just cleared them.
    MetalSetSurfaceMetalFlags(*msaa, 4);
    RenderTargetSetup none;
    // Here `previous` is passed as the new setup and an empty one as the old, so the multisampled
    // surface counts as new in slot 0.
    MetalResetMultisampleFlags(previous, none, false);
    EXPECT_EQ(msaa->metalFlags, 0u) << "new in its slot";
    RenderSurfaceBase* msaaBase = msaa;
    RenderSurfaceBase* singleBase = single;
    device->DestroyRenderSurface(msaaBase);
    device->DestroyRenderSurface(singleBase);
    // A back-buffer record is not destroyed as a target: its texture and record go by hand.
    MetalTextureDelete(id);
    // The platform part is released first, while the record still exists; the record itself goes
    // after it.
    device->DestroyRenderSurfacePlatform(backBase);
    device->DeallocRenderSurface(backBase);
    ResetTextureIDPool(); // the generator's storage stays otherwise
}

TEST_F(MetalDevice, MemorylessSurfaceResolvesIntoPrivateStorage)
{
    Make();
    RenderSurfaceMetal* color = Surface(true, 8, 8, 2, 2, kMetalSurfaceMemoryless, 7);
    // Memoryless contents do not outlast the pass, so the resolve texture needs real storage to
    // keep the result.
    EXPECT_EQ(color->texture.storageMode(), mtl::StorageModeMemoryless);
    EXPECT_EQ(color->resolveTexture.storageMode(), mtl::StorageModePrivate);
    RenderSurfaceBase* base = color;
    device->DestroyRenderSurface(base);
}

TEST_F(MetalDevice, DepthWithStencilGetsASeparateStencilTexture)
{
    Make();
    // Asked for as a volume (dimension 3), with 2 samples and a width unlike its height, so that
    // each of these can be followed into the textures below.
    RenderSurfaceMetal* depth = Surface(false, 16, 8, 2, 3, 0, 2);
    ASSERT_TRUE(depth->texture && depth->resolveTexture);
    EXPECT_EQ(depth->dimension, 2); // a volume depth surface is made 2D
    EXPECT_EQ(depth->texture.pixelFormat(), mtl::PixelFormatDepth32Float);
    // On a depth surface `resolveTexture` holds the stencil plane and is not a resolve target,
    // which is why it has 2 samples like the depth texture.
    EXPECT_EQ(depth->resolveTexture.pixelFormat(), mtl::PixelFormatStencil8);
    EXPECT_EQ(depth->resolveTexture.width(), 16u);
    EXPECT_EQ(depth->resolveTexture.sampleCount(), 2u);
    EXPECT_EQ(MetalSurfaceStencilFormat(depth), mtl::PixelFormatStencil8);
    RenderSurfaceBase* base = depth;
    device->DestroyRenderSurface(base);
}

TEST_F(MetalDevice, SampleCountsTheDeviceLacksBecomeFour)
{
    mtl::DeviceProfile profile;
    profile.sampleCounts = {1, 2, 4};
    Make(profile);
    // 3 is not in the list at all, and 8 has been left out of this profile; both fall back to 4.
    for (int asked : {3, 8})
    {
        RenderSurfaceMetal* color = Surface(true, 4, 4, asked, 2, 0, 7);
        EXPECT_EQ(color->texture.sampleCount(), 4u) << asked << " samples";
        RenderSurfaceBase* base = color;
        device->DestroyRenderSurface(base);
    }
}

TEST_F(MetalDevice, ResolveOnlyDepthWithoutDepthResolveGetsLabelledTwins)
{
    mtl::DeviceProfile profile;
    profile.featureSets = {0, 1, 5};
    Make(profile);
    // The record is filled in by hand so that MetalCreateSingleSampleDepth can be called alone,
    // with known labels on its two source textures.
    RenderSurfaceMetal* depth = MetalSurface(device->AllocRenderSurface(false));
    depth->width = depth->height = 8;
    depth->samples = 4;
    depth->dimension = 2;
    depth->metalFlags = kMetalSurfaceResolveOnly;
    depth->texture =
        GetAppMetalDevice().newTexture(mtl::TextureDescriptor::texture2DDescriptor(252, 8, 8, false));
    depth->texture.setLabel("Depth");
    depth->resolveTexture =
        GetAppMetalDevice().newTexture(mtl::TextureDescriptor::texture2DDescriptor(253, 8, 8, false));
    depth->resolveTexture.setLabel("Stencil");
    // Makes one single-sampled texture for depth and one for stencil, which take their labels from
    // `texture` and `resolveTexture`.
    MetalCreateSingleSampleDepth(*depth, 2);
    ASSERT_TRUE(depth->depthResolveTexture && depth->stencilResolveTexture);
    EXPECT_EQ(depth->depthResolveTexture.sampleCount(), 1u);
    EXPECT_EQ(depth->depthResolveTexture.label(), "Depth");
    EXPECT_EQ(depth->stencilResolveTexture.label(), "Stencil");
    // The record came straight from AllocRenderSurface, so it is handed back the same way and not
    // destroyed as a target.
    device->DeallocRenderSurface(depth);
}
} // namespace

// ---- The engine's selection ----

namespace
{
// Goes through the engine's own InitializeGfxDevice and leaves the kit off at the start, unlike
// the fixture above, so that the fallback can be seen first.
class MetalSelection : public ::testing::Test
{
protected:
    void SetUp() override { mtl::KitReset(); }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetMetalFrameSink(nullptr);
        ShutdownMetalRendering();
        // Empties the boot arguments; a -metal-kit left behind would start the next test's engine
        // on Metal.
        BootConfigInitFromArguments(nullptr, 0);
        // The threading mode is process-wide too, and the tests that use the device directly
        // expect Direct.
        SetGfxThreadingMode(GfxThreadingMode::Direct);
        mtl::KitReset();
    }
};

TEST_F(MetalSelection, AbsentKitFallsBackAndTheHostOptionStartsOnMetal)
{
    // Lasts to the end of the test, so both initialisations see one processor.
    ScopedGfxProcessorCount direct(1);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    // No OpenGL ES device is linked here: the fallback is the null device.
    EXPECT_EQ(GetGfxDevice().GetRenderer(), GfxDeviceRenderer::Null);
    EXPECT_EQ(GetSelectedRenderingAPI(), GfxRenderingAPI::None);
    EXPECT_FALSE(IsMetalRenderingInitialized());
    // The fallback device has to go before the engine can choose again.
    DestroyGfxDevice();

    const char* arguments[] = {"-metal-kit"};
    // Read during initialisation, so the option is set before the second InitializeGfxDevice; it
    // also takes the place of enabling the kit by hand.
    BootConfigInitFromArguments(arguments, 1);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    ASSERT_EQ(GetGfxDevice().GetRenderer(), GfxDeviceRenderer::Metal);
    EXPECT_EQ(GetSelectedRenderingAPI(), GfxRenderingAPI::Metal);
    FrameSink sink(2);
    SetMetalFrameSink(&sink);
    for (int frame = 0; frame < 2; ++frame)
    {
        // The engine's full frame order, begin, draw, end, present, where the device tests above
        // go straight to the present.
        GetGfxDevice().BeginFrame();
        GetGfxDevice().Clear(7, ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 1.0f, 0);
        GetGfxDevice().EndFrame();
        GetGfxDevice().PresentFrame();
    }
    ASSERT_TRUE(mtl::KitWaitIdle());
    ASSERT_EQ(sink.FrameCount(), 2u);
    EXPECT_EQ(sink.Recent()->PixelAt(0, 0), 0x1A3366FFu);
    // No size was asked for, so the frame has the host screen's default width.
    EXPECT_EQ(sink.Recent()->width, HostScreen::kDefaultWidth);
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}
TEST_F(MetalDevice, PluginInterfaceHandsOutTheDeviceObjects)
{
    Make();
    const auto* table = static_cast<const MetalPluginInterface*>(GetPluginInterfaces()->FindInterfaceByHalves(
        kMetalPluginInterfaceGuid.first, kMetalPluginInterfaceGuid.second));
    ASSERT_EQ(table, &GetMetalPluginInterface());
    // The second GUID leads to the same table, so plugins built against either one get the same
    // functions.
    EXPECT_EQ(GetPluginInterfaces()->FindInterface(&kMetalPluginInterfaceV2Guid), table);
    // The table hands out bare native pointers, so the comparisons are with Get() and not with the
    // wrappers.
    EXPECT_EQ(table->MetalDevice(), device->Device().Get());
    EXPECT_NE(table->MetalBundle(), nullptr);
    EXPECT_EQ(table->CurrentCommandBuffer(), device->CommandState().commandBuffer.Get());

    RenderSurfaceMetal* color = Surface(true, 8, 8, 1, 2, 0, 0);
    RenderSurfaceMetal* depth = Surface(false, 8, 8, 1, 2, 0, 2);
    device->SetRenderTargets(Targets(color, depth));
    // The encoder and the pass descriptor asked for below exist once the pass is open.
    device->MetalEnsurePass();
    EXPECT_EQ(table->CurrentCommandEncoder(), device->CommandState().renderEncoder.Get());
    // The pass descriptor is a copy: changing it leaves the device's alone.
    mtl::RenderPassDescriptor copy =
        mtl::RenderPassDescriptor::FromNative(table->CurrentRenderPassDescriptor());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, device->CommandState().passDescriptor);
    copy.colorAttachment(0).setLoadAction(mtl::LoadActionDontCare);
    EXPECT_NE(device->CommandState().passDescriptor.colorAttachment(0).loadAction(),
              mtl::LoadActionDontCare);

    RenderSurfaceBase* buffer = table->RenderBufferFromHandle(color);
    EXPECT_EQ(table->TextureFromRenderBuffer(buffer), color->texture.Get());
    // The depth surface does have a `resolveTexture`, but it holds the stencil, so it must not be
    // passed off as a resolved image; the stencil query returns it instead.
    EXPECT_EQ(table->ResolvedTextureFromRenderBuffer(depth), nullptr);
    EXPECT_EQ(table->StencilTextureFromRenderBuffer(depth), depth->resolveTexture.Get());
    EXPECT_EQ(table->StencilTextureFromRenderBuffer(color), nullptr);

    // Ends the pass and puts the back buffer back as the active target, so the two surfaces can be
    // destroyed without setting other targets first.
    table->EndCurrentCommandEncoder();
    EXPECT_FALSE(device->CommandState().passOpen);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), &device->BackBufferColor());
    // Lets go of the copied descriptor, and with it the attachments it refers to, before the
    // surfaces are destroyed.
    copy = mtl::RenderPassDescriptor();
    RenderSurfaceBase* c = color;
    RenderSurfaceBase* d = depth;
    device->DestroyRenderSurface(c);
    device->DestroyRenderSurface(d);
}
TEST_F(MetalDevice, NativePassesSetTheTargetsAndRemapSubpasses)
{
    Make();
    RenderSurfaceMetal* color0 = Surface(true, 8, 8, 1, 2, 0, 7);
    RenderSurfaceMetal* depth = Surface(false, 8, 8, 1, 2, 0, 2);
    RenderSurfaceMetal* color1 = Surface(true, 8, 8, 1, 2, 0, 7);
    RenderPassSetup pass;
    pass.attachments.resize(3);
    // Depth sits between the two colours on purpose: colour targets are numbered without it, so
    // attachment 0 is target 0 and attachment 2 is target 1.
    pass.attachments[0].surface = color0;
    pass.attachments[0].loadAction = kLoadActionClear;
    pass.attachments[0].clearValue.color[1] = 1.0f;
    pass.attachments[0].target = PackRenderPassTarget(-1, 0, 0);
    pass.attachments[1].surface = depth;
    pass.attachments[2].surface = color1;
    pass.depthAttachmentIndex = 1;
    pass.subPasses.resize(2);
    pass.subPasses[0].colors.push_back(2); // attachment 2 is colour target 1
    pass.subPasses[1].colors.push_back(0);
    pass.subPasses[1].inputs.push_back(1); // the depth attachment reads as 7, then 6
    pass.subPasses[1].inputs.push_back(2); // attachment 2 counts without the depth one: 1
    // Sets the targets and enters subpass 0, but opens no encoder yet.
    device->BeginRenderPass(pass);
    // Two, not three: the depth attachment is not counted among the colour targets.
    EXPECT_EQ(device->GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(device->GetActiveRenderColorSurface(1), color1);
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), depth);
    // One hex digit for each slot, slot 0 lowest, and 0x01234567 when nothing is remapped. The
    // subpass's one colour is target 1, so the lowest digit goes from 7 to 1.
    EXPECT_EQ(device->SubPassColorRemap(), 0x01234561u);
    // Subpass 0 reads no inputs, so this one stays as it was.
    EXPECT_EQ(device->SubPassInputRemap(), 0x01234567u);
    device->NextSubPass();
    EXPECT_EQ(device->SubPassColorRemap(), 0x01234560u);
    // Input 0 is the depth attachment and puts 6 in the lowest digit; input 1 is colour target 1
    // and puts 1 in the next, so ...67 becomes ...16.
    EXPECT_EQ(device->SubPassInputRemap(), 0x01234516u);
    // The first pass opens with the attachment's clear.
    device->MetalEnsurePass();
    EXPECT_EQ(Attachment0().loadAction(), mtl::LoadActionClear);
    // Comes from clearValue.color[1] of attachment 0; moving on to the second subpass before the
    // encoder opened did not lose the clear.
    EXPECT_EQ(Attachment0().clearColor().green, 1.0);
    device->EndRenderPass();
    // Both remaps go back to their starting value, so draws outside a native pass are not
    // redirected.
    EXPECT_EQ(device->SubPassColorRemap(), 0x01234567u);
    EXPECT_EQ(device->SubPassInputRemap(), 0x01234567u);
    for (RenderSurfaceBase* s :
         {static_cast<RenderSurfaceBase*>(color0), static_cast<RenderSurfaceBase*>(depth),
          static_cast<RenderSurfaceBase*>(color1)})
        device->DestroyRenderSurface(s);
}
} // namespace
