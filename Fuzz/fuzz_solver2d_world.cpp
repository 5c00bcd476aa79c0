// The 2D world built and stepped from the bytes: bodies of every type with circles, boxes, edges and
// capsules, any float bit pattern for poses, velocities, damping, sizes, densities and step
// lengths, then 120 steps with type changes, pose sets, velocity sets, activity changes, wheel
// joints of every kind number (0 to 12) made and destroyed, and shape and body destruction between them;
// a contact listener and filter the bytes switch on try every create, destroy, pose, type and activity
// call (and a nested step) from every report, inside the step and from the end reports of the changes
// between steps and from the callbacks of the three queries, each of which must be refused.
// Nothing may crash or hang, and after every step every list and array of the world agrees with the others
// (b2ValidateWorld).
//
// Input: a creation block (one op byte per body: 0xFF ends it, up to kMaxBodies), each body read as
// a fixed record; then one byte per step choosing the change made before it and the step's
// iteration counts, with the floats the change needs. Missing bytes end the input's part early.
// Seeds (SOLVER2D_WORLD_SEED_DIR): a stack on a ground, a bullet at a wall, a mixed scene, a chain
// joined by every joint kind number, the stack with the meddler on, the stack with meddling queries,
// and the mixed scene, the chain and the bullet with the job options on.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/Physics2D/Solver/CapsuleShape.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/ContactFilter.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/DistanceJoint.h"
#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/FrictionJoint.h"
#include "Modules/Physics2D/Solver/MotorJoint.h"
#include "Modules/Physics2D/Solver/MouseJoint.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/PrismaticJoint.h"
#include "Modules/Physics2D/Solver/PulleyJoint.h"
#include "Modules/Physics2D/Solver/RevoluteJoint.h"
#include "Modules/Physics2D/Solver/RopeJoint.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/WeldJoint.h"
#include "Modules/Physics2D/Solver/WheelJoint.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Modules/Physics2D/Solver/WorldValidation.h"

using namespace Solver2D;

