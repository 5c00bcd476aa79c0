// The 2D scene queries: a ray starting inside a collider, infinite distances, one hit per collider,
// the filter's normalisation and its layer, depth, angle and sensor rules, the 3D ray's depth order,
// point overlap in z order, bad input, the camera's 2D ray through the manager's interface, and the
// read-only any-hit 3D ray (against the listed intersections, and from several jobs at once).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
// kInf stands for an unbounded ray in the distance cases and an open depth bound in the filter
// cases. kNaN marks an input that cannot be measured at all.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Two unit boxes along x, 3 apart (centres at -1.5 and 1.5), one shape each.
class PairCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(PairCollider2D, Collider2D)
public:
    PairCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    // Both shapes are appended to out in one call, so the two boxes belong to one collider. Each
    // corner goes through matrix first, which leaves the polygons in the space that matrix maps
    // to, not in raw local units.
    bool CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>& out, const ColliderMatrix2D& matrix) override
    {
        for (float cx : {-1.5f, 1.5f})
        {
            // The corners run counter-clockwise from the lower left, as Box2D polygons expect;
            // SetFromPoints below takes them in this order.
            const Solver2D::b2Vector2 corners[4] = {
                matrix.Apply(cx - 0.5f, -0.5f), matrix.Apply(cx + 0.5f, -0.5f), matrix.Apply(cx + 0.5f, 0.5f),
                matrix.Apply(cx - 0.5f, 0.5f)};
            Solver2D::b2PolygonShape shape;
            shape.SetFromPoints(corners, 4);
            out.push_back(shape);
        }
        return true;
    }
};

IMPLEMENT_OBJECT_CLASS(PairCollider2D, 90154, "", kObjectClassNone)

ContactFilter NoFilter()
{
    return ContactFilter();
}
} // namespace

class Query2DTest : public Physics2DTest
{
protected:
    void RegisterTestClasses() override { ASSERT_TRUE(PairCollider2D::RegisterClass("Physics2D")); }

    // The default size of 2 x 2 puts each face 1 unit from the centre, which the expected numbers
    // rely on: a box at x = 10 is met at 9 by a ray from the origin. The z of position is the
    // depth that the depth filter and the 3D rays work with.
    BoxCollider2D* Box(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(2, 2))
    {
        Transform* t = MakeObject(name, position);
        return AddBox(*t, size);
    }
};

TEST_F(Query2DTest, AnEmptyWorldAnswersNothing)
{
    dynamic_array<RaycastHit2D> hits;
    dynamic_array<Collider2D*> colliders;
    EXPECT_EQ(PhysicsQuery2D::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 10, NoFilter(), 10, hits), 0);
    EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(0, 0), NoFilter(), nullptr, colliders), 0);
    EXPECT_EQ(PhysicsQuery2D::GetRayIntersectionAll(Vector3f(0, 0, -5), Vector3f(0, 0, 1), kInf, -1, hits),
              0);
}

TEST_F(Query2DTest, ARayStartingInsideReportsThatColliderOnceAtFractionZero)
{
    BoxCollider2D* inside = Box("inside", Vector3f(0, 0, 0));
    BoxCollider2D* ahead = Box("ahead", Vector3f(6, 0, 0));
    // The one scene is asked twice, and only the setting differs. With it on, the box around the
    // start is an extra first hit; with it off, just the box ahead is left.
    for (bool startIn : {true, false})
    {
        SCOPED_TRACE(startIn ? "start in colliders" : "not");
        settings->m_QueriesStartInColliders = startIn;
        dynamic_array<RaycastHit2D> hits;
        // The direction has length 2, yet the box ahead is expected at distance 5, so distances
        // are in world units and not in multiples of the direction. Its near face is at 6 - 1 = 5,
        // and 5 of 10 gives the fraction 0.5.
        ASSERT_EQ(PhysicsQuery2D::RaycastAll(Vector2f(0, 0), Vector2f(2, 0), 10, NoFilter(), 10, hits),
                  startIn ? 2 : 1);
        // The box ahead is the farthest hit in both passes, at index 1 or index 0, so taking the
        // last entry lets the same checks serve both.
        const RaycastHit2D& last = hits[hits.size() - 1];
        EXPECT_EQ(last.collider, ahead->GetInstanceID());
        EXPECT_NEAR(last.point.x, 5.0f, 1e-4f);
        EXPECT_NEAR(last.distance, 5.0f, 1e-4f);
        EXPECT_NEAR(last.fraction, 0.5f, 1e-5f);
        EXPECT_NEAR(last.normal.x, -1.0f, 1e-5f);
        if (startIn)
        {
            EXPECT_EQ(hits[0].collider, inside->GetInstanceID());
            EXPECT_EQ(hits[0].fraction, 0.0f);
            EXPECT_EQ(hits[0].distance, 0.0f);
            // A start inside has no face to take a normal from. The expected normal is the ray's
            // direction reversed, so (2, 0) gives (-1, 0).
            EXPECT_EQ(hits[0].normal.x, -1.0f);
            EXPECT_EQ(hits[0].normal.y, 0.0f);
        }
    }
}

