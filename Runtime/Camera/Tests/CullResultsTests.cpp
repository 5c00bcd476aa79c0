// The scene cull and its results: the fixed order of the stages, callback gathering in ranges of
// 500, "OnWillRenderObject" once per visible renderer that wants it, the culling planes, the
// intermediate renderers among the results, the empty light and probe stages, and the same results
// at several worker counts. Results are read only after CullScene has completed every fence.
#include "Runtime/Camera/CullResults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/Tests/LightProbeTestCells.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/SortingGroupEntry.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
// What the hooks and callbacks saw, in order. Culling batches run on workers, hence the lock.
struct Recording
{
    // Only Add takes this lock. The other members are written without it, so the hooks that write
    // them have to run on one thread.
    std::mutex mutex;
    std::vector<std::string> stages;
    std::vector<BaseRenderer*> willRender;
    // Starts true and is narrowed with &= on each call, so a single call outside the deferral
    // leaves it false. It also stays true when no call came at all, which is why the test checks
    // willRender as well.
    bool deferringDuringWillRender = true;
    bool intermediateRefusedDuringWillRender = true;
    size_t willRenderSeenByLights = 0;
    size_t visibleRecordedBeforeLights = 0;
    void Add(const std::string& stage)
    {
        // Equal stages in a row collapse into one entry: five will-render calls, or several
        // culling batches, read as one stage. A stage that comes back after another one is added
        // again, so interleaved stages show up as extra entries.
        std::lock_guard<std::mutex> lock(mutex);
        if (stages.empty() || stages.back() != stage)
            stages.push_back(stage);
    }
};
// The hooks and callbacks are plain functions without a user pointer, so they reach the running
// test's recording through this. It is set in SetUp and cleared last in TearDown.
Recording* g_Recording = nullptr;

// Records the stage and leaves the index list as it was given.
void RecordCull(void*, int, VisibleIndexList&)
{
    g_Recording->Add("cull");
}

void RecordLights(const CullingParameters*, CullResults* results)
{
    // Reads the results in the middle of the cull. The two sizes are copied now because both lists
    // may have changed by the time the test can look at them.
    g_Recording->Add("lights");
    g_Recording->willRenderSeenByLights = results->m_WillRenderObject.size();
    g_Recording->visibleRecordedBeforeLights = results->m_Visible.lists[1].size;
}

// Stands in for the "OnWillRenderObject" message. Besides the order of the renderers, it notes
// whether the registry defers changes during the message and whether a new intermediate renderer
// is turned away.
void RecordWillRender(BaseRenderer& renderer)
{
    g_Recording->Add("will-render");
    g_Recording->willRender.push_back(&renderer);
    g_Recording->deferringDuringWillRender &= GetRendererRegistry().IsDeferringChanges();
    // An accepted renderer would belong to the list. A refused one still belongs to the caller
    // here, so it has to be destroyed by hand.
    IntermediateRenderer* late = NEW_WITH_LABEL(IntermediateRenderer, kMemRenderer)(kMemRenderer);
    if (AddIntermediateRenderer(GetIntermediateRenderers(), late, 0, 0))
        g_Recording->intermediateRefusedDuringWillRender = false;
    else
        DestroyIntermediateRenderer(late);
}

void RecordUpdate(RendererRegistry&)
{
    g_Recording->Add("update");
}

// Will-render hook first, then the update hook. The table is installed by address, so it lives at
// namespace scope and not inside a test.
const CullResultsHooks kHooks{&RecordWillRender, &RecordUpdate};

// Per kind, the lists the kind's culling callback was called with.
std::vector<std::vector<BaseRenderer*>> g_CallbackCalls;
void RecordCallbackCall(BaseRenderer* const* renderers, size_t count, const CullingCallbackData*)
{
    // Copies the pointers, since the array passed in belongs to the results of that cull.
    g_CallbackCalls.emplace_back(renderers, renderers + count);
}

CallbackArray& KindCallbacks(RendererType kind)
{
    // The global table has one callback array for a kind at an index derived from the kind's
    // number, so registering here affects that kind alone.
    return GlobalCallbacksGet()[GlobalCallbackIndexForRendererKind(size_t(kind))];
}

// Renderers along x at 0, 1, 2, ... in the engine's registry; the parameters keep x <= limit.
class CullResultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Recording = &recording;
        SetCullResultsHooks(&kHooks);
    }
    // The hooks go first and the recording pointer last, so nothing in between can reach a
    // recording that is already gone. The renderers are members and die after this method, when
    // the registry that points at them has been released.
    void TearDown() override
    {
        SetCullResultsHooks(nullptr);
        for (RendererType kind : registeredKinds)
            KindCallbacks(kind).UnregisterWith(&RecordCallbackCall);
        GetIntermediateRenderers().Clear();
        GetIntermediateRenderers().FreeStorage();
        ReleaseRendererRegistry();
        g_Recording = nullptr;
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity
        // beyond the test.
        std::vector<std::vector<BaseRenderer*>>().swap(g_CallbackCalls);
    }

    // Makes a renderer of the given kind centred at x, puts it in the registry and returns it. The
    // fixture keeps ownership.
    TestRenderer* AddRenderer(RendererType kind, float x, bool wantsWillRender = false)
    {
        renderers.push_back(std::make_unique<TestRenderer>(kind));
        TestRenderer* renderer = renderers.back().get();
        // Read after the push, so tags count from 1.
        renderer->tag = int32_t(renderers.size());
        RendererRegistry& registry = GetRendererRegistry();
        registry.AddRendererToScene(*renderer);
        // The handle is -1 until the registry has taken the renderer, so the bounds and flags
        // below can only be set after AddRendererToScene.
        const int32_t handle = renderer->GetSceneHandle();
        // The box reaches 0.25 to each side. With a limit ending in .5 no box at a whole x touches
        // the plane: for 9.5, the box at 9 ends at 9.25 and the one at 10 starts at 9.75.
        registry.SetBounds(handle, AABB(Vector3f(x, 0, 0), Vector3f(0.25f, 0.25f, 0.25f)));
        // The wish is a flag of the registry's node, which the cull reads, not of the renderer.
        if (wantsWillRender)
            registry.GetNode(size_t(handle)).flags |= kRegistryNodeWantsWillRenderObject;
        return renderer;
    }
    void RegisterKindCallback(RendererType kind)
    {
        // A failed assertion returns from this helper before the kind is noted, so TearDown
        // unregisters only what was really registered.
        ASSERT_TRUE(KindCallbacks(kind).RegisterWith(&RecordCallbackCall));
        registeredKinds.push_back(kind);
    }
    static CullingParameters Parameters(float limit)
    {
        CullingParameters parameters;
        // The normal points to negative x, so the signed distance is limit - x and points with x
        // <= limit are inside. For a limit of 9.5, x = 9 gives 0.5 and x = 10 gives -0.5.
        const Plane plane(-1, 0, 0, limit);
        SetCullingPlanes(parameters, Vector3f(0, 0, -10), false, &plane, 1);
        return parameters;
    }
    // The two steps of a cull in their required order: the input is read from the registry and the
    // intermediate lists, and then the scene is culled from that input. Tests that must change the
    // input in between call both steps themselves.
    void Cull(CullResults& results, const CullingParameters& parameters,
              const IntermediateRendererList* cameraList = nullptr)
    {
        PrepareCullingInput(results, GetRendererRegistry(), &GetIntermediateRenderers(), cameraList);
        CullScene(parameters, results);
    }

    Recording recording;
    // Held by pointer so that a renderer keeps its address while the vector grows; the registry
    // and the tests' expected lists store raw pointers.
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<RendererType> registeredKinds;
};

