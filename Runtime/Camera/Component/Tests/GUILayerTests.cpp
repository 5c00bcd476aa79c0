// GUI layers and GUI elements: the registry's queued changes, the back-to-front draw of the elements a
// camera sees, the camera's GUI-layer stage and the hit test.
#include "Runtime/Camera/Component/GUILayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// Holds what one draw call was given, so a test can check it after Render has returned. The camera
// pointer is not owned.
struct DrawRecord
{
    int32_t instanceID;
    Rectf screenRect;
    Camera* camera;
};
// Shared by every probe, because AddComponent builds them from their type and gives them no link
// to the test. Entries stay in draw order.
std::vector<DrawRecord> g_Drawn;

// An element that records its draws and lies where the test puts it.
class ProbeGUIElement final : public GUIElement
{
    DECLARE_OBJECT_CLASS(ProbeGUIElement, GUIElement)
public:
    ProbeGUIElement(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode) {}
    void RenderGUIElement(const Rectf& screenRect, const GUIRenderArguments& arguments) override
    {
        g_Drawn.push_back({GetInstanceID(), screenRect, arguments.camera});
    }
    // Ignores the viewport passed in and hands back the pixels the test chose, so changing rect
    // moves the element for hit tests only; RenderGUIElement never reads it.
    Rectf GetScreenRect(const Rectf&) override { return rect; }
    Rectf rect;
};
} // namespace

IMPLEMENT_OBJECT_CLASS(ProbeGUIElement, 9960, "", kObjectClassNone)

namespace
{
// AddComponent makes the probe from its runtime type, so the class has to be registered with the
// engine like a built-in one before a test can add it.
bool RegisterProbeGUIElement()
{
    return ProbeGUIElement::RegisterClass("Core");
}
REGISTER_ENGINE_CLASS("ProbeGUIElement", kEngineClassOrderBehaviours + 1, &RegisterProbeGUIElement);

// Reports the same 200 x 100 as the target that NewCamera sets up, so screen points and camera
// pixels share one scale in the hit tests.
class FixedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 200; }
    int32_t GetHeight() const override { return 100; }
};

class GUILayerTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The vector outlives a single test, so records left by an earlier one would otherwise
        // count as this test's draws.
        g_Drawn.clear();
    }
    void TearDown() override
    {
        // The FixedScreen objects are locals of the test bodies and are already destroyed here, so
        // the global pointer must be dropped before the engine is torn down.
        SetScreenManager(nullptr);
        // A plain clear() would keep the capacity allocated; swapping gives the buffer to a
        // temporary that frees it at the end of the statement.
        std::vector<DrawRecord>().swap(g_Drawn); // its memory goes with the test

        EngineTest::TearDown();
    }
    template <class T>
    T* Add(GameObject& gameObject)
    {
        core::string error;
        auto* component =
            static_cast<T*>(AddComponent(gameObject, T::GetClassRuntimeType(), nullptr, &error));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Callers therefore get null on failure and have to check it.
        EXPECT_NE(component, nullptr) << error.c_str();
        return component;
    }
    // The z value is the depth that both the draw order and the hit test compare. The rectangle
    // matters to hit tests alone, so drawing tests leave it at its default.
    ProbeGUIElement* NewElement(const char* name, float z, uint32_t layer = 0, Rectf rect = Rectf())
    {
        GameObject* gameObject = NewGameObject(name);
        GameObjectSetLayer(*gameObject, layer);
        auto* element = Add<ProbeGUIElement>(*gameObject);
        if (element == nullptr)
            return nullptr;
        auto* transform =
            static_cast<Transform*>(GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()));
        transform->SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        element->rect = rect;
        return element;
    }
    // A camera looking along +z over a 200 x 100 target, with a GUI layer.
    Camera* NewCamera(GUILayer** layer)
    {
        Camera* camera = cameratests::AddTestCamera(NewGameObject("Eye"));
        // This exit leaves *layer untouched. The tests start it at nullptr, so their single check
        // of the layer also covers a camera that could not be made.
        if (camera == nullptr)
            return nullptr;
        m_Surface.width = 200;
        m_Surface.height = 100;
        m_Surface.isColor = 1;
        RenderSurfaceBase* colors[1] = {&m_Surface};
        RenderTexture* textures[1] = {nullptr};
        // The camera is given the address of m_Surface, not of a local, so the surface is still
        // there when the test renders after this returns.
        CameraSetTargetBuffers(*camera, nullptr, 1, colors, nullptr, textures);
        *layer = Add<GUILayer>(*camera->GetGameObjectPtr());
        return camera;
    }
    // Reduces the records to IDs in draw order, so one vector comparison checks which elements
    // drew, in what order and how often.
    std::vector<int32_t> DrawnIDs() const
    {
        std::vector<int32_t> ids;
        for (const DrawRecord& record : g_Drawn)
            ids.push_back(record.instanceID);
        return ids;
    }
    RenderSurfaceBase m_Surface;
};

