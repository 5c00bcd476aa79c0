// The splash screen's launch-image names, the loading indicator, the bundle's Info keys and the
// display manager's surfaces and display list.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Classes/Durez/DisplayManager.h"
#include "Classes/DurezInfo.h"
#include "Classes/Tests/AppLayerTestSupport.h"
#include "Classes/UI/DurezView.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/iPhone_Sensors.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/Displays/DisplayTable.h"
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/TemporaryDirectory.h"

namespace applayertests
{
namespace
{
using Names = std::vector<std::string>;

// One screen and the candidate names expected for it, best match first. Width and height are in
// points, so an orientation that turns the screen also swaps them, as in the 736 by 414 row.
struct NamesCase
{
    // Becomes the test's name suffix through the generator at the end of the list, so it must be
    // unique and made of letters, digits or underscores.
    const char* name;
    int idiom;
    double width;
    double height;
    double scale;
    int32_t orientation;
    bool landscapeOnly;
    Names expected;
};

class LaunchImages : public ::testing::TestWithParam<NamesCase>
{
};

TEST_P(LaunchImages, FollowTheScreensSizeScaleAndOrientation)
{
    SplashOrientationSupport support;
    support.supportsPortrait = !GetParam().landscapeOnly;
    support.supportsLandscapeLeft = true;
    const NamesCase& c = GetParam();
    // Compares the order as well as the names, because FindLaunchImage takes the first one it can
    // find.
    EXPECT_EQ(LaunchImageNames(c.idiom, c.width, c.height, c.scale, c.orientation, support), c.expected);
}

// A matching size puts its own names first, and the plain LaunchImage closes every list. At scale
// 1 the name without a suffix precedes the @2x one and the general @2x fallback drops out. The 736
// screen is matched by its longer side even when lying down, and it falls back to an @2x image
// although its scale is 3. The tablet row is held upright but supports landscape alone, so it asks
// for the landscape image. An unlisted size gets just the plain name.
INSTANTIATE_TEST_SUITE_P(
    Rules, LaunchImages,
    ::testing::Values(
        NamesCase{"Phone568",
                  0,
                  320,
                  568,
                  2,
                  1,
                  false,
                  {"LaunchImage-700-568h@2x", "LaunchImage~568h", "LaunchImage@2x", "LaunchImage"}},
        NamesCase{"Phone667",
                  0,
                  375,
                  667,
                  2,
                  1,
                  false,
                  {"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"}},
        NamesCase{"Phone667Scale1",
                  0,
                  375,
                  667,
                  1,
                  1,
                  false,
                  {"LaunchImage-800-667h", "LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage"}},
        NamesCase{"Phone736Landscape",
                  0,
                  736,
                  414,
                  3,
                  3,
                  false,
                  {"LaunchImage-800-Landscape-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}},
        NamesCase{"Inset812",
                  0,
                  375,
                  812,
                  2,
                  1,
                  false,
                  {"LaunchImage-1100-Portrait-2436h", "LaunchImage-1100-Portrait-2436h@3x", "LaunchImage@2x",
                   "LaunchImage"}},
        NamesCase{"TabletLandscapeOnly",
                  1,
                  1024,
                  1366,
                  2,
                  1,
                  true,
                  {"LaunchImage-700-Landscape@2x~ipad", "LaunchImage"}},
        NamesCase{"OtherSize", 0, 400, 700, 1, 1, false, {"LaunchImage"}}),
    [](const ::testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.name); });

TEST(LaunchImageOrientationSuffix, FollowsTheSupportedOrientations)
{
    // The first two flags are the portrait ones and the last two the landscape ones. One flag of a
    // pair is enough, as the two single-flag values show.
    SplashOrientationSupport both{true, false, true, false};
    SplashOrientationSupport portraitOnly{false, true, false, false};
    SplashOrientationSupport landscapeOnly{false, false, false, true};
    // The current orientation decides only while both kinds are supported.
    EXPECT_STREQ(LaunchImageOrientationSuffix(1, both), "-Portrait");
    EXPECT_STREQ(LaunchImageOrientationSuffix(4, both), "-Landscape");
    // With a single kind supported that kind wins, so a sideways device still gets the portrait
    // image and an upside-down one the landscape image.
    EXPECT_STREQ(LaunchImageOrientationSuffix(3, portraitOnly), "-Portrait");
    EXPECT_STREQ(LaunchImageOrientationSuffix(2, landscapeOnly), "-Landscape");
    // With nothing supported at all the answer falls to landscape.
    EXPECT_STREQ(LaunchImageOrientationSuffix(0, SplashOrientationSupport{}), "-Landscape");
}

TEST(FindLaunchImage, TakesTheFirstNameThatIsARegularPngFile)
{
    TemporaryDirectory folder("launch-images");
    ASSERT_FALSE(folder.Path().empty());
    folder.Write("LaunchImage@2x.png", "png");
    folder.Write("LaunchImage.png", "png");
    folder.Write("LaunchImage~667h", "no suffix");
    ASSERT_EQ(mkdir((folder.Path() + "/LaunchImage-800-667h@2x.png").c_str(), 0700),
              0); // a folder, not a file
    const Names names = {"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"};
    // The first name is passed over because it is a folder, the second because its file lacks the
    // .png ending. The third is the first that qualifies, and the plain image after it is not
    // considered.
    EXPECT_EQ(FindLaunchImage(folder.Path(), names), "LaunchImage@2x");
    // No match is reported as an empty string.
    EXPECT_EQ(FindLaunchImage(folder.Path(), {"LaunchImage~568h"}), "");
}

TEST_F(AppLayerTest, TheSplashShowsTheFirstImageTheDataFolderHoldsAndHidesWithTheIndicator)
{
    // Without a started engine there is no data folder to find an image in.
    UIWindow window(UIScreen::MainScreen()->GetBounds());
    // The splash gets its root view controller even when no image was found, so an empty image
    // name is not a failure.
    ShowSplashScreen(&window);
    EXPECT_TRUE(IsSplashScreenShown());
    EXPECT_EQ(GetSplashImageName(), "");
    EXPECT_NE(window.GetRootViewController(), nullptr);
    // Style -1 means that no indicator is wanted, so the call leaves it hidden. Style 0 is a real
    // style and shows it.
    ShowActivityIndicator(-1);
    EXPECT_FALSE(IsActivityIndicatorShown());
    ShowActivityIndicator(0);
    EXPECT_TRUE(IsActivityIndicatorShown());
    HideActivityIndicator();
    HideSplashScreen();
    EXPECT_FALSE(IsSplashScreenShown());
    // Hiding has to undo what showing did to the window, leaving neither a root controller nor a
    // subview behind for the app's own view.
    EXPECT_EQ(window.GetRootViewController(), nullptr);
    EXPECT_TRUE(window.GetSubviews().empty());
}

// One info.json and what is expected from it. The warnings field counts how often the message
// about defaults may appear: once for a file that cannot be used and not at all for a good one.
struct InfoCase
{
    const char* name;
    const char* text; // null: no info.json
    bool statusBarHidden;
    int32_t indicator;
    size_t warnings;
};

class AppInfoFile : public AppLayerTest, public ::testing::WithParamInterface<InfoCase>
{
};

TEST_P(AppInfoFile, GivesTheKeysOrTheDefaultsWithOneWarning)
{
    TemporaryDirectory bundle("app-info");
    ASSERT_FALSE(bundle.Path().empty());
    // A null text leaves the folder without the file, which is a different case from a file with
    // unusable contents.
    if (GetParam().text != nullptr)
        bundle.Write("info.json", GetParam().text);
    // Drops what the fixture's setup logged, so that the count below belongs to this load alone.
    capture.Clear();
    const AppInfo& info = LoadAppInfo(bundle.Path());
    EXPECT_EQ(info.statusBarHidden, GetParam().statusBarHidden);
    EXPECT_EQ(info.loadingIndicatorStyle, GetParam().indicator);
    EXPECT_EQ(capture.Count("the Info keys take their defaults"), GetParam().warnings);
}

// A file is taken whole or not at all. In WrongType the indicator style 2 is valid, but the string
// in the other key sends both back to their defaults, true and -1. In Keys the orientation list,
// which this test does not check, causes no warning.
INSTANTIATE_TEST_SUITE_P(
    Files, AppInfoFile,
    ::testing::Values(InfoCase{"Missing", nullptr, true, -1, 1},
                      InfoCase{"Keys",
                               R"({"UIStatusBarHidden": false, "Durez_LoadingActivityIndicatorStyle": 2,
                                         "UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait"]})",
                               false, 2, 0},
                      InfoCase{"NotJson", "{\"UIStatusBarHidden\": fal", true, -1, 1},
                      InfoCase{"NotAnObject", "[1, 2]", true, -1, 1},
                      InfoCase{"WrongType",
                               R"({"UIStatusBarHidden": "no", "Durez_LoadingActivityIndicatorStyle": 2})",
                               true, -1, 1}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

// The display manager on the headless host: one display; rebuilds only for what changed; a
// requested resolution after the next present; a disconnected screen leaves the engine's list.
class DisplayManagerTest : public AppLayerTest
{
protected:
    // The manager must exist before its main display can be given the view. The main screen's
    // bounds at a content scale of 2 make a surface of 750 by 1334 pixels, the size the tests
    // below expect.
    void SetUp() override
    {
        AppLayerTest::SetUp();
        DisplayManager::Initialize();
        view = std::make_unique<UIView>(UIScreen::MainScreen()->GetBounds());
        view->SetContentScaleFactor(2);
        DisplayManager::Instance()->GetMainDisplay()->CreateWithWindow(nullptr, view.get());
    }
    void TearDown() override
    {
        // The main display was handed a plain pointer to the view, so the manager goes first and
        // the view after it. The base teardown comes last for the same reason.
        DisplayManager::Destroy();
        view.reset();
        AppLayerTest::TearDown();
    }
    std::unique_ptr<UIView> view;
};

TEST_F(DisplayManagerTest, TheHeadlessHostHasOneDisplay)
{
    DisplayManager& manager = *DisplayManager::Instance();
    EXPECT_EQ(manager.GetDisplayCount(), 1);
    ASSERT_NE(manager.GetMainDisplay(), nullptr);
    EXPECT_EQ(manager.GetMainDisplay()->GetScreen(), UIScreen::MainScreen());
    // Copies the manager's list into the engine's display table. The handle stored there is the
    // connection's own address, which is how the two sides name the same display.
    manager.UpdateDisplayListCacheInDurez();
    EXPECT_EQ(GetDisplayTableCount(), 1u);
    EXPECT_EQ(GetDisplayTableHandle(0), manager.GetMainDisplay());
    capture.Clear();
    // A second call is reported and keeps the existing manager, so pointers to it and its displays
    // stay valid.
    DisplayManager::Initialize();
    EXPECT_EQ(capture.Count("[DisplayManager Initialize] called twice"), 1u);
    EXPECT_EQ(DisplayManager::Instance(), &manager);
}

TEST_F(DisplayManagerTest, AnUnchangedRecreateRebuildsNothing)
{
    DisplayConnection& main = *DisplayManager::Instance()->GetMainDisplay();
    RenderingSurfaceParams params;
    EXPECT_TRUE(main.RecreateSurface(params));
    // A copy, not a reference: the rebuild counters live in the surface and change with it, so the
    // later checks need a snapshot to compare with.
    const DurezDisplaySurfaceBase first = *main.GetSurface();
    EXPECT_EQ(first.renderWidth, 750u);
    EXPECT_EQ(first.renderHeight, 1334u);
    EXPECT_EQ(first.systemRebuilds, 1u);
    // The same parameters and the same size mean no work, and the false result says that nothing
    // was rebuilt.
    EXPECT_FALSE(main.RecreateSurface(params));
    const DurezDisplaySurfaceBase& again = *main.GetSurface();
    EXPECT_EQ(again.systemRebuilds, first.systemRebuilds);
    EXPECT_EQ(again.targetRebuilds, first.targetRebuilds);
    EXPECT_EQ(again.depthRebuilds, first.depthRebuilds);
    // Only the depth setting changed: the depth buffer alone is rebuilt.
    params.disableDepthAndStencil = true;
    EXPECT_TRUE(main.RecreateSurface(params));
    EXPECT_EQ(main.GetSurface()->depthRebuilds, first.depthRebuilds + 1);
    // The target counter stays put, which shows that the colour target was left alone while the
    // depth buffer was replaced.
    EXPECT_EQ(main.GetSurface()->targetRebuilds, first.targetRebuilds);
}

TEST_F(DisplayManagerTest, ARequestedResolutionAppliesAfterTheNextPresent)
{
    DisplayConnection& main = *DisplayManager::Instance()->GetMainDisplay();
    main.RecreateSurface(RenderingSurfaceParams());
    // The request is only noted here. The surface keeps its width of 750 until a frame has been
    // presented, so its size does not change while that frame is still being drawn.
    main.RequestRenderingResolution(640, 360);
    EXPECT_EQ(main.GetSurface()->renderWidth, 750u);
    DisplayManager::Instance()->Present();
    EXPECT_EQ(main.GetSurface()->renderWidth, 640u);
    EXPECT_EQ(main.GetSurface()->renderHeight, 360u);
    EXPECT_EQ(main.GetRequestedRenderingSize().width, 640);
    // The present counter survives the rebuild that follows the present, so the surface object was
    // updated and not started afresh.
    EXPECT_EQ(main.GetSurface()->presents, 1u);
    const uint32_t targets = main.GetSurface()->targetRebuilds;
    DisplayManager::Instance()->Present();
    // The second present finds no new size to apply and rebuilds nothing. Otherwise a request made
    // once would cost a rebuild in every frame.
    EXPECT_EQ(main.GetSurface()->targetRebuilds, targets);
}

TEST_F(DisplayManagerTest, AScreenThatConnectsJoinsTheListAndOneThatGoesLeavesItsEntryFree)
{
    DisplayManager& manager = *DisplayManager::Instance();
    // The manager learns of the new screen by itself: its count and the engine's table both grow
    // to 2 without a call from the test.
    UIScreen* second = UIScreen::ConnectScreen(1920, 1080, 1, 60);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(manager.GetDisplayCount(), 2);
    EXPECT_EQ(GetDisplayTableCount(), 2u);
    DisplayConnection* connection = manager.GetDisplay(second);
    ASSERT_NE(connection, nullptr);
    // Prepares the connection for rendering before the engine looks up display 1.
    connection->InitRendering();
    ASSERT_NE(DurezGetDisplay(1), nullptr);
    EXPECT_TRUE(UIScreen::DisconnectScreen(second));
    EXPECT_EQ(manager.GetDisplayCount(), 1);
    // Its entry is freed (the others keep their indices).
    EXPECT_EQ(GetDisplayTableHandle(0), manager.GetMainDisplay());
    // The slot is emptied rather than removed. Closing the gap would move later displays to other
    // indices, which the engine may still be using.
    EXPECT_EQ(GetDisplayTableHandle(1), nullptr);
    // The main screen never leaves, and a screen twice disconnected is refused.
    EXPECT_FALSE(UIScreen::DisconnectScreen(UIScreen::MainScreen()));
    // After the first disconnect the screen is no longer known, so the second call returns false
    // and the count stays at 1.
    EXPECT_FALSE(UIScreen::DisconnectScreen(second));
    EXPECT_EQ(manager.GetDisplayCount(), 1);
}
// A secondary screen's connection gets its window, view and surface the first time the engine asks
// for one of its sizes; the engine's display query answers the connections' sizes while the manager
// lives, and nothing for a handle the manager does not have.
TEST_F(DisplayManagerTest, ASecondaryDisplayIsMadeReadyWhenTheEngineAsksItsSize)
{
    DisplayManager& manager = *DisplayManager::Instance();
    UIScreen* second = UIScreen::ConnectScreen(1920, 1080, 1, 60);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(DisplayManagerDisplayCount(), 2u);
    EXPECT_EQ(MainDisplayIndex(), 0);
    DisplayConnection* connection = manager.GetDisplay(second);
    ASSERT_NE(connection, nullptr);
    // Connecting a screen creates the connection alone; its view and surface stay null until
    // something asks for them.
    EXPECT_EQ(connection->GetView(), nullptr);
    EXPECT_EQ(connection->GetSurface(), nullptr);

    // Fetched the way the engine gets it, as a plain function pointer that takes the connection as
    // an untyped handle.
    HostDisplaySizeQuery query = GetHostDisplaySizeQuery();
    ASSERT_NE(query, nullptr);
    int32_t width = -1, height = -1;
    // False asks for the system size, the screen's 1920 by 1080. True, used further down, asks for
    // the rendering size. This first question also creates the window, view and surface checked
    // next.
    ASSERT_TRUE(query(connection, false, width, height));
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    ASSERT_NE(connection->GetView(), nullptr);
    ASSERT_NE(connection->GetWindow(), nullptr);
    EXPECT_FALSE(connection->GetWindow()->IsHidden());
    EXPECT_EQ(connection->GetWindow()->GetScreen(), second);
    ASSERT_NE(connection->GetSurface(), nullptr);
    // Kept to show that the later question, and the change of rendering size, leave the system
    // surface as it is.
    const uint32_t rebuilds = connection->GetSurface()->systemRebuilds;
    connection->RequestRenderingResolution(960, 540);
    // The present is what applies the requested 960 by 540. Without it the next question would
    // still get the old rendering size.
    manager.Present();
    ASSERT_TRUE(query(connection, true, width, height));
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 540);
    EXPECT_EQ(connection->GetSurface()->systemRebuilds, rebuilds) << "ready once, not rebuilt per question";

