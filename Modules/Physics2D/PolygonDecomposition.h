#pragma once
// The 2D colliders' convex decomposition: closed paths mapped into a body's frame, tessellated by the
// system's polygon tessellation library (odd winding, pieces of at most eight points) and kept as
// solver polygons. The library is loaded on first use; without it no piece is made (an error is
// logged once).
//
// Points are welded: one closer than the weld distance to the point kept before it is dropped. A path
// transformation ends at the first point that is not finite or lies farther than 1e6 from the
// origin; the rest of that path is left out.
//
// Stateless; main thread (the tessellator is made and destroyed within one call).

#include <cstdint>
#include <vector>

#include "Modules/Physics2D/Collider2D.h"
#include "Runtime/Geometry/Polygon2D.h"

// Paths of fewer points than this are transformed in a buffer on the stack.
inline constexpr size_t kDecompositionStackPoints = 250;

// Maps the path's points by matrix(p + offset) into out (replaced) and returns how many it kept:
// components smaller than 1.1920929e-06 in magnitude become 0, a point within the weld distance of
// the one kept before it is dropped.
size_t TransformPathPoints(const Vector2f* points, size_t count, const ColliderMatrix2D& matrix,
                           const Vector2f& offset, float weldSquared, Solver2D::b2Vector2* out);

// A solver polygon of the points (welded and hulled by b2PolygonShape::SetFromPoints) rounded by
// radius: the piece a collider keeps, which the world clones into its block allocator when it makes
// the shape.
Solver2D::b2PolygonShape NewPolygonShape(const Solver2D::b2Vector2* points, int32_t count, float radius);

// Appends the convex pieces of the paths to `out`. A piece that does not survive the weld or the
// convexity check sets `errorCode` to 2 and is skipped. True when at least one piece was made.
bool DecomposePolygonPaths(std::vector<Solver2D::b2PolygonShape>& out,
                           const dynamic_array<Polygon2DPath>& paths, const ColliderMatrix2D& matrix,
                           const Vector2f& offset, float weldDistance, int32_t& errorCode);
