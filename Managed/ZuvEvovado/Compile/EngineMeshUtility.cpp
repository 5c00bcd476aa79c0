/*
 * Rewrites, copies, measures and prints engine meshes. The rewriting methods pull vertices and
 * per-submesh triangle lists into vectors, change them there and write back at the end, so an
 * index error raised on the way leaves the mesh untouched. Unwelding gives each triangle corner
 * its own vertex, and collapsing merges equal ones again. A null mesh raises an error, except in
 * the two counting methods, which answer 0.
 */
#include "Managed/ZuvEvovado/Compile/EngineMeshUtility.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <unordered_map>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/ZuvEvovado/Records/RoundedPositionKey.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Vertices/VertexTransfer.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";

// Copies a managed array into a vector, with null read as empty. T must match the array's element
// type, since the data is read as T without a check.
template <class T>
std::vector<T> VectorOf(scripting::Array* array)
{
    if (array == nullptr)
        return {};
    const T* data = scripting::ArrayData<T>(array);
    return std::vector<T>(data, data + scripting::ArrayLength(array));
}

template <class T>
scripting::Array* ArrayOf(const std::vector<T>& values)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::ManagedClassOf<T>::Get(), values.size());
    std::copy(values.begin(), values.end(), scripting::ArrayData<T>(array));
    return array;
}

// Reads a channel with all four components, where the array getters used elsewhere give two.
std::vector<Vector4> UvsOf(Mesh* mesh, std::int32_t channel)
{
    auto* list = scripting::List<Vector4>::New();
    mesh->GetUVs(channel, list);
    return std::vector<Vector4>(list->Data(), list->Data() + list->GetCount());
}

// An empty result from FromMesh is raised as a missing object. The dereference after it relies on
// that raise not returning.
std::vector<ModelVertex> VerticesOf(Mesh* mesh)
{
    std::optional<std::vector<ModelVertex>> vertices = FromMesh(mesh);
    if (!vertices)
        RaiseMissingObject();
    return std::move(*vertices);
}

// Keeps one entry for each submesh, even an empty one, so that a list's position is still its
// submesh number when written back.
std::vector<std::vector<std::int32_t>> SubmeshTriangles(Mesh* mesh)
{
    const std::int32_t count = mesh->get_subMeshCount();
    std::vector<std::vector<std::int32_t>> submeshes;
    for (std::int32_t i = 0; i < count; ++i)
        submeshes.push_back(VectorOf<std::int32_t>(mesh->GetTriangles(i)));
    return submeshes;
}

// The records and the rewritten triangles into the mesh (nothing when there are no records).
void WriteBack(Mesh* mesh, const std::vector<ModelVertex>& vertices,
               const std::vector<std::vector<std::int32_t>>& submeshes)
{
    if (vertices.empty())
        return;
    // Order matters: the vertices go in first because the triangles index into them, and the
    // submesh count is set before any submesh is filled by number.
    ApplyToMesh(mesh, vertices);
    mesh->set_subMeshCount(static_cast<std::int32_t>(submeshes.size()));
    for (std::size_t i = 0; i < submeshes.size(); ++i)
        mesh->SetTriangles(ArrayOf(submeshes[i]), static_cast<std::int32_t>(i));
}

// Must agree with VertexEqual: vertices that compare equal need the same hash code, or the map in
// CollapseEqualVertices would miss duplicates.
struct VertexHash
{
    std::size_t operator()(const ModelVertex& v) const { return static_cast<std::size_t>(v.GetHashCode()); }
};
struct VertexEqual
{
    bool operator()(const ModelVertex& a, const ModelVertex& b) const { return a.Equals(b); }
};

std::string Cell(const float* values, int count)
{
    std::string cell;
    for (int i = 0; i < count; ++i)
    {
        // Room for the widest float printed with three decimals.
        char value[64];
        // The largest float has 39 digits before the point; with a sign, the point and three
        // decimals that is 44 characters, well within the buffer.
        std::snprintf(value, sizeof(value), "%.3f", static_cast<double>(values[i]));
        if (i > 0)
            cell += ", ";
        cell += value;
    }
    return cell;
}

