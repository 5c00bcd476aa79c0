/*
 * Ties the JSON save code to the engine's managed objects. Settings travel between the native
 * SaveKit3Settings and a managed object of integer codes, and every code is checked on the way
 * back before it becomes an enum. The auto-save manager snapshots the auto-save components in
 * Awake, and its later Load and Save work from that snapshot under one key. The prefab marker
 * keeps two parallel arrays that pair objects with local ids and translates those to and from the
 * reference manager's ids. The engine services fetch text, audio and the default settings, with
 * the resource loads run through a guard that turns managed exceptions into a logged failure.
 */
#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"

#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/SaveKit3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Runtime/Logging/LogAssert.h"
#include "ScriptingRuntime/Cryptography.h"
#include "ScriptingRuntime/Guid.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

#include <string>

using RazezAraruz::GameObject;

namespace
{
std::string TextOf(const scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// Both ends count as valid, so this works only while the enum's values run without gaps from first
// to last. An enumerator added after the one passed as last is rejected until the call in
// ToSettings names it.
template <typename Enum>
bool CodeInRange(std::int32_t code, Enum first, Enum last)
{
    return code >= static_cast<std::int32_t>(first) && code <= static_cast<std::int32_t>(last);
}

// A fresh GUID in its hyphenated text (random, version 4); empty when the kernel gives no bytes.
std::string NewGuidText()
{
    scripting::Guid guid{};
    if (!scripting::crypto::RandomBytes(guid.m_Bytes, sizeof guid.m_Bytes))
        return std::string();
    // Overwrites the high four bits with 4 and keeps the low four: 0xA7 becomes 0x07, then 0x47.
    guid.m_Bytes[6] = static_cast<std::uint8_t>((guid.m_Bytes[6] & 0x0f) | 0x40);
    // Forces the top two bits to 10, the standard GUID variant, and keeps the other six: 0xF5
    // becomes 0x35, then 0xB5.
    guid.m_Bytes[8] = static_cast<std::uint8_t>((guid.m_Bytes[8] & 0x3f) | 0x80);
    return scripting::GuidToText(guid, true);
}

// Runs a managed engine call; a managed exception it raises is logged and answers false.
template <typename Call>
bool Managed(const char* what, Call&& call)
{
    // Only the managed wrapper is caught; a native C++ exception still passes through to the
    // caller. When the call throws, a variable it was meant to assign keeps its earlier value,
    // which is why callers start theirs at null.
    try
    {
        call();
        return true;
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        ErrorStringMsg("JSON save: the engine refused %s", what);
        return false;
    }
}
} // namespace

// ---- settings ----

void SaveKit3SerializableSettings::Construct()
{
    // Starts from the built-in values, not from the defaults object in the resources, whose
    // component itself holds an object of this type.
    const SaveKit3Settings defaults = SaveKit3Settings::BuiltInDefaults();
    location = static_cast<std::int32_t>(defaults.location);
    path = scripting::StringNew(defaults.path.c_str());
    encryptionType = static_cast<std::int32_t>(defaults.encryptionType);
    encryptionPassword = scripting::StringNew("");
    directory = static_cast<std::int32_t>(defaults.directory);
    format = static_cast<std::int32_t>(defaults.format);
    bufferSize = defaults.bufferSize;
    memberDiscoveryFlag = defaults.memberDiscoveryFlag;
    memberReferenceMode = static_cast<std::int32_t>(defaults.memberReferenceMode);
}

// Writes the same nine fields as Construct, so no value in the new object depends on what the
// allocation left there. A field added to the type has to be added in Construct, here and in
// ToSettings.
SaveKit3SerializableSettings* SaveKit3SerializableSettings::New(const SaveKit3Settings& settings)
{
    auto* object = static_cast<SaveKit3SerializableSettings*>(scripting::ObjectNew(ManagedClass()));
    object->location = static_cast<std::int32_t>(settings.location);
    object->path = scripting::StringNew(settings.path.c_str());
    object->encryptionType = static_cast<std::int32_t>(settings.encryptionType);
    object->encryptionPassword = scripting::StringNew(settings.encryptionPassword.c_str());
    object->directory = static_cast<std::int32_t>(settings.directory);
    object->format = static_cast<std::int32_t>(settings.format);
    object->bufferSize = settings.bufferSize;
    object->memberDiscoveryFlag = settings.memberDiscoveryFlag;
    object->memberReferenceMode = static_cast<std::int32_t>(settings.memberReferenceMode);
    return object;
}

// The checks form one chain, so the first bad field alone is reported. The error is a fragment
// that callers append to "name an unknown": a bufferSize of -1 gives "buffer size -1". On failure,
// out keeps what it held before.
bool SaveKit3SerializableSettings::ToSettings(SaveKit3Settings& out, std::string& error) const
{
    error.clear();
    if (!CodeInRange(location, SaveKit3Location::kFile, SaveKit3Location::kResources))
        error = "location " + std::to_string(location);
    else if (!CodeInRange(encryptionType, SaveKit3EncryptionType::kNone, SaveKit3EncryptionType::kAes))
        error = "encryption type " + std::to_string(encryptionType);
    else if (!CodeInRange(directory, SaveKit3Directory::kPersistentDataPath, SaveKit3Directory::kDataPath))
        error = "base folder " + std::to_string(directory);
    else if (format != static_cast<std::int32_t>(SaveKit3Format::kJson))
        error = "format " + std::to_string(format);
    else if (!CodeInRange(memberReferenceMode, SaveKit3ReferenceMode::kByRef,
                          SaveKit3ReferenceMode::kByRefAndValue))
        error = "member reference mode " + std::to_string(memberReferenceMode);
    else if (bufferSize < 0)
        error = "buffer size " + std::to_string(bufferSize);
    // Must come before the casts below, which turn the raw codes into enums without any further
    // check.
    if (!error.empty())
        return false;
    SaveKit3Settings settings(false);
    settings.location = static_cast<SaveKit3Location>(location);
    settings.path = TextOf(path);
    settings.encryptionType = static_cast<SaveKit3EncryptionType>(encryptionType);
    settings.encryptionPassword = TextOf(encryptionPassword);
    settings.directory = static_cast<SaveKit3Directory>(directory);
    settings.format = SaveKit3Format::kJson;
    settings.bufferSize = bufferSize;
    settings.memberDiscoveryFlag = memberDiscoveryFlag;
    settings.memberReferenceMode = static_cast<SaveKit3ReferenceMode>(memberReferenceMode);
    // The caller's object is assigned in one step, after every field has been converted.
    out = settings;
    return true;
}

// ---- auto-save ----

void SaveKit3AutoSave::Construct()
{
    saveChildren = true;
    extraFlag = true;
    extraReference = nullptr;
}

void SaveKit3AutoSaveMgr::Construct()
{
    // Load looks under the same key that Save writes, so data saved under one key is reached again
    // only by a manager that carries that key.
    key = scripting::StringNew(NewGuidText().c_str());
    // With these two defaults, loading happens in Awake and saving in OnApplicationQuit, since
    // each handler compares its own event field with this one shared code.
    saveEvent = static_cast<std::int32_t>(SaveKit3AutoSaveEvent::kOnAwakeOrQuit);
    loadEvent = static_cast<std::int32_t>(SaveKit3AutoSaveEvent::kOnAwakeOrQuit);
    settings = nullptr;
    autoSaves = nullptr;
}

// Replaces the whole array with a new snapshot. Components created afterwards take no part in Save
// until this runs again.
void SaveKit3AutoSaveMgr::Collect()
{
    autoSaves = RazezAraruz::Resources::FindObjectsOfTypeAll<SaveKit3AutoSave>();
}

// No settings object means default-constructed settings and success; a settings object with a bad
// code is logged and gives false, and the caller then stops before touching storage.
bool SaveKit3AutoSaveMgr::TargetSettings(SaveKit3Settings& out) const
{
    if (settings == nullptr)
    {
        out = SaveKit3Settings();
        return true;
    }
    std::string error;
    if (settings->ToSettings(out, error))
        return true;
    ErrorStringMsg("JSON save: the auto-save settings name an unknown %s", error.c_str());
    return false;
}

bool SaveKit3AutoSaveMgr::Save()
{
    // An empty snapshot counts as success and writes nothing, so data already stored under the key
    // stays as it is.
    const std::size_t count = scripting::ArrayLength(autoSaves);
    if (count == 0)
        return true;
    SaveKit3Settings target(false);
    if (!TargetSettings(target))
        return false;
    std::vector<GameObject*> objects;
    // The count is an upper bound, because components destroyed since the snapshot are skipped
    // below.
    objects.reserve(count);
    // Gathering is all or nothing: if one component's game object raises a managed exception, the
    // walk ends, gathered is false, and the && below skips the save instead of storing a partial
    // list.
    bool gathered = Managed("an auto-saved object",
                            [&]
                            {
                                for (std::size_t i = 0; i < count; ++i)
                                    if (auto* component = static_cast<SaveKit3AutoSave*>(
                                            scripting::ArrayGetReference(autoSaves, i));
                                        RazezAraruz::Object::IsAlive(component))
                                        objects.push_back(component->get_gameObject());
                            });
    // The objects are reachable from `autoSaves` while the save runs, so the collector keeps them.
    return gathered && SaveKit3::Save(TextOf(key), objects, target);
}

bool SaveKit3AutoSaveMgr::Load()
{
    if (scripting::ArrayLength(autoSaves) == 0)
        return true;
    SaveKit3Settings target(false);
    if (!TargetSettings(target))
        return false;
    // A missing target or key loads nothing; reading the objects finds or makes each through its
    // reference header.
    SaveKit3::LoadOr(TextOf(key), std::vector<GameObject*>(), target);
    // The list LoadOr returns is dropped, so the last recorded error is the only sign of the
    // outcome. It has to be read before any other save call can replace it.
    return SaveKit3LastError().kind == SaveKit3ErrorKind::kNone;
}

void SaveKit3AutoSaveMgr::Awake()
{
    // Has to come before Load, which returns early when the snapshot is empty.
    Collect();
    if (loadEvent == static_cast<std::int32_t>(SaveKit3AutoSaveEvent::kOnAwakeOrQuit))
        Load();
}

void SaveKit3AutoSaveMgr::Start()
{
    // The engine runs Awake before Start, so the snapshot is already filled here. Only one of the
    // two handlers loads, because loadEvent holds a single code.
    if (loadEvent == static_cast<std::int32_t>(SaveKit3AutoSaveEvent::kOnStart))
        Load();
}

void SaveKit3AutoSaveMgr::OnApplicationQuit()
{
    if (saveEvent == static_cast<std::int32_t>(SaveKit3AutoSaveEvent::kOnAwakeOrQuit))
        Save();
}

// ---- prefab marker ----

void SaveKit3Prefab::AddLocalReference(RazezAraruz::Object* object, std::int64_t localId)
{
    // Updates an id in place or grows both arrays by one. With objects A, B and ids 10, 20, adding
    // B with 25 gives ids 10, 25; adding C with 30 then gives A, B, C and 10, 25, 30. The search
    // stops at the shorter array because a match writes into localIds at the same index.
    const std::size_t count = scripting::ArrayLength(localObjects);
    for (std::size_t i = 0; i < count && i < scripting::ArrayLength(localIds); ++i)
        if (scripting::ArrayGetReference(localObjects, i) == object)
        {
            scripting::ArrayData<std::int64_t>(localIds)[i] = localId;
            return;
        }
    // Managed arrays have a fixed length, so growing means allocating a new pair and copying.
    scripting::Array* objects = scripting::ArrayNew(RazezAraruz::Object::ManagedClass(),
                                                    static_cast<std::intptr_t>(count + 1), nullptr);
    scripting::Array* ids =
        scripting::ArrayNew(scripting::Int64Class(), static_cast<std::intptr_t>(count + 1), nullptr);
    for (std::size_t i = 0; i < count; ++i)
    {
        scripting::ArraySetReference(objects, i, scripting::ArrayGetReference(localObjects, i));
        // An object that had no id at its index gets 0, which keeps the two new arrays equal in
        // length.
        scripting::ArrayData<std::int64_t>(ids)[i] =
            i < scripting::ArrayLength(localIds) ? scripting::ArrayData<std::int64_t>(localIds)[i] : 0;
    }
    scripting::ArraySetReference(objects, count, object);
    scripting::ArrayData<std::int64_t>(ids)[count] = localId;
    // The fields are switched only after both new arrays are complete, so they change as a
    // matching pair.
    localObjects = objects;
    localIds = ids;
}

// Visits in index order and passes the object's instance id, not its pointer, together with its
// local id. Destroyed objects are skipped without shifting the pairing of the rest.
template <typename Visit>
void SaveKit3Prefab::ForEachLocalReference(Visit&& visit) const
{
    // A table whose arrays differ in length (damaged data) pairs only what both hold.
    const std::size_t count =
        std::min(scripting::ArrayLength(localObjects), scripting::ArrayLength(localIds));
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* object = static_cast<RazezAraruz::Object*>(scripting::ArrayGetReference(localObjects, i));
        if (RazezAraruz::Object::IsAlive(object))
            visit(object->GetInstanceID(), scripting::ArrayData<std::int64_t>(localIds)[i]);
    }
}

