/*
 * Stores the marked objects of a scene under one tag of a save file and rebuilds them from it.
 * SaveKit2AutoSave components carry the flags that say what to store, and the manager finds them
 * through two pairs of parallel lists, by id and by transform, which Register fills. An object
 * must therefore be registered before Save can reach it or Load can reuse it. WriteScene and
 * ReadScene hand the manager to SceneWriter and SceneReader, which must agree on the order of
 * every field. Records carry their length, so the reader can pass over a member it cannot place,
 * and an end marker closes the scene.
 */
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSave.h"

#include "Game/Save/Binary/EngineHandlers/SaveKit2Components.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2MemberValues.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2UserTypes.h"
#include "Game/Save/Binary/SaveKit2.h"
#include "Game/Save/Binary/SaveKit2Format.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Base64.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Cryptography.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace RazezAraruz;

namespace
{
std::string Utf8(scripting::String* text)
{
    return SaveKit2Utf8(text);
}

scripting::String* Managed(const std::string& text)
{
    return SaveKit2ManagedText(text);
}

bool Live(Object* object)
{
    return Object::IsAlive(object);
}

// The class-wide state of the manager: one cached instance, which Instance() fills when it is
// needed, the manager's Awake() overwrites and ForgetInstance() clears.
struct ManagerStatics
{
    SaveKit2AutoSaveManager* s_Instance;
};

ManagerStatics* Statics()
{
    return scripting::StaticsOf<SaveKit2AutoSaveManager, ManagerStatics>();
}

// Runs an engine call whose refusal (a managed exception) leaves that value as it was.
template <typename Call>
void Engine(const char* what, Call&& call)
{
    // Only the managed exception is caught, so one refused setting costs that setting and not the
    // rest of the object's record. Exceptions of other types, such as a format error raised while
    // reading, still pass through to the caller.
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        SaveKit2LogError(std::string("the engine refused an object's ") + what);
    }
}
} // namespace

// Makes a random id of 22 characters. 16 bytes become 24 characters of Base64, the last two of
// them '=' padding; with the padding erased 22 remain, which the final substr keeps whole. '/' and
// '+' are exchanged for '_' and '-', so an id holds only letters, digits and those two signs. When
// no random bytes can be had it raises, rather than give out an id that might repeat.
std::string SaveKit2NewId()
{
    std::uint8_t bytes[16];
    if (!scripting::crypto::RandomBytes(bytes, sizeof bytes))
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "No random bytes for a new id.");
    std::string text = scripting::Base64Encode(bytes, sizeof bytes);
    std::replace(text.begin(), text.end(), '/', '_');
    std::replace(text.begin(), text.end(), '+', '-');
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text.substr(0, 22);
}

// ---- members ----

void SaveKit2AutoSaveMember::Construct()
{
    // The component member's New runs this same method, so both kinds of member start with empty
    // texts and an empty child list. childIds holds ids and not references: a child is found by
    // looking its id up in the owner's member list.
    name = Managed("");
    id = Managed("");
    parentId = Managed("");
    typeName = Managed("");
    childIds = scripting::List<scripting::String*>::New();
}

// Makes a member with a fresh id. The link to the parent goes one way only: parentId is set here,
// but the new id is put neither into the parent's childIds nor into the auto-save's member list. A
// caller that wants the member found by id or stored as a child has to do both.
SaveKit2AutoSaveMember* SaveKit2AutoSaveMember::New(const char* memberName, const char* type, bool property,
                                                    SaveKit2AutoSave* autoSave,
                                                    SaveKit2AutoSaveMember* parent)
{
    auto* member = static_cast<SaveKit2AutoSaveMember*>(scripting::ObjectNew(ManagedClass()));
    member->Construct();
    member->name = Managed(memberName);
    member->id = Managed(SaveKit2NewId());
    member->typeName = Managed(type);
    member->isProperty = property;
    member->owner = autoSave;
    member->gameObject = autoSave != nullptr ? autoSave->get_gameObject() : nullptr;
    if (parent != nullptr)
        member->parentId = parent->id;
    return member;
}

// saveSet becomes true for a false value as well, so a deliberate "do not save" can be told from a
// flag nobody has touched.
void SaveKit2AutoSaveMember::SetSave(bool value)
{
    save = value;
    saveSet = true;
}

// When the kept owner is no longer alive, it is looked up again through the game object and kept
// for later calls. The lookup gives null when that object carries no auto-save, so callers test
// the result.
SaveKit2AutoSave* SaveKit2AutoSaveMember::AutoSave()
{
    if (!Live(owner) && Live(gameObject))
        owner = SaveKit2AutoSave::Of(gameObject);
    return owner;
}

// Looks at direct children only; a saved grandchild under an unsaved child does not count. Ids
// that the owner no longer knows are passed over.
bool SaveKit2AutoSaveMember::AnyChildSaved()
{
    SaveKit2AutoSave* autoSave = AutoSave();
    if (autoSave == nullptr || childIds == nullptr)
        return false;
    for (std::int32_t i = 0; i < childIds->GetCount(); ++i)
        if (SaveKit2AutoSaveMember* child = autoSave->FindMemberById(Utf8(childIds->GetItem(i))))
            if (child->save)
                return true;
    return false;
}

// The type name carries the namespace and the plain name does not: a class Door in the namespace
// Game gives "Game.Door" and "Door", and without a namespace both are "Door", with no leading dot.
// The component must not be null, because its class is read at once. The member is not added to
// the auto-save's list, which lets WriteObject use one for a single record and then drop it.
SaveKit2AutoSaveComponentMember* SaveKit2AutoSaveComponentMember::New(RazezAraruz::Object* component,
                                                                      SaveKit2AutoSave* autoSave)
{
    auto* member = static_cast<SaveKit2AutoSaveComponentMember*>(scripting::ObjectNew(ManagedClass()));
    member->Construct();
    scripting::ClassRecord* klass = scripting::ObjectGetClass(component);
    const std::string space = scripting::ClassGetNamespace(klass);
    member->target = component;
    member->typeName = Managed((space.empty() ? "" : space + ".") + scripting::ClassGetName(klass));
    member->name = Managed(scripting::ClassGetName(klass));
    member->id = Managed(SaveKit2NewId());
    member->owner = autoSave;
    member->gameObject = autoSave != nullptr ? autoSave->get_gameObject() : nullptr;
    member->isComponent = true;
    return member;
}

// ---- the auto-save component ----

void SaveKit2AutoSave::Construct()
{
    // The ids start as empty texts, and both have a meaning: an empty id has not been issued yet,
    // and an empty prefab id marks an object that comes from no prefab.
    members = scripting::List<SaveKit2AutoSaveMember*>::New();
    componentMembers = scripting::List<SaveKit2AutoSaveComponentMember*>::New();
    id = Managed("");
    prefabId = Managed("");
}

// Adds the component to the game object and prepares its five standard members. The id can come
// from two places, and a given newId wins over an issued one; with issueId false and newId empty
// the object keeps an empty id. Nothing is registered with the manager here, so the caller does
// that, as SceneReader's Made does.
SaveKit2AutoSave* SaveKit2AutoSave::Create(GameObject* gameObject, Color colour, bool hide, bool issueId,
                                           const std::string& newId)
{
    auto* made = static_cast<SaveKit2AutoSave*>(gameObject->AddComponent(Object::TypeOf(ManagedClass())));
    if (made == nullptr)
        SaveKit2Raise(SaveKit2ErrorKind::kNullReference,
                      "The auto-save could not be added to its game object.");
    made->colour = colour;
    // The transform is kept in a field because the manager uses it as a lookup key, and an object
    // without it is left out of the transform lists.
    made->transform = gameObject->get_transform();
    if (hide)
        made->set_hideFlags(static_cast<HideFlags>(2));
    struct Standard
    {
        SaveKit2AutoSaveMember* SaveKit2AutoSave::*slot;
        const char* name;
        const char* type;
    };
    // Each row ties a field of the component to the property it stands for, so one loop can fill
    // all five. These members serve as flags: WriteObject asks for their save value and then reads
    // the game object directly, without going through their name or type.
    static constexpr Standard kStandard[] = {
        {&SaveKit2AutoSave::activeMember, "activeSelf", "System.Boolean"},
        {&SaveKit2AutoSave::nameMember, "name", "System.String"},
        {&SaveKit2AutoSave::tagMember, "tag", "System.String"},
        {&SaveKit2AutoSave::layerMember, "layer", "System.Int32"},
        {&SaveKit2AutoSave::parentMember, "parent", "System.String"},
    };
    for (const Standard& standard : kStandard)
        made->*standard.slot = SaveKit2AutoSaveMember::New(standard.name, standard.type, true, made, nullptr);
    if (issueId)
        made->id = Managed(SaveKit2NewId());
    // Has to come after the issued id, so that an id read from a save file replaces it.
    if (!newId.empty())
        made->id = Managed(newId);
    return made;
}

SaveKit2AutoSave* SaveKit2AutoSave::Of(GameObject* gameObject)
{
    return gameObject == nullptr
               ? nullptr
               : static_cast<SaveKit2AutoSave*>(gameObject->GetComponent(Object::TypeOf(ManagedClass())));
}

std::string SaveKit2AutoSave::Id() const
{
    return Utf8(id);
}