namespace
{
constexpr int kMaxBodies = 48;
constexpr int kSteps = 120;

#pragma pack(push, 1)
struct BodyRecord
{
    uint8_t type;
    // bit 0 bullet, 1 awake, 2 fixed rotation, 3 allow sleep, 4 active, 5 sensor; the first body's
    // bits 6 and 7 are the input's multithreading and consistency-sorting options.
    uint8_t flags;
    uint8_t shapeKind;
    float x, y, angle, vx, vy, w, linearDamping, angularDamping, size, aspect, density;
};
struct StepRecord
{
    uint8_t op;
    uint8_t target;
    uint8_t iterations; // low nibble velocity, high nibble position
    float dt;
    float a, b, c;
};
#pragma pack(pop)

// A joint of the kind number between two bodies from the step's floats; kinds 0, 6 and 12 make
// nothing, and neither does a joint of a body with itself.
void MakeJoint(b2PhysicsWorld& world, int32_t kind, b2RigidBody* a, b2RigidBody* b, const StepRecord& s)
{
    const b2Vector2 point{s.a, s.b};
    const b2Vector2 axis{std::cos(s.c), std::sin(s.c)};
    const bool flag = (s.target & 2) != 0;
    auto head = [&](b2JointDesc& desc)
    {
        desc.kind = kind;
        desc.bodyA = a;
        desc.bodyB = b;
        desc.collideConnected = (s.iterations & 1) != 0;
    };
    switch (kind)
    {
        case kRevoluteJoint:
        {
            b2RevoluteJointDesc desc;
            desc.Setup(a, b, point);
            desc.enableLimit = flag;
            desc.lowerAngle = -std::fabs(s.c);
            desc.upperAngle = s.c;
            desc.enableMotor = !flag;
            desc.motorSpeed = s.a;
            desc.maxMotorTorque = s.b;
            world.CreateJoint(desc);
            return;
        }
        case kPrismaticJoint:
        {
            b2PrismaticJointDesc desc;
            desc.Setup(a, b, point, {s.c, s.a});
            desc.enableLimit = flag;
            desc.lowerTranslation = -std::fabs(s.b);
            desc.upperTranslation = s.c;
            desc.enableMotor = !flag;
            desc.maxMotorForce = s.a;
            desc.motorSpeed = s.b;
            world.CreateJoint(desc);
            return;
        }
        case kDistanceJoint:
        {
            b2DistanceJointDesc desc;
            head(desc);
            desc.localAnchorB = point;
            desc.length = s.c;
            desc.frequency = flag ? s.a : 0.0f;
            desc.dampingRatio = s.b;
            world.CreateJoint(desc);
            return;
        }
        case kPulleyJoint:
        {
            b2PulleyJointDesc desc;
            head(desc);
            desc.groundAnchorA = point;
            desc.groundAnchorB = {s.b, s.a};
            desc.lengthA = s.c;
            desc.lengthB = s.a;
            desc.ratio = s.b;
            world.CreateJoint(desc);
            return;
        }
        case kMouseJoint:
        {
            b2MouseJointDesc desc;
            head(desc);
            desc.target = point;
            desc.maxForce = s.c;
            desc.frequency = flag ? s.a : 0.0f;
            desc.dampingRatio = s.b;
            world.CreateJoint(desc);
            return;
        }
        case kWheelJoint:
        {
            b2WheelJointDesc desc;
            desc.Setup(a, b, point, axis);
            desc.collideConnected = (s.iterations & 1) != 0;
            desc.frequency = s.c;
            desc.enableMotor = flag;
            desc.maxMotorTorque = s.a;
            desc.motorSpeed = s.b;
            world.CreateJoint(desc);
            return;
        }
        case kWeldJoint:
        {
            b2WeldJointDesc desc;
            desc.Setup(a, b, point);
            desc.frequency = flag ? s.c : 0.0f;
            desc.dampingRatio = s.a;
            world.CreateJoint(desc);
            return;
        }
        case kFrictionJoint:
        {
            b2FrictionJointDesc desc;
            head(desc);
            desc.localAnchorA = point;
            desc.maxForce = s.c;
            desc.maxTorque = s.a;
            world.CreateJoint(desc);
            return;
        }
        case kRopeJoint:
        {
            b2RopeJointDesc desc;
            head(desc);
            desc.localAnchorB = point;
            desc.maxLength = s.c;
            world.CreateJoint(desc);
            return;
        }
        case kMotorJoint:
        {
            b2MotorJointDesc desc;
            head(desc);
            desc.linearOffset = point;
            desc.angularOffset = s.c;
            desc.maxForce = std::fabs(s.a);
            desc.maxTorque = std::fabs(s.b);
            desc.correctionFactor = flag ? 0.0f : 0.3f;
            world.CreateJoint(desc);
            return;
        }
        default:
        {
            b2JointDesc desc; // a kind number without a class
            head(desc);
            FuzzRequire(world.CreateJoint(desc) == nullptr);
            return;
        }
    }
}

// From inside the step every call below is refused: creation gives null, the others change nothing.
struct MeddlingListener final : b2ContactListener,
                                b2ContactFilter,
                                b2QueryCallback,
                                b2QueryProxyCallback,
                                b2RayCastCallback
{
    b2PhysicsWorld* world = nullptr;
    const b2Shape* geometry = nullptr;
    uint32_t choice = 0;

    void Meddle(b2Contact& contact) { Meddle((choice & 1) != 0 ? *contact.bodyShapeA : *contact.bodyShapeB); }
    void Meddle(b2BodyShape& shape)
    {
        b2RigidBody* body = shape.body;
        const int32_t bodies = world->bodyCount;
        const int32_t joints = world->jointCount;
        const int32_t shapes = body->shapeCount;
        const uint16_t flags = body->flags;
        const b2RigidBodyType type = body->type;
        const b2Vector2 where = body->sweep.endCenter;
        switch (choice++ % 9)
        {
            case 0:
                FuzzRequire(world->CreateBody(b2RigidBodyDesc{}) == nullptr);
                break;
            case 1:
                world->DestroyBody(body);
                break;
            case 2:
            {
                b2BodyShapeDesc desc;
                desc.shape = geometry;
                desc.density = 1.0f;
                FuzzRequire(body->CreateShape(desc, 1) == nullptr);
                break;
            }
            case 3:
                body->DestroyShape(body->shapeList, 1);
                break;
            case 4:
                body->SetType(static_cast<b2RigidBodyType>((type + 1) % 3));
                break;
            case 5:
                body->SetPose({where.x + 3.0f, where.y}, 1.0f);
                break;
            case 6:
                body->SetActive(!body->IsActive());
                break;
            case 7:
                if (body->jointList != nullptr)
                    world->DestroyJoint(body->jointList->joint);
                break;
            default:
                world->Step(1.0f / 60.0f, 8, 3);
                break;
        }
        FuzzRequire(world->bodyCount == bodies && world->jointCount == joints);
        FuzzRequire(body->shapeCount == shapes && body->flags == flags && body->type == type);
        FuzzRequire(std::memcmp(&body->sweep.endCenter, &where, sizeof(where)) == 0);
    }
    void OnContactBegin(b2Contact& contact) override { Meddle(contact); }
    void OnContactEnd(b2Contact& contact) override { Meddle(contact); }
    void OnPreSolve(b2Contact& contact, const b2ContactManifold&) override { Meddle(contact); }
    void OnPostSolve(b2Contact& contact, const b2PostSolveImpulse&) override { Meddle(contact); }
    bool AcceptContact(b2BodyShape& a, b2BodyShape& b) override
    {
        Meddle((choice & 1) != 0 ? a : b);
        return b2ContactFilter::AcceptContact(a, b);
    }
    // The three queries' callbacks run under the world's lock as well.
    bool ReportShape(b2BodyShape& shape) override
    {
        Meddle(shape);
        return (choice & 2) != 0;
    }
    bool ReportProxy(b2ShapeProxy& proxy) override
    {
        Meddle(*proxy.shape);
        return (choice & 2) != 0;
    }
    float ReportHit(b2BodyShape& shape, const b2Vector2&, const b2Vector2&, float fraction) override
    {
        Meddle(shape);
        return (choice & 2) != 0 ? 1.0f : fraction;
    }
};

std::unique_ptr<b2Shape> MakeShape(uint8_t kind, float size, float aspect)
{
    switch (kind % 4)
    {
        case 0:
        {
            auto circle = std::make_unique<b2CircleShape>();
            circle->radius = size;
            return circle;
        }
        case 1:
        {
            auto polygon = std::make_unique<b2PolygonShape>();
            const b2Vector2 corners[4] = {{-size, -aspect}, {size, -aspect}, {size, aspect}, {-size, aspect}};
            polygon->SetFromPoints(corners, 4);
            return polygon;
        }
        case 2:
        {
            auto edge = std::make_unique<b2EdgeShape>();
            edge->start = {-size, 0.0f};
            edge->end = {size, aspect};
            return edge;
        }
        default:
        {
            auto capsule = std::make_unique<b2CapsuleShape>();
            capsule->start = {-size, 0.0f};
            capsule->end = {size, 0.0f};
            capsule->radius = aspect;
            return capsule;
        }
    }
}

std::vector<b2RigidBody*> LiveBodies(b2PhysicsWorld& world)
{
    std::vector<b2RigidBody*> bodies;
    for (b2RigidBody* b = world.bodyList; b != nullptr; b = b->next)
        bodies.push_back(b);
    return bodies;
}

// The job options of one input, restored at the end. With multithreading every phase takes one item
// a job and the island groups a cost threshold from the first body's type byte, so that even a
// small world splits into many batches and groups; the job system is started for the input when
// nothing else runs one.
struct JobOptionsForInput
{
    b2SolverJobOptions saved = GetSolverSettings().jobOptions;
    bool started = false;

