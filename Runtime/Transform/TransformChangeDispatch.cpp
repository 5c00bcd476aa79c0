/*
 * Keeps a registry of change systems, a list of hierarchies with pending changes, and a table from
 * runtime class to the systems that want it. Changes enter through QueueHierarchy, which lists a
 * hierarchy and merges its bits into a global mask. A gather splits that list into batches, clears
 * the requested bits in jobs, hands the changed slots to a callback, and then compacts the list on
 * the calling thread. The interest functions decide which bits a slot carries, and wait on the
 * hierarchy's fence before writing to it. A system's index is also its bit number in every mask
 * used here.
 */
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<TransformChangeDispatch> s_Dispatch(kMemTransform, "Transform", "TransformChangeDispatch");

// The index must be 0 to 63, since a wider or negative shift is undefined. Code that takes an
// index from outside checks IsRegistered before calling this.
uint64_t Bit(int32_t index)
{
    return uint64_t(1) << index;
}

// Walks the base chain upward from type, so a class matches itself, and a null type matches
// nothing.
bool IsTypeOrDerived(const RuntimeTypeRecord* type, const RuntimeTypeRecord* base)
{
    for (const RuntimeTypeRecord* t = type; t != nullptr; t = t->base)
        if (t == base)
            return true;
    return false;
}
} // namespace

TransformChangeDispatch& GetTransformChangeDispatch()
{
    return *s_Dispatch.Get();
}

TransformChangeDispatch::TransformChangeDispatch(MemLabelId label)
    : m_ChangedHierarchies(label), m_ReleasedEntries(label), m_Label(label)
{
}

TransformChangeDispatch::~TransformChangeDispatch()
{
    ReleaseScratch();
    if (m_ClassInterest != nullptr)
        FREE_WITH_LABEL(m_Label, m_ClassInterest);
    // Hierarchies can outlive the dispatch, so their stored positions are reset rather than left
    // pointing into a list that is gone.
    for (TransformHierarchy* h : m_ChangedHierarchies)
        h->dispatchListPosition = kTransformHierarchyNotListed;
}

int32_t TransformChangeDispatch::RegisterSystem(const char* name, TransformChangeMask changeTypes)
{
    // The lowest free entry is taken, so an index given back by UnregisterSystem can be handed to
    // a later system.
    for (size_t i = 0; i < kMaxTransformChangeSystems; ++i)
    {
        if (m_Systems[i].registered)
            continue;
        // The bound class starts as null. RegisterSystemForClass fills it in afterwards, once the
        // index is known.
        m_Systems[i] = System{name, changeTypes, nullptr, true};
        RebuildSystemsPerChangeType();
        return static_cast<int32_t>(i);
    }
    ErrorStringMsg("Only up to %d systems are supported in TransformChangeDispatch",
                   static_cast<int>(kMaxTransformChangeSystems));
    return kTransformChangeSystemNone;
}

int32_t TransformChangeDispatch::RegisterSystemForClass(const char* name, TransformChangeMask changeTypes,
                                                        const RuntimeTypeRecord* type)
{
    if (type == nullptr)
    {
        ErrorStringMsg("TransformChangeDispatch: system \"%s\" registered for no class",
                       name != nullptr ? name : "");
        return kTransformChangeSystemNone;
    }
    const int32_t index = RegisterSystem(name, changeTypes);
    if (index == kTransformChangeSystemNone)
        return index;
    // The class and the type-bound bit must both be set before the rebuild: it returns at once
    // while m_TypeBoundSystems is 0, and it skips systems without a class.
    m_Systems[index].boundType = type;
    m_TypeBoundSystems |= Bit(index);
    RebuildClassInterest();
    return index;
}

int32_t TransformChangeDispatch::RegisterTypeBoundSystem(const char* name, const RuntimeTypeRecord* type,
                                                         TransformChangeMask changeTypes)
{
    return RegisterSystemForClass(name, changeTypes, type);
}

