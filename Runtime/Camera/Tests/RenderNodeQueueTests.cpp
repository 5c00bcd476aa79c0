// Preparing render nodes from visible lists: the split into jobs at several worker counts, the
// per-kind callbacks and the defaults, deferral to the main thread, compaction of short jobs,
// dropped nodes, clearing, fences. Every result is read after FinishRenderNodes has completed the
// jobs, so nothing depends on the order in which the workers run.
#include "Runtime/Camera/RenderNodeQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/AllocationCounter.h"
#include "Tests/LogCapture.h"

namespace
{
// The job-side node callback registered for mesh renderers in these tests: writes one node per
// renderer of the run with the renderer's tag (none when the renderer refuses or is marked for
// removal), and notes the cursor (one per job) and the thread it ran on.
std::mutex g_SeenLock;
// Job callbacks on several workers insert here, so every insert in a callback is made under
// g_SeenLock. The set holds addresses for counting and never dereferences them; a cursor that
// serves several runs of meshes still counts once, so the size is the number of jobs that met a
// mesh.
std::set<const RenderNodeCursor*> g_SeenCursors;
// Written without a lock: the main-thread callback is expected on the thread that finishes the
// preparation, and the tests compare this set with that one thread or with the empty set.
std::set<std::thread::id> g_MainCallbackThreads;

// Handles one run, that is, the neighbouring renderers that share the kind of the one under the
// cursor. For mesh, mesh, sprite it writes two nodes and returns with the position on the sprite,
// so that the sprite can go to its own kind's handling.
void WriteRun(RenderNodeCursor& cursor)
{
    // The first renderer is read without a null check, so the cursor must stand on an existing
    // renderer when the callback is entered.
    const RendererType kind = RenderNodeCursorRenderer(cursor)->GetRendererType();
    while (cursor.position < cursor.end)
    {
        // A null renderer or another kind ends the run before the position moves, which leaves
        // that entry to the caller.
        BaseRenderer* renderer = RenderNodeCursorRenderer(cursor);
        if (renderer == nullptr || renderer->GetRendererType() != kind)
            break;
        // Renderers marked for removal get no node, as with the default callbacks.
        if (!RegistryNodeIsPendingRemoval(RenderNodeCursorSceneNode(cursor)))
        {
            // The setup carries the slot to fill and a pointer to the cursor's own page buffer.
            // Page memory taken by one renderer therefore moves the buffer on for the next one in
            // the same job.
            RenderNodeSetup setup;
            setup.nodeIndex = cursor.writeIndex;
            setup.pages = &cursor.pages;
            const int32_t written = renderer->AddAsRenderNode(RenderNodeCursorQueue(cursor), setup);
            // The write index moves only past a node that was really written. After a -1 the next
            // renderer reuses the slot, so a job of 100 renderers with ten refusals ends at write
            // index 90 with no holes among its nodes.
            if (written >= 0)
                cursor.writeIndex = written + 1;
        }
        // The position moves for refused and pending-removal renderers too, otherwise the loop
        // would stay on them. Position counts the renderers read, the write index the nodes made.
        ++cursor.position;
    }
}

void MeshJobCallback(RenderNodeCursor& cursor)
{
    {
        // The lock covers just the note. It is released before WriteRun, so the jobs still fill
        // their nodes at the same time.
        std::lock_guard<std::mutex> lock(g_SeenLock);
        g_SeenCursors.insert(&cursor);
    }
    WriteRun(cursor);
}

void MeshMainCallback(RenderNodeCursor& cursor)
{
    g_MainCallbackThreads.insert(std::this_thread::get_id());
    WriteRun(cursor);
}

// The job system starts only in tests that call StartJobs; the others prepare without one. Queues
// are locals of the test bodies, so they are gone before TearDown stops the workers, while the
// renderers and scene nodes they point to live on in the fixture.
class RenderNodeQueueTest : public ::testing::Test
{
protected:
    // The notes are emptied at the end of each test, so that no test ends holding their memory.
    void TearDown() override
    {
        g_SeenCursors.clear();
        g_MainCallbackThreads.clear();
        // The callback table outlives a test. Passing null for both node callbacks puts a kind
        // back on the default path, so no later test runs this one's callbacks.
        for (int kind = 0; kind < kRendererTypeTableSize; ++kind)
            RegisterRendererTypeCallbacks(static_cast<RendererType>(kind), nullptr, nullptr, nullptr,
                                          nullptr);
        // The fallback setter takes no reference of its own, as the counts in the tests below
        // show, so the global pointer has to be reset before a later test could use a record that
        // is gone.
        SetRenderNodeFallbackMaterialData(nullptr);
        if (jobs)
        {
            JobSystemStop();
            JobSystemDestroy();
        }
    }
    // The flag makes TearDown stop and destroy the job system even when the test leaves early
    // through a failed ASSERT.
    void StartJobs(int workers)
    {
        JobSystemCreateWithWorkers(workers);
        jobs = true;
    }
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper, not the
    // calling test.
    static void RegisterMeshCallbacks()
    {
        ASSERT_TRUE(RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, &MeshMainCallback,
                                                  &MeshJobCallback, nullptr, nullptr));
    }
    // The returned reference stays valid while more renderers are added: when the vector grows it
    // moves the owning pointers, not the renderers. The raw pointers stored in the scene nodes
    // rely on the same thing.
    TestRenderer& NewRenderer(RendererType type, int32_t tag)
    {
        renderers.push_back(std::make_unique<TestRenderer>(type));
        renderers.back()->tag = tag;
        return *renderers.back();
    }
    // count mesh renderers tagged 0.. in list 0.
    void AddMeshRenderers(int count)
    {
        // Grows to at least one list but never shrinks, so a test that has already set up more
        // lists keeps them.
        scene.lists.resize(std::max<size_t>(scene.lists.size(), 1));
        for (int i = 0; i < count; ++i)
            scene.lists[0].push_back(scene.Add(&NewRenderer(RendererType::kMeshRenderer, i)));
    }
    // TestRenderer writes its tag as the node's instance ID, so this list shows which renderers
    // got a node and in which order the nodes lie.
    std::vector<int32_t> Tags(const RenderNodeQueue& queue) const
    {
        std::vector<int32_t> tags;
        for (size_t i = 0; i < queue.GetNodeCount(); ++i)
            tags.push_back(queue.GetNode(i).rendererInstanceID);
        return tags;
    }

