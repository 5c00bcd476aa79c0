// Binding render targets on a recording null device: the viewport at a mip level, the back buffer's
// viewport from the current camera or the screen, resolves of multisampled targets being left, one-use
// load actions, colours past the device's target count, the active texture read back from the device and
// the vertical flip.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Resolves are only recorded, not passed to the base class. Target setups are copied and then
// passed on, so a test can look both at what was requested and at the state the base device
// reports afterwards.
class TargetDevice : public TextureRecordingDevice
{
public:
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override
    {
        resolves.push_back({source, destination});
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        setups.push_back(setup);
        TextureRecordingDevice::SetRenderTargets(setup);
    }
    struct Resolve
    {
        RenderSurfaceBase* source;
        RenderSurfaceBase* destination;
    };
    std::vector<Resolve> resolves;
    std::vector<RenderTargetSetup> setups;
};

// The size differs from that of the textures in these tests, so a viewport of 750 x 1334 can have
// come only from the screen.
class FixedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 750; }
    int32_t GetHeight() const override { return 1334; }
};

bool g_HasCamera = false;
Rectf g_CameraPixels, g_CameraNormalized;
// Stands in for the current camera through the hooks set in SetUp. Without a camera it answers
// false and leaves both rectangles unwritten.
bool CameraRects(Rectf* pixel, Rectf* normalized)
{
    if (!g_HasCamera)
        return false;
    *pixel = g_CameraPixels;
    *normalized = g_CameraNormalized;
    return true;
}

class ActiveRenderTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Make produces textures through the runtime type of RenderTexture, so the tables must
        // exist and the classes be registered, base classes first, before the types are
        // initialised.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        InitializeAllRuntimeTypes();
        // With all bits set, no format is refused for lack of a capability, which leaves size as
        // the limit the tests run into.
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 4096;
        caps.npotRT = 2;
        caps.hasDepthRenderTexture = caps.hasNativeShadowMap = true;
        caps.hasRenderTextureMipMaps = caps.hasMSAA = caps.canSampleDepth = true;
        caps.formats = &formats;
        RenderTexture::SetCapsOverride(&caps);
        SetGfxDevice(&device);
        RenderTextureCameraHooks hooks;
        hooks.currentCameraRects = &CameraRects;
        SetRenderTextureCameraHooks(hooks);
        g_HasCamera = false;
        // The whole caps structure is saved because tests change different fields of it, such as
        // maxRenderTargets and uvStartsAtBottom.
        savedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        RenderTextureSetActive(nullptr);
        GetGraphicsCaps() = savedCaps;
        SetScreenManager(nullptr);
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
        // Textures are deleted newest first, while the device, the caps override and the type
        // tables they were made with are still in place.
        for (size_t i = produced.size(); i-- > 0;)
            DeleteObjectInternal(produced[i]);
        RenderTexture::SetCapsOverride(nullptr);
        SetGfxDevice(nullptr);
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
    }
    // Only sets the texture up; its surfaces come with the first bind or an explicit Create. The
    // fixture keeps the object in produced and deletes it in TearDown, so tests must not delete
    // it.
    RenderTexture* Make(int width, int height, int samples = 1, bool mipMap = false)
    {
        Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        auto* texture = static_cast<RenderTexture*>(object);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetAntiAliasing(samples);
        texture->SetMipMap(mipMap);
        return texture;
    }

    GraphicsCaps formats;
    GraphicsCaps savedCaps;
    RenderTextureCaps caps;
    TargetDevice device;
    std::vector<Object*> produced;
};
} // namespace

TEST_F(ActiveRenderTargetTest, TheViewportIsTheTargetAtTheMipLevel)
{
    struct Case
    {
        int mip;
        int expected;
    };
    RenderTexture* texture = Make(256, 256, 1, true);
    // A side of 256 has levels 0 to 8. Level 3 gives 256 / 8 = 32, level 20 is clamped to 8 and
    // gives 1, and a negative level counts as 0.
    for (const Case c : {Case{0, 256}, Case{3, 32}, Case{8, 1}, Case{20, 1}, Case{-1, 256}})
    {
        SCOPED_TRACE(c.mip);
        RenderTextureSetActive(texture, c.mip, -1, 0);
        ASSERT_TRUE(texture->IsCreated());
        EXPECT_EQ(device.GetViewport().width, c.expected);
        EXPECT_EQ(device.GetViewport().height, c.expected);
        EXPECT_EQ(device.setups.back().mipLevel, c.mip < 0 ? 0 : std::min(c.mip, 8));
    }
    // Without mipmaps every level is 0.
    RenderTexture* flat = Make(64, 32);
    RenderTextureSetActive(flat, 3, -1, 0);
    EXPECT_EQ(device.setups.back().mipLevel, 0);
    EXPECT_EQ(device.GetViewport().width, 64);
    EXPECT_EQ(device.GetViewport().height, 32);
    // Request flag 0 leaves the viewport alone.
    RenderTextureSetActive(texture, 0, -1, 0, kRTRequestNoViewport);
    // The 256 texture is bound now, but the viewport still has the width of 64 set for the flat
    // one.
    EXPECT_EQ(device.GetViewport().width, 64);
}

