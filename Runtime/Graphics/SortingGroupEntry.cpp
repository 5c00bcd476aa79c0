/*
 * Forwards a request for sorting group entries to the installed source, or empties the destination
 * when there is none, so stale entries do not survive.
 */
#include "Runtime/Graphics/SortingGroupEntry.h"

namespace
{
SortingGroupEntrySource g_Source = nullptr;
} // namespace

void SetSortingGroupEntrySource(SortingGroupEntrySource source)
{
    g_Source = source;
}

void CopySortingGroupEntries(dynamic_array<SortingGroupEntry>& destination)
{
    if (g_Source != nullptr)
        g_Source(destination);
    else
        destination.resize_uninitialized(0);
}