    bool jobs = false;
    // Owns the renderers that the scene nodes point to. In tests that only call AddMeshRenderers
    // once, a renderer's index here is also its tag.
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    TestScene scene;
    // Raised by the destructor of a counting material record. It tells a record that is merely
    // back at one reference from one that has been destroyed.
    std::atomic<int> destroyed{0};
};
} // namespace

// A first real preparation leaves three nodes, so the later checks can tell a queue left alone
// from one that was emptied.
TEST_F(RenderNodeQueueTest, EmptyListsGiveNullAndFalseAndKeepTheNodes)
{
    RenderNodeQueue queue(kMemRenderer);
    AddMeshRenderers(3);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    ASSERT_EQ(queue.GetNodeCount(), 3u);

    TestScene empty;
    empty.lists.resize(5);
    // With nothing visible there is no preparation object, and FinishRenderNodes accepts that null
    // and answers false. Callers can pass the result on without a check.
    EXPECT_EQ(PrepareRenderNodes(queue, empty.Output(), RenderNodePrepareFlags::kNone, JobFence()), nullptr);
    EXPECT_FALSE(FinishRenderNodes(nullptr));
    EXPECT_FALSE(PrepareRenderNodesNow(empty.Output(), RenderNodePrepareFlags::kNone, queue));
    EXPECT_EQ(queue.GetNodeCount(), 3u) << "the node array keeps its size";
}

TEST_F(RenderNodeQueueTest, FinishAnswersWhetherTheNodeCountChanged)
{
    RenderNodeQueue queue(kMemRenderer);
    AddMeshRenderers(4);
    EXPECT_TRUE(PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue));
    EXPECT_EQ(queue.GetPreparedCount(), 4);
    RenderNodeQueueClear(queue, true);
    // Four nodes again, so the answer is false although the clear emptied the array in between:
    // the comparison is with the count of the preparation before, not with the array's current
    // size.
    EXPECT_FALSE(PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue));
    renderers[0]->refuseNode = true;
    // One refusal turns four nodes into three, which counts as a change.
    EXPECT_TRUE(PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue));
    EXPECT_EQ(queue.GetNodeCount(), 3u);
}

