// The managed scene queries, collider, body and material members on the engine with the physics
// module and its bindings: the direction rule, normalising, the shortened overloads' defaults, the
// hits against an analytic model of boxes, spheres and capsules, the arrays the sweeps and overlaps
// fill, the penetration test's outs and errors, and the properties reaching the components.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/MeshCollider.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "Modules/Physics/Public/WheelCollider.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
// Places real colliders in the scene, calls the managed query and component members as a script
// would, and checks the answers against native state or a small analytic model. The model returns
// the first hit distance along a unit ray, which the ray test compares with the engine's result.
// Other tests cover array filling, default arguments, refused input and wrappers whose native
// object is gone. The last test walks the internal call declarations to check that the managed
// side and the natives agree on signatures. The fixture must install its physics manager before a
// query runs.
[[maybe_unused]] const bool g_QueriesModuleLoaded = AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);
// The wheel collider's managed class lives in this second assembly, so the wheel test needs it
// loaded besides the physics module.
[[maybe_unused]] const bool g_VehiclesModuleLoaded = AddTestAssembly(RazezAraruz::kVehiclesModuleFileName);

namespace ra = RazezAraruz;
using ra::Physics;
using ra::QueryTriggerInteraction;
using ra::RaycastHit;

// Serves as an unlimited query distance and as the open starting interval in RayBox.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Allowed gap between the engine's single-precision results and the model's; the scenes stay
// within some twenty units of the origin.
constexpr float kTolerance = 1e-4f;

ra::Vector3 V(float x, float y, float z)
{
    return ra::Vector3{x, y, z};
}

// Stores the direction exactly as given, without normalising it, so tests can hand the ray
// overloads directions of length zero, NaN or any other length.
ra::Ray MakeRay(ra::Vector3 origin, ra::Vector3 direction)
{
    ra::Ray ray{};
    ray.m_Origin = origin;
    ray.m_Direction = direction;
    return ray;
}

// A record whose every byte is 0x5A: a query that zeroes it leaves no trace of this.
RaycastHit Scribbled()
{
    RaycastHit hit;
    std::memset(&hit, 0x5A, sizeof(hit));
    return hit;
}

// Compares bytes and not fields, so a leftover 0x5A anywhere in the record is noticed. A field
// holding -0.0 would count as not zero.
bool IsZero(const RaycastHit& hit)
{
    const RaycastHit zero{};
    return std::memcmp(&hit, &zero, sizeof(hit)) == 0;
}

// ---- The analytic model: the first distance t >= 0 along a unit ray, or -1 ----

float RayBox(ra::Vector3 o, ra::Vector3 d, ra::Vector3 centre, ra::Vector3 half)
{
    // Slab method: near and far are the part of the ray inside the slabs seen so far, starting
    // unbounded. For origin 0, direction +z, centre z 6 and half size 1, the x and y axes leave it
    // unbounded and z narrows it to 5..7, so the result is 5.
    float near = -kInfinity;
    float far = kInfinity;
    const float os[3] = {o.x - centre.x, o.y - centre.y, o.z - centre.z};
    const float ds[3] = {d.x, d.y, d.z};
    const float hs[3] = {half.x, half.y, half.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // A ray parallel to this slab is either within it for its whole length or misses the box.
        // Handling that here also avoids dividing by zero, which could give NaN when the origin
        // lies on a face.
        if (ds[axis] == 0.0f)
        {
            if (std::fabs(os[axis]) > hs[axis])
                return -1.0f;
            continue;
        }
        float t0 = (-hs[axis] - os[axis]) / ds[axis];
        float t1 = (hs[axis] - os[axis]) / ds[axis];
        // A negative direction component reaches the far face first, so the two distances are put
        // in order before they narrow the interval.
        if (t0 > t1)
            std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
    }
    // An origin inside the box gives a negative near and counts as no hit, as does a box behind
    // the ray.
    return near <= far && near >= 0.0f ? near : -1.0f;
}

// Solves the quadratic with a leading factor of 1, so d must be a unit vector. For the sphere case
// below, m = (0.7, 0.4, -6), b = -6 and c = 34.4; the discriminant is 1.6 and t = 6 - 1.265 =
// 4.735.
float RaySphere(ra::Vector3 o, ra::Vector3 d, ra::Vector3 centre, float radius)
{
    const ra::Vector3 m = o - centre;
    const float b = m.x * d.x + m.y * d.y + m.z * d.z;
    const float c = m.x * m.x + m.y * m.y + m.z * m.z - radius * radius;
    const float discriminant = b * b - c;
    if (discriminant < 0.0f)
        return -1.0f;
    // The smaller root is the entry point. From inside the sphere it is negative, so the function
    // answers -1 and does not report the exit.
    const float t = -b - std::sqrt(discriminant);
    return t >= 0.0f ? t : -1.0f;
}

// A capsule along Y: the two end spheres and the cylinder between them.
float RayCapsuleY(ra::Vector3 o, ra::Vector3 d, ra::Vector3 centre, float radius, float height)
{
    // Half the length of the straight part: height 3 and radius 0.5 give 1.5 - 0.5 = 1. A height
    // below twice the radius is clamped to 0, which leaves a plain sphere.
    const float halfSegment = std::max(0.0f, height * 0.5f - radius);
    float best = -1.0f;
    // Keeps the smallest distance that is not negative. The -1 of a missed part is skipped, and a
    // best of -1 means nothing has been hit yet.
    auto keep = [&](float t)
    {
        if (t >= 0.0f && (best < 0.0f || t < best))
            best = t;
    };
    // Whole spheres are tested although half of each is buried in the cylinder. For an origin
    // outside the capsule that does no harm, since the ray must cross the outer surface before it
    // can reach a buried part.
    keep(RaySphere(o, d, centre + V(0, halfSegment, 0), radius));
    keep(RaySphere(o, d, centre - V(0, halfSegment, 0), radius));
    // The cylinder: solve in the XZ plane, keep hits within the segment's height.
    const float ox = o.x - centre.x;
    const float oz = o.z - centre.z;
    // The squared length of the direction in the XZ plane. It is 0 for a vertical ray, which can
    // then enter only through an end sphere, so the cylinder is skipped and the division by a is
    // avoided.
    const float a = d.x * d.x + d.z * d.z;
    if (a > 0.0f)
    {
        const float b = ox * d.x + oz * d.z;
        const float c = ox * ox + oz * oz - radius * radius;
        const float discriminant = b * b - a * c;
        if (discriminant >= 0.0f)
        {
            const float t = (-b - std::sqrt(discriminant)) / a;
            // Height of the hit relative to the centre; beyond the straight part the infinite
            // cylinder is not the capsule's surface. In the side case t is about 5.542 and y is
            // 0.3, inside the limit of 1, so the hit is kept.
            const float y = o.y + t * d.y - centre.y;
            if (std::fabs(y) <= halfSegment)
                keep(t);
        }
    }
    return best;
}

