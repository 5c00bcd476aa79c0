// The managed physics records on the engine: the Collision a collision message's script handler
// receives (seen from either side of the contact record, with its ContactPoint array), the records'
// properties and their errors, and scripts on a falling crate and its floor hearing the collision
// through the real fixed step.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/ControllerCallbacks.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SimulationCallbackReceiver.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ClassRows.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace enginetests
{
namespace
{
// Builds native contact and controller-hit records by hand, turns them into managed objects
// through the physics interface, and checks what a script reads back from either side. A second
// path adds listener scripts to real objects and steps the simulation, so the same kind of
// Collision arrives through message delivery instead. The listener classes take their members from
// include files read in declare, define and register modes. Each physics test needs the fixture's
// manager installed first, and loading the module's assembly here makes its managed classes
// available to them.
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);
} // namespace

// Counts the collisions it hears and keeps the last Collision it was handed.
struct CollisionListener : RazezAraruz::MonoBehaviour
{
    // The members come from the .inc file in declare mode: the two handlers defined below, their
    // counters and the field that keeps the last collision.
    SCRIPTING_OBJECT(CollisionListener, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/Tests/CollisionListener.members.inc"
};
// Enter and stay write the same lastCollision field, so after a resting step the field holds the
// stay's record and no longer the enter's. The counters stay separate, which lets a test tell one
// touch from continued contact.
inline void CollisionListener::OnCollisionEnter(RazezAraruz::Collision* collision)
{
    ++enters;
    lastCollision = collision;
}
inline void CollisionListener::OnCollisionStay(RazezAraruz::Collision* collision)
{
    ++stays;
    lastCollision = collision;
}

// The same message through a handler without the argument.
struct BareCollisionListener : RazezAraruz::MonoBehaviour
{
    // Declares a handler with the same message name but no parameter, so delivery has to cope with
    // both signatures.
    SCRIPTING_OBJECT(BareCollisionListener, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/Tests/BareCollisionListener.members.inc"
};
inline void BareCollisionListener::OnCollisionEnter()
{
    ++enters;
}

// The same member list is read again in define mode, once per class, with the macro naming the
// class it applies to. It must follow the struct, because the definitions refer to a complete
// type.
#define SCRIPTING_MEMBERS_DEFINE CollisionListener
#include "Managed/RazezAraruz.PhysicsModule/Tests/CollisionListener.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BareCollisionListener
#include "Managed/RazezAraruz.PhysicsModule/Tests/BareCollisionListener.members.inc"
} // namespace enginetests

// Registration sits at global scope, so the using directive inside the body lets the member list
// name the fixture types without qualification. The member list is read a third time here, in
// register mode; a member added to the .inc file therefore reaches declaration, definition and
// registration together.
SCRIPTING_CLASS(enginetests::CollisionListener, "ExportFixture", "CollisionListener",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/Tests/CollisionListener.members.inc"
}
// Registered separately under its own managed name, so AddScript can be given this class as well
// as the other listener.
SCRIPTING_CLASS(enginetests::BareCollisionListener, "ExportFixture", "BareCollisionListener",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/Tests/BareCollisionListener.members.inc"
}

namespace enginetests
{
namespace
{
using RazezAraruz::Collision;
using RazezAraruz::ContactPoint;

// Gives each test a freshly reset physics manager on top of the scripted engine. The helpers build
// boxes and fetch wrappers; the tests then either fill records themselves or call Simulate on the
// manager.
class PhysicsScriptTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the steps below need a running engine. A fatal
        // assertion inside it returns from that function alone, so HasFatalFailure must be asked
        // before going on.
        ScriptedEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        // ToManaged calls through this interface without a null check, so a missing module has to
        // stop the test here.
        ASSERT_NE(GetIPhysics(), nullptr) << "the physics module installs its interface when it starts";
        physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(physics, nullptr);
        physics->Reset();
        // The manager goes into the context after Reset, so engine code that looks it up there
        // finds it with its defaults in place.
        SetManagerInContext(kManagerPhysicsManager, physics);
    }

    // The position is set before any component is added. Size is the full edge length: a floor at
    // y 0 with size (10, 1, 10) has its top face at y 0.5. A failed component is reported as a
    // non-fatal failure and the object is still returned, so callers check what they fetch from
    // it.
    GameObject* NewBox(const char* name, const Vector3f& position, const Vector3f& size, bool body)
    {
        GameObject* gameObject = NewGameObject(name);
        static_cast<Transform*>(GameObjectGetTransform(*gameObject))->SetPosition(position);
        core::string error;
        // The collider first, as a script adding a body to a collidered object does: the body takes
        // the collider onto its actor when it is added.
        auto* box = static_cast<BoxCollider*>(AddComponentByName(*gameObject, "BoxCollider", &error));
        EXPECT_NE(box, nullptr) << error.c_str();
        if (box != nullptr)
            box->SetSize(size);
        if (body)
        {
            EXPECT_NE(AddComponentByName(*gameObject, "Rigidbody", &error), nullptr) << error.c_str();
        }
        return gameObject;
    }

