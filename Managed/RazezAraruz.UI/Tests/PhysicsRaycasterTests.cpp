// The physics raycasters over fake physics queries: the camera and its masks, the query length,
// nearest-first 3D hits, the reused hit buffer of maxHits, the viewport test of 3D casts, sprite
// order of 2D hits, and no hits without physics.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsRaycaster.h"
#include "Managed/RazezAraruz.UI/Tests/RaycastSceneTest.h"

namespace uitests
{
namespace
{
namespace R = RazezAraruz;
namespace es = RazezAraruz::EventSystems;
using raycastscene::FakeHit;
using raycastscene::g_Physics;

// Drives the 3D and 2D pointer raycasters with the physics queries replaced by fakes that answer
// from the tables in g_Physics. A test fills a table, casts from a screen position and then reads
// the hit list together with what the fakes recorded: mask, array and number of calls. The fakes
// have to be registered before a cast that should find something. The base fixture unregisters
// them and resets g_Physics after each test, so no table or count carries over.
class PhysicsRaycasterTest : public RaycastSceneTest
{
protected:
    // A raycaster of the class on a new camera at the origin looking along +z.
    template <class T>
    T* NewRaycaster(const char* name)
    {
        R::Camera* camera = NewCamera(name, R::Vector3{0.0f, 0.0f, 0.0f});
        // NewCamera has already recorded a failure when it gives null; passing the null on lets
        // the caller's assertion end the test.
        return camera != nullptr ? AddScriptTo<T>(camera->get_gameObject()) : nullptr;
    }
    // A collider stand-in: the transform of a new object on the layer.
    R::Component* NewCollider(const char* name, std::int32_t layer = 0)
    {
        // The fakes need a collider only for its game object's layer, so a transform will do and
        // no physics component is created.
        R::GameObject* gameObject = NewObject(name);
        gameObject->set_layer(layer);
        return gameObject->get_transform();
    }
    // The middle of the 800 x 600 target, so the pointer ray runs along the camera's forward axis.
    static constexpr R::Vector2 kCentre{400.0f, 300.0f};
};

TEST_F(PhysicsRaycasterTest, WithoutAnyCameraThereIsNothingToCastFrom)
{
    Hits* hits = Hits::New();
    RegisterFake3D();
    RegisterFake2D();
    // The tables are filled so that an empty result cannot come from a lack of hits. A null
    // collider passes the fakes' layer filter for any mask.
    g_Physics.hits3D = {{1.0f, nullptr, {}}};
    g_Physics.hits2D = {{1.0f, nullptr, {}}};
    auto* raycaster = AddScriptTo<es::PhysicsRaycaster>(NewObject("Raycaster"));
    auto* flat = AddScriptTo<es::Physics2DRaycaster>(NewObject("Flat"));
    ASSERT_TRUE(raycaster != nullptr && flat != nullptr);
    // -1 has every bit set and so admits all layers; a maxHits of 0 selects the all-hits query
    // instead of a buffer.
    EXPECT_EQ(raycaster->get_hitMask(), -1);
    EXPECT_EQ(raycaster->get_maxHits(), 0);
    EXPECT_EQ(raycaster->get_viewCamera(), nullptr);
    EXPECT_EQ(raycaster->get_cameraDepth(), es::kNoCameraDepth);
    // With no culling mask to combine with, the hit mask stands unchanged.
    EXPECT_EQ(raycaster->get_effectiveMask(), -1);
    EXPECT_EQ(raycaster->get_sortOrderPriority(), es::kLowestRaycasterPriority);
    EXPECT_EQ(flat->get_renderOrderPriority(), es::kLowestRaycasterPriority);
    Cast(raycaster, kCentre, hits);
    // Keeps the list, so one size check afterwards covers both casts.
    Cast(flat, kCentre, hits, true);
    EXPECT_EQ(hits->m_Size, 0);
    // Both kinds of fake count here, so 0 shows that neither raycaster even asked, not just that
    // hits were dropped.
    EXPECT_EQ(g_Physics.calls, 0);
}

TEST_F(PhysicsRaycasterTest, TheCameraGivesTheDepthTheMaskAndTheQueryLength)
{
    Hits* hits = Hits::New();
    auto* raycaster = NewRaycaster<es::PhysicsRaycaster>("Camera");
    ASSERT_NE(raycaster, nullptr);
    R::Camera* camera = raycaster->get_viewCamera();
    ASSERT_EQ(camera, raycaster->get_gameObject()->GetComponent<R::Camera>());
    // The float depth is cut toward zero (-2.7 gives -2, where rounding down would give -3), and a
    // value beyond the int range stops at its maximum.
    const struct
    {
        float depth;
        std::int32_t expected;
    } depths[] = {{2.7f, 2}, {-2.7f, -2}, {0.0f, 0}, {1.0e12f, std::numeric_limits<std::int32_t>::max()}};
    for (const auto& d : depths)
    {
        camera->set_depth(d.depth);
        EXPECT_EQ(raycaster->get_cameraDepth(), d.expected) << d.depth;
    }

    camera->set_cullingMask(0b0110);
    raycaster->set_hitMask(0b1100);
    // Only layer 2 is in both masks: 0110 & 1100 = 0100.
    EXPECT_EQ(raycaster->get_effectiveMask(), 0b0100);

    es::PointerEventRecord* record = es::PointerEventRecord::New(System());
    record->set_position(kCentre);
    R::Ray ray{};
    float length = 0.0f;
    ASSERT_TRUE(raycaster->PointerRay(record, ray, length));
    // The length is the depth range divided by the ray's z. Straight ahead z is 1, so the range
    // itself remains.
    EXPECT_NEAR(length, camera->get_farClipPlane() - camera->get_nearClipPlane(), 1e-3f);
    EXPECT_NEAR(ray.get_direction().z, 1.0f, 1e-5f);
    // Looking across the z axis: the depth range over a z of almost nothing reaches very far
    // (infinitely far only for a z of exactly 0).
    camera->get_transform()->set_rotation(R::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // The same record serves again, because the ray is worked out from the camera's current
    // rotation at each call.
    ASSERT_TRUE(raycaster->PointerRay(record, ray, length));
    EXPECT_GT(length, 1.0e6f) << ray.get_direction().z;

    // The casts ask the physics with the effective mask.
    RegisterFake3D();
    // The 3D table is still empty and the camera still turned sideways; this cast matters only for
    // the mask the fake records.
    Cast(raycaster, kCentre, hits);
    EXPECT_EQ(g_Physics.lastMask, 0b0100);
}

TEST_F(PhysicsRaycasterTest, HitsComeNearestFirstAndLeaveOutMaskedLayers)
{
    Hits* hits = Hits::New();
    auto* raycaster = NewRaycaster<es::PhysicsRaycaster>("Camera");
    ASSERT_NE(raycaster, nullptr);
    RegisterFake3D();
    R::Component* far = NewCollider("Far");
    R::Component* near = NewCollider("Near");
    R::Component* middle = NewCollider("Middle");
    R::Component* hidden = NewCollider("Hidden", 5);
    R::Component* gone = NewCollider("Gone");
    // Deliberately out of order. The masked hit is the nearest of all, so a mask that was not
    // applied would put it first.
    g_Physics.hits3D = {{8.0f, far, {0, 0, 8}},
                        {3.0f, near, {0, 0, 3}},
                        {1.0f, hidden, {0, 0, 1}},
                        {2.0f, gone, {0, 0, 2}},
                        {5.0f, middle, {0, 0, 5}}};
    // The fake still returns this hit, since a collider that is no longer alive passes its layer
    // filter. Leaving it out is the raycaster's own work.
    R::Object::DestroyImmediate(gone->get_gameObject());
    raycaster->set_hitMask(~(1 << 5));

    // An entry from elsewhere, kept by the cast below: the raycaster must append its three hits
    // behind it and sort only those, which makes four.
    hits->Add(es::RaycastResult{});
    Cast(raycaster, kCentre, hits, true);
    ASSERT_EQ(hits->m_Size, 4);
    EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{nullptr, near->get_gameObject(),
                                                          middle->get_gameObject(), far->get_gameObject()}));
    const float distances[] = {3.0f, 5.0f, 8.0f};
    for (std::int32_t i = 1; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const es::RaycastResult& hit = hits->Data()[i];
        EXPECT_EQ(hit.raycaster, raycaster);
        EXPECT_EQ(hit.distance, distances[i - 1]);
        EXPECT_EQ(hit.worldPosition.z, distances[i - 1]);
        EXPECT_EQ(hit.worldNormal.z, -1.0f);
        // The index is the position in the whole list, not in this cast, so the first physics hit
        // gets 1 after the entry at 0.
        EXPECT_EQ(hit.index, static_cast<float>(i));
        EXPECT_EQ(hit.depth, 0);
        EXPECT_EQ(hit.sortingLayer, 0);
        EXPECT_EQ(hit.sortingOrder, 0);
        EXPECT_EQ(hit.screenPosition.x, kCentre.x);
    }

