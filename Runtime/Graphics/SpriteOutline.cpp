/*
 * Traces the visible pixels of a sprite rectangle into contours and turns them into paths, a mesh
 * or bounds. GenerateSpriteOutline snaps the rectangle to a pixel grid, copies that block out of
 * the texture, traces it once and fills whichever outputs were asked for from the same contours.
 * BuildSpriteTightMesh runs it on a sprite's own render data and uses a plain quad when no
 * triangles result. SpriteMeshBoundary goes the other way and recovers an outline from a finished
 * triangle mesh.
 */
#include "Runtime/Graphics/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Geometry/OutlineTracing.h"
#include "Runtime/Geometry/OutlineTriangulation.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"

namespace
{
constexpr int kMaxExtrude = 32;
} // namespace

bool ComputeSpriteOutlineGrid(const SpriteRect& rect, const Vector2f& offset, int textureWidth,
                              int textureHeight, SpriteOutlineGrid& grid)
{
    // NaN makes every range comparison below false and would slip through to the int conversions,
    // so values that are not finite are refused first.
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height) || !std::isfinite(offset.x) || !std::isfinite(offset.y))
        return false;
    const double x0 = std::floor(double(rect.x)), y0 = std::floor(double(rect.y));
    // The sum is formed in double, so a large x plus a small width is not rounded to float before
    // ceil. For example, x = 10.25 and width = 20.5 end at 30.75, which gives columns 10 up to 31.
    double x1 = std::ceil(double(rect.x) + rect.width), y1 = std::ceil(double(rect.y) + rect.height);
    // One pixel of overshoot is tolerated and then clipped: on a texture 64 wide, a right edge of
    // 65 becomes 64, while 66 is refused.
    if (x0 < 0.0 || y0 < 0.0 || x1 > double(textureWidth) + 1.0 || y1 > double(textureHeight) + 1.0)
        return false;
    x1 = std::min(x1, double(textureWidth));
    y1 = std::min(y1, double(textureHeight));
    // Clipping can leave nothing. A rectangle at x = 64 with width 0.5 on a texture 64 wide runs
    // from 64 to 65, is clipped to 64 and is refused here.
    if (x1 <= x0 || y1 <= y0)
        return false;
    grid.x0 = int(x0);
    grid.y0 = int(y0);
    grid.width = int(x1 - x0);
    grid.height = int(y1 - y0);
    // For a rectangle that starts on a whole pixel the last term is zero: a width of 20 with
    // offset.x = 3 puts the pivot at 13.
    grid.pivotX = float(grid.width) * 0.5f + offset.x - (rect.x - float(x0));
    grid.pivotY = float(grid.height) * 0.5f + offset.y - (rect.y - float(y0));
    return true;
}

float SpriteOutlineTolerance(float detail)
{
    // A detail of 0.25 gives a tolerance of 0.75, and 1 or more gives 0, so more detail means less
    // simplification. Negative values pass through unchanged as the signal for the automatic
    // choice.
    return detail < 0.0f ? detail : 1.0f - std::min(detail, 1.0f);
}

int SpriteOutlineExtrude(uint32_t extrude)
{
    // The limit is applied while the value is still unsigned; converting first could turn a huge
    // extrude into a negative int.
    return extrude == 0 ? 1 : int(std::min<uint32_t>(extrude, kMaxExtrude));
}

