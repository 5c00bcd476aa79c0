/*
 * Keeps the set of contacts in step with the broad phase. A new pair goes from FindNewContacts
 * through ConsiderPair to WantsPair, and if accepted through MakePair to LinkContact, which enters
 * it in the lists and arrays. CollideContacts later either refreshes a contact or passes it to
 * DestroyContact, which undoes the linking in full. The world pointer must be set before a contact
 * is made or destroyed, since both paths use its block allocator.
 */
#include "Modules/Physics2D/Solver/ContactTracker.h"

#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/ContactFilter.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"

namespace Solver2D
{

namespace
{
// A body flagged kBodyHoldAsleep stays asleep even when a new contact would wake it.
void WakeUnlessHeld(b2RigidBody& body)
{
    if ((body.flags & kBodyHoldAsleep) == 0)
        b2WakeBody(body);
}

void LinkAtHead(b2RigidBody& body, b2ContactLink& link)
{
    link.prev = nullptr;
    link.next = body.contactList;
    if (body.contactList != nullptr)
        body.contactList->prev = &link;
    body.contactList = &link;
}

// The body must be the one whose list holds the link; otherwise the head test misses and that list
// keeps pointing at a removed link.
void Unlink(b2RigidBody& body, b2ContactLink& link)
{
    if (link.prev != nullptr)
        link.prev->next = link.next;
    if (link.next != nullptr)
        link.next->prev = link.prev;
    if (&link == body.contactList)
        body.contactList = link.next;
    link.prev = link.next = nullptr;
}
} // namespace

// The filter and listener start as the defaults, while the world stays null until the owner sets
// it.
b2ContactTracker::b2ContactTracker()
    : filter(b2DefaultContactFilter()), listener(b2DefaultContactListener()), contacts(kSolverLabel),
      bulletContacts(kSolverLabel)
{
    contacts.reserve(kInitialContactCapacity);
    bulletContacts.reserve(kInitialContactCapacity);
}

void b2ContactTracker::FindNewContacts()
{
    broadPhase.UpdatePairs([this](void* a, void* b)
                           { ConsiderPair(static_cast<b2ShapeProxy*>(a), static_cast<b2ShapeProxy*>(b)); });
}

bool b2ContactTracker::HasContact(const b2ShapeProxy* proxyA, const b2ShapeProxy* proxyB) const
{
    const b2BodyShape* shapeA = proxyA->shape;
    const b2BodyShape* shapeB = proxyB->shape;
    const int32_t childA = proxyA->childIndex;
    const int32_t childB = proxyB->childIndex;
    const b2RigidBody* bodyA = shapeA->body;
    // A contact hangs in the lists of both its bodies, so walking B's list alone is enough to find
    // it.
    for (const b2ContactLink* link = shapeB->body->contactList; link != nullptr; link = link->next)
    {
        if (link->other != bodyA)
            continue;
        const b2Contact* c = link->contact;
        // The child indices count too: two shapes can share several contacts when one of them has
        // several children, as a chain does.
        if (c->bodyShapeA == shapeA && c->bodyShapeB == shapeB && c->childIndexA == childA &&
            c->childIndexB == childB)
            return true;
        // The pair may arrive in the opposite order to the one stored in the contact, so the
        // shapes and children are also compared crosswise.
        if (c->bodyShapeA == shapeB && c->bodyShapeB == shapeA && c->childIndexA == childB &&
            c->childIndexB == childA)
            return true;
    }
    return false;
}

bool b2ContactTracker::WantsPair(const b2ShapeProxy* proxyA, const b2ShapeProxy* proxyB) const
{
    b2BodyShape* shapeA = proxyA->shape;
    b2BodyShape* shapeB = proxyB->shape;
    const b2RigidBody* bodyA = shapeA->body;
    const b2RigidBody* bodyB = shapeB->body;
    if (bodyA == bodyB)
        return false;
    // Tested ahead of the filter, so the filter is not asked again about a pair that already has
    // its contact.
    if (HasContact(proxyA, proxyB))
        return false;
    if (!bodyB->CanCollideWith(*bodyA))
        return false;
    if (filter != nullptr && !filter->AcceptContact(*shapeA, *shapeB))
        return false;
    return true;
}

void b2ContactTracker::MakePair(b2ShapeProxy* proxyA, b2ShapeProxy* proxyB)
{
    // LinkContact takes shapes and bodies from the contact rather than from the proxies, so it
    // follows whichever order the contact stores.
    b2Contact* contact = b2Contact::Make(proxyA->shape, proxyA->childIndex, proxyB->shape, proxyB->childIndex,
                                         world->blockAllocator);
    if (contact != nullptr)
        LinkContact(contact);
}

void b2ContactTracker::ConsiderPair(b2ShapeProxy* proxyA, b2ShapeProxy* proxyB)
{
    if (WantsPair(proxyA, proxyB))
        MakePair(proxyA, proxyB);
}

void b2ContactTracker::LinkContact(b2Contact* contact)
{
    b2BodyShape* shapeA = contact->bodyShapeA;
    b2BodyShape* shapeB = contact->bodyShapeB;
    b2RigidBody* bodyA = shapeA->body;
    b2RigidBody* bodyB = shapeB->body;
    // The flag decides which array holds the contact, and DestroyContact reads it again to find
    // that array. It must therefore not change while the contact is tracked.
    if (!shapeA->isSensor && !shapeB->isSensor && (bodyA->IsBullet() || bodyB->IsBullet()))
        contact->flags |= kContactBullet;
    dynamic_array<b2Contact*>& array = (contact->flags & kContactBullet) != 0 ? bulletContacts : contacts;
    // The size before the push is the slot the contact is about to take.
    contact->trackerIndex = static_cast<int32_t>(array.size());
    if (!array.push_back(contact))
    {
        // Without a slot the contact cannot be tracked: give it back untouched.
        contact->trackerIndex = -1;
        contact->flags &= ~kContactTouching;
        b2Contact::Release(contact, world->blockAllocator);
        return;
    }

    // Linking comes after the array push, so a failed push leaves no list entry to take back.
    contact->previous = nullptr;
    contact->next = contactList;
    if (contactList != nullptr)
        contactList->previous = contact;
    contactList = contact;

    contact->linkA.other = bodyB;
    contact->linkA.contact = contact;
    LinkAtHead(*bodyA, contact->linkA);
    contact->linkB.other = bodyA;
    contact->linkB.contact = contact;
    LinkAtHead(*bodyB, contact->linkB);

    // Two solid shapes wake their bodies; a pair with a sensor does so only if a sensor in it
    // belongs to a static body. A sensor on a moving body passing over a sleeping solid one
    // therefore wakes nobody.
    bool wake;
    if (shapeA->isSensor)
        wake = bodyA->type == kStaticBody || (shapeB->isSensor && bodyB->type == kStaticBody);
    else
        wake = !shapeB->isSensor || bodyB->type == kStaticBody;
    if (wake)
    {
        WakeUnlessHeld(*bodyA);
        WakeUnlessHeld(*bodyB);
    }
}

// Destroying a contact moves the array's last one into slot i, so i stays put and count drops
// instead. With five contacts and slot 1 destroyed, the contact from slot 4 is examined next at
// slot 1 and count becomes 4.
void b2ContactTracker::CollideContacts(dynamic_array<b2Contact*>& array, int32_t count)
{
    int32_t i = 0;
    while (i < count && static_cast<size_t>(i) < array.size())
    {
        b2Contact* contact = array[i];
        b2BodyShape* shapeA = contact->bodyShapeA;
        b2BodyShape* shapeB = contact->bodyShapeB;
        b2RigidBody* bodyA = shapeA->body;
        b2RigidBody* bodyB = shapeB->body;
        // A refilter request repeats the body rule and the filter. The flag is cleared once the
        // pair passes; a refused contact is destroyed.
        if ((contact->flags & kContactRefilter) != 0)
        {
            if (!bodyB->CanCollideWith(*bodyA) ||
                (filter != nullptr && !filter->AcceptContact(*shapeA, *shapeB)))
            {
                DestroyContact(contact);
                --count;
                continue;
            }
            contact->flags &= ~kContactRefilter;
        }
        // Static and sleeping bodies count as inactive. With both sides inactive the contact keeps
        // its present state without a refresh.
        bool activeA = bodyA->IsAwake() && bodyA->type != kStaticBody;
        bool activeB = bodyB->IsAwake() && bodyB->type != kStaticBody;
        if (!activeA && !activeB)
        {
            ++i;
            continue;
        }
        // The broad phase's fat bounds decide a contact's life, so it survives while they overlap
        // even if the shapes themselves do not touch. Bounds that just meet, with a gap of exactly
        // 0, do not count as apart.
        const b2Bounds& a = broadPhase.GetFatBounds(shapeA->proxies[contact->childIndexA].proxyId);
        const b2Bounds& b = broadPhase.GetFatBounds(shapeB->proxies[contact->childIndexB].proxyId);
        bool apart = b.lower.x - a.upper.x > 0.0f || b.lower.y - a.upper.y > 0.0f ||
                     a.lower.x - b.upper.x > 0.0f || a.lower.y - b.upper.y > 0.0f;
        if (apart)
        {
            DestroyContact(contact);
            --count;
            continue;
        }
        contact->Refresh(listener);
        ++i;
    }
}

// The end report comes first, while the contact is still linked and its shapes and bodies can be
// read. Unlinking follows, and the memory is released last.
void b2ContactTracker::DestroyContact(b2Contact* contact)
{
    if (listener != nullptr && contact->IsTouching())
    {
        // Between steps too (a body, shape or activity change ending its contacts), the end report
        // runs with the world locked: a listener destroying a body from it would free the body or
        // contact the destruction is walking. Inside a step the flags are left untouched (the step
        // holds the lock already).
        if (world->IsLocked())
        {
            listener->OnContactEnd(*contact);
        }
        else
        {
            world->flags |= kWorldLocked;
            listener->OnContactEnd(*contact);
            world->flags &= ~kWorldLocked;
        }
    }
    if (contact->previous != nullptr)
        contact->previous->next = contact->next;
    if (contact->next != nullptr)
        contact->next->previous = contact->previous;
    if (contact == contactList)
        contactList = contact->next;
    contact->previous = contact->next = nullptr;

    dynamic_array<b2Contact*>& array = (contact->flags & kContactBullet) != 0 ? bulletContacts : contacts;
    const int32_t index = contact->trackerIndex;
    // A contact without a valid slot skips the removal, and the identity test prevents evicting
    // another contact that occupies the index.
    if (index >= 0 && static_cast<size_t>(index) < array.size() && array[index] == contact)
    {
        b2Contact* last = array.back();
        array[index] = last;
        // If the contact is itself the last one, this writes its own index back; the reset to -1
        // after the block must therefore come later.
        last->trackerIndex = index;
        array.pop_back();
    }
    contact->trackerIndex = -1;
    Unlink(*contact->bodyShapeA->body, contact->linkA);
    Unlink(*contact->bodyShapeB->body, contact->linkB);
    b2Contact::Release(contact, world->blockAllocator);
}

// Each DestroyContact moves the list head on to the next contact, which is what ends the loop.
// Touching contacts still send their end reports.
void b2ContactTracker::DestroyAllContacts()
{
    broadPhase.ClearMoves();
    while (contactList != nullptr)
        DestroyContact(contactList);
}

} // namespace Solver2D
