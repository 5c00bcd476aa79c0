// The scene's ray casts, sweeps and overlaps: filters, block and touch delivery, batches, start
// overlaps, triangle faces and what bad queries answer.

#include "External/PhysicsKit/tests/KitTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace PhysicsKitTests
{
namespace
{
// Records what the kit asks and answers by the shape's user data (a name).
class RecordingFilter : public KitQueryFilterCallback
{
public:
    // Logs the candidate's name before deciding, so a refused shape still counts in preFiltered.
    // The name is read straight from userData, so a shape that can reach this filter must have a C
    // string there. With refused left empty, every named shape gets answer.
    KitQueryHitType preFilter(const KitFilterData&, const KitShape* shape, const KitRigidActor*,
                              std::uint32_t&) override
    {
        const std::string name = static_cast<const char*>(shape->userData);
        preFiltered.push_back(name);
        return name == refused ? KitQueryHitType::kNone : answer;
    }
    // Records the distance first and judges second: a hit at distance 0, which is how a start
    // overlap shows up, stays in postDistances but is dropped with kNone. The cast needs a hit
    // that has a distance, so the overlap queries here leave kQueryPostfilter out of their flags.
    KitQueryHitType postFilter(const KitFilterData&, const KitActorShapeHit& hit) override
    {
        postDistances.push_back(static_cast<const KitLocationHit&>(hit).distance);
        return static_cast<const KitLocationHit&>(hit).distance > 0.0f ? answer : KitQueryHitType::kNone;
    }
    KitQueryHitType answer = KitQueryHitType::kBlock;
    std::string refused;
    std::vector<std::string> preFiltered;
    std::vector<float> postDistances;
};

// A callback that owns its touch buffer and logs how the query hands touches over: the size of
// each batch, the names in order of delivery, and how often the query was finished.
template <class Hit>
class BatchRecorder : public KitHitCallback<Hit>
{
public:
    // The base is built before storage exists, so it starts with no buffer and is pointed at
    // storage in the body. A copy would still point at the first object's storage, so hand these
    // on by reference. A negative stopAfter takes every batch; n ends the query at the nth.
    explicit BatchRecorder(std::uint32_t capacity, int stopAfter = -1)
        : KitHitCallback<Hit>(nullptr, 0), storage(capacity), batchesLeft(stopAfter)
    {
        this->touches = storage.data();
        this->maxNbTouches = capacity;
    }
    // The buffer is reused between batches, so what a test needs is copied out here. Returning
    // false asks the query to stop: with stopAfter 2 the counter goes 2 to 1 (go on), then 1 to 0
    // (stop), while a negative counter is never decremented.
    bool processTouches(const Hit* buffer, std::uint32_t count) override
    {
        batches.push_back(count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            seen.push_back(static_cast<const char*>(buffer[i].shape->userData));
        }
        return batchesLeft < 0 || --batchesLeft > 0;
    }
    void finalizeQuery() override { ++finalized; }
    std::vector<Hit> storage;
    int batchesLeft;
    std::vector<std::uint32_t> batches;
    std::vector<std::string> seen;
    int finalized = 0;
};

// Row indexes this array without a check, so a row holds at most five boxes. The literals live as
// long as the program, so userData pointers to them never dangle.
const char* const kNames[] = {"A", "B", "C", "D", "E"};

// Lets static and dynamic shapes in and runs both filter stages; tests copy it or pass it together
// with a RecordingFilter.
const KitQueryFilterData kFiltered{{}, kQueryStatic | kQueryDynamic | kQueryPrefilter | kQueryPostfilter};
} // namespace

class KitSceneQueryTest : public KitFixture
{
protected:
    // A row of static unit boxes at x = 2, 4, 6, ... named A, B, C...
    void Row(int count)
    {
        // Box i covers x from 2i + 1.5 to 2i + 2.5: A is 1.5 to 2.5, B 3.5 to 4.5, C 5.5 to 6.5,
        // with gaps of 1 between them. The distances expected in the tests below follow from these
        // faces.
        for (int i = 0; i < count; ++i)
        {
            KitRigidStatic* actor = physics->createRigidStatic(At(2.0f * float(i + 1), 0, 0));
            KitShape* shape = actor->createShape(KitGeometry::Box({0.5f, 0.5f, 0.5f}), *material);
            // userData is not const, hence the cast; the names are only read back through it.
            shape->userData = const_cast<char*>(kNames[i]);
            scene->addActor(*actor);
        }
    }

    // A 10 x 10 square at y = 0 made of two triangles. The order 0, 2, 1 gives the edges (10, 0,
    // 10) and (10, 0, 0), whose cross product is (0, 100, 0), so the front faces up. The caller
    // gets a reference and has to release it.
    KitTriangleMesh* Floor()
    {
        KitCooking* cooking = KitCreateCooking(kKitVersion, *foundation, KitCookingParams{});
        const KitVec3 points[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        const std::uint32_t triangles[] = {0, 2, 1, 0, 3, 2};
        KitTriangleMeshDesc desc;
        desc.points = {points, 4, sizeof(KitVec3)};
        // The stride steps over a whole triangle, that is three indices, not over one index.
        desc.triangles = {triangles, 2, 3 * sizeof(std::uint32_t)};
        KitTriangleMesh* mesh = cooking->createTriangleMesh(desc, *physics);
        // The cooking object is needed only to build the mesh, which goes on being used after this
        // release.
        cooking->release();
        return mesh;
    }
};

TEST_F(KitSceneQueryTest, RaycastKeepsTheClosestBlockAndAnyHitStopsAtTheFirst)
{
    Row(3);
    KitHitBuffer<KitRaycastHit> closest;
    // All three boxes lie on the ray; A wins with its near face at 2 - 0.5 = 1.5.
    ASSERT_TRUE(scene->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, closest, kHitPosition | kHitNormal, {}));
    ASSERT_TRUE(closest.hasBlock);
    EXPECT_STREQ(static_cast<const char*>(closest.block.shape->userData), "A");
    EXPECT_NEAR(closest.block.distance, 1.5f, 1e-4f);
    EXPECT_NEAR(closest.block.position.x, 1.5f, 1e-4f);
    EXPECT_NEAR(closest.block.normal.x, -1.0f, 1e-4f);
    // A box has no triangles to name, so the face index is the "none" value.
    EXPECT_EQ(closest.block.faceIndex, kNoFaceIndex);

    // Too short to reach the first box; pointing away.
    KitHitBuffer<KitRaycastHit> none;
    // The reach of 1.4 ends 0.1 before A's face at 1.5.
    EXPECT_FALSE(scene->raycast({0, 0, 0}, {1, 0, 0}, 1.4f, none, 0, {}));
    EXPECT_FALSE(scene->raycast({0, 0, 0}, {-1, 0, 0}, 100.0f, none, 0, {}));

    RecordingFilter filter;
    KitHitBuffer<KitRaycastHit> any;
    // Works on a copy, since kFiltered is shared by the other tests and must keep its flags.
    KitQueryFilterData anyHit = kFiltered;
    anyHit.flags |= kQueryAnyHit;
    ASSERT_TRUE(scene->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, any, 0, anyHit, &filter));
    // Three boxes are in the way, but the first one accepted as a block ends the query, so the
    // post-filter runs once. Which box that was is left open, because any-hit does not promise the
    // closest.
    EXPECT_EQ(filter.postDistances.size(), 1u);
}

