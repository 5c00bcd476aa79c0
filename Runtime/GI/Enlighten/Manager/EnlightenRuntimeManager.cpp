/*
 * Keeps the GI kit in step with the loaded scenes, from data files to lit textures and probes.
 * LoadGIData fills the data store, makes the kit manager when there is none and syncs the wanted
 * hashes with what the kit holds. Update then runs the frame: material capture, environment,
 * lights, settings, albedo, a kit step, texture upload and notifications. Environment, lights and
 * settings travel through SendKitCommand, so a threaded kit takes them in queue order. Two hashes
 * name a system: the data store and m_SystemIdByHash use the radiosity system hash, while kit ids
 * hold the input system hash.
 */
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "GIKit/GeoRGBXTexture.h"
#include "GIKit/Materials.h"
#include "GIKit/Records.h"
#include "Runtime/GI/Enlighten/DurezGPUTexture.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/Lights/GILights.h"
#include "Runtime/GI/Enlighten/Manager/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/Manager/GIBudgetClock.h"
#include "Runtime/GI/Enlighten/Manager/GIEnvironment.h"
#include "Runtime/GI/Enlighten/Manager/HLRTManager.h"
#include "Runtime/GI/Enlighten/Manager/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GI/Enlighten/Textures/GITextureType.h"

#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/LightProbes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/Formats/ImageBlit.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Profiler/ProfilerMarkerRegistry.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PublishedHashes.h"

// A processorCount of 0 or less asks the platform for the number. The result is raised to at least
// 1, since CalculateWorkerThreadCount scales it into a thread count.
EnlightenRuntimeManager::EnlightenRuntimeManager(int32_t processorCount)
    : m_ProcessorCount(processorCount > 0 ? processorCount : ::GetProcessorCount())
{
    if (m_ProcessorCount < 1)
        m_ProcessorCount = 1;
    // The data store asks these two callbacks whether the kit still holds a hash. They get this
    // manager as a raw pointer, so it has to stay at its address for as long as the store may ask.
    m_DataStore.SetKitPresenceQueries(
        [](void* user, const Hash128& hash)
        { return static_cast<const EnlightenRuntimeManager*>(user)->IsSystemInKit(hash); },
        [](void* user, const Hash128& hash)
        { return static_cast<const EnlightenRuntimeManager*>(user)->IsProbeSetInKit(hash); },
        this);
}

// The order matters: ClearAllGI takes systems and probe sets out through the kit manager, so it
// runs while that still exists, and the atlas records can go only after the systems that count as
// their users are destroyed.
EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The probes keep no lighting of a runtime that is gone.
    if (LightProbes* probes = GetLightProbes())
        LightProbesSetGIOutput(*probes, nullptr, 0);
    ClearAllGI();
    DestroyUpdateManager();
    // The kit's systems are gone, so every atlas has lost its users.
    ReleaseAllAtlases();
    LightFalloffTableRelease(m_FalloffTable);
    m_FalloffTable = nullptr;
    FreeWithLabel(m_EnvironmentBuffer, kMemGI);
    m_EnvironmentBuffer = nullptr;
    m_EnvironmentBufferSize = 0;
}

// All bits set stands for "unknown", so the next UpdateEnvironment finds a difference and sends
// again. Zero would not do here, because zero is the hash for having no environment: with none
// wanted the comparison would match and nothing would be sent.
void EnlightenRuntimeManager::InvalidateEnvironment()
{
    for (uint32_t& word : m_EnvironmentHash.u32)
        word = 0xFFFFFFFFu;
}

namespace
{
// Both are defined further down in another unnamed namespace block of this source; they are
// declared here because Update and AreOutputsComplete call them earlier.
const EnlightenSceneMapping* CurrentSceneMapping();
Texture2D* LiveTexture(int32_t instanceID);

// A command for the kit: written into its worker's queue while the kit runs threaded, else
// applied at once. kind names the kit's command record.
template <class Apply>
void SendKitCommand(GIKit::MultithreadCpuUpdateManager& kit, const char* kind, Apply apply)
{
    // A queued command runs later than this call. Whatever apply captures must therefore be a
    // copy, or point to memory that stays unchanged until the kit has run it, as the environment
    // buffer does.
    if (kit.IsRunningThreaded())
        kit.EnqueueCommand(kind, std::move(apply));
    else
        apply(kit);
}

constexpr const char* kResetCountersCommand = "WorkerFunctionParameterCommand<int>";
constexpr const char* kFlushCommand = "WorkerFunctionCommand";

// Sent after the kit's systems or probe sets changed and after new solver settings, always behind
// the change itself.
void ResetKitCounters(GIKit::MultithreadCpuUpdateManager& kit)
{
    SendKitCommand(kit, kResetCountersCommand,
                   [](GIKit::MultithreadCpuUpdateManager& k) { k.ResetUpdateCounters(); });
}

// Sent behind the environment, the light list or the last ready albedo, so a threaded kit reaches
// the flush after the queued data it belongs to.
void FlushKit(GIKit::MultithreadCpuUpdateManager& kit)
{
    SendKitCommand(kit, kFlushCommand, [](GIKit::MultithreadCpuUpdateManager& k) { k.FlushUpdates(); });
}
} // namespace

// Runs one frame of realtime GI on the main thread. Several early returns leave the kit unstepped,
// and the inputs not yet sent are found again next frame, because lights, environment and settings
// are compared with what was last sent rather than reported as events.
void EnlightenRuntimeManager::Update()
{
    // Nothing at all while the scene's GI settings (or the render pipeline) leave realtime GI off.
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr || !IsRealtimeGIEnabled(settings->GetGISettings()))
        return;
    // The kit manager is made by LoadGIData, so until scene data was loaded there is nothing to
    // update.
    if (m_UpdateManager == nullptr)
        return;
    // A changed worker count, output format or lightmaps mode needs a kit manager built for it.
    if (HLRTPropertiesChanged())
        CreateUpdateManager();
    // Taken before this frame's capture, step and upload, so it describes what the earlier frames
    // left behind. A failed CreateUpdateManager just above leaves a null manager, which is why
    // that pointer is tested again on the next line.
    m_OutputsComplete = AreOutputsComplete();
    if (m_UpdateManager == nullptr || IsSuspended())
        return;
    // A kit whose worker holds all the updates it takes gets no more until it has caught up,
    // unless this update waits for it anyway.
    if (m_UpdateManager->GetBusyCount() > 0 && !m_SynchronousUpdate)
        return;
    // Capture with back-off: while systems are still being captured, the kit waits on frames
    // that made progress and on four of every five that did not.
    if (const EnlightenSceneMapping* mapping = CurrentSceneMapping())
    {
        const uint32_t last = m_LastPendingRenderCount;
        // The count is read before the capture runs, so comparing it with last shows what happened
        // since the previous frame's reading, including systems requested in between, which can
        // raise it.
        const uint32_t count = uint32_t(m_PendingMaterialSystems.size());
        m_LastPendingRenderCount = count;
        // The unfinished frames count since the kit was last updated: a finished capture, after
        // which the kit updates, starts the count again.
        if (RenderPendingSystemInputs(kGICaptureBudgetMs, *mapping))
            m_FramesWithoutProgress = 0;
        else
        {
            ++m_FramesWithoutProgress;
            // With the count stuck at 7, four unfinished frames return here and the fifth goes on
            // to the kit and restarts the counter. A frame whose count fell, say from 7 to 6,
            // returns whatever the counter says, yet still raises it, so after five such frames
            // the first stalled one passes at once.
            if (count < last || m_FramesWithoutProgress < 5)
                return;
            m_FramesWithoutProgress = 0;
        }
    }
    // The environment and the lights go to the kit before the settings, so a threaded kit runs
    // their commands first.
    UpdateEnvironment();
    // Comes before StepKit, as do the settings and the ready albedo, so that the step below works
    // with this frame's inputs.
    UpdateLights();
    UpdateGISettings(false);
    ApplyReadyAlbedo();
    StepKit();
    bool notify = false;
    bool probesChanged = false;
    // With m_ApplyOutputs off the kit is still stepped, but the atlas flags stay set and the probe
    // counters stay unread, so the results are picked up once it is on again.
    if (m_ApplyOutputs)
    {
        const bool uploaded = UploadAtlasTextures();
        probesChanged = PollProbeSetCounters();
        if (uploaded)
            ++m_OutputUpdateCount;
        // Both kinds of output lead to one listener call, made further down after the lightmap
        // table was rebuilt, so the listener does not run against a table that names released
        // textures.
        notify = uploaded || probesChanged;
        // The probes take the solved output once it covers every one of them.
        if (!m_ProbeSetIdByHash.empty())
            if (LightProbes* probes = GetLightProbes())
                if (size_t(probes->GetProbeCount()) * kLightProbeGIOutputFloats == m_ProbeOutput.size())
                    ApplyProbeOutput(*probes);
    }
    // Systems removed since the last frame gave up their atlas users when they were destroyed;
    // their records are freed here. This has to come before the dirty flag is read, because
    // freeing a record sets it.
    ReleaseAllAtlases();
    // The lighting settings learn of atlas textures made or destroyed since the last frame.
    if (m_LightmapTableDirty)
    {
        m_LightmapTableDirty = false;
        BuildRealtimeLightmapTable();
    }
    if (notify)
        NotifyGIOutputChanged();
    if (probesChanged)
        GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].InvokeAll();
}

void EnlightenRuntimeManager::NotifyGIOutputChanged()
{
    if (IGIOutputListener* listener = GetGIOutputListener())
        listener->OnGIOutputChanged();
}

// Compares each probe set's update counter with the value seen last time. The loop does not stop
// at the first change, since every seen value has to be brought up to date or the same change
// would be reported again next frame. A set the kit no longer finds counts as 0. Needs a live kit
// manager, which Update has checked.
bool EnlightenRuntimeManager::PollProbeSetCounters()
{
    bool changed = false;
    for (const auto& [hash, id] : m_ProbeSetIdByHash)
    {
        const GIKit::BaseProbeSet* probeSet = m_UpdateManager->FindProbeSet(id);
        const uint32_t count = probeSet != nullptr ? probeSet->GetUpdateCount() : 0u;
        uint32_t& seen = m_ProbeSetSeenCount[hash];
        changed = changed || count != seen;
        seen = count;
    }
    return changed;
}

