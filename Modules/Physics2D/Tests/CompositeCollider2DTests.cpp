// Composite colliders: boxes and polygon colliders merged into one outline (non-zero across
// contributors, even-odd within one polygon), closed chains with the weld floor and the closing
// weld, the polygon geometry type, removal and offsets, the manual generation type, a composite that
// cannot be disabled, the path reads, the stored form with its checks, and integer points beyond
// the clipping reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Modules/Physics2D/ColliderClipperPaths.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/ParticleQuery2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"

namespace
{
// Given to both Simulate and FindParticleCollisions. The two landing tests cap their loops at 400
// and 600 of these steps, which is 8 and 12 units of simulated time, so a body that does not come
// to rest fails an expectation instead of hanging the run.
constexpr float kStep = 0.02f;

using Path = std::vector<Vector2f>;

// The corners must be in order (x0 <= x1, y0 <= y1). Area would turn negative with one axis
// reversed, and OverlapArea and AddContributingBox take the differences as widths and heights
// without checking them.
struct Rect
{
    float x0, y0, x1, y1;
    double Area() const { return double(x1 - x0) * double(y1 - y0); }
};

// Clamping both extents at zero keeps two separated rectangles from giving a negative width, or a
// false positive area from two negative extents. For {-2, 0, 1, 1} and {0, -1, 2, 0.5} the width
// is 1 - 0 = 1 and the height 0.5 - 0 = 0.5, so the overlap is 0.5.
double OverlapArea(const Rect& a, const Rect& b)
{
    const double w = std::max(0.0, double(std::min(a.x1, b.x1)) - double(std::max(a.x0, b.x0)));
    const double h = std::max(0.0, double(std::min(a.y1, b.y1)) - double(std::max(a.y0, b.y0)));
    return w * h;
}

// Shoelace sum, positive for a counter-clockwise path and negative for a clockwise one; the modulo
// closes the path from its last point back to its first. An empty path gives 0, because the loop
// body, and with it the modulo by the size, is not reached. The products are taken in double to
// keep the tests' 1e-4 tolerances meaningful.
double SignedArea(const Polygon2DPath& path)
{
    double area = 0.0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        area += double(a.x) * double(b.y) - double(a.y) * double(b.x);
    }
    return 0.5 * area;
}

// The area the paths cover when their orientations mark holes.
double CoveredArea(const Polygon2D& polygon)
{
    double area = 0.0;
    for (size_t i = 0; i < polygon.GetPathCount(); ++i)
        area += SignedArea(polygon.GetPath(i));
    // The absolute value is taken after the sum, not per path. A hole wound against its outer path
    // then subtracts: 16 and -4 give 12. Taken per path it would give 20. It also makes the result
    // independent of which way the outer paths run.
    return std::fabs(area);
}

