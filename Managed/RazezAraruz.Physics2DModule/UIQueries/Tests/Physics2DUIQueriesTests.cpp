// The interface's 2D physics raycaster over the real 2D queries: the cache's three 2D queries as the
// static initialiser provided them, answering from the 2D world; a camera's pointer ray meets two 2D
// boxes at their depths, nearest first, the event naming their objects, with a masked layer, a box
// aside and a destroyed collider left out; and a world canvas's graphic raycaster blocked by a real 2D
// box in front of it.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.Physics2DModule/UIQueries/Physics2DUIQueries.h"
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsRaycaster.h"
#include "Managed/RazezAraruz.UI/Tests/RaycastSceneTest.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Reflection.h"

namespace uitests
{
namespace
{
[[maybe_unused]] const bool g_Physics2DModuleAdded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysics2DModuleFileName);

namespace R = RazezAraruz;
namespace es = RazezAraruz::EventSystems;

class Physics2DUIQueriesTest : public RaycastSceneTest
{
protected:
    void SetUp() override
    {
        RaycastSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(GetPhysicsManager2DInstance(), nullptr) << "the 2D module creates its manager at start";
        settings = NewManagerObject<Physics2DSettings>();
        ASSERT_NE(settings, nullptr);
        settings->Reset();
        SetManagerInContext(kManagerPhysics2DSettings, settings);
        settings->AwakeFromLoad(kAwakeFromCode);
        // An earlier test's tear-down clears what the cache binds; the player never does.
        es::RegisterPhysics2DUIQueries();
    }

    // A 2 x 2 box collider on a new object at (x, y, z), on the layer.
    BoxCollider2D* NewBox(const char* name, R::Vector3 position, std::int32_t layer = 0)
    {
        R::GameObject* gameObject = NewObject(name);
        gameObject->get_transform()->set_position(position);
        gameObject->set_layer(layer);
        core::string error;
        auto* box = static_cast<BoxCollider2D*>(AddComponentByName(
            *static_cast<::GameObject*>(NativePtrFromManagedObject(gameObject)), "BoxCollider2D", &error));
        EXPECT_NE(box, nullptr) << error.c_str();
        if (box != nullptr)
            box->SetSize(Vector2f(2.0f, 2.0f));
        return box;
    }
    static R::GameObject* ObjectOf(::Component* component)
    {
        return static_cast<R::GameObject*>(ManagedObjectForNative(&component->GetGameObject()));
    }

    Physics2DSettings* settings = nullptr;
    static constexpr R::Vector2 kCentre{400.0f, 300.0f};
};

TEST_F(Physics2DUIQueriesTest, TheCacheHoldsTheProvidedQueries)
{
    es::PhysicsQueryCache* cache = es::PhysicsQueryCache::get_instance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->raycast2D, &es::PhysicsRaycast2D);
    EXPECT_EQ(cache->rayIntersectAll2D, &es::PhysicsRayIntersectAll2D);
    EXPECT_EQ(cache->rayIntersectInto2D, &es::PhysicsRayIntersectInto2D);

