#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"

#include <new>

#include "GIKit/Materials.h"
#include "GIKit/Records.h"
#include "Runtime/GI/Enlighten/Manager/HLRTManager.h"
#include "Runtime/GI/Enlighten/Manager/HLRTThreadGroup.h"

#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Profiler/ProfilerMarkerRegistry.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

EnlightenRuntimeManager::EnlightenRuntimeManager(int32_t processorCount)
    : m_ProcessorCount(processorCount > 0 ? processorCount : ::GetProcessorCount())
{
    if (m_ProcessorCount < 1)
        m_ProcessorCount = 1;
    m_DataStore.SetKitPresenceQueries(
        [](void* user, const Hash128& hash)
        { return static_cast<const EnlightenRuntimeManager*>(user)->IsSystemInKit(hash); },
        nullptr, this);
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    ClearAllGI();
    DestroyUpdateManager();
    FreeWithLabel(m_EnvironmentBuffer, kMemGI);
    m_EnvironmentBuffer = nullptr;
    m_EnvironmentBufferSize = 0;
}

void EnlightenRuntimeManager::InvalidateEnvironment()
{
    for (uint32_t& word : m_EnvironmentHash.u32)
        word = 0xFFFFFFFFu;
}

void EnlightenRuntimeManager::Update()
{
    if (m_UpdateManager == nullptr || IsSuspended())
        return;
    if (!m_SynchronousUpdate)
    {
        m_UpdateManager->Update();
        ++m_UpdateCount;
        return;
    }
    for (const auto& entry : m_SystemIdByHash)
        if (GIKit::CpuSystem* system = m_UpdateManager->FindSystem(entry.second))
            system->MarkForUpdate(1);
    // Each step lowers every pending counter, so this ends.
    for (bool pending = true; pending;)
    {
        m_UpdateManager->Update();
        ++m_UpdateCount;
        pending = !AreOutputsComplete();
    }
}

bool EnlightenRuntimeManager::AreOutputsComplete() const
{
    if (m_UpdateManager == nullptr)
        return true;
    for (const auto& entry : m_SystemIdByHash)
        if (const GIKit::CpuSystem* system = m_UpdateManager->FindSystem(entry.second))
            if (system->GetPendingUpdates() > 0)
                return false;
    return true;
}

void EnlightenRuntimeManager::DestroyUpdateManager()
{
    // The kit's manager goes before the threads it runs on.
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->~HLRTManager();
        GIKit::GeoFree(m_UpdateManager, __FILE__, __LINE__, "HLRTManager (properties)");
        m_UpdateManager = nullptr;
    }
    m_SystemIdByHash.clear();
    if (m_ThreadGroup != nullptr)
    {
        m_ThreadGroup->Release();
        m_ThreadGroup = nullptr;
    }
}

void EnlightenRuntimeManager::CreateUpdateManager()
{
    Hash128SortedSet none;
    SyncSystems(none, false);
    DestroyUpdateManager();
    m_EnvironmentHash = Hash128{};
    m_WorkerThreadCount = CalculateWorkerThreadCount(m_ProcessorCount);
    m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerThreadCount);
    if (m_ThreadGroup == nullptr)
        return;
    m_ThreadGroup->StartThreads();
    void* memory = GIKit::GeoAllocate(sizeof(HLRTManager), 8, __FILE__, __LINE__, "HLRTManager (properties)");
    if (memory == nullptr)
    {
        m_ThreadGroup->Release();
        m_ThreadGroup = nullptr;
        return;
    }
    m_UpdateManager = new (memory) HLRTManager(m_ThreadGroup);
    ReaddAllLoaded();
}

bool EnlightenRuntimeManager::IsSystemInKit(const Hash128& hash) const
{
    const auto it = m_SystemIdByHash.find(hash);
    return it != m_SystemIdByHash.end() && m_UpdateManager != nullptr &&
           m_UpdateManager->FindSystem(it->second) != nullptr;
}

void EnlightenRuntimeManager::RemoveSystemFromKit(const Hash128& hash)
{
    const auto it = m_SystemIdByHash.find(hash);
    if (it == m_SystemIdByHash.end())
        return;
    const GIKit::GeoGuid id = it->second;
    if (m_UpdateManager != nullptr)
        m_UpdateManager->RemoveSystem(id);
    m_SystemIdByHash.erase(it);
    for (size_t i = 0; i < m_ReadyMaterialSystems.size(); ++i)
        if (m_ReadyMaterialSystems[i] == id)
        {
            m_ReadyMaterialSystems.erase(m_ReadyMaterialSystems.begin() + i);
            break;
        }
}

