#pragma once
// The test environment of the scripted scene (ScriptedScene_tests). The managed runtime starts once
// on the main thread before the first test (a gtest Environment), through the bridge's own start-up,
// and the data folders every test reads are made once, by the data builder run as a process on the
// sample description: one folder with type trees, one without, and one whose script class has changed
// since the data was written (see ScriptedSceneData.h). One whole player run over the first folder
// before the first test puts what the engine and the runtime build on first use into every test's
// memory baseline.
//
// ScriptedPlayer drives the player in this process the way the host does (Tests/Player).
//
// Threads: main thread only; the player's own loading thread reads the scene.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Tests/Player/InProcessPlayer.h"

namespace scriptedscene
{
// The data folders the environment made ("" until it made them).
enum class SceneData
{
    kTypeTrees,
    kNoTypeTrees,
    kChangedClass, // written with type trees; the script class differs at run time
};
const std::string& SceneDataFolder(SceneData data);
// What went wrong making the folders ("" when they were made).
const std::string& SceneDataError();
const char* SceneDataName(SceneData data);

// The player in this process (Tests/Player/InProcessPlayer.h) and what reaches the loaded scene.
using ScriptedPlayer = playertests::InProcessPlayer;
using playertests::FindRoot;
using playertests::FindScriptBehaviour;
} // namespace scriptedscene