// The start value is an inverted rectangle, so the first point replaces all four sides. A polygon
// without points returns that inverted rectangle, which fails the tests' comparisons instead of
// looking like an empty box at the origin.
Rect Bounds(const Polygon2D& polygon)
{
    Rect r{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
           std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (size_t i = 0; i < polygon.GetPathCount(); ++i)
        for (const Vector2f& p : polygon.GetPath(i))
        {
            r.x0 = std::min(r.x0, p.x);
            r.y0 = std::min(r.y0, p.y);
            r.x1 = std::max(r.x1, p.x);
            r.y1 = std::max(r.y1, p.y);
        }
    return r;
}

// Runs counter-clockwise from the lower-left corner when the arguments are in order. The order
// matters to callers: the round trip test expects index 2 to be the upper-right corner, and the
// closing weld test compares chain points with path points index by index.
Path Square(float x0, float y0, float x1, float y1)
{
    return {Vector2f(x0, y0), Vector2f(x1, y0), Vector2f(x1, y1), Vector2f(x0, y1)};
}

// The path count is set first, because GetPath(i) is then filled in place. Paths are taken as
// given, including ones of fewer than three points, which the stored form test needs.
Polygon2D PolygonOf(const std::vector<Path>& paths)
{
    Polygon2D polygon(kMemTempAlloc);
    Polygon2DSetPathCount(polygon, paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        polygon.GetPath(i).assign(paths[i].data(), paths[i].data() + paths[i].size());
    return polygon;
}

// The helpers below share one order: create, Reset, write the fields, add to the game object, then
// awake. The fields are written directly rather than through setters, so the values are in place
// when the awake builds or contributes for the first time. Whether the composite or its
// contributors come first is left to the test, since several tests check exactly that order.
class CompositeCollider2DTest : public Physics2DTest
{
protected:
    // A game object with a static rigidbody to carry the composite and its contributors.
    Transform* MakeStaticBody(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Transform* t = MakeObject(name, position);
        Rigidbody2D* body = Make<Rigidbody2D>();
        body->Reset();
        // Written after Reset and before the awake, so that the body is made static from the
        // start. A static ground keeps the landing tests' expected heights fixed, as the composite
        // does not move under the falling boxes.
        body->m_BodyType = int32_t(RigidbodyType2D::kStatic);
        EXPECT_TRUE(GameObjectAddComponentInternal(t->GetGameObject(), body));
        body->AwakeFromLoad(kAwakeFromCode);
        return t;
    }

    // Takes the rectangle in the transform's local space and turns it into a size and a centre
    // offset: {-2, 0, 1, 1} becomes size (3, 1) at offset (-0.5, 0.5). Tests that later call
    // SetOffset replace this centre; they do not add to it.
    BoxCollider2D* AddContributingBox(Transform& t, const Rect& r, float edgeRadius = 0.0f)
    {
        BoxCollider2D* box = Make<BoxCollider2D>();
        box->Reset();
        box->m_Size = Vector2f(r.x1 - r.x0, r.y1 - r.y0);
        box->m_Offset = Vector2f(0.5f * (r.x0 + r.x1), 0.5f * (r.y0 + r.y1));
        box->m_EdgeRadius = edgeRadius;
        // Must be set before the awake for the box to contribute straight away. When the flag is
        // changed afterwards by writing the field, the box needs a RecreateShapesSlot call to act
        // on it, as the removal test shows.
        box->m_UsedByComposite = true;
        EXPECT_TRUE(GameObjectAddComponentInternal(t.GetGameObject(), box));
        box->AwakeFromLoad(kAwakeFromCode);
        return box;
    }

    // All the paths go into one collider, so they combine even-odd: a path inside another is a
    // hole. To have overlapping paths merge instead, call this once per path.
    PolygonCollider2D* AddContributingPolygon(Transform& t, const std::vector<Path>& paths)
    {
        PolygonCollider2D* polygon = Make<PolygonCollider2D>();
        polygon->Reset();
        polygon->m_Points = PolygonOf(paths);
        polygon->m_UsedByComposite = true;
        EXPECT_TRUE(GameObjectAddComponentInternal(t.GetGameObject(), polygon));
        polygon->AwakeFromLoad(kAwakeFromCode);
        return polygon;
    }

    // Geometry type 0 gives closed chains and 1 convex polygons; generation type 0 rebuilds when a
    // contributor changes and 1 waits for a build. The awake here is kAwakeFromCode; the test
    // about gathering colliders from the hierarchy makes its composite by hand because it needs
    // kAwakeAfterAddOrClone.
    CompositeCollider2D* AddComposite(Transform& t, float vertexDistance = kCompositeMinimumVertexDistance2D,
                                      int32_t geometryType = 0, int32_t generationType = 0,
                                      float edgeRadius = 0.0f)
    {
        CompositeCollider2D* composite = Make<CompositeCollider2D>();
        composite->Reset();
        composite->m_EdgeRadius = edgeRadius;
        composite->m_VertexDistance = vertexDistance;
        composite->m_GeometryType = geometryType;
        composite->m_GenerationType = generationType;
        EXPECT_TRUE(GameObjectAddComponentInternal(t.GetGameObject(), composite));
        composite->AwakeFromLoad(kAwakeFromCode);
        return composite;
    }

    // The points of the composite's only chain, without the closing copy of the first.
    std::vector<Solver2D::b2Vector2> ChainPoints(const CompositeCollider2D& composite)
    {
        std::vector<Solver2D::b2Vector2> points;
        // Anything but exactly one chain returns an empty list, so a composite of several outlines
        // or of polygon pieces fails the caller's size check, and the cast below is reached with a
        // chain shape only.
        if (composite.GetShapes().size() != 1 ||
            composite.GetShapes()[0]->shape->type != Solver2D::kChainShape)
            return points;
        const auto& chain = static_cast<const Solver2D::b2ChainShape&>(*composite.GetShapes()[0]->shape);
        // A closed chain of four corners stores five points, and four are returned. The clamp
        // keeps a chain without points from giving an end pointer before its start.
        points.assign(chain.points, chain.points + std::max(chain.pointCount - 1, 0));
        return points;
    }
};

// Runs the same pair of boxes with the composite added before them and after them. The order must
// not show in the result: the boxes give up their own shapes either way, and the composite ends
// with the same single path.
TEST_F(CompositeCollider2DTest, OverlappingBoxesGiveOneOutlineChainWhicheverComesFirst)
{
    const Rect a{-2.0f, 0.0f, 1.0f, 1.0f};
    const Rect b{0.0f, -1.0f, 2.0f, 0.5f};
    // Inclusion and exclusion: 3 + 3 - 0.5 = 5.5. Counting the overlap twice would give 6, and
    // treating it as a hole 5, so the area tells a true union from both.
    const double expectedArea = a.Area() + b.Area() - OverlapArea(a, b);
    for (const bool compositeFirst : {true, false})
    {
        SCOPED_TRACE(compositeFirst ? "composite added first" : "boxes added first");
        Transform* t = MakeStaticBody(compositeFirst ? "first" : "second");
        CompositeCollider2D* composite = compositeFirst ? AddComposite(*t) : nullptr;
        // The boxes' edge radius does not enlarge the outline.
        BoxCollider2D* boxA = AddContributingBox(*t, a, 0.25f);
        BoxCollider2D* boxB = AddContributingBox(*t, b, 0.25f);
        if (!compositeFirst)
        {
            EXPECT_FALSE(boxA->GetShapes().empty()) << "without a composite a box makes its own shapes";
            composite = AddComposite(*t);
        }
        EXPECT_TRUE(boxA->GetShapes().empty());
        EXPECT_TRUE(boxB->GetShapes().empty());
        EXPECT_TRUE(boxA->IsInComposite());
        EXPECT_EQ(boxB->GetCompositeCollider(), composite);
        ASSERT_EQ(composite->GetSubColliders().size(), 2u);
        ASSERT_EQ(composite->GetPathCount(), 1u);
        EXPECT_NEAR(CoveredArea(composite->GetCompositePaths()), expectedArea, 1e-4);
        const Rect bounds = Bounds(composite->GetCompositePaths());
        EXPECT_NEAR(bounds.x0, std::min(a.x0, b.x0), 1e-5f);
        EXPECT_NEAR(bounds.y0, std::min(a.y0, b.y0), 1e-5f);
        EXPECT_NEAR(bounds.x1, std::max(a.x1, b.x1), 1e-5f);
        EXPECT_NEAR(bounds.y1, std::max(a.y1, b.y1), 1e-5f);
        const std::vector<Solver2D::b2Vector2> chain = ChainPoints(*composite);
        // Holds because no two corners of this outline are close enough to weld. The composite's
        // count is of merged path points, while the chain has been through the weld.
        EXPECT_EQ(chain.size(), composite->GetPointCount());
        // The composite's own edge radius is 0 here, so the chain carries just the default contact
        // offset. The boxes' radius of 0.25 appears neither here nor in the bounds above.
        EXPECT_FLOAT_EQ(composite->GetShapes()[0]->shape->radius, GetDefaultContactOffset2D());
        auto* body = static_cast<Rigidbody2D*>(
            GameObjectQueryComponent(t->GetGameObject(), Rigidbody2D::GetClassRuntimeType()));
        EXPECT_EQ(composite->GetShapes()[0]->body, body->GetBody());
    }
}

// The falling box is centred at x = 0.25, inside the strip from 0 to 0.5 where the two ground
// boxes overlap, so it comes down where an inner edge would lie if the union had left one.
TEST_F(CompositeCollider2DTest, ABodyLandsOnTheOutlineOfTwoBoxes)
{
    const Rect left{-3.0f, -1.0f, 0.5f, 0.0f};
    const Rect right{0.0f, -1.0f, 3.0f, 0.0f};
    Transform* ground = MakeStaticBody("ground");
    CompositeCollider2D* composite = AddComposite(*ground);
    AddContributingBox(*ground, left);
    AddContributingBox(*ground, right);
    // Both boxes have their top at 0 and bottom at -1, so the points where they meet lie on
    // straight edges and drop out, leaving the corners of {-3, -1, 3, 0}.
    ASSERT_EQ(ChainPoints(*composite).size(), 4u) << "the two boxes merge into one rectangle";
    Transform* falling = MakeObject("falling", Vector3f(0.25f, 2.0f, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*falling);
    AddBox(*falling, Vector2f(1, 1));
    // Stops as soon as the body sleeps, so the step count is a limit and not an expected duration.
    // A failed step ends the test at once.
    for (int i = 0; i < 400 && !body->IsSleeping(); ++i)
        ASSERT_TRUE(Manager().Simulate(kStep));
    EXPECT_TRUE(body->IsSleeping());
    // The box rests on the outline's top edge (0) within the contact offsets.
    EXPECT_NEAR(falling->GetPosition().y, 0.5f, 0.05f);
}

// Edge radii round the shapes in the world step: a rounded outline meets a box through segment
// polygons, a rounded box meets a sharp outline the same way and sharp pieces as rounded polygons;
// a resting box sits its lift higher than on the sharp outline. The composite's radius rounds its
// outlines only, never its pieces.
TEST_F(CompositeCollider2DTest, RoundedOutlinesAndBoxesHoldBodiesTheirRadiiHigher)
{
    struct Case
    {
        const char* what;
        int32_t geometry; // 0 outline, 1 polygons
        float compositeRadius, boxRadius;
        // How far above the sharp resting height the box should settle. On an outline it is the
        // sum of both radii (0.2 + 0.3 = 0.5); on polygon pieces it is the box's radius alone,
        // which is why the last case has a composite radius of 0.25 and a lift of 0.
        float lift;
    };
    const Case cases[] = {
        {"sharp box on a sharp outline", 0, 0.0f, 0.0f, 0.0f},
        {"sharp box on a rounded outline", 0, 0.25f, 0.0f, 0.25f},
        {"rounded box on a sharp outline", 0, 0.0f, 0.25f, 0.25f},
        {"rounded box on a rounded outline", 0, 0.2f, 0.3f, 0.5f},
        {"rounded box on pieces", 1, 0.0f, 0.25f, 0.25f},
        {"sharp box on pieces of a rounded composite", 1, 0.25f, 0.0f, 0.0f},
    };
    std::vector<Transform*> falling;
    std::vector<Rigidbody2D*> bodies;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // Each case 20 units beside the last, out of the others' reach.
        const float x = 20.0f * float(i);
        Transform* ground = MakeStaticBody(c.what, Vector3f(x, 0, 0));
        CompositeCollider2D* composite =
            AddComposite(*ground, kCompositeMinimumVertexDistance2D, c.geometry, 0, c.compositeRadius);
        AddContributingBox(*ground, Rect{-3.0f, -1.0f, 3.0f, 0.0f});
        ASSERT_FALSE(composite->GetShapes().empty()) << c.what;
        Transform* t = MakeObject("falling", Vector3f(x + 0.25f, 2.0f, 0));
        bodies.push_back(Add<Rigidbody2D>(*t));
        // The radius is set through the setter after the box is already awake, so this also relies
        // on the setter rebuilding the shape before the first step.
        AddBox(*t, Vector2f(1, 1))->SetEdgeRadius(c.boxRadius);
        falling.push_back(t);
    }
    for (int step = 0; step < 600; ++step)
    {
        // Worked out afresh before every step over all the bodies, since they share one world. The
        // loop can end early only when the six boxes are asleep at the same time.
        bool allAsleep = true;
        for (Rigidbody2D* body : bodies)
            allAsleep = allAsleep && body->IsSleeping();
        if (allAsleep)
            break;
        ASSERT_TRUE(Manager().Simulate(kStep));
    }
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_TRUE(bodies[i]->IsSleeping()) << c.what;
        // The outline's top is at 0, the box's half height 0.5, within the contact offsets.
        EXPECT_NEAR(falling[i]->GetPosition().y, 0.5f + c.lift, 0.05f) << c.what;
        // The sideways check catches a box that reaches the right height but slid or rolled along
        // the ground on the way.
        EXPECT_NEAR(falling[i]->GetPosition().x, 20.0f * float(i) + 0.25f, 0.05f) << c.what;
    }
}

// Particles are circles swept against the outline's edges, each edge a child of the chain with its
// neighbours: a flat face, a side and the corner between them (where the circle touches the vertex,
// the normal points from the vertex to the centre).
TEST_F(CompositeCollider2DTest, ParticlesMeetTheOutlinesFacesAndCorners)
{
    Transform* ground = MakeStaticBody("ground");
    CompositeCollider2D* composite = AddComposite(*ground);
    AddContributingBox(*ground, Rect{-3.0f, -1.0f, 0.5f, 0.0f});
    AddContributingBox(*ground, Rect{0.0f, -1.0f, 3.0f, 0.0f});
    ASSERT_EQ(ChainPoints(*composite).size(), 4u);
    constexpr float kRadius = 0.1f;
    // Where the centre ends up touching: a radius out from the face (`onFace`, `normal`) or from the
    // corner vertex (`corner`, the normal then points from it to the centre).
    enum Touch
    {
        kMiss,
        kFace,
        kCorner
    };
    // For a face, `at` may be any point of its line, because only the distance along the normal is
    // used. For a corner it has to be the exact vertex, and `normal` stays unset because it is
    // worked out from the hit.
    struct Case
    {
        const char* what;
        Vector2f start, end;
        Touch touch;
        Vector2f at; // a point of the face, or the corner
        Vector2f normal;
    };
    const Case cases[] = {
        {"down onto the top where the boxes met", Vector2f(0.25f, 0.5f), Vector2f(0.25f, -0.2f), kFace,
         Vector2f(0, 0), Vector2f(0, 1)},
        {"left into the right side", Vector2f(3.5f, -0.5f), Vector2f(2.9f, -0.5f), kFace, Vector2f(3, 0),
         Vector2f(1, 0)},
        {"up into the bottom", Vector2f(-2.0f, -1.5f), Vector2f(-2.0f, -0.8f), kFace, Vector2f(0, -1),
         Vector2f(0, -1)},
        {"down past the right side onto its corner", Vector2f(3.05f, 0.5f), Vector2f(3.05f, -0.5f), kCorner,
         Vector2f(3, 0), Vector2f()},
        {"down beside the outline", Vector2f(3.2f, 0.5f), Vector2f(3.2f, -1.5f), kMiss, Vector2f(), Vector2f()},
        {"inside, away from every edge", Vector2f(-1.0f, -0.5f), Vector2f(-1.1f, -0.5f), kMiss, Vector2f(),
         Vector2f()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleQueryBlock block;
        // The block holds four lanes. The start, end and radius are copied into all of them, and
        // only the particle index marks lanes 1 to 3 as empty, so treating one as live would show
        // up as extra hits.
        for (int lane = 0; lane < 4; ++lane)
        {
            block.particle[lane] = lane == 0 ? 0 : 1; // lanes past the count are empty
            block.startX[lane] = c.start.x;
            block.startY[lane] = c.start.y;
            block.endX[lane] = c.end.x;
            block.endY[lane] = c.end.y;
            block.radius[lane] = kRadius;
        }
        dynamic_array<ParticleWorldHit> hits(kMemTempAlloc);
        dynamic_array<ColliderForceRecord> forces(kMemTempAlloc);
        Manager().FindParticleCollisions(kStep, &block, 1, 1, ParticleWorldCollisionSettings(), hits, forces);
        if (c.touch == kMiss)
        {
            EXPECT_TRUE(hits.empty());
            continue;
        }
        ASSERT_EQ(hits.size(), 1u);
        const ParticleWorldHit& hit = hits[0];
        EXPECT_EQ(hit.colliderInstanceID, composite->GetInstanceID());
        const Vector2f centre(hit.intersection.x, hit.intersection.y);
        const Vector2f away = centre - c.at;
        const float length = std::sqrt(away.x * away.x + away.y * away.y);
        // At the corner the direction depends on where the circle touches. With the centre at x =
        // 3.05, the vertex at x = 3 and radius 0.1, the contact height is sqrt(0.01 - 0.0025),
        // about 0.087, so the normal is near (0.5, 0.87) instead of a face's straight up.
        const Vector2f normal = c.touch == kFace ? c.normal : away / length;
        // A radius out, within the solver's skin (the impact stops inside it, the correction pushes
        // most of the way back).
        const float out = normal.x * away.x + normal.y * away.y;
        // With a radius of 0.1 the centre may lie from 0.09 to 0.13 out. The range is lopsided
        // because it has to take in both the impact and the correction that follows.
        EXPECT_GE(out, kRadius - 0.01f);
        EXPECT_LE(out, kRadius + 0.03f);
        EXPECT_NEAR(hit.normal.x, normal.x, 2e-3f);
        EXPECT_NEAR(hit.normal.y, normal.y, 2e-3f);
        // On the particle's path.
        const Vector2f d = c.end - c.start;
        // Cross product over the path's length: the signed distance of the hit centre from the
        // line the particle travelled. The division needs a path that moves, which holds for the
        // listed cases. It catches a hit reported at the right depth but at the wrong place along
        // the face.
        const float across = ((centre.x - c.start.x) * d.y - (centre.y - c.start.y) * d.x) /
                             std::sqrt(d.x * d.x + d.y * d.y);
        EXPECT_NEAR(across, 0.0f, 0.03f);
    }
}

// A ray through the merged outline crosses two of its edges: the collider is reported once, at the
// nearer edge, from either side; an outline holds no point, the polygon form does.
TEST_F(CompositeCollider2DTest, QueriesMeetTheNearerEdgeOfTheOutlineOnce)
{
    const Rect left{-3.0f, -1.0f, 0.5f, 0.0f};
    const Rect right{0.0f, -1.0f, 3.0f, 0.5f};
    for (const int32_t geometry : {0, 1})
    {
        SCOPED_TRACE(geometry);
        // The second composite stands 100 units above the first, out of the first's rays.
        const float dy = geometry == 0 ? 0.0f : 100.0f;
        Transform* ground = MakeStaticBody(geometry == 0 ? "outline" : "pieces", Vector3f(0, dy, 0));
        CompositeCollider2D* composite = AddComposite(*ground, kCompositeMinimumVertexDistance2D, geometry);
        AddContributingBox(*ground, left);
        AddContributingBox(*ground, right);
        ASSERT_FALSE(composite->GetShapes().empty());
        struct Case
        {
            Vector2f origin, direction;
            float distance; // to the nearer edge
            Vector2f normal;
        };
        const Case cases[] = {
            {Vector2f(-10, -0.5f), Vector2f(1, 0), 7.0f, Vector2f(-1, 0)}, // in at x = -3
            {Vector2f(10, -0.5f), Vector2f(-1, 0), 7.0f, Vector2f(1, 0)},  // in at x = 3
            {Vector2f(2, 10), Vector2f(0, -1), 9.5f, Vector2f(0, 1)},      // onto the right box's top
            {Vector2f(-2, 10), Vector2f(0, -1), 10.0f, Vector2f(0, 1)},    // onto the left box's top
            {Vector2f(2, -10), Vector2f(0, 1), 9.0f, Vector2f(0, -1)},     // up into the bottom
        };
        // The rays are 30 long, enough to leave through the far side as well (the first enters
        // after 7 and leaves after 13), so a count of 1 shows that the second edge is not reported
        // again. It is also too short to reach the other composite 100 units away.
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.origin.x << ", " << c.origin.y);
            dynamic_array<RaycastHit2D> hits;
            settings->m_QueriesStartInColliders = false;
            const Vector2f origin = c.origin + Vector2f(0, dy);
            ASSERT_EQ(PhysicsQuery2D::RaycastAll(origin, c.direction, 30.0f, ContactFilter(), 8, hits), 1);
            EXPECT_EQ(hits[0].collider, composite->GetInstanceID());
            EXPECT_NEAR(hits[0].distance, c.distance, 2e-4f);
            EXPECT_NEAR(hits[0].normal.x, c.normal.x, 1e-4f);
            EXPECT_NEAR(hits[0].normal.y, c.normal.y, 1e-4f);
        }
        dynamic_array<Collider2D*> found;
        // The point (1, -0.5) is well inside the right box. A chain has edges and no interior, so
        // the outline finds nothing there, while the convex pieces cover it.
        const int32_t inside =
            PhysicsQuery2D::OverlapPoint(Vector2f(1, dy - 0.5f), ContactFilter(), nullptr, found);
        EXPECT_EQ(inside, geometry == 0 ? 0 : 1) << "an outline is a chain of edges";
    }
}

