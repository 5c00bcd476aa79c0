// Typed virtual tables: registrations kept in fixed storage at static initialisation, tables worked
// out once per class and family and published in the class record; the checks of a class's slots
// against its managed virtuals.

#include "ScriptingRuntime/VirtualTables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
std::size_t g_FamilyTableSizes[kMaxVirtualFamilies] = {}; // written once, when the id is allocated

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

std::size_t AllocateVirtualFamily(std::size_t tableSize)
{
    const std::size_t id = g_FamilyCount.fetch_add(1, std::memory_order_relaxed);
    if (id >= kMaxVirtualFamilies)
    {
        Log(LogLevel::kError, "virtual tables: more than %zu families declared", kMaxVirtualFamilies);
        return kMaxVirtualFamilies;
    }
    g_FamilyTableSizes[id] = tableSize;
    return id;
}

void AddVirtualOverride(ClassRecord& klass, std::size_t family, std::size_t tableSize, std::size_t offset,
                        void (*thunk)(), MethodRecord* method)
{
    if (family >= kMaxVirtualFamilies || offset + sizeof(thunk) > tableSize)
    {
        Log(LogLevel::kError, "virtual tables: %s: a slot outside its family's table is not recorded",
            klass.m_Name.c_str());
        return;
    }
    klass.m_VirtualOverrides.push_back(VirtualOverride{family, offset, thunk, method});
}

