// Rigid bodies: the actor and its settings, mass clamps and the mass distribution from the shapes,
// frozen axes, forces and their modes, the unit-rotation check, kinematic targets, re-creation with
// state carried, colliders finding their body, contact-report requests and the stored form (with
// the older rotation freeze).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "PhysicsKit/KitScene.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Misc/RootMotionData.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// NaN compares false with every number, so a range check that only asks whether a value is too
// small or too large lets it through. The tests feed it wherever a limit is enforced.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The version-1 stored form: a bool rotation freeze in place of the constraints.
class OldRigidbody : public Component
{
    DECLARE_OBJECT_CLASS(OldRigidbody, Component)
    DECLARE_OBJECT_TRANSFER(OldRigidbody)
public:
    OldRigidbody(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // The values differ from what Rigidbody::Reset gives (mass 1, drag 0, angular drag 0.05, not
    // kinematic), so a field that was skipped on loading shows up as a wrong number in the
    // stored-form test.
    float mass = 2.5f;
    float drag = 0.25f;
    float angularDrag = 0.5f;
    bool useGravity = false;
    bool isKinematic = true;
    uint8_t interpolate = 1;
    bool freezeRotation = true;
    int32_t collisionDetection = 1;
};

IMPLEMENT_OBJECT_CLASS(OldRigidbody, 90054, "", kObjectClassNone)

template <class TransferFunction>
void OldRigidbody::Transfer(TransferFunction& transfer)
{
    // One function drives both the type tree and the written bytes, so the order of the calls is
    // the stored layout. Changing it changes the old form that the upgrade test reads.
    Super::Transfer(transfer);
    transfer.Transfer(mass, "m_Mass");
    transfer.Transfer(drag, "m_Drag");
    transfer.Transfer(angularDrag, "m_AngularDrag");
    transfer.Transfer(useGravity, "m_UseGravity");
    transfer.Transfer(isKinematic, "m_IsKinematic");
    transfer.Transfer(interpolate, "m_Interpolate");
    // The two bools and the one-byte interpolation leave the stream part-way through a word; this
    // pads it. The padding belongs to the stored layout, just as the fields do.
    transfer.Align();
    transfer.Transfer(freezeRotation, "m_FreezeRotation");
    transfer.Transfer(collisionDetection, "m_CollisionDetection");
}

IMPLEMENT_OBJECT_TRANSFER(OldRigidbody)

// A collider standing for a concave mesh collider: it joins its body's concave list and records
// whether the body's actor was kinematic each time it made its shape.
class ConcaveProbeCollider : public Collider
{
    DECLARE_OBJECT_CLASS(ConcaveProbeCollider, Collider)
public:
    ConcaveProbeCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode)
    {
        // The body's concave list holds nodes, not colliders. The owner pointer is the way back
        // from a node to the collider whose shape has to be made again.
        node.owner = this;
    }
    // The node lives inside this object, so it has to leave the body's list before the memory
    // goes; otherwise the list would keep a dangling entry.
    ~ConcaveProbeCollider() override { node.Unlink(); }
    // Follows the order of a real re-creation: drop the old shape, look up the body, note the
    // state of its actor, then attach. The excluded object is passed to both the lookup and the
    // attachment, so both skip the same body.
    void CreateShapeSlot(Object* exclude) override
    {
        if (shape != nullptr)
            CleanupShapeSlot();
        Rigidbody* body = FindAttachedRigidbody(exclude);
        // Noted before the new shape is attached, so the entry tells what the actor was at the
        // moment of creation. Without a body, or with a body that has no actor, nothing is noted
        // and the list stays shorter.
        if (body != nullptr && body->GetActor() != nullptr)
            kinematicAtCreation.push_back(body->GetActor()->isKinematic());
        // The kind of shape does not matter to the test, which looks only at when it is made.
        AttachShapeToActor(PhysicsKit::KitGeometry::Sphere(0.5f), exclude);
    }
    RigidbodyListNode node;
    std::vector<bool> kinematicAtCreation;
};

IMPLEMENT_OBJECT_CLASS(ConcaveProbeCollider, 90114, "", kObjectClassNone)

