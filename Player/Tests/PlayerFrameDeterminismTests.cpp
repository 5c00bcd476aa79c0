// The frames the player presents on OpenGL ES (surfaceless EGL, no -batchmode) are the same on every
// run of the same data, script and options, and at every worker count: the engine's splash (two
// seconds of its logo fading in and out) and the first scene after it, written with --write-frames
// on two runs at one worker and one at four, compare byte for byte. The script runs on the virtual
// clock (1/60 s a frame), so each frame's moment is fixed; every frame starts from a cleared back
// buffer, so no frame shows what the buffer held before (the splash's fade-out blends over it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
constexpr int kDeadlineSeconds = 300;
// The splash's 120 frames and a few of the first scene after it.
constexpr int kScriptFrames = 130;

// The PNG files of a folder, by name.
std::vector<std::string> FrameFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PlayerFrameDeterminism, TheSplashAndTheFirstSceneGiveTheSameFramesOnEveryRunAndWorkerCount)
{
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    TemporaryDirectory built("player-determinism");
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, WithSplash(kPlayerTestDescription)), "");
    built.UseAsUserFolders();
    const std::string script =
        built.Write("wait.input", "wait frames " + std::to_string(kScriptFrames) + "\n");

    struct Run
    {
        const char* workers;
        std::string folder;
    };
    std::vector<Run> runs = {{"1", built.Path() + "/frames-a"},
                             {"1", built.Path() + "/frames-b"},
                             {"4", built.Path() + "/frames-c"}};
    for (Run& run : runs)
    {
        std::filesystem::create_directories(run.folder);
        const ChildProcessResult result =
            RunChildProcess(kPlayer,
                            {"--data-dir", PlayerTestDataFolder(built), "--workers", run.workers,
                             "--input-script", script, "--write-frames", run.folder},
                            kDeadlineSeconds);
        ASSERT_TRUE(result.started) << result.error;
        ASSERT_FALSE(result.timedOut) << result.out;
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        ASSERT_NE(result.out.find("rendering API OpenGL ES"), std::string::npos) << result.out;
        // The splash holds the first scene back for its two seconds (120 frames).
        const std::string active = "vantorel: the first scene is active after ";
        const size_t at = result.out.find(active);
        ASSERT_NE(at, std::string::npos) << result.out;
        EXPECT_GE(std::strtoul(result.out.c_str() + at + active.size(), nullptr, 10), 120u) << result.out;
    }

    const std::vector<std::string> names = FrameFiles(runs[0].folder);
    ASSERT_GE(names.size(), size_t(kScriptFrames - 5));
    EXPECT_EQ(FrameFiles(runs[1].folder), names) << "two runs";
    EXPECT_EQ(FrameFiles(runs[2].folder), names) << "four workers";
    size_t differing = 0;
    for (const std::string& name : names)
    {
        const std::string first = ReadFileBytes(runs[0].folder + "/" + name);
        ASSERT_FALSE(first.empty()) << name;
        const bool sameRun = ReadFileBytes(runs[1].folder + "/" + name) == first;
        const bool sameWorkers = ReadFileBytes(runs[2].folder + "/" + name) == first;
        EXPECT_TRUE(sameRun) << name << " differs between two runs";
        EXPECT_TRUE(sameWorkers) << name << " differs at four workers";
        differing += sameRun && sameWorkers ? 0 : 1;
    }
    EXPECT_EQ(differing, 0u);
}
} // namespace
