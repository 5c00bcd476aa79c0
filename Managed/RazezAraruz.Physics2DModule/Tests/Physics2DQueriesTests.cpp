// The managed 2D queries, collider, body and material members on the engine with the 2D module and
// its bindings: ray hits against boxes where the geometry puts them, the layer and trigger rules of
// the short forms, the caller's arrays filled up to their length and refused when of another
// element, the 3D ray in depth order, the properties reaching the components, the path index checks,
// a composite's paths copied into the caller's array, the materials' clamping and names, destroyed
// receivers, and every internal call under its text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/BodyRecords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
// The module file is registered as a side effect of this initialiser, during static initialisation
// and so before a test runs. Nothing reads the bool, which is why it is marked maybe_unused.
[[maybe_unused]] const bool g_Queries2DModuleLoaded = AddTestAssembly(RazezAraruz::kPhysics2DModuleFileName);

namespace ra = RazezAraruz;
using ra::Queries2D::Physics2D;
using ra::Queries2D::RaycastHit2D;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kTolerance = 1e-3f;
// As a mask, -1 has its 32 bits set, so layer 2 is included too, which the shorter query forms
// leave out.
constexpr std::int32_t kAllLayers = -1;

ra::Vector2 V2(float x, float y)
{
    return ra::Vector2{x, y};
}

// The direction is stored as given, without normalising. The callers below pass (0, 0, 1), so a
// distance along the ray is also a difference in depth.
ra::Ray MakeRay(float ox, float oy, float oz, float dx, float dy, float dz)
{
    ra::Ray ray{};
    ray.m_Origin = ra::Vector3{ox, oy, oz};
    ray.m_Direction = ra::Vector3{dx, dy, dz};
    return ray;
}

// Filling by bytes leaves no byte of the record zero or in a state a query would plausibly write.
// A record that still matches the pattern was therefore not touched, and a zeroed one can't be
// mistaken for it.
RaycastHit2D Scribbled()
{
    RaycastHit2D hit;
    std::memset(&hit, 0x5A, sizeof(hit));
    return hit;
}

// The comparison is by bytes, which is stricter than comparing fields: a -0 in a float has its
// sign bit set and would not count as zero.
bool IsZero(const RaycastHit2D& hit)
{
    const RaycastHit2D zero{};
    return std::memcmp(&hit, &zero, sizeof(hit)) == 0;
}

bool IsScribbled(const RaycastHit2D& hit)
{
    const RaycastHit2D scribbled = Scribbled();
    return std::memcmp(&hit, &scribbled, sizeof(hit)) == 0;
}

// An axis-aligned box of the scene and the first entry of a unit ray into it (slab test): the
// distance, or -1 when the ray misses or starts inside.
struct Box
{
    // The centre and the half extents. A box with cx 6 and hx 0.5 spans x from 5.5 to 6.5, and
    // NewBox doubles the half extents into the collider's size.
    float cx, cy, hx, hy;
};

// Keeps the latest entry and the earliest exit over the two axes. From (-5, 0) along +x into the
// box of half extents 1 at the origin, x gives entry 4 and exit 6, y is parallel and inside, so
// the result is 4 with the normal (-1, 0). The direction must be of unit length for the result to
// be a distance, and nx and ny mean something only when the result is positive.
float RayEntry(float ox, float oy, float dx, float dy, const Box& box, float& nx, float& ny)
{
    float near = -kInfinity;
    float far = kInfinity;
    nx = ny = 0.0f;
    const float os[2] = {ox - box.cx, oy - box.cy};
    const float ds[2] = {dx, dy};
    const float hs[2] = {box.hx, box.hy};
    for (int axis = 0; axis < 2; ++axis)
    {
        // A ray parallel to this axis either stays between the two faces or lies wholly outside
        // them. Dividing instead would give 0 / 0, a NaN, for an origin exactly on a face.
        if (ds[axis] == 0.0f)
        {
            if (std::fabs(os[axis]) > hs[axis])
                return -1.0f;
            continue;
        }
        const float t0 = (-hs[axis] - os[axis]) / ds[axis];
        const float t1 = (hs[axis] - os[axis]) / ds[axis];
        const float enter = std::min(t0, t1);
        // The comparison is strict, so on a tie the x axis keeps the normal. The diagonal ray from
        // (-4, -4) reaches both faces at about 4.243, and the expected normal is therefore (-1,
        // 0).
        if (enter > near)
        {
            near = enter;
            // The normal belongs to the axis entered last and points against the ray: a ray moving
            // towards +x enters through the face whose normal is -x.
            nx = axis == 0 ? (ds[0] > 0 ? -1.0f : 1.0f) : 0.0f;
            ny = axis == 1 ? (ds[1] > 0 ? -1.0f : 1.0f) : 0.0f;
        }
        far = std::min(far, std::max(t0, t1));
    }
    // An entry after the exit means that the ray passes beside the box. An entry at or below zero
    // means that it starts inside or on it, or has the box behind it: from the centre of the unit
    // box the entry is -1.
    return near <= far && near > 0.0f ? near : -1.0f;
}

// Starts the scripted engine for each test and puts known 2D physics settings in place, so a test
// can change a setting without affecting the next. The ContactFilter2D tests further down use
// plain TEST, since they work on the struct alone.
class Physics2DQueriesTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this check
        // the set-up would go on with an engine that did not start.
        if (HasFatalFailure())
            return;
        ASSERT_NE(GetPhysicsManager2DInstance(), nullptr) << "the 2D module creates its manager at start";
        settings = NewManagerObject<Physics2DSettings>();
        ASSERT_NE(settings, nullptr);
        // The settings get their default values before they become the context's manager, and are
        // awakened after that. The tests then write to this same object and expect the managed
        // queries to follow it.
        settings->Reset();
        SetManagerInContext(kManagerPhysics2DSettings, settings);
        settings->AwakeFromLoad(kAwakeFromCode);
    }

    // The z coordinate is the depth that the depth filters and the 3D ray queries compare; it has
    // no part in the 2D geometry.
    GameObject* NewAt(const char* name, float x, float y, float z = 0.0f)
    {
        GameObject* gameObject = NewGameObject(name);
        static_cast<Transform*>(GameObjectGetTransform(*gameObject))->SetPosition(Vector3f(x, y, z));
        return gameObject;
    }
    template <class T>
    T* Add(GameObject& gameObject, const char* className)
    {
        // The cast is unchecked, so className has to name T or a class derived from it. A failure
        // is recorded with the engine's own error text but does not stop the test, and null is
        // returned, which is why callers assert on the result.
        core::string error;
        auto* component = static_cast<T*>(AddComponentByName(gameObject, className, &error));
        EXPECT_NE(component, nullptr) << error.c_str();
        return component;
    }
    // The game object sits at the box's centre and the collider's offset is left alone. The box
    // {6, 0.5, 0.5, 2} becomes a collider of size 1 by 4 at (6, 0.5). Returns null when the
    // component could not be added.
    BoxCollider2D* NewBox(const char* name, const Box& box, float z = 0.0f)
    {
        auto* collider = Add<BoxCollider2D>(*NewAt(name, box.cx, box.cy, z), "BoxCollider2D");
        if (collider != nullptr)
            collider->SetSize(Vector2f(box.hx * 2.0f, box.hy * 2.0f));
        return collider;
    }
    template <class T>
    static T* Managed(Object* native)
    {
        // The cast is unchecked: T has to be the managed class of the native object or one of its
        // bases, as where a box is taken as a Collider2D.
        return static_cast<T*>(ManagedObjectForNative(native));
    }
    static scripting::Array* NewHits(std::int32_t length)
    {
        scripting::Array* hits =
            scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit2D>::Get(), length, nullptr);
        // The elements start out scribbled rather than zeroed, so a test can tell an element the
        // query left alone from one it cleared.
        for (std::int32_t i = 0; i < length; ++i)
            scripting::ArrayData<RaycastHit2D>(hits)[i] = Scribbled();
        return hits;
    }

    Physics2DSettings* settings = nullptr;
};

