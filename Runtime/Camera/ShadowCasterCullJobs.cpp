/*
 * Finds, light by light, the scene nodes whose shadows may matter to a camera.
 * SetupLightCasterCulling fills a light's record from the camera context, then
 * ScheduleLightCasterCulling splits the node lists into batches. The batches write visible indices
 * into separate slices of the record's storage, and a combine step closes the gaps and joins the
 * bounds. With occlusion culling, the casters' boxes are gathered once per camera and a query per
 * light runs ahead of that light's batches. The jobs keep pointers to the record, the context and
 * the input, so these must stay in place until the record's fences complete.
 */
#include "Runtime/Camera/ShadowCasterCullJobs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

// One node list's culling for one light: the batches, their visible counts and boxes.
struct ShadowCasterGroupJob
{
    LightCasterCullRecord* record = nullptr;
    // Points into the culling input, as does the input pointer below, so the caller's input must
    // outlive the jobs.
    const CullingNodeList* list = nullptr;
    const SceneCullingInput* input = nullptr;
    int listIndex = 0;
    JobBatchRange batches[kJobMaxBatchCount] = {};
    // A batch writes its own element of this array and of batchBounds, so parallel batches need no
    // lock; the combine step reads both once the batches are done.
    uint32_t batchVisible[kJobMaxBatchCount] = {};
    MinMaxAABB batchBounds[kJobMaxBatchCount];
    int batchCount = 0;
};