void TransformChangeDispatch::UnregisterSystem(int32_t* systemIndex)
{
    if (systemIndex == nullptr || !IsRegistered(*systemIndex))
        return;
    // The bit and the class-filtered flag are read first, because the steps below clear both the
    // entry and the mask they come from.
    const uint64_t bit = Bit(*systemIndex);
    const bool classFiltered = (m_TypeBoundSystems & bit) != 0;
    m_Systems[*systemIndex] = System{};
    m_TypeBoundSystems &= ~bit;
    m_PolledSystems &= ~bit;
    m_HasChangedSystemMask &= ~bit;
    m_GlobalChangedMask &= ~bit;
    for (uint64_t& mask : m_SystemsPerChangeType)
        mask &= ~bit;
    // The bit is removed from the class table in place, so a later system that reuses this index
    // does not inherit the old class filter. No refill is needed, as the other systems' bits are
    // unaffected.
    if (classFiltered && m_ClassInterest != nullptr)
        for (size_t i = 0; i < kMaxRuntimeTypeCount; ++i)
            m_ClassInterest[i].systems &= ~bit;
    *systemIndex = kTransformChangeSystemNone;
}

bool TransformChangeDispatch::IsRegistered(int32_t systemIndex) const
{
    return systemIndex >= 0 && static_cast<size_t>(systemIndex) < kMaxTransformChangeSystems &&
           m_Systems[systemIndex].registered;
}

const char* TransformChangeDispatch::GetSystemName(int32_t systemIndex) const
{
    return IsRegistered(systemIndex) ? m_Systems[systemIndex].name : nullptr;
}

// Recomputes, for every change type, the set of systems registered for it. Change type n is flag 1
// << n, so if systems 0 and 3 both registered for type 2, entry 2 becomes 0b1001.
void TransformChangeDispatch::RebuildSystemsPerChangeType()
{
    for (uint32_t type = 0; type < kTransformChangeTypeCount; ++type)
    {
        const TransformChangeMask bit = static_cast<TransformChangeMask>(1u << type);
        uint64_t mask = 0;
        for (size_t i = 0; i < kMaxTransformChangeSystems; ++i)
            if (m_Systems[i].registered && HasAnyFlag(m_Systems[i].changeTypes, bit))
                mask |= Bit(static_cast<int32_t>(i));
        m_SystemsPerChangeType[type] = mask;
    }
}

// ORs the per-type masks of the requested flags. If type 0 has systems 0b0011 and type 2 has
// 0b0110, a request for flags 0b101 gives 0b0111. A system registered for several of the types
// appears once.
uint64_t TransformChangeDispatch::GetSystemsInterestedIn(TransformChangeMask changeTypes) const
{
    uint64_t mask = 0;
    const uint32_t bits = static_cast<uint32_t>(changeTypes);
    for (uint32_t type = 0; type < kTransformChangeTypeCount; ++type)
        if (bits & (1u << type))
            mask |= m_SystemsPerChangeType[type];
    return mask;
}

// The hierarchy's four masks have their own order, which differs from the change type numbering,
// so each is assigned by name.
void TransformChangeDispatch::GetHierarchySystemMasks(uint64_t (&masks)[4]) const
{
    masks[kSystemMaskLocal] = m_SystemsPerChangeType[kTransformChangeLocalValues];
    masks[kSystemMaskPosition] = m_SystemsPerChangeType[kTransformChangeWorldPosition];
    masks[kSystemMaskRotation] = m_SystemsPerChangeType[kTransformChangeWorldRotation];
    masks[kSystemMaskScale] = m_SystemsPerChangeType[kTransformChangeWorldScale];
}

// ---- Class interest ----

uint64_t TransformChangeDispatch::GetTypeBoundSystemsFor(const RuntimeTypeRecord* type) const
{
    // Without class-filtered systems the answer is 0 for any class, and the table need not exist.
    if (type == nullptr || m_TypeBoundSystems == 0)
        return 0;
    const uint32_t index = type->runtimeTypeIndex;
    // The stored record is compared as well as the index, because the registry may have renumbered
    // its classes since the table was filled. A mismatch goes to the slow path instead of
    // returning another class's systems.
    if (m_ClassInterest != nullptr && index < kMaxRuntimeTypeCount && m_ClassInterest[index].type == type)
        return m_ClassInterest[index].systems;
    return ClassInterestMiss(type);
}

