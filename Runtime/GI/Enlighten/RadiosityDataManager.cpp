/*
 * Reads GI data files into records kept per hash and tracks those hashes in a new and a loaded
 * set. A complete core or probe set load lists its hash as new, and CommitLoaded moves it on to
 * the loaded set. The "NotIn" unloads compare the loaded sets with the wanted ones, so they see
 * only committed hashes, while the "Unused" unloads walk the records themselves. Both end in
 * UnloadSystem or UnloadProbeSet, which free a record's contents before erasing it and drop the
 * hash from both sets.
 */
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"

#include "GIKit/GeoRGBXTexture.h"
#include "GIKit/Records.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

namespace
{
// Loads one record of a system into its member (the record created when missing), freeing a
// record the member held before.
template <class Record, class Free>
bool LoadInto(std::map<Hash128, RadiosityData, Hash128LessFunction>& systems, const Hash128& hash,
              Record* RadiosityData::*member,
              bool (*load)(Record*&, const core::string&, const Hash128&, int32_t),
              const core::string& folder, Free&& free)
{
    // The file is read into a local first, so a failed read neither disturbs the record held
    // before nor adds an empty entry to the map.
    Record* record = nullptr;
    if (!load(record, folder, hash, kGIDataPlatformCurrent))
        return false;
    RadiosityData& data = systems[hash];
    // For an entry created just now the member is still null, so every free passed in has to
    // accept null.
    free(data.*member);
    data.*member = record;
    return true;
}

template <class Map, class Query>
void UnloadUnused(Map& records, Query&& inKit, void (RadiosityDataManager::*unload)(const Hash128&),
                  RadiosityDataManager& store)
{
    // The hashes are collected first because unloading erases from the map being walked, which
    // would invalidate the loop's iterator.
    dynamic_array<Hash128> unused(kMemTempAlloc);
    for (const auto& entry : records)
        if (!inKit(entry.first))
            unused.push_back(entry.first);
    for (const Hash128& hash : unused)
        (store.*unload)(hash);
}
} // namespace

RadiosityDataManager::~RadiosityDataManager()
{
    // The records have no destructor that frees their pointers, so clearing the maps alone would
    // leak them.
    for (auto& entry : m_SystemData)
        entry.second.ReleaseRadiosityData();
    for (auto& entry : m_ProbeSetData)
        entry.second.ReleaseProbeSetData();
}

void RadiosityDataManager::SetKitPresenceQueries(KitPresenceQuery isSystemInKit,
                                                 KitPresenceQuery isProbeSetInKit, void* user)
{
    // The user pointer is stored and passed back on each query, so it has to stay valid for as
    // long as the queries are installed.
    m_IsSystemInKit = isSystemInKit;
    m_IsProbeSetInKit = isProbeSetInKit;
    m_PresenceUser = user;
}

bool RadiosityDataManager::IsSystemInKit(const Hash128& hash) const
{
    // Without a query the answer is false, so UnloadUnusedSystems would then remove every system
    // record.
    return m_IsSystemInKit != nullptr && m_IsSystemInKit(m_PresenceUser, hash);
}

bool RadiosityDataManager::IsProbeSetInKit(const Hash128& hash) const
{
    return m_IsProbeSetInKit != nullptr && m_IsProbeSetInKit(m_PresenceUser, hash);
}

bool RadiosityDataManager::LoadSystemInputWorkspace(const core::string& folder, const Hash128& hash)
{
    return LoadInto(m_SystemData, hash, &RadiosityData::inputWorkspace, &LoadInputWorkspaceFile, folder,
                    &GIKit::FreeInputWorkspace);
}

bool RadiosityDataManager::LoadSystemVisibility(const core::string& folder, const Hash128& hash)
{
    return LoadInto(m_SystemData, hash, &RadiosityData::visibility, &LoadVisibilityDataFile, folder,
                    &GIKit::FreePrecomputedVisibilityData);
}

bool RadiosityDataManager::LoadSystemMaterialData(const core::string& folder, const Hash128& hash)
{
    return LoadInto(m_SystemData, hash, &RadiosityData::materialData, &LoadClusterAlbedoFile, folder,
                    &GIKit::FreeClusterAlbedoWorkspaceMaterialData);
}

bool RadiosityDataManager::LoadSystemCore(const core::string& folder, const Hash128& hash)
{
    if (!LoadInto(m_SystemData, hash, &RadiosityData::systemCore, &LoadRadSystemCoreFile, folder,
                  &GIKit::FreeRadSystemCore))
        return false;
    // The && stops at the first failure, so the image is not read when the texture could not be.
    const bool loaded =
        LoadInto(m_SystemData, hash, &RadiosityData::rgbxTexture, &LoadRGBXTextureFile, folder,
                 [](GIKit::GeoRGBXTexture* texture)
                 {
                     if (texture != nullptr)
                         texture->Release();
                 }) &&
        LoadInto(m_SystemData, hash, &RadiosityData::image, &LoadEcmImageFile, folder, &FreeGIImage32);
    if (!loaded)
    {
        // Removes the inputs loaded earlier for this hash as well, and takes it out of the loaded
        // set if it had been committed before.
        UnloadSystem(hash);
        return false;
    }
    m_NewSystems.Insert(hash);
    return true;
}

