/*
 * Builds, queries and edits arrays of vertex groups, in which a group is known only by its
 * position in the array. Queries either scan the groups directly or go through a SharedIndexMap
 * built from them, which is a snapshot and goes stale once the groups are edited. Edits give a
 * group a new index array, or assemble a new group array and move it over the caller's, so group
 * numbers taken before an edit may not fit afterwards. Bad positions, missing arrays and missing
 * keys end in the Raise functions, not in return codes.
 */
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"

#include <algorithm>
#include <unordered_set>

#include "Managed/ZuvEvovado/Records/RoundedPositionKey.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"

namespace ZuvEvovado
{
namespace
{
constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";

const SharedVertexGroup& GroupAt(const GroupArray& groups, std::int32_t group)
{
    // The sign is tested before the cast, so the -1 that GroupIndexOf gives for an ungrouped
    // vertex is refused here as an index error.
    if (group < 0 || static_cast<std::size_t>(group) >= groups.size())
        RaiseIndexError(kIndexMessage);
    return groups[static_cast<std::size_t>(group)];
}

// The reference points into the vector, so it must not be kept across a call that adds, drops or
// reassigns groups. SetCoincident fetches it only after AddToGroup has run.
SharedVertexGroup& GroupAt(GroupArray& groups, std::int32_t group)
{
    if (group < 0 || static_cast<std::size_t>(group) >= groups.size())
        RaiseIndexError(kIndexMessage);
    return groups[static_cast<std::size_t>(group)];
}

// Raises for a group without an array, where IsEmpty and Indices treat the same group as empty.
// The result refers to the shared list itself and lasts only as long as some holder keeps that
// array.
const IndexList& IndicesOf(const SharedVertexGroup& group)
{
    if (group.GetArray() == nullptr)
        RaiseMissingObject();
    return *group.GetArray();
}

// Groups touched by the vertices, in first-met order, through the lookup.
IndexList TouchedGroups(const SharedIndexMap& lookup, std::span<const std::int32_t> vertices)
{
    IndexList touched;
    std::unordered_set<std::int32_t> seen;
    for (std::int32_t vertex : vertices)
    {
        // A vertex the lookup lacks raises here. With groups {0, 1} and {2}, the vertices 2, 0, 1
        // give the groups 1, 0: vertex 1 meets group 0 a second time and the set rejects it.
        const std::int32_t group = lookup.At(vertex);
        if (seen.insert(group).second)
            touched.push_back(group);
    }
    return touched;
}

// Mixes the three rounded components into one value for the open-addressed table in
// GroupByPosition. Equal triples hash alike, which the probing there depends on.
struct QuantizedPositionHash
{
    std::size_t operator()(QuantizedPosition q) const
    {
        // Going through the 32-bit unsigned type keeps a negative component from being
        // sign-extended into the upper half of the 64-bit value.
        const std::uint64_t a = static_cast<std::uint32_t>(q.x);
        const std::uint64_t b = static_cast<std::uint32_t>(q.y);
        const std::uint64_t c = static_cast<std::uint32_t>(q.z);
        std::uint64_t h = a * 0x9E3779B97F4A7C15ull;
        h ^= (b + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
        h ^= (c * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2));
        // The caller keeps only the low bits of the hash, so the high bits are folded down into
        // them.
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};
} // namespace

IndexArray MakeIndexArray(std::span<const std::int32_t> indices)
{
    return std::make_shared<IndexList>(indices.begin(), indices.end());
}

// Leaves value untouched when the key is absent, so the caller must look at the result before
// using it.
bool SharedIndexMap::TryGet(std::int32_t key, std::int32_t& value) const
{
    const auto found = m_Positions.find(key);
    if (found == m_Positions.end())
        return false;
    value = m_Entries[found->second].second;
    return true;
}

std::int32_t SharedIndexMap::At(std::int32_t key) const
{
    std::int32_t value = 0;
    if (!TryGet(key, value))
        RaiseMissingKey();
    return value;
}

void SharedIndexMap::Add(std::int32_t key, std::int32_t value)
{
    // The size is read before the entry is appended, so it is the very position the new entry
    // takes. Entries are never erased or reordered, which keeps the stored positions valid.
    if (m_Positions.emplace(key, m_Entries.size()).second)
        m_Entries.emplace_back(key, value);
}

void SharedIndexMap::Set(std::int32_t key, std::int32_t value)
{
    const auto [position, added] = m_Positions.emplace(key, m_Entries.size());
    if (added)
        m_Entries.emplace_back(key, value);
    else
        m_Entries[position->second].second = value;
}

SharedVertexGroup SharedVertexGroup::Copy(const SharedVertexGroup& other)
{
    return SharedVertexGroup(MakeIndexArray(IndicesOf(other)));
}

std::int32_t SharedVertexGroup::Get(std::int32_t position) const
{
    const IndexList& indices = IndicesOf(*this);
    if (position < 0 || static_cast<std::size_t>(position) >= indices.size())
        RaiseIndexError(kIndexMessage);
    return indices[static_cast<std::size_t>(position)];
}

// Writes into the array in place, so every other holder of the same array sees the new value,
// unlike the editing functions that replace the array.
void SharedVertexGroup::Set(std::int32_t position, std::int32_t value)
{
    if (m_Indices == nullptr)
        RaiseMissingObject();
    if (position < 0 || static_cast<std::size_t>(position) >= m_Indices->size())
        RaiseIndexError(kIndexMessage);
    (*m_Indices)[static_cast<std::size_t>(position)] = value;
}

std::int32_t SharedVertexGroup::Count() const
{
    return static_cast<std::int32_t>(IndicesOf(*this).size());
}

// Returns a copy, which the caller may change without touching the group.
IndexList SharedVertexGroup::ToList() const
{
    return IndicesOf(*this);
}

// The span does not own the indices: it dangles once the group's array is replaced and no other
// holder keeps the old one.
std::span<const std::int32_t> SharedVertexGroup::Indices() const
{
    if (m_Indices == nullptr)
        return {};
    return std::span<const std::int32_t>(*m_Indices);
}

SharedVertexGroup Wrap(IndexArray indices)
{
    return SharedVertexGroup(std::move(indices));
}

IndexArray GetIndexArray(const SharedVertexGroup& group)
{
    return group.GetArray();
}

std::vector<IndexArray> ToArrays(const GroupArray& groups)
{
    std::vector<IndexArray> arrays;
    arrays.reserve(groups.size());
    for (const SharedVertexGroup& group : groups)
        arrays.push_back(group.GetArray());
    return arrays;
}

// The new groups share the given arrays, whereas FromIndexLists copies each list.
GroupArray FromArrays(const std::vector<IndexArray>& arrays)
{
    GroupArray groups;
    groups.reserve(arrays.size());
    for (const IndexArray& array : arrays)
        groups.push_back(Wrap(array));
    return groups;
}

GroupArray FromIndexLists(const std::vector<IndexList>& lists)
{
    GroupArray groups;
    groups.reserve(lists.size());
    for (const IndexList& list : lists)
        groups.emplace_back(std::make_shared<IndexList>(list));
    return groups;
}

GroupArray FromLookup(std::span<const IndexPair> pairs)
{
    std::vector<IndexList> lists;
    std::unordered_map<std::int32_t, std::size_t> listOfGroup;
    for (const auto& [vertex, group] : pairs)
    {
        // A negative value is not entered in listOfGroup, so two vertices with -1 never join. The
        // pairs (0, 5), (1, -1), (2, 5) give {0, 2} and {1}.
        if (group < 0)
        {
            lists.push_back(IndexList{vertex});
            continue;
        }
        const auto [found, added] = listOfGroup.emplace(group, lists.size());
        if (added)
            lists.push_back(IndexList{vertex});
        else
            lists[found->second].push_back(vertex);
    }
    GroupArray groups;
    groups.reserve(lists.size());
    for (IndexList& list : lists)
        groups.emplace_back(std::make_shared<IndexList>(std::move(list)));
    return groups;
}

// Add ignores a key it already has, so a vertex listed in several groups maps to the first, the
// same answer GroupIndexOf gives by scanning.
SharedIndexMap BuildSharedIndexMap(const GroupArray& groups)
{
    SharedIndexMap lookup;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::int32_t vertex : IndicesOf(groups[g]))
            lookup.Add(vertex, static_cast<std::int32_t>(g));
    return lookup;
}

std::int32_t GroupIndexOf(const GroupArray& groups, std::int32_t vertex)
{
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        const IndexList& indices = IndicesOf(groups[g]);
        if (std::find(indices.begin(), indices.end(), vertex) != indices.end())
            return static_cast<std::int32_t>(g);
    }
    return -1;
}

