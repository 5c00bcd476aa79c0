// The described meshes made as objects through the mesh's own editing operations (the reading and
// checking is PlayerDataMeshes.cpp); each is stored through the mesh's own streamed write.
#include <cmath>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Tools/PlayerDataBuilder/PlayerDataMeshes.h"

namespace
{
uint8_t ColorByte(float value)
{
    return uint8_t(std::lround(value * 255.0f));
}

bool FillMesh(const DescribedMesh& described, Mesh& mesh, std::string& error)
{
    mesh.SetName(described.name.c_str());
    const uint32_t count = uint32_t(described.vertices.size());
    // The index format first: 32-bit indices must not pass through a 16-bit buffer.
    MeshSetIndexFormat(mesh, described.indexFormat == 32 ? IndexFormat::kUInt32 : IndexFormat::kUInt16);
    std::vector<Vector3f> positions(count);
    for (uint32_t i = 0; i < count; ++i)
        positions[i] = Vector3f(described.vertices[i][0], described.vertices[i][1], described.vertices[i][2]);
    MeshSetVertices(mesh, positions.data(), count);
    if (mesh.GetVertexCount() != count)
    {
        error = described.where + ".vertices: the mesh could not hold " + std::to_string(count) + " vertices";
        return false;
    }
    if (!described.normals.empty())
    {
        std::vector<Vector3f> normals(count);
        for (uint32_t i = 0; i < count; ++i)
            normals[i] = Vector3f(described.normals[i][0], described.normals[i][1], described.normals[i][2]);
        MeshSetNormals(mesh, normals.data(), count);
    }
    if (!described.tangents.empty())
    {
        std::vector<Vector4f> tangents(count);
        for (uint32_t i = 0; i < count; ++i)
            tangents[i] = Vector4f(described.tangents[i][0], described.tangents[i][1],
                                   described.tangents[i][2], described.tangents[i][3]);
        MeshSetTangents(mesh, tangents.data(), count);
    }
    if (!described.colors.empty())
    {
        std::vector<ColorRGBA32> colors(count);
        for (uint32_t i = 0; i < count; ++i)
            colors[i] = ColorRGBA32(ColorByte(described.colors[i][0]), ColorByte(described.colors[i][1]),
                                    ColorByte(described.colors[i][2]), ColorByte(described.colors[i][3]));
        MeshSetColors32(mesh, colors.data(), count);
    }
    for (int set = 0; set < 4; ++set)
        if (!described.uv[set].empty())
            MeshSetUv(mesh, set, described.uv[set].front().data(), 2, count);
    MeshSetSubMeshCount(mesh, uint32_t(described.subMeshes.size()), false);
    for (size_t s = 0; s < described.subMeshes.size(); ++s)
    {
        const DescribedSubMesh& subMesh = described.subMeshes[s];
        if (!MeshSetTriangles(mesh, subMesh.indices.data(), uint32_t(subMesh.indices.size()), uint32_t(s),
                              MeshTopology(subMesh.topology), 0, 0))
        {
            error = described.where + ".subMeshes[" + std::to_string(s) + "]: the indices could not be set";
            return false;
        }
    }
    MeshRecalculateBounds(mesh);
    mesh.m_MeshCompression = uint8_t(described.compression);
    mesh.m_IsReadable = described.readable;
    return true;
}
} // namespace

bool MakeDescribedMeshes(const std::vector<DescribedMesh>& meshes, const MakeFileObject& make,
                         int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                         std::string& error)
{
    for (const DescribedMesh& described : meshes)
    {
        const int64_t pathID = nextPathID++;
        auto* mesh = static_cast<Mesh*>(make(Mesh::GetClassRuntimeType(), pathID));
        if (mesh == nullptr)
        {
            error = described.where + ": the mesh could not be made";
            return false;
        }
        if (!FillMesh(described, *mesh, error))
            return false;
        listed.emplace_back(described.path, pathID);
    }
    return true;
}