std::vector<BaseRenderer*> AsVector(const dynamic_array<BaseRenderer*>& list)
{
    return std::vector<BaseRenderer*>(list.begin(), list.end());
}

// The indices count within the given list, not across the scene. List 0 is the static nodes, 1 the
// registry's other renderers, 2 the scene's intermediate renderers and 3 the camera's.
std::vector<int32_t> VisibleIndices(const CullResults& results, int list)
{
    const RenderNodeVisibleList& visible = results.m_Visible.lists[list];
    return std::vector<int32_t>(visible.indices, visible.indices + visible.size);
}
} // namespace

TEST_F(CullResultsTest, StagesRunInTheirFixedOrder)
{
    // Twenty renderers, the even ones wanting the message. The limit of 9.5 keeps 0 to 9, so ten
    // are visible and five of them (0, 2, 4, 6, 8) are gathered.
    for (int i = 0; i < 20; ++i)
        AddRenderer(RendererType::kMeshRenderer, float(i), i % 2 == 0);
    CallbackArray& extraLights = GlobalCallbacksGet()[kGlobalCallbackExtraLights];
    ASSERT_TRUE(extraLights.RegisterWith(&RecordLights));
    // Static because the preparation is a lambda without captures. It is set to zero again for a
    // second run of the test in the same process.
    static int s_Preparations = 0;
    s_Preparations = 0;
    SetRendererRegistryCullPreparation([] { ++s_Preparations; });
    CullResults results;
    PrepareCullingInput(results, GetRendererRegistry(), &GetIntermediateRenderers(), nullptr);
    // Removed before the cull itself: the count of 1 then belongs to PrepareCullingInput.
    SetRendererRegistryCullPreparation(nullptr);
    EXPECT_EQ(s_Preparations, 1) << "the renderers are brought up to date before their nodes are read";
    // Set between the two steps, on the prepared input, which is why the Cull helper is not used
    // here.
    results.m_SceneInput.customCull = &RecordCull;
    CullScene(Parameters(9.5f), results);
    extraLights.UnregisterWith(&RecordLights);

    EXPECT_EQ(recording.stages, (std::vector<std::string>{"cull", "lights", "will-render", "update"}));
    // The extra-light callbacks see the completed gathering, but not yet the recorded lists.
    EXPECT_EQ(recording.willRenderSeenByLights, 5u);
    // At the light stage the visible indices are not yet in m_Visible, so an extra-light callback
    // must not rely on these lists; after the cull the same list holds ten.
    EXPECT_EQ(recording.visibleRecordedBeforeLights, 0u);
    EXPECT_EQ(results.m_Visible.lists[1].size, 10u);
}

TEST_F(CullResultsTest, WillRenderObjectIsSentOncePerVisibleRendererThatWantsIt)
{
    std::vector<BaseRenderer*> expected;
    for (int i = 0; i < 12; ++i)
    {
        // Every renderer whose number is not a multiple of 3 wants the message, and 7.5 keeps 0 to
        // 7. The expected ones are 1, 2, 4, 5 and 7, in list order.
        TestRenderer* renderer = AddRenderer(RendererType::kSpriteRenderer, float(i), i % 3 != 0);
        if (i % 3 != 0 && i < 8)
            expected.push_back(renderer);
    }
    CullResults results;
    Cull(results, Parameters(7.5f));
    // Compared as sequences, so a message sent twice or out of list order fails just as a missing
    // one does.
    EXPECT_EQ(recording.willRender, expected);
    EXPECT_EQ(AsVector(results.m_WillRenderObject), expected);
    EXPECT_TRUE(recording.deferringDuringWillRender);
    EXPECT_TRUE(recording.intermediateRefusedDuringWillRender);
    // Both deferrals are over when the cull returns; a count left above zero would keep refusing
    // intermediate renderers after this cull.
    EXPECT_FALSE(GetRendererRegistry().IsDeferringChanges());
    EXPECT_EQ(GetIntermediateRenderers().GetDeferCount(), 0);
    // A kind without callbacks: its renderers are in no per-kind list.
    for (const dynamic_array<BaseRenderer*>& list : results.m_CallbackRenderers)
        EXPECT_TRUE(list.empty());
}

// A cull tells the registry which renderers it found in view: those inside the planes become
// visible once, however many cameras see them, and again only after a frame out of view.
TEST_F(CullResultsTest, RenderersInViewBecomeVisibleOncePerAppearance)
{
    std::vector<BaseRenderer*> becameVisible;
    // The hook is a lambda without captures and reaches the local vector through this static
    // pointer. The hooks are therefore removed at the end of the test, before the vector goes.
    static std::vector<BaseRenderer*>* s_BecameVisible = nullptr;
    s_BecameVisible = &becameVisible;
    // The registry's own hooks; the name hides the cull hooks of the same name at the top of the
    // file.
    static const RendererRegistryHooks kHooks = {[](BaseRenderer& r) { s_BecameVisible->push_back(&r); }};
    SetRendererRegistryHooks(&kHooks);
    std::vector<BaseRenderer*> inView;
    for (int i = 0; i < 6; ++i)
    {
        TestRenderer* renderer = AddRenderer(RendererType::kMeshRenderer, float(i));
        if (i < 4)
            inView.push_back(renderer);
    }
    const size_t culls[] = {1, 2}; // one camera, then two in the next frame
    for (size_t cameras : culls)
    {
        SCOPED_TRACE(cameras);
        becameVisible.clear();
        // In the second round two cameras cull the same renderers in one frame, and the hook must
        // still report each of them once.
        for (size_t c = 0; c < cameras; ++c)
        {
            CullResults results;
            Cull(results, Parameters(3.5f));
        }
        // In view for the first time, then out of view for a frame before the next.
        std::sort(becameVisible.begin(), becameVisible.end());
        // Both sides are sorted by address, so the check does not depend on the order in which the
        // hook was called.
        std::vector<BaseRenderer*> expected = inView;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(becameVisible, expected);
        // The states are indexed by scene handle, not by the position in the fixture's vector.
        const uint8_t* states = GetRendererRegistry().GetStates();
        for (const auto& renderer : renderers)
        {
            const bool seen = std::find(inView.begin(), inView.end(), renderer.get()) != inView.end();
            EXPECT_EQ((states[renderer->GetSceneHandle()] & kRendererVisibleThisFrame) != 0, seen);
        }
        // Two calls are needed. The first closes the frame in which the renderers were seen, the
        // second a frame in which none was. Without the second they would still count as in view,
        // and the next round would report nothing.
        GetRendererRegistry().NotifyBecameInvisible(); // end of the frame in view
        GetRendererRegistry().NotifyBecameInvisible(); // a frame seen by no camera
    }
    becameVisible.clear();
    CullResults narrow, wide;
    Cull(narrow, Parameters(3.5f));
    Cull(wide, Parameters(5.5f));
    // The narrow cull reports 0 to 3 and the wide one 4 and 5. Reporting the first four again
    // would give 10.
    EXPECT_EQ(becameVisible.size(), 6u) << "the second cull of the frame adds only the two further renderers";
    SetRendererRegistryHooks(nullptr);
}

