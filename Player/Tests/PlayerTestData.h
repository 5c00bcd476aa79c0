#pragma once
// Data folders for the player's process tests, made the way a user makes them: the data builder run
// as a process on a description, writing OUTPUT/Data. Header-only; each test program that includes
// it gets the builder's path from its build (PLAYER_DATA_BUILDER_PATH).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Tests/BuildPaths.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

inline constexpr int kPlayerDataBuilderDeadlineSeconds = 120;

// The texts appear in a player's output in this order, each after the end of the one before (so a
// text listed twice must be there twice).
inline ::testing::AssertionResult InOrder(const std::string& out, const std::vector<std::string>& texts)
{
    size_t at = 0;
    for (const std::string& text : texts)
    {
        const size_t found = out.find(text, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing, or out of order: " << text << "\nin:\n" << out;
        at = found + text.size();
    }
    return ::testing::AssertionSuccess();
}

// A file's bytes ("" for a file that cannot be read).
inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A small first scene: two roots, a three-level hierarchy, names with blanks.
inline constexpr char kPlayerTestDescription[] = R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20 },
    "player": { "companyName": "Player Tests", "productName": "Start-Up" },
    "scene": {
        "path": "Assets/Scenes/Start Up.durez",
        "objects": [
            { "name": "Camera Rig", "position": [0, 1, -10] },
            { "name": "Board" },
            { "name": "Row A", "parent": "Board" },
            { "name": "Tile A1", "parent": "Row A", "position": [-1, 0, 0] },
            { "name": "Tile A2", "parent": "Row A", "active": false },
            { "name": "Row B", "parent": "Board" }
        ]
    },
    "resources": [ { "path": "prefabs/tile", "objects": [ { "name": "Tile" } ] } ]
})";

// What the player prints for that scene with --dump-scene.
inline constexpr char kPlayerTestSceneDump[] = "scene 'Start Up' (build index 0, 2 roots)\n"
                                               "  Camera Rig [Transform]\n"
                                               "  Board [Transform]\n"
                                               "    Row A [Transform]\n"
                                               "      Tile A1 [Transform]\n"
                                               "      Tile A2 [Transform]\n"
                                               "    Row B [Transform]\n";

// The description with the engine's splash asked for (the static animation, light logos on the
// default dark background: two seconds of the logo before the first scene).
inline std::string WithSplash(const std::string& description)
{
    std::string text = description;
    const std::string anchor = "\"player\":";
    text.insert(text.find(anchor),
                "\"splash\": { \"animation\": \"static\", \"logoStyle\": \"lightOnDark\" },\n    ");
    return text;
}

// Runs the builder on the test description into folder/Data; "" on success, else what went wrong.
// archive: "none", "stored", "lz4" or "lzma"; loose keeps the loose files beside an archive.
// `extra` goes to the builder before the description (text assets, "--text-asset PATH=FILE").
inline std::string BuildPlayerTestData(const TemporaryDirectory& folder, const std::string& archive = "none",
                                       bool loose = false, const std::vector<std::string>& extra = {},
                                       const std::string& descriptionText = kPlayerTestDescription)
{
    const std::string description = folder.Write("description.json", descriptionText);
    std::vector<std::string> arguments = {"--archive", archive};
    if (loose)
        arguments.push_back("--loose");
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(description);
    arguments.push_back(folder.Path());
    const ChildProcessResult result =
        RunChildProcess(PLAYER_DATA_BUILDER_PATH, arguments, kPlayerDataBuilderDeadlineSeconds);
    if (!result.started)
        return "the builder did not start: " + result.error;
    if (result.timedOut || result.exitCode != 0)
        return "the builder failed: " + result.out + result.err;
    return "";
}

#ifdef GAME_DESCRIPTION
// The game's data (Tools/Game/game.json) built into folder/game (its data folder folder/game/Data);
// "" on success, else what went wrong.
inline std::string BuildGameTestData(const TemporaryDirectory& folder)
{
    const ChildProcessResult result =
        RunChildProcess(PLAYER_DATA_BUILDER_PATH, {GAME_DESCRIPTION, folder.Path() + "/game"},
                        kPlayerDataBuilderDeadlineSeconds);
    if (!result.started)
        return "the builder did not start: " + result.error;
    if (result.timedOut || result.exitCode != 0)
        return "the builder failed: " + result.out + result.err;
    return "";
}
#endif

inline std::string PlayerTestDataFolder(const TemporaryDirectory& folder)
{
    return folder.Path() + "/Data";
}

// The scene dump in a player's output: after the activation line, its header line ("scene '...")
// and the hierarchy lines right below it (each indented and ending in its component list, "]");
// "" when there is none. The player's other threads print as they run, so a line of theirs (a
// worker's start line, say) may come between the activation and the header or after the dump: it is
// not the dump's.
inline std::string ExtractSceneDump(const std::string& out)
{
    const std::string marker = "vantorel: the first scene is active after ";
    const size_t activation = out.find(marker);
    if (activation == std::string::npos)
        return "";
    size_t at = out.find("\nscene '", activation);
    if (at == std::string::npos)
        return "";
    const size_t start = at + 1;
    at = out.find('\n', start);
    while (at != std::string::npos)
    {
        const size_t lineStart = at + 1;
        const size_t lineEnd = out.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            break;
        const std::string line = out.substr(lineStart, lineEnd - lineStart);
        const bool hierarchyLine = line.size() > 3 && line.compare(0, 2, "  ") == 0 && line.back() == ']';
        if (!hierarchyLine)
            break;
        at = lineEnd;
    }
    return at == std::string::npos ? out.substr(start) : out.substr(start, at + 1 - start);
}

// Plays the scene of `dataFolder` (a folder's Data) in the player of this build (VANTOREL_PATH) on
// the virtual clock with one worker and the input script `inputScript`, writing every presented
// frame into `framesFolder`; the newest one is read into `last`.
inline ChildProcessResult PlayAndReadLastFrame(const std::string& dataFolder, const std::string& inputScript,
                                               const std::string& framesFolder, FrameImage& last,
                                               int deadlineSeconds)
{
    const ChildProcessResult run =
        RunChildProcess(EngineBuildPath("VANTOREL_PATH"),
                        {"--data-dir", dataFolder, "--virtual-clock", "--workers", "1", "--input-script",
                         inputScript, "--write-frames", framesFolder},
                        deadlineSeconds);
    int newest = 0;
    for (const auto& entry : std::filesystem::directory_iterator(framesFolder))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0)
            newest = std::max(newest, std::atoi(name.c_str() + 6));
    }
    EXPECT_GT(newest, 0) << run.out;
    EXPECT_TRUE(ReadFramePNG((framesFolder + "/frame-" + std::to_string(newest) + ".png").c_str(), last));
    return run;
}
