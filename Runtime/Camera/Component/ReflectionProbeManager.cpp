/*
 * Keeps the list of enabled reflection probes, refreshes their realtime textures in queued steps
 * and publishes their data as records that culling copies. One manager lives in g_Manager between
 * Create and Destroy, which also attach and detach the hooks. Update queues requests for realtime
 * probes that refresh every frame, rebuilds the records, then runs the waiting immediate steps and
 * at most one time-sliced step. A refresh borrows a pooled texture pair at its first step, renders
 * and convolves in it, and Finish copies the result out and gives the pair back. The records,
 * bounds and default blend data are written under m_Lock, because FillSnapshot copies them under
 * it.
 */
#include "Runtime/Camera/Component/ReflectionProbeManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/ReflectionProbe.h"
#include "Runtime/Camera/Component/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/Component/ReflectionProbeCapture.h"
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapGPU.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/PublishedHashes.h"

namespace
{
// Null outside Create and Destroy, so the hooks and callbacks below test it before use.
ReflectionProbes* g_Manager = nullptr;
// Null selects RenderReflectionProbeFaces; see RenderFacesWith.
ReflectionProbeRenderFacesFunction g_RenderFaces = nullptr;
// With no query installed, GI counts as ready and on-awake probes are not held back.
ReflectionProbeGIReadyQuery g_GIReady = nullptr;

// Face i is bit i, so the six time-sliced render steps of one refresh cover masks 1 to 32,
// together 63.
constexpr int32_t kFaceMasks[6] = {1, 2, 4, 8, 16, 32};
constexpr float kInfinity = __builtin_inff();

int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

bool LinearColorSpace()
{
    return PlayerSettingsGetColorSpace() == 1;
}

bool GIReady()
{
    return g_GIReady == nullptr || g_GIReady();
}

void RenderFacesWith(ProbeTexturePair& pair, ReflectionProbe& probe, int32_t faceMask, bool occlusion)
{
    if (g_RenderFaces != nullptr)
        g_RenderFaces(pair, probe, faceMask, occlusion);
    else
        RenderReflectionProbeFaces(pair, probe, faceMask, occlusion);
}

// The intensity is folded into the decode values, so a changed multiplier reaches the renderer
// when the record is next filled. A null texture decodes with usage mode 0.
Vector4f DecodeValues(const Texture* texture, float intensity)
{
    const int usage = texture != nullptr ? texture->GetUsageMode() : 0;
    const bool linear = LinearColorSpace();
    const TextureDecodeValues v = GetTextureDecodeValuesScaled(usage, linear, linear, intensity);
    return Vector4f(v.x, v.y, v.z, v.w);
}

TextureID BlackCubeID()
{
    return GetBlackCubeTextureID();
}

// Frees the pooled pairs nobody is using, textures included. A pair borrowed by a refresh in
// progress survives the scene change, because the purge skips pairs that are not available.
void OnActiveSceneChanged(DurezScene*, DurezScene*)
{
    if (g_Manager != nullptr)
        g_Manager->PurgeTexturePairs(true);
}

void SetDefaultReflectionFromSettings(Cubemap* cubemap, float intensity)
{
    if (g_Manager != nullptr)
        g_Manager->SetDefaultReflection(cubemap, intensity);
}

void CreateManagersHook()
{
    ReflectionProbes::Create();
}

void DestroyManagersHook()
{
    ReflectionProbes::Destroy();
}

// The culling snapshot: a copy of the records taken under the manager's lock.
void FillSnapshot(ProbeCullingSnapshot& snapshot)
{
    // Without a manager the snapshot is left as the caller passed it.
    if (g_Manager == nullptr)
        return;
    // One lock covers the three copies, so bounds[i] and records[i] describe the same probe and
    // the default data comes from the same rebuild.
    Mutex::AutoLock lock(g_Manager->GetLock());
    snapshot.bounds = g_Manager->GetBounds();
    snapshot.records = g_Manager->GetRecords();
    snapshot.defaultBlendData = g_Manager->GetDefaultBlendData();
}

// A render node's probe box and its anchor's own probe.
void SelectNodeProbes(int32_t anchorID, const AABB& worldBounds, AABB& selection, int16_t& anchorProbe,
                      int16_t& anchorImportance)
{
    const ProbeSelection chosen = GetProbeSelectionBox(anchorID, worldBounds);
    selection = AABB(chosen.center, chosen.extents);
    anchorProbe = chosen.anchorProbeIndex;
    anchorImportance = chosen.anchorProbeImportance;
}

// A render node's anchor position: the anchor manager's cached one, else the transform's own.
bool AnchorPosition(Object& anchor, Vector3f& position)
{
    if (const ReflectionProbeAnchorManager* anchors = ReflectionProbeAnchorManager::Get())
        if (anchors->GetAnchorPosition(anchor.GetInstanceID(), position))
            return true;
    if (!anchor.Is<Transform>())
        return false;
    position = static_cast<Transform&>(anchor).GetPosition();
    return true;
}

// Passes the new default reflection on to managed code. It does nothing when scripting is not up
// or the class has no such method; a null cubemap is passed as a managed null.
void CallSetDefaultReflection(Texture* cubemap)
{
    if (GetScriptingManager() == nullptr)
        return;
    ScriptingMethodPtr target = GetCoreScriptingClasses().reflectionProbe_CallSetDefaultReflection;
    if (target == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, target);
    ScriptingArgumentsAddManagedObject(invocation.arguments,
                                       cubemap != nullptr ? ManagedObjectForNative(cubemap) : nullptr);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}
} // namespace

