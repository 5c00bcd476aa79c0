// The splash screen's sequence and layout on a virtual clock: the player settings' splash record in
// the manager context, an engine logo sprite over a small texture and a blank GUI-texture shader
// handed to the splash through its sources, and the frames composed for a screen size.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
// Used for pixel rectangles and for UV rectangles alike, whose expected values are rounded or
// computed in float.
constexpr float kTolerance = 1e-3f;

// The sources below are plain function pointers without a context, so the logo and the shader they
// return live in globals. A test sets one to null to act out a missing resource.
Sprite* g_EngineLogo = nullptr;
Shader* g_Shader = nullptr;
// The states in the order they were announced, repeats included.
std::vector<int32_t> g_States;

Sprite* TestEngineLogo()
{
    return g_EngineLogo;
}
Shader* TestShader()
{
    return g_Shader;
}
void RecordState(int32_t state)
{
    g_States.push_back(state);
}
// Lives as long as the program, since the splash screen is given its address.
const SplashScreenSources kTestSources{&TestEngineLogo, &TestShader};

// Sets up the settings record, the sources, the clock and the state callback that the splash
// screen works from, so a test only has to change the record, begin the sequence, move the clock
// and look at the composed quads. Make and MakeSprite add their objects to a list inherited from
// ShaderTest.
class SplashScreenTest : public ShaderTest
{
protected:
    // Stops at the first class that fails to register and reports the failure.
    bool RegisterMoreClasses() override
    {
        return Material::RegisterMaterialClass("Core") && RegisterGameManagerClasses() &&
               PlayerSettings::RegisterPlayerSettingsClass() && Sprite::RegisterClass("Core");
    }
    void SetUp() override
    {
        ShaderTest::SetUp();
        CallRuntimeTypeInitializers();
        InitializeManagerExpectedTypes();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        settings = Make<PlayerSettings>();
        settings->Reset();
        SetManagerInContext(kManagerPlayerSettings, settings);
        logoTexture = Make<Texture2D>();
        // The 64 x 32 size gives the 2:1 shape behind the logo widths in the layout tests, for
        // example 453.6 x 226.8.
        ASSERT_TRUE(logoTexture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1, -1));
        g_EngineLogo = MakeSprite(logoTexture, SpriteRect{0, 0, 64, 32});
        g_Shader = MakeShader("Hidden/Internal-GUITexture");
        g_States.clear();
        // Installed before any sequence begins, so start times are taken from the virtual clock.
        clock.Install();
        SetSplashScreenSources(&kTestSources);
        GlobalCallbacksGet()[kGlobalCallbackSplashState].RegisterWith<int32_t>(&RecordState);
    }
    void TearDown() override
    {
        // Unregistered first, so the reset that follows cannot reach the callback.
        GlobalCallbacksGet()[kGlobalCallbackSplashState].UnregisterWith<int32_t>(&RecordState);
        ResetSplashScreen();
        SetSplashScreenSources(nullptr);
        clock.Uninstall();
        ClearManagerContext();
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        // The device is a member of this fixture, so the global pointer is cleared before the
        // member goes away, but after the base class has torn down.
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
        g_EngineLogo = nullptr;
        g_Shader = nullptr;
        // Swapping with a temporary also releases the vector's memory, which clear() would keep.
        std::vector<int32_t>().swap(g_States);
        InitializeManagerExpectedTypes();
    }
    template <class T>
    T* Make()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        return static_cast<T*>(object);
    }
    // The rectangle is in texture pixels: {32, 0, 64, 64} on a 128 x 128 texture later appears as
    // the UV rectangle (0.25, 0, 0.5, 0.5).
    Sprite* MakeSprite(Texture2D* texture, const SpriteRect& rect)
    {
        Sprite* sprite = Make<Sprite>();
        EXPECT_TRUE(sprite->Initialize(texture, rect, Vector2f(0.5f, 0.5f), 100.0f, 0,
                                       SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false));
        return sprite;
    }
    // Gives the live record, not a copy, so an assignment through it changes what the splash
    // screen reads.
    SplashScreenSettings& Splash() { return settings->GetSplashScreenSettings(); }
    // With a null sprite the entry is still added, but its reference stays unset and does not
    // resolve.
    void AddLogo(Sprite* sprite, float duration)
    {
        SplashScreenLogo logo;
        if (sprite != nullptr)
            logo.logo.SetInstanceID(sprite->GetInstanceID());
        logo.duration = duration;
        Splash().m_SplashScreenLogos.push_back(logo);
    }
    // Advances the clock to `seconds` after the start and updates the sequence.
    void At(double seconds)
    {
        // The times are absolute and only the difference is passed on, so they must not decrease
        // within a test.
        clock.Advance(seconds - elapsed);
        elapsed = seconds;
        UpdateSplashScreen();
    }
    // Composes at the clock's current time without running an update, so the state stays as the
    // last At or begin left it.
    std::vector<SplashQuad> Frame(float width, float height)
    {
        std::vector<SplashQuad> quads;
        ComposeSplashScreenFrame(width, height, false, quads);
        return quads;
    }

    GfxDeviceNull device;
    VirtualClock clock;
    // Not changed by ResetSplashScreen. In a second sequence the times given to At still count
    // from the start of the test.
    double elapsed = 0.0;
    PlayerSettings* settings = nullptr;
    Texture2D* logoTexture = nullptr;
};

