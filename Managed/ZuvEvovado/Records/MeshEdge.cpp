/*
 * Implements comparison, hashing and text for undirected mesh edges, and builds records that pair
 * an edge with its shared-group form. Vertex indices are mapped through the lookup first, and the
 * unordered comparison then runs on the group indices. The hash has to stay symmetric in the two
 * ends, because the record set relies on it to find equal edges.
 */
#include "Managed/ZuvEvovado/Records/MeshEdge.h"

#include <algorithm>

#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
namespace
{
std::string PairText(std::int32_t a, std::int32_t b)
{
    return std::string(kIndexListOpen) + std::to_string(a) + kIndexListSeparator + std::to_string(b) +
           kIndexListClose;
}

bool Holds(const SharedVertexGroup& group, std::int32_t index)
{
    const std::span<const std::int32_t> indices = group.Indices();
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}
} // namespace

// If the lookup maps 3 and 15 to group 1, and 7 and 12 to group 2, then (3, 7) and (12, 15) become
// (1, 2) and (2, 1) and compare equal.
bool MeshEdge::Equals(MeshEdge other, const SharedIndexMap& lookup) const
{
    const MeshEdge mine(lookup.At(first), lookup.At(second));
    return mine.Equals(MeshEdge(lookup.At(other.first), lookup.At(other.second)));
}

std::int32_t MeshEdge::GetHashCode() const
{
    // Ordering the ends first gives (3, 7) and (7, 3) the same hash, 22707 + 87 + 7 = 22801.
    // Unsigned arithmetic makes overflow wrap instead of being undefined.
    const auto low = static_cast<std::uint32_t>(std::min(first, second));
    const auto high = static_cast<std::uint32_t>(std::max(first, second));
    return static_cast<std::int32_t>(22707u + 29u * low + high);
}

bool MeshEdge::Contains(std::int32_t index, const GroupArray& groups) const
{
    const std::int32_t group = GroupIndexOf(groups, index);
    // Tested before the cast below, which would turn a negative result into a huge index.
    if (group < 0)
        RaiseIndexError("Index was outside the bounds of the array.");
    const SharedVertexGroup& holder = groups[static_cast<std::size_t>(group)];
    return Holds(holder, first) || Holds(holder, second);
}

std::string MeshEdge::ToText() const
{
    return PairText(first, second);
}

scripting::String* MeshEdge::ToString() const
{
    return scripting::StringNew(ToText().c_str());
}

std::string SharedEdgeRecord::ToText() const
{
    return PairText(m_SharedEdge.first, m_SharedEdge.second);
}

SharedEdgeRecord MakeSharedEdgeRecord(MeshEdge edge, const SharedIndexMap& lookup)
{
    // The shared edge goes first; both arguments have the same type, so swapping them would still
    // compile.
    return SharedEdgeRecord(MeshEdge(lookup.At(edge.first), lookup.At(edge.second)), edge);
}

SharedEdgeRecordSet GetSharedEdgeRecordSet(std::span<const MeshEdge> edges, const SharedIndexMap& lookup)
{
    SharedEdgeRecordSet set;
    set.reserve(edges.size());
    // Inserting a record whose shared edge is already present changes nothing, so the earliest
    // vertex edge stays.
    for (MeshEdge edge : edges)
        set.insert(MakeSharedEdgeRecord(edge, lookup));
    return set;
}
#define SCRIPTING_MEMBERS_DEFINE MeshEdge
#include "Managed/ZuvEvovado/Records/MeshEdge.members.inc"
} // namespace ZuvEvovado

SCRIPTING_VALUE_TYPE(ZuvEvovado::MeshEdge, ZuvEvovado::kZuvEvovadoNamespace, "MeshEdge", ZuvEvovado::kZuvEvovadoFileName)
{
    // Stored inside the mesh component's edge selection: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Records/MeshEdge.members.inc"
}