int32_t EnlightenRuntimeManager::CurrentLightmapsMode()
{
    // Without lightmap settings the mode is 0, the value AreOutputsComplete treats as not
    // directional.
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightmapsMode() : 0;
}

// Compares the present values with those CreateUpdateManager stored. All three are fixed into a
// kit manager when it is built, through its thread group, output format and solve type, so a
// difference can only be met with a new one.
bool EnlightenRuntimeManager::HLRTPropertiesChanged() const
{
    return m_WorkerThreadCount != CalculateWorkerThreadCount(m_ProcessorCount) ||
           m_OutputFormat != GIOutputTextureFormat || m_LightmapsMode != CurrentLightmapsMode();
}

bool EnlightenRuntimeManager::UploadAtlasTextures()
{
    bool uploaded = false;
    for (auto& [hash, record] : m_Atlases)
        for (int32_t slot = 0; slot < kGIAtlasSlotCount; ++slot)
        {
            if (record->pendingApply[slot] == 0)
                continue;
            // Cleared before the upload, so a commit that sets the flag again afterwards gets
            // another upload next time instead of being wiped out.
            record->pendingApply[slot] = 0;
            // Set as soon as a flag was pending, even if the texture itself has been destroyed
            // meanwhile.
            uploaded = true;
            if (Object* object =
                    record->textures[slot] != 0 ? ObjectFromInstanceID(record->textures[slot]) : nullptr)
                if (object->Is<Texture2D>())
                    static_cast<Texture2D*>(object)->ApplyWithoutMips();
        }
    return uploaded;
}

// Normally takes a single kit step per frame. In synchronous mode every system is marked for one
// update and the kit is stepped until none has work left, so the outputs are solved when this
// returns. m_UpdateCount counts kit steps, which in that mode can be several a frame.
void EnlightenRuntimeManager::StepKit()
{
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
        pending = HasPendingSystemWork();
    }
}

bool EnlightenRuntimeManager::HasPendingSystemWork() const
{
    if (m_UpdateManager == nullptr)
        return false;
    for (const auto& entry : m_SystemIdByHash)
        if (const GIKit::CpuSystem* system = m_UpdateManager->FindSystem(entry.second))
            if (system->GetPendingUpdates() > 0)
                return true;
    return false;
}

// Tells whether everything the kit should show is solved and uploaded. A just made irradiance
// texture has pendingApply 1 and updated 0, so this answers false until a commit sets updated and
// UploadAtlasTextures clears the pending flag. With no kit manager, or for systems without an
// atlas or a live texture, there is nothing to wait for.
bool EnlightenRuntimeManager::AreOutputsComplete() const
{
    if (m_UpdateManager == nullptr)
        return true;
    for (const auto& entry : m_SystemIdByHash)
    {
        const GIKit::CpuSystem* system = m_UpdateManager->FindSystem(entry.second);
        if (system == nullptr)
            continue;
        // The kit's input lighting of the system is ready once it has no step left to write.
        if (system->GetPendingUpdates() > 0)
            return false;
        const auto* atlased = dynamic_cast<const AtlasedSystem*>(system);
        const AtlasRecord* record = atlased != nullptr ? atlased->atlasRecord : nullptr;
        if (record == nullptr)
            continue;
        // Each live texture of the atlas must hold a solved result that was uploaded; the
        // directionality only counts when the lightmaps are directional.
        for (int32_t slot = 0; slot < kGIAtlasSlotCount; ++slot)
        {
            if (LiveTexture(record->textures[slot]) == nullptr)
                continue;
            if (slot == 1 && m_LightmapsMode == 0)
                continue;
            // Slot 2 passes the second test from the moment it is filled, because
            // AttachAtlasTexture copies its image in and sets updated itself; for that slot only
            // the upload is waited for.
            if (record->pendingApply[slot].load(std::memory_order_relaxed) != 0 ||
                record->updated[slot].load(std::memory_order_relaxed) == 0)
                return false;
        }
    }
    return true;
}

void EnlightenRuntimeManager::WaitForKit()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->WaitForIdle();
}

void EnlightenRuntimeManager::DestroyUpdateManager()
{
    // The kit's manager goes before the threads it runs on, once its queue is done.
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->WaitForIdle();
        // The manager was built with placement new in memory from GeoAllocate, so its destructor
        // is called by hand and the memory goes back through GeoFree; delete would use the wrong
        // allocator.
        m_UpdateManager->~HLRTManager();
        GIKit::GeoFree(m_UpdateManager, __FILE__, __LINE__, "HLRTManager this");
        m_UpdateManager = nullptr;
    }
    // The stored ids name systems of the manager just destroyed and mean nothing to the next one.
    m_SystemIdByHash.clear();
    if (m_ThreadGroup != nullptr)
    {
        m_ThreadGroup->Release();
        m_ThreadGroup = nullptr;
    }
}

namespace
{
HLRTManager* MakeEngineUpdateManager(void* memory, const GIKit::UpdateManagerProperties& properties)
{
    return new (memory) HLRTManager(properties);
}
// The maker and the size belong together: CreateUpdateManager allocates g_UpdateManagerSize bytes
// and lets the maker construct in them.
EnlightenRuntimeManager::UpdateManagerMaker g_UpdateManagerMaker = &MakeEngineUpdateManager;
size_t g_UpdateManagerSize = sizeof(HLRTManager);
} // namespace

// Replaces how the kit manager is constructed, from the next CreateUpdateManager on. The size is
// raised to at least that of HLRTManager, so a maker that builds a larger type passes its own size
// and a too small one has no effect. A null maker restores the engine's own, and size is then
// ignored.
void EnlightenRuntimeManager::SetUpdateManagerMaker(UpdateManagerMaker maker, size_t size)
{
    g_UpdateManagerMaker = maker != nullptr ? maker : &MakeEngineUpdateManager;
    g_UpdateManagerSize = maker != nullptr ? std::max(size, sizeof(HLRTManager)) : sizeof(HLRTManager);
}

GIKit::UpdateManagerProperties
EnlightenRuntimeManager::MakeUpdateManagerProperties(int32_t outputFormat, int32_t lightmapsMode,
                                                     GIKit::IThreadGroup* group)
{
    // Only the format, the solve type and the thread group depend on the arguments; the other
    // properties are the same for every manager built here. A property that starts to depend on
    // something else needs a matching test in HLRTPropertiesChanged, or a change to it would not
    // reach a running kit.
    GIKit::UpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat = outputFormat == kGIOutputFormatRGB9e5 ? 5 : 6;
    properties.m_CubemapOutputFormat = 0;
    properties.m_OutputFormatByteOrder = 1;
    // Two modes, two solves: a mode past them (damaged settings) solves as mode 0.
    properties.m_SolveType = lightmapsMode == 1 ? 1 : 0;
    properties.m_SolveOptions = 4;
    properties.m_StatsProfile = 0;
    properties.m_ThreadGroup = group;
    properties.m_Limiter = nullptr;
    properties.m_ThreadCreationCommand = nullptr;
    properties.m_WorkerThreadAffinity = ~uint64_t(0);
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = false;
    properties.m_UseProbeSetLod = false;
    return properties;
}

// Rebuilds the kit around data that stays loaded: systems and probe sets leave the old manager
// without being unloaded, the manager and its threads go, and new ones are made and filled from
// the data store. If the thread group or the memory cannot be had, m_UpdateManager stays null and
// Update does nothing until a later LoadGIData tries again.
void EnlightenRuntimeManager::CreateUpdateManager()
{
    // Syncing to an empty list removes everything the kit holds; passing false for full keeps the
    // data in the store for the re-adding below.
    Hash128SortedSet none;
    SyncSystems(none, false);
    Hash128SortedSet noProbeSets;
    SyncProbeSets(noProbeSets, false);
    DestroyUpdateManager();
    // Atlas textures keep the format they were made in: kept across a change of the output
    // format, the systems coming back would write the new format into textures decoded as the
    // old one. With every system gone no record has users, so the records go and the systems
    // make them anew.
    if (m_OutputFormat != GIOutputTextureFormat)
        ReleaseAllAtlases();
    // The new kit has no environment, which is what a zero hash stands for, so the next
    // UpdateEnvironment sends one if the scene has any.
    m_EnvironmentHash = Hash128{};
    m_OutputFormat = GIOutputTextureFormat;
    m_LightmapsMode = CurrentLightmapsMode();
    m_WorkerThreadCount = CalculateWorkerThreadCount(m_ProcessorCount);
    m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerThreadCount);
    // The format, mode and worker count above are stored already at this point, but Update tests
    // for a missing manager before it compares them, so a failure here does not lead to a rebuild
    // every frame.
    if (m_ThreadGroup == nullptr)
        return;
    m_ThreadGroup->StartThreads();
    void* memory = GIKit::GeoAllocate(g_UpdateManagerSize, 8, __FILE__, __LINE__, "HLRTManager (properties)");
    if (memory == nullptr)
    {
        // Nothing refers to the started thread group but this manager, so it is released here or
        // its threads would be left without an owner.
        m_ThreadGroup->Release();
        m_ThreadGroup = nullptr;
        return;
    }
    m_UpdateManager = g_UpdateManagerMaker(
        memory, MakeUpdateManagerProperties(m_OutputFormat, m_LightmapsMode, m_ThreadGroup));
    // A new kit manager knows no light, environment or settings yet.
    m_LightSet.clear();
    m_KitLights.clear();
    // Forced, because m_WorkerProperties still equals the scene's values from the old kit and an
    // unforced call would return without sending.
    UpdateGISettings(true);
    ReaddAllLoaded();
    // Probe sets find their place through m_ProbeSetRecords and write into m_ProbeOutput, and both
    // outlive the old kit; a loaded set without a record is turned down by AddProbeSet.
    Hash128SortedSet& probeSets = m_DataStore.GetLoadedProbeSets();
    SyncProbeSets(probeSets, false);
}

