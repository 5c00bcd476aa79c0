#include "Runtime/Threads/AtomicRingBuffer.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Tests/ThreadTestSupport.h"
#include "Tests/BytePattern.h"
#include "Tests/LogCapture.h"

namespace
{
class AtomicRingBufferTest : public ::testing::Test
{
protected:
    void TearDown() override { AtomicRingBufferDestroy(m_Buffer); }

    void Create(size_t size)
    {
        m_Buffer = AtomicRingBufferCreate(size);
        ASSERT_NE(m_Buffer, nullptr);
    }
    bool Send(const std::vector<uint8_t>& payload)
    {
        AtomicRingBufferSlot* slot = AtomicRingBufferTryReserve(m_Buffer, payload.size());
        if (slot == nullptr)
            return false;
        AtomicRingBufferWriteAndCommit(m_Buffer, slot, payload.data(), 0, payload.size());
        return true;
    }
    // Takes the next message; false when none is readable.
    bool Receive(std::vector<uint8_t>& payload)
    {
        uint8_t destination[256];
        size_t length = 0;
        if (!AtomicRingBufferRead(m_Buffer, destination, sizeof(destination), &length))
            return false;
        payload.assign(destination, destination + length);
        return true;
    }

    AtomicRingBuffer* m_Buffer = nullptr;
};
} // namespace

TEST(AtomicRingBuffer, CreationRequiresAPowerOfTwoSize)
{
    const size_t refused[] = {0, 4, 7, 48, 100, (size_t(1) << 31) + 1, size_t(1) << 32};
    for (size_t size : refused)
    {
        LogCapture capture;
        EXPECT_EQ(AtomicRingBufferCreate(size), nullptr) << size;
        EXPECT_EQ(capture.Count("is not a power of two"), 1u) << size;
    }
    AtomicRingBuffer* buffer = AtomicRingBufferCreate(8);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->m_Data) % kAtomicRingBufferAlignment, 0u);
    EXPECT_EQ(buffer->m_End, buffer->m_Data + 8);
    AtomicRingBufferDestroy(buffer);
}

TEST_F(AtomicRingBufferTest, OneFiftySixByteMessageFillsASixtyFourByteBufferUntilRead)
{
    Create(64);
    const std::vector<uint8_t> big = BytePattern(56, 1);
    ASSERT_TRUE(Send(big));
    for (size_t length : {0, 1, 3, 4, 8, 56})
        EXPECT_EQ(AtomicRingBufferTryReserve(m_Buffer, length), nullptr) << length;

    std::vector<uint8_t> received;
    ASSERT_TRUE(Receive(received));
    EXPECT_EQ(received, big);
    EXPECT_FALSE(Receive(received));
    // Room again, also for a message that now wraps around the end.
    EXPECT_TRUE(Send(BytePattern(56, 2)));
    ASSERT_TRUE(Receive(received));
    EXPECT_EQ(received, BytePattern(56, 2));
}

TEST_F(AtomicRingBufferTest, MessagesThatCanNeverFitAreRefusedWithAnError)
{
    Create(64);
    LogCapture capture;
    for (size_t length : {size_t(57), size_t(60), size_t(64), size_t(1) << 40, ~size_t(0)})
        EXPECT_EQ(AtomicRingBufferTryReserve(m_Buffer, length), nullptr) << length;
    EXPECT_EQ(capture.Count("can never fit"), 5u);
    EXPECT_TRUE(Send(BytePattern(56, 3))); // nothing was reserved by the refusals
}

TEST_F(AtomicRingBufferTest, MessageSplitAtTheEndIsReadBackWhole)
{
    Create(64);
    std::vector<uint8_t> received;
    // Move the offsets to 44 so that the next message straddles the end.
    ASSERT_TRUE(Send(BytePattern(40, 4)));
    ASSERT_TRUE(Receive(received));
    EXPECT_EQ(m_Buffer->m_ReadOffset.load(), 44u);

    const std::vector<uint8_t> split = BytePattern(30, 5); // padded to 32: 16 bytes before the end, 16 after
    ASSERT_TRUE(Send(split));
    // Positions run free: 80 indexes byte 16.
    EXPECT_EQ(m_Buffer->m_ReserveOffset.load(), 44u + 4u + 32u);
    ASSERT_TRUE(Receive(received));
    EXPECT_EQ(received, split);
    EXPECT_EQ(m_Buffer->m_ReadOffset.load(), m_Buffer->m_CommitOffset.load());
}

