#include "Runtime/Serialize/Remapper.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"

Remapper::Remapper()
    : m_Pool(kMemSerialization, "Remapper pool", kRemapperPoolBlockSize, kRemapperPoolBubbleSize),
      m_IdentifierToID(RemapperNodeAllocator<std::pair<const GlobalIdentifier, int32_t>>(&m_Pool)),
      m_IDToIdentifier(RemapperNodeAllocator<std::pair<const int32_t, GlobalIdentifier>>(&m_Pool))
{
}

int32_t Remapper::GlobalToInstanceID(const GlobalIdentifier& identifier)
{
    if (identifier.fileIndex == -1)
        return 0;
    if (m_RangeFileIndex != -1 && identifier.fileIndex == m_RangeFileIndex && identifier.pathID >= 0 &&
        identifier.pathID <= (int64_t(m_RangeLast) - m_RangeFirst) / 2)
        return int32_t(m_RangeFirst + 2 * identifier.pathID);
    auto found = m_IdentifierToID.find(identifier);
    if (found != m_IdentifierToID.end())
        return found->second;
    if (m_HighestInstanceID > kMaxPersistentInstanceID - 2)
    {
        ErrorStringMsg("No persistent instance ID is left for path ID %lld of file %d.",
                       static_cast<long long>(identifier.pathID), identifier.fileIndex);
        return 0;
    }
    m_HighestInstanceID += 2;
    m_IdentifierToID.emplace(identifier, m_HighestInstanceID);
    m_IDToIdentifier.emplace(m_HighestInstanceID, identifier);
    return m_HighestInstanceID;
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
    m_IdentifierToID.erase(found->second);
    m_IDToIdentifier.erase(found);
}

void Remapper::BatchToGlobal(dynamic_array<BatchRecord>& records, bool sort) const
{
    for (BatchRecord& record : records)
    {
        if (!InstanceIDToGlobal(record.instanceID, record.identifier))
            record.instanceID = 0;
    }
    if (sort)
        std::stable_sort(records.begin(), records.end(),
                         [](const BatchRecord& a, const BatchRecord& b)
                         { return a.identifier < b.identifier; });
}

bool Remapper::CanPreallocate(int32_t highestInstanceID, int64_t minPathID, int64_t maxPathID)
{
    if (minPathID < 0 || maxPathID < 0 || maxPathID > int64_t(kMaxPersistentInstanceID) / 2)
        return false;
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
    m_IdentifierToID.clear();
    m_IDToIdentifier.clear();
    ClearPreallocatedRange();
}