bool EnlightenRuntimeManager::IsSystemInKit(const Hash128& hash) const
{
    const auto it = m_SystemIdByHash.find(hash);
    // An entry in the map is not enough: the kit itself is asked as well, since this answers the
    // data store's question whether the hash is in use there.
    return it != m_SystemIdByHash.end() && m_UpdateManager != nullptr &&
           m_UpdateManager->FindSystem(it->second) != nullptr;
}

// Takes the system out of the kit and forgets its id; its loaded data is left to the caller.
// Without a kit manager the map entry and the ready entry still go.
void EnlightenRuntimeManager::RemoveSystemFromKit(const Hash128& hash)
{
    const auto it = m_SystemIdByHash.find(hash);
    if (it == m_SystemIdByHash.end())
        return;
    const GIKit::GeoGuid id = it->second;
    if (m_UpdateManager != nullptr)
        m_UpdateManager->RemoveSystem(id);
    m_SystemIdByHash.erase(it);
    // ApplyReadyAlbedo works from the front and stops at the first id it cannot apply, so the id
    // of a departed system left in this list could hold up all those behind it.
    for (size_t i = 0; i < m_ReadyMaterialSystems.size(); ++i)
        if (m_ReadyMaterialSystems[i] == id)
        {
            m_ReadyMaterialSystems.erase(m_ReadyMaterialSystems.begin() + i);
            break;
        }
}

// Registers one loaded system with the kit, in the order allocate, add, hand over materials,
// attach outputs. The map entry is written last, so a system that fails on the way is not listed
// as being in the kit. A null mapping lets the system join without outputs.
void EnlightenRuntimeManager::AddSystemToKit(const Hash128& hash, const EnlightenSceneMapping* mapping)
{
    const core::string name = Hash128ToString(hash);
    RadiosityData* rad = m_DataStore.FindSystemData(hash);
    if (rad == nullptr || rad->systemCore == nullptr)
    {
        ErrorStringMsg("Error adding Enlighten system data: %s. RadiosityData is missing.", name.c_str());
        return;
    }
    GIKit::CpuSystem* system =
        m_UpdateManager->AllocateSystem(rad->inputWorkspace, rad->systemCore, rad->visibility);
    if (system == nullptr)
    {
        ErrorStringMsg("Error adding Enlighten system %s: Failed to allocate system.", name.c_str());
        return;
    }
    // Until this succeeds the allocated system belongs to this function and goes back through
    // ReleaseSystem; afterwards the kit holds it and only RemoveSystem takes it out again.
    if (!m_UpdateManager->AddAllocatedSystem(system))
    {
        m_UpdateManager->ReleaseSystem(system);
        ErrorStringMsg("Error adding Enlighten system %s: Failed to add system to manager.", name.c_str());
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
    // A system whose outputs cannot be given to the kit leaves it again, as a failed add does:
    // kept, it would stay registered without list entries, never removed, reading data a later
    // load unloads. Its destruction gives back its atlas users and releases its two textures.
    if (mapping != nullptr)
        if (AtlasedSystem* atlased = dynamic_cast<AtlasedSystem*>(system))
            if (!AttachOutputs(system->GetId(), *atlased, *rad, *mapping))
            {
                ErrorStringMsg("Error adding Enlighten system %s: Failed to allocate system solution space.",
                               name.c_str());
                m_UpdateManager->RemoveSystem(system->GetId());
                return;
            }
    m_SystemIdByHash[hash] = system->GetId();
    // Queued for material capture straight away, whether or not the buffers above already gave it
    // older values.
    InsertSortedSystemId(m_PendingMaterialSystems, system->GetId());
}

namespace
{
const EnlightenSceneMapping* CurrentSceneMapping()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? GetEnlightenSceneMapping(*settings) : nullptr;
}

// Copies the 128 bits unchanged, the reverse of GuidOfHash. The result is an input system hash and
// must not be used as a key of m_SystemIdByHash or the data store, which go by the radiosity
// system hash.
Hash128 HashOfGuid(const GIKit::GeoGuid& id)
{
    Hash128 hash{};
    static_assert(sizeof(hash.u32) == sizeof(GIKit::GeoGuid), "a kit id is a 128-bit hash");
    std::memcpy(hash.u32, &id, sizeof(hash.u32));
    return hash;
}

// The mapping's system whose input system hash is the kit id, and its atlas; null when either is
// missing.
const EnlightenSystemInformation* FindSystemOfId(const EnlightenSceneMapping& mapping,
                                                 const GIKit::GeoGuid& id,
                                                 const EnlightenSystemAtlasInformation** atlas)
{
    const Hash128 hash = HashOfGuid(id);
    for (const EnlightenSystemInformation& info : mapping.m_Systems)
    {
        if (info.inputSystemHash != hash)
            continue;
        // The first system with a matching hash decides: if its atlas index lies outside the list
        // the answer is null, without a look at later entries, and atlas is left untouched.
        if (info.atlasIndex < 0 || size_t(info.atlasIndex) >= mapping.m_SystemAtlases.size())
            return nullptr;
        *atlas = &mapping.m_SystemAtlases[size_t(info.atlasIndex)];
        return &info;
    }
    return nullptr;
}

// Textures are kept by instance id rather than by pointer, so one that was destroyed elsewhere
// shows up as null here instead of as a dangling pointer. Id 0 means that the slot has no texture.
Texture2D* LiveTexture(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = ObjectFromInstanceID(instanceID);
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

// Slots 1 and 2 share one texture kind, so the RGBX image lives in a texture made like the
// directionality one.
int32_t SlotTextureKind(int32_t slot)
{
    return slot == 0 ? GITextureIrradiance : GITextureRealtimeDirectionality;
}

// The slot's texture, made (size × size, zero texels) when the record names none that lives.
Texture2D* EnsureSlotTexture(AtlasRecord& record, int32_t slot, int32_t size, bool& made)
{
    // made tells the caller that the slot's id changed, so it is also true when building failed
    // and the id became 0; the caller has to test the returned pointer separately.
    made = false;
    if (Texture2D* texture = LiveTexture(record.textures[slot]))
        return texture;
    Texture2D* texture = BuildSystemTexture(size, size, SlotTextureKind(slot));
    record.textures[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
    made = true;
    return texture;
}

// Copies the system's RGBX image into slot 2 at the system's offset.
void CopyRGBXImage(Texture2D& texture, const RadiosityData* rad, int32_t x, int32_t y)
{
    // Without an image the system's rectangle in slot 2 is left as it is, which for a new texture
    // means zero texels.
    if (rad == nullptr || rad->rgbxTexture == nullptr || rad->rgbxTexture->GetTexels() == nullptr)
        return;
    const GIKit::GeoRGBXTexture& rgbx = *rad->rgbxTexture;
    ImageReference target;
    if (!Texture2DGetWriteImageReference(texture, target, 0, 0))
        return;
    const TextureFormat format = texture.GetTextureFormat();
    // The source is described as tightly packed and in the target's own format: a 32 texel wide
    // image at 4 bytes a texel has rows of 128 bytes. The blit then places it at the system's
    // offset, using the target's row length for the atlas side.
    const int32_t rowBytes = rgbx.GetWidth() * GetTextureFormatBytesPerPixel(format);
    const ImageReference source = ImageReferenceInit(rgbx.GetWidth(), rgbx.GetHeight(), rowBytes, format,
                                                     const_cast<uint8_t*>(rgbx.GetTexels()));
    BlitImageAt(target, x, y, source);
}
} // namespace

AtlasRecord* EnlightenRuntimeManager::FindAtlasRecord(const Hash128& atlasHash) const
{
    const auto it = m_Atlases.find(atlasHash);
    return it != m_Atlases.end() ? it->second : nullptr;
}

void* EnlightenRuntimeManager::AttachAtlasTexture(const GIKit::GeoGuid& id, AtlasedSystem& system,
                                                  int32_t slot, const EnlightenSceneMapping& mapping)
{
    // Finds or makes the atlas the system writes into, counts one user on its record and returns
    // the address of the system's first texel. AttachOutputs calls this for slots 0 and 1, so an
    // attached system holds two users, the number its destructor gives back.
    const EnlightenSystemAtlasInformation* atlas = nullptr;
    const EnlightenSystemInformation* info = FindSystemOfId(mapping, id, &atlas);
    if (info == nullptr || slot < 0 || slot > 1)
    {
        system.atlasRecord = nullptr;
        return nullptr;
    }
    // The kit writes the whole output rectangle from this address: one that does not fit the
    // atlas would write past the texels.
    const int32_t size = atlas->atlasSize;
    // The sums are made in 64 bits so that large offsets cannot wrap round and pass. In an atlas
    // of 64, offset 48 with width 16 ends at exactly 64 and fits, while width 32 would end at 80
    // and is refused.
    if (size < 1 || info->atlasOffsetX < 0 || info->atlasOffsetY < 0 ||
        int64_t(info->atlasOffsetX) + system.GetOutputWidth() > size ||
        int64_t(info->atlasOffsetY) + system.GetOutputHeight() > size)
    {
        ErrorStringMsg("GI system %s does not fit its %d x %d atlas at (%d, %d).",
                       Hash128ToString(info->inputSystemHash).c_str(), size, size, info->atlasOffsetX,
                       info->atlasOffsetY);
        system.atlasRecord = nullptr;
        return nullptr;
    }
    // The lookup inserts a null entry for an unknown atlas. If no record can be made the entry is
    // erased again, because UploadAtlasTextures and ReleaseAllAtlases use the records without a
    // null test. A new record already starts with one user, so the count is raised only for one
    // that was found.
    AtlasRecord*& found = m_Atlases[atlas->atlasHash];
    if (found == nullptr)
    {
        found = CreateAtlasRecord();
        if (found == nullptr)
        {
            m_Atlases.erase(atlas->atlasHash);
            system.atlasRecord = nullptr;
            return nullptr;
        }
    }
    else
        found->users.fetch_add(1, std::memory_order_seq_cst);
    AtlasRecord& record = *found;

    bool made = false;
    Texture2D* texture = EnsureSlotTexture(record, slot, size, made);
    m_LightmapTableDirty = m_LightmapTableDirty || made;
    if (made)
    {
        // The zero texels of a new texture are uploaded once, and updated 0 keeps
        // AreOutputsComplete at false until the solver has written a result.
        record.pendingApply[slot] = 1;
        record.updated[slot] = 0;
    }
    // The RGBX image goes along with the directionality attachment, so it is copied once per
    // attached system and needs no user of its own. Its content comes from loaded data and not
    // from the solver, which is why updated is set here at once.
    if (slot == 1)
    {
        bool madeRGBX = false;
        if (Texture2D* rgbx = EnsureSlotTexture(record, 2, size, madeRGBX))
        {
            CopyRGBXImage(*rgbx, m_DataStore.FindSystemData(info->radiositySystemHash), info->atlasOffsetX,
                          info->atlasOffsetY);
            record.pendingApply[2] = 1;
            record.updated[2] = 1;
        }
    }
    // Stored before the texture is tested: the user has been counted by now, and the system's
    // destructor can give it back only if it finds the record.
    system.atlasRecord = &record;
    if (texture == nullptr)
        return nullptr;
    // Has to come before the address is taken, as the kit keeps writing through that address and
    // it must lie in the data the texture holds from here on.
    texture->MakeUnique();
    SharedTextureData* data = texture->GetSharedData();
    if (data == nullptr || data->imageData.empty())
        return nullptr;
    const int32_t bytes = GetTextureFormatBytesPerPixel(TextureFormat(data->format));
    // Rows are counted in the width of the whole atlas: in an atlas of 64 with 4 bytes a texel,
    // offset (16, 8) gives 8 * 64 * 4 + 16 * 4 = 2112 bytes from the start.
    return data->imageData.data() + size_t(info->atlasOffsetY) * size_t(size) * size_t(bytes) +
           size_t(info->atlasOffsetX) * size_t(bytes);
}

int32_t EnlightenRuntimeManager::GetAtlasRowPitch(const GIKit::GeoGuid& id, int32_t slot,
                                                  const EnlightenSceneMapping& mapping)
{
    const EnlightenSystemAtlasInformation* atlas = nullptr;
    if (FindSystemOfId(mapping, id, &atlas) == nullptr)
        return 0;
    // The pitch spans a row of the atlas, not of the system, so that stepping by it lands in the
    // same column one row down: an atlas of 64 at 4 bytes a texel gives 256, however narrow the
    // system is.
    return atlas->atlasSize * GetTextureFormatBytesPerPixel(TextureFormat(GIOutputTextureFormats(slot)));
}

// Destroys the record's textures and zeroes their ids but does not free the record; that is the
// caller's next step. With users left it refuses, because their systems may still write into the
// texels.
bool EnlightenRuntimeManager::ReleaseAtlasRecord(AtlasRecord& record)
{
    if (record.users.load(std::memory_order_seq_cst) > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return false;
    }
    for (int32_t& id : record.textures)
    {
        if (Texture2D* texture = LiveTexture(id))
            DeleteObjectInternal(texture);
        id = 0;
    }
    return true;
}

// Called each frame as well as on teardown, so a record that is still in use now is simply looked
// at again later.
void EnlightenRuntimeManager::ReleaseAllAtlases()
{
    // A record still used by a live system stays where the system finds it; it is freed once
    // its users are gone.
    for (auto it = m_Atlases.begin(); it != m_Atlases.end();)
    {
        AtlasRecord* record = it->second;
        if (record->users.load(std::memory_order_seq_cst) > 0 ||
            record->holds.load(std::memory_order_seq_cst) > 0)
        {
            ++it;
            continue;
        }
        ReleaseAtlasRecord(*record);
        FreeAtlasRecord(record);
        it = m_Atlases.erase(it);
        // The lighting settings hold texture ids of the atlas just destroyed, so their table has
        // to be rebuilt.
        m_LightmapTableDirty = true;
    }
}

Texture2D* EnlightenRuntimeManager::GetSystemAtlasTexture(const Hash128& hash, int32_t slot) const
{
    if (m_UpdateManager == nullptr || slot < 0 || slot >= kGIAtlasSlotCount)
        return nullptr;
    const auto it = m_SystemIdByHash.find(hash);
    if (it == m_SystemIdByHash.end())
        return nullptr;
    // The cast of a null pointer gives null again, so a system the kit does not find and one of
    // another type both end in the test below. The hash expected by this method is the radiosity
    // system hash.
    const AtlasedSystem* system = dynamic_cast<const AtlasedSystem*>(m_UpdateManager->FindSystem(it->second));
    if (system == nullptr || system->atlasRecord == nullptr)
        return nullptr;
    return LiveTexture(system->atlasRecord->textures[slot]);
}

// Fills one table entry per atlas of the scene mapping, in the mapping's order. Systems of one
// atlas share its record, so the atlas's first system is asked for the textures; if that one is
// not in the kit the entry gets zero ids and a warning. Without a mapping an empty table is set,
// which clears the old one.
void EnlightenRuntimeManager::BuildRealtimeLightmapTable()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMapping(*settings);
    const size_t count = mapping != nullptr ? mapping->m_SystemAtlases.size() : 0;
    dynamic_array<LightmapTextureIDs> table(kMemTempAlloc);
    table.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t first = mapping->m_SystemAtlases[i].firstSystemId;
        if (first < 0 || size_t(first) >= mapping->m_Systems.size())
        {
            ErrorStringMsg("GI atlas %u names no system.", unsigned(i));
            continue;
        }
        const EnlightenSystemInformation& info = mapping->m_Systems[size_t(first)];
        Texture2D* textures[kGIAtlasSlotCount];
        for (int32_t slot = 0; slot < kGIAtlasSlotCount; ++slot)
            textures[slot] = GetSystemAtlasTexture(info.radiositySystemHash, slot);
        if (textures[0] == nullptr)
            WarningStringMsg("GI output for inputsystem: %s (%s) is missing.",
                             Hash128ToString(info.inputSystemHash).c_str(),
                             Hash128ToString(info.radiositySystemHash).c_str());
        // The table holds device texture ids, as the baked one does: the render loops bind them to the
        // built-in lightmap slots as they are.
        table[i].lightmap = textures[0] != nullptr ? textures[0]->GetTextureID() : 0;
        table[i].directional = textures[1] != nullptr ? textures[1]->GetTextureID() : 0;
        table[i].shadowMask = textures[2] != nullptr ? textures[2]->GetTextureID() : 0;
    }
    SetRealtimeLightmapTextures(*settings, table.data(), uint32_t(count));
}

