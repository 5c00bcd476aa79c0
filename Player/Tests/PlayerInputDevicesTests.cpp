// Input scripts playing the host's devices into the player, run as a process on data the data
// builder writes. On the game's data (Tools/Game/game.json) a pad and touches alone play the first
// level to its end: the pad's stick aims and its A button confirms the first move (through the input
// kit's bindings), a finger dragged across the screen swipes the second. On a test scene whose
// probe opens the on-screen keyboard and sets the screen's orientation, the script types into the
// keyboard and closes it with Done, and its accelerometer sample reaches Input.acceleration remapped
// for the orientation.
#include <gtest/gtest.h>

#include <string>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
const char* const kBuilder = PLAYER_DATA_BUILDER_PATH;
constexpr int kDeadlineSeconds = 300;

// The first level ("First steps": a row of five) is solved by two moves east.
const char kPadAndTouches[] = "wait scene Level within 600\n"
                              "wait state level 120 within 600\n"
                              "wait state move 121 within 600\n"
                              "pad 1 connect\n"
                              "# East is the stick's lower right quadrant.\n"
                              "pad 1 axis lx 1\n"
                              "pad 1 axis ly -1\n"
                              "wait frames 3\n"
                              "pad 1 button a 1\n"
                              "wait frames 2\n"
                              "pad 1 button a 0\n"
                              "pad 1 axis lx 0\n"
                              "pad 1 axis ly 0\n"
                              "wait state move 122 within 60\n"
                              "wait state move 121 within 600\n"
                              "touch began 0 100 300\n"
                              "touch moved 0 120 300\n"
                              "touch moved 0 140 300\n"
                              "touch moved 0 160 300\n"
                              "touch ended 0 160 300\n"
                              "wait state move 124 within 600\n";

TEST(PlayerInputDevices, APadAndTouchesPlayTheFirstLevel)
{
    TemporaryDirectory folder("player-input-devices");
    ASSERT_FALSE(folder.Path().empty());
    folder.UseAsUserFolders();
    ASSERT_EQ(BuildGameTestData(folder), "");
    const std::string script = folder.Write("devices.input", kPadAndTouches);
    const ChildProcessResult run = RunChildProcess(
        kPlayer, {"--data-dir", folder.Path() + "/game/Data", "-batchmode", "--workers", "1", "--input-script", script},
        kDeadlineSeconds);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Two moves (choice 121, run 122), the second onto the goal (124) and the level's result.
    const size_t first = run.out.find("vantorel: move machine in state 122\n");
    ASSERT_NE(first, std::string::npos) << run.out;
    const size_t second = run.out.find("vantorel: move machine in state 122\n", first + 1);
    ASSERT_NE(second, std::string::npos) << "the touches' swipe moved the ball: " << run.out;
    EXPECT_NE(run.out.find("vantorel: level 'w1-1' result 2\n", second), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("vantorel: move machine in state 124\n", second), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("move machine in state 123"), std::string::npos) << "no move failed: " << run.out;
}

// The probe's scene for one orientation (the engine's screen orientation; 0 leaves portrait).
std::string ProbeDescription(int orientation)
{
    return R"({ "scene": { "path": "Assets/Scenes/Probe.durez", "objects": [ { "name": "Probe", "scripts": [
        { "class": "Samples.InputProbe", "fields": { "orientation": )" +
           std::to_string(orientation) + R"(, "keyboardText": "hi" } } ] } ] } })";
}

TEST(PlayerInputDevices, TheKeyboardTakesTheScriptsTextAndTheSampleIsRemapped)
{
    const struct
    {
        int orientation;
        const char* acceleration; // of the sample (0.1, 0.2, -0.9)
    } kCases[] = {
        {0, "(0.10, 0.20, -0.90)"},
        {4, "(0.20, -0.10, -0.90)"},  // landscape left: (y, -x, z)
        {2, "(-0.10, -0.20, -0.90)"}, // upside down: (-x, -y, z)
    };
    TemporaryDirectory folder("player-input-probe");
    ASSERT_FALSE(folder.Path().empty());
    folder.UseAsUserFolders();
    const std::string script = folder.Write("probe.input", "wait frames 3\n"
                                                           "keyboard text -ok\n"
                                                           "wait frames 1\n"
                                                           "keyboard done\n"
                                                           "accel 0.1 0.2 -0.9\n"
                                                           "wait frames 3\n");
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.orientation);
        const std::string name = "probe" + std::to_string(c.orientation);
        const std::string description = folder.Write(name + ".json", ProbeDescription(c.orientation));
        const ChildProcessResult built =
            RunChildProcess(kBuilder, {description, folder.Path() + "/" + name}, kDeadlineSeconds);
        ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
        const ChildProcessResult run = RunChildProcess(
            kPlayer, {"--data-dir", folder.Path() + "/" + name + "/Data", "-batchmode", "--input-script", script},
            kDeadlineSeconds);
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_FALSE(run.timedOut) << run.out;
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const size_t opened = run.out.find("InputProbe keyboard 'hi' status 0\n");
        const size_t typed = run.out.find("InputProbe keyboard 'hi-ok' status 0\n");
        const size_t done = run.out.find("InputProbe keyboard 'hi-ok' status 1\n");
        ASSERT_NE(opened, std::string::npos) << run.out;
        ASSERT_NE(typed, std::string::npos) << run.out;
        ASSERT_NE(done, std::string::npos) << run.out;
        EXPECT_LT(opened, typed);
        EXPECT_LT(typed, done);
        EXPECT_NE(run.out.find(std::string("InputProbe acceleration ") + c.acceleration + "\n"), std::string::npos)
            << run.out;
    }
}
} // namespace

// A script that resigns the application waits while no frame runs (the display link still ticks), then
// makes it active again and goes on to its end: the game pauses and resumes, and the run ends by
// itself long before its deadline.
TEST(PlayerInputDevices, AScriptGoesOnWhileTheApplicationIsInactive)
{
    TemporaryDirectory folder("player-input-resign");
    ASSERT_FALSE(folder.Path().empty());
    folder.UseAsUserFolders();
    ASSERT_EQ(BuildGameTestData(folder), "");
    const std::string script = folder.Write("resign.input", "wait scene Level within 600\n"
                                                            "app resign\n"
                                                            "wait frames 5\n"
                                                            "app active\n"
                                                            "wait frames 3\n");
    const ChildProcessResult run = RunChildProcess(
        kPlayer, {"--data-dir", folder.Path() + "/game/Data", "-batchmode", "--workers", "1", "--input-script", script},
        kDeadlineSeconds);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << "the script stalled while the application was inactive: " << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const size_t resigned = run.out.find("-> applicationWillResignActive()\n");
    ASSERT_NE(resigned, std::string::npos) << run.out;
    const size_t active = run.out.find("-> applicationDidBecomeActive()\n", resigned);
    ASSERT_NE(active, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("vantorel: the input script ended after", active), std::string::npos) << run.out;
}
