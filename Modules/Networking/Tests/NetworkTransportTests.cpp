// The networking shell's records and rules on managers and connections the tests make: the generator
// against its recurrence, header sizes, reset and teardown returning every packet, the queue under a
// producer and a consumer, the suspend notice and the module's shutdown.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Modules/Networking/NetworkTransport.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace net;

// The generator's published recurrence, written out again: seed from t, then the xorshift step.
std::vector<uint32_t> Recurrence(uint32_t t, int count)
{
    uint32_t x = t;
    uint32_t y = uint32_t(uint64_t(1812433253u) * t + 1u);
    uint32_t z = uint32_t(uint64_t(88293849u) * t + 1812433254u);
    uint32_t w = uint32_t(uint64_t(1790253981u) * t + 1900727103u);
    std::vector<uint32_t> out;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t s = x ^ uint32_t(x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ s ^ (s >> 8);
        out.push_back(w);
    }
    return out;
}

TEST(NetworkTransport, TheGeneratorFollowsItsRecurrence)
{
    for (uint32_t t : {0u, 12345u, 0xFFFFFFFFu})
    {
        XorShift128 generator = XorShift128::Seeded(t);
        std::vector<uint32_t> drawn;
        for (int i = 0; i < 6; ++i)
            drawn.push_back(generator.Next());
        EXPECT_EQ(drawn, Recurrence(t, 6)) << t;
    }
    // Seeded at 0 the state is the generator's well-known constants: its first value is fixed.
    XorShift128 zero = XorShift128::Seeded(0);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 1812433254u);
    EXPECT_EQ(zero.w, 1900727103u);
    EXPECT_EQ(zero.Next(), 1900727103u ^ (1900727103u >> 19));
    // The process's generator draws different values in a row.
    const uint32_t a = NextRandom(), b = NextRandom();
    EXPECT_NE(a, b);
}

TEST(NetworkTransport, HeaderSizesFollowTheAcknowledgementType)
{
    const std::pair<int32_t, uint16_t> cases[] = {{1, 12}, {2, 16}, {3, 20}, {4, 24},
                                                  {0, 6},  {5, 6},  {-1, 6}};
    for (const auto& [type, size] : cases)
        EXPECT_EQ(HeaderSizeForAckType(type), size) << type;
}

// A connection holding packets everywhere a connection can: teardown returns every one to its pool
// once (a packet held twice comes back after its second release), reset leaves the record as the rules
// say.
TEST(NetworkTransport, TeardownAndResetReturnEveryPacketToItsPool)
{
    NetTransportManager manager(16);
    NetHostConfig config;
    config.channelCount = 3;
    config.ackType = 3;
    config.ackWindowSize = 8;
    config.fragmentEntries = 4;
    NetHost& host = manager.AddHost(config);
    NetConnection& c = manager.AddConnection(host);
    NetPacketPool& pool = manager.GetPool(0);
    auto take = [&]
    {
        NetPacket* packet = pool.Acquire();
        EXPECT_NE(packet, nullptr);
        return packet;
    };
    c.pending = take();
    c.queued = {take(), take()};
    c.reliableWindows = {{take(), nullptr, take()}};
    c.channels[0].pending = take();
    c.channels[0].flags = NetChannel::kPendingPacketFlag;
    c.channels[1].sentSlots = {take(), take()};
    c.channels[2].fragments = {take()};
    NetPacket* shared = take();
    AddPacketReference(shared);
    c.channels[1].sentSlots.push_back(shared);
    c.channels[2].fragments.push_back(shared);
    c.linked[1] = true;
    c.busy = 7;
    c.handshake.assign(64, 1);
    EXPECT_EQ(pool.FreeCount(), 16u - 10u);

    TeardownConnection(c);
    EXPECT_EQ(pool.FreeCount(), 16u);
    EXPECT_EQ(shared->references.load(), 0);
    EXPECT_FALSE(c.linked[1]);
    EXPECT_EQ(c.channels.size(), size_t(kChannelSlotsAfterReset));
    EXPECT_TRUE(c.queued.empty());

    c.pending = take();
    const uint32_t before = NowMilliseconds();
    ResetConnection(c, config);
    EXPECT_EQ(pool.FreeCount(), 16u) << "the pending packet detached";
    EXPECT_EQ(c.pending, nullptr);
    EXPECT_EQ(c.channelCount, 3u);
    EXPECT_EQ(c.ackWindow.slots, std::vector<int32_t>(8, -1));
    EXPECT_EQ(c.sequence, -1);
    EXPECT_EQ(c.headerSize, 20u);
    EXPECT_LE(c.lastSend + kLastActivityLeadMs, NowMilliseconds());
    EXPECT_GE(c.lastSend + kLastActivityLeadMs, before);
    EXPECT_EQ(c.lastReceive, c.lastSend);
    for (uint8_t byte : c.receiveBits)
        ASSERT_EQ(byte, 0u);
    for (uint32_t word : c.scratchBits)
        ASSERT_EQ(word, 0xFFFFFFFFu);
    EXPECT_EQ(c.fragmentTable, std::vector<uint32_t>(4, 0u));
    EXPECT_EQ(c.fragmentFree, 32u);
    EXPECT_TRUE(c.handshake.empty());
    EXPECT_TRUE(c.reusable);
    EXPECT_EQ(c.busy.load(), 0u);
    EXPECT_EQ(c.channelState, kChannelStateReset);
    EXPECT_EQ(c.state, kConnectionStateReset);
    const uint32_t first = c.connectionId;
    ResetConnection(c, config);
    EXPECT_NE(c.connectionId, first) << "each reset draws a new identifier";
}

