#pragma once
// The body and body-shape records: a body's type, flags, pose, motion and mass, a body shape's
// geometry, material, filter and broad-phase proxies, with the descriptions the world builds them
// from. The operations that touch the world (mass, type, pose, shapes, proxies) are in
// RigidBody.cpp; the wake rule the contacts apply is here.
//
// A body's owner is the engine's rigid body behind the abstract b2BodyOwner: the mass computation
// takes the owner's mass as the authority for a dynamic body and calls its constraint update, so
// the solver includes nothing of the module. A body without an owner keeps the mass its shapes give.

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
struct b2BodyShapeDesc;
class b2BroadphaseIndex;

// What the mass computation needs of the engine's rigid body.
class b2BodyOwner
{
public:
    virtual ~b2BodyOwner() = default;
    virtual float GetMass() const = 0;
    virtual void SetMass(float mass) = 0;
    virtual bool UsesAutoMass() const = 0;
    // True with the value when a centre of mass (local frame) was set explicitly.
    virtual bool GetExplicitCenter(b2Vector2& center) const = 0;
    // True with the value when a rotational inertia was set explicitly.
    virtual bool GetExplicitInertia(float& inertia) const = 0;
    // Re-applies the engine body's rotation and position constraints to the solver body.
    virtual void UpdateConstraints(b2RigidBody& body) = 0;
};

struct b2RigidBodyDesc
{
    b2RigidBodyType type = kStaticBody;
    b2Vector2 position;
    float angle = 0.0f;
    b2Vector2 linearVelocity;
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    b2BodyOwner* owner = nullptr;
    float gravityScale = 1.0f;
};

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
    b2BodyOwner* owner = nullptr;

    b2RigidBody() = default;
    b2RigidBody(const b2RigidBodyDesc& desc, b2PhysicsWorld* world_);

    bool IsAwake() const { return (flags & kBodyAwake) != 0; }
    bool IsActive() const { return (flags & kBodyActive) != 0; }
    bool IsBullet() const { return (flags & kBodyBullet) != 0; }

    void SetType(b2RigidBodyType newType);
    void RecomputeMass();
    void SetPose(const b2Vector2& position, float angle);
    // No effect (an error is logged) while the world is locked, in a step or a contact report: a
    // listener must not drop the proxies and contacts the world is walking.
    void SetActive(bool flag);
    void SetFixedRotation(bool flag);
    // Null while the world is locked or when the allocator cannot serve the records.
    b2BodyShape* CreateShape(const b2BodyShapeDesc& desc, int32_t recomputeMass);
    void DestroyShape(b2BodyShape* shape, int32_t recomputeMass);
    // Moves every proxy from the sweep's start pose to the current pose.
    void SynchronizeShapes();
    bool CanCollideWith(const b2RigidBody& other) const;
    // Destroys every contact of the body through the world's tracker.
    void DestroyContacts();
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

struct b2BodyShapeDesc
{
    const b2Shape* shape = nullptr;
    void* owner = nullptr;
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    uint16_t categoryBits = 1;
    uint16_t maskBits = 0xFFFF;
    int16_t groupIndex = 0;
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

    // False when the allocator could not serve the geometry copy or the proxy array.
    bool Setup(b2PhysicsWorld& world, b2RigidBody& body_, const b2BodyShapeDesc& desc);
    void Teardown(b2PhysicsWorld& world);
    void AddProxies(b2BroadphaseIndex& broadPhase, const b2Pose& pose);
    void DropProxies(b2BroadphaseIndex& broadPhase);
    void SynchronizeProxies(b2BroadphaseIndex& broadPhase, const b2Pose& pose1, const b2Pose& pose2);
    void RefreshFilter();
    int32_t ChildCount() const { return shape != nullptr ? shape->CountChildren() : 0; }
};

// The wake rule: a static body is marked not awake with everything zeroed; any other body that is
// asleep becomes awake with sleep time 0.
void b2WakeBody(b2RigidBody& body);

} // namespace Solver2D
