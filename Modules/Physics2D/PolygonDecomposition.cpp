/*
 * Turns closed paths into convex solver polygons. DecomposePolygonPaths maps each path into a
 * small buffer with TransformPathPoints, hands the buffer to one tessellator as a contour, and
 * tessellates all contours together so that a path inside another can cut a hole. CollectPieces
 * then welds and checks every resulting piece and stores the survivors through NewPolygonShape.
 * The tessellator lives only for one call, so its output must be read before it is deleted; the
 * library reference is the only state kept between calls.
 */
#include "Modules/Physics2D/PolygonDecomposition.h"

#include <cmath>

#include "Runtime/Geometry/TessellationLibrary.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr float kSmallComponent = 1.1920929e-06f;
// This is 1e6 squared, so the distance test in TransformPathPoints needs no square root.
constexpr float kMaximumSquaredDistance = 1e12f;

// addContour receives the point array as raw memory with a stride, so padding or another component
// type in b2Vector2 would make the tessellator read wrong coordinates.
static_assert(sizeof(Solver2D::b2Vector2) == 2 * sizeof(TESSreal), "contours are handed over as float pairs");

// The library's absence is said once, by the first decomposition that needs it.
const TessLibrary& GetDecompositionTessLibrary()
{
    // The lambda runs only on the first call, which is what limits the error message to one; later
    // calls return the kept reference.
    static const TessLibrary& library = []() -> const TessLibrary&
    {
        const TessLibrary& loaded = GetTessLibrary();
        if (!loaded.found)
            ErrorString(
                "The polygon tessellation library could not be loaded: 2D polygon colliders make no shapes.");
        else if (!loaded.loaded)
            ErrorString("The polygon tessellation library lacks an entry point: 2D polygon colliders make no "
                        "shapes.");
        return loaded;
    }();
    return library;
}

float SquaredDistance(const Solver2D::b2Vector2& a, const Solver2D::b2Vector2& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float Flush(float value)
{
    return std::fabs(value) < kSmallComponent ? 0.0f : value;
}

// The pieces of one tessellation appended to out.
bool CollectPieces(const TessLibrary& library, TESStesselator* tess, float weldSquared,
                   std::vector<Solver2D::b2PolygonShape>& out, int32_t& errorCode)
{
    // These arrays belong to the tessellator, so they are read here, before the caller deletes it.
    // Missing arrays or no elements count as no piece made and leave errorCode as it was.
    const TESSreal* vertices = library.getVertices(tess);
    const TESSindex* elements = library.getElements(tess);
    const int vertexCount = library.getVertexCount(tess);
    const int elementCount = library.getElementCount(tess);
    if (vertices == nullptr || elements == nullptr || vertexCount <= 0 || elementCount <= 0)
        return false;
    out.reserve(out.size() + size_t(elementCount));
    const float contactOffset = GetDefaultContactOffset2D();
    bool made = false;
    for (int element = 0; element < elementCount; ++element)
    {
        // Each element owns a fixed block of index slots, however few corners it has: with eight
        // slots, element 2 starts at index 16.
        const TESSindex* indices = elements + size_t(element) * Solver2D::kMaxPolygonPoints;
        Solver2D::b2Vector2 kept[Solver2D::kMaxPolygonPoints];
        int32_t count = 0;
        for (int32_t i = 0; i < Solver2D::kMaxPolygonPoints; ++i)
        {
            const TESSindex index = indices[i];
            // A piece with fewer corners than slots is padded with TESS_UNDEF, so the first such
            // slot ends it. The range test keeps a bad index from reading outside the vertices.
            if (index == TESS_UNDEF || index < 0 || index >= vertexCount)
                break;
            const Solver2D::b2Vector2 point{vertices[2 * index], vertices[2 * index + 1]};
            // Compares with the last kept point, not the last read one, so a run of tiny steps
            // cannot slip through. With a weld of 0.0025 the limit is 6.25e-06: a point 0.002 away
            // (4e-06) is dropped, one 0.003 away (9e-06) is kept.
            if (count == 0 || SquaredDistance(point, kept[count - 1]) > weldSquared)
                kept[count++] = point;
        }
        if (count >= 3 && ValidateConvexPolygon(kept, count, weldSquared))
        {
            out.push_back(NewPolygonShape(kept, count, contactOffset));
            made = true;
        }
        else
        {
            // The code is only ever set here, not cleared, and the loop goes on: a caller can get
            // true and still find error 2.
            errorCode = 2;
        }
    }
    return made;
}
} // namespace

