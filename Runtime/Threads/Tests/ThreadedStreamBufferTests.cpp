#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Tests/ThreadTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr MemLabelId kLabel = kMemGfxThread;

std::vector<uint8_t> Pattern(size_t length, uint32_t seed)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>((seed * 131u + i * 7u) ^ (i >> 8));
    return bytes;
}

uint64_t Checksum(uint64_t hash, const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

// Sees the semaphores, so a test can check that every sleep got exactly one signal.
class CheckedStreamBuffer : public ThreadedStreamBuffer
{
public:
    using ThreadedStreamBuffer::ThreadedStreamBuffer;
    // True when neither semaphore holds a signal nobody consumed (call with both sides idle).
    bool SignalsBalanced()
    {
        return !GetReaderSemaphore()->TryWaitForSignal() && !GetWriterSemaphore()->TryWaitForSignal();
    }
};

// Records what the hooks of a waiting side saw; the hooks run on the waiting thread.
struct WaitObserver
{
    std::atomic<int> blocks{0};
    std::atomic<int> wakes{0};
    std::atomic<size_t> polls{0};
    std::atomic<size_t> pollsAtBlock{0};
    int workTrueLeft = 0;

    static void OnWait(void* userData, bool aboutToBlock)
    {
        WaitObserver& self = *static_cast<WaitObserver*>(userData);
        if (aboutToBlock)
        {
            self.pollsAtBlock = self.polls.load();
            self.blocks.fetch_add(1);
        }
        else
            self.wakes.fetch_add(1);
    }
    static void OnPoll(void* userData, ThreadedStreamBuffer&)
    {
        static_cast<WaitObserver*>(userData)->polls++;
    }
    static bool OnWork(void* userData)
    {
        WaitObserver& self = *static_cast<WaitObserver*>(userData);
        return self.workTrueLeft > 0 && self.workTrueLeft-- > 0;
    }
};
} // namespace

TEST(ThreadedStreamBuffer, RecordThatWouldPassTheEndRestartsAtOffsetZeroOnBothSides)
{
    struct Case
    {
        size_t size;
        size_t offset;     // where the record lands
        uint64_t position; // published total after it
    };
    // Ring of 64 bytes; each record is read back before the next is written.
    const Case cases[] = {
        {40, 0, 40}, {24, 40, 64}, {8, 0, 72}, {40, 8, 112}, {20, 0, 148}, {44, 20, 192}, {4, 0, 196},
    };
    ThreadedStreamBuffer buffer(kLabel, ThreadedStreamBuffer::kModeThreaded, 64);
    const uint8_t* base = buffer.GetReadBuffer();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> payload = Pattern(c.size, static_cast<uint32_t>(c.position));
        uint8_t* target = static_cast<uint8_t*>(buffer.GetWriteDataPointer(c.size));
        ASSERT_EQ(target, base + c.offset);
        std::memcpy(target, payload.data(), c.size);
        buffer.WriteSubmitData();
        EXPECT_EQ(buffer.GetPublishedWritePosition(), c.position);

        const uint8_t* source = static_cast<const uint8_t*>(buffer.GetReadDataPointer(c.size));
        ASSERT_EQ(source, base + c.offset);
        EXPECT_EQ(std::memcmp(source, payload.data(), c.size), 0);
        buffer.ReadReleaseData();
        EXPECT_EQ(buffer.GetPublishedReadPosition(), c.position);
    }
}

// A record larger than what precedes the skipped tail needs the tail back from the reader before
// the writer can place it at offset 0.
TEST(ThreadedStreamBuffer, RecordAsLargeAsTheRingPassesAfterAWrap)
{
    CheckedStreamBuffer buffer(kLabel, ThreadedStreamBuffer::kModeThreaded, 64);
    buffer.SetSpinCount(1);
    const std::vector<uint8_t> whole = Pattern(64, 8);
    std::thread writer(
        [&]
        {
            for (int round = 0; round < 50; ++round)
            {
                buffer.WriteValueType<uint32_t>(static_cast<uint32_t>(round));
                void* target = buffer.GetWriteDataPointer(whole.size());
                if (target == nullptr)
                    return;
                std::memcpy(target, whole.data(), whole.size());
                buffer.WriteSubmitData();
            }
        });
    int wrong = 0;
    for (int round = 0; round < 50; ++round)
    {
        uint32_t value = 0;
        ASSERT_TRUE(buffer.ReadValueType(value));
        const void* source = buffer.GetReadDataPointer(whole.size());
        ASSERT_EQ(source, buffer.GetReadBuffer());
        wrong +=
            value != static_cast<uint32_t>(round) || std::memcmp(source, whole.data(), whole.size()) != 0;
        buffer.ReadReleaseData();
    }
    writer.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(buffer.GetPublishedWritePosition(), 50u * 128);
    EXPECT_TRUE(buffer.SignalsBalanced());
}

