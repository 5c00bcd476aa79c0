// The scene queries on colliders: distance-0 hits, infinite rays, trigger interactions, layer
// masks, bodies that do not detect collisions, full buffers, the capsule's start overlap and
// geometry, faces, penetration, closest points and what bad queries answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics/Public/PhysXRaycast.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsQuery.h"
#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "PhysicsKit/KitCooking.h"
#include "PhysicsKit/KitMesh.h"
#include "PhysicsKit/KitPhysics.h"
#include "PhysicsKit/KitScene.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/LogCapture.h"

namespace
{
// Used as a ray length that reaches every collider ahead and as an endless overlap radius; as a
// direction component it makes a query invalid.
const float kInfinity = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Copies the values as given, without normalising or checking them, so a test can pass a NaN
// origin or an infinite direction on to the query.
QueryRay Cast(const Vector3f& origin, const Vector3f& direction)
{
    QueryRay ray;
    ray.origin = origin;
    ray.direction = direction;
    return ray;
}

// Receives what OverlapBoxCollect reports. It appends plain pointers and does not clear itself, so
// one instance passed to several calls holds the sum of their results.
class Gathered : public ColliderCollector
{
public:
    void Collect(Collider& collider) override { colliders.push_back(&collider); }
    std::vector<Collider*> colliders;
};
} // namespace

class PhysicsQueryTest : public ColliderTest
{
protected:
    // Makes an object with its box centred on `position`. The tests count on the default size of
    // 1, so a box at x = 3 has its near face at x = 2.5. The layer is set before the collider is
    // added; 0 leaves the object's layer as MakeObject made it.
    BoxCollider* Box(const char* name, const Vector3f& position, uint32_t layer = 0)
    {
        Transform* transform = MakeObject(name, position);
        if (layer != 0)
            GameObjectSetLayer(transform->GetGameObject(), layer);
        return AddCollider<BoxCollider>(*transform);
    }

    // Goes through the manager on each call, so a setting changed on the manager in mid-test
    // applies to the next query.
    const PhysicsQuery& Query() const { return manager->GetPhysicsQuery(); }

    // Which colliders each ray cast reports along +X from `origin`.
    struct RayAnswers
    {
        bool test = false;
        // Instance ID of the nearest hit; 0 stands for no hit, the same value a hit carries when
        // its shape has no collider.
        int32_t closest = 0;
        std::vector<int32_t> all;
    };
    // Asks the same ray in three ways (yes or no, closest, all) so that a test can check that they
    // agree. With `triggers` at 0 the manager's own setting decides about triggers.
    RayAnswers CastAlongX(const Vector3f& origin, float distance, uint32_t mask = 0xFFFFFFFF,
                          int32_t triggers = 0)
    {
        RayAnswers answers;
        const QueryRay ray = Cast(origin, Vector3f(1, 0, 0));
        answers.test = Query().RaycastTest(ray, distance, mask, triggers);
        RaycastHit hit;
        // The hit is read only when the call returns true; otherwise `closest` keeps its 0.
        if (Query().Raycast(ray, distance, hit, mask, triggers))
            answers.closest = hit.collider;
        for (const RaycastHit& each : Query().RaycastAll(ray, distance, mask, triggers))
            answers.all.push_back(each.collider);
        // Sorted by ID, so a comparison does not depend on the order in which RaycastAll reports
        // its hits.
        std::sort(answers.all.begin(), answers.all.end());
        return answers;
    }
};

