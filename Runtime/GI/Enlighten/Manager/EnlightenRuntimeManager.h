#pragma once
// EnlightenRuntimeManager: the engine's realtime GI manager and its implementation of IEnlighten.
// The GI module (RealtimeGIModule.h) owns exactly one for the life of the player. It keeps the GI
// data loaded from the GI data files (an embedded RadiosityDataManager), the queues of systems
// whose albedo and emission are recaptured, the environment last sent to the kit and the switches
// of its per-frame update (synchronous mode, suspension, whether every output is complete).
//
// A scene's GI files sit in a folder named after the scene, below a "GI" folder beside the scene:
// Assets/Levels/Forest.durez keeps them in Assets/Levels/GI/Forest (GetGIFolderForScene).
//
// Main thread only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "GIKit/CpuSystem.h"
#include "GIKit/GeoBase.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

struct AtlasRecord;
namespace GIKit
{
class IThreadGroup;
struct UpdateManagerProperties;
}
class AtlasedSystem;
class EnlightenSceneMapping;
class HLRTManager;
class Texture2D;
struct ColorRGBA32;
class HLRTThreadGroup;
class LightmapSettings;
class LightProbes;

// The worker properties the manager pushes to the kit: state 1 until the first push, then 2; the
// three tuning values of the lighting settings' GI settings; the kit's own fifth to seventh values
// and flags (bit 6, 64, cleared by every push).
struct UpdateManagerWorkerProperties
{
    int32_t state = 1;
    float indirectOutputScale = 1.0f;
    float bounceScale = 0.9f;
    float temporalCoherenceThreshold = 1.0f;
    float fifthValue = 0.0625f;
    float sixthValue = 1.0f;
    int32_t seventhValue = 0;
    uint8_t flags = 60;
};

// Sixteen samples of the light falloff curve (entries 2 to 14 at fixed distances), shared by every
// realtime light through the falloff table.
inline constexpr int32_t kGILightFalloffSampleCount = 16;
// The kit's own falloff samples: the curve at evenly spaced distances over a light's range.
inline constexpr int32_t kGIKitFalloffSampleCount = 33;

// The face resolution of the environment sent to the kit until the settings choose another.
inline constexpr int32_t kGIDefaultEnvironmentResolution = 8;
// The budget of a load that must not stop early (milliseconds).
inline constexpr int32_t kGINoLoadBudget = 2147483647;
// Milliseconds the meta-pass capture of pending systems may take a frame.
inline constexpr int32_t kGICaptureBudgetMs = 8;

class EnlightenRuntimeManager : public IEnlighten
{
public:
    // processorCount: the device's processors (the platform's count when not positive).
    explicit EnlightenRuntimeManager(int32_t processorCount = 0);
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // ---- IEnlighten ----

    // Loads the scene's GI data from its GI folder: additively for load modes 1 and 5, else
    // replacing what was loaded.
    void LoadSceneGI(int32_t sceneHandle, int32_t loadMode) override;
    // Loads the files of the systems and probe sets the current settings' scene mapping wants
    // (this scene's systems alone when additive), commits them and, unless additive, unloads
    // what is no longer wanted.
    void LoadGIData(int32_t sceneHandle, bool additive, const char* folder) override;
    // One time slice of a scene load: the files of the scene's systems and probe sets within the
    // budget. True, and the per-frame update resumes, once everything is loaded; loadMode is not
    // used.
    bool IntegrateSceneGI(int32_t budgetMs, int32_t sceneHandle, LightmapSettings& sceneSettings,
                          int32_t loadMode) override;
    // The environment is sent again at the next update (its hash becomes all bits set).
    void InvalidateEnvironment() override;
    // The per-frame update does nothing until IntegrateSceneGI finishes. Called from the loading
    // thread.
    void SuspendUpdates() override { m_Suspended.store(true, std::memory_order_relaxed); }
    // True when no kit system still has steps to write (also when there is no kit manager).
    bool AreOutputsComplete() const override;
    bool GetSynchronousUpdate() const override { return m_SynchronousUpdate; }
    void SetSynchronousUpdate(bool synchronous) override { m_SynchronousUpdate = synchronous; }
    int32_t GetEnvironmentResolution() const override { return m_EnvironmentResolution; }

