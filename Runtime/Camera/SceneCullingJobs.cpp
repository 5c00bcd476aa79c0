/*
 * Runs the culling of a view's node lists, and the occlusion query, as job groups.
 * ScheduleCullListJobs splits each list into batches; a batch writes visible indices into its own
 * slice of the shared output, and the combine step closes the gaps between slices and gives the
 * job back. List 0 with occlusion differs: its batch does nothing and the combine step has the
 * list built whole. Jobs point at the caller's input, parameters and output, which must stay alive
 * until the returned fence completes. Without a job queue the same steps run inline.
 */
#include "Runtime/Camera/SceneCullingJobs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
std::atomic<const SceneOcclusionInterface*> g_SceneOcclusion{nullptr};

// Each call loads the pointer anew, so a caller keeps the result in a local and tests that for
// null.
const SceneOcclusionInterface* Occlusion()
{
    return g_SceneOcclusion.load(std::memory_order_acquire);
}

struct CullListJob
{
    // Borrowed from the caller of ScheduleCullListJobs, as are parameters, list and output; the
    // job frees none of them.
    const SceneCullingInput* input = nullptr;
    const SceneCullingParameters* parameters = nullptr;
    void* queryState = nullptr; // null: no occlusion culling
    const CullingNodeList* list = nullptr;
    int listIndex = 0;
    VisibleIndexList* output = nullptr;
    JobBatchRange batches[kJobMaxBatchCount] = {};
    // Each batch writes only its own slot, so no lock is needed; the combine step reads the slots
    // once the batches are done.
    uint32_t batchVisible[kJobMaxBatchCount] = {};
    int batchCount = 0;
    // Per batch, room for the dynamic list's nodes kept out of occlusion tests when the stack has too
    // little (kept with the job).
    dynamic_array<uint32_t> side[kJobMaxBatchCount];
    // The list's kept job (KeptCullListJobs) goes back there after its combine step.
    bool kept = false;
};

// One job per list kept from cull to cull, so that a steady frame's list culls allocate nothing; a
// cull of a list whose kept job is still out makes a temporary one. Taken on the main thread, given
// back by the combine step, which may run on a worker.
struct KeptCullListJobs
{
    std::atomic<CullListJob*> spare[kCullingNodeListCount] = {};
    // Set once and never cleared, so a list gets at most one lasting job, even while its spare
    // slot is empty because that job is out.
    std::atomic<bool> made[kCullingNodeListCount] = {};
    ~KeptCullListJobs()
    {
        for (std::atomic<CullListJob*>& slot : spare)
            if (CullListJob* job = slot.exchange(nullptr))
            {
                job->~CullListJob();
                FREE_WITH_LABEL(kMemRenderer, job);
            }
    }
};
RuntimeStatic<KeptCullListJobs> s_KeptCullListJobs(kMemRenderer, "Camera", "CullListJobs");

CullListJob* TakeCullListJob(int listIndex)
{
    if (KeptCullListJobs* kept = s_KeptCullListJobs.Get())
    {
        // The exchange empties the slot in one step, so two takers cannot get the same job.
        if (CullListJob* job = kept->spare[listIndex].exchange(nullptr))
            return job;
        if (!kept->made[listIndex].exchange(true))
            if (void* memory = MALLOC_ALIGNED(kMemRenderer, sizeof(CullListJob), 16))
            {
                CullListJob* job = new (memory) CullListJob();
                job->kept = true;
                // The side arrays live on with the job from cull to cull, so they need the lasting
                // allocator too, not the temporary one.
                for (dynamic_array<uint32_t>& side : job->side)
                    side = dynamic_array<uint32_t>(kMemRenderer);
                return job;
            }
    }
    CullListJob* job = new (MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CullListJob), 16)) CullListJob();
    for (dynamic_array<uint32_t>& side : job->side)
        side = dynamic_array<uint32_t>(kMemTempJobAlloc);
    return job;
}

void GiveBackCullListJob(CullListJob* job)
{
    if (job->kept)
    {
        const int listIndex = job->listIndex;
        // Everything is reset before the job is put back: once the exchange below succeeds,
        // another cull may take it at once.
        job->input = nullptr;
        job->parameters = nullptr;
        job->queryState = nullptr;
        job->list = nullptr;
        job->output = nullptr;
        for (int b = 0; b < kJobMaxBatchCount; ++b)
        {
            job->batches[b] = JobBatchRange();
            job->batchVisible[b] = 0;
            job->side[b].resize_uninitialized(0);
        }
        job->batchCount = 0;
        CullListJob* expected = nullptr;
        KeptCullListJobs* kept = s_KeptCullListJobs.Get();
        // The job is parked only in an empty slot. Otherwise it is destroyed below, under the
        // label it was allocated with.
        if (kept != nullptr && listIndex >= 0 && listIndex < kCullingNodeListCount &&
            kept->spare[listIndex].compare_exchange_strong(expected, job))
            return;
        job->~CullListJob();
        FREE_WITH_LABEL(kMemRenderer, job);
        return;
    }
    job->~CullListJob();
    FREE_WITH_LABEL(kMemTempJobAlloc, job);
}