TEST_F(Query2DTest, WithAnInfiniteDistanceTheFractionIsTheDistance)
{
    Box("wall", Vector3f(10, 0, 0));
    struct Case
    {
        float distance;
        float fraction;
    };
    // The wall's near face is at 9 in each case. A finite length divides it, as in 9 / 18 = 0.5,
    // while an infinite one would make the fraction 0, so there the plain distance 9 is expected
    // instead.
    for (const Case& c : {Case{kInf, 9.0f}, Case{18.0f, 0.5f}, Case{9.5f, 9.0f / 9.5f}})
    {
        SCOPED_TRACE(c.distance);
        RaycastHit2D hit;
        ASSERT_EQ(PhysicsQuery2D::Raycast(Vector2f(0, 0), Vector2f(3, 0), c.distance, NoFilter(), hit), 1);
        EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
        EXPECT_NEAR(hit.fraction, c.fraction, 1e-4f);
        EXPECT_NE(PhysicsQuery2D::GetHitGameObject(hit), nullptr);
    }
    RaycastHit2D miss;
    // A ray of 8.5 stops half a unit before the face at 9.
    EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f(0, 0), Vector2f(1, 0), 8.5f, NoFilter(), miss), 0);
}

TEST_F(Query2DTest, AColliderHitOnTwoShapesReportsOnlyTheNearer)
{
    Transform* t = MakeObject("pair", Vector3f(10, 0, 0));
    PairCollider2D* pair = Add<PairCollider2D>(*t);
    // The shape count is checked first because a collider with a single shape would also give one
    // hit, and the test would then prove nothing.
    ASSERT_EQ(pair->GetShapes().size(), 2u);
    for (float dx : {1.0f, -1.0f})
    {
        SCOPED_TRACE(dx);
        dynamic_array<RaycastHit2D> hits;
        // The shapes cover x from 8 to 9 and from 11 to 12. Going right from 0 the first face is
        // at 8, going left from 20 it is at 12, so the distance is 8 both ways.
        const Vector2f origin(dx > 0 ? 0.0f : 20.0f, 0.0f);
        // The ray is long enough to cross both shapes and there is room for 10 hits, so neither
        // limit can be what brings the count down to one.
        ASSERT_EQ(PhysicsQuery2D::RaycastAll(origin, Vector2f(dx, 0), 20, NoFilter(), 10, hits), 1);
        EXPECT_NEAR(hits[0].point.x, dx > 0 ? 8.0f : 12.0f, 1e-4f);
        EXPECT_NEAR(hits[0].distance, 8.0f, 1e-4f);
    }
}