    // Expected values are compared as wrapper pointers, which works because asking for the same
    // native object again gives the same managed object.
    static ScriptingObjectPtr Wrapper(Object* object) { return ManagedObjectForNative(object); }

    PhysicsManager* physics = nullptr;
};

// Answers null if the object has no such component. The cast is unchecked and relies on the query
// being made with T's own runtime type.
template <class T>
T* Get(const GameObject& gameObject)
{
    return static_cast<T*>(GameObjectQueryComponent(gameObject, T::GetClassRuntimeType()));
}

// The interface hands back an untyped managed object, so the cast to Collision is this helper's
// promise. The record is passed by address and must be alive during the call.
Collision* ToManaged(const ContactReportRecord& record)
{
    return static_cast<Collision*>(GetIPhysics()->CollisionToManaged(&record));
}

// Delivers one hand-made contact twice, changing nothing but the perspective, so each difference
// between the two Collisions comes from the side that is looking.
TEST_F(PhysicsScriptTest, CollisionIsSeenFromTheSideItIsDeliveredTo)
{
    GameObject* crate = NewBox("Crate", Vector3f(0, 2, 0), Vector3f(1, 1, 1), true);
    GameObject* floor = NewBox("Floor", Vector3f(0, 0, 0), Vector3f(10, 1, 10), false);
    auto* crateBody = Get<Rigidbody>(*crate);
    auto* crateBox = Get<BoxCollider>(*crate);
    auto* floorBox = Get<BoxCollider>(*floor);
    ASSERT_NE(crateBody, nullptr);

    // The two points differ in x and in the sign of their separation, so swapped entries or a lost
    // sign would show up in the loop below.
    const ContactReportPoint points[2] = {
        {crateBox, floorBox, Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 1, 0), -0.01f},
        {crateBox, floorBox, Vector3f(-0.5f, 0.5f, 0.5f), Vector3f(0, 1, 0), 0.02f},
    };
    // Side 1 gets no body, matching a floor without a Rigidbody. The points array is referenced by
    // pointer and has to outlive the conversions below.
    ContactReportRecord record;
    record.events = kReportTouchFound;
    record.body0 = crateBody;
    record.collider0 = crateBox;
    record.collider1 = floorBox;
    record.impulse = Vector3f(0, 5, 0);
    record.relativeVelocity = Vector3f(1, -2, 3);
    record.points = points;
    record.pointCount = 2;

    // The expected view from one side: what the other party is, and which collider ID counts as
    // this one.
    struct Case
    {
        uint8_t perspective;
        ScriptingObjectPtr body;
        ScriptingObjectPtr collider;
        Vector3f relativeVelocity;
        int32_t thisID;
        int32_t otherID;
        float normalY;
        GameObject* gameObject;
    };
    const Case cases[] = {
        // Side 0 (the crate) sees the floor: no body, velocity negated, normal as stored.
        {0, nullptr, Wrapper(floorBox), Vector3f(-1, 2, -3), crateBox->GetInstanceID(),
         floorBox->GetInstanceID(), 1.0f, floor},
        // Side 1 (the floor) sees the crate's body and collider, velocity as stored, normal negated.
        {1, Wrapper(crateBody), Wrapper(crateBox), Vector3f(1, -2, 3), floorBox->GetInstanceID(),
         crateBox->GetInstanceID(), -1.0f, crate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.perspective));
        // The perspective names the side that receives the message. With 0 the crate is "this" and
        // the floor is "other"; with 1 they trade places.
        record.perspective = c.perspective;
        Collision* collision = ToManaged(record);
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(collision->get_rigidbody()), c.body);
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(collision->get_collider()), c.collider);
        EXPECT_EQ(NativePtrFromManagedObject(collision->get_gameObject()), c.gameObject);
        EXPECT_EQ(collision->get_relativeVelocity().x, c.relativeVelocity.x);
        EXPECT_EQ(collision->get_relativeVelocity().y, c.relativeVelocity.y);
        EXPECT_EQ(collision->get_relativeVelocity().z, c.relativeVelocity.z);
        // The impulse is expected to be 5 from both sides: unlike the velocity and the normals, it
        // does not change sign with the perspective.
        EXPECT_EQ(collision->get_impulse().y, 5.0f);
        // Both lengths are fatal checks because GetContact throws for an index outside the
        // contacts, which would hide the real mismatch.
        ASSERT_EQ(collision->get_contactCount(), 2);
        ASSERT_EQ(scripting::ArrayLength(collision->get_contacts()), 2u);
        for (int32_t i = 0; i < 2; ++i)
        {
            const ContactPoint point = collision->GetContact(i);
            EXPECT_EQ(point.get_point().x, points[i].point.x);
            EXPECT_EQ(point.get_normal().y, c.normalY);
            EXPECT_EQ(point.get_separation(), points[i].separation);
            // The IDs are stored in the contact itself, while the collider getters checked next
            // look the objects up from them. Both routes must agree after the sides are swapped.
            EXPECT_EQ(point.m_ThisColliderInstanceID, c.thisID);
            EXPECT_EQ(point.m_OtherColliderInstanceID, c.otherID);
            EXPECT_EQ(ScriptingObjectGetInstanceID(point.get_thisCollider()), c.thisID);
            EXPECT_EQ(ScriptingObjectGetInstanceID(point.get_otherCollider()), c.otherID);
        }
    }
}

