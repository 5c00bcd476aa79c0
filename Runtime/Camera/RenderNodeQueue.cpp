/*
 * Turns the visible renderers found by culling into a contiguous array of render nodes in a
 * RenderNodeQueue. PrepareRenderNodes gives the queue a slot per visible renderer, cuts the lists
 * into ranges and starts a RenderNodeJob for each range; a job calls the callback registered for
 * each renderer's type, which writes nodes or defers the renderer. CombineRenderNodes then closes
 * the gaps between the ranges, and FinishRenderNodes waits for that, adds the deferred renderers
 * and the projectors on the calling thread and gives the preparation back. Between those two calls
 * the queue belongs to the jobs and must not be read, changed or destroyed.
 */
#include "Runtime/Camera/RenderNodeQueue.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/ProbeAnchorServices.h"
#include "Runtime/Camera/ProjectorNodes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"

// Everything one preparation needs from PrepareRenderNodes to FinishRenderNodes. The jobs and each
// cursor's context point at it, so it must keep its address until it is finished.
struct RenderNodePreparation
{
    RenderNodeQueue* queue = nullptr;
    int32_t preparedCountAtStart = 0;
    RenderNodeCullingOutput visible;
    // How many entries of `cursors` and `ranges` are in use, counted from the front.
    int jobCount = 0;
    RenderNodeCursor cursors[kJobMaxBatchCount];
    JobFence fence;
    JobBatchRange ranges[kJobMaxBatchCount] = {};
    RenderNodePrepareFlags flags = RenderNodePrepareFlags::kNone;
    // Indexed by renderer type. All jobs of the preparation see the same pointers, so a job
    // callback that writes to its state has to allow for other jobs doing so at the same time.
    void* jobStates[kRendererTypeTableSize] = {};
    LightProbeContext lightProbeContext;
    // The kept preparation (KeptPreparation below) goes back there when it is destroyed.
    bool kept = false;
};