TEST_F(Query2DTest, TheFilterIsNormalisedOnACopy)
{
    struct Case
    {
        float minDepth, maxDepth, minAngle, maxAngle;
        float wantMinDepth, wantMaxDepth, wantMinAngle, wantMaxAngle;
    };
    // Each row holds four inputs, then the four values wanted. Reversed bounds are swapped, so 5,
    // -5 becomes -5, 5. A depth bound that is not finite opens its own side: a minimum of
    // +infinity becomes -FLT_MAX, not FLT_MAX. Angles are clamped to 0 to 359.9999, so -4 gives 0
    // and 400 gives 359.9999, and a NaN angle falls back to the end of the range on its own side.
    const Case cases[] = {
        {-kInf, kInf, 10, 20, -FLT_MAX, FLT_MAX, 10, 20}, {5, -5, 30, 10, -5, 5, 10, 30},
        {kInf, 0, -4, kNaN, -FLT_MAX, 0, 0, 359.9999f},   {0, 0, kNaN, -1, 0, 0, 0, 0},
        {0, 0, 400, 500, 0, 0, 359.9999f, 359.9999f},
    };
    for (const Case& c : cases)
    {
        ContactFilter f;
        f.m_MinDepth = c.minDepth;
        f.m_MaxDepth = c.maxDepth;
        f.m_MinNormalAngle = c.minAngle;
        f.m_MaxNormalAngle = c.maxAngle;
        f.Normalise();
        // Depths are compared exactly, since the bounds wanted are either the inputs or FLT_MAX.
        // The angles are given a few units in the last place.
        EXPECT_EQ(f.m_MinDepth, c.wantMinDepth);
        EXPECT_EQ(f.m_MaxDepth, c.wantMaxDepth);
        EXPECT_FLOAT_EQ(f.m_MinNormalAngle, c.wantMinAngle);
        EXPECT_FLOAT_EQ(f.m_MaxNormalAngle, c.wantMaxAngle);
    }
}

TEST_F(Query2DTest, LayerDepthAndNormalAngleFiltersPickTheirColliders)
{
    // Both boxes lie on the ray along y = 0, near at depth 1 and far at depth 4, so with no filter
    // the ray meets both and any shorter list is the filter's work.
    BoxCollider2D* near = Box("near", Vector3f(5, 0, 1));
    BoxCollider2D* far = Box("far", Vector3f(10, 0, 4));
    ASSERT_TRUE(GameObjectSetLayer(far->GetGameObject(), 8));
    struct Case
    {
        const char* name;
        ContactFilter filter;
        std::vector<const Collider2D*> want;
    };
    ContactFilter layers;
    layers.m_UseLayerMask = 1;
    layers.m_LayerMask = 1 << 8;
    ContactFilter depth;
    depth.m_UseDepth = 1;
    depth.m_MinDepth = 0;
    depth.m_MaxDepth = 2;
    // The copy keeps the bounds 0 to 2 and changes just the flag, so this filter must pick exactly
    // what depth rejects. The same is done with notAngle below.
    ContactFilter outside = depth;
    outside.m_UseOutsideDepth = 1;
    ContactFilter angle; // the hits' normals point along -x: 180 degrees
    angle.m_UseNormalAngle = 1;
    angle.m_MinNormalAngle = 170;
    angle.m_MaxNormalAngle = 190;
    ContactFilter notAngle = angle;
    notAngle.m_UseOutsideNormalAngle = 1;
    const Case cases[] = {
        {"none", NoFilter(), {near, far}}, {"layer 8", layers, {far}},    {"depth 0-2", depth, {near}},
        {"outside 0-2", outside, {far}},   {"angle", angle, {near, far}}, {"outside angle", notAngle, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<RaycastHit2D> hits;
        // The assertion leaves the test on a wrong count, so the loop below cannot index past the
        // end of hits. The loop also checks the order, nearest first.
        ASSERT_EQ(PhysicsQuery2D::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 20, c.filter, 10, hits),
                  int32_t(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(hits[i].collider, c.want[i]->GetInstanceID());
    }
}

TEST_F(Query2DTest, ASensorIsHitOnlyWhenTheFilterAndTheSettingsBothAskForTriggers)
{
    BoxCollider2D* sensor = Box("sensor", Vector3f(5, 0, 0));
    sensor->SetIsTrigger(true);
    struct Case
    {
        bool useTriggers, queriesHitTriggers;
        int32_t want;
    };
    // All four combinations are listed, and only the one with both switches on expects a hit. With
    // either one off, the sensor is left out.
    for (const Case& c :
         {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}, Case{false, false, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.useTriggers << c.queriesHitTriggers);
        settings->m_QueriesHitTriggers = c.queriesHitTriggers;
        ContactFilter f;
        f.m_UseTriggers = c.useTriggers ? 1 : 0;
        dynamic_array<RaycastHit2D> hits;
        EXPECT_EQ(PhysicsQuery2D::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 20, f, 10, hits), c.want);
        dynamic_array<Collider2D*> found;
        // The point is the sensor's centre, so the overlap query is held to the same count as the
        // ray.
        EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(5, 0), f, nullptr, found), c.want);
    }
}

