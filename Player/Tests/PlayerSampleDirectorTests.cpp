// The sample data of `make run` run by the player as `make run` runs it: the "Director" object's
// PlayableDirector plays Samples.BobAsset (a clip playable of "Bounce" into an animation output bound to
// the "Tile" object's animator) at load in wrap mode none, and its Samples.DirectorListener logs the
// played event, the Tile's y at director time 0.5 and the stop once the clip's length has passed; the
// "Showcase" object's legacy Animation plays its default clip "Old" from load, and its
// Samples.LegacyProbe logs its state at frame 15, sought to half a second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
constexpr int kPlayerDeadlineSeconds = 240;

// The described "Bounce" clip's y: a cubic Hermite from (0, 0) with slope 3 to (1, 1) with slope 0.
double BounceY(double t)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (t3 - 2.0 * t2 + t) * 3.0 + (-2.0 * t3 + 3.0 * t2);
}

// The sample is built and run once for the suite.
class PlayerSampleDirector : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Run = new ChildProcessResult(RunSample()); }
    static void TearDownTestSuite()
    {
        delete s_Run;
        s_Run = nullptr;
    }
    static ChildProcessResult RunSample();
    static ChildProcessResult* s_Run;
};
ChildProcessResult* PlayerSampleDirector::s_Run = nullptr;

ChildProcessResult PlayerSampleDirector::RunSample()
{
    TemporaryDirectory folder("player-sample-director");
    if (folder.Path().empty())
    {
        ChildProcessResult failed;
        failed.error = "no temporary folder";
        return failed;
    }
    const ChildProcessResult built =
        RunChildProcess(PLAYER_DATA_BUILDER_PATH,
                        {"--text-asset", std::string("console/strings=") + GAME_CONSOLE_STRINGS,
                         SAMPLE_SCENE_DESCRIPTION, folder.Path()},
                        kPlayerDataBuilderDeadlineSeconds);
    if (built.exitCode != 0)
    {
        ChildProcessResult failed = built;
        failed.started = false;
        failed.error = "the data builder failed: " + built.out + built.err;
        return failed;
    }
    return RunChildProcess(VANTOREL_PATH,
                           {"--data-dir", folder.Path() + "/Data", "-batchmode", "--frames", "300",
                            "--dump-scene", "--wait-for-first-scene"},
                           kPlayerDeadlineSeconds);
}

TEST_F(PlayerSampleDirector, TheDirectorPlaysPosesTheTileAndStopsAfterTheClip)
{
    ASSERT_NE(s_Run, nullptr);
    const ChildProcessResult& run = *s_Run;
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("  Director [Transform, PlayableDirector, MonoBehaviour]\n"), std::string::npos)
        << run.out;
    const std::string timeLine = "DirectorListener time 0.50 Tile y ";
    ASSERT_TRUE(
        InOrder(run.out, {"DirectorListener played 'samples/bob'\n", timeLine, "DirectorListener stopped\n"}))
        << run.out;
    const size_t at = run.out.find(timeLine);
    const double y = std::strtod(run.out.c_str() + at + timeLine.size(), nullptr);
    EXPECT_NEAR(y, BounceY(0.5), 1e-5);
    // One of each.
    EXPECT_EQ(run.out.find("DirectorListener played", run.out.find("DirectorListener played") + 1),
              std::string::npos);
    EXPECT_EQ(run.out.find("DirectorListener stopped", run.out.find("DirectorListener stopped") + 1),
              std::string::npos);
}

TEST_F(PlayerSampleDirector, TheLegacyAnimationPlaysFromLoadAndTheProbeSeesItHalfASecondIn)
{
    ASSERT_NE(s_Run, nullptr);
    const ChildProcessResult& run = *s_Run;
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string line = "LegacyProbe 'Old' enabled, time 0.50\n";
    const size_t at = run.out.find(line);
    ASSERT_NE(at, std::string::npos) << run.out;
    // The probe reports once, and only the one state.
    EXPECT_EQ(run.out.find("LegacyProbe", at + 1), std::string::npos) << run.out;
}
} // namespace
