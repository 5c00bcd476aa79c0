#pragma once
// Records of the two-stage load of persistent objects: the loading thread produces and reads an
// object into an ActivationRecord of the persistent manager's activation table; the main thread
// integrates it (enters it into the instance-ID map and calls AwakeFromLoad). LoadProgress is the
// caller's progress sink for threaded loads. The operations are members of PersistentManager
// (PersistentManager.h); the free functions below are the loading thread's and the game-manager
// start-up's entry points.
//
// Threads: a LoadProgress is used by the thread running the load; its callbacks run there.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct TypeTree;

struct ActivationRecord
{
    int32_t instanceID = 0;
    const TypeTree* storedTree = nullptr;
    Object* object = nullptr;
    bool typeChecked = false;
    bool completed = false;
    bool readRequested = false;
    // Set once a read was tried: a record whose read failed is not tried again, and is deleted by
    // the next integration of all records.
    bool readAttempted = false;
};

using LoadProgressCallback = void (*)(Object* object, void* userData);

struct LoadProgressCallbackEntry
{
    LoadProgressCallback function = nullptr;
    void* userData = nullptr;
};

struct LoadProgress
{
    float* output = nullptr;
    float maximum = 0;
    float total = 0;
    float processed = 0;
    dynamic_array<LoadProgressCallbackEntry> callbacks{kMemSerialization};

    // One list position: counts it and reports the fraction to output.
    void Step();
    void Report(Object* object) const;
};

// Flag of LoadFileCompletelyThreaded: give the file's objects a contiguous, unmapped ID range.
inline constexpr uint32_t kLoadFilePreallocateIDs = 1;

// The asset-reference storage (identifier -> count table, Runtime/Utilities/AssetReference) is
// registered as the runtime static "AssetReferenceStorage" (area "Managers") by this unit's static
// initialiser, so it exists from the moment the runtime statics are created.
