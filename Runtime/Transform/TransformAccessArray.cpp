/*
 * Keeps the entries of transform access arrays in step with the transforms they refer to. Add
 * files an entry under the transform's instance ID and flags its slot for two change systems, so
 * their handles must be registered before the first Add. The dispatch then calls OnSlotsReassigned
 * or OnDestroyed, which forward to the registry; it turns each reported slot back into an instance
 * ID and rewrites the matching entries.
 */
#include "Runtime/Transform/TransformAccessArray.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<TransformAccessRegistry> s_Registry(kMemTransform, "Transform", "TransformAccessRegistry");
int32_t s_ChangeHandle = kTransformHierarchyChangeSystemNone;
int32_t s_DestroyHandle = kTransformHierarchyChangeSystemNone;

// Yields 0 for an invalid slot or one without a transform; the lookup then matches nothing unless
// an entry was filed under ID 0.
int32_t InstanceIDOf(const TransformAccess& access)
{
    const Transform* t = TransformHierarchyIsValidSlot(access.hierarchy, access.index)
                             ? access.hierarchy->transforms[access.index]
                             : nullptr;
    return t != nullptr ? t->GetInstanceID() : 0;
}

void OnSlotsReassigned(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind, void*)
{
    GetTransformAccessRegistry().SlotsReassigned(accesses, count);
}

void OnDestroyed(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind, void*)
{
    GetTransformAccessRegistry().Destroyed(accesses, count);
}
} // namespace

TransformAccessRegistry& GetTransformAccessRegistry()
{
    return *s_Registry.Get();
}

bool TransformAccessRegistry::Add(Transform& transform, TransformAccessArray* array, uint32_t position)
{
    TransformHierarchy* h = transform.GetHierarchyInternal();
    // The null test comes first because the next one dereferences array. With 4 accesses,
    // positions 0 to 3 pass and 4 is refused; a refusal changes nothing.
    if (array == nullptr || position >= array->accesses.size() || h == nullptr)
    {
        ErrorStringMsg("TransformAccessRegistry: cannot track entry %u of a transform access array",
                       position);
        return false;
    }
    const int32_t slot = transform.GetSlotInternal();
    // A multimap keeps duplicates, so one transform can fill several positions or arrays, each
    // with its own entry.
    m_Entries.emplace(transform.GetInstanceID(), Entry{array, position});
    array->accesses[position] = TransformAccess{h, slot};
    TransformHierarchyChangeDispatch::SetSystemInterested(h, slot, s_ChangeHandle, true);
    TransformHierarchyChangeDispatch::SetSystemInterested(h, slot, s_DestroyHandle, true);
    return true;
}

void TransformAccessRegistry::RemoveArray(const TransformAccessArray* array)
{
    // Entries are keyed by transform, not array, so this scans the whole map. Slots stay flagged;
    // a later callback for them finds no entries and writes nothing.
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
        it = it->second.array == array ? m_Entries.erase(it) : std::next(it);
}

size_t TransformAccessRegistry::GetEntryCount(int32_t instanceID) const
{
    return m_Entries.count(instanceID);
}

void TransformAccessRegistry::SlotsReassigned(const TransformAccess* accesses, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        auto range = m_Entries.equal_range(InstanceIDOf(accesses[i]));
        for (auto it = range.first; it != range.second; ++it)
        {
            // The position was checked only in Add, and the array is held by raw pointer: while
            // tracked, an array must neither move nor shrink below its positions.
            it->second.array->accesses[it->second.position] = accesses[i];
            it->second.array->dirty = true;
        }
    }
}

void TransformAccessRegistry::Destroyed(const TransformAccess* accesses, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        TransformHierarchyChangeDispatch::SetSystemInterested(accesses[i].hierarchy, accesses[i].index,
                                                              s_ChangeHandle, false);
        TransformHierarchyChangeDispatch::SetSystemInterested(accesses[i].hierarchy, accesses[i].index,
                                                              s_DestroyHandle, false);
        // The ID is read through the slot, so the transform must still be there when this callback
        // runs.
        auto range = m_Entries.equal_range(InstanceIDOf(accesses[i]));
        for (auto it = range.first; it != range.second; ++it)
        {
            // The index here is 0, not the default -1, so this pair compares unequal to a default
            // TransformAccess; test hierarchy for null instead.
            it->second.array->accesses[it->second.position] = TransformAccess{nullptr, 0};
            it->second.array->dirty = true;
        }
        // Erased only after the loop, which still reads these entries.
        m_Entries.erase(range.first, range.second);
    }
}

void TransformAccessTrackingInitialize()
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    // Each handle is tested separately, so a repeated call registers only what is not yet
    // registered.
    if (s_ChangeHandle == kTransformHierarchyChangeSystemNone)
        s_ChangeHandle = dispatch.RegisterSystem("kTransformAccessArrayChangeHandle",
                                                 TransformHierarchyChangeKind::kSlotsReassigned,
                                                 &OnSlotsReassigned, nullptr);
    if (s_DestroyHandle == kTransformHierarchyChangeSystemNone)
        s_DestroyHandle =
            dispatch.RegisterSystem("kTransformAccessArrayDestroyHandle",
                                    TransformHierarchyChangeKind::kDestroyed, &OnDestroyed, nullptr);
}

void TransformAccessTrackingCleanup()
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    dispatch.UnregisterSystem(&s_ChangeHandle);
    dispatch.UnregisterSystem(&s_DestroyHandle);
}

int32_t GetTransformAccessArrayChangeHandle()
{
    return s_ChangeHandle;
}

int32_t GetTransformAccessArrayDestroyHandle()
{
    return s_DestroyHandle;
}
