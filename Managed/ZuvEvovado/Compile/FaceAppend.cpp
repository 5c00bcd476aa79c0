/*
 * Adds ready-made faces to a mesh in two passes: the first checks each record against its own
 * vertices and the index maps, the second shifts indexes and appends. The mesh route unpacks the
 * mesh into vertex records, a face list and maps, runs that append on them, and only then writes
 * them back. Work collections passed by the caller stand in for the mesh's own content and receive
 * the additions as well. The length of the vertex list is the shared counter: it gives each record
 * its offset and its new map keys.
 */
#include "Managed/ZuvEvovado/Compile/FaceAppend.h"

#include <cstddef>
#include <utility>

#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedException.h"

namespace ZuvEvovado
{
namespace
{
constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";
constexpr const char* kDuplicateKeyMessage = "An item with the same key has already been added.";

// The match is exact, so on a mesh with vertices an empty or partly filled channel counts as
// absent instead of being read out of bounds.
template <class T>
bool Fits(const std::vector<T>& channel, std::size_t n)
{
    return channel.size() == n;
}

void AddNew(SharedIndexMap& map, std::int32_t key, std::int32_t value)
{
    if (map.Contains(key))
        scripting::Raise(scripting::ExceptionNewArgument(kDuplicateKeyMessage, "key"));
    map.Add(key, value);
}

// A list that is absent prints as "none", while one that is present but empty prints as just the
// opening and closing marks.
std::string JoinedIndexes(const std::optional<std::vector<std::int32_t>>& list)
{
    if (!list)
        return "none";
    std::string text = kIndexListOpen;
    for (std::size_t i = 0; i < list->size(); ++i)
        text += (i > 0 ? std::string(kIndexListSeparator) : std::string()) + std::to_string((*list)[i]);
    return text + kIndexListClose;
}
} // namespace

// The face and the shared UV list are left out of the text.
std::string FaceAppendRecord::ToText() const
{
    std::string text = "vertices: ";
    if (!m_Vertices)
        text += "none";
    else
    {
        text += kIndexListOpen;
        for (std::size_t i = 0; i < m_Vertices->size(); ++i)
            text += (i > 0 ? std::string(kIndexListSeparator) : std::string()) + (*m_Vertices)[i].ToText();
        text += kIndexListClose;
    }
    return text + "; shared: " + JoinedIndexes(m_SharedIndexes);
}

std::vector<ModelVertex> ReadMeshVertices(EditableMesh& mesh)
{
    const EditableMeshData& d = mesh.Data();
    const std::size_t n = d.positions.size();
    const bool uv0 = Fits(d.uv0, n), colors = Fits(d.colors, n), tangents = Fits(d.tangents, n);
    // The names are one apart: the mesh's uv3 fills the record's texcoord2, and uv4 fills
    // texcoord3. StoreMeshVertices reverses the same mapping.
    const bool uv2 = d.uv3 && Fits(*d.uv3, n), uv3 = d.uv4 && Fits(*d.uv4, n);
    std::vector<ModelVertex> vertices(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        ModelVertex& v = vertices[i];
        v.position = d.positions[i];
        v.positionPresent = true;
        if (uv0)
            v.texcoord0 = d.uv0[i];
        if (colors)
            v.color = d.colors[i];
        if (tangents)
            v.tangent = d.tangents[i];
        if (uv2)
            v.texcoord2 = (*d.uv3)[i];
        if (uv3)
            v.texcoord3 = (*d.uv4)[i];
        v.texcoord0Present = uv0;
        v.colorPresent = colors;
        v.tangentPresent = tangents;
        v.texcoord2Present = uv2;
        v.texcoord3Present = uv3;
    }
    return vertices;
}

void StoreMeshVertices(EditableMesh& mesh, std::span<const ModelVertex> vertices)
{
    EditableMeshData& d = mesh.Data();
    // The first record decides for the whole list. A later record without a channel the first one
    // has still contributes its stored value, so each written channel keeps one entry per vertex;
    // a channel only later records have is dropped.
    const ModelVertex first = vertices.empty() ? ModelVertex() : vertices.front();
    d.positions.clear();
    d.uv0.clear();
    d.colors.clear();
    d.tangents.clear();
    d.uv3.reset();
    d.uv4.reset();
    if (first.texcoord2Present)
        d.uv3.emplace();
    if (first.texcoord3Present)
        d.uv4.emplace();
    for (const ModelVertex& v : vertices)
    {
        d.positions.push_back(v.position);
        if (first.texcoord0Present)
            d.uv0.push_back(v.texcoord0);
        if (first.colorPresent)
            d.colors.push_back(v.color);
        if (first.tangentPresent)
            d.tangents.push_back(v.tangent);
        if (first.texcoord2Present)
            d.uv3->push_back(v.texcoord2);
        if (first.texcoord3Present)
            d.uv4->push_back(v.texcoord3);
    }
}

void FaceAppend::AppendRecords(std::span<FaceAppendRecord> records, std::vector<ModelVertex>& vertices,
                               std::vector<MeshFace>& faces, SharedIndexMap* sharedMap,
                               SharedIndexMap* sharedUvMap)
{
    // Every record is checked before the collections change.
    std::size_t total = vertices.size();
    for (const FaceAppendRecord& record : records)
    {
        if (!record.m_Face || !record.m_Vertices || record.m_Face->Indexes() == nullptr)
            RaiseMissingObject();
        const std::size_t n = record.m_Vertices->size();
        for (const std::int32_t index : *record.m_Face->Indexes())
            if (index < 0 || static_cast<std::size_t>(index) >= n)
                RaiseIndexError(kIndexMessage);
        for (std::size_t i = 0; i < n; ++i)
        {
            // The running total predicts the index this vertex gets in the second pass. With 8
            // vertices present and records of 4 and 3, the keys checked are 8 to 11, then 12 to
            // 14.
            const auto key = static_cast<std::int32_t>(total + i);
            if ((sharedMap != nullptr && sharedMap->Contains(key)) ||
                (sharedUvMap != nullptr && sharedUvMap->Contains(key)))
                scripting::Raise(scripting::ExceptionNewArgument(kDuplicateKeyMessage, "key"));
        }
        total += n;
        // The second pass counts in 32-bit integers, so a total above INT32_MAX is refused here,
        // before base or a shifted index could overflow.
        if (total > static_cast<std::size_t>(INT32_MAX))
            RaiseIndexError(kIndexMessage);
    }

    auto base = static_cast<std::int32_t>(vertices.size());
    for (FaceAppendRecord& record : records)
    {
        const std::vector<ModelVertex>& own = *record.m_Vertices;
        const auto n = static_cast<std::int32_t>(own.size());
        const bool useShared =
            sharedMap != nullptr && record.m_SharedIndexes && record.m_SharedIndexes->size() == own.size();
        const bool useSharedUv = sharedUvMap != nullptr && record.m_SharedUvIndexes &&
                                 record.m_SharedUvIndexes->size() == own.size();
        for (std::int32_t i = 0; i < n; ++i)
        {
            // An entry is added even when no group is given, so each new vertex has a key in the
            // map.
            if (sharedMap != nullptr)
                AddNew(*sharedMap, base + i,
                       useShared ? (*record.m_SharedIndexes)[static_cast<std::size_t>(i)] : -1);
            if (sharedUvMap != nullptr)
                AddNew(*sharedUvMap, base + i,
                       useSharedUv ? (*record.m_SharedUvIndexes)[static_cast<std::size_t>(i)] : -1);
        }
        record.m_Offset = base;
        MeshFace& face = *record.m_Face;
        // The shift is made on a copy of the list, which then replaces the face's own. With base
        // 8, local indexes 0, 1, 2 become 8, 9, 10. The record's face keeps the shifted indexes
        // after the call, so a record is good for one append only.
        IndexList shifted = *face.Indexes();
        for (std::int32_t& index : shifted)
            index += base;
        face.SetIndexes(std::make_shared<IndexList>(std::move(shifted)));
        faces.push_back(face);
        vertices.insert(vertices.end(), own.begin(), own.end());
        // Moves past this record's vertices, keeping base equal to the length of the vertex list
        // for the next record.
        base += n;
    }
}

void FaceAppend::AppendToMesh(std::span<FaceAppendRecord> records, EditableMesh& mesh,
                              std::vector<ModelVertex>* vertices, std::vector<MeshFace>* faces,
                              SharedIndexMap* sharedMap, SharedIndexMap* sharedUvMap)
{
    // These locals own whatever the caller did not pass. The pointers are redirected to them, so
    // they have to live until the write-back at the end.
    std::vector<MeshFace> ownFaces;
    std::vector<ModelVertex> ownVertices;
    SharedIndexMap ownShared;
    std::optional<SharedIndexMap> ownSharedUv;
    if (faces == nullptr)
    {
        ownFaces.assign(mesh.Faces().begin(), mesh.Faces().end());
        faces = &ownFaces;
    }
    if (vertices == nullptr)
    {
        ownVertices = ReadMeshVertices(mesh);
        vertices = &ownVertices;
    }
    if (sharedMap == nullptr)
    {
        ownShared = BuildSharedIndexMap(mesh.SharedVertices());
        sharedMap = &ownShared;
    }
    // A map the caller passes is used even if the mesh has no UV groups; otherwise the pointer
    // stays null and the append skips UV keys.
    if (sharedUvMap == nullptr && !mesh.SharedUvs().empty())
    {
        ownSharedUv = BuildSharedIndexMap(mesh.SharedUvs());
        sharedUvMap = &*ownSharedUv;
    }
    // An exception raised by the checks in this call leaves the mesh as it was, since nothing has
    // been stored in it yet.
    AppendRecords(records, *vertices, *faces, sharedMap, sharedUvMap);

    // Replaces the mesh's whole vertex data, so a vertex list given by the caller must already
    // hold the existing vertices ahead of the new ones. Storing vertices before faces means the
    // added faces do not refer to positions the mesh still lacks.
    StoreMeshVertices(mesh, *vertices);
    mesh.SetFaces(*faces);
    mesh.SetSharedVertices(*sharedMap);
    if (sharedUvMap != nullptr)
        mesh.SetSharedUvs(*sharedUvMap);
    else
        mesh.SetSharedUvs(std::span<const IndexPair>());
}
} // namespace ZuvEvovado
