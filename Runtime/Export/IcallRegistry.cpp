/*
 * Gathers the binding units' entry lists in one fixed table and later registers their entries with
 * the scripting runtime. Static registrars append through AddIcallList under a spin lock, while
 * readers take no lock and rely on the published count; lists are therefore only appended, never
 * moved or removed. At start-up RegisterAllExportIcalls passes each entry to RegisterIcallTyped.
 * The table keeps pointers to the entry arrays, so those must outlive it.
 */
#include "Runtime/Export/IcallRegistry.h"

#include <cstring>

#include <atomic>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
// Constant-initialised: static registrars of any unit may add to it before main.
constinit IcallList g_Lists[kMaxIcallLists] = {};
constinit std::atomic<size_t> g_ListCount{0};
constinit std::atomic_flag g_ListLock = ATOMIC_FLAG_INIT;
} // namespace

bool AddIcallList(const char* unit, const IcallEntry* entries, size_t count)
{
    if (entries == nullptr || count == 0)
    {
        ErrorStringMsg("AddIcallList: the list of \"%s\" is empty", unit != nullptr ? unit : "");
        return false;
    }
    while (g_ListLock.test_and_set(std::memory_order_acquire))
    {
    }
    const size_t index = g_ListCount.load(std::memory_order_relaxed);
    // With 256 slots, index 255 fills the last one and index 256 is refused.
    const bool added = index < kMaxIcallLists;
    if (added)
    {
        g_Lists[index] = IcallList{unit, entries, count};
        // Published after the slot is written: a reader that loads 3 here finds slots 0 to 2
        // complete.
        g_ListCount.store(index + 1, std::memory_order_release);
    }
    // Released before the error is logged, so other adders do not spin meanwhile.
    g_ListLock.clear(std::memory_order_release);
    if (!added)
        ErrorStringMsg("AddIcallList: the table already holds %zu lists", kMaxIcallLists);
    return added;
}

size_t GetIcallListCount()
{
    return g_ListCount.load(std::memory_order_acquire);
}

// Searches linearly in the order lists were added, so an earlier list wins over a later duplicate
// name.
const void* FindIcallFunction(const char* name)
{
    for (size_t i = 0; name != nullptr && i < GetIcallListCount(); ++i)
    {
        const IcallList list = GetIcallList(i);
        for (size_t e = 0; e < list.count; ++e)
            if (std::strcmp(list.entries[e].name, name) == 0)
                return list.entries[e].function;
    }
    return nullptr;
}

IcallList GetIcallList(size_t index)
{
    return index < GetIcallListCount() ? g_Lists[index] : IcallList{"", nullptr, 0};
}

bool RegisterIcallEntry(const IcallEntry& entry)
{
    return RegisterIcallTyped(entry.name, entry.function, entry.typeText);
}

void RegisterAllExportIcalls()
{
    const size_t lists = GetIcallListCount();
    for (size_t i = 0; i < lists; ++i)
    {
        const IcallList list = g_Lists[i];
        for (size_t e = 0; e < list.count; ++e)
            RegisterIcallEntry(list.entries[e]);
    }
}

REGISTER_INTERNAL_CALLS(RegisterAllExportIcalls);