// Provides a reset physics manager and builders that return the native collider, from which tests
// reach both the game object and the wrapper. The builders answer null on failure after recording
// it, so tests assert on their results.
class PhysicsQueriesTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up does not leave this function by itself, hence the
        // check before the manager is made.
        ScriptedEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(physics, nullptr);
        physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, physics);
    }

    // The position is in place before a collider is added, so the shape is created where the test
    // wants it and queries can run without a simulation step.
    GameObject* NewAt(const char* name, ra::Vector3 position)
    {
        GameObject* gameObject = NewGameObject(name);
        static_cast<Transform*>(GameObjectGetTransform(*gameObject))
            ->SetPosition(Vector3f(position.x, position.y, position.z));
        return gameObject;
    }
    // The cast is unchecked, so className must name T or a class derived from it. A failed add is
    // reported with the engine's own error text.
    template <class T>
    T* Add(GameObject& gameObject, const char* className)
    {
        core::string error;
        auto* component = static_cast<T*>(AddComponentByName(gameObject, className, &error));
        EXPECT_NE(component, nullptr) << error.c_str();
        return component;
    }
    // Size is the full edge length: (2, 2, 2) reaches 1 from the centre, which is why the model is
    // given half sizes of (1, 1, 1).
    BoxCollider* NewBox(const char* name, ra::Vector3 position, ra::Vector3 size)
    {
        auto* box = Add<BoxCollider>(*NewAt(name, position), "BoxCollider");
        if (box != nullptr)
            box->SetSize(Vector3f(size.x, size.y, size.z));
        return box;
    }
    SphereCollider* NewSphere(const char* name, ra::Vector3 position, float radius)
    {
        auto* sphere = Add<SphereCollider>(*NewAt(name, position), "SphereCollider");
        if (sphere != nullptr)
            sphere->SetRadius(radius);
        return sphere;
    }
    // Height includes both caps, as in RayCapsuleY. The direction is left at its default, and the
    // model relies on that being the Y axis.
    CapsuleCollider* NewCapsule(const char* name, ra::Vector3 position, float radius, float height)
    {
        auto* capsule = Add<CapsuleCollider>(*NewAt(name, position), "CapsuleCollider");
        if (capsule != nullptr)
        {
            capsule->SetRadius(radius);
            capsule->SetHeight(height);
        }
        return capsule;
    }

    // The cast is unchecked, so T has to be the managed class, or a base of it, that belongs to
    // the native object.
    template <class T>
    static T* Managed(Object* native)
    {
        return static_cast<T*>(ManagedObjectForNative(native));
    }

    // Kept for tests that change a global query setting directly on the manager.
    PhysicsManager* physics = nullptr;
};

// First shows that a proper direction gets one hit from inside the box, then that directions with
// no usable length give none. Without that first result an answer of 0 could simply mean an empty
// scene.
TEST_F(PhysicsQueriesTest, DirectionsWithoutLengthAskNothing)
{
    // A box around the origin: a sweep from inside it reports the start overlap whenever the native
    // query runs, so an answer of 0 below means it did not.
    BoxCollider* box = NewBox("Around", V(0, 0, 0), V(4, 4, 4));
    ASSERT_NE(box, nullptr);
    scripting::Array* sweepHits =
        scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit>::Get(), 4, nullptr);
    ASSERT_EQ(Physics::SweepSphereNonAlloc(V(0, 0, 0), 0.5f, V(0, 0, 1), sweepHits, 10.0f, -1,
                                           QueryTriggerInteraction::UseGlobal),
              1)
        << "a real direction asks the native sweep, which reports the start overlap";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, NaN in two positions, and a tiny vector: 1e-30 is not zero, but its square of 1e-60
    // underflows to 0 in single precision, so it has no measurable length either.
    const ra::Vector3 directions[] = {V(0, 0, 0), V(nan, 0, 0), V(0, nan, 1), V(1e-30f, 0, 0)};
    for (const ra::Vector3& direction : directions)
    {
        SCOPED_TRACE(testing::Message() << direction.x << ", " << direction.y << ", " << direction.z);
        EXPECT_FALSE(Physics::Raycast(V(0, 0, -5), direction));
        EXPECT_FALSE(Physics::Raycast(MakeRay(V(0, 0, -5), direction)));
        // The record starts out scribbled because a zeroed one could not show whether the query
        // cleared it.
        RaycastHit hit = Scribbled();
        EXPECT_FALSE(Physics::Raycast(V(0, 0, -5), direction, &hit));
        EXPECT_TRUE(IsZero(hit)) << "the out record is zeroed";
        // Scribbled again, since the previous query has already zeroed the record and would mask a
        // form that leaves it alone.
        hit = Scribbled();
        EXPECT_FALSE(Physics::Raycast(MakeRay(V(0, 0, -5), direction), &hit, 100.0f));
        EXPECT_TRUE(IsZero(hit));
        scripting::Array* all = Physics::RaycastAll(V(0, 0, -5), direction);
        ASSERT_NE(all, nullptr) << "an empty array, not null";
        EXPECT_EQ(scripting::ArrayLength(all), 0u);
        EXPECT_EQ(scripting::ArrayLength(Physics::RaycastAll(MakeRay(V(0, 0, -5), direction))), 0u);
        // A new managed array starts zeroed, so a first element that is still zero afterwards
        // means no hit was written there.
        scripting::Array* results =
            scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit>::Get(), 4, nullptr);
        EXPECT_EQ(Physics::SweepSphereNonAlloc(V(0, 0, 0), 0.5f, direction, results, 10.0f, -1,
                                               QueryTriggerInteraction::UseGlobal),
                  0);
        EXPECT_EQ(Physics::CapsuleCastNonAlloc(V(0, 0, 0), V(0, 1, 0), 0.5f, direction, results, 10.0f, -1,
                                               QueryTriggerInteraction::UseGlobal),
                  0);
        EXPECT_TRUE(IsZero(scripting::ArrayData<RaycastHit>(results)[0])) << "the array is untouched";
    }
}