namespace
{
void Union(MinMaxAABB& into, const MinMaxAABB& box)
{
    // The corners of an empty box belong to no caster, so encapsulating them would stretch the
    // result.
    if (box.IsEmpty())
        return;
    into.Encapsulate(box.min);
    into.Encapsulate(box.max);
}

// What an occlusion query answered for a batch must stay within the batch's slots and range, in
// ascending order: anything else is dropped (with one error per batch).
void KeepIndicesInRange(VisibleIndexList& out, size_t start, size_t end, int listIndex)
{
    bool dropped = out.count > out.capacity;
    // The count is cut to the capacity first, so the loop below never reads past the batch's
    // slots.
    out.count = std::min(out.count, out.capacity);
    size_t kept = 0;
    for (size_t k = 0; k < out.count; ++k)
    {
        const uint32_t index = out.indices[k];
        // Order is checked against the last index kept, not the last one read. For nodes 256 to
        // 512 the answers 300, 290, 300, 310 become 300, 310: 290 runs backwards and the second
        // 300 is a duplicate.
        if (index < start || index >= end || (kept > 0 && index <= out.indices[kept - 1]))
        {
            dropped = true;
            continue;
        }
        // kept never exceeds k, so compacting in place does not overwrite an index that is still
        // to be read.
        out.indices[kept++] = index;
    }
    out.count = kept;
    if (dropped)
        ErrorStringMsg("Shadow caster culling: the occlusion query answered casters outside nodes %zu to %zu "
                       "of list %d; they are dropped",
                       start, end, listIndex);
}

// A batch's box of what it kept, when the light wants its casters' bounds.
void MergeShadowCasterBatchBounds(ShadowCasterGroupJob& job, unsigned batchIndex, const VisibleIndexList& out)
{
    // Runs after the custom cull, so casters it removed do not widen the box.
    if (job.record->light.wantsCasterBounds)
        ComputeCasterBounds(job.batchBounds[batchIndex], job.list->bounds, out);
}

// The part both batch jobs share: the batch's candidates (from the occlusion query, else the plane
// test over its node range), refined by the light's own test, then the custom cull and the bounds.
template <class Refine>
void CullCasterBatch(void* data, unsigned batchIndex, Refine refine)
{
    ShadowCasterGroupJob& job = *static_cast<ShadowCasterGroupJob*>(data);
    LightCasterCullRecord& record = *job.record;
    const JobBatchRange& range = job.batches[batchIndex];
    // The list starts at the batch's own slice of the array shared by the whole list. A batch with
    // start 256 and count 100 has slots 256 to 355 and no more, which keeps parallel batches
    // apart. The indices stored there count from the start of the list, not of the batch.
    VisibleIndexList out{record.visible[job.listIndex].indices + range.start, 0, range.count};
    // A record without a query handle takes the plane test, even while an occlusion module is
    // installed.
    const SceneOcclusionInterface* occlusion =
        record.occlusionQuery != nullptr ? GetSceneOcclusionInterface() : nullptr;
    if (occlusion != nullptr && occlusion->visibleShadowCasters != nullptr)
    {
        occlusion->visibleShadowCasters(record.occlusionQuery, job.listIndex, range.start,
                                        range.start + range.count, out);
        KeepIndicesInRange(out, range.start, range.start + range.count, job.listIndex);
        CullListByLayerDistance(record.parameters, job.list->nodes, job.list->bounds, out);
    }
    else
        CullRecords(out, record.parameters, job.list->nodes, job.list->bounds, range.start,
                    range.start + range.count);
    // Both branches leave list-wide indices in out, so the light's own test narrows either result
    // in the same way.
    refine(record.casterContext, *job.list, out);
    if (job.input->customCull != nullptr)
        job.input->customCull(job.input->customCullUserData, job.listIndex, out);
    MergeShadowCasterBatchBounds(job, batchIndex, out);
    // Stored last, once the custom cull can no longer change the count; the combine step relies on
    // it to know how many slots of the slice are valid.
    job.batchVisible[batchIndex] = uint32_t(out.count);
}

// Directional (and area) lights: the casters' planes.
void CullShadowCasterBatch(void* data, unsigned batchIndex)
{
    CullCasterBatch(
        data, batchIndex,
        [](const ShadowCasterCullingContext& context, const CullingNodeList& list, VisibleIndexList& visible)
        { CullCasterList(visible, list.nodes, list.bounds, context); });
}

// Point and spot lights: the light's sphere, or the spot's frustum.
void CullLocalLightCasterBatch(void* data, unsigned batchIndex)
{
    // Any type other than point gets the spot frustum test here, so this job must be given to
    // point and spot lights alone, as IsLocalCasterLight ensures when the job is chosen.
    const bool point =
        static_cast<ShadowCasterGroupJob*>(data)->record->light.type == ShadowCasterLightType::kPoint;
    CullCasterBatch(data, batchIndex,
                    [point](const ShadowCasterCullingContext& context, const CullingNodeList& list,
                            VisibleIndexList& visible)
                    {
                        if (point)
                            CullCasterListBySphere(visible, list.nodes, list.bounds, context);
                        else
                            CullCasterListBySpotFrustum(visible, list.nodes, list.bounds, context);
                    });
}

// Area lights answer false and so share the batch job of directional lights.
bool IsLocalCasterLight(ShadowCasterLightType type)
{
    return type == ShadowCasterLightType::kPoint || type == ShadowCasterLightType::kSpot;
}

// Moves each batch's indices down behind the previous batch's and joins the boxes.
void CombineShadowCasterBatches(void* data)
{
    ShadowCasterGroupJob& job = *static_cast<ShadowCasterGroupJob*>(data);
    VisibleIndexList& output = job.record->visible[job.listIndex];
    // Batch 0's indices stay where they are; the later batches are packed behind them.
    size_t total = job.batchCount > 0 ? job.batchVisible[0] : 0;
    for (int b = 1; b < job.batchCount; ++b)
    {
        const uint32_t visible = job.batchVisible[b];
        // Source and target may overlap, hence memmove. With 200 visible in batch 0 and 100 in a
        // batch starting at 256, slots 256 to 355 move to 200 to 299. Batches must be taken in
        // rising order: a move then lands at or below its own slice and cannot overwrite a later
        // batch, and the joined list stays ascending.
        std::memmove(output.indices + total, output.indices + job.batches[b].start,
                     visible * sizeof(uint32_t));
        total += visible;
    }
    output.count = total;
    MinMaxAABB& bounds = job.record->groupBounds[job.listIndex];
    bounds = MinMaxAABB();
    for (int b = 0; b < job.batchCount; ++b)
        Union(bounds, job.batchBounds[b]);
}

void MergeShadowCasterGroupBounds(void* data)
{
    LightCasterCullRecord& record = *static_cast<LightCasterCullRecord*>(data);
    // Lists that were skipped still take part, with the fresh box that ScheduleLightCasterCulling
    // gave them.
    record.casterBounds = MinMaxAABB();
    for (const MinMaxAABB& box : record.groupBounds)
        Union(record.casterBounds, box);
}

void FreeGroupJobs(LightCasterCullRecord& record)
{
    // The jobs were built with placement new in labelled memory, so they are destroyed and freed
    // in two steps. Call this only after the culling fence has completed, because batches and
    // combines work on these objects. Nulling the slot makes a repeated call harmless.
    for (ShadowCasterGroupJob*& job : record.jobs)
    {
        if (job == nullptr)
            continue;
        job->~ShadowCasterGroupJob();
        FREE_WITH_LABEL(kMemTempJobAlloc, job);
        job = nullptr;
    }
}

inline float LayerLimit(float d)
{
    // A distance of 0 means no limit, so it becomes the largest float and loses to any real limit
    // in a minimum.
    return d == 0.0f ? FLT_MAX : d;
}

// Normalised so that the plane's value at a point is its distance.
Plane NormalizedPlane(float a, float b, float c, float d)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    // Written as a negated test so that a NaN length is caught too. Without a usable normal the
    // plane's value is d at every point, and the division by zero is avoided.
    if (!(length > 0.0f))
        return Plane(0, 0, 0, d);
    // Dividing d as well keeps the plane where it was: (0, 0, 2, 6) becomes (0, 0, 1, 3), which is
    // still zero at z = -3.
    return Plane(a / length, b / length, c / length, d / length);
}
} // namespace

