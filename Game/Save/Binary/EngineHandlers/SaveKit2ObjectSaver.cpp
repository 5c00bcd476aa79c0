/*
 * Runs passes over a fixed list of items, each stored under its own key in one save target. The
 * engine messages and the periodic coroutine call SaveAll or LoadAll; those ask Switch about an
 * item, and SaveItem or LoadItem then builds its key and settings and calls the SaveKit2
 * functions. Awake copies the settings fields, and from then on Settings works from the copies,
 * while KeyOf goes on reading the live identifier. The quitting flag is shared by the messages and
 * the coroutine: it ends the periodic loop and stops OnDisable from saving again after the quit
 * has saved.
 */
#include "Game/Save/Binary/EngineHandlers/SaveKit2ObjectSaver.h"

#include "Game/Save/Binary/EngineHandlers/SaveKit2Components.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2MemberValues.h"
#include "Game/Save/Binary/SaveKit2.h"
#include "Game/Save/Binary/SaveKit2Errors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

using RazezAraruz::BoxCollider;
using RazezAraruz::CapsuleCollider;
using RazezAraruz::GameObject;
using RazezAraruz::Mesh;
using RazezAraruz::MeshCollider;
using RazezAraruz::MeshFilter;
using RazezAraruz::Quaternion;
using RazezAraruz::SphereCollider;
using RazezAraruz::Transform;
using RazezAraruz::Vector3;

namespace
{
// Indexed by the numeric value of SaveKit2ObjectSaverItem, so the order here must follow the
// enumeration: value 3, kMesh, gives "_mesh". The suffixes are part of the stored keys, so
// renaming one leaves data saved under the old key unread.
constexpr const char* kSuffixes[kSaveKit2ObjectSaverItemCount] = {
    "_position",       "_rotation",    "_scale",           "_mesh",
    "_sphereCollider", "_boxCollider", "_capsuleCollider", "_meshCollider",
};

RazezAraruz::WaitForSeconds* NewWait(float seconds)
{
    // ObjectNew can give null when memory runs out; that becomes a managed exception, so the
    // coroutine never yields a null wait.
    auto* wait = static_cast<RazezAraruz::WaitForSeconds*>(
        scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::WaitForSeconds>::Get()));
    if (wait == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    wait->Construct(seconds);
    return wait;
}

// Saves everything one period after the start and after every period since, until the quit.
scripting::CoroutineBody PeriodicBody(SaveKit2ObjectSaver* self)
{
    // The flag is tested before a wait begins. A quit during a wait lets that wait finish, after
    // which the body passes the alive check and saves once more before the loop ends.
    while (!self->quitting)
    {
        // The period is read again for each wait, so a changed savePeriod counts from the next
        // wait on.
        co_yield NewWait(self->savePeriod);
        // The saver can be destroyed while the routine waits, and SaveAll needs its transform and
        // game object.
        if (RazezAraruz::Object::IsAlive(self))
            self->SaveAll();
    }
}
// The filter's own mesh, or null when there is no filter or it holds none (asking never makes one).
Mesh* FilterMesh(MeshFilter* filter)
{
    if (filter == nullptr || !RazezAraruz::Object::IsAlive(filter))
        return nullptr;
    // A reference that is not a Mesh becomes null here, and a destroyed mesh, whose reference is
    // still not null, is caught by the alive check on the next line.
    auto* mesh = static_cast<Mesh*>(scripting::ObjectIsInstance(filter->get_sharedMesh(), Mesh::ManagedClass()));
    return mesh != nullptr && RazezAraruz::Object::IsAlive(mesh) ? mesh : nullptr;
}
} // namespace

const char* SaveKit2ObjectSaverSuffix(SaveKit2ObjectSaverItem item)
{
    // The value is range-checked as an integer, because a cast can produce an item outside the
    // enumeration: 7 selects the last suffix, while 8 or -1 gets the fallback text instead of
    // indexing past the table.
    const auto index = static_cast<std::int32_t>(item);
    return index >= 0 && index < kSaveKit2ObjectSaverItemCount ? kSuffixes[index] : "";
}

