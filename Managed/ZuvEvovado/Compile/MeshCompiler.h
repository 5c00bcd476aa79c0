#pragma once
// MeshCompiler: turns an editable mesh into the engine mesh that draws it.
//
// Compile rewrites the target completely: positions, the first UV set projected face group by face
// group, UV sets 2 and 3 and the colours when their counts equal the vertex count (left out
// otherwise), normals smoothed by group, one index buffer per submesh (bounds not recalculated),
// tangents from those, and the name "ModelledMesh-<id>". It answers with the submeshes' materials
// in submesh order. The faces are checked first (every face has indexes, every index names a
// position, the topology is triangles or quads), so a bad stored mesh raises before the target
// changes at all.
//
// Automatic UVs: faces with manual UVs are skipped (their UV0 values are kept when UV0 fits the
// vertex count; it is edited in place then). The others are grouped by texture group in first-use
// order; a face of group below 1 is a group of its own (keys -2, -3, ...). A group is projected
// with its first face's settings onto the plane of its best-fit normal turned to agree with its
// first face (the face normal for a group of one face), in world space when the first face says so, and the
// bounds centre that projection records is copied to every face of the group.
//
// Shading routines: the normal of one face, the normal/tangent/bitangent frame of one face, the
// per-vertex normals of the faces' triangles, their averaging across coincident vertices that share
// a smoothing group, and per-vertex tangents of an engine mesh from its triangles and first UV set.
//
// Smoothing groups: a face's SmoothGroup below 1 means no smoothing, and so do the values 25 to 41;
// every other value names a group whose normals are averaged across the vertices of one shared
// vertex group. Averages are kept per distinct value met in one shared group, so a group value as
// large as 2147483647 costs no more than 1.
//
// Every normal these routines produce is of unit length (or zero where there is no direction: an
// unused vertex, a degenerate triangle, opposite normals cancelling). A triangle whose UVs span no
// area (a zero or non-finite UV determinant) adds nothing to a tangent, so no NaN reaches the mesh;
// a vertex with no tangent direction gets a unit vector perpendicular to its normal.
//
// Errors reach the caller as managed exceptions, raised before anything is written: a face index,
// a shared-group vertex or a triangle index outside the vertices, a face of fewer than three
// indexes (FaceNormal), or a first UV set or normals array shorter than what the triangles index
// is IndexOutOfRangeException; a missing mesh is NullReferenceException. FaceTangentFrame answers a
// face of fewer than three indexes with a warning on the engine console and a zero frame.
//
// Threads: the main thread (engine meshes and components); the span forms any thread, except that
// the tangent frame's orthonormalisation goes through the engine's vector bindings.

#include <cstdint>
#include <span>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"

namespace RazezAraruz
{
struct Mesh;
struct Transform;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct EditableMesh;

inline constexpr const char* kShortFaceTangentWarning = "FaceTangentFrame: a face needs three indexes";
// The engine mesh's name is the prefix and the component's id; the mesh rebuild recognises its own
// meshes by the prefix.
inline constexpr const char* kCompiledMeshNamePrefix = "ModelledMesh-";

struct MeshCompiler
{
    using Vector2 = RazezAraruz::Vector2;
    using Vector3 = RazezAraruz::Vector3;
    using Vector4 = RazezAraruz::Vector4;

    // The engine mesh of the source into target; the materials of its submeshes, in order.
    static std::vector<MaterialId> Compile(EditableMesh& source, RazezAraruz::Mesh* target,
                                           std::vector<MaterialId>& materials, MeshTopology preferred);
    // The first UV set: manual faces' values kept, every texture group projected.
    static std::vector<Vector2> ProjectAutoUvs(EditableMesh& mesh);
    // The grouping and projection behind ProjectAutoUvs, for the listed faces: each unlocked listed
    // face joins its texture group (a face of group below 1 is a group of its own); when `partial`,
    // every other unlocked face of the mesh whose texture group (1 or above) is among them joins
    // it too. Each group is projected into `uvs` (one entry per position) and its faces get the
    // first face's bounds centre.
    static void ProjectFaceGroups(EditableMesh& mesh, std::span<MeshFace* const> faces, bool partial,
                                  std::span<Vector2> uvs);
    // Whether the third (fourth) UV set is present with one entry per vertex.
    static bool HasUv2(EditableMesh& mesh);
    static bool HasUv3(EditableMesh& mesh);
    static std::vector<Vector3> ToWorldPositions(RazezAraruz::Transform* transform,
                                                 std::span<const Vector3> positions);
    // Planar projection of the listed positions along the normal's dominant axis into the UVs, then
    // the settings applied to them (which records their bounds centre in the settings).
    static void ProjectGroup(std::span<const Vector3> positions, std::span<Vector2> uvs,
                             std::span<const std::int32_t> indexes, FaceUvSettings& settings, Vector3 normal);

    // Whether a face of this smoothing group has its normals averaged.
    static bool IsSmoothingGroup(std::int32_t group) { return group >= 1 && (group < 25 || group > 41); }

    // The first triangle's normal; for a face of 8 indexes or more, the best-fit plane's normal of
    // its distinct vertices turned to agree with the first triangle.
    static Vector3 FaceNormal(std::span<const Vector3> positions, MeshFace& face);
    static Vector3 FaceNormal(EditableMesh& mesh, MeshFace& face);

    // The face normal, and from the first triangle's positions and UVs a unit tangent perpendicular
    // to the orthonormalised normal (its sign giving the handedness) and bitangent = normal x tangent.
    static void FaceTangentFrame(std::span<const Vector3> positions, std::span<const Vector2> uvs,
                                 MeshFace& face, Vector3& normal, Vector3& tangent, Vector3& bitangent);
    static void FaceTangentFrame(EditableMesh& mesh, MeshFace& face, Vector3& normal, Vector3& tangent,
                                 Vector3& bitangent);

    // One normal per vertex: the unit direction of the sum of the normals of every triangle using it.
    static std::vector<Vector3> CalculateNormals(std::span<const Vector3> positions,
                                                 std::span<const MeshFace> faces);
    static std::vector<Vector3> CalculateNormals(EditableMesh& mesh);

    // Within each shared vertex group, the vertices of one smoothing group take the unit direction
    // of their normals' sum; a vertex takes the group of the last face (in order) that uses it.
    // Vertices of no smoothing group keep their normals. `vertexCount` is the mesh's vertex count.
    static void SmoothNormals(std::int32_t vertexCount, std::span<MeshFace> faces, const GroupArray& groups,
                              std::vector<Vector3>& normals);
    static void SmoothNormals(EditableMesh& mesh, std::vector<Vector3>& normals);

    // Per-vertex tangents (w = -1 where the UV winding is mirrored) from a triangle list.
    static std::vector<Vector4> TangentsOf(std::span<const std::int32_t> triangles,
                                           std::span<const Vector3> vertices, std::span<const Vector2> uvs,
                                           std::span<const Vector3> normals);
    // The same from the mesh's triangles (every submesh), vertices, first UV set and normals,
    // written as the mesh's tangents.
    static void GenerateTangents(RazezAraruz::Mesh* mesh);
};
} // namespace ZuvEvovado
