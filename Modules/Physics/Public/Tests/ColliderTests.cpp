// Colliders: the static actor and its shape, flags and filter records, triggers, contact offsets,
// enable and disable with the counted registration, materials, layers, the ignore list, bounds and
// the pose check.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitScene.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/LogCapture.h"

namespace
{
// A collider kind without materials or triggers: its stored block holds "m_Enabled" alone.
class PlainTestCollider : public Collider
{
    DECLARE_OBJECT_CLASS(PlainTestCollider, Collider)
    DECLARE_OBJECT_TRANSFER(PlainTestCollider)
public:
    PlainTestCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}
    bool SupportsMaterialSlot() const override { return false; }
    bool SupportsTriggerSlot() const override { return false; }
    void CreateShapeSlot(Object* exclude) override
    {
        // An existing shape is dropped first, so a second call replaces the shape and does not
        // leave two on the actor.
        if (shape != nullptr)
            CleanupShapeSlot();
        // The radius is fixed at 1, so unlike the real kinds this one ignores the transform's
        // scale.
        AttachShapeToActor(PhysicsKit::KitGeometry::Sphere(1.0f), exclude);
    }
};

IMPLEMENT_OBJECT_CLASS(PlainTestCollider, 90056, "", kObjectClassNone)

template <class TransferFunction>
void PlainTestCollider::Transfer(TransferFunction& transfer)
{
    // Adds no field of its own. The type tree test at the end of the file relies on that when it
    // compares the whole list of names.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(PlainTestCollider)

class PlainColliderTest : public ColliderTest
{
protected:
    // Runs at the end of the fixture's class registration, when the base class Collider is already
    // registered.
    void RegisterExtraColliderClasses() override { ASSERT_TRUE(PlainTestCollider::RegisterClass("Core")); }
};

// Asks about the position-rotation system alone, which is enough where a test just needs to know
// whether the object is being watched. ColliderInterests below checks the three systems
// separately.
bool InterestedInColliderChanges(Transform& transform)
{
    const TransformAccess access = TransformGetTransformAccess(transform);
    return GetTransformChangeDispatch().GetSystemInterested(
        access.hierarchy, access.index, GetPhysicsChangeHandles().colliderPositionRotation);
}
// The transform's interest in each of the three collider systems: scale, position-rotation and
// hierarchy, as bits 0, 1 and 2.
uint32_t ColliderInterests(Transform& transform)
{
    // Interest is held per transform slot, so the hierarchy and the index inside it are looked up
    // afresh on each call. A result of 7 means all three systems watch the transform, and 0 means
    // none does.
    const TransformAccess access = TransformGetTransformAccess(transform);
    const PhysicsChangeHandles& handles = GetPhysicsChangeHandles();
    const TransformChangeDispatch& changes = GetTransformChangeDispatch();
    uint32_t bits = 0;
    if (changes.GetSystemInterested(access.hierarchy, access.index, handles.colliderScale))
        bits |= 1u;
    if (changes.GetSystemInterested(access.hierarchy, access.index, handles.colliderPositionRotation))
        bits |= 2u;
    if (TransformHierarchyChangeDispatch::GetSystemInterested(access.hierarchy, access.index,
                                                              handles.colliderHierarchy))
        bits |= 4u;
    return bits;
}

// The count is kept under the game object's instance ID and not under the collider, so two
// colliders on one object give 2. An object without registered colliders gives 0.
int32_t RegisteredColliders(Transform& transform)
{
    return PhysicsManager::GetColliderTransformRefCount(transform.GetGameObject().GetInstanceID());
}
} // namespace