TEST_F(KitSceneQueryTest, TinyCapsulesMetOnTheirAxisGiveFiniteHits)
{
    // A ray that meets a capsule of (nearly) no radius on its centre line has no surface normal
    // to speak of: the hit faces the ray instead of carrying NaN.
    const KitGeometry cases[] = {KitGeometry::Capsule(1e-30f, 1.0f), KitGeometry::Capsule(1e-30f, 1e-30f)};
    for (const KitGeometry& geometry : cases)
    {
        SCOPED_TRACE(geometry.halfHeight);
        KitRaycastHit hit;
        // The capsule's axis is X and the ray runs along Z through its centre, so the hit point
        // lies on the axis and the difference between the two, which would give the normal, is
        // about zero long.
        ASSERT_EQ(KitGeometryQuery::raycast({0, 0, 0}, {0, 0, 1}, 100.0f, geometry, At(0, 0, 5),
                                            kHitPosition | kHitNormal, 1, &hit),
                  1u);
        EXPECT_TRUE(std::isfinite(hit.normal.x) && std::isfinite(hit.normal.y) &&
                    std::isfinite(hit.normal.z));
        // The exact reverse of the ray direction (0, 0, 1), still of unit length.
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-6f);
        EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    }
}

TEST_F(KitSceneQueryTest, TouchesComeInFullBatchesThenTheRest)
{
    Row(5);
    RecordingFilter filter;
    // Touches do not end the ray, so all five boxes are delivered instead of only the nearest.
    filter.answer = KitQueryHitType::kTouch;
    struct Case
    {
        std::uint32_t capacity;
        int stopAfter;
        std::vector<std::uint32_t> batches;
    };
    // Five touches with room for 2 arrive as 2, 2 and a last 1. Room for exactly 5 gives one batch
    // with no empty one after it, and so does room for 8. With stopAfter 1 or 2 the query ends
    // after that many batches and the remaining touches are not delivered.
    const Case cases[] = {{2, -1, {2, 2, 1}}, {5, -1, {5}}, {8, -1, {5}}, {2, 1, {2}}, {2, 2, {2, 2}}};
    for (const Case& c : cases)
    {
        BatchRecorder<KitRaycastHit> hits(c.capacity, c.stopAfter);
        // The query answers true even when the callback cut it short, since touches were delivered
        // by then.
        EXPECT_TRUE(scene->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, hits, 0, kFiltered, &filter));
        EXPECT_EQ(hits.batches, c.batches) << "capacity " << c.capacity << " stop " << c.stopAfter;
        // The finishing call comes exactly once, whether the touches ran out or the callback
        // stopped them.
        EXPECT_EQ(hits.finalized, 1);
        EXPECT_FALSE(hits.hasBlock);
    }
    // Without a touch buffer touches are dropped.
    KitHitBuffer<KitRaycastHit> blockOnly;
    // Every box answers kTouch and there is nowhere to put a touch, so the query ends with no hit
    // at all and returns false.
    EXPECT_FALSE(scene->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, blockOnly, 0, kFiltered, &filter));
}

