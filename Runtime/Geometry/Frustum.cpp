/*
 * Culls boxes and spheres against sets of inward-facing planes, and derives corner points,
 * bounding spheres and clipped point sets from frustum volumes. The scalar box tests all go
 * through BoxPlaneDistance; the SoA tests read blocks that PreparePlanesSoA must have filled, and
 * take the padded count it returned. The slice, sphere and shadow-caster functions all rely on one
 * corner order, so the output of one can feed the next. Clip-space bounds are clipped before the
 * perspective divide by ClipHomogeneous, while the shadow volume goes through ClipPolygonByPlane
 * one scene face at a time. The only storage that outlives a call is a per-thread scratch pair,
 * reset before use.
 */
#include "Runtime/Geometry/Frustum.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Geometry/AABBLanes.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

namespace
{
constexpr float kCornerMinW = 1e-7f;
// A shadow volume starts as six quads, that is 24 vertices, and each scene plane can add crossing
// vertices and one cap polygon; these limits leave room for that growth.
constexpr size_t kShadowClipMaxVertices = 256;
constexpr size_t kShadowClipMaxPolygons = 128;
constexpr size_t kShadowClipCapMaxVertices = 64;
// A direction component this small is treated as parallel to the slab, which avoids dividing by a
// value near zero.
constexpr float kSlabParallelEpsilon = 1e-10f;
constexpr float kSlabMaxDistance = 1e30f;

// Treats p as having w = 1 and returns the resulting w undivided, so that callers can clip against
// it or test it before dividing.
Vector4f Transform4(const Matrix4x4f& m, const Vector3f& p)
{
    Vector4f out;
    for (int i = 0; i < 4; ++i)
        out[i] = m.Get(i, 0) * p.x + m.Get(i, 1) * p.y + m.Get(i, 2) * p.z + m.Get(i, 3);
    return out;
}

// Signed distance of the box corner furthest along the plane normal: the centre's distance plus
// the extents projected onto the normal. A negative result means the whole box is behind the
// plane. With normal (1, 0, 0), distance 0 and extent x 2, a centre at x = -5 gives -3 (outside),
// while one at x = -2 gives 0, which the callers keep.
float BoxPlaneDistance(const AABB& box, const Plane& p)
{
    return Dot(p.normal, box.m_Center) + p.distance + std::fabs(p.normal.x) * box.m_Extent.x +
           std::fabs(p.normal.y) * box.m_Extent.y + std::fabs(p.normal.z) * box.m_Extent.z;
}

// Sutherland–Hodgman against value(v) >= 0 over homogeneous points, into at most `capacity`.
template <class Value>
bool ClipHomogeneous(const Vector4f* in, size_t count, Vector4f* out, size_t capacity, size_t& outCount,
                     Value value)
{
    outCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector4f& a = in[i];
        const Vector4f& b = in[(i + 1) % count];
        const float va = value(a);
        const float vb = value(b);
        if (va >= 0.0f)
        {
            // A full buffer ends the clip with outCount already advanced, so the output is
            // complete only when the result is true.
            if (outCount == capacity)
                return false;
            out[outCount++] = a;
        }
        // The signs must differ strictly, so a vertex exactly on the boundary is emitted as itself
        // and adds no crossing, and va - vb cannot be zero. With va = 1 and vb = -3 the new vertex
        // lies 1 / 4 of the way from a to b.
        if (va * vb < 0.0f)
        {
            if (outCount == capacity)
                return false;
            out[outCount++] = a + (b - a) * (va / (va - vb));
        }
    }
    return true;
}