// Gives the system its two outputs, irradiance in slot 0 and directionality in slot 1, each as a
// texture object whose updater writes into the atlas texels. False tells AddSystemToKit to take
// the system out again, and what was attached so far is then given back by the system's
// destructor.
bool EnlightenRuntimeManager::AttachOutputs(const GIKit::GeoGuid& id, AtlasedSystem& system,
                                            const RadiosityData&, const EnlightenSceneMapping& mapping)
{
    const int32_t width = system.GetOutputWidth();
    const int32_t height = system.GetOutputHeight();
    const bool rgb9e5 = GIOutputTextureFormat == kGIOutputFormatRGB9e5;
    const int32_t colorSpace = PlayerSettingsGetColorSpace();
    void* texels[2] = {nullptr, nullptr};
    int32_t pitches[2] = {0, 0};
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        pitches[slot] = GetAtlasRowPitch(id, slot, mapping);
        texels[slot] = AttachAtlasTexture(id, system, slot, mapping);
        const int32_t kitFormat =
            slot == 0 && rgb9e5 ? int32_t(GIKit::kSolverOutputRGB9E5) : int32_t(GIKit::kSolverOutputRGBM);
        DurezGPUTextureUpdater* updater = CreateDurezGPUTextureUpdater(
            kitFormat, pitches[slot], texels[slot], width, height, colorSpace,
            slot == 0 ? GIOutputTextureKind::kIrradiance : GIOutputTextureKind::kDirectionality);
        system.outputTextures[slot] = CreateDurezGPUTexture(updater);
        // Released here only when no texture came out of it; otherwise the updater stays in use
        // through that texture.
        if (system.outputTextures[slot] == nullptr && updater != nullptr)
            updater->Release();
    }
    // Without an atlas the system has nowhere to write: it joins the kit without output.
    if (system.atlasRecord == nullptr)
        return true;
    // The kit takes each output through its texture's updater, which must accept the format.
    const GIKit::SolverOutputFormat format = rgb9e5 ? GIKit::kSolverOutputRGB9E5 : GIKit::kSolverOutputRGBM;
    // Both results are fetched before they are combined, so a refused lighting output does not
    // keep the directional one from being set.
    const bool lighting = system.SetGpuTexture(GIKit::kOutputSlotLighting, system.outputTextures[0], format);
    const bool directional =
        system.SetGpuTexture(GIKit::kOutputSlotDirectional, system.outputTextures[1], format);
    return lighting && directional;
}

size_t EnlightenRuntimeManager::Difference(const std::map<Hash128, GIKit::GeoGuid, Hash128LessFunction>& map,
                                           Hash128SortedSet& list, GIDifference& out)
{
    // The list is normalised first because it is then walked and searched with Contains. With A
    // and B in the kit and B and C in the list, C goes to added and A, with its id, to removed.
    // Results are appended, so out has to come in empty; a count of 0 tells the callers that there
    // is nothing to do.
    list.Normalise();
    for (const Hash128& hash : list)
        if (map.find(hash) == map.end())
            out.added.push_back(hash);
    for (const auto& entry : map)
        if (!list.Contains(entry.first))
            out.removed.push_back(entry);
    return out.Count();
}

void EnlightenRuntimeManager::AddSystems(const GIDifference& difference, const EnlightenSceneMapping* mapping,
                                         bool addOnly)
{
    // Removal goes first and also runs without a kit manager, so that the map gets rid of its
    // entries even then.
    if (!addOnly)
        for (const auto& [hash, id] : difference.removed)
            RemoveSystemFromKit(hash);
    if (m_UpdateManager == nullptr)
        return;
    for (const Hash128& hash : difference.added)
        if (m_SystemIdByHash.find(hash) == m_SystemIdByHash.end())
            AddSystemToKit(hash, mapping);
    // Counts what the difference asked for, so the counters are also reset when an add failed on
    // the way.
    if (difference.added.size() + (addOnly ? 0 : difference.removed.size()) != 0)
        ResetKitCounters(*m_UpdateManager);
}

