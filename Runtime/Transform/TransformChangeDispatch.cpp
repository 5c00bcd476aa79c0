#include "Runtime/Transform/TransformChangeDispatch.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include <atomic>

#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<TransformChangeDispatch> s_Dispatch(kMemTransform, "Transform", "TransformChangeDispatch");

uint64_t Bit(int32_t index)
{
    return uint64_t(1) << index;
}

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
    for (TransformHierarchy* h : m_ChangedHierarchies)
        h->dispatchListPosition = kTransformHierarchyNotListed;
}

int32_t TransformChangeDispatch::RegisterSystem(const char* name, TransformChangeMask changeTypes)
{
    for (size_t i = 0; i < kMaxTransformChangeSystems; ++i)
    {
        if (m_Systems[i].registered)
            continue;
        m_Systems[i] = System{name, changeTypes, nullptr, true};
        return static_cast<int32_t>(i);
    }
    ErrorStringMsg("Only up to %d systems are supported in TransformChangeDispatch",
                   static_cast<int>(kMaxTransformChangeSystems));
    return kTransformChangeSystemNone;
}

int32_t TransformChangeDispatch::RegisterTypeBoundSystem(const char* name, const RuntimeTypeRecord* type,
                                                         TransformChangeMask changeTypes)
{
    const int32_t index = RegisterSystem(name, changeTypes);
    if (index == kTransformChangeSystemNone)
        return index;
    m_Systems[index].boundType = type;
    m_TypeBoundSystems |= Bit(index);
    return index;
}

