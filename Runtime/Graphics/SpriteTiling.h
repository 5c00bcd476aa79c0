#pragma once
// The sliced and tiled meshes of a sprite renderer: the sprite is cut into nine slices by its border;
// the corners keep their size while the edges and the centre stretch (sliced) or repeat (tiled) to
// fill the renderer's size. The grid and the counts are computed on the main thread, the mesh is sized
// there, and a job fills positions, texture coordinates and indices.
//
// Tile counts are computed in double and clamped, so no size or source makes a count overflow; a
// mesh past 65534 vertices or 196604 indices is refused with an error and the single quad over the
// requested box is written instead.
//
// Threads: GenerateSpriteTilingMesh on the main thread; the job on a worker, touching only its job
// data and the mesh contents (readers wait on the renderer's fence).

#include <cstdint>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Sprite;
struct SharedMeshData;

enum class SpriteDrawMode : int32_t
{
    kSimple = 0,
    kSliced = 1,
    kTiled = 2,
};

inline constexpr int kNineSliceCount = 9;
inline constexpr uint32_t kSpriteTilingMaxVertices = 65534;
inline constexpr uint32_t kSpriteTilingMaxIndices = 196604;

struct NineSliceRect
{
    int32_t sliceId = 0;     // row * 3 + column; rows bottom to top, columns left to right
    Vector2f sourcePosition; // inside the sprite, in units from its lower-left corner
    Vector2f sourceSize;
    Vector2f destinationPosition; // in the renderer's local space
    Vector2f destinationSize;
};

struct alignas(16) SpriteTilingMeshJobData
{
    Vector4f outerUV; // U0, V0, U1, V1: the sprite's lower-left and upper-right corners
    Vector4f adaptiveThreshold;
    Vector2f spriteSize;            // in units
    SharedMeshData* mesh = nullptr; // one reference, released by the job
    int32_t drawMode = 1;
    int32_t sliceCount = 0;
    uint8_t adaptive = 0;
    NineSliceRect slices[kNineSliceCount];
};

// The slices of a sprite of spriteSize units with border (left, bottom, right, top, in units) drawn
// over the box from origin of size (a negative component places the same slices, unmirrored, in the
// box from origin + size to origin). Slices with no area in the sprite or the box are left out.
void BuildNineSliceGrid(const Vector4f& border, const Vector2f& origin, const Vector2f& size,
                        const Vector2f& spriteSize, NineSliceRect* slices, int& sliceCount);

// Tiles of one axis of a tiled slice (the mesh's and the tiled colliders' count). Continuous: the
// fractional count, its last tile cut; adaptive: whole tiles, one more when the remainder exceeds
// source x threshold, at least one. Clamped to [0, 2^31 - 1] (NaN gives the limit).
double SpriteTileCount(double destination, double source, bool adaptive, double threshold);

// Vertices and indices the slices need; clamped to 2^31 - 1 each.
void CountSpriteTilingGeometry(const Vector4f& adaptiveThreshold, SpriteDrawMode drawMode, bool adaptive,
                               const NineSliceRect* slices, int sliceCount, uint32_t& indexCount,
                               uint32_t& vertexCount);

// The job body: fills the mesh, releases the job data's mesh reference and frees the job data.
void SpriteTilingMeshJob(void* jobData);

// Builds mesh (of which the caller hands over one reference) for a renderer of size showing sprite.
// True when a fill job was scheduled into fence (run at once when there is no job system); false
// when the fallback quad was written directly.
bool GenerateSpriteTilingMesh(JobFence& fence, SharedMeshData* mesh, const Vector2f& size,
                              SpriteDrawMode drawMode, bool adaptive, float adaptiveThreshold,
                              const Sprite& sprite);