// The ray starts at x = 0.1, inside the first box, which spans -0.5 to 0.5. That box would be a
// hit at distance 0 and has to be missing from all three kinds of ray query.
TEST_F(PhysicsQueryTest, RaysDropTheBoxTheyStartInAndReachAnyFiniteDistance)
{
    BoxCollider* inside = Box("Inside", Vector3f(0, 0, 0));
    BoxCollider* next = Box("Next", Vector3f(3, 0, 0));
    BoxCollider* far = Box("Far", Vector3f(5000, 0, 0));
    const int32_t nextID = next->GetInstanceID();
    const int32_t farID = far->GetInstanceID();

    struct Case
    {
        float distance;
        bool test;
        int32_t closest;
        std::vector<int32_t> all;
    };
    std::vector<int32_t> both{nextID, farID};
    // Which of the two boxes has the smaller instance ID is not known here, so the expected list
    // is sorted the same way as the answers.
    std::sort(both.begin(), both.end());
    // From x = 0.1, a length of 1 ends at 1.1, short of the face at 2.5. A length of 10 ends at
    // 10.1 and reaches only the next box; the infinite ray also reaches the face at 4999.5.
    const Case cases[] = {
        {1.0f, false, 0, {}},
        {10.0f, true, nextID, {nextID}},
        {kInfinity, true, nextID, both},
    };
    for (const Case& c : cases)
    {
        const RayAnswers answers = CastAlongX(Vector3f(0.1f, 0.1f, 0), c.distance);
        EXPECT_EQ(answers.test, c.test) << c.distance;
        EXPECT_EQ(answers.closest, c.closest) << c.distance;
        EXPECT_EQ(answers.all, c.all) << c.distance;
    }
    // The first box does have a shape, so it was left out because the ray starts in it and not
    // because there was nothing to hit.
    EXPECT_NE(inside->GetShape(), nullptr);

    // The hit record: point, normal, distance, the face of a box.
    RaycastHit hit;
    // From x = 4000 to the near face at 5000 - 0.5 = 4999.5 is 999.5. The y of 0.25 must come back
    // unchanged in the hit point.
    ASSERT_TRUE(
        Query().Raycast(Cast(Vector3f(4000, 0.25f, 0), Vector3f(1, 0, 0)), kInfinity, hit, 0xFFFFFFFF, 0));
    EXPECT_EQ(hit.collider, farID);
    // Floats near 5000 lie about 0.0005 apart, so the distance and x get a wider tolerance than
    // the other fields.
    EXPECT_NEAR(hit.distance, 999.5f, 1e-2f);
    EXPECT_NEAR(hit.point.x, 4999.5f, 1e-2f);
    EXPECT_NEAR(hit.point.y, 0.25f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    // A box has no triangles to name, which the record shows as -1.
    EXPECT_EQ(hit.faceID, -1);
}

// Three filters are tried in turn on one scene: the trigger interaction, the layer mask, and the
// body's collision switch. Each part casts in its own direction (+X, +Y, -Y), so the colliders of
// one part do not turn up in another.
TEST_F(PhysicsQueryTest, TriggersLayersAndSilentBodiesDecideWhatIsSeen)
{
    BoxCollider* trigger = Box("Zone", Vector3f(3, 0, 0));
    trigger->SetIsTriggerSlot(true);
    const int32_t zone = trigger->GetInstanceID();

    struct TriggerCase
    {
        bool managerSetting;
        int32_t interaction;
        bool seen;
    };
    // Interaction 0 follows the manager's setting, 1 leaves triggers out and 2 includes them,
    // whatever the setting. The values outside that range, 7 and -3, give what 0 gives under the
    // same setting.
    const TriggerCase triggerCases[] = {
        {true, 0, true}, {false, 0, false}, {true, 1, false},  {false, 1, false},
        {true, 2, true}, {false, 2, true},  {false, 7, false}, {true, -3, true},
    };
    for (const TriggerCase& c : triggerCases)
    {
        manager->m_QueriesHitTriggers = c.managerSetting;
        const RayAnswers answers = CastAlongX(Vector3f(0, 0, 0), 10.0f, 0xFFFFFFFF, c.interaction);
        EXPECT_EQ(answers.test, c.seen) << c.managerSetting << " " << c.interaction;
        EXPECT_EQ(answers.closest, c.seen ? zone : 0) << c.managerSetting << " " << c.interaction;
        // Room for two entries, so a trigger reported twice would show up as a count of 2.
        Collider* found[2] = {nullptr, nullptr};
        EXPECT_EQ(Query().OverlapSphereNonAlloc(Vector3f(3, 0, 0), 0.2f, found, 2, 0xFFFFFFFF, c.interaction),
                  c.seen ? 1u : 0u);
    }
    // Both switches go back before the next part, so the mask cases below run with ordinary, solid
    // colliders.
    manager->m_QueriesHitTriggers = true;
    trigger->SetIsTriggerSlot(false);

    BoxCollider* layered = Box("Layer5", Vector3f(0, 5, 0), 5);
    struct MaskCase
    {
        uint32_t mask;
        bool seen;
    };
    // Layer 5 is bit 1 << 5 = 0x20. The second mask is every bit except that one, and 0x1 selects
    // layer 0 alone.
    const MaskCase masks[] = {{0x20, true}, {0xFFFFFFDF, false}, {0xFFFFFFFF, true}, {0x1, false}};
    for (const MaskCase& c : masks)
    {
        RaycastHit hit;
        EXPECT_EQ(Query().Raycast(Cast(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), 10.0f, hit, c.mask, 0), c.seen)
            << std::hex << c.mask;
        Collider* found[1] = {nullptr};
        EXPECT_EQ(Query().OverlapSphereNonAlloc(Vector3f(0, 5, 0), 0.2f, found, 1, c.mask, 0),
                  c.seen ? 1u : 0u);
        // With the layer masked out nothing is written, so the entry is compared only in the cases
        // that expect a hit.
        if (c.seen)
        {
            EXPECT_EQ(found[0], layered);
        }
    }

    // A body that does not detect collisions hides its colliders from every query.
    Transform* silentObject = MakeObject("Silent", Vector3f(0, -5, 0));
    Rigidbody* body = AddBody(*silentObject);
    body->SetIsKinematic(true);
    AddCollider<SphereCollider>(*silentObject);
    // The true pass comes first and shows that each query does reach the sphere; only then do the
    // zeros of the false pass say something about the switch.
    for (bool detect : {true, false})
    {
        body->SetDetectCollisions(detect);
        const QueryRay down = Cast(Vector3f(0, 0, 0), Vector3f(0, -1, 0));
        RaycastHit hit;
        EXPECT_EQ(Query().RaycastTest(down, 10.0f, 0xFFFFFFFF, 0), detect);
        EXPECT_EQ(Query().Raycast(down, 10.0f, hit, 0xFFFFFFFF, 0), detect);
        EXPECT_EQ(Query().RaycastAll(down, 10.0f, 0xFFFFFFFF, 0).size(), detect ? 1u : 0u);
        Collider* found[1] = {nullptr};
        EXPECT_EQ(Query().OverlapSphereNonAlloc(Vector3f(0, -5, 0), 0.2f, found, 1, 0xFFFFFFFF, 0),
                  detect ? 1u : 0u);
        RaycastHit sweep[2];
        // The capsule starts at y = 0 and the sphere's top is at -4.5, so contact comes after 5 -
        // 0.5 - 0.1 = 4.4, well within the 10 allowed.
        EXPECT_EQ(Query().CapsuleCastNonAlloc(Vector3f(-0.2f, 0, 0), Vector3f(0.2f, 0, 0), 0.1f,
                                              Vector3f(0, -1, 0), sweep, 2, 10.0f, 0xFFFFFFFF, 0),
                  detect ? 1u : 0u);
        // Made anew in each pass, since the collector keeps what earlier calls added.
        Gathered gathered;
        Query().OverlapBoxCollect(Vector3f(0, -5, 0), Vector3f(0.2f, 0.2f, 0.2f), Quaternionf::identity(),
                                  0xFFFFFFFF, 0, gathered);
        EXPECT_EQ(gathered.colliders.size(), detect ? 1u : 0u);
    }
}

// The count returned is the number of entries written, at most the capacity, and not the number of
// colliders that matched.
TEST_F(PhysicsQueryTest, FullBuffersStopTheQueryAndAreNeverOverrun)
{
    std::vector<Collider*> boxes;
    // Five boxes on a circle of radius 2, one radian apart. All of them lie within the query
    // sphere of radius 3, so the expected count is the smaller of the capacity and 5.
    for (int i = 0; i < 5; ++i)
        boxes.push_back(Box("Ring", Vector3f(std::cos(float(i)) * 2.0f, 0, std::sin(float(i)) * 2.0f)));
    // A real, non-null pointer that marks the entries behind the buffer. The usable entries are
    // filled with null instead, so the two zones can be told apart.
    Collider* sentinel = boxes[0];
    struct Case
    {
        size_t capacity;
        uint32_t count;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {7, 5}};
    for (const Case& c : cases)
    {
        // Two entries more than the query is told about. They also keep `data()` pointing at real
        // storage when the capacity is 0.
        std::vector<Collider*> found(c.capacity + 2, sentinel);
        std::fill(found.begin(), found.begin() + ptrdiff_t(c.capacity), nullptr);
        const uint32_t count =
            Query().OverlapSphereNonAlloc(Vector3f(0, 0, 0), 3.0f, found.data(), c.capacity, 0xFFFFFFFF, 0);
        EXPECT_EQ(count, c.count) << c.capacity;
        std::vector<Collider*> written(found.begin(), found.begin() + ptrdiff_t(count));
        // std::unique finds only equal neighbours, so the pointers are sorted first; an end
        // iterator that does not move then means no collider was written twice.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(std::unique(written.begin(), written.end()), written.end()) << "a collider twice";
        for (Collider* each : written)
            EXPECT_NE(std::find(boxes.begin(), boxes.end(), each), boxes.end());
        // Entries past the capacity are untouched.
        EXPECT_EQ(found[c.capacity], sentinel);
        EXPECT_EQ(found[c.capacity + 1], sentinel);
    }
    // A sweep hitting all five into two entries keeps the third entry as it was.
    RaycastHit hits[3];
    // A distance the sweep could not produce, as its length is 10; if it is still there
    // afterwards, the third record was not written.
    hits[2].distance = 1234.0f;
    // The capsule lies along X from -3 to 3 with radius 2.5, which covers the whole ring in x and
    // z. On its way down it meets all five boxes but has room for two.
    EXPECT_EQ(Query().CapsuleCastNonAlloc(Vector3f(-3, 5, 0), Vector3f(3, 5, 0), 2.5f, Vector3f(0, -1, 0),
                                          hits, 2, 10.0f, 0xFFFFFFFF, 0),
              2u);
    EXPECT_EQ(hits[2].distance, 1234.0f);
}

// A capsule sweep differs from a ray here: a shape it touches at the start is kept and reported at
// distance 0.
TEST_F(PhysicsQueryTest, CapsuleCastsKeepStartOverlapsAndEmptyBuffersDoNothing)
{
    BoxCollider* box = Box("Crate", Vector3f(0, 0, 0));
    RaycastHit hits[4];
    // Old values are put in first, so the zeros expected below prove that the query wrote these
    // fields itself.
    hits[0].point = Vector3f(9, 9, 9);
    hits[0].uv = Vector2f(9, 9);
    // The capsule reaches x = -0.3 to 0.3 and lies entirely within the box, so it overlaps before
    // it moves at all. Such a hit has no contact point, and the point and uv come back as zero.
    ASSERT_EQ(Query().CapsuleCastNonAlloc(Vector3f(-0.2f, 0, 0), Vector3f(0.2f, 0, 0), 0.1f,
                                          Vector3f(0, 1, 0), hits, 4, 5.0f, 0xFFFFFFFF, 0),
              1u);
    EXPECT_EQ(hits[0].collider, box->GetInstanceID());
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].point, Vector3f(0, 0, 0));
    EXPECT_EQ(hits[0].uv.x, 0.0f);
    EXPECT_EQ(hits[0].uv.y, 0.0f);
    EXPECT_EQ(hits[0].faceID, -1);

    // From above, down onto the box: the first contact at its top face.
    ASSERT_EQ(Query().CapsuleCastNonAlloc(Vector3f(-0.2f, 3, 0), Vector3f(0.2f, 3, 0), 0.25f,
                                          Vector3f(0, -1, 0), hits, 4, 10.0f, 0xFFFFFFFF, 0),
              1u);
    // The start height of 3, less the box's half height of 0.5 and the capsule's radius of 0.25,
    // leaves 2.25 to travel.
    EXPECT_NEAR(hits[0].distance, 3.0f - 0.5f - 0.25f, 2e-3f);
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-2f);

    // An empty buffer: no transform sync either (the kit still has the old pose).
    auto* moved = static_cast<Transform*>(GameObjectGetTransform(box->GetGameObject()));
    ASSERT_NE(moved, nullptr);
    // This changes the transform only. The kit's actor keeps its old pose until a transform sync
    // passes the move on.
    moved->SetPosition(Vector3f(0, 20, 0));
    // A capacity of 0 has to return before the sync. The pose read below, straight from the
    // shape's actor, is still y = 0 and shows that no sync ran.
    EXPECT_EQ(Query().CapsuleCastNonAlloc(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.1f, Vector3f(0, 1, 0), hits,
                                          0, 5.0f, 0xFFFFFFFF, 0),
              0u);
    EXPECT_NEAR(box->GetShape()->getActor()->getGlobalPose().p.y, 0.0f, 1e-5f);
    // Any other query syncs first.
    RaycastHit hit;
    // From y = 10 upwards the old pose is behind the ray and the new one ahead at 19.5, so a hit
    // is possible only if the move was synced first.
    EXPECT_TRUE(Query().Raycast(Cast(Vector3f(0, 10, 0), Vector3f(0, 1, 0)), 20.0f, hit, 0xFFFFFFFF, 0));
    EXPECT_NEAR(box->GetShape()->getActor()->getGlobalPose().p.y, 20.0f, 1e-5f);
}

