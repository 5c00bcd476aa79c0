#include "Game/Save/Json/EngineTypes/SaveKit3ReferenceManager.h"

#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

#include <string>

namespace
{
using RazezAraruz::Object;

// The current manager, held so the collector keeps it (and its table) while it is current.
scripting::GCHandle g_CurrentHandle = scripting::kInvalidGCHandle;

SaveKit3ReferenceManager* HeldManager()
{
    return static_cast<SaveKit3ReferenceManager*>(scripting::GCHandleGetTarget(g_CurrentHandle));
}

void ForgetCurrent()
{
    if (SaveKit3ReferenceManager* held = HeldManager())
        if (held->m_References != nullptr &&
            SaveKit3References::CurrentIfSet() == static_cast<SaveKit3References*>(held->m_References))
            SaveKit3References::SetCurrent(nullptr);
    if (g_CurrentHandle != scripting::kInvalidGCHandle)
        scripting::GCHandleFree(g_CurrentHandle);
    g_CurrentHandle = scripting::kInvalidGCHandle;
}

void MakeCurrent(SaveKit3ReferenceManager* manager)
{
    ForgetCurrent();
    g_CurrentHandle = scripting::GCHandleNew(manager, false);
    SaveKit3References::SetCurrent(&manager->References());
}

// The scene's one manager, or null; two or more raise kInvalidOperation.
SaveKit3ReferenceManager* SearchScene()
{
    scripting::Array* found = Object::FindObjectsOfType<SaveKit3ReferenceManager>();
    const std::size_t count = found == nullptr ? 0 : scripting::ArrayLength(found);
    if (count > 1)
        SaveKit3Raise(SaveKit3ErrorKind::kInvalidOperation, kSaveKit3TwoReferenceManagersMessage);
    return count == 0 ? nullptr
                      : static_cast<SaveKit3ReferenceManager*>(scripting::ArrayGetReference(found, 0));
}

SaveKit3ObjectId IdOf(Object* object)
{
    return Object::IsAlive(object) ? object->GetInstanceID() : 0;
}

SaveKit3References* FindCurrentTable()
{
    SaveKit3ReferenceManager* manager = SaveKit3ReferenceManager::Current();
    return manager != nullptr ? &manager->References() : nullptr;
}
} // namespace

SaveKit3ReferenceManager* SaveKit3ReferenceManager::Current()
{
    SaveKit3ReferenceManager* manager = HeldManager();
    if (manager != nullptr && !Object::IsAlive(manager))
    {
        // Destroyed without its OnDestroy (never woken): no longer the scene's.
        ForgetCurrent();
        manager = nullptr;
    }
    if (manager == nullptr && SaveKit3References::CurrentIfSet() == nullptr)
    {
        manager = SearchScene();
        if (manager != nullptr)
            MakeCurrent(manager);
    }
    return manager;
}

SaveKit3References& SaveKit3ReferenceManager::References()
{
    if (m_References == nullptr)
        m_References = new SaveKit3References();
    return *static_cast<SaveKit3References*>(m_References);
}

std::int64_t SaveKit3ReferenceManager::Add(Object* object)
{
    return References().Add(IdOf(object));
}

void SaveKit3ReferenceManager::Add(Object* object, std::int64_t id)
{
    References().Add(IdOf(object), id);
}

std::int64_t SaveKit3ReferenceManager::GetId(Object* object)
{
    return References().GetId(IdOf(object));
}

Object* SaveKit3ReferenceManager::GetObject(std::int64_t id)
{
    const SaveKit3ObjectId object = References().GetObject(id);
    return object == 0 ? nullptr : Object::FindObjectFromInstanceID(object);
}

bool SaveKit3ReferenceManager::Remove(Object* object)
{
    return References().Remove(IdOf(object));
}

bool SaveKit3ReferenceManager::Remove(std::int64_t id)
{
    return References().RemoveId(id);
}

bool SaveKit3ReferenceManager::Contains(Object* object)
{
    return References().Contains(IdOf(object));
}

bool SaveKit3ReferenceManager::Contains(std::int64_t id)
{
    return References().ContainsId(id);
}

bool SaveKit3ReferenceManager::HasReferences()
{
    return References().HasReferences();
}

void SaveKit3ReferenceManager::Merge(SaveKit3ReferenceManager* other)
{
    if (other != nullptr && other != this)
        References().Merge(other->References());
}

std::int64_t SaveKit3ReferenceManager::NewRefId()
{
    return SaveKit3References::NewRefId();
}

void SaveKit3ReferenceManager::AddReferenceSet(SaveKit3LocalReferenceSet* set)
{
    if (set == nullptr)
        return;
    if (referenceSets == nullptr)
        referenceSets = scripting::List<SaveKit3LocalReferenceSet*>::New();
    if (!referenceSets->Contains(set))
        referenceSets->Add(set);
}

