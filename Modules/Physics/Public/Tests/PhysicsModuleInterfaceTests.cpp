// The physics module's IPhysics: its installation (and absence), the collider descriptions with the
// capsule always described upright and turned into place, the collider search that drops disabled
// colliders, the body state in and out, the capsule height, materials, auto-sync and the cooking
// operations' kit meshes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "PhysicsKit/KitMesh.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/LogCapture.h"

namespace
{
// The tolerance is absolute and applies to each component, which suits the small values compared
// here. Near 100 neighbouring floats already lie about 7.6e-6 apart, so larger test values would
// use up nearly all of it.
constexpr float kTolerance = 1e-5f;

// The trace names the compared quantity, because a failure is otherwise reported at a line in this
// helper, whichever caller passed the values. Each component has its own EXPECT, so one mismatch
// does not hide the others.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Taking the array by reference keeps its length in the type, so a bare pointer or an array of
// another length does not compile. The built Vector3f selects the overload above, so this does not
// call itself.
void ExpectNear(const float (&actual)[3], const Vector3f& expected, const char* what)
{
    ExpectNear(Vector3f(actual[0], actual[1], actual[2]), expected, what);
}

// The four floats are passed on in the order x, y, z, w, the same order in which the body state
// test below fills its rotation.
Quaternionf RotationOf(const float (&q)[4])
{
    return Quaternionf(q[0], q[1], q[2], q[3]);
}

void Put(float (&out)[3], const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Counts the colliders an overlap hands over.
class CountingCollector : public ColliderCollector
{
public:
    // Every report is kept, repeats included, so a count of one also shows that the collider was
    // not handed over twice. The pointers are borrowed from the test's objects.
    void Collect(Collider& collider) override { seen.push_back(&collider); }
    std::vector<Collider*> seen;
};
} // namespace

// Runs each test with the module installed on top of the collider scene that ColliderTest sets up.
// The module goes in after the base set-up and comes out before the base tear-down, so it is not
// left installed while the scene is taken apart.
class PhysicsModuleInterfaceTest : public ColliderTest
{
protected:
    void SetUp() override
    {
        ColliderTest::SetUp();
        InstallPhysicsModuleInterface();
        physics = GetIPhysics();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use the pointer without checking it again.
        ASSERT_NE(physics, nullptr);
    }

    void TearDown() override
    {
        // This also runs after tests that have already removed the module or replaced the
        // interface, so removal has to cope with finding no module of its own.
        RemovePhysicsModuleInterface();
        ColliderTest::TearDown();
    }