TEST_F(Physics2DQueriesTest, RaysHitTheNearestBoxWhereTheGeometryPutsIt)
{
    // The near box covers x -1 to 1 and y -1 to 1, the far one x 5.5 to 6.5 and y -1.5 to 2.5. A
    // horizontal ray at y 0 or 0.5 would cross both, so the order of the hits matters as well as
    // the geometry.
    const Box near{0.0f, 0.0f, 1.0f, 1.0f};
    const Box far{6.0f, 0.5f, 0.5f, 2.0f};
    BoxCollider2D* nearBox = NewBox("Near", near);
    BoxCollider2D* farBox = NewBox("Far", far);
    ASSERT_NE(nearBox, nullptr);
    ASSERT_NE(farBox, nullptr);
    // The near box gets a layer of its own, so the mask ~(1 << 8) takes it out of a query and
    // leaves the far box, still on its first layer, in.
    GameObjectSetLayer(nearBox->GetGameObject(), 8);
    struct Case
    {
        const char* what;
        float ox, oy, dx, dy, distance;
        std::int32_t layerMask;
        const Box* expected; // null: no hit
    };
    const float diagonal = 1.0f / std::sqrt(2.0f);
    // The numbers come from the boxes: from x -5 the near face at -1 is 4 away, so a cast of 3.5
    // falls short. From x 10 the far box's right face at 6.5 is 3.5 away. With the near box masked
    // out the ray at y 0.5 goes on to x 5.5, which is 10.5 away. The ray at y 5 passes above the
    // far box's top at 2.5.
    const Case cases[] = {
        {"along +x into the near box", -5, 0, 1, 0, 20, kAllLayers, &near},
        {"along -x from between them into the far box", 10, 1, -1, 0, 20, kAllLayers, &far},
        {"a direction of any length is normalised", -5, 0, 7, 0, 20, kAllLayers, &near},
        {"diagonally", -4, -4, diagonal, diagonal, 20, kAllLayers, &near},
        {"too short to reach", -5, 0, 1, 0, 3.5f, kAllLayers, nullptr},
        {"infinitely long", -5, 0, 1, 0, kInfinity, kAllLayers, &near},
        {"the near box's layer masked out", -5, 0.5f, 1, 0, 20, ~(1 << 8), &far},
        {"above both", -5, 5, 1, 0, 20, kAllLayers, nullptr},
        {"a zero direction", -5, 0, 0, 0, 20, kAllLayers, nullptr},
        {"a NaN origin", std::nanf(""), 0, 1, 0, 20, kAllLayers, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const RaycastHit2D hit = Physics2D::Raycast(V2(c.ox, c.oy), V2(c.dx, c.dy), c.distance, c.layerMask);
        if (c.expected == nullptr)
        {
            EXPECT_TRUE(IsZero(hit)) << "a miss is a zeroed record";
            continue;
        }
        // RayEntry needs a unit direction while the query takes one of any length: (7, 0) has
        // length 7 and becomes (1, 0), so the expected distance is still 4.
        const float length = std::hypot(c.dx, c.dy);
        const float ux = c.dx / length;
        const float uy = c.dy / length;
        float nx = 0.0f;
        float ny = 0.0f;
        const float t = RayEntry(c.ox, c.oy, ux, uy, *c.expected, nx, ny);
        // Checks the expectation itself first. With a wrong case the model would return -1, and
        // the comparisons after it would measure the query against a point behind the origin.
        ASSERT_GT(t, 0.0f) << "the model hits the box";
        const BoxCollider2D* collider = c.expected == &near ? nearBox : farBox;
        EXPECT_EQ(hit.m_Collider, collider->GetInstanceID());
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(hit.get_collider()),
                  ManagedObjectForNative(const_cast<BoxCollider2D*>(collider)));
        EXPECT_NEAR(hit.get_point().x, c.ox + ux * t, kTolerance);
        EXPECT_NEAR(hit.get_point().y, c.oy + uy * t, kTolerance);
        // A ray has no width, so the centroid at the moment of the hit is the contact point
        // itself.
        EXPECT_NEAR(hit.get_centroid().x, hit.get_point().x, kTolerance);
        EXPECT_NEAR(hit.get_normal().x, nx, kTolerance);
        EXPECT_NEAR(hit.get_normal().y, ny, kTolerance);
        EXPECT_NEAR(hit.get_distance(), t, kTolerance);
        // The fraction is along the cast distance; an infinite cast reports the distance itself.
        const float expectedFraction = std::isinf(c.distance) ? t : t / c.distance;
        // In the first case 4 of 20 gives 0.2. In the infinite one the quotient would be 0 for
        // whatever distance, and 4 is expected instead.
        EXPECT_NEAR(hit.get_fraction(), expectedFraction, kTolerance);
    }
}

TEST_F(Physics2DQueriesTest, ShortFormsSkipIgnoreRaycastAndTriggersFollowTheSetting)
{
    const Box box{0.0f, 0.0f, 1.0f, 1.0f};
    BoxCollider2D* collider = NewBox("Box", box);
    ASSERT_NE(collider, nullptr);
    const std::int32_t id = collider->GetInstanceID();
    EXPECT_EQ(Physics2D::Raycast(V2(-5, 0), V2(1, 0)).m_Collider, id);
    // On layer 2 the box drops out of the forms without a mask, whether or not a distance is
    // given, and comes back only with an explicit mask that has its bit.
    GameObjectSetLayer(collider->GetGameObject(), 2);
    EXPECT_EQ(Physics2D::Raycast(V2(-5, 0), V2(1, 0)).m_Collider, 0)
        << "the default layers leave out layer 2";
    EXPECT_EQ(Physics2D::Raycast(V2(-5, 0), V2(1, 0), 10.0f).m_Collider, 0);
    EXPECT_EQ(Physics2D::Raycast(V2(-5, 0), V2(1, 0), 10.0f, kAllLayers).m_Collider, id);

    collider->SetIsTrigger(true);
    // The box is still on layer 2 here, so the loop has to pass the full mask; with a shorter form
    // both rounds would miss and the trigger setting would show no effect. The field is written
    // directly and the next query already follows it.
    for (const bool hitTriggers : {true, false})
    {
        SCOPED_TRACE(hitTriggers ? "queries hit triggers" : "queries miss triggers");
        settings->m_QueriesHitTriggers = hitTriggers;
        EXPECT_EQ(Physics2D::get_queriesHitTriggers(), hitTriggers);
        EXPECT_EQ(Physics2D::Raycast(V2(-5, 0), V2(1, 0), 10.0f, kAllLayers).m_Collider,
                  hitTriggers ? id : 0);
    }
}

// The lower end is the negated maximum, since numeric_limits<float>::min() is the smallest
// positive normal value and not the lowest one.
constexpr float kLowestFloat = -std::numeric_limits<float>::max();
constexpr float kHighestFloat = std::numeric_limits<float>::max();
// The highest angle a checked filter may hold, just short of a full turn.
constexpr float kTopAngle = 359.9999f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The bounds go in as given, unordered or NaN if the caller wants that, and the filter's switches
// stay off. The tests can so hand CheckConsistency and SetDepth a filter in need of mending.
ra::ContactFilter2D FilterOf(float minDepth, float maxDepth, float minAngle, float maxAngle)
{
    ra::ContactFilter2D filter{};
    filter.minDepth = minDepth;
    filter.maxDepth = maxDepth;
    filter.minNormalAngle = minAngle;
    filter.maxNormalAngle = maxAngle;
    return filter;
}

