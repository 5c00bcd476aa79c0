// Contacts: the pair-kind table, the manifold route of each class, refresh with impulse carry-over
// and listener calls, sensors, held-disabled contacts, material mixing and the wake on release.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Modules/Physics2D/Solver/CapsuleShape.h"
#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/Manifolds.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

using namespace Solver2D;

namespace
{
// Each test places two body shapes, makes a contact from them, refreshes it and checks the
// manifold, flags, listener calls or wake state that result. Making a contact picks the pair's
// class, may swap the two sides and fixes radii and mixed materials; the manifold and the touching
// state appear only with a refresh. Expected manifolds come from calling the manifold routines
// directly on the same geometry and poses. Contacts take their memory from the fixture's block
// allocator and must be released to that same allocator.
float Offset()
{
    return GetSolverSettings().contactOffset;
}

b2PolygonShape Box(float hx, float hy)
{
    b2PolygonShape p;
    const b2Vector2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    p.SetFromPoints(corners, 4);
    return p;
}

// A body with one body shape over the given geometry.
struct Side
{
    b2RigidBody body;
    b2BodyShape shape;

    // The shape keeps pointers to this object's own body and to the caller's geometry. A Side must
    // therefore not be copied or moved, as the copy's shape would still point at the old body, and
    // the geometry must outlive it. The body is not set awake here, which the wake checks depend
    // on.
    Side(b2Shape& geometry, b2Vector2 position, b2RigidBodyType type = kDynamicBody)
    {
        body.type = type;
        body.pose.position = position;
        shape.body = &body;
        shape.shape = &geometry;
        shape.friction = 0.5f;
    }
};

// Writes all three callbacks into one list, so a test can compare their order across kinds and not
// just their number.
struct RecordingListener : b2ContactListener
{
    std::vector<std::string> calls;
    void OnContactBegin(b2Contact&) override { calls.push_back("begin"); }
    void OnContactEnd(b2Contact&) override { calls.push_back("end"); }
    void OnPreSolve(b2Contact&, const b2ContactManifold&) override { calls.push_back("presolve"); }
};

class Solver2DContactTest : public ::testing::Test
{
protected:
    // Created afresh for each test, so a chunk count of zero means that this test has taken no
    // block.
    b2SmallBlockAllocator allocator{kSolverLabel};
};

TEST_F(Solver2DContactTest, PairKindTableHasTwentyOneEntriesInThePrimaryOrders)
{
    // P primary, S secondary, - none; rows A, columns B: circle, edge, polygon, chain, capsule.
    const char* expected[5] = {"PSSSS", "P-P-P", "PSPSP", "P-P-P", "PSSSP"};
    int entries = 0;
    for (int a = 0; a < kShapeTypeCount; ++a)
        for (int b = 0; b < kShapeTypeCount; ++b)
        {
            const b2ContactPairKind& kind = b2Contact::GetPairKind(b2ShapeType(a), b2ShapeType(b));
            char c = kind.make == nullptr ? '-' : (kind.primary ? 'P' : 'S');
            EXPECT_EQ(c, expected[a][b]) << a << "," << b;
            // Both functions are set or neither is, so a pair that can be made can also be
            // released.
            EXPECT_EQ(kind.make == nullptr, kind.release == nullptr);
            entries += kind.make != nullptr;
        }
    EXPECT_EQ(entries, 21);
    // A type beyond the table gives an entry without a make function, so the lookup has to check
    // its range before indexing.
    EXPECT_EQ(b2Contact::GetPairKind(b2ShapeType(7), kCircleShape).make, nullptr);
}

TEST_F(Solver2DContactTest, SecondaryPairsAreMadeInTheClassOrder)
{
    b2CircleShape circle;
    circle.radius = 0.5f;
    b2PolygonShape box = Box(1, 1);
    Side a(circle, {0, 0}), b(box, {0, 0.2f});
    b2Contact* contact = b2Contact::Make(&a.shape, 0, &b.shape, 0, allocator);
    ASSERT_NE(contact, nullptr);
    // The circle was passed first but ends up as B. Code that holds on to its own A and B must
    // read them back from the contact.
    EXPECT_EQ(contact->bodyShapeA, &b.shape);
    EXPECT_EQ(contact->bodyShapeB, &a.shape);
    EXPECT_EQ(contact->GeometryA().type, kPolygonShape);
    // Only the enabled flag is set at this point. Touching is decided by the first refresh, and
    // the manifold is still empty below.
    EXPECT_EQ(contact->flags, static_cast<uint32_t>(kContactEnabled));
    // Minus one marks an index that has not been assigned, since zero would be a valid position.
    EXPECT_EQ(contact->solverIndexA, -1);
    EXPECT_EQ(contact->engineSlotIndex, -1);
    EXPECT_EQ(contact->enginePairRecord, nullptr);
    EXPECT_EQ(contact->manifold.pointCount, 0);
    // The radii follow the swapped sides: A holds the box's and B the circle's.
    EXPECT_EQ(contact->radiusA, box.radius);
    EXPECT_EQ(contact->radiusB, circle.radius);
    b2Contact::Release(contact, allocator);
}

TEST_F(Solver2DContactTest, EdgeAndChainOrTwoChainsGetNoContact)
{
    b2EdgeShape edge;
    edge.end = {1, 0};
    const b2Vector2 run[3] = {{0, 0}, {1, 0}, {2, 0}};
    b2ChainShape chain;
    ASSERT_TRUE(chain.MakeOpenChain(run, 3));
    Side e(edge, {0, 0}), c(chain, {0, 0}), c2(chain, {0, 0}), e2(edge, {0, 0});
    EXPECT_EQ(b2Contact::Make(&e.shape, 0, &c.shape, 1, allocator), nullptr);
    // The reversed order is tried as well, because the table holds an entry of its own for each
    // order.
    EXPECT_EQ(b2Contact::Make(&c.shape, 1, &e.shape, 0, allocator), nullptr);
    EXPECT_EQ(b2Contact::Make(&c.shape, 0, &c2.shape, 1, allocator), nullptr);
    EXPECT_EQ(b2Contact::Make(&e.shape, 0, &e2.shape, 0, allocator), nullptr);
    // No chunk was opened, so an unsupported pair is turned away before any memory is taken.
    EXPECT_EQ(allocator.GetChunkCount(), 0);
}

// Compares point count, kind, local geometry and keys, point by point and in order. No tolerance
// is added, which works because both manifolds come from the same routine with the same input.
// Impulses are left out, as the directly computed manifold has no history.
bool SameManifold(const b2ContactManifold& a, const b2ContactManifold& b)
{
    if (a.pointCount != b.pointCount || a.kind != b.kind || !(a.localNormal == b.localNormal) ||
        !(a.localPoint == b.localPoint))
        return false;
    for (int i = 0; i < a.pointCount; ++i)
        if (!(a.points[i].localPoint == b.points[i].localPoint) || !(a.points[i].key == b.points[i].key))
            return false;
    return true;
}

TEST_F(Solver2DContactTest, PolygonPairIsSharpAtTheOffsetAndRoundedJustAbove)
{
    // Corner to corner: the sharp routine widens its clip by the radii and keeps a face; the rounded
    // one clips to the face's own extent and falls back to one point between the nearest corners.
    b2PolygonShape a = Box(0.5f, 0.5f), b = Box(0.5f, 0.5f);
    // The corners at 0.5 and 0.505 leave a gap of 0.005 on each axis, so the skins touch only
    // across the corner.
    Side sa(a, {0, 0}), sb(b, {1.005f, 1.005f});
    struct Case
    {
        float radius;
        b2ManifoldKind kind;
    };
    // A radius equal to the offset still takes the sharp routine, and one just above it takes the
    // rounded one, so the limit itself belongs to the sharp side.
    for (Case c : {Case{Offset(), kManifoldFaceA}, Case{Offset() + 0.001f, kManifoldCircles}})
    {
        // Set before the contact is made, because making it records the radii of both shapes.
        a.radius = b.radius = c.radius;
        b2Contact* contact = b2Contact::Make(&sa.shape, 0, &sb.shape, 0, allocator);
        ASSERT_NE(contact, nullptr);
        // The listener is optional: a refresh without one still computes the manifold.
        contact->Refresh(nullptr);
        ASSERT_GT(contact->manifold.pointCount, 0) << c.radius;
        EXPECT_EQ(contact->manifold.kind, c.kind) << c.radius;
        b2ContactManifold direct;
        if (c.kind == kManifoldFaceA)
            b2ManifoldPolygons(direct, a, sa.body.pose, b, sb.body.pose);
        else
            b2ManifoldRoundedPolygons(direct, a, sa.body.pose, b, sb.body.pose);
        EXPECT_TRUE(SameManifold(contact->manifold, direct)) << c.radius;
        b2Contact::Release(contact, allocator);
    }
}

TEST_F(Solver2DContactTest, EveryClassTakesItsRoute)
{
    b2CircleShape circle;
    circle.radius = 0.3f;
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2EdgeShape edge;
    edge.start = {-2, 0};
    edge.end = {2, 0};
    const b2Vector2 run[4] = {{-4, 0}, {-2, 0}, {2, 0}, {4, 0}};
    b2ChainShape chain;
    ASSERT_TRUE(chain.MakeOpenChain(run, 4));
    b2CapsuleShape capsule;
    capsule.start = {-0.5f, 0};
    capsule.end = {0.5f, 0};
    capsule.radius = 0.25f;

    // One slightly turned pose serves all pairs. It is close enough to the origin for every route
    // to give points, which is checked in the loop below.
    const b2Pose near{{0.1f, 0.28f}, b2Rotation::FromAngle(0.2f)};
    b2EdgeShape child;
    // Child 1 runs from (-2, 0) to (2, 0) and has a neighbouring edge at either end. Child 0 would
    // have no edge before it.
    chain.ExtractChildEdge(1, child);
    b2PolygonShape chainSegment;
    // The rounded routine works on polygons, so a chain child, a capsule or an edge goes in as a
    // two-point polygon carrying the radius of its shape.
    chainSegment.SetAsSegment(child.start, child.end);
    chainSegment.radius = chain.radius;
    b2PolygonShape capsuleSegment;
    capsuleSegment.SetAsSegment(capsule.start, capsule.end);
    capsuleSegment.radius = capsule.radius;
    b2PolygonShape edgeSegment;
    edgeSegment.SetAsSegment(edge.start, edge.end);
    edgeSegment.radius = edge.radius;
    const b2Pose origin{};

    struct Route
    {
        b2Shape* a;
        int32_t childA;
        b2Shape* b;
        b2ContactManifold expected;
    };
    std::vector<Route> routes;
    // Computes the expected manifold straight away and stores it with the pair, so the loop below
    // needs no knowledge of which routine belongs to which pair.
    auto add = [&](b2Shape* a, int32_t childA, b2Shape* b, auto&& compute)
    {
        Route r{a, childA, b, {}};
        compute(r.expected);
        routes.push_back(r);
    };
    add(&circle, 0, &circle, [&](auto& m) { b2ManifoldCircles(m, circle, origin, circle, near); });
    add(&box, 0, &circle, [&](auto& m) { b2ManifoldPolygonCircle(m, box, origin, circle, near); });
    add(&edge, 0, &circle, [&](auto& m) { b2ManifoldEdgeCircle(m, edge, origin, circle, near); });
    add(&edge, 0, &box, [&](auto& m) { b2ManifoldEdgePolygon(m, edge, origin, box, near); });
    add(&chain, 1, &circle, [&](auto& m) { b2ManifoldEdgeCircle(m, child, origin, circle, near); });
    add(&box, 0, &box, [&](auto& m) { b2ManifoldPolygons(m, box, origin, box, near); });
    add(&chain, 1, &box, [&](auto& m) { b2ManifoldEdgePolygon(m, child, origin, box, near); });
    add(&capsule, 0, &capsule,
        [&](auto& m) { b2ManifoldRoundedPolygons(m, capsuleSegment, origin, capsuleSegment, near); });
    add(&capsule, 0, &circle,
        [&](auto& m) { b2ManifoldPolygonCircle(m, capsuleSegment, origin, circle, near); });
    // Both shapes go through the rounded routine although the box itself is sharp: the capsule's
    // radius of 0.25 is enough to choose it.
    add(&box, 0, &capsule, [&](auto& m) { b2ManifoldRoundedPolygons(m, box, origin, capsuleSegment, near); });
    add(&edge, 0, &capsule,
        [&](auto& m) { b2ManifoldRoundedPolygons(m, edgeSegment, origin, capsuleSegment, near); });
    add(&chain, 1, &capsule,
        [&](auto& m) { b2ManifoldRoundedPolygons(m, chainSegment, origin, capsuleSegment, near); });
    // These are the twelve primary entries of the pair table. The other nine of its 21 entries are
    // the same pairs with the sides swapped.
    ASSERT_EQ(routes.size(), 12u);

    for (size_t i = 0; i < routes.size(); ++i)
    {
        Side a(*routes[i].a, origin.position), b(*routes[i].b, near.position);
        // The constructor sets only the position, so the whole pose is assigned to bring in the
        // rotation as well.
        b.body.pose = near;
        b2Contact* contact = b2Contact::Make(&a.shape, routes[i].childA, &b.shape, 0, allocator);
        ASSERT_NE(contact, nullptr) << i;
        // The chain's child index has to stay on side A, which also shows that a pair passed in
        // primary order is not swapped.
        EXPECT_EQ(contact->childIndexA, routes[i].a->type == kChainShape ? 1 : 0) << i;
        contact->Refresh(nullptr);
        // Without this, two empty manifolds would count as equal and the route would go unchecked.
        EXPECT_GT(routes[i].expected.pointCount, 0) << "route " << i;
        EXPECT_TRUE(SameManifold(contact->manifold, routes[i].expected)) << "route " << i;
        b2Contact::Release(contact, allocator);
    }
}

TEST_F(Solver2DContactTest, RoundedChainAgainstAPolygonIgnoresTheNeighbours)
{
    const b2Vector2 run[3] = {{-2, 0}, {0, 0}, {2, 0}};
    b2ChainShape chain;
    ASSERT_TRUE(chain.MakeOpenChain(run, 3));
    // A radius above the contact offset selects the rounded routine, as in the polygon pair test.
    chain.radius = Offset() + 0.05f;
    b2PolygonShape box = Box(0.5f, 0.5f);
    // The box is centred at x = 0.45 and reaches slightly past the joint at x = 0, so it lies
    // above both edges. That is where neighbour handling could change the result.
    b2Pose pose{{0.45f, 0.53f}, b2Rotation::FromAngle(0.05f)};
    Side a(chain, {0, 0}), b(box, pose.position);
    b.body.pose = pose;
    b2Contact* contact = b2Contact::Make(&a.shape, 0, &b.shape, 0, allocator);
    ASSERT_NE(contact, nullptr);
    contact->Refresh(nullptr);
    b2PolygonShape segment;
    // A segment built from two points knows nothing of the next edge, so an equal manifold shows
    // that the contact did not use it either.
    segment.SetAsSegment(run[0], run[1]);
    segment.radius = chain.radius;
    b2ContactManifold direct;
    b2ManifoldRoundedPolygons(direct, segment, {}, box, pose);
    EXPECT_GT(direct.pointCount, 0);
    EXPECT_TRUE(SameManifold(contact->manifold, direct));
    b2Contact::Release(contact, allocator);
}

TEST_F(Solver2DContactTest, ImpulsesCarryOverByKey)
{
    b2PolygonShape a = Box(0.5f, 0.5f), b = Box(0.5f, 0.5f);
    // The boxes overlap by 0.01 along a full face, which gives two points with different keys.
    Side sa(a, {0, 0}), sb(b, {0.0f, 0.99f});
    b2Contact* contact = b2Contact::Make(&sa.shape, 0, &sb.shape, 0, allocator);
    contact->Refresh(nullptr);
    ASSERT_EQ(contact->manifold.pointCount, 2);
    b2FeatureKey k1 = contact->manifold.points[0].key;
    b2FeatureKey k2 = contact->manifold.points[1].key;
    ASSERT_FALSE(k1 == k2);
    // Old manifold {k2, k3}: k2's impulses reach the new k2 point; the new k1 point starts at zero.
    b2FeatureKey k3{7, 7, kFeatureFace, kFeatureFace};
    // k2 was in slot 1 and is now put in slot 0, so carrying impulses over by position would give
    // the wrong point the 5.
    contact->manifold.points[0].key = k2;
    contact->manifold.points[0].normalImpulse = 5.0f;
    contact->manifold.points[0].tangentImpulse = -2.0f;
    contact->manifold.points[1].key = k3;
    contact->manifold.points[1].normalImpulse = 9.0f;
    contact->manifold.points[1].tangentImpulse = 9.0f;
    contact->Refresh(nullptr);
    ASSERT_EQ(contact->manifold.pointCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        const b2ManifoldContactPoint& p = contact->manifold.points[i];
        if (p.key == k2)
        {
            // Exact comparison is fine here because the impulses are copied and not recomputed.
            EXPECT_EQ(p.normalImpulse, 5.0f);
            EXPECT_EQ(p.tangentImpulse, -2.0f);
        }
        else
        {
            EXPECT_TRUE(p.key == k1);
            // The 9 stored under k3 must vanish: impulses of a point that is gone are dropped, not
            // handed to a new one.
            EXPECT_EQ(p.normalImpulse, 0.0f);
            EXPECT_EQ(p.tangentImpulse, 0.0f);
        }
    }
    b2Contact::Release(contact, allocator);
}

TEST_F(Solver2DContactTest, BeginComesBeforePreSolveAndEndWhenApart)
{
    b2CircleShape circle;
    circle.radius = 0.5f;
    Side a(circle, {0, 0}), b(circle, {0.9f, 0});
    RecordingListener listener;
    b2Contact* contact = b2Contact::Make(&a.shape, 0, &b.shape, 0, allocator);
    contact->Refresh(&listener);
    // The bodies overlap by 0.1 as before, so touching does not change: there is no second begin,
    // but pre-solve is called on each refresh that finds contact.
    contact->Refresh(&listener);
    b.body.pose.position = {5, 0};
    contact->Refresh(&listener);
    // The last refresh finds the circles apart and reports only the end, without a pre-solve.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin", "presolve", "presolve", "end"}));
    EXPECT_FALSE(contact->IsTouching());
    // The change of touching woke both bodies.
    EXPECT_TRUE(a.body.IsAwake());
    EXPECT_TRUE(b.body.IsAwake());
    b2Contact::Release(contact, allocator);
}

TEST_F(Solver2DContactTest, SensorReportsBeginAndEndButNeverPreSolve)
{
    b2CircleShape circle;
    circle.radius = 0.5f;
    b2PolygonShape box = Box(1, 1);
    Side a(box, {0, 0}), b(circle, {1.2f, 0});
    a.shape.isSensor = true;
    RecordingListener listener;
    b2Contact* contact = b2Contact::Make(&a.shape, 0, &b.shape, 0, allocator);
    contact->Refresh(&listener);
    // The circle reaches x = 0.7, inside the box's side at 1.
    EXPECT_TRUE(contact->IsTouching());
    // A sensor contact touches without having any points, so touching must be read from its flag
    // and not from the point count.
    EXPECT_EQ(contact->manifold.pointCount, 0);
    // Nothing changes between these two refreshes, so the listener hears nothing.
    contact->Refresh(&listener);
    b.body.pose.position = {4, 0};
    contact->Refresh(&listener);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin", "end"}));
    // The sensor path wakes nobody.
    EXPECT_FALSE(a.body.IsAwake());
    EXPECT_FALSE(b.body.IsAwake());
    b2Contact::Release(contact, allocator);
}

TEST_F(Solver2DContactTest, HeldDisabledStaysDisabledUntilCleared)
{
    b2CircleShape circle;
    circle.radius = 0.5f;
    Side a(circle, {0, 0}), b(circle, {0.5f, 0});
    b2Contact* contact = b2Contact::Make(&a.shape, 0, &b.shape, 0, allocator);
    // The held flag is what keeps the contact off. Clearing the enabled flag alone lasts only
    // until the next refresh, which sets it again.
    contact->flags = (contact->flags & ~kContactEnabled) | kContactHeldDisabled;
    contact->Refresh(nullptr);
    EXPECT_FALSE(contact->IsEnabled());
    contact->Refresh(nullptr);
    EXPECT_FALSE(contact->IsEnabled());
    // Clearing the held flag does not enable the contact by itself; the refresh that follows does.
    contact->flags &= ~kContactHeldDisabled;
    contact->Refresh(nullptr);
    EXPECT_TRUE(contact->IsEnabled());
    // A plain disable is undone by the next refresh.
    contact->flags &= ~kContactEnabled;
    contact->Refresh(nullptr);
    EXPECT_TRUE(contact->IsEnabled());
    b2Contact::Release(contact, allocator);
}

TEST_F(Solver2DContactTest, FrictionAndRestitutionMixing)
{
    // Friction is the geometric mean, sqrt(0.25 * 1) = 0.5, where a plain average would give
    // 0.625. One frictionless side therefore makes the whole contact frictionless.
    EXPECT_FLOAT_EQ(b2MixFriction(0.25f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(b2MixRestitution(0.2f, 0.7f), 0.7f);
    // The larger restitution wins in either order, so swapping the sides does not alter the
    // bounce.
    EXPECT_FLOAT_EQ(b2MixRestitution(0.7f, 0.2f), 0.7f);
    b2CircleShape circle;
    circle.radius = 0.5f;
    Side a(circle, {0, 0}), b(circle, {0.5f, 0});
    // The materials are set before the contact is made, as the mixing happens there: no refresh
    // runs in this test.
    a.shape.friction = 0.25f;
    b.shape.friction = 1.0f;
    a.shape.restitution = 0.2f;
    b.shape.restitution = 0.7f;
    b2Contact* contact = b2Contact::Make(&a.shape, 0, &b.shape, 0, allocator);
    EXPECT_FLOAT_EQ(contact->friction, 0.5f);
    EXPECT_FLOAT_EQ(contact->restitution, 0.7f);
    EXPECT_EQ(contact->tangentSpeed, 0.0f);
    b2Contact::Release(contact, allocator);
}

TEST_F(Solver2DContactTest, ReleaseWakesBothBodiesOfATouchingContactOnly)
{
    b2CircleShape circle;
    circle.radius = 0.5f;
    struct Case
    {
        bool touching;
        bool sensor;
        bool wakes;
    };
    // Only a solid, touching contact wakes its bodies on release. The second case touches as a
    // sensor and the third is 3 apart with radii adding up to 1.
    for (Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}})
    {
        Side a(circle, {0, 0}), ground(circle, {c.touching ? 0.5f : 3.0f, 0}, kStaticBody);
        a.shape.isSensor = c.sensor;
        b2Contact* contact = b2Contact::Make(&a.shape, 0, &ground.shape, 0, allocator);
        // Sets the touching state that the release looks at. It also wakes the bodies in the solid
        // case, so the flags have to be reset afterwards.
        contact->Refresh(nullptr);
        // Both asleep again before the release; the static body holds a stray velocity.
        a.body.flags = 0;
        // The static body is given an awake flag and a speed it would not normally have, since
        // otherwise a wake would leave no trace on it.
        ground.body.flags = kBodyAwake;
        ground.body.linearVelocity = {3, 0};
        ground.body.sleepTime = 2.0f;
        b2Contact::Release(contact, allocator);
        EXPECT_EQ(a.body.IsAwake(), c.wakes) << c.touching << c.sensor;
        // A static body's wake clears its awake flag and zeroes it.
        EXPECT_EQ(ground.body.IsAwake(), !c.wakes);
        EXPECT_EQ(ground.body.linearVelocity.x, c.wakes ? 0.0f : 3.0f);
    }
}

} // namespace