namespace
{
struct RendererTypeCallbacks
{
    RenderNodeCreateJobStateFunc createJobState = nullptr;
    RenderNodeDestroyJobStateFunc destroyJobState = nullptr;
    RenderNodeCallback mainThread = nullptr;
    RenderNodeCallback job = nullptr;
};

// Read by running jobs without a lock, so types must be registered while no preparation is under
// way.
RendererTypeCallbacks g_TypeCallbacks[kRendererTypeTableSize];

// The kind of the renderer at a position of the cursor's list (0 for no renderer).
uint32_t RendererKindAt(const RenderNodeCursor& cursor, int32_t position)
{
    const int32_t index = cursor.indices[position];
    // An index outside the scene counts as kind 0, as does a node without a renderer. Whatever
    // callback sits at entry 0 therefore meets positions that have no renderer, and the default
    // callbacks test for that.
    if (index < 0 || static_cast<size_t>(index) >= cursor.scene.nodeCount)
        return 0u;
    const BaseRenderer* renderer = cursor.scene.nodes[index].renderer;
    return renderer != nullptr ? static_cast<uint32_t>(renderer->GetRendererType()) : 0u;
}

// Every entry gets a function, so RunCallbacks needs no null test. A type without its own pair is
// deferred, which leaves its renderers to the main-thread callbacks in FinishRenderNodes.
void BuildJobCallbacks(RenderNodeCallback (&callbacks)[kRendererTypeTableSize])
{
    for (int i = 0; i < kRendererTypeTableSize; ++i)
        callbacks[i] = g_TypeCallbacks[i].mainThread != nullptr && g_TypeCallbacks[i].job != nullptr
                           ? g_TypeCallbacks[i].job
                           : &DefaultDeferRenderNodes;
}

void BuildMainThreadCallbacks(RenderNodeCallback (&callbacks)[kRendererTypeTableSize])
{
    for (int i = 0; i < kRendererTypeTableSize; ++i)
        callbacks[i] =
            g_TypeCallbacks[i].mainThread != nullptr ? g_TypeCallbacks[i].mainThread : &DefaultAddRenderNodes;
}

// Calls the callback of each renderer's kind until the cursor reaches its end. A callback that
// consumes nothing is stepped past, so a faulty kind cannot stall the walk.
void RunCallbacks(RenderNodeCursor& cursor, const RenderNodeCallback (&callbacks)[kRendererTypeTableSize],
                  RenderNodeCallback fallback)
{
    while (cursor.position < cursor.end)
    {
        // A callback is expected to advance the position itself, usually over a whole run of one
        // kind, so the kind is looked up once per run and not once per renderer.
        const uint32_t kind = RendererKindAt(cursor, cursor.position);
        const int32_t before = cursor.position;
        (kind < static_cast<uint32_t>(kRendererTypeTableSize) ? callbacks[kind] : fallback)(cursor);
        if (cursor.position <= before)
            cursor.position = before + 1;
    }
}

// Position and end count within one list, so the caller must set both after switching lists.
void PointCursorAtList(RenderNodeCursor& cursor, const RenderNodePreparation& preparation, int list)
{
    cursor.list = list;
    cursor.indices = preparation.visible.lists[list].indices;
    cursor.scene = preparation.visible.scenes[list];
}

void RenderNodeJob(void* userData, unsigned job)
{
    RenderNodePreparation& preparation = *static_cast<RenderNodePreparation*>(userData);
    RenderNodeCallback callbacks[kRendererTypeTableSize];
    BuildJobCallbacks(callbacks);
    RenderNodeCursor& cursor = preparation.cursors[job];
    // Ranges count through all lists laid end to end. With lists of 5 and 10 renderers, the range
    // from 0 with count 8 covers all of the first list and positions 0 to 2 of the second; the
    // range from 8 with count 7 skips the first list and covers positions 3 to 9 of the second.
    const size_t rangeStart = preparation.ranges[job].start;
    const size_t rangeEnd = rangeStart + preparation.ranges[job].count;
    size_t offset = 0;
    for (int list = 0; list < kRenderNodeVisibleListCount && offset < rangeEnd; ++list)
    {
        const size_t listStart = offset;
        const size_t size = preparation.visible.lists[list].size;
        offset += size;
        // The list is empty or ends before this job's range begins.
        if (size == 0 || offset <= rangeStart)
            continue;
        PointCursorAtList(cursor, preparation, list);
        // The write index is left alone here, so nodes from several lists follow one another in
        // the job's slice.
        cursor.position = static_cast<int32_t>(rangeStart > listStart ? rangeStart - listStart : 0);
        cursor.end = static_cast<int32_t>(std::min(size, rangeEnd - listStart));
        RunCallbacks(cursor, callbacks, &DefaultDeferRenderNodes);
    }
}

// Makes the job nodes contiguous: each job's gap up to the next range's start is filled with nodes
// taken from the end of the last non-empty later range.
void CombineRenderNodes(void* userData)
{
    RenderNodePreparation& preparation = *static_cast<RenderNodePreparation*>(userData);
    const int jobs = preparation.jobCount;
    int32_t written[kJobMaxBatchCount];
    // A job starts writing at its range's start, so the difference is the number of nodes it
    // produced.
    for (int j = 0; j < jobs; ++j)
        written[j] = preparation.cursors[j].writeIndex - static_cast<int32_t>(preparation.ranges[j].start);
    RenderNode* nodes = preparation.queue->m_Nodes.data();
    for (int j = 0; j + 1 < jobs; ++j)
    {
        int32_t gap = static_cast<int32_t>(preparation.ranges[j].start) + written[j];
        const int32_t gapEnd = static_cast<int32_t>(preparation.ranges[j + 1].start);
        int source = jobs - 1;
        while (gap < gapEnd)
        {
            while (source > j && written[source] == 0)
                --source;
            // No later range has nodes left, so the rest of this gap lies behind the last node and
            // can stay open.
            if (source <= j)
                break;
            --written[source];
            nodes[gap++] = nodes[preparation.ranges[source].start + static_cast<uint32_t>(written[source])];
            ++written[j];
        }
    }
    int32_t prepared = 0;
    // The last range that still holds nodes marks the end, because the ranges before it are full
    // by now. If no job wrote anything the count is 0.
    for (int j = jobs - 1; j >= 0; --j)
        if (written[j] > 0)
        {
            prepared = static_cast<int32_t>(preparation.ranges[j].start) + written[j];
            break;
        }
    preparation.queue->m_PreparedCount = prepared;
}

// One preparation kept from frame to frame, so that a steady frame's cursors defer their renderers
// into lists that kept their storage. A preparation made while the kept one is out (one prepared
// before another was finished) is a temporary one of its own.
struct KeptPreparation
{
    // Null while the kept preparation is in use and before it is first made.
    std::atomic<RenderNodePreparation*> spare{nullptr};
    // Set once and never cleared, so at most one preparation is ever marked as kept.
    std::atomic<bool> made{false};
    ~KeptPreparation()
    {
        if (RenderNodePreparation* preparation = spare.exchange(nullptr))
            DeleteWithLabel(preparation, kMemRenderer);
    }
};
RuntimeStatic<KeptPreparation> s_KeptPreparation(kMemRenderer, "Camera", "RenderNodePreparation");

// The kept preparation emptied as a new one (its deferred lists keep their storage), or a new one.
RenderNodePreparation* TakePreparation()
{
    KeptPreparation* kept = s_KeptPreparation.Get();
    if (kept != nullptr)
    {
        // The atomic exchange gives the spare to a single taker even if two threads ask at the
        // same moment.
        if (RenderNodePreparation* preparation = kept->spare.exchange(nullptr))
            return preparation;
        if (!kept->made.exchange(true))
            if (RenderNodePreparation* preparation = NEW_WITH_LABEL(RenderNodePreparation, kMemRenderer)())
            {
                preparation->kept = true;
                // These lists live on between frames together with the preparation, so their
                // storage comes from the same label.
                for (RenderNodeCursor& cursor : preparation->cursors)
                    cursor.deferred = dynamic_array<RenderNodeDeferredEntry>(kMemRenderer);
                return preparation;
            }
    }
    // The label has to match the one DestroyPreparation passes when it deletes a preparation that
    // is not kept.
    return NEW_WITH_LABEL(RenderNodePreparation, kMemTempJobAlloc)();
}

void DestroyPreparation(RenderNodePreparation* preparation)
{
    // The destroy function is looked up in the table again, so a type's registration must not
    // change between the creation of its state and this point.
    for (int i = 0; i < kRendererTypeTableSize; ++i)
        if (preparation->jobStates[i] != nullptr && g_TypeCallbacks[i].destroyJobState != nullptr)
            g_TypeCallbacks[i].destroyJobState(preparation->jobStates[i]);
    if (!preparation->kept)
    {
        DeleteWithLabel(preparation, kMemTempJobAlloc);
        return;
    }
    // Back to the kept slot as a fresh preparation, the deferred lists emptied.
    preparation->queue = nullptr;
    preparation->preparedCountAtStart = 0;
    preparation->visible = RenderNodeCullingOutput();
    preparation->jobCount = 0;
    // Reset field by field, since assigning a fresh cursor would also throw away the storage of
    // its deferred list. A field added to the cursor has to be reset here too, or its value leaks
    // into the next preparation.
    for (RenderNodeCursor& cursor : preparation->cursors)
    {
        cursor.nodes = nullptr;
        cursor.writeIndex = 0;
        cursor.list = 0;
        cursor.position = 0;
        cursor.pages = PagedBuffer();
        cursor.indices = nullptr;
        cursor.end = 0;
        cursor.scene = RenderNodeSceneInfo();
        cursor.deferred.resize_uninitialized(0);
        cursor.context = nullptr;
    }
    // Must end up empty: PrepareRenderNodes takes a fence with a group as proof that its jobs were
    // scheduled.
    preparation->fence = JobFence();
    for (JobBatchRange& range : preparation->ranges)
        range = JobBatchRange();
    preparation->flags = RenderNodePrepareFlags::kNone;
    for (void*& state : preparation->jobStates)
        state = nullptr;
    preparation->lightProbeContext = LightProbeContext();
    RenderNodePreparation* expected = nullptr;
    KeptPreparation* kept = s_KeptPreparation.Get();
    // Goes last, because another thread may take the preparation as soon as it is in the slot. If
    // the slot is gone or already filled, the preparation is deleted instead.
    if (kept == nullptr || !kept->spare.compare_exchange_strong(expected, preparation))
        DeleteWithLabel(preparation, kMemRenderer);
}

// The projectors asked for: the render manager's set, when the preparation appends projectors.
int32_t ProjectorCount(RenderNodePrepareFlags flags)
{
    if (!HasFlag(flags, RenderNodePrepareFlags::kAppendProjectors))
        return 0;
    // The clamp keeps the conversion to a signed 32-bit count from overflowing.
    return static_cast<int32_t>(std::min<size_t>(GetRenderManager().GetProjectors().size(), INT32_MAX / 2));
}
} // namespace

