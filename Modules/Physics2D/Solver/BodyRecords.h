#pragma once
// The body and body-shape records the contacts read: a body's type, flags and pose, a body shape's
// geometry, friction, restitution and sensor flag. Their operations belong to the world; this unit
// holds only the records and the body wake rule the contacts apply.

#include <cstdint>

#include "Modules/Physics2D/Solver/Shape.h"

namespace Solver2D
{

class b2Contact;
class b2PhysicsWorld;
struct b2BodyShape;
struct b2JointLink;

enum b2RigidBodyType : int32_t
{
    kStaticBody = 0,
    kKinematicBody = 1,
    kDynamicBody = 2,
};

enum b2RigidBodyFlags : uint16_t
{
    kBodyInIsland = 0x1,
    kBodyAwake = 0x2,
    kBodyAutoSleep = 0x4,
    kBodyBullet = 0x8,
    kBodyFixedRotation = 0x10,
    kBodyActive = 0x20,
    kBodyHoldAsleep = 0x100,
};

struct b2RigidBody;

// Graph edge between a body and a contact.
struct b2ContactLink
{
    b2RigidBody* other = nullptr;
    b2Contact* contact = nullptr;
    b2ContactLink* prev = nullptr;
    b2ContactLink* next = nullptr;
};

struct b2RigidBody
{
    b2RigidBodyType type = kStaticBody;
    uint16_t flags = 0;
    int32_t islandIndex = -1;
    b2Pose pose;
    b2MotionSweep sweep;
    b2Vector2 linearVelocity;
    float angularVelocity = 0.0f;
    b2Vector2 force;
    float torque = 0.0f;
    b2PhysicsWorld* world = nullptr;
    b2RigidBody* prev = nullptr;
    b2RigidBody* next = nullptr;
    b2BodyShape* shapeList = nullptr;
    int32_t shapeCount = 0;
    b2JointLink* jointList = nullptr;
    b2ContactLink* contactList = nullptr;
    float mass = 0.0f;
    float inverseMass = 0.0f;
    float rotationalInertia = 0.0f;
    float inverseInertia = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float gravityScale = 1.0f;
    float sleepTime = 0.0f;
    int32_t arrayIndex = -1;
    void* owner = nullptr;

    bool IsAwake() const { return (flags & kBodyAwake) != 0; }
};

struct b2CollisionFilter
{
    uint16_t categoryBits = 1;
    uint16_t maskBits = 0xFFFF;
    int16_t groupIndex = 0;
};

// One broad-phase proxy per child of a body shape's geometry.
struct b2ShapeProxy
{
    b2Bounds bounds;
    b2BodyShape* shape = nullptr;
    int32_t childIndex = 0;
    int32_t proxyId = -1;
};

struct b2BodyShape
{
    b2ShapeMass massData;
    float density = 0.0f;
    b2BodyShape* next = nullptr;
    b2RigidBody* body = nullptr;
    b2Shape* shape = nullptr; // the body shape's own copy of the geometry
    float friction = 0.0f;
    float restitution = 0.0f;
    b2ShapeProxy* proxies = nullptr;
    int32_t proxyCount = 0;
    b2CollisionFilter filter;
    bool isSensor = false;
    void* owner = nullptr;
};

// The wake rule: a static body is marked not awake with everything zeroed; any other body that is
// asleep becomes awake with sleep time 0.
void b2WakeBody(b2RigidBody& body);

} // namespace Solver2D