LightCasterCullRecord::~LightCasterCullRecord()
{
    // Both waits come before any release: the batches read the group jobs and the query handle,
    // and the query job reads the record itself.
    SyncFence(cullingFence);
    SyncFence(queryFence);
    FreeGroupJobs(*this);
    if (occlusionQuery != nullptr)
    {
        const SceneOcclusionInterface* occlusionInterface = GetSceneOcclusionInterface();
        if (occlusionInterface != nullptr && occlusionInterface->releaseShadowCasterQuery != nullptr)
            occlusionInterface->releaseShadowCasterQuery(occlusionQuery);
    }
}

ShadowCasterOcclusion::~ShadowCasterOcclusion()
{
    // The prepare job fills this object's arrays, so they cannot be destroyed while it runs.
    SyncFence(prepareFence);
}

void PrepareOcclusionShadowCasters(void* data)
{
    ShadowCasterOcclusion& occlusion = *static_cast<ShadowCasterOcclusion*>(data);
    occlusion.lists.clear();
    occlusion.nodes.clear();
    occlusion.corners.clear();
    if (occlusion.input == nullptr)
        return;
    size_t total = 0;
    // Starts at list 1 because the caster query takes boxes of lists 1 to 4; list 0 adds none.
    for (int l = 1; l < kCullingNodeListCount; ++l)
        if (occlusion.input->lists[l].bounds != nullptr)
            total += occlusion.input->lists[l].count;
    // Room is taken in advance for one list index, one node index and two corners per caster, so
    // three casters need 3, 3 and 6 entries. The three arrays must stay parallel, so if one
    // reservation fails all are emptied and the later queries see zero boxes.
    if (!occlusion.lists.reserve(total) || !occlusion.nodes.reserve(total) ||
        !occlusion.corners.reserve(total * 2))
    {
        ErrorStringMsg("Shadow caster culling: no room for the occlusion boxes of %zu casters", total);
        occlusion.lists.clear();
        occlusion.nodes.clear();
        occlusion.corners.clear();
        return;
    }
    for (int l = 1; l < kCullingNodeListCount; ++l)
    {
        const CullingNodeList& list = occlusion.input->lists[l];
        if (list.bounds == nullptr)
            continue;
        for (size_t i = 0; i < list.count; ++i)
        {
            occlusion.lists.push_back(uint32_t(l));
            occlusion.nodes.push_back(uint32_t(i));
            // Minimum before maximum: the query reads the corners as such pairs, and corner pair i
            // belongs to entry i of lists and nodes.
            occlusion.corners.push_back(list.bounds[i].GetMin());
            occlusion.corners.push_back(list.bounds[i].GetMax());
        }
    }
}

