/*
 * Keeps each tree of transforms in a single memory block, one slot per transform spread over
 * parallel arrays. The next/previous arrays serve two lists at once, the used slots in depth-first
 * order and the free slots behind firstFree, and a subtree size of 0 marks a slot that holds no
 * transform. Callers combine small steps: a copy takes free slots and yields a detached run, then
 * the caller sets its parent, links it after a slot and adds its size to the ancestors. Removal
 * unlinks a run, corrects the counts and frees it. The type functions and the key partitioner at
 * the end build on no list state.
 */
#include "Runtime/Transform/TransformHierarchy.h"

#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// Rounds up by adding alignment - 1 and masking off the low bits, which works only for powers of
// two: AlignUp(20, 16) is 35 & ~15 = 32, and 32 stays 32.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Byte offsets of the arrays inside the hierarchy block, in their fixed order.
struct HierarchyLayout
{
    size_t localValues, parentIndices, subtreeSizes, transforms, dispatchEntries, transformTypes;
    size_t changedMasks, interestMasks, hierarchyChangeInterest, nextIndices, previousIndices, total;
};

// Rounding is needed only where wider elements follow 4-byte ones, at transforms and changedMasks;
// each other array follows elements at least as strictly aligned as its own.
HierarchyLayout ComputeLayout(size_t capacity)
{
    HierarchyLayout l{};
    l.localValues = AlignUp(sizeof(TransformHierarchy), 16);
    l.parentIndices = l.localValues + capacity * sizeof(TransformTRS);
    l.subtreeSizes = l.parentIndices + capacity * sizeof(int32_t);
    l.transforms = AlignUp(l.subtreeSizes + capacity * sizeof(uint32_t), alignof(Transform*));
    l.dispatchEntries = l.transforms + capacity * sizeof(Transform*);
    l.transformTypes = l.dispatchEntries + capacity * sizeof(int32_t);
    l.changedMasks = AlignUp(l.transformTypes + capacity * sizeof(TransformType), 8);
    l.interestMasks = l.changedMasks + capacity * sizeof(uint64_t);
    l.hierarchyChangeInterest = l.interestMasks + capacity * sizeof(uint64_t);
    l.nextIndices = l.hierarchyChangeInterest + capacity * sizeof(uint32_t);
    l.previousIndices = l.nextIndices + capacity * sizeof(int32_t);
    l.total = l.previousIndices + capacity * sizeof(int32_t);
    return l;
}

template <class T>
T* At(void* block, size_t offset)
{
    return reinterpret_cast<T*>(static_cast<char*>(block) + offset);
}

// Leaves nextIndices and previousIndices alone, because FreeRange still walks the run through them
// after clearing a slot. The dispatch entry index is overwritten without being released.
void ClearSlot(TransformHierarchy* h, int32_t slot)
{
    TransformTRS& trs = h->localValues[slot];
    trs.position = Vector4f(0, 0, 0, 0);
    trs.rotation = Quaternionf::identity();
    trs.scale = Vector4f(1, 1, 1, 0);
    h->parentIndices[slot] = kTransformSlotNone;
    h->subtreeSizes[slot] = 0;
    h->transforms[slot] = nullptr;
    h->dispatchEntryIndices[slot] = -1;
    h->transformTypes[slot] = TransformType::kNoScale;
    h->changedMasks[slot] = 0;
    h->interestMasks[slot] = 0;
    h->hierarchyChangeInterest[slot] = 0;
}

// Takes the head of the free list.
int32_t PopFree(TransformHierarchy* h)
{
    const int32_t slot = h->firstFree;
    // An empty list yields -1, which must not reach the arrays as an index; CopySubtree counts the
    // free slots first so that this cannot happen halfway through a copy.
    if (slot < 0)
        return kTransformSlotNone;
    h->firstFree = h->nextIndices[slot];
    if (h->firstFree >= 0)
        h->previousIndices[h->firstFree] = -1;
    h->nextIndices[slot] = -1;
    h->previousIndices[slot] = -1;
    return slot;
}