TEST_F(ColliderTest, StaticColliderOwnsAStaticActorWithTheFilterRecordsAndFlags)
{
    Transform* transform = MakeObject("Wall", Vector3f(1, 2, 3));
    // Set before the collider exists, so the 9 in both filter records shows that the layer is read
    // when the shape is made. Later layer changes have a test of their own.
    GameObjectSetLayer(transform->GetGameObject(), 9);
    auto* sphere = AddCollider<SphereCollider>(*transform);
    PhysicsKit::KitShape* shape = sphere->GetShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->userData, sphere);
    PhysicsKit::KitRigidActor* actor = shape->getActor();
    EXPECT_EQ(actor->getType(), PhysicsKit::KitActorType::kRigidStatic);
    // No rigid body owns this actor, so its user data is null. The way back to the collider goes
    // through the shape's user data.
    EXPECT_EQ(actor->userData, nullptr);
    EXPECT_EQ(actor->getScene(), GetPhysicsScene());
    EXPECT_EQ(shape->getFlags(), kNewShapeFlags);
    EXPECT_EQ(shape->getMaterial(0), KitDefault());
    EXPECT_EQ(shape->getRestOffset(), 0.0f);
    EXPECT_FLOAT_EQ(shape->getContactOffset(), manager->GetDefaultContactOffset());

    const PhysicsKit::KitFilterData& simulation = shape->getSimulationFilterData();
    EXPECT_EQ(simulation.word0, 9u);
    // The instance ID is signed and the word is not; the cast keeps the bit pattern, so a negative
    // ID still compares equal.
    EXPECT_EQ(simulation.word1, uint32_t(sphere->GetInstanceID()));
    EXPECT_EQ(simulation.word2, kFilterStaticActor);
    EXPECT_EQ(simulation.word3, 0u);
    const PhysicsKit::KitFilterData& query = shape->getQueryFilterData();
    EXPECT_EQ(query.word0, 9u);
    EXPECT_EQ(query.word1, simulation.word1);
    // The static actor mark belongs to the simulation record alone. The query record shares just
    // the layer and the ID with it.
    EXPECT_EQ(query.word2, 0u);

    const PhysicsKit::KitTransform pose = actor->getGlobalPose();
    EXPECT_FLOAT_EQ(pose.p.x, 1.0f);
    EXPECT_FLOAT_EQ(pose.p.y, 2.0f);
    EXPECT_FLOAT_EQ(pose.p.z, 3.0f);
    EXPECT_TRUE(sphere->IsRegistered());
}

TEST_F(ColliderTest, TriggerNeverSimulatesAndSwitchingBackRestoresSimulation)
{
    auto* sphere = AddCollider<SphereCollider>(*MakeObject("Zone"));
    sphere->SetIsTriggerSlot(true);
    ASSERT_NE(sphere->GetShape(), nullptr);
    // Of the three low flag bits, bit 0 is simulation, bit 1 query and bit 2 trigger. A trigger
    // gives 2 + 4 = 6 and a solid collider 1 + 2 = 3, so switching exchanges bits 0 and 2 while
    // the query bit stays.
    EXPECT_EQ(sphere->GetShape()->getFlags() & 0x7u, 0x6u) << "query and trigger, no simulation";
    sphere->SetIsTriggerSlot(false);
    EXPECT_EQ(sphere->GetShape()->getFlags() & 0x7u, 0x3u);

    // A trigger set before the shape exists is applied when it is made.
    Transform* later = MakeObject("Later", Vector3f(5, 0, 0), Vector3f(1, 1, 1), false);
    auto* other = AddCollider<CapsuleCollider>(*later);
    other->SetIsTriggerSlot(true);
    EXPECT_EQ(other->GetShape(), nullptr);
    GameObjectSetActive(later->GetGameObject(), true);
    // The object was inactive when AddCollider awoke the collider, so no shape was made then.
    // Awakening it again on the active object makes one, and the trigger setting kept by the
    // collider decides its flags.
    other->AwakeFromLoad(kAwakeFromCode);
    ASSERT_NE(other->GetShape(), nullptr);
    EXPECT_EQ(other->GetShape()->getFlags() & 0x7u, 0x6u);
}

