/*
 * Turns each group's LOD heights into distance thresholds and fade patterns, then picks a LOD bit
 * mask and fade per group for each camera. UpdateGroupData prepares the thresholds; a culling pass
 * enters through ComputeCameraLODs, which refreshes transforms, lists the managers, runs
 * ComputeLODs on each and prunes old camera records. The choice is made in SelectLOD, which reads
 * the camera's previous mask and fade, so animated fades depend on those arrays surviving between
 * passes. Group records and camera arrays share one index, and adding or removing a group must
 * change them together. The default manager, handle table, hooks and provider are file-wide state
 * without locks.
 */
#include "Runtime/Camera/LODGroupManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/HandleTable.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The manager handle table lives while any manager does.
HandleTable g_ManagerHandles;
// Counts constructed managers: the handle table is initialised when this leaves 0 and destroyed
// when it returns to 0, so the table may only be read while it is above 0.
int g_LiveManagers = 0;
LODGroupManager* g_DefaultManager = nullptr;
const LODGroupTransformHooks* g_TransformHooks = nullptr;
LODManagerProvider g_ManagerProvider = nullptr;

void CreateStatic(void*)
{
    CreateLODGroupManager();
}

void DestroyStatic(void*)
{
    DestroyLODGroupManager();
}

// After the statics of order 0 (the transform-change dispatch its systems live in), so that it is
// made after them and destroyed before them.
constexpr int32_t kManagerStaticOrder = 1;

struct ManagerStaticRegistration
{
    // Runs during static initialisation; the record is a member of a namespace-scope object, so
    // the address passed here stays valid until program exit.
    ManagerStaticRegistration()
    {
        RegisterRuntimeStatic(&record, &CreateStatic, &DestroyStatic, kManagerStaticOrder, nullptr);
    }
    RuntimeStaticRecord record;
} g_ManagerRegistration;

float AsFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

uint32_t AsBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// A positive float pattern (not zero, not a marker): a distance-based cross-fade width.
bool IsFadeWidth(uint32_t parameter)
{
    // All the markers have the sign bit set, so the first test rejects them and the second rejects
    // zero. 0x3F800000 (1.0f) passes, 0x80000001 does not.
    return (parameter & 0x80000000u) == 0 && AsFloat(parameter) > 0.0f;
}

bool IsAnimatedMarker(uint32_t parameter)
{
    return parameter == kLODFadeAnimatedCoarser || parameter == kLODFadeAnimatedBoth;
}

int EvaluatedLODCount(const LODGroupRecord& group)
{
    // UpdateGroupData stores the full LOD count, while the per-LOD arrays hold eight entries; a
    // group with 10 LODs is evaluated as 8.
    return std::clamp(group.lodCount, 0, kMaximumLODLevels);
}

// The culled state of SelectLOD: an animated last LOD fades out over the culled bit first.
void SelectCulled(const LODGroupRecord& group, float step, uint8_t& mask, float& fade)
{
    const int n = group.lodCount;
    // The culled state borrows the bit after the last LOD, so a group with 8 LODs has no room for
    // it in the 8-bit mask and disappears at once, as does one whose last LOD is not animated.
    if (n < 1 || n > kMaximumLODLevels - 1 || !IsAnimatedMarker(group.fadeParameters[n - 1]))
    {
        mask = 0;
        fade = 0.0f;
        return;
    }
    // With 3 LODs, last is 0b0100 and culled 0b1000. The mask runs 0b0100, then 0b1100 while the
    // fade falls from 1, then 0b1000.
    const uint8_t culled = uint8_t(1u << n);
    const uint8_t last = uint8_t(1u << (n - 1));
    if (step <= 0.0f)
    {
        mask = culled;
        fade = 0.0f;
    }
    else if (mask == last)
    {
        // This call only starts the fade; the step is first subtracted on the next computation.
        mask = uint8_t(last | culled);
        fade = 1.0f;
    }
    else if (mask == uint8_t(last | culled))
    {
        fade -= step;
        if (fade <= 0.0f)
        {
            mask = culled;
            fade = 0.0f;
        }
    }
    else
    {
        // Reached when the group is already culled, is new to the camera (mask 0), or showed
        // something other than its last LOD; none of these has a fade to continue.
        mask = culled;
        fade = 0.0f;
    }
}

