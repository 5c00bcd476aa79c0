#pragma once

// Start-up, the domain, threads and the collector, and the object operations (allocation, boxing,
// type tests). Objects are allocated on the conservative collector's heap and never move.
//
// Threads: the thread that first initialises the runtime (normally the main thread) is attached by
// it. Any other thread must call ThreadAttach before it touches a managed object, and stays attached
// until it ends. An unattached thread is invisible to the collector: it may call only the string
// conversion helpers on objects kept alive by someone else (for example through a strong GC handle)
// and must not allocate, hold managed references on its stack, or invoke methods.
//
// Failures are reported through return values and managed exceptions; misuse of the API (null
// handles, wrong kinds) is also reported to the log callback when one is set.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <cstdint>

namespace scripting
{
struct Exception;

struct RuntimeOptions
{
    // Collect on every Nth managed allocation (0: never). The environment variable
    // SCRIPTING_RUNTIME_COLLECT_EVERY overrides it at initialisation.
    std::size_t collectEveryNthAllocation = 0;
    // False keeps the collector from ever running. SCRIPTING_RUNTIME_NO_COLLECTION=1 forces it off.
    bool collectionEnabled = true;
    // Bytes the collector's heap is grown to at initialisation (0: the collector's own start size),
    // so a program that knows its working set avoids the collections of the early growth steps.
    std::size_t initialHeapSize = 0;
    // Threads that mark during a collection, the collecting thread included (0: kDefaultMarkerThreads).
    // The environment variable GC_MARKERS, read by the collector, overrides it.
    unsigned markerThreads = 0;
};

// Two markers: the collecting thread and one helper. Each marker beyond them is woken at every
// refill of a thread's free lists and at every collection; with a game's heap of tens of megabytes
// those wake-ups cost more than the marking they share (a 15-core machine's default of 15 markers
// made an allocation-heavy frame ten times slower than one marker).
inline constexpr unsigned kDefaultMarkerThreads = 2;

// Largest heap ReserveHeap grows to in one request.
inline constexpr std::size_t kMaxHeapReserve = std::size_t{16} << 30;

enum class LogLevel
{
    kInfo,
    kWarning,
    kError,
};
using LogCallback = void (*)(LogLevel level, const char* message, void* userData);

// Initialises the collector and the runtime once; later calls change nothing and return false.
// Call it on the main thread. Every other entry point initialises with default options on first use.
bool RuntimeInitialize(const RuntimeOptions& options);
bool RuntimeIsInitialized();
void RuntimeSetLogCallback(LogCallback callback, void* userData);

// The root domain, created (with the runtime) on the first request.
DomainRecord* DomainGet();

// Threads.
ThreadRecord* ThreadAttach(DomainRecord* domain);
bool ThreadIsAttached();
// Detaches the calling thread early; threads are otherwise detached when they end.
void ThreadDetach();

// Collector. Where CollectionStopsOtherThreads is false (ThreadSanitizer builds, whose checker the
// collector's stop-the-world signals defeat) the collector never runs on its own: CollectGarbage and
// the every-Nth-allocation setting collect only while the calling thread is the only one attached,
// and do nothing otherwise.
void CollectGarbage();
bool CollectionStopsOtherThreads();
bool CollectionEnabled();
void SetCollectionEnabled(bool enabled);
void SetCollectEveryNthAllocation(std::size_t n);
std::size_t CollectEveryNthAllocation();
std::size_t CollectionCount();
// A value that differs from any earlier one once managed memory has been handed out since (by any
// attached thread: taken from its own lists, refilled or allocated from the collector). A caller that
// has just collected keeps it: while it is unchanged, no object can have been made that a new
// collection could find dead, so that caller need not collect again.
std::uint64_t ManagedAllocationStamp();
// Bytes of the collector's heap, free blocks included, also those the collector has handed back to
// the system after they stayed unused (they are mapped again when needed).
std::size_t HeapSize();
// Grows the heap to at least `bytes` (nothing when it is already that large). False, with a logged
// warning, for a size above kMaxHeapReserve or when the system refuses the memory.
bool ReserveHeap(std::size_t bytes);
// Frees memory returned by the runtime to the caller (for example TypeGetName).
void RuntimeFree(void* memory);

// Objects.
// A zeroed instance of the class with its class word set; no constructor runs. Null for classes that
// cannot be allocated this way (interfaces, open generics, arrays, strings).
Object* ObjectNew(ClassRecord* klass);
// ObjectNew, then the parameterless ".ctor". A class without one runs its base class's. An exception
// from the constructor comes back through `exception` and the result is null.
Object* ObjectNewConstructed(ClassRecord* klass, Exception** exception);
// Runs the parameterless constructor of the object's class (or the nearest base that has one).
bool ObjectRunConstructor(Object* object, Exception** exception);
ClassRecord* ObjectGetClass(Object* object);
// The object when it is an instance of the class (bases and interfaces included), else null.
Object* ObjectIsInstance(Object* object, ClassRecord* klass);
// As ObjectIsInstance, but a non-null object of another class raises InvalidCastException naming both
// types (through `exception`, or thrown when it is null).
Object* ObjectCastChecked(Object* object, ClassRecord* klass, Exception** exception);

// Boxing: a new object of a value-type class holding a copy of the value at kBoxedDataOffset.
Object* ValueBox(ClassRecord* valueClass, const void* value);
void* ObjectUnbox(Object* box);
} // namespace scripting
