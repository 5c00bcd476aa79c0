#pragma once
// Test support: builds a hierarchy straight from a parent list and registers one change system per
// change type, so tests of the hierarchy math and the change masks need no components.

#include <initializer_list>
#include <vector>

#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

struct TestChangeSystems
{
    int32_t position = -1, rotation = -1, scale = -1, local = -1, parent = -1;

    void Register()
    {
        TransformChangeDispatch& d = GetTransformChangeDispatch();
        position = d.RegisterSystem("test position", TransformChangeMask::kWorldPosition);
        rotation = d.RegisterSystem("test rotation", TransformChangeMask::kWorldRotation);
        scale = d.RegisterSystem("test scale", TransformChangeMask::kWorldScale);
        local = d.RegisterSystem("test local", TransformChangeMask::kLocalValues);
        parent = d.RegisterSystem("test parent", TransformChangeMask::kParent);
    }
    void Unregister()
    {
        TransformChangeDispatch& d = GetTransformChangeDispatch();
        for (int32_t* s : {&position, &rotation, &scale, &local, &parent})
            d.UnregisterSystem(s);
    }
    uint64_t Bit(int32_t system) const { return uint64_t(1) << system; }
};

// parents[i] is the parent slot of slot i (-1 for slot 0); slots must be in depth-first pre-order.
// Every slot is interested in every system. Extra capacity stays free.
inline TransformHierarchy* MakeTestTree(const std::vector<int32_t>& parents, size_t extraCapacity = 0)
{
    const size_t n = parents.size();
    TransformHierarchy* h = TransformHierarchyCreate(n + extraCapacity, kMemTransform);
    if (h == nullptr || !TransformHierarchyClaimSlots(h, 0, static_cast<int32_t>(n) - 1))
        return h;
    for (size_t i = 0; i < n; ++i)
    {
        h->parentIndices[i] = parents[i];
        h->interestMasks[i] = ~uint64_t(0);
    }
    h->combinedInterestMask = ~uint64_t(0);
    for (size_t i = 0; i < n; ++i)
        TransformHierarchyAddToCounts(h, static_cast<int32_t>(i), 1);
    return h;
}

inline void ClearChanged(TransformHierarchy* h)
{
    for (size_t i = 0; i < h->capacity; ++i)
        h->changedMasks[i] = 0;
    h->combinedChangedMask = 0;
}
