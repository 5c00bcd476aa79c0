#pragma once
// Declarations of the public interface of the system's polygon tessellation library, which Debian
// ships as a shared object without a header. Only the documented entry points are declared; the
// library's internal symbols are not part of this interface. A tessellator is owned by its creator
// and used by one thread at a time.

#ifdef __cplusplus
extern "C"
{
#endif

    typedef float TESSreal;
    typedef int TESSindex;
    typedef struct TESStesselator TESStesselator;
    typedef struct TESSalloc TESSalloc;

// Index value of an output vertex that did not come from an input vertex.
#define TESS_UNDEF (~(TESSindex)0)

    enum TessWindingRule
    {
        TESS_WINDING_ODD,
        TESS_WINDING_NONZERO,
        TESS_WINDING_POSITIVE,
        TESS_WINDING_NEGATIVE,
        TESS_WINDING_ABS_GEQ_TWO,
    };

    enum TessElementType
    {
        TESS_POLYGONS,
        TESS_CONNECTED_POLYGONS,
        TESS_BOUNDARY_CONTOURS,
    };

    enum TessOption
    {
        TESS_CONSTRAINED_DELAUNAY_TRIANGULATION,
        TESS_REVERSE_CONTOURS,
    };

    // Custom memory functions and bucket sizes; a null TESSalloc selects the library's defaults.
    struct TESSalloc
    {
        void* (*memalloc)(void* userData, unsigned int size);
        void* (*memrealloc)(void* userData, void* ptr, unsigned int size);
        void (*memfree)(void* userData, void* ptr);
        void* userData;
        int meshEdgeBucketSize;
        int meshVertexBucketSize;
        int meshFaceBucketSize;
        int dictNodeBucketSize;
        int regionBucketSize;
        int extraVertices;
    };

    TESStesselator* tessNewTess(TESSalloc* alloc);
    void tessDeleteTess(TESStesselator* tess);
    // size: coordinates per vertex (2 or 3); stride: bytes between vertices.
    void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
    void tessSetOption(TESStesselator* tess, int option, int value);
    // Returns 1 on success, 0 on failure (out of memory or invalid input).
    int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                      const TESSreal* normal);
    int tessGetVertexCount(TESStesselator* tess);
    const TESSreal* tessGetVertices(TESStesselator* tess);
    const TESSindex* tessGetVertexIndices(TESStesselator* tess);
    int tessGetElementCount(TESStesselator* tess);
    const TESSindex* tessGetElements(TESStesselator* tess);

#ifdef __cplusplus
}
#endif