// The kit's capsule lies along its local X axis, so the conversion must find the midpoint, half
// the distance between the points, and a rotation that takes +X to the direction from p0 to p1.
TEST_F(PhysicsQueryTest, CapsuleGeometryLiesAlongItsPoints)
{
    struct Case
    {
        Vector3f p0;
        Vector3f p1;
        float halfHeight;
    };
    // The half height is half the distance between the points and leaves out the round ends: from
    // (1, 1, 1) to (1, 4, 1) is 3, so 1.5. Two equal points give 0, which is a sphere.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(2, 0, 0), 1.0f},  {Vector3f(1, 1, 1), Vector3f(1, 4, 1), 1.5f},
        {Vector3f(0, 0, 0), Vector3f(-2, 0, 0), 1.0f}, {Vector3f(0, 0, 0), Vector3f(0, 0, -3), 1.5f},
        {Vector3f(1, 2, 3), Vector3f(1, 2, 3), 0.0f},
    };
    for (const Case& c : cases)
    {
        const CapsuleGeometryPose capsule = CapsuleGeometryFromPoints(c.p0, c.p1, 0.5f);
        EXPECT_EQ(capsule.radius, 0.5f);
        EXPECT_FLOAT_EQ(capsule.halfHeight, c.halfHeight);
        EXPECT_EQ(capsule.position, (c.p0 + c.p1) * 0.5f);
        // The capsule's ends, from its local X axis, are the two points.
        const Vector3f end =
            capsule.position + RotateVector(capsule.rotation, Vector3f(capsule.halfHeight, 0, 0));
        // Checking one end is enough: the position is the midpoint, so when this end is p1 the
        // opposite one is p0.
        EXPECT_NEAR(end.x, c.p1.x, 1e-5f);
        EXPECT_NEAR(end.y, c.p1.y, 1e-5f);
        EXPECT_NEAR(end.z, c.p1.z, 1e-5f);
    }
    // Coincident points and the -X direction take the half turn about Z.
    for (const Vector3f& p1 : {Vector3f(1, 2, 3), Vector3f(-4, 2, 3)})
    {
        // These two inputs do not settle the rotation: equal points have no direction, and many
        // half turns take +X to -X. The code fixes it to (0, 0, 1, 0), compared exactly so that a
        // change of choice is noticed.
        const CapsuleGeometryPose capsule = CapsuleGeometryFromPoints(Vector3f(1, 2, 3), p1, 0.5f);
        EXPECT_EQ(capsule.rotation.x, 0.0f);
        EXPECT_EQ(capsule.rotation.y, 0.0f);
        EXPECT_EQ(capsule.rotation.z, 1.0f);
        EXPECT_EQ(capsule.rotation.w, 0.0f);
    }
}

