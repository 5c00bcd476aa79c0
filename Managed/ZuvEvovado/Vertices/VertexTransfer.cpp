/*
 * Copies vertex data both ways between ModelVertex records and per-channel storage. Both readers,
 * for an editable component and for an engine mesh, collect views of their channels in a
 * VertexChannelSources and hand it to FromChannels, which builds the records and sets their
 * presence flags. In the other direction SplitIntoArrays spreads records over plain vectors, and
 * ApplyToMesh turns those into managed arrays and lists for the mesh. The views own nothing, so
 * the storage behind them must stay unchanged until FromChannels has returned.
 */
#include "Managed/ZuvEvovado/Vertices/VertexTransfer.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

constexpr const char* kTransferIndexMessage = "Index was outside the bounds of the array.";
constexpr const char* kNoVerticesMessage = "ApplyToMesh: no vertex records to write.";

template <class T>
std::span<const T> Elements(scripting::Array* array)
{
    // A null array becomes an empty span, so a channel the mesh does not supply needs no separate
    // test later. Otherwise the span looks straight at the array's elements and copies nothing.
    if (array == nullptr)
        return {};
    return std::span<const T>(scripting::ArrayData<T>(array), scripting::ArrayLength(array));
}

template <class T>
std::span<const T> Elements(scripting::List<T>* list)
{
    if (list == nullptr || list->GetCount() <= 0)
        return {};
    return std::span<const T>(list->Data(), static_cast<std::size_t>(list->GetCount()));
}

// Copies the values into a new managed array whose element class follows from T. An empty vector
// gives an array of length zero, not null.
template <class T>
scripting::Array* NewArray(const std::vector<T>& values)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::ManagedClassOf<T>::Get(), values.size());
    if (!values.empty())
        std::copy(values.begin(), values.end(), scripting::ArrayData<T>(array));
    return array;
}

scripting::List<Vector4>* NewList(const std::vector<Vector4>& values)
{
    auto* list = scripting::List<Vector4>::New(static_cast<std::int32_t>(values.size()));
    if (!values.empty())
        std::copy(values.begin(), values.end(), list->AddSlots(static_cast<std::int32_t>(values.size())));
    return list;
}

// Copies one element of one channel into a record and raises the channel's flag. The order of the
// tests matters: an absent channel returns before the bounds check, so an index too large for the
// mesh raises an error only if at least one channel is present.
template <class T>
void CopyIf(bool present, std::span<const T> source, std::size_t m, T& field, bool& flag)
{
    if (!present)
        return;
    if (m >= source.size())
        RaiseIndexError(kTransferIndexMessage);
    flag = true;
    field = source[m];
}
} // namespace

std::vector<ModelVertex> FromChannels(std::int32_t vertexCount, const VertexChannelSources& s,
                                      const std::vector<std::int32_t>* indices)
{
    // A negative count is treated as zero, which keeps the conversion to an unsigned size from
    // producing a huge number.
    const std::size_t v = vertexCount > 0 ? static_cast<std::size_t>(vertexCount) : 0;
    const std::size_t n = indices != nullptr ? indices->size() : v;
    // Presence is decided once for the whole call by comparing lengths. With 4 vertices, 4
    // positions and 3 normals, positions are copied and normals are absent from every record. With
    // 0 vertices an empty source also matches, so an index list of {0} then raises the index error
    // at the positions.
    const bool position = s.positions.size() == v, color = s.colors.size() == v,
               normal = s.normals.size() == v, tangent = s.tangents.size() == v,
               uv0 = s.texcoord0.size() == v, uv1 = s.texcoord1.size() == v, uv2 = s.texcoord2.size() == v,
               uv3 = s.texcoord3.size() == v;
    std::vector<ModelVertex> records(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        // Without a list, record i comes from vertex i. With one, records follow the list's order
        // and repeats are allowed: {2, 2, 0} gives three records, from vertices 2, 2 and 0.
        std::size_t m = i;
        if (indices != nullptr)
        {
            const std::int32_t index = (*indices)[i];
            // A negative index is outside every source (present or not).
            if (index < 0)
                RaiseIndexError(kTransferIndexMessage);
            m = static_cast<std::size_t>(index);
        }
        ModelVertex& r = records[i];
        CopyIf(position, s.positions, m, r.position, r.positionPresent);
        CopyIf(color, s.colors, m, r.color, r.colorPresent);
        CopyIf(normal, s.normals, m, r.normal, r.normalPresent);
        CopyIf(tangent, s.tangents, m, r.tangent, r.tangentPresent);
        CopyIf(uv0, s.texcoord0, m, r.texcoord0, r.texcoord0Present);
        CopyIf(uv1, s.texcoord1, m, r.texcoord1, r.texcoord1Present);
        CopyIf(uv2, s.texcoord2, m, r.texcoord2, r.texcoord2Present);
        CopyIf(uv3, s.texcoord3, m, r.texcoord3, r.texcoord3Present);
    }
    return records;
}

