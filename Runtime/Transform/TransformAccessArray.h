#pragma once
// Transform access arrays and their tracking. A TransformAccessArray holds (hierarchy, slot) pairs
// of transforms for jobs that walk them; TransformAccessRegistry maps each tracked transform's
// instance ID to the array entries that refer to it, so that the entries follow the transform when
// it moves to other slots (hierarchy change kind 1) and become the null pair when it is destroyed
// (kind 8). A changed entry marks its array dirty; the array's owner rebuilds whatever it derived.
//
// Ownership: arrays belong to their users and must be removed from the registry (RemoveArray)
// before they go away. The registry is process-wide, made on first use; its two hierarchy-change
// systems are registered by TransformAccessTrackingInitialize and released by
// TransformAccessTrackingCleanup (the transform class's initialise and clean-up). Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/DynamicArray.h"

class Transform;

struct TransformAccessArray
{
    explicit TransformAccessArray(MemLabelId label) : accesses(label) {}
    dynamic_array<TransformAccess> accesses;
    bool dirty = false;
};

class TransformAccessRegistry
{
public:
    // Tracks accesses[position] of array as the entry of transform, which must have a hierarchy;
    // follows the transform's slot from now on. False (logged) for a position outside the array or
    // a transform without a hierarchy.
    bool Add(Transform& transform, TransformAccessArray* array, uint32_t position);
    // Forgets every entry of array.
    void RemoveArray(const TransformAccessArray* array);
    size_t GetEntryCount(int32_t instanceID) const;

    // The hierarchy-change callbacks of the two tracking systems.
    void SlotsReassigned(const TransformAccess* accesses, size_t count);
    void Destroyed(const TransformAccess* accesses, size_t count);

private:
    struct Entry
    {
        TransformAccessArray* array;
        uint32_t position;
    };
    std::multimap<int32_t, Entry> m_Entries;
};

TransformAccessRegistry& GetTransformAccessRegistry();

void TransformAccessTrackingInitialize();
void TransformAccessTrackingCleanup();
// Handles of "kTransformAccessArrayChangeHandle" (kind 1) and "kTransformAccessArrayDestroyHandle"
// (kind 8); -1 while tracking is not initialised.
int32_t GetTransformAccessArrayChangeHandle();
int32_t GetTransformAccessArrayDestroyHandle();
