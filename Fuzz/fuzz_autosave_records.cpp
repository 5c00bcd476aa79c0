// Feeds arbitrary bytes to the binary save kit's scene auto-save reader: the scene records read into
// a fixed manager whose scene has registered objects, a rect transform stored through child members
// and a prefab list. None may crash, hang or allocate past what the input could describe; every
// failure is the kit's own error.
// Objects a read made are destroyed, and the registry restored, after each input. A record may move a
// fixed object under one the read made (its parent id names a made object), so the fixed hierarchy is
// put back first: destroying a made object must never take a fixed one with it, or the next input
// would register a destroyed component the collector may already have reclaimed.
//
// Seeds are made by our own writer: with AUTOSAVE_SEED_DIR set, the target writes its seed files into
// that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_autosave_records).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSave.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

using ManagedGameObject = RazezAraruz::GameObject;
using ManagedObject = RazezAraruz::Object;

namespace
{
constexpr const char* kProgram = "fuzz_autosave_records";
SaveKit2AutoSaveManager* g_Manager = nullptr;
std::vector<SaveKit2AutoSave*> g_Registered;
std::set<std::int32_t> g_Fixed;
// Each fixed game object's instance id and its parent's (0 for a root), as the scene was made.
std::vector<std::pair<std::int32_t, std::int32_t>> g_FixedParents;

ManagedGameObject* Wrap(::GameObject* native)
{
    return static_cast<ManagedGameObject*>(ManagedObjectForNative(native));
}

SaveKit2AutoSave* Marked(const char* name, ManagedGameObject* parent, const char* prefabId)
{
    ManagedGameObject* object = Wrap(levelfuzz::NewGameObject(name, true));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    SaveKit2AutoSave* autoSave = SaveKit2AutoSave::Create(object, RazezAraruz::Color{}, false, true, "");
    autoSave->SetSaveObject(true);
    if (prefabId != nullptr)
        autoSave->prefabId = scripting::StringNew(prefabId);
    return autoSave;
}

void MakeScene()
{
    // Tags are read and written by name: the player's tag manager with the built-in tags.
    auto* tags = static_cast<TagManager*>(ProduceObjectFromType(nullptr, TagManager::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
    if (tags == nullptr)
        levelfuzz::Fail(kProgram, "no tag manager");
    tags->Reset();
    SetManagerInContext(kManagerTagManager, tags);
    ::GameObject* holder = levelfuzz::NewGameObject("manager", true);
    MonoBehaviour* behaviour =
        holder != nullptr ? levelfuzz::AddScript(*holder, SaveKit2AutoSaveManager::ManagedClass()) : nullptr;
    if (behaviour == nullptr)
        levelfuzz::Fail(kProgram, "no manager");
    g_Manager = static_cast<SaveKit2AutoSaveManager*>(behaviour->GetInstance());
    SaveKit2AutoSave* level = Marked("level", nullptr, nullptr);
    SaveKit2AutoSave* panel = Marked("panel", level->get_gameObject(), nullptr);
    auto* rect = static_cast<RazezAraruz::RectTransform*>(panel->get_gameObject()->AddComponent(
        ManagedObject::TypeOf(RazezAraruz::RectTransform::ManagedClass())));
    if (rect == nullptr)
        levelfuzz::Fail(kProgram, "no rect transform");
    panel->transform = rect;
    // The panel's rect transform stored through child members (fixed ids, so that seeds made in one
    // run reach them in another): the anchored position's x field and the pivot property.
    panel->id = scripting::StringNew("panel");
    SaveKit2AutoSaveComponentMember* component = SaveKit2AutoSaveComponentMember::New(rect, panel);
    component->id = scripting::StringNew("rect");
    panel->AddComponentMember(component);
    auto child =
        [&](const char* id, const char* name, const char* type, bool property, SaveKit2AutoSaveMember* parent)
    {
        SaveKit2AutoSaveMember* member = SaveKit2AutoSaveMember::New(name, type, property, panel, parent);
        member->id = scripting::StringNew(id);
        member->SetSave(true);
        panel->AddMember(member);
        parent->childIds->Add(member->id);
        return member;
    };
    child("anchored.x", "x", "System.Single", false,
          child("anchored", "anchoredPosition", "RazezAraruz.Vector2", true, component));
    child("pivot", "pivot", "RazezAraruz.Vector2", true, component);
    SaveKit2AutoSave* coin = Marked("coin", nullptr, "coin");
    Marked("gem", coin->get_gameObject(), "gem");
    SaveKit2AutoSave* prefab = Marked("coin prefab", nullptr, "coin");
    prefab->SetSaveObject(false);
    ::GameObject* lists = levelfuzz::NewGameObject("prefabs", true);
    MonoBehaviour* listBehaviour = levelfuzz::AddScript(*lists, SaveKit2PrefabList::ManagedClass());
    auto* list = static_cast<SaveKit2PrefabList*>(listBehaviour->GetInstance());
    list->prefabs = scripting::ArrayNew(SaveKit2AutoSave::ManagedClass(), 1, nullptr);
    scripting::ArraySetReference(list->prefabs, 0, prefab);
    g_Manager->prefabList = list;
    g_Registered = {level, panel, coin};
}

void RegisterFixed()
{
    g_Manager->m_Ids = scripting::List<scripting::String*>::New();
    g_Manager->m_ById = scripting::List<SaveKit2AutoSave*>::New();
    g_Manager->m_Transforms = scripting::List<RazezAraruz::Transform*>::New();
    g_Manager->m_ByTransform = scripting::List<SaveKit2AutoSave*>::New();
    for (SaveKit2AutoSave* object : g_Registered)
        g_Manager->Register(object, object->Id());
}

std::vector<std::int32_t> LiveObjects()
{
    std::vector<std::int32_t> ids;
    scripting::Array* objects = RazezAraruz::Resources::FindObjectsOfTypeAll(
        ManagedObject::TypeOf(ManagedGameObject::ManagedClass()));
    for (std::size_t i = 0; i < scripting::ArrayLength(objects); ++i)
        ids.push_back(static_cast<ManagedObject*>(scripting::ArrayGetReference(objects, i))->GetInstanceID());
    return ids;
}

RazezAraruz::Transform* TransformOf(std::int32_t id)
{
    auto* object = static_cast<ManagedGameObject*>(ManagedObject::FindObjectFromInstanceID(id));
    return object != nullptr ? object->get_transform() : nullptr;
}

void RecordFixedParents()
{
    for (std::int32_t id : g_Fixed)
        if (RazezAraruz::Transform* transform = TransformOf(id))
        {
            RazezAraruz::Transform* parent = transform->get_parent();
            g_FixedParents.emplace_back(id,
                                        parent != nullptr ? parent->get_gameObject()->GetInstanceID() : 0);
        }
}

void RestoreFixedParents()
{
    for (const auto& [id, parentId] : g_FixedParents)
    {
        RazezAraruz::Transform* transform = TransformOf(id);
        if (transform == nullptr)
            levelfuzz::Fail(kProgram, "a fixed object was destroyed by a read");
        RazezAraruz::Transform* parent = parentId != 0 ? TransformOf(parentId) : nullptr;
        if (transform->get_parent() != parent)
            transform->SetParent(parent, false);
    }
}

void ReadScene(const std::vector<std::uint8_t>& bytes)
{
    try
    {
        SaveKit2Reader reader(bytes, SaveKit2Settings(SaveKit2Location::kMemory));
        std::any target(g_Manager);
        SaveKit2Type::TypeFor<SaveKit2AutoSaveManager*>()->Fill(reader, target);
    }
    catch (const SaveKit2Exception&)
    {
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
    }
    RestoreFixedParents();
    for (std::int32_t id : LiveObjects())
        if (g_Fixed.count(id) == 0)
            if (ManagedObject* made = ManagedObject::FindObjectFromInstanceID(id))
                ManagedObject::DestroyImmediate(made);
    for (std::int32_t id : g_Fixed)
        if (ManagedObject::FindObjectFromInstanceID(id) == nullptr)
            levelfuzz::Fail(kProgram, "a fixed object was destroyed with the objects a read made");
    RegisterFixed();
}

void WriteSeeds(const char* folder)
{
    auto seed = [&](const char* name, const std::function<void()>& prepare)
    {
        prepare();
        SaveKit2Writer writer{SaveKit2Settings(SaveKit2Location::kMemory)};
        writer.WriteValue(g_Manager);
        const std::vector<std::uint8_t> bytes = writer.Bytes();
        FILE* file = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            levelfuzz::Fail(kProgram, "a seed could not be written");
        std::fclose(file);
    };
    seed("scene", [] {});
    seed("members",
         []
         {
             g_Registered[0]->activeMember->SetSave(true);
             g_Registered[0]->nameMember->SetSave(true);
         });
    seed("children", [] { g_Registered[1]->componentMembers->GetItem(0)->SetSave(true); });
    seed("empty", [] { g_Manager->m_Transforms = scripting::List<RazezAraruz::Transform*>::New(); });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    levelfuzz::StartGameEngine(kProgram);
    SaveKit2TypeRegistry::Init();
    MakeScene();
    RegisterFixed();
    for (std::int32_t id : LiveObjects())
        g_Fixed.insert(id);
    RecordFixedParents();
    FuzzWriteSeedsIfAsked("AUTOSAVE_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadScene(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