// Where the ray v − t·direction (0 <= t <= 1e30) leaves the box, by slabs in the order z, y, x.
bool RayExitPoint(const Vector3f& v, const Vector3f& direction, const MinMaxAABB& bounds, Vector3f& exit)
{
    const Vector3f d = -direction;
    float tMin = 0.0f;
    float tMax = kSlabMaxDistance;
    for (int axis = 2; axis >= 0; --axis)
    {
        // A parallel ray never crosses this slab's faces, so the axis only decides whether the
        // start lies between them.
        if (std::fabs(d[axis]) <= kSlabParallelEpsilon)
        {
            if (v[axis] < bounds.min[axis] || v[axis] > bounds.max[axis])
                return false;
            continue;
        }
        float t0 = (bounds.min[axis] - v[axis]) / d[axis];
        float t1 = (bounds.max[axis] - v[axis]) / d[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        // tMin starts at 0, so only the ray ahead of v counts. For v.z = 2, d.z = 1 and z bounds 0
        // to 10, t0 = -2 and t1 = 8: tMin stays 0 and tMax becomes 8, which puts the exit at z =
        // 10 unless another axis cuts it shorter.
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (!(tMin <= tMax))
            return false;
    }
    exit = v + d * tMax;
    return true;
}

// Polygons stored back to back: the vertices of polygon i directly follow those of polygon i - 1,
// so a reader finds them by walking the counts in order.
struct PolygonSet
{
    Vector3f vertices[kShadowClipMaxVertices];
    uint8_t counts[kShadowClipMaxPolygons];
    size_t polygonCount = 0;
    size_t vertexCount = 0;

    // Refuses a polygon that would overflow either array or the 8-bit count, and then leaves the
    // set as it was.
    bool Add(const Vector3f* v, size_t n)
    {
        if (polygonCount == kShadowClipMaxPolygons || vertexCount + n > kShadowClipMaxVertices ||
            n > UINT8_MAX)
            return false;
        std::copy(v, v + n, vertices + vertexCount);
        counts[polygonCount++] = static_cast<uint8_t>(n);
        vertexCount += n;
        return true;
    }
};
} // namespace

// Each plane is tested alone, so the answer is conservative: a box beyond an edge or corner of the
// volume, but wholly behind no single plane, still passes.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxPlaneDistance(box, planes[i]) < 0.0f)
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[kFrustumPlaneCount])
{
    return IntersectAABBPlanes(box, planes, kFrustumPlaneCount);
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Stopping once 1 << i exceeds mask means planes need only reach the highest set bit. The i <
    // 32 check comes first because a shift by 32 is undefined. Mask 0b101 tests planes 0 and 2 and
    // stops at i = 3.
    for (uint32_t i = 0; i < 32 && (1u << i) <= mask; ++i)
        if ((mask & (1u << i)) != 0 && BoxPlaneDistance(box, planes[i]) < 0.0f)
            return false;
    return true;
}

int PreparePlanesSoA(const Plane* planes, int count, PlanesSoA& out)
{
    if (count < 1 || planes == nullptr)
        return 0;
    if (count > kPlanesSoAMaxPlanes)
    {
        ErrorStringMsg("PreparePlanesSoA: %d planes exceed the limit of %d", count, kPlanesSoAMaxPlanes);
        return 0;
    }
    // Six planes give (6 + 3) / 4 * 4 = 8: block 1 then holds planes 4 and 5 followed by plane 5
    // twice more. Repeating a real plane cannot change the combined answer, whereas unset lanes
    // would be compared too.
    const int padded = (count + 3) / 4 * 4;
    for (int i = 0; i < padded; ++i)
    {
        const Plane& p = planes[std::min(i, count - 1)];
        float* block = out.blocks[i / 4];
        const int lane = i % 4;
        block[lane] = p.normal.x;
        block[4 + lane] = p.normal.y;
        block[8 + lane] = p.normal.z;
        block[12 + lane] = p.distance;
    }
    return padded;
}

int PrepareOptimizedPlanes(const Plane* planes, int count, PlanesSoA& out)
{
    return PreparePlanesSoA(planes, count, out);
}

bool IntersectAABBPlanesSoA(const AABB& box, const PlanesSoA& planes, int paddedCount)
{
    const AABBLanes lanes(box);
    const __m128 cx = lanes.cx, cy = lanes.cy, cz = lanes.cz, ex = lanes.ex, ey = lanes.ey, ez = lanes.ez;
    // Dividing by 4 drops any remainder, so an unpadded count of 6 would test only the first four
    // planes. A count of 0 tests nothing and the box passes.
    const int blocks = std::min(paddedCount, kPlanesSoAMaxPlanes) / 4;
    auto outsideMask = [&](const float* b)
    {
        const __m128 signMask = _mm_set1_ps(-0.0f);
        // These aligned loads depend on the 16-byte alignment of PlanesSoA and on each block being
        // 16 floats long.
        const __m128 nx = _mm_load_ps(b), ny = _mm_load_ps(b + 4), nz = _mm_load_ps(b + 8);
        const __m128 centre = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)),
                                         _mm_add_ps(_mm_mul_ps(nz, cz), _mm_load_ps(b + 12)));
        // Clearing the sign bit gives |normal|, so reach is the extents projected onto each
        // normal, as in BoxPlaneDistance.
        const __m128 reach = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_andnot_ps(signMask, nx), ex),
                                                   _mm_mul_ps(_mm_andnot_ps(signMask, ny), ey)),
                                        _mm_mul_ps(_mm_andnot_ps(signMask, nz), ez));
        return _mm_cmplt_ps(_mm_add_ps(centre, reach), _mm_setzero_ps());
    };
    for (int k = 0; k < blocks; ++k)
        if (_mm_movemask_ps(outsideMask(planes.blocks[k])) != 0)
            return false;
    return true;
}

