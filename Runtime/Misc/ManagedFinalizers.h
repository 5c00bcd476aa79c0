#pragma once
// The managed runtime's finalizers as the player runs them: once at the end of every frame (after
// the player loop's last system) and once more at shutdown, after the engine's objects are gone and
// before the runtime's shut-down. They run only here, on the main thread, so a finalizer that
// releases a native record (a coroutine's, an operation's) never races main-thread code using it.
//
// Threads: main thread only; a call from another thread runs nothing and logs an error.

#include <cstddef>

// Runs the queued finalizers; returns how many ran. Nothing (0) while the runtime is not up.
size_t RunManagedFinalizers();
// Shutdown: a full collection, then the finalizers it queued. Nothing while the runtime is not up.
size_t RunManagedFinalizersAtShutdown();
