#pragma once
// Stateless geometric queries over boxes, spheres, planes, rays, segments and triangles, used by
// culling, shadow fitting, bounds and collider sizing. Nothing keeps state or allocates; any thread.
// The result conventions (strict or inclusive comparisons, epsilons, which side of a plane is
// inside) are part of each contract below.
//
// Polygon clipping works over caller buffers whose capacities are passed in: output that would not
// fit is refused with a logged error and an empty result.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct Matrix4x4f;

struct Sphere
{
    Vector3f center;
    float radius = 0.0f;

    constexpr Sphere() = default;
    constexpr Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};

// The direction need not be unit length; distances t are in multiples of it.
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    constexpr Ray() = default;
    constexpr Ray(const Vector3f& o, const Vector3f& d) : origin(o), direction(d) {}
    Vector3f GetPoint(float t) const { return origin + direction * t; }
};

// Parallel rays and segments: |dot| at or below this misses.
inline constexpr float kIntersectParallelEpsilon = 1e-6f;
// The engine's shared epsilon, used to widen the segment parameter range.
inline constexpr float kIntersectSegmentEpsilon = 1e-5f;

// radius² > squared distance from the centre to the box (strict).
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
// transformType: 0 no scale, bit 1 (value 2) non-uniform scale, anything else uniform scale.
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& localToWorld, int transformType,
                                    const Sphere& worldSphere);

// t is written when the plane is not parallel; the hit counts only for t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
// Also false when the plane faces away from the ray (dot(direction, normal) > 0).
bool IntersectRayPlaneFrontFacing(const Ray& ray, const Plane& plane, float& t);
// Smallest front-facing hit distance (ties keep the first plane), or −1 with index −1.
float RaycastNearestPlane(const Ray& ray, const Plane* planes, int count, int& index);
// 1 and the point when the segment a–b crosses the plane (0 <= t <= 1), else 0.
int IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& out);
// Segment a0–a1 against the infinite line through b0, b1; 1 and the point when −ε <= t <= 1 + ε.
int IntersectSegmentLine2D(const Vector2f& a0, const Vector2f& a1, const Vector2f& b0, const Vector2f& b1,
                           Vector2f& out);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Two-sided; t >= 0 is written on a hit.
bool IntersectRayTriangleDistance(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                  float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Clips a convex polygon to the inside of the plane (the first emitted vertex comes from edge
// 0 → 1). Crossing points are also appended to the cap (capCount is advanced). Needs room for
// count + 1 output vertices and 2 more cap vertices; otherwise, or with fewer than 3 vertices,
// outCount is 0 and false is returned (a capacity shortfall is logged). True when output remains.
bool ClipPolygonByPlane(uint8_t count, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, size_t outCapacity, uint8_t& capCount, Vector3f* capVertices,
                        size_t capCapacity);
