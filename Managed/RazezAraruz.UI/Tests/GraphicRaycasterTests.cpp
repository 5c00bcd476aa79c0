// The graphic registry (graphics under their nearest canvas as they are enabled, moved and
// disabled) and the graphic raycaster: overlay hits at distance 0 with their priorities, depth
// order and indexes, the graphics left out (no valid depth, not a target, culled, refused by a
// filter, reversed, outside the viewport), world canvases through a camera and physics objects
// blocking them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Tests/RaycastSceneTest.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/AllocationCounter.h"

namespace uitests
{
namespace
{
namespace R = RazezAraruz;
namespace ui = RazezAraruz::UI;
namespace es = RazezAraruz::EventSystems;
using raycastscene::g_Physics;
using ui::BlockingObjects;
using ui::GraphicRegistry;
using ui::Image;

// A raycast filter whose first question adds a canvas group that blocks raycasts to m_Target (the
// code of a filter may change the hierarchy it is asked in); it accepts.
struct GroupAddingFilter : es::UIComponent
{
    SCRIPTING_OBJECT(GroupAddingFilter, es::UIComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/GroupAddingFilter.members.inc"
};

inline bool GroupAddingFilter::AcceptsRaycast(R::Vector2, R::Camera*)
{
    if (R::Object::op_Implicit(m_Target) && m_Target->GetComponent<R::CanvasGroup>() == nullptr)
        m_Target->AddComponent<R::CanvasGroup>()->set_blocksRaycasts(false);
    return true;
}

class GraphicRaycasterTest : public RaycastSceneTest
{
protected:
    static R::Canvas* CanvasOf(ui::GraphicRaycaster* raycaster)
    {
        return raycaster->get_gameObject()->GetComponent<R::Canvas>();
    }
};

TEST_F(GraphicRaycasterTest, GraphicsRegisterUnderTheirNearestCanvasWhileEnabled)
{
    const std::int32_t canvasesBefore = GraphicRegistry::get_instance()->m_ByCanvas->GetCount();
    R::GameObject* outerObject = NewCanvas("Outer");
    R::GameObject* innerObject = NewCanvas("Inner", outerObject);
    R::GameObject* otherObject = NewCanvas("Other");
    R::Canvas* outer = outerObject->GetComponent<R::Canvas>();
    R::Canvas* inner = innerObject->GetComponent<R::Canvas>();
    R::Canvas* other = otherObject->GetComponent<R::Canvas>();
    Image* image = NewImage("Image", innerObject);
    ASSERT_NE(image, nullptr);
    auto graphicsOf = [](R::Canvas* canvas)
    {
        std::vector<ui::Graphic*> graphics;
        scripting::List<ui::Graphic*>* list = GraphicRegistry::GetGraphics(canvas);
        for (std::int32_t i = 0; i < list->m_Size; ++i)
            graphics.push_back(list->Data()[i]);
        return graphics;
    };
    const std::vector<ui::Graphic*> just{image};
    const std::vector<ui::Graphic*> none;
    EXPECT_EQ(graphicsOf(inner), just);
    EXPECT_EQ(graphicsOf(outer), none);
    EXPECT_FALSE(GraphicRegistry::HasCanvas(outer)) << "a canvas is in the map only with graphics";

    // Registering again keeps one entry; a null canvas is ignored.
    GraphicRegistry::Register(inner, image);
    GraphicRegistry::Register(nullptr, image);
    GraphicRegistry::Unregister(nullptr, image);
    EXPECT_EQ(graphicsOf(inner), just);

    // The nearest canvas turned off: the graphic moves to the outer one, and back.
    inner->set_enabled(false);
    EXPECT_EQ(graphicsOf(inner), none);
    EXPECT_EQ(graphicsOf(outer), just);
    inner->set_enabled(true);
    EXPECT_EQ(graphicsOf(inner), just);
    EXPECT_EQ(graphicsOf(outer), none);

    // A new parent under another canvas.
    image->get_transform()->SetParent(otherObject->get_transform(), false);
    EXPECT_EQ(graphicsOf(inner), none);
    EXPECT_EQ(graphicsOf(other), just);

    // Disabled: gone, the canvas with it, and its list is the shared empty one.
    image->set_enabled(false);
    EXPECT_FALSE(GraphicRegistry::HasCanvas(other));
    EXPECT_EQ(GraphicRegistry::GetGraphics(other), GraphicRegistry::GetGraphics(outer));
    EXPECT_EQ(GraphicRegistry::GetGraphics(other)->m_Size, 0);
    image->set_enabled(true);
    EXPECT_EQ(graphicsOf(other), just);
    image->get_gameObject()->SetActive(false);
    EXPECT_EQ(graphicsOf(other), none);

    // A destroyed canvas keeps no entry: its graphics move to the canvas above.
    image->get_gameObject()->SetActive(true);
    image->get_transform()->SetParent(innerObject->get_transform(), false);
    ASSERT_EQ(graphicsOf(inner), just);
    R::Object::DestroyImmediate(inner);
    EXPECT_FALSE(GraphicRegistry::HasCanvas(inner));
    EXPECT_EQ(graphicsOf(outer), just);
    // And none when the canvas goes with its graphics.
    R::Object::DestroyImmediate(outerObject);
    EXPECT_FALSE(GraphicRegistry::HasCanvas(outer));
    EXPECT_EQ(GraphicRegistry::get_instance()->m_ByCanvas->GetCount(), canvasesBefore);
}

TEST_F(GraphicRaycasterTest, OverlayHitsComeAtDistanceZeroGreatestDepthFirst)
{
    Hits* hits = Hits::New();
    ui::GraphicRaycaster* raycaster = NewRaycastCanvas("Canvas", R::RenderMode::ScreenSpaceOverlay);
    ASSERT_NE(raycaster, nullptr);
    R::Canvas* canvas = CanvasOf(raycaster);
    canvas->set_sortingOrder(7);
    Image* back = NewImage("Back", raycaster->get_gameObject());
    Image* front = NewImage("Front", raycaster->get_gameObject(), 20.0f, 0.0f);
    ASSERT_TRUE(back != nullptr && front != nullptr);
    Frame();
    ASSERT_GT(front->get_depth(), back->get_depth()) << "drawn later, deeper";
    EXPECT_EQ(raycaster->get_viewCamera(), nullptr);
    EXPECT_EQ(raycaster->get_sortOrderPriority(), 7);
    EXPECT_EQ(raycaster->get_renderOrderPriority(), canvas->get_rootCanvas()->get_renderOrder());

    const R::Vector2 point = Centre(back->get_gameObject());
    Cast(raycaster, point, hits);
    ASSERT_EQ(Objects(hits), (std::vector<R::GameObject*>{front->get_gameObject(), back->get_gameObject()}));
    const es::RaycastResult* data = hits->Data();
    for (std::int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(data[i].raycaster, raycaster);
        EXPECT_EQ(data[i].distance, 0.0f);
        EXPECT_EQ(data[i].index, static_cast<float>(i));
        EXPECT_EQ(data[i].sortingOrder, 7);
        EXPECT_EQ(data[i].sortingLayer, canvas->get_sortingLayerID());
        EXPECT_EQ(data[i].screenPosition.x, point.x);
        EXPECT_EQ(data[i].screenPosition.y, point.y);
    }
    EXPECT_EQ(data[0].depth, front->get_depth());
    EXPECT_EQ(data[1].depth, back->get_depth());
    EXPECT_LT(ui::GraphicRaycaster::CompareDepthDescending(front, back), 0);
    EXPECT_GT(ui::GraphicRaycaster::CompareDepthDescending(back, front), 0);
    EXPECT_EQ(ui::GraphicRaycaster::CompareDepthDescending(back, back), 0);

    // Appended after what the list holds: indexes count the entries before.
    Cast(raycaster, point, hits, true);
    ASSERT_EQ(hits->m_Size, 4);
    EXPECT_EQ(hits->Data()[2].index, 2.0f);
    EXPECT_EQ(hits->Data()[3].index, 3.0f);

    // Blocking does nothing for an overlay canvas, even with a query that would hide everything.
    RegisterFake3D();
    RegisterFake2D();
    g_Physics.hits3D = {{0.0f, nullptr, {}}};
    g_Physics.hits2D = {{0.0f, nullptr, {}}};
    raycaster->set_blockingObjects(BlockingObjects::All);
    Cast(raycaster, point, hits);
    EXPECT_EQ(hits->m_Size, 2);
    EXPECT_EQ(g_Physics.calls, 0);
}

TEST_F(GraphicRaycasterTest, OtherCanvasesReportTheLowestPriorities)
{
    Hits* hits = Hits::New();
    ui::GraphicRaycaster* raycaster = NewRaycastCanvas("Canvas", R::RenderMode::WorldSpace);
    ASSERT_NE(raycaster, nullptr);
    CanvasOf(raycaster)->set_sortingOrder(7);
    EXPECT_EQ(raycaster->get_sortOrderPriority(), es::kLowestRaycasterPriority);
    EXPECT_EQ(raycaster->get_renderOrderPriority(), es::kLowestRaycasterPriority);
    // A camera canvas without its camera draws, and sorts, as an overlay.
    CanvasOf(raycaster)->set_renderMode(R::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(raycaster->get_sortOrderPriority(), 7);
    // Without a canvas: nothing at all.
    auto* bare = AddScriptTo<ui::GraphicRaycaster>(NewObject("Bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->get_canvas(), nullptr);
    EXPECT_EQ(bare->get_viewCamera(), nullptr);
    EXPECT_EQ(bare->get_sortOrderPriority(), es::kLowestRaycasterPriority);
    Cast(bare, R::Vector2{1.0f, 1.0f}, hits);
    EXPECT_EQ(hits->m_Size, 0);
}

TEST_F(GraphicRaycasterTest, GraphicsThatCannotBeHitAreLeftOut)
{
    Hits* hits = Hits::New();
    ui::GraphicRaycaster* raycaster = NewRaycastCanvas("Canvas", R::RenderMode::ScreenSpaceOverlay);
    ASSERT_NE(raycaster, nullptr);
    R::GameObject* canvas = raycaster->get_gameObject();
    Image* plain = NewImage("Plain", canvas);
    Image* notTarget = NewImage("NotTarget", canvas);
    Image* culled = NewImage("Culled", canvas);
    Image* refused = NewImage("Refused", canvas);
    Image* reversed = NewImage("Reversed", canvas);
    ASSERT_TRUE(plain && notTarget && culled && refused && reversed);
    Frame();
    // Added after the canvas was batched: no valid depth yet.
    Image* unbatched = NewImage("Unbatched", canvas);
    ASSERT_NE(unbatched, nullptr);
    ASSERT_EQ(unbatched->get_depth(), -1);
    notTarget->set_raycastTarget(false);
    culled->get_canvasRenderer()->set_cull(true);
    AddGroupTo(refused->get_gameObject())->set_blocksRaycasts(false);
    reversed->get_transform()->set_rotation(R::Quaternion::Euler(0.0f, 180.0f, 0.0f));

    const R::Vector2 point = Centre(plain->get_gameObject());
    Cast(raycaster, point, hits);
    EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{plain->get_gameObject()}));

    // Facing away counts only while reversed graphics are ignored.
    raycaster->set_ignoreReversedGraphics(false);
    Cast(raycaster, point, hits);
    EXPECT_EQ(Objects(hits),
              (std::vector<R::GameObject*>{reversed->get_gameObject(), plain->get_gameObject()}));

    // Points outside the graphic, and outside the screen.
    const struct
    {
        R::Vector2 point;
        const char* what;
    } misses[] = {
        {R::Vector2{point.x + 200.0f, point.y}, "beside the graphics"},
        {R::Vector2{static_cast<float>(R::Screen::get_width()) + 1.0f, point.y}, "right of the screen"},
        {R::Vector2{point.x, -1.0f}, "below the screen"},
        {R::Vector2{std::numeric_limits<float>::quiet_NaN(), point.y}, "not a number"},
        {R::Vector2{point.x, std::numeric_limits<float>::infinity()}, "infinitely far"},
        {R::Vector2{-3.0e9f, point.y}, "beyond the pixel range"},
    };
    for (const auto& miss : misses)
    {
        Cast(raycaster, miss.point, hits);
        EXPECT_EQ(hits->m_Size, 0) << miss.what;
    }
}

class WorldCanvasTest : public GraphicRaycasterTest
{
protected:
    // A world canvas at z = 0 seen by the main camera at z = -10, an image at its centre; kept by
    // the test on its stack.
    struct World
    {
        R::Camera* camera = nullptr;
        ui::GraphicRaycaster* raycaster = nullptr;
        Image* image = nullptr;
        R::Vector2 centre{};
    };
    World NewWorld()
    {
        World world;
        world.camera = NewCamera("Camera", R::Vector3{0.0f, 0.0f, -10.0f});
        world.raycaster = NewRaycastCanvas("World", R::RenderMode::WorldSpace);
        if (world.camera == nullptr || world.raycaster == nullptr)
            return World{};
        EXPECT_EQ(CanvasOf(world.raycaster)->get_worldCamera(), nullptr);
        GameObjectSetTag(
            *static_cast<GameObject*>(NativePtrFromManagedObject(world.camera->get_gameObject())),
            kMainCameraTag);
        world.image = NewImage("Image", world.raycaster->get_gameObject());
        if (world.image == nullptr)
            return World{};
        Frame();
        const R::Vector3 screen =
            world.camera->WorldToScreenPoint(world.image->get_transform()->get_position());
        world.centre = R::Vector2{screen.x, screen.y};
        return world;
    }
};

TEST_F(WorldCanvasTest, AWorldCanvasCastsThroughTheMainCameraAtTheGraphicsDistance)
{
    const World world = NewWorld();
    ASSERT_NE(world.image, nullptr);
    Hits* hits = Hits::New();
    EXPECT_EQ(world.raycaster->get_viewCamera(), world.camera)
        << "the main camera for a world canvas without one";
    Cast(world.raycaster, world.centre, hits);
    ASSERT_EQ(hits->m_Size, 1);
    // Measured from where the ray starts, on the near plane.
    EXPECT_NEAR(hits->Data()[0].distance, 10.0f - world.camera->get_nearClipPlane(), 1e-4f);
    EXPECT_EQ(hits->Data()[0].m_GameObject, world.image->get_gameObject());

    // Behind the camera: left out.
    world.camera->get_transform()->set_position(R::Vector3{0.0f, 0.0f, 10.0f});
    Cast(world.raycaster, world.centre, hits);
    EXPECT_EQ(hits->m_Size, 0);

    // A camera canvas without its camera casts as an overlay: through no camera.
    CanvasOf(world.raycaster)->set_renderMode(R::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(world.raycaster->get_viewCamera(), nullptr);
}

TEST_F(WorldCanvasTest, PhysicsObjectsInFrontOfTheCanvasBlockIt)
{
    const World world = NewWorld();
    ASSERT_NE(world.image, nullptr);
    Hits* hits = Hits::New();
    R::GameObject* blocker = NewObject("Blocker");
    blocker->set_layer(3);
    R::GameObject* elsewhere = NewObject("Elsewhere");
    elsewhere->set_layer(4);
    world.raycaster->set_blockingMask(1 << 3);
    const struct
    {
        BlockingObjects blocking;
        bool with3D, with2D;
        std::vector<float> distances3D, distances2D;
        bool hit;
        const char* what;
        std::int32_t layer = 3;
    } cases[] = {
        // The canvas is 9.7 along the ray (10 less the near plane).
        {BlockingObjects::ThreeD,
         true,
         false,
         {5.0f},
         {},
         false,
         "a 3D collider at 5 before the canvas at 10"},
        {BlockingObjects::None, true, false, {5.0f}, {}, true, "no blocking"},
        {BlockingObjects::ThreeD, true, false, {15.0f}, {}, true, "a 3D collider behind the canvas"},
        {BlockingObjects::ThreeD, true, false, {15.0f, 5.0f}, {}, false, "the nearest of several blocks"},
        {BlockingObjects::ThreeD, true, false, {9.7f}, {}, false, "a collider at the canvas's distance"},
        {BlockingObjects::ThreeD, false, true, {}, {5.0f}, true, "only 2D queries"},
        {BlockingObjects::TwoD, false, true, {}, {5.0f}, false, "a 2D collider in front"},
        {BlockingObjects::TwoD, true, false, {5.0f}, {}, true, "2D blocking with only 3D queries"},
        {BlockingObjects::All,
         true,
         true,
         {5.0f},
         {20.0f},
         false,
         "all: a 3D collider nearer than the 2D one"},
        {BlockingObjects::All, true, true, {20.0f}, {5.0f}, false, "all: a 2D collider nearer"},
        {BlockingObjects::All, true, true, {}, {}, true, "all: nothing hit"},
        {BlockingObjects::All, false, false, {5.0f}, {5.0f}, true, "no physics in the build"},
        {BlockingObjects::All, true, true, {5.0f}, {5.0f}, true, "colliders off the blocking mask", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearPhysics();
        if (c.with3D)
            RegisterFake3D();
        if (c.with2D)
            RegisterFake2D();
        g_Physics.hits3D.clear();
        g_Physics.hits2D.clear();
        R::Component* collider = (c.layer == 3 ? blocker : elsewhere)->get_transform();
        for (float distance : c.distances3D)
            g_Physics.hits3D.push_back({distance, collider, {}});
        for (float distance : c.distances2D)
            g_Physics.hits2D.push_back({distance, collider, {}});
        g_Physics.calls = 0;
        world.raycaster->set_blockingObjects(c.blocking);
        Cast(world.raycaster, world.centre, hits);
        EXPECT_EQ(hits->m_Size, c.hit ? 1 : 0);
        if (c.blocking != BlockingObjects::None && g_Physics.calls > 0)
        {
            EXPECT_EQ(g_Physics.lastMask, 1 << 3);
            // The camera's depth range along its view axis.
            EXPECT_NEAR(g_Physics.lastLength,
                        world.camera->get_farClipPlane() - world.camera->get_nearClipPlane(), 1e-3f);
        }
    }
}

TEST_F(WorldCanvasTest, ABlockingQueryMissingFromTheBuildIsSkipped)
{
    const World world = NewWorld();
    ASSERT_NE(world.image, nullptr);
    Hits* hits = Hits::New();
    // A build with the single raycasts but not the all-hits ones (and the reverse): nothing to call,
    // so nothing blocks.
    using namespace raycastscene;
    g_Physics.hits3D = {{5.0f, nullptr, {}}};
    g_Physics.hits2D = {{5.0f, nullptr, {}}};
    world.raycaster->set_blockingObjects(BlockingObjects::All);
    es::PhysicsQueryCache::RegisterPhysics3DQueries(&FakeRaycast3D, nullptr, nullptr);
    es::PhysicsQueryCache::RegisterPhysics2DQueries(&FakeRaycast2D, nullptr, nullptr);
    Cast(world.raycaster, world.centre, hits);
    EXPECT_EQ(hits->m_Size, 1);
    es::PhysicsQueryCache::RegisterPhysics3DQueries(nullptr, &FakeAll<RazezAraruz::EventSystems::RaycastHit>,
                                                    nullptr);
    es::PhysicsQueryCache::RegisterPhysics2DQueries(nullptr, &FakeAll<RazezAraruz::RaycastHit2D>, nullptr);
    Cast(world.raycaster, world.centre, hits);
    EXPECT_EQ(hits->m_Size, 1);
    EXPECT_EQ(g_Physics.calls, 0);
}

TEST_F(GraphicRaycasterTest, TheEventSystemOrdersTwoOverlayCanvasesBySortingOrder)
{
    Hits* hits = Hits::New();
    ui::GraphicRaycaster* low = NewRaycastCanvas("Low", R::RenderMode::ScreenSpaceOverlay);
    ui::GraphicRaycaster* high = NewRaycastCanvas("High", R::RenderMode::ScreenSpaceOverlay);
    ASSERT_TRUE(low != nullptr && high != nullptr);
    CanvasOf(low)->set_sortingOrder(1);
    CanvasOf(high)->set_sortingOrder(2);
    Image* under = NewImage("Under", low->get_gameObject());
    Image* over = NewImage("Over", high->get_gameObject());
    ASSERT_TRUE(under != nullptr && over != nullptr);
    Frame();
    System()->CollectHits(
        [&]
        {
            auto* record = es::PointerEventRecord::New(System());
            record->set_position(Centre(under->get_gameObject()));
            return record;
        }(),
        hits);
    EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{over->get_gameObject(), under->get_gameObject()}));
}
TEST_F(GraphicRaycasterTest, ACastOverAnUnchangedCanvasAllocatesNothing)
{
    Hits* hits = Hits::New(16);
    ui::GraphicRaycaster* raycaster = NewRaycastCanvas("Canvas", R::RenderMode::ScreenSpaceOverlay);
    ASSERT_NE(raycaster, nullptr);
    std::vector<Image*> images;
    for (int i = 0; i < 8; ++i)
        images.push_back(NewImage(("Image" + std::to_string(i)).c_str(), raycaster->get_gameObject(),
                                  i % 2 == 0 ? 0.0f : 400.0f, 0.0f));
    Frame();
    auto* record = es::PointerEventRecord::New(System());
    record->set_position(Centre(images[0]->get_gameObject()));
    // The first cast makes the pooled lists and scratch storage it reuses afterwards.
    System()->CollectHits(record, hits);
    ASSERT_EQ(hits->m_Size, 4);
    const std::size_t heapBefore = scripting::HeapAllocatedBytes();
    enginetests::AllocationCounter counter;
    for (int round = 0; round < 4; ++round)
        System()->CollectHits(record, hits);
    EXPECT_EQ(counter.Stop(), 0);
    EXPECT_EQ(scripting::HeapAllocatedBytes(), heapBefore);
    EXPECT_EQ(hits->m_Size, 4);
}

// The graphics of one cast share their ancestors' filters; each change between casts shows in the
// next one: a blocking group added to the shared parent and destroyed again, a graphic moved out
// from under it and back, a mask over the parent disabled.
TEST_F(GraphicRaycasterTest, ChangesToSharedAncestorsShowInTheNextCast)
{
    Hits* hits = Hits::New(16);
    ui::GraphicRaycaster* raycaster = NewRaycastCanvas("Canvas", R::RenderMode::ScreenSpaceOverlay);
    ASSERT_NE(raycaster, nullptr);
    R::GameObject* canvas = raycaster->get_gameObject();
    R::GameObject* panel = NewRect("Panel", canvas, 0.0f, 0.0f, 400.0f);
    // A window beside the panel whose mask would hide the images under it.
    R::GameObject* window = NewRect("Window", canvas, -300.0f, 0.0f, 100.0f);
    Image* a = NewImage("A", panel);
    Image* b = NewImage("B", panel);
    Image* c = NewImage("C", panel);
    ASSERT_TRUE(a && b && c);
    Frame();
    const R::Vector2 point = Centre(a->get_gameObject());
    auto names = [&]
    {
        hits->Clear();
        System()->CollectHits(
            [&]
            {
                auto* record = es::PointerEventRecord::New(System());
                record->set_position(point);
                return record;
            }(),
            hits);
        std::vector<std::string> out;
        for (R::GameObject* o : Objects(hits))
            out.push_back(scripting::StringToUtf8(o->get_name()));
        std::sort(out.begin(), out.end());
        return out;
    };
    using Names = std::vector<std::string>;
    ASSERT_EQ(names(), (Names{"A", "B", "C"}));

    R::CanvasGroup* group = AddGroupTo(panel);
    group->set_blocksRaycasts(false);
    EXPECT_EQ(names(), Names{}) << "a blocking group on the parent";
    c->get_transform()->SetParent(canvas->get_transform(), false);
    Frame();
    EXPECT_EQ(names(), (Names{"C"})) << "C moved out from under the group";
    c->get_transform()->SetParent(panel->get_transform(), false);
    Frame();
    EXPECT_EQ(names(), Names{}) << "C moved back";
    R::Object::DestroyImmediate(group);
    EXPECT_EQ(names(), (Names{"A", "B", "C"})) << "the group destroyed";

    // The panel under the window, whose mask the point is outside of.
    panel->get_transform()->SetParent(window->get_transform(), true);
    auto* mask = AddScriptTo<ui::Mask>(window);
    ASSERT_NE(mask, nullptr);
    Frame();
    const R::Vector2 moved = Centre(a->get_gameObject());
    ASSERT_EQ(moved.x, point.x) << "the panel keeps its place";
    EXPECT_EQ(names(), Names{}) << "under a mask the point is outside of";
    mask->set_enabled(false);
    EXPECT_EQ(names(), (Names{"A", "B", "C"})) << "the mask disabled";
}

// Casts from the graphics of one parent follow one another; each move, turn, rescale or new parent
// of an ancestor, two levels up or one, shows in the next cast without a frame between.
TEST_F(GraphicRaycasterTest, AncestorsMovedTurnedRescaledOrReparentedShowInTheNextCast)
{
    Hits* hits = Hits::New(16);
    ui::GraphicRaycaster* raycaster = NewRaycastCanvas("Canvas", R::RenderMode::ScreenSpaceOverlay);
    ASSERT_NE(raycaster, nullptr);
    R::GameObject* canvas = raycaster->get_gameObject();
    R::GameObject* outer = NewRect("Outer", canvas, 0.0f, 0.0f, 400.0f);
    R::GameObject* panel = NewRect("Panel", outer, 0.0f, 0.0f, 400.0f);
    R::GameObject* aside = NewRect("Aside", canvas, 1000.0f, 0.0f, 400.0f);
    Image* a = NewImage("A", panel);
    Image* b = NewImage("B", panel);
    Image* c = NewImage("C", panel);
    ASSERT_TRUE(a && b && c);
    Frame();
    // 40 of the 50 units from the images' centre to their right edge.
    R::Vector2 point = Centre(a->get_gameObject());
    point.x += 40.0f;
    auto names = [&]
    {
        Cast(raycaster, point, hits);
        std::vector<std::string> out;
        for (R::GameObject* o : Objects(hits))
            out.push_back(scripting::StringToUtf8(o->get_name()));
        std::sort(out.begin(), out.end());
        return out;
    };
    using Names = std::vector<std::string>;
    const Names all{"A", "B", "C"};
    ASSERT_EQ(names(), all);

    R::Transform* panelTransform = panel->get_transform();
    R::Transform* outerTransform = outer->get_transform();
    const R::Vector3 panelAt = panelTransform->get_localPosition();
    const R::Vector3 outerAt = outerTransform->get_localPosition();
    struct Change
    {
        const char* what;
        std::function<void()> apply;
        Names expected;
    };
    const Change changes[] = {
        {"the parent moved away",
         [&] {
             panelTransform->set_localPosition(panelAt + R::Vector3{500.0f, 0.0f, 0.0f});
         },
         {}},
        {"the parent moved back", [&] { panelTransform->set_localPosition(panelAt); }, all},
        {"the grandparent moved away",
         [&] {
             outerTransform->set_localPosition(outerAt + R::Vector3{0.0f, 500.0f, 0.0f});
         },
         {}},
        {"the grandparent moved back", [&] { outerTransform->set_localPosition(outerAt); }, all},
        {"the parent halved",
         [&] {
             panelTransform->set_localScale(R::Vector3{0.5f, 0.5f, 1.0f});
         },
         {}},
        {"the parent's size back",
         [&] {
             panelTransform->set_localScale(R::Vector3{1.0f, 1.0f, 1.0f});
         },
         all},
        {"the grandparent halved",
         [&] {
             outerTransform->set_localScale(R::Vector3{0.5f, 1.0f, 1.0f});
         },
         {}},
        {"the grandparent's size back",
         [&] {
             outerTransform->set_localScale(R::Vector3{1.0f, 1.0f, 1.0f});
         },
         all},
        {"the parent turned away",
         [&] { panelTransform->set_localRotation(R::Quaternion::Euler(0.0f, 180.0f, 0.0f)); },
         {}},
        {"the parent turned back", [&] { panelTransform->set_localRotation(R::Quaternion::get_identity()); },
         all},
        {"B given a parent aside",
         [&]
         {
             b->get_transform()->SetParent(aside->get_transform(), false);
             Frame();
         },
         {"A", "C"}},
        {"B back under the parent",
         [&]
         {
             b->get_transform()->SetParent(panelTransform, false);
             Frame();
         },
         all},
    };
    for (const Change& change : changes)
    {
        change.apply();
        EXPECT_EQ(names(), change.expected) << change.what;
    }
}

// A filter that blocks its graphic's parent while the cast is under way: the graphics asked after
// it see the blocking group, though the parent was read for the graphic before it.
TEST_F(GraphicRaycasterTest, AFilterChangingTheHierarchyMidCastIsSeenByTheRestOfTheCast)
{
    Hits* hits = Hits::New(16);
    ui::GraphicRaycaster* raycaster = NewRaycastCanvas("Canvas", R::RenderMode::ScreenSpaceOverlay);
    ASSERT_NE(raycaster, nullptr);
    R::GameObject* panel = NewRect("Panel", raycaster->get_gameObject(), 0.0f, 0.0f, 400.0f);
    Image* first = NewImage("First", panel);
    Image* changing = NewImage("Changing", panel);
    Image* last = NewImage("Last", panel);
    ASSERT_TRUE(first && changing && last);
    auto* filter = AddScriptTo<GroupAddingFilter>(changing->get_gameObject());
    ASSERT_NE(filter, nullptr);
    filter->m_Target = panel;
    Frame();
    // The registry asks them in the order they were enabled.
    Cast(raycaster, Centre(first->get_gameObject()), hits);
    EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{first->get_gameObject()}));
    ASSERT_NE(panel->GetComponent<R::CanvasGroup>(), nullptr);
}

} // namespace
} // namespace uitests

using uitests::GroupAddingFilter;

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE GroupAddingFilter
#include "Managed/RazezAraruz.UI/Tests/GroupAddingFilter.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(GroupAddingFilter, "UIFixture", "GroupAddingFilter", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/GroupAddingFilter.members.inc"
    builder.Implements<RazezAraruz::IRaycastFilter>();
}
