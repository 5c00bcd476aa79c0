#pragma once
// The scene's reference manager, a behaviour of the game's assembly (global namespace): the
// two-way map between the 64-bit reference ids of JSON saves and the scene's engine objects. The
// writer asks it for an object's id and the reader for the object of a stored id, through the
// table it owns (SaveKit3References), which it makes the kit's current one.
//
// - Current: the manager in use. While there is none, the scene is searched: exactly one manager
//   becomes the current one, none leaves it null, and two or more raise SaveKit3Exception
//   (kInvalidOperation) with kSaveKit3TwoReferenceManagersMessage.
// - Start (the engine's callback): with another manager current, this one merges its pairs into it
//   (an id the current one maps to another live object raises kArgument, logged, and nothing is
//   merged) and is destroyed, with its whole game object when the object's name contains
//   kSaveKit3ReferenceManagerObjectName; otherwise it becomes the current one.
// - OnDestroy: a current manager going away stops being current.
// - The local reference sets it knows (`referenceSets`), by set id.
// SaveKit3SceneReferenceManager is the scene's component form: a subclass that adds nothing.
//
// SaveKit3LocalReferenceSet: a behaviour with its own 64-bit id (a new one when it is made, then
// stored with the scene) and local ids for engine objects, mapped onto the current manager's ids
// (GetReferences) and back (ApplyReferences). Its Start adds its live objects to the current
// manager.
//
// Engine objects are named by their wrappers; a destroyed one has no id and no object. Main thread
// only, like the engine's script callbacks.

#include "Game/Save/Json/SaveKit3References.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

#include <cstdint>
#include <utility>
#include <vector>

inline constexpr const char* kSaveKit3TwoReferenceManagersMessage =
    "The scene holds more than one SaveKit3ReferenceManager.";
// The name fragment of a game object that exists only to carry a manager.
inline constexpr const char* kSaveKit3ReferenceManagerObjectName = "SaveKit3ReferenceManager";

struct SaveKit3LocalReferenceSet;

struct SaveKit3ReferenceManager : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit3ReferenceManager, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/SaveKit3ReferenceManager.members.inc"

    // The table, made when there is none.
    SaveKit3References& References();
};

struct SaveKit3SceneReferenceManager : SaveKit3ReferenceManager
{
    SCRIPTING_OBJECT(SaveKit3SceneReferenceManager, SaveKit3ReferenceManager)
};

struct SaveKit3LocalReferenceSet : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit3LocalReferenceSet, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/SaveKit3LocalReferenceSet.members.inc"

    SaveKit3LocalReferences& LocalRefs();
    // Each local id with the current manager's id of its object (added there when it has none);
    // empty without a current manager.
    std::vector<std::pair<std::int64_t, std::int64_t>> GetReferences();
    // Registers each object whose local id the mapping holds with the current manager under the
    // mapped id; nothing without a current manager.
    void ApplyReferences(const std::vector<std::pair<std::int64_t, std::int64_t>>& mapping);
};

// Installs the scene search as the kit's way to find its current table (SaveKit3RegisterEngineTypes
// calls it).
void SaveKit3InstallReferenceManagerSearch();
