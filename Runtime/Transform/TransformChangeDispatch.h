#pragma once
// TransformChangeDispatch: the registry of change-interest systems (renderers, physics, the
// hasChanged flag ...) and the collector of their changes. Each system owns one bit of the 64-bit
// per-slot masks of every hierarchy; setters mark those bits (see TransformAccess.h), the hierarchy
// is queued here, and each system later collects and clears the transforms carrying its bit.
// Systems whose changes are polled (the hasChanged flag) do not cause a hierarchy to be listed.
//
// Hierarchies copy the per-change-type masks when they are created, so systems register at
// start-up, before the first hierarchy exists. One process-wide instance
// (GetTransformChangeDispatch); tests may make their own for registration.
//
// Class-filtered systems: a system registered for a class is wanted by the transforms whose game
// object carries a component of that class or of a class derived from it. The dispatch keeps one
// entry per runtime type index (the class-filtered systems of that exact class, its bases' included),
// so a component's interest is one table read. The table follows the type registry: a class numbered
// after the table was filled is found on its first query, which refills the table once; a record
// outside the registry (no type index) is answered by walking its bases.
//
// Threads: registration, queueing and the start of a gather run on the main thread. A gather splits
// the listed hierarchies into at most 16 contiguous batches run as jobs on the job queue (inline
// when there is none); each batch first waits for the jobs still writing its own hierarchies and
// then touches only the hierarchies and list entries of its range. The calling thread waits for
// every batch before it returns. A gather callback is called in batch completion order; the arrays
// of GetAndClearChangedTransforms(WithMasks) hold the transforms in list order (each hierarchy's
// in depth-first order) whatever the number of workers.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/DynamicArray.h"

struct RuntimeTypeRecord;
class JobQueue;

class Component;

// One bit of a 64-bit mask per system.
inline constexpr size_t kMaxTransformChangeSystems = 64;
inline constexpr int32_t kTransformChangeSystemNone = -1;
// Most batch jobs one gather schedules, and the entries a batch buffers before handing them out.
inline constexpr int kTransformGatherMaxBatches = 16;
inline constexpr size_t kTransformGatherBufferSize = 32;

// Called from a batch job (any worker thread, several at once) with up to kTransformGatherBufferSize
// changed transforms and, per transform, the requested systems it had pending.
using TransformChangeGatherCallback = void (*)(void* userData, int batchIndex,
                                               const TransformAccess* accesses, const uint64_t* systems,
                                               size_t count);

// One gather batch's room for its changed transforms, kept by the dispatch between gathers. Each
// batch job sizes its own room from the hierarchies of its range before it clears anything, so a
// gather needs no pass over the whole list on the calling thread. Internal to the dispatch.
struct TransformGatherRoom
{
    TransformAccess* accesses = nullptr;
    uint64_t* masks = nullptr;
    size_t capacity = 0;
    size_t written = 0;
};

class TransformChangeDispatch
{
public:
    explicit TransformChangeDispatch(MemLabelId label = kMemTransform);
    ~TransformChangeDispatch();
    TransformChangeDispatch(const TransformChangeDispatch&) = delete;
    TransformChangeDispatch& operator=(const TransformChangeDispatch&) = delete;

    // Registers a system for the change types in changeTypes. Returns its index, or -1 with a logged
    // error when all 64 systems are in use.
    int32_t RegisterSystem(const char* name, TransformChangeMask changeTypes);
    // As RegisterSystem; transforms whose game object has a component of type (or of a class derived
    // from it) are interested in the system. -1 passes through; a null type is refused (logged, -1).
    int32_t RegisterSystemForClass(const char* name, TransformChangeMask changeTypes,
                                   const RuntimeTypeRecord* type);
    // The same with the arguments in the order the engine's older modules pass them.
    int32_t RegisterTypeBoundSystem(const char* name, const RuntimeTypeRecord* type,
                                    TransformChangeMask changeTypes);
    // Releases *systemIndex (ignored when -1 or not registered) and sets it to -1.
    void UnregisterSystem(int32_t* systemIndex);
    bool IsRegistered(int32_t systemIndex) const;
    const char* GetSystemName(int32_t systemIndex) const;

