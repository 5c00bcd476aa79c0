// The render manager's camera lists and walks over real cameras, the camera render entry (guards,
// callbacks, clears, the rendering path) and the least render loop's order and runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/Component/CameraStack.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/Graphics/PerCameraRenderCache.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/AllocationCounter.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Records each clear with the scissor rectangle it was made under.
class ClearRecordingDevice : public GfxDeviceNull
{
public:
    // One clear as it reached the device. Depth and stencil values are not kept, so tests can
    // check the flags, the colour and the scissor, but not what depth a clear wrote.
    struct ClearRecord
    {
        uint32_t flags;
        ColorRGBAf color;
        RectInt scissor;
    };
    // The base device clears first and the record is added afterwards. The scissor is read from
    // the device at that moment and stored by value, so later scissor changes do not alter earlier
    // records. Tests use the number of records as the number of camera clears that really
    // happened.
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        GfxDeviceNull::Clear(flags, color, depth, stencil);
        clears.push_back(ClearRecord{flags, color, GetScissorRect()});
    }
    std::vector<ClearRecord> clears;
};

// These two pointers link a plain function to the running fixture: the before-render callback is
// registered as a bare function that receives nothing but the camera, so it has to find the test's
// data through globals. They are null outside a test.
std::vector<std::string>* g_RenderOrder = nullptr;
std::function<void(Camera&)>* g_BeforeRender = nullptr;

// Runs for each camera render that gets as far as its before-render callback. The camera's name is
// recorded first and the test's own hook runs second, so `order` holds the camera even when the
// hook disables it or makes its viewport empty.
void RecordBeforeRender(Camera& camera)
{
    if (g_RenderOrder != nullptr)
        g_RenderOrder->push_back(camera.GetGameObjectPtr()->GetName());
    // Both checks are needed: the pointer is null outside a test, and within a test the function
    // is empty until a hook is assigned. Calling an empty std::function throws.
    if (g_BeforeRender != nullptr && *g_BeforeRender)
        (*g_BeforeRender)(camera);
}

// Counts the render-object stage's callbacks. The count is shared by the whole program, so a test
// sets it to zero before it starts.
int g_RenderObjectCalls = 0;
void CountRenderObject(int32_t)
{
    ++g_RenderObjectCalls;
}

class CameraRenderTest : public enginetests::EngineTest
{
protected:
    // The manager is reset before anything is registered, so cameras or counts left by an earlier
    // test cannot reach this one. The globals are pointed at the members before the callback is
    // installed, so the callback never finds them unset.
    void SetUp() override
    {
        EngineTest::SetUp();
        GetRenderManager().Reset();
        SetGfxDevice(&device);
        g_RenderOrder = &order;
        g_BeforeRender = &beforeRender;
        SetCameraBeforeRenderCallback(&RecordBeforeRender);
    }
    // Undoes the set-up with the callback first, so no render can reach the fixture's members
    // through it. The device stays installed through the base teardown and the manager's reset and
    // is taken away last. It is a member, so it still exists at that point: the fixture is
    // destroyed after TearDown.
    void TearDown() override
    {
        SetCameraBeforeRenderCallback(nullptr);
        g_RenderOrder = nullptr;
        g_BeforeRender = nullptr;
        SetRenderObjectCallbackInvoker(nullptr);
        // The renders' built-in values live in the global shader properties.
        ClearGlobalShaderProperties();
        EngineTest::TearDown();
        GetRenderManager().Reset();
        SetGfxDevice(nullptr);
    }

    // Makes a camera on a game object of its own, or returns null when the component could not be
    // added, which is why tests check the result. The solid colour clear makes each completed
    // render issue one device clear, and several tests count renders that way. Cameras of equal
    // depth are listed in the order they were made.
    Camera* NewCamera(const char* name, float depth)
    {
        Camera* camera = cameratests::AddTestCamera(NewGameObject(name));
        if (camera != nullptr)
        {
            camera->SetDepth(depth);
            camera->SetClearFlags(CameraClearFlags::kSolidColor);
        }
        return camera;
    }

    // Turns a list of instance IDs into names, keeping the list's order. An ID that no longer
    // resolves to an object gives "?", so a stale entry shows up as a difference in the comparison
    // instead of a crash.
    std::vector<std::string> ListNames(const std::list<int32_t>& list)
    {
        std::vector<std::string> names;
        for (int32_t id : list)
        {
            auto* camera = static_cast<Camera*>(ObjectFromInstanceID(id));
            names.push_back(camera != nullptr ? camera->GetGameObjectPtr()->GetName() : "?");
        }
        return names;
    }

    ClearRecordingDevice device;
    // Names of the cameras in the order their renders began. It grows over the whole test, so a
    // test that looks at one walk alone clears it first.
    std::vector<std::string> order;
    std::function<void(Camera&)> beforeRender;
};

using Names = std::vector<std::string>;

// A and C share depth 0 and B has -1, so the expected order is B, then A before C because A was
// added first.
TEST_F(CameraRenderTest, RenderManagerOrdersByDepthAndKeepsEqualDepthsInAddOrder)
{
    Camera* a = NewCamera("A", 0.0f);
    Camera* b = NewCamera("B", -1.0f);
    Camera* c = NewCamera("C", 0.0f);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    RenderManager& manager = GetRenderManager();
    EXPECT_EQ(ListNames(manager.GetOnScreenCameras()), (Names{"B", "A", "C"}));
    // Each camera renders inside its camera stack, with the stack's state current.
    int withStack = 0;
    // Adds one for a camera when a stack state is current and that state names this same camera.
    // With three cameras the sum must be 3; a missing state, or a state left from the previous
    // camera, makes it smaller.
    beforeRender = [&](Camera& camera)
    {
        const CameraStackState* state = manager.GetCurrentStackState();
        withStack += state != nullptr && CameraStackStateGetCurrentCamera(*state) == &camera ? 1 : 0;
    };
    // The return value is the number of cameras rendered. After the walk the current stack state
    // must be null again, so nothing that runs later takes itself to be inside a camera's stack.
    EXPECT_EQ(manager.RenderCameras(0), 3u);
    EXPECT_EQ(order, (Names{"B", "A", "C"}));
    EXPECT_EQ(withStack, 3);
    EXPECT_EQ(manager.GetCurrentStackState(), nullptr);
    beforeRender = nullptr;

    // Re-adding at an equal depth moves the camera behind its equals.
    a->SetDepth(0.0f);
    // Setting the depth A already has still removes and adds it, so it goes behind C. The next
    // steps follow the same rule: B at 0 joins the end of the equals, giving C, A, B, and C at 5
    // then sorts last, giving A, B, C.
    EXPECT_EQ(ListNames(manager.GetOnScreenCameras()), (Names{"B", "C", "A"}));
    b->SetDepth(0.0f);
    EXPECT_EQ(ListNames(manager.GetOnScreenCameras()), (Names{"C", "A", "B"}));
    c->SetDepth(5.0f);
    EXPECT_EQ(ListNames(manager.GetOnScreenCameras()), (Names{"A", "B", "C"}));
}

// While a camera renders, the temporary pool carries its stereo usage (0 here: no camera renders both
// eyes); the value found before is back afterwards.
TEST_F(CameraRenderTest, TheTemporaryPoolCarriesTheRenderingCamerasStereoUsage)
{
    // The pool is a global that may or may not exist already. The test creates it when it is
    // missing and cleans up just what it created, so a pool that belongs to the environment
    // survives.
    const bool ownPool = GetRenderBufferManagerPtr() == nullptr;
    if (ownPool)
    {
        ASSERT_TRUE(InitRenderBufferManager());
    }
    RenderBufferManager& pool = GetRenderBufferManager();
    // A value other than the 0 a mono camera sets. Were it 0 as well, the test could not tell
    // whether the render sets the value, nor whether the old one comes back.
    pool.SetCameraStereoUsage(2);
    ASSERT_NE(NewCamera("Mono", 0.0f), nullptr);
    std::vector<int32_t> seen;
    // Reads the pool from inside the render, the one moment at which the camera's own value is
    // visible. After the walk the value is 2 again.
    beforeRender = [&](Camera&) { seen.push_back(pool.GetCameraStereoUsage()); };
    EXPECT_EQ(GetRenderManager().RenderCameras(0), 1u);
    beforeRender = nullptr;
    EXPECT_EQ(seen, (std::vector<int32_t>{0}));
    EXPECT_EQ(pool.GetCameraStereoUsage(), 2);
    pool.SetCameraStereoUsage(0);
    if (ownPool)
        CleanupRenderBufferManager();
}

TEST_F(CameraRenderTest, RenderManagerCountsOnlyAddedCamerasOnScreenFirst)
{
    Camera* a = NewCamera("A", 2.0f);
    Camera* b = NewCamera("B", 1.0f);
    Camera* off = NewCamera("Off", 0.0f);
    ASSERT_TRUE(a != nullptr && b != nullptr && off != nullptr);
    RenderManager& manager = GetRenderManager();
    EXPECT_EQ(manager.GetCameraCount(), 3u);
    // Two ways to leave the count: disabling the component takes it from 3 to 2, and deactivating
    // the game object takes it to 1 although B's component itself stays enabled.
    a->SetEnabled(false);
    EXPECT_EQ(manager.GetCameraCount(), 2u);
    GameObjectSetActive(*b->GetGameObjectPtr(), false);
    EXPECT_EQ(manager.GetCameraCount(), 1u);
    a->SetEnabled(true);
    Object* all[4] = {};
    // A is back and B is still inactive, so two cameras are written, in depth order: Off at 0,
    // then A at 2. The return value is the number written. It is capped by the capacity given, so
    // room for one gives 1.
    ASSERT_EQ(manager.GetAllCameras(all, 4), 2u);
    EXPECT_EQ(all[0], off);
    EXPECT_EQ(all[1], a);
    EXPECT_EQ(manager.GetAllCameras(all, 1), 1u);
}

TEST_F(CameraRenderTest, CameraDisabledDuringItsOwnRenderStaysUntilTheWalkEnds)
{
    Camera* a = NewCamera("A", 0.0f);
    Camera* b = NewCamera("B", 1.0f);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    RenderManager& manager = GetRenderManager();
    uint32_t countInside = 0;
    // Disables A from within its own render and counts the cameras at once. The count must still
    // be 2, because the walk is going through the list and removing an entry there would change it
    // underneath the walk.
    beforeRender = [&](Camera& camera)
    {
        if (&camera == a)
        {
            a->SetEnabled(false);
            countInside = manager.GetCameraCount();
        }
    };
    // Both cameras count as rendered: A had begun before it was disabled, and B's turn is not lost
    // through A's change. Once the walk has ended A leaves the list, and neither the manager nor A
    // still reports that it is rendering.
    EXPECT_EQ(manager.RenderCameras(0), 2u);
    EXPECT_EQ(countInside, 2u);
    EXPECT_EQ(order, (Names{"A", "B"}));
    EXPECT_EQ(ListNames(manager.GetOnScreenCameras()), (Names{"B"}));
    EXPECT_FALSE(manager.IsRendering());
    EXPECT_FALSE(a->IsRendering());
}

