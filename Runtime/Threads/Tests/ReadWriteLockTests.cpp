#include "Runtime/Threads/ReadWriteLock.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Tests/ThreadTestSupport.h"
#include "Tests/LogCapture.h"

using ThreadTest::WaitUntil;

namespace
{
constexpr uint32_t kWriter = ReadWriteLock::kWriterUnit;
constexpr uint32_t kWaitingReader = ReadWriteLock::kWaitingReaderUnit;

// A thread that takes the lock, records when it got in, holds it until released, and leaves.
class Holder
{
public:
    Holder(ReadWriteLock& lock, bool writer, std::atomic<int>& clock) : m_Lock(lock), m_Clock(clock)
    {
        m_Thread = std::thread(
            [this, writer]
            {
                writer ? ReadWriteLockWriteLock(m_Lock) : ReadWriteLockReadLock(m_Lock);
                m_EnteredAt = ++m_Clock;
                m_Release.WaitForSignal();
                m_LeftAt = ++m_Clock;
                writer ? ReadWriteLockWriteUnlock(m_Lock) : ReadWriteLockReadUnlock(m_Lock);
            });
    }
    ~Holder() { Leave(); }
    bool Entered() const { return m_EnteredAt.load() != 0; }
    int EnteredAt() const { return m_EnteredAt.load(); }
    int LeftAt() const { return m_LeftAt.load(); }
    void Release() { m_Release.Signal(); }
    void Leave()
    {
        if (!m_Thread.joinable())
            return;
        if (!m_Released)
            Release();
        m_Released = true;
        m_Thread.join();
    }

private:
    ReadWriteLock& m_Lock;
    std::atomic<int>& m_Clock;
    std::atomic<int> m_EnteredAt{0};
    std::atomic<int> m_LeftAt{0};
    Semaphore m_Release;
    bool m_Released = false;
    std::thread m_Thread;
};
} // namespace

TEST(ReadWriteLock, ReadersShare)
{
    ReadWriteLock lock;
    std::atomic<int> clock{0};
    Holder first(lock, false, clock);
    Holder second(lock, false, clock);
    ASSERT_TRUE(WaitUntil([&] { return first.Entered() && second.Entered(); }));
    EXPECT_EQ(lock.GetLockState(), 2u);
    first.Leave();
    second.Leave();
    EXPECT_EQ(lock.GetLockState(), 0u);
}

TEST(ReadWriteLock, WriterWaitsForTheLastReaderToLeave)
{
    ReadWriteLock lock;
    ReadWriteLockReadLock(lock);
    ReadWriteLockReadLock(lock);
    std::atomic<int> clock{0};
    Holder writer(lock, true, clock);
    ASSERT_TRUE(WaitUntil([&] { return lock.GetLockState() == kWriter + 2; }));
    EXPECT_FALSE(writer.Entered());
    ReadWriteLockReadUnlock(lock);
    EXPECT_EQ(lock.GetLockState(), kWriter + 1);
    EXPECT_FALSE(writer.Entered());
    ReadWriteLockReadUnlock(lock); // the last reader wakes the writer
    ASSERT_TRUE(WaitUntil([&] { return writer.Entered(); }));
    EXPECT_EQ(lock.GetLockState(), kWriter);
    writer.Leave();
    EXPECT_EQ(lock.GetLockState(), 0u);
}

TEST(ReadWriteLock, ReaderArrivingBehindAWaitingWriterEntersAfterIt)
{
    ReadWriteLock lock;
    ReadWriteLockReadLock(lock);
    std::atomic<int> clock{0};
    Holder writer(lock, true, clock);
    ASSERT_TRUE(WaitUntil([&] { return lock.GetLockState() == kWriter + 1; }));
    Holder reader(lock, false, clock);
    ASSERT_TRUE(WaitUntil([&] { return lock.GetLockState() == kWriter + kWaitingReader + 1; }));

    ReadWriteLockReadUnlock(lock);
    ASSERT_TRUE(WaitUntil([&] { return writer.Entered(); }));
    EXPECT_EQ(lock.GetLockState(), kWriter + kWaitingReader);
    EXPECT_FALSE(reader.Entered());

    writer.Leave();
    ASSERT_TRUE(WaitUntil([&] { return reader.Entered(); }));
    EXPECT_GT(reader.EnteredAt(), writer.LeftAt());
    EXPECT_EQ(lock.GetLockState(), 1u);
    reader.Leave();
    EXPECT_EQ(lock.GetLockState(), 0u);
}

