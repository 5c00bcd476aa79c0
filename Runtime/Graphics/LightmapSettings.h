#pragma once
// LightmapSettings: the per-scene manager (game-manager slot 25) of the scene's baked lightmaps, its
// light probes and the scene mapping of realtime global illumination: construction with every field's
// default, the reset, the shared settings record with its copy-on-write and release, the address of
// the scene mapping the realtime GI runtime changes in place, the merged lightmap list of additively
// loaded scenes (append, removal, the renderers' index shifts and the texture table), and the stored
// form.
//
// Stored form (version 11): "m_EnlightenSceneMapping" (five arrays, each aligned), "m_LightProbes"
// ("PPtr<LightProbes>"), "m_Lightmaps" (aligned), "m_LightmapsMode" (aligned), "m_GISettings",
// "m_UseShadowmask" (the last byte, nothing after it). The lightmaps mode and GI settings land in the
// shared record. Every transfer ends with the workflow fix (the older workflow value 2 becomes 1 with
// baked lightmaps only); the streamed write stores environment lighting mode 1 as 0 when baked
// lightmaps are off; the checked read upgrades older versions (see ApplyStoredVersionUpgrades). A
// lightmaps mode other than 0 or 1 read from current data is refused with an error and reads as 1.
//
// The shared record (SharedLightmapSettingsData) is held by the object and by render-side copies of
// the settings, on other threads too: its count changes only atomically, and the object writes into
// it only after MakeSharedLightmapDataUnique gave it a record of its own.
//
// Threads: main thread for the object; the shared record's count on any thread.

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/GISettings.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

class BaseRenderer;
class Texture2D;
class TypeTreeReader;

inline constexpr int32_t kLightmapSettingsClassID = 157;

// The three texture IDs of one lightmap (0 none).
struct LightmapTextureIDs
{
    int32_t lightmap = 0;
    int32_t directional = 0;
    int32_t shadowMask = 0;
};

// The settings several holders share; copied before it is changed while shared.
struct SharedLightmapSettingsData
{
    MemLabelId label = kMemDefault;
    std::atomic<int32_t> refCount{1};
    // The bake workflow: 0 automatic baking ("Auto"), 1 on demand; 2 is an older value that every
    // transfer turns into 1. Not stored, so a player keeps the default.
    int32_t bakeWorkflow = 1;
    int32_t m_LightmapsMode = 1;
    bool hasShadowMaskTextures = false;
    // One entry per lightmap of the settings (rebuilt when the list changes), and one per realtime
    // lightmap (the system atlases), which the realtime GI runtime fills.
    LightmapTextureIDs* bakedLightmapTextures = nullptr;
    uint32_t bakedLightmapTextureCount = 0;
    LightmapTextureIDs* realtimeLightmapTextures = nullptr;
    uint32_t realtimeLightmapTextureCount = 0;
    GISettings m_GISettings;
};

// A new record (count 1, the defaults above) under the label, aligned to 16.
SharedLightmapSettingsData* SharedLightmapSettingsDataCreate(MemLabelId label);
// A copy with its own texture tables and a count of 1, under the source's label.
SharedLightmapSettingsData* SharedLightmapSettingsDataCopy(const SharedLightmapSettingsData& source);
// Frees the texture tables (the record's destruction; the memory is the caller's).
void SharedLightmapSettingsDataDestroy(SharedLightmapSettingsData& data);
// Drops the holder's reference and clears it; the last reference destroys and frees the record.
// Nothing but the clearing for null.
void ReleaseSharedLightmapData(SharedLightmapSettingsData*& holder);

