// The canvas manager: the overlay insertion order, the full sort, render orders, the change map's
// active-object rule, the frame slots it fills, the overlay selection per display and the camera
// emission rule (world space to every camera, camera space to its own).

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Reports a constant 800 by 600 so that nothing computed from the screen size depends on the
// machine running the tests.
class FixedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 800; }
    int32_t GetHeight() const override { return 600; }
};

// One call of the emission hook. The names are copied into strings, so a record stays readable
// after its canvas or camera is gone, and the equality operator lets whole lists be compared.
struct Emission
{
    std::string canvas;
    std::string camera;
    bool onlyEnabled;
    bool operator==(const Emission& o) const
    {
        return canvas == o.canvas && camera == o.camera && onlyEnabled == o.onlyEnabled;
    }
};
// The recording hooks are plain functions without a context argument, so they write to these
// globals. The fixture clears both around each test, which keeps records from leaking into the
// next one.
std::vector<std::string> g_Overlays;
std::vector<Emission> g_Emissions;

// Writes one entry per canvas, such as "0 A" for canvas A on display 0. A call with no canvases
// leaves no trace.
void RecordOverlays(int display, UI::Canvas* const* canvases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        g_Overlays.push_back(std::to_string(display) + " " + canvases[i]->GetName());
}

void RecordEmission(UI::Canvas& canvas, Camera& camera, bool onlyEnabled)
{
    g_Emissions.push_back({canvas.GetName(), camera.GetName(), onlyEnabled});
}