TEST(ThreadedStreamBuffer, LargestOnePieceBlockIsHalfTheRingOnlyInThreadedMode)
{
    ThreadedStreamBuffer ring(kLabel, ThreadedStreamBuffer::kModeThreaded, 1024 * 1024);
    EXPECT_EQ(ring.GetMaxNonChunkedSize(), 512u * 1024);
    ThreadedStreamBuffer growable(kLabel, ThreadedStreamBuffer::kModeGrowable, 1024);
    EXPECT_EQ(growable.GetMaxNonChunkedSize(), ThreadedStreamBuffer::kUnlimitedBlockSize);
    const uint8_t block[8] = {};
    ThreadedStreamBuffer view(kLabel, block, sizeof(block));
    EXPECT_EQ(view.GetMaxNonChunkedSize(), ThreadedStreamBuffer::kUnlimitedBlockSize);
    ThreadedStreamBuffer unset(kLabel);
    EXPECT_EQ(unset.GetMaxNonChunkedSize(), 0u);
    EXPECT_EQ(unset.GetReadBuffer(), nullptr);
}

TEST(ThreadedStreamBuffer, GrowableBufferGrowsToAtLeastDoubleAndKeepsItsContents)
{
    struct Case
    {
        size_t capacity;
        size_t end;
        size_t grown;
    };
    const Case cases[] = {{1000, 1500, 4096}, {3000, 3500, 6000}, {0, 100, 4096}, {5000, 20000, 20000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.capacity);
        ThreadedStreamBuffer buffer(kLabel, ThreadedStreamBuffer::kModeGrowable, c.capacity);
        const std::vector<uint8_t> head = Pattern(std::min<size_t>(c.capacity, 64), 3);
        if (!head.empty())
            std::memcpy(buffer.GetWriteDataPointer(head.size()), head.data(), head.size());
        ThreadedStreamBuffer::Range range{0, c.end};
        ASSERT_TRUE(buffer.WaitForWriteSpace(range));
        EXPECT_EQ(range.first, 0u);
        EXPECT_EQ(range.end, c.end);
        EXPECT_EQ(buffer.GetCapacity(), c.grown);
        ASSERT_NE(buffer.GetReadBuffer(), nullptr);
        if (!head.empty())
        {
            EXPECT_EQ(std::memcmp(buffer.GetReadBuffer(), head.data(), head.size()), 0);
        }
    }
}

TEST(ThreadedStreamBuffer, GrowableBufferRecordsChunkedBlocksAndRewinds)
{
    ThreadedStreamBuffer buffer(kLabel, ThreadedStreamBuffer::kModeGrowable, 0);
    const std::vector<uint8_t> block = Pattern(10000, 9);
    ASSERT_TRUE(buffer.WriteValueType<uint32_t>(0xfeedu));
    ASSERT_TRUE(buffer.WriteChunked(block.data(), block.size(), false, 16, 1500));
    EXPECT_GE(buffer.GetCapacity(), buffer.GetUsedSize());

    uint32_t value = 0;
    std::vector<uint8_t> back(block.size());
    ASSERT_TRUE(buffer.ReadValueType(value));
    ASSERT_TRUE(buffer.ReadChunked(back.data(), back.size(), false, 16, 1500));
    EXPECT_EQ(value, 0xfeedu);
    EXPECT_EQ(back, block);

    const size_t used = buffer.GetUsedSize();
    buffer.RewindWriter();
    EXPECT_EQ(buffer.GetUsedSize(), 0u);
    EXPECT_EQ(buffer.GetPublishedWritePosition(), 0u);
    EXPECT_EQ(buffer.GetWriteDataPointer(4), buffer.GetReadBuffer());
    EXPECT_GT(used, block.size());
}