// Both squares run the same way round, so orientation cannot be what makes the hole. Within one
// collider the even-odd rule leaves 16 - 4 = 12; across two colliders the inner square is already
// covered by the outer one and the union stays 16.
TEST_F(CompositeCollider2DTest, AHoleStaysWithinOnePolygonAndMergesAwayAcrossTwo)
{
    const Path outer = Square(-2, -2, 2, 2);
    const Path inner = Square(-1, -1, 1, 1);
    const double outerArea = std::fabs(SignedArea(PolygonOf({outer}).GetPath(0)));
    const double innerArea = std::fabs(SignedArea(PolygonOf({inner}).GetPath(0)));
    struct Case
    {
        const char* name;
        bool onePolygon;
        size_t paths;
        double area;
    };
    for (const Case& c : {Case{"one polygon with two paths", true, 2, outerArea - innerArea},
                          Case{"two polygons", false, 1, outerArea}})
    {
        SCOPED_TRACE(c.name);
        Transform* t = MakeStaticBody(c.name);
        CompositeCollider2D* composite = AddComposite(*t);
        if (c.onePolygon)
            AddContributingPolygon(*t, {outer, inner});
        else
        {
            AddContributingPolygon(*t, {outer});
            AddContributingPolygon(*t, {inner});
        }
        EXPECT_EQ(composite->GetPathCount(), c.paths);
        EXPECT_NEAR(CoveredArea(composite->GetCompositePaths()), c.area, 1e-4);
        // The hole gets a chain of its own, so something inside the ring can collide with its
        // inner side too.
        EXPECT_EQ(composite->GetShapes().size(), c.paths) << "one closed chain per path";
    }
}