// Each pair is the local id first, then the id the manager returns for that object;
// ApplyReferences reads pairs in the same order. Without a current manager the list is empty.
std::vector<std::pair<std::int64_t, std::int64_t>> SaveKit3Prefab::GetReferences() const
{
    std::vector<std::pair<std::int64_t, std::int64_t>> references;
    if (SaveKit3References* manager = SaveKit3References::Current())
        ForEachLocalReference([&](SaveKit3ObjectId object, std::int64_t localId)
                              { references.emplace_back(localId, manager->Add(object)); });
    return references;
}

// The reverse of GetReferences, for another object with the same local ids. If the mapping holds
// the pair 7, 9001 and this marker pairs its own child with 7, that child is registered under
// 9001.
void SaveKit3Prefab::ApplyReferences(const std::vector<std::pair<std::int64_t, std::int64_t>>& mapping) const
{
    SaveKit3References* manager = SaveKit3References::Current();
    if (manager == nullptr)
        return;
    ForEachLocalReference(
        [&](SaveKit3ObjectId object, std::int64_t localId)
        {
            // The first pair with a matching local id wins, and an object with no match is not
            // registered.
            for (const auto& [local, mapped] : mapping)
                if (local == localId)
                {
                    manager->Add(object, mapped);
                    // Leaves only the lambda, so the walk goes on with the next object.
                    return;
                }
        });
}