TEST(NetworkTransport, APoolRefusesWhenEmptyAndAnExtraReleaseReturnsNothing)
{
    NetPacketPool pool(2);
    NetPacket* a = pool.Acquire();
    NetPacket* b = pool.Acquire();
    EXPECT_EQ(pool.Acquire(), nullptr);
    ReleasePacket(a);
    ReleasePacket(a); // one release too many: no second return
    EXPECT_EQ(pool.FreeCount(), 1u);
    ReleasePacket(b);
    ReleasePacket(nullptr);
    EXPECT_EQ(pool.FreeCount(), 2u);
}

// One producer thread, one consumer thread: every value arrives once, in order; nodes are recycled.
TEST(NetworkTransport, TheQueueCarriesOneProducersValuesToOneConsumerInOrder)
{
    NetQueue<uint32_t> queue;
    constexpr uint32_t kValues = 20000;
    std::vector<uint32_t> received;
    received.reserve(kValues);
    std::thread consumer(
        [&]
        {
            uint32_t value = 0;
            while (received.size() < kValues)
                if (queue.Dequeue(value))
                    received.push_back(value);
                else
                    std::this_thread::yield();
        });
    for (uint32_t i = 0; i < kValues; ++i)
        queue.Enqueue(i);
    consumer.join();
    ASSERT_EQ(received.size(), size_t(kValues));
    for (uint32_t i = 0; i < kValues; ++i)
        ASSERT_EQ(received[i], i);
    EXPECT_EQ(queue.Count(), 0);
    uint32_t none = 0;
    EXPECT_FALSE(queue.Dequeue(none));
    // Single-threaded now: a drained queue reuses its nodes.
    const size_t allocated = queue.Allocated();
    for (int round = 0; round < 3; ++round)
    {
        for (uint32_t i = 0; i < 4; ++i)
            queue.Enqueue(i);
        for (uint32_t i = 0; i < 4; ++i)
            ASSERT_TRUE(queue.Dequeue(none));
    }
    EXPECT_LE(queue.Allocated(), allocated + 4);
}

TEST(NetworkTransport, SuspensionLogsItsNoticeOnlyForABackgroundTransport)
{
    LogCapture capture;
    OnApplicationSuspend(kSuspendEvent);
    EXPECT_FALSE(capture.Contains(kSuspendNotice)) << "no manager";
    auto* manager = new NetTransportManager(1);
    SetTransportManager(manager);
    OnApplicationSuspend(kSuspendEvent);
    EXPECT_FALSE(capture.Contains(kSuspendNotice)) << "not in the background";
    manager->runInBackground = true;
    OnApplicationSuspend(0);
    EXPECT_FALSE(capture.Contains(kSuspendNotice)) << "another event";
    OnApplicationSuspend(kSuspendEvent);
    EXPECT_EQ(capture.Count(kSuspendNotice), 1u);
    ShutdownTransport();
    EXPECT_EQ(GetTransportManager(), nullptr);
}

// The application's life-cycle list reaches the handler: setting a manager puts it there once, a
// raised suspension logs the notice for a background transport, the shutdown takes the handler
// off, and a new manager puts it back.
TEST(NetworkTransport, TheApplicationsSuspensionReachesTheHandlerUntilShutdown)
{
    CallbackArray& lifecycle = GlobalCallbacksGet()[kGlobalCallbackApplicationLifecycle];
    const auto raise = [&](int32_t event) { lifecycle.InvokeAllWith<int32_t>(event); };
    LogCapture capture;
    auto* manager = new NetTransportManager(1);
    manager->runInBackground = true;
    SetTransportManager(manager);
    const size_t entries = lifecycle.Count();
    RegisterSuspendHandler();
    SetTransportManager(manager);
    EXPECT_EQ(lifecycle.Count(), entries) << "one entry however often it is registered";
    raise(kApplicationLifecycleResumed);
    EXPECT_FALSE(capture.Contains(kSuspendNotice));
    raise(kApplicationLifecycleSuspended);
    EXPECT_EQ(capture.Count(kSuspendNotice), 1u);
    ShutdownTransport();
    EXPECT_FALSE(IsSuspendHandlerRegistered());
    EXPECT_EQ(lifecycle.Count(), entries - 1);
    raise(kApplicationLifecycleSuspended);
    EXPECT_EQ(capture.Count(kSuspendNotice), 1u);
    // A new transport hears the next suspension.
    auto* next = new NetTransportManager(1);
    next->runInBackground = true;
    SetTransportManager(next);
    EXPECT_TRUE(IsSuspendHandlerRegistered());
    raise(kApplicationLifecycleSuspended);
    EXPECT_EQ(capture.Count(kSuspendNotice), 2u);
    ShutdownTransport();
    EXPECT_FALSE(IsSuspendHandlerRegistered());
}

// The shutdown stops a running worker, returns the hosts' packets and frees the manager.
TEST(NetworkTransport, ShutdownStopsTheWorkerAndFreesTheManager)
{
    auto* manager = new NetTransportManager(4);
    manager->StartWorker();
    NetHostConfig config;
    NetHost& host = manager->AddHost(config);
    NetConnection& c = manager->AddConnection(host);
    c.pending = manager->GetPool(1).Acquire();
    host.outgoing.Enqueue(manager->GetPool(2).Acquire());
    SetTransportManager(manager);
    ShutdownTransport();
    EXPECT_EQ(GetTransportManager(), nullptr);
    ShutdownTransport(); // nothing left: nothing happens
    EXPECT_EQ(GetNetModuleDefaults().words[0], 1u);
}
} // namespace