TEST_F(CullResultsTest, RenderersWithNeitherWishNorCallbacksAreInNoList)
{
    // Only the line kind has a culling callback. The three renderers cover the cases: neither wish
    // nor callback, callback only, and wish only.
    RegisterKindCallback(RendererType::kLineRenderer);
    TestRenderer* mesh = AddRenderer(RendererType::kMeshRenderer, 0.0f);
    TestRenderer* line = AddRenderer(RendererType::kLineRenderer, 1.0f);
    TestRenderer* wants = AddRenderer(RendererType::kMeshRenderer, 2.0f, true);
    CullResults results;
    Cull(results, Parameters(100.0f));
    // All three are visible, so a renderer absent from the lists below was left out by the
    // gathering and not by the planes.
    EXPECT_EQ(results.m_Visible.lists[1].size, 3u);
    EXPECT_EQ(AsVector(results.m_WillRenderObject), (std::vector<BaseRenderer*>{wants}));
    EXPECT_EQ(AsVector(results.m_CallbackRenderers[size_t(RendererType::kLineRenderer)]),
              (std::vector<BaseRenderer*>{line}));
    EXPECT_TRUE(results.m_CallbackRenderers[size_t(RendererType::kMeshRenderer)].empty());
    (void)mesh;
}

TEST(CullResultsRanges, CallbacksAreGatheredInRangesOfAtLeastFiveHundred)
{
    JobBatchRange ranges[kJobMaxBatchCount];
    // Without a job system the renderers are not split, however many there are.
    EXPECT_EQ(ConfigureCallbackGatherRanges(ranges, 1001), 1); // no job system: one range
    EXPECT_EQ(ConfigureCallbackGatherRanges(ranges, 0), 0);
    for (int workers : {1, 2, 4})
    {
        SCOPED_TRACE(workers);
        JobSystemScope jobs(workers);
        // With workers the number of ranges is the renderer count divided by 500, rounded up: 1001
        // gives 3, 1000 gives 2 and 500 gives 1. It is the same for 1, 2 and 4 workers.
        ASSERT_EQ(ConfigureCallbackGatherRanges(ranges, 1001), 3);
        EXPECT_EQ(ranges[0].start, 0u);
        // The ranges join without gap or overlap and the last one ends at the count, so each
        // renderer is gathered once.
        EXPECT_EQ(ranges[1].start, ranges[0].count);
        EXPECT_EQ(ranges[2].start + ranges[2].count, 1001u);
        EXPECT_EQ(ConfigureCallbackGatherRanges(ranges, 500), 1);
        EXPECT_EQ(ConfigureCallbackGatherRanges(ranges, 1000), 2);
    }
}

// 1,001 renderers of a kind with callbacks: three gathering ranges whose renderers come out in list
// order, and the kind's callbacks run once with all of them.
TEST_F(CullResultsTest, AThousandAndOneCallbackRenderersCombineInListOrder)
{
    RegisterKindCallback(RendererType::kTrailRenderer);
    std::vector<BaseRenderer*> expected;
    for (int i = 0; i < 1001; ++i)
        expected.push_back(AddRenderer(RendererType::kTrailRenderer, float(i)));
    // The registry stays as it is from one worker count to the next; only the job system and the
    // results are new each time.
    for (int workers : {1, 2, 4})
    {
        SCOPED_TRACE(workers);
        JobSystemScope jobs(workers);
        CullResults results;
        Cull(results, Parameters(5000.0f));
        // The largest x is 1000 and the limit 5000, so all of them are visible and the expected
        // list needs no filtering.
        const dynamic_array<BaseRenderer*>& trails =
            results.m_CallbackRenderers[size_t(RendererType::kTrailRenderer)];
        EXPECT_EQ(AsVector(trails), expected);
        // Calls pile up over the rounds, so the list is emptied before the callbacks run.
        g_CallbackCalls.clear();
        CullingCallbackData data;
        InvokeCullingCallbacks(results.m_CallbackRenderers, data);
        // One call for the kind, not one for each of the three gathering ranges.
        ASSERT_EQ(g_CallbackCalls.size(), 1u);
        EXPECT_EQ(g_CallbackCalls[0], expected);
    }
}

std::vector<std::pair<std::vector<BaseRenderer*>, float>> g_GeometryCalls;
void RecordGeometryCall(BaseRenderer* const* renderers, size_t count, const RendererGeometryContext* context)
{
    // Of the context only projectionA is kept, which is enough to show that the caller's context
    // arrived.
    g_GeometryCalls.emplace_back(std::vector<BaseRenderer*>(renderers, renderers + count),
                                 context->projectionA);
}