bool Near(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    // The tolerance is absolute and applies to each axis by itself. A NaN in either vector makes
    // its comparison false, so it never counts as near.
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

Vector3f V(const PhysicsKit::KitVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
} // namespace

// Adds the two local classes to the collider fixture and switches gravity off, so that a velocity
// read after a step comes from the test's own calls and the expected numbers stay simple.
class RigidbodyTest : public ColliderTest
{
protected:
    void RegisterExtraColliderClasses() override
    {
        ASSERT_TRUE(OldRigidbody::RegisterClass("Core"));
        ASSERT_TRUE(ConcaveProbeCollider::RegisterClass("Physics"));
    }

    void SetUp() override
    {
        // The base set-up has to come first, because the next line already uses the physics scene.
        ColliderTest::SetUp();
        GetPhysicsScene()->setGravity({0.0f, 0.0f, 0.0f});
    }
};

// Checks the whole path from stored settings to the actor: the pose comes from the transform, the
// damping and mass from the component, and the solver counts and sleep threshold from the manager.
TEST_F(RigidbodyTest, AwakeCreatesAnActorInTheSceneAtTheTransformWithTheStoredSettings)
{
    Transform* transform = MakeObject("Body", Vector3f(1, 2, 3));
    Rigidbody* body = AddBody(*transform);
    PhysicsKit::KitRigidDynamic* actor = body->GetActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(body->IsInScene());
    EXPECT_EQ(actor->getScene(), GetPhysicsScene());
    // The back pointer leads from an actor to its component, for code that is handed only the
    // actor.
    EXPECT_EQ(actor->userData, body);
    EXPECT_TRUE(Near(V(actor->getGlobalPose().p), Vector3f(1, 2, 3)));
    EXPECT_FLOAT_EQ(actor->getMass(), 1.0f);
    EXPECT_FLOAT_EQ(actor->getAngularDamping(), 0.05f);
    EXPECT_FLOAT_EQ(actor->getLinearDamping(), 0.0f);
    // The flag is inverted: a clear kDisableGravity means that the body does use gravity.
    EXPECT_EQ(actor->getActorFlags() & PhysicsKit::kDisableGravity, 0u);
    EXPECT_EQ(actor->getRigidBodyFlags() & PhysicsKit::kKinematic, 0u);
    uint32_t position = 0, velocity = 0;
    actor->getSolverIterationCounts(position, velocity);
    EXPECT_EQ(int32_t(position), manager->m_DefaultSolverIterations);
    EXPECT_EQ(int32_t(velocity), manager->m_DefaultSolverVelocityIterations);
    EXPECT_FLOAT_EQ(actor->getSleepThreshold(), manager->GetSleepThreshold());
    // Membership of the body order list goes with being in the scene; the tests for re-creation
    // and deactivation expect the node to be unlinked once the body is out.
    EXPECT_TRUE(body->GetBodyOrderNode().IsLinked());
}

TEST_F(RigidbodyTest, MassIsClampedToItsRange)
{
    Rigidbody* body = AddBody(*MakeObject("Body"));
    struct Case
    {
        float value;
        float expected;
    };
    // Zero, negative and NaN masses all end at the floor, while 2e9 is cut to the ceiling. 1e9
    // passes unchanged, so the ceiling is no lower than that.
    const Case cases[] = {{0.0f, kMinBodyMass}, {2e9f, kMaxBodyMass}, {-5.0f, kMinBodyMass},
                          {kNaN, kMinBodyMass}, {3.0f, 3.0f},         {1e9f, 1e9f}};
    for (const Case& c : cases)
    {
        // One body takes all the cases in turn, so a clamped value must not stick: after the floor
        // for NaN, a mass of 3 has to come back as 3, both in the component and in the actor.
        body->SetMass(c.value);
        EXPECT_FLOAT_EQ(body->GetMass(), c.expected) << c.value;
        EXPECT_FLOAT_EQ(body->GetActor()->getMass(), c.expected) << c.value;
    }
}

// These bodies belong to no game object and are never awoken, so the floor has to hold in the
// component's own stored value.
TEST_F(RigidbodyTest, CheckConsistencyRaisesAStoredMassBelowTheFloor)
{
    for (float stored : {0.0f, -1.0f, kNaN})
    {
        auto* body = Make<Rigidbody>();
        body->Reset();
        body->SetMass(stored);
        body->CheckConsistency();
        EXPECT_FLOAT_EQ(body->GetMass(), kMinBodyMass) << stored;
    }
}

// A trigger shape sits on the body's actor like any other but adds nothing to the mass
// distribution. With no solid shape left to compute from, the body falls back to a centre at its
// origin and an inertia of (1, 1, 1).
TEST_F(RigidbodyTest, ATriggerOnlyBodyKeepsItsMassFrameAtTheOriginWithUnitInertia)
{
    Transform* transform = MakeObject("Body");
    Transform* child = MakeObject("Child", Vector3f(2, 0, 0));
    // Keeping the world position leaves the child at (2, 0, 0) from the body, so a sphere that
    // wrongly counted would pull the centre of mass to x = 2.
    ASSERT_TRUE(TransformSetParent(*child, transform, TransformSetParentMode::kWorldPositionStays));
    Rigidbody* body = AddBody(*transform);
    auto* sphere = Make<SphereCollider>();
    sphere->Reset();
    // Set before the collider is added and awoken, so that its very first shape is already a
    // trigger and the body never sees a solid one.
    sphere->SetIsTriggerSlot(true);
    ASSERT_TRUE(GameObjectAddComponentInternal(child->GetGameObject(), sphere));
    sphere->AwakeFromLoad(kAwakeFromCode);
    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetShape()->getActor(), body->GetActor());
    EXPECT_TRUE(Near(body->GetCenterOfMass(), Vector3f(0, 0, 0)));
    EXPECT_TRUE(Near(body->GetInertiaTensor(), Vector3f(1, 1, 1)));
    // The same collider as a solid moves the centre onto it.
    sphere->SetIsTriggerSlot(false);
    EXPECT_TRUE(Near(body->GetCenterOfMass(), Vector3f(2, 0, 0)));
}

TEST_F(RigidbodyTest, MassDistributionFollowsTheSolidShapes)
{
    struct Case
    {
        const char* name;
        Vector3f size; // box size
        float mass;
    };
    // Worked for the plank, 4 by 1 by 2 with mass 3: mass / 12 is 0.25, so the moments are 0.25 *
    // (1 + 4) = 1.25, 0.25 * (16 + 4) = 5 and 0.25 * (16 + 1) = 4.25. For the cube all three are
    // 1/6.
    const Case cases[] = {{"cube", Vector3f(1, 1, 1), 1.0f}, {"plank", Vector3f(4, 1, 2), 3.0f}};
    for (const Case& c : cases)
    {
        Transform* transform = MakeObject(c.name);
        Rigidbody* body = AddBody(*transform);
        // The mass is set while the body still has no shapes, so the inertia computed when the box
        // joins has to use it.
        body->SetMass(c.mass);
        auto* box = Make<BoxCollider>();
        box->Reset();
        box->SetSize(c.size);
        box->SetCenter(Vector3f(0, 0.5f, 0));
        ASSERT_TRUE(GameObjectAddComponentInternal(transform->GetGameObject(), box));
        box->AwakeFromLoad(kAwakeFromCode);
        EXPECT_TRUE(Near(body->GetCenterOfMass(), Vector3f(0, 0.5f, 0))) << c.name;
        const float x = c.size.x, y = c.size.y, z = c.size.z, m = c.mass;
        // Principal moments of a solid box; the axes may come in any order.
        std::vector<float> expected = {m / 12 * (y * y + z * z), m / 12 * (x * x + z * z),
                                       m / 12 * (x * x + y * y)};
        const Vector3f got = body->GetInertiaTensor();
        std::vector<float> actual = {got.x, got.y, got.z};
        // Both lists are sorted so that the comparison does not depend on the order of the axes:
        // the plank compares 1.25, 4.25 and 5 in that order.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-4f * expected[i] + 1e-6f) << c.name << " " << i;
        // A user-set centre stays when the shapes change.
        body->SetCenterOfMass(Vector3f(0, -1, 0));
        // The box moves up to y = 2, which would drag a computed centre with it. The user-set one
        // at y = -1 has to survive the recomputation that the new shape brings.
        box->SetCenter(Vector3f(0, 2, 0));
        EXPECT_TRUE(Near(body->GetCenterOfMass(), Vector3f(0, -1, 0))) << c.name;
        EXPECT_FALSE(body->HasImplicitCenterOfMass());
    }
}