std::string SaveKit2AutoSave::PrefabId() const
{
    return Utf8(prefabId);
}

// The prefab id alone decides this. It changes how an object is stored: a prefab's children are
// written inside its own record, while those of other objects get records of their own.
bool SaveKit2AutoSave::HasPrefab() const
{
    return !PrefabId().empty();
}

// As with a member's SetSave, the second flag records that a choice was made, even when the choice
// is false.
void SaveKit2AutoSave::SetSaveObject(bool value)
{
    saveObject = value;
    saveObjectSet = true;
}

// False means that nothing was picked out, which WriteObject takes as "store every field" and not
// as "store none". Flags on the child members in `members` are not looked at, so a child member
// alone does not switch the object to a selective record.
bool SaveKit2AutoSave::AnyMemberSaved() const
{
    for (SaveKit2AutoSaveMember* standard : {activeMember, nameMember, tagMember, layerMember, parentMember})
        if (standard != nullptr && standard->save)
            return true;
    for (std::int32_t i = 0; componentMembers != nullptr && i < componentMembers->GetCount(); ++i)
        if (componentMembers->GetItem(i)->save)
            return true;
    return false;
}

// A linear search that converts each stored id to compare it. When two members share an id, the
// first one added is returned. A null list counts as empty.
SaveKit2AutoSaveMember* SaveKit2AutoSave::FindMemberById(const std::string& wanted) const
{
    for (std::int32_t i = 0; members != nullptr && i < members->GetCount(); ++i)
        if (Utf8(members->GetItem(i)->id) == wanted)
            return members->GetItem(i);
    return nullptr;
}

// Compares references, so two components of the same class on one object stay apart. Members
// without a target are passed over, and a null component therefore matches nothing.
SaveKit2AutoSaveComponentMember* SaveKit2AutoSave::FindComponentMember(Object* component) const
{
    for (std::int32_t i = 0; componentMembers != nullptr && i < componentMembers->GetCount(); ++i)
    {
        SaveKit2AutoSaveComponentMember* member = componentMembers->GetItem(i);
        if (member->target != nullptr && member->target == component)
            return member;
    }
    return nullptr;
}

// A member whose target is null is treated as missing even when its id fits. ReadMember then takes
// the component from the game object through the record's handler instead.
SaveKit2AutoSaveComponentMember* SaveKit2AutoSave::FindComponentMemberById(const std::string& wanted) const
{
    for (std::int32_t i = 0; componentMembers != nullptr && i < componentMembers->GetCount(); ++i)
    {
        SaveKit2AutoSaveComponentMember* member = componentMembers->GetItem(i);
        if (member->target != nullptr && Utf8(member->id) == wanted)
            return member;
    }
    return nullptr;
}

void SaveKit2AutoSave::AddMember(SaveKit2AutoSaveMember* member)
{
    members->Add(member);
}

void SaveKit2AutoSave::AddComponentMember(SaveKit2AutoSaveComponentMember* member)
{
    componentMembers->Add(member);
}

// Removes a member together with everything below it. The parent's childIds is changed only for
// children reached by this recursion; a direct call on a child leaves its id in the parent's list,
// where later lookups find nothing and skip it. An unknown id does nothing.
void SaveKit2AutoSave::RemoveMember(const std::string& wanted)
{
    SaveKit2AutoSaveMember* member = FindMemberById(wanted);
    if (member == nullptr)
        return;
    while (member->childIds != nullptr && member->childIds->GetCount() > 0)
    {
        const std::string child = Utf8(member->childIds->GetItem(0));
        // The id leaves the list before the recursion starts, which also ends a cycle. If A lists
        // B and B lists A, A drops B and enters B, B drops A and enters A, and A finds its list
        // empty and removes itself. Were the id dropped afterwards, the two would call each other
        // without end.
        member->childIds->RemoveAt(0);
        RemoveMember(child);
    }
    // The position is searched only now, by reference, because removing the children may have
    // shifted the list or already taken this member out.
    for (std::int32_t i = 0; i < members->GetCount(); ++i)
        if (members->GetItem(i) == member)
        {
            members->RemoveAt(i);
            break;
        }
}

// Gives prefab instances their ids and registers them. An object with neither id nor prefab is
// left alone, and one with an id but no prefab is not registered here: the manager's own Awake
// takes those from its sceneObjects array. The early returns also leave idIssued unset, so it
// marks only objects that got to the end of this method.
void SaveKit2AutoSave::Awake()
{
    // The player is always playing: the editor-only steps never apply here.
    if (Id().empty())
    {
        if (!HasPrefab())
            return;
        SaveKit2AutoSaveManager* manager = SaveKit2AutoSaveManager::Instance();
        if (manager == nullptr)
            return;
        id = Managed(SaveKit2NewId());
        manager->Register(this, Id());
    }
    else if (HasPrefab())
    {
        // idIssued is set at the end of this method, so finding it true means the id at hand was
        // already given out once. A new id keeps two objects from claiming the same entry in the
        // manager's list.
        if (idIssued)
            id = Managed(SaveKit2NewId());
        // In this branch only an instance at the top of the hierarchy registers itself. Prefab
        // children need no entry to be stored, since WriteObject reaches them through their
        // parent's transform.
        if (transform != nullptr && transform->get_parent() == nullptr)
            if (SaveKit2AutoSaveManager* manager = SaveKit2AutoSaveManager::Instance())
                manager->Register(this, Id());
    }
    idIssued = true;
}

// ---- the manager ----

void SaveKit2AutoSaveManager::Construct()
{
    // The encryption defaults come from a default SaveKit2Settings, so they follow that type when
    // it changes. m_Ids runs parallel to m_ById, and m_Transforms to m_ByTransform: entry i of one
    // belongs to entry i of the other, so an entry must be added to or removed from both lists of
    // a pair together.
    identifier = Managed(kSaveKit2AutoSaveDefaultIdentifier);
    tag = Managed(kSaveKit2AutoSaveDefaultTag);
    const SaveKit2Settings defaults;
    encrypt = defaults.encrypt;
    encryptionPassword = Managed(defaults.encryptionPassword);
    clearPrefabIdsInEditor = true;
    m_Ids = scripting::List<scripting::String*>::New();
    m_ById = scripting::List<SaveKit2AutoSave*>::New();
    m_Transforms = scripting::List<Transform*>::New();
    m_ByTransform = scripting::List<SaveKit2AutoSave*>::New();
}

// Searches the scene only when the kept manager is missing or no longer alive. The result is null
// when the scene has none, which the auto-save's Awake tests before it registers.
SaveKit2AutoSaveManager* SaveKit2AutoSaveManager::Instance()
{
    ManagerStatics* statics = Statics();
    if (!Live(statics->s_Instance))
        statics->s_Instance = static_cast<SaveKit2AutoSaveManager*>(scripting::ObjectIsInstance(
            Object::FindObjectOfType(Object::TypeOf(ManagedClass())), ManagedClass()));
    return statics->s_Instance;
}

// Drops the kept reference without touching the manager itself; the next Instance() call searches
// the scene again.
void SaveKit2AutoSaveManager::ForgetInstance()
{
    Statics()->s_Instance = nullptr;
}

// Registering a known id puts the new object into the existing place instead of adding a second
// entry. With the ids "a" and "b" listed, registering "b" again changes entry 1 and the count
// stays 2. The transform lists are brought up to date in either case. A null object is ignored.
void SaveKit2AutoSaveManager::Register(SaveKit2AutoSave* object, const std::string& objectId)
{
    if (object == nullptr)
        return;
    bool replaced = false;
    for (std::int32_t i = 0; i < m_Ids->GetCount() && !replaced; ++i)
        if (Utf8(m_Ids->GetItem(i)) == objectId)
        {
            m_ById->SetItem(i, object);
            replaced = true;
        }
    if (!replaced)
    {
        m_Ids->Add(Managed(objectId));
        m_ById->Add(object);
    }
    RegisterTransform(object);
}

// Keeps one entry per transform; a second registration replaces the auto-save held for it. An
// object without a transform can still be found by id, but the scene writer, which walks the
// transform list, does not start from it.
void SaveKit2AutoSaveManager::RegisterTransform(SaveKit2AutoSave* object)
{
    Transform* key = object != nullptr ? object->transform : nullptr;
    if (key == nullptr)
        return;
    for (std::int32_t i = 0; i < m_Transforms->GetCount(); ++i)
        if (m_Transforms->GetItem(i) == key)
        {
            m_ByTransform->SetItem(i, object);
            return;
        }
    m_Transforms->Add(key);
    m_ByTransform->Add(object);
}

// A known id whose object has been destroyed gives null and not the dead reference. The reader
// then makes a new object, and Register puts it into the same place.
SaveKit2AutoSave* SaveKit2AutoSaveManager::Find(const std::string& objectId) const
{
    for (std::int32_t i = 0; i < m_Ids->GetCount(); ++i)
        if (Utf8(m_Ids->GetItem(i)) == objectId)
            return Live(m_ById->GetItem(i)) ? m_ById->GetItem(i) : nullptr;
    return nullptr;
}

SaveKit2AutoSave* SaveKit2AutoSaveManager::FindByTransform(Transform* key) const
{
    for (std::int32_t i = 0; key != nullptr && i < m_Transforms->GetCount(); ++i)
        if (m_Transforms->GetItem(i) == key)
            return Live(m_ByTransform->GetItem(i)) ? m_ByTransform->GetItem(i) : nullptr;
    return nullptr;
}