// The sphere is outside once its centre lies more than a radius behind some plane; exactly a
// radius still passes. Normals must have unit length, or the distances are not comparable with the
// radius.
bool IntersectSpherePlanesSoA(const Sphere& sphere, const PlanesSoA& planes, int paddedCount)
{
    const __m128 cx = _mm_set1_ps(sphere.center.x), cy = _mm_set1_ps(sphere.center.y),
                 cz = _mm_set1_ps(sphere.center.z), negRadius = _mm_set1_ps(-sphere.radius);
    const int blocks = std::min(paddedCount, kPlanesSoAMaxPlanes) / 4;
    for (int k = 0; k < blocks; ++k)
    {
        const float* b = planes.blocks[k];
        const __m128 dist =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(b), cx), _mm_mul_ps(_mm_load_ps(b + 4), cy)),
                       _mm_add_ps(_mm_mul_ps(_mm_load_ps(b + 8), cz), _mm_load_ps(b + 12)));
        if (_mm_movemask_ps(_mm_cmplt_ps(dist, negRadius)) != 0)
            return false;
    }
    return true;
}

float DistanceOutsidePlanes(const Vector3f& p, const Plane* planes, int count)
{
    float nearest = 0.0f;
    bool outside = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(p);
        // The flag is needed because nearest starts at 0, which no violation could undercut.
        // Distances 1, -3 and -0.5 end with 0.5.
        if (d < 0.0f && (!outside || -d < nearest))
        {
            nearest = -d;
            outside = true;
        }
    }
    return nearest;
}

void GetFrustumCornersFromInverseMatrix(const Matrix4x4f& m, Vector3f out[8])
{
    static constexpr float kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int k = 0; k < 8; ++k)
    {
        const Vector4f h = Transform4(m, Vector3f(kSigns[k][0], kSigns[k][1], kSigns[k][2]));
        out[k] = std::fabs(h.w) <= kCornerMinW ? Vector3f::zero() : Vector3f(h.x / h.w, h.y / h.w, h.z / h.w);
    }
}

// out must not be the same array as corners: out[i] is written before corners[i] is read again for
// the far end. With z = 1 near and z = 11 far, t0 = 0.5 gives 0.5 + 5.5 = 6.
void GetFrustumSliceCorners(const Vector3f corners[8], float t0, float t1, Vector3f out[8])
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = corners[i] * (1.0f - t0) + corners[i + 4] * t0;
        out[i + 4] = corners[i] * (1.0f - t1) + corners[i + 4] * t1;
    }
}

void GetSpotPyramidPoints(float range, float divisor, const Matrix4x4f& m, Vector3f out[5])
{
    const Vector3f apex = m.GetPosition();
    // Half the width of the base: range 10 and divisor 2 put the base corners 5 units to either
    // side along X and Y when the axes of m have unit length. divisor must not be zero.
    const float h = range / divisor;
    static constexpr float kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    out[0] = apex;
    for (int i = 0; i < 4; ++i)
        out[i + 1] = apex + m.GetAxisZ() * range + m.GetAxisX() * (kSigns[i][0] * h) +
                     m.GetAxisY() * (kSigns[i][1] * h);
}