// The constraints are set before the velocities, so a frozen component must be dropped from a
// velocity that arrives later. With Y frozen, (1, 2, 3) reads back as (1, 0, 3), while the angular
// velocity is left whole.
TEST_F(RigidbodyTest, FrozenAxesZeroVelocitiesAndInertiaUntilTheFreezeIsCleared)
{
    struct Case
    {
        uint32_t constraints;
        Vector3f linear;
        Vector3f expectedLinear;
        Vector3f angular;
        Vector3f expectedAngular;
    };
    // Position and rotation bits act on separate velocities: in the first two cases only the
    // linear one loses components, in the third only the angular one, and with no bits both come
    // back unchanged.
    const Case cases[] = {
        {kFreezePositionY, Vector3f(1, 2, 3), Vector3f(1, 0, 3), Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
        {kFreezePosition, Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
        {kFreezeRotationX | kFreezeRotationZ, Vector3f(1, 2, 3), Vector3f(1, 2, 3), Vector3f(1, 2, 3),
         Vector3f(0, 2, 0)},
        {0, Vector3f(1, 2, 3), Vector3f(1, 2, 3), Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        Rigidbody* body = AddBody(*MakeObject("Body"));
        body->SetConstraints(c.constraints);
        body->SetVelocity(c.linear);
        body->SetAngularVelocity(c.angular);
        EXPECT_TRUE(Near(body->GetVelocity(), c.expectedLinear)) << c.constraints;
        EXPECT_TRUE(Near(body->GetAngularVelocity(), c.expectedAngular)) << c.constraints;
    }

    Rigidbody* body = AddBody(*MakeObject("Spinner"));
    body->SetConstraints(kFreezeRotationY);
    // A body without shapes has unit inertia, so freezing the turn about Y should give (1, 0, 1):
    // zero on the frozen axis, the others untouched.
    EXPECT_FLOAT_EQ(body->GetInertiaTensor().y, 0.0f);
    EXPECT_FLOAT_EQ(body->GetInertiaTensor().x, 1.0f);
    // Put to sleep on purpose, so that the body being awake afterwards can only come from clearing
    // the constraints.
    body->Sleep();
    ASSERT_TRUE(body->IsSleeping());
    body->SetConstraints(0);
    EXPECT_FALSE(body->IsSleeping());
    // The zero was not the stored value of the tensor: lifting the freeze brings back the 1 that
    // the axis had before.
    EXPECT_FLOAT_EQ(body->GetInertiaTensor().y, 1.0f);
}

TEST_F(RigidbodyTest, ForceModesConvertToForceOrImpulse)
{
    struct Case
    {
        int32_t mode;
        PhysicsKit::KitForceMode kit;
        float factor;
    };
    const float mass = 2.0f;
    // Modes 2 and 5 ignore mass in their effect, so the conversion multiplies by the mass that the
    // solver later divides out. For 2 kg, a force of 1 in mode 2 becomes an impulse of 2. Numbers
    // without a case of their own, such as 3, 9 and -1, are treated as a plain force.
    const Case cases[] = {
        {0, PhysicsKit::KitForceMode::kForce, 1.0f},   {1, PhysicsKit::KitForceMode::kImpulse, 1.0f},
        {2, PhysicsKit::KitForceMode::kImpulse, mass}, {3, PhysicsKit::KitForceMode::kForce, 1.0f},
        {4, PhysicsKit::KitForceMode::kForce, 1.0f},   {5, PhysicsKit::KitForceMode::kForce, mass},
        {9, PhysicsKit::KitForceMode::kForce, 1.0f},   {-1, PhysicsKit::KitForceMode::kForce, 1.0f}};
    for (const Case& c : cases)
    {
        const KitForce out = ConvertForceMode(Vector3f(0, 1, 0), c.mode, mass);
        EXPECT_EQ(out.mode, c.kit) << c.mode;
        EXPECT_FLOAT_EQ(out.force.y, c.factor) << c.mode;
    }
}

TEST_F(RigidbodyTest, ForcesMoveAwakeDynamicBodiesOnly)
{
    struct Case
    {
        int32_t mode;
        Vector3f force;
        Vector3f expected; // velocity after one step of 0.02 s on a 2 kg body
    };
    // On 2 kg over 0.02 s: mode 2 sets the change of velocity directly, 1; mode 1 gives 1 / 2 =
    // 0.5; mode 0 gives 100 * 0.02 / 2 = 1; mode 5 gives 50 * 0.02 = 1. A zero force leaves the
    // body at rest.
    const Case cases[] = {{2, Vector3f(0, 1, 0), Vector3f(0, 1, 0)},
                          {1, Vector3f(0, 1, 0), Vector3f(0, 0.5f, 0)},
                          {0, Vector3f(0, 100, 0), Vector3f(0, 1, 0)},
                          {5, Vector3f(0, 50, 0), Vector3f(0, 1, 0)},
                          {1, Vector3f(0, 0, 0), Vector3f(0, 0, 0)}};
    for (const Case& c : cases)
    {
        Rigidbody* body = AddBody(*MakeObject("Body"));
        // The mass has to be in place before the force is added, because modes 2 and 5 scale by
        // it.
        body->SetMass(2.0f);
        body->AddForce(c.force, c.mode);
        // Forces only show in the velocity after a step.
        manager->Simulate(0.02f);
        EXPECT_TRUE(Near(body->GetVelocity(), c.expected, 1e-3f))
            << c.mode << " " << body->GetVelocity().y << " expected " << c.expected.y;
        // Cleans up this case's body before the next one is made at the same place and the scene
        // is stepped again.
        body->MainThreadCleanup();
    }
    Rigidbody* kinematic = AddBody(*MakeObject("Kinematic"));
    kinematic->SetIsKinematic(true);
    // The same mode 2 that gave the dynamic body its full velocity must leave a kinematic one at
    // zero.
    kinematic->AddForce(Vector3f(0, 10, 0), 2);
    manager->Simulate(0.02f);
    EXPECT_TRUE(Near(kinematic->GetVelocity(), Vector3f(0, 0, 0)));
}

TEST_F(RigidbodyTest, RotationsMustBeUnitLength)
{
    struct Case
    {
        Quaternionf q;
        bool unit;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The check allows a small error in length: 1.005 passes and 1.02 does not. NaN, infinity and
    // the zero quaternion must fail too, so the test has to be written in a way that NaN cannot
    // slip through.
    const Case cases[] = {{Quaternionf(0, 0, 0, 1), true},       {Quaternionf(0, 0, 0, 1.005f), true},
                          {Quaternionf(0, 0, 0, 0.5f), false},   {Quaternionf(0, 0, 0, 1.02f), false},
                          {Quaternionf(kNaN, 0, 0, 1), false},   {Quaternionf(0, inf, 0, 1), false},
                          {Quaternionf(0.6f, 0, 0, 0.8f), true}, {Quaternionf(0, 0, 0, 0), false}};
    Rigidbody* body = AddBody(*MakeObject("Body"));
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsUnitQuaternion(c.q), c.unit) << c.q.x << " " << c.q.w;
        // The body is shared by all the cases, so this is the rotation that the last accepted case
        // left. For the closing zero quaternion that is the turn with x = 0.6, not the identity,
        // which makes an unwanted reset visible.
        const PhysicsKit::KitQuat before = body->GetActor()->getGlobalPose().q;
        // A fresh capture for each case keeps the error of one from being counted for the next.
        LogCapture capture;
        body->SetRotation(c.q);
        EXPECT_EQ(capture.Contains("Rotation quaternions must be unit length."), !c.unit);
        if (!c.unit)
        {
            const PhysicsKit::KitQuat after = body->GetActor()->getGlobalPose().q;
            // Compared exactly, not within a tolerance: a refused rotation must not touch the pose
            // at all.
            EXPECT_EQ(after.x, before.x);
            EXPECT_EQ(after.w, before.w);
        }
    }
}

// A quaternion and its negation describe the same rotation, so the comparison has to accept both
// signs; comparing component by component would call them different.
TEST_F(RigidbodyTest, PosesMatchWithinTheToleranceWithEitherQuaternionSign)
{
    struct Case
    {
        PhysicsKit::KitTransform a;
        PhysicsKit::KitTransform b;
        bool match;
    };
    auto pose = [](float px, float qx, float qw)
    {
        PhysicsKit::KitTransform t;
        t.p = {px, 0, 0};
        t.q = {qx, 0, 0, qw};
        return t;
    };
    // The position tolerance lies between 5e-6, which matches, and 2e-5, which does not. In the
    // last pair both quaternions have unit length and turn about X, but by about 74 and 106
    // degrees, so they must differ.
    const Case cases[] = {{pose(0, 0, 1), pose(0, 0, 1), true},
                          {pose(0, 0, 1), pose(0, 0, -1), true},
                          {pose(0, 0, 1), pose(5e-6f, 0, 1), true},
                          {pose(0, 0, 1), pose(2e-5f, 0, 1), false},
                          {pose(0, 0.6f, 0.8f), pose(0, -0.6f, -0.8f), true},
                          {pose(0, 0.6f, 0.8f), pose(0, 0.8f, 0.6f), false}};
    for (const Case& c : cases)
        EXPECT_EQ(PoseMatchesTransform(c.a, c.b), c.match);
}

// A refused tensor still ends the implicit state: the flag changes although the value does not.
// Code that asks HasImplicitInertiaTensor therefore learns that a tensor was set by hand, not that
// it was accepted.
TEST_F(RigidbodyTest, InertiaTensorNeedsPositiveComponentsAndCountsAsUserSetEitherWay)
{
    struct Case
    {
        Vector3f value;
        bool accepted;
    };
    // Being above zero is not enough: 1e-8 is refused as well, so the lower limit is a small
    // positive number.
    const Case cases[] = {{Vector3f(2, 3, 4), true},
                          {Vector3f(0, 1, 1), false},
                          {Vector3f(1, 1e-8f, 1), false},
                          {Vector3f(1, 1, -1), false},
                          {Vector3f(1, kNaN, 1), false}};
    for (const Case& c : cases)
    {
        Rigidbody* body = AddBody(*MakeObject("Body"));
        LogCapture capture;
        body->SetInertiaTensor(c.value);
        EXPECT_FALSE(body->HasImplicitInertiaTensor());
        // The text is matched as a literal, so changing the logged message means changing it here
        // too.
        EXPECT_EQ(capture.Contains("Inertia tensor must be larger then zero in all coordinates."),
                  !c.accepted);
        // After a refusal the body keeps the (1, 1, 1) of a body without shapes.
        EXPECT_TRUE(Near(body->GetInertiaTensor(), c.accepted ? c.value : Vector3f(1, 1, 1)));
    }
}

TEST_F(RigidbodyTest, SolverIterationsAreClampedAndKeepTheOtherCount)
{
    Rigidbody* body = AddBody(*MakeObject("Body"));
    struct Case
    {
        int32_t position;
        int32_t velocity;
        int32_t expectedPosition;
        int32_t expectedVelocity;
    };
    // Both counts are held to 1 through 255. The two setters run one after the other and both
    // results are read at the end, so 12 followed by 400 must give 12 and 255: setting the second
    // count keeps the first.
    const Case cases[] = {{0, 0, 1, 1}, {300, 2, 255, 2}, {12, 400, 12, 255}, {-4, 7, 1, 7}};
    for (const Case& c : cases)
    {
        body->SetSolverIterations(c.position);
        body->SetSolverVelocityIterations(c.velocity);
        EXPECT_EQ(body->GetSolverIterations(), c.expectedPosition);
        EXPECT_EQ(body->GetSolverVelocityIterations(), c.expectedVelocity);
    }
}

// Follows one collider through the events that can change its body: a new parent, a body added
// nearer to it, a body released and an object deactivated. The search goes from the collider's own
// object upwards and takes the first active body that is not excluded.
TEST_F(RigidbodyTest, CollidersFindTheNearestActiveBodyNotExcluded)
{
    Transform* root = MakeObject("Root");
    Transform* middle = MakeObject("Middle");
    Transform* leaf = MakeObject("Leaf");
    ASSERT_TRUE(TransformSetParent(*middle, root, TransformSetParentMode::kWorldPositionStays));
    ASSERT_TRUE(TransformSetParent(*leaf, middle, TransformSetParentMode::kWorldPositionStays));
    Rigidbody* rootBody = AddBody(*root);
    Rigidbody* middleBody = AddBody(*middle);
    auto* sphere = AddCollider<SphereCollider>(*leaf);
    EXPECT_EQ(sphere->FindAttachedRigidbody(nullptr), middleBody);
    EXPECT_EQ(sphere->FindAttachedRigidbody(middleBody), rootBody);
    // FindAttachedRigidbody searches the hierarchy afresh, while this slot reports the body the
    // shape is on now. The two can differ until the collider is reattached.
    EXPECT_EQ(sphere->GetAttachedRigidbodySlot(), middleBody);
    EXPECT_EQ(sphere->GetShape()->getActor(), middleBody->GetActor());
    // Moved under another body: the hierarchy change reattaches it, nothing is left to do by hand.
    ASSERT_TRUE(TransformSetParent(*leaf, root, TransformSetParentMode::kWorldPositionStays));
    EXPECT_EQ(sphere->FindAttachedRigidbody(nullptr), rootBody);
    EXPECT_EQ(sphere->GetAttachedRigidbodySlot(), rootBody);
    // False means that the body found is the one already attached, so no work was done.
    EXPECT_FALSE(sphere->ReattachIfBodyChangedSlot());
    // A body added on an active object asks the colliders below it to recreate: the nearest wins.
    Rigidbody* leafBody = AddBody(*leaf);
    EXPECT_EQ(sphere->GetAttachedRigidbodySlot(), leafBody);
    // Releasing a body moves its colliders to the next one up.
    leafBody->ReleaseActor(true);
    // The leaf's body is still a component of an active object here, so a plain search would find
    // it again. It has to be excluded while it releases its colliders, or they would go straight
    // back to it.
    EXPECT_EQ(sphere->GetAttachedRigidbodySlot(), rootBody);
    EXPECT_EQ(sphere->GetShape()->getActor(), rootBody->GetActor());
    // Deactivated, the collider loses its shape; its own inactive body is passed over.
    GameObjectSetActive(leaf->GetGameObject(), false);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    EXPECT_FALSE(leafBody->IsInScene());
    EXPECT_EQ(sphere->FindAttachedRigidbody(nullptr), rootBody);
}

// Covers the fallback for a collider whose body changed without any notice: it has to search again
// itself and move its shape.
TEST_F(RigidbodyTest, ReattachingFollowsABodyThatAppearedUnseen)
{
    Transform* transform = MakeObject("Crate");
    auto* box = AddCollider<BoxCollider>(*transform);
    ASSERT_EQ(box->GetAttachedRigidbodySlot(), nullptr);
    // A body joins the list without being awoken: nothing has told the collider.
    auto* body = Make<Rigidbody>();
    body->Reset();
    ASSERT_TRUE(GameObjectAppendComponentPair(transform->GetGameObject(), body));
    // The collider still counts as static, because nothing has made it look again.
    EXPECT_EQ(box->GetAttachedRigidbodySlot(), nullptr);
    EXPECT_TRUE(box->ReattachIfBodyChangedSlot());
    EXPECT_EQ(box->GetAttachedRigidbodySlot(), body);
    // The body was never awoken, yet it is in the scene now: attaching a shape to a body has to
    // create the body's actor when it is missing.
    EXPECT_TRUE(body->IsInScene());
    // A second call finds nothing changed, so calling it again does no harm and rebuilds no
    // shapes.
    EXPECT_FALSE(box->ReattachIfBodyChangedSlot());
}

TEST_F(RigidbodyTest, AColliderWithoutAnActiveBodyIsStatic)
{
    Transform* parent = MakeObject("Parent");
    Rigidbody* parentBody = AddBody(*parent);
    // The last argument makes the object inactive, so neither the object nor the body added to it
    // takes part yet.
    Transform* child = MakeObject("Child", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    Rigidbody* childBody = AddBody(*child);
    ASSERT_TRUE(TransformSetParent(*child, parent, TransformSetParentMode::kWorldPositionStays));
    // The child object is inactive: its own body does not count, its parent's does.
    auto* sphere = Make<SphereCollider>();
    sphere->Reset();
    ASSERT_TRUE(GameObjectAddComponentInternal(child->GetGameObject(), sphere));
    EXPECT_EQ(sphere->FindAttachedRigidbody(nullptr), parentBody);
    // With the only active body excluded the search runs off the top of the hierarchy and gives
    // null, which stands for a static collider.
    EXPECT_EQ(sphere->FindAttachedRigidbody(parentBody), nullptr);
    Transform* loose = MakeObject("Loose");
    auto* box = AddCollider<BoxCollider>(*loose);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetAttachedRigidbodySlot(), nullptr);
    // The cast returns null for an actor that is not dynamic, which shows that the loose box sits
    // on a static one.
    EXPECT_EQ(box->GetShape()->getActor()->isRigidDynamic(), nullptr);
    GameObjectSetActive(child->GetGameObject(), true);
    // Activating the object is enough to bring its own body into the search, ahead of the
    // parent's.
    EXPECT_EQ(sphere->FindAttachedRigidbody(nullptr), childBody);
    EXPECT_EQ(sphere->FindAttachedRigidbody(childBody), parentBody);
}

TEST_F(RigidbodyTest, ShapesOnABodyTakeTheirPoseRelativeToIt)
{
    Transform* root = MakeObject("Root", Vector3f(1, 0, 0));
    Transform* child = MakeObject("Child", Vector3f(1, 3, 0));
    ASSERT_TRUE(TransformSetParent(*child, root, TransformSetParentMode::kWorldPositionStays));
    Rigidbody* body = AddBody(*root);
    // Both settings are made before the collider exists, so they must be written into the filter
    // words when the shape is created, not only when a setter is called later.
    body->SetCollisionDetectionMode(2);
    body->SetDetectCollisions(false);
    auto* sphere = AddCollider<SphereCollider>(*child);
    sphere->SetCenter(Vector3f(0, 0, 1));
    ASSERT_NE(sphere->GetShape(), nullptr);
    // The child is 3 above the root and the sphere's centre adds 1 along z: (1, 3, 0) - (1, 0, 0)
    // + (0, 0, 1) = (0, 3, 1).
    EXPECT_TRUE(Near(V(sphere->GetShape()->getLocalPose().p), Vector3f(0, 3, 1)));
    const uint32_t word2 = sphere->GetShape()->getSimulationFilterData().word2;
    EXPECT_EQ(word2 & kFilterDynamicActor, kFilterDynamicActor);
    // The detection mode is packed into word2: mode 2 gives 0xC here, while mode 1 gives 0x4 in
    // the next test.
    EXPECT_EQ(word2 & kFilterDetectionBits, 0xCu);
    EXPECT_EQ(word2 & kFilterDetectCollisionsOff, kFilterDetectCollisionsOff);
}

TEST_F(RigidbodyTest, DetectCollisionsAndDetectionModeTouchShapesOnlyWhenChanged)
{
    Transform* transform = MakeObject("Body");
    Rigidbody* body = AddBody(*transform);
    auto* box = AddCollider<BoxCollider>(*transform);
    // Marks the shape's filter data by hand. If a setter rebuilt the words without need, the mark
    // would be gone, which is how the test tells an untouched shape from one rewritten with equal
    // settings.
    PhysicsKit::KitFilterData marked = box->GetShape()->getSimulationFilterData();
    marked.word3 = 77;
    marked.word2 |= 0x100;
    box->GetShape()->setSimulationFilterData(marked);
    // Collisions on and mode 0 are what the body already has, so neither call may reach the shape.
    body->SetDetectCollisions(true);
    body->SetCollisionDetectionMode(0);
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2, marked.word2);
    body->SetDetectCollisions(false);
    EXPECT_NE(box->GetShape()->getSimulationFilterData().word2 & kFilterDetectCollisionsOff, 0u);
    body->SetCollisionDetectionMode(1);
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2 & kFilterDetectionBits, 0x4u);
    // The mode acts in two places: on the filter bits of the shapes and on the actor's own
    // continuous detection flag.
    EXPECT_NE(body->GetActor()->getRigidBodyFlags() & PhysicsKit::kEnableCcd, 0u);
}

