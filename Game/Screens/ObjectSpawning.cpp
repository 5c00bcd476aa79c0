// The object spawn and persistence test bed (ObjectSpawning.h).

#include "Game/Screens/ObjectSpawning.h"

#include <string>
#include <utility>
#include <vector>

#include "Game/Save/Binary/EngineHandlers/SaveKit2Components.h"
#include "Game/Save/Binary/SaveKit2.h"
#include "Game/Screens/ObjectSpawnTexts.h"
#include "Game/Screens/SoundButton.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Game
{
namespace
{
using RazezAraruz::GameObject;
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using RazezAraruz::Vector3;
using SpawnedList = scripting::List<GameObject*>;

// The static fields of ObjectRegistry, reached through Statics. They belong to the class and not
// to one registry, so the spawned list outlives a destroyed registry.
struct ObjectRegistryStatics
{
    ObjectRegistry* s_Instance;
    SpawnedList* s_Spawned;
};

ObjectRegistryStatics* Statics()
{
    return scripting::StaticsOf<ObjectRegistry, ObjectRegistryStatics>();
}

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

void LogError(const std::string& text)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}

// Raises a managed exception and never returns, so Spawn can go on after its checks without a null
// prefab. LoadObject catches what is raised here and logs it.
[[noreturn]] void Fail(const std::string& text)
{
    scripting::Raise(scripting::ExceptionNew(scripting::Exception::ManagedClass(), text.c_str()));
}

// Does not check the index itself; callers keep it between 0 and LengthOf(objects) - 1.
GameObject* ObjectAt(scripting::Array* objects, std::int32_t index)
{
    return static_cast<GameObject*>(scripting::ArrayGetReference(objects, static_cast<std::size_t>(index)));
}

// A null array counts as empty, so loops over an unassigned array run no rounds.
std::int32_t LengthOf(scripting::Array* objects)
{
    return objects != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(objects)) : 0;
}

// Answers null both for a dead object and for one without the component, so callers need a single
// test.
SaveObjectId* IdentityOf(GameObject* object)
{
    return Live(object) ? object->GetComponent<SaveObjectId>() : nullptr;
}

// The spawned list without the objects destroyed by other means than Despawn.
SpawnedList* LiveSpawned()
{
    SpawnedList* spawned = ObjectRegistry::get_Spawned();
    // Walks downwards because RemoveAt shifts the later entries: in [A, dead, dead, B] indices 2
    // and 1 are removed in turn and none is skipped. The result is the shared list itself, not a
    // copy.
    for (std::int32_t i = spawned->GetCount() - 1; i >= 0; --i)
        if (!Live(spawned->GetItem(i)))
            spawned->RemoveAt(i);
    return spawned;
}

RazezAraruz::WaitForSeconds* NewWait(float seconds)
{
    auto* wait = static_cast<RazezAraruz::WaitForSeconds*>(
        scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::WaitForSeconds>::Get()));
    // A failed allocation becomes a managed OutOfMemoryException instead of a null pointer
    // reaching Construct.
    if (wait == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    wait->Construct(seconds);
    return wait;
}

using Step = void (ObjectStressTester::*)();

// Waits the initial time, then runs the step once a period while the tester lives.
scripting::CoroutineBody RepeatBody(ObjectStressTester* self, Step step)
{
    co_yield NewWait(ObjectStressTester::kInitialWait);
    // Tested again after each wait, since the tester can be destroyed while the routine is
    // suspended. With the present constants the steps fall at about 3, 4 and 5 seconds, and so on.
    while (Live(self))
    {
        (self->*step)();
        co_yield NewWait(ObjectStressTester::kPeriod);
    }
}

// ---- the keys of the save ----

std::string Identifier(const std::string& key)
{
    // All entries share one file and differ by tag: the key "sceneId0" becomes
    // "spawn-test.dat?tag=sceneId0".
    return std::string(objectspawn::kSaveFile) + "?tag=" + key;
}

// Gives "sceneCount" or "spawnedCount". Save and Load both build the key here, so the two sides
// cannot drift apart.
std::string CountKey(const std::string& prefix)
{
    return prefix +
           (prefix == objectspawn::kSceneKey ? objectspawn::kSceneCountText : objectspawn::kSpawnCountText);
}

