// The 2D contact pairs and their messages: enter, stay and exit over steps, a touch that begins and
// ends between two passes, a pair that separates and touches again, trigger pairs of static
// colliders, one message per game object, the mirrored collision record, the 32-contact limit, the
// callbacks on disable, a rebuild without exit and enter, the record pool, the single and parallel
// passes sending the same messages, and the contacts filtered and mixed again after a layer or
// material change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr float kDt = 1.0f / 60.0f;

// "<receiver> <message> <other>" per message heard, in order.
std::vector<std::string>& Heard()
{
    // Static because the message callbacks are free functions with no access to the fixture. It
    // outlives a test, so the fixture empties it.
    static std::vector<std::string> heard;
    return heard;
}

// The collision records in the order they were heard. Triggers add nothing here, so an index
// matches the one in Heard only while a test has no triggers.
std::vector<ScriptingCollision2D>& HeardRecords()
{
    static std::vector<ScriptingCollision2D> records;
    return records;
}

class ContactProbe2D : public Component
{
    DECLARE_OBJECT_CLASS(ContactProbe2D, Component)
public:
    ContactProbe2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    uint32_t GetMessageMask() override
    {
        // Built from the ids at run time. An id below zero or beyond the mask's width is skipped,
        // since shifting by such a count would be undefined. The mask lists the collision messages
        // alone; the trigger messages reach the probe without being in it.
        uint32_t mask = 0;
        for (const MessageIdentifier* m : {&kOnCollisionEnter2D, &kOnCollisionExit2D, &kOnCollisionStay2D})
            if (m->messageID >= 0 && m->messageID < kMessageMaskBitCount)
                mask |= 1u << m->messageID;
        return mask;
    }
};

IMPLEMENT_OBJECT_CLASS(ContactProbe2D, 90152, "", kObjectClassNone)

std::string NameOf(const Object* object)
{
    return object != nullptr ? object->GetName() : "null";
}

std::string ShortName(int32_t id)
{
    // An id outside the six gives "?", so an unexpected message still appears in the list and in a
    // failed comparison.
    return id == kOnCollisionEnter2D.messageID  ? "CollisionEnter"
           : id == kOnCollisionExit2D.messageID ? "CollisionExit"
           : id == kOnCollisionStay2D.messageID ? "CollisionStay"
           : id == kOnTriggerEnter2D.messageID  ? "TriggerEnter"
           : id == kOnTriggerExit2D.messageID   ? "TriggerExit"
           : id == kOnTriggerStay2D.messageID   ? "TriggerStay"
                                                : "?";
}

void OnTrigger(Object* receiver, int32_t id, MessageData& data)
{
    // The receiver is the probe, and the message data carries the other side's component. Both are
    // turned into the names of their game objects.
    const Component* self = static_cast<Component*>(receiver);
    Heard().push_back(NameOf(self->GetGameObjectPtr()) + " " + ShortName(id) + " " +
                      NameOf(static_cast<Component*>(data.GetObject())->GetGameObjectPtr()));
}

void OnCollision(Object* receiver, int32_t id, MessageData& data)
{
    // For a collision the data points at the contact pair, with the collider being notified marked
    // as its receiver.
    const auto* snapshot = reinterpret_cast<const CollisionPair2D*>(data.data);
    ScriptingCollision2D record;
    BuildCollision2DRecord(*snapshot, record);
    // Kept by value, because a pair that exits is removed from the manager while the test still
    // wants to read what was sent.
    HeardRecords().push_back(record);
    const Component* self = static_cast<Component*>(receiver);
    // The pair stores its sides as A and B whoever is being notified, so the other one is
    // whichever is not the receiver.
    const Collider2D* other =
        snapshot->receiver == snapshot->colliderA ? snapshot->colliderB : snapshot->colliderA;
    Heard().push_back(NameOf(self->GetGameObjectPtr()) + " " + ShortName(id) + " " +
                      NameOf(other->GetGameObjectPtr()));
}

template <class T>
T* ComponentOf(Transform& transform)
{
    // The cast relies on the query matching the requested type.
    return static_cast<T*>(GameObjectQueryComponent(transform.GetGameObject(), T::GetClassRuntimeType()));
}

size_t CountOf(const std::string& entry)
{
    // Compares whole entries, so "c1 CollisionExit floor" does not count one from "c10".
    return size_t(std::count(Heard().begin(), Heard().end(), entry));
}

// A row of `count` unit boxes along x, each its own shape.
class RowCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(RowCollider2D, Collider2D)
public:
    RowCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    bool CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>& out, const ColliderMatrix2D& matrix) override
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // Centres the row on the origin: with 40 boxes the first spans -20 to -19 and the last
            // 19 to 20.
            const float x = float(i) - 0.5f * float(count);
            const Solver2D::b2Vector2 corners[4] = {matrix.Apply(x, -0.5f), matrix.Apply(x + 1.0f, -0.5f),
                                                    matrix.Apply(x + 1.0f, 0.5f), matrix.Apply(x, 0.5f)};
            Solver2D::b2PolygonShape shape;
            shape.SetFromPoints(corners, 4);
            out.push_back(shape);
        }
        // False tells the caller that there are no shapes, which happens when the count is zero or
        // less.
        return count > 0;
    }
    // More than the 32 contacts that a pair keeps. The value is in place before the collider
    // awakes, so the shapes built then already number 40.
    int32_t count = 40;
};