// Reads element i as consecutive floats, so count must not exceed the number of floats in T. An
// emptied channel takes the first branch for every i and prints the absent text.
template <class T>
std::string CellOf(const std::vector<T>& channel, std::size_t i, int count)
{
    if (i >= channel.size())
        return kAbsentChannelText;
    return Cell(reinterpret_cast<const float*>(&channel[i]), count);
}

// Cells padded to a column width; the last cell as it is.
std::string Row(const std::vector<std::string>& cells)
{
    constexpr std::size_t kColumnWidth = 32;
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        row += cells[i];
        // A cell of 5 characters gets 27 spaces. One of 32 or more still gets a single space, so
        // neighbouring cells never run together.
        if (i + 1 < cells.size())
            row.append(cells[i].size() < kColumnWidth ? kColumnWidth - cells[i].size() : 1, ' ');
    }
    return row;
}
} // namespace

// Gives every triangle corner a vertex of its own. Indices 0, 1, 2, 2, 1, 3 over four vertices
// become 0 to 5 over six. Numbering runs on across submeshes, as they share one vertex list.
// Vertices that no triangle uses are dropped, but a mesh without triangles is left as it was and
// the result is empty.
std::vector<ModelVertex> EngineMeshUtility::UnweldTriangles(Mesh* mesh)
{
    if (mesh == nullptr)
        RaiseMissingObject();
    const std::vector<ModelVertex> vertices = VerticesOf(mesh);
    std::vector<std::vector<std::int32_t>> submeshes = SubmeshTriangles(mesh);
    std::vector<ModelVertex> result;
    for (std::vector<std::int32_t>& tris : submeshes)
        for (std::int32_t& index : tris)
        {
            if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
                RaiseIndexError(kIndexMessage);
            // The old index must be read before the next statement overwrites it through the
            // reference.
            result.push_back(vertices[static_cast<std::size_t>(index)]);
            index = static_cast<std::int32_t>(result.size() - 1);
        }
    WriteBack(mesh, result, submeshes);
    return result;
}

// Merges equal vertices, keeping the first of each. With six corners where 3 equals 2 and 4 equals
// 1, the indices become 0, 1, 2, 2, 1, 3 over four vertices. A given list stands in for the mesh's
// own vertices, so it must be numbered the way the mesh's triangles expect.
void EngineMeshUtility::CollapseEqualVertices(Mesh* mesh, const std::vector<ModelVertex>* given)
{
    if (mesh == nullptr)
        RaiseMissingObject();
    std::vector<ModelVertex> own;
    if (given == nullptr)
        own = VerticesOf(mesh);
    const std::vector<ModelVertex>& vertices = given != nullptr ? *given : own;
    std::vector<std::vector<std::int32_t>> submeshes = SubmeshTriangles(mesh);
    std::vector<ModelVertex> collapsed;
    for (std::vector<std::int32_t>& tris : submeshes)
    {
        // A fresh map for each submesh: equal vertices are merged within a submesh, while two
        // submeshes never share one. The numbers still come from the common list, so they stay
        // unique across the mesh.
        std::unordered_map<ModelVertex, std::int32_t, VertexHash, VertexEqual> numbers;
        for (std::int32_t& index : tris)
        {
            if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
                RaiseIndexError(kIndexMessage);
            const ModelVertex& v = vertices[static_cast<std::size_t>(index)];
            const auto found = numbers.find(v);
            if (found != numbers.end())
            {
                index = found->second;
                continue;
            }
            index = static_cast<std::int32_t>(collapsed.size());
            numbers.emplace(v, index);
            collapsed.push_back(v);
        }
    }
    WriteBack(mesh, collapsed, submeshes);
}

Mesh* EngineMeshUtility::Clone(Mesh* mesh)
{
    if (mesh == nullptr)
        RaiseMissingObject();
    auto* copy = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
    copy->Construct();
    CopyTo(mesh, copy);
    return copy;
}