void ExpectRect(const Rectf& actual, const Rectf& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.width, expected.width, kTolerance) << what;
    EXPECT_NEAR(actual.height, expected.height, kTolerance) << what;
}

// The unit's constants and its two static layouts, registered at load with the colour layout first,
// found by vertex size.
TEST(SplashScreenLayout, StaticLayoutsAndColourConstants)
{
    const StaticVertexLayout* color = SplashStaticVertexLayoutForVertexSize(24);
    const StaticVertexLayout* lit = SplashStaticVertexLayoutForVertexSize(52);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(lit, nullptr);
    // In binary 25 is 11001 and 31 is 11111, so the larger layout has all the channels of the
    // smaller one and two more.
    EXPECT_EQ(color->channelMask, 25u);
    EXPECT_EQ(lit->channelMask, 31u);
    EXPECT_EQ(SplashStaticVertexLayoutForVertexSize(32), nullptr);
    // The maximum count serves as "not found", since no valid index reaches it. The two checks
    // after the loop then cover both layouts: a missing colour layout would not be below litAt.
    size_t colorAt = kMaxStaticVertexLayouts, litAt = kMaxStaticVertexLayouts;
    for (size_t i = 0; i < GetStaticVertexLayoutCount(); ++i)
    {
        colorAt = GetStaticVertexLayout(i) == color ? i : colorAt;
        litAt = GetStaticVertexLayout(i) == lit ? i : litAt;
    }
    ASSERT_LT(litAt, kMaxStaticVertexLayouts);
    EXPECT_LT(colorAt, litAt);
    const ColorRGBAf constants[3] = {kSplashOpaqueWhite, kSplashOpaqueBlack, kSplashTransparentBlack};
    const float expected[3][4] = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(constants[i].r, expected[i][0]);
        EXPECT_EQ(constants[i].g, expected[i][1]);
        EXPECT_EQ(constants[i].b, expected[i][2]);
        EXPECT_EQ(constants[i].a, expected[i][3]);
    }
}

// The long side is held to 1500/1080 of the short side and the area is centred. For 750 x 1334
// that is 750 * 1500 / 1080 = 1041.67, expected as the whole number 1042, which leaves (1334 -
// 1042) / 2 = 146 at each end. The square screen is below the limit and is used in full.
TEST(SplashScreenLayout, TheLogoAreaOfAScreen)
{
    struct Case
    {
        float width, height;
        Rectf area;
    };
    const Case cases[] = {
        {1920, 1080, Rectf(210, 0, 1500, 1080)},
        {1080, 1920, Rectf(0, 210, 1080, 1500)},
        {750, 750, Rectf(0, 0, 750, 750)},
        {750, 1334, Rectf(0, 146, 750, 1042)},
    };
    for (const Case& c : cases)
        ExpectRect(SplashLogoArea(c.width, c.height), c.area, "area");
}

