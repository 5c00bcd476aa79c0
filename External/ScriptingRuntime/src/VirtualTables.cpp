// Typed virtual tables: registrations kept in fixed storage at static initialisation, tables worked
// out once per class and family and published in the class record.

#include "ScriptingRuntime/VirtualTables.h"

#include <mutex>

#include "RuntimeInternal.h"
#include "ScriptingRuntime/Classes.h"

namespace scripting::detail
{
namespace
{
struct VirtualEntry
{
    std::size_t m_Family;
    VirtualClassGetter m_Class;
    VirtualApply m_Apply;
};

// Static initialisers register; they run on one thread before main, and nothing reads the list
// until a first call, so the count needs no lock of its own beyond the atomic.
VirtualEntry g_Entries[kMaxVirtualEntries];
std::atomic<std::size_t> g_EntryCount{0};
std::atomic<std::size_t> g_FamilyCount{0};

alignas(std::max_align_t) unsigned char g_Tables[kMaxVirtualTables][kMaxVirtualTableBytes];
std::size_t g_TableCount = 0; // guarded by TableMutex
bool g_FullLogged = false;    // guarded by TableMutex

std::mutex& TableMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The chain from the root down to klass, at most kMaxDepth classes deep.
constexpr std::size_t kMaxDepth = 64;

void Fill(std::size_t family, ClassRecord* klass, void* table, std::size_t tableSize)
{
    ClassRecord* chain[kMaxDepth];
    std::size_t depth = 0;
    for (ClassRecord* current = klass; current != nullptr && depth < kMaxDepth; current = current->m_Parent)
        chain[depth++] = current;
    std::memset(table, 0, tableSize);
    const std::size_t count = g_EntryCount.load(std::memory_order_acquire);
    while (depth > 0)
    {
        ClassRecord* current = chain[--depth];
        for (std::size_t i = 0; i < count; ++i)
            if (g_Entries[i].m_Family == family && g_Entries[i].m_Class() == current)
                g_Entries[i].m_Apply(table);
    }
}
} // namespace

std::size_t AllocateVirtualFamily()
{
    const std::size_t id = g_FamilyCount.fetch_add(1, std::memory_order_relaxed);
    if (id >= kMaxVirtualFamilies)
    {
        Log(LogLevel::kError, "virtual tables: more than %zu families declared", kMaxVirtualFamilies);
        return kMaxVirtualFamilies;
    }
    return id;
}

bool RegisterVirtualEntries(std::size_t family, VirtualClassGetter klass, VirtualApply apply)
{
    const std::size_t index = g_EntryCount.load(std::memory_order_relaxed);
    if (index >= kMaxVirtualEntries)
    {
        Log(LogLevel::kError, "virtual tables: more than %zu registrations", kMaxVirtualEntries);
        return false;
    }
    g_Entries[index] = VirtualEntry{family, klass, apply};
    g_EntryCount.store(index + 1, std::memory_order_release);
    return true;
}

const void* ResolveVirtualTable(std::size_t family, ClassRecord* klass, std::size_t tableSize, void* scratch)
{
    if (family >= kMaxVirtualFamilies)
    {
        Fill(family, klass, scratch, tableSize);
        return scratch;
    }
    std::lock_guard<std::mutex> lock(TableMutex());
    if (const void* table = klass->m_VirtualTables[family].load(std::memory_order_acquire))
        return table;
    if (g_TableCount >= kMaxVirtualTables)
    {
        if (!g_FullLogged)
            Log(LogLevel::kError, "virtual tables: more than %zu tables; worked out on every call",
                kMaxVirtualTables);
        g_FullLogged = true;
        Fill(family, klass, scratch, tableSize);
        return scratch;
    }
    void* table = g_Tables[g_TableCount++];
    Fill(family, klass, table, tableSize);
    klass->m_VirtualTables[family].store(table, std::memory_order_release);
    return table;
}
} // namespace scripting::detail