    // Fetched once in SetUp. It dangles or goes stale once a test removes the module, so such a
    // test must ask GetIPhysics() again.
    IPhysics* physics = nullptr;
};

TEST_F(PhysicsModuleInterfaceTest, InstalledWhileTheModuleRunsAndAbsentAfterwards)
{
    // A plain IPhysics would also be non-null but gives the answers of a world without physics, so
    // the concrete type is checked.
    EXPECT_NE(dynamic_cast<PhysicsModule*>(physics), nullptr);
    // A second installation keeps the one module.
    InstallPhysicsModuleInterface();
    EXPECT_EQ(GetIPhysics(), physics);
    RemovePhysicsModuleInterface();
    EXPECT_EQ(GetIPhysics(), nullptr);
    // The mesh collision services come and go together with the interface, so both are checked on
    // each side of the removal.
    EXPECT_EQ(GetMeshCollisionServices(), nullptr);
    // Removal without a module, and a fresh installation afterwards.
    RemovePhysicsModuleInterface();
    InstallPhysicsModuleInterface();
    // Asked afresh, since the fixture's pointer still refers to the module that was removed above.
    EXPECT_NE(GetIPhysics(), nullptr);
    EXPECT_NE(GetMeshCollisionServices(), nullptr);
}

TEST_F(PhysicsModuleInterfaceTest, RemovalLeavesAnotherModulesInterfaceInPlace)
{
    IPhysics other;
    // This replaces the registered pointer while the fixture's module still exists. Removal
    // therefore has to clear the registration only when it is the module's own.
    SetIPhysics(&other);
    RemovePhysicsModuleInterface();
    EXPECT_EQ(GetIPhysics(), &other);
    // The registered object lives on this function's stack, and the fixture's removal leaves a
    // foreign interface in place, as just shown. Without this line a dangling pointer would stay
    // registered after the test.
    SetIPhysics(nullptr);
}

TEST_F(PhysicsModuleInterfaceTest, CapsulesAreDescribedUprightAndTurnedIntoPlace)
{
    // The size is given in full lengths in the capsule's own upright frame: diameter, height,
    // diameter. It therefore stays the same for directions 0, 1 and 2, and only the rotation tells
    // them apart.
    struct Case
    {
        int32_t direction;
        float radius;
        float height;
        Vector3f scale;
        Vector3f size;
        Vector3f axis; // where the description's up axis points in the world
    };
    // In the scaled row the axis is z, so the radius takes the larger of the x and y scales: 2 *
    // 0.5 * 3 = 3 across, and 2 * 2 = 4 long. Direction 7 names no axis and is treated as y,
    // giving 2 * 1 = 2 across and 6 long.
    const Case cases[] = {
        {0, 0.5f, 2.0f, {1, 1, 1}, {1, 2, 1}, {1, 0, 0}},
        {1, 0.5f, 2.0f, {1, 1, 1}, {1, 2, 1}, {0, 1, 0}},
        {2, 0.5f, 2.0f, {1, 1, 1}, {1, 2, 1}, {0, 0, 1}},
        // Radius from the two other axes' largest scale, length from the capsule's own axis.
        {2, 0.5f, 2.0f, {3, 1, 2}, {3, 4, 3}, {0, 0, 1}},
        {7, 1.0f, 6.0f, {1, 1, 1}, {2, 6, 2}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        Transform* t = MakeObject("capsule", Vector3f(1, 2, 3), c.scale);
        auto* capsule = AddCollider<CapsuleCollider>(*t);
        capsule->SetDirection(c.direction);
        capsule->SetRadius(c.radius);
        capsule->SetHeight(c.height);
        capsule->SetCenter(Vector3f(0, 1, 0));

        ColliderGeometryDescription d;
        ASSERT_TRUE(physics->GetColliderGeometryDescription(capsule, d));
        EXPECT_EQ(d.collider, capsule);
        EXPECT_EQ(d.kind, ColliderGeometryKind::kCapsule);
        EXPECT_EQ(d.mesh, nullptr);
        ExpectNear(d.size, c.size, "size");
        // The local centre (0, 1, 0) is scaled and then moved by the object's position. With a y
        // scale of 1 in every row this gives (1, 3, 3).
        ExpectNear(d.centre, Vector3f(1, 2 + c.scale.y, 3), "centre");
        // Turning the up axis by the described rotation shows where the capsule points. A spin
        // about the capsule's own axis would go unnoticed here, and it does not change the shape.
        ExpectNear(RotateVector(RotationOf(d.rotation), Vector3f(0, 1, 0)), c.axis, "axis");
    }
}

TEST_F(PhysicsModuleInterfaceTest, TheCapsuleTurnFollowsTheWorldRotation)
{
    Transform* t = MakeObject("turned");
    // A quarter turn about the up axis carries the right axis onto -forward.
    t->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    auto* capsule = AddCollider<CapsuleCollider>(*t);
    capsule->SetDirection(0);
    ColliderGeometryDescription d;
    ASSERT_TRUE(physics->GetColliderGeometryDescription(capsule, d));
    // This pins the order of the two rotations. The capsule's turn comes first and takes up to
    // right, then the world rotation takes right to (0, 0, -1). In the opposite order the quarter
    // turn would leave up unchanged and the result would be (1, 0, 0).
    ExpectNear(RotateVector(RotationOf(d.rotation), Vector3f(0, 1, 0)),
               RotateVector(t->GetRotation(), Vector3f(1, 0, 0)), "axis");
}

TEST_F(PhysicsModuleInterfaceTest, SpheresAndBoxesTakeTheirWorldSizes)
{
    struct Case
    {
        float radius;
        Vector3f scale;
        float diameter;
    };
    // The diameter is twice the absolute radius times the largest absolute scale. The first row
    // gives 2 * 1 * 3 = 6 from the scale of -3, the second 2 * 0.5 * 2 = 2 from a negative radius,
    // and the third 2 * 0.25 * 4 = 2.
    const Case spheres[] = {
        {1.0f, {1, -3, 2}, 6.0f},
        {-0.5f, {2, 2, 2}, 2.0f},
        {0.25f, {-4, 1, 1}, 2.0f},
    };
    for (const Case& c : spheres)
    {
        SCOPED_TRACE(c.radius);
        Transform* t = MakeObject("sphere", Vector3f(0, 0, 0), c.scale);
        auto* sphere = AddCollider<SphereCollider>(*t);
        sphere->SetRadius(c.radius);
        sphere->SetCenter(Vector3f(1, 0, 0));
        ColliderGeometryDescription d;
        ASSERT_TRUE(physics->GetColliderGeometryDescription(sphere, d));
        EXPECT_EQ(d.kind, ColliderGeometryKind::kSphere);
        ExpectNear(d.size, Vector3f(c.diameter, c.diameter, c.diameter), "size");
        // Unlike the size, the centre keeps the sign of the scale: with a scale of -4 the local
        // centre at x = 1 lands at x = -4.
        ExpectNear(d.centre, Vector3f(c.scale.x, 0, 0), "centre");
    }

    Transform* t = MakeObject("box", Vector3f(5, 0, 0), Vector3f(2, -1, 3));
    auto* box = AddCollider<BoxCollider>(*t);
    box->SetSize(Vector3f(1, 2, 3));
    box->SetCenter(Vector3f(0, 0, 1));
    ColliderGeometryDescription d;
    ASSERT_TRUE(physics->GetColliderGeometryDescription(box, d));
    EXPECT_EQ(d.kind, ColliderGeometryKind::kBox);
    EXPECT_EQ(d.mesh, nullptr);
    // Each edge is the absolute product of size and scale: 1 * 2, 2 * 1 and 3 * 3. The centre's z
    // is 1 * 3 = 3, added to the object's position.
    ExpectNear(d.size, Vector3f(2, 2, 9), "box size");
    ExpectNear(d.centre, Vector3f(5, 0, 3), "box centre");
}

TEST_F(PhysicsModuleInterfaceTest, OnlyCollidersAreDescribed)
{
    Transform* t = MakeObject("plain");
    Rigidbody* body = AddBody(*t);
    ColliderGeometryDescription d;
    // A recognisable value placed beforehand, so that a refused request which still cleared or
    // filled the description would show up.
    Put(d.size, Vector3f(7, 7, 7));
    EXPECT_FALSE(physics->GetColliderGeometryDescription(nullptr, d));
    EXPECT_FALSE(physics->GetColliderGeometryDescription(t, d));
    EXPECT_FALSE(physics->GetColliderGeometryDescription(body, d));
    // Nothing was written.
    ExpectNear(d.size, Vector3f(7, 7, 7), "untouched");
    EXPECT_EQ(d.collider, nullptr);
}

TEST_F(PhysicsModuleInterfaceTest, CollidersOfTheHierarchyWithoutTheDisabledUnlessAsked)
{
    Transform* root = MakeObject("root");
    Transform* child = MakeObject("child");
    // The last argument makes this object inactive. Its collider stays enabled, which keeps the
    // two filters of the search apart.
    Transform* hidden = MakeObject("hidden", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    ASSERT_TRUE(TransformSetParent(*child, root, TransformSetParentMode::kWorldPositionStays));
    ASSERT_TRUE(TransformSetParent(*hidden, root, TransformSetParentMode::kWorldPositionStays));
    auto* a = AddCollider<BoxCollider>(*root);
    auto* b = AddCollider<SphereCollider>(*root);
    auto* c = AddCollider<CapsuleCollider>(*child);
    auto* d = AddCollider<BoxCollider>(*child);
    auto* e = AddCollider<SphereCollider>(*hidden);
    a->SetEnabled(false);
    d->SetEnabled(false);

    struct Case
    {
        bool includeInactive;
        bool includeDisabled;
        std::vector<Component*> expected;
    };
    // Colliders a and d are disabled on active objects, while e is enabled on an inactive one.
    // Each flag therefore admits its own group: e needs only includeInactive, and a and d need
    // only includeDisabled.
    const Case cases[] = {
        {false, false, {b, c}},
        {false, true, {a, b, c, d}},
        {true, false, {b, c, e}},
        {true, true, {a, b, c, d, e}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.includeInactive << " " << k.includeDisabled);
        dynamic_array<Component*> found(kMemTempAlloc);
        found.push_back(nullptr); // what the array held stays
        physics->GetColliders(root->GetGameObject(), k.includeInactive, k.includeDisabled, found);
        // Must hold before the first entry is read and before the range starting at begin() + 1 is
        // formed.
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0], nullptr);
        std::vector<Component*> got(found.begin() + 1, found.end());
        std::vector<Component*> expected = k.expected;
        // Both sides are sorted by address, so the search may return the colliders in any order,
        // while a missing or repeated one still fails the comparison.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(PhysicsModuleInterfaceTest, BodyStateGoesInAndComesOut)
{
    Transform* t = MakeObject("body", Vector3f(0, 4, 0));
    AddCollider<SphereCollider>(*t);
    Rigidbody* body = AddBody(*t);
    RigidbodyState in;
    Put(in.position, Vector3f(1, 2, 3));
    // Since 0.6 squared plus 0.8 squared is 1, z and w alone make a unit quaternion, a turn about
    // the z axis.
    in.rotation[2] = 0.6f;
    in.rotation[3] = 0.8f;
    Put(in.velocity, Vector3f(-1, 0.5f, 2));
    Put(in.angularVelocity, Vector3f(0, 3, 0));
    physics->SetRigidbodyState(*body, in);

    RigidbodyState out;
    physics->GetRigidbodyState(*body, out);
    ExpectNear(out.position, Vector3f(1, 2, 3), "position");
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1 instead of the components with each other.
    EXPECT_NEAR(std::fabs(out.rotation[2] * 0.6f + out.rotation[3] * 0.8f), 1.0f, kTolerance);
    ExpectNear(out.velocity, Vector3f(-1, 0.5f, 2), "velocity");
    ExpectNear(out.angularVelocity, Vector3f(0, 3, 0), "angular velocity");
    Vector3f velocity;
    ASSERT_TRUE(physics->GetRigidbodyVelocity(*body, velocity));
    ExpectNear(velocity, Vector3f(-1, 0.5f, 2), "velocity getter");
    ExpectNear(body->GetVelocity(), Vector3f(-1, 0.5f, 2), "the body's own");

    EXPECT_FALSE(physics->IsRigidbodyKinematic(*body));
    body->SetIsKinematic(true);
    EXPECT_TRUE(physics->IsRigidbodyKinematic(*body));

    // Other components are left alone and read as a body at rest.
    RigidbodyState untouched;
    Put(untouched.position, Vector3f(9, 9, 9));
    physics->GetRigidbodyState(*t, untouched);
    ExpectNear(untouched.position, Vector3f(9, 9, 9), "not a body");
    physics->SetRigidbodyState(*t, in);
    // Starts with a marker value, because a refused request must leave the caller's vector as it
    // was and not zero it.
    Vector3f none(4, 4, 4);
    EXPECT_FALSE(physics->GetRigidbodyVelocity(*t, none));
    ExpectNear(none, Vector3f(4, 4, 4), "no velocity written");
    EXPECT_FALSE(physics->IsRigidbodyKinematic(*t));
}

TEST_F(PhysicsModuleInterfaceTest, CapsuleHeightMaterialAndGravity)
{
    Transform* t = MakeObject("capsule");
    auto* capsule = AddCollider<CapsuleCollider>(*t);
    auto* box = AddCollider<BoxCollider>(*MakeObject("box"));
    physics->SetCapsuleColliderHeight(*capsule, 2.0f);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 2.0f);
    physics->SetCapsuleColliderHeight(*box, 2.0f); // ignored
    ExpectNear(box->GetSize(), Vector3f(1, 1, 1), "box untouched");

    // An instance ID of 0 stands for none: no material assigned here, and further down a component
    // that is not a collider and a collider that has no mesh.
    EXPECT_EQ(physics->GetColliderMaterialInstanceID(*capsule), 0);
    auto* material = Make<PhysicMaterial>();
    capsule->SetMaterial(PPtr<PhysicMaterial>(material));
    EXPECT_EQ(physics->GetColliderMaterialInstanceID(*capsule), material->GetInstanceID());
    EXPECT_EQ(physics->GetColliderMaterialInstanceID(*t), 0);
    EXPECT_EQ(physics->GetMeshColliderMeshInstanceID(*capsule), 0);

    // Written straight into the manager, so the interface has to read the current setting and
    // cannot answer from a value taken at installation.
    manager->m_Gravity = Vector3f(0, -3, 1);
    Vector3f gravity;
    ASSERT_TRUE(static_cast<const IPhysics*>(physics)->GetGravity(gravity));
    ExpectNear(gravity, Vector3f(0, -3, 1), "gravity");
}

TEST_F(PhysicsModuleInterfaceTest, AutoSyncSettingAndPush)
{
    EXPECT_TRUE(physics->GetAutoSyncTransforms());
    physics->SetAutoSyncTransforms(false);
    EXPECT_FALSE(manager->m_AutoSyncTransforms);
    EXPECT_FALSE(physics->GetAutoSyncTransforms());

    // A moved collider reaches the kit only when a sync runs: not while auto-sync is off.
    Transform* t = MakeObject("moved");
    auto* box = AddCollider<BoxCollider>(*t);
    // The collider already exists at the old place when the transform moves, so the move is still
    // pending for the kit when the overlap below runs.
    t->SetPosition(Vector3f(0, 50, 0));
    CountingCollector near;
    physics->OverlapBoxCollect(Vector3f(0, 50, 0), Vector3f(1, 1, 1), Quaternionf::identity(), ~0u, 2, near);
    EXPECT_TRUE(near.seen.empty());

    physics->SetAutoSyncTransforms(true);
    EXPECT_TRUE(manager->m_AutoSyncTransforms);
    physics->AutoSyncTransforms();
    // Switched off again before the second overlap, so that the query cannot sync by itself and
    // finding the box is owed to the explicit push above.
    physics->SetAutoSyncTransforms(false);
    CountingCollector after;
    physics->OverlapBoxCollect(Vector3f(0, 50, 0), Vector3f(1, 1, 1), Quaternionf::identity(), ~0u, 2, after);
    ASSERT_EQ(after.seen.size(), 1u);
    EXPECT_EQ(after.seen[0], box);
    physics->SetAutoSyncTransforms(true);
}

TEST_F(PhysicsModuleInterfaceTest, AHeightFieldIsTheKitsOwnMadeFromItsDescription)
{
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    // The samples run row by row, so row 1, column 2 of a field three columns wide is entry 1 * 3
    // + 2 = 5, which holds the value 5.
    const std::int16_t samples[] = {0, 1, 2, 3, 4, 5};
    PhysicsKit::KitHeightFieldDesc desc;
    desc.nbRows = 2;
    desc.nbColumns = 3;
    desc.samples = samples;
    // The cast is unchecked and relies on the module returning the kit's own height field type.
    // The test holds the object until it gives it back through ReleaseKitObject.
    auto* field = static_cast<PhysicsKit::KitHeightField*>(physics->CreateKitHeightField(&desc));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getNbRows(), 2u);
    EXPECT_EQ(field->getNbColumns(), 3u);
    EXPECT_EQ(field->getSample(1, 2), 5);
    physics->ReleaseKitObject(field);
    // No description, or one the kit refuses, makes nothing.
    EXPECT_EQ(physics->CreateKitHeightField(nullptr), nullptr);
    desc.nbRows = 1;
    // Capturing starts after the null case, so the single message counted below belongs to the
    // one-row description.
    LogCapture capture;
    EXPECT_EQ(physics->CreateKitHeightField(&desc), nullptr);
    EXPECT_EQ(capture.Count("createHeightField"), 1u);
}

// Uses no fixture and installs nothing: the base class itself is asked, so these are the answers
// callers get from any operation a derived interface does not override.
TEST(PhysicsModuleAbsent, TheDefaultsAnswerAsAWorldWithoutPhysics)
{
    IPhysics none;
    ColliderGeometryDescription d;
    EXPECT_FALSE(none.GetColliderGeometryDescription(nullptr, d));
    Vector3f gravity(1, 2, 3);
    EXPECT_FALSE(static_cast<const IPhysics&>(none).GetGravity(gravity));
    ExpectNear(gravity, Vector3f(1, 2, 3), "untouched");
    EXPECT_EQ(none.CreateMeshFromBakedData(0, "x", 1), nullptr);
    EXPECT_FALSE(none.GetAutoSyncTransforms());
    // Freeing null has to be accepted quietly, as it is what a caller holds after the creation
    // above returned nothing.
    none.FreeBlock(nullptr);
}
