#pragma once
// The texts of the object spawn and persistence test bed (ObjectSpawning.h), kept in one place: the
// save file, the two key prefixes, the count and field texts of the keys, and the messages.

namespace Game::objectspawn
{
// The binary save file the persistence component writes.
inline constexpr const char* kSaveFile = "spawn-test.dat";
// The key prefixes of the scene objects and the spawned objects.
inline constexpr const char* kSceneKey = "scene";
inline constexpr const char* kSpawnKey = "spawned";
// The count keys: the prefix followed by these.
inline constexpr const char* kSceneCountText = "Count";
inline constexpr const char* kSpawnCountText = "Count";
// The field keys: the prefix, one of these, then the object's index.
inline constexpr const char* kIdText = "Id";
inline constexpr const char* kReferenceText = "Prefab";
inline constexpr const char* kActiveText = "Active";
inline constexpr const char* kTransformText = "Transform";
inline constexpr const char* kParentText = "Parent";

// Spawn's failures (followed by the name asked for).
inline constexpr const char* kPrefabNotFound = "No prefab is named ";
inline constexpr const char* kPrefabWithoutIdentity = "The prefab has no SaveObjectId: ";
// Saving and loading (followed by what they name).
inline constexpr const char* kObjectWithoutIdentity = "Not saved, the object has no SaveObjectId: ";
inline constexpr const char* kNoObjectOfId = "Not restored, no scene object has the id ";
inline constexpr const char* kEntryMissing = "Not restored, the save has no complete entry ";
inline constexpr const char* kSpawnFailed = "Not restored: ";
} // namespace Game::objectspawn
