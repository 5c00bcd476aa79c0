#include "Runtime/Camera/CullResults.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
std::atomic<const CullResultsHooks*> g_Hooks{nullptr};

const CullResultsHooks* Hooks()
{
    return g_Hooks.load(std::memory_order_acquire);
}

constexpr int kListCount = kCullingNodeListCount;

// The callback gathering of one cull. Made on the main thread with the slot layout (the range jobs
// scheduled per list, from the lists' capacities), filled by the setup job with the actual ranges
// (from the lists' sizes, never more), freed by the combine.
struct CallbackGatherJob
{
    CullResults* results = nullptr;
    bool kindHasCallbacks[kRendererTypeUsedCount] = {};
    int slotBase[kListCount + 1] = {};
    JobBatchRange ranges[kListCount][kJobMaxBatchCount] = {};
    int rangeCount[kListCount] = {};
    // Per list the indices the ranges kept, each range from its own start.
    uint32_t* kept[kListCount] = {};
    uint32_t keptCount[kListCount][kJobMaxBatchCount] = {};
    // The kept storage's job (reused, never freed by its combine) fills these rooms instead of
    // allocating the lists above.
    bool reused = false;
    dynamic_array<uint32_t> rooms[kListCount];

    // A reused job made fresh for a new gathering (the rooms keep their storage).
    void Restart()
    {
        results = nullptr;
        std::fill(std::begin(kindHasCallbacks), std::end(kindHasCallbacks), false);
        std::fill(std::begin(slotBase), std::end(slotBase), 0);
        for (int l = 0; l < kListCount; ++l)
        {
            std::fill(std::begin(ranges[l]), std::end(ranges[l]), JobBatchRange());
            std::fill(std::begin(keptCount[l]), std::end(keptCount[l]), 0u);
            rangeCount[l] = 0;
            kept[l] = nullptr;
            rooms[l].resize_uninitialized(0);
        }
    }
};

int GatherSlotCount(size_t capacity)
{
    return capacity == 0 ? 0 : ComputeJobBatchCount(capacity, kCullCallbackGatherMinRange);
}

void GatherSetup(void* data)
{
    CallbackGatherJob& job = *static_cast<CallbackGatherJob*>(data);
    for (int l = 0; l < kListCount; ++l)
    {
        const size_t size = job.results->m_SceneOutput.visible[l].count;
        job.rangeCount[l] = ConfigureCallbackGatherRanges(job.ranges[l], size);
        // The slots scheduled for the list's capacity are never fewer than its ranges.
        job.rangeCount[l] = std::min(job.rangeCount[l], job.slotBase[l + 1] - job.slotBase[l]);
        if (size == 0)
            continue;
        if (job.reused)
            job.kept[l] = job.rooms[l].resize_uninitialized(size) ? job.rooms[l].data() : nullptr;
        else
            job.kept[l] =
                static_cast<uint32_t*>(MALLOC_ALIGNED(kMemTempJobAlloc, size * sizeof(uint32_t), 16));
    }
}

void GatherRange(void* data, unsigned slot)
{
    CallbackGatherJob& job = *static_cast<CallbackGatherJob*>(data);
    int l = 0;
    while (l + 1 < kListCount && int(slot) >= job.slotBase[l + 1])
        ++l;
    const int r = int(slot) - job.slotBase[l];
    if (r >= job.rangeCount[l] || job.kept[l] == nullptr)
        return;
    const JobBatchRange& range = job.ranges[l][r];
    const VisibleIndexList& visible = job.results->m_SceneOutput.visible[l];
    const CullingNodeList& list = job.results->m_SceneInput.lists[l];
    uint32_t* out = job.kept[l] + range.start;
    uint32_t kept = 0;
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        const uint32_t index = visible.indices[i];
        if (index >= list.count || list.nodes[index].renderer == nullptr)
            continue;
        const RegistryNode& node = list.nodes[index];
        const uint32_t kind = uint32_t(node.renderer->GetRendererType());
        if ((node.flags & kRegistryNodeWantsWillRenderObject) != 0 ||
            (kind < uint32_t(kRendererTypeUsedCount) && job.kindHasCallbacks[kind]))
            out[kept++] = index;
    }
    job.keptCount[l][r] = kept;
}

void GatherCombine(void* data)
{
    CallbackGatherJob* job = static_cast<CallbackGatherJob*>(data);
    CullResults& results = *job->results;
    for (int l = 0; l < kListCount; ++l)
    {
        const RegistryNode* nodes = results.m_SceneInput.lists[l].nodes;
        for (int r = 0; r < job->rangeCount[l]; ++r)
        {
            const uint32_t* kept = job->kept[l] + job->ranges[l][r].start;
            for (uint32_t i = 0; i < job->keptCount[l][r]; ++i)
            {
                const RegistryNode& node = nodes[kept[i]];
                const uint32_t kind = uint32_t(node.renderer->GetRendererType());
                if ((node.flags & kRegistryNodeWantsWillRenderObject) != 0)
                    results.m_WillRenderObject.push_back(node.renderer);
                if (kind < uint32_t(kRendererTypeUsedCount) && job->kindHasCallbacks[kind])
                    results.m_CallbackRenderers[kind].push_back(node.renderer);
            }
        }
        if (job->kept[l] != nullptr && !job->reused)
            FREE_WITH_LABEL(kMemTempJobAlloc, job->kept[l]);
    }
    if (!job->reused)
        DeleteWithLabel(job, kMemTempJobAlloc);
}

} // namespace

// What the first results alive on the main thread borrow from the last such cull (the header's
// memory note): every list emptied, its storage kept.
struct CullResultsKeptStorage
{
    CullResultsKeptStorage()
    {
        gather.reused = true;
        for (dynamic_array<uint32_t>& room : gather.rooms)
            room = dynamic_array<uint32_t>(kMemRenderer);
        for (dynamic_array<BaseRenderer*>& list : callbackRenderers)
            list = dynamic_array<BaseRenderer*>(kMemRenderer);
    }
    ~CullResultsKeptStorage()
    {
        for (uint32_t*& room : visibleRooms)
            if (room != nullptr)
                FREE_WITH_LABEL(kMemRenderer, room);
    }
    CullResultsKeptStorage(const CullResultsKeptStorage&) = delete;
    CullResultsKeptStorage& operator=(const CullResultsKeptStorage&) = delete;