// The extra point is placed at (0.8, 0.6) times the gap, a direction of length 1, so it lies
// exactly `gap` from the first corner: a gap of 0.004 puts it at (0.0032, 0.0024).
TEST_F(CompositeCollider2DTest, PointsWeldAtTheVertexDistanceButNoCloserThanTheFloor)
{
    struct Case
    {
        float vertexDistance;
        float gap; // between the first corner and an extra point just inside the bottom edge
        bool welded;
    };
    // The first two cases show the floor: with a distance of 0.001 a gap of 0.004 still welds and
    // 0.006 does not, so the value in force lies between them. The last two are above the floor,
    // and there the composite's own 0.01 decides between 0.008 and 0.012.
    for (const Case& c : {Case{0.001f, 0.004f, true}, Case{0.001f, 0.006f, false}, Case{0.01f, 0.008f, true},
                          Case{0.01f, 0.012f, false}})
    {
        SCOPED_TRACE(testing::Message() << "vertex distance " << c.vertexDistance << " gap " << c.gap);
        Transform* t = MakeStaticBody("weld");
        CompositeCollider2D* composite = AddComposite(*t, c.vertexDistance);
        // Off the edge's line, so that the union keeps it.
        const Path path = {Vector2f(0, 0), Vector2f(0.8f * c.gap, 0.6f * c.gap), Vector2f(2, 0),
                           Vector2f(2, 2), Vector2f(0, 2)};
        AddContributingPolygon(*t, {path});
        // Welding takes place when the chains are made, not in the merged paths. The path keeps
        // its five points in both outcomes, and only the chain goes down to four.
        ASSERT_EQ(composite->GetPointCount(), path.size()) << "the union keeps the extra point";
        EXPECT_EQ(ChainPoints(*composite).size(), c.welded ? path.size() - 1 : path.size());
    }
}

