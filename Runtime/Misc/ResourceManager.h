#pragma once
// ResourceManager: the global game manager (context slot 12) that makes assets loadable by path at
// run time. Its stored state is a table from resource path to object (an ordered multimap: keys
// compare byte by byte, case-sensitively, and equal keys keep file order) and, per object, the
// objects it depends on. The managed resource loads query the table, preload each candidate's
// dependencies through PreloadDependencies (scripts first) and then pick the object of the type
// asked for.
//
// Ownership: the manager owns the table and the dependency records; the references are instance
// IDs, never owning. Main thread only; loading during the walk goes through the persistent
// manager, which takes its own locks.

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kResourceManagerClassID = 147;

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies;

    ResourceManager_Dependency() = default;
    explicit ResourceManager_Dependency(MemLabelId label) : m_Dependencies(label) {}

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// How the dependency walk finds a class without loading and loads an object. The default reads
// the instance-ID map and the persistent manager; tests give their own.
struct ResourceDependencyLoader
{
    // The class of the object, loaded or only stored; null when neither knows it.
    const RuntimeTypeRecord* (*classOf)(int32_t instanceID) = nullptr;
    // The object, loaded when it is not in memory; null when it cannot be.
    Object* (*load)(int32_t instanceID) = nullptr;
};
const ResourceDependencyLoader& GetDefaultResourceDependencyLoader();

class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(ResourceManager)
public:
    using Container =
        std::multimap<core::string, PPtr<Object>, CoreStringLess,
                      stl_allocator<std::pair<const core::string, PPtr<Object>>, kMemResourceId>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    ResourceManager(MemLabelId label, ObjectCreationMode mode);
    ~ResourceManager() override = default;

    static bool RegisterResourceManagerClass(const char* moduleName = "Core");

    // The table holds only references, so unload-unused marking does not look inside.
    bool SkipsDependencyTracking() const override { return true; }

    // The entries whose key equals path exactly (bytes, case-sensitive), in file order.
    Range GetPathRange(const core::string& path) const;
    // Every entry in key order.
    Range GetAll() const;
    // Loads every recorded dependency of the object: a walk that loads only scripts (class exactly
    // MonoScript), then a walk that loads everything. Dependencies that cannot be loaded are skipped;
    // their own dependencies are still walked. Each walk visits an object once, so cycles end.
    void PreloadDependencies(int32_t instanceID, const ResourceDependencyLoader& loader);
    void PreloadDependencies(int32_t instanceID)
    {
        PreloadDependencies(instanceID, GetDefaultResourceDependencyLoader());
    }

    // The record of the object, found by binary search; null when it has none.
    const ResourceManager_Dependency* FindDependencies(int32_t instanceID) const;

    // Sorted by m_Object's instance ID after every read.
    dynamic_array<ResourceManager_Dependency> m_DependentAssets;
    Container m_Container;

private:
    template <class Visited>
    void CollectDependencies(int32_t instanceID, Visited& visited, bool scriptsOnly,
                             const ResourceDependencyLoader& loader);
    void SortDependentAssets();
};

// The manager in context slot 12, or null (before the managers are loaded, or another class).
ResourceManager* GetResourceManager();