TEST_F(CameraRenderTest, ChangesDuringAWalkApplyWhenItEndsRemovalsFirst)
{
    Camera* a = NewCamera("A", 0.0f);
    Camera* b = NewCamera("B", 0.0f);
    Camera* c = NewCamera("C", 0.0f);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    RenderManager& manager = GetRenderManager();
    Names inside;
    beforeRender = [&](Camera& camera)
    {
        // The hook runs for each camera of the walk, but the changes are to be made once, during
        // the first camera's render, so the others return here.
        if (&camera != a)
            return;
        // Off and on again inside the walk: the lists do not change until it ends.
        a->SetEnabled(false);
        a->SetEnabled(true);
        c->SetEnabled(false);
        inside = ListNames(manager.GetOnScreenCameras());
    };
    // C stays listed until the walk ends, but a disabled camera is not rendered.
    EXPECT_EQ(manager.RenderCameras(0), 2u);
    EXPECT_EQ(order, (Names{"A", "B"}));
    EXPECT_EQ(inside, (Names{"A", "B", "C"}));
    // A was added again behind its equals; C is gone.
    EXPECT_EQ(ListNames(manager.GetOnScreenCameras()), (Names{"B", "A"}));
}

TEST_F(CameraRenderTest, CameraWithATargetTextureMovesOffScreenAndRendersFirst)
{
    // The depths are chosen so that they cannot explain the result: A at -5 would come before B at
    // 0 if both stood in one list.
    Camera* a = NewCamera("A", -5.0f);
    Camera* b = NewCamera("B", 0.0f);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    auto* texture = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
    ASSERT_NE(texture, nullptr);
    texture->SetWidth(32);
    texture->SetHeight(16);
    // Giving B a target texture moves it from the on-screen list to the off-screen list straight
    // away, as no walk is in progress. The two lists are rendered by separate calls, so the
    // caller's order of calls puts B before A.
    CameraSetTargetTexture(*b, texture);
    RenderManager& manager = GetRenderManager();
    EXPECT_EQ(ListNames(manager.GetOnScreenCameras()), (Names{"A"}));
    EXPECT_EQ(ListNames(manager.GetOffscreenCameras()), (Names{"B"}));
    EXPECT_EQ(manager.RenderOffscreenCameras(), 1u);
    EXPECT_EQ(manager.RenderCameras(0), 1u);
    EXPECT_EQ(order, (Names{"B", "A"}));
    // Without a target B goes back to the on-screen list and is sorted by depth again, after A.
    // The off-screen list is left empty, so a camera is never in both.
    CameraSetTargetTexture(*b, nullptr);
    EXPECT_EQ(ListNames(manager.GetOnScreenCameras()), (Names{"A", "B"}));
    EXPECT_TRUE(manager.GetOffscreenCameras().empty());
}

// A renderer made visible to the current camera alone runs its kind's culling callbacks with itself
// and that camera's record; nothing runs without a current camera.
struct NotifiedCall
{
    // Each field keeps its default when the callback is handed no camera data, so a test that
    // expects a real far plane or matrix fails if the data is missing.
    std::vector<BaseRenderer*> renderers;
    float farClip = 0.0f;
    Matrix4x4f worldToCamera;
    int32_t cameraType = 0;
};
// The culling callback is a plain function without user data, so its calls are collected in a
// global. Tests empty it before they start and release it when they end.
std::vector<NotifiedCall> g_NotifiedCalls;
// Copies the renderer pointers and the camera values instead of keeping the pointers to the array
// and the data. The record can therefore be read after the call has returned, whatever the caller
// does with its buffers.
void RecordNotified(BaseRenderer* const* renderers, size_t count, const CullingCallbackData* data)
{
    NotifiedCall call;
    call.renderers.assign(renderers, renderers + count);
    if (data != nullptr)
    {
        call.farClip = data->farClipPlane;
        call.worldToCamera = data->worldToCamera;
        call.cameraType = data->cameraType;
    }
    g_NotifiedCalls.push_back(call);
}

TEST_F(CameraRenderTest, ARendererVisibleToTheCurrentCameraRunsItsKindsCullingCallbacks)
{
    Camera* camera = NewCamera("Current", 0.0f);
    ASSERT_NE(camera, nullptr);
    // An unusual far plane, so that finding 321 in the callback's data shows that it came from
    // this camera and not from a default.
    camera->SetFar(321.0f);
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(camera->GetGameObject()));
    transform->SetPosition(Vector3f(0, 0, -4));
    // The callback list is looked up by renderer kind, so registering here affects sprite
    // renderers and leaves the mesh kind without a callback.
    CallbackArray& sprites =
        GlobalCallbacksGet()[GlobalCallbackIndexForRendererKind(size_t(RendererType::kSpriteRenderer))];
    ASSERT_TRUE(sprites.RegisterWith(&RecordNotified));
    g_NotifiedCalls.clear();
    TestRenderer sprite(RendererType::kSpriteRenderer);
    TestRenderer mesh(RendererType::kMeshRenderer); // a kind without callbacks
    RenderManager& manager = GetRenderManager();

    manager.SetCurrentCamera(nullptr);
    sprite.NotifyVisibleToCurrentCamera();
    EXPECT_TRUE(g_NotifiedCalls.empty()) << "no current camera";

    manager.SetCurrentCamera(camera);
    sprite.NotifyVisibleToCurrentCamera();
    // The mesh renderer is notified as well, yet the total stays at one call: its kind has nothing
    // registered. The single record must therefore be the sprite's.
    mesh.NotifyVisibleToCurrentCamera();
    ASSERT_EQ(g_NotifiedCalls.size(), 1u);
    EXPECT_EQ(g_NotifiedCalls[0].renderers, (std::vector<BaseRenderer*>{&sprite}));
    EXPECT_EQ(g_NotifiedCalls[0].farClip, 321.0f);
    EXPECT_EQ(g_NotifiedCalls[0].cameraType, int32_t(camera->GetCameraType()));
    // The implicit world-to-camera matrix follows the transform: the camera at z = -4 puts the origin
    // 4 in front of it (camera space looks down -z).
    EXPECT_NEAR(g_NotifiedCalls[0].worldToCamera.MultiplyPoint3(Vector3f(0, 0, 0)).z, -4.0f, 1e-5f);
    manager.SetCurrentCamera(nullptr);
    // The callback list is global and outlives the test, so the function has to be taken out again
    // or later tests would keep recording into it.
    sprites.UnregisterWith(&RecordNotified);
    // Swapping with an empty vector also gives back the memory, which clear() would keep as
    // capacity.
    std::vector<NotifiedCall>().swap(g_NotifiedCalls);
}

// A camera's cull runs each kind's culling callbacks once with that kind's visible renderers and the
// camera's record; a kind without callbacks gathers nothing, a renderer out of view is not listed.
TEST_F(CameraRenderTest, ACullRunsEachKindsCullingCallbacksWithItsVisibleRenderers)
{
    Camera* camera = NewCamera("Culler", 0.0f);
    ASSERT_NE(camera, nullptr);
    camera->SetFar(50.0f);
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(camera->GetGameObject()));
    // From z = -10 with a far plane of 50 the camera covers z from about -10 to 40. The renderer
    // at 0 and the mesh at 1 are inside; the one at -30 is 20 units behind the camera.
    transform->SetPosition(Vector3f(0, 0, -10));
    CallbackArray& sprites =
        GlobalCallbacksGet()[GlobalCallbackIndexForRendererKind(size_t(RendererType::kSpriteRenderer))];
    ASSERT_TRUE(sprites.RegisterWith(&RecordNotified));
    g_NotifiedCalls.clear();
    TestRenderer seen(RendererType::kSpriteRenderer);
    TestRenderer behind(RendererType::kSpriteRenderer);
    TestRenderer mesh(RendererType::kMeshRenderer);
    RendererRegistry& registry = GetRendererRegistry();
    struct Placed
    {
        TestRenderer* renderer;
        Vector3f center;
    } placed[] = {{&seen, Vector3f(0, 0, 0)}, {&behind, Vector3f(0, 0, -30)}, {&mesh, Vector3f(0, 0, 1)}};
    for (const Placed& p : placed)
    {
        registry.AddRendererToScene(*p.renderer);
        // The scene handle is the renderer's index in the registry. Bounds are set through it, so
        // a failed registration has to stop the test before a negative handle is used.
        ASSERT_GE(p.renderer->GetSceneHandle(), 0);
        registry.SetBounds(p.renderer->GetSceneHandle(), AABB(p.center, Vector3f(0.5f, 0.5f, 0.5f)));
    }
    CameraCullResults results;
    ASSERT_TRUE(CameraCull(*camera, results, 0));
    ASSERT_EQ(g_NotifiedCalls.size(), 1u) << "one call for the one kind with callbacks";
    // Just the sprite in view is listed. `behind` has the right kind but is culled, and `mesh` is
    // in view but its kind has no callbacks.
    EXPECT_EQ(g_NotifiedCalls[0].renderers, (std::vector<BaseRenderer*>{&seen}));
    EXPECT_EQ(g_NotifiedCalls[0].farClip, 50.0f);
    EXPECT_NEAR(g_NotifiedCalls[0].worldToCamera.MultiplyPoint3(Vector3f(0, 0, 0)).z, -10.0f, 1e-5f);
    // The renderers are local objects while the registry is global, so they have to be removed
    // before the function ends and their memory goes.
    for (const Placed& p : placed)
        registry.RemoveRenderer(p.renderer->GetSceneHandle());
    sprites.UnregisterWith(&RecordNotified);
    std::vector<NotifiedCall>().swap(g_NotifiedCalls);
}

TEST_F(CameraRenderTest, RemovingTheCurrentCameraMakesTheFirstOnScreenCameraCurrent)
{
    Camera* a = NewCamera("A", 3.0f);
    Camera* b = NewCamera("B", 1.0f);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    RenderManager& manager = GetRenderManager();
    // A is made current by hand although B sorts first (depth 1 before 3). Removing B must leave A
    // current, and removing A must pick the first camera still listed on screen, which is B again.
    // With no camera left, the current camera becomes null.
    manager.SetCurrentCamera(a);
    b->SetEnabled(false); // not current: the current camera stays
    EXPECT_EQ(manager.GetCurrentCamera(), a);
    b->SetEnabled(true);
    a->SetEnabled(false);
    EXPECT_EQ(manager.GetCurrentCamera(), b);
    b->SetEnabled(false);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
}

TEST_F(CameraRenderTest, RecursiveCullIsRefusedAndLeavesTheResultsIncomplete)
{
    Camera* a = NewCamera("Looker", 0.0f);
    ASSERT_NE(a, nullptr);
    LogCapture capture;
    // Setting the flag by hand puts the camera in the state it has during a cull, so the guard can
    // be tested without having to start a second cull from inside the first.
    a->SetIsCulling(true);
    CameraCullResults results;
    EXPECT_FALSE(CameraCull(*a, results, 0));
    EXPECT_FALSE(results.m_IsComplete);
    EXPECT_EQ(capture.Count("Recursive culling with the same camera is not possible for camera with name "
                            "'Looker'."),
              1u);
    // With the flag cleared the same results object, which the refused cull had left incomplete,
    // is filled normally. The successful cull also clears the flag itself, or the next cull of
    // this camera would be refused.
    a->SetIsCulling(false);
    EXPECT_TRUE(CameraCull(*a, results, 0));
    EXPECT_TRUE(results.m_IsComplete);
    EXPECT_FALSE(a->IsCulling());
}