// Covers the empty and partly filled records: no points, no other side, a collider destroyed after
// the record was converted, and a point with no other collider.
TEST_F(PhysicsScriptTest, RecordsWithoutPointsOrCollidersStayReadable)
{
    GameObject* crate = NewBox("Crate", Vector3f(0, 2, 0), Vector3f(1, 1, 1), false);
    auto* crateBox = Get<BoxCollider>(*crate);
    GameObject* gone = NewBox("Gone", Vector3f(0, 5, 0), Vector3f(1, 1, 1), false);
    auto* goneBox = Get<BoxCollider>(*gone);
    // The ID is read while the collider still exists, because the pointer may not be used once its
    // game object has been destroyed.
    const int32_t goneID = goneBox->GetInstanceID();

    // No points: an empty array, and GetContact refuses every index.
    ContactReportRecord bare;
    // Everything not assigned here keeps the record's defaults: no bodies, no second collider and
    // no points.
    bare.collider0 = crateBox;
    bare.perspective = 0;
    Collision* empty = ToManaged(bare);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->get_contactCount(), 0);
    EXPECT_EQ(scripting::ArrayLength(empty->get_contacts()), 0u);
    // With a count of 0 even index 0 is out of range, so the three values cover below, at and
    // above the limit.
    for (int32_t index : {-1, 0, 1})
        EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)empty->GetContact(index); })),
                  "System.ArgumentOutOfRangeException")
            << index;
    // Neither a body nor a collider on the other side: no game object to name.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)empty->get_gameObject(); })),
              "System.NullReferenceException");

    // A point whose other collider is destroyed afterwards, and one without a collider at all.
    const ContactReportPoint points[1] = {{crateBox, goneBox, Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f}};
    // The perspective is left at its default, which is side 0: the check further down expects the
    // crate as this collider.
    ContactReportRecord record;
    record.collider0 = crateBox;
    record.collider1 = goneBox;
    record.points = points;
    record.pointCount = 1;
    Collision* collision = ToManaged(record);
    ASSERT_NE(collision, nullptr);
    // The order matters: the Collision is made while both colliders live, and one is destroyed
    // before the contact is read. The contact therefore keeps the old ID, but looking it up finds
    // nothing and gives null instead of a stale wrapper.
    DestroyObjectImmediately(gone, true);
    const ContactPoint point = collision->GetContact(0);
    EXPECT_EQ(point.m_OtherColliderInstanceID, goneID);
    EXPECT_EQ(point.get_otherCollider(), nullptr);
    EXPECT_EQ(ScriptingObjectGetInstanceID(point.get_thisCollider()), crateBox->GetInstanceID());

    // The expected ID becomes 0 although the entry in the points array is unchanged, so the
    // contact's other ID follows the record's collider1 and not the point's own second collider.
    record.collider1 = nullptr;
    const ContactPoint nameless = ToManaged(record)->GetContact(0);
    EXPECT_EQ(nameless.m_OtherColliderInstanceID, 0);
    EXPECT_EQ(nameless.get_otherCollider(), nullptr);
}