void EngineMeshUtility::CopyTo(Mesh* source, Mesh* destination)
{
    if (source == nullptr || destination == nullptr)
        RaiseMissingObject();
    // Everything is read before the destination is cleared, so passing the same mesh as source and
    // destination does not lose its data.
    scripting::Array* positions = source->get_vertices();
    const std::vector<std::vector<std::int32_t>> submeshes = SubmeshTriangles(source);
    scripting::Array* uv0 = source->get_uv();
    scripting::Array* uv1 = source->get_uv2();
    scripting::Array* tangents = source->get_tangents();
    scripting::Array* normals = source->get_normals();
    scripting::Array* colors = source->get_colors();
    scripting::String* name = source->get_name();

    destination->Clear();
    destination->set_name(name);
    // Positions come before the triangles that index them and before the channels that hold one
    // value for each vertex.
    destination->set_vertices(positions);
    destination->set_subMeshCount(static_cast<std::int32_t>(submeshes.size()));
    for (std::size_t i = 0; i < submeshes.size(); ++i)
        destination->SetTriangles(ArrayOf(submeshes[i]), static_cast<std::int32_t>(i));
    destination->set_uv(uv0);
    destination->set_uv2(uv1);
    destination->set_tangents(tangents);
    destination->set_normals(normals);
    destination->set_colors(colors);
}

std::int32_t EngineMeshUtility::GetIndexCount(Mesh* mesh)
{
    if (mesh == nullptr)
        return 0;
    // Summed in 64 bits and capped at the largest 32-bit value, so a huge mesh gives that maximum
    // instead of wrapping to a negative count.
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < mesh->get_subMeshCount(); ++i)
        sum += mesh->GetIndexCount(i);
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
}

// Counts whole triangles and quads: 12 indices make 4 triangles or 3 quads, and leftover indices
// are dropped by the division. Submeshes of other topologies, such as lines or points, add
// nothing.
std::int32_t EngineMeshUtility::GetPrimitiveCount(Mesh* mesh)
{
    if (mesh == nullptr)
        return 0;
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < mesh->get_subMeshCount(); ++i)
    {
        const RazezAraruz::MeshTopology topology = mesh->GetTopology(i);
        const std::int64_t count = mesh->GetIndexCount(i);
        if (topology == RazezAraruz::MeshTopology::Triangles)
            sum += count / 3;
        else if (topology == RazezAraruz::MeshTopology::Quads)
            sum += count / 4;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
}

// Builds a text table with one row for each vertex, followed by one line for each triangle. The
// triangles of all submeshes are listed together, without marking where one ends.
std::string EngineMeshUtility::Describe(Mesh* mesh)
{
    if (mesh == nullptr)
        RaiseMissingObject();
    const std::vector<Vector3> positions = VectorOf<Vector3>(mesh->get_vertices());
    const std::vector<std::int32_t> triangles = VectorOf<std::int32_t>(mesh->get_triangles());
    const std::size_t n = positions.size();
    // A channel of another length than the vertices reads as absent.
    auto fitting = [n](auto channel) { return channel.size() == n ? channel : decltype(channel){}; };
    const std::vector<Color> colors = fitting(VectorOf<Color>(mesh->get_colors()));
    const std::vector<Vector4> tangents = fitting(VectorOf<Vector4>(mesh->get_tangents()));
    const std::vector<Vector4> uv0 = fitting(UvsOf(mesh, 0));
    const std::vector<Vector2> uv1 = fitting(VectorOf<Vector2>(mesh->get_uv2()));
    const std::vector<Vector4> uv2 = fitting(UvsOf(mesh, 2));
    const std::vector<Vector4> uv3 = fitting(UvsOf(mesh, 3));

    std::string text;
    char line[160];
    std::snprintf(line, sizeof(line), "Mesh: %zu vertices, %zu triangle indices, %d submeshes\n", n,
                  triangles.size(), mesh->get_subMeshCount());
    text += line;
    text += Row({"position", "color", "tangent", "uv0", "uv1", "uv2", "uv3", "index"}) + "\n";
    for (std::size_t i = 0; i < n; ++i)
    {
        const Vector3 p = positions[i];
        text += Row({CellOf(positions, i, 3), CellOf(colors, i, 4), CellOf(tangents, i, 4), CellOf(uv0, i, 4),
                     CellOf(uv1, i, 2), CellOf(uv2, i, 4), CellOf(uv3, i, 4), std::to_string(i),
                     std::to_string(PositionHash(p.x, p.y, p.z))}) +
                "\n";
    }
    // Written as i + 2 < size because size - 2 would wrap around for an empty list. One or two
    // trailing indices are not printed.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        std::snprintf(line, sizeof(line), "%d, %d, %d\n", triangles[i], triangles[i + 1], triangles[i + 2]);
        text += line;
    }
    return text;
}
} // namespace ZuvEvovado
