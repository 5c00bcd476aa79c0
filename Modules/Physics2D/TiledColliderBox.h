#pragma once
// The box collider's tiled rectangle: a box authored against a sprite at its natural size, placed in
// the layout the sprite renderer draws the sprite in. The sprite is cut into nine slices by its
// border (the sprite tiling grid); each box corner is classified into a slice (a row or column of no
// extent is never chosen, a slice of zero size gives way to a neighbour), placed in that slice's
// drawn rectangle (scaled like the slice, a part beyond the sprite's outer edge kept at its length)
// and the result is the rectangle between the two placed corners.
//
// Built for the sliced draw mode (1). The tiled draw mode's repeated tiles (continuous and adaptive)
// are not placed here: for those the caller keeps the untiled box.
//
// Stateless; any thread.

#include <vector>

#include "Modules/Physics2D/ColliderSpriteTiling.h"
#include "Runtime/Math/Vector2.h"

struct TiledBoxPath
{
    Vector2f points[4];
};

// Appends the tiled rectangle of the box from lower-left `a` to upper-right `b` (collider space) to
// out; false when the tiling writes nothing (no slice takes a corner, the box lies wholly outside
// the sprite's middle row or column, or a draw mode other than sliced).
bool TileColliderBox(const ColliderSpriteTiling& tiling, const Vector2f& a, const Vector2f& b,
                     std::vector<TiledBoxPath>& out);
