#pragma once

// SaveKit2ObjectSaver: a scene component (a managed class of the game's assembly) that keeps the
// state of its game object in binary saves: the transform's world position, world rotation and local
// scale, each under a tag of its own in one target. The tag of an item is the game object's name
// (read when the first key is built, then kept) followed by the item's suffix, so the key of an item
// is "<identifier>?tag=<name><suffix>".
//
// Its engine messages: Awake builds the settings from the fields (identifier, location, encryption
// and web fields), starts the periodic save routine and loads when asked; Start and OnEnable load
// when asked; OnDisable (which also runs when an enabled saver is destroyed) saves unless the
// application is quitting; OnApplicationQuit marks the quit and saves. The periodic routine saves
// every savePeriod seconds, the first save one period after start-up, and ends at its first wake-up
// after the quit. With saverDisabled set every message but the settings' build returns at once.
//
// Items are saved and loaded in a fixed order (position, rotation, scale, mesh, sphere, box,
// capsule and mesh colliders), each only when its switch is set; a load reads an item only when its
// tag is stored. The mesh item saves the mesh filter's mesh (nothing without a filter or a mesh) and
// loads into the filter (added when missing), destroying the mesh it held: the mesh the saver's last
// load gave it, else the filter's own instance of its mesh, never a shared asset; a collider item saves the
// game object's collider of that class (nothing without one) and loads into it (added when missing).
// Failures of the kit are logged (the kit's own logging) and the pass goes on.
//
// Main thread only.

#include "Game/Save/Binary/SaveKit2Settings.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>
#include <string>

namespace scripting
{
struct IEnumerator;
}

inline constexpr const char* kSaveKit2ObjectSaverDefaultIdentifier = "objects.dat";
inline constexpr float kSaveKit2ObjectSaverDefaultPeriod = 20.0f;
// The location field's value that stands for the kit's default location.
inline constexpr std::int32_t kSaveKit2ObjectSaverDefaultLocation = 1;

// The items in their save and load order, with the suffixes of their tags.
enum class SaveKit2ObjectSaverItem : std::int32_t
{
    kPosition,
    kRotation,
    kScale,
    kMesh,
    kSphereCollider,
    kBoxCollider,
    kCapsuleCollider,
    kMeshCollider,
};
inline constexpr std::int32_t kSaveKit2ObjectSaverItemCount = 8;
const char* SaveKit2ObjectSaverSuffix(SaveKit2ObjectSaverItem item);

struct SaveKit2ObjectSaver : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit2ObjectSaver, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Binary/EngineHandlers/SaveKit2ObjectSaver.members.inc"

    // The settings Awake built (the defaults' with this saver's fields before it ran).
    SaveKit2Settings Settings() const;
    // "<identifier>?tag=<cached name><suffix>"; the name is read from the game object once.
    std::string KeyOf(SaveKit2ObjectSaverItem item);
    bool Switch(SaveKit2ObjectSaverItem item) const;
    void SaveAll();
    void LoadAll();
    void BuildSettings();

    // The periodic save routine (started by Awake when savePeriodically is set).
    scripting::IEnumerator* SavePeriodically();

private:
    void SaveItem(SaveKit2ObjectSaverItem item);
    void LoadItem(SaveKit2ObjectSaverItem item);
    void LoadMesh(const std::string& key, const SaveKit2Settings& settings);
    template <typename T>
    void SaveCollider(const std::string& key, const SaveKit2Settings& settings);
    template <typename T>
    void LoadCollider(const std::string& key, const SaveKit2Settings& settings);
};