void SetReflectionProbeRenderFacesFunction(ReflectionProbeRenderFacesFunction function)
{
    g_RenderFaces = function;
}

void SetReflectionProbeGIReadyQuery(ReflectionProbeGIReadyQuery query)
{
    g_GIReady = query;
}

ReflectionProbeGIReadyQuery GetReflectionProbeGIReadyQuery()
{
    return g_GIReady;
}

// Ties the manager's life to the render settings class, and makes the settings the source of the
// default reflection.
void InstallReflectionProbeRenderSettingsHooks()
{
    SetRenderSettingsClassHooks(&CreateManagersHook, &DestroyManagersHook);
    SetRenderSettingsDefaultReflectionSink(&SetDefaultReflectionFromSettings);
}

void DestroyReflectionProbeObject(Object* object)
{
    if (object != nullptr)
        DestroyObjectImmediately(object, true);
}

// ---- Life ----

void ReflectionProbes::Create()
{
    if (g_Manager != nullptr)
        return;
    g_Manager = NEW_WITH_LABEL(ReflectionProbes, kMemRenderer)();
    ReflectionProbeAnchorManager::Create();
    CallbackArray& changed = GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged];
    // Unregistering first keeps the callback from being registered twice.
    changed.UnregisterWith<DurezScene*, DurezScene*>(&OnActiveSceneChanged);
    changed.RegisterWith<DurezScene*, DurezScene*>(&OnActiveSceneChanged);
    SetRenderManagerOffscreenWalkEndHook(&ReflectionProbesUpdate);
    SetReflectionProbeSnapshotProvider(&FillSnapshot);
    SetRenderNodeProbeSelectionFunction(&SelectNodeProbes);
    SetRenderNodeAnchorPositionFunction(&AnchorPosition);
}

// The hooks are detached before the manager goes, so none of them is left pointing into this code
// without a manager behind it.
void ReflectionProbes::Destroy()
{
    if (g_Manager == nullptr)
        return;
    GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged].UnregisterWith<DurezScene*, DurezScene*>(
        &OnActiveSceneChanged);
    SetRenderManagerOffscreenWalkEndHook(nullptr);
    SetReflectionProbeSnapshotProvider(nullptr);
    SetRenderNodeProbeSelectionFunction(nullptr);
    SetRenderNodeAnchorPositionFunction(nullptr);
    ReflectionProbeAnchorManager::Destroy();
    ReflectionProbes* manager = g_Manager;
    // Cleared before the delete: destroying the probe camera runs engine code, and anything that
    // calls back from there must find no manager rather than one half destroyed.
    g_Manager = nullptr;
    DeleteWithLabel(manager, kMemRenderer);
}

ReflectionProbes* ReflectionProbes::Get()
{
    return g_Manager;
}

ReflectionProbes::ReflectionProbes()
    : m_EnabledProbes(kMemDynamicArray), m_TexturePairs(kMemDynamicArray), m_ImmediateSteps(kMemDynamicArray),
      m_TimeSlicedSteps(kMemDynamicArray), m_Bounds(kMemRenderer), m_Records(kMemRenderer),
      m_SpareBounds(kMemRenderer), m_SpareRecords(kMemRenderer)
{
    // Gives snapshots valid default blend data from the start. No probe is enabled yet, so
    // FillRecord is not reached and the anchor manager, created later, is not needed.
    RebuildProbeRecords();
}