TEST_F(Query2DTest, TheThreeDRayListsCollidersInDepthOrderAndAFlatRayFindsNothing)
{
    // All three boxes cover the point (0, 0), and they are made in the depth order 1, 3, 2. A list
    // in creation order would therefore fail in either direction.
    const Collider2D* low = Box("low", Vector3f(0, 0, 1));
    const Collider2D* high = Box("high", Vector3f(0.5f, 0, 3));
    const Collider2D* middle = Box("middle", Vector3f(-0.5f, 0, 2));
    struct Case
    {
        Vector3f origin, direction;
        std::vector<const Collider2D*> want;
    };
    // In the third row the ray starts at depth 2.5 and goes down, so high at depth 3 is behind it
    // and is left out. In the last row the direction has no z part: the ray runs within the plane
    // of middle and still finds nothing.
    const Case cases[] = {
        {Vector3f(0, 0, 10), Vector3f(0, 0, -1), {high, middle, low}},
        {Vector3f(0, 0, -10), Vector3f(0, 0, 1), {low, middle, high}},
        {Vector3f(0, 0, 2.5f), Vector3f(0, 0, -1), {middle, low}},
        {Vector3f(-9, 0, 2), Vector3f(1, 0, 0), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.origin.z << " " << c.direction.z);
        dynamic_array<RaycastHit2D> hits;
        ASSERT_EQ(PhysicsQuery2D::GetRayIntersectionAll(c.origin, c.direction, kInf, -1, hits),
                  int32_t(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i)
        {
            EXPECT_EQ(hits[i].collider, c.want[i]->GetInstanceID());
            const float z = c.want[i]->GetTransformPtr()->GetPosition().z;
            EXPECT_NEAR(hits[i].distance, std::fabs(c.origin.z - z), 1e-4f);
            // The ray is infinite, so the fraction is the distance itself.
            EXPECT_NEAR(hits[i].fraction, hits[i].distance, 1e-4f);
        }
    }
    // With one slot for three possible hits, the slot must go to the collider nearest the ray's
    // start. From z = 10 that is high at depth 3, 7 units away, and 7 of 20 is the fraction.
    RaycastHit2D one[1];
    EXPECT_EQ(
        PhysicsQuery2D::GetRayIntersectionNonAlloc(Vector3f(0, 0, 10), Vector3f(0, 0, -1), 20, -1, one, 1),
        1);
    EXPECT_EQ(one[0].collider, high->GetInstanceID());
    EXPECT_NEAR(one[0].fraction, 7.0f / 20.0f, 1e-5f);
}

TEST_F(Query2DTest, CollidersOverlappingAPointComeInTheirTransformsZOrder)
{
    const Collider2D* a = Box("a", Vector3f(0, 0, 5));
    const Collider2D* b = Box("b", Vector3f(0.2f, 0, -1));
    const Collider2D* c = Box("c", Vector3f(-0.2f, 0, 2));
    Box("elsewhere", Vector3f(20, 0, 0));
    dynamic_array<Collider2D*> found;
    // The boxes are made at depths 5, -1 and 2, and the list is expected from the lowest z up: b,
    // c, a. The box at x = 20 must not appear.
    ASSERT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(0, 0), NoFilter(), nullptr, found), 3);
    EXPECT_EQ(found[0], b);
    EXPECT_EQ(found[1], c);
    EXPECT_EQ(found[2], a);
    dynamic_array<Collider2D*> without;
    // The third argument names a collider to leave out; dropping c leaves two of the three.
    EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(0, 0), NoFilter(), c, without), 2);
}