void EnlightenRuntimeManager::AddSystemToKit(const Hash128& hash)
{
    const core::string name = Hash128ToString(hash);
    RadiosityData* rad = m_DataStore.FindSystemData(hash);
    if (rad == nullptr || rad->systemCore == nullptr)
    {
        ErrorStringMsg("Error adding Enlighten system data: %s. RadiosityData is missing.", name.c_str());
        return;
    }
    GIKit::CpuSystem* system =
        m_UpdateManager->AddSystem(rad->inputWorkspace, rad->systemCore, rad->visibility);
    if (system == nullptr)
    {
        ErrorStringMsg("Error adding Enlighten system %s: Failed to allocate system.", name.c_str());
        return;
    }
    // Captured materials reach the solver once their buffers exist; until then the system is
    // black apart from the sky it sees.
    if (rad->albedoBuffer != nullptr)
        system->SetAlbedo(GIKit::GetAlbedoBufferValues(rad->albedoBuffer),
                          GIKit::GetAlbedoBufferClusterCount(rad->albedoBuffer));
    if (rad->emissiveBuffer != nullptr)
        system->SetEmission(GIKit::GetEmissiveBufferValues(rad->emissiveBuffer),
                            GIKit::GetEmissiveBufferClusterCount(rad->emissiveBuffer));
    m_SystemIdByHash[hash] = system->GetId();
    m_PendingMaterialSystems.push_back(system->GetId());
}

void EnlightenRuntimeManager::SyncSystems(Hash128SortedSet& list, bool full)
{
    list.Normalise();
    dynamic_array<Hash128> removed(kMemTempAlloc);
    for (const auto& entry : m_SystemIdByHash)
        if (!list.Contains(entry.first))
            removed.push_back(entry.first);
    for (const Hash128& hash : removed)
    {
        RemoveSystemFromKit(hash);
        if (full)
            m_DataStore.UnloadSystem(hash);
    }
    if (m_UpdateManager == nullptr)
        return;
    for (const Hash128& hash : list)
        if (m_SystemIdByHash.find(hash) == m_SystemIdByHash.end())
            AddSystemToKit(hash);
    if (!removed.empty() || list.Size() != 0)
        m_UpdateManager->ResetUpdateCounters();
}

void EnlightenRuntimeManager::ReaddAllLoaded()
{
    if (m_UpdateManager == nullptr)
        return;
    Hash128SortedSet& loaded = m_DataStore.GetLoadedSystems();
    loaded.Normalise();
    for (const Hash128& hash : loaded)
        if (m_SystemIdByHash.find(hash) == m_SystemIdByHash.end())
            AddSystemToKit(hash);
}

void EnlightenRuntimeManager::LoadSceneGI(int32_t sceneHandle, int32_t loadMode)
{
    const core::string folder = GetGIFolderForScene(GetSceneGIPath(sceneHandle));
    LoadGIData(sceneHandle, loadMode == 1 || loadMode == 5, folder.c_str());
}

void EnlightenRuntimeManager::LoadGIData(int32_t sceneHandle, bool additive, const char* folder)
{
    Hash128SortedSet systems;
    Hash128SortedSet probeSets;
    LightmapSettings* settings = GetLightmapSettings();
    if (const EnlightenSceneMapping* mapping =
            settings != nullptr ? GetEnlightenSceneMapping(*settings) : nullptr)
    {
        if (!additive)
            CollectAllSystemHashes(*mapping, systems);
        else if (const int32_t range = mapping->FindSceneRange(sceneHandle); range >= 0)
        {
            const LightmapRange& scene = mapping->GetSceneRanges()[size_t(range)];
            for (int32_t i = 0; i < scene.count; ++i)
            {
                const size_t index = size_t(scene.first) + size_t(i);
                if (scene.first >= 0 && index < mapping->m_Systems.size())
                    systems.Insert(mapping->m_Systems[index].radiositySystemHash);
            }
        }
        CollectAllProbeSetHashes(*mapping, probeSets);
    }
    const core::string folderPath(folder != nullptr ? folder : "");
    LoadSystemFiles(folderPath, systems, kGINoLoadBudget);
    LoadProbeSetFiles(folderPath, probeSets, kGINoLoadBudget);
    if (m_UpdateManager == nullptr)
        CreateUpdateManager();
    m_DataStore.CommitLoaded();
    if (!additive)
    {
        SyncSystems(systems, true);
        m_DataStore.UnloadSystemsNotIn(systems);
        m_DataStore.UnloadProbeSetsNotIn(probeSets);
    }
    else
        ReaddAllLoaded(); // adds this scene's systems, removes nothing
}

void EnlightenRuntimeManager::ClearAllGI()
{
    Hash128SortedSet nothing;
    SyncSystems(nothing, false);
    m_DataStore.UnloadUnusedSystems();
    m_DataStore.UnloadUnusedProbeSets();
    // With nothing wanted every system and probe set leaves and its data is unloaded.
    Hash128SortedSet none;
    m_DataStore.UnloadSystemsNotIn(none);
    m_DataStore.UnloadProbeSetsNotIn(none);
    m_PendingMaterialSystems.clear();
    m_ReadyMaterialSystems.clear();
    m_EnvironmentHash = Hash128{};
}

namespace
{
// Whole milliseconds since start, on the profiler's clock.
int64_t ElapsedMilliseconds(uint64_t startNanoseconds)
{
    const uint64_t now = TicksToNanoseconds(GetProfilerTicks());
    return int64_t((now - startNanoseconds) / 1000000u);
}
} // namespace

