// bench_world2d's peer: the same scenes in Debian's Box2D world, stepped with b2World::Step. This
// translation unit includes nothing of ours; scenes reach it as plain parameters.

#include <box2d/box2d.h>

namespace
{
void AddBox(b2World& world, b2BodyType type, float x, float y, float hx, float hy, float density)
{
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    body->CreateFixture(&box, density);
}
} // namespace

// `rows` rows of 1 x 1 boxes, 1.125 apart, on a 80 x 1 ground box whose top is y = 0.
extern "C" void* Box2DPeerMakePyramid(int rows)
{
    auto* world = new b2World(b2Vec2(0.0f, -10.0f));
    world->SetWarmStarting(true);
    world->SetContinuousPhysics(true);
    AddBox(*world, b2_staticBody, 0.0f, -0.5f, 40.0f, 0.5f, 0.0f);
    for (int row = 0; row < rows; ++row)
    {
        const int count = rows - row;
        for (int i = 0; i < count; ++i)
            AddBox(*world, b2_dynamicBody, (float(i) - 0.5f * float(count - 1)) * 1.125f, 0.5f + float(row),
                   0.5f, 0.5f, 1.0f);
    }
    return world;
}

// `count` such pyramids side by side, 30 apart, each on its own ground box.
extern "C" void* Box2DPeerMakePyramids(int count, int rows)
{
    auto* world = new b2World(b2Vec2(0.0f, -10.0f));
    world->SetWarmStarting(true);
    world->SetContinuousPhysics(true);
    for (int p = 0; p < count; ++p)
    {
        const float offset = 30.0f * float(p);
        AddBox(*world, b2_staticBody, offset, -0.5f, 12.0f, 0.5f, 0.0f);
        for (int row = 0; row < rows; ++row)
        {
            const int n = rows - row;
            for (int i = 0; i < n; ++i)
                AddBox(*world, b2_dynamicBody, offset + (float(i) - 0.5f * float(n - 1)) * 1.125f,
                       0.5f + float(row), 0.5f, 0.5f, 1.0f);
        }
    }
    return world;
}

// A 20 x 20 kinematic box of four walls turning at 0.05 pi rad/s around (0, 10), holding `count`
// bodies, circles and boxes in turn (0.25 in radius or half size), on a grid inside it.
extern "C" void* Box2DPeerMakeTumbler(int count)
{
    auto* world = new b2World(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    def.type = b2_kinematicBody;
    def.position.Set(0.0f, 10.0f);
    def.angularVelocity = 0.05f * b2_pi;
    def.allowSleep = false;
    b2Body* box = world->CreateBody(&def);
    b2PolygonShape wall;
    wall.SetAsBox(0.5f, 10.0f, b2Vec2(10.0f, 0.0f), 0.0f);
    box->CreateFixture(&wall, 5.0f);
    wall.SetAsBox(0.5f, 10.0f, b2Vec2(-10.0f, 0.0f), 0.0f);
    box->CreateFixture(&wall, 5.0f);
    wall.SetAsBox(10.0f, 0.5f, b2Vec2(0.0f, 10.0f), 0.0f);
    box->CreateFixture(&wall, 5.0f);
    wall.SetAsBox(10.0f, 0.5f, b2Vec2(0.0f, -10.0f), 0.0f);
    box->CreateFixture(&wall, 5.0f);
    for (int i = 0; i < count; ++i)
    {
        b2BodyDef bodyDef;
        bodyDef.type = b2_dynamicBody;
        bodyDef.position.Set(-8.5f + 0.7f * float(i % 25), 1.5f + 0.7f * float(i / 25));
        b2Body* body = world->CreateBody(&bodyDef);
        if (i % 2 == 0)
        {
            b2CircleShape circle;
            circle.m_radius = 0.25f;
            body->CreateFixture(&circle, 1.0f);
        }
        else
        {
            b2PolygonShape small;
            small.SetAsBox(0.25f, 0.25f);
            body->CreateFixture(&small, 1.0f);
        }
    }
    return world;
}

// Steps the world and returns the sum of the bodies' heights, so the work cannot be skipped.
extern "C" double Box2DPeerStep(void* world, int steps, float dt)
{
    auto* w = static_cast<b2World*>(world);
    for (int i = 0; i < steps; ++i)
        w->Step(dt, 8, 3);
    double sum = 0.0;
    for (b2Body* b = w->GetBodyList(); b != nullptr; b = b->GetNext())
        sum += b->GetPosition().y;
    return sum;
}

extern "C" void Box2DPeerFreeWorld(void* world)
{
    delete static_cast<b2World*>(world);
}
