// The fixed step with scene objects against bare Bullet, in one run on the same machine.
// Step1000: 1,000 crates (a rigid body and a box collider each, on a game object with a transform and
// a component handling the collision messages) resting on a floor collider, one
// PhysicsManager::Simulate of 1/60 s per iteration: transform sync, the kit step on the job system,
// the depth-ordered write-back into the transforms, and the contact reports delivered to each
// crate's handler. Against the same boxes in a bare btDiscreteDynamicsWorld stepped the same way with
// their poses read into an array; BulletContacts also copies every touching point out of the
// manifolds, the reading any contact report needs.
// Raycast1000: 1,000 rays straight down onto the crates through PhysicsQuery::Raycast (the closest
// hit, with the pre- and post-filter) against btCollisionWorld::rayTest with a closest-hit callback
// on the same boxes. OverlapSphere1000: 1,000 spheres of radius 0.8 at the crates' centres through
// PhysicsQuery::OverlapSphereNonAlloc against contactTest with a sphere object on the same boxes.
// Runs standalone: `bench_physics3d --benchmark_repetitions=5`; compare the medians.

#include <cstdarg>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsQuery.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr int kBoxes = 1000;
// 1,000 crates fill 31 rows of 32 and a last row of 8.
constexpr int kGrid = 32;
constexpr float kStep = 1.0f / 60.0f;

// Column from the remainder, with BoxZ taking the row from the quotient: crate 33 is in column 1
// of row 1, at x = z = -22.5. Both coordinates run from -24 to 22.5, inside the floor's reach of
// 50 each way, and unit boxes keep a gap of 0.5.
float BoxX(int i)
{
    return float(i % kGrid) * 1.5f - 24.0f;
}

float BoxZ(int i)
{
    return float(i / kGrid) * 1.5f - 24.0f;
}

// The crates' handler: counts the collision messages it receives.
class CrateHandler : public Component
{
    DECLARE_OBJECT_CLASS(CrateHandler, Component)
public:
    CrateHandler(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // Sets one bit per message, at the position of its ID; an ID of 5 gives the value 32. IDs
    // below zero or past the mask's width are skipped, as shifting by them would be undefined.
    uint32_t GetMessageMask() override
    {
        uint32_t mask = 0;
        for (const MessageIdentifier* m : {&kOnCollisionEnter, &kOnCollisionStay})
            if (m->messageID >= 0 && m->messageID < kMessageMaskBitCount)
                mask |= 1u << m->messageID;
        return mask;
    }
    // One total for all crates, static because the callback is a free function that does not look
    // at its receiver. Whoever reads it must clear it first.
    static size_t received;
};

size_t CrateHandler::received = 0;

IMPLEMENT_OBJECT_CLASS(CrateHandler, 90900, "", kObjectClassNone)

void OnCollision(Object*, int32_t, MessageData&)
{
    ++CrateHandler::received;
}

// Does not call Reset, so the callers do it themselves for the manager, the bodies and the
// colliders before using them.
template <class T>
T* Make()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

struct EngineScope
{
    // Keeps a fixed order: classes, then runtime types, then message callbacks, then the null
    // graphics device, the job system, the physics kit and its scene, and the manager last.
    // Objects of the scene are made later, by MakeCrates, when all of this is up.
    EngineScope()
    {
        MemoryManagerAttachThread(0x100000);
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        CreateObjectTablesAndTypeRegistry();
        InitializeRuntimeStatics();
        EditorExtension::RegisterClass("Core");
        GameObject::RegisterGameObjectClass("Core");
        Component::RegisterClass("Core");
        NamedObject::RegisterClass("Core");
        RegisterMeshClass("Core");
        Transform::RegisterClass("Core");
        RegisterGameManagerClasses();
        PhysicsManager::RegisterPhysicsManagerClass("Physics");
        PhysicMaterial::RegisterPhysicMaterialClass("Physics");
        Rigidbody::RegisterRigidbodyClass("Physics");
        Collider::RegisterColliderClass("Physics");
        SphereCollider::RegisterSphereColliderClass("Physics");
        CapsuleCollider::RegisterCapsuleColliderClass("Physics");
        BoxCollider::RegisterBoxColliderClass("Physics");
        // The handler has to be registered along with the engine's classes, before the types are
        // initialised, since the callbacks below are attached to its runtime type.
        CrateHandler::RegisterClass("Core");
        InitializeAllRuntimeTypes();
        MessageHandler& messages = GetMessageHandler();
        InitializeMessageHandler(messages, Object::GetClassRuntimeType());
        RegisterColliderMessageCallbacks(messages);
        Rigidbody::RegisterMessageCallbacks(messages);
        for (const MessageIdentifier* m : {&kOnCollisionEnter, &kOnCollisionStay, &kOnCollisionExit})
            RegisterMessageCallback(messages, CrateHandler::GetClassRuntimeType(), *m, &OnCollision, nullptr);
        // Comes after the last callback registration, so that the resolved table includes the
        // handler's callbacks.
        ResolveMessageHandlers(messages);
        SetGfxDevice(&device);
        JobSystemCreate();
        StartPhysicsKit();
        CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1);
        manager = Make<PhysicsManager>();
        manager->Reset();
        SetManagerInContext(kManagerPhysicsManager, manager);
    }