void SaveKit2ObjectSaver::Construct()
{
    saveOnDisable = true;
    savePeriodically = true;
    savePeriod = kSaveKit2ObjectSaverDefaultPeriod;
    loadOnStart = true;
    cachedName = SaveKit2ManagedText("");
    identifier = SaveKit2ManagedText(kSaveKit2ObjectSaverDefaultIdentifier);
    location = kSaveKit2ObjectSaverDefaultLocation;
    encryptionPassword = SaveKit2ManagedText(SaveKit2Defaults::encryptionPassword);
    webUsername = SaveKit2ManagedText(SaveKit2Defaults::webUsername);
    webPassword = SaveKit2ManagedText(SaveKit2Defaults::webPassword);
}

// Takes the snapshot that Settings uses from now on. m_SettingsBuilt is what switches Settings
// over, so a field changed later has no effect on the location, encryption or web values until
// this runs again.
void SaveKit2ObjectSaver::BuildSettings()
{
    m_SettingsIdentifier = identifier;
    m_SettingsLocation = location;
    m_SettingsEncrypt = encrypt;
    m_SettingsPassword = encryptionPassword;
    m_SettingsWebUsername = webUsername;
    m_SettingsWebPassword = webPassword;
    m_SettingsBuilt = true;
}

SaveKit2Settings SaveKit2ObjectSaver::Settings() const
{
    // One flag selects the source of all the values below, so a result never mixes snapshot and
    // live fields.
    const bool built = m_SettingsBuilt;
    SaveKit2Settings settings(SaveKit2Utf8(built ? m_SettingsIdentifier : identifier));
    const std::int32_t where = built ? m_SettingsLocation : location;
    // This value is a marker and is tested before the range check, so it means the kit's default
    // even if a location has the same number.
    if (where == kSaveKit2ObjectSaverDefaultLocation)
        settings.location = SaveKit2Settings::DefaultLocation();
    else if (where >= static_cast<std::int32_t>(SaveKit2Location::kPlayerPrefs) &&
             where <= static_cast<std::int32_t>(SaveKit2Location::kMemory))
        settings.location = static_cast<SaveKit2Location>(where);
    else
    {
        // A number outside the enumeration does not stop the save or load. SaveItem and LoadItem
        // each call Settings, so the error is logged again for each item in a pass.
        SaveKit2LogError("the object saver's location " + std::to_string(where) +
                         " is not a location; the default location is used");
        settings.location = SaveKit2Settings::DefaultLocation();
    }
    settings.encrypt = built ? m_SettingsEncrypt : encrypt;
    settings.encryptionPassword = SaveKit2Utf8(built ? m_SettingsPassword : encryptionPassword);
    settings.webUsername = SaveKit2Utf8(built ? m_SettingsWebUsername : webUsername);
    settings.webPassword = SaveKit2Utf8(built ? m_SettingsWebPassword : webPassword);
    return settings;
}

// For the identifier "objects.dat" and an object named "Crate", the position item gives
// "objects.dat?tag=Crate_position". Savers with the same identifier need objects with different
// names, since nothing else separates their keys.
std::string SaveKit2ObjectSaver::KeyOf(SaveKit2ObjectSaverItem item)
{
    // An empty cached name means it has not been read yet. Once it is filled, renaming the object
    // no longer changes its keys, so later passes still find what earlier ones stored.
    if (SaveKit2Utf8(cachedName).empty())
        cachedName = get_gameObject()->get_name();
    return SaveKit2Utf8(identifier) + "?tag=" + SaveKit2Utf8(cachedName) + SaveKit2ObjectSaverSuffix(item);
}

bool SaveKit2ObjectSaver::Switch(SaveKit2ObjectSaverItem item) const
{
    switch (item)
    {
        case SaveKit2ObjectSaverItem::kPosition:
            return savePosition;
        case SaveKit2ObjectSaverItem::kRotation:
            return saveRotation;
        case SaveKit2ObjectSaverItem::kScale:
            return saveScale;
        case SaveKit2ObjectSaverItem::kMesh:
            return saveMesh;
        case SaveKit2ObjectSaverItem::kSphereCollider:
            return saveSphereCollider;
        case SaveKit2ObjectSaverItem::kBoxCollider:
            return saveBoxCollider;
        case SaveKit2ObjectSaverItem::kCapsuleCollider:
            return saveCapsuleCollider;
        case SaveKit2ObjectSaverItem::kMeshCollider:
            return saveMeshCollider;
    }
    // Reached only by a number that is no enumerator; such an item counts as switched off.
    return false;
}

void SaveKit2ObjectSaver::SaveAll()
{
    for (std::int32_t i = 0; i < kSaveKit2ObjectSaverItemCount; ++i)
        if (Switch(static_cast<SaveKit2ObjectSaverItem>(i)))
            SaveItem(static_cast<SaveKit2ObjectSaverItem>(i));
}

