#include "Runtime/Threads/AtomicStack.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Tests/ThreadTestSupport.h"

namespace
{
class AtomicStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Stack = AtomicStackCreate();
        ASSERT_NE(m_Stack, nullptr);
    }
    void TearDown() override { AtomicStackDestroy(m_Stack); }

    AtomicNode* Node(intptr_t id)
    {
        AtomicNode& node = m_Nodes[id];
        node._next = nullptr;
        node.SetData(0, reinterpret_cast<void*>(id));
        return &node;
    }
    static intptr_t Id(AtomicNode* node) { return reinterpret_cast<intptr_t>(node->Data(0)); }

    AtomicStack* m_Stack = nullptr;
    AtomicNode m_Nodes[8] = {};
};
} // namespace

TEST_F(AtomicStackTest, BlockIsOneAlignedCacheLine)
{
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Stack) % kAtomicContainerBlockAlignment, 0u);
    EXPECT_EQ(sizeof(AtomicStack), 64u);
    EXPECT_TRUE(AtomicStackIsEmpty(m_Stack));
    EXPECT_EQ(AtomicStackPop(m_Stack), nullptr);
    EXPECT_EQ(AtomicStackPopAll(m_Stack), nullptr);
}

TEST_F(AtomicStackTest, PopsInReverseOrderOfPushes)
{
    for (intptr_t id = 1; id <= 3; ++id)
        AtomicStackPush(m_Stack, Node(id));
    EXPECT_FALSE(AtomicStackIsEmpty(m_Stack));
    for (intptr_t id = 3; id >= 1; --id)
    {
        AtomicNode* node = AtomicStackPop(m_Stack);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Id(node), id);
    }
    EXPECT_EQ(AtomicStackPop(m_Stack), nullptr);
    EXPECT_TRUE(AtomicStackIsEmpty(m_Stack));
}

TEST_F(AtomicStackTest, ChainPushGoesOnTopAndPopAllTakesEverything)
{
    AtomicStackPush(m_Stack, Node(1));
    AtomicNode* first = Node(2);
    AtomicNode* middle = Node(3);
    AtomicNode* last = Node(4);
    first->SetNext(middle);
    middle->SetNext(last);
    AtomicStackPushAll(m_Stack, first, last);

    AtomicNode* chain = AtomicStackPopAll(m_Stack);
    EXPECT_TRUE(AtomicStackIsEmpty(m_Stack));
    std::vector<intptr_t> ids;
    for (AtomicNode* node = chain; node != nullptr; node = node->Next())
        ids.push_back(Id(node));
    EXPECT_EQ(ids, (std::vector<intptr_t>{2, 3, 4, 1}));
}

TEST_F(AtomicStackTest, EveryChangeOfTheHeadAdvancesItsCounter)
{
    auto counter = [&] { return AtomicTagged::Load(&m_Stack->m_Head).counter; };
    const uint64_t start = counter();
    AtomicStackPush(m_Stack, Node(1));
    EXPECT_EQ(counter(), start + 1);
    AtomicNode* first = Node(2);
    AtomicNode* last = Node(3);
    first->SetNext(last);
    AtomicStackPushAll(m_Stack, first, last);
    EXPECT_EQ(counter(), start + 2);
    ASSERT_NE(AtomicStackPop(m_Stack), nullptr);
    EXPECT_EQ(counter(), start + 3);
    ASSERT_NE(AtomicStackPopAll(m_Stack), nullptr);
    EXPECT_EQ(counter(), start + 4);
    // Operations on an empty stack change nothing.
    EXPECT_EQ(AtomicStackPop(m_Stack), nullptr);
    EXPECT_EQ(AtomicStackPopAll(m_Stack), nullptr);
    EXPECT_EQ(counter(), start + 4);
}

TEST_F(AtomicStackTest, StalePopFailsAfterTheSameNodeReturnsToTheTop)
{
    AtomicNode* a = Node(1);
    AtomicNode* b = Node(2);
    AtomicStackPush(m_Stack, a);
    AtomicStackPush(m_Stack, b);

    AtomicStackPopAttempt stale;
    ASSERT_TRUE(AtomicStackPopBegin(m_Stack, stale));
    EXPECT_EQ(stale.seen.node, b);
    EXPECT_EQ(stale.next, a);

    // Another thread's work between the load and the compare-and-swap: b comes back on top with
    // a taken away, so linking the stale next would hand out a node somebody else owns.
    EXPECT_EQ(AtomicStackPop(m_Stack), b);
    EXPECT_EQ(AtomicStackPop(m_Stack), a);
    AtomicStackPush(m_Stack, b);

    AtomicStackPopAttempt current;
    ASSERT_TRUE(AtomicStackPopBegin(m_Stack, current));
    EXPECT_EQ(current.seen.node, stale.seen.node);
    EXPECT_NE(current.seen.counter, stale.seen.counter);

    EXPECT_FALSE(AtomicStackPopCommit(m_Stack, stale));
    EXPECT_EQ(AtomicStackPop(m_Stack), b);
    EXPECT_EQ(AtomicStackPop(m_Stack), nullptr);
}

// Producers take nodes from a free stack and push them with fresh payloads; consumers pop them,
// record the payload and recycle the node. Constant reuse is what a missing counter would break.
TEST(AtomicStackStress, EightProducersEightConsumersDeliverEachPayloadOnce)
{
    constexpr int kProducers = 8;
    constexpr int kConsumers = 8;
    constexpr int kPerProducer = 20000;
    constexpr int kNodes = 64;
    constexpr int kTotal = kProducers * kPerProducer;

    AtomicStack* work = AtomicStackCreate();
    AtomicStack* free = AtomicStackCreate();
    ASSERT_NE(work, nullptr);
    ASSERT_NE(free, nullptr);
    std::vector<AtomicNode> nodes(kNodes);
    for (AtomicNode& node : nodes)
        AtomicStackPush(free, &node);

    ThreadTest::DeliveryLedger ledger(kTotal);

    ThreadTest::RunOnThreads(kProducers + kConsumers,
                             [&](int index)
                             {
                                 if (index < kProducers)
                                 {
                                     for (int i = 0; i < kPerProducer; ++i)
                                     {
                                         AtomicNode* node = ThreadTest::TakeFreeNode(free);
                                         node->SetData(
                                             0, reinterpret_cast<void*>(intptr_t(index * kPerProducer + i)));
                                         AtomicStackPush(work, node);
                                     }
                                     return;
                                 }
                                 while (!ledger.AllConsumed())
                                 {
                                     AtomicNode* node = AtomicStackPop(work);
                                     if (node == nullptr)
                                     {
                                         ThreadSleep(0);
                                         continue;
                                     }
                                     const intptr_t payload = reinterpret_cast<intptr_t>(node->Data(0));
                                     ledger.Record(payload);
                                     AtomicStackPush(free, node);
                                 }
                             });

    EXPECT_EQ(ledger.Consumed(), kTotal);
    EXPECT_EQ(ledger.Wrong(), 0);
    int freeCount = 0;
    for (AtomicNode* node = AtomicStackPopAll(free); node != nullptr; node = node->Next())
        ++freeCount;
    EXPECT_EQ(freeCount, kNodes);
    EXPECT_TRUE(AtomicStackIsEmpty(work));
    AtomicStackDestroy(work);
    AtomicStackDestroy(free);
}
