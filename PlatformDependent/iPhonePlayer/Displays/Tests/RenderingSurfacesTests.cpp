// The surface entry points of the application layer: the build's API list as rendering-API codes,
// the settings a surface takes (anti-aliasing clamped, colour space, gamuts, the two player flags,
// the target resolution), and display surfaces made, updated and destroyed on the real device.
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"

#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
class RenderingSurfacesTest : public enginetests::EngineTest
{
protected:
    // The four slots, the wide-colour switch and the native scale outlive a test, so they go back
    // to empty, false and 1 here; checks that expect no manager rely on that. The base class tears
    // down last, once the context no longer points at this test's managers.
    void TearDown() override
    {
        SetManagerInContext(kManagerBuildSettings, nullptr);
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        SetManagerInContext(kManagerQualitySettings, nullptr);
        SetManagerInContext(kManagerTimeManager, nullptr);
        DurezSetWideColorDisplay(false);
        DurezSetScreenNativeScale(1.0f);
        EngineTest::TearDown();
    }
    BuildSettings& Build()
    {
        auto* build = NewManagerObject<BuildSettings>();
        SetManagerInContext(kManagerBuildSettings, build);
        return *build;
    }
    PlayerSettings& Player()
    {
        auto* player = NewManagerObject<PlayerSettings>();
        SetManagerInContext(kManagerPlayerSettings, player);
        return *player;
    }
};

// The buffer starts as eight slots of -1 and is cut to the returned count, so a wrong count shows
// up as a missing code or a stray -1. Capacity must stay at eight or below, since the call is told
// nothing else about the buffer's size.
std::vector<int32_t> APIs(int32_t capacity)
{
    std::vector<int32_t> out(8, -1);
    out.resize(static_cast<size_t>(DurezGetRenderingAPIs(capacity, out.data())));
    return out;
}

// Deleted textures and freed surfaces, counted.
class SurfaceDevice final : public GfxDeviceNull
{
public:
    void DeleteTexture(TextureID texture) override
    {
        deleted.push_back(texture);
        GfxDeviceNull::DeleteTexture(texture);
    }
    void DeallocRenderSurface(RenderSurfaceBase* surface) override
    {
        ++freed;
        GfxDeviceNull::DeallocRenderSurface(surface);
    }
    std::vector<TextureID> deleted;
    int freed = 0;
};
} // namespace

TEST_F(RenderingSurfacesTest, TheBuildsAPIListBecomesRenderingAPICodes)
{
    EXPECT_EQ(APIs(3), std::vector<int32_t>({2})) << "no build settings: OpenGL ES 2";
    BuildSettings& build = Build();
    struct Case
    {
        std::vector<int32_t> list;
        int32_t capacity;
        std::vector<int32_t> codes;
    };
    // Between them the rows fix 16 as code 4, 11 as 3 and 8 as 2, while 17 and 4 are passed over.
    // Capacity limits the entries read, not the codes written: {17, 17, 16} with 2 stops before
    // 16, finds nothing and falls back to {2}.
    const Case cases[] = {
        {{}, 3, {2}},
        {{17, 4}, 3, {2}},           // nothing supported
        {{16, 8}, 3, {4, 2}},
        {{17, 11, 16}, 3, {3, 4}},   // an unknown code first
        {{11, 8, 16}, 2, {3, 2}},    // at most `capacity` entries considered
        {{17, 17, 16}, 2, {2}},      // the supported one lies past the capacity
    };
    for (const Case& c : cases)
    {
        build.m_GraphicsAPIs.clear();
        for (int32_t code : c.list)
            build.m_GraphicsAPIs.push_back(code);
        EXPECT_EQ(APIs(c.capacity), c.codes) << "list of " << c.list.size() << ", capacity " << c.capacity;
    }
    int32_t one = -1;
    // A zero capacity or a null buffer gives a count of 0 without even the fallback code, and the
    // untouched -1 shows that nothing was written.
    EXPECT_EQ(DurezGetRenderingAPIs(0, &one), 0);
    EXPECT_EQ(DurezGetRenderingAPIs(3, nullptr), 0);
    EXPECT_EQ(one, -1);
}