// Answers a class the table does not hold. It refills the table if the registry knows the class,
// and otherwise compares the class's bases with every class-filtered system.
uint64_t TransformChangeDispatch::ClassInterestMiss(const RuntimeTypeRecord* type) const
{
    // Numbered by the registry since the table was filled (or renumbered): refill once.
    const uint32_t index = type->runtimeTypeIndex;
    // The registry is asked first so that a record it does not hold, which a refill could never
    // add, does not cost a rebuild on every query.
    if (index < kMaxRuntimeTypeCount && GetRuntimeTypeByIndex(index) == type)
    {
        RebuildClassInterest();
        if (m_ClassInterest != nullptr && m_ClassInterest[index].type == type)
            return m_ClassInterest[index].systems;
    }
    // Outside the registry: its bases are all there is to go by.
    uint64_t mask = 0;
    for (size_t i = 0; i < kMaxTransformChangeSystems; ++i)
        if (m_Systems[i].registered && m_Systems[i].boundType != nullptr &&
            IsTypeOrDerived(type, m_Systems[i].boundType))
            mask |= Bit(static_cast<int32_t>(i));
    return mask;
}

// Refills the whole table from the current type registry. It is const and writes a mutable member
// because lookups reach it through ClassInterestMiss.
void TransformChangeDispatch::RebuildClassInterest() const
{
    if (m_TypeBoundSystems == 0)
        return;
    if (m_ClassInterest == nullptr)
    {
        m_ClassInterest = static_cast<ClassInterest*>(
            MALLOC_WITH_LABEL(m_Label, kMaxRuntimeTypeCount * sizeof(ClassInterest)));
        if (m_ClassInterest == nullptr)
            return; // every query walks the bases instead
    }
    const RuntimeTypeArray& types = GetRuntimeTypeArray();
    const uint32_t count = types.count < kMaxRuntimeTypeCount ? types.count : uint32_t(kMaxRuntimeTypeCount);
    // Every entry is rewritten, which drops bits left from an earlier numbering. Entries past the
    // registry's count get a null type, which no lookup can match since null classes are answered
    // earlier.
    for (uint32_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        m_ClassInterest[i] = ClassInterest{i < count ? types.types[i] : nullptr, 0};
    dynamic_array<const RuntimeTypeRecord*> derived(kMemTempAlloc);
    for (size_t i = 0; i < kMaxTransformChangeSystems; ++i)
    {
        const RuntimeTypeRecord* bound = m_Systems[i].boundType;
        if (!m_Systems[i].registered || bound == nullptr)
            continue;
        const uint64_t bit = Bit(static_cast<int32_t>(i));
        // Confirms that the bound class really sits at its own index in the registry. The search
        // for derived types is used only for classes that pass.
        if (bound->runtimeTypeIndex >= count || types.types[bound->runtimeTypeIndex] != bound)
        {
            // A class the registry has not numbered: its derived classes are known only by their bases.
            for (uint32_t t = 0; t < count; ++t)
                if (IsTypeOrDerived(m_ClassInterest[t].type, bound))
                    m_ClassInterest[t].systems |= bit;
            continue;
        }
        derived.resize(0);
        FindAllDerivedTypes(bound, derived, kFindDerivedTypesSkipAbstract);
        for (const RuntimeTypeRecord* type : derived)
        {
            const uint32_t index = type->runtimeTypeIndex;
            // A derived type gets the bit only where the table holds that same record, so an index
            // out of range or out of step is skipped rather than written.
            if (index < kMaxRuntimeTypeCount && m_ClassInterest[index].type == type)
                m_ClassInterest[index].systems |= bit;
        }
    }
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    // The global mask is updated before the early returns. A hierarchy already listed may have
    // gained bits for another system, and that system's next gather would otherwise stop at its
    // first check.
    m_GlobalChangedMask |= hierarchy->combinedChangedMask;
    if (hierarchy->dispatchListPosition != kTransformHierarchyNotListed)
        return;
    // With polled mask 0b100, a combined mask of 0b100 leaves the hierarchy unlisted, while 0b101
    // lists it.
    if ((hierarchy->combinedChangedMask & ~m_PolledSystems) == 0)
        return;
    // The position is taken before the push, so it equals the index the new entry receives.
    hierarchy->dispatchListPosition = m_ChangedHierarchies.size();
    m_ChangedHierarchies.push_back(hierarchy);
}

void TransformChangeDispatch::RemoveHierarchy(TransformHierarchy* hierarchy)
{
    // The stored position makes removal constant time. The entry is also compared with the
    // hierarchy, so a position that does not belong to this list changes nothing.
    const size_t position = hierarchy->dispatchListPosition;
    if (position == kTransformHierarchyNotListed || position >= m_ChangedHierarchies.size() ||
        m_ChangedHierarchies[position] != hierarchy)
        return;
    TransformHierarchy* last = m_ChangedHierarchies.back();
    m_ChangedHierarchies[position] = last;
    last->dispatchListPosition = position;
    m_ChangedHierarchies.pop_back();
    // Must come after the position of the last entry is set: when the hierarchy is itself the last
    // entry, that step writes to this same field, and this line has the final word.
    hierarchy->dispatchListPosition = kTransformHierarchyNotListed;
}

namespace
{
// One batch of a gather: a contiguous range of the listed hierarchies.
struct GatherBatch
{
    // Points into the dispatch's own list, so the list must not grow or shrink while batches run.
    TransformHierarchy** hierarchies;
    uint32_t count;
    // Entries still listed after the batch. They are packed at the front of its range, and
    // RunGather closes the gaps between ranges.
    uint32_t survivors;
    int index;
    uint64_t systems;
    // A copy of the polled mask taken when the batch was set up, used to decide which hierarchies
    // stay listed.
    uint64_t polled;
    TransformChangeGatherCallback callback;
    void* userData;
    // Room to size before anything is cleared (the gathers' own output); null for plain callbacks.
    bool (*reserve)(void* userData, int batchIndex, size_t bound);
    bool refused; // reserve failed: the range is left as it was
};

// The combined masks are a quick test made without walking slots. The interest mask may still hold
// bits that no slot wants any more, so true means the hierarchy may report something.
bool Reportable(const TransformHierarchy* h, uint64_t systems)
{
    return (h->combinedChangedMask & systems) != 0 && (h->combinedInterestMask & systems) != 0;
}

// Clears the systems' bits of one hierarchy, handing the changed slots out 32 at a time.
// Pending bits of a hierarchy whose interest misses the systems are dropped unreported: nothing
// follows them, and a batch's bound counts only interested hierarchies.
void GatherHierarchy(GatherBatch& b, TransformHierarchy* h, TransformAccess* accesses, uint64_t* bits,
                     size_t& buffered)
{
    const bool report = (h->combinedInterestMask & b.systems) != 0;
    uint64_t combined = 0;
    const size_t used = TransformHierarchyGetUsedCount(h);
    int32_t s = 0;
    // Starts at slot 0 and follows the next links, giving depth-first order. The walk ends at a
    // negative link or after the used count, whichever comes first.
    for (size_t n = 0; n < used && s >= 0; ++n, s = h->nextIndices[s])
    {
        const uint64_t hit = h->changedMasks[s] & b.systems;
        if (hit != 0)
            h->changedMasks[s] &= ~hit;
        if (hit != 0 && report)
        {
            accesses[buffered] = TransformAccess{h, s};
            bits[buffered] = hit;
            // A full buffer goes out at once. The buffer is shared by the hierarchies of a batch,
            // so one callback may carry slots from several of them.
            if (++buffered == kTransformGatherBufferSize)
            {
                b.callback(b.userData, b.index, accesses, bits, buffered);
                buffered = 0;
            }
        }
        // Collected after the slot's bits were cleared, so the stored combined mask is exact
        // again. With systems 0b01 and slots holding 0b01 and 0b11, the slots end as 0 and 0b10,
        // and the combined mask as 0b10.
        combined |= h->changedMasks[s];
    }
    h->combinedChangedMask = combined;
}

// Upper bound of what the batch reports: the used slots of every reportable hierarchy of its range.
size_t BatchBound(const GatherBatch& b)
{
    size_t bound = 0;
    for (uint32_t i = 0; i < b.count; ++i)
        if (Reportable(b.hierarchies[i], b.systems))
            bound += TransformHierarchyGetUsedCount(b.hierarchies[i]);
    return bound;
}

// Runs one batch in three steps: wait for writers, reserve output room, then clear and report. The
// order matters, because the masks can be read only once writers are done, and a cleared bit
// cannot be restored if the output has nowhere to go.
void GatherBatchJob(void* userData)
{
    GatherBatch& b = *static_cast<GatherBatch*>(userData);
    // Jobs still writing a hierarchy of the range finish first (a waiting worker runs other jobs).
    for (uint32_t i = 0; i < b.count; ++i)
        SyncFence(b.hierarchies[i]->fence);
    if (b.reserve != nullptr && !b.reserve(b.userData, b.index, BatchBound(b)))
    {
        b.refused = true;
        // Counting the full range as survivors keeps every hierarchy of a refused batch listed,
        // with its bits still set for the next gather.
        b.survivors = b.count;
        return;
    }
    TransformAccess accesses[kTransformGatherBufferSize];
    uint64_t bits[kTransformGatherBufferSize];
    size_t buffered = 0;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < b.count; ++i)
    {
        TransformHierarchy* h = b.hierarchies[i];
        if (h->combinedChangedMask & b.systems)
            GatherHierarchy(b, h, accesses, bits, buffered);
        // Checked after the clearing. With systems 0b01, polled 0b10 and changed bits 0b11, only
        // 0b10 is left, so the hierarchy leaves the list. Kept entries move forward within the
        // range, and kept never passes i, so no unread entry is overwritten.
        if (h->combinedChangedMask & ~b.polled)
            b.hierarchies[kept++] = h;
        else
            h->dispatchListPosition = kTransformHierarchyNotListed;
    }
    // Hands out the final partial buffer. An empty one is skipped, so a callback always receives
    // at least one transform.
    if (buffered != 0)
        b.callback(b.userData, b.index, accesses, bits, buffered);
    b.survivors = kept;
}

// The gathers' consumer: each batch appends to its own room, sized by the batch before it cleared
// anything, so the batches share nothing.
struct GatherOutput
{
    TransformGatherRoom* rooms; // kTransformGatherMaxBatches
    MemLabelId label;
    bool withMasks;
};

// Worker thread: the memory manager takes allocations from any thread.
bool ReserveRoom(void* userData, int batchIndex, size_t bound)
{
    GatherOutput& out = *static_cast<GatherOutput*>(userData);
    TransformGatherRoom& room = out.rooms[batchIndex];
    // Reset before anything can fail, so a refused batch adds nothing when Gather appends the
    // rooms.
    room.written = 0;
    if (bound <= room.capacity)
        return true;
    // The old arrays are freed before the new ones are requested. Their contents were already
    // appended by an earlier gather and need not be copied.
    if (room.accesses != nullptr)
        FREE_WITH_LABEL(out.label, room.accesses);
    if (room.masks != nullptr)
        FREE_WITH_LABEL(out.label, room.masks);
    room.accesses =
        static_cast<TransformAccess*>(MALLOC_WITH_LABEL(out.label, bound * sizeof(TransformAccess)));
    // Masks get room even when this gather does not want them, so a later gather with masks can
    // reuse the room by checking capacity alone.
    room.masks = static_cast<uint64_t*>(MALLOC_WITH_LABEL(out.label, bound * sizeof(uint64_t)));
    // If either allocation fails, the capacity becomes 0 and the batch is refused. An array that
    // did succeed stays in the room, to be freed by the next larger request or by ReleaseScratch.
    room.capacity = room.accesses != nullptr && room.masks != nullptr ? bound : 0;
    return room.capacity != 0;
}

// Appends one buffer to the batch's own room. Calls for one batch come one after another from its
// job, so written needs no lock.
void CopyToRoom(void* userData, int batchIndex, const TransformAccess* accesses, const uint64_t* systems,
                size_t count)
{
    GatherOutput& out = *static_cast<GatherOutput*>(userData);
    TransformGatherRoom& room = out.rooms[batchIndex];
    // The batch's bound covers every transform it reports; this only guards the room.
    if (count > room.capacity - room.written)
        count = room.capacity - room.written;
    for (size_t i = 0; i < count; ++i)
        room.accesses[room.written + i] = accesses[i];
    if (out.withMasks)
        for (size_t i = 0; i < count; ++i)
            room.masks[room.written + i] = systems[i];
    room.written += count;
}

void CountCalls(void* userData, int, const TransformAccess*, const uint64_t*, size_t)
{
    // Relaxed order is enough, because the count is read only after the gather has waited for its
    // batches.
    static_cast<std::atomic<size_t>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}
} // namespace