namespace
{
// Save and Load both build their settings here, from the manager's fields at the time of the call.
// A scene written with one password therefore has to be loaded with the same one set on the
// manager.
SaveKit2Settings ManagerSettings(const SaveKit2AutoSaveManager& manager)
{
    SaveKit2Settings settings;
    settings.encrypt = manager.encrypt;
    settings.encryptionPassword = Utf8(manager.encryptionPassword);
    return settings;
}
} // namespace

// Writes the manager under its tag and commits the file. Both kinds of exception end as a log line
// and a false result, so the application events that call this do not throw because of a failed
// save.
bool SaveKit2AutoSaveManager::Save()
{
    try
    {
        std::unique_ptr<SaveKit2Writer> writer =
            SaveKit2Writer::Open(Utf8(identifier), ManagerSettings(*this));
        writer->Write(this, Utf8(tag));
        // The result is kept in a variable because the writer still has to be disposed of before
        // the method returns it.
        const bool saved = writer->Save(true);
        writer->Dispose();
        return saved;
    }
    catch (const SaveKit2Exception& error)
    {
        SaveKit2LogError("the scene could not be saved: " + error.Message());
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        SaveKit2LogError("the scene could not be saved: the engine refused a step");
    }
    return false;
}

// Reads the stored scene into this manager. When destroyPrefabInstancesOnLoad is set, the live
// prefab instances go first, whether or not a scene is stored. A missing scene counts as success,
// so a first start with no save file returns true; false means that reading failed and was logged.
bool SaveKit2AutoSaveManager::Load()
{
    if (destroyPrefabInstancesOnLoad)
    {
        std::vector<std::string> removed;
        // Runs backwards because entries are removed on the way. Taking out entry 3 of 5 moves
        // entry 4 down to 3, and that one has already been looked at; a forward loop would step
        // over it.
        for (std::int32_t i = m_ById->GetCount() - 1; i >= 0; --i)
        {
            SaveKit2AutoSave* object = m_ById->GetItem(i);
            if (!Live(object) || !object->HasPrefab())
                continue;
            // The index in the transform lists need not equal the index in the id lists, so the
            // entry is searched for by its key. Both pairs must lose the object: otherwise Find
            // could hand the reader an instance that is being destroyed, and no new one would be
            // made for the record.
            for (std::int32_t t = 0; t < m_Transforms->GetCount(); ++t)
                if (m_Transforms->GetItem(t) == object->transform)
                {
                    m_Transforms->RemoveAt(t);
                    m_ByTransform->RemoveAt(t);
                    break;
                }
            Object::Destroy(object->get_gameObject());
            m_Ids->RemoveAt(i);
            m_ById->RemoveAt(i);
        }
    }
    const SaveKit2Settings settings = ManagerSettings(*this);
    try
    {
        // The text after the identifier asks about the tag inside the file and not just about the
        // file: the identifier "slot" and the tag "Scene" give "slot?tag=Scene". The settings are
        // passed too, so the question is put with the same encryption as the read below.
        if (!SaveKit2::Exists(Utf8(identifier) + "?tag=" + Utf8(tag), settings))
            return true;
        std::unique_ptr<SaveKit2Reader> reader = SaveKit2Reader::Open(Utf8(identifier), settings);
        // The target holds a pointer to this manager, so the stored value is read into the live
        // object and its lists instead of into a new one.
        std::any target(this);
        reader->ReadInto(Utf8(tag), target);
        reader->Dispose();
        return true;
    }
    catch (const SaveKit2Exception& error)
    {
        SaveKit2LogError("the scene could not be loaded: " + error.Message());
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        SaveKit2LogError("the scene could not be loaded: the engine refused a step");
    }
    return false;
}

// Makes this manager the current one, replacing any kept before, and registers the objects listed
// in the scene under the ids they already have. Empty places in the array are skipped. This must
// happen before a Load, because the reader finds existing objects only through the lists filled
// here.
void SaveKit2AutoSaveManager::Awake()
{
    Statics()->s_Instance = this;
    for (std::size_t i = 0; sceneObjects != nullptr && i < scripting::ArrayLength(sceneObjects); ++i)
        if (auto* object = static_cast<SaveKit2AutoSave*>(scripting::ArrayGetReference(sceneObjects, i)))
            Register(object, object->Id());
}

// Loading waits for Start because Awake fills the lists first; a load before that would find no
// scene object by id and would make new ones beside them.
void SaveKit2AutoSaveManager::Start()
{
    if (loadMode == static_cast<std::int32_t>(SaveKit2AutoSaveLoadMode::kOnStart))
        Load();
}

// One event serves both directions. With pausing true only the save mode matters, and with pausing
// false only the load mode, so a single call never does both.
void SaveKit2AutoSaveManager::OnApplicationPause(bool pausing)
{
    if (loadMode == static_cast<std::int32_t>(SaveKit2AutoSaveLoadMode::kOnResume) && !pausing)
        Load();
    if (saveMode == static_cast<std::int32_t>(SaveKit2AutoSaveSaveMode::kOnPause) && pausing)
        Save();
}

void SaveKit2AutoSaveManager::OnApplicationQuit()
{
    if (saveMode == static_cast<std::int32_t>(SaveKit2AutoSaveSaveMode::kOnQuit))
        Save();
}

void SaveKit2AutoSaveManager::OnDisable()
{
    if (saveMode == static_cast<std::int32_t>(SaveKit2AutoSaveSaveMode::kOnDisable))
        Save();
}

// ---- the scene records ----

