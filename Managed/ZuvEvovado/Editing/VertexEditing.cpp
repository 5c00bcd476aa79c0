/*
 * Moves, places and looks up vertices of an editable mesh, keeping vertices that share a position
 * together. The moves widen the given indices to their coincident set, then change the stored
 * positions in place and hand the whole position array to the engine mesh. AssignPositionGroup
 * takes another path: it rewrites full vertex records and stores them through ModelConstruction.
 * Checks that can raise come before the first write, so new code must keep the order of validate,
 * fetch the engine mesh, change, write.
 */
#include "Managed/ZuvEvovado/Editing/VertexEditing.h"

#include <cmath>
#include <cstddef>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Editing/StepRounding.h"
#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Model/ModelArrays.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Vertices/VertexTransfer.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Matrix4x4;
using RazezAraruz::Vector3;

constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";

RazezAraruz::Transform* TransformOf(EditableMesh& mesh)
{
    RazezAraruz::Transform* transform = mesh.get_transform();
    if (transform == nullptr)
        RaiseMissingObject();
    return transform;
}

// An empty position list counts as a missing object here, not as a mesh with nothing to do, so
// even an empty index list raises on such a mesh.
void CheckHasPositions(EditableMesh& mesh)
{
    if (mesh.Positions().empty())
        RaiseMissingObject();
}

// The engine mesh a move writes to; raises before any change when there is none.
RazezAraruz::Mesh* MeshToWrite(EditableMesh& mesh)
{
    RazezAraruz::Mesh* engineMesh = ModelledMesh::GetMesh(mesh);
    if (engineMesh == nullptr)
        RaiseMissingObject();
    return engineMesh;
}

// The sign is tested before the cast, because a negative index cast to size_t would become a huge
// number.
void CheckIndex(std::int32_t index, std::size_t count)
{
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        RaiseIndexError(kIndexMessage);
}

// The coincident set of the indices, each once, every entry checked against the positions.
IndexList CoincidentSet(EditableMesh& mesh, std::span<const std::int32_t> indices,
                        const SharedIndexMap* lookup)
{
    const GroupArray& groups = mesh.SharedVertices();
    const IndexList all = lookup != nullptr ? GetAllIndexesInGroups(groups, *lookup, indices)
                                            : GetAllIndexesInGroups(groups, indices);
    const std::size_t count = mesh.Positions().size();
    // One flag per vertex removes repeats in linear time and keeps the order of first appearance:
    // 4, 1, 4 becomes 4, 1. Without this a repeated vertex would get the offset twice.
    std::vector<bool> seen(count, false);
    IndexList unique;
    unique.reserve(all.size());
    for (const std::int32_t index : all)
    {
        // This must come before the flag is read, since the index is used directly on the vector.
        CheckIndex(index, count);
        if (!seen[static_cast<std::size_t>(index)])
        {
            seen[static_cast<std::size_t>(index)] = true;
            unique.push_back(index);
        }
    }
    return unique;
}

void WriteVertexChannel(EditableMesh& mesh, RazezAraruz::Mesh* engineMesh)
{
    engineMesh->set_vertices(modelarrays::ArrayOf<Vector3>(mesh.Positions()));
}

// The group's indices, each checked against the positions.
std::span<const std::int32_t> CheckedGroup(EditableMesh& mesh, std::int32_t group)
{
    // The returned span looks into the mesh's own group, so it holds only while that group is left
    // unchanged.
    const GroupArray& groups = mesh.SharedVertices();
    if (group < 0 || static_cast<std::size_t>(group) >= groups.size())
        RaiseIndexError(kIndexMessage);
    const SharedVertexGroup& shared = groups[static_cast<std::size_t>(group)];
    if (shared.GetArray() == nullptr)
        RaiseMissingObject();
    const std::span<const std::int32_t> indices = shared.Indices();
    for (const std::int32_t index : indices)
        CheckIndex(index, mesh.Positions().size());
    return indices;
}

