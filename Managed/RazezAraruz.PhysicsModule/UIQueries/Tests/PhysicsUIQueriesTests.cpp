// The interface's physics raycaster over the real 3D queries: a camera's pointer ray meets a sphere
// and a box collider, nearest first, the event naming their objects; the cache's three queries as
// the static initialiser provided them; masked layers and a destroyed collider stay out; and a
// world canvas's graphic raycaster blocked by a real collider in front of it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/RazezAraruz.PhysicsModule/UIQueries/PhysicsUIQueries.h"
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsRaycaster.h"
#include "Managed/RazezAraruz.UI/Tests/RaycastSceneTest.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace uitests
{
namespace
{
// Runs the interface's raycasters against real colliders, from the query cache up to a blocked
// world canvas. The physics module is added to the test assemblies by this static initialiser,
// ahead of the tests that use its types. The fixture's SetUp then makes a physics manager and
// binds the queries, and the tests place colliders along the z axis and compare hits with the
// objects they made. Expected distances follow from the collider centres and a half extent of 0.5.
[[maybe_unused]] const bool g_PhysicsModuleAdded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

namespace R = RazezAraruz;
namespace es = RazezAraruz::EventSystems;

class PhysicsUIQueriesTest : public RaycastSceneTest
{
protected:
    void SetUp() override
    {
        RaycastSceneTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before anything is built on the scene.
        if (HasFatalFailure())
            return;
        physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(physics, nullptr);
        physics->Reset();
        // The manager goes into the context before the queries are registered and before a test
        // creates its first collider.
        SetManagerInContext(kManagerPhysicsManager, physics);
        // An earlier test's tear-down clears what the cache binds; the player never does.
        es::RegisterPhysicsUIQueries();
    }

    // A collider of the class on a new object at (x, y, z), on the layer.
    template <class T>
    T* NewCollider(const char* name, const char* className, R::Vector3 position, std::int32_t layer = 0)
    {
        R::GameObject* gameObject = NewObject(name);
        gameObject->get_transform()->set_position(position);
        gameObject->set_layer(layer);
        core::string error;
        // The cast is unchecked, so className has to name the same class as T.
        auto* collider = static_cast<T*>(AddComponentByName(
            *static_cast<::GameObject*>(NativePtrFromManagedObject(gameObject)), className, &error));
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // and null returned; the tests assert on the pointer before using it.
        EXPECT_NE(collider, nullptr) << error.c_str();
        return collider;
    }
    // Goes from the engine component to the managed object, the form in which hits name what they
    // met. The component must still be alive.
    static R::GameObject* ObjectOf(::Component* component)
    {
        return static_cast<R::GameObject*>(ManagedObjectForNative(&component->GetGameObject()));
    }

    PhysicsManager* physics = nullptr;
    static constexpr R::Vector2 kCentre{400.0f, 300.0f};
};

// Checks the bound function pointers first, then calls through the cache rather than the functions
// directly, so both the binding and the conversion are covered.
TEST_F(PhysicsUIQueriesTest, TheCacheHoldsTheProvidedQueries)
{
    es::PhysicsQueryCache* cache = es::PhysicsQueryCache::get_instance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->raycast3D, &es::PhysicsRaycast3D);
    EXPECT_EQ(cache->raycastAll3D, &es::PhysicsRaycastAll3D);
    EXPECT_EQ(cache->raycastInto3D, &es::PhysicsRaycastInto3D);

    // The sphere's near side is at 5 - 0.5 = 4.5 and the box's at 9 - 0.5 = 8.5, both on the ray
    // from the origin along +z.
    auto* sphere = NewCollider<SphereCollider>("Sphere", "SphereCollider", R::Vector3{0, 0, 5});
    auto* box = NewCollider<BoxCollider>("Box", "BoxCollider", R::Vector3{0, 0, 9});
    ASSERT_TRUE(sphere && box);
    R::Ray ray{};
    ray.m_Origin = R::Vector3{0, 0, 0};
    ray.m_Direction = R::Vector3{0, 0, 1};
    es::RaycastHit hit{};
    // A layer mask of -1 has every bit set, so no layer is left out.
    ASSERT_TRUE(cache->raycast3D(ray, hit, 100.0f, -1));
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(hit.get_collider()), ManagedObjectForNative(sphere));
    EXPECT_NEAR(hit.get_distance(), 4.5f, 1e-4f);
    // The normal faces back along the ray, hence -1 in z.
    EXPECT_NEAR(hit.get_normal().z, -1.0f, 1e-4f);
    // The limit of 4.0 ends before the sphere's surface at 4.5.
    EXPECT_FALSE(cache->raycast3D(ray, hit, 4.0f, -1)) << "short of the sphere";

    scripting::Array* all = cache->raycastAll3D(ray, 100.0f, -1);
    ASSERT_EQ(scripting::ArrayLength(all), 2u);
    // With two hits, one slot gives min(2, 1) = 1, three slots give min(2, 3) = 2, and a null
    // array gives 0 without a cast.
    scripting::Array* one = es::NewRaycastHitArray(1);
    EXPECT_EQ(cache->raycastInto3D(ray, one, 100.0f, -1), 1) << "as many as the array holds";
    scripting::Array* three = es::NewRaycastHitArray(3);
    EXPECT_EQ(cache->raycastInto3D(ray, three, 100.0f, -1), 2);
    EXPECT_EQ(cache->raycastInto3D(ray, nullptr, 100.0f, -1), 0);
}