// Cooking may drop triangles and renumber the rest. The face reported by a hit must be the index
// in the list the caller supplied, not the index within the cooked mesh.
TEST_F(PhysicsQueryTest, TriangleHitsNameTheSourceTriangle)
{
    // Cleaning drops the degenerate first triangle: kit triangle 0 is source triangle 1.
    PhysicsKit::KitCooking* cooking = PhysicsKit::KitCreateCooking(
        PhysicsKit::kKitVersion, *GetPhysicsFoundation(), PhysicsKit::KitCookingParams{});
    ASSERT_NE(cooking, nullptr);
    const PhysicsKit::KitVec3 points[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // The first triangle uses vertex 1 twice and so has no area. The other two split the square
    // along the diagonal from point 0 to point 2 and are wound so that their front faces +Y.
    const uint32_t triangles[] = {1, 1, 2, 0, 2, 1, 0, 3, 2};
    PhysicsKit::KitTriangleMeshDesc desc;
    desc.points = {points, 4, sizeof(PhysicsKit::KitVec3)};
    // One entry is a whole triangle, so the stride is three indices.
    desc.triangles = {triangles, 3, 3 * sizeof(uint32_t)};
    PhysicsKit::KitTriangleMesh* mesh = cooking->createTriangleMesh(desc, *GetPhysicsSDK());
    // The mesh does not need the cooking object once it is made. Releasing it before the check
    // below means a failed assert does not leave it behind.
    cooking->release();
    ASSERT_NE(mesh, nullptr);
    // Two triangles left of three: the one without area is gone, so the kit's numbering is now
    // shifted by one against the source.
    ASSERT_EQ(mesh->getNbTriangles(), 2u);
    PhysicsKit::KitRigidStatic* ground = GetPhysicsSDK()->createRigidStatic({});
    PhysicsKit::KitMaterial* material = KitDefault();
    // The shape is built directly with the kit, without a collider component; that is why the hits
    // below carry a collider ID of 0.
    ground->createShape(PhysicsKit::KitGeometry::Triangles(mesh), &material, 1);
    GetPhysicsScene()->addActor(*ground);
    // Gives up only the reference from createTriangleMesh. The shape holds its own, which keeps
    // the mesh alive for the rays below.
    mesh->release();

    struct Case
    {
        Vector3f origin;
        int32_t face;
    };
    // At (3, -3), x is greater than z, which is the side of source triangle 1; (-3, 3) is across
    // the diagonal in triangle 2. The kit's own indices would be 0 and 1.
    const Case cases[] = {{Vector3f(3, 2, -3), 1}, {Vector3f(-3, 2, 3), 2}};
    for (const Case& c : cases)
    {
        RaycastHit hit;
        ASSERT_TRUE(Query().Raycast(Cast(c.origin, Vector3f(0, -1, 0)), 5.0f, hit, 0xFFFFFFFF, 0));
        EXPECT_EQ(hit.faceID, c.face);
        EXPECT_EQ(hit.collider, 0);
        EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
        // The uv of a triangle hit are barycentric: both are at least 0 and their sum is at most 1
        // inside the triangle, with a little room for rounding.
        EXPECT_GE(hit.uv.x, 0.0f);
        EXPECT_GE(hit.uv.y, 0.0f);
        EXPECT_LE(hit.uv.x + hit.uv.y, 1.0f + 1e-5f);
    }
    // Back faces only with the manager's setting.
    for (bool backfaces : {false, true})
    {
        manager->m_QueriesHitBackfaces = backfaces;
        RaycastHit hit;
        // From below, the ray meets the back of triangle 1, so the manager's setting alone decides
        // whether it is a hit.
        EXPECT_EQ(Query().Raycast(Cast(Vector3f(3, -2, -3), Vector3f(0, 1, 0)), 5.0f, hit, 0xFFFFFFFF, 0),
                  backfaces);
    }
    // The actor belongs to no component, so the test has to take it out of the physics scene
    // itself.
    ground->release();
}

// Both queries work with the poses passed in and not with the transforms: the sphere's object
// stands at x = 10, yet it is tested at 0.9 and 2.
TEST_F(PhysicsQueryTest, PenetrationAndClosestPointUseTheGivenPoses)
{
    BoxCollider* a = Box("A", Vector3f(0, 0, 0));
    SphereCollider* b = AddCollider<SphereCollider>(*MakeObject("B", Vector3f(10, 0, 0)));
    Vector3f direction;
    float distance = -1.0f;
    // Placed 0.9 apart along X: box half 0.5 plus sphere radius 0.5 overlap by 0.1.
    ASSERT_TRUE(Query().ComputePenetration(*a, Vector3f(0, 0, 0), Quaternionf::identity(), *b,
                                           Vector3f(0.9f, 0, 0), Quaternionf::identity(), direction,
                                           distance));
    EXPECT_NEAR(distance, 0.1f, 1e-3f);
    // The direction is the way to move the first collider out of the second: the sphere is on the
    // +X side, so the box is pushed towards -X.
    EXPECT_NEAR(direction.x, -1.0f, 1e-3f);
    // At x = 2 the sphere begins at 1.5 while the box ends at 0.5, so they are apart.
    EXPECT_FALSE(Query().ComputePenetration(*a, Vector3f(0, 0, 0), Quaternionf::identity(), *b,
                                            Vector3f(2, 0, 0), Quaternionf::identity(), direction, distance));
    // The centre moves with the pose.
    b->SetCenter(Vector3f(1, 0, 0));
    EXPECT_FALSE(Query().ComputePenetration(*a, Vector3f(0, 0, 0), Quaternionf::identity(), *b,
                                            Vector3f(0.9f, 0, 0), Quaternionf::identity(), direction,
                                            distance));

    struct Case
    {
        Vector3f point;
        Vector3f expected;
    };
    // For an unturned box the closest point is the point clamped to -0.5..0.5 on each axis: (3, 3,
    // 0) becomes the edge point (0.5, 0.5, 0).
    const Case cases[] = {
        {Vector3f(0.1f, 0.2f, 0.0f), Vector3f(0.1f, 0.2f, 0.0f)}, // inside: the point itself
        {Vector3f(3, 0, 0), Vector3f(0.5f, 0, 0)},
        {Vector3f(3, 3, 0), Vector3f(0.5f, 0.5f, 0)},
    };
    for (const Case& c : cases)
    {
        const Vector3f closest =
            Query().ClosestPoint(*a, Vector3f(0, 0, 0), Quaternionf::identity(), c.point);
        EXPECT_NEAR(closest.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(closest.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(closest.z, c.expected.z, 1e-3f);
    }
    // A collider without a shape answers the point and does not penetrate.
    a->SetEnabled(false);
    // Disabling the collider drops its shape. This is asserted first because the two answers below
    // are about a collider without one.
    ASSERT_EQ(a->GetShape(), nullptr);
    EXPECT_EQ(Query().ClosestPoint(*a, Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(3, 0, 0)),
              Vector3f(3, 0, 0));
    EXPECT_FALSE(Query().ComputePenetration(*a, Vector3f(0, 0, 0), Quaternionf::identity(), *b,
                                            Vector3f(0, 0, 0), Quaternionf::identity(), direction, distance));
}

// The closest point of turned, scaled and off-centre boxes, spheres and capsules at their
// transforms, against a double-precision model of each shape: the centre is scaled and turned
// with the transform, the box's half size scaled per axis, and the capsule's axis follows its
// direction. Points inside answer themselves.
TEST_F(PhysicsQueryTest, ClosestPointsOfTurnedScaledShapesMatchAModel)
{
    // Double precision keeps the model's own rounding far below the tolerances, so a difference
    // found by the test comes from the float code it checks.
    struct D3
    {
        double x, y, z;
    };
    const auto rotate = [](const Quaternionf& q, const D3& v)
    {
        // v + 2w(u x v) + 2u x (u x v), u the vector part.
        const D3 u{q.x, q.y, q.z};
        const double w = q.w;
        // Holds 2(u x v). The last term of the formula is then u x t, which saves a second
        // doubling. It holds for unit quaternions only.
        const D3 t{2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x)};
        return D3{v.x + w * t.x + (u.y * t.z - u.z * t.y), v.y + w * t.y + (u.z * t.x - u.x * t.z),
                  v.z + w * t.z + (u.x * t.y - u.y * t.x)};
    };
    // For a unit quaternion the conjugate is the inverse rotation; it takes a world offset back
    // into the box's own frame.
    const auto conjugate = [](const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); };
    // Takes an axis of any length and divides by it: (1, 2, 2) has length 3. A quaternion holds
    // half the angle, hence 360 and not 180: 50 degrees give a half angle of 25 degrees in
    // radians.
    const auto turn = [](double ax, double ay, double az, double degrees)
    {
        const double length = std::sqrt(ax * ax + ay * ay + az * az);
        const double half = degrees * 3.14159265358979323846 / 360.0;
        const double s = std::sin(half) / length;
        return Quaternionf(float(ax * s), float(ay * s), float(az * s), float(std::cos(half)));
    };
    const Quaternionf turns[] = {turn(0, 1, 0, 30), turn(1, 2, 2, 50)};
    const Vector3f points[] = {Vector3f(4, 0.5f, -1), Vector3f(-3, 2.5f, 2), Vector3f(0.5f, -4, 0.25f),
                               Vector3f(1.75f, 1.25f, 3.5f)};
    const Vector3f position(0.5f, -0.25f, 1.0f);
    const Vector3f centre(0.3f, 0.25f, -0.2f);

    for (const Quaternionf& rotation : turns)
    {
        // A box scaled 1 x 1.5 x 0.75 of size 1 x 2 x 1.5.
        {
            Transform* transform = MakeObject("Box", position, Vector3f(1, 1.5f, 0.75f));
            transform->SetRotation(rotation);
            auto* box = AddCollider<BoxCollider>(*transform);
            box->SetSize(Vector3f(1, 2, 1.5f));
            box->SetCenter(centre);
            const D3 scale{1, 1.5, 0.75};
            // The centre is scaled before it is turned. The scale differs per axis, so the other
            // order would give another place. Here (0.3, 0.25, -0.2) becomes (0.3, 0.375, -0.15)
            // before the turn.
            const D3 offset = rotate(rotation, {centre.x * scale.x, centre.y * scale.y, centre.z * scale.z});
            const D3 middle{position.x + offset.x, position.y + offset.y, position.z + offset.z};
            // Half of the size 1 x 2 x 1.5 is 0.5, 1 and 0.75; scaled, that is 0.5, 1.5 and
            // 0.5625.
            const D3 half{0.5 * scale.x, 1.0 * scale.y, 0.75 * scale.z};
            for (const Vector3f& point : points)
            {
                // The point is taken into the box's frame, where the closest point is a clamp on
                // each axis, and the result is then turned back and moved to the middle.
                const D3 local = rotate(conjugate(rotation),
                                        {point.x - middle.x, point.y - middle.y, point.z - middle.z});
                const D3 clamped{std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y),
                                 std::clamp(local.z, -half.z, half.z)};
                const D3 back = rotate(rotation, clamped);
                const Vector3f got = box->ClosestPoint(point);
                SCOPED_TRACE(testing::Message() << "box, point " << point.x << " " << point.y << " " << point.z);
                EXPECT_NEAR(got.x, middle.x + back.x, 1e-4);
                EXPECT_NEAR(got.y, middle.y + back.y, 1e-4);
                EXPECT_NEAR(got.z, middle.z + back.z, 1e-4);
            }
            const Vector3f inside(float(middle.x), float(middle.y), float(middle.z));
            // The middle of the box is inside it, so the input itself is expected, compared
            // exactly and without tolerance.
            EXPECT_EQ(box->ClosestPoint(inside), inside);
        }
        // A sphere of radius 0.75 and a capsule along Z (radius 0.5, height 3), both scaled 1.5.
        for (const bool capsule : {false, true})
        {
            // The scale is uniform, so the shapes stay round and one factor of 1.5 applies to the
            // radius, the length and the centre alike.
            Transform* transform = MakeObject(capsule ? "Capsule" : "Sphere", position, Vector3f(1.5f, 1.5f, 1.5f));
            transform->SetRotation(rotation);
            Collider* collider = nullptr;
            double radius = 0.0;
            // Stays 0 for the sphere. Its core segment shrinks to the centre, and the code below
            // serves both shapes.
            double halfSegment = 0.0;
            if (capsule)
            {
                auto* shape = AddCollider<CapsuleCollider>(*transform);
                shape->SetRadius(0.5f);
                shape->SetHeight(3.0f);
                // Direction 2 is the Z axis, which is why the model's axis below is the rotated
                // (0, 0, 1).
                shape->SetDirection(2);
                shape->SetCenter(centre);
                collider = shape;
                radius = 0.5 * 1.5;
                // The height includes both round ends: half of 3 less the radius of 0.5 leaves 1,
                // and the scale makes it 1.5.
                halfSegment = (1.5 - 0.5) * 1.5;
            }
            else
            {
                auto* shape = AddCollider<SphereCollider>(*transform);
                shape->SetRadius(0.75f);
                shape->SetCenter(centre);
                collider = shape;
                radius = 0.75 * 1.5;
            }
            const D3 offset = rotate(rotation, {centre.x * 1.5, centre.y * 1.5, centre.z * 1.5});
            const D3 middle{position.x + offset.x, position.y + offset.y, position.z + offset.z};
            const D3 axis = rotate(rotation, {0, 0, 1});
            for (const Vector3f& point : points)
            {
                const D3 d{point.x - middle.x, point.y - middle.y, point.z - middle.z};
                // Projects the point on the axis and limits it to the segment. The result is the
                // nearest point of the capsule's core, from which the surface lies one radius away
                // towards the point.
                const double along = std::clamp(d.x * axis.x + d.y * axis.y + d.z * axis.z, -halfSegment,
                                                halfSegment);
                const D3 core{middle.x + along * axis.x, middle.y + along * axis.y, middle.z + along * axis.z};
                const D3 out{point.x - core.x, point.y - core.y, point.z - core.z};
                const double length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
                // The formula below gives a surface point, which is right only for points outside,
                // as a point inside answers itself. The check also rules out a division by zero.
                ASSERT_GT(length, radius) << "the table's points lie outside";
                const Vector3f got = collider->ClosestPoint(point);
                SCOPED_TRACE(testing::Message() << (capsule ? "capsule" : "sphere") << ", point " << point.x << " "
                                                << point.y << " " << point.z);
                EXPECT_NEAR(got.x, core.x + out.x / length * radius, 1e-3);
                EXPECT_NEAR(got.y, core.y + out.y / length * radius, 1e-3);
                EXPECT_NEAR(got.z, core.z + out.z / length * radius, 1e-3);
            }
        }
    }
}

