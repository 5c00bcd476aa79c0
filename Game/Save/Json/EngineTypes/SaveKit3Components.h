#pragma once
// The save kit's components, managed classes of the game's assembly (global namespace):
// - SaveKit3SerializableSettings: the settings of a save target as a serializable managed object, so
//   scene and resource data can carry them (ToSettings gives the kit's native settings);
// - SaveKit3DefaultSettings: the defaults object's component; its first field holds the settings
//   every "with defaults" construction copies. The game's data carries it as the resource at
//   kSaveKit3DefaultsResourcePath (the data builder writes it, the password of the encrypted
//   container included: a build setting, never a text of the code);
// - SaveKit3AutoSave: marks a game object that saves itself; `saveChildren` (true by default) says
//   whether its children are stored with it. A child that carries its own SaveKit3AutoSave is never
//   stored by its parent. Its two other fields, a second flag (true by default) and an engine-object
//   reference (none by default), are part of its stored shape so the game's data can carry them;
//   nothing in the kit gives them a behaviour, and nothing reads them;
// - SaveKit3AutoSaveMgr: saves and loads the game objects of every loaded SaveKit3AutoSave under one
//   key: Awake collects them and loads when `loadEvent` is 1, Start loads when it is 2, and the
//   application's quit saves when `saveEvent` is 1. Its key is a new GUID text unless the data gives
//   one; its settings are the defaults unless the data gives some;
// - SaveKit3Prefab: the prefab marker: the prefab's id and a table of the instance's inner objects
//   with their local ids, so a saved instance can be made again from the prefab with its inner
//   objects under the saved reference ids (the reference manager's prefab list names the prefabs);
// - SaveKit3MarkerA, SaveKit3MarkerB: the kit's two components without fields. They are registered
//   so the game's data may carry them and they load like any component; they hold nothing, receive
//   no engine message and change nothing, and a save of their game object leaves them out (they have
//   no serializer).
//
// SaveKit3EngineServices answers the kit's resource questions through the engine's resources (text
// assets, the defaults object), and the rest as the built-in services do.
//
// Main thread only, like the engine's script callbacks.

#include "Game/Save/Json/SaveKit3References.h"
#include "Game/Save/Json/SaveKit3Settings.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace RazezAraruz
{
struct GameObject;
}

inline constexpr const char* kSaveKit3ImageName = "Game.dll";
inline constexpr const char* kSaveKit3DefaultsResourcePath = "savekit3/defaults";

struct SaveKit3SerializableSettings : scripting::Object
{
    SCRIPTING_OBJECT(SaveKit3SerializableSettings, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/SaveKit3SerializableSettings.members.inc"

    static SaveKit3SerializableSettings* New(const SaveKit3Settings& settings);
    // The native settings; false (with `error` set) for a code that names no location, encryption,
    // base folder, format or reference mode, or a negative buffer size.
    bool ToSettings(SaveKit3Settings& out, std::string& error) const;
};

struct SaveKit3DefaultSettings : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit3DefaultSettings, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/SaveKit3DefaultSettings.members.inc"
};

struct SaveKit3AutoSave : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit3AutoSave, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/SaveKit3AutoSave.members.inc"
};

struct SaveKit3MarkerA : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit3MarkerA, RazezAraruz::MonoBehaviour)
};

struct SaveKit3MarkerB : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit3MarkerB, RazezAraruz::MonoBehaviour)
};

enum class SaveKit3AutoSaveEvent : std::int32_t
{
    kNone = 0,
    kOnAwakeOrQuit = 1, // loads in Awake, saves at the application's quit
    kOnStart = 2,       // loads in Start
};

struct SaveKit3AutoSaveMgr : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit3AutoSaveMgr, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/SaveKit3AutoSaveMgr.members.inc"

private:
    bool TargetSettings(SaveKit3Settings& out) const;
};

struct SaveKit3Prefab : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit3Prefab, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/SaveKit3Prefab.members.inc"

    // Adds an inner object under a local id (replacing the id of an object already listed).
    void AddLocalReference(RazezAraruz::Object* object, std::int64_t localId);
    // Each local id with the current reference manager's id of its object (the object added there
    // when it has none); empty without a current manager. Destroyed objects are left out.
    std::vector<std::pair<std::int64_t, std::int64_t>> GetReferences() const;
    // Registers with the current manager each inner object whose local id `mapping` holds, under
    // the mapped id; nothing without a manager.
    void ApplyReferences(const std::vector<std::pair<std::int64_t, std::int64_t>>& mapping) const;

private:
    // Calls visit(instance id, local id) for each live inner object of the table.
    template <typename Visit>
    void ForEachLocalReference(Visit&& visit) const;
};

// The kit's services over the engine: text assets and the defaults object through the engine's
// resources (Resources.Load); folders, platform and preferences as the built-in services answer.
class SaveKit3EngineServices : public SaveKit3Services
{
public:
    bool LoadTextAsset(const std::string& path, std::vector<std::uint8_t>& bytes) override;
    bool ResourceExists(const std::string& path) override;
    // The settings of the SaveKit3DefaultSettings component of the resource game object at
    // kSaveKit3DefaultsResourcePath; a missing object, component or settings, or settings that do
    // not convert, log one error naming what is missing and answer false.
    bool LoadDefaults(SaveKit3Settings& defaults) override;
    // The legacy download (WWW) of the address, waited for as a local file's read is (bounded), its
    // error text, and the audio module's clip of the download handler's bytes (the type from the
    // address's extension); the download is disposed of once the clip holds what it needs.
    SaveKit3AudioDownload DownloadAudioClip(const std::string& url) override;
};
