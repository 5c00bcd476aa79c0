// The sample data of `make run` (Tools/PlayerDataBuilder/samples/first-scene.json) run by the player as
// `make run` runs it: the "Clock" object's Samples.PlayableClock plays a graph of a script output over
// a script playable of two inputs, the second delayed 1 s, and destroys it at frame 240, so the log
// shows every playable's callbacks in traversal order and the destruction pass, and the run ends
// cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
constexpr int kPlayerDeadlineSeconds = 240;

size_t CountOf(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

TEST(PlayerSampleClock, TheClockGraphCallsItsPlayablesInTraversalOrderUntilItIsDestroyed)
{
    TemporaryDirectory folder("player-sample-clock");
    ASSERT_FALSE(folder.Path().empty());
    const ChildProcessResult built =
        RunChildProcess(PLAYER_DATA_BUILDER_PATH,
                        {"--text-asset", std::string("console/strings=") + GAME_CONSOLE_STRINGS,
                         SAMPLE_SCENE_DESCRIPTION, folder.Path()},
                        kPlayerDataBuilderDeadlineSeconds);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    const ChildProcessResult run =
        RunChildProcess(VANTOREL_PATH,
                        {"--data-dir", folder.Path() + "/Data", "-batchmode", "--frames", "300",
                         "--dump-scene", "--wait-for-first-scene"},
                        kPlayerDeadlineSeconds);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("vantorel: shut down cleanly\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << run.out;
    // The sample's scene loads no UI module: the canvases' managed hook is not looked for.
    EXPECT_EQ(run.out.find("Unable to find"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  Clock [Transform, MonoBehaviour]\n"), std::string::npos) << run.out;

    const std::vector<std::string> ordered = {
        "PlayableClock root OnGraphStart\n",        "PlayableClock root OnBehaviourPlay\n",
        "PlayableClock input 0 OnGraphStart\n",     "PlayableClock input 0 OnBehaviourPlay\n",
        "PlayableClock input 1 OnGraphStart\n",     "PlayableClock input 1 OnBehaviourDelay\n",
        "PlayableClock input 1 OnBehaviourPlay\n",  "PlayableClock root ProcessFrame time ",
        "PlayableClock root ProcessFrame time ",    "PlayableClock root ProcessFrame time ",
        "PlayableClock destroys its graph\n",       "PlayableClock root OnBehaviourPause\n",
        "PlayableClock input 0 OnBehaviourPause\n", "PlayableClock input 1 OnBehaviourPause\n",
        "PlayableClock root OnGraphStop\n",         "PlayableClock root OnPlayableDestroy\n",
        "PlayableClock input 0 OnGraphStop\n",      "PlayableClock input 0 OnPlayableDestroy\n",
        "PlayableClock input 1 OnGraphStop\n",      "PlayableClock input 1 OnPlayableDestroy\n",
    };
    ASSERT_TRUE(InOrder(run.out, ordered));
    // Each callback of the destruction pass once per playable; the root's ProcessFrame lines at frames
    // 60, 120 and 180 (the times are the game clock's and not compared).
    for (const char* label : {"root", "input 0", "input 1"})
        for (const char* callback : {"OnBehaviourPause", "OnGraphStop", "OnPlayableDestroy", "OnGraphStart"})
            EXPECT_EQ(CountOf(run.out, std::string("PlayableClock ") + label + " " + callback + "\n"), 1u)
                << label << " " << callback;
    EXPECT_EQ(CountOf(run.out, "PlayableClock root ProcessFrame"), 3u) << run.out;
}
} // namespace