// ---- engine services ----

bool SaveKit3EngineServices::LoadTextAsset(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    // Cleared first so that every failing return leaves the output empty.
    bytes.clear();
    RazezAraruz::TextAsset* asset = nullptr;
    if (!Managed("a text asset load",
                 [&] {
                     asset = RazezAraruz::Resources::Load<RazezAraruz::TextAsset>(
                         scripting::StringNew(path.c_str()));
                 }))
        return false;
    // Catches a load that raised nothing but also found nothing.
    if (!RazezAraruz::Object::IsAlive(asset))
        return false;
    scripting::Array* data = nullptr;
    if (!Managed("a text asset's bytes", [&] { data = asset->get_bytes(); }))
        return false;
    const std::size_t length = scripting::ArrayLength(data);
    // An asset with no bytes is still a success: first and first + 0 are both null, and the assign
    // leaves an empty vector.
    const auto* first = length == 0 ? nullptr : scripting::ArrayData<std::uint8_t>(data);
    bytes.assign(first, first + length);
    return true;
}

SaveKit3AudioDownload SaveKit3EngineServices::DownloadAudioClip(const std::string& url)
{
    SaveKit3AudioDownload result;
    result.available = true;
    RazezAraruz::WWW* www = RazezAraruz::WWW::New(scripting::StringNew(url.c_str()));
    // There is no polling or later retry: a request that is not complete at this point is disposed
    // and reported as an error.
    if (!www->WaitForCompletionIfLocal())
    {
        result.error = "the download of '" + url + "' did not complete";
        www->Dispose();
        return result;
    }
    if (scripting::String* error = www->get_error())
        scripting::StringToUtf8(error, result.error);
    // A clip is built only when no error text was read, so a result never carries both.
    if (result.error.empty() && www->m_Request != nullptr)
        result.clip = RazezAraruz::Networking::WebRequestWWW::s_InternalCreateAudioClipUsingDH(
            www->m_Request->get_downloadHandler(), scripting::StringNew(url.c_str()), false, false, 0);
    // Comes after the clip is created, because that step still reads the request's download
    // handler.
    www->Dispose();
    return result;
}