    uint32_t* visibleRooms[kCullingNodeListCount] = {};
    size_t visibleRoomSizes[kCullingNodeListCount] = {};
    LODCameraResults lods{kMemRenderer};
    dynamic_array<CulledLight> lights{kMemRenderer};
    dynamic_array<int32_t> visibleLightIndices{kMemRenderer};
    dynamic_array<CulledLight> extraSpotLights{kMemRenderer};
    dynamic_array<CulledLight> extraPointLights{kMemRenderer};
    dynamic_array<int32_t> visibleProbeIndices{kMemRenderer};
    dynamic_array<BaseRenderer*> willRenderObject{kMemRenderer};
    dynamic_array<BaseRenderer*> callbackRenderers[kRendererTypeUsedCount];
    CallbackGatherJob gather;
    bool inUse = false;

    // The results' lists and these trade places, the results' emptied first (their references
    // released); the kept side is always empty here (given back emptied, or fresh).
    void Trade(CullResults& results)
    {
        auto trade = [](auto& mine, auto& theirs)
        {
            if (!theirs.empty())
                theirs.resize(0);
            mine.swap(theirs);
        };
        for (int l = 0; l < kCullingNodeListCount; ++l)
        {
            std::swap(visibleRooms[l], results.m_VisibleRoom[l]);
            std::swap(visibleRoomSizes[l], results.m_VisibleRoomSize[l]);
        }
        trade(lods.managers, results.m_LODs.managers);
        trade(lods.arrays, results.m_LODs.arrays);
        trade(lods.sets, results.m_LODs.sets);
        trade(lights, results.m_CulledLights.lights);
        trade(visibleLightIndices, results.m_VisibleLightIndices);
        trade(extraSpotLights, results.m_ExtraSpotLights);
        trade(extraPointLights, results.m_ExtraPointLights);
        trade(visibleProbeIndices, results.m_VisibleProbeIndices);
        trade(willRenderObject, results.m_WillRenderObject);
        for (int k = 0; k < kRendererTypeUsedCount; ++k)
            trade(callbackRenderers[k], results.m_CallbackRenderers[k]);
    }
};