// Makes the kit hold exactly the listed systems, as far as their data is loaded. With full set the
// data of the removed ones is dropped too; callers that will add the systems again, such as
// CreateUpdateManager, pass false.
void EnlightenRuntimeManager::SyncSystems(Hash128SortedSet& list, bool full)
{
    GIDifference difference;
    if (Difference(m_SystemIdByHash, list, difference) == 0)
        return;
    AddSystems(difference, CurrentSceneMapping(), false);
    if (full)
        for (const auto& [hash, id] : difference.removed)
        {
            // The kit's workers may still be busy with work that reads this data, so they have to
            // finish before it is unloaded.
            WaitForKit();
            m_DataStore.UnloadSystem(hash);
        }
}

// Adds the loaded systems the kit lacks and takes none out. This serves a new manager, which
// starts empty, and additive loads, where the systems of other scenes must stay.
void EnlightenRuntimeManager::ReaddAllLoaded()
{
    if (m_UpdateManager == nullptr)
        return;
    Hash128SortedSet& loaded = m_DataStore.GetLoadedSystems();
    GIDifference difference;
    Difference(m_SystemIdByHash, loaded, difference);
    if (!difference.added.empty())
        AddSystems(difference, CurrentSceneMapping(), true);
}

void EnlightenRuntimeManager::LoadSceneGI(int32_t sceneHandle, int32_t loadMode)
{
    const core::string folder = GetGIFolderForScene(GetSceneGIPath(sceneHandle));
    // Load modes 1 and 5 keep the GI of the scenes already loaded; with any other value the data
    // is replaced.
    LoadGIData(sceneHandle, loadMode == 1 || loadMode == 5, folder.c_str());
}

// Loads the files without a time limit, commits them to the store and brings the kit in line with
// them. A replacing load wants everything the mapping lists and drops the rest; an additive one
// wants the systems in the scene's own range and removes none.
void EnlightenRuntimeManager::LoadGIData(int32_t sceneHandle, bool additive, const char* folder)
{
    WaitForKit();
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
            const SceneLightingRange& scene = mapping->GetSceneRanges()[size_t(range)];
            for (int32_t i = 0; i < scene.count; ++i)
            {
                // A range with first 3 and count 2 selects systems 3 and 4. Indices past the end
                // are skipped, so a range that does not fit the mapping yields fewer systems.
                const size_t index = size_t(scene.first) + size_t(i);
                if (scene.first >= 0 && index < mapping->m_Systems.size())
                    systems.Insert(mapping->m_Systems[index].radiositySystemHash);
            }
        }
        // Scene ranges cover systems only, so the probe sets of the whole mapping are wanted in
        // both modes.
        CollectAllProbeSetHashes(*mapping, probeSets);
    }
    const core::string folderPath(folder != nullptr ? folder : "");
    LoadSystemFiles(folderPath, systems, kGINoLoadBudget);
    LoadProbeSetFiles(folderPath, probeSets, kGINoLoadBudget);
    if (m_UpdateManager == nullptr)
        CreateUpdateManager();
    m_DataStore.CommitLoaded();
    // The engine's light probes place the probe sets in the probe output.
    LightProbes* lightProbes = GetLightProbes();
    // Has to run before the probe sets are synced below, since AddProbeSet turns down a set that
    // has no record here and checks its place against the size of the output.
    SyncLightProbes(lightProbes);
    if (!additive)
    {
        SyncSystems(systems, true);
        // Probe sets the mapping no longer lists leave the kit before their data goes.
        SyncProbeSets(probeSets, true);
        // The syncs above unloaded what had been in the kit; these two calls also reach data that
        // was loaded without being in it.
        m_DataStore.UnloadSystemsNotIn(systems);
        m_DataStore.UnloadProbeSetsNotIn(probeSets);
    }
    else
    {
        ReaddAllLoaded(); // adds this scene's systems, removes nothing
        SyncProbeSets(m_DataStore.GetLoadedProbeSets(), false);
    }
    // The light probes take the output as it stands now, which after a resize is all zeros until
    // the kit has solved the probe sets.
    if (lightProbes != nullptr)
        ApplyProbeOutput(*lightProbes);
}

// The kit is emptied first with the data kept, and the data store unloads afterwards, so no system
// in the kit is left pointing at freed data. The kit manager and its threads stay.
void EnlightenRuntimeManager::ClearAllGI()
{
    Hash128SortedSet nothing;
    SyncSystems(nothing, false);
    Hash128SortedSet noProbeSets;
    SyncProbeSets(noProbeSets, false);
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
// Whole milliseconds since start, on the budget clock.
int64_t ElapsedMilliseconds(uint64_t startNanoseconds)
{
    const uint64_t now = GIBudgetClockNanoseconds();
    // Parts of a millisecond are cut off, so 1,999,999 ns count as 1 ms.
    return int64_t((now - startNanoseconds) / 1000000u);
}
} // namespace

// Loads the listed systems that are not in the store yet and returns the milliseconds left, or -1
// when the budget ran out on the way. Systems already held are passed over, so calling again with
// the same list carries on where the last call stopped.
int32_t EnlightenRuntimeManager::LoadSystemFiles(const core::string& folder, Hash128SortedSet& hashes,
                                                 int32_t budgetMs)
{
    const uint64_t start = GIBudgetClockNanoseconds();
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
        // The time is tested after a system was loaded and not before, so even a budget of 0 gets
        // one missing system done per call and repeated calls come to an end.
        if (elapsed >= int64_t(budgetMs))
            return -1;
    }
    elapsed = ElapsedMilliseconds(start);
    // With a budget of 5 ms and 2 ms used the answer is 3. It can be 0 or less without the -1
    // above when the time passed while stepping over held systems; IntegrateSceneGI treats
    // anything below 1 as not finished.
    return int32_t(int64_t(budgetMs) - elapsed);
}

int32_t EnlightenRuntimeManager::LoadProbeSetFiles(const core::string& folder, Hash128SortedSet& hashes,
                                                   int32_t budgetMs)
{
    const uint64_t start = GIBudgetClockNanoseconds();
    hashes.Normalise();
    for (size_t i = 0; i < hashes.Size(); ++i)
    {
        const Hash128& hash = hashes[i];
        if (m_DataStore.FindProbeSetData(hash) == nullptr)
            m_DataStore.LoadProbeSet(folder, hash);
        // Tested after every set, also after one that was already held. A set whose loading fails
        // does not end the loop.
        if (ElapsedMilliseconds(start) >= int64_t(budgetMs))
            return -1;
    }
    return int32_t(int64_t(budgetMs) - ElapsedMilliseconds(start));
}

// Loads a scene's files in slices of budgetMs and returns true once all were gone through with
// time to spare; false asks for another call. The kit is not touched: committing the data and
// adding it to the kit is left to LoadGIData.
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
    // The probe sets get what the systems left: of 10 ms with 4 used, 6 remain.
    remaining = LoadProbeSetFiles(folder, probeSets, remaining);
    if (remaining < 1)
        return false;
    // Update returns early while this flag is set, so clearing it lets the frame updates run again
    // now that the files are in.
    m_Suspended.store(false, std::memory_order_relaxed);
    return true;
}

// Turns the CPU share of the active graphics tier into a number of threads, rounding down and
// never below 1. With 6 threads, 50 percent gives 3 and 25 percent gives 1.5 and so 1. Without
// graphics settings the share is 0 and the result 1.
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
    // A share outside 0 to 100 percent in the settings is brought back into range before it is
    // multiplied.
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
    // A scene from the build is named by its level file, which its index selects; -1 means that it
    // has no place in the build, and its own path is used. An unknown handle gives an empty path.
    if (scene->GetBuildIndex() != -1)
        return GetBuildSettings().GetLevelFileName(scene->GetBuildIndex());
    return scene->GetPath();
}

core::string EnlightenRuntimeManager::GetGIFolderForScene(const core::string& scenePath)
{
    // The data lies in a GI folder beside the scene file, in a subfolder named like the scene
    // without its extension: maps/level2.ext leads to maps/GI/level2.
    const core::string giFolder = AppendPathName(DeleteLastPathNameComponent(scenePath), core::string("GI"));
    return AppendPathName(giFolder, DeletePathNameExtension(GetLastPathNameComponent(scenePath)));
}

// ---- Settings, environment and lights ----

void EnlightenRuntimeManager::UpdateGISettings(bool force)
{
    // These stand in when there are no lightmap settings, so the kit then gets a neutral 1 for all
    // three values.
    float bounce = 1.0f, indirect = 1.0f, threshold = 1.0f;
    if (const LightmapSettings* settings = GetLightmapSettings())
    {
        const GISettings& gi = settings->GetGISettings();
        bounce = gi.m_BounceScale;
        indirect = gi.m_IndirectOutputScale;
        threshold = gi.m_TemporalCoherenceThreshold;
    }
    UpdateManagerWorkerProperties& p = m_WorkerProperties;
    // Skips the send while nothing changed since the last one. A set 64 bit in flags or a state
    // other than 2 also counts as a change, and both are put right below when the values are
    // recorded.
    if (!force && p.bounceScale == bounce && p.indirectOutputScale == indirect &&
        p.temporalCoherenceThreshold == threshold && (p.flags & 64u) == 0 && p.state == 2)
        return;
    p.fifthValue = 0.2f;
    p.flags = uint8_t(p.flags & ~64u);
    p.bounceScale = bounce;
    p.indirectOutputScale = indirect;
    p.temporalCoherenceThreshold = threshold;
    p.state = 2;
    ++m_SettingsPushCount;
    // Without a kit the values are only recorded. That loses nothing, as CreateUpdateManager calls
    // this with force for the manager it makes.
    if (m_UpdateManager == nullptr)
        return;
    // Starts from the kit's present settings and replaces three fields, so the other solver
    // settings keep their values.
    GIKit::SolverSettings solver = m_UpdateManager->GetSettings();
    solver.bounceScale = bounce;
    solver.indirectScale = indirect;
    solver.convergenceThreshold = threshold;
    SendKitCommand(*m_UpdateManager, "UpdateManagerWorkerProperties",
                   [solver](GIKit::MultithreadCpuUpdateManager& kit) { kit.SetSettings(solver); });
    ResetKitCounters(*m_UpdateManager);
}