// Fixture that swaps in the fixed screen and the recording hooks, so a test can drive the manager
// and then read what would have been drawn from g_Overlays and g_Emissions. Canvases come out of
// MakeCanvas disabled, and enabling them is what puts them in the manager's list.
class CanvasManagerTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Kept so that TearDown can put the earlier screen manager back.
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        m_Hooks.renderOverlays = &RecordOverlays;
        m_Hooks.emitCanvasForCamera = &RecordEmission;
        // The manager side receives a pointer to a fixture member, so the hooks have to be taken
        // out again before the fixture is destroyed.
        UI::InstallCanvasDrawingHooks(&m_Hooks);
        g_Overlays.clear();
        g_Emissions.clear();
    }
    // Undoes SetUp before the base class shuts down, so that neither the hooks nor the screen
    // manager still point into this fixture when it goes away.
    void TearDown() override
    {
        UI::InstallCanvasDrawingHooks(nullptr);
        g_Overlays.clear();
        g_Emissions.clear();
        SetScreenManager(m_PreviousScreen);
        EngineTest::TearDown();
    }

    // Dereferences without a check, so it may only be used while the manager exists. The start-up
    // test that destroys the manager must create it again first.
    static UI::CanvasManager& Manager() { return *UI::GetCanvasManagerPtr(); }

    // A disabled canvas on a new game object with a rect transform, named after its game object.
    UI::Canvas* MakeCanvas(const char* name, UI::RenderMode mode, int32_t order = 0)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        EXPECT_NE(AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error),
                  nullptr);
        auto* canvas = static_cast<UI::Canvas*>(
            AddComponent(*gameObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(canvas, nullptr) << error.c_str();
        canvas->SetName(name);
        // Disabled before the mode and order are set, so the canvas does not join the list with
        // half its settings. When the caller enables it, the position is worked out from the final
        // values.
        canvas->SetEnabled(false);
        canvas->SetRenderMode(mode);
        canvas->SetSortingOrder(order);
        return canvas;
    }
    Camera* MakeCamera(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* camera =
            static_cast<Camera*>(AddComponent(*gameObject, Camera::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(camera, nullptr) << error.c_str();
        camera->SetName(name);
        return camera;
    }
    std::vector<std::string> ListedNames() const
    {
        std::vector<std::string> names;
        for (UI::Canvas* canvas : Manager().GetCanvases())
            names.push_back(canvas->GetName());
        return names;
    }

    FixedScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    UI::CanvasDrawingHooks m_Hooks;
};

TEST_F(CanvasManagerTest, OverlayCanvasesJoinInSortingOrderAndEqualOrdersKeepTheirArrival)
{
    ASSERT_NE(UI::GetCanvasManagerPtr(), nullptr);
    UI::Canvas* world = MakeCanvas("World", UI::kRenderModeWorldSpace);
    UI::Canvas* zero = MakeCanvas("Zero", UI::kRenderModeScreenSpaceOverlay, 0);
    UI::Canvas* ten = MakeCanvas("Ten", UI::kRenderModeScreenSpaceOverlay, 10);
    UI::Canvas* five = MakeCanvas("Five", UI::kRenderModeScreenSpaceOverlay, 5);
    UI::Canvas* fiveAgain = MakeCanvas("FiveAgain", UI::kRenderModeScreenSpaceOverlay, 5);
    ASSERT_TRUE(world && zero && ten && five && fiveAgain);
    const size_t before = Manager().GetCanvases().size();
    // A canvas that is not listed gets the list size as its render order, one past the last valid
    // index.
    EXPECT_EQ(Manager().GetRenderOrder(*zero), static_cast<int32_t>(before));

    // Ten is enabled before the two fives, so they have to be inserted ahead of it rather than
    // appended. FiveAgain arrives after Five and stays behind it.
    for (UI::Canvas* canvas : {zero, ten, five, fiveAgain, world})
        canvas->SetEnabled(true);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Zero", "Five", "FiveAgain", "Ten", "World"}));
    EXPECT_EQ(Manager().GetRenderOrder(*ten), 3);

    // Enabling twice lists once; removing keeps the order of the others.
    Manager().AddCanvas(*five);
    five->SetEnabled(false);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Zero", "FiveAgain", "Ten", "World"}));
    // Five is no longer listed and four canvases remain, so its order is again the list size.
    EXPECT_EQ(Manager().GetRenderOrder(*five), 4);
}

TEST_F(CanvasManagerTest, TheSortPutsOverlayThenCameraThenWorldCanvases)
{
    Camera* camera = MakeCamera("Camera");
    struct Case
    {
        const char* name;
        UI::RenderMode mode;
        int32_t order;
        float planeDistance;
    };
    // In the overlay and camera groups the canvases are enabled in the reverse of the expected
    // order, so arrival order alone cannot pass. Late (7) comes before Early (-3), and Near (10)
    // before Far (50), where the larger plane distance must sort first.
    const Case cases[] = {
        {"WorldA", UI::kRenderModeWorldSpace, 0, 100.0f},
        {"Near", UI::kRenderModeScreenSpaceCamera, 0, 10.0f},
        {"Late", UI::kRenderModeScreenSpaceOverlay, 7, 100.0f},
        {"Far", UI::kRenderModeScreenSpaceCamera, 0, 50.0f},
        {"Early", UI::kRenderModeScreenSpaceOverlay, -3, 100.0f},
        {"WorldB", UI::kRenderModeWorldSpace, -9, 100.0f},
    };
    std::vector<UI::Canvas*> made;
    for (const Case& c : cases)
    {
        UI::Canvas* canvas = MakeCanvas(c.name, c.mode, c.order);
        ASSERT_NE(canvas, nullptr);
        // Each canvas gets the camera, but it matters for Near and Far: a camera canvas without
        // one would sort among the overlays.
        canvas->SetWorldCamera(camera);
        canvas->SetPlaneDistance(c.planeDistance);
        canvas->SetEnabled(true);
        made.push_back(canvas);
    }
    Manager().SortCanvases();
    // World canvases go by instance ID whatever their sorting order.
    const bool aFirst = made[0]->GetInstanceID() < made[5]->GetInstanceID();
    EXPECT_EQ(ListedNames(),
              (std::vector<std::string>{"Early", "Late", "Far", "Near", aFirst ? "WorldA" : "WorldB",
                                        aFirst ? "WorldB" : "WorldA"}));
}

TEST_F(CanvasManagerTest, ChangesOfAnInactiveCanvasAreDroppedAndRemovalForgetsThem)
{
    UI::Canvas* canvas = MakeCanvas("Canvas", UI::kRenderModeWorldSpace);
    canvas->SetEnabled(true);
    // Any renderer address will do: the map only keeps it.
    alignas(16) static char storage[2][64];
    // No renderer is ever constructed in this storage, so the references serve only as two
    // distinct addresses and nothing may be called through them.
    auto& first = *reinterpret_cast<UI::CanvasRenderer*>(storage[0]);
    auto& second = *reinterpret_cast<UI::CanvasRenderer*>(storage[1]);

    // The same renderer reported twice is held once, and a report without a canvas is ignored,
    // which leaves a count of 1.
    Manager().ReportRendererChange(canvas, first);
    Manager().ReportRendererChange(canvas, first);
    Manager().ReportRendererChange(nullptr, second);
    EXPECT_EQ(Manager().GetPendingChangeCount(*canvas), 1u);

    // Deactivating the game object takes the canvas out of the manager with its pending changes.
    GameObjectSetActive(canvas->GetGameObject(), false);
    EXPECT_EQ(Manager().GetPendingChangeCount(*canvas), 0u);
    // A report made while the game object is inactive must be dropped, not kept until it becomes
    // active again.
    Manager().ReportRendererChange(canvas, second);
    EXPECT_FALSE(Manager().HasPendingChange(*canvas, second));
    GameObjectSetActive(canvas->GetGameObject(), true);
    Manager().ReportRendererChange(canvas, second);
    Manager().ReportRendererChange(canvas, first);
    EXPECT_EQ(Manager().GetPendingChangeCount(*canvas), 2u);

    // Static so that the lambda can reach it without a capture. It outlives the test body, so it
    // is cleared before use in case the test is repeated.
    static std::vector<UI::CanvasRenderer*> s_Applied;
    s_Applied.clear();
    Manager().ApplyRendererChanges(*canvas, [](UI::CanvasRenderer& r) { s_Applied.push_back(&r); });
    EXPECT_EQ(s_Applied.size(), 2u);
    EXPECT_EQ(Manager().GetPendingChangeCount(*canvas), 0u);

    // ForgetRenderer drops a single renderer's entry while the canvas stays listed; disabling the
    // canvas below has to discard whatever is pending for it.
    Manager().ReportRendererChange(canvas, first);
    Manager().ForgetRenderer(canvas, first);
    EXPECT_EQ(Manager().GetPendingChangeCount(*canvas), 0u);
    Manager().ReportRendererChange(canvas, first);
    canvas->SetEnabled(false);
    EXPECT_EQ(Manager().GetPendingChangeCount(*canvas), 0u);
}

TEST_F(CanvasManagerTest, TheFrameSlotsAndCallbacksAreInstalled)
{
    PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
    EXPECT_EQ(slots.E1, &UI::CanvasAlignWithCameras);
    EXPECT_EQ(slots.E2, &UI::CanvasUpdateCanvases);
    EXPECT_EQ(slots.E14, &UI::CanvasRenderOverlays);
    // These two slots are only checked for being filled; TheFramePairsWalkTheirOwnCameraLists
    // checks what they do.
    EXPECT_NE(slots.E3, nullptr);
    EXPECT_NE(slots.E4, nullptr);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdateCanvasRectTransform),
              &UI::CanvasUpdateRectTransforms);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateCanvasRectTransform),
              &UI::CanvasUpdateRectTransforms);

    // The reset callback forgets the overlay warning.
    Manager().SetWarned(true);
    // Fires the shared callback list instead of calling the manager, which proves that the manager
    // registered for it.
    GlobalCallbacksGet()[kGlobalCallbackCanvasReset].InvokeAll();
    EXPECT_FALSE(Manager().GetWarned());

    // The per-camera callback emits what that camera draws.
    Camera* camera = MakeCamera("Camera");
    UI::Canvas* world = MakeCanvas("World", UI::kRenderModeWorldSpace);
    world->SetEnabled(true);
    // This path reports onlyEnabled as false, unlike the per-frame emission, which passes true.
    GlobalCallbacksGet()[kGlobalCallbackCameraRender].InvokeAllWith<Camera&>(*camera);
    EXPECT_EQ(g_Emissions, (std::vector<Emission>{{"World", "Camera", false}}));
}

