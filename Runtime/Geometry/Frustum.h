#pragma once
// Frustum and plane-set culling: box and sphere tests against plane arrays (scalar and the
// four-planes-at-a-time SoA form), frustum corner sets and slices, bounding spheres of slices, clip-
// space bounds of polygons and the points bounding shadow casters. Stateless; any thread.
//
// Eight-corner order everywhere: 0 (−x, −y, −z), 1 (+x, −y, −z), 2 (+x, +y, −z), 3 (−x, +y, −z),
// then 4..7 the same at +z; for a frustum from clip space 0..3 is the near plane (bottom-left,
// bottom-right, top-right, top-left) and 4..7 the far plane.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Utilities/DynamicArray.h"

struct Matrix4x4f;
struct Sphere;

inline constexpr int kFrustumPlaneCount = 6;
// Most planes a PlanesSoA holds (in blocks of four).
inline constexpr int kPlanesSoAMaxPlanes = 32;
inline constexpr int kPlanesSoAMaxBlocks = kPlanesSoAMaxPlanes / 4;
// Limits of CalculateClipSpaceBoundsOfPolygons: polygons, and vertices in all after clipping.
inline constexpr size_t kClipSpaceBoundsMaxPolygons = 8;
inline constexpr size_t kClipSpaceBoundsMaxVertices = 64;

// Block k holds planes 4k..4k+3 as four normal x, four normal y, four normal z, four distances.
struct alignas(16) PlanesSoA
{
    float blocks[kPlanesSoAMaxBlocks][16];
};

// False as soon as the box lies wholly outside one plane; true for count <= 0.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[kFrustumPlaneCount]);
// Tests plane i only when bit i of mask is set; mask 0 gives true.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);

// Regroups planes into blocks, padding with the last plane. Returns the padded count ((count + 3)
// rounded down to a multiple of 4), 0 for count < 1; more than kPlanesSoAMaxPlanes is refused
// (logged, 0).
int PreparePlanesSoA(const Plane* planes, int count, PlanesSoA& out);
int PrepareOptimizedPlanes(const Plane* planes, int count, PlanesSoA& out);
bool IntersectAABBPlanesSoA(const AABB& box, const PlanesSoA& planes, int paddedCount);
bool IntersectSpherePlanesSoA(const Sphere& sphere, const PlanesSoA& planes, int paddedCount);
// 0 inside every plane, else the smallest violation (as a positive distance).
float DistanceOutsidePlanes(const Vector3f& p, const Plane* planes, int count);

// Corners of M·(±1, ±1, ±1, 1) after the divide; a corner with |W| <= 1e-7 is (0, 0, 0).
void GetFrustumCornersFromInverseMatrix(const Matrix4x4f& inverseViewProjection, Vector3f out[8]);
// Corners interpolated between near (t = 0) and far (t = 1).
void GetFrustumSliceCorners(const Vector3f corners[8], float nearFraction, float farFraction,
                            Vector3f out[8]);
// Apex then the four base corners of a spot light's pyramid.
void GetSpotPyramidPoints(float range, float divisor, const Matrix4x4f& lightToWorld, Vector3f out[5]);
// From corners 0, 3, 5 and 7.
void CalculateFrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius);
// The sphere through four points. Coplanar or degenerate points have none: false, and the result is
// the sphere around their centroid that holds all four.
bool CalculateCircumsphere(const Vector3f points[4], Vector3f& center, float& radius);
// Clip-space bounds (clamped to the clip cube) of convex polygons after clipping to W >= 0 and
// Z + W >= 0; the empty box when nothing is visible. More than kClipSpaceBoundsMaxPolygons polygons or
// kClipSpaceBoundsMaxVertices vertices (counting two added per polygon) is refused: logged, the
// empty box and false.
bool CalculateClipSpaceBoundsOfPolygons(const Vector3f* points, const uint8_t* vertexCounts,
                                        size_t polygonCount, const Matrix4x4f& m, MinMaxAABB& out);
// Appends the points bounding the casters that can shadow the corner volume along direction within
// the scene bounds; out is unchanged when nothing of the volume lies inside the scene.
void CollectShadowCasterVolumePoints(const Vector3f corners[8], const Vector3f& direction,
                                     const MinMaxAABB& sceneBounds, dynamic_array<Vector3f>& out);