int TransformChangeDispatch::GatherChangedTransforms(uint64_t systems, TransformChangeGatherCallback callback,
                                                     void* userData)
{
    // No rooms are passed, so no batch can be refused and the flag needs no check.
    bool refused = false;
    return RunGather(systems, callback, userData, nullptr, refused);
}

// The gather shared by the public calls: set up batches over the changed list, run them as jobs or
// inline, then compact the list and update the global mask.
int TransformChangeDispatch::RunGather(uint64_t systems, TransformChangeGatherCallback callback,
                                       void* userData, TransformGatherRoom* rooms, bool& refusedBatches)
{
    refusedBatches = false;
    // The global mask lets a gather with nothing queued for its systems return without reading a
    // hierarchy. Its bits for those systems are cleared on this path too.
    if ((m_GlobalChangedMask & systems) == 0 || m_ChangedHierarchies.empty() || callback == nullptr)
    {
        m_GlobalChangedMask &= ~systems;
        return 0;
    }
    JobQueue* queue = m_JobQueue != nullptr ? m_JobQueue : GetJobQueue();
    const size_t listed = m_ChangedHierarchies.size();
    JobBatchRange ranges[kTransformGatherMaxBatches];
    const int wanted =
        ComputeJobBatchCountForWorkerCount(listed, 1, queue != nullptr ? queue->GetWorkerCount() : 0);
    const int batchCount = FillJobBatchRanges(ranges, listed, wanted);
    GatherBatch batches[kTransformGatherMaxBatches];
    for (int b = 0; b < batchCount; ++b)
        batches[b] = GatherBatch{m_ChangedHierarchies.data() + ranges[b].start,
                                 ranges[b].count,
                                 0,
                                 b,
                                 systems,
                                 m_PolledSystems,
                                 callback,
                                 userData,
                                 rooms != nullptr ? &ReserveRoom : nullptr,
                                 false};
    if (queue == nullptr)
    {
        for (int b = 0; b < batchCount; ++b)
            GatherBatchJob(&batches[b]);
    }
    else
    {
        // The calling thread touches no hierarchy here: each batch first waits for the jobs still
        // writing one of its own hierarchies, and the caller runs ready batches while it waits.
        JobFence done[kTransformGatherMaxBatches];
        for (int b = 0; b < batchCount; ++b)
            done[b] = queue->ScheduleJob(&GatherBatchJob, &batches[b], JobFence(),
                                         JobScheduleFlags::kSubmitImmediate);
        // Every batch must finish before this function goes on: the jobs use the batches array on
        // this stack, and the compaction below reads their survivor counts.
        for (int b = 0; b < batchCount; ++b)
            queue->WaitForFence(done[b]);
    }
    // Close the gaps the leavers left so the list stays contiguous.
    size_t write = 0;
    for (int b = 0; b < batchCount; ++b)
    {
        refusedBatches |= batches[b].refused;
        for (uint32_t i = 0; i < batches[b].survivors; ++i)
        {
            TransformHierarchy* h = batches[b].hierarchies[i];
            m_ChangedHierarchies[write] = h;
            // Entries only move toward the front, as write never passes the entry being read. If
            // ranges of 3 and 2 keep 2 and 1, entries 0, 1 and 3 become 0, 1 and 2, and their
            // stored positions follow.
            h->dispatchListPosition = write++;
        }
    }
    m_ChangedHierarchies.resize(write);
    // A refused batch left its changes pending: the systems stay pending for the next gather.
    if (!refusedBatches)
        m_GlobalChangedMask &= ~systems;
    return batchCount;
}

