/*
 * Prepares data on the calling thread, fans node ranges out to batches, and joins their results
 * into one flat list per builder. For lights, the builder copies what the batches need into a
 * LightJob, marks the nodes that want a list, then schedules; the batches test, score and sort,
 * and the combine step merges and recycles the job. Probes take the same route with a plain
 * overlap test and no sorting. Batches share one job record without locks, because a batch writes
 * just its own list and the offsets of its own node range. Offsets are local to a batch until the
 * merge shifts them, so the output is unusable before the combine step has run.
 */
#include "Runtime/Camera/PerObjectLists.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Not interchangeable with the next constant: index 0xFFFE differs from this one, yet it is not
// below kFirstNonBakedLightmap, so the two tests in NodeNeedsPerObjectLights treat it differently.
constexpr uint16_t kNoLightmap = 0xFFFF;
// Lightmap indices from here on carry no baked lightmap.
constexpr uint16_t kFirstNonBakedLightmap = 0xFFFE;
// Bounds the path value before it indexes a shader's pathSubShader.
constexpr int32_t kRenderingPathCount = 6;

// The five groups of the culled lights, in their order: directional, visible spots, visible
// points, off-screen spots, off-screen points.
enum class LightTest
{
    kLayerOnly,
    kSpot,
    kSphere,
};
struct LightGroup
{
    // Index into LightJob::lights. The groups lie end to end, so a group's lights are [first,
    // first + count).
    size_t first = 0;
    size_t count = 0;
    LightTest test = LightTest::kLayerOnly;
    bool offScreen = false;
};

// What a job reads of one light, made once on the calling thread.
struct PreparedLight
{
    uint32_t cullingMask = 0;
    bool baked = false;
    // Also true for a light without light data, which keeps Importance away from the position and
    // range.
    bool directional = false;
    Vector3f position;
    float brightness = 0.0f;
    float inverseRangeSquared25 = 0.0f; // 25 / range^2, the one reciprocal a light
    float bias = 0.0f;
    AABB bounds;
    Sphere sphere;
    // Written for the spot groups alone; PrepareLight leaves them untouched for the other tests.
    Plane planes[kFrustumPlaneCount];
};

// The bias dwarfs ordinary brightness, so the mode decides the order first and brightness breaks
// the rest: an important light of brightness 0.5 scores 1000.5, an automatic one of 3 scores 3,
// and an unimportant one of 2 scores -998.
float RenderModeBias(int32_t mode)
{
    switch (mode)
    {
        case kLightRenderModeImportant:
            return kPerObjectLightImportantBias;
        case kLightRenderModeNotImportant:
            return -kPerObjectLightImportantBias;
        default:
            return 0.0f;
    }
}

float LightRange(const SharedLightData& light)
{
    return light.m_Type == int32_t(LightType::kArea) ? light.m_AreaRange : light.m_Range;
}

// The planes (inward) of a clip matrix with -w <= x, y, z <= w.
void ClipPlanes(const Matrix4x4f& m, Plane planes[kFrustumPlaneCount])
{
    // Even planes are w + axis >= 0 and odd ones w - axis >= 0, for x, y and z in turn: i = 3
    // gives row 1 with sign -1, the plane y <= w.
    const float sign[kFrustumPlaneCount] = {1, -1, 1, -1, 1, -1};
    for (int i = 0; i < kFrustumPlaneCount; ++i)
    {
        const int row = i / 2;
        Vector3f n(m.Get(3, 0) + sign[i] * m.Get(row, 0), m.Get(3, 1) + sign[i] * m.Get(row, 1),
                   m.Get(3, 2) + sign[i] * m.Get(row, 2));
        float d = m.Get(3, 3) + sign[i] * m.Get(row, 3);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Normalising makes d a true distance. A zero normal is stored as it is, since dividing by
        // its length would spread NaN or infinity into the tests.
        if (length > 0.0f)
        {
            n = Vector3f(n.x / length, n.y / length, n.z / length);
            d /= length;
        }
        planes[i] = Plane(n, d);
    }
}