TEST_F(RenderingSurfacesTest, SurfaceSettingsFollowThePlayerAndQualitySettings)
{
    EXPECT_EQ(DurezGetAntiAliasing(2), 2) << "no quality settings: the value passed in";
    for (const auto& [given, answer] : std::vector<std::pair<int32_t, int32_t>>{{8, 4}, {-1, 0}, {4, 4}, {0, 0}})
        EXPECT_EQ(DurezGetAntiAliasing(given), answer) << given;
    auto* quality = NewManagerObject<QualitySettings>();
    // Two levels with different values, so the answer shows which one m_CurrentQuality picks. From
    // here the argument 0 has no say: the answers are 4 and then 2.
    quality->m_QualitySettings.push_back(QualitySetting());
    quality->m_QualitySettings.push_back(QualitySetting());
    quality->m_QualitySettings[0].antiAliasing = 2;
    quality->m_QualitySettings[1].antiAliasing = 8;
    quality->m_CurrentQuality = 1;
    SetManagerInContext(kManagerQualitySettings, quality);
    EXPECT_EQ(DurezGetAntiAliasing(0), 4) << "the current level's 8, clamped";
    quality->m_CurrentQuality = 0;
    EXPECT_EQ(DurezGetAntiAliasing(0), 2);

    EXPECT_FALSE(DurezUsesLinearColorSpace());
    EXPECT_FALSE(DurezMetalFramebufferOnly());
    PlayerSettings& player = Player();
    player.m_ActiveColorSpace = 1;
    player.metalFramebufferOnly = true;
    player.disableDepthAndStencilBuffers = true;
    EXPECT_TRUE(DurezUsesLinearColorSpace());
    EXPECT_TRUE(DurezMetalFramebufferOnly());
    EXPECT_TRUE(DurezDisableDepthAndStencilBuffers());

    // Gamuts: the first supported entry of the list decides, once a frame; wide colour needs the
    // display and the device caps.
    auto* time = NewManagerObject<TimeManager>();
    SetManagerInContext(kManagerTimeManager, time);
    // The caps are shared by the process, so the flag is saved here and put back once the gamut
    // checks are over.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedWide = caps.hasWideColorGamut;
    caps.hasWideColorGamut = true;
    // Gamut 3 stands first but counts only with a wide-colour display and the caps flag; until
    // both hold, the list falls through to 0.
    player.m_ColorGamuts.clear();
    player.m_ColorGamuts.push_back(3);
    player.m_ColorGamuts.push_back(0);
    EXPECT_TRUE(DurezIsColorGamutSupported(0));
    EXPECT_FALSE(DurezIsColorGamutSupported(3));
    EXPECT_FALSE(DurezIsColorGamutSupported(1));
    EXPECT_FALSE(DurezUsesWideColorGamut()) << "no wide-colour display: sRGB comes first";
    DurezSetWideColorDisplay(true);
    EXPECT_TRUE(DurezIsColorGamutSupported(3));
    // No time update separates this from the false above, so switching the display changes the
    // answer within the frame, while the list edit further down does not.
    EXPECT_TRUE(DurezUsesWideColorGamut());
    caps.hasWideColorGamut = false;
    EXPECT_FALSE(DurezIsColorGamutSupported(3)) << "the device cannot make wide-colour surfaces";
    caps.hasWideColorGamut = true;
    player.m_ColorGamuts.clear();
    // Gamut 1 is not supported, so the list now has no usable entry. The kept answer hides that
    // until Update() starts a new frame.
    player.m_ColorGamuts.push_back(1);
    EXPECT_TRUE(DurezUsesWideColorGamut()) << "the same frame keeps its answer";
    time->Update();
    EXPECT_FALSE(DurezUsesWideColorGamut()) << "no supported gamut: 0";
    caps.hasWideColorGamut = savedWide;

    EXPECT_FALSE(DurezPresentHookActive());
    DurezPresentHookRun();
}