void SaveKit2ObjectSaver::LoadAll()
{
    for (std::int32_t i = 0; i < kSaveKit2ObjectSaverItemCount; ++i)
        if (Switch(static_cast<SaveKit2ObjectSaverItem>(i)))
            LoadItem(static_cast<SaveKit2ObjectSaverItem>(i));
}

// Position and rotation are taken in world space but scale is local. LoadItem uses the matching
// setters, so the two methods must change together.
void SaveKit2ObjectSaver::SaveItem(SaveKit2ObjectSaverItem item)
{
    Transform* transform = get_transform();
    const std::string key = KeyOf(item);
    const SaveKit2Settings settings = Settings();
    switch (item)
    {
        case SaveKit2ObjectSaverItem::kPosition:
            SaveKit2::Save(transform->get_position(), key, settings);
            return;
        case SaveKit2ObjectSaverItem::kRotation:
            SaveKit2::Save(transform->get_rotation(), key, settings);
            return;
        case SaveKit2ObjectSaverItem::kScale:
            SaveKit2::Save(transform->get_localScale(), key, settings);
            return;
        case SaveKit2ObjectSaverItem::kMesh:
            // With no live mesh nothing is written, so a mesh saved earlier under this key stays
            // stored and would be loaded again.
            if (Mesh* mesh = FilterMesh(get_gameObject()->GetComponent<MeshFilter>()))
                SaveKit2::Save(mesh, key, settings);
            return;
        case SaveKit2ObjectSaverItem::kSphereCollider:
            SaveCollider<SphereCollider>(key, settings);
            return;
        case SaveKit2ObjectSaverItem::kBoxCollider:
            SaveCollider<BoxCollider>(key, settings);
            return;
        case SaveKit2ObjectSaverItem::kCapsuleCollider:
            SaveCollider<CapsuleCollider>(key, settings);
            return;
        case SaveKit2ObjectSaverItem::kMeshCollider:
            SaveCollider<MeshCollider>(key, settings);
            return;
    }
}

void SaveKit2ObjectSaver::LoadItem(SaveKit2ObjectSaverItem item)
{
    const std::string key = KeyOf(item);
    const SaveKit2Settings settings = Settings();
    // This test must come before the item is handled: LoadMesh destroys the mesh held by the
    // filter, and both LoadMesh and LoadCollider may add a component, none of which should happen
    // when nothing is stored.
    if (!SaveKit2::Exists(key, settings))
        return;
    Transform* transform = get_transform();
    switch (item)
    {
        // Both items are stored as a Vector3 and share the read; the item decides the setter. A
        // failed load leaves the transform untouched.
        case SaveKit2ObjectSaverItem::kPosition:
        case SaveKit2ObjectSaverItem::kScale:
        {
            Vector3 value{};
            if (!SaveKit2::Load(key, value, settings))
                return;
            if (item == SaveKit2ObjectSaverItem::kPosition)
                transform->set_position(value);
            else
                transform->set_localScale(value);
            return;
        }
        case SaveKit2ObjectSaverItem::kRotation:
        {
            Quaternion rotation{};
            if (SaveKit2::Load(key, rotation, settings))
                transform->set_rotation(rotation);
            return;
        }
        case SaveKit2ObjectSaverItem::kMesh:
            LoadMesh(key, settings);
            return;
        case SaveKit2ObjectSaverItem::kSphereCollider:
            LoadCollider<SphereCollider>(key, settings);
            return;
        case SaveKit2ObjectSaverItem::kBoxCollider:
            LoadCollider<BoxCollider>(key, settings);
            return;
        case SaveKit2ObjectSaverItem::kCapsuleCollider:
            LoadCollider<CapsuleCollider>(key, settings);
            return;
        case SaveKit2ObjectSaverItem::kMeshCollider:
            LoadCollider<MeshCollider>(key, settings);
            return;
    }
}