TEST(ThreadedStreamBuffer, ReadOnlyViewReadsTheBlockAndRefusesToPassItsEnd)
{
    // The block is recorded by a growable buffer, then read through a view of a copy.
    ThreadedStreamBuffer recorder(kLabel, ThreadedStreamBuffer::kModeGrowable, 256);
    const std::vector<uint8_t> payload = Pattern(700, 5);
    ASSERT_TRUE(recorder.WriteValueType<uint64_t>(0x1122334455667788ull));
    ASSERT_TRUE(recorder.WriteChunked(payload.data(), payload.size(), false, 32, 100));
    const std::vector<uint8_t> block(recorder.GetReadBuffer(),
                                     recorder.GetReadBuffer() + recorder.GetUsedSize());
    const std::vector<uint8_t> original = block;

    LogCapture capture;
    ThreadedStreamBuffer view(kLabel, block.data(), block.size());
    EXPECT_EQ(view.GetReadBuffer(), block.data());
    EXPECT_EQ(view.GetPublishedWritePosition(), block.size());
    uint64_t value = 0;
    std::vector<uint8_t> back(payload.size());
    ASSERT_TRUE(view.ReadValueType(value));
    ASSERT_TRUE(view.ReadChunked(back.data(), back.size(), false, 32, 100));
    EXPECT_EQ(value, 0x1122334455667788ull);
    EXPECT_EQ(back, payload);
    EXPECT_EQ(capture.entries().size(), 0u);

    uint32_t extra = 0;
    EXPECT_FALSE(view.ReadValueType(extra));
    EXPECT_TRUE(capture.Contains("read past the end"));
    EXPECT_EQ(view.GetWriteDataPointer(4), nullptr);
    EXPECT_FALSE(view.WriteChunked(payload.data(), 8, true, 4, 8));
    EXPECT_EQ(block, original);
}

TEST(ThreadedStreamBuffer, RequestsThatCanNeverBeServedFailWithALoggedError)
{
    LogCapture capture;
    ThreadedStreamBuffer ring(kLabel, ThreadedStreamBuffer::kModeThreaded, 64);
    const uint8_t data[128] = {};
    EXPECT_EQ(ring.GetWriteDataPointer(65), nullptr);
    EXPECT_EQ(ring.GetReadDataPointer(65), nullptr);
    EXPECT_EQ(capture.Count("cannot fit"), 2u);
    // A chunk padded to its alignment must still fit the ring.
    EXPECT_FALSE(ring.WriteChunked(data, 100, false, 64, 100));

    ThreadedStreamBuffer fixed(kLabel, ThreadedStreamBuffer::kModeFixed, 64);
    ASSERT_NE(fixed.GetWriteDataPointer(60), nullptr);
    fixed.WriteSubmitData();
    EXPECT_EQ(fixed.GetWriteDataPointer(8), nullptr);
    EXPECT_TRUE(capture.Contains("end of a fixed buffer"));
    EXPECT_NE(fixed.GetReadDataPointer(60), nullptr);
    EXPECT_EQ(fixed.GetReadDataPointer(4), nullptr);
    EXPECT_TRUE(capture.Contains("read past the written data"));

    struct Bad
    {
        size_t alignment;
        size_t chunkSize;
    };
    for (const Bad& bad : {Bad{4, 0}, Bad{3, 16}, Bad{24, 16}, Bad{128, 16}})
    {
        ThreadedStreamBuffer growable(kLabel, ThreadedStreamBuffer::kModeGrowable, 0);
        capture.Clear();
        EXPECT_FALSE(growable.WriteChunked(data, sizeof(data), false, bad.alignment, bad.chunkSize));
        EXPECT_FALSE(growable.ReadChunked(nullptr, sizeof(data), false, bad.alignment, bad.chunkSize));
        EXPECT_EQ(capture.Count("bad chunk parameters"), 2u);
        EXPECT_EQ(growable.GetUsedSize(), 0u);
    }
}

TEST(ThreadedStreamBuffer, ChunksStartAlignedAndArePadded)
{
    struct Case
    {
        size_t alignment;
        size_t step; // chunk footprint for 10-byte chunks
    };
    for (const Case& c : {Case{0, 12}, Case{4, 12}, Case{8, 16}, Case{16, 16}, Case{64, 64}})
    {
        SCOPED_TRACE(c.alignment);
        ThreadedStreamBuffer buffer(kLabel, ThreadedStreamBuffer::kModeGrowable, 4096);
        ASSERT_TRUE(buffer.WriteChunked(nullptr, 30, false, c.alignment, 10));
        const size_t firstChunk = std::max<size_t>(4, c.alignment);
        EXPECT_EQ(buffer.GetUsedSize(), firstChunk + 3 * c.step);
    }
}