// A geometry list gathers its kind's visible renderers without a culling callback of that kind, and
// runs once with them and the context; a list without visible renderers of its kind does not run.
TEST_F(CullResultsTest, TheGeometryListsRunWithTheirKindsVisibleRenderers)
{
    CallbackArray& particles = GlobalCallbacksGet()[kGlobalCallbackParticleGeometry];
    CallbackArray& lines = GlobalCallbacksGet()[kGlobalCallbackLineGeometry];
    ASSERT_TRUE(particles.RegisterWith(&RecordGeometryCall));
    // Both lists share one recorder. No line renderer exists, so a call from the line list would
    // show up as a second entry.
    ASSERT_TRUE(lines.RegisterWith(&RecordGeometryCall));
    TestRenderer* near = AddRenderer(RendererType::kParticleSystemRenderer, 0.0f);
    TestRenderer* far = AddRenderer(RendererType::kParticleSystemRenderer, 50.0f);
    AddRenderer(RendererType::kMeshRenderer, 1.0f);
    CullResults results;
    // The renderer at 50 has the right kind but lies outside the limit of 10, and the mesh is
    // visible but of the wrong kind. Only the first particle renderer may be passed on.
    Cull(results, Parameters(10.0f));
    RendererGeometryContext context;
    context.projectionA = 0.75f;
    InvokeRendererGeometryCallbacks(results, context);
    ASSERT_EQ(g_GeometryCalls.size(), 1u);
    EXPECT_EQ(g_GeometryCalls[0].first, (std::vector<BaseRenderer*>{near}));
    EXPECT_EQ(g_GeometryCalls[0].second, 0.75f);
    // Done here because TearDown knows only the culling callbacks registered through
    // RegisterKindCallback.
    particles.UnregisterWith(&RecordGeometryCall);
    lines.UnregisterWith(&RecordGeometryCall);
    std::vector<std::pair<std::vector<BaseRenderer*>, float>>().swap(g_GeometryCalls);
    (void)far;
}

TEST(CullResultsPlanes, SetCullingPlanesCopiesPlanesAndResetsLayerDistances)
{
    CullingParameters parameters;
    // Values other than the expected ones, so the checks below prove that SetCullingPlanes resets
    // the mode and the mask and does not merely leave them alone.
    parameters.scene.layerCullMode = LayerCullMode::kPlanar;
    parameters.scene.sceneCullingMask = 5;
    Plane planes[6];
    // Each plane gets its own normal and distance, so swapped or repeated planes are noticed.
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(float(i), 1, 0, float(-i));
    SetCullingPlanes(parameters, Vector3f(1, 2, 3), true, planes, 6);
    EXPECT_EQ(parameters.scene.cullingPlaneCount, 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(parameters.scene.cullingPlanes[i].normal.x, float(i));
        EXPECT_EQ(parameters.scene.cullingPlanes[i].distance, float(-i));
    }
    EXPECT_EQ(parameters.scene.viewPosition.z, 3.0f);
    EXPECT_TRUE(parameters.isOcclusionCulling);
    EXPECT_EQ(parameters.scene.layerCullMode, LayerCullMode::kNone);
    // Bit 63 alone. Intermediate renderers in these tests need the same bit in their scene mask to
    // be seen by such a cull.
    EXPECT_EQ(parameters.scene.sceneCullingMask, 0x8000000000000000ull);

    LogCapture capture;
    Plane many[kMaxSceneCullingPlanes + 2];
    // Two planes more than fit: the count is cut to the maximum with one logged message, and the
    // call still takes over the other arguments, as the occlusion flag shows.
    SetCullingPlanes(parameters, Vector3f(), false, many, kMaxSceneCullingPlanes + 2);
    EXPECT_EQ(parameters.scene.cullingPlaneCount, kMaxSceneCullingPlanes);
    EXPECT_EQ(capture.Count("SetCullingPlanes"), 1u);
    EXPECT_FALSE(parameters.isOcclusionCulling);
}

TEST(CullResultsCameraData, FillCopiesTheCameraAndTheGivenMatrix)
{
    CullingCamera camera;
    // Each field gets a value of its own, so a copy into the wrong field is caught. The two camera
    // matrices even differ in the element that is set.
    camera.m_CameraType = 2;
    camera.worldToCamera.m_Data[12] = 4.0f;
    camera.localToWorld.m_Data[13] = 5.0f;
    camera.m_Velocity = Vector3f(1, 2, 3);
    camera.lodValue = 0.5f;
    camera.m_FarClipPlane = 250.0f;
    camera.flag = true;
    // Passed beside the camera: data.matrix must come from this argument and not from one of the
    // camera's own matrices.
    Matrix4x4f matrix{};
    matrix.m_Data[0] = 7.0f;
    CullingCallbackData data;
    FillCameraCullingData(data, camera, matrix);
    EXPECT_EQ(data.cameraType, 2);
    EXPECT_EQ(data.matrix.m_Data[0], 7.0f);
    EXPECT_EQ(data.worldToCamera.m_Data[12], 4.0f);
    EXPECT_EQ(data.localToWorld.m_Data[13], 5.0f);
    EXPECT_EQ(data.velocity.y, 2.0f);
    EXPECT_EQ(data.lodValue, 0.5f);
    EXPECT_EQ(data.farClipPlane, 250.0f);
    EXPECT_EQ(data.flag, 1);
}

// The scene's and the camera's intermediate renderers are culled as lists 2 and 3, join the kind's
// callback list after the registry's renderers and get their nodes in the shared scene.
TEST_F(CullResultsTest, IntermediateRenderersJoinTheResults)
{
    RegisterKindCallback(RendererType::kIntermediateRenderer);
    TestRenderer* mesh = AddRenderer(RendererType::kMeshRenderer, 0.0f);
    IntermediateRendererList cameraList;
    std::vector<IntermediateRenderer*> intermediates;
    // The matrix moves the unit box to x = 0, 10 and 20. The first two go to the scene's list and
    // the third to the camera's, where its box from 19.5 to 20.5 lies beyond the limit of 15.
    for (int i = 0; i < 3; ++i)
    {
        IntermediateRenderer* renderer = NEW_WITH_LABEL(IntermediateRenderer, kMemRenderer)(kMemRenderer);
        IntermediateRendererInitialize(
            *renderer, Matrix4x4f{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(i * 10), 0, 0, 1}},
            AABB(Vector3f(), Vector3f(0.5f, 0.5f, 0.5f)), PPtr<Material>(), 0, 0, false);
        // Scene mask bit 63 (the high word's top bit), as the default camera mask asks.
        ASSERT_TRUE(AddIntermediateRenderer(i == 2 ? cameraList : GetIntermediateRenderers(), renderer, 0,
                                            int32_t(0x80000000u)));
        // Kept only for comparison; the list that accepted the renderer owns it.
        intermediates.push_back(renderer);
    }
    CullResults results;
    Cull(results, Parameters(15.0f), &cameraList);
    // Index 0 appears both here and in list 2: each list counts from its own start.
    EXPECT_EQ(VisibleIndices(results, 1), (std::vector<int32_t>{0}));
    EXPECT_EQ(VisibleIndices(results, 2), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(VisibleIndices(results, 3).empty()); // at x = 20, outside
    EXPECT_EQ(AsVector(results.m_CallbackRenderers[size_t(RendererType::kIntermediateRenderer)]),
              (std::vector<BaseRenderer*>{intermediates[0], intermediates[1]}));

    SharedRendererScene* scene = GetSharedRendererScene(results);
    ASSERT_NE(scene, nullptr);
    // The shared scene is built on the first request; later requests on the same results return
    // that one.
    EXPECT_EQ(GetSharedRendererScene(results), scene);
    // One node for the mesh and two for the visible intermediate renderers; the one outside gets
    // none.
    EXPECT_EQ(scene->m_NodeQueue.GetNodeCount(), 3u);
    // The renderer was asked for its node once, although the scene was requested twice.
    EXPECT_EQ(mesh->addCalls.load(), 1);
    // The fixture clears only the shared intermediate list, so this local one has to destroy its
    // renderers and free its storage itself.
    cameraList.Clear();
    cameraList.FreeStorage();
}