ReflectionProbes::~ReflectionProbes()
{
    // Probes still enabled keep their textures; they forget the records and pairs of this manager.
    for (ReflectionProbe* probe : m_EnabledProbes)
    {
        // -1 makes RewriteRecord turn the probe away, and the work pair must be forgotten because
        // the purge below frees it.
        probe->m_RecordIndex = -1;
        probe->m_WorkPair = nullptr;
    }
    // Pairs still borrowed are freed with the manager; their textures are the objects' table's.
    for (ProbeTexturePair* pair : m_TexturePairs)
        pair->available = true;
    // The purge skips borrowed pairs, which is why each pair was marked available first.
    PurgeTexturePairs(false);
    DestroyProbeCamera();
}

// ---- Enabled list ----

bool ReflectionProbes::IsEnabled(const ReflectionProbe& probe) const
{
    return std::find(m_EnabledProbes.begin(), m_EnabledProbes.end(), &probe) != m_EnabledProbes.end();
}

// Adding an enabled probe again is ignored. An every-frame realtime probe gets a full refresh at
// once, whatever its time slicing mode. That marks it pending, so the unforced request in the next
// Update leaves it alone, and sliced refreshes begin after the first complete image.
void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    if (IsEnabled(probe))
        return;
    m_EnabledProbes.push_back(&probe);
    SendReflectionProbeEvent(probe, ReflectionProbeEvent::kAdded);
    probe.m_Dirty = true;
    if (probe.IsRealtime() && probe.GetRefreshMode() == ReflectionProbeRefreshMode::kEveryFrame)
        QueueRefreshStep(ProbeRefreshStepKind::kFullRefresh, probe, kReflectionProbeAllFaces);
}

// Takes the probe out of the list, drops its queued steps and rebuilds the records. The last probe
// moves into the freed place, so the list does not keep the order of enabling: removing A from [A,
// B, C] leaves [C, B].
void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    SendReflectionProbeEvent(probe, ReflectionProbeEvent::kRemoved);
    probe.m_RecordIndex = -1;
    auto found = std::find(m_EnabledProbes.begin(), m_EnabledProbes.end(), &probe);
    if (found != m_EnabledProbes.end())
    {
        *found = m_EnabledProbes.back();
        m_EnabledProbes.pop_back();
    }
    RemoveSteps(probe);
    // A refresh that was under way will not finish.
    probe.m_RefreshPending = false;
    probe.ReleaseRealtimeResources();
    // Its record index is gone: the records must not name it until they are rebuilt.
    RebuildProbeRecords();
}

// Drops the probe's steps from both queues. Steps hold a bare probe pointer, so none may stay
// queued once the probe leaves the list.
void ReflectionProbes::RemoveSteps(const ReflectionProbe& probe)
{
    auto ofProbe = [&probe](const ProbeRefreshStep& step) { return step.probe == &probe; };
    m_ImmediateSteps.erase(std::remove_if(m_ImmediateSteps.begin(), m_ImmediateSteps.end(), ofProbe),
                           m_ImmediateSteps.end());
    m_TimeSlicedSteps.erase(std::remove_if(m_TimeSlicedSteps.begin(), m_TimeSlicedSteps.end(), ofProbe),
                            m_TimeSlicedSteps.end());
}

// ---- Scheduling ----

int32_t ReflectionProbes::RequestProbeRefresh(ReflectionProbe& probe, ReflectionProbeTimeSlicingMode mode,
                                              RenderTexture* target, bool force)
{
    if (!IsEnabled(probe))
    {
        WarningString("Attempting to update a disabled Reflection Probe. Action will be ignored.");
        return probe.m_RenderID;
    }
    // Lets a sliced refresh run to its end. Update asks again each time it runs, and without this
    // test each request would remove the remaining steps and start over, so Finish would never be
    // reached. A forced request does restart the refresh.
    if (probe.m_RefreshPending && !force)
        return probe.m_RenderID;
    if (!m_SchedulingAllowed)
    {
        // Asked from inside a step (a script rendering from a probe's camera): nothing is changed.
        QueueRefreshStep(ProbeRefreshStepKind::kFullRefresh, probe, kReflectionProbeAllFaces);
        return probe.m_RenderID;
    }
    probe.m_RefreshPending = false;
    RemoveSteps(probe);
    // The pair was chosen for the previous target's size, so it goes back to the pool. WorkPair
    // borrows a fitting one at the first step, after the new target below is in place.
    if (probe.m_WorkPair != nullptr)
        ReleaseTexturePair(probe.m_WorkPair);
    probe.m_WorkPair = nullptr;
    // A null target clears an earlier one; the result then goes to the probe's own realtime
    // texture.
    probe.m_TargetTexture = PPtr<RenderTexture>(target);
    probe.m_Dirty = true;
    switch (mode)
    {
        // Eight steps: six single faces, one convolve and one finish. As at most one sliced step
        // runs per ProcessRefreshSteps call, the refresh needs at least eight calls, and more when
        // other probes share the queue.
        case ReflectionProbeTimeSlicingMode::kIndividualFaces:
            for (int32_t mask : kFaceMasks)
                QueueRefreshStep(ProbeRefreshStepKind::kRenderFaces, probe, mask);
            QueueRefreshStep(ProbeRefreshStepKind::kConvolveFaces, probe, kReflectionProbeAllFaces);
            QueueRefreshStep(ProbeRefreshStepKind::kFinish, probe, kReflectionProbeAllFaces);
            probe.m_RefreshPending = true;
            break;
        case ReflectionProbeTimeSlicingMode::kNoTimeSlicing:
            // QueueRefreshStep marks the probe pending for this kind; the sliced modes set the
            // flag themselves.
            QueueRefreshStep(ProbeRefreshStepKind::kFullRefresh, probe, kReflectionProbeAllFaces);
            break;
        // Three steps, with the six faces rendered in one of them, so the refresh needs at least
        // three calls.
        default:
            QueueRefreshStep(ProbeRefreshStepKind::kRenderFaces, probe, kReflectionProbeAllFaces);
            QueueRefreshStep(ProbeRefreshStepKind::kConvolveFaces, probe, kReflectionProbeAllFaces);
            QueueRefreshStep(ProbeRefreshStepKind::kFinish, probe, kReflectionProbeAllFaces);
            probe.m_RefreshPending = true;
            break;
    }
    probe.m_RenderID = CurrentFrame();
    return probe.m_RenderID;
}