// For example, prefix "spawned", field "Prefab" and index 2 give "spawnedPrefab2".
std::string FieldKey(const std::string& prefix, const char* field, std::int32_t i)
{
    return prefix + field + std::to_string(i);
}

// The objects LoadObject restored in this load, with their stored parents' ids (instance ids, so
// no managed reference lives in native memory).
std::vector<std::pair<std::int32_t, std::int32_t>>& PendingParents()
{
    // Shared between LoadObject, which appends, and Load, which clears it first and empties it at
    // the end.
    static std::vector<std::pair<std::int32_t, std::int32_t>> pending;
    return pending;
}

void PlaceUnder(Transform* transform, std::int32_t parentId)
{
    // -1 stands for no stored parent and leaves the transform where it is, as does an id that no
    // live object has.
    if (parentId == -1)
        return;
    Transform* parent = SaveObjectId::TransformOfId(parentId);
    // The false keeps the local position, rotation and scale, which is what the save holds. It
    // also makes a second call with the same parent harmless.
    if (Live(parent) && parent != transform)
        transform->SetParent(parent, false);
}
} // namespace

// ---- ObjectRegistry ----

ObjectRegistry* ObjectRegistry::get_Instance()
{
    ObjectRegistryStatics* statics = Statics();
    // A destroyed registry is reported as null, so callers only compare with nullptr.
    return statics != nullptr && Live(statics->s_Instance) ? statics->s_Instance : nullptr;
}

SpawnedList* ObjectRegistry::get_Spawned()
{
    ObjectRegistryStatics* statics = Statics();
    // Created on first use, so the list can be read before any registry has woken.
    if (statics->s_Spawned == nullptr)
        statics->s_Spawned = SpawnedList::New();
    return statics->s_Spawned;
}

void ObjectRegistry::Awake()
{
    // The latest registry to wake becomes the instance. The static list may still hold objects of
    // an earlier scene, so it starts empty again.
    Statics()->s_Instance = this;
    get_Spawned()->Clear();
}

GameObject* ObjectRegistry::FindPrefab(scripting::String* name)
{
    // Names are compared by their text, so the case must match. The loop does not stop at a match,
    // which lets a later prefab replace an earlier one.
    const std::string wanted = Utf8(name);
    GameObject* found = nullptr;
    for (std::int32_t i = 0; i < LengthOf(m_Prefabs); ++i)
        if (GameObject* prefab = ObjectAt(m_Prefabs, i); Live(prefab) && Utf8(prefab->get_name()) == wanted)
            found = prefab;
    return found;
}

GameObject* ObjectRegistry::Spawn(scripting::String* name, Vector3 position, Quaternion rotation)
{
    // Both checks come before Instantiate, so a failed Spawn leaves no copy behind and the list
    // unchanged.
    GameObject* prefab = FindPrefab(name);
    if (prefab == nullptr)
        Fail(objectspawn::kPrefabNotFound + Utf8(name));
    if (IdentityOf(prefab) == nullptr)
        Fail(objectspawn::kPrefabWithoutIdentity + Utf8(name));
    GameObject* instance = RazezAraruz::Object::Instantiate<GameObject>(prefab, position, rotation);
    // Keeps the name asked for. SaveObject stores this text, and LoadObject takes a non-empty one
    // as the sign of a spawned object.
    if (SaveObjectId* identity = IdentityOf(instance))
        identity->text = name;
    get_Spawned()->Add(instance);
    return instance;
}