IMPLEMENT_OBJECT_CLASS(RowCollider2D, 90153, "", kObjectClassNone)
} // namespace

class Contacts2DTest : public Physics2DTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(ContactProbe2D::RegisterClass("Core"));
        ASSERT_TRUE(RowCollider2D::RegisterClass("Physics2D"));
    }
    void RegisterTestMessages(MessageHandler& messages) override
    {
        // Triggers and collisions have separate handlers because their data differs: a component
        // for the first, a contact pair for the second.
        for (const MessageIdentifier* m : {&kOnTriggerEnter2D, &kOnTriggerExit2D, &kOnTriggerStay2D})
            RegisterMessageCallback(messages, ContactProbe2D::GetClassRuntimeType(), *m, &OnTrigger, nullptr);
        for (const MessageIdentifier* m : {&kOnCollisionEnter2D, &kOnCollisionExit2D, &kOnCollisionStay2D})
            RegisterMessageCallback(messages, ContactProbe2D::GetClassRuntimeType(), *m, &OnCollision,
                                    nullptr);
    }
    void SetUp() override
    {
        Physics2DTest::SetUp();
        // Drops what the setup may have produced, so each test starts counting from nothing.
        Heard().clear();
        HeardRecords().clear();
    }
    void TearDown() override
    {
        // Tearing down disables the colliders, which may still send exits.
        Physics2DTest::TearDown();
        // Swapping with an empty vector also gives back the storage, which clear would keep. This
        // has to follow the base TearDown, as exits sent there still append to the lists.
        std::vector<std::string>().swap(Heard());
        std::vector<ScriptingCollision2D>().swap(HeardRecords());
    }

    // A game object with a probe and a box.
    Transform* Probed(const char* name, const Vector3f& position, const Vector2f& size)
    {
        Transform* t = MakeObject(name, position);
        Add<ContactProbe2D>(*t);
        // Overwrites the member, which always names the latest box. A test that needs an earlier
        // one must copy it before the next call.
        box = AddBox(*t, size);
        return t;
    }
    Rigidbody2D* Body(Transform& t)
    {
        Rigidbody2D* body = Add<Rigidbody2D>(t);
        return body;
    }
    void Steps(int n)
    {
        // Simulate moves the world and then sends the messages of that step. At this step length
        // 30 calls are half a second.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(Manager().Simulate(kDt));
    }
    // One world step without the pass that sends messages.
    void BareStep() { Manager().GetWorld()->Step(kDt, 8, 3); }

    BoxCollider2D* box = nullptr;
};

TEST_F(Contacts2DTest, ACrateLandingEntersStaysWhileAwakeAndExitsWhenLifted)
{
    Transform* floor = Probed("floor", Vector3f(0, 0, 0), Vector2f(10, 1));
    // The floor's top is at 0.5 and the crate's underside at 0.7. Falling 0.2 takes about 0.2
    // seconds, some 12 steps, so 30 leave time both to land and to stay.
    Transform* crate = Probed("crate", Vector3f(0, 1.2f, 0), Vector2f(1, 1));
    Rigidbody2D* body = Body(*crate);
    Steps(30);
    // The crate's collider and rigidbody share a game object: one message each, not two.
    EXPECT_EQ(CountOf("floor CollisionEnter crate"), 1u);
    EXPECT_EQ(CountOf("crate CollisionEnter floor"), 1u);
    EXPECT_GT(CountOf("crate CollisionStay floor"), 0u);
    // A stay goes to both sides in the same pass, so the counts cannot drift apart.
    EXPECT_EQ(CountOf("crate CollisionStay floor"), CountOf("floor CollisionStay crate"));
    ASSERT_EQ(Manager().GetContactPairs().pairs.size(), 1u);
    const CollisionPair2D& pair = *Manager().GetContactPairs().pairs[0];
    EXPECT_EQ(pair.state, int32_t(CollisionPairState2D::kStay));
    EXPECT_EQ(pair.contactCount, 1);
    // A flat face on a flat face is a single contact with a point at either end.
    EXPECT_EQ(pair.contacts[0].pointCount, 2);
    // Lift it clear: the next steps end the contact and the pair exits once.
    body->GetBody()->SetPose(Solver2D::b2Vector2{0.0f, 5.0f}, 0.0f);
    Steps(2);
    EXPECT_EQ(CountOf("floor CollisionExit crate"), 1u);
    EXPECT_EQ(CountOf("crate CollisionExit floor"), 1u);
    EXPECT_TRUE(Manager().GetContactPairs().pairs.empty());
    (void)floor;
}

