// The particle probe scene (Tools/Scenes/particle-probes.json) played by the player as a process on
// OpenGL ES: three systems of one particle each drawn by an orthographic camera through the player
// loop with the sample particle shader. The camera sees 10 units of height over the 1334-pixel
// frame (133.4 pixels a unit, the centre at pixel (375, 667), rows counted from the top):
// - a billboard of size 1 at (0, 3) in plain red, a 134-pixel square centred at (375, 267);
// - a stretched quad of size 0.4 moving along +x at (0, 0), its length five sizes back along its
//   velocity: x from 108 to 375, y from 640 to 694, in plain green;
// - a billboard of size 1.5 at (0, -3) with the 2 x 2 sheet at 60% of its frames (frame 2, the
//   blue tile), its opaque core about the centre (375, 1067).
// Flat colours compare under the flat frames' rule (2 per channel); probes keep 10 pixels from
// every edge.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Player/Tests/PlayerTestData.h"
#include "Tests/BuildPaths.h"

namespace
{
constexpr int kPlayerDeadlineSeconds = 240;
constexpr int kTolerance = 2;

struct Rgb
{
    int r, g, b;
};

::testing::AssertionResult Near(const FrameImage& frame, int x, int y, const Rgb& want)
{
    const uint32_t pixel = frame.PixelAt(x, y);
    const Rgb got{int(pixel >> 24), int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF)};
    if (std::abs(got.r - want.r) <= kTolerance && std::abs(got.g - want.g) <= kTolerance &&
        std::abs(got.b - want.b) <= kTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << x << ", " << y << ") is (" << got.r << ", " << got.g << ", " << got.b << ") instead of ("
           << want.r << ", " << want.g << ", " << want.b << ")";
}

class PlayerParticleScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        const ChildProcessResult built =
            RunChildProcess(EngineBuildPath("PLAYER_DATA_BUILDER_PATH"),
                            {EngineBuildPath("PARTICLE_PROBES_DESCRIPTION"), folder.Path()},
                            kPlayerDataBuilderDeadlineSeconds);
        ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    }

    TemporaryDirectory folder{"player-particles"};
    TemporaryDirectory frames{"player-particles-frames"};
};

struct Probe
{
    const char* what;
    int x, y;
    Rgb colour;
};
} // namespace

TEST_F(PlayerParticleScene, BillboardStretchedAndSheetParticlesCoverTheirPixelsOnly)
{
    FrameImage last;
    const ChildProcessResult run =
        PlayAndReadLastFrame(folder.Path() + "/Data", EngineBuildPath("PARTICLE_PROBES_INPUT"), frames.Path(),
                             last, kPlayerDeadlineSeconds);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string all = run.out + run.err;
    EXPECT_EQ(all.find("GL error"), std::string::npos) << all;
    ASSERT_EQ(last.width, 750);
    ASSERT_EQ(last.height, 1334);
    const Rgb background{0, 0, 102};
    const Rgb red{255, 51, 51};
    const Rgb green{51, 255, 51};
    const Rgb blueTile{64, 96, 255};
    const Probe probes[] = {
        {"billboard centre", 375, 267, red},
        {"billboard upper left", 320, 212, red},
        {"billboard lower right", 430, 322, red},
        {"above the billboard", 375, 188, background},
        {"right of the billboard", 452, 267, background},
        {"left of the billboard", 296, 267, background},
        {"stretched tail", 120, 667, green},
        {"stretched middle", 240, 667, green},
        {"stretched head", 364, 667, green},
        {"stretched upper edge", 240, 651, green},
        {"ahead of the stretched particle", 388, 667, background},
        {"past the stretched tail", 94, 667, background},
        {"below the stretched quad", 240, 706, background},
        {"between the systems", 375, 470, background},
        {"sheet centre", 375, 1067, blueTile},
        {"sheet core", 400, 1080, blueTile},
        {"below the sheet", 375, 1200, background},
        {"right of the sheet", 520, 1067, background},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(last, p.x, p.y, p.colour)) << p.what;
}
