/*
 * Runs the scene culling jobs on small synthetic node lists and checks which indices come out, in
 * what order, and how the work was split into batches. A NodeSet owns the nodes, bounds and index
 * storage that the job input and output merely point into, so it has to outlive the jobs. Tests
 * schedule, sync the fence, and only then read the output or what the callbacks recorded. Plane
 * results are compared with a serial loop over the same nodes. The occlusion tests install a fake
 * module through a global setter and clear it again at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneCullingJobs.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
// A non-null address with no object behind it: the visibility checks want a renderer that is not
// null, and nothing may dereference this one.
BaseRenderer* const kLive = reinterpret_cast<BaseRenderer*>(uintptr_t(0x1000));

// n nodes in a row along x, every third one outside the plane x <= limit.
struct NodeSet
{
    // With spacing 1 the x positions run 0, 1, 1000002, 3, 4, 1000005: nodes with i % 3 == 2 lie
    // beyond the limits used here, the others ascend.
    explicit NodeSet(size_t n, float spacing = 1.0f)
    {
        nodes.resize(n);
        bounds.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            nodes[i].renderer = kLive;
            const float x = float(i) * spacing + (i % 3 == 2 ? 1.0e6f : 0.0f);
            bounds[i] = AABB(Vector3f(x, 0, 0), Vector3f(0.25f, 0.25f, 0.25f));
        }
        // The fill value is no valid index in these sets, so a slot that was counted but not
        // written shows up in the comparison.
        storage.assign(n, 0xFFFFFFFFu);
    }
    // Both views borrow the vectors' memory, so resizing a vector would leave them dangling. The
    // output starts empty with room for all nodes.
    CullingNodeList List() const { return CullingNodeList{nodes.data(), bounds.data(), nodes.size()}; }
    VisibleIndexList Output() { return VisibleIndexList{storage.data(), 0, storage.size()}; }
    std::vector<RegistryNode> nodes;
    std::vector<AABB> bounds;
    std::vector<uint32_t> storage;
};

// Keeps boxes that reach x <= limit. The plane value is limit - x plus the box's extent: with
// limit 1000 and extent 0.25, a center at 1000.25 gives 0 and passes, one at 1000.5 fails.
SceneCullingParameters HalfSpace(float limit)
{
    SceneCullingParameters parameters;
    parameters.cullingPlanes[0] = Plane(-1, 0, 0, limit);
    parameters.cullingPlaneCount = 1;
    return parameters;
}

// Batch sizes the custom cull callback saw, per list.
struct BatchLog
{
    std::mutex mutex;
    std::vector<std::pair<int, size_t>> batches; // (list, range length)
    // Called from the jobs, possibly on several threads at once, hence the lock. A batch's list
    // has the capacity of its node range, so this gives the batch size however few nodes are
    // visible.
    static void Record(void* userData, int list, VisibleIndexList& visible)
    {
        BatchLog& log = *static_cast<BatchLog*>(userData);
        std::lock_guard<std::mutex> lock(log.mutex);
        log.batches.emplace_back(list, visible.capacity);
    }
    // Batches may finish in any order, so the sizes are sorted for comparison. This reads without
    // the lock and must be called after the fence is synced.
    std::vector<size_t> SizesOf(int list)
    {
        std::vector<size_t> out;
        for (const auto& b : batches)
            if (b.first == list)
                out.push_back(b.second);
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::vector<uint32_t> CullOnce(NodeSet& set, const SceneCullingParameters& parameters,
                               BatchLog* log = nullptr)
{
    SceneCullingInput input;
    input.lists[1] = set.List();
    if (log != nullptr)
    {
        input.customCull = &BatchLog::Record;
        input.customCullUserData = log;
    }
    SceneCullingOutput output;
    output.visible[1] = set.Output();
    JobFence fence;
    ScheduleCullListJobs(fence, JobFence(), input, parameters, output);
    // The count is final only once the jobs are done, and the jobs use the set and the log, so the
    // wait comes before the copy and the return.
    SyncFence(fence);
    return std::vector<uint32_t>(output.visible[1].indices,
                                 output.visible[1].indices + output.visible[1].count);
}

// Serial answer in ascending index order. It passes a plane count of 1, so it fits only
// single-plane parameters, and it ignores layer distances and the shadow-only filter.
std::vector<uint32_t> Expected(const NodeSet& set, const SceneCullingParameters& parameters)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < set.nodes.size(); ++i)
        if (IsRecordVisibleBase(set.nodes[i], parameters) &&
            IntersectAABBPlanes(set.bounds[i], parameters.cullingPlanes, 1))
            out.push_back(uint32_t(i));
    return out;
}

// 300 nodes: one batch with one worker, two of 150 with two and with four.
TEST(SceneCullingJobs, ThreeHundredNodesSplitByWorkers)
{
    // With four workers there are still two batches: here the node count is the limit, not the
    // worker count.
    const struct
    {
        int workers;
        std::vector<size_t> batches;
    } kCases[] = {{1, {300}}, {2, {150, 150}}, {4, {150, 150}}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.workers);
        JobSystemScope jobs(c.workers);
        NodeSet set(300);
        const SceneCullingParameters parameters = HalfSpace(1000.0f);
        BatchLog log;
        const std::vector<uint32_t> visible = CullOnce(set, parameters, &log);
        EXPECT_EQ(log.SizesOf(1), c.batches);
        EXPECT_EQ(visible, Expected(set, parameters));
        // The 100 nodes with i % 3 == 2 are far outside, and the last of the others is at x = 298,
        // well within 1000.
        EXPECT_EQ(visible.size(), 200u);
    }
}

TEST(SceneCullingJobs, WithoutAJobSystemEveryListIsOneBatch)
{
    // A job system left alive by another test would change the split, so the test stops here
    // instead of reporting misleading sizes.
    ASSERT_EQ(GetJobQueue(), nullptr);
    NodeSet set(3000);
    // The limit falls inside the row: node 1999 is the last visible one, as 2000 is one of the far
    // nodes and 2001 lies past the plane.
    const SceneCullingParameters parameters = HalfSpace(2000.0f);
    BatchLog log;
    EXPECT_EQ(CullOnce(set, parameters, &log), Expected(set, parameters));
    EXPECT_EQ(log.SizesOf(1), (std::vector<size_t>{3000}));
    JobBatchRange ranges[kJobMaxBatchCount];
    EXPECT_EQ(ConfigureCullListBatches(ranges, 2, 3000, false), 1);
    // An empty list makes no batch at all, not one batch of length zero.
    EXPECT_EQ(ConfigureCullListBatches(ranges, 2, 0, false), 0);
}

// With four workers a list of 3000 is split into four batches of 750 (fewer than 3000 / 256 and 16):
// every list but the static one under occlusion, which stays whole for the query.
TEST(SceneCullingJobs, TheStaticListUnderOcclusionStaysOneBatch)
{
    JobSystemScope jobs(4);
    const struct
    {
        int list;
        bool occlusion;
        std::vector<uint32_t> sizes;
    } kCases[] = {
        {0, true, {3000}},
        {0, false, {750, 750, 750, 750}},
        {1, true, {750, 750, 750, 750}},
        {4, true, {750, 750, 750, 750}},
    };
    for (const auto& c : kCases)
    {
        JobBatchRange ranges[kJobMaxBatchCount];
        const int count = ConfigureCullListBatches(ranges, c.list, 3000, c.occlusion);
        std::vector<uint32_t> sizes;
        // Running end of the previous batch: a range has to start where the last one stopped, so
        // that no node is skipped or culled twice.
        uint32_t next = 0;
        for (int b = 0; b < count; ++b)
        {
            EXPECT_EQ(ranges[b].start, next) << c.list << " " << c.occlusion;
            next += ranges[b].count;
            sizes.push_back(ranges[b].count);
        }
        EXPECT_EQ(sizes, c.sizes) << c.list << " " << c.occlusion;
    }
}

// The same visible set, in order, at 1, 2, 4 and 8 workers; the batches never exceed 16.
TEST(SceneCullingJobs, TheVisibleSetIsTheSameAtEveryWorkerCount)
{
    // At spacing 0.5 node 6000 sits at x = 3000 and is the last one kept. Without the 2000 far
    // nodes before it, 4001 of the 10000 are visible.
    NodeSet set(10000, 0.5f);
    const SceneCullingParameters parameters = HalfSpace(3000.0f);
    const std::vector<uint32_t> expected = Expected(set, parameters);
    ASSERT_GT(expected.size(), 1000u);
    ASSERT_LT(expected.size(), set.nodes.size());
    for (int workers : {1, 2, 4, 8})
    {
        SCOPED_TRACE(workers);
        JobSystemScope jobs(workers);
        BatchLog log;
        EXPECT_EQ(CullOnce(set, parameters, &log), expected);
        // 10000 nodes are enough for the worker count to set the number of batches.
        EXPECT_EQ(log.SizesOf(1).size(), size_t(std::min(workers, 16)));
    }
}

TEST(SceneCullingJobs, EveryNonEmptyListIsCulledIntoItsOwnOutput)
{
    JobSystemScope jobs(2);
    NodeSet a(600), b(10);
    SceneCullingInput input;
    input.lists[0] = a.List();
    input.lists[3] = b.List();
    EXPECT_EQ(CountNonEmptyNodeLists(input.lists), 2);
    SceneCullingOutput output;
    output.visible[0] = a.Output();
    output.visible[3] = b.Output();
    // List 2 gets neither nodes nor index storage, only a stale count that a reader would take for
    // seven visible nodes.
    output.visible[2].count = 7; // an empty list's output is emptied
    const SceneCullingParameters parameters = HalfSpace(1000.0f);
    JobFence fence;
    // One fence covers both lists, so a single sync is enough before reading either output.
    ScheduleCullListJobs(fence, JobFence(), input, parameters, output);
    SyncFence(fence);
    EXPECT_EQ(
        std::vector<uint32_t>(output.visible[0].indices, output.visible[0].indices + output.visible[0].count),
        Expected(a, parameters));
    EXPECT_EQ(
        std::vector<uint32_t>(output.visible[3].indices, output.visible[3].indices + output.visible[3].count),
        Expected(b, parameters));
    EXPECT_EQ(output.visible[2].count, 0u);
}

TEST(SceneCullingJobs, MergeSortedIndicesAppendsAndSorts)
{
    uint32_t storage[8] = {1, 4, 9};
    uint32_t more[3] = {5, 0, 12};
    // Three of eight slots are in use, so three more fit. The second list is not sorted, so
    // merging two sorted runs would not give the expected order.
    VisibleIndexList destination{storage, 3, 8};
    MergeSortedIndices(destination, VisibleIndexList{more, 3, 3});
    EXPECT_EQ(std::vector<uint32_t>(storage, storage + destination.count),
              (std::vector<uint32_t>{0, 1, 4, 5, 9, 12}));
}

// A fake occlusion module: list 0's visibility is its static result; other lists drop odd nodes;
// query parts report what the test set.
struct FakeOcclusion
{
    static inline int s_Dummy = 0;
    // The counters are atomic because the callbacks can run on job threads. Being static, they
    // keep counting across tests until one resets them.
    static inline std::atomic<int> s_Clones{0};
    static inline std::atomic<int> s_Releases{0};
    static inline std::atomic<int> s_Merges{0};
    // The part that reports failure; -1 matches none. It is a plain int, so it has to be set
    // before the jobs are scheduled.
    static inline int s_FailingPart = -1;
    static inline std::atomic<int> s_Parts{0}; // every part writes it
    static void* Acquire(void*) { return &s_Dummy; }
    static void* Clone(void*)
    {
        ++s_Clones;
        return &s_Dummy;
    }
    static void Release(void*) { ++s_Releases; }
    // Filters in place: kept never runs ahead of i, so no index is overwritten before it is read,
    // and the survivors keep their order.
    static void CullList(void*, const RegistryNode*, const AABB*, VisibleIndexList& list)
    {
        size_t kept = 0;
        for (size_t i = 0; i < list.count; ++i)
            if (list.indices[i] % 2 == 0)
                list.indices[kept++] = list.indices[i];
        list.count = kept;
    }
    // Nodes 5 and 8 both have i % 3 == 2 and lie far outside the plane, so finding them in the
    // output shows that list 0 took no plane test.
    static void BuildStatic(void*, const CullingNodeList&, VisibleIndexList& out)
    {
        out.indices[out.count++] = 5;
        out.indices[out.count++] = 8; // outside the planes: the query alone decides
    }
    static int32_t QueryPart(void*, int part, int partCount)
    {
        s_Parts = partCount;
        return part == s_FailingPart ? 1 : 0;
    }
    static void Merge(void*, void* const*, int) { ++s_Merges; }
    // Filled by position, so the order has to match the members of the interface struct.
    static inline const SceneOcclusionInterface kInterface = {&Acquire,     &Clone,     &Release, &CullList,
                                                              &BuildStatic, &QueryPart, &Merge};
};

TEST(SceneCullingJobs, WithOcclusionListZeroComesFromTheQuery)
{
    // Installed before scheduling and removed only after the sync, so that the jobs find the
    // module for as long as they run.
    SetSceneOcclusionInterface(&FakeOcclusion::kInterface);
    JobSystemScope jobs(4);
    NodeSet statics(600), dynamics(12);
    dynamics.nodes[5].occlusionTest = 0; // kept out of occlusion: plane-tested (far: culled)
    dynamics.nodes[7].occlusionTest = 0; // odd, but not occlusion-tested: kept
    SceneCullingInput input;
    input.useOcclusion = true;
    input.lists[0] = statics.List();
    input.lists[1] = dynamics.List();
    BatchLog log;
    input.customCull = &BatchLog::Record;
    input.customCullUserData = &log;
    SceneCullingOutput output;
    output.visible[0] = statics.Output();
    output.visible[1] = dynamics.Output();
    const SceneCullingParameters parameters = HalfSpace(1000.0f);
    JobFence fence;
    ScheduleCullListJobs(fence, JobFence(), input, parameters, output);
    SyncFence(fence);
    SetSceneOcclusionInterface(nullptr);
    EXPECT_EQ(
        std::vector<uint32_t>(output.visible[0].indices, output.visible[0].indices + output.visible[0].count),
        (std::vector<uint32_t>{5, 8}));
    EXPECT_TRUE(log.SizesOf(0).empty()); // no per-batch work for list 0
    // Dynamic: the occlusion test alone decides for the tested nodes (the even ones survive, far 2
    // and 8 too); 5 and 7 skip it and take the plane test (far 5 fails); the result is ascending.
    EXPECT_EQ(
        std::vector<uint32_t>(output.visible[1].indices, output.visible[1].indices + output.visible[1].count),
        (std::vector<uint32_t>{0, 2, 4, 6, 7, 8, 10}));
    EXPECT_EQ(log.SizesOf(1), (std::vector<size_t>{12}));
}

// Counts the indices of shadow-only nodes a custom cull callback is handed.
struct ShadowOnlySeen
{
    const RegistryNode* nodes = nullptr;
    std::atomic<size_t> seen{0};
    std::atomic<size_t> batches{0};
    // The indices address the full node array in any batch, so the lookup needs no offset. The
    // counters are atomic because batches may run at the same time.
    static void Check(void* userData, int, VisibleIndexList& visible)
    {
        ShadowOnlySeen& self = *static_cast<ShadowOnlySeen*>(userData);
        ++self.batches;
        for (size_t i = 0; i < visible.count; ++i)
            if (GetNodeShadowCastingMode(self.nodes[visible.indices[i]]) == kShadowCastingShadowsOnly)
                ++self.seen;
    }
};

// The final filter of every batch drops the nodes that only cast shadows, whatever the worker count
// and whether the list goes through occlusion; casting modes 0 to 2 stay; the custom cull callback
// runs after it.
TEST(SceneCullingJobs, TheFinalFilterDropsShadowOnlyNodes)
{
    SetSceneOcclusionInterface(&FakeOcclusion::kInterface);
    const struct
    {
        int workers;
        bool occlusion;
    } kCases[] = {{0, false}, {1, false}, {2, false}, {4, false}, {2, true}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, occlusion " << c.occlusion);
        // Zero workers means no job system at all, so the filter is also checked without a queue.
        std::unique_ptr<JobSystemScope> jobs(c.workers > 0 ? new JobSystemScope(c.workers) : nullptr);
        NodeSet set(600);
        // Modes go to pairs of nodes so that some shadow-only ones are even, such as 6 (6 / 2 % 4
        // = 3). With i % 4 they would all be odd, and under occlusion the fake module would drop
        // them by itself.
        for (size_t i = 0; i < set.nodes.size(); ++i)
            set.nodes[i].flags |= uint32_t(i / 2 % 4) << kRegistryNodeCastShadowsShift; // 0, 0, 1, 1, ...
        const SceneCullingParameters parameters = HalfSpace(1000.0f);
        ShadowOnlySeen seen;
        seen.nodes = set.nodes.data();
        SceneCullingInput input;
        input.useOcclusion = c.occlusion;
        input.lists[2] = set.List();
        input.customCull = &ShadowOnlySeen::Check;
        input.customCullUserData = &seen;
        SceneCullingOutput output;
        output.visible[2] = set.Output();
        JobFence fence;
        ScheduleCullListJobs(fence, JobFence(), input, parameters, output);
        SyncFence(fence);
        // With occlusion the fake module alone decides (odd nodes go), without it the plane.
        std::vector<uint32_t> expected;
        // Of the 600 nodes 450 are not shadow-only. The plane leaves two thirds of them, 300; the
        // fake module leaves the even half, 225.
        const std::vector<uint32_t> planeVisible = Expected(set, parameters);
        for (uint32_t i = 0; i < set.nodes.size(); ++i)
            if (i / 2 % 4 != 3 &&
                (c.occlusion ? i % 2 == 0
                             : std::find(planeVisible.begin(), planeVisible.end(), i) != planeVisible.end()))
                expected.push_back(i);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(std::vector<uint32_t>(output.visible[2].indices,
                                        output.visible[2].indices + output.visible[2].count),
                  expected);
        // Without this check, a callback that never ran would pass too, as it also leaves seen at
        // zero.
        EXPECT_GT(seen.batches.load(), 0u);
        EXPECT_EQ(seen.seen.load(), 0u);
    }
    SetSceneOcclusionInterface(nullptr);
}

TEST(SceneCullingJobs, OcclusionQueryPartsAndAFailingPart)
{
    SetSceneOcclusionInterface(&FakeOcclusion::kInterface);
    // Two workers run one part, three and four run six, and singlePart brings it back to one. The
    // failing cases cover one part of several and the sole part without a job system.
    const struct
    {
        int workers;
        bool singlePart;
        int failing;
        int parts;
        bool usable;
    } kCases[] = {
        {2, false, -1, 1, true}, {3, false, -1, 6, true}, {4, true, -1, 1, true},
        {4, false, 3, 6, false}, {0, false, 0, 1, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, failing " << c.failing);
        std::unique_ptr<JobSystemScope> jobs(c.workers > 0 ? new JobSystemScope(c.workers) : nullptr);
        // The static counters still hold the calls of earlier cases and tests.
        FakeOcclusion::s_Clones = 0;
        FakeOcclusion::s_Releases = 0;
        FakeOcclusion::s_Merges = 0;
        FakeOcclusion::s_FailingPart = c.failing;
        OcclusionQueryParameters parameters{&FakeOcclusion::s_Dummy, c.singlePart};
        OcclusionVisibilityOutput output;
        JobFence fence;
        ScheduleOcclusionQueryJobs(fence, parameters, output);
        SyncFence(fence);
        EXPECT_EQ(FakeOcclusion::s_Parts.load(), c.parts);
        EXPECT_EQ(output.usable, c.usable);
        // A single part goes through Merge too, while one failing part of six prevents the merge.
        EXPECT_EQ(FakeOcclusion::s_Merges.load(), c.usable ? 1 : 0);
        // One part works without a clone, so six parts make five. The releases must match even
        // when a part fails, or clones would leak.
        EXPECT_EQ(FakeOcclusion::s_Clones.load(), c.parts - 1);
        EXPECT_EQ(FakeOcclusion::s_Releases.load(), c.parts - 1);
    }
    SetSceneOcclusionInterface(nullptr);
}
} // namespace