RenderNodeQueue::RenderNodeQueue(MemLabelId label) : m_Nodes(label), m_Fences(kMemDynamicArray)
{
    PagedAllocatorInit(m_PageAllocator, "RenderNodeQueue", label);
}

RenderNodeQueue::~RenderNodeQueue()
{
    // Waits for outstanding fences and releases what the nodes hold while the members are still
    // alive.
    RenderNodeQueueClear(*this, false);
    m_Fences.clear();
}

// The order matters: first wait for jobs that may still use the nodes, then clean up each node and
// release its references, and only then free the pages, which can hold data the cleanup reads. The
// prepared count is not touched.
void RenderNodeQueueClear(RenderNodeQueue& queue, bool keepMemory)
{
    RenderNodeQueueSyncFences(queue);
    RenderNode* nodes = queue.m_Nodes.data();
    const size_t count = queue.m_Nodes.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (nodes[i].cleanup != nullptr)
            nodes[i].cleanup(nodes, static_cast<int32_t>(i));
        RenderNodeReleaseReferences(nodes[i]);
    }
    if (keepMemory)
        queue.m_Nodes.resize_uninitialized(0);
    else
        queue.m_Nodes.clear();
    // A page limit of 0 frees every page even when the caller wants to keep memory.
    if (keepMemory && queue.m_KeptPageLimit != 0)
        PageAllocatorFreeAllKeeping(queue.m_PageAllocator, queue.m_KeptPageLimit);
    else
        PageAllocatorFreeAll(queue.m_PageAllocator);
}