int32_t EnlightenRuntimeManager::LoadSystemFiles(const core::string& folder, Hash128SortedSet& hashes,
                                                 int32_t budgetMs)
{
    const uint64_t start = TicksToNanoseconds(GetProfilerTicks());
    hashes.Normalise();
    int64_t elapsed = 0;
    for (size_t i = 0; i < hashes.Size(); ++i)
    {
        const Hash128& hash = hashes[i];
        if (m_DataStore.FindSystemData(hash) != nullptr)
            continue;
        // Every loader runs, whatever the one before answered.
        const bool workspace = m_DataStore.LoadSystemInputWorkspace(folder, hash);
        const bool visibility = m_DataStore.LoadSystemVisibility(folder, hash);
        const bool core = m_DataStore.LoadSystemCore(folder, hash);
        const bool material = m_DataStore.LoadSystemMaterialData(folder, hash);
        elapsed = ElapsedMilliseconds(start);
        if (!(workspace && visibility && core && material) && elapsed < int64_t(budgetMs))
        {
            ErrorStringMsg("Failed loading Enlighten system data for hash: 0x%s",
                           Hash128ToString(hash).c_str());
            continue;
        }
        if (elapsed >= int64_t(budgetMs))
            return -1;
    }
    elapsed = ElapsedMilliseconds(start);
    return int32_t(int64_t(budgetMs) - elapsed);
}

int32_t EnlightenRuntimeManager::LoadProbeSetFiles(const core::string& folder, Hash128SortedSet& hashes,
                                                   int32_t budgetMs)
{
    const uint64_t start = TicksToNanoseconds(GetProfilerTicks());
    hashes.Normalise();
    for (size_t i = 0; i < hashes.Size(); ++i)
    {
        const Hash128& hash = hashes[i];
        if (m_DataStore.FindProbeSetData(hash) == nullptr)
            m_DataStore.LoadProbeSet(folder, hash);
        if (ElapsedMilliseconds(start) >= int64_t(budgetMs))
            return -1;
    }
    return int32_t(int64_t(budgetMs) - ElapsedMilliseconds(start));
}

bool EnlightenRuntimeManager::IntegrateSceneGI(int32_t budgetMs, int32_t sceneHandle,
                                               LightmapSettings& sceneSettings, int32_t)
{
    const core::string folder = GetGIFolderForScene(GetSceneGIPath(sceneHandle));
    Hash128SortedSet systems;
    Hash128SortedSet probeSets;
    if (const EnlightenSceneMapping* mapping = GetEnlightenSceneMapping(sceneSettings))
    {
        CollectAllSystemHashes(*mapping, systems);
        CollectAllProbeSetHashes(*mapping, probeSets);
    }
    int32_t remaining = LoadSystemFiles(folder, systems, budgetMs);
    if (remaining < 1)
        return false;
    remaining = LoadProbeSetFiles(folder, probeSets, remaining);
    if (remaining < 1)
        return false;
    m_Suspended.store(false, std::memory_order_relaxed);
    return true;
}

int32_t EnlightenRuntimeManager::CalculateWorkerThreadCount(int32_t maxThreads)
{
    float usage = 0.0f;
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        const int tier = GetGraphicsCaps().activeTier;
        const TierGraphicsSettings& tierSettings = tier == 0   ? settings->m_TierSettings_Tier1
                                                   : tier == 1 ? settings->m_TierSettings_Tier2
                                                               : settings->m_TierSettings_Tier3;
        usage = float(tierSettings.realtimeGICPUUsage) / 100.0f;
    }
    usage = usage < 0.0f ? 0.0f : (usage > 1.0f ? 1.0f : usage);
    int32_t count = int32_t(float(maxThreads) * usage);
    if (count > maxThreads)
        count = maxThreads;
    return count < 2 ? 1 : count;
}

void EnlightenRuntimeManager::CollectAllSystemHashes(const EnlightenSceneMapping& mapping,
                                                     Hash128SortedSet& out)
{
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
        out.Insert(system.radiositySystemHash);
}

void EnlightenRuntimeManager::CollectAllProbeSetHashes(const EnlightenSceneMapping& mapping,
                                                       Hash128SortedSet& out)
{
    for (const Hash128& hash : mapping.m_Probesets)
        out.Insert(hash);
}

core::string EnlightenRuntimeManager::GetSceneGIPath(int32_t sceneHandle)
{
    DurezScene* scene = GetSceneManager().GetSceneByHandle(sceneHandle);
    if (scene == nullptr)
        return core::string();
    if (scene->GetBuildIndex() != -1)
        return GetBuildSettings().GetLevelFileName(scene->GetBuildIndex());
    return scene->GetPath();
}

core::string EnlightenRuntimeManager::GetGIFolderForScene(const core::string& scenePath)
{
    const core::string giFolder = AppendPathName(DeleteLastPathNameComponent(scenePath), core::string("GI"));
    return AppendPathName(giFolder, DeletePathNameExtension(GetLastPathNameComponent(scenePath)));
}