    // ---- Settings, environment and lights ----
    // Pushes the lighting settings' bounce scale, indirect output scale and temporal coherence
    // threshold to the kit (1.0 each without settings) when forced or when any changed, and
    // restarts the kit's update counts.
    void UpdateGISettings(bool force);
    // The hash of the scene's ambient when the GI settings light realtime GI from it; else zero.
    Hash128 GetEnvironmentHash() const;
    // Sends the environment again when its hash changed (cleared when the hash is zero).
    void UpdateEnvironment();
    // Replaces the environment by 6 × resolution² RGBA floats: false for another count (nothing
    // changes); count 0 makes the next frame send the computed environment again.
    bool SetEnvironmentTexels(const float* texels, size_t count) override;
    // Sends the realtime lights that changed and removes those gone since the last call.
    void UpdateLights();
    // The falloff table every realtime light shares (made on first use).
    SharedLightData::DurezInputLightFalloffTable* GetLightFalloffTable();
    // The light's colour as the kit sees it: linear final colour × bounce intensity when the
    // lights use linear intensity, else colour × intensity × bounce intensity, gamma to linear.
    static void ComputeGILightColor(const SharedLightData& light, bool linearIntensity, float out[4]);
    // The full-light cone of a spot of the given angle (degrees): 2 atan(tan(angle / 2) × 0.71875).
    static float ComputeSpotInnerAngle(float spotAngleDegrees);
    const UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    size_t GetLightSetSize() const { return m_LightSet.size(); }
    uint32_t GetSentLightCount() const { return m_SentLightCount; }
    uint32_t GetEnvironmentSendCount() const { return m_EnvironmentSendCount; }
    uint32_t GetSettingsPushCount() const { return m_SettingsPushCount; }

    bool IsSuspended() const { return m_Suspended.load(std::memory_order_relaxed); }

    // The per-frame update: nothing while the current lighting settings leave realtime GI off
    // (IsRealtimeGIEnabled; also without lighting settings), nor while no kit update manager
    // exists; while suspended only outputsComplete is refreshed (and the kit manager rebuilt);
    // else the environment, the lights and the settings (in that order), one kit step
    // (synchronous: steps until no system has one pending), the upload of the atlas textures the
    // step wrote, the probes' output, the realtime lightmap table when atlas textures came or
    // went, and the release of atlases nobody uses any more. Uploads or new probe output tell the
    // GI output listener; new probe output also runs the light-probes-changed callbacks.
    void Update();
    // True when the kit manager was built for another worker count (the active tier's CPU usage
    // now gives another), another GI output format or another lightmaps mode of the current
    // lighting settings (0 without settings). Update then builds it anew.
    bool HLRTPropertiesChanged() const;
    static int32_t CurrentLightmapsMode();