// The batch and combine steps both use this test, so that they agree on which of them fills the
// output.
bool IsStaticOcclusionList(const CullListJob& job)
{
    return job.listIndex == 0 && job.queryState != nullptr;
}

// Base test and layer distance over [first, end), for the lists that go through occlusion.
void CollectForOcclusion(const CullListJob& job, size_t first, size_t end, VisibleIndexList& out)
{
    // No plane test is made here; nodes kept out of occlusion tests get theirs in
    // CullDynamicWithOcclusion.
    const RegistryNode* nodes = job.list->nodes;
    for (size_t i = first; i < end; ++i)
        if (IsRecordVisibleBase(nodes[i], *job.parameters) &&
            PassesLayerDistance(nodes[i], job.list->bounds[i], *job.parameters))
            out.indices[out.count++] = uint32_t(i);
}

// List 1 with occlusion: nodes kept out of occlusion tests take the plane test instead.
void CullDynamicWithOcclusion(CullListJob& job, unsigned batchIndex, const SceneOcclusionInterface& occlusion,
                              VisibleIndexList& out)
{
    uint32_t stackSide[kCullListSideStackEntries];
    uint32_t* sideStorage = stackSide;
    // The side list may receive every entry of out, so it needs that much room. Longer lists use
    // the batch's own array, because batches can run at the same time.
    if (out.count >= kCullListSideStackEntries)
    {
        dynamic_array<uint32_t>& kept = job.side[batchIndex];
        if (!kept.resize_uninitialized(out.count))
        {
            // No room to split the list (logged): its nodes take the plane test alone.
            CullListByPlanes(*job.parameters, job.list->bounds, out);
            return;
        }
        sideStorage = kept.data();
    }
    VisibleIndexList side{sideStorage, 0, out.count};
    // Afterwards out holds the nodes to test for occlusion and side the others. From 4, 7, 9 with
    // 7 exempt, out becomes 4, 9 and side 7; if all pass, the merge restores 4, 7, 9. It fits
    // because both parts came from out.
    PartitionByFlag(job.list->nodes, out, side);
    occlusion.cullList(job.queryState, job.list->nodes, job.list->bounds, out);
    CullListByPlanes(*job.parameters, job.list->bounds, side);
    MergeSortedIndices(out, side);
}

void CullListBatch(void* data, unsigned batchIndex)
{
    CullListJob& job = *static_cast<CullListJob*>(data);
    if (IsStaticOcclusionList(job))
        return;
    const JobBatchRange& range = job.batches[batchIndex];
    // The slice begins at the batch's first node and has one entry per node. That keeps batches
    // apart and gives CullRecords the room it needs, as it also stores rejected indices.
    VisibleIndexList out{job.output->indices + range.start, 0, range.count};
    const SceneOcclusionInterface* occlusion = Occlusion();
    // The interface is loaded again here, so it can be null although a query state was acquired;
    // the plane test then does the work.
    if (job.queryState == nullptr || occlusion == nullptr)
        CullRecords(out, *job.parameters, job.list->nodes, job.list->bounds, range.start,
                    range.start + range.count);
    else
    {
        CollectForOcclusion(job, range.start, range.start + range.count, out);
        if (job.listIndex == 1)
            CullDynamicWithOcclusion(job, batchIndex, *occlusion, out);
        else
            occlusion->cullList(job.queryState, job.list->nodes, job.list->bounds, out);
    }
    // The final filter; the custom cull sees only what the view may draw.
    RemoveShadowOnlyRecords(job.list->nodes, out);
    if (job.input->customCull != nullptr)
        job.input->customCull(job.input->customCullUserData, job.listIndex, out);
    job.batchVisible[batchIndex] = uint32_t(out.count);
}

