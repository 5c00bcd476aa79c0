#include "Runtime/Transform/TransformChangeDispatch.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<TransformChangeDispatch> s_Dispatch(kMemTransform, "Transform", "TransformChangeDispatch");

uint64_t Bit(int32_t index)
{
    return uint64_t(1) << index;
}

bool IsTypeOrDerived(const RuntimeTypeRecord* type, const RuntimeTypeRecord* base)
{
    for (const RuntimeTypeRecord* t = type; t != nullptr; t = t->base)
        if (t == base)
            return true;
    return false;
}
} // namespace

TransformChangeDispatch& GetTransformChangeDispatch()
{
    return *s_Dispatch.Get();
}

TransformChangeDispatch::TransformChangeDispatch(MemLabelId label)
    : m_ChangedHierarchies(label), m_ReleasedEntries(label)
{
}

TransformChangeDispatch::~TransformChangeDispatch()
{
    for (TransformHierarchy* h : m_ChangedHierarchies)
        h->dispatchListPosition = kTransformHierarchyNotListed;
}

int32_t TransformChangeDispatch::RegisterSystem(const char* name, TransformChangeMask changeTypes)
{
    for (size_t i = 0; i < kMaxTransformChangeSystems; ++i)
    {
        if (m_Systems[i].registered)
            continue;
        m_Systems[i] = System{name, changeTypes, nullptr, true};
        return static_cast<int32_t>(i);
    }
    ErrorStringMsg("Cannot register transform change system '%s': all %zu systems are in use",
                   name != nullptr ? name : "", kMaxTransformChangeSystems);
    return kTransformChangeSystemNone;
}

int32_t TransformChangeDispatch::RegisterTypeBoundSystem(const char* name, const RuntimeTypeRecord* type,
                                                         TransformChangeMask changeTypes)
{
    const int32_t index = RegisterSystem(name, changeTypes);
    if (index == kTransformChangeSystemNone)
        return index;
    m_Systems[index].boundType = type;
    m_TypeBoundSystems |= Bit(index);
    return index;
}

void TransformChangeDispatch::UnregisterSystem(int32_t* systemIndex)
{
    if (systemIndex == nullptr || !IsRegistered(*systemIndex))
        return;
    const uint64_t bit = Bit(*systemIndex);
    m_Systems[*systemIndex] = System{};
    m_TypeBoundSystems &= ~bit;
    m_PolledSystems &= ~bit;
    m_HasChangedSystemMask &= ~bit;
    m_GlobalChangedMask &= ~bit;
    *systemIndex = kTransformChangeSystemNone;
}

bool TransformChangeDispatch::IsRegistered(int32_t systemIndex) const
{
    return systemIndex >= 0 && static_cast<size_t>(systemIndex) < kMaxTransformChangeSystems &&
           m_Systems[systemIndex].registered;
}

const char* TransformChangeDispatch::GetSystemName(int32_t systemIndex) const
{
    return IsRegistered(systemIndex) ? m_Systems[systemIndex].name : nullptr;
}

uint64_t TransformChangeDispatch::GetSystemsInterestedIn(TransformChangeMask changeTypes) const
{
    uint64_t mask = 0;
    for (size_t i = 0; i < kMaxTransformChangeSystems; ++i)
        if (m_Systems[i].registered && HasAnyFlag(m_Systems[i].changeTypes, changeTypes))
            mask |= Bit(static_cast<int32_t>(i));
    return mask;
}

void TransformChangeDispatch::GetHierarchySystemMasks(uint64_t (&masks)[4]) const
{
    masks[kSystemMaskLocal] = GetSystemsInterestedIn(TransformChangeMask::kLocalValues);
    masks[kSystemMaskPosition] = GetSystemsInterestedIn(TransformChangeMask::kWorldPosition);
    masks[kSystemMaskRotation] = GetSystemsInterestedIn(TransformChangeMask::kWorldRotation);
    masks[kSystemMaskScale] = GetSystemsInterestedIn(TransformChangeMask::kWorldScale);
}