// Calls the static outline builder directly, with no body or world. In the case of two closing
// points, they are about 0.0072 apart, so neither welds to the other, yet they lie 0.004 and about
// 0.0045 from the first point. Dropping just the last would leave the other within the weld, so
// the check has to go on from the end.
TEST(CompositeOutlineTest, LastPointsWithinTheWeldOfTheFirstAreDroppedBeforeClosing)
{
    constexpr float kWeld = 0.005f;
    struct Case
    {
        const char* name;
        Path path;
        size_t chainPoints; // 0: no chain
    };
    const std::vector<Case> cases = {
        {"a square", Square(0, 0, 1, 1), 4},
        {"one closing point",
         {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1), Vector2f(0.003f, 0)},
         4},
        {"two closing points",
         {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1), Vector2f(0.0f, 0.004f),
          Vector2f(0.004f, -0.002f)},
         4},
        {"welded down to two points", {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0.002f, 0.002f)}, 0},
        {"too short", {Vector2f(0, 0), Vector2f(1, 0)}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Solver2D::b2ChainShape> chains;
        const bool made = CompositeCollider2D::BuildOutlines(PolygonOf({c.path}), kWeld, 0.02f, chains);
        // The return value says whether a chain was made. Three points of which one welds away
        // leave two, which cannot enclose anything, so the result is false and the list stays
        // empty, the same as for a path that starts with two.
        EXPECT_EQ(made, c.chainPoints != 0);
        if (c.chainPoints == 0)
        {
            EXPECT_TRUE(chains.empty());
            continue;
        }
        ASSERT_EQ(chains.size(), 1u);
        // A closed loop repeats its first point.
        EXPECT_EQ(size_t(chains[0].pointCount), c.chainPoints + 1);
        EXPECT_FLOAT_EQ(chains[0].radius, 0.02f);
        for (size_t i = 0; i < c.chainPoints; ++i)
        {
            // The points that stay are the leading ones of the path, unchanged and in order. The
            // weld drops points at the end and does not move the first point or average the two.
            EXPECT_FLOAT_EQ(chains[0].points[i].x, c.path[i].x);
            EXPECT_FLOAT_EQ(chains[0].points[i].y, c.path[i].y);
        }
    }
}

// One composite is taken through a series of changes, and each step starts from the state the last
// one left. In particular the vertical offset of 2 and the moved second box stay in force to the
// end, so steps cannot be reordered without new expected values.
TEST_F(CompositeCollider2DTest, RemovalOffsetsAndThePolygonGeometryType)
{
    const Rect a{0.0f, 0.0f, 1.0f, 1.0f};
    const Rect b{0.5f, 0.0f, 2.0f, 1.0f};
    Transform* t = MakeStaticBody("composite");
    CompositeCollider2D* composite = AddComposite(*t);
    BoxCollider2D* boxA = AddContributingBox(*t, a);
    BoxCollider2D* boxB = AddContributingBox(*t, b);
    // 1 + 1.5 - 0.5 = 2 while the boxes overlap between x = 0.5 and 1. Moving the second box 3 to
    // the right puts it at 3.5 to 5, and the total becomes 2.5 in two paths.
    EXPECT_NEAR(CoveredArea(composite->GetCompositePaths()), a.Area() + b.Area() - OverlapArea(a, b), 1e-4);

    // A contributor's offset moves its part.
    boxB->SetOffset(Vector2f(boxB->m_Offset.x + 3.0f, boxB->m_Offset.y));
    EXPECT_EQ(composite->GetPathCount(), 2u) << "the moved box no longer touches the other";
    EXPECT_NEAR(Bounds(composite->GetCompositePaths()).x1, b.x1 + 3.0f, 1e-5f);
    EXPECT_NEAR(CoveredArea(composite->GetCompositePaths()), a.Area() + b.Area(), 1e-4);

    // The composite's own offset moves the merged paths.
    composite->SetOffset(Vector2f(0.0f, 2.0f));
    EXPECT_NEAR(Bounds(composite->GetCompositePaths()).y0, a.y0 + 2.0f, 1e-5f);
    EXPECT_NEAR(Bounds(composite->GetCompositePaths()).y1, a.y1 + 2.0f, 1e-5f);

    // A disabled contributor leaves; it comes back when enabled.
    boxB->SetEnabled(false);
    EXPECT_FALSE(composite->ListsSubCollider(*boxB));
    EXPECT_EQ(composite->GetPathCount(), 1u);
    EXPECT_NEAR(CoveredArea(composite->GetCompositePaths()), a.Area(), 1e-4);
    EXPECT_TRUE(boxB->GetShapes().empty()) << "a disabled box makes no shapes either";
    boxB->SetEnabled(true);
    EXPECT_TRUE(composite->ListsSubCollider(*boxB));
    EXPECT_EQ(composite->GetPathCount(), 2u);

    // Clearing the flag takes the box out and gives it shapes of its own.
    boxA->m_UsedByComposite = false;
    // The flag was written straight to the field, which tells nobody. This rebuild is what makes
    // the box leave the composite and build its own shape.
    boxA->RecreateShapesSlot(nullptr);
    EXPECT_FALSE(composite->ListsSubCollider(*boxA));
    EXPECT_FALSE(boxA->GetShapes().empty());
    EXPECT_EQ(composite->GetPathCount(), 1u);

    // The polygon geometry type gives convex pieces covering the paths.
    composite->m_GeometryType = int32_t(CompositeGeometryType2D::kPolygons);
    composite->RecreateShapesSlot(nullptr);
    ASSERT_FALSE(composite->GetShapes().empty());
    double pieces = 0.0;
    for (const Solver2D::b2BodyShape* shape : composite->GetShapes())
    {
        ASSERT_EQ(shape->shape->type, Solver2D::kPolygonShape);
        const auto& piece = static_cast<const Solver2D::b2PolygonShape&>(*shape->shape);
        Polygon2DPath path(kMemTempAlloc);
        for (int32_t i = 0; i < piece.pointCount; ++i)
            path.push_back(Vector2f(piece.points[i].x, piece.points[i].y));
        // Signed areas are added on purpose: a piece wound clockwise would lower the sum and fail
        // the comparison. Only the second box is left in the composite by now, so the pieces
        // should add up to 1.5.
        pieces += SignedArea(path);
    }
    EXPECT_NEAR(pieces, CoveredArea(composite->GetCompositePaths()), 1e-3);
}

// With generation type 1 the composite keeps two things at different ages: the per-collider
// records, which follow the box at once, and the merged paths and shapes, which stay as the last
// build left them. The test moves the box and reads both.
TEST_F(CompositeCollider2DTest, TheManualGenerationTypeUpdatesRecordsButNotShapes)
{
    Transform* t = MakeStaticBody("manual");
    CompositeCollider2D* composite = AddComposite(*t, kCompositeMinimumVertexDistance2D, 0, 1);
    BoxCollider2D* box = AddContributingBox(*t, Rect{0, 0, 1, 1});
    // Built once through the registration; the box's arrival waits for a build.
    ASSERT_TRUE(composite->ListsSubCollider(*box));
    EXPECT_TRUE(composite->IsRegenerationPending());
    // Copied by value, because the record itself is rewritten when the box moves. A reference
    // would compare the new points with themselves.
    const ColliderIntPaths2D before = composite->GetSubColliders()[0].m_ColliderPaths;
    const size_t shapesBefore = composite->GetShapes().size();
    box->SetOffset(Vector2f(5.0f, 0.0f));
    const ColliderIntPaths2D after = composite->GetSubColliders()[0].m_ColliderPaths;
    ASSERT_EQ(after.size(), 1u);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NE(after[0][0].x, before[0][0].x) << "the record follows the box";
    EXPECT_EQ(composite->GetShapes().size(), shapesBefore);
    // The only build so far ran when the composite was added, before there was a box, so there is
    // nothing merged to keep.
    EXPECT_EQ(composite->GetPathCount(), 0u) << "the paths wait for a build";
    // A build made for another reason merges the records.
    composite->SetIsTrigger(true);
    EXPECT_EQ(composite->GetPathCount(), 0u) << "a rebuild request is also passed over";
    // (The build the registration makes.)
    composite->Collider2D::RecreateShapesSlot(nullptr);
    // The qualified call runs the base class's version and so goes past the composite's own
    // override, which is where a manual composite passes over rebuild requests.
    ASSERT_EQ(composite->GetPathCount(), 1u);
    // SetOffset replaced the box's centre of 0.5 with 5, so with a width of 1 the left side is at
    // 4.5.
    EXPECT_NEAR(Bounds(composite->GetCompositePaths()).x0, 5.0f - 0.5f * box->m_Size.x, 1e-5f);
    EXPECT_FALSE(composite->IsRegenerationPending());
}