namespace
{
// These kind bytes are written into the save file ahead of each member's type hash. They must stay
// distinct, and changing one would make the reader take or skip stored members wrongly.
constexpr std::uint8_t kPlainKind = '|';
// Child members nested deeper are not stored (a member tree from outside may hold a cycle).
constexpr int kMaxMemberDepth = 64;
constexpr std::uint8_t kArrayKind = 'Q';
constexpr std::uint8_t kDictionaryKind = 'R';
constexpr std::uint8_t kListKind = 'S';
constexpr std::uint8_t kHashSetKind = 'T';
constexpr std::uint8_t kQueueKind = 'U';
constexpr std::uint8_t kStackKind = 'V';

// The generic collections stored by element: their definition's name and its argument count, the
// fields of their storage array and of its used length, and the method that adds one element (the
// queue's tail, the stack's top) or one key and value. A dictionary's and a hash set's storage holds
// slots, the free ones marked by a negative hash code.
struct StoredGeneric
{
    std::uint8_t kind;
    const char* definition;
    std::size_t arguments;
    const char* items;
    const char* used;
    const char* add;
};
// The field names are those of the collections' own private fields, because the elements are read
// straight from the storage. A class whose length field has another name or is no Int32 is refused
// when it is written. The order of the elements suits the method that adds them: a stack is stored
// from bottom to top and pushed in that order, a queue from head to tail and enqueued, so both
// come back as they were.
constexpr StoredGeneric kStoredGenerics[] = {
    {kDictionaryKind, "System.Collections.Generic.Dictionary`2", 2, "entries", "count", "Add"},
    {kListKind, "System.Collections.Generic.List`1", 1, "_items", "_size", "Add"},
    {kHashSetKind, "System.Collections.Generic.HashSet`1", 1, "m_slots", "m_lastIndex", "Add"},
    {kQueueKind, "System.Collections.Generic.Queue`1", 1, "_array", "_size", "Enqueue"},
    {kStackKind, "System.Collections.Generic.Stack`1", 1, "_array", "_size", "Push"},
};

// Gives null for the array and plain kinds, which have no row. Callers that use the result without
// a test have first made sure that the kind is one of the generic collections.
const StoredGeneric* StoredGenericOf(std::uint8_t kind)
{
    for (const StoredGeneric& generic : kStoredGenerics)
        if (generic.kind == kind)
            return &generic;
    return nullptr;
}

// ReadValueMember lets only these kinds through. ReadCollection relies on that when it looks up
// the row of a kind that is neither plain nor an array.
bool IsStoredKind(std::uint8_t kind)
{
    return kind == kPlainKind || kind == kArrayKind || StoredGenericOf(kind) != nullptr;
}

bool IsHashedKind(std::uint8_t kind)
{
    return kind == kDictionaryKind || kind == kHashSetKind;
}

// The collection kind of a member's type by its name: 'Q' for an array (its element type's name
// and rank given back), the kinds of the generic collections by their definition's name, '|' for
// anything else.
std::uint8_t CollectionKind(const std::string& typeName, std::string& elementName, int& rank)
{
    rank = 0;
    elementName = typeName;
    if (!typeName.empty() && typeName.back() == ']')
    {
        const std::size_t open = typeName.rfind('[');
        // A name that is only "[]", or that closes a bracket it never opened, has no element type
        // and is treated as plain.
        if (open == std::string::npos || open == 0)
            return kPlainKind;
        for (std::size_t i = open + 1; i + 1 < typeName.size(); ++i)
            if (typeName[i] != ',')
                return kPlainKind;
        // The rank is the number of commas plus one. "System.Int32[,]" has 15 characters with '['
        // at 12, so 15 - 12 - 1 gives rank 2 and the element name "System.Int32". For
        // "System.Int32[][]" the last bracket counts, which gives rank 1 and the element name
        // "System.Int32[]".
        rank = static_cast<int>(typeName.size() - open - 1);
        elementName = typeName.substr(0, open);
        return kArrayKind;
    }
    const std::string definition = typeName.substr(0, typeName.find('['));
    for (const StoredGeneric& generic : kStoredGenerics)
        if (definition == generic.definition)
            return generic.kind;
    return kPlainKind;
}

// The name arrives in a buffer that this function has to free, so it is copied first. A null class
// gives an empty text, which equals none of the generic definitions.
std::string ClassFullName(scripting::ClassRecord* klass)
{
    char* name = klass != nullptr ? scripting::TypeGetName(scripting::ClassGetType(klass)) : nullptr;
    std::string out = name != nullptr ? name : "";
    scripting::RuntimeFree(name);
    return out;
}

// An int field of a managed object; false when it has none.
bool IntField(scripting::Object* value, const char* name, std::int32_t& out)
{
    // The class is compared before the bytes are copied, because the copy takes exactly the four
    // bytes of an Int32 out of the box. A missing field and a field of another type both give
    // false.
    scripting::Object* boxed = SaveKit2GetMemberValue(value, name, false);
    if (boxed == nullptr || scripting::ObjectGetClass(boxed) != scripting::Int32Class())
        return false;
    std::memcpy(&out, scripting::ObjectUnbox(boxed), sizeof(out));
    return true;
}

// The value of a slot's field as a boxed value: a value type as a new box, a reference as itself.
scripting::Object* SlotValue(std::uint8_t* slot, scripting::FieldRecord* field, scripting::ClassRecord* klass)
{
    std::uint8_t* at = slot + scripting::FieldGetOffset(field);
    // A value type is copied into a new box, so the result no longer depends on the slot. A
    // reference is only read out, and the object it points to is the collection's own.
    if (scripting::ClassIsValueType(klass))
        return scripting::ValueBox(klass, at);
    scripting::Object* reference = nullptr;
    std::memcpy(&reference, at, sizeof(reference));
    return reference;
}

// A slot field of the given name and class; null when the slot has none of that class.
scripting::FieldRecord* SlotField(scripting::ClassRecord* slotClass, const char* name,
                                  scripting::ClassRecord* klass)
{
    scripting::FieldRecord* field = scripting::ClassGetFieldFromName(slotClass, name);
    return field != nullptr && scripting::TypeGetClass(scripting::FieldGetType(field)) == klass ? field
                                                                                                : nullptr;
}

// A dictionary's keys and values alternately, or a hash set's elements, as boxed values in the
// collection's enumeration order (its used slots in order, the free ones skipped). False when the
// value's storage is not the kind's or does not hold these classes.
bool HashedElements(scripting::Object* value, const StoredGeneric& generic, scripting::ClassRecord* keyClass,
                    scripting::ClassRecord* valueClass, std::vector<scripting::Object*>& out)
{
    // The used length counts every slot ever taken, freed ones included, so it may be larger than
    // the number of elements. It is checked against the storage before any slot is read.
    std::int32_t used = 0;
    if (!IntField(value, generic.used, used))
        return false;
    auto* slots = static_cast<scripting::Array*>(SaveKit2GetMemberValue(value, generic.items, false));
    if (used < 0 || static_cast<std::size_t>(used) > scripting::ArrayLength(slots))
        return false;
    out.clear();
    // An empty collection need not have a storage array at all, so it is finished before the class
    // of the array is asked for.
    if (used == 0)
        return true;
    scripting::ClassRecord* slotClass = scripting::ClassGetElementClass(scripting::ObjectGetClass(slots));
    // The two storages differ in their field names: a dictionary's slot has a key and a value,
    // while a hash set keeps its element in "value". For a hash set keyField therefore points at
    // that field and valueField stays null.
    const bool dictionary = generic.kind == kDictionaryKind;
    scripting::FieldRecord* hashField = SlotField(slotClass, "hashCode", scripting::Int32Class());
    scripting::FieldRecord* keyField = SlotField(slotClass, dictionary ? "key" : "value", keyClass);
    scripting::FieldRecord* valueField = dictionary ? SlotField(slotClass, "value", valueClass) : nullptr;
    if (hashField == nullptr || keyField == nullptr || (dictionary && valueField == nullptr))
        return false;
    out.reserve(static_cast<std::size_t>(used) * (dictionary ? 2 : 1));
    for (std::size_t i = 0; i < static_cast<std::size_t>(used); ++i)
    {
        // Field offsets of a value type count from its box.
        auto* slot = static_cast<std::uint8_t*>(scripting::ArrayElementAddress(slots, i)) -
                     scripting::kBoxedDataOffset;
        std::int32_t hash = 0;
        std::memcpy(&hash, slot + scripting::FieldGetOffset(hashField), sizeof(hash));
        // A freed slot still holds old bytes, so it must not be stored. With three used slots of a
        // dictionary and the middle one free, the output is key 0, value 0, key 2, value 2: four
        // entries, which the writer counts as two pairs.
        if (hash < 0)
            continue;
        out.push_back(SlotValue(slot, keyField, keyClass));
        if (dictionary)
            out.push_back(SlotValue(slot, valueField, valueClass));
    }
    return true;
}

// A collection's elements as boxed values, in stored order: an array's (row-major), a list's, a
// queue's from head to tail, a stack's from bottom to top, a hash set's and a dictionary's (keys
// and values alternately, `valueClass` the values' class) in their enumeration order. False for
// another kind of value.
bool CollectionElements(scripting::Object* value, std::uint8_t kind, scripting::ClassRecord* elementClass,
                        scripting::ClassRecord* valueClass, std::vector<scripting::Object*>& out)
{
    if (IsHashedKind(kind))
        return HashedElements(value, *StoredGenericOf(kind), elementClass, valueClass, out);
    scripting::Array* items = nullptr;
    std::size_t count = 0;
    std::size_t first = 0;
    if (kind == kArrayKind)
    {
        items = static_cast<scripting::Array*>(value);
        count = scripting::ArrayLength(items);
    }
    else
    {
        const StoredGeneric* generic = StoredGenericOf(kind);
        std::int32_t used = 0;
        std::int32_t head = 0;
        if (generic == nullptr || !IntField(value, generic->used, used) ||
            (kind == kQueueKind && !IntField(value, "_head", head)))
            return false;
        items = static_cast<scripting::Array*>(SaveKit2GetMemberValue(value, generic->items, false));
        const std::size_t capacity = scripting::ArrayLength(items);
        // These limits hold before anything is read: the used length must fit into the storage,
        // and a queue's head must lie inside it. For a list or a stack the head stays 0.
        if (used < 0 || static_cast<std::size_t>(used) > capacity || head < 0 ||
            (capacity > 0 && static_cast<std::size_t>(head) >= capacity))
            return false;
        count = static_cast<std::size_t>(used);
        first = static_cast<std::size_t>(head);
    }
    // The storage must hold exactly the expected class, since boxing an element copies as many
    // bytes as that class has. Storage may be null here when the collection is empty.
    if (items != nullptr && scripting::ClassGetElementClass(scripting::ObjectGetClass(items)) != elementClass)
        return false;
    const bool byValue = scripting::ClassIsValueType(elementClass);
    out.clear();
    out.reserve(count);
    const std::size_t capacity = scripting::ArrayLength(items);
    for (std::size_t i = 0; i < count; ++i)
    {
        // A queue's elements may wrap around the end of its storage: with capacity 4, head 3 and
        // two elements, the places read are 3 and then 0. For the other kinds first is 0 and the
        // count is at most the capacity, so the remainder changes nothing. A capacity of 0 means a
        // count of 0, and the division is not reached.
        const std::size_t at = (first + i) % capacity;
        out.push_back(byValue ? scripting::ValueBox(elementClass, scripting::ArrayElementAddress(items, at))
                              : scripting::ArrayGetReference(items, at));
    }
    return true;
}

// Writes the scene's records for one WriteScene call; it only borrows the manager and the writer.
// Members are tested before their record is begun, because an id and a block length already in the
// stream are not taken back.
class SceneWriter
{
public:
    SceneWriter(SaveKit2AutoSaveManager& manager, SaveKit2Writer& writer)
        : m_Manager(manager), m_Writer(writer)
    {
    }

    void Write()
    {
        // Starts only from registered objects at the top of the hierarchy, and Visit goes on from
        // there through registered children. An object below an unregistered parent is not
        // reached. Entries whose transform or auto-save has been destroyed are passed over.
        for (std::int32_t i = 0; i < m_Manager.m_Transforms->GetCount(); ++i)
        {
            Transform* key = m_Manager.m_Transforms->GetItem(i);
            SaveKit2AutoSave* object = m_Manager.m_ByTransform->GetItem(i);
            if (Live(key) && Live(object) && key->get_parent() == nullptr)
                Visit(*object);
        }
        m_Writer.Binary().WriteString(kSaveKit2AutoSaveEndMarker);
    }

private:
    // Writes an object ahead of its children, so that on reading the parent exists by the time a
    // child names it by id. An object that is not marked itself is still written when a direct
    // child is marked, because the child's record refers to it.
    void Visit(SaveKit2AutoSave& object)
    {
        std::vector<SaveKit2AutoSave*> children;
        bool childSaved = false;
        Transform* transform = object.transform;
        for (std::int32_t i = 0; Live(transform) && i < transform->get_childCount(); ++i)
            if (SaveKit2AutoSave* child = m_Manager.FindByTransform(transform->GetChild(i)))
            {
                children.push_back(child);
                childSaved = childSaved || child->saveObject;
            }
        if (object.saveObject || childSaved)
            WriteObject(object);
        // A prefab's children already lie inside its record, written by WriteObject, so going down
        // here would store them twice.
        if (object.HasPrefab())
            return;
        for (SaveKit2AutoSave* child : children)
            Visit(*child);
    }