TEST_F(Query2DTest, BadInputsGiveNoHits)
{
    Box("box", Vector3f(0, 0, 0));
    // No ray here may count the box it starts in, until the setting is turned back on for the
    // zero-length case at the end.
    settings->m_QueriesStartInColliders = false;
    dynamic_array<RaycastHit2D> hits;
    RaycastHit2D buffer[4];
    dynamic_array<Collider2D*> found;
    EXPECT_EQ(PhysicsQuery2D::RaycastAll(Vector2f(kNaN, 0), Vector2f(1, 0), 10, NoFilter(), 4, hits), 0);
    EXPECT_EQ(PhysicsQuery2D::RaycastAll(Vector2f(-5, 0), Vector2f(kNaN, 0), 10, NoFilter(), 4, hits), 0);
    EXPECT_EQ(PhysicsQuery2D::RaycastAll(Vector2f(-5, 0), Vector2f(0, 0), 10, NoFilter(), 4, hits), 0);
    EXPECT_EQ(PhysicsQuery2D::RaycastAll(Vector2f(-5, 0), Vector2f(1, 0), kNaN, NoFilter(), 4, hits), 0);
    EXPECT_EQ(PhysicsQuery2D::RaycastAll(Vector2f(-5, 0), Vector2f(1, 0), 10, NoFilter(), -3, hits), 0);
    EXPECT_EQ(PhysicsQuery2D::RaycastNonAlloc(Vector2f(-5, 0), Vector2f(1, 0), 10, NoFilter(), buffer, -1),
              0);
    // The same ray with valid values and room for four does meet the box, whose face at -1 is 4
    // units from the start. That shows the zeros above come from the bad argument and not from a
    // ray that misses.
    EXPECT_EQ(PhysicsQuery2D::RaycastNonAlloc(Vector2f(-5, 0), Vector2f(1, 0), 10, NoFilter(), buffer, 4), 1);
    EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(kNaN, kNaN), NoFilter(), nullptr, found), 0);
    EXPECT_EQ(PhysicsQuery2D::GetRayIntersectionAll(Vector3f(0, 0, kNaN), Vector3f(0, 0, 1), 10, -1, hits),
              0);
    EXPECT_EQ(PhysicsQuery2D::GetRayIntersectionAll(Vector3f(0, 0, -5), Vector3f(0, 0, 0), 10, -1, hits), 0);
    // A zero-length ray from inside finds the collider that holds its start, and only with the
    // start-in-colliders rule.
    settings->m_QueriesStartInColliders = true;
    EXPECT_EQ(PhysicsQuery2D::RaycastAll(Vector2f(0, 0), Vector2f(0, 0), 10, NoFilter(), 4, hits), 1);
    // With a zero direction there is nothing to reverse, so the normal stays zero, unlike the
    // start-inside hit of a ray that has a direction.
    EXPECT_EQ(hits[0].normal.x, 0.0f);
}