TEST_F(ColliderTest, ContactOffsetNeedsAShapeAndAPositiveFiniteValue)
{
    Transform* transform = MakeObject("Ball");
    auto* sphere = AddCollider<SphereCollider>(*transform);
    // Disabling takes the shape away, which puts the setter in the state where it has nothing to
    // write to.
    sphere->SetEnabled(false);
    ASSERT_EQ(sphere->GetShape(), nullptr);
    sphere->SetContactOffset(0.3f);
    EXPECT_FLOAT_EQ(sphere->GetContactOffset(), manager->GetDefaultContactOffset()) << "no shape: not stored";
    sphere->SetEnabled(true);
    ASSERT_NE(sphere->GetShape(), nullptr);
    // The new shape starts from the collider's own offset. Finding the default here shows that the
    // 0.3 was dropped and not held back for later.
    EXPECT_FLOAT_EQ(sphere->GetShape()->getContactOffset(), manager->GetDefaultContactOffset());

    sphere->SetContactOffset(0.05f);
    EXPECT_FLOAT_EQ(sphere->GetContactOffset(), 0.05f);
    EXPECT_FLOAT_EQ(sphere->GetShape()->getContactOffset(), 0.05f);

    // The message speaks of values above zero, but positive infinity is refused with it too, so
    // being greater than zero is not enough. NaN has to be caught as well, although it is neither
    // above nor below zero.
    const float refused[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float value : refused)
    {
        // A new capture for each value keeps the count at one per call. The offset of 0.05 set
        // before has to survive each refusal, both in the collider and in its shape.
        LogCapture capture;
        sphere->SetContactOffset(value);
        EXPECT_EQ(capture.Count("Contact offset must be greater than zero"), 1u) << value;
        EXPECT_FLOAT_EQ(sphere->GetContactOffset(), 0.05f) << value;
        EXPECT_FLOAT_EQ(sphere->GetShape()->getContactOffset(), 0.05f) << value;
    }
}

// A collider made while no physics manager exists still has a usable (positive) contact offset:
// the default a new manager starts with, which its shape takes once it has one.
TEST_F(ColliderTest, ColliderMadeWithoutAPhysicsManagerTakesTheDefaultContactOffset)
{
    manager->SetDefaultContactOffset(0.2f);
    SetManagerInContext(kManagerPhysicsManager, nullptr);
    ASSERT_EQ(GetPhysicsManager(), nullptr);
    auto* orphan = Make<SphereCollider>();
    // Put back before the offset is read, so the value checked below was chosen while the collider
    // was being made. A collider does not pick up the offset of a manager that arrives later.
    SetManagerInContext(kManagerPhysicsManager, manager);
    EXPECT_FLOAT_EQ(orphan->GetContactOffset(), kDefaultContactOffset);
    EXPECT_GT(orphan->GetContactOffset(), 0.0f);

    auto* managed = Make<SphereCollider>();
    EXPECT_FLOAT_EQ(managed->GetContactOffset(), 0.2f) << "with a manager: the manager's default";
}