// Fills everything but the parent and list links, which CopySubtreeWith sets once it knows the new
// slot numbers.
void CopySlot(const TransformHierarchy* s, int32_t from, TransformHierarchy* d, int32_t to,
              const TransformCopyFilter& filter)
{
    const bool filtered = filter.mode == TransformCopyMode::kFiltered;
    d->localValues[to] = s->localValues[from];
    d->subtreeSizes[to] = s->subtreeSizes[from];
    d->transforms[to] = s->transforms[from];
    d->transformTypes[to] = s->transformTypes[from];
    const uint64_t interest =
        filtered ? s->interestMasks[from] & filter.interestMask : s->interestMasks[from];
    // Pending bits survive only where the new slot still has interest. With source interest 0110,
    // interestMask 0011, pending 0100 and extraPending 0010, the interest becomes 0010 and the
    // pending bits 0010 & 0110 = 0010.
    d->interestMasks[to] = interest;
    d->changedMasks[to] = interest & (s->changedMasks[from] | filter.extraPending);
    d->hierarchyChangeInterest[to] = filtered ? s->hierarchyChangeInterest[from] & filter.hierarchySystemsMask
                                              : s->hierarchyChangeInterest[from];
    // An unfiltered copy leaves the same entry index in both slots. The source slot must then be
    // cleared without ReleaseQueued, or the entry would be released once from each slot.
    d->dispatchEntryIndices[to] = filtered ? -1 : s->dispatchEntryIndices[from];
    d->combinedChangedMask |= d->changedMasks[to];
    d->combinedInterestMask |= interest;
}

// The slot range is tested before subtreeSizes is read, and a size of 0 rejects a free slot.
// Callers can therefore count on at least one slot to copy.
bool CheckSubtreeRoot(const TransformHierarchy* source, int32_t slot, const TransformHierarchy* destination)
{
    if (source == nullptr || destination == nullptr || !TransformHierarchyIsValidSlot(source, slot) ||
        source->subtreeSizes[slot] == 0)
    {
        ErrorStringMsg("Transform hierarchy copy: invalid source slot %d", static_cast<int>(slot));
        return false;
    }
    return true;
}

// Copies the subtree at slot into destination slots chosen by take(); remaps parent indices.
template <class TakeSlot>
bool CopySubtreeWith(TransformHierarchy* s, int32_t slot, TransformHierarchy* d, int32_t& outFirst,
                     int32_t& outLast, const TransformCopyFilter& filter, TakeSlot take)
{
    // The sizes are copied unchanged, since they stay right inside the run. Ancestors at the
    // destination know nothing of it until AddToCounts is called on the new parent.
    const size_t count = s->subtreeSizes[slot];
    // Maps source slots to destination slots, so it is sized by the source's capacity and not by
    // the subtree's size.
    dynamic_array<int32_t> map(kMemTempAlloc);
    if (!map.resize(s->capacity, kTransformSlotNone))
        return false;
    int32_t src = slot;
    int32_t previous = kTransformSlotNone;
    for (size_t i = 0; i < count && src >= 0; ++i, src = s->nextIndices[src])
    {
        const int32_t dst = take();
        map[src] = dst;
        CopySlot(s, src, d, dst, filter);
        const int32_t parent = s->parentIndices[src];
        // Depth-first order puts a parent before its children, so map[parent] is already filled.
        // For a run 4, 7, 2 copied to 0, 1, 2, slot 7 with parent 4 gets parent map[4] = 0. The
        // copied root gets none, as its old parent lies outside the run.
        d->parentIndices[dst] = (src == slot || parent < 0) ? kTransformSlotNone : map[parent];
        d->previousIndices[dst] = previous;
        d->nextIndices[dst] = kTransformSlotNone;
        if (previous >= 0)
            d->nextIndices[previous] = dst;
        else
            outFirst = dst;
        previous = dst;
    }
    outLast = previous;
    return true;
}
} // namespace