TEST_F(ActiveRenderTargetTest, TheBackBufferTakesTheCameraRectOrTheScreen)
{
    RenderTexture* texture = Make(128, 64);
    RenderTextureSetActive(texture);
    RenderTextureSetActive(nullptr);
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(GetActiveRenderTexture(), nullptr);
    FixedScreen screen;
    SetScreenManager(&screen);
    // Binding the texture in between sets its own viewport, so the one read next must come from
    // binding the back buffer again.
    RenderTextureSetActive(texture);
    RenderTextureSetActive(nullptr);
    const RectInt full = device.GetViewport();
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    EXPECT_EQ(full.width, 750);
    EXPECT_EQ(full.height, 1334);

    g_HasCamera = true;
    // The edges are rounded, not the size. Left 10.4 becomes 10 and right 10.4 + 100.2 = 110.6
    // becomes 111, a width of 101, where rounding 100.2 alone would give 100. Vertically 20.6
    // becomes 21 and 71.1 becomes 71, a height of 50.
    g_CameraPixels = Rectf(10.4f, 20.6f, 100.2f, 50.5f);
    g_CameraNormalized = Rectf(0.5f, 0.25f, 0.5f, 0.5f);
    RenderTextureSetActive(nullptr);
    RectInt rect = device.GetViewport();
    EXPECT_EQ(rect.x, 10);
    EXPECT_EQ(rect.y, 21);
    EXPECT_EQ(rect.width, 111 - 10);
    EXPECT_EQ(rect.height, 71 - 21);
    // A texture without stereo is bound whole, camera or not.
    RenderTextureSetActive(texture);
    rect = device.GetViewport();
    EXPECT_EQ(rect.width, 128);
    EXPECT_EQ(rect.height, 64);
    // With stereo the camera's normalised rectangle is taken over the texture.
    ASSERT_TRUE(InitRenderBufferManager());
    // The normalised rectangle (0.5, 0.25, 0.5, 0.5) over 128 x 64 gives x 64, y 16, width 64 and
    // height 32. The pixel rectangle, still set, must not be used here.
    GetRenderBufferManager().SetCameraStereoUsage(1);
    RenderTextureSetActive(texture);
    rect = device.GetViewport();
    EXPECT_EQ(rect.x, 64);
    EXPECT_EQ(rect.y, 16);
    EXPECT_EQ(rect.width, 64);
    EXPECT_EQ(rect.height, 32);
    g_HasCamera = false;
    RenderTextureSetActive(texture);
    EXPECT_EQ(device.GetViewport().width, 128) << "stereo without a camera: the texture's size";
    CleanupRenderBufferManager();
}

TEST_F(ActiveRenderTargetTest, AMultisampledTargetIsResolvedWhenLeft)
{
    RenderTexture* msaa = Make(64, 64, 4);
    RenderTexture* other = Make(64, 64);
    RenderTextureSetActive(msaa);
    ASSERT_NE(msaa->GetResolvedColorSurface(), nullptr) << "the fixture resolves explicitly";
    RenderTextureSetActive(msaa);
    EXPECT_TRUE(device.resolves.empty()) << "it stays bound";
    RenderTextureSetActive(msaa, 0, -1, 0, kRTRequestResolveBound);
    EXPECT_EQ(device.resolves.size(), 1u) << "resolved although it stays";
    RenderTextureSetActive(other);
    ASSERT_EQ(device.resolves.size(), 2u);
    EXPECT_EQ(device.resolves.back().source, msaa->GetColorSurface());
    EXPECT_EQ(device.resolves.back().destination, msaa->GetResolvedColorSurface());
    // Coming from the single-sampled texture adds no resolve, and the flag on the next call
    // suppresses the one that leaving this target would cause, so the count stays at 2.
    RenderTextureSetActive(msaa);
    RenderTextureSetActive(other, 0, -1, 0, kRTRequestNoResolve);
    EXPECT_EQ(device.resolves.size(), 2u) << "flag bit 5: left unresolved";
    RenderTextureSetActive(other);
    EXPECT_EQ(device.resolves.size(), 2u) << "a single-sampled target needs none";
}

