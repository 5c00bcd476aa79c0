/*
 * Checks slot bookkeeping in a hierarchy whose used and free slots are both chained by index
 * through nextIndices, along with copying, scale classification, key batching and job fences. Most
 * tests build a small tree from a list of parent indices, change it through the TransformHierarchy
 * functions, then read the raw arrays to confirm links, counts and masks still agree. Each
 * hierarchy is destroyed by the test that made it. The last test runs real jobs, so it starts and
 * stops the job system around its loop.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Transform/Tests/TransformTestTree.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Tests/LogCapture.h"

namespace
{
// Follows nextIndices from a given slot until a negative index ends the chain. The size check lets
// at most capacity + 1 slots in, so a chain that loops by mistake still ends and yields a list too
// long to match the expected one.
std::vector<int32_t> UsedOrder(const TransformHierarchy* h, int32_t from = 0)
{
    std::vector<int32_t> order;
    for (int32_t s = from; s >= 0 && order.size() <= h->capacity; s = h->nextIndices[s])
        order.push_back(s);
    return order;
}

TEST(TransformHierarchy, CreateLinksEverySlotIntoTheFreeList)
{
    TransformHierarchy* h = TransformHierarchyCreate(4, kMemTransform);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->firstFree, 0);
    // Nothing has been claimed yet, so this walk from slot 0 follows the free list, not a used
    // one.
    EXPECT_EQ(UsedOrder(h), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(h->previousIndices[0], -1);
    EXPECT_EQ(h->previousIndices[3], 2);
    EXPECT_EQ(h->dispatchListPosition, kTransformHierarchyNotListed);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h->localValues) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h->changedMasks) % 8, 0u);
    // Both slot arguments are inclusive: claiming 0 to 1 takes two of four slots, moves the free
    // head to 2 and cuts the link after slot 1, so the claimed run ends in -1.
    EXPECT_TRUE(TransformHierarchyClaimSlots(h, 0, 1));
    EXPECT_EQ(h->firstFree, 2);
    EXPECT_EQ(h->nextIndices[1], -1);
    EXPECT_EQ(TransformHierarchyGetFreeCount(h), 2u);
    TransformHierarchyDestroy(h);
}

TEST(TransformHierarchy, BadCapacityAndClaimsAreRefused)
{
    // The capture must exist before the refused calls, since their messages are counted below.
    LogCapture capture;
    EXPECT_EQ(TransformHierarchyCreate(0, kMemTransform), nullptr);
    EXPECT_EQ(TransformHierarchyCreate(kTransformHierarchyMaxCapacity + 1, kMemTransform), nullptr);
    EXPECT_EQ(capture.Count("capacity"), 2u);
    TransformHierarchy* h = TransformHierarchyCreate(3, kMemTransform);
    EXPECT_FALSE(TransformHierarchyClaimSlots(h, 1, 2)); // not the head of the free list
    // The range starts at the free head but runs past the three slots. A refused claim must leave
    // firstFree as it was.
    EXPECT_FALSE(TransformHierarchyClaimSlots(h, 0, 5));
    EXPECT_EQ(h->firstFree, 0);
    TransformHierarchyDestroy(h);
    TransformHierarchyDestroy(nullptr);
}

TEST(TransformHierarchy, CopySubtreeRemapsParentsIntoFreeSlots)
{
    // 0 -> {1 -> {2, 3}, 4}
    TransformHierarchy* source = MakeTestTree({-1, 0, 1, 1, 0});
    // Slot 3 gets a distinct position, scale and pending bit so its data can be recognised in slot
    // 4 of the destination.
    TransformHierarchySetLocalTRS(source, 3, Vector3f(3, 3, 3), Quaternionf::identity(), Vector3f(2, 2, 2));
    source->changedMasks[3] = 0x10;
    // Two used slots plus four spare ones, so the free list starts at slot 2 and the copied run
    // lands in 2, 3 and 4.
    TransformHierarchy* destination = MakeTestTree({-1, 0}, 4);
    int32_t first = -1, last = -1;
    ASSERT_TRUE(TransformHierarchyCopySubtree(source, 1, destination, first, last));
    EXPECT_EQ(UsedOrder(destination, first), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(last, 4);
    // The copied root has no parent in its new hierarchy, although source slot 1 had parent 0. Its
    // children are renumbered: source parent 1 becomes 2.
    EXPECT_EQ(destination->parentIndices[2], -1);
    EXPECT_EQ(destination->parentIndices[3], 2);
    EXPECT_EQ(destination->parentIndices[4], 2);
    EXPECT_EQ(destination->subtreeSizes[2], 3u);
    EXPECT_EQ(destination->localValues[4].position.x, 3.0f);
    EXPECT_EQ(destination->transformTypes[4], TransformType::kUniformScale);
    // The combined mask gathers bits from the slots, so the pending bit copied into slot 4 must
    // show up here too.
    EXPECT_EQ(destination->combinedChangedMask & 0x10, 0x10u);
    EXPECT_EQ(destination->firstFree, 5);

    LogCapture capture;
    EXPECT_FALSE(TransformHierarchyCopySubtree(source, 0, destination, first, last)); // 5 slots, 1 free
    // The failed copy must not have claimed even the one slot that was free.
    EXPECT_EQ(destination->firstFree, 5);
    EXPECT_TRUE(capture.Contains("not enough free"));
    TransformHierarchyDestroy(source);
    TransformHierarchyDestroy(destination);
}

TEST(TransformHierarchy, CompactCopyNumbersSlotsDepthFirst)
{
    TransformHierarchy* source = MakeTestTree({-1, 0, 1, 1, 0});
    // Move slot 1's subtree behind slot 4 so the used order is no longer the index order.
    TransformHierarchyUnlinkRange(source, 1, 3);
    // Only the links change; slots keep their indices and parents. Slot 4 now comes before 1, 2
    // and 3.
    TransformHierarchyLinkAfter(source, 4, 1, 3);
    EXPECT_EQ(UsedOrder(source), (std::vector<int32_t>{0, 4, 1, 2, 3}));
    TransformHierarchy* compact = TransformHierarchyCreate(5, kMemTransform);
    ASSERT_TRUE(TransformHierarchyCopySubtreeCompact(source, 0, compact));
    EXPECT_EQ(UsedOrder(compact), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // New numbers follow the used order 0, 4, 1, 2, 3, so old slot 4 becomes 1, old 1 becomes 2,
    // and old 2 and 3 become 3 and 4. Old parent 1 is therefore written as 2 for the last two.
    EXPECT_EQ(std::vector<int32_t>(compact->parentIndices, compact->parentIndices + 5),
              (std::vector<int32_t>{-1, 0, 0, 2, 2}));
    EXPECT_EQ(compact->subtreeSizes[2], 3u);
    EXPECT_EQ(compact->firstFree, -1);
    TransformHierarchyDestroy(source);
    TransformHierarchyDestroy(compact);
}

TEST(TransformHierarchy, FreeRangeAndCountsMoveAndReturnSlots)
{
    TransformHierarchy* h = MakeTestTree({-1, 0, 1, 0}, 2);
    TransformHierarchyUnlinkRange(h, 1, 2);
    // Unlinking leaves subtree sizes alone, so the root's count is lowered separately: 4 - 2 = 2.
    TransformHierarchyAddToCounts(h, 0, -2);
    TransformHierarchyFreeRange(h, 1, 2);
    EXPECT_EQ(UsedOrder(h), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(h->subtreeSizes[0], 2u);
    // Freed slots go to the front of the free list: head 1, with 1 and 2 joining the two spare
    // slots for four in total.
    EXPECT_EQ(h->firstFree, 1);
    EXPECT_EQ(TransformHierarchyGetFreeCount(h), 4u);
    EXPECT_EQ(h->interestMasks[1], 0u);
    EXPECT_EQ(TransformHierarchyLastInSubtree(h, 0), 3);
    TransformHierarchyDestroy(h);
}

TEST(TransformHierarchy, ReleaseQueuedHandsEntriesToTheDispatch)
{
    TransformHierarchy* h = MakeTestTree({-1, 0, 1, 0});
    h->dispatchEntryIndices[1] = 7;
    h->dispatchEntryIndices[2] = 9;
    h->dispatchEntryIndices[3] = 11;
    // The dispatch is shared by the whole process and may already hold released entries, so the
    // checks are relative to this size.
    const size_t before = GetTransformChangeDispatch().GetReleasedEntries().size();
    TransformHierarchyReleaseQueued(h, 1);
    const dynamic_array<int32_t>& released = GetTransformChangeDispatch().GetReleasedEntries();
    ASSERT_EQ(released.size(), before + 2);
    EXPECT_EQ(released[before], 7);
    EXPECT_EQ(released[before + 1], 9);
    EXPECT_EQ(h->dispatchEntryIndices[1], -1);
    // Slot 3 lies outside the subtree of slot 1 and keeps its entry.
    EXPECT_EQ(h->dispatchEntryIndices[3], 11);
    TransformHierarchyDestroy(h);
}

// Copies the subtree at slot 1 in both modes with the same filter. A plain copy ignores the two
// interest masks and keeps the entry index, but still adds the extra pending bits. A filtered copy
// narrows interest first: 0xF & 0x6 = 0x6, then pending is 0x6 & (0x5 | 0x8) = 0x4.
TEST(TransformHierarchy, FilteredCopyMasksInterestAndDropsEntries)
{
    // 0 -> {1 -> {2}}; slot 1 follows systems 0-3 and hierarchy systems 0-1, with pending bits 0 and 2.
    TransformHierarchy* source = MakeTestTree({-1, 0, 1});
    for (int32_t s = 0; s < 3; ++s)
    {
        source->interestMasks[s] = 0xF;
        source->hierarchyChangeInterest[s] = 0x3;
        source->dispatchEntryIndices[s] = 20 + s;
    }
    source->changedMasks[1] = 0x5;
    const struct
    {
        TransformCopyMode mode;
        uint64_t interest, pending;
        uint32_t hierarchySystems;
        int32_t entry;
    } cases[] = {
        // pending = new interest & (source pending | extra 0x8)
        {TransformCopyMode::kCopy, 0xF, 0xD, 0x3, 21},
        {TransformCopyMode::kFiltered, 0x6, 0x4, 0x2, -1},
    };
    for (const auto& c : cases)
    {
        TransformCopyFilter filter;
        filter.extraPending = 0x8;
        filter.interestMask = 0x6;
        filter.hierarchySystemsMask = 0x2;
        filter.mode = c.mode;
        TransformHierarchy* destination = TransformHierarchyCreate(2, kMemTransform);
        ASSERT_TRUE(TransformHierarchyCopySubtreeCompact(source, 1, destination, filter));
        EXPECT_EQ(destination->interestMasks[0], c.interest);
        EXPECT_EQ(destination->changedMasks[0], c.pending);
        EXPECT_EQ(destination->hierarchyChangeInterest[0], c.hierarchySystems);
        EXPECT_EQ(destination->dispatchEntryIndices[0], c.entry);
        EXPECT_EQ(destination->combinedInterestMask, c.interest);
        // The child had no pending bits of its own, so it adds just the extra 0x8, and that only
        // where its interest includes it.
        EXPECT_EQ(destination->combinedChangedMask, c.pending | (c.interest & 0x8));
        EXPECT_EQ(destination->parentIndices[1], 0);
        EXPECT_EQ(destination->firstFree, -1);
        TransformHierarchyDestroy(destination);
    }
    TransformHierarchyDestroy(source);
}

// Scale factors are compared with a small tolerance: 1.00005 counts as 1, while 2.01 beside 2 does
// not count as equal. A negative factor makes the scale non-uniform even when all magnitudes
// match, and the odd-negative bit is set for one or three negative factors, not for two.
TEST(TransformHierarchy, TransformTypeOfScales)
{
    const struct
    {
        Vector3f scale;
        TransformType bits;
    } cases[] = {
        {{1, 1, 1}, TransformType::kNoScale},
        {{1.00005f, 1, 1}, TransformType::kNoScale},
        {{1, 1, 1.00005f}, TransformType::kNoScale},
        {{2, 2, 2}, TransformType::kUniformScale},
        {{2, 2, 2.01f}, TransformType::kNonUniformScale},
        {{1, 2, 1}, TransformType::kNonUniformScale},
        {{-1, 1, 1}, TransformType::kNonUniformScale | TransformType::kOddNegativeScale},
        {{-1, -1, 1}, TransformType::kNonUniformScale},
        {{-1, -1, -1}, TransformType::kNonUniformScale | TransformType::kOddNegativeScale},
        {{-2, -2, -2}, TransformType::kNonUniformScale | TransformType::kOddNegativeScale},
        {{-2, -2, 2}, TransformType::kNonUniformScale},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransformComputeTransformType(c.scale), c.bits)
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

// The world type is combined from the type bits of the chain, not from the multiplied scale. Two x
// mirrors multiply to a scale of one, yet the result stays non-uniform; only the odd-negative bit
// cancels. A parent's scale also reaches a child that has none.
TEST(TransformHierarchy, WorldTransformTypeCombinesTheParentChain)
{
    const struct
    {
        Vector3f parent, child;
        TransformType world;
    } cases[] = {
        {{1, 3, 1}, {2, 2, 2}, TransformType::kNonUniformScale},
        {{-1, 1, 1}, {-1, 1, 1}, TransformType::kNonUniformScale}, // the mirrors cancel
        {{2, 2, 2}, {1, 1, 1}, TransformType::kUniformScale},
        {{1, 1, 1}, {-3, 3, 3}, TransformType::kNonUniformScale | TransformType::kOddNegativeScale},
    };
    for (const auto& c : cases)
    {
        TransformHierarchy* h = MakeTestTree({-1, 0});
        TransformHierarchySetLocalTRS(h, 0, Vector3f(0, 0, 0), Quaternionf::identity(), c.parent);
        TransformHierarchySetLocalTRS(h, 1, Vector3f(0, 0, 0), Quaternionf::identity(), c.child);
        EXPECT_EQ(TransformGetWorldTransformType(h, 1), c.world) << c.parent.y << " " << c.child.x;
        TransformHierarchyDestroy(h);
    }
}

// Splits ascending keys into ranges without cutting a run of equal keys, which may give fewer
// ranges than requested. With keys 1, 1, 1, 2, 3, 4 and three batches, the first range grows to
// three so that the 1s stay together. Leading zero keys belong to no range, so 0, 0, 5, 5, 6, 7
// starts at index 2.
TEST(TransformHierarchy, PartitionSortedKeysKeepsEqualKeysTogether)
{
    const struct
    {
        std::vector<int32_t> keys;
        int batches;
        std::vector<std::pair<uint32_t, uint32_t>> expected; // (start, length)
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, 4, {{0, 2}, {2, 2}, {4, 2}, {6, 2}}},
        {{1, 1, 1, 2, 3, 4}, 3, {{0, 3}, {3, 2}, {5, 1}}},
        {{0, 0, 5, 5, 6, 7}, 2, {{2, 3}, {5, 1}}},
        {{0, 0, 0}, 2, {}},
        {{4, 4, 4, 4}, 3, {{0, 4}}},
        {{1, 2, 3}, 8, {{0, 1}, {1, 1}, {2, 1}}},
    };
    for (const auto& c : cases)
    {
        // Prefilled with 99 so that a field left unwritten in a returned range fails the
        // comparison.
        std::vector<JobBatchRange> out(static_cast<size_t>(c.batches), JobBatchRange{99, 99, 99});
        const int n = PartitionSortedKeys(c.keys.data(), c.keys.size(), c.batches, out.data());
        ASSERT_EQ(static_cast<size_t>(n), c.expected.size()) << c.keys.size() << " keys, " << c.batches;
        for (int b = 0; b < n; ++b)
        {
            EXPECT_EQ(out[b].start, c.expected[b].first);
            EXPECT_EQ(out[b].count, c.expected[b].second);
            // Each range carries the number of ranges actually produced, not the number asked for:
            // three keys in eight batches store 3.
            EXPECT_EQ(out[b].batchCount, static_cast<uint32_t>(n));
        }
    }
    LogCapture capture;
    const int32_t key = 1;
    JobBatchRange one{};
    EXPECT_EQ(PartitionSortedKeys(&key, 1, 0, &one), 0);
    EXPECT_TRUE(capture.Contains("PartitionSortedKeys"));
}
} // namespace

namespace
{
// Passed to the job by pointer, so it must stay alive and unchanged until the job has finished.
struct JobWrite
{
    TransformHierarchy* hierarchy;
    float value;
};

// Gives every slot the same local x, so a chain of slots sums to a world x that depends on all of
// them being written.
void WritePositionsJob(void* data)
{
    JobWrite* w = static_cast<JobWrite*>(data);
    for (size_t i = 0; i < w->hierarchy->capacity; ++i)
        w->hierarchy->localValues[i].position = Vector4f(w->value, 0, 0, 0);
}

// A job writes a hierarchy under its fence; every main-thread read first waits for that fence.
TEST(TransformHierarchyJobs, ReadsWaitForTheHierarchyFence)
{
    JobSystemCreate();
    // A single chain of eight slots: the world x of slot 7 is the sum of eight local values, hence
    // 8 * i. A read that overtook the job would see older values from the previous round.
    TransformHierarchy* h = MakeTestTree({-1, 0, 1, 2, 3, 4, 5, 6});
    JobWrite write{h, 0.0f};
    for (int i = 1; i <= 200; ++i)
    {
        // The same JobWrite is reused each round. Changing it here relies on the read in the
        // previous round having waited for its job.
        write.value = static_cast<float>(i);
        ScheduleJobWithFence(h->fence, &WritePositionsJob, &write);
        ASSERT_EQ(TransformGetPosition(TransformAccess{h, 7}).x, 8.0f * i);
        EXPECT_EQ(h->fence.group, nullptr) << "the read clears the fence";
    }
    TransformHierarchyDestroy(h);
    JobSystemStop();
    JobSystemDestroy();
}
} // namespace