// The spot's frustum: its world-to-local transform, z flipped, and a perspective of the spot angle.
void SpotFrustum(const SharedLightData& light, Plane planes[kFrustumPlaneCount])
{
    // The near plane scales with the range (range 10 gives 0.001) and has a floor, so it stays
    // above zero for very small ranges.
    const float nearPlane = std::max(light.m_Range * 0.0001f, 0.0001f);
    const float farPlane = std::max(light.m_Range, nearPlane);
    Matrix4x4f projection;
    Matrix4x4SetPerspective(projection, light.m_SpotAngle, 1.0f, nearPlane, farPlane);
    Matrix4x4f flip;
    Matrix4x4fSetScale(flip, Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f view, clip;
    // Read the products right to left: world to light space, then the z flip, then the projection.
    // The clip matrix therefore starts from world space, and its planes can be tested directly
    // against a node's world box.
    Matrix4x4fMultiply(flip, light.m_WorldToLocal, view);
    Matrix4x4fMultiply(projection, view, clip);
    ClipPlanes(clip, planes);
}

// The test argument decides just one thing, whether the costly spot frustum is built; the other
// fields are filled the same way for all groups.
void PrepareLight(const CulledLight& culled, LightTest test, PreparedLight& out)
{
    out.cullingMask = culled.cullingMask;
    out.baked = culled.bakingOutput.isBaked;
    out.brightness = culled.luminance;
    out.bias = RenderModeBias(culled.renderMode);
    out.bounds = AABB(culled.boundsCenter, culled.boundsExtents);
    out.sphere = Sphere(Vector3f(culled.boundingSphere.x, culled.boundingSphere.y, culled.boundingSphere.z),
                        culled.boundingSphere.w);
    const SharedLightData* light = culled.lightData.get();
    out.directional = light == nullptr || light->m_Type == int32_t(LightType::kDirectional);
    // Position, range factor and planes are not written from here on; the directional flag set
    // above makes Importance skip the first two.
    if (light == nullptr)
        return;
    out.position = light->m_LocalToWorld.GetPosition();
    const float range = LightRange(*light);
    // A range of 10 gives 0.25. A range of zero or less gives 0, which avoids the division and
    // means no falloff with distance.
    out.inverseRangeSquared25 = range > 0.0f ? 25.0f / (range * range) : 0.0f;
    if (test == LightTest::kSpot)
        SpotFrustum(*light, out.planes);
}

// With brightness 2 and range 10, the score is 2 at the light, 2 / 7.25 = 0.28 at distance 5 and 2
// / 26 = 0.08 at distance 10. The bias is added after the falloff, so distance cannot weaken a
// render mode.
float Importance(const PreparedLight& light, const Vector3f& centre)
{
    if (light.directional)
        return light.brightness + light.bias;
    const Vector3f d = centre - light.position;
    const float distanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
    return light.brightness / (1.0f + distanceSquared * light.inverseRangeSquared25) + light.bias;
}

// Everything but jobPairs and the output is read-only once the batches start. The nodes and the
// output are borrowed from the caller, while the arrays belong to the job.
struct LightJob
{
    const RenderNode* nodes = nullptr;
    size_t nodeCount = 0;
    // One byte per node, filled before scheduling so that the batches need not look at materials
    // or shaders.
    dynamic_array<uint8_t> wantsList{kMemTempJobAlloc};
    // Keeps the indices of the culled light records, which is why a batch can store its loop index
    // in a pair as the record index.
    dynamic_array<PreparedLight> lights{kMemTempJobAlloc};
    // The lights' spheres as columns (centre x, y, z and radius squared), with three more spheres that
    // meet nothing: the box test of one node against four lights at once.
    dynamic_array<float> sphereColumns[4]{
        dynamic_array<float>(kMemTempJobAlloc), dynamic_array<float>(kMemTempJobAlloc),
        dynamic_array<float>(kMemTempJobAlloc), dynamic_array<float>(kMemTempJobAlloc)};
    LightGroup groups[5];
    JobBatchRange ranges[kJobMaxBatchCount] = {};
    // One list per batch, so that push_back needs no lock.
    dynamic_array<ForwardLightPair> jobPairs[kJobMaxBatchCount];
    int jobCount = 0;
    PerObjectLightLists* output = nullptr;
    // The kept job (KeptLightJob) goes back there after its combine step.
    bool kept = false;
};

// One light-list job kept from frame to frame, so that a steady frame's lists keep their storage; a
// build started while it is out makes a temporary one. Taken on the main thread, given back by the
// combine step, which may run on a worker.
struct KeptLightJob
{
    // Null while the job is out or before it is made. Whoever swaps the pointer out owns the job.
    std::atomic<LightJob*> spare{nullptr};
    // Set by the first creation and not reset, so at most one kept job is ever made.
    std::atomic<bool> made{false};
    ~KeptLightJob()
    {
        if (LightJob* job = spare.exchange(nullptr))
            DeleteWithLabel(job, kMemRenderer);
    }
};
RuntimeStatic<KeptLightJob> s_KeptLightJob(kMemRenderer, "Camera", "PerObjectLightJob");

LightJob* TakeLightJob()
{
    KeptLightJob* kept = s_KeptLightJob.Get();
    if (kept != nullptr)
    {
        // The exchange reads and empties the slot in one step, so two callers can never get the
        // same job.
        if (LightJob* job = kept->spare.exchange(nullptr))
            return job;
        if (!kept->made.exchange(true))
        {
            LightJob* job = NEW_WITH_LABEL(LightJob, kMemRenderer)();
            // The field initialisers use the temporary job label. A job that lives across frames
            // needs its arrays under the long-lived label, so all of them are replaced before
            // first use.
            job->kept = true;
            job->wantsList = dynamic_array<uint8_t>(kMemRenderer);
            job->lights = dynamic_array<PreparedLight>(kMemRenderer);
            for (dynamic_array<float>& column : job->sphereColumns)
                column = dynamic_array<float>(kMemRenderer);
            for (dynamic_array<ForwardLightPair>& pairs : job->jobPairs)
                pairs = dynamic_array<ForwardLightPair>(kMemRenderer);
            return job;
        }
    }
    // Reached when the kept job is still in use by an earlier build, or its holder is gone.
    return NEW_WITH_LABEL(LightJob, kMemTempJobAlloc)();
}

// After the combine: the kept job emptied back to its slot (storage kept), any other freed.
void GiveBackLightJob(LightJob* job)
{
    if (!job->kept)
    {
        DeleteWithLabel(job, kMemTempJobAlloc);
        return;
    }
    // The borrowed pointers are dropped because the job may wait in the slot longer than the
    // caller's nodes and output live.
    job->nodes = nullptr;
    job->nodeCount = 0;
    job->wantsList.resize_uninitialized(0);
    job->lights.resize(0);
    for (dynamic_array<float>& column : job->sphereColumns)
        column.resize_uninitialized(0);
    for (LightGroup& group : job->groups)
        group = LightGroup();
    for (JobBatchRange& range : job->ranges)
        range = JobBatchRange();
    for (dynamic_array<ForwardLightPair>& pairs : job->jobPairs)
        pairs.resize_uninitialized(0);
    job->jobCount = 0;
    job->output = nullptr;
    // The job goes in only if the slot is empty; otherwise it is deleted here so it does not leak.
    // After a successful swap another build may already own the job, so nothing may touch it past
    // this point.
    LightJob* expected = nullptr;
    KeptLightJob* kept = s_KeptLightJob.Get();
    if (kept == nullptr || !kept->spare.compare_exchange_strong(expected, job))
        DeleteWithLabel(job, kMemRenderer);
}

// The box-sphere test of the geometry code (squared distance from the centre to the box below the
// squared radius), inline: most pairs fail it, and it runs once per pair.
inline bool BoxMeetsSphere(const AABB& box, const Sphere& sphere)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Distance outside the box along one axis, 0 when the centre lies within the extent:
        // centre 3 against a box at 0 with extent 1 gives max(3, 1) - 1 = 2.
        const float d =
            std::max(std::fabs(sphere.center[i] - box.m_Center[i]), box.m_Extent[i]) - box.m_Extent[i];
        sum += d * d;
    }
    // The comparison is strict, so a sphere that just touches the box does not meet it: radius 2
    // against the 2 units above compares 4 > 4.
    return sphere.radius * sphere.radius > sum;
}