bool RadiosityDataManager::LoadProbeSet(const core::string& folder, const Hash128& hash)
{
    GIKit::RadProbeSetCore* core = nullptr;
    if (!LoadRadProbeSetCoreFile(core, folder, hash, kGIDataPlatformCurrent))
        return false;
    ProbeSetData& data = m_ProbeSetData[hash];
    GIKit::FreeRadProbeSetCore(data.probeSetCore);
    // Stored before the positions are read, so that UnloadProbeSet frees the new core too if they
    // fail.
    data.probeSetCore = core;
    ProbeSetPositions* positions = nullptr;
    if (!LoadProbeSetPositionsFile(positions, folder, hash, kGIDataPlatformCurrent))
    {
        UnloadProbeSet(hash);
        return false;
    }
    // On a reload this frees the earlier positions; until here they stay in the record.
    FreeProbeSetPositions(data.positions);
    data.positions = positions;
    m_NewProbeSets.Insert(hash);
    return true;
}

void RadiosityDataManager::CommitLoaded()
{
    m_NewSystems.Normalise();
    for (const Hash128& hash : m_NewSystems)
        m_LoadedSystems.Insert(hash);
    // Cleared after the copy, so a second commit with no load in between adds nothing.
    m_NewSystems.Clear();
    m_NewProbeSets.Normalise();
    for (const Hash128& hash : m_NewProbeSets)
        m_LoadedProbeSets.Insert(hash);
    m_NewProbeSets.Clear();
}

void RadiosityDataManager::UnloadSystemsNotIn(Hash128SortedSet& wanted)
{
    dynamic_array<Hash128> onlyInWanted(kMemTempAlloc), onlyLoaded(kMemTempAlloc);
    // With {A, B} loaded and {B, C} wanted, only A is unloaded; C is not loaded here. The result
    // is a separate array, so UnloadSystem can erase from the loaded set during the loop.
    Hash128SetDifference(m_LoadedSystems, wanted, onlyInWanted, onlyLoaded);
    for (const Hash128& hash : onlyLoaded)
        UnloadSystem(hash);
}

void RadiosityDataManager::UnloadProbeSetsNotIn(Hash128SortedSet& wanted)
{
    dynamic_array<Hash128> onlyInWanted(kMemTempAlloc), onlyLoaded(kMemTempAlloc);
    Hash128SetDifference(m_LoadedProbeSets, wanted, onlyInWanted, onlyLoaded);
    for (const Hash128& hash : onlyLoaded)
        UnloadProbeSet(hash);
}

void RadiosityDataManager::UnloadUnusedSystems()
{
    UnloadUnused(
        m_SystemData, [this](const Hash128& hash) { return IsSystemInKit(hash); },
        &RadiosityDataManager::UnloadSystem, *this);
}

void RadiosityDataManager::UnloadUnusedProbeSets()
{
    UnloadUnused(
        m_ProbeSetData, [this](const Hash128& hash) { return IsProbeSetInKit(hash); },
        &RadiosityDataManager::UnloadProbeSet, *this);
}

void RadiosityDataManager::UnloadSystem(const Hash128& hash)
{
    auto found = m_SystemData.find(hash);
    if (found != m_SystemData.end())
    {
        found->second.ReleaseRadiosityData();
        m_SystemData.erase(found);
    }
    // The hash is still used after the record is erased, so callers must not pass a reference to
    // the map's own key. The sets are updated even when no record was found.
    m_LoadedSystems.Erase(hash);
    m_NewSystems.Erase(hash);
}

void RadiosityDataManager::UnloadProbeSet(const Hash128& hash)
{
    auto found = m_ProbeSetData.find(hash);
    if (found != m_ProbeSetData.end())
    {
        found->second.ReleaseProbeSetData();
        m_ProbeSetData.erase(found);
    }
    m_LoadedProbeSets.Erase(hash);
    m_NewProbeSets.Erase(hash);
}

RadiosityData* RadiosityDataManager::FindSystemData(const Hash128& hash)
{
    // The pointer stays valid while other records come and go, as std::map does not move its
    // entries, but ends when this one is unloaded.
    auto found = m_SystemData.find(hash);
    return found != m_SystemData.end() ? &found->second : nullptr;
}

ProbeSetData* RadiosityDataManager::FindProbeSetData(const Hash128& hash)
{
    auto found = m_ProbeSetData.find(hash);
    return found != m_ProbeSetData.end() ? &found->second : nullptr;
}