namespace
{
struct ReaderBlockCase
{
    size_t spinCount;
    int workTrue;
    size_t pollsAtBlock;
};

class ReaderBlocking : public ::testing::TestWithParam<ReaderBlockCase>
{
};
} // namespace

TEST_P(ReaderBlocking, ReaderBlocksAfterItsPassesAndIsWokenOnceByThePublish)
{
    const ReaderBlockCase param = GetParam();
    CheckedStreamBuffer buffer(kLabel, ThreadedStreamBuffer::kModeThreaded, 1024);
    WaitObserver observer;
    observer.workTrueLeft = param.workTrue;
    buffer.SetReaderWaitHook(&WaitObserver::OnWait, &observer);
    buffer.SetReaderPollHook(&WaitObserver::OnPoll, &observer);
    if (param.workTrue > 0)
        buffer.SetReaderWorkHook(&WaitObserver::OnWork, &observer);
    if (param.spinCount != ThreadedStreamBuffer::kDefaultSpinCount)
        buffer.SetSpinCount(param.spinCount);

    uint32_t value = 0;
    bool read = false;
    std::thread reader([&] { read = buffer.ReadValueType(value); });
    ASSERT_TRUE(ThreadTest::WaitUntil([&] { return observer.blocks.load() == 1; }));
    EXPECT_EQ(observer.wakes.load(), 0);
    ASSERT_TRUE(buffer.WriteValueType<uint32_t>(77));
    reader.join();

    EXPECT_TRUE(read);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(observer.pollsAtBlock.load(), param.pollsAtBlock);
    EXPECT_EQ(observer.blocks.load(), 1);
    EXPECT_EQ(observer.wakes.load(), 1);
    EXPECT_TRUE(buffer.SignalsBalanced());
}

INSTANTIATE_TEST_SUITE_P(ThreadedStreamBuffer, ReaderBlocking,
                         ::testing::Values(ReaderBlockCase{ThreadedStreamBuffer::kDefaultSpinCount, 0, 10000},
                                           ReaderBlockCase{50, 0, 50},
                                           // Work done resets the count: 3 busy passes, then 10,000.
                                           ReaderBlockCase{ThreadedStreamBuffer::kDefaultSpinCount, 3,
                                                           10003}));

// A reader that goes to sleep after every value (one pass) while the writer publishes the next value
// the moment the previous one was taken: each publication races the reader's way to sleep, and a
// publication that misses the sleeping reader leaves it asleep with a value in the ring.
TEST(ThreadedStreamBuffer, EveryPublicationReachesAReaderOnItsWayToSleep)
{
    constexpr uint32_t kRounds = 20000;
    CheckedStreamBuffer buffer(kLabel, ThreadedStreamBuffer::kModeThreaded, 4096);
    buffer.SetSpinCount(1);
    std::atomic<uint32_t> taken{0};
    std::atomic<bool> readFailed{false};
    std::thread reader(
        [&]
        {
            for (uint32_t i = 0; i < kRounds; ++i)
            {
                uint32_t value = 0;
                if (!buffer.ReadValueType(value) || value != i)
                {
                    readFailed = true;
                    return;
                }
                taken.store(i + 1, std::memory_order_release);
            }
        });
    uint32_t stuckAt = kRounds;
    for (uint32_t i = 0; i < kRounds && stuckAt == kRounds; ++i)
    {
        ASSERT_TRUE(buffer.WriteValueType<uint32_t>(i));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (taken.load(std::memory_order_acquire) != i + 1 && !readFailed.load())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                stuckAt = i;
                break;
            }
            std::this_thread::yield();
        }
    }
    // A reader left asleep is woken by the values still owed to it, so the thread can be joined.
    for (uint32_t i = stuckAt + 1; i < kRounds && stuckAt != kRounds; ++i)
        buffer.WriteValueType<uint32_t>(i);
    reader.join();
    EXPECT_EQ(stuckAt, kRounds) << "value " << stuckAt << " was published but the reader slept on";
    EXPECT_FALSE(readFailed.load());
    EXPECT_EQ(taken.load(), kRounds);
    EXPECT_TRUE(buffer.SignalsBalanced());
}