TEST_F(Contacts2DTest, ATouchThatBeginsAndEndsBetweenPassesSendsEnterWithPointsThenExit)
{
    Probed("floor", Vector3f(0, 0, 0), Vector2f(10, 1));
    // The underside at 0.45 already reaches below the floor's top at 0.5, so the touch begins in
    // the first step with no fall to wait for.
    Transform* crate = Probed("crate", Vector3f(0, 0.95f, 0), Vector2f(1, 1));
    Rigidbody2D* body = Body(*crate);
    BareStep();
    ASSERT_EQ(Manager().GetContactPairs().pairs.size(), 1u);
    // The pair is recorded by the step itself, but its enter is still pending since no pass has
    // run.
    EXPECT_EQ(Manager().GetContactPairs().pairs[0]->state, int32_t(CollisionPairState2D::kEnter));
    body->GetBody()->SetPose(Solver2D::b2Vector2{0.0f, 6.0f}, 0.0f);
    BareStep();
    // The unsent enter is not lost when the touch ends: the state remembers both, for the pass to
    // send one after the other.
    EXPECT_EQ(Manager().GetContactPairs().pairs[0]->state, int32_t(CollisionPairState2D::kEnterAndExit));
    // Run by hand, to deliver in one go what the two bare steps gathered.
    Manager().ProcessContacts(nullptr, true);
    // Both sides hear the enter, then both hear the exit (the sides in the pair's key order).
    ASSERT_EQ(Heard().size(), 4u);
    // The order of the two sides is left open, so each half is sorted on its own. Enter before
    // exit is still enforced by which half an entry falls in.
    std::vector<std::string> enters(Heard().begin(), Heard().begin() + 2);
    std::vector<std::string> exits(Heard().begin() + 2, Heard().end());
    std::sort(enters.begin(), enters.end());
    std::sort(exits.begin(), exits.end());
    EXPECT_EQ(enters, (std::vector<std::string>{"crate CollisionEnter floor", "floor CollisionEnter crate"}));
    EXPECT_EQ(exits, (std::vector<std::string>{"crate CollisionExit floor", "floor CollisionExit crate"}));
    ASSERT_EQ(HeardRecords().size(), 4u);
    EXPECT_GT(HeardRecords()[0].contactCount, 0); // the enter still carries the points
    // Entries 2 and 3 are the exits, which have no points left to report.
    EXPECT_EQ(HeardRecords()[2].contactCount, 0);
    EXPECT_TRUE(Manager().GetContactPairs().pairs.empty());
}

TEST_F(Contacts2DTest, APairThatSeparatesAndTouchesAgainBeforeThePassSendsNeitherExitNorEnter)
{
    Probed("floor", Vector3f(0, 0, 0), Vector2f(10, 1));
    Transform* crate = Probed("crate", Vector3f(0, 0.95f, 0), Vector2f(1, 1));
    Rigidbody2D* body = Body(*crate);
    // A full step this time, so the enter is delivered and the pair is settled before it gets
    // separated.
    Steps(1);
    ASSERT_EQ(CountOf("crate CollisionEnter floor"), 1u);
    // From here on the list shows only what the later pass sends.
    Heard().clear();
    body->GetBody()->SetPose(Solver2D::b2Vector2{0.0f, 6.0f}, 0.0f);
    BareStep();
    // The exit is pending, not sent, which is what still allows the pair to take it back.
    EXPECT_EQ(Manager().GetContactPairs().pairs[0]->state, int32_t(CollisionPairState2D::kExit));
    body->GetBody()->SetPose(Solver2D::b2Vector2{0.0f, 0.95f}, 0.0f);
    // The first step finds the pair again, the second makes it touch.
    BareStep();
    BareStep();
    // The receivers have heard an enter and no exit, so for them the touch never stopped: the
    // pending exit turns back into a stay.
    EXPECT_EQ(Manager().GetContactPairs().pairs[0]->state, int32_t(CollisionPairState2D::kStay));
    Manager().ProcessContacts(nullptr, true);
    EXPECT_EQ(CountOf("crate CollisionExit floor"), 0u);
    EXPECT_EQ(CountOf("crate CollisionEnter floor"), 0u);
    EXPECT_EQ(CountOf("crate CollisionStay floor"), 1u);
}

