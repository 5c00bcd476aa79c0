// The player running frames on a built data folder until it is stopped: SIGINT or SIGTERM, sent once
// the player says it is running frames, ends the run after the current frame and the player shuts down
// cleanly with exit status 0. The player runs as a child process whose standard output is read as it comes; a
// deadline guards against a player that never starts or never stops (it is then killed and the test fails).
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Player/Tests/SignalledRun.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char kRunning[] = "vantorel: running frames until SIGINT or SIGTERM\n";

SignalledRun RunAndSignal(const std::string& dataFolder, int signal)
{
    return RunWithSignals(dataFolder, {"--frames", "0"}, {{kRunning, signal}});
}

class PlayerStopSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(PlayerStopSignal, EndsTheRunAndShutsDownCleanly)
{
    TemporaryDirectory data("player-data");
    ASSERT_FALSE(data.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(data), "");
    const SignalledRun run = RunAndSignal(PlayerTestDataFolder(data), GetParam());
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << "the player did not stop within " << kSignalledRunDeadlineSeconds << " s\n" << run.out;
    EXPECT_TRUE(run.sawRunning) << run.out;
    EXPECT_EQ(run.signal, 0) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The application terminates: the player's line, the delegate's, the engine's shut-down.
    const size_t stopped = run.out.find("vantorel: stopped by SIGINT or SIGTERM after ");
    const size_t terminate = run.out.find("-> applicationWillTerminate()\n");
    const size_t shutDown = run.out.find("DurezShutdown: shut down");
    const size_t clean = run.out.find("vantorel: shut down cleanly\n");
    ASSERT_NE(stopped, std::string::npos) << run.out;
    ASSERT_NE(terminate, std::string::npos) << run.out;
    EXPECT_LT(stopped, terminate) << run.out;
    EXPECT_LT(terminate, shutDown) << run.out;
    EXPECT_LT(shutDown, clean) << run.out;
    EXPECT_NE(clean, std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayerStopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });
// SIGTSTP while the scene's script runs: the script hears the focus go and the pause (delivered in
// one more frame), the process stops, and after SIGCONT it hears the focus come back and the resume
// in the next frame; then SIGTERM ends the run cleanly.
const char kScriptedDescription[] = R"({
    "scene": {
        "path": "Assets/Scenes/Paused.durez",
        "objects": [ { "name": "Runner", "scripts": [ { "class": "Samples.LapRunner",
                       "fields": { "speed": 1.0, "label": "Host" } } ] } ]
    }
})";

TEST(PlayerSuspendSignal, PausesTheScriptsBeforeStoppingAndResumesThemOnContinue)
{
    TemporaryDirectory folder("player-suspend");
    ASSERT_FALSE(folder.Path().empty());
    const std::string description = folder.Write("scripted.json", kScriptedDescription);
    const ChildProcessResult built = RunChildProcess(PLAYER_DATA_BUILDER_PATH, {description, folder.Path()},
                                                     kPlayerDataBuilderDeadlineSeconds);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;

    const std::string pausedLine = "vantorel: paused by SIGTSTP after ";
    const std::string resumeLine = "LapRunner 'Host' OnApplicationPause False\n";
    const SignalledRun run = RunWithSignals(folder.Path() + "/Data", {"-batchmode", "--frames", "0"},
                                            {{kRunning, 0},
                                             {"LapRunner 'Host' Update 2 ", SIGTSTP},
                                             {pausedLine, SIGCONT},
                                             {resumeLine, SIGTERM}});
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << "the player did not stop within " << kSignalledRunDeadlineSeconds << " s\n" << run.out;
    EXPECT_EQ(run.signal, 0) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << run.out;
    // The application resigns and enters the background before the stop, and comes back to the
    // foreground and becomes active after it; the frames then go on (the resume arrives in one).
    const std::vector<std::string> ordered = {
        "-> applicationWillResignActive()\n",
        "LapRunner 'Host' OnApplicationFocus False\n",
        "LapRunner 'Host' OnApplicationPause True\n",
        "-> applicationDidEnterBackground()\n",
        pausedLine,
        "vantorel: resumed by SIGCONT\n",
        "-> applicationWillEnterForeground()\n",
        "-> applicationDidBecomeActive()\n",
        "LapRunner 'Host' OnApplicationFocus True\n",
        resumeLine,
        "-> applicationWillTerminate()\n",
        "vantorel: shut down cleanly\n",
    };
    size_t previous = 0;
    for (const std::string& line : ordered)
    {
        const size_t at = run.out.find(line, previous);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
        previous = at + line.size();
    }
    // Each message once.
    for (const std::string& line : {ordered[1], ordered[2], ordered[8], ordered[9]})
        EXPECT_EQ(run.out.find(line, run.out.find(line) + 1), std::string::npos) << line << run.out;
}
} // namespace