TEST_F(CullResultsTest, LightAndProbeStagesFindNothing)
{
    for (int i = 0; i < 4; ++i)
        AddRenderer(RendererType::kMeshRenderer, float(i));
    CullingParameters parameters = Parameters(10.0f);
    // No probe source is set and the registry holds only meshes, so asking for lights and probes
    // must give the same empty results as not asking.
    for (bool ask : {true, false})
    {
        SCOPED_TRACE(ask);
        parameters.cullLights = ask;
        parameters.cullReflectionProbes = ask;
        CullResults results;
        Cull(results, parameters);
        EXPECT_EQ(results.m_CulledLights.directionalCount, 0);
        EXPECT_TRUE(results.m_CulledLights.lights.empty());
        EXPECT_TRUE(results.m_VisibleLightIndices.empty());
        EXPECT_TRUE(results.m_VisibleProbeIndices.empty());
        // A null group means that the stage left nothing to wait for.
        EXPECT_EQ(results.m_LightFence.group, nullptr);
        EXPECT_EQ(results.m_ProbeCullFence.group, nullptr);
        EXPECT_EQ(results.m_ProbeBuildFence.group, nullptr);
        EXPECT_EQ(results.m_Visible.lists[1].size, 4u);
        SharedRendererScene* scene = GetSharedRendererScene(results);
        EXPECT_TRUE(scene->m_CulledLights.lights.empty());
        EXPECT_EQ(scene->m_VisibleProbeCount, 0);
    }
    // Without extra-light callbacks the light stage runs none.
    EXPECT_EQ(recording.stages, (std::vector<std::string>{"update"}));
}

// Probes from the probe manager's snapshot: six boxes along x, three inside the plane x <= 2.5.
void SixProbesAlongX(ProbeCullingSnapshot& snapshot)
{
    for (int i = 0; i < 6; ++i)
    {
        // Bounds and records are parallel arrays: entry i of one belongs to entry i of the other,
        // so both must be pushed in step.
        snapshot.bounds.push_back(
            ReflectionProbeBounds{Vector3f(float(i), 0, 0), Vector3f(0.25f, 0.25f, 0.25f)});
        ReflectionProbeRecord record;
        record.probeInstanceID = 1000 + i;
        snapshot.records.push_back(record);
    }
}

TEST_F(CullResultsTest, TheProbeStageKeepsTheProbesInsideThePlanes)
{
    AddRenderer(RendererType::kMeshRenderer, 0.0f);
    SetReflectionProbeSnapshotProvider(&SixProbesAlongX);
    // The provider stays set in both rounds; with the request off the probes must be left out all
    // the same.
    for (bool ask : {true, false})
    {
        SCOPED_TRACE(ask);
        CullingParameters parameters = Parameters(2.5f);
        parameters.cullReflectionProbes = ask;
        CullResults results;
        Cull(results, parameters);
        SharedRendererScene* scene = GetSharedRendererScene(results);
        std::vector<int32_t> kept;
        for (const VisibleProbeEntry& entry : scene->m_VisibleProbes)
            kept.push_back(entry.record.probeInstanceID);
        // The box of probe 2 ends at 2.25 and that of probe 3 starts at 2.75, so 2.5 keeps the
        // first three, in snapshot order.
        EXPECT_EQ(kept, ask ? (std::vector<int32_t>{1000, 1001, 1002}) : std::vector<int32_t>{});
        EXPECT_EQ(scene->m_VisibleProbeCount, ask ? 3 : 0);
        EXPECT_EQ(results.m_VisibleProbeIndices.size(), ask ? 3u : 0u);
    }
    // The provider is global and would feed probes to the tests that follow.
    SetReflectionProbeSnapshotProvider(nullptr);
}

// The shared scene's copies of what the render reads besides the nodes: the probe snapshot, the
// sorting-group entries, the light-probe context over the scene's probes and a reference on the
// current lightmap settings' record; each is empty (or null) without its source.
LightProbeData* g_SceneProbes = nullptr;
void TwoSortingGroups(dynamic_array<SortingGroupEntry>& destination)
{
    // The new elements are not initialized, so both must be assigned in full.
    destination.resize_uninitialized(2);
    destination[0] = SortingGroupEntry{Vector3f(1, 2, 3), Vector3f(), 7u};
    destination[1] = SortingGroupEntry{Vector3f(-1, 0, 0), Vector3f(), 9u};
}

