// The player run as a process on a data folder whose scene holds a sample script, as `make run`
// runs it: the script's log lines come out in callback order (Awake and OnEnable, then Start before
// the first Update and LateUpdate, FixedUpdate as fixed steps fall due), carry the label stored in
// the file, show the object moving along x, count laps, and the run ends with exit code 0. The frames
// asked for are counted from the first scene's activation ("--wait-for-first-scene"), so a load that
// a busy machine slows down takes none of them; the display link paces frames at the default 30 Hz
// (no script sets a target), so they give at least their count / 30 s of game time.
// The showcase script reaches its scene through references the file stores (a prefab and a holder),
// with the managed runtime collecting on every 50th allocation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
constexpr int kPlayerDeadlineSeconds = 120;
// 8 s of game time at least (frames are paced at 30 Hz): past six laps of 0.5 s and Update's 60th call.
constexpr int kFrames = 240;

// The scripted object; its label comes from the file (the class's default is null).
const char kScriptedDescription[] = R"({
    "scene": {
        "path": "Assets/Scenes/Scripted.durez",
        "objects": [
            { "name": "Board" },
            { "name": "Runner", "position": [0, 0, 0], "scripts": [ { "class": "Samples.LapRunner",
              "fields": { "speed": 4.0, "label": "From File", "checkpoints": [1, 2] } } ] }
        ]
    }
})";

// The x of the position in an Update line of the label, or -1 when the line is not there.
double UpdatePositionX(const std::string& out, int call)
{
    const std::string start = "LapRunner 'From File' Update " + std::to_string(call) + " position (";
    const size_t at = out.find(start);
    if (at == std::string::npos)
        return -1.0;
    double x = -1.0;
    double y = -1.0;
    double z = -1.0;
    if (std::sscanf(out.c_str() + at + start.size(), "%lf, %lf, %lf)", &x, &y, &z) != 3 || y != 0.0 ||
        z != 0.0)
        return -1.0;
    return x;
}

// Where the player starts counting the frames it is asked for.
enum class FrameCounting
{
    kFromActivation, // "--wait-for-first-scene": the frames follow the first scene's activation
    kFromStart,      // the first frame counts, whether or not the scene has been activated
};

// Builds Data/ in the folder from the description and runs the player on it for the frames, with the
// managed runtime collecting on every 50th allocation when asked; a failed build comes back as a run
// that did not start.
ChildProcessResult BuildAndRun(const TemporaryDirectory& folder, const char* description, int frames,
                               FrameCounting counting = FrameCounting::kFromActivation,
                               bool collectOften = false)
{
    const std::string path = folder.Write("description.json", description);
    const ChildProcessResult built =
        RunChildProcess(PLAYER_DATA_BUILDER_PATH, {path, folder.Path()}, kPlayerDataBuilderDeadlineSeconds);
    if (built.exitCode != 0)
    {
        ChildProcessResult failed;
        failed.error = "the data builder failed: " + built.out + built.err;
        return failed;
    }
    if (collectOften && setenv("SCRIPTING_RUNTIME_COLLECT_EVERY", "50", 1) != 0)
    {
        ChildProcessResult failed;
        failed.error = "SCRIPTING_RUNTIME_COLLECT_EVERY could not be set";
        return failed;
    }
    std::vector<std::string> arguments = {"--data-dir", folder.Path() + "/Data", "-batchmode", "--frames",
                                          std::to_string(frames)};
    if (counting == FrameCounting::kFromActivation)
        arguments.push_back("--wait-for-first-scene");
    ChildProcessResult run = RunChildProcess(kPlayer, arguments, kPlayerDeadlineSeconds);
    if (collectOften)
        unsetenv("SCRIPTING_RUNTIME_COLLECT_EVERY");
    return run;
}

