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
//
// Engine objects are named by their wrappers; a destroyed one has no id and no object. Main thread
// only, like the engine's script callbacks.

#include "Game/Save/Json/SaveKit3References.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"

#include <cstdint>

inline constexpr const char* kSaveKit3TwoReferenceManagersMessage =
    "The scene holds more than one SaveKit3ReferenceManager.";
// The name fragment of a game object that exists only to carry a manager.
inline constexpr const char* kSaveKit3ReferenceManagerObjectName = "SaveKit3ReferenceManager";

struct SaveKit3ReferenceManager : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit3ReferenceManager, RazezAraruz::MonoBehaviour)

    void* m_References; // the native table (SaveKit3References), made on first use, freed by Finalize

    static SaveKit3ReferenceManager* Current();
    // The table, made when there is none.
    SaveKit3References& References();

    std::int64_t Add(RazezAraruz::Object* object);
    void Add(RazezAraruz::Object* object, std::int64_t id);
    std::int64_t GetId(RazezAraruz::Object* object);
    RazezAraruz::Object* GetObject(std::int64_t id);
    bool Remove(RazezAraruz::Object* object);
    bool Remove(std::int64_t id);
    bool Contains(RazezAraruz::Object* object);
    bool Contains(std::int64_t id);
    bool HasReferences();
    void Merge(SaveKit3ReferenceManager* other);
    static std::int64_t NewRefId();

    void Start();
    void OnDestroy();
    void Finalize();
};

// Installs the scene search as the kit's way to find its current table (SaveKit3RegisterEngineTypes
// calls it).
void SaveKit3InstallReferenceManagerSearch();
