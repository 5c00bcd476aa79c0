/*
 * Keeps the world's bodies and joints linked together and runs the phases of a step over them.
 * Bodies and joints are built in blocks from the world's allocator, then threaded into the world
 * lists and, for joints, into the joint list of both bodies; destruction undoes those links before
 * the block is freed. The lock flag is the shared guard: creation, destruction and Step return
 * early while it is set, and the queries set it around their callbacks. Between steps only a few
 * things carry over here, such as the previous inverse time step and the new-shapes flag.
 */
#include "Modules/Physics2D/Solver/PhysicsWorld.h"

#include <new>

#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

bool b2ContactFilter::AcceptContact(b2BodyShape& shapeA, b2BodyShape& shapeB)
{
    const b2CollisionFilter& a = shapeA.filter;
    const b2CollisionFilter& b = shapeB.filter;
    // A shared non-zero group overrides the masks: two shapes in group 2 collide and two in group
    // -3 do not, whatever their bits. With different groups or group 0, each shape's mask must
    // accept the other's category.
    if (a.groupIndex == b.groupIndex && a.groupIndex != 0)
        return a.groupIndex > 0;
    return (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
}

b2ContactFilter* b2DefaultContactFilter()
{
    // One shared instance, built on the first call and alive until the program ends; callers must
    // not delete it.
    static b2ContactFilter filter;
    return &filter;
}

b2ContactListener* b2DefaultContactListener()
{
    static b2ContactListener listener;
    return &listener;
}

b2PhysicsWorld::b2PhysicsWorld(const b2Vector2& gravity_)
    : blockAllocator(kSolverLabel), stackAllocator(kSolverLabel), movingBodies(kSolverLabel),
      staticBodies(kSolverLabel), gravity(gravity_), islandGroupSizes(kSolverLabel),
      islandGroupTasks(kSolverLabel), islandGroupLanes(kSolverLabel)
{
    contacts.world = this;
    movingBodies.reserve(kMovingBodiesReserve);
    staticBodies.reserve(kStaticBodiesReserve);
}

b2PhysicsWorld::~b2PhysicsWorld()
{
    // The array holds bare pointers, so each lane needs its destructor called by hand before its
    // memory is returned.
    for (b2FrameStackAllocator* lane : islandGroupLanes)
    {
        lane->~b2FrameStackAllocator();
        b2SolverFree(lane, kSolverLabel);
    }
    for (b2RigidBody* body = bodyList; body != nullptr; body = body->next)
    {
        for (b2BodyShape* shape = body->shapeList; shape != nullptr; shape = shape->next)
        {
            // The broad-phase is a member and goes away with the world, so proxies are not dropped
            // from the tree one by one as DestroyBody does.
            shape->proxyCount = 0;
            shape->Teardown(*this);
        }
    }
}

void b2PhysicsWorld::AddToBodyArray(b2RigidBody* body)
{
    dynamic_array<b2RigidBody*>& array = body->type == kStaticBody ? staticBodies : movingBodies;
    if (!array.push_back(body))
    {
        // When the array cannot grow, the body stays in the world list with index -1, which
        // RemoveFromBodyArray accepts as nothing to remove.
        body->arrayIndex = -1;
        return;
    }
    body->arrayIndex = static_cast<int32_t>(array.size()) - 1;
}

void b2PhysicsWorld::RemoveFromBodyArray(b2RigidBody* body)
{
    // The array is chosen by the body's current type, so a type change has to remove the body
    // before the type is written and add it afterwards.
    dynamic_array<b2RigidBody*>& array = body->type == kStaticBody ? staticBodies : movingBodies;
    int32_t index = body->arrayIndex;
    if (index < 0 || static_cast<size_t>(index) >= array.size() || array[index] != body)
        return;
    b2RigidBody* last = array.back();
    // Constant-time removal that does not keep order: taking a out of [a, b, c] leaves [c, b] with
    // c at index 0. If the body is itself the last element, it is briefly given its own index
    // again, which is why -1 is written at the end.
    array[index] = last;
    last->arrayIndex = index;
    array.pop_back();
    body->arrayIndex = -1;
}

b2RigidBody* b2PhysicsWorld::CreateBody(const b2RigidBodyDesc& desc)
{
    if (IsLocked())
        return nullptr;
    void* memory = blockAllocator.Allocate(sizeof(b2RigidBody));
    if (memory == nullptr)
        return nullptr;
    // The constructor runs in the raw block, so DestroyBody must call the destructor itself and
    // free the same size.
    b2RigidBody* body = new (memory) b2RigidBody(desc, this);
    body->next = bodyList;
    if (bodyList != nullptr)
        bodyList->prev = body;
    bodyList = body;
    ++bodyCount;
    AddToBodyArray(body);
    return body;
}

void b2PhysicsWorld::DestroyBody(b2RigidBody* body)
{
    if (body == nullptr || IsLocked())
        return;
    // DestroyJoint unlinks the joint from this body, so the head advances each time round. That
    // relies on the lock check above: in a locked world DestroyJoint would return at once and this
    // loop would never end.
    while (body->jointList != nullptr)
        DestroyJoint(body->jointList->joint);
    body->DestroyContacts();
    b2BodyShape* shape = body->shapeList;
    while (shape != nullptr)
    {
        // Read before the shape's block is freed, since the link lives inside it.
        b2BodyShape* next = shape->next;
        shape->DropProxies(contacts.broadPhase);
        shape->Teardown(*this);
        shape->~b2BodyShape();
        blockAllocator.Free(shape, sizeof(b2BodyShape));
        --body->shapeCount;
        shape = next;
    }
    body->shapeList = nullptr;
    if (body->prev != nullptr)
        body->prev->next = body->next;
    if (body->next != nullptr)
        body->next->prev = body->prev;
    if (body == bodyList)
        bodyList = body->next;
    // Needs the body's type and arrayIndex, so it comes before the destructor.
    RemoveFromBodyArray(body);
    --bodyCount;
    body->~b2RigidBody();
    blockAllocator.Free(body, sizeof(b2RigidBody));
}

void b2PhysicsWorld::RefilterJointPair(b2RigidBody* bodyA, b2RigidBody* bodyB)
{
    for (b2ContactLink* link = bodyB->contactList; link != nullptr; link = link->next)
    {
        // Only marks the contact; nothing is destroyed here, so the list being walked stays
        // intact.
        if (link->other == bodyA)
            link->contact->flags |= kContactRefilter;
    }
}

b2Joint* b2PhysicsWorld::CreateJoint(const b2JointDesc& desc)
{
    if (IsLocked())
        return nullptr;
    b2Joint* joint = b2Joint::Make(desc, blockAllocator);
    if (joint == nullptr)
        return nullptr;
    joint->previous = nullptr;
    joint->next = jointList;
    if (jointList != nullptr)
        jointList->previous = joint;
    jointList = joint;
    ++jointCount;

    b2RigidBody* bodyA = joint->bodyA;
    b2RigidBody* bodyB = joint->bodyB;
    // The links are stored inside the joint, one per body, and each names the opposite body.
    // Adding a joint to the body lists therefore allocates nothing, but the joint must be unlinked
    // from both before its memory is released.
    joint->linkA = {bodyB, joint, nullptr, bodyA->jointList};
    if (bodyA->jointList != nullptr)
        bodyA->jointList->prev = &joint->linkA;
    bodyA->jointList = &joint->linkA;
    joint->linkB = {bodyA, joint, nullptr, bodyB->jointList};
    if (bodyB->jointList != nullptr)
        bodyB->jointList->prev = &joint->linkB;
    bodyB->jointList = &joint->linkB;

    // The bodies may already be touching; their existing contacts have to be filtered again now
    // that the joint forbids them.
    if (!desc.collideConnected)
        RefilterJointPair(bodyA, bodyB);
    return joint;
}

namespace
{
void UnlinkJoint(b2RigidBody* body, b2JointLink* link)
{
    if (link->prev != nullptr)
        link->prev->next = link->next;
    if (link->next != nullptr)
        link->next->prev = link->prev;
    // The head has no previous link, so the body's own pointer must move on instead.
    if (link == body->jointList)
        body->jointList = link->next;
    link->prev = link->next = nullptr;
}
} // namespace

void b2PhysicsWorld::DestroyJoint(b2Joint* joint)
{
    if (joint == nullptr || IsLocked())
        return;
    // Copied now because it is needed after the joint has been released, as are the two body
    // pointers below.
    bool collideConnected = joint->collideConnected;
    if (joint->previous != nullptr)
        joint->previous->next = joint->next;
    if (joint->next != nullptr)
        joint->next->previous = joint->previous;
    if (joint == jointList)
        jointList = joint->next;

    b2RigidBody* bodyA = joint->bodyA;
    b2RigidBody* bodyB = joint->bodyB;
    // A sleeping body held up by the joint would otherwise stay in place after its support is
    // gone.
    b2WakeBody(*bodyA);
    b2WakeBody(*bodyB);
    UnlinkJoint(bodyA, &joint->linkA);
    UnlinkJoint(bodyB, &joint->linkB);
    b2Joint::Release(joint, blockAllocator);
    --jointCount;
    if (!collideConnected)
    {
        RefilterJointPair(bodyA, bodyB);
        // The pair had no contact while the joint kept it apart, and nothing would look for one
        // until a proxy left its fat bounds: touch body B's proxies so the next step finds it.
        for (b2BodyShape* shape = bodyB->shapeList; shape != nullptr; shape = shape->next)
            for (int32_t i = 0; i < shape->proxyCount; ++i)
                contacts.broadPhase.MarkProxy(shape->proxies[i].proxyId);
    }
}

void b2PhysicsWorld::RefreshTriggerContacts()
{
    for (b2Contact* contact = contacts.contactList; contact != nullptr; contact = contact->next)
    {
        if (!contact->IsEnabled())
            continue;
        const b2RigidBody& bodyA = *contact->bodyShapeA->body;
        const b2RigidBody& bodyB = *contact->bodyShapeB->body;
        // A pair needs at least one awake, non-static body to be refreshed; a static body counts
        // as inactive even if it is awake.
        bool activeA = bodyA.IsAwake() && bodyA.type != kStaticBody;
        bool activeB = bodyB.IsAwake() && bodyB.type != kStaticBody;
        if (!activeA && !activeB)
            continue;
        // Contacts between two solid shapes are left alone; one sensor in the pair is enough to
        // refresh it.
        if (!contact->bodyShapeA->isSensor && !contact->bodyShapeB->isSensor)
            continue;
        contact->Refresh(contacts.listener);
    }
}

void b2PhysicsWorld::Step(float dt, int32_t velocityIterations, int32_t positionIterations)
{
    // A locked world is already stepping (a listener called back in): nothing to do.
    if (IsLocked())
        return;
    // Locked before the search for new contacts too: the contact filter it calls must not create
    // or destroy bodies, shapes or joints while the broad-phase walks its pairs.
    flags |= kWorldLocked;
    // Runs before the collide phase, so pairs found for newly added shapes are collided in this
    // same step.
    if ((flags & kWorldNewShapes) != 0)
    {
        FindNewContacts();
        flags &= ~kWorldNewShapes;
    }

    b2StepInfo step;
    step.dt = dt;
    step.inverseDt = dt > 0.0f ? 1.0f / dt : 0.0f;
    // Scales the warm-starting impulses to the new step length: after a step of 0.02, a step of
    // 0.01 gives 0.01 * 50 = 0.5. In the first step inverseDt0 is 0, so the ratio is 0 and no old
    // impulse is carried in.
    step.dtRatio = dt * inverseDt0;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.warmStarting = warmStarting;

    if (UsesJobs())
    {
        CollideParallel();
    }
    else
    {
        contacts.CollideContacts(contacts.contacts, static_cast<int32_t>(contacts.contacts.size()));
        contacts.CollideContacts(contacts.bulletContacts,
                                 static_cast<int32_t>(contacts.bulletContacts.size()));
    }

    // A zero time step still collides contacts and refreshes triggers but moves nothing. The
    // discrete solve also waits while stepComplete is false.
    if (stepComplete && dt > 0.0f)
        SolveDiscrete(step);
    if (continuousPhysics && dt > 0.0f)
        SolveContinuous(step);
    // A zero step keeps the previous value, so the next real step still gets a meaningful ratio.
    if (dt > 0.0f)
        inverseDt0 = step.inverseDt;
    if ((flags & kWorldClearForces) != 0 && UsesJobs())
    {
        ClearForcesParallel();
    }
    else if ((flags & kWorldClearForces) != 0)
    {
        // Applied forces last for one step; with kWorldClearForces unset they stay on the bodies
        // and act again in the next one.
        for (b2RigidBody* body = bodyList; body != nullptr; body = body->next)
        {
            body->force = {};
            body->torque = 0.0f;
        }
    }
    if (UsesJobs())
        RefreshTriggersParallel();
    else
        RefreshTriggerContacts();
    // Cleared last, so callbacks from the trigger refresh still find the world locked.
    flags &= ~kWorldLocked;
}

// Holds the world's lock over a query's callbacks and gives it back only when it was not held
// already (a query from a report inside a step).
class b2PhysicsWorld::QueryLock
{
public:
    // The old state is read in the initializer list, before the body sets the flag; the other
    // order would always see a locked world and never release it.
    explicit QueryLock(b2PhysicsWorld& world) : m_World(world), m_WasLocked(world.IsLocked())
    {
        m_World.flags |= kWorldLocked;
    }
    ~QueryLock()
    {
        if (!m_WasLocked)
            m_World.flags &= ~kWorldLocked;
    }
    // A copy would run the destructor twice and could unlock the world while the first holder is
    // still walking the tree.
    QueryLock(const QueryLock&) = delete;
    QueryLock& operator=(const QueryLock&) = delete;

private:
    b2PhysicsWorld& m_World;
    bool m_WasLocked;
};

void b2PhysicsWorld::QueryBounds(b2QueryCallback* callback, const b2Bounds& bounds)
{
    if (callback == nullptr)
        return;
    const QueryLock lock(*this);
    const b2BroadphaseIndex& broadPhase = contacts.broadPhase;
    broadPhase.GetTree().VisitOverlaps(
        [&](int32_t id)
        {
            auto* proxy = static_cast<b2ShapeProxy*>(broadPhase.GetUserData(id));
            // The callback's answer goes straight back to the tree walk. Shapes are reported per
            // proxy, so one with several overlapping proxies can be reported more than once.
            return callback->ReportShape(*proxy->shape);
        },
        bounds);
}

void b2PhysicsWorld::QueryProxies(b2QueryProxyCallback* callback, const b2Bounds& bounds)
{
    if (callback == nullptr)
        return;
    const QueryLock lock(*this);
    const b2BroadphaseIndex& broadPhase = contacts.broadPhase;
    broadPhase.GetTree().VisitOverlaps(
        [&](int32_t id)
        { return callback->ReportProxy(*static_cast<b2ShapeProxy*>(broadPhase.GetUserData(id))); },
        bounds);
}

void b2PhysicsWorld::RayCast(b2RayCastCallback* callback, const b2Vector2& point1, const b2Vector2& point2)
{
    // Non-finite end points are refused before the tree sees them, and the callback then gets no
    // report.
    if (callback == nullptr || !IsFinite(point1) || !IsFinite(point2))
        return;
    const QueryLock lock(*this);
    const b2BroadphaseIndex& broadPhase = contacts.broadPhase;
    b2RayQuery input{point1, point2, 1.0f};
    broadPhase.GetTree().VisitRay(
        [&](const b2RayQuery& query, int32_t id)
        {
            auto* proxy = static_cast<b2ShapeProxy*>(broadPhase.GetUserData(id));
            b2BodyShape* shape = proxy->shape;
            b2RayHit hit;
            // The tree only matches bounds, so the exact shape is tested here. On a miss the
            // current maxFraction is handed back, leaving the ray's length unchanged.
            if (!shape->shape->CastRay(hit, query, shape->body->pose, proxy->childIndex))
                return query.maxFraction;
            float f = hit.fraction;
            // The fraction is measured along the full original ray: from (0, 0) to (10, 0), a
            // fraction of 0.25 gives (2.5, 0).
            b2Vector2 point = (1.0f - f) * point1 + f * point2;
            return callback->ReportHit(*shape, point, hit.normal, f);
        },
        input);
}

} // namespace Solver2D