size_t TransformChangeDispatch::GetAndClearChangedTransforms(int32_t systemIndex,
                                                             dynamic_array<TransformAccess>& output)
{
    // The check also keeps the index within the range that Bit can shift.
    if (!IsRegistered(systemIndex))
    {
        ErrorStringMsg("GetAndClearChangedTransforms: system %d is not registered", systemIndex);
        return 0;
    }
    return Gather(Bit(systemIndex), output, nullptr);
}

size_t TransformChangeDispatch::GetAndClearChangedTransformsWithMasks(uint64_t systems,
                                                                      dynamic_array<TransformAccess>& output,
                                                                      dynamic_array<uint64_t>& masks)
{
    return Gather(systems, output, &masks);
}

// Frees with m_Label, the label Gather passes to the batches for allocating. Each room is reset,
// so calling this again finds nothing to free.
void TransformChangeDispatch::ReleaseScratch()
{
    for (TransformGatherRoom& room : m_Rooms)
    {
        if (room.accesses != nullptr)
            FREE_WITH_LABEL(m_Label, room.accesses);
        if (room.masks != nullptr)
            FREE_WITH_LABEL(m_Label, room.masks);
        room = TransformGatherRoom{};
    }
}

namespace
{
template <class T>
bool AppendWritten(dynamic_array<T>& output, const T* data, size_t count)
{
    // An empty room counts as success without calling insert, so its return value is not mistaken
    // for a failed allocation.
    return count == 0 || output.insert(output.end(), data, data + count) != nullptr;
}
} // namespace