    // Systems registered for any of the change types in changeTypes.
    uint64_t GetSystemsInterestedIn(TransformChangeMask changeTypes) const;
    uint64_t GetTypeBoundChangeSystems() const { return m_TypeBoundSystems; }
    // Class-filtered systems whose class is type or one of its bases (0 for null).
    uint64_t GetTypeBoundSystemsFor(const RuntimeTypeRecord* type) const;

    // Polled systems never cause a hierarchy to be listed; they read their bits themselves.
    void SetPolledSystems(uint64_t mask) { m_PolledSystems = mask; }
    uint64_t GetPolledSystems() const { return m_PolledSystems; }
    // The hasChanged system's bit (0 while it is not registered).
    void SetHasChangedSystemMask(uint64_t mask) { m_HasChangedSystemMask = mask; }
    uint64_t GetHasChangedSystemMask() const { return m_HasChangedSystemMask; }

    // ORs the hierarchy's combined changed mask into the global one; lists the hierarchy once when
    // it carries a bit of a system that is not polled.
    void QueueHierarchy(TransformHierarchy* hierarchy);
    // The transform code's call after it set pending bits: the same as QueueHierarchy.
    void QueueTransformChange(TransformHierarchy* hierarchy) { QueueHierarchy(hierarchy); }
    // Removes the hierarchy from the list (the last entry takes its place). Not listed: ignored.
    void RemoveHierarchy(TransformHierarchy* hierarchy);
    size_t GetChangedHierarchyCount() const { return m_ChangedHierarchies.size(); }
    uint64_t GetGlobalChangedMask() const { return m_GlobalChangedMask; }

    // Appends the accesses whose changed mask carries the system's bit to output and clears that
    // bit. Hierarchies left with polled bits only leave the list. Returns the number appended.
    size_t GetAndClearChangedTransforms(int32_t systemIndex, dynamic_array<TransformAccess>& output);
    // The same for a set of systems; masks receives, per appended access, which of them had the change.
    size_t GetAndClearChangedTransformsWithMasks(uint64_t systems, dynamic_array<TransformAccess>& output,
                                                 dynamic_array<uint64_t>& masks);
    // Whether any transform had a pending change for one of the systems; consumes those changes.
    bool AnyTransformChanged(uint64_t systems);
    // The general gather: clears the systems' pending bits of every listed hierarchy, handing the
    // changed transforms to callback from the batch jobs. Returns the number of batch jobs run
    // (0 when nothing was pending for the systems).
    int GatherChangedTransforms(uint64_t systems, TransformChangeGatherCallback callback, void* userData);

    // Queue the gather's batch jobs run on; null (the default) means the engine's job queue, and
    // without one the batches run inline. The queue must outlive its use here.
    void SetJobQueue(JobQueue* queue) { m_JobQueue = queue; }

    // One system's interest in one slot. Setting refreshes the hierarchy's copy of the per-type
    // system masks first; clearing also drops the slot's pending bit for the system.
    void SetSystemInterested(TransformHierarchy* hierarchy, int32_t slot, int32_t systemIndex,
                             bool interested);
    bool GetSystemInterested(const TransformHierarchy* hierarchy, int32_t slot, int32_t systemIndex) const;

    // Class-filtered interest of one slot, kept in step with the components of the game object of the
    // slot's transform. Add ORs the component's systems into the slot's and the hierarchy's interest.
    // Remove (called once the component has left the game object's list) recomputes the slot's
    // interest from the components that remain, so a second component of a wanted class keeps it;
    // a class no system filters on changes nothing. Recompute sets the slot's class-filtered interest
    // from its transform's class and every component of its game object, and drops pending bits the
    // slot is no longer interested in. Invalid slots are ignored.
    void AddClassInterest(TransformHierarchy* hierarchy, int32_t slot, const Component* component);
    void RemoveClassInterest(TransformHierarchy* hierarchy, int32_t slot, const Component* component);
    void RecomputeClassInterest(TransformHierarchy* hierarchy, int32_t slot);

