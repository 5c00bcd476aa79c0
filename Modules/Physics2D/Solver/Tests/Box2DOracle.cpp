// The differential tests' oracle: Debian's Box2D called through its public header only. This
// translation unit includes nothing of ours (Box2D's global classes share names with none of ours,
// but keeping the two apart keeps it that way); it speaks plain float arrays, declared again by the
// tests that call it.
//
// A shape is [radius, count, x0, y0, x1, y1, ...]: count 1 is a circle around (x0, y0), 3 to 8 the
// input points of a polygon (its hull is Box2D's own). A pose is [x, y, angle]; a sweep is
// [localCenter x, y, start centre x, y, end centre x, y, start angle, end angle, start fraction].

#include <box2d/box2d.h>
// The distance and time-of-impact entry points are public headers of the package that box2d.h
// does not gather.
#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>

namespace
{
struct OracleShape
{
    b2CircleShape circle;
    b2PolygonShape polygon;
    const b2Shape* shape = nullptr;
    bool isCircle = false;

    explicit OracleShape(const float* data)
    {
        int count = static_cast<int>(data[1]);
        if (count == 1)
        {
            circle.m_radius = data[0];
            circle.m_p.Set(data[2], data[3]);
            shape = &circle;
            isCircle = true;
            return;
        }
        b2Vec2 points[b2_maxPolygonVertices];
        for (int i = 0; i < count && i < b2_maxPolygonVertices; ++i)
            points[i].Set(data[2 + 2 * i], data[3 + 2 * i]);
        polygon.Set(points, count < b2_maxPolygonVertices ? count : b2_maxPolygonVertices);
        polygon.m_radius = data[0];
        shape = &polygon;
    }
};

b2Transform Pose(const float* pose)
{
    b2Transform xf;
    xf.Set(b2Vec2(pose[0], pose[1]), pose[2]);
    return xf;
}

b2Sweep Sweep(const float* s)
{
    b2Sweep sweep;
    sweep.localCenter.Set(s[0], s[1]);
    sweep.c0.Set(s[2], s[3]);
    sweep.c.Set(s[4], s[5]);
    sweep.a0 = s[6];
    sweep.a = s[7];
    sweep.alpha0 = s[8];
    return sweep;
}
} // namespace

// mass, centre x, centre y, rotational inertia about the origin.
extern "C" void OracleBox2DMass(const float* shapeData, float density, float* out)
{
    OracleShape shape(shapeData);
    b2MassData mass;
    shape.shape->ComputeMass(&mass, density);
    out[0] = mass.mass;
    out[1] = mass.center.x;
    out[2] = mass.center.y;
    out[3] = mass.I;
}

// The world manifold of a circle/circle, polygon/circle or polygon/polygon pair: the point count,
// then out = normal x, y, point 0 x, y, point 1 x, y, separation 0, 1.
extern "C" int OracleBox2DWorldManifold(const float* shapeA, const float* poseA, const float* shapeB,
                                        const float* poseB, float* out)
{
    OracleShape a(shapeA), b(shapeB);
    b2Transform xfA = Pose(poseA), xfB = Pose(poseB);
    b2Manifold manifold;
    manifold.pointCount = 0;
    if (a.isCircle && b.isCircle)
        b2CollideCircles(&manifold, &a.circle, xfA, &b.circle, xfB);
    else if (!a.isCircle && b.isCircle)
        b2CollidePolygonAndCircle(&manifold, &a.polygon, xfA, &b.circle, xfB);
    else if (!a.isCircle && !b.isCircle)
        b2CollidePolygons(&manifold, &a.polygon, xfA, &b.polygon, xfB);
    else
        return -1;
    if (manifold.pointCount == 0)
        return 0;
    b2WorldManifold world;
    world.Initialize(&manifold, xfA, a.shape->m_radius, xfB, b.shape->m_radius);
    out[0] = world.normal.x;
    out[1] = world.normal.y;
    for (int i = 0; i < 2; ++i)
    {
        out[2 + 2 * i] = world.points[i].x;
        out[3 + 2 * i] = world.points[i].y;
        out[6 + i] = world.separations[i];
    }
    return manifold.pointCount;
}

// GJK distance with radii from a fresh cache; out = point A x, y, point B x, y.
extern "C" float OracleBox2DDistance(const float* shapeA, const float* poseA, const float* shapeB,
                                     const float* poseB, float* out)
{
    OracleShape a(shapeA), b(shapeB);
    b2DistanceInput input;
    input.proxyA.Set(a.shape, 0);
    input.proxyB.Set(b.shape, 0);
    input.transformA = Pose(poseA);
    input.transformB = Pose(poseB);
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    out[0] = output.pointA.x;
    out[1] = output.pointA.y;
    out[2] = output.pointB.x;
    out[3] = output.pointB.y;
    return output.distance;
}

// Time of impact: the state (0 unknown .. 4 separated), the fraction in *fraction.
extern "C" int OracleBox2DImpact(const float* shapeA, const float* sweepA, const float* shapeB,
                                 const float* sweepB, float maxFraction, float* fraction)
{
    OracleShape a(shapeA), b(shapeB);
    b2TOIInput input;
    input.proxyA.Set(a.shape, 0);
    input.proxyB.Set(b.shape, 0);
    input.sweepA = Sweep(sweepA);
    input.sweepB = Sweep(sweepB);
    input.tMax = maxFraction;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    *fraction = output.t;
    return static_cast<int>(output.state);
}
