#pragma once

// The calling side of typed virtual calls (VirtualTables.h describes them): a dispatcher reads its
// class's table with VirtualsOf. Headers that declare a family's dispatchers include this; the class
// blocks that fill the tables (SCRIPTING_OVERRIDE) include VirtualTables.h.
//
// Threads: any attached thread. Working out a table takes a lock; reads take none.

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <atomic>
#include <cstddef>

namespace scripting
{
namespace detail
{
// A new family id for tables of tableSize bytes; kMaxVirtualFamilies when every id is taken (logged).
std::size_t AllocateVirtualFamily(std::size_t tableSize);
// Works out and publishes the class's table of the family (tableSize bytes, zero for unset entries).
// Answers the published table, or `scratch` filled in when the table storage is full.
const void* ResolveVirtualTable(std::size_t family, ClassRecord* klass, std::size_t tableSize, void* scratch);

template <class Table>
std::size_t VirtualFamilyId()
{
    static const std::size_t id = AllocateVirtualFamily(sizeof(Table));
    return id;
}
} // namespace detail

// Every class record has room for this many families' tables.
inline constexpr std::size_t kMaxVirtualFamilies = kClassVirtualTableSlots;
inline constexpr std::size_t kMaxVirtualEntries = 2048;
inline constexpr std::size_t kMaxVirtualTables = 1024;
// The largest table a family may declare.
inline constexpr std::size_t kMaxVirtualTableBytes = 256;

namespace detail
{
// The first call's path (and every call's once the table storage is full), kept out of line so the
// published-table read inlines into each dispatcher.
template <class Table>
[[gnu::noinline]] const Table& ResolveVirtualsOfClass(std::size_t family, ClassRecord* klass)
{
    thread_local Table scratch;
    return *static_cast<const Table*>(ResolveVirtualTable(family, klass, sizeof(Table), &scratch));
}
} // namespace detail

// The table of the class of `object` (not null) in the family Table.
template <class Table>
inline const Table& VirtualsOfClass(ClassRecord* klass)
{
    static_assert(sizeof(Table) <= kMaxVirtualTableBytes, "virtual table too large");
    const std::size_t family = detail::VirtualFamilyId<Table>();
    if (family < kMaxVirtualFamilies) [[likely]]
        if (const void* table = klass->m_VirtualTables[family].load(std::memory_order_acquire)) [[likely]]
            return *static_cast<const Table*>(table);
    return detail::ResolveVirtualsOfClass<Table>(family, klass);
}

template <class Table>
const Table& VirtualsOf(const Object* object)
{
    return VirtualsOfClass<Table>(object->m_Class);
}
} // namespace scripting