TEST_F(CullResultsTest, TheSharedSceneCopiesTheFramesProbesSortingGroupsAndLightmapSettings)
{
    // The settings object can only be produced once the object tables exist, its classes are
    // registered and the runtime types are initialized, in this order.
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    ASSERT_TRUE(RegisterGameManagerClasses());
    ASSERT_TRUE(RegisterLightmapSettingsClass("Core"));
    InitializeAllRuntimeTypes();
    auto* settings = static_cast<LightmapSettings*>(ProduceObjectFromType(
        nullptr, LightmapSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    const lightprobetest::Cells cells = lightprobetest::MakeGrid(2, 1, 1, 1.0f, 1000);
    std::vector<SphericalHarmonicsL2> coefficients(cells.positions.size());
    LightProbeSetData set;
    // The set only points into cells and coefficients, which stay alive until the end of the test.
    // There is one coefficient entry for each probe position.
    set.positions = cells.positions.data();
    set.coefficients = coefficients.data();
    set.probeCount = cells.positions.size();
    set.tetrahedra = cells.tetrahedra.data();
    set.tetrahedronCount = cells.tetrahedra.size();
    LightProbeData probes;
    ASSERT_TRUE(probes.SetProbes(set));
    AddRenderer(RendererType::kMeshRenderer, 0.0f);

    for (bool sources : {false, true})
    {
        SCOPED_TRACE(sources ? "with sources" : "without sources");
        // Every source is either set or cleared in each round, so the round without sources does
        // not depend on what an earlier test left behind.
        g_SceneProbes = &probes;
        SetManagerInContext(kManagerLightmapSettings, sources ? settings : nullptr);
        // The plus turns the lambda into a function pointer, so that both branches of the
        // conditional have a common type.
        SetCurrentLightProbesProvider(sources ? +[]() -> LightProbeData* { return g_SceneProbes; } : nullptr);
        SetSortingGroupEntrySource(sources ? &TwoSortingGroups : nullptr);
        SetReflectionProbeSnapshotProvider(sources ? &SixProbesAlongX : nullptr);
        // Fetched before the cull so that its reference count can be read first; the scene must
        // then find this same record.
        SharedLightmapSettingsData* record = sources ? GetOrCreateSharedLightmapData(*settings) : nullptr;
        const int32_t countBefore = record != nullptr ? record->refCount.load() : 0;
        {
            // The results live in this block only. When it ends the shared scene goes with them,
            // and the count after the block shows that its reference on the record was given back.
            CullResults results;
            CullingParameters parameters = Parameters(2.5f);
            parameters.cullReflectionProbes = true;
            Cull(results, parameters);
            SharedRendererScene* scene = GetSharedRendererScene(results);
            ASSERT_NE(scene, nullptr);
            EXPECT_EQ(scene->m_LightmapSettings, record);
            EXPECT_FALSE(scene->m_HasLightmaps) << "the settings have no baked lightmaps";
            if (record != nullptr)
            {
                EXPECT_EQ(record->refCount.load(), countBefore + 1) << "the scene holds a reference";
            }
            EXPECT_EQ(scene->m_SortingGroups.size(), sources ? 2u : 0u);
            if (sources)
            {
                EXPECT_EQ(scene->m_SortingGroups[1].sortKey, 9u);
                EXPECT_EQ(scene->m_SortingGroups[0].position.y, 2.0f);
            }
            EXPECT_EQ(scene->m_ProbeSnapshotBounds.size(), sources ? 6u : 0u);
            EXPECT_EQ(scene->m_ProbeSnapshotRecords.size(), sources ? 6u : 0u);
            if (sources)
            {
                EXPECT_EQ(scene->m_ProbeSnapshotRecords[5].probeInstanceID, 1005);
            }
            EXPECT_EQ(scene->m_LightProbeContext.probes, sources ? &probes : nullptr);
            // The context finds the cell that holds a point inside the grid, from no hint.
            if (sources)
            {
                ASSERT_NE(scene->m_LightProbeContext.interpolate, nullptr);
                // -1 means no starting cell. The search writes the cell it found back, so the hint
                // is 0 or more afterwards.
                int32_t hint = -1;
                RenderNodeLightProbeSample sample;
                EXPECT_TRUE(scene->m_LightProbeContext.interpolate(&probes, Vector3f(0.5f, 0.25f, 0.75f),
                                                                   hint, sample));
                EXPECT_GE(hint, 0);
                const float sum =
                    sample.weights[0] + sample.weights[1] + sample.weights[2] + sample.weights[3];
                // The four weights belong to the corners of one tetrahedron and sum to 1 for a
                // point inside it.
                EXPECT_NEAR(sum, 1.0f, 1e-4f);
            }
        }
        if (record != nullptr)
        {
            EXPECT_EQ(record->refCount.load(), countBefore) << "the scene's reference went with it";
        }
    }
    // Probes without cells give no context either.
    LightProbeData noCells;
    LightProbeContext context;
    LightProbeContextInit(context, &noCells);
    EXPECT_EQ(context.probes, nullptr);
    EXPECT_EQ(context.interpolate, nullptr);

    // The sources and the manager slot are cleared before the settings object they refer to is
    // deleted, and that object goes before the tables it was registered in.
    SetCurrentLightProbesProvider(nullptr);
    SetSortingGroupEntrySource(nullptr);
    SetReflectionProbeSnapshotProvider(nullptr);
    SetManagerInContext(kManagerLightmapSettings, nullptr);
    DeleteObjectInternal(settings);
    DestroyObjectTablesAndTypeRegistry();
}

TEST_F(CullResultsTest, ASharedSceneOutlivesItsResultsWhileReferenced)
{
    for (int i = 0; i < 5; ++i)
        AddRenderer(RendererType::kMeshRenderer, float(i));
    SharedRendererScene* scene = nullptr;
    {
        CullResults results;
        Cull(results, Parameters(2.5f));
        scene = GetSharedRendererScene(results);
        // A second reference beside the one held by the results, which is dropped at the end of
        // the block.
        scene->AddRef();
    }
    EXPECT_EQ(scene->m_RefCount.load(), 1);
    // The nodes of renderers 0, 1 and 2 are still in the queue although the results that produced
    // them are gone.
    EXPECT_EQ(scene->m_NodeQueue.GetNodeCount(), 3u);
    // Gives up the last reference; the pointer must not be used after this.
    scene->Release();
}

TEST_F(CullResultsTest, DestroyingResultsCompletesTheirJobsFirst)
{
    // Declared before the results so that the workers still exist when the results wait for their
    // jobs.
    JobSystemScope jobs(2);
    for (int i = 0; i < 3000; ++i)
        AddRenderer(RendererType::kMeshRenderer, float(i));
    const CullingParameters parameters = Parameters(1e6f);
    auto results = std::make_unique<CullResults>();
    PrepareCullingInput(*results, GetRendererRegistry(), nullptr, nullptr);
    // Only schedules the culling jobs; no fence is completed here, so the jobs may still be
    // writing to the results' lists when the next line destroys them.
    ScheduleCullListJobs(results->m_SceneFence, results->m_InputFence, results->m_SceneInput,
                         parameters.scene, results->m_SceneOutput);
    results.reset(); // must wait for the jobs before the visible lists go
    SUCCEED();
}

// The same scene culled without workers and with 1, 2 and 4: the same lists, gathering and nodes.
TEST_F(CullResultsTest, WorkerCountsGiveTheSameResults)
{
    RegisterKindCallback(RendererType::kSpriteRenderer);
    const RendererType kinds[] = {RendererType::kMeshRenderer, RendererType::kSpriteRenderer,
                                  RendererType::kLineRenderer};
    // Positions repeat after 1700, so 0 to 1299 occur twice. The kinds rotate by 3 and the wish
    // comes every seventh renderer, which mixes kinds and wishes within each gathering range.
    for (int i = 0; i < 3000; ++i)
        AddRenderer(kinds[i % 3], float(i % 1700), i % 7 == 0);
    struct Outcome
    {
        std::vector<int32_t> visible;
        std::vector<BaseRenderer*> willRender, sprites;
        std::vector<int32_t> nodeTags;
        // Compares member by member, and the lists element by element, so the order within them
        // counts.
        bool operator==(const Outcome&) const = default;
    };
    auto run = [&]()
    {
        // The hook appends to the recording, so the messages of the previous run are dropped
        // before they are compared below.
        recording.willRender.clear();
        CullResults results;
        Cull(results, Parameters(1200.0f));
        // Filled by position, so this order has to follow the members of Outcome.
        Outcome outcome{VisibleIndices(results, 1),
                        AsVector(results.m_WillRenderObject),
                        AsVector(results.m_CallbackRenderers[size_t(RendererType::kSpriteRenderer)]),
                        {}};
        const RenderNodeQueue& queue = GetSharedRendererScene(results)->m_NodeQueue;
        for (size_t n = 0; n < queue.GetNodeCount(); ++n)
            outcome.nodeTags.push_back(queue.GetNode(n).rendererInstanceID);
        // The node order is taken out of the comparison by sorting; the three other lists are
        // compared in the order the cull gave them.
        std::sort(outcome.nodeTags.begin(), outcome.nodeTags.end());
        EXPECT_EQ(recording.willRender, outcome.willRender);
        return outcome;
    };
    // The reference run, made while no job system exists.
    const Outcome reference = run();
    size_t visibleCount = 0;
    // Positions 0 to 1200 occur in both passes over the line, so 2 * 1201 = 2402 renderers are
    // expected. The box at 1200 straddles the plane and counts as visible.
    for (int i = 0; i < 3000; ++i)
        visibleCount += (i % 1700) <= 1200 ? 1 : 0;
    EXPECT_EQ(reference.visible.size(), visibleCount);
    EXPECT_EQ(reference.nodeTags.size(), visibleCount);
    for (int workers : {1, 2, 4})
    {
        SCOPED_TRACE(workers);
        JobSystemScope jobs(workers);
        EXPECT_TRUE(run() == reference);
    }
}

// The cull's memory is the job label's (the visible lists, the gathering's per-range lists, the
// shared scene and its nodes, the callback lists), made and freed on the main thread and on the
// workers: at every size and worker count every renderer within the plane is found once, and the
// label is back where it was once the results are gone.
TEST_F(CullResultsTest, EverySizeOnEveryWorkerCountReturnsTheJobLabel)
{
    RegisterKindCallback(RendererType::kSpriteRenderer);
    size_t made = 0;
    for (const size_t count : {size_t(600), size_t(601), size_t(4096)})
    {
        // The registry grows from size to size: 600 renderers, then one more, then 3495 more. The
        // counter lives outside the loop, so earlier renderers are kept.
        for (; made < count; ++made)
            AddRenderer(made % 2 == 0 ? RendererType::kMeshRenderer : RendererType::kSpriteRenderer,
                        float(made % 1000), made % 5 == 0);
        // Counted independently of the cull. For 4096 renderers the four full thousands give 701
        // each and the last 96 all count: 2900.
        size_t within = 0;
        for (size_t i = 0; i < count; ++i)
            within += (i % 1000) <= 700 ? 1 : 0;
        for (const int workers : {1, 4, 8})
        {
            SCOPED_TRACE(testing::Message() << count << " renderers, " << workers << " workers");
            JobSystemScope jobs(workers);
            // Read after the job system has started, so that its own allocations are not mistaken
            // for the cull's.
            const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemTempJobAlloc);
            {
                recording.willRender.clear();
                CullResults results;
                Cull(results, Parameters(700.0f));
                CullResultsSyncFences(results);
                EXPECT_EQ(VisibleIndices(results, 1).size(), within);
                // Requested inside the block so that the shared scene and its nodes are part of
                // what must be returned.
                EXPECT_EQ(GetSharedRendererScene(results)->m_NodeQueue.GetNodeCount(), within);
                EXPECT_EQ(results.m_WillRenderObject.size(), recording.willRender.size());
            }
            // The results are gone but the workers still run, so memory is compared under the same
            // conditions as the first reading.
            EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemTempJobAlloc), before);
        }
    }
}

