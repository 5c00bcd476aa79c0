// The lit scene (Tools/Scenes/lit.json, named by the LIT_SCENE_DESCRIPTION environment value the
// test's registration sets) written by the data builder and played by the player, both run as
// processes from this build (the builder beside this program, the player in ../Player), as
// `make scene-frame` plays it: four frames on a virtual clock on OpenGL ES at the run's driver
// level, each written as a PNG file. Three cameras of one view share the frame in rows from the
// top: forward, deferred shading, legacy deferred. The last frame is probed on the ground of the
// forward row: a point in the sun's shadow of the front left cube, and one in the middle sphere's,
// are each at least 30% darker than the lit ground beside them; and on the ground away from shadow
// edges the deferred row is within 8 per channel of the forward row (the shaders share their
// lighting; the deferred light buffer is 8-bit), and so is the legacy deferred row. At OpenGL ES 2.0
// the deferred shading row draws forward, lit by every light as the forward row is, while the legacy
// deferred row keeps its path, its lights reading the base pass's depth texture.
//
// A reflection probe's box (a painted sky cube map) spans the objects just above the ground: at
// OpenGL ES 3.0 and later the deferred shading row shows it reflected on them, every channel of their
// faces at least kReflectedGain brighter than in the forward row and the legacy row, which draw no
// probes; the ground below the box stays as the forward row draws it. At OpenGL ES 2.0 the deferred
// row draws forward and shows no reflection.
//
// The probes are pixels of the 750 x 1334 frame the player presents on this host (rows top first).
// Both driver levels draw the shadows: OpenGL ES 2.0 through its depth-texture shadow maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
// In the forward row, beside the front left cube and behind the middle sphere.
const ShadowProbe kProbes[] = {
    {"Cube Front Left", 353, 343, 372, 343},
    {"Sphere Middle", 405, 295, 420, 300},
};
// The deferred row starts this many pixel rows below the forward row.
constexpr int kDeferredRowOffset = 445;
// Ground pixels of the forward row away from shadow edges (lit, under the point lights, in shadow;
// the last two in the warm point light's shadow of the front left cube, which the deferred rows
// draw from the light's cube map as the forward row does).
struct GroundProbe
{
    int x, y;
};
const GroundProbe kGroundProbes[] = {
    {160, 430}, {250, 420}, {450, 420}, {560, 420}, {230, 330}, {270, 330}, {500, 330}, {470, 260},
    {300, 215}, {460, 210}, {375, 330}, {390, 345}, {420, 300}, {405, 293}, {293, 385}, {285, 390},
};
constexpr int kDeferredGroundTolerance = 8;
// Faces of the objects inside the probe's box (the front cubes' tops and fronts, the back left cube)
// in the forward row.
const GroundProbe kReflectingProbes[] = {{310, 325}, {300, 365}, {440, 330}, {440, 370}, {320, 240}};
constexpr int kReflectedGain = 20;
// The legacy deferred row starts this many pixel rows below the forward row.
constexpr int kLegacyRowOffset = 889;

// The run's driver level is OpenGL ES 2.0 (the test's registration sets the override).
bool RunsOnES2()
{
    const char* level = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return level != nullptr && std::string(level) == "2.0";
}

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

