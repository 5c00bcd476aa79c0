#pragma once
// ModelConstruction: how a modelled object comes into being and gets its data. The factories make a
// new game object with a MeshFilter, a MeshRenderer and an EditableMesh, fill the model and end with
// BuildEngineMesh and UpdateMeshData with every step, so the object draws at once: from quad points
// (four a face, named "Model"), from positions and faces ("Model"), from per-vertex records, from
// arrays (the engine's default name), or as a deep copy of another model (its object's name and
// " (copy)"). The setters below only change the model's arrays; callers follow them with the
// rebuild and refresh when the engine mesh must show the change.
//
// The model's arrays are values of the component (no two components share them); an absent array
// reads as empty. UV channel numbers: 1 is the engine mesh's secondary (lightmap) set, 2 and 3 the
// model's UV3 and UV4, any other number UV0.
//
// Messages are logged through the package's log at error level: a point count that is not a
// multiple of four (no object is made) and null faces dropped by StoreFaces.
//
// Errors reach the caller as managed exceptions: missing points, colours or a missing read list are
// NullReferenceException; a copy whose source's UV0 or colours are shorter than its positions, and
// the group searches on a model without faces, ArgumentException; ReadUVChannel 0 with a UV0
// shorter than the positions, and writing the records of an empty list into the mesh,
// IndexOutOfRangeException. Nothing is created or changed before such a failure.
//
// Threads: the main thread (game objects, components and meshes).

#include <cstdint>
#include <span>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ModelVertex.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"

namespace ZuvEvovado
{
struct EditableMesh;

inline constexpr const char* kNewModelName = "Model";
inline constexpr const char* kCopyNameSuffix = " (copy)";
inline constexpr const char* kQuadPointCountMessage =
    "CreateFromQuadPoints: the point count is not a multiple of 4; no object was made.";
inline constexpr const char* kNullFacesLead = "StoreFaces: dropped ";
inline constexpr const char* kNullFacesTail = " null face(s).";

struct ModelConstruction
{
    using Vector2 = RazezAraruz::Vector2;
    using Vector3 = RazezAraruz::Vector3;
    using Vector4 = RazezAraruz::Vector4;
    using Color = RazezAraruz::Color;

    // Factories: the new component (none from CreateFromQuadPoints for a bad count). A null
    // `faces` entry is dropped (and logged) as StoreFaces does; a null group array means groups
    // built from the positions (shared vertices) or none (shared UVs).
    static EditableMesh* NewObjectFromArrays(std::span<const Vector3> positions, std::span<const Vector2> uv0,
                                             const std::vector<Color>* colors,
                                             std::span<const MeshFace* const> faces, const GroupArray* shared,
                                             const GroupArray* sharedUvs);
    // The same, taking over faces the caller no longer needs (moved in rather than copied).
    static EditableMesh* NewObjectFromArrays(std::span<const Vector3> positions, std::span<const Vector2> uv0,
                                             const std::vector<Color>* colors, std::vector<MeshFace>&& faces,
                                             const GroupArray* shared, const GroupArray* sharedUvs);
    static EditableMesh* CreateFromQuadPoints(const std::vector<Vector3>* points);
    static EditableMesh* CreateFromPositionsAndFaces(std::span<const Vector3> positions,
                                                     std::span<const MeshFace> faces);
    static EditableMesh* CreateFromPositionsAndFaces(std::span<const Vector3> positions,
                                                     std::vector<MeshFace>&& faces);
    static EditableMesh* CreateFromVertexRecords(std::span<const ModelVertex> records,
                                                 std::span<const MeshFace> faces, const GroupArray* shared);
    static EditableMesh* CreateCopy(EditableMesh& source);

    static void InitFromQuadPoints(EditableMesh& model, const std::vector<Vector3>* points);
    static void InitFromPositionsAndFaces(EditableMesh& model, std::span<const Vector3> positions,
                                          std::span<const MeshFace> faces);
    static void InitFromPositionsAndFaces(EditableMesh& model, std::span<const Vector3> positions,
                                          std::vector<MeshFace>&& faces);

    static void StorePositions(EditableMesh& model, std::span<const Vector3> positions);
    static void StoreUV0(EditableMesh& model, std::span<const Vector2> uv0);
    static void StoreTangents(EditableMesh& model, std::span<const Vector4> tangents);
    // White colours instead when their count is not the vertex count.
    static void StoreColors(EditableMesh& model, const std::vector<Color>* colors);
    // The non-null faces in order; the count of null ones is logged.
    static void StoreFaces(EditableMesh& model, std::span<const MeshFace* const> faces);
    static void StoreFaces(EditableMesh& model, std::span<const MeshFace> faces);
    static void StorePositionGroups(EditableMesh& model, GroupArray groups);
    static void StorePositionGroups(EditableMesh& model, const SharedIndexMap& lookup);
    static void StoreUVGroups(EditableMesh& model, GroupArray groups);
    static void StoreUVGroups(EditableMesh& model, const SharedIndexMap& lookup);
    static const GroupArray& GetUVGroups(EditableMesh& model);
    // The records split into the model's arrays; with `applyToMesh` the attributes the first
    // record carries are written into the engine mesh too.
    static void StoreVertexRecords(EditableMesh& model, std::span<const ModelVertex> records,
                                   bool applyToMesh);

    static void ReadUVChannel(EditableMesh& model, std::int32_t channel, std::vector<Vector4>* values);
    static void StoreUVChannel(EditableMesh& model, std::int32_t channel, std::span<const Vector4> values);
    static void StoreLightmapUVs(EditableMesh& model, std::span<const Vector2> uvs);
    static bool HasLightmapUVs(EditableMesh& model);

    static std::int32_t CountFaces(EditableMesh& model);
    // OverflowException past 32 bits.
    static std::int32_t CountTriangleIndices(EditableMesh& model);
    static void AssignFaceMaterial(std::span<MeshFace* const> faces, MaterialId material);
    // Every distinct vertex of the face (white colours made first when there are none that fit).
    static void PaintFace(EditableMesh& model, const MeshFace& face, Color color);
    // The smallest number from `start` up that no face uses as its projection (part) group.
    static std::int32_t FreeProjectionGroup(EditableMesh& model, std::int32_t start);
    static std::int32_t FreePartGroup(EditableMesh& model, std::int32_t start);
    // An empty model and selection (the selection notification raised once); the engine mesh stays.
    static void ResetModel(EditableMesh& model);
    static GroupArray CopyPositionGroups(EditableMesh& model);
    static GroupArray CopyUVGroups(EditableMesh& model);

    // The faces of quad points: (o, o+1, o+2, o+1, o+3, o+2) for the quad at o, default material
    // and UV settings, smoothing group 0, projection and part group -1, UVs unlocked.
    static std::vector<MeshFace> QuadFaces(std::size_t pointCount);
};
} // namespace ZuvEvovado