bool RegisterVirtualEntries(std::size_t family, VirtualClassGetter klass, VirtualApply apply)
{
    if (family >= kMaxVirtualFamilies)
        return false; // its family got no id (logged when the id was asked for)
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
        // Every family past the limit shares the one id, so their entries must not be applied: a
        // table of another family's layout would be written into this one's. Nothing is filled.
        std::memset(scratch, 0, tableSize);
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

namespace scripting
{
namespace
{
using Thunk = void (*)();

std::string FullName(const ClassRecord* klass)
{
    return klass->m_Namespace.empty() ? klass->m_Name : klass->m_Namespace + "." + klass->m_Name;
}

std::string SlotText(std::size_t offset)
{
    return "the slot at byte " + std::to_string(offset);
}

const VirtualOverride* OwnOverride(std::size_t family, const ClassRecord* klass, std::size_t offset)
{
    for (const VirtualOverride& entry : klass->m_VirtualOverrides)
        if (entry.m_Family == family && entry.m_Offset == offset)
            return &entry;
    return nullptr;
}

// The nearest base's record of the slot, or null.
const VirtualOverride* BaseOverride(std::size_t family, const ClassRecord* klass, std::size_t offset)
{
    for (const ClassRecord* base = klass->m_Parent; base != nullptr; base = base->m_Parent)
        if (const VirtualOverride* entry = OwnOverride(family, base, offset))
            return entry;
    return nullptr;
}

// The slots the class's own static registrations fill, applied to an empty table.
void FillOwnEntries(std::size_t family, ClassRecord* klass, unsigned char* table, std::size_t tableSize)
{
    std::memset(table, 0, tableSize);
    const std::size_t count = detail::g_EntryCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i)
        if (detail::g_Entries[i].m_Family == family && detail::g_Entries[i].m_Class() == klass)
            detail::g_Entries[i].m_Apply(table);
}

// Each filled slot has the record of the managed virtual registered with it, and the reverse.
void CheckSlots(std::size_t family, ClassRecord* klass, const unsigned char* table, std::size_t tableSize,
                std::vector<std::string>& problems)
{
    for (std::size_t offset = 0; offset + sizeof(Thunk) <= tableSize; offset += sizeof(Thunk))
    {
        Thunk filled;
        std::memcpy(&filled, table + offset, sizeof(filled));
        const VirtualOverride* entry = OwnOverride(family, klass, offset);
        if (filled != nullptr && entry == nullptr)
        {
            const VirtualOverride* base = BaseOverride(family, klass, offset);
            const std::string named = base != nullptr ? " (" + base->m_Method->m_Name + ")" : "";
            problems.push_back(FullName(klass) + ": " + SlotText(offset) + named +
                               " is filled without a managed virtual registered with it");
        }
        else if (entry != nullptr && filled != entry->m_Thunk)
            problems.push_back(FullName(klass) + ": " + SlotText(offset) + " does not hold the body of " +
                               entry->m_Method->m_Name);
    }
}

// Each record names a virtual of the class, under the name its base gave the slot.
void CheckRecords(std::size_t family, ClassRecord* klass, std::vector<std::string>& problems)
{
    for (const VirtualOverride& entry : klass->m_VirtualOverrides)
    {
        if (entry.m_Family != family)
            continue;
        const MethodRecord* method = entry.m_Method;
        if (method == nullptr || method->m_Class != klass || (method->m_Flags & kMethodVirtual) == 0 ||
            method->m_Invoker == nullptr)
        {
            problems.push_back(FullName(klass) + ": " + SlotText(entry.m_Offset) +
                               " is recorded without a virtual method of the class");
            continue;
        }
        if (const VirtualOverride* base = BaseOverride(family, klass, entry.m_Offset);
            base != nullptr && base->m_Method != nullptr && base->m_Method->m_Name != method->m_Name)
            problems.push_back(FullName(klass) + ": " + SlotText(entry.m_Offset) + " is overridden as " +
                               method->m_Name + ", but " + FullName(base->m_Method->m_Class) + " names it " +
                               base->m_Method->m_Name);
    }
}

// Each virtual of the class that shares its name and parameters with a slot of the family fills that
// slot.
void CheckVirtualMethods(std::size_t family, ClassRecord* klass, std::size_t tableSize,
                         std::vector<std::string>& problems)
{
    for (const std::unique_ptr<MethodRecord>& method : klass->m_Methods)
    {
        if ((method->m_Flags & kMethodVirtual) == 0 || (method->m_Flags & kMethodAbstract) != 0)
            continue;
        for (std::size_t offset = 0; offset + sizeof(Thunk) <= tableSize; offset += sizeof(Thunk))
        {
            const VirtualOverride* own = OwnOverride(family, klass, offset);
            const VirtualOverride* named = own != nullptr ? own : BaseOverride(family, klass, offset);
            // An overload of the slot's name with other parameters belongs to another slot.
            if (named == nullptr || named->m_Method == nullptr || named->m_Method->m_Name != method->m_Name ||
                named->m_Method->m_Parameters != method->m_Parameters)
                continue;
            if (own == nullptr || own->m_Method != method.get())
                problems.push_back(FullName(klass) + ": the virtual " + method->m_Name + " does not fill " +
                                   SlotText(offset) + " of its family");
        }
    }
}
} // namespace

std::size_t VirtualFamilyCount()
{
    return std::min(detail::g_FamilyCount.load(std::memory_order_relaxed), kMaxVirtualFamilies);
}

std::size_t VirtualFamilyTableSize(std::size_t family)
{
    return family < VirtualFamilyCount() ? detail::g_FamilyTableSizes[family] : 0;
}

std::vector<ClassRecord*> VirtualFamilyClasses(std::size_t family)
{
    std::vector<ClassRecord*> classes;
    const std::size_t count = detail::g_EntryCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i)
        if (detail::g_Entries[i].m_Family == family)
            if (ClassRecord* klass = detail::g_Entries[i].m_Class();
                std::find(classes.begin(), classes.end(), klass) == classes.end())
                classes.push_back(klass);
    return classes;
}

std::vector<std::string> VirtualTableProblems(std::size_t family, ClassRecord* klass)
{
    std::vector<std::string> problems;
    const std::size_t tableSize = VirtualFamilyTableSize(family);
    if (klass == nullptr || tableSize == 0 || tableSize > kMaxVirtualTableBytes)
    {
        problems.push_back("no class, or no family " + std::to_string(family));
        return problems;
    }
    EnsureClassDescribed(klass);
    alignas(std::max_align_t) unsigned char table[kMaxVirtualTableBytes];
    FillOwnEntries(family, klass, table, tableSize);
    CheckSlots(family, klass, table, tableSize, problems);
    CheckRecords(family, klass, problems);
    CheckVirtualMethods(family, klass, tableSize, problems);
    return problems;
}
} // namespace scripting