namespace
{
RuntimeStatic<CullResultsKeptStorage> s_CullResultsKept(kMemRenderer, "Camera", "CullResultsKeptStorage");

MemLabelId VisibleRoomLabel(const CullResults& results)
{
    return results.m_Kept != nullptr ? kMemRenderer : kMemTempJobAlloc;
}

// Room for count indices in list l's room (kept when large enough, else replaced); null, the room
// gone, when the memory cannot be had.
uint32_t* VisibleRoom(CullResults& results, int l, size_t count)
{
    if (results.m_VisibleRoom[l] != nullptr && results.m_VisibleRoomSize[l] >= count)
        return results.m_VisibleRoom[l];
    if (results.m_VisibleRoom[l] != nullptr)
        FREE_WITH_LABEL(VisibleRoomLabel(results), results.m_VisibleRoom[l]);
    results.m_VisibleRoom[l] =
        static_cast<uint32_t*>(MALLOC_ALIGNED(VisibleRoomLabel(results), count * sizeof(uint32_t), 16));
    results.m_VisibleRoomSize[l] = results.m_VisibleRoom[l] != nullptr ? count : 0;
    return results.m_VisibleRoom[l];
}

// The kept storage's gathering job for results that hold the storage, made fresh; else null.
CallbackGatherJob* KeptGatherJob(CullResults& results)
{
    if (results.m_Kept == nullptr)
        return nullptr;
    CallbackGatherJob& job = results.m_Kept->gather;
    job.Restart();
    return &job;
}

// The per-camera geometry lists and the renderer kind each takes.
struct GeometryCallbackList
{
    size_t callbacks;
    RendererType kind;
};
constexpr GeometryCallbackList kGeometryCallbackLists[] = {
    {kGlobalCallbackParticleGeometry, RendererType::kParticleSystemRenderer},
    {kGlobalCallbackLineGeometry, RendererType::kLineRenderer},
    {kGlobalCallbackTrailGeometry, RendererType::kTrailRenderer},
};

// Schedules the gathering after the scene fence (or runs it here without a job queue).
void ScheduleCallbackGathering(CullResults& results)
{
    // An earlier gathering into these results is done before its lists and job are reused.
    SyncFence(results.m_GatherFence);
    results.m_WillRenderObject.resize_uninitialized(0);
    for (dynamic_array<BaseRenderer*>& list : results.m_CallbackRenderers)
        list.resize_uninitialized(0);
    CallbackGatherJob* job = KeptGatherJob(results);
    if (job == nullptr)
        job = NEW_WITH_LABEL(CallbackGatherJob, kMemTempJobAlloc)();
    job->results = &results;
    // The callback arrays belong to the main thread, so they are read here rather than in a job.
    for (int kind = 0; kind < kRendererTypeUsedCount; ++kind)
        job->kindHasCallbacks[kind] =
            GlobalCallbacksGet()[GlobalCallbackIndexForRendererKind(size_t(kind))].Count() != 0;
    // The kinds of the per-camera geometry lists are gathered for those lists too.
    for (const GeometryCallbackList& list : kGeometryCallbackLists)
        if (GlobalCallbacksGet()[list.callbacks].Count() != 0)
            job->kindHasCallbacks[int(list.kind)] = true;
    for (int l = 0; l < kListCount; ++l)
        job->slotBase[l + 1] = job->slotBase[l] + GatherSlotCount(results.m_SceneOutput.visible[l].capacity);
    const unsigned slots = unsigned(job->slotBase[kListCount]);
    if (GetJobQueue() == nullptr || slots == 0)
    {
        SyncFence(results.m_SceneFence);
        GatherSetup(job);
        for (unsigned s = 0; s < slots; ++s)
            GatherRange(job, s);
        GatherCombine(job);
        return;
    }
    JobFence setup;
    ScheduleJobWithFenceAndDependency(setup, &GatherSetup, job, results.m_SceneFence);
    ScheduleJobForEachWithDependency(results.m_GatherFence, &GatherRange, job, slots, &GatherCombine, setup);
}

// The probe manager's records as they are now, culled against the planes in jobs.
void CullReflectionProbes(const CullingParameters& parameters, CullResults& results)
{
    SyncFence(results.m_ProbeCullFence);
    TakeProbeCullingSnapshot(results.m_ProbeSnapshot);
    size_t probes = 0;
    {
        Mutex::AutoLock lock(results.m_ProbeSnapshot.lock);
        probes = results.m_ProbeSnapshot.bounds.size();
    }
    results.m_VisibleProbeIndices.resize(probes);
    results.m_ProbeCullCount = 0;
    ScheduleProbeCullJobs(results.m_ProbeCullFence, parameters.scene.cullingPlanes,
                          parameters.scene.cullingPlaneCount, results.m_ProbeSnapshot,
                          results.m_VisibleProbeIndices.data(), &results.m_ProbeCullCount);
}

// The list forgets its indices; their room stays with the results.
void FreeVisibleList(VisibleIndexList& list)
{
    list = VisibleIndexList();
}

// A list 0 the occlusion query gave names static nodes by its own count: indices past the list's
// nodes are dropped (with one error) before anything reads the nodes they name.
void DropQueryIndicesPastTheNodes(CullResults& results)
{
    VisibleIndexList& visible = results.m_SceneOutput.visible[int(CullingList::kStatic)];
    const size_t nodeCount = results.m_SceneInput.lists[int(CullingList::kStatic)].count;
    uint32_t* end = std::remove_if(visible.indices, visible.indices + visible.count,
                                   [nodeCount](uint32_t index) { return index >= nodeCount; });
    const size_t kept = size_t(end - visible.indices);
    if (kept != visible.count)
        ErrorStringMsg("CullScene: the occlusion query named %zu renderers past the %zu static ones",
                       visible.count - kept, nodeCount);
    visible.count = kept;
}

// The registry's record of the five lists: each list's scene and its visible indices.
void RecordSceneInformation(CullResults& results)
{
    if (results.m_SceneInput.staticVisibleGiven)
        DropQueryIndicesPastTheNodes(results);
    for (int l = 0; l < kListCount; ++l)
    {
        const CullingNodeList& list = results.m_SceneInput.lists[l];
        const VisibleIndexList& visible = results.m_SceneOutput.visible[l];
        results.m_Visible.scenes[l] = RenderNodeSceneInfo{list.bounds, list.nodes, list.count};
        // Signed and unsigned views of the same indices (all below 2^31: they index node arrays).
        results.m_Visible.lists[l] = RenderNodeVisibleList{reinterpret_cast<const int32_t*>(visible.indices),
                                                           visible.count, visible.capacity};
    }
}

// The renderers of the scene's static and dynamic lists that this cull found in view hear it through
// the registry's visibility array (those that were out of view before become visible).
void NotifyVisibleRenderers(const CullResults& results)
{
    CallbackArray& visibility = GlobalCallbacksGet()[kGlobalCallbackRenderersVisible];
    if (visibility.Count() == 0)
        return;
    const VisibleIndexList& statics = results.m_SceneOutput.visible[int(CullingList::kStatic)];
    const VisibleIndexList& dynamics = results.m_SceneOutput.visible[int(CullingList::kDynamic)];
    visibility.InvokeAllWith(static_cast<const uint32_t*>(statics.indices), statics.count,
                             static_cast<const uint32_t*>(dynamics.indices), dynamics.count);
}

void ReleaseOcclusionQuery(CullResults& results)
{
    if (results.m_OcclusionQuery == nullptr)
        return;
    const SceneOcclusionInterface* occlusion = GetSceneOcclusionInterface();
    if (occlusion != nullptr && occlusion->releaseQuery != nullptr)
        occlusion->releaseQuery(results.m_OcclusionQuery);
    results.m_OcclusionQuery = nullptr;
}

void SetIntermediateDeferral(bool defer)
{
    IntermediateRendererList& list = GetIntermediateRenderers();
    if (defer)
        list.RaiseDeferCount();
    else
        list.LowerDeferCount();
}

bool WantsCasterCulling(const CulledLight& light)
{
    return light.visible && light.needsShadows && light.lightData != nullptr &&
           light.lightData->m_Shadows.m_Type != 0;
}

// Room for a caster-culling record per light the cull can give shadows: the directional and the
// gathered local ones. The records must not move once their jobs are scheduled.
bool AllocateShadowCasterRecords(CullResults& results, size_t count)
{
    results.m_ShadowCasterRecords.reset();
    results.m_ShadowCasterRecordCount = 0;
    results.m_ShadowCasterLights.clear();
    if (count == 0)
        return false;
    if (!results.m_ShadowCasterLights.resize(count, ShadowCasterLight()))
    {
        ErrorStringMsg("Shadow caster culling: no room for the records of %zu lights", count);
        return false;
    }
    results.m_ShadowCasterRecords = std::make_unique<LightCasterCullRecord[]>(count);
    return true;
}

// Gives each shadowed light of the records [firstLight, endLight) the next caster record (its shadow
// index) and schedules the culling of those records after dependency.
void DispatchShadowCasterCulling(CullResults& results, size_t firstLight, size_t endLight,
                                 JobFence dependency)
{
    dynamic_array<CulledLight>& lights = results.m_CulledLights.lights;
    const size_t capacity = results.m_ShadowCasterLights.size();
    const size_t first = results.m_ShadowCasterRecordCount;
    size_t next = first;
    for (size_t i = firstLight; i < std::min(endLight, lights.size()); ++i)
    {
        CulledLight& light = lights[i];
        light.shadowIndex = -1;
        if (!WantsCasterCulling(light))
            continue;
        if (next >= capacity)
        {
            ErrorStringMsg("Shadow caster culling: more shadowed lights than the %zu gathered", capacity);
            break;
        }
        results.m_ShadowCasterRecords[next].visibleLightIndex = int32_t(i);
        results.m_ShadowCasterLights[next] = MakeShadowCasterLight(light, results.m_ShadowmaskMode);
        light.shadowIndex = int32_t(next);
        ++next;
    }
    results.m_ShadowCasterRecordCount = next;
    if (first == 0)
        CullShadowCastersForLights(results.m_ShadowCasterRecords.get(), results.m_ShadowCasterLights.data(),
                                   next, *results.m_ShadowCullContext, results.m_SceneInput, dependency,
                                   &results.m_ShadowCasterOcclusion);
    else
        CullShadowCastersForLightRange(first, next, results.m_ShadowCasterRecords.get(),
                                       results.m_ShadowCasterLights.data(), capacity,
                                       *results.m_ShadowCullContext, results.m_SceneInput, dependency);
}

// The local half of the light culling, once its batches are done: the local records, the shadows
// of lights without a caster dropped, and, when asked, the caster culling of the shadowed ones.
struct LocalLightFinish
{
    const CullingParameters* parameters = nullptr;
    CullResults* results = nullptr;
    const GatheredLights* gathered = nullptr;
    const LightCullingInput* input = nullptr;
    const LocalLightCullOutput* local = nullptr;
    bool dropShadowsWithoutCasters = false;
    bool dispatchCasters = false;
    JobFence casterDependency;
};

// The gathered lights and the local cull's lists of the outermost light culling on the main thread,
// kept from cull to cull (emptied, storage kept); a light culling started from an extra-light
// callback of another uses lists of its own.
struct LightCullKeptLists
{
    LightCullKeptLists()
    {
        for (auto* list : {&gathered.directional, &gathered.local})
            *list = dynamic_array<SharedLightData*>(kMemRenderer);
        gathered.spheres = dynamic_array<Vector4f>(kMemRenderer);
        gathered.fullStrengthShadows = dynamic_array<uint8_t>(kMemRenderer);
        for (auto* list : {&local.eyeMasks, &local.visible, &local.fading})
            *list = dynamic_array<uint32_t>(kMemRenderer);
        local.screenRects = dynamic_array<Rectf>(kMemRenderer);
        local.fadeWeights = dynamic_array<float>(kMemRenderer);
    }
    GatheredLights gathered;
    LocalLightCullOutput local;
    bool inUse = false;
};
RuntimeStatic<LightCullKeptLists> s_LightCullKeptLists(kMemRenderer, "Camera", "LightCullKeptLists");

// The light culling's gathered lights and local lists while it runs: the kept ones when free.
class LightCullListsLease
{
public:
    LightCullListsLease()
    {
        LightCullKeptLists* kept = s_LightCullKeptLists.Get();
        if (kept == nullptr || kept->inUse)
            return;
        m_Kept = kept;
        m_Kept->inUse = true;
    }
    // The gathered records are released, the lists emptied.
    ~LightCullListsLease()
    {
        if (m_Kept == nullptr)
            return;
        m_Kept->gathered.Clear();
        LocalLightCullOutput& local = m_Kept->local;
        local.eyeMasks.resize_uninitialized(0);
        local.screenRects.resize_uninitialized(0);
        local.visible.resize_uninitialized(0);
        local.fading.resize_uninitialized(0);
        local.fadeWeights.resize_uninitialized(0);
        m_Kept->inUse = false;
    }
    LightCullListsLease(const LightCullListsLease&) = delete;
    LightCullListsLease& operator=(const LightCullListsLease&) = delete;

