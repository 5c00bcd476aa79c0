#pragma once
// Reporting helpers on top of DispatchLogEntry: errors, warnings and plain messages with printf
// formatting, and the engine's assertion macros for its own invariants (never for file contents:
// readers of outside data log an error and return their failure value).

#include <cstddef>

#include "Runtime/Logging/LogTypes.h"

// Messages up to this size (terminator included) are formatted on the stack; longer ones are
// formatted whole into a heap buffer under the Log label. Only when that buffer cannot be had is the
// message cut, and it then ends with kLogTruncatedMarker.
inline constexpr size_t kLogStringBufferSize = 4096;
inline constexpr const char kLogTruncatedMarker[] = " [message truncated]";

// Formats and dispatches one entry with an empty file name and the caller's line. Any thread.
void LogStringWithMode(uint32_t mode, int line, int instanceId, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#define ErrorString(msg) LogStringWithMode(kLogModeError, __LINE__, 0, "%s", (msg))
#define ErrorStringMsg(...) LogStringWithMode(kLogModeError, __LINE__, 0, __VA_ARGS__)
#define ErrorStringObject(instanceId, ...)                                                                   \
    LogStringWithMode(kLogModeError, __LINE__, (instanceId), __VA_ARGS__)
#define WarningString(msg) LogStringWithMode(kLogModeWarning, __LINE__, 0, "%s", (msg))
#define WarningStringMsg(...) LogStringWithMode(kLogModeWarning, __LINE__, 0, __VA_ARGS__)
#define LogString(msg) LogStringWithMode(kLogModeLog, __LINE__, 0, "%s", (msg))
#define LogStringMsg(...) LogStringWithMode(kLogModeLog, __LINE__, 0, __VA_ARGS__)

// Assert and AssertMsg stay in every build: a failed engine invariant is logged as an assertion
// and execution continues.
#define Assert(cond)                                                                                         \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond))                                                                                         \
            LogStringWithMode(kLogModeAssert, __LINE__, 0, "Assertion failed: %s", #cond);                   \
    } while (0)
#define AssertMsg(cond, ...)                                                                                 \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond))                                                                                         \
            LogStringWithMode(kLogModeAssert, __LINE__, 0, __VA_ARGS__);                                     \
    } while (0)