TEST(ThreadedStreamBuffer, FullRingBlocksTheWriterUntilTheReaderReleasesSpace)
{
    CheckedStreamBuffer buffer(kLabel, ThreadedStreamBuffer::kModeThreaded, 64);
    WaitObserver observer;
    buffer.SetWriterWaitHook(&WaitObserver::OnWait, &observer);
    const std::vector<uint8_t> first = Pattern(64, 1);
    const std::vector<uint8_t> second = Pattern(16, 2);
    std::memcpy(buffer.GetWriteDataPointer(64), first.data(), 64);
    buffer.WriteSubmitData();

    bool written = false;
    std::thread writer(
        [&]
        {
            void* target = buffer.GetWriteDataPointer(16);
            written = target != nullptr;
            if (written)
                std::memcpy(target, second.data(), 16);
            buffer.WriteSubmitData();
        });
    ASSERT_TRUE(ThreadTest::WaitUntil([&] { return observer.blocks.load() == 1; }));
    const void* source = buffer.GetReadDataPointer(64);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(std::memcmp(source, first.data(), 64), 0);
    buffer.ReadReleaseData();
    writer.join();

    EXPECT_TRUE(written);
    EXPECT_EQ(observer.blocks.load(), 1);
    EXPECT_EQ(observer.wakes.load(), 1);
    const void* next = buffer.GetReadDataPointer(16);
    ASSERT_EQ(next, buffer.GetReadBuffer());
    EXPECT_EQ(std::memcmp(next, second.data(), 16), 0);
    EXPECT_TRUE(buffer.SignalsBalanced());
}

namespace
{
class StreamStress : public ::testing::TestWithParam<size_t>
{
};
} // namespace

// 5 MiB of blocks of varied sizes and alignments, each with a sequence record, from one writer
// thread to one reader thread through a 64 KiB ring; the reader's checksum must match the writer's.
TEST_P(StreamStress, FiveMebibytesPassChunkedThroughTwoThreadsIntact)
{
    constexpr size_t kTotal = 5 * 1024 * 1024;
    constexpr size_t kChunk = 16 * 1024;
    const size_t alignments[] = {0, 4, 16, 64};
    std::vector<size_t> sizes;
    uint32_t lcg = 12345;
    for (size_t sum = 0; sum < kTotal;)
    {
        lcg = lcg * 1664525u + 1013904223u;
        size_t size = sizes.empty() ? 1024 * 1024 : (lcg >> 8) % 100000 + 1;
        size = std::min(size, kTotal - sum);
        sizes.push_back(size);
        sum += size;
    }

    CheckedStreamBuffer buffer(kLabel, ThreadedStreamBuffer::kModeThreaded, 64 * 1024);
    buffer.SetSpinCount(GetParam());
    uint64_t written = 14695981039346656037ull;
    std::thread writer(
        [&]
        {
            for (size_t i = 0; i < sizes.size(); ++i)
            {
                const std::vector<uint8_t> block = Pattern(sizes[i], static_cast<uint32_t>(i));
                written = Checksum(written, block.data(), block.size());
                if (!buffer.WriteValueType<uint32_t>(static_cast<uint32_t>(i)) ||
                    !buffer.WriteChunked(block.data(), block.size(), i % 2 == 0, alignments[i % 4], kChunk))
                    return;
            }
        });
    uint64_t read = 14695981039346656037ull;
    size_t sequenceErrors = 0;
    std::vector<uint8_t> block;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        uint32_t sequence = 0;
        block.resize(sizes[i]);
        ASSERT_TRUE(buffer.ReadValueType(sequence));
        ASSERT_TRUE(buffer.ReadChunked(block.data(), block.size(), i % 3 == 0, alignments[i % 4], kChunk));
        sequenceErrors += sequence != i;
        read = Checksum(read, block.data(), block.size());
    }
    writer.join();

    EXPECT_EQ(sequenceErrors, 0u);
    EXPECT_EQ(read, written);
    EXPECT_EQ(buffer.GetPublishedReadPosition(), buffer.GetPublishedWritePosition());
    EXPECT_GT(buffer.GetPublishedWritePosition(), kTotal);
    EXPECT_TRUE(buffer.SignalsBalanced());
}

// The default spin count, and a spin count of 1 so that nearly every wait ends in a block.
INSTANTIATE_TEST_SUITE_P(ThreadedStreamBuffer, StreamStress,
                         ::testing::Values(ThreadedStreamBuffer::kDefaultSpinCount, size_t{1}));
