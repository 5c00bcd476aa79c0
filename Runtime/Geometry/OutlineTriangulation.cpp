/*
 * Feeds contours to a tessellator and turns what comes back into an indexed triangle list.
 * TriangulateOutlineWithVertexLimit runs the steps in a fixed order: check the coordinates, get
 * the library, add the contours, tessellate, copy the triangles out, delete the tessellator.
 * CollectTriangles reads buffers the tessellator owns, so the deletion has to come after it. Once
 * the outputs have been cleared, every failure leaves both of them empty, so a caller doesn't
 * receive half a mesh.
 */
#include "Runtime/Geometry/OutlineTriangulation.h"

#include <cmath>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/OutlineSimplification.h"
#include "Runtime/Geometry/TessellationLibrary.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The tessellator's memory goes through the engine's Geometry label.
void* TessAlloc(void*, unsigned int size)
{
    return MALLOC_WITH_LABEL(kMemGeometry, size);
}
void* TessRealloc(void*, void* ptr, unsigned int size)
{
    return REALLOC_ALIGNED(kMemGeometry, ptr, size, kDefaultMemoryAlignment);
}
void TessFree(void*, void* ptr)
{
    if (ptr != nullptr)
        FREE_WITH_LABEL(kMemGeometry, ptr);
}

TESSalloc MakeTessAlloc()
{
    // The empty braces zero the fields not set below, among them the user pointer handed to the
    // three callbacks, which ignore it.
    TESSalloc alloc{};
    alloc.memalloc = TessAlloc;
    alloc.memrealloc = TessRealloc;
    alloc.memfree = TessFree;
    alloc.meshEdgeBucketSize = 512;
    alloc.meshVertexBucketSize = 512;
    alloc.meshFaceBucketSize = 256;
    alloc.dictNodeBucketSize = 512;
    alloc.regionBucketSize = 256;
    alloc.extraVertices = 0;
    return alloc;
}

bool UsableCoordinate(float v)
{
    return std::isfinite(v) && std::fabs(v) <= kOutlineMaxCoordinate;
}

// One bad point refuses the whole list. The check comes before the library is fetched, so no
// tessellator exists yet that would need deleting.
bool ContoursUsable(const OutlineContourList& contours)
{
    for (const OutlineContour& contour : contours)
    {
        for (const OutlinePoint& p : contour.points)
        {
            if (!UsableCoordinate(p.x) || !UsableCoordinate(p.y))
            {
                ErrorStringMsg("Outline triangulation: contour point (%g, %g) is not finite or exceeds %g",
                               p.x, p.y, static_cast<double>(kOutlineMaxCoordinate));
                return false;
            }
        }
    }
    return true;
}

// The index of the first output vertex within the merge epsilon of (x, y), appending it when none is.
// False when a new vertex would not fit the limit.
bool MergeVertex(dynamic_array<Vector2f>& vertices, float x, float y, size_t maxVertices, uint16_t& index)
{
    // A linear search, so the cost grows with triangle corners times distinct vertices. The first
    // match wins, and its stored position is kept rather than averaged. Floats from 128 upwards
    // are spaced wider than the epsilon, so there only equal coordinates merge.
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        if (std::fabs(vertices[i].x - x) <= kOutlineVertexMergeEpsilon &&
            std::fabs(vertices[i].y - y) <= kOutlineVertexMergeEpsilon)
        {
            index = static_cast<uint16_t>(i);
            return true;
        }
    }
    if (vertices.size() >= maxVertices)
        return false;
    // The caller caps maxVertices at 65536, so the last index given out is 65535, the largest that
    // 16 bits hold.
    index = static_cast<uint16_t>(vertices.size());
    return vertices.push_back(Vector2f(x, y));
}

bool AddContours(const TessLibrary& lib, TESStesselator* tess, const OutlineContourList& contours)
{
    for (const OutlineContour& contour : contours)
    {
        // RemoveCollinearPoints edits its argument, so it works on a copy and the caller's contour
        // keeps its points. A contour reduced to nothing is skipped, which also keeps copy[0]
        // valid below.
        OutlinePointArray copy(contour.points);
        if (RemoveCollinearPoints(copy) == 0)
            continue;
        // The stride makes the tessellator read x and y of each 32-byte point and step over the
        // working values. This relies on y directly following x in OutlinePoint.
        lib.addContour(tess, 2, &copy[0].x, static_cast<int>(sizeof(OutlinePoint)),
                       static_cast<int>(copy.size()));
    }
    return true;
}

