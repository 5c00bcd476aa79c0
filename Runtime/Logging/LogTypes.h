#pragma once
// The log-entry record and its classification. Every error, warning, assertion and message of the
// native engine is a LogEntry handed to DispatchLogEntry (LogSystem.h). The mode bit values are an
// interface: callers combine them and the dispatcher classifies by them.

#include <cstdint>

// Numbering is fixed: it indexes the stack-trace tables and is exchanged with the managed layer.
enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeCount = 5,
    kLogTypePlainConsole = 5, // stack-trace tables only
    kLogTypeTableSize = 6,
};

enum StackTraceLogType : int32_t
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

// Mode bits used across the engine.
enum LogMode : uint32_t
{
    kLogModeError = 0x1,                     // an engine error
    kLogModeAssert = 0x2,                    // an assertion
    kLogModeLog = 0x4,                       // informational
    kLogModeFatal = 0x10,                    // with kLogModeError: fatal start-up failures, memory overflow
    kLogModeWarning = 0x200,                 // a warning
    kLogModeDontExtractStackTrace = 0x40000, // bit 18: no stack trace is obtained
    kLogModeException = 0x20000,             // bit 17: log type exception
    kLogModeRaw = 0x400000,                  // bit 22: printed as given, no stack trace obtained
    kLogModeOutOfMemory = 0x8000,            // memory manager's out-of-memory report (with 0x11)
};

inline constexpr uint32_t kLogModeErrorMask = 0x2951;
inline constexpr uint32_t kLogModeAssertMask = 0x200002;
inline constexpr uint32_t kLogModeWarningMask = 0x1280;
inline constexpr uint32_t kLogModeLongFormMask = 0x300;       // bits 8, 9: console long form forced
inline constexpr uint32_t kLogModeConsoleLogMask = 0x404;     // bits 2, 10: console severity 3
inline constexpr uint32_t kLogModeConsoleWarningMask = 0x280; // bits 7, 9: console severity 2

// Stack-trace override value meaning "no override".
inline constexpr int32_t kStackTraceLogNoOverride = -1;

// Severity handed to the console hook; a different order from LogType.
inline constexpr int kConsoleSeverityError = 0;
inline constexpr int kConsoleSeverityAssert = 1;
inline constexpr int kConsoleSeverityWarning = 2;
inline constexpr int kConsoleSeverityLog = 3;
inline constexpr int kConsoleSeverityPlain = 5; // PrintConsole text

struct LogEntry
{
    const char* message = "";
    const char* strippedStackTrace = nullptr;
    const char* stackTrace = nullptr;
    int32_t errorCode = 0;
    const char* file = "";
    int32_t line = -1;
    uint32_t mode = 0;
    int32_t instanceId = 0;
    int32_t reservedA = 0;
    int32_t reservedB = 0;
    bool sendToCallbacks = true;
};

// Log type of a mode bit set: exception first, then error, assert, warning, else log.
inline constexpr LogType LogTypeFromMode(uint32_t mode)
{
    if (mode & kLogModeException)
        return kLogTypeException;
    if (mode & kLogModeErrorMask)
        return kLogTypeError;
    if (mode & kLogModeAssertMask)
        return kLogTypeAssert;
    if (mode & kLogModeWarningMask)
        return kLogTypeWarning;
    return kLogTypeLog;
}

inline constexpr int ConsoleSeverityFromMode(uint32_t mode)
{
    if (mode & kLogModeConsoleLogMask)
        return kConsoleSeverityLog;
    if (mode & kLogModeConsoleWarningMask)
        return kConsoleSeverityWarning;
    if (mode & kLogModeAssertMask)
        return kConsoleSeverityAssert;
    return kConsoleSeverityError;
}
