// The contact tracker: one contact per pair however often it is found, the refilter and activity
// rules of the collide pass, the array slots, the wake rules of a new contact and the bullet array.

#include <gtest/gtest.h>

#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/Tests/WorldTestScenes.h"
#include "Modules/Physics2D/Solver/WorldValidation.h"

using namespace Solver2DTest;

namespace
{
// Drives the contact tracker's two passes by hand and checks which contacts exist afterwards,
// without a solve except in one test that steps a world. The usual path is to place overlapping
// bodies, let FindNewContacts build the contacts, change a pose, flag, filter or listener, and
// then run CollideContacts over the contact array. This listener records the contacts handed to
// OnPreSolve, which tells a contact the pass refreshed from one it merely kept. Worlds are built
// anew for each case, so flags and contacts don't leak from one case to the next.
struct PreSolveCounter : b2ContactListener
{
    std::vector<const b2Contact*> refreshed;
    void OnPreSolve(b2Contact& contact, const b2ContactManifold&) override { refreshed.push_back(&contact); }
};

// Refuses whatever pair it is asked about, so a contact flagged for refiltering has to be
// destroyed by the collide pass.
struct RejectAll : b2ContactFilter
{
    bool AcceptContact(b2BodyShape&, b2BodyShape&) override { return false; }
};

TEST(ContactTracker2D, APairFoundTwiceGetsOneContact)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2RigidBody* a = AddBody(*world, box);
    b2RigidBody* b = AddBody(*world, box, {.position = {0.5f, 0.0f}});
    // Both proxies are on the move queue, so the pair pass collects the pair from each side.
    ASSERT_GE(world->contacts.broadPhase.GetMoves().size(), 2u);
    world->contacts.FindNewContacts();
    EXPECT_EQ(CountContacts(*world), 1);
    // Touching both again and searching finds the existing contact.
    a->SetPose({0.01f, 0.0f}, 0.0f);
    b->SetPose({0.49f, 0.0f}, 0.0f);
    // Both proxies are queued explicitly, so the second search meets the pair again even if shifts
    // of 0.01 would not queue them on their own.
    world->contacts.broadPhase.MarkProxy(a->shapeList->proxies[0].proxyId);
    world->contacts.broadPhase.MarkProxy(b->shapeList->proxies[0].proxyId);
    world->contacts.FindNewContacts();
    EXPECT_EQ(CountContacts(*world), 1);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

TEST(ContactTracker2D, RefilterRunsOnSleepingBodiesWithoutARefresh)
{
    for (bool reject : {true, false})
    {
        auto world = MakeWorld();
        b2PolygonShape box = Box(0.5f, 0.5f);
        b2RigidBody* a = AddBody(*world, box);
        b2RigidBody* b = AddBody(*world, box, {.position = {0.0f, 0.9f}});
        world->contacts.FindNewContacts();
        b2Contact* contact = ContactBetween(*a, *b);
        ASSERT_NE(contact, nullptr);
        // With both bodies asleep the pass has no reason to refresh this contact, which leaves the
        // refilter flag as the one thing it must act on.
        a->flags &= ~kBodyAwake;
        b->flags &= ~kBodyAwake;
        contact->flags |= kContactRefilter;
        RejectAll rejectAll;
        world->SetContactFilter(reject ? static_cast<b2ContactFilter*>(&rejectAll)
                                       : b2DefaultContactFilter());
        PreSolveCounter listener;
        world->SetContactListener(&listener);
        world->contacts.CollideContacts(world->contacts.contacts, int32_t(world->contacts.contacts.size()));
        if (reject)
        {
            EXPECT_EQ(ContactBetween(*a, *b), nullptr);
        }
        else
        {
            // Comparing pointers shows that the same contact was kept, not destroyed and made
            // again. The boxes overlap by 0.1 (two half heights of 0.5 at a distance of 0.9), so a
            // refresh would have set the touching state checked below.
            ASSERT_EQ(ContactBetween(*a, *b), contact);
            EXPECT_EQ(contact->flags & kContactRefilter, 0u);
            EXPECT_FALSE(contact->IsTouching()); // never refreshed
        }
        EXPECT_TRUE(listener.refreshed.empty());
        EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    }
}

TEST(ContactTracker2D, SleepingAgainstStaticIsKeptEvenWhenApart)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2RigidBody* ground = AddBody(*world, box, {.type = kStaticBody});
    b2RigidBody* body = AddBody(*world, box, {.position = {0.0f, 0.99f}});
    world->contacts.FindNewContacts();
    ASSERT_NE(ContactBetween(*ground, *body), nullptr);
    body->SetPose({0.0f, 30.0f}, 0.0f);
    // Cleared after SetPose, so the body is asleep when the pass runs whatever the move did to the
    // flag. Static against sleeping leaves neither side active, and the pass keeps the contact
    // although the boxes are now 30 apart.
    body->flags &= ~kBodyAwake;
    world->contacts.CollideContacts(world->contacts.contacts, int32_t(world->contacts.contacts.size()));
    EXPECT_NE(ContactBetween(*ground, *body), nullptr);
    // Waking one side makes the pair active again, so the next pass looks at it, finds no overlap
    // and destroys the contact.
    b2WakeBody(*body);
    world->contacts.CollideContacts(world->contacts.contacts, int32_t(world->contacts.contacts.size()));
    EXPECT_EQ(ContactBetween(*ground, *body), nullptr);
}