    // Returns an active object that is already in place. MakeCrates adds the components to it
    // afterwards and makes no separate awake call for them.
    Transform* MakeObject(const Vector3f& position)
    {
        GameObject* go = Make<GameObject>();
        Transform* transform = Make<Transform>();
        GameObjectAddComponentInternal(*go, transform);
        transform->SetPosition(position);
        GameObjectSetActive(*go, true);
        return transform;
    }

    // The address of this member is given to SetGfxDevice, so the scope must not be copied or
    // moved; as a static inside Engine() it keeps one address for the whole run.
    GfxDeviceNull device;
    PhysicsManager* manager = nullptr;
};

EngineScope& Engine()
{
    static EngineScope scope;
    return scope;
}

// The floor and the crates, made once: the benchmark runs its function several times.
void MakeCrates(EngineScope& engine)
{
    // The flag outlives the call, so several benchmarks and their reruns share one set of crates.
    // Without it each call would stack another 1,000 on the same spots.
    static bool made = false;
    if (made)
        return;
    made = true;
    Transform* floor = engine.MakeObject(Vector3f(0, -0.5f, 0));
    auto* floorBox = Make<BoxCollider>();
    floorBox->Reset();
    GameObjectAddComponentInternal(floor->GetGameObject(), floorBox);
    // Full sizes, unlike Bullet's half extents. At a centre of y = -0.5 the top is at y = 0, where
    // crates of height 1 centred at 0.5 rest.
    floorBox->SetSize(Vector3f(100, 1, 100));
    for (int i = 0; i < kBoxes; ++i)
    {
        Transform* crate = engine.MakeObject(Vector3f(BoxX(i), 0.5f, BoxZ(i)));
        GameObjectAddComponentInternal(crate->GetGameObject(), Make<CrateHandler>());
        // The body is added before the box, so the box finds a body on its object instead of
        // starting as fixed geometry.
        auto* body = Make<Rigidbody>();
        body->Reset();
        GameObjectAddComponentInternal(crate->GetGameObject(), body);
        auto* box = Make<BoxCollider>();
        box->Reset();
        GameObjectAddComponentInternal(crate->GetGameObject(), box);
    }
}

void BM_Step1000_Engine(benchmark::State& state)
{
    EngineScope& engine = Engine();
    MakeCrates(engine);
    // The total is static and this function is run more than once, so messages left from an
    // earlier run would otherwise be divided by this run's iterations.
    CrateHandler::received = 0;
    for (auto _ : state)
        engine.manager->Simulate(kStep);
    // If each of the 1,000 crates gets one message for its contact with the floor in a step, this
    // reads 1,000.
    state.counters["messages/step"] = double(CrateHandler::received) / double(state.iterations());
}

// One touching point as a contact report needs it: the two bodies, where, which way and how hard.
struct BulletTouch
{
    // Borrowed pointers, valid only while the bodies exist; the point data is copied by value
    // because Bullet refreshes its manifolds on the next step.
    const btCollisionObject* a;
    const btCollisionObject* b;
    btVector3 point;
    btVector3 normal;
    btScalar impulse;
    btScalar separation;
};