void TransformChangeDispatch::UnregisterSystem(int32_t* systemIndex)
{
    if (systemIndex == nullptr || !IsRegistered(*systemIndex))
        return;
    const uint64_t bit = Bit(*systemIndex);
    m_Systems[*systemIndex] = System{};
    m_TypeBoundSystems &= ~bit;
    m_PolledSystems &= ~bit;
    m_HasChangedSystemMask &= ~bit;
    m_GlobalChangedMask &= ~bit;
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

uint64_t TransformChangeDispatch::GetSystemsInterestedIn(TransformChangeMask changeTypes) const
{
    uint64_t mask = 0;
    for (size_t i = 0; i < kMaxTransformChangeSystems; ++i)
        if (m_Systems[i].registered && HasAnyFlag(m_Systems[i].changeTypes, changeTypes))
            mask |= Bit(static_cast<int32_t>(i));
    return mask;
}

void TransformChangeDispatch::GetHierarchySystemMasks(uint64_t (&masks)[4]) const
{
    masks[kSystemMaskLocal] = GetSystemsInterestedIn(TransformChangeMask::kLocalValues);
    masks[kSystemMaskPosition] = GetSystemsInterestedIn(TransformChangeMask::kWorldPosition);
    masks[kSystemMaskRotation] = GetSystemsInterestedIn(TransformChangeMask::kWorldRotation);
    masks[kSystemMaskScale] = GetSystemsInterestedIn(TransformChangeMask::kWorldScale);
}

uint64_t TransformChangeDispatch::GetTypeBoundSystemsFor(const RuntimeTypeRecord* type) const
{
    uint64_t mask = 0;
    if (type == nullptr)
        return mask;
    for (size_t i = 0; i < kMaxTransformChangeSystems; ++i)
        if (m_Systems[i].registered && m_Systems[i].boundType != nullptr &&
            IsTypeOrDerived(type, m_Systems[i].boundType))
            mask |= Bit(static_cast<int32_t>(i));
    return mask;
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    m_GlobalChangedMask |= hierarchy->combinedChangedMask;
    if (hierarchy->dispatchListPosition != kTransformHierarchyNotListed)
        return;
    if ((hierarchy->combinedChangedMask & ~m_PolledSystems) == 0)
        return;
    hierarchy->dispatchListPosition = m_ChangedHierarchies.size();
    m_ChangedHierarchies.push_back(hierarchy);
}

void TransformChangeDispatch::RemoveHierarchy(TransformHierarchy* hierarchy)
{
    const size_t position = hierarchy->dispatchListPosition;
    if (position == kTransformHierarchyNotListed || position >= m_ChangedHierarchies.size() ||
        m_ChangedHierarchies[position] != hierarchy)
        return;
    TransformHierarchy* last = m_ChangedHierarchies.back();
    m_ChangedHierarchies[position] = last;
    last->dispatchListPosition = position;
    m_ChangedHierarchies.pop_back();
    hierarchy->dispatchListPosition = kTransformHierarchyNotListed;
}

size_t TransformChangeDispatch::CountChangedBound(uint64_t systems)
{
    if ((m_GlobalChangedMask & systems) == 0)
        return 0;
    size_t bound = 0;
    for (TransformHierarchy* h : m_ChangedHierarchies)
    {
        if ((h->combinedInterestMask & systems) == 0)
            continue;
        SyncFence(h->fence);
        // The capacity bounds the used count and sits in the header, which is already in cache.
        if (h->combinedChangedMask & systems)
            bound += h->capacity;
    }
    return bound;
}

namespace
{
// One batch of a gather: a contiguous range of the listed hierarchies.
struct GatherBatch
{
    TransformHierarchy** hierarchies;
    uint32_t count;
    uint32_t survivors;
    int index;
    uint64_t systems;
    uint64_t polled;
    TransformChangeGatherCallback callback;
    void* userData;
};

// Clears the systems' bits of one hierarchy, handing the changed slots out 32 at a time.
// Pending bits of a hierarchy whose interest misses the systems are dropped unreported: nothing
// follows them, and the gather's bound counts only interested hierarchies.
void GatherHierarchy(GatherBatch& b, TransformHierarchy* h, TransformAccess* accesses, uint64_t* bits,
                     size_t& buffered)
{
    const bool report = (h->combinedInterestMask & b.systems) != 0;
    uint64_t combined = 0;
    const size_t used = TransformHierarchyGetUsedCount(h);
    int32_t s = 0;
    for (size_t n = 0; n < used && s >= 0; ++n, s = h->nextIndices[s])
    {
        const uint64_t hit = h->changedMasks[s] & b.systems;
        if (hit != 0)
            h->changedMasks[s] &= ~hit;
        if (hit != 0 && report)
        {
            accesses[buffered] = TransformAccess{h, s};
            bits[buffered] = hit;
            if (++buffered == kTransformGatherBufferSize)
            {
                b.callback(b.userData, b.index, accesses, bits, buffered);
                buffered = 0;
            }
        }
        combined |= h->changedMasks[s];
    }
    h->combinedChangedMask = combined;
}

void GatherBatchJob(void* userData)
{
    GatherBatch& b = *static_cast<GatherBatch*>(userData);
    TransformAccess accesses[kTransformGatherBufferSize];
    uint64_t bits[kTransformGatherBufferSize];
    size_t buffered = 0;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < b.count; ++i)
    {
        TransformHierarchy* h = b.hierarchies[i];
        if (h->combinedChangedMask & b.systems)
            GatherHierarchy(b, h, accesses, bits, buffered);
        if (h->combinedChangedMask & ~b.polled)
            b.hierarchies[kept++] = h;
        else
            h->dispatchListPosition = kTransformHierarchyNotListed;
    }
    if (buffered != 0)
        b.callback(b.userData, b.index, accesses, bits, buffered);
    b.survivors = kept;
}

// The gathers' consumer: reserves room with an atomic add and copies the entries.
struct GatherOutput
{
    TransformAccess* accesses;
    uint64_t* masks;
    size_t capacity;
    std::atomic<size_t> written{0};
};

void CopyToOutput(void* userData, int, const TransformAccess* accesses, const uint64_t* systems, size_t count)
{
    GatherOutput& out = *static_cast<GatherOutput*>(userData);
    const size_t at = out.written.fetch_add(count, std::memory_order_relaxed);
    // The bound covers every reportable transform; this only guards the output.
    if (at >= out.capacity)
        return;
    if (count > out.capacity - at)
        count = out.capacity - at;
    for (size_t i = 0; i < count; ++i)
        out.accesses[at + i] = accesses[i];
    if (out.masks != nullptr)
        for (size_t i = 0; i < count; ++i)
            out.masks[at + i] = systems[i];
}

void CountCalls(void* userData, int, const TransformAccess*, const uint64_t*, size_t)
{
    static_cast<std::atomic<size_t>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}
} // namespace

int TransformChangeDispatch::GatherChangedTransforms(uint64_t systems, TransformChangeGatherCallback callback,
                                                     void* userData)
{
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
    JobFence done[kTransformGatherMaxBatches];
    for (int b = 0; b < batchCount; ++b)
    {
        batches[b] = GatherBatch{m_ChangedHierarchies.data() + ranges[b].start,
                                 ranges[b].count,
                                 0,
                                 b,
                                 systems,
                                 m_PolledSystems,
                                 callback,
                                 userData};
        if (queue == nullptr)
        {
            GatherBatchJob(&batches[b]);
            continue;
        }
        // The batch runs behind every job still writing one of its hierarchies.
        dynamic_array<JobFence> fences(kMemTempAlloc);
        for (uint32_t i = 0; i < batches[b].count; ++i)
        {
            JobFence& fence = batches[b].hierarchies[i]->fence;
            if (fence.group != nullptr && (fences.empty() || fences.back() != fence))
                fences.push_back(fence);
            JobFenceClear(fence);
        }
        const JobFence dependency =
            fences.empty() ? JobFence() : queue->CombineDependencies(fences.data(), fences.size());
        done[b] =
            queue->ScheduleJob(&GatherBatchJob, &batches[b], dependency, JobScheduleFlags::kSubmitImmediate);
    }
    if (queue != nullptr)
        for (int b = 0; b < batchCount; ++b)
            queue->WaitForFence(done[b]);
    // Close the gaps the leavers left so the list stays contiguous.
    size_t write = 0;
    for (int b = 0; b < batchCount; ++b)
        for (uint32_t i = 0; i < batches[b].survivors; ++i)
        {
            TransformHierarchy* h = batches[b].hierarchies[i];
            m_ChangedHierarchies[write] = h;
            h->dispatchListPosition = write++;
        }
    m_ChangedHierarchies.resize(write);
    m_GlobalChangedMask &= ~systems;
    return batchCount;
}

