/*
 * Stores the path table and dependency records in serialised form and walks the records to load
 * what an object needs. Transfer rebuilds the multimap from a flat array and, after a read, sorts
 * the records by instance ID, which the binary search in FindDependencies relies on.
 * PreloadDependencies runs CollectDependencies twice over those records, first loading scripts and
 * then everything. The walk reaches objects only through the two functions of a
 * ResourceDependencyLoader, so it does not depend on where classes and objects come from.
 */
#include "Runtime/Misc/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(ResourceManager, kResourceManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(ResourceManager)

namespace
{
using ContainerEntry = std::pair<core::string, PPtr<Object>>;

// Asks the map of loaded objects first and falls back to the persistent manager's stored class, so
// the scripts-only walk can reject an object without loading it.
const RuntimeTypeRecord* DefaultClassOf(int32_t instanceID)
{
    if (Object* object = InstanceIDMapFind(instanceID))
        return object->GetRuntimeType();
    PersistentManager* persistent = GetPersistentManagerPtr();
    return persistent != nullptr ? persistent->GetSerializedClassOfInstanceID(instanceID) : nullptr;
}

Object* DefaultLoad(int32_t instanceID)
{
    if (Object* object = InstanceIDMapFind(instanceID))
        return object;
    return ObjectFromInstanceID(instanceID);
}

const ResourceDependencyLoader kDefaultLoader = {&DefaultClassOf, &DefaultLoad};

// Compares the class name itself, so a class derived from MonoScript does not count. A null type,
// meaning an unknown object, counts as no script and is left to the second walk.
bool IsScriptClass(const RuntimeTypeRecord* type)
{
    return type != nullptr && type->className != nullptr && std::strcmp(type->className, "MonoScript") == 0;
}
} // namespace

const ResourceDependencyLoader& GetDefaultResourceDependencyLoader()
{
    return kDefaultLoader;
}

template <class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
}

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_DependentAssets(label)
{
}

bool ResourceManager::RegisterResourceManagerClass(const char* moduleName)
{
    return RegisterClass(moduleName, NoReferencesRegistrationExtras());
}

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The map goes through an array of pairs in key order (equal keys in insertion order); reads and
    // the remap pass rebuild it from the array, appending each pair after its equal keys. A read
    // that finds no stored map leaves the array, and so the map, as it was.
    dynamic_array<ContainerEntry> entries(kMemTempAlloc);
    entries.reserve(m_Container.size());
    for (const auto& entry : m_Container)
        entries.push_back(ContainerEntry(entry.first, entry.second));
    transfer.TransferWithTypeString(entries, "m_Container", CommonString::kMap);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        // Without the clear, the multimap would keep its old pairs and gain the new ones beside
        // them, because insert never replaces an equal key.
        m_Container.clear();
        for (const ContainerEntry& entry : entries)
            m_Container.insert(Container::value_type(entry.first, entry.second));
    }

    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    transfer.Align();
    // Only a read brings in records in an unknown order, so a write leaves the array as it is.
    if constexpr (TransferFunction::IsReading())
        SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(),
              [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
              { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });
}

ResourceManager::Range ResourceManager::GetPathRange(const core::string& path) const
{
    return m_Container.equal_range(path);
}

ResourceManager::Range ResourceManager::GetAll() const
{
    return Range(m_Container.begin(), m_Container.end());
}

const ResourceManager_Dependency* ResourceManager::FindDependencies(int32_t instanceID) const
{
    // The lower bound is the first record whose ID is not less than the one asked for, so the ID
    // still has to be compared. With records 10, 20 and 30, a search for 25 lands on 30 and
    // answers null.
    auto it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                               [](const ResourceManager_Dependency& record, int32_t id)
                               { return record.m_Object.GetInstanceID() < id; });
    if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*it;
}

template <class Visited>
void ResourceManager::CollectDependencies(int32_t instanceID, Visited& visited, bool scriptsOnly,
                                          const ResourceDependencyLoader& loader)
{
    // The set holds only objects whose record has been entered. It limits the walking, not the
    // loading: an object named by two records is handed to the loader both times.
    if (visited.count(instanceID) != 0)
        return;
    const ResourceManager_Dependency* record = FindDependencies(instanceID);
    if (record == nullptr)
        return;
    // Marked before the recursion, so with A depending on B and B on A the walk of B comes back to
    // A and stops there.
    visited.insert(instanceID);
    // The record's array is stable during the walk: loading objects never changes this manager.
    for (const PPtr<Object>& dependency : record->m_Dependencies)
    {
        const int32_t id = dependency.GetInstanceID();
        if (id == kInstanceIDNone)
            continue;
        // The order of the test matters: the class is looked up only in the scripts-only walk, and
        // the second walk loads without asking for it.
        if (!scriptsOnly || IsScriptClass(loader.classOf(id)))
            loader.load(id); // null when it cannot be loaded: skipped, its dependencies still walked
        CollectDependencies(id, visited, scriptsOnly, loader);
    }
}

void ResourceManager::PreloadDependencies(int32_t instanceID, const ResourceDependencyLoader& loader)
{
    // The walk calls both functions without checking them, so an incomplete table is refused here,
    // before anything is loaded.
    if (loader.classOf == nullptr || loader.load == nullptr)
    {
        ErrorString("ResourceManager::PreloadDependencies needs a class lookup and a loader");
        return;
    }
    using VisitedSet = std::set<int32_t, std::less<int32_t>, stl_allocator<int32_t, kMemTempAllocId>>;
    VisitedSet scripts;
    CollectDependencies(instanceID, scripts, true, loader);
    // The second walk needs a set of its own. With the first one reused, the starting object would
    // already be marked and the walk would end at once, leaving everything but the scripts
    // unloaded.
    VisitedSet everything;
    CollectDependencies(instanceID, everything, false, loader);
}

ResourceManager* GetResourceManager()
{
    Object* manager = GetManagerFromContext(kManagerResourceManager);
    return manager != nullptr && manager->Is<ResourceManager>() ? static_cast<ResourceManager*>(manager)
                                                                : nullptr;
}