inline bool LightReachesNode(const PreparedLight& light, LightTest test, const RenderNode& node)
{
    switch (test)
    {
        case LightTest::kLayerOnly:
            return true;
        case LightTest::kSpot:
            // The box pair is the cheap rejection; the frustum planes are tried just for boxes
            // that survive it.
            return IntersectAABBAABBInclusive(light.bounds, node.worldAABB) &&
                   IntersectAABBFrustum(node.worldAABB, light.planes);
        case LightTest::kSphere:
            // The world box can be much looser than a rotated node, so survivors are tested again
            // with the local box and the node's matrix.
            return BoxMeetsSphere(node.worldAABB, light.sphere) &&
                   IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, int(node.transformType),
                                                  light.sphere);
    }
    return false;
}

// Floats in one SSE register. The column padding, the loop step and the fallback loop all depend
// on it.
constexpr size_t kSphereColumnWidth = 4;

// Radius squared of a padding sphere: below any squared distance, so it meets no box.
constexpr float kNoSphereRadiusSquared = -1.0f;

// Needs the prepared lights, since it copies their spheres. Five lights give columns of eight
// entries, so a load that starts at the last light, index 4, reads 4 to 7.
void FillSphereColumns(LightJob& job)
{
    const size_t count = job.lights.size();
    // A group may start at any light: four loads from the last light still stay inside.
    const size_t padded = count + kSphereColumnWidth - 1;
    for (dynamic_array<float>& column : job.sphereColumns)
        column.resize_uninitialized(padded);
    for (size_t l = 0; l < padded; ++l)
    {
        const bool real = l < count;
        const Sphere sphere = real ? job.lights[l].sphere : Sphere(Vector3f(0, 0, 0), 0.0f);
        job.sphereColumns[0][l] = sphere.center.x;
        job.sphereColumns[1][l] = sphere.center.y;
        job.sphereColumns[2][l] = sphere.center.z;
        job.sphereColumns[3][l] = real ? sphere.radius * sphere.radius : kNoSphereRadiusSquared;
    }
}

