#include "Runtime/Logging/DispatchLogMessage.h"

#include "Runtime/Logging/LogSystem.h"

void DispatchLogMessage(const core::string& message, int32_t errorCode, const char* file, int32_t line,
                        uint32_t mode, int32_t instanceId, int32_t reservedA, int32_t reservedB)
{
    // A copy of our own: c_str() of a borrowed text would otherwise change the caller's string.
    const core::string text(message.data(), message.size(), kMemLog);
    LogEntry entry;
    entry.message = text.c_str();
    entry.strippedStackTrace = "";
    entry.stackTrace = "";
    entry.errorCode = errorCode;
    entry.file = file != nullptr ? file : "";
    entry.line = line;
    entry.mode = mode;
    entry.instanceId = instanceId;
    entry.reservedA = reservedA;
    entry.reservedB = reservedB;
    entry.sendToCallbacks = true;
    DispatchLogEntry(entry);
}