TEST_F(RenderNodeQueueTest, KindsWithoutCallbacksAreAddedOnTheMainThreadAfterTheJobNodes)
{
    StartJobs(2);
    // Only the mesh kind gets callbacks. Sprites and particle systems stay on the default path,
    // which adds them on the main thread.
    RegisterMeshCallbacks();
    // List 0: mesh, sprite, sprite, mesh; list 2: particle system, mesh.
    scene.lists.resize(3);
    scene.lists[0] = {scene.Add(&NewRenderer(RendererType::kMeshRenderer, 1)),
                      scene.Add(&NewRenderer(RendererType::kSpriteRenderer, 2)),
                      scene.Add(&NewRenderer(RendererType::kSpriteRenderer, 3)),
                      scene.Add(&NewRenderer(RendererType::kMeshRenderer, 4))};
    scene.lists[2] = {scene.Add(&NewRenderer(RendererType::kParticleSystemRenderer, 5)),
                      scene.Add(&NewRenderer(RendererType::kMeshRenderer, 6))};
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    // The meshes 1, 4 and 6 come first, in list order across the lists, and list 1 being empty
    // does not matter. The renderers put off by the jobs follow, again in list order: 2, 3, 5.
    EXPECT_EQ(Tags(queue), (std::vector<int32_t>{1, 4, 6, 2, 3, 5}));
    EXPECT_EQ(queue.GetPreparedCount(), 6);
    EXPECT_EQ(queue.GetProjectorCount(), 0);
    // One call per renderer shows that the job pass and the main-thread pass do not both handle
    // the same renderer.
    for (const auto& renderer : renderers)
        EXPECT_EQ(renderer->addCalls.load(), 1) << renderer->tag;
    EXPECT_TRUE(g_MainCallbackThreads.empty()) << "the mesh kind's nodes were all made in jobs";
}