// Bit i: light first + i's sphere meets the box (BoxMeetsSphere, lane by lane with the same
// operations in the same order, so the answers are the scalar test's). At most four lights.
inline uint32_t SpheresMeetingBox(const LightJob& job, size_t first, const AABB& box)
{
#if defined(__SSE2__)
    // -0.0f has just the sign bit set, so the andnot below clears the sign and yields the absolute
    // value.
    const __m128 signMask = _mm_set1_ps(-0.0f);
    __m128 sum = _mm_setzero_ps();
    for (int axis = 0; axis < 3; ++axis)
    {
        // An unaligned load, because a group can start at an index that is not a multiple of four.
        const __m128 centre = _mm_loadu_ps(job.sphereColumns[axis].data() + first);
        const __m128 boxCentre = _mm_set1_ps(box.m_Center[axis]);
        const __m128 extent = _mm_set1_ps(box.m_Extent[axis]);
        const __m128 distance = _mm_andnot_ps(signMask, _mm_sub_ps(centre, boxCentre));
        // max(distance, extent) as std::max takes it (the first operand when either is NaN).
        const __m128 outside = _mm_sub_ps(_mm_max_ps(extent, distance), extent);
        sum = _mm_add_ps(sum, _mm_mul_ps(outside, outside));
    }
    const __m128 radiusSquared = _mm_loadu_ps(job.sphereColumns[3].data() + first);
    // One bit per lane, the lane of light first in bit 0. The strict greater-than matches
    // BoxMeetsSphere, so touching spheres are rejected here too.
    return uint32_t(_mm_movemask_ps(_mm_cmpgt_ps(radiusSquared, sum)));
#else
    uint32_t mask = 0;
    for (size_t i = 0; i < kSphereColumnWidth; ++i)
    {
        float sum = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float d = std::max(std::fabs(job.sphereColumns[axis][first + i] - box.m_Center[axis]),
                                     box.m_Extent[axis]) -
                            box.m_Extent[axis];
            sum += d * d;
        }
        if (job.sphereColumns[3][first + i] > sum)
            mask |= 1u << i;
    }
    return mask;
#endif
}

