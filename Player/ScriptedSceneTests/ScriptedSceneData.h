#pragma once
// The scripted scene's data: a description for the data builder with one scripted object, "Runner",
// whose Samples.LapRunner fields all differ from what a new instance holds, and the folders made
// from it by the builder run as a process (PLAYER_DATA_BUILDER_PATH).
//
// The changed-class folder is the type-tree folder with the script moved to this program's fixture
// assembly: every stored "Samples.dll" and "Samples" string (the scripting manager's assembly list
// and the MonoScript's names, each a length-prefixed string of the same length) becomes "Changed.dll"
// and "Changed", so the script names Changed.LapRunner, a class with one serialized field more than
// the one the data was written from and a constructor of its own (ScriptedSceneFixtures.cpp). Its
// behaviour reads through the type-checked path.

#include <array>
#include <cstdint>
#include <string>

#include "Tests/TemporaryDirectory.h"

namespace scriptedscene
{
inline constexpr char kRunnerName[] = "Runner";
inline constexpr char kRunnerLabel[] = "Runner";
// The stored values of the runner's fields and position.
inline constexpr float kRunnerSpeed = 1.5f;
inline constexpr int32_t kRunnerLapCount = 2;
inline constexpr std::array<float, 3> kRunnerOffset = {0.25f, 1.0f, -2.0f};
inline constexpr std::array<int32_t, 3> kRunnerCheckpoints = {4, 8, 15};
inline constexpr std::array<float, 3> kRunnerPosition = {-3.0f, 0.5f, 2.0f};

// The fixture assembly of the changed class; the names have the stored names' lengths.
inline constexpr char kChangedImageName[] = "Changed.dll";
inline constexpr char kChangedNamespace[] = "Changed";
// What the changed class's constructor sets: the file replaces speed and lapCount, not the added field.
inline constexpr float kChangedConstructedSpeed = 99.0f;
inline constexpr int32_t kChangedConstructedLapCount = 1000;
inline constexpr float kChangedAddedFieldValue = 7.5f;

inline constexpr char kScriptedSceneDescription[] = R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20 },
    "player": { "companyName": "Scripted Scene Tests", "productName": "Laps" },
    "scene": {
        "path": "Assets/Scenes/Laps.durez",
        "objects": [
            { "name": "Track" },
            { "name": "Runner", "position": [-3.0, 0.5, 2.0],
              "scripts": [ { "class": "Samples.LapRunner",
                             "fields": { "speed": 1.5, "lapCount": 2, "offset": [0.25, 1.0, -2.0],
                                         "label": "Runner", "checkpoints": [4, 8, 15] } } ] }
        ]
    }
})";

// Runs the builder on the description into folder/Data, with or without type trees; "" on success,
// else what went wrong.
std::string BuildScriptedSceneData(const TemporaryDirectory& folder, bool typeTrees);
// Moves the script of folder/Data to the fixture assembly (see above); "" on success.
std::string MoveScriptToChangedClass(const std::string& dataFolder);
} // namespace scriptedscene