TEST_F(Contacts2DTest, PairsWithoutAnAwakeRigidbodyGetNoStay)
{
    struct Case
    {
        const char* name;
        // When set, the second object is a trigger with a kinematic body; otherwise it is a solid
        // box with a dynamic one. The first object has no rigidbody in either case.
        bool triggerWithoutBodies;
    };
    for (const Case& c : {Case{"kinematic trigger", true}, Case{"dynamic body", false}})
    {
        SCOPED_TRACE(c.name);
        Heard().clear();
        // The objects of the first case exist until TearDown, so the second case is set up 40
        // units away from them.
        const float x = c.triggerWithoutBodies ? 0.0f : 40.0f;
        Transform* a = Probed("a", Vector3f(x, 0, 0), Vector2f(10, 1));
        BoxCollider2D* first = box;
        // At 0.2 the trigger lies inside the other box. At 1.0 the solid box has its underside
        // exactly on the top at 0.5.
        Transform* b = Probed("b", Vector3f(x, c.triggerWithoutBodies ? 0.2f : 1.0f, 0), Vector2f(1, 1));
        BoxCollider2D* second = box;
        // The floor has no rigidbody: once the other side's body sleeps, no stay goes out.
        Rigidbody2D* body = Body(*b);
        if (c.triggerWithoutBodies)
        {
            second->SetIsTrigger(true);
            body->SetBodyType(int32_t(RigidbodyType2D::kKinematic));
        }
        // About 6.7 seconds, enough for the body to come to rest and fall asleep, as the next
        // check confirms.
        Steps(400);
        ASSERT_TRUE(body->IsSleeping());
        const std::string enter = c.triggerWithoutBodies ? "a TriggerEnter b" : "a CollisionEnter b";
        const std::string stay = c.triggerWithoutBodies ? "a TriggerStay b" : "a CollisionStay b";
        EXPECT_EQ(CountOf(enter), 1u);
        const size_t stays = CountOf(stay);
        EXPECT_GT(stays, 0u);
        // A count close to 400 would mean that stays kept going out after the body had fallen
        // asleep.
        EXPECT_LT(stays, 390u);
        Steps(5);
        // Five more steps with the body asleep add nothing, though the boxes still touch.
        EXPECT_EQ(CountOf(stay), stays);
        // Keeps this case's boxes from sending further messages into the counts of the next.
        second->SetEnabled(false);
        first->SetEnabled(false);
        (void)a;
    }
}

TEST_F(Contacts2DTest, TheOtherSidesRecordExchangesTheSidesAndNegatesNormalAndVelocity)
{
    Probed("floor", Vector3f(0, 0, 0), Vector2f(10, 1));
    Transform* crate = Probed("crate", Vector3f(0, 1.5f, 0), Vector2f(1, 1));
    // Moving sideways as well as down gives the relative velocity two components to compare.
    Body(*crate)->GetBody()->linearVelocity = Solver2D::b2Vector2{1.0f, -3.0f};
    // Stops as soon as both sides have reported, so the first two records belong to one enter. The
    // limit ends the loop if nothing lands, and the assertion after it reports that.
    for (int i = 0; i < 40 && HeardRecords().size() < 2; ++i)
        Steps(1);
    ASSERT_GE(HeardRecords().size(), 2u);
    // References into the vector: stepping again could add records, move the storage and leave
    // them dangling.
    const ScriptingCollision2D& first = HeardRecords()[0];
    const ScriptingCollision2D& second = HeardRecords()[1];
    EXPECT_EQ(first.collider, second.otherCollider);
    EXPECT_EQ(first.otherCollider, second.collider);
    EXPECT_EQ(first.rigidbody, second.otherRigidbody);
    EXPECT_EQ(first.otherRigidbody, second.rigidbody);
    // Compares two booleans, so it holds only when exactly one side has no rigidbody, stored as id
    // 0.
    EXPECT_NE(first.rigidbody == 0, first.otherRigidbody == 0); // the floor has none
    ASSERT_EQ(first.contactCount, second.contactCount);
    ASSERT_GT(first.contactCount, 0);
    EXPECT_FLOAT_EQ(first.relativeVelocity[0], -second.relativeVelocity[0]);
    EXPECT_FLOAT_EQ(first.relativeVelocity[1], -second.relativeVelocity[1]);
    for (int32_t i = 0; i < first.contactCount; ++i)
    {
        // The points are the same for both receivers; only the direction of the normal depends on
        // the side.
        EXPECT_FLOAT_EQ(first.contacts[i].point[0], second.contacts[i].point[0]);
        EXPECT_FLOAT_EQ(first.contacts[i].point[1], second.contacts[i].point[1]);
        EXPECT_FLOAT_EQ(first.contacts[i].normal[0], -second.contacts[i].normal[0]);
        EXPECT_FLOAT_EQ(first.contacts[i].normal[1], -second.contacts[i].normal[1]);
        EXPECT_EQ(first.contacts[i].collider, first.otherCollider);
    }
    // The normal points from the other collider towards the receiver: up for the crate.
    const bool crateFirst = first.rigidbody != 0;
    const ScriptingCollision2D& crateSide = crateFirst ? first : second;
    EXPECT_GT(crateSide.contacts[0].normal[1], 0.9f);
    // The floor's body (none) minus the falling crate's: the floor sees the crate coming down.
    const ScriptingCollision2D& floorSide = crateFirst ? second : first;
    EXPECT_LT(floorSide.relativeVelocity[1], 0.0f);
    EXPECT_EQ(crateSide.reserved, 0);
}