// Really loads the resource, of whatever type, to learn whether it is there. The guard's answer
// can be ignored: after an exception found is still null, so a failed load and a missing resource
// both give false.
bool SaveKit3EngineServices::ResourceExists(const std::string& path)
{
    RazezAraruz::Object* found = nullptr;
    Managed("a resource load",
            [&] { found = RazezAraruz::Resources::Load(scripting::StringNew(path.c_str())); });
    return RazezAraruz::Object::IsAlive(found);
}

bool SaveKit3EngineServices::LoadDefaults(SaveKit3Settings& defaults)
{
    GameObject* object = nullptr;
    // The result is not checked here because a failure leaves object null, which the next test
    // handles. A raised exception is therefore logged twice, once by the guard and once below.
    Managed("the save defaults object's load",
            [&] {
                object = RazezAraruz::Resources::Load<GameObject>(
                    scripting::StringNew(kSaveKit3DefaultsResourcePath));
            });
    if (!RazezAraruz::Object::IsAlive(object))
    {
        ErrorStringMsg("JSON save: the save defaults object '%s' is missing from the resources",
                       kSaveKit3DefaultsResourcePath);
        return false;
    }
    SaveKit3DefaultSettings* component = nullptr;
    Managed("the save defaults component",
            [&] { component = object->GetComponent<SaveKit3DefaultSettings>(); });
    // The order matters: settings may be read only once the component is known to be alive.
    if (!RazezAraruz::Object::IsAlive(component) || component->settings == nullptr)
    {
        ErrorStringMsg("JSON save: the save defaults object '%s' carries no save settings",
                       kSaveKit3DefaultsResourcePath);
        return false;
    }
    std::string error;
    // A bad code leaves the caller's defaults unchanged, since ToSettings assigns its output only
    // on success.
    if (!component->settings->ToSettings(defaults, error))
    {
        ErrorStringMsg("JSON save: the save defaults name an unknown %s", error.c_str());
        return false;
    }
    return true;
}