// Lets each batch fill its own room and then appends the rooms in batch order. The ranges follow
// the list, so the output is in list order whichever job ended first. The output arrays are
// appended to, not cleared.
size_t TransformChangeDispatch::Gather(uint64_t systems, dynamic_array<TransformAccess>& output,
                                       dynamic_array<uint64_t>* masks)
{
    GatherOutput out{m_Rooms, m_Label, masks != nullptr};
    bool refused = false;
    const int batchCount = RunGather(systems, &CopyToRoom, &out, m_Rooms, refused);
    if (refused)
        ErrorStringMsg(
            "TransformChangeDispatch: no memory to gather the changed transforms; they stay pending");
    size_t written = 0;
    for (int b = 0; b < batchCount; ++b)
    {
        const TransformGatherRoom& room = m_Rooms[b];
        if (!AppendWritten(output, room.accesses, room.written) ||
            (masks != nullptr && !AppendWritten(*masks, room.masks, room.written)))
        {
            ErrorStringMsg("TransformChangeDispatch: no memory for %zu changed transforms", room.written);
            return written;
        }
        written += room.written;
    }
    return written;
}

bool TransformChangeDispatch::AnyTransformChanged(uint64_t systems)
{
    // Batches report only non-empty buffers, so a single call already proves that a transform
    // changed.
    std::atomic<size_t> calls{0};
    GatherChangedTransforms(systems, &CountCalls, &calls);
    return calls.load() != 0;
}

