#pragma once
// Outlines and tight meshes of sprites: the pixels of a sprite's rectangle in a readable texture are
// traced into outline paths around the visible (alpha above the tolerance) pixels, and on request
// triangulated into a mesh that covers only them. Paths and vertices are measured in pixels from the
// sprite's pivot; mesh positions are in units.
//
// Threads: main thread (the texture is read through its pixel access).

#include <cstdint>

#include "Runtime/Geometry/SpriteShapeSource.h"
#include "Runtime/Graphics/SpriteRenderData.h"

// The pixel grid a sprite rectangle covers: the rectangle snapped outwards to whole pixels and
// clipped to the texture; a rectangle that starts left of or below the texture, reaches more than one
// pixel past its right or top edge, or is not finite, is invalid.
struct SpriteOutlineGrid
{
    int x0 = 0, y0 = 0, width = 0, height = 0;
    // The pivot in the grid, in pixels.
    float pivotX = 0.0f, pivotY = 0.0f;
};
bool ComputeSpriteOutlineGrid(const SpriteRect& rect, const Vector2f& offset, int textureWidth,
                              int textureHeight, SpriteOutlineGrid& grid);

// Tolerance handed to the simplifier for a detail value: negative asks for the automatic one,
// otherwise 1 - min(detail, 1). And the extrude used: 0 becomes 1, more than 32 becomes 32.
float SpriteOutlineTolerance(float detail);
int SpriteOutlineExtrude(uint32_t extrude);

// Traces the rectangle of the texture with the given instance ID. Any output may be null: paths get
// one path per contour ((x, y) minus the pivot, in pixels); mesh gets the triangulated outline (its
// one submesh replaced, vertices on whole grid pixels); coveredRect the contours' bounds in grid
// pixels ((0, 0, W, H) without contours); uvTransform the position-to-pixel map. False with nothing
// changed when the texture is gone, the rectangle is invalid or the pixels cannot be read (logged).
bool GenerateSpriteOutline(int32_t textureInstanceID, float pixelsToUnits, const SpriteRect& rect,
                           const Vector2f& offset, float detail, uint8_t alphaTolerance, bool holeDetection,
                           uint32_t extrude, SpritePathList* paths, SharedMeshData* mesh,
                           SpriteRect* coveredRect, Vector4f* uvTransform);

// The tight mesh of a sprite's render data: the outline mesh when it has triangles, the full-rect quad
// otherwise (coveredRect is then the whole rectangle). Both dirty flags are set.
void BuildSpriteTightMesh(SpriteRenderData& renderData, const SpriteRect& rect, const Vector2f& offset,
                          float pixelsToUnits, uint32_t extrude, SpriteRect& coveredRect);

// The boundary of a triangle mesh (the edges used by exactly one triangle), chained into one path of
// the first vertex of every edge, in the mesh's coordinates.
void SpriteMeshBoundary(const SharedMeshData& mesh, SpritePath& path);