TEST_F(SplashScreenTest, TheOverlayDarkensALightGroundUnderLightLogosAndLightensADarkOne)
{
    struct Case
    {
        float channel;
        SplashScreenLogoStyle style;
        float expected;
    };
    const Case cases[] = {
        // g = 1 - 0.5 / 0.9: 0.9 * (1 - g) = 0.5.
        {0.9f, SplashScreenLogoStyle::kLightOnDark, 0.5f},
        // Already dark under light logos: unchanged.
        {0.2f, SplashScreenLogoStyle::kLightOnDark, 0.2f},
        // g = 1 - 0.5 / 0.8: g + 0.2 * (1 - g) = 0.5.
        {0.2f, SplashScreenLogoStyle::kDarkOnLight, 0.5f},
        {0.9f, SplashScreenLogoStyle::kDarkOnLight, 0.9f},
    };
    for (const Case& c : cases)
    {
        // The alpha of 0.3 must not come through: the result is expected to be opaque in each
        // case.
        Splash().m_SplashScreenBackgroundColor = ColorRGBAf(c.channel, c.channel, c.channel, 0.3f);
        Splash().m_SplashScreenLogoStyle = c.style;
        Splash().m_SplashScreenOverlayOpacity = 1.0f;
        const ColorRGBAf color = SplashBackgroundColor(Splash(), false, false);
        EXPECT_NEAR(color.r, c.expected, 1e-5f) << c.channel;
        EXPECT_NEAR(color.b, c.expected, 1e-5f) << c.channel;
        EXPECT_EQ(color.a, 1.0f);
    }
    Splash().m_SplashScreenOverlayOpacity = 0.0f;
    // The colour is still 0.9 from the last case; with no overlay it comes back as it was set.
    EXPECT_NEAR(SplashBackgroundColor(Splash(), false, false).r, 0.9f, 1e-6f);
    // The last argument asks for the colour in linear space.
    EXPECT_NEAR(SplashBackgroundColor(Splash(), false, true).r, ShaderGammaToLinear(0.9f), 1e-6f);
    // With a background image the colour is plain white whatever the settings say, so the image is
    // not tinted.
    const ColorRGBAf underImage = SplashBackgroundColor(Splash(), true, false);
    EXPECT_EQ(underImage.r, 1.0f);
    EXPECT_EQ(underImage.a, 1.0f);
}