// A segment whose length does not fit in a float cannot give finite distances: it finds nothing. One
// just short of that still meets the box, at a finite distance.
TEST_F(Query2DTest, ALineTooLongToMeasureFindsNothing)
{
    BoxCollider2D* box = Box("box", Vector3f(0, 0, 0));
    settings->m_QueriesStartInColliders = false;
    struct Case
    {
        float reach; // the line runs from (reach, 0.25) to (-reach, 0.25)
        int32_t hits;
    };
    // The line is twice reach long. For 1e19 the squared length is 4e38, beyond FLT_MAX at about
    // 3.4e38, and for FLT_MAX the difference of the end points already overflows. For 1e18 the
    // square is 4e36, which still fits, so the box is found.
    for (const Case c : {Case{1e30f, 0}, Case{FLT_MAX, 0}, Case{1e19f, 0}, Case{1e18f, 1}, Case{10.0f, 1}})
    {
        SCOPED_TRACE(c.reach);
        dynamic_array<RaycastHit2D> hits;
        ASSERT_EQ(PhysicsQuery2D::Linecast(Vector2f(c.reach, 0.25f), Vector2f(-c.reach, 0.25f), NoFilter(),
                                           nullptr, false, hits),
                  c.hits);
        for (const RaycastHit2D& hit : hits)
        {
            EXPECT_EQ(hit.collider, box->GetInstanceID());
            EXPECT_TRUE(std::isfinite(hit.distance)) << hit.distance;
            // The line runs towards -x and meets the face at x = 1, hence reach - 1. The tolerance
            // grows with reach because neighbouring floats near 1e18 are about 7e10 apart.
            EXPECT_NEAR(hit.distance, double(c.reach) - 1.0, double(c.reach) * 1e-6);
            EXPECT_EQ(hit.normal.x, 1.0f);
        }
    }
}

TEST_F(Query2DTest, TheCamerasTwoDRayReachesTheColliderThroughTheManagersInterface)
{
    BoxCollider2D* crate = Box("crate", Vector3f(3, 1, 0));
    ASSERT_TRUE(GameObjectSetLayer(crate->GetGameObject(), 4));
    IPhysics2D* physics = GetPhysicsManager2D();
    // The interface must lead to the same manager the fixture uses, or the calls through physics
    // would ask about another world.
    ASSERT_EQ(physics, static_cast<IPhysics2D*>(&Manager()));
    const Ray aimed(Vector3f(3, 1, -10), Vector3f(0, 0, 1));
    // The last argument is a bit mask of layers: the crate on layer 4 is found with bit 4 and
    // passed over with bit 5.
    EXPECT_EQ(physics->Raycast2DFirstGameObject(aimed, 100, 1u << 4), &crate->GetGameObject());
    EXPECT_EQ(physics->Raycast2DFirstGameObject(aimed, 100, 1u << 5), nullptr);
    EXPECT_EQ(physics->Raycast2DFirstGameObject(aimed, 5, 1u << 4), nullptr); // the plane is 10 away
    // The crate covers x from 2 to 4 and y from 0 to 2, so a ray through (9, 9) misses it even
    // with every layer allowed.
    EXPECT_EQ(physics->Raycast2DFirstGameObject(Ray(Vector3f(9, 9, -10), Vector3f(0, 0, 1)), 100, ~0u),
              nullptr);
    RaycastHit2D hit;
    ASSERT_TRUE(Manager().RaycastForMouse(aimed, 20, ~0u, hit));
    EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
    // The crate's plane is 10 from the ray's start, and 10 of 20 gives one half.
    EXPECT_NEAR(hit.fraction, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.point.x, 3.0f, 1e-5f);
}