LODCameraRecord* FindCameraRecord(LODGroupManager& manager, int32_t cameraInstanceID)
{
    for (LODCameraRecord* record : manager.m_Cameras)
        if (record->cameraInstanceID == cameraInstanceID)
            return record;
    return nullptr;
}

// One entry per group, mask 0 and fade 0 for the entries it gains.
void SizeCameraRecord(LODCameraRecord& record, size_t groups)
{
    record.masks.resize(groups, 0);
    record.fades.resize(groups, 0.0f);
}

void DestroyCameraRecordAt(LODGroupManager& manager, size_t index)
{
    // The record is deleted before its slot is erased, because erasing shifts later pointers down
    // and the index would then name another record.
    DeleteWithLabel(manager.m_Cameras[index], kMemRenderer);
    manager.m_Cameras.erase(manager.m_Cameras.begin() + index);
}
} // namespace

LODGroupManager::LODGroupManager() : m_Groups(kMemRenderer), m_Cameras(kMemRenderer)
{
    // The table has to exist before the allocation below. The post-increment compares the old
    // count, so only the first live manager initialises it.
    if (g_LiveManagers++ == 0)
        HandleTableInit(&g_ManagerHandles, kMemRenderer);
    m_Identifier = int32_t(HandleTableAllocateIndex(&g_ManagerHandles)) - 1;
    // With record 0 taken, a group's lodGroupIndex of 0 can mean that it is in no manager.
    m_Groups.resize(1);
    // The hooks are read at construction, so a table installed later does not register the systems
    // of this manager.
    if (g_TransformHooks != nullptr && g_TransformHooks->registerSystems != nullptr)
        g_TransformHooks->registerSystems(*this);
}

LODGroupManager::~LODGroupManager()
{
    while (!m_Cameras.empty())
        DestroyCameraRecordAt(*this, m_Cameras.size() - 1);
    m_Cameras.clear();
    // Undoes the constructor's offset of 1. The slot is freed before the count drops, since the
    // last manager destroys the table.
    if (m_Identifier >= 0)
        HandleTableFree(&g_ManagerHandles, uint32_t(m_Identifier + 1));
    if (--g_LiveManagers == 0)
        HandleTableDestroy(&g_ManagerHandles);
    m_Groups.clear();
    if (g_TransformHooks != nullptr && g_TransformHooks->unregisterSystems != nullptr)
        g_TransformHooks->unregisterSystems(*this);
}

void SetLODGroupTransformHooks(const LODGroupTransformHooks* hooks)
{
    g_TransformHooks = hooks;
}

const LODGroupTransformHooks* GetLODGroupTransformHooks()
{
    return g_TransformHooks;
}

LODGroupManager* GetLODGroupManager()
{
    return g_DefaultManager;
}

LODGroupManager* CreateLODGroupManager()
{
    if (g_DefaultManager == nullptr)
        g_DefaultManager = NEW_WITH_LABEL(LODGroupManager, kMemRenderer)();
    return g_DefaultManager;
}

void DestroyLODGroupManager()
{
    // Clearing the pointer afterwards lets a later CreateLODGroupManager build a new manager
    // instead of answering the deleted one.
    DeleteWithLabel(g_DefaultManager, kMemRenderer);
    g_DefaultManager = nullptr;
}

void SetLODGroupParameters(float lodBias, int32_t maximumLODLevel)
{
    if (g_DefaultManager == nullptr)
        return;
    // The values are stored as given; ComputeLODsForCamera deals with out-of-range ones and
    // applies them at the camera's next recomputation.
    g_DefaultManager->m_LODBias = lodBias;
    g_DefaultManager->m_MaximumLODLevel = maximumLODLevel;
}

void UpdateLODGroupTransforms()
{
    if (g_DefaultManager != nullptr && g_TransformHooks != nullptr &&
        g_TransformHooks->updateTransforms != nullptr)
        g_TransformHooks->updateTransforms(*g_DefaultManager);
}