    // Sets both to -1 so that an untouched output can be told from a size of 0.
    width = height = -1;
    DisplaySystemSize(nullptr, width, height);
    EXPECT_EQ(width, -1) << "a null screen answers nothing";
    int dummy = 0;
    // Any address may arrive as a handle, so the query has to find it among its connections before
    // reading through it. An unknown one gives false.
    EXPECT_FALSE(query(&dummy, false, width, height)) << "not a connection";
    EXPECT_TRUE(UIScreen::DisconnectScreen(second));
    // The pointer is passed merely as a value to look up, since its display has left the manager.
    // It is cleared right after, so nothing further on can use it.
    EXPECT_FALSE(query(connection, false, width, height)) << "gone with its screen";
    connection = nullptr;

    DestroyAllDisplayEngineBuffers(); // the headless surfaces hold none: nothing to do, nothing breaks
    EXPECT_EQ(MainScreenContextGLES(), nullptr) << "the headless main surface has no context";
    EXPECT_EQ(MainScreenRenderingContextGLES(), MainScreenContextGLES());
}

// Rebuilding a surface marks the display's entry in the engine's table stale, so the engine asks for
// its surfaces again at its next look; a look without a rebuild between asks nothing.
int g_SurfaceQueries = 0;
// Counts the call and leaves both surface references untouched. The hook is a plain function
// pointer and cannot carry state of its own, hence the global counter.
void CountSurfaceQuery(void*, RenderSurfaceBase*&, RenderSurfaceBase*&)
{
    ++g_SurfaceQueries;
}

TEST_F(DisplayManagerTest, ARebuiltSurfaceIsAskedForAgain)
{
    DisplayManager& manager = *DisplayManager::Instance();
    DisplayConnection& main = *manager.GetMainDisplay();
    // The counter outlives a single run of the test, so it starts from zero here.
    g_SurfaceQueries = 0;
    SetDisplaySurfaceQuery(&CountSurfaceQuery);
    manager.UpdateDisplayListCacheInDurez();
    ASSERT_NE(DurezGetDisplay(0), nullptr);
    // The repeated look is deliberate: the first one asks for the surfaces and leaves the entry
    // fresh, so the second adds no query and the count stays at 1.
    ASSERT_NE(DurezGetDisplay(0), nullptr);
    EXPECT_EQ(g_SurfaceQueries, 1);
    main.RecreateSurface(RenderingSurfaceParams());
    ASSERT_NE(DurezGetDisplay(0), nullptr);
    EXPECT_EQ(g_SurfaceQueries, 2);
    main.RequestRenderingResolution(640, 360);
    manager.Present(); // the requested size rebuilds after the present
    ASSERT_NE(DurezGetDisplay(0), nullptr);
    EXPECT_EQ(g_SurfaceQueries, 3);
    // The hook is global, so it is taken out again; otherwise later tests would go on calling the
    // counter.
    SetDisplaySurfaceQuery(nullptr);
}

// A screen's content scale is its native scale unless the player's fixed-DPI setting asks for less
// (the stand-in screens cannot report a scale of 0; no screen is taken at 1).
class ScreenContentScaleTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        enginetests::EngineTest::SetUp();
        // The main screen has a scale of 2 and the second screen in the test a scale of 3, so a
        // mix-up between the two would show in the results.
        ASSERT_TRUE(UIScreen::MakeMainScreen(750, 1334, 2, 60));
    }
    void TearDown() override
    {
        UIScreen::DestroyMainScreen();
        // The settings object and the device's DPI are reached through global state, so both are
        // put back before the base class ends the engine.
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        GetHostDevice().SetScreenDpi(m_SavedDpi);
        DurezSetScreenNativeScale(1.0f);
        enginetests::EngineTest::TearDown();
    }
    // Read when the fixture is constructed, which is before SetUp and the test body can change it.
    float m_SavedDpi = GetHostDevice().GetScreenDpi();
};

