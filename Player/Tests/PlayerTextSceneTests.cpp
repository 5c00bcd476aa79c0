// The text components' sample scene (Tools/Scenes/textmesh.json) played by the player as a process
// on OpenGL ES 2.0 and 3.0. Its showcase script doubles the world text's parent scale on the second
// update, and the world text only rewrites its distance-field scale for it (no new layout). The
// frames from then on must draw as a full layout at the doubled scale does: the same scene with the
// parent at scale 2 from the start and the doubling left out, compared under the text frames' rule
// (a channel may differ by 4, at most 0.5% of the pixels by more and none by more than 48).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Player/Tests/PlayerTestData.h"
#include "Tests/BuildPaths.h"

namespace
{
constexpr int kPlayerDeadlineSeconds = 240;
constexpr int kFrames = 4; // frames run; the frames presented are compared from the second on
constexpr int kTolerance = 4;
constexpr double kOutlierShare = 0.005;
constexpr int kLargestDifference = 48;

struct FrameDifference
{
    int largest = 0;
    std::int64_t above = 0; // pixels with a channel differing by more than kTolerance
    std::int64_t pixels = 0;
};

FrameDifference Compare(const FrameImage& a, const FrameImage& b)
{
    FrameDifference d;
    d.pixels = static_cast<std::int64_t>(a.width) * a.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            const std::uint32_t p = a.PixelAt(x, y);
            const std::uint32_t q = b.PixelAt(x, y);
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
            d.largest = std::max(d.largest, worst);
            d.above += worst > kTolerance ? 1 : 0;
        }
    return d;
}

bool WithinTheTextRule(const FrameDifference& d)
{
    return d.largest <= kLargestDifference && static_cast<double>(d.above) <= kOutlierShare * d.pixels;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class PlayerTextScene : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        setenv("MESA_GLES_VERSION_OVERRIDE", GetParam(), 1);
    }
    void TearDown() override { unsetenv("MESA_GLES_VERSION_OVERRIDE"); }

    // Builds `description` into `data` and plays kFrames frames of it into `frames`.
    static void BuildAndPlay(const std::string& description, const TemporaryDirectory& data,
                             const TemporaryDirectory& frames)
    {
        const ChildProcessResult built =
            RunChildProcess(EngineBuildPath("PLAYER_DATA_BUILDER_PATH"), {description, data.Path()},
                            kPlayerDataBuilderDeadlineSeconds);
        ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
        const ChildProcessResult run =
            RunChildProcess(EngineBuildPath("VANTOREL_PATH"),
                            {"--data-dir", data.Path() + "/Data", "--virtual-clock", "--workers", "1",
                             "--frames", std::to_string(kFrames), "--write-frames", frames.Path()},
                            kPlayerDeadlineSeconds);
        ASSERT_FALSE(run.timedOut) << run.out;
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    static FrameImage Frame(const TemporaryDirectory& frames, int index)
    {
        FrameImage image;
        EXPECT_TRUE(ReadFramePNG((frames.Path() + "/frame-" + std::to_string(index) + ".png").c_str(), image))
            << index;
        return image;
    }

    TemporaryDirectory sampleData{"player-text"};
    TemporaryDirectory sampleFrames{"player-text-frames"};
    TemporaryDirectory doubledData{"player-text-doubled"};
    TemporaryDirectory doubledFrames{"player-text-doubled-frames"};
};

TEST_P(PlayerTextScene, TheScaleRewriteDrawsAsAFullLayoutAtTheDoubledScale)
{
    const std::filesystem::path sample = EngineBuildPath("TEXTMESH_SCENE_DESCRIPTION");
    const std::string source = ReadFileBytes(sample.string());
    ASSERT_FALSE(source.empty()) << sample;
    // The same scene laid out at the doubled scale from its first frame, its include reached from
    // the temporary folder.
    const std::string world = R"({"name": "World", "position": [0, 7, 0]})";
    const std::string doubling = R"("worldRoot": {"object": "World"},)";
    const std::string include = R"("../TextMesh/text.json")";
    ASSERT_NE(source.find(world), std::string::npos);
    ASSERT_NE(source.find(doubling), std::string::npos);
    ASSERT_NE(source.find(include), std::string::npos);
    const std::filesystem::path text =
        std::filesystem::weakly_canonical(sample.parent_path() / "../TextMesh/text.json");
    const std::string reached = std::filesystem::relative(text, doubledData.Path()).string();
    std::string doubled =
        Replaced(source, world, R"({"name": "World", "position": [0, 7, 0], "scale": [2, 2, 2]})");
    doubled = Replaced(doubled, doubling, "");
    doubled = Replaced(doubled, include, "\"" + reached + "\"");
    const std::string doubledDescription = doubledData.Path() + "/textmesh-doubled.json";
    std::ofstream(doubledDescription) << doubled;

    BuildAndPlay(sample.string(), sampleData, sampleFrames);
    BuildAndPlay(doubledDescription, doubledData, doubledFrames);
    if (HasFatalFailure())
        return;
    // Before the doubling the world texts differ: the comparison sees the world text.
    const FrameDifference first = Compare(Frame(sampleFrames, 1), Frame(doubledFrames, 1));
    EXPECT_FALSE(WithinTheTextRule(first))
        << first.largest << ", " << first.above << " pixels above " << kTolerance;
    int presented = 0;
    while (std::filesystem::exists(sampleFrames.Path() + "/frame-" + std::to_string(presented + 1) + ".png"))
        ++presented;
    ASSERT_GE(presented, 2) << "the frame after the doubling is presented";
    for (int index = 2; index <= presented; ++index)
    {
        const FrameImage rewritten = Frame(sampleFrames, index);
        const FrameImage laidOut = Frame(doubledFrames, index);
        ASSERT_EQ(rewritten.width, laidOut.width);
        ASSERT_EQ(rewritten.height, laidOut.height);
        const FrameDifference d = Compare(rewritten, laidOut);
        EXPECT_TRUE(WithinTheTextRule(d)) << "frame " << index << ": max difference " << d.largest << ", "
                                          << d.above << " of " << d.pixels << " pixels above " << kTolerance;
    }
}

INSTANTIATE_TEST_SUITE_P(GLES, PlayerTextScene, ::testing::Values("2.0", "3.0"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         { return std::string("ES") + (info.param[0] == '2' ? "2" : "3"); });
} // namespace