TransformHierarchy* TransformHierarchyCreate(size_t capacity, MemLabelId label)
{
    if (capacity == 0 || capacity > kTransformHierarchyMaxCapacity)
    {
        ErrorStringMsg("Transform hierarchy capacity %zu is out of range", capacity);
        return nullptr;
    }
    const HierarchyLayout l = ComputeLayout(capacity);
    // The 16-byte alignment carries over to localValues, whose element type demands it. The header
    // sits at offset 0, so the hierarchy pointer is also the pointer to free.
    void* block = MALLOC_ALIGNED(label, l.total, 16);
    if (block == nullptr)
        return nullptr;
    TransformHierarchy* h = new (block) TransformHierarchy();
    h->capacity = capacity;
    h->label = label;
    h->localValues = At<TransformTRS>(block, l.localValues);
    h->parentIndices = At<int32_t>(block, l.parentIndices);
    h->subtreeSizes = At<uint32_t>(block, l.subtreeSizes);
    h->transforms = At<Transform*>(block, l.transforms);
    h->dispatchEntryIndices = At<int32_t>(block, l.dispatchEntries);
    h->transformTypes = At<TransformType>(block, l.transformTypes);
    h->changedMasks = At<uint64_t>(block, l.changedMasks);
    h->interestMasks = At<uint64_t>(block, l.interestMasks);
    h->hierarchyChangeInterest = At<uint32_t>(block, l.hierarchyChangeInterest);
    h->nextIndices = At<int32_t>(block, l.nextIndices);
    h->previousIndices = At<int32_t>(block, l.previousIndices);
    for (size_t i = 0; i < capacity; ++i)
    {
        const int32_t slot = static_cast<int32_t>(i);
        ClearSlot(h, slot);
        // Chains all slots in index order: capacity 3 gives next 1, 2, -1 and previous -1, 0, 1.
        // ClaimSlots depends on this order to hand out a consecutive run.
        h->nextIndices[i] = i + 1 < capacity ? slot + 1 : kTransformSlotNone;
        h->previousIndices[i] = slot - 1;
    }
    h->firstFree = 0;
    GetTransformChangeDispatch().GetHierarchySystemMasks(h->systemMasks);
    return h;
}

void TransformHierarchyDestroy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    // Jobs under the fence may still use the arrays, so the wait comes first. The dispatch must
    // then drop its reference before the block goes away.
    SyncFence(hierarchy->fence);
    GetTransformChangeDispatch().RemoveHierarchy(hierarchy);
    // The label lives inside the block, so it is copied out before the destructor runs.
    const MemLabelId label = hierarchy->label;
    hierarchy->~TransformHierarchy();
    FREE_WITH_LABEL(label, hierarchy);
}

bool TransformHierarchyIsValidSlot(const TransformHierarchy* hierarchy, int32_t slot)
{
    return hierarchy != nullptr && slot >= 0 && static_cast<size_t>(slot) < hierarchy->capacity;
}

size_t TransformHierarchyGetUsedCount(const TransformHierarchy* hierarchy)
{
    // Slot 0 is the root, so its subtree size covers every used slot.
    return hierarchy != nullptr ? hierarchy->subtreeSizes[0] : 0;
}

size_t TransformHierarchyGetFreeCount(const TransformHierarchy* hierarchy)
{
    size_t count = 0;
    // The bound on count ends the walk even if the links form a loop; the result would then be
    // capacity + 1.
    for (int32_t s = hierarchy->firstFree; s >= 0 && count <= hierarchy->capacity;
         s = hierarchy->nextIndices[s])
        ++count;
    return count;
}

