// The joint tests' oracle: Debian's Box2D world stepping two bodies joined by one joint, called
// through its public header only. This translation unit includes nothing of ours; it speaks plain
// floats laid out as the joint scenes of JointKindTests.cpp describe them.

#include <box2d/box2d.h>

namespace
{
// Scene floats: 0 kind, 1 gravity y, 2-3 body A position, 4 body A dynamic, 5-6 body B position,
// 7-8 body B half extents, 9-11 body B velocity and angular speed, 12-13 anchor A (world), 14-15
// anchor B (world), 16-17 axis, 18-21 kind parameters.
b2Body* MakeBody(b2World& world, bool dynamic, float x, float y, float hx, float hy)
{
    b2BodyDef def;
    def.type = dynamic ? b2_dynamicBody : b2_staticBody;
    def.position.Set(x, y);
    def.allowSleep = false;
    b2Body* body = world.CreateBody(&def);
    if (dynamic)
    {
        b2PolygonShape box;
        box.SetAsBox(hx, hy);
        body->CreateFixture(&box, 1.0f);
    }
    return body;
}

void MakeJoint(b2World& world, b2Body* a, b2Body* b, const float* s)
{
    const b2Vec2 anchorA(s[12], s[13]), anchorB(s[14], s[15]), axis(s[16], s[17]);
    switch (static_cast<int>(s[0]))
    {
        case 1:
        {
            b2RevoluteJointDef def;
            def.Initialize(a, b, anchorA);
            def.enableMotor = s[18] != 0.0f;
            def.motorSpeed = s[19];
            def.maxMotorTorque = s[20];
            world.CreateJoint(&def);
            break;
        }
        case 2:
        {
            b2PrismaticJointDef def;
            def.Initialize(a, b, anchorA, axis);
            def.enableMotor = s[18] != 0.0f;
            def.motorSpeed = s[19];
            def.maxMotorForce = s[20];
            world.CreateJoint(&def);
            break;
        }
        case 3:
        {
            b2DistanceJointDef def;
            def.Initialize(a, b, anchorA, anchorB);
            def.minLength = def.length;
            def.maxLength = def.length;
            def.stiffness = 0.0f;
            def.damping = 0.0f;
            world.CreateJoint(&def);
            break;
        }
        case 4:
        {
            b2PulleyJointDef def;
            def.Initialize(a, b, b2Vec2(s[18], s[19]), b2Vec2(s[20], s[21]), anchorA, anchorB, axis.x);
            world.CreateJoint(&def);
            break;
        }
        case 8:
        {
            b2WeldJointDef def;
            def.Initialize(a, b, anchorA);
            def.stiffness = 0.0f;
            def.damping = 0.0f;
            world.CreateJoint(&def);
            break;
        }
        case 9:
        {
            b2FrictionJointDef def;
            def.Initialize(a, b, anchorA);
            def.maxForce = s[18];
            def.maxTorque = s[19];
            world.CreateJoint(&def);
            break;
        }
        case 11:
        {
            b2MotorJointDef def;
            def.Initialize(a, b);
            def.linearOffset.Set(s[18], s[19]);
            def.angularOffset = s[20];
            def.maxForce = 50.0f;
            def.maxTorque = 20.0f;
            def.correctionFactor = s[21];
            world.CreateJoint(&def);
            break;
        }
        default:
            break;
    }
}
} // namespace

// Steps the scene `steps` times at dt with 8 velocity and 3 position iterations; out receives body
// B's x, y and angle after every step, then body A's (3 + 3 floats per step).
extern "C" void OracleBox2DJointScene(const float* scene, int steps, float dt, float* out)
{
    b2World world(b2Vec2(0.0f, scene[1]));
    b2Body* a = MakeBody(world, scene[4] != 0.0f, scene[2], scene[3], scene[7], scene[8]);
    b2Body* b = MakeBody(world, true, scene[5], scene[6], scene[7], scene[8]);
    b->SetLinearVelocity(b2Vec2(scene[9], scene[10]));
    b->SetAngularVelocity(scene[11]);
    MakeJoint(world, a, b, scene);
    for (int i = 0; i < steps; ++i)
    {
        world.Step(dt, 8, 3);
        float* o = out + 6 * i;
        o[0] = b->GetPosition().x;
        o[1] = b->GetPosition().y;
        o[2] = b->GetAngle();
        o[3] = a->GetPosition().x;
        o[4] = a->GetPosition().y;
        o[5] = a->GetAngle();
    }
}