// A zero hash means that there is no realtime environment to send, either because the settings are
// missing or because they leave it off; UpdateEnvironment then clears the kit's environment.
Hash128 EnlightenRuntimeManager::GetEnvironmentHash() const
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return Hash128{};
    if (!IsRealtimeEnvironmentLighting(settings->GetGISettings()))
        return Hash128{};
    Hash128 hash{};
    ComputeEnvironmentHash(GetRenderSettingsPtr(), hash);
    return hash;
}

namespace
{
bool EnsureEnvironmentBuffer(float*& buffer, uint32_t& bufferSize, int32_t resolution)
{
    // Size in bytes: resolution 8 gives 8 * 8 * 96 = 6144, room for the 1536 floats
    // SetEnvironmentTexels expects at that resolution. A buffer of the right size is kept with its
    // contents; any other is freed, so the kit must be done with it before this is called.
    const uint32_t size = uint32_t(resolution) * uint32_t(resolution) * 96u;
    if (buffer != nullptr && bufferSize == size)
        return true;
    FreeWithLabel(buffer, kMemGI);
    buffer =
        static_cast<float*>(AllocateWithLabel(size, 16, kMemGI, kAllocateOptionNone, __FILE__, __LINE__));
    bufferSize = buffer != nullptr ? size : 0;
    return buffer != nullptr;
}
} // namespace

void EnlightenRuntimeManager::UpdateEnvironment()
{
    const Hash128 hash = GetEnvironmentHash();
    // The whole update hangs on this comparison. A skybox is processed only when the hash differs
    // from the one last sent, which keeps the costly path out of ordinary frames.
    if (hash == m_EnvironmentHash)
        return;
    const bool none = hash == Hash128{};
    // A queued environment command reads the buffer: the kit is done with it before it is
    // filled again or moved.
    WaitForKit();
    // Evaluated left to right: without an environment no buffer is made, and without a buffer the
    // skybox is not processed. If any part fails, the kit's environment is cleared below and the
    // old one does not stay in use.
    const bool filled =
        !none &&
        EnsureEnvironmentBuffer(m_EnvironmentBuffer, m_EnvironmentBufferSize, m_EnvironmentResolution) &&
        ProcessSkybox(GetRenderSettingsPtr(), m_EnvironmentResolution, m_EnvironmentBuffer);
    if (m_UpdateManager != nullptr)
    {
        if (filled)
            SendEnvironmentToKit();
        else
            SendKitCommand(*m_UpdateManager, "Geo::GeoGuid",
                           [](GIKit::MultithreadCpuUpdateManager& kit) { kit.ClearEnvironment(); });
        FlushKit(*m_UpdateManager);
    }
    ++m_EnvironmentSendCount;
    // Stored even when filling failed, so a skybox that cannot be processed is tried once and then
    // left alone until its hash changes or InvalidateEnvironment is called.
    m_EnvironmentHash = hash;
}

void EnlightenRuntimeManager::SendEnvironmentToKit()
{
    // The kit reads the buffer when it runs the command; the manager waits for the kit before it
    // writes the buffer again.
    const float* cube = m_EnvironmentBuffer;
    const int32_t resolution = m_EnvironmentResolution;
    SendKitCommand(*m_UpdateManager, "UpdateEnvironmentInfo",
                   [cube, resolution](GIKit::MultithreadCpuUpdateManager& kit)
                   { kit.UpdateEnvironment(cube, resolution); });
}

// Replaces the skybox by texels of the caller's choice. A count of 0 gives them up again: the hash
// is zeroed, and the next UpdateEnvironment fills the buffer from the skybox if the scene's
// environment has a hash of its own.
bool EnlightenRuntimeManager::SetEnvironmentTexels(const float* texels, size_t count)
{
    if (count == 0)
    {
        m_EnvironmentHash = Hash128{};
        return true;
    }
    // Counted in floats and not in bytes: at resolution 8 the caller has to pass exactly 8 * 8 *
    // 24 = 1536, and any other number is refused before the buffer is touched.
    const size_t expected = size_t(m_EnvironmentResolution) * size_t(m_EnvironmentResolution) * 24u;
    if (count != expected || texels == nullptr)
        return false;
    WaitForKit();
    if (!EnsureEnvironmentBuffer(m_EnvironmentBuffer, m_EnvironmentBufferSize, m_EnvironmentResolution))
        return false;
    std::memcpy(m_EnvironmentBuffer, texels, count * sizeof(float));
    if (m_UpdateManager != nullptr)
    {
        SendEnvironmentToKit();
        FlushKit(*m_UpdateManager);
    }
    ++m_EnvironmentSendCount;
    // Taking over the scene's present hash makes UpdateEnvironment see no difference, so these
    // texels stay in use until the scene's environment itself changes.
    m_EnvironmentHash = GetEnvironmentHash();
    return true;
}

void EnlightenRuntimeManager::ComputeGILightColor(const SharedLightData& light, bool linearIntensity,
                                                  float out[4])
{
    const float bounce = light.m_BounceIntensity;
    // With linear intensities m_FinalColor is only scaled by the bounce, and m_Intensity is not
    // applied here.
    if (linearIntensity)
    {
        const ColorRGBAf& c = light.m_FinalColor;
        out[0] = c.r * bounce;
        out[1] = c.g * bounce;
        out[2] = c.b * bounce;
        out[3] = c.a * bounce;
        return;
    }
    const ColorRGBAf& c = light.m_Color;
    // Intensity and bounce are multiplied in before the conversion, so they act in gamma space:
    // 0.5 at intensity 2 and bounce 1 becomes GammaToLinear(1.0), not twice the linear value of
    // 0.5. Alpha is scaled but not converted.
    const float scale = light.m_Intensity * bounce;
    out[0] = GammaToLinear(c.r * scale);
    out[1] = GammaToLinear(c.g * scale);
    out[2] = GammaToLinear(c.b * scale);
    out[3] = c.a * scale;
}

// Takes the full cone in degrees and returns the full inner cone in radians, narrowed through the
// tangent of the half angle. For 90 degrees the half angle is 45, its tangent 1, and atan(0.71875)
// is about 35.7 degrees, so the result is about 71.4 degrees or 1.25 radians.
float EnlightenRuntimeManager::ComputeSpotInnerAngle(float spotAngleDegrees)
{
    const double half = double(spotAngleDegrees * 3.1415927f / 360.0f);
    return float(2.0 * std::atan(std::tan(half) * 0.71875));
}

SharedLightData::DurezInputLightFalloffTable* EnlightenRuntimeManager::GetLightFalloffTable()
{
    // Built on first use and shared by all later calls. Callers get a plain pointer without a
    // reference of their own, and the manager gives up its reference in the destructor.
    if (m_FalloffTable != nullptr)
        return m_FalloffTable;
    static constexpr float kDistances[13] = {0.68138516f, 0.5345225f,   0.44320264f, 0.37796447f, 0.32732683f,
                                             0.2857143f,  0.25f,        0.2182179f,  0.18898223f, 0.1611646f,
                                             0.13363062f, 0.104828484f, 0.071428575f};
    // The table's own reference is the manager's.
    m_FalloffTable = new SharedLightData::DurezInputLightFalloffTable(kMemGI);
    dynamic_array<float>& samples = m_FalloffTable->GetSamples();
    // Entries outside 2 to 14 keep the 0 they are given here, the first two among them. Entry i
    // takes distance i - 2 of the list and passes its square on: entry 5 uses 0.37796447, whose
    // square is about 0.1429.
    samples.resize(kGILightFalloffSampleCount, 0.0f);
    for (int32_t i = 2; i <= 14; ++i)
        samples[size_t(i)] = LightAttenuationForSquaredDistance(kDistances[i - 2] * kDistances[i - 2]);
    return m_FalloffTable;
}

// Converts an engine light into the kit's form and puts it into m_KitLights; the sending itself is
// done by SendKitLights. The returned name is the command to queue, and null means that the light
// has no bounce or is none of the three types handled here, in which case nothing is stored.
const char* EnlightenRuntimeManager::SendLight(const Hash128& key, const SharedLightData& light)
{
    const int32_t type = light.m_Type;
    if (light.m_BounceIntensity == 0.0f || type < 0 || type > 2)
        return nullptr;
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    GIKit::SolverLight kit;
    float colour[4];
    ComputeGILightColor(light, graphics != nullptr && graphics->GetLightsUseLinearIntensity(), colour);
    std::memcpy(kit.colour, colour, sizeof(kit.colour));
    const Vector3f position = light.m_LocalToWorld.GetPosition();
    Vector3f direction = light.m_LocalToWorld.GetAxisZ();
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // The axis is divided by its length because a scaled transform would give one that is not 1
    // long. A zero axis is passed on as it is, avoiding a division by zero.
    if (length > 0.0f)
        direction = Vector3f(direction.x / length, direction.y / length, direction.z / length);
    kit.type = type == 1   ? GIKit::kSolverLightDirectional
               : type == 2 ? GIKit::kSolverLightPoint
                           : GIKit::kSolverLightSpot;
    kit.position = GIKit::GeoVec3{position.x, position.y, position.z};
    kit.direction = GIKit::GeoVec3{direction.x, direction.y, direction.z};
    if (type != 1)
    {
        kit.range = light.m_Range;
        // The light carries a pointer to the manager's own falloff table, not a copy of it. The
        // table therefore has to be filled before a light is sent, which UpdateLights does first,
        // and must stay in place while the kit uses the light.
        kit.falloff = m_KitFalloff;
        kit.falloffCount = kGIKitFalloffSampleCount;
    }
    if (type == 0)
    {
        // The kit wants cosines of half angles. A 90 degree spot gives cosOuter = cos(45) = 0.707
        // and, with the inner cone of about 71.4 degrees, cosInner of about 0.812; the inner value
        // is the larger one, as its cone is narrower.
        const float cone = light.m_SpotAngle * 3.1415927f / 180.0f;
        kit.cosOuter = std::cos(0.5f * cone);
        kit.cosInner = std::cos(0.5f * ComputeSpotInnerAngle(light.m_SpotAngle));
    }
    m_KitLights[key] = kit;
    ++m_SentLightCount;
    return type == 1   ? "UpdateLightCommandGeneric<Enlighten::DirectionalLight>"
           : type == 2 ? "UpdateLightCommandGeneric<Enlighten::PointLight>"
                       : "UpdateLightCommandGeneric<Enlighten::Spotlight>";
}