TEST_F(SplashScreenTest, TheEngineLogoAloneShowsTwoSecondsThenTheBackgroundFadesForHalfASecond)
{
    BeginSplashScreen();
    EXPECT_EQ(GetSplashScreenState(), SplashState::kShowingLogos);
    EXPECT_FALSE(IsSplashEngineLogoBelow());
    // This is the length of the current step, not of the whole splash; it becomes 0.5 once the
    // fade starts.
    EXPECT_DOUBLE_EQ(GetSplashScreenDuration(), 2.0);
    EXPECT_DOUBLE_EQ(GetSplashScreenTotalLogoTime(), 2.0);
    At(1.99);
    EXPECT_EQ(GetSplashScreenState(), SplashState::kShowingLogos);
    EXPECT_FALSE(IsSplashScreenFading());
    // A step ends at the exact moment its time is reached, not after it: 1.99 still shows the logo
    // and 2.0 fades. The end of the fade at 2.5 works the same way.
    At(2.0);
    EXPECT_EQ(GetSplashScreenState(), SplashState::kFadingOut);
    EXPECT_TRUE(IsSplashScreenFading());
    EXPECT_DOUBLE_EQ(GetSplashScreenDuration(), 0.5);
    EXPECT_FALSE(IsSplashScreenFinished());
    At(2.49);
    EXPECT_FALSE(IsSplashScreenFinished());
    At(2.5);
    EXPECT_TRUE(IsSplashScreenFinished());
    // One announcement for each change, for showing, fading and finished; the updates that change
    // nothing add none.
    EXPECT_EQ(g_States, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(Frame(1920, 1080).empty());
}

TEST_F(SplashScreenTest, TheEngineLogoAloneSitsInTheMiddleOfTheLogoAreaAndFadesInOverPointEightSeconds)
{
    BeginSplashScreen();
    // Halfway through the 0.8 s fade-in, with 1.6 s of the logo's two seconds left for the zoom.
    At(0.4);
    std::vector<SplashQuad> quads = Frame(1920, 1080);
    ASSERT_EQ(quads.size(), 2u);
    // The background first: the whole screen in the background colour with the white texture.
    ExpectRect(quads[0].rect, Rectf(0, 0, 1920, 1080), "background");
    EXPECT_EQ(quads[0].texture, nullptr);
    EXPECT_EQ(quads[0].color.a, 1.0f);
    // m = 1080: the logo strip (210, 540 - 113.4, 1500, 226.8) at size factor 1 holds the 2:1 logo as
    // 453.6 x 226.8 in its middle; the dolly zoom of the defaults shrinks it by 1 / (1 + 0.6 * 0.05 *
    // 1.6).
    const float zoom = 1.0f / (1.0f + 0.6f * 0.05f * 1.6f);
    // 226.8 / 1.048 gives a height of 216.4 and a width of 432.8, so the logo starts at about x =
    // 743.6 and y = 431.8.
    const float h = 226.8f * zoom;
    const float w = 2.0f * h;
    ExpectRect(quads[1].rect, Rectf(960 - w / 2, 540 - h / 2, w, h), "logo");
    EXPECT_EQ(quads[1].texture, logoTexture);
    ExpectRect(quads[1].uv, Rectf(0, 0, 1, 1), "uv");
    // Light logos on the default dark ground; alpha 0.4 / 0.8.
    EXPECT_EQ(quads[1].color.r, 1.0f);
    EXPECT_NEAR(quads[1].color.a, 0.5f, 1e-5f);

    Splash().m_SplashScreenLogoStyle = SplashScreenLogoStyle::kDarkOnLight;
    Splash().m_SplashScreenAnimation = SplashScreenAnimation::kStatic;
    // The animation's zoom factors are taken when a sequence begins, so the changed settings are
    // tried on a new one.
    ResetSplashScreen();
    BeginSplashScreen();
    At(1.4); // 1.0 s into this sequence: fully shown
    quads = Frame(1920, 1080);
    ASSERT_EQ(quads.size(), 2u);
    ExpectRect(quads[1].rect, Rectf(960 - 226.8f, 540 - 113.4f, 453.6f, 226.8f), "static logo");
    // The dark style draws the same logo texture with a black tint instead of a white one.
    EXPECT_EQ(quads[1].color.r, 0.0f);
    // 1.0 / 0.8 would be 1.25; the alpha stops at 1.
    EXPECT_EQ(quads[1].color.a, 1.0f);
}

TEST_F(SplashScreenTest, TheAnimationChoosesTheZoomFactors)
{
    struct Case
    {
        SplashScreenAnimation animation;
        float background, logo;
    };
    // Set for all three cases, so the static and dolly rows also show that the custom values are
    // ignored there.
    Splash().m_SplashScreenBackgroundAnimationZoom = 3.0f;
    Splash().m_SplashScreenLogoAnimationZoom = 4.0f;
    for (const Case& c :
         {Case{SplashScreenAnimation::kStatic, 0.0f, 0.0f}, Case{SplashScreenAnimation::kDolly, 0.2f, 0.6f},
          Case{SplashScreenAnimation::kCustom, 3.0f, 4.0f}})
    {
        Splash().m_SplashScreenAnimation = c.animation;
        ResetSplashScreen();
        BeginSplashScreen();
        EXPECT_FLOAT_EQ(GetSplashScreenBackgroundZoom(), c.background);
        EXPECT_FLOAT_EQ(GetSplashScreenLogoZoom(), c.logo);
    }
}

TEST_F(SplashScreenTest, ListedLogosShowAtLeastTwoSecondsEachWithTheEngineLogoBelow)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(128, 128, kTexFormatRGBA32, 0, 1, -1));
    Sprite* first = MakeSprite(texture, SpriteRect{32, 0, 64, 64});
    // Half a second is raised to the minimum of two, which gives the total of 2 + 3 = 5 s checked
    // below.
    AddLogo(first, 0.5f);
    AddLogo(nullptr, 3.0f); // does not resolve: keeps its slot, draws nothing
    BeginSplashScreen();
    EXPECT_TRUE(IsSplashEngineLogoBelow());
    EXPECT_DOUBLE_EQ(GetSplashScreenTotalLogoTime(), 5.0);
    EXPECT_DOUBLE_EQ(GetSplashScreenDuration(), 2.0);

    At(1.0);
    std::vector<SplashQuad> quads = Frame(1920, 1080);
    ASSERT_EQ(quads.size(), 3u);
    // The listed logo in the upper half at 0.8, anchored to its bottom; the dolly zoom over 1 s left.
    const float zoom = 0.8f / (1.0f + 0.6f * 0.05f * 1.0f);
    // 0.8 / 1.03 is about 0.777, so the square logo is about 419.4 pixels on a side and starts
    // near x = 750.3, with its lower edge on the middle of the screen.
    const float side = 540.0f * zoom;
    ExpectRect(quads[1].rect, Rectf(960 - side / 2, 540, side, side), "listed logo");
    ExpectRect(quads[1].uv, Rectf(0.25f, 0, 0.5f, 0.5f), "listed uv");
    EXPECT_EQ(quads[1].texture, texture);
    // The engine logo below, unzoomed, timed over the whole 5 s: (210, 162 + 135 - 113.4, 1500, 226.8).
    ExpectRect(quads[2].rect, Rectf(960 - 226.8f, 162 + 135 - 113.4f, 453.6f, 226.8f), "engine logo below");
    EXPECT_EQ(quads[2].texture, logoTexture);

    At(2.0);
    // The first slot ends at 2.0, and the second keeps its own three seconds because that is above
    // the minimum.
    EXPECT_EQ(GetSplashScreenLogoIndex(), 1);
    EXPECT_DOUBLE_EQ(GetSplashScreenDuration(), 3.0);
    At(3.0);
    quads = Frame(1920, 1080);
    ASSERT_EQ(quads.size(), 2u) << "the unresolved logo draws nothing, the engine logo still shows";
    EXPECT_EQ(quads[1].texture, logoTexture);
    // The unresolved logo holds its slot up to 2 + 3 = 5 s, so the fade does not start early.
    At(4.99);
    EXPECT_EQ(GetSplashScreenState(), SplashState::kShowingLogos);
    At(5.0);
    EXPECT_EQ(GetSplashScreenState(), SplashState::kFadingOut);
}