TEST_F(CompositeCollider2DTest, ACompositeCannotBeDisabledAndReadsPathsWithinBounds)
{
    Transform* t = MakeStaticBody("always");
    CompositeCollider2D* composite = AddComposite(*t);
    AddContributingBox(*t, Rect{0, 0, 1, 2});
    ASSERT_EQ(composite->GetShapes().size(), 1u);
    EXPECT_FALSE(composite->CanBeEnabled());
    composite->SetEnabled(false);
    EXPECT_TRUE(composite->GetEnabled());
    EXPECT_EQ(composite->GetShapes().size(), 1u);

    const size_t points = composite->GetPointCount();
    ASSERT_EQ(points, 4u);
    // The filler (-7, -7) lies outside the box's path, which spans 0 to 1 by 0 to 2, so a slot
    // still holding it was not written. It is refilled before each case.
    std::vector<Vector2f> out(8, Vector2f(-7, -7));
    struct Case
    {
        int index;
        size_t capacity;
        size_t copied;
    };
    // There is one path, so index 1 is the first one past the end. The extreme int values are
    // there for an index check that converts to an unsigned type or does arithmetic first. A
    // capacity of 2 copies the first two points and reports 2, not the path's full count of 4.
    for (const Case& c :
         {Case{0, 8, points}, Case{0, 2, 2}, Case{0, 0, 0}, Case{-1, 8, 0}, Case{1, 8, 0},
          Case{std::numeric_limits<int>::min(), 8, 0}, Case{std::numeric_limits<int>::max(), 8, 0}})
    {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " capacity " << c.capacity);
        std::fill(out.begin(), out.end(), Vector2f(-7, -7));
        EXPECT_EQ(composite->GetPath(c.index, out.data(), c.capacity), c.copied);
        for (size_t i = 0; i < out.size(); ++i)
        {
            if (i < c.copied)
                EXPECT_EQ(out[i], composite->GetCompositePaths().GetPath(0)[i]);
            else
                EXPECT_EQ(out[i], Vector2f(-7, -7)) << "nothing written past the copied points";
        }
    }
    // A null destination counts as no room, whatever capacity is claimed.
    EXPECT_EQ(composite->GetPath(0, nullptr, 8), 0u);
}

TEST_F(CompositeCollider2DTest, RemovingTheCompositeGivesTheBoxesTheirShapesBack)
{
    Transform* t = MakeStaticBody("leaving");
    CompositeCollider2D* composite = AddComposite(*t);
    BoxCollider2D* box = AddContributingBox(*t, Rect{0, 0, 1, 1});
    ASSERT_TRUE(box->GetShapes().empty());
    // Leaving has to clear both directions of the link: the composite's list of records and the
    // box's pointer to the composite. A box still pointing at it would go on making no shapes of
    // its own.
    composite->Deactivate(DeactivationMode::kComponentRemoved);
    EXPECT_TRUE(composite->GetSubColliders().empty());
    EXPECT_EQ(box->GetCompositeCollider(), nullptr);
    EXPECT_EQ(box->GetShapes().size(), 1u);
}

// Coordinates at the ends of the 64-bit range would overflow in the clipping arithmetic, so a path
// is cut off at such a point. The second path can keep no more than its first point and the third
// no more than two, and neither is enough for an area.
TEST_F(CompositeCollider2DTest, IntegerPointsBeyondTheReachEndTheirPath)
{
    const int64_t far = std::numeric_limits<int64_t>::max();
    const int64_t unit = int64_t(kColliderIntegerScale);
    const ColliderIntPaths2D paths = {
        {{0, 0}, {unit, 0}, {unit, unit}, {0, unit}},
        {{0, 0}, {far, 0}, {far, far}, {0, far}},
        {{-far, -far}, {0, 0}, {unit, 0}},
    };
    ColliderIntPaths2D united;
    ASSERT_TRUE(ClipperUnionWithFill({&paths}, united, ClipperFillRule2D::kNonZero));
    ASSERT_EQ(united.size(), 1u) << "only the unit square keeps three points";
    // The output list still holds the earlier result and the count is 1 again, so the call
    // replaces the contents and does not append to them.
    ASSERT_TRUE(ClipperUnion(paths, united));
    EXPECT_EQ(united.size(), 1u);

    // A composite whose only stored record reaches too far builds no shapes.
    Transform* t = MakeStaticBody("far");
    CompositeCollider2D* composite = AddComposite(*t);
    // The record is put straight into the stored list with no collider behind it, so nothing
    // recomputes it. The SetOffset that follows is there to make the composite build from it.
    composite->m_ColliderPaths.push_back({PPtr<Collider2D>(), {paths[1]}});
    composite->SetOffset(Vector2f(0.0f, 1.0f));
    EXPECT_TRUE(composite->GetShapes().empty());
    EXPECT_EQ(composite->GetPathCount(), 0u);
}