    // Replaces the kit's update manager and its thread group (CalculateWorkerThreadCount
    // workers) and adds every loaded system to the new one.
    void CreateUpdateManager();
    // The kit manager's properties for a GI output format and lightmaps mode on `group`:
    // irradiance output 5 for the RGB9e5 format (22) and 6 otherwise, cubemap output 0, byte order 1, solve
    // type 1 for lightmaps mode 1 and 0 otherwise, solve options 4, no statistics, limiter or
    // thread-creation command, any processor, precision hint 0, neither probe-set option.
    static GIKit::UpdateManagerProperties
    MakeUpdateManagerProperties(int32_t outputFormat, int32_t lightmapsMode, GIKit::IThreadGroup* group);
    // What makes the kit's update manager in `memory` (`size` bytes, the kit's memory): the
    // engine's HLRTManager unless a test hands in a kit of its own; null restores the engine's.
    using UpdateManagerMaker = HLRTManager* (*)(void* memory,
                                                const GIKit::UpdateManagerProperties& properties);
    static void SetUpdateManagerMaker(UpdateManagerMaker maker, size_t size);
    // Makes the kit's systems those of list: the ones not listed leave the kit (and, when full,
    // the data store), the listed ones the kit lacks are added from the data store, each with
    // its own message when it cannot be ("Error adding Enlighten system …").
    // The update counters restart only when something was added or removed (a failed addition
    // counts): a list the kit already holds changes nothing.
    void SyncSystems(Hash128SortedSet& list, bool full);
    // What a list of data hashes wants against what a kit map holds: the listed hashes the map lacks
    // (in the list's order) and the map's entries the list lacks.
    struct GIDifference
    {
        dynamic_array<Hash128> added{kMemTempAlloc};
        dynamic_array<std::pair<Hash128, GIKit::GeoGuid>> removed{kMemTempAlloc};
        size_t Count() const { return added.size() + removed.size(); }
    };
    static size_t Difference(const std::map<Hash128, GIKit::GeoGuid, Hash128LessFunction>& map,
                             Hash128SortedSet& list, GIDifference& out);
    // Takes the removed systems out of the kit (unless addOnly) and adds the added ones from the
    // data store with their atlas outputs; restarts the update counters when the difference held
    // anything.
    void AddSystems(const GIDifference& difference, const EnlightenSceneMapping* mapping, bool addOnly);
    // Adds every system the data store has loaded and the kit lacks.
    void ReaddAllLoaded();
    // Whether the system of a data hash is registered with the kit.
    bool IsSystemInKit(const Hash128& hash) const;
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    size_t GetKitSystemCount() const { return m_SystemIdByHash.size(); }

    // ---- Material updates ----
    // Queues the capture of the albedo and emission of the renderer's system (the system of its
    // entry in the current settings' scene mapping): false, and nothing queued, for a renderer
    // outside the mapping. The queues are sorted and hold a system once.
    bool RequestRendererMaterialUpdate(int32_t rendererInstanceID);
    // Queues every system the kit holds.
    void RequestAllMaterialUpdates();
    // The renderer's animated emission colour through the fast path (the engine's call).
    void SetRendererEmissionColor(Object& renderer, const float color[4]) override;
    // The same by instance id: replaces the emission of the renderer's material (its mapping
    // entry's instanceHash) in its system's emissive buffer and marks the system's albedo ready;
    // false, and nothing marked, for a renderer outside the mapping or a refused update.
    bool SetRendererEmissionColor(int32_t rendererInstanceID, const float color[4]);
    // Rebuilds the system's solver albedo and emission from its buffers and hands them to the kit
    // system. False, with "Failed to apply albedo. SystemCoreData … not found." or "ApplyAlbedo:
    // missing buffer…" logged, when the system's data or a buffer is missing.
    bool ApplyAlbedo(const GIKit::GeoGuid& id);
    // Sends the ready systems' albedo within an 8 ms budget (at least one try a frame); a system
    // that cannot be sent stays first, logged once a frame with "Failed to issue albedo update.",
    // and ends the frame's sending. The kit's systems recompute once the queue empties. Part of
    // Update.
    void ApplyReadyAlbedo();
    // Captures the pending systems' albedo (and, while realtime GI is on, emission) through the
    // meta pass, first to last, until the queue is empty or budgetMs milliseconds have passed
    // (at least one system a call). A captured system joins the ready queue; one whose capture
    // fails leaves the pending queue all the same. True when the queue was worked off.
    bool RenderPendingSystemInputs(int32_t budgetMs, const EnlightenSceneMapping& mapping);
    // Draws the system's renderers (the mapping's renderer range of the system whose input hash is
    // id) at twice its output size, finishes the albedo (and with renderEmission the emission;
    // else zeros) into its texels and rebuilds its albedo and emissive buffers from them. False
    // when the system has no data, a buffer cannot be made or a render fails.
    bool RenderSystemMaterialInputs(const GIKit::GeoGuid& id, const EnlightenSceneMapping& mapping,
                                    bool renderEmission);
    // Systems whose albedo and emission the meta pass rendered.
    uint32_t GetCaptureCount() const { return m_CaptureCount; }