// After many laps the positions keep counting (an offset that came back to an old value would let
// a stale reservation succeed), slots still resolve, and every message comes back whole.
TEST_F(AtomicRingBufferTest, PositionsKeepCountingAcrossLaps)
{
    Create(64);
    uint64_t total = 0;
    std::vector<uint8_t> received;
    for (uint8_t round = 0; round < 40; ++round)
    {
        const size_t length = (round * 11u) % 41u; // 0 to 40 bytes, many of them straddling the end
        AtomicRingBufferSlot* first = AtomicRingBufferTryReserve(m_Buffer, length);
        AtomicRingBufferSlot* second = AtomicRingBufferTryReserve(m_Buffer, 4);
        ASSERT_NE(first, nullptr) << int(round);
        ASSERT_NE(second, nullptr) << int(round);
        const std::vector<uint8_t> a = BytePattern(length, round);
        const std::vector<uint8_t> b = BytePattern(4, uint8_t(round + 100));
        ASSERT_TRUE(AtomicRingBufferWrite(m_Buffer, second, b.data(), 0, b.size()));
        EXPECT_FALSE(AtomicRingBufferTryCommit(m_Buffer, second)) << int(round);
        AtomicRingBufferWriteAndCommit(m_Buffer, first, a.data(), 0, a.size());
        EXPECT_TRUE(AtomicRingBufferTryCommit(m_Buffer, second)) << int(round);
        ASSERT_TRUE(Receive(received));
        EXPECT_EQ(received, a) << int(round);
        ASSERT_TRUE(Receive(received));
        EXPECT_EQ(received, b) << int(round);
        total += 4 + ((length + 3) & ~size_t(3)) + 8;
    }
    EXPECT_GT(total, 10u * 64u);
    EXPECT_EQ(m_Buffer->m_ReserveOffset.load(), total);
    EXPECT_EQ(m_Buffer->m_CommitOffset.load(), total);
    EXPECT_EQ(m_Buffer->m_ReadOffset.load(), total);
}

TEST_F(AtomicRingBufferTest, PayloadMayBeWrittenInPiecesAndBadWritesAreRefused)
{
    Create(64);
    LogCapture capture;
    const std::vector<uint8_t> payload = BytePattern(20, 6);
    AtomicRingBufferSlot* slot = AtomicRingBufferTryReserve(m_Buffer, payload.size());
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(AtomicRingBufferWrite(m_Buffer, slot, payload.data(), 0, 8));
    EXPECT_FALSE(AtomicRingBufferWrite(m_Buffer, slot, payload.data(), 8, 13)); // one past the length
    EXPECT_FALSE(AtomicRingBufferWrite(m_Buffer, slot, payload.data(), 21, 0));
    EXPECT_EQ(capture.Count("passes the message length"), 2u);
    AtomicRingBufferWriteAndCommit(m_Buffer, slot, payload.data() + 8, 8, 12);

    std::vector<uint8_t> received;
    ASSERT_TRUE(Receive(received));
    EXPECT_EQ(received, payload);
}

TEST_F(AtomicRingBufferTest, CommitsBecomeVisibleInReservationOrder)
{
    Create(128);
    const std::vector<uint8_t> a = BytePattern(12, 7);
    const std::vector<uint8_t> b = BytePattern(8, 8);
    AtomicRingBufferSlot* slotA = AtomicRingBufferTryReserve(m_Buffer, a.size());
    AtomicRingBufferSlot* slotB = AtomicRingBufferTryReserve(m_Buffer, b.size());
    ASSERT_NE(slotA, nullptr);
    ASSERT_NE(slotB, nullptr);

    ASSERT_TRUE(AtomicRingBufferWrite(m_Buffer, slotB, b.data(), 0, b.size()));
    EXPECT_FALSE(AtomicRingBufferTryCommit(m_Buffer, slotB)); // a is still pending
    std::vector<uint8_t> received;
    EXPECT_FALSE(Receive(received));

    AtomicRingBufferWriteAndCommit(m_Buffer, slotA, a.data(), 0, a.size());
    ASSERT_TRUE(Receive(received));
    EXPECT_EQ(received, a);
    EXPECT_FALSE(Receive(received));

    EXPECT_TRUE(AtomicRingBufferTryCommit(m_Buffer, slotB));
    ASSERT_TRUE(Receive(received));
    EXPECT_EQ(received, b);
}