    // Outside the camera's pixel rectangle: nothing.
    g_Physics.calls = 0;
    // One pixel past the 800 wide target. The table still has hits and the call count stays 0, so
    // the position is rejected before the query.
    Cast(raycaster, R::Vector2{801.0f, 300.0f}, hits);
    EXPECT_EQ(hits->m_Size, 0);
    EXPECT_EQ(g_Physics.calls, 0);
}

TEST_F(PhysicsRaycasterTest, MaxHitsUsesOneBufferUntilItChanges)
{
    Hits* hits = Hits::New();
    auto* raycaster = NewRaycaster<es::PhysicsRaycaster>("Camera");
    ASSERT_NE(raycaster, nullptr);
    RegisterFake3D();
    R::Component* a = NewCollider("A");
    R::Component* b = NewCollider("B");
    R::Component* c = NewCollider("C");
    // With room for two, the fake writes the first two in table order, a at 8 and b at 3. The hit
    // at 5 is lost although it is nearer than a, because sorting happens after the query.
    g_Physics.hits3D = {{8.0f, a, {}}, {3.0f, b, {}}, {5.0f, c, {}}};
    raycaster->set_maxHits(2);
    Cast(raycaster, kCentre, hits);
    EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{b->get_gameObject(), a->get_gameObject()}))
        << "the two hits the query wrote, nearest first";
    // Only the into-array fake sets lastArray, so a non-null value proves which query ran.
    scripting::Array* buffer = g_Physics.lastArray;
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(scripting::ArrayLength(buffer), 2u);
    Cast(raycaster, kCentre, hits);
    EXPECT_EQ(g_Physics.lastArray, buffer) << "the same buffer for the same maxHits";

    raycaster->set_maxHits(3);
    Cast(raycaster, kCentre, hits);
    EXPECT_NE(g_Physics.lastArray, buffer);
    EXPECT_EQ(scripting::ArrayLength(g_Physics.lastArray), 3u);
    EXPECT_EQ(Objects(hits),
              (std::vector<R::GameObject*>{b->get_gameObject(), c->get_gameObject(), a->get_gameObject()}));

    // Back through the all-hits query and again to 3: a buffer of its own again.
    raycaster->set_maxHits(0);
    Cast(raycaster, kCentre, hits);
    EXPECT_EQ(hits->m_Size, 3);
    // With four hits in the table, the all-hits query would return four and a buffer of three caps
    // them. The count decides here, since the all-hits fake leaves lastArray at the earlier buffer
    // of three.
    g_Physics.hits3D.push_back({9.0f, a, {}});
    raycaster->set_maxHits(3);
    Cast(raycaster, kCentre, hits);
    EXPECT_EQ(scripting::ArrayLength(g_Physics.lastArray), 3u);
    EXPECT_EQ(hits->m_Size, 3);

    // A negative size casts nothing; no physics casts nothing.
    raycaster->set_maxHits(-1);
    Cast(raycaster, kCentre, hits);
    EXPECT_EQ(hits->m_Size, 0);
    // Back to a valid size first, so that the empty result below comes from the missing queries
    // and not from the negative size.
    raycaster->set_maxHits(0);
    ClearPhysics();
    Cast(raycaster, kCentre, hits);
    EXPECT_EQ(hits->m_Size, 0);
}

