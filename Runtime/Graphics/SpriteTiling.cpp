/*
 * Builds the mesh of a sliced or tiled sprite. GenerateSpriteTilingMesh cuts the sprite into up to
 * nine slices, counts the quads they need, sizes the mesh on the calling thread and leaves the
 * vertex and index writing to a job, or does it at once when there is no job queue. Counting and
 * filling both take their tile counts from TilesOf, so the buffers sized from the first suffice
 * for the second. When the geometry is empty, too large or cannot be allocated, a single quad over
 * the whole size takes its place.
 */
#include "Runtime/Graphics/SpriteTiling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Every count is kept at or below this, so it converts to a 32-bit integer without overflow.
constexpr double kCountLimit = 2147483647.0;

// Limits a value to 0..kCountLimit. A division by a zero source length gives infinity or NaN, and
// both end at the limit.
double Clamped(double value)
{
    return value < kCountLimit ? std::max(value, 0.0) : kCountLimit; // NaN goes to the limit
}

// Quads written for a tile count: the first always, then one per further started tile.
double QuadsFor(double tiles)
{
    return std::max(std::ceil(tiles), 1.0);
}

// How often a slice repeats along each axis and how large one full tile is at the destination. The
// defaults describe one tile, which is what modes other than tiled use.
struct SliceTiles
{
    double countX = 1.0, countY = 1.0; // possibly fractional (continuous tiling)
    Vector2f tileSize;
};

SliceTiles TilesOf(const NineSliceRect& slice, SpriteDrawMode drawMode, bool adaptive,
                   const Vector4f& threshold)
{
    SliceTiles tiles;
    tiles.tileSize = slice.destinationSize;
    if (drawMode != SpriteDrawMode::kTiled)
        return tiles;
    tiles.countX = SpriteTileCount(slice.destinationSize.x, slice.sourceSize.x, adaptive, threshold.x);
    tiles.countY = SpriteTileCount(slice.destinationSize.y, slice.sourceSize.y, adaptive, threshold.y);
    // Adaptive counts are whole and at least 1, so the division is defined and the tiles stretch
    // to fill the slice exactly: a length of 2.4 in 2 tiles gives tiles of 1.2. Continuous tiles
    // keep their source size, and the last one is cut instead.
    if (adaptive)
        tiles.tileSize = Vector2f(float(slice.destinationSize.x / tiles.countX),
                                  float(slice.destinationSize.y / tiles.countY));
    else
        tiles.tileSize = slice.sourceSize;
    return tiles;
}

// Lengths of one border or centre piece along one axis, in the sprite and in the drawn result.
struct AxisPair
{
    float source, destination;
};

// A piece that survived WalkPairs, with its start on both sides. The index is its original place,
// 0 to 2, which survives even if pieces before it were dropped.
struct CountedPair
{
    int index;
    float sourcePosition, sourceLength, destinationPosition, destinationLength;
};

// Turns three lengths into running positions and returns how many pieces have a positive length on
// both sides. The others produce no entry, which also keeps zero source lengths out of the later
// divisions.
int WalkPairs(const AxisPair (&pairs)[3], CountedPair (&out)[3])
{
    int count = 0;
    float source = 0.0f, destination = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (pairs[i].source > 0.0f && pairs[i].destination > 0.0f)
            out[count++] = {i, source, pairs[i].source, destination, pairs[i].destination};
        // A dropped piece still advances the side on which it has length. With source lengths 2,
        // 2, 2 and destination lengths 1, -2, 1, the centre is dropped, yet the last piece starts
        // at source 4 and destination 1.
        source += std::max(pairs[i].source, 0.0f);
        destination += std::max(pairs[i].destination, 0.0f);
    }
    return count;
}

