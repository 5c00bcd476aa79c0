#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Compile/MeshCompilerPasses.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Uvs/UVFitting.h"
#include "Managed/ZuvEvovado/Uvs/UVProjection.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";

template <class T>
scripting::Array* ArrayOf(std::span<const T> values)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::ManagedClassOf<T>::Get(), values.size());
    std::copy(values.begin(), values.end(), scripting::ArrayData<T>(array));
    return array;
}

scripting::List<Vector4>* ListOf(std::span<const Vector4> values)
{
    auto* list = scripting::List<Vector4>::New(static_cast<std::int32_t>(values.size()));
    std::copy(values.begin(), values.end(), list->AddSlots(static_cast<std::int32_t>(values.size())));
    return list;
}

// Every face has an index array and every index names a position; raised before anything changes.
// The faces and the shared position groups, checked before the target changes: every face has
// indexes and every face or group index names a position.
void CheckGeometry(std::span<const MeshFace> faces, const GroupArray& groups, std::size_t positionCount)
{
    for (const MeshFace& face : faces)
    {
        if (face.Indexes() == nullptr)
            RaiseMissingObject();
        for (const std::int32_t index : *face.Indexes())
            if (index < 0 || static_cast<std::size_t>(index) >= positionCount)
                RaiseIndexError(kIndexMessage);
    }
    for (const SharedVertexGroup& group : groups)
        for (const std::int32_t index : group.Indices())
            if (index < 0 || static_cast<std::size_t>(index) >= positionCount)
                RaiseIndexError(kIndexMessage);
}

// One texture group: its key and its faces in face order.
struct TextureGroup
{
    std::int32_t key = 0;
    std::vector<MeshFace*> faces;
};
} // namespace

bool MeshCompiler::HasUv2(EditableMesh& mesh)
{
    const EditableMeshData& data = mesh.Data();
    return data.uv3.has_value() && data.uv3->size() == data.positions.size();
}

bool MeshCompiler::HasUv3(EditableMesh& mesh)
{
    const EditableMeshData& data = mesh.Data();
    return data.uv4.has_value() && data.uv4->size() == data.positions.size();
}

std::vector<MeshCompiler::Vector3> MeshCompiler::ToWorldPositions(RazezAraruz::Transform* transform,
                                                                  std::span<const Vector3> positions)
{
    if (transform == nullptr)
        RaiseMissingObject();
    std::vector<Vector3> world;
    world.reserve(positions.size());
    for (const Vector3& p : positions)
        world.push_back(transform->TransformPoint(p));
    return world;
}

void MeshCompiler::ProjectGroup(std::span<const Vector3> positions, std::span<Vector2> uvs,
                                std::span<const std::int32_t> indexes, FaceUvSettings& settings,
                                Vector3 normal)
{
    const DominantAxis axis = UVProjection::DominantAxisOf(normal);
    UVProjection::ProjectOntoPlaneInPlace(positions, uvs, indexes, normal, axis);
    UVFitting::ApplyUVTransform(uvs, indexes, settings);
}

std::vector<MeshCompiler::Vector2> MeshCompiler::ProjectAutoUvs(EditableMesh& mesh)
{
    EditableMeshData& data = mesh.Data();
    const std::size_t count = data.positions.size();
    std::vector<MeshFace*> faces;
    faces.reserve(data.faces.size());
    for (MeshFace& face : data.faces)
        faces.push_back(&face);
    if (data.uv0.size() == count)
    {
        ProjectFaceGroups(mesh, faces, false, data.uv0);
        return data.uv0;
    }
    std::vector<Vector2> fresh(count, Vector2{0.0f, 0.0f});
    ProjectFaceGroups(mesh, faces, false, fresh);
    return fresh;
}

