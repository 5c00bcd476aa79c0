// The engine's splash screen in the player, run as a process on the OpenGL ES device (surfaceless
// EGL, no -batchmode) over a data folder whose description asks for the splash: the frames the
// player presents into the frame sink (written as PNG files) show the engine logo in the middle of
// the logo area while the first scene waits behind the splash, and the plain frames of the scene
// after it. An input script that only waits runs the frames on the virtual clock (1/60 s a frame),
// so each frame's moment in the sequence is known.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/Misc/SplashScreen.h"

namespace
{
const char kPlayer[] = VANTOREL_PATH;
constexpr int kDeadlineSeconds = 300;
// The default background colour (35, 31, 32) under light logos: left as it is.
constexpr int kBackground[3] = {35, 31, 32};
// The engine logo's faces, drawn white: the top face full, the left and right ones shaded.
constexpr int kTopFace = 255;
constexpr int kLeftFace = 205;
constexpr int kRightFace = 160;
constexpr int kTolerance = 6;

struct Rgb
{
    int r, g, b;
};

// x from the left, y from the bottom (the splash's own convention).
Rgb At(const FrameImage& image, float x, float y)
{
    const uint32_t p = image.PixelAt(int(x), image.height - 1 - int(y));
    return Rgb{int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF)};
}

::testing::AssertionResult Grey(const Rgb& pixel, int value)
{
    for (int channel : {pixel.r, pixel.g, pixel.b})
    {
        if (std::abs(channel - value) > kTolerance)
            return ::testing::AssertionFailure()
                   << "(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ") is not grey " << value;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsBackground(const Rgb& pixel)
{
    if (std::abs(pixel.r - kBackground[0]) > 2 || std::abs(pixel.g - kBackground[1]) > 2 ||
        std::abs(pixel.b - kBackground[2]) > 2)
        return ::testing::AssertionFailure()
               << "(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ") is not the background";
    return ::testing::AssertionSuccess();
}

std::string WithSplash(const std::string& description)
{
    std::string text = description;
    const std::string anchor = "\"player\":";
    text.insert(text.find(anchor),
                "\"splash\": { \"animation\": \"static\", \"logoStyle\": \"lightOnDark\" },\n    ");
    return text;
}

size_t FirstSceneFrame(const std::string& out)
{
    const std::string marker = "vantorel: the first scene is active after ";
    const size_t at = out.find(marker);
    return at == std::string::npos ? 0 : std::strtoul(out.c_str() + at + marker.size(), nullptr, 10);
}

TEST(PlayerSplash, TheOpenGLESFramesShowTheEngineLogoWhileTheFirstSceneWaits)
{
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    TemporaryDirectory built("player-splash");
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, WithSplash(kPlayerTestDescription)), "");
    TemporaryDirectory frames("player-splash-frames");
    const std::string script = built.Write("wait.input", "wait frames 180\n");
    const ChildProcessResult run =
        RunChildProcess(kPlayer,
                        {"--data-dir", PlayerTestDataFolder(built), "--input-script", script,
                         "--write-frames", frames.Path()},
                        kDeadlineSeconds);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_NE(run.out.find("rendering API OpenGL ES"), std::string::npos) << run.out;
    // The scene waits behind the two seconds of the logo (120 frames).
    EXPECT_GE(FirstSceneFrame(run.out), 120u) << run.out;

    // One second in: the logo fully faded in. The engine logo alone fills a strip 0.21 of the
    // screen's shorter side high across the middle of the logo area; the logo is square.
    FrameImage shown;
    ASSERT_TRUE(ReadFramePNG((frames.Path() + "/frame-60.png").c_str(), shown));
    const float m = float(std::min(shown.width, shown.height));
    const Rectf area = SplashLogoArea(float(shown.width), float(shown.height));
    const float side = 0.21f * m;
    const float cx = area.x + area.width * 0.5f;
    const float cy = area.y + area.height * 0.5f;
    EXPECT_TRUE(Grey(At(shown, cx, cy + 0.25f * side), kTopFace));
    EXPECT_TRUE(Grey(At(shown, cx - 0.25f * side, cy - 0.15f * side), kLeftFace));
    EXPECT_TRUE(Grey(At(shown, cx + 0.25f * side, cy - 0.15f * side), kRightFace));
    // Outside the logo's square, the background.
    EXPECT_TRUE(IsBackground(At(shown, cx - 0.6f * side, cy)));
    EXPECT_TRUE(IsBackground(At(shown, cx, cy + 0.6f * side)));
    EXPECT_TRUE(IsBackground(At(shown, 1, 1)));

    // A quarter of a second in, the logo is still fading in: darker than when fully shown.
    FrameImage early;
    ASSERT_TRUE(ReadFramePNG((frames.Path() + "/frame-15.png").c_str(), early));
    const Rgb top = At(early, cx, cy + 0.25f * side);
    EXPECT_GT(top.r, kBackground[0] + 20);
    EXPECT_LT(top.r, kTopFace - 60);

    // After the splash the scene's own frames: no logo.
    FrameImage after;
    ASSERT_TRUE(ReadFramePNG((frames.Path() + "/frame-178.png").c_str(), after));
    EXPECT_EQ(after.PixelAt(int(cx), after.height - 1 - int(cy + 0.25f * side)), after.PixelAt(0, 0));
}
} // namespace