// The Bullet step; with `readContacts` it also copies every touching point of every manifold out,
// the least a world must read to deliver collision reports as the engine does each step.
void RunBulletStep(benchmark::State& state, bool readContacts)
{
    // A Bullet global, not a property of this world: it sets how many seconds a body must stay
    // slow before it may sleep, for all dynamics worlds in the process.
    gDeactivationTime = 0.4f;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    // The world keeps pointers to the four objects above. Being declared after them it is
    // destroyed before them, so the order of these declarations matters.
    btDiscreteDynamicsWorld world(&dispatcher, &broadPhase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    btBoxShape floorShape(btVector3(50, 0.5f, 50));
    // Bullet treats a body of mass 0 as static. No motion state is passed here or for the crates,
    // so poses are read straight from the bodies.
    btRigidBody::btRigidBodyConstructionInfo floorInfo(0.0f, nullptr, &floorShape);
    floorInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
    btRigidBody ground(floorInfo);
    world.addRigidBody(&ground);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<btRigidBody*> bodies;
    for (int i = 0; i < kBoxes; ++i)
    {
        // The inertia of a solid cube with mass 1 and side 1 is (1 + 1) / 12 = 1/6 about each
        // axis. It is given by hand because the construction info does not work it out from the
        // shape.
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &box,
                                                      btVector3(1.0f / 6, 1.0f / 6, 1.0f / 6));
        info.m_startWorldTransform.setOrigin(btVector3(BoxX(i), 0.5f, BoxZ(i)));
        bodies.push_back(new btRigidBody(info));
        // Linear and angular speed limits for sleeping. Bullet compares squares, so a body counts
        // as slow below 0.1 * 0.1 = 0.01.
        bodies.back()->setSleepingThresholds(0.1f, 0.1f);
        world.addRigidBody(bodies.back());
    }
    std::vector<btTransform> poses(bodies.size());
    std::vector<BulletTouch> touches;
    size_t touched = 0;
    for (auto _ : state)
    {
        // With 0 as the maximum of substeps Bullet takes one step of exactly the given length. Its
        // usual accumulator of fixed substeps could run none or two in an iteration through
        // rounding.
        world.stepSimulation(kStep, 0);
        for (size_t i = 0; i < bodies.size(); ++i)
            poses[i] = bodies[i]->getWorldTransform();
        benchmark::DoNotOptimize(poses.data());
        if (!readContacts)
            continue;
        // Clearing keeps the capacity, so once the vector has grown to a step's worth of points
        // later iterations seldom allocate.
        touches.clear();
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
        {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            // A manifold can exist for a pair whose bounds overlap while holding no points, and
            // then adds nothing. It keeps at most four, so a crate lying flat on the floor gives
            // up to 4 and the whole scene up to 4,000.
            for (int c = 0; c < manifold->getNumContacts(); ++c)
            {
                const btManifoldPoint& point = manifold->getContactPoint(c);
                // The position is the one on the second body, and the normal points from the
                // second body towards the first. The distance is negative when the bodies
                // penetrate.
                touches.push_back({manifold->getBody0(), manifold->getBody1(), point.getPositionWorldOnB(),
                                   point.m_normalWorldOnB, point.getAppliedImpulse(), point.getDistance()});
            }
        }
        touched += touches.size();
        benchmark::DoNotOptimize(touches.data());
    }
    if (readContacts)
        state.counters["points/step"] = double(touched) / double(state.iterations());
    // The world does not own its bodies, so each is taken out before it is deleted.
    for (btRigidBody* body : bodies)
    {
        world.removeRigidBody(body);
        delete body;
    }
    // The ground is a local declared after the world and so is destroyed first; it has to be
    // removed before that happens.
    world.removeRigidBody(&ground);
}

void BM_Step1000_Bullet(benchmark::State& state)
{
    RunBulletStep(state, false);
}

void BM_Step1000_BulletContacts(benchmark::State& state)
{
    RunBulletStep(state, true);
}
// The floor and the crates as static objects of a bare collision world.
struct BulletBoxes
{
    // The objects are plain collision objects in a world without dynamics, so nothing moves and
    // the queries meet the same scene in each iteration.
    BulletBoxes() : dispatcher(&configuration), world(&dispatcher, &broadPhase, &configuration)
    {
        floorObject.setCollisionShape(&floorShape);
        floorObject.getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
        world.addCollisionObject(&floorObject);
        // Sized once, before the world is given pointers to the elements. Growing the vector later
        // would move them and leave those pointers dangling.
        objects.resize(kBoxes);
        for (int i = 0; i < kBoxes; ++i)
        {
            objects[i].setCollisionShape(&box);
            objects[i].getWorldTransform().setOrigin(btVector3(BoxX(i), 0.5f, BoxZ(i)));
            world.addCollisionObject(&objects[i]);
        }
        // This world is not stepped, so the bounds computed here are the ones the rays and contact
        // tests are sorted by.
        world.updateAabbs();
    }
    // Runs while all members are still alive. The objects are declared after the world and would
    // be destroyed before it, so they are unhooked here first.
    ~BulletBoxes()
    {
        for (btCollisionObject& object : objects)
            world.removeCollisionObject(&object);
        world.removeCollisionObject(&floorObject);
    }
    // Members are built in the order of declaration, whatever the initialiser list says, so these
    // three must stay above the world that takes their addresses.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadPhase;
    btCollisionWorld world;
    btBoxShape floorShape{btVector3(50, 0.5f, 50)};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject floorObject;
    std::vector<btCollisionObject> objects;
};

