// The description's meshes read and checked (making them is PlayerDataMeshAssets.cpp), apart so
// that the description reader links without the engine's mesh area.
#include "Tools/PlayerDataBuilder/PlayerDataMeshes.h"

#include <cmath>
#include <set>

#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
constexpr float kMaxMagnitude = 1e9f;
constexpr const char* kChannelNames[4] = {"uv", "uv2", "uv3", "uv4"};

// An optional per-vertex list of N numbers each from low to high; when given it holds `count`
// entries (count 0: any count up to the vertex limit, for the positions themselves).
template <size_t N>
bool ReadVectors(EntryReader& reader, const char* member, size_t count, float low, float high,
                 std::vector<std::array<float, N>>& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember(member))
        return true;
    const rapidjson::Value& list = entry[member];
    if (!list.IsArray())
        return reader.Fail(member, "must be an array of [" + std::to_string(N) + " numbers] per vertex");
    if (list.Size() > kDescriptionMaxMeshVertices)
        return reader.Fail(member, "holds " + std::to_string(list.Size()) +
                                       " entries; a mesh holds at most " +
                                       std::to_string(kDescriptionMaxMeshVertices) + " vertices");
    if (count != 0 && list.Size() != count)
        return reader.Fail(member, "holds " + std::to_string(list.Size()) + " entries, not one per vertex (" +
                                       std::to_string(count) + ")");
    out.resize(list.Size());
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const rapidjson::Value& element = list[i];
        if (!element.IsArray() || element.Size() != N)
            return reader.Fail(member, "entry " + std::to_string(i) + " is not an array of " +
                                           std::to_string(N) + " numbers");
        for (rapidjson::SizeType c = 0; c < N; ++c)
        {
            if (!element[c].IsNumber() || !std::isfinite(element[c].GetDouble()) ||
                element[c].GetDouble() < low || element[c].GetDouble() > high)
                return reader.Fail(member, "entry " + std::to_string(i) +
                                               " holds a value that is not a number from " +
                                               std::to_string(low) + " to " + std::to_string(high));
            out[i][c] = float(element[c].GetDouble());
        }
    }
    return true;
}

bool WholeNumber(EntryReader& reader, const char* member, int32_t low, int32_t high, int32_t& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember(member))
        return true;
    if (!entry[member].IsInt() || entry[member].GetInt() < low || entry[member].GetInt() > high)
        return reader.Fail(member, "must be a whole number from " + std::to_string(low) + " to " +
                                       std::to_string(high));
    out = entry[member].GetInt();
    return true;
}

// How many indices a primitive of the list topologies takes (0: any count).
uint32_t PrimitiveSize(int32_t topology)
{
    switch (topology)
    {
        case 0:
            return 3;
        case 2:
            return 4;
        case 3:
            return 2;
        default:
            return 0;
    }
}

bool ReadSubMeshes(EntryReader& mesh, DescribedMesh& out)
{
    const rapidjson::Value& entry = mesh.Entry();
    if (!entry.HasMember("subMeshes"))
        return mesh.Fail("subMeshes", "is missing");
    const rapidjson::Value& list = entry["subMeshes"];
    if (!list.IsArray() || list.Empty() || list.Size() > kDescriptionMaxSubMeshes)
        return mesh.Fail("subMeshes", "must be an array of 1 to " + std::to_string(kDescriptionMaxSubMeshes) +
                                          " sub-meshes");
    const size_t vertexCount = out.vertices.size();
    size_t total = 0;
    for (rapidjson::SizeType s = 0; s < list.Size(); ++s)
    {
        EntryReader reader(list[s], mesh.Where() + ".subMeshes[" + std::to_string(s) + "]", mesh.ErrorSink());
        DescribedSubMesh subMesh;
        if (!reader.Keys({"topology", "indices"}) || !WholeNumber(reader, "topology", 0, 5, subMesh.topology))
            return false;
        if (!list[s].HasMember("indices"))
            return reader.Fail("indices", "is missing");
        const rapidjson::Value& indices = list[s]["indices"];
        if (!indices.IsArray())
            return reader.Fail("indices", "must be an array of vertex indices");
        total += indices.Size();
        if (total > kDescriptionMaxMeshIndices)
            return reader.Fail("indices", "bring the mesh to " + std::to_string(total) +
                                              " indices; a mesh holds at most " +
                                              std::to_string(kDescriptionMaxMeshIndices));
        const uint32_t primitive = PrimitiveSize(subMesh.topology);
        if (primitive != 0 && indices.Size() % primitive != 0)
            return reader.Fail("indices", "hold " + std::to_string(indices.Size()) +
                                              " indices, not a multiple of " + std::to_string(primitive) +
                                              " for topology " + std::to_string(subMesh.topology));
        subMesh.indices.resize(indices.Size());
        for (rapidjson::SizeType i = 0; i < indices.Size(); ++i)
        {
            if (!indices[i].IsUint() || indices[i].GetUint() >= vertexCount)
                return reader.Fail("indices", "entry " + std::to_string(i) + " is not a vertex index below " +
                                                  std::to_string(vertexCount));
            subMesh.indices[i] = indices[i].GetUint();
        }
        out.subMeshes.push_back(std::move(subMesh));
    }
    return true;
}