// Scans from face 0, so the lowest matching face wins. A miss gives -1 and false, while a mesh
// without faces raises and leaves the output untouched.
bool FindTriangle(EditableMesh& mesh, std::span<const std::int32_t> indices, std::int32_t& found)
{
    std::span<MeshFace> faces = mesh.Faces();
    if (faces.empty())
        RaiseMissingObject();
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].ContainsTriangleOf(indices))
        {
            found = static_cast<std::int32_t>(i);
            return true;
        }
    found = -1;
    return false;
}
} // namespace

std::vector<Vector3> VertexEditing::WorldPositions(EditableMesh& mesh)
{
    RazezAraruz::Transform* transform = TransformOf(mesh);
    CheckHasPositions(mesh);
    const Matrix4x4 toWorld = transform->get_localToWorldMatrix();
    std::vector<Vector3> world;
    world.reserve(mesh.Positions().size());
    for (const Vector3 p : mesh.Positions())
        world.push_back(toWorld.MultiplyPoint3x4(p));
    return world;
}

// The result follows the order of the indices, one entry for each, repeats included. Shared
// vertices are not added here, unlike in the moves.
std::vector<Vector3> VertexEditing::WorldPositions(EditableMesh& mesh, std::span<const std::int32_t> indices)
{
    RazezAraruz::Transform* transform = TransformOf(mesh);
    CheckHasPositions(mesh);
    const std::span<const Vector3> positions = mesh.Positions();
    for (const std::int32_t index : indices)
        CheckIndex(index, positions.size());
    const Matrix4x4 toWorld = transform->get_localToWorldMatrix();
    std::vector<Vector3> world;
    world.reserve(indices.size());
    for (const std::int32_t index : indices)
        world.push_back(toWorld.MultiplyPoint3x4(positions[static_cast<std::size_t>(index)]));
    return world;
}

void VertexEditing::MoveVerticesWorld(EditableMesh& mesh, std::span<const std::int32_t> indices,
                                      Vector3 offset)
{
    MoveVerticesWorld(mesh, indices, offset, 0.0f, false, nullptr);
}

void VertexEditing::MoveVerticesWorld(EditableMesh& mesh, std::span<const std::int32_t> indices,
                                      Vector3 offset, float snapStep, bool snapMovingAxesOnly,
                                      const SharedIndexMap* lookup)
{
    RazezAraruz::Transform* transform = TransformOf(mesh);
    CheckHasPositions(mesh);
    // The set is built and checked in full before any position changes, so a bad last index cannot
    // leave a half-moved mesh.
    const IndexList moved = CoincidentSet(mesh, indices, lookup);
    RazezAraruz::Mesh* engineMesh = MeshToWrite(mesh);

    const Matrix4x4 toLocal = transform->get_worldToLocalMatrix();
    // MultiplyVector applies rotation and scale but no translation, which is right for an offset.
    // With an object scaled by 2, a world offset of 1 becomes 0.5 locally.
    const Vector3 localOffset = toLocal.MultiplyVector(offset);
    std::vector<Vector3>& positions = mesh.MutablePositions();
    if (std::fabs(snapStep) > RazezAraruz::Mathf::Epsilon)
    {
        // With an offset of (0.3, 0, 0) and a step of 0.25, the mask is (1, 0, 0) and the step
        // (0.25, 0, 0). The zero steps make SnapPerAxis leave y and z alone. Without the mask,
        // those two axes would be rounded as well.
        const Vector3 mask = snapMovingAxesOnly ? GeometryMath::ToMask(offset, kMovingAxisThreshold)
                                                : Vector3{1.0f, 1.0f, 1.0f};
        const Vector3 step{mask.x * snapStep, mask.y * snapStep, mask.z * snapStep};
        const Matrix4x4 toWorld = transform->get_localToWorldMatrix();
        for (const std::int32_t index : moved)
        {
            Vector3& p = positions[static_cast<std::size_t>(index)];
            // The moved position is rounded, not the offset, and each vertex by itself. Vertices
            // nearer to each other than a step can therefore land on the same grid point.
            const Vector3 world = SnapPerAxis(toWorld.MultiplyPoint3x4(p + localOffset), step);
            p = toLocal.MultiplyPoint3x4(world);
        }
    }
    else
    {
        for (const std::int32_t index : moved)
        {
            Vector3& p = positions[static_cast<std::size_t>(index)];
            p = p + localOffset;
        }
    }
    WriteVertexChannel(mesh, engineMesh);
}