// Writes four vertices and six indices per tile, slice by slice. It relies on the mesh having been
// resized beforehand and writes nothing if the indices are not 16-bit.
void FillSpriteTilingGeometry(SpriteTilingMeshJobData& data)
{
    SharedMeshData& mesh = *data.mesh;
    const SpriteMeshWriter writer(mesh);
    if (!writer.IsValid() || mesh.indexFormat != IndexFormat::kUInt16)
        return;
    const uint64_t allocatedVertices = mesh.vertexData.GetVertexCount();
    const uint64_t allocatedIndices = mesh.GetIndexCount();
    uint16_t* indices = mesh.GetIndices16();
    const SpriteDrawMode drawMode = SpriteDrawMode(data.drawMode);
    // Only continuous tiling can leave a fractional tile at the end; every other count is whole,
    // so its quads stay full.
    const bool continuous = drawMode == SpriteDrawMode::kTiled && data.adaptive == 0;
    const float dU = data.outerUV.z - data.outerUV.x;
    const float dV = data.outerUV.w - data.outerUV.y;
    uint64_t v = 0, i = 0;
    for (int s = 0; s < data.sliceCount && s < kNineSliceCount; ++s)
    {
        const NineSliceRect& slice = data.slices[s];
        const SliceTiles tiles = TilesOf(slice, drawMode, data.adaptive != 0, data.adaptiveThreshold);
        const uint64_t columns = uint64_t(QuadsFor(tiles.countX));
        const uint64_t rows = uint64_t(QuadsFor(tiles.countY));
        const uint64_t quads = columns * rows; // each below 2^31: no overflow
        // Checked before each slice is written, so no write passes the end of the buffers; slices
        // already written stay in place.
        if (v + 4 * quads > allocatedVertices || i + 6 * quads > allocatedIndices)
        {
            ErrorStringMsg("Only allocated %d,%d but needs %d, %d for Sprite tiling generation",
                           int(allocatedVertices), int(allocatedIndices), int(Clamped(double(v + 4 * quads))),
                           int(Clamped(double(i + 6 * quads))));
            return;
        }
        // Maps the slice linearly from sprite units into the outer texture rectangle. With a
        // sprite 4 wide, a slice starting at 1 with length 2 and outer u from 0 to 1, su0 is 0.25
        // and su1 is 0.75.
        const float su0 = data.outerUV.x + dU * slice.sourcePosition.x / data.spriteSize.x;
        const float sv0 = data.outerUV.y + dV * slice.sourcePosition.y / data.spriteSize.y;
        const float su1 =
            data.outerUV.x + dU * (slice.sourcePosition.x + slice.sourceSize.x) / data.spriteSize.x;
        const float sv1 =
            data.outerUV.y + dV * (slice.sourcePosition.y + slice.sourceSize.y) / data.spriteSize.y;
        const float x0 = slice.destinationPosition.x, y0 = slice.destinationPosition.y;
        const float tw = tiles.tileSize.x, th = tiles.tileSize.y;
        for (uint64_t j = 0; j < rows; ++j)
        {
            const double restY = tiles.countY - double(j);
            const float fy = continuous && restY <= 1.0 ? float(restY) : 1.0f;
            const float vt = sv1 * fy + sv0 * (1.0f - fy);
            for (uint64_t c = 0; c < columns; ++c)
            {
                const double restX = tiles.countX - double(c);
                // The last tile covers only what remains. A count of 2.5 gives three columns with
                // fx 1, 1 and 0.5; the last is half as wide and its right u stops halfway between
                // su0 and su1, so the image is cut, not squeezed.
                const float fx = continuous && restX <= 1.0 ? float(restX) : 1.0f;
                const float ur = su1 * fx + su0 * (1.0f - fx);
                // Edges come from the tile number, not from a running sum, so rounding errors do
                // not build up across many tiles.
                const float left = x0 + tw * float(c), right = x0 + tw * (float(c) + fx);
                const float bottom = y0 + th * float(j), top = y0 + th * (float(j) + fy);
                const uint32_t at = uint32_t(v);
                // Neighbouring tiles share positions but not texture coordinates, as each starts
                // again at su0 and sv0, so every quad needs its own four vertices.
                writer.Write(at, left, bottom, su0, sv0);
                writer.Write(at + 1, right, bottom, ur, sv0);
                writer.Write(at + 2, right, top, ur, vt);
                writer.Write(at + 3, left, top, su0, vt);
                // Stored one by one: copied from a small array, the compiler assembled it from
                // two-byte stores and read it back in wider loads, a store-forwarding stall per quad.
                uint16_t* const quad = indices + i;
                // Both triangles run clockwise in x right, y up: lower left, upper right, lower
                // right, then lower left, upper left, upper right. WriteFallbackQuad winds the
                // same way for positive sizes.
                quad[0] = uint16_t(at);
                quad[1] = uint16_t(at + 2);
                quad[2] = uint16_t(at + 1);
                quad[3] = uint16_t(at);
                quad[4] = uint16_t(at + 3);
                quad[5] = uint16_t(at + 2);
                v += 4;
                i += 6;
            }
        }
    }
}

// Gives up the mesh reference held by the job data, then the data itself; neither may be used
// afterwards.
void FreeJobData(SpriteTilingMeshJobData* data)
{
    SharedMeshDataRelease(data->mesh);
    DeleteWithLabel(data, kMemTempJobAlloc);
}

void SetSingleSubMesh(SharedMeshData& mesh, uint32_t indexCount, uint32_t vertexCount)
{
    SubMesh subMesh;
    subMesh.indexCount = indexCount;
    subMesh.vertexCount = vertexCount;
    mesh.SetSingleSubMesh(subMesh);
}