    // Writes one object: its id, then a block with the prefab, parent, active state, name, tag and
    // layer, a prefab's children, and last the component members. Each field is written even when
    // it is not wanted, with a value that tells ReadObject to leave the setting alone, because the
    // reader takes them by position.
    void WriteObject(SaveKit2AutoSave& object)
    {
        SaveKit2BinaryWriter& out = m_Writer.Binary();
        out.WriteString(object.Id());
        const std::int32_t block = m_Writer.BeginBlock();
        const bool hasPrefab = object.HasPrefab();
        out.WriteBool(hasPrefab);
        if (hasPrefab)
            out.WriteString(object.PrefabId());
        // With no flag set anywhere every field is wanted. As soon as one is set, only the marked
        // ones are: marking just the name stores the name and writes "keep" values for the rest.
        const bool all = !object.AnyMemberSaved();
        auto wanted = [&](SaveKit2AutoSaveMember* member)
        { return all || (member != nullptr && member->save); };
        GameObject* gameObject = object.get_gameObject();
        Transform* transform = object.transform;
        std::string parent;
        // The parent text has three meanings. The end marker says that the object stands at the
        // top, an id names a registered parent, and an empty text leaves the parent as it is,
        // which also covers a parent that is not registered.
        if (wanted(object.parentMember) && Live(transform))
        {
            Transform* above = transform->get_parent();
            if (above == nullptr)
                parent = kSaveKit2AutoSaveEndMarker;
            else if (SaveKit2AutoSave* registered = m_Manager.FindByTransform(above))
                parent = registered->Id();
        }
        out.WriteString(parent);
        out.WriteString(wanted(object.activeMember) ? (gameObject->get_activeSelf() ? "True" : "False") : "");
        out.WriteString(wanted(object.nameMember) ? Utf8(gameObject->get_name()) : "");
        // The text stays empty when the engine refuses to give the tag, and the reader then keeps
        // the tag the object has.
        std::string tagText;
        if (wanted(object.tagMember))
            Engine("tag", [&] { tagText = Utf8(gameObject->get_tag()); });
        out.WriteString(tagText);
        // -1 stands for "not stored", and the reader sets the layer only from 0 upwards.
        out.WriteInt32(wanted(object.layerMember) ? gameObject->get_layer() : -1);
        if (hasPrefab)
        {
            std::vector<SaveKit2AutoSave*> children;
            std::vector<std::string> ids;
            // Children are taken from their components and not from the manager's lists, since
            // prefab children are usually not registered by their own Awake. Their prefab ids go
            // out first as one list and their records follow in the same order, because the reader
            // pairs the two by position.
            for (std::int32_t i = 0; Live(transform) && i < transform->get_childCount(); ++i)
                if (SaveKit2AutoSave* child = SaveKit2AutoSave::Of(transform->GetChild(i)->get_gameObject()))
                    if (child->transform != nullptr)
                    {
                        children.push_back(child);
                        ids.push_back(child->PrefabId());
                    }
            m_Writer.WriteCollectionPlain(ids, SaveKit2Type::TypeFor<std::string>(), nullptr);
            for (SaveKit2AutoSave* child : children)
                WriteObject(*child);
        }
        bool memberWritten = false;
        for (std::int32_t i = 0; i < object.componentMembers->GetCount(); ++i)
        {
            SaveKit2AutoSaveComponentMember* member = object.componentMembers->GetItem(i);
            // The call stands left of the `||` so that it runs for each marked member; the other
            // way round, the first one written would keep the rest from being stored.
            if (member->save)
                memberWritten = WriteMember(object, *member, member->target) || memberWritten;
        }
        // Stores every component that has a record, but only for an object marked itself: a parent
        // written for a child's sake gets its settings and no components. No component is written
        // twice, because `all` means that no member in the loop above was marked. A member made
        // here is not kept, so its id is unknown when the scene is loaded and the reader goes by
        // the component type.
        if (all && object.saveObject)
            for (Component* component : Components(*gameObject))
            {
                SaveKit2AutoSaveComponentMember* member = object.FindComponentMember(component);
                if (member == nullptr)
                    member = SaveKit2AutoSaveComponentMember::New(component, &object);
                WriteMember(object, *member, component);
            }
        m_Writer.EndBlock(block);
    }

    static std::vector<Component*> Components(GameObject& gameObject)
    {
        std::vector<Component*> out;
        scripting::Array* all = gameObject.GetComponents(Object::TypeOf(Component::ManagedClass()));
        // Components without a record are left out here, so no member is made for something
        // WriteMember would refuse.
        for (std::size_t i = 0; i < scripting::ArrayLength(all); ++i)
            if (auto* component = static_cast<Component*>(scripting::ArrayGetReference(all, i)))
                if (SaveKit2ComponentRecordOf(component) != nullptr)
                    out.push_back(component);
        return out;
    }

    // A component member's record: its saved child members, or else the component's record;
    // nothing for a value without a record.
    bool WriteMember(SaveKit2AutoSave& object, SaveKit2AutoSaveMember& member, scripting::Object* value)
    {
        auto* component =
            static_cast<Component*>(scripting::ObjectIsInstance(value, Component::ManagedClass()));
        const SaveKit2ComponentType* handler =
            Live(component) ? SaveKit2ComponentRecordOf(component) : nullptr;
        // This test comes before the first byte, so false means that the stream is unchanged.
        if (handler == nullptr)
            return false;
        SaveKit2BinaryWriter& out = m_Writer.Binary();
        out.WriteString(Utf8(member.id));
        const std::int32_t block = m_Writer.BeginBlock();
        out.WriteByte(kPlainKind);
        out.WriteInt32(handler->Hash());
        // Saved children replace the component's own record: either the chosen members are stored
        // or the whole component is. WriteChildren writes nothing when it returns false, so the
        // value marker can follow directly.
        if (!WriteChildren(object, member, component, 0))
        {
            out.WriteString(kSaveKit2AutoSaveValueMarker);
            handler->WriteComponent(*component, m_Writer);
        }
        m_Writer.EndBlock(block);
        return true;
    }

    // A child member's value and the handler of its type (of its elements for a collection, of its
    // keys for a dictionary, whose values have the second handler); none when the member is not
    // stored (a type without a handler or a bridge, a value that cannot be read).
    struct ChildValue
    {
        SaveKit2AutoSaveMember* member = nullptr;
        const SaveKit2Type* handler = nullptr;
        const SaveKit2Type* valueHandler = nullptr;
        scripting::Object* value = nullptr;
        std::uint8_t kind = kPlainKind;
        int rank = 0;
        std::vector<scripting::Object*> elements;
    };
    // Reads a member's value and decides whether it can be stored, before anything is written.
    // Everything WriteValueMember needs is gathered in `out`; after a true result it writes
    // without testing again. False drops this one member and leaves its siblings untouched.
    static bool Resolve(SaveKit2AutoSave& object, SaveKit2AutoSaveMember& member, scripting::Object* parent,
                        ChildValue& out, int depth)
    {
        const std::string typeName = Utf8(member.typeName);
        std::string elementName;
        std::string valueName;
        out.member = &member;
        out.kind = CollectionKind(typeName, elementName, out.rank);
        out.value = SaveKit2GetMemberValue(parent, Utf8(member.name), member.isProperty);
        if (const StoredGeneric* generic = StoredGenericOf(out.kind))
        {
            // The platform's name of a closed generic does not carry its arguments: the value's class does.
            scripting::ClassRecord* klass =
                out.value != nullptr ? scripting::ObjectGetClass(out.value) : nullptr;
            if (klass == nullptr || ClassFullName(klass) != generic->definition ||
                scripting::ClassGetGenericArgumentCount(klass) != generic->arguments)
                return false;
            elementName = ClassFullName(scripting::ClassGetGenericArgument(klass, 0));
            if (generic->arguments == 2)
                valueName = ClassFullName(scripting::ClassGetGenericArgument(klass, 1));
        }
        // The handler is found by the hash of the type's name, and the same kind of hash goes into
        // the file for the reader to look up. For a collection it is the element's name that
        // counts: an Int32 array looks up the handler of "System.Int32".
        out.handler = SaveKit2Type::TypeForHash(static_cast<std::int32_t>(SaveKit2TypeHash(elementName)));
        if (out.kind == kDictionaryKind)
            out.valueHandler =
                SaveKit2Type::TypeForHash(static_cast<std::int32_t>(SaveKit2TypeHash(valueName)));
        if (out.value == nullptr)
            return false;
        // A plain value qualifies in one of two ways: it can be written whole, or at least one of
        // its own marked children can. Its type needs a handler even in the second case, because
        // the handler's hash is part of the record.
        if (out.kind == kPlainKind)
            return out.handler != nullptr && (SaveKit2CanWriteManaged(*out.handler, out.value) ||
                                              !StoredChildren(object, member, out.value, depth + 1).empty());
        scripting::ClassRecord* elementClass =
            out.handler != nullptr ? SaveKit2ManagedClassOf(*out.handler) : nullptr;
        scripting::ClassRecord* valueClass =
            out.valueHandler != nullptr ? SaveKit2ManagedClassOf(*out.valueHandler) : nullptr;
        if (elementClass == nullptr || (out.kind == kDictionaryKind && valueClass == nullptr))
        {
            SaveKit2LogError("the member '" + Utf8(member.name) + "' holds elements of type '" +
                             (elementClass == nullptr ? elementName : valueName).substr(0, 200) +
                             "', which have no handler; it is not stored");
            return false;
        }
        // Marked children win over the elements: the collection is then stored through those
        // members, and its contents need not be storable.
        if (!StoredChildren(object, member, out.value, depth + 1).empty())
            return true;
        scripting::ClassRecord* klass = scripting::ObjectGetClass(out.value);
        // The declared type and the value can differ, since a variable may hold an array of a more
        // derived element class. Only an exact match of rank and element class is stored.
        if (out.kind == kArrayKind && (scripting::ClassGetRank(klass) != out.rank ||
                                       scripting::ClassGetElementClass(klass) != elementClass))
            return false;
        if (!CollectionElements(out.value, out.kind, elementClass, valueClass, out.elements))
            return false;
        // All elements are tested before any is written, so a collection is stored whole or not at
        // all. One unsuitable value in a dictionary of a hundred pairs leaves out the entire
        // member.
        for (std::size_t i = 0; i < out.elements.size(); ++i)
            if (!SaveKit2CanWriteManaged(ElementHandler(out, i), out.elements[i]))
            {
                SaveKit2LogError("the member '" + Utf8(member.name) +
                                 "' holds an element that cannot be stored (" + "a null?); it is not stored");
                return false;
            }
        return true;
    }