TEST_F(Contacts2DTest, APairKeepsAtMostThirtyTwoContactsAndSixtyFourPoints)
{
    Transform* ground = MakeObject("row", Vector3f(0, 0, 0));
    Add<ContactProbe2D>(*ground);
    RowCollider2D* row = Add<RowCollider2D>(*ground);
    ASSERT_EQ(row->GetShapes().size(), 40u);
    // The plank spans -22 to 22 over a row from -20 to 20, with its underside at 0.49 against a
    // top at 0.5, so it touches all 40 boxes at once.
    Transform* plank = Probed("plank", Vector3f(0, 0.99f, 0), Vector2f(44, 1));
    Body(*plank);
    Steps(1);
    ASSERT_EQ(Manager().GetContactPairs().pairs.size(), 1u);
    const CollisionPair2D& pair = *Manager().GetContactPairs().pairs[0];
    // Eight of the 40 contacts find no room in the pair. They are not counted as touching either,
    // since their ends would otherwise have to be matched.
    EXPECT_EQ(pair.contactCount, kMaxPairContacts2D);
    EXPECT_EQ(pair.touchingCount, kMaxPairContacts2D);
    ASSERT_FALSE(HeardRecords().empty());
    // 32 contacts with two points each fill the record's 64 points.
    EXPECT_EQ(HeardRecords()[0].contactCount, kMaxCollision2DPoints);
    // The uncounted contacts' ends change nothing: lifting the plank exits once.
    ComponentOf<Rigidbody2D>(*plank)->GetBody()->SetPose(Solver2D::b2Vector2{0, 5}, 0);
    Steps(1);
    // If the ends of the eight surplus contacts lowered the touching count, the pair could reach
    // zero early or drop below it.
    EXPECT_EQ(CountOf("row CollisionExit plank"), 1u);
    EXPECT_TRUE(Manager().GetContactPairs().pairs.empty());
}

TEST_F(Contacts2DTest, DisablingAColliderSendsItsExitsOnlyWithCallbacksOnDisable)
{
    for (bool callbacks : {true, false})
    {
        SCOPED_TRACE(callbacks ? "callbacks on disable" : "silent");
        Heard().clear();
        settings->m_CallbacksOnDisable = callbacks;
        const float x = callbacks ? 0.0f : 40.0f;
        Probed("floor", Vector3f(x, 0, 0), Vector2f(10, 1));
        Transform* crate = Probed("crate", Vector3f(x, 0.95f, 0), Vector2f(1, 1));
        // Taken now, while the member still names the crate's box and not the floor's.
        BoxCollider2D* crateBox = box;
        Body(*crate);
        Steps(2);
        ASSERT_EQ(CountOf("crate CollisionEnter floor"), 1u);
        crateBox->SetEnabled(false);
        // Checked without a step in between: the exits go out from within the disabling call, not
        // from the next pass.
        EXPECT_EQ(CountOf("floor CollisionExit crate"), callbacks ? 1u : 0u);
        EXPECT_EQ(CountOf("crate CollisionExit floor"), callbacks ? 1u : 0u);
        // The pair is removed in both modes; the setting decides only whether anyone is told.
        EXPECT_TRUE(Manager().GetContactPairs().pairs.empty());
        Steps(1);
        // A further step must neither send the exit a second time nor deliver a silenced one late.
        EXPECT_EQ(CountOf("floor CollisionExit crate"), callbacks ? 1u : 0u);
    }
}

TEST_F(Contacts2DTest, ARebuildWhileTouchingSendsNoExitAndEnter)
{
    Probed("floor", Vector3f(0, 0, 0), Vector2f(10, 1));
    Probed("crate", Vector3f(0, 0.95f, 0), Vector2f(1, 1));
    BoxCollider2D* crateBox = box;
    Body(*crateBox->GetTransformPtr());
    Steps(2);
    ASSERT_EQ(CountOf("crate CollisionEnter floor"), 1u);
    // The pair's contacts were switched off (as a pre-solve consumer may do): the rebuilt shapes'
    // contacts take that state from the held record instead of starting enabled.
    ASSERT_EQ(Manager().GetContactPairs().pairs.size(), 1u);
    Manager().GetContactPairs().pairs[0]->enabled = 0;
    // A new size replaces the shapes and with them their contacts, while the pair's record is held
    // for the new ones to take over.
    crateBox->SetSize(Vector2f(1.2f, 1.0f));
    Steps(1);
    ASSERT_EQ(Manager().GetContactPairs().pairs.size(), 1u);
    // Had the pair been made afresh, it would read as enabled again.
    EXPECT_EQ(Manager().GetContactPairs().pairs[0]->enabled, 0);
    ASSERT_FALSE(HeardRecords().empty());
    EXPECT_EQ(HeardRecords().back().enabled, 0);
    // Lifts the flag that keeps the new contact switched off, so the following steps run with an
    // ordinary contact.
    Manager().GetContactPairs().pairs[0]->contacts[0].contact->flags &=
        ~uint32_t(Solver2D::kContactHeldDisabled);
    Steps(2);
    EXPECT_EQ(CountOf("crate CollisionEnter floor"), 1u);
    EXPECT_EQ(CountOf("crate CollisionExit floor"), 0u);
    ASSERT_EQ(Manager().GetContactPairs().pairs.size(), 1u);
    // The new contact has taken the record over, so it no longer waits for one.
    EXPECT_EQ(Manager().GetContactPairs().pairs[0]->held, 0);
    EXPECT_EQ(CountOf("crate CollisionStay floor"), CountOf("floor CollisionStay crate"));
    // Five steps have run and the first one sent the enter, which leaves four for stays; asking
    // for three leaves room for one step without.
    EXPECT_GE(CountOf("crate CollisionStay floor"), 3u);
    // A rebuild that no longer touches turns the held pair into an exit.
    crateBox->SetOffset(Vector2f(0.0f, 8.0f));
    // The offset puts the new shape far above the floor, so no contact comes to claim the held
    // pair and it ends with an exit.
    Steps(1);
    EXPECT_EQ(CountOf("crate CollisionExit floor"), 1u);
}