Solver2D::b2PolygonShape NewPolygonShape(const Solver2D::b2Vector2* points, int32_t count, float radius)
{
    Solver2D::b2PolygonShape polygon;
    polygon.SetFromPoints(points, count);
    // Set after the points, so it overrides whatever radius SetFromPoints leaves.
    polygon.radius = radius;
    return polygon;
}

// The caller must give out room for count points, since nothing may be dropped.
size_t TransformPathPoints(const Vector2f* points, size_t count, const ColliderMatrix2D& matrix,
                           const Vector2f& offset, float weldSquared, Solver2D::b2Vector2* out)
{
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The offset is added before the matrix, so it is in the path's own space and is scaled
        // and rotated with the points.
        const Solver2D::b2Vector2 q = matrix.Apply(points[i].x + offset.x, points[i].y + offset.y);
        // The finite test has to be explicit: a NaN would make the distance comparison false and
        // pass. Points kept so far stay valid.
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || q.x * q.x + q.y * q.y > kMaximumSquaredDistance)
            break;
        const Solver2D::b2Vector2 flushed{Flush(q.x), Flush(q.y)};
        if (kept == 0 || SquaredDistance(flushed, out[kept - 1]) > weldSquared)
            out[kept++] = flushed;
    }
    return kept;
}

bool DecomposePolygonPaths(std::vector<Solver2D::b2PolygonShape>& out,
                           const dynamic_array<Polygon2DPath>& paths, const ColliderMatrix2D& matrix,
                           const Vector2f& offset, float weldDistance, int32_t& errorCode)
{
    const TessLibrary& library = GetDecompositionTessLibrary();
    if (!library.loaded)
        return false;
    TESStesselator* tess = library.newTess(nullptr);
    if (tess == nullptr)
    {
        ErrorString("The polygon tessellator could not be created.");
        return false;
    }
    const float weldSquared = weldDistance * weldDistance;
    int contours = 0;
    Solver2D::b2Vector2 stackBuffer[kDecompositionStackPoints];
    std::vector<Solver2D::b2Vector2> heapBuffer;
    for (const Polygon2DPath& path : paths)
    {
        if (path.size() < 3)
            continue;
        Solver2D::b2Vector2* buffer = stackBuffer;
        // A path of exactly 250 points already uses the heap. The vector is shared by the paths of
        // the call.
        if (path.size() >= kDecompositionStackPoints)
        {
            heapBuffer.resize(path.size());
            buffer = heapBuffer.data();
        }
        const size_t kept =
            TransformPathPoints(path.data(), path.size(), matrix, offset, weldSquared, buffer);
        // Welding or an early end can leave fewer points than the path had, so the count is
        // checked again.
        if (kept < 3)
            continue;
        // The buffer is overwritten by the next path, so this relies on the tessellator taking the
        // points during the call.
        library.addContour(tess, 2, buffer, int(sizeof(Solver2D::b2Vector2)), int(kept));
        ++contours;
    }
    bool made = false;
    // All contours go through one tessellation, because the odd winding rule needs to see outer
    // paths and holes together. A result of 1 means success.
    if (contours > 0 && library.tesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, Solver2D::kMaxPolygonPoints,
                                          2, nullptr) == 1)
        made = CollectPieces(library, tess, weldSquared, out, errorCode);
    library.deleteTess(tess);
    return made;
}