// Replaces the mesh content with one quad from origin to origin plus size. If the mesh cannot be
// resized or written, it is cleared so that no partial geometry remains.
void WriteFallbackQuad(SharedMeshData& mesh, const Vector2f& origin, const Vector2f& size, const Vector4f& uv)
{
    const bool sized = ResizeSpriteMesh(mesh, 4, 6);
    const SpriteMeshWriter writer(mesh);
    if (!sized || !writer.IsValid())
    {
        mesh.Clear();
        return;
    }
    const float x0 = origin.x, y0 = origin.y, x1 = origin.x + size.x, y1 = origin.y + size.y;
    writer.Write(0, x0, y0, uv.x, uv.y);
    writer.Write(1, x0, y1, uv.x, uv.w);
    writer.Write(2, x1, y1, uv.z, uv.w);
    writer.Write(3, x1, y0, uv.z, uv.y);
    static constexpr uint16_t kIndices[6] = {0, 1, 3, 1, 2, 3};
    std::memcpy(mesh.GetIndices16(), kIndices, sizeof(kIndices));
    SetSingleSubMesh(mesh, 6, 4);
}
} // namespace

// Continuous tiling returns the plain ratio, which may be fractional or below 1. Adaptive tiling
// returns a whole number of at least 1, adding a tile when the fraction passes the threshold: with
// source 1 and threshold 0.5, a destination of 2.6 gives 3 and 2.4 gives 2.
double SpriteTileCount(double destination, double source, bool adaptive, double threshold)
{
    const double n = Clamped(destination / source);
    if (!adaptive)
        return n;
    const double whole = std::floor(n);
    const double count = n - whole > source * threshold ? whole + 1.0 : whole;
    return std::max(count, 1.0);
}

void BuildNineSliceGrid(const Vector4f& border, const Vector2f& origin, const Vector2f& size,
                        const Vector2f& spriteSize, NineSliceRect* slices, int& sliceCount)
{
    sliceCount = 0;
    const float left = border.x, bottom = border.y, right = border.z, top = border.w;
    const float width = std::fabs(size.x), height = std::fabs(size.y);
    // Borders wider than the size shrink in proportion: borders of 2 and 2 in a width of 2 give a
    // factor of 0.5, so each becomes 1 and the negative centre is dropped by WalkPairs. The
    // division runs only when the border sum exceeds a non-negative width, so it is never by zero.
    const float kx = left + right > width ? width / (left + right) : 1.0f;
    const float ky = bottom + top > height ? height / (bottom + top) : 1.0f;
    const AxisPair columnPairs[3] = {
        {left, left * kx}, {spriteSize.x - (left + right), width - (left + right)}, {right, right * kx}};
    const AxisPair rowPairs[3] = {
        {bottom, bottom * ky}, {spriteSize.y - (bottom + top), height - (bottom + top)}, {top, top * ky}};
    CountedPair columns[3], rows[3];
    const int columnCount = WalkPairs(columnPairs, columns);
    const int rowCount = WalkPairs(rowPairs, rows);
    // A negative size moves the grid back by its length, so it still spans origin + size to origin
    // while the slice lengths stay positive.
    const Vector2f shift(size.x < 0.0f ? size.x : 0.0f, size.y < 0.0f ? size.y : 0.0f);
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c)
        {
            NineSliceRect& slice = slices[sliceCount++];
            // Ids count rows from the bottom and columns from the left, so the top right corner is
            // 8 even when other slices were dropped.
            slice.sliceId = rows[r].index * 3 + columns[c].index;
            slice.sourcePosition = Vector2f(columns[c].sourcePosition, rows[r].sourcePosition);
            slice.sourceSize = Vector2f(columns[c].sourceLength, rows[r].sourceLength);
            slice.destinationSize = Vector2f(columns[c].destinationLength, rows[r].destinationLength);
            slice.destinationPosition = Vector2f(origin.x + columns[c].destinationPosition + shift.x,
                                                 origin.y + rows[r].destinationPosition + shift.y);
        }
}

// One slice tiled 2.5 by 1 times needs 3 quads, hence 12 vertices and 18 indices. No slices give
// zero for both.
void CountSpriteTilingGeometry(const Vector4f& adaptiveThreshold, SpriteDrawMode drawMode, bool adaptive,
                               const NineSliceRect* slices, int sliceCount, uint32_t& indexCount,
                               uint32_t& vertexCount)
{
    double vertices = 0.0, indices = 0.0;
    for (int s = 0; s < sliceCount; ++s)
    {
        const SliceTiles tiles = TilesOf(slices[s], drawMode, adaptive, adaptiveThreshold);
        const double quads = QuadsFor(tiles.countX) * QuadsFor(tiles.countY);
        // Saturates after every slice, so a huge count stays at the limit and cannot wrap round to
        // a small one that would seem to fit.
        vertices = Clamped(std::trunc(vertices + 4.0 * quads));
        indices = Clamped(std::trunc(indices + 6.0 * quads));
    }
    vertexCount = uint32_t(vertices);
    indexCount = uint32_t(indices);
}