namespace
{
struct AnyRayCase
{
    Vector3f origin, direction;
    float distance;
    int32_t layerMask;
};

// Rays through a small scene from both sides, obliquely, short and infinite, on masked layers, and
// the degenerate ones.
std::vector<AnyRayCase> AnyRayCases()
{
    std::vector<AnyRayCase> cases;
    const float distances[] = {kInf, 30.0f, 9.5f, 4.0f};
    // In turn: every layer, all but layer 4, only layer 4, and none. MakeScene puts one box on
    // layer 4 to tell these apart.
    const int32_t masks[] = {-1, ~(1 << 4), 1 << 4, 0};
    for (int ix = -4; ix <= 4; ++ix)
        for (int iy = -2; iy <= 2; ++iy)
            for (const float dz : {1.0f, -1.0f})
                for (const float slope : {0.0f, 0.15f, -0.3f})
                {
                    // The case's own index picks its distance and mask. The distance changes with
                    // each case and the mask with every fourth, so 16 cases in a row cover all 16
                    // pairs. Case 5, for example, gets 30 and the mask without layer 4.
                    const size_t k = cases.size();
                    // The start is always on the side the ray points away from, so the ray travels
                    // through the scene. The shortest length of 4 ends before any box's plane, as
                    // the closest are 6 away from z = -8 and 5 away from z = 8.
                    const Vector3f origin(float(ix) * 0.9f, float(iy) * 0.8f, dz > 0 ? -8.0f : 8.0f);
                    cases.push_back(
                        {origin, Vector3f(slope, slope * 0.5f, dz), distances[k % 4], masks[(k / 4) % 4]});
                }
    cases.push_back({Vector3f(0, 0, -8), Vector3f(1, 0, 0), kInf, -1});    // parallel to the planes
    cases.push_back({Vector3f(0, 0, -8), Vector3f(0, 0, 0), kInf, -1});    // no direction
    cases.push_back({Vector3f(kNaN, 0, -8), Vector3f(0, 0, 1), kInf, -1}); // no origin
    cases.push_back({Vector3f(0, 0, -8), Vector3f(0, 0, 1), kNaN, -1});    // no distance
    return cases;
}

// One job's share of the work. The pointers own nothing: the cases are shared and only read, while
// answers must be a buffer of at least count bytes that no other job writes. Both must stay alive
// until the jobs are done.
struct AnyRayJob
{
    const AnyRayCase* cases;
    uint8_t* answers;
    size_t count;
};

void AnswerAnyRays(void* userData, unsigned index)
{
    // userData is the whole array of jobs, and index picks the one this call works on.
    const AnyRayJob& job = static_cast<const AnyRayJob*>(userData)[index];
    for (size_t i = 0; i < job.count; ++i)
    {
        const AnyRayCase& c = job.cases[i];
        job.answers[i] =
            PhysicsQuery2D::RayIntersectsAny(c.origin, c.direction, c.distance, c.layerMask) ? 1 : 0;
    }
}
} // namespace

class AnyRay2DTest : public Query2DTest
{
protected:
    // Sets up boxes at several depths, one on a layer of its own, one trigger and one under a
    // parent, so that the rays of AnyRayCases meet each rule the two queries have to agree on.
    void MakeScene()
    {
        Box("near", Vector3f(0, 0, -2), Vector2f(2, 2));
        Box("far", Vector3f(1.5f, 0.5f, 3), Vector2f(1.5f, 3));
        BoxCollider2D* masked = Box("masked", Vector3f(-2.5f, 0, 0), Vector2f(1, 1));
        ASSERT_TRUE(GameObjectSetLayer(masked->GetGameObject(), 4));
        BoxCollider2D* trigger = Box("trigger", Vector3f(3, -1.2f, 1), Vector2f(1, 1));
        trigger->SetIsTrigger(true);
        // A box whose depth comes through a scaled, turned parent: world z = 1 + 2 x 1 = 3.
        Transform* holder = MakeObject("holder", Vector3f(-3, 1, 1), Vector3f(1, 1, 2));
        holder->SetRotation(Quaternionf(0, 0, 0.2588190f, 0.9659258f)); // 30 degrees about z
        Transform* child = MakeObject("child", Vector3f(0, 0, 0), Vector3f(1, 1, 1), holder);
        // The child is moved 1 along its parent's z axis. The parent's z scale of 2 doubles that
        // and its own z adds 1, so a query that took the local z for the depth would be wrong by
        // 2.
        child->SetLocalPosition(Vector3f(0, 0, 1));
        AddBox(*child, Vector2f(1.5f, 1.5f));
        ASSERT_NEAR(child->GetPosition().z, 3.0f, 1e-5f);
        // Brings the world up to date with the transforms set above before the tests start to ask.
        Manager().SyncTransformsIfAutoSync();
    }
    // The reference answer for the any-hit ray: the listing query finds at least one collider for
    // the same arguments.
    static bool Listed(const AnyRayCase& c)
    {
        dynamic_array<RaycastHit2D> hits;
        return PhysicsQuery2D::GetRayIntersectionAll(c.origin, c.direction, c.distance, c.layerMask, hits) >
               0;
    }
};

