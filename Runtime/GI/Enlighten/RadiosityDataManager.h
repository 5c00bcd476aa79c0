#pragma once
// RadiosityDataManager: the GI data store. It owns the data loaded from the GI data files, one
// RadiosityData per system and one ProbeSetData per probe set, keyed by the 128-bit hash, with
// the sets of hashes loaded since the last commit (new…) and committed (loaded…). The realtime GI
// manager embeds one: its scene pass loads the files of every wanted system and probe set,
// commits, and unloads what is no longer wanted; its albedo, emission and texture work finds the
// records by hash.
//
// A system's record appears with its first file and goes whole when its core, RGBX texture or
// chart image fails (LoadSystemCore), so a system never stays half loaded; the same for a probe
// set and its positions. The kit-presence queries (is a system or probe set still registered with
// the kit's update manager) are installed by the realtime GI manager; without them nothing counts
// as present. Destruction releases whatever records remain.
//
// Main thread only; no lock.

#include <map>

#include "Runtime/GI/Enlighten/Hash128SortedSet.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Utilities/CoreString.h"

class RadiosityDataManager
{
public:
    using KitPresenceQuery = bool (*)(void* user, const Hash128& hash);

    RadiosityDataManager() = default;
    ~RadiosityDataManager();
    RadiosityDataManager(const RadiosityDataManager&) = delete;
    RadiosityDataManager& operator=(const RadiosityDataManager&) = delete;

    void SetKitPresenceQueries(KitPresenceQuery isSystemInKit, KitPresenceQuery isProbeSetInKit, void* user);

    // True when the file was read; the record is created when missing.
    bool LoadSystemInputWorkspace(const core::string& folder, const Hash128& hash);
    bool LoadSystemVisibility(const core::string& folder, const Hash128& hash);
    bool LoadSystemMaterialData(const core::string& folder, const Hash128& hash);
    // The "rsc" file, then "rgb" and "ecm"; lists the system in the new systems when all three
    // read, else removes the whole record.
    bool LoadSystemCore(const core::string& folder, const Hash128& hash);
    // The "rpc" and "pos" files; lists the probe set when both read, else removes it.
    bool LoadProbeSet(const core::string& folder, const Hash128& hash);

    // Moves the new systems and probe sets into the loaded sets.
    void CommitLoaded();

    void UnloadSystemsNotIn(Hash128SortedSet& wanted);
    void UnloadProbeSetsNotIn(Hash128SortedSet& wanted);
    // Every record the kit no longer holds, in ascending hash order.
    void UnloadUnusedSystems();
    void UnloadUnusedProbeSets();
    void UnloadSystem(const Hash128& hash);
    void UnloadProbeSet(const Hash128& hash);

    RadiosityData* FindSystemData(const Hash128& hash);
    ProbeSetData* FindProbeSetData(const Hash128& hash);

    Hash128SortedSet& GetLoadedSystems() { return m_LoadedSystems; }
    Hash128SortedSet& GetNewSystems() { return m_NewSystems; }
    Hash128SortedSet& GetLoadedProbeSets() { return m_LoadedProbeSets; }
    Hash128SortedSet& GetNewProbeSets() { return m_NewProbeSets; }
    size_t GetSystemRecordCount() const { return m_SystemData.size(); }
    size_t GetProbeSetRecordCount() const { return m_ProbeSetData.size(); }

private:
    bool IsSystemInKit(const Hash128& hash) const;
    bool IsProbeSetInKit(const Hash128& hash) const;

    Hash128SortedSet m_LoadedSystems;
    Hash128SortedSet m_NewSystems;
    std::map<Hash128, RadiosityData, Hash128LessFunction> m_SystemData;
    Hash128SortedSet m_LoadedProbeSets;
    Hash128SortedSet m_NewProbeSets;
    std::map<Hash128, ProbeSetData, Hash128LessFunction> m_ProbeSetData;
    KitPresenceQuery m_IsSystemInKit = nullptr;
    KitPresenceQuery m_IsProbeSetInKit = nullptr;
    void* m_PresenceUser = nullptr;
};