void SpriteTilingMeshJob(void* jobData)
{
    SpriteTilingMeshJobData* data = static_cast<SpriteTilingMeshJobData*>(jobData);
    FillSpriteTilingGeometry(*data);
    FreeJobData(data);
}

// Takes over one reference to a non-null mesh: the job releases it on success, the fallback path
// before returning. True means the geometry was generated or is being written by a job, so the
// fence must complete before the mesh is read. False leaves the fence untouched and the mesh
// holding the fallback quad, or cleared.
bool GenerateSpriteTilingMesh(JobFence& fence, SharedMeshData* mesh, const Vector2f& size,
                              SpriteDrawMode drawMode, bool adaptive, float adaptiveThreshold,
                              const Sprite& sprite)
{
    if (mesh == nullptr)
    {
        ErrorString("GenerateSpriteTilingMesh: no mesh to fill");
        return false;
    }
    const SpriteRect& rect = sprite.GetRect();
    const float k = 1.0f / sprite.GetPixelsToUnits();
    const Vector2f spriteSize(rect.width * k, rect.height * k);
    const Vector4f& pixels = sprite.GetBorder();
    const Vector4f border(pixels.x * k, pixels.y * k, pixels.z * k, pixels.w * k);
    const Vector2f pivot = sprite.GetPivot();
    const Vector2f origin(-pivot.x * size.x, -pivot.y * size.y);

    SpriteTilingMeshJobData* data = NEW_WITH_LABEL(SpriteTilingMeshJobData, kMemTempJobAlloc)();
    data->mesh = mesh;
    BuildNineSliceGrid(border, origin, size, spriteSize, data->slices, data->sliceCount);
    const Vector4f threshold(adaptiveThreshold, adaptiveThreshold, adaptiveThreshold, adaptiveThreshold);
    uint32_t indexCount = 0, vertexCount = 0;
    CountSpriteTilingGeometry(threshold, drawMode, adaptive, data->slices, data->sliceCount, indexCount,
                              vertexCount);

    // The texture coordinates of the sprite's own corners; the whole texture without one.
    Vector4f outer(0.0f, 0.0f, 1.0f, 1.0f);
    const SpriteRenderData& renderData = sprite.GetRenderData();
    if (const Texture2D* texture = renderData.texture.Get())
    {
        const float width = float(texture->GetGLWidth()), height = float(texture->GetGLHeight());
        // The sprite's corners relative to its pivot, in units: a rect 100 wide at 100 pixels per
        // unit with pivot 0.5 runs from -0.5 to 0.5.
        const Vector2f lowerLeft(-pivot.x * rect.width * k, -pivot.y * rect.height * k);
        const Vector2f upperRight((rect.width - pivot.x * rect.width) * k,
                                  (rect.height - pivot.y * rect.height) * k);
        const Vector2f a = renderData.MapPositionToTexture(lowerLeft, pivot, rect, width, height);
        const Vector2f b = renderData.MapPositionToTexture(upperRight, pivot, rect, width, height);
        outer = Vector4f(a.x, a.y, b.x, b.y);
    }

    const bool fits = vertexCount >= 1 && vertexCount <= kSpriteTilingMaxVertices && indexCount >= 1 &&
                      indexCount <= kSpriteTilingMaxIndices;
    if (fits && ResizeSpriteMesh(*mesh, vertexCount, indexCount))
    {
        // Everything the job reads must be set before scheduling, since the job may start at once
        // and deletes the data when done.
        data->outerUV = outer;
        data->adaptiveThreshold = threshold;
        data->spriteSize = spriteSize;
        data->drawMode = int32_t(drawMode);
        data->adaptive = adaptive ? 1 : 0;
        SetSingleSubMesh(*mesh, indexCount, vertexCount);
        if (GetJobQueue() != nullptr)
            ScheduleJobWithFence(fence, SpriteTilingMeshJob, data);
        else
            SpriteTilingMeshJob(data);
        return true;
    }
    // A size or sprite that yields no slices is not reported as an error; it just gets the
    // fallback quad.
    if (vertexCount != 0 && indexCount != 0)
        ErrorStringMsg(
            "Cannot generate 9 slice most likely because the size is too big. Requires %d vertices and "
            "%d indices",
            int(vertexCount), int(indexCount));
    WriteFallbackQuad(*mesh, origin, size, outer);
    FreeJobData(data);
    return false;
}
