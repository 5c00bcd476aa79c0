// The player's start-up through the platform's entry points, run as processes on data folders the
// data builder made: the four steps in order, the frames, one shut-down; a step that fails prints
// its text, shuts down what it started and ends the process with exit status 1; the screen is the
// device profile's; the game's own quit ends the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
constexpr int kDeadlineSeconds = 120;

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Runs the player; a failure when it did not start or did not end before the deadline.
::testing::AssertionResult RunPlayer(const std::vector<std::string>& arguments, ChildProcessResult& result)
{
    result = RunChildProcess(kPlayer, arguments, kDeadlineSeconds);
    if (!result.started)
        return ::testing::AssertionFailure() << "the player did not start: " << result.error;
    if (result.timedOut)
        return ::testing::AssertionFailure() << "the player did not finish within " << kDeadlineSeconds
                                             << " s:\n"
                                             << result.out;
    return ::testing::AssertionSuccess();
}

TEST(PlayerEntryPoints, TheFourStepsRunInOrderAndTheShutDownOnce)
{
    TemporaryDirectory built("player-entry");
    ASSERT_FALSE(built.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(built), "");
    ChildProcessResult result;
    ASSERT_TRUE(RunPlayer({"--data-dir", PlayerTestDataFolder(built), "-batchmode", "--frames", "3"}, result));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(InOrder(result.out, {"DurezStartRuntime: runtime started",
                                     "DurezStartEngineWithoutGraphics: engine started without graphics",
                                     "DurezStartGraphics: graphics started",
                                     "DurezRequestFirstScene: first scene requested", "vantorel: ran 3 frames",
                                     "DurezShutdown: shut down", "vantorel: shut down cleanly"}));
    EXPECT_EQ(Occurrences(result.out, "DurezShutdown: shut down"), 1u) << result.out;
}

struct FailureCase
{
    const char* name;
    bool removeGlobalManagers; // else the data folder is missing altogether
    const char* lastStep;      // the last step that succeeds (null: none)
    const char* failedStep;    // the first that must not be reported
};

class PlayerEntryPointFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(PlayerEntryPointFailure, PrintsItsTextShutsDownAndExitsWithOne)
{
    const FailureCase& c = GetParam();
    TemporaryDirectory built("player-entry");
    ASSERT_FALSE(built.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(built), "");
    std::string folder = PlayerTestDataFolder(built);
    if (c.removeGlobalManagers)
        std::remove((folder + "/globalgamemanagers").c_str());
    else
        folder += "-missing";
    ChildProcessResult result;
    ASSERT_TRUE(RunPlayer({"--data-dir", folder, "-batchmode", "--frames", "3"}, result));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("   engine intialization failed\n"), std::string::npos) << result.out;
    if (c.lastStep != nullptr) {
        EXPECT_NE(result.out.find(c.lastStep), std::string::npos) << result.out;
    }
    EXPECT_EQ(result.out.find(c.failedStep), std::string::npos) << result.out;
    EXPECT_EQ(Occurrences(result.out, "DurezShutdown: shut down"), 1u) << result.out;
    EXPECT_EQ(result.out.find("vantorel: shut down cleanly"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("vantorel: running"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerEntryPointFailure,
    ::testing::Values(FailureCase{"NoDataFolder", false, nullptr, "DurezStartRuntime: runtime started"},
                      FailureCase{"NoGlobalManagers", true, "DurezStartRuntime: runtime started",
                                  "DurezStartEngineWithoutGraphics: engine started"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct ProfileCase
{
    const char* name;
    std::vector<std::string> arguments;
    const char* screen;
};

class PlayerDeviceScreen : public ::testing::TestWithParam<ProfileCase>
{
};

// The headless screen is the device profile's, portrait.
TEST_P(PlayerDeviceScreen, HasTheProfilesSize)
{
    const ProfileCase& c = GetParam();
    TemporaryDirectory built("player-entry");
    ASSERT_FALSE(built.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(built), "");
    std::vector<std::string> arguments = {"--data-dir", PlayerTestDataFolder(built), "-batchmode", "--frames", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ChildProcessResult result;
    ASSERT_TRUE(RunPlayer(arguments, result));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(c.screen), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, PlayerDeviceScreen,
    ::testing::Values(ProfileCase{"Phone", {}, "vantorel: screen 750 x 1334\n"},
                      ProfileCase{"Tablet", {"-device-profile", "tablet"}, "vantorel: screen 2048 x 2732\n"},
                      ProfileCase{"InsetPhone", {"-device-profile", "inset-phone"}, "vantorel: screen 1125 x 2436\n"}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

const char kQuitterDescription[] = R"({
    "scene": {
        "path": "Assets/Scenes/Quit.durez",
        "objects": [ { "name": "Quitter", "scripts": [ { "class": "Samples.Quitter",
                                                         "fields": { "quitAfterUpdates": 5 } } ] } ]
    }
})";

// The game's own quit (Application.Quit from a script's Update) ends the run after that frame: the
// scripts hear "OnApplicationQuit" once, the engine shuts down once and the process exits with 0,
// long before the frames asked for are run.
TEST(PlayerEntryPoints, TheGamesQuitShutsDownAfterItsFrame)
{
    TemporaryDirectory built("player-entry");
    ASSERT_FALSE(built.Path().empty());
    const std::string description = built.Write("description.json", kQuitterDescription);
    const ChildProcessResult data =
        RunChildProcess(PLAYER_DATA_BUILDER_PATH, {description, built.Path()}, kPlayerDataBuilderDeadlineSeconds);
    ASSERT_EQ(data.exitCode, 0) << data.out << data.err;
    ChildProcessResult result;
    ASSERT_TRUE(RunPlayer({"--data-dir", PlayerTestDataFolder(built), "-batchmode", "--frames", "600"}, result));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(InOrder(result.out, {"Quitter asks to quit after 5 updates",
                                     "DurezRunFrame: the game quit; shutting down", "Quitter hears OnApplicationQuit",
                                     "DurezShutdown: shut down", "vantorel: the game quit after ",
                                     "vantorel: shut down cleanly"}));
    EXPECT_EQ(Occurrences(result.out, "Quitter hears OnApplicationQuit"), 1u) << result.out;
    EXPECT_EQ(Occurrences(result.out, "DurezShutdown: shut down"), 1u) << result.out;
    EXPECT_EQ(result.out.find("vantorel: ran 600 frames"), std::string::npos) << result.out;
}
} // namespace
