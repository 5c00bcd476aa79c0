#pragma once
// Execution order of objects by instance ID, for the persistent manager's awake order and the
// player's start-up sorting: a script behaviour takes its script cache's order (0 without a cache),
// any other object its type's entry of the execution-order table (ScriptExecutionOrder.h), and an
// ID that names no object 0. This unit also installs the script-behaviour answer into that table's
// provider, so the behaviour managers sort by the same key.
//
// Threads: main thread (resolving an ID may load the object).

#include <cstdint>

struct RuntimeTypeRecord;

// Resolves the ID, loading it when needed.
int32_t GetObjectExecutionOrder(int32_t instanceID);
// As GetObjectExecutionOrder, but an object that is not a script behaviour takes the given type's
// entry (null type: 0).
int32_t GetObjectExecutionOrderForType(int32_t instanceID, const RuntimeTypeRecord* type);
// GetObjectExecutionOrder(a) < GetObjectExecutionOrder(b): a strict weak ordering; ties are left to
// the caller's own tie-break.
bool CompareExecutionOrder(int32_t a, int32_t b);
// The provider of ScriptExecutionOrderOf: answers for live script behaviours only.
bool MonoBehaviourExecutionOrderProvider(int32_t instanceID, int32_t& order);