// Bit equality, so that a NaN left in place fails and -0 differs from 0.
bool SameFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The six consistency steps, each case with its expected result worked out by hand.
TEST(ContactFilter2DTest, CheckConsistencyMendsDepthsAndAnglesInItsOrder)
{
    struct Case
    {
        const char* what;
        float minDepth, maxDepth, minAngle, maxAngle;
        float expectedMinDepth, expectedMaxDepth, expectedMinAngle, expectedMaxAngle;
    };
    // Depths that are not finite are replaced by the end of the float range on their own side,
    // whatever their sign, and finite ones are exchanged when reversed. Angles are clamped and
    // then ordered: 500 and -20 become 359.9999 and 0, which are exchanged to 0 and 359.9999. A
    // NaN angle becomes the end of the range on its side, so 200 with NaN gives 200 to 359.9999.
    const Case cases[] = {
        {"already consistent", -2, 3, 10, 20, -2, 3, 10, 20},
        {"NaN depths become the float range", kNaN, kNaN, 0, 90, kLowestFloat, kHighestFloat, 0, 90},
        {"-infinity to +infinity", -kInfinity, kInfinity, 0, 90, kLowestFloat, kHighestFloat, 0, 90},
        {"+infinity as the minimum, -infinity as the maximum", kInfinity, -kInfinity, 0, 90, kLowestFloat,
         kHighestFloat, 0, 90},
        {"swapped depths are exchanged", 5, 1, 0, 90, 1, 5, 0, 90},
        {"a replaced maximum below the minimum", 7, kNaN, 0, 90, 7, kHighestFloat, 0, 90},
        {"angles -10 and 400 are clamped", 0, 0, -10, 400, 0, 0, 0, kTopAngle},
        {"NaN angles", 0, 0, kNaN, kNaN, 0, 0, 0, kTopAngle},
        {"swapped angles are exchanged", 0, 0, 300, 45, 0, 0, 45, 300},
        {"clamped then exchanged", 0, 0, 500, -20, 0, 0, 0, kTopAngle},
        {"a NaN maximum above the minimum", 0, 0, 200, kNaN, 0, 0, 200, kTopAngle},
        {"infinite angles are clamped", 0, 0, -kInfinity, kInfinity, 0, 0, 0, kTopAngle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ra::ContactFilter2D filter = FilterOf(c.minDepth, c.maxDepth, c.minAngle, c.maxAngle);
        // The trigger switch and the mask get values other than their defaults, so a check that
        // reset the whole filter would be noticed. useDepth and useNormalAngle stay off: the
        // bounds are mended even when their tests are not in use.
        filter.useTriggers = true;
        filter.layerMask = ra::LayerMask{0x55};
        filter.CheckConsistency();
        EXPECT_TRUE(SameFloat(filter.minDepth, c.expectedMinDepth)) << filter.minDepth;
        EXPECT_TRUE(SameFloat(filter.maxDepth, c.expectedMaxDepth)) << filter.maxDepth;
        EXPECT_TRUE(SameFloat(filter.minNormalAngle, c.expectedMinAngle)) << filter.minNormalAngle;
        EXPECT_TRUE(SameFloat(filter.maxNormalAngle, c.expectedMaxAngle)) << filter.maxNormalAngle;
        EXPECT_TRUE(filter.useTriggers) << "the switches are left alone";
        EXPECT_FALSE(filter.useDepth);
        EXPECT_FALSE(filter.useNormalAngle);
        EXPECT_EQ(filter.layerMask.m_Mask, 0x55);
    }
    EXPECT_EQ(kTopAngle, 359.9999f);
    // Floats near 360 are about 0.00003 apart, so 359.9999 is a value of its own and does not
    // round up to 360. If it did, the upper bound would be a full turn, the same direction as 0.
    EXPECT_LT(kTopAngle, 360.0f);
}

TEST(ContactFilter2DTest, SetDepthAndSetLayerMaskSwitchTheirTestsOn)
{
    struct Case
    {
        float min, max, expectedMin, expectedMax;
    };
    // The cases cover a reversed pair, a pair of NaNs, one already in order, and a single infinite
    // bound: 2 to infinity keeps the 2 and gets the highest float above it.
    for (const Case c : {Case{5, 1, 1, 5}, Case{kNaN, kNaN, kLowestFloat, kHighestFloat}, Case{-3, 4, -3, 4},
                         Case{2, kInfinity, 2, kHighestFloat}})
    {
        SCOPED_TRACE(testing::Message() << c.min << " to " << c.max);
        // The angles start out reversed and out of range, though only the depth is about to be
        // set. SetDepth checks the whole filter, so they come out as 0 and 359.9999; a version
        // that mended the depths alone would leave 400 and -10.
        ra::ContactFilter2D filter = FilterOf(0, 0, 400, -10);
        filter.SetDepth(c.min, c.max);
        EXPECT_TRUE(filter.useDepth);
        EXPECT_FALSE(filter.useOutsideDepth);
        EXPECT_TRUE(SameFloat(filter.minDepth, c.expectedMin)) << filter.minDepth;
        EXPECT_TRUE(SameFloat(filter.maxDepth, c.expectedMax)) << filter.maxDepth;
        EXPECT_EQ(filter.minNormalAngle, 0.0f) << "the whole filter is checked";
        EXPECT_EQ(filter.maxNormalAngle, kTopAngle);
    }
    // In contrast to SetDepth, setting the mask changes the mask and its switch and leaves the
    // depth bounds at zero, with no widening to the float range.
    ra::ContactFilter2D filter{};
    filter.SetLayerMask(ra::LayerMask{1 << 9});
    EXPECT_TRUE(filter.useLayerMask);
    EXPECT_EQ(filter.layerMask.m_Mask, 1 << 9);
    EXPECT_FALSE(filter.useDepth);
    EXPECT_EQ(filter.minDepth, 0.0f) << "nothing else is touched";
}

TEST_F(Physics2DQueriesTest, TheLegacyFilterTakesTheTriggerSettingMaskAndCheckedDepths)
{
    for (const bool hitTriggers : {true, false})
    {
        SCOPED_TRACE(hitTriggers);
        settings->m_QueriesHitTriggers = hitTriggers;
        // The mask -5 has every bit set but bit 2, so it names the layers without layer 2, and a
        // negative mask has to arrive unchanged. The infinite depths become the ends of the float
        // range.
        const ra::ContactFilter2D filter = ra::ContactFilter2D::CreateLegacyFilter(-5, -kInfinity, kInfinity);
        EXPECT_EQ(filter.useTriggers, hitTriggers);
        EXPECT_TRUE(filter.useLayerMask);
        // The depth test is on even for an unbounded range, and it turns nothing away then,
        // because a finite depth lies between the lowest and the highest float.
        EXPECT_TRUE(filter.useDepth);
        EXPECT_FALSE(filter.useOutsideDepth);
        EXPECT_FALSE(filter.useNormalAngle);
        EXPECT_FALSE(filter.useOutsideNormalAngle);
        EXPECT_EQ(filter.layerMask.m_Mask, -5);
        EXPECT_EQ(filter.minDepth, kLowestFloat);
        EXPECT_EQ(filter.maxDepth, kHighestFloat);
        EXPECT_EQ(filter.minNormalAngle, 0.0f);
        // Minimum and maximum are both 0, which is in range and in order, so the check has no
        // reason to widen them. The angle test is off, so the empty range excludes no hit.
        EXPECT_EQ(filter.maxNormalAngle, 0.0f) << "an all-zero filter keeps its zero angles";
    }
    // Reversed depths passed to the factory are exchanged as in SetDepth: 8 and -2 become -2 and
    // 8.
    const ra::ContactFilter2D swapped = ra::ContactFilter2D::CreateLegacyFilter(1 << 4, 8.0f, -2.0f);
    EXPECT_EQ(swapped.layerMask.m_Mask, 1 << 4);
    EXPECT_EQ(swapped.minDepth, -2.0f);
    EXPECT_EQ(swapped.maxDepth, 8.0f);
}

// Two boxes along +x, the near one at depth 0 and the far one at depth 6: the depth forms choose
// between them, the shorter forms keep the whole depth range and reach any distance.
TEST_F(Physics2DQueriesTest, TheDepthFormsChooseByDepthAndTheShorterFormsTakeTheDefaults)
{
    // From x -5 the shallow box begins 4 away and the deep one 9 away on the same line. Without a
    // depth range the shallow box wins, so a hit on the deep one shows that the depth test removed
    // the nearer box.
    BoxCollider2D* shallow = NewBox("Shallow", {0.0f, 0.0f, 1.0f, 1.0f}, 0.0f);
    BoxCollider2D* deep = NewBox("Deep", {5.0f, 0.0f, 1.0f, 1.0f}, 6.0f);
    ASSERT_TRUE(shallow && deep);
    const std::int32_t s = shallow->GetInstanceID();
    const std::int32_t d = deep->GetInstanceID();
    const ra::Vector2 o = V2(-5, 0);
    const ra::Vector2 right = V2(1, 0);
    struct Case
    {
        const char* what;
        RaycastHit2D hit;
        std::int32_t expected; // 0: no hit
    };
    // The queries run while this array is built, with both boxes active; the loop below only
    // compares their results. Depths 10 to 5 are exchanged to 5 to 10, which holds the deep box's
    // 6, while 7 to 10 holds neither 0 nor 6. A NaN maximum counts as unbounded, so 5 to NaN also
    // finds the deep box.
    const Case cases[] = {
        {"every depth", Physics2D::Raycast(o, right, 20, kAllLayers, -kInfinity, kInfinity), s},
        {"from depth 5", Physics2D::Raycast(o, right, 20, kAllLayers, 5), d},
        {"from depth 5 to NaN", Physics2D::Raycast(o, right, 20, kAllLayers, 5, kNaN), d},
        {"depths -1 to 1", Physics2D::Raycast(o, right, 20, kAllLayers, -1, 1), s},
        {"depths 1 to -1, exchanged", Physics2D::Raycast(o, right, 20, kAllLayers, 1, -1), s},
        {"depths 10 to 5, exchanged", Physics2D::Raycast(o, right, 20, kAllLayers, 10, 5), d},
        {"depths 7 to 10", Physics2D::Raycast(o, right, 20, kAllLayers, 7, 10), 0},
        {"NaN depths are the whole range", Physics2D::Raycast(o, right, 20, kAllLayers, kNaN, kNaN), s},
        {"the mask form", Physics2D::Raycast(o, right, 20, kAllLayers), s},
        {"the distance form", Physics2D::Raycast(o, right, 20), s},
        {"origin and direction", Physics2D::Raycast(o, right), s},
        {"an unnormalised direction", Physics2D::Raycast(o, V2(9, 0), 20, kAllLayers, 5), d},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.hit.m_Collider, c.expected);
        if (c.expected == d)
        {
            // The deep box's left face is at x 4, which is 9 from x -5. The case with direction
            // (9, 0) expects 9 too: the distance is in world units and not in lengths of the
            // direction, which would give 1.
            EXPECT_NEAR(c.hit.m_Distance, 9.0f, kTolerance);
        }
    }

    // Far away, only the forms without a distance reach it; on layer 2 only an explicit mask does.
    GameObjectSetActive(shallow->GetGameObject(), false);
    GameObjectSetActive(deep->GetGameObject(), false);
    // The left face is at 4999, so it is 5004 from the origin at x -5: beyond the cast of 1000,
    // and within reach only of the forms that set no limit.
    BoxCollider2D* distant = NewBox("Distant", {5000.0f, 0.0f, 1.0f, 1.0f}, 3.0f);
    ASSERT_NE(distant, nullptr);
    const std::int32_t far = distant->GetInstanceID();
    EXPECT_EQ(Physics2D::Raycast(o, right).m_Collider, far);
    EXPECT_EQ(Physics2D::Raycast(o, right, 1000.0f).m_Collider, 0);
    scripting::Array* hits = NewHits(2);
    // In an all-zero filter the switches are off, so its zero mask is not applied and the box is
    // found even though no layer bit is set.
    ra::ContactFilter2D open{};
    EXPECT_EQ(Physics2D::Raycast(o, right, open, hits), 1) << "the array form without a distance";
    EXPECT_EQ(scripting::ArrayData<RaycastHit2D>(hits)[0].m_Collider, far);
    EXPECT_EQ(Physics2D::Raycast(o, right, open, NewHits(2), 1000.0f), 0);
    // From here on the layer decides instead of the distance: the unlimited form without a mask
    // misses the box, and the same reach with an explicit mask hits it.
    GameObjectSetLayer(distant->GetGameObject(), 2);
    EXPECT_EQ(Physics2D::Raycast(o, right).m_Collider, 0);
    EXPECT_EQ(Physics2D::Raycast(o, right, kInfinity, kAllLayers).m_Collider, far);

    // The 3D-ray forms: the shorter ones leave out layer 2 and reach any distance.
    const ra::Ray ray = MakeRay(5000.0f, 0.0f, -10.0f, 0.0f, 0.0f, 1.0f);
    // The ray starts at depth -10 and the box lies at depth 3, 13 away, so a limit of 100 is
    // ample. The zeros are therefore due to layer 2, as the last form of each group confirms by
    // finding the box with the full mask.
    EXPECT_EQ(scripting::ArrayLength(Physics2D::GetRayIntersectionAll(ray)), 0u);
    EXPECT_EQ(scripting::ArrayLength(Physics2D::GetRayIntersectionAll(ray, 100.0f)), 0u);
    EXPECT_EQ(scripting::ArrayLength(Physics2D::GetRayIntersectionAll(ray, 100.0f, kAllLayers)), 1u);
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(ray, NewHits(2)), 0);
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(ray, NewHits(2), 100.0f), 0);
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(ray, NewHits(2), 100.0f, kAllLayers), 1);
    // Back on layer 0 the box is visible to the short forms, so only the distance can keep them
    // from it: the ray from depth -5000 has 5003 to go to depth 3.
    GameObjectSetLayer(distant->GetGameObject(), 0);
    const ra::Ray farRay = MakeRay(5000.0f, 0.0f, -5000.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(scripting::ArrayLength(Physics2D::GetRayIntersectionAll(farRay)), 1u) << "any distance";
    EXPECT_EQ(scripting::ArrayLength(Physics2D::GetRayIntersectionAll(farRay, 100.0f)), 0u);
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(farRay, NewHits(2)), 1);
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(farRay, NewHits(2), 100.0f), 0);
}