TEST_F(KitSceneQueryTest, PreFilterSeesEveryCandidateAndCanRefuseOne)
{
    Row(3);
    RecordingFilter filter;
    // A is the nearest box, so refusing it has to let the ray through to B behind it.
    filter.refused = "A";
    KitHitBuffer<KitRaycastHit> hit;
    ASSERT_TRUE(scene->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, hit, 0, kFiltered, &filter));
    EXPECT_STREQ(static_cast<const char*>(hit.block.shape->userData), "B");
    // All three names were asked about, the refused A among them. The post-filter then sees only B
    // and C: C is still put to it although B blocks nearer, so a query that skipped candidates
    // behind a block could change this count.
    EXPECT_EQ(filter.preFiltered.size(), 3u);
    EXPECT_EQ(filter.postDistances.size(), 2u);

    // Static shapes only with the static flag; query-only shapes take part, simulation-only not.
    KitHitBuffer<KitRaycastHit> dynamicOnly;
    // The row is made of static actors only, so with just the dynamic flag the ray meets nothing.
    EXPECT_FALSE(scene->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, dynamicOnly, 0, {{}, kQueryDynamic}));
    KitRigidDynamic* body = physics->createRigidDynamic(At(0, 5, 0));
    // The sphere sits squarely on the upward ray at y = 5, so only its flags, which name
    // simulation and nothing else, can keep it out of the query.
    KitShape* hidden = body->createShape(KitGeometry::Sphere(0.5f), *material, {}, kSimulationShape);
    hidden->userData = const_cast<char*>("hidden");
    scene->addActor(*body);
    KitHitBuffer<KitRaycastHit> up;
    EXPECT_FALSE(scene->raycast({0, 0, 0}, {0, 1, 0}, 100.0f, up, 0, {}));
}

TEST_F(KitSceneQueryTest, ARayFromInsideAConvexShapeHitsItAtZero)
{
    Row(2);
    RecordingFilter filter;
    filter.answer = KitQueryHitType::kTouch;
    BatchRecorder<KitRaycastHit> hits(8);
    // The origin x = 2.2 is inside A, which ends at 2.5.
    ASSERT_TRUE(scene->raycast({2.2f, 0.1f, 0}, {1, 0, 0}, 100.0f, hits, 0, kFiltered, &filter));
    // The post-filter saw A at 0 (and dropped it) and B further along.
    std::vector<float> seen = filter.postDistances;
    // Sorted because the order in which candidates reach the post-filter is not part of what is
    // checked.
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], 0.0f);
    // B's near face is at 4 - 0.5 = 3.5, which is 1.3 from the start at 2.2.
    EXPECT_NEAR(seen[1], 4.0f - 0.5f - 2.2f, 1e-4f);
    // A's hit at 0 was answered with kNone by the post-filter, so only B reaches the touch buffer.
    EXPECT_EQ(hits.seen, std::vector<std::string>{"B"});
}

TEST_F(KitSceneQueryTest, TriangleHitsNameTheirFaceFrontSideUnlessBothSides)
{
    KitTriangleMesh* mesh = Floor();
    ASSERT_NE(mesh, nullptr);
    KitRigidStatic* ground = physics->createRigidStatic(At(0, 0, 0));
    // Scaled by 2 in x and z, the floor reaches from -10 to 10, so probes at x = -7 or z = -6 hit
    // only if the scale is applied.
    KitShape* shape = ground->createShape(KitGeometry::Triangles(mesh, {2, 1, 2}), *material);
    shape->userData = const_cast<char*>("floor");
    scene->addActor(*ground);
    // Gives up the test's own reference. The checks below still read through mesh, which works
    // because the shape on the ground keeps it alive.
    mesh->release();

    struct Case
    {
        KitVec3 origin;
        KitVec3 direction;
        std::uint32_t flags;
        bool hit;
    };
    // The probes at (3, -6) and (-7, 2) fall on different sides of the square's diagonal and so
    // meet both triangles. From below, the same spot is a back face and counts only with
    // kHitMeshBothSides. The probe at x = 11 is just past the scaled edge at 10.
    const Case cases[] = {
        {{3, 4, -6}, {0, -1, 0}, 0, true},  {{-7, 4, 2}, {0, -1, 0}, 0, true},
        {{3, -4, -6}, {0, 1, 0}, 0, false}, {{3, -4, -6}, {0, 1, 0}, kHitMeshBothSides, true},
        {{11, 4, 0}, {0, -1, 0}, 0, false},
    };
    for (const Case& c : cases)
    {
        KitHitBuffer<KitRaycastHit> hit;
        EXPECT_EQ(scene->raycast(c.origin, c.direction, 10.0f, hit, c.flags | kHitUV, {}), c.hit)
            << c.origin.x << " " << c.origin.y << " " << c.origin.z;
        // A miss leaves no block to inspect, and the hasBlock test also keeps a failed expectation
        // above from reading an unset hit.
        if (!c.hit || !hit.hasBlock)
        {
            continue;
        }
        EXPECT_NEAR(hit.block.distance, 4.0f, 1e-4f);
        ASSERT_LT(hit.block.faceIndex, mesh->getNbTriangles());
        // The barycentrics rebuild the hit point from the named kit triangle (scaled by 2, 1, 2).
        const std::uint32_t* corner = mesh->getTriangles() + 3 * hit.block.faceIndex;
        const KitVec3* v = mesh->getVertices();
        // u weighs the second corner, v the third, and the first gets what is left. For the probe
        // at (3, -6), unscaled (1.5, -3), the corners (-5, -5), (5, 5), (5, -5) in that order give
        // w 0.35, u 0.2, v 0.45: x is -1.75 + 1 + 2.25 = 1.5.
        const float w = 1.0f - hit.block.u - hit.block.v;
        const float x =
            2.0f * (w * v[corner[0]].x + hit.block.u * v[corner[1]].x + hit.block.v * v[corner[2]].x);
        const float z =
            2.0f * (w * v[corner[0]].z + hit.block.u * v[corner[1]].z + hit.block.v * v[corner[2]].z);
        EXPECT_NEAR(x, c.origin.x, 1e-3f);
        EXPECT_NEAR(z, c.origin.z, 1e-3f);
        // Weights that are all non-negative put the point inside the named triangle; the small
        // slack is for rounding at an edge.
        EXPECT_GE(w, -1e-4f);
        EXPECT_GE(hit.block.u, -1e-4f);
        EXPECT_GE(hit.block.v, -1e-4f);
    }
}