void* RenderNodeQueueAllocateData(PagedBuffer& pages, size_t bytes)
{
    // Rounds the size up to a multiple of 4: 5 bytes become 8, 8 stay 8 and 0 stays 0.
    return RenderNodePagesAllocate(pages, (bytes + 3) & ~size_t(3));
}

void RenderNodeQueueAddFence(RenderNodeQueue& queue, const JobFence& fence)
{
    // The list's capacity doubles, starting at 1.
    queue.m_Fences.push_back(fence);
}

void RenderNodeQueueSyncFences(RenderNodeQueue& queue)
{
    // Entries without a group have nothing to wait for. The list is emptied afterwards, so no
    // fence is waited on twice.
    for (JobFence& fence : queue.m_Fences)
        if (fence.group != nullptr)
            SyncFence(fence);
    queue.m_Fences.resize_uninitialized(0);
}

// No bounds test here: call it once RenderNodeCursorRenderer has answered non-null for the same
// position.
const RegistryNode& RenderNodeCursorSceneNode(const RenderNodeCursor& cursor)
{
    return cursor.scene.nodes[cursor.indices[cursor.position]];
}

BaseRenderer* RenderNodeCursorRenderer(const RenderNodeCursor& cursor)
{
    const int32_t index = cursor.indices[cursor.position];
    if (index < 0 || static_cast<size_t>(index) >= cursor.scene.nodeCount)
        return nullptr;
    return cursor.scene.nodes[index].renderer;
}

