#pragma once
// Appending new faces to an editable mesh. Operations that create faces (extrusion, subdivision,
// appended polygons) build each face with vertices of its own, its indexes local to them, and say
// which shared vertex group and shared UV group each vertex joins. AppendToMesh renumbers every
// record's face onto the end of the mesh's vertices, extends the groupings and writes the result
// back: the vertices (without rebuilding the engine mesh), the faces, then the shared vertex and
// UV groups.
//
// A record whose shared list is missing or not one entry per vertex gives its vertices groups of
// their own (-1). Without shared UV groups on the mesh no UV map is built and the UV groups are set
// from none.
//
// The mesh's vertices as records: the position, and UV0, colours, tangents and UV sets 2 and 3
// where the mesh has one entry per vertex; storing records writes the channels the first record
// carries (an empty list clears them all).
//
// Errors reach the caller as managed exceptions, raised before anything changes: a record without
// a face or a vertex list is NullReferenceException, a face index outside its record's vertices
// IndexOutOfRangeException, a new vertex index already in a map ArgumentException.
//
// Threads: the main thread (mesh components).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ModelVertex.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"

namespace ZuvEvovado
{
struct EditableMesh;

struct FaceAppendRecord
{
    std::optional<MeshFace> m_Face;
    std::optional<std::vector<ModelVertex>> m_Vertices;
    std::optional<std::vector<std::int32_t>> m_SharedIndexes;
    std::optional<std::vector<std::int32_t>> m_SharedUvIndexes;

    std::int32_t Offset() const { return m_Offset; }
    // "vertices: [(x, y, z), ...]; shared: [a, b, ...]".
    std::string ToText() const;

    std::int32_t m_Offset = 0;
};

std::vector<ModelVertex> ReadMeshVertices(EditableMesh& mesh);
void StoreMeshVertices(EditableMesh& mesh, std::span<const ModelVertex> vertices);

struct FaceAppend
{
    // The records onto the end of the collections (the maps may be none).
    static void AppendRecords(std::span<FaceAppendRecord> records, std::vector<ModelVertex>& vertices,
                              std::vector<MeshFace>& faces, SharedIndexMap* sharedMap,
                              SharedIndexMap* sharedUvMap);
    // The same on the mesh; work collections not given are made from it.
    static void AppendToMesh(std::span<FaceAppendRecord> records, EditableMesh& mesh,
                             std::vector<ModelVertex>* vertices = nullptr,
                             std::vector<MeshFace>* faces = nullptr, SharedIndexMap* sharedMap = nullptr,
                             SharedIndexMap* sharedUvMap = nullptr);
};
} // namespace ZuvEvovado