// Sorts a step into its queue. Full refreshes go to the immediate list, at most one per probe.
// Other kinds go to the back of the time-sliced list without a duplicate check, because
// RequestProbeRefresh removes the probe's old steps first; their order in the queue is the order
// they must run in.
void ReflectionProbes::QueueRefreshStep(ProbeRefreshStepKind kind, ReflectionProbe& probe, int32_t faceMask)
{
    if (!IsEnabled(probe))
        return;
    // Set while steps run. A probe's render can lead back here through script, and queuing another
    // refresh from there could feed itself without end.
    if (!m_SchedulingAllowed)
    {
        WarningStringMsg("Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering "
                         "has been detected.",
                         probe.GetGameObjectPtr() != nullptr ? probe.GetGameObjectPtr()->GetName() : "");
        return;
    }
    const ProbeRefreshStep step{&probe, faceMask, kind};
    if (kind == ProbeRefreshStepKind::kFullRefresh)
    {
        const bool queued =
            std::any_of(m_ImmediateSteps.begin(), m_ImmediateSteps.end(),
                        [&probe](const ProbeRefreshStep& s)
                        { return s.probe == &probe && s.kind == ProbeRefreshStepKind::kFullRefresh; });
        if (!queued)
            m_ImmediateSteps.push_back(step);
        probe.m_RefreshPending = true;
        return;
    }
    m_TimeSlicedSteps.push_back(step);
}

// ---- Per frame ----

void ReflectionProbes::Update()
{
    // A copy: a request may not change the list, but the list is the probes' to change.
    dynamic_array<ReflectionProbe*> probes(m_EnabledProbes);
    for (ReflectionProbe* probe : probes)
        if (probe->IsRealtime() && probe->GetRefreshMode() == ReflectionProbeRefreshMode::kEveryFrame)
            RequestProbeRefresh(*probe, probe->GetTimeSlicingMode(), nullptr, false);
    RebuildProbeRecords();
    ProcessRefreshSteps();
}

void ReflectionProbesUpdate()
{
    if (g_Manager != nullptr)
        g_Manager->Update();
}

// Copies what the renderer needs from the probe into a plain record. A probe without a texture
// gets the black cube with texture instance ID 0, one without a transform sits at the origin with
// no rotation, and one without a game object has scene culling mask 0.
void ReflectionProbes::FillRecord(ReflectionProbe& probe, ReflectionProbeRecord& record) const
{
    Texture* texture = probe.GetProbeTexturePtr();
    record.texture = texture != nullptr ? texture->GetTextureID() : BlackCubeID();
    record.hdrDecode = DecodeValues(texture, probe.m_IntensityMultiplier);
    record.boxOffset = probe.m_BoxOffset;
    record.blendDistance = probe.m_BlendDistance;
    Matrix4x4f localToWorld;
    Matrix4x4fSetIdentity(localToWorld);
    Transform* transform = probe.GetTransformPtr();
    // The scale is left out, so the matrix carries rotation and position alone.
    if (transform != nullptr)
        TransformGetLocalToWorldMatrixNoScale(transform->GetAccess(), localToWorld);
    record.localToWorld = localToWorld;
    record.importance = probe.m_Importance;
    record.textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    record.boxProjection = probe.m_BoxProjection;
    const ReflectionProbeAnchorManager* anchors = ReflectionProbeAnchorManager::Get();
    record.anchored =
        anchors != nullptr && transform != nullptr && anchors->IsAnchor(transform->GetInstanceID());
    record.probeInstanceID = probe.GetInstanceID();
    GameObject* gameObject = probe.GetGameObjectPtr();
    record.sceneCullingMask = gameObject != nullptr ? GameObjectGetSceneCullingMask(*gameObject) : 0;
    record.cullingMask = probe.m_CullingMask;
}