    // The saved children of the member that can be stored, with their values got from `parent`.
    static std::vector<ChildValue> StoredChildren(SaveKit2AutoSave& object, SaveKit2AutoSaveMember& member,
                                                  scripting::Object* parent, int depth)
    {
        std::vector<ChildValue> children;
        // The children of a component are level 0, so level 64 is still stored and level 65 is cut
        // off with a log line. The test on `child != &member` below only catches a member that
        // lists itself; longer cycles end here.
        if (depth > kMaxMemberDepth)
        {
            SaveKit2LogError("the member '" + Utf8(member.name) + "' has children nested past " +
                             std::to_string(kMaxMemberDepth) + " levels (a cycle?); they are not stored");
            return children;
        }
        for (std::int32_t i = 0; member.childIds != nullptr && i < member.childIds->GetCount(); ++i)
        {
            SaveKit2AutoSaveMember* child = object.FindMemberById(Utf8(member.childIds->GetItem(i)));
            ChildValue resolved;
            if (child != nullptr && child != &member && child->save &&
                Resolve(object, *child, parent, resolved, depth))
                children.push_back(resolved);
        }
        return children;
    }

    // The members marker and the stored children's records; false, and nothing written, when no
    // child is stored.
    bool WriteChildren(SaveKit2AutoSave& object, SaveKit2AutoSaveMember& member, scripting::Object* parent,
                       int depth)
    {
        // The children are resolved again here even when Resolve has already looked through them,
        // so a property's getter may run more than once in a single save. The depth passed on
        // grows by one per level, as it does in Resolve, and the two must stay equal: otherwise
        // the cut-off could drop children here that made Resolve accept the member.
        const std::vector<ChildValue> children = StoredChildren(object, member, parent, depth);
        if (children.empty())
            return false;
        m_Writer.Binary().WriteString(kSaveKit2AutoSaveMembersMarker);
        for (const ChildValue& child : children)
            WriteValueMember(object, child, depth + 1);
        return true;
    }

    // The record is the id, the block length, the kind, the type hash, for a dictionary the hash
    // of the value type, then a marker and what it announces. ReadValueMember takes the fields in
    // this order.
    void WriteValueMember(SaveKit2AutoSave& object, const ChildValue& child, int depth)
    {
        SaveKit2BinaryWriter& out = m_Writer.Binary();
        out.WriteString(Utf8(child.member->id));
        const std::int32_t block = m_Writer.BeginBlock();
        out.WriteByte(child.kind);
        out.WriteInt32(child.handler->Hash());
        if (child.kind == kDictionaryKind)
            out.WriteInt32(child.valueHandler->Hash());
        if (!WriteChildren(object, *child.member, child.value, depth))
        {
            // Resolve made sure the value itself can be written when no child is.
            out.WriteString(kSaveKit2AutoSaveValueMarker);
            if (child.kind == kPlainKind)
                SaveKit2WriteManaged(*child.handler, child.value, m_Writer);
            else
                WriteElements(child);
        }
        m_Writer.EndBlock(block);
    }

    // The handler of a collection's i-th stored element: a dictionary's keys and values alternate.
    static const SaveKit2Type& ElementHandler(const ChildValue& child, std::size_t i)
    {
        // Even positions are keys and odd ones values: in a dictionary of two pairs, 0 and 2 use
        // the first handler, 1 and 3 the second.
        return child.kind == kDictionaryKind && i % 2 == 1 ? *child.valueHandler : *child.handler;
    }

    // An array: its rank and each dimension's upper bound, then the elements in row-major order.
    // A dictionary: two zero bytes and its count, then each key and its value. Another collection:
    // a zero byte and its count, then the elements in order.
    void WriteElements(const ChildValue& child)
    {
        SaveKit2BinaryWriter& out = m_Writer.Binary();
        if (child.kind == kArrayKind)
        {
            auto* array = static_cast<scripting::Array*>(child.value);
            out.WriteInt32(child.rank);
            // An upper bound is the length less one. An array of 3 by 4 writes rank 2, then 2 and
            // 3, then its 12 elements; an empty dimension writes -1. ReadCollection adds the one
            // back.
            for (int d = 0; d < child.rank; ++d)
                out.WriteInt32(static_cast<std::int32_t>(scripting::ArrayGetLength(array, d)) - 1);
        }
        else if (child.kind == kDictionaryKind)
        {
            out.WriteByte(0);
            out.WriteByte(0);
            // The elements hold keys and values in one row, so six of them are a count of three
            // pairs.
            out.WriteInt32(static_cast<std::int32_t>(child.elements.size() / 2));
        }
        else
        {
            out.WriteByte(0);
            out.WriteInt32(static_cast<std::int32_t>(child.elements.size()));
        }
        for (std::size_t i = 0; i < child.elements.size(); ++i)
            SaveKit2WriteManaged(ElementHandler(child, i), child.elements[i], m_Writer);
    }

    SaveKit2AutoSaveManager& m_Manager;
    SaveKit2Writer& m_Writer;
};

// Reads what SceneWriter wrote, record by record, into existing objects where it finds them and
// into new ones otherwise. Each record is bounded by the one around it, so a wrong length is
// noticed before bytes of a neighbour are taken for its own.
class SceneReader
{
public:
    SceneReader(SaveKit2AutoSaveManager& manager, SaveKit2Reader& reader)
        : m_Manager(manager), m_Reader(reader)
    {
    }

    void Read()
    {
        // The outermost limit is the end of the stream, or the start of the next tag when that is
        // known and lies ahead. This keeps the scene's records from reading into the tag stored
        // after it.
        std::int64_t limit = Stream().Length();
        const SaveKit2TagRecord& record = m_Reader.Current();
        if (!record.isNull && record.nextTagPosition > Stream().Position() && record.nextTagPosition < limit)
            limit = record.nextTagPosition;
        while (ReadObject(nullptr, limit))
        {
        }
    }

private:
    SaveKit2Stream& Stream() { return m_Reader.Binary().Stream(); }

    // The end of a block whose length field starts here, checked against the block around it.
    std::int64_t BlockEnd(std::int64_t limit)
    {
        // The length counts its own four bytes: a block that starts at 100 with length 20 ends at
        // 120, and an empty block has length 4. Anything shorter, or an end past the surrounding
        // limit, raises a format error.
        const std::int64_t start = Stream().Position();
        const std::int32_t length = m_Reader.Binary().ReadInt32();
        if (length < 4 || start + length > limit)
            SaveKit2RaiseFormat("a scene record of " + std::to_string(length) + " bytes at " +
                                std::to_string(start) + " past its end at " + std::to_string(limit));
        return start + length;
    }

    // Moves forward only. Bytes left unread are passed over, which is how unknown members are
    // skipped; a position already past the end means that a value took more bytes than its record
    // holds, and that raises.
    void SeekTo(std::int64_t end)
    {
        if (Stream().Position() > end)
            SaveKit2RaiseFormat("a scene record read past its end");
        Stream().Seek(end);
    }