void QueryOcclusionShadowCasters(void* data)
{
    const LightCasterCullRecord& record = *static_cast<const LightCasterCullRecord*>(data);
    const SceneOcclusionInterface* occlusion = GetSceneOcclusionInterface();
    if (record.occlusionQuery == nullptr || record.occlusion == nullptr || occlusion == nullptr ||
        occlusion->queryShadowCasters == nullptr)
        return;
    const ShadowCasterOcclusion& casters = *record.occlusion;
    // The box count is half the number of corners. The boxes are shared by the camera's lights,
    // while the handle and the culling parameters are this light's own.
    occlusion->queryShadowCasters(record.occlusionQuery, record.parameters, casters.lists.data(),
                                  casters.nodes.data(), casters.corners.data(), casters.corners.size() / 2);
}

bool ShadowCasterBakeFilter(int32_t bakeKind, int32_t occlusionMaskChannel, int32_t shadowMaskMode,
                            bool resultsFlag)
{
    // The tests run in order of precedence: a non-zero bake kind answers true whatever the channel
    // and mode are. With bake kind 0 and channel -1 the answer is false, and only with another
    // channel does the mode count, where 0 passes on resultsFlag, 1 gives true and the rest false.
    if (bakeKind != 0)
        return true;
    if (occlusionMaskChannel == -1)
        return false;
    switch (shadowMaskMode)
    {
        case 0:
            return resultsFlag;
        case 1:
            return true;
        default:
            return false;
    }
}

void MergeShadowLayerDistances(const float* a, const float* b, float* out)
{
    for (int i = 0; i < kSceneCullingLayerCount; ++i)
    {
        // The shorter limit wins and 0 counts as unlimited: 30 and 50 give 30, 0 and 50 give 50,
        // and 0 and 0 go through FLT_MAX back to 0.
        const float merged = std::min(LayerLimit(a[i]), LayerLimit(b[i]));
        out[i] = merged == FLT_MAX ? 0.0f : merged;
    }
}

void BuildSpotLightCasterPlanes(const ShadowCasterLight& light, Plane planes[kShadowLightPlaneCount])
{
    Matrix4x4f projection;
    Matrix4x4SetPerspectiveCotan(projection, light.spotCotangent, 1e-4f, light.range);
    // The light looks down its +z axis; the projection down -z.
    for (int row = 0; row < 4; ++row)
        projection.Get(row, 2) = -projection.Get(row, 2);
    Matrix4x4f m;
    Matrix4x4fMultiply(projection, light.worldToLight, m);
    // Rows of the light's world-to-clip matrix: -w <= x, y, z <= w.
    const auto row = [&](int r, int k) { return m.Get(r, k); };
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int side = 0; side < 2; ++side)
        {
            const float s = side == 0 ? 1.0f : -1.0f;
            // Side 0 gives w + axis >= 0 and side 1 gives w - axis >= 0, so the normals face
            // inward. Planes 0 and 1 bound x, 2 and 3 y, 4 and 5 z. As the matrix takes world
            // positions, the planes are in world space and can be tested against world bounds
            // directly.
            planes[axis * 2 + side] =
                NormalizedPlane(row(3, 0) + s * row(axis, 0), row(3, 1) + s * row(axis, 1),
                                row(3, 2) + s * row(axis, 2), row(3, 3) + s * row(axis, 3));
        }
    }
}