// Registrations are counted per game object: each object's three interests follow its own count
// alone, whichever of its colliders goes first, and a count that reaches zero leaves no entry.
TEST_F(ColliderTest, TransformInterestIsCountedPerGameObjectAcrossItsColliders)
{
    struct Case
    {
        const char* name;
        bool boxFirst; // which of A's two colliders is disabled first
        bool disableB; // B's only collider disabled too before A's second
    };
    const Case cases[] = {
        {"box first", true, false},
        {"sphere first", false, false},
        {"box first, other object cleared", true, true},
        {"sphere first, other object cleared", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case makes its own objects. Those of earlier cases live on until TearDown, but with
        // their colliders disabled.
        Transform* a = MakeObject("A");
        Transform* b = MakeObject("B", Vector3f(5, 0, 0));
        EXPECT_EQ(ColliderInterests(*a), 0u);
        auto* box = AddCollider<BoxCollider>(*a);
        auto* sphere = AddCollider<SphereCollider>(*a);
        auto* onB = AddCollider<SphereCollider>(*b);
        EXPECT_EQ(RegisteredColliders(*a), 2);
        EXPECT_EQ(RegisteredColliders(*b), 1);
        EXPECT_EQ(ColliderInterests(*a), 7u);
        EXPECT_EQ(ColliderInterests(*b), 7u);

        // The two arms have unrelated pointer types, so one is cast to the base class and the
        // other then converts to match it.
        Collider* first = c.boxFirst ? static_cast<Collider*>(box) : sphere;
        Collider* second = c.boxFirst ? static_cast<Collider*>(sphere) : box;
        first->SetEnabled(false);
        EXPECT_EQ(RegisteredColliders(*a), 1);
        EXPECT_EQ(ColliderInterests(*a), 7u);
        if (c.disableB)
        {
            onB->SetEnabled(false);
            EXPECT_EQ(RegisteredColliders(*b), 0);
            EXPECT_EQ(ColliderInterests(*b), 0u);
            EXPECT_EQ(ColliderInterests(*a), 7u) << "another object's last removal leaves A alone";
        }
        second->SetEnabled(false);
        EXPECT_EQ(RegisteredColliders(*a), 0);
        EXPECT_EQ(ColliderInterests(*a), 0u);
        EXPECT_EQ(RegisteredColliders(*b), c.disableB ? 0 : 1);
        // B ends at 0 only where the case disabled it. In the other cases A's last removal must
        // leave B's count at 1 and its interest at 7.
        EXPECT_EQ(ColliderInterests(*b), c.disableB ? 0u : 7u);

        // Registering again switches the interests back on from a count of one.
        first->SetEnabled(true);
        EXPECT_EQ(RegisteredColliders(*a), 1);
        EXPECT_EQ(ColliderInterests(*a), 7u);
        // Leaves both objects without registrations before the next case. Where the case had
        // already disabled B, the second call repeats a state it is in.
        first->SetEnabled(false);
        onB->SetEnabled(false);
    }
}

TEST_F(ColliderTest, DisableRemovesTheShapeAndInactiveObjectsGetNoneUntilActivated)
{
    Transform* transform = MakeObject("Crate");
    auto* sphere = AddCollider<SphereCollider>(*transform);
    auto* capsule = AddCollider<CapsuleCollider>(*transform);
    // Taken as a baseline, because the SDK counts shapes across the whole world. One less after
    // the disable shows that the shape was really released and not merely detached from its actor.
    const uint32_t shapesWithBoth = GetPhysicsSDK()->getNbShapes();
    EXPECT_EQ(RegisteredColliders(*transform), 2);
    EXPECT_TRUE(InterestedInColliderChanges(*transform));

    sphere->SetEnabled(false);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    EXPECT_FALSE(sphere->IsRegistered());
    EXPECT_EQ(GetPhysicsSDK()->getNbShapes(), shapesWithBoth - 1);
    EXPECT_EQ(RegisteredColliders(*transform), 1);
    EXPECT_TRUE(InterestedInColliderChanges(*transform)) << "the capsule still holds the registration";
    capsule->SetEnabled(false);
    EXPECT_EQ(RegisteredColliders(*transform), 0);
    EXPECT_FALSE(InterestedInColliderChanges(*transform));

    GameObjectSetActive(transform->GetGameObject(), false);
    // Being enabled is not enough: the object has to be active too. Here the flag is set on an
    // inactive object, and neither a shape nor a registration follows until the object is active
    // and the collider is awoken again.
    sphere->SetEnabled(true);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    EXPECT_FALSE(sphere->IsRegistered());
    GameObjectSetActive(transform->GetGameObject(), true);
    sphere->AwakeFromLoad(kAwakeFromCode);
    EXPECT_NE(sphere->GetShape(), nullptr);
    EXPECT_TRUE(sphere->IsRegistered());

    // Deactivation drops the shape and the registration just as disabling does, without a call to
    // SetEnabled.
    sphere->Deactivate(DeactivationMode::kNormal);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    EXPECT_FALSE(sphere->IsRegistered());
}

TEST_F(ColliderTest, ForceRecreateRebuildsAndMaterialsReachTheShape)
{
    Transform* transform = MakeObject("Ball");
    auto* sphere = AddCollider<SphereCollider>(*transform);
    auto* material = Make<PhysicMaterial>();
    material->Reset();
    // Awakening gives the material its kit counterpart, and that is the pointer the shape's
    // material is compared with.
    material->AwakeFromLoad(kAwakeFromCode);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    sphere->SetMaterial(PPtr<PhysicMaterial>(material));
    EXPECT_EQ(sphere->GetShape()->getMaterial(0), material->GetKitMaterial());

    // The shape is removed by hand, so a shape found after the message can only have been made by
    // the message's handler.
    sphere->CleanupShapeSlot();
    ASSERT_EQ(sphere->GetShape(), nullptr);
    MessageData none;
    GameObjectSendMessage(transform->GetGameObject(), kForceRecreateCollider, none);
    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetShape()->getMaterial(0), material->GetKitMaterial())
        << "the stored material is kept";

    // An empty reference is not an error: the shape falls back to the SDK's first material, the
    // one KitDefault returns.
    sphere->SetMaterial(PPtr<PhysicMaterial>());
    EXPECT_EQ(sphere->GetShape()->getMaterial(0), KitDefault());
    PhysicMaterial* instance = sphere->GetMaterialInstance();
    ASSERT_NE(instance, nullptr);
    // The instance was made inside the collider, so it is added here for TearDown to release its
    // kit material and delete it.
    m_Produced.push_back(instance);
    EXPECT_EQ(instance->GetOwnerInstanceID(), sphere->GetInstanceID());
    // The collider now refers to the instance in place of the empty reference it had before.
    EXPECT_EQ(sphere->GetMaterial().GetInstanceID(), instance->GetInstanceID());
}