// A layer bit of 0 matches no culling mask. Baked lights are dropped just for nodes that carry a
// baked lightmap; other nodes still receive them.
inline bool LightTakesNode(const PreparedLight& light, uint32_t layerBit, bool skipBaked)
{
    return (light.cullingMask & layerBit) != 0 && !(light.baked && skipBaked);
}

// The sphere group's lights that reach the node, in light order: four box tests at once first, then
// the light's own conditions and the transformed-box test for the few that pass.
void AddSphereGroupPairs(const LightJob& job, const LightGroup& group, const RenderNode& node,
                         uint32_t layerBit, bool skipBaked, dynamic_array<ForwardLightPair>& pairs,
                         bool& offScreen)
{
    const size_t end = group.first + group.count;
    const Vector3f centre = node.worldAABB.m_Center;
    for (size_t base = group.first; base < end; base += kSphereColumnWidth)
    {
        uint32_t mask = SpheresMeetingBox(job, base, node.worldAABB);
        // The last load of a group can run into the next group's lights, which need another test.
        // With 6 lights the second load starts with 2 left, and the mask is cut to 0b11.
        if (end - base < kSphereColumnWidth)
            mask &= (1u << (end - base)) - 1u;
        // Clearing the lowest set bit each round visits the lights in ascending order and ends
        // when none is left, so the count of trailing zeros never sees 0.
        for (; mask != 0; mask &= mask - 1)
        {
            const size_t l = base + size_t(__builtin_ctz(mask));
            const PreparedLight& light = job.lights[l];
            if (!LightTakesNode(light, layerBit, skipBaked) ||
                !IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, int(node.transformType),
                                                light.sphere))
                continue;
            pairs.push_back(ForwardLightPair{int32_t(l), Importance(light, centre)});
            offScreen |= group.offScreen;
        }
    }
}

void LightJobBatch(void* data, unsigned index)
{
    LightJob& job = *static_cast<LightJob*>(data);
    const JobBatchRange& range = job.ranges[index];
    dynamic_array<ForwardLightPair>& pairs = job.jobPairs[index];
    // A guess of five lights per node to save regrowth, not a limit.
    pairs.reserve(size_t(range.count) * 5);
    uint32_t* offsets = job.output->offsets.data();
    for (size_t n = range.start; n < size_t(range.start) + range.count; ++n)
    {
        // The start within this batch's own list. It is taken even for a node that wants no list,
        // which then ends up empty because the next node starts at the same value: lists of 3, 0
        // and 2 pairs give 0, 3, 3.
        uint32_t entry = uint32_t(pairs.size());
        if (job.wantsList[n] != 0)
        {
            const RenderNode& node = job.nodes[n];
            // The check keeps the shift below the width of the type; a layer of 32 or more gets no
            // bit and hence no lights.
            const uint32_t layerBit = node.layer < 32 ? 1u << node.layer : 0u;
            const bool skipBaked = node.lightmapIndex < kFirstNonBakedLightmap;
            const Vector3f centre = node.worldAABB.m_Center;
            bool offScreen = false;
            for (const LightGroup& group : job.groups)
            {
                if (group.test == LightTest::kSphere)
                {
                    AddSphereGroupPairs(job, group, node, layerBit, skipBaked, pairs, offScreen);
                    continue;
                }
                for (size_t l = group.first; l < group.first + group.count; ++l)
                {
                    const PreparedLight& light = job.lights[l];
                    if (!LightTakesNode(light, layerBit, skipBaked) ||
                        !LightReachesNode(light, group.test, node))
                        continue;
                    pairs.push_back(ForwardLightPair{int32_t(l), Importance(light, centre)});
                    offScreen |= group.offScreen;
                }
            }
            // Sorts just the pairs this node added, highest score first. std::sort is not stable,
            // so lights with equal scores come in no promised order.
            std::sort(pairs.begin() + entry, pairs.end(),
                      [](const ForwardLightPair& a, const ForwardLightPair& b) { return a.score > b.score; });
            // The flag shares the word with the start, so readers must mask it off before using
            // the offset.
            if (offScreen)
                entry |= kPerObjectLightsOffScreenBit;
        }
        offsets[n] = entry;
    }
}