namespace
{
std::vector<std::string> g_Calls;
void PlainKindCallback(BaseRenderer* const*, size_t count, const CullingCallbackData* data)
{
    g_Calls.push_back("plain " + std::to_string(count) + " " + std::to_string(data->cameraType));
}
void UserKindCallback(void* user, BaseRenderer* const* renderers, size_t count, const CullingCallbackData*)
{
    // The count and the check of the first pointer show that the arguments behind the user pointer
    // arrive in their places.
    g_Calls.push_back(std::string(static_cast<const char*>(user)) + " " + std::to_string(count) +
                      (renderers[0] != nullptr ? " first" : ""));
}
} // namespace

// Kinds with a non-empty list run their callbacks in registration order, entries with user data
// getting it first; kinds with an empty list run none.
TEST(CullResultsCallbacks, EachKindWithRenderersRunsItsCallbacksInOrder)
{
    TestRenderer mesh(RendererType::kMeshRenderer);
    static char user[] = "user";
    // The kind numbers are used directly here, and the same number picks the kind's list in
    // m_CallbackRenderers below.
    CallbackArray& meshes = GlobalCallbacksGet()[GlobalCallbackIndexForRendererKind(1)];
    CallbackArray& sprites = GlobalCallbacksGet()[GlobalCallbackIndexForRendererKind(3)];
    // The entry with user data is registered first, so the recorded order tells registration order
    // apart from running plain entries first.
    ASSERT_TRUE(meshes.RegisterWith(&UserKindCallback, user));
    ASSERT_TRUE(meshes.RegisterWith(&PlainKindCallback));
    ASSERT_TRUE(sprites.RegisterWith(&PlainKindCallback));
    {
        CullResults results;
        // The same renderer twice is enough for a count of 2; the list is passed on as it is,
        // duplicates included.
        results.m_CallbackRenderers[1].push_back(&mesh);
        results.m_CallbackRenderers[1].push_back(&mesh);
        CullingCallbackData data;
        data.cameraType = 4;
        InvokeCullingCallbacks(results.m_CallbackRenderers, data);
    }
    // Taken out with the same function and user pointer it was registered with.
    meshes.UnregisterWith(&UserKindCallback, user);
    meshes.UnregisterWith(&PlainKindCallback);
    sprites.UnregisterWith(&PlainKindCallback);
    // The plain entry shows the count and the camera type 4 from the data. The sprite callback
    // left no entry because its list was empty.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"user 2 first", "plain 2 4"}));
    std::vector<std::string>().swap(g_Calls);
}

namespace
{
// An occlusion module whose finished query found the given static nodes visible.
struct FakeQueryModule
{
    // The module is a table of plain function pointers, so what it answers and what it was asked
    // to release is kept in statics that the test sets and reads.
    static inline std::vector<uint32_t> s_Visible;
    static inline size_t s_ClaimedExtra = 0; // a faulty module claims more than it was given room for
    static inline std::vector<void*> s_Released;
    // Tells how much room to make. The extra claim is left out on purpose, so that Fill can report
    // more than was asked for.
    static size_t Count(void*) { return s_Visible.size(); }
    static void Fill(void*, VisibleIndexList& out)
    {
        for (uint32_t index : s_Visible)
            out.indices[out.count++] = index;
        // Raises the count only; no index is written for the extra entries.
        out.count += s_ClaimedExtra;
    }
    static void Release(void* query) { s_Released.push_back(query); }
    static SceneOcclusionInterface Interface()
    {
        SceneOcclusionInterface table;
        table.queryVisibleCount = &Count;
        table.fillQueryVisibleList = &Fill;
        table.releaseQuery = &Release;
        return table;
    }
};
} // namespace

