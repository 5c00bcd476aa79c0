/*
 * Turns log entries into callback calls and console text. DispatchLogEntry normalises a copy of
 * the entry, obtains traces unless the mode forbids it, and passes it to PrintLogEntry, which runs
 * the callbacks first and then writes to the console. Entries and plain PrintConsole text meet in
 * ConsoleWriteV, where the hook may swallow them. Settings live in atomics and the nesting count
 * is per thread, while the log-once set has its own mutex, which is not held during dispatch.
 */
#include "Runtime/Logging/LogSystem.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
constexpr const char kStackTraceNotSupported[] = "Stacktrace is not supported on this platform.";

// The settings are atomics so that a late change (tests, a debugger option) races with nothing.
constinit std::atomic<int32_t> g_StackTraceOverride[kLogTypeTableSize] = {-1, -1, -1, -1, -1, -1};
// Indexed by LogType, like the overrides: plain log messages (index 3) start without a trace, the
// others with the script-only setting.
constinit std::atomic<int32_t> g_StackTraceEffective[kLogTypeTableSize] = {1, 1, 1, 0, 1, 1};
constinit std::atomic<ConsoleHook> g_ConsoleHook{nullptr};
constinit std::atomic<StackTraceProvider> g_StackTraceProvider{nullptr};
// Constant-initialised, so a setting made by another unit's static initialiser is never overwritten.
constinit std::atomic<ConsoleStream> g_ConsoleStream{ConsoleStream::kStandardOutput};

// Nested prints on this thread. A plain thread-local rather than a key recreated by the runtime
// statics: the count returns to 0 after every print, so there is nothing to reset between engine
// runs.
constinit thread_local int t_RecursionDepth = 0;

// Accepts 0 to 5: the bound is the table size, so kLogTypePlainConsole is a valid index although
// no mode maps to it.
bool IsValidLogType(int32_t type)
{
    return type >= 0 && type < kLogTypeTableSize;
}

// Rejects kStackTraceLogNoOverride (-1); SetStackTraceLogTypeOverride admits that value
// separately.
bool IsValidStackTraceLogType(int32_t value)
{
    return value >= kStackTraceLogNone && value <= kStackTraceLogFull;
}

// Indexes without a range check, so the type must come from LogTypeFromMode or have passed
// IsValidLogType.
int32_t EffectiveStackTraceLogType(LogType type)
{
    return g_StackTraceEffective[type].load(std::memory_order_relaxed);
}

FILE* ConsoleFile()
{
    return g_ConsoleStream.load(std::memory_order_relaxed) == ConsoleStream::kStandardError ? stderr : stdout;
}

void ConsoleWriteV(int severity, const char* format, va_list args)
{
    if (ConsoleHook hook = g_ConsoleHook.load(std::memory_order_acquire))
    {
        // The hook consumes its own copy; standard output still needs the arguments.
        va_list hookArgs;
        va_copy(hookArgs, args);
        const int result = hook(severity, format, hookArgs);
        va_end(hookArgs);
        if (result == 0)
            return;
    }
    FILE* stream = ConsoleFile();
    vfprintf(stream, format, args);
    // Pushes the text out of the stdio buffer at once, so it is not lost if the process dies soon
    // after.
    fflush(stream);
}