TEST_F(RigidbodyTest, ContactReportRequestsFollowTheBodysMessages)
{
    Transform* transform = MakeObject("Body");
    Rigidbody* body = AddBody(*transform);
    // The layer goes into the low bits of word0, next to the contact request, so a number other
    // than zero shows whether changing the request keeps it.
    GameObjectSetLayer(transform->GetGameObject(), 5);
    auto* box = AddCollider<BoxCollider>(*transform);
    struct Case
    {
        uint32_t mask;
        uint32_t request;
    };
    // A message's ID is its bit position in the mask of handled messages.
    auto bit = [](const MessageIdentifier& m) { return 1u << m.messageID; };
    // Enter and exit need the same reports, so either one alone asks for both. Stay needs reports
    // while the contact lasts, and its request replaces the smaller one even when enter is also
    // handled.
    const Case cases[] = {{0, 0},
                          {bit(kOnCollisionEnter), kContactReportEnterExit},
                          {bit(kOnCollisionExit), kContactReportEnterExit},
                          {bit(kOnCollisionStay) | bit(kOnCollisionEnter), kContactReportWithStay}};
    for (const Case& c : cases)
    {
        body->HandledMessagesChangedSlot(c.mask);
        // An exact comparison: with no messages handled, word0 must be just the layer, 5.
        EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, c.request | 5u) << c.mask;
    }
}

