// The half-edge rings of an editable mesh's faces and the adjacency queries over them.

#include "Managed/ZuvEvovado/Topology/HalfEdge.h"

#include <algorithm>
#include <utility>

#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Topology/FlatTables.h"

namespace ZuvEvovado
{
namespace
{
// Vertex to shared group: the caller's map, or one built from the groups (the first group holding a
// vertex wins). Groups over compact vertex numbers get a plain array; others, with numbers far
// beyond their count, a hash map, so odd numbers cannot force a large allocation.
class CommonIndexLookup
{
public:
    // A given map is used as it is; otherwise one of two stores is filled. The array maps vertex
    // number to group number, with -1 for a number no group holds. The hash map path points
    // m_Given at this object's own m_Built, so the object must stay where it was built: a copy
    // would still read the first one's map.
    CommonIndexLookup(const GroupArray& groups, const SharedIndexMap* given) : m_Given(given)
    {
        if (m_Given != nullptr)
            return;
        std::size_t total = 0;
        // With no vertices at all highest stays -1, the array gets size 0 and each later lookup
        // raises.
        std::int32_t lowest = 0, highest = -1;
        for (const SharedVertexGroup& group : groups)
            for (std::int32_t vertex : group.Indices())
            {
                ++total;
                lowest = std::min(lowest, vertex);
                highest = std::max(highest, vertex);
            }
        // The array may have four slots per listed vertex plus 1024. With 100 listed vertices the
        // highest number may be 1423; a vertex 1424 sends the whole lookup to the hash map, and so
        // does a negative number, which cannot index an array.
        if (lowest >= 0 && static_cast<std::size_t>(highest) + 1 <= total * 4 + 1024)
        {
            m_Dense.assign(static_cast<std::size_t>(highest) + 1, -1);
            for (std::size_t g = 0; g < groups.size(); ++g)
                for (std::int32_t vertex : groups[g].Indices())
                    if (m_Dense[static_cast<std::size_t>(vertex)] < 0)
                        m_Dense[static_cast<std::size_t>(vertex)] = static_cast<std::int32_t>(g);
            m_UseDense = true;
            return;
        }
        m_Built = BuildSharedIndexMap(groups);
        m_Given = &m_Built;
    }
    std::int32_t At(std::int32_t vertex) const
    {
        if (!m_UseDense)
            return m_Given->At(vertex);
        // The sign is tested before the cast, which would turn a negative number into a huge
        // index. A slot still at -1 is a gap between the held numbers.
        if (vertex < 0 || static_cast<std::size_t>(vertex) >= m_Dense.size() ||
            m_Dense[static_cast<std::size_t>(vertex)] < 0)
            RaiseMissingKey();
        return m_Dense[static_cast<std::size_t>(vertex)];
    }

private:
    const SharedIndexMap* m_Given;
    SharedIndexMap m_Built;
    std::vector<std::int32_t> m_Dense;
    bool m_UseDense = false;
};
} // namespace

// A null m_Current means the walk has not begun, so the first call follows no link. On a ring of
// three, calls one to three answer true and the fourth, back at the start, answers false. A
// missing link also leaves m_Current null, so a further call begins again.
bool HalfEdgeRingIterator::MoveNext()
{
    if (m_Current == nullptr)
    {
        m_Current = m_Start;
        return m_Start != nullptr;
    }
    m_Current = m_Current->nextInRing;
    return m_Current != nullptr && m_Current != m_Start;
}

// Local and Common read through here, and with them equality, hashing and the edge queries, so a
// half-edge without a record raises before its empty optional is read.
const SharedEdgeRecord& HalfEdge::Record() const
{
    if (!edgeIndices.has_value())
        RaiseMissingObject();
    return *edgeIndices;
}

bool HalfEdge::Equals(const HalfEdge* other) const
{
    if (other == nullptr)
        return false;
    return Local().Equals(other->Local());
}

bool HalfEdge::Equals(MeshEdge edge) const
{
    return Local().Equals(edge);
}

std::int32_t HalfEdge::GetHashCode() const
{
    return Local().GetHashCode();
}

std::int32_t HalfEdge::RingLength(const HalfEdge* start)
{
    if (start == nullptr)
        RaiseMissingObject();
    // A second walker at twice the pace catches up with the first only on a loop that leaves the
    // start out, which would otherwise never end.
    std::int32_t steps = 0;
    const HalfEdge* walker = start;
    const HalfEdge* fast = start;
    for (;;)
    {
        walker = walker->nextInRing;
        ++steps;
        // This test comes before the chase below: on a closed ring of n the walkers first meet
        // after n steps, exactly when this one is back at the start and returns. A missing link
        // ends the count too, so a start without a next has length 1.
        if (walker == nullptr || walker == start)
            return steps;
        for (int i = 0; i < 2 && fast != nullptr; ++i)
            fast = fast->nextInRing;
        if (fast == walker)
            RaiseIndexError(kBrokenRingMessage);
    }
}

std::string HalfEdge::ToText() const
{
    const SharedEdgeRecord& record = Record();
    if (ownerFace == nullptr)
        RaiseMissingObject();
    std::string text = record.m_SharedEdge.ToText();
    text += ' ';
    text += record.m_VertexEdge.ToText();
    text += ' ';
    text += twin != nullptr ? twin->Record().ToText() : std::string(kNoTwinText);
    text += ' ';
    text += ownerFace->ToText();
    return text;
}

HalfEdge* HalfEdgeList::Make()
{
    // m_UsedInLast counts within the newest block only. It starts at 0, so the empty test is what
    // opens the first block; the 1025th call opens the second.
    if (m_Blocks.empty() || m_UsedInLast == kBlockEdges)
    {
        m_Blocks.push_back(std::make_unique<HalfEdge[]>(kBlockEdges));
        m_UsedInLast = 0;
    }
    return &m_Blocks.back()[m_UsedInLast++];
}

// Left edges 0-1, 1-2, 2-0 and right edges 2-1, 1-3, 3-2 share 1-2. The border is then 0-1, 2-0,
// 1-3, 3-2, and following it from 0-1 through 1-3 and 3-2 gives the quad 0, 1, 3, 2.
std::optional<QuadCorners> HalfEdges::QuadFromTrianglePair(const HalfEdge* left, const HalfEdge* right)
{
    if (left == nullptr || right == nullptr)
        RaiseMissingObject();
    if (HalfEdge::RingLength(left) != 3 || HalfEdge::RingLength(right) != 3)
        return std::nullopt;
    const HalfEdge* six[6] = {left,  left->nextInRing,  left->nextInRing->nextInRing,
                              right, right->nextInRing, right->nextInRing->nextInRing};
    for (const HalfEdge* edge : six)
        if (edge == nullptr)
            return std::nullopt;
    bool marked[6] = {};
    int pairs = 0;
    // Common edges are compared because the triangles may use different vertices at the same
    // corner. Two triangles over the same three groups give three pairs and are refused.
    for (int k = 0; k < 3; ++k)
        for (int l = 3; l < 6; ++l)
            if (six[k]->Common().Equals(six[l]->Common()))
            {
                marked[k] = marked[l] = true;
                ++pairs;
                break;
            }
    if (pairs != 1)
        return std::nullopt;
    std::vector<const HalfEdge*> border;
    for (int i = 0; i < 6; ++i)
        if (!marked[i])
            border.push_back(six[i]);
    if (border.size() != 4)
        return std::nullopt;
    QuadCorners quad{border[0]->Local().first, border[0]->Local().second, 0, 0};
    const HalfEdge* third = nullptr;
    // Edges are joined by common index while the corners are taken as local vertices. Only an edge
    // that begins at the joint fits, so two triangles running along their shared edge in the same
    // direction find no third edge and give no quad.
    for (std::size_t i = 1; i < 4 && third == nullptr; ++i)
        if (border[i]->Common().first == border[0]->Common().second)
            third = border[i];
    if (third == nullptr)
        return std::nullopt;
    quad[2] = third->Local().second;
    const HalfEdge* fourth = nullptr;
    for (std::size_t i = 1; i < 4 && fourth == nullptr; ++i)
        if (border[i]->Common().first == third->Common().second)
            fourth = border[i];
    if (fourth == nullptr)
        return std::nullopt;
    quad[3] = fourth->Local().second;
    return quad;
}

HalfEdge* HalfEdges::NeighbourSharingIndex(const HalfEdge* edge, std::int32_t commonIndex)
{
    if (edge == nullptr || edge->nextInRing == nullptr || edge->previousInRing == nullptr)
        RaiseMissingObject();
    // On a triangle 0-1, 1-2, 2-0 asked from 0-1, index 1 gives the next edge and index 0 the
    // previous; index 2 lies on both and gives the next.
    if (edge->nextInRing->Common().Contains(commonIndex))
        return edge->nextInRing;
    if (edge->previousInRing->Common().Contains(commonIndex))
        return edge->previousInRing;
    return nullptr;
}

std::vector<MeshEdge>& HalfEdges::ChainEdges(std::vector<MeshEdge>& edges)
{
    for (std::size_t i = 1; i < edges.size(); ++i)
    {
        // The scan does not stop at a match, so the last edge touching the joint ends up at i;
        // without a match the order stays. From 0-1, 2-0, 1-2 the joint 1 swaps the last two,
        // giving 0-1, 1-2, 2-0.
        const std::int32_t joint = edges[i - 1].second;
        for (std::size_t j = i + 1; j < edges.size(); ++j)
            if (edges[j].first == joint || edges[j].second == joint)
                std::swap(edges[i], edges[j]);
    }
    return edges;
}

std::vector<MeshEdge> HalfEdges::ChainEdges(MeshFace& face)
{
    const std::span<const MeshEdge> perimeter = face.PerimeterEdges();
    std::vector<MeshEdge> edges(perimeter.begin(), perimeter.end());
    ChainEdges(edges);
    return edges;
}

HalfEdgesByCommonIndex HalfEdges::EdgesByCommonIndex(std::span<HalfEdge* const> edges)
{
    HalfEdgesByCommonIndex byIndex;
    for (HalfEdge* edge : edges)
    {
        if (edge == nullptr)
            RaiseMissingObject();
        // An edge with both ends in one group is listed twice under that index.
        const MeshEdge common = edge->Common();
        byIndex[common.first].push_back(edge);
        byIndex[common.second].push_back(edge);
    }
    return byIndex;
}

std::optional<std::vector<std::int32_t>>
HalfEdges::OrderCommonIndicesAlongEdges(std::span<HalfEdge* const> edges,
                                        const std::unordered_set<std::int32_t>& commonIndices)
{
    std::vector<MeshEdge> inside;
    for (const HalfEdge* edge : edges)
    {
        if (edge == nullptr)
            RaiseMissingObject();
        const MeshEdge common = edge->Common();
        if (commonIndices.count(common.first) != 0 && commonIndices.count(common.second) != 0)
            inside.push_back(common);
    }
    // A closed loop has as many edges as corners, while an open chain over three indexes has two
    // edges and is refused. A half-edge and its twin count separately, so passing both sides of a
    // loop fails as well.
    if (inside.size() != commonIndices.size())
        return std::nullopt;
    ChainEdges(inside);
    std::vector<std::int32_t> order;
    order.reserve(inside.size());
    for (MeshEdge edge : inside)
        order.push_back(edge.first);
    return order;
}

HalfEdgeList HalfEdges::BuildHalfEdges(const GroupArray& groups, std::span<MeshFace* const> faces,
                                       bool onePerFace, const SharedIndexMap* lookup)
{
    const CommonIndexLookup common(groups, lookup);
    HalfEdgeList result;
    FaceAddressSet visited(faces.size());
    // A closed surface has about two edges per face, each stored once; the table grows past that.
    EdgeToHalfEdge firstOnEdge(faces.size() * 2);
    result.Reserve(onePerFace ? faces.size() : faces.size() * 4);
    std::vector<MeshEdge> edges;
    for (MeshFace* face : faces)
    {
        if (face == nullptr)
            RaiseMissingObject();
        // Repeats are told by address; a second ring for the same face would pair with the first
        // as if it were a neighbour.
        if (!visited.Insert(face))
            continue;
        const std::span<const MeshEdge> perimeter = face->PerimeterEdges();
        edges.assign(perimeter.begin(), perimeter.end());
        ChainEdges(edges);
        HalfEdge* first = nullptr;
        HalfEdge* previous = nullptr;
        for (std::size_t i = 0; i < edges.size(); ++i)
        {
            const MeshEdge local = edges[i];
            const MeshEdge shared(common.At(local.first), common.At(local.second));
            HalfEdge* edge = result.Make();
            edge->edgeIndices.emplace(shared, local);
            edge->ownerFace = face;
            if (previous != nullptr)
            {
                edge->previousInRing = previous;
                previous->nextInRing = edge;
            }
            else
                first = edge;
            // The last edge closes the ring both ways. For a single edge, first is the edge
            // itself, so it becomes its own next and previous.
            if (i + 1 == edges.size())
            {
                edge->nextInRing = first;
                first->previousInRing = edge;
            }
            // Only faces passed in take part, so an edge on the rim of a selection has no twin
            // even where the mesh goes on.
            if (HalfEdge* earlier = firstOnEdge.FindOrAdd(shared, edge))
            {
                earlier->twin = edge;
                edge->twin = earlier;
            }
            // Every half-edge is made and linked even with onePerFace; only the listing is
            // shortened, and the others are reached along the ring.
            if (!onePerFace || i == 0)
                result.List(edge);
            previous = edge;
        }
    }
    // The half-edges sit in heap blocks, so moving the list out leaves the ring and twin pointers
    // valid.
    return result;
}

HalfEdgeList HalfEdges::BuildHalfEdges(EditableMesh& mesh, std::span<MeshFace* const> faces, bool onePerFace,
                                       const SharedIndexMap* lookup)
{
    return BuildHalfEdges(mesh.SharedVertices(), faces, onePerFace, lookup);
}

HalfEdgeList HalfEdges::BuildHalfEdges(EditableMesh& mesh, bool onePerFace)
{
    std::vector<MeshFace*> faces;
    // The half-edges keep these addresses as ownerFace, so the mesh's faces must not move while
    // the list is in use.
    for (MeshFace& face : mesh.Faces())
        faces.push_back(&face);
    return BuildHalfEdges(mesh.SharedVertices(), faces, onePerFace, nullptr);
}
} // namespace ZuvEvovado