// A bad query has to answer "nothing" and leave the caller's output as it was. The crate stands
// where valid versions of these queries find it, so an empty answer comes from the bad value.
TEST_F(PhysicsQueryTest, BadQueriesAnswerNoHit)
{
    Box("Crate", Vector3f(2, 0, 0));
    const Vector3f good(0, 0, 0);
    const Vector3f bad(kNaN, 0, 0);
    struct Case
    {
        Vector3f origin;
        Vector3f direction;
        float distance;
    };
    const Case cases[] = {
        {bad, Vector3f(1, 0, 0), 10.0f},
        {good, Vector3f(kInfinity, 0, 0), 10.0f},
        {good, Vector3f(1, 0, 0), -1.0f},
        {good, Vector3f(1, 0, 0), kNaN},
    };
    for (const Case& c : cases)
    {
        const QueryRay ray = Cast(c.origin, c.direction);
        RaycastHit hit;
        // A marker that must survive: a failed Raycast may not write to the caller's hit record.
        hit.distance = 77.0f;
        EXPECT_FALSE(Query().RaycastTest(ray, c.distance, 0xFFFFFFFF, 0));
        EXPECT_FALSE(Query().Raycast(ray, c.distance, hit, 0xFFFFFFFF, 0));
        EXPECT_EQ(hit.distance, 77.0f);
        EXPECT_TRUE(Query().RaycastAll(ray, c.distance, 0xFFFFFFFF, 0).empty());
        RaycastHit hits[2];
        // Both ends are the same point, so the capsule is a sphere; the sweep gets the same bad
        // origin, direction or distance as the rays.
        EXPECT_EQ(Query().CapsuleCastNonAlloc(c.origin, c.origin, 0.1f, c.direction, hits, 2, c.distance,
                                              0xFFFFFFFF, 0),
                  0u);
    }
    Collider* found[2] = {nullptr, nullptr};
    EXPECT_EQ(Query().OverlapSphereNonAlloc(Vector3f(2, 0, 0), -1.0f, found, 2, 0xFFFFFFFF, 0), 0u);
    EXPECT_EQ(Query().OverlapSphereNonAlloc(Vector3f(2, 0, 0), kNaN, found, 2, 0xFFFFFFFF, 0), 0u);
    EXPECT_EQ(Query().OverlapSphereNonAlloc(bad, 1.0f, found, 2, 0xFFFFFFFF, 0), 0u);
    // A null buffer gives 0 even though a capacity of 2 is claimed.
    EXPECT_EQ(Query().OverlapSphereNonAlloc(Vector3f(2, 0, 0), 1.0f, nullptr, 2, 0xFFFFFFFF, 0), 0u);
    // A huge radius is capped and still finds the crate.
    EXPECT_EQ(Query().OverlapSphereNonAlloc(Vector3f(2, 0, 0), kInfinity, found, 2, 0xFFFFFFFF, 0), 1u);
    // Only the first entry was filled: the crate is the single collider in the scene and is
    // reported once.
    EXPECT_EQ(found[1], nullptr);
    // One collector serves all three calls. It must still be empty after the two with a NaN centre
    // and a NaN rotation, and hold one collider after the valid third, which shows that the box
    // query does reach the crate.
    Gathered gathered;
    Query().OverlapBoxCollect(bad, Vector3f(1, 1, 1), Quaternionf::identity(), 0xFFFFFFFF, 0, gathered);
    Query().OverlapBoxCollect(Vector3f(2, 0, 0), Vector3f(1, 1, 1), Quaternionf(kNaN, 0, 0, 1), 0xFFFFFFFF, 0,
                              gathered);
    EXPECT_TRUE(gathered.colliders.empty());
    Query().OverlapBoxCollect(Vector3f(2, 0, 0), Vector3f(1, 1, 1), Quaternionf::identity(), 0xFFFFFFFF, 0,
                              gathered);
    EXPECT_EQ(gathered.colliders.size(), 1u);
}

