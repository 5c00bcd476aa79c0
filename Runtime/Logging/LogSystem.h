#pragma once
// The central log dispatcher. DispatchLogEntry classifies an entry by its mode bits, attaches a stack
// trace by the per-type setting, invokes the log-entry callbacks and writes one formatted text to the
// console (standard output, or standard error when SetConsoleStream chose it; after the console hook
// when one is installed). PrintConsole writes plain text to the same console without classification
// or callbacks.
//
// Threads: DispatchLogEntry, PrintConsole, PrintConsoleLines and LogMessageOnce may be called from any
// thread, also before and after main; they never fail towards their caller. Nested prints on one
// thread are limited: a log callback may log once more, deeper entries are dropped. The hooks and
// stack-trace settings are meant to be set during start-up; changing them later is safe but a
// concurrent dispatch may still see the old value.

#include <cstdarg>
#include <cstdint>

#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Utilities/CoreString.h"

// Entries nested deeper than this on one thread are dropped.
inline constexpr int kMaxLogRecursionDepth = 2;
// PrintConsoleLines' line length when none (or a value below 1) is given.
inline constexpr int kDefaultConsoleLineLength = 1023;

void DispatchLogEntry(const LogEntry& entry);

// Plain text to the console (severity kConsoleSeverityPlain).
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleV(const char* format, va_list args);
// Writes a long text line by line through PrintConsole: leading CR and LF are skipped, each piece up
// to the next CR, LF or the end is printed with a line break, pieces longer than maxLineLength are
// cut (the rest follows as further pieces), and runs of CR and LF end a piece. A maxLineLength of -1
// (or any value below 1) means kDefaultConsoleLineLength.
void PrintConsoleLines(const char* text, int maxLineLength);

// Console hook: receives the console severity, the format and its arguments. Returning 0 suppresses
// the write to the console stream. Null removes the hook.
using ConsoleHook = int (*)(int severity, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);

// The stream the console writes to. Standard output unless a program whose standard output carries
// results of its own (a benchmark's report) moves the console to standard error. It may be set at any
// time, also by a static initialiser before main.
enum class ConsoleStream
{
    kStandardOutput,
    kStandardError,
};
void SetConsoleStream(ConsoleStream stream);
ConsoleStream GetConsoleStream();

// Stack-trace provider, used for the "ScriptOnly" setting: fills both traces and may rewrite the file
// and line the console shows. Null removes it.
using StackTraceProvider = void (*)(const core::string& message, core::string& strippedStackTrace,
                                    core::string& stackTrace, int32_t errorCode, core::string& file,
                                    int32_t& line, uint32_t mode, int32_t instanceId);
void SetStackTraceProvider(StackTraceProvider provider);

// Stack-trace settings per log type (kLogTypeError .. kLogTypePlainConsole). A type's effective value
// is its override when one is set, else its default. Invalid types or values are logged and ignored.
void SetDefaultStackTraceLogTypeForAll(StackTraceLogType value);
void SetDefaultStackTraceLogType(LogType type, StackTraceLogType value);
// value kStackTraceLogNoOverride clears the override (the effective value stays until the next
// default is set); any other value also becomes the effective value.
void SetStackTraceLogTypeOverride(LogType type, int32_t value);
StackTraceLogType GetStackTraceLogType(LogType type);

// Logs the message with this mode and instance ID unless the same (message, mode, instanceId) was
// logged through here before. Before runtime statics are initialised (and after they are released)
// every call logs.
void LogMessageOnce(const core::string& message, uint32_t mode, int32_t instanceId);
// Releases the log's heap objects (the log-once set) at engine shutdown.
void LogShutdown();

// Log-entry callbacks: invoked for every entry with sendToCallbacks set, in registration order, on the
// thread that logs. They may log (once more, see above) and may register or unregister callbacks.
// Unregistering waits for calls of that callback still running on other threads, so its user data may
// be released afterwards (unless it is unregistered from inside a log callback).
using LogEntryCallback = void (*)(const LogEntry& entry, LogType type, bool isMainThread);
using LogEntryCallbackWithUserData = void (*)(void* userData, const LogEntry& entry, LogType type,
                                              bool isMainThread);

bool RegisterLogEntryCallback(LogEntryCallback callback);
bool RegisterLogEntryCallback(LogEntryCallbackWithUserData callback, void* userData);
void UnregisterLogEntryCallback(LogEntryCallback callback);
void UnregisterLogEntryCallback(LogEntryCallbackWithUserData callback, void* userData);