TEST_F(RenderNodeQueueTest, DeferredRenderersOfAKindWithCallbacksUseItsMainThreadCallback)
{
    // A job callback that defers everything hands the renderers to the main-thread callback.
    const RenderNodeCallback deferAll = [](RenderNodeCursor& cursor)
    {
        // Deferring records the renderer under the cursor but does not step past it, so the
        // callback moves the position itself.
        DeferRenderNode(cursor);
        ++cursor.position;
    };
    ASSERT_TRUE(RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, &MeshMainCallback, deferAll,
                                              nullptr, nullptr));
    AddMeshRenderers(3);
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    // Going through the deferral list keeps the renderers in their visible order.
    EXPECT_EQ(Tags(queue), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(g_MainCallbackThreads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(RenderNodeQueueTest, ASceneNodeMarkedNoRenderNodeGetsNoNode)
{
    scene.lists.resize(1);
    scene.lists[0] = {scene.Add(&NewRenderer(RendererType::kSpriteRenderer, 1)),
                      scene.Add(&NewRenderer(RendererType::kSpriteRenderer, 2), kRegistryNodeNoRenderNode),
                      scene.Add(&NewRenderer(RendererType::kSpriteRenderer, 3))};
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    EXPECT_EQ(Tags(queue), (std::vector<int32_t>{1, 3}));
    // The renderer is not even asked for a node: the flag on the scene node is checked before
    // AddAsRenderNode is called, so this is not a refusal.
    EXPECT_EQ(renderers[1]->addCalls.load(), 0);
}

TEST_F(RenderNodeQueueTest, AShortFirstJobIsFilledFromTheEndOfTheThird)
{
    StartJobs(4);
    RegisterMeshCallbacks();
    AddMeshRenderers(300);
    // The indices below are worked out for three jobs of 100 renderers, so the test stops here if
    // the split is another.
    ASSERT_EQ(RenderNodeJobCount(300), 3);
    // The first job (renderers 0-99) writes 90 nodes.
    for (int i = 10; i < 20; ++i)
        renderers[size_t(i)]->refuseNode = true;
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    // The jobs write 90, 100 and 100 nodes. Compaction has to close the gap of ten slots at 90 to
    // 99, which leaves 290 nodes in one piece.
    ASSERT_EQ(queue.GetNodeCount(), 290u);
    EXPECT_EQ(g_SeenCursors.size(), 3u);
    const std::vector<int32_t> tags = Tags(queue);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tags[size_t(i)], i);
    // Inside the first job the nodes after the refused ones have already moved up: renderer 20
    // lies at index 10 and renderer 99 at index 89.
    for (int i = 10; i < 90; ++i)
        EXPECT_EQ(tags[size_t(i)], i + 10);
    // The gap 90-99 takes the third job's last nodes, last first.
    for (int i = 90; i < 100; ++i)
        EXPECT_EQ(tags[size_t(i)], 299 - (i - 90)) << i;
    // The second job's nodes and the rest of the third's stay in place. Only renderers 290 to 299
    // moved, so filling a gap costs ten moves here and not a shift of 200 nodes.
    for (int i = 100; i < 290; ++i)
        EXPECT_EQ(tags[size_t(i)], i) << i;
}

// The parameter is the number of workers.
class RenderNodeQueueWorkersTest : public RenderNodeQueueTest, public ::testing::WithParamInterface<int>
{
};

// 300 renderers: one job with one worker, two of 150 with two, three of 100 with four; the nodes are
// the same whatever the split.
TEST_P(RenderNodeQueueWorkersTest, ThreeHundredRenderersSplitByWorkerCount)
{
    const int workers = GetParam();
    StartJobs(workers);
    RegisterMeshCallbacks();
    AddMeshRenderers(300);
    // Four workers still give three jobs for 300 renderers, so the job count does not simply
    // follow the worker count.
    const int expectedJobs = workers == 1 ? 1 : workers == 2 ? 2 : 3;
    EXPECT_EQ(RenderNodeJobCount(300), expectedJobs);
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    EXPECT_EQ(g_SeenCursors.size(), size_t(expectedJobs));
    std::vector<int32_t> expected(300);
    for (int i = 0; i < 300; ++i)
        expected[size_t(i)] = i;
    EXPECT_EQ(Tags(queue), expected);
    // The tags alone would not show a node that points to another renderer, so the pointers are
    // compared as well.
    for (size_t i = 0; i < queue.GetNodeCount(); ++i)
        ASSERT_EQ(queue.GetNode(i).renderer, renderers[i].get());
}

// expectedJobs answers 3 for anything but one or two workers, so a value added here must fit that
// or get its own case.
INSTANTIATE_TEST_SUITE_P(Workers, RenderNodeQueueWorkersTest, ::testing::Values(1, 2, 4));

TEST_F(RenderNodeQueueTest, ClearKeepsCapacityAndReleasesEveryReferenceOnce)
{
    StartJobs(4);
    RegisterMeshCallbacks();
    // The record starts with one reference, which belongs to the test. The counts below are that
    // one plus whatever the nodes hold.
    SharedMaterialData* record = NewCountingMaterialData(&destroyed);
    SetRenderNodeFallbackMaterialData(record);
    AddMeshRenderers(300);
    // Sprites (deferred to the main thread) too, and gaps that compaction closes.
    scene.lists.resize(2);
    for (int i = 0; i < 20; ++i)
        scene.lists[1].push_back(scene.Add(&NewRenderer(RendererType::kSpriteRenderer, 1000 + i)));
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        renderers[i]->m_FallbackMaterialData = record;
        renderers[i]->materials = {11, 12}; // not loaded: the fallback record each
        // Of the 320 renderers, 46 refuse (3, 10, 17 and so on up to 318), which leaves 274 nodes.
        // The refusals are spread over all jobs and the sprites, so each part has gaps.
        renderers[i]->refuseNode = i % 7 == 3;
    }
    int cleanups = 0;
    // The cleanup is a plain function pointer, so its lambda cannot capture the local counter and
    // reaches it through this static pointer.
    static int* s_Cleanups;
    s_Cleanups = &cleanups;
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    const size_t nodes = queue.GetNodeCount();
    size_t expected = 0;
    for (const auto& renderer : renderers)
        expected += renderer->refuseNode ? 0 : 1;
    ASSERT_EQ(nodes, expected);
    // With 274 nodes this is 1 + 3 * 274 = 823. Nodes moved by compaction must carry their
    // references along: a copy that took new ones, or a slot released after its move, would change
    // the sum.
    EXPECT_EQ(record->refCount.load(), int32_t(1 + 3 * nodes)) << "one entry and two material data per node";
    // Set after the preparation because AddAsRenderNode writes null into the cleanup of each node
    // it completes.
    for (size_t i = 0; i < nodes; ++i)
        queue.GetNode(i).cleanup = [](RenderNode*, int32_t) { ++*s_Cleanups; };
    const size_t capacity = queue.m_Nodes.capacity();

    // With true the clear runs the cleanups, gives back the references and frees the pages, but
    // keeps the node array's storage for the next preparation.
    RenderNodeQueueClear(queue, true);
    EXPECT_EQ(queue.GetNodeCount(), 0u);
    EXPECT_EQ(queue.m_Nodes.capacity(), capacity);
    EXPECT_EQ(PageAllocatorGetPageCount(queue.m_PageAllocator), 0u);
    EXPECT_EQ(cleanups, int(nodes));
    EXPECT_EQ(record->refCount.load(), 1);
    EXPECT_EQ(destroyed.load(), 0);

    // With false the node array's storage goes too. The queue is already empty, so no reference
    // may be given back a second time.
    RenderNodeQueueClear(queue, false);
    EXPECT_EQ(queue.m_Nodes.capacity(), 0u);
    SetRenderNodeFallbackMaterialData(nullptr);
    // The last reference is the test's own, so only this call destroys the record.
    record->Release();
    EXPECT_EQ(destroyed.load(), 1);
}

