#pragma once
// The object spawn and persistence test bed: three behaviours nothing else in the game calls, for
// storing scene objects in binary saves.
//
// - ObjectRegistry: the scene's one registry (its static instance, set by Awake). It spawns prefabs
//   by object name and tracks what it spawned in a static list. FindPrefab answers the last prefab of
//   the name. Spawn raises the runtime's Exception with a plain text when no prefab has the name or
//   the prefab has no SaveObjectId; the copy's SaveObjectId keeps the name it was spawned by, so a
//   save can spawn it again. Despawn takes the object and every descendant out of the list (depth
//   first) and destroys the object. Objects destroyed by other means are dropped from the list when
//   it is next read.
// - ObjectStressTester: its Start runs three routines that first wait 3 s, then act once a second:
//   spawn a random prefab at a random point within 10 units (or, above 9 spawned objects, despawn a
//   random one); give a random scene object a random scale inside the unit sphere; above 4 spawned
//   objects, move the first one under another random spawned object, keeping its world position.
// - ObjectPersistence: Save writes the scene objects and the spawned objects, each under its key
//   prefix: a count, then per object its id, its spawn name (empty for scene objects), its active
//   flag, its transform record and its parent's id (-1 when the parent has no SaveObjectId). Pause
//   and quit save; Start loads: scene objects are found by id, spawned ones spawned again by name
//   and given their stored ids. Each stored transform holds local values, so an object is placed
//   under its stored parent keeping those local values; parents are set once every object of the
//   save is there, so a parent stored after its child is found. A parent id of -1 keeps the current
//   parent. An object without SaveObjectId is not saved (logged); a missing entry, an unknown id or
//   prefab stops or skips that object with a logged error, never the whole load.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct GameObject;
}

namespace scripting
{
struct Array;
struct IEnumerator;
} // namespace scripting

namespace Game
{
struct ObjectRegistry : GameBehaviour
{
    SCRIPTING_OBJECT(ObjectRegistry, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/ObjectRegistry.members.inc"

    std::int32_t SceneObjectCount();
    RazezAraruz::GameObject* SceneObjectAt(std::int32_t index);
};

struct ObjectStressTester : GameBehaviour
{
    SCRIPTING_OBJECT(ObjectStressTester, GameBehaviour)

    static constexpr float kInitialWait = 3.0f;
    static constexpr float kPeriod = 1.0f;
    static constexpr std::int32_t kMostSpawned = 9;
    static constexpr std::int32_t kFewestToReparent = 4;
    static constexpr float kSpawnRadius = 10.0f;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/ObjectStressTester.members.inc"
    // One step of each routine.
    void SpawnStep();
    void RescaleStep();
    void ReparentStep();
};

struct ObjectPersistence : GameBehaviour
{
    SCRIPTING_OBJECT(ObjectPersistence, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/ObjectPersistence.members.inc"
};
} // namespace Game