// All checks come before the first write, so a refused claim leaves the free list as it was.
// Claimed slots keep a subtree size of 0 until something is stored in them.
bool TransformHierarchyClaimSlots(TransformHierarchy* hierarchy, int32_t first, int32_t last)
{
    SyncFence(hierarchy->fence);
    if (!TransformHierarchyIsValidSlot(hierarchy, first) || !TransformHierarchyIsValidSlot(hierarchy, last) ||
        first != hierarchy->firstFree || last < first)
    {
        ErrorStringMsg("Transform hierarchy: slots %d..%d are not the head of the free list", first, last);
        return false;
    }
    for (int32_t s = first; s < last; ++s)
    {
        if (hierarchy->nextIndices[s] != s + 1)
        {
            ErrorStringMsg("Transform hierarchy: free slots %d..%d are not consecutive", first, last);
            return false;
        }
    }
    // Only the two ends are cut; the links inside the run stay. Claiming 0..2 of five fresh slots
    // leaves slot 3 as the head with previous -1.
    hierarchy->firstFree = hierarchy->nextIndices[last];
    if (hierarchy->firstFree >= 0)
        hierarchy->previousIndices[hierarchy->firstFree] = -1;
    hierarchy->nextIndices[last] = -1;
    hierarchy->previousIndices[first] = -1;
    return true;
}

bool TransformHierarchyCopySubtree(TransformHierarchy* source, int32_t slot, TransformHierarchy* destination,
                                   int32_t& outFirst, int32_t& outLast, const TransformCopyFilter& filter)
{
    if (!CheckSubtreeRoot(source, slot, destination))
        return false;
    SyncFence(source->fence);
    SyncFence(destination->fence);
    // Checked up front so that the copy either has room for the whole subtree or takes no slot at
    // all. The slots it gets need not be consecutive, so outFirst and outLast are ends of a linked
    // run and not an index range.
    if (TransformHierarchyGetFreeCount(destination) < source->subtreeSizes[slot])
    {
        ErrorStringMsg("Transform hierarchy copy: %u slots needed, not enough free",
                       static_cast<unsigned>(source->subtreeSizes[slot]));
        return false;
    }
    return CopySubtreeWith(source, slot, destination, outFirst, outLast, filter,
                           [destination] { return PopFree(destination); });
}

bool TransformHierarchyCopySubtreeCompact(TransformHierarchy* source, int32_t slot,
                                          TransformHierarchy* destination, const TransformCopyFilter& filter)
{
    if (!CheckSubtreeRoot(source, slot, destination))
        return false;
    SyncFence(source->fence);
    SyncFence(destination->fence);
    const size_t count = source->subtreeSizes[slot];
    if (destination->firstFree != 0 || destination->capacity < count)
    {
        ErrorStringMsg("Transform hierarchy compact copy: destination must be fresh with %zu slots", count);
        return false;
    }
    int32_t first = 0;
    int32_t last = 0;
    const int32_t end = static_cast<int32_t>(count) - 1;
    // Takes the whole range off the free list at once, which is why the lambda below can simply
    // count 0, 1, 2 instead of popping. Slots beyond the subtree's size stay free.
    if (!TransformHierarchyClaimSlots(destination, 0, end))
        return false;
    int32_t next = 0;
    return CopySubtreeWith(source, slot, destination, first, last, filter, [&next] { return next++; });
}

void TransformHierarchyLinkAfter(TransformHierarchy* h, int32_t after, int32_t first, int32_t last)
{
    // Read before it is overwritten, or the rest of the order would be lost. With order 0, 1, 2,
    // linking 5..6 after 1 gives 0, 1, 5, 6, 2. Parent indices and subtree sizes are left to the
    // caller.
    const int32_t following = h->nextIndices[after];
    h->nextIndices[after] = first;
    h->previousIndices[first] = after;
    h->nextIndices[last] = following;
    if (following >= 0)
        h->previousIndices[following] = last;
}

