#pragma once
// DispatchLogMessage: builds a log entry from an engine-string message (empty stack traces, callbacks
// on) and hands it to DispatchLogEntry. For callers that assemble their message as a core::string.
// Any thread.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

void DispatchLogMessage(const core::string& message, int32_t errorCode, const char* file, int32_t line,
                        uint32_t mode, int32_t instanceId, int32_t reservedA, int32_t reservedB);