TEST_F(AnyRay2DTest, TheAnyHitRayAgreesWithTheListedIntersections)
{
    MakeScene();
    const std::vector<AnyRayCase> cases = AnyRayCases();
    // The scene holds a trigger, so both values of the setting are tried; the two queries must
    // treat it alike each time.
    for (const bool hitTriggers : {true, false})
    {
        settings->m_QueriesHitTriggers = hitTriggers;
        size_t hits = 0;
        for (const AnyRayCase& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << c.origin.x << "," << c.origin.y << "," << c.origin.z << " along " << c.direction.x
                         << "," << c.direction.y << "," << c.direction.z << " for " << c.distance << " mask "
                         << c.layerMask);
            const bool any = PhysicsQuery2D::RayIntersectsAny(c.origin, c.direction, c.distance, c.layerMask);
            EXPECT_EQ(any, Listed(c));
            hits += any ? 1 : 0;
        }
        // The table is worth something only when it holds both answers.
        EXPECT_GT(hits, 10u);
        // There are 274 cases, 270 from the loops and 4 degenerate ones, so at least 11 must hit
        // and at least 11 must miss.
        EXPECT_LT(hits, cases.size() - 10);
    }
    // Through the manager's interface, with a ray of any length.
    IPhysics2D* physics = GetPhysicsManager2D();
    ASSERT_NE(physics, nullptr);
    EXPECT_TRUE(physics->RayIntersects2DAny(Ray(Vector3f(0, 0, -8), Vector3f(0, 0, 1)), 100, ~0u));
    EXPECT_FALSE(physics->RayIntersects2DAny(Ray(Vector3f(0, 0, -8), Vector3f(0, 0, 1)), 5.5f, ~0u))
        << "the near plane is 6 away";
    // At y = 9 the ray passes above every box in the scene.
    EXPECT_FALSE(physics->RayIntersects2DAny(Ray(Vector3f(0, 9, -8), Vector3f(0, 0, 1)), 100, ~0u));
}

TEST_F(AnyRay2DTest, JobsAskingAtOnceGetTheMainThreadsAnswers)
{
    MakeScene();
    const std::vector<AnyRayCase> cases = AnyRayCases();
    std::vector<uint8_t> expected(cases.size());
    // The expected answers come from the listing query on this thread, before auto-sync is turned
    // off and any worker exists.
    for (size_t i = 0; i < cases.size(); ++i)
        expected[i] = Listed(cases[i]) ? 1 : 0;
    // The queries below must not sync: nothing may be pending, and no job may write to the world.
    Manager().SyncTransformsIfAutoSync();
    // The order matters: the sync above has to happen while there is just this thread, and only
    // then is auto-sync turned off so that the jobs' queries do not start one.
    Manager().SetAutoSyncTransforms(false);
    // There are fewer workers than jobs, and each job asks the full table, so the same rays are
    // asked many times over against one world.
    JobSystemCreateWithWorkers(2);
    constexpr unsigned kJobs = 8;
    // The buffers start at 2, which is neither answer, so an entry that a job never wrote fails
    // the comparison below. Each job has a vector of its own, and no two jobs write to the same
    // memory.
    std::vector<std::vector<uint8_t>> answers(kJobs, std::vector<uint8_t>(cases.size(), 2));
    AnyRayJob jobs[kJobs];
    for (unsigned j = 0; j < kJobs; ++j)
        jobs[j] = {cases.data(), answers[j].data(), cases.size()};
    JobFence fence;
    ScheduleJobForEach(fence, &AnswerAnyRays, jobs, kJobs, nullptr);
    // Waits for all the jobs. Until then jobs, cases and answers must not go away, and answers
    // must not be read.
    SyncFence(fence);
    JobSystemDestroy();
    // Auto-sync goes back on only after the workers are gone, so no query can be running on one
    // when syncing is allowed again.
    Manager().SetAutoSyncTransforms(true);
    for (unsigned j = 0; j < kJobs; ++j)
        EXPECT_EQ(answers[j], expected) << "job " << j;
}
