#pragma once
// Integer paths of the 2D colliders' polygon unions. A float coordinate v becomes the integer
// v * 10000000 truncated toward zero; an integer n becomes the float n * scale (1e-7 for the paths
// made here). The union runs the system's polygon clipping library: every path a closed subject,
// non-zero filling, then the library's cleaning at distance 1.415.
//
// A point whose mapped coordinates are not finite or lie farther than 1e6 from the origin ends its
// path: the rest of that path is left out, so no integer ever overflows. Integer paths handed to a
// union are held to the same reach (|X|, |Y| at most 1e13); a farther point ends its path there too,
// and a refusal of the library comes back as a failed union.
//
// Stateless; any thread.

#include <cstdint>
#include <vector>

#include "Modules/Physics2D/Collider2D.h"
#include "Runtime/Geometry/Polygon2D.h"

inline constexpr double kColliderIntegerScale = 10000000.0;
inline constexpr float kColliderFromIntegerScale = 1e-7f;
inline constexpr double kColliderUnionCleanDistance = 1.415;
inline constexpr int64_t kColliderIntegerReach = 10000000000000; // 1e6 * 1e7

// How the paths of a union fill the plane: a point inside an odd number of paths, or inside paths of
// a non-zero winding sum.
enum class ClipperFillRule2D : int32_t
{
    kEvenOdd = 0,
    kNonZero = 1,
};

// Appends one integer path per input path: each point p becomes matrix(p + offset), scaled.
void ToClipperPaths(const dynamic_array<Polygon2DPath>& paths, ColliderIntPaths2D& out,
                    const ColliderMatrix2D& matrix, const Vector2f& offset);
// The union of every input path into out (replaced). False when the library refuses the input.
bool ClipperUnion(const ColliderIntPaths2D& in, ColliderIntPaths2D& out);
// One float path per integer path, each point scaled by `scale`; the polygon's paths are replaced.
void FromClipperPaths(const ColliderIntPaths2D& paths, float scale, Polygon2D& out);
// The union of every path of at least three points in every set (closed, the fill rule for subject
// and clip alike, no cleaning) into out (replaced). False when the library refuses the input; an
// empty union is true with no path.
bool ClipperUnionWithFill(const std::vector<const ColliderIntPaths2D*>& sets, ColliderIntPaths2D& out,
                          ClipperFillRule2D fill);
