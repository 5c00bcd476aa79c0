#pragma once

// Finalizers. A class that registers an instance method "Finalize" without parameters (directly or
// through a base class) has finalizable instances: ObjectNew registers each with the collector. When
// the collector finds such an object unreachable it queues it instead of reclaiming it; the queue is
// run only by FinalizersRun, on the thread that calls it, which the engine does once per frame on
// the main thread. Finalizers never run on the collector's own thread or inside an allocation. A
// finalizer runs once per registration; an object it revives is reclaimed later without running it
// again unless GCReRegisterForFinalize is called. An exception escaping a finalizer is logged and the
// remaining finalizers still run.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>

namespace scripting
{
// Runs the finalizers of every queued object on the calling thread (attached to the runtime) and
// returns how many ran. A call from inside a finalizer runs nothing and returns 0.
std::size_t FinalizersRun();
// True when the collector has queued objects whose finalizers have not run yet.
bool FinalizersPending();
// For the end of the process: runs the finalizer of every registered object, reachable or not, on
// the calling thread (attached), again for objects those finalizers register, until none is left;
// returns how many ran. Native memory that only finalizers release (curves, buffers) is given back
// before the leak check at exit. A finalized object that is still referenced sees what its finalizer
// left (typically a cleared native pointer), so no managed code may run in the process afterwards.
// A call from inside a finalizer runs nothing and returns 0.
std::size_t FinalizersRunAll();

// GC.SuppressFinalize and GC.ReRegisterForFinalize; a null object raises ArgumentNullException
// ("obj"). Objects of classes without a finalizer are left alone.
void GCSuppressFinalize(Object* object);
void GCReRegisterForFinalize(Object* object);

namespace detail
{
// Registers a new object when its class has a finalizer. ObjectNew calls it only for classes where
// ClassHasFinalizer (worked out once per class, then read without a lock) is true.
void RegisterFinalizerIfNeeded(Object* object);
bool ClassHasFinalizer(ClassRecord* klass);
} // namespace detail
} // namespace scripting
