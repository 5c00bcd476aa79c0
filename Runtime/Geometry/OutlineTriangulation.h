#pragma once
// Outline triangulation: turns traced contours (outer contours and holes of opposite orientation)
// into a triangle mesh covering the outlined area with the holes cut out, through the system's
// polygon tessellation library (loaded on first use). Stateless; any thread, one call per output pair.
//
// Indices are 16-bit: a mesh needing more than kOutlineMaxMeshVertices distinct vertices, a failed
// tessellation, a missing library, or a non-finite or huge coordinate gives empty outputs, an error
// and false.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/OutlineTypes.h"
#include "Runtime/Math/Vector2.h"

inline constexpr size_t kOutlineMaxMeshVertices = 65536;
// Output vertices closer than this on both axes are merged.
inline constexpr float kOutlineVertexMergeEpsilon = 1e-5f;
// Coordinates beyond this magnitude are refused: the tessellator's products would overflow floats.
inline constexpr float kOutlineMaxCoordinate = 1e15f;

// An empty contour list leaves both outputs untouched and returns true.
bool TriangulateOutline(const OutlineContourList& contours, dynamic_array<Vector2f>& vertices,
                        dynamic_array<uint16_t>& indices, bool roundVertices);
// The same with a lower vertex limit (at most kOutlineMaxMeshVertices), for callers with smaller budgets.
bool TriangulateOutlineWithVertexLimit(const OutlineContourList& contours, dynamic_array<Vector2f>& vertices,
                                       dynamic_array<uint16_t>& indices, bool roundVertices,
                                       size_t maxVertices);