bool CalculateCircumsphere(const Vector3f p[4], Vector3f& center, float& radius)
{
    float r2[4];
    for (int i = 0; i < 4; ++i)
        r2[i] = SqrMagnitude(p[i]);
    auto det = [&](auto column0, auto column1, auto column2, auto column3)
    {
        Matrix4x4f m;
        for (int i = 0; i < 4; ++i)
        {
            m.Get(i, 0) = column0(i);
            m.Get(i, 1) = column1(i);
            m.Get(i, 2) = column2(i);
            m.Get(i, 3) = column3(i);
        }
        return Matrix4x4fDeterminant(m);
    };
    auto x = [&](int i) { return p[i].x; };
    auto y = [&](int i) { return p[i].y; };
    auto z = [&](int i) { return p[i].z; };
    auto one = [](int) { return 1.0f; };
    auto rr = [&](int i) { return r2[i]; };
    // a is zero for coplanar points; otherwise the centre is (dx, dy, dz) / 2a and the squared
    // radius is |centre|² - c / a. For (0, 0, 0), (2, 0, 0), (0, 2, 0) and (0, 0, 2), a = -8, dx =
    // dy = dz = -16 and c = 0, giving centre (1, 1, 1) and squared radius 3.
    const float a = det(x, y, z, one);
    const float dx = det(rr, y, z, one);
    const float dy = -det(rr, x, z, one);
    const float dz = det(rr, x, y, one);
    const float c = det(rr, x, y, z);
    if (a != 0.0f)
    {
        center = Vector3f(dx, dy, dz) / (2.0f * a);
        const float squared = SqrMagnitude(center) - c / a;
        radius = std::sqrt(std::max(squared, 0.0f));
        // Nearly flat points can leave a tiny a, and with it a non-finite centre or a squared
        // radius that rounding made negative; those cases fall through to the centroid sphere.
        if (IsFinite(center) && std::isfinite(radius) && squared >= 0.0f)
            return true;
    }
    // Coplanar or degenerate: no circumsphere; bound the points around their centroid instead.
    center = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
    float farthest = 0.0f;
    for (int i = 0; i < 4; ++i)
        farthest = std::max(farthest, SqrMagnitude(p[i] - center));
    radius = std::sqrt(farthest);
    return false;
}

void CalculateFrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    // Tries the sphere whose diameter runs from a to b. No smaller sphere can hold that pair, so
    // if c and d also fit, the larger circumsphere is not needed.
    auto onDiameter = [&](int a, int b, int c, int d)
    {
        const Vector3f mid = (corners[a] + corners[b]) * 0.5f;
        const float r2 = SqrMagnitude(corners[a] - corners[b]) * 0.25f;
        if (SqrMagnitude(corners[c] - mid) <= r2 && SqrMagnitude(corners[d] - mid) <= r2)
        {
            center = mid;
            radius = std::sqrt(r2);
            return true;
        }
        return false;
    };
    if (onDiameter(5, 7, 0, 3) || onDiameter(0, 3, 5, 7))
        return;
    const Vector3f points[4] = {corners[0], corners[3], corners[5], corners[7]};
    // The return value can be ignored, since both outcomes set centre and radius.
    CalculateCircumsphere(points, center, radius);
}

bool CalculateClipSpaceBoundsOfPolygons(const Vector3f* points, const uint8_t* vertexCounts,
                                        size_t polygonCount, const Matrix4x4f& m, MinMaxAABB& out)
{
    out = MinMaxAABB();
    size_t total = 0;
    // Each of the two clips can add one vertex to a convex polygon, hence the 2. Eight hexagons
    // come to 8 * (6 + 2) = 64 and just fit; eight heptagons come to 72 and are refused.
    for (size_t i = 0; i < polygonCount && vertexCounts != nullptr; ++i)
        total += vertexCounts[i] + 2u;
    // Zero polygons are accepted even with null pointers, and give the empty box and true.
    if (polygonCount > kClipSpaceBoundsMaxPolygons || total > kClipSpaceBoundsMaxVertices ||
        (polygonCount != 0 && (points == nullptr || vertexCounts == nullptr)))
    {
        ErrorStringMsg(
            "CalculateClipSpaceBoundsOfPolygons: %zu polygons with %zu vertices exceed the limits of "
            "%zu polygons and %zu vertices",
            polygonCount, total, kClipSpaceBoundsMaxPolygons, kClipSpaceBoundsMaxVertices);
        return false;
    }
    MinMaxAABB bounds;
    const Vector3f* polygon = points;
    for (size_t i = 0; i < polygonCount; ++i)
    {
        const size_t n = vertexCounts[i];
        Vector4f input[kClipSpaceBoundsMaxVertices], afterW[kClipSpaceBoundsMaxVertices],
            afterZ[kClipSpaceBoundsMaxVertices];
        for (size_t v = 0; v < n; ++v)
            input[v] = Transform4(m, polygon[v]);
        polygon += n;
        // Clipping has to precede the divide: a point with negative w would be mirrored through
        // the centre by it and spoil the bounds.
        size_t countW = 0, countZ = 0;
        // Degenerate (non-convex) input could gain more than one vertex per clip: refused by the bound.
        if (!ClipHomogeneous(input, n, afterW, kClipSpaceBoundsMaxVertices, countW,
                             [](const Vector4f& v) { return v.w; }) ||
            !ClipHomogeneous(afterW, countW, afterZ, kClipSpaceBoundsMaxVertices, countZ,
                             [](const Vector4f& v) { return v.z + v.w; }))
        {
            ErrorStringMsg("CalculateClipSpaceBoundsOfPolygons: polygon %zu is not convex", i);
            out = MinMaxAABB();
            return false;
        }
        for (size_t v = 0; v < countZ; ++v)
            bounds.Encapsulate(
                Vector3f(afterZ[v].x / afterZ[v].w, afterZ[v].y / afterZ[v].w, afterZ[v].z / afterZ[v].w));
    }
    // Bounds lying wholly beyond one face must be emptied before clamping: x from 2 to 3 would
    // otherwise become min 2, max 1 while the other axes still looked valid. The clamp below
    // leaves the infinities of an empty box alone.
    const bool meetsCube = bounds.min.x <= 1.0f && bounds.min.y <= 1.0f && bounds.min.z <= 1.0f &&
                           bounds.max.x >= -1.0f && bounds.max.y >= -1.0f && bounds.max.z >= -1.0f;
    if (!meetsCube)
        bounds = MinMaxAABB();
    for (int a = 0; a < 3; ++a)
    {
        bounds.min[a] = std::max(bounds.min[a], -1.0f);
        bounds.max[a] = std::min(bounds.max[a], 1.0f);
    }
    out = bounds;
    return true;
}

