// The physics kit against bare Bullet, in one run on the same machine.
// KitStep1000: 1,000 boxes resting on a plane as kit actors, one step of 1/60 s per iteration with
// simulate and fetchResults (touch reports to an event callback), against the same bodies in a bare
// btDiscreteDynamicsWorld stepped the same way with its manifolds walked for touching points.
// CookConvex: a convex mesh from a 2,000-vertex sphere mesh through CreateMeshFromSource (hull,
// vertex limit, cooked bytes, kit mesh), against btConvexHullComputer into a btConvexHullShape.
// The kit's step runs inline (a dispatcher that runs each task at once), as Bullet's does; the bare
// bodies sleep by the kit's rule and the plane is a static body, as Bullet's users add one. The bare
// world keeps Bullet's defaults, so it recomputes the bounds of sleeping bodies every step, which
// the kit does not (told with setForceUpdateAllAabbs(false), the bare world steps about a third
// faster than here).
// Runs standalone: `bench_physics_kit --benchmark_repetitions=5`; compare the medians.

#include <cmath>
#include <vector>

#include <LinearMath/btConvexHullComputer.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "Modules/Physics/Public/MeshCooking.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr int kBoxes = 1000;
constexpr int kGrid = 32;
constexpr float kStep = 1.0f / 60.0f;

class InlineDispatcher : public PhysicsKit::KitCpuDispatcher
{
public:
    void submitTask(PhysicsKit::KitBaseTask& task) override
    {
        task.run();
        task.release();
    }
    uint32_t getWorkerCount() const override { return 1; }
};

class CountingEvents : public PhysicsKit::KitSimulationEventCallback
{
public:
    void onContact(const PhysicsKit::KitContactPairHeader&, const PhysicsKit::KitContactPair* pairs,
                   uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            points += pairs[i].contactCount;
        reported += count;
    }
    void onTrigger(PhysicsKit::KitTriggerPair*, uint32_t) override {}
    size_t reported = 0;
    size_t points = 0;
};

uint32_t ReportingShader(uint32_t, PhysicsKit::KitFilterData, uint32_t, PhysicsKit::KitFilterData,
                         uint32_t& flags, const void*, uint32_t)
{
    flags = PhysicsKit::kContactDefault | PhysicsKit::kNotifyTouchFound | PhysicsKit::kNotifyTouchPersists |
            PhysicsKit::kNotifyTouchLost | PhysicsKit::kNotifyContactPoints;
    return PhysicsKit::kFilterDefault;
}

float BoxX(int i)
{
    return float(i % kGrid) * 1.5f - 24.0f;
}

float BoxZ(int i)
{
    return float(i / kGrid) * 1.5f - 24.0f;
}

struct EngineScope
{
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
        InitializeAllRuntimeTypes();
        InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
        ResolveMessageHandlers(GetMessageHandler());
        SetGfxDevice(&device);
        StartPhysicsKit();
    }
    GfxDeviceNull device;
};

EngineScope& Engine()
{
    static EngineScope scope;
    return scope;
}