TEST_F(AtomicRingBufferTest, SlotsNotPendingInThisBufferAreRefused)
{
    Create(64);
    LogCapture capture;
    uint8_t elsewhere[16] = {};
    AtomicRingBufferSlot* foreign = reinterpret_cast<AtomicRingBufferSlot*>(elsewhere);
    EXPECT_FALSE(AtomicRingBufferTryCommit(m_Buffer, nullptr));
    EXPECT_FALSE(AtomicRingBufferTryCommit(m_Buffer, foreign));
    EXPECT_FALSE(AtomicRingBufferWrite(m_Buffer, foreign, elsewhere, 0, 4));

    AtomicRingBufferSlot* slot = AtomicRingBufferTryReserve(m_Buffer, 4);
    ASSERT_NE(slot, nullptr);
    AtomicRingBufferWriteAndCommit(m_Buffer, slot, elsewhere, 0, 4);
    EXPECT_FALSE(AtomicRingBufferTryCommit(m_Buffer, slot)); // already published
    EXPECT_EQ(capture.Count("not reserved in this buffer"), 4u);
    std::vector<uint8_t> received;
    EXPECT_TRUE(Receive(received));
    EXPECT_FALSE(Receive(received));
}

TEST_F(AtomicRingBufferTest, MessageLargerThanTheDestinationIsDropped)
{
    Create(64);
    ASSERT_TRUE(Send(BytePattern(20, 9)));
    ASSERT_TRUE(Send(BytePattern(4, 10)));
    LogCapture capture;
    uint8_t small[8];
    EXPECT_FALSE(AtomicRingBufferRead(m_Buffer, small, sizeof(small)));
    EXPECT_EQ(capture.Count("dropped"), 1u);
    size_t length = 0;
    ASSERT_TRUE(AtomicRingBufferRead(m_Buffer, small, sizeof(small), &length));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(memcmp(small, BytePattern(4, 10).data(), 4), 0);
}

// Several writers, one reader: every message arrives intact, each writer's in its own order. The
// small ring goes round every few messages, so a writer that stalls between reading the reserve
// position and claiming it often finds the ring a lap further on.
struct RingStressCase
{
    size_t ringSize;
    int writers;
    uint32_t perWriter;
    bool ownerPath; // writers fill and publish by the reserved position
};

class AtomicRingBufferStress : public ::testing::TestWithParam<RingStressCase>
{
};

TEST_P(AtomicRingBufferStress, ManyWritersOneReaderKeepEachWritersOrder)
{
    const int kWriters = GetParam().writers;
    const uint32_t kPerWriter = GetParam().perWriter;
    constexpr int kMaxWriters = 8;
    ASSERT_LE(kWriters, kMaxWriters);
    AtomicRingBuffer* buffer = AtomicRingBufferCreate(GetParam().ringSize);
    ASSERT_NE(buffer, nullptr);

    struct Header
    {
        uint32_t writer;
        uint32_t sequence;
    };
    auto fill = [](uint32_t writer, uint32_t sequence)
    { return static_cast<uint8_t>(writer * 31 + sequence); };

    std::atomic<int> errors{0};
    std::atomic<int> writersDone{0};
    ThreadTest::RunOnThreads(
        kWriters + 1,
        [&](int index)
        {
            if (index < kWriters)
            {
                for (uint32_t sequence = 0; sequence < kPerWriter; ++sequence)
                {
                    uint8_t message[48];
                    const size_t length = sizeof(Header) + (sequence * 5 + index) % 33;
                    const Header header{uint32_t(index), sequence};
                    memcpy(message, &header, sizeof(header));
                    memset(message + sizeof(header), fill(index, sequence), length - sizeof(header));
                    AtomicRingBufferSlot* slot;
                    uint64_t position = 0;
                    while ((slot = AtomicRingBufferTryReserve(buffer, length, &position)) == nullptr)
                        ThreadSleep(0);
                    if (GetParam().ownerPath)
                    {
                        AtomicRingBufferFillReserved(buffer, position, message, length);
                        while (!AtomicRingBufferTryPublishReserved(buffer, position))
                            ThreadSleep(0);
                    }
                    else
                        AtomicRingBufferWriteAndCommit(buffer, slot, message, 0, length);
                }
                writersDone.fetch_add(1);
                return;
            }
            uint32_t next[kMaxWriters] = {};
            uint32_t received = 0;
            const uint32_t total = uint32_t(kWriters) * kPerWriter;
            while (received < total)
            {
                uint8_t message[48];
                size_t length = 0;
                if (!AtomicRingBufferRead(buffer, message, sizeof(message), &length))
                {
                    if (writersDone.load() == kWriters &&
                        buffer->m_ReadOffset.load() == buffer->m_CommitOffset.load())
                        break;
                    ThreadSleep(0);
                    continue;
                }
                ++received;
                Header header;
                memcpy(&header, message, sizeof(header));
                if (length < sizeof(header) || header.writer >= uint32_t(kWriters) ||
                    header.sequence != next[header.writer])
                {
                    errors.fetch_add(1);
                    continue;
                }
                ++next[header.writer];
                for (size_t i = sizeof(header); i < length; ++i)
                    if (message[i] != fill(header.writer, header.sequence))
                    {
                        errors.fetch_add(1);
                        break;
                    }
            }
            if (received != total)
                errors.fetch_add(1);
        });
    EXPECT_EQ(errors.load(), 0);
    AtomicRingBufferDestroy(buffer);
}