int32_t AddLODGroup(LODGroupManager& manager, LODGroupData& group)
{
    LODGroupRecord record;
    // The manager keeps this address, so the group must not move in memory or be destroyed until
    // RemoveLODGroup has run.
    record.group = &group;
    manager.m_Groups.push_back(record);
    for (LODCameraRecord* camera : manager.m_Cameras)
        SizeCameraRecord(*camera, manager.m_Groups.size());
    // Set before the hook below is called, so the hook sees a group that already knows its index.
    group.lodGroupIndex = int32_t(manager.m_Groups.size() - 1);
    if (g_TransformHooks != nullptr && g_TransformHooks->watchGroup != nullptr)
        g_TransformHooks->watchGroup(manager, group);
    return group.lodGroupIndex;
}

LODGroupData* RemoveLODGroup(LODGroupManager& manager, int32_t index)
{
    // Testing for less than 1 first keeps a negative index from becoming a huge size_t. The
    // subtraction in the message cannot wrap because record 0 is always there.
    if (index < 1 || size_t(index) >= manager.m_Groups.size())
    {
        ErrorStringMsg("LOD group index %d is not a group of the manager (1 to %zu)", index,
                       manager.m_Groups.size() - 1);
        return nullptr;
    }
    const size_t at = size_t(index);
    const size_t last = manager.m_Groups.size() - 1;
    if (LODGroupData* removed = manager.m_Groups[at].group)
        removed->lodGroupIndex = 0;
    LODGroupData* moved = nullptr;
    if (at != last)
    {
        // With groups 1 to 4, removing 2 copies record 4 into slot 2, sets that group's index to 2
        // and answers it. Anything else that stored index 4 for it has to be updated by the
        // caller.
        manager.m_Groups[at] = manager.m_Groups[last];
        moved = manager.m_Groups[at].group;
        if (moved != nullptr)
            moved->lodGroupIndex = index;
    }
    manager.m_Groups.resize_uninitialized(last);
    for (LODCameraRecord* camera : manager.m_Cameras)
    {
        // An array this short has no entry for the last group, so the copy below would read past
        // its end.
        if (camera->masks.size() <= last)
            continue;
        // The previous mask and fade follow the moved group; otherwise its animated fade would
        // continue from the removed group's state.
        camera->masks[at] = camera->masks[last];
        camera->fades[at] = camera->fades[last];
        SizeCameraRecord(*camera, last);
    }
    return moved;
}

