/*
 * Checks the queue first on one thread, where each hand-off can be followed node by node, and then
 * under load from many threads. The queue keeps one dummy node at its head, and a dequeue returns
 * that old dummy with the payload moved into it, so the node that comes out is not the one that
 * carried the payload in. The tests therefore compare payload words for content and node addresses
 * for the hand-off. Ownership follows the same rule: whatever a dequeue returns is the test's to
 * free, and the last dummy goes with the queue.
 */
#include "Runtime/Threads/AtomicQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Tests/ThreadTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Nodes change hands through the dummy, so they come from the queue's label like the dummy does.
AtomicNode* NewNode(intptr_t a, intptr_t b = 0, intptr_t c = 0)
{
    AtomicNode* node = static_cast<AtomicNode*>(MALLOC_WITH_LABEL(kMemTest, sizeof(AtomicNode)));
    // The allocation is raw memory, so the link and the three data words are set here before
    // anyone reads them.
    node->_next = nullptr;
    node->SetData(0, reinterpret_cast<void*>(a));
    node->SetData(1, reinterpret_cast<void*>(b));
    node->SetData(2, reinterpret_cast<void*>(c));
    return node;
}

intptr_t Word(const AtomicNode* node, int index)
{
    return reinterpret_cast<intptr_t>(node->Data(index));
}

class AtomicQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Queue = AtomicQueueCreate(kMemTest);
        ASSERT_NE(m_Queue, nullptr);
    }
    // Nodes a test leaves queued are freed here, so a test must free the nodes it dequeued and no
    // others. The node that ends up as the dummy is left to AtomicQueueDestroy.
    void TearDown() override
    {
        while (AtomicNode* node = AtomicQueueDequeue(m_Queue))
            FREE_WITH_LABEL(kMemTest, node);
        AtomicQueueDestroy(m_Queue, kMemTest);
    }
    AtomicNode* Head() const { return AtomicTagged::Load(&m_Queue->m_Head).node; }

    AtomicQueue* m_Queue = nullptr;
};
} // namespace

TEST_F(AtomicQueueTest, EmptyQueueHasOnlyItsDummy)
{
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Queue) % kAtomicContainerBlockAlignment, 0u);
    EXPECT_TRUE(AtomicQueueIsEmpty(m_Queue));
    EXPECT_EQ(AtomicQueueDequeue(m_Queue), nullptr);
    // Head and tail meet on the dummy when nothing is queued.
    EXPECT_EQ(Head(), m_Queue->m_Tail);
}

TEST_F(AtomicQueueTest, DequeueReturnsTheFormerDummyCarryingThePayload)
{
    // Read before the enqueue, because the dequeue below moves the head on and this address could
    // no longer be obtained from the queue.
    AtomicNode* dummy = Head();
    AtomicNode* node = NewNode(11, 22, 33);
    AtomicQueueEnqueue(m_Queue, node);
    EXPECT_FALSE(AtomicQueueIsEmpty(m_Queue));

    AtomicNode* out = AtomicQueueDequeue(m_Queue);
    ASSERT_EQ(out, dummy);
    EXPECT_EQ(Word(out, 0), 11);
    EXPECT_EQ(Word(out, 1), 22);
    EXPECT_EQ(Word(out, 2), 33);
    EXPECT_TRUE(AtomicQueueIsEmpty(m_Queue));
    EXPECT_EQ(Head(), node); // the enqueued node is the new dummy
    EXPECT_EQ(AtomicQueueDequeue(m_Queue), nullptr);

    // The returned node can be queued again; the hand-off continues the same way.
    out->SetData(0, reinterpret_cast<void*>(intptr_t(44)));
    AtomicQueueEnqueue(m_Queue, out);
    AtomicNode* again = AtomicQueueDequeue(m_Queue);
    EXPECT_EQ(again, node);
    EXPECT_EQ(Word(again, 0), 44);
    // Only this node is freed: out went back into the queue and is now its dummy, which TearDown
    // releases with the queue.
    FREE_WITH_LABEL(kMemTest, again);
}