void SaveKit2ObjectSaver::LoadMesh(const std::string& key, const SaveKit2Settings& settings)
{
    GameObject* object = get_gameObject();
    MeshFilter* filter = object->GetComponent<MeshFilter>();
    if (filter == nullptr)
        filter = object->AddComponent<MeshFilter>();
    // Without a live filter there is nothing to load into. This raises and so ends the pass,
    // unlike LoadCollider, which logs and lets the pass go on.
    if (filter == nullptr || !RazezAraruz::Object::IsAlive(filter))
        scripting::Raise(scripting::ExceptionNew(scripting::NullReferenceException::ManagedClass(), nullptr));
    // The mesh the filter held goes: the one the last load gave it, else the filter's own instance
    // (made from a shared mesh when it has none), so a shared asset is never destroyed.
    if (Mesh* held = FilterMesh(filter))
    {
        // On a first load the held mesh does not match m_LoadedMeshId, so get_mesh supplies the
        // filter's own instance and that is destroyed. If the load then sets a mesh with the ID
        // 52, the next load finds 52 on the filter and destroys that mesh directly.
        Mesh* previous = held->GetInstanceID() == m_LoadedMeshId
                             ? held
                             : static_cast<Mesh*>(scripting::ObjectIsInstance(filter->get_mesh(), Mesh::ManagedClass()));
        if (previous != nullptr && RazezAraruz::Object::IsAlive(previous))
            RazezAraruz::Object::Destroy(previous);
    }
    Mesh* mesh = nullptr;
    if (SaveKit2::Load(key, mesh, settings))
    {
        filter->set_mesh(mesh);
        // The ID is recorded after the mesh is set, so the next load can recognise it; a load that
        // gave no live mesh records 0.
        m_LoadedMeshId = RazezAraruz::Object::IsAlive(mesh) ? mesh->GetInstanceID() : 0;
    }
}

template <typename T>
void SaveKit2ObjectSaver::SaveCollider(const std::string& key, const SaveKit2Settings& settings)
{
    // An object without this collider writes nothing and keeps whatever was stored under the key
    // before.
    if (T* collider = get_gameObject()->GetComponent<T>())
        SaveKit2::Save(collider, key, settings);
}

template <typename T>
void SaveKit2ObjectSaver::LoadCollider(const std::string& key, const SaveKit2Settings& settings)
{
    GameObject* object = get_gameObject();
    T* collider = object->GetComponent<T>();
    if (collider == nullptr)
        collider = object->AddComponent<T>();
    if (collider == nullptr)
    {
        SaveKit2LogError(std::string("the object saver's item ") + key + " is not loaded: the game object "
                         "refused a " + scripting::ClassGetName(T::ManagedClass()) + " component");
        return;
    }
    // Fills the collider already on the object instead of making another, so references to it
    // elsewhere stay valid.
    SaveKit2::LoadInto(key, collider, settings);
}

void SaveKit2ObjectSaver::Awake()
{
    // Runs before the disabled check, so Settings answers from the snapshot for a disabled saver
    // too.
    BuildSettings();
    if (saverDisabled)
        return;
    // The routine begins with a wait, so starting it ahead of the load below cannot overwrite the
    // stored state with the state before loading.
    if (savePeriodically)
        StartCoroutine(SavePeriodically());
    if (loadOnInit)
        LoadAll();
}

// The three load switches are independent: a saver with loadOnInit, loadOnEnable and loadOnStart
// all set loads three times as it starts up.
void SaveKit2ObjectSaver::Start()
{
    if (!saverDisabled && loadOnStart)
        LoadAll();
}

void SaveKit2ObjectSaver::OnEnable()
{
    if (!saverDisabled && loadOnEnable)
        LoadAll();
}

void SaveKit2ObjectSaver::OnDisable()
{
    if (!saverDisabled && saveOnDisable && !quitting)
        SaveAll();
}

void SaveKit2ObjectSaver::OnApplicationQuit()
{
    if (saverDisabled)
        return;
    // Set before saving, so that an OnDisable arriving during shutdown skips its own save.
    quitting = true;
    SaveAll();
}

scripting::IEnumerator* SaveKit2ObjectSaver::SavePeriodically()
{
    // The coroutine body keeps a plain pointer to this saver, which is why it checks that the
    // saver is alive after each wait.
    return scripting::CoroutineEnumerator::Start(PeriodicBody(this));
}

// One member list is included under different macros: the header declares the members from it,
// this include defines them and the one below registers them, so a new member is added in the list
// alone.
#define SCRIPTING_MEMBERS_DEFINE SaveKit2ObjectSaver
#include "Game/Save/Binary/EngineHandlers/SaveKit2ObjectSaver.members.inc"

SCRIPTING_CLASS(SaveKit2ObjectSaver, "", "SaveKit2ObjectSaver", kSaveKit2ImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Binary/EngineHandlers/SaveKit2ObjectSaver.members.inc"
}