void UpdateGroupData(LODGroupManager& manager, int32_t index, LODGroupData& group,
                     const Vector3f& worldReferencePoint, float worldSize)
{
    if (index < 1 || size_t(index) >= manager.m_Groups.size())
    {
        ErrorStringMsg("LOD group index %d is not a group of the manager (1 to %zu)", index,
                       manager.m_Groups.size() - 1);
        return;
    }
    LODGroupRecord& record = manager.m_Groups[size_t(index)];
    // Kept uncapped in the record, because the culling test and the billboard check need the real
    // last LOD; the loop below uses the capped count.
    const int lodCount = int(std::min(group.lods.size(), size_t(INT32_MAX)));
    record.worldReferencePoint = worldReferencePoint;
    record.worldSize = worldSize;
    record.group = &group;
    record.lodCount = lodCount;
    record.cullThreshold = 0.0f;
    const int evaluated = std::min(lodCount, kMaximumLODLevels);

    const LODGroupLOD* last = lodCount > 0 ? &group.lods[size_t(lodCount - 1)] : nullptr;
    // A last LOD made of a single billboard ends interpolation one LOD earlier. With 4 LODs, LODs
    // 0 and 1 interpolate when the last is a billboard, and LODs 0 to 2 when it is not.
    const bool billboard = last != nullptr && last->renderers.size() == 1 && last->renderers[0] != nullptr &&
                           last->renderers[0]->GetRendererType() == RendererType::kBillboardRenderer;
    int interpolatedCount = 0;
    if (group.fadeMode == LODFadeMode::kInterpolated)
        interpolatedCount = billboard ? std::max(lodCount - 2, 0) : lodCount - 1;

    // LOD 0 has no finer neighbour, so its height range starts at the full screen height, 1.
    float previousHeight = 1.0f;
    for (int i = 0; i < evaluated; ++i)
    {
        const LODGroupLOD& lod = group.lods[size_t(i)];
        const float height = lod.screenRelativeHeight;
        // A height of 0 (or below) never gives way: the LOD is shown at any distance.
        record.thresholds[i] = height > 0.0f ? worldSize / height : std::numeric_limits<float>::infinity();
        // Heights need not fall from one LOD to the next, so the maximum is tracked instead of
        // taking the last threshold. One infinite threshold means that no finite metric culls the
        // group.
        record.cullThreshold = std::max(record.cullThreshold, record.thresholds[i]);
        record.fadeParameters[i] = kLODFadeNone;
        if (std::fabs(worldSize) > 1e-6f)
        {
            // A fade out of LOD 7 would need mask bit 8, which a uint8_t cannot hold. Its
            // threshold is already stored, so the LOD is still shown, without a fade.
            if (group.fadeMode != LODFadeMode::kNone && i == kMaximumLODLevels - 1)
            {
                if (!lod.renderers.empty())
                    LogStringWithMode(kLogModeWarning, __LINE__, group.instanceID,
                                      "Cross-fading from LOD%d to Culled is disabled.",
                                      kMaximumLODLevels - 1);
                break;
            }
            // Interpolation takes precedence over animation, and animation over a distance-based
            // width. The first animated LOD gets the coarser-only marker, because its finer
            // neighbour is interpolated or does not exist.
            if (i < interpolatedCount)
                record.fadeParameters[i] = kLODFadeInterpolated;
            else if (group.fadeMode != LODFadeMode::kNone && group.animateCrossFading)
                record.fadeParameters[i] =
                    i > interpolatedCount ? kLODFadeAnimatedBoth : kLODFadeAnimatedCoarser;
            else if (group.fadeMode != LODFadeMode::kNone && lod.fadeTransitionWidth > 1e-5f && height > 0.0f)
            {
                // Heights that grow from one LOD to the next can put the start at or below 0: no
                // transition then.
                const float startHeight = height + lod.fadeTransitionWidth * (previousHeight - height);
                // With world size 3, height 0.5, previous height 1 and transition width 0.2, the
                // start height is 0.6. The fade starts at 3 / 0.6 = 5 and ends at the threshold 3
                // / 0.5 = 6, so the width is 1.
                const float width = startHeight > 0.0f
                                        ? std::max(record.thresholds[i] - worldSize / startHeight, 0.0f)
                                        : 0.0f;
                // A width of 0 has the same pattern as kLODFadeNone, so an empty transition
                // becomes a hard switch.
                record.fadeParameters[i] = AsBits(width);
            }
        }
        previousHeight = height;
    }
    // Clears the slots that a group with fewer LODs than before no longer fills.
    for (int i = std::max(evaluated, 0); i < kMaximumLODLevels; ++i)
    {
        record.thresholds[i] = 0.0f;
        record.fadeParameters[i] = kLODFadeNone;
    }
}

void SetLODManagerProvider(LODManagerProvider provider)
{
    g_ManagerProvider = provider;
}

void PrepareLODManagers(const LODCameraKey& key, dynamic_array<LODGroupManager*>& managers, bool skipExtra)
{
    // Slot 0 of the table is reserved; every other slot is one manager's identifier + 1.
    const size_t entries = g_LiveManagers > 0 ? g_ManagerHandles.m_Entries.size() : 0;
    // A table with three entries gives a list of two, for identifiers 0 and 1. The minimum of 1
    // keeps the write to managers[0] in range.
    const size_t count = std::max<size_t>(entries > 0 ? entries - 1 : 0, 1);
    // Shrinking to 0 first makes the next resize fill every entry with null; otherwise pointers
    // from an earlier pass would remain.
    managers.resize_uninitialized(0);
    managers.resize(count, nullptr);
    managers[0] = g_DefaultManager;
    if (!skipExtra && g_ManagerProvider != nullptr)
        g_ManagerProvider(key, managers.data(), managers.size());
}

