/*
 * Registers ForwardLogEntry with the log and turns log entries into managed calls. An entry is
 * either invoked at once on the logging thread or copied into a mutex-guarded queue, which
 * DeliverQueue empties on the main thread. The atomic method pointer is the switch: while it is
 * null, entries are ignored and nothing is delivered. A thread-local flag marks a running
 * delivery, and both entry paths check it before they start another.
 */
#include "Runtime/Scripting/ManagedLogCallback.h"

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
struct QueuedEntry
{
    std::string message;
    std::string stackTrace;
    LogType type;
    bool mainThread;
};

struct Forwarding
{
    Mutex mutex;
    std::vector<QueuedEntry> queue; // under mutex
    std::atomic<size_t> dropped{0};
    // Application.CallLogCallback, read from the core table at installation (the table itself is
    // rebuilt on the main thread while other threads log).
    std::atomic<ScriptingMethodPtr> method{nullptr};
    bool installed = false; // main thread
};

Forwarding& State()
{
    static Forwarding state;
    return state;
}

// Set on a thread while it runs the managed handlers.
thread_local bool t_Delivering = false;

void Invoke(ScriptingMethodPtr method, const char* message, const char* stackTrace, LogType type,
            bool mainThread)
{
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingArgumentsAddString(invocation.arguments, message != nullptr ? message : "");
    ScriptingArgumentsAddString(invocation.arguments, stackTrace != nullptr ? stackTrace : "");
    ScriptingArgumentsAddEnum(invocation.arguments, static_cast<int32_t>(type));
    ScriptingArgumentsAddBoolean(invocation.arguments, mainThread);
    // The destructor clears the flag on every way out of Invoke. Plain false is enough, with no
    // earlier value to restore, because the callers do not start a delivery while the flag is set.
    struct Delivering
    {
        Delivering() { t_Delivering = true; }
        ~Delivering() { t_Delivering = false; }
    } delivering;
    // A handler's exception is logged by the invocation (and, being logged inside the delivery, is
    // not handed back to the handlers).
    ScriptingInvocationInvoke(invocation, nullptr);
}

void Enqueue(const LogEntry& entry, LogType type, bool mainThread)
{
    Forwarding& state = State();
    Mutex::AutoLock lock(state.mutex);
    if (state.queue.size() >= kMaxQueuedManagedLogEntries)
    {
        state.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const char* stack = entry.stackTrace != nullptr ? entry.stackTrace : "";
    // Both strings are copied, so a queued entry does not depend on the caller's pointers after
    // this returns.
    state.queue.push_back(QueuedEntry{entry.message != nullptr ? entry.message : "", stack, type, mainThread});
}

size_t DeliverQueue(ScriptingMethodPtr method)
{
    // The queue is swapped out so that the mutex is free while handlers run: other threads can go
    // on queueing, into the now empty vector, and a handler may ask for the queued count without
    // locking the mutex a second time.
    std::vector<QueuedEntry> taken;
    {
        Forwarding& state = State();
        Mutex::AutoLock lock(state.mutex);
        taken.swap(state.queue);
    }
    for (const QueuedEntry& queued : taken)
        Invoke(method, queued.message.c_str(), queued.stackTrace.c_str(), queued.type, queued.mainThread);
    return taken.size();
}

void ForwardLogEntry(const LogEntry& entry, LogType type, bool isMainThread)
{
    if (t_Delivering)
        return;
    ScriptingMethodPtr method = State().method.load(std::memory_order_acquire);
    if (method == nullptr)
        return;
    if (IsLoggingFromScriptingRuntime() || !ScriptingThreadIsAttached())
    {
        Enqueue(entry, type, isMainThread);
        return;
    }
    // Older queued entries go first to keep the order. An attached worker thread skips this, so
    // its entry can reach the handlers ahead of queued ones.
    if (isMainThread)
        DeliverQueue(method);
    Invoke(method, entry.message, entry.stackTrace, type, isMainThread);
}
} // namespace

bool InstallManagedLogCallback()
{
    Forwarding& state = State();
    // A domain loaded again has a new table: its entry point replaces the old one.
    state.method.store(GetCoreScriptingClasses().application_CallLogCallback, std::memory_order_release);
    if (state.installed)
        return true;
    state.dropped.store(0, std::memory_order_relaxed);
    state.installed = RegisterLogEntryCallback(&ForwardLogEntry);
    return state.installed;
}

void RemoveManagedLogCallback()
{
    Forwarding& state = State();
    // Cleared before unregistering, so an entry logged in between finds no method and is ignored.
    state.method.store(nullptr, std::memory_order_release);
    if (state.installed)
        UnregisterLogEntryCallback(&ForwardLogEntry);
    state.installed = false;
    // Declared before the lock and so destroyed after it: the strings are freed once the mutex is
    // released.
    std::vector<QueuedEntry> dropped;
    Mutex::AutoLock lock(state.mutex);
    dropped.swap(state.queue);
}

size_t DeliverQueuedManagedLogEntries()
{
    if (t_Delivering || !IsMainThread() || !ScriptingThreadIsAttached() || GetQueuedManagedLogEntryCount() == 0)
        return 0;
    ScriptingMethodPtr method = State().method.load(std::memory_order_acquire);
    return method != nullptr ? DeliverQueue(method) : 0;
}

size_t GetQueuedManagedLogEntryCount()
{
    Forwarding& state = State();
    Mutex::AutoLock lock(state.mutex);
    return state.queue.size();
}

size_t GetDroppedManagedLogEntryCount()
{
    return State().dropped.load(std::memory_order_relaxed);
}