    // ---- System textures (GISystemTextures.cpp) ----
    // Hash of the system id (a mapping inputSystemHash), the kind and the counter that moves when
    // the kind's content changes: materialUpdateCount for albedo and emission, outputUpdateCount
    // for irradiance, directionality and input lighting.
    Hash128 MakeGITextureContentKey(const Hash128& id, int32_t kind) const;
    // The size of the system's texture of the kind: the captured albedo or emission's (kinds 1, 2;
    // false until captured), the solver output's (kinds 0, 3, 4). False for other kinds, for a
    // system the kit does not hold and for the kit's input lighting (kind 7), whose points this
    // kit does not expose.
    bool GetSystemTextureSize(const Hash128& id, int32_t kind, int32_t& width, int32_t& height);
    // A new texture (BuildSystemTexture) holding the system's data of the kind, uploaded: its
    // instance id, or 0 (a texture whose fill fails is destroyed at once).
    int32_t GetGISystemTexture(const Hash128& id, int32_t kind);
    // Copies the captured albedo (kind 1) or emission (kind 2, each half-float texel clamped to a
    // byte) into count 32-bit texels; false for other kinds, no data or too small a destination.
    bool CreateEnlightenRuntimeTextureJob(const Hash128& id, int32_t kind, ColorRGBA32* destination,
                                          size_t count);
    // The fill of a texture: 0 filled, 2 no size, 3 not in the mapping, 4 no readable source,
    // 5 the GI data could not be copied, 6 no texture.
    int32_t FillGISystemTexture(const Hash128& id, int32_t kind, Texture2D* texture);

    // ---- Probe sets ----
    // Keeps the kit's probe sets in step with the engine's light probes: records name each probe
    // set's hash and first probe, probeCount is the light probes' count. The probe output holds
    // 27 floats a probe; a removed probe set or a changed probe count removes every probe set from
    // the kit, sizes the output again and adds them back, so each writes inside the new output.
    void SyncLightProbes(const LightProbeSetRecord* records, size_t count, uint32_t probeCount);
    // The same with the engine's light probes object (null: no probes, so no probe set).
    void SyncLightProbes(LightProbes* probes);
    // Makes the kit's probe sets those of list that the light probes place (full: the removed ones
    // are unloaded from the data store too).
    void SyncProbeSets(Hash128SortedSet& list, bool full);
    // Takes the removed probe sets out of the kit and adds the added ones from the data store
    // ("Error adding Enlighten probeset %s: Data not available." for one without data); restarts
    // the update counters when anything was added or removed.
    void AddProbeSets(const GIDifference& difference);
    // Adds one loaded probe set: false, and nothing added, when the light probes do not place it
    // (silently), when its probes do not fit the output or when the kit refuses it (each logged).
    bool AddProbeSet(const Hash128& hash, ProbeSetData& data);
    bool IsProbeSetInKit(const Hash128& hash) const;
    // Zeroed output for count probes.
    void ResizeProbeOutput(uint32_t count);
    const dynamic_array<float>& GetProbeOutput() const { return m_ProbeOutput; }
    size_t GetKitProbeSetCount() const { return m_ProbeSetIdByHash.size(); }
    // Hands the probe output to the light probes as their GI output when its count is theirs;
    // false otherwise.
    bool ApplyProbeOutput(LightProbes& probes) const;

    // ---- Output atlases ----
    // A system's output rectangle in its atlas: the system named by the mapping entry whose
    // inputSystemHash is id writes slot 0 (irradiance) or 1 (directionality) of the atlas at its
    // offset. Makes the atlas record and the slot's texture on first use (slot 1 also makes slot 2
    // and copies the system's RGBX image into it), counts one user and answers the address of the
    // rectangle's first texel; null, and the system without a record, when the mapping has no atlas
    // for it.
    void* AttachAtlasTexture(const GIKit::GeoGuid& id, AtlasedSystem& system, int32_t slot,
                             const EnlightenSceneMapping& mapping);
    // Bytes per texel row of the system's atlas texture of slot (0 without an atlas).
    static int32_t GetAtlasRowPitch(const GIKit::GeoGuid& id, int32_t slot,
                                    const EnlightenSceneMapping& mapping);
    // Destroys the record's live textures and answers true; a record that still has users keeps
    // them, is reported and answers false (it must then stay where its users find it).
    static bool ReleaseAtlasRecord(AtlasRecord& record);
    // Releases and frees every atlas record nobody uses (all of them once the kit's manager is gone).
    void ReleaseAllAtlases();
    // The live texture of slot 0..2 of the atlas the system of a data hash writes into, or null.
    Texture2D* GetSystemAtlasTexture(const Hash128& hash, int32_t slot) const;
    // Hands the atlases' textures (one entry per atlas of the current settings' mapping) to the
    // lighting settings as their realtime lightmaps, warning about atlases without irradiance.
    void BuildRealtimeLightmapTable();
    size_t GetAtlasCount() const { return m_Atlases.size(); }
    AtlasRecord* FindAtlasRecord(const Hash128& atlasHash) const;