void CombineCullList(void* data)
{
    CullListJob* job = static_cast<CullListJob*>(data);
    VisibleIndexList& output = *job->output;
    const SceneOcclusionInterface* occlusion = Occlusion();
    if (IsStaticOcclusionList(*job) && occlusion != nullptr)
    {
        output.count = 0;
        occlusion->buildStaticVisibleList(job->queryState, *job->list, output);
    }
    else
    {
        // If the interface is gone by now for list 0 with occlusion, its batch has left a count of
        // zero and the output ends up empty.
        size_t total = job->batchVisible[0];
        for (int b = 1; b < job->batchCount; ++b)
        {
            const uint32_t visible = job->batchVisible[b];
            // Moves a slice down against the previous ones. With slices starting at 0 and 100 and
            // 90 and 50 visible, entries 100 to 149 move to 90 to 139 and the total is 140. Source
            // and target overlap there, which memmove allows.
            std::memmove(output.indices + total, output.indices + job->batches[b].start,
                         visible * sizeof(uint32_t));
            total += visible;
        }
        output.count = total;
    }
    // Has to come last, as the job may be freed here or taken by another cull.
    GiveBackCullListJob(job);
}

struct OcclusionQueryJob
{
    // Slot 0 is the caller's state; the others are clones that the job releases.
    void* states[kOcclusionQueryMaxParts] = {};
    int32_t results[kOcclusionQueryMaxParts] = {};
    int partCount = 1;
    OcclusionVisibilityOutput* output = nullptr;
};

void OcclusionQueryPart(void* data, unsigned part)
{
    OcclusionQueryJob& job = *static_cast<OcclusionQueryJob*>(data);
    const SceneOcclusionInterface* occlusion = Occlusion();
    // Without a query function the part reports 1, which the combine step takes as failure, since
    // only 0 counts as success.
    job.results[part] = occlusion != nullptr && occlusion->queryPart != nullptr
                            ? occlusion->queryPart(job.states[part], int(part), job.partCount)
                            : 1;
}

void CombineOcclusionQuery(void* data)
{
    OcclusionQueryJob* job = static_cast<OcclusionQueryJob*>(data);
    const SceneOcclusionInterface* occlusion = Occlusion();
    // usable is only cleared here, never set, so it must be true beforehand for a result to count.
    // One failed part is enough to skip the merge.
    for (int i = 0; i < job->partCount; ++i)
        if (job->results[i] != 0)
            job->output->usable = false;
    if (job->output->usable && occlusion != nullptr && occlusion->mergeParts != nullptr)
        occlusion->mergeParts(job->output->visibility, job->states, job->partCount);
    // Clones are released after the merge, which is handed them, and also when a part failed. The
    // loop starts at 1 because state 0 stays with the caller.
    for (int i = 1; i < job->partCount; ++i)
        if (occlusion != nullptr && occlusion->releaseQueryState != nullptr && job->states[i] != nullptr)
            occlusion->releaseQueryState(job->states[i]);
    job->~OcclusionQueryJob();
    FREE_WITH_LABEL(kMemTempJobAlloc, job);
}

// The job must be freed under the same label, as CombineOcclusionQuery does at its end.
template <class Job>
Job* NewJob()
{
    return new (MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(Job), 16)) Job();
}

// The batches and the combine of one job group, on the dispatcher, or here without a job system.
void Run(JobBatchDispatcher* dispatcher, JobFence& fence, JobForEachFunc batch, JobFunc combine, void* job,
         int count, JobFence dependency)
{
    if (dispatcher == nullptr)
    {
        // Run inline, the job is already given back or freed when this function returns, so
        // callers must not touch it afterwards. The fence and the dependency go unused.
        for (int i = 0; i < count; ++i)
            batch(job, unsigned(i));
        combine(job);
        return;
    }
    JobBatchDispatcherScheduleJob(*dispatcher, fence, batch, job, unsigned(count), combine, dependency);
}
} // namespace

void SetSceneOcclusionInterface(const SceneOcclusionInterface* occlusion)
{
    // Only the pointer is kept, so the table must outlive every cull that may still load it.
    g_SceneOcclusion.store(occlusion, std::memory_order_release);
}

const SceneOcclusionInterface* GetSceneOcclusionInterface()
{
    return Occlusion();
}

void ReleaseSceneOcclusionView(SceneOcclusionView& view)
{
    if (view.queryState == nullptr)
        return;
    const SceneOcclusionInterface* occlusion = Occlusion();
    if (occlusion != nullptr && occlusion->releaseQueryState != nullptr)
        occlusion->releaseQueryState(view.queryState);
    // Cleared even if there was no function to release it, so a second call does nothing.
    view.queryState = nullptr;
}

int ConfigureCullListBatches(JobBatchRange* ranges, int listIndex, size_t count, bool occlusionOn)
{
    if (count == 0)
        return 0;
    // List 0 with occlusion needs only one batch, which returns at once and leaves the work to the
    // combine step. occlusionOn must therefore match the job's query state being set.
    const int batches =
        listIndex == 0 && occlusionOn ? 1 : ComputeJobBatchCountForWorkers(count, kCullListMinimumBatchSize);
    return FillJobBatchRanges(ranges, count, batches);
}

