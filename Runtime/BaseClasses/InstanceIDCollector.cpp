#include "Runtime/BaseClasses/InstanceIDCollector.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"

InstanceIDCollector::InstanceIDCollector(MemLabelId label) : m_Entries(label), m_Queue(label) {}

void InstanceIDCollector::AddLoadedObject(int32_t instanceID, uint32_t runtimeTypeIndex)
{
    if (instanceID == kInstanceIDNone)
        return;
    InstanceIDCollectorEntry entry;
    entry.instanceID = instanceID;
    entry.runtimeTypeIndex = runtimeTypeIndex;
    m_Entries.push_back(entry);
    m_Sealed = false;
}

void InstanceIDCollector::Seal()
{
    auto byID = [](const InstanceIDCollectorEntry& a, const InstanceIDCollectorEntry& b)
    { return a.instanceID < b.instanceID; };
    std::stable_sort(m_Entries.begin(), m_Entries.end(), byID);
    auto sameID = [](const InstanceIDCollectorEntry& a, const InstanceIDCollectorEntry& b)
    { return a.instanceID == b.instanceID; };
    InstanceIDCollectorEntry* last = std::unique(m_Entries.begin(), m_Entries.end(), sameID);
    m_Entries.resize(size_t(last - m_Entries.begin()));
    m_Sealed = true;
}

InstanceIDCollectorEntry* InstanceIDCollector::Find(int32_t instanceID)
{
    if (!m_Sealed)
        Seal();
    InstanceIDCollectorEntry* found =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), instanceID,
                         [](const InstanceIDCollectorEntry& e, int32_t id) { return e.instanceID < id; });
    return found != m_Entries.end() && found->instanceID == instanceID ? found : nullptr;
}

bool InstanceIDCollector::IsMarked(int32_t instanceID)
{
    const InstanceIDCollectorEntry* entry = Find(instanceID);
    return entry != nullptr && entry->marked;
}

void InstanceIDSetInsert(int32_t instanceID, InstanceIDCollector& collector)
{
    if (instanceID == kInstanceIDNone)
        return;
    InstanceIDCollectorEntry* entry = collector.Find(instanceID);
    if (entry == nullptr || entry->marked)
        return;
    entry->marked = true;
    const RegisteredRuntimeTypeAttribute* noFollow = collector.GetNoFollowAttribute();
    if (noFollow != nullptr && noFollow->HasType(entry->runtimeTypeIndex))
        return;
    collector.GetQueue().push_back(instanceID);
}