// Concatenates the jobs' lists in job order and shifts each job's offsets by the pairs before it.
template <class Item>
void MergeJobLists(dynamic_array<Item>& merged, dynamic_array<Item>* jobLists, const JobBatchRange* ranges,
                   int jobCount, dynamic_array<uint32_t>& offsets, size_t nodeCount)
{
    // The total is summed first so that the merged list is sized once. If job 0 holds 5 pairs and
    // job 1 holds 3 with local offsets 0 and 2, those become 5 and 7, and the final entry is 8.
    size_t total = 0;
    for (int j = 0; j < jobCount; ++j)
        total += jobLists[j].size();
    merged.resize_uninitialized(total);
    size_t before = 0;
    for (int j = 0; j < jobCount; ++j)
    {
        std::copy(jobLists[j].begin(), jobLists[j].end(), merged.begin() + before);
        for (size_t n = ranges[j].start; n < size_t(ranges[j].start) + ranges[j].count; ++n)
            offsets[n] += uint32_t(before); // the start (bits 0-30) moves; bit 31 stays
        before += jobLists[j].size();
        jobLists[j].resize_uninitialized(0);
    }
    // The extra entry gives the last node an end, so the offsets must have been sized to nodeCount
    // + 1.
    offsets[nodeCount] = uint32_t(total);
}

// Must run after all batches, as it reads their lists. Giving the job back comes last, because the
// job may be freed or taken by another build at once.
void LightJobCombine(void* data)
{
    LightJob* job = static_cast<LightJob*>(data);
    MergeJobLists(job->output->pairs, job->jobPairs, job->ranges, job->jobCount, job->output->offsets,
                  job->nodeCount);
    GiveBackLightJob(job);
}

// The probe counterpart of LightJob, allocated for each build and deleted by its combine step. The
// probes are read through the caller's array, not copied.
struct ProbeJob
{
    const RenderNode* nodes = nullptr;
    size_t nodeCount = 0;
    const dynamic_array<VisibleProbeEntry>* probes = nullptr;
    JobBatchRange ranges[kJobMaxBatchCount] = {};
    dynamic_array<int32_t> jobIndices[kJobMaxBatchCount];
    int jobCount = 0;
    PerObjectProbeLists* output = nullptr;
};

void ProbeJobBatch(void* data, unsigned index)
{
    ProbeJob& job = *static_cast<ProbeJob*>(data);
    const JobBatchRange& range = job.ranges[index];
    dynamic_array<int32_t>& indices = job.jobIndices[index];
    const dynamic_array<VisibleProbeEntry>& probes = *job.probes;
    uint32_t* offsets = job.output->offsets.data();
    for (size_t n = range.start; n < size_t(range.start) + range.count; ++n)
    {
        // Stored before any of the early exits below, so that nodes without probes also have a
        // valid, empty range.
        offsets[n] = uint32_t(indices.size());
        const RenderNode& node = job.nodes[n];
        if ((node.rendererFlags & kRendererFlagsReflectionProbeUsageMask) == 0)
            continue;
        // -1 means no anchor. Otherwise the first visible probe with that snapshot index is taken
        // alone; if none matches, the node falls through to the overlap test.
        const int32_t anchor = node.reflectionProbes[0];
        bool anchored = false;
        if (anchor != -1)
            for (size_t p = 0; p < probes.size() && !anchored; ++p)
                if (probes[p].snapshotIndex == anchor)
                {
                    indices.push_back(int32_t(p));
                    anchored = true;
                }
        if (anchored)
            continue;
        for (size_t p = 0; p < probes.size(); ++p)
            if (ProbeOverlap(node.worldAABB, probes[p].box) > 0.0f)
                indices.push_back(int32_t(p));
    }
}

void ProbeJobCombine(void* data)
{
    ProbeJob* job = static_cast<ProbeJob*>(data);
    MergeJobLists(job->output->indices, job->jobIndices, job->ranges, job->jobCount, job->output->offsets,
                  job->nodeCount);
    DeleteWithLabel(job, kMemTempJobAlloc);
}