// ---- registration ----

#define SCRIPTING_MEMBERS_DEFINE SaveKit3SerializableSettings
#include "Game/Save/Json/EngineTypes/SaveKit3SerializableSettings.members.inc"

// The member list is included twice, first to define the members and then, inside this body, to
// register them, so a change to the list reaches both places.
SCRIPTING_CLASS(SaveKit3SerializableSettings, "", "SaveKit3SerializableSettings", kSaveKit3ImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/SaveKit3SerializableSettings.members.inc"
}

// The same macro is defined again with another class name, which relies on the included list to
// undefine it after use.
#define SCRIPTING_MEMBERS_DEFINE SaveKit3DefaultSettings
#include "Game/Save/Json/EngineTypes/SaveKit3DefaultSettings.members.inc"

SCRIPTING_CLASS(SaveKit3DefaultSettings, "", "SaveKit3DefaultSettings", kSaveKit3ImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/SaveKit3DefaultSettings.members.inc"
}

#define SCRIPTING_MEMBERS_DEFINE SaveKit3AutoSave
#include "Game/Save/Json/EngineTypes/SaveKit3AutoSave.members.inc"

SCRIPTING_CLASS(SaveKit3AutoSave, "", "SaveKit3AutoSave", kSaveKit3ImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/SaveKit3AutoSave.members.inc"
}

// The empty body registers the class under its name without any members or flags.
SCRIPTING_CLASS(SaveKit3MarkerA, "", "SaveKit3MarkerA", kSaveKit3ImageName)
{
}
SCRIPTING_CLASS(SaveKit3MarkerB, "", "SaveKit3MarkerB", kSaveKit3ImageName) {}

#define SCRIPTING_MEMBERS_DEFINE SaveKit3AutoSaveMgr
#include "Game/Save/Json/EngineTypes/SaveKit3AutoSaveMgr.members.inc"

SCRIPTING_CLASS(SaveKit3AutoSaveMgr, "", "SaveKit3AutoSaveMgr", kSaveKit3ImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/SaveKit3AutoSaveMgr.members.inc"
}

#define SCRIPTING_MEMBERS_DEFINE SaveKit3Prefab
#include "Game/Save/Json/EngineTypes/SaveKit3Prefab.members.inc"

SCRIPTING_CLASS(SaveKit3Prefab, "", "SaveKit3Prefab", kSaveKit3ImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/SaveKit3Prefab.members.inc"
}