SaveKit3LocalReferenceSet* SaveKit3ReferenceManager::GetReferenceSet(std::int64_t setId)
{
    for (std::int32_t i = 0; referenceSets != nullptr && i < referenceSets->GetCount(); ++i)
        if (SaveKit3LocalReferenceSet* set = referenceSets->GetItem(i); set != nullptr && set->setId == setId)
            return set;
    return nullptr;
}

std::int64_t SaveKit3ReferenceManager::GetReferenceSetId(SaveKit3LocalReferenceSet* set)
{
    return set != nullptr && referenceSets != nullptr && referenceSets->Contains(set) ? set->setId
                                                                                      : kSaveKit3NoRefId;
}

void SaveKit3ReferenceManager::Start()
{
    SaveKit3ReferenceManager* current = HeldManager();
    if (current == nullptr || current == this || !Object::IsAlive(current))
    {
        MakeCurrent(this);
        return;
    }
    try
    {
        current->Merge(this);
    }
    catch (const SaveKit3Exception& error)
    {
        // An engine callback: the conflict is logged, and this manager goes all the same.
        SaveKit3ReportError(error.Kind(), error.Message());
    }
    RazezAraruz::GameObject* holder = get_gameObject();
    std::string name;
    if (Object::IsAlive(holder))
        scripting::StringToUtf8(holder->get_name(), name);
    if (name.find(kSaveKit3ReferenceManagerObjectName) != std::string::npos)
        Object::Destroy(holder);
    else
        Object::Destroy(this);
}

void SaveKit3ReferenceManager::OnDestroy()
{
    if (HeldManager() == this)
        ForgetCurrent();
}

void SaveKit3ReferenceManager::Finalize()
{
    if (HeldManager() == this)
        ForgetCurrent();
    delete static_cast<SaveKit3References*>(m_References);
    m_References = nullptr;
}

void SaveKit3LocalReferenceSet::Construct()
{
    setId = SaveKit3References::NewRefId();
}

SaveKit3LocalReferences& SaveKit3LocalReferenceSet::LocalRefs()
{
    if (m_LocalRefs == nullptr)
        m_LocalRefs = new SaveKit3LocalReferences(setId);
    return *static_cast<SaveKit3LocalReferences*>(m_LocalRefs);
}

std::int64_t SaveKit3LocalReferenceSet::Get(Object* object)
{
    return LocalRefs().Get(IdOf(object));
}

std::int64_t SaveKit3LocalReferenceSet::GetOrAdd(Object* object)
{
    return Object::IsAlive(object) ? LocalRefs().GetOrAdd(IdOf(object)) : kSaveKit3NoRefId;
}

std::vector<std::pair<std::int64_t, std::int64_t>> SaveKit3LocalReferenceSet::GetReferences()
{
    return LocalRefs().GetReferences(); // the kit's current table: the scene's manager's
}

void SaveKit3LocalReferenceSet::ApplyReferences(
    const std::vector<std::pair<std::int64_t, std::int64_t>>& mapping)
{
    LocalRefs().ApplyReferences(mapping);
}

void SaveKit3LocalReferenceSet::Start()
{
    try
    {
        LocalRefs().Start(); // may search the scene for its manager
    }
    catch (const SaveKit3Exception& error)
    {
        SaveKit3ReportError(error.Kind(), error.Message());
    }
}

void SaveKit3LocalReferenceSet::Finalize()
{
    delete static_cast<SaveKit3LocalReferences*>(m_LocalRefs);
    m_LocalRefs = nullptr;
}

void SaveKit3InstallReferenceManagerSearch()
{
    SaveKit3References::SetFinder(&FindCurrentTable);
}

#define SCRIPTING_MEMBERS_DEFINE SaveKit3ReferenceManager
#include "Game/Save/Json/EngineTypes/SaveKit3ReferenceManager.members.inc"

SCRIPTING_CLASS(SaveKit3ReferenceManager, "", "SaveKit3ReferenceManager", kSaveKit3ImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/SaveKit3ReferenceManager.members.inc"
}

SCRIPTING_CLASS(SaveKit3SceneReferenceManager, "", "SaveKit3SceneReferenceManager", kSaveKit3ImageName)
{
}

#define SCRIPTING_MEMBERS_DEFINE SaveKit3LocalReferenceSet
#include "Game/Save/Json/EngineTypes/SaveKit3LocalReferenceSet.members.inc"

SCRIPTING_CLASS(SaveKit3LocalReferenceSet, "", "SaveKit3LocalReferenceSet", kSaveKit3ImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/SaveKit3LocalReferenceSet.members.inc"
}
