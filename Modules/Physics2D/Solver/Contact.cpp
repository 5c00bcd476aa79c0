/*
 * Creates, refreshes and ends the records of overlapping shape pairs. Make and Release both find
 * their function in a table indexed by the two shape types. RefreshManifold does the recomputing
 * for both refreshes: Refresh then wakes bodies and calls the listener at once, while
 * RefreshDeferred only sets pending bits. Both compare the new result with the touching bit left
 * by the previous refresh to tell a begin from an end.
 */
#include "Modules/Physics2D/Solver/Contact.h"

#include <cmath>

#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/Distance.h"

namespace Solver2D
{

// Frictions 0.4 and 0.9 mix to 0.6; a zero on either side makes the contact frictionless.
float b2MixFriction(float frictionA, float frictionB)
{
    return std::sqrt(frictionA * frictionB);
}

float b2MixRestitution(float restitutionA, float restitutionB)
{
    return restitutionA > restitutionB ? restitutionA : restitutionB;
}

b2Contact::b2Contact(b2BodyShape* shapeA, int32_t childA, b2BodyShape* shapeB, int32_t childB)
    : bodyShapeA(shapeA), bodyShapeB(shapeB), childIndexA(childA), childIndexB(childB)
{
    manifold.pointCount = 0;
    friction = b2MixFriction(shapeA->friction, shapeB->friction);
    restitution = b2MixRestitution(shapeA->restitution, shapeB->restitution);
    radiusA = shapeA->shape->radius;
    radiusB = shapeB->shape->radius;
}

b2Contact* b2Contact::Make(b2BodyShape* shapeA, int32_t childA, b2BodyShape* shapeB, int32_t childB,
                           b2SmallBlockAllocator& allocator)
{
    RegisterPairKinds();
    if (shapeA == nullptr || shapeB == nullptr || shapeA->shape == nullptr || shapeB->shape == nullptr)
        return nullptr;
    b2ShapeType kindA = shapeA->shape->type;
    b2ShapeType kindB = shapeB->shape->type;
    if (kindA < 0 || kindA >= kShapeTypeCount || kindB < 0 || kindB >= kShapeTypeCount)
        return nullptr;
    const b2ContactPairKind& entry = GetPairKind(kindA, kindB);
    if (entry.make == nullptr)
        return nullptr;
    if (entry.primary)
        return entry.make(shapeA, childA, shapeB, childB, allocator);
    // Shapes and child indexes swap together, so the contact's side A can be the caller's shapeB.
    return entry.make(shapeB, childB, shapeA, childA, allocator);
}

void b2Contact::Release(b2Contact* contact, b2SmallBlockAllocator& allocator)
{
    if (contact == nullptr)
        return;
    if (contact->manifold.pointCount > 0 && !contact->bodyShapeA->isSensor && !contact->bodyShapeB->isSensor)
    {
        b2WakeBody(*contact->bodyShapeA->body);
        b2WakeBody(*contact->bodyShapeB->body);
    }
    const b2ContactPairKind& entry = GetPairKind(contact->GeometryA().type, contact->GeometryB().type);
    if (entry.release != nullptr)
        entry.release(contact, allocator);
}

bool b2Contact::RefreshManifold(bool& wasTouching, bool& sensor)
{
    // Saved before anything is overwritten, because the impulse carry-over and the pre-solve
    // report both read the old manifold.
    previousManifold = {manifold, radiusA, radiusB};
    const b2ContactManifold& old = previousManifold.manifold;
    // A contact disabled since the last refresh is enabled again here unless kContactHeldDisabled
    // is set.
    if ((flags & kContactHeldDisabled) == 0)
        flags |= kContactEnabled;

    sensor = bodyShapeA->isSensor || bodyShapeB->isSensor;
    wasTouching = IsTouching();
    bool touching;
    const b2RigidBody& bodyA = *bodyShapeA->body;
    const b2RigidBody& bodyB = *bodyShapeB->body;
    if (sensor)
    {
        touching =
            b2ShapesOverlap(GeometryA(), childIndexA, GeometryB(), childIndexB, bodyA.pose, bodyB.pose);
        // A sensor can touch while having no points, so touching is kept as a flag of its own.
        manifold.pointCount = 0;
    }
    else
    {
        radiusA = GeometryA().radius;
        radiusB = GeometryB().radius;
        ComputeManifold(manifold, bodyA.pose, bodyB.pose);
        touching = manifold.pointCount > 0;
        for (int32_t i = 0; i < manifold.pointCount; ++i)
        {
            b2ManifoldContactPoint& point = manifold.points[i];
            // Impulses start at zero and come only from an old point with the same key. If the old
            // keys were K1 and K2 and the new ones are K2 and K3, the K2 point keeps its impulses
            // although its index changed, and K3 starts from zero.
            point.normalImpulse = 0.0f;
            point.tangentImpulse = 0.0f;
            for (int32_t j = 0; j < old.pointCount && j < 2; ++j)
            {
                if (old.points[j].key == point.key)
                {
                    point.normalImpulse = old.points[j].normalImpulse;
                    point.tangentImpulse = old.points[j].tangentImpulse;
                    break;
                }
            }
        }
    }
    if (touching)
        flags |= kContactTouching;
    else
        flags &= ~kContactTouching;
    return touching;
}

void b2Contact::Refresh(b2ContactListener* listener)
{
    bool wasTouching = false;
    bool sensor = false;
    const bool touching = RefreshManifold(wasTouching, sensor);
    // Only a change in touching wakes the bodies; a lasting contact does not.
    if (!sensor && touching != wasTouching)
    {
        b2WakeBody(*bodyShapeA->body);
        b2WakeBody(*bodyShapeB->body);
    }
    if (listener == nullptr)
        return;
    if (!wasTouching && touching)
        listener->OnContactBegin(*this);
    if (wasTouching && !touching)
        listener->OnContactEnd(*this);
    if (!sensor && touching)
        listener->OnPreSolve(*this, previousManifold.manifold);
}

bool b2Contact::RefreshDeferred(bool reports)
{
    bool wasTouching = false;
    bool sensor = false;
    const bool touching = RefreshManifold(wasTouching, sensor);
    // Taken after RefreshManifold, so changes to the touching and enabled bits do not affect the
    // return value. A pending bit that was already set does not count either.
    const uint32_t before = flags;
    if (!sensor && touching != wasTouching)
        flags |= kContactWakePending;
    // reports governs the listener bits alone; the wake bit above is set regardless.
    if (reports)
    {
        if (!wasTouching && touching)
            flags |= kContactBeginPending;
        if (!sensor && touching)
            flags |= kContactPreSolvePending;
        if (wasTouching && !touching)
            flags |= kContactEndPending;
    }
    return flags != before;
}

} // namespace Solver2D