// Building a new actor would lose whatever lives only in the old one, such as velocities, solver
// counts and a user-set tensor, so Create has to carry them across.
TEST_F(RigidbodyTest, RecreationOutsideTheSceneCarriesTheBodyState)
{
    Transform* transform = MakeObject("Body");
    Rigidbody* body = AddBody(*transform);
    auto* box = AddCollider<BoxCollider>(*transform);
    body->SetVelocity(Vector3f(1, 2, 3));
    body->SetAngularVelocity(Vector3f(0, 1, 0));
    body->SetSolverIterations(9);
    body->SetSolverVelocityIterations(3);
    body->SetInertiaTensor(Vector3f(2, 3, 4));
    // Set after the tensor: a tensor given by the user must stay (2, 3, 4) and not be scaled to
    // the new mass.
    body->SetMass(5.0f);
    // Kept only to compare addresses; after Create the old actor must not be used through it.
    PhysicsKit::KitRigidDynamic* before = body->GetActor();
    body->Create(false);
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_NE(body->GetActor(), before);
    EXPECT_FALSE(body->IsInScene());
    EXPECT_EQ(body->GetActor()->getScene(), nullptr);
    EXPECT_TRUE(Near(body->GetVelocity(), Vector3f(1, 2, 3)));
    EXPECT_TRUE(Near(body->GetAngularVelocity(), Vector3f(0, 1, 0)));
    EXPECT_EQ(body->GetSolverIterations(), 9);
    EXPECT_EQ(body->GetSolverVelocityIterations(), 3);
    EXPECT_TRUE(Near(body->GetInertiaTensor(), Vector3f(2, 3, 4)));
    EXPECT_FLOAT_EQ(body->GetActor()->getMass(), 5.0f);
    // The collider moved away to a static actor of its own.
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetAttachedRigidbodySlot(), nullptr);
    // Out of the scene, the body also leaves the order list, although it still has an actor.
    EXPECT_FALSE(body->GetBodyOrderNode().IsLinked());
    // Awake in the scene again, the collider is asked back.
    body->AwakeFromLoad(kAwakeOnActivation);
    EXPECT_TRUE(body->IsInScene());
    EXPECT_EQ(box->GetAttachedRigidbodySlot(), body);
}