// The scale is density times factor, divided by the screen's dpi and multiplied by the native
// scale, and it applies only when the dpi lies above that target. With 300, 0.5 and 300 dpi the
// target is 150, so 150 / 300 * 3 gives 1.5; -1 stands for no scale.
TEST_F(RenderingSurfacesTest, TheContentScaleOfTheFixedDpiMode)
{
    EXPECT_EQ(DurezGetContentScale(), -1.0f) << "no player settings";
    PlayerSettings& player = Player();
    auto* quality = NewManagerObject<QualitySettings>();
    quality->m_QualitySettings.push_back(QualitySetting());
    quality->m_QualitySettings[0].resolutionScalingFixedDPIFactor = 1.0f;
    quality->m_CurrentQuality = 0;
    SetManagerInContext(kManagerQualitySettings, quality);
    HostDevice& device = GetHostDevice();
    // The dpi belongs to the shared host device and the fixture's TearDown does not reset it, so
    // the test restores it itself.
    const float savedDpi = device.GetScreenDpi();
    DurezSetScreenNativeScale(3.0f);
    struct Case
    {
        int32_t mode, density;
        float factor, dpi, scale;
    };
    const Case cases[] = {
        {1, 300, 1.0f, 401.0f, 300.0f / 401.0f * 3.0f},
        {1, 300, 1.0f, 300.0f, -1.0f}, // not above the target
        {1, 300, 0.5f, 300.0f, 150.0f / 300.0f * 3.0f},
        {0, 300, 1.0f, 401.0f, -1.0f}, // another mode
        {1, 0, 1.0f, 401.0f, -1.0f},   // no density
    };
    for (const Case& c : cases)
    {
        player.resolutionScalingMode = c.mode;
        player.targetPixelDensity = c.density;
        quality->m_QualitySettings[0].resolutionScalingFixedDPIFactor = c.factor;
        device.SetScreenDpi(c.dpi);
        EXPECT_FLOAT_EQ(DurezGetContentScale(), c.scale) << c.mode << " " << c.density << " " << c.dpi;
    }
    device.SetScreenDpi(savedDpi);
}

TEST_F(RenderingSurfacesTest, TheTargetResolutionIsTheRequestElseTheScreen)
{
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    DurezSetScreenSizeAndOrientation(750, 1334, 1);
    // A request of 0 by 0 withdraws an earlier one, which makes the screen's own 750 by 1334 the
    // answer.
    screen.RequestResolution(0, 0);
    int32_t width = 0;
    int32_t height = 0;
    DurezGetTargetResolution(&width, &height);
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 1334);
    screen.RequestResolution(375, 667);
    DurezGetTargetResolution(&width, &height);
    EXPECT_EQ(width, 375);
    EXPECT_EQ(height, 667);
    // The request is withdrawn again because the screen manager outlives the test. Null outputs
    // are then accepted without a write.
    screen.RequestResolution(0, 0);
    DurezGetTargetResolution(nullptr, nullptr);
}

TEST_F(RenderingSurfacesTest, DisplaySurfacesAreMadeUpdatedAndDestroyedOnTheRealDevice)
{
    LogCapture capture;
    // The real device is a process-wide pointer; it is kept here to be put back before the local
    // device goes out of scope.
    GfxDevice* previous = RealGfxDevicePtr();
    SetRealGfxDevice(nullptr);
    EXPECT_EQ(DurezCreateOrUpdateSurface(nullptr, true, {64, 32, true}), nullptr);
    EXPECT_EQ(capture.Count("DurezCreateOrUpdateSurface: there is no graphics device"), 1u);

    SurfaceDevice device;
    SetRealGfxDevice(&device);
    RenderSurfaceBase* colour = DurezCreateOrUpdateSurface(nullptr, true, {64, 32, true});
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->width, 64);
    EXPECT_EQ(colour->height, 32);
    EXPECT_EQ(colour->isBackBuffer, 1);
    EXPECT_EQ(colour->flags, kDurezSystemSurfaceFlags);
    EXPECT_TRUE(device.deleted.empty());

    // An update replaces the texture the surface had and keeps the record.
    colour->textureID = TextureID(41);
    // The same pointer comes back, so whoever holds the record need not be told of an update.
    // Texture 41 is deleted and the ID reset, which keeps a later update or destroy from deleting
    // it twice.
    EXPECT_EQ(DurezCreateOrUpdateSurface(colour, true, {128, 96, false}), colour);
    EXPECT_EQ(device.deleted, std::vector<TextureID>({TextureID(41)}));
    EXPECT_EQ(colour->textureID, kNoTextureID);
    EXPECT_EQ(colour->width, 128);
    EXPECT_EQ(colour->isBackBuffer, 0);

    // A negative width is refused with null although the surface lives on, so a caller must not
    // overwrite its pointer with the result unchecked.
    EXPECT_EQ(DurezCreateOrUpdateSurface(colour, true, {-1, 10, false}), nullptr);
    EXPECT_EQ(colour->width, 128) << "a refused update changes nothing";

    RenderSurfaceBase* depth = DurezCreateOrUpdateSurface(nullptr, false, {128, 96, false});
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->isColor, 0);
    depth->textureID = TextureID(42);
    DurezDestroySurface(depth);
    DurezDestroySurface(colour);
    DurezDestroySurface(nullptr);
    // Destroying depth deletes texture 42; colour has had no texture since its update, so it adds
    // a freed surface but no deleted texture. The null call adds neither.
    EXPECT_EQ(device.deleted, std::vector<TextureID>({TextureID(41), TextureID(42)}));
    EXPECT_EQ(device.freed, 2);
    SetRealGfxDevice(previous);
}