LODCameraArrays ComputeLODs(LODGroupManager& manager, int32_t cameraInstanceID,
                            const LODParameters& parameters, float step)
{
    LODCameraRecord* record = FindCameraRecord(manager, cameraInstanceID);
    if (record == nullptr)
    {
        record = NEW_WITH_LABEL(LODCameraRecord, kMemRenderer)();
        record->cameraInstanceID = cameraInstanceID;
        // Makes the elapsed time below infinite, so a new record is computed on its first call.
        record->lastComputeTime = -std::numeric_limits<double>::infinity();
        manager.m_Cameras.push_back(record);
    }
    // Groups added by hand since the record was made get their entries (mask 0, fade 0) first.
    SizeCameraRecord(*record, manager.m_Groups.size());
    const double now = GetSecondsSinceFirstCall();
    // Another call for the same camera within the interval answers the same arrays, and its step
    // does not advance the animated fades.
    if (now - record->lastComputeTime >= kLODRecomputeInterval)
    {
        record->lastComputeTime = now;
        ComputeLODsForCamera(manager, parameters, step, *record);
    }
    // The pointers refer to the record's own storage, so adding or removing a group, or destroying
    // the record, invalidates them.
    return LODCameraArrays{record->masks.data(), record->fades.data(), record->masks.size()};
}

void ComputeLODsForCamera(LODGroupManager& manager, const LODParameters& parameters, float step,
                          LODCameraRecord& record)
{
    SizeCameraRecord(record, manager.m_Groups.size());
    // The perspective factor is the view height at distance 1: for 90 degrees, 2 * tan(45 degrees)
    // = 2. An object of size 1 at distance 1 has metric 2, which equals the threshold 1 / 0.5 of a
    // LOD with height 0.5. A bias of 2 halves the metric and so doubles the switching distance.
    float sizeFactor = parameters.isOrthographic
                           ? 2.0f * parameters.orthoSize
                           : 2.0f * std::tan(parameters.fieldOfView / 360.0f * 2.0f * kPI / 2.0f);
    // A bias of 0 or below leaves no detail at any distance.
    sizeFactor =
        manager.m_LODBias > 0.0f ? sizeFactor / manager.m_LODBias : std::numeric_limits<float>::infinity();
    // Left unclamped, unlike the bit below: SelectLOD culls groups whose LOD count does not exceed
    // it, so a level of 3 hides a group with 3 LODs. The bit is clamped to keep the shift within
    // the mask.
    const int32_t startLOD = manager.m_MaximumLODLevel;
    const uint32_t startBit = 1u << std::clamp(manager.m_MaximumLODLevel, 0, kMaximumLODLevels - 1);
    // Without a duration an animated fade completes in one step.
    const float animationStep = manager.m_CrossFadeAnimationDuration > 0.0f
                                    ? step / manager.m_CrossFadeAnimationDuration
                                    : (step > 0.0f ? 1.0f : 0.0f);
    record.fades[0] = 0.0f;
    for (size_t i = 1; i < manager.m_Groups.size(); ++i)
    {
        // An orthographic view has the same size at every distance, so its groups all share one
        // metric and the reference point is not used.
        const LODGroupRecord& group = manager.m_Groups[i];
        const float metric =
            parameters.isOrthographic
                ? sizeFactor
                : sizeFactor * Magnitude(parameters.cameraPosition - group.worldReferencePoint);
        SelectLOD(group, metric, startLOD, startBit, animationStep, record.masks[i], record.fades[i]);
    }
}

void ComputeCameraLODs(const LODCameraKey& key, const LODParameters& parameters, float step,
                       LODCameraResults& results)
{
    // Has to precede ComputeLODs, which reads the reference points and thresholds this brings up
    // to date.
    UpdateLODGroupTransforms();
    PrepareLODManagers(key, results.managers, false);
    const size_t count = results.managers.size();
    // As with the manager list, emptying first resets every entry, so a null manager leaves a
    // count of 0 and ComputeNodeLODFade answers 0 for it.
    results.arrays.resize_uninitialized(0);
    results.arrays.resize(count);
    results.sets.resize_uninitialized(0);
    results.sets.resize(count);
    for (size_t i = 0; i < count; ++i)
        if (LODGroupManager* manager = results.managers[i])
        {
            results.arrays[i] = ComputeLODs(*manager, key.cameraInstanceID, parameters, step);
            results.sets[i].masks = results.arrays[i].masks;
        }
    // Pruning follows the computation, which has renewed this camera's time; pruning first could
    // delete the very mask and fade that ComputeLODs was about to continue.
    for (LODGroupManager* manager : results.managers)
        if (manager != nullptr)
            PruneCameraRecords(*manager);
}

float ComputeNodeLODFade(const LODCameraResults& results, uint32_t set, uint32_t group, uint8_t rendererMask)
{
    if (set >= results.arrays.size() || group >= results.arrays[set].count)
        return 0.0f;
    const LODCameraArrays& arrays = results.arrays[set];
    return ComputeLODFade(rendererMask, arrays.masks[group], arrays.fades[group]);
}