    void Apply(const BodyRecord& first)
    {
        b2SolverJobOptions& options = GetSolverSettings().jobOptions;
        options.useMultithreading = (first.flags & 64) != 0;
        options.useConsistencySorting = (first.flags & 128) != 0;
        if (!options.useMultithreading)
            return;
        for (int32_t* perJob : {&options.interpolationPosesPerJob, &options.newContactsPerJob,
                                &options.collideContactsPerJob, &options.clearFlagsPerJob,
                                &options.clearBodyForcesPerJob, &options.syncDiscreteFixturesPerJob,
                                &options.syncContinuousFixturesPerJob, &options.findNearestContactsPerJob,
                                &options.updateTriggerContactsPerJob, &options.islandSolverBodiesPerJob,
                                &options.islandSolverContactsPerJob})
            *perJob = 1;
        options.islandSolverCostThreshold = first.type >> 2; // 0 is raised to 1 when read
        if (GetJobQueue() == nullptr)
        {
            JobSystemCreateWithWorkers(4);
            started = true;
        }
    }
    ~JobOptionsForInput()
    {
        GetSolverSettings().jobOptions = saved;
        if (started)
            JobSystemDestroy();
    }
};

void Run(FuzzRecordReader& reader)
{
    JobOptionsForInput jobOptions;
    auto world = std::make_unique<b2PhysicsWorld>(b2Vector2{0.0f, -10.0f});
    b2CircleShape meddlingCircle;
    meddlingCircle.radius = 0.5f;
    MeddlingListener meddler;
    meddler.world = world.get();
    meddler.geometry = &meddlingCircle;
    for (int i = 0; i < kMaxBodies; ++i)
    {
        uint8_t more = 0xFF;
        if (!reader.Read(more) || more == 0xFF)
            break;
        BodyRecord r;
        if (!reader.Read(r))
            break;
        if (i == 0)
            jobOptions.Apply(r);
        b2RigidBodyDesc desc;
        desc.type = static_cast<b2RigidBodyType>(r.type % 3);
        desc.position = {r.x, r.y};
        desc.angle = r.angle;
        desc.linearVelocity = {r.vx, r.vy};
        desc.angularVelocity = r.w;
        desc.linearDamping = r.linearDamping;
        desc.angularDamping = r.angularDamping;
        desc.bullet = (r.flags & 1) != 0;
        desc.awake = (r.flags & 2) != 0;
        desc.fixedRotation = (r.flags & 4) != 0;
        desc.allowSleep = (r.flags & 8) != 0;
        desc.active = (r.flags & 16) != 0;
        b2RigidBody* body = world->CreateBody(desc);
        FuzzRequire(body != nullptr);
        std::unique_ptr<b2Shape> shape = MakeShape(r.shapeKind, r.size, r.aspect);
        b2BodyShapeDesc shapeDesc;
        shapeDesc.shape = shape.get();
        shapeDesc.density = r.density;
        shapeDesc.isSensor = (r.flags & 32) != 0;
        body->CreateShape(shapeDesc, 1);
        if ((r.shapeKind & 0x80) != 0)
        {
            std::unique_ptr<b2Shape> second = MakeShape(r.shapeKind >> 2, r.aspect, r.size);
            shapeDesc.shape = second.get();
            body->CreateShape(shapeDesc, 1);
        }
    }
    FuzzRequire(b2ValidateWorld(*world) == nullptr);

    for (int step = 0; step < kSteps; ++step)
    {
        StepRecord s{};
        if (!reader.Read(s))
        {
            s.dt = 1.0f / 60.0f;
            s.iterations = 0x38;
            s.op = 0;
        }
        std::vector<b2RigidBody*> bodies = LiveBodies(*world);
        b2RigidBody* target = bodies.empty() ? nullptr : bodies[s.target % bodies.size()];
        if (target != nullptr)
        {
            switch (s.op % 14)
            {
                case 1:
                    target->SetType(static_cast<b2RigidBodyType>(s.target % 3));
                    break;
                case 2:
                    target->SetPose({s.a, s.b}, s.c);
                    break;
                case 3:
                    target->DestroyShape(target->shapeList, s.target & 1);
                    break;
                case 4:
                    world->DestroyBody(target);
                    break;
                case 5:
                    target->linearVelocity = {s.a, s.b};
                    target->angularVelocity = s.c;
                    break;
                case 6:
                    target->SetActive((s.target & 1) != 0);
                    break;
                case 7:
                    target->SetFixedRotation((s.target & 1) != 0);
                    break;
                case 8:
                    target->flags |= kBodyBullet;
                    target->force = {s.a, s.b};
                    target->torque = s.c;
                    break;
                case 9:
                    world->subStepping = (s.target & 1) != 0;
                    world->warmStarting = (s.target & 2) != 0;
                    world->continuousPhysics = (s.target & 4) != 0;
                    break;
                case 10:
                {
                    b2RigidBody* other = bodies[(s.target / 3u) % bodies.size()];
                    MakeJoint(*world, static_cast<int32_t>((s.target >> 2) % 13), other, target, s);
                    break;
                }
                case 11:
                    if (target->jointList != nullptr)
                        world->DestroyJoint(target->jointList->joint);
                    break;
                case 12:
                    meddler.choice = s.target;
                    world->SetContactListener((s.iterations & 0x80) != 0 ? nullptr : &meddler);
                    world->SetContactFilter((s.iterations & 0x40) != 0 ? nullptr : &meddler);
                    break;
                case 13:
                {
                    // Queries around the target whose callbacks meddle; nothing may change.
                    meddler.choice = s.target;
                    const b2Vector2 at = target->pose.position;
                    const b2Bounds box{{at.x - std::fabs(s.a), at.y - std::fabs(s.b)},
                                       {at.x + std::fabs(s.a), at.y + std::fabs(s.b)}};
                    world->QueryBounds(&meddler, box);
                    world->QueryProxies(&meddler, box);
                    world->RayCast(&meddler, {at.x - s.a, at.y - s.b}, {at.x + s.c, at.y + s.a});
                    FuzzRequire(!world->IsLocked());
                    break;
                }
                default:
                    break;
            }
        }
        world->Step(s.dt, s.iterations & 0x0F, s.iterations >> 4);
        FuzzRequire(!world->IsLocked());
        FuzzRequire(b2ValidateWorld(*world) == nullptr);
    }
}

void AppendBody(std::vector<uint8_t>& bytes, const BodyRecord& r)
{
    bytes.push_back(0);
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    bytes.insert(bytes.end(), p, p + sizeof(r));
}

void AppendSteps(std::vector<uint8_t>& bytes, int count, uint8_t op)
{
    for (int i = 0; i < count; ++i)
    {
        StepRecord s{static_cast<uint8_t>(i % 7 == 3 ? op : 0),
                     static_cast<uint8_t>(i),
                     0x38,
                     1.0f / 60.0f,
                     0.5f * float(i % 5),
                     2.0f,
                     0.1f};
        const auto* p = reinterpret_cast<const uint8_t*>(&s);
        bytes.insert(bytes.end(), p, p + sizeof(s));
    }
}

void WriteSeeds(const char* folder)
{
    // A stack on a ground.
    std::vector<uint8_t> stack;
    AppendBody(stack, {0, 0x1A, 1, 0, -0.5f, 0, 0, 0, 0, 0, 0, 20.0f, 0.5f, 0});
    for (int i = 0; i < 8; ++i)
        AppendBody(stack, {2, 0x1A, 1, 0.1f * float(i % 2), 0.5f + float(i), 0, 0, 0, 0, 0.1f, 0.1f, 0.5f,
                           0.5f, 1.0f});
    stack.push_back(0xFF);
    AppendSteps(stack, kSteps, 2);
    FuzzWriteSeedBytes(folder, 0, stack);

    // A bullet at a thin wall.
    std::vector<uint8_t> bullet;
    AppendBody(bullet, {0, 0x1A, 1, 5.0f, 0, 0, 0, 0, 0, 0, 0, 0.05f, 3.0f, 0});
    AppendBody(bullet, {2, 0x1B, 0, 0, 0, 0, 300.0f, 0, 0, 0, 0, 0.1f, 0.1f, 1.0f});
    bullet.push_back(0xFF);
    AppendSteps(bullet, kSteps, 1);
    FuzzWriteSeedBytes(folder, 1, bullet);

    // Mixed kinds, sensors, kinematic movers, two-shape bodies and destruction.
    std::vector<uint8_t> mixed;
    AppendBody(mixed, {0, 0x1A, 2, 0, 0, 0, 0, 0, 0, 0, 0, 10.0f, 0.0f, 0});
    AppendBody(mixed, {1, 0x1A, 1, 0, 3, 0, 1, 0, 0.5f, 0, 0, 1.0f, 0.2f, 0});
    AppendBody(mixed, {2, 0x3A, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1.0f});
    AppendBody(mixed, {2, 0x1E, 0x83, -1, 2, 0.3f, 0, -2, 0, 0, 0, 0.3f, 0.2f, 2.0f});
    AppendBody(mixed, {2, 0x18, 1, 2, 4, 0, 0, 0, 0, 0, 0, 0.4f, 0.4f, 1.0f});
    mixed.push_back(0xFF);
    AppendSteps(mixed, kSteps / 2, 10);
    AppendSteps(mixed, kSteps / 2, 4);
    FuzzWriteSeedBytes(folder, 2, mixed);

    // A chain of boxes joined by every kind number in turn, 0 to 12.
    std::vector<uint8_t> joints;
    AppendBody(joints, {0, 0x1A, 1, 0, -0.5f, 0, 0, 0, 0, 0, 0, 20.0f, 0.5f, 0});
    for (int i = 0; i < 14; ++i)
        AppendBody(joints, {2, 0x1A, 1, 1.2f * float(i % 7), 1.0f + 1.2f * float(i / 7), 0, 0, 0, 0, 0, 0,
                            0.4f, 0.4f, 1.0f});
    joints.push_back(0xFF);
    for (int i = 0; i < kSteps; ++i)
    {
        const int kind = i % 13;
        // target picks body (target % count) and its partner (target / 3 % count); bits 2+ the kind.
        StepRecord s{static_cast<uint8_t>(i < 26 ? 10 : (i % 9 == 4 ? 11 : 0)),
                     static_cast<uint8_t>((kind << 2) | (i & 3)),
                     0x38,
                     1.0f / 60.0f,
                     0.3f,
                     0.5f,
                     0.8f};
        const auto* p = reinterpret_cast<const uint8_t*>(&s);
        joints.insert(joints.end(), p, p + sizeof(s));
    }
    FuzzWriteSeedBytes(folder, 3, joints);

    // The stack again with the meddling listener and filter on from the first step and a body
    // destroyed every seventh step: every call they make from a report is refused.
    std::vector<uint8_t> meddled(
        stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>((1 + sizeof(BodyRecord)) * 9 + 1));
    const StepRecord on{12, 0, 0x38, 1.0f / 60.0f, 0.0f, 0.0f, 0.0f};
    const auto* p = reinterpret_cast<const uint8_t*>(&on);
    meddled.insert(meddled.end(), p, p + sizeof(on));
    AppendSteps(meddled, kSteps - 1, 4); // a body destroyed every seventh step: end reports between steps
    FuzzWriteSeedBytes(folder, 4, meddled);

    // The stack with meddling queries around a body every seventh step.
    std::vector<uint8_t> queried(
        stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>((1 + sizeof(BodyRecord)) * 9 + 1));
    AppendSteps(queried, kSteps, 13);
    FuzzWriteSeedBytes(folder, 5, queried);

    // The mixed scene, the joint chain and the bullet again on the job system's workers: with
    // consistency sorting, without it, and with it at a cost threshold of 6 (the first body's type
    // byte 24, still a static body), so that islands gather into groups of several.
    const size_t flagsAt = 2; // the op byte, then the type byte
    std::vector<uint8_t> mixedJobs = mixed;
    mixedJobs[flagsAt] |= 64 | 128;
    FuzzWriteSeedBytes(folder, 6, mixedJobs);
    std::vector<uint8_t> jointJobs = joints;
    jointJobs[flagsAt] |= 64;
    FuzzWriteSeedBytes(folder, 7, jointJobs);
    std::vector<uint8_t> bulletJobs = bullet;
    bulletJobs[flagsAt] |= 64 | 128;
    bulletJobs[flagsAt - 1] = 24;
    FuzzWriteSeedBytes(folder, 8, bulletJobs);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("SOLVER2D_WORLD_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzRecordReader reader{bytes, size};
    Run(reader);
    return 0;
}