void ScheduleCullListJobs(JobFence& outFence, JobFence dependency, const SceneCullingInput& input,
                          const SceneCullingParameters& parameters, SceneCullingOutput& output)
{
    // Waits for the work this fence stood for, which may still be writing to the same output.
    SyncFence(outFence);
    const SceneOcclusionInterface* occlusion = Occlusion();
    void* queryState = nullptr;
    if (input.useOcclusion && occlusion != nullptr && occlusion->acquireQueryState != nullptr)
        queryState = occlusion->acquireQueryState(input.occlusionQueryContext);

    const bool jobs = GetJobQueue() != nullptr;
    JobBatchDispatcher dispatcher;
    if (jobs)
        JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    JobFence fences[kCullingNodeListCount];
    int scheduled = 0;
    for (int l = 0; l < kCullingNodeListCount; ++l)
    {
        const CullingNodeList& list = input.lists[l];
        // The output of list 0 is already filled by the caller, so not even its count may be
        // reset.
        if (l == 0 && input.staticVisibleGiven)
            continue;
        // Reset before the check for an empty list, so that such a list does not show the results
        // of an earlier cull.
        output.visible[l].count = 0;
        if (list.count == 0)
            continue;
        CullListJob* job = TakeCullListJob(l);
        job->input = &input;
        job->parameters = &parameters;
        job->queryState = queryState;
        job->list = &list;
        job->listIndex = l;
        job->output = &output.visible[l];
        job->batchCount = ConfigureCullListBatches(job->batches, l, list.count, queryState != nullptr);
        // Fences are packed by scheduled, not by list index, so skipped lists leave no holes in
        // the array combined below. batchCount is passed by value, since the job may be gone
        // before the call returns.
        Run(jobs ? &dispatcher : nullptr, fences[scheduled], &CullListBatch, &CombineCullList, job,
            job->batchCount, dependency);
        scheduled += jobs ? 1 : 0;
    }
    if (!jobs)
        return;
    // The dispatcher is set never to submit by itself, so the kick has to come before anyone waits
    // on the fences.
    JobBatchDispatcherKick(dispatcher);
    outFence = scheduled > 0 ? CombineJobDependencies(fences, size_t(scheduled)) : JobFence();
    JobBatchDispatcherTeardown(dispatcher);
}

// Sorts the joined list as a whole, so neither input has to be sorted; duplicates stay.
// destination needs room for source.count more entries, in storage apart from source.
void MergeSortedIndices(VisibleIndexList& destination, const VisibleIndexList& source)
{
    std::copy(source.indices, source.indices + source.count, destination.indices + destination.count);
    destination.count += source.count;
    std::sort(destination.indices, destination.indices + destination.count);
}

int OcclusionQueryPartCount(const OcclusionQueryParameters& parameters)
{
    // Two threads give one part; three give kOcclusionQueryMaxParts unless singlePart is set. The
    // job's arrays are sized for that maximum.
    return JobQueueGetThreadCount() < 3 || parameters.singlePart ? 1 : kOcclusionQueryMaxParts;
}

void ScheduleOcclusionQueryJobs(JobFence& outFence, const OcclusionQueryParameters& parameters,
                                OcclusionVisibilityOutput& output)
{
    SyncFence(outFence);
    const SceneOcclusionInterface* occlusion = Occlusion();
    OcclusionQueryJob* job = NewJob<OcclusionQueryJob>();
    job->partCount = OcclusionQueryPartCount(parameters);
    job->output = &output;
    job->states[0] = parameters.queryState;
    // Parts can run at the same time, so each one after the first gets a state of its own. Only
    // the state pointer is taken from parameters, but output is written by the combine step and
    // must live until then.
    for (int i = 1; i < job->partCount; ++i)
        job->states[i] = occlusion != nullptr && occlusion->cloneQueryState != nullptr
                             ? occlusion->cloneQueryState(parameters.queryState)
                             : nullptr;
    const bool jobs = GetJobQueue() != nullptr;
    JobBatchDispatcher dispatcher;
    if (jobs)
        JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    Run(jobs ? &dispatcher : nullptr, outFence, &OcclusionQueryPart, &CombineOcclusionQuery, job,
        job->partCount, JobFence());
    if (!jobs)
        return;
    JobBatchDispatcherKick(dispatcher);
    JobBatchDispatcherTeardown(dispatcher);
}

// Equals the number of lists ScheduleCullListJobs culls, unless staticVisibleGiven makes it skip a
// non-empty list 0.
int CountNonEmptyNodeLists(const CullingNodeList (&lists)[kCullingNodeListCount])
{
    return int(std::count_if(lists, lists + kCullingNodeListCount,
                             [](const CullingNodeList& l) { return l.count != 0; }));
}
