/*
 * Works out the matrices, bounding spheres and distances that shadow maps are fitted with, keeping
 * no state between calls. The point and spot builders share LocalShadowNearPlane for the near
 * plane and SaneFar for the far one. ComputeShadowSliceSphere tries two cheap diagonals before it
 * falls back to ComputeMinimalBoundingSphere, which recurses through MinimalBall on a
 * double-precision copy. StableFitCornerRatio and StableFitLambda give the two inputs of
 * StableFitRangeScale.
 */
#include "Runtime/Camera/ShadowProjection.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Rows of each cube face's rotation: x, y and z axes.
constexpr int kFaceCount = 6;
// The third row points backwards from the face: face 0 has (-1, 0, 0), which
// GetShadowCubeFaceDirection negates to (1, 0, 0).
constexpr float kCubeFaceAxes[kFaceCount][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

constexpr float kHomogeneousMinW = 1e-7f;
// Added to both divisors in ShadowSweepDistance: one is zero when the centre lies on the exit
// plane, the other nears zero when the ray almost grazes it.
constexpr float kSweepEpsilon = 1e-4f;

Vector3f FaceAxis(int face, int axis)
{
    const float* a = kCubeFaceAxes[face][axis];
    return Vector3f(a[0], a[1], a[2]);
}

// Double precision points for the sphere construction.
struct Point3d
{
    double x = 0.0, y = 0.0, z = 0.0;
};

Point3d ToDouble(const Vector3f& v)
{
    return Point3d{v.x, v.y, v.z};
}
Point3d Sub(const Point3d& a, const Point3d& b)
{
    return Point3d{a.x - b.x, a.y - b.y, a.z - b.z};
}
Point3d Add(const Point3d& a, const Point3d& b)
{
    return Point3d{a.x + b.x, a.y + b.y, a.z + b.z};
}
Point3d Mul(const Point3d& a, double s)
{
    return Point3d{a.x * s, a.y * s, a.z * s};
}
double Dot(const Point3d& a, const Point3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point3d Cross(const Point3d& a, const Point3d& b)
{
    return Point3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Ball
{
    Point3d center;
    double radiusSquared = -1.0; // negative: holds nothing
};

// Containment with a tolerance relative to the ball and the points' scale, so that the support
// points themselves always count as inside.
bool Holds(const Ball& ball, const Point3d& p, double scaleSquared)
{
    const Point3d d = Sub(p, ball.center);
    return Dot(d, d) <= ball.radiusSquared + 1e-10 * (ball.radiusSquared + scaleSquared);
}

Ball BallOfTwo(const Point3d& a, const Point3d& b)
{
    const Point3d d = Sub(b, a);
    return Ball{Mul(Add(a, b), 0.5), Dot(d, d) * 0.25};
}

// Circumcircle of the three points, its centre found as an offset from a. For (0,0,0), (2,0,0) and
// (0,2,0) the denominator is 32 and the offset (1,1,0), so the squared radius is 2. out is written
// only on success.
bool BallOfThree(const Point3d& a, const Point3d& b, const Point3d& c, Ball& out)
{
    const Point3d u = Sub(b, a);
    const Point3d v = Sub(c, a);
    const Point3d n = Cross(u, v);
    const double denominator = 2.0 * Dot(n, n);
    // Dot(n, n) carries the squared sine of the angle at a, so the limit depends on shape, not
    // size. The negated comparison also refuses NaN and coinciding points.
    if (!(denominator > 1e-14 * Dot(u, u) * Dot(v, v)))
        return false;
    const Point3d offset =
        Mul(Add(Mul(Cross(n, u), Dot(v, v)), Mul(Cross(v, n), Dot(u, u))), 1.0 / denominator);
    out = Ball{Add(a, offset), Dot(offset, offset)};
    return true;
}

bool BallOfFour(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& d, Ball& out)
{
    const Point3d u = Sub(b, a);
    const Point3d v = Sub(c, a);
    const Point3d w = Sub(d, a);
    const double determinant = Dot(u, Cross(v, w));
    const double scale = std::sqrt(Dot(u, u) * Dot(v, v) * Dot(w, w));
    if (!(std::fabs(determinant) > 1e-10 * scale))
        return false;
    // Cramer's rule for the point equally far from all four. Edges (2,0,0), (0,2,0) and (0,0,2)
    // give a determinant of 8 and an offset of (1,1,1).
    const Point3d offset =
        Mul(Add(Add(Mul(Cross(v, w), Dot(u, u)), Mul(Cross(w, u), Dot(v, v))), Mul(Cross(u, v), Dot(w, w))),
            0.5 / determinant);
    out = Ball{Add(a, offset), Dot(offset, offset)};
    return true;
}

// The smallest ball through the support points. Degenerate supports (collinear three, coplanar
// four) have no such ball; the smallest ball of their subsets holding all of them stands in.
Ball BallOfSupport(const Point3d* support, int count, double scaleSquared)
{
    Ball ball;
    if (count == 0)
        return ball;
    if (count == 1)
        return Ball{support[0], 0.0};
    if (count == 2)
        return BallOfTwo(support[0], support[1]);
    const bool solved = count == 3 ? BallOfThree(support[0], support[1], support[2], ball)
                                   : BallOfFour(support[0], support[1], support[2], support[3], ball);
    if (solved)
        return ball;
    Ball best;
    const auto consider = [&](const Ball& candidate)
    {
        for (int i = 0; i < count; ++i)
            if (!Holds(candidate, support[i], scaleSquared))
                return;
        if (best.radiusSquared < 0.0 || candidate.radiusSquared < best.radiusSquared)
            best = candidate;
    };
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            consider(BallOfTwo(support[i], support[j]));
    // With three points the only triple has already failed above, so triples are worth trying for
    // four alone.
    if (count == 4)
        for (int skip = 0; skip < 4; ++skip)
        {
            Point3d three[3];
            for (int i = 0, k = 0; i < 4; ++i)
                if (i != skip)
                    three[k++] = support[i];
            Ball candidate;
            if (BallOfThree(three[0], three[1], three[2], candidate))
                consider(candidate);
        }
    return best;
}

// Move-to-front construction: the ball of points[0, count) with the support points on its boundary.
Ball MinimalBall(Point3d* points, int count, Point3d* support, int supportCount, double scaleSquared)
{
    Ball ball = BallOfSupport(support, supportCount, scaleSquared);
    // Four boundary points fix the ball and fill the support array, so the recursion ends here.
    if (supportCount == 4)
        return ball;
    for (int i = 0; i < count; ++i)
    {
        if (Holds(ball, points[i], scaleSquared))
            continue;
        support[supportCount] = points[i];
        // A point outside the ball of the earlier points must lie on the boundary of the new one.
        // The recursion rebuilds over those i points only; it may reorder them but leaves
        // points[i] in place.
        ball = MinimalBall(points, i, support, supportCount + 1, scaleSquared);
        const Point3d moved = points[i];
        // At the front the point is met early by later passes, which tends to settle the ball
        // sooner. The ranges overlap towards the right, hence the backward copy.
        std::copy_backward(points, points + i, points + i + 1);
        points[0] = moved;
    }
    return ball;
}

} // namespace

void GetShadowCubeFaceRotation(int face, Matrix4x4f& out)
{
    face = std::clamp(face, 0, kFaceCount - 1);
    Matrix4x4fFromRowVectors(out, FaceAxis(face, 0), FaceAxis(face, 1), FaceAxis(face, 2));
}

Vector3f GetShadowCubeFaceDirection(int face)
{
    return -FaceAxis(std::clamp(face, 0, kFaceCount - 1), 2);
}

void ApplyReversedDepth(bool reversed, const Matrix4x4f& in, Matrix4x4f& out)
{
    out = in;
    if (!reversed)
        return;
    for (int column = 0; column < 4; ++column)
        out.Get(2, column) = -out.Get(2, column);
}

void GetShadowBiasMatrix(Matrix4x4f& out)
{
    Matrix4x4fSetIdentity(out);
    for (int axis = 0; axis < 3; ++axis)
    {
        out.Get(axis, axis) = 0.5f;
        // The offset is multiplied by w, so it survives the perspective divide: x = -2 with w = 4
        // becomes 1, and 1 / 4 = 0.25 is where -0.5 belongs.
        out.Get(axis, 3) = 0.5f;
    }
}

void GetNoShadowMatrix(bool reversed, Matrix4x4f& out)
{
    out = Matrix4x4f{};
    out.Get(3, 3) = 1.0f;
    if (reversed)
        out.Get(2, 3) = 1.0f;
}

float ShadowSweepDistance(const Vector3f& direction, const Vector3f& center, float radius,
                          const Plane* planes, int planeCount)
{
    if (planes == nullptr)
        return 0.0f;
    // The ray leaves the volume through the nearest plane it crosses from inside to outside; planes
    // it is already outside of and moving away from are never reached.
    int hit = -1;
    float nearest = 0.0f;
    for (int i = 0; i < planeCount; ++i)
    {
        const float approach = Dot(planes[i].normal, direction);
        // The normals face inwards, so a negative product means the ray heads out. Skipping the
        // rest, NaN included, keeps the divisor below positive.
        if (!(approach < 0.0f))
            continue;
        const float t = planes[i].GetDistanceToPoint(center) / -approach;
        if (t >= 0.0f && (hit < 0 || t < nearest))
        {
            hit = i;
            nearest = t;
        }
    }
    if (hit < 0)
        return 0.0f;
    // a is the sine of the angle between the ray and the plane it leaves through.
    const float a = std::fabs(planes[hit].GetDistanceToPoint(center)) / (nearest + kSweepEpsilon);
    const float cosine = std::sqrt(std::max(1.0f - a * a, 0.0f));
    if (cosine == 0.0f)
        return nearest;
    // a / cosine is the tangent of that angle. A centre 5 from the plane and reaching it after 10
    // has a tangent near 0.577, so radius 1 adds about 1.73.
    return nearest + radius / (a / cosine + kSweepEpsilon);
}

bool CapsuleInsideSphere(const ShadowCapsule& capsule, const ShadowSphere& sphere)
{
    const float r0 = Magnitude(capsule.p0 - sphere.center) + capsule.radius;
    const float r1 = Magnitude(capsule.p1 - sphere.center) + capsule.radius;
    // Touching does not count: an end 4 away with capsule radius 1 needs a sphere radius above 5.
    return sphere.radius > r0 && sphere.radius > r1;
}

bool ComputeMinimalBoundingSphere(const Vector3f* points, int count, ShadowSphere& out)
{
    out = ShadowSphere();
    if (points == nullptr || count <= 0 || count > kMaxBoundingSpherePoints)
    {
        ErrorStringMsg("ComputeMinimalBoundingSphere: %d points given (1 to %d are accepted)", count,
                       kMaxBoundingSpherePoints);
        return false;
    }
    // MinimalBall reorders its points, so it works on a copy; the count check above keeps this
    // fixed array from overflowing.
    Point3d copy[kMaxBoundingSpherePoints];
    double scaleSquared = 0.0;
    for (int i = 0; i < count; ++i)
    {
        copy[i] = ToDouble(points[i]);
        // The largest squared distance from the origin lets the tolerance in Holds grow with the
        // coordinates, as rounding does.
        scaleSquared = std::max(scaleSquared, Dot(copy[i], copy[i]));
    }
    Point3d support[4];
    const Ball ball = MinimalBall(copy, count, support, 0, scaleSquared);
    out.center = Vector3f(float(ball.center.x), float(ball.center.y), float(ball.center.z));
    out.radius = float(std::sqrt(std::max(ball.radiusSquared, 0.0)));
    return true;
}

ShadowSphere ComputeShadowSliceSphere(const Vector3f corners[8])
{
    // Far-face diagonal, then the diagonal from the near bottom-left to the far top-right corner.
    static constexpr int kDiagonals[2][2] = {{4, 6}, {0, 6}};
    // Any sphere holding both ends of a diagonal has at least half its length as radius, so if
    // this one holds every corner none is smaller.
    for (const auto& diagonal : kDiagonals)
    {
        const Vector3f center = (corners[diagonal[0]] + corners[diagonal[1]]) * 0.5f;
        const float radiusSquared = SqrMagnitude(corners[diagonal[0]] - corners[diagonal[1]]) * 0.25f;
        bool holdsAll = true;
        for (int i = 0; i < 8 && holdsAll; ++i)
            holdsAll = SqrMagnitude(corners[i] - center) <= radiusSquared;
        if (holdsAll)
            return ShadowSphere{center, std::sqrt(radiusSquared)};
    }
    ShadowSphere sphere;
    ComputeMinimalBoundingSphere(corners, 8, sphere);
    return sphere;
}

float StableFitLambda(bool orthographic, float fieldOfView)
{
    if (orthographic)
        return 0.4f;
    return 0.4f * std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f);
}

float StableFitRangeScale(float k, float lambda)
{
    const float k2 = k * k;
    if (!(k2 > 0.0f) || !std::isfinite(k2))
        return 1.0f;
    // The larger root of k² s² - 2 lambda s - (1 - 2 lambda) = 0. k = 1 gives 1; k = 2 with lambda
    // 0.4 gives (0.4 + 0.98) / 4, about 0.345.
    return (lambda + std::sqrt(std::max(lambda * lambda + k2 * (1.0f - 2.0f * lambda), 0.0f))) / k2;
}

float StableFitCornerRatio(const Matrix4x4f& standardProjection, float projectionFar)
{
    Matrix4x4f inverse;
    if (!(projectionFar > 0.0f) || !Matrix4x4Invert(standardProjection, inverse))
        return 1.0f;
    // The sum of the columns is the inverse times (1, 1, 1, 1). A 90-degree perspective of aspect
    // 1 ends with k = sqrt(3), about 1.732.
    const Vector4f h =
        inverse.GetColumn(0) + inverse.GetColumn(1) + inverse.GetColumn(2) + inverse.GetColumn(3);
    const float w = std::fabs(h.w) <= kHomogeneousMinW ? 1.0f : h.w;
    const float k = Magnitude(Vector3f(h.x / w, h.y / w, h.z / w)) / projectionFar;
    return std::isfinite(k) && k > 0.0f ? k : 1.0f;
}

Vector3f SnapToShadowTexels(const Vector3f& position, const Vector3f& right, const Vector3f& up, float texelX,
                            float texelY)
{
    const double px = position.x, py = position.y, pz = position.z;
    const auto along = [&](const Vector3f& axis)
    { return double(axis.x) * px + double(axis.y) * py + double(axis.z) * pz; };
    const auto usable = [](float texel) { return std::isfinite(texel) && texel > 0.0f; };
    // fmod keeps the sign of its first argument, so snapping goes towards zero: with texels of
    // 0.5, 7.3 moves to 7.0 and -7.3 to -7.0. right and up must be perpendicular unit vectors.
    const double offsetX = usable(texelX) ? std::fmod(along(right), double(texelX)) : 0.0;
    const double offsetY = usable(texelY) ? std::fmod(along(up), double(texelY)) : 0.0;
    return Vector3f(float(px - right.x * offsetX - up.x * offsetY),
                    float(py - right.y * offsetX - up.y * offsetY),
                    float(pz - right.z * offsetX - up.z * offsetY));
}

float LocalShadowNearPlane(float shadowNearPlane, float range)
{
    // A range of 5 gives a floor of 0.05, and ranges from 10 up give 0.1.
    return std::max(shadowNearPlane, std::min(0.01f * range, 0.1f));
}

namespace
{
// A far plane at or before the near plane would make the depth mapping divide by zero or turn over;
// such a light (its range inside its shadow near plane) gets a thin slab past the near plane.
float SaneFar(float zNear, float zFar)
{
    // Near 2 with far 1 gives 2.0021; the added constant still separates the planes when near is
    // 0.
    return zFar > zNear ? zFar : zNear * 1.001f + 1e-4f;
}
} // namespace

void GetPointShadowFace(int face, const Vector3f& lightPosition, float range, float shadowNearPlane,
                        Matrix4x4f& view, Matrix4x4f& projection, Vector3f& direction)
{
    Matrix4x4f rotation;
    GetShadowCubeFaceRotation(face, rotation);
    Matrix4x4f translation;
    Matrix4x4SetTranslate(translation, -lightPosition);
    Matrix4x4fMultiply(rotation, translation, view);
    direction = GetShadowCubeFaceDirection(face);
    const float zNear = LocalShadowNearPlane(shadowNearPlane, range);
    Matrix4x4SetPerspective(projection, 90.0f, 1.0f, zNear, SaneFar(zNear, 1.01f * range));
}

void GetSpotShadowMatrices(const Matrix4x4f& worldToLight, float range, float shadowNearPlane,
                           float cotangent, bool reversedDepth, Matrix4x4f& view, Matrix4x4f& projection,
                           Matrix4x4f& worldToShadow)
{
    Matrix4x4f flip;
    // The light looks along +z in its own space, while the projection below takes w from -z, so z
    // has to change sign first.
    Matrix4x4fSetScale(flip, Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4fMultiply(flip, worldToLight, view);
    const float zNear = LocalShadowNearPlane(shadowNearPlane, range);
    const float zFar = SaneFar(zNear, range);
    projection = Matrix4x4f{};
    projection.Get(0, 0) = cotangent;
    projection.Get(1, 1) = cotangent;
    // With near 1 and far 3 these two entries are -2 and -3: z = -1 maps to -1 and z = -3 to 3 / 3
    // = 1.
    projection.Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    projection.Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    projection.Get(3, 2) = -1.0f;
    Matrix4x4f reversed;
    // The negation comes before the bias, which expects depths in -1..1; after it, depths would
    // end up in -1..0.
    ApplyReversedDepth(reversedDepth, projection, reversed);
    Matrix4x4f bias;
    GetShadowBiasMatrix(bias);
    Matrix4x4f viewProjection;
    Matrix4x4fMultiply(reversed, view, viewProjection);
    Matrix4x4fMultiply(bias, viewProjection, worldToShadow);
}