// Setting bits also widens the hierarchy's combined interest. Clearing leaves the combined mask
// alone, because another slot may still want the same system and finding out would need a walk
// over every slot.
void TransformChangeDispatch::SetInterestBits(TransformHierarchy* hierarchy, int32_t slot, uint64_t bits,
                                              bool set)
{
    if (!TransformHierarchyIsValidSlot(hierarchy, slot))
        return;
    SyncFence(hierarchy->fence);
    if (set)
    {
        hierarchy->interestMasks[slot] |= bits;
        hierarchy->combinedInterestMask |= bits;
    }
    else
    {
        hierarchy->interestMasks[slot] &= ~bits;
    }
}

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy* hierarchy, int32_t slot,
                                                  int32_t systemIndex, bool interested)
{
    if (!TransformHierarchyIsValidSlot(hierarchy, slot) || !IsRegistered(systemIndex))
    {
        ErrorStringMsg("SetSystemInterested: invalid slot %d or system %d", slot, systemIndex);
        return;
    }
    SyncFence(hierarchy->fence);
    // A hierarchy created before this system registered still has the older masks, and would not
    // mark changes for it without this refresh.
    GetHierarchySystemMasks(hierarchy->systemMasks);
    // The hierarchy's combined changed mask may keep the bit for now. The next gather for the
    // system walks the slots, finds nothing and recomputes it.
    if (!interested)
        hierarchy->changedMasks[slot] &= ~Bit(systemIndex);
    SetInterestBits(hierarchy, slot, Bit(systemIndex), interested);
}

bool TransformChangeDispatch::GetSystemInterested(const TransformHierarchy* hierarchy, int32_t slot,
                                                  int32_t systemIndex) const
{
    return TransformHierarchyIsValidSlot(hierarchy, slot) && IsRegistered(systemIndex) &&
           (hierarchy->interestMasks[slot] & Bit(systemIndex)) != 0;
}

// Collects the class-filtered systems wanted by the transform's own class and by the components on
// its game object. The excluded component is skipped even if it is still in the component list. A
// slot without a transform wants none.
uint64_t TransformChangeDispatch::ClassSystemsOfGameObject(const TransformHierarchy* hierarchy, int32_t slot,
                                                           const Component* excluded) const
{
    const Transform* transform = hierarchy->transforms != nullptr ? hierarchy->transforms[slot] : nullptr;
    if (transform == nullptr)
        return 0;
    uint64_t systems = GetTypeBoundSystemsFor(transform->GetRuntimeType());
    if (const GameObject* go = transform->GetGameObjectPtr())
        for (const ComponentPair& pair : go->GetComponentList())
            if (pair.component != nullptr && pair.component != excluded)
                systems |= GetTypeBoundSystemsFor(pair.component->GetRuntimeType());
    return systems;
}

