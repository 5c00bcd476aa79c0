#include "Modules/Physics2D/Solver/Contact.h"

#include <cmath>

#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/Distance.h"

namespace Solver2D
{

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

void b2Contact::Refresh(b2ContactListener* listener)
{
    const b2ManifoldWithRadii old{manifold, radiusA, radiusB};
    if ((flags & kContactHeldDisabled) == 0)
        flags |= kContactEnabled;

    bool sensor = bodyShapeA->isSensor || bodyShapeB->isSensor;
    bool wasTouching = IsTouching();
    bool touching;
    b2RigidBody& bodyA = *bodyShapeA->body;
    b2RigidBody& bodyB = *bodyShapeB->body;
    if (sensor)
    {
        touching =
            b2ShapesOverlap(GeometryA(), childIndexA, GeometryB(), childIndexB, bodyA.pose, bodyB.pose);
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
            point.normalImpulse = 0.0f;
            point.tangentImpulse = 0.0f;
            for (int32_t j = 0; j < old.manifold.pointCount && j < 2; ++j)
            {
                if (old.manifold.points[j].key == point.key)
                {
                    point.normalImpulse = old.manifold.points[j].normalImpulse;
                    point.tangentImpulse = old.manifold.points[j].tangentImpulse;
                    break;
                }
            }
        }
        if (touching != wasTouching)
        {
            b2WakeBody(bodyA);
            b2WakeBody(bodyB);
        }
    }
    if (touching)
        flags |= kContactTouching;
    else
        flags &= ~kContactTouching;

    if (listener == nullptr)
        return;
    if (!wasTouching && touching)
        listener->OnContactBegin(*this);
    if (wasTouching && !touching)
        listener->OnContactEnd(*this);
    if (!sensor && touching)
        listener->OnPreSolve(*this, old.manifold);
}

} // namespace Solver2D