void ConsoleWrite(int severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConsoleWrite(int severity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleWriteV(severity, format, args);
    va_end(args);
}

// Writes the short form (message and line break) or the long form with file and line. A plain log
// of mode 0x4 with setting none is short; a warning (0x200) is long whatever its setting, because
// that bit is in kLogModeLongFormMask.
void WriteEntryToConsole(const LogEntry& entry, LogType type)
{
    const char* message = entry.message != nullptr ? entry.message : "";
    const int severity = ConsoleSeverityFromMode(entry.mode);
    const bool longForm =
        EffectiveStackTraceLogType(type) != kStackTraceLogNone || (entry.mode & kLogModeLongFormMask) != 0;
    if (!longForm)
    {
        ConsoleWrite(severity, "%s\n", message);
        return;
    }
    core::string text(message, kMemLog);
    if (entry.stackTrace != nullptr)
    {
        text += "\n";
        text += entry.stackTrace;
    }
    const bool hasLineBreak = entry.stackTrace != nullptr || strchr(message, '\n') != nullptr;
    // The longest prefix, "Error: -2147483648 ", takes 20 bytes with its terminator.
    char errorPrefix[32] = "";
    if (entry.errorCode != 0)
        snprintf(errorPrefix, sizeof(errorPrefix), "Error: %i ", entry.errorCode);
    ConsoleWrite(severity, "%s %s(%sFilename: %s Line: %i)%s", text.c_str(), hasLineBreak ? "\n" : "",
                 errorPrefix, entry.file != nullptr ? entry.file : "", entry.line,
                 hasLineBreak ? "\n\n" : "\n");
}

class RecursionScope
{
public:
    RecursionScope() { ++t_RecursionDepth; }
    ~RecursionScope() { --t_RecursionDepth; }
    RecursionScope(const RecursionScope&) = delete;
    RecursionScope& operator=(const RecursionScope&) = delete;
};

// An entry logged by a callback is printed in full before the outer entry reaches the console.
void PrintLogEntry(const LogEntry& entry)
{
    const LogType type = LogTypeFromMode(entry.mode);
    // Tested before the scope raises the count: a first entry sees 0, one logged from its callback
    // sees 1, and one logged from that callback sees 2 and is dropped.
    if (t_RecursionDepth >= kMaxLogRecursionDepth)
        return;
    RecursionScope scope;
    if (entry.sendToCallbacks)
        GlobalCallbacksGet()[kGlobalCallbackLogEntry].InvokeAllWith<const LogEntry&, LogType, bool>(
            entry, type, IsMainThread());
    WriteEntryToConsole(entry, type);
}

// Fills the two traces (and possibly the file and line) by the type's stack-trace setting.
void ObtainStackTrace(LogEntry& copy, LogType type, core::string& stripped, core::string& full,
                      core::string& file)
{
    switch (EffectiveStackTraceLogType(type))
    {
        case kStackTraceLogFull:
            full.assign(kStackTraceNotSupported);
            stripped.assign(kStackTraceNotSupported);
            break;
        case kStackTraceLogScriptOnly:
            if (StackTraceProvider provider = g_StackTraceProvider.load(std::memory_order_acquire))
            {
                const core::string message(copy.message, kMemLog);
                // copy.file cannot be null here, because DispatchLogEntry has replaced null with
                // an empty string.
                file.assign(copy.file);
                provider(message, stripped, full, copy.errorCode, file, copy.line, copy.mode,
                         copy.instanceId);
                // The entry now points into the caller's string, which therefore has to outlive
                // the printing.
                copy.file = file.c_str();
            }
            break;
        default:
            break;
    }
}

// ---- log-once set ----

struct LogOnceKey
{
    core::string message;
    uint32_t mode;
    int32_t instanceId;
};

// Orders by the two integers first, so message texts are compared only when both are equal. Keys
// are duplicates only if all three parts match.
struct LogOnceKeyLess
{
    bool operator()(const LogOnceKey& a, const LogOnceKey& b) const
    {
        if (a.instanceId != b.instanceId)
            return a.instanceId < b.instanceId;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        return a.message.compare(b.message) < 0;
    }
};

// Guards the set's contents and its destruction, so a release on the main thread never frees nodes
// that another thread is searching.
constinit std::mutex g_LogOnceMutex;

class LogOnceSet
{
public:
    LogOnceSet() = default;
    ~LogOnceSet()
    {
        std::lock_guard<std::mutex> lock(g_LogOnceMutex);
        // Frees the nodes while the lock is held; m_Keys itself is destroyed after the body, when
        // the lock is already gone, and is empty by then.
        m_Keys.clear();
    }
    LogOnceSet(const LogOnceSet&) = delete;
    LogOnceSet& operator=(const LogOnceSet&) = delete;

    // True when the key was not there yet (and is now).
    bool Insert(const core::string& message, uint32_t mode, int32_t instanceId)
    {
        // The key owns a copy of the message, so the caller's string may go away. The caller must
        // hold g_LogOnceMutex.
        return m_Keys
            .insert(LogOnceKey{core::string(message.data(), message.size(), kMemUtility), mode, instanceId})
            .second;
    }

private:
    std::set<LogOnceKey, LogOnceKeyLess, stl_allocator<LogOnceKey, kMemUtilityId>> m_Keys;
};

RuntimeStatic<LogOnceSet> g_LogMessages(kMemUtility, "Log System", "LogMessages");

// False when the key was logged before; true when it is new or no set exists.
bool ShouldLogOnce(const core::string& message, uint32_t mode, int32_t instanceId)
{
    // Covers both fetching the set and inserting, so the set cannot be cleared in between, and of
    // two threads with the same new key just one gets true.
    std::lock_guard<std::mutex> lock(g_LogOnceMutex);
    LogOnceSet* set = g_LogMessages.GetIfCreated();
    if (set == nullptr)
        return true;
    try
    {
        return set->Insert(message, mode, instanceId);
    }
    catch (const std::bad_alloc&)
    {
        // The memory manager has reported it; the message itself is still worth logging.
        return true;
    }
}
} // namespace