namespace
{
std::vector<RenderSurfaceBase*> g_DisconnectedSurfaces;
void RecordDisconnected(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    g_DisconnectedSurfaces = {color, depth};
}
} // namespace

TEST_F(RenderingSurfacesTest, TheMainSurfaceBecomesTheBackBufferScreenSizeAndTarget)
{
    LogCapture capture;
    GfxDevice* previous = RealGfxDevicePtr();
    SurfaceDevice device;
    SetRealGfxDevice(&device);
    RenderSurfaceBase* colour = DurezCreateOrUpdateSurface(nullptr, true, {640, 360, false});
    RenderSurfaceBase* depth = DurezCreateOrUpdateSurface(nullptr, false, {640, 360, false});
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(depth, nullptr);

    // One call sets the back buffer pair, the active target and the screen size, here the
    // surfaces' 640 by 360.
    DurezRecreateMainSurface(colour, depth);
    EXPECT_EQ(device.GetBackBufferColorSurface(), colour);
    EXPECT_EQ(device.GetBackBufferDepthSurface(), depth);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), colour);
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), depth);
    EXPECT_EQ(GetScreenManagerIPhone().GetWidth(), 640);
    EXPECT_EQ(GetScreenManagerIPhone().GetHeight(), 360);

    // A display going away: the listener hears it and no target names its surfaces any more.
    RenderSurfaceBase* other = DurezCreateOrUpdateSurface(nullptr, true, {64, 64, false});
    // The target moves to another surface first, so the check after the disconnect shows that a
    // target unconnected with the leaving display is left alone.
    DurezSetBackBufferTarget(other, nullptr);
    DurezSetDisplayDisconnectedListener(&RecordDisconnected);
    DurezDisplayDisconnected(colour, depth);
    EXPECT_EQ(g_DisconnectedSurfaces, (std::vector<RenderSurfaceBase*>{colour, depth}));
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), other);
    DurezSetDisplayDisconnectedListener(nullptr);
    // Swapping with an empty vector frees the storage, which clear() would keep until the process
    // ends.
    std::vector<RenderSurfaceBase*>().swap(g_DisconnectedSurfaces);

    // The Null device has no blit of its own: the display is left as it is, with one error.
    DurezBlitToBackbuffer(other, colour, depth);
    EXPECT_EQ(capture.Count("DurezBlitToBackbuffer: the current graphics device has no blit"), 1u);
    DurezRecreateMainSurface(nullptr, depth);
    EXPECT_EQ(capture.Count("DurezRecreateMainSurface: needs"), 1u);

    // The active target still names the third surface here; it is cleared before the surfaces are
    // destroyed so the device is not left pointing at a freed one.
    DurezSetBackBufferTarget(nullptr, nullptr);
    for (RenderSurfaceBase* surface : {colour, depth, other})
        DurezDestroySurface(surface);
    EXPECT_EQ(device.freed, 3);
    SetRealGfxDevice(previous);
}