// A character controller's hit record reaches scripts whole: the controller, the collider hit (its
// body, game object and transform through it), the point, normal and move as the native side
// recorded them; a record without a collider answers null for everything read through it.
TEST_F(PhysicsScriptTest, AControllerHitRecordReachesScriptsWhole)
{
    GameObject* wall = NewBox("Wall", Vector3f(3, 0, 0), Vector3f(1, 4, 4), true);
    auto* wallBox = Get<BoxCollider>(*wall);
    auto* wallBody = Get<Rigidbody>(*wall);
    GameObject* mover = NewBox("Mover", Vector3f(0, 0, 0), Vector3f(1, 2, 1), false);
    auto* moverBox = Get<BoxCollider>(*mover);
    ASSERT_TRUE(wallBox != nullptr && wallBody != nullptr && moverBox != nullptr);

    ::ControllerColliderHit record;
    record.collider = wallBox;
    record.point = Vector3f(2.5f, 0.25f, -0.5f);
    record.normal = Vector3f(-1.0f, 0.0f, 0.0f);
    record.moveDirection = Vector3f(0.6f, 0.0f, 0.8f);
    record.moveLength = 1.75f;
    // The controller is whatever collider is passed as the second argument; a plain box serves
    // here, so no character controller has to be created.
    auto* hit = static_cast<RazezAraruz::ControllerColliderHit*>(ControllerColliderHitToManaged(record, moverBox));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->get_controller(), Wrapper(moverBox));
    EXPECT_EQ(hit->get_collider(), Wrapper(wallBox));
    EXPECT_EQ(hit->get_rigidbody(), Wrapper(wallBody));
    EXPECT_EQ(hit->get_gameObject(), Wrapper(wall));
    // The transform, like the game object, is not part of the record. It is reached through the
    // collider that was hit.
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(hit->get_transform()), Wrapper(GameObjectGetTransform(*wall)));
    const RazezAraruz::Vector3 point = hit->get_point();
    const RazezAraruz::Vector3 normal = hit->get_normal();
    const RazezAraruz::Vector3 direction = hit->get_moveDirection();
    // Comparing whole vectors makes a failure print all three components together. Exact equality
    // is right because the values are carried over without arithmetic.
    EXPECT_EQ((std::vector<float>{point.x, point.y, point.z}), (std::vector<float>{2.5f, 0.25f, -0.5f}));
    EXPECT_EQ((std::vector<float>{normal.x, normal.y, normal.z}), (std::vector<float>{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ((std::vector<float>{direction.x, direction.y, direction.z}), (std::vector<float>{0.6f, 0.0f, 0.8f}));
    EXPECT_EQ(hit->get_moveLength(), 1.75f);

    // A body-less collider has no rigidbody; no collider at all, nothing read through it.
    record.collider = moverBox;
    auto* self = static_cast<RazezAraruz::ControllerColliderHit*>(ControllerColliderHitToManaged(record, moverBox));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->get_rigidbody(), nullptr);
    EXPECT_EQ(self->get_gameObject(), Wrapper(mover));
    // The move length is still 1.75 at the end, so the plain numbers survive even when neither a
    // collider nor a controller can be named.
    record.collider = nullptr;
    auto* none = static_cast<RazezAraruz::ControllerColliderHit*>(ControllerColliderHitToManaged(record, nullptr));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->get_controller(), nullptr);
    EXPECT_EQ(none->get_collider(), nullptr);
    EXPECT_EQ(none->get_rigidbody(), nullptr);
    EXPECT_EQ(none->get_gameObject(), nullptr);
    EXPECT_EQ(none->get_transform(), nullptr);
    EXPECT_EQ(none->get_moveLength(), 1.75f);
}