TEST_F(SplashScreenTest, TheEngineLogoListedIsShownInItsTurnAndNotBelow)
{
    // The list holds the engine logo itself, which is why it is not added a second time below.
    AddLogo(g_EngineLogo, 2.5f);
    BeginSplashScreen();
    EXPECT_FALSE(IsSplashEngineLogoBelow());
    EXPECT_DOUBLE_EQ(GetSplashScreenDuration(), 2.5);
    At(1.0);
    const std::vector<SplashQuad> quads = Frame(1920, 1080);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].texture, logoTexture);
    // With 1.5 s left the height is 226.8 / 1.045, about 217.0. The size starts from the full logo
    // strip, not from the 0.8 scale used for other listed logos.
    EXPECT_NEAR(quads[1].rect.height, 226.8f / (1.0f + 0.6f * 0.05f * 1.5f), kTolerance);

    Splash().m_ShowDurezSplashLogo = false;
    Splash().m_SplashScreenLogos.clear();
    ResetSplashScreen();
    BeginSplashScreen();
    // Half a second into the second sequence, which began at 1.0.
    At(1.5);
    EXPECT_EQ(Frame(1920, 1080).size(), 1u)
        << "no logos and the engine logo not wanted: the background alone";
}

// A background image fills the screen in white, its UV rectangle cropped about the centre to the
// screen's shape with the orientation's aspect; on a screen taller than wide the portrait image
// shows when there is one, else the landscape one.
TEST_F(SplashScreenTest, TheBackgroundImageIsCroppedToTheScreensShape)
{
    Texture2D* wide = Make<Texture2D>();
    ASSERT_TRUE(wide->InitTexture(100, 50, kTexFormatRGBA32, 0, 1, -1));
    Texture2D* tall = Make<Texture2D>();
    ASSERT_TRUE(tall->InitTexture(50, 100, kTexFormatRGBA32, 0, 1, -1));
    // Without an animation the UV rectangles show the crop alone.
    Splash().m_SplashScreenAnimation = SplashScreenAnimation::kStatic;
    Splash().m_SplashScreenBackgroundLandscape.SetInstanceID(wide->GetInstanceID());
    Splash().m_SplashScreenBackgroundLandscapeAspect = 2.0f;
    struct Case
    {
        float width, height;
        bool portraitImage;
        Texture2D* shown;
        Rectf uv;
    };
    const Case cases[] = {
        // Narrower than the image: the full height, the width scaled by w / (a h) = 1920 / 2160.
        {1920, 1080, false, wide, Rectf(0.5f - 0.4444444f, 0, 0.8888889f, 1)},
        // Wider than the image: the full width, the height scaled by a h / w = 800 / 1000.
        {1000, 400, false, wide, Rectf(0, 0.1f, 1, 0.8f)},
        // Taller than wide without a portrait image: the landscape one, 1080 / 3840 of its width.
        {1080, 1920, false, wide, Rectf(0.5f - 0.140625f, 0, 0.28125f, 1)},
        // With the portrait image (its rectangle (0.1, 0, 0.8, 1), aspect 0.4): 768 / 1080 of its height.
        {1080, 1920, true, tall, Rectf(0.1f, 0.5f - 0.3555556f, 0.8f, 0.7111111f)},
        // A landscape screen keeps the landscape image even with a portrait one.
        {1000, 400, true, wide, Rectf(0, 0.1f, 1, 0.8f)},
    };
    for (const Case& c : cases)
    {
        // Instance ID 0 stands for no image, and it also removes the portrait image left by an
        // earlier case.
        Splash().m_SplashScreenBackgroundPortrait.SetInstanceID(c.portraitImage ? tall->GetInstanceID() : 0);
        Splash().m_SplashScreenBackgroundPortraitUvs = Rectf(0.1f, 0.0f, 0.8f, 1.0f);
        // The aspect belongs to the cropped part, not to the whole texture: 0.8 of 50 pixels by
        // 100 pixels is 40 x 100, or 0.4.
        Splash().m_SplashScreenBackgroundPortraitAspect = 0.4f;
        ResetSplashScreen();
        BeginSplashScreen();
        const std::vector<SplashQuad> quads = Frame(c.width, c.height);
        ASSERT_FALSE(quads.empty());
        EXPECT_EQ(quads[0].texture, c.shown) << c.width << " x " << c.height;
        ExpectRect(quads[0].rect, Rectf(0, 0, c.width, c.height), "background");
        ExpectRect(quads[0].uv, c.uv, "background uv");
        EXPECT_EQ(quads[0].color.r, 1.0f);
        EXPECT_EQ(quads[0].color.a, 1.0f);
    }
}

