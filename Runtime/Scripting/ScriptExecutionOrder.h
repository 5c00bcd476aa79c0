#pragma once
// Execution order of objects: the key the behaviour managers sort their lists by. A script
// behaviour takes its script's order (through the provider the scripting bridge installs; 0 without
// a script); any other object takes its class's entry in the per-type table, 0 by default and for
// every type while no table exists.
//
// Threads: the table is created, changed and destroyed on the main thread; reads may come from any
// thread while it is not being changed.

#include <cstdint>

// Answers the order of a script behaviour; installed by the scripting bridge's behaviour set-up.
using ScriptExecutionOrderProvider = bool (*)(int32_t instanceID, int32_t& order);
void SetScriptExecutionOrderProvider(ScriptExecutionOrderProvider provider);

// The object's execution order: the provider's answer when it gives one, else its type's entry,
// else 0 (also for an instance ID with no live object).
int32_t ScriptExecutionOrderOf(int32_t instanceID);

// One entry per runtime type (label BaseObject), all 0. False (logged) when it cannot be allocated.
bool CreateExecutionOrderTable();
void DestroyExecutionOrderTable();
// The table: one order per runtime type index (kMaxRuntimeTypeCount entries), or null while none exists.
const int32_t* GetExecutionOrderTable();
// Sets a type's entry; false (logged) without a table or for an index past the registry's limit.
bool SetExecutionOrderForType(uint32_t runtimeTypeIndex, int32_t order);
// The type's awake queue for the persistent manager: always kExecutionOrderAwakeQueueNotSet (no type
// overrides it, so the persistent manager derives the queue from the type itself).
inline constexpr int32_t kExecutionOrderAwakeQueueNotSet = 18;
int32_t ExecutionOrderTableGetAwakeQueue(uint32_t runtimeTypeIndex);
// The type's entry (0 without a table or for an index past the registry's limit).
int32_t ExecutionOrderForType(uint32_t runtimeTypeIndex);
