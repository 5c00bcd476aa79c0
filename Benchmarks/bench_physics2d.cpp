// The 2D fixed step with scene objects against the same world stepped directly, in one run on the
// same machine. Simulate1000: 1,000 boxes (a Rigidbody2D and a BoxCollider2D each, on a game object
// with a transform, never sleeping) resting side by side on a floor collider, one
// PhysicsManager2D::Simulate of 1/60 s per iteration: the transform sync, the world step and the
// bucket write-back into the transforms. Against the same bodies and shapes in a bare world stepped
// the same way with their poses copied into an array in a plain loop.
// Raycast2D10k: 10,000 PhysicsQuery2D::Raycast calls (down onto the crates from above, ten rays
// across each crate) among those 1,001 colliders, against the same rays in Debian's Box2D world of
// the same boxes with b2World::RayCast and a closest-hit callback (Physics2DBox2DPeer.cpp).
// CompositeMerge: 100 overlapping boxes (1 x 1, each half over the one before, in two rows) feeding a
// composite collider on a static body, which merges their records again and rebuilds its outline
// chain on each iteration (its offset moved to mark the paths). Against the polygon-clipping
// library's non-zero union of the same 100 integer paths alone.
// Runs standalone: `bench_physics2d --benchmark_repetitions=5`; compare the medians.

#include <cstdarg>
#include <vector>

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// Runs each physics job twice, once through engine objects and once through a bare world or
// library, and reports a count of bodies, hits or points beside the time so the two sides can be
// compared. The engine-side functions share one scene, built by the first call of Engine() and
// kept until the process ends, so poses carry over from one run to the next. The bare sides set up
// their own data inside the function, before the timed loop. BoxX, RayXs and MergedBoxCentre give
// both sides the same layout, so a change to one of them moves both.
extern "C" void* Box2DPeerMakeRayScene(int count, float x0, float spacing, float floorHalfWidth);
extern "C" int Box2DPeerCastRays(void* world, const float* x, int count, float y0, float y1);
extern "C" void Box2DPeerDestroyRayScene(void* world);