TEST_F(CanvasManagerTest, EachDisplayDrawsItsOwnOverlayCanvasesInListOrder)
{
    struct Case
    {
        const char* name;
        int32_t order;
        int32_t display;
    };
    // By sorting order the overlays line up as A (0), OnTwo (1), OnOne (2), C (5), B (10). Picking
    // display 0 from that list gives A, C, B, although B was enabled before C.
    const Case cases[] = {{"A", 0, 0}, {"B", 10, 0}, {"C", 5, 0}, {"OnTwo", 1, 2}, {"OnOne", 2, 1}};
    for (const Case& c : cases)
    {
        UI::Canvas* canvas = MakeCanvas(c.name, UI::kRenderModeScreenSpaceOverlay, c.order);
        ASSERT_NE(canvas, nullptr);
        canvas->SetTargetDisplay(c.display);
        canvas->SetEnabled(true);
    }
    // A world canvas is listed as well but must not appear in any overlay call.
    MakeCanvas("World", UI::kRenderModeWorldSpace)->SetEnabled(true);

    // One display: the frame calls the overlay slot for display 0 only.
    GetPlayerLoopCallbacks().E14(0);
    EXPECT_EQ(g_Overlays, (std::vector<std::string>{"0 A", "0 C", "0 B"}));
    g_Overlays.clear();
    UI::CanvasRenderOverlays(1);
    EXPECT_EQ(g_Overlays, (std::vector<std::string>{"1 OnOne"}));

    // Without drawing code nothing is drawn and nothing fails.
    UI::InstallCanvasDrawingHooks(nullptr);
    g_Overlays.clear();
    UI::CanvasRenderOverlays(0);
    EXPECT_TRUE(g_Overlays.empty());
}

