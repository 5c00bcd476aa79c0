#pragma once
// Runtime statics: global state that units register before main and that engine start-up creates
// in ascending order (InitializeRuntimeStatics) and shutdown destroys in reverse order
// (ReleaseRuntimeStatics), possibly several times per process. Thread-local keys use order
// kRuntimeStaticOrderThreadLocal, most statics 0. Registration happens in static initialisers;
// the walks run on the main thread.
//
// Lazily created statics (StaticLazy) sit on top: an object created on first use, from any
// thread, or by the initialise walk, whichever comes first, and destroyed by the release walk.
// The record is owned by the registering unit (normally a global, see RuntimeStatic<T> in
// LazyStatic.h); the object it guards is owned by the record.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

inline constexpr int32_t kRuntimeStaticOrderThreadLocal = -1000000;

using RuntimeStaticCallback = void (*)(void* userData);

struct RuntimeStaticRecord
{
    int32_t order = 0;
    void* userData = nullptr;
    RuntimeStaticCallback create = nullptr;
    RuntimeStaticCallback destroy = nullptr;
    bool created = false;
    RuntimeStaticRecord* next = nullptr;
    RuntimeStaticRecord* previous = nullptr;
};

// Registering a record that is already linked moves it to the head and resets it; unregistering
// a record that is not linked does nothing. Neither allocates.
void RegisterRuntimeStatic(RuntimeStaticRecord* record, RuntimeStaticCallback create,
                           RuntimeStaticCallback destroy, int32_t order, void* userData);
void UnregisterRuntimeStatic(RuntimeStaticRecord* record);
void InitializeRuntimeStatics();
void ReleaseRuntimeStatics();

// Area and object names hold at most 31 characters plus the terminating NUL.
inline constexpr size_t kStaticLazyNameCapacity = 32;

using StaticLazyConstruct = void (*)(void* memory);
using StaticLazyDestruct = void (*)(void* object);

struct StaticLazy
{
    std::atomic<void*> object{nullptr};
    MemLabelId label{kMemDefaultId};
    size_t alignment = 16;
    size_t size = 0;
    StaticLazyConstruct construct = nullptr;
    StaticLazyDestruct destruct = nullptr;
    char areaName[kStaticLazyNameCapacity] = {};
    char objectName[kStaticLazyNameCapacity] = {};
    std::atomic<int32_t> creationLock{0};
    RuntimeStaticRecord registration;
};

// Describes the object (size, alignment, label, how to construct and destroy it in place) and
// registers the record's runtime static with order 0. Call once per record, from a static
// initialiser or the main thread.
void RegisterLazyStatic(StaticLazy* record, size_t size, size_t alignment, MemLabelId label,
                        StaticLazyConstruct construct, StaticLazyDestruct destruct);
// Copies both names (null counts as empty; longer names are cut to 31 characters). When
// createLater is false the object is created at once.
void InitializeLazyStatic(StaticLazy* record, const char* areaName, const char* objectName, bool createLater);
// Returns the object, creating it unless it exists. Any thread; concurrent first uses create it
// exactly once. Returns null (and logs) when it cannot be created, including when the object's own
// constructor asks for the object it is constructing.
void* CreateLazyStatic(StaticLazy* record);
// Destroys and frees the object, if any, and sets the pointer back to null; a later use creates
// it again.
void ReleaseLazyStatic(StaticLazy* record);