namespace
{
constexpr int kBoxes = 1000;
constexpr int kRays = 10000;
// The rays go from y = 3 to y = -2. A crate of height 1 centred at 0.5 has its top at y = 1 and
// the floor's top is at y = 0, so a ray crosses both and the crate is the closer hit.
constexpr float kRayTop = 3.0f;
constexpr float kRayBottom = -2.0f;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kSpacing = 1.5f;

// Centres the row near x = 0: crate 0 is at -750 and crate 999 at 748.5. Boxes one unit wide at a
// spacing of 1.5 leave gaps of 0.5, so neighbours don't touch.
float BoxX(int i)
{
    return float(i) * kSpacing - 0.5f * kSpacing * float(kBoxes);
}

// Produces an object and puts it at its defaults with Reset, but does not add it to a game object
// or awaken it. The caller changes fields first, then adds the component, then calls
// AwakeFromLoad; the floor, the crates and the composite all follow that order.
template <class T>
T* Make()
{
    auto* object = static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

struct EngineScope
{
    // The order matters: classes are registered before InitializeAllRuntimeTypes, message
    // callbacks go in between InitializeMessageHandler and ResolveMessageHandlers, and objects are
    // produced only after both. A new component type for these benchmarks needs its registration
    // added to the list above the type initialisation.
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
        Transform::RegisterClass("Core");
        Behaviour::RegisterBehaviourClass("Core");
        RegisterGameManagerClasses();
        PhysicsMaterial2D::RegisterPhysicsMaterial2DClass();
        Rigidbody2D::RegisterRigidbody2DClass();
        Collider2D::RegisterCollider2DClass();
        BoxCollider2D::RegisterBoxCollider2DClass();
        CompositeCollider2D::RegisterCompositeCollider2DClass();
        Physics2DSettings::RegisterPhysics2DSettingsClass();
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
        CompositeCollider2D::RegisterMessageCallbacks(GetMessageHandler());
        ResolveMessageHandlers(GetMessageHandler());
        settings = Make<Physics2DSettings>();
        // The settings are in the context and awake before the first collider or body is made, so
        // the scene is built with them in place.
        SetManagerInContext(kManagerPhysics2DSettings, settings);
        settings->AwakeFromLoad(kAwakeFromCode);
        Transform* floor = MakeObject(Vector3f(0, -0.5f, 0));
        auto* floorBox = Make<BoxCollider2D>();
        // The floor is 2 * 1.5 * 1000 = 3000 wide, from -1500 to 1500, well past the row at both
        // ends. With height 1 and centre y = -0.5 its top lies at y = 0, just where the crates'
        // undersides are.
        floorBox->m_Size = Vector2f(2.0f * kSpacing * float(kBoxes), 1.0f);
        GameObjectAddComponentInternal(floor->GetGameObject(), floorBox);
        floorBox->AwakeFromLoad(kAwakeFromCode);
        for (int i = 0; i < kBoxes; ++i)
        {
            Transform* crate = MakeObject(Vector3f(BoxX(i), 0.5f, 0));
            auto* body = Make<Rigidbody2D>();
            // Matches allowSleep = false in the bare world. Crates that fell asleep would drop out
            // of the solver and the step would time an idle scene.
            body->m_SleepingMode = 0;
            GameObjectAddComponentInternal(crate->GetGameObject(), body);
            body->AwakeFromLoad(kAwakeFromCode);
            // The body is already on the game object when the box is added, so the box can belong
            // to it from the start.
            auto* box = Make<BoxCollider2D>();
            GameObjectAddComponentInternal(crate->GetGameObject(), box);
            box->AwakeFromLoad(kAwakeFromCode);
        }
    }

    // The position is set before the object is made active. Components that the caller adds
    // afterwards therefore join an active object that is already in its place.
    Transform* MakeObject(const Vector3f& position)
    {
        GameObject* go = Make<GameObject>();
        Transform* transform = Make<Transform>();
        GameObjectAddComponentInternal(*go, transform);
        transform->SetPosition(position);
        GameObjectSetActive(*go, true);
        return transform;
    }

    Physics2DSettings* settings = nullptr;
};

// Built on the first call and shared from then on. EngineScope declares no destructor, so its
// classes and objects are left in place until the process ends.
EngineScope& Engine()
{
    static EngineScope scope;
    return scope;
}

void BM_Simulate1000_Engine(benchmark::State& state)
{
    EngineScope& engine = Engine();
    PhysicsManager2D& manager = *GetPhysicsManager2DInstance();
    for (auto _ : state)
        manager.Simulate(kStep);
    // The world holds one body besides the crates', hence the minus one that brings the count to
    // 1,000.
    state.counters["bodies"] = double(manager.GetWorld()->bodyCount - 1);
    benchmark::DoNotOptimize(engine.settings);
}

void BM_Simulate1000_World(benchmark::State& state)
{
    // The engine scope sets the solver settings the engine's world runs with.
    Engine();
    using namespace Solver2D;
    b2PhysicsWorld world(b2Vector2{0.0f, -9.81f});
    b2RigidBodyDesc groundDesc;
    b2RigidBody* ground = world.CreateBody(groundDesc);
    // Read after Engine() has installed the settings, so that the bare polygons get the same
    // contact offset as the engine's.
    const float contactOffset = GetDefaultContactOffset2D();
    auto boxShape = [&](float cx, float cy, float hx, float hy)
    {
        b2PolygonShape polygon;
        const b2Vector2 points[4] = {
            {cx - hx, cy - hy}, {cx + hx, cy - hy}, {cx + hx, cy + hy}, {cx - hx, cy + hy}};
        polygon.SetFromPoints(points, 4);
        // Set after SetFromPoints, so this value stands whatever radius that call leaves behind.
        polygon.radius = contactOffset;
        return polygon;
    };
    // The ground body stays at the origin and the shape itself is shifted down by 0.5, which puts
    // its top at y = 0. The half width of 1500 equals half the engine floor's 3000.
    const b2PolygonShape floor = boxShape(0.0f, -0.5f, kSpacing * float(kBoxes), 0.5f);
    b2BodyShapeDesc floorDesc;
    floorDesc.shape = &floor;
    floorDesc.friction = 0.4f;
    floorDesc.density = 1.0f;
    ground->CreateShape(floorDesc, 1);
    const b2PolygonShape box = boxShape(0.0f, 0.0f, 0.5f, 0.5f);
    std::vector<b2RigidBody*> bodies;
    for (int i = 0; i < kBoxes; ++i)
    {
        b2RigidBodyDesc desc;
        desc.type = kDynamicBody;
        desc.position = b2Vector2{BoxX(i), 0.5f};
        desc.allowSleep = false;
        // Friction, density and damping are written out by hand because the bare world takes
        // nothing from the components' defaults. If those defaults change, these numbers have to
        // follow or the two worlds stop being comparable.
        desc.angularDamping = 0.05f;
        b2RigidBody* body = world.CreateBody(desc);
        b2BodyShapeDesc shape;
        shape.shape = &box;
        shape.friction = 0.4f;
        shape.density = 1.0f;
        body->CreateShape(shape, 1);
        bodies.push_back(body);
    }
    struct Pose
    {
        float x, y, angle;
    };
    // Sized before the loop, so the timed part only overwrites elements and allocates nothing for
    // the poses.
    std::vector<Pose> poses(bodies.size());
    for (auto _ : state)
    {
        world.Step(kStep, 8, 3);
        for (size_t i = 0; i < bodies.size(); ++i)
            poses[i] =
                Pose{bodies[i]->pose.position.x, bodies[i]->pose.position.y, bodies[i]->sweep.endAngle};
        benchmark::DoNotOptimize(poses.data());
    }
    state.counters["bodies"] = double(bodies.size());
}

// Ten rays across each crate, 0.09 apart.
std::vector<float> RayXs()
{
    // Integer division makes the offset change once per 1,000 rays: ray 0 is at -750.45, ray 1000
    // at -750.35 and ray 9999 at 748.95. Consecutive rays go to neighbouring crates, and offsets
    // from -0.45 to 0.45 stay inside a half width of 0.5.
    std::vector<float> xs(kRays);
    for (int i = 0; i < kRays; ++i)
        xs[size_t(i)] = BoxX(i % kBoxes) - 0.45f + 0.1f * float(i / kBoxes);
    return xs;
}

void BM_Raycast2D10k_Engine(benchmark::State& state)
{
    Engine();
    const std::vector<float> xs = RayXs();
    const ContactFilter filter;
    int32_t hits = 0;
    for (auto _ : state)
    {
        // Cleared on each pass, so the counter shows the hits of one pass over the rays and not a
        // total that grows with the iterations.
        hits = 0;
        for (float x : xs)
        {
            RaycastHit2D hit;
            // The direction has length 1 and the distance is 3 - (-2) = 5, which ends the ray at y
            // = -2, the end point given to the Box2D side.
            hits += PhysicsQuery2D::Raycast(Vector2f(x, kRayTop), Vector2f(0.0f, -1.0f), kRayTop - kRayBottom,
                                            filter, hit);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

void BM_Raycast2D10k_Box2D(benchmark::State& state)
{
    // Made outside the timed loop on each call of this function, and handed back to
    // Box2DPeerDestroyRayScene at the end because the pointer is opaque here.
    void* world = Box2DPeerMakeRayScene(kBoxes, BoxX(0), kSpacing, kSpacing * float(kBoxes));
    const std::vector<float> xs = RayXs();
    int hits = 0;
    for (auto _ : state)
    {
        hits = Box2DPeerCastRays(world, xs.data(), kRays, kRayTop, kRayBottom);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    Box2DPeerDestroyRayScene(world);
}
constexpr int kMergedBoxes = 100;

// The centres zigzag: (0, 0), (0.5, 0.5), (1, 0), (1.5, 0.5) and so on. Each box overlaps the next
// by half in both directions, so all 100 join into one region from x = -0.5 to 50.
Vector2f MergedBoxCentre(int i)
{
    return Vector2f(0.5f * float(i), 0.5f * float(i % 2));
}

// The composite of the merge benchmark, made once, far above the crates.
CompositeCollider2D& MergeComposite()
{
    // The lambda runs once, on the first call; later calls return the same composite, so boxes are
    // not added again when the benchmark function is rerun.
    static CompositeCollider2D* composite = []
    {
        EngineScope& engine = Engine();
        Transform* t = engine.MakeObject(Vector3f(0, 1000, 0));
        auto* body = Make<Rigidbody2D>();
        // A static body doesn't fall, so the composite stays at its height while the shared world
        // is stepped.
        body->m_BodyType = int32_t(RigidbodyType2D::kStatic);
        GameObjectAddComponentInternal(t->GetGameObject(), body);
        body->AwakeFromLoad(kAwakeFromCode);
        auto* made = Make<CompositeCollider2D>();
        GameObjectAddComponentInternal(t->GetGameObject(), made);
        made->AwakeFromLoad(kAwakeFromCode);
        for (int i = 0; i < kMergedBoxes; ++i)
        {
            auto* box = Make<BoxCollider2D>();
            box->m_Offset = MergedBoxCentre(i);
            // Set before the box is added and awakened, so it starts out as part of the composite
            // that is already on this object.
            box->m_UsedByComposite = true;
            GameObjectAddComponentInternal(t->GetGameObject(), box);
            box->AwakeFromLoad(kAwakeFromCode);
        }
        return made;
    }();
    return *composite;
}

void BM_CompositeMerge_Engine(benchmark::State& state)
{
    CompositeCollider2D& composite = MergeComposite();
    float shift = 0.0f;
    for (auto _ : state)
    {
        // Alternates 0.25 and 0 so that successive iterations pass a different offset. Both values
        // are exact in a float, which makes the equality test reliable.
        shift = shift == 0.0f ? 0.25f : 0.0f;
        composite.SetOffset(Vector2f(shift, 0.0f));
        // The shapes are read inside the loop, so work put off until they are asked for is still
        // timed.
        benchmark::DoNotOptimize(composite.GetShapes().size());
    }
    state.counters["points"] = double(composite.GetPointCount());
    state.counters["records"] = double(composite.GetSubColliders().size());
}

void BM_CompositeMerge_Clipper(benchmark::State& state)
{
    ClipperLib::Paths boxes;
    // One unit becomes 10,000,000 integer steps. Box 1, centred at (0.5, 0.5), runs from 0 to
    // 10,000,000 on both axes. The corners are multiples of one half and stay exact in float at
    // this scale, so shared edges meet without rounding gaps.
    const ClipperLib::cInt scale = 10000000;
    for (int i = 0; i < kMergedBoxes; ++i)
    {
        const Vector2f c = MergedBoxCentre(i);
        const ClipperLib::cInt x0 = ClipperLib::cInt((c.x - 0.5f) * float(scale));
        const ClipperLib::cInt y0 = ClipperLib::cInt((c.y - 0.5f) * float(scale));
        // All boxes wind the same way, so an overlap has winding 2 and the non-zero rule keeps it
        // filled; an even-odd rule would cut it out.
        boxes.push_back({{x0, y0}, {x0 + scale, y0}, {x0 + scale, y0 + scale}, {x0, y0 + scale}});
    }
    size_t points = 0;
    for (auto _ : state)
    {
        // A new clipper each time, so adding the paths is part of the measurement and no paths
        // pile up from earlier iterations.
        ClipperLib::Clipper clipper;
        clipper.AddPaths(boxes, ClipperLib::ptSubject, true);
        ClipperLib::Paths solution;
        clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        points = 0;
        for (const ClipperLib::Path& path : solution)
            points += path.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = double(points);
}
} // namespace

// Benchmarks run in the order of registration. The rays come first and meet the crates where they
// were placed, as in the Box2D scene, before Simulate moves them; the merge comes last, so its
// extra static body is not in the world while the bodies are counted.
BENCHMARK(BM_Raycast2D10k_Engine)->Name("BM_Raycast2D10k/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raycast2D10k_Box2D)->Name("BM_Raycast2D10k/Box2D")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Simulate1000_Engine)->Name("BM_Simulate1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Simulate1000_World)->Name("BM_Simulate1000/World")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositeMerge_Engine)->Name("BM_CompositeMerge/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositeMerge_Clipper)->Name("BM_CompositeMerge/Clipper")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