// The pointer is cast without a check, so it must be null or point to an LODCameraResults.
float ComputeLODFadeFromResults(const void* results, uint16_t set, uint32_t group, uint8_t rendererMask)
{
    return results != nullptr
               ? ComputeNodeLODFade(*static_cast<const LODCameraResults*>(results), set, group, rendererMask)
               : 0.0f;
}

void PruneCameraRecords(LODGroupManager& manager)
{
    const double now = GetSecondsSinceFirstCall();
    // Walks from the back, so an erase only shifts records that were already visited.
    for (size_t i = manager.m_Cameras.size(); i-- > 0;)
        if (now - manager.m_Cameras[i]->lastComputeTime > double(manager.m_CrossFadeAnimationDuration))
            DestroyCameraRecordAt(manager, i);
}

void RemoveCameraRecord(LODGroupManager& manager, int32_t cameraInstanceID)
{
    for (size_t i = 0; i < manager.m_Cameras.size(); ++i)
        if (manager.m_Cameras[i]->cameraInstanceID == cameraInstanceID)
        {
            DestroyCameraRecordAt(manager, i);
            // ComputeLODs creates a record only when none is found, so a camera has at most one
            // and the search can stop.
            return;
        }
}

void SelectLOD(const LODGroupRecord& group, float metric, int32_t startLOD, uint32_t startBit,
               float animationStep, uint8_t& mask, float& fade)
{
    // A forced mask is tested first, so it overrides distance culling and the maximum LOD level,
    // and drops a running fade.
    if (group.forcedMask != 0)
    {
        mask = group.forcedMask;
        fade = 0.0f;
        return;
    }
    if (group.lodCount <= startLOD || group.cullThreshold <= metric)
    {
        SelectCulled(group, animationStep, mask, fade);
        return;
    }
    const int evaluated = EvaluatedLODCount(group);
    int lod = std::max(startLOD, 0);
    uint32_t bit = startBit;
    // A LOD is shown while its threshold is strictly greater than the metric, and bit moves along
    // with lod. Thresholds 2, 5, 10 at metric 5 pass over LODs 0 and 1 and stop at LOD 2 with bit
    // 0b100.
    while (lod < evaluated && !(group.thresholds[lod] > metric))
    {
        ++lod;
        bit <<= 1;
    }
    // Reachable although the cull threshold was not met, since that is the maximum over all
    // evaluated LODs: with thresholds 10 and 4, metric 5 and start LOD 1, nothing from LOD 1 on
    // qualifies.
    if (lod >= evaluated)
    {
        mask = 0;
        fade = 0.0f;
        return;
    }
    const uint32_t parameter = group.fadeParameters[lod];
    const float threshold = group.thresholds[lod];
    if (IsFadeWidth(parameter))
    {
        const float width = AsFloat(parameter);
        const float d = threshold - metric;
        if (d < width)
        {
            // With threshold 6, width 1 and metric 5.75 the fade is 0.25: it falls from 1 to 0 as
            // the threshold nears. For the last LOD the second bit belongs to no LOD, so the group
            // fades out to nothing.
            mask = uint8_t(bit | (bit << 1));
            fade = d / width;
        }
        else
        {
            mask = uint8_t(bit);
            fade = 0.0f;
        }
    }
    else if (parameter == kLODFadeInterpolated)
    {
        // LOD 0 starts at the world size, which is the threshold a height of 1 would have. For LOD
        // 1 with thresholds 2 and 4, metric 3 gives (3 - 2) / (4 - 2) = 0.5. A metric below the
        // start gives a negative fade, which ComputeLODFade limits to 0.
        const float previous = lod == 0 ? group.worldSize : group.thresholds[lod - 1];
        mask = uint8_t(bit);
        fade = threshold != previous ? (metric - previous) / (threshold - previous) : 0.0f;
    }
    else if (IsAnimatedMarker(parameter))
    {
        // Declining also covers the settled case, where the mask is already this LOD's bit alone.
        if (!AnimateCrossFade(parameter, bit, animationStep, mask, fade))
        {
            mask = uint8_t(bit);
            fade = 0.0f;
        }
    }
    else
    {
        mask = uint8_t(bit);
        fade = 0.0f;
    }
}