// With the dolly animation the cropped rectangle zooms out from 1 / (1 + 0.01 x 2) of its size to the
// whole of it over the total logo time (2 s for the engine logo alone), about its centre.
TEST_F(SplashScreenTest, TheBackgroundImageZoomsOverTheLogoTime)
{
    Texture2D* wide = Make<Texture2D>();
    ASSERT_TRUE(wide->InitTexture(100, 50, kTexFormatRGBA32, 0, 1, -1));
    Splash().m_SplashScreenAnimation = SplashScreenAnimation::kDolly;
    Splash().m_SplashScreenBackgroundLandscape.SetInstanceID(wide->GetInstanceID());
    Splash().m_SplashScreenBackgroundLandscapeAspect = 2.0f;
    BeginSplashScreen();
    // The last time stays below 2.0, where the logo time ends and the fade begins.
    for (double t : {0.0, 1.0, 1.9})
    {
        At(t);
        // At t = 1 this is 1.01 / 1.02, about 0.990, and the UV rectangle is about (0.005, 0.104,
        // 0.990, 0.792). The 0.01 matches the dolly background factor 0.2 times 0.05.
        const float s = float((1.0 + 0.01 * (2.0 - t)) / (1.0 + 0.01 * 2.0));
        const std::vector<SplashQuad> quads = Frame(1000, 400);
        ASSERT_FALSE(quads.empty());
        ExpectRect(quads[0].uv, Rectf(0.5f - 0.5f * s, 0.5f - 0.4f * s, s, 0.8f * s), "zoomed uv");
    }
}