// Joins the neighbours and closes both ends of the run with -1, so it can be linked elsewhere or
// freed. Subtree sizes do not change here.
void TransformHierarchyUnlinkRange(TransformHierarchy* h, int32_t first, int32_t last)
{
    const int32_t before = h->previousIndices[first];
    const int32_t after = h->nextIndices[last];
    if (before >= 0)
        h->nextIndices[before] = after;
    if (after >= 0)
        h->previousIndices[after] = before;
    h->previousIndices[first] = -1;
    h->nextIndices[last] = -1;
}

// The run must be unlinked first, or used slots would still point into the free list.
// ReleaseQueued also has to come earlier if the entries are to be released, because clearing a
// slot forgets its entry index.
void TransformHierarchyFreeRange(TransformHierarchy* h, int32_t first, int32_t last)
{
    for (int32_t s = first; s >= 0; s = h->nextIndices[s])
    {
        ClearSlot(h, s);
        if (s == last)
            break;
    }
    // The run goes in front of the old head, so its slots are reused first. Freeing 5, 3 before
    // head 7 gives 5, 3, 7, an order from which ClaimSlots will refuse longer runs.
    h->nextIndices[last] = h->firstFree;
    if (h->firstFree >= 0)
        h->previousIndices[h->firstFree] = last;
    h->previousIndices[first] = -1;
    h->firstFree = first;
}

void TransformHierarchyAddToCounts(TransformHierarchy* h, int32_t slot, ptrdiff_t delta)
{
    size_t steps = 0;
    // Follows the parent links as they stand at the call, so on removal call it while they still
    // lead to the old ancestors: losing three slots under p means passing p and -3. The step bound
    // stops a loop in the links.
    for (int32_t s = slot; s >= 0 && steps < h->capacity; s = h->parentIndices[s], ++steps)
        h->subtreeSizes[s] = static_cast<uint32_t>(static_cast<ptrdiff_t>(h->subtreeSizes[s]) + delta);
}

// Takes size - 1 steps along the order, so size 3 on the run 4, 7, 2 ends at 2. Links and sizes
// must agree: raising the counts before linking a new run would make it step past the subtree.
int32_t TransformHierarchyLastInSubtree(const TransformHierarchy* h, int32_t slot)
{
    int32_t last = slot;
    for (uint32_t i = 1; i < h->subtreeSizes[slot] && h->nextIndices[last] >= 0; ++i)
        last = h->nextIndices[last];
    return last;
}

void TransformHierarchySetChangedBits(TransformHierarchy* h, int32_t slot, uint64_t mask, bool set)
{
    SyncFence(h->fence);
    if (set)
    {
        h->changedMasks[slot] |= mask;
        h->combinedChangedMask |= mask;
    }
    else
    {
        // The combined mask keeps the bits because other slots may still have them pending; it can
        // therefore hold bits that no slot has.
        h->changedMasks[slot] &= ~mask;
    }
}

void TransformHierarchyReleaseQueued(TransformHierarchy* h, int32_t slot)
{
    SyncFence(h->fence);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t s = slot;
    // Walks by size and next links, so it must run while both still describe the subtree.
    // Resetting each index to -1 makes a repeated call harmless.
    for (uint32_t i = 0; i < h->subtreeSizes[slot] && s >= 0; ++i, s = h->nextIndices[s])
    {
        if (h->dispatchEntryIndices[s] != -1)
        {
            dispatch.ReleaseEntry(h->dispatchEntryIndices[s]);
            h->dispatchEntryIndices[s] = -1;
        }
    }
}

void TransformHierarchySetLocalTRS(TransformHierarchy* h, int32_t slot, const Vector3f& position,
                                   const Quaternionf& rotation, const Vector3f& scale)
{
    SyncFence(h->fence);
    TransformTRS& trs = h->localValues[slot];
    trs.position = Vector4f(position.x, position.y, position.z, 0.0f);
    trs.rotation = rotation;
    trs.scale = Vector4f(scale.x, scale.y, scale.z, 0.0f);
    // The type is cached per slot and the world type is built from these cached bits, so it has to
    // follow each change of scale.
    h->transformTypes[slot] = TransformComputeTransformType(scale);
}