    GatheredLights& Gathered() { return m_Kept != nullptr ? m_Kept->gathered : m_OwnGathered; }
    LocalLightCullOutput& Local() { return m_Kept != nullptr ? m_Kept->local : m_OwnLocal; }

private:
    LightCullKeptLists* m_Kept = nullptr;
    GatheredLights m_OwnGathered;
    LocalLightCullOutput m_OwnLocal;
};

void FinishLocalLights(void* userData)
{
    const LocalLightFinish& job = *static_cast<const LocalLightFinish*>(userData);
    CullResults& results = *job.results;
    BuildLocalLightRecords(*job.gathered, *job.input, *job.local, results.m_CulledLights,
                           &results.m_ExtraSpotLights, &results.m_ExtraPointLights);
    // A local light whose volume holds no caster draws no shadows.
    if (job.dropShadowsWithoutCasters && job.input->cullShadowCasters)
        DropLocalShadowsWithoutCasters(job.parameters->scene, results.m_SceneInput, results.m_CulledLights);
    if (job.dispatchCasters)
        DispatchShadowCasterCulling(results, size_t(std::max(results.m_CulledLights.directionalCount, 0)),
                                    results.m_CulledLights.lights.size(), job.casterDependency);
}
} // namespace

// The lights the component layer gathers for the camera: directional records (the main light first),
// the local lights culled in jobs against the camera's planes, the extra-light callbacks' records,
// then the local records in their order.
//
// With a shadow-culling context (built by the camera before the cull) the shadowed lights' casters
// are culled too: the directional lights' on this thread as the light culling starts, the local
// lights' from the job that finishes their records. The extra-light callbacks run on this thread
// between the local culling and the local records, so with callbacks the records are finished here
// and every light is dispatched once they are built.
void CullLights(const CullingParameters& parameters, CullResults& results)
{
    // Emptied in place (the records' references released, the storage kept for the next cull).
    ClearCulledLights(results.m_CulledLights);
    results.m_VisibleLightIndices.resize_uninitialized(0);
    results.m_ExtraSpotLights.resize(0);
    results.m_ExtraPointLights.resize(0);
    const bool casters = results.m_ShadowCullContext != nullptr && parameters.lights.cullShadowCasters;
    if (casters)
    {
        results.m_ShadowCasterRecords.reset();
        results.m_ShadowCasterRecordCount = 0;
        results.m_ShadowCasterLights.clear();
    }
    LightCullingInput& input = results.m_LightInput;
    input = parameters.lights;
    input.planeCount = std::min(parameters.scene.cullingPlaneCount, kMaxLightCullingPlanes);
    std::copy(parameters.scene.cullingPlanes, parameters.scene.cullingPlanes + input.planeCount,
              input.planes);
    if (!input.stereo)
        input.viewProjection[0] = parameters.cullingMatrix;
    input.layerMask = parameters.scene.cullingMask;
    input.sceneCullingMask = parameters.scene.sceneCullingMask;
    const LightGatherFunction gather = GetLightGatherFunction();
    CallbackArray& extraLights = GlobalCallbacksGet()[kGlobalCallbackExtraLights];
    const bool haveExtras = extraLights.Count() != 0;
    if (gather == nullptr && !haveExtras)
        return;
    // Declared before the fences below are waited for, so it outlives every job reading its lists.
    LightCullListsLease lists;
    GatheredLights& gathered = lists.Gathered();
    LocalLightCullOutput& local = lists.Local();
    LocalLightFinish finish;
    finish.parameters = &parameters;
    finish.results = &results;
    finish.gathered = &gathered;
    finish.input = &input;
    finish.local = &local;
    finish.dropShadowsWithoutCasters = gather != nullptr;
    finish.casterDependency = results.m_InputFence;
    if (gather != nullptr)
    {
        gather(input, gathered);
        BuildDirectionalLightRecords(gathered, results.m_CulledLights);
        finish.dispatchCasters = casters && !haveExtras &&
                                 AllocateShadowCasterRecords(results, results.m_CulledLights.lights.size() +
                                                                          gathered.local.size());
        if (finish.dispatchCasters)
            DispatchShadowCasterCulling(results, 0, results.m_CulledLights.lights.size(),
                                        results.m_InputFence);
        JobFence culled;
        ScheduleLocalLightCulling(culled, gathered, input, local);
        if (finish.dispatchCasters && culled.group != nullptr)
        {
            const JobFence after[] = {culled, results.m_InputFence};
            ScheduleJobWithFenceAndDependency(results.m_LightFence, &FinishLocalLights, &finish,
                                              CombineJobDependencies(after, 2));
            SyncFence(results.m_LightFence);
        }
        else
        {
            SyncFence(culled);
            if (!haveExtras)
                FinishLocalLights(&finish);
        }
    }
    if (haveExtras)
    {
        extraLights.InvokeAllWith<const CullingParameters*, CullResults*>(&parameters, &results);
        FinishLocalLights(&finish);
        if (casters && AllocateShadowCasterRecords(results, results.m_CulledLights.lights.size()))
        {
            SyncFence(results.m_InputFence);
            DispatchShadowCasterCulling(results, 0, results.m_CulledLights.lights.size(), JobFence());
        }
    }
    for (uint32_t i : local.visible)
        results.m_VisibleLightIndices.push_back(int32_t(i));
    const size_t extras = results.m_ExtraSpotLights.size() + results.m_ExtraPointLights.size();
    for (size_t k = 0; k < extras; ++k)
        results.m_VisibleLightIndices.push_back(int32_t(gathered.local.size() + k));
    // The records hold their own references: the lists are let go.
    results.m_ExtraSpotLights.resize(0);
    results.m_ExtraPointLights.resize(0);
}