void BM_Raycast1000_Engine(benchmark::State& state)
{
    EngineScope& engine = Engine();
    MakeCrates(engine);
    // Brings the physics scene up to date with the transforms before querying, as no Simulate need
    // have run yet. It stands outside the loop, so its cost is not in the query times.
    engine.manager->SyncTransforms();
    const PhysicsQuery& query = engine.manager->GetPhysicsQuery();
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kBoxes; ++i)
        {
            QueryRay ray;
            // Starting at y = 10 with length 20, the ray ends at y = -10, the same segment as
            // Bullet's from and to. It meets the crate's top at y = 1 after 9 units.
            ray.origin = Vector3f(BoxX(i), 10.0f, BoxZ(i));
            ray.direction = Vector3f(0, -1, 0);
            RaycastHit hit;
            hits += query.Raycast(ray, 20.0f, hit, 0xFFFFFFFF, 0) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

void BM_Raycast1000_Bullet(benchmark::State& state)
{
    BulletBoxes boxes;
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kBoxes; ++i)
        {
            const btVector3 from(BoxX(i), 10.0f, BoxZ(i));
            const btVector3 to(BoxX(i), -10.0f, BoxZ(i));
            // Made anew for each ray because the callback keeps the closest fraction found so far;
            // a reused one would reject hits farther along than the previous ray's.
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            boxes.world.rayTest(from, to, result);
            hits += result.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

void BM_OverlapSphere1000_Engine(benchmark::State& state)
{
    EngineScope& engine = Engine();
    MakeCrates(engine);
    engine.manager->SyncTransforms();
    const PhysicsQuery& query = engine.manager->GetPhysicsQuery();
    // Room for 16, while 2 are expected per sphere: its own crate, and the floor, as the sphere
    // reaches down to 0.5 - 0.8 = -0.3. The nearest face of a neighbour is 1.0 away, out of reach
    // of 0.8. All crates together give 2,000.
    Collider* found[16];
    size_t total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (int i = 0; i < kBoxes; ++i)
            total +=
                query.OverlapSphereNonAlloc(Vector3f(BoxX(i), 0.5f, BoxZ(i)), 0.8f, found, 16, 0xFFFFFFFF, 0);
        benchmark::DoNotOptimize(total);
    }
    state.counters["colliders"] = double(total);
}

void BM_OverlapSphere1000_Bullet(benchmark::State& state)
{
    BulletBoxes boxes;
    btSphereShape sphere(0.8f);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    struct Count : btCollisionWorld::ContactResultCallback
    {
        // Bullet reports points, not objects, and can give several for one pair. Points of one
        // object arrive together, so comparing with the last object is enough to count it once.
        const btCollisionObject* last = nullptr;
        size_t objects = 0;
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override
        {
            // The probe may be on either side of the pair, so the other object is picked by
            // comparing with it.
            const btCollisionObject* other =
                a->getCollisionObject() == probeObject ? b->getCollisionObject() : a->getCollisionObject();
            // Bullet can also report points that are close but still apart, with a positive
            // distance; those are not overlaps and are left out.
            if (point.getDistance() <= 0.0f && other != last)
            {
                last = other;
                ++objects;
            }
            return 0;
        }
        const btCollisionObject* probeObject = nullptr;
    };
    size_t total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (int i = 0; i < kBoxes; ++i)
        {
            // The probe is not added to the world. The contact test takes its bounds from this
            // transform on each call, so moving it is enough.
            probe.getWorldTransform().setOrigin(btVector3(BoxX(i), 0.5f, BoxZ(i)));
            // A fresh counter for each sphere. If the last object were kept, a sphere whose first
            // report is the floor could miss it because the sphere before had ended with the
            // floor.
            Count count;
            count.probeObject = &probe;
            boxes.world.contactTest(&probe, count);
            total += count.objects;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["colliders"] = double(total);
}
} // namespace

// The queries are registered, and so run, before the steps. They find the crates where MakeCrates
// put them, matching the fixed boxes on the Bullet side.
BENCHMARK(BM_Raycast1000_Engine)->Name("BM_Raycast1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raycast1000_Bullet)->Name("BM_Raycast1000/Bullet")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapSphere1000_Engine)->Name("BM_OverlapSphere1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapSphere1000_Bullet)->Name("BM_OverlapSphere1000/Bullet")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step1000_Engine)->Name("BM_Step1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step1000_Bullet)->Name("BM_Step1000/Bullet")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step1000_BulletContacts)->Name("BM_Step1000/BulletContacts")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