TEST_F(PhysicsQueryTest, PickingThroughTheRaycastServiceFindsTheClosestGameObject)
{
    // The service is shared beyond this test and may already exist. The test destroys it at the
    // end only if it was the one to create it.
    const bool created = PhysXRaycast::Get() == nullptr;
    if (created)
        PhysXRaycast::Create();
    ASSERT_NE(GetIRaycast(), nullptr);
    BoxCollider* near = Box("Near", Vector3f(0, 0, 3));
    Box("Behind", Vector3f(0, 0, 6));
    BoxCollider* other = Box("Other", Vector3f(0, 0, 9), 5);
    struct Case
    {
        Vector3f direction;
        float distance;
        uint32_t mask;
        GameObject* expected;
    };
    // The near face is at z = 2.5, so a length of 1 falls short. Mask 0x20 selects layer 5 and
    // passes through both boxes in front. A zero direction cannot be normalised and, like one with
    // a NaN, picks nothing.
    const Case cases[] = {
        {Vector3f(0, 0, 5), 100.0f, 0xFFFFFFFF, near->GetGameObjectPtr()}, // not unit: normalised first
        {Vector3f(0, 0, 1), 1.0f, 0xFFFFFFFF, nullptr},
        {Vector3f(0, 0, 1), 100.0f, 0x20, other->GetGameObjectPtr()},
        {Vector3f(0, 0, 0), 100.0f, 0xFFFFFFFF, nullptr},
        {Vector3f(0, kNaN, 1), 100.0f, 0xFFFFFFFF, nullptr},
    };
    for (const Case& c : cases)
    {
        RaycastHit hit;
        GameObject* picked = nullptr;
        // The hit is turned into an object only after a successful cast; otherwise `picked` stays
        // null, which is what the missing cases expect.
        if (GetIRaycast()->Raycast(Ray(Vector3f(0, 0, 0), c.direction), c.distance, c.mask, 0, hit))
            picked = GetIRaycast()->GetHitGameObject(hit);
        EXPECT_EQ(picked, c.expected) << c.direction.z << " " << c.distance;
    }
    if (created)
        PhysXRaycast::Destroy();
}