// Replaces only the class-filtered part of the slot's interest and keeps what SetSystemInterested
// chose for other systems. With type-bound mask 0b1100, old interest 0b0101 and class systems
// 0b1000, the result is 0b1001, and a pending bit 0b0100 is dropped.
void TransformChangeDispatch::StoreClassInterest(TransformHierarchy* hierarchy, int32_t slot,
                                                 uint64_t classSystems)
{
    const uint64_t interest =
        (hierarchy->interestMasks[slot] & ~m_TypeBoundSystems) | (classSystems & m_TypeBoundSystems);
    hierarchy->interestMasks[slot] = interest;
    hierarchy->changedMasks[slot] &= interest;
    hierarchy->combinedInterestMask |= interest;
}

void TransformChangeDispatch::AddClassInterest(TransformHierarchy* hierarchy, int32_t slot,
                                               const Component* component)
{
    // A class that no system filters on gives 0 bits, which leaves the masks as they were.
    // SetInterestBits checks the slot.
    if (component != nullptr)
        SetInterestBits(hierarchy, slot, GetTypeBoundSystemsFor(component->GetRuntimeType()), true);
}

void TransformChangeDispatch::RemoveClassInterest(TransformHierarchy* hierarchy, int32_t slot,
                                                  const Component* component)
{
    // The class lookup comes before the fence wait, so removing a component that no system filters
    // on does not wait for running jobs.
    if (component == nullptr || !TransformHierarchyIsValidSlot(hierarchy, slot) ||
        GetTypeBoundSystemsFor(component->GetRuntimeType()) == 0)
        return;
    SyncFence(hierarchy->fence);
    StoreClassInterest(hierarchy, slot, ClassSystemsOfGameObject(hierarchy, slot, component));
}

void TransformChangeDispatch::RecomputeClassInterest(TransformHierarchy* hierarchy, int32_t slot)
{
    if (!TransformHierarchyIsValidSlot(hierarchy, slot))
        return;
    SyncFence(hierarchy->fence);
    StoreClassInterest(hierarchy, slot, ClassSystemsOfGameObject(hierarchy, slot, nullptr));
}

void TransformChangeDispatch::ComponentAdded(TransformHierarchy* hierarchy, int32_t slot,
                                             const RuntimeTypeRecord* type)
{
    SetInterestBits(hierarchy, slot, GetTypeBoundSystemsFor(type), true);
}

void TransformChangeDispatch::ComponentRemoved(TransformHierarchy* hierarchy, int32_t slot,
                                               const RuntimeTypeRecord* type)
{
    const uint64_t systems = GetTypeBoundSystemsFor(type);
    if (systems == 0 || !TransformHierarchyIsValidSlot(hierarchy, slot))
        return;
    const Transform* transform = hierarchy->transforms != nullptr ? hierarchy->transforms[slot] : nullptr;
    // With a game object at hand the interest is rebuilt from its component list, so another
    // component of the same class keeps the slot interested. This expects the removed component to
    // have left that list already, since only its class is known here.
    if (transform != nullptr && transform->GetGameObjectPtr() != nullptr)
        return RecomputeClassInterest(hierarchy, slot);
    // No component list is available to consult, so the class's systems are cleared directly.
    SetInterestBits(hierarchy, slot, systems, false);
}

void TransformChangeDispatch::RefreshInterest(TransformHierarchy* hierarchy, int32_t slot,
                                              const RuntimeTypeRecord* const* types, size_t typeCount)
{
    if (!TransformHierarchyIsValidSlot(hierarchy, slot))
        return;
    uint64_t bound = 0;
    // A null class adds nothing. With a count of 0 the slot loses its class-filtered interest and
    // keeps the rest.
    for (size_t i = 0; i < typeCount; ++i)
        bound |= GetTypeBoundSystemsFor(types[i]);
    SyncFence(hierarchy->fence);
    StoreClassInterest(hierarchy, slot, bound);
}