TEST(PlayerScript, TheSampleScriptLogsItsCallbacksLapsAndMoves)
{
    TemporaryDirectory folder("player-script");
    ASSERT_FALSE(folder.Path().empty());
    const ChildProcessResult run = BuildAndRun(folder, kScriptedDescription, kFrames);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("vantorel: shut down cleanly\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << run.out;
    // The built-in shaders of the data folder load on the null device without complaint: their
    // other platforms' empty entries are no programs, not damaged ones.
    EXPECT_EQ(run.out.find("binary shader data"), std::string::npos) << run.out;

    // In callback order, each once.
    const std::vector<std::string> ordered = {
        "LapRunner 'From File' Awake\n",        "LapRunner 'From File' OnEnable\n",
        "LapRunner 'From File' Start\n",        "LapRunner 'From File' Update 1 position (",
        "LapRunner 'From File' LateUpdate 1\n", "LapRunner 'From File' Update 2 position (",
    };
    size_t previous = 0;
    for (const std::string& line : ordered)
    {
        const size_t at = run.out.find(line);
        ASSERT_NE(at, std::string::npos) << "missing: " << line << "in:\n" << run.out;
        EXPECT_GE(at, previous) << line << "out of order in:\n" << run.out;
        EXPECT_EQ(run.out.find(line, at + 1), std::string::npos) << line << "twice in:\n" << run.out;
        previous = at;
    }
    // Fixed steps, and the calls between the first three and the 60th are not logged.
    for (const char* line : {"LapRunner 'From File' FixedUpdate 1\n", "LapRunner 'From File' FixedUpdate 3\n",
                             "LapRunner 'From File' Update 60 position (", "LapRunner 'From File' lap 1\n",
                             "LapRunner 'From File' lap 6\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "in:\n" << run.out;
    for (const char* line : {"LapRunner 'From File' Update 4 ", "LapRunner 'From File' FixedUpdate 59\n",
                             "LapRunner 'From File' lap 0\n"})
        EXPECT_EQ(run.out.find(line), std::string::npos) << "unexpected: " << line << "in:\n" << run.out;

    // The object moves forward along x only, as time passes.
    const double first = UpdatePositionX(run.out, 1);
    const double sixtieth = UpdatePositionX(run.out, 60);
    EXPECT_GE(first, 0.0) << run.out;
    EXPECT_GT(sixtieth, first) << run.out;
    // How far it gets depends on the wall clock (a loaded machine clamps late frames' steps), so
    // the pacing itself is checked on a virtual clock by the frame pacer's tests, not here.
}

// The fault: a first scene still loading when the frames ended was integrated while the player shut
// down, so its scripts' Awake and OnEnable ran during clean-up. In two frames the loading thread
// (started by the first update) has mostly read the scene, and activation takes two updates after
// that, so the run usually ends with the scene loaded but not active: it is then dropped with none of
// its callbacks, and the process exits cleanly (leak-checked in sanitizer builds). A run whose scene
// did become active in time shows its callbacks and no pending note; a few runs are tried for one
// that ends with the scene pending.
TEST(PlayerScript, AFirstSceneStillLoadingWhenTheFramesEndIsDroppedWithoutItsCallbacks)
{
    const std::string pending = "vantorel: the first scene was not activated within the frames run\n";
    bool sawPending = false;
    for (int attempt = 0; attempt < 3 && !sawPending; ++attempt)
    {
        TemporaryDirectory folder("player-pending");
        ASSERT_FALSE(folder.Path().empty());
        const ChildProcessResult run =
            BuildAndRun(folder, kScriptedDescription, 2, FrameCounting::kFromStart);
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_FALSE(run.timedOut) << run.out;
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("vantorel: shut down cleanly\n"), std::string::npos) << run.out;
        sawPending = run.out.find(pending) != std::string::npos;
        const bool awoke = run.out.find("LapRunner 'From File' Awake") != std::string::npos;
        EXPECT_NE(sawPending, awoke) << run.out;
        if (sawPending)
        {
            for (const char* line : {"LapRunner 'From File' OnEnable", "LapRunner 'From File' OnDisable",
                                     "LapRunner 'From File' OnDestroy"})
                EXPECT_EQ(run.out.find(line), std::string::npos) << "unexpected: " << line << " in:\n"
                                                                 << run.out;
        }
    }
}

const char kShowcaseDescription[] = R"({
    "scene": {
        "path": "Assets/Scenes/Showcase.durez",
        "objects": [
            { "name": "Holder", "position": [2, 0, 0], "scale": [2, 2, 2] },
            { "name": "Show", "scripts": [ { "class": "Samples.Showcase",
              "fields": { "prefab": { "resource": "prefabs/crate" }, "holder": { "object": "Holder" } } } ] }
        ]
    },
    "resources": [ { "path": "prefabs/crate", "objects": [ { "name": "Crate", "position": [1, 1, 1] } ] } ]
})";

