/*
 * Holds the lightmaps, light probe reference and GI settings of the loaded scenes, and hands out a
 * reference-counted record of them for readers such as render jobs. Code that changes the record
 * first calls MakeSharedLightmapDataUnique, which copies it when somebody else holds it too. The
 * lightmap list and its scene ranges live on the settings object; RebuildBakedLightmapTextures
 * turns the list into the record's table of texture IDs and has to run after the list changes.
 * Removing a scene's lightmaps moves later ones down, and the returned shift must then be applied
 * to the renderers' indices.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(LightmapSettings, kLightmapSettingsClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(LightmapSettings)

namespace
{
// While this is null, IsLightmapBakeTypeSupported answers true for every bake type.
LightmapBakeTypeSupportQuery g_BakeTypeSupport = nullptr;

// Gives the caller a table of its own, to be freed with delete[]. An empty source gives null, so
// callers set their count to 0 when they get null back.
LightmapTextureIDs* CopyTable(const LightmapTextureIDs* table, uint32_t count)
{
    if (table == nullptr || count == 0)
        return nullptr;
    LightmapTextureIDs* copy = new LightmapTextureIDs[count];
    std::memcpy(static_cast<void*>(copy), table, sizeof(LightmapTextureIDs) * count);
    return copy;
}
} // namespace

// The record is built in place in aligned memory from the given label. It remembers that label
// because ReleaseSharedLightmapData has to free it with the same one. Null means the allocation
// failed.
SharedLightmapSettingsData* SharedLightmapSettingsDataCreate(MemLabelId label)
{
    void* memory = MALLOC_ALIGNED(label, sizeof(SharedLightmapSettingsData), 16);
    if (memory == nullptr)
        return nullptr;
    SharedLightmapSettingsData* data = new (memory) SharedLightmapSettingsData();
    data->label = label;
    return data;
}

// Both texture tables are duplicated, since each record deletes its own; sharing the pointers
// would free them twice. The reference count is deliberately left out: the holders of the source
// do not hold the copy.
SharedLightmapSettingsData* SharedLightmapSettingsDataCopy(const SharedLightmapSettingsData& source)
{
    SharedLightmapSettingsData* copy = SharedLightmapSettingsDataCreate(source.label);
    if (copy == nullptr)
        return nullptr;
    copy->bakeWorkflow = source.bakeWorkflow;
    copy->m_LightmapsMode = source.m_LightmapsMode;
    copy->hasShadowMaskTextures = source.hasShadowMaskTextures;
    copy->bakedLightmapTextures = CopyTable(source.bakedLightmapTextures, source.bakedLightmapTextureCount);
    copy->bakedLightmapTextureCount =
        copy->bakedLightmapTextures != nullptr ? source.bakedLightmapTextureCount : 0;
    copy->realtimeLightmapTextures =
        CopyTable(source.realtimeLightmapTextures, source.realtimeLightmapTextureCount);
    copy->realtimeLightmapTextureCount =
        copy->realtimeLightmapTextures != nullptr ? source.realtimeLightmapTextureCount : 0;
    copy->m_GISettings = source.m_GISettings;
    return copy;
}

// Frees the tables but not the record itself. Pointers and counts are cleared, so a second call
// does nothing and lookups find an empty table.
void SharedLightmapSettingsDataDestroy(SharedLightmapSettingsData& data)
{
    delete[] data.bakedLightmapTextures;
    delete[] data.realtimeLightmapTextures;
    data.bakedLightmapTextures = data.realtimeLightmapTextures = nullptr;
    data.bakedLightmapTextureCount = data.realtimeLightmapTextureCount = 0;
}

// Drops one reference and clears the caller's pointer, so the same holder cannot release twice.
// Only the call that takes the count from 1 to 0 destroys the record.
void ReleaseSharedLightmapData(SharedLightmapSettingsData*& holder)
{
    SharedLightmapSettingsData* data = holder;
    holder = nullptr;
    if (data == nullptr)
        return;
    // acq_rel: the last holder sees every write the others made before letting go.
    if (data->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The label is stored inside the record, so it is read out before the destructor runs.
    const MemLabelId label = data->label;
    SharedLightmapSettingsDataDestroy(*data);
    data->~SharedLightmapSettingsData();
    FREE_WITH_LABEL(label, data);
}

// The record may be null if its allocation fails, which is why code here tests m_SharedData before
// using it. MakeSharedLightmapDataUnique tries again later.
LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_SharedData(SharedLightmapSettingsDataCreate(kMemDefault))
{
}

// Gives up only this object's reference; a record still held elsewhere, for example through
// AcquireSharedLightmapData, outlives the settings.
LightmapSettings::~LightmapSettings()
{
    LightmapSettingsReleaseSharedData(*this);
}

namespace
{
constexpr int32_t kBakeWorkflowOnDemand = 1;
constexpr int32_t kBakeWorkflowLegacy = 2;
constexpr int32_t kLightmapsModeDirectional = 1;
// A value no stored mode is expected to have; if it is still there after the transfer, the field
// was not in the data.
constexpr int32_t kShadowMaskModeAbsent = INT32_MIN;

// The older workflow value becomes the on-demand one with baked lightmaps only.
void ApplyWorkflowFix(SharedLightmapSettingsData& data)
{
    if (data.bakeWorkflow != kBakeWorkflowLegacy)
        return;
    data.bakeWorkflow = kBakeWorkflowOnDemand;
    data.m_GISettings.m_EnableBakedLightmaps = true;
    data.m_GISettings.m_EnableRealtimeLightmaps = false;
}
} // namespace

// The workflow fix writes into the shared record: it is made the object's own first, and only when the
// fix changes something (a write leaves a record shared with render jobs alone otherwise).
void LightmapSettings::FixWorkflow()
{
    if (m_SharedData == nullptr || m_SharedData->bakeWorkflow != kBakeWorkflowLegacy)
        return;
    MakeSharedLightmapDataUnique(*this);
    if (m_SharedData != nullptr)
        ApplyWorkflowFix(*m_SharedData);
}

// Serves reading, writing and reference remapping with one body. Remapping visits only the members
// that hold references and returns early; the other branch passes all fields in their stored
// order, which must not change without a new version.
template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kLightmapSettingsVersion);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsReadingReferences())
            MakeSharedLightmapDataUnique(*this);
        transfer.Transfer(m_EnlightenSceneMapping.m_Renderers, "m_Renderers");
        transfer.TransferWithTypeString(m_LightProbes, "m_LightProbes", "PPtr<LightProbes>");
        transfer.Transfer(m_Lightmaps, "m_Lightmaps");
        // The lookup is built from the renderer references, which the remap has just replaced, so
        // it is rebuilt after them.
        if (transfer.IsReadingReferences())
            m_EnlightenSceneMapping.RebuildRendererLookup();
        FixWorkflow();
        return;
    }
    else
    {
        constexpr bool kReading = TransferFunction::IsReading();
        // Reading writes into the record, so it must belong to this object alone before the
        // reference to it is taken below.
        if constexpr (kReading)
            MakeSharedLightmapDataUnique(*this);
        // Without a record (it could not be had) the fields still pass through, into defaults.
        SharedLightmapSettingsData fallback;
        SharedLightmapSettingsData& data = m_SharedData != nullptr ? *m_SharedData : fallback;

        transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
        transfer.TransferWithTypeString(m_LightProbes, "m_LightProbes", "PPtr<LightProbes>");
        transfer.Transfer(m_Lightmaps, "m_Lightmaps");
        transfer.Align();
        // The mode goes through a local so that a value read from old or damaged data can be
        // upgraded and checked before it reaches the record.
        int32_t lightmapsMode = data.m_LightmapsMode;
        transfer.Transfer(lightmapsMode, "m_LightmapsMode");
        transfer.Align();
        // A copy, so the adjustment made for writing changes what is stored and not the live
        // settings.
        GISettings gi = data.m_GISettings;
        // Environment lighting mode 1 means nothing without baked lightmaps: it is stored as 0.
        if constexpr (TransferFunction::IsWriting())
            if (gi.m_EnvironmentLightingMode == 1 && !gi.m_EnableBakedLightmaps)
                gi.m_EnvironmentLightingMode = 0;
        transfer.Transfer(gi, "m_GISettings");
        transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");

        if constexpr (kReading)
        {
            // Stored before the upgrades run, because they change m_GISettings in the record and
            // would otherwise be overwritten.
            data.m_GISettings = gi;
            if constexpr (TransferFunction::IsTypeCheckedRead())
                ApplyStoredVersionUpgrades(transfer, data, lightmapsMode);
            // Comes after the upgrades, so old data with a retired mode is converted silently and
            // only a value that is still unknown is logged.
            if (lightmapsMode != 0 && lightmapsMode != kLightmapsModeDirectional)
            {
                ErrorStringObject(GetInstanceID(), "Unknown lightmaps mode %d read; using Directional.",
                                  int(lightmapsMode));
                lightmapsMode = kLightmapsModeDirectional;
            }
            data.m_LightmapsMode = lightmapsMode;
            ApplyWorkflowFix(data);
        }
        else
            FixWorkflow();
    }
}

// Each step applies to data up to the version it names, so very old data passes through several of
// them. Version 1, for instance, meets every condition on the version below. The steps run after
// the normal fields have been read and may replace their values.
void LightmapSettings::ApplyStoredVersionUpgrades(TypeTreeReader& transfer, SharedLightmapSettingsData& data,
                                                  int32_t& lightmapsMode)
{
    if (transfer.IsVersionSmallerOrEqual(3))
        lightmapsMode = kLightmapsModeDirectional;
    if (transfer.IsVersionSmallerOrEqual(1) || data.bakeWorkflow == kBakeWorkflowLegacy)
    {
        data.bakeWorkflow = kBakeWorkflowOnDemand;
        data.m_GISettings.m_EnableBakedLightmaps = true;
        data.m_GISettings.m_EnableRealtimeLightmaps = false;
    }
    // Modes of 2 and above existed only in this older data. Version 8 with mode 2 becomes
    // directional, while version 9 with mode 2 goes on to the caller's check and its error.
    if (transfer.IsVersionSmallerOrEqual(8) && lightmapsMode >= 2)
        lightmapsMode = kLightmapsModeDirectional;
    if (transfer.IsVersionSmallerOrEqual(9))
    {
        // The older integer setting becomes a switch: 1 turns the shadow mask on, 0 turns it off,
        // and a missing field also counts as off.
        int32_t shadowMaskMode = kShadowMaskModeAbsent;
        transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
        m_UseShadowmask = shadowMaskMode != kShadowMaskModeAbsent && shadowMaskMode > 0;
    }
    // The same switch under an older spelling with a capital M. It is read last, so a stored value
    // wins over the one derived from the integer mode.
    if (transfer.IsVersionSmallerOrEqual(10))
        transfer.Transfer(m_UseShadowmask, "m_UseShadowMask");
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_UseShadowmask = true;
    MakeSharedLightmapDataUnique(*this);
    if (m_SharedData != nullptr)
        ResetGISettings(m_SharedData->m_GISettings);
}

// The texture table is derived data and is not transferred, so it is built here from the lightmap
// references that were loaded.
void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RebuildBakedLightmapTextures(*this);
}

void LightmapSettingsReleaseSharedData(LightmapSettings& settings)
{
    ReleaseSharedLightmapData(settings.m_SharedData);
}

// Must be called before any write to the record. A missing record is created, one held only by
// this object is kept, and a shared one is replaced by a copy while the other holders keep the old
// contents. Pointers into the record taken earlier may therefore no longer point at the object's
// current one.
void MakeSharedLightmapDataUnique(LightmapSettings& settings)
{
    SharedLightmapSettingsData* data = settings.m_SharedData;
    if (data == nullptr)
    {
        settings.m_SharedData = SharedLightmapSettingsDataCreate(kMemDefault);
        return;
    }
    // The acquire load pairs with the release in ReleaseSharedLightmapData: seeing 1 means the
    // former holders have finished with the record.
    if (data->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedLightmapSettingsData* copy = SharedLightmapSettingsDataCopy(*data);
    if (copy == nullptr)
        return;
    // The copy is installed first, then the object's reference to the old record is dropped
    // through the local pointer, so clearing that pointer does not touch the member.
    settings.m_SharedData = copy;
    ReleaseSharedLightmapData(data);
}

EnlightenSceneMapping* GetEnlightenSceneMapping(LightmapSettings& settings)
{
    return &settings.m_EnlightenSceneMapping;
}

bool RegisterLightmapSettingsClass(const char* moduleName)
{
    return LightmapSettings::RegisterClass(moduleName);
}

void SetLightmapBakeTypeSupportQuery(LightmapBakeTypeSupportQuery query)
{
    g_BakeTypeSupport = query;
}

bool IsLightmapBakeTypeSupported(int32_t bakeType)
{
    return g_BakeTypeSupport == nullptr || g_BakeTypeSupport(bakeType);
}

bool IsRealtimeGIEnabled(const GISettings& settings)
{
    return IsLightmapBakeTypeSupported(kLightmapBakeTypeRealtime) && settings.m_EnableRealtimeLightmaps;
}

// With realtime GI on, the environment is realtime in mode 0, and in any other mode too if baked
// lightmaps are off, as there is then nothing to bake it into. Mode 1 with baked lightmaps on
// gives false.
bool IsRealtimeEnvironmentLighting(const GISettings& settings)
{
    return IsRealtimeGIEnabled(settings) &&
           (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}

GISettings* GetCurrentGISettings()
{
    Object* manager = GetManagerFromContext(kManagerLightmapSettings);
    if (manager == nullptr || !manager->Is<LightmapSettings>())
        return nullptr;
    LightmapSettings& settings = *static_cast<LightmapSettings*>(manager);
    // The caller gets a writable pointer, so the record is made unshared first. The pointer should
    // not be kept: once the record is shared again, the next write moves the settings to a copy.
    MakeSharedLightmapDataUnique(settings);
    SharedLightmapSettingsData* data = settings.GetSharedData();
    return data != nullptr ? &data->m_GISettings : nullptr;
}

// ---- The merged lightmap list ----

namespace
{
// The texture's ID, or the built-in black texture's when the reference does not resolve.
TextureID TextureIDOrBlack(const PPtr<Texture2D>& reference, bool& resolved)
{
    const Texture2D* texture = reference;
    resolved = texture != nullptr;
    return texture != nullptr ? texture->GetTextureID() : GetBlackTextureID();
}

// Moves one renderer index after lightmaps were removed. With first 5 and shift -3, index 6
// becomes 3 and index 4 stays. Indices from kLightmapIndexFirstSpecial up are markers, not places
// in the list, and must never move. A negative first means no shift at all.
uint16_t ShiftedIndex(uint16_t index, LightmapIndexShift shift)
{
    if (shift.first < 0 || index < uint32_t(shift.first) || index >= kLightmapIndexFirstSpecial)
        return index;
    return uint16_t(int32_t(index) + shift.shift);
}
} // namespace

// Builds the table anew from the whole list, so entry i of the table always belongs to lightmap i.
// An empty list leaves a null table with count 0 and no shadow masks.
void RebuildBakedLightmapTextures(LightmapSettings& settings)
{
    MakeSharedLightmapDataUnique(settings);
    SharedLightmapSettingsData* data = settings.GetSharedData();
    if (data == nullptr)
        return;
    delete[] data->bakedLightmapTextures;
    data->bakedLightmapTextures = nullptr;
    data->bakedLightmapTextureCount = 0;
    data->hasShadowMaskTextures = false;
    const dynamic_array<LightmapData>& lightmaps = settings.GetLightmaps();
    if (lightmaps.empty())
        return;
    data->bakedLightmapTextures = new LightmapTextureIDs[lightmaps.size()];
    data->bakedLightmapTextureCount = uint32_t(lightmaps.size());
    for (size_t i = 0; i < lightmaps.size(); ++i)
    {
        bool resolved = false;
        LightmapTextureIDs& ids = data->bakedLightmapTextures[i];
        ids.lightmap = TextureIDOrBlack(lightmaps[i].m_Lightmap, resolved);
        ids.directional = TextureIDOrBlack(lightmaps[i].m_DirLightmap, resolved);
        ids.shadowMask = TextureIDOrBlack(lightmaps[i].m_ShadowMask, resolved);
        // Every lookup overwrites resolved, and the shadow mask's is the last, so this tells
        // whether that texture exists. Keep the order of the three lookups; one real mask in any
        // lightmap is enough to set the flag.
        data->hasShadowMaskTextures = data->hasShadowMaskTextures || resolved;
    }
}

const LightmapTextureIDs* GetBakedLightmapTextures(const SharedLightmapSettingsData& data, int32_t index)
{
    if (index < 0 || data.bakedLightmapTextures == nullptr ||
        uint32_t(index) >= data.bakedLightmapTextureCount)
        return nullptr;
    return &data.bakedLightmapTextures[index];
}

// Adds the lightmaps at the end of the list and records which part belongs to the scene. Either
// everything is added or, on a refusal, nothing changes.
bool AppendLightmaps(LightmapSettings& settings, int32_t scene, const LightmapData* lightmaps, int32_t count)
{
    if (count < 1 || lightmaps == nullptr)
        return false;
    dynamic_array<LightmapData>& list = settings.GetLightmapsForWriting();
    // Added in 64 bits, so a huge count cannot wrap around and slip past the limit. The limit
    // keeps every valid index below the special values that renderers use as markers.
    const int64_t total = int64_t(list.size()) + count;
    if (total >= int64_t(kLightmapIndexFirstSpecial))
    {
        ErrorStringMsg("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", count,
                       kMaxLightmapCount);
        return false;
    }
    const int32_t first = int32_t(list.size());
    list.insert(list.end(), lightmaps, lightmaps + count);
    SceneLightingRange range;
    range.scene = scene;
    range.first = first;
    range.count = count;
    settings.GetLightmapRangesForWriting().push_back(range);
    RebuildBakedLightmapTextures(settings);
    return true;
}

// Removes the first range found for the scene, together with its lightmaps. Take ranges A (first
// 0, count 2), B (2, 3) and C (5, 1): removing B erases entries 2 to 4, moves C to first 2, and
// returns first 5, shift -3. A renderer of C with index 5 then gets 2.
LightmapIndexShift RemoveSceneLightmaps(LightmapSettings& settings, int32_t scene)
{
    dynamic_array<SceneLightingRange>& ranges = settings.GetLightmapRangesForWriting();
    size_t found = ranges.size();
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].scene == scene)
        {
            found = i;
            break;
        }
    if (found == ranges.size())
        return LightmapIndexShift();
    const SceneLightingRange removed = ranges[found];
    dynamic_array<LightmapData>& list = settings.GetLightmapsForWriting();
    // A range read from outside may not fit the list: remove only what it holds.
    const size_t begin = std::min(size_t(std::max(removed.first, 0)), list.size());
    const size_t end = std::min(begin + size_t(std::max(removed.count, 0)), list.size());
    list.erase(list.begin() + begin, list.begin() + end);
    ranges.erase(ranges.begin() + found);
    // Ranges are kept in list order, as AppendLightmaps adds them, so exactly those behind the
    // removed one have moved.
    for (size_t i = found; i < ranges.size(); ++i)
        ranges[i].first -= removed.count;
    RebuildBakedLightmapTextures(settings);
    // Nothing followed the removed range, so no remaining renderer index needs to change.
    if (found == ranges.size())
        return LightmapIndexShift();
    return LightmapIndexShift{removed.first + removed.count, -removed.count};
}

// Makes one scene the owner of the whole lightmap list: the separate ranges are replaced by a
// single one covering every entry.
void ResetSceneRanges(LightmapSettings& settings, int32_t scene)
{
    GetEnlightenSceneMapping(settings)->ResetMappingRanges(scene);
    const size_t count = settings.GetLightmaps().size();
    if (count == 0)
        return;
    SceneLightingRange range;
    range.scene = scene;
    range.count = int32_t(count);
    dynamic_array<SceneLightingRange>& ranges = settings.GetLightmapRangesForWriting();
    ranges.clear();
    ranges.push_back(range);
}

// Applies the shifts to each renderer's baked and realtime index separately, as the two refer to
// different lists. Call it once per removal; a second call with the same shift would move indices
// that are already right.
void ShiftRendererLightmapIndices(BaseRenderer* const* renderers, size_t count, LightmapIndexShift baked,
                                  LightmapIndexShift realtime)
{
    if ((baked.shift == 0 && realtime.shift == 0) || renderers == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        BaseRenderer* renderer = renderers[i];
        if (renderer == nullptr)
            continue;
        RendererDrawData& data = renderer->m_RendererData;
        data.lightmapIndex = ShiftedIndex(data.lightmapIndex, baked);
        data.lightmapIndexDynamic = ShiftedIndex(data.lightmapIndexDynamic, realtime);
    }
}

Vector3f TriangleBarycentricWeights(const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                    const Vector3f& p)
{
    const Vector3f ab = b - a;
    const Vector3f ac = c - a;
    const Vector3f n = Cross(ab, ac);
    const float nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
    // The two axes of the plane to work in.
    int first = 0, second = 1;
    // The axis where the normal is largest is dropped, because the triangle keeps most of its area
    // seen along it. Another axis could show it edge-on and bring d close to 0.
    if (nx >= ny && nx >= nz)
    {
        first = 1;
        second = 2;
    }
    else if (ny >= nx && ny >= nz)
    {
        first = 0;
        second = 2;
    }
    auto cross2 = [first, second](const Vector3f& u, const Vector3f& v)
    { return u[first] * v[second] - u[second] * v[first]; };
    const float d = cross2(ab, ac);
    const float u = cross2(p - b, b - c) / d;
    const float v = cross2(p - c, c - a) / d;
    return Vector3f(u, v, 1.0f - u - v);
}

core::string ComposeMultiSceneLightingWarning(int32_t sceneCount, int32_t autoCount, int32_t differentGI,
                                              int32_t differentSky)
{
    core::string message(kMemString);
    if (sceneCount < 2)
        return message;
    char line[160];
    // All scenes on Auto, or none, is consistent. Of 3 scenes, 2 on Auto is mixed and produces
    // both parts of the message; 3 on Auto produces only the second part.
    const bool mixedAuto = autoCount != 0 && autoCount != sceneCount;
    if (differentSky != 0 || differentGI != 0 || mixedAuto)
    {
        message +=
            "Your current multi-scene setup has inconsistent Lighting settings which may lead to different "
            "lighting when loading scenes individually or in a different order! Consider homogenizing the "
            "following:\n";
        if (mixedAuto)
        {
            std::snprintf(line, sizeof(line), "%d/%d scenes have Auto baking enabled.\n", autoCount,
                          sceneCount);
            message += line;
        }
        if (differentGI != 0)
        {
            std::snprintf(line, sizeof(line), "%d/%d scenes have different Realtime GI settings.\n",
                          differentGI, sceneCount);
            message += line;
        }
        if (differentSky != 0)
        {
            std::snprintf(line, sizeof(line), "%d/%d scenes use different skyboxes.\n", differentSky,
                          sceneCount);
            message += line;
        }
    }
    if (autoCount >= 2)
    {
        // The blank line separates the two parts, so it is added only when the first one was
        // written.
        if (!message.empty())
            message += "\n";
        message +=
            "Your multi-scene setup may be improved by tending to the following issues:\n"
            "Multiple scenes baked with Auto enabled can appear differently in Play mode when reloading "
            "them. Consider disabling Auto and rebaking.\n";
    }
    return message;
}

// Copies the references, ranges and scene mapping, then gives the destination texture tables of
// its own. Its GI settings and shadow mask switch are not copied.
void AssignLightmapSettings(LightmapSettings& destination, const LightmapSettings& source)
{
    if (&destination == &source)
        return;
    destination.m_LightProbes = source.m_LightProbes;
    destination.m_Lightmaps = source.m_Lightmaps;
    destination.m_LightmapRanges = source.m_LightmapRanges;
    destination.m_EnlightenSceneMapping = source.m_EnlightenSceneMapping;
    // The baked table is rebuilt from the copied list. The realtime one has no list on the object
    // to rebuild from, so it is copied from the source's record below.
    RebuildBakedLightmapTextures(destination);
    const SharedLightmapSettingsData* realtime = source.m_SharedData;
    if (realtime != nullptr)
        SetRealtimeLightmapTextures(destination, realtime->realtimeLightmapTextures,
                                    realtime->realtimeLightmapTextureCount);
    else
        SetRealtimeLightmapTextures(destination, nullptr, 0);
}

void SetRealtimeLightmapTextures(LightmapSettings& settings, const LightmapTextureIDs* textures,
                                 uint32_t count)
{
    MakeSharedLightmapDataUnique(settings);
    SharedLightmapSettingsData* data = settings.GetSharedData();
    if (data == nullptr)
        return;
    // The source may be this very table (an object assigned from a copy that shares it): copy first.
    LightmapTextureIDs* copy = CopyTable(textures, count);
    delete[] data->realtimeLightmapTextures;
    data->realtimeLightmapTextures = copy;
    data->realtimeLightmapTextureCount = copy != nullptr ? count : 0;
}

LightmapSettings* GetLightmapSettings()
{
    Object* manager = GetManagerFromContext(kManagerLightmapSettings);
    return manager != nullptr && manager->Is<LightmapSettings>() ? static_cast<LightmapSettings*>(manager)
                                                                 : nullptr;
}

SharedLightmapSettingsData* GetOrCreateSharedLightmapData(LightmapSettings& settings)
{
    if (settings.GetSharedData() == nullptr)
        MakeSharedLightmapDataUnique(settings);
    return settings.GetSharedData();
}

// Adds a reference for the caller, who must give it back through ReleaseSharedLightmapData. While
// it is held, changes to the settings go to a new copy. The relaxed increment is enough because
// the settings object already holds a reference.
SharedLightmapSettingsData* AcquireSharedLightmapData(LightmapSettings& settings)
{
    SharedLightmapSettingsData* data = GetOrCreateSharedLightmapData(settings);
    if (data != nullptr)
        data->refCount.fetch_add(1, std::memory_order_relaxed);
    return data;
}

Vector4f GetLightmapDecodeValues(const LightmapSettings& settings)
{
    // The first lightmap speaks for the whole list, so all of them need the same encoding. With no
    // lightmaps, or when the first does not resolve, the values for usage mode 0 stay.
    TextureDecodeValues values = GetTextureDecodeValues(0, false);
    const dynamic_array<LightmapData>& lightmaps = settings.GetLightmaps();
    if (!lightmaps.empty())
    {
        if (const Texture2D* texture = lightmaps[0].m_Lightmap)
        {
            const bool linear = GetShaderActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
            values = GetTextureDecodeValues(texture->GetUsageMode(), linear);
        }
    }
    return Vector4f(values.x, values.y, values.z, values.w);
}

namespace
{
// Stays -1 until SetRealtimeLightmapFormat is called; decoding then uses the scale 5.
int32_t g_RealtimeLightmapFormat = -1;
} // namespace

void SetRealtimeLightmapFormat(int32_t format)
{
    g_RealtimeLightmapFormat = format;
}

int32_t GetRealtimeLightmapFormat()
{
    return g_RealtimeLightmapFormat;
}

Vector4f GetRealtimeLightmapDecodeValues(const LightmapSettings& settings)
{
    (void)settings; // the format is the GI runtime's, one for every scene
    return GetRealtimeLightmapDecodeValues(g_RealtimeLightmapFormat);
}

// Returns the scale in x and the exponent in y. Format 22 is used unscaled and all others are
// multiplied by 5. In colour space 0 the exponent is 1 / 2.2, about 0.45; otherwise 1 leaves the
// value as it is.
Vector4f GetRealtimeLightmapDecodeValues(int32_t realtimeTextureFormat)
{
    constexpr int32_t kRealtimeFormatHalf = 22;
    const float scale = realtimeTextureFormat == kRealtimeFormatHalf ? 1.0f : 5.0f;
    const float exponent = GetShaderActiveColorSpace() == 0 ? 1.0f / 2.2f : 1.0f;
    return Vector4f(scale, exponent, 0.0f, 0.0f);
}

namespace
{
LightProbesCountQuery g_LightProbesCounts = nullptr;

// Both counts are zeroed first, so they are defined even when there is no probe object or no
// query. False means the counts are not available.
bool LightProbesCounts(const LightmapSettings& settings, uint32_t& probes, uint32_t& second)
{
    probes = second = 0;
    Object* object = GetLightProbesObject(settings);
    return object != nullptr && g_LightProbesCounts != nullptr &&
           g_LightProbesCounts(*object, probes, second);
}
} // namespace

void SetLightProbesCountQuery(LightProbesCountQuery query)
{
    g_LightProbesCounts = query;
}

// The instance ID is tested first, so an empty reference gives null without being resolved.
Object* GetLightProbesObject(const LightmapSettings& settings)
{
    return settings.GetLightProbes().GetInstanceID() != 0 ? static_cast<Object*>(settings.GetLightProbes())
                                                          : nullptr;
}

bool HasLightProbeData(const LightmapSettings& settings)
{
    uint32_t probes = 0, second = 0;
    return LightProbesCounts(settings, probes, second) && probes > 0;
}

bool HasLightProbeSecondaryData(const LightmapSettings& settings)
{
    uint32_t probes = 0, second = 0;
    return LightProbesCounts(settings, probes, second) && second > 0;
}

// Works on a given probe object instead of the settings' own. Without a query, or when it fails,
// the answer is 0, the same as for an object without probes.
uint32_t GetLightProbesProbeCount(Object& lightProbes)
{
    uint32_t probes = 0, second = 0;
    if (g_LightProbesCounts == nullptr || !g_LightProbesCounts(lightProbes, probes, second))
        return 0;
    return probes;
}