TEST_F(ColliderTest, LayerChangesAndHandledMessagesRewriteWordZero)
{
    Transform* transform = MakeObject("Wall");
    auto* sphere = AddCollider<SphereCollider>(*transform);
    // The layer reaches the existing shape without a rebuild, and both records are rewritten.
    GameObjectSetLayer(transform->GetGameObject(), 4);
    EXPECT_EQ(sphere->GetShape()->getSimulationFilterData().word0, 4u);
    EXPECT_EQ(sphere->GetShape()->getQueryFilterData().word0, 4u);

    // A message's bit is 1 shifted by its ID, and shifting a 32-bit value by a negative count or
    // by 32 or more is undefined. The range is therefore asserted before the shift.
    ASSERT_GE(kOnCollisionStay.messageID, 0);
    ASSERT_LT(kOnCollisionStay.messageID, 32);
    const uint32_t stay = 1u << kOnCollisionStay.messageID;
    const uint32_t enter = 1u << kOnCollisionEnter.messageID;
    const uint32_t exit = 1u << kOnCollisionExit.messageID;
    struct Case
    {
        uint32_t mask;
        uint32_t request;
    };
    // Enter and exit lead to the same request, so handling either one asks for both. Stay outranks
    // them: stay together with enter gives the same request as stay alone.
    const Case cases[] = {{0, 0},
                          {enter, kContactReportEnterExit},
                          {exit, kContactReportEnterExit},
                          {stay, kContactReportWithStay},
                          {stay | enter, kContactReportWithStay}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ColliderContactReportRequest(c.mask), c.request) << c.mask;
        sphere->HandledMessagesChangedSlot(c.mask);
        // Word 0 holds the contact request and the layer together. The 4 from the layer change
        // above has to remain while the request is replaced.
        EXPECT_EQ(sphere->GetShape()->getSimulationFilterData().word0, c.request | 4u) << c.mask;
    }
}

