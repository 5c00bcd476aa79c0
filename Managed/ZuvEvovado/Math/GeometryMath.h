#pragma once
// GeometryMath: the modelling package's small stateless vector routines: triangle and polygon
// normals, the least-squares plane of a point set, areas, component-wise extremes, averages,
// tolerant comparisons, masks, and integer wrapping and clamping. Pure functions of their
// arguments; any thread may call them.
//
// Conventions: "normalise" is the engine's Vector3.Normalize (zero for a length at or below 1e-5);
// a normal whose unnormalised length is below the smallest normal float is the zero vector. An
// index outside its array raises IndexOutOfRangeException; averages of nothing are not a number.
// `Max` of three returns the largest value, ties included (Max(2, 2, 1) is 2).
//
// The planar members (circles, turns about a point, perpendiculars, segment distances and
// intersections, point-in-polygon tests) are in GeometryMathPlanar.cpp. Angles are in degrees.
// A polygon given as an odd number of edge points logs "PointInPolygon: an odd number of edge
// points (N)" and is not hit; over a segment array each segment names its two end points by index.

#include <cstdint>
#include <span>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/ZuvEvovado/Records/MeshEdge.h"
#include "Managed/ZuvEvovado/Records/ModelVertex.h"

namespace ZuvEvovado
{
using RazezAraruz::Color;
using RazezAraruz::Plane;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

using IndexSpan = std::span<const std::int32_t>;
class PlanarBounds;

// The odd-edge-list message of PointInPolygon (printf form, the point count).
inline constexpr const char* kOddEdgePointsMessage = "PointInPolygon: an odd number of edge points (%d)";

struct GeometryMath
{
    // The smallest positive normal float (the engine's Mathf.Epsilon on this platform).
    static constexpr float kSmallestFloat = 1.17549435e-38f;

    // out = b - a.
    static void Difference(Vector3 a, Vector3 b, Vector3& out);
    static void Cross(Vector3 a, Vector3 b, Vector3& out);
    static void Cross(Vector3 a, Vector3 b, float& x, float& y, float& z);
    static float Secant(float radians);
    static float SqrDistance(Vector3 a, Vector3 b);
    static Vector3 TriangleNormal(Vector3 p0, Vector3 p1, Vector3 p2);
    // Mean of the triangle normals for a multiple of three points, else the first three's normal.
    static Vector3 Normal(std::span<const Vector3> points);
    // From the vertices' positions: the triangles of the index list when its count is a multiple of
    // three, else the first three vertices (IndexOutOfRangeException with fewer).
    static Vector3 Normal(std::span<const ModelVertex> vertices);
    static Vector3 Normal(std::span<const ModelVertex> vertices, IndexSpan indexes);
    // The least-squares plane through the points (all of them, or the listed ones when the list is
    // not empty).
    static Plane FindBestPlane(std::span<const Vector3> points, IndexSpan indexes = {});
    static bool IsCardinalAxis(Vector3 v, float epsilon);
    static float TriangleArea(Vector3 p0, Vector3 p1, Vector3 p2);
    static float PolygonArea(std::span<const Vector3> points, IndexSpan indexes);
    static float Max(float a, float b);
    static float Max(float a, float b, float c);
    static Vector2 SmallestVector2(std::span<const Vector2> values);
    static Vector2 SmallestVector2(std::span<const Vector2> values, IndexSpan indexes);
    static Vector2 LargestVector2(std::span<const Vector2> values);
    static Vector2 LargestVector2(std::span<const Vector2> values, IndexSpan indexes);
    static Vector3 BoundsCenter(std::span<const Vector3> points);
    static Vector2 Average(std::span<const Vector2> values);
    static Vector2 Average(std::span<const Vector2> values, IndexSpan indexes);
    static Vector3 Average(std::span<const Vector3> values);
    static Vector3 Average(std::span<const Vector3> values, IndexSpan indexes);
    static Vector4 Average(std::span<const Vector4> values);
    static Vector4 Average(std::span<const Vector4> values, IndexSpan indexes);
    static Color Average(std::span<const Color> values);
    static Color Average(std::span<const Color> values, IndexSpan indexes);
    static bool Approx(float a, float b, float delta);
    static bool Approx2(Vector2 a, Vector2 b, float delta);
    static bool Approx3(Vector3 a, Vector3 b, float delta);
    static bool Approx4(Vector4 a, Vector4 b, float delta);
    static bool ApproxColor(Color a, Color b, float delta);
    // value wrapped into [lower, upper].
    static std::int32_t Wrap(std::int32_t value, std::int32_t lower, std::int32_t upper);
    static std::int32_t Clamp(std::int32_t value, std::int32_t lower, std::int32_t upper);
    static Vector2 ToMask(Vector2 v, float delta);
    static Vector3 ToMask(Vector3 v, float delta);
    static Vector3 ToSignedMask(Vector3 v, float delta);
    static Vector3 Abs(Vector3 v);
    static std::int32_t SumTruncated(Vector3 v);

    // Planar members.
    static Vector2 PointOnCircle(float radius, float angleDegrees, Vector2 center);
    static Vector3 PointOnSphere(float radius, float azimuthDegrees, float polarDegrees);
    static float SignedAngle360(Vector2 a, Vector2 b);
    // A clockwise turn for positive angles.
    static Vector2 RotateAroundPoint(Vector2 v, Vector2 origin, float angleDegrees);
    static Vector2 ScaleAroundPoint(Vector2 v, Vector2 origin, Vector2 scale);
    static Vector2 Perpendicular(Vector2 start, Vector2 end);
    static Vector2 Perpendicular(Vector2 direction);
    static Vector2 ReflectPoint(Vector2 point, Vector2 lineStart, Vector2 lineEnd);
    static float DistancePointLineSegment(Vector2 p, Vector2 s, Vector2 t);
    static float DistancePointLineSegment(Vector3 p, Vector3 s, Vector3 t);
    static Vector3 NearestPointRayRay(Vector3 originA, Vector3 directionA, Vector3 originB,
                                      Vector3 directionB);
    // Out is the zero vector unless the segments cross (ends included); parallel segments do not.
    static bool GetLineSegmentIntersect(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, Vector2& out);
    static bool LineSegmentsIntersect(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    // Edges as consecutive point pairs (through the indexes when given).
    static bool PointInPolygon(std::span<const Vector2> polygon, Vector2 point);
    static bool PointInPolygon(std::span<const Vector2> polygon, Vector2 point, IndexSpan indexes);
    // Each segment's end points taken from the points by its two indexes (z ignored for 3-vectors).
    static bool PointInPolygon(std::span<const Vector2> points, const PlanarBounds& bounds,
                               std::span<const MeshEdge> segments, Vector2 point);
    static bool PointInPolygon(std::span<const Vector3> points, const PlanarBounds& bounds,
                               std::span<const MeshEdge> segments, Vector2 point);
    static bool RectIntersectsSegment(float x, float y, float width, float height, Vector2 a, Vector2 b);
    static bool RectIntersectsSegment(float x, float y, float width, float height, Vector3 a, Vector3 b);
};
} // namespace ZuvEvovado
