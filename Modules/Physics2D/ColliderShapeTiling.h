#pragma once
// The tiled shapes of the box and polygon 2D colliders: a collider authored against a sprite at its
// natural size follows the layout the sprite renderer draws the sprite in (sliced or tiled). The
// collider's paths are cut along the sprite's nine-slice lines (the sprite's border) and each slice's
// pieces are scaled or repeated like that slice of the renderer's mesh; a part beyond the sprite's
// outer edge keeps its length. The polygon variant hands back the placed pieces (the caller merges
// them); the box variant hands back one rectangle, or one per tile when the box repeats with the
// middle slices.
//
// A partial last tile (continuous tiling) cuts its pieces at the tile's inner cut lines; on a side
// that is the sprite's outer side the overhang is kept attached at the cut.
//
// Bad input: a state or point that is not finite gives nothing (a path ends at its first such
// point); a layout needing more than kColliderTilingMaxPoints points is refused with an error and
// gives nothing. In every case the destination keeps its contents when nothing is written.
//
// Threads: scheduled on the main thread; the polygon variant places one slice per job iteration, the
// box variant runs as one job. The caller waits on the fence before reading the destination.

#include <cstdint>

#include "Modules/Physics2D/ColliderSpriteTiling.h"
#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Graphics/SpriteTiling.h"
#include "Runtime/Jobs/JobTypes.h"

using ColliderTilingPaths = dynamic_array<Polygon2DPath>;

inline constexpr float kColliderTilingTolerance = 0.0025f;
inline constexpr int32_t kColliderTilingPolygonMinimumPoints = 3;
// No tiled collider needs more points than the renderer's tiled mesh can hold vertices (a box
// tile is four points): a larger layout would build tens of thousands of solver shapes.
inline constexpr double kColliderTilingMaxPoints = double(kSpriteTilingMaxVertices);

// Equal when border, pivot and both sizes are equal float for float, the draw mode and the adaptive
// flag are equal and the thresholds differ by at most 1e-6; changed is its negation.
bool SpriteTilingPropertyEquals(const ColliderSpriteTiling& a, const ColliderSpriteTiling& b);
inline bool SpriteTilingPropertyChanged(const ColliderSpriteTiling& newProperty,
                                        const ColliderSpriteTiling& stored)
{
    return !SpriteTilingPropertyEquals(newProperty, stored);
}

struct alignas(16) SpriteTilingShapeJobData
{
    NineSliceRect slices[kNineSliceCount];
    ColliderTilingPaths sourcePieces[kNineSliceCount]; // per slice id; one piece per source path
    ColliderSpriteTiling property;
    ColliderTilingPaths* output = nullptr;
    float tolerance = 0.0f;
    int32_t minimumPoints = 1;
    int32_t sliceCount = 0;
    ColliderTilingPaths outputPieces[kNineSliceCount]; // per slice id, in collider space
    uint8_t box = 0;
};

// Coordinates of the placed pieces closer than `distance` on an axis take one value (the smallest of
// their run), so pieces that meet at a slice or tile line share their edge exactly before they are
// merged. Non-finite coordinates are not expected (the tiling makes none).
void WeldTiledCoordinates(ColliderTilingPaths& paths, float distance);
inline constexpr float kColliderTilingWeldDistance = 0.00001f;

// Polygon variant: appends the placed pieces of every slice (in slice order) to destination. Run at
// once when there is no job system.
void ScheduleTiledColliderShapes(JobFence& fence, const ColliderSpriteTiling& property, float tolerance,
                                 int32_t minimumPoints, const ColliderTilingPaths& source,
                                 ColliderTilingPaths& destination);
// Box variant for the box from lower-left a to upper-right b: the destination becomes the tiled
// rectangles (four points each); untouched when the box falls outside every slice.
void ScheduleTiledColliderBox(JobFence& fence, const ColliderSpriteTiling& property, float tolerance,
                              const Vector2f& a, const Vector2f& b, ColliderTilingPaths& destination);
