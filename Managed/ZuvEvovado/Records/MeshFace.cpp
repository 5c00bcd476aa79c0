/*
 * Turns a face's triangle indexes into what editing and mesh building need: distinct indexes,
 * perimeter edges, quad corners, text and submeshes. Both caches come from one pair of free
 * functions run by `RefreshCaches`, so a step that replaces or reorders the indexes ends there,
 * while the shift to zero adjusts indexes and caches side by side. Quad detection reads the cached
 * perimeter, and `BuildSubmeshes` relies on it to sort faces into quad and triangle lists per
 * material. The index array sits behind a shared pointer that may be null; some methods treat null
 * as empty, others raise.
 */
#include "Managed/ZuvEvovado/Records/MeshFace.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
// Up to this many elements a linear scan beats hashing; faces are mostly a quad or a few triangles.
constexpr std::size_t kLinearLimit = 48;

// Gives null and empty arrays the same empty view, so callers can loop without a null test. The
// view borrows the array's storage and lasts only while that array lives and isn't resized.
std::span<const std::int32_t> Span(const IndexArray& array)
{
    if (array == nullptr)
        return {};
    return std::span<const std::int32_t>(*array);
}

// The second index of the first of edges 1 to 3 that starts at `from`.
bool SecondFollowing(std::span<const MeshEdge> edges, std::int32_t from, std::int32_t& second)
{
    // Edge 0 is left out because its two ends are already the first two corners. The caller must
    // have checked that there are four edges.
    for (std::size_t i = 1; i < 4; ++i)
        if (edges[i].first == from)
        {
            second = edges[i].second;
            return true;
        }
    return false;
}

// A submesh list per material, keyed in order of first use.
class MaterialLists
{
public:
    // The reference points into a vector that the next new material may reallocate, so use it
    // before calling `For` again.
    IndexList& For(MaterialId material)
    {
        // The size before the append is the position the new list will get. For a known material
        // `emplace` changes nothing and returns the stored position: materials 5, 7, 5 give
        // positions 0, 1, 0.
        const auto [found, added] = m_Positions.emplace(material, m_Lists.size());
        if (added)
            m_Lists.emplace_back(material, IndexList{});
        return m_Lists[found->second].second;
    }
    void AppendTo(std::vector<SubmeshRecord>& submeshes, MeshTopology topology)
    {
        // The index lists are moved out, so this is the last use of the object's contents.
        for (auto& [material, indexes] : m_Lists)
            submeshes.emplace_back(material, topology, std::move(indexes));
    }

private:
    std::vector<std::pair<MaterialId, IndexList>> m_Lists;
    std::unordered_map<MaterialId, std::size_t> m_Positions;
};
} // namespace

std::vector<std::int32_t> DistinctIndexesOf(std::span<const std::int32_t> indexes)
{
    std::vector<std::int32_t> distinct;
    distinct.reserve(indexes.size());
    if (indexes.size() <= kLinearLimit)
    {
        for (std::int32_t index : indexes)
            if (std::find(distinct.begin(), distinct.end(), index) == distinct.end())
                distinct.push_back(index);
        return distinct;
    }
    // The set only answers whether a value was seen; the order comes from `distinct`, so both
    // branches give the same result. Indexes 0, 1, 2, 2, 1, 3 become 0, 1, 2, 3.
    std::unordered_set<std::int32_t> seen;
    seen.reserve(indexes.size());
    for (std::int32_t index : indexes)
        if (seen.insert(index).second)
            distinct.push_back(index);
    return distinct;
}

