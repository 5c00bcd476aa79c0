#pragma once
// The log entries the game's handlers hear: a log-entry callback (LogSystem.h) that hands every entry
// sent to callbacks to the managed Application.CallLogCallback (message, stack trace, log type,
// whether it was logged on the main thread) while the core module's entry point is known.
//
// Entries that cannot go to managed code at once wait in a bounded queue and are handed over in
// order, on the main thread, before the next entry that can go at once or by
// DeliverQueuedManagedLogEntries (the end of every player-loop frame):
// - the runtime kit's own lines (its misuse reports): the kit may log while holding its own locks
//   (the handle table's), which managed code run from there would take again;
// - entries of threads not attached to the runtime, which may not run managed code.
// A queued entry keeps its thread's main-thread flag, so the main-thread handler hears only entries
// logged on the main thread. When the queue is full further entries are counted and dropped.
//
// A handler that logs does not hear its own lines (they still reach the console and the other log
// callbacks): nothing is forwarded from inside a delivery on the same thread, so a handler cannot
// recurse through the log.
//
// Threads: the callback runs on whichever thread logs. Install, Remove and DeliverQueued are for the
// main thread.

#include <cstddef>

inline constexpr size_t kMaxQueuedManagedLogEntries = 256;

// Registers the callback (once; later calls change nothing). False when the log refused it.
bool InstallManagedLogCallback();
// Unregisters it and drops the queued entries.
void RemoveManagedLogCallback();
// Hands the queued entries over (main thread, attached, not inside a delivery); returns how many.
size_t DeliverQueuedManagedLogEntries();
size_t GetQueuedManagedLogEntryCount();
// Entries dropped because the queue was full, since the callback was installed.
size_t GetDroppedManagedLogEntryCount();
