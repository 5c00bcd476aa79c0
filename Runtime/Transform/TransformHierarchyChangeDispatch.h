#pragma once
// TransformHierarchyChangeDispatch: systems told synchronously when transforms change slots,
// parents or children, or are destroyed (the kinds of TransformHierarchyChangeKind). Each system
// owns one bit of the per-slot hierarchy-change interest; a dispatch calls the system's callback
// once with the interested accesses among the visited slots. Main thread only; one process-wide
// instance (GetTransformHierarchyChangeDispatch).

#include <cstddef>
#include <cstdint>

#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformHierarchy.h"

inline constexpr size_t kMaxTransformHierarchyChangeSystems = 32;

using TransformHierarchyChangeCallback = void (*)(const TransformAccess* accesses, size_t count,
                                                  TransformHierarchyChangeKind kinds, void* userData);

class TransformHierarchyChangeDispatch
{
public:
    // Index of the new system, or -1 (logged) when all 32 are in use.
    int32_t RegisterSystem(TransformHierarchyChangeKind kindMask, TransformHierarchyChangeCallback callback,
                           void* userData);
    void UnregisterSystem(int32_t* systemIndex);

    static void SetInterest(TransformHierarchy* hierarchy, int32_t slot, int32_t systemIndex,
                            bool interested);
    static bool GetSystemInterested(const TransformHierarchy* hierarchy, int32_t slot, int32_t systemIndex);

    // The slot and every slot of its subtree.
    void DispatchSelfAndDescendants(TransformHierarchy* hierarchy, int32_t slot,
                                    TransformHierarchyChangeKind kinds);
    // The slot and its ancestors.
    void DispatchSelfAndParents(TransformHierarchy* hierarchy, int32_t slot,
                                TransformHierarchyChangeKind kinds);

private:
    struct System
    {
        TransformHierarchyChangeKind kindMask = TransformHierarchyChangeKind::kNone;
        TransformHierarchyChangeCallback callback = nullptr;
        void* userData = nullptr;
    };
    template <class Visit>
    void Dispatch(TransformHierarchy* hierarchy, int32_t slot, TransformHierarchyChangeKind kinds,
                  Visit visit);

    System m_Systems[kMaxTransformHierarchyChangeSystems];
};

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch();
