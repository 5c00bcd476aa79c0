#pragma once
// TransformHierarchy: one record per tree of transforms (a root and all its descendants) holding
// the local values, tree links and change masks of every member in parallel arrays indexed by
// slot. The root occupies slot 0; the used slots form a depth-first pre-order list linked by the
// next/previous indices, so a transform's subtree is the run of subtree-size slots that starts at
// its own slot. Unused slots form the free list, linked through the same arrays.
//
// Ownership: the header and every array are one block taken under the hierarchy's label;
// TransformHierarchyDestroy frees it. The `Transform` components own the hierarchy through the
// root (slot 0).
//
// Threads: main thread, except jobs that work on a hierarchy under its fence. Every operation here
// first waits for and clears the fence.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/EnumFlags.h"

class Transform;
struct JobBatchRange;

inline constexpr int32_t kTransformSlotNone = -1;
// Slots are signed 32-bit indices in every per-slot array, so no hierarchy may hold more.
inline constexpr size_t kTransformHierarchyMaxCapacity = 0x7FFFFFFF;
// Position of a hierarchy that is not in the dispatch's list of changed hierarchies.
inline constexpr size_t kTransformHierarchyNotListed = static_cast<size_t>(-1);
// Scale components within this of each other (or of 1) count as equal for the transform type.
inline constexpr float kTransformTypeTolerance = 1e-4f;

// Transform-type bits (local per slot; combined over the ancestors for the world type). kNoScale is
// the empty set.
enum class TransformType : uint32_t
{
    kNoScale = 0,
    kUniformScale = 1,
    kNonUniformScale = 2,
    kOddNegativeScale = 4,
};
ENGINE_ENUM_FLAGS(TransformType)

// Change types: bit numbers of the dispatch's per-type system masks.
enum TransformChangeType : uint32_t
{
    kTransformChangeWorldPosition = 0,
    kTransformChangeWorldRotation = 1,
    kTransformChangeWorldScale = 2,
    kTransformChangeParent = 4,
    kTransformChangeSiblingOrder = 5,
    kTransformChangeLocalValues = 7,
    kTransformChangeTypeCount = 9,
};

// A set of change types, bit n standing for change type n: what a change-interest system registers
// for (TransformChangeDispatch).
enum class TransformChangeMask : uint32_t
{
    kNone = 0,
    kWorldPosition = 1u << kTransformChangeWorldPosition,
    kWorldRotation = 1u << kTransformChangeWorldRotation,
    kWorldScale = 1u << kTransformChangeWorldScale,
    kParent = 1u << kTransformChangeParent,
    kSiblingOrder = 1u << kTransformChangeSiblingOrder,
    kLocalValues = 1u << kTransformChangeLocalValues,
};
ENGINE_ENUM_FLAGS(TransformChangeMask)

// Hierarchy-change kinds announced by TransformHierarchyChangeDispatch; a dispatch and a system's
// interest are sets of them.
enum class TransformHierarchyChangeKind : uint32_t
{
    kNone = 0,
    kSlotsReassigned = 1,
    kChildren = 2,
    kParent = 4,
    kDestroyed = 8,
    kComponentReplaced = 16, // another transform component took over the slot
};
ENGINE_ENUM_FLAGS(TransformHierarchyChangeKind)

// Indices of TransformHierarchy::systemMasks.
enum TransformSystemMaskIndex : size_t
{
    kSystemMaskLocal = 0,    // change type 7
    kSystemMaskPosition = 1, // change type 0
    kSystemMaskRotation = 2, // change type 1
    kSystemMaskScale = 3,    // change type 2
    kSystemMaskCount = 4,
};

// The unit of the local-value array. The fourth lane of position and scale is carried and ignored.
struct alignas(16) TransformTRS
{
    Vector4f position;
    Quaternionf rotation;
    Vector4f scale;
};

struct TransformHierarchy
{
    JobFence fence;
    size_t capacity = 0;
    int32_t firstFree = kTransformSlotNone;
    TransformTRS* localValues = nullptr;
    int32_t* parentIndices = nullptr;
    uint32_t* subtreeSizes = nullptr; // bounded by capacity, so 32 bits per slot suffice
    Transform** transforms = nullptr;
    int32_t* dispatchEntryIndices = nullptr;
    size_t dispatchListPosition = kTransformHierarchyNotListed;
    uint64_t combinedChangedMask = 0;
    uint64_t systemMasks[kSystemMaskCount] = {};
    uint64_t* changedMasks = nullptr;
    uint64_t* interestMasks = nullptr;
    uint64_t combinedInterestMask = 0;
    uint32_t* hierarchyChangeInterest = nullptr;
    TransformType* transformTypes = nullptr;
    int32_t* nextIndices = nullptr;
    int32_t* previousIndices = nullptr;
    MemLabelId label{};
};

// Creates a hierarchy with every slot free. Null (logged) for a capacity of 0 or above
// kTransformHierarchyMaxCapacity, or when memory runs out.
TransformHierarchy* TransformHierarchyCreate(size_t capacity, MemLabelId label);
// Waits for the fence, removes the hierarchy from the dispatch's list, frees the block. Null is ignored.
void TransformHierarchyDestroy(TransformHierarchy* hierarchy);
// The same two under the names the cloning and loading code use.
inline TransformHierarchy* CreateTransformHierarchy(size_t capacity, MemLabelId label)
{
    return TransformHierarchyCreate(capacity, label);
}
inline void DestroyTransformHierarchy(TransformHierarchy* hierarchy)
{
    TransformHierarchyDestroy(hierarchy);
}

