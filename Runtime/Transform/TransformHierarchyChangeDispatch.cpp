/*
 * Keeps a table of callback systems and calls them directly when a transform's place in a
 * hierarchy changes. Registration hands out the lowest free table index, and that index is also
 * the system's bit in a slot's hierarchyChangeInterest word. The three public dispatch methods
 * differ in how they walk the slots: each passes its walk to Dispatch, which repeats it for each
 * matching system and collects the slots carrying that system's bit. A system is therefore called
 * only after it has been registered and its interest set on a visited slot.
 */
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include <cstdio>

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
    // The bound also keeps the shift 1u << index in range: the highest index is 30, which fits a
    // 32-bit mask.
    return index >= 0 && static_cast<size_t>(index) < kMaxTransformHierarchyChangeSystems;
}

// Accesses of one dispatch: on the stack up to a bound, in the temporary allocator beyond it.
class AccessList
{
public:
    explicit AccessList(size_t capacity) : m_Heap(kMemTempAlloc)
    {
        // The capacity is only a hint. A list still starts in the stack array and moves to the
        // heap at the push that finds that array full.
        if (capacity > kTransformHierarchyDispatchStackAccesses)
            m_Heap.reserve(capacity);
    }
    void Clear()
    {
        // Both parts are emptied, since a heap left filled would keep Data and Size reading the
        // previous system's slots.
        m_Count = 0;
        m_Heap.resize(0);
    }
    void Push(const TransformAccess& access)
    {
        // A heap that holds anything holds the whole list, and Data and Size choose their source
        // by that rule. The 251st push copies the 250 stack entries over and appends itself; later
        // pushes go straight to the heap until Clear.
        if (m_Count < kTransformHierarchyDispatchStackAccesses && m_Heap.empty())
            m_Stack[m_Count++] = access;
        else
        {
            if (m_Heap.empty())
                m_Heap.assign(m_Stack, m_Stack + m_Count);
            m_Heap.push_back(access);
        }
    }
    const TransformAccess* Data() const { return m_Heap.empty() ? m_Stack : m_Heap.data(); }
    size_t Size() const { return m_Heap.empty() ? m_Count : m_Heap.size(); }

private:
    TransformAccess m_Stack[kTransformHierarchyDispatchStackAccesses];
    size_t m_Count = 0;
    dynamic_array<TransformAccess> m_Heap;
};
} // namespace

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch()
{
    return *s_HierarchyDispatch.Get();
}