GameObject* ObjectRegistry::Spawn(scripting::String* name)
{
    // The quaternion (0, 0, 0, 1) is no rotation. LoadObject uses this overload and applies the
    // stored transform afterwards.
    return Spawn(name, Vector3{0.0f, 0.0f, 0.0f}, Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
}

void ObjectRegistry::Despawn(GameObject* object)
{
    // Done before the Live test, so a reference to an already destroyed object leaves the list
    // too.
    get_Spawned()->Remove(object);
    if (!Live(object))
        return;
    Transform* transform = object->get_transform();
    // Destruction waits for the end of the frame, so the children stay where they are meanwhile.
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        Despawn(transform->GetChild(i)->get_gameObject());
    RazezAraruz::Object::Destroy(object);
}

std::int32_t ObjectRegistry::SceneObjectCount()
{
    return LengthOf(m_SceneObjects);
}

GameObject* ObjectRegistry::SceneObjectAt(std::int32_t index)
{
    // An index out of range gives null rather than an error, the same answer as an empty slot.
    return index >= 0 && index < SceneObjectCount() ? ObjectAt(m_SceneObjects, index) : nullptr;
}

// ---- ObjectStressTester ----

void ObjectStressTester::Start()
{
    StartCoroutine(Spawner());
    StartCoroutine(Rescaler());
    StartCoroutine(Reparenter());
}

void ObjectStressTester::SpawnStep()
{
    ObjectRegistry* registry = ObjectRegistry::get_Instance();
    if (registry == nullptr)
        return;
    SpawnedList* spawned = LiveSpawned();
    // With 9 live objects one more is still spawned; with 10 one is despawned. Its descendants go
    // with it, so the count can drop by more than one.
    if (spawned->GetCount() > kMostSpawned)
    {
        registry->Despawn(spawned->GetItem(RazezAraruz::Random::RangeInt(0, spawned->GetCount())));
        return;
    }
    const std::int32_t prefabs = LengthOf(registry->m_Prefabs);
    if (prefabs == 0)
        return;
    // RangeInt excludes its upper bound, so the index stays within the array.
    GameObject* prefab = ObjectAt(registry->m_Prefabs, RazezAraruz::Random::RangeInt(0, prefabs));
    if (!Live(prefab))
        return;
    // The point lies at most 1 from the centre, so multiplying by kSpawnRadius keeps it within 10.
    const Vector3 point = RazezAraruz::Random::get_insideUnitSphere();
    // Spawning goes by name: when two prefabs share one, FindPrefab's choice is copied, not
    // necessarily the one picked here.
    registry->Spawn(prefab->get_name(), point * kSpawnRadius, RazezAraruz::Random::get_rotation());
}

void ObjectStressTester::RescaleStep()
{
    ObjectRegistry* registry = ObjectRegistry::get_Instance();
    if (registry == nullptr || registry->SceneObjectCount() == 0)
        return;
    GameObject* object =
        registry->SceneObjectAt(RazezAraruz::Random::RangeInt(0, registry->SceneObjectCount()));
    // Each scale component lies between -1 and 1, so an object can come out mirrored as well as
    // shrunk.
    if (Live(object))
        object->get_transform()->set_localScale(RazezAraruz::Random::get_insideUnitSphere());
}

void ObjectStressTester::ReparentStep()
{
    SpawnedList* spawned = LiveSpawned();
    if (spawned->GetCount() <= kFewestToReparent)
        return;
    // The range starts at 1, so the first object is never chosen as its own parent: with 5 objects
    // the index is 1 to 4.
    GameObject* parent = spawned->GetItem(RazezAraruz::Random::RangeInt(1, spawned->GetCount()));
    spawned->GetItem(0)->get_transform()->SetParent(parent->get_transform(), true);
}

scripting::IEnumerator* ObjectStressTester::Spawner()
{
    // The routines share RepeatBody and differ only in the step passed, so a change to the timing
    // there affects all three.
    return scripting::CoroutineEnumerator::Start(RepeatBody(this, &ObjectStressTester::SpawnStep));
}

scripting::IEnumerator* ObjectStressTester::Rescaler()
{
    return scripting::CoroutineEnumerator::Start(RepeatBody(this, &ObjectStressTester::RescaleStep));
}

scripting::IEnumerator* ObjectStressTester::Reparenter()
{
    return scripting::CoroutineEnumerator::Start(RepeatBody(this, &ObjectStressTester::ReparentStep));
}

// ---- ObjectPersistence ----

void ObjectPersistence::Construct()
{
    m_SceneKey = scripting::StringNew(objectspawn::kSceneKey);
    m_SpawnKey = scripting::StringNew(objectspawn::kSpawnKey);
}

void ObjectPersistence::Save()
{
    ObjectRegistry* registry = ObjectRegistry::get_Instance();
    // Without a registry a count of 0 is still written, so Load does not go by the count of an
    // earlier save. Entries left above a smaller new count are not read either.
    const std::int32_t sceneCount = registry != nullptr ? registry->SceneObjectCount() : 0;
    SaveKit2::Save(sceneCount, Identifier(CountKey(Utf8(m_SceneKey))));
    for (std::int32_t i = 0; i < sceneCount; ++i)
        SaveObject(registry->SceneObjectAt(i), i, m_SceneKey);
    // Destroyed objects are dropped before counting, so the count and the indices used as keys
    // describe the same list.
    SpawnedList* spawned = LiveSpawned();
    const std::int32_t spawnCount = spawned->GetCount();
    SaveKit2::Save(spawnCount, Identifier(CountKey(Utf8(m_SpawnKey))));
    for (std::int32_t i = 0; i < spawnCount; ++i)
        SaveObject(spawned->GetItem(i), i, m_SpawnKey);
}

bool ObjectPersistence::SaveObject(GameObject* object, std::int32_t i, scripting::String* prefix)
{
    const std::string key = Utf8(prefix);
    SaveObjectId* identity = IdentityOf(object);
    if (identity == nullptr)
    {
        // A dead object has no name to read, so the message names its slot instead, such as
        // "scene3".
        LogError(objectspawn::kObjectWithoutIdentity +
                 (Live(object) ? Utf8(object->get_name()) : key + std::to_string(i)));
        return false;
    }
    SaveKit2::Save(identity->id, Identifier(FieldKey(key, objectspawn::kIdText, i)));
    // The text tells LoadObject which way to restore the object: empty means find it by id,
    // anything else is the prefab name to spawn.
    SaveKit2::Save(Utf8(identity->text), Identifier(FieldKey(key, objectspawn::kReferenceText, i)));
    SaveKit2::Save(object->get_activeSelf(), Identifier(FieldKey(key, objectspawn::kActiveText, i)));
    Transform* transform = object->get_transform();
    if (Live(transform))
    {
        SaveKit2::Save(transform, Identifier(FieldKey(key, objectspawn::kTransformText, i)));
        SaveObjectId* parent = SaveObjectId::FindByTransform(transform->get_parent());
        // -1 is written rather than left out, so the parent id of an earlier save does not linger
        // under the same key.
        const std::int32_t parentId = parent != nullptr ? parent->id : -1;
        SaveKit2::Save(parentId, Identifier(FieldKey(key, objectspawn::kParentText, i)));
    }
    return true;
}

void ObjectPersistence::Load()
{
    // Drops what an interrupted load or a direct call of LoadObject may have left.
    PendingParents().clear();
    for (scripting::String* prefix : {m_SceneKey, m_SpawnKey})
    {
        const std::string countKey = Identifier(CountKey(Utf8(prefix)));
        // With no save yet, as on a first run, the group is skipped without an error.
        if (!SaveKit2::Exists(countKey))
            continue;
        std::int32_t count = 0;
        if (!SaveKit2::Load(countKey, count))
            continue;
        for (std::int32_t i = 0; i < count; ++i)
        {
            const std::string idKey = FieldKey(Utf8(prefix), objectspawn::kIdText, i);
            if (!SaveKit2::Exists(Identifier(idKey)))
            {
                // A count beyond the stored entries: the later ones are not there either.
                LogError(objectspawn::kEntryMissing + idKey);
                break;
            }
            LoadObject(i, prefix);
        }
    }
    // Every object of the save is there now, its parent too, whichever was stored first.
    std::vector<std::pair<std::int32_t, std::int32_t>> pending;
    // The swap leaves the shared list empty for the next load while this loop walks its own copy.
    pending.swap(PendingParents());
    // The id is resolved only now, and the class check gives null for anything that is not a
    // Transform, so objects destroyed since they were restored are passed over.
    for (const auto& [instanceId, parentId] : pending)
        if (auto* transform = static_cast<Transform*>(scripting::ObjectIsInstance(
                RazezAraruz::Object::FindObjectFromInstanceID(instanceId), Transform::ManagedClass()));
            Live(transform))
            PlaceUnder(transform, parentId);
}

GameObject* ObjectPersistence::LoadObject(std::int32_t i, scripting::String* prefix)
{
    const std::string key = Utf8(prefix);
    std::int32_t id = 0;
    std::string name;
    bool active = true;
    // All three values are read before any object is touched, so an incomplete entry neither
    // spawns nor changes anything.
    if (!SaveKit2::Load(Identifier(FieldKey(key, objectspawn::kIdText, i)), id) ||
        !SaveKit2::Load(Identifier(FieldKey(key, objectspawn::kReferenceText, i)), name) ||
        !SaveKit2::Load(Identifier(FieldKey(key, objectspawn::kActiveText, i)), active))
    {
        LogError(objectspawn::kEntryMissing + FieldKey(key, objectspawn::kIdText, i));
        return nullptr;
    }
    GameObject* object = nullptr;
    if (name.empty())
    {
        Transform* found = SaveObjectId::TransformOfId(id);
        if (!Live(found))
        {
            LogError(objectspawn::kNoObjectOfId + std::to_string(id));
            return nullptr;
        }
        object = found->get_gameObject();
    }
    else
    {
        ObjectRegistry* registry = ObjectRegistry::get_Instance();
        if (registry == nullptr)
        {
            LogError(objectspawn::kSpawnFailed + name);
            return nullptr;
        }
        try
        {
            // Spawn raises when the prefab is unknown or has no SaveObjectId. Catching that here
            // costs only this object, and Load goes on with the next.
            object = registry->Spawn(scripting::StringNew(name.c_str()));
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            LogError(objectspawn::kSpawnFailed + Utf8(scripting::ExceptionGetMessage(carrier.Get())));
            return nullptr;
        }
        // The copy answers to its stored id, so the parents stored by id find it.
        if (SaveObjectId* identity = IdentityOf(object))
            identity->id = id;
    }
    // Reached only with an object, found or spawned: the failing paths above have returned.
    object->SetActive(active);
    Transform* transform = object->get_transform();
    if (Live(transform))
    {
        const std::string transformKey = Identifier(FieldKey(key, objectspawn::kTransformText, i));
        // The record is read into the existing transform; without one the object keeps its present
        // placement.
        if (SaveKit2::Exists(transformKey))
            SaveKit2::LoadInto(transformKey, transform);
        std::int32_t parentId = -1;
        const std::string parentKey = Identifier(FieldKey(key, objectspawn::kParentText, i));
        if (SaveKit2::Exists(parentKey) && SaveKit2::Load(parentKey, parentId) && parentId != -1)
        {
            // Tried at once and again at the end of Load. If a child has index 0 and its spawned
            // parent index 1, this call finds no parent yet and the later one places the child.
            PlaceUnder(transform, parentId);
            PendingParents().emplace_back(transform->GetInstanceID(), parentId);
        }
    }
    return object;
}

void ObjectPersistence::Start()
{
    // Start comes after the Awake calls of the scene's objects, so the registry has set its
    // instance and cleared the list before Load spawns into it.
    Load();
}

void ObjectPersistence::OnApplicationPause(bool paused)
{
    // The call on resuming passes false and saves nothing.
    if (paused)
        Save();
}

void ObjectPersistence::OnApplicationQuit()
{
    Save();
}
} // namespace Game

using Game::ObjectPersistence;
using Game::ObjectRegistry;
using Game::ObjectStressTester;

namespace Game
{
// The same member list is included once per mode, declared in the class, defined here and
// registered below, so a member is added in the .inc file and not in three places.
#define SCRIPTING_MEMBERS_DEFINE ObjectRegistry
#include "Game/Screens/ObjectRegistry.members.inc"
} // namespace Game

SCRIPTING_CLASS(ObjectRegistry, Game::kGameNamespace, "ObjectRegistry", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/ObjectRegistry.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ObjectStressTester
#include "Game/Screens/ObjectStressTester.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ObjectPersistence
#include "Game/Screens/ObjectPersistence.members.inc"
} // namespace Game

SCRIPTING_CLASS(ObjectStressTester, Game::kGameNamespace, "ObjectStressTester", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/ObjectStressTester.members.inc"
}

SCRIPTING_CLASS(ObjectPersistence, Game::kGameNamespace, "ObjectPersistence", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/ObjectPersistence.members.inc"
}