// Needs a position before cursor.end and always answers at least position + 1. For kinds 2, 2, 5
// starting at the first, it answers the index of the 5. The run stops at cursor.end, so it never
// reaches into another job's range.
int32_t RenderNodeCursorRunEnd(const RenderNodeCursor& cursor)
{
    const uint32_t kind = RendererKindAt(cursor, cursor.position);
    int32_t end = cursor.position + 1;
    while (end < cursor.end && RendererKindAt(cursor, end) == kind)
        ++end;
    return end;
}

// Null for a type outside the table and for one that registered no create function.
void* RenderNodeCursorJobState(const RenderNodeCursor& cursor, RendererType type)
{
    const uint32_t kind = static_cast<uint32_t>(type);
    return kind < static_cast<uint32_t>(kRendererTypeTableSize) ? cursor.context->jobStates[kind] : nullptr;
}

const LightProbeContext* RenderNodeCursorLightProbeContext(const RenderNodeCursor& cursor)
{
    return &cursor.context->lightProbeContext;
}

bool RenderNodeCursorFillsProbeData(const RenderNodeCursor& cursor)
{
    return HasFlag(cursor.context->flags, RenderNodePrepareFlags::kFillProbeData);
}

const RenderNodeLODData& RenderNodeCursorLODData(const RenderNodeCursor& cursor)
{
    return cursor.context->visible.lodData;
}

RenderNodeQueue& RenderNodeCursorQueue(const RenderNodeCursor& cursor)
{
    return *cursor.context->queue;
}

bool RegisterRendererTypeCallbacks(RendererType type, RenderNodeCallback mainThread, RenderNodeCallback job,
                                   RenderNodeCreateJobStateFunc createJobState,
                                   RenderNodeDestroyJobStateFunc destroyJobState)
{
    const uint32_t kind = static_cast<uint32_t>(type);
    // Both callbacks or neither: BuildJobCallbacks ignores a job callback that has no main-thread
    // partner. Passing null for both puts the type back on the default pair.
    if (kind >= static_cast<uint32_t>(kRendererTypeTableSize) || (mainThread == nullptr) != (job == nullptr))
    {
        ErrorStringMsg("RegisterRendererTypeCallbacks: renderer type %u needs both node callbacks or none",
                       kind);
        return false;
    }
    g_TypeCallbacks[kind] = RendererTypeCallbacks{createJobState, destroyJobState, mainThread, job};
    return true;
}

void DeferRenderNode(RenderNodeCursor& cursor)
{
    // Stores where the renderer is listed, not a pointer to it; FinishRenderNodes looks it up
    // again through the same visible lists. Each job appends to its own cursor, so no lock is
    // needed.
    cursor.deferred.push_back(RenderNodeDeferredEntry{cursor.list, cursor.position});
}

void DefaultDeferRenderNodes(RenderNodeCursor& cursor)
{
    const int32_t end = RenderNodeCursorRunEnd(cursor);
    // The renderer test comes first because it also checks the index that
    // RenderNodeCursorSceneNode uses unchecked. Nodes waiting to be removed are dropped here and
    // never reach the main thread.
    for (; cursor.position < end; ++cursor.position)
        if (RenderNodeCursorRenderer(cursor) != nullptr &&
            !RegistryNodeIsPendingRemoval(RenderNodeCursorSceneNode(cursor)))
            DeferRenderNode(cursor);
}

// Answers 0 when the node is in no LOD group, when its fade mode is 0 or when culling supplied no
// fade function.
float RenderNodeLODFadeOf(const RenderNodeLODData& lod, const RegistryNode& sceneNode)
{
    const uint32_t group = sceneNode.flags & kRegistryNodeLODIndexMask;
    if (group == 0 || RegistryNodeLODFadeMode(sceneNode) == 0 || lod.computeLODFade == nullptr)
        return 0.0f;
    return lod.computeLODFade(lod.data, sceneNode.lodGroupIndex, group, uint8_t(sceneNode.lodFadeMode));
}