// The fields are given values other than the ones a fresh composite holds, so that a field left
// out of the transfer shows up. The copy is then reused for the range checks, which is why its
// second path must still hold one point.
TEST_F(CompositeCollider2DTest, TheStoredFormRoundTripsAndIsCheckedAfterLoading)
{
    CompositeCollider2D* composite = Make<CompositeCollider2D>();
    composite->Reset();
    composite->m_GeometryType = 1;
    composite->m_GenerationType = 1;
    composite->m_VertexDistance = 0.25f;
    composite->m_EdgeRadius = 0.125f;
    composite->m_Offset = Vector2f(1.5f, -2.0f);
    BoxCollider2D* box = Make<BoxCollider2D>();
    box->Reset();
    // Covers the awkward contents: the smallest 64-bit value, which a transfer through floating
    // point or a negation could spoil, and an empty second path, which has to come back as an
    // empty path and not vanish from the list.
    composite->m_ColliderPaths.push_back(
        {PPtr<Collider2D>(box), {{{1, 2}, {-3, 4}, {std::numeric_limits<int64_t>::min(), 6}}, {}}});
    composite->m_CompositePaths = PolygonOf({Square(0, 0, 1, 1), {Vector2f(3, 4)}});
    CompositeCollider2D* copy = Make<CompositeCollider2D>();
    copy->Reset();
    RoundTrip(*composite, *copy, "CompositeCollider2D");
    EXPECT_EQ(copy->m_GeometryType, 1);
    EXPECT_EQ(copy->m_GenerationType, 1);
    EXPECT_FLOAT_EQ(copy->m_VertexDistance, 0.25f);
    EXPECT_FLOAT_EQ(copy->m_EdgeRadius, 0.125f);
    EXPECT_EQ(copy->m_Offset, Vector2f(1.5f, -2.0f));
    ASSERT_EQ(copy->m_ColliderPaths.size(), 1u);
    EXPECT_EQ(copy->m_ColliderPaths[0].m_Collider.GetInstanceID(), box->GetInstanceID());
    ASSERT_EQ(copy->m_ColliderPaths[0].m_ColliderPaths.size(), 2u);
    const ColliderIntPath2D& stored = copy->m_ColliderPaths[0].m_ColliderPaths[0];
    const ColliderIntPath2D& original = composite->m_ColliderPaths[0].m_ColliderPaths[0];
    ASSERT_EQ(stored.size(), original.size());
    for (size_t i = 0; i < stored.size(); ++i)
    {
        EXPECT_EQ(stored[i].x, original[i].x);
        EXPECT_EQ(stored[i].y, original[i].y);
    }
    EXPECT_TRUE(copy->m_ColliderPaths[0].m_ColliderPaths[1].empty());
    ASSERT_EQ(copy->GetPathCount(), 2u);
    EXPECT_EQ(copy->GetCompositePaths().GetPath(0)[2], Vector2f(1, 1));
    EXPECT_EQ(copy->GetCompositePaths().GetPath(1)[0], Vector2f(3, 4));

    // The checks after loading.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int32_t geometry, generation;
        float vertexDistance, edgeRadius;
        int32_t wantGeometry, wantGeneration;
        float wantVertexDistance, wantEdgeRadius;
    };
    // Out-of-range enum values fall back to 0 instead of being clamped, so 5 does not become 1.
    // Large finite lengths are clamped to 1e6, but values that are not finite take the lower
    // limit: an infinite edge radius becomes 0, not 1e6.
    for (const Case& c :
         {Case{5, -1, 0.0001f, -1.0f, 0, 0, 0.0005f, 0.0f}, Case{1, 1, 2e6f, 2e6f, 1, 1, 1e6f, 1e6f},
          Case{0, 0, nan, nan, 0, 0, 0.0005f, 0.0f}, Case{2, 3, 3.0f, inf, 0, 0, 3.0f, 0.0f}})
    {
        copy->m_GeometryType = c.geometry;
        copy->m_GenerationType = c.generation;
        copy->m_VertexDistance = c.vertexDistance;
        copy->m_EdgeRadius = c.edgeRadius;
        // Set again in every pass, as the check in the previous pass has already cleaned it. One
        // bad coordinate resets the whole point, so the finite y of 1 becomes 0 as well.
        copy->m_CompositePaths.GetPath(1)[0] = Vector2f(nan, 1.0f);
        copy->CheckConsistency();
        EXPECT_EQ(copy->m_GeometryType, c.wantGeometry);
        EXPECT_EQ(copy->m_GenerationType, c.wantGeneration);
        EXPECT_FLOAT_EQ(copy->m_VertexDistance, c.wantVertexDistance);
        EXPECT_FLOAT_EQ(copy->m_EdgeRadius, c.wantEdgeRadius);
        EXPECT_EQ(copy->GetCompositePaths().GetPath(1)[0], Vector2f(0, 0));
    }
}

// The tree has one box for each reason to be taken or passed over: on the composite's own object,
// on a child, on an inactive child, under another composite, and without the flag. All exist
// before the composite does, so it has to find them itself.
TEST_F(CompositeCollider2DTest, AnAddedCompositeGathersTheFlaggedCollidersBelowIt)
{
    Transform* root = MakeStaticBody("root");
    Transform* child = MakeObject("child", Vector3f(2, 0, 0), Vector3f(1, 1, 1), root);
    Transform* hidden = MakeObject("hidden", Vector3f(4, 0, 0), Vector3f(1, 1, 1), root, false);
    Transform* other = MakeStaticBody("other", Vector3f(-4, 0, 0));
    ASSERT_TRUE(TransformSetParent(*other, root, TransformSetParentMode::kWorldPositionStays));
    BoxCollider2D* own = AddContributingBox(*root, Rect{0, 0, 1, 1});
    BoxCollider2D* below = AddContributingBox(*child, Rect{0, 0, 1, 1});
    BoxCollider2D* inactive = AddContributingBox(*hidden, Rect{0, 0, 1, 1});
    // Added before its box so that the box already belongs somewhere. The later composite on the
    // root must leave that link alone, which is checked from both sides.
    CompositeCollider2D* otherComposite = AddComposite(*other);
    BoxCollider2D* beyond = AddContributingBox(*other, Rect{0, 0, 1, 1});
    BoxCollider2D* unflagged = AddBox(*child, Vector2f(1, 1));
    ASSERT_TRUE(otherComposite->ListsSubCollider(*beyond));

    // Added as a component at run time: the flagged colliders below are gathered and told.
    CompositeCollider2D* composite = Make<CompositeCollider2D>();
    composite->Reset();
    ASSERT_TRUE(GameObjectAddComponentInternal(root->GetGameObject(), composite));
    // This awake mode stands for a component added at run time and is the one under test here; the
    // fixture's AddComposite uses another.
    composite->AwakeFromLoad(kAwakeAfterAddOrClone);
    EXPECT_TRUE(composite->ListsSubCollider(*own));
    EXPECT_TRUE(composite->ListsSubCollider(*below));
    EXPECT_FALSE(composite->ListsSubCollider(*inactive)) << "an inactive object is passed over";
    EXPECT_FALSE(composite->ListsSubCollider(*beyond)) << "another composite ends the descent";
    EXPECT_FALSE(composite->ListsSubCollider(*unflagged));
    EXPECT_TRUE(otherComposite->ListsSubCollider(*beyond));
    EXPECT_TRUE(own->GetShapes().empty());
    EXPECT_TRUE(below->GetShapes().empty());
    EXPECT_FALSE(unflagged->GetShapes().empty());
    // The two boxes, two units apart, give two outlines.
    EXPECT_EQ(composite->GetPathCount(), 2u);
    EXPECT_EQ(composite->GetShapes().size(), 2u);
}

// The stored merged path is made to disagree with the stored record on purpose: a 6 x 6 square
// against a unit square. The area then tells which one the shapes came from, 36 for the stored
// path and 1 for a fresh merge, and both awake orders must give 36.
TEST_F(CompositeCollider2DTest, ALoadedCompositeBuildsFromItsStoredPathsUntilAContributorChanges)
{
    for (const bool compositeFirst : {true, false})
    {
        SCOPED_TRACE(compositeFirst ? "composite awoken first" : "box awoken first");
        Transform* t = MakeStaticBody("loaded");
        BoxCollider2D* box = Make<BoxCollider2D>();
        box->Reset();
        box->m_UsedByComposite = true;
        CompositeCollider2D* composite = Make<CompositeCollider2D>();
        composite->Reset();
        // As loaded: a record for the box and stored merged paths that differ from what it gives.
        const int64_t unit = int64_t(kColliderIntegerScale);
        composite->m_ColliderPaths.push_back(
            {PPtr<Collider2D>(box), {{{0, 0}, {unit, 0}, {unit, unit}, {0, unit}}}});
        composite->m_CompositePaths = PolygonOf({Square(-3, -3, 3, 3)});
        // Joined as the loader joins them, without an awake of their own.
        ASSERT_TRUE(GameObjectAppendComponentPair(t->GetGameObject(), composite));
        ASSERT_TRUE(GameObjectAppendComponentPair(t->GetGameObject(), box));
        if (compositeFirst)
            composite->AwakeFromLoad(kAwakeAfterLoading);
        box->AwakeFromLoad(kAwakeAfterLoading);

        if (!compositeFirst)
            composite->AwakeFromLoad(kAwakeAfterLoading);
        EXPECT_TRUE(box->IsInComposite());
        EXPECT_TRUE(box->GetShapes().empty());
        ASSERT_EQ(composite->GetPathCount(), 1u);
        EXPECT_NEAR(CoveredArea(composite->GetCompositePaths()), 36.0, 1e-4) << "the stored paths are used";
        EXPECT_EQ(ChainPoints(*composite).size(), 4u);
        EXPECT_NEAR(ChainPoints(*composite)[0].x, composite->GetCompositePaths().GetPath(0)[0].x, 1e-6f);

        // A contributor change merges the records again.
        box->SetOffset(Vector2f(0.25f, 0.0f));
        ASSERT_EQ(composite->GetPathCount(), 1u);
        // The fresh merge throws the stored 6 x 6 path away. The default box is 1 wide and centred
        // at 0.25, so its left side is at -0.25.
        EXPECT_NEAR(CoveredArea(composite->GetCompositePaths()), double(box->m_Size.x * box->m_Size.y), 1e-4);
        EXPECT_NEAR(Bounds(composite->GetCompositePaths()).x0, 0.25f - 0.5f * box->m_Size.x, 1e-5f);
    }
}

