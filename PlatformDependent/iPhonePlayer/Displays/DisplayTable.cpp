/*
 * Keeps the connected displays in a fixed array whose indexes stay stable, and passes changes on
 * to scripts later. DurezUpdateDisplayList frees entries, fills them and queues a change; the
 * installed publisher then runs PublishDisplayList, which copies the handles into a managed array.
 * Surfaces take a separate, lazy path: DurezGetDisplay asks the query for them only when the
 * entry's flag has been cleared. Everything shares g_Displays, which has no lock.
 */
#include "PlatformDependent/iPhonePlayer/Displays/DisplayTable.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace
{
struct DisplayTableState
{
    // A high-water mark, not the number of connected displays: freeing an entry leaves it
    // unchanged.
    uint32_t count = 0;
    DisplayEntry entries[kMaxDisplays];
    // Runs parallel to entries by index and lies outside DisplayEntry, so resetting an entry does
    // not touch its flag.
    bool infoValid[kMaxDisplays] = {};
    DisplaySurfaceQuery query = nullptr;
};

DisplayTableState g_Displays;

bool IsListed(void* handle, void* const* handles, int32_t count)
{
    // With count 0 the array is never read, so a null array is fine here and every entry then
    // counts as gone.
    for (int32_t i = 0; i < count; ++i)
        if (handles[i] == handle)
            return true;
    return false;
}

bool IsInTable(void* handle)
{
    // Callers must rule out null first, because a free entry holds null and would match it.
    for (uint32_t i = 0; i < g_Displays.count; ++i)
        if (g_Displays.entries[i].handle == handle)
            return true;
    return false;
}

// The first free entry, else a new one; false when the table is full.
bool TakeEntry(uint32_t& index)
{
    // Reusing a gap keeps the other indexes still: with A, B, C in the table and B gone, a new D
    // takes index 1 and the count stays 3.
    for (uint32_t i = 0; i < g_Displays.count; ++i)
    {
        if (g_Displays.entries[i].handle == nullptr)
        {
            index = i;
            return true;
        }
    }
    // Checked before the increment, so the index handed out is at most kMaxDisplays - 1 and fits
    // both arrays.
    if (g_Displays.count == kMaxDisplays)
        return false;
    index = g_Displays.count++;
    return true;
}

void Invoke(ScriptingMethodPtr method, ScriptingArrayPtr argument)
{
    if (method == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    if (argument != nullptr)
        ScriptingArgumentsAddArray(invocation.arguments, argument);
    ScriptingInvocationInvoke(invocation, nullptr);
}

void PublishChangedDisplayList()
{
    PublishDisplayList(true);
}
} // namespace

void SetDisplaySurfaceQuery(DisplaySurfaceQuery query)
{
    g_Displays.query = query;
}

void DurezUpdateDisplayList(void* const* handles, int32_t count)
{
    if (count < 0 || (handles == nullptr && count > 0))
    {
        ErrorStringMsg("DurezUpdateDisplayList: %d displays given%s; the display list is kept", count,
                       handles == nullptr ? " without an array" : "");
        return;
    }
    // Freeing comes before adding, so a full table can swap one display for another within a
    // single call.
    for (uint32_t i = 0; i < g_Displays.count; ++i)
    {
        // The reset also drops the entry's surface pointers; the surfaces themselves are not
        // destroyed here.
        DisplayEntry& entry = g_Displays.entries[i];
        if (entry.handle != nullptr && !IsListed(entry.handle, handles, count))
            entry = DisplayEntry();
    }
    for (int32_t i = 0; i < count; ++i)
    {
        // The lookup sees entries added earlier in this loop, so a handle given twice is recorded
        // once.
        if (handles[i] == nullptr || IsInTable(handles[i]))
            continue;
        uint32_t index = 0;
        if (!TakeEntry(index))
        {
            ErrorStringMsg("DurezUpdateDisplayList: more than %u displays are connected; display %d is not "
                           "recorded",
                           kMaxDisplays, i);
            continue;
        }
        g_Displays.entries[index] = DisplayEntry();
        g_Displays.entries[index].handle = handles[i];
    }
    // Kept entries lose their flag too, but hold their old surface pointers until the next
    // DurezGetDisplay.
    for (bool& valid : g_Displays.infoValid)
        valid = false;
    // Queued for every accepted call, even when the same displays are listed again.
    QueueDisplayListChanged();
}

const DisplayEntry* DurezGetDisplay(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= g_Displays.count)
        return nullptr;
    DisplayEntry& entry = g_Displays.entries[index];
    if (entry.handle == nullptr)
        return nullptr;
    if (!g_Displays.infoValid[index])
    {
        // Set before the query runs, so a nested DurezGetDisplay for this index does not ask
        // again. The query receives references into the entry, so what it writes is stored in the
        // table.
        g_Displays.infoValid[index] = true;
        if (g_Displays.query != nullptr)
            g_Displays.query(entry.handle, entry.colorSurface, entry.depthSurface);
    }
    return &entry;
}

void DurezInvalidateDisplay(void* handle)
{
    for (uint32_t i = 0; i < g_Displays.count; ++i)
        if (handle != nullptr && g_Displays.entries[i].handle == handle)
            g_Displays.infoValid[i] = false;
}

bool DurezIsPrimaryDisplay(int32_t index)
{
    return index == 0;
}

uint32_t GetDisplayTableCount()
{
    return g_Displays.count;
}

void* GetDisplayTableHandle(uint32_t index)
{
    return index < g_Displays.count ? g_Displays.entries[index].handle : nullptr;
}

void ResetDisplayTable()
{
    // The query is carried over the reset; only the list and its flags start afresh, with indexes
    // from 0 again.
    const DisplaySurfaceQuery query = g_Displays.query;
    g_Displays = DisplayTableState();
    g_Displays.query = query;
}

void PublishDisplayList(bool fireUpdated)
{
    if (!IsPlayerLoopScriptingAvailable() || g_Displays.count == 0)
        return;
    ScriptingArrayPtr handles = NewManagedArray(scripting::IntPtrClass(), sizeof(void*), g_Displays.count);
    if (handles == nullptr)
        return;
    // Free entries are copied as well, so managed indexes match the table: A, free, C becomes A,
    // 0, C.
    for (uint32_t i = 0; i < g_Displays.count; ++i)
        scripting::ArrayData<scripting::IntPtr>(handles)[i].m_Value = g_Displays.entries[i].handle;
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    // The list is rebuilt before the event fires, so handlers see the new displays.
    Invoke(classes.display_RecreateDisplayList, handles);
    if (fireUpdated)
        Invoke(classes.display_FireDisplaysUpdated, nullptr);
}

void InstallDisplayListPublisher()
{
    SetDisplayListPublisher(&PublishChangedDisplayList);
}