TEST_F(AtomicQueueTest, KeepsFirstInFirstOutOrderAcrossSinglesAndChains)
{
    AtomicQueueEnqueue(m_Queue, NewNode(1));
    AtomicNode* first = NewNode(2);
    AtomicNode* second = NewNode(3);
    AtomicNode* last = NewNode(4);
    first->SetNext(second);
    second->SetNext(last);
    // Closes the chain into a ring, 2, 3, 4 and back to 2. If the enqueue kept this link, the
    // drain below would come round to nodes it had already freed.
    last->SetNext(first); // cleared by the chain enqueue
    AtomicQueueEnqueueAll(m_Queue, first, last);
    AtomicQueueEnqueue(m_Queue, NewNode(5));

    std::vector<intptr_t> order;
    while (AtomicNode* node = AtomicQueueDequeue(m_Queue))
    {
        order.push_back(Word(node, 0));
        FREE_WITH_LABEL(kMemTest, node);
    }
    EXPECT_EQ(order, (std::vector<intptr_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(AtomicQueueIsEmpty(m_Queue));
}

TEST_F(AtomicQueueTest, StaleDequeueFailsWhenTheDummyComesBack)
{
    AtomicNode* dummy = Head();
    AtomicNode* n1 = NewNode(1);
    AtomicNode* n2 = NewNode(2);
    AtomicQueueEnqueue(m_Queue, n1);
    AtomicQueueEnqueue(m_Queue, n2);

    // Begin without Commit stands in for a consumer that stops between loading the head and
    // swapping it.
    AtomicQueueDequeueAttempt stale;
    ASSERT_TRUE(AtomicQueueDequeueBegin(m_Queue, stale));
    EXPECT_EQ(stale.seen.node, dummy);
    EXPECT_EQ(stale.next, n1);

    // Meanwhile: the dummy is handed out, queued again, and everything before it drained, so the
    // same node is the head again while n1 already belongs to a consumer.
    AtomicNode* taken = AtomicQueueDequeue(m_Queue);
    ASSERT_EQ(taken, dummy);
    taken->SetData(0, reinterpret_cast<void*>(intptr_t(3)));
    AtomicQueueEnqueue(m_Queue, taken);
    // The queue is now n1, n2, dummy, with n1 as the head. The two dequeues return n1 and n2 and
    // leave the dummy at the head for the second time.
    AtomicNode* out1 = AtomicQueueDequeue(m_Queue);
    AtomicNode* out2 = AtomicQueueDequeue(m_Queue);
    ASSERT_EQ(Head(), dummy);

    // The head pointer equals the one in the stale attempt, so just the counter, moved on by three
    // dequeues, can tell them apart. If the commit succeeded, n1 would become the head again
    // although it is freed below.
    EXPECT_EQ(AtomicQueueDequeueCommit(m_Queue, stale), nullptr);
    EXPECT_EQ(Head(), dummy);
    EXPECT_TRUE(AtomicQueueIsEmpty(m_Queue));
    FREE_WITH_LABEL(kMemTest, out1);
    FREE_WITH_LABEL(kMemTest, out2);
}

// Does without the fixture, whose TearDown would use and destroy the queue a second time.
TEST(AtomicQueue, DestroyingANonEmptyQueueIsReported)
{
    LogCapture capture;
    AtomicQueue* queue = AtomicQueueCreate(kMemTest);
    ASSERT_NE(queue, nullptr);
    AtomicNode* node = NewNode(1);
    AtomicQueueEnqueue(queue, node);
    AtomicQueueDestroy(queue, kMemTest); // frees the dummy; the queued node stays ours
    EXPECT_EQ(capture.Count("AtomicQueue destroyed while nodes are still queued"), 1u);
    FREE_WITH_LABEL(kMemTest, node);
}

TEST(AtomicQueueStress, EightProducersEightConsumersDeliverEachPayloadOnce)
{
    constexpr int kProducers = 8;
    constexpr int kConsumers = 8;
    constexpr int kPerProducer = 20000;
    // Far fewer nodes than the 160,000 items, so a node is reused about 2,500 times on average and
    // the same addresses keep returning to the head.
    constexpr int kNodes = 64;
    constexpr int kTotal = kProducers * kPerProducer;

    AtomicQueue* queue = AtomicQueueCreate(kMemTest);
    AtomicStack* free = AtomicStackCreate();
    ASSERT_NE(queue, nullptr);
    ASSERT_NE(free, nullptr);
    // The payload -1 lies outside the real range of 0 to 159,999, so a node delivered without
    // being filled in does not look like a valid item.
    for (int i = 0; i < kNodes; ++i)
        AtomicStackPush(free, NewNode(-1));

    ThreadTest::DeliveryLedger ledger(kTotal);
    std::atomic<int> outOfOrder{0};

    ThreadTest::RunOnThreads(kProducers + kConsumers,
                             [&](int index)
                             {
                                 // Indexes 0 to 7 produce and 8 to 15 consume.
                                 if (index < kProducers)
                                 {
                                     for (int i = 0; i < kPerProducer; ++i)
                                     {
                                         AtomicNode* node = ThreadTest::TakeFreeNode(free);
                                         // Gives each item its own number: item 5 of producer 3 is
                                         // 60,005.
                                         node->SetData(
                                             0, reinterpret_cast<void*>(intptr_t(index * kPerProducer + i)));
                                         node->SetData(1, reinterpret_cast<void*>(intptr_t(index)));
                                         node->SetData(2, reinterpret_cast<void*>(intptr_t(i)));
                                         AtomicQueueEnqueue(queue, node);
                                     }
                                     return;
                                 }
                                 // Starts at -1 so that sequence 0 counts as an advance. Each
                                 // consumer keeps its own list, because the order is checked
                                 // within one consumer and not between them.
                                 std::vector<intptr_t> lastFromProducer(kProducers, -1);
                                 // A null dequeue cannot end the loop, since the queue may be
                                 // empty for a moment while producers are still running.
                                 while (!ledger.AllConsumed())
                                 {
                                     AtomicNode* node = AtomicQueueDequeue(queue);
                                     if (node == nullptr)
                                     {
                                         ThreadSleep(0);
                                         continue;
                                     }
                                     // All three words are read before the node goes back to the
                                     // free stack; after that push a producer may take it and
                                     // overwrite them.
                                     const intptr_t payload = Word(node, 0);
                                     const intptr_t producer = Word(node, 1);
                                     const intptr_t sequence = Word(node, 2);
                                     ledger.Record(payload);
                                     // One producer's items reach any one consumer in the order they were
                                     // queued.
                                     if (producer >= 0 && producer < kProducers)
                                     {
                                         // Equality counts as an error too, so an item seen twice
                                         // by one consumer is caught here.
                                         if (sequence <= lastFromProducer[producer])
                                             outOfOrder.fetch_add(1);
                                         lastFromProducer[producer] = sequence;
                                     }
                                     AtomicStackPush(free, node);
                                 }
                             });

    EXPECT_EQ(ledger.Consumed(), kTotal);
    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_EQ(ledger.Wrong(), 0);
    EXPECT_TRUE(AtomicQueueIsEmpty(queue));
    int freeCount = 0;
    while (AtomicNode* node = AtomicStackPop(free))
    {
        FREE_WITH_LABEL(kMemTest, node);
        ++freeCount;
    }
    // The nodes may have changed places with the original dummy, but the number is unchanged: 65
    // in all, of which one remains as the dummy and 64 are back on the stack.
    EXPECT_EQ(freeCount, kNodes);
    AtomicQueueDestroy(queue, kMemTest);
    AtomicStackDestroy(free);
}

// A queue filled beforehand with more nodes than its consumers take never reads as empty: every
// dequeue finds a node and every emptiness check says no, even when the head a consumer loaded was
// taken by another consumer, whose first act as its new owner is to clear the node's link, before
// the first consumer read that link.
TEST(AtomicQueueStress, QueueThatNeverEmptiesNeverReadsAsEmpty)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 20000;
    // One node more than the 160,000 the threads take. Before any dequeue at most 159,999 are
    // gone, so at least two remain.
    constexpr int kNodes = kThreads * kPerThread + 1;

    AtomicQueue* queue = AtomicQueueCreate(kMemTest);
    ASSERT_NE(queue, nullptr);
    // Filled before the threads start; otherwise a consumer could overtake the filling and find
    // the queue empty for a good reason.
    for (int i = 0; i < kNodes; ++i)
        AtomicQueueEnqueue(queue, NewNode(i));

    // Taken nodes are kept until the threads are done, because a slower consumer may still read
    // the link of a node it saw at the head. With a list per thread, no lock is needed.
    std::vector<std::vector<AtomicNode*>> taken(kThreads);
    std::atomic<int> emptyDequeues{0};
    std::atomic<int> emptyChecks{0};
    ThreadTest::RunOnThreads(kThreads,
                             [&](int index)
                             {
                                 std::vector<AtomicNode*>& mine = taken[static_cast<size_t>(index)];
                                 mine.reserve(kPerThread);
                                 while (mine.size() < static_cast<size_t>(kPerThread))
                                 {
                                     // This thread still has a node to take at this point, so the
                                     // queue cannot be empty and a yes is an error.
                                     if (AtomicQueueIsEmpty(queue))
                                         emptyChecks.fetch_add(1);
                                     AtomicNode* node = AtomicQueueDequeue(queue);
                                     if (node == nullptr)
                                     {
                                         // A failed dequeue adds nothing to the list, so the
                                         // thread still takes its full 20,000 and the final count
                                         // of one stays valid.
                                         emptyDequeues.fetch_add(1);
                                         continue;
                                     }
                                     // Clears the link straight away to provoke the case under
                                     // test: a consumer holding the old head may now read null
                                     // from it, which must not be taken for an empty queue.
                                     node->SetNext(nullptr);
                                     mine.push_back(node);
                                 }
                             });

    EXPECT_EQ(emptyDequeues.load(), 0);
    EXPECT_EQ(emptyChecks.load(), 0);
    for (const std::vector<AtomicNode*>& mine : taken)
        for (AtomicNode* node : mine)
            FREE_WITH_LABEL(kMemTest, node);
    int left = 0;
    while (AtomicNode* node = AtomicQueueDequeue(queue))
    {
        FREE_WITH_LABEL(kMemTest, node);
        ++left;
    }
    EXPECT_EQ(left, 1);
    AtomicQueueDestroy(queue, kMemTest);
}