// The least of (other - this) over the three channels.
int MinChannelGain(const FrameImage& frame, int x, int y, int otherX, int otherY)
{
    const uint8_t* a = &frame.pixels[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
    const uint8_t* b = &frame.pixels[(size_t(otherY) * size_t(frame.width) + size_t(otherX)) * 4];
    int least = 255;
    for (int c = 0; c < 3; ++c)
        least = std::min(least, int(b[c]) - int(a[c]));
    return least;
}

int MaxChannelDifference(const FrameImage& frame, int x, int y, int otherX, int otherY)
{
    const uint8_t* a = &frame.pixels[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
    const uint8_t* b = &frame.pixels[(size_t(otherY) * size_t(frame.width) + size_t(otherX)) * 4];
    int largest = 0;
    for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
    return largest;
}

class LitScenePlayerTest : public ::testing::Test
{
protected:
    // The description beside the lit scene's (the same folder holds the shaders they name).
    static std::string SceneDescription(const std::string& name)
    {
        const char* lit = std::getenv("LIT_SCENE_DESCRIPTION");
        if (lit == nullptr)
            return std::string();
        const std::string path(lit);
        return name.empty() ? path : path.substr(0, path.find_last_of('/') + 1) + name;
    }

    // Builds the description's data and plays it; the last frame.
    void BuildAndPlay(const std::string& description, FrameImage& last)
    {
        ASSERT_NE(description, "") << "LIT_SCENE_DESCRIPTION names the lit scene's description";
        const ChildProcessResult built = RunChildProcess(BesideThisProgram("player-data-builder"),
                                                         {description, data.Path()}, kBuilderDeadlineSeconds);
        ASSERT_TRUE(built.started) << built.error;
        ASSERT_EQ(built.exitCode, 0) << built.err;
        home.UseAsUserFolders();
        const ChildProcessResult played =
            RunChildProcess(BesideThisProgram("../Player/vantorel"),
                            {"--data-dir", data.Path() + "/Data", "--virtual-clock", "--frames", "4",
                             "--workers", "1", "--write-frames", frames.Path()},
                            kPlayerDeadlineSeconds);
        ASSERT_TRUE(played.started) << played.error;
        ASSERT_EQ(played.exitCode, 0) << played.out << played.err;
        // Every light's shadow map reaches its light pass as it is (a point light's cube map too).
        EXPECT_EQ((played.out + played.err).find("Dimensions must match"), std::string::npos)
            << played.out << played.err;
        ASSERT_TRUE(ReadFramePNG((frames.Path() + kLastFrame).c_str(), last)) << played.out;
        ASSERT_EQ(last.width, kFrameWidth);
        ASSERT_EQ(last.height, kFrameHeight);
    }

    TemporaryDirectory data{"lit-scene-data"};
    TemporaryDirectory frames{"lit-scene-frames"};
    TemporaryDirectory home{"lit-scene-home"};
};

// The shadows in the forward row, the deferred rows' ground against it and the probe's reflection in
// the deferred shading row.
void ExpectTheRowsAsTheForwardRow(const FrameImage& last)
{
    for (const ShadowProbe& probe : kProbes)
    {
        SCOPED_TRACE(probe.caster);
        const float shadowed = Brightness(last, probe.shadowX, probe.shadowY);
        const float lit = Brightness(last, probe.litX, probe.litY);
        EXPECT_GT(lit, 60.0f) << "the ground beside the shadow is lit";
        EXPECT_LE(shadowed, kShadowedFraction * lit) << "in the shadow " << shadowed << ", beside it " << lit;
    }
    for (const GroundProbe& probe : kGroundProbes)
        EXPECT_LE(MaxChannelDifference(last, probe.x, probe.y, probe.x, probe.y + kDeferredRowOffset),
                  kDeferredGroundTolerance)
            << "the deferred row at " << probe.x << ", " << probe.y;
    if (RunsOnES2())
    {
        for (const GroundProbe& probe : kReflectingProbes)
            EXPECT_LE(MaxChannelDifference(last, probe.x, probe.y, probe.x, probe.y + kDeferredRowOffset),
                      kDeferredGroundTolerance)
                << "the deferred row draws forward, without the probe, at " << probe.x << ", " << probe.y;
    }
    for (const GroundProbe& probe : kGroundProbes)
        EXPECT_LE(MaxChannelDifference(last, probe.x, probe.y, probe.x, probe.y + kLegacyRowOffset),
                  kDeferredGroundTolerance)
            << "the legacy deferred row at " << probe.x << ", " << probe.y;
    if (RunsOnES2())
        return;
    for (const GroundProbe& probe : kReflectingProbes)
    {
        EXPECT_GE(MinChannelGain(last, probe.x, probe.y, probe.x, probe.y + kDeferredRowOffset),
                  kReflectedGain)
            << "the probe reflected in the deferred row at " << probe.x << ", " << probe.y;
        EXPECT_GE(
            MinChannelGain(last, probe.x, probe.y + kLegacyRowOffset, probe.x, probe.y + kDeferredRowOffset),
            kReflectedGain)
            << "the legacy row draws no probe at " << probe.x << ", " << probe.y;
    }
}

TEST_F(LitScenePlayerTest, CastersShadowTheGroundAndTheDeferredRowsMatchTheForwardRow)
{
    FrameImage last;
    ASSERT_NO_FATAL_FAILURE(BuildAndPlay(SceneDescription(""), last));
    ExpectTheRowsAsTheForwardRow(last);
}

// The same scene with HDR on every tier and both deferred cameras rendering in HDR: their light
// buffers hold the light itself, so the probe's reflections are added to it rather than multiplied
// in as exp2 of minus them; the frame keeps every check of the 8-bit one.
TEST_F(LitScenePlayerTest, HdrCamerasLightTheRowsAlikeAndTheDeferredOneReflects)
{
    const std::string lit = SceneDescription("");
    ASSERT_NE(lit, "") << "LIT_SCENE_DESCRIPTION names the lit scene's description";
    std::ifstream file(lit);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const auto& [from, to] :
         {std::make_pair(std::string(R"("graphicsSettings": {)"), std::string(R"("graphicsSettings": {"useHDR": true, )")),
          std::make_pair(std::string(R"("m_RenderingPath": 3)"), std::string(R"("m_RenderingPath": 3, "m_HDR": true)")),
          std::make_pair(std::string(R"("m_RenderingPath": 2)"), std::string(R"("m_RenderingPath": 2, "m_HDR": true)"))})
    {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    // The description beside a copy of the scene's shaders.
    TemporaryDirectory scene{"lit-scene-hdr"};
    const std::filesystem::path shaders = std::filesystem::path(lit).parent_path() / "Shaders";
    std::error_code copied;
    std::filesystem::copy(shaders, std::filesystem::path(scene.Path()) / "Shaders",
                          std::filesystem::copy_options::recursive, copied);
    ASSERT_FALSE(copied) << copied.message();
    const std::string description = scene.Write("lit-hdr.json", text);
    FrameImage last;
    ASSERT_NO_FATAL_FAILURE(BuildAndPlay(description, last));
    // Both HDR rows light the ground alike (brighter than the 8-bit forward row under the point
    // lights, whose light no longer saturates), the shadows stay, and only the deferred shading row
    // reflects the probe. At OpenGL ES 2.0 the deferred shading path renders no HDR: that row draws
    // forward into an 8-bit target, as the forward row does.
    const int reference = RunsOnES2() ? 0 : kLegacyRowOffset;
    for (const GroundProbe& probe : kGroundProbes)
        EXPECT_LE(MaxChannelDifference(last, probe.x, probe.y + reference, probe.x, probe.y + kDeferredRowOffset),
                  kDeferredGroundTolerance)
            << "the deferred row against the " << (reference == 0 ? "forward" : "legacy") << " row at "
            << probe.x << ", " << probe.y;
    for (const ShadowProbe& probe : kProbes)
        for (const int offset : {kDeferredRowOffset, kLegacyRowOffset})
        {
            SCOPED_TRACE(probe.caster);
            const float shadowed = Brightness(last, probe.shadowX, probe.shadowY + offset);
            const float lit = Brightness(last, probe.litX, probe.litY + offset);
            EXPECT_LE(shadowed, kShadowedFraction * lit) << "row at " << offset;
        }
    for (const GroundProbe& probe : kReflectingProbes)
        if (RunsOnES2())
            EXPECT_LE(MaxChannelDifference(last, probe.x, probe.y, probe.x, probe.y + kDeferredRowOffset),
                      kDeferredGroundTolerance)
                << "the deferred row draws forward, without the probe, at " << probe.x << ", " << probe.y;
        else
            EXPECT_GE(MinChannelGain(last, probe.x, probe.y + kLegacyRowOffset, probe.x,
                                     probe.y + kDeferredRowOffset),
                      kReflectedGain)
                << "the probe reflected in the deferred row at " << probe.x << ", " << probe.y;
}

// Tools/Scenes/deferred-plane.json: one point light over a plane seen from above, the upper half of
// the frame through a forward camera and the lower half through a deferred one of the same view.
// The deferred half equals the forward half within kDeferredTolerance per channel everywhere; the
// light's volume lights the ground under it and leaves the ground beyond its range as the ambient
// light alone leaves it.
constexpr int kDeferredTolerance = 4;
constexpr int kHalf = kFrameHeight / 2;

TEST_F(LitScenePlayerTest, ADeferredCameraDrawsTheLitPlaneAsTheForwardCameraDoes)
{
    FrameImage last;
    ASSERT_NO_FATAL_FAILURE(BuildAndPlay(SceneDescription("deferred-plane.json"), last));
    int largest = 0;
    for (int y = 0; y < kHalf; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            largest = std::max(largest, MaxChannelDifference(last, x, y, x, y + kHalf));
    EXPECT_LE(largest, kDeferredTolerance);

    // Rows top first: the light is over the middle of the lower half.
    const int centreY = kHalf + kHalf / 2;
    const float lit = Brightness(last, kFrameWidth / 2, centreY);
    const float outside = Brightness(last, 8, kHalf + 8);
    EXPECT_GT(lit, outside + 40.0f) << "the light's volume lights the ground under it";
    EXPECT_LE(MaxChannelDifference(last, 8, kHalf + 8, kFrameWidth - 8, kFrameHeight - 8), 1)
        << "beyond its range the ground has the ambient light alone";
    EXPECT_LE(MaxChannelDifference(last, 8, kHalf + 8, 8, kFrameHeight - 8), 1);
}
} // namespace