INSTANTIATE_TEST_SUITE_P(Rings, AtomicRingBufferStress,
                         ::testing::Values(RingStressCase{256, 4, 3000, false}, RingStressCase{64, 8, 1500, false},
                                           RingStressCase{256, 4, 3000, true}, RingStressCase{64, 8, 1500, true}),
                         [](const ::testing::TestParamInfo<RingStressCase>& info) {
                             return "Ring" + std::to_string(info.param.ringSize) + "Writers" +
                                    std::to_string(info.param.writers) +
                                    (info.param.ownerPath ? "ByPosition" : "");
                         });

TEST_F(AtomicRingBufferTest, AMessagePublishedByItsPositionWaitsForEveryEarlierOne)
{
    Create(64);
    uint64_t first = 0, second = 0;
    ASSERT_NE(AtomicRingBufferTryReserve(m_Buffer, 5, &first), nullptr);
    ASSERT_NE(AtomicRingBufferTryReserve(m_Buffer, 3, &second), nullptr);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 4u + 8u);
    const uint8_t a[5] = {1, 2, 3, 4, 5};
    const uint8_t b[3] = {7, 8, 9};
    AtomicRingBufferFillReserved(m_Buffer, second, b, sizeof b);
    EXPECT_FALSE(AtomicRingBufferTryPublishReserved(m_Buffer, second));
    std::vector<uint8_t> payload;
    EXPECT_FALSE(Receive(payload));
    // A fill longer than the reservation stops at its length; the next message is intact.
    const uint8_t longer[9] = {1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE, 0xEE};
    AtomicRingBufferFillReserved(m_Buffer, first, longer, sizeof longer);
    EXPECT_TRUE(AtomicRingBufferTryPublishReserved(m_Buffer, first));
    EXPECT_TRUE(AtomicRingBufferTryPublishReserved(m_Buffer, second));
    ASSERT_TRUE(Receive(payload));
    EXPECT_EQ(payload, std::vector<uint8_t>(a, a + 5));
    ASSERT_TRUE(Receive(payload));
    EXPECT_EQ(payload, std::vector<uint8_t>(b, b + 3));
    EXPECT_FALSE(Receive(payload));
}

TEST_F(AtomicRingBufferTest, ARingFullOnAnOlderReadPositionTakesTheMessageOnceTheReaderMovedOn)
{
    Create(64);
    // 60 of 64 bytes in use: nothing more fits until the reader frees the first message.
    ASSERT_TRUE(Send(std::vector<uint8_t>(24, 1)));
    ASSERT_TRUE(Send(std::vector<uint8_t>(28, 2)));
    EXPECT_EQ(AtomicRingBufferTryReserve(m_Buffer, 0), nullptr);
    std::vector<uint8_t> payload;
    ASSERT_TRUE(Receive(payload));
    uint64_t position = 0;
    ASSERT_NE(AtomicRingBufferTryReserve(m_Buffer, 20, &position), nullptr);
    EXPECT_EQ(position, 60u);
    const std::vector<uint8_t> wrapped(20, 3);
    AtomicRingBufferFillReserved(m_Buffer, position, wrapped.data(), wrapped.size());
    EXPECT_TRUE(AtomicRingBufferTryPublishReserved(m_Buffer, position));
    ASSERT_TRUE(Receive(payload));
    EXPECT_EQ(payload, std::vector<uint8_t>(28, 2));
    ASSERT_TRUE(Receive(payload));
    EXPECT_EQ(payload, wrapped);
}