TEST(ContactTracker2D, TheContactMovedIntoADestroyedSlotIsStillRefreshed)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2RigidBody* ground = AddBody(*world, box, {.type = kStaticBody});
    std::vector<b2RigidBody*> bodies;
    for (int i = 0; i < 3; ++i)
        bodies.push_back(AddBody(*world, box, {.position = {0.3f * float(i), 0.99f}}));
    world->contacts.FindNewContacts();
    // The boxes stand at x = 0, 0.3 and 0.6, so they all overlap one another as well as the
    // ground: three contacts with the ground and three among themselves.
    ASSERT_EQ(world->contacts.contacts.size(), 6u);
    // Move the body of the first contact away so the pass destroys it and the last moves in.
    b2Contact* first = world->contacts.contacts[0];
    b2Contact* last = world->contacts.contacts.back();
    // Either shape of a contact may belong to the ground, so both sides are checked. The ground
    // itself must stay put, or its other contacts would go too.
    b2RigidBody* mover =
        first->bodyShapeA->body == ground ? first->bodyShapeB->body : first->bodyShapeA->body;
    // If the last contact also involved the moved body, it would be destroyed as well and could
    // not show whether the swapped-in slot is visited.
    ASSERT_TRUE(last->bodyShapeA->body != mover && last->bodyShapeB->body != mover);
    mover->SetPose({40.0f, 0.0f}, 0.0f);
    PreSolveCounter listener;
    world->SetContactListener(&listener);
    world->contacts.CollideContacts(world->contacts.contacts, int32_t(world->contacts.contacts.size()));
    EXPECT_EQ(ContactBetween(*ground, *mover), nullptr);
    // When slot 0 is destroyed, the last contact drops into it. A loop that stepped on to slot 1
    // regardless would never refresh that contact, so the pass has to look at the same slot again.
    EXPECT_NE(std::find(listener.refreshed.begin(), listener.refreshed.end(), last),
              listener.refreshed.end());
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