bool ReadMesh(EntryReader& reader, DescribedMesh& mesh)
{
    if (!reader.Keys({"path", "name", "vertices", "normals", "tangents", "colors", "uv", "uv2", "uv3", "uv4",
                      "subMeshes", "indexFormat", "compression", "readable"}) ||
        !reader.Text("path", mesh.path, true) || !reader.Text("name", mesh.name, false))
        return false;
    if (mesh.name.empty())
    {
        const size_t slash = mesh.path.find_last_of('/');
        mesh.name = slash == std::string::npos ? mesh.path : mesh.path.substr(slash + 1);
    }
    if (!reader.Entry().HasMember("vertices"))
        return reader.Fail("vertices", "is missing");
    if (!ReadVectors<3>(reader, "vertices", 0, -kMaxMagnitude, kMaxMagnitude, mesh.vertices))
        return false;
    const size_t count = mesh.vertices.size();
    if (count == 0)
        return reader.Fail("vertices", "must hold at least one vertex");
    if (!ReadVectors<3>(reader, "normals", count, -kMaxMagnitude, kMaxMagnitude, mesh.normals) ||
        !ReadVectors<4>(reader, "tangents", count, -kMaxMagnitude, kMaxMagnitude, mesh.tangents) ||
        !ReadVectors<4>(reader, "colors", count, 0.0f, 1.0f, mesh.colors))
        return false;
    for (int set = 0; set < 4; ++set)
        if (!ReadVectors<2>(reader, kChannelNames[set], count, -kMaxMagnitude, kMaxMagnitude, mesh.uv[set]))
            return false;
    if (reader.Entry().HasMember("indexFormat"))
    {
        const rapidjson::Value& format = reader.Entry()["indexFormat"];
        if (!format.IsInt() || (format.GetInt() != 16 && format.GetInt() != 32))
            return reader.Fail("indexFormat", "must be 16 or 32 (bits per index)");
        mesh.indexFormat = format.GetInt();
    }
    if (mesh.indexFormat == 16 && count > 65536)
        return reader.Fail("indexFormat",
                           "is 16 bits, which names at most 65536 vertices, not " + std::to_string(count));
    return WholeNumber(reader, "compression", 0, 3, mesh.compression) &&
           reader.Bool("readable", mesh.readable) && ReadSubMeshes(reader, mesh);
}
} // namespace

bool ReadDescribedMeshes(const rapidjson::Value& meshes, const std::vector<std::string>& usedPaths,
                         std::vector<DescribedMesh>& out, std::string& error)
{
    if (!meshes.IsArray() || meshes.Size() > kDescriptionMaxMeshes)
    {
        error = "meshes: must be an array of at most " + std::to_string(kDescriptionMaxMeshes) + " meshes";
        return false;
    }
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    for (rapidjson::SizeType i = 0; i < meshes.Size(); ++i)
    {
        EntryReader reader(meshes[i], "meshes[" + std::to_string(i) + "]", error);
        DescribedMesh mesh;
        mesh.where = reader.Where();
        if (!ReadMesh(reader, mesh))
            return false;
        if (!IsContainedRelativePath(mesh.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        if (!paths.insert(mesh.path).second)
            return reader.Fail("path", "\"" + PrintableDescriptionText(mesh.path) +
                                           "\" names a resource, an asset or another listed object already");
        out.push_back(std::move(mesh));
    }
    return true;
}