// The fallback on the main thread: each renderer writes its own node through AddAsRenderNode.
// Skipped renderers still advance the position, so the run always ends.
void DefaultAddRenderNodes(RenderNodeCursor& cursor)
{
    const int32_t end = RenderNodeCursorRunEnd(cursor);
    RenderNodeQueue& queue = *cursor.context->queue;
    const RenderNodeLODData& lod = cursor.context->visible.lodData;
    for (; cursor.position < end; ++cursor.position)
    {
        BaseRenderer* renderer = RenderNodeCursorRenderer(cursor);
        if (renderer == nullptr)
            continue;
        if (static_cast<size_t>(cursor.writeIndex) >= queue.m_Nodes.size())
        {
            ErrorString("Render node queue: more nodes than visible renderers; the renderer is skipped");
            continue;
        }
        RenderNodeSetup setup;
        setup.lodFade = RenderNodeLODFadeOf(lod, RenderNodeCursorSceneNode(cursor));
        setup.nodeIndex = cursor.writeIndex;
        setup.pages = &cursor.pages;
        setup.lightProbeContext = &cursor.context->lightProbeContext;
        const int32_t written = renderer->AddAsRenderNode(queue, setup);
        // A negative answer means no node was written, so the slot is offered to the next
        // renderer. If the node went to slot 7, the next one goes to slot 8.
        if (written >= 0)
            cursor.writeIndex = written + 1;
    }
}

int RenderNodeJobCount(size_t count)
{
    return ComputeJobBatchCountForWorkers(count, kRenderNodeMinRenderersPerJob);
}

// Starts the work and returns without waiting when jobs are available. A non-null result must be
// passed to FinishRenderNodes, which is where it is released.
RenderNodePreparation* PrepareRenderNodes(RenderNodeQueue& queue, const RenderNodeCullingOutput& visible,
                                          RenderNodePrepareFlags flags, JobFence dependency)
{
    // The nodes' reflection-probe selection reads the anchors' cached positions.
    ProbeAnchorUpdateAll();
    size_t total = 0;
    for (const RenderNodeVisibleList& list : visible.lists)
        total += list.size;
    // Returns before the queue is touched, so nodes from an earlier preparation stay in it.
    if (total == 0)
        return nullptr;
    const int32_t extra = ProjectorCount(flags);
    // Write indices are signed 32-bit values, so the slots for renderers and projectors together
    // must fit into one.
    if (total + static_cast<size_t>(extra) > static_cast<size_t>(INT32_MAX))
    {
        ErrorStringMsg("PrepareRenderNodes: %zu visible renderers are more than a queue holds", total);
        return nullptr;
    }
    // Nodes still held would lose their references when overwritten: release them first.
    const int32_t preparedBefore = queue.m_PreparedCount;
    if (!queue.m_Nodes.empty())
        RenderNodeQueueClear(queue, true);
    if (!queue.m_Nodes.resize_uninitialized(total + static_cast<size_t>(extra)))
        return nullptr;

    RenderNodePreparation* preparation = TakePreparation();
    if (preparation == nullptr)
        return nullptr;
    // Created here on the calling thread before any job starts, so job callbacks find their state
    // ready.
    for (int i = 0; i < kRendererTypeTableSize; ++i)
        if (g_TypeCallbacks[i].createJobState != nullptr)
            preparation->jobStates[i] = g_TypeCallbacks[i].createJobState();
    preparation->queue = &queue;
    // Taken before the jobs start, because CombineRenderNodes overwrites the queue's count;
    // FinishRenderNodes compares against this value.
    preparation->preparedCountAtStart = preparedBefore;
    // The cursors read indices and scene nodes through this until FinishRenderNodes is done, so
    // the arrays behind the culling output must stay valid that long.
    preparation->visible = visible;
    preparation->flags = flags;
    if (HasFlag(flags, RenderNodePrepareFlags::kFillProbeData))
        LightProbeContextInit(preparation->lightProbeContext, GetCurrentLightProbes());
    preparation->jobCount = FillJobBatchRanges(preparation->ranges, total, RenderNodeJobCount(total));
    for (int j = 0; j < preparation->jobCount; ++j)
    {
        RenderNodeCursor& cursor = preparation->cursors[j];
        cursor.nodes = queue.m_Nodes.data();
        // Writing starts at the range's own start. As long as a callback writes at most one node
        // per renderer, a job stays within its slice and jobs need no lock between them.
        cursor.writeIndex = static_cast<int32_t>(preparation->ranges[j].start);
        cursor.pages = PagedBuffer();
        cursor.pages.m_Allocator = &queue.m_PageAllocator;
        cursor.context = preparation;
    }

    if (GetJobQueue() != nullptr)
    {
        JobBatchDispatcher dispatcher;
        JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNoDefaultDependency, kJobBatchNeverAutoSubmit);
        JobBatchDispatcherScheduleJob(dispatcher, preparation->fence, &RenderNodeJob, preparation,
                                      static_cast<unsigned>(preparation->jobCount), &CombineRenderNodes,
                                      dependency);
        JobBatchDispatcherKick(dispatcher);
        JobBatchDispatcherTeardown(dispatcher);
    }
    // Without a job queue, or when the jobs could not be scheduled, they run here and now.
    if (preparation->fence.group == nullptr)
    {
        // Running inline skips the scheduler, so the dependency has to be waited for by hand
        // before any range is read.
        SyncFence(dependency);
        for (int j = 0; j < preparation->jobCount; ++j)
            RenderNodeJob(preparation, static_cast<unsigned>(j));
        CombineRenderNodes(preparation);
    }
    return preparation;
}