void SetupLightCasterCulling(LightCasterCullRecord& record, const ShadowCullContext& context,
                             const ShadowCasterLight& light)
{
    record.light = light;
    record.cameraToWorld = context.camera.cameraToWorld;
    record.cullingClipToWorld = context.cullingClipToWorld;
    record.cullingWorldToClip = context.camera.cullingWorldToClip;
    record.worldToClip = context.camera.worldToClip;
    record.stereoWorldToClip[0] = context.camera.stereoWorldToClip[0];
    record.stereoWorldToClip[1] = context.camera.stereoWorldToClip[1];

    const bool directional = light.type == ShadowCasterLightType::kDirectional;
    ShadowCasterPlaneInput planeInput;
    planeInput.orthographic = context.camera.orthographic;
    planeInput.frustumPlanes = context.camera.cullingPlanes;
    planeInput.clipToWorld = &context.cullingClipToWorld;
    planeInput.cameraPosition = context.camera.position;
    planeInput.nearDepth = 1.0f;
    // The end of the shadow range as a fraction of the projection's far distance: a range of 150
    // with a far distance of 1000 gives 0.15.
    planeInput.farDepth = context.shadowRangeOverProjectionFar;
    planeInput.isDirectional = directional;
    planeInput.lightDirectionOrPosition = directional ? light.direction : light.position;

    SceneCullingParameters& parameters = record.parameters;
    // Reset first, so a record used for another light keeps none of that light's planes or masks.
    parameters = SceneCullingParameters();
    parameters.cullingPlaneCount = ComputeShadowCasterCullPlanes(planeInput, parameters.cullingPlanes);
    // A layer must be enabled in both masks: 0110 for the light and 0011 for the camera leave
    // 0010. The camera's default of -1 converts to all bits set and so restricts nothing.
    parameters.cullingMask = light.cullingMask & uint32_t(context.camera.cullingMask);
    parameters.viewPosition = context.camera.position;
    // The layer distances are the caster test's, merged with the light's.
    parameters.layerCullMode = LayerCullMode::kNone;

    MergeShadowLayerDistances(light.layerCullDistances, context.camera.layerCullDistances,
                              record.mergedLayerDistances);
    ShadowCasterCullingContext& caster = record.casterContext;
    caster = ShadowCasterCullingContext();
    caster.cullingContext = &context;
    // Points into the record, so the record must not be moved or copied elsewhere between this
    // set-up and the end of its jobs.
    caster.layerDistances = record.mergedLayerDistances;
    caster.layerMask = parameters.cullingMask;
    caster.skipLightmappedCasters = light.skipLightmappedCasters ? 1 : 0;
    caster.lightSphereCenter = light.position;
    caster.lightSphereRadius = light.range;
    if (light.type == ShadowCasterLightType::kSpot)
        BuildSpotLightCasterPlanes(light, caster.lightPlanes);
}