TEST_F(SplashScreenTest, PausingDelaysTheExpiryByThePausedInterval)
{
    BeginSplashScreen();
    At(1.0);
    SetSplashScreenPaused(true);
    EXPECT_TRUE(IsSplashScreenPaused());
    // Well past the normal end at 2.0, but a paused sequence does not expire.
    At(4.0);
    EXPECT_EQ(GetSplashScreenState(), SplashState::kShowingLogos);
    SetSplashScreenPaused(false);
    At(4.99);
    EXPECT_EQ(GetSplashScreenState(), SplashState::kShowingLogos);
    // Paused from 1.0 to 4.0, so the end moves by three seconds from 2.0 to 5.0.
    At(5.0);
    EXPECT_EQ(GetSplashScreenState(), SplashState::kFadingOut);
}

TEST_F(SplashScreenTest, TheFadeLowersTheBackgroundsAlphaAlongASmoothStep)
{
    BeginSplashScreen();
    At(1.0);
    // Starts the fade a second before the logo's time is up; the half second then counts from this
    // call.
    BeginSplashScreenFade();
    EXPECT_TRUE(IsSplashScreenFading());
    struct Case
    {
        double into;
        float alpha;
    };
    // t = 2 x (time into the fade); alpha = 1 - (3t^2 - 2t^3).
    for (const Case& c : {Case{0.0, 1.0f}, Case{0.125, 0.84375f}, Case{0.25, 0.5f}, Case{0.375, 0.15625f}})
    {
        // For 0.125 s into the fade t is 0.25, so alpha is 1 - (0.1875 - 0.03125) = 0.84375.
        At(1.0 + c.into);
        const std::vector<SplashQuad> quads = Frame(640, 480);
        ASSERT_EQ(quads.size(), 1u) << "no logos while fading";
        EXPECT_NEAR(quads[0].color.a, c.alpha, 1e-4f) << c.into;
    }
    At(1.5);
    EXPECT_TRUE(IsSplashScreenFinished());
}

TEST_F(SplashScreenTest, WithoutTheEngineLogoOrItsShaderTheSplashIsFinishedAtOnce)
{
    g_EngineLogo = nullptr;
    EXPECT_FALSE(IsSplashScreenFinished()) << "enabled and not begun";
    BeginSplashScreen();
    EXPECT_TRUE(IsSplashScreenFinished());
    EXPECT_FALSE(IsSplashEngineLogoLoaded());

    // The logo is put back, so that only the shader is missing in the second half.
    g_EngineLogo = MakeSprite(logoTexture, SpriteRect{0, 0, 64, 32});
    g_Shader = nullptr;
    // The first half left the sequence finished; the reset lets it begin again.
    ResetSplashScreen();
    LogCapture capture;
    BeginSplashScreen();
    EXPECT_TRUE(IsSplashScreenFinished());
    EXPECT_EQ(capture.Count("The splash screen's shader \"Hidden/Internal-GUITexture\" was not found"), 1u);
}

TEST_F(SplashScreenTest, ADisabledSplashIsFinishedBeforeItStartsAndTheOverlayNeverStartsOne)
{
    Splash().m_ShowDurezSplashScreen = false;
    EXPECT_FALSE(IsSplashScreenEnabled());
    // A disabled splash counts as finished without ever being begun, so code waiting for the end
    // does not wait for a sequence that will not come.
    EXPECT_TRUE(IsSplashScreenFinished());
    Splash().m_ShowDurezSplashScreen = true;
    SplashScreenEndOfFrameOverlay();
    EXPECT_EQ(GetSplashScreenState(), SplashState::kNotStarted);
    // The state did not change, and no change was announced either.
    EXPECT_TRUE(g_States.empty());
}

TEST_F(SplashScreenTest, AFinishedSplashReleasesItsEngineLogoAtTheEndOfTheFrame)
{
    BeginSplashScreen();
    EXPECT_TRUE(IsSplashEngineLogoLoaded());
    At(1.0);
    // While logos are still showing, the end-of-frame call must leave the engine logo loaded.
    SplashScreenEndOfFrameOverlay();
    EXPECT_TRUE(IsSplashEngineLogoLoaded());
    At(2.0);
    At(2.5);
    // Reaching the finished state is not enough for the release: it is checked only after the
    // end-of-frame call that follows.
    SplashScreenEndOfFrameOverlay();
    EXPECT_FALSE(IsSplashEngineLogoLoaded());
}
} // namespace