// Deactivation removes the collider's shape as well as the body, and activation must restore both
// and join them again without any call from the test.
TEST_F(RigidbodyTest, DeactivationTakesTheBodyOutOfTheSceneAndActivationBringsItBack)
{
    Transform* transform = MakeObject("Body");
    Rigidbody* body = AddBody(*transform);
    auto* sphere = AddCollider<SphereCollider>(*transform);
    GameObjectSetActive(transform->GetGameObject(), false);
    EXPECT_FALSE(body->IsInScene());
    EXPECT_EQ(sphere->GetShape(), nullptr);
    EXPECT_FALSE(body->GetBodyOrderNode().IsLinked());
    GameObjectSetActive(transform->GetGameObject(), true);
    EXPECT_TRUE(body->IsInScene());
    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetAttachedRigidbodySlot(), body);
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformByTargets)
{
    // A floor, so that the world has something to step.
    AddCollider<BoxCollider>(*MakeObject("Floor", Vector3f(0, -5, 0)));
    Transform* transform = MakeObject("Paddle");
    Rigidbody* body = AddBody(*transform);
    body->SetIsKinematic(true);
    EXPECT_TRUE(body->GetIsKinematic());
    EXPECT_NE(body->GetActor()->getRigidBodyFlags() & PhysicsKit::kKinematic, 0u);
    // Becoming kinematic leaves a target pending until one is given; MoveRotation clears it, as
    // the last test shows.
    EXPECT_TRUE(body->IsKinematicTargetPending());
    transform->SetPosition(Vector3f(0, 0, 2));
    // Reports the move to the body directly. For a kinematic body this must set a target and leave
    // the actor to be moved by the next step.
    body->TransformChanged(false);
    PhysicsKit::KitTransform target;
    // The call fills the pose only when a target is set, so the test must stop here if there is
    // none.
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_TRUE(Near(V(target.p), Vector3f(0, 0, 2)));
    manager->Simulate(0.02f);
    // One step takes the actor all the way to its target, whatever the distance.
    EXPECT_TRUE(Near(V(body->GetActor()->getGlobalPose().p), Vector3f(0, 0, 2)))
        << body->GetActor()->getGlobalPose().p.z;
    // The transform stays where it was put (the write-back leaves kinematic bodies alone).
    EXPECT_TRUE(Near(transform->GetPosition(), Vector3f(0, 0, 2)));
    // Going back to dynamic drops the pending target and wakes the body, so that it does not hang
    // still where the kinematic motion left it.
    body->SetIsKinematic(false);
    EXPECT_FALSE(body->IsKinematicTargetPending());
    EXPECT_FALSE(body->IsSleeping());
}

