#pragma once
// Vertex welding: merges the duplicate vertices of an indexed triangle mesh before it is cooked into
// collision data. Vertices with equal positions (and, in the general form, matching attribute
// records) become one; the vertex arrays are compacted in place, keeping the order of first
// occurrence, and the index array is rewritten. One pass over the vertices with a chained hash table
// of the next power of two buckets, taken once per call and freed before returning; no state is kept
// between calls. Plain functions on the caller's arrays; any thread, one call per set of arrays.
//
// Positions hash by their bit patterns, so only candidates of the same bucket are compared: 0.0 and
// -0.0 merge only when their hashes pick one bucket. A NaN coordinate never matches.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

// The per-vertex record the general form compares: four floats matched within
// kWeldAttributeTolerance and four words matched bit for bit.
struct WeldVertexAttributes
{
    float values[4];
    uint32_t words[4];
};
static_assert(sizeof(WeldVertexAttributes) == 32, "the attribute record is 32 bytes");

inline constexpr float kWeldAttributeTolerance = 1e-6f;

// True when at least one vertex was merged and the arrays were rewritten (positions and, when
// present, attributes shrink to the output count; every index k becomes remap[k]). False when every
// vertex is distinct: the arrays keep their contents and remap holds 0 .. N - 1. N = 0 gives false.
// `attributes` is empty (compare by position) or holds one record per position.
// Refused (false, logged, nothing changed, remap left empty): an index >= N, or an attribute array
// of another length than the positions.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>& attributes,
                  dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap);

// WeldVertices comparing positions alone (the collision-mesh builder's form).
bool WeldVertexPositions(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices,
                         dynamic_array<int32_t>& remap);
