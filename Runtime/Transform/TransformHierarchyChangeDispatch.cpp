#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<TransformHierarchyChangeDispatch> s_HierarchyDispatch(kMemTransform, "Transform",
                                                                    "TransformHierarchyChangeDispatch");

bool IsValidSystem(int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < kMaxTransformHierarchyChangeSystems;
}
} // namespace

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch()
{
    return *s_HierarchyDispatch.Get();
}

int32_t TransformHierarchyChangeDispatch::RegisterSystem(TransformHierarchyChangeKind kindMask,
                                                         TransformHierarchyChangeCallback callback,
                                                         void* userData)
{
    for (size_t i = 0; i < kMaxTransformHierarchyChangeSystems; ++i)
    {
        if (m_Systems[i].callback != nullptr)
            continue;
        m_Systems[i] = System{kindMask, callback, userData};
        return static_cast<int32_t>(i);
    }
    ErrorStringMsg("Cannot register hierarchy change system: all %zu are in use",
                   kMaxTransformHierarchyChangeSystems);
    return -1;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(int32_t* systemIndex)
{
    if (systemIndex == nullptr || !IsValidSystem(*systemIndex))
        return;
    m_Systems[*systemIndex] = System{};
    *systemIndex = -1;
}

void TransformHierarchyChangeDispatch::SetInterest(TransformHierarchy* hierarchy, int32_t slot,
                                                   int32_t systemIndex, bool interested)
{
    if (!TransformHierarchyIsValidSlot(hierarchy, slot) || !IsValidSystem(systemIndex))
        return;
    SyncFence(hierarchy->fence);
    const uint32_t bit = 1u << systemIndex;
    if (interested)
        hierarchy->hierarchyChangeInterest[slot] |= bit;
    else
        hierarchy->hierarchyChangeInterest[slot] &= ~bit;
}

bool TransformHierarchyChangeDispatch::GetSystemInterested(const TransformHierarchy* hierarchy, int32_t slot,
                                                           int32_t systemIndex)
{
    if (!TransformHierarchyIsValidSlot(hierarchy, slot) || !IsValidSystem(systemIndex))
        return false;
    return (hierarchy->hierarchyChangeInterest[slot] & (1u << systemIndex)) != 0;
}

template <class Visit>
void TransformHierarchyChangeDispatch::Dispatch(TransformHierarchy* hierarchy, int32_t slot,
                                                TransformHierarchyChangeKind kinds, Visit visit)
{
    if (!TransformHierarchyIsValidSlot(hierarchy, slot))
        return;
    SyncFence(hierarchy->fence);
    dynamic_array<TransformAccess> accesses(kMemTempAlloc);
    for (size_t i = 0; i < kMaxTransformHierarchyChangeSystems; ++i)
    {
        const System system = m_Systems[i];
        if (system.callback == nullptr || !HasAnyFlag(system.kindMask, kinds))
            continue;
        accesses.resize(0);
        const uint32_t bit = 1u << i;
        visit(
            [&](int32_t s)
            {
                if (hierarchy->hierarchyChangeInterest[s] & bit)
                    accesses.push_back(TransformAccess{hierarchy, s});
            });
        if (!accesses.empty())
            system.callback(accesses.data(), accesses.size(), kinds, system.userData);
    }
}

void TransformHierarchyChangeDispatch::DispatchSelfAndDescendants(TransformHierarchy* hierarchy, int32_t slot,
                                                                  TransformHierarchyChangeKind kinds)
{
    Dispatch(hierarchy, slot, kinds,
             [hierarchy, slot](auto&& each)
             {
                 int32_t s = slot;
                 for (uint32_t n = 0; n < hierarchy->subtreeSizes[slot] && s >= 0;
                      ++n, s = hierarchy->nextIndices[s])
                     each(s);
             });
}

void TransformHierarchyChangeDispatch::DispatchSelfAndParents(TransformHierarchy* hierarchy, int32_t slot,
                                                              TransformHierarchyChangeKind kinds)
{
    Dispatch(hierarchy, slot, kinds,
             [hierarchy, slot](auto&& each)
             {
                 size_t steps = 0;
                 for (int32_t s = slot; s >= 0 && steps < hierarchy->capacity;
                      s = hierarchy->parentIndices[s], ++steps)
                     each(s);
             });
}