// True when slot is inside the hierarchy's arrays.
bool TransformHierarchyIsValidSlot(const TransformHierarchy* hierarchy, int32_t slot);
// Number of used slots (subtree size of slot 0; 0 when slot 0 is free).
size_t TransformHierarchyGetUsedCount(const TransformHierarchy* hierarchy);
// Number of free slots (walks the free list).
size_t TransformHierarchyGetFreeCount(const TransformHierarchy* hierarchy);

// Detaches the run first..last from the head of the free list. False (logged) when the run is not
// the head of the free list linked in index order.
bool TransformHierarchyClaimSlots(TransformHierarchy* hierarchy, int32_t first, int32_t last);

// How a subtree copy treats each slot's interest. In both modes a copied slot's pending bits are
// its new interest & (source pending | extraPending). kCopy keeps the interest, the hierarchy-change
// interest and the dispatch entry index; kFiltered masks the first two and drops the entry (-1),
// for copies that become other objects (clones).
enum class TransformCopyMode : uint32_t
{
    kCopy = 0,
    kFiltered = 1,
};

struct TransformCopyFilter
{
    uint64_t extraPending = 0;
    uint64_t interestMask = ~uint64_t(0);
    uint32_t hierarchySystemsMask = ~uint32_t(0);
    TransformCopyMode mode = TransformCopyMode::kCopy;
};

// Copies the subtree rooted at slot into free slots of destination (values and masks as the filter
// says, parent indices remapped; the copied root's parent becomes -1 until the caller rebinds it).
// The copied run is linked in depth-first order from outFirst to outLast and taken off the free
// list; its masks are ORed into destination's combined masks. False (logged) when destination lacks
// room.
bool TransformHierarchyCopySubtree(TransformHierarchy* source, int32_t slot, TransformHierarchy* destination,
                                   int32_t& outFirst, int32_t& outLast,
                                   const TransformCopyFilter& filter = TransformCopyFilter());
// The same into slots 0, 1, 2 ... of a fresh destination (every slot free).
bool TransformHierarchyCopySubtreeCompact(TransformHierarchy* source, int32_t slot,
                                          TransformHierarchy* destination,
                                          const TransformCopyFilter& filter = TransformCopyFilter());

// Links the run first..last (linked among itself) into the depth-first order right after `after`.
void TransformHierarchyLinkAfter(TransformHierarchy* hierarchy, int32_t after, int32_t first, int32_t last);
// Removes the run first..last from the depth-first order; the run stays linked among itself.
void TransformHierarchyUnlinkRange(TransformHierarchy* hierarchy, int32_t first, int32_t last);
// Returns an unlinked run first..last to the free list and clears its slots.
void TransformHierarchyFreeRange(TransformHierarchy* hierarchy, int32_t first, int32_t last);
// Adds delta to the subtree size of slot and of every ancestor.
void TransformHierarchyAddToCounts(TransformHierarchy* hierarchy, int32_t slot, ptrdiff_t delta);
// Last slot of slot's subtree in depth-first order.
int32_t TransformHierarchyLastInSubtree(const TransformHierarchy* hierarchy, int32_t slot);

// set: ORs mask into the slot's changed mask and the combined changed mask; otherwise clears
// mask's bits in the slot's changed mask only.
void TransformHierarchySetChangedBits(TransformHierarchy* hierarchy, int32_t slot, uint64_t mask, bool set);
// Hands every dispatch entry index of slot's subtree that is not -1 to the dispatch; sets it to -1.
void TransformHierarchyReleaseQueued(TransformHierarchy* hierarchy, int32_t slot);

// Stores the local values and the recomputed local transform type. Marks nothing.
void TransformHierarchySetLocalTRS(TransformHierarchy* hierarchy, int32_t slot, const Vector3f& position,
                                   const Quaternionf& rotation, const Vector3f& scale);
// Recomputes and stores the slot's local transform-type bits from its scale.
void TransformUpdateLocalTransformType(TransformHierarchy* hierarchy, int32_t slot);
// Transform-type bits of a scale (tolerance kTransformTypeTolerance): a negative product of the
// components gives odd-negative with non-uniform; else components that differ give non-uniform;
// else components that all differ from 1 give uniform; else none.
TransformType TransformComputeTransformType(const Vector3f& scale);
// Combined bits of slot and its ancestors: non-uniform wins over uniform, odd-negative toggles.
TransformType TransformGetWorldTransformType(const TransformHierarchy* hierarchy, int32_t slot);

// Splits sorted keys into about batchCount batches of ceil(count / batchCount) keys each, for jobs
// keyed by object. Leading keys equal to 0 are skipped; a batch grows past its nominal end while the
// next key equals its last, so equal keys never straddle two batches. Each record gets its start,
// length and the final batch count; outBatches needs batchCount entries. Returns the number of
// batches: 0 when every key is 0, and 0 (logged) for a batch count below 1.
int PartitionSortedKeys(const int32_t* keys, size_t count, int batchCount, JobBatchRange* outBatches);

inline TransformAccess TransformHierarchyAccess(TransformHierarchy* hierarchy, int32_t slot)
{
    return TransformAccess{hierarchy, slot};
}