TEST_F(KitSceneQueryTest, SweepsReportTheirFirstContactAndStartOverlapsAtZero)
{
    Row(3);
    RecordingFilter filter;
    filter.answer = KitQueryHitType::kTouch;
    struct Case
    {
        float startX;
        float distance;
        std::vector<float> distances; // the post-filter's, in candidate order
    };
    // The largest finite float is a legal reach and must give the same hits as 100, without
    // overflowing along the way.
    const float far = std::numeric_limits<float>::max();
    // The sphere's front is 0.5 ahead of its centre. From x = 0 it meets the faces at 1.5, 3.5 and
    // 5.5 after 1, 3 and 5, and a reach of 2 gets only the first. From x = 2 it starts inside A,
    // giving 0, then meets B after 3.5 - 2.5 = 1 and C after 3.
    const Case cases[] = {
        {0.0f, 100.0f, {1.0f, 3.0f, 5.0f}},
        {0.0f, far, {1.0f, 3.0f, 5.0f}},
        {0.0f, 2.0f, {1.0f}},
        {2.0f, 100.0f, {0.0f, 1.0f, 3.0f}},
    };
    for (const Case& c : cases)
    {
        // One filter serves every case, so the distances of the case before have to go first.
        filter.postDistances.clear();
        BatchRecorder<KitSweepHit> hits(8);
        scene->sweep(KitGeometry::Sphere(0.5f), At(c.startX, 0, 0), {1, 0, 0}, c.distance, hits,
                     kHitPosition | kHitNormal, kFiltered, &filter);
        std::vector<float> got = filter.postDistances;
        // Each case's expected list must be in ascending order, as it is compared with the sorted
        // distances.
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got.size(), c.distances.size()) << "start " << c.startX << " distance " << c.distance;
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR(got[i], c.distances[i], 2e-3f) << "start " << c.startX << " hit " << i;
        }
    }
    // A capsule along X swept down onto the boxes touches all three.
    filter.postDistances.clear();
    BatchRecorder<KitSweepHit> down(8);
    // With half height 3 and radius 0.25 around x = 4 the capsule spans 0.75 to 7.25, wider than
    // the row's 1.5 to 6.5. It meets all three tops after 3 - 0.5 - 0.25 = 2.25, so no hit is
    // dropped as a start overlap.
    EXPECT_TRUE(scene->sweep(KitGeometry::Capsule(0.25f, 3.0f), At(4, 3, 0), {0, -1, 0}, 10.0f, down, 0,
                             kFiltered, &filter));
    EXPECT_EQ(down.seen.size(), 3u);
}

TEST_F(KitSceneQueryTest, OverlapsCountShapesTheyTouchOrEnter)
{
    Row(3);
    struct Case
    {
        KitVec3 centre;
        float radius;
        std::vector<std::string> names;
    };
    // From x = 3 the faces of A (2.5) and B (3.5) are both 0.5 away: a radius of 0.6 reaches both,
    // 0.4 neither, and exactly 0.5 still counts. The names are listed alphabetically because the
    // result is sorted before comparing.
    const Case cases[] = {
        {{3, 0, 0}, 0.6f, {"A", "B"}},
        {{3, 0, 0}, 0.4f, {}},
        {{3, 0, 0}, 0.5f, {"A", "B"}}, // touching both faces exactly
        {{4, 0, 0}, 0.1f, {"B"}},      // inside
        {{4, 3, 0}, 10.0f, {"A", "B", "C"}},
    };
    RecordingFilter filter;
    filter.answer = KitQueryHitType::kTouch;
    for (const Case& c : cases)
    {
        BatchRecorder<KitOverlapHit> hits(8);
        // The return value has to agree with the delivery: true exactly when at least one touch is
        // expected.
        EXPECT_EQ(scene->overlap(KitGeometry::Sphere(c.radius), At(c.centre.x, c.centre.y, c.centre.z), hits,
                                 {{}, kQueryStatic | kQueryDynamic | kQueryPrefilter}, &filter),
                  !c.names.empty());
        std::vector<std::string> got = hits.seen;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.names) << "radius " << c.radius;
    }
}