TEST_F(PhysicsRaycasterTest, TheUpperSpriteComesFirstWhateverItsDistance)
{
    Hits* hits = Hits::New();
    auto* raycaster = NewRaycaster<es::Physics2DRaycaster>("Camera");
    ASSERT_NE(raycaster, nullptr);
    RegisterFake2D();
    R::GameObject* lower = NewObject("Lower");
    R::GameObject* upper = NewObject("Upper");
    R::GameObject* plain = NewObject("Plain");
    auto* lowerSprite = lower->AddComponent<R::SpriteRenderer>();
    auto* upperSprite = upper->AddComponent<R::SpriteRenderer>();
    ASSERT_TRUE(lowerSprite != nullptr && upperSprite != nullptr);
    lowerSprite->set_sortingOrder(1);
    upperSprite->set_sortingOrder(3);
    // Unsorted by the raycaster: the query's order, each at its distance from the camera.
    g_Physics.hits2D = {{0.0f, lower->get_transform(), {3, 4, 0}},
                        {0.0f, plain->get_transform(), {0, 1, 0}},
                        {0.0f, upper->get_transform(), {6, 8, 0}}};
    Cast(raycaster, kCentre, hits);
    // The distances are 5, 1 and 10 and the sorting orders 1, 0 and 3, so this order follows
    // neither of them.
    ASSERT_EQ(Objects(hits), (std::vector<R::GameObject*>{lower, plain, upper}));
    const es::RaycastResult* data = hits->Data();
    // The table gives a distance of 0; the raycaster measures from the camera at the origin to the
    // point instead: (3, 4) gives 5 and (6, 8) gives 10.
    EXPECT_FLOAT_EQ(data[0].distance, 5.0f);
    EXPECT_FLOAT_EQ(data[2].distance, 10.0f);
    EXPECT_EQ(data[0].sortingOrder, 1);
    EXPECT_EQ(data[1].sortingOrder, 0) << "no sprite renderer";
    EXPECT_EQ(data[2].sortingOrder, 3);
    EXPECT_EQ(data[2].sortingLayer, upperSprite->get_sortingLayerID());
    EXPECT_EQ(data[2].worldPosition.x, 6.0f);
    EXPECT_EQ(data[2].worldPosition.z, 0.0f);
    EXPECT_EQ(data[2].worldNormal.y, 1.0f);
    EXPECT_EQ(data[2].index, 2.0f);

    // Merged by the event system: sorting order first, whatever the distances.
    auto* record = es::PointerEventRecord::New(System());
    record->set_position(kCentre);
    // The list still holds the last cast's three hits; finding three afterwards and not six shows
    // that old results are replaced. Upper leads with order 3 at distance 10, ahead of plain with
    // order 0 at distance 1.
    System()->CollectHits(record, hits);
    EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{upper, lower, plain}));

    // No pixel-rectangle test for 2D casts; a reused buffer with maxHits.
    Cast(raycaster, R::Vector2{801.0f, 300.0f}, hits);
    // The 3D raycaster finds nothing at this same position.
    EXPECT_EQ(hits->m_Size, 3);
    raycaster->set_maxHits(2);
    Cast(raycaster, kCentre, hits);
    // The limit cuts in query order, so the uppermost sprite is the one lost.
    EXPECT_EQ(Objects(hits), (std::vector<R::GameObject*>{lower, plain}));
    scripting::Array* buffer = g_Physics.lastArray;
    Cast(raycaster, kCentre, hits);
    EXPECT_EQ(g_Physics.lastArray, buffer);
}
} // namespace
} // namespace uitests
