// The console scene (Tools/Scenes/console.json and its script) run in this process on the OpenGL ES
// device at ES 3.0 and 2.0: the console window's input field is touched, `echo hello` is typed on the
// on-screen keyboard and submitted with the window's button, then `list`. Between frames the test
// reads the window's log: each submitted line and its result are there, in order, and the input line
// is empty at the end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/Console/ConsoleInputLine.h"
#include "Game/Console/ConsoleWindow.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/Tests/PlayerTestData.h"
#include "ScriptingRuntime/ManagedException.h"
#include "Tests/BuildPaths.h"

namespace
{
using namespace playerframes;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the window showed after the latest presented frame.
struct ConsoleWatch
{
    std::vector<std::string> log;
    std::string line;
    bool seen = false;
};

void ReadConsoleWindow(const FrameSink&, void* user)
{
    auto& watch = *static_cast<ConsoleWatch*>(user);
    try
    {
        auto* window = RazezAraruz::Object::FindObjectOfType<Game::ConsoleWindow>();
        if (!RazezAraruz::Object::IsAlive(window) || window->View() == nullptr)
            return;
        watch.seen = true;
        watch.log.clear();
        for (const Game::ConsoleLogEntry& entry : window->View()->log.Entries())
            watch.log.push_back(entry.Describe());
        watch.line = Game::ToUtf8(window->get_Console()->InputLine().Text());
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
    }
}

class PlayerConsoleScene : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PlayerConsoleScene, TheTypedLinesAndTheirResultsReachTheWindowsLog)
{
    // Each test runs in a process of its own: the level holds for this run.
    setenv("MESA_GLES_VERSION_OVERRIDE", GetParam(), 1);
    TemporaryDirectory built("player-console-scene");
    built.Write("ConsoleStrings.csv", ReadFile(EngineBuildPath("CONSOLE_SCENE_STRINGS")));
    const std::string description = ReadFile(EngineBuildPath("CONSOLE_SCENE_DESCRIPTION"));
    ASSERT_FALSE(description.empty());
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, description), "");
    ConsoleWatch watch;
    const PlayerRun run = RunPlayerWithListener({"--data-dir", PlayerTestDataFolder(built), "--virtual-clock",
                                                 "--input-script", EngineBuildPath("CONSOLE_SCENE_INPUT")},
                                                &ReadConsoleWindow, &watch);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find(std::string("Version:  OpenGL ES ") + GetParam()), std::string::npos) << run.out;
    ASSERT_TRUE(watch.seen) << "the scene's console window was never found";
    EXPECT_EQ(watch.log, (std::vector<std::string>{
                             "[Input] echo hello", "[Info] hello",
                             "[Input] list", "[Info] clearhistory echo macro list clear "}))
        << run.out;
    EXPECT_EQ(watch.line, "") << "the input line is empty after each submit";
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Levels, PlayerConsoleScene, ::testing::Values("3.0", "2.0"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param)[0] == '3' ? "ES30" : "ES20"; });
} // namespace
