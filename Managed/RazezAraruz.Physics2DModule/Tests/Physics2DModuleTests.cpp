// The managed 2D physics records on the engine: scripts on a falling crate and its floor hearing the
// 2D collision through the real fixed step with the Collision2D seen from each side, a script hearing
// a 2D trigger with the other collider, and the record's index errors.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ClassRows.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace enginetests
{
namespace
{
// The value is never read; initialising it is what adds the assembly, before any test runs.
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kPhysics2DModuleFileName);
} // namespace

// Counts the messages it gets and keeps the last argument, so a test can step the simulation first
// and inspect the result afterwards.
struct ContactListener2D : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ContactListener2D, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/Tests/ContactListener2D.members.inc"
};
inline void ContactListener2D::OnCollisionEnter2D(RazezAraruz::Collision2D* collision)
{
    ++enters;
    // Keeps the record past the handler's return; the tests read its getters only once the step is
    // over.
    lastCollision = collision;
}
// Overwrites the same field as the enter handler, so what the enter delivered must be read before
// an exit can arrive.
inline void ContactListener2D::OnCollisionExit2D(RazezAraruz::Collision2D* collision)
{
    ++exits;
    lastCollision = collision;
}
// Receives the other collider itself; there is no Collision2D record, and so no contact points,
// for a trigger.
inline void ContactListener2D::OnTriggerEnter2D(RazezAraruz::Collider2D* other)
{
    ++triggers;
    lastTrigger = other;
}

#define SCRIPTING_MEMBERS_DEFINE ContactListener2D
#include "Managed/RazezAraruz.Physics2DModule/Tests/ContactListener2D.members.inc"

// A managed class derived from Rigidbody2D, to wrap a native body with.
struct DerivedBody2D : RazezAraruz::Rigidbody2D
{
    // Adds no members: only its class matters, being derived from Rigidbody2D and not equal to it.
    SCRIPTING_OBJECT(DerivedBody2D, RazezAraruz::Rigidbody2D)
};
} // namespace enginetests

SCRIPTING_CLASS(enginetests::DerivedBody2D, "ExportFixture", "DerivedBody2D",
                enginetests::kExportTestAssembly)
{
}

SCRIPTING_CLASS(enginetests::ContactListener2D, "ExportFixture", "ContactListener2D",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/Tests/ContactListener2D.members.inc"
}

namespace enginetests
{
namespace
{
using RazezAraruz::Collision2D;
using RazezAraruz::ContactPoint2D;

// Gives each test a running 2D module with default settings, and helpers to build boxes, attach
// listeners and compare native components with managed results.
class Physics2DScriptTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // looked for here before going on.
        if (HasFatalFailure())
            return;
        ASSERT_NE(GetPhysicsManager2DInstance(), nullptr) << "the 2D module creates its manager at start";
        settings = NewManagerObject<Physics2DSettings>();
        ASSERT_NE(settings, nullptr);
        // Defaults are filled in first, then the settings are put into the manager context, and
        // only then are they awakened.
        settings->Reset();
        SetManagerInContext(kManagerPhysics2DSettings, settings);
        settings->AwakeFromLoad(kAwakeFromCode);
    }

    // Without a body the box is a collider alone, as the floor, wall and zone are. The collider is
    // added before the body.
    GameObject* NewBox(const char* name, const Vector3f& position, const Vector2f& size, bool body)
    {
        GameObject* gameObject = NewGameObject(name);
        static_cast<Transform*>(GameObjectGetTransform(*gameObject))->SetPosition(position);
        core::string error;
        auto* box = static_cast<BoxCollider2D*>(AddComponentByName(*gameObject, "BoxCollider2D", &error));
        // EXPECT and not ASSERT, since the fatal form returns without a value and cannot be used
        // in a function that returns one. Hence the separate null test below.
        EXPECT_NE(box, nullptr) << error.c_str();
        if (box != nullptr)
            box->SetSize(size);
        if (body)
        {
            EXPECT_NE(AddComponentByName(*gameObject, "Rigidbody2D", &error), nullptr) << error.c_str();
        }
        return gameObject;
    }

