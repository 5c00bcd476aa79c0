#pragma once
// HandleTable: hands out 32-bit handles to resources that other code refers to without owning them
// (mesh and sprite data, graphics device resources). A handle is an 8-bit generation over a 24-bit slot
// index; freeing a slot keeps its generation and the next allocation of the slot bumps it, so every
// earlier handle of a reused slot is recognised as stale.
//
// The table owns only its entry words; what a slot stands for lives with the owner. Not thread-safe: the
// owning subsystem serialises access. Every entry point accepts a null table (logged as an error, or
// simply false for the IsValid query) and checks indices against the table before touching an entry.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

using HandleTableHandle = uint32_t;

inline constexpr uint32_t kHandleTableIndexBits = 24;
inline constexpr uint32_t kHandleTableIndexMask = (1u << kHandleTableIndexBits) - 1; // 0x00FFFFFF
inline constexpr uint32_t kHandleTableGenerationOne = 1u << kHandleTableIndexBits;
// Slot 0 is reserved; its word never equals a handle, so 0 is never a valid handle.
inline constexpr uint32_t kHandleTableReservedEntry = kHandleTableIndexMask;
inline constexpr HandleTableHandle kHandleTableInvalidHandle = 0;
// A free slot stores the next free index in 24 bits, and the free head equals the entry count when no
// freed slot is waiting: the entry count must therefore stay representable in 24 bits.
inline constexpr size_t kHandleTableMaxEntries = kHandleTableIndexMask;
// Free head of a destroyed table.
inline constexpr uint32_t kHandleTableDestroyedHead = 0xFFFFFFFFu;

struct HandleTable
{
    dynamic_array<uint32_t> m_Entries;
    uint32_t m_FreeHead = kHandleTableDestroyedHead;
};

inline uint32_t HandleTableGetIndex(HandleTableHandle handle)
{
    return handle & kHandleTableIndexMask;
}
inline uint32_t HandleTableGetGeneration(HandleTableHandle handle)
{
    return handle >> kHandleTableIndexBits;
}

// Empties the table (releasing any entries it held) and reserves slot 0. The entries live under label.
void HandleTableInit(HandleTable* table, MemLabelId label);
void HandleTableInitStub(HandleTable* table, MemLabelId label);
// Frees the entries; the table must be initialised again before further use.
void HandleTableDestroy(HandleTable* table);

// A new handle, or kHandleTableInvalidHandle (error logged) when the table is null, destroyed, full or
// cannot grow.
HandleTableHandle HandleTableAllocate(HandleTable* table);
// The slot index of a new handle (its generation stays in the table), or 0 on the same failures.
uint32_t HandleTableAllocateIndex(HandleTable* table);

// Return a slot to the free list. The low 24 bits of the argument select the slot, so both accept a
// handle or a bare index. A slot that is out of range or already free is refused with a logged error
// (freeing it twice would loop the free list and hand the slot out twice).
void HandleTableFree(HandleTable* table, uint32_t handleOrIndex);
void HandleTableFreeIndex(HandleTable* table, uint32_t handleOrIndex);
// Returns every slot in use to the free list.
void HandleTableFreeAll(HandleTable* table);

// Whether handle names a slot in use with the same generation. False for a null or destroyed table, an
// index past the table, the reserved slot, a free slot and a stale generation.
bool HandleTableIsValid(const HandleTable* table, HandleTableHandle handle);
