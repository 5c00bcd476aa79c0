// The splash's listed logos and background image in the player, run in this process on the OpenGL
// ES device (surfaceless EGL, virtual clock at 1/60 s a frame), with the presented frames read from
// the frame sink's memory ring. The data lists a magenta studio logo for three seconds and a portrait
// background of three vertical stripes (red, green, blue at 0.3 and 0.7 of its width, point
// filtered); the screen is portrait, so that image shows (the landscape one is yellow), cropped to
// the screen's shape about its centre. With the engine logo below, the studio logo stands in the
// upper half of the logo area and the engine logo under it; shown in sequence, the engine logo comes
// alone first and the studio logo alone after it. Colours are checked within a small tolerance
// (llvmpipe's rounding of the blended quads).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/Misc/SplashScreen.h"

namespace
{
using namespace playerframes;

constexpr int kTolerance = 6;
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kMagenta{255, 0, 255};
const Rgb kTopFace{255, 255, 255};
const Rgb kLeftFace{205, 205, 205};
constexpr int kStripeSide = 30;

// A w x h image of one colour.
std::vector<uint8_t> Plain(int w, int h, const Rgb& c)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
    return pixels;
}

// Red up to 0.3 of the width, green up to 0.7, blue after.
std::vector<uint8_t> Stripes()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kStripeSide; ++y)
        for (int x = 0; x < kStripeSide; ++x)
        {
            const Rgb& c = x < 9 ? kRed : (x < 21 ? kGreen : kBlue);
            pixels.insert(pixels.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
        }
    return pixels;
}

std::string Description(const char* drawMode)
{
    return std::string(R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20 },
    "player": { "companyName": "Player Tests", "productName": "Splash Images" },
    "scene": { "path": "Assets/Scenes/Splash.durez", "objects": [ { "name": "Stage" } ] },
    "textures": [
        { "path": "textures/studio", "file": "studio.png" },
        { "path": "textures/tall", "file": "tall.png", "filter": 0, "wrap": 1 },
        { "path": "textures/wide", "file": "wide.png", "filter": 0, "wrap": 1 }
    ],
    "sprites": [ { "path": "sprites/studio", "texture": "textures/studio", "rect": [0, 0, 32, 32] } ],
    "splash": { "animation": "static", "logoStyle": "lightOnDark", "drawMode": ")") +
           drawMode + R"(",
                "logos": [ { "sprite": "sprites/studio", "duration": 3 } ],
                "backgroundPortrait": "textures/tall", "backgroundLandscape": "textures/wide" }
})";
}

// Builds the data for the draw mode and runs the player for `frames` frames, keeping `wanted`.
PlayerRun RunSplash(const char* drawMode, int frames, const std::set<uint64_t>& wanted, std::string& error)
{
    TemporaryDirectory built("player-splash-images");
    const std::vector<uint8_t> studio = Plain(32, 32, kMagenta);
    const std::vector<uint8_t> tall = Stripes();
    const std::vector<uint8_t> wide = Plain(60, 30, Rgb{255, 255, 0});
    if (!WriteFramePNG((built.Path() + "/studio.png").c_str(), studio.data(), 32, 32, 32 * 4) ||
        !WriteFramePNG((built.Path() + "/tall.png").c_str(), tall.data(), kStripeSide, kStripeSide,
                       kStripeSide * 4) ||
        !WriteFramePNG((built.Path() + "/wide.png").c_str(), wide.data(), 60, 30, 60 * 4))
    {
        error = "the test's images could not be written";
        return PlayerRun();
    }
    error = BuildPlayerTestData(built, "none", false, {}, Description(drawMode));
    if (!error.empty())
        return PlayerRun();
    const std::string script = built.Write("wait.input", "wait frames " + std::to_string(frames) + "\n");
    return RunPlayerKeepingFrames({"--data-dir", PlayerTestDataFolder(built), "--input-script", script},
                                  wanted);
}

// The background along the bottom edge, under every logo: the stripe image cropped to the screen's
// shape (its middle w / h of the width for a square image on a portrait screen), so at a quarter and
// three quarters of the width the middle stripe shows (stretched whole, red and blue would).
void ExpectCroppedStripes(const FrameImage& frame)
{
    const float y = float(frame.height) * 0.03f;
    const float w = float(frame.width);
    EXPECT_TRUE(Near(At(frame, w * 0.03f, y), kRed, kTolerance));
    EXPECT_TRUE(Near(At(frame, w * 0.25f, y), kGreen, kTolerance));
    EXPECT_TRUE(Near(At(frame, w * 0.5f, y), kGreen, kTolerance));
    EXPECT_TRUE(Near(At(frame, w * 0.75f, y), kGreen, kTolerance));
    EXPECT_TRUE(Near(At(frame, w * 0.97f, y), kBlue, kTolerance));
}

// The engine logo in the strip `strip` (0.21 of the shorter side high), square and centred.
void ExpectEngineLogo(const FrameImage& frame, const Rectf& strip)
{
    const float side = strip.height;
    const float cx = strip.x + strip.width * 0.5f;
    const float cy = strip.y + strip.height * 0.5f;
    EXPECT_TRUE(Near(At(frame, cx, cy + 0.25f * side), kTopFace, kTolerance));
    EXPECT_TRUE(Near(At(frame, cx - 0.25f * side, cy - 0.15f * side), kLeftFace, kTolerance));
}

