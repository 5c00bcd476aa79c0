// bench_physics2d's peer: the ray-cast scene in Debian's Box2D world, queried with b2World::RayCast
// and a closest-hit callback. This translation unit includes nothing of ours; the scene reaches it
// as plain parameters.

#include <box2d/box2d.h>

namespace
{
class ClosestHit : public b2RayCastCallback
{
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override
    {
        hit = fixture;
        this->point = point;
        this->normal = normal;
        this->fraction = fraction;
        return fraction;
    }
    b2Fixture* hit = nullptr;
    b2Vec2 point;
    b2Vec2 normal;
    float fraction = 1.0f;
};
} // namespace

// `count` unit boxes centred at (x0 + i * spacing, 0.5) on a static floor box of the given half
// width whose top is y = 0.
extern "C" void* Box2DPeerMakeRayScene(int count, float x0, float spacing, float floorHalfWidth)
{
    auto* world = new b2World(b2Vec2(0.0f, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world->CreateBody(&groundDef);
    b2PolygonShape floor;
    floor.SetAsBox(floorHalfWidth, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
    ground->CreateFixture(&floor, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x0 + float(i) * spacing, 0.5f);
        b2Body* body = world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&box, 1.0f);
    }
    return world;
}

// Casts the rays (x[i], y0) -> (x[i], y1), each keeping its closest hit; the number that hit.
extern "C" int Box2DPeerCastRays(void* world, const float* x, int count, float y0, float y1)
{
    int hits = 0;
    for (int i = 0; i < count; ++i)
    {
        ClosestHit callback;
        static_cast<b2World*>(world)->RayCast(&callback, b2Vec2(x[i], y0), b2Vec2(x[i], y1));
        hits += callback.hit != nullptr ? 1 : 0;
    }
    return hits;
}

extern "C" void Box2DPeerDestroyRayScene(void* world)
{
    delete static_cast<b2World*>(world);
}