// A steady preparation into the same queue takes nothing but its node pages: the preparation and the
// lists of the renderers deferred to the main thread keep their storage from one to the next, and the
// nodes come out in the same order (job nodes, then the deferred ones).
TEST_F(RenderNodeQueueTest, ASteadyPreparationAllocatesOnlyItsNodePages)
{
    // The 200 meshes take the job callback and the 300 sprites the deferral lists, so both kinds
    // of storage are under test.
    RegisterMeshCallbacks();
    SharedMaterialData* record = NewCountingMaterialData(&destroyed);
    SetRenderNodeFallbackMaterialData(record);
    AddMeshRenderers(200);
    scene.lists.resize(2);
    for (int i = 0; i < 300; ++i)
        scene.lists[1].push_back(scene.Add(&NewRenderer(RendererType::kSpriteRenderer, 1000 + i)));
    for (const auto& renderer : renderers)
    {
        renderer->m_FallbackMaterialData = record;
        renderer->materials = {11};
    }
    RenderNodeQueue queue(kMemRenderer);
    // Uncounted rounds that let the node array, the preparation and the deferral lists grow to the
    // size this scene needs.
    for (int frame = 0; frame < 2; ++frame)
        PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    const std::vector<int32_t> tags = Tags(queue);
    ASSERT_EQ(tags.size(), 500u);
    // Indices 199 and 200 are the border between the job nodes and the deferred ones.
    EXPECT_EQ(tags[199], 199);
    EXPECT_EQ(tags[200], 1000);

    int allocations = 0;
    size_t pages = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        // A new counter for each round, stopped right after the preparation, so that nothing the
        // test itself allocates is counted.
        enginetests::AllocationCounter counter;
        ASSERT_TRUE(counter.IsCounting());
        PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
        allocations += counter.Stop();
        // The pages held after a round are the number of allocations that round is allowed.
        pages += PageAllocatorGetPageCount(queue.m_PageAllocator);
    }
    // Guards the comparison below: the material data must really have needed page memory.
    EXPECT_GT(pages, 0u);
    // Every page is one allocation where the counter sees the labels' allocators (a thread-sanitizer
    // build's hooks see only the system heap, which the pages do not come from): nothing else is.
    EXPECT_LE(size_t(allocations), pages);
    EXPECT_EQ(Tags(queue), tags);
    RenderNodeQueueClear(queue, false);
    SetRenderNodeFallbackMaterialData(nullptr);
    record->Release();
}

TEST_F(RenderNodeQueueTest, WithoutPagesNodesAreDroppedAndTheMessageLoggedOnce)
{
    SharedMaterialData* record = NewCountingMaterialData(&destroyed);
    SetRenderNodeFallbackMaterialData(record);
    AddMeshRenderers(5);
    for (const auto& renderer : renderers)
    {
        renderer->m_FallbackMaterialData = record;
        renderer->materials = {1, 2};
    }
    renderers[0]->materials.clear(); // needs no page: kept
    RenderNodeQueue queue(kMemRenderer);
    // Small pages are enough, as the limit reached here is the number of slots in the page table
    // and not the amount of memory.
    for (size_t i = 0; i < kPageAllocatorMaxPages; ++i)
        ASSERT_NE(PageAllocatorAllocatePage(queue.m_PageAllocator, 64), nullptr);
    LogCapture capture;
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    // Renderers 1 to 4 each need page memory for two material data and get none. AddAsRenderNode
    // then releases the entry's reference it had already taken and answers -1, so their slots are
    // not used.
    EXPECT_EQ(Tags(queue), (std::vector<int32_t>{0}));
    // Four nodes fail but the message appears once, so a full allocator does not flood the log.
    EXPECT_EQ(capture.Count("RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"),
              1u);
    EXPECT_EQ(record->refCount.load(), 2) << "only the kept node's entry holds a reference";
    RenderNodeQueueClear(queue, true);
    EXPECT_EQ(record->refCount.load(), 1);
    SetRenderNodeFallbackMaterialData(nullptr);
    record->Release();
}

