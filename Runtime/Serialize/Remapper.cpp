/*
 * Gives out instance IDs in steps of 2 and answers lookups in both directions. Each lookup tries
 * the preallocated range first, by arithmetic, and then the two hash tables, which are changed
 * together so that they stay mirror images. New IDs are counted up from m_HighestInstanceID, which
 * a preallocated range also raises.
 */
#include "Runtime/Serialize/Remapper.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"

Remapper::Remapper() : m_IdentifierToID(kMemSerialization), m_IDToIdentifier(kMemSerialization) {}

int32_t Remapper::GlobalToInstanceID(const GlobalIdentifier& identifier)
{
    if (identifier.fileIndex == -1)
        return 0;
    // With first 100 and last 110, path IDs 0 to 5 give 100 to 110; path ID 6 goes on to the
    // tables.
    if (m_RangeFileIndex != -1 && identifier.fileIndex == m_RangeFileIndex && identifier.pathID >= 0 &&
        identifier.pathID <= (int64_t(m_RangeLast) - m_RangeFirst) / 2)
        return int32_t(m_RangeFirst + 2 * identifier.pathID);
    auto found = m_IdentifierToID.find(identifier);
    if (found != m_IdentifierToID.end())
        return found->second;
    // Tested before the addition, so the sum below can neither pass the limit nor overflow.
    if (m_HighestInstanceID > kMaxPersistentInstanceID - 2)
    {
        ErrorStringMsg("No persistent instance ID is left for path ID %lld of file %d.",
                       static_cast<long long>(identifier.pathID), identifier.fileIndex);
        return 0;
    }
    const int32_t id = m_HighestInstanceID + 2;
    // Both directions or neither: a table that cannot grow (logged) leaves the pair unmapped.
    auto forward = m_IdentifierToID.insert(identifier, id);
    if (forward.first == m_IdentifierToID.end())
        return 0;
    auto backward = m_IDToIdentifier.insert(id, identifier);
    if (backward.first == m_IDToIdentifier.end())
    {
        m_IdentifierToID.Erase(identifier);
        return 0;
    }
    // Raised only after both inserts succeeded, so a failed attempt uses up no ID.
    m_HighestInstanceID = id;
    return id;
}

bool Remapper::InstanceIDToGlobal(int32_t instanceID, GlobalIdentifier& output) const
{
    if (m_RangeFileIndex != -1 && instanceID >= m_RangeFirst && instanceID <= m_RangeLast)
    {
        output = GlobalIdentifier{m_RangeFileIndex, (int64_t(instanceID) - m_RangeFirst) / 2};
        return true;
    }
    auto found = m_IDToIdentifier.find(instanceID);
    if (found == m_IDToIdentifier.end())
    {
        output = GlobalIdentifier{};
        return false;
    }
    output = found->second;
    return true;
}

void Remapper::RemoveInstanceID(int32_t instanceID)
{
    auto found = m_IDToIdentifier.find(instanceID);
    if (found == m_IDToIdentifier.end())
        return;
    // found->second lies inside the other table, so this erase has to come before that entry is
    // removed.
    m_IdentifierToID.Erase(found->second);
    m_IDToIdentifier.Erase(instanceID);
}

void Remapper::BatchToGlobal(dynamic_array<BatchRecord>& records, bool sort) const
{
    for (BatchRecord& record : records)
    {
        if (!InstanceIDToGlobal(record.instanceID, record.identifier))
            record.instanceID = 0;
    }
    // Unknown records carry file index -1 and so sort ahead of those with real file indices;
    // records with equal identifiers keep their order.
    if (sort)
        std::stable_sort(records.begin(), records.end(),
                         [](const BatchRecord& a, const BatchRecord& b)
                         { return a.identifier < b.identifier; });
}

bool Remapper::CanPreallocate(int32_t highestInstanceID, int64_t minPathID, int64_t maxPathID)
{
    // Bounding maxPathID first keeps the doubling below from overflowing 64 bits.
    if (minPathID < 0 || maxPathID < 0 || maxPathID > int64_t(kMaxPersistentInstanceID) / 2)
        return false;
    // Assumes a range starting at highest + 2: with highest 10 and maxPathID 5 it runs from 12 to
    // 22.
    return int64_t(highestInstanceID) + 2 + 2 * maxPathID <= int64_t(kMaxPersistentInstanceID);
}

void Remapper::SetPreallocatedRange(int32_t fileIndex, int32_t first, int32_t last)
{
    m_RangeFileIndex = fileIndex;
    m_RangeFirst = first;
    m_RangeLast = last;
    m_HighestInstanceID = std::max(m_HighestInstanceID, last);
}

void Remapper::ClearPreallocatedRange()
{
    m_RangeFileIndex = -1;
    m_RangeFirst = 0;
    m_RangeLast = 0;
}

void Remapper::Clear()
{
    m_IdentifierToID.ClearAndFree();
    m_IDToIdentifier.ClearAndFree();
    // m_HighestInstanceID is left alone, so later mappings continue above the IDs already given.
    ClearPreallocatedRange();
}
