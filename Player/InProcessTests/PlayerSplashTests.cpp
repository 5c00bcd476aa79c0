// The engine's splash screen in the player, run in this process on the OpenGL ES device (surfaceless
// EGL, no -batchmode) over a data folder whose description asks for the splash: the frames the
// player presents into the frame sink, read from its memory ring as they arrive, show the engine
// logo in the middle of the logo area while the first scene waits behind the splash, and the plain
// frames of the scene after it. An input script that only waits runs the frames on the virtual
// clock (1/60 s a frame), so each frame's moment in the sequence is known.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/Misc/SplashScreen.h"

namespace
{
using namespace playerframes;

// The default background colour (35, 31, 32) under light logos: left as it is.
const Rgb kBackground{35, 31, 32};
constexpr int kBackgroundTolerance = 2;
// The engine logo's faces, drawn white: the top face full, the left and right ones shaded.
constexpr int kTopFace = 255;
constexpr int kLeftFace = 205;
constexpr int kRightFace = 160;
constexpr int kFaceTolerance = 6;

Rgb Grey(int value)
{
    return Rgb{value, value, value};
}

TEST(PlayerSplash, TheOpenGLESFramesShowTheEngineLogoWhileTheFirstSceneWaits)
{
    TemporaryDirectory built("player-splash");
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, WithSplash(kPlayerTestDescription)), "");
    const std::string script = built.Write("wait.input", "wait frames 180\n");
    const PlayerRun run = RunPlayerKeepingFrames(
        {"--data-dir", PlayerTestDataFolder(built), "--input-script", script}, {15, 60, 178});
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find("rendering API OpenGL ES"), std::string::npos) << run.out;
    // The scene waits behind the two seconds of the logo (120 frames).
    EXPECT_GE(FirstSceneFrame(run.out), 120u) << run.out;
    EXPECT_GE(run.presented, 178u);
    ASSERT_EQ(run.frames.size(), 3u);

    // One second in: the logo fully faded in. The engine logo alone fills a strip 0.21 of the
    // screen's shorter side high across the middle of the logo area; the logo is square.
    const FrameImage& shown = run.frames.at(60);
    const float m = float(std::min(shown.width, shown.height));
    const Rectf area = SplashLogoArea(float(shown.width), float(shown.height));
    const float side = 0.21f * m;
    const float cx = area.x + area.width * 0.5f;
    const float cy = area.y + area.height * 0.5f;
    EXPECT_TRUE(Near(At(shown, cx, cy + 0.25f * side), Grey(kTopFace), kFaceTolerance));
    EXPECT_TRUE(Near(At(shown, cx - 0.25f * side, cy - 0.15f * side), Grey(kLeftFace), kFaceTolerance));
    EXPECT_TRUE(Near(At(shown, cx + 0.25f * side, cy - 0.15f * side), Grey(kRightFace), kFaceTolerance));
    // Outside the logo's square, the background.
    EXPECT_TRUE(Near(At(shown, cx - 0.6f * side, cy), kBackground, kBackgroundTolerance));
    EXPECT_TRUE(Near(At(shown, cx, cy + 0.6f * side), kBackground, kBackgroundTolerance));
    EXPECT_TRUE(Near(At(shown, 1, 1), kBackground, kBackgroundTolerance));

    // A quarter of a second in, the logo is still fading in: darker than when fully shown.
    const Rgb top = At(run.frames.at(15), cx, cy + 0.25f * side);
    EXPECT_GT(top.r, kBackground.r + 20);
    EXPECT_LT(top.r, kTopFace - 60);

    // After the splash the scene's own frames: no logo.
    const FrameImage& after = run.frames.at(178);
    EXPECT_EQ(after.PixelAt(int(cx), after.height - 1 - int(cy + 0.25f * side)), after.PixelAt(0, 0));
}
} // namespace
