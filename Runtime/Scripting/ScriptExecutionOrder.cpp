/*
 * Answers how early or late an object runs from two sources: an installed callback first, then a
 * zero-filled array indexed by runtime type index. The callback pointer is atomic, so it can be
 * replaced while other threads read it. The array pointer is plain, so creating, changing or
 * freeing the array must not overlap with readers. Setting an entry needs the array to exist;
 * reading without it gives 0.
 */
#include "Runtime/Scripting/ScriptExecutionOrder.h"

#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
int32_t* g_ExecutionOrders = nullptr; // kMaxRuntimeTypeCount entries, or null
std::atomic<ScriptExecutionOrderProvider> g_Provider{nullptr};
} // namespace

void SetScriptExecutionOrderProvider(ScriptExecutionOrderProvider provider)
{
    // Pairs with the acquire load in ScriptExecutionOrderOf: a thread that sees the new provider
    // also sees everything written before it was installed.
    g_Provider.store(provider, std::memory_order_release);
}

int32_t ScriptExecutionOrderOf(int32_t instanceID)
{
    if (ScriptExecutionOrderProvider provider = g_Provider.load(std::memory_order_acquire))
    {
        int32_t order = 0;
        if (provider(instanceID, order))
            return order;
    }
    const int32_t* table = GetExecutionOrderTable();
    if (table == nullptr)
        return 0;
    Object* object = ObjectFromInstanceID(instanceID);
    if (object == nullptr)
        return 0;
    const RuntimeTypeRecord* type = object->GetRuntimeType();
    // An unassigned index must be ruled out before it is used as a subscript; the limit is the
    // table's length.
    if (type == nullptr || !type->HasAssignedIndex() || type->runtimeTypeIndex >= kMaxRuntimeTypeCount)
        return 0;
    return table[type->runtimeTypeIndex];
}

bool CreateExecutionOrderTable()
{
    // A second call keeps the existing table with its entries.
    if (g_ExecutionOrders != nullptr)
        return true;
    void* memory = AllocateWithLabel(kMaxRuntimeTypeCount * sizeof(int32_t), alignof(int32_t), kMemBaseObject,
                                     kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        ErrorString("The execution-order table could not be allocated");
        return false;
    }
    std::memset(memory, 0, kMaxRuntimeTypeCount * sizeof(int32_t));
    g_ExecutionOrders = static_cast<int32_t*>(memory);
    return true;
}

void DestroyExecutionOrderTable()
{
    if (g_ExecutionOrders != nullptr)
        FREE_WITH_LABEL(kMemBaseObject, g_ExecutionOrders);
    // Null lets readers fall back to 0 and a later create start afresh.
    g_ExecutionOrders = nullptr;
}

const int32_t* GetExecutionOrderTable()
{
    return g_ExecutionOrders;
}

bool SetExecutionOrderForType(uint32_t runtimeTypeIndex, int32_t order)
{
    if (g_ExecutionOrders == nullptr)
    {
        ErrorString("The execution order of a type was set before the execution-order table exists");
        return false;
    }
    if (runtimeTypeIndex >= kMaxRuntimeTypeCount)
    {
        ErrorStringMsg("Runtime type index %u is past the type registry's limit", runtimeTypeIndex);
        return false;
    }
    g_ExecutionOrders[runtimeTypeIndex] = order;
    return true;
}

int32_t ExecutionOrderTableGetAwakeQueue(uint32_t)
{
    return kExecutionOrderAwakeQueueNotSet;
}

int32_t ExecutionOrderForType(uint32_t runtimeTypeIndex)
{
    const int32_t* table = GetExecutionOrderTable();
    if (table == nullptr || runtimeTypeIndex >= kMaxRuntimeTypeCount)
        return 0;
    return table[runtimeTypeIndex];
}