bool GenerateSpriteOutline(int32_t textureInstanceID, float pixelsToUnits, const SpriteRect& rect,
                           const Vector2f& offset, float detail, uint8_t alphaTolerance, bool holeDetection,
                           uint32_t extrude, SpritePathList* paths, SharedMeshData* mesh,
                           SpriteRect* coveredRect, Vector4f* uvTransform)
{
    const Texture2D* texture = PPtr<Texture2D>::FromInstanceID(textureInstanceID).Get();
    if (texture == nullptr)
        return false;
    const int textureWidth = texture->GetDataWidth(), textureHeight = texture->GetDataHeight();
    SpriteOutlineGrid grid;
    if (!ComputeSpriteOutlineGrid(rect, offset, textureWidth, textureHeight, grid))
        return false;
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(pixelsToUnits, grid.pivotX + rect.x, pixelsToUnits, grid.pivotY + rect.y);

    // The block of the grid, read once from the whole level.
    std::vector<ColorRGBA32> block;
    {
        // The full level is needed only to cut the block out of it. The inner scope frees it
        // before tracing starts, so the two large allocations do not last through the later steps.
        std::vector<ColorRGBA32> whole;
        const int64_t capacity = int64_t(textureWidth) * int64_t(textureHeight);
        whole.resize(size_t(capacity));
        if (!Texture2DGetPixels32(*texture, 0, whole.data(), capacity))
        {
            ErrorString(
                "Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                "make the texture readable?");
            return false;
        }
        block.resize(size_t(grid.width) * size_t(grid.height));
        for (int row = 0; row < grid.height; ++row)
            std::memcpy(block.data() + size_t(row) * size_t(grid.width),
                        whole.data() + size_t(grid.y0 + row) * size_t(textureWidth) + size_t(grid.x0),
                        size_t(grid.width) * sizeof(ColorRGBA32));
    }

    OutlineTracer tracer;
    OutlineTracerGenerate(tracer, reinterpret_cast<const uint8_t*>(block.data()), grid.width, grid.height,
                          SpriteOutlineTolerance(detail), alphaTolerance, holeDetection,
                          SpriteOutlineExtrude(extrude), 1.0f, 1);
    // From here on only the contours are read, so the pixels are released before triangulation
    // allocates its own arrays.
    block.clear();
    block.shrink_to_fit();
    const OutlineContourList& contours = tracer.contours;

    if (paths != nullptr)
    {
        // Resizing to the contour count also drops paths left from an earlier call, so no contours
        // means an empty list.
        paths->resize(contours.size());
        for (size_t c = 0; c < contours.size(); ++c)
        {
            SpritePath& path = (*paths)[c];
            path.resize(contours[c].points.size());
            for (size_t p = 0; p < contours[c].points.size(); ++p)
                path[p] =
                    Vector2f(contours[c].points[p].x - grid.pivotX, contours[c].points[p].y - grid.pivotY);
        }
    }

    if (mesh != nullptr)
    {
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        // A failed triangulation may leave partial output. Clearing both arrays sends it down the
        // same route as having no contours.
        if (!contours.empty() && !TriangulateOutline(contours, vertices, indices, true))
        {
            vertices.clear();
            indices.clear();
        }
        uint32_t vertexCount = 0, indexCount = 0;
        if (!indices.empty() && ResizeSpriteMesh(*mesh, uint32_t(vertices.size()), uint32_t(indices.size())))
        {
            vertexCount = uint32_t(vertices.size());
            indexCount = uint32_t(indices.size());
            uint32_t stride = 0;
            uint8_t* positions =
                mesh->vertexData.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, stride);
            for (uint32_t v = 0; positions != nullptr && v < vertexCount; ++v)
            {
                // Contour points are in grid pixels from the grid's corner. With a pivot at 10 and
                // 100 pixels per unit, x = 30 is stored as 0.2 units.
                const float position[3] = {(vertices[v].x - grid.pivotX) / pixelsToUnits,
                                           (vertices[v].y - grid.pivotY) / pixelsToUnits, 0.0f};
                std::memcpy(positions + size_t(v) * stride, position, sizeof(position));
            }
            // Reversing the whole list flips the winding of every triangle while keeping its three
            // indices together: 0 1 2, 2 1 3 becomes 3 1 2, 2 1 0.
            std::reverse(indices.begin(), indices.end());
            std::memcpy(mesh->GetIndices16(), indices.data(), indices.size() * sizeof(uint16_t));
        }
        // The submesh is replaced even when there are no triangles. Its zero index count is what
        // BuildSpriteTightMesh tests to choose the quad.
        SubMesh subMesh;
        subMesh.indexCount = indexCount;
        subMesh.vertexCount = vertexCount;
        mesh->SetSingleSubMesh(subMesh);
    }

    if (coveredRect != nullptr)
    {
        Rectf bounds;
        if (!contours.empty() && OutlineContoursGetBounds(contours, bounds))
            *coveredRect = bounds;
        else
            *coveredRect = SpriteRect{0.0f, 0.0f, float(grid.width), float(grid.height)};
    }
    return true;
}