    // Returns the managed object of the new script, as the counters live there and not in the
    // native component.
    ContactListener2D* Listen(GameObject& gameObject)
    {
        return static_cast<ContactListener2D*>(
            ManagedObjectForNative(AddScript(gameObject, ContactListener2D::ManagedClass())));
    }

    // The managed getters return wrappers while component lookups return native objects, so
    // comparisons go through this.
    static ScriptingObjectPtr Wrapper(Object* object) { return ManagedObjectForNative(object); }

    Physics2DSettings* settings = nullptr;
};

// T is a native component class such as BoxCollider2D; the managed classes of the same names stay
// qualified with their namespace in these tests.
template <class T>
T* Get(const GameObject& gameObject)
{
    return static_cast<T*>(GameObjectQueryComponent(gameObject, T::GetClassRuntimeType()));
}

TEST_F(Physics2DScriptTest, ScriptsOnBothSidesHearAFallingCrateLandInTwoD)
{
    // The crate's underside starts at 1.5 - 0.5 = 1.0 and the floor's top face is at 0.5, so there
    // is a gap of 0.5 to fall through before they touch.
    GameObject* crate = NewBox("Crate", Vector3f(0, 1.5f, 0), Vector2f(1, 1), true);
    GameObject* floor = NewBox("Floor", Vector3f(0, 0, 0), Vector2f(10, 1), false);
    ContactListener2D* atCrate = Listen(*crate);
    ContactListener2D* atFloor = Listen(*floor);
    ASSERT_NE(atCrate, nullptr);
    ASSERT_NE(atFloor, nullptr);
    PhysicsManager2D& manager = *GetPhysicsManager2DInstance();
    int steps = 0;
    // Stops at the first enter message; 150 steps of 0.02 give it at most 3 simulated seconds.
    for (; steps < 150 && atCrate->enters == 0; ++steps)
        ASSERT_TRUE(manager.Simulate(0.02f));
    ASSERT_EQ(atCrate->enters, 1) << "after " << steps << " steps";
    EXPECT_EQ(atFloor->enters, 1);
    Collision2D* crateSide = atCrate->lastCollision;
    Collision2D* floorSide = atFloor->lastCollision;
    ASSERT_NE(crateSide, nullptr);
    ASSERT_NE(floorSide, nullptr);
    // Each side names the other collider first; the floor has no body.
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(crateSide->get_collider()),
              Wrapper(Get<BoxCollider2D>(*floor)));
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(crateSide->get_otherCollider()),
              Wrapper(Get<BoxCollider2D>(*crate)));
    // The floor's box was made without a body, so the crate's record has no other body to name.
    EXPECT_EQ(crateSide->get_rigidbody(), nullptr);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(crateSide->get_otherRigidbody()),
              Wrapper(Get<Rigidbody2D>(*crate)));
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(floorSide->get_rigidbody()), Wrapper(Get<Rigidbody2D>(*crate)));
    EXPECT_TRUE(crateSide->get_enabled());
    // The other body's velocity minus the receiver's: the floor sees the crate come down.
    EXPECT_LT(floorSide->get_relativeVelocity().y, 0.0f);
    // Compared exactly, not within a tolerance: each side's value is the other's with the sign
    // changed.
    EXPECT_EQ(crateSide->get_relativeVelocity().y, -floorSide->get_relativeVelocity().y);
    // The crate's flat bottom rests on the flat floor, which gives two points, the same number on
    // both sides.
    ASSERT_EQ(crateSide->get_contactCount(), 2);
    ASSERT_EQ(floorSide->get_contactCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        // Index i means the same physical point in both records, which the comparison of x below
        // depends on.
        const ContactPoint2D mine = crateSide->GetContact(i);
        const ContactPoint2D theirs = floorSide->GetContact(i);
        EXPECT_GT(mine.get_normal().y, 0.9f) << "from the floor up towards the crate";
        EXPECT_EQ(mine.get_normal().y, -theirs.get_normal().y);
        EXPECT_EQ(mine.get_point().x, theirs.get_point().x);
        // The floor is 1 high and centred on 0, so its top face lies at 0.5; the tolerance leaves
        // room for slight overlap.
        EXPECT_LT(std::fabs(mine.get_point().y - 0.5f), 0.1f) << "on the floor's top face";
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(mine.get_collider()), Wrapper(Get<BoxCollider2D>(*floor)));
    }
    // Lifted clear, both sides hear the exit.
    Get<Rigidbody2D>(*crate)->GetBody()->SetPose(Solver2D::b2Vector2{0.0f, 9.0f}, 0.0f);
    // The crate was moved to a height of 9, far too high to land again within 0.06 seconds, so
    // exactly one exit per side is expected.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(manager.Simulate(0.02f));
    EXPECT_EQ(atCrate->exits, 1);
    EXPECT_EQ(atFloor->exits, 1);
}