TEST_F(RenderNodeQueueTest, KindStatesAreMadeAndDestroyedOncePerPreparation)
{
    // Static because the callbacks are captureless lambdas. They are set to zero below so that a
    // repeated run of the test in the same process starts fresh.
    static int s_Made, s_Destroyed;
    // Only its address matters: it stands for the state that the job callback and the destroy
    // callback must both receive.
    static int s_Token;
    s_Made = s_Destroyed = 0;
    ASSERT_TRUE(RegisterRendererTypeCallbacks(
        RendererType::kMeshRenderer, &MeshMainCallback,
        [](RenderNodeCursor& cursor)
        {
            EXPECT_EQ(RenderNodeCursorJobState(cursor, RendererType::kMeshRenderer), &s_Token);
            WriteRun(cursor);
        },
        []
        {
            ++s_Made;
            return static_cast<void*>(&s_Token);
        },
        [](void* state)
        {
            EXPECT_EQ(state, &s_Token);
            ++s_Destroyed;
        }));
    AddMeshRenderers(2);
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    // The state is made once for the whole preparation and shared by both renderers, then
    // destroyed by the time the nodes are finished.
    EXPECT_EQ(s_Made, 1);
    EXPECT_EQ(s_Destroyed, 1);
    EXPECT_EQ(queue.GetNodeCount(), 2u);
}

TEST_F(RenderNodeQueueTest, AKindRegistersBothNodeCallbacksOrNone)
{
    LogCapture capture;
    // A kind with a main-thread callback but no job callback is refused, and nothing of it is
    // stored.
    EXPECT_FALSE(RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, &MeshMainCallback, nullptr,
                                               nullptr, nullptr));
    // Here both callbacks are given and the kind value alone is the reason for the refusal; it is
    // logged with the same message, hence the count of two.
    EXPECT_FALSE(RegisterRendererTypeCallbacks(static_cast<RendererType>(16), &MeshMainCallback,
                                               &MeshJobCallback, nullptr, nullptr));
    EXPECT_EQ(capture.Count("needs both node callbacks or none"), 2u);
    // The refused registration left the defaults: the renderer is added on the main thread.
    AddMeshRenderers(1);
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    EXPECT_EQ(queue.GetNodeCount(), 1u);
    EXPECT_TRUE(g_MainCallbackThreads.empty());
}

TEST_F(RenderNodeQueueTest, LODFadeComesFromTheLODDataForFadingNodes)
{
    AddMeshRenderers(3);
    scene.nodes[1].flags = 2; // LOD group 2
    // The word packs the LOD mask 3 with fade mode 1. The mode decides whether a fade is computed
    // at all, the mask is passed on to the function.
    scene.nodes[1].lodFadeMode = MakeRegistryNodeLODWord(0x3, 1);
    scene.nodes[1].lodGroupIndex = 7;
    scene.nodes[2].flags = 2; // no fade mode: no fade
    scene.nodes[2].lodFadeMode = MakeRegistryNodeLODWord(0x3, 0);
    RenderNodeCullingOutput output = scene.Output();
    // Puts each argument into its own decimal place so that a mix-up shows: set 7 from
    // lodGroupIndex, group 2 from the flags and mask 3 give 7 + 0.2 + 0.03 = 7.23.
    output.lodData.computeLODFade = [](const void*, uint16_t set, uint32_t group, uint8_t mask)
    { return float(set) + float(group) / 10.0f + float(mask) / 100.0f; };
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(output, RenderNodePrepareFlags::kNone, queue);
    ASSERT_EQ(queue.GetNodeCount(), 3u);
    // Node 0 belongs to no LOD group and node 2 has a group but fade mode 0. The function is
    // called for neither, as any call with group 2 would give more than zero.
    EXPECT_EQ(queue.GetNode(0).lodFade, 0.0f);
    EXPECT_FLOAT_EQ(queue.GetNode(1).lodFade, 7.23f);
    EXPECT_EQ(queue.GetNode(2).lodFade, 0.0f);
}

TEST_F(RenderNodeQueueTest, FencesAreCompletedAndForgotten)
{
    StartJobs(1);
    // Declared before the queue and used by the jobs through a raw pointer, so it must outlive
    // them; the sync below completes them first.
    std::atomic<int> ran{0};
    RenderNodeQueue queue(kMemRenderer);
    for (int i = 0; i < 3; ++i)
    {
        JobFence fence;
        ScheduleJobWithFence(
            fence, [](void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1); }, &ran);
        RenderNodeQueueAddFence(queue, fence);
    }
    // A fence without a job is stored like the others, and syncing must cope with it.
    RenderNodeQueueAddFence(queue, JobFence());
    EXPECT_EQ(queue.m_Fences.size(), 4u);
    EXPECT_EQ(queue.m_Fences.capacity(), 4u);
    RenderNodeQueueSyncFences(queue);
    EXPECT_EQ(ran.load(), 3);
    EXPECT_TRUE(queue.m_Fences.empty());
    // Syncing empties the list but keeps its storage for the next fences.
    EXPECT_EQ(queue.m_Fences.capacity(), 4u);
}