// Runs the batches and the combine on the job queue after the dependency, or here without one.
void RunJobs(JobFence& fence, JobForEachFunc batch, JobFunc combine, void* job, int count,
             JobFence dependency)
{
    // In both branches the combine step may have released the job by the time this returns, so
    // callers must not use it afterwards.
    if (GetJobQueue() != nullptr)
    {
        ScheduleJobForEachWithDependency(fence, batch, job, unsigned(count), combine, dependency);
        return;
    }
    // Without a queue the work finishes before the return and the fence is left as it was; the
    // builders have already waited on it.
    SyncFence(dependency);
    for (int i = 0; i < count; ++i)
        batch(job, unsigned(i));
    combine(job);
}

// False also covers a missing material, shader or compiled form, which makes the caller hand the
// node to the forward pass.
bool MaterialDrawnByPath(const SharedMaterialData* material, int32_t customQueue, int32_t renderingPath)
{
    const Shader* shader = material != nullptr ? static_cast<const Shader*>(material->shader) : nullptr;
    const ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr)
        return false;
    // A custom queue of 0 or more replaces the shader's own: 3000 on a shader with queue 2000 is
    // past the last opaque queue and returns false, while exactly 2500 passes.
    const int32_t queue = customQueue >= 0 ? customQueue : form->renderQueue;
    if (queue > kPerObjectLightsLastOpaqueQueue)
        return false;
    return renderingPath >= 0 && renderingPath < kRenderingPathCount &&
           form->pathSubShader[renderingPath] >= 0;
}
} // namespace

int PerObjectListJobCount(size_t nodes, size_t items, size_t pairsPerJob, int workers)
{
    if (nodes == 0)
        return 0;
    // Rounds up: 100 nodes with 10 items at 500 pairs per job give 1499 / 500 = 2 jobs, so at
    // least 50 nodes a batch.
    const size_t jobs = (nodes * items + pairsPerJob - 1) / pairsPerJob;
    // Without items all nodes form one batch. With more jobs than nodes the quotient is 0 and is
    // raised to 1: 10 nodes with 1000 items at 500 pairs give 20 jobs, and 10 / 20 = 0.
    const size_t minimum = jobs == 0 ? nodes : std::max<size_t>(1, nodes / jobs);
    return ComputeJobBatchCountForWorkerCount(nodes, minimum, workers);
}

// The checks run from cheap to costly, and the first reason found settles it; the material loop
// comes last.
bool NodeNeedsPerObjectLights(const RenderNode& node, int32_t renderingPath, const CulledLights& lights,
                              int maxRenderTargets)
{
    if (renderingPath < 2)
        return true;
    if (maxRenderTargets <= 4 && node.lightmapIndex != kNoLightmap)
        return true;
    // The first light record stands for the main light, so the list must be checked for emptiness
    // before it is read.
    if (lights.hasMainLight && !lights.lights.empty() && lights.lights[0].bakingOutput.isBaked &&
        node.lightmapIndex < kFirstNonBakedLightmap)
        return true;
    if ((node.flags & kPerObjectLightsForwardNodeFlags) != 0)
        return true;
    // One material the path cannot draw is enough to give the whole node a list. A node with no
    // materials that gets this far has none.
    for (int32_t m = 0; m < node.materialCount; ++m)
    {
        // The material comes from the node's material data if present, else from its single entry
        // or entry array. Just the first source carries a custom queue; the others keep -1, the
        // shader's own.
        const SharedMaterialData* material = nullptr;
        int32_t customQueue = -1;
        if (node.materialData != nullptr)
        {
            material = node.materialData[m].material;
            customQueue = node.materialData[m].renderQueue;
        }
        else if (!node.materialEntry.IsArray())
            material = node.materialEntry.material;
        else if (node.materialEntry.entries != nullptr)
            material = node.materialEntry.entries[m].material;
        if (!MaterialDrawnByPath(material, customQueue, renderingPath))
            return true;
    }
    return false;
}

// Uses the same preparation and formula as the batches, so the scores agree. The layer-only test
// avoids building a frustum that the score does not need.
float PerObjectLightImportance(const CulledLight& light, const Vector3f& centre)
{
    PreparedLight prepared;
    PrepareLight(light, LightTest::kLayerOnly, prepared);
    return Importance(prepared, centre);
}