uint64_t TransformChangeDispatch::GetTypeBoundSystemsFor(const RuntimeTypeRecord* type) const
{
    uint64_t mask = 0;
    if (type == nullptr)
        return mask;
    for (size_t i = 0; i < kMaxTransformChangeSystems; ++i)
        if (m_Systems[i].registered && m_Systems[i].boundType != nullptr &&
            IsTypeOrDerived(type, m_Systems[i].boundType))
            mask |= Bit(static_cast<int32_t>(i));
    return mask;
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    m_GlobalChangedMask |= hierarchy->combinedChangedMask;
    if (hierarchy->dispatchListPosition != kTransformHierarchyNotListed)
        return;
    if ((hierarchy->combinedChangedMask & ~m_PolledSystems) == 0)
        return;
    hierarchy->dispatchListPosition = m_ChangedHierarchies.size();
    m_ChangedHierarchies.push_back(hierarchy);
}

void TransformChangeDispatch::RemoveHierarchy(TransformHierarchy* hierarchy)
{
    const size_t position = hierarchy->dispatchListPosition;
    if (position == kTransformHierarchyNotListed || position >= m_ChangedHierarchies.size() ||
        m_ChangedHierarchies[position] != hierarchy)
        return;
    TransformHierarchy* last = m_ChangedHierarchies.back();
    m_ChangedHierarchies[position] = last;
    last->dispatchListPosition = position;
    m_ChangedHierarchies.pop_back();
    hierarchy->dispatchListPosition = kTransformHierarchyNotListed;
}

size_t TransformChangeDispatch::GetAndClearChangedTransforms(int32_t systemIndex,
                                                             dynamic_array<TransformAccess>& output)
{
    if (!IsRegistered(systemIndex))
    {
        ErrorStringMsg("GetAndClearChangedTransforms: system %d is not registered", systemIndex);
        return 0;
    }
    const uint64_t bit = Bit(systemIndex);
    size_t appended = 0;
    for (size_t i = m_ChangedHierarchies.size(); i-- > 0;)
    {
        TransformHierarchy* h = m_ChangedHierarchies[i];
        SyncFence(h->fence);
        if ((h->combinedChangedMask & bit) == 0)
            continue;
        uint64_t combined = 0;
        size_t steps = 0;
        for (int32_t s = 0; s >= 0 && steps < h->capacity; s = h->nextIndices[s], ++steps)
        {
            if (h->changedMasks[s] & bit)
            {
                output.push_back(TransformAccess{h, s});
                ++appended;
                h->changedMasks[s] &= ~bit;
            }
            combined |= h->changedMasks[s];
        }
        h->combinedChangedMask = combined;
        if ((combined & ~m_PolledSystems) == 0)
            RemoveHierarchy(h);
    }
    m_GlobalChangedMask &= ~bit;
    return appended;
}

void TransformChangeDispatch::SetInterestBits(TransformHierarchy* hierarchy, int32_t slot, uint64_t bits,
                                              bool set)
{
    if (!TransformHierarchyIsValidSlot(hierarchy, slot))
        return;
    SyncFence(hierarchy->fence);
    if (set)
    {
        hierarchy->interestMasks[slot] |= bits;
        hierarchy->combinedInterestMask |= bits;
    }
    else
    {
        hierarchy->interestMasks[slot] &= ~bits;
    }
}

void TransformChangeDispatch::ComponentAdded(TransformHierarchy* hierarchy, int32_t slot,
                                             const RuntimeTypeRecord* type)
{
    SetInterestBits(hierarchy, slot, GetTypeBoundSystemsFor(type), true);
}

void TransformChangeDispatch::ComponentRemoved(TransformHierarchy* hierarchy, int32_t slot,
                                               const RuntimeTypeRecord* type)
{
    SetInterestBits(hierarchy, slot, GetTypeBoundSystemsFor(type), false);
}

void TransformChangeDispatch::RefreshInterest(TransformHierarchy* hierarchy, int32_t slot,
                                              const RuntimeTypeRecord* const* types, size_t typeCount)
{
    uint64_t bound = 0;
    for (size_t i = 0; i < typeCount; ++i)
        bound |= GetTypeBoundSystemsFor(types[i]);
    SetInterestBits(hierarchy, slot, m_TypeBoundSystems & ~bound, false);
    SetInterestBits(hierarchy, slot, bound, true);
}