TEST_F(Contacts2DTest, TheRecordPoolServesChunksOf255AndReusesFreedRecords)
{
    PairRecordPool pool;
    std::vector<CollisionPair2D*> records;
    for (int i = 0; i < 600; ++i)
    {
        records.push_back(pool.Allocate());
        ASSERT_NE(records.back(), nullptr);
        // Marks the record with its index. Two records sharing memory would overwrite each other's
        // mark, which the loop below would find.
        records.back()->contactCount = i;
    }
    // At 255 records a chunk, 600 need 255 + 255 + 90, which opens a third.
    EXPECT_EQ(pool.ChunkCount(), 3);
    EXPECT_EQ(pool.LiveCount(), 600);
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(records[size_t(i)]->contactCount, i) << "records overlap";
    // The last chunk serves while it has room; then the first chunk with room does.
    CollisionPair2D* freed = records[10];
    pool.Free(freed);
    // Fills the 165 places left in the third chunk, up to 765. Record 10 is free in the first
    // chunk all that time, yet must not be chosen.
    for (int i = 600; i < 3 * kPairRecordsPerChunk; ++i)
    {
        CollisionPair2D* record = pool.Allocate();
        ASSERT_NE(record, freed);
        records.push_back(record);
    }
    EXPECT_EQ(pool.ChunkCount(), 3);
    CollisionPair2D* again = pool.Allocate();
    EXPECT_EQ(again, freed);
    // The record was marked 10 before it was freed, so a zero shows that it is cleared when handed
    // out again.
    EXPECT_EQ(again->contactCount, 0);
    EXPECT_EQ(pool.ChunkCount(), 3);
    // All three chunks are full again after the reuse, so this allocation opens the fourth.
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.ChunkCount(), 4);
    CollisionPair2D foreign;
    LogCapture capture;
    // A record from the stack belongs to no chunk. The pool has to recognise that, log it and
    // leave its counts as they are.
    pool.Free(&foreign);
    EXPECT_EQ(capture.Count("did not hand it out"), 1u);
    // 765 records in the full chunks and one in the fourth; the refused record changes nothing.
    EXPECT_EQ(pool.LiveCount(), 3 * kPairRecordsPerChunk + 1);
}

TEST_F(Contacts2DTest, TheSingleAndParallelPassesSendTheSameMessages)
{
    // Gives the parallel run a worker thread. It is created once and outlives both runs.
    JobSystemCreateWithWorkers(1);
    std::vector<std::vector<std::string>> runs;
    for (bool parallel : {false, true})
    {
        Heard().clear();
        settings->m_JobOptions.useMultithreading = parallel;
        // Brings the switch to the solver, where the check on UsesJobs below reads it back.
        settings->ApplySolverSettings();
        std::vector<Transform*> made;
        made.push_back(Probed("floor", Vector3f(0, 0, 0), Vector2f(800, 1)));
        for (int i = 0; i < 250; ++i)
        {
            const std::string name = "c" + std::to_string(i);
            // The crates stand at -375, -372 and so on up to 372, on a floor from -400 to 400.
            // They are 1 wide and 3 apart, so each touches the floor and no neighbour.
            Transform* t = Probed(name.c_str(), Vector3f(float(i) * 3.0f - 375.0f, 0.95f, 0), Vector2f(1, 1));
            Body(*t);
            made.push_back(t);
        }
        EXPECT_EQ(Solver2D::b2PhysicsWorld::UsesJobs(), parallel);
        Steps(3);
        // Entry 0 is the floor, so the odd entries are c0, c2 and so on: 125 crates are lifted and
        // c1 stays down.
        for (size_t i = 1; i < made.size(); i += 2)
            ComponentOf<Rigidbody2D>(*made[i])->GetBody()->SetPose(
                Solver2D::b2Vector2{made[i]->GetPosition().x, 9.0f}, 0.0f);
        Steps(2);
        std::vector<std::string> heard = Heard();
        // The two passes may send in a different order; what has to agree is which messages are
        // sent and how often.
        std::sort(heard.begin(), heard.end());
        runs.push_back(heard);
        // Clears the place for the next run, which builds at the same positions. The list was
        // copied before this, so exits caused here do not enter the comparison.
        for (Transform* t : made)
            ComponentOf<BoxCollider2D>(*t)->SetEnabled(false);
    }
    JobSystemDestroy();
    ASSERT_EQ(runs.size(), 2u);
    // Guards against two runs that agree because little was sent: the 250 crates account for 500
    // enters, and stays and exits come on top.
    EXPECT_GT(runs[0].size(), 1000u);
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(std::count(runs[1].begin(), runs[1].end(), "c0 CollisionExit floor"), 1);
    EXPECT_EQ(std::count(runs[1].begin(), runs[1].end(), "c1 CollisionExit floor"), 0);
}