TEST_F(ScreenContentScaleTest, TheFixedDpiSettingLowersTheNativeScale)
{
    UIScreen* second = UIScreen::ConnectScreen(1920, 1080, 3, 60);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(ScreenContentScale(second), 3.0f) << "no player settings";
    // A null screen answers with the neutral scale 1.
    EXPECT_FLOAT_EQ(ScreenContentScale(nullptr), 1.0f);
    EXPECT_FLOAT_EQ(ScreenContentScale(UIScreen::MainScreen()), 2.0f);
    auto* player = NewManagerObject<PlayerSettings>();
    // From here on the settings are in force. The test keeps its own pointer and changes fields
    // directly, and the results show that they are read afresh at each call.
    SetManagerInContext(kManagerPlayerSettings, player);
    player->resolutionScalingMode = 1;
    player->targetPixelDensity = 300;
    GetHostDevice().SetScreenDpi(400.0f);
    // The device is denser than the target, so the scale shrinks by the ratio: 300 / 400 * 3 =
    // 2.25. It uses the scale of the screen asked about, not the main screen's 2, which would give
    // 1.5.
    EXPECT_FLOAT_EQ(ScreenContentScale(second), 300.0f / 400.0f * 3.0f) << "the screen's own scale";
    GetHostDevice().SetScreenDpi(300.0f);
    // The DPI equals the target here. The setting can lower the scale but does not raise it.
    EXPECT_FLOAT_EQ(ScreenContentScale(second), 3.0f) << "not above the target: native";
    player->resolutionScalingMode = 0;
    GetHostDevice().SetScreenDpi(400.0f);
    // The DPI is 400 again, so only the changed mode can explain the full scale of 3.
    EXPECT_FLOAT_EQ(ScreenContentScale(second), 3.0f) << "another mode: native";
    EXPECT_TRUE(UIScreen::DisconnectScreen(second));
}