// Each ray is given with a direction that is not of unit length, while the model gets the unit
// version. The engine has to match the model in distance, point and collider.
TEST_F(PhysicsQueriesTest, RaysMeetBoxesSpheresAndCapsulesWhereTheModelSays)
{
    // The three shapes stand side by side at z 6, covering x -1..1, 3.5..6.5 and -5.5..-4.5, so
    // the test rays cannot strike a neighbour.
    BoxCollider* box = NewBox("Box", V(0, 0, 6), V(2, 2, 2));
    SphereCollider* sphere = NewSphere("Sphere", V(5, 0, 6), 1.5f);
    CapsuleCollider* capsule = NewCapsule("Capsule", V(-5, 0, 6), 0.5f, 3.0f);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(capsule, nullptr);

    struct Case
    {
        const char* what;
        ra::Vector3 origin;
        ra::Vector3 direction; // not unit: the query normalises it
        Collider* expected;
        float modelDistance;
    };
    // Has no guard against a zero vector, which is fine for the non-zero directions in the table.
    auto unit = [](ra::Vector3 v) { return v / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
    // Length about 10.007, so reaching the box's face at z 5 takes a distance of about 5.003 and
    // not 5.
    const ra::Vector3 slanted = V(0.3f, 0.2f, 10.0f);
    // The cap case looks straight down from y 6: the top of the capsule is at 1 + 0.5 = 1.5,
    // giving 4.5. The others come in along z, with the slanted ray also exercising the x and y
    // slabs.
    const Case cases[] = {
        {"box face", V(0, 0, 0), V(0, 0, 10), box, RayBox(V(0, 0, 0), V(0, 0, 1), V(0, 0, 6), V(1, 1, 1))},
        {"box slanted", V(0.1f, -0.2f, 0), slanted, box,
         RayBox(V(0.1f, -0.2f, 0), unit(slanted), V(0, 0, 6), V(1, 1, 1))},
        {"sphere off centre", V(5.7f, 0.4f, 0), V(0, 0, 3), sphere,
         RaySphere(V(5.7f, 0.4f, 0), V(0, 0, 1), V(5, 0, 6), 1.5f)},
        {"capsule side", V(-5.2f, 0.3f, 0), V(0, 0, 0.5f), capsule,
         RayCapsuleY(V(-5.2f, 0.3f, 0), V(0, 0, 1), V(-5, 0, 6), 0.5f, 3.0f)},
        {"capsule cap", V(-5, 6, 6), V(0, -4, 0), capsule,
         RayCapsuleY(V(-5, 6, 6), V(0, -1, 0), V(-5, 0, 6), 0.5f, 3.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Stops a mistake in the table early: a model answer of -1 would otherwise be compared as
        // if it were a distance.
        ASSERT_GT(c.modelDistance, 0.0f) << "the model has a hit";
        RaycastHit hit{};
        ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, &hit));
        EXPECT_NEAR(hit.get_distance(), c.modelDistance, kTolerance);
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(hit.get_collider()), ManagedObjectForNative(c.expected));
        // The expected point is walked from the origin along the unit direction, so it tests the
        // point independently of the engine's own distance.
        const ra::Vector3 along = c.origin + unit(c.direction) * c.modelDistance;
        EXPECT_NEAR(hit.get_point().x, along.x, kTolerance);
        EXPECT_NEAR(hit.get_point().y, along.y, kTolerance);
        EXPECT_NEAR(hit.get_point().z, along.z, kTolerance);
        const ra::Vector3 normal = hit.get_normal();
        // This is the squared length, checked with a looser tolerance. The direction of the normal
        // is not tested here.
        EXPECT_NEAR(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z, 1.0f, 1e-3f);

        // The same ray with a unit direction, by ray, and as a test: the same answers.
        RaycastHit unitHit{};
        ASSERT_TRUE(Physics::Raycast(MakeRay(c.origin, unit(c.direction)), &unitHit));
        // Byte equality is stricter than the tolerances above: both forms must have sent the same
        // normalised direction to the native query.
        EXPECT_EQ(std::memcmp(&hit, &unitHit, sizeof(hit)), 0) << "the direction was normalised first";
        EXPECT_TRUE(Physics::Raycast(c.origin, c.direction));
        // The limits lie 0.01 on either side of the hit. If the limit were scaled by the
        // direction's length, 4.99 with a direction of length 10 would reach 49.9 and wrongly hit
        // the box.
        EXPECT_TRUE(Physics::Raycast(c.origin, c.direction, c.modelDistance + 0.01f));
        EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, c.modelDistance - 0.01f))
            << "the distance counts in world units, whatever the direction's length";
    }
}

// Three boxes in a row let the nearest accepted one reveal which layer mask and trigger rule a
// call used.
TEST_F(PhysicsQueriesTest, ShortFormsUseTheDefaultLayersAndTheGlobalTriggerSetting)
{
    // On layer 2 (outside the default layers -5) and a trigger, both on the ray's path.
    BoxCollider* ignored = NewBox("IgnoreRaycast", V(0, 0, 3), V(1, 1, 1));
    BoxCollider* trigger = NewBox("Trigger", V(0, 0, 6), V(1, 1, 1));
    BoxCollider* solid = NewBox("Solid", V(0, 0, 9), V(1, 1, 1));
    ASSERT_TRUE(ignored && trigger && solid);
    // Layer 2 is bit value 4, and -5 is every bit except that one. The default mask therefore
    // skips this box, while a mask of -1 includes it.
    ASSERT_TRUE(GameObjectSetLayer(ignored->GetGameObject(), 2));
    trigger->SetIsTriggerSlot(true);

    // Pairs a global trigger setting with one query form and the box that form should find first.
    struct Case
    {
        const char* what;
        bool queriesHitTriggers;
        std::function<bool(RaycastHit*)> query;
        Collider* expected;
    };
    const ra::Vector3 o = V(0, 0, 0);
    const ra::Vector3 d = V(0, 0, 1);
    // With the same global setting of off, the short form passes the trigger and finds the solid
    // box, but an explicit Collide finds the trigger. Ignore does the opposite while the setting
    // is on.
    const Case cases[] = {
        {"shortest, triggers on", true, [&](RaycastHit* h) { return Physics::Raycast(o, d, h); }, trigger},
        {"shortest, triggers off", false, [&](RaycastHit* h) { return Physics::Raycast(o, d, h); }, solid},
        {"distance only", false, [&](RaycastHit* h) { return Physics::Raycast(o, d, h, 100.0f); }, solid},
        {"every layer", false, [&](RaycastHit* h) { return Physics::Raycast(o, d, h, kInfinity, -1); },
         ignored},
        {"collide overrides", false,
         [&](RaycastHit* h)
         { return Physics::Raycast(o, d, h, kInfinity, -5, QueryTriggerInteraction::Collide); },
         trigger},
        {"ignore overrides", true,
         [&](RaycastHit* h)
         { return Physics::Raycast(MakeRay(o, d), h, kInfinity, -5, QueryTriggerInteraction::Ignore); },
         solid},
        {"by ray shortest", true, [&](RaycastHit* h) { return Physics::Raycast(MakeRay(o, d), h); }, trigger},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written straight to the manager so that the next query picks it up; forms that pass
        // UseGlobal or leave it out depend on it.
        physics->m_QueriesHitTriggers = c.queriesHitTriggers;
        RaycastHit hit{};
        ASSERT_TRUE(c.query(&hit));
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(hit.get_collider()), ManagedObjectForNative(c.expected));
    }
    // The counts below include the trigger box, so the setting is fixed here and does not depend
    // on which case ran last.
    physics->m_QueriesHitTriggers = true;
    EXPECT_EQ(scripting::ArrayLength(Physics::RaycastAll(o, d)), 2u) << "the trigger and the solid box";
    EXPECT_EQ(scripting::ArrayLength(Physics::RaycastAll(MakeRay(o, d), kInfinity, -1)), 3u);
    // The near faces are at 5.5 for the trigger and 8.5 for the solid box, so a limit of 7 leaves
    // one hit.
    EXPECT_EQ(scripting::ArrayLength(Physics::RaycastAll(o, d, 7.0f)), 1u);
}