TEST_F(CanvasManagerTest, WorldCanvasesGoToEveryCameraAndCameraCanvasesToTheirOwn)
{
    Camera* first = MakeCamera("First");
    Camera* second = MakeCamera("Second");
    UI::Canvas* world = MakeCanvas("World", UI::kRenderModeWorldSpace);
    UI::Canvas* own = MakeCanvas("Own", UI::kRenderModeScreenSpaceCamera);
    UI::Canvas* overlay = MakeCanvas("Overlay", UI::kRenderModeScreenSpaceOverlay);
    ASSERT_TRUE(first && second && world && own && overlay);
    own->SetWorldCamera(second);
    for (UI::Canvas* canvas : {world, own, overlay})
        canvas->SetEnabled(true);
    // World was enabled before Own, and the sort moves the camera canvas ahead of it. That is why
    // Own precedes World in the emissions for the second camera.
    Manager().SortCanvases();

    for (Camera* camera : {first, second})
        UI::EmitCanvasesForCamera(*camera);
    EXPECT_EQ(g_Emissions,
              (std::vector<Emission>{
                  {"World", "First", false}, {"Own", "Second", false}, {"World", "Second", false}}));

    // The per-frame emission visits the render manager's cameras with the enabled-cameras rule.
    g_Emissions.clear();
    // Both list flags are passed so that each camera is visited whichever list holds it. The check
    // below counts emissions, which leaves the order of the cameras open.
    UI::CanvasEmitForCameras(UI::kCanvasEmitFirstList | UI::kCanvasEmitSecondList);
    size_t ownCount = 0, worldCount = 0;
    for (const Emission& e : g_Emissions)
    {
        EXPECT_TRUE(e.onlyEnabled);
        EXPECT_NE(e.canvas, "Overlay");
        if (e.canvas == "Own")
        {
            EXPECT_EQ(e.camera, "Second");
            ++ownCount;
        }
        else
            ++worldCount;
    }
    // Own is emitted once, for its own camera, and World once for each of the two cameras.
    EXPECT_EQ(ownCount, 1u);
    EXPECT_EQ(worldCount, 2u);
}
TEST_F(CanvasManagerTest, ACameraCanvasWithoutItsCameraJoinsAndSortsAsAnOverlay)
{
    // A screen-space camera canvas with no camera draws as an overlay, so it joins the overlays by
    // its sorting order; once it has its camera the sort puts it after them.
    Camera* camera = MakeCamera("Camera");
    UI::Canvas* zero = MakeCanvas("Zero", UI::kRenderModeScreenSpaceOverlay, 0);
    UI::Canvas* five = MakeCanvas("Five", UI::kRenderModeScreenSpaceOverlay, 5);
    UI::Canvas* unbound = MakeCanvas("Unbound", UI::kRenderModeScreenSpaceCamera, 1);
    ASSERT_TRUE(camera && zero && five && unbound);
    for (UI::Canvas* canvas : {zero, five, unbound})
        canvas->SetEnabled(true);
    // Unbound is enabled last, yet its order 1 places it between 0 and 5.
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Zero", "Unbound", "Five"}));

    unbound->SetWorldCamera(camera);
    // With a camera set, Unbound sorts behind Five even though its order 1 is lower, because the
    // kind of canvas is compared before the sorting order.
    Manager().SortCanvases();
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Zero", "Five", "Unbound"}));
}