void BuildSpriteTightMesh(SpriteRenderData& renderData, const SpriteRect& rect, const Vector2f& offset,
                          float pixelsToUnits, uint32_t extrude, SpriteRect& coveredRect)
{
    // GenerateSpriteOutline can return before it writes this output, so the full size is set
    // beforehand.
    coveredRect = SpriteRect{0.0f, 0.0f, rect.width, rect.height};
    SharedMeshData* mesh = renderData.AcquireMeshForWrite();
    GenerateSpriteOutline(renderData.texture.GetInstanceID(), pixelsToUnits, rect, offset, -1.0f, 0, true,
                          extrude, nullptr, mesh, &coveredRect, &renderData.uvTransform);
    // The mesh is inspected before its reference is given back, and the reference is given back
    // before BuildFullRectQuad, which wants the mesh unshared so it can write it.
    const bool hasTriangles = !mesh->subMeshes.empty() && mesh->subMeshes[0].indexCount != 0;
    SharedMeshDataRelease(mesh);
    if (!hasTriangles)
    {
        coveredRect = SpriteRect{0.0f, 0.0f, rect.width, rect.height};
        renderData.BuildFullRectQuad(rect, offset, pixelsToUnits);
    }
    renderData.SetDirty();
}

void SpriteMeshBoundary(const SharedMeshData& mesh, SpritePath& path)
{
    path.clear();
    // The edge key packs two vertex numbers into 32 bits, which works only for 16-bit indices.
    if (mesh.indexFormat != IndexFormat::kUInt16 || !mesh.vertexData.IsConsistent())
        return;
    uint32_t stride = 0;
    const uint8_t* positions =
        mesh.vertexData.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 2, stride);
    const uint32_t vertexCount = mesh.vertexData.GetVertexCount();
    // Rounds down to whole triangles, so 8 indices are read as 6 and the loop does not run past
    // the end.
    const uint32_t triangleIndices = mesh.GetIndexCount() / 3 * 3;
    const uint16_t* indices = mesh.GetIndices16();
    if (positions == nullptr)
        return;
    // Edge use counts keyed by (smaller << 16) | larger, in first-use order.
    std::unordered_map<uint32_t, uint32_t> uses;
    uses.reserve(64);
    std::vector<uint32_t> order;
    std::vector<std::pair<uint16_t, uint16_t>> directed;
    for (uint32_t t = 0; t < triangleIndices; t += 3)
    {
        const uint16_t corner[3] = {indices[t], indices[t + 1], indices[t + 2]};
        for (int e = 0; e < 3; ++e)
        {
            const uint16_t a = corner[e], b = corner[(e + 1) % 3];
            // Ordering the pair gives both directions of an edge the same key: 1 to 2 and 2 to 1
            // both give 65538. The direction of the first use is kept beside it, and for a
            // boundary edge that is its only use.
            const uint32_t key = (uint32_t(std::min(a, b)) << 16) | std::max(a, b);
            auto [at, inserted] = uses.emplace(key, 0u);
            if (inserted)
            {
                order.push_back(key);
                directed.push_back({a, b});
            }
            ++at->second;
        }
    }
    std::vector<std::pair<uint16_t, uint16_t>> edges;
    for (size_t i = 0; i < order.size(); ++i)
        if (uses[order[i]] == 1 && directed[i].first < vertexCount && directed[i].second < vertexCount)
            edges.push_back(directed[i]);
    // Chains edges by swapping the one that starts where the previous ended into the next place.
    // The quad 0 1 2, 2 1 3 leaves 0-1, 2-0, 1-3, 3-2, which is reordered to 0-1, 1-3, 3-2, 2-0
    // and gives the path 0, 1, 3, 2. When no edge follows on, the next one stays where it is and
    // starts another loop in the same path. The cost grows with the square of the edge count.
    for (size_t i = 1; i < edges.size(); ++i)
        for (size_t j = i; j < edges.size(); ++j)
            if (edges[j].first == edges[i - 1].second)
            {
                std::swap(edges[i], edges[j]);
                break;
            }
    path.resize(edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
    {
        float xy[2];
        std::memcpy(xy, positions + size_t(edges[i].first) * stride, sizeof(xy));
        path[i] = Vector2f(xy[0], xy[1]);
    }
}