void SetCullResultsHooks(const CullResultsHooks* hooks)
{
    g_Hooks.store(hooks, std::memory_order_release);
}

void SetCullingPlanes(CullingParameters& parameters, const Vector3f& position, bool isOcclusionCulling,
                      const Plane* planes, int planeCount)
{
    SceneCullingParameters& scene = parameters.scene;
    if (planeCount < 0 || planeCount > kMaxSceneCullingPlanes)
    {
        ErrorStringMsg("SetCullingPlanes: %d planes given, at most %d are kept", planeCount,
                       kMaxSceneCullingPlanes);
        planeCount = std::clamp(planeCount, 0, kMaxSceneCullingPlanes);
    }
    scene.viewPosition = position;
    parameters.lodParameters.cameraPosition = position;
    std::copy(planes, planes + planeCount, scene.cullingPlanes);
    scene.cullingPlaneCount = planeCount;
    parameters.isOcclusionCulling = isOcclusionCulling;
    scene.layerCullMode = LayerCullMode::kNone;
    scene.sceneCullingMask = 0x8000000000000000ull;
}

void FillCameraCullingData(CullingCallbackData& data, const CullingCamera& camera, const Matrix4x4f& matrix)
{
    data.cameraType = camera.m_CameraType;
    data.matrix = matrix;
    data.worldToCamera = camera.worldToCamera;
    data.localToWorld = camera.localToWorld;
    data.velocity = camera.m_Velocity;
    data.lodValue = camera.lodValue;
    data.farClipPlane = camera.m_FarClipPlane;
    data.flag = camera.flag ? 1 : 0;
}

CullResults::CullResults()
{
    for (dynamic_array<BaseRenderer*>& list : m_CallbackRenderers)
        list = dynamic_array<BaseRenderer*>(kMemTempJobAlloc);
    CullResultsKeptStorage* kept = s_CullResultsKept.Get();
    if (kept != nullptr && !kept->inUse)
    {
        kept->inUse = true;
        m_Kept = kept;
        kept->Trade(*this);
    }
}

CullResults::~CullResults()
{
    CullResultsSyncFences(*this);
    if (m_SharedScene != nullptr)
        m_SharedScene->Release();
    m_SharedScene = nullptr;
    ReleaseOcclusionQuery(*this);
    // The caster jobs read the context: the records complete them first.
    ForgetShadowCasterCulling(*this);
    ReleaseSceneOcclusionView(m_OcclusionView);
    for (VisibleIndexList& list : m_SceneOutput.visible)
        FreeVisibleList(list);
    if (m_Kept != nullptr)
    {
        // The storage goes back emptied (the light records' references released).
        m_Kept->Trade(*this);
        m_Kept->inUse = false;
        m_Kept = nullptr;
    }
    for (int l = 0; l < kListCount; ++l)
        if (m_VisibleRoom[l] != nullptr)
            FREE_WITH_LABEL(kMemTempJobAlloc, m_VisibleRoom[l]);
}