TEST_F(ActiveRenderTargetTest, LoadActionsServeOneUseUnlessKept)
{
    RenderTexture* texture = Make(32, 32);
    RenderTextureSetActive(texture);
    RenderSurfaceBase* color = texture->GetColorSurface();
    RenderSurfaceBase* depth = texture->GetDepthSurface();
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    color->loadAction = kLoadActionClear;
    depth->loadAction = kLoadActionClear;
    RenderSurfaceBase* colors[1] = {color};
    // The actions must reach the device in the setup before they are cleared on the surfaces,
    // hence the checks on both sides.
    EXPECT_TRUE(RenderTextureSetRenderTargets(1, colors, depth, texture, 0, -1, 0, 0));
    EXPECT_EQ(device.setups.back().colorLoadAction[0], kLoadActionClear);
    EXPECT_EQ(device.setups.back().depthLoadAction, kLoadActionClear);
    EXPECT_EQ(color->loadAction, 0);
    EXPECT_EQ(depth->loadAction, 0);
    // The earlier clear request is used up, so depth falls back to load. The flag changes the
    // colour action and leaves depth alone.
    RenderTextureSetRenderTargets(1, colors, depth, texture, 0, -1, 0, kRTRequestColorDontCare);
    EXPECT_EQ(device.setups.back().colorLoadAction[0], kLoadActionDontCare);
    EXPECT_EQ(device.setups.back().depthLoadAction, kLoadActionLoad);

    // With this flag on the surface, binding reads the action without resetting it, so it would
    // serve later binds too.
    color->flags |= kSurfaceKeepActions;
    color->loadAction = kLoadActionClear;
    RenderTextureSetRenderTargets(1, colors, depth, texture, 0, -1, 0, 0);
    EXPECT_EQ(color->loadAction, kLoadActionClear) << "kept";
    color->flags &= ~kSurfaceKeepActions;

    // Null surfaces are the back buffer's; the back buffer is always mip 0.
    RenderSurfaceBase* none[1] = {nullptr};
    RenderTextureSetRenderTargets(1, none, nullptr, nullptr, 4, -1, 0, 0);
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(device.setups.back().depth, device.GetBackBufferDepthSurface());
    EXPECT_EQ(device.setups.back().mipLevel, 0);
    // A mip past the surface's chain is clamped to it.
    RenderTextureSetRenderTargets(1, colors, depth, texture, 9, -1, 0, 0);
    // A side of 32 halves five times to reach 1, so level 9 becomes 5. The texture was made
    // without mipmaps, yet this call does not force level 0 as RenderTextureSetActive does for
    // such a texture.
    EXPECT_EQ(device.setups.back().mipLevel, 5);
}

TEST_F(ActiveRenderTargetTest, ColoursPastTheDeviceTargetCountAreDropped)
{
    GetGraphicsCaps().maxRenderTargets = 4;
    std::vector<RenderSurfaceBase*> colors;
    for (int i = 0; i < 8; ++i)
    {
        RenderTexture* texture = Make(16, 16);
        // The surfaces are passed directly below, so they must exist before any bind; no bind
        // creates them here.
        ASSERT_TRUE(texture->Create());
        colors.push_back(texture->GetColorSurface());
    }
    LogCapture capture;
    // Dropping colours is not a failure: the first four are bound, one message is logged and the
    // call still returns true.
    EXPECT_TRUE(RenderTextureSetRenderTargets(8, colors.data(), nullptr, nullptr, 0, -1, 0, 0));
    EXPECT_EQ(capture.Count("the rest are dropped"), 1u);
    EXPECT_EQ(device.setups.back().colorCount, 4);
    EXPECT_EQ(device.setups.back().color[3], colors[3]);
    EXPECT_EQ(device.setups.back().color[4], nullptr);
    // No texture was passed with the surfaces, so the active one at index 3 has to be found from
    // the surface bound there.
    EXPECT_EQ(GetActiveRenderTexture(3), RenderTextureFindSurfaceOwner(colors[3]));
    EXPECT_EQ(GetActiveRenderTexture(5), nullptr) << "nothing bound there: the back buffer, owned by none";
    // A negative count is logged and taken as 0, and the call succeeds with no colours bound.
    EXPECT_TRUE(RenderTextureSetRenderTargets(-2, colors.data(), nullptr, nullptr, 0, -1, 0, 0));
    EXPECT_EQ(capture.Count("is negative"), 1u);
    EXPECT_EQ(device.setups.back().colorCount, 0);
}

TEST_F(ActiveRenderTargetTest, TheActiveTextureComesFromTheDeviceAndFlipsWhereNeeded)
{
    RenderTexture* texture = Make(32, 32);
    // The flip needs both a texture as target and this field false: the same texture is inverted
    // here, the back buffer is not, and with the field true the texture is not either.
    GetGraphicsCaps().uvStartsAtBottom = false;
    RenderTextureSetActive(texture);
    EXPECT_EQ(GetActiveRenderTexture(), texture);
    EXPECT_TRUE(device.GetInvertProjectionMatrix()) << "descriptor flag bit 7 on a top-origin device";
    RenderTextureSetActive(nullptr);
    EXPECT_FALSE(device.GetInvertProjectionMatrix());
    GetGraphicsCaps().uvStartsAtBottom = true;
    RenderTextureSetActive(texture);
    EXPECT_FALSE(device.GetInvertProjectionMatrix());

    // A texture that cannot be made binds the back buffer.
    RenderTexture* impossible = Make(8000, 3000);
    LogCapture capture;
    RenderTextureSetActive(impossible);
    EXPECT_FALSE(impossible->IsCreated());
    // The 32 x 32 texture was bound just before, so the back buffer is here because of the failed
    // bind: the previous target is not kept.
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(GetActiveRenderTexture(), nullptr);
    EXPECT_EQ(RenderTextureEnsureCreated(nullptr), nullptr);
    EXPECT_EQ(RenderTextureEnsureCreated(texture), texture);
}