void MeshCompiler::ProjectFaceGroups(EditableMesh& mesh, std::span<MeshFace* const> faces, bool partial,
                                     std::span<Vector2> uvs)
{
    EditableMeshData& data = mesh.Data();
    const std::span<const Vector3> positions = data.positions;

    std::vector<TextureGroup> groups;
    std::unordered_map<std::int32_t, std::size_t> byKey;
    std::int32_t nextOwnKey = -2;
    bool anyWorld = false;
    for (MeshFace* face : faces)
    {
        if (face == nullptr)
            RaiseMissingObject();
        anyWorld = anyWorld || face->UvSettings().useWorldSpace;
        if (face->m_UvIsManual)
            continue;
        if (face->m_TextureGroupId < 1)
        {
            groups.push_back(TextureGroup{nextOwnKey, {face}});
            --nextOwnKey;
            continue;
        }
        const auto found = byKey.find(face->m_TextureGroupId);
        if (found != byKey.end())
        {
            groups[found->second].faces.push_back(face);
            continue;
        }
        byKey.emplace(face->m_TextureGroupId, groups.size());
        groups.push_back(TextureGroup{face->m_TextureGroupId, {face}});
    }
    // Refreshing part of a group re-projects all of it. Only real groups (1 and above) are
    // completed: a face's own key is a counter value, and a stray face numbered like it is no
    // member of that face's projection.
    if (partial)
        for (MeshFace& face : data.faces)
        {
            if (face.m_UvIsManual || face.m_TextureGroupId < 1)
                continue;
            const auto found = byKey.find(face.m_TextureGroupId);
            if (found == byKey.end())
                continue;
            std::vector<MeshFace*>& members = groups[found->second].faces;
            if (std::find(members.begin(), members.end(), &face) == members.end())
                members.push_back(&face);
        }

    std::vector<Vector3> world;
    RazezAraruz::Transform* transform = nullptr;
    if (anyWorld)
    {
        transform = mesh.get_transform();
        world = ToWorldPositions(transform, positions);
    }

    IndexList indexes;
    for (const TextureGroup& group : groups)
    {
        indexes.clear();
        for (MeshFace* face : group.faces)
        {
            const std::span<const std::int32_t> distinct = face->DistinctIndexes();
            indexes.insert(indexes.end(), distinct.begin(), distinct.end());
        }
        MeshFace& first = *group.faces.front();
        // A group's plane normal is turned to agree with its first face, as a large face's is: the
        // plane's sign is arbitrary, and a flipped normal would mirror the group's texture.
        const Vector3 faceNormal = FaceNormal(positions, first);
        Vector3 normal = faceNormal;
        if (group.faces.size() > 1)
        {
            normal = GeometryMath::FindBestPlane(positions, indexes).get_normal();
            if (Vector3::Dot(normal, faceNormal) < 0.0f)
                normal = -normal;
        }
        FaceUvSettings settings = first.UvSettings();
        if (settings.useWorldSpace)
            ProjectGroup(world, uvs, indexes, settings, transform->TransformDirection(normal));
        else
            ProjectGroup(positions, uvs, indexes, settings, normal);
        for (MeshFace* face : group.faces)
        {
            FaceUvSettings kept = face->UvSettings();
            kept.localPivot = settings.localPivot;
            face->SetUvSettings(kept);
        }
    }
}

std::vector<MaterialId> MeshCompiler::Compile(EditableMesh& source, RazezAraruz::Mesh* target,
                                              std::vector<MaterialId>& materials, MeshTopology preferred)
{
    if (target == nullptr)
        RaiseMissingObject();
    EditableMeshData& data = source.Data();
    CheckGeometry(data.faces, data.positionGroups, data.positions.size());
    // The submeshes first: a topology other than triangles or quads raises before the target changes.
    std::vector<SubmeshRecord> submeshes;
    const std::int32_t count = BuildSubmeshes(data.faces, submeshes, preferred, kNoMaterial);

    // Cleared keeping the vertex layout (a recompile then writes into the same layout), so each
    // channel left out this time (colours that no longer fit, a short UV list) is removed
    // explicitly: otherwise an earlier compile's channel would come back filled with zeros when the
    // positions are set.
    target->Clear();
    target->set_vertices(ArrayOf<Vector3>(data.positions));
    const std::vector<Vector2> uvs = ProjectAutoUvs(source);
    target->set_uv(ArrayOf<Vector2>(uvs));
    target->SetUVs4(
        2, ListOf(HasUv2(source) ? std::span<const Vector4>(*data.uv3) : std::span<const Vector4>()));
    target->SetUVs4(
        3, ListOf(HasUv3(source) ? std::span<const Vector4>(*data.uv4) : std::span<const Vector4>()));
    // The faces and groups are checked above and the UVs and normals sized to the positions, so
    // the shading passes run without their own checks.
    std::vector<Vector3> normals = compilepasses::UnitNormals(data.positions, data.faces);
    compilepasses::Smooth(data.positions.size(), data.faces, data.positionGroups, normals);
    target->set_normals(ArrayOf<Vector3>(normals));
    const bool colorsFit =
        !data.colors.empty() && static_cast<std::int64_t>(data.colors.size()) == target->get_vertexCount();
    target->set_colors(
        ArrayOf<Color>(colorsFit ? std::span<const Color>(data.colors) : std::span<const Color>()));

    target->set_subMeshCount(count);
    for (std::size_t i = 0; i < submeshes.size(); ++i)
        target->SetIndices(ArrayOf<std::int32_t>(submeshes[i].m_Indexes),
                           static_cast<RazezAraruz::MeshTopology>(submeshes[i].m_Topology),
                           static_cast<std::int32_t>(i), false);
    // Tangents from the target's triangles: for triangle submeshes those are the submeshes' own
    // indexes, with the UVs and normals just written, so nothing is read back from the mesh.
    bool allTriangles = true;
    for (const SubmeshRecord& submesh : submeshes)
        allTriangles = allTriangles && submesh.m_Topology == MeshTopology::Triangles;
    IndexList joined;
    if (allTriangles && submeshes.size() > 1)
        for (const SubmeshRecord& submesh : submeshes)
            joined.insert(joined.end(), submesh.m_Indexes.begin(), submesh.m_Indexes.end());
    const std::span<const std::int32_t> triangles =
        submeshes.size() == 1 ? std::span<const std::int32_t>(submeshes.front().m_Indexes)
                              : std::span<const std::int32_t>(joined);
    if (allTriangles)
        target->set_tangents(ArrayOf<Vector4>(compilepasses::Tangents(triangles, data.positions, uvs, normals)));
    else
        GenerateTangents(target);

    const std::string name = kCompiledMeshNamePrefix + std::to_string(source.get_id());
    target->set_name(scripting::StringNew(name.c_str()));

    materials.clear();
    for (const SubmeshRecord& submesh : submeshes)
        materials.push_back(submesh.m_Material);
    return materials;
}
} // namespace ZuvEvovado
