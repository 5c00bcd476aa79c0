#pragma once

// Private to the runtime: the collector's header with the configuration used everywhere, the log
// helper and the metadata registry (managed allocation is in ObjectAllocation.h).

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace scripting::detail
{
// Initialises on first use (the collector, the attach of the calling thread).
void EnsureRuntimeInitialized();

// ClassRecord::m_AllocationFlags, worked out once per described class by ObjectNew.
inline constexpr std::uint8_t kAllocationKnown = 1;       // the other bits are valid
inline constexpr std::uint8_t kAllocationDirect = 2;      // ObjectNew may instantiate the class
inline constexpr std::uint8_t kAllocationPointerFree = 4; // no reference fields: not scanned
inline constexpr std::uint8_t kAllocationFinalizer = 8;   // instances are registered for finalization

// Makes, once, the exception raised in place of one that cannot be allocated.
void EnsureFallbackException();

void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Metadata registry, guarded by one recursive lock (describing a class may describe others).
std::recursive_mutex& RegistryMutex();
ImageRecord* FindOrCreateImage(const char* fileName);
void AddClassToImage(ImageRecord* image, ClassRecord* klass);
} // namespace scripting::detail
