/*
 * Builds test scenes from plain arguments and reads the outcome back through the world's own
 * linked lists. MakeWorld yields an empty world, Box and Circle give geometry, and AddBody joins
 * the two and hands back the pointer through which a test reads poses after stepping. The helpers
 * keep no state between calls, so a scene depends on the arguments and on the order of the AddBody
 * calls.
 */
#pragma once
// Small builders the world, tracker, island and contact-solver tests share: boxes and circles on
// bodies of a world, an owner with settable mass rules, a consistency walk over a world's lists and
// arrays, and a hash of every body's pose.

#include <cstdint>
#include <memory>
#include <vector>

#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Runtime/Utilities/Hash64Bytes.h"

namespace Solver2DTest
{
using namespace Solver2D;

// Takes half extents: Box(0.5f, 0.5f) is a unit square from (-0.5, -0.5) to (0.5, 0.5). The
// corners run counter-clockwise with y up.
inline b2PolygonShape Box(float hx, float hy, b2Vector2 center = {})
{
    b2PolygonShape p;
    const b2Vector2 corners[4] = {{center.x - hx, center.y - hy},
                                  {center.x + hx, center.y - hy},
                                  {center.x + hx, center.y + hy},
                                  {center.x - hx, center.y + hy}};
    p.SetFromPoints(corners, 4);
    return p;
}

inline b2CircleShape Circle(float radius, b2Vector2 center = {})
{
    b2CircleShape c;
    c.radius = radius;
    c.center = center;
    return c;
}

// Tests fill this with designated initializers, which must follow declaration order, so moving a
// field breaks those calls.
struct BodyOptions
{
    b2RigidBodyType type = kDynamicBody;
    b2Vector2 position{};
    float angle = 0.0f;
    float density = 1.0f;
    float friction = 0.6f;
    float restitution = 0.0f;
    bool sensor = false;
    bool awake = true;
    bool bullet = false;
    bool allowSleep = true;
    b2Vector2 velocity{};
    b2BodyOwner* owner = nullptr;
};

// Gives the body exactly one shape. If CreateBody returns null, so does this, before any shape is
// made.
inline b2RigidBody* AddBody(b2PhysicsWorld& world, const b2Shape& geometry, const BodyOptions& o = {})
{
    b2RigidBodyDesc desc;
    desc.type = o.type;
    desc.position = o.position;
    desc.angle = o.angle;
    desc.awake = o.awake;
    desc.bullet = o.bullet;
    desc.allowSleep = o.allowSleep;
    desc.linearVelocity = o.velocity;
    desc.owner = o.owner;
    b2RigidBody* body = world.CreateBody(desc);
    if (body == nullptr)
        return nullptr;
    b2BodyShapeDesc shape;
    shape.shape = &geometry;
    shape.density = o.density;
    shape.friction = o.friction;
    shape.restitution = o.restitution;
    shape.isSensor = o.sensor;
    body->CreateShape(shape, 1);
    return body;
}

inline std::unique_ptr<b2PhysicsWorld> MakeWorld(b2Vector2 gravity = {0.0f, -10.0f})
{
    return std::make_unique<b2PhysicsWorld>(gravity);
}

// The engine's rigid body as the mass computation sees it.
struct TestOwner final : b2BodyOwner
{
    float mass = 1.0f;
    bool autoMass = true;
    bool hasCenter = false;
    b2Vector2 center;
    bool hasInertia = false;
    float inertia = 0.0f;
    int updates = 0;

    float GetMass() const override { return mass; }
    void SetMass(float m) override { mass = m; }
    bool UsesAutoMass() const override { return autoMass; }
    // Writes c even when it returns false, so the return value alone tells whether the center
    // counts; GetExplicitInertia works the same way.
    bool GetExplicitCenter(b2Vector2& c) const override
    {
        c = center;
        return hasCenter;
    }
    bool GetExplicitInertia(float& i) const override
    {
        i = inertia;
        return hasInertia;
    }
    void UpdateConstraints(b2RigidBody&) override { ++updates; }
};

// Counts list entries without asking whether the shapes touch.
inline int CountContacts(const b2PhysicsWorld& world)
{
    int n = 0;
    for (const b2Contact* c = world.contacts.contactList; c != nullptr; c = c->next)
        ++n;
    return n;
}

// Walks a's links and stops at the first that leads to b, so further contacts of the same pair are
// not reported. Null means a has no link to b.
inline b2Contact* ContactBetween(const b2RigidBody& a, const b2RigidBody& b)
{
    for (b2ContactLink* link = a.contactList; link != nullptr; link = link->next)
        if (link->other == &b)
            return link->contact;
    return nullptr;
}

// Hashes the raw float bytes in body list order, so the comparison is bitwise: 0.0 and -0.0 count
// as different. Velocities and sleep state are left out.
inline uint64_t HashPoses(const b2PhysicsWorld& world)
{
    std::vector<float> values;
    for (const b2RigidBody* b = world.bodyList; b != nullptr; b = b->next)
    {
        values.push_back(b->pose.position.x);
        values.push_back(b->pose.position.y);
        values.push_back(b->pose.rotation.sine);
        values.push_back(b->pose.rotation.cosine);
    }
    return Hash64Bytes(values.data(), values.size() * sizeof(float));
}

} // namespace Solver2DTest