// The offset is in the mesh's local space already, so no transform is needed and none is asked
// for.
void VertexEditing::MoveVertices(EditableMesh& mesh, std::span<const std::int32_t> indices, Vector3 offset)
{
    CheckHasPositions(mesh);
    const IndexList moved = CoincidentSet(mesh, indices, nullptr);
    RazezAraruz::Mesh* engineMesh = MeshToWrite(mesh);
    std::vector<Vector3>& positions = mesh.MutablePositions();
    for (const std::int32_t index : moved)
    {
        Vector3& p = positions[static_cast<std::size_t>(index)];
        p = p + offset;
    }
    WriteVertexChannel(mesh, engineMesh);
}

void VertexEditing::PlacePositionGroup(EditableMesh& mesh, std::int32_t group, Vector3 position)
{
    CheckHasPositions(mesh);
    const std::span<const std::int32_t> indices = CheckedGroup(mesh, group);
    RazezAraruz::Mesh* engineMesh = MeshToWrite(mesh);
    std::vector<Vector3>& positions = mesh.MutablePositions();
    // The group's members get one identical position, so small differences between them disappear,
    // whereas a move would carry them along.
    for (const std::int32_t index : indices)
        positions[static_cast<std::size_t>(index)] = position;
    WriteVertexChannel(mesh, engineMesh);
}

void VertexEditing::AssignPositionGroup(EditableMesh& mesh, std::int32_t group, const ModelVertex& vertex)
{
    CheckHasPositions(mesh);
    const std::span<const std::int32_t> indices = CheckedGroup(mesh, group);
    // The indices are copied out of the mesh, so the loops below do not depend on its group
    // storage while records are read and stored.
    const IndexList members(indices.begin(), indices.end());
    std::vector<ModelVertex> records = FromEditableMesh(&mesh);
    for (const std::int32_t index : members)
    {
        // The records follow the positions; a shorter record list is a bad index as well.
        CheckIndex(index, records.size());
    }
    // This is a second loop on purpose: no record is replaced until every index has passed the
    // check. The whole vertex record is copied, not just its position.
    for (const std::int32_t index : members)
        records[static_cast<std::size_t>(index)] = vertex;
    ModelConstruction::StoreVertexRecords(mesh, records, false);
}

bool VertexEditing::FindFaceOfTriangle(EditableMesh& mesh, std::span<const std::int32_t> indices,
                                       MeshFace*& face)
{
    std::int32_t found = -1;
    if (!FindTriangle(mesh, indices, found))
    {
        face = nullptr;
        return false;
    }
    // The caller gets a pointer into the mesh's own face list. It must not be freed, and it is
    // valid only while that list is not rebuilt.
    face = &mesh.Faces()[static_cast<std::size_t>(found)];
    return true;
}

bool VertexEditing::FindFaceIndexOfTriangle(EditableMesh& mesh, std::span<const std::int32_t> indices,
                                            std::int32_t& faceIndex)
{
    return FindTriangle(mesh, indices, faceIndex);
}

Vector3 VertexEditing::SnapPerAxis(Vector3 value, Vector3 step)
{
    const auto snap = [](float c, float s)
    { return std::fabs(s) < kSnapAxisThreshold ? c : StepRounding::RoundToStep(c, s); };
    return Vector3{snap(value.x, step.x), snap(value.y, step.y), snap(value.z, step.z)};
}
} // namespace ZuvEvovado