    // The same by class. ComponentRemoved recomputes like RemoveClassInterest when the slot has a
    // transform on a game object, and otherwise clears the class's systems from the slot.
    void ComponentAdded(TransformHierarchy* hierarchy, int32_t slot, const RuntimeTypeRecord* type);
    void ComponentRemoved(TransformHierarchy* hierarchy, int32_t slot, const RuntimeTypeRecord* type);
    // Sets the slot's class-filtered interest from the given classes (the game object's components)
    // and drops pending bits the slot is no longer interested in.
    void RefreshInterest(TransformHierarchy* hierarchy, int32_t slot, const RuntimeTypeRecord* const* types,
                         size_t typeCount);

    // Dispatch entry indices handed back by destroyed transforms.
    void ReleaseEntry(int32_t entryIndex) { m_ReleasedEntries.push_back(entryIndex); }
    const dynamic_array<int32_t>& GetReleasedEntries() const { return m_ReleasedEntries; }

    // Masks of change types 7, 0, 1, 2 in TransformSystemMaskIndex order, copied by new hierarchies.
    void GetHierarchySystemMasks(uint64_t (&masks)[4]) const;

private:
    struct System
    {
        const char* name = nullptr;
        TransformChangeMask changeTypes = TransformChangeMask::kNone;
        const RuntimeTypeRecord* boundType = nullptr;
        bool registered = false;
    };

    // Entry of the class-interest table (see the header comment).
    struct ClassInterest
    {
        const RuntimeTypeRecord* type;
        uint64_t systems;
    };

    void SetInterestBits(TransformHierarchy* hierarchy, int32_t slot, uint64_t bits, bool set);
    void StoreClassInterest(TransformHierarchy* hierarchy, int32_t slot, uint64_t classSystems);
    uint64_t ClassSystemsOfGameObject(const TransformHierarchy* hierarchy, int32_t slot,
                                      const Component* excluded) const;
    uint64_t ClassInterestMiss(const RuntimeTypeRecord* type) const;
    void RebuildClassInterest() const;
    void RebuildSystemsPerChangeType();
    // With rooms, each batch sizes its room first; refusedBatches tells whether a batch left its range
    // untouched for want of memory (its hierarchies stay listed and the systems stay pending).
    int RunGather(uint64_t systems, TransformChangeGatherCallback callback, void* userData,
                  TransformGatherRoom* rooms, bool& refusedBatches);
    size_t Gather(uint64_t systems, dynamic_array<TransformAccess>& output, dynamic_array<uint64_t>* masks);
    void ReleaseScratch();

    System m_Systems[kMaxTransformChangeSystems];
    uint64_t m_SystemsPerChangeType[kTransformChangeTypeCount] = {};
    uint64_t m_TypeBoundSystems = 0;
    uint64_t m_PolledSystems = 0;
    uint64_t m_HasChangedSystemMask = 0;
    uint64_t m_GlobalChangedMask = 0;
    dynamic_array<TransformHierarchy*> m_ChangedHierarchies;
    dynamic_array<int32_t> m_ReleasedEntries;
    JobQueue* m_JobQueue = nullptr;
    MemLabelId m_Label;
    TransformGatherRoom m_Rooms[kTransformGatherMaxBatches];
    // kMaxRuntimeTypeCount entries once a class-filtered system exists; main thread only.
    mutable ClassInterest* m_ClassInterest = nullptr;
};

// The process-wide dispatch, created on first use.
TransformChangeDispatch& GetTransformChangeDispatch();