TEST_F(CameraRenderTest, RenderingACameraFromItsOwnRenderWarnsAndTheOuterRenderContinues)
{
    Camera* a = NewCamera("Self", 0.0f);
    ASSERT_NE(a, nullptr);
    LogCapture capture;
    beforeRender = [&](Camera& camera)
    {
        // The hook is emptied before the nested render, so it runs once even if the nested render
        // were to reach the callback too.
        beforeRender = nullptr;
        CameraStandaloneRender(camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    };
    EXPECT_EQ(GetRenderManager().RenderCameras(0), 1u);
    EXPECT_EQ(capture.Count("Attempting to render from camera 'Self' that is currently being used to render. "
                            "Create a copy of the camera (Camera.CopyFrom) if you wish to do this."),
              1u);
    // The outer render still cleared its camera.
    EXPECT_EQ(device.clears.size(), 1u);
    EXPECT_FALSE(a->IsRendering());
    // Neither rendering flag may stay set. The refused inner call must not leave its own mark
    // behind, nor clear state in a way that stops the outer render from finishing.
    EXPECT_FALSE(a->IsStandaloneRendering());
}

TEST_F(CameraRenderTest, ViewportZeroedBeforeTheRenderAbandonsItUntilRestored)
{
    Camera* a = NewCamera("Shrunk", 0.0f);
    ASSERT_NE(a, nullptr);
    LogCapture capture;
    // The viewport is valid when the walk begins the render and becomes empty inside the callback.
    // The camera must therefore be checked again after the callback, and no clear may reach the
    // device.
    beforeRender = [&](Camera& camera) { camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f)); };
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(
        capture.Count("After executing OnPreRender callback, Camera 'Shrunk' is no longer valid to use for "
                      "rendering."),
        1u);
    EXPECT_TRUE(device.clears.empty());
    EXPECT_FALSE(a->IsRendering());

    beforeRender = nullptr;
    // A zero-size viewport never renders: the walk does not even begin its render.
    order.clear();
    // The viewport is still empty from the first walk. An empty `order` shows that the
    // before-render callback was not reached this time, unlike in the first walk, where the camera
    // was given up after it.
    GetRenderManager().RenderCameras(0);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(device.clears.empty());

    a->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(order, (Names{"Shrunk"}));
    EXPECT_EQ(device.clears.size(), 1u);
}

TEST_F(CameraRenderTest, ADisabledCameraRendersAloneButNotInTheWalk)
{
    Camera* a = NewCamera("Off", 0.0f);
    ASSERT_NE(a, nullptr);
    // The walk skips the camera and returns 0, but a direct request renders it in full: the
    // before-render callback runs and one clear is made. Being enabled matters for the walk alone.
    a->SetEnabled(false);
    EXPECT_EQ(GetRenderManager().RenderCameras(0), 0u);
    EXPECT_TRUE(device.clears.empty());
    CameraStandaloneRender(*a, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    EXPECT_EQ(order, (Names{"Off"}));
    EXPECT_EQ(device.clears.size(), 1u);
}

// The forward loop's events reach the camera's own callbacks: kind 1 before the opaque queue,
// kind 0 before the transparent queue and kind 2 after it, once each per render.
TEST_F(CameraRenderTest, ForwardLoopEventsRunTheCamerasCallbacksByKind)
{
    Camera* camera = NewCamera("Events", 0.0f);
    ASSERT_NE(camera, nullptr);
    // The callback has to be a lambda without captures to serve as a plain function, so it reaches
    // the result through a static pointer. The pointer is set to null at the end, because `seen`
    // is a local.
    static std::vector<int>* kinds = nullptr;
    std::vector<int> seen;
    kinds = &seen;
    int tags[3] = {0, 1, 2};
    // Each callback gets the address of its own tag and writes that tag's value, so the result
    // names the kind that ran. The loop variable must be a reference: the address has to stay
    // valid until the render. Registered as 0, 1, 2, they run as 1, 0, 2, which shows that the
    // loop's events decide the order.
    for (int& tag : tags)
        camera->AddRenderCallback([](Camera&, void* object) { kinds->push_back(*static_cast<int*>(object)); },
                                  &tag, CameraRenderEvent(tag));
    CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 2}));
    seen.clear();
    // Events 11 and 12 have no callback kind of their own, so firing them directly leaves `seen`
    // empty. Were they mapped to one of the three kinds, a callback would run more than once in a
    // render.
    CameraFireEvent(*camera, 11);
    CameraFireEvent(*camera, 12);
    EXPECT_TRUE(seen.empty());
    kinds = nullptr;
}

// Buffers attached at camera events run after that event's callbacks, once per render, in event
// order; removal (twice), clearing and the range check keep the lists straight.
namespace
{
// Target of the plug-in callbacks below, which are plain functions. It is null when no test is
// listening, and the event is then dropped.
std::vector<int>* g_EventOrder = nullptr;
void RecordEventPlugin(int32_t eventID, void*)
{
    if (g_EventOrder != nullptr)
        g_EventOrder->push_back(eventID);
}

Camera* g_DetachingCamera = nullptr;
RenderingCommandBuffer* g_DetachedBuffer = nullptr;
// Detaches its own buffer from the camera while that buffer is being played, then records the
// event. The event ID passed in is also the camera event the buffer is attached at, so the two
// must be the same number in the test that uses this.
void DetachWhileRunning(int32_t eventID, void*)
{
    if (g_DetachingCamera != nullptr)
        g_DetachingCamera->RemoveCommandBuffer(eventID, g_DetachedBuffer);
    if (g_EventOrder != nullptr)
        g_EventOrder->push_back(eventID);
}
} // namespace

// A buffer whose plug-in callback detaches it (the list held its last reference) finishes its run;
// the next buffer of the event still runs.
TEST_F(CameraRenderTest, ABufferDetachedWhileItRunsFinishesItsStream)
{
    Camera* camera = NewCamera("Detach", 0.0f);
    ASSERT_NE(camera, nullptr);
    std::vector<int> seen;
    g_EventOrder = &seen;
    RenderingCommandBuffer* detaching = RenderingCommandBuffer::Create(kMemRenderer);
    RenderingCommandBuffer* after = RenderingCommandBuffer::Create(kMemRenderer);
    ASSERT_NE(detaching, nullptr);
    ASSERT_NE(after, nullptr);
    // The first command detaches the buffer and the second records 111. Seeing 111 after 11 shows
    // that the rest of the stream was still played after the buffer had left the list.
    detaching->PluginEvent(&DetachWhileRunning, 11);
    detaching->PluginEvent(&RecordEventPlugin, 111);
    after->PluginEvent(&RecordEventPlugin, 112);
    ASSERT_TRUE(camera->AddCommandBuffer(11, detaching));
    ASSERT_TRUE(camera->AddCommandBuffer(11, after));
    // Gives up the creator's reference, so the camera's list holds the last one. The removal from
    // inside the callback then drops the count to zero in the middle of playback, unless whoever
    // plays the buffer holds a reference as well.
    detaching->Release();
    g_DetachingCamera = camera;
    g_DetachedBuffer = detaching;
    CameraFireEvent(*camera, 11);
    EXPECT_EQ(seen, (std::vector<int>{11, 111}))
        << "the detached buffer ran to its end; the list changed under the walk";
    EXPECT_EQ(camera->GetCommandBuffers(11).size(), 1u);
    seen.clear();
    // `after` is now the one buffer listed, so this firing gives 112. `detaching` is no longer
    // played, so its callback does not use g_DetachedBuffer, which by now may point at a buffer
    // that is gone.
    CameraFireEvent(*camera, 11);
    EXPECT_EQ(seen, (std::vector<int>{112}));
    g_DetachingCamera = nullptr;
    g_DetachedBuffer = nullptr;
    g_EventOrder = nullptr;
    camera->RemoveAllCommandBuffers();
    after->Release();
}

TEST_F(CameraRenderTest, BuffersAttachedAtCameraEventsRunOncePerRenderInEventOrder)
{
    Camera* camera = NewCamera("Buffers", 0.0f);
    ASSERT_NE(camera, nullptr);
    std::vector<int> seen;
    g_EventOrder = &seen;
    int tags[3] = {100, 101, 102};
    // The tags 100, 101 and 102 stand for callback kinds 0, 1 and 2. The offset keeps them apart
    // from the buffers' event numbers in the one shared list.
    for (int& tag : tags)
        camera->AddRenderCallback([](Camera&, void* object)
                                  { g_EventOrder->push_back(*static_cast<int*>(object)); },
                                  &tag, CameraRenderEvent(tag - 100));
    RenderingCommandBuffer* buffers[4] = {};
    // Attached in an order that differs from the order of the events, so that a correct result
    // cannot come from the order of attachment.
    const int events[4] = {17, 11, 10, 16};
    for (int i = 0; i < 4; ++i)
    {
        buffers[i] = RenderingCommandBuffer::Create(kMemRenderer);
        ASSERT_NE(buffers[i], nullptr);
        buffers[i]->PluginEvent(&RecordEventPlugin, events[i]);
        // Gives the buffer another execution queue before it is attached. Attaching at a camera
        // event must put it back to the default queue, as checked two lines below.
        buffers[i]->SetExecutionQueue(2);
        EXPECT_TRUE(camera->AddCommandBuffer(events[i], buffers[i]));
        EXPECT_EQ(buffers[i]->GetExecutionQueue(), kCommandBufferDefaultQueue);
        // One reference belongs to this test and one to the camera's list.
        EXPECT_EQ(buffers[i]->GetRefCount(), 2);
    }
    EXPECT_EQ(camera->GetCommandBufferCount(), 4u);
    CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    // Callback kind 1 (101) and the buffers at 10 and 11 come first, then kind 0 (100) with the
    // buffer at 16, then kind 2 (102) with the buffer at 17. Where a callback and a buffer share
    // an event, the callback is first.
    const std::vector<int> once{101, 10, 11, 100, 16, 102, 17};
    EXPECT_EQ(seen, once);
    CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    // The second render must add the same seven entries again. Buffers stay attached between
    // renders, and none is lost or played twice.
    std::vector<int> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(seen, twice);

    // The buffer at event 11 removed twice: the second removal changes nothing.
    camera->RemoveCommandBuffer(11, buffers[1]);
    EXPECT_EQ(buffers[1]->GetRefCount(), 1);
    // The buffer is no longer listed, so the count must stay at 1, the test's own reference. A
    // second decrement would free a buffer the test still uses. The buffer at event 10 is
    // untouched.
    camera->RemoveCommandBuffer(11, buffers[1]);
    EXPECT_EQ(buffers[1]->GetRefCount(), 1);
    EXPECT_TRUE(camera->GetCommandBuffers(11).empty());
    ASSERT_EQ(camera->GetCommandBuffers(10).size(), 1u);
    EXPECT_EQ(camera->GetCommandBuffers(10)[0], buffers[2]);
    // An event number outside the range gives an empty list rather than an access past the arrays.
    EXPECT_TRUE(camera->GetCommandBuffers(99).empty());
    seen.clear();
    CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    EXPECT_EQ(seen, (std::vector<int>{101, 10, 100, 16, 102, 17}));
    {
        LogCapture capture;
        // The event count is the first number past the valid events, so it is refused, and so is a
        // null buffer at a valid event. Each refusal logs one message, hence the two entries.
        EXPECT_FALSE(camera->AddCommandBuffer(kCameraRenderEventCount, buffers[1]));
        EXPECT_FALSE(camera->AddCommandBuffer(0, nullptr));
        EXPECT_EQ(capture.entries().size(), 2u);
    }
    camera->RemoveAllCommandBuffers();
    EXPECT_EQ(camera->GetCommandBufferCount(), 0u);
    for (RenderingCommandBuffer* buffer : buffers)
    {
        // After clearing, each buffer is back to the test's single reference, including the one
        // removed earlier, which must not lose another. Release then gives up the last one.
        EXPECT_EQ(buffer->GetRefCount(), 1);
        buffer->Release();
    }
    g_EventOrder = nullptr;
}