TEST_F(RenderNodeQueueTest, CustomDataIsRoundedToFourBytes)
{
    RenderNodeQueue queue(kMemRenderer);
    PagedBuffer pages;
    pages.m_Allocator = &queue.m_PageAllocator;
    uint8_t* a = static_cast<uint8_t*>(RenderNodeQueueAllocateData(pages, 5));
    uint8_t* b = static_cast<uint8_t*>(RenderNodeQueueAllocateData(pages, 1));
    ASSERT_NE(a, nullptr);
    // The 5 bytes are rounded up to 8, so the second block starts 8 bytes on. Its 1 byte becomes
    // 4, which makes 12 bytes used.
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(pages.m_UsedSize, 12u);
}

TEST_F(RenderNodeQueueTest, PreparingAFilledQueueReleasesItsNodesFirst)
{
    SharedMaterialData* record = NewCountingMaterialData(&destroyed);
    AddMeshRenderers(4);
    for (const auto& renderer : renderers)
        renderer->m_FallbackMaterialData = record;
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    EXPECT_EQ(record->refCount.load(), 5);
    // No clear in between. If the old nodes were simply overwritten, their four references would
    // be lost and the count would be 9.
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    EXPECT_EQ(record->refCount.load(), 5) << "the first nodes' references were released, not overwritten";
    RenderNodeQueueClear(queue, false);
    EXPECT_EQ(record->refCount.load(), 1);
    record->Release();
}

TEST_F(RenderNodeQueueTest, BadIndicesKindsPastTheTableAndStalledCallbacksAreStepped)
{
    // A job callback that consumes nothing must not stall the walk.
    static std::atomic<int> s_Calls;
    s_Calls = 0;
    // Both callbacks must be given for the registration to succeed. Neither moves the cursor nor
    // writes a node.
    ASSERT_TRUE(RegisterRendererTypeCallbacks(
        RendererType::kSpriteRenderer, [](RenderNodeCursor&) {}, [](RenderNodeCursor&) { ++s_Calls; },
        nullptr, nullptr));
    scene.lists.resize(1);
    scene.lists[0] = {scene.Add(&NewRenderer(RendererType::kMeshRenderer, 1)),
                      99,
                      -5,
                      scene.Add(&NewRenderer(static_cast<RendererType>(40), 2)),
                      scene.Add(&NewRenderer(RendererType::kSpriteRenderer, 3)),
                      scene.Add(&NewRenderer(RendererType::kSpriteRenderer, 4))};
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
    // The scene has four nodes, so 99 and -5 point to nothing and are stepped over. Kind 40 has no
    // place in the callback table and takes the default path like the mesh, which still gives it a
    // node.
    EXPECT_EQ(Tags(queue), (std::vector<int32_t>{1, 2})) << "indices outside the scene give no node";
    // One call per sprite: after a callback that consumed nothing the walk itself steps on by one
    // renderer, so it ends and does not ask twice.
    EXPECT_EQ(s_Calls.load(), 2);
}

// Eight workers prepare the nodes of 20,000 registry renderers while the main thread removes and adds
// renderers with the registry deferring changes. Renderers removed during the preparation may or may
// not have a node (depending on when a job read them), every other visible renderer has exactly one,
// renderers added meanwhile have none; after the deferred changes are applied every node's renderer
// knows its handle.
namespace
{
class RenderNodeQueueStress : public ::testing::Test
{
protected:
    void SetUp() override { JobSystemCreateWithWorkers(8); }
    void TearDown() override
    {
        // The registry goes before the renderers it points to, which are destroyed with the
        // fixture after TearDown. The workers are stopped last.
        RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, nullptr, nullptr, nullptr, nullptr);
        ReleaseRendererRegistry();
        JobSystemStop();
        JobSystemDestroy();
    }
    // Even tags are meshes, written in jobs, and odd tags are sprites, deferred to the main
    // thread, so both paths run under load. The tag is the index in renderers, which lets the
    // checks below use it to index their arrays.
    TestRenderer* NewRenderer()
    {
        const RendererType kind =
            renderers.size() % 2 == 0 ? RendererType::kMeshRenderer : RendererType::kSpriteRenderer;
        renderers.push_back(std::make_unique<TestRenderer>(kind));
        renderers.back()->tag = int32_t(renderers.size() - 1);
        return renderers.back().get();
    }
    std::vector<std::unique_ptr<TestRenderer>> renderers;
};
} // namespace