TEST_F(Contacts2DTest, ARigidbodyDestroyedWhileTouchingLeavesNoPairPointingAtIt)
{
    Probed("floor", Vector3f(0, 0, 0), Vector2f(10, 1));
    Transform* crate = Probed("crate", Vector3f(0, 0.95f, 0), Vector2f(1, 1));
    Rigidbody2D* body = Body(*crate);
    Steps(2);
    ASSERT_EQ(Manager().GetContactPairs().pairs.size(), 1u);
    // Noted now, because the object cannot be asked once it is destroyed.
    const int32_t bodyID = body->GetInstanceID();
    // The crate's collider falls back to the ground body beside the floor, where nothing touches it.
    m_Produced.erase(std::find(m_Produced.begin(), m_Produced.end(), body));
    // The entry was taken out of the list just before, so TearDown does not delete the body a
    // second time.
    DestroyObjectImmediately(body);
    // Checked before the next step: a pair that survives the destruction must already have let go
    // of the pointer.
    for (const CollisionPair2D* pair : Manager().GetContactPairs().pairs)
    {
        EXPECT_EQ(pair->rigidbodyA, nullptr);
        EXPECT_EQ(pair->rigidbodyB, nullptr);
    }
    HeardRecords().clear();
    Steps(2);
    // The touch still ends properly for the receivers, although the body that took part in it is
    // gone.
    EXPECT_EQ(CountOf("crate CollisionExit floor"), 1u);
    EXPECT_TRUE(Manager().GetContactPairs().pairs.empty());
    for (const ScriptingCollision2D& record : HeardRecords())
    {
        // Records built after the destruction must not name the old body, even though the pair
        // began with it.
        EXPECT_NE(record.rigidbody, bodyID);
        EXPECT_NE(record.otherRigidbody, bodyID);
    }
}

// A layer change sends "OnLayersChanged": the collider's touching contacts are filtered again, so a
// layer the matrix keeps apart from the floor's ends the touch (with its exits) and lets the crate
// fall through, while a layer that still collides keeps the pair without exit and enter.
TEST_F(Contacts2DTest, ALayerChangeFiltersTheTouchingContactsAgain)
{
    // Adds rows of all ones if any are missing, so that rows 0 and 9 exist before their bits are
    // cleared.
    settings->m_LayerCollisionMatrix.resize(32, ~0u);
    // Cleared in both directions, because the lookup goes by row and bit and would otherwise
    // depend on which layer comes first.
    settings->m_LayerCollisionMatrix[0] &= ~(1u << 9);
    settings->m_LayerCollisionMatrix[9] &= ~(1u << 0);
    ASSERT_TRUE(settings->GetIgnoreLayerCollision(0, 9));
    Probed("floor", Vector3f(0, 0, 0), Vector2f(10, 1));
    Transform* crate = Probed("crate", Vector3f(0, 1.2f, 0), Vector2f(1, 1));
    Body(*crate);
    Steps(60);
    ASSERT_EQ(Manager().GetContactPairs().pairs.size(), 1u);
    ASSERT_EQ(CountOf("crate CollisionEnter floor"), 1u);
    // Measured after a second of settling, to serve as the reference for the fall at the end.
    const float resting = crate->GetPosition().y;

    // Layer 8 still collides with the floor's: the pair stays.
    ASSERT_TRUE(GameObjectSetLayer(crate->GetGameObject(), 8));
    Steps(5);
    EXPECT_EQ(CountOf("crate CollisionExit floor"), 0u);
    EXPECT_EQ(CountOf("crate CollisionEnter floor"), 1u);
    EXPECT_EQ(Manager().GetContactPairs().pairs.size(), 1u);

    // Layer 9 does not: the touch ends and the crate falls through.
    ASSERT_TRUE(GameObjectSetLayer(crate->GetGameObject(), 9));
    Steps(2);
    EXPECT_EQ(CountOf("crate CollisionExit floor"), 1u);
    EXPECT_EQ(CountOf("floor CollisionExit crate"), 1u);
    EXPECT_TRUE(Manager().GetContactPairs().pairs.empty());
    Steps(30);
    // Half a second of free fall is about 1.2 units, well beyond the 0.5 asked for.
    EXPECT_LT(crate->GetPosition().y, resting - 0.5f) << "nothing holds the crate up";
}

