#pragma once

// A count of the times any transform took or left a hierarchy slot (its hierarchy and slot set, by
// the hierarchy code or by whoever sets them directly). An access taken from a transform
// (TransformGetTransformAccess) stays current while the count is unchanged, so a holder of many
// accesses can skip taking them again. Transform::SetHierarchyInternal, the one setter of a
// transform's hierarchy and slot, counts every change.

#include <atomic>
#include <cstdint>

extern std::atomic<uint64_t> g_TransformPlacementChanges;

inline uint64_t TransformPlacementChangeCount()
{
    return g_TransformPlacementChanges.load(std::memory_order_relaxed);
}

inline void NoteTransformPlacementChange()
{
    g_TransformPlacementChanges.fetch_add(1, std::memory_order_relaxed);
}
