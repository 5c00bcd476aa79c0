// The player with "--input-script", run as a process on a data folder the data builder made: the
// exit statuses of the player's one table (0 at the script's end, 2 for a bad line naming it, also
// before the engine starts, 3 for a wait past its limit naming the scene and states, 64 for usage)
// and the virtual clock's frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char kPlayer[] = VANTOREL_PATH;
constexpr int kDeadlineSeconds = 120;

TEST(PlayerInputScript, ExitStatusesFollowTheScriptsEnd)
{
    TemporaryDirectory built("player-script");
    ASSERT_FALSE(built.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(built), "");
    const std::string data = PlayerTestDataFolder(built);
    const struct
    {
        const char* script;
        int exitCode;
        const char* text; // in the output
        bool engineStarted;
    } kCases[] = {
        {"# presses and waits\npress Confirm\n@20 axis MoveHorizontal 0.5\nwait seconds 0.25\n", 0,
         "the input script ended after 37 frames", true},
        {"press Confirm\n\npress Jump\n", 2, "line 3: unknown action \"Jump\"", false},
        {"wait scene Menu within 12\n", 3,
         "line 1 (wait scene Menu within 12): the wait passed its limit of 12 frames in scene 'Start Up'", true},
        {"tap Canvas/Play\n", 2, "line 1 (tap Canvas/Play): the path names nothing in the scene now", true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.script);
        const std::string script = built.Write("run.input", c.script);
        const ChildProcessResult run = RunChildProcess(
            kPlayer, {"--data-dir", data, "-batchmode", "--workers", "2", "--input-script", script}, kDeadlineSeconds);
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_FALSE(run.timedOut) << run.out;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.text), std::string::npos) << run.out << run.err;
        EXPECT_EQ(run.out.find("runtime foundation started") != std::string::npos, c.engineStarted)
            << "a script that does not parse starts nothing";
        EXPECT_EQ(run.out.find("stopped by SIGINT or SIGTERM"), std::string::npos)
            << "the script's end is not a signal: " << run.out;
    }
}

TEST(PlayerInputScript, BadOptionsAreUsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--input-script"}, {"--workers"}, {"--workers", "0"}, {"--workers", "129"}, {"--workers", "2x"},
    };
    for (const std::vector<std::string>& arguments : cases)
    {
        const ChildProcessResult run = RunChildProcess(kPlayer, arguments, kDeadlineSeconds);
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.exitCode, 64) << arguments.front() << (arguments.size() > 1 ? " " + arguments[1] : "");
    }
    TemporaryDirectory folder("player-script");
    const ChildProcessResult missing =
        RunChildProcess(kPlayer, {"--input-script", folder.Path() + "/absent.input"}, kDeadlineSeconds);
    EXPECT_EQ(missing.exitCode, 2) << missing.err;
    EXPECT_NE(missing.err.find("is not a readable file"), std::string::npos) << missing.err;
}
} // namespace