TEST_F(KitSceneQueryTest, BadQueriesAnswerNothingAndLeaveTheCallbackAlone)
{
    Row(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    BatchRecorder<KitRaycastHit> rays(4);
    EXPECT_FALSE(scene->raycast({nan, 0, 0}, {1, 0, 0}, 10.0f, rays, 0, {}));
    EXPECT_FALSE(scene->raycast({0, 0, 0}, {inf, 0, 0}, 10.0f, rays, 0, {}));
    EXPECT_FALSE(scene->raycast({0, 0, 0}, {1, 0, 0}, -1.0f, rays, 0, {}));
    EXPECT_FALSE(scene->raycast({0, 0, 0}, {1, 0, 0}, nan, rays, 0, {}));
    // A refused query does not even make the finishing call, which sets it apart from a query that
    // ran and found nothing.
    EXPECT_EQ(rays.finalized, 0);
    BatchRecorder<KitSweepHit> sweeps(4);
    EXPECT_FALSE(scene->sweep(KitGeometry::Sphere(-1.0f), At(0, 0, 0), {1, 0, 0}, 10.0f, sweeps, 0, {}));
    // A plane is refused as the moving shape of a sweep.
    EXPECT_FALSE(scene->sweep(KitGeometry::Plane(), At(0, 0, 0), {1, 0, 0}, 10.0f, sweeps, 0, {}));
    EXPECT_FALSE(scene->sweep(KitGeometry::Sphere(1.0f), At(0, 0, 0), {1, 0, 0}, nan, sweeps, 0, {}));
    BatchRecorder<KitOverlapHit> overlaps(4);
    EXPECT_FALSE(scene->overlap(KitGeometry::Sphere(nan), At(0, 0, 0), overlaps, {}));
    EXPECT_FALSE(scene->overlap(KitGeometry::Sphere(1.0f), At(nan, 0, 0), overlaps, {}));
    EXPECT_EQ(sweeps.finalized + overlaps.finalized, 0);
    // An empty scene answers nothing and still finishes the query.
    Stop();
    // Restarting the fixture leaves a scene without the box from Row.
    Start(1);
    BatchRecorder<KitRaycastHit> empty(4);
    // Infinity is accepted as a reach, unlike NaN or a negative value, so this query runs and is
    // finished.
    EXPECT_FALSE(scene->raycast({0, 0, 0}, {1, 0, 0}, inf, empty, 0, {}));
    EXPECT_EQ(empty.finalized, 1);
}

} // namespace PhysicsKitTests

namespace PhysicsKitTests
{
TEST_F(KitSceneQueryTest, RaysMeetTurnedBoxesSpheresAndCapsulesOnTheirSurface)
{
    // About 0.7071, used both for the half diagonal of a unit box's cross-section and for the
    // components of a normal turned by 45 degrees.
    const float s = std::sqrt(0.5f);
    KitTransform turned = At(0, 0, 0);
    // A quaternion takes half the angle, so 0.3926991 is an eighth of pi for a turn of a quarter
    // of pi.
    turned.q = {0.0f, std::sin(0.3926991f), 0.0f, std::cos(0.3926991f)}; // 45 degrees about Y
    struct Case
    {
        KitGeometry geometry;
        KitTransform pose;
        KitVec3 origin;
        float distance;
        KitVec3 normal;
    };
    // The turned box shows the ray a vertical edge at 5 - 0.7071 = 4.2929. The second ray passes
    // just inside the half sizes 1 and 2, so mixing up the axes would miss. The sphere is met at
    // height 0.5, where x is -sqrt(1 - 0.25). The capsule's tip is at half height plus radius,
    // 1.5, leaving 3.5.
    const Case cases[] = {
        {KitGeometry::Box({0.5f, 0.5f, 0.5f}), turned, {-5, 0, 0}, 5.0f - s, {-s, 0, s}},
        {KitGeometry::Box({0.5f, 1.0f, 2.0f}), At(0, 0, 0), {-5, 0.9f, 1.9f}, 4.5f, {-1, 0, 0}},
        {KitGeometry::Sphere(1.0f),
         At(0, 0, 0),
         {-5, 0.5f, 0},
         5.0f - std::sqrt(0.75f),
         {-std::sqrt(0.75f), 0.5f, 0}},
        {KitGeometry::Capsule(0.5f, 1.0f), At(0, 0, 0), {-5, 0, 0}, 3.5f, {-1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh scene, as the shapes all sit at the origin and would hide one
        // another.
        Stop();
        Start(1);
        KitRigidStatic* actor = physics->createRigidStatic(c.pose);
        actor->createShape(c.geometry, *material);
        scene->addActor(*actor);
        KitHitBuffer<KitRaycastHit> hit;
        ASSERT_TRUE(scene->raycast(c.origin, {1, 0, 0}, 20.0f, hit, 0, {})) << int(c.geometry.type);
        EXPECT_NEAR(hit.block.distance, c.distance, 1e-3f) << int(c.geometry.type);
        EXPECT_NEAR(hit.block.normal.x, c.normal.x, 1e-3f) << int(c.geometry.type);
        EXPECT_NEAR(hit.block.normal.y, c.normal.y, 1e-3f) << int(c.geometry.type);
        // On the turned box's edge two faces meet whose normals differ only in the sign of z, and
        // either is a fair answer.
        EXPECT_NEAR(std::fabs(hit.block.normal.z), std::fabs(c.normal.z), 1e-3f) << int(c.geometry.type);
        // Too short by a little: nothing.
        KitHitBuffer<KitRaycastHit> shortRay;
        EXPECT_FALSE(scene->raycast(c.origin, {1, 0, 0}, c.distance - 0.01f, shortRay, 0, {}));
    }
}
} // namespace PhysicsKitTests

namespace PhysicsKitTests
{
// Queries only read the scene: threads querying at once get what one thread gets.
TEST_F(KitSceneQueryTest, ThreadsQueryingAtOnceGetTheSameAnswers)
{
    Row(5);
    KitTriangleMesh* mesh = Floor();
    ASSERT_NE(mesh, nullptr);
    // The floor lies at y = -2, under the row, and is not scaled, so it ends at x = 5. Its shape
    // has no name in userData, so no recording filter may be asked about it.
    KitRigidStatic* ground = physics->createRigidStatic(At(0, -2, 0));
    ground->createShape(KitGeometry::Triangles(mesh), *material);
    scene->addActor(*ground);
    mesh->release();

    struct Answer
    {
        // A distance is never negative, so -1 marks a miss and cannot be mistaken for a hit.
        float ray = -1.0f;
        float sweep = -1.0f;
        std::uint32_t overlaps = 0;
        // Compares floats exactly on purpose: the same query on the same scene should repeat bit
        // for bit, whichever thread asks.
        bool operator==(const Answer& other) const
        {
            return ray == other.ray && sweep == other.sweep && overlaps == other.overlaps;
        }
    };
    // Every buffer, recorder and filter is local to the call, so threads running this together
    // share only the scene. x goes from -1 to 10 and then repeats, covering boxes, gaps and, at 7
    // and 9, places where the ray misses both row and floor.
    auto ask = [&](int i)
    {
        Answer answer;
        const float x = float(i % 12) - 1.0f;
        KitHitBuffer<KitRaycastHit> ray;
        if (scene->raycast({x, 3, 0.1f}, {0, -1, 0}, 10.0f, ray, 0, {}))
            answer.ray = ray.block.distance;
        KitHitBuffer<KitSweepHit> sweep;
        if (scene->sweep(KitGeometry::Sphere(0.3f), At(x, 3, 0), {0, -1, 0}, 10.0f, sweep, 0, {}))
            answer.sweep = sweep.block.distance;
        BatchRecorder<KitOverlapHit> overlaps(8);
        RecordingFilter touch;
        touch.answer = KitQueryHitType::kTouch;
        // The sphere reaches down to y = -1.2 and stays clear of the unnamed floor at -2. At x = 3
        // it touches the boxes on both sides, whose faces are 0.5 away; at x = 4 it touches only
        // B.
        scene->overlap(KitGeometry::Sphere(1.2f), At(x, 0, 0), overlaps, {{}, kQueryStatic | kQueryPrefilter},
                       &touch);
        answer.overlaps = std::uint32_t(overlaps.seen.size());
        return answer;
    };
    constexpr int kQueries = 120;
    std::vector<Answer> expected;
    // The reference answers are taken on this thread alone, before any other thread starts.
    for (int i = 0; i < kQueries; ++i)
        expected.push_back(ask(i));
    // Both boxes and the floor are met, and some spheres touch two boxes.
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const Answer& a) { return a.ray == 2.5f; }));
    // From y = 3 a box top at 0.5 is 2.5 away and the floor at -2 is 5 away. These checks make
    // sure the comparison below is not between lists of misses.
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const Answer& a) { return a.ray == 5.0f; }));
    EXPECT_TRUE(
        std::any_of(expected.begin(), expected.end(), [](const Answer& a) { return a.overlaps == 2; }));
    // Sized before the threads start and never resized, so the references they hold stay valid.
    // Each thread appends to its own list, which needs no lock.
    std::vector<std::vector<Answer>> got(4);
    std::vector<std::thread> threads;
    for (std::vector<Answer>& answers : got)
        threads.emplace_back(
            [&answers, &ask]
            {
                for (int i = 0; i < kQueries; ++i)
                    answers.push_back(ask(i));
            });
    // The lists may be read only once every thread has been joined.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<Answer>& answers : got)
        EXPECT_TRUE(answers == expected);
    EXPECT_TRUE(errors.take().empty());
}
} // namespace PhysicsKitTests

