#pragma once

// The scene auto-save of binary saves, managed classes of the game's assembly (global namespace):
// - SaveKit2AutoSave: on each game object that is saved; its identity (a generated id, and the
//   prefab id of a prefab instance) and its member tree: five standard members (active, name,
//   tag, layer, parent) and the members standing for its components.
// - SaveKit2AutoSaveMember and SaveKit2AutoSaveComponentMember: one member each.
// - SaveKit2AutoSaveManager: one per scene; registers the auto-save objects by id and by transform,
//   saves and loads them under one tag of its target, and its engine messages decide when.
// - SaveKit2PrefabList: the prefab roots saved prefab instances are made again from.
//
// The stored scene is a run of object records closed by the end marker (SaveKit2AutoSave.cpp
// writes and reads them). Each record carries its length; a reader checks every length against the
// record or scene around it (the format error otherwise) and seeks past what it does not know
// (unknown ids, hashes and markers). Component members store the component's record of its user
// type, or the records of their saved child members: each a member of the value above it, got and
// set by name as a property or field (SaveKit2MemberValues.h), stored as its value or as its own
// saved children. A child member of an array, list, queue, stack, hash set or dictionary type is
// stored element by element with the handler of its element type (a dictionary: of its keys, and
// of its values): an array as rank, upper bounds and elements in row-major order; a dictionary as
// two zero bytes, the count and each key with its value; the others as a zero byte, the count and
// the elements, a queue's from head to tail, a stack's from bottom to top, a hash set's and a
// dictionary's in their enumeration order. Each is read back as a new collection of the member's
// own class; stored counts and bounds are checked against the record's bytes before anything is
// made. Child members of types without a handler or a boxed-value bridge, or of collections whose
// elements have none, are not stored (collections logged).
//
// The registries hold managed lists (the collector sees them). Main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>
#include <string>

namespace RazezAraruz
{
struct GameObject;
struct Transform;
} // namespace RazezAraruz

class SaveKit2Writer;
class SaveKit2Reader;
struct SaveKit2AutoSave;

inline constexpr const char* kSaveKit2AutoSaveEndMarker = "~end~";
inline constexpr const char* kSaveKit2AutoSaveMembersMarker = "~members~";
inline constexpr const char* kSaveKit2AutoSaveValueMarker = "~value~";
inline constexpr const char* kSaveKit2AutoSaveDefaultIdentifier = "autosave.dat";
inline constexpr const char* kSaveKit2AutoSaveDefaultTag = "scene";

// A new id: a GUID's 16 bytes in Base64 with '/' as '_', '+' as '-' and '=' dropped, 22 characters.
std::string SaveKit2NewId();

struct SaveKit2AutoSaveMember : scripting::Object
{
    SCRIPTING_OBJECT(SaveKit2AutoSaveMember, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSaveMember.members.inc"

    // A member by name (a new id; its parent's id when it has one).
    static SaveKit2AutoSaveMember* New(const char* name, const char* typeName, bool isProperty,
                                       SaveKit2AutoSave* owner, SaveKit2AutoSaveMember* parent);
    void SetSave(bool value);
    // The owner; when none is set, the game object's auto-save (stored).
    SaveKit2AutoSave* AutoSave();
    bool AnyChildSaved();
};

struct SaveKit2AutoSaveComponentMember : SaveKit2AutoSaveMember
{
    SCRIPTING_OBJECT(SaveKit2AutoSaveComponentMember, SaveKit2AutoSaveMember)
    // The member standing for a component of the owner's object.
    static SaveKit2AutoSaveComponentMember* New(RazezAraruz::Object* component, SaveKit2AutoSave* owner);
};

struct SaveKit2AutoSave : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit2AutoSave, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSave.members.inc"

    // Adds the component to the object with the five standard members; hide sets hide flags 2;
    // issueId gives it a new id, a non-empty id replaces it.
    static SaveKit2AutoSave* Create(RazezAraruz::GameObject* gameObject, RazezAraruz::Color colour, bool hide,
                                    bool issueId, const std::string& id);
    static SaveKit2AutoSave* Of(RazezAraruz::GameObject* gameObject);
    bool HasPrefab() const;
    void SetSaveObject(bool value);
    bool AnyMemberSaved() const;
    SaveKit2AutoSaveMember* FindMemberById(const std::string& wanted) const;
    SaveKit2AutoSaveComponentMember* FindComponentMember(RazezAraruz::Object* component) const;
    SaveKit2AutoSaveComponentMember* FindComponentMemberById(const std::string& wanted) const;
    void AddMember(SaveKit2AutoSaveMember* member);
    void AddComponentMember(SaveKit2AutoSaveComponentMember* member);
    // Removes the member and, depth first before it, its children.
    void RemoveMember(const std::string& wanted);

    std::string Id() const;
    std::string PrefabId() const;
};

struct SaveKit2PrefabList : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit2PrefabList, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Binary/EngineHandlers/SaveKit2PrefabList.members.inc"
};

enum class SaveKit2AutoSaveLoadMode : std::int32_t
{
    kOnStart = 0,
    kOnResume = 1,
};
enum class SaveKit2AutoSaveSaveMode : std::int32_t
{
    kOnQuit = 0,
    kOnPause = 1,
    kOnDisable = 2,
};

struct SaveKit2AutoSaveManager : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit2AutoSaveManager, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSaveManager.members.inc"

    // The scene's manager: the one stored, else the first loaded one (stored); null without one.
    static SaveKit2AutoSaveManager* Instance();
    static void ForgetInstance();
    void Register(SaveKit2AutoSave* object, const std::string& id);
    void RegisterTransform(SaveKit2AutoSave* object);
    SaveKit2AutoSave* Find(const std::string& id) const;
    SaveKit2AutoSave* FindByTransform(RazezAraruz::Transform* transform) const;
    // False when the kit refused (logged).
    bool Save();
    bool Load();

    // The scene records (the manager's handler).
    void WriteScene(SaveKit2Writer& writer);
    void ReadScene(SaveKit2Reader& reader);
};