    BoxCollider2D* near = NewBox("Near", R::Vector3{0, 0, 5});
    BoxCollider2D* far = NewBox("Far", R::Vector3{0.5f, 0, 9});
    ASSERT_TRUE(near && far);
    const R::RaycastHit2D hit = cache->raycast2D(R::Vector2{-5, 0}, R::Vector2{1, 0}, 20.0f, -1);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(hit.get_collider()), ManagedObjectForNative(near));
    EXPECT_NEAR(hit.get_distance(), 4.0f, 1e-4f);
    EXPECT_NEAR(hit.get_point().x, -1.0f, 1e-4f);
    EXPECT_NEAR(hit.get_normal().x, -1.0f, 1e-4f);
    EXPECT_EQ(cache->raycast2D(R::Vector2{-5, 0}, R::Vector2{1, 0}, 3.0f, -1).get_collider(), nullptr)
        << "short of the box";

    R::Ray ray{};
    ray.m_Origin = R::Vector3{0, 0, 0};
    ray.m_Direction = R::Vector3{0, 0, 1};
    scripting::Array* all = cache->rayIntersectAll2D(ray, 100.0f, -1);
    ASSERT_EQ(scripting::ArrayLength(all), 2u);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(scripting::ArrayData<R::RaycastHit2D>(all)[0].get_collider()),
              ManagedObjectForNative(near));
    EXPECT_NEAR(scripting::ArrayData<R::RaycastHit2D>(all)[1].get_distance(), 9.0f, 1e-4f);
    scripting::Array* one = R::NewRaycastHit2DArray(1);
    EXPECT_EQ(cache->rayIntersectInto2D(ray, one, 100.0f, -1), 1) << "as many as the array holds";
    scripting::Array* three = R::NewRaycastHit2DArray(3);
    EXPECT_EQ(cache->rayIntersectInto2D(ray, three, 100.0f, -1), 2);
    EXPECT_EQ(cache->rayIntersectInto2D(ray, nullptr, 100.0f, -1), 0);
    EXPECT_EQ(scripting::ArrayLength(cache->rayIntersectAll2D(ray, 4.0f, -1)), 0u) << "short of both planes";
}

// The three queries stand for the 2D module's methods of those names and exact parameter types, each
// found once on Physics2D (the provider calls them directly; a build without the module has neither
// the methods nor the provider, so the cache's 2D queries stay null).
TEST_F(Physics2DUIQueriesTest, TheQueriesStandForPhysics2DsMethodsByNameAndParameterTypes)
{
    scripting::ClassRecord* physics2D = R::Queries2D::Physics2D::ManagedClass();
    ASSERT_NE(physics2D, nullptr);
    scripting::ClassRecord* vector2 = scripting::ManagedClassOf<R::Vector2>::Get();
    scripting::ClassRecord* ray = scripting::ManagedClassOf<R::Ray>::Get();
    scripting::ClassRecord* single = scripting::ClassFromName(scripting::CorlibImage(), "System", "Single");
    scripting::ClassRecord* int32 = scripting::ClassFromName(scripting::CorlibImage(), "System", "Int32");
    // The runtime's method rows type an array parameter as System.Array.
    scripting::ClassRecord* hits = scripting::ClassFromName(scripting::CorlibImage(), "System", "Array");
    ASSERT_TRUE(vector2 && ray && single && int32 && hits);
    struct Expected
    {
        const char* name;
        std::vector<scripting::ClassRecord*> types;
    };
    const Expected expected[] = {
        {"Raycast", {vector2, vector2, single, int32}},
        {"GetRayIntersectionAll", {ray, single, int32}},
        {"GetRayIntersectionNonAlloc", {ray, hits, single, int32}},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        bool ambiguous = false;
        const scripting::MethodRecord* method = scripting::ReflectionFindMethod(
            physics2D, e.name, scripting::kBindingPublic | scripting::kBindingStatic, e.types.data(),
            static_cast<std::ptrdiff_t>(e.types.size()), &ambiguous);
        EXPECT_NE(method, nullptr);
        EXPECT_FALSE(ambiguous);
    }
    // The interface's own record of the same managed name is another class.
    EXPECT_NE(scripting::ManagedClassOf<R::RaycastHit2D>::Get(),
              scripting::ManagedClassOf<R::Queries2D::RaycastHit2D>::Get());
}

