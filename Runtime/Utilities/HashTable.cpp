/*
 * Logs the hash table's failures and changes nothing. The table's methods call these and then
 * return false, their entries still in place.
 */
#include "Runtime/Utilities/HashTable.h"

#include "Runtime/Logging/LogAssert.h"

void HashTableReportGrowthLimit(size_t maxSlotCount, size_t count)
{
    ErrorStringMsg("Hash table cannot grow past %zu slots (%zu entries requested)", maxSlotCount, count);
}

void HashTableReportOutOfMemory(size_t slotCount, size_t slotSize)
{
    ErrorStringMsg("Hash table could not allocate %zu slots of %zu bytes", slotCount, slotSize);
}

// With a step unit of 4, 64 slots need mask 252 (0xFC), since 63 * 4 = 252.
void HashTableReportInvalidMask(uint32_t mask, uint32_t stepUnit)
{
    ErrorStringMsg("Hash table mask 0x%X is not (power-of-two slot count - 1) * %u", mask, stepUnit);
}

void HashTableReportTooSmall(size_t slotCount, size_t count)
{
    ErrorStringMsg("Hash table of %zu slots cannot hold its %zu entries", slotCount, count);
}