// Without a host's override the layer's settings are the player settings as the engine's entry
// points answer them: the settings' defaults while there are none, each edge bit on its own.
class AppLayerSettingsTest : public enginetests::EngineTest
{
protected:
    void TearDown() override
    {
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        enginetests::EngineTest::TearDown();
    }
};

TEST_F(AppLayerSettingsTest, TheLayerReadsThePlayerSettingsThroughTheEntryPoints)
{
    // Lifts an override that another test may have set, as it would hide the player settings read
    // below.
    SetAppLayerSettingsOverride(nullptr);
    EXPECT_EQ(GetDeferSystemGesturesMode(), 0);
    EXPECT_FALSE(GetHideHomeButton());
    // Autorotation is the one setting here whose default is on, so a plain zero would be the wrong
    // answer while no settings exist.
    EXPECT_TRUE(GetUseOSAutorotation());
    EXPECT_EQ(GetAppInBackgroundBehavior(), 0u);
    EXPECT_EQ(DurezGetAccelerometerFrequency(), 0) << "no settings: no accelerometer";

    auto* player = NewManagerObject<PlayerSettings>();
    SetManagerInContext(kManagerPlayerSettings, player);
    // A stored mode, the four answers the entry points give for it, and the edge mask the layer
    // builds from those answers.
    struct Case
    {
        int32_t mode;
        bool top, left, bottom, right;
        int32_t edges;
    };
    // The bits are top 1, left 2, bottom 4 and right 8. 0x1A is 16 + 8 + 2: the 16 is dropped,
    // left and right remain, and the mask is 10. Likewise 0x1F gives 15, and 16 alone gives 0.
    const Case cases[] = {
        {0, false, false, false, false, 0}, {1, true, false, false, false, 1}, {2, false, true, false, false, 2},
        {4, false, false, true, false, 4},  {8, false, false, false, true, 8}, {5, true, false, true, false, 5},
        {0x1A, false, true, false, true, 10}, {0x1F, true, true, true, true, 15}, {16, false, false, false, false, 0},
    };
    for (const Case& c : cases)
    {
        player->deferSystemGesturesMode = c.mode;
        EXPECT_EQ(DurezDeferSystemGesturesTop(), c.top) << c.mode;
        EXPECT_EQ(DurezDeferSystemGesturesLeft(), c.left) << c.mode;
        EXPECT_EQ(DurezDeferSystemGesturesBottom(), c.bottom) << c.mode;
        EXPECT_EQ(DurezDeferSystemGesturesRight(), c.right) << c.mode;
        EXPECT_EQ(GetDeferSystemGesturesMode(), c.edges) << "bits past the four edges are no edge: " << c.mode;
    }
    player->hideHomeButton = true;
    player->useOSAutorotation = false;
    player->iosAppInBackgroundBehavior = 2;
    player->accelerometerFrequency = 30;
    // Each setting is read twice, through the entry point and through the layer's getter, so a
    // getter wired to the wrong entry point would show.
    EXPECT_TRUE(DurezHideHomeIndicator());
    EXPECT_TRUE(GetHideHomeButton());
    EXPECT_FALSE(DurezGetUseOSAutorotation());
    EXPECT_FALSE(GetUseOSAutorotation());
    EXPECT_EQ(DurezGetBackgroundBehavior(), 2);
    EXPECT_EQ(GetAppInBackgroundBehavior(), 2u);
    EXPECT_EQ(DurezGetAccelerometerFrequency(), 30);
    EXPECT_EQ(AccelerometerFrequency(), 30);
}

