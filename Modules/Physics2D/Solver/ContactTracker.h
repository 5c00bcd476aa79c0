#pragma once
// b2ContactTracker: the world's contacts. It turns the broad-phase's new overlapping pairs into
// contacts (same body, existing contact, body rule and filter first), links them into the contact
// list, both bodies' link lists and one of two arrays (contacts with the bullet flag apart, for the
// continuous solve), refreshes them once per step and destroys them. A contact's trackerIndex names
// its slot; removal moves the array's last contact into the freed slot. One thread at a time.

#include <cstdint>

#include "Modules/Physics2D/Solver/BroadphaseIndex.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace Solver2D
{

class b2Contact;
class b2ContactFilter;
class b2ContactListener;
class b2PhysicsWorld;
struct b2ShapeProxy;

class b2ContactTracker
{
public:
    static constexpr int32_t kInitialContactCapacity = 1024;

    b2ContactTracker();
    ~b2ContactTracker() = default;
    b2ContactTracker(const b2ContactTracker&) = delete;
    b2ContactTracker& operator=(const b2ContactTracker&) = delete;

    void FindNewContacts();
    void ConsiderPair(b2ShapeProxy* proxyA, b2ShapeProxy* proxyB);
    // ConsiderPair's tests without making anything (the new-contact jobs call it): not one body,
    // no contact of the pair yet, the body rule and the filter.
    bool WantsPair(const b2ShapeProxy* proxyA, const b2ShapeProxy* proxyB) const;
    bool HasContact(const b2ShapeProxy* proxyA, const b2ShapeProxy* proxyB) const;
    // A contact for the pair, made and linked (nothing for a pair of kinds without one).
    void MakePair(b2ShapeProxy* proxyA, b2ShapeProxy* proxyB);
    void LinkContact(b2Contact* contact);
    // The refresh pass over one of the two arrays (its first count contacts).
    void CollideContacts(dynamic_array<b2Contact*>& array, int32_t count);
    void DestroyContact(b2Contact* contact);
    void DestroyAllContacts();

    b2BroadphaseIndex broadPhase;
    b2Contact* contactList = nullptr;
    b2ContactFilter* filter = nullptr;
    b2ContactListener* listener = nullptr;
    b2PhysicsWorld* world = nullptr;
    dynamic_array<b2Contact*> contacts;
    dynamic_array<b2Contact*> bulletContacts;
};

} // namespace Solver2D