std::vector<MeshEdge> PerimeterEdgesOf(std::span<const std::int32_t> indexes)
{
    // Each edge in first-insertion order with its use count; an edge used twice or more is interior.
    std::vector<MeshEdge> edges;
    std::vector<std::int32_t> uses;
    std::unordered_map<MeshEdge, std::size_t, MeshEdgeHash> positions;
    const bool linear = indexes.size() <= kLinearLimit;
    edges.reserve(indexes.size());
    uses.reserve(indexes.size());
    // Adds an edge with one use or counts another use of an equal edge. The first insertion's
    // direction is the one kept, and `uses[i]` always belongs to `edges[i]`, so both vectors must
    // grow together.
    auto insert = [&](MeshEdge edge)
    {
        if (linear)
        {
            for (std::size_t i = 0; i < edges.size(); ++i)
                if (edges[i] == edge)
                {
                    ++uses[i];
                    return;
                }
        }
        else
        {
            // As in `MaterialLists`, the current size is the slot the edge takes if it is new,
            // which is why both `push_back` calls follow without anything in between.
            const auto [found, added] = positions.emplace(edge, edges.size());
            if (!added)
            {
                ++uses[found->second];
                return;
            }
        }
        edges.push_back(edge);
        uses.push_back(1);
    };
    // Testing `i + 2` against the size skips a trailing partial triangle and avoids an unsigned
    // underflow on short lists: 8 indexes give two triangles, 2 give none.
    for (std::size_t i = 0; i + 2 < indexes.size(); i += 3)
    {
        insert(MeshEdge(indexes[i], indexes[i + 1]));
        insert(MeshEdge(indexes[i + 1], indexes[i + 2]));
        insert(MeshEdge(indexes[i + 2], indexes[i]));
    }
    std::vector<MeshEdge> perimeter;
    perimeter.reserve(edges.size());
    // For 0, 1, 2, 2, 1, 3 the edge between 1 and 2 has two uses and drops out, leaving 0-1, 2-0,
    // 1-3 and 3-2 in that order.
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (uses[i] == 1)
            perimeter.push_back(edges[i]);
    return perimeter;
}

MeshFace::MeshFace(IndexArray indexes, MaterialId material)
    : m_TriangleIndexes(std::move(indexes)), m_FaceMaterial(material)
{
    RefreshCaches();
}

MeshFace::MeshFace(IndexArray indexes, MaterialId material, const FaceUvSettings& uv,
                   std::int32_t smoothGroup, std::int32_t textureGroup, std::int32_t elementGroup,
                   bool manualUvs)
    : m_UvIsManual(manualUvs), m_ElementGroupId(elementGroup), m_TextureGroupId(textureGroup),
      m_TriangleIndexes(std::move(indexes)), m_SmoothGroup(smoothGroup), m_UvSettings(uv),
      m_FaceMaterial(material)
{
    RefreshCaches();
}

MeshFace MeshFace::CopyOf(const MeshFace& other)
{
    // The new list keeps later in-place edits, such as a shift or a reversal, from reaching the
    // other face.
    MeshFace face(std::make_shared<IndexList>(other.IndexesOrRaise()), other.m_FaceMaterial,
                  other.m_UvSettings, other.m_SmoothGroup, other.m_TextureGroupId, other.m_ElementGroupId,
                  other.m_UvIsManual);
    return face;
}

const IndexList& MeshFace::IndexesOrRaise() const
{
    // The raise must not return, since the next statement dereferences the pointer.
    if (m_TriangleIndexes == nullptr)
        RaiseMissingObject();
    return *m_TriangleIndexes;
}

void MeshFace::SetIndexes(IndexArray indexes)
{
    // The face shares the given array rather than copying it. Whoever else holds it sees in-place
    // edits made here, and edits made there don't refresh this face's caches.
    m_TriangleIndexes = std::move(indexes);
    RefreshCaches();
}

std::int32_t MeshFace::IndexAt(std::int32_t position) const
{
    const IndexList& indexes = IndexesOrRaise();
    if (position < 0 || static_cast<std::size_t>(position) >= indexes.size())
        RaiseIndexError("Index was outside the bounds of the array.");
    return indexes[static_cast<std::size_t>(position)];
}

// Not const, because a default-constructed face fills its caches here. The returned view points
// into the cache, so it must not be held across a call that refreshes it.
std::span<const std::int32_t> MeshFace::DistinctIndexes()
{
    if (!m_HasCaches)
        RefreshCaches();
    return m_DistinctIndexCache;
}

std::span<const MeshEdge> MeshFace::PerimeterEdges()
{
    if (!m_HasCaches)
        RefreshCaches();
    return m_PerimeterEdgeCache;
}

void MeshFace::CopyFrom(const MeshFace& other)
{
    // Copied before any other field is touched, so a raise for missing indexes leaves this face as
    // it was.
    m_TriangleIndexes = std::make_shared<IndexList>(other.IndexesOrRaise());
    m_SmoothGroup = other.m_SmoothGroup;
    // This is the defaulted assignment, which carries over each field, `localPivot` and
    // `localSize` included.
    m_UvSettings = other.m_UvSettings;
    m_FaceMaterial = other.m_FaceMaterial;
    m_UvIsManual = other.m_UvIsManual;
    m_ElementGroupId = other.m_ElementGroupId;
    RefreshCaches();
}