// The request the view makes of its rendering surface follows the player's colour space, its Metal
// framebuffer-only and no-depth settings and the quality level's anti-aliasing.
TEST_F(ScreenContentScaleTest, TheSurfaceRequestCarriesThePlayersSettings)
{
    // Asked before any player settings exist, the request must still come back with its plain
    // defaults and not fail on the missing object.
    const RenderingSurfaceParams none = CurrentRenderingSurfaceParams();
    EXPECT_EQ(none.msaaSampleCount, 0);
    EXPECT_FALSE(none.srgb);
    EXPECT_FALSE(none.metalFramebufferOnly);
    EXPECT_FALSE(none.disableDepthAndStencil);
    EXPECT_FALSE(none.useTextureCache);

    auto* player = NewManagerObject<PlayerSettings>();
    SetManagerInContext(kManagerPlayerSettings, player);
    // The rows switch the flags in different combinations, so a field that copied its neighbour's
    // setting would fail in at least one of them.
    const struct
    {
        int32_t colorSpace;
        bool framebufferOnly;
        bool noDepth;
    } cases[] = {{1, true, false}, {0, false, true}, {1, true, true}, {0, false, false}};
    for (const auto& c : cases)
    {
        player->m_ActiveColorSpace = c.colorSpace;
        player->metalFramebufferOnly = c.framebufferOnly;
        player->disableDepthAndStencilBuffers = c.noDepth;
        const RenderingSurfaceParams params = CurrentRenderingSurfaceParams();
        // A colour space of 1 asks for an sRGB surface and 0 does not.
        EXPECT_EQ(params.srgb, c.colorSpace == 1) << c.colorSpace;
        EXPECT_EQ(params.metalFramebufferOnly, c.framebufferOnly);
        EXPECT_EQ(params.disableDepthAndStencil, c.noDepth);
        EXPECT_FALSE(params.useTextureCache);
    }
}

TEST_F(AppLayerTest, TheDisplayQueryLivesWithTheManager)
{
    DisplayManager::Initialize();
    EXPECT_NE(GetHostDisplaySizeQuery(), nullptr);
    DisplayManager::Destroy();
    // Destroying the manager takes the query away, so the engine gets null instead of a function
    // that would look into a manager that is gone.
    EXPECT_EQ(GetHostDisplaySizeQuery(), nullptr);
}
} // namespace
} // namespace applayertests