    // Empties the manager: every loaded system and probe set is unloaded, the material queues are
    // emptied and the environment counts as never sent.
    void ClearAllGI();

    // Loads the files of every listed system the data store lacks, within budgetMs milliseconds:
    // the milliseconds left, or -1 once the budget is spent (the rest loads at the next call). A
    // system whose files fail is reported and skipped.
    int32_t LoadSystemFiles(const core::string& folder, Hash128SortedSet& hashes, int32_t budgetMs);
    // The same for probe sets (a probe set whose files fail is reported by the data store).
    int32_t LoadProbeSetFiles(const core::string& folder, Hash128SortedSet& hashes, int32_t budgetMs);
    // The solver's worker threads for maxThreads processors: the share the active graphics tier's
    // realtimeGICPUUsage gives (percent, clamped to 0..100), truncated, at least 1.
    static int32_t CalculateWorkerThreadCount(int32_t maxThreads);

    // Every radiosity hash and every probe-set hash of a scene mapping.
    static void CollectAllSystemHashes(const EnlightenSceneMapping& mapping, Hash128SortedSet& out);
    static void CollectAllProbeSetHashes(const EnlightenSceneMapping& mapping, Hash128SortedSet& out);

    // The path of a scene's file: its build-settings path when it has a build index, else its own
    // path; empty when no scene has the handle.
    static core::string GetSceneGIPath(int32_t sceneHandle);
    static core::string GetGIFolderForScene(const core::string& scenePath);