TransformType TransformComputeTransformType(const Vector3f& scale)
{
    const float x = scale.x, y = scale.y, z = scale.z;
    const float t = kTransformTypeTolerance;
    // An odd count of negative components is a mirror, which never reads as uniform.
    if (x * y * z < 0.0f)
        return TransformType::kNonUniformScale | TransformType::kOddNegativeScale;
    if (std::fabs(x - y) > t || std::fabs(y - z) > t || std::fabs(z - x) > t)
        return TransformType::kNonUniformScale;
    // The components already match each other here, so (2, 2, 2) is uniform and (1, 1, 1) has no
    // scale. (-1, -1, 1) has a positive product and was caught above as non-uniform without the
    // mirror bit.
    if (std::fabs(x - 1.0f) > t && std::fabs(y - 1.0f) > t && std::fabs(z - 1.0f) > t)
        return TransformType::kUniformScale;
    return TransformType::kNoScale;
}

void TransformUpdateLocalTransformType(TransformHierarchy* h, int32_t slot)
{
    const Vector4f& s = h->localValues[slot].scale;
    h->transformTypes[slot] = TransformComputeTransformType(Vector3f(s.x, s.y, s.z));
}

TransformType TransformGetWorldTransformType(const TransformHierarchy* h, int32_t slot)
{
    TransformType scaleBits = TransformType::kNoScale;
    TransformType negative = TransformType::kNoScale;
    size_t steps = 0;
    for (int32_t s = slot; s >= 0 && steps < h->capacity; s = h->parentIndices[s], ++steps)
    {
        scaleBits |= h->transformTypes[s] & (TransformType::kUniformScale | TransformType::kNonUniformScale);
        // XOR lets two mirrors cancel. If slot and parent are both non-uniform and odd-negative
        // under a uniform root, the scale bits gather to 3 and collapse to 2, the mirror bit is 4
        // ^ 4 = 0, and the result is plain non-uniform.
        negative ^= h->transformTypes[s] & TransformType::kOddNegativeScale;
    }
    if (HasFlag(scaleBits, TransformType::kNonUniformScale))
        scaleBits = TransformType::kNonUniformScale;
    return scaleBits | negative;
}

int PartitionSortedKeys(const int32_t* keys, size_t count, int batchCount, JobBatchRange* outBatches)
{
    if (batchCount <= 0 || (count != 0 && (keys == nullptr || outBatches == nullptr)))
    {
        ErrorStringMsg("PartitionSortedKeys: %d batches requested for %zu keys", batchCount, count);
        return 0;
    }
    size_t i = 0;
    // Relies on the zeros coming first, so the keys must not be negative. A count of 0 also ends
    // here and returns 0.
    while (i < count && keys[i] == 0)
        ++i;
    if (i == count)
        return 0;
    // Every batch but the last holds at least `perBatch` keys, so at most batchCount are written.
    const size_t perBatch = (count + static_cast<size_t>(batchCount) - 1) / static_cast<size_t>(batchCount);
    int written = 0;
    while (i < count)
    {
        // For keys 0, 5, 5, 5, 5, 8, 9 and three batches, perBatch is 3. The first batch starts at
        // 1 and grows from end 4 to 5 to keep the fives together; the second is 5..6, so two
        // batches are written.
        size_t end = i + perBatch < count ? i + perBatch : count;
        while (end < count && keys[end] == keys[end - 1])
            ++end;
        outBatches[written++] = JobBatchRange{static_cast<uint32_t>(i), static_cast<uint32_t>(end - i), 0};
        i = end;
    }
    // The final number is known only after the split, so it is filled in afterwards.
    for (int b = 0; b < written; ++b)
        outBatches[b].batchCount = static_cast<uint32_t>(written);
    return written;
}