TEST_F(PhysicsScriptTest, ScriptsOnBothSidesHearAFallingCrateLand)
{
    GameObject* crate = NewBox("Crate", Vector3f(0, 1.2f, 0), Vector3f(1, 1, 1), true);
    GameObject* floor = NewBox("Floor", Vector3f(0, 0, 0), Vector3f(10, 1, 10), false);
    // The scripts are attached before the first step so that none of them can miss the first
    // touch. Two of them share the floor object, which checks that one message reaches both.
    auto* crateListener = static_cast<CollisionListener*>(
        ManagedObjectForNative(AddScript(*crate, CollisionListener::ManagedClass())));
    auto* floorListener = static_cast<CollisionListener*>(
        ManagedObjectForNative(AddScript(*floor, CollisionListener::ManagedClass())));
    auto* bareListener = static_cast<BareCollisionListener*>(
        ManagedObjectForNative(AddScript(*floor, BareCollisionListener::ManagedClass())));
    ASSERT_NE(crateListener, nullptr);
    ASSERT_NE(floorListener, nullptr);
    ASSERT_NE(bareListener, nullptr);

    // At most 3 s of fixed steps until the first touch, then one step of resting contact.
    int steps = 0;
    // The loop ends on the first enter or after 150 steps, so a crate that never lands fails the
    // next check instead of hanging the test.
    for (; steps < 150 && crateListener->enters == 0; ++steps)
        physics->Simulate(0.02f);
    ASSERT_EQ(crateListener->enters, 1) << "after " << steps << " steps";
    // The enter belongs to the step of first contact; the stay messages checked below need one
    // more step with the boxes still touching.
    physics->Simulate(0.02f);

    EXPECT_EQ(floorListener->enters, 1);
    EXPECT_EQ(bareListener->enters, 1);
    EXPECT_GE(crateListener->stays, 1);
    EXPECT_GE(floorListener->stays, 1);

    // The crate sees the floor (no body), the floor sees the crate's body.
    Collision* atCrate = crateListener->lastCollision;
    Collision* atFloor = floorListener->lastCollision;
    ASSERT_NE(atCrate, nullptr);
    ASSERT_NE(atFloor, nullptr);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(atCrate->get_collider()), Wrapper(Get<BoxCollider>(*floor)));
    EXPECT_EQ(atCrate->get_rigidbody(), nullptr);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(atFloor->get_collider()), Wrapper(Get<BoxCollider>(*crate)));
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(atFloor->get_rigidbody()), Wrapper(Get<Rigidbody>(*crate)));
    EXPECT_EQ(NativePtrFromManagedObject(atFloor->get_gameObject()), crate);

    // Each side's relative velocity is the other's minus its own: opposite, and the sums match.
    const RazezAraruz::Vector3 a = atCrate->get_relativeVelocity();
    const RazezAraruz::Vector3 b = atFloor->get_relativeVelocity();
    // Exact comparison works because both sides derive from one stored vector. A component of 0 on
    // one side and -0 on the other also compares equal.
    EXPECT_EQ(a.x, -b.x);
    EXPECT_EQ(a.y, -b.y);
    EXPECT_EQ(a.z, -b.z);

    // Each side's contacts name itself first, with normals opposite between the sides.
    ASSERT_GT(atCrate->get_contactCount(), 0);
    ASSERT_EQ(atCrate->get_contactCount(), atFloor->get_contactCount());
    const int32_t crateID = Get<BoxCollider>(*crate)->GetInstanceID();
    const int32_t floorID = Get<BoxCollider>(*floor)->GetInstanceID();
    // Index i must mean the same contact point on both sides, so the counts are required to match
    // before the loop reads both lists.
    for (int32_t i = 0; i < atCrate->get_contactCount(); ++i)
    {
        const ContactPoint mine = atCrate->GetContact(i);
        const ContactPoint theirs = atFloor->GetContact(i);
        EXPECT_EQ(mine.m_ThisColliderInstanceID, crateID);
        EXPECT_EQ(mine.m_OtherColliderInstanceID, floorID);
        EXPECT_EQ(theirs.m_ThisColliderInstanceID, floorID);
        EXPECT_EQ(theirs.m_OtherColliderInstanceID, crateID);
        EXPECT_EQ(mine.get_normal().y, -theirs.get_normal().y);
        // The magnitude alone is tested, because which side sees the normal pointing up depends on
        // the order of the pair.
        EXPECT_GT(std::fabs(mine.get_normal().y), 0.9f) << "a floor contact's normal is vertical";
        EXPECT_LT(std::fabs(mine.get_point().y - 0.5f), 0.1f) << "on the floor's top face";
    }
}

// The 3D module's rows of the engine class table, as the engine's start-up registered them; the wheel
// collider is the vehicles module's, whose managed image holds its class.
TEST_F(PhysicsScriptTest, TheModulesClassesAreRegisteredUnderTheirIDs)
{
    // A row holds the class ID, name, base class, module name and two flags. Collision differs
    // from the others: it has no base class and its module reads "undefined".
    const ClassRow rows[] = {
        {54, "Rigidbody", "Component", "Physics", false, true},
        {55, "PhysicsManager", "GlobalGameManager", "Physics", false, false},
        {56, "Collider", "Component", "Physics", true, false},
        {64, "MeshCollider", "Collider", "Physics", false, true},
        {65, "BoxCollider", "Collider", "Physics", false, true},
        {134, "PhysicMaterial", "NamedObject", "Physics", false, false},
        {135, "SphereCollider", "Collider", "Physics", false, true},
        {136, "CapsuleCollider", "Collider", "Physics", false, true},
        {146, "WheelCollider", "Collider", "Vehicles", false, true},
        {100004, "Collision", nullptr, "undefined", false, false},
    };
    ExpectClassRows(rows, std::size(rows));
}
} // namespace
} // namespace enginetests
