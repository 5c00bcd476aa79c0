// The body and body-shape operations that reach the world: mass, type, pose, activity, shapes and
// their broad-phase proxies.

#include <algorithm>
#include <cmath>
#include <new>

#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Runtime/Logging/LogAssert.h"

namespace Solver2D
{

namespace
{
// The range an automatically computed mass is clamped to before the owner receives it; a mass the
// owner sets itself is not clamped.
constexpr float kAutoMassMin = 0.0001f;
constexpr float kAutoMassMax = 1000000.0f;

bool IsFiniteBounds(const b2Bounds& b)
{
    return IsFinite(b.lower) && IsFinite(b.upper);
}

bool IsPositiveFinite(float value)
{
    // The sign test alone would let infinity through, whose inverse is zero.
    return std::isfinite(value) && value > 0.0f;
}

// The owner's mass when it can divide; otherwise the shapes' mass, with the error logged. A mass of
// zero, below zero or not finite would make the inverse mass infinite or NaN and spread through every
// contact of the body's island.
float UsableOwnerMass(const b2BodyOwner* owner, float shapesMass)
{
    if (owner == nullptr)
        return shapesMass;
    const float ownerMass = owner->GetMass();
    if (IsPositiveFinite(ownerMass))
        return ownerMass;
    ErrorStringMsg(
        "b2RigidBody: the owner's mass %g is not a positive finite number; the shapes' mass %g is used",
        static_cast<double>(ownerMass), static_cast<double>(shapesMass));
    return shapesMass;
}

// True with the owner's explicit inertia when one is set and can divide; an unusable one is logged
// and left out.
bool UsableExplicitInertia(const b2BodyOwner* owner, float& inertia)
{
    if (owner == nullptr || !owner->GetExplicitInertia(inertia))
        return false;
    // The caller may use inertia just on a true result, since a rejected value is still left in
    // it.
    if (IsPositiveFinite(inertia))
        return true;
    ErrorStringMsg(
        "b2RigidBody: the owner's inertia %g is not a positive finite number; the shapes' inertia is used",
        static_cast<double>(inertia));
    return false;
}

// True with the owner's explicit centre when one is set and finite. Zero and negative coordinates
// are valid here, so the sign is not tested.
bool UsableExplicitCenter(const b2BodyOwner* owner, b2Vector2& center)
{
    if (owner == nullptr || !owner->GetExplicitCenter(center))
        return false;
    if (IsFinite(center))
        return true;
    ErrorString("b2RigidBody: the owner's centre of mass is not finite; the shapes' centre is used");
    return false;
}
} // namespace

b2RigidBody::b2RigidBody(const b2RigidBodyDesc& desc, b2PhysicsWorld* world_)
    : type(desc.type), world(world_), linearDamping(desc.linearDamping), angularDamping(desc.angularDamping),
      gravityScale(desc.gravityScale), owner(desc.owner)
{
    uint16_t f = 0;
    if (desc.active)
        f |= kBodyActive;
    if (desc.bullet)
        f |= kBodyBullet;
    if (desc.fixedRotation)
        f |= kBodyFixedRotation;
    if (desc.allowSleep)
        f |= kBodyAutoSleep;
    // A body created asleep gets the hold-asleep flag as well as lacking the awake one.
    f |= desc.awake ? kBodyAwake : kBodyHoldAsleep;
    flags = f;
    pose.position = desc.position;
    pose.rotation = b2Rotation::FromAngle(desc.angle);
    // There are no shapes yet, so the centre of mass starts at the body's origin and the sweep has
    // no length.
    sweep.startCenter = sweep.endCenter = desc.position;
    sweep.startAngle = sweep.endAngle = desc.angle;
    linearVelocity = desc.linearVelocity;
    angularVelocity = desc.angularVelocity;
    // A dynamic body has unit mass until RecomputeMass runs, so its inverse mass is usable from
    // the start.
    if (type == kDynamicBody)
        mass = inverseMass = 1.0f;
}

void b2RigidBody::DestroyContacts()
{
    if (world == nullptr)
        return;
    // Takes the head of the list each time; the loop ends because destroying a contact removes its
    // link from this list.
    while (contactList != nullptr)
        world->contacts.DestroyContact(contactList->contact);
}

// Rebuilds mass, inertia and centre of mass from the shapes, then lets the owner's values override
// them. Runs after changes to the type, the shapes or the fixed-rotation flag, and shifts the
// linear velocity to match a moved centre.
void b2RigidBody::RecomputeMass()
{
    mass = inverseMass = rotationalInertia = inverseInertia = 0.0f;
    sweep.localCenter = {};
    if (type != kDynamicBody)
    {
        // Other body types keep zero inverse mass and inertia, so impulses cannot move them, and
        // their centre is the body origin.
        sweep.startCenter = sweep.endCenter = pose.position;
        sweep.startAngle = sweep.endAngle;
        return;
    }

    b2Vector2 centerSum;
    for (b2BodyShape* s = shapeList; s != nullptr; s = s->next)
    {
        // Sensors and shapes without density add nothing to the mass or the centre.
        if (s->density == 0.0f || s->isSensor)
            continue;
        s->shape->ComputeShapeMass(s->massData, s->density);
        mass += s->massData.mass;
        // The centres are weighted by mass and divided by the total below: mass 1 at x = 0 and
        // mass 3 at x = 4 sum to 12, which gives a centre at x = 3.
        centerSum += s->massData.mass * s->massData.center;
        rotationalInertia += s->massData.rotationalInertia;
    }
    b2Vector2 localCenter;
    if (mass > 0.0f)
    {
        inverseMass = 1.0f / mass;
        localCenter = inverseMass * centerSum;
    }
    else
    {
        // A dynamic body without any massive shape still needs an inverse mass, so it gets unit
        // mass.
        mass = inverseMass = 1.0f;
    }
    if (owner != nullptr && owner->UsesAutoMass())
    {
        mass = std::clamp(mass, kAutoMassMin, kAutoMassMax);
        owner->SetMass(mass);
    }
    // Without an owner (or with an owner mass that cannot divide) the shapes are the authority.
    const float ownerMass = UsableOwnerMass(owner, mass);

    if ((flags & kBodyFixedRotation) == 0)
    {
        if (rotationalInertia <= 0.0f)
        {
            // No shape supplied inertia, so a unit value keeps the inverse below finite.
            rotationalInertia = 1.0f;
            mass = ownerMass;
        }
        else
        {
            const float m = mass;
            // Parallel-axis shift from the body origin to the centre of mass: inertia 10 with mass
            // 2 and a centre 2 units away becomes 10 - 2 * 4 = 2. The floor on the next line keeps
            // rounding from leaving zero or a negative value to divide by.
            rotationalInertia -= m * LengthSquared(localCenter);
            rotationalInertia = std::max(rotationalInertia, kSolverEpsilon);
            mass = ownerMass;
            float explicitInertia = 0.0f;
            // An explicit inertia is taken as given; otherwise the shapes' inertia scales with the
            // mass. An inertia of 2 at mass 2 becomes 6 when the owner's mass is 6.
            if (UsableExplicitInertia(owner, explicitInertia))
                rotationalInertia = explicitInertia;
            else
                rotationalInertia *= ownerMass / m;
        }
        inverseInertia = 1.0f / rotationalInertia;
        inverseMass = 1.0f / mass;
    }
    else
    {
        mass = ownerMass;
        inverseMass = 1.0f / mass;
        // Zero inverse inertia is what stops impulses from turning the body; the revolute joint
        // also reads it to skip its motor and limit.
        rotationalInertia = inverseInertia = 0.0f;
    }
    b2Vector2 explicitCenter;
    if (UsableExplicitCenter(owner, explicitCenter))
        localCenter = explicitCenter;

    sweep.localCenter = localCenter;
    // The linear velocity belongs to the centre of mass, so when the centre moves on a spinning
    // body the velocity has to change with it. At angular velocity 2, a centre moved by (1, 0)
    // adds 2 to the y velocity, and every material point keeps its motion.
    const b2Vector2 old = sweep.endCenter;
    sweep.endCenter = sweep.startCenter = Apply(pose, localCenter);
    linearVelocity.x -= angularVelocity * (sweep.endCenter.y - old.y);
    linearVelocity.y += angularVelocity * (sweep.endCenter.x - old.x);
    // Called last, when mass, inertia, centre and velocity have their final values.
    if (owner != nullptr)
        owner->UpdateConstraints(*this);
}

// Changes the type and everything that hangs on it: the world's body array, the mass data, the
// contacts and the proxies. Ignored while the world is locked.
void b2RigidBody::SetType(b2RigidBodyType newType)
{
    if (world == nullptr || world->IsLocked() || newType == type)
        return;
    // The world's arrays are chosen by the body's type, so removal has to run under the old type
    // and insertion under the new one.
    if (type == kStaticBody)
    {
        world->RemoveFromBodyArray(this);
        type = newType;
        world->AddToBodyArray(this);
    }
    type = newType;
    RecomputeMass();
    if (type == kStaticBody)
    {
        // A static body has no motion left to sweep, so both ends of the sweep are made equal
        // before the proxies are refitted.
        linearVelocity = {};
        angularVelocity = 0.0f;
        sweep.startAngle = sweep.endAngle;
        sweep.startCenter = sweep.endCenter;
        SynchronizeShapes();
        // The body still sits in the moving array under its old type.
        type = kDynamicBody;
        world->RemoveFromBodyArray(this);
        type = kStaticBody;
        world->AddToBodyArray(this);
    }
    b2WakeBody(*this);
    force = {};
    torque = 0.0f;
    // The old contacts were made under the old type. They are dropped, and marking the proxies
    // below puts the shapes back into the pair search. An inactive body has no proxies to mark.
    DestroyContacts();
    for (b2BodyShape* s = shapeList; s != nullptr; s = s->next)
    {
        for (int32_t i = 0; i < s->proxyCount; ++i)
            world->contacts.broadPhase.MarkProxy(s->proxies[i].proxyId);
    }
}

// Teleports the body. Both ends of the sweep get the new pose, so no motion from the old place is
// swept, and the velocities are kept.
void b2RigidBody::SetPose(const b2Vector2& position, float angle)
{
    if (world == nullptr || world->IsLocked())
        return;
    pose.rotation = b2Rotation::FromAngle(angle);
    pose.position = position;
    sweep.endCenter = sweep.startCenter = Apply(pose, sweep.localCenter);
    sweep.startAngle = sweep.endAngle = angle;
    for (b2BodyShape* s = shapeList; s != nullptr; s = s->next)
        s->SynchronizeProxies(world->contacts.broadPhase, pose, pose);
}

void b2RigidBody::SetActive(bool flag)
{
    if (world == nullptr || flag == IsActive())
        return;
    // From a listener inside a step, dropping the proxies and contacts would free contacts the
    // collide pass, the island and its post-solve reports still walk; adding proxies would change
    // the broad-phase under the step's own searches.
    if (world->IsLocked())
    {
        ErrorString("b2RigidBody::SetActive: refused while the world is locked (a step or a contact report "
                    "runs); the body's activity is unchanged");
        return;
    }
    if (flag)
    {
        flags |= kBodyActive;
        // Contacts are not made here; the new proxies have to be found by a later pair search.
        for (b2BodyShape* s = shapeList; s != nullptr; s = s->next)
            s->AddProxies(world->contacts.broadPhase, pose);
        return;
    }
    // The shapes stay attached and keep their proxy arrays; just the tree entries and the contacts
    // go. A shape created meanwhile gets its proxies when the body is activated again.
    flags = static_cast<uint16_t>(flags & ~kBodyActive);
    for (b2BodyShape* s = shapeList; s != nullptr; s = s->next)
        s->DropProxies(world->contacts.broadPhase);
    DestroyContacts();
}

void b2RigidBody::SetFixedRotation(bool flag)
{
    if (flag == ((flags & kBodyFixedRotation) != 0))
        return;
    if (flag)
        flags |= kBodyFixedRotation;
    else
        flags = static_cast<uint16_t>(flags & ~kBodyFixedRotation);
    // The spin is cleared before the mass is recomputed, so a shift of the centre there adds no
    // linear velocity.
    angularVelocity = 0.0f;
    RecomputeMass();
}

// Builds a shape in the world's block allocator and links it at the head of the list. Null when
// the world is locked, the description has no shape, or memory or setup fails.
b2BodyShape* b2RigidBody::CreateShape(const b2BodyShapeDesc& desc, int32_t recomputeMass)
{
    if (world == nullptr || world->IsLocked() || desc.shape == nullptr)
        return nullptr;
    void* memory = world->blockAllocator.Allocate(sizeof(b2BodyShape));
    if (memory == nullptr)
        return nullptr;
    b2BodyShape* s = new (memory) b2BodyShape();
    // Setup can stop halfway; Teardown then frees whatever was already acquired, before the block
    // itself is returned.
    if (!s->Setup(*world, *this, desc))
    {
        s->Teardown(*world);
        s->~b2BodyShape();
        world->blockAllocator.Free(s, sizeof(b2BodyShape));
        return nullptr;
    }
    if (IsActive())
        s->AddProxies(world->contacts.broadPhase, pose);
    s->next = shapeList;
    shapeList = s;
    ++shapeCount;
    // Passing a value other than 1 lets a caller add several shapes and recompute the mass once at
    // the end. A shape without density would not change the result.
    if (recomputeMass == 1 && desc.density > 0.0f)
        RecomputeMass();
    world->flags |= kWorldNewShapes;
    return s;
}

// Unlinks a shape of this body and frees it. Contacts go first because they point to the shape,
// then the proxies, then the memory.
void b2RigidBody::DestroyShape(b2BodyShape* s, int32_t recomputeMass)
{
    if (s == nullptr || s->body != this || world == nullptr || world->IsLocked())
        return;
    // Walking the address of each link lets the head and inner shapes be removed in the same way.
    b2BodyShape** node = &shapeList;
    while (*node != nullptr && *node != s)
        node = &(*node)->next;
    if (*node == nullptr)
        return;
    *node = s->next;

    b2ContactLink* link = contactList;
    while (link != nullptr)
    {
        b2Contact* contact = link->contact;
        // Advanced before the contact is destroyed, since the link goes away with it.
        link = link->next;
        if (contact->bodyShapeA == s || contact->bodyShapeB == s)
            world->contacts.DestroyContact(contact);
    }
    if (IsActive())
        s->DropProxies(world->contacts.broadPhase);
    s->next = nullptr;
    s->body = nullptr;
    s->Teardown(*world);
    s->~b2BodyShape();
    world->blockAllocator.Free(s, sizeof(b2BodyShape));
    --shapeCount;
    // The shape is already out of the list, so it no longer counts towards the mass.
    if (recomputeMass == 1)
        RecomputeMass();
}

// Refits the proxies to cover the motion from the start of the sweep to the current pose.
void b2RigidBody::SynchronizeShapes()
{
    if (world == nullptr)
        return;
    b2Pose start;
    start.rotation = b2Rotation::FromAngle(sweep.startAngle);
    // The sweep stores the centre of mass, so the origin is worked back from it: centre (5, 0),
    // local centre (1, 0) and angle 0 give origin (4, 0).
    start.position = sweep.startCenter - Rotate(start.rotation, sweep.localCenter);
    for (b2BodyShape* s = shapeList; s != nullptr; s = s->next)
        s->SynchronizeProxies(world->contacts.broadPhase, start, pose);
}

bool b2RigidBody::CanCollideWith(const b2RigidBody& other) const
{
    if (type == kStaticBody && other.type == kStaticBody)
        return false;
    // One joint between the two bodies that forbids collision is enough, even if others allow it.
    for (const b2JointLink* link = jointList; link != nullptr; link = link->next)
    {
        if (link->other == &other && !link->joint->collideConnected)
            return false;
    }
    return true;
}

bool b2BodyShape::Setup(b2PhysicsWorld& world, b2RigidBody& body_, const b2BodyShapeDesc& desc)
{
    owner = desc.owner;
    friction = desc.friction;
    restitution = desc.restitution;
    isSensor = desc.isSensor;
    filter = {desc.categoryBits, desc.maskBits, desc.groupIndex};
    density = desc.density;
    body = &body_;
    next = nullptr;
    // The shape is copied, so the caller keeps ownership of the one in the description.
    shape = desc.shape->Duplicate(world.blockAllocator);
    if (shape == nullptr)
        return false;
    const int32_t children = shape->CountChildren();
    if (children <= 0)
        return false;
    void* memory = world.blockAllocator.Allocate(sizeof(b2ShapeProxy) * static_cast<size_t>(children));
    if (memory == nullptr)
        return false;
    proxies = static_cast<b2ShapeProxy*>(memory);
    for (int32_t i = 0; i < children; ++i)
        new (&proxies[i]) b2ShapeProxy();
    // Counts the proxies currently in the tree, not the array's size, so it stays zero until
    // AddProxies runs.
    proxyCount = 0;
    massData = {};
    return true;
}

void b2BodyShape::Teardown(b2PhysicsWorld& world)
{
    if (proxies != nullptr)
    {
        // The size has to match Setup's allocation, so it comes from the child count; proxyCount
        // is zero on an inactive body.
        world.blockAllocator.Free(proxies, sizeof(b2ShapeProxy) * static_cast<size_t>(ChildCount()));
        proxies = nullptr;
    }
    if (shape != nullptr)
    {
        b2DestroyShape(shape, world.blockAllocator);
        shape = nullptr;
    }
}

void b2BodyShape::AddProxies(b2BroadphaseIndex& broadPhase, const b2Pose& pose)
{
    proxyCount = ChildCount();
    for (int32_t i = 0; i < proxyCount; ++i)
    {
        b2ShapeProxy& proxy = proxies[i];
        shape->ComputeBounds(proxy.bounds, pose, i, true);
        // Keeps NaN or infinite bounds out of the tree by giving the proxy an empty box at the
        // origin.
        if (!IsFiniteBounds(proxy.bounds))
            proxy.bounds = {{0.0f, 0.0f}, {0.0f, 0.0f}};
        proxy.proxyId = broadPhase.AddProxy(proxy.bounds, &proxy);
        proxy.shape = this;
        proxy.childIndex = i;
    }
}

void b2BodyShape::DropProxies(b2BroadphaseIndex& broadPhase)
{
    for (int32_t i = 0; i < proxyCount; ++i)
    {
        broadPhase.DropProxy(proxies[i].proxyId);
        proxies[i].proxyId = -1;
    }
    // With the count at zero a second call does nothing, while the array stays allocated for the
    // next AddProxies.
    proxyCount = 0;
}

void b2BodyShape::SynchronizeProxies(b2BroadphaseIndex& broadPhase, const b2Pose& pose1, const b2Pose& pose2)
{
    for (int32_t i = 0; i < proxyCount; ++i)
    {
        b2ShapeProxy& proxy = proxies[i];
        b2Bounds bounds1;
        b2Bounds bounds2;
        shape->ComputeBounds(bounds1, pose1, proxy.childIndex, true);
        shape->ComputeBounds(bounds2, pose2, proxy.childIndex, true);
        // The box covers the shape at both poses: a span of 0 to 1 moving to 3 to 4 gives 0 to 4,
        // passed on with a displacement of 3 along that axis.
        b2Bounds bounds = Union(bounds1, bounds2);
        // A pose that turned non-finite leaves the proxy where it was.
        if (!IsFiniteBounds(bounds))
            continue;
        proxy.bounds = bounds;
        broadPhase.ShiftProxy(proxy.proxyId, bounds, pose2.position - pose1.position);
    }
}

// Makes a changed filter take effect: existing contacts of this shape are flagged for a new filter
// test, and its proxies are marked so that pairs refused earlier can be found again.
void b2BodyShape::RefreshFilter()
{
    if (body == nullptr)
        return;
    for (b2ContactLink* link = body->contactList; link != nullptr; link = link->next)
    {
        b2Contact* contact = link->contact;
        if (contact->bodyShapeA == this || contact->bodyShapeB == this)
            contact->flags |= kContactRefilter;
    }
    if (body->world == nullptr)
        return;
    for (int32_t i = 0; i < proxyCount; ++i)
        body->world->contacts.broadPhase.MarkProxy(proxies[i].proxyId);
}

} // namespace Solver2D