TEST_F(GUILayerTest, TheRegistryListsTheLayerAndTheAbstractElementUnderTheirClassIDs)
{
    struct Row
    {
        int32_t classID;
        const RuntimeTypeRecord* type;
        const char* name;
        bool isAbstract;
    };
    const Row rows[] = {
        {92, GUILayer::GetClassRuntimeType(), "GUILayer", false},
        {133, GUIElement::GetClassRuntimeType(), "GUIElement", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Compares record pointers, so the ID must lead to the very record the class itself
        // reports. Two nulls would match here, which the next assertion rules out.
        EXPECT_EQ(FindRuntimeTypeByID(row.classID), row.type);
        ASSERT_NE(row.type, nullptr);
        EXPECT_STREQ(row.type->className, row.name);
        EXPECT_EQ(row.type->isAbstract, row.isAbstract);
        ASSERT_NE(row.type->base, nullptr);
        EXPECT_STREQ(row.type->base->className, "Behaviour");
    }
}

TEST_F(GUILayerTest, ChangesWaitForTheNextRenderAndAnElementGoneByThenIsNotDrawn)
{
    GUILayer* layer = nullptr;
    Camera* camera = NewCamera(&layer);
    ASSERT_NE(layer, nullptr);
    ProbeGUIElement* kept = NewElement("Kept", 0.0f);
    ProbeGUIElement* brief = NewElement("Brief", 1.0f);
    ASSERT_NE(brief, nullptr);
    EXPECT_FALSE(GUIElementRegistryContains(kept->GetInstanceID())) << "only queued so far";
    brief->SetEnabled(false);
    // Kept's arrival, Brief's arrival and Brief's departure make three: disabling queues a change
    // of its own and does not cancel the arrival already waiting.
    EXPECT_EQ(GUIElementRegistryPendingCount(), 3u);

    // The queue is applied before anything is drawn. Brief's arrival and departure both take
    // effect first, so it never reaches the draw.
    layer->Render(Rectf(0, 0, 200, 100), ~0u, GUIRenderArguments{camera});
    EXPECT_EQ(DrawnIDs(), (std::vector<int32_t>{kept->GetInstanceID()}));
    EXPECT_TRUE(GUIElementRegistryContains(kept->GetInstanceID()));
    EXPECT_FALSE(GUIElementRegistryContains(brief->GetInstanceID()));
    EXPECT_EQ(GUIElementRegistryPendingCount(), 0u);
    // Compares the first ten characters, the length of the prefix with its space, and leaves the
    // rest of the pool's name open.
    EXPECT_EQ(std::strncmp(GUIElementRegistryPoolName(), "FixedSize ", 10), 0)
        << GUIElementRegistryPoolName();

    // Leaving through deactivation is queued the same way.
    GameObjectSetActive(*kept->GetGameObjectPtr(), false);
    // Without this, Kept's record from the first render would remain and hide whether the second
    // one drew it.
    g_Drawn.clear();
    layer->Render(Rectf(0, 0, 200, 100), ~0u, GUIRenderArguments{camera});
    EXPECT_TRUE(g_Drawn.empty());
    EXPECT_FALSE(GUIElementRegistryContains(kept->GetInstanceID()));
}

TEST_F(GUILayerTest, ElementsTheMaskSeesDrawBackToFrontByLocalZ)
{
    GUILayer* layer = nullptr;
    Camera* camera = NewCamera(&layer);
    ASSERT_NE(layer, nullptr);
    ProbeGUIElement* front = NewElement("Front", 3.0f);
    ProbeGUIElement* back = NewElement("Back", -1.0f);
    ProbeGUIElement* middle = NewElement("Middle", 2.0f);
    // At z 0 this would draw between Back and Middle if the mask were ignored, so its absence
    // shows that layer 5 was filtered out.
    ProbeGUIElement* hidden = NewElement("Hidden", 0.0f, 5);
    ASSERT_NE(hidden, nullptr);
    layer->Render(Rectf(1, 2, 30, 40), ~(1u << 5), GUIRenderArguments{camera});
    // Depths -1, 2, 3 give Back, Middle, Front. The elements were made as Front, Back, Middle, so
    // creation order could not pass for the sorted one.
    EXPECT_EQ(DrawnIDs(),
              (std::vector<int32_t>{back->GetInstanceID(), middle->GetInstanceID(), front->GetInstanceID()}));
    ASSERT_EQ(g_Drawn.size(), 3u);
    EXPECT_EQ(g_Drawn[0].screenRect.width, 30.0f);
    EXPECT_EQ(g_Drawn[0].camera, camera);
}

TEST_F(GUILayerTest, TheCamerasStageDrawsThroughAnEnabledLayerOnlyInItsRenderRectangle)
{
    GUILayer* layer = nullptr;
    Camera* camera = NewCamera(&layer);
    ASSERT_NE(layer, nullptr);
    ProbeGUIElement* element = NewElement("Element", 0.0f, 3);
    camera->SetCullingMask(1u << 3);
    // No mask or rectangle is passed here: the stage takes both from the camera, which is why the
    // test sets the culling mask beforehand.
    RenderCameraGUILayer(*camera);
    ASSERT_EQ(DrawnIDs(), (std::vector<int32_t>{element->GetInstanceID()}));
    const Rectf expected = camera->GetRenderRectangle();
    EXPECT_EQ(g_Drawn[0].screenRect.x, expected.x);
    EXPECT_EQ(g_Drawn[0].screenRect.width, expected.width);
    EXPECT_EQ(g_Drawn[0].screenRect.height, expected.height);
    EXPECT_EQ(g_Drawn[0].camera, camera);

    g_Drawn.clear();
    camera->SetCullingMask(1u << 4);
    RenderCameraGUILayer(*camera);
    EXPECT_TRUE(g_Drawn.empty()) << "the element's layer is not in the mask";
    // Every layer is visible again, so the disabled GUI layer is the one remaining reason for an
    // empty result.
    camera->SetCullingMask(~0u);
    layer->SetEnabled(false);
    RenderCameraGUILayer(*camera);
    EXPECT_TRUE(g_Drawn.empty()) << "a disabled layer draws nothing";
}

TEST_F(GUILayerTest, TheHitTestKeepsTheNearestElementUnderThePointThatTheCameraSees)
{
    GUILayer* layer = nullptr;
    Camera* camera = NewCamera(&layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->HitTest(Vector2f(50, 25)), nullptr) << "no screen manager";
    FixedScreen screen;
    SetScreenManager(&screen);
    ProbeGUIElement* low = NewElement("Low", 1.0f, 0, Rectf(40, 20, 20, 10));
    ProbeGUIElement* high = NewElement("High", 4.0f, 0, Rectf(0, 0, 100, 50));
    ProbeGUIElement* ignored = NewElement("IgnoreRaycast", 9.0f, 2, Rectf(0, 0, 200, 100));
    ProbeGUIElement* elsewhere = NewElement("Elsewhere", 7.0f, 0, Rectf(150, 60, 10, 10));
    ASSERT_NE(elsewhere, nullptr);
    ASSERT_NE(ignored, nullptr);
    // Brings the four queued elements into the registry, so that the hit tests below can find
    // them.
    layer->Render(Rectf(0, 0, 200, 100), ~0u, GUIRenderArguments{camera});

    EXPECT_EQ(layer->HitTest(Vector2f(50, 25)), high) << "the greatest z under the point; layer 2 is skipped";
    // The point lies within x 150 to 160 and y 60 to 70. The layer-2 element covers it too, with a
    // greater z, but is passed over.
    EXPECT_EQ(layer->HitTest(Vector2f(155, 65)), elsewhere);
    high->rect = Rectf(0, 0, 50, 25); // right and top edges are outside
    // High now ends at x 50 and y 25, both excluded, so the point falls through to Low, which
    // spans x 40 to 60 and y 20 to 30. No render comes between: rectangles are read at each hit
    // test.
    EXPECT_EQ(layer->HitTest(Vector2f(50, 25)), low);
    EXPECT_EQ(layer->HitTest(Vector2f(60, 25)), nullptr) << "the low element's right edge is outside";
    EXPECT_EQ(layer->HitTest(Vector2f(-1, 25)), nullptr) << "outside the viewport";
    EXPECT_EQ(layer->HitTest(Vector2f(200, 25)), nullptr) << "outside the viewport";
}
TEST_F(GUILayerTest, EqualDepthsGoToTheSmallerIDAndLayerTwoIsDrawnButNeverHit)
{
    GUILayer* layer = nullptr;
    Camera* camera = NewCamera(&layer);
    ASSERT_NE(layer, nullptr);
    FixedScreen screen;
    SetScreenManager(&screen);
    ProbeGUIElement* first = NewElement("First", 2.0f, 0, Rectf(0, 0, 100, 50));
    ProbeGUIElement* second = NewElement("Second", 2.0f, 0, Rectf(0, 0, 100, 50));
    ProbeGUIElement* ignored = NewElement("IgnoreRaycast", 5.0f, 2, Rectf(0, 0, 200, 100));
    ASSERT_TRUE(first && second && ignored);
    // The registry walks in ID order (objects made at run time get falling, negative IDs).
    ProbeGUIElement* smaller = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    // The full mask includes layer 2, which shows that the exception for that layer belongs to the
    // hit test and not to drawing.
    layer->Render(Rectf(0, 0, 200, 100), ~0u, GUIRenderArguments{camera});
    const std::vector<int32_t> drawn = DrawnIDs();
    // Fatal, because back() on an empty vector would be undefined.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn.back(), ignored->GetInstanceID()) << "layer 2 draws, on top by its z";

    struct Case
    {
        Vector2f point;
        ProbeGUIElement* expected;
    };
    // The last point is half a pixel inside the excluded edges at x 100 and y 50, so fractional
    // positions next to the border still hit.
    const Case cases[] = {
        {Vector2f(10, 10), smaller},  // equal z: a later element does not replace the kept one
        {Vector2f(150, 80), nullptr}, // only the layer-2 element covers it
        {Vector2f(99.5f, 49.5f), smaller},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layer->HitTest(c.point), c.expected) << c.point.x << ", " << c.point.y;
}

TEST_F(GUILayerTest, PointsLeftOfOrBelowTheCamerasViewportHitNothing)
{
    GUILayer* layer = nullptr;
    Camera* camera = NewCamera(&layer);
    ASSERT_NE(layer, nullptr);
    FixedScreen screen;
    SetScreenManager(&screen);
    // The camera sees the upper right quarter of the 200 x 100 target; the element covers it all.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    // Spans -1000 to 2000 on both axes, so a miss below can come from the viewport check alone and
    // not from the element's edges.
    ProbeGUIElement* cover = NewElement("Cover", 1.0f, 0, Rectf(-1000, -1000, 3000, 3000));
    ASSERT_NE(cover, nullptr);
    layer->Render(Rectf(0, 0, 200, 100), ~0u, GUIRenderArguments{camera});
    struct Case
    {
        Vector2f point;
        bool hits;
    };
    // Half of 200 x 100 puts the viewport at x from 100 and y from 50, with y growing upwards. So
    // (99, 99) misses by one pixel in x, (150, 25) fails on y alone, and the corner (100, 50)
    // itself counts as inside.
    const Case cases[] = {
        {Vector2f(50, 75), false},  // left of the viewport
        {Vector2f(150, 25), false}, // below it
        {Vector2f(99, 99), false},  // just left of its lower left corner
        {Vector2f(100, 50), true},  // its lower left corner
        {Vector2f(150, 75), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layer->HitTest(c.point), c.hits ? cover : nullptr) << c.point.x << ", " << c.point.y;
}

} // namespace