// The declared defaults of the full forms, and none on the shorter ones.
TEST_F(PhysicsQueriesTest, FullFormsDeclareTheirDefaults)
{
    scripting::ClassRecord* klass = Physics::ManagedClass();
    ASSERT_NE(klass, nullptr);
    // Name, first parameter and parameter count together pick out one overload; the last two
    // fields are its expected defaults.
    struct Expected
    {
        const char* name;
        const char* firstParameter;
        std::size_t arity;
        float maxDistance; // NaN: no distance parameter
        std::int32_t layerMask;
    };
    // NaN marks "no distance parameter". It never equals itself, so the code below must ask with
    // isnan.
    const float none = std::numeric_limits<float>::quiet_NaN();
    const Expected full[] = {
        {"Raycast", "origin", 5, kInfinity, -5},
        {"Raycast", "ray", 4, kInfinity, -5},
        {"Raycast", "origin", 6, kInfinity, -5},
        {"Raycast", "ray", 5, kInfinity, -5},
        {"RaycastAll", "origin", 5, kInfinity, -5},
        {"RaycastAll", "ray", 4, kInfinity, -5},
        {"CapsuleCastNonAlloc", "point1", 8, kInfinity, -5},
        {"SweepSphereNonAlloc", "origin", 7, kInfinity, -5},
        {"OverlapSphereNonAlloc", "position", 5, none, -1},
    };
    for (const Expected& e : full)
    {
        SCOPED_TRACE(testing::Message() << e.name << "/" << e.firstParameter << "/" << e.arity);
        // Name and count are not enough: Raycast has a five-parameter form starting with origin
        // and another starting with ray. The size test comes first, so the first and last
        // parameters are not read from an empty list.
        const scripting::MethodRecord* method = nullptr;
        for (const auto& each : klass->m_Methods)
            if (each->m_Name == e.name && each->m_ParameterDeclarations.size() == e.arity &&
                std::string(each->m_ParameterDeclarations[0].m_Name) == e.firstParameter &&
                std::string(each->m_ParameterDeclarations.back().m_Name) == "queryTriggerInteraction")
                method = each.get();
        ASSERT_NE(method, nullptr);
        const auto& parameters = method->m_ParameterDeclarations;
        const std::size_t n = parameters.size();
        // Defaults are counted from the end: trigger setting, then layer mask, then distance. That
        // works for each arity in the table.
        ASSERT_NE(parameters[n - 1].m_Default, nullptr);
        // A default is stored as a function that yields a boxed value, so it is called and unboxed
        // before the comparison.
        EXPECT_EQ(*static_cast<std::int32_t*>(scripting::ObjectUnbox(parameters[n - 1].m_Default())), 0)
            << "UseGlobal";
        ASSERT_NE(parameters[n - 2].m_Default, nullptr);
        EXPECT_EQ(*static_cast<std::int32_t*>(scripting::ObjectUnbox(parameters[n - 2].m_Default())),
                  e.layerMask);
        if (!std::isnan(e.maxDistance))
        {
            ASSERT_NE(parameters[n - 3].m_Default, nullptr);
            EXPECT_EQ(*static_cast<float*>(scripting::ObjectUnbox(parameters[n - 3].m_Default())),
                      e.maxDistance);
        }
        // Checks the parameters before the defaulted ones. With five parameters and a distance
        // these are indexes 0 and 1; for the overlap, which has no distance, 0 to 2. Adding to i
        // instead of subtracting from n keeps the unsigned arithmetic from wrapping.
        for (std::size_t i = 0; i + (std::isnan(e.maxDistance) ? 2 : 3) < n; ++i)
            EXPECT_EQ(parameters[i].m_Default, nullptr) << parameters[i].m_Name;
    }
    // The shorter overloads declare none.
    for (const auto& each : klass->m_Methods)
    {
        // The other query names are left out, so this part speaks for the two raycast families
        // alone.
        if (each->m_Name != "Raycast" && each->m_Name != "RaycastAll")
            continue;
        // A form counts as full when its last parameter is the trigger setting, the same mark used
        // to find the methods above.
        const bool isFull =
            std::string(each->m_ParameterDeclarations.back().m_Name) == "queryTriggerInteraction";
        if (isFull)
            continue;
        for (const auto& parameter : each->m_ParameterDeclarations)
            EXPECT_EQ(parameter.m_Default, nullptr) << each->m_Name << " " << parameter.m_Name;
    }
}

// The box and the sphere stand on one line along z, so both the sweep hits and the overlaps can be
// worked out by hand.
TEST_F(PhysicsQueriesTest, SweepsAndOverlapsFillTheCallersArrays)
{
    BoxCollider* near = NewBox("Near", V(1, 2, 8), V(2, 2, 2));
    SphereCollider* far = NewSphere("Far", V(1, 2, 14), 1.0f);
    ASSERT_TRUE(near && far);

    // The sphere sweep is the capsule sweep with both points at the origin.
    scripting::Array* sphereHits =
        scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit>::Get(), 4, nullptr);
    scripting::Array* capsuleHits =
        scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit>::Get(), 4, nullptr);
    const std::int32_t sphereCount = Physics::SweepSphereNonAlloc(
        V(1, 2, 3), 0.5f, V(0, 0, 1), sphereHits, kInfinity, -5, QueryTriggerInteraction::UseGlobal);
    const std::int32_t capsuleCount =
        Physics::CapsuleCastNonAlloc(V(1, 2, 3), V(1, 2, 3), 0.5f, V(0, 0, 1), capsuleHits, kInfinity, -5,
                                     QueryTriggerInteraction::UseGlobal);
    ASSERT_EQ(sphereCount, 2);
    ASSERT_EQ(capsuleCount, sphereCount);
    std::vector<float> distances;
    for (std::int32_t i = 0; i < sphereCount; ++i)
    {
        // Requires the same hits in the same order, byte for byte, from both forms.
        EXPECT_EQ(std::memcmp(&scripting::ArrayData<RaycastHit>(sphereHits)[i],
                              &scripting::ArrayData<RaycastHit>(capsuleHits)[i], sizeof(RaycastHit)),
                  0)
            << i;
        distances.push_back(scripting::ArrayData<RaycastHit>(sphereHits)[i].get_distance());
    }
    // The distances are sorted because the order in which a sweep fills the array is not something
    // the test wants to depend on.
    std::sort(distances.begin(), distances.end());
    EXPECT_NEAR(distances[0], 7.0f - 3.0f - 0.5f, kTolerance) << "the box's near face less the radius";
    EXPECT_NEAR(distances[1], 13.0f - 3.0f - 0.5f, kTolerance) << "the sphere's near point less the radius";

    // A one-entry array takes one hit; null arrays reach the native side, which refuses them.
    scripting::Array* one = scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit>::Get(), 1, nullptr);
    // Two colliders are in the path, so a result of 1 shows that the count is what was stored and
    // not what could have been found.
    EXPECT_EQ(Physics::SweepSphereNonAlloc(V(1, 2, 3), 0.5f, V(0, 0, 1), one, kInfinity, -5,
                                           QueryTriggerInteraction::UseGlobal),
              1);
    // All three calls are otherwise valid, so the null array is what makes them throw, and the
    // exception must name the managed parameter.
    const std::function<void()> nullResults[] = {
        []
        {
            (void)Physics::SweepSphereNonAlloc(V(1, 2, 3), 0.5f, V(0, 0, 1), nullptr, kInfinity, -5,
                                               QueryTriggerInteraction::UseGlobal);
        },
        []
        {
            (void)Physics::CapsuleCastNonAlloc(V(1, 2, 3), V(1, 3, 3), 0.5f, V(0, 0, 1), nullptr, kInfinity,
                                               -5, QueryTriggerInteraction::UseGlobal);
        },
        [] {
            (void)Physics::OverlapSphereNonAlloc(V(1, 2, 8), 1.0f, nullptr, -1,
                                                 QueryTriggerInteraction::UseGlobal);
        },
    };
    for (const auto& call : nullResults)
    {
        const ScriptingExceptionPtr error = CatchManaged(call);
        EXPECT_EQ(ExceptionClassName(error), "System.ArgumentNullException");
        EXPECT_EQ(ExceptionParamName(error), "results");
    }

    // The overlap names each collider it touches, into an array of wrappers.
    scripting::Array* colliders = scripting::ArrayNew(ra::Collider::ManagedClass(), 3, nullptr);
    struct Case
    {
        ra::Vector3 centre;
        float radius;
        std::vector<Collider*> expected;
    };
    // The box ends at z 9 and the sphere begins at z 13, both 2 away from z 11. A radius of 2.2
    // reaches both and 0.5 reaches neither, while the first centre lies inside the box.
    const Case cases[] = {
        {V(1, 2, 8), 0.1f, {near}},
        {V(1, 2, 11), 2.2f, {near, far}},
        {V(1, 2, 11), 0.5f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        const std::int32_t count = Physics::OverlapSphereNonAlloc(c.centre, c.radius, colliders, -1,
                                                                  QueryTriggerInteraction::UseGlobal);
        ASSERT_EQ(count, static_cast<std::int32_t>(c.expected.size()));
        // Copies just the first count entries. The array is reused between cases, so later slots
        // can still hold wrappers from an earlier one.
        std::vector<ScriptingObjectPtr> found(scripting::ArrayData<ScriptingObjectPtr>(colliders),
                                              scripting::ArrayData<ScriptingObjectPtr>(colliders) + count);
        // Looks for membership and not position, which together with the exact count fixes the
        // result whatever the order.
        for (Collider* expected : c.expected)
            EXPECT_NE(std::find(found.begin(), found.end(), ManagedObjectForNative(expected)), found.end());
    }
}