// Fills bounds and records in parallel, entry i of both belonging to one probe, and sets each
// enabled probe's m_RecordIndex. Single-view probes are skipped: for a cube, a single view and a
// cube, the indices are 0, 0 and 1, with two records. An index of 0 alone therefore does not prove
// that a record is the probe's.
void ReflectionProbes::RebuildProbeRecords()
{
    // Built apart and swapped in under the lock: reading the probes and their scenes calls into other
    // code, which the lock is never held across.
    // The arrays of the frame before are the storage the new ones are built in.
    dynamic_array<ReflectionProbeBounds>& bounds = m_SpareBounds;
    dynamic_array<ReflectionProbeRecord>& records = m_SpareRecords;
    bounds.clear();
    records.clear();
    // The default reflection: both slots alike, an infinite box at the origin.
    Texture* defaultTexture = GetDefaultTexture();
    ReflectionProbeBlendData defaults;
    ReflectionProbeBlendSlot& slot = defaults.slots[0];
    slot.boxCenter = Vector3f(0.0f, 0.0f, 0.0f);
    slot.boxExtents = Vector3f(kInfinity, kInfinity, kInfinity);
    slot.texture = defaultTexture != nullptr ? defaultTexture->GetTextureID() : BlackCubeID();
    slot.hdrDecode = DecodeValues(defaultTexture, m_DefaultIntensity);
    slot.position = Vector3f(0.0f, 0.0f, 0.0f);
    slot.boxProjection = 0.0f;
    // With both slots alike and a blend factor of 0, the default data is the same reflection
    // whichever slot is read.
    defaults.slots[1] = slot;
    defaults.blendFactor = 0.0f;
    for (ReflectionProbe* probe : m_EnabledProbes)
    {
        if (probe->GetType() != ReflectionProbeType::kCube)
        {
            // Kept out of the records; the index names no record.
            probe->m_RecordIndex = 0;
            continue;
        }
        probe->m_RecordIndex = int32_t(records.size());
        bounds.push_back(ReflectionProbeBounds{probe->GetProbeBoxCenter(), probe->GetProbeBoxExtents()});
        records.push_back(ReflectionProbeRecord());
        FillRecord(*probe, records.back());
    }
    // The swap keeps the locked time short and leaves last time's arrays in the spares, whose
    // storage the next rebuild reuses.
    Mutex::AutoLock lock(m_Lock);
    m_Bounds.swap(bounds);
    m_Records.swap(records);
    m_DefaultBlendData = defaults;
}

// Refreshes a single record without a full rebuild. The instance ID is compared because the index
// can be stale, or 0 for a probe that has no record. The record is filled before the lock is
// taken, since FillRecord calls into other objects.
void ReflectionProbes::RewriteRecord(ReflectionProbe& probe)
{
    if (probe.GetType() != ReflectionProbeType::kCube || probe.m_RecordIndex < 0 ||
        size_t(probe.m_RecordIndex) >= m_Records.size() ||
        m_Records[size_t(probe.m_RecordIndex)].probeInstanceID != probe.GetInstanceID())
        return;
    ReflectionProbeRecord record;
    FillRecord(probe, record);
    Mutex::AutoLock lock(m_Lock);
    m_Records[size_t(probe.m_RecordIndex)] = record;
}

// Makes the probes reflect black while a one-bounce render runs, so that a probe's image does not
// contain other probes' reflections. The default blend data is not touched. The caller must
// rebuild the records afterwards.
void ReflectionProbes::UseBlackCubeInRecords()
{
    Mutex::AutoLock lock(m_Lock);
    for (ReflectionProbeRecord& record : m_Records)
    {
        record.texture = BlackCubeID();
        record.textureInstanceID = 0;
    }
}

