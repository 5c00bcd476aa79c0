/*
 * Chooses up to two reflection probes for a render node and works out how to weigh them, from a
 * locked snapshot of the probes. ScheduleProbeCullJobs turns the snapshot into visible indices,
 * BuildVisibleProbes copies those probes into entries, and ComputeProbeBlendData picks from the
 * entries. Each step takes the snapshot's lock separately, so the indices hold only while the
 * snapshot is not retaken in between. A separate function at the end picks a lighting case from
 * lightmap and light-probe values.
 */
#include "Runtime/Camera/ReflectionProbeBlending.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
ReflectionProbeSnapshotProvider g_Provider = nullptr;

constexpr float kMinimumVolume = 0.00001f;
constexpr float kInfinity = __builtin_inff();

// Shared by the batches of one cull and deleted by CombineProbeCull. The planes are copied in, so
// the caller's array may go once scheduling returns, whereas snapshot, output and outputCount must
// live until the fence completes.
struct ProbeCullJob
{
    const ProbeCullingSnapshot* snapshot = nullptr;
    Plane planes[kFrustumPlaneCount + 4];
    int32_t planeCount = 0;
    int32_t* output = nullptr;
    int32_t* outputCount = nullptr;
    JobBatchRange ranges[kJobMaxBatchCount];
    int32_t written[kJobMaxBatchCount] = {};
    int batchCount = 0;
};

void CullProbeBatch(void* userData, unsigned batch)
{
    ProbeCullJob& job = *static_cast<ProbeCullJob*>(userData);
    const ProbeCullingSnapshot& snapshot = *job.snapshot;
    const JobBatchRange& range = job.ranges[batch];
    Mutex::AutoLock lock(snapshot.lock);
    // Each batch writes from the start of its own range, so batches do not overwrite each other,
    // and output needs room for one index per probe in the snapshot.
    int32_t* out = job.output + range.start;
    int32_t written = 0;
    for (uint32_t i = range.start; i < range.start + range.count && i < snapshot.bounds.size(); ++i)
    {
        // The probe's box is in world axes (its transform's rotation does not turn it), so it is
        // tested against the planes as they are.
        const AABB box(snapshot.bounds[i].center, snapshot.bounds[i].extents);
        if (IntersectAABBPlanes(box, job.planes, job.planeCount))
            out[written++] = int32_t(i);
    }
    job.written[batch] = written;
}

void CombineProbeCull(void* userData)
{
    ProbeCullJob* job = static_cast<ProbeCullJob*>(userData);
    int32_t total = job->written[0];
    for (int batch = 1; batch < job->batchCount; ++batch)
    {
        const int32_t* from = job->output + job->ranges[batch].start;
        // Closes the gaps between batches while keeping their order. With starts 0 and 4 and
        // written counts 2 and 3, entries 4..6 move to 2..4; the two stretches share entry 4,
        // hence memmove.
        std::memmove(job->output + total, from, size_t(job->written[batch]) * sizeof(int32_t));
        total += job->written[batch];
    }
    *job->outputCount = total;
    DeleteWithLabel(job, kMemTempJobAlloc);
}

float Volume(const Vector3f& extents)
{
    // Extents are half sizes, so the product is scaled by 2 * 2 * 2: extents 1, 2, 3 give 48.
    return 8.0f * extents.x * extents.y * extents.z;
}

bool Contains(const AABB& outer, const AABB& inner)
{
    const Vector3f omin = outer.GetMin(), omax = outer.GetMax();
    const Vector3f imin = inner.GetMin(), imax = inner.GetMax();
    return imin.x >= omin.x && imin.y >= omin.y && imin.z >= omin.z && imax.x <= omax.x && imax.y <= omax.y &&
           imax.z <= omax.z;
}