// A camera with nothing to draw still runs the command buffers at either event of its after-opaque
// stage.
TEST_F(CameraRenderTest, AnEmptyCamerasAfterOpaqueStageRunsWhatIsRegisteredAtIt)
{
    Camera* camera = NewCamera("Stage", 0.0f);
    ASSERT_NE(camera, nullptr);
    std::vector<int> seen;
    g_EventOrder = &seen;
    const struct
    {
        std::vector<int> events;
        // The last case attaches 13 before 12 and expects 12 first: the event number sets the
        // order. The single cases show that either event alone is enough to make the stage run.
        std::vector<int> expected;
    } kCases[] = {
        {{12}, {12}},
        {{13}, {13}},
        {{13, 12}, {12, 13}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "buffers " << c.events.size());
        std::vector<RenderingCommandBuffer*> buffers;
        for (int event : c.events)
        {
            RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
            ASSERT_NE(buffer, nullptr);
            buffer->PluginEvent(&RecordEventPlugin, event);
            ASSERT_TRUE(camera->AddCommandBuffer(event, buffer));
            buffers.push_back(buffer);
        }
        seen.clear();
        CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
        EXPECT_EQ(seen, c.expected);
        // The buffers are detached and released at the end of each case, so that the next case
        // starts with an empty camera and its own events alone.
        camera->RemoveAllCommandBuffers();
        for (RenderingCommandBuffer* buffer : buffers)
            buffer->Release();
    }
    g_EventOrder = nullptr;
}