TEST(PlayerScript, TheShowcaseScriptReachesItsSceneThroughStoredReferences)
{
    TemporaryDirectory folder("player-showcase");
    ASSERT_FALSE(folder.Path().empty());
    const ChildProcessResult run =
        BuildAndRun(folder, kShowcaseDescription, 60, FrameCounting::kFromActivation, true);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << run.out;

    // The crate's world position (1, 1, 1) stays where it was under the scaled, moved holder.
    const std::vector<std::string> ordered = {
        "Showcase found its Transform with GetComponent<Transform>: yes\n",
        "Showcase listed 2 components on 'Show'\n",
        "Showcase instantiated 'Crate(Clone)'\n",
        "Showcase re-parented 'Crate(Clone)' under 'Holder' at world position (1.000, 1.000, 1.000), kept\n",
        "Showcase created a ShowcaseAsset with value 42\n",
        "Showcase coroutine resumed after null\n",
        "Showcase coroutine resumed after WaitForSeconds\n",
        "Showcase coroutine resumed after WaitForFixedUpdate\n",
        "Showcase nested coroutine step 1\n",
        "Showcase nested coroutine step 2\n",
        "Showcase coroutine resumed after a nested coroutine\n",
        "Showcase coroutine finished\n",
    };
    size_t previous = 0;
    for (const std::string& line : ordered)
    {
        const size_t at = run.out.find(line);
        ASSERT_NE(at, std::string::npos) << "missing: " << line << "in:\n" << run.out;
        EXPECT_GE(at, previous) << line << "out of order in:\n" << run.out;
        EXPECT_EQ(run.out.find(line, at + 1), std::string::npos) << line << "twice in:\n" << run.out;
        previous = at;
    }
}

// A stored event: its persistent listeners name the lamp's game object as their target, and their
// stored modes and arguments (a string, an int, a bool, and one listener switched off).
const char kSignalDescription[] = R"({
    "scene": {
        "path": "Assets/Scenes/Signal.durez",
        "objects": [
            { "name": "Lamp" },
            { "name": "Switch", "scripts": [ { "class": "Samples.Signal", "fields": {
                "lamp": { "object": "Lamp" },
                "onSignal": { "m_PersistentListeners": { "m_Listeners": [
                    { "instance": { "object": "Lamp" }, "methodName": "set_name", "mode": 5,
                      "arguments": { "stringArgument": "First" }, "m_Enabled": 2 },
                    { "instance": { "object": "Lamp" }, "methodName": "set_layer", "mode": 3,
                      "arguments": { "intArgument": 5 }, "m_Enabled": 2 },
                    { "instance": { "object": "Lamp" }, "methodName": "set_name", "mode": 5,
                      "arguments": { "stringArgument": "Second" }, "m_Enabled": 2 },
                    { "instance": { "object": "Lamp" }, "methodName": "set_name", "mode": 5,
                      "arguments": { "stringArgument": "Switched Off" }, "m_Enabled": 0 },
                    { "instance": { "object": "Lamp" }, "methodName": "SetActive", "mode": 6,
                      "arguments": { "boolArgument": false }, "m_Enabled": 2 } ] } } } } ] }
        ]
    }
})";

TEST(PlayerScript, AStoredEventCallsItsPersistentListenersInOrderWithTheirStoredArguments)
{
    TemporaryDirectory folder("player-signal");
    ASSERT_FALSE(folder.Path().empty());
    const ChildProcessResult run = BuildAndRun(folder, kSignalDescription, 5);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << run.out;
    // The last name set wins only when the listeners ran in their stored order; the switched-off
    // listener never ran.
    const size_t invoked = run.out.find("Signal invokes its listeners\n");
    ASSERT_NE(invoked, std::string::npos) << run.out;
    const size_t seen = run.out.find("Signal sees lamp 'Second' on layer 5, inactive\n");
    ASSERT_NE(seen, std::string::npos) << run.out;
    EXPECT_GT(seen, invoked) << run.out;
}
} // namespace