void ScheduleLightCasterCulling(LightCasterCullRecord& record, const SceneCullingInput& input,
                                JobFence dependency)
{
    // An earlier cull of this record may still be running on the group jobs that are freed next.
    SyncFence(record.cullingFence);
    FreeGroupJobs(record);
    for (int l = 0; l < kCullingNodeListCount; ++l)
    {
        record.visible[l] = VisibleIndexList();
        record.groupBounds[l] = MinMaxAABB();
    }
    record.casterBounds = MinMaxAABB();
    if (CountNonEmptyNodeLists(input.lists) == 0)
    {
        // With nothing to cull the fence becomes the dependency, so waiting on the record still
        // waits for the work it was meant to follow.
        record.cullingFence = dependency;
        return;
    }

    const bool jobs = GetJobQueue() != nullptr;
    JobFence fences[kCullingNodeListCount];
    int scheduled = 0;
    for (int l = 0; l < kCullingNodeListCount; ++l)
    {
        const CullingNodeList& list = input.lists[l];
        if (list.count == 0)
            continue;
        if (list.nodes == nullptr || list.bounds == nullptr)
        {
            ErrorStringMsg("Shadow caster culling: list %d has %zu nodes but no records or bounds", l,
                           list.count);
            continue;
        }
        // Node indices and batch counts are 32 bits wide, which bounds the list size. The storage
        // may stay uninitialised because slots are read only up to the counts the batches report.
        // A list that fails here is skipped with its visible list empty, and the others go on.
        if (list.count > UINT32_MAX || !record.storage[l].resize_uninitialized(list.count))
        {
            ErrorStringMsg("Shadow caster culling: no room for %zu casters of list %d", list.count, l);
            continue;
        }
        // The count stays 0 until the combine step sets it; the batches reach the storage through
        // the pointer alone.
        record.visible[l] = VisibleIndexList{record.storage[l].data(), 0, list.count};
        ShadowCasterGroupJob* job =
            new (MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCasterGroupJob), 16)) ShadowCasterGroupJob();
        record.jobs[l] = job;
        job->record = &record;
        job->list = &list;
        job->input = &input;
        job->listIndex = l;
        job->batchCount = ConfigureJobBatches(job->batches, list.count, kShadowCasterMinBatch);
        void (*const batchJob)(void*, unsigned) =
            IsLocalCasterLight(record.light.type) ? &CullLocalLightCasterBatch : &CullShadowCasterBatch;
        if (!jobs)
        {
            for (int b = 0; b < job->batchCount; ++b)
                batchJob(job, unsigned(b));
            // Without a job system the batches and the combine run here in turn, so this list is
            // final before the next one starts.
            CombineShadowCasterBatches(job);
            continue;
        }
        // The index advances only for scheduled lists, so the fences stay packed: if lists 1 and 3
        // alone have nodes, they take fences 0 and 1 and the combined fence covers exactly those
        // two.
        ScheduleJobForEachWithDependency(fences[scheduled++], batchJob, job, unsigned(job->batchCount),
                                         &CombineShadowCasterBatches, dependency);
    }
    if (!jobs)
    {
        if (record.light.wantsCasterBounds)
            MergeShadowCasterGroupBounds(&record);
        return;
    }
    // If every list was skipped there is no fence to combine, and the dependency stands in.
    const JobFence merged = scheduled > 0 ? CombineJobDependencies(fences, size_t(scheduled)) : dependency;
    // The merge needs the boxes of all lists, so it follows their combines. Its fence becomes the
    // record's, so whoever waits on the record also finds casterBounds final.
    if (record.light.wantsCasterBounds)
        ScheduleJobWithFenceAndDependency(record.cullingFence, &MergeShadowCasterGroupBounds, &record,
                                          merged);
    else
        record.cullingFence = merged;
}

ShadowCasterLight MakeShadowCasterLight(const CulledLight& culled, int32_t shadowmaskMode)
{
    const SharedLightData& light = *culled.lightData;
    ShadowCasterLight out;
    // The clamp keeps a type outside 0 to 3 from becoming an enum value that the later type tests
    // do not expect.
    out.type = ShadowCasterLightType(std::clamp(light.m_Type, 0, 3));
    out.direction = light.m_LocalToWorld.GetAxisZ();
    out.position = light.m_LocalToWorld.GetPosition();
    out.range = light.m_Type == int32_t(LightType::kArea) ? light.m_AreaRange : light.m_Range;
    out.spotCotangent = light.m_SpotCotangent;
    out.worldToLight = light.m_WorldToLocal;
    out.cullingMask = light.m_CullingMask;
    // resultsFlag is passed as false, so for a light of bake kind 0 the filter is true only in
    // mode 1 with a channel other than -1.
    out.skipLightmappedCasters = ShadowCasterBakeFilter(
        int32_t(culled.bakeKind), culled.bakingOutput.occlusionMaskChannel, shadowmaskMode, false);
    out.wantsCasterBounds = true;
    return out;
}

