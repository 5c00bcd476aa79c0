/*
 * Keeps copies of one prefab across runs by writing a count and then one transform per copy to a
 * save file through SaveKit2. On start an existing file is loaded, and each saved index becomes a
 * fresh copy whose transform is read back into it. From then on the list of copies is the shared
 * state: the spawn button appends to it, a pause writes it out, and the delete button destroys the
 * copies and removes the file. Saving and loading build their identifiers with the same helpers,
 * so a copy's list position is its only identity in the file.
 */
#include "Game/Flow/SavedObjectSpawner.h"

#include <string>

#include "Game/Core/GameAssembly.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"
#include "Game/Save/Binary/SaveKit2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::GameObject;
using RazezAraruz::Transform;

void LogError(const std::string& message)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
}

// A copy of the prefab; null (with an error) without one.
GameObject* Copy(GameObject* prefab, RazezAraruz::Vector3 position, RazezAraruz::Quaternion rotation)
{
    if (!RazezAraruz::Object::IsAlive(prefab))
    {
        LogError("The saved object spawner has no prefab.");
        return nullptr;
    }
    return static_cast<GameObject*>(RazezAraruz::Object::Instantiate(prefab, position, rotation));
}

std::string NameOf(RazezAraruz::Object* object)
{
    // Stays empty without a live prefab, so the buttons then show their label alone.
    std::string name;
    if (RazezAraruz::Object::IsAlive(object))
        scripting::StringToUtf8(object->get_name(), name);
    return name;
}
} // namespace

void SavedObjectSpawner::Construct()
{
    m_FileName = scripting::StringNew(kFileName);
    m_Spawned = scripting::List<GameObject*>::New();
}

// An empty name field falls back to kFileName, so the file part of an identifier is never taken
// from an empty field.
std::string SavedObjectSpawner::FileName()
{
    std::string name;
    scripting::StringToUtf8(m_FileName, name);
    return name.empty() ? std::string(kFileName) : name;
}

std::string SavedObjectSpawner::CountIdentifier()
{
    const std::string file = FileName();
    return file + "?tag=" + file + kCountSuffix;
}

// The file name appears twice, as the file and as the start of the tag: for file "a" and index 3
// the result is "a?tag=a", then kSeparator, then "3".
std::string SavedObjectSpawner::ObjectIdentifier(std::int32_t index)
{
    const std::string file = FileName();
    return file + "?tag=" + file + kSeparator + std::to_string(index);
}

std::int32_t SavedObjectSpawner::SpawnedCount()
{
    // A null list counts as zero, so SaveAll then writes a count of 0 and no transforms.
    return m_Spawned != nullptr ? m_Spawned->GetCount() : 0;
}

void SavedObjectSpawner::Start()
{
    if (SaveKit2::Exists(FileName()))
        LoadAll();
}

bool SavedObjectSpawner::LoadAll()
{
    std::int32_t count = 0;
    if (!SaveKit2::Load(CountIdentifier(), count))
    {
        LogError("The saved object spawner could not read its count from '" + FileName() + "'.");
        return false;
    }
    // The count comes from the file and drives the loop below, so it is bounded before anything is
    // instantiated. Zero is valid: nothing is made and the load succeeds.
    if (count < 0 || count > kMaxCount)
    {
        LogError("The saved object spawner's count " + std::to_string(count) + " is outside 0 to " +
                 std::to_string(kMaxCount) + ": nothing is loaded.");
        return false;
    }
    if (!RazezAraruz::Object::IsAlive(m_Prefab))
    {
        LogError("The saved object spawner has no prefab.");
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The origin and the identity rotation are only placeholders, since LoadInto fills in the
        // transform next.
        GameObject* made = Copy(m_Prefab, RazezAraruz::Vector3{0, 0, 0}, RazezAraruz::Quaternion{0, 0, 0, 1});
        if (made == nullptr)
            return false;
        Transform* transform = made->get_transform();
        SaveKit2::LoadInto(ObjectIdentifier(i), transform);
        m_Spawned->Add(made);
    }
    return true;
}

void SavedObjectSpawner::Spawn()
{
    // The point lies within a unit sphere, so scaling by 5 puts the copy at most 5 units from the
    // origin: an x of 0.2 becomes 1.0.
    const RazezAraruz::Vector3 point = RazezAraruz::Random::get_insideUnitSphere();
    GameObject* made = Copy(m_Prefab, RazezAraruz::Vector3{point.x * 5.0f, point.y * 5.0f, point.z * 5.0f},
                            RazezAraruz::Random::get_rotation());
    if (made != nullptr)
        m_Spawned->Add(made);
}

bool SavedObjectSpawner::SaveAll()
{
    const std::int32_t count = SpawnedCount();
    bool saved = SaveKit2::Save(count, CountIdentifier());
    for (std::int32_t i = 0; i < count; ++i)
    {
        GameObject* object = m_Spawned->GetItem(i);
        Transform* transform = RazezAraruz::Object::IsAlive(object) ? object->get_transform() : nullptr;
        if (transform == nullptr)
        {
            LogError("The saved object spawner's object " + std::to_string(i) + " is gone: not saved.");
            saved = false;
            continue;
        }
        // Save stands before the && so that it still runs after an earlier failure; swapped, one
        // failure would skip every later transform.
        saved = SaveKit2::Save(transform, ObjectIdentifier(i)) && saved;
    }
    return saved;
}

void SavedObjectSpawner::DeleteAll()
{
    SaveKit2::Delete(FileName());
    // The list is emptied only after the loop, so indices and count hold still while the objects
    // are destroyed.
    for (std::int32_t i = 0; i < SpawnedCount(); ++i)
    {
        GameObject* object = m_Spawned->GetItem(i);
        if (RazezAraruz::Object::IsAlive(object))
            RazezAraruz::Object::Destroy(object);
    }
    m_Spawned->Clear();
}

void SavedObjectSpawner::OnApplicationPause(bool paused)
{
    if (paused)
        SaveAll();
}

void SavedObjectSpawner::OnGUI()
{
    const std::string name = NameOf(m_Prefab);
    if (RazezAraruz::GUI::Button(RazezAraruz::Rect{10, 10, 250, 100},
                                 scripting::StringNew((std::string(kSpawnLabel) + name).c_str())))
        Spawn();
    // The first button ends at y 110, so starting at 120 leaves a gap of 10.
    if (RazezAraruz::GUI::Button(RazezAraruz::Rect{10, 120, 250, 100},
                                 scripting::StringNew((std::string(kDeleteLabel) + name).c_str())))
        DeleteAll();
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE SavedObjectSpawner
#include "Game/Flow/SavedObjectSpawner.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::SavedObjectSpawner, Game::kGameNamespace, "SavedObjectSpawner", Game::kGameImageName)
{
    using Game::SavedObjectSpawner;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/SavedObjectSpawner.members.inc"
}
