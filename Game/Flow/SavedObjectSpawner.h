#pragma once
// A behaviour for a test scene: spawns copies of a prefab at random places and keeps their placement
// in the tagged binary save (SaveKit2). Everything goes into one file (fileName): the count under the
// tag fileName + "_count", each object's transform record under fileName + "_" + its index. On start
// a saved file is loaded back; on the pause message the objects are saved; two GUI buttons spawn one
// more and delete the file together with every spawned object.
//
// A saved count is outside data: one below 0 or above kMaxCount is refused with one logged error and
// nothing is loaded, so a damaged file cannot make the scene instantiate without bound.
//
// Threads: main thread only (the engine's messages and GUI passes).

#include <cstdint>
#include <string>

#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct GameObject;
}

namespace Game
{
struct SavedObjectSpawner : GameBehaviour
{
    SCRIPTING_OBJECT(SavedObjectSpawner, GameBehaviour)

    static constexpr const char* kFileName = "spawned";
    static constexpr const char* kCountSuffix = "_count";
    static constexpr const char* kSeparator = "_";
    static constexpr const char* kSpawnLabel = "Spawn ";
    static constexpr const char* kDeleteLabel = "Delete ";
    static constexpr std::int32_t kMaxCount = 10000;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/SavedObjectSpawner.members.inc"

    // Removes the save file, destroys the spawned objects and empties the list.
    void DeleteAll();

    std::int32_t SpawnedCount();
    // The identifiers of the count and of the object at the index: the file with their tags.
    std::string CountIdentifier();
    std::string ObjectIdentifier(std::int32_t index);
    std::string FileName();
};
} // namespace Game