TEST_F(PhysicsUIQueriesTest, APointerOverTheSphereReachesItThroughThePhysicsRaycaster)
{
    R::Camera* camera = NewCamera("Camera", R::Vector3{0, 0, 0});
    ASSERT_NE(camera, nullptr);
    auto* raycaster = AddScriptTo<es::PhysicsRaycaster>(camera->get_gameObject());
    ASSERT_NE(raycaster, nullptr);
    auto* sphere = NewCollider<SphereCollider>("Sphere", "SphereCollider", R::Vector3{0, 0, 5});
    auto* box = NewCollider<BoxCollider>("Box", "BoxCollider", R::Vector3{0, 0, 8});
    // Nearer than the sphere but on layer 5, so it would come first if the mask were ignored.
    auto* hidden = NewCollider<BoxCollider>("Hidden", "BoxCollider", R::Vector3{0, 0, 3}, 5);
    // Far off the axis, so only a ray that went astray could meet it.
    auto* aside = NewCollider<BoxCollider>("Aside", "BoxCollider", R::Vector3{50, 0, 5});
    ASSERT_TRUE(sphere && box && hidden && aside);
    // Clears bit 5 alone and leaves the other layers in.
    raycaster->set_hitMask(~(1 << 5));

    struct Case
    {
        const char* what;
        std::int32_t maxHits;
    };
    // The same expectations hold for both settings of maxHits: 0 for a new array and 4 for a
    // reused buffer with room for both hits.
    for (const Case& c : {Case{"a new array", 0}, Case{"the reused buffer", 4}})
    {
        SCOPED_TRACE(c.what);
        raycaster->set_maxHits(c.maxHits);
        Hits* hits = Hits::New();
        Cast(raycaster, kCentre, hits);
        // Fatal, because the lines below index the first two entries.
        ASSERT_EQ(hits->m_Size, 2);
        EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{ObjectOf(sphere), ObjectOf(box)}));
        // The pointer's ray starts on the near plane.
        const float near = camera->get_nearClipPlane();
        // Distances count from the ray's start on the near plane, so the near distance comes off
        // each; the world positions below do not depend on it.
        EXPECT_NEAR(hits->Data()[0].distance, 4.5f - near, 1e-3f);
        EXPECT_NEAR(hits->Data()[1].distance, 7.5f - near, 1e-3f);
        EXPECT_NEAR(hits->Data()[0].worldPosition.z, 4.5f, 1e-3f);
        EXPECT_NEAR(hits->Data()[1].worldPosition.z, 7.5f, 1e-3f);
        EXPECT_EQ(hits->Data()[0].raycaster, raycaster);
    }

    // Once the sphere is gone the box is the nearest.
    R::Object::DestroyImmediate(ObjectOf(sphere));
    // The raycaster still has maxHits 4 from the last case, so this cast goes through the buffer
    // that held two hits before. A size of 1 shows that the earlier second hit is not reported
    // again.
    Hits* hits = Hits::New();
    Cast(raycaster, kCentre, hits);
    ASSERT_EQ(hits->m_Size, 1);
    EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{ObjectOf(box)}));
}
// A world canvas at z = 0 seen by the main camera at z = -10, an image at its centre; a box collider
// between them blocks it only for 3D blocking on the collider's layer, and not from behind.
TEST_F(PhysicsUIQueriesTest, AColliderInFrontOfAWorldCanvasBlocksItsGraphics)
{
    R::Camera* camera = NewCamera("Camera", R::Vector3{0.0f, 0.0f, -10.0f});
    R::UI::GraphicRaycaster* raycaster = NewRaycastCanvas("World", R::RenderMode::WorldSpace);
    ASSERT_TRUE(camera != nullptr && raycaster != nullptr);
    GameObjectSetTag(*static_cast<::GameObject*>(NativePtrFromManagedObject(camera->get_gameObject())),
                     kMainCameraTag);
    R::UI::Image* image = NewImage("Image", raycaster->get_gameObject());
    ASSERT_NE(image, nullptr);
    Frame();
    // The pointer position is taken from the image's own projection, so the test does not depend
    // on the screen size.
    const R::Vector3 screen = camera->WorldToScreenPoint(image->get_transform()->get_position());
    const R::Vector2 centre{screen.x, screen.y};
    // The box spans z from -5.5 to -4.5, between the camera at -10 and the canvas at 0.
    auto* box = NewCollider<BoxCollider>("Blocker", "BoxCollider", R::Vector3{0, 0, -5}, 3);
    ASSERT_NE(box, nullptr);
    // Mask 1 << 3 is 8. Layer 4 is bit 16, and 8 & 16 is 0, which is why the last case lets the
    // image through.
    raycaster->set_blockingMask(1 << 3);

    struct Case
    {
        const char* what;
        R::UI::BlockingObjects blocking;
        float z;
        std::int32_t layer;
        bool reached;
    };
    // Each row sets the box's depth, its layer and the blocking mode afresh, so no case depends on
    // the one before it.
    const Case cases[] = {
        {"3D blocking, the box in front", R::UI::BlockingObjects::ThreeD, -5.0f, 3, false},
        {"all blocking, the box in front", R::UI::BlockingObjects::All, -5.0f, 3, false},
        {"no blocking", R::UI::BlockingObjects::None, -5.0f, 3, true},
        {"2D blocking only", R::UI::BlockingObjects::TwoD, -5.0f, 3, true},
        {"the box behind the canvas", R::UI::BlockingObjects::ThreeD, 5.0f, 3, true},
        {"the box off the blocking mask", R::UI::BlockingObjects::ThreeD, -5.0f, 4, true},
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
        // Stops the test on a wrong count, so the entry read below exists.
        ASSERT_EQ(hits->m_Size, c.reached ? 1 : 0);
        if (c.reached)
        {
            EXPECT_EQ(hits->Data()[0].m_GameObject, image->get_gameObject());
        }
    }
}
} // namespace
} // namespace uitests