void ResetCullResults(CullResults& results)
{
    // What destruction releases, in its order.
    CullResultsSyncFences(results);
    if (results.m_SharedScene != nullptr)
        results.m_SharedScene->Release();
    results.m_SharedScene = nullptr;
    ReleaseOcclusionQuery(results);
    ForgetShadowCasterCulling(results);
    ReleaseSceneOcclusionView(results.m_OcclusionView);
    for (VisibleIndexList& list : results.m_SceneOutput.visible)
        FreeVisibleList(list);
    // Then every value as a new one has it; lists are emptied, keeping their storage (and the
    // visible rooms stay, as kept rooms do from one cull to the next).
    auto empty = [](auto& list)
    {
        if (!list.empty())
            list.resize(0);
    };
    results.m_SceneInput = SceneCullingInput();
    results.m_Visible = RenderNodeCullingOutput();
    empty(results.m_LODs.managers);
    empty(results.m_LODs.arrays);
    empty(results.m_LODs.sets);
    results.m_OcclusionView = SceneOcclusionView();
    empty(results.m_WillRenderObject);
    for (dynamic_array<BaseRenderer*>& list : results.m_CallbackRenderers)
        empty(list);
    ClearCulledLights(results.m_CulledLights);
    results.m_IsComplete = false;
    empty(results.m_VisibleLightIndices);
    results.m_LightInput = LightCullingInput();
    empty(results.m_ExtraSpotLights);
    empty(results.m_ExtraPointLights);
    {
        Mutex::AutoLock lock(results.m_ProbeSnapshot.lock);
        empty(results.m_ProbeSnapshot.bounds);
        empty(results.m_ProbeSnapshot.records);
        results.m_ProbeSnapshot.defaultBlendData = ReflectionProbeBlendData();
    }
    empty(results.m_VisibleProbeIndices);
    results.m_ProbeCullCount = 0;
    results.m_ShadowmaskMode = 0;
    SyncFence(results.m_ShadowCasterOcclusion.prepareFence);
    results.m_ShadowCasterOcclusion.input = nullptr;
    empty(results.m_ShadowCasterOcclusion.lists);
    empty(results.m_ShadowCasterOcclusion.nodes);
    empty(results.m_ShadowCasterOcclusion.corners);
}

void ForgetShadowCasterCulling(CullResults& results)
{
    results.m_ShadowCasterRecords.reset();
    results.m_ShadowCasterRecordCount = 0;
    results.m_ShadowCasterLights.clear();
    FreeShadowCullContext(results);
}

void CullResultsSyncFences(CullResults& results)
{
    for (JobFence* fence :
         {&results.m_SceneFence, &results.m_InputFence, &results.m_ShadowFence, &results.m_LightFence,
          &results.m_GatherFence, &results.m_ProbeCullFence, &results.m_ProbeBuildFence})
        SyncFence(*fence);
}

bool PrepareVisibleLists(CullResults& results, void* occlusionQuery)
{
    CullResultsSyncFences(results);
    ReleaseOcclusionQuery(results);
    VisibleIndexList& list = results.m_SceneOutput.visible[int(CullingList::kStatic)];
    FreeVisibleList(list);
    if (occlusionQuery == nullptr)
        return true;
    const SceneOcclusionInterface* occlusion = GetSceneOcclusionInterface();
    if (occlusion == nullptr || occlusion->queryVisibleCount == nullptr ||
        occlusion->fillQueryVisibleList == nullptr)
    {
        ErrorString("PrepareVisibleLists: an occlusion query was given but no occlusion module reads it");
        return false;
    }
    results.m_OcclusionQuery = occlusionQuery;
    const size_t count = occlusion->queryVisibleCount(occlusionQuery);
    if (count == 0)
        return true;
    list.indices = VisibleRoom(results, int(CullingList::kStatic), count);
    if (list.indices == nullptr)
    {
        ErrorStringMsg("PrepareVisibleLists: no memory for %zu visible renderers", count);
        return false;
    }
    list.capacity = count;
    occlusion->fillQueryVisibleList(occlusionQuery, list);
    if (list.count > list.capacity)
    {
        ErrorStringMsg("PrepareVisibleLists: the occlusion query wrote %zu of %zu visible renderers",
                       list.count, list.capacity);
        list.count = list.capacity;
    }
    return true;
}

bool AllocateVisibleLists(CullResults& results, const size_t (&sizes)[kCullingNodeListCount])
{
    CullResultsSyncFences(results);
    for (int l = 0; l < kListCount; ++l)
    {
        if (l == int(CullingList::kStatic) && results.m_OcclusionQuery != nullptr)
            continue; // filled by the occlusion query
        VisibleIndexList& list = results.m_SceneOutput.visible[l];
        FreeVisibleList(list);
        if (sizes[l] == 0)
            continue;
        list.indices = VisibleRoom(results, l, sizes[l]);
        if (list.indices == nullptr)
        {
            ErrorStringMsg("AllocateVisibleLists: no memory for %zu visible renderers", sizes[l]);
            return false;
        }
        list.capacity = sizes[l];
    }
    results.m_Visible = RenderNodeCullingOutput();
    return true;
}

void PrepareCullingInput(CullResults& results, const RendererRegistry& registry,
                         const IntermediateRendererList* sceneIntermediate,
                         const IntermediateRendererList* cameraIntermediate)
{
    // Renderers that moved since the last update get their matrices and bounds before the nodes are read.
    RendererRegistryPrepareForCull();
    SceneCullingInput& input = results.m_SceneInput;
    input = SceneCullingInput();
    input.staticVisibleGiven = results.m_OcclusionQuery != nullptr;
    const size_t staticCount = registry.GetStaticNodeCount();
    input.lists[int(CullingList::kStatic)] =
        CullingNodeList{registry.GetNodes(), registry.GetBounds(), staticCount};
    input.lists[int(CullingList::kDynamic)] = CullingNodeList{
        registry.GetDynamicNodes(), registry.GetDynamicBounds(), registry.GetDynamicNodeCount()};
    const IntermediateRendererList* intermediate[] = {sceneIntermediate, cameraIntermediate};
    for (int i = 0; i < 2; ++i)
        if (intermediate[i] != nullptr)
            input.lists[int(CullingList::kSceneIntermediate) + i] =
                CullingNodeList{intermediate[i]->GetSceneNodes().data(),
                                intermediate[i]->GetBoundsArray().data(), intermediate[i]->size()};
    size_t sizes[kCullingNodeListCount];
    for (int l = 0; l < kListCount; ++l)
        sizes[l] = input.lists[l].count;
    AllocateVisibleLists(results, sizes);
}