TEST_F(CanvasManagerTest, TheFramePairsWalkTheirOwnCameraLists)
{
    // The engine runs the second list's emission slot, then the first's. Cameras without a target
    // texture are all in the first list, so only that slot emits into them.
    Camera* first = MakeCamera("First");
    Camera* second = MakeCamera("Second");
    UI::Canvas* world = MakeCanvas("World", UI::kRenderModeWorldSpace);
    ASSERT_TRUE(first && second && world);
    world->SetEnabled(true);
    // These sizes are what the rest of the test relies on: with one list empty and both cameras in
    // the other, each slot's result shows which list it walks.
    ASSERT_EQ(GetRenderManager().GetOffscreenCameras().size(), 0u);
    ASSERT_EQ(GetRenderManager().GetOnScreenCameras().size(), 2u);

    PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
    ASSERT_NE(slots.E4, nullptr);
    ASSERT_NE(slots.E3, nullptr);
    slots.E4();
    EXPECT_TRUE(g_Emissions.empty());
    slots.E3();
    std::vector<std::string> cameras;
    for (const Emission& e : g_Emissions)
        cameras.push_back(e.camera);
    // Sorted because the order in which the slot visits its cameras is not under test.
    std::sort(cameras.begin(), cameras.end());
    EXPECT_EQ(cameras, (std::vector<std::string>{"First", "Second"}));
}

namespace
{
// Does nothing; it only takes up places in the callback list.
void IgnoreCameraRender(void*, Camera&) {}
} // namespace

TEST_F(CanvasManagerTest, AFullCameraCallbackListIsReportedAtStartUp)
{
    CallbackArray& cameraRender = GlobalCallbacksGet()[kGlobalCallbackCameraRender];
    // The manager goes first, so that its next creation has to register while the list is full.
    UI::DestroyCanvasManager();
    // Fill the list the per-camera emission registers in, then start the manager again.
    static char s_Fillers[kMaxCallback];
    size_t filled = 0;
    // The count is tested first, so registration is never tried on a full list and the index stays
    // inside the array. Other code may already hold places, so filled can end up below
    // kMaxCallback.
    while (cameraRender.Count() < kMaxCallback &&
           cameraRender.RegisterWith<Camera&>(&IgnoreCameraRender, &s_Fillers[filled]))
        ++filled;
    // No assertion may end the test before the list and the manager are as they were.
    EXPECT_EQ(cameraRender.Count(), kMaxCallback);
    {
        LogCapture log;
        // A failed registration is logged once and does not keep the manager from being created.
        UI::CreateCanvasManager();
        EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    }
    EXPECT_NE(UI::GetCanvasManagerPtr(), nullptr);
    // This manager was created without a place in the list, so it is destroyed before room is made
    // and a new one can register below.
    UI::DestroyCanvasManager();
    // Removes exactly the entries added above, using the same function and address pairs, so
    // registrations made by others stay in place.
    for (size_t i = 0; i < filled; ++i)
        cameraRender.UnregisterWith<Camera&>(&IgnoreCameraRender, &s_Fillers[i]);

    // With room again the manager registers without a word and the camera callback emits.
    {
        LogCapture log;
        UI::CreateCanvasManager();
        EXPECT_EQ(log.Count("Callback registration failed"), 0u);
    }
    Camera* camera = MakeCamera("Camera");
    UI::Canvas* world = MakeCanvas("World", UI::kRenderModeWorldSpace);
    ASSERT_TRUE(camera && world);
    world->SetEnabled(true);
    cameraRender.InvokeAllWith<Camera&>(*camera);
    // A single record shows that the new manager is registered exactly once, with no second
    // registration emitting the canvas again.
    EXPECT_EQ(g_Emissions, (std::vector<Emission>{{"World", "Camera", false}}));
}
} // namespace
