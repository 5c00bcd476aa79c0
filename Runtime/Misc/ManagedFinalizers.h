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
// The end of the process (the player's, a tool's, a test program's, after its last test): the
// finalizer of every object still registered, reachable or not, so native memory only finalizers
// release is back before the leak check at exit. No managed code may run afterwards; a player that
// starts again in the same process must not call it. Nothing while the runtime is not up.
size_t RunAllManagedFinalizersAtExit();
