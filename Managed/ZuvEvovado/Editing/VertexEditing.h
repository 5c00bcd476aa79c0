#pragma once
// VertexEditing: operations on the vertices of an editable mesh. Every move takes the vertices
// together with every vertex sharing their position (the coincident set: each index of each shared
// group the given vertices belong to, once), so a model's corners never come apart. Moves store the
// positions and write them as the engine mesh's vertex channel only; normals, bounds and colliders
// are the caller's to refresh (ModelledMesh::UpdateMeshData).
//
// The snapping move rounds the moved vertices in world space to a per-axis grid: the step on every
// axis, or (moving axes only) on the axes whose world offset is larger than 0.0001, other axes
// keeping their exact value. A step whose magnitude is not above the engine's float epsilon moves
// without snapping.
//
// Every group number and vertex index an operation will touch is checked before anything changes:
// a bad one raises IndexOutOfRangeException (a vertex in no group KeyNotFoundException) and leaves
// the model and its engine mesh as they were. A mesh without positions or faces, or a move on a
// component without an engine mesh, raises NullReferenceException, equally before any change.
//
// Threads: the main thread (transforms and meshes are engine objects).

#include <cstdint>
#include <span>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/ZuvEvovado/Records/ModelVertex.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"

namespace ZuvEvovado
{
struct EditableMesh;
class MeshFace;

// Per-axis steps whose magnitude is below this leave their axis as it is.
inline constexpr float kSnapAxisThreshold = 0.0001f;
// World-offset components above this (in magnitude) count as moving axes.
inline constexpr float kMovingAxisThreshold = 0.0001f;

struct VertexEditing
{
    using Vector3 = RazezAraruz::Vector3;

    static std::vector<Vector3> WorldPositions(EditableMesh& mesh);
    static std::vector<Vector3> WorldPositions(EditableMesh& mesh, std::span<const std::int32_t> indices);

    static void MoveVerticesWorld(EditableMesh& mesh, std::span<const std::int32_t> indices, Vector3 offset);
    // `lookup` (vertex -> group), when given, finds the coincident set instead of the mesh's groups.
    static void MoveVerticesWorld(EditableMesh& mesh, std::span<const std::int32_t> indices, Vector3 offset,
                                  float snapStep, bool snapMovingAxesOnly,
                                  const SharedIndexMap* lookup = nullptr);
    // A local-space move without snapping.
    static void MoveVertices(EditableMesh& mesh, std::span<const std::int32_t> indices, Vector3 offset);

    static void PlacePositionGroup(EditableMesh& mesh, std::int32_t group, Vector3 position);
    // The record at every vertex of the group; stored without writing the engine mesh.
    static void AssignPositionGroup(EditableMesh& mesh, std::int32_t group, const ModelVertex& vertex);

    // The first face one of whose triangles has all three indices in `indices`.
    static bool FindFaceOfTriangle(EditableMesh& mesh, std::span<const std::int32_t> indices,
                                   MeshFace*& face);
    static bool FindFaceIndexOfTriangle(EditableMesh& mesh, std::span<const std::int32_t> indices,
                                        std::int32_t& faceIndex);

    static Vector3 SnapPerAxis(Vector3 value, Vector3 step);
};
} // namespace ZuvEvovado