// What the device holds as the transparent pass begins (event 16): the after-opaque stage leaves
// the camera set up, whether it ran (something registered at it) or had nothing to do, and sets it
// up again after a command buffer or callback of the opaque pass moved the device's viewport and
// projection.
namespace
{
struct DeviceSnapshot
{
    RectInt viewport;
    Matrix4x4f projection;
    Matrix4x4f view;
    // All global shader properties as flat bytes. Comparing the bytes catches a difference in any
    // built-in value without naming the values one by one.
    std::vector<uint8_t> globals;
};
DeviceSnapshot* g_Snapshot = nullptr;

// Copies the device's state at the moment the buffer is played. The vector is sized with
// FlattenedSize before Flatten writes through the raw pointer, so that the write stays inside it.
void SnapshotDevice(int32_t, void*)
{
    if (g_Snapshot == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    g_Snapshot->viewport = device.GetViewport();
    g_Snapshot->projection = device.GetProjectionMatrix();
    g_Snapshot->view = device.GetViewMatrix();
    const ShaderPropertySheet& globals = GetGlobalShaderProperties();
    g_Snapshot->globals.resize(globals.FlattenedSize());
    globals.Flatten(g_Snapshot->globals.data());
}

// Puts a viewport and a projection on the device that the test's camera does not use, so that a
// missing set-up leaves visible traces. The view matrix is left alone.
void MoveDeviceState(GfxDevice& device)
{
    device.SetViewport(RectInt{3, 4, 5, 6});
    Matrix4x4f projection;
    Matrix4x4fSetScale(projection, Vector3f(2.0f, 3.0f, 4.0f));
    device.SetProjectionMatrix(projection);
}

void MoveDeviceStatePlugin(int32_t, void*)
{
    MoveDeviceState(GetGfxDevice());
}

// Makes a stage have something registered without changing the device, so a case can tell the
// effect of the stage running from the effect of what ran in it.
void NothingPlugin(int32_t, void*) {}

// Compares the bytes, with no tolerance. Both matrices are expected to come from the same
// computation on the same camera, so even a difference in the last bit counts.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}
} // namespace

TEST_F(CameraRenderTest, TheTransparentPassFindsTheCameraSetUpWhateverRanBeforeIt)
{
    Camera* camera = NewCamera("SetUp", 0.0f);
    ASSERT_NE(camera, nullptr);
    RenderingCommandBuffer* snapshot = RenderingCommandBuffer::Create(kMemRenderer);
    ASSERT_NE(snapshot, nullptr);
    snapshot->PluginEvent(&SnapshotDevice, 16);
    enum class Before
    {
        kNothing,
        kBufferAtTheStage,
        kBufferMovingAt10,
        kBufferMovingAt11,
        kCallbackMovingAt10,
    };
    // Renders once with the given disturbance and returns what the device held at event 16. Each
    // call attaches its buffers anew and removes them afterwards, so no case inherits from the one
    // before.
    auto render = [&](Before before)
    {
        DeviceSnapshot seen;
        g_Snapshot = &seen;
        // Attached again in each call, because the removal at the end of the call takes it off the
        // camera. The test's own reference keeps the buffer alive between calls.
        EXPECT_TRUE(camera->AddCommandBuffer(16, snapshot));
        RenderingCommandBuffer* extra = nullptr;
        if (before == Before::kBufferAtTheStage || before == Before::kBufferMovingAt10 ||
            before == Before::kBufferMovingAt11)
        {
            extra = RenderingCommandBuffer::Create(kMemRenderer);
            const int event = before == Before::kBufferAtTheStage ? 12 : before == Before::kBufferMovingAt10 ? 10 : 11;
            extra->PluginEvent(before == Before::kBufferAtTheStage ? &NothingPlugin : &MoveDeviceStatePlugin, event);
            EXPECT_TRUE(camera->AddCommandBuffer(event, extra));
        }
        // The lambda is kept in a variable so that adding and removing pass the same function. The
        // removal can then find the callback that was added.
        auto move = [](Camera&, void*) { MoveDeviceState(GetGfxDevice()); };
        if (before == Before::kCallbackMovingAt10)
            camera->AddRenderCallback(move, nullptr, CameraRenderEvent(1));
        // The device starts elsewhere: the render's own set-up puts the camera's state on it.
        MoveDeviceState(device);
        CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
        if (before == Before::kCallbackMovingAt10)
            camera->RemoveRenderCallback(move, nullptr, CameraRenderEvent(1));
        camera->RemoveAllCommandBuffers();
        if (extra != nullptr)
            extra->Release();
        // `seen` is a local, so the global pointer is cleared before the function returns.
        g_Snapshot = nullptr;
        return seen;
    };
    // The reference is the case in which the after-opaque stage runs but nothing moves the device.
    // The other cases are compared with it: no stage work at all, and the device moved at event 10
    // or 11, by a buffer or by a callback.
    const DeviceSnapshot reference = render(Before::kBufferAtTheStage);
    EXPECT_FALSE(reference.globals.empty()) << "the transparent pass's event ran";
    // Makes sure that the reference itself is not the moved viewport. Otherwise a render that
    // never set the camera up would match in each case and the test would pass.
    EXPECT_FALSE(reference.viewport.x == 3 && reference.viewport.width == 5);
    for (Before before : {Before::kNothing, Before::kBufferMovingAt10, Before::kBufferMovingAt11,
                          Before::kCallbackMovingAt10})
    {
        SCOPED_TRACE(testing::Message() << "case " << int(before));
        const DeviceSnapshot seen = render(before);
        EXPECT_EQ(seen.viewport.x, reference.viewport.x);
        EXPECT_EQ(seen.viewport.y, reference.viewport.y);
        EXPECT_EQ(seen.viewport.width, reference.viewport.width);
        EXPECT_EQ(seen.viewport.height, reference.viewport.height);
        EXPECT_TRUE(SameMatrix(seen.projection, reference.projection));
        EXPECT_TRUE(SameMatrix(seen.view, reference.view));
        EXPECT_EQ(seen.globals, reference.globals);
    }
    snapshot->Release();
}

TEST_F(CameraRenderTest, HaloAndAfterEverythingEventsRunAroundTheirStagesAndReplacementsSkipTheHaloPair)
{
    Camera* camera = NewCamera("Events", 0.0f);
    ASSERT_NE(camera, nullptr);
    auto* shader = NewObjectOfType(Shader::GetClassRuntimeType());
    ASSERT_NE(shader, nullptr);
    std::vector<int> seen;
    g_EventOrder = &seen;
    // Attached out of order: each buffer reports its own event when it runs.
    const int events[] = {20, 24, 23, 19, 18, 17};
    std::vector<RenderingCommandBuffer*> buffers;
    for (int event : events)
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
        ASSERT_NE(buffer, nullptr);
        buffer->PluginEvent(&RecordEventPlugin, event);
        EXPECT_TRUE(camera->AddCommandBuffer(event, buffer));
        buffers.push_back(buffer);
    }
    struct Case
    {
        const char* what;
        bool replacement;
        std::vector<int> order;
    };
    const Case cases[] = {
        // The loop's last queue, the halo-and-flare pair, the final filters, then after everything.
        {"a plain render", false, {17, 23, 24, 18, 19, 20}},
        // A replacement render draws no halos or flares; its filters and the last event still run.
        {"a replacement render", true, {17, 18, 19, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        seen.clear();
        // One call serves both cases: a shader together with a tag makes it a replacement render,
        // null and an empty tag a plain one. The same attached buffers are used for both, so a
        // missing 23 and 24 comes from the kind of render.
        CameraStandaloneRender(*camera, kCameraRenderSetupViewport,
                               c.replacement ? static_cast<Shader*>(shader) : nullptr,
                               core::string(c.replacement ? "RenderType" : ""), nullptr);
        EXPECT_EQ(seen, c.order);
    }
    camera->RemoveAllCommandBuffers();
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
    g_EventOrder = nullptr;
}

TEST_F(CameraRenderTest, AStandaloneRenderKeepsTheCallersDeviceStateUnlessAskedNotTo)
{
    Camera* a = NewCamera("Cam", 0.0f);
    ASSERT_NE(a, nullptr);
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(a->GetGameObject()));
    transform->SetPosition(Vector3f(0.0f, 0.0f, -5.0f));
    Matrix4x4f view;
    // A scale of 2 leaves a 2 in the first element of the view matrix, which the camera's own
    // view, a plain move to z = -5, does not have. That one element therefore tells whose matrix
    // is on the device.
    Matrix4x4fSetScale(view, Vector3f(2.0f, 2.0f, 2.0f));
    const RectInt callerViewport{3, 4, 50, 60};
    const RectInt callerScissor{1, 1, 10, 10};
    struct Case
    {
        uint32_t flags;
        bool kept;
    };
    // The two cases differ in the standalone flag alone. Without it the caller's viewport, scissor
    // and view matrix are back after the render; with it the camera's state stays on the device
    // and the scissor is off.
    for (const Case c : {Case{kCameraRenderSetupViewport, true},
                         Case{kCameraRenderSetupViewport | kCameraRenderStandalone, false}})
    {
        // Set again for each case, because the second case leaves the camera's state behind.
        device.SetViewport(callerViewport);
        device.SetScissorRect(callerScissor);
        device.SetViewMatrix(view);
        GetRenderManager().SetCurrentCamera(nullptr);
        CameraStandaloneRender(*a, c.flags, nullptr, core::string(), nullptr);
        EXPECT_EQ(device.GetViewport() == callerViewport, c.kept) << c.flags;
        EXPECT_EQ(device.IsScissorEnabled(), c.kept) << c.flags;
        EXPECT_EQ(device.GetViewMatrix().m_Data[0] == 2.0f, c.kept) << c.flags;
        // The one-camera stack of the render gives the caller's current camera back either way.
        EXPECT_EQ(GetRenderManager().GetCurrentCamera(), nullptr) << c.flags;
        EXPECT_EQ(GetRenderManager().GetCurrentStackState(), nullptr) << c.flags;
    }
    // Each render cleared once, so a preserved state does not mean that the render was skipped.
    EXPECT_EQ(device.clears.size(), 2u);
}

TEST_F(CameraRenderTest, ReplacementRendersSkipTheRenderObjectStage)
{
    Camera* a = NewCamera("Cam", 0.0f);
    ASSERT_NE(a, nullptr);
    auto* shader = NewObjectOfType(Shader::GetClassRuntimeType());
    ASSERT_NE(shader, nullptr);
    SetRenderObjectCallbackInvoker(&CountRenderObject);
    g_RenderObjectCalls = 0;
    // The behaviour is known to the manager by its number alone, and the installed invoker counts
    // instead of calling anything. It is removed at the end because the manager outlives the test.
    GetRenderManager().AddRenderObjectBehaviour(77);
    CameraStandaloneRender(*a, kCameraRenderSetupViewport, static_cast<Shader*>(shader),
                           core::string("RenderType"), nullptr);
    // The stage is skipped for this render without taking the behaviour off the list, so the plain
    // render that follows calls it.
    EXPECT_EQ(g_RenderObjectCalls, 0);
    EXPECT_EQ(GetRenderManager().GetRenderObjectBehaviourCount(), 1u);
    CameraStandaloneRender(*a, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    EXPECT_EQ(g_RenderObjectCalls, 1);
    // The callbacks ran from a copy: the behaviour is still listed and is called by the next render.
    EXPECT_EQ(GetRenderManager().GetRenderObjectBehaviourCount(), 1u);
    CameraStandaloneRender(*a, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    EXPECT_EQ(g_RenderObjectCalls, 2);
    GetRenderManager().RemoveRenderObjectBehaviour(77);
}

TEST_F(CameraRenderTest, ClearValuesFollowTheClearFlagsAndColourSpace)
{
    Camera* a = NewCamera("Cam", 0.0f);
    ASSERT_NE(a, nullptr);
    a->SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f));
    const uint32_t kAll = kGfxClearAll;
    const uint32_t kDepthStencil = kGfxClearDepth | kGfxClearStencil;
    struct Case
    {
        // `skybox` tells whether there is a skybox to draw, `prefersFull` whether a full clear is
        // wanted, and `extra` carries flags that take parts of the clear away. `blackColor` is the
        // expected colour: black, or the background's 0.5.
        CameraClearFlags flags;
        bool skybox;
        bool prefersFull;
        uint32_t extra;
        uint32_t expectedFlags;
        bool blackColor;
    };
    // A skybox clear without a skybox falls back to the background colour with a full clear. With
    // one, the colour need not be cleared, so depth and stencil remain; if a full clear is
    // preferred the colour is black. In the last case the no-depth flag leaves just the colour
    // bit, so the stencil goes along with depth.
    const Case cases[] = {
        {CameraClearFlags::kSkybox, false, false, 0, kAll, false},
        {CameraClearFlags::kSkybox, true, false, 0, kDepthStencil, true},
        {CameraClearFlags::kSkybox, true, true, 0, kAll, true},
        {CameraClearFlags::kSolidColor, true, false, 0, kAll, false},
        {CameraClearFlags::kDepth, true, false, 0, kDepthStencil, false},
        {CameraClearFlags::kNothing, false, false, 0, 0u, false},
        {CameraClearFlags::kSolidColor, false, false, kCameraClearNoDepth, kGfxClearColor, false},
    };
    for (const Case& c : cases)
    {
        a->SetClearFlags(c.flags);
        const CameraClearValues values =
            CameraComputeClearValues(*a, false, c.skybox, c.prefersFull, c.extra);
        EXPECT_EQ(values.gfxFlags, c.expectedFlags) << static_cast<int>(c.flags) << " " << c.skybox;
        EXPECT_EQ(values.color.r, c.blackColor ? 0.0f : 0.5f);
    }
    a->SetClearFlags(CameraClearFlags::kSolidColor);
    const CameraClearValues linear = CameraComputeClearValues(*a, true, false, false, 0);
    // For 0.5 the conversion gives ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.214. Alpha is no colour
    // and stays at 0.25.
    EXPECT_NEAR(linear.color.r, 0.214f, 0.001f);
    EXPECT_NEAR(linear.color.g, 0.214f, 0.001f);
    EXPECT_NEAR(linear.color.b, 0.214f, 0.001f);
    EXPECT_EQ(linear.color.a, 0.25f);

    // The device sees the linear colour when the project renders in linear space.
    device.SetUsesLinearColorSpace(true);
    ClearCamera(*a, 0);
    ASSERT_EQ(device.clears.size(), 1u);
    EXPECT_NEAR(device.clears[0].color.r, 0.214f, 0.001f);
    EXPECT_EQ(device.clears[0].flags, kAll);
}

TEST_F(CameraRenderTest, DeferredPathsFallBackToForward)
{
    Camera* a = NewCamera("Cam", 0.0f);
    ASSERT_NE(a, nullptr);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global, so both flags are saved here and put back at the end.
    const bool savedDeferred = caps.hasDeferredRenderLoop;
    const bool savedPrePass = caps.hasPrePassRenderLoop;
    caps.hasDeferredRenderLoop = true;
    caps.hasPrePassRenderLoop = false;
    struct Case
    {
        int32_t path;
        bool orthographic;
        int32_t expected;
    };
    // With deferred available and the pre-pass path not, path 3 holds for a perspective camera and
    // becomes 1 for an orthographic one. Path 2 becomes 1 because its capability is off. Paths 0
    // and 1 stay as they are, even for an orthographic camera.
    const Case cases[] = {{3, false, 3}, {3, true, 1}, {2, false, 1}, {0, true, 0}, {1, false, 1}};
    for (const Case& c : cases)
    {
        a->SetRenderingPath(c.path);
        a->SetOrthographic(c.orthographic);
        EXPECT_EQ(CameraGetActualRenderingPath(*a), c.expected) << c.path << " " << c.orthographic;
    }
    // An oblique near plane falls back as well.
    a->SetOrthographic(false);
    a->SetRenderingPath(3);
    Matrix4x4f oblique = a->GetProjectionMatrix();
    oblique.m_Data[2] = 0.25f;
    a->SetProjectionMatrix(oblique);
    EXPECT_EQ(CameraGetActualRenderingPath(*a), 1);
    caps.hasDeferredRenderLoop = savedDeferred;
    caps.hasPrePassRenderLoop = savedPrePass;
}

// ---- the least render loop ----------------------------------------------------------------------------

int g_BatchedCalls = 0;
size_t g_BatchedItems = 0;
void DrawBatched(GfxDevice&, const RenderNode*, const RenderNodeRunItem*, size_t count, uint32_t,
                 const RenderNodeRunOptions&)
{
    ++g_BatchedCalls;
    g_BatchedItems += count;
}

TEST(CameraRenderLoop, OpaqueQueuesDrawNearFirstAndLaterQueuesBySortingKeyThenFarFirst)
{
    dynamic_array<RenderLoopItem> items(kMemTempAlloc);
    struct Entry
    {
        int32_t node, queue;
        uint32_t key;
        float distance;
    };
    // Queue 2000 holds nodes 1 (distance 9) and 3 (distance 1), so near first gives 3, 1. Queues
    // 2500 and 2501 follow with 4 and 6. In queue 3000 key 1 puts node 5 first; nodes 2 and 0
    // share key 5, and far first gives 2 (distance 4) before 0 (distance 1).
    const Entry entries[] = {{0, 3000, 5, 1.0f}, {1, 2000, 0, 9.0f}, {2, 3000, 5, 4.0f}, {3, 2000, 0, 1.0f},
                             {4, 2500, 0, 2.0f}, {5, 3000, 1, 0.5f}, {6, 2501, 9, 3.0f}};
    for (const Entry& e : entries)
    {
        RenderLoopItem item;
        item.node = e.node;
        item.queue = e.queue;
        item.sortingKey = e.key;
        item.distance = e.distance;
        items.push_back(item);
    }
    SortRenderLoopItems(items);
    std::vector<int32_t> nodes;
    for (const RenderLoopItem& item : items)
        nodes.push_back(item.node);
    EXPECT_EQ(nodes, (std::vector<int32_t>{3, 1, 4, 6, 5, 2, 0}));
}

TEST(CameraRenderLoop, RunsShareOneMaterialAndOneBatchedCallback)
{
    RenderNode nodes[4];
    // Made-up addresses that stand for two different materials. They are good for comparing but
    // must not be read through.
    SharedMaterialData* first = reinterpret_cast<SharedMaterialData*>(0x10);
    SharedMaterialData* second = reinterpret_cast<SharedMaterialData*>(0x20);
    nodes[0].drawBatched = &DrawBatched;
    nodes[1].drawBatched = &DrawBatched;
    nodes[2].drawBatched = &DrawBatched;
    nodes[3].drawBatched = nullptr;
    dynamic_array<RenderLoopItem> items(kMemTempAlloc);
    SharedMaterialData* materials[] = {first, first, second, second};
    for (int32_t n = 0; n < 4; ++n)
    {
        RenderLoopItem item;
        item.node = n;
        item.material = materials[n];
        items.push_back(item);
    }
    // The run from item 0 takes item 1 and stops at item 2, whose material differs. A run always
    // holds at least its own head, so starting at 1 gives 1, and so does the last item, which has
    // no neighbour and no batched callback.
    EXPECT_EQ(RenderLoopRunLength(nodes, items, 0), 2u);
    EXPECT_EQ(RenderLoopRunLength(nodes, items, 1), 1u);
    // Same material, but the next node has no batched callback.
    EXPECT_EQ(RenderLoopRunLength(nodes, items, 2), 1u);
    EXPECT_EQ(RenderLoopRunLength(nodes, items, 3), 1u);
}

// A run also needs equal property sheets: a renderer's sheet carries values of its own (a sprite's
// texture), applied over the pass once for the whole run.
TEST(CameraRenderLoop, RunsShareEqualPropertySheets)
{
    // The hash is a quick first test and not proof of equality. `stale` and `staleBlue` get values
    // but no UpdateHash, so both still have the hash of an empty sheet. This creates equal hashes
    // over different contents without having to find a real collision.
    ShaderPropertySheet red, alsoRed, blue, stale, staleBlue, empty;
    red.SetVector(7, 1.0f, 0.0f, 0.0f, 1.0f);
    alsoRed.SetVector(7, 1.0f, 0.0f, 0.0f, 1.0f);
    blue.SetVector(7, 0.0f, 0.0f, 1.0f, 1.0f);
    stale.SetVector(7, 0.0f, 1.0f, 0.0f, 1.0f);
    staleBlue.SetVector(7, 0.0f, 0.0f, 1.0f, 1.0f);
    for (ShaderPropertySheet* sheet : {&red, &alsoRed, &blue})
        sheet->UpdateHash();
    // The stale sheets keep the hash of an empty sheet (never updated) while holding values.
    struct Case
    {
        const char* what;
        const ShaderPropertySheet* head;
        const ShaderPropertySheet* next;
        size_t length;
    };
    // Sheets are compared by value, not by address: `red` and `alsoRed` are separate objects and
    // still share a run. A sheet next to none ends the run in either order. In the last two cases
    // the hashes match, so just a comparison of the contents can end the run.
    const Case cases[] = {
        {"no sheets", nullptr, nullptr, 2},
        {"one sheet", &red, &red, 2},
        {"two sheets of equal values", &red, &alsoRed, 2},
        {"two sheets of different values", &red, &blue, 1},
        {"a sheet and none", &red, nullptr, 1},
        {"none and a sheet", nullptr, &blue, 1},
        {"equal hashes over different contents", &stale, &empty, 1},
        {"equal hashes over different values of one layout", &stale, &staleBlue, 1},
    };
    SharedMaterialData* material = reinterpret_cast<SharedMaterialData*>(0x10);
    for (const Case& c : cases)
    {
        RenderNode nodes[2];
        nodes[0].drawBatched = &DrawBatched;
        // Both nodes have a batched callback and the items share one material, so the sheets are
        // the one thing that can cut the run short.
        nodes[1].drawBatched = &DrawBatched;
        nodes[0].properties = c.head;
        nodes[1].properties = c.next;
        dynamic_array<RenderLoopItem> items(kMemTempAlloc);
        for (int32_t n = 0; n < 2; ++n)
        {
            RenderLoopItem item;
            item.node = n;
            item.material = material;
            items.push_back(item);
        }
        EXPECT_EQ(RenderLoopRunLength(nodes, items, 0), c.length) << c.what;
    }
}

// With per-material sheets a run compares the sheets of the submeshes it draws, not the nodes'.
TEST(CameraRenderLoop, RunsCompareTheSheetsOfTheSubMeshesDrawn)
{
    ShaderPropertySheet red, blue;
    red.SetVector(7, 1.0f, 0.0f, 0.0f, 1.0f);
    blue.SetVector(7, 0.0f, 0.0f, 1.0f, 1.0f);
    red.UpdateHash();
    blue.UpdateHash();
    // Index 0 is red and index 1 is blue. An item's sub-mesh picks the sheet, so one node can take
    // part in runs with different values.
    const ShaderPropertySheet* perSubMesh[] = {&red, &blue};
    struct Case
    {
        const char* what;
        int32_t headSubMesh, nextSubMesh;
        bool nextHasOneSheet; // the next node holds red alone
        size_t length;
    };
    // In the last case the next item names sub-mesh 1, but its node has a single sheet, which
    // counts for whichever sub-mesh is drawn. It matches the head's red, so the run goes on. The
    // case before it compares the head's blue with that red and stops.
    const Case cases[] = {
        {"both draw their red submesh", 0, 0, false, 2},
        {"red, then blue", 0, 1, false, 1},
        {"both draw their blue submesh", 1, 1, false, 2},
        {"blue, then a node whose one sheet is red", 1, 0, true, 1},
        {"red, then a node whose one sheet is red", 0, 1, true, 2},
    };
    SharedMaterialData* material = reinterpret_cast<SharedMaterialData*>(0x10);
    for (const Case& c : cases)
    {
        RenderNode nodes[2];
        for (RenderNode& node : nodes)
        {
            node.drawBatched = &DrawBatched;
            node.subMeshProperties = perSubMesh;
            node.subMeshPropertyCount = 2;
        }
        if (c.nextHasOneSheet)
        {
            // The per-sub-mesh list is taken away and the single sheet set instead, so that the
            // node has one source for its values.
            nodes[1].subMeshProperties = nullptr;
            nodes[1].subMeshPropertyCount = 0;
            nodes[1].properties = &red;
        }
        dynamic_array<RenderLoopItem> items(kMemTempAlloc);
        for (int32_t n = 0; n < 2; ++n)
        {
            RenderLoopItem item;
            item.node = n;
            item.subMesh = n == 0 ? c.headSubMesh : c.nextSubMesh;
            item.material = material;
            items.push_back(item);
        }
        EXPECT_EQ(RenderLoopRunLength(nodes, items, 0), c.length) << c.what;
    }
}

TEST(CameraRenderLoop, CollectedItemsCarryEveryMaterialWithItsQueueAndDistance)
{
    RenderNode nodes[2];
    nodes[0].materialCount = 1;
    nodes[0].worldAABB = AABB(Vector3f(0.0f, 0.0f, 3.0f), Vector3f(1.0f, 1.0f, 1.0f));
    nodes[1].materialCount = 0;
    RenderNodeMaterialData data[1];
    data[0].renderQueue = 2450;
    nodes[0].materialData = data;
    dynamic_array<RenderLoopItem> items(kMemTempAlloc);
    // The distance is squared: the box's centre lies at z = 3 and the camera at z = 1, so 2 * 2 =
    // 4. The second node has no materials and gives no item, so its unset material data is never
    // needed.
    CollectRenderLoopItems(nodes, 2, Vector3f(0.0f, 0.0f, 1.0f), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].node, 0);
    EXPECT_EQ(items[0].queue, 2450);
    EXPECT_FLOAT_EQ(items[0].distance, 4.0f);
}