TEST_F(ColliderTest, IgnoreListIsSortedSymmetricAndSkipsItself)
{
    auto* a = AddCollider<SphereCollider>(*MakeObject("A"));
    auto* b = AddCollider<SphereCollider>(*MakeObject("B"));
    auto* c = AddCollider<SphereCollider>(*MakeObject("C"));
    // A collider cannot ignore itself; the call is dropped without leaving an entry.
    a->SetIgnoreCollision(a, true);
    EXPECT_TRUE(a->GetIgnoredColliders().empty());
    a->SetIgnoreCollision(c, true);
    a->SetIgnoreCollision(b, true);
    // Repeating the call, or making it from the partner's side, adds nothing: five calls end with
    // two entries in A's list.
    a->SetIgnoreCollision(b, true);
    b->SetIgnoreCollision(a, true);
    c->SetIgnoreCollision(a, true);
    ASSERT_EQ(a->GetIgnoredColliders().size(), 2u);
    // Strictly less shows ascending order and also rules out a duplicate.
    EXPECT_LT(a->GetIgnoredColliders()[0], a->GetIgnoredColliders()[1]);
    EXPECT_TRUE(a->IsIgnoringCollision(b));
    EXPECT_TRUE(a->IsIgnoringCollision(c));
    // Ignoring is pairwise: B and C each ignore A, yet they still collide with each other.
    EXPECT_FALSE(b->IsIgnoringCollision(c));

    a->SetIgnoreCollision(c, false);
    EXPECT_FALSE(a->IsIgnoringCollision(c));
    // Removing an entry that is already gone changes nothing, so B stays as A's one partner.
    a->SetIgnoreCollision(c, false);
    EXPECT_EQ(a->GetIgnoredColliders().size(), 1u);

    // Un-ignoring from one side clears the other side too.
    EXPECT_FALSE(c->IsIgnoringCollision(a));
    EXPECT_TRUE(c->GetIgnoredColliders().empty());

    // Before destruction every partner forgets this collider.
    a->MainThreadCleanup();
    EXPECT_FALSE(b->IsIgnoringCollision(a));
    EXPECT_TRUE(a->GetIgnoredColliders().empty());
}

