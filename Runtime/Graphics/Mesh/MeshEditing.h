#pragma once
// The operations through which code and the managed layer change or read a mesh's geometry: vertex
// channels, triangles and indices per sub-mesh, the sub-mesh count, the index format, bounds,
// generated normals and tangents, clearing and copying another mesh under a transformation. Each
// checks its input in a fixed order and reports a failure with a logged error (the mesh is left as it
// was, though its shared data may have been unshared), writes through copy-on-write and ends with the
// mesh's dirty flags and change messages.
//
// Threads: main thread (readers on other threads keep their snapshot through copy-on-write).

#include <cstdint>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// ---- Vertex channels ----
// The position count becomes count; a smaller count is refused while a sub-mesh still uses a vertex
// at or past it. New vertices are zero in every other channel, except colours (0xFF bytes).
void MeshSetVertices(Mesh& mesh, const Vector3f* data, uint32_t count);
// Null data or a count of 0 removes the channel; a count other than the vertex count is refused.
void MeshSetNormals(Mesh& mesh, const Vector3f* data, uint32_t count);
void MeshSetTangents(Mesh& mesh, const Vector4f* data, uint32_t count);
void MeshSetColors32(Mesh& mesh, const ColorRGBA32* data, uint32_t count);
// Float colours: the colour channel becomes Float x 4.
void MeshSetColors(Mesh& mesh, const ColorRGBAf* data, uint32_t count);
// Texture coordinates of set 0 to 7 as dimension (1 to 4) floats per vertex: the channel becomes Float
// x dimension. Other sets and dimensions are ignored without a message.
void MeshSetUv(Mesh& mesh, int uvSet, const float* data, int dimension, uint32_t count);

// ---- Triangles and indices ----
enum : uint32_t
{
    kMeshSetTrianglesSource16 = 1u << 0,       // the source indices are 16-bit (else 32-bit)
    kMeshSetTrianglesNoData = 1u << 1,         // only resize the sub-mesh's range
    kMeshSetTrianglesWholeMesh = 1u << 2,      // sub-mesh 0 takes the mesh's vertex range and bounds
    kMeshSetTrianglesSkipBounds = 1u << 3,     // leave the sub-mesh's bounds
    kMeshSetTrianglesSkipValidation = 1u << 4, // indices are known to name vertices
};
bool MeshSetTriangles(Mesh& mesh, const void* indices, uint32_t count, uint32_t subMesh,
                      MeshTopology topology, uint32_t options, uint32_t baseVertex);
// The managed form: subMesh -1 first reduces the mesh to one sub-mesh and writes sub-mesh 0.
bool MeshSetIndices(Mesh& mesh, int32_t subMesh, MeshTopology topology, const int32_t* indices,
                    uint32_t count, bool calculateBounds, uint32_t baseVertex);
// Triangles of one sub-mesh as a triangle list (strips and quads converted); lines and points and
// an index outside the sub-meshes give nothing (logged).
void MeshGetTriangles(const Mesh& mesh, dynamic_array<int32_t>& out, uint32_t subMesh, bool applyBaseVertex);
void MeshGetAllTriangles(const Mesh& mesh, dynamic_array<int32_t>& out);
void MeshGetIndices(const Mesh& mesh, dynamic_array<int32_t>& out, uint32_t subMesh, bool applyBaseVertex);
// 0 for an index outside the sub-meshes (nothing is read).
int32_t MeshGetTopology(const Mesh& mesh, int32_t subMesh);
uint32_t MeshGetIndexCount(const Mesh& mesh, int32_t subMesh);
void MeshSetSubMeshCount(Mesh& mesh, uint32_t count, bool recalculateBounds);
void MeshSetIndexFormat(Mesh& mesh, IndexFormat format);
uint32_t MeshGetPrimitiveCount(const Mesh& mesh);
void MeshByteSwapIndices(Mesh& mesh);
void MeshRecalculateSubMeshVertexRange(Mesh& mesh, uint32_t subMesh);
void MeshRecalculateSubMeshBounds(Mesh& mesh, uint32_t subMesh, bool notify);

// ---- Bounds ----
void MeshRecalculateBounds(Mesh& mesh);
void MeshSetBounds(Mesh& mesh, const AABB& bounds);

// ---- Generation ----
void MeshRecalculateNormals(Mesh& mesh);
void MeshRecalculateTangents(Mesh& mesh);

// ---- Clearing and copying ----
void MeshClear(Mesh& mesh, bool keepVertexLayout);
void MeshCopyTransformed(Mesh& mesh, const Mesh& source, const Matrix4x4f& matrix);
// Drops every blend shape (their offsets no longer widen the bone boxes) and tells the users.
void MeshClearBlendShapes(Mesh& mesh);

// ---- Channel reads (converted from the stored format; out holds a value per vertex) ----
// dimension (1 to 4) floats per vertex through the vertex format conversion: normalised formats
// scaled, a larger stored dimension cut, a smaller one padded (with 0, or 1 for a position's fourth
// component stored in another format than Float). A stored format without a conversion to Float is
// logged and leaves out zero. False when the channel is absent or there are no vertices.
bool MeshExtractChannel(const Mesh& mesh, VertexChannel channel, uint32_t dimension, float* out);
bool MeshExtractVertices(const Mesh& mesh, Vector3f* out);
bool MeshExtractColors32(const Mesh& mesh, ColorRGBA32* out);
bool MeshExtractColors(const Mesh& mesh, ColorRGBAf* out);
// dimension 1 to 4 floats per vertex of UV set 0 to 7; missing components are 0.
bool MeshExtractUv(const Mesh& mesh, int uvSet, int dimension, float* out);
