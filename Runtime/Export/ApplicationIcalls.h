#pragma once
// Helpers of the application bindings that other units may name.

#include <cstdint>

class AsyncOperation;

// The log mode bits of a managed LogType value (0 error ... 4 exception); any other value gives the
// script-log bits 0x204000.
uint32_t ScriptLogModeForType(int32_t logType);
// The release behind AsyncOperation.InternalDestroy: null does nothing; otherwise the operation's
// handle on its managed wrapper is released, then one reference (atomically: loading threads hold
// references too), and the last reference destroys the operation.
void AsyncOperationRelease(AsyncOperation* operation);