// Items name the sub-mesh drawn, as the other loops do: a statically batched node's lie in its range
// of the combined mesh, its extra materials on the last one.
TEST(CameraRenderLoop, CollectedItemsNameTheSubMeshDrawn)
{
    struct Case
    {
        const char* what;
        uint16_t first, count;
        std::vector<int32_t> subMeshes;
    };
    // Material i draws sub-mesh first + min(i, count - 1) when the node is batched. With first 2
    // and count 2, materials 0, 1 and 2 give 2, 3 and 3. A count of 0 means not batched: the start
    // is then ignored, even when it is 4, and the sub-mesh is the material's index.
    const Case cases[] = {
        {"not batched", 0, 0, {0, 1, 2}},
        {"batched from sub-mesh 5", 5, 3, {5, 6, 7}},
        {"batched over fewer sub-meshes than materials", 2, 2, {2, 3, 3}},
        {"a stale batch start without a batch", 4, 0, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        RenderNode node;
        node.materialCount = 3;
        node.staticBatchFirstSubMesh = c.first;
        node.staticBatchSubMeshCount = c.count;
        dynamic_array<RenderLoopItem> items(kMemTempAlloc);
        CollectRenderLoopItems(&node, 1, Vector3f(0.0f, 0.0f, 0.0f), items);
        std::vector<int32_t> subMeshes;
        for (const RenderLoopItem& item : items)
            subMeshes.push_back(item.subMesh);
        EXPECT_EQ(subMeshes, c.subMeshes) << c.what;
    }
}
} // namespace

// A legacy deferred camera on a device whose legacy deferred host draws forward (OpenGL ES 2.0
// without depth textures, whose lights could not read depth) is culled for the forward path, so that
// its objects get the per-object lights they are drawn with; elsewhere (OpenGL ES 2.0 with depth
// textures included) it keeps its path, and the other paths keep theirs everywhere.
TEST_F(CameraRenderTest, ALegacyDeferredCameraIsCulledForwardWhereTheDeviceDrawsItForward)
{
    Camera* a = NewCamera("Cam", 0.0f);
    ASSERT_NE(a, nullptr);
    a->SetOrthographic(false);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The test changes several capabilities, the renderer among them, so the whole structure is
    // copied and put back at the end.
    const GraphicsCaps saved = caps;
    caps.hasDeferredRenderLoop = caps.hasPrePassRenderLoop = true;
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool depthTextures;
        int32_t path;
        int32_t culled;
    };
    // The forward change needs three things at once: OpenGL ES 2.0, no depth textures and path 2.
    // The first case has them all; each of the others lacks at least one and keeps its path,
    // including path 3 on the same device.
    const Case cases[] = {
        {GfxDeviceRenderer::OpenGLES20, false, 2, 1}, {GfxDeviceRenderer::OpenGLES20, true, 2, 2},
        {GfxDeviceRenderer::OpenGLES3, false, 2, 2},  {GfxDeviceRenderer::OpenGLES3, true, 2, 2},
        {GfxDeviceRenderer::Metal, true, 2, 2},       {GfxDeviceRenderer::OpenGLES20, false, 1, 1},
        {GfxDeviceRenderer::OpenGLES20, false, 0, 0}, {GfxDeviceRenderer::OpenGLES20, false, 3, 3},
    };
    for (const Case& c : cases)
    {
        caps.renderer = c.renderer;
        caps.hasNativeDepthTexture = c.depthTextures;
        a->SetRenderingPath(c.path);
        CameraCullResults results;
        ASSERT_TRUE(CameraCull(*a, results, 0));
        EXPECT_EQ(results.m_RenderingPath, c.culled)
            << "renderer " << int(c.renderer) << " depth textures " << c.depthTextures << " path " << c.path;
    }
    caps = saved;
}

// A cull over a scene with renderers runs the LOD step for the camera: the LOD group manager then
// holds a record for it, which goes when the camera does.
TEST_F(CameraRenderTest, CullingAScenesRenderersKeepsALODRecordForTheCamera)
{
    LODGroupManager* lods = GetLODGroupManager();
    ASSERT_NE(lods, nullptr);
    // Looks for the record by the camera's instance ID instead of the pointer. This still works
    // after the camera has been destroyed, when the pointer may no longer be used.
    auto hasRecord = [&](int32_t id)
    {
        return std::any_of(lods->m_Cameras.begin(), lods->m_Cameras.end(),
                           [&](const LODCameraRecord* record) { return record->cameraInstanceID == id; });
    };
    Camera* camera = NewCamera("Looker", 0.0f);
    ASSERT_NE(camera, nullptr);
    const int32_t id = camera->GetInstanceID();
    CameraCullResults empty;
    ASSERT_TRUE(CameraCull(*camera, empty, 0));
    EXPECT_FALSE(hasRecord(id)) << "a scene without renderers culls nothing";

    TestRenderer renderer(RendererType::kMeshRenderer);
    RendererRegistry& registry = GetRendererRegistry();
    ASSERT_GE(registry.AddRenderer(&renderer), 0);
    CameraCullResults results;
    ASSERT_TRUE(CameraCull(*camera, results, 0));
    EXPECT_TRUE(hasRecord(id));
    // Taken out by its handle before the local renderer goes out of scope. The camera is destroyed
    // afterwards, and its record must go with it.
    registry.RemoveRenderer(renderer.GetSceneHandle());
    DestroyObjectImmediately(camera->GetGameObjectPtr());
    EXPECT_FALSE(hasRecord(id));
}

// What a camera's render kept in its per-camera render cache is given back after the render, when
// the camera leaves the render manager and by the frame's trimming step; the entry goes with it.
int g_CacheReleases = 0;
void CountCacheRelease(void*)
{
    ++g_CacheReleases;
}

TEST_F(CameraRenderTest, ThePerCameraRenderCacheIsTrimmedAfterRendersAndLeavingAndDroppedWithTheCamera)
{
    g_CacheReleases = 0;
    Camera* camera = NewCamera("Cached", 0.0f);
    ASSERT_NE(camera, nullptr);
    const int32_t id = camera->GetInstanceID();
    PerCameraRenderCache& cache = GetPerCameraRenderCache();
    // Adds one item to the camera's cache entry, creating the entry if there is none. Its release
    // function counts, so each rise of the counter is one item given back.
    auto keep = [&] { cache.GetOrCreate(id).Add(PerCameraRenderCacheItem{camera, &CountCacheRelease}); };
    keep();
    beforeRender = [&](Camera&) { keep(); };
    EXPECT_EQ(GetRenderManager().RenderCameras(0), 1u);
    EXPECT_EQ(g_CacheReleases, 2) << "the item from before and the one the render kept";
    beforeRender = nullptr;

    keep();
    // Trimming with false leaves the kept item alone, and with true it is released. The count goes
    // from 2 to 3 at the second call.
    GetRenderManager().TrimCameraRenderCaches(false);
    EXPECT_EQ(g_CacheReleases, 2);
    GetRenderManager().TrimCameraRenderCaches(true);
    EXPECT_EQ(g_CacheReleases, 3);

    keep();
    // Disabling takes the camera out of the render manager, which releases the item but keeps the
    // entry, as Find shows. Destroying the camera releases the new item and drops the entry, so a
    // later camera cannot find old data under this ID.
    camera->SetEnabled(false);
    EXPECT_EQ(g_CacheReleases, 4);
    ASSERT_NE(cache.Find(id), nullptr);
    keep();
    DestroyObjectImmediately(camera->GetGameObjectPtr());
    EXPECT_EQ(g_CacheReleases, 5);
    EXPECT_EQ(cache.Find(id), nullptr);
}