// Runs the waiting work and returns true when the time-sliced step it ran was a kFinish; full
// refreshes from the immediate list do not count.
bool ReflectionProbes::ProcessRefreshSteps()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr;
    m_RealtimeSettingCache = level != nullptr && level->realtimeReflectionProbes ? 1 : 0;
    // With realtime probes off in the quality level, both queues stay as they are, and their steps
    // run once the setting is on again.
    if (m_RealtimeSettingCache == 0)
        return false;
    m_SchedulingAllowed = false;
    // Steps may remove probes (a script disabling one while it renders): walk by index over a list
    // that only this loop shrinks.
    const bool giReady = GIReady();
    for (size_t i = 0; i < m_ImmediateSteps.size();)
    {
        const ProbeRefreshStep step = m_ImmediateSteps[i];
        // An on-awake probe stays queued, and pending, until GI is ready. The index moves past it
        // so that the probes behind it are not held up.
        if (step.probe->GetRefreshMode() == ReflectionProbeRefreshMode::kOnAwake && !giReady)
        {
            ++i;
            continue;
        }
        // The step is copied and erased before it runs, because RunStep may end in RemoveSteps
        // changing this list. The index stays put, as the next step has moved into its place: with
        // A waiting in [A, B, C], B runs from index 1 and then C does too.
        m_ImmediateSteps.erase(m_ImmediateSteps.begin() + i);
        RunStep(step);
    }
    bool finished = false;
    if (!m_TimeSlicedSteps.empty())
    {
        // One step per call spreads a sliced refresh over several frames. The queue is shared, so
        // a probe's first step waits for the steps queued before it.
        const ProbeRefreshStep step = m_TimeSlicedSteps.front();
        m_TimeSlicedSteps.erase(m_TimeSlicedSteps.begin());
        RunStep(step);
        finished = step.kind == ProbeRefreshStepKind::kFinish;
    }
    m_SchedulingAllowed = true;
    return finished;
}

// Borrows a pair at the first step that needs one. The probe then holds it across frames until
// Finish or a new request, so other probes cannot draw into it between steps.
ProbeTexturePair& ReflectionProbes::WorkPair(ReflectionProbe& probe)
{
    if (probe.m_WorkPair == nullptr)
        probe.m_WorkPair = AcquireTexturePair(probe);
    return *probe.m_WorkPair;
}

void ReflectionProbes::RenderFaces(ReflectionProbe& probe, int32_t faceMask)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Missing settings count as one bounce, the same fallback as in RunStep.
    const bool oneBounce = settings == nullptr || settings->GetReflectionBounces() == 1;
    if (oneBounce)
        UseBlackCubeInRecords();
    ++m_StepRunCounts[int32_t(ProbeRefreshStepKind::kRenderFaces)];
    RenderFacesWith(WorkPair(probe), probe, faceMask, probe.m_UseOcclusionCulling);
    // Puts the real textures back into the records that UseBlackCubeInRecords overwrote.
    if (oneBounce)
        RebuildProbeRecords();
}

void ReflectionProbes::ConvolveFaces(ReflectionProbe& probe, int32_t faceMask)
{
    ProbeTexturePair& pair = WorkPair(probe);
    ++m_StepRunCounts[int32_t(ProbeRefreshStepKind::kConvolveFaces)];
    // A texture without mips has no level to hold a blurred image, so there is nothing to
    // convolve.
    if (pair.textures[0] != nullptr && pair.textures[0]->GetMipmapCount() > 1)
        CubeConvolve(pair.textures[0], pair.textures[1], true, faceMask, 1, 1, false);
}

// Ends a refresh: convolves from level 2 on, continuing from ConvolveFaces, copies the result to
// the target or the probe's own texture, updates the record and returns the pair. The copy must
// come before the release, as the next borrower may overwrite the pair.
void ReflectionProbes::Finish(ReflectionProbe& probe)
{
    ProbeTexturePair& pair = WorkPair(probe);
    ++m_StepRunCounts[int32_t(ProbeRefreshStepKind::kFinish)];
    RenderTexture* faces = pair.textures[0];
    if (faces != nullptr && faces->GetMipmapCount() > 1)
        CubeConvolve(faces, pair.textures[1], true, kReflectionProbeAllFaces, 2, kCubeConvolveAllLevels,
                     true);
    RenderTexture* target = probe.GetTargetTexture();
    if (target == nullptr)
    {
        if (probe.m_RealtimeTexture == nullptr)
            probe.m_RealtimeTexture = CreateProbeRenderTexture(probe, true);
        // Blending a texture with itself gives the same texture, so this is a copy into the
        // destination.
        if (probe.m_RealtimeTexture != nullptr && faces != nullptr)
            CubeBlend(faces, faces, 1.0f, probe.m_RealtimeTexture);
    }
    else
    {
        if (faces != nullptr)
            CubeBlend(faces, faces, 1.0f, target);
        if (probe.m_RealtimeTexture != nullptr)
        {
            RenderTexture* own = probe.m_RealtimeTexture;
            // A probe with a target has no use for its own texture. The pointer is cleared before
            // the object is destroyed, so the probe never names a dead texture.
            probe.m_RealtimeTexture = nullptr;
            DestroyReflectionProbeObject(own);
        }
    }
    probe.m_HasRealtimeTexture = true;
    probe.m_RefreshPending = false;
    probe.m_LastUpdateFrame = CurrentFrame();
    // Comes after the textures are settled, because FillRecord asks the probe for its current
    // texture.
    RewriteRecord(probe);
    probe.m_Dirty = false;
    ReleaseTexturePair(probe.m_WorkPair);
    probe.m_WorkPair = nullptr;
}