// A hit's collider is the live object of its instance ID when that is a Collider2D of any kind.
TEST_F(Physics2DQueriesTest, AHitsColliderIsALiveCollider2DOrNull)
{
    BoxCollider2D* box = NewBox("Box", {0.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_NE(box, nullptr);
    auto* polygon = Add<PolygonCollider2D>(*NewAt("Polygon", 5.0f, 0.0f), "PolygonCollider2D");
    auto* body = Add<Rigidbody2D>(*NewAt("Body", 9.0f, 0.0f), "Rigidbody2D");
    BoxCollider2D* gone = NewBox("Gone", {-9.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_TRUE(polygon && body && gone);
    // The ID is read before the object goes, since the component may not be touched afterwards.
    // The record keeps just the number, and that is what is tested here.
    const std::int32_t goneID = gone->GetInstanceID();
    DestroyObjectImmediately(&gone->GetGameObject(), true);
    struct Case
    {
        const char* what;
        std::int32_t id;
        Object* expected;
    };
    // The body and the game object are alive but are not colliders, so finding an object for the
    // ID is not enough: its kind has to be checked too. The destroyed collider's ID must give null
    // and not a stale reference.
    const Case cases[] = {
        {"a box", box->GetInstanceID(), box},
        {"a polygon", polygon->GetInstanceID(), polygon},
        {"no collider", 0, nullptr},
        {"a body", body->GetInstanceID(), nullptr},
        {"a game object", box->GetGameObject().GetInstanceID(), nullptr},
        {"a destroyed collider", goneID, nullptr},
        {"an unused ID", 987654321, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The record is made by hand with nothing but an ID, so the lookup is tested on its own,
        // without a cast that could only ever supply IDs of colliders.
        RaycastHit2D hit{};
        hit.m_Collider = c.id;
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(hit.get_collider()),
                  c.expected != nullptr ? ManagedObjectForNative(c.expected) : nullptr);
    }
}

TEST_F(Physics2DQueriesTest, TheCallersArrayIsFilledNearestFirstUpToItsLength)
{
    const Box boxes[] = {{0.0f, 0.0f, 1.0f, 1.0f}, {5.0f, 0.0f, 1.0f, 1.0f}};
    BoxCollider2D* first = NewBox("First", boxes[0]);
    BoxCollider2D* second = NewBox("Second", boxes[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::int32_t ids[] = {first->GetInstanceID(), second->GetInstanceID()};
    ra::ContactFilter2D filter{};
    // Lengths below, at and above the number of hits. With length 1 the single element must be the
    // nearer box, and with length 0 there is a valid array that takes nothing.
    for (const std::int32_t length : {0, 1, 2, 4})
    {
        SCOPED_TRACE(length);
        scripting::Array* viaMask = NewHits(length);
        scripting::Array* viaFilter = NewHits(length);
        const std::int32_t expected = std::min(length, 2);
        EXPECT_EQ(Physics2D::RaycastNonAlloc(V2(-5, 0), V2(1, 0), viaMask, 20.0f, kAllLayers), expected);
        // The array form with a filter and the form with a mask are expected to fill their arrays
        // alike. The zero filter has its switches off, so it lets both boxes through.
        EXPECT_EQ(Physics2D::Raycast(V2(-5, 0), V2(1, 0), filter, viaFilter, 20.0f), expected);
        for (scripting::Array* hits : {viaMask, viaFilter})
        {
            const RaycastHit2D* written = scripting::ArrayData<RaycastHit2D>(hits);
            for (std::int32_t i = 0; i < expected; ++i)
            {
                EXPECT_EQ(written[i].m_Collider, ids[i]) << "nearest first";
                // The left face seen from x -5: 0 - 1 + 5 = 4 for the first box and 5 - 1 + 5 = 9
                // for the second.
                EXPECT_NEAR(written[i].m_Distance, boxes[i].cx - boxes[i].hx + 5.0f, kTolerance);
            }
            for (std::int32_t i = expected; i < length; ++i)
                EXPECT_TRUE(IsScribbled(written[i])) << "element " << i << " past the hits is untouched";
        }
    }
    EXPECT_EQ(Physics2D::RaycastNonAlloc(V2(-5, 0), V2(1, 0), nullptr, 20.0f, kAllLayers), 0)
        << "a null array";
}

TEST_F(Physics2DQueriesTest, AnArrayOfAnotherElementIsRefusedUntouched)
{
    ASSERT_NE(NewBox("Box", {0.0f, 0.0f, 1.0f, 1.0f}), nullptr);
    // Four vectors hold 4 * 8 = 32 bytes, less than a single 36-byte hit record. Both queries
    // below would have a hit to report, so without the check on the element the first write would
    // already run past the array's data.
    scripting::Array* vectors =
        scripting::ArrayNew(scripting::ManagedClassOf<ra::Vector2>::Get(), 4, nullptr);
    for (int i = 0; i < 4; ++i)
        scripting::ArrayData<ra::Vector2>(vectors)[i] = V2(7.0f, 7.0f);
    LogCapture capture;
    EXPECT_EQ(Physics2D::RaycastNonAlloc(V2(-5, 0), V2(1, 0), vectors, 20.0f, kAllLayers), 0);
    EXPECT_EQ(
        Physics2D::GetRayIntersectionNonAlloc(MakeRay(0, 0, -10, 0, 0, 1), vectors, kInfinity, kAllLayers),
        0);
    // One message for each of the two calls. The text names both element sizes, so it has to
    // change here if a field is added to RaycastHit2D.
    EXPECT_EQ(capture.Count("Cannot view a managed array of 8-byte elements as 36-byte elements"), 2u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scripting::ArrayData<ra::Vector2>(vectors)[i].x, 7.0f) << "nothing written";
}

TEST_F(Physics2DQueriesTest, TheThreeDRayMeetsTheCollidersNearestDepthFirst)
{
    // The deeper box is created first, so hits listed in the order of creation would fail the
    // test. At (0.2, 0.1) the ray lies inside the back box (x -1 to 1) and the front one (x -0.5
    // to 1.5), and outside the one aside (x 7 to 9).
    BoxCollider2D* back = NewBox("Back", {0.0f, 0.0f, 1.0f, 1.0f}, 5.0f);
    BoxCollider2D* front = NewBox("Front", {0.5f, 0.0f, 1.0f, 1.0f}, 2.0f);
    BoxCollider2D* aside = NewBox("Aside", {8.0f, 0.0f, 1.0f, 1.0f}, 3.0f);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(aside, nullptr);
    const ra::Ray ray = MakeRay(0.2f, 0.1f, -10.0f, 0.0f, 0.0f, 1.0f);
    scripting::Array* all = Physics2D::GetRayIntersectionAll(ray, kInfinity, kAllLayers);
    ASSERT_NE(all, nullptr);
    // The array is made on the native side, so its element class is checked before its data is
    // read as hit records.
    EXPECT_EQ(scripting::ObjectGetClass(all)->m_ElementClass, scripting::ManagedClassOf<RaycastHit2D>::Get());
    ASSERT_EQ(scripting::ArrayLength(all), 2u) << "the box aside is not crossed";
    const RaycastHit2D* hits = scripting::ArrayData<RaycastHit2D>(all);
    EXPECT_EQ(hits[0].m_Collider, front->GetInstanceID());
    EXPECT_EQ(hits[1].m_Collider, back->GetInstanceID());
    EXPECT_NEAR(hits[0].m_Point.x, 0.2f, kTolerance);
    EXPECT_NEAR(hits[0].m_Point.y, 0.1f, kTolerance);
    // From depth -10 to the front box's depth 2 is 12. A limit of 11 therefore leaves the array
    // empty, as the back box at depth 5 is farther still, 15 away.
    EXPECT_NEAR(hits[0].m_Distance, 12.0f, kTolerance) << "along the 3D ray to the depth plane";
    EXPECT_EQ(scripting::ArrayLength(Physics2D::GetRayIntersectionAll(ray, 11.0f, kAllLayers)), 0u)
        << "the front plane lies 12 away";

    scripting::Array* one = NewHits(1);
    // An array with room for one must get the front box, as the nearer of two hits. The second
    // call reuses the same array with the front box masked out, so its element has to be
    // overwritten with the back one.
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(ray, one, kInfinity, kAllLayers), 1);
    EXPECT_EQ(scripting::ArrayData<RaycastHit2D>(one)[0].m_Collider, front->GetInstanceID());
    GameObjectSetLayer(front->GetGameObject(), 9);
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(ray, one, kInfinity, ~(1 << 9)), 1);
    EXPECT_EQ(scripting::ArrayData<RaycastHit2D>(one)[0].m_Collider, back->GetInstanceID());
}

TEST_F(Physics2DQueriesTest, ColliderMembersReachTheComponent)
{
    BoxCollider2D* box = NewBox("Box", {0.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_NE(box, nullptr);
    auto* managed = Managed<ra::BoxCollider2D>(box);
    ASSERT_NE(managed, nullptr);

    // The trigger switch rebuilds the shapes as sensors.
    EXPECT_FALSE(managed->get_isTrigger());
    managed->set_isTrigger(true);
    EXPECT_TRUE(box->GetIsTrigger());
    // The shapes are fetched afresh for every check and no pointer to one is held, because a
    // change of the switch replaces them. The assert guards the indexing.
    ASSERT_FALSE(box->GetShapes().empty());
    EXPECT_TRUE(box->GetShapes()[0]->isSensor);
    managed->set_isTrigger(false);
    EXPECT_FALSE(box->GetShapes()[0]->isSensor);

    managed->set_usedByEffector(true);
    EXPECT_TRUE(box->m_UsedByEffector);
    EXPECT_TRUE(managed->get_usedByEffector());

    // The offset moves the shapes: the point test follows.
    EXPECT_TRUE(managed->OverlapPoint(V2(0.5f, 0.5f)));
    EXPECT_FALSE(managed->OverlapPoint(V2(2.5f, 0.5f)));
    // The box spans -1 to 1 about its game object, so with an offset of 2 it spans 1 to 3: 2.5 is
    // now inside and -0.5 is not. The setter has to rebuild the shape as well as store the value
    // for the test to see that.
    managed->set_offset(V2(2.0f, 0.0f));
    EXPECT_EQ(box->GetOffset(), Vector2f(2.0f, 0.0f));
    EXPECT_EQ(managed->get_offset().x, 2.0f);
    EXPECT_TRUE(managed->OverlapPoint(V2(2.5f, 0.5f)));
    EXPECT_FALSE(managed->OverlapPoint(V2(-0.5f, 0.5f)));

    // The size through its setter.
    managed->set_size(V2(6.0f, 1.0f));
    EXPECT_EQ(box->GetSize(), Vector2f(6.0f, 1.0f));
    EXPECT_EQ(managed->get_size().x, 6.0f);
    // Size and offset work together: 6 wide about x 2 is -1 to 5, so 4.5 is inside. Without the
    // offset the right edge would be at 3.
    EXPECT_TRUE(managed->OverlapPoint(V2(4.5f, 0.0f)));

    // Density: refused without a dynamic auto-mass body, limited with one.
    {
        // The capture ends with this block, before a body is added. The setter raises nothing
        // here: it logs the message once and leaves the density at 1.
        LogCapture capture;
        managed->set_density(3.0f);
        EXPECT_EQ(capture.Count("Density cannot be set on the collider unless it is attached to a dynamic "
                                "rigid-body that is using auto-mass."),
                  1u);
        EXPECT_EQ(managed->get_density(), 1.0f) << "unchanged";
    }
    auto* body = Add<Rigidbody2D>(box->GetGameObject(), "Rigidbody2D");
    ASSERT_NE(body, nullptr);
    // Both conditions of the message are now met: the body has auto-mass on and is a dynamic one,
    // or the densities below would be refused instead of stored.
    body->m_UseAutoMass = true;
    // Density is limited to 0 to 1000000, so 2000000 is stored as 1000000 and -4 as 0, while 2.5
    // passes unchanged.
    for (const auto& [value, stored] : {std::pair{2000000.0f, 1000000.0f}, {-4.0f, 0.0f}, {2.5f, 2.5f}})
    {
        SCOPED_TRACE(value);
        managed->set_density(value);
        EXPECT_EQ(managed->get_density(), stored);
    }
}

TEST_F(Physics2DQueriesTest, TheAttachedBodyIsTheShapesOrTheNearestAncestors)
{
    GameObject* parent = NewAt("Parent", 0.0f, 0.0f);
    auto* parentBody = Add<Rigidbody2D>(*parent, "Rigidbody2D");
    ASSERT_NE(parentBody, nullptr);
    BoxCollider2D* child = NewBox("Child", {1.0f, 0.0f, 0.5f, 0.5f});
    ASSERT_NE(child, nullptr);
    BoxCollider2D* loose = NewBox("Loose", {9.0f, 0.0f, 0.5f, 0.5f});
    ASSERT_NE(loose, nullptr);
    // The child was built with a body-less parent chain, so this also checks that its attachment
    // follows a change of parent. Its world position stays at (1, 0).
    ASSERT_TRUE(TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(child->GetGameObject())),
                                   static_cast<Transform*>(GameObjectGetTransform(*parent)),
                                   TransformSetParentMode::kWorldPositionStays));

    EXPECT_EQ(static_cast<ScriptingObjectPtr>(Managed<ra::Collider2D>(child)->get_attachedRigidbody()),
              ManagedObjectForNative(parentBody));
    // A collider without a body of its own or above it is held by the world's ground body on the
    // native side. Managed code is given null for that and not the ground body.
    EXPECT_EQ(Managed<ra::Collider2D>(loose)->get_attachedRigidbody(), nullptr) << "on the ground body";
    // Without shapes (disabled), the body that would carry it.
    child->SetEnabled(false);
    // With no shape left there is none to ask for its body, so the getter must search the parents.
    // The assert makes sure that the second path is the one being tested.
    ASSERT_TRUE(child->GetShapes().empty());
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(Managed<ra::Collider2D>(child)->get_attachedRigidbody()),
              ManagedObjectForNative(parentBody));

    // The body's members.
    auto* managedBody = Managed<ra::Rigidbody2D>(parentBody);
    parentBody->SetVelocity(Vector2f(1.5f, -2.0f));
    EXPECT_EQ(managedBody->get_velocity().x, 1.5f);
    EXPECT_EQ(managedBody->get_velocity().y, -2.0f);
    EXPECT_EQ(managedBody->get_mass(), parentBody->GetMass());
    EXPECT_FALSE(managedBody->get_useAutoMass());
    // The velocity was set while the body could still move. After the change to static the getter
    // must read 0 and not the (1.5, -2) from before.
    parentBody->SetBodyType(int32_t(RigidbodyType2D::kStatic));
    EXPECT_EQ(managedBody->get_velocity().x, 0.0f) << "a static body does not move";
}

TEST_F(Physics2DQueriesTest, MaterialsAreNamedClampedAndReachTheShapes)
{
    // Two ways to make a material: here the parameterless constructor runs as part of the
    // creation, while the named one below is allocated first and then constructed with
    // ConstructNamed. Both must leave a native material behind the managed object.
    auto* unnamed = static_cast<ra::PhysicsMaterial2D*>(
        scripting::ObjectNewConstructed(ra::PhysicsMaterial2D::ManagedClass(), nullptr));
    ASSERT_NE(unnamed, nullptr);
    auto* unnamedNative = dynamic_cast<PhysicsMaterial2D*>(NativePtrFromManagedObject(unnamed));
    ASSERT_NE(unnamedNative, nullptr) << "the constructor made the native material";
    // A material belongs to no game object, so it is put down by its ID for the tear-down to
    // destroy; the same is done for the named one.
    DestroyAtTearDown(unnamedNative->GetInstanceID());
    EXPECT_STREQ(unnamedNative->GetName(), "");

    auto* named =
        static_cast<ra::PhysicsMaterial2D*>(scripting::ObjectNew(ra::PhysicsMaterial2D::ManagedClass()));
    named->ConstructNamed(scripting::StringNew("Ice"));
    auto* native = dynamic_cast<PhysicsMaterial2D*>(NativePtrFromManagedObject(named));
    ASSERT_NE(native, nullptr);
    DestroyAtTearDown(native->GetInstanceID());
    EXPECT_STREQ(native->GetName(), "Ice");

    struct Case
    {
        float value;
        float stored;
    };
    // Friction and bounciness share the limits 0 to 100000: -1 is stored as 0 and 250000 as
    // 100000. Friction is also read from the native object, to show that the value is kept there.
    for (const Case c : {Case{-1.0f, 0.0f}, Case{250000.0f, 100000.0f}, Case{0.25f, 0.25f}})
    {
        SCOPED_TRACE(c.value);
        named->set_friction(c.value);
        named->set_bounciness(c.value);
        EXPECT_EQ(named->get_friction(), c.stored);
        EXPECT_EQ(named->get_bounciness(), c.stored);
        EXPECT_EQ(native->GetFriction(), c.stored);
    }

    BoxCollider2D* box = NewBox("Box", {0.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_NE(box, nullptr);
    auto* managedBox = Managed<ra::Collider2D>(box);
    EXPECT_EQ(managedBox->get_sharedMaterial(), nullptr);
    // The friction is set before the material is assigned, so the assignment itself has to bring
    // 0.75 to the shape.
    named->set_friction(0.75f);
    managedBox->set_sharedMaterial(named);
    EXPECT_EQ(box->GetMaterial().GetInstanceID(), native->GetInstanceID());
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(managedBox->get_sharedMaterial()),
              static_cast<ScriptingObjectPtr>(named));
    ASSERT_FALSE(box->GetShapes().empty());
    EXPECT_EQ(box->GetShapes()[0]->friction, 0.75f);
    managedBox->set_sharedMaterial(nullptr);
    EXPECT_EQ(box->GetMaterial().GetInstanceID(), 0);
    // Without a material the shape goes back to the friction the collider works out for itself.
    // The next check is needed as well: if neither the collider nor the shape had let go of the
    // material, both would still hold 0.75 and this comparison would pass.
    EXPECT_EQ(box->GetShapes()[0]->friction, box->GetFrictionAndBounciness().friction);
    EXPECT_NE(box->GetShapes()[0]->friction, 0.75f);
}

TEST_F(Physics2DQueriesTest, PolygonPathsCrossAsVector2ArraysWithTheirIndexChecked)
{
    auto* polygon = Add<PolygonCollider2D>(*NewAt("Polygon", 0.0f, 0.0f), "PolygonCollider2D");
    ASSERT_NE(polygon, nullptr);
    auto* managed = Managed<ra::PolygonCollider2D>(polygon);
    const ra::Vector2 square[] = {V2(-1, -1), V2(1, -1), V2(1, 1), V2(-1, 1)};
    scripting::Array* points = scripting::ArrayNew(scripting::ManagedClassOf<ra::Vector2>::Get(), 4, nullptr);
    std::memcpy(scripting::ArrayData<ra::Vector2>(points), square, sizeof(square));
    // Setting the points leaves the polygon with a single path, so the whole list of points and
    // path 0 must read the same, in the same order and to the bit.
    managed->set_points(points);
    ASSERT_EQ(managed->get_pathCount(), 1);
    for (scripting::Array* read : {managed->get_points(), managed->GetPath(0)})
    {
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(read)->m_ElementClass,
                  scripting::ManagedClassOf<ra::Vector2>::Get());
        ASSERT_EQ(scripting::ArrayLength(read), 4u);
        EXPECT_EQ(std::memcmp(scripting::ArrayData<ra::Vector2>(read), square, sizeof(square)), 0);
    }
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(0.5f, 0.5f)));

    // A triangle replaces path 0 through SetPath.
    scripting::Array* triangle =
        scripting::ArrayNew(scripting::ManagedClassOf<ra::Vector2>::Get(), 3, nullptr);
    const ra::Vector2 corners[] = {V2(0, 0), V2(3, 0), V2(0, 3)};
    std::memcpy(scripting::ArrayData<ra::Vector2>(triangle), corners, sizeof(corners));
    // Three points take the place of four, so the path's length has to change along with its
    // contents.
    managed->SetPath(0, triangle);
    EXPECT_EQ(polygon->GetPath(0).size(), 3u);
    EXPECT_EQ(polygon->GetPath(0)[1], Vector2f(3.0f, 0.0f));

    // GetPath refuses an index past the paths before a negative one, each named in the parameter.
    struct Refused
    {
        std::int32_t index;
        const char* paramName;
    };
    // One path exists, so 1 is the first index past the end. The whole message arrives as the
    // exception's parameter name, so it is compared with ExceptionParamName and not with the
    // message.
    for (const Refused c : {Refused{1, "Path 1 does not exist."}, Refused{1000, "Path 1000 does not exist."},
                            Refused{-1, "Path index -1 must not be negative."},
                            Refused{-7, "Path index -7 must not be negative."}})
    {
        SCOPED_TRACE(c.index);
        const ScriptingExceptionPtr raised = CatchManaged([&] { (void)managed->GetPath(c.index); });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentOutOfRangeException");
        EXPECT_EQ(ExceptionParamName(raised), c.paramName);
    }
    // SetPath refuses only a negative index; one past the paths is the native side's to refuse.
    const ScriptingExceptionPtr negative = CatchManaged([&] { managed->SetPath(-1, triangle); });
    EXPECT_EQ(ExceptionClassName(negative), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(ExceptionParamName(negative), "Path index -1 must not be negative.");
    {
        LogCapture capture;
        // One path plus 5 makes the index 6. It gets through the managed check and is then refused
        // on the native side with a log entry, so the call returns without an exception.
        EXPECT_EQ(CatchManaged([&] { managed->SetPath(managed->get_pathCount() + 5, triangle); }), nullptr);
        EXPECT_EQ(capture.Count("Failed setting path. Index is out of bounds."), 1u);
    }
    EXPECT_EQ(polygon->GetPathCount(), 1u) << "a refused index adds no path";
    EXPECT_EQ(polygon->GetPath(0).size(), 3u) << "and changes none";
}

// The path count grows with empty paths and shrinks from the end, keeping the paths below it; a
// negative count raises in managed code and one past the native bound is logged and refused.
TEST_F(Physics2DQueriesTest, ThePathCountAddsEmptyPathsAndDropsTheLastOnes)
{
    auto* polygon = Add<PolygonCollider2D>(*NewAt("Counted", 0.0f, 0.0f), "PolygonCollider2D");
    ASSERT_NE(polygon, nullptr);
    auto* managed = Managed<ra::PolygonCollider2D>(polygon);
    scripting::Array* triangle = scripting::ArrayNew(scripting::ManagedClassOf<ra::Vector2>::Get(), 3, nullptr);
    const ra::Vector2 corners[] = {V2(0, 0), V2(3, 0), V2(0, 3)};
    std::memcpy(scripting::ArrayData<ra::Vector2>(triangle), corners, sizeof(corners));
    // A new polygon already has a path 0, so SetPath can replace it without the count being raised
    // first.
    managed->SetPath(0, triangle);
    ASSERT_EQ(managed->get_pathCount(), 1);

    managed->set_pathCount(3);
    ASSERT_EQ(managed->get_pathCount(), 3);
    EXPECT_EQ(polygon->GetPath(0).size(), 3u) << "path 0 is kept";
    EXPECT_TRUE(polygon->GetPath(1).empty());
    EXPECT_TRUE(polygon->GetPath(2).empty());
    {
        // An index that would be refused with one path is accepted after the count has grown, so
        // the paths added are real ones and more than a stored number.
        LogCapture capture;
        managed->SetPath(2, triangle);
        EXPECT_EQ(capture.Count("Failed setting path. Index is out of bounds."), 0u) << "path 2 now exists";
    }
    EXPECT_EQ(polygon->GetPath(2)[1], Vector2f(3.0f, 0.0f));

    managed->set_pathCount(1);
    ASSERT_EQ(managed->get_pathCount(), 1);
    EXPECT_EQ(polygon->GetPath(0)[2], Vector2f(0.0f, 3.0f)) << "shrinking keeps the first path";
    managed->set_pathCount(0);
    EXPECT_EQ(managed->get_pathCount(), 0);
    // Growing from 0 again must give an empty path 0. The triangle was dropped on the way down and
    // would show here if its points had merely been hidden.
    managed->set_pathCount(2);
    EXPECT_TRUE(polygon->GetPath(0).empty()) << "a dropped path does not come back";

    // The negative count is refused before the native call, and unlike the index errors above the
    // exception names the setter's parameter.
    const ScriptingExceptionPtr negative = CatchManaged([&] { managed->set_pathCount(-1); });
    EXPECT_EQ(ExceptionClassName(negative), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(ExceptionParamName(negative), "value");
    EXPECT_EQ(managed->get_pathCount(), 2);
    {
        LogCapture capture;
        // The highest count allowed is 1 << 20 = 1048576, so this is the first one refused.
        // INT32_MAX checks the other end, where a native side without a bound would try to make
        // room for over two billion paths.
        EXPECT_EQ(CatchManaged([&] { managed->set_pathCount((1 << 20) + 1); }), nullptr);
        EXPECT_EQ(capture.Count("Failed setting the path count: 1048577 is outside 0 to 1048576."), 1u);
        EXPECT_EQ(CatchManaged([&] { managed->set_pathCount(INT32_MAX); }), nullptr);
        EXPECT_EQ(capture.Count("Failed setting the path count: 2147483647 is outside 0 to 1048576."), 1u);
    }
    EXPECT_EQ(managed->get_pathCount(), 2) << "a refused count changes nothing";
}

// A square and an L merged by a composite on a static body: two paths of 4 and 6 points, each copied
// into the caller's array as far as it reaches.
TEST_F(Physics2DQueriesTest, CompositePathsFillTheCallersArrayAsFarAsItReaches)
{
    GameObject* ledge = NewAt("Ledge", 0.0f, 0.0f);
    auto* body = Add<Rigidbody2D>(*ledge, "Rigidbody2D");
    ASSERT_NE(body, nullptr);
    body->SetBodyType(int32_t(RigidbodyType2D::kStatic));
    auto* box = Add<BoxCollider2D>(*ledge, "BoxCollider2D");
    ASSERT_NE(box, nullptr);
    box->SetSize(Vector2f(1.0f, 1.0f));
    // Both flags are written before the composite is added, and the asserts after it confirm that
    // it took up the two colliders.
    box->m_UsedByComposite = true;
    auto* polygon = Add<PolygonCollider2D>(*ledge, "PolygonCollider2D");
    ASSERT_NE(polygon, nullptr);
    // The L starts at x 3 while the box ends at 0.5. They don't touch, so the merge keeps them as
    // two outlines.
    const Vector2f ell[] = {Vector2f(3, 0), Vector2f(5, 0), Vector2f(5, 1),
                            Vector2f(4, 1), Vector2f(4, 2), Vector2f(3, 2)};
    ASSERT_TRUE(polygon->SetPoints(ell, std::size(ell)));
    polygon->m_UsedByComposite = true;
    auto* composite = Add<CompositeCollider2D>(*ledge, "CompositeCollider2D");
    ASSERT_NE(composite, nullptr);
    ASSERT_TRUE(composite->ListsSubCollider(*box));
    ASSERT_TRUE(composite->ListsSubCollider(*polygon));

    auto* managed = Managed<ra::CompositeCollider2D>(composite);
    ASSERT_NE(managed, nullptr);
    ASSERT_EQ(managed->get_pathCount(), 2);
    EXPECT_EQ(managed->get_pointCount(), 10);
    const Polygon2D& paths = composite->GetCompositePaths();
    // The merge may put the outlines in either order, so the square's index is found by its 4
    // points. With two paths the other index is 1 - square.
    const int square = paths.GetPath(0).size() == 4 ? 0 : 1;
    ASSERT_EQ(paths.GetPath(square).size(), 4u);
    ASSERT_EQ(paths.GetPath(1 - square).size(), 6u);

    auto newPoints = [](std::int32_t length)
    {
        scripting::Array* points =
            scripting::ArrayNew(scripting::ManagedClassOf<ra::Vector2>::Get(), length, nullptr);
        // The value 99 lies far outside both outlines, so an element the copy did not write can be
        // told from a copied point.
        for (std::int32_t i = 0; i < length; ++i)
            scripting::ArrayData<ra::Vector2>(points)[i] = V2(99.0f, 99.0f);
        return points;
    };
    struct Case
    {
        int path;
        std::int32_t length;
        std::int32_t copied;
    };
    // The number copied is the smaller of the path's and the array's length: the 6 points of the L
    // fill 3 elements of a short array, and the square's 4 leave the last 4 of 8 alone. Length 0
    // copies nothing and is not an error, unlike a null array.
    for (const Case c : {Case{square, 8, 4}, Case{1 - square, 8, 6}, Case{1 - square, 3, 3},
                         Case{square, 4, 4}, Case{square, 0, 0}})
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << " into " << c.length);
        scripting::Array* points = newPoints(c.length);
        ASSERT_EQ(managed->GetPath(c.path, points), c.copied);
        const ra::Vector2* data = scripting::ArrayData<ra::Vector2>(points);
        const Polygon2DPath& path = paths.GetPath(size_t(c.path));
        for (std::int32_t i = 0; i < c.length; ++i)
        {
            const Vector2f expected = i < c.copied ? path[size_t(i)] : Vector2f(99.0f, 99.0f);
            EXPECT_EQ(data[i].x, expected.x) << i;
            EXPECT_EQ(data[i].y, expected.y) << i;
        }
    }
    // The square's outline holds the box's corners, in whatever order the merge left them.
    scripting::Array* corners = newPoints(4);
    ASSERT_EQ(managed->GetPath(square, corners), 4);
    for (const Vector2f corner :
         {Vector2f(-0.5f, -0.5f), Vector2f(0.5f, -0.5f), Vector2f(0.5f, 0.5f), Vector2f(-0.5f, 0.5f)})
    {
        const ra::Vector2* data = scripting::ArrayData<ra::Vector2>(corners);
        EXPECT_TRUE(std::any_of(data, data + 4,
                                [&](const ra::Vector2& p) {
                                    return std::fabs(p.x - corner.x) < 1e-5f &&
                                           std::fabs(p.y - corner.y) < 1e-5f;
                                }))
            << corner.x << ", " << corner.y;
    }

    // The index is checked before the array; the message names it and the highest valid index.
    struct Refused
    {
        std::int32_t index;
        bool withArray;
        const char* exception;
        const char* message; // null: not compared
    };
    // Index 1000 comes with a null array, so both arguments are wrong, and the index has to be the
    // one named. With a valid index the null array is reported, as the parameter points.
    for (const Refused c :
         {Refused{-1, true, "System.ArgumentOutOfRangeException",
                  "Path index -1 is out of the range 0 to 1."},
          Refused{2, true, "System.ArgumentOutOfRangeException", "Path index 2 is out of the range 0 to 1."},
          Refused{1000, false, "System.ArgumentOutOfRangeException",
                  "Path index 1000 is out of the range 0 to 1."},
          Refused{square, false, "System.ArgumentNullException", nullptr}})
    {
        SCOPED_TRACE(c.index);
        const ScriptingExceptionPtr raised =
            CatchManaged([&] { (void)managed->GetPath(c.index, c.withArray ? newPoints(4) : nullptr); });
        EXPECT_EQ(ExceptionClassName(raised), c.exception);
        EXPECT_EQ(ExceptionParamName(raised), c.message != nullptr ? "index" : "points");
        if (c.message != nullptr)
        {
            EXPECT_NE(ExceptionMessage(raised).find(c.message), std::string::npos)
                << ExceptionMessage(raised);
        }
    }
    // Reached past the managed check, an index outside the paths copies nothing.
    scripting::Array* untouched = newPoints(4);
    // The internal call is made directly, without the managed method's range check. Index 2 is the
    // first past the two paths, and the native side has to refuse it by itself.
    EXPECT_EQ(
        ra::CompositeCollider2D::s_GetPath_Internal(managed, 2, scripting::AsArrayOf<ra::Vector2>(untouched)),
        0);
    EXPECT_EQ(scripting::ArrayData<ra::Vector2>(untouched)[0].x, 99.0f);

    // An array of other elements is refused, logged, and left alone.
    scripting::Array* hits = NewHits(2);
    LogCapture capture;
    // The index is valid here, so the element type is the only reason to refuse. The two sizes in
    // the message are the other way round from the raycast test: 36-byte records are offered where
    // 8-byte vectors are wanted.
    EXPECT_EQ(
        ra::CompositeCollider2D::s_GetPath_Internal(managed, square, scripting::AsArrayOf<ra::Vector2>(hits)),
        0);
    EXPECT_EQ(capture.Count("Cannot view a managed array of 36-byte elements as 8-byte elements"), 1u);
    EXPECT_TRUE(IsScribbled(scripting::ArrayData<RaycastHit2D>(hits)[0]));
}

TEST_F(Physics2DQueriesTest, DestroyedReceiversRaiseNullReference)
{
    BoxCollider2D* box = NewBox("Box", {0.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_NE(box, nullptr);
    auto* body = Add<Rigidbody2D>(box->GetGameObject(), "Rigidbody2D");
    ASSERT_NE(body, nullptr);
    // The managed objects are fetched while the native ones exist, since the lookup needs a live
    // native pointer. After the destruction they remain as receivers with nothing behind them.
    auto* managedBox = Managed<ra::BoxCollider2D>(box);
    auto* managedBody = Managed<ra::Rigidbody2D>(body);
    DestroyObjectImmediately(&box->GetGameObject(), true);
    // The calls differ in how they cross to native code: a plain getter, a method that takes a
    // vector, and getters that return one by reference. The body is covered along with the
    // collider, as both go with the game object.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)managedBox->get_density(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)managedBox->OverlapPoint(V2(0, 0)); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)managedBox->get_size(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { (void)managedBody->get_velocity(); })),
              "System.NullReferenceException");
}

bool IsPhysics2DModuleCall(const std::string& signature)
{
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The two colons end the class name, which keeps out a class whose name merely begins the same
    // way. A class missing from this list would have its calls left out of the count below.
    for (const char* prefix :
         {"RazezAraruz.Physics2D::", "RazezAraruz.Collider2D::", "RazezAraruz.BoxCollider2D::",
          "RazezAraruz.PolygonCollider2D::", "RazezAraruz.CompositeCollider2D::", "RazezAraruz.Rigidbody2D::",
          "RazezAraruz.PhysicsMaterial2D::"})
        if (signature.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST_F(Physics2DQueriesTest, EveryInternalCallResolvesUnderItsText)
{
    std::vector<std::string> declared;
    for (std::size_t i = 0; i < scripting::InternalCallDeclarationCount(); ++i)
    {
        const scripting::InternalCallDeclaration declaration = scripting::InternalCallDeclarationAt(i);
        if (!IsPhysics2DModuleCall(declaration.signature))
            continue;
        declared.push_back(declaration.signature);
        // The call's text must be known and must also agree with the type it is declared with.
        // Either alone could hide a mismatch that would otherwise surface only when the call is
        // made.
        EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << declaration.signature << " called as " << declaration.typeText();
    }
    // The signatures are matched letter by letter. Literals on adjacent lines join without a
    // space, so a break inside a name, as in System. and Single, changes nothing in the text.
    const char* const expected[] = {
        "RazezAraruz.Physics2D::get_queriesHitTriggers()",
        "RazezAraruz.Physics2D::Raycast_Internal_Injected(RazezAraruz.Vector2&,RazezAraruz.Vector2&,System."
        "Single,"
        "RazezAraruz.ContactFilter2D&,RazezAraruz.RaycastHit2D&)",
        "RazezAraruz.Physics2D::RaycastNonAlloc_Internal_Injected(RazezAraruz.Vector2&,RazezAraruz.Vector2&,"
        "System.Single,RazezAraruz.ContactFilter2D&,RazezAraruz.RaycastHit2D[])",
        "RazezAraruz.Physics2D::GetRayIntersectionAll_Internal_Injected(RazezAraruz.Vector3&,RazezAraruz."
        "Vector3&,"
        "System.Single,System.Int32)",
        "RazezAraruz.Physics2D::GetRayIntersectionNonAlloc_Internal_Injected(RazezAraruz.Vector3&,"
        "RazezAraruz.Vector3&,System.Single,System.Int32,RazezAraruz.RaycastHit2D[])",
        "RazezAraruz.Collider2D::get_density()",
        "RazezAraruz.Collider2D::set_density(System.Single)",
        "RazezAraruz.Collider2D::get_isTrigger()",
        "RazezAraruz.Collider2D::set_isTrigger(System.Boolean)",
        "RazezAraruz.Collider2D::get_usedByEffector()",
        "RazezAraruz.Collider2D::set_usedByEffector(System.Boolean)",
        "RazezAraruz.Collider2D::get_offset_Injected(RazezAraruz.Vector2&)",
        "RazezAraruz.Collider2D::set_offset_Injected(RazezAraruz.Vector2&)",
        "RazezAraruz.Collider2D::get_attachedRigidbody()",
        "RazezAraruz.Collider2D::get_sharedMaterial()",
        "RazezAraruz.Collider2D::set_sharedMaterial(RazezAraruz.PhysicsMaterial2D)",
        "RazezAraruz.Collider2D::OverlapPoint_Injected(RazezAraruz.Vector2&)",
        "RazezAraruz.BoxCollider2D::get_size_Injected(RazezAraruz.Vector2&)",
        "RazezAraruz.BoxCollider2D::set_size_Injected(RazezAraruz.Vector2&)",
        "RazezAraruz.PolygonCollider2D::get_points()",
        "RazezAraruz.PolygonCollider2D::set_points(RazezAraruz.Vector2[])",
        "RazezAraruz.PolygonCollider2D::get_pathCount()",
        "RazezAraruz.PolygonCollider2D::set_pathCount_Internal(System.Int32)",
        "RazezAraruz.PolygonCollider2D::GetPath_Internal(System.Int32)",
        "RazezAraruz.PolygonCollider2D::SetPath_Internal(System.Int32,RazezAraruz.Vector2[])",
        "RazezAraruz.CompositeCollider2D::get_pathCount()",
        "RazezAraruz.CompositeCollider2D::get_pointCount()",
        "RazezAraruz.CompositeCollider2D::GetPath_Internal(System.Int32,RazezAraruz.Vector2[])",
        "RazezAraruz.Rigidbody2D::get_velocity_Injected(RazezAraruz.Vector2&)",
        "RazezAraruz.Rigidbody2D::get_useAutoMass()",
        "RazezAraruz.Rigidbody2D::get_mass()",
        "RazezAraruz.PhysicsMaterial2D::Create_Internal(RazezAraruz.PhysicsMaterial2D,System.String)",
        "RazezAraruz.PhysicsMaterial2D::get_bounciness()",
        "RazezAraruz.PhysicsMaterial2D::set_bounciness(System.Single)",
        "RazezAraruz.PhysicsMaterial2D::get_friction()",
        "RazezAraruz.PhysicsMaterial2D::set_friction(System.Single)",
    };
    // The search finds a call that is missing or spelled otherwise, and the equal counts then rule
    // out an extra one. A call added to one of these classes therefore has to be listed above as
    // well.
    for (const char* text : expected)
        EXPECT_NE(std::find(declared.begin(), declared.end(), text), declared.end()) << text;
    EXPECT_EQ(declared.size(), std::size(expected)) << "no call beyond these";
}
} // namespace
} // namespace enginetests
