#include "Runtime/Utilities/HandleTable.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{

bool IsInUse(const HandleTable& table, uint32_t index)
{
    return (table.m_Entries[index] & kHandleTableIndexMask) == index;
}

bool CheckUsable(const HandleTable* table, const char* operation)
{
    if (table == nullptr)
    {
        ErrorStringMsg("%s: the handle table is null", operation);
        return false;
    }
    if (table->m_FreeHead == kHandleTableDestroyedHead || table->m_Entries.empty())
    {
        ErrorStringMsg("%s: the handle table is not initialised", operation);
        return false;
    }
    return true;
}

// Appends a fresh slot when no freed slot is waiting. False (error logged) when the table is full.
bool EnsureFreeSlot(HandleTable& table)
{
    const size_t count = table.m_Entries.size();
    if (table.m_FreeHead != count)
        return true;
    if (count >= kHandleTableMaxEntries)
    {
        ErrorStringMsg("Handle table is full (%zu slots)", count);
        return false;
    }
    if (!table.m_Entries.push_back(uint32_t(count + 1)))
    {
        ErrorStringMsg("Handle table could not grow past %zu slots", count);
        return false;
    }
    return true;
}

// Takes the head slot, bumps its generation and returns the new entry word (the handle).
uint32_t TakeFreeSlot(HandleTable& table)
{
    const uint32_t index = table.m_FreeHead;
    const uint32_t entry = table.m_Entries[index];
    table.m_FreeHead = entry & kHandleTableIndexMask;
    const uint32_t generation = (entry & ~kHandleTableIndexMask) + kHandleTableGenerationOne; // wraps at 256
    table.m_Entries[index] = generation | index;
    return table.m_Entries[index];
}

void PushFreeSlot(HandleTable& table, uint32_t index)
{
    table.m_Entries[index] = (table.m_Entries[index] & ~kHandleTableIndexMask) | table.m_FreeHead;
    table.m_FreeHead = index;
}

void FreeSlot(HandleTable* table, uint32_t handleOrIndex, const char* operation)
{
    if (!CheckUsable(table, operation))
        return;
    const uint32_t index = HandleTableGetIndex(handleOrIndex);
    if (index == 0 || index >= table->m_Entries.size())
    {
        ErrorStringMsg("%s: slot %u is outside the handle table (%zu slots)", operation, index,
                       table->m_Entries.size());
        return;
    }
    if (!IsInUse(*table, index))
    {
        ErrorStringMsg("%s: slot %u is already free", operation, index);
        return;
    }
    PushFreeSlot(*table, index);
}

} // namespace

void HandleTableInit(HandleTable* table, MemLabelId label)
{
    if (table == nullptr)
    {
        ErrorString("HandleTableInit: the handle table is null");
        return;
    }
    table->m_Entries = dynamic_array<uint32_t>(label);
    table->m_Entries.push_back(kHandleTableReservedEntry);
    table->m_FreeHead = 1;
}

void HandleTableInitStub(HandleTable* table, MemLabelId label)
{
    HandleTableInit(table, label);
}

void HandleTableDestroy(HandleTable* table)
{
    if (table == nullptr)
    {
        ErrorString("HandleTableDestroy: the handle table is null");
        return;
    }
    table->m_Entries.clear();
    table->m_FreeHead = kHandleTableDestroyedHead;
}

HandleTableHandle HandleTableAllocate(HandleTable* table)
{
    if (!CheckUsable(table, "HandleTableAllocate") || !EnsureFreeSlot(*table))
        return kHandleTableInvalidHandle;
    return TakeFreeSlot(*table);
}

uint32_t HandleTableAllocateIndex(HandleTable* table)
{
    return HandleTableGetIndex(HandleTableAllocate(table));
}

void HandleTableFree(HandleTable* table, uint32_t handleOrIndex)
{
    FreeSlot(table, handleOrIndex, "HandleTableFree");
}

void HandleTableFreeIndex(HandleTable* table, uint32_t handleOrIndex)
{
    FreeSlot(table, handleOrIndex, "HandleTableFreeIndex");
}

void HandleTableFreeAll(HandleTable* table)
{
    if (!CheckUsable(table, "HandleTableFreeAll"))
        return;
    const size_t count = table->m_Entries.size();
    for (size_t index = 1; index < count; ++index)
    {
        if (IsInUse(*table, uint32_t(index)))
            PushFreeSlot(*table, uint32_t(index));
    }
}

bool HandleTableIsValid(const HandleTable* table, HandleTableHandle handle)
{
    if (table == nullptr || table->m_FreeHead == kHandleTableDestroyedHead)
        return false;
    const uint32_t index = HandleTableGetIndex(handle);
    if (index == 0 || index >= table->m_Entries.size())
        return false;
    return table->m_Entries[index] == handle;
}