void ReflectionProbes::RunStep(const ProbeRefreshStep& step)
{
    ReflectionProbe& probe = *step.probe;
    switch (step.kind)
    {
        case ProbeRefreshStepKind::kRenderFaces:
            RenderFaces(probe, step.faceMask);
            break;
        case ProbeRefreshStepKind::kConvolveFaces:
            ConvolveFaces(probe, step.faceMask);
            break;
        case ProbeRefreshStepKind::kFinish:
            Finish(probe);
            break;
        case ProbeRefreshStepKind::kFullRefresh:
        {
            ++m_StepRunCounts[int32_t(ProbeRefreshStepKind::kFullRefresh)];
            const RenderSettings* settings = GetRenderSettingsPtr();
            const int32_t bounces = settings != nullptr ? settings->GetReflectionBounces() : 1;
            // Each bounce is a complete refresh. With 3 bounces the records keep their textures
            // during the renders, and Finish rewrites this probe's record after each pass, so the
            // next pass renders with the updated record. The enabled test is repeated because a
            // render can run script that disables the probe.
            for (int32_t bounce = 0; bounce < bounces && IsEnabled(probe); ++bounce)
            {
                RenderFaces(probe, kReflectionProbeAllFaces);
                ConvolveFaces(probe, kReflectionProbeAllFaces);
                Finish(probe);
            }
            break;
        }
    }
}

// ---- Default reflection ----

void ReflectionProbes::SetDefaultReflection(Texture* cubemap, float intensity)
{
    m_DefaultTexture = PPtr<Texture>(cubemap);
    m_DefaultIntensity = intensity;
    // Rebuilt at once, so snapshots carry the new default without waiting for the next Update.
    RebuildProbeRecords();
    CallSetDefaultReflection(cubemap);
}

Texture* ReflectionProbes::GetDefaultTexture() const
{
    return m_DefaultTexture;
}

// ---- Camera and textures ----