void BuildPerObjectLightLists(JobFence& fence, int32_t renderingPath, const RenderNodeQueue& queue,
                              const CulledLights& lights, PerObjectLightLists& output, JobFence dependency)
{
    const size_t nodeCount = queue.GetNodeCount();
    const size_t lightCount = lights.lights.size();
    if (nodeCount == 0 || lightCount == 0)
        return;
    // Waits for an earlier build on this fence, which could still be writing to the output that is
    // about to be resized.
    SyncFence(fence);
    LightJob* job = TakeLightJob();
    job->nodes = queue.GetNodes();
    job->nodeCount = nodeCount;
    job->output = &output;
    // The five groups from the record counts, clamped to the records there are.
    const int32_t counts[5] = {lights.directionalCount, lights.visibleSpotCount, lights.visiblePointCount,
                               lights.offScreenSpotCount, lights.offScreenPointCount};
    const LightTest tests[5] = {LightTest::kLayerOnly, LightTest::kSpot, LightTest::kSphere, LightTest::kSpot,
                                LightTest::kSphere};
    size_t first = 0;
    for (int g = 0; g < 5; ++g)
    {
        // The counts are cut to the records left and negative ones become 0: with 10 lights and
        // counts 4, 3, 5, the third group gets 3 and the later ones are empty. This keeps all
        // group ranges inside the array.
        const size_t count = std::min(size_t(std::max(counts[g], 0)), lightCount - first);
        job->groups[g] = LightGroup{first, count, tests[g], g >= 3};
        first += count;
    }
    // Records beyond the sum of the counts keep their slot, so indices still match, but no group
    // reaches them.
    job->lights.resize(lightCount);
    for (const LightGroup& group : job->groups)
        for (size_t l = group.first; l < group.first + group.count; ++l)
            PrepareLight(lights.lights[l], group.test, job->lights[l]);
    // Has to follow the loop above, which fills the spheres it copies.
    FillSphereColumns(*job);
    const int maxRenderTargets = GetGraphicsCaps().maxRenderTargets;
    job->wantsList.resize_uninitialized(nodeCount);
    // Runs before the dependency is waited on, so the node and material fields read here must
    // already be final when this function is called.
    for (size_t n = 0; n < nodeCount; ++n)
        job->wantsList[n] =
            NodeNeedsPerObjectLights(job->nodes[n], renderingPath, lights, maxRenderTargets) ? 1 : 0;
    output.pairs.resize_uninitialized(0);
    // Sized before scheduling, because the batches write through a raw pointer and must not cause
    // a reallocation.
    output.offsets.resize_uninitialized(nodeCount + 1);
    const int jobs =
        PerObjectListJobCount(nodeCount, lightCount, kPerObjectLightPairsPerJob, JobQueueGetThreadCount());
    job->jobCount = FillJobBatchRanges(job->ranges, nodeCount, jobs);
    // The job count is passed by value, as the job itself may be gone once the work is under way.
    RunJobs(fence, &LightJobBatch, &LightJobCombine, job, job->jobCount, dependency);
}

void BuildPerObjectProbeLists(JobFence& fence, const RenderNodeQueue& queue,
                              const dynamic_array<VisibleProbeEntry>& probes, PerObjectProbeLists& output)
{
    const size_t nodeCount = queue.GetNodeCount();
    if (nodeCount == 0 || probes.empty())
        return;
    // Same rule as for the lights: an earlier build must be finished before its output is reset.
    SyncFence(fence);
    ProbeJob* job = NEW_WITH_LABEL(ProbeJob, kMemTempJobAlloc)();
    job->nodes = queue.GetNodes();
    job->nodeCount = nodeCount;
    // Keeps the address of the caller's array, so it must neither move nor change until the fence
    // completes.
    job->probes = &probes;
    job->output = &output;
    output.indices.resize_uninitialized(0);
    output.offsets.resize_uninitialized(nodeCount + 1);
    const int jobs =
        PerObjectListJobCount(nodeCount, probes.size(), kPerObjectProbePairsPerJob, JobQueueGetThreadCount());
    job->jobCount = FillJobBatchRanges(job->ranges, nodeCount, jobs);
    // The empty fence means there is nothing to wait for, so the batches may start at once.
    RunJobs(fence, &ProbeJobBatch, &ProbeJobCombine, job, job->jobCount, JobFence());
}