// A query given before the cull fills list 0 (room for its count), which the allocation and the
// scene culling jobs then leave alone, and indices past the static nodes are dropped; no query leaves
// list 0 to the jobs. The results release the query when a new one replaces it and when they go.
TEST_F(CullResultsTest, PrepareVisibleListsTakesListZeroFromTheOcclusionQuery)
{
    static const SceneOcclusionInterface kModule = FakeQueryModule::Interface();
    SetSceneOcclusionInterface(&kModule);
    // The registry's own renderers: the limit of 5.5 keeps 0 to 5 of them in list 1, whatever the
    // query says about list 0.
    for (int i = 0; i < 8; ++i)
        AddRenderer(RendererType::kMeshRenderer, float(i));
    // Eight static nodes of the scene the query ran on (the registry of this host has none).
    std::vector<std::unique_ptr<TestRenderer>> statics;
    std::vector<RegistryNode> staticNodes(8);
    // Far beyond the limit, so an index in list 0 can only have come from the query and not from a
    // plane test.
    std::vector<AABB> staticBounds(8, AABB(Vector3f(1000, 0, 0), Vector3f(1, 1, 1))); // all outside
    for (RegistryNode& node : staticNodes)
    {
        statics.push_back(std::make_unique<TestRenderer>(RendererType::kMeshRenderer));
        node.renderer = statics.back().get();
    }
    // Only the addresses matter: two distinct queries to hand over and to find again among the
    // released ones.
    int queryA = 0, queryB = 0;
    FakeQueryModule::s_ClaimedExtra = 0;
    const struct
    {
        void* query;
        std::vector<uint32_t> visible;
        std::vector<int32_t> list0;
        // The room follows the count the query reported, before invalid indices are dropped: {2,
        // 8, 30, 7} gets room for 4 although only 2 and 7 remain.
        size_t capacity;
        // Logged messages, not dropped indices: 8 and 30 together give one.
        size_t errors;
    } kCases[] = {
        {&queryA, {1, 4, 6}, {1, 4, 6}, 3, 0},
        {&queryA, {2, 8, 30, 7}, {2, 7}, 4, 1}, // 8 and 30 name no static node
        {&queryB, {}, {}, 0, 0},
        {nullptr, {9}, {}, 0, 0}, // no query: list 0 is the jobs' (the registry has no static part)
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.visible.size() << " from the query");
        FakeQueryModule::s_Visible = c.visible;
        FakeQueryModule::s_Released.clear();
        LogCapture capture;
        {
            CullResults results;
            // The query must be handed over before PrepareCullingInput, whose allocation then
            // finds list 0 taken and leaves it alone.
            ASSERT_TRUE(PrepareVisibleLists(results, c.query));
            EXPECT_EQ(results.m_OcclusionQuery, c.query);
            EXPECT_EQ(results.m_SceneOutput.visible[0].capacity, c.capacity);
            PrepareCullingInput(results, GetRendererRegistry(), &GetIntermediateRenderers(), nullptr);
            EXPECT_EQ(results.m_SceneOutput.visible[0].capacity, c.capacity) << "kept by the allocation";
            // Replaced after the preparation, which fills the input from the registry. The eight
            // nodes given here are the bound against which the query's indices are checked.
            if (c.query != nullptr)
                results.m_SceneInput.lists[0] = CullingNodeList{staticNodes.data(), staticBounds.data(), 8};
            CullScene(Parameters(5.5f), results);
            EXPECT_EQ(VisibleIndices(results, 0), c.list0);
            EXPECT_EQ(VisibleIndices(results, 1), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
            // The results keep the query until they are destroyed; the checks after the block find
            // it released once.
            EXPECT_TRUE(FakeQueryModule::s_Released.empty());
        }
        EXPECT_EQ(capture.Count("past the"), c.errors);
        EXPECT_EQ(FakeQueryModule::s_Released,
                  c.query != nullptr ? std::vector<void*>{c.query} : std::vector<void*>{});
    }

    // A new query (or none) releases the one before.
    FakeQueryModule::s_Visible = {2};
    FakeQueryModule::s_Released.clear();
    {
        CullResults results;
        ASSERT_TRUE(PrepareVisibleLists(results, &queryA));
        ASSERT_TRUE(PrepareVisibleLists(results, &queryB));
        EXPECT_EQ(FakeQueryModule::s_Released, std::vector<void*>{&queryA});
        ASSERT_TRUE(PrepareVisibleLists(results, nullptr));
        EXPECT_EQ(FakeQueryModule::s_Released, (std::vector<void*>{&queryA, &queryB}));
        EXPECT_EQ(results.m_OcclusionQuery, nullptr);
        // With the query gone list 0 has no buffer left and is free for the next cull's own
        // allocation.
        EXPECT_EQ(results.m_SceneOutput.visible[0].indices, nullptr);
    }
    // Both queries were already released, so destroying the results adds nothing.
    EXPECT_EQ(FakeQueryModule::s_Released.size(), 2u);

    // A module that claims more than the room it was given is cut back, with an error.
    {
        LogCapture capture;
        // One visible index plus five claimed gives a count of 6 in a buffer for 1. It is cut back
        // to 1 and the call still succeeds.
        FakeQueryModule::s_ClaimedExtra = 5;
        CullResults results;
        ASSERT_TRUE(PrepareVisibleLists(results, &queryA));
        EXPECT_EQ(results.m_SceneOutput.visible[0].count, 1u);
        EXPECT_EQ(capture.Count("PrepareVisibleLists"), 1u);
        FakeQueryModule::s_ClaimedExtra = 0;
    }
    // Only after all results with a query are gone, because releasing a query goes through the
    // module.
    SetSceneOcclusionInterface(nullptr);

    // A query without a module to read it is refused.
    LogCapture capture;
    CullResults results;
    // The results do not take the query on, so their destruction has nothing to release without a
    // module.
    EXPECT_FALSE(PrepareVisibleLists(results, &queryA));
    EXPECT_EQ(results.m_OcclusionQuery, nullptr);
    EXPECT_EQ(capture.Count("no occlusion module"), 1u);
    std::vector<uint32_t>().swap(FakeQueryModule::s_Visible);
    std::vector<void*>().swap(FakeQueryModule::s_Released);
}