// The same motion data is applied in two ways: a kinematic body gets a target of its pose plus the
// displacement, a dynamic one gets a velocity that the solver can still correct on contact.
TEST_F(RigidbodyTest, RootMotionMovesAKinematicBodyByTargetAndADynamicBodyByVelocity)
{
    Transform* kinematicTransform = MakeObject("Kinematic");
    Rigidbody* kinematic = AddBody(*kinematicTransform);
    kinematic->SetIsKinematic(true);
    RootMotionData data;
    data.deltaPosition = Vector3f(0, 0, 1);
    data.targetRotation = Quaternionf::identity();
    kinematic->OnAnimatorMoveBuiltin(data);
    EXPECT_TRUE(data.didApply);
    PhysicsKit::KitTransform target;
    ASSERT_TRUE(kinematic->GetActor()->getKinematicTarget(target));
    EXPECT_TRUE(Near(V(target.p), Vector3f(0, 0, 1)));

    // Already applied: nothing more.
    kinematic->OnAnimatorMoveBuiltin(data);
    ASSERT_TRUE(kinematic->GetActor()->getKinematicTarget(target));
    // Still 1 and not 2: didApply, set by the first call, keeps the same displacement from being
    // added twice.
    EXPECT_TRUE(Near(V(target.p), Vector3f(0, 0, 1)));

    Rigidbody* dynamic = AddBody(*MakeObject("Dynamic"));
    RootMotionData walk;
    walk.deltaPosition = Vector3f(0, 0, 0);
    walk.targetRotation = Quaternionf::identity();
    // A starting speed makes it visible that root motion replaces the velocity and does not add to
    // it.
    dynamic->SetVelocity(Vector3f(3, 0, 0));
    dynamic->OnAnimatorMoveBuiltin(walk);
    EXPECT_TRUE(walk.didApply);
    // No time manager here: no displacement rate, so the motion stops the body.
    EXPECT_TRUE(Near(dynamic->GetVelocity(), Vector3f(0, 0, 0)));
}

// Pins the names, order and version of the stored fields, then loads data in the older layout to
// check that it is converted.
TEST_F(RigidbodyTest, StoredFormAndTheOlderRotationFreeze)
{
    auto* body = Make<Rigidbody>();
    body->Reset();
    TypeTree tree;
    BuildObjectTypeTree(*body, tree, 0);
    std::vector<std::string> names;
    // Walks only the direct children of the root, so the parts inside a field such as m_GameObject
    // are not listed.
    for (TypeTreeIterator it = TypeTreeIteratorFirstChild(TypeTreeRoot(tree)); !it.IsNull();
         it = TypeTreeIteratorNext(it))
        names.emplace_back(TypeTreeIteratorName(it));
    const std::vector<std::string> expected = {"m_GameObject",  "m_Mass",        "m_Drag",
                                               "m_AngularDrag", "m_UseGravity",  "m_IsKinematic",
                                               "m_Interpolate", "m_Constraints", "m_CollisionDetection"};
    EXPECT_EQ(names, expected);
    // The version tells the reader whether the data holds m_Constraints or the older
    // m_FreezeRotation.
    EXPECT_EQ(TypeTreeIteratorNode(TypeTreeRoot(tree)).m_Version, 2);

    for (bool freeze : {true, false})
    {
        auto* old = Make<OldRigidbody>();
        old->freezeRotation = freeze;
        TypeTree oldTree;
        BuildObjectTypeTree(*old, oldTree, 0);
        // The data has to pass for a stored Rigidbody, so the root takes that type name while the
        // fields keep the old layout.
        TypeTreeSetTypeName(oldTree, TypeTreeRoot(oldTree), "Rigidbody");
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(WriteObjectToMemory(*old, data, 0));
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        auto* loaded = Make<Rigidbody>();
        loaded->Reset();
        // Set to something other than zero first, so that the case without a freeze proves that
        // loading overwrites the constraints and does not just leave them alone.
        loaded->SetConstraints(kFreezePositionX);
        TypeTreeReaderInit(reader, TypeTreeRoot(oldTree), &backend, 0, int64_t(data.size()), 0,
                           kMemBaseObject);
        TypeTreeReaderTransferObject(reader, *loaded);
        EXPECT_FALSE(reader.IsFailed());
        // The old bool decides the whole set: true gives the bits for frozen rotation, 112, and
        // false gives none. The position freeze set before loading is gone in both cases.
        EXPECT_EQ(loaded->GetConstraints(), freeze ? 112u : 0u);
        EXPECT_FLOAT_EQ(loaded->GetMass(), 2.5f);
        EXPECT_FLOAT_EQ(loaded->GetDrag(), 0.25f);
        EXPECT_TRUE(loaded->GetIsKinematic());
        EXPECT_EQ(loaded->GetInterpolation(), 1);
        EXPECT_EQ(loaded->GetCollisionDetectionMode(), 1);
    }
}

