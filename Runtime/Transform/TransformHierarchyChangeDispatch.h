#pragma once
// TransformHierarchyChangeDispatch: systems told synchronously when transforms change slots,
// parents or children, are destroyed or have their component replaced (the kinds of
// TransformHierarchyChangeKind). Each of up to 31 systems owns one bit of the per-slot
// hierarchy-change interest; a dispatch calls each system whose kinds meet the dispatched ones once,
// with the interested accesses among the visited slots, in system index order. Main thread only
// (dispatches run on the thread making the structural change); one process-wide instance
// (GetTransformHierarchyChangeDispatch). The access array handed to a callback lives only during
// the call.

#include <cstddef>
#include <cstdint>

#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/CoreString.h"

inline constexpr size_t kMaxTransformHierarchyChangeSystems = 31;
inline constexpr int32_t kTransformHierarchyChangeSystemNone = -1;
// Dispatches visiting fewer slots build their access list on the stack.
inline constexpr size_t kTransformHierarchyDispatchStackAccesses = 250;

// Calls fn(transform) for each access of a dispatched list whose slot still holds a transform.
template <class Fn>
void ForEachDispatchedTransform(const TransformAccess* accesses, size_t count, Fn&& fn)
{
    for (size_t i = 0; i < count; ++i)
    {
        const TransformHierarchy* h = accesses[i].hierarchy;
        const int32_t slot = accesses[i].index;
        if (h == nullptr || slot < 0)
            continue;
        if (Transform* t = h->transforms[slot])
            fn(*t);
    }
}

using TransformHierarchyChangeCallback = void (*)(const TransformAccess* accesses, size_t count,
                                                  TransformHierarchyChangeKind kinds, void* userData);

class TransformHierarchyChangeDispatch
{
public:
    // Index of the new system, or -1 (logged) when all 31 are in use, or for no kinds or no callback.
    // The name is copied.
    int32_t RegisterSystem(const char* name, TransformHierarchyChangeKind kindMask,
                           TransformHierarchyChangeCallback callback, void* userData);
    // Releases *systemIndex (ignored when -1 or out of range) and sets it to -1.
    void UnregisterSystem(int32_t* systemIndex);
    // `count` systems of one kind into systems[0..count), system i named `namePrefix` followed by i
    // and called with i as its user data (a component kept in one of several groups by index).
    void RegisterIndexedSystems(const char* namePrefix, int count, TransformHierarchyChangeKind kindMask,
                                TransformHierarchyChangeCallback callback, int32_t* systems);
    void UnregisterSystems(int32_t* systems, int count);
    bool IsRegistered(int32_t systemIndex) const;
    // Empty for a free or invalid index.
    const char* GetSystemName(int32_t systemIndex) const;
    uint32_t GetRegisteredSystems() const { return m_RegisteredSystems; }

    static void SetSystemInterested(TransformHierarchy* hierarchy, int32_t slot, int32_t systemIndex,
                                    bool interested);
    static void SetInterest(TransformHierarchy* hierarchy, int32_t slot, int32_t systemIndex, bool interested)
    {
        SetSystemInterested(hierarchy, slot, systemIndex, interested);
    }
    static bool GetSystemInterested(const TransformHierarchy* hierarchy, int32_t slot, int32_t systemIndex);

    // The slot alone.
    void DispatchSelf(TransformHierarchy* hierarchy, int32_t slot, TransformHierarchyChangeKind kinds);
    // The slot and its ancestors up to the root, in that order.
    void DispatchSelfAndAncestors(TransformHierarchy* hierarchy, int32_t slot,
                                  TransformHierarchyChangeKind kinds);
    // The slot and every slot of its subtree, in depth-first order.
    void DispatchSubtree(TransformHierarchy* hierarchy, int32_t slot, TransformHierarchyChangeKind kinds);

private:
    struct System
    {
        TransformHierarchyChangeKind kindMask = TransformHierarchyChangeKind::kNone;
        TransformHierarchyChangeCallback callback = nullptr;
        void* userData = nullptr;
        core::string name;
    };
    template <class Visit>
    void Dispatch(TransformHierarchy* hierarchy, int32_t slot, TransformHierarchyChangeKind kinds,
                  size_t visits, Visit visit);

    uint32_t m_RegisteredSystems = 0;
    System m_Systems[kMaxTransformHierarchyChangeSystems];
};

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch();
