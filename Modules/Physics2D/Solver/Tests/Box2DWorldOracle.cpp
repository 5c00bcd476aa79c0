// The whole-world tests' oracle: Debian's Box2D world stepping one falling body, called through its
// public header only. This translation unit includes nothing of ours; it speaks plain floats.

#include <box2d/box2d.h>

static const float kSpacing = 1.05f;

// One dynamic 1 x 1 box at (x, y) with the given velocity and damping under gravity (0, g), stepped
// `steps` times with dt; out receives x, y and angle after every step (3 floats per step).
extern "C" void OracleBox2DFallingBody(float x, float y, float vx, float vy, float linearDamping, float g,
                                       float dt, int steps, float* out)
{
    b2World world(b2Vec2(0.0f, g));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(x, y);
    def.linearVelocity.Set(vx, vy);
    def.linearDamping = linearDamping;
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&box, 1.0f);
    for (int i = 0; i < steps; ++i)
    {
        world.Step(dt, 8, 3);
        out[3 * i] = body->GetPosition().x;
        out[3 * i + 1] = body->GetPosition().y;
        out[3 * i + 2] = body->GetAngle();
    }
}

// A pyramid of `rows` rows of 1 x 1 boxes, 1.05 apart, each row 1.015 above the last (the box, the
// two polygon skins, less the linear slop), on a static ground box whose top is y = 0; every shape
// has the given friction. Stepped with dt and the given velocity iterations (3 position iterations)
// until every box sleeps or `maxSteps` passed. out: steps taken, top box y, the largest sideways
// drift of any box.
extern "C" void OracleBox2DPyramid(int rows, int velocityIterations, float friction, int maxSteps, float dt,
                                   float* out)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    groundDef.position.Set(0.0f, -0.5f);
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape groundBox;
    groundBox.SetAsBox(40.0f, 0.5f);
    b2FixtureDef groundFixture;
    groundFixture.shape = &groundBox;
    groundFixture.friction = friction;
    ground->CreateFixture(&groundFixture);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef boxFixture;
    boxFixture.shape = &box;
    boxFixture.density = 1.0f;
    boxFixture.friction = friction;
    b2Body* top = nullptr;
    float startX[1024];
    b2Body* bodies[1024];
    int n = 0;
    for (int row = 0; row < rows; ++row)
    {
        const int count = rows - row;
        for (int i = 0; i < count && n < 1024; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set((float(i) - 0.5f * float(count - 1)) * kSpacing,
                             0.5f + float(row) * 1.015f + 0.015f);
            top = world.CreateBody(&def);
            top->CreateFixture(&boxFixture);
            startX[n] = def.position.x;
            bodies[n++] = top;
        }
    }
    int steps = 0;
    for (; steps < maxSteps; ++steps)
    {
        bool awake = false;
        for (int i = 0; i < n; ++i)
            awake |= bodies[i]->IsAwake();
        if (!awake && steps > 0)
            break;
        world.Step(dt, velocityIterations, 3);
    }
    float drift = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        float d = bodies[i]->GetPosition().x - startX[i];
        drift = d < 0 ? (-d > drift ? -d : drift) : (d > drift ? d : drift);
    }
    out[0] = float(steps);
    out[1] = top != nullptr ? top->GetPosition().y : 0.0f;
    out[2] = drift;
}