// What a watcher below the composite saw while the composite told its transforms.
struct BroadcastSeen
{
    bool holding = false;
    size_t records = 0;
    size_t shapes = 0;
    int calls = 0;
};
// Global because the message callback is a plain function that receives no pointer to the test. A
// test that uses it has to reset it first.
BroadcastSeen g_Seen;

// Runs in the middle of the composite's awake, and reads the composite through the pointer the
// message carries. It takes numbers only and keeps no pointer, so nothing outlives the call.
void WatchCompositeAdded(Object*, int32_t, MessageData& data)
{
    const auto* composite = reinterpret_cast<const CompositeCollider2D*>(data.data);
    g_Seen.holding = composite->IsHoldingRegeneration();
    g_Seen.records = composite->GetSubColliders().size();
    g_Seen.shapes = composite->GetShapes().size();
    ++g_Seen.calls;
}

class CompositeBroadcastTest : public CompositeCollider2DTest
{
protected:
    // Rigidbodies watch the message: one below the composite hears it after the contributors above.
    void RegisterTestMessages(MessageHandler& messages) override
    {
        // Registering on the rigidbody class leaves the boxes' own handling of the same message in
        // place, so they still answer it as usual while the bodies only observe.
        ASSERT_TRUE(RegisterMessageCallback(messages, Rigidbody2D::GetClassRuntimeType(),
                                            kCompositeColliderAddedMessage, &WatchCompositeAdded, nullptr));
    }
};

// Without the hold, each of the three boxes answering would make the composite rebuild. The
// watcher shows the state at the end of the broadcast: three records, no shapes, and the hold
// still on.
TEST_F(CompositeBroadcastTest, ContributorsAnswerUnderTheHoldAndTheCompositeBuildsOnceAfter)
{
    g_Seen = BroadcastSeen();
    Transform* root = MakeStaticBody("root");
    // Each rectangle overlaps the next by 0.5, so the three merge into a single outline from x = 0
    // to 2. The last side is reached only if the third box was part of the build.
    const Rect rects[] = {{0, 0, 1, 1}, {0.5f, 0, 1.5f, 1}, {1, 0, 2, 1}};
    for (const Rect& r : rects)
        AddContributingBox(*root, r);
    // It has a rigidbody of its own because that is the class the callback is registered for. Its
    // place below the root makes it hear the message after the root's components.
    Transform* below = MakeStaticBody("below", Vector3f(0, -5, 0));
    ASSERT_TRUE(TransformSetParent(*below, root, TransformSetParentMode::kWorldPositionStays));
    CompositeCollider2D* composite = Make<CompositeCollider2D>();
    composite->Reset();
    ASSERT_TRUE(GameObjectAppendComponentPair(root->GetGameObject(), composite));
    composite->AwakeFromLoad(kAwakeFromCode);
    // Heard by both rigidbodies; the one below hears it last, when all three boxes have answered.
    EXPECT_EQ(g_Seen.calls, 2);
    EXPECT_TRUE(g_Seen.holding);
    EXPECT_EQ(g_Seen.records, 3u);
    EXPECT_EQ(g_Seen.shapes, 0u) << "no rebuild while the contributors answer";
    EXPECT_FALSE(composite->IsHoldingRegeneration());
    EXPECT_EQ(composite->GetShapes().size(), 1u) << "built once afterwards, from the three boxes";
    EXPECT_NEAR(Bounds(composite->GetCompositePaths()).x1, 2.0f, 1e-5f);
}
} // namespace

// Which composite a box feeds is decided by the body it hangs on, not by the nearest composite.
// Here the child has a composite but no body, so its box goes to the root's until a body is added
// to the child.
TEST_F(CompositeCollider2DTest, AnAddedBodyTakesTheCollidersBelowIntoItsOwnComposite)
{
    Transform* root = MakeStaticBody("root");
    CompositeCollider2D* rootComposite = AddComposite(*root);
    Transform* child = MakeObject("child", Vector3f(3, 0, 0), Vector3f(1, 1, 1), root);
    CompositeCollider2D* childComposite = AddComposite(*child);
    BoxCollider2D* box = AddContributingBox(*child, Rect{0, 0, 1, 1});
    Transform* nested = MakeStaticBody("nested", Vector3f(6, 0, 0));
    ASSERT_TRUE(TransformSetParent(*nested, child, TransformSetParentMode::kWorldPositionStays));
    CompositeCollider2D* nestedComposite = AddComposite(*nested);
    BoxCollider2D* deep = AddContributingBox(*nested, Rect{0, 0, 1, 1});
    // Without a body of its own the child's box feeds the composite of the body it hangs on.
    ASSERT_TRUE(rootComposite->ListsSubCollider(*box));
    ASSERT_EQ(box->GetCompositeCollider(), rootComposite);
    ASSERT_TRUE(nestedComposite->ListsSubCollider(*deep));

    Rigidbody2D* body = Make<Rigidbody2D>();
    body->Reset();
    body->m_BodyType = int32_t(RigidbodyType2D::kStatic);
    ASSERT_TRUE(GameObjectAddComponentInternal(child->GetGameObject(), body));
    // The awake after adding is the point where ownership moves. The box has to leave the old
    // composite before or while joining the new one, otherwise both would hold its outline, so the
    // expectations check the lists of both and the box's own pointer.
    body->AwakeFromLoad(kAwakeAfterAddOrClone);

    EXPECT_FALSE(rootComposite->ListsSubCollider(*box)) << "the old composite let go of it";
    EXPECT_EQ(box->GetCompositeCollider(), childComposite);
    EXPECT_TRUE(childComposite->ListsSubCollider(*box));
    EXPECT_EQ(childComposite->GetAttachedRigidbody(), body);
    // The root's composite had no other contributor, so it must drop to zero paths. A leftover
    // path would mean that it was not rebuilt after letting go.
    EXPECT_EQ(rootComposite->GetPathCount(), 0u);
    EXPECT_EQ(childComposite->GetPathCount(), 1u);
    // A collider of a nested body stays with that body's composite.
    EXPECT_TRUE(nestedComposite->ListsSubCollider(*deep));
    EXPECT_EQ(deep->GetCompositeCollider(), nestedComposite);
}