int ConfigureCallbackGatherRanges(JobBatchRange* ranges, size_t count)
{
    return count == 0 ? 0 : ConfigureJobBatches(ranges, count, kCullCallbackGatherMinRange);
}

void CullScene(const CullingParameters& parameters, CullResults& results)
{
    // 1, 2. Visibility of the five lists, then the gathering over them.
    ScheduleCullListJobs(results.m_SceneFence, results.m_InputFence, results.m_SceneInput, parameters.scene,
                         results.m_SceneOutput);
    ScheduleCallbackGathering(results);
    // 3. Extra-light callbacks may read what the gathering found.
    if (parameters.cullLights)
    {
        if (GlobalCallbacksGet()[kGlobalCallbackExtraLights].Count() != 0)
            SyncFence(results.m_GatherFence);
        CullLights(parameters, results);
    }
    // 4.
    if (parameters.cullReflectionProbes)
        CullReflectionProbes(parameters, results);
    // 5.
    SyncFence(results.m_SceneFence);
    RecordSceneInformation(results);
    // 6.
    SyncFence(results.m_GatherFence);
    // Becoming visible writes the renderers' flag words, which the gathering jobs read (the kind):
    // the renderers hear it once those jobs are done, still before "OnWillRenderObject".
    NotifyVisibleRenderers(results);
    SendWillRenderObject(results.m_WillRenderObject);
    // 7.
    const CullResultsHooks* hooks = Hooks();
    if (hooks != nullptr && hooks->updateRenderers != nullptr)
        hooks->updateRenderers(GetRendererRegistry());
}

void SendWillRenderObject(const dynamic_array<BaseRenderer*>& renderers)
{
    const CullResultsHooks* hooks = Hooks();
    RendererRegistry& registry = GetRendererRegistry();
    registry.DeferRegistryChanges(true);
    SetIntermediateDeferral(true);
    if (hooks != nullptr && hooks->sendWillRenderObject != nullptr)
        for (BaseRenderer* renderer : renderers)
            hooks->sendWillRenderObject(*renderer);
    SetIntermediateDeferral(false);
    registry.DeferRegistryChanges(false);
}

void InvokeCullingCallbacks(const dynamic_array<BaseRenderer*> (&lists)[kRendererTypeUsedCount],
                            const CullingCallbackData& data)
{
    for (int kind = 0; kind < kRendererTypeUsedCount; ++kind)
    {
        const dynamic_array<BaseRenderer*>& list = lists[kind];
        if (list.empty())
            continue;
        GlobalCallbacksGet()[GlobalCallbackIndexForRendererKind(size_t(kind))]
            .InvokeAllWith<BaseRenderer* const*, size_t, const CullingCallbackData*>(list.data(), list.size(),
                                                                                     &data);
    }
}

void InvokeRendererGeometryCallbacks(CullResults& results, const RendererGeometryContext& context)
{
    SyncFence(results.m_GatherFence);
    for (const GeometryCallbackList& list : kGeometryCallbackLists)
    {
        CallbackArray& callbacks = GlobalCallbacksGet()[list.callbacks];
        const dynamic_array<BaseRenderer*>& renderers = results.m_CallbackRenderers[int(list.kind)];
        if (callbacks.Count() == 0 || renderers.empty())
            continue;
        callbacks.InvokeAllWith<BaseRenderer* const*, size_t, const RendererGeometryContext*>(
            renderers.data(), renderers.size(), &context);
    }
}

SharedRendererScene::SharedRendererScene(MemLabelId label)
    : m_Label(label), m_NodeQueue(label), m_SecondNodeQueue(label)
{
}

SharedRendererScene::~SharedRendererScene()
{
    RenderNodeQueueSyncFences(m_NodeQueue);
    SyncFence(m_PerObjectLightFence);
    SyncFence(m_PerObjectProbeFence);
    ReleaseSharedLightmapData(m_LightmapSettings);
}

