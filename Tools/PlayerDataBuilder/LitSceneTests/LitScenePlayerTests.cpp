// The lit scene (Tools/Scenes/lit.json, named by the LIT_SCENE_DESCRIPTION environment value the
// test's registration sets) written by the data builder and played by the player, both run as
// processes from this build (the builder beside this program, the player in ../Player), as
// `make scene-frame` plays it: four frames on a virtual clock on OpenGL ES at the run's driver
// level, each written as a PNG file. The last frame is probed on the ground: a point in the sun's
// shadow of the front left cube, and one in the middle sphere's, are each at least 30% darker than
// the lit ground beside them.
//
// The probes are pixels of the 750 x 1334 frame the player presents on this host (rows top first).
// Both driver levels draw the shadows: OpenGL ES 2.0 through its depth-texture shadow maps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
constexpr int kBuilderDeadlineSeconds = 300;
constexpr int kPlayerDeadlineSeconds = 300;
constexpr int kFrameWidth = 750;
constexpr int kFrameHeight = 1334;
// The player presents three of its four frames; the third is the last.
constexpr const char* kLastFrame = "/frame-3.png";
// A shadowed probe is at most this fraction of the lit one's brightness.
constexpr float kShadowedFraction = 0.7f;

// A pixel in a caster's shadow on the ground and one of the lit ground beside it.
struct ShadowProbe
{
    const char* caster;
    int shadowX, shadowY;
    int litX, litY;
};
// On the ground at (-0.41, 0, -0.30) and (0.35, 0, -0.08); (0.86, 0, 1.54) and (1.28, 0, 1.23).
const ShadowProbe kProbes[] = {
    {"Cube Front Left", 320, 1020, 420, 1000},
    {"Sphere Middle", 470, 880, 520, 900},
};

// This build's program at `relative` from the folder of this test program.
std::string BesideThisProgram(const std::string& relative)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return relative;
    const std::string path(self, size_t(length));
    return path.substr(0, path.find_last_of('/') + 1) + relative;
}

float Brightness(const FrameImage& frame, int x, int y)
{
    const uint8_t* pixel = &frame.pixels[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
    return (float(pixel[0]) + float(pixel[1]) + float(pixel[2])) / 3.0f;
}

class LitScenePlayerTest : public ::testing::Test
{
protected:
    TemporaryDirectory data{"lit-scene-data"};
    TemporaryDirectory frames{"lit-scene-frames"};
    TemporaryDirectory home{"lit-scene-home"};
};

TEST_F(LitScenePlayerTest, CastersShadowTheGroundAwayFromTheSun)
{
    const char* description = std::getenv("LIT_SCENE_DESCRIPTION");
    ASSERT_NE(description, nullptr) << "LIT_SCENE_DESCRIPTION names the lit scene's description";
    const ChildProcessResult built = RunChildProcess(BesideThisProgram("player-data-builder"),
                                                     {description, data.Path()}, kBuilderDeadlineSeconds);
    ASSERT_TRUE(built.started) << built.error;
    ASSERT_EQ(built.exitCode, 0) << built.err;
    home.UseAsUserFolders();
    const ChildProcessResult played =
        RunChildProcess(BesideThisProgram("../Player/vantorel"),
                        {"--data-dir", data.Path() + "/Data", "--virtual-clock", "--frames", "4", "--workers",
                         "1", "--write-frames", frames.Path()},
                        kPlayerDeadlineSeconds);
    ASSERT_TRUE(played.started) << played.error;
    ASSERT_EQ(played.exitCode, 0) << played.out << played.err;
    FrameImage last;
    ASSERT_TRUE(ReadFramePNG((frames.Path() + kLastFrame).c_str(), last)) << played.out;
    ASSERT_EQ(last.width, kFrameWidth);
    ASSERT_EQ(last.height, kFrameHeight);
    for (const ShadowProbe& probe : kProbes)
    {
        SCOPED_TRACE(probe.caster);
        const float shadowed = Brightness(last, probe.shadowX, probe.shadowY);
        const float lit = Brightness(last, probe.litX, probe.litY);
        EXPECT_GT(lit, 60.0f) << "the ground beside the shadow is lit";
        EXPECT_LE(shadowed, kShadowedFraction * lit) << "in the shadow " << shadowed << ", beside it " << lit;
    }
}
} // namespace