void MeshFace::RefreshCaches()
{
    const std::span<const std::int32_t> indexes = Span(m_TriangleIndexes);
    m_DistinctIndexCache = DistinctIndexesOf(indexes);
    m_PerimeterEdgeCache = PerimeterEdgesOf(indexes);
    // Set even when the caches come out empty, so that "computed and empty" isn't mistaken for
    // "not computed".
    m_HasCaches = true;
}

bool MeshFace::HasTriangles() const
{
    return Span(m_TriangleIndexes).size() > 2;
}

// Unlike the perimeter, this keeps shared edges: two triangles give six edges, with the common one
// listed once per triangle.
std::vector<MeshEdge> MeshFace::AllTriangleEdges() const
{
    const std::span<const std::int32_t> indexes = Span(m_TriangleIndexes);
    std::vector<MeshEdge> edges;
    edges.reserve(indexes.size());
    for (std::size_t i = 0; i + 2 < indexes.size(); i += 3)
    {
        edges.emplace_back(indexes[i], indexes[i + 1]);
        edges.emplace_back(indexes[i + 1], indexes[i + 2]);
        edges.emplace_back(indexes[i + 2], indexes[i]);
    }
    return edges;
}

void MeshFace::ShiftIndexes(std::int32_t amount)
{
    if (m_TriangleIndexes == nullptr)
        return;
    // The sum is done unsigned so that overflow wraps instead of being undefined. Code that needs
    // the distinct indexes or perimeter edges afterwards has to call `RefreshCaches`.
    for (std::int32_t& index : *m_TriangleIndexes)
        index =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(index) + static_cast<std::uint32_t>(amount));
}

std::int32_t MeshFace::SmallestIndex() const
{
    const IndexList& indexes = IndexesOrRaise();
    // `min_element` returns the end iterator for an empty range, which can't be dereferenced.
    if (indexes.empty())
        RaiseIndexError("Index was outside the bounds of the array.");
    return *std::min_element(indexes.begin(), indexes.end());
}

void MeshFace::ShiftIndexesToZero()
{
    // Read before the loop changes the values, and it raises for null or empty indexes before
    // anything is modified. Indexes 7, 8, 9 become 0, 1, 2.
    const std::int32_t smallest = SmallestIndex();
    // The caches must exist before the indexes move. Built afterwards, they would already be
    // shifted and the loops below would subtract a second time.
    if (!m_HasCaches)
        RefreshCaches();
    for (std::int32_t& index : *m_TriangleIndexes)
        index -= smallest;
    // Subtracting one amount everywhere keeps equal values equal and the order unchanged, so the
    // caches can be shifted without recomputing them.
    for (std::int32_t& index : m_DistinctIndexCache)
        index -= smallest;
    for (MeshEdge& edge : m_PerimeterEdgeCache)
        edge = edge - smallest;
}

void MeshFace::ReverseWinding()
{
    IndexList& indexes = const_cast<IndexList&>(IndexesOrRaise());
    // Reversing the whole list flips each triangle and also the triangle order: 0, 1, 2, 2, 1, 3
    // becomes 3, 1, 2, 2, 1, 0. The caches follow first-use order, so they are rebuilt.
    std::reverse(indexes.begin(), indexes.end());
    RefreshCaches();
}

bool MeshFace::ContainsTriangleOf(std::span<const std::int32_t> collection) const
{
    // Membership is all that counts: the three corners may lie anywhere in the collection, in any
    // order.
    auto holds = [&](std::int32_t index)
    { return std::find(collection.begin(), collection.end(), index) != collection.end(); };
    const std::span<const std::int32_t> indexes = Span(m_TriangleIndexes);
    for (std::size_t i = 0; i + 2 < indexes.size(); i += 3)
        if (holds(indexes[i]) && holds(indexes[i + 1]) && holds(indexes[i + 2]))
            return true;
    return false;
}