namespace
{
// The one scene kept from render to render (its lists keep their storage under the renderer label);
// a scene made while it is out (another render's scene still referenced) is a temporary one. Taken
// on the main thread, given back by the last release, on whichever thread that is.
struct KeptRendererScene
{
    std::atomic<SharedRendererScene*> spare{nullptr};
    std::atomic<bool> made{false};
    ~KeptRendererScene()
    {
        if (SharedRendererScene* scene = spare.exchange(nullptr))
            DeleteWithLabel(scene, kMemRenderer);
    }
};
RuntimeStatic<KeptRendererScene> s_KeptRendererScene(kMemRenderer, "Camera", "SharedRendererScene");

SharedRendererScene* TakeRendererScene()
{
    if (KeptRendererScene* kept = s_KeptRendererScene.Get())
    {
        if (SharedRendererScene* scene = kept->spare.exchange(nullptr))
            return scene;
        if (!kept->made.exchange(true))
            if (SharedRendererScene* scene = NEW_WITH_LABEL(SharedRendererScene, kMemRenderer)(kMemRenderer))
            {
                scene->m_Kept = true;
                scene->m_NodeQueue.m_KeptPageLimit = kPageAllocatorMaxKeptPages;
                scene->m_SecondNodeQueue.m_KeptPageLimit = kPageAllocatorMaxKeptPages;
                scene->m_CulledLights.lights = dynamic_array<CulledLight>(kMemRenderer);
                scene->m_VisibleProbes = dynamic_array<VisibleProbeEntry>(kMemRenderer);
                scene->m_PerObjectLights.pairs = dynamic_array<ForwardLightPair>(kMemRenderer);
                scene->m_PerObjectLights.offsets = dynamic_array<uint32_t>(kMemRenderer);
                scene->m_PerObjectProbes.indices = dynamic_array<int32_t>(kMemRenderer);
                scene->m_PerObjectProbes.offsets = dynamic_array<uint32_t>(kMemRenderer);
                scene->m_ProbeSnapshotBounds = dynamic_array<ReflectionProbeBounds>(kMemRenderer);
                scene->m_ProbeSnapshotRecords = dynamic_array<ReflectionProbeRecord>(kMemRenderer);
                scene->m_LightProbeProxyVolumes =
                    dynamic_array<LightProbeProxyVolumeRenderData>(kMemRenderer);
                scene->m_SortingGroups = dynamic_array<SortingGroupEntry>(kMemRenderer);
                return scene;
            }
    }
    return NEW_WITH_LABEL(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
}

// What destruction does, the storage kept: the fences completed, the nodes cleared (their cleanup
// run and references released), the lightmap settings let go, every list emptied.
void EmptyRendererScene(SharedRendererScene& scene)
{
    RenderNodeQueueSyncFences(scene.m_NodeQueue);
    SyncFence(scene.m_PerObjectLightFence);
    SyncFence(scene.m_PerObjectProbeFence);
    scene.m_PerObjectLightFence = JobFence();
    scene.m_PerObjectProbeFence = JobFence();
    ReleaseSharedLightmapData(scene.m_LightmapSettings);
    scene.m_HasLightmaps = false;
    for (RenderNodeQueue* queue : {&scene.m_NodeQueue, &scene.m_SecondNodeQueue})
    {
        RenderNodeQueueClear(*queue, true);
        RenderNodeQueueSyncFences(*queue);
        queue->m_PreparedCount = 0;
        queue->m_ProjectorCount = 0;
    }
    ClearCulledLights(scene.m_CulledLights);
    scene.m_VisibleProbeCount = 0;
    scene.m_VisibleProbes.resize(0);
    scene.m_PerObjectLights.pairs.resize_uninitialized(0);
    scene.m_PerObjectLights.offsets.resize_uninitialized(0);
    scene.m_PerObjectProbes.indices.resize_uninitialized(0);
    scene.m_PerObjectProbes.offsets.resize_uninitialized(0);
    scene.m_ProbeSnapshotBounds.resize(0);
    scene.m_ProbeSnapshotRecords.resize(0);
    scene.m_DefaultProbeBlendData = ReflectionProbeBlendData();
    scene.m_LightProbeProxyVolumes.resize(0);
    scene.m_SortingGroups.resize(0);
    scene.m_LightProbeContext = LightProbeContext();
}
} // namespace

void SharedRendererScene::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (m_Kept)
    {
        EmptyRendererScene(*this);
        m_RefCount.store(1, std::memory_order_relaxed);
        SharedRendererScene* expected = nullptr;
        KeptRendererScene* kept = s_KeptRendererScene.Get();
        if (kept != nullptr && kept->spare.compare_exchange_strong(expected, this))
            return;
    }
    DeleteWithLabel(this, m_Label);
}

SharedRendererScene* GetSharedRendererScene(CullResults& results, int32_t renderingPath)
{
    if (results.m_SharedScene != nullptr)
        return results.m_SharedScene;
    SharedRendererScene* scene = TakeRendererScene();
    results.m_SharedScene = scene;
    PrepareRenderNodesNow(results,
                          RenderNodePrepareFlags::kAppendProjectors | RenderNodePrepareFlags::kFillProbeData,
                          scene->m_NodeQueue);
    SyncFence(results.m_SceneFence);
    scene->m_CulledLights = results.m_CulledLights;
    SyncFence(results.m_ProbeCullFence);
    SyncFence(results.m_ProbeBuildFence);
    // The visible reflection probes.
    const size_t culled =
        std::min(size_t(std::max(results.m_ProbeCullCount, 0)), results.m_VisibleProbeIndices.size());
    results.m_VisibleProbeIndices.resize(culled);
    BuildVisibleProbes(scene->m_VisibleProbes, results.m_ProbeSnapshot, results.m_VisibleProbeIndices.data(),
                       culled, nullptr, 0);
    scene->m_VisibleProbeCount = int32_t(scene->m_VisibleProbes.size());
    // The nodes' light and probe lists, read by the forward loop after the fences.
    BuildPerObjectLightLists(scene->m_PerObjectLightFence, renderingPath, scene->m_NodeQueue,
                             scene->m_CulledLights, scene->m_PerObjectLights, JobFence());
    BuildPerObjectProbeLists(scene->m_PerObjectProbeFence, scene->m_NodeQueue, scene->m_VisibleProbes,
                             scene->m_PerObjectProbes);
    {
        Mutex::AutoLock lock(results.m_ProbeSnapshot.lock);
        scene->m_ProbeSnapshotBounds.assign(results.m_ProbeSnapshot.bounds.begin(),
                                            results.m_ProbeSnapshot.bounds.end());
        scene->m_ProbeSnapshotRecords.assign(results.m_ProbeSnapshot.records.begin(),
                                             results.m_ProbeSnapshot.records.end());
        scene->m_DefaultProbeBlendData = results.m_ProbeSnapshot.defaultBlendData;
    }
    if (const LightProbeProxyVolumeManager* volumes = LightProbeProxyVolumeManager::Get())
        scene->m_LightProbeProxyVolumes.assign(volumes->GetRenderData().begin(),
                                               volumes->GetRenderData().end());
    LightProbeContextInit(scene->m_LightProbeContext, GetCurrentLightProbes());
    if (LightmapSettings* lightmaps = GetLightmapSettings())
    {
        scene->m_LightmapSettings = AcquireSharedLightmapData(*lightmaps);
        scene->m_HasLightmaps =
            scene->m_LightmapSettings != nullptr && scene->m_LightmapSettings->bakedLightmapTextureCount != 0;
    }
    CopySortingGroupEntries(scene->m_SortingGroups);
    return scene;
}

bool PrepareRenderNodesNow(const CullResults& results, RenderNodePrepareFlags flags, RenderNodeQueue& queue)
{
    return PrepareRenderNodesNow(results.m_Visible, flags, queue);
}