void BM_KitStep1000_Kit(benchmark::State& state)
{
    Engine();
    using namespace PhysicsKit;
    KitPhysics& physics = *GetPhysicsSDK();
    InlineDispatcher dispatcher;
    CountingEvents events;
    KitSceneDesc desc(physics.getTolerancesScale());
    desc.gravity = {0, -9.81f, 0};
    desc.cpuDispatcher = &dispatcher;
    desc.filterShader = ReportingShader;
    desc.simulationEventCallback = &events;
    KitScene* scene = physics.createScene(desc);
    KitMaterial* material = physics.createMaterial(0.5f, 0.5f, 0.0f);
    KitRigidStatic* ground = physics.createRigidStatic({});
    ground->createShape(KitGeometry::Plane(), *material);
    scene->addActor(*ground);
    std::vector<KitRigidDynamic*> boxes;
    for (int i = 0; i < kBoxes; ++i)
    {
        KitTransform pose;
        pose.p = {BoxX(i), 0.5f, BoxZ(i)};
        KitRigidDynamic* box = physics.createRigidDynamic(pose);
        box->createShape(KitGeometry::Box({0.5f, 0.5f, 0.5f}), *material);
        scene->addActor(*box);
        boxes.push_back(box);
    }
    for (auto _ : state)
    {
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    benchmark::DoNotOptimize(events.points);
    state.counters["pairs/step"] = double(events.reported) / double(state.iterations());
    for (KitRigidDynamic* box : boxes)
        box->release();
    ground->release();
    scene->release();
    material->release();
}

void BM_KitStep1000_Bullet(benchmark::State& state)
{
    gDeactivationTime = 0.4f;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadPhase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
    // A static body, as Bullet's users add fixed geometry.
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &plane));
    world.addRigidBody(&ground);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<btRigidBody*> bodies;
    for (int i = 0; i < kBoxes; ++i)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &box, btVector3(1, 1, 1));
        info.m_startWorldTransform.setOrigin(btVector3(BoxX(i), 0.5f, BoxZ(i)));
        bodies.push_back(new btRigidBody(info));
        // The kit's default sleep rule (v^2 and w^2 at most twice 0.005 for 0.4 s).
        bodies.back()->setSleepingThresholds(0.1f, 0.1f);
        world.addRigidBody(bodies.back());
    }
    size_t points = 0;
    for (auto _ : state)
    {
        world.stepSimulation(kStep, 0);
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
        {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            for (int p = 0; p < manifold->getNumContacts(); ++p)
                points += manifold->getContactPoint(p).getDistance() <= 0.04f ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(points);
    for (btRigidBody* body : bodies)
    {
        world.removeRigidBody(body);
        delete body;
    }
    world.removeRigidBody(&ground);
}

std::vector<Vector3f> SpherePoints(int count)
{
    std::vector<Vector3f> points;
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < count; ++i)
    {
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / float(count);
        const float r = std::sqrt(1.0f - y * y);
        points.push_back(Vector3f(r * std::cos(golden * float(i)), y, r * std::sin(golden * float(i))));
    }
    return points;
}

void BM_CookConvex_Engine(benchmark::State& state)
{
    Engine();
    const std::vector<Vector3f> points = SpherePoints(2000);
    std::vector<uint32_t> triangles;
    for (uint32_t i = 0; i + 2 < points.size(); i += 3)
        triangles.insert(triangles.end(), {i, i + 1, i + 2});
    auto* mesh = static_cast<Mesh*>(
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    MeshSetVertices(*mesh, points.data(), uint32_t(points.size()));
    MeshSetTriangles(*mesh, triangles.data(), uint32_t(triangles.size()), 0, MeshTopology::kTriangles, 0, 0);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    for (auto _ : state)
    {
        PhysicsKit::KitRefCounted* hull =
            CreateMeshFromSource(*mesh, CollisionMeshKind::kConvex, 0, identity, 0, 0.01f);
        benchmark::DoNotOptimize(hull);
        if (hull != nullptr)
            hull->release();
    }
    DeleteObjectInternal(mesh);
}

void BM_CookConvex_Bullet(benchmark::State& state)
{
    const std::vector<Vector3f> points = SpherePoints(2000);
    for (auto _ : state)
    {
        btConvexHullComputer computer;
        computer.compute(&points[0].x, int(sizeof(Vector3f)), int(points.size()), 0.0f, 0.0f);
        btConvexHullShape shape(&computer.vertices[0].x(), computer.vertices.size(), sizeof(btVector3));
        benchmark::DoNotOptimize(shape.getNumPoints());
    }
}
} // namespace

BENCHMARK(BM_KitStep1000_Kit)->Name("BM_KitStep1000/Kit")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KitStep1000_Bullet)->Name("BM_KitStep1000/Bullet")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CookConvex_Engine)->Name("BM_CookConvex/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CookConvex_Bullet)->Name("BM_CookConvex/Bullet")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