bool FinishRenderNodes(RenderNodePreparation* preparation)
{
    if (preparation == nullptr)
        return false;
    // Everything below relies on the jobs and the combine step being over: the prepared count, the
    // deferred lists and the write indices.
    SyncFence(preparation->fence);
    RenderNodeQueue& queue = *preparation->queue;
    RenderNodeCallback callbacks[kRendererTypeTableSize];
    BuildMainThreadCallbacks(callbacks);
    int32_t count = queue.m_PreparedCount;
    for (int j = 0; j < preparation->jobCount; ++j)
    {
        RenderNodeCursor& cursor = preparation->cursors[j];
        // Each cursor goes on where the previous one stopped, so the deferred nodes follow the
        // jobs' nodes without gaps, job by job.
        cursor.writeIndex = count;
        for (const RenderNodeDeferredEntry& entry : cursor.deferred)
        {
            PointCursorAtList(cursor, *preparation, entry.list);
            cursor.position = entry.position;
            // A window of one renderer: the next position in the list may have been handled by the
            // job already, and a longer run would add it twice.
            cursor.end = entry.position + 1;
            RunCallbacks(cursor, callbacks, &DefaultAddRenderNodes);
        }
        count = cursor.writeIndex;
    }
    queue.m_PreparedCount = count;
    queue.m_ProjectorCount = 0;
    // Cuts off the slots that renderers without a node and the projector reserve left unused;
    // these were never initialised, and RenderNodeQueueClear would otherwise read them.
    queue.m_Nodes.resize_uninitialized(static_cast<size_t>(queue.m_PreparedCount));
    if (ProjectorCount(preparation->flags) > 0)
    {
        // Each projector of the set may add its receivers' node after the prepared ones.
        const std::vector<Projector*>& projectors = GetRenderManager().GetProjectors();
        AddProjectorNodes(queue, preparation->cursors[0].pages, projectors.data(), projectors.size());
    }
    // Compares counts and not contents: if 40 nodes were prepared before and 40 are here now, the
    // answer is false even when they belong to other renderers.
    const bool changed = static_cast<int32_t>(queue.m_Nodes.size()) != preparation->preparedCountAtStart;
    DestroyPreparation(preparation);
    return changed;
}

// Prepares and finishes in one call with no dependency. When there is nothing to prepare, the null
// preparation makes it answer false.
bool PrepareRenderNodesNow(const RenderNodeCullingOutput& visible, RenderNodePrepareFlags flags,
                           RenderNodeQueue& queue)
{
    return FinishRenderNodes(PrepareRenderNodes(queue, visible, flags, JobFence()));
}