void CollectShadowCasterVolumePoints(const Vector3f corners[8], const Vector3f& direction,
                                     const MinMaxAABB& scene, dynamic_array<Vector3f>& out)
{
    // The normals point into the scene, so a non-negative distance means inside. With scene.min.y
    // = -2 the first plane is y + 2 >= 0, and a point at y = -3 gets -1.
    const Plane planes[6] = {Plane(0, 1, 0, -scene.min.y), Plane(0, -1, 0, scene.max.y),
                             Plane(1, 0, 0, -scene.min.x), Plane(-1, 0, 0, scene.max.x),
                             Plane(0, 0, 1, -scene.min.z), Plane(0, 0, -1, scene.max.z)};
    static constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                         {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    // Too large for the stack; thread_local keeps concurrent callers independent.
    thread_local PolygonSet scratch[2];
    PolygonSet* current = &scratch[0];
    PolygonSet* next = &scratch[1];
    *current = PolygonSet();
    for (const auto& face : kFaces)
    {
        const Vector3f quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
        current->Add(quad, 4);
    }
    size_t kept = 0;
    // Each pass clips all polygons by one scene plane from current into next, then swaps the two,
    // so current holds the result after the last pass.
    for (int p = 0; p < 6 && current->polygonCount != 0; ++p)
    {
        *next = PolygonSet();
        Vector3f cap[kShadowClipCapMaxVertices];
        uint8_t capCount = 0;
        const Vector3f* polygon = current->vertices;
        for (size_t i = 0; i < current->polygonCount; ++i)
        {
            Vector3f clipped[UINT8_MAX + 1];
            uint8_t clippedCount = 0;
            const uint8_t n = current->counts[i];
            if (ClipPolygonByPlane(n, polygon, planes[p], clippedCount, clipped,
                                   sizeof(clipped) / sizeof(clipped[0]), capCount, cap,
                                   kShadowClipCapMaxVertices))
            {
                if (!next->Add(clipped, clippedCount))
                    ErrorStringMsg("CollectShadowCasterVolumePoints: clipped volume exceeds %zu vertices",
                                   kShadowClipMaxVertices);
                else
                    kept += clippedCount;
            }
            // Advances even when the polygon was clipped away, because its vertices still occupy
            // their place in the packed array.
            polygon += n;
        }
        // The cap closes the opening this plane cut, so that later planes can clip that surface as
        // well. After the last plane nothing is left to clip, and the crossing points are already
        // vertices of the clipped faces.
        if (p < 5 && capCount != 0)
            next->Add(cap, capCount);
        std::swap(current, next);
    }
    if (current->polygonCount == 0)
        return;
    // kept sums the vertices over all passes, so it is at least the final count; twice that covers
    // each vertex plus its exit point.
    out.reserve(out.size() + 2 * kept);
    for (size_t v = 0; v < current->vertexCount; ++v)
    {
        const Vector3f& point = current->vertices[v];
        out.push_back(point);
        Vector3f exit;
        if (RayExitPoint(point, direction, scene, exit))
            out.push_back(exit);
    }
}