// An array of another element type is refused with a logged error and no hit written, not misread.
TEST_F(PhysicsQueriesTest, ArraysOfAnotherElementAreRefused)
{
    BoxCollider* box = NewBox("Box", V(0, 0, 4), V(2, 2, 2));
    ASSERT_NE(box, nullptr);
    scripting::Array* colliders = scripting::ArrayNew(ra::Collider::ManagedClass(), 4, nullptr);
    scripting::Array* hits = scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit>::Get(), 4, nullptr);
    struct Case
    {
        const char* what;
        std::function<std::int32_t()> query;
        const char* message;
    };
    // The message for the sphere sweep names CapsuleCastNonAlloc, because that sweep is carried
    // out as a capsule cast.
    const Case cases[] = {
        {"a sweep into Collider[]",
         [&]
         {
             return Physics::SweepSphereNonAlloc(V(0, 0, 0), 0.5f, V(0, 0, 1), colliders, kInfinity, -1,
                                                 QueryTriggerInteraction::UseGlobal);
         },
         "Physics.CapsuleCastNonAlloc: the results array does not hold RaycastHit elements."},
        {"an overlap into RaycastHit[]",
         [&] {
             return Physics::OverlapSphereNonAlloc(V(0, 0, 4), 2.0f, hits, -1,
                                                   QueryTriggerInteraction::UseGlobal);
         },
         "Physics.OverlapSphereNonAlloc: the results array does not hold Collider elements."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps the count of 1 from including the other case's
        // message.
        LogCapture capture;
        EXPECT_EQ(c.query(), 0);
        EXPECT_EQ(capture.Count(c.message), 1u);
    }
    // These entries were empty when the arrays were made. Checking both arrays covers each
    // direction of the mix-up: wrappers read as records and records read as wrappers.
    EXPECT_EQ(scripting::ArrayData<ScriptingObjectPtr>(colliders)[0], nullptr) << "nothing written";
    EXPECT_TRUE(IsZero(scripting::ArrayData<RaycastHit>(hits)[0]));
    // The right arrays find the box.
    EXPECT_EQ(
        Physics::OverlapSphereNonAlloc(V(0, 0, 4), 2.0f, colliders, -1, QueryTriggerInteraction::UseGlobal),
        1);
}

// Poses are passed as arguments, so the colliders' own places in the scene, 10 units apart, must
// play no part in the result.
TEST_F(PhysicsQueriesTest, PenetrationZeroesItsOutsAndNamesAMissingCollider)
{
    BoxCollider* a = NewBox("A", V(0, 0, 0), V(2, 2, 2));
    BoxCollider* b = NewBox("B", V(10, 0, 0), V(2, 2, 2));
    BoxCollider* gone = NewBox("Gone", V(20, 0, 0), V(1, 1, 1));
    ASSERT_TRUE(a && b && gone);
    auto* managedA = Managed<ra::Collider>(a);
    auto* managedB = Managed<ra::Collider>(b);
    auto* managedGone = Managed<ra::Collider>(gone);
    // Destroyed after its wrapper was fetched, which leaves a managed object that is not null but
    // has no native collider behind it.
    DestroyObjectImmediately(&gone->GetGameObject(), true);

    const ra::Quaternion identity{0, 0, 0, 1};
    // Seven is not an expected answer in any component, so values the call failed to write would
    // stand out.
    ra::Vector3 direction = V(7, 7, 7);
    float distance = 7.0f;
    // B placed overlapping A by 0.5 along +x: A moves out along -x by 0.5.
    ASSERT_TRUE(Physics::ComputePenetration(managedA, V(0, 0, 0), identity, managedB, V(1.5f, 0, 0), identity,
                                            &direction, &distance));
    // A covers x from -1 to 1 and B, placed at 1.5, covers 0.5 to 2.5. The overlap is 0.5, and the
    // shortest way out for A is along -x.
    EXPECT_NEAR(distance, 0.5f, kTolerance);
    EXPECT_NEAR(direction.x, -1.0f, kTolerance);
    EXPECT_NEAR(direction.y, 0.0f, kTolerance);

    // The successful call has overwritten the outs, so they are set to 7 again before the call
    // that must clear them.
    direction = V(7, 7, 7);
    distance = 7.0f;
    // With B at x 5 its near face is at 4 and A's at 1, so nothing overlaps and both outs must
    // come back as zero.
    EXPECT_FALSE(Physics::ComputePenetration(managedA, V(0, 0, 0), identity, managedB, V(5, 0, 0), identity,
                                             &direction, &distance));
    EXPECT_EQ(distance, 0.0f) << "zeroed first";
    EXPECT_EQ(direction.x, 0.0f);

    struct Case
    {
        ra::Collider* first;
        ra::Collider* second;
        const char* parameter;
    };
    // A wrapper whose collider is destroyed must be reported just like a null argument, under the
    // name of the parameter it was passed for.
    const Case cases[] = {{nullptr, managedB, "colliderA"},
                          {managedGone, managedB, "colliderA"},
                          {managedA, nullptr, "colliderB"},
                          {managedA, managedGone, "colliderB"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        ScriptingExceptionPtr error = CatchManaged(
            [&]
            {
                (void)Physics::ComputePenetration(c.first, V(0, 0, 0), identity, c.second, V(0, 0, 0),
                                                  identity, &direction, &distance);
            });
        EXPECT_EQ(ExceptionClassName(error), "System.ArgumentNullException");
        EXPECT_EQ(ExceptionParamName(error), c.parameter);
    }
}

// A hit stores an instance ID and not a reference, so its collider is looked up at the moment it
// is asked for.
TEST_F(PhysicsQueriesTest, HitsNameOnlyLiveColliders)
{
    BoxCollider* box = NewBox("Box", V(0, 0, 0), V(1, 1, 1));
    BoxCollider* gone = NewBox("Gone", V(0, 0, 5), V(1, 1, 1));
    ASSERT_TRUE(box && gone);
    GameObject* plain = NewGameObject("Plain");
    // Taken before the destruction, because the pointer is no longer usable afterwards.
    const std::int32_t goneID = gone->GetInstanceID();
    DestroyObjectImmediately(&gone->GetGameObject(), true);
    struct Case
    {
        const char* what;
        std::int32_t id;
        ScriptingObjectPtr expected;
    };
    // The plain game object is alive and has a valid ID but is not a collider, so a lookup that
    // ignored the type would return the wrong kind of wrapper.
    const Case cases[] = {
        {"a collider", box->GetInstanceID(), ManagedObjectForNative(box)},
        {"a game object", plain->GetInstanceID(), nullptr},
        {"a destroyed collider", goneID, nullptr},
        {"no object", 0, nullptr},
        {"an unused ID", 0x7FFFFFF0, nullptr},
    };
    for (const Case& c : cases)
    {
        RaycastHit hit{};
        // Writing the field directly lets the getter be tried with IDs that a query would not
        // return.
        hit.m_Collider = c.id;
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(hit.get_collider()), c.expected) << c.what;
    }
    RaycastHit hit{};
    hit.set_distance(2.5f);
    EXPECT_EQ(hit.get_distance(), 2.5f);
}