Camera* ReflectionProbes::GetProbeCamera()
{
    if (Camera* camera = m_ProbeCamera)
        return camera;
    GameObject* gameObject = CreateGameObjectWithComponentsFlags(
        "Reflection Probes Camera", true, kReflectionProbeHideFlags, "Camera", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    Component* component = GameObjectQueryComponent(*gameObject, Camera::GetClassRuntimeType());
    if (component == nullptr)
    {
        DestroyObjectImmediately(gameObject, true);
        return nullptr;
    }
    Camera* camera = static_cast<Camera*>(component);
    m_ProbeCamera = PPtr<Camera>(camera);
    // A disabled camera is not drawn in the normal camera loop; it renders when probe code asks it
    // to.
    camera->SetEnabled(false);
    camera->SetCameraType(CameraType::kReflection);
    return camera;
}

void ReflectionProbes::DestroyProbeCamera()
{
    Camera* camera = m_ProbeCamera;
    m_ProbeCamera = PPtr<Camera>();
    if (camera != nullptr && camera->GetGameObjectPtr() != nullptr)
        DestroyObjectImmediately(camera->GetGameObjectPtr(), true);
}

// Equal keys let probes share pooled pairs, so the key covers the size, type, HDR state and colour
// space that shape the textures. A target's width takes the place of the probe's resolution. The
// last value follows the sRGB rule of CreateProbeRenderTexture: colour space 1 without HDR gives
// 1, with HDR 0.
Hash128 ReflectionProbes::ComputeTexturePairKey(const ReflectionProbe& probe) const
{
    const RenderTexture* target = probe.GetTargetTexture();
    const int32_t colorSpace = PlayerSettingsGetColorSpace();
    const bool hdr = probe.IsProbeHDR();
    const int32_t values[6] = {
        GetGraphicsCaps().npotRT,
        probe.m_Type,
        target != nullptr ? target->GetDataWidth() : probe.m_Resolution,
        hdr ? 1 : 0,
        colorSpace,
        colorSpace == 1 && !hdr ? 1 : 0,
    };
    uint64_t seeds[2] = {0, 0};
    SpookyHashV2Hash128(values, sizeof(values), &seeds[0], &seeds[1]);
    Hash128 key;
    std::memcpy(key.u32, seeds, sizeof(seeds));
    return key;
}

// Returns a free pair with the same key, or adds a new one to the pool. Pairs are not destroyed on
// release, so repeated refreshes of a probe create no new textures as long as its key stays the
// same.
ProbeTexturePair* ReflectionProbes::AcquireTexturePair(const ReflectionProbe& probe)
{
    const Hash128 key = ComputeTexturePairKey(probe);
    for (ProbeTexturePair* pair : m_TexturePairs)
        if (pair->available && pair->key == key)
        {
            pair->available = false;
            return pair;
        }
    ProbeTexturePair* pair = NEW_WITH_LABEL(ProbeTexturePair, kMemRenderer)();
    pair->key = key;
    pair->available = false;
    pair->ownsTextures = true;
    pair->textures[0] = CreateProbeRenderTexture(probe, true);
    pair->textures[1] = CreateProbeRenderTexture(probe, true);
    m_TexturePairs.push_back(pair);
    return pair;
}

void ReflectionProbes::ReleaseTexturePair(ProbeTexturePair* pair)
{
    if (pair != nullptr)
        pair->available = true;
}

// Deletes the available pairs and keeps the borrowed ones. With destroyTextures false the pairs go
// but their textures are left alone.
void ReflectionProbes::PurgeTexturePairs(bool destroyTextures)
{
    size_t kept = 0;
    for (ProbeTexturePair* pair : m_TexturePairs)
    {
        if (!pair->available)
        {
            // Packs the kept pairs to the front in place. The write position never passes the read
            // position, so no unread entry is lost: [free, borrowed, free] becomes [borrowed].
            m_TexturePairs[kept++] = pair;
            continue;
        }
        if (destroyTextures && pair->ownsTextures)
            for (RenderTexture*& texture : pair->textures)
            {
                DestroyReflectionProbeObject(texture);
                texture = nullptr;
            }
        DeleteWithLabel(pair, kMemRenderer);
    }
    m_TexturePairs.resize_uninitialized(kept);
}

// Builds a colour-only render texture for a probe, cube or 2D by its type, and returns null if the
// object cannot be made. A target's width overrides the probe's resolution, and the limits below
// apply to either, with a warning.
RenderTexture* CreateProbeRenderTexture(const ReflectionProbe& probe, bool mipMaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool hdr = probe.IsProbeHDR();
    const RenderTexture* target = probe.GetTargetTexture();
    bool withMips = mipMaps && caps.hasRenderTextureMipMaps;
    int32_t resolution = probe.m_Resolution;
    if (target != nullptr)
    {
        resolution = target->GetDataWidth();
        // Mips need the caller's wish, device support and, when there is a target, mips on the
        // target too. Without them the convolve steps skip the texture.
        withMips = withMips && (target->GetDescriptor().flags & kRTFlagMipMap) != 0;
    }
    const char* name = probe.GetGameObjectPtr() != nullptr ? probe.GetGameObjectPtr()->GetName() : "";
    if (resolution < kReflectionProbeMinResolution)
    {
        WarningStringMsg(
            "The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution "
            "instead when baking the cubemap.",
            kReflectionProbeMinResolution, name);
        resolution = kReflectionProbeMinResolution;
    }
    else if (resolution > kReflectionProbeMaxResolution)
    {
        WarningStringMsg(
            "The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution "
            "instead when baking the cubemap.",
            kReflectionProbeMaxResolution, name);
        resolution = kReflectionProbeMaxResolution;
    }
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemTexture,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    texture->Reset();
    texture->SetHideFlags(kReflectionProbeHideFlags);
    texture->SetName(name);
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    texture->SetColorFormat(hdr ? kRTFormatDefaultHDR : kRTFormatDefault);
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetDimension(probe.GetType() == ReflectionProbeType::kCube ? kTexDimCube : kTexDim2D);
    // HDR values are stored linear already, so sRGB conversion is for non-HDR textures in linear
    // colour space.
    texture->SetSRGBReadWrite(LinearColorSpace() && !hdr);
    texture->SetMipMap(withMips);
    // The convolve steps fill the mip levels; automatic generation would put plain downscaled
    // images there instead.
    texture->SetAutoGenerateMips(false);
    TextureSetFilterMode(*texture, withMips ? kTexFilterTrilinear : kTexFilterBilinear);
    TextureSetAnisoLevel(*texture, 0);
    // Size, format, dimension and mips are set above because the device texture is created from
    // them here.
    texture->Create();
    texture->AwakeFromLoad(kAwakeFromCode);
    return texture;
}