TEST(ContactTracker2D, NewContactsWakeByTheSensorRules)
{
    struct Case
    {
        const char* name;
        bool sensorOnStatic; // the sensor sits on the static body, else on the sleeping dynamic one
        bool wakes;
    };
    const Case cases[] = {{"sensor on a dynamic body", false, false},
                          {"sensor on a static body", true, true}};
    for (const Case& c : cases)
    {
        auto world = MakeWorld();
        b2PolygonShape box = Box(0.5f, 0.5f);
        b2RigidBody* fixed = AddBody(*world, box, {.type = kStaticBody, .sensor = c.sensorOnStatic});
        b2RigidBody* sleeper = AddBody(*world, box, {.position = {0.0f, 0.9f}, .sensor = !c.sensorOnStatic});
        // The flag is cleared directly because a body created with .awake = false carries
        // kBodyHoldAsleep, which would keep it asleep in both cases and hide the sensor rule.
        sleeper->flags &= ~kBodyAwake;
        world->contacts.FindNewContacts();
        ASSERT_NE(ContactBetween(*fixed, *sleeper), nullptr) << c.name;
        EXPECT_EQ(sleeper->IsAwake(), c.wakes) << c.name;
    }
}

TEST(ContactTracker2D, HoldAsleepKeepsANewBodyAsleepUntilTheFirstSolve)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2RigidBody* held = AddBody(*world, box, {.awake = false});
    ASSERT_NE(held->flags & kBodyHoldAsleep, 0);
    // Overlaps the held body by 0.1, so a contact is made that would otherwise wake it, as the
    // second world below shows.
    AddBody(*world, box, {.position = {0.0f, 0.9f}});
    world->contacts.FindNewContacts();
    EXPECT_FALSE(held->IsAwake());

    auto second = MakeWorld();
    b2RigidBody* later = AddBody(*second, box, {.awake = false});
    // One step ends the hold but leaves the body asleep, so the wake seen at the end comes from
    // the new contact and not from the step.
    second->Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(later->flags & kBodyHoldAsleep, 0);
    EXPECT_FALSE(later->IsAwake());
    AddBody(*second, box, {.position = {0.0f, 0.9f}});
    second->contacts.FindNewContacts();
    EXPECT_TRUE(later->IsAwake());
}

TEST(ContactTracker2D, BulletContactsGoToTheirOwnArray)
{
    struct Case
    {
        bool bullet, sensor, inBullets;
    };
    // A bullet's contact goes to bulletContacts unless a sensor is involved, in which case it
    // stays in the ordinary array. The size checks below cover both arrays, so a contact listed
    // twice would fail too.
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases)
    {
        auto world = MakeWorld();
        b2PolygonShape box = Box(0.5f, 0.5f);
        AddBody(*world, box, {.type = kStaticBody, .sensor = c.sensor});
        AddBody(*world, box, {.position = {0.0f, 0.9f}, .bullet = c.bullet});
        world->contacts.FindNewContacts();
        EXPECT_EQ(world->contacts.bulletContacts.size(), c.inBullets ? 1u : 0u);
        EXPECT_EQ(world->contacts.contacts.size(), c.inBullets ? 0u : 1u);
        EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    }
}

TEST(ContactTracker2D, StaticPairsMakeNoContactAndDestroyAllEmptiesEverything)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2RigidBody* a = AddBody(*world, box);
    b2RigidBody* b = AddBody(*world, box, {.position = {0.0f, 0.9f}});
    EXPECT_TRUE(a->CanCollideWith(*b));
    b2RigidBody* s1 = AddBody(*world, box, {.type = kStaticBody, .position = {10.0f, 0.0f}});
    // Placed 0.5 from the other static box so that the two overlap: the absent contact then
    // follows from the body types and not from distance.
    b2RigidBody* s2 = AddBody(*world, box, {.type = kStaticBody, .position = {10.0f, 0.5f}});
    EXPECT_FALSE(s1->CanCollideWith(*s2));
    world->contacts.FindNewContacts();
    EXPECT_EQ(ContactBetween(*s1, *s2), nullptr);
    EXPECT_NE(ContactBetween(*a, *b), nullptr);
    world->contacts.DestroyAllContacts();
    EXPECT_EQ(world->contacts.contactList, nullptr);
    EXPECT_EQ(world->contacts.broadPhase.GetMoves().size(), 0u);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}
} // namespace