// A square logo fitted into `box` and centred in it: magenta inside, none just outside.
void ExpectStudioLogo(const FrameImage& frame, const Rectf& box)
{
    const float side = std::min(box.width, box.height);
    const float cx = box.x + box.width * 0.5f;
    const float cy = box.y + box.height * 0.5f;
    for (float dx : {-0.4f, 0.0f, 0.4f})
        for (float dy : {-0.4f, 0.0f, 0.4f})
            EXPECT_TRUE(Near(At(frame, cx + dx * side, cy + dy * side), kMagenta, kTolerance))
                << dx << ", " << dy;
    EXPECT_FALSE(Near(At(frame, cx, cy + 0.55f * side), kMagenta, kTolerance));
    EXPECT_FALSE(Near(At(frame, cx - 0.55f * side, cy), kMagenta, kTolerance));
}

// A frame's size, its shorter side and its logo area.
struct Layout
{
    explicit Layout(const FrameImage& frame)
        : w(float(frame.width)), h(float(frame.height)), m(std::min(w, h)), area(SplashLogoArea(w, h))
    {
    }
    float w, h, m;
    Rectf area;
};

// The engine logo's strip in the middle of the logo area (alone) and below it (under a listed logo).
Rectf EngineStripAlone(const Rectf& area, float m)
{
    return Rectf(area.x, area.y + area.height * 0.5f - 0.105f * m, area.width, 0.21f * m);
}
Rectf EngineStripBelow(const Rectf& area, float m)
{
    return Rectf(area.x, area.y + 0.15f * area.height + area.height / 8.0f - 0.105f * m, area.width,
                 0.21f * m);
}

TEST(PlayerSplashImages, AListedLogoShowsAboveTheEngineLogoOnTheCroppedBackground)
{
    std::string error;
    const PlayerRun run = RunSplash("logoBelow", 300, {60, 290}, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find("rendering API OpenGL ES"), std::string::npos) << run.out;
    // The scene waits behind the three seconds of the studio logo.
    EXPECT_GE(FirstSceneFrame(run.out), 180u) << run.out;
    ASSERT_EQ(run.frames.size(), 2u) << run.presented << " frames presented";

    // One second in, both logos fully shown: the studio logo at 0.8 of the area's upper half,
    // standing on the screen's middle line; the engine logo below it.
    const FrameImage& shown = run.frames.at(60);
    const Layout layout(shown);
    const Rectf& area = layout.area;
    const Rectf upper(area.x, layout.h * 0.5f, area.width, layout.h * 0.5f);
    const Rectf box(upper.x + upper.width * 0.1f, upper.y, upper.width * 0.8f, upper.height * 0.8f);
    const float side = std::min(box.width, box.height);
    ExpectStudioLogo(shown, Rectf(box.x + (box.width - side) * 0.5f, box.y, side, side));
    ExpectEngineLogo(shown, EngineStripBelow(area, layout.m));
    ExpectCroppedStripes(shown);

    // After the splash the scene's own frames: neither the image nor a logo.
    const FrameImage& after = run.frames.at(290);
    const uint32_t corner = after.PixelAt(0, 0);
    EXPECT_EQ(after.PixelAt(int(layout.w * 0.25f), int(layout.h * 0.97f)), corner);
    EXPECT_EQ(after.PixelAt(int(box.x + box.width * 0.5f), after.height - 1 - int(box.y + side * 0.5f)),
              corner);
}

TEST(PlayerSplashImages, ShownInSequenceTheEngineLogoComesAloneBeforeTheListedLogo)
{
    std::string error;
    const PlayerRun run = RunSplash("allSequential", 360, {60, 180}, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(run.status, 0) << run.out;
    // Two seconds of the engine logo, then three of the studio logo.
    EXPECT_GE(FirstSceneFrame(run.out), 300u) << run.out;
    ASSERT_EQ(run.frames.size(), 2u) << run.presented << " frames presented";

    const FrameImage& first = run.frames.at(60);
    const Layout layout(first);
    const Rectf& area = layout.area;
    ExpectEngineLogo(first, EngineStripAlone(area, layout.m));
    ExpectCroppedStripes(first);

    // Three seconds in, one second into the studio logo: alone at 0.8 of the logo area, centred; no
    // engine logo below it.
    const FrameImage& second = run.frames.at(180);
    const Rectf box(area.x + area.width * 0.1f, area.y + area.height * 0.1f, area.width * 0.8f,
                    area.height * 0.8f);
    const float side = std::min(box.width, box.height);
    ExpectStudioLogo(
        second, Rectf(box.x + (box.width - side) * 0.5f, box.y + (box.height - side) * 0.5f, side, side));
    const Rectf below = EngineStripBelow(area, layout.m);
    EXPECT_FALSE(
        Near(At(second, below.x + below.width * 0.5f, below.y + below.height * 0.75f), kTopFace, kTolerance));
    ExpectCroppedStripes(second);
}
} // namespace