// Checks where the class is registered, then that setters reach the native wheel, and finally that
// the wheel's vehicle on the body goes away with it.
TEST_F(PhysicsQueriesTest, WheelColliderMembersReachTheWheelAndItsVehicle)
{
    // The class is the vehicles module's, not the physics module's.
    EXPECT_EQ(scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kVehiclesModuleFileName),
                                       "RazezAraruz", "WheelCollider"),
              ra::WheelCollider::ManagedClass());
    EXPECT_EQ(scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kPhysicsModuleFileName),
                                       "RazezAraruz", "WheelCollider"),
              nullptr);
    GameObject* car = NewAt("Car", V(0, 2, 0));
    // The body comes first on the same object, since the wheel needs a Rigidbody to carry its
    // vehicle.
    auto* body = Add<Rigidbody>(*car, "Rigidbody");
    auto* wheel = Add<WheelCollider>(*car, "WheelCollider");
    ASSERT_TRUE(body && wheel);
    // Index 0 means the wheel holds the first slot of a vehicle; the later checks rely on it
    // having one.
    ASSERT_EQ(wheel->GetWheelIndex(), 0) << "the module gives the body a vehicle";
    auto* managed = Managed<ra::WheelCollider>(wheel);
    ASSERT_NE(managed, nullptr);
    // Its wrapper is of that class (the native class is the vehicles module's too), not a Collider.
    ASSERT_EQ(scripting::ObjectGetClass(managed), ra::WheelCollider::ManagedClass());

    managed->set_radius(0.35f);
    EXPECT_EQ(wheel->GetRadius(), 0.35f);
    EXPECT_FLOAT_EQ(wheel->GetWorldRadius(), 0.35f);
    // Two different limits apply: the stored radius is clamped to 0, while the world radius has a
    // floor of 1e-5 and so never reaches zero here.
    managed->set_radius(-1.0f);
    EXPECT_EQ(wheel->GetRadius(), 0.0f) << "a negative radius is stored as 0";
    EXPECT_FLOAT_EQ(wheel->GetWorldRadius(), 1e-5f);
    managed->set_center(V(0, -0.5f, 1));
    EXPECT_EQ(wheel->GetCenter(), Vector3f(0, -0.5f, 1));
    // Moving the centre and changing the radius must leave the wheel in its vehicle, so the slot
    // is checked again after both.
    EXPECT_NE(body->GetVehicle(), nullptr) << "the wheel keeps its slot";
    EXPECT_EQ(wheel->GetWheelIndex(), 0);

    // Destroys the component and not its game object, so the body remains and can still be asked
    // about its vehicle.
    DestroyObjectImmediately(wheel, true);
    EXPECT_EQ(body->GetVehicle(), nullptr) << "the last wheel takes the vehicle with it";
    // The wrapper outlives the native wheel, and using it has to raise a managed exception instead
    // of touching freed memory.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { managed->set_radius(1.0f); })),
              "System.NullReferenceException");
}

// Values are set through one side and read from the other where possible, so a setter and getter
// that merely agree with each other would not be enough.
TEST_F(PhysicsQueriesTest, ColliderMembersReachTheirComponents)
{
    BoxCollider* box = NewBox("Box", V(0, 0, 5), V(2, 2, 2));
    SphereCollider* sphere = NewSphere("Sphere", V(0, 0, 10), 1.0f);
    CapsuleCollider* capsule = NewCapsule("Capsule", V(0, 0, 15), 0.5f, 2.0f);
    ASSERT_TRUE(box && sphere && capsule);
    auto* managedBox = Managed<ra::BoxCollider>(box);
    auto* managedSphere = Managed<ra::SphereCollider>(sphere);
    auto* managedCapsule = Managed<ra::CapsuleCollider>(capsule);

    managedBox->set_size(V(4, 2, 2));
    managedBox->set_center(V(0, 1, 0));
    EXPECT_EQ(box->GetSize().x, 4.0f);
    EXPECT_EQ(managedBox->get_center().y, 1.0f);
    // The box sits at the object's position plus its local centre, so y is 0 + 1. Its x size of 4
    // gives a half extent of 2, with a looser tolerance for the engine's bounds.
    const ra::Bounds bounds = managedBox->get_bounds();
    EXPECT_NEAR(bounds.m_Center.y, 1.0f, kTolerance);
    EXPECT_NEAR(bounds.m_Extents.x, 2.0f, 0.05f);
    managedSphere->set_radius(2.0f);
    // The local centre adds to the object's z of 10, which puts the sphere at z 11 for the ray and
    // closest-point checks below.
    managedSphere->set_center(V(0, 0, 1));
    EXPECT_EQ(sphere->GetRadius(), 2.0f);
    EXPECT_EQ(managedSphere->get_center().z, 1.0f);
    managedCapsule->set_height(4.0f);
    managedCapsule->set_radius(1.0f);
    managedCapsule->set_direction(2);
    managedCapsule->set_center(V(1, 0, 0));
    EXPECT_EQ(capsule->GetHeight(), 4.0f);
    EXPECT_EQ(managedCapsule->get_radius(), 1.0f);
    EXPECT_EQ(managedCapsule->get_direction(), 2);
    EXPECT_EQ(managedCapsule->get_center().x, 1.0f);
    EXPECT_EQ(managedCapsule->get_height(), 4.0f);

    // The closest point on the moved sphere (centre (0, 0, 11), radius 2) from a point beside it.
    const ra::Vector3 closest = managedSphere->ClosestPoint(V(0, 10, 11));
    // The point (0, 10, 11) lies straight above the centre, so the nearest surface point is one
    // radius up, at (0, 2, 11).
    EXPECT_NEAR(closest.y, 2.0f, kTolerance);
    EXPECT_NEAR(closest.z, 11.0f, kTolerance);

    // Collider.Raycast sees only its own shape: the box blocks the scene's ray, not the sphere's.
    RaycastHit hit = Scribbled();
    const ra::Ray ray = MakeRay(V(0, 0, 0), V(0, 0, 1));
    ASSERT_TRUE(managedSphere->Raycast(ray, &hit, 100.0f));
    // The centre is at z 11 and the radius is 2, so the ray from the origin meets the surface at
    // 9. The next call's limit of 5 stops short of that.
    EXPECT_NEAR(hit.get_distance(), 9.0f, kTolerance);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(hit.get_collider()),
              static_cast<ScriptingObjectPtr>(managedSphere));
    // Scribbled again so that the failed ray has to clear the record itself.
    hit = Scribbled();
    EXPECT_FALSE(managedSphere->Raycast(ray, &hit, 5.0f));
    EXPECT_TRUE(IsZero(hit)) << "no hit leaves the zeroed record";

    // Triggers and the switch.
    EXPECT_FALSE(managedBox->get_isTrigger());
    managedBox->set_isTrigger(true);
    EXPECT_TRUE(box->GetIsTriggerSlot());
    managedBox->set_contactOffset(0.05f);
    EXPECT_NEAR(managedBox->get_contactOffset(), 0.05f, 1e-6f);
    managedBox->set_enabled(false);
    EXPECT_FALSE(box->GetEnabled());
    EXPECT_FALSE(managedBox->get_enabled());
    // Nothing has added a Rigidbody to the box's object, so there is no body to name.
    EXPECT_EQ(managedBox->get_attachedRigidbody(), nullptr);

    // A destroyed receiver raises NullReferenceException.
    DestroyObjectImmediately(&capsule->GetGameObject(), true);
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)managedCapsule->get_radius(); })),
              "System.NullReferenceException");
    // Methods need the same check as properties, since each reaches the native collider by its own
    // call.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)managedCapsule->ClosestPoint(V(0, 0, 0)); })),
              "System.NullReferenceException");
}