bool CollectTriangles(const TessLibrary& lib, TESStesselator* tess, dynamic_array<Vector2f>& vertices,
                      dynamic_array<uint16_t>& indices, size_t maxVertices)
{
    const TESSreal* tessVertices = lib.getVertices(tess);
    const TESSindex* elements = lib.getElements(tess);
    const int vertexCount = lib.getVertexCount(tess);
    const int elementCount = lib.getElementCount(tess);
    // Zero elements is a valid result, giving an empty mesh and success, so null buffers matter
    // only when there are triangles to read.
    if (elementCount > 0 && (tessVertices == nullptr || elements == nullptr))
    {
        ErrorString("Outline triangulation: tessellator returned no data");
        return false;
    }
    for (int e = 0; e < elementCount * 3; ++e)
    {
        const TESSindex v = elements[e];
        if (v < 0 || v >= vertexCount)
        {
            ErrorStringMsg("Outline triangulation: tessellator vertex index %d out of range", v);
            return false;
        }
        uint16_t index = 0;
        // Tessellator vertices are x, y pairs, so vertex v starts at v * 2; v = 3 reads elements 6
        // and 7.
        if (!MergeVertex(vertices, tessVertices[v * 2], tessVertices[v * 2 + 1], maxVertices, index))
        {
            ErrorStringMsg(
                "Outline triangulation: the mesh needs more than %zu vertices, the limit of 16-bit "
                "indices",
                maxVertices);
            return false;
        }
        if (!indices.push_back(index))
            return false;
    }
    return true;
}
} // namespace

bool TriangulateOutlineWithVertexLimit(const OutlineContourList& contours, dynamic_array<Vector2f>& vertices,
                                       dynamic_array<uint16_t>& indices, bool roundVertices,
                                       size_t maxVertices)
{
    if (contours.empty())
        return true;
    vertices.clear();
    indices.clear();
    if (maxVertices > kOutlineMaxMeshVertices)
        maxVertices = kOutlineMaxMeshVertices;
    if (!ContoursUsable(contours))
        return false;
    const TessLibrary& lib = GetTessLibrary();
    if (!lib.loaded)
    {
        ErrorStringMsg("Outline triangulation: the tessellation library %s could not be loaded",
                       kTessLibraryName);
        return false;
    }
    TESSalloc alloc = MakeTessAlloc();
    TESStesselator* tess = lib.newTess(&alloc);
    if (tess == nullptr)
    {
        ErrorString("Outline triangulation: could not create a tessellator");
        return false;
    }
    AddContours(lib, tess, contours);
    // An outer contour adds one to the winding number and a hole of opposite orientation takes one
    // away, so inside the hole the sum is 0 and the nonzero rule leaves it unfilled. The 3 asks
    // for triangles, the 2 for two floats per vertex.
    bool ok = lib.tesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr) != 0;
    if (!ok)
        ErrorString("Outline triangulation: tessellation failed");
    else
        ok = CollectTriangles(lib, tess, vertices, indices, maxVertices);
    lib.deleteTess(tess);
    if (!ok)
    {
        vertices.clear();
        indices.clear();
        return false;
    }
    if (roundVertices)
    {
        // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2. Rounding follows merging, so
        // vertices that land on the same whole numbers keep separate indices.
        for (Vector2f& v : vertices)
            v = Vector2f(std::floor(v.x + 0.5f), std::floor(v.y + 0.5f));
    }
    return true;
}

bool TriangulateOutline(const OutlineContourList& contours, dynamic_array<Vector2f>& vertices,
                        dynamic_array<uint16_t>& indices, bool roundVertices)
{
    return TriangulateOutlineWithVertexLimit(contours, vertices, indices, roundVertices,
                                             kOutlineMaxMeshVertices);
}