TEST_F(RigidbodyTest, ConcaveCollidersAreRecreatedWhileTheBodyIsKinematic)
{
    Transform* transform = MakeObject("Terrain");
    Rigidbody* body = AddBody(*transform);
    body->SetIsKinematic(true);
    auto* concave = AddCollider<ConcaveProbeCollider>(*transform);
    body->AddConcaveMeshCollider(concave->node);
    // Adding the collider has already made a shape and noted an entry; clearing leaves only those
    // made by the switches below.
    concave->kinematicAtCreation.clear();
    // To dynamic: re-created before the flag changes; back to kinematic: after it changed.
    body->SetIsKinematic(false);
    body->SetIsKinematic(true);
    // Both entries are true because the order differs by direction: the shape is made again while
    // the actor is still kinematic on the way out, and once it is kinematic on the way back.
    EXPECT_EQ(concave->kinematicAtCreation, std::vector<bool>({true, true}));
    // Unchanged: nothing re-created.
    body->SetIsKinematic(true);
    EXPECT_EQ(concave->kinematicAtCreation.size(), 2u);
    // Taken off the list while both objects surely exist, so it does not matter which of them is
    // destroyed first.
    concave->node.Unlink();
}

TEST_F(RigidbodyTest, SettersWakeTheBodyAndResetGoesThroughThem)
{
    Rigidbody* body = AddBody(*MakeObject("Body"));
    body->SetUseGravity(false);
    EXPECT_NE(body->GetActor()->getActorFlags() & PhysicsKit::kDisableGravity, 0u);
    // Sleeping first makes the wake-up attributable to SetUseGravity alone.
    body->Sleep();
    ASSERT_TRUE(body->IsSleeping());
    body->SetUseGravity(true);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_EQ(body->GetActor()->getActorFlags() & PhysicsKit::kDisableGravity, 0u);

    // Moves the settings away from their defaults first, so that Reset has something to undo. The
    // checks read the actor where they can: had Reset written only the component's fields, the
    // actor would keep the old values.
    body->SetMass(4.0f);
    body->SetDrag(2.0f);
    body->SetAngularDrag(3.0f);
    body->SetConstraints(kFreezePositionX);
    body->SetIsKinematic(true);
    body->SetCollisionDetectionMode(2);
    body->SetInterpolation(1);
    body->Reset();
    EXPECT_FLOAT_EQ(body->GetActor()->getMass(), 1.0f);
    EXPECT_FLOAT_EQ(body->GetActor()->getLinearDamping(), 0.0f);
    EXPECT_FLOAT_EQ(body->GetActor()->getAngularDamping(), 0.05f);
    EXPECT_EQ(body->GetConstraints(), 0u);
    EXPECT_FALSE(body->GetIsKinematic());
    // Reset must clear both flags: the kinematic one, and the continuous detection that mode 2
    // turned on.
    EXPECT_EQ(body->GetActor()->getRigidBodyFlags() & (PhysicsKit::kKinematic | PhysicsKit::kEnableCcd), 0u);
    EXPECT_EQ(body->GetInterpolation(), 0);

    // Bad drags are refused with an error and change nothing.
    for (float bad : {-1.0f, kNaN, std::numeric_limits<float>::infinity()})
    {
        LogCapture capture;
        body->SetDrag(bad);
        body->SetAngularDrag(bad);
        // One message from each of the two setters; the stored values stay those that Reset left.
        EXPECT_EQ(capture.Count("drag must be finite and not negative"), 2u) << bad;
        EXPECT_FLOAT_EQ(body->GetDrag(), 0.0f);
        EXPECT_FLOAT_EQ(body->GetAngularDrag(), 0.05f);
    }
}

TEST_F(RigidbodyTest, AForceAtAPointOffTheCentreAlsoTurnsTheBody)
{
    struct Case
    {
        Vector3f point;
        bool turns;
    };
    // The impulse of 1 on a mass of 1 gives a velocity of 1 in both cases. The turn is the cross
    // product of arm and impulse: (1, 0, 0) x (0, 1, 0) = (0, 0, 1), and zero when the arm is
    // zero.
    for (const Case& c : {Case{Vector3f(0, 0, 0), false}, Case{Vector3f(1, 0, 0), true}})
    {
        Rigidbody* body = AddBody(*MakeObject("Body"));
        body->AddForceAtPosition(Vector3f(0, 1, 0), c.point, 1);
        manager->Simulate(0.02f);
        EXPECT_TRUE(Near(body->GetVelocity(), Vector3f(0, 1, 0), 1e-3f));
        // Only a rough threshold, since angular damping takes a little off the turn during the
        // step.
        EXPECT_EQ(Magnitude(body->GetAngularVelocity()) > 0.1f, c.turns) << c.point.x;
        // About +Z for a push up at +X.
        if (c.turns)
        {
            EXPECT_GT(body->GetAngularVelocity().z, 0.0f);
        }
        body->MainThreadCleanup();
    }
}

TEST_F(RigidbodyTest, MoveRotationTurnsADynamicBodyAndTargetsAKinematicOne)
{
    // A quarter turn about Y: the sine and cosine of half the angle, 45 degrees, are both about
    // 0.7071.
    const Quaternionf quarter(0, 0.70710677f, 0, 0.70710677f);
    Rigidbody* dynamic = AddBody(*MakeObject("Dynamic"));
    dynamic->MoveRotation(quarter);
    // The dynamic body is turned at once, with no step in between.
    EXPECT_NEAR(dynamic->GetActor()->getGlobalPose().q.y, quarter.y, 1e-5f);
    Rigidbody* kinematic = AddBody(*MakeObject("Kinematic"));
    kinematic->SetIsKinematic(true);
    kinematic->MoveRotation(quarter);
    PhysicsKit::KitTransform target;
    ASSERT_TRUE(kinematic->GetActor()->getKinematicTarget(target));
    EXPECT_NEAR(target.q.y, quarter.y, 1e-5f);
    // An explicit target replaces the one left pending when the body became kinematic.
    EXPECT_FALSE(kinematic->IsKinematicTargetPending());
    LogCapture capture;
    // A quaternion of length 2 is refused with the same message as in SetRotation, so both ways of
    // turning a body share the rule.
    kinematic->MoveRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_TRUE(capture.Contains("Rotation quaternions must be unit length."));
}