// The occlusion rays of the flares: any hit, the pickings' direction rule, and the manager's
// automatic transform sync through the service (read, switched, and the sync it does).
TEST_F(PhysicsQueryTest, TheServicesAnyHitRayAndTransformSyncReachTheManager)
{
    const bool created = PhysXRaycast::Get() == nullptr;
    if (created)
        PhysXRaycast::Create();
    IRaycast* service = GetIRaycast();
    ASSERT_NE(service, nullptr);
    BoxCollider* wall = Box("Wall", Vector3f(0, 0, 3));
    Box("Other", Vector3f(0, 0, 9), 5);
    struct Case
    {
        Vector3f direction;
        float distance;
        uint32_t mask;
        bool hit;
    };
    // The mask ~0x21 removes layers 0 and 5, the only two in use, so the ray passes both boxes.
    // The ray along +Y has nothing in its way, and the last two directions cannot be normalised.
    const Case cases[] = {
        {Vector3f(0, 0, 5), 100.0f, 0xFFFFFFFF, true}, // not unit: normalised first
        {Vector3f(0, 0, 1), 1.0f, 0xFFFFFFFF, false},   {Vector3f(0, 0, 1), 100.0f, 0x20, true},
        {Vector3f(0, 0, 1), 100.0f, ~0x21u, false},     {Vector3f(0, 1, 0), 100.0f, 0xFFFFFFFF, false},
        {Vector3f(0, 0, 0), 100.0f, 0xFFFFFFFF, false}, {Vector3f(0, kNaN, 1), 100.0f, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service->RaycastAny(Ray(Vector3f(0, 0, 0), c.direction), c.distance, c.mask), c.hit)
            << c.direction.y << " " << c.direction.z << " " << c.distance << " " << c.mask;

    // With the sync off, a moved collider stays where the scene had it until the service syncs.
    for (const bool on : {false, true})
    {
        service->SetAutoSyncTransforms(on);
        EXPECT_EQ(manager->m_AutoSyncTransforms, on);
        EXPECT_EQ(service->GetAutoSyncTransforms(), on);
    }
    service->SetAutoSyncTransforms(false);
    static_cast<Transform*>(GameObjectGetTransform(*wall->GetGameObjectPtr()))
        ->SetPosition(Vector3f(0, 50, 3));
    // The ray is 5 long and the other box starts at z = 8.5, so its answer depends on the wall
    // alone, whose near face was at 2.5.
    const Ray ahead(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    EXPECT_TRUE(service->RaycastAny(ahead, 5.0f, 0xFFFFFFFF)) << "the scene has not seen the move";
    service->SyncTransformsIfAutoSync();
    EXPECT_TRUE(service->RaycastAny(ahead, 5.0f, 0xFFFFFFFF)) << "nothing syncs while the sync is off";
    // The sync is on just for the one call between these lines. Off again, the last ray reads the
    // scene as that single sync left it.
    service->SetAutoSyncTransforms(true);
    service->SyncTransformsIfAutoSync();
    service->SetAutoSyncTransforms(false);
    EXPECT_FALSE(service->RaycastAny(ahead, 5.0f, 0xFFFFFFFF)) << "synced: the wall has moved away";
    service->SetAutoSyncTransforms(true);
    if (created)
        PhysXRaycast::Destroy();
}

namespace
{
// The work of one job. The service and the rays are shared and only read; each job gets its own
// answers vector, so no two jobs write to the same memory. The pointers own nothing, and their
// targets must outlive the fence.
struct AnyRayJob3D
{
    IRaycast* service;
    const std::vector<Ray>* rays;
    std::vector<uint8_t>* answers;
};

// Called once per index, with `userData` as the start of the job array. It writes into existing
// elements, so the answers vector must already have as many entries as there are rays.
void AnswerAnyRays3D(void* userData, unsigned index)
{
    AnyRayJob3D& job = static_cast<AnyRayJob3D*>(userData)[index];
    for (size_t i = 0; i < job.rays->size(); ++i)
        (*job.answers)[i] = job.service->RaycastAny((*job.rays)[i], 20.0f, 0xFFFFFFFF) ? 1 : 0;
}
} // namespace

// The flare jobs' use: with the sync off, jobs asking the service at once get the main thread's
// answers.
TEST_F(PhysicsQueryTest, JobsAskingTheAnyHitRayAtOnceGetTheMainThreadsAnswers)
{
    const bool created = PhysXRaycast::Get() == nullptr;
    if (created)
        PhysXRaycast::Create();
    IRaycast* service = GetIRaycast();
    ASSERT_NE(service, nullptr);
    Box("A", Vector3f(0, 0, 5));
    Box("B", Vector3f(2, 1, 8));
    Box("C", Vector3f(-2, -1, 3));
    std::vector<Ray> rays;
    // 13 x 9 = 117 rays from a grid of start points, tilted in x by their row, so that the boxes
    // at different depths are partly hit and partly missed.
    for (int ix = -6; ix <= 6; ++ix)
        for (int iy = -4; iy <= 4; ++iy)
            rays.push_back(
                Ray(Vector3f(float(ix) * 0.4f, float(iy) * 0.4f, 0), Vector3f(0.05f * float(iy), 0, 1)));
    // The new boxes are brought up to date first, before the main thread records the answers that
    // the jobs have to match.
    service->SyncTransformsIfAutoSync();
    std::vector<uint8_t> expected(rays.size());
    size_t hits = 0;
    for (size_t i = 0; i < rays.size(); ++i)
    {
        expected[i] = service->RaycastAny(rays[i], 20.0f, 0xFFFFFFFF) ? 1 : 0;
        hits += expected[i];
    }
    // Guards the test itself: at least 11 rays hit and at least 11 miss, so a service that gave
    // one and the same answer could not pass.
    ASSERT_GT(hits, 10u);
    ASSERT_LT(hits, rays.size() - 10);
    // Off before any job starts, so the automatic transform sync has no part in what the jobs do.
    service->SetAutoSyncTransforms(false);
    JobSystemCreateWithWorkers(2);
    constexpr unsigned kJobs = 8;
    // Filled with 2, which is neither answer, so an entry a job failed to write shows up in the
    // comparison.
    std::vector<std::vector<uint8_t>> answers(kJobs, std::vector<uint8_t>(rays.size(), 2));
    AnyRayJob3D jobs[kJobs];
    // The jobs point at elements of `answers`, which is not resized after this, so the addresses
    // stay valid until the fence.
    for (unsigned j = 0; j < kJobs; ++j)
        jobs[j] = {service, &rays, &answers[j]};
    JobFence fence;
    ScheduleJobForEach(fence, &AnswerAnyRays3D, jobs, kJobs, nullptr);
    // Waits for all the jobs. It has to come before the job system is destroyed and before the
    // answers are read, as the jobs use arrays on this stack frame.
    SyncFence(fence);
    JobSystemDestroy();
    service->SetAutoSyncTransforms(true);
    for (unsigned j = 0; j < kJobs; ++j)
        EXPECT_EQ(answers[j], expected) << "job " << j;
    if (created)
        PhysXRaycast::Destroy();
}

// This cast tests one collider and not the scene, so neither a box in the way nor the trigger
// setting affects it. A hit at distance 0 is dropped, as with the scene rays.
TEST_F(PhysicsQueryTest, AColliderRaycastSeesOnlyItsOwnShape)
{
    BoxCollider* target = Box("Target", Vector3f(6, 0, 0));
    Box("InFront", Vector3f(3, 0, 0));
    // Scene queries would skip triggers with this setting; the cast on the target as a trigger,
    // further down, must succeed all the same.
    manager->m_QueriesHitTriggers = false;
    struct Case
    {
        Vector3f origin;
        float distance;
        bool hit;
        float expected;
    };
    // The target's near face is at 6 - 0.5 = 5.5, which is the distance expected from the origin.
    // The box at x = 3 would answer 2.5 if it counted.
    const Case cases[] = {
        {Vector3f(0, 0, 0), 10.0f, true, 5.5f},       // the box in front does not block it
        {Vector3f(0, 0, 0), 5.0f, false, 0.0f},       // too short
        {Vector3f(0, 0, 0), kInfinity, true, 5.5f},   // +infinity
        {Vector3f(6, 0.1f, 0), 10.0f, false, 0.0f},   // from inside
        {Vector3f(5.5f, 0.1f, 0), 10.0f, false, 0.0f} // from the surface: distance 0
    };
    for (const Case& c : cases)
    {
        RaycastHit hit;
        // A negative marker that a hit could not produce; it must still be there after a miss.
        hit.distance = -7.0f;
        EXPECT_EQ(target->Raycast(Cast(c.origin, Vector3f(1, 0, 0)), c.distance, hit), c.hit) << c.origin.x;
        EXPECT_FLOAT_EQ(hit.distance, c.hit ? c.expected : -7.0f) << c.origin.x;
        if (c.hit)
        {
            EXPECT_EQ(hit.collider, target->GetInstanceID());
        }
    }
    // A trigger is still its own target.
    target->SetIsTriggerSlot(true);
    RaycastHit hit;
    EXPECT_TRUE(target->Raycast(Cast(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 10.0f, hit));
    // The closest point at the transform's pose.
    const Vector3f closest = target->ClosestPoint(Vector3f(6, 5, 0));
    EXPECT_NEAR(closest.y, 0.5f, 1e-4f);
    EXPECT_NEAR(closest.x, 6.0f, 1e-4f);
    target->SetEnabled(false);
    // Disabled, the collider has no shape: the cast misses, and the closest point is the point
    // asked about.
    EXPECT_FALSE(target->Raycast(Cast(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 10.0f, hit));
    EXPECT_EQ(target->ClosestPoint(Vector3f(6, 5, 0)), Vector3f(6, 5, 0));
}

// A collider keeps its last closest point while nothing it rests on changes: each change below
// (its own pose, scale, a parent's move, a reparenting, its box's size and centre, a disable and
// enable, another point) must give the answer the physics query gives afresh from the collider's
// transform, and that answer must differ from the one before (so a kept answer would fail). Two
// boxes on one game object share the transform's change bit: the one asked second after a move
// must not keep its answer either.
TEST_F(PhysicsQueryTest, AKeptClosestPointFollowsEveryChangeItRestsOn)
{
    Transform* parent = MakeObject("Parent", Vector3f(0.5f, 0, 0));
    Transform* child = MakeObject("Child", Vector3f(1.5f, 0.25f, -0.5f));
    // The child keeps its world position, so its local offset becomes (1, 0.25, -0.5). The later
    // moves and turns of the parent act on that offset.
    ASSERT_TRUE(TransformSetParent(*child, parent, TransformSetParentMode::kWorldPositionStays));
    Transform* other = MakeObject("Other", Vector3f(-4, 1, 0));
    auto* box = AddCollider<BoxCollider>(*child);
    auto* twin = AddCollider<BoxCollider>(*child);
    // Moved up by 1.5 so that the twin's answers differ from the box's and the two cannot be
    // mistaken for each other.
    twin->SetCenter(Vector3f(0, 1.5f, 0));
    const Vector3f point(5, 3, 2);
    // The query itself, from the shared transform's pose as it stands.
    const auto fresh = [&](Collider& collider, const Vector3f& at)
    { return Query().ClosestPoint(collider, child->GetPosition(), child->GetRotation(), at); };
    const auto turn = [](float degrees)
    {
        const float half = degrees * 3.14159265f / 360.0f;
        return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
    };

    // These first calls also give both colliders an answer to keep; without one, the first step
    // would have nothing out of date to reveal.
    Vector3f before = box->ClosestPoint(point);
    Vector3f twinBefore = twin->ClosestPoint(point);
    EXPECT_EQ(before, fresh(*box, point));
    EXPECT_EQ(twinBefore, fresh(*twin, point));
    // Asked again unchanged: the same answer.
    EXPECT_EQ(box->ClosestPoint(point), before);

    struct Step
    {
        const char* name;
        // The changes capture the test's locals by reference and run inside the loop below, while
        // those locals are alive.
        std::function<void()> change;
    };
    // The steps build on one another: each starts from the pose and shape the previous one left,
    // so moving or removing one changes the numbers of those after it.
    const Step steps[] = {
        {"its position", [&] { child->SetPosition(Vector3f(2.0f, 0.5f, -0.25f)); }},
        {"its rotation", [&] { child->SetRotation(turn(35)); }},
        {"its scale", [&] { child->SetLocalScale(Vector3f(1.5f, 2.0f, 1.0f)); }},
        {"the parent's position", [&] { parent->SetPosition(Vector3f(1.0f, -0.5f, 0.5f)); }},
        {"the parent's rotation", [&] { parent->SetRotation(turn(-20)); }},
        {"a new parent, local pose kept",
         [&] { ASSERT_TRUE(TransformSetParent(*child, other, TransformSetParentMode::kLocalPositionStays)); }},
        {"the box's size", [&] { box->SetSize(Vector3f(2.0f, 1.0f, 3.0f)); }},
        {"the box's centre", [&] { box->SetCenter(Vector3f(0.25f, -0.5f, 0.75f)); }},
        {"a disable and enable", [&]
         {
             // The scale and position change while the colliders are off or about to be. An answer
             // kept from before the disable must not come back once they are enabled again.
             child->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
             box->SetEnabled(false);
             twin->SetEnabled(false);
             child->SetPosition(Vector3f(3.0f, 2.0f, 1.0f));
             box->SetEnabled(true);
             twin->SetEnabled(true);
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change();
        const Vector3f now = box->ClosestPoint(point);
        EXPECT_EQ(now, fresh(*box, point));
        // Without this, a step that happened to leave the closest point where it was would pass
        // even with an outdated answer.
        EXPECT_NE(now, before) << "the change must move the closest point";
        before = now;
        // The twin is asked after the box cleared the shared bit.
        const Vector3f twinNow = twin->ClosestPoint(point);
        EXPECT_EQ(twinNow, fresh(*twin, point));
        // Size and centre were changed on the box alone, so in those two steps the twin's answer
        // may stay the same. The names are compared as strings, since comparing the char pointers
        // would compare addresses.
        if (std::string(step.name) != "the box's size" && std::string(step.name) != "the box's centre")
            EXPECT_NE(twinNow, twinBefore) << "the twin's closest point must move with the transform";
        twinBefore = twinNow;
    }
    // Another point on the unchanged collider.
    const Vector3f elsewhere(-6, -2, 4);
    // Nothing on the collider has changed, only the question, so the kept answer must also be tied
    // to the point it was given for.
    EXPECT_EQ(box->ClosestPoint(elsewhere), fresh(*box, elsewhere));
    EXPECT_NE(box->ClosestPoint(elsewhere), before);
}