AABB Encapsulating(const AABB& a, const AABB& b)
{
    const Vector3f amin = a.GetMin(), amax = a.GetMax(), bmin = b.GetMin(), bmax = b.GetMax();
    const Vector3f lo(std::min(amin.x, bmin.x), std::min(amin.y, bmin.y), std::min(amin.z, bmin.z));
    const Vector3f hi(std::max(amax.x, bmax.x), std::max(amax.y, bmax.y), std::max(amax.z, bmax.z));
    return AABB(Vector3f((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f),
                Vector3f((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f));
}

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

struct Candidate
{
    ReflectionProbeRecord record;
    AABB box;
    float overlap = 0.0f;
    int32_t importance = 0;
};

void FillSlot(const Candidate& candidate, ReflectionProbeBlendSlot& slot)
{
    slot.boxCenter = candidate.box.m_Center;
    slot.boxExtents = candidate.box.m_Extent;
    slot.texture = candidate.record.texture;
    slot.hdrDecode = candidate.record.hdrDecode;
    const Matrix4x4f& m = candidate.record.localToWorld;
    slot.position = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    slot.boxProjection = candidate.record.boxProjection ? 1.0f : 0.0f;
}
} // namespace

ProbeCullingSnapshot::ProbeCullingSnapshot() : bounds(kMemTempJobAlloc), records(kMemTempJobAlloc) {}

void SetReflectionProbeSnapshotProvider(ReflectionProbeSnapshotProvider provider)
{
    g_Provider = provider;
}

void TakeProbeCullingSnapshot(ProbeCullingSnapshot& snapshot)
{
    Mutex::AutoLock lock(snapshot.lock);
    snapshot.bounds.clear();
    snapshot.records.clear();
    // Everything is reset before the provider runs, so without a provider the snapshot has no
    // probes and a default blend whose boxes reach infinitely far.
    snapshot.defaultBlendData = ReflectionProbeBlendData();
    for (ReflectionProbeBlendSlot& slot : snapshot.defaultBlendData.slots)
        slot.boxExtents = Vector3f(kInfinity, kInfinity, kInfinity);
    if (g_Provider != nullptr)
        g_Provider(snapshot);
}

float ProbeOverlap(const AABB& renderer, const AABB& probe)
{
    const Vector3f rmin = renderer.GetMin(), rmax = renderer.GetMax();
    const Vector3f pmin = probe.GetMin(), pmax = probe.GetMax();
    const float x = std::min(rmax.x, pmax.x) - std::max(rmin.x, pmin.x);
    const float y = std::min(rmax.y, pmax.y) - std::max(rmin.y, pmin.y);
    const float z = std::min(rmax.z, pmax.z) - std::max(rmin.z, pmin.z);
    // Boxes that only touch have a zero edge and still count, with the minimum volume as their
    // overlap; -1 stands for boxes that are apart. The negated test sends a NaN edge to -1 too.
    if (!(x >= 0.0f && y >= 0.0f && z >= 0.0f))
        return -1.0f;
    return std::max(x * y * z, kMinimumVolume);
}

int ProbeCullBatchCount(size_t probeCount, int workers)
{
    if (probeCount == 0 || workers <= 0)
        return 1;
    // Rounds up, so a partly filled batch counts: if the minimum were 32, 70 probes would give (70
    // + 31) / 32 = 3 batches, cut to 2 when there are two workers.
    const size_t byItems = (probeCount + kProbeCullMinimumBatch - 1) / kProbeCullMinimumBatch;
    const size_t count = std::min({byItems, size_t(workers), size_t(kJobMaxBatchCount)});
    return int(std::max<size_t>(count, 1));
}

void ScheduleProbeCullJobs(JobFence& fence, const Plane* planes, int32_t planeCount,
                           const ProbeCullingSnapshot& snapshot, int32_t* output, int32_t* outputCount)
{
    size_t probeCount = 0;
    {
        // The lock is dropped before any batch runs, as each batch takes it itself, also when
        // called directly from this function.
        Mutex::AutoLock lock(snapshot.lock);
        probeCount = snapshot.bounds.size();
    }
    *outputCount = 0;
    if (probeCount == 0 || output == nullptr)
        return;
    ProbeCullJob* job = NEW_WITH_LABEL(ProbeCullJob, kMemTempJobAlloc)();
    job->snapshot = &snapshot;
    job->planeCount =
        std::clamp<int32_t>(planeCount, 0, int32_t(sizeof(job->planes) / sizeof(job->planes[0])));
    for (int32_t i = 0; i < job->planeCount; ++i)
        job->planes[i] = planes[i];
    job->output = output;
    job->outputCount = outputCount;
    const int workers = GetJobQueue() != nullptr ? JobQueueGetThreadCount() : 0;
    job->batchCount = FillJobBatchRanges(job->ranges, probeCount, ProbeCullBatchCount(probeCount, workers));
    // Without a job queue the cull is finished on return and the fence is left alone; otherwise
    // *outputCount stays 0 until the combine step has run.
    if (GetJobQueue() == nullptr)
    {
        for (int batch = 0; batch < job->batchCount; ++batch)
            CullProbeBatch(job, unsigned(batch));
        CombineProbeCull(job);
        return;
    }
    ScheduleJobForEach(fence, &CullProbeBatch, job, unsigned(job->batchCount), &CombineProbeCull);
}

void BuildVisibleProbes(dynamic_array<VisibleProbeEntry>& out, const ProbeCullingSnapshot& snapshot,
                        const int32_t* visible, size_t visibleCount, const int32_t* second,
                        size_t secondCount)
{
    Mutex::AutoLock lock(snapshot.lock);
    const size_t probeCount = snapshot.records.size();
    dynamic_array<uint8_t> inSecond(kMemTempAlloc);
    // One byte per probe answers membership in the second list without searching it for each
    // visible probe. Visible {2, 5} with second {5} gives flags 0 and 1.
    inSecond.resize(probeCount, 0);
    for (size_t i = 0; i < secondCount; ++i)
        if (second[i] >= 0 && size_t(second[i]) < probeCount)
            inSecond[size_t(second[i])] = 1;
    for (size_t i = 0; i < visibleCount; ++i)
    {
        const int32_t index = visible[i];
        if (index < 0 || size_t(index) >= probeCount || size_t(index) >= snapshot.bounds.size())
            continue;
        // Entries are appended, so what out already holds stays, and an entry's position can
        // differ from its snapshot index.
        out.push_back(VisibleProbeEntry());
        VisibleProbeEntry& entry = out.back();
        entry.record = snapshot.records[size_t(index)];
        entry.box = AABB(snapshot.bounds[size_t(index)].center, snapshot.bounds[size_t(index)].extents);
        entry.snapshotIndex = index;
        entry.inSecondList = inSecond[size_t(index)];
    }
}

void ComputeProbeBlendData(const ProbeCullingSnapshot& snapshot,
                           const dynamic_array<VisibleProbeEntry>& visible, const int32_t* candidates,
                           size_t candidateCount, const ProbeBlendNode& node, ReflectionProbeBlendData& out)
{
    Mutex::AutoLock lock(snapshot.lock);
    // Starting from the default blend means that a slot without a chosen probe keeps the default's
    // content, on the early returns as well.
    out = snapshot.defaultBlendData;
    uint32_t usage = node.usage;
    if (usage == 0)
        return;
    Candidate chosen[2];
    int chosenCount = 0;
    if (node.anchorProbe != 0xFFFF && size_t(node.anchorProbe) < snapshot.records.size() &&
        size_t(node.anchorProbe) < snapshot.bounds.size())
    {
        // The anchor's own probe, alone, whatever its overlap.
        Candidate& c = chosen[chosenCount++];
        c.record = snapshot.records[node.anchorProbe];
        c.box = AABB(snapshot.bounds[node.anchorProbe].center, snapshot.bounds[node.anchorProbe].extents);
        c.overlap = 1.0f;
        c.importance = node.anchorImportance;
        usage = 3;
    }
    else
    {
        if (candidateCount == 0)
            return;
        dynamic_array<Candidate> kept(kMemTempAlloc);
        for (size_t i = 0; i < candidateCount; ++i)
        {
            // Candidates are positions in the visible entries, whereas the anchor probe above is
            // an index into the snapshot.
            const int32_t index = candidates[i];
            if (index < 0 || size_t(index) >= visible.size())
                continue;
            const VisibleProbeEntry& entry = visible[size_t(index)];
            const float overlap = ProbeOverlap(node.selectionBox, entry.box);
            if (overlap > 0.0f)
                kept.push_back(Candidate{entry.record, entry.box, overlap, entry.record.importance});
        }
        if (kept.empty())
            return;
        const Vector3f center = node.selectionBox.m_Center;
        std::stable_sort(kept.begin(), kept.end(),
                         [&center](const Candidate& a, const Candidate& b)
                         {
                             if (a.importance != b.importance)
                                 return a.importance > b.importance;
                             const float d = a.overlap - b.overlap;
                             if (d * d > kMinimumVolume)
                                 return a.overlap > b.overlap;
                             return SquaredDistance(a.box.m_Center, center) <
                                    SquaredDistance(b.box.m_Center, center);
                         });
        chosenCount = int(std::min<size_t>(kept.size(), 2));
        for (int i = 0; i < chosenCount; ++i)
            chosen[i] = kept[size_t(i)];
    }
    for (int i = 0; i < chosenCount; ++i)
        FillSlot(chosen[i], out.slots[i]);
    if (usage == 3)
        out.blendFactor = 1.0f;
    else
    {
        // The lower limit avoids a division by zero for a flat or empty selection box.
        const float volume = std::max(Volume(node.selectionBox.m_Extent), kMinimumVolume);
        const float a = chosen[0].overlap;
        const int32_t aImportance = chosen[0].importance;
        const float b = chosenCount > 1 ? chosen[1].overlap : 0.0f;
        const int32_t bImportance = chosenCount > 1 ? chosen[1].importance : -1;
        // The factor is the share of slot 0. A first probe that is more important, or lies inside
        // the second one's box, gets the part of the selection box it covers: 6 of 8 gives 0.75.
        // If the second lies inside the first, the second gets its covered part instead, so 2 of 8
        // leaves 0.75. With equal importance and neither inside the other, the overlaps are
        // weighed together: 6 / (6 + 2).
        float factor = 1.0f;
        // With a single probe, usage 2 leaves the rest to the default in slot 1: an overlap of 2
        // in a selection volume of 8 gives 0.25.
        if (b <= 0.0f)
            factor = usage == 2 ? std::clamp(a / volume, 0.0f, 1.0f) : 1.0f;
        else if (aImportance > bImportance)
            factor = a / volume;
        else if (bImportance > aImportance)
            factor = 1.0f - b / volume;
        else if (Contains(chosen[1].box, chosen[0].box))
            factor = a / volume;
        else if (Contains(chosen[0].box, chosen[1].box))
            factor = 1.0f - b / volume;
        else
            factor = a / (a + b);
        out.blendFactor = factor;
    }
    for (int i = 0; i < chosenCount; ++i)
        if (out.slots[i].boxProjection != 0.0f)
        {
            // The projection box is widened to hold the whole selection box. A probe from -5 to 5
            // and a selection from 4 to 7 give -5 to 7 on that axis, so centre 1 and extent 6. The
            // factor above used the boxes before this growth.
            const AABB grown = Encapsulating(chosen[i].box, node.selectionBox);
            out.slots[i].boxCenter = grown.m_Center;
            out.slots[i].boxExtents = grown.m_Extent;
        }
}

void GetProbeBlendData(const ProbeCullingSnapshot& snapshot, const dynamic_array<VisibleProbeEntry>& visible,
                       const int32_t* candidates, size_t candidateCount, const RenderNode& node,
                       ReflectionProbeBlendData& out)
{
    ProbeBlendNode blend;
    blend.usage = (node.rendererFlags & kRendererFlagsReflectionProbeUsageMask) >>
                  kRendererFlagsReflectionProbeUsageShift;
    blend.selectionBox = node.probeBlendBounds;
    // A negative index means no anchor probe and becomes 0xFFFF, the value ComputeProbeBlendData
    // treats as none. The second array element carries an importance, not another index.
    blend.anchorProbe = node.reflectionProbes[0] >= 0 ? uint16_t(node.reflectionProbes[0]) : uint16_t(0xFFFF);
    blend.anchorImportance = node.reflectionProbes[1];
    ComputeProbeBlendData(snapshot, visible, candidates, candidateCount, blend, out);
}

int32_t NodeIndirectLightingCase(const IndirectLightingInput& input)
{
    const uint32_t p = input.lightProbeUsage;
    const bool staticValid = input.staticLightmapIndex < 0xFFFE;
    const bool dynamicValid = input.dynamicLightmapIndex < 0xFFFE;
    // Usage 3 depends on bit 0 of the context flags, usages 1 and 2 on bit 1; other usages leave v
    // false.
    const bool v =
        (p == 3 && (input.contextFlags & 1) != 0) || ((p == 1 || p == 2) && (input.contextFlags & 2) != 0);
    // The order of the tests ranks the cases: a valid dynamic lightmap wins even over usage 4.
    if (dynamicValid)
        return 0;
    if (p == 4)
        return 5;
    // Has to come before the plain static test, which would return 0. With p = 1, context flags 2,
    // static index 7 and no dynamic lightmap, a set pass flag and fade mode 2 give 3, while fade
    // mode 0 gives 0.
    if (v && input.passFlag && input.lodFadeMode >= 2)
        return staticValid ? 3 : 4;
    if (staticValid)
        return 0;
    if (v)
        return 4;
    return 1;
}