// Follows one crate with a body through its managed properties, then uses raycasts to see whether
// a body setting changes what the scene reports.
TEST_F(PhysicsQueriesTest, BodyMembersSteerWhatTheSceneSees)
{
    BoxCollider* box = NewBox("Crate", V(0, 0, 5), V(1, 1, 1));
    ASSERT_NE(box, nullptr);
    // Added to an object that already has a collider, so the body has to adopt it; the attachment
    // check below depends on that.
    auto* body = Add<Rigidbody>(box->GetGameObject(), "Rigidbody");
    ASSERT_NE(body, nullptr);
    auto* managedBody = Managed<ra::Rigidbody>(body);
    auto* managedBox = Managed<ra::Collider>(box);

    EXPECT_EQ(static_cast<ScriptingObjectPtr>(managedBox->get_attachedRigidbody()),
              static_cast<ScriptingObjectPtr>(managedBody));
    EXPECT_EQ(managedBody->get_mass(), body->GetMass());
    managedBody->set_isKinematic(true);
    EXPECT_TRUE(body->GetIsKinematic());
    // Set back so that the velocity and raycast checks run on an ordinary moving body.
    managedBody->set_isKinematic(false);
    body->SetVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(managedBody->get_velocity().z, 3.0f);

    // The same ray is cast before, during and after the switch. No simulation step lies between,
    // so the change has to reach queries at once and has to be reversible.
    EXPECT_TRUE(Physics::Raycast(V(0, 0, 0), V(0, 0, 1)));
    managedBody->set_detectCollisions(false);
    EXPECT_FALSE(Physics::Raycast(V(0, 0, 0), V(0, 0, 1))) << "a body that detects nothing is not seen";
    managedBody->set_detectCollisions(true);
    EXPECT_TRUE(Physics::Raycast(V(0, 0, 0), V(0, 0, 1)));
}

// Creates the material from the managed side, so the constructor is what has to produce the native
// object.
TEST_F(PhysicsQueriesTest, NewMaterialsAreNamedAndClampTheirValues)
{
    auto* material = static_cast<ra::PhysicMaterial*>(
        scripting::ObjectNewConstructed(ra::PhysicMaterial::ManagedClass(), nullptr));
    ASSERT_NE(material, nullptr);
    // The checked cast gives null both when no native object exists and when it is of another
    // class.
    auto* native = dynamic_cast<PhysicMaterial*>(NativePtrFromManagedObject(material));
    ASSERT_NE(native, nullptr) << "the constructor made the native material";
    // The material belongs to no game object, so it is handed to the fixture for destruction at
    // the end of the test.
    DestroyAtTearDown(native->GetInstanceID());
    EXPECT_STREQ(native->GetName(), "Dynamic Material");

    // Three different values, so a setter wired to a neighbouring property would be noticed.
    material->set_bounciness(0.25f);
    material->set_dynamicFriction(0.4f);
    material->set_staticFriction(0.7f);
    EXPECT_EQ(material->get_bounciness(), 0.25f);
    EXPECT_EQ(native->GetDynamicFriction(), 0.4f);
    EXPECT_EQ(material->get_staticFriction(), 0.7f);
    material->set_bounciness(-3.0f);
    EXPECT_EQ(material->get_bounciness(), 0.0f) << "negative values are clamped";
    // The two combine modes are given c and 3 - c, which are never equal for whole numbers. A
    // getter that reads the other mode would therefore fail in each round.
    for (std::int32_t combine : {0, 1, 2, 3})
    {
        material->set_frictionCombine(combine);
        material->set_bounceCombine(3 - combine);
        EXPECT_EQ(material->get_frictionCombine(), combine);
        EXPECT_EQ(material->get_bounceCombine(), 3 - combine);
    }

    // A collider takes the material.
    BoxCollider* box = NewBox("Box", V(0, 0, 0), V(1, 1, 1));
    ASSERT_NE(box, nullptr);
    auto* managedBox = Managed<ra::Collider>(box);
    managedBox->set_material(material);
    // Comparing instance IDs shows that the collider refers to this very material and not to a
    // copy of it.
    EXPECT_EQ(box->GetMaterial().GetInstanceID(), native->GetInstanceID());
}