bool MeshFace::TryGetQuad(QuadCorners& quad)
{
    if (Span(m_TriangleIndexes).size() != 6)
        return false;
    const std::span<const MeshEdge> edges = PerimeterEdges();
    // Also guards `SecondFollowing`, which reads edges 1 to 3 without a size test.
    if (edges.size() != 4)
        return false;
    QuadCorners corners{edges[0].first, edges[0].second, -1, -1};
    // The chain must run through two more corners and close on the first.
    std::int32_t closing = 0;
    // With perimeter 0-1, 2-0, 1-3, 3-2 the corners start as 0, 1; 1 leads to 3, 3 to 2, and 2
    // back to 0, so the quad is 0, 1, 3, 2.
    if (!SecondFollowing(edges, corners[1], corners[2]) || !SecondFollowing(edges, corners[2], corners[3]) ||
        !SecondFollowing(edges, corners[3], closing) || closing != corners[0])
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j)
            if (corners[i] == corners[j])
                return false;
    // Written only on success; on failure the caller's value is untouched.
    quad = corners;
    return true;
}

std::vector<std::int32_t> MeshFace::ToQuad()
{
    QuadCorners quad{};
    if (!TryGetQuad(quad))
        return {};
    return std::vector<std::int32_t>(quad.begin(), quad.end());
}

MeshTopology MeshFace::GetIndexesForTopology(IndexList& indexes)
{
    QuadCorners quad{};
    if (TryGetQuad(quad))
    {
        indexes.assign(quad.begin(), quad.end());
        return MeshTopology::Quads;
    }
    // Null indexes are simply "not a quad" above and raise here.
    indexes = IndexesOrRaise();
    return MeshTopology::Triangles;
}

std::string MeshFace::ToText() const
{
    const std::span<const std::int32_t> indexes = Span(m_TriangleIndexes);
    // Checked first so that the loop can read three indexes per step. Null or empty indexes pass
    // and give an empty text.
    if (indexes.size() % 3 != 0)
        return kNotTrianglesText;
    std::string text;
    for (std::size_t i = 0; i < indexes.size(); i += 3)
    {
        if (i != 0)
            text += kIndexListSeparator;
        text += kIndexListOpen;
        text += std::to_string(indexes[i]) + kIndexListSeparator + std::to_string(indexes[i + 1]) +
                kIndexListSeparator + std::to_string(indexes[i + 2]);
        text += kIndexListClose;
    }
    return text;
}

scripting::String* MeshFace::ToString() const
{
    return scripting::StringNew(ToText().c_str());
}

IndexList AllIndexes(std::span<const MeshFace> faces)
{
    IndexList all;
    // Six per face is only a starting capacity; larger faces make the list grow.
    all.reserve(faces.size() * 6);
    for (const MeshFace& face : faces)
    {
        const std::span<const std::int32_t> indexes = Span(face.Indexes());
        all.insert(all.end(), indexes.begin(), indexes.end());
    }
    return all;
}

std::int32_t BuildSubmeshes(std::span<MeshFace> faces, std::vector<SubmeshRecord>& submeshes,
                            MeshTopology preferred, MaterialId defaultMaterial)
{
    if (preferred != MeshTopology::Triangles && preferred != MeshTopology::Quads)
        scripting::Raise(scripting::ExceptionNew(scripting::NotImplementedException::ManagedClass(),
                                                 kUnsupportedTopologyMessage));
    const bool quads = preferred == MeshTopology::Quads;
    // Separate lists per topology mean a material used by both quads and triangles gets two
    // submeshes.
    MaterialLists quadLists;
    MaterialLists triangleLists;
    for (MeshFace& face : faces)
    {
        const std::span<const std::int32_t> indexes = Span(face.Indexes());
        if (indexes.empty())
            continue;
        const MaterialId material =
            face.FaceMaterial() != kNoMaterial ? face.FaceMaterial() : defaultMaterial;
        QuadCorners quad{};
        // `TryGetQuad` may fill the face's caches but leaves its index array alone, so `indexes`
        // stays valid for the triangle path below.
        if (quads && face.TryGetQuad(quad))
        {
            IndexList& list = quadLists.For(material);
            list.insert(list.end(), quad.begin(), quad.end());
            continue;
        }
        IndexList& list = triangleLists.For(material);
        list.insert(list.end(), indexes.begin(), indexes.end());
    }
    // Quad faces with materials 5 and 7 and a triangle face with 5 give three submeshes: quads 5,
    // quads 7, triangles 5.
    submeshes.clear();
    quadLists.AppendTo(submeshes, MeshTopology::Quads);
    triangleLists.AppendTo(submeshes, MeshTopology::Triangles);
    return static_cast<std::int32_t>(submeshes.size());
}
} // namespace ZuvEvovado