namespace
{
template <class T>
bool AppendWritten(dynamic_array<T>& output, const T* data, size_t count)
{
    return count == 0 || output.insert(output.end(), data, data + count) != nullptr;
}
} // namespace

size_t TransformChangeDispatch::GetAndClearChangedTransforms(int32_t systemIndex,
                                                             dynamic_array<TransformAccess>& output)
{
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

bool TransformChangeDispatch::ReserveScratch(size_t count)
{
    if (count <= m_ScratchCapacity)
        return true;
    ReleaseScratch();
    m_ScratchAccesses =
        static_cast<TransformAccess*>(MALLOC_WITH_LABEL(m_Label, count * sizeof(TransformAccess)));
    m_ScratchMasks = static_cast<uint64_t*>(MALLOC_WITH_LABEL(m_Label, count * sizeof(uint64_t)));
    if (m_ScratchAccesses == nullptr || m_ScratchMasks == nullptr)
    {
        ReleaseScratch();
        return false;
    }
    m_ScratchCapacity = count;
    return true;
}

void TransformChangeDispatch::ReleaseScratch()
{
    if (m_ScratchAccesses != nullptr)
        FREE_WITH_LABEL(m_Label, m_ScratchAccesses);
    if (m_ScratchMasks != nullptr)
        FREE_WITH_LABEL(m_Label, m_ScratchMasks);
    m_ScratchAccesses = nullptr;
    m_ScratchMasks = nullptr;
    m_ScratchCapacity = 0;
}

size_t TransformChangeDispatch::Gather(uint64_t systems, dynamic_array<TransformAccess>& output,
                                       dynamic_array<uint64_t>* masks)
{
    const size_t bound = CountChangedBound(systems);
    if (bound == 0)
    {
        m_GlobalChangedMask &= ~systems;
        return 0;
    }
    if (!ReserveScratch(bound))
    {
        ErrorStringMsg("TransformChangeDispatch: no memory to gather %zu transforms", bound);
        return 0;
    }
    GatherOutput out{m_ScratchAccesses, masks != nullptr ? m_ScratchMasks : nullptr, bound};
    GatherChangedTransforms(systems, &CopyToOutput, &out);
    size_t written = out.written.load();
    if (written > bound)
    {
        ErrorStringMsg("TransformChangeDispatch: %zu changed transforms above the bound of %zu", written,
                       bound);
        written = bound;
    }
    if (!AppendWritten(output, m_ScratchAccesses, written) ||
        (masks != nullptr && !AppendWritten(*masks, m_ScratchMasks, written)))
    {
        ErrorStringMsg("TransformChangeDispatch: no memory for %zu changed transforms", written);
        return 0;
    }
    return written;
}

bool TransformChangeDispatch::AnyTransformChanged(uint64_t systems)
{
    std::atomic<size_t> calls{0};
    GatherChangedTransforms(systems, &CountCalls, &calls);
    return calls.load() != 0;
}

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
    GetHierarchySystemMasks(hierarchy->systemMasks);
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

void TransformChangeDispatch::ComponentAdded(TransformHierarchy* hierarchy, int32_t slot,
                                             const RuntimeTypeRecord* type)
{
    SetInterestBits(hierarchy, slot, GetTypeBoundSystemsFor(type), true);
}

void TransformChangeDispatch::ComponentRemoved(TransformHierarchy* hierarchy, int32_t slot,
                                               const RuntimeTypeRecord* type)
{
    SetInterestBits(hierarchy, slot, GetTypeBoundSystemsFor(type), false);
}

void TransformChangeDispatch::RefreshInterest(TransformHierarchy* hierarchy, int32_t slot,
                                              const RuntimeTypeRecord* const* types, size_t typeCount)
{
    uint64_t bound = 0;
    for (size_t i = 0; i < typeCount; ++i)
        bound |= GetTypeBoundSystemsFor(types[i]);
    SetInterestBits(hierarchy, slot, m_TypeBoundSystems & ~bound, false);
    SetInterestBits(hierarchy, slot, bound, true);
}