std::vector<ModelVertex> FromEditableMesh(EditableMesh* component, const std::vector<std::int32_t>* indices)
{
    // The object conversion is tested as well as null, because a destroyed object can still have a
    // non-null pointer. Each step down to the mesh is tested the same way before it is used.
    if (component == nullptr || !RazezAraruz::Object::op_Implicit(component))
        RaiseMissingObject();
    RazezAraruz::GameObject* object = component->get_gameObject();
    if (!RazezAraruz::Object::op_Implicit(object))
        RaiseMissingObject();
    auto* filter = object->GetComponent<RazezAraruz::MeshFilter>();
    if (!RazezAraruz::Object::op_Implicit(filter))
        RaiseMissingObject();
    auto* mesh = static_cast<RazezAraruz::Mesh*>(filter->get_sharedMesh());
    if (!RazezAraruz::Object::op_Implicit(mesh))
        RaiseMissingObject();
    EditableMeshData& data = component->Data();
    // These channels come from two places, and both are measured against the component's position
    // count. If the component has 24 positions but the filter's mesh has 20 normals, the records
    // carry no normals.
    VertexChannelSources sources;
    sources.positions = data.positions;
    sources.colors = data.colors;
    sources.normals = Elements<Vector3>(mesh->get_normals());
    sources.tangents = Elements<Vector4>(mesh->get_tangents());
    sources.texcoord0 = data.uv0;
    sources.texcoord1 = Elements<Vector2>(mesh->get_uv2());
    // When the component has no such channel the span stays empty, which FromChannels reads as
    // absent as long as there are positions.
    if (data.uv3)
        sources.texcoord2 = *data.uv3;
    if (data.uv4)
        sources.texcoord3 = *data.uv4;
    return FromChannels(static_cast<std::int32_t>(data.positions.size()), sources, indices);
}

std::optional<std::vector<ModelVertex>> FromMesh(RazezAraruz::Mesh* mesh)
{
    // No value means there was no usable mesh. A live mesh with no vertices gives an empty vector
    // instead, so callers can tell the two apart.
    if (mesh == nullptr || !RazezAraruz::Object::op_Implicit(mesh))
        return std::nullopt;
    const std::int32_t count = mesh->get_vertexCount();
    auto* uv2 = scripting::List<Vector4>::New();
    auto* uv3 = scripting::List<Vector4>::New();
    // The channel numbers 2 and 3 match those ApplyToMesh writes, so texcoord2 and texcoord3
    // return to the same slots after a round trip.
    mesh->GetUVs(2, uv2);
    mesh->GetUVs(3, uv3);
    VertexChannelSources sources;
    sources.positions = Elements<Vector3>(mesh->get_vertices());
    sources.colors = Elements<Color>(mesh->get_colors());
    sources.normals = Elements<Vector3>(mesh->get_normals());
    sources.tangents = Elements<Vector4>(mesh->get_tangents());
    sources.texcoord0 = Elements<Vector2>(mesh->get_uv());
    sources.texcoord1 = Elements<Vector2>(mesh->get_uv2());
    sources.texcoord2 = Elements(uv2);
    sources.texcoord3 = Elements(uv3);
    return FromChannels(count, sources);
}