void CullShadowCastersForLights(LightCasterCullRecord* records, const ShadowCasterLight* lights, size_t count,
                                const ShadowCullContext& context, const SceneCullingInput& input,
                                JobFence dependency, ShadowCasterOcclusion* occlusion)
{
    const SceneOcclusionInterface* occlusionInterface = GetSceneOcclusionInterface();
    // The whole set of query functions is required up front; if one is missing, the lights are
    // culled by planes alone through the range function.
    const bool occlusionCulling = occlusion != nullptr && input.useOcclusion &&
                                  occlusionInterface != nullptr &&
                                  occlusionInterface->newShadowCasterQuery != nullptr &&
                                  occlusionInterface->queryShadowCasters != nullptr &&
                                  occlusionInterface->visibleShadowCasters != nullptr;
    if (!occlusionCulling || count == 0 || records == nullptr || lights == nullptr ||
        CountNonEmptyNodeLists(input.lists) == 0)
    {
        CullShadowCastersForLightRange(0, count, records, lights, count, context, input, dependency);
        return;
    }
    // Once per camera, the casters' boxes; then per light its query ahead of its batches.
    const bool jobs = GetJobQueue() != nullptr;
    // A prepare job from an earlier cull may still be reading the input pointer and filling the
    // arrays.
    SyncFence(occlusion->prepareFence);
    occlusion->input = &input;
    if (jobs)
        ScheduleJobWithFenceAndDependency(occlusion->prepareFence, &PrepareOcclusionShadowCasters, occlusion,
                                          dependency);
    else
        PrepareOcclusionShadowCasters(occlusion);
    for (size_t i = 0; i < count; ++i)
    {
        LightCasterCullRecord& record = records[i];
        SetupLightCasterCulling(record, context, lights[i]);
        SyncFence(record.queryFence);
        if (record.occlusionQuery != nullptr && occlusionInterface->releaseShadowCasterQuery != nullptr)
            occlusionInterface->releaseShadowCasterQuery(record.occlusionQuery);
        record.occlusion = occlusion;
        record.occlusionQuery = occlusionInterface->newShadowCasterQuery(input.occlusionQueryContext);
        // Without a query handle the batches wait for the caller's dependency only and fall back
        // to the plane test.
        JobFence ready = dependency;
        if (record.occlusionQuery != nullptr)
        {
            if (jobs)
            {
                // The query follows the prepare job, which itself follows the dependency. Making
                // the batches wait for the query fence therefore covers all three steps in order.
                ScheduleJobWithFenceAndDependency(record.queryFence, &QueryOcclusionShadowCasters, &record,
                                                  occlusion->prepareFence);
                ready = record.queryFence;
            }
            else
                QueryOcclusionShadowCasters(&record);
        }
        ScheduleLightCasterCulling(record, input, ready);
    }
}

void CullShadowCastersForLightRange(size_t first, size_t end, LightCasterCullRecord* records,
                                    const ShadowCasterLight* lights, size_t count,
                                    const ShadowCullContext& context, const SceneCullingInput& input,
                                    JobFence dependency)
{
    if (end > count)
    {
        ErrorStringMsg("Shadow caster culling: lights %zu to %zu asked of %zu", first, end, count);
        // Asking for lights 2 to 9 of 5 reports an error and culls lights 2, 3 and 4.
        end = count;
    }
    if (first >= end || records == nullptr || lights == nullptr || CountNonEmptyNodeLists(input.lists) == 0)
        return;
    // Record i belongs to light i. The lights share one dependency and do not wait for each other,
    // so their jobs may run side by side.
    for (size_t i = first; i < end; ++i)
    {
        SetupLightCasterCulling(records[i], context, lights[i]);
        ScheduleLightCasterCulling(records[i], input, dependency);
    }
}