// The driver's camera data: the settings' sort mode (their default 0 without loaded settings, which
// resolves by projection) until the camera is given its own mode and axis.
TEST_F(CameraRenderTest, RenderLoopCameraDataFollowsTheSettingsUntilTheCameraHasItsOwnSortMode)
{
    // The sort mode checked below depends on there being no graphics settings, so the test stops
    // if some are loaded.
    ASSERT_EQ(GetGraphicsSettingsPtr(), nullptr);
    Camera* camera = NewCamera("Sorter", 0.0f);
    ASSERT_NE(camera, nullptr);
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(camera->GetGameObject()));
    transform->SetPosition(Vector3f(1.0f, 2.0f, -5.0f));
    camera->SetOrthographic(true);

    RenderLoop* loop = CreateRenderLoop();
    RenderLoopContext* context = CreateRenderLoopContext(*loop, nullptr, 2);
    RenderLoopCameraInput input;
    CameraGetRenderLoopInput(*camera, input);
    SetupContextCameraData(*context, input, false, false);
    // The default mode resolves by projection: an orthographic camera gives orthographic sorting
    // here and, after the switch further down, a perspective one gives perspective sorting.
    EXPECT_EQ(context->transparencySortMode, kTransparencySortOrthographic);
    EXPECT_FLOAT_EQ(context->cameraPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(context->cameraPosition.y, 2.0f);
    EXPECT_FLOAT_EQ(context->cameraPosition.z, -5.0f);
    const Rectf rect = camera->GetPixelRect(false, false);
    EXPECT_EQ(context->targetPixelRect[2], rect.width);
    EXPECT_EQ(context->targetPixelRect[3], rect.height);

    camera->SetOrthographic(false);
    // The input is a copy of the camera's values at the time of the call. It has to be fetched
    // again after each change to the camera, and the context set up from it again.
    CameraGetRenderLoopInput(*camera, input);
    SetupContextCameraData(*context, input, false, false);
    EXPECT_EQ(context->transparencySortMode, kTransparencySortPerspective);
    // A point in front of the camera at distance 4 along its view axis.
    float distance = 0.0f;
    float z = 0.0f;
    // The point is 4 units in front of the camera. In perspective mode the sort distance is the
    // negated square, -(4 * 4) = -16, so a farther point has a smaller value. The depth along the
    // view axis is given as -4.
    ASSERT_TRUE(ComputeSortDistance(*context, Vector3f(1.0f, 2.0f, -1.0f), 0.0f, distance, z));
    EXPECT_FLOAT_EQ(distance, -16.0f);
    EXPECT_FLOAT_EQ(-z, 4.0f);

    camera->SetTransparencySortMode(kTransparencySortCustomAxis);
    camera->SetTransparencySortAxis(Vector3f(0.0f, 1.0f, 0.0f));
    CameraGetRenderLoopInput(*camera, input);
    SetupContextCameraData(*context, input, false, false);
    EXPECT_EQ(context->transparencySortMode, kTransparencySortCustomAxis);
    EXPECT_EQ(context->sortAxis.y, 1.0f);
    DestroyRenderLoop(loop);
}

// A camera walk over renderers lit by a directional light and two point lights allocates nothing per
// frame once the first frames have sized what they keep: the cull's lists and jobs, the light
// culling, the frame's scene with its node pages and the per-object light lists. Every frame still
// builds a node for each renderer in view, and none for those out of view.
TEST_F(CameraRenderTest, ACameraWalkOverLitRenderersAllocatesNothingPerFrameInTheSteadyState)
{
    SetShaderTimeSource([] { return ShaderTimeInputs{1.0, 1.0f / 60.0f, 1.0f / 60.0f, 1.0}; });
    // Takes the time source away when the test ends, also when a failed ASSERT returns early. A
    // call at the end of the function would be skipped then.
    struct SourceScope
    {
        ~SourceScope() { SetShaderTimeSource(nullptr); }
    } sourceScope;
    Camera* camera = NewCamera("Lit walk", 0.0f);
    ASSERT_NE(camera, nullptr);
    camera->SetFar(100.0f);
    static_cast<Transform*>(GameObjectGetTransform(camera->GetGameObject()))
        ->SetPosition(Vector3f(0, 0, -20));
    struct LightPlacement
    {
        LightType type;
        Vector3f position;
        float range;
    } const placements[] = {{LightType::kDirectional, Vector3f(0, 10, 0), 10.0f},
                            {LightType::kPoint, Vector3f(-6, 0, 0), 5.0f},
                            {LightType::kPoint, Vector3f(6, 2, 0), 5.0f}};
    for (const LightPlacement& placement : placements)
    {
        core::string error;
        auto* light = static_cast<Light*>(
            AddComponent(*NewGameObject("Lamp"), Light::GetClassRuntimeType(), nullptr, &error));
        ASSERT_NE(light, nullptr) << error.c_str();
        light->SetType(placement.type);
        light->SetRange(placement.range);
        static_cast<Transform*>(GameObjectGetTransform(light->GetGameObject()))
            ->SetPosition(placement.position);
    }
    // A 20 x 16 grid in front of the camera (whose view at this depth is narrower than the grid) and
    // a row behind it.
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    RendererRegistry& registry = GetRendererRegistry();
    for (int i = 0; i < 340; ++i)
    {
        renderers.push_back(std::make_unique<TestRenderer>(RendererType::kMeshRenderer));
        TestRenderer& renderer = *renderers.back();
        renderer.tag = i;
        // The first 320 form the grid: x runs from -19 to 19 and y from -15 to 15 in steps of 2,
        // at z = 0, 20 units in front of the camera. The other 20 stand in a row at z = -40 with x
        // from -10 to 9, 20 units behind it.
        const Vector3f centre =
            i < 320 ? Vector3f(float(i % 20) * 2.0f - 19.0f, float(i / 20) * 2.0f - 15.0f, 0.0f)
                    : Vector3f(float(i - 330), 0.0f, -40.0f);
        registry.AddRendererToScene(renderer);
        ASSERT_GE(renderer.GetSceneHandle(), 0);
        registry.SetBounds(renderer.GetSceneHandle(), AABB(centre, Vector3f(0.5f, 0.5f, 0.5f)));
    }
    RenderManager& manager = GetRenderManager();
    // The first frames may allocate: lists, pages and jobs grow to the size the scene needs. They
    // run before the counting starts.
    for (int frame = 0; frame < 3; ++frame)
    {
        manager.RenderOffscreenCameras();
        ASSERT_EQ(manager.RenderCameras(0), 1u);
    }
    // The add counters run on from the first frames, so their values are kept here and subtracted
    // later.
    std::vector<int> nodesBefore;
    for (const auto& renderer : renderers)
        nodesBefore.push_back(renderer->addCalls.load());
    const size_t clearsBefore = device.clears.size();
    // The fixture's own records would grow during the counted frames. Reserving room for them now
    // keeps the test's bookkeeping out of the allocation count.
    device.clears.reserve(clearsBefore + 16);
    order.reserve(order.size() + 16);

    enginetests::AllocationCounter counter;
    // If the counter does not work in this build, a count of zero would mean nothing, so the test
    // stops instead of passing.
    ASSERT_TRUE(counter.IsCounting());
    uint32_t rendered = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        manager.RenderOffscreenCameras();
        rendered += manager.RenderCameras(0);
    }
    EXPECT_EQ(counter.Stop(), 0);
    EXPECT_EQ(rendered, 4u);
    EXPECT_EQ(device.clears.size() - clearsBefore, 4u);

    size_t inView = 0;
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        // Four frames were counted, so a renderer in view gains exactly 4 and one out of view
        // gains 0. A value in between would mean that it was missing from some frames or added
        // twice.
        const int added = renderers[i]->addCalls.load() - nodesBefore[i];
        if (i >= 320)
            EXPECT_EQ(added, 0) << "behind the camera: " << i;
        else
            EXPECT_TRUE(added == 0 || added == 4) << i;
        inView += added == 4 ? 1 : 0;
    }
    // Both bounds guard the zero allocations: enough renderers were really processed, and culling
    // really left some out.
    EXPECT_GT(inView, 100u);
    EXPECT_LT(inView, 320u) << "the grid's edges are out of view";
    // The walk's culls lit the frame: the camera's cull finds the three lights.
    CameraCullResults results;
    ASSERT_TRUE(CameraCull(*camera, results, 0));
    EXPECT_EQ(results.m_CulledLights.directionalCount, 1);
    EXPECT_EQ(results.m_CulledLights.visiblePointCount, 2);
    for (const auto& renderer : renderers)
        registry.RemoveRenderer(renderer->GetSceneHandle());
}

// Two cameras over the lit grid of the test above: "Near" in front of the grid, "Far" behind the
// row behind it, whose far plane ends before the grid (it sees the row alone).
struct TwoCameraScene
{
    Camera* near = nullptr;
    Camera* far = nullptr;
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    // Removes the renderers from the global registry before the vector destroys them: a
    // destructor's body runs before its members go. It also covers tests that stop early.
    ~TwoCameraScene()
    {
        for (const auto& renderer : renderers)
            GetRendererRegistry().RemoveRenderer(renderer->GetSceneHandle());
    }
    // Running totals, one for each renderer in the order they were created. Callers take the
    // difference of two calls to get what one frame added.
    std::vector<int> Adds() const
    {
        std::vector<int> adds;
        for (const auto& renderer : renderers)
            adds.push_back(renderer->addCalls.load());
        return adds;
    }
};