void EnlightenRuntimeManager::SendKitLights(const dynamic_array<const char*>& commands)
{
    if (m_UpdateManager == nullptr || commands.empty())
        return;
    // Each command carries the kit's light list as it stands after it.
    std::vector<GIKit::SolverLight> lights;
    // Built once per call, after UpdateLights made all its removals and additions, so the queued
    // commands carry the same complete list. Every command copies it, since a threaded kit reads
    // it after this function has returned. The lights stand in the order of their keys.
    for (const auto& [key, light] : m_KitLights)
        lights.push_back(light);
    for (const char* kind : commands)
        SendKitCommand(*m_UpdateManager, kind,
                       [lights](GIKit::MultithreadCpuUpdateManager& kit)
                       { kit.SetLights(lights.data(), uint32_t(lights.size())); });
    FlushKit(*m_UpdateManager);
}

// Finds out which lights came, went or changed by comparing keys with the previous frame. A key is
// made of the light's hash and bake mode, so a changed light appears as a new key while its old
// one vanishes, and no separate path for changes is needed. With realtime GI off the gathered list
// stays empty and every light is removed.
void EnlightenRuntimeManager::UpdateLights()
{
    // Fills the falloff table on the first call; entry 0, the value at distance 0, serves as the
    // mark for a filled table.
    if (m_KitFalloff[0] == 0.0f)
        for (int32_t i = 0; i < kGIKitFalloffSampleCount; ++i)
        {
            // The entries are spaced evenly in distance, from 0 at the first to 1 at the last,
            // while the attenuation function takes the squared distance.
            const float d = float(i) / float(kGIKitFalloffSampleCount - 1);
            m_KitFalloff[i] = LightAttenuationForSquaredDistance(d * d);
        }
    dynamic_array<Light*> lights(kMemTempAlloc);
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings != nullptr && IsRealtimeGIEnabled(settings->GetGISettings()))
        GatherRealtimeGILights(lights);
    std::map<Hash128, int32_t, Hash128LessFunction> current;
    for (Light* light : lights)
    {
        Hash128 lightHash{};
        ComputeLightHash(lightHash, *light);
        const GIBakeMode mode = GetLightBakeModeFromBakingOutput(light->GetLightData());
        // The two mode values are hashed one after the other into modeKey, which is then hashed
        // with the light's hash as the seed. A change of bake mode alone therefore also changes
        // the key and has the light sent again.
        uint64_t modeKey[2] = {0, 0};
        for (int32_t value : {mode.lightmapBakeType, mode.mixedLightingMode})
            SpookyHashV2Hash128(&value, sizeof(value), &modeKey[0], &modeKey[1]);
        uint64_t seeds[2];
        std::memcpy(seeds, lightHash.u32, sizeof(seeds));
        SpookyHashV2Hash128(modeKey, sizeof(modeKey), &seeds[0], &seeds[1]);
        Hash128 key{};
        std::memcpy(key.u32, seeds, sizeof(seeds));
        current[key] = light->GetInstanceID();
    }
    // The kit hears only of lights it was sent: a listed light without bounce is never sent,
    // so its coming and going sends nothing.
    dynamic_array<const char*> commands(kMemTempAlloc);
    for (auto it = m_LightSet.begin(); it != m_LightSet.end();)
    {
        // A light whose key is still present was sent unchanged before and needs no command.
        if (current.count(it->first) != 0)
        {
            ++it;
            continue;
        }
        if (m_KitLights.erase(it->first) != 0)
            commands.push_back("RemoveLight");
        it = m_LightSet.erase(it);
    }
    for (const auto& [key, instanceID] : current)
    {
        if (m_LightSet.count(key) != 0)
            continue;
        // Listed before the send is tried, so a light that SendLight turns down is not examined
        // again each frame; once its bounce or type changes its hash, it comes back under a new
        // key.
        m_LightSet[key] = instanceID;
        if (Light* light = InstanceIDToLight(instanceID))
            if (const char* kind = SendLight(key, light->GetLightData()))
                commands.push_back(kind);
    }
    SendKitLights(commands);
}

// ---- Probe sets ----

bool EnlightenRuntimeManager::IsProbeSetInKit(const Hash128& hash) const
{
    const auto it = m_ProbeSetIdByHash.find(hash);
    return it != m_ProbeSetIdByHash.end() && m_UpdateManager != nullptr &&
           m_UpdateManager->FindProbeSet(it->second) != nullptr;
}

// Sets the output to 27 floats a probe, 2700 for 100 probes, and clears it all, old values
// included. The storage may move, while the kit's probe sets keep raw pointers into it from
// AddProbeSet, so they have to be out of the kit before this is called, as SyncLightProbes sees
// to.
void EnlightenRuntimeManager::ResizeProbeOutput(uint32_t count)
{
    // Update is synchronous: no worker writes the output while this runs, and no queued command
    // is left to.
    WaitForKit();
    m_ProbeOutput.resize(size_t(count) * 27u, 0.0f);
    std::fill(m_ProbeOutput.begin(), m_ProbeOutput.end(), 0.0f);
}

bool EnlightenRuntimeManager::AddProbeSet(const Hash128& hash, ProbeSetData& data)
{
    if (m_UpdateManager == nullptr || data.probeSetCore == nullptr)
        return false;
    // The record tells where the set's probes lie among the light probes. A set without one has no
    // place to write to and is turned down quietly, since data may be loaded that the present
    // light probes do not use.
    int32_t first = -1;
    for (const LightProbeSetRecord& record : m_ProbeSetRecords)
        if (record.hash == hash)
        {
            first = record.firstProbe;
            break;
        }
    if (first < 0)
        return false;
    const core::string name = Hash128ToString(hash);
    // The range test below adds in 64 bits and compares with the probes the output holds: of 100,
    // a set of 10 starting at probe 90 just fits, and one of 11 is refused.
    const uint32_t count = data.probeSetCore->m_Header.m_ProbeCount;
    // The kit writes count records from the first probe's: they must lie inside the output.
    if (uint64_t(first) + count > m_ProbeOutput.size() / 27u)
    {
        ErrorStringMsg("Error adding Enlighten probe set %s: its %u probes from probe %d do not fit the %u "
                       "light probes.",
                       name.c_str(), unsigned(count), first, unsigned(m_ProbeOutput.size() / 27u));
        return false;
    }
    // A probe set gathers from the scene's systems in the mapping's order, the order the
    // precompute was given them.
    dynamic_array<GIKit::GeoGuid> systems(kMemTempAlloc);
    if (const EnlightenSceneMapping* mapping = CurrentSceneMapping())
        for (const EnlightenSystemInformation& info : mapping->m_Systems)
        {
            GIKit::GeoGuid id;
            std::memcpy(&id, info.inputSystemHash.u32, sizeof(id));
            systems.push_back(id);
        }
    GIKit::BaseProbeSet* probeSet =
        m_UpdateManager->AllocateProbeSet(data.probeSetCore, systems.data(), uint32_t(systems.size()));
    if (probeSet == nullptr)
    {
        ErrorStringMsg("Error adding Enlighten probe set: Failed to allocate probe set %s.", name.c_str());
        return false;
    }
    // As with systems, the set belongs to this function until the add succeeds and has to go back
    // through ReleaseProbeSet if it does not.
    if (!m_UpdateManager->AddAllocatedProbeSet(probeSet))
    {
        m_UpdateManager->ReleaseProbeSet(probeSet);
        ErrorStringMsg("Error adding Enlighten probe set: Failed to add probe set %s to update manager.",
                       name.c_str());
        return false;
    }
    // Points into the shared output at the set's first probe: probe 90 starts at float 2430. This
    // address holds only as long as m_ProbeOutput is not resized.
    probeSet->SetOutput(m_ProbeOutput.data() + size_t(first) * 27u);
    m_ProbeSetIdByHash[hash] = probeSet->GetId();
    // Starting at 0 makes the first update of the set show up as a change in PollProbeSetCounters.
    m_ProbeSetSeenCount[hash] = 0;
    return true;
}

// The counterpart of SyncSystems for probe sets. Removing and adding both run through
// AddProbeSets, and with full set the data of the removed sets is unloaded once the kit has come
// to rest.
void EnlightenRuntimeManager::SyncProbeSets(Hash128SortedSet& list, bool full)
{
    GIDifference difference;
    if (Difference(m_ProbeSetIdByHash, list, difference) == 0)
        return;
    AddProbeSets(difference);
    if (full)
        for (const auto& [hash, id] : difference.removed)
        {
            WaitForKit();
            m_DataStore.UnloadProbeSet(hash);
        }
}

void EnlightenRuntimeManager::AddProbeSets(const GIDifference& difference)
{
    for (const auto& [hash, id] : difference.removed)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->RemoveProbeSet(id);
        // Both maps lose the entry even when there is no kit. The loop walks the difference's own
        // list, so erasing from the map does not disturb it.
        m_ProbeSetIdByHash.erase(hash);
        m_ProbeSetSeenCount.erase(hash);
    }
    if (m_UpdateManager == nullptr)
        return;
    for (const Hash128& hash : difference.added)
    {
        if (m_ProbeSetIdByHash.count(hash) != 0)
            continue;
        ProbeSetData* data = m_DataStore.FindProbeSetData(hash);
        if (data == nullptr || data->probeSetCore == nullptr)
        {
            ErrorStringMsg("Error adding Enlighten probeset %s: Data not available.",
                           Hash128ToString(hash).c_str());
            // One set without data does not keep the others from being added.
            continue;
        }
        AddProbeSet(hash, *data);
    }
    if (difference.Count() != 0)
        ResetKitCounters(*m_UpdateManager);
}