namespace PhysicsKitTests
{
TEST_F(KitSceneQueryTest, OneGeometryRayCastsMeetEachKindOnItsSurfaceAndNameMeshFaces)
{
    const float s = std::sqrt(0.5f);
    KitTransform turned = At(0, 0, 5);
    // A turn of 90 degrees about Y, which lays a shape's local X axis along the ray's Z axis.
    turned.q = {0, s, 0, s};
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        KitGeometry geometry;
        KitTransform pose;
        KitVec3 origin;
        KitVec3 direction;
        float maxDistance;
        std::uint32_t maxHits;
        std::uint32_t hits;
        float distance;
        KitVec3 normal;
    };
    // After the name come geometry, pose, origin, direction, reach, room for hits, then the
    // expected count, distance and normal. The turned box has its half size 2 along Z, so its face
    // is at 3, 4 from the origin at -1. A start inside gives distance 0 and a normal against the
    // ray. The edge-on ray runs exactly in the plane of the box's lower face and still hits. For
    // the far sphere, floats near 1e8 are 8 apart, so 1e8 - 0.5 rounds to 1e8.
    const Case cases[] = {
        {"box", KitGeometry::Box({1, 1, 1}), At(0, 0, 5), {0, 0, 0}, {0, 0, 1}, 10, 1, 1, 4, {0, 0, -1}},
        {"box out of reach",
         KitGeometry::Box({1, 1, 1}),
         At(0, 0, 5),
         {0, 0, 0},
         {0, 0, 1},
         3.5f,
         1,
         0,
         0,
         {}},
        {"box beside the ray",
         KitGeometry::Box({1, 1, 1}),
         At(0, 0, 5),
         {0, 0, 0},
         {0, 1, 0},
         100,
         1,
         0,
         0,
         {}},
        {"box, infinite reach",
         KitGeometry::Box({1, 1, 1}),
         At(0, 0, 5),
         {0, 0, 0},
         {0, 0, 1},
         infinity,
         1,
         1,
         4,
         {0, 0, -1}},
        {"from inside a box",
         KitGeometry::Box({1, 1, 1}),
         At(0, 0, 5),
         {0, 0.5f, 5},
         {0, 0, 1},
         10,
         1,
         1,
         0,
         {0, 0, -1}},
        {"turned box", KitGeometry::Box({2, 1, 1}), turned, {0, 0, -1}, {0, 0, 1}, 10, 1, 1, 4, {0, 0, -1}},
        {"box edge on",
         KitGeometry::Box({1, 1, 1}),
         At(0, 1, 5),
         {0, 0, 0},
         {0, 0, 1},
         10,
         1,
         1,
         4,
         {0, 0, -1}},
        {"sphere", KitGeometry::Sphere(1), At(0, 0, 5), {0, 0, 0}, {0, 0, 1}, 10, 1, 1, 4, {0, 0, -1}},
        // So far away that r * r is below the float spacing of the squared distance: the radius and a unit
        // normal are kept.
        {"far sphere",
         KitGeometry::Sphere(0.5f),
         At(0, 0, 0),
         {-1.0e8f, 0, 0},
         {1, 0, 0},
         infinity,
         1,
         1,
         1.0e8f,
         {-1, 0, 0}},
        {"capsule side",
         KitGeometry::Capsule(0.5f, 1),
         At(0, 0, 5),
         {0, 0, 0},
         {0, 0, 1},
         10,
         1,
         1,
         4.5f,
         {0, 0, -1}},
        {"capsule end",
         KitGeometry::Capsule(0.5f, 1),
         At(5, 0, 0),
         {0, 0, 0},
         {1, 0, 0},
         10,
         1,
         1,
         3.5f,
         {-1, 0, 0}},
        {"no room for a hit",
         KitGeometry::Box({1, 1, 1}),
         At(0, 0, 5),
         {0, 0, 0},
         {0, 0, 1},
         10,
         0,
         0,
         0,
         {}},
        {"NaN direction", KitGeometry::Box({1, 1, 1}), At(0, 0, 5), {0, 0, 0}, {0, nan, 1}, 10, 1, 0, 0, {}},
        {"negative reach", KitGeometry::Box({1, 1, 1}), At(0, 0, 5), {0, 0, 0}, {0, 0, 1}, -1, 1, 0, 0, {}},
        {"NaN reach", KitGeometry::Box({1, 1, 1}), At(0, 0, 5), {0, 0, 0}, {0, 0, 1}, nan, 1, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        KitRaycastHit hits[2];
        // A marker no query would produce: if it changes, the call wrote past the single hit it
        // was allowed.
        hits[1].distance = -7.0f;
        const std::uint32_t flags = kHitPosition | kHitNormal | kHitDistance | kHitUV;
        ASSERT_EQ(KitGeometryQuery::raycast(c.origin, c.direction, c.maxDistance, c.geometry, c.pose, flags,
                                            c.maxHits, hits),
                  c.hits)
            << c.name;
        EXPECT_EQ(hits[1].distance, -7.0f) << c.name << ": one hit at most";
        if (c.hits == 0)
        {
            continue;
        }
        EXPECT_NEAR(hits[0].distance, c.distance, 2e-3f) << c.name;
        EXPECT_NEAR(hits[0].normal.x, c.normal.x, 2e-3f) << c.name;
        EXPECT_NEAR(hits[0].normal.y, c.normal.y, 2e-3f) << c.name;
        EXPECT_NEAR(hits[0].normal.z, c.normal.z, 2e-3f) << c.name;
        // The position has to lie on the ray at the reported distance, so the two results are
        // checked against each other.
        EXPECT_NEAR(hits[0].position.z, c.origin.z + c.direction.z * c.distance, 2e-3f) << c.name;
        EXPECT_NEAR(hits[0].position.x, c.origin.x + c.direction.x * c.distance, 2e-3f) << c.name;
        EXPECT_EQ(hits[0].faceIndex, kNoFaceIndex) << c.name;
    }

    // The far sphere through the scene's ray cast as well.
    KitRigidStatic* ball = physics->createRigidStatic(At(0, 0, 0));
    ball->createShape(KitGeometry::Sphere(0.5f), *material);
    scene->addActor(*ball);
    KitHitBuffer<KitRaycastHit> far;
    // Closer than in the table, so the radius can show in the distance: floats near 10000 are
    // about 0.001 apart, which resolves 10000 - 0.5 within the tolerance.
    ASSERT_TRUE(scene->raycast({-1.0e4f, 0, 0}, {1, 0, 0}, infinity, far, 0, {}));
    ASSERT_TRUE(far.hasBlock);
    EXPECT_NEAR(far.block.normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(far.block.normal.y, 0.0f, 1e-6f);
    EXPECT_NEAR(far.block.distance, 9999.5f, 2e-3f);

    // A triangle mesh (scaled 2, 1, 2): its front face from above, its back only with both sides.
    KitTriangleMesh* mesh = Floor();
    ASSERT_NE(mesh, nullptr);
    // No shape is made from this geometry, so the test's own reference must keep the mesh alive
    // until the loop below is done.
    const KitGeometry floor = KitGeometry::Triangles(mesh, {2, 1, 2});
    struct MeshCase
    {
        KitVec3 origin;
        KitVec3 direction;
        std::uint32_t flags;
        std::uint32_t hits;
    };
    const MeshCase meshCases[] = {
        {{3, 4, -6}, {0, -1, 0}, 0, 1}, {{-7, 4, 2}, {0, -1, 0}, 0, 1},
        {{3, -4, -6}, {0, 1, 0}, 0, 0}, {{3, -4, -6}, {0, 1, 0}, kHitMeshBothSides, 1},
        {{11, 4, 0}, {0, -1, 0}, 0, 0},
    };
    for (const MeshCase& c : meshCases)
    {
        KitRaycastHit hit;
        const std::uint32_t count = KitGeometryQuery::raycast(c.origin, c.direction, 10, floor, At(0, 0, 0),
                                                              c.flags | kHitUV, 1, &hit);
        EXPECT_EQ(count, c.hits) << c.origin.x << " " << c.origin.y << " " << c.origin.z;
        if (count == 0 || c.hits == 0)
        {
            continue;
        }
        EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
        // A back face hit from below reports its normal turned towards the ray: going up gives -1,
        // going down gives +1.
        EXPECT_NEAR(hit.normal.y, c.direction.y > 0 ? -1.0f : 1.0f, 1e-4f) << "facing the ray";
        EXPECT_LT(hit.faceIndex, mesh->getNbTriangles());
        // The expectation above records a failure but carries on, so this check keeps a bad index
        // from reading past the mesh's arrays.
        if (hit.faceIndex >= mesh->getNbTriangles())
        {
            continue;
        }
        const std::uint32_t* corner = mesh->getTriangles() + 3 * hit.faceIndex;
        const KitVec3* v = mesh->getVertices();
        const float w = 1.0f - hit.u - hit.v;
        EXPECT_NEAR(2.0f * (w * v[corner[0]].x + hit.u * v[corner[1]].x + hit.v * v[corner[2]].x), c.origin.x,
                    1e-3f);
        EXPECT_NEAR(2.0f * (w * v[corner[0]].z + hit.u * v[corner[1]].z + hit.v * v[corner[2]].z), c.origin.z,
                    1e-3f);
    }
    mesh->release();

    // An invalid geometry is reported as an invalid parameter and answers nothing.
    KitRaycastHit none;
    // Discards whatever the queries above reported, so that exactly one report can be expected
    // from the next call.
    errors.take();
    EXPECT_EQ(KitGeometryQuery::raycast({0, 0, 0}, {0, 0, 1}, 10, KitGeometry::Box({-1, 1, 1}), At(0, 0, 5),
                                        0, 1, &none),
              0u);
    const std::vector<ReportedError> reported = errors.take();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, KitErrorCode::kInvalidParameter);
}
} // namespace PhysicsKitTests