TEST(ReadWriteLock, LeavingWriterLetsInAllWaitingReadersBeforeTheNextWriter)
{
    ReadWriteLock lock;
    ReadWriteLockWriteLock(lock);
    std::atomic<int> clock{0};
    std::vector<std::unique_ptr<Holder>> readers;
    for (int i = 0; i < 3; ++i)
        readers.push_back(std::make_unique<Holder>(lock, false, clock));
    ASSERT_TRUE(WaitUntil([&] { return lock.GetLockState() == kWriter + 3 * kWaitingReader; }));
    Holder nextWriter(lock, true, clock);
    ASSERT_TRUE(WaitUntil([&] { return lock.GetLockState() == 2 * kWriter + 3 * kWaitingReader; }));

    ReadWriteLockWriteUnlock(lock);
    EXPECT_EQ(lock.GetLockState(), kWriter + 3);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (auto& reader : readers)
                if (!reader->Entered())
                    return false;
            return true;
        }));
    EXPECT_FALSE(nextWriter.Entered());

    readers[0]->Leave();
    readers[1]->Leave();
    EXPECT_FALSE(nextWriter.Entered());
    readers[2]->Leave(); // the last of them wakes the writer
    ASSERT_TRUE(WaitUntil([&] { return nextWriter.Entered(); }));
    EXPECT_EQ(lock.GetLockState(), kWriter);
    nextWriter.Leave();
    EXPECT_EQ(lock.GetLockState(), 0u);
}

TEST(ReadWriteLock, WritersExcludeEachOther)
{
    ReadWriteLock lock;
    std::atomic<int> clock{0};
    Holder first(lock, true, clock);
    ASSERT_TRUE(WaitUntil([&] { return first.Entered(); }));
    Holder second(lock, true, clock);
    ASSERT_TRUE(WaitUntil([&] { return lock.GetLockState() == 2 * kWriter; }));
    EXPECT_FALSE(second.Entered());
    first.Leave();
    ASSERT_TRUE(WaitUntil([&] { return second.Entered(); }));
    EXPECT_GT(second.EnteredAt(), first.LeftAt());
    second.Leave();
    EXPECT_EQ(lock.GetLockState(), 0u);
}

TEST(ReadWriteLock, UnlockWithoutAHolderIsReportedAndChangesNothing)
{
    LogCapture capture;
    ReadWriteLock lock;
    ReadWriteLockReadUnlock(lock);
    ReadWriteLockWriteUnlock(lock);
    EXPECT_EQ(capture.Count("read unlock without a reader"), 1u);
    EXPECT_EQ(capture.Count("write unlock without a writer"), 1u);
    EXPECT_EQ(lock.GetLockState(), 0u);

    ReadWriteLockWriteLock(lock);
    ReadWriteLockReadUnlock(lock); // a writer, but no reader, holds it
    EXPECT_EQ(lock.GetLockState(), kWriter);
    AtomicLockStateRelease(lock);
    EXPECT_EQ(lock.GetLockState(), 0u);
}

// Writers keep two plain fields equal; readers check them. Under ThreadSanitizer any lapse in
// exclusion is also reported as a data race.
TEST(ReadWriteLockStress, ReadersNeverSeeAHalfWrittenState)
{
    constexpr int kWriters = 3;
    constexpr int kReaders = 6;
    constexpr int kRounds = 3000;
    ReadWriteLock lock;
    struct Shared
    {
        long first = 0;
        long second = 0;
    } shared;
    std::atomic<int> torn{0};

    ThreadTest::RunOnThreads(kWriters + kReaders,
                             [&](int index)
                             {
                                 for (int round = 0; round < kRounds; ++round)
                                 {
                                     if (index < kWriters)
                                     {
                                         ReadWriteLock::AutoWriteLock guard(lock);
                                         ++shared.first;
                                         ++shared.second;
                                     }
                                     else
                                     {
                                         ReadWriteLock::AutoReadLock guard(lock);
                                         if (shared.first != shared.second)
                                             torn.fetch_add(1);
                                     }
                                 }
                             });
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(shared.first, long(kWriters) * kRounds);
    EXPECT_EQ(lock.GetLockState(), 0u);
}