void DispatchLogEntry(const LogEntry& entry)
{
    // A shallow copy: the text pointers still belong to the caller and are needed only until this
    // call returns.
    LogEntry copy = entry;
    if (copy.message == nullptr)
        copy.message = "";
    if (copy.file == nullptr)
        copy.file = "";
    // Raw entries leave before the traces are touched, so traces supplied by the caller, or null
    // ones, reach the callbacks unchanged.
    if (copy.mode & kLogModeRaw)
    {
        PrintLogEntry(copy);
        return;
    }
    // Declared here rather than in ObtainStackTrace because the entry points into them while it is
    // printed.
    core::string stripped(kMemLog);
    core::string full(kMemLog);
    core::string file(kMemLog);
    if ((copy.mode & kLogModeDontExtractStackTrace) == 0)
        ObtainStackTrace(copy, LogTypeFromMode(copy.mode), stripped, full, file);
    // Replaces any traces the caller supplied, with empty strings if none were obtained. The
    // pointers are taken after the strings are filled, since filling may move their buffers.
    copy.strippedStackTrace = stripped.c_str();
    copy.stackTrace = full.c_str();
    PrintLogEntry(copy);
}

void PrintConsoleV(const char* format, va_list args)
{
    if (format == nullptr)
        return;
    ConsoleWriteV(kConsoleSeverityPlain, format, args);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleV(format, args);
    va_end(args);
}

// With a maxLineLength of 4, "\nabcdef\r\n\ngh" prints as "abcd", "ef" and "gh": the leading break
// is skipped, the long line is cut, and the run of three breaks yields no empty line.
void PrintConsoleLines(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    const size_t maxLength =
        maxLineLength < 1 ? kDefaultConsoleLineLength : static_cast<size_t>(maxLineLength);
    auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    while (isBreak(*text))
        ++text;
    // One piece buffer for the whole text, bounded by the text itself.
    const size_t textLength = strlen(text);
    // A huge maxLineLength costs nothing for a short text: 1000000 with 20 characters needs 21
    // bytes and stays on the stack.
    const size_t bufferSize = (maxLength < textLength ? maxLength : textLength) + 1;
    char stackBuffer[kDefaultConsoleLineLength + 1];
    char* piece = stackBuffer;
    if (bufferSize > sizeof(stackBuffer))
    {
        piece = static_cast<char*>(MALLOC_WITH_LABEL(kMemLog, bufferSize));
        // Without a buffer nothing is printed, and the caller is not told.
        if (piece == nullptr)
            return;
    }
    // Here text never stands on a break and maxLength is at least 1, so each pass consumes at
    // least one character and the loop ends.
    while (*text != '\0')
    {
        size_t length = 0;
        while (length < maxLength && text[length] != '\0' && !isBreak(text[length]))
            ++length;
        memcpy(piece, text, length);
        piece[length] = '\0';
        // The piece is passed as an argument, so percent signs in the text are printed and not
        // taken as format.
        PrintConsole("%s\n", piece);
        text += length;
        while (isBreak(*text))
            ++text;
    }
    if (piece != stackBuffer)
        FREE_WITH_LABEL(kMemLog, piece);
}

void SetConsoleHook(ConsoleHook hook)
{
    // Pairs with the acquire load in ConsoleWriteV, so a thread that sees the hook also sees what
    // was written before it was installed.
    g_ConsoleHook.store(hook, std::memory_order_release);
}