// A material change reaches the contacts already touching: their mixed friction and restitution.
TEST_F(Contacts2DTest, AMaterialChangeRemixesTheTouchingContacts)
{
    Probed("floor", Vector3f(0, 0, 0), Vector2f(10, 1));
    Transform* crate = Probed("crate", Vector3f(0, 1.2f, 0), Vector2f(1, 1));
    BoxCollider2D* crateBox = box;
    Body(*crate);
    Steps(60);
    ASSERT_FALSE(crateBox->GetShapes().empty());
    // The solver's body, reached through the shape, holds the list of contacts that the loop below
    // walks.
    Solver2D::b2RigidBody* body = crateBox->GetShapes()[0]->body;
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->contactList, nullptr) << "the crate rests on the floor";
    PhysicsMaterial2D* material = PhysicsMaterial2D::CreateFromScript("Rubber");
    ASSERT_NE(material, nullptr);
    m_Produced.push_back(material);
    material->SetFriction(0.9f);
    material->SetBounciness(0.6f);
    // No step runs between this and the checks, so the setter itself has to update the contacts
    // that exist.
    crateBox->SetMaterial(material);
    const float floorFriction = 0.4f; // the floor keeps the default material
    for (Solver2D::b2ContactLink* link = body->contactList; link != nullptr; link = link->next)
    {
        // Friction mixes as the root of the product: sqrt(0.9 * 0.4) = 0.6.
        EXPECT_NEAR(link->contact->friction, std::sqrt(0.9f * floorFriction), 1e-6f);
        // The floor's bounciness is 0, yet the mix is the full 0.6, so the two are neither
        // averaged nor multiplied.
        EXPECT_NEAR(link->contact->restitution, 0.6f, 1e-6f);
    }
    EXPECT_TRUE(body->IsAwake()) << "the body wakes to feel its new surface";
}

// A body's constraints, a body's removal and the settings' awakening drop the world's contacts only
// outside play (with automatic simulation); the player is always playing, so a resting bystander
// keeps its contact through each of them, whether automatic simulation is on or off.
TEST_F(Contacts2DTest, WhilePlayingConstraintBodyAndSettingChangesKeepOtherContacts)
{
    ASSERT_TRUE(IsPlaying());
    // Counts the links in the solver body's own list, which shows a dropped contact at once,
    // without waiting for a message.
    auto contactsOf = [&](const Rigidbody2D& body)
    {
        int count = 0;
        for (Solver2D::b2ContactLink* link = body.GetBody()->contactList; link != nullptr; link = link->next)
            ++count;
        return count;
    };
    struct Case
    {
        const char* what;
        // Receives the crate's body. The settings case ignores it, as that change concerns the
        // whole world.
        std::function<void(Rigidbody2D&)> change;
    };
    const Case cases[] = {
        {"constraints", [](Rigidbody2D& body) { body.SetConstraints(kFreezeRotation2D); }},
        {"the body removed", [](Rigidbody2D& body) { body.DestroyBody(); }},
        {"the settings awoken", [this](Rigidbody2D&) { settings->AwakeFromLoad(kAwakeFromCode); }},
    };
    Probed("floor", Vector3f(0, 0, 0), Vector2f(40, 1));
    // Stands at 10 on a floor from -20 to 20, clear of the crate at 0, so none of the changes is
    // about this body.
    Rigidbody2D* bystander = Body(*Probed("bystander", Vector3f(10, 1.2f, 0), Vector2f(1, 1)));
    for (const bool autoSimulation : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << c.what << (autoSimulation ? "" : " without automatic simulation"));
            // Each round is built and settled with automatic simulation on; the mode under test is
            // set just before the change.
            settings->m_AutoSimulation = true;
            Transform* crate = Probed("crate", Vector3f(0, 1.2f, 0), Vector2f(1, 1));
            Rigidbody2D* body = Body(*crate);
            Steps(30);
            ASSERT_GT(contactsOf(*bystander), 0) << "the bystander rests on the floor";
            settings->m_AutoSimulation = autoSimulation;
            c.change(*body);
            // Read straight after the change. A step in between could create a dropped contact
            // again and hide the loss.
            EXPECT_GT(contactsOf(*bystander), 0);
            settings->m_AutoSimulation = true;
            // Takes the crate out of play, so the next round can put a new one in the same place.
            ComponentOf<BoxCollider2D>(*crate)->SetEnabled(false);
        }
}
