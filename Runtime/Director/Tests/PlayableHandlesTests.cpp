// Versioned playable handles over their node pools: validity without touching the target, reuse
// moving the version on by 2, the null handle, and the lock-free free lists under two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Director/PlayableHandles.h"

namespace
{
class PlayableHandles : public ::testing::Test
{
protected:
    void SetUp() override { HandleNodePoolsStart(); }
    void TearDown() override { HandleNodePoolsShutdown(); }
};

struct Target
{
    HandleNode* node = nullptr;
    HPlayable Handle()
    {
        return GetOrTakeHandle<Playable>(node, &AcquirePlayableNode, reinterpret_cast<Playable*>(this));
    }
};

TEST_F(PlayableHandles, PreparedNodesWaitAtVersionTwo)
{
    EXPECT_EQ(CountFreeHandleNodes(HandleNodeKind::kPlayable), kPreparedPlayableHandleNodes);
    EXPECT_EQ(CountFreeHandleNodes(HandleNodeKind::kGraph), 0u);
    Target target;
    const HPlayable handle = target.Handle();
    ASSERT_NE(handle.node, nullptr);
    EXPECT_EQ(handle.version, 2u);
    EXPECT_EQ(handle.Resolve(), reinterpret_cast<Playable*>(&target));
    // Asked again: the same node and version.
    EXPECT_EQ(target.Handle(), handle);
    EXPECT_EQ(CountFreeHandleNodes(HandleNodeKind::kPlayable), kPreparedPlayableHandleNodes - 1);
    ReleasePlayableNode(target.node);
}

TEST_F(PlayableHandles, AnEmptyListMakesANodeAtVersionZero)
{
    HandleNode* node = AcquireOutputNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->version, 0u);
    EXPECT_EQ(node->target, nullptr);
    ReleaseOutputNode(node);
    EXPECT_EQ(node->version, 2u);
    EXPECT_EQ(CountFreeHandleNodes(HandleNodeKind::kOutput), 1u);
}

TEST_F(PlayableHandles, EachKindsNodesGoBackToTheirOwnFreeList)
{
    struct Pool
    {
        const char* label;
        HandleNodeKind kind;
        HandleNode* (*acquire)();
        void (*release)(HandleNode*);
    };
    const Pool pools[] = {
        {"playable", HandleNodeKind::kPlayable, &AcquirePlayableNode, &ReleasePlayableNode},
        {"graph", HandleNodeKind::kGraph, &AcquireGraphNode, &ReleaseGraphNode},
        {"output", HandleNodeKind::kOutput, &AcquireOutputNode, &ReleaseOutputNode},
    };
    for (const Pool& pool : pools)
    {
        SCOPED_TRACE(pool.label);
        size_t before[kHandleNodeKindCount];
        for (size_t k = 0; k < kHandleNodeKindCount; ++k)
            before[k] = CountFreeHandleNodes(static_cast<HandleNodeKind>(k));
        HandleNode* node = pool.acquire();
        ASSERT_NE(node, nullptr);
        const uint32_t version = node->version;
        pool.release(node);
        EXPECT_EQ(node->version, version + 2);
        for (size_t k = 0; k < kHandleNodeKindCount; ++k)
        {
            const bool own = static_cast<HandleNodeKind>(k) == pool.kind;
            // Only the playable list starts filled, so its acquire takes a node back off it.
            const size_t expected = own && pool.kind != HandleNodeKind::kPlayable ? before[k] + 1 : before[k];
            EXPECT_EQ(CountFreeHandleNodes(static_cast<HandleNodeKind>(k)), expected) << "list " << k;
        }
        // The released node is the next one its own kind hands out.
        HandleNode* again = pool.acquire();
        EXPECT_EQ(again, node);
        pool.release(again);
    }
}

TEST_F(PlayableHandles, ValidityFollowsTheNodesVersion)
{
    Target first;
    const HPlayable original = first.Handle();
    HandleNode* node = first.node;
    struct Case
    {
        const char* label;
        HPlayable handle;
        bool valid;
    };
    const Case cases[] = {
        {"as taken", original, true},
        {"lowest bit set", HPlayable{node, original.version | 1u, 0}, true},
        {"older version", HPlayable{node, original.version - 2, 0}, false},
        {"newer version", HPlayable{node, original.version + 2, 0}, false},
        {"the null handle", NullPlayableHandle<Playable>(), false},
        {"null node, version 0", HPlayable{nullptr, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.handle.IsValid(), c.valid);
        EXPECT_EQ(c.handle.Resolve() != nullptr, c.valid);
    }
    EXPECT_TRUE(NullPlayableHandle<Playable>().IsNull());
    EXPECT_EQ(NullPlayableHandle<PlayableGraph>().version, 0xFFFFFFFFu);
    EXPECT_FALSE((HPlayable{nullptr, 0, 0}).IsNull());
    EXPECT_FALSE(original.IsNull());

    // Released and reused for another target: the old handle stays invalid, the new one is 2 further on.
    ReleasePlayableNode(node);
    first.node = nullptr;
    EXPECT_FALSE(original.IsValid());
    Target second;
    // The released node is the top of the list, so the next target takes it.
    const HPlayable reused = second.Handle();
    EXPECT_EQ(reused.node, node);
    EXPECT_EQ(reused.version, original.version + 2);
    EXPECT_FALSE(original.IsValid());
    EXPECT_FALSE((HPlayable{node, original.version | 1u, 0}).IsValid());
    EXPECT_TRUE(reused.IsValid());
    EXPECT_EQ(reused.Resolve(), reinterpret_cast<Playable*>(&second));
    ReleasePlayableNode(second.node);
}

TEST_F(PlayableHandles, TwoThreadsShareTheFreeListsWithoutLosingANode)
{
    constexpr int kRounds = 20000;
    std::atomic<int> errors{0};
    auto worker = [&](uintptr_t marker)
    {
        for (int i = 0; i < kRounds; ++i)
        {
            HandleNode* node = AcquirePlayableNode();
            if (node == nullptr || node->target != nullptr)
            {
                errors.fetch_add(1);
                continue;
            }
            // A node handed to both threads at once would show the other's marker.
            __atomic_store_n(&node->target, reinterpret_cast<void*>(marker), __ATOMIC_RELAXED);
            std::this_thread::yield();
            if (__atomic_load_n(&node->target, __ATOMIC_RELAXED) != reinterpret_cast<void*>(marker))
                errors.fetch_add(1);
            ReleasePlayableNode(node);
        }
    };
    std::thread a(worker, uintptr_t{0x10});
    std::thread b(worker, uintptr_t{0x20});
    a.join();
    b.join();
    EXPECT_EQ(errors.load(), 0);
    // Every node is back; the list only grew when it ran empty, which 128 nodes and two threads never do.
    EXPECT_EQ(CountFreeHandleNodes(HandleNodeKind::kPlayable), kPreparedPlayableHandleNodes);
}
} // namespace