    // False at the end marker.
    bool ReadObject(SaveKit2AutoSave* existing, std::int64_t limit)
    {
        SaveKit2BinaryReader& in = m_Reader.Binary();
        const std::string id = in.ReadString();
        if (id == kSaveKit2AutoSaveEndMarker)
            return false;
        const std::int64_t end = BlockEnd(limit);
        const bool hasPrefab = in.ReadBool();
        const std::string prefabId = hasPrefab ? in.ReadString() : std::string();
        // `existing` is given for a prefab's child that was found by its prefab id. Such a child
        // keeps the id it has, since the stored one is used only when Target has to find or make
        // an object.
        SaveKit2AutoSave* target = existing != nullptr ? existing : Target(id, prefabId);
        GameObject* gameObject = target->get_gameObject();
        const std::string parent = in.ReadString();
        // An empty text keeps the present parent, and so does an id that the manager does not
        // know. Parents are written ahead of their children, so a stored parent has been read by
        // now.
        if (!parent.empty())
        {
            if (parent == kSaveKit2AutoSaveEndMarker)
                Engine("parent", [&] { target->transform->SetParent(nullptr, false); });
            else if (SaveKit2AutoSave* above = m_Manager.Find(parent))
                Engine("parent", [&] { target->transform->SetParent(above->transform, false); });
        }
        const std::string active = in.ReadString();
        if (active == "True" || active == "False")
            Engine("active state", [&] { gameObject->SetActive(active == "True"); });
        const std::string name = in.ReadString();
        if (!name.empty())
            Engine("name", [&] { gameObject->set_name(Managed(name)); });
        const std::string tagText = in.ReadString();
        if (!tagText.empty())
            Engine("tag", [&] { gameObject->set_tag(Managed(tagText)); });
        const std::int32_t layer = in.ReadInt32();
        if (layer >= 0)
            Engine("layer", [&] { gameObject->set_layer(layer); });
        if (hasPrefab)
        {
            const auto children = m_Reader.ReadCollectionPlain<std::vector<std::string>>(
                SaveKit2Type::TypeFor<std::string>(), nullptr);
            // The records follow in the order of this list, one for each prefab id. When no child
            // has that prefab id, a null is passed and ReadObject makes the object through Target.
            // The limit is the end of this block, since the children lie inside it.
            for (const std::string& childPrefab : children)
            {
                m_Reader.EnterNested();
                ReadObject(ChildWithPrefab(*target, childPrefab), end);
                m_Reader.LeaveNested();
            }
        }
        // There is no count of members: they fill the rest of the block, so the loop goes by
        // position.
        while (Stream().Position() < end)
            ReadMember(*target, end);
        SeekTo(end);
        return true;
    }

    // Searches direct children only and gives the first whose prefab id fits, or null.
    SaveKit2AutoSave* ChildWithPrefab(SaveKit2AutoSave& parent, const std::string& childPrefab)
    {
        Transform* transform = parent.transform;
        for (std::int32_t i = 0; Live(transform) && i < transform->get_childCount(); ++i)
            if (SaveKit2AutoSave* child = SaveKit2AutoSave::Of(transform->GetChild(i)->get_gameObject()))
                if (child->PrefabId() == childPrefab)
                    return child;
        return nullptr;
    }

    // Makes an empty game object with a hidden auto-save that carries the stored id. It is
    // registered at once, so later records can name it as their parent. Name, tag and the other
    // settings are filled in by ReadObject from the same record.
    SaveKit2AutoSave* Made(const std::string& id, const std::string& prefabId)
    {
        auto* object = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
        object->ConstructWithName(Managed(""));
        SaveKit2AutoSave* made = SaveKit2AutoSave::Create(object, Color{}, true, false, id);
        if (!prefabId.empty())
            made->prefabId = Managed(prefabId);
        m_Manager.Register(made, id);
        return made;
    }

    // Picks the object for a record. Without a prefab it is the registered object of that id, or
    // else a new empty one. With a prefab, the manager's list is searched for it first; a
    // registered object with the id is then reused, and only otherwise is a new instance made.
    // When no listed prefab fits, an empty object that carries the prefab id takes its place.
    SaveKit2AutoSave* Target(const std::string& id, const std::string& prefabId)
    {
        if (prefabId.empty())
        {
            SaveKit2AutoSave* found = m_Manager.Find(id);
            return found != nullptr ? found : Made(id, prefabId);
        }
        SaveKit2PrefabList* list = m_Manager.prefabList;
        scripting::Array* prefabs = Live(list) ? list->prefabs : nullptr;
        for (std::size_t i = 0; prefabs != nullptr && i < scripting::ArrayLength(prefabs); ++i)
        {
            auto* prefab = static_cast<SaveKit2AutoSave*>(scripting::ArrayGetReference(prefabs, i));
            if (!Live(prefab) || prefab->PrefabId() != prefabId)
                continue;
            if (SaveKit2AutoSave* found = m_Manager.Find(id))
                return found;
            auto* instance = Object::Instantiate<GameObject>(prefab->get_gameObject());
            SaveKit2AutoSave* made = SaveKit2AutoSave::Of(instance);
            if (made == nullptr)
                break;
            // The instance gets the stored id in place of any it has by now, and is registered
            // under it, so that parent references in later records find it.
            made->id = Managed(id);
            m_Manager.Register(made, id);
            return made;
        }
        return Made(id, prefabId);
    }

    void ReadMember(SaveKit2AutoSave& target, std::int64_t limit)
    {
        SaveKit2BinaryReader& in = m_Reader.Binary();
        const std::string id = in.ReadString();
        const std::int64_t end = BlockEnd(limit);
        const std::uint8_t kind = in.ReadByte();
        const std::int32_t hash = in.ReadInt32();
        auto* handler = dynamic_cast<const SaveKit2ComponentType*>(SaveKit2Type::TypeForHash(hash));
        // The marker is read only for a plain kind whose hash belongs to a component type.
        // Otherwise the handler is not used, and the seek at the end passes over the rest of the
        // record.
        const std::string marker = kind == kPlainKind && handler != nullptr ? in.ReadString() : std::string();
        if (marker == kSaveKit2AutoSaveValueMarker || marker == kSaveKit2AutoSaveMembersMarker)
        {
            // The component is the target of the member with this id, if it still has the
            // handler's class. Members that WriteObject made for a single record are not found by
            // id, and neither are targets since destroyed; for both, the handler supplies the
            // component on the game object.
            Component* component = nullptr;
            if (SaveKit2AutoSaveComponentMember* member = target.FindComponentMemberById(id))
                component = static_cast<Component*>(
                    scripting::ObjectIsInstance(member->target, handler->ComponentClass()));
            if (!Live(component))
                component = &handler->ComponentOn(*target.get_gameObject());
            m_Reader.EnterNested();
            if (marker == kSaveKit2AutoSaveValueMarker)
                handler->ReadComponent(m_Reader, *component);
            else
                while (Stream().Position() < end)
                    ReadValueMember(target, component, end);
            m_Reader.LeaveNested();
        }
        SeekTo(end);
    }

    // A child member's record read into `parent`: its value set by name, or its own children read
    // into its current value. Unknown ids, kinds, hashes and markers seek to the record's end.
    void ReadValueMember(SaveKit2AutoSave& target, scripting::Object* parent, std::int64_t limit)
    {
        SaveKit2BinaryReader& in = m_Reader.Binary();
        const std::string id = in.ReadString();
        const std::int64_t end = BlockEnd(limit);
        const std::uint8_t kind = in.ReadByte();
        const std::int32_t hash = in.ReadInt32();
        // Only a dictionary's record has the second hash. It has to be taken before any skip is
        // decided, because the marker follows directly after it.
        const std::int32_t valueHash = kind == kDictionaryKind ? in.ReadInt32() : 0;
        SaveKit2AutoSaveMember* member = target.FindMemberById(id);
        // An id can be unknown when the member was removed after the scene was saved. Its record
        // is then passed over, and the members after it are still read.
        if (member == nullptr || !IsStoredKind(kind))
        {
            SeekTo(end);
            return;
        }
        const std::string name = Utf8(member->name);
        const std::string marker = in.ReadString();
        if (marker == kSaveKit2AutoSaveValueMarker)
        {
            const SaveKit2Type* handler = SaveKit2Type::TypeForHash(hash);
            // A dictionary's values have a handler of their own; every other value has only the one.
            const SaveKit2Type* valueHandler =
                kind == kDictionaryKind ? SaveKit2Type::TypeForHash(valueHash) : handler;
            scripting::Object* value = nullptr;
            // Both types need a handler that can make managed values; otherwise nothing is read
            // and the value stays null.
            if (handler == nullptr || !SaveKit2HasManagedBridge(*handler) || valueHandler == nullptr ||
                !SaveKit2HasManagedBridge(*valueHandler))
                value = nullptr;
            else if (kind == kPlainKind)
                value = SaveKit2ReadManaged(*handler, m_Reader);
            else
                value = ReadCollection(*handler, *valueHandler, kind, parent, *member, end);
            // A null result means nothing usable was read, so the member keeps the value it has.
            if (value != nullptr)
                SaveKit2SetMemberValue(parent, name, member->isProperty, value);
        }
        else if (marker == kSaveKit2AutoSaveMembersMarker)
        {
            // The children are read into the object the member holds now. When it holds none there
            // is nothing to read them into, and the record is skipped.
            if (scripting::Object* current = SaveKit2GetMemberValue(parent, name, member->isProperty))
            {
                m_Reader.EnterNested();
                while (Stream().Position() < end)
                    ReadValueMember(target, current, end);
                m_Reader.LeaveNested();
                // A value type came as a copy: it goes back to its parent.
                if (scripting::ClassIsValueType(scripting::ObjectGetClass(current)))
                    SaveKit2SetMemberValue(parent, name, member->isProperty, current);
            }
        }
        SeekTo(end);
    }