bool AnimateCrossFade(uint32_t parameter, uint32_t bit, float step, uint8_t& mask, float& fade)
{
    if (step <= 0.0f)
        return false;
    // This bit is set in kLODFadeAnimatedBoth but not in kLODFadeAnimatedCoarser. UpdateGroupData
    // gives the former only to LOD 1 and up, so finer is never 0 and a new record's empty mask
    // does not start a fade.
    if ((parameter & 2u) != 0)
    {
        const uint32_t finer = bit >> 1;
        if (mask == finer)
        {
            mask = uint8_t(bit | finer);
            fade = 1.0f;
            return true;
        }
        if (mask == (bit | finer))
        {
            // The fade is the finer LOD's share, so it falls as this coarser LOD takes over. A
            // step of 0.25 gives 1, 0.75, 0.5, 0.25, and then this LOD alone.
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = uint8_t(bit);
                fade = 0.0f;
            }
            return true;
        }
    }
    // LOD 7 has no higher bit left in the mask for a coarser neighbour.
    if (bit != (1u << (kMaximumLODLevels - 1)))
    {
        const uint32_t coarser = bit << 1;
        if (mask == coarser)
        {
            mask = uint8_t(bit | coarser);
            fade = 0.0f;
            return true;
        }
        if (mask == (bit | coarser))
        {
            // Here this LOD is the finer of the pair, so its share rises. If the view turns back
            // halfway, the pair's mask is the same for both LODs and the fade reverses from its
            // current value without a jump.
            fade += step;
            if (fade >= 1.0f)
            {
                mask = uint8_t(bit);
                fade = 0.0f;
            }
            return true;
        }
    }
    return false;
}

void GetRendererLODMask(const LODGroupData& group, const BaseRenderer* renderer, int32_t& groupIndex,
                        uint8_t& mask)
{
    groupIndex = group.lodGroupIndex;
    mask = 0;
    // LOD lists can hold null entries left by RemoveRendererFromLODGroup, and a null renderer
    // would match them.
    if (renderer == nullptr)
        return;
    const size_t count = std::min(group.lods.size(), size_t(kMaximumLODLevels));
    for (size_t i = 0; i < count; ++i)
    {
        const dynamic_array<BaseRenderer*>& renderers = group.lods[i].renderers;
        if (std::find(renderers.begin(), renderers.end(), renderer) != renderers.end())
            mask = uint8_t(mask | (1u << i));
    }
}

void RemoveRendererFromLODGroup(LODGroupData& group, const BaseRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    // Entries are set to null instead of erased, so the lists keep their length and code that
    // reads them has to expect null.
    for (LODGroupLOD& lod : group.lods)
        std::replace(lod.renderers.begin(), lod.renderers.end(), const_cast<BaseRenderer*>(renderer),
                     static_cast<BaseRenderer*>(nullptr));
    dynamic_array<BaseRenderer*>& renderers = group.renderers;
    for (size_t i = 0; i < renderers.size(); ++i)
        if (renderers[i] == renderer)
        {
            // The last entry fills the gap, so the order of the back-references is not kept.
            renderers[i] = renderers.back();
            renderers.pop_back();
            return;
        }
}

float ComputeLODFade(uint8_t rendererMask, uint8_t activeMask, float fade)
{
    const int active = std::popcount(unsigned(activeMask));
    if (active == 1)
        return std::min(-fade, 0.0f);
    // An empty active mask also ends here, because zero bits are contained in any renderer mask.
    if ((rendererMask & activeMask) == activeMask || active > 2)
        return 0.0f;
    // A fade of 0 becomes 0.001 and one of 0.5 becomes 0.499, so the mirrored values are 0.999 and
    // 0.501 and the two LODs' fades still add up to 1.
    const float v = fade <= 0.5f ? std::clamp(fade, 0.001f, 0.499f) : std::clamp(fade, 0.501f, 0.999f);
    // With active mask 0b011, a renderer of LOD 1 (0b010) shifts to 0b001, which is active, and
    // gets 1 - v; a renderer of LOD 0 shifts to 0 and gets v.
    return (activeMask & (rendererMask >> 1)) != 0 ? 1.0f - v : v;
}