int32_t TransformHierarchyChangeDispatch::RegisterSystem(const char* name,
                                                         TransformHierarchyChangeKind kindMask,
                                                         TransformHierarchyChangeCallback callback,
                                                         void* userData)
{
    // kNone is what marks a table entry as free, so a system registered without kinds would look
    // unused and be overwritten by the next registration.
    if (kindMask == TransformHierarchyChangeKind::kNone || callback == nullptr)
    {
        ErrorStringMsg("TransformHierarchyChangeDispatch: system '%s' needs change kinds and a callback",
                       name != nullptr ? name : "");
        return kTransformHierarchyChangeSystemNone;
    }
    // The first free entry is taken, so an index given up by UnregisterSystem can be handed out
    // again.
    for (size_t i = 0; i < kMaxTransformHierarchyChangeSystems; ++i)
    {
        if (m_Systems[i].kindMask != TransformHierarchyChangeKind::kNone)
            continue;
        m_Systems[i].kindMask = kindMask;
        m_Systems[i].callback = callback;
        m_Systems[i].userData = userData;
        m_Systems[i].name = name != nullptr ? name : "";
        m_RegisteredSystems |= 1u << i;
        return static_cast<int32_t>(i);
    }
    ErrorStringMsg("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return kTransformHierarchyChangeSystemNone;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(int32_t* systemIndex)
{
    if (systemIndex == nullptr || !IsValidSystem(*systemIndex))
        return;
    System& system = m_Systems[*systemIndex];
    // Resetting the kinds frees the entry for RegisterSystem. The null callback makes a dispatch
    // that is still looping pass over the entry when it gets there.
    system.kindMask = TransformHierarchyChangeKind::kNone;
    system.callback = nullptr;
    system.userData = nullptr;
    // The name's storage goes too: a free entry holds no memory.
    core::string(system.name.get_memory_label()).swap(system.name);
    m_RegisteredSystems &= ~(1u << *systemIndex);
    *systemIndex = kTransformHierarchyChangeSystemNone;
}

void TransformHierarchyChangeDispatch::RegisterIndexedSystems(const char* namePrefix, int count,
                                                              TransformHierarchyChangeKind kindMask,
                                                              TransformHierarchyChangeCallback callback,
                                                              int32_t* systems)
{
    // A failed registration stores -1 in its place and the loop goes on. UnregisterSystems accepts
    // such a partly filled array, because UnregisterSystem ignores -1.
    for (int i = 0; i < count; ++i)
    {
        char name[96];
        // The buffer holds 95 characters and the terminator; a longer name is cut at its end,
        // which loses the index digits first.
        std::snprintf(name, sizeof(name), "%s%d", namePrefix, i);
        systems[i] = RegisterSystem(name, kindMask, callback, reinterpret_cast<void*>(intptr_t(i)));
    }
}

void TransformHierarchyChangeDispatch::UnregisterSystems(int32_t* systems, int count)
{
    for (int i = 0; i < count; ++i)
        UnregisterSystem(&systems[i]);
}

bool TransformHierarchyChangeDispatch::IsRegistered(int32_t systemIndex) const
{
    // The range test must come first, because shifting by a negative index is undefined.
    return IsValidSystem(systemIndex) && (m_RegisteredSystems & (1u << systemIndex)) != 0;
}

const char* TransformHierarchyChangeDispatch::GetSystemName(int32_t systemIndex) const
{
    return IsValidSystem(systemIndex) ? m_Systems[systemIndex].name.c_str() : "";
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformHierarchy* hierarchy, int32_t slot,
                                                           int32_t systemIndex, bool interested)
{
    if (!TransformHierarchyIsValidSlot(hierarchy, slot) || !IsValidSystem(systemIndex))
        return;
    // The interest word is shared by all systems and changed by read-modify-write, so work still
    // running on the hierarchy has to finish first.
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
                                                TransformHierarchyChangeKind kinds, size_t visits,
                                                Visit visit)
{
    if (!TransformHierarchyIsValidSlot(hierarchy, slot))
        return;
    SyncFence(hierarchy->fence);
    AccessList accesses(visits);
    for (size_t i = 0; i < kMaxTransformHierarchyChangeSystems; ++i)
    {
        // A copy: a callback may unregister its own system.
        const TransformHierarchyChangeCallback callback = m_Systems[i].callback;
        void* const userData = m_Systems[i].userData;
        // The entry is read when its turn comes, so systems added or removed by an earlier
        // callback are already taken into account.
        if (callback == nullptr || !HasAnyFlag(m_Systems[i].kindMask, kinds))
            continue;
        accesses.Clear();
        const uint32_t bit = 1u << i;
        // The walk ends before the callback is called. A callback that changes interest bits thus
        // affects the systems after it, not the list it was given.
        visit(
            [&](int32_t s)
            {
                if (hierarchy->hierarchyChangeInterest[s] & bit)
                    accesses.Push(TransformAccess{hierarchy, s});
            });
        if (accesses.Size() != 0)
            callback(accesses.Data(), accesses.Size(), kinds, userData);
    }
}

void TransformHierarchyChangeDispatch::DispatchSelf(TransformHierarchy* hierarchy, int32_t slot,
                                                    TransformHierarchyChangeKind kinds)
{
    Dispatch(hierarchy, slot, kinds, 1, [slot](auto&& each) { each(slot); });
}

void TransformHierarchyChangeDispatch::DispatchSubtree(TransformHierarchy* hierarchy, int32_t slot,
                                                       TransformHierarchyChangeKind kinds)
{
    // An invalid slot gives size 0 here so that subtreeSizes is not indexed with it; Dispatch then
    // returns before walking.
    const size_t size = TransformHierarchyIsValidSlot(hierarchy, slot) ? hierarchy->subtreeSizes[slot] : 0;
    Dispatch(hierarchy, slot, kinds, size,
             [hierarchy, slot, size](auto&& each)
             {
                 int32_t s = slot;
                 // nextIndices runs on past the end of the subtree, so the count is what ends the
                 // walk: a slot with subtree size 3 visits itself and the two slots after it. The
                 // sign test stops at the end of the chain.
                 for (size_t n = 0; n < size && s >= 0; ++n, s = hierarchy->nextIndices[s])
                     each(s);
             });
}

void TransformHierarchyChangeDispatch::DispatchSelfAndAncestors(TransformHierarchy* hierarchy, int32_t slot,
                                                                TransformHierarchyChangeKind kinds)
{
    // The depth is not known beforehand, so 0 is passed as the hint and the list grows only if it
    // outgrows the stack array.
    Dispatch(hierarchy, slot, kinds, 0,
             [hierarchy, slot](auto&& each)
             {
                 // A parent chain cannot be longer than the hierarchy's capacity, so the step
                 // count ends the walk even if the parent links form a loop.
                 size_t steps = 0;
                 for (int32_t s = slot; s >= 0 && steps < hierarchy->capacity;
                      s = hierarchy->parentIndices[s], ++steps)
                     each(s);
             });
}