    const Hash128& GetSentEnvironmentHash() const { return m_EnvironmentHash; }
    const GIKit::GeoGuid& GetEnvironmentId() const { return m_EnvironmentId; }
    int32_t GetProcessorCount() const { return m_ProcessorCount; }
    // The processors the worker count is taken from (at least 1). A count that gives another worker
    // count makes the next Update build the kit manager anew (HLRTPropertiesChanged).
    void SetProcessorCount(int32_t count) { m_ProcessorCount = count > 0 ? count : 1; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    int32_t GetOutputFormat() const { return m_OutputFormat; }
    int32_t GetLightmapsMode() const { return m_LightmapsMode; }
    bool GetApplyOutputs() const { return m_ApplyOutputs; }
    // AreOutputsComplete as the last update found it.
    bool GetOutputsComplete() const { return m_OutputsComplete; }
    // Off: the update leaves the atlas uploads pending and polls no probe set (nothing is told).
    void SetApplyOutputs(bool apply) { m_ApplyOutputs = apply; }
    uint64_t GetUpdateCount() const { return m_UpdateCount; }
    uint32_t GetMaterialUpdateCount() const { return m_MaterialUpdateCount; }
    uint32_t GetOutputUpdateCount() const { return m_OutputUpdateCount; }
    RadiosityDataManager& GetDataStore() { return m_DataStore; }
    dynamic_array<GIKit::GeoGuid>& GetPendingMaterialSystems() { return m_PendingMaterialSystems; }
    dynamic_array<GIKit::GeoGuid>& GetReadyMaterialSystems() { return m_ReadyMaterialSystems; }

private:
    void DestroyUpdateManager();
    // Returns once the kit has run every command queued for it (at once when it is not threaded).
    void WaitForKit();
    void StepKit();
    // Lists the light for the kit; the kit command's kind for it, or null when it is not sent.
    const char* SendLight(const Hash128& key, const SharedLightData& light);
    // One command of each kind for the kit's lights as they now stand, then a flush.
    void SendKitLights(const dynamic_array<const char*>& commands);
    void SendEnvironmentToKit();
    // Uploads the atlas textures the kit wrote since the last frame; true when any was pending.
    bool UploadAtlasTextures();
    // Whether a kit system still has steps to write (a synchronous update steps until none has).
    bool HasPendingSystemWork() const;
    // True when a kit probe set's update count moved since the last poll (a probe set counts 0
    // when it joins the kit).
    bool PollProbeSetCounters();
    // Tells the engine's GI output listener, when one is registered, that the output changed.
    static void NotifyGIOutputChanged();
    void RemoveSystemFromKit(const Hash128& hash);
    void AddSystemToKit(const Hash128& hash, const EnlightenSceneMapping* mapping);
    // Attaches the system's two outputs to its atlas; false when it has an atlas but the kit
    // refuses either output texture (the kit has no solution space for the system).
    bool AttachOutputs(const GIKit::GeoGuid& id, AtlasedSystem& system, const RadiosityData& rad,
                       const EnlightenSceneMapping& mapping);

    HLRTManager* m_UpdateManager = nullptr;
    HLRTThreadGroup* m_ThreadGroup = nullptr;
    std::map<Hash128, GIKit::GeoGuid, Hash128LessFunction> m_SystemIdByHash;
    std::map<Hash128, AtlasRecord*, Hash128LessFunction> m_Atlases;
    std::map<Hash128, GIKit::GeoGuid, Hash128LessFunction> m_ProbeSetIdByHash;
    std::map<Hash128, uint32_t, Hash128LessFunction> m_ProbeSetSeenCount; // last polled update count
    dynamic_array<LightProbeSetRecord> m_ProbeSetRecords{kMemDynamicArray};
    dynamic_array<float> m_ProbeOutput{kMemDynamicArray};
    std::map<Hash128, int32_t, Hash128LessFunction> m_LightSet;             // key → light instance id
    std::map<Hash128, GIKit::SolverLight, Hash128LessFunction> m_KitLights; // what the kit was sent
    float m_KitFalloff[kGIKitFalloffSampleCount] = {};
    SharedLightData::DurezInputLightFalloffTable* m_FalloffTable = nullptr;
    UpdateManagerWorkerProperties m_WorkerProperties;
    uint32_t m_SentLightCount = 0;
    uint32_t m_EnvironmentSendCount = 0;
    uint32_t m_SettingsPushCount = 0;
    bool m_LightmapTableDirty = false;
    bool m_SynchronousUpdate = false;
    dynamic_array<GIKit::GeoGuid> m_PendingMaterialSystems;
    dynamic_array<GIKit::GeoGuid> m_ReadyMaterialSystems;
    uint32_t m_MaterialUpdateCount = 0;
    uint32_t m_CaptureCount = 0;
    // The capture back-off: the pending count at the start of the previous frame's capture and the
    // frames whose capture did not finish since the kit was last updated. Kept per manager, so a
    // new manager starts without the history of an old one.
    uint32_t m_LastPendingRenderCount = 0;
    int32_t m_FramesWithoutProgress = 0;
    uint32_t m_OutputUpdateCount = 0;
    RadiosityDataManager m_DataStore;
    int32_t m_WorkerThreadCount = 1;
    Hash128 m_EnvironmentHash{};
    int32_t m_EnvironmentResolution = kGIDefaultEnvironmentResolution;
    float* m_EnvironmentBuffer = nullptr;
    uint32_t m_EnvironmentBufferSize = 0;
    GIKit::GeoGuid m_EnvironmentId{0, 0, 8, 0};
    bool m_ApplyOutputs = true;
    bool m_OutputsComplete = false;
    std::atomic<bool> m_Suspended{false};
    uint64_t m_UpdateCount = 0;
    int32_t m_ProcessorCount = 1;
    int32_t m_OutputFormat = 22;
    int32_t m_LightmapsMode = 0;
};