TEST_F(RenderNodeQueueStress, EightWorkersPrepareWhileTheMainThreadDefers)
{
    // WriteRun is registered directly, without the noting callbacks, so the workers do not queue
    // up at a shared lock.
    ASSERT_TRUE(
        RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, &WriteRun, &WriteRun, nullptr, nullptr));
    RendererRegistry& registry = GetRendererRegistry();
    for (int i = 0; i < 20000; ++i)
        registry.AddRendererToScene(*NewRenderer());
    RenderNodeQueue queue(kMemRenderer);
    std::vector<TestRenderer*> removedBefore;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        const size_t nodeCount = registry.GetNodeCount();
        std::vector<int32_t> indices(nodeCount);
        for (size_t i = 0; i < nodeCount; ++i)
            indices[i] = int32_t(i);
        RenderNodeCullingOutput visible;
        visible.scenes[1] = RenderNodeSceneInfo{registry.GetBounds(), registry.GetNodes(), nodeCount};
        visible.lists[1] = RenderNodeVisibleList{indices.data(), nodeCount, nodeCount};

        // Must come before the preparation starts. The visible output holds raw pointers into the
        // registry's arrays, which the jobs read, so these arrays must not change until the jobs
        // are done.
        registry.DeferRegistryChanges(true);
        RenderNodePreparation* preparation =
            PrepareRenderNodes(queue, visible, RenderNodePrepareFlags::kNone, JobFence());
        ASSERT_NE(preparation, nullptr);
        // Meanwhile, on the main thread: every ninth renderer leaves, fresh ones and last round's
        // leavers (re-)enter; all of it recorded for later.
        std::vector<char> removed(renderers.size() + 100, 0);
        size_t removedCount = 0;
        // The start moves with the round so that other places are hit. Round 0 removes the indices
        // 0, 9, 18 up to 19998, which is 2,223 of 20,000 renderers.
        for (size_t i = size_t(round); i < nodeCount; i += 9)
        {
            BaseRenderer* renderer = registry.RemoveRenderer(int32_t(i));
            ASSERT_NE(renderer, nullptr);
            // Marked by tag and not by registry index, as the two no longer agree once the first
            // round's changes have been applied.
            removed[size_t(static_cast<TestRenderer*>(renderer)->tag)] = 1;
            ++removedCount;
        }
        std::vector<TestRenderer*> added;
        for (int i = 0; i < 50; ++i)
            added.push_back(NewRenderer());
        // Last round's leavers are out of the registry by now, so adding them again is valid and
        // they must not get a node in this round.
        added.insert(added.end(), removedBefore.begin(), removedBefore.end());
        for (TestRenderer* renderer : added)
            registry.AddRendererToScene(*renderer);
        FinishRenderNodes(preparation);

        std::vector<int> nodesPerRenderer(renderers.size(), 0);
        for (size_t n = 0; n < queue.GetNodeCount(); ++n)
            ++nodesPerRenderer[size_t(queue.GetNode(n).rendererInstanceID)];
        size_t removedWithNode = 0;
        for (size_t i = 0; i < nodeCount; ++i)
        {
            // The deferred changes are not applied yet, so the registry still lists exactly the
            // renderers that the jobs were given.
            const int32_t tag = static_cast<const TestRenderer*>(registry.GetNodes()[i].renderer)->tag;
            if (removed[size_t(tag)])
            {
                ASSERT_LE(nodesPerRenderer[size_t(tag)], 1);
                removedWithNode += size_t(nodesPerRenderer[size_t(tag)]);
            }
            else
                ASSERT_EQ(nodesPerRenderer[size_t(tag)], 1) << "renderer " << tag;
        }
        for (TestRenderer* renderer : added)
            ASSERT_EQ(nodesPerRenderer[size_t(renderer->tag)], 0);
        // Only the removed renderers are uncertain, so their nodes are counted above and put into
        // the sum. A lost or doubled node elsewhere still shows.
        EXPECT_EQ(queue.GetNodeCount(), nodeCount - removedCount + removedWithNode);

        registry.DeferRegistryChanges(false);
        registry.ApplyDeferredChanges();
        // For round 0 this is 20000 - 2223 + 50 = 17827.
        EXPECT_EQ(registry.GetNodeCount(), nodeCount - removedCount + added.size());
        // Removals and additions may move registry nodes, so every handle has to match its node's
        // index again.
        for (size_t i = 0; i < registry.GetNodeCount(); ++i)
            ASSERT_EQ(registry.GetNodes()[i].renderer->GetSceneHandle(), int32_t(i));
        removedBefore.clear();
        for (size_t tag = 0; tag < renderers.size(); ++tag)
            if (removed[tag])
            {
                // A renderer that has left must have lost its handle before the next round adds it
                // again.
                EXPECT_EQ(renderers[tag]->GetSceneHandle(), -1);
                removedBefore.push_back(renderers[tag].get());
            }
        RenderNodeQueueClear(queue, true);
    }
}
