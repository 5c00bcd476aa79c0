// The player with "--input-script", run as a process on a data folder the data builder made: the
// exit statuses of the player's one table (0 at the script's end, 2 for a bad line naming it, also
// before the engine starts, 3 for a wait past its limit naming the scene and states, 64 for usage),
// the virtual clock's frames, and device lines played on the player's devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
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
        // Device lines reach the player's devices; one that cannot run when it comes ends the run.
        {"pad 1 connect\n@5 pad 1 button a 1\n@6 pad 1 axis lx 2\n@7 accel 0 -1 0\n@8 gyro 0 0 1\n"
         "@9 touch began 0 10 10\n@10 touch ended 0 10 10\n@11 app memory\n@12 pad 1 disconnect\nwait frames 2\n",
         0, "the input script ended after 16 frames", true},
        {"@3 app terminate\nwait frames 100\n", 0,
         "vantorel: the input script terminated the application after 3 frames\nvantorel: 3 frames run, ", true},
        {"pad 1 connect\npad 3 connect\n", 2, "line 2 (pad 3 connect): pad 3 cannot connect with 1 connected", true},
        {"@2 keyboard done\n", 2, "line 1 (@2 keyboard done): no on-screen keyboard is open", true},
        {"wait frames 1\npad 1 shake\n", 2, "line 2: \"pad\" takes connect, disconnect, button, axis or pause",
         false},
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

// A script ends the run at its end; "--frames N" sets a budget that ends it earlier, and the status
// lines say which.
TEST(PlayerInputScript, FramesSetABudgetThatEndsTheScriptEarlier)
{
    TemporaryDirectory built("player-script");
    ASSERT_EQ(BuildPlayerTestData(built), "");
    const std::string script = built.Write("long.input", "wait frames 100\n");
    const ChildProcessResult run = RunChildProcess(
        kPlayer,
        {"--data-dir", PlayerTestDataFolder(built), "-batchmode", "--input-script", script, "--frames", "10"},
        kDeadlineSeconds);
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("vantorel: running the input script, at most 10 frames\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("vantorel: ran 10 frames\nvantorel: 10 frames run, game time "), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("the input script ended"), std::string::npos) << run.out;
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