TEST_F(Physics2DUIQueriesTest, APointerOverTheBoxesReachesThemThroughThe2DRaycaster)
{
    R::Camera* camera = NewCamera("Camera", R::Vector3{0, 0, 0});
    ASSERT_NE(camera, nullptr);
    auto* raycaster = AddScriptTo<es::Physics2DRaycaster>(camera->get_gameObject());
    ASSERT_NE(raycaster, nullptr);
    BoxCollider2D* near = NewBox("Near", R::Vector3{0, 0, 5});
    BoxCollider2D* far = NewBox("Far", R::Vector3{0.5f, 0, 8});
    BoxCollider2D* hidden = NewBox("Hidden", R::Vector3{0, 0, 3}, 5);
    BoxCollider2D* aside = NewBox("Aside", R::Vector3{50, 0, 5});
    ASSERT_TRUE(near && far && hidden && aside);
    raycaster->set_hitMask(~(1 << 5));

    struct Case
    {
        const char* what;
        std::int32_t maxHits;
    };
    for (const Case& c : {Case{"a new array", 0}, Case{"the reused buffer", 4}})
    {
        SCOPED_TRACE(c.what);
        raycaster->set_maxHits(c.maxHits);
        Hits* hits = Hits::New();
        Cast(raycaster, kCentre, hits);
        ASSERT_EQ(hits->m_Size, 2);
        EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{ObjectOf(near), ObjectOf(far)}));
        EXPECT_EQ(hits->Data()[0].raycaster, raycaster);
    }

    // Once the near box is gone the far one is the nearest.
    R::Object::DestroyImmediate(ObjectOf(near));
    Hits* hits = Hits::New();
    Cast(raycaster, kCentre, hits);
    ASSERT_EQ(hits->m_Size, 1);
    EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{ObjectOf(far)}));
}

// A world canvas at z = 0 seen by the main camera at z = -10, an image at its centre; a 2D box between
// them blocks it only for 2D blocking on the box's layer, and not from behind.
TEST_F(Physics2DUIQueriesTest, A2DBoxInFrontOfAWorldCanvasBlocksItsGraphics)
{
    R::Camera* camera = NewCamera("Camera", R::Vector3{0.0f, 0.0f, -10.0f});
    R::UI::GraphicRaycaster* raycaster = NewRaycastCanvas("World", R::RenderMode::WorldSpace);
    ASSERT_TRUE(camera != nullptr && raycaster != nullptr);
    GameObjectSetTag(*static_cast<::GameObject*>(NativePtrFromManagedObject(camera->get_gameObject())),
                     kMainCameraTag);
    R::UI::Image* image = NewImage("Image", raycaster->get_gameObject());
    ASSERT_NE(image, nullptr);
    Frame();
    const R::Vector3 screen = camera->WorldToScreenPoint(image->get_transform()->get_position());
    const R::Vector2 centre{screen.x, screen.y};
    BoxCollider2D* box = NewBox("Blocker", R::Vector3{0, 0, -5}, 3);
    ASSERT_NE(box, nullptr);
    raycaster->set_blockingMask(1 << 3);

    struct Case
    {
        const char* what;
        R::UI::BlockingObjects blocking;
        float z;
        std::int32_t layer;
        bool reached;
    };
    const Case cases[] = {
        {"2D blocking, the box in front", R::UI::BlockingObjects::TwoD, -5.0f, 3, false},
        {"all blocking, the box in front", R::UI::BlockingObjects::All, -5.0f, 3, false},
        {"no blocking", R::UI::BlockingObjects::None, -5.0f, 3, true},
        {"3D blocking only", R::UI::BlockingObjects::ThreeD, -5.0f, 3, true},
        {"the box behind the canvas", R::UI::BlockingObjects::TwoD, 5.0f, 3, true},
        {"the box off the blocking mask", R::UI::BlockingObjects::TwoD, -5.0f, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        R::GameObject* blocker = ObjectOf(box);
        blocker->get_transform()->set_position(R::Vector3{0, 0, c.z});
        blocker->set_layer(c.layer);
        raycaster->set_blockingObjects(c.blocking);
        Hits* hits = Hits::New();
        Cast(raycaster, centre, hits);
        ASSERT_EQ(hits->m_Size, c.reached ? 1 : 0);
        if (c.reached)
        {
            EXPECT_EQ(hits->Data()[0].m_GameObject, image->get_gameObject());
        }
    }
}
} // namespace
} // namespace uitests
