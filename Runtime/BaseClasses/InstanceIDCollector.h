#pragma once
// InstanceIDCollector: the collector of the unload-unused-assets mark step: the loaded objects by
// instance ID with their marked flag, and the queue of objects whose own
// references are still to be followed. Owned by the collection that runs it
// (main thread, one collection at a time).

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/DynamicArray.h"

struct InstanceIDCollectorEntry
{
    int32_t instanceID = 0;
    uint32_t runtimeTypeIndex = kRuntimeTypeIndexNotAssigned;
    bool marked = false;
};

class InstanceIDCollector
{
public:
    explicit InstanceIDCollector(MemLabelId label);

    // Fill with the loaded objects, then Seal once before marking. Duplicates are
    // kept once.
    void AddLoadedObject(int32_t instanceID, uint32_t runtimeTypeIndex);
    void Seal();
    // Classes carrying this attribute are marked but their references are not
    // followed (may be null).
    void SetNoFollowAttribute(const RegisteredRuntimeTypeAttribute* attribute) { m_NoFollow = attribute; }

    InstanceIDCollectorEntry* Find(int32_t instanceID);
    bool IsMarked(int32_t instanceID);
    const RegisteredRuntimeTypeAttribute* GetNoFollowAttribute() const { return m_NoFollow; }
    // IDs queued for following, in marking order; the collection pops from it.
    dynamic_array<int32_t>& GetQueue() { return m_Queue; }

private:
    dynamic_array<InstanceIDCollectorEntry> m_Entries;
    dynamic_array<int32_t> m_Queue;
    const RegisteredRuntimeTypeAttribute* m_NoFollow = nullptr;
    bool m_Sealed = false;
};

// Marks the object reachable (0 and unknown IDs are ignored) and queues it for
// following unless its class carries the collector's no-follow attribute.
void InstanceIDSetInsert(int32_t instanceID, InstanceIDCollector& collector);