IndexList GetGroupIndexes(const SharedIndexMap& lookup, std::span<const std::int32_t> vertices)
{
    return TouchedGroups(lookup, vertices);
}

IndexList GetGroupIndexes(const GroupArray& groups, std::span<const std::int32_t> vertices)
{
    return TouchedGroups(BuildSharedIndexMap(groups), vertices);
}

IndexList GetAllIndexesInGroups(const GroupArray& groups, std::span<const std::int32_t> vertices)
{
    return GetAllIndexesInGroups(groups, BuildSharedIndexMap(groups), vertices);
}

// The lookup must describe these same groups. A stale group number past the end, or a negative
// one, raises in GroupAt.
IndexList GetAllIndexesInGroups(const GroupArray& groups, const SharedIndexMap& lookup,
                                std::span<const std::int32_t> vertices)
{
    IndexList all;
    for (std::int32_t group : TouchedGroups(lookup, vertices))
    {
        const IndexList& indices = IndicesOf(GroupAt(groups, group));
        all.insert(all.end(), indices.begin(), indices.end());
    }
    return all;
}

IndexList GetFirstIndexPerGroup(const GroupArray& groups, std::span<const std::int32_t> vertices)
{
    IndexList first;
    // A touched group comes from the lookup just built, so it lists at least one vertex and
    // position 0 exists.
    for (std::int32_t group : TouchedGroups(BuildSharedIndexMap(groups), vertices))
        first.push_back(GroupAt(groups, group).Get(0));
    return first;
}

