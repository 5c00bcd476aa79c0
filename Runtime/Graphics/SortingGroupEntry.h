#pragma once
// SortingGroupEntry: one top-level sorting group as a render reads it (its world position and sort
// key), and the seam through which a render's shared scene copies the frame's entries. The sorting
// group manager (above the graphics floor) installs the source while it exists; without one a copy
// is empty.
//
// Threads: main thread.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

struct SortingGroupEntry
{
    Vector3f position;
    Vector3f secondary; // a shared engine vector (zero)
    uint32_t sortKey = 0;
};

// Replaces `destination` by the current entries.
using SortingGroupEntrySource = void (*)(dynamic_array<SortingGroupEntry>& destination);
// Null removes the source.
void SetSortingGroupEntrySource(SortingGroupEntrySource source);
// The current entries (none without a source).
void CopySortingGroupEntries(dynamic_array<SortingGroupEntry>& destination);
