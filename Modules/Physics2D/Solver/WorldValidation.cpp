/*
 * Checks that the redundant records of a world agree, returning a fixed message at the first
 * mismatch and null if there is none. b2ValidateWorld walks the body, contact and joint lists in
 * turn, and CheckBody examines what hangs off each body. Links are tested from both ends:
 * CheckBody shows that each link it meets belongs to its body, and the later walks show that every
 * contact and joint is linked from both of its bodies. Walks are bounded by a stored count or by
 * kWalkLimit, so a corrupt list that loops still ends.
 */
#include "Modules/Physics2D/Solver/WorldValidation.h"

#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"

namespace Solver2D
{

namespace
{
// A list longer than this is taken to be a cycle.
constexpr int64_t kWalkLimit = int64_t(1) << 24;

// Compares addresses, so it finds this very link and not just one to the same contact. Reaching
// the limit counts as not found.
bool LinkedTo(const b2RigidBody& body, const b2ContactLink* wanted)
{
    int64_t steps = 0;
    for (const b2ContactLink* link = body.contactList; link != nullptr && steps < kWalkLimit;
         link = link->next, ++steps)
        if (link == wanted)
            return true;
    return false;
}

bool JointLinkedTo(const b2RigidBody& body, const b2JointLink* wanted)
{
    int64_t steps = 0;
    for (const b2JointLink* link = body.jointList; link != nullptr && steps < kWalkLimit;
         link = link->next, ++steps)
        if (link == wanted)
            return true;
    return false;
}

// Runs before the world's contact and joint walks, and returns null when the body passes.
const char* CheckBody(const b2PhysicsWorld& world, const b2RigidBody& body)
{
    const dynamic_array<b2RigidBody*>& array =
        body.type == kStaticBody ? world.staticBodies : world.movingBodies;
    // The range is tested before the slot is read, so a bad index is reported rather than
    // followed.
    if (body.arrayIndex < 0 || static_cast<size_t>(body.arrayIndex) >= array.size() ||
        array[body.arrayIndex] != &body)
        return "a body is not in the array of its type at its arrayIndex";
    if (body.world != &world)
        return "a body names another world";
    int32_t shapes = 0;
    // Lets the count go one past shapeCount and no further. With shapeCount 2 and a looping list,
    // the walk stops at 3 and the comparison below fails.
    for (const b2BodyShape* s = body.shapeList; s != nullptr && shapes <= body.shapeCount;
         s = s->next, ++shapes)
    {
        if (s->body != &body)
            return "a body shape names another body";
        // An active body has one proxy per child of the shape, an inactive one has none.
        const int32_t expected = body.IsActive() ? s->ChildCount() : 0;
        if (s->proxyCount != expected)
            return "a body shape's proxies disagree with its body's activity";
        for (int32_t i = 0; i < s->proxyCount; ++i)
        {
            // Checked in both directions: the proxy names its shape, and the broad-phase entry
            // under its id points back to this same proxy.
            if (s->proxies[i].proxyId < 0 || s->proxies[i].shape != s ||
                world.contacts.broadPhase.GetUserData(s->proxies[i].proxyId) != &s->proxies[i])
                return "a proxy is not in the broad-phase";
        }
    }
    if (shapes != body.shapeCount)
        return "a body's shape list disagrees with its shapeCount";
    int64_t links = 0;
    for (const b2ContactLink* link = body.contactList; link != nullptr; link = link->next)
    {
        if (++links > kWalkLimit)
            return "a body's contact links form a cycle";
        const b2Contact* c = link->contact;
        // A contact embeds one link for each side, so the link must be the one for the side on
        // which this body stands.
        const bool asA = &c->linkA == link && c->bodyShapeA->body == &body;
        const bool asB = &c->linkB == link && c->bodyShapeB->body == &body;
        if (!asA && !asB)
            return "a contact link does not belong to its body";
        if (c->trackerIndex < 0)
            return "a linked contact is not tracked";
    }
    for (const b2JointLink* link = body.jointList; link != nullptr; link = link->next)
    {
        // The counter carries on from the contact links, so the limit covers both lists together.
        if (++links > kWalkLimit)
            return "a body's joint links form a cycle";
        const b2Joint* j = link->joint;
        if (!(&j->linkA == link && j->bodyA == &body) && !(&j->linkB == link && j->bodyB == &body))
            return "a joint link does not belong to its body";
    }
    return nullptr;
}
} // namespace

const char* b2ValidateWorld(const b2PhysicsWorld& world)
{
    int32_t bodies = 0;
    const b2RigidBody* previous = nullptr;
    for (const b2RigidBody* b = world.bodyList; b != nullptr; b = b->next)
    {
        // The count is raised before the test, so a looping list is caught at bodyCount + 1.
        if (++bodies > world.bodyCount)
            return "the body list is longer than bodyCount";
        if (b->prev != previous)
            return "a body's prev link is wrong";
        if (const char* problem = CheckBody(world, *b))
            return problem;
        previous = b;
    }
    if (bodies != world.bodyCount)
        return "the body list is shorter than bodyCount";
    // Every listed body has been found in its own slot by now, so equal totals mean the arrays
    // hold no extra entries.
    if (world.movingBodies.size() + world.staticBodies.size() != static_cast<size_t>(world.bodyCount))
        return "the body arrays disagree with bodyCount";

    int64_t contacts = 0;
    const b2Contact* previousContact = nullptr;
    for (const b2Contact* c = world.contacts.contactList; c != nullptr; c = c->next)
    {
        if (++contacts > kWalkLimit)
            return "the contact list forms a cycle";
        if (c->previous != previousContact)
            return "a contact's previous link is wrong";
        // The bullet flag decides which array trackerIndex refers to, so a contact whose flag
        // changed without a move between arrays is reported here.
        const dynamic_array<b2Contact*>& array =
            (c->flags & kContactBullet) != 0 ? world.contacts.bulletContacts : world.contacts.contacts;
        if (c->trackerIndex < 0 || static_cast<size_t>(c->trackerIndex) >= array.size() ||
            array[c->trackerIndex] != c)
            return "a contact is not in its tracker array at its trackerIndex";
        if (!LinkedTo(*c->bodyShapeA->body, &c->linkA) || !LinkedTo(*c->bodyShapeB->body, &c->linkB))
            return "a contact is missing from a body's links";
        previousContact = c;
    }
    // As with the bodies, each listed contact owns its slot, so matching totals rule out array
    // entries missing from the list.
    if (static_cast<size_t>(contacts) !=
        world.contacts.contacts.size() + world.contacts.bulletContacts.size())
        return "the contact list disagrees with the tracker arrays";

    int32_t joints = 0;
    const b2Joint* previousJoint = nullptr;
    for (const b2Joint* j = world.jointList; j != nullptr; j = j->next)
    {
        if (++joints > world.jointCount)
            return "the joint list is longer than jointCount";
        if (j->previous != previousJoint)
            return "a joint's previous link is wrong";
        // Completes CheckBody's joint test from the joint's side: a joint in the world's list must
        // be reachable from both bodies.
        if (!JointLinkedTo(*j->bodyA, &j->linkA) || !JointLinkedTo(*j->bodyB, &j->linkB))
            return "a joint is missing from a body's links";
        previousJoint = j;
    }
    if (joints != world.jointCount)
        return "the joint list is shorter than jointCount";
    return nullptr;
}

} // namespace Solver2D