namespace PhysicsKitTests
{
TEST_F(KitSceneQueryTest, DirectionsThatAreNotUnitLengthAreRefusedWithAReport)
{
    // A slab in the way of every direction below, so that a query let through hits it.
    const KitGeometry slab = KitGeometry::Box({15, 15, 5});
    KitRigidStatic* actor = physics->createRigidStatic(At(0, 0, 0));
    actor->createShape(slab, *material);
    scene->addActor(*actor);
    struct Case
    {
        KitVec3 direction;
        bool unit;
    };
    // Squares of 1e-30 underflow to 0 in float, so the third direction measures as zero length.
    // (0, 0.6, 0.6) is about 0.85 long. The last cases bracket the tolerance: 0.999 is refused and
    // 0.99999 passes. Along (0, 0.6, 0.8) the slab's face at z = -5 is reached after 15 / 0.8 =
    // 18.75, at y = 11.25, still within its half size of 15.
    const Case cases[] = {
        {{0, 0, 0}, false},       {{0, 0, 2}, false},       {{0, 1e-30f, 1e-30f}, false},
        {{0, 0.6f, 0.6f}, false}, {{0, 0, 0.999f}, false},  {{0, 0.6f, 0.8f}, true},
        {{0, 0, 1}, true},        {{0, 0, 0.99999f}, true},
    };
    for (const Case& c : cases)
    {
        const std::string where = std::to_string(c.direction.x) + " " + std::to_string(c.direction.y) + " " +
                                  std::to_string(c.direction.z);
        // Empties the log for each case, so the count below belongs to this direction alone.
        errors.take();
        KitHitBuffer<KitRaycastHit> ray;
        // A unit direction must really hit the slab, and a refused one must yield nothing, so one
        // comparison covers both.
        EXPECT_EQ(scene->raycast({0, 0, -20}, c.direction, 100.0f, ray, 0, {}) && ray.hasBlock, c.unit)
            << where;
        KitHitBuffer<KitSweepHit> sweep;
        EXPECT_EQ(scene->sweep(KitGeometry::Sphere(0.5f), At(0, 0, -20), c.direction, 100.0f, sweep, 0, {}) &&
                      sweep.hasBlock,
                  c.unit)
            << where;
        KitRaycastHit one;
        EXPECT_EQ(KitGeometryQuery::raycast({0, 0, -20}, c.direction, 100.0f, slab, At(0, 0, 0), 0, 1, &one),
                  c.unit ? 1u : 0u)
            << where;
        KitQueryHit swept;
        // The moving sphere and its pose come first, then the slab it is swept against.
        EXPECT_EQ(KitGeometryQuery::sweep(c.direction, 100.0f, KitGeometry::Sphere(0.5f), At(0, 0, -20), slab,
                                          At(0, 0, 0), swept),
                  c.unit)
            << where;
        const std::vector<ReportedError> reported = errors.take();
        // Each of the four queries above reports a refused direction once for itself; a unit
        // direction leaves the log empty.
        EXPECT_EQ(reported.size(), c.unit ? 0u : 4u) << where;
        for (const ReportedError& e : reported)
            EXPECT_EQ(e.code, KitErrorCode::kInvalidParameter) << where << ": " << e.message;
    }
}
} // namespace PhysicsKitTests