// One lightmap's textures. Stored at version 2; a version-1 record kept its directional texture as
// "m_IndirectLightmap", which the checked read takes into m_DirLightmap.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_DirLightmap, "m_DirLightmap");
        transfer.Transfer(m_ShadowMask, "m_ShadowMask");
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            if (transfer.IsVersionSmallerOrEqual(1))
                transfer.Transfer(m_DirLightmap, "m_IndirectLightmap");
        }
    }
};
template <>
struct SerializeTraits<LightmapData>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = true;
    static constexpr size_t kMinStoredBytes = 36; // three references
    static const char* GetTypeString() { return LightmapData::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(LightmapData& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Renderer lightmap indices 0xFFFE and 0xFFFF are not list positions; at most 65,533 lightmaps.
inline constexpr uint32_t kLightmapIndexFirstSpecial = 0xFFFE;
inline constexpr int32_t kMaxLightmapCount = 65533;

// The version of the stored form (see the class's transfer for the upgrades of older ones).
inline constexpr int16_t kLightmapSettingsVersion = 11;

class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_TRANSFER(LightmapSettings)
public:
    // The defaults of every field and a new shared record.
    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    // m_UseShadowmask true and the GI settings' defaults (in a record of the object's own); the
    // lightmaps, probes, scene mapping and lightmaps mode stay.
    void Reset() override;
    // Builds the texture table from the lightmap list.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    SharedLightmapSettingsData* GetSharedData() const { return m_SharedData; }
    const GISettings& GetGISettings() const { return m_SharedData->m_GISettings; }
    int32_t GetLightmapsMode() const { return m_SharedData->m_LightmapsMode; }
    bool GetUseShadowmask() const { return m_UseShadowmask; }
    void SetUseShadowmask(bool use) { m_UseShadowmask = use; }
    PPtr<Object> GetLightProbes() const { return m_LightProbes; }
    void SetLightProbes(PPtr<Object> probes) { m_LightProbes = probes; }
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    dynamic_array<LightmapData>& GetLightmapsForWriting() { return m_Lightmaps; }
    const dynamic_array<SceneLightingRange>& GetLightmapRanges() const { return m_LightmapRanges; }
    dynamic_array<SceneLightingRange>& GetLightmapRangesForWriting() { return m_LightmapRanges; }
    // The lighting code's runtime state: two arrays and three integers, empty and 0 at construction.
    dynamic_array<int32_t>& GetRuntimeLightmaps() { return m_RuntimeLightmaps; }
    dynamic_array<int32_t>& GetRuntimeSystems() { return m_RuntimeSystems; }
    int32_t (&GetRuntimeValues())[3] { return m_RuntimeValues; }

    friend void LightmapSettingsReleaseSharedData(LightmapSettings& settings);
    friend void MakeSharedLightmapDataUnique(LightmapSettings& settings);
    friend EnlightenSceneMapping* GetEnlightenSceneMapping(LightmapSettings& settings);
    friend void AssignLightmapSettings(LightmapSettings& destination, const LightmapSettings& source);

private:
    void FixWorkflow();
    // The checked read's upgrades of data stored by older versions, after every field was read.
    void ApplyStoredVersionUpgrades(TypeTreeReader& transfer, SharedLightmapSettingsData& data,
                                    int32_t& lightmapsMode);

    SharedLightmapSettingsData* m_SharedData = nullptr;
    PPtr<Object> m_LightProbes; // a LightProbes object, when the lighting code has one
    dynamic_array<LightmapData> m_Lightmaps{kMemDynamicArray};
    dynamic_array<SceneLightingRange> m_LightmapRanges{kMemDynamicArray};
    dynamic_array<int32_t> m_RuntimeLightmaps{kMemDynamicArray};
    EnlightenSceneMapping m_EnlightenSceneMapping;
    dynamic_array<int32_t> m_RuntimeSystems{kMemDynamicArray};
    int32_t m_RuntimeValues[3] = {0, 0, 0};
    bool m_UseShadowmask = true;
};

// Drops the object's reference to its shared record (the pointer becomes null; nothing when it is).
void LightmapSettingsReleaseSharedData(LightmapSettings& settings);
// Gives the object a record of its own when the current one is shared (copy-on-write).
void MakeSharedLightmapDataUnique(LightmapSettings& settings);
// The scene mapping inside the object, for the realtime GI runtime to read and change in place.
EnlightenSceneMapping* GetEnlightenSceneMapping(LightmapSettings& settings);

bool RegisterLightmapSettingsClass(const char* moduleName);

// The current settings: the manager in game-manager slot 25 (the active scene's), or null.
LightmapSettings* GetLightmapSettings();
// The record, made (with the defaults) when the object has none. Null only when none could be made.
SharedLightmapSettingsData* GetOrCreateSharedLightmapData(LightmapSettings& settings);
// The record with one more reference, for a render job to hold for its frame; hand it back with
// ReleaseSharedLightmapData.
SharedLightmapSettingsData* AcquireSharedLightmapData(LightmapSettings& settings);
// Replaces the realtime texture table (in a record of the object's own) by a copy of count entries;
// empty for count 0.
void SetRealtimeLightmapTextures(LightmapSettings& settings, const LightmapTextureIDs* textures,
                                 uint32_t count);

// The decode vector of the baked lightmaps: that of the first lightmap's colour texture (its usage
// mode, and its colour space when the player renders in linear space), else that of (0, 0).
Vector4f GetLightmapDecodeValues(const LightmapSettings& settings);
// The decode vector of the realtime lightmaps: x 1 for the realtime format 22, else 5; y 1/2.2 in
// gamma space, else 1; z and w 0.
Vector4f GetRealtimeLightmapDecodeValues(int32_t realtimeTextureFormat);
// The same for the realtime lightmap texture format the GI runtime chose (SetRealtimeLightmapFormat;
// without a GI runtime none, which decodes as 5).
Vector4f GetRealtimeLightmapDecodeValues(const LightmapSettings& settings);
// The GI runtime tells its output texture format when it chooses one; -1 when it goes.
void SetRealtimeLightmapFormat(int32_t format);
int32_t GetRealtimeLightmapFormat();

// ---- Light probes ----

// The probe counts a light-probes object holds (its probes, and its second set). The lighting code
// that owns the light-probes class installs the query; without one an object counts as empty.
using LightProbesCountQuery = bool (*)(Object& lightProbes, uint32_t& probeCount, uint32_t& secondCount);
void SetLightProbesCountQuery(LightProbesCountQuery query);
// m_LightProbes resolved (loaded when needed), or null.
Object* GetLightProbesObject(const LightmapSettings& settings);
// m_LightProbes resolves and its probe count (second count) is positive.
bool HasLightProbeData(const LightmapSettings& settings);
bool HasLightProbeSecondaryData(const LightmapSettings& settings);
// The probe count of a light-probes object (0 when it has none or no query is installed).
uint32_t GetLightProbesProbeCount(Object& lightProbes);

// ---- The merged lightmap list of additively loaded scenes ----

// The texture table of the shared record from the lightmap list, in a record of the object's own:
// one entry per lightmap with the IDs of its colour, directional and shadow-mask textures (the
// built-in black texture's for one that does not resolve); hasShadowMaskTextures when some shadow mask
// resolved.
void RebuildBakedLightmapTextures(LightmapSettings& settings);
// The textures of baked lightmap `index`; null for an index outside the table (a renderer whose index
// points past the list after a refused append has no lightmap).
const LightmapTextureIDs* GetBakedLightmapTextures(const SharedLightmapSettingsData& data, int32_t index);

// Appends a scene's lightmaps behind the list, adds the scene's range and rebuilds the texture table.
// Nothing for count below 1 (false, no message); a total past kMaxLightmapCount is refused with the
// error "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. " and changes
// nothing (false).
bool AppendLightmaps(LightmapSettings& settings, int32_t scene, const LightmapData* lightmaps, int32_t count);
// Removes the scene's lightmaps (its first range) and range, moves the later ranges down and rebuilds
// the texture table. The shift for the renderers behind: (first + count, -count) when a later range
// existed, else (-1, 0), as also for a scene without a range.
LightmapIndexShift RemoveSceneLightmaps(LightmapSettings& settings, int32_t scene);
// After a single-scene load the whole list belongs to that scene: the ranges become the one range
// (scene, 0, lightmap count) when there are lightmaps; without lightmaps they stay as they are. The
// scene mapping's ranges become its single range for the scene (none when it has neither systems nor
// probe sets).
void ResetSceneRanges(LightmapSettings& settings, int32_t scene);
// Each renderer's baked half s becomes s + baked.shift when baked.first <= s < 0xFFFE, and its
// realtime half likewise; both are kept to 16 bits. Nothing when both shifts are 0. Null entries are
// skipped.
void ShiftRendererLightmapIndices(BaseRenderer* const* renderers, size_t count, LightmapIndexShift baked,
                                  LightmapIndexShift realtime);

// Moves the merged lighting data into the newly active scene's settings: the light probes, the
// lightmap list and its ranges, the scene mapping and the realtime texture table are copied from
// source, and the destination's baked texture table is rebuilt. The destination keeps its own
// shadow-mask switch, lightmaps mode and GI settings. Nothing when both are the same object.
void AssignLightmapSettings(LightmapSettings& destination, const LightmapSettings& source);

// The warning about loaded scenes whose lighting settings disagree, from what the scene check
// counted: sceneCount scenes with settings, autoCount of them baking automatically, differentGI whose
// realtime-GI state differs from the first scene's and differentSky whose skybox differs from the
// current one. Empty when there is nothing to say (a single scene never warns).
core::string ComposeMultiSceneLightingWarning(int32_t sceneCount, int32_t autoCount, int32_t differentGI,
                                              int32_t differentSky);

// The weights of a, b and c that make p (a point in the triangle's plane), computed in the coordinate
// plane where the triangle is largest. A degenerate triangle gives non-finite weights.
Vector3f TriangleBarycentricWeights(const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                    const Vector3f& p);

// ---- Global-illumination switches ----

// The lightmap bake type whose support decides realtime GI.
inline constexpr int32_t kLightmapBakeTypeRealtime = 4;
// Whether the active render pipeline supports a lightmap bake type. The scripting layer installs the
// managed answer; without a query every bake type is supported. Null removes the query.
using LightmapBakeTypeSupportQuery = bool (*)(int32_t bakeType);
void SetLightmapBakeTypeSupportQuery(LightmapBakeTypeSupportQuery query);
bool IsLightmapBakeTypeSupported(int32_t bakeType);

// Realtime GI: the realtime bake type is supported and the settings enable realtime lightmaps.
bool IsRealtimeGIEnabled(const GISettings& settings);
// Realtime environment lighting: realtime GI, and either environment lighting mode 0 or no baked
// lightmaps.
bool IsRealtimeEnvironmentLighting(const GISettings& settings);
// The GI settings of the current scene's LightmapSettings for writing: its shared record is made its
// own first. Null when there is no such manager (or no record could be made).
GISettings* GetCurrentGISettings();