void SetConsoleStream(ConsoleStream stream)
{
    g_ConsoleStream.store(stream, std::memory_order_relaxed);
}

ConsoleStream GetConsoleStream()
{
    return g_ConsoleStream.load(std::memory_order_relaxed);
}

void SetStackTraceProvider(StackTraceProvider provider)
{
    g_StackTraceProvider.store(provider, std::memory_order_release);
}

void SetDefaultStackTraceLogType(LogType type, StackTraceLogType value)
{
    if (!IsValidLogType(type) || !IsValidStackTraceLogType(value))
    {
        ErrorStringMsg("Invalid stack trace setting %d for log type %d.", static_cast<int>(value),
                       static_cast<int>(type));
        return;
    }
    const int32_t override = g_StackTraceOverride[type].load(std::memory_order_relaxed);
    // An override wins: with override 2, a new default of 0 leaves the effective value at 2. The
    // default is not stored anywhere else.
    g_StackTraceEffective[type].store(override != kStackTraceLogNoOverride ? override : value,
                                      std::memory_order_relaxed);
}

void SetDefaultStackTraceLogTypeForAll(StackTraceLogType value)
{
    // Checked up front so that a bad value logs one error instead of one for each type.
    if (!IsValidStackTraceLogType(value))
    {
        ErrorStringMsg("Invalid stack trace setting %d.", static_cast<int>(value));
        return;
    }
    for (int32_t type = 0; type < kLogTypeTableSize; ++type)
        SetDefaultStackTraceLogType(static_cast<LogType>(type), value);
}

void SetStackTraceLogTypeOverride(LogType type, int32_t value)
{
    if (!IsValidLogType(type) || (value != kStackTraceLogNoOverride && !IsValidStackTraceLogType(value)))
    {
        ErrorStringMsg("Invalid stack trace override %d for log type %d.", value, static_cast<int>(type));
        return;
    }
    g_StackTraceOverride[type].store(value, std::memory_order_relaxed);
    // Clearing leaves the effective value alone, as no earlier default is kept that could be
    // restored.
    if (value != kStackTraceLogNoOverride)
        g_StackTraceEffective[type].store(value, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType(LogType type)
{
    // An invalid type reads as none and, unlike in the setters, is not logged.
    if (!IsValidLogType(type))
        return kStackTraceLogNone;
    return static_cast<StackTraceLogType>(EffectiveStackTraceLogType(type));
}

void LogMessageOnce(const core::string& message, uint32_t mode, int32_t instanceId)
{
    // The key is recorded and the mutex released before dispatch, so a callback may call
    // LogMessageOnce itself without deadlock, and repeating this same message there is suppressed.
    if (!ShouldLogOnce(message, mode, instanceId))
        return;
    const core::string text(message.data(), message.size(), kMemLog);
    LogEntry entry;
    entry.message = text.c_str();
    entry.file = "";
    entry.line = 0;
    entry.mode = mode;
    entry.instanceId = instanceId;
    DispatchLogEntry(entry);
}

void LogShutdown()
{
    // Must not be called with g_LogOnceMutex held, because the set's destructor locks it.
    g_LogMessages.Release();
}

bool RegisterLogEntryCallback(LogEntryCallback callback)
{
    return GlobalCallbacksGet()[kGlobalCallbackLogEntry].RegisterWith(callback);
}

bool RegisterLogEntryCallback(LogEntryCallbackWithUserData callback, void* userData)
{
    // Shares one callback list with the overload above, so PrintLogEntry reaches both kinds with a
    // single invocation.
    return GlobalCallbacksGet()[kGlobalCallbackLogEntry].RegisterWith(callback, userData);
}

void UnregisterLogEntryCallback(LogEntryCallback callback)
{
    GlobalCallbacksGet()[kGlobalCallbackLogEntry].UnregisterWith(callback);
}

void UnregisterLogEntryCallback(LogEntryCallbackWithUserData callback, void* userData)
{
    // Takes the same callback and userData pair that was registered.
    GlobalCallbacksGet()[kGlobalCallbackLogEntry].UnregisterWith(callback, userData);
}