// Takes over the light probes' layout: which probe sets there are, where each begins and how many
// probes exist in all. If a set in the kit is no longer listed or any place or the size changed,
// all sets leave the kit, the output is cleared and the loaded sets are added again at their new
// places; otherwise only missing ones are added.
void EnlightenRuntimeManager::SyncLightProbes(const LightProbeSetRecord* records, size_t count,
                                              uint32_t probeCount)
{
    Hash128SortedSet wanted;
    for (size_t i = 0; records != nullptr && i < count; ++i)
        wanted.Insert(records[i].hash);
    wanted.Normalise();
    bool removal = false;
    for (const auto& entry : m_ProbeSetIdByHash)
        removal = removal || !wanted.Contains(entry.first);
    // A changed probe count moves every probe set's records: it counts as a removal.
    const bool resized = m_ProbeOutput.size() != size_t(probeCount) * 27u;
    if (resized && !m_ProbeSetIdByHash.empty())
        removal = true;
    // So does a kit probe set whose first probe moved: it would go on writing at the old place.
    const auto firstProbeOf = [](const LightProbeSetRecord* list, size_t n, const Hash128& hash)
    {
        for (size_t i = 0; list != nullptr && i < n; ++i)
            if (list[i].hash == hash)
                return list[i].firstProbe;
        return -1;
    };
    // Compares the old layout with the new one, so it has to run before m_ProbeSetRecords is
    // overwritten below. A hash missing from a list counts as -1, which differs from any valid
    // first probe.
    for (const auto& entry : m_ProbeSetIdByHash)
        removal = removal || firstProbeOf(m_ProbeSetRecords.data(), m_ProbeSetRecords.size(), entry.first) !=
                                 firstProbeOf(records, count, entry.first);
    m_ProbeSetRecords.clear();
    for (size_t i = 0; records != nullptr && i < count; ++i)
        m_ProbeSetRecords.push_back(records[i]);
    if (removal)
    {
        Hash128SortedSet none;
        SyncProbeSets(none, false); // the data stays loaded
    }
    // Cleared after a removal too, even at the same size, because the old values may now lie at
    // the places of other probes.
    if (resized || removal)
        ResizeProbeOutput(probeCount);
    // Every loaded probe set the light probes place joins the kit.
    Hash128SortedSet loaded;
    // Sets whose data is not loaded yet are left out here, which spares them the error
    // AddProbeSets would report; a later sync picks them up.
    for (const Hash128& hash : wanted)
        if (m_DataStore.FindProbeSetData(hash) != nullptr)
            loaded.Insert(hash);
    SyncProbeSets(loaded, false);
}

// The size goes over in probes, not floats. An empty output is passed as null with 0 probes, the
// same call the destructor uses to take the lighting away.
bool EnlightenRuntimeManager::ApplyProbeOutput(LightProbes& probes) const
{
    return LightProbesSetGIOutput(probes, m_ProbeOutput.empty() ? nullptr : m_ProbeOutput.data(),
                                  m_ProbeOutput.size() / kLightProbeGIOutputFloats);
}

void EnlightenRuntimeManager::SyncLightProbes(LightProbes* probes)
{
    dynamic_array<LightProbeSetRecord> records(kMemTempAlloc);
    if (probes != nullptr)
        LightProbesCollectProbeSets(*probes, records);
    // Without light probes this passes no records and a count of 0, which takes all probe sets out
    // of the kit and empties the output.
    SyncLightProbes(records.data(), records.size(), probes != nullptr ? probes->GetProbeCount() : 0u);
}

// ---- Material updates ----

namespace
{
// Nanoseconds the send of ready albedo may take a frame.
constexpr uint64_t kGIAlbedoBudgetNanoseconds = 8000000;

GIKit::GeoGuid GuidOfHash(const Hash128& hash)
{
    GIKit::GeoGuid id;
    std::memcpy(&id, hash.u32, sizeof(id));
    return id;
}
} // namespace

// Queues the system the renderer belongs to for a new material capture, which Update then works
// through within its budget. False means that there is no scene mapping or that it names no system
// for this renderer.
bool EnlightenRuntimeManager::RequestRendererMaterialUpdate(int32_t rendererInstanceID)
{
    const EnlightenSceneMapping* mapping = CurrentSceneMapping();
    if (mapping == nullptr)
        return false;
    const Hash128 hash = mapping->InputSystemHashOfRenderer(rendererInstanceID);
    if (hash == Hash128())
        return false;
    InsertSortedSystemId(m_PendingMaterialSystems, GuidOfHash(hash));
    return true;
}

void EnlightenRuntimeManager::RequestAllMaterialUpdates()
{
    for (const auto& entry : m_SystemIdByHash)
        InsertSortedSystemId(m_PendingMaterialSystems, entry.second);
}

void EnlightenRuntimeManager::SetRendererEmissionColor(Object& renderer, const float color[4])
{
    SetRendererEmissionColor(renderer.GetInstanceID(), color);
}

// Changes a renderer's emission without a capture: the colour is written into the loaded material
// data, and the system goes straight to the ready list, from which ApplyReadyAlbedo rebuilds its
// buffers. The data is looked up by the radiosity system hash, while the list takes the kit id
// made from the input system hash.
bool EnlightenRuntimeManager::SetRendererEmissionColor(int32_t rendererInstanceID, const float color[4])
{
    const EnlightenSceneMapping* mapping = CurrentSceneMapping();
    const EnlightenRendererInformation* entry =
        mapping != nullptr ? mapping->FindRendererInformation(rendererInstanceID) : nullptr;
    if (entry == nullptr || entry->systemId < 0 || size_t(entry->systemId) >= mapping->m_Systems.size())
        return false;
    const EnlightenSystemInformation& info = mapping->m_Systems[size_t(entry->systemId)];
    RadiosityData* rad = m_DataStore.FindSystemData(info.radiositySystemHash);
    if (!FastEmissionUpdate(entry->instanceHash, rad, color))
        return false;
    InsertSortedSystemId(m_ReadyMaterialSystems, GuidOfHash(info.inputSystemHash));
    return true;
}

// Rebuilds the albedo and emissive buffers of one system from its material workspace and hands the
// values to the kit. The map runs from hash to id, so the hash is found by walking it.
bool EnlightenRuntimeManager::ApplyAlbedo(const GIKit::GeoGuid& id)
{
    Hash128 hash{};
    for (const auto& entry : m_SystemIdByHash)
        if (entry.second == id)
        {
            hash = entry.first;
            break;
        }
    RadiosityData* rad = m_DataStore.FindSystemData(hash);
    if (rad == nullptr)
    {
        ErrorStringMsg("Failed to apply albedo. SystemCoreData %s not found.", Hash128ToString(hash).c_str());
        return false;
    }
    GIKit::AlbedoBuffer* albedo = rad->GetAlbedoBuffer();
    GIKit::EmissiveBuffer* emissive = rad->GetEmissiveBuffer();
    GIKit::DynamicMaterialWorkspace* workspace = rad->GetDynamicMaterialWorkspace();
    const GIKit::ClusterAlbedoWorkspaceMaterialData* material = rad->materialData;
    if (albedo == nullptr || emissive == nullptr || workspace == nullptr || material == nullptr)
    {
        // The material pointer is shown only if the three others exist; when one of those is
        // missing too, the message prints null for it.
        const void* shownMaterial =
            albedo == nullptr || emissive == nullptr || workspace == nullptr ? nullptr : material;
        ErrorStringMsg("ApplyAlbedo: missing buffer... albedo:%p emissive:%p materialWS:%p materialData:%p.",
                       static_cast<void*>(albedo), static_cast<void*>(emissive),
                       static_cast<void*>(workspace), shownMaterial);
        return false;
    }
    GIKit::UpdateAlbedoBuffer(workspace, material, albedo);
    GIKit::UpdateEmissiveBuffer(workspace, material, emissive);
    // The kit takes the values at once: its systems are stepped on this thread's update.
    if (GIKit::CpuSystem* system = m_UpdateManager != nullptr ? m_UpdateManager->FindSystem(id) : nullptr)
    {
        // Both setters run before their results are tested, so the kit gets the emission even if
        // it refuses the albedo.
        const bool tookAlbedo = system->SetAlbedo(GIKit::GetAlbedoBufferValues(albedo),
                                                  GIKit::GetAlbedoBufferClusterCount(albedo));
        const bool tookEmission = system->SetEmission(GIKit::GetEmissiveBufferValues(emissive),
                                                      GIKit::GetEmissiveBufferClusterCount(emissive));
        if (!tookAlbedo || !tookEmission)
            ErrorStringMsg("GI system %s does not have the %u clusters its material buffers hold.",
                           Hash128ToString(hash).c_str(),
                           unsigned(GIKit::GetAlbedoBufferClusterCount(albedo)));
    }
    // True also when the kit lacks the system or refused the values: the buffers are up to date, a
    // system added later takes them over in AddSystemToKit, and repeating the work would change
    // nothing. False is kept for missing data.
    return true;
}

void EnlightenRuntimeManager::ApplyReadyAlbedo()
{
    if (m_ReadyMaterialSystems.empty())
        return;
    // The time is tested after each system, so at least one is handled per frame however long it
    // takes, and the rest wait for the next frame.
    const uint64_t start = GIBudgetClockNanoseconds();
    do
    {
        if (!ApplyAlbedo(m_ReadyMaterialSystems[0]))
        {
            // Nothing changes on this thread before a second try could succeed: trying again
            // within the frame would only repeat the error until the budget ran out.
            ErrorString("Failed to issue albedo update.");
            break;
        }
        // Removed only after it was applied; a system that failed stays at the front and is tried
        // again next frame.
        m_ReadyMaterialSystems.erase(m_ReadyMaterialSystems.begin());
    } while (!m_ReadyMaterialSystems.empty() &&
             GIBudgetClockNanoseconds() - start < kGIAlbedoBudgetNanoseconds);
    // The flush waits until the list is empty, so a batch spread over several frames ends in a
    // single flush and not one per frame.
    if (m_ReadyMaterialSystems.empty() && m_UpdateManager != nullptr)
        FlushKit(*m_UpdateManager);
    ++m_MaterialUpdateCount;
}