VertexChannelArrays SplitIntoArrays(std::span<const ModelVertex> vertices, VertexAttributes mask)
{
    VertexChannelArrays out;
    const std::size_t n = vertices.size();
    // Creates the vector for a selected channel and reserves room for one element per record. An
    // unselected slot stays disengaged, and the loop below tests the slot itself instead of the
    // mask.
    auto make = [n](auto& slot, VertexAttributes bit, VertexAttributes set)
    {
        if (HasAttribute(set, bit))
        {
            slot.emplace();
            slot->reserve(n);
        }
    };
    make(out.positions, VertexAttributes::Position, mask);
    make(out.colors, VertexAttributes::Color, mask);
    make(out.texcoord0, VertexAttributes::Texcoord0, mask);
    make(out.normals, VertexAttributes::Normal, mask);
    make(out.tangents, VertexAttributes::Tangent, mask);
    make(out.texcoord1, VertexAttributes::Texcoord1, mask);
    make(out.texcoord2, VertexAttributes::Texcoord2, mask);
    make(out.texcoord3, VertexAttributes::Texcoord3, mask);
    for (const ModelVertex& v : vertices)
    {
        if (out.positions)
            out.positions->push_back(v.position);
        if (out.colors)
            out.colors->push_back(v.color);
        if (out.texcoord0)
            out.texcoord0->push_back(v.texcoord0);
        if (out.normals)
            out.normals->push_back(v.normal);
        if (out.tangents)
            out.tangents->push_back(v.tangent);
        if (out.texcoord1)
            out.texcoord1->push_back(v.texcoord1);
        if (out.texcoord2)
            out.texcoord2->push_back(v.texcoord2);
        if (out.texcoord3)
            out.texcoord3->push_back(v.texcoord3);
    }
    return out;
}

VertexChannelArrays SplitIntoArrays(std::span<const ModelVertex> vertices)
{
    // Selecting all channels engages every slot, even for an empty span. ApplyToMesh depends on
    // this when it dereferences the slots without testing them.
    return SplitIntoArrays(vertices, VertexAttributes::All);
}

void ApplyToMesh(RazezAraruz::Mesh* mesh, std::span<const ModelVertex> vertices)
{
    if (mesh == nullptr)
        RaiseMissingObject();
    if (vertices.empty())
        RaiseIndexError(kNoVerticesMessage);
    // The arrays are complete before the mesh is cleared, so the old contents are still there if
    // building them fails.
    const VertexChannelArrays arrays = SplitIntoArrays(vertices);
    mesh->Clear();
    // The first record's flags decide for the whole mesh. If it lacks a normal, no normals are
    // written even when later records have them; if it has one, each later record contributes its
    // normal field whatever its own flag says.
    const ModelVertex& first = vertices[0];
    if (first.positionPresent)
        mesh->set_vertices(NewArray(*arrays.positions));
    if (first.colorPresent)
        mesh->set_colors(NewArray(*arrays.colors));
    if (first.texcoord0Present)
        mesh->set_uv(NewArray(*arrays.texcoord0));
    if (first.normalPresent)
        mesh->set_normals(NewArray(*arrays.normals));
    if (first.tangentPresent)
        mesh->set_tangents(NewArray(*arrays.tangents));
    if (first.texcoord1Present)
        mesh->set_uv2(NewArray(*arrays.texcoord1));
    if (first.texcoord2Present)
        mesh->SetUVs4(2, NewList(*arrays.texcoord2));
    if (first.texcoord3Present)
        mesh->SetUVs4(3, NewList(*arrays.texcoord3));
}
} // namespace ZuvEvovado