GroupArray GroupByPosition(std::span<const RazezAraruz::Vector3> positions)
{
    // Keys are equal exactly when their rounded components are, and the key hashes those, so the
    // rounded triple is the key itself. Rounding first also raises for a position that cannot be
    // rounded even when no other key would be compared with it (before anything is allocated for
    // the groups).
    //
    // One pass numbers the keys in first-met order through an open-addressed table (a power of two
    // at least twice the positions, so probes stay short and it never fills); a second gives each
    // group an index list of its exact size.
    const std::size_t count = positions.size();
    std::vector<QuantizedPosition> keys(count);
    for (std::size_t i = 0; i < count; ++i)
        keys[i] = RoundedPositionKey{positions[i]}.Quantized();
    // Eight positions still fit the initial 16 slots, while nine need 18 and get 32. The power of
    // two lets the mask capacity - 1 stand in for a modulo.
    std::size_t capacity = 16;
    while (capacity < 2 * count)
        capacity *= 2;
    struct Slot
    {
        QuantizedPosition key;
        std::int32_t group; // -1: empty
    };
    std::vector<Slot> slots(capacity, Slot{{0, 0, 0}, -1});
    std::vector<std::int32_t> groupOf(count);
    std::vector<std::int32_t> sizes;
    const QuantizedPositionHash hash;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::size_t at = hash(keys[i]) & (capacity - 1);
        // Probing moves one slot at a time and wraps at the end. It stops at the same key or at an
        // empty slot, and an empty slot always exists because at most half are used.
        while (slots[at].group >= 0 && !(slots[at].key == keys[i]))
            at = (at + 1) & (capacity - 1);
        if (slots[at].group < 0)
        {
            slots[at] = Slot{keys[i], static_cast<std::int32_t>(sizes.size())};
            sizes.push_back(0);
        }
        groupOf[i] = slots[at].group;
        ++sizes[static_cast<std::size_t>(slots[at].group)];
    }
    // The lists live in one shared block; each group's array shares its ownership (an edit replaces
    // a group's array rather than resizing it, so a list never moves under its group).
    auto lists = std::make_shared<std::vector<IndexList>>(sizes.size());
    for (std::size_t g = 0; g < sizes.size(); ++g)
        (*lists)[g].reserve(static_cast<std::size_t>(sizes[g]));
    // Positions are visited in ascending order, so each group's indices come out sorted.
    for (std::size_t i = 0; i < count; ++i)
        (*lists)[static_cast<std::size_t>(groupOf[i])].push_back(static_cast<std::int32_t>(i));
    GroupArray groups;
    groups.reserve(sizes.size());
    for (IndexList& list : *lists)
        groups.emplace_back(IndexArray(lists, &list));
    return groups;
}

// Groups {0, 1}, {2, 3}, {4} with the indexes 1 and 4 become {2, 3}, {0, 1, 4}, and the result is
// 1. With fewer than two indexes the groups stay as they are.
std::int32_t MergeIntoGroup(GroupArray& groups, std::span<const std::int32_t> indexes)
{
    if (indexes.size() < 2)
        return -1;
    IndexList merged;
    std::vector<bool> consumed(groups.size(), false);
    for (std::int32_t vertex : indexes)
    {
        const std::int32_t group = GroupIndexOf(groups, vertex);
        if (group < 0)
        {
            merged.push_back(vertex);
            continue;
        }
        // Several indexes may lie in one group, whose list must be taken over only once.
        if (consumed[static_cast<std::size_t>(group)])
            continue;
        const IndexList& indices = IndicesOf(groups[static_cast<std::size_t>(group)]);
        merged.insert(merged.end(), indices.begin(), indices.end());
        consumed[static_cast<std::size_t>(group)] = true;
    }
    GroupArray result;
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (!consumed[g])
            result.push_back(groups[g]);
    result.emplace_back(std::make_shared<IndexList>(std::move(merged)));
    groups = std::move(result);
    return static_cast<std::int32_t>(groups.size() - 1);
}