// Builds the scene into `scene`. Objects are made through the passed function, because the
// fixture's own maker cannot be reached from a free function. A failed ASSERT here returns from
// this function alone, so callers must check HasFatalFailure before they go on.
void PlaceTwoCameraScene(Camera* near, Camera* far, const std::function<GameObject*(const char*)>& newObject,
                         TwoCameraScene& scene)
{
    scene.near = near;
    scene.far = far;
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    near->SetFar(100.0f);
    static_cast<Transform*>(GameObjectGetTransform(near->GetGameObject()))->SetPosition(Vector3f(0, 0, -20));
    // From z = -60 with a far plane of 30 the camera sees to z = -30. The row at -40 is 20 units
    // in front of it and inside; the grid at 0 is 60 away and outside. The near camera at -20 has
    // the grid in front and the row behind, so no renderer is seen by both.
    far->SetFar(30.0f);
    static_cast<Transform*>(GameObjectGetTransform(far->GetGameObject()))->SetPosition(Vector3f(0, 0, -60));
    const std::pair<LightType, Vector3f> lights[] = {{LightType::kDirectional, Vector3f(0, 10, 0)},
                                                     {LightType::kPoint, Vector3f(-6, 0, 0)},
                                                     {LightType::kPoint, Vector3f(6, 2, 0)}};
    for (const auto& [type, position] : lights)
    {
        core::string error;
        auto* light = static_cast<Light*>(
            AddComponent(*newObject("Lamp"), Light::GetClassRuntimeType(), nullptr, &error));
        ASSERT_NE(light, nullptr) << error.c_str();
        light->SetType(type);
        light->SetRange(5.0f);
        static_cast<Transform*>(GameObjectGetTransform(light->GetGameObject()))->SetPosition(position);
    }
    RendererRegistry& registry = GetRendererRegistry();
    for (int i = 0; i < 340; ++i)
    {
        scene.renderers.push_back(std::make_unique<TestRenderer>(RendererType::kMeshRenderer));
        TestRenderer& renderer = *scene.renderers.back();
        renderer.tag = i;
        const Vector3f centre =
            i < 320 ? Vector3f(float(i % 20) * 2.0f - 19.0f, float(i / 20) * 2.0f - 15.0f, 0.0f)
                    : Vector3f(float(i - 330), 0.0f, -40.0f);
        registry.AddRendererToScene(renderer);
        ASSERT_GE(renderer.GetSceneHandle(), 0);
        registry.SetBounds(renderer.GetSceneHandle(), AABB(centre, Vector3f(0.5f, 0.5f, 0.5f)));
    }
}

// The cameras of one walk cull into one set of results, reset between them: each camera's render
// builds the nodes it would build in a walk of its own, in either order, frame after frame.
TEST_F(CameraRenderTest, CamerasOfOneWalkSeeWhatEachSeesInAWalkOfItsOwn)
{
    SetShaderTimeSource([] { return ShaderTimeInputs{1.0, 1.0f / 60.0f, 1.0f / 60.0f, 1.0}; });
    struct SourceScope
    {
        ~SourceScope() { SetShaderTimeSource(nullptr); }
    } sourceScope;
    TwoCameraScene scene;
    PlaceTwoCameraScene(
        NewCamera("Near", 0.0f), NewCamera("Far", 1.0f),
        [this](const char* name) { return NewGameObject(name); }, scene);
    if (HasFatalFailure())
        return;
    RenderManager& manager = GetRenderManager();
    // Renders one frame with the chosen cameras enabled and returns how many nodes each renderer
    // gained in it. The enabled states are set before the totals are read, so just the frame
    // itself lies between the two readings.
    auto frameAdds = [&](bool nearOn, bool farOn)
    {
        scene.near->SetEnabled(nearOn);
        scene.far->SetEnabled(farOn);
        const std::vector<int> before = scene.Adds();
        manager.RenderOffscreenCameras();
        EXPECT_EQ(manager.RenderCameras(0), uint32_t(nearOn) + uint32_t(farOn));
        std::vector<int> adds = scene.Adds();
        for (size_t i = 0; i < adds.size(); ++i)
            adds[i] -= before[i];
        return adds;
    };
    frameAdds(true, true);
    // What each camera sees alone is the yardstick for the shared walks below. The checks that
    // follow make sure that both views hold something and do not overlap.
    const std::vector<int> nearAlone = frameAdds(true, false);
    const std::vector<int> farAlone = frameAdds(false, true);
    int nearSeen = 0;
    int farSeen = 0;
    for (size_t i = 0; i < nearAlone.size(); ++i)
    {
        nearSeen += nearAlone[i];
        farSeen += farAlone[i];
        if (i < 320)
            EXPECT_EQ(farAlone[i], 0) << "past the far camera's far plane: " << i;
        else
            EXPECT_EQ(nearAlone[i], 0) << "behind the near camera: " << i;
    }
    ASSERT_GT(nearSeen, 100);
    ASSERT_GT(farSeen, 10);
    // The far camera has depth 1, so the near one renders first at depth 0 and second at depth 2.
    // Results left by either camera would show up in the one after it.
    for (float nearDepth : {0.0f, 2.0f})
    {
        // Near renders first, then second.
        scene.near->SetDepth(nearDepth);
        for (int frame = 0; frame < 2; ++frame)
        {
            const std::vector<int> both = frameAdds(true, true);
            for (size_t i = 0; i < both.size(); ++i)
                EXPECT_EQ(both[i], nearAlone[i] + farAlone[i])
                    << "renderer " << i << ", near depth " << nearDepth;
        }
    }
}

// Results reset after a cull hold what new ones hold, and the next camera's cull into them gives what
// it gives into new results.
TEST_F(CameraRenderTest, ResetCullResultsCullLikeNewOnes)
{
    TwoCameraScene scene;
    PlaceTwoCameraScene(
        NewCamera("Near", 0.0f), NewCamera("Far", 1.0f),
        [this](const char* name) { return NewGameObject(name); }, scene);
    if (HasFatalFailure())
        return;
    // Compares what the results contain, mostly sizes, counts and indices, because the arrays of
    // two results lie at different addresses. The pointer members compared directly are expected
    // to be null on both sides.
    auto expectSame = [](const CameraCullResults& got, const CameraCullResults& want, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(got.m_IsComplete, want.m_IsComplete);
        EXPECT_EQ(got.m_RenderingPath, want.m_RenderingPath);
        EXPECT_EQ(got.m_ReplacementShader, want.m_ReplacementShader);
        EXPECT_EQ(got.m_ReplacementTag, want.m_ReplacementTag);
        for (int l = 0; l < kRenderNodeVisibleListCount; ++l)
        {
            EXPECT_EQ(got.m_Visible.lists[l].size, want.m_Visible.lists[l].size) << l;
            EXPECT_EQ(got.m_Visible.scenes[l].nodeCount, want.m_Visible.scenes[l].nodeCount) << l;
            // The smaller size bounds the loop, so lists of different length fail at the size
            // check above without a read past the shorter one.
            for (size_t i = 0; i < std::min(got.m_Visible.lists[l].size, want.m_Visible.lists[l].size); ++i)
                EXPECT_EQ(got.m_Visible.lists[l].indices[i], want.m_Visible.lists[l].indices[i])
                    << l << " " << i;
        }
        for (int l = 0; l < kCullingNodeListCount; ++l)
        {
            EXPECT_EQ(got.m_SceneOutput.visible[l].count, want.m_SceneOutput.visible[l].count) << l;
            EXPECT_EQ(got.m_SceneInput.lists[l].count, want.m_SceneInput.lists[l].count) << l;
        }
        EXPECT_EQ(got.m_CulledLights.lights.size(), want.m_CulledLights.lights.size());
        EXPECT_EQ(got.m_CulledLights.directionalCount, want.m_CulledLights.directionalCount);
        EXPECT_EQ(got.m_CulledLights.visiblePointCount, want.m_CulledLights.visiblePointCount);
        EXPECT_EQ(got.m_CulledLights.hasMainLight, want.m_CulledLights.hasMainLight);
        EXPECT_EQ(got.m_VisibleLightIndices.size(), want.m_VisibleLightIndices.size());
        EXPECT_EQ(got.m_LODs.sets.size(), want.m_LODs.sets.size());
        EXPECT_EQ(got.m_WillRenderObject.size(), want.m_WillRenderObject.size());
        EXPECT_EQ(got.m_SharedScene, want.m_SharedScene);
        EXPECT_EQ(got.m_ShadowCullContext, want.m_ShadowCullContext);
        EXPECT_EQ(got.m_ShadowCasterRecordCount, want.m_ShadowCasterRecordCount);
        EXPECT_EQ(got.m_OcclusionQuery, want.m_OcclusionQuery);
        EXPECT_EQ(got.m_CameraParameters.culling.scene.cullingMask,
                  want.m_CameraParameters.culling.scene.cullingMask);
        EXPECT_EQ(got.m_CameraParameters.culling.scene.cullingPlaneCount,
                  want.m_CameraParameters.culling.scene.cullingPlaneCount);
    };
    CameraCullResults shared;
    ASSERT_TRUE(CameraCull(*scene.near, shared, 0));
    // The first cull must leave plenty behind, many visible nodes and two point lights. With
    // near-empty results a reset that did nothing could go unnoticed.
    ASSERT_GT(shared.m_Visible.lists[0].size + shared.m_Visible.lists[1].size, 100u);
    ASSERT_EQ(shared.m_CulledLights.visiblePointCount, 2);
    // A shared scene built from the cull is released by the reset.
    GetSharedRendererScene(shared);
    ASSERT_NE(shared.m_SharedScene, nullptr);
    ResetCameraCullResults(shared);
    {
        CameraCullResults fresh;
        expectSame(shared, fresh, "reset");
    }
    ASSERT_TRUE(CameraCull(*scene.far, shared, 0));
    CameraCullResults fresh;
    ASSERT_TRUE(CameraCull(*scene.far, fresh, 0));
    // The point lights at z = 0 reach 5 units, to z = -5, and the far camera sees no farther than
    // -30. The directional light has no such limit and stays. Had the reset kept the near camera's
    // two point lights, they would show here.
    EXPECT_EQ(fresh.m_CulledLights.visiblePointCount, 0);
    EXPECT_EQ(fresh.m_CulledLights.directionalCount, 1);
    expectSame(shared, fresh, "the far camera's cull");
}

// The frame's camera walks over an empty scene allocate nothing once the first frames have sized
// what they keep, and leave the same device state as before.
TEST_F(CameraRenderTest, TheCameraWalkAllocatesNothingPerFrameInTheSteadyState)
{
    // The player's time source stands behind the shader time values (without one each set-up warns).
    SetShaderTimeSource([] { return ShaderTimeInputs{1.0, 1.0f / 60.0f, 1.0f / 60.0f, 1.0}; });
    // Clears the time source on each way out of the test, early returns included. The source is a
    // global that later tests would otherwise inherit.
    struct SourceScope
    {
        ~SourceScope() { SetShaderTimeSource(nullptr); }
    } sourceScope;
    // Eight cameras spread over three depths, so some are equal. Their viewports switch between
    // half and full width, so the walk changes viewport and clear area from camera to camera
    // instead of repeating one state.
    for (int i = 0; i < 8; ++i)
    {
        Camera* camera = NewCamera("walk", float(i % 3));
        ASSERT_NE(camera, nullptr);
        camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f + 0.5f * float(i % 2), 1.0f));
    }
    RenderManager& manager = GetRenderManager();
    // Three uncounted frames let the lists and buffers reach their final size.
    for (int frame = 0; frame < 3; ++frame)
    {
        manager.RenderOffscreenCameras();
        EXPECT_EQ(manager.RenderCameras(0), 8u);
    }
    const size_t clearsBefore = device.clears.size();
    // Four frames of eight cameras add 32 records to each list. Room for 64 keeps the recording
    // itself from allocating while the counter runs.
    device.clears.reserve(clearsBefore + 64);
    order.reserve(order.size() + 64);
    enginetests::AllocationCounter counter;
    ASSERT_TRUE(counter.IsCounting());
    uint32_t rendered = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        manager.RenderOffscreenCameras();
        rendered += manager.RenderCameras(0);
    }
    // Stop ends the counting and returns the number of allocations. It is called before the other
    // checks, so that whatever they allocate is not counted.
    EXPECT_EQ(counter.Stop(), 0);
    EXPECT_EQ(rendered, 32u);
    // Every camera still cleared once per frame.
    EXPECT_EQ(device.clears.size() - clearsBefore, 32u);
}