// The mesh collider's members reach the native collider: its defaults, inflateMesh as bit 0 of
// cookingOptions (read and written back through them), the skin width's floor, the shared mesh and
// the concave trigger refusal; a destroyed receiver raises NullReferenceException.
TEST_F(PhysicsQueriesTest, MeshColliderMembersReachTheNativeCollider)
{
    auto* native = Add<MeshCollider>(*NewAt("Ramp", V(0, 0, 0)), "MeshCollider");
    ASSERT_NE(native, nullptr);
    auto* collider = Managed<ra::MeshCollider>(native);
    ASSERT_NE(collider, nullptr);
    // 14 is binary 1110, so bit 0 is clear and a new collider does not inflate its mesh.
    EXPECT_EQ(static_cast<std::int32_t>(collider->get_cookingOptions()), 14);
    EXPECT_FLOAT_EQ(collider->get_skinWidth(), 0.01f);
    EXPECT_FALSE(collider->get_convex());
    EXPECT_EQ(collider->get_sharedMesh(), nullptr);

    struct Step
    {
        bool value;
        std::int32_t before;
        std::int32_t after;
    };
    // Setting takes 6 to 7 and clearing takes 7 back to 6, leaving the other bits alone. The last
    // two steps repeat a state already reached, 7 with the bit set and 0 without it, and must
    // change nothing.
    for (const Step& s : {Step{true, 6, 7}, Step{false, 7, 6}, Step{true, 7, 7}, Step{false, 0, 0}})
    {
        // The whole option value is written first, so each step starts from its own bits and not
        // from the previous step's result.
        collider->set_cookingOptions(ra::MeshColliderCookingOptions(s.before));
        EXPECT_EQ(native->GetCookingOptions(), s.before);
        EXPECT_EQ(collider->get_inflateMesh(), (s.before & 1) != 0);
        collider->set_inflateMesh(s.value);
        EXPECT_EQ(native->GetCookingOptions(), s.after) << s.before << (s.value ? " +inflate" : " -inflate");
        EXPECT_EQ(collider->get_inflateMesh(), s.value);
    }

    // A width of 0 is raised to 1e-20, a tiny positive value, and the getter reports the stored
    // value instead of the one asked for.
    collider->set_skinWidth(0.0f);
    EXPECT_EQ(native->GetSkinWidth(), 1.0e-20f);
    EXPECT_EQ(collider->get_skinWidth(), 1.0e-20f);

    // An empty mesh is enough, because the test follows the reference and not the geometry. It has
    // no owner, so it is registered for destruction at tear-down.
    auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
    mesh->SetName("Wedge");
    DestroyAtTearDown(mesh->GetInstanceID());
    auto* managedMesh = Managed<ra::Mesh>(mesh);
    collider->set_sharedMesh(managedMesh);
    EXPECT_EQ(native->GetSharedMesh(), PPtr<Mesh>(mesh));
    EXPECT_EQ(collider->get_sharedMesh(), managedMesh);
    // Null clears the reference, which the native pointer shows as instance ID 0.
    collider->set_sharedMesh(nullptr);
    EXPECT_EQ(native->GetSharedMesh().GetInstanceID(), 0);

    // A concave collider refuses to become a trigger; a convex one may, and then stays convex.
    {
        // The capture's scope covers both refused changes, so their messages can be counted
        // together.
        LogCapture capture;
        // First refusal: the collider is still concave, so the flag stays off.
        collider->set_isTrigger(true);
        EXPECT_FALSE(collider->get_isTrigger());
        collider->set_convex(true);
        collider->set_isTrigger(true);
        EXPECT_TRUE(collider->get_isTrigger());
        // Second refusal: turning a trigger concave would create the same forbidden combination
        // from the other direction, so convex stays on.
        collider->set_convex(false);
        EXPECT_TRUE(collider->get_convex());
        std::size_t refusals = 0;
        // Each refused change logs this exact text once; the accepted ones in between log none,
        // which makes the total 2.
        for (const CapturedLogEntry& entry : capture.entries())
            refusals += entry.message == "Triggers on concave MeshColliders are not supported" ? 1 : 0;
        EXPECT_EQ(refusals, 2u);
    }

    // The whole object goes, and the wrapper kept in collider must then fail for a getter as well
    // as for a setter.
    DestroyObjectImmediately(&native->GetGameObject(), true);
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)collider->get_skinWidth(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { collider->set_convex(true); })),
              "System.NullReferenceException");
}
} // namespace
} // namespace enginetests

namespace enginetests
{
namespace
{
// Compares the start of the signature with full class names. The trailing "::" matters: without it
// a longer class name that begins the same way would also be accepted.
bool IsPhysicsModuleCall(const std::string& signature)
{
    for (const char* prefix :
         {"RazezAraruz.Physics::", "RazezAraruz.Collider::", "RazezAraruz.BoxCollider::",
          "RazezAraruz.SphereCollider::", "RazezAraruz.WheelCollider::", "RazezAraruz.CapsuleCollider::",
          "RazezAraruz.MeshCollider::", "RazezAraruz.Rigidbody::", "RazezAraruz.PhysicMaterial::"})
        if (signature.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Every call the module's members make is declared under its exact text and resolves to a native of
// its type; the texts scripts' tooling and the natives are named by are among them byte for byte.
TEST_F(PhysicsQueriesTest, EveryInternalCallResolvesUnderItsText)
{
    std::vector<std::string> declared;
    // The declarations cover more than this module, so they are filtered by class name first.
    for (std::size_t i = 0; i < scripting::InternalCallDeclarationCount(); ++i)
    {
        const scripting::InternalCallDeclaration declaration = scripting::InternalCallDeclarationAt(i);
        if (!IsPhysicsModuleCall(declaration.signature))
            continue;
        declared.push_back(declaration.signature);
        // Checks the type as well as the text: a native registered under the right name with
        // different C++ parameters would not count as resolved.
        EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << declaration.signature << " called as " << declaration.typeText();
    }
    // A selection and not the full list. Adjacent string pieces are joined by the language, so a
    // signature split over several lines is still one entry, and a comma missing between entries
    // would merge two of them.
    const char* const expected[] = {
        "RazezAraruz.Physics::Query_RaycastTest_Injected(RazezAraruz.Ray&,System.Single,System.Int32,"
        "RazezAraruz.QueryTriggerInteraction)",
        "RazezAraruz.Physics::Internal_Raycast_Injected(RazezAraruz.Ray&,System.Single,RazezAraruz."
        "RaycastHit&,"
        "System.Int32,RazezAraruz.QueryTriggerInteraction)",
        "RazezAraruz.Physics::Internal_RaycastAll_Injected(RazezAraruz.Ray&,System.Single,System.Int32,"
        "RazezAraruz.QueryTriggerInteraction)",
        "RazezAraruz.Physics::Internal_CapsuleCastNonAlloc_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&"
        ","
        "System.Single,RazezAraruz.Vector3&,RazezAraruz.RaycastHit[],System.Single,System.Int32,"
        "RazezAraruz.QueryTriggerInteraction)",
        "RazezAraruz.Physics::OverlapSphereNonAlloc_Injected(RazezAraruz.Vector3&,System.Single,"
        "RazezAraruz.Collider[],System.Int32,RazezAraruz.QueryTriggerInteraction)",
        "RazezAraruz.Physics::Query_ComputePenetration_Injected(RazezAraruz.Collider,RazezAraruz.Vector3&,"
        "RazezAraruz.Quaternion&,RazezAraruz.Collider,RazezAraruz.Vector3&,RazezAraruz.Quaternion&,"
        "RazezAraruz.Vector3&,System.Single&)",
        "RazezAraruz.Collider::Raycast_Injected(RazezAraruz.Ray&,System.Single,System.Boolean&,"
        "RazezAraruz.RaycastHit&)",
        "RazezAraruz.Collider::ClosestPoint_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)",
        "RazezAraruz.Collider::get_bounds_Injected(RazezAraruz.Bounds&)",
        "RazezAraruz.Collider::set_material(RazezAraruz.PhysicMaterial)",
        "RazezAraruz.Collider::get_attachedRigidbody()",
        "RazezAraruz.BoxCollider::get_center_Injected(RazezAraruz.Vector3&)",
        "RazezAraruz.BoxCollider::set_size_Injected(RazezAraruz.Vector3&)",
        "RazezAraruz.SphereCollider::set_radius(System.Single)",
        "RazezAraruz.WheelCollider::set_center_Injected(RazezAraruz.Vector3&)",
        "RazezAraruz.WheelCollider::set_radius(System.Single)",
        "RazezAraruz.CapsuleCollider::set_direction(System.Int32)",
        "RazezAraruz.Rigidbody::get_velocity_Injected(RazezAraruz.Vector3&)",
        "RazezAraruz.Rigidbody::set_detectCollisions(System.Boolean)",
        "RazezAraruz.PhysicMaterial::Internal_CreateDynamicsMaterial(RazezAraruz.PhysicMaterial,System."
        "String)",
        "RazezAraruz.PhysicMaterial::get_bounciness()",
        "RazezAraruz.PhysicMaterial::set_frictionCombine(RazezAraruz.PhysicMaterialCombine)",
    };
    // Also protects the loop above from passing for the wrong reason: if no declaration had
    // matched the filter, it would have checked nothing, but these lookups would fail.
    for (const char* text : expected)
        EXPECT_NE(std::find(declared.begin(), declared.end(), text), declared.end()) << text;
}
} // namespace
} // namespace enginetests