void SetCoincident(GroupArray& groups, std::int32_t a, std::int32_t b)
{
    // Both group numbers are looked up before b is added, since afterwards a scan for b could find
    // a's group instead. Adding to a group or appending one leaves groupOfB valid.
    const std::int32_t groupOfA = GroupIndexOf(groups, a);
    const std::int32_t groupOfB = GroupIndexOf(groups, b);
    AddToGroup(groups, groupOfA, b);
    SharedVertexGroup& from = GroupAt(groups, groupOfB);
    const IndexList& indices = IndicesOf(from);
    // When a and b already share a group, b is now in it twice and the first occurrence goes: {1,
    // 2, 3} with a = 1 and b = 2 becomes {1, 2, 3, 2} and then {1, 3, 2}.
    const auto found = std::find(indices.begin(), indices.end(), b);
    if (found == indices.end())
        RaiseIndexError(kIndexMessage);
    IndexList without(indices.begin(), found);
    without.insert(without.end(), found + 1, indices.end());
    from.ReplaceArray(std::make_shared<IndexList>(std::move(without)));
    RemoveEmpty(groups);
}

std::int32_t AddToGroup(GroupArray& groups, std::int32_t group, std::int32_t vertex)
{
    const std::int32_t single[] = {vertex};
    return AddRangeToGroup(groups, group, MakeIndexArray(single));
}

std::int32_t AddRangeToGroup(GroupArray& groups, std::int32_t group, IndexArray indices)
{
    if (indices == nullptr)
        RaiseMissingObject();
    if (group < 0)
    {
        GroupArray longer = groups;
        // The new group keeps the given array itself, while an existing group gets a freshly
        // joined list.
        longer.push_back(Wrap(std::move(indices)));
        groups = std::move(longer);
        return static_cast<std::int32_t>(groups.size() - 1);
    }
    SharedVertexGroup& target = GroupAt(groups, group);
    const IndexList& old = IndicesOf(target);
    auto joined = std::make_shared<IndexList>(old);
    joined->insert(joined->end(), indices->begin(), indices->end());
    target.ReplaceArray(std::move(joined));
    return group;
}

void RemoveValues(GroupArray& groups, std::span<const std::int32_t> values)
{
    for (SharedVertexGroup& group : groups)
    {
        if (group.GetArray() == nullptr)
            RaiseMissingObject();
        for (std::int32_t value : values)
        {
            // The array is read again for each value, because the previous round may have replaced
            // it. Only one occurrence goes per value: {4, 7, 4} without 4 is {7, 4}.
            const IndexList& indices = *group.GetArray();
            const auto found = std::find(indices.begin(), indices.end(), value);
            if (found == indices.end())
                continue;
            IndexList without(indices.begin(), found);
            without.insert(without.end(), found + 1, indices.end());
            group.ReplaceArray(std::make_shared<IndexList>(std::move(without)));
        }
    }
    RemoveEmpty(groups);
}

void RemoveAndShift(GroupArray& groups, std::span<const std::int32_t> removed)
{
    SharedIndexMap lookup = BuildSharedIndexMap(groups);
    // Set also adds removed vertices that no group lists, and the filter below drops them with the
    // others marked -1. A group losing all its vertices has no pair left and so disappears.
    for (std::int32_t vertex : removed)
        lookup.Set(vertex, -1);
    std::vector<IndexPair> kept;
    kept.reserve(lookup.Count());
    for (const IndexPair& entry : lookup.Entries())
        if (entry.second >= 0)
            kept.push_back(entry);
    GroupArray result = FromLookup(kept);
    IndexList sorted(removed.begin(), removed.end());
    std::sort(sorted.begin(), sorted.end());
    // Each index drops by the number of removed entries below it, so removed needs distinct
    // values. Groups {0, 3}, {1, 4} without 1 and 3 leave {0}, {4}, and 4 becomes 2. The arrays
    // are new from FromLookup, so changing them in place affects no other holder.
    for (SharedVertexGroup& group : result)
        for (std::int32_t& index : *group.GetArray())
            index -= static_cast<std::int32_t>(std::lower_bound(sorted.begin(), sorted.end(), index) -
                                               sorted.begin());
    groups = std::move(result);
}

// Drops groups without an array as well as those with an empty one. The remaining groups keep
// their arrays and order but may move to lower positions.
void RemoveEmpty(GroupArray& groups)
{
    GroupArray kept;
    kept.reserve(groups.size());
    for (const SharedVertexGroup& group : groups)
        if (!group.IsEmpty())
            kept.push_back(group);
    groups = std::move(kept);
}

// Reads the groups through a stored pointer, so the group array must outlive the selector. An
// empty group raises, having no position 0.
std::int32_t FirstIndexSelector::operator()(std::int32_t group) const
{
    return GroupAt(*m_Groups, group).Get(0);
}
} // namespace ZuvEvovado