TEST_F(Physics2DScriptTest, ATriggerHandsTheScriptTheOtherCollider)
{
    // The crate spans 0.1 to 1.1 in height and the zone -0.5 to 0.5, so they overlap by 0.4 from
    // the start and no fall is needed.
    GameObject* crate = NewBox("Crate", Vector3f(0, 0.6f, 0), Vector2f(1, 1), true);
    GameObject* zone = NewBox("Zone", Vector3f(0, 0, 0), Vector2f(4, 1), false);
    Get<BoxCollider2D>(*zone)->SetIsTrigger(true);
    ContactListener2D* atZone = Listen(*zone);
    ASSERT_NE(atZone, nullptr);
    ASSERT_TRUE(GetPhysicsManager2DInstance()->Simulate(0.02f));
    // A second step with the overlap still there shows that the enter message is not repeated.
    ASSERT_TRUE(GetPhysicsManager2DInstance()->Simulate(0.02f));
    EXPECT_EQ(atZone->triggers, 1);
    // A trigger contact must not also arrive as a collision.
    EXPECT_EQ(atZone->enters, 0);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(atZone->lastTrigger), Wrapper(Get<BoxCollider2D>(*crate)));
}

// A record's collider is any collider; its body only an object whose class is exactly Rigidbody2D;
// its game object the body's, else the collider's, and without either a NullReferenceException.
TEST_F(Physics2DScriptTest, ARecordsBodyIsOfTheExactClassAndItsObjectFollowsTheBody)
{
    GameObject* crate = NewBox("Crate", Vector3f(0, 0, 0), Vector2f(1, 1), true);
    GameObject* wall = NewBox("Wall", Vector3f(5, 0, 0), Vector2f(1, 1), false);
    // A body wrapped in the derived class before anything else wraps it.
    GameObject* odd = NewBox("Odd", Vector3f(9, 0, 0), Vector2f(1, 1), true);
    Rigidbody2D* oddBody = Get<Rigidbody2D>(*odd);
    ASSERT_NE(oddBody, nullptr);
    // Made before any other call asks for this body's wrapper, so that later lookups of its ID
    // find the derived object.
    ScriptingObjectPtr derived = NewManagedWrapperObject(DerivedBody2D::ManagedClass(), oddBody);
    ASSERT_NE(derived, nullptr);
    // Checks the setup itself: if the lookup gave a plain Rigidbody2D, the derived class case
    // below would prove nothing.
    ASSERT_EQ(scripting::ObjectGetClass(static_cast<scripting::Object*>(Wrapper(oddBody))),
              DerivedBody2D::ManagedClass());

    // Builds a record by hand with only the two IDs the getters under test read, so no simulation
    // step is needed.
    auto record = [](int32_t colliderID, int32_t bodyID)
    {
        auto* collision = static_cast<Collision2D*>(scripting::ObjectNew(Collision2D::ManagedClass()));
        collision->m_Collider = colliderID;
        collision->m_Rigidbody = bodyID;
        return collision;
    };
    const int32_t crateBox = Get<BoxCollider2D>(*crate)->GetInstanceID();
    const int32_t crateBody = Get<Rigidbody2D>(*crate)->GetInstanceID();
    const int32_t wallBox = Get<BoxCollider2D>(*wall)->GetInstanceID();
    const ScriptingObjectPtr crateObject = Wrapper(crate);
    const ScriptingObjectPtr wallObject = Wrapper(wall);
    // A null expectedObject means that get_gameObject must raise, not that it should return null.
    struct Case
    {
        const char* what;
        int32_t collider, body;
        ScriptingObjectPtr expectedCollider, expectedBody, expectedObject;
    };
    // The mixed cases give IDs of live objects of the wrong kind. The crate's box in the body's
    // place yields no body, so the wall's object is used; the crate's body in the collider's place
    // yields no collider, and with body ID 0 nothing is left.
    const Case cases[] = {
        {"a collider and its body", crateBox, crateBody, Wrapper(Get<BoxCollider2D>(*crate)),
         Wrapper(Get<Rigidbody2D>(*crate)), crateObject},
        {"a collider without a body", wallBox, 0, Wrapper(Get<BoxCollider2D>(*wall)), nullptr, wallObject},
        {"the body wins the game object", wallBox, crateBody, Wrapper(Get<BoxCollider2D>(*wall)),
         Wrapper(Get<Rigidbody2D>(*crate)), crateObject},
        {"a body of a derived class", wallBox, oddBody->GetInstanceID(), Wrapper(Get<BoxCollider2D>(*wall)),
         nullptr, wallObject},
        {"a collider in the body's place", wallBox, crateBox, Wrapper(Get<BoxCollider2D>(*wall)), nullptr,
         wallObject},
        {"a body in the collider's place", crateBody, 0, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Collision2D* collision = record(c.collider, c.body);
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(collision->get_collider()), c.expectedCollider);
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(collision->get_rigidbody()), c.expectedBody);
        if (c.expectedObject != nullptr)
        {
            EXPECT_EQ(static_cast<ScriptingObjectPtr>(collision->get_gameObject()), c.expectedObject);
        }
        else
        {
            // The result is discarded, as only the exception matters; the lambda lets CatchManaged
            // make the call.
            EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)collision->get_gameObject(); })),
                      "System.NullReferenceException");
        }
    }

    // A parameterless Rigidbody2D is only the engine object's construction: no native body.
    auto* bare = static_cast<RazezAraruz::Rigidbody2D*>(
        scripting::ObjectNewConstructed(RazezAraruz::Rigidbody2D::ManagedClass(), nullptr));
    ASSERT_NE(bare, nullptr);
    // The constructor has run, yet the wrapper has no native counterpart.
    EXPECT_EQ(NativePtrFromManagedObject(bare), nullptr);
}

// The 2D module's rows of the engine class table, as the engine's start-up registered them.
TEST_F(Physics2DScriptTest, TheModulesClassesAreRegisteredUnderTheirIDs)
{
    const ClassRow rows[] = {
        {19, "Physics2DSettings", "GlobalGameManager", "Physics2D", false, false},
        {50, "Rigidbody2D", "Component", "Physics2D", false, true},
        {53, "Collider2D", "Behaviour", "Physics2D", true, false},
        {60, "PolygonCollider2D", "Collider2D", "Physics2D", false, true},
        {61, "BoxCollider2D", "Collider2D", "Physics2D", false, true},
        {62, "PhysicsMaterial2D", "NamedObject", "Physics2D", false, false},
        {66, "CompositeCollider2D", "Collider2D", "Physics2D", false, false},
        {100007, "Collision2D", nullptr, "undefined", false, false},
        {100010, "Polygon2D", nullptr, "undefined", false, false},
    };
    // The count is taken from the array, so a row added above is checked without another change.
    ExpectClassRows(rows, std::size(rows));
}
} // namespace
} // namespace enginetests