    // A stored count or length, checked against the record's bytes left (each element takes at
    // least one byte), so a damaged one allocates nothing.
    std::size_t CheckedCount(std::int64_t count, std::int64_t end, const char* what)
    {
        if (count < 0 || count > end - Stream().Position())
            SaveKit2RaiseFormat(std::string("a stored ") + what + " of " + std::to_string(count) +
                                " elements past its record");
        return static_cast<std::size_t>(count);
    }

    // An array (its written rank and bounds), or a list, queue, stack, hash set or dictionary of
    // the member's own class, new, of the handler's values (a dictionary's keys; its values are the
    // second handler's); null when the member's declared type cannot hold it or an element is
    // refused (the bytes are then skipped by the caller).
    scripting::Object* ReadCollection(const SaveKit2Type& handler, const SaveKit2Type& valueHandler,
                                      std::uint8_t kind, scripting::Object* parent,
                                      SaveKit2AutoSaveMember& member, std::int64_t end)
    {
        SaveKit2BinaryReader& in = m_Reader.Binary();
        scripting::ClassRecord* elementClass = SaveKit2ManagedClassOf(handler);
        if (kind == kArrayKind)
        {
            std::vector<std::intptr_t> lengths;
            std::int64_t total = 1;
            const std::int32_t rank = in.ReadInt32();
            // The rank is checked before it decides how many bounds are read and which array class
            // is asked for.
            if (rank < 1 || rank > 3)
                SaveKit2RaiseFormat("a stored array of rank " + std::to_string(rank));
            for (std::int32_t d = 0; d < rank; ++d)
            {
                // The sum is made in 64 bits, so the largest stored bound, 2147483647, gives a
                // length of 2147483648 and no overflow; the check after it then refuses what the
                // record cannot hold. A stored -1 becomes a length of 0.
                const std::int64_t length = static_cast<std::int64_t>(in.ReadInt32()) + 1;
                total *= static_cast<std::int64_t>(CheckedCount(length, end, "array dimension"));
                // The product is checked after every dimension as well as each length alone: two
                // dimensions of 100 each fit a record of 500 bytes, but their 10000 elements do
                // not.
                CheckedCount(total, end, "array");
                lengths.push_back(static_cast<std::intptr_t>(length));
            }
            // Only an array of the member's own class is made: a setter is never handed another.
            scripting::ClassRecord* arrayClass = scripting::ArrayClassOf(elementClass, rank);
            if (SaveKit2MemberClass(parent, Utf8(member.name), member.isProperty) != arrayClass)
            {
                SaveKit2LogError("the member '" + Utf8(member.name) + "' is no array of '" +
                                 ClassFullName(elementClass) + "' of rank " + std::to_string(rank) +
                                 "; its stored elements are skipped");
                return nullptr;
            }
            scripting::Exception* thrown = nullptr;
            scripting::Array* items =
                rank > 1 ? scripting::ArrayNewMulti(arrayClass, lengths.data(), &thrown)
                         : scripting::ArrayNew(elementClass, static_cast<std::intptr_t>(total), &thrown);
            if (items == nullptr || thrown != nullptr)
                return nullptr;
            const bool byValue = scripting::ClassIsValueType(elementClass);
            // A boxed value is copied into its place in the array, while a reference is set
            // through the runtime. A value-type element that comes back null leaves its place as
            // the new array had it, and the loop goes on with the next.
            for (std::int64_t i = 0; i < total; ++i)
            {
                scripting::Object* element = SaveKit2ReadManaged(handler, m_Reader);
                const auto index = static_cast<std::size_t>(i);
                if (!byValue)
                    scripting::ArraySetReference(items, index, element);
                else if (element != nullptr)
                    std::memcpy(scripting::ArrayElementAddress(items, index), scripting::ObjectUnbox(element),
                                scripting::ArrayElementSize(items));
            }
            return items;
        }
        const StoredGeneric& generic = *StoredGenericOf(kind);
        const bool dictionary = kind == kDictionaryKind;
        // WriteElements puts one extra byte before the count of a collection and two before that
        // of a dictionary; they are passed over here, or the count would be read from the wrong
        // place.
        in.ReadByte();
        if (dictionary)
            in.ReadByte();
        const std::size_t count = CheckedCount(in.ReadInt32(), end, dictionary ? "dictionary" : "collection");
        scripting::ClassRecord* valueClass = dictionary ? SaveKit2ManagedClassOf(valueHandler) : nullptr;
        scripting::ClassRecord* klass = SaveKit2MemberClass(parent, Utf8(member.name), member.isProperty);
        const std::size_t arguments = dictionary ? 2 : 1;
        // The add method is taken only when the member's class is this very collection with
        // exactly these element classes. A list of another element class is refused before the
        // first element is read, so the call below gets the types it expects.
        scripting::MethodRecord* add =
            klass != nullptr && ClassFullName(klass) == generic.definition &&
                    scripting::ClassGetGenericArgument(klass, 0) == elementClass &&
                    (!dictionary || scripting::ClassGetGenericArgument(klass, 1) == valueClass)
                ? scripting::ClassFindMethod(klass, generic.add, static_cast<int>(arguments),
                                             scripting::kFindInstanceOnly)
                : nullptr;
        if (add == nullptr)
        {
            SaveKit2LogError("the member '" + Utf8(member.name) + "' is no " + generic.definition + " of '" +
                             ClassFullName(elementClass) +
                             (dictionary ? "' to '" + ClassFullName(valueClass) : std::string()) +
                             "'; its stored elements are skipped");
            return nullptr;
        }
        scripting::Exception* thrown = nullptr;
        scripting::Object* collection = scripting::ObjectNewConstructed(klass, &thrown);
        // Stops at the first element that is refused. The elements after it stay unread, and the
        // caller's seek passes over them. `arguments` is 1 for the single-element kinds, so the
        // empty second place is not handed to the method.
        for (std::size_t i = 0; collection != nullptr && thrown == nullptr && i < count; ++i)
        {
            scripting::Object* element[2] = {SaveKit2ReadManaged(handler, m_Reader), nullptr};
            if (dictionary)
                element[1] = SaveKit2ReadManaged(valueHandler, m_Reader);
            scripting::RuntimeInvokeBoxed(add, collection, element, arguments, &thrown);
        }
        if (thrown != nullptr)
        {
            // A crafted record may repeat a dictionary's key.
            SaveKit2LogError("the member '" + Utf8(member.name) +
                             "' refused a stored element; it keeps its value");
            // The half-filled collection is dropped, and because null is returned the member is
            // not set.
            return nullptr;
        }
        return collection;
    }

    SaveKit2AutoSaveManager& m_Manager;
    SaveKit2Reader& m_Reader;
};
} // namespace

// The records are written where the writer stands, with no header or count before them; the end
// marker closes them. The SceneWriter lives only for this call, so the manager's lists must be up
// to date when it starts.
void SaveKit2AutoSaveManager::WriteScene(SaveKit2Writer& writer)
{
    SceneWriter(*this, writer).Write();
}

// The reader must stand at the first record. Objects are matched against the manager's lists as
// they are now, and any made on the way are added to them.
void SaveKit2AutoSaveManager::ReadScene(SaveKit2Reader& reader)
{
    SceneReader(*this, reader).Read();
}

// ---- registration ----

#define SCRIPTING_MEMBERS_DEFINE SaveKit2AutoSaveMember
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSaveMember.members.inc"
// Each of these member tables is included twice, once to define the members and once inside the
// registration block to register them. A member added to a .members.inc file therefore reaches
// both places.
#define SCRIPTING_MEMBERS_DEFINE SaveKit2AutoSave
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSave.members.inc"

SCRIPTING_CLASS(SaveKit2AutoSaveMember, "", "SaveKit2AutoSaveMember", kSaveKit2ImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSaveMember.members.inc"
}

// Sets the type's flags only; no member table is included for this class here.
SCRIPTING_CLASS(SaveKit2AutoSaveComponentMember, "", "SaveKit2AutoSaveComponentMember", kSaveKit2ImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
}

SCRIPTING_CLASS(SaveKit2AutoSave, "", "SaveKit2AutoSave", kSaveKit2ImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSave.members.inc"
}

#define SCRIPTING_MEMBERS_DEFINE SaveKit2PrefabList
#include "Game/Save/Binary/EngineHandlers/SaveKit2PrefabList.members.inc"

SCRIPTING_CLASS(SaveKit2PrefabList, "", "SaveKit2PrefabList", kSaveKit2ImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Binary/EngineHandlers/SaveKit2PrefabList.members.inc"
}

#define SCRIPTING_MEMBERS_DEFINE SaveKit2AutoSaveManager
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSaveManager.members.inc"

SCRIPTING_CLASS(SaveKit2AutoSaveManager, "", "SaveKit2AutoSaveManager", kSaveKit2ImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSaveManager.members.inc"
}