// Ignoring a pair from either side lists it on both, so the filter sees it whichever shape the kit
// names first, and a partner destroyed after a one-sided call leaves no entry behind.
TEST_F(ColliderTest, IgnoringAPairFromOneSideListsItOnBoth)
{
    const struct
    {
        const char* name;
        bool fromFirst; // the call is made on the first collider (else on the second)
        bool destroyFirst;
    } cases[] = {
        {"first ignores, first destroyed", true, true},
        {"first ignores, second destroyed", true, false},
        {"second ignores, first destroyed", false, true},
        {"second ignores, second destroyed", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* first = AddCollider<SphereCollider>(*MakeObject("First"));
        auto* second = AddCollider<SphereCollider>(*MakeObject("Second"));
        auto* third = AddCollider<SphereCollider>(*MakeObject("Third"));
        (c.fromFirst ? first : second)->SetIgnoreCollision(c.fromFirst ? second : first, true);
        // The third collider gives the first a second link. It shows that cleaning up one partner
        // removes that partner's links and no others.
        first->SetIgnoreCollision(third, true);
        EXPECT_TRUE(first->IsIgnoringCollision(second));
        EXPECT_TRUE(second->IsIgnoringCollision(first));
        EXPECT_TRUE(third->IsIgnoringCollision(first));
        EXPECT_FALSE(second->IsIgnoringCollision(third));
        // Built by hand with the instance ID in word 1, as the shapes carry it. The lookup starts
        // from that ID, and both argument orders are tried because the kit may name either shape
        // first.
        const PhysicsKit::KitFilterData firstWords{0, uint32_t(first->GetInstanceID()), 2, 0};
        const PhysicsKit::KitFilterData secondWords{0, uint32_t(second->GetInstanceID()), 2, 0};
        EXPECT_TRUE(PhysicsManager::ColliderPairIgnored(firstWords, secondWords));
        EXPECT_TRUE(PhysicsManager::ColliderPairIgnored(secondWords, firstWords));

        Collider* destroyed = c.destroyFirst ? first : second;
        Collider* kept = c.destroyFirst ? second : first;
        // Cleanup empties the collider's own list and also removes it from the lists of its
        // partners. The object itself is still alive here, so it can be asked afterwards.
        destroyed->MainThreadCleanup();
        EXPECT_TRUE(destroyed->GetIgnoredColliders().empty());
        EXPECT_FALSE(kept->IsIgnoringCollision(destroyed)) << "no entry left for the destroyed partner";
        // The third collider is linked to the first alone. It loses its entry when the first is
        // destroyed and keeps it when the second is.
        EXPECT_EQ(third->IsIgnoringCollision(first), !c.destroyFirst);
        // The kept side's other links are its own to keep.
        if (!c.destroyFirst)
        {
            EXPECT_TRUE(first->IsIgnoringCollision(third));
        }
        // With the first collider alive this removes the link from both sides. With it cleaned up
        // there is nothing left to remove, and the call has to cope with that.
        first->SetIgnoreCollision(third, false);
        EXPECT_TRUE(third->GetIgnoredColliders().empty());
    }
}

TEST_F(ColliderTest, BoundsWithAndWithoutAShape)
{
    Transform* transform = MakeObject("Ball", Vector3f(1, 2, 3));
    auto* sphere = AddCollider<SphereCollider>(*transform);
    AABB bounds;
    sphere->GetBoundsSlot(bounds);
    EXPECT_NEAR(bounds.m_Center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Center.z, 3.0f, 1e-5f);
    // The default radius of 0.5 at scale 1 gives half a unit in each direction, since an extent is
    // half a size.
    EXPECT_NEAR(bounds.m_Extent.x, 0.5f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.y, 0.5f, 1e-5f);

    sphere->SetEnabled(false);
    // Without a shape the bounds shrink to a point at the object's position. The same variable is
    // passed again, so the zero extent also shows that the earlier 0.5 was overwritten.
    sphere->GetBoundsSlot(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(ColliderTest, PosesWithInfinityOrNaNAreRefusedWithTheHierarchyPath)
{
    Transform* transform = MakeObject("Probe", Vector3f(1, 0, 0));
    auto* sphere = AddCollider<SphereCollider>(*transform);
    Transform* body = MakeObject("Body");
    Matrix4x4f local;
    EXPECT_TRUE(sphere->ComputeLocalPoseOnBody(*body, local));
    // Element 12 is the x translation. The collider stands at x = 1 and the body at the origin, so
    // the pose relative to the body is 1.
    EXPECT_FLOAT_EQ(local[12], 1.0f);

    // The infinity is put on the body and not on the collider, yet the message gives the path of
    // the collider, "/Probe", whose pose could not be computed.
    body->SetPosition(Vector3f(std::numeric_limits<float>::infinity(), 0, 0));
    LogCapture capture;
    EXPECT_FALSE(sphere->ComputeLocalPoseOnBody(*body, local));
    EXPECT_EQ(
        capture.Count("Infinity or NaN floating point numbers appear when calculating the transform matrix "
                      "for a Collider. Scene hierarchy path \"/Probe\""),
        1u);
}

TEST_F(ColliderTest, PoseAndScaleChangesUpdateTheShapeInPlace)
{
    Transform* transform = MakeObject("Ball");
    auto* sphere = AddCollider<SphereCollider>(*transform);
    PhysicsKit::KitShape* shape = sphere->GetShape();
    transform->SetPosition(Vector3f(0, 4, 0));
    transform->SetLocalScale(Vector3f(1, 3, 2));
    // The test calls the slot itself in place of the change dispatch. The first flag stands for
    // the pose and the second for the scale. A sphere takes the largest scale component, so the
    // radius is 0.5 * 3 = 1.5.
    sphere->TransformChangedSlot(true, true, false);
    ASSERT_EQ(sphere->GetShape(), shape) << "changed in place, not rebuilt";
    EXPECT_FLOAT_EQ(shape->getGeometry().radius, 1.5f);
    EXPECT_FLOAT_EQ(shape->getActor()->getGlobalPose().p.y, 4.0f);

    transform->SetPosition(Vector3f(0, 6, 0));
    // The transform is at y = 6 by now, but the actor stays at 4: the flags alone decide what is
    // applied, and the slot does not compare poses itself.
    sphere->TransformChangedSlot(false, false, false);
    EXPECT_FLOAT_EQ(shape->getActor()->getGlobalPose().p.y, 4.0f) << "nothing changed, nothing applied";
    sphere->TransformChangedSlot(true, false, false);
    EXPECT_FLOAT_EQ(shape->getActor()->getGlobalPose().p.y, 6.0f);
}

TEST_F(PlainColliderTest, MaterialOnAKindWithoutMaterialsIsLoggedAndStoredAnyway)
{
    Transform* transform = MakeObject("Wheel");
    auto* plain = AddCollider<PlainTestCollider>(*transform);
    ASSERT_NE(plain->GetShape(), nullptr);
    auto* material = Make<PhysicMaterial>();
    material->Reset();
    material->AwakeFromLoad(kAwakeFromCode);
    LogCapture capture;
    // The missing material support leads to a log message and not to a refusal: the reference is
    // kept and the shape gets the kit material.
    plain->SetMaterial(PPtr<PhysicMaterial>(material));
    EXPECT_EQ(capture.Count("Setting the Material property is not supported for Colliders of type "
                            "PlainTestCollider."),
              1u);
    EXPECT_EQ(plain->GetMaterial().GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(plain->GetShape()->getMaterial(0), material->GetKitMaterial());

    TypeTree tree;
    BuildObjectTypeTree(*plain, tree, 0);
    std::vector<std::string> names;
    for (TypeTreeIterator it = TypeTreeIteratorFirstChild(TypeTreeRoot(tree)); !it.IsNull();
         it = TypeTreeIteratorNext(it))
        names.emplace_back(TypeTreeIteratorName(it));
    // The material set above is missing from the stored form. An exact comparison is used, so a
    // material or trigger field that slipped in would fail the test.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled"}));
}

TEST_F(ColliderTest, AtTheShapeLimitANewColliderLogsAndStaysWithoutAShape)
{
    auto* first = AddCollider<SphereCollider>(*MakeObject("First"));
    ASSERT_NE(first->GetShape(), nullptr);
    // The kit's count is raised to the limit with its own bookkeeping (no real shapes behind it).
    auto* second = AddCollider<BoxCollider>(*MakeObject("Second"));
    // The second collider is made while there is still room, then loses its shape, so the create
    // call below has one to make and the log comes from that call alone.
    second->CleanupShapeSlot();
    PhysicsKit::KitPhysics* physics = GetPhysicsSDK();
    // Counts from the shapes that exist now, so the total lands exactly on the limit whatever was
    // made before.
    const uint32_t missing = kMaxColliderShapes - physics->getNbShapes();
    for (uint32_t i = 0; i < missing; ++i)
        physics->onShapeCreated();
    LogCapture capture;
    // The count is taken back right after this call and before the checks, so the SDK's number is
    // true again for the rest of the test and for TearDown.
    second->CreateShapeIfNeededSlot();
    for (uint32_t i = 0; i < missing; ++i)
        physics->onShapeReleased();
    EXPECT_EQ(second->GetShape(), nullptr);
    EXPECT_EQ(
        capture.Count("Could not create Collider. You cannot have more than 262143 Colliders enabled in "
                      "total, including Tree Colliders. Try to disable some Colliders or merge adjacent "
                      "Colliders together."),
        1u);
    EXPECT_NE(first->GetShape(), nullptr) << "others are unaffected";
    // The failed attempt leaves nothing behind that blocks a later one: the same call succeeds
    // once the count has dropped.
    second->CreateShapeIfNeededSlot();
    EXPECT_NE(second->GetShape(), nullptr) << "below the limit again it is made";
}
